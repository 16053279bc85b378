#include <windows.h>

#include <optional>

#include "FileIdentity.h"
#include "platform/FileHandleWindows.h"
#include "platform/WideText.h"

namespace nimbo {

namespace {

// The volume and the file's index on it name one file however the path is spelled;
// opening with no access right at all works for any file and follows links.
std::optional<BY_HANDLE_FILE_INFORMATION> Identity(const std::string& path) {
    const std::optional<std::wstring> wide = WideFromUtf8(path);
    if (!wide) return std::nullopt;
    FileHandle file(CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.valid() || !GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
    return info;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
    const auto first = Identity(a);
    const auto second = Identity(b);
    return first && second && first->dwVolumeSerialNumber == second->dwVolumeSerialNumber &&
           first->nFileIndexHigh == second->nFileIndexHigh && first->nFileIndexLow == second->nFileIndexLow;
}

bool IsReadOnly(const std::string& path) {
    const std::optional<std::wstring> wide = WideFromUtf8(path);
    if (!wide) return false;
    const DWORD attributes = GetFileAttributesW(wide->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return true;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    // Whether this user may write it: opening for writing changes nothing, and only a
    // refusal of access says so (a sharing conflict with another program does not).
    FileHandle file(CreateFileW(wide->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr));
    return !file.valid() && GetLastError() == ERROR_ACCESS_DENIED;
}

}  // namespace nimbo
