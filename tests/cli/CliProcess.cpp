/*
 * Reads a file in binary mode, 4096 bytes at a time, so line ends and zero bytes reach the tests
 * unchanged.
 */
#include "CliProcess.h"

#include <cstdio>

namespace nimbo::cli::test {

std::string ReadFile(const std::string& path) {
    std::string content;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, n);
        std::fclose(f);
    }
    return content;
}

}  // namespace nimbo::cli::test
