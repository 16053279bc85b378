/*
 * Moves a configuration image between disk and memory. Reading accepts just a regular file of
 * exactly the image's size, checked first from its metadata and again by the count of bytes read,
 * and throws ImageFileError otherwise. Writing hands the bytes to ReplaceFile as one string.
 */
#include "cli/ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "configfile/FileStore.h"

namespace nimbo::cli {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

ConfigImage ReadImageFile(const std::string& path) {
    const ImageFileError unreadable("Unable to read " + path);
    const ImageFileError wrongSize(path + " is not a configuration image of 2048 bytes");

    // Non-blocking, so a FIFO given by mistake is refused instead of waited on.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) throw unreadable;
    if (st.st_size != static_cast<off_t>(ConfigImage::kSize)) throw wrongSize;

    ConfigImage image;
    // One byte more than an image: a file that grew meanwhile is caught too.
    std::array<std::uint8_t, ConfigImage::kSize + 1> buffer{};
    std::size_t total = 0;
    // A read may return less than asked, so the parts add up until end of file or a full buffer. A
    // 2048-byte file ends with total at 2048 after a read of 0; one that grew fills all 2049 bytes
    // and fails the check below, as does one that shrank.
    while (total < buffer.size()) {
        const ssize_t n = ::read(fd.get(), buffer.data() + total, buffer.size() - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw unreadable;
        }
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
    }
    if (total != ConfigImage::kSize) throw wrongSize;
    std::copy_n(buffer.begin(), ConfigImage::kSize, image.Bytes().begin());
    return image;
}

void WriteImageFile(const std::string& path, const ConfigImage& image) {
    const auto bytes = image.Bytes();
    ReplaceFile(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace nimbo::cli
