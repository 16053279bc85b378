/*
 * Turns raw file bytes into text fit for the profile parser, and writes text back by replacing the
 * file. Both readers fetch bytes under the same size limit and leave the verdict to ProfileTextOf,
 * so a path and standard input are judged by one set of rules.
 */
#include "configfile/FileStore.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "platform/AtomicFile.h"

namespace nimbo {

FileWriteError::FileWriteError(const std::string& path, std::string_view reason)
    : UserTextError(("Unable to write to " + UserText::Path(path)).Because(reason)) {}

TextFile ReadProfileText(const std::string& path) { return ProfileTextOf(ReadRegularFile(path, kMaxProfileFileSize)); }

TextFile ReadProfileInput(const std::string& path) { return ProfileTextOf(ReadInputFile(path, kMaxProfileFileSize)); }

TextFile ProfileTextOf(const RegularFile& file) {
    TextFile result;
    // Set before the outcome is known, for the early returns; success clears it below. The size in
    // the text has to agree with kMaxProfileFileSize.
    result.reason = WhyNotRead(file.status, "1 MiB");
    // The status needs no setting here, as a new TextFile starts out as Missing.
    if (file.status == RegularFileStatus::Missing) return result;
    // A file that changed while read is taken as read: that is what it held then.
    const bool read = file.status == RegularFileStatus::Read || file.status == RegularFileStatus::Changed;
    // The failed read is tested first, so bytes are searched for NUL only when there was a read.
    if (!read || std::find(file.bytes.begin(), file.bytes.end(), std::uint8_t{0}) != file.bytes.end()) {
        if (read) result.reason = "It holds NUL bytes, as UTF-16 files do; a configuration file is 8-bit text.";
        result.status = ReadStatus::Refused;
        return result;
    }
    result.reason.clear();
    result.content.assign(file.bytes.begin(), file.bytes.end());
    result.status = ReadStatus::Read;
    return result;
}

void ReplaceFile(const std::string& path, const std::string& content) {
    const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(content.data()), content.size()};
    if (!ReplaceFileContent(path, bytes)) throw FileWriteError(path, WhyNotReplaced(path, bytes.size()));
}

}  // namespace nimbo
