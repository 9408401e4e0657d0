// The system clipboard through the port: named-format bytes, text and images.
#include <gtest/gtest.h>

#include <QImage>

#include "platform/qt/qt_clipboard.h"

using namespace pelmo;

// Data goes in through one clipboard call and comes back through another, and must be the same
// byte for byte or pixel for pixel. The tests that do this first create a ScopedQtClipboard, which
// must stay in scope while Clipboard() is used. The last test checks just the MIME type made from
// a format name.
TEST(QtClipboard, NamedFormatKeepsEveryByte) {
    ScopedQtClipboard clipboard;
    std::string bytes = "Version:1.0\r\nStartFragment:114";
    // The length is given because a plain C string would end at the leading NUL: 4 bytes, 7 for
    // <PELMO> and 1 make 12.
    bytes += std::string("\0\x01\xff\x80<PELMO>\xe9", 12);
    bytes += std::string(10, '\0');
    Clipboard().SetFormatData("PELMO model", bytes);
    EXPECT_TRUE(Clipboard().HasFormat("PELMO model"));
    EXPECT_TRUE(Clipboard().HasFormat("pelmo MODEL"));  // format names are case-blind
    std::string back;
    ASSERT_TRUE(Clipboard().GetFormatData("PELMO model", back));
    EXPECT_EQ(back, bytes);
    EXPECT_FALSE(Clipboard().HasText());

    Clipboard().SetText("Node\tDemand\r\nN1\t12,5\r\n");
    EXPECT_FALSE(Clipboard().HasFormat("PELMO model"));  // one item at a time
    EXPECT_FALSE(Clipboard().GetFormatData("PELMO model", back));
    EXPECT_EQ(Clipboard().GetText(), "Node\tDemand\r\nN1\t12,5\r\n");
}

TEST(QtClipboard, TextKeepsWindows1252Characters) {
    ScopedQtClipboard clipboard;
    // 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so a Latin-1
    // conversion would not do.
    const std::string text = "Caf\xe9 \x80 5\xb0";  // é, euro sign, degree sign
    Clipboard().SetText(text);
    EXPECT_EQ(Clipboard().GetText(), text);
}

TEST(QtClipboard, ImagesRoundTrip) {
    ScopedQtClipboard clipboard;
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(QColor(10, 20, 30));
    image.setPixelColor(5, 3, QColor(255, 0, 0));
    clipboard.SetQImage(image);
    EXPECT_TRUE(Clipboard().HasImage());
    ClipboardImage raw = Clipboard().GetImage();
    ASSERT_EQ(raw.width, 6);
    ASSERT_EQ(raw.height, 4);
    EXPECT_EQ(raw.rgba[0], 10);
    // Four bytes a pixel, row after row: (3 * 6 + 5) * 4 = 92 is the red byte of the last pixel.
    EXPECT_EQ(raw.rgba[(3 * 6 + 5) * 4], 255);
    Clipboard().SetImage(raw);
    EXPECT_EQ(clipboard.GetQImage().pixelColor(5, 3), QColor(255, 0, 0));
}

TEST(QtClipboard, MimeTypeOfANamedFormat) {
    EXPECT_EQ(ClipboardMimeType("PELMO model"), "application/x-pelmo-model");
    EXPECT_EQ(ClipboardMimeType("Rich Text/2"), "application/x-rich-text-2");
}
