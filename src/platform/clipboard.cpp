#include "platform/clipboard.h"

#include "platform/text1252.h"

namespace pelmo {
namespace {
MemoryClipboard processClipboard;
ClipboardPort* installed = &processClipboard;
}  // namespace

void MemoryClipboard::Clear() {
    hasText_ = false;
    text_.clear();
    image_ = {};
    formats_.clear();
}

void MemoryClipboard::SetText(const std::string& text) {
    Clear();
    hasText_ = true;
    text_ = text;
}

void MemoryClipboard::SetImage(const ClipboardImage& image) {
    Clear();
    image_ = image;
}

void MemoryClipboard::SetFormatData(const std::string& format, const std::string& bytes) {
    Clear();
    formats_[UCase(format)] = bytes;
}

bool MemoryClipboard::HasFormat(const std::string& format) {
    return formats_.count(UCase(format)) != 0;
}

bool MemoryClipboard::GetFormatData(const std::string& format, std::string& bytes) {
    auto it = formats_.find(UCase(format));
    if (it == formats_.end()) return false;
    bytes = it->second;
    return true;
}

ClipboardPort& Clipboard() {
    return *installed;
}
void InstallClipboard(ClipboardPort* clipboard) {
    installed = clipboard ? clipboard : &processClipboard;
}

}  // namespace pelmo
