#include "app/QtText.h"

#include <QFile>
#include <QStringDecoder>

namespace nimbo {

QString FromLatin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToLatin1(const QString& text) { return text.toLatin1().toStdString(); }

bool IsLatin1(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() > 0xFF) return false;
    }
    return true;
}

QString FromMessage(std::string_view text) {
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString decoded = utf8(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (!utf8.hasError()) return decoded;
    return FromLatin1(text);
}

std::string ToPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace nimbo
