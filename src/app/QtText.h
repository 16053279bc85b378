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

// A path chosen in a file dialog, in the file system's own encoding.
std::string ToPath(const QString& path);

}  // namespace nimbo
