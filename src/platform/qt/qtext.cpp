#include "platform/qt/qtext.h"

#include "platform/text1252.h"

namespace pelmo {
QString ToQ(const std::string& cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }
std::string FromQ(const QString& text) { return Utf8ToCp1252(text.toStdString()); }
}  // namespace pelmo
