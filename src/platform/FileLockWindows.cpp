#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "AtomicFile.h"
#include "FileHandleWindows.h"
#include "FileLock.h"
#include "WideText.h"

// Windows refuses to move a new file over one that is still open, so the lock cannot be
// held on the file itself while the holder saves it by replacing it: it is held on a
// companion file, FILE.lock beside it, which nobody replaces. Whoever ends the last use of
// the companion file removes it; a program that dies leaves it behind (empty, hidden, its
// lock ended by the system), and the next one to lock FILE uses it and removes it.

namespace nimbo {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kPoll{20};
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Windows locks keep everybody else from reading and writing the bytes they cover. When
// the lock has to be held on the file itself (its folder takes no companion file) it
// covers one byte far past any real content: reading and saving the file go on as before.
constexpr DWORD kFarOffsetLow = 0xFFFFFFFEu;
constexpr DWORD kFarOffsetHigh = 0x7FFFFFFFu;

std::optional<BY_HANDLE_FILE_INFORMATION> IdentityOf(const std::wstring& path) {
    FileHandle file(CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.valid() || !GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
    return info;
}

bool SameFileIndex(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

enum class Found { Regular, Missing, Other, Unreadable };

// What the path names now. FILE_FLAG_BACKUP_SEMANTICS lets a folder open, to be told apart.
Found Look(const std::wstring& path) {
    FileHandle file(CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_PATH_NOT_FOUND) return Found::Missing;  // its folder too: creating it will fail
        if (error != ERROR_FILE_NOT_FOUND) return Found::Unreadable;
        // A link to nothing is there but does not open.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? Found::Other
                                                                                                        : Found::Missing;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info)) {
        return GetFileType(file.get()) == FILE_TYPE_DISK ? Found::Unreadable : Found::Other;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || GetFileType(file.get()) != FILE_TYPE_DISK) {
        return Found::Other;
    }
    return Found::Regular;
}

enum class Creation { Created, Exists, Failed };

// Writes the bytes into a temporary file beside the target (a new file there gets the
// owner-only protection of the shared store) and moves it in under the target's name
// without replacing, which fails when anything, a link to nothing too, is there already.
Creation CreateWhole(const std::string& path, const std::wstring& wide, std::span<const std::uint8_t> bytes) {
    const std::string temp =
        path + ".new-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64());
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

enum class Wait { Locked, InUse, Failed };

Wait WaitForLock(HANDLE file, DWORD offsetLow, DWORD offsetHigh, Clock::time_point deadline) {
    for (;;) {
        OVERLAPPED where{};
        where.Offset = offsetLow;
        where.OffsetHigh = offsetHigh;
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) return Wait::Locked;
        if (GetLastError() != ERROR_LOCK_VIOLATION) return Wait::Failed;
        if (Clock::now() >= deadline) return Wait::InUse;
        std::this_thread::sleep_for(kPoll);
    }
}

// The companion file, opened (created when missing) for locking. Everything is shared
// except while its last user removes it (then the opening fails with a sharing violation
// for a moment, and is tried again).
HANDLE OpenCompanion(const std::wstring& path) {
    return CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
}

// Removes the companion file unless another program has it open (waiting for the lock):
// an opening that shares nothing succeeds only when nobody else has it open, and nobody
// can open it while it lasts.
void RemoveCompanion(const std::wstring& path) {
    const HANDLE last = CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (last != INVALID_HANDLE_VALUE) CloseHandle(last);
}

}  // namespace

FileLock::~FileLock() { Unlock(); }

void FileLock::Unlock() {
    if (handle_ == -1) return;
    CloseHandle(reinterpret_cast<HANDLE>(handle_));  // ends the lock
    handle_ = -1;
    if (!companion_.empty()) {
        if (const std::optional<std::wstring> wide = WideFromUtf8(companion_)) RemoveCompanion(*wide);
        companion_.clear();
    }
}

