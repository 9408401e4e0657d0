#pragma once
// The one crossing between the program's Windows-1252 text and Qt's QString.
#include <QString>
#include <string>

namespace pelmo {
QString ToQ(const std::string& cp1252);
std::string FromQ(const QString& text);
}  // namespace pelmo
