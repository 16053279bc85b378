/*
 * Moves a configuration image between a file and memory, with its length as the only test: neither
 * checksum nor version text is looked at here.
 */
#include "session/ImageFile.h"

#include <algorithm>

#include "configfile/FileStore.h"
#include "platform/RegularFile.h"

namespace nimbo {

ConfigImage ReadImageFile(const std::string& path) {
    const RegularFile file = ReadInputFile(path, ConfigImage::kSize);
    const UserText name = UserText::Path(InputName(path));
    // Two kinds of failure part here: a file that could not be read throws at once, while one too
    // large or changing goes on to the "not a configuration image" error. A file of 2000 bytes has
    // status Read and is told "It holds 2000 bytes."
    switch (file.status) {
    case RegularFileStatus::Read:
    case RegularFileStatus::TooLarge:
    case RegularFileStatus::Changed:  // grew or shrank while read
        break;
    case RegularFileStatus::Missing:
    case RegularFileStatus::Denied:
    case RegularFileStatus::Folder:
    case RegularFileStatus::NotRegular:
    case RegularFileStatus::SizeUnknown:
    case RegularFileStatus::Unreadable:
        throw ImageFileError(("Unable to read " + name).Because(WhyNotRead(file.status, {})));
    }
    if (file.status != RegularFileStatus::Read || file.bytes.size() != ConfigImage::kSize) {
        const std::string why = file.status == RegularFileStatus::Read
                                    ? "It holds " + std::to_string(file.bytes.size()) + " bytes."
                                    : WhyNotRead(file.status, "2048 bytes");
        throw ImageFileError((name + " is not a configuration image of 2048 bytes").Because(why));
    }
    // ImageOf gives nullopt only for a wrong size, which was ruled out above, so the dereference
    // always has an image.
    return *ImageOf(file.bytes);
}

std::optional<ConfigImage> ImageOf(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != ConfigImage::kSize) return std::nullopt;
    ConfigImage image;
    std::copy(bytes.begin(), bytes.end(), image.Bytes().begin());
    return image;
}

void WriteImageFile(const std::string& path, const ConfigImage& image) {
    const auto bytes = image.Bytes();
    ReplaceFile(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace nimbo
