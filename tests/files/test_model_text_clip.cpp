// The "PELMO model" clipboard format: the header offsets, and bytes from elsewhere that
// must give an empty fragment without any read outside them.
#include <gtest/gtest.h>

#include <string>

#include "files/model_clip.h"
#include "platform/clipboard.h"

namespace pelmo::test {
namespace {

// Offsets count bytes from the start of the whole text. The five header lines take 13 + 23 + 21 +
// 26 + 24 = 107 bytes, so <PELMO> starts at 107 and the fragment at 114.
TEST(ModelClip, HeaderOffsets) {
    const std::string fragment = "<MODEL>\r\n</MODEL>";
    // The fragment is 17 bytes, CR and LF included, so it ends at 114 + 17 = 131, and the 8 bytes
    // of </PELMO> bring the end to 139.
    EXPECT_EQ(WrapModelText(fragment),
              "Version:1.0\r\nStartPELMO:0000000107\r\nEndPELMO:0000000139\r\nStartFragment:0000000114\r\n"
              "EndFragment:0000000131\r\n<PELMO><MODEL>\r\n</MODEL></PELMO>");
    // An empty fragment keeps both tags; its start and end are both 114.
    EXPECT_EQ(WrapModelText(""),
              "Version:1.0\r\nStartPELMO:0000000107\r\nEndPELMO:0000000122\r\nStartFragment:0000000114\r\n"
              "EndFragment:0000000114\r\n<PELMO></PELMO>");
}

TEST(ModelClip, PutAndGetThroughTheClipboard) {
    ScopedMemoryClipboard clipboard;
    clipboard.SetText("something else");
    // A fragment that itself holds a header label does not disturb the reader.
    const std::string fragment =
        "<MODEL>\r\n<NODE><COMMENT>StartFragment:0000000001</COMMENT></NODE>\r\n</MODEL>";
    PutModelOnClipboard(fragment);
    EXPECT_FALSE(clipboard.HasText());  // the clipboard was emptied first
    std::string bytes;
    ASSERT_TRUE(clipboard.GetFormatData("PELMO model", bytes));
    // The stored data is the wrapped text plus ten zero bytes, which the reader must not return as
    // part of the fragment.
    EXPECT_EQ(bytes, WrapModelText(fragment) + std::string(10, '\0'));
    EXPECT_EQ(GetModelFromClipboard(), fragment);
    EXPECT_NE(ModelClipFormatId, 0);

    PutModelOnClipboard("");
    EXPECT_EQ(GetModelFromClipboard(), "");
    // Model markup placed as plain text must not be taken for a model.
    clipboard.SetText("<MODEL>\r\n</MODEL>");
    EXPECT_EQ(GetModelFromClipboard(), "");
}

TEST(ModelClip, HostileBytesGiveAnEmptyFragment) {
    const std::string good = WrapModelText("<MODEL>\r\n</MODEL>") + std::string(10, '\0');
    // This control shows that the intact bytes parse, so an empty result below comes from the
    // damage in that row.
    ASSERT_EQ(FragmentFromClipBytes(good), "<MODEL>\r\n</MODEL>");
    // With ten-character offsets this text is 68 bytes long, so the appended zero sits at index
    // 68. Offsets 80 and 90 in the last row therefore lie inside the buffer but past the zero.
    auto header = [](const std::string& start, const std::string& end) {
        return "StartFragment:" + start + "\r\nEndFragment:" + end + "\r\n<PELMO>abc</PELMO>";
    };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no terminating zero", WrapModelText("<MODEL>\r\n</MODEL>")},
        {"nothing at all", ""},
        {"only a zero", std::string(1, '\0')},
        {"end past the text", header("0000000001", "0000009999") + '\0'},
        {"huge offsets", header("9999999990", "9999999999") + '\0'},
        {"end before start", header("0000000020", "0000000010") + '\0'},
        {"start zero", header("0000000000", "0000000010") + '\0'},
        {"not digits", header("00000001x0", "0000000010") + '\0'},
        {"negative", header("-000000001", "0000000010") + '\0'},
        {"labels missing", std::string("Version:1.0\r\n<PELMO>abc</PELMO>") + '\0'},
        {"label at the very end", std::string("StartFragment:00001") + '\0'},
        {"offsets beyond the zero byte", header("0000000080", "0000000090") + '\0' + std::string(100, 'x')},
    };
    for (const auto& c : cases) {
        // A copy of exactly the bytes, so that ASan sees any read beyond them.
        std::string bytes(c.bytes.begin(), c.bytes.end());
        // Spare capacity could hide a small overrun from ASan.
        bytes.shrink_to_fit();
        EXPECT_EQ(FragmentFromClipBytes(bytes), "") << c.what;
    }
}

}  // namespace
}  // namespace pelmo::test
