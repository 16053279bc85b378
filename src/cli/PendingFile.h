// An output file that appears, or changes, only when the work on it succeeded: the work
// goes to a temporary file beside the target, renamed over it by Commit().
#pragma once
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace nimbo::cli {

// A file that cannot be read or written; what() is the text shown to the user.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PendingFile {
public:
    enum class Start {
        Empty,         // the work writes the whole file
        CopyOfTarget,  // the work updates the target's content (when the target exists)
    };

    // Creates the temporary file; throws FileError "Unable to write to <target>".
    PendingFile(std::string target, Start start);
    // Removes the temporary file unless it was committed.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const std::string& Target() const { return target_; }
    // The temporary file the work goes to.
    const std::string& Path() const { return path_; }

    // Replaces the whole temporary file with `bytes`; throws FileError.
    void Write(std::span<const std::uint8_t> bytes);
    // Flushes the temporary file to disk and renames it over the target; throws FileError.
    void Commit();

    std::string WriteErrorText() const { return "Unable to write to " + target_; }

private:
    std::string target_;
    std::string path_;
    bool committed_ = false;
};

// The whole content of a file; throws FileError "Unable to read <path>".
std::string ReadWholeFile(const std::string& path);

}  // namespace nimbo::cli
