/*
 * Converts between the program's 8-bit texts and Qt strings, ISO-8859-1 for field texts and UTF-8
 * for paths; a user text is put together part by part, each part in its own encoding.
 */
#include "app/QtText.h"

namespace nimbo {

QString FromLatin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Qt leaves the result undefined for characters above U+00FF, so IsLatin1 has to hold first.
std::string ToLatin1(const QString& text) { return text.toLatin1().toStdString(); }

bool IsLatin1(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() > 0xFF) return false;
    }
    return true;
}

QString FromUserText(const UserText& text) {
    QString shown;
    for (const UserText::Part& part : text.Parts()) {
        shown += part.isPath ? FromPath(part.bytes) : FromLatin1(part.bytes);
    }
    return shown;
}

std::string ToPath(const QString& path) { return path.toUtf8().toStdString(); }

QString FromPath(std::string_view path) {
    return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

}  // namespace nimbo