FileLockResult FileLock::Lock(const std::string& path, std::chrono::milliseconds wait,
                              std::span<const std::uint8_t> initial) {
    Unlock();
    const std::optional<std::wstring> wide = WideFromUtf8(path);
    if (!wide) return FileLockResult::CannotOpen;
    const Clock::time_point deadline = Clock::now() + wait;

    // A folder, a device or a link to nothing is left alone, with no companion file
    // beside it.
    switch (Look(*wide)) {
        case Found::Other: return FileLockResult::NotRegular;
        case Found::Unreadable: return FileLockResult::CannotOpen;
        case Found::Regular:
        case Found::Missing: break;
    }

    const std::string companion = path + ".lock";
    const std::optional<std::wstring> wideCompanion = WideFromUtf8(companion);
    if (!wideCompanion) return FileLockResult::CannotOpen;
    for (;;) {
        FileHandle lock(OpenCompanion(*wideCompanion));
        if (!lock.valid()) {
            const DWORD error = GetLastError();
            if (error == ERROR_SHARING_VIOLATION) {  // being removed by its last user
                if (Clock::now() >= deadline) return FileLockResult::InUse;
                std::this_thread::sleep_for(kPoll);
                continue;
            }
            if (error == ERROR_ACCESS_DENIED) break;  // the folder takes no new file: lock FILE itself
            if (error == ERROR_PATH_NOT_FOUND) return FileLockResult::CannotCreate;
            return FileLockResult::CannotOpen;
        }
        switch (WaitForLock(lock.get(), 0, 0, deadline)) {
            case Wait::Locked: break;
            case Wait::InUse: return FileLockResult::InUse;
            case Wait::Failed: return FileLockResult::CannotOpen;
        }
        handle_ = reinterpret_cast<std::intptr_t>(lock.Release());
        companion_ = companion;
        // Locked: whatever happens to FILE now is this program's doing (or a program's
        // that does not lock it).
        FileLockResult result = FileLockResult::Locked;
        Found found = Look(*wide);
        if (found == Found::Missing) {
            switch (CreateWhole(path, *wide, initial)) {
                case Creation::Created: result = FileLockResult::Created; break;
                case Creation::Failed: Unlock(); return FileLockResult::CannotCreate;
                case Creation::Exists: break;
            }
            found = Look(*wide);
        }
        switch (found) {
            case Found::Regular: return result;
            case Found::Other: Unlock(); return FileLockResult::NotRegular;
            case Found::Missing:
            case Found::Unreadable: Unlock(); return FileLockResult::CannotOpen;
        }
    }

    // No companion file can be made: the lock is held on FILE itself, which then has to
    // exist (it cannot be created in such a folder either).
    for (;;) {
        FileHandle file(
            CreateFileW(wide->c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!file.valid()) {
            return GetLastError() == ERROR_FILE_NOT_FOUND ? FileLockResult::CannotCreate : FileLockResult::CannotOpen;
        }
        BY_HANDLE_FILE_INFORMATION opened{};
        if (!GetFileInformationByHandle(file.get(), &opened)) return FileLockResult::CannotOpen;
        if ((opened.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || GetFileType(file.get()) != FILE_TYPE_DISK) {
            return FileLockResult::NotRegular;
        }
        switch (WaitForLock(file.get(), kFarOffsetLow, kFarOffsetHigh, deadline)) {
            case Wait::Locked: break;
            case Wait::InUse: return FileLockResult::InUse;
            case Wait::Failed: return FileLockResult::CannotOpen;
        }
        // The holder may have saved by moving a new file over the old one while we waited
        // (where a folder takes no new file, it rewrites in place, but a program on
        // another machine may see the folder otherwise): lock the file as it is now.
        const std::optional<BY_HANDLE_FILE_INFORMATION> current = IdentityOf(*wide);
        if (current && SameFileIndex(*current, opened)) {
            handle_ = reinterpret_cast<std::intptr_t>(file.Release());
            return FileLockResult::Locked;
        }
        if (Clock::now() >= deadline) return FileLockResult::InUse;
    }
}

}  // namespace nimbo
