// Print options in printer.cfg and the extra print text in PrtFile.bin.
#include <gtest/gtest.h>

#include <filesystem>

#include "model/app_objects.h"
#include "model/local_cfg.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "model/setting_values.h"
#include "platform/folders.h"
#include "platform/recording_ui.h"
#include "resources/string_table.h"
#include "shell/project_printer.h"
#include "shell_test_util.h"
#include "support/test_env.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

// Starts each test without a printer.cfg, so that settings saved by one test cannot be read by the
// next. Messages are caught in ui_, where a test can count and compare them instead of a user
// having to answer them.
class PrinterSettingsTest : public test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The overload with an error code does not throw, and a file that is not there is no error
        // to it, so the first test passes here too.
        std::error_code ec;
        fs::remove(fs::path(UserSettingsDir()) / "printer.cfg", ec);
    }
    void TearDown() override {
        // The settings object is a global; it is dropped here as well, so that a test that ends
        // early leaves none behind.
        PrinterSettings.reset();
        ShellTest::TearDown();
    }
    ScopedRecordingUi ui_;
};

TEST_F(PrinterSettingsTest, DefaultsWithAndWithoutAPrinter) {
    CPrinter none;
    // Empty facts stand for no printer. The device name is then a text to show, and the rest takes
    // the defaults checked below. The margins are half an inch (1.27 cm) at the sides and one inch
    // (2.54 cm) at top and bottom.
    none.LoadPrinterSettings(PrinterFacts{});
    EXPECT_EQ(none.DeviceName, "No printer installed");
    EXPECT_TRUE(none.ColorMode);
    EXPECT_EQ(none.Copies, 1);
    EXPECT_EQ(none.Orientation, 1);
    EXPECT_FALSE(none.WithTextValue);
    EXPECT_TRUE(none.MarginSI());
    EXPECT_FLOAT_EQ(none.MarginLeft, 1.27f);
    EXPECT_FLOAT_EQ(none.MarginRight, 1.27f);
    EXPECT_FLOAT_EQ(none.MarginTop, 2.54f);
    EXPECT_FLOAT_EQ(none.MarginBottom, 2.54f);

    // A monochrome printer is not taken for a colour one.
    PrinterFacts mono{true, "Office", 1, 2, 2, 3, 0};
    CPrinter p;
    // There is still no printer.cfg, so the values come from the facts: 2 copies and orientation
    // 2, where the object without a printer had 1 for both.
    p.LoadPrinterSettings(mono);
    EXPECT_EQ(p.DeviceName, "Office");
    EXPECT_FALSE(p.ColorMode);
    EXPECT_EQ(p.Copies, 2);
    EXPECT_EQ(p.Orientation, 2);
    EXPECT_EQ(p.PaperSize, 3);
    // Neither the missing file nor the missing printer is told to the user.
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(PrinterSettingsTest, MarginsChangeUnitAndSurviveTheFileUnderAnyDecimalSymbol) {
    for (const RegionalSymbols& symbols : {test::PointSymbols(), test::CommaSymbols()}) {
        test::ScopedRegional regional(symbols);
        std::error_code ec;
        // The first pass leaves a file with margins in inches. Read by the second pass, it would
        // make SetMarginSI(true) a real change and turn 2.54 into 6.45, so each pass has to begin
        // without it.
        fs::remove(fs::path(UserSettingsDir()) / "printer.cfg", ec);
        CPrinter p;
        p.LoadPrinterSettings(PrinterFacts{});
        p.MarginTop = 2.54f;
        p.SetMarginSI(true);  // already centimetres: nothing changes
        EXPECT_FLOAT_EQ(p.MarginTop, 2.54f);
        // A change of unit converts the margins in place: 2.54 cm divided by 2.54 is 1 inch. This
        // is why the call for the unit already in use must do nothing.
        p.SetMarginSI(false);
        EXPECT_FLOAT_EQ(p.MarginTop, 1.0f);
        // Set after the change of unit, so this is 1.5 inches and is written to the file without
        // conversion.
        p.MarginLeft = 1.5f;
        p.Copies = 3;
        p.SavePrinterSettings();
        // The file has a decimal point in the comma pass too, so a printer.cfg can be read under
        // other regional settings. The two truth values are written differently, MarginSI as a
        // number and ColorMode as a word.
        EXPECT_EQ(ReadLocalCfg("Printer", "MarginLeft", "", "printer.cfg"), "1.5");
        EXPECT_EQ(ReadLocalCfg("Printer", "MarginSI", "", "printer.cfg"), "0");
        EXPECT_EQ(ReadLocalCfg("Printer", "ColorMode", "", "printer.cfg"), "True");
        // A new object can know these values only from the file: 1.5, inches and 3 copies all
        // differ from the defaults of 1.27, centimetres and 1.
        CPrinter back;
        back.LoadPrinterSettings(PrinterFacts{});
        EXPECT_FLOAT_EQ(back.MarginLeft, 1.5f);
        EXPECT_FALSE(back.MarginSI());
        EXPECT_EQ(back.Copies, 3);
    }
}

TEST_F(PrinterSettingsTest, MarginsMustLeaveRoomToPrintOn) {
    // (margins, in centimetres?, whether they fit a page of 8 x 10 inches)
    const struct {
        // In the order left, right, top, bottom. The first two are held together against the width
        // of the page, the last two against its height.
        std::array<double, 4> margins;
        bool cm;
        bool fit;
    } cases[] = {
        {{2, 2, 2, 2}, true, true},  // 2 cm is 0.787 inch
        {{10, 11, 0, 0}, true, false},
        {{-0.1, 0, 0, 0}, false, false},
        {{0, 0, 6, 5}, false, false},
        // Margins that take the whole side leave an empty page; one inch is left at least.
        {{4, 4, 5, 5}, false, false},
        {{3.5, 3.5, 4.5, 4.5}, false, true},
        {{3.5, 3.51, 0, 0}, false, false},
        {{0, 0, 4.5, 4.51}, false, false},
        {{8.89, 8.89, 0, 0}, true, true},  // 7 inches of 8
        {{8.9, 8.89, 0, 0}, true, false},
        {{7.5, 0, 0, 0}, false, false},
        {{0, 0, 0, 9.5}, false, false},
    };
    // On this page the sides may take 7 inches together, top and bottom 9. The limit itself still
    // fits, as 3.5 + 3.5 and 4.5 + 4.5 show, while 0.01 more is refused. An empty text means that
    // the margins fit.
    for (const auto& c : cases)
        EXPECT_EQ(MarginsRefusal(c.margins, c.cm, 8, 10).empty(), c.fit)
            << c.margins[0] << " " << c.margins[1] << " " << c.margins[2] << " " << c.margins[3];
    // A page smaller than the room: margins of 0 print on all of it.
    EXPECT_EQ(MarginsRefusal({0, 0, 0, 0}, false, 0.5, 0.5), "");
    // A side of half an inch cannot keep a whole inch free, so all of it has to stay free and even
    // 0.1 is too much.
    EXPECT_NE(MarginsRefusal({0.1, 0, 0, 0}, false, 0.5, 0.5), "");
}

// Margins that do not fit say which box and what it may hold, in the dialog's unit, with no
// more than the page holds (two decimals, rounded down).
TEST_F(PrinterSettingsTest, AMarginThatDoesNotFitIsNamedWithItsLimit) {
    const int32_t saved = LanguageOffset;
    // 3000 selects the English texts that the cases quote.
    LanguageOffset = 3000;
    struct Case {
        std::array<double, 4> margins;
        bool cm;
        // Index of the margin to blame, in the order of the array, or -1 when all fit. For two
        // margins that are too large only together it is the first of the pair, so 0 or 2.
        int32_t box;
        const char* why;
    } cases[] = {
        {{2, 2, 2, 2}, true, -1, ""},
        {{30, 0, 0, 0},
         true,
         0,
         "Left: type a number from 0 to 17.78 centimeters, so that 2.54 centimeters of the printable width "
         "of the page is left to print on."},
        {{0, -0.1, 0, 0},
         false,
         1,
         "Right: type a number from 0 to 7 inches, so that 1 inches of the printable width of the page is "
         "left to print on."},
        {{0, 0, 0, 10.5},
         false,
         3,
         "Bottom: type a number from 0 to 9.25 inches, so that 1 inches of the printable height of the page "
         "is left to print on."},
        {{10, 11, 0, 0},
         true,
         0,
         "Left and Right together: at most 17.78 centimeters, so that 2.54 centimeters of the printable "
         "width of the page is left to print on."},
        {{0, 0, 6, 5},
         false,
         2,
         "Top and Bottom together: at most 9.25 inches, so that 1 inches of the printable height of the "
         "page is left to print on."},
        // Together exactly the page's width: nothing left to print on.
        {{4, 4, 0, 0},
         false,
         0,
         "Left and Right together: at most 7 inches, so that 1 inches of the printable width of the page is "
         "left to print on."},
    };
    // A margin too large by itself is named alone, before the pair is looked at. With 10 and 11 cm
    // each is below 17.78 and only the sum of 21 is too much, so both are named. The height of
    // 10.25 inches gives the limit of 9.25.
    for (const Case& c : cases) {
        int32_t box = -1;
        EXPECT_EQ(MarginsRefusal(c.margins, c.cm, 8, 10.25, &box), c.why);
        EXPECT_EQ(box, c.box) << c.why;
    }
    // With a comma as decimal symbol the numbers in the text follow it. A width of 8.5 inches less
    // 1 leaves 7.5, which is 19.05 cm.
    test::ScopedRegional comma(test::CommaSymbols());
    EXPECT_EQ(
        MarginsRefusal({30, 0, 0, 0}, true, 8.5, 11),
        "Left: type a number from 0 to 19,05 centimeters, so that 2,54 centimeters of the printable width "
        "of the page is left to print on.");
    // The language is a global too. The checks above are all EXPECTs, which do not leave the test,
    // so a failed one still gets here.
    LanguageOffset = saved;
}

TEST_F(PrinterSettingsTest, AValueTheSettingsCannotHoldIsToldAndTheOthersAreRead) {
    // Forgets which settings were already told, so that the count of messages does not depend on
    // earlier tests; done again at the end for the tests that follow.
    ForgetToldSettings();
    WriteLocalCfg("Printer", "ColorMode", "", "printer.cfg");
    // Too large even for a double, while the 99999 below is an ordinary number that Orientation
    // still does not take.
    WriteLocalCfg("Printer", "Copies", "1e400", "printer.cfg");
    WriteLocalCfg("Printer", "Orientation", "99999", "printer.cfg");
    WriteLocalCfg("Printer", "MarginTop", "-2", "printer.cfg");
    WriteLocalCfg("Printer", "MarginLeft", "1.5", "printer.cfg");
    CPrinter p;
    p.LoadPrinterSettings(PrinterFacts{});
    // One message for each bad value, in the order ColorMode, Copies, Orientation, MarginTop.
    // ASSERT is needed because the lines below index the list.
    ASSERT_EQ(ui_.messages.size(), 4u) << ui_.AllPrompts();
    EXPECT_EQ(ui_.messages[0].prompt,
              "printer.cfg: [Printer] ColorMode = \r\nThis value cannot be used: True, False or a number is "
              "expected.\r\nTrue is taken instead.");
    // Searching backwards from position 0 can only match at the very start, so this checks how the
    // message begins.
    EXPECT_EQ(ui_.messages[1].prompt.rfind("printer.cfg: [Printer] Copies = 1e400\r\n", 0), 0u);
    EXPECT_EQ(ui_.messages[2].prompt.rfind("printer.cfg: [Printer] Orientation = 99999\r\n", 0), 0u);
    EXPECT_EQ(ui_.messages[3].prompt.rfind("printer.cfg: [Printer] MarginTop = -2\r\n", 0), 0u);
    EXPECT_EQ(p.DeviceName, "No printer installed");
    EXPECT_TRUE(p.ColorMode);
    EXPECT_EQ(p.Copies, 1);
    EXPECT_EQ(p.Orientation, 1);
    // A refused value gives way to its default, and the good MarginLeft is still read.
    EXPECT_FLOAT_EQ(p.MarginTop, 2.54f);
    EXPECT_FLOAT_EQ(p.MarginLeft, 1.5f);
    ForgetToldSettings();
}

TEST_F(PrinterSettingsTest, HeaderTextLeavesTheTitleAlone) {
    TitleLines(1) = "   Town";
    CreatePrinterSettings(PrinterFacts{}, "Time: 2:00");
    // A title line goes before the file name and the time. The blanks are taken off a copy, so the
    // title itself keeps its three.
    EXPECT_EQ(PrinterSettings->PrintTitle, "Town");
    EXPECT_EQ(TitleLines(1).str().substr(0, 7), "   Town");
    TitleLines(1) = "";
    AppObject().Files().OUTfile = "RUN1.OUT";
    SimulationDuration = 24;
    // Without a title the name of the output file takes its place, with the time text in brackets.
    EXPECT_EQ(PrintHeaderText("Time: 2:00"), "RUN1.OUT (Time: 2:00)");
    SimulationDuration = 0;
    // In status 1 the header names the project file instead of the output file.
    AppObject().Status = 1;
    AppObject().Files().PROfile = "TOWN.PRO";
    EXPECT_EQ(PrintHeaderText(""), "TOWN.PRO");
    // Releasing also saves: the fixture removed printer.cfg, so the name read below was written
    // during this test.
    ReleasePrinterSettings();
    EXPECT_FALSE(PrinterSettings);
    EXPECT_EQ(ReadLocalCfg("Printer", "DeviceName", "", "printer.cfg"), "No printer installed");
}

TEST_F(PrinterSettingsTest, PrintTextFromTheTitleThenFromTheFile) {
    const fs::path dir = test::MakeTempDir("prt");
    AppObject().Files().SetPath(dir.string());
    TitleLines(1) = "one";
    TitleLines(2) = "two";
    TitleLines(3) = "three";
    ASSERT_TRUE(LoadPrintTextLines());
    EXPECT_EQ(PrintTextLines(2).Trimmed(), "three");
    EXPECT_EQ(PrintTextLines(3).Trimmed(), "");
    PrintTextLines(9) = std::string(80, 'z');
    PrintTextLines(4) = "  indented";
    ASSERT_TRUE(SavePrintTextLines());
    const std::string bytes = test::ReadFileBytes(dir / "PrtFile.bin");
    ASSERT_EQ(bytes.size(), 800u);
    EXPECT_EQ(bytes.substr(320, 10), "  indented");
    // Now that the file exists it is read in place of the title, so this change must not show up
    // in the print text.
    TitleLines(1) = "changed";
    ASSERT_TRUE(LoadPrintTextLines());
    EXPECT_EQ(PrintTextLines(0).Trimmed(), "one");
    EXPECT_EQ(PrintTextLines(9).str(), std::string(80, 'z'));
}

}  // namespace
}  // namespace pelmo
