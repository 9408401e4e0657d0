#pragma once
// The system clipboard behind the clipboard port. A named format travels as a private MIME
// type ("PELMO model" as application/x-pelmo-model) carrying exactly the bytes given.
#include <QImage>
#include <QString>

#include "platform/clipboard.h"

namespace pelmo {

class QtClipboard : public ClipboardPort {
public:
    void Clear() override;
    void SetText(const std::string& text) override;
    bool HasText() override;
    std::string GetText() override;
    void SetImage(const ClipboardImage& image) override;
    bool HasImage() override;
    ClipboardImage GetImage() override;
    void SetFormatData(const std::string& format, const std::string& bytes) override;
    bool HasFormat(const std::string& format) override;
    bool GetFormatData(const std::string& format, std::string& bytes) override;

    // Images straight from and to Qt, for the windows that copy pictures.
    void SetQImage(const QImage& image);
    QImage GetQImage();
};

// The MIME type that carries a named clipboard format: "application/x-" and the name in
// lower case with every character other than a letter or digit as "-".
QString ClipboardMimeType(const std::string& format);
// Between the port's raw pixels and a QImage.
QImage ToQImage(const ClipboardImage& image);
ClipboardImage FromQImage(const QImage& image);

// The clipboard's text for a window that quotes what it refuses: the system's text where the
// port holds the same (a test may give the port its own), with a character that has no
// Windows-1252 form named by its code ("U+03A9") where the port's text has a "?".
std::string ClipboardTextNamed();

// Installs the system clipboard for the lifetime of the object.
class ScopedQtClipboard : public QtClipboard {
public:
    ScopedQtClipboard() : previous_(&Clipboard()) { InstallClipboard(this); }
    ~ScopedQtClipboard() override { InstallClipboard(previous_ == this ? nullptr : previous_); }
    ScopedQtClipboard(const ScopedQtClipboard&) = delete;
    ScopedQtClipboard& operator=(const ScopedQtClipboard&) = delete;

private:
    ClipboardPort* previous_;
};

}  // namespace pelmo
