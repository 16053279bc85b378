// A POSIX file descriptor that closes itself, and a write that puts all bytes out.
#pragma once
#include <cstdint>
#include <span>

namespace nimbo {

// Owns an open descriptor (or -1) and closes it when the scope ends, whichever way it ends.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }

    // Closing can report a late write error, so a writer closes explicitly and checks.
    // False when there was no descriptor or close failed; either way it is gone.
    bool Close();

private:
    int fd_;
};

// Writes every byte, retrying after signals and short writes; false on an error.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes);

}  // namespace nimbo
