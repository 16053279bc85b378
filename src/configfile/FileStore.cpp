#include "configfile/FileStore.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

#include "seams/AtomicFile.h"
#include "seams/FileIdentity.h"
#include "seams/RegularFile.h"

namespace nimbo {

namespace {

// What the file system shows after a replacement failed, as the reason for the user.
std::string WhyNotReplaced(const std::string& path, std::size_t size) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(path);
    if (fs::is_symlink(target, ec)) {
        const fs::path real = fs::weakly_canonical(target, ec);
        if (!ec) target = real;
    }
    const fs::file_status status = fs::status(target, ec);
    if (fs::is_directory(status)) return WhyNotRead(RegularFileStatus::Folder, {});
    if (fs::exists(status) && !fs::is_regular_file(status)) return WhyNotRead(RegularFileStatus::NotRegular, {});
    if (fs::exists(status) && IsReadOnly(target.string())) return "It is read-only.";
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    if (!fs::is_directory(folder, ec)) return "Its folder does not exist.";
    if (!fs::exists(status) && IsReadOnly(folder.string())) return "This user may not create files in its folder.";
    const fs::space_info space = fs::space(folder, ec);
    if (!ec && space.available < size + 4096) return "The disk is full.";
    return "The file system refused to write it.";
}

}  // namespace

FileWriteError::FileWriteError(const std::string& path, std::string_view reason)
    : UserTextError(("Unable to write to " + UserText::Path(path)).Because(reason)) {}

TextFile ReadProfileText(const std::string& path) {
    TextFile result;
    const RegularFile file = ReadRegularFile(path, kMaxProfileFileSize);
    result.reason = WhyNotRead(file.status, "1 MiB");
    if (file.status == RegularFileStatus::Missing) return result;
    // A file that changed while read is taken as read: that is what it held then.
    const bool read = file.status == RegularFileStatus::Read || file.status == RegularFileStatus::Changed;
    if (!read || std::find(file.bytes.begin(), file.bytes.end(), std::uint8_t{0}) != file.bytes.end()) {
        if (read) result.reason = "It holds NUL bytes, as UTF-16 files do; a configuration file is 8-bit text.";
        result.status = ReadStatus::Refused;
        return result;
    }
    result.reason.clear();
    result.content.assign(file.bytes.begin(), file.bytes.end());
    result.status = ReadStatus::Read;
    return result;
}

void ReplaceFile(const std::string& path, const std::string& content) {
    const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(content.data()), content.size()};
    if (!ReplaceFileContent(path, bytes)) throw FileWriteError(path, WhyNotReplaced(path, bytes.size()));
}

}  // namespace nimbo
