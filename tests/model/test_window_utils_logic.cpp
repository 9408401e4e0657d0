// The window-free half of the window utilities: key filters and validation of text boxes
// under "." and ",", placement arithmetic, and the main window's stored placement.
#include <gtest/gtest.h>

#include "model/app_objects.h"
#include "model/local_cfg.h"
#include "model/setting_values.h"
#include "model/window_utils_logic.h"
#include "model_test_util.h"
#include "platform/recording_ui.h"
#include "platform/regional.h"

namespace pelmo {
namespace {

using test::CommaSymbols;
using test::PointSymbols;
using test::ScopedRegional;

struct KeyCase {
    std::string text;
    int32_t selStart, selLength;
    char key;
    bool dec, neg, exp, fileName;
    int16_t keyAfter;
    int32_t result;
    std::string textAfter;
    int32_t selStartAfter;
};

void RunKeyCases(const std::vector<KeyCase>& cases) {
    for (const KeyCase& c : cases) {
        ScopedRecordingUi ui;
        TextBoxState box{c.text, c.selStart, c.selLength};
        int16_t key = int16_t(static_cast<unsigned char>(c.key));
        EXPECT_EQ(FilterNumericKey(box, key, c.dec, c.neg, c.exp, c.fileName), c.result)
            << "'" << c.text << "' + '" << c.key << "'";
        EXPECT_EQ(key, c.keyAfter) << "'" << c.text << "' + '" << c.key << "'";
        EXPECT_EQ(box.text, c.textAfter) << "'" << c.text << "' + '" << c.key << "'";
        EXPECT_EQ(box.selStart, c.selStartAfter) << "'" << c.text << "' + '" << c.key << "'";
        EXPECT_EQ(ui.beepCount, c.result != 0 ? 1 : 0) << "'" << c.text << "' + '" << c.key << "'";
    }
}

TEST(FilterNumericKey, UnderADecimalComma) {
    ScopedRegional regional(CommaSymbols());
    RunKeyCases({
        // "." groups digits here: kept as typed, for the reader to read or refuse.
        {"12", 2, 0, '.', true, true, false, false, '.', 0, "12", 2},
        // A second mark stays as typed too: the reader refuses the whole text, never a number
        // made of part of the keys ("1.2505" of "1.250,5").
        {"12,5", 4, 0, ',', true, true, false, false, ',', 0, "12,5", 4},
        {"1.250", 5, 0, ',', true, true, false, false, ',', 0, "1.250", 5},
        {"1.2", 3, 0, ',', true, true, false, false, ',', 0, "1.2", 3},
        {"1", 1, 0, ' ', true, true, false, false, 0, 2, "1", 1},     // no blank: "." groups here
        {"12", 2, 0, '-', true, true, false, false, 0, 2, "-12", 3},  // "-" toggles, beeps
        {"-12", 3, 0, '-', true, true, false, false, 0, 2, "12", 2},
        {"12", 1, 0, ',', false, true, false, false, 0, 1, "12", 1},  // no decimals
    });
}

TEST(FilterNumericKey, UnderADecimalPoint) {
    ScopedRegional regional(PointSymbols());
    RunKeyCases({
        {"12", 2, 0, ',', true, true, false, false, ',', 0, "12", 2},  // "," groups: kept as typed
        {"45", 0, 2, 'x', true, true, false, false, 0, 2, "", 0},      // selection deleted, key refused
        {"45", 0, 2, '7', true, true, false, false, '7', 0, "", 0},    // selection replaced
        {"45", 0, 2, '\b', true, true, false, false, 8, 0, "45", 0},   // backspace leaves it to the box
        {"1", 1, 0, 'e', true, true, true, false, 'e', 0, "1", 1},
        {"1", 1, 0, '-', true, false, false, false, 0, 1, "1", 1},
        {"1", 1, 0, 3, true, true, false, false, 3, 0, "1", 1},      // copy
        {"1", 1, 0, 22, false, false, false, false, 22, 0, "1", 1},  // paste passes unchecked
        {"12", 2, 0, 1, true, true, false, false, 1, 0, "12", 2},    // select all
        {"12", 2, 0, 27, true, true, false, false, 27, 0, "12", 2},  // Escape reaches the dialog
        {"1", 1, 0, 13, true, true, false, false, 0, 0, "1", 1},     // Enter: swallowed, no beep
        {"a", 1, 0, '.', false, false, false, true, 0, 1, "a", 1},   // file-name mode
        {"a", 1, 0, '/', true, true, false, true, '/', 0, "a", 1},   // ... unless both flags
        {"a", 1, 0, 'b', false, false, false, true, 'b', 0, "a", 1},
        {"12", 1, 0, ',', false, true, false, false, 0, 1, "12", 1},  // no decimals: no mark at all
    });
    // A mark that is not the locale's decimal symbol stays as typed, also where the locale
    // groups with another symbol or none: the reader refuses "1,250" there too.
    ScopedRegional swiss({".", "'", ".", "'"});
    RunKeyCases({{"12", 2, 0, ',', true, true, false, false, ',', 0, "12", 2}});
    ScopedRegional none({".", "", ".", ""});
    RunKeyCases({{"12", 2, 0, ',', true, true, false, false, ',', 0, "12", 2}});
}

// What the reader of typed numbers reads can be typed, key by key: a box that takes a decimal
// symbol takes the exponent, its sign typed as it stands (no toggle of the number's sign).
TEST(FilterNumericKey, ANumberWithAnExponentCanBeTyped) {
    for (const RegionalSymbols& symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional regional(symbols);
        const char d = symbols.decimal[0];
        RunKeyCases({
            {"1", 1, 0, 'E', true, false, false, false, 'E', 0, "1", 1},
            {"1E", 2, 0, '-', true, false, false, false, '-', 0, "1E",
             2},  // no negatives: still the exponent's
            {"1e", 2, 0, '+', true, true, false, false, '+', 0, "1e", 2},
            {"2E", 2, 0, '-', true, true, false, false, '-', 0, "2E", 2},  // typed, not toggled
            {std::string("1") + d + "5E", 4, 0, '-', true, true, false, false, '-', 0,
             std::string("1") + d + "5E", 4},
            {"1E-4", 4, 0, '-', true, true, false, false, 0, 2, "-1E-4", 5},  // elsewhere "-" still toggles
            {"12", 2, 0, 'E', false, false, false, false, 0, 2, "12", 2},     // whole numbers: digits
            {"12", 2, 0, 'E', false, false, true, false, 'E', 0, "12", 2},    // ... unless asked
            {"1", 1, 0, '+', true, true, false, false, '+', 0, "1", 1},  // "+5" reads, "5+3" is refused whole
        });
    }
}

// The keys of the locale's digit grouping go into a box that takes a decimal mark as typed,
// a blank where the locale groups with a no-break space: the reader refuses the whole text.
TEST(FilterNumericKey, TheLocalesGroupingStaysAsTyped) {
    ScopedRegional french({",", "\xA0", ",", "\xA0"});
    RunKeyCases({
        {"1", 1, 0, ' ', true, true, false, false, ' ', 0, "1", 1},
        {"1", 1, 0, char(0xA0), true, true, false, false, int16_t(0xA0), 0, "1", 1},
        {"1", 1, 0, ' ', false, true, false, false, 0, 2, "1", 1},  // whole numbers: digits
    });
    int16_t key = ' ';
    FilterDecimalKey(key);
    EXPECT_EQ(key, ' ');
    double v = 0;
    EXPECT_EQ(ParseTypedNumber("1 250,5", v), TypedNumberFault::kGrouping);
    EXPECT_EQ(ParseTypedNumber("1\xA0"
                               "250,5",
                               v),
              TypedNumberFault::kGrouping);
    ScopedRegional swiss({".", "'", ".", "'"});
    RunKeyCases({{"1", 1, 0, '\'', true, true, false, false, '\'', 0, "1", 1}});
}

TEST(SimpleKeyFilters, PassTheirCharactersOnly) {
    ScopedRegional regional(CommaSymbols());
    ScopedRecordingUi ui;
    auto run = [](void (*filter)(int16_t&), char c) {
        int16_t key = int16_t(static_cast<unsigned char>(c));
        filter(key);
        return key;
    };
    // The number filter: what the reader reads, either mark as typed.
    for (char c : {'e', 'E', '-', '+', '7'}) EXPECT_EQ(run(FilterDecimalKey, c), c);
    // (The locale's grouping symbol stays as typed.)
    EXPECT_EQ(run(FilterDecimalKey, '.'), '.');
    EXPECT_EQ(run(FilterDecimalKey, ','), ',');
    EXPECT_EQ(run(FilterDecimalKey, 'a'), 0);
    EXPECT_EQ(run(FilterDigitKey, '-'), 0);
    EXPECT_EQ(run(FilterDigitKey, '7'), '7');
    {
        ScopedRegional point(PointSymbols());
        EXPECT_EQ(run(FilterDecimalKey, ','), ',');
        ScopedRegional noGrouping({".", "", ".", ""});
        EXPECT_EQ(run(FilterDecimalKey, ','), ',');
        ScopedRegional french({",", "\xA0", ",", "\xA0"});
        EXPECT_EQ(run(FilterDecimalKey, '.'), '.');
    }
    for (auto filter : {FilterDigitKey, FilterDecimalKey}) {
        EXPECT_EQ(run(filter, 22), 0);  // keyboard paste refused
        EXPECT_EQ(run(filter, 8), 8);   // backspace passes
        EXPECT_EQ(run(filter, 1), 1);   // select all, copy and Escape pass
        EXPECT_EQ(run(filter, 3), 3);
        EXPECT_EQ(run(filter, 27), 27);
    }
    EXPECT_EQ(run(FilterFileNameKey, ':'), 0);
    EXPECT_EQ(run(FilterFileNameKey, 'x'), 'x');
    EXPECT_EQ(run(FilterFileNameKey, 8), 8);
    EXPECT_EQ(ui.beepCount, 5);
}

TEST(FileNameForbiddenCharsTest, ListsEachRefusedCharacterOnceAndNamesTheFirstControlCharacter) {
    struct Case {
        std::string text, listed;
    } cases[] = {
        {"TOWN", ""},
        {"A;B;C", "\";\""},
        {"A B:C", "\" \" \":\""},
        {"A\tB", "a tab"},
        {"A\r\nB", "a line end"},
        {std::string("A\0B", 3), "the control character U+0000"},
        {"A\x1F"
         "B",
         "the control character U+001F"},
        {"A\x7F"
         "B",
         "the control character U+007F"},
        {"A;\x01\tB", "\";\" the control character U+0001"},
    };
    for (const Case& c : cases) EXPECT_EQ(FileNameForbiddenChars(c.text), c.listed) << c.text;
    // Every byte: a control character is always named, any other only when a key refuses it.
    for (int byte = 0; byte < 256; ++byte) {
        const std::string text = "A" + std::string(1, char(byte)) + "B";
        const bool control = byte < 0x20 || byte == 0x7F;
        EXPECT_EQ(FileNameForbiddenChars(text).empty(), !control && !IsFileNameForbidden(int16_t(byte)))
            << byte;
    }
}

TEST(CaptionIdOfTagTest, OnlyWholeNumbersAboveZero) {
    EXPECT_EQ(CaptionIdOfTag("1547"), 1547);
    EXPECT_EQ(CaptionIdOfTag(""), 0);
    EXPECT_EQ(CaptionIdOfTag("0"), 0);
    EXPECT_EQ(CaptionIdOfTag("-3"), 0);
    EXPECT_EQ(CaptionIdOfTag("12x"), 0);  // passes the value test, fails as a whole: no caption
    EXPECT_EQ(CaptionIdOfTag("Grid"), 0);
}

TEST(Placement, CenterFormKeepsWindowsOnTheScreen) {
    double left = 0, top = 0;
    CenterFormPosition(1000, 1000, 8000, 6000, 4000, 2000, 20000, 15000, left, top);
    EXPECT_EQ(left, 3000);
    EXPECT_EQ(top, 3000);
    CenterFormPosition(0, 0, 4100, 4000, 4000, 2000, 20000, 15000, left, top);  // 50 -> 100
    EXPECT_EQ(left, 100);
    CenterFormPosition(18000, 0, 4000, 4000, 2000, 2000, 20000, 15000, left, top);  // right edge passed
    EXPECT_EQ(left, 100);
    EXPECT_EQ(top, 1000);
}

TEST(Placement, CentresOnTheMonitorOfTheStoredMainWindow) {
    PrimaryMonitor = {0, 0, 1920, 1080, true};
    SecondaryMonitor = {1920, 0, 1280, 1024, true};
    double left = 0, top = 0;
    // Main window centre on the second monitor (twips: 15 per pixel).
    CenterOnMonitorPosition({"30000", "0", "9000", "12000"}, 15, 3000, 1500, left, top);
    EXPECT_EQ(left, (1920 + 640) * 15 - 1500);
    EXPECT_EQ(top, 512 * 15 - 750);
    // Three entries: no stored position, so the primary monitor.
    CenterOnMonitorPosition({"30000", "0", "9000"}, 15, 3000, 1500, left, top);
    EXPECT_EQ(left, 960 * 15 - 1500);
    SecondaryMonitor.found = false;
    CenterOnMonitorPosition({"30000", "0", "9000", "12000"}, 15, 3000, 1500, left, top);
    EXPECT_EQ(left, 960 * 15 - 1500);
    PrimaryMonitor = {};
    SecondaryMonitor = {};
}

// A stored place the screens cannot show (numbers far off, a monitor since taken away) is
// brought onto the screen it lies most on, moved as little as that needs; a window that can
// be seen and moved by its title bar stays where it was, no larger than its screen.
TEST(Placement, AWindowOffTheScreensIsBroughtOntoOne) {
    const std::vector<ScreenArea> screens = {{0, 0, 1600, 970}, {1600, 0, 1280, 1024}};
    struct Case {
        const char* what;
        WindowPlacement stored;  // left, top, height, width (pixels)
        WindowPlacement taken;
        int moved;  // the screen brought onto, -1 none
    } cases[] = {
        {"on the primary", {100, 80, 600, 800}, {100, 80, 600, 800}, -1},
        {"on the second", {1700, 10, 900, 1200}, {1700, 10, 900, 1200}, -1},
        {"partly beyond the right, title bar on", {1400, 80, 600, 800}, {1400, 80, 600, 800}, -1},
        {"far off", {20000, 20000, 640, 900}, {700, 330, 640, 900}, 0},
        {"above the top", {100, -300, 600, 800}, {100, 0, 600, 800}, 0},
        {"only its title bar's end on", {-780, 100, 600, 800}, {0, 100, 600, 800}, 0},
        {"larger than the second",
         {1650, 0, 2000, 1400},
         {1650, 0, 1024, 1280},
         -1},  // made smaller, not moved
        {"larger and off", {1650, -50, 2000, 1400}, {1600, 0, 1024, 1280}, 1},
        {"the Long extremes", {-143165577, -143165577, 143165576, 143165576}, {0, 0, 970, 1600}, 0},
        {"no size", {100, 100, -10, 0}, {0, 0, 970, 1600}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowPlacement w = c.stored;
        const ScreenArea* on = FitOntoScreens(w, screens);
        EXPECT_EQ(on ? int(on - screens.data()) : -1, c.moved);
        EXPECT_EQ(w.left, c.taken.left);
        EXPECT_EQ(w.top, c.taken.top);
        EXPECT_EQ(w.height, c.taken.height);
        EXPECT_EQ(w.width, c.taken.width);
    }
}

TEST(Placement, StoredPositionAndStateRoundTrip) {
    ScopedRegional regional(CommaSymbols());
    WriteLocalCfg("StartUp", "AppWindowPosition", "", kConfigFileName);
    WriteLocalCfg("StartUp", "AppWindowsState", "", kConfigFileName);
    EXPECT_TRUE(ReadAppWindowPosition().empty());
    EXPECT_FALSE(ParseAppWindowPosition(ReadAppWindowPosition()).has_value());

    WriteAppWindowPlacement(2, {1500.4, 300, 9000, 12000.5});
    EXPECT_EQ(ReadLocalCfg("StartUp", "AppWindowPosition", "", kConfigFileName), "1500,300,9000,12000");
    EXPECT_EQ(ReadAppWindowState(), 2);
    auto p = ParseAppWindowPosition(ReadAppWindowPosition());
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->left, 1500);
    EXPECT_EQ(p->height, 9000);
    EXPECT_EQ(p->width, 12000);

    WriteAppWindowPlacement(1, {0, 0, 10, 10});  // minimised: nothing written
    EXPECT_EQ(ReadAppWindowState(), 2);
    EXPECT_EQ(ParseAppWindowPosition({"1", "2", "3"}), std::nullopt);
    // An entry that is no whole number of a Long, or a state the window has not: told once,
    // naming the file and the key, and the window's own placement, maximised, taken.
    ScopedRecordingUi ui;
    ForgetToldSettings();
    EXPECT_EQ(ParseAppWindowPosition({"1", "x", "3", "4"}), std::nullopt);
    EXPECT_EQ(ParseAppWindowPosition({"1", "2", "1e400", "4"}), std::nullopt);
    EXPECT_EQ(ParseAppWindowPosition({"1", "2", "9999999999", "4"}), std::nullopt);
    WriteLocalCfg("StartUp", "AppWindowsState", "max", kConfigFileName);
    EXPECT_EQ(ReadAppWindowState(), 2);
    WriteLocalCfg("StartUp", "AppWindowsState", "7", kConfigFileName);
    EXPECT_EQ(ReadAppWindowState(), 2);
    ASSERT_EQ(ui.messages.size(), 5u);
    EXPECT_EQ(ui.messages[0].prompt.rfind("pelmo.cfg: [StartUp] AppWindowPosition = x\r\n", 0), 0u)
        << ui.messages[0].prompt;
    EXPECT_EQ(ui.messages[3].prompt.rfind("pelmo.cfg: [StartUp] AppWindowsState = max\r\n", 0), 0u);
    // The stored centre of a position that is no number counts as 0, without an exception.
    double left = 0, top = 0;
    CenterOnMonitorPosition({"1e400", "0", "9000", "x"}, 15, 3000, 1500, left, top);
    ForgetToldSettings();
}

}  // namespace
}  // namespace pelmo
