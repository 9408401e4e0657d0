/*
 * Carries text, pictures and named blocks of bytes between the program's clipboard port and Qt's
 * system clipboard. QtClipboard holds no content of its own; it asks the application's clipboard
 * at each call, so the application object must exist. Setting one kind of content replaces
 * whatever was there before.
 */
#include "platform/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <cctype>
#include <cstring>

#include "platform/qt/qtext.h"
#include "platform/shown_text.h"

namespace pelmo {
namespace {
QClipboard* System() {
    return QGuiApplication::clipboard();
}
}  // namespace

std::string ClipboardTextNamed() {
    const std::string port = Clipboard().GetText();
    const QString system = QGuiApplication::clipboard()->text();
    // Compared in the port's own encoding, as a lost character is already replaced in the port's
    // text.
    if (system.isEmpty() || FromQ(system) != port) return port;
    return Utf8ToCp1252Named(system.toStdString());
}

QString ClipboardMimeType(const std::string& format) {
    QString name;
    // Unsigned, because std::isalnum is undefined for negative values.
    for (unsigned char c : format) {
        if (std::isalnum(c))
            name += QChar(std::tolower(c));
        else
            name += QLatin1Char('-');
    }
    return QStringLiteral("application/x-") + name;
}

QImage ToQImage(const ClipboardImage& image) {
    // A buffer too short for its size gives a null image instead of a read past its end: 2 by 3
    // pixels need 24 bytes. The product is taken in size_t so that it does not overflow an int.
    if (image.Empty() || image.rgba.size() < size_t(image.width) * size_t(image.height) * 4) return {};
    QImage result(image.width, image.height, QImage::Format_RGBA8888);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(result.scanLine(y), image.rgba.data() + size_t(y) * size_t(image.width) * 4,
                    size_t(image.width) * 4);
    return result;
}

ClipboardImage FromQImage(const QImage& image) {
    ClipboardImage result;
    if (image.isNull()) return result;
    // Brings any source format to four bytes a pixel, which the row copies below rely on.
    QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    result.width = rgba.width();
    result.height = rgba.height();
    result.rgba.resize(size_t(result.width) * size_t(result.height) * 4);
    for (int y = 0; y < result.height; ++y)
        std::memcpy(result.rgba.data() + size_t(y) * size_t(result.width) * 4, rgba.constScanLine(y),
                    size_t(result.width) * 4);
    return result;
}

void QtClipboard::Clear() {
    System()->clear();
}

void QtClipboard::SetText(const std::string& text) {
    System()->setText(ToQ(text));
}

bool QtClipboard::HasText() {
    const QMimeData* data = System()->mimeData();
    return data && data->hasText();
}

std::string QtClipboard::GetText() {
    return FromQ(System()->text());
}

void QtClipboard::SetImage(const ClipboardImage& image) {
    SetQImage(ToQImage(image));
}

bool QtClipboard::HasImage() {
    const QMimeData* data = System()->mimeData();
    return data && data->hasImage();
}

ClipboardImage QtClipboard::GetImage() {
    return FromQImage(GetQImage());
}

void QtClipboard::SetQImage(const QImage& image) {
    System()->setImage(image);
}

QImage QtClipboard::GetQImage() {
    return System()->image();
}

void QtClipboard::SetFormatData(const std::string& format, const std::string& bytes) {
    // The clipboard takes ownership of this object, so it is not deleted here.
    auto* data = new QMimeData;
    data->setData(ClipboardMimeType(format), QByteArray(bytes.data(), qsizetype(bytes.size())));
    System()->setMimeData(data);
}

bool QtClipboard::HasFormat(const std::string& format) {
    const QMimeData* data = System()->mimeData();
    return data && data->hasFormat(ClipboardMimeType(format));
}

bool QtClipboard::GetFormatData(const std::string& format, std::string& bytes) {
    const QMimeData* data = System()->mimeData();
    QString type = ClipboardMimeType(format);
    // `bytes` is left as it was when the format is absent.
    if (!data || !data->hasFormat(type)) return false;
    QByteArray raw = data->data(type);
    // Copied by length, so zero bytes inside the data survive.
    bytes.assign(raw.constData(), size_t(raw.size()));
    return true;
}

}  // namespace pelmo
