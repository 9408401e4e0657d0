/*
 * Keeps one item at a time in process memory and hands callers whichever clipboard is installed.
 * Each setter clears first, so a new item drops the one before it. The installed pointer starts at
 * the in-memory object and owns nothing, so a clipboard must stay alive until another replaces it.
 * Splitting pasted text touches none of this state.
 */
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
    // A flag of its own, so that an empty text still counts as text held.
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

std::vector<std::string> SplitClipRows(const std::string& text) {
    std::vector<std::string> rows;
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            rows.push_back(current);
            current.clear();
            // The LF of a CR LF is skipped, or "a\r\nb" would give an empty row between "a" and
            // "b".
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            current += c;
        }
    }
    if (!current.empty()) rows.push_back(current);
    return rows;
}

std::vector<std::string> SplitClipCells(const std::string& row) {
    std::vector<std::string> cells;
    size_t start = 0;
    while (true) {
        size_t tab = row.find('\t', start);
        // An empty row still gives one empty cell, and "a\t" gives "a" and an empty one.
        cells.push_back(row.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return cells;
}

}  // namespace pelmo
