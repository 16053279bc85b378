/*
 * Finds a sentence for the user that says why a file cannot be replaced, or why replacing it
 * failed. Both functions look at the resolved target and its folder; the second repeats the first
 * one's checks and then considers disk space.
 */
#include "AtomicFile.h"

#include <filesystem>
#include <system_error>

#include "FileIdentity.h"
#include "RegularFile.h"
#include "Utf8Path.h"

namespace nimbo {

namespace {

namespace fs = std::filesystem;

// The file a symbolic link names, which is what a replacement replaces.
fs::path Resolved(const std::string& path) {
    std::error_code ec;
    fs::path target = PathFromUtf8(path);
    if (fs::is_symlink(target, ec)) {
        // If resolving fails, the path stays as it was given.
        const fs::path real = fs::weakly_canonical(target, ec);
        if (!ec) target = real;
    }
    return target;
}

fs::path FolderOf(const fs::path& target) {
    fs::path folder = target.parent_path();
    // A bare file name has an empty parent path, which stands for the current folder.
    return folder.empty() ? fs::path(".") : folder;
}

}  // namespace

std::optional<std::string> WhyNotReplaceable(const std::string& path) {
    std::error_code ec;
    const fs::path target = Resolved(path);
    const fs::file_status status = fs::status(target, ec);
    if (fs::is_directory(status)) return WhyNotRead(RegularFileStatus::Folder, {});
    if (fs::exists(status) && !fs::is_regular_file(status)) return WhyNotRead(RegularFileStatus::NotRegular, {});
    if (fs::exists(status) && IsReadOnly(Utf8FromPath(target))) return "It is read-only.";
    const fs::path folder = FolderOf(target);
    if (!fs::is_directory(folder, ec)) return "Its folder does not exist.";
    if (!fs::exists(status) && IsReadOnly(Utf8FromPath(folder))) return "This user may not create files in its folder.";
    return std::nullopt;
}

std::string WhyNotReplaced(const std::string& path, std::size_t size) {
    if (auto why = WhyNotReplaceable(path)) return *why;
    std::error_code ec;
    const fs::space_info space = fs::space(FolderOf(Resolved(path)), ec);
    // The 4096 bytes are a margin: for 54272 bytes, less than 58368 available counts as full. A
    // failed query falls through to the general sentence.
    if (!ec && space.available < size + 4096) return "The disk is full.";
    return "The file system refused to write it.";
}

}  // namespace nimbo
