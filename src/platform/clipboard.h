#pragma once
// The clipboard port: text, images and named formats (such as "PELMO model") as window-free
// code needs them. The program installs the Qt clipboard at start-up; until then, and in
// tests, an in-memory clipboard of this process stands in.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pelmo {

// An image as raw pixels: 8-bit red, green, blue and alpha per pixel, rows from the top.
struct ClipboardImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes
    bool Empty() const { return width <= 0 || height <= 0; }
};

// Each Set call replaces the whole content of the clipboard with that one item, as
// emptying the clipboard and then putting one item on it does.
class ClipboardPort {
public:
    virtual ~ClipboardPort() = default;
    virtual void Clear() = 0;
    // Text is Windows-1252 bytes, as everywhere in the program.
    virtual void SetText(const std::string& text) = 0;
    virtual bool HasText() = 0;
    virtual std::string GetText() = 0;  // "" when the clipboard holds no text
    virtual void SetImage(const ClipboardImage& image) = 0;
    virtual bool HasImage() = 0;
    virtual ClipboardImage GetImage() = 0;  // empty when there is no image
    // A format registered by name, holding exactly the bytes given.
    virtual void SetFormatData(const std::string& format, const std::string& bytes) = 0;
    virtual bool HasFormat(const std::string& format) = 0;
    // False when the clipboard holds nothing in that format.
    virtual bool GetFormatData(const std::string& format, std::string& bytes) = 0;
};

// The clipboard of this process only: for tests and headless runs.
class MemoryClipboard : public ClipboardPort {
public:
    void Clear() override;
    void SetText(const std::string& text) override;
    bool HasText() override { return hasText_; }
    std::string GetText() override { return hasText_ ? text_ : std::string(); }
    void SetImage(const ClipboardImage& image) override;
    bool HasImage() override { return !image_.Empty(); }
    ClipboardImage GetImage() override { return image_; }
    void SetFormatData(const std::string& format, const std::string& bytes) override;
    bool HasFormat(const std::string& format) override;
    bool GetFormatData(const std::string& format, std::string& bytes) override;

private:
    bool hasText_ = false;
    std::string text_;
    ClipboardImage image_;
    std::map<std::string, std::string> formats_;  // by upper-cased name
};

// The installed clipboard; the process's in-memory clipboard until one is installed.
ClipboardPort& Clipboard();
// Installs a clipboard (not owned); nullptr restores the in-memory one.
void InstallClipboard(ClipboardPort* clipboard);

// A block of cells as text: rows at every line end (CR LF, LF or CR), cells at every tab.
// A last line end makes no row of its own.
std::vector<std::string> SplitClipRows(const std::string& text);
std::vector<std::string> SplitClipCells(const std::string& row);

// Installs a fresh in-memory clipboard for the lifetime of the object (tests).
class ScopedMemoryClipboard : public MemoryClipboard {
public:
    ScopedMemoryClipboard() : previous_(&Clipboard()) { InstallClipboard(this); }
    ~ScopedMemoryClipboard() override { InstallClipboard(previous_); }
    ScopedMemoryClipboard(const ScopedMemoryClipboard&) = delete;
    ScopedMemoryClipboard& operator=(const ScopedMemoryClipboard&) = delete;

private:
    ClipboardPort* previous_;
};

}  // namespace pelmo
