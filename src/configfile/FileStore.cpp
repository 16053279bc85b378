#include "configfile/FileStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace nimbo {

FileWriteError::FileWriteError(const std::string& path, std::string_view reason)
    : std::runtime_error("Unable to write to " + path + (reason.empty() ? "" : ": " + std::string(reason))) {}

namespace {

// Closes the descriptor when the scope ends, whichever way it ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closing can report a late write error, so the writer closes explicitly.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool WriteAll(int fd, const std::string& content) {
    const char* p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// The file a symbolic link names, so that replacing it keeps the link.
std::filesystem::path ResolveTarget(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
        std::filesystem::path real = std::filesystem::canonical(path, ec);
        if (!ec) return real;
    }
    return std::filesystem::path(path);
}

}  // namespace

TextFile ReadProfileText(const std::string& path) {
    TextFile result;
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        result.status = errno == ENOENT ? ReadStatus::Missing : ReadStatus::Refused;
        return result;
    }
    result.status = ReadStatus::Refused;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return result;
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxProfileFileSize) return result;

    // The size may change under us; never take more than the limit allows.
    std::vector<char> buffer(kMaxProfileFileSize + 1);
    std::size_t total = 0;
    while (total < buffer.size()) {
        const ssize_t n = ::read(fd.get(), buffer.data() + total, buffer.size() - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            return result;
        }
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
    }
    if (total > kMaxProfileFileSize) return result;
    if (std::memchr(buffer.data(), '\0', total) != nullptr) return result;
    result.content.assign(buffer.data(), total);
    result.status = ReadStatus::Read;
    return result;
}

void ReplaceFile(const std::string& path, const std::string& content) {
    const std::filesystem::path target = ResolveTarget(path);

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists) {
        // Renaming over a read-only file would succeed; its protection must hold.
        if (!S_ISREG(old.st_mode) || ::access(target.c_str(), W_OK) != 0) throw FileWriteError(path);
    } else if (errno != ENOENT) {
        throw FileWriteError(path);
    }

    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    // Named after the target so a leftover after a crash explains itself; shortened so
    // that the suffix never pushes a long name over the file system's limit.
    std::string tempName = (folder / ("." + target.filename().string().substr(0, 200) + ".XXXXXX")).string();
    Descriptor fd(::mkostemp(tempName.data(), O_CLOEXEC));
    if (fd.get() < 0) throw FileWriteError(path);

    bool ok = ::fchmod(fd.get(), exists ? (old.st_mode & 07777) : (S_IRUSR | S_IWUSR)) == 0;
    if (ok && exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        // Only a privileged writer may hand the file back to its owner; otherwise the
        // writer becomes the owner, as with any rewritten file.
        [[maybe_unused]] const bool ownerKept = ::fchown(fd.get(), old.st_uid, old.st_gid) == 0;
    }
    ok = ok && WriteAll(fd.get(), content) && ::fsync(fd.get()) == 0;
    ok = fd.Close() && ok;
    ok = ok && ::rename(tempName.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tempName.c_str());
        throw FileWriteError(path);
    }

    // Make the rename itself durable; the new content is complete either way.
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace nimbo
