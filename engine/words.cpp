#include "engine/words.h"

#include <bit>
#include <cctype>
#include <charconv>
#include <cstdint>

#include "platform/bytes8.h"
#include "platform/text1252.h"

namespace qorsim {

std::vector<std::string> SplitWords(const std::string& line, bool commas_separate) {
    std::vector<std::string> words;
    std::string cur;
    for (char ch : line) {
        if (ch == ';') break;
        const bool sep =
            ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || (commas_separate && ch == ',');
        if (sep) {
            if (!cur.empty()) words.push_back(cur), cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.empty()) words.push_back(cur);
    return words;
}

namespace {
// Length of the number at the start of s (0 when none), C syntax without hex or inf.
size_t NumberLength(const std::string& s) {
    size_t i = 0, n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && std::isdigit((unsigned char)s[i])) ++i, ++digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && std::isdigit((unsigned char)s[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
        size_t ed = 0;
        while (j < n && std::isdigit((unsigned char)s[j])) ++j, ++ed;
        if (ed > 0) i = j;
    }
    return i;
}
}  // namespace

std::optional<double> WordNumber(const std::string& word, bool* beyond) {
    if (beyond) *beyond = false;
    const size_t len = NumberLength(word);
    if (len == 0 || len != word.size()) return std::nullopt;
    const char* b = word.data();
    if (*b == '+') ++b;
    double v = 0;
    // Out of a Double's range the conversion leaves v as it was: no value to take.
    if (std::from_chars(b, word.data() + len, v).ec != std::errc()) {
        if (beyond) *beyond = true;
        return std::nullopt;
    }
    return v;
}

std::string Upper(std::string s) {
    return pelmo::UCase(s);
}

size_t NameFinder::Hash(std::string_view name) {
    // Most names: 4 to 16 plain ASCII bytes, taken as two words (overlapping where shorter),
    // folded to one case by setting each letter's case bit: every name a case-blind
    // comparison takes for the same is ASCII too, and folds the same way.
    const char* p = name.data();
    const size_t n = name.size();
    if (n >= 4 && n <= 16) {
        using pelmo::bytes8::Load4;
        using pelmo::bytes8::Load8;
        const uint64_t a = n >= 8 ? Load8(p) : Load4(p), b = n >= 8 ? Load8(p + n - 8) : Load4(p + n - 4);
        if (!((a | b) & 0x8080808080808080ull)) {
            constexpr uint64_t kCase = 0x2020202020202020ull;
            uint64_t h = (0x9E3779B97F4A7C15ull ^ n) ^ (a | kCase) ^ std::rotl(b | kCase, 29);
            h ^= h >> 33;
            h *= 0xC4CEB9FE1A85EC53ull;
            return size_t(h >> 32);  // the bits every byte has had its say in
        }
    }
    const unsigned char* up = pelmo::UpperCaseTable();
    uint64_t h = 1469598103934665603ull;  // FNV-1a over the upper-cased bytes
    for (const char c : name) h = (h ^ up[static_cast<unsigned char>(c)]) * 1099511628211ull;
    return size_t(h ^ (h >> 29));
}

bool NameFinder::Same(std::string_view a, std::string_view b) {
    return pelmo::EqualsNoCase(a, b);
}

}  // namespace qorsim
