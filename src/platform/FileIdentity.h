// What a path names: whether two paths name one file, however they are spelled, and
// whether a file is meant to stay as it is.
#pragma once
#include <string>

namespace nimbo {

// True when both paths exist and lead to the same file: the same path, another spelling
// of it, a hard link, or a symbolic link followed to its end. False when either is
// missing or cannot be looked at.
bool SameFile(const std::string& a, const std::string& b);

// True when the file at `path` (a symbolic link followed) exists and its permissions refuse
// writing it: no write permission for this user, or none for anyone, which a privileged
// user could override but which still says the file is to stay as it is.
bool IsReadOnly(const std::string& path);

}  // namespace nimbo
