// std::filesystem paths from and to the program's paths, which are UTF-8 on every system:
// a path made from a narrow string takes it in the Windows code page there.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace nimbo {

std::filesystem::path PathFromUtf8(std::string_view path);
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace nimbo
