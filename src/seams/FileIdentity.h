// Whether two paths name one file of the file system, however they are spelled.
#pragma once
#include <string>

namespace nimbo {

// True when both paths exist and lead to the same file: the same path, another spelling
// of it, a hard link, or a symbolic link followed to its end. False when either is
// missing or cannot be looked at.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace nimbo
