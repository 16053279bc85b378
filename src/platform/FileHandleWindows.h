// A Windows file handle that closes itself; only the Windows files of the seams use it.
#pragma once
#include <windows.h>

namespace nimbo {

class FileHandle {
public:
    explicit FileHandle(HANDLE h) : h_(h) {}
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    HANDLE get() const { return h_; }
    // Hands the handle over to the caller, who closes it.
    HANDLE Release() {
        const HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h;
    }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    // Closing can report a late write error, so a writer closes explicitly and checks.
    bool Close() {
        const HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h != INVALID_HANDLE_VALUE && CloseHandle(h) != 0;
    }

private:
    HANDLE h_;
};

}  // namespace nimbo
