/*
 * Converts text between Windows-1252 and UTF-8 and maps or compares letters without regard to
 * case. kHigh serves both directions for the bytes 0x80 to 0x9F: it is indexed to make UTF-8 and
 * searched to make Windows-1252, and its zeros mark bytes with no character. Both conversions from
 * UTF-8 share one decoder, which replaces malformed input instead of failing. Case mapping goes
 * byte for byte through tables built on first use, so a text keeps its length.
 */
#include "platform/text1252.h"

#include <cstdint>
#include <cstdio>

#include "platform/bytes8.h"
#include "platform/shown_text.h"

namespace pelmo {
namespace {
// Code points of 0x80..0x9F; 0 where the code page leaves the byte undefined.
const char32_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The lead byte carries the sequence length in its top bits, each later byte six bits of the code:
// 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}
}  // namespace

std::string Cp1252ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char b : text) {
        char32_t c = b;
        // Bytes from 0xA0 up have the same number in Unicode. An undefined byte keeps its number
        // too: 0x81 becomes U+0081.
        if (b >= 0x80 && b < 0xA0) c = kHigh[b - 0x80] ? kHigh[b - 0x80] : char32_t(b);
        AppendUtf8(out, c);
    }
    return out;
}

std::string FirstOutsideCp1252(const std::string& utf8) {
    // What has no Windows-1252 form comes back from the round trip as "?", so the two texts part
    // at that character.
    const std::string text = Cp1252ToUtf8(Utf8ToCp1252(utf8));
    if (text == utf8) return {};
    // The first character that did not come back: decoded from where the two part.
    std::size_t i = 0;
    while (i < text.size() && i < utf8.size() && text[i] == utf8[i]) ++i;
    while (i > 0 && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) --i;
    // The lead byte gives the length and the first bits: C5 81 has length 2 and gives 5, then 5 *
    // 64 + 1 = 0x141, named "U+0141".
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    const std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len && i + k < utf8.size(); ++k)
        c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", unsigned(c));
    return name;
}

std::string FirstNonCp1252Byte(std::string_view cp1252) {
    for (const char ch : cp1252) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] == 0) {
            char name[8];
            std::snprintf(name, sizeof name, "0x%02X", unsigned(b));
            return name;
        }
    }
    return {};
}

namespace {

// A character with no Windows-1252 form as "?", or named by its code ("U+03A9").
std::string ToCp1252(const std::string& text, bool named) {
    // Plain ASCII (most texts) reads the same in both.
    unsigned char any = 0;
    for (const char c : text) any |= static_cast<unsigned char>(c);
    if (any < 0x80) return text;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        unsigned char b = text[i];
        char32_t c;
        std::size_t len;
        if (b < 0x80) {
            c = b;
            len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            len = 4;
        } else {
            // A stray continuation byte or a lead from 0xF8 up costs one "?" and one byte.
            out += '?';
            ++i;
            continue;
        }
        // Checked before the continuation bytes are read, which keeps text[i + k] inside the text;
        // the cut-off rest becomes a single "?".
        if (i + len > text.size()) {
            out += '?';
            break;
        }
        bool ok = true;
        for (std::size_t k = 1; k < len; ++k) {
            unsigned char cb = text[i + k];
            if ((cb & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (cb & 0x3F);
        }
        // Only the lead byte is passed, so the byte that broke the sequence is read anew: C3 41
        // gives "?A".
        if (!ok) {
            out += '?';
            ++i;
            continue;
        }
        i += len;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += char(c);
            continue;
        }
        int k = 0;
        while (k < 32 && kHigh[k] != c) ++k;
        // k is the byte's distance from 0x80: U+20AC is found at 0 and gives 0x80. The zeros
        // cannot match, as c below 0x80 was handled above.
        if (k < 32) {
            out += char(0x80 + k);
        } else if (named) {
            char name[16];
            std::snprintf(name, sizeof name, "U+%04X", unsigned(c));
            out += name;
        } else {
            out += '?';
        }
    }
    return out;
}

}  // namespace

std::string Utf8ToCp1252(const std::string& text) {
    return ToCp1252(text, false);
}

// Names well-formed characters only; malformed bytes still come out as "?".
std::string Utf8ToCp1252Named(const std::string& utf8) {
    return ToCp1252(utf8, true);
}

namespace {

// Upper and lower case of the Windows-1252 letters: a-z, the accented letters from 0xE0 (but
// the division sign 0xF7) and s, oe, z and y with their marks; sharp s, micro and f-hook
// have no capital of their own there.
struct CaseTables {
    unsigned char upper[256];
    unsigned char lower[256];
    CaseTables() {
        // Each byte starts as its own capital and small letter, so whatever gets no pair below
        // maps to itself.
        for (int c = 0; c < 256; ++c) upper[c] = lower[c] = static_cast<unsigned char>(c);
        auto pair = [this](int small, int capital) {
            upper[small] = static_cast<unsigned char>(capital);
            lower[capital] = static_cast<unsigned char>(small);
        };
        for (int c = 'a'; c <= 'z'; ++c) pair(c, c - 32);
        // 0xF7 less 32 would be 0xD7, the multiplication sign.
        for (int c = 0xE0; c <= 0xFE; ++c)
            if (c != 0xF7) pair(c, c - 32);
        pair(0x9A, 0x8A);
        pair(0x9C, 0x8C);
        pair(0x9E, 0x8E);
        pair(0xFF, 0x9F);
    }
};

const CaseTables& Cases() {
    // Built once, on the first call, and kept, so the pointer UpperCaseTable gives out stays good.
    static const CaseTables tables;
    return tables;
}

std::string Mapped(std::string_view text, const unsigned char* table) {
    std::string out(text);
    for (char& ch : out) ch = static_cast<char>(table[static_cast<unsigned char>(ch)]);
    return out;
}

}  // namespace

std::string UCase(std::string_view text) {
    return Mapped(text, Cases().upper);
}

std::string LCase(std::string_view text) {
    return Mapped(text, Cases().lower);
}

const unsigned char* UpperCaseTable() {
    return Cases().upper;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const std::size_t n = a.size();
    const unsigned char* upper = Cases().upper;
    std::size_t i = 0;
    if (n >= 8) {
        // Eight bytes at a time (the last eight overlapping), plain ASCII without the table.
        for (;; i += 8) {
            // With 11 bytes the blocks start at 0 and 3; comparing a few bytes twice does no harm.
            if (i + 8 > n) i = n - 8;
            const uint64_t x = bytes8::Load8(a.data() + i), y = bytes8::Load8(b.data() + i);
            if (x != y) {
                // Leaves i at this block's start, so the table loop below redoes the block and
                // goes on from there.
                if ((x | y) & bytes8::kHighs) break;
                if (bytes8::UpperAscii8(x) != bytes8::UpperAscii8(y)) return false;
            }
            if (i + 8 == n) return true;
        }
    }
    for (; i < n; ++i)
        if (upper[static_cast<unsigned char>(a[i])] != upper[static_cast<unsigned char>(b[i])]) return false;
    return true;
}

// Bytes from 0x80 up must match exactly: the Windows-1252 table would take 0xE3 and 0xC3 as one,
// which in UTF-8 are different lead bytes.
bool EqualsNoCaseAscii(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace pelmo
