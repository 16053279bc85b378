#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

#include "FileDescriptor.h"
#include "PosixSystem.h"

namespace nimbo {

namespace {

// The file a symbolic link names, so that replacing it keeps the link.
std::filesystem::path ResolveTarget(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
        std::filesystem::path real = std::filesystem::canonical(path, ec);
        if (!ec) return real;
    }
    return std::filesystem::path(path);
}

// Writes the whole new content over the file itself. Room for a longer content is taken
// first, so that a full disk fails before the old content is touched; a failure after that
// can leave the file torn, which is why this is only the way out when no temporary file
// can be made.
bool RewriteInPlace(const std::filesystem::path& target, const struct stat& old, std::span<const std::uint8_t> bytes) {
    FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return false;
    const auto size = static_cast<off_t>(bytes.size());
    if (size > old.st_size) {
        if (ReserveSpace(fd.get(), size) != 0) return false;
    }
    bool ok = WriteAll(fd.get(), bytes) && ::ftruncate(fd.get(), size) == 0 && ::fsync(fd.get()) == 0;
    return fd.Close() && ok;
}

}  // namespace

bool ReplaceFileContent(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::filesystem::path target = ResolveTarget(path);

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists) {
        // Renaming over a read-only file would succeed; its protection must hold.
        if (!S_ISREG(old.st_mode) || ::access(target.c_str(), W_OK) != 0) return false;
    } else if (errno != ENOENT) {
        return false;
    }

    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    // Named after the target so a leftover after a crash explains itself; shortened so
    // that the suffix never pushes a long name over the file system's limit.
    std::string tempName = (folder / ("." + target.filename().string().substr(0, 200) + ".XXXXXX")).string();
    FileDescriptor fd(::mkostemp(tempName.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        // A file we may write in a folder we may not: it can still take the new content.
        return exists && (errno == EACCES || errno == EPERM) && RewriteInPlace(target, old, bytes);
    }

    bool ok = ::fchmod(fd.get(), exists ? (old.st_mode & 07777) : (S_IRUSR | S_IWUSR)) == 0;
    if (ok && exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        // Only a privileged writer may hand the file back to its owner; otherwise the
        // writer becomes the owner, as with any rewritten file.
        [[maybe_unused]] const bool ownerKept = ::fchown(fd.get(), old.st_uid, old.st_gid) == 0;
    }
    ok = ok && WriteAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    ok = fd.Close() && ok;
    ok = ok && ::rename(tempName.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tempName.c_str());
        return false;
    }

    // Make the rename itself durable; the new content is complete either way.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return true;
}

NewFileOutcome CreateFileContent(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::filesystem::path target(path);
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    std::string tempName = (folder / ("." + target.filename().string().substr(0, 200) + ".XXXXXX")).string();
    FileDescriptor fd(::mkostemp(tempName.data(), O_CLOEXEC));
    if (fd.get() < 0) return NewFileOutcome::Failed;
    bool ok = ::fchmod(fd.get(), S_IRUSR | S_IWUSR) == 0 && WriteAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    ok = fd.Close() && ok;
    NewFileOutcome outcome = NewFileOutcome::Failed;
    if (ok) {
        // A hard link takes the name only when it is free, which a rename would not ask.
        if (::link(tempName.c_str(), target.c_str()) == 0) {
            outcome = NewFileOutcome::Created;
        } else if (errno == EEXIST) {
            outcome = NewFileOutcome::Exists;
        } else if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS) {
            // A file system without hard links: the name is claimed by an empty file
            // first, then the whole content moved over it.
            FileDescriptor claim(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR));
            if (claim.get() < 0) {
                outcome = errno == EEXIST ? NewFileOutcome::Exists : NewFileOutcome::Failed;
            } else if (claim.Close() && ::rename(tempName.c_str(), target.c_str()) == 0) {
                return NewFileOutcome::Created;
            } else {
                ::unlink(target.c_str());
            }
        }
    }
    ::unlink(tempName.c_str());
    if (outcome == NewFileOutcome::Created) {
        FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() >= 0) ::fsync(dir.get());
    }
    return outcome;
}

}  // namespace nimbo
