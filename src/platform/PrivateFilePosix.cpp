#include "PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <span>
#include <string>

#include "platform/FileDescriptor.h"

namespace nimbo {

namespace {

std::string Sentence(const char* what) {
    std::string text = what;
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text + ".";
}

}  // namespace

struct PrivateFile::Handle {
    explicit Handle(int descriptor) : fd(descriptor) {}
    FileDescriptor fd;
};

PrivateFile::PrivateFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

PrivateFile::~PrivateFile() = default;

std::unique_ptr<PrivateFile> PrivateFile::Create(const std::string& path, std::string& why) {
    // Opening a FIFO for writing would wait for a reader, and a device node is no file to
    // keep: only a regular file, or none, is taken.
    struct stat before {};
    if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
        why = S_ISDIR(before.st_mode) ? "It is a folder." : "It is no regular file.";
        return nullptr;
    }
    auto handle = std::make_unique<Handle>(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, S_IRUSR | S_IWUSR));
    if (handle->fd.get() < 0) {
        why = Sentence(std::strerror(errno));
        return nullptr;
    }
    struct stat opened {};
    if (::fstat(handle->fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
        why = "It is no regular file.";
        return nullptr;
    }
    // A file that was there keeps its mode through O_TRUNC.
    if ((opened.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(handle->fd.get(), S_IRUSR | S_IWUSR) != 0) {
        why = "Others may read it, and its permissions could not be narrowed: " + Sentence(std::strerror(errno));
        return nullptr;
    }
    return std::unique_ptr<PrivateFile>(new PrivateFile(std::move(handle)));
}

bool PrivateFile::Append(std::string_view bytes, std::string& why) {
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (WriteAll(handle_->fd.get(), data)) return true;
    why = Sentence(std::strerror(errno));
    return false;
}

bool CreatePrivateFolders(const std::string& path, std::string& why) {
    // Each folder from the top down, so that every one made here gets its mode.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string folder = path.substr(0, end);
        if (!folder.empty()) {
            struct stat existing {};
            if (::stat(folder.c_str(), &existing) == 0) {
                if (!S_ISDIR(existing.st_mode)) {
                    why = "A part of its path is no folder.";
                    return false;
                }
            } else if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
                why = Sentence(std::strerror(errno));
                return false;
            } else if (::chmod(folder.c_str(), S_IRWXU) != 0) {
                // A umask such as 0277 would leave a folder its owner cannot write to.
                why = "Its permissions could not be set: " + Sentence(std::strerror(errno));
                return false;
            }
        }
        if (end == std::string::npos) return true;
    }
}

}  // namespace nimbo
