#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "AtomicFile.h"
#include "FileHandleWindows.h"
#include "FileLock.h"
#include "WideText.h"

namespace nimbo {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kPoll{20};

// Windows locks keep everybody else from reading and writing the bytes they cover, so the
// lock covers one byte far past any real content: programs that lock it are kept out and
// reading and saving the file go on as before.
constexpr DWORD kLockOffsetLow = 0xFFFFFFFEu;
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFFu;

bool SameFileIndex(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

// Opened for reading, sharing everything, so the holder can still save by moving a new
// file over this one. FILE_FLAG_BACKUP_SEMANTICS lets a folder open too, to be told apart.
HANDLE OpenForLock(const std::wstring& path) {
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::optional<BY_HANDLE_FILE_INFORMATION> IdentityOf(const std::wstring& path) {
    FileHandle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.valid() || !GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
    return info;
}

enum class Creation { Created, Exists, Failed };

// Writes the bytes into a temporary file beside the target (a new file there gets the
// owner-only protection of the shared store) and moves it in under the target's name
// without replacing, which fails when anything, a link to nothing too, is there already.
Creation CreateWhole(const std::string& path, const std::wstring& wide, std::span<const std::uint8_t> bytes) {
    const std::string temp = path + ".new-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(GetTickCount64());
    const std::optional<std::wstring> wideTemp = WideFromUtf8(temp);
    if (!wideTemp) return Creation::Failed;
    if (!ReplaceFileContent(temp, bytes)) {
        DeleteFileW(wideTemp->c_str());
        return Creation::Failed;
    }
    Creation result = Creation::Created;
    if (!MoveFileExW(wideTemp->c_str(), wide.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        result = (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) ? Creation::Exists : Creation::Failed;
        DeleteFileW(wideTemp->c_str());
    }
    return result;
}

}  // namespace

FileLock::~FileLock() {
    if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));  // ends the lock
}

FileLockResult FileLock::Lock(const std::string& path, std::chrono::milliseconds wait,
                              std::span<const std::uint8_t> initial) {
    if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
    const std::optional<std::wstring> wide = WideFromUtf8(path);
    if (!wide) return FileLockResult::CannotOpen;
    const Clock::time_point deadline = Clock::now() + wait;
    bool created = false;
    for (;;) {
        FileHandle file(OpenForLock(*wide));
        if (!file.valid()) {
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND) return FileLockResult::CannotOpen;
            switch (CreateWhole(path, *wide, initial)) {
                case Creation::Created: created = true; continue;
                case Creation::Failed: return FileLockResult::CannotCreate;
                case Creation::Exists: break;
            }
            const DWORD attributes = GetFileAttributesW(wide->c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
                return FileLockResult::NotRegular;
            }
            continue;  // another program created it a moment ago
        }
        BY_HANDLE_FILE_INFORMATION opened{};
        if (!GetFileInformationByHandle(file.get(), &opened)) return FileLockResult::CannotOpen;
        if ((opened.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || GetFileType(file.get()) != FILE_TYPE_DISK) {
            return FileLockResult::NotRegular;
        }

        for (;;) {
            OVERLAPPED where{};
            where.Offset = kLockOffsetLow;
            where.OffsetHigh = kLockOffsetHigh;
            if (LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) break;
            if (GetLastError() != ERROR_LOCK_VIOLATION) return FileLockResult::CannotOpen;
            if (Clock::now() >= deadline) return FileLockResult::InUse;
            std::this_thread::sleep_for(kPoll);
        }
        // The holder saves by moving a new file over the old one: what we locked may be
        // gone from the path by now.
        const std::optional<BY_HANDLE_FILE_INFORMATION> current = IdentityOf(*wide);
        if (current && SameFileIndex(*current, opened)) {
            // The lock belongs to the handle, which stays open until the lock ends.
            handle_ = reinterpret_cast<std::intptr_t>(file.Release());
            return created ? FileLockResult::Created : FileLockResult::Locked;
        }
        if (Clock::now() >= deadline) return FileLockResult::InUse;
    }
}

}  // namespace nimbo
