// The mapping between the program's 8-bit texts and Qt strings.
#pragma once
#include <QString>
#include <string>
#include <string_view>

#include "seams/UserText.h"

namespace nimbo {

// Field texts travel as ISO-8859-1 both ways, so every byte round-trips.
QString FromLatin1(std::string_view text);
std::string ToLatin1(const QString& text);

// True when every character of `text` has an ISO-8859-1 byte.
bool IsLatin1(const QString& text);

// A message or log line: its 8-bit parts as ISO-8859-1, as the fields show them, and its
// paths in the file system's encoding. The reason is not part of it.
QString FromUserText(const UserText& text);

// Paths as the program keeps them, in UTF-8 on every system (the platform layer hands
// them to Windows in UTF-16), and back. Qt's own 8-bit file name encoding would be the
// Windows code page, which holds few of the characters a name may have.
std::string ToPath(const QString& path);
QString FromPath(std::string_view path);

}  // namespace nimbo
