// An advisory lock on a file that a program keeps in memory while it runs, so that a
// second program on the same file waits for the first or is told that the file is in use,
// rather than both saving and one of them losing its work.
#pragma once
#include <chrono>
#include <cstdint>
#include <span>
#include <string>

namespace nimbo {

enum class FileLockResult {
    Locked,       // the file is ours until the lock ends
    Created,      // it was missing: created holding the given bytes, and locked
    NotRegular,   // a folder, device, FIFO, or a symbolic link to nothing: left alone
    InUse,        // another program held it for the whole wait
    CannotOpen,   // the file exists but cannot be opened or locked
    CannotCreate, // it was missing and could not be created
};

class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Locks the file that `path` names (a symbolic link followed), waiting up to `wait`
    // while another program holds it. Only programs that lock it too are kept out. A file
    // replaced by a rename while we waited is locked as it is now, not as it was. A missing
    // file is created holding `initial` (readable and writable by its owner only) in one
    // step, so nobody ever sees it half-written. On Windows the lock is held on a companion
    // file, FILE.lock, which the last program to use it removes (Windows does not let a new
    // file be moved over one that is open, and the holder saves FILE that way).
    FileLockResult Lock(const std::string& path, std::chrono::milliseconds wait, std::span<const std::uint8_t> initial);

private:
    void Unlock();

    // The locked file, open for reading: a descriptor, or a Windows handle; -1 when nothing
    // is locked.
    std::intptr_t handle_ = -1;
    // Windows: the companion file the lock is held on, empty when it is held on FILE.
    std::string companion_;
};

}  // namespace nimbo
