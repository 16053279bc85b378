#include "FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <thread>

#include "FileDescriptor.h"

namespace nimbo {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kPoll{20};

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

enum class Creation { Created, Exists, Failed };

// Writes the bytes into a temporary file beside the target and links it in under the
// target's name, which fails when anything, a dangling link too, is there already.
Creation CreateWhole(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::filesystem::path target(path);
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    std::string temp = (folder / ("." + target.filename().string().substr(0, 200) + ".XXXXXX")).string();
    FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));  // 0600
    if (fd.get() < 0) return Creation::Failed;
    bool ok = WriteAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    ok = fd.Close() && ok;
    Creation result = Creation::Failed;
    if (ok) {
        if (::link(temp.c_str(), path.c_str()) == 0) {
            result = Creation::Created;
        } else if (errno == EEXIST) {
            result = Creation::Exists;
        }
    }
    ::unlink(temp.c_str());
    return result;
}

}  // namespace

FileLock::~FileLock() { Unlock(); }

void FileLock::Unlock() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));  // ends the lock
    handle_ = -1;
}

FileLockResult FileLock::Lock(const std::string& path, std::chrono::milliseconds wait,
                              std::span<const std::uint8_t> initial) {
    Unlock();
    const Clock::time_point deadline = Clock::now() + wait;
    bool created = false;
    for (;;) {
        // O_NONBLOCK: a FIFO must not make us wait for a writer.
        FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        if (fd.get() < 0) {
            if (errno != ENOENT) return FileLockResult::CannotOpen;
            switch (CreateWhole(path, initial)) {
                case Creation::Created: created = true; continue;
                case Creation::Failed: return FileLockResult::CannotCreate;
                case Creation::Exists: break;
            }
            struct stat link {};
            if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return FileLockResult::NotRegular;
            continue;  // another program created it a moment ago
        }
        struct stat opened {};
        if (::fstat(fd.get(), &opened) != 0) return FileLockResult::CannotOpen;
        if (!S_ISREG(opened.st_mode)) return FileLockResult::NotRegular;

        while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) return FileLockResult::CannotOpen;
            if (Clock::now() >= deadline) return FileLockResult::InUse;
            std::this_thread::sleep_for(kPoll);
        }
        // The holder saves by renaming a new file over the old one: what we locked may be
        // gone from the path by now.
        struct stat current {};
        if (::stat(path.c_str(), &current) == 0 && SameInode(current, opened)) {
            // The lock belongs to the open file, which the copy keeps open.
            const int kept = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0);
            if (kept < 0) return FileLockResult::CannotOpen;
            handle_ = kept;
            return created ? FileLockResult::Created : FileLockResult::Locked;
        }
        if (Clock::now() >= deadline) return FileLockResult::InUse;
    }
}

}  // namespace nimbo
