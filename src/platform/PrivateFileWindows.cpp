/*
 * Creates a file and appends to it through one Windows handle, and makes folders from the top
 * down. Paths are converted from UTF-8 first, and a path that does not convert ends the call
 * before the disk is touched. Create hands out an object only once its handle is known to be a
 * disk file, so Append does not check it again. Failed system calls become sentences through one
 * shared function.
 */
#include "PrivateFile.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/FileHandleWindows.h"
#include "platform/WideText.h"

namespace nimbo {

namespace {

std::string WhyFailed(DWORD error) {
    switch (error) {
        case ERROR_ACCESS_DENIED: return "Permission denied.";
        case ERROR_PATH_NOT_FOUND: return "Its folder does not exist.";
        case ERROR_SHARING_VIOLATION: return "Another program has it open.";
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return "The disk is full.";
        case ERROR_WRITE_PROTECT: return "The medium is write-protected.";
        default: return "Windows error " + std::to_string(error) + ".";
    }
}

}  // namespace

// Defined here so that the header needs no Windows types; destroying it closes the file.
struct PrivateFile::Handle {
    explicit Handle(HANDLE h) : file(h) {}
    FileHandle file;
};

PrivateFile::PrivateFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

PrivateFile::~PrivateFile() = default;

std::unique_ptr<PrivateFile> PrivateFile::Create(const std::string& path, std::string& why) {
    const std::optional<std::wstring> wide = WideFromUtf8(path);
    if (!wide) {
        why = "The name is no valid UTF-8.";
        return nullptr;
    }
    // Asked first because opening a folder this way fails with "access denied", which would be
    // reported as a missing permission.
    const DWORD attributes = GetFileAttributesW(wide->c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        why = "It is a folder.";
        return nullptr;
    }
    // While the file is open, others may open it for reading but not for writing or deleting.
    auto handle = std::make_unique<Handle>(CreateFileW(wide->c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle->file.valid()) {
        why = WhyFailed(GetLastError());
        return nullptr;
    }
    // A name such as NUL opens as a device without an error.
    if (GetFileType(handle->file.get()) != FILE_TYPE_DISK) {
        why = "It is no regular file.";
        return nullptr;
    }
    return std::unique_ptr<PrivateFile>(new PrivateFile(std::move(handle)));
}

bool PrivateFile::Append(std::string_view bytes, std::string& why) {
    while (!bytes.empty()) {
        // WriteFile takes its length as a DWORD, so long text goes in pieces of at most 1 GiB.
        // After a failure the pieces already written stay in the file.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle_->file.get(), bytes.data(), chunk, &written, nullptr)) {
            why = WhyFailed(GetLastError());
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

bool CreatePrivateFolders(const std::string& path, std::string& why) {
    const std::optional<std::wstring> wide = WideFromUtf8(path);
    if (!wide || wide->empty()) {
        why = "The name is no valid UTF-8.";
        return false;
    }
    // Each folder from the top down; a drive ("C:") or a share's name is there already.
    for (std::size_t end = wide->find_first_of(L"\\/", 1);; end = wide->find_first_of(L"\\/", end + 1)) {
        // "C:\a\b" gives "C:", "C:\a" and "C:\a\b" in turn; the last one has no separator after
        // it, so end is npos and substr takes the whole path.
        const std::wstring folder = wide->substr(0, end);
        const DWORD attributes = GetFileAttributesW(folder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                why = "A part of its path is no folder.";
                // ERROR_ALREADY_EXISTS means that someone else made it after the check above,
                // which is as good as making it here.
                return false;
            }
        } else if (folder.size() > 2 && folder.back() != L':' && !CreateDirectoryW(folder.c_str(), nullptr) &&
                   GetLastError() != ERROR_ALREADY_EXISTS) {
            why = WhyFailed(GetLastError());
            return false;
        }
        if (end == std::wstring::npos) return true;
    }
}

}  // namespace nimbo
