// The mapping between the program's 8-bit texts and Qt strings.
#pragma once
#include <QString>
#include <string>
#include <string_view>

namespace nimbo {

// Field texts travel as ISO-8859-1 both ways, so every byte round-trips.
QString FromLatin1(std::string_view text);
std::string ToLatin1(const QString& text);

// True when every character of `text` has an ISO-8859-1 byte.
bool IsLatin1(const QString& text);

// Messages and log lines mix fixed English texts, field texts (8-bit) and file paths
// (UTF-8 on this system): shown as UTF-8 when they are valid UTF-8, as ISO-8859-1 otherwise.
QString FromMessage(std::string_view text);

// A path chosen in a file dialog, in the file system's own encoding.
std::string ToPath(const QString& path);

}  // namespace nimbo
