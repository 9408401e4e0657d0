// What a message shows of a text that is not the program's own: at most 80 characters and
// "…", control characters as signs, and only as much of the text looked at as is shown.
#include <gtest/gtest.h>

#include <string>

#include "platform/shown_text.h"

using namespace pelmo;

TEST(ShownText, BoundsTheTextAndShowsControlCharactersOnOneLine) {
    const std::string eighty(80, 'a');
    struct Case {
        std::string text, shown;
    } cases[] = {
        {"", ""},
        {"J01", "J01"},
        {eighty, eighty},
        {eighty + "b", eighty + "\x85"},
        {std::string(1 << 20, '9'), std::string(80, '9') + "\x85"},
        {"7\t8",
         "7\xB7"
         "8"},
        {std::string("7\0"
                     "8",
                     3),
         "7\xB7"
         "8"},
        {"7\x01"
         "8\x7F",
         "7\xB7"
         "8\xB7"},
        // A line end of any kind is one sign.
        {"7\r\n8\r9\n",
         "7\xB6"
         "8\xB6"
         "9\xB6"},
        // Accented letters of the code page stay as they are.
        {"caf\xE9", "caf\xE9"},
        // The bound counts what is shown: a CR LF is one character.
        {std::string(79, 'a') + "\r\nb", std::string(79, 'a') + "\xB6\x85"},
        {std::string(79, 'a') + "\r\n", std::string(79, 'a') + "\xB6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_EQ(ShownText(c.text), c.shown);
        EXPECT_EQ(QuotedText(c.text), "\"" + c.shown + "\"");
    }
}

TEST(ShownText, ASweepOfEveryByteAndLengthNeverShowsMoreThanEightyCharactersOrAControlCharacter) {
    for (int byte = 0; byte < 256; ++byte)
        for (std::size_t length : {1u, 79u, 80u, 81u, 200u}) {
            const std::string shown = ShownText(std::string(length, char(byte)));
            const bool cut = length > 80;
            ASSERT_EQ(shown.size(), std::min<std::size_t>(length, 80) + (cut ? 1 : 0))
                << byte << " " << length;
            if (cut) {
                ASSERT_EQ(shown.back(), '\x85');
            }
            for (char c : shown) {
                const auto u = static_cast<unsigned char>(c);
                ASSERT_FALSE(u < 0x20 || u == 0x7F) << byte << " " << length;
            }
        }
}
