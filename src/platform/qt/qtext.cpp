/*
 * Text crosses by way of UTF-8 in both directions, while paths cross as the system's own file-name
 * bytes, so the two pairs are not interchangeable.
 */
#include "platform/qt/qtext.h"

#include <QFile>

#include "platform/fs.h"
#include "platform/text1252.h"

namespace pelmo {
QString ToQ(const std::string& cp1252) {
    return QString::fromStdString(Cp1252ToUtf8(cp1252));
}
std::string FromQ(const QString& text) {
    return Utf8ToCp1252(text.toStdString());
}
QString PathToQ(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(OsPath(path)));
}
std::string PathFromQ(const QString& path) {
    return FromOsPath(QFile::encodeName(path).toStdString());
}
}  // namespace pelmo
