#include "firmware/FirmwareFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "device/ReportLayout.h"

namespace nimbo {

namespace fs = std::filesystem;

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::variant<FirmwareImage, FirmwareFileError> LoadFirmwareFile(const std::string& path, FirmwareBuffer& buffer) {
    // Only a regular file has a size to trust; a FIFO or a device node could also block
    // the open or the read for ever.
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return FirmwareFileError::CannotOpen;
    std::unique_ptr<std::FILE, FileCloser> in(std::fopen(path.c_str(), "rb"));
    if (!in) return FirmwareFileError::CannotOpen;

    const auto size = fs::file_size(path, ec);
    if (ec || size > kMaxFirmwareSize) return FirmwareFileError::TooLong;

    FirmwareImage image;
    image.size = static_cast<std::size_t>(size);
    if (std::fread(buffer.data(), 1, image.size, in.get()) != image.size) return FirmwareFileError::CannotOpen;
    image.pageCount = (image.size + kPageBytes - 1) / kPageBytes;
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(image.size),
              buffer.begin() + static_cast<std::ptrdiff_t>(image.pageCount * kPageBytes), std::uint8_t{0});
    return image;
}

}  // namespace nimbo
