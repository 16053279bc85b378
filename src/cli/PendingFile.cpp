/*
 * Output is built in a temporary file beside the target and takes the target's name only at the
 * end. The constructor creates that file, copies the target's mode and, on request, its content,
 * then closes it, so later work opens it again by its path. Write() replaces the content, Commit()
 * syncs and renames, and the destructor removes the file if no commit succeeded.
 */
#include "cli/PendingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace nimbo::cli {

namespace {

// Closes a descriptor on every path.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Reports a failed close, which the destructor cannot: some file systems announce a write
    // error only then. The member is cleared first, so the destructor does not close the same
    // number again.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// write() may take only part of the data, so pointer and remaining size advance by what it took;
// an interrupted call is repeated.
bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

PendingFile::PendingFile(std::string target, Start start) : target_(std::move(target)) {
    // Beside the target, so the rename stays on one file system; hidden and unique, so a
    // second run or a stale leftover never collides with it.
    const auto slash = target_.rfind('/');
    // "out/a.bin" gives folder "out/" and name "a.bin", so a temporary such as "out/.a.bin.tmp42";
    // without a slash the folder stays empty and the file lands in the working directory.
    const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    std::random_device seed;
    std::mt19937 gen(seed());
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        path_ = folder + "." + name + ".tmp" + std::to_string(gen() % 1000000);
        // 0666 less the umask: the permissions a newly created target would get.
        fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        path_.clear();
        throw FileError(WriteErrorText());
    }
    // From here the temporary file exists, and a constructor that throws gets no destructor call,
    // so the failure branches below unlink it themselves.
    Fd file(fd);

    struct stat existing {};
    if (::stat(target_.c_str(), &existing) == 0) {
        ::fchmod(file.get(), existing.st_mode & 07777);
        if (start == Start::CopyOfTarget) {
            std::string content;
            try {
                content = ReadWholeFile(target_);
            } catch (const FileError&) {
                ::unlink(path_.c_str());
                throw;
            }
            if (!WriteAll(file.get(), content.data(), content.size())) {
                ::unlink(path_.c_str());
                throw FileError(WriteErrorText());
            }
        }
    }
    if (!file.Close()) {
        ::unlink(path_.c_str());
        throw FileError(WriteErrorText());
    }
}

PendingFile::~PendingFile() {
    if (!committed_ && !path_.empty()) ::unlink(path_.c_str());
}

void PendingFile::Write(std::span<const std::uint8_t> bytes) {
    Fd file(::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (file.get() < 0 || !WriteAll(file.get(), bytes.data(), bytes.size()) || !file.Close()) {
        throw FileError(WriteErrorText());
    }
}

void PendingFile::Commit() {
    Fd file(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    // Synced before the rename, so that a crash does not leave the target's name on data not yet
    // on disk. When a step fails, committed_ stays false and the destructor removes the temporary
    // file.
    if (file.get() < 0 || ::fsync(file.get()) != 0 || !file.Close() || ::rename(path_.c_str(), target_.c_str()) != 0) {
        throw FileError(WriteErrorText());
    }
    committed_ = true;
}

std::string ReadWholeFile(const std::string& path) {
    Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::string content;
    if (file.get() < 0) throw FileError("Unable to read " + path);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError("Unable to read " + path);  // a folder lands here too
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    return content;
}

}  // namespace nimbo::cli
