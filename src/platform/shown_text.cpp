/*
 * Turns foreign text into a short one-line quote, working on single Windows-1252 bytes.
 */
#include "platform/shown_text.h"

#include <algorithm>

namespace pelmo {

namespace {

constexpr char kEllipsis = '\x85';     // "…" in Windows-1252
constexpr char kLineEndSign = '\xB6';  // "¶"
constexpr char kControlSign = '\xB7';  // "·"

}  // namespace

std::string ShownText(std::string_view text) {
    std::string shown;
    // One more than the limit, for the ellipsis.
    shown.reserve(std::min(text.size(), kShownChars) + 1);
    std::size_t i = 0;
    for (; i < text.size() && shown.size() < kShownChars; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r' || c == '\n') {
            shown += kLineEndSign;
            // CR LF counts as one shown character, so both bytes are passed here.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c < 0x20 || c == 0x7F) {
            shown += kControlSign;
        } else {
            shown += char(c);
        }
    }
    // Bytes left over mean the limit stopped the loop: 80 plain characters get no ellipsis, 81 do.
    if (i < text.size()) shown += kEllipsis;
    return shown;
}

std::string QuotedText(std::string_view text) {
    return "\"" + ShownText(text) + "\"";
}

}  // namespace pelmo
