#pragma once
// The one crossing between the program's Windows-1252 text and Qt's QString.
#include <QString>
#include <string>

namespace pelmo {
QString ToQ(const std::string& cp1252);
std::string FromQ(const QString& text);
// A path for Qt's file calls and dialogs, and back: through the system's own bytes (see
// OsPath), so that a name FromOsPath had to escape reaches Qt as the system holds it.
QString PathToQ(const std::string& path);
std::string PathFromQ(const QString& path);
}  // namespace pelmo
