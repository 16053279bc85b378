// Reading a small text file safely and replacing a file in one step, for the
// configuration file: a reader never sees, and a failure never leaves, half a file.
#pragma once
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/RegularFile.h"
#include "seams/UserText.h"

namespace nimbo {

// A configuration file could not be written; the text is "Unable to write to <path>", its
// reason says why.
class FileWriteError : public UserTextError {
public:
    FileWriteError(const std::string& path, std::string_view reason);
};

// Larger files are no configuration file; they are refused without being read whole.
inline constexpr std::size_t kMaxProfileFileSize = 1024 * 1024;

enum class ReadStatus {
    Read,       // `content` holds the whole file
    Missing,    // nothing at that path
    Refused,    // not a regular file, unreadable, larger than kMaxProfileFileSize, or
                // holding a NUL byte (binary, so no profile file)
};

struct TextFile {
    ReadStatus status = ReadStatus::Missing;
    std::string content;
    std::string reason;  // why it was not read, for the line below a message
};

// Never blocks on a FIFO or device and never reads more than kMaxProfileFileSize + 1 bytes.
TextFile ReadProfileText(const std::string& path);

// The same for a file that is read as input: kStandardInput ("-") is standard input.
TextFile ReadProfileInput(const std::string& path);

// A file already read, judged as ReadProfileText judges it.
TextFile ProfileTextOf(const RegularFile& file);

// Writes `content` to a temporary file beside `path`, flushes it to the disk and renames
// it over `path`. An existing file keeps its permission bits (and, where allowed, its
// owner); a new file is readable and writable by its owner only. A symbolic link is
// followed, so the file it names is replaced and the link stays. On any failure the old
// file is left as it was, no temporary file remains, and FileWriteError is thrown with the
// reason as far as it can be told.
void ReplaceFile(const std::string& path, const std::string& content);

}  // namespace nimbo
