// Replacing a file's whole content in one step: a reader sees the old content or the new
// one, never part of either, and a failure leaves the old file as it was.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace nimbo {

// Writes `bytes` to a temporary file in the folder of `path` (UTF-8), flushes it to the
// disk and moves it over `path`. An existing file keeps its protection (POSIX permission
// bits and, where allowed, its owner; the Windows ACL); a new file can be read and written
// by its owner only. A symbolic link is followed, so the file it names is replaced and the
// link stays. A read-only or unwritable file is not replaced. A writable file in a folder
// that takes no new file is rewritten in place instead, synced. False on any failure; then
// no temporary file remains, and the old file is whole unless the in-place rewrite failed
// part way.
bool ReplaceFileContent(const std::string& path, std::span<const std::uint8_t> bytes);

// What CreateFileContent did.
enum class NewFileOutcome {
    Created,
    Exists,  // a file of that name was there; it is left as it was
    Failed,
};

// Writes `bytes` as a new file at `path` (UTF-8), whole or not at all, as
// ReplaceFileContent writes a new file (its owner alone may read and write it), but never
// over a file that is there: two writers that pick the same name get one Created and
// one Exists. No temporary file remains on any outcome.
NewFileOutcome CreateFileContent(const std::string& path, std::span<const std::uint8_t> bytes);

// What stands in the way of replacing `path` now, as far as can be told without writing
// (it is a folder or no regular file, it is read-only, its folder is missing or takes no
// new file), as the line below a message; nullopt when nothing does. A full disk shows
// only when the time comes.
std::optional<std::string> WhyNotReplaceable(const std::string& path);

// Why a replacement of `path` with `size` bytes failed, as far as the file system shows it
// afterwards, as the line below a message ("It is read-only.").
std::string WhyNotReplaced(const std::string& path, std::size_t size);

}  // namespace nimbo
