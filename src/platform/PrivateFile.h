// A file that only its owner may read and write, kept open while text is appended to it:
// what must not be shown to other users of the computer (a trace of the device's
// reports holds its passwords); and folders that only their owner may enter.
#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace nimbo {

// Makes the folder `path` (UTF-8) and every missing folder above it, each new one
// open to its owner only (on POSIX mode 0700 whatever the umask; on Windows the
// protection of the folder above, which in the user's own folders admits nobody else).
// Folders that exist are left as they are. False with `why` set, as the line below a
// message about `path`, when a folder could not be made or a part of the path is no folder.
bool CreatePrivateFolders(const std::string& path, std::string& why);

class PrivateFile {
public:
    // Creates the file at `path` (UTF-8), or empties the regular file there, readable and
    // writable by its owner only (on POSIX mode 0600, also for a file that was there; on
    // Windows the file has its folder's protection, which in the user's own folders
    // admits nobody else). Null with `why` set, as the line below a message, when that
    // is not possible (a folder, a device node, no permission).
    static std::unique_ptr<PrivateFile> Create(const std::string& path, std::string& why);
    ~PrivateFile();
    PrivateFile(const PrivateFile&) = delete;
    PrivateFile& operator=(const PrivateFile&) = delete;

    // Writes all of `bytes` at the end; false on an error, which `why` then describes.
    bool Append(std::string_view bytes, std::string& why);

private:
    struct Handle;
    explicit PrivateFile(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
};

}  // namespace nimbo
