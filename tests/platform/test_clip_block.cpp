// A block read in place gives the rows and cells the split copies give: every text of up to
// six characters from tabs, line ends, blanks and letters, read both ways, rows of blanks at
// the end left out as a paste leaves them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/clip_block.h"
#include "platform/clipboard.h"

namespace pelmo {
namespace {

using Block = std::vector<std::vector<std::string>>;

Block BySplitting(const std::string& text, std::string_view blanks) {
    std::vector<std::string> rows = SplitClipRows(text);
    while (!rows.empty() && rows.back().find_first_not_of(blanks) == std::string::npos) rows.pop_back();
    Block block;
    for (const std::string& row : rows) block.push_back(SplitClipCells(row));
    return block;
}

Block ByReading(const std::string& text, std::string_view blanks) {
    Block block;
    ClipRowReader rows(text, blanks);
    std::string_view row;
    while (rows.Next(row)) {
        block.emplace_back();
        ClipCellReader cells(row);
        std::string_view cell;
        while (cells.Next(cell)) block.back().emplace_back(cell);
    }
    return block;
}

TEST(ClipBlock, ReadInPlaceAsTheSplitCopiesPartIt) {
    const std::string alphabet = "\t\r\n a";
    int texts = 0;
    for (int length = 0; length <= 6; ++length) {
        std::vector<int> digits(std::size_t(length), 0);
        for (;;) {
            std::string text;
            for (int d : digits) text += alphabet[std::size_t(d)];
            for (std::string_view blanks : {std::string_view(" "), std::string_view(" \t")}) {
                ++texts;
                EXPECT_EQ(ByReading(text, blanks), BySplitting(text, blanks)) << "\"" << text << "\"";
            }
            std::size_t i = 0;
            while (i < digits.size() && ++digits[i] == int(alphabet.size())) digits[i++] = 0;
            if (i == digits.size()) break;
        }
    }
    EXPECT_GT(texts, 30000);
    EXPECT_TRUE(ClipBlank("  \t", " \t"));
    EXPECT_FALSE(ClipBlank("  \t", " "));
}

}  // namespace
}  // namespace pelmo
