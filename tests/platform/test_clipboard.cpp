// The clipboard port's in-memory stand-in: one item at a time, named formats case-blind.
#include <gtest/gtest.h>

#include "platform/clipboard.h"

namespace pelmo {
namespace {

TEST(MemoryClipboardTest, HoldsOneItemAtATime) {
    ScopedMemoryClipboard clipboard;
    EXPECT_FALSE(Clipboard().HasText());
    // The length is passed because the constructor would otherwise stop at the zero byte; both
    // that byte and 0xff must come back unchanged.
    const std::string bytes("head\0tail\xff", 10);
    Clipboard().SetFormatData("PELMO model", bytes);
    std::string back;
    ASSERT_TRUE(Clipboard().GetFormatData("pelmo MODEL", back));
    EXPECT_EQ(back, bytes);
    EXPECT_FALSE(Clipboard().HasText());

    // Setting text displaces the named format, and the image below displaces the text in turn.
    Clipboard().SetText("N1\tN2");
    EXPECT_EQ(Clipboard().GetText(), "N1\tN2");
    EXPECT_FALSE(Clipboard().HasFormat("PELMO model"));

    // Two pixels of four bytes each, opaque red and opaque blue.
    ClipboardImage image{2, 1, {255, 0, 0, 255, 0, 0, 255, 255}};
    Clipboard().SetImage(image);
    EXPECT_TRUE(Clipboard().HasImage());
    EXPECT_FALSE(Clipboard().HasText());
    EXPECT_EQ(Clipboard().GetImage().rgba, image.rgba);
    Clipboard().Clear();
    EXPECT_FALSE(Clipboard().HasImage());
}

TEST(MemoryClipboardTest, ScopedClipboardsRestoreThePreviousOne) {
    // Compared by address at the end, so the very same port must be back.
    ClipboardPort* before = &Clipboard();
    {
        ScopedMemoryClipboard outer;
        Clipboard().SetText("outer");
        {
            // The inner clipboard starts empty and only hides the outer one, whose text is
            // readable again once the inner scope closes.
            ScopedMemoryClipboard inner;
            EXPECT_EQ(Clipboard().GetText(), "");
        }
        EXPECT_EQ(Clipboard().GetText(), "outer");
    }
    EXPECT_EQ(&Clipboard(), before);
}

}  // namespace
}  // namespace pelmo
