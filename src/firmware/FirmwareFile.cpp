#include "firmware/FirmwareFile.h"

#include <algorithm>

#include "device/ReportLayout.h"
#include "platform/RegularFile.h"

namespace nimbo {

std::variant<FirmwareImage, FirmwareFileError> LoadFirmwareFile(const std::string& path, FirmwareBuffer& buffer,
                                                               std::string* whyNot) {
    // Only a regular file has a size to trust; a FIFO or a device node is refused
    // without blocking on it. Standard input ("-") is read to its end.
    const RegularFile file = ReadInputFile(path, kMaxFirmwareSize);
    if (whyNot != nullptr) *whyNot = WhyNotRead(file.status, std::to_string(kMaxFirmwareSize) + " bytes");
    switch (file.status) {
    case RegularFileStatus::Read:
        break;
    case RegularFileStatus::SizeUnknown:
    case RegularFileStatus::TooLarge:
        return FirmwareFileError::TooLong;
    case RegularFileStatus::Missing:
    case RegularFileStatus::Denied:
    case RegularFileStatus::Folder:
    case RegularFileStatus::NotRegular:
    case RegularFileStatus::Unreadable:
    case RegularFileStatus::Changed:  // fewer bytes than its size said, or more of them
        return FirmwareFileError::CannotOpen;
    }

    if (file.bytes.empty()) return FirmwareFileError::Empty;

    FirmwareImage image;
    image.size = file.bytes.size();
    image.pageCount = (image.size + kPageBytes - 1) / kPageBytes;
    std::copy(file.bytes.begin(), file.bytes.end(), buffer.begin());
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(image.size),
              buffer.begin() + static_cast<std::ptrdiff_t>(image.pageCount * kPageBytes), std::uint8_t{0});
    return image;
}

}  // namespace nimbo
