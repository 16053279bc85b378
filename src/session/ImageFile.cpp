#include "session/ImageFile.h"

#include <algorithm>

#include "configfile/FileStore.h"
#include "platform/RegularFile.h"

namespace nimbo {

ConfigImage ReadImageFile(const std::string& path) {
    const RegularFile file = ReadRegularFile(path, ConfigImage::kSize);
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
        throw ImageFileError(("Unable to read " + UserText::Path(path)).Because(WhyNotRead(file.status, {})));
    }
    if (file.status != RegularFileStatus::Read || file.bytes.size() != ConfigImage::kSize) {
        const std::string why = file.status == RegularFileStatus::Read
                                    ? "It holds " + std::to_string(file.bytes.size()) + " bytes."
                                    : WhyNotRead(file.status, "2048 bytes");
        throw ImageFileError((UserText::Path(path) + " is not a configuration image of 2048 bytes").Because(why));
    }
    ConfigImage image;
    std::copy(file.bytes.begin(), file.bytes.end(), image.Bytes().begin());
    return image;
}

void WriteImageFile(const std::string& path, const ConfigImage& image) {
    const auto bytes = image.Bytes();
    ReplaceFile(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace nimbo
