// What the console and the status file show of a report's line (ConsoleText), judged by the
// C library's own UTF-8 decoder over every string of up to four bytes from an alphabet that
// holds the cut's 0x85, the bytes that lead UTF-8 characters of each length (and those that
// never do), and the continuation bytes at the edges of the ranges that make a character
// overlong, a surrogate or past U+10FFFF.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "engine/run.h"

namespace qorsim::test {
namespace {

// Whether bytes [at, at + n) of text are one UTF-8 character, by iconv.
bool OneCharacter(const std::string& text, size_t at, size_t n) {
    if (at + n > text.size()) return false;
    iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
    if (cd == iconv_t(-1)) return false;
    std::string in = text.substr(at, n);
    char out[16];
    char *ip = in.data(), *op = out;
    size_t il = in.size(), ol = sizeof out;
    const bool whole = iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && il == 0 && ol == sizeof out - 4;
    iconv_close(cd);
    return whole;
}

// The line with each 0x85 that lies within no UTF-8 character as "...".
std::string Expected(const std::string& line) {
    std::string shown;
    for (size_t i = 0; i < line.size(); ++i) {
        bool within = false;
        if (line[i] == '\x85')
            for (size_t back = 1; back <= 3 && back <= i && !within; ++back)
                for (size_t n = back + 1; n <= 4 && !within; ++n) within = OneCharacter(line, i - back, n);
        shown += line[i] == '\x85' && !within ? std::string("...") : std::string(1, line[i]);
    }
    return shown;
}

TEST(ConsoleText, TheCutBecomesThreeDotsAndEveryOtherByteStays) {
    const std::string alphabet =
        std::string("a\x85\x80\xBF\x9F\x90\xA0\xC0\xC3\xDF\xE0\xE2\xED\xF0\xF4\xF5\xE9", 17);
    std::vector<std::string> lines = {""};
    size_t checked = 0, dotted = 0, kept = 0;
    for (int length = 1; length <= 4; ++length) {
        std::vector<std::string> longer;
        for (const std::string& l : lines)
            for (char c : alphabet) longer.push_back(l + c);
        lines.swap(longer);
        for (const std::string& l : lines) {
            const std::string expected = Expected(l), shown = ConsoleText(l);
            ASSERT_EQ(shown, expected) << "line of bytes " << testing::PrintToString(l);
            ++checked;
            dotted += expected.find("...") != std::string::npos;
            kept += expected.find('\x85') != std::string::npos;
        }
    }
    // Both outcomes are seen many times over.
    EXPECT_GT(dotted, checked / 10);
    EXPECT_GT(kept, checked / 100);
}

}  // namespace
}  // namespace qorsim::test
