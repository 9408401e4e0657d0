// A save reads back what it is about to write: a value the model holds beyond what a file's
// own reader takes (a window that stored it unchecked) fails the save before any file is
// replaced, told with the file, the line, the reader's reason and the windows where the value
// is changed; so does data the readers take but give back as other data, told with the
// element, the field, both values and the window; a save the readers take leaves the model
// as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "calc/results_engine_util.h"
#include "files/bas_file.h"
#include "files/pat_file.h"
#include "files/project.h"
#include "files/read_back.h"
#include "files/read_back_values.h"
#include "files/section_test_util.h"
#include "files/stf_file.h"
#include "files/wqi_file.h"
#include "files/xy_file.h"
#include "model/app_objects.h"
#include "model/consistency.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "support/open_project.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace pelmo::test {
namespace {

class ReadBackTest : public SectionFileTest {
protected:
    void SetUp() override {
        SectionFileTest::SetUp();
        folder_ = CopySample("readback");
        ASSERT_FALSE(folder_.empty());
        ASSERT_TRUE(OpenProjectFile((folder_ / "TOWN.PRO").string())) << ui_.AllPrompts();
        ui_.Clear();
    }
    // Every file of the folder with its bytes.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const fs::directory_entry& e : fs::directory_iterator(folder_))
            files[e.path().filename().string()] = ReadFileBytes(e.path());
        return files;
    }
    // What the writers make of the model now, and where its elements are found.
    static std::string ModelText() {
        std::string text = BasFileText() + XYFileText();
        for (int32_t i = 1; i <= NodeCount; ++i) text += std::to_string(FindNodeIndex(NodeNames(i))) + " ";
        for (int32_t l = 1; l <= LinkCount; ++l) text += std::to_string(FindLinkIndex(LinkNames(l))) + " ";
        return text;
    }

    fs::path folder_;
};

// Each planted value stands for a window that stores a value beyond the table unchecked.
struct Plant {
    const char* what;
    const char* file;     // the file told of
    const char* line;     // what the message shows of the refused line
    const char* reason;   // the reader's reason, as the message gives it
    const char* windows;  // where the value is changed
    std::function<void()> store;
};

TEST_F(ReadBackTest, AValueItsReaderRefusesFailsTheSaveAndReplacesNothing) {
    const Plant plants[] = {
        {"bulk coefficient", "TOWN.WQI", "GLOBAL BULK  1E+30", "lies outside what the calculation takes",
         "Edit > Water Quality", [] { GlobalBulkCoeff = 1E30f; }},
        {"viscosity", "TOWN.STF", "VISCOSITY         1E+30", "lies outside what the calculation takes",
         "Tools > Options > Calculation", [] { Viscosity = 1E30f; }},
        {"pump speed", "TOWN.STF", "LINK PUMP1  1E+30 AT TIME  1 HOURS", "relative speed of the pump",
         "Edit > Controls",
         [] {
             ControlRules.ReDimPreserve(0, ControlRules.UBound() + 1);
             ControlRules(ControlRules.UBound()).RuleText = "LINK PUMP1 1E30 AT TIME 1 HOURS";
         }},
        {"growth year", "TOWN.PAT", "1800", "planning year of a growth pattern", "Edit > Demand Patterns",
         [] {
             GrowthRates.ReDim(0, 1);
             GrowthRates(1).Years(1) = 1800;
             GrowthRates(1).Percentages(1) = 2;
         }},
        {"pipe diameter", "TOWN.BAS", "P01", "pipe diameter", "Edit > Link",
         [] { LinkDiameters(FindLinkIndex("P01")) = LinkRecords(FindLinkIndex("P01")).Diameter = 1E30f; }},
        {"ground level", "TOWN.XY", "J01", "ground level", "Edit > Node",
         [] { NodeZ(FindNodeIndex("J01")) = 1E30; }},
        {"polyline point", "TOWN.CON", "1E+30", "coordinate of a polyline", "Edit > Polylines",
         [] { ContourLines(1).Points(1).Y = 1E30f; }},
    };
    for (const Plant& p : plants) {
        SCOPED_TRACE(p.what);
        const std::map<std::string, std::string> before = Files();
        p.store();
        const std::string model = ModelText();
        ProjectModified = true;
        ui_.Clear();
        EXPECT_FALSE(SaveProject());
        ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
        const std::string& told = ui_.messages[0].prompt;
        for (const char* part :
             {p.file, "Error in line", p.line, p.reason, p.windows, "Every file stays as it was"})
            EXPECT_NE(told.find(part), std::string::npos) << part << "\n" << told;
        EXPECT_EQ(Files(), before);
        EXPECT_TRUE(ProjectModified);
        // The model is the one the window left, value and all, for the user to change.
        EXPECT_EQ(ModelText(), model);
        EXPECT_TRUE(CheckModelConsistency({true, true}).empty());
        // The project as it stands on disk for the next plant.
        ResetModelState();
        ASSERT_TRUE(OpenProjectFile((folder_ / "TOWN.PRO").string())) << ui_.AllPrompts();
    }
}

TEST_F(ReadBackTest, ASaveTheReadersTakeLeavesTheModelTheLogAndTheNamesAsTheyWere) {
    WriteFileBytes(folder_ / "TOWN.log", "what the last open said\r\n");
    NodeZ(FindNodeIndex("J01")) = 12.25;
    ProjectModified = true;
    const std::string model = ModelText();
    const clsFiles names = AppObject().Files();
    const int32_t qualflag = AppObject().Settings().Qualflag;
    ui_.Clear();
    ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
    EXPECT_EQ(ModelText(), model);
    EXPECT_EQ(AppObject().Files().BASfile, names.BASfile);
    EXPECT_EQ(AppObject().Files().WQIfile, names.WQIfile);
    EXPECT_EQ(AppObject().Settings().Qualflag, qualflag);
    EXPECT_TRUE(CheckModelConsistency({true, true}).empty());
    EXPECT_EQ(ReadFileBytes(folder_ / "TOWN.log"), "what the last open said\r\n");
    EXPECT_FALSE(ProjectModified);
}

// Data that a file holds as other data: the readers take it, but what they give back is not
// what was saved. The save names the file the value is written to, the element, the field,
// both values and the window where the value is changed, and replaces nothing.
TEST_F(ReadBackTest, DataAFileGivesBackAsOtherDataFailsTheSaveNamingTheValue) {
    struct Case {
        const char* what;
        const char* file;
        std::vector<const char*> told;
        std::function<void()> store;
    };
    auto chemical = [](const char* name) {
        return [name] {
            AppObject().Settings().Qualflag = 1;
            ChemicalName = name;
        };
    };
    const Case cases[] = {
        // The sample has a pipe break list: the basic-data file is still the one told of.
        {"a description line that ends the data",
         "TOWN.BAS",
         {"Description, line 4: saved \"[END]\", but missing from TOWN.BAS as read back.",
          "File > Project Summary"},
         [] {
             TitleLines(3) = "third line";
             TitleLines(4) = "[END]";
         }},
        {"a description line taken for a section",
         "TOWN.BAS",
         {"[draft]",
          "Description, line 3: saved \"[draft] version 2\", but missing from TOWN.BAS as read back.",
          "File > Project Summary"},
         [] { TitleLines(3) = "[draft] version 2"; }},
        {"a chemical of two words",
         "TOWN.WQI",
         {"Error in line 7 of water quality file TOWN.WQI:\r\nFREE CHLORINE ",
          "An analysis line of two words", "Edit > Water Quality"},
         chemical("FREE CHLORINE")},
        {"a chemical named as the age",
         "TOWN.WQI",
         {"saved \"Concentration\", read back \"Average age\"."},
         chemical("AGE")},
        {"a chemical named as none",
         "TOWN.WQI",
         {"saved \"Concentration\", read back \"None\"."},
         chemical("none")},
        {"a chemical named as a trace",
         "TOWN.WQI",
         {"saved \"Concentration\", read back \"Trace\"."},
         chemical("TRACE J01")},
        {"a node's threshold under the global line's name",
         "TOWN.STF",
         {"Node GLOBAL: TOWN.STF would hold its pressure threshold (m) 20, but the file read back holds no "
          "entry "
          "for it.",
          "Edit > Node"},
         [] {
             PressureSettings.ReDimPreserve(0, PressureSettings.UBound() + 1);
             PressureSettings(PressureSettings.UBound()).NodeName = "GLOBAL";
             PressureSettings(PressureSettings.UBound()).Setting = 20;
         }},
        // The readers take a comment from its first character that is no blank.
        {"a link's comment with a blank before it",
         "TOWN.BAS",
         {"Pipe P41, comment: saved \" main line\", read back \"main line\".", "Edit > Link"},
         [] { LinkRecords(FindLinkIndex("P41")).Comment = " main line"; }},
        {"a link's reaction comment with a blank before it",
         "TOWN.WQI",
         {"saved \" own rate\", read back \"own rate\".", "Edit > Link"},
         [] {
             BulkReactions.ReDimPreserve(1, BulkReactions.UBound() + 1);
             ReactionRecord& r = BulkReactions(BulkReactions.UBound());
             r.ElementName = "P41";
             r.Coefficient = GlobalBulkCoeff + 1;
             r.Comment = " own rate";
         }},
        // Every comment the windows refuse with a blank before it counts that blank here too.
        {"a junction's comment with a blank before it",
         "TOWN.BAS",
         {"Node J01, comment: saved \" main\", read back \"main\".", "Edit > Node"},
         [] { NodeDemands(1, FindNodeIndex("J01")).Comment = " main"; }},
        {"a reservoir's comment with a blank before it",
         "TOWN.BAS",
         {"Reservoir TOWER, comment: saved \" tower\", read back \"tower\".", "Edit > Node"},
         [] { Tanks(TankCount).Comment = " tower"; }},
        {"an initial quality's comment with a blank before it",
         "TOWN.WQI",
         {"saved \" intake\", read back \"intake\".", "Edit > Node"},
         [] { InitialQualities(1).Comment = " intake"; }},
        // A comment left in a rule's text: the file keeps the rule without it.
        {"a rule's comment after a \";\" in its text",
         "TOWN.STF",
         {"Control rule 1, comment: saved \"repair full\", read back \"full\".", "Edit > Controls"},
         [] { ControlRules(1).RuleText = "LINK PUMP1 CLOSED IF NODE TOWER ABOVE 5.5 ; repair"; }},
        // The project loses its library: the pump names a curve the calculation will not find.
        {"a pump's curve without a library",
         "TOWN.BAS",
         {"Pump PUMP1, curve in the library: saved \"1: found\", read back \"1: not found\".", "Edit > Link"},
         [] { AppObject().Files().PHFfile.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::map<std::string, std::string> before = Files();
        c.store();
        const std::string model = ModelText();
        const std::string title = std::string(TitleLines(3).str()) + std::string(TitleLines(4).str());
        ProjectModified = true;
        ui_.Clear();
        EXPECT_FALSE(SaveProject());
        ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
        const std::string& told = ui_.messages[0].prompt;
        EXPECT_EQ(told.find("The project was not saved: " + std::string(c.file)), 0u) << told;
        for (const char* part : c.told) EXPECT_NE(told.find(part), std::string::npos) << part << "\n" << told;
        EXPECT_NE(told.find("Every file stays as it was"), std::string::npos) << told;
        EXPECT_EQ(told.find("Would you like to see next error messages?"), std::string::npos) << told;
        EXPECT_EQ(Files(), before);
        EXPECT_TRUE(ProjectModified);
        // The model is the one the window left, for the user to change.
        EXPECT_EQ(ModelText(), model);
        EXPECT_EQ(std::string(TitleLines(3).str()) + std::string(TitleLines(4).str()), title);
        EXPECT_TRUE(CheckModelConsistency({true, true}).empty());
        ResetModelState();
        ResetAppObject();
        AppObject().Files().SetPath(folder_.string());
        ASSERT_TRUE(OpenProjectFile((folder_ / "TOWN.PRO").string())) << ui_.AllPrompts();
    }
}

// A project file whose read-back refused it (a name cut at its ";") leaves the lines of the
// project file read at the open for the next save, which writes them back as they were.
TEST_F(ReadBackTest, AProjectFileRefusedOnReadBackLeavesTheNextSaveItsLines) {
    const std::string pro = ReadFileBytes(folder_ / "TOWN.PRO");
    std::string& bas = AppObject().Files().BASfile;
    const std::string name = bas;
    bas = "X;Y.BAS";
    ProjectModified = true;
    EXPECT_FALSE(SaveProject());
    EXPECT_NE(ui_.AllPrompts().find("The project was not saved: TOWN.PRO"), std::string::npos)
        << ui_.AllPrompts();
    bas = name;
    ui_.Clear();
    ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
    EXPECT_EQ(ReadFileBytes(folder_ / "TOWN.PRO"), pro);
}

// A rule's number written in the shortest form that gives its Double (as converters write
// numbers) is saved so that it reads back as that Double, under either decimal symbol: the
// save is not refused and the rule opened again holds the same number.
TEST_F(ReadBackTest, RuleNumbersOfSeventeenDigitsAreSavedAsTheSameDoubles) {
    const std::string original = ReadFileBytes(folder_ / "TOWN.STF");
    const std::string line = "LINK PUMP1 OPEN IF NODE TOWER BELOW  1.5";
    ASSERT_NE(original.find(line), std::string::npos);
    const char* numbers[] = {"1.5000000000000002",
                             "1.0000000150474662E+30",
                             "0.30000000000000004",
                             "2.2250738585072014E-308",
                             "123456789.12345679",
                             "-0.1",
                             "2.5"};
    for (const RegionalSymbols& symbols : {PointSymbols(), CommaSymbols()})
        for (const char* number : numbers) {
            SCOPED_TRACE(symbols.decimal + " " + number);
            ScopedRegional regional(symbols);
            std::string stf = original;
            stf.replace(stf.find(line), line.size(),
                        "LINK PUMP1 OPEN IF NODE TOWER BELOW " + std::string(number));
            WriteFileBytes(folder_ / "TOWN.STF", stf);
            auto below = [] {
                double value = 0;
                const std::vector<std::string> words = RuleWords(ControlRules(2).RuleText.Trimmed());
                EXPECT_TRUE(ReadTypedNumber(words.back(), value)) << words.back();
                return value;
            };
            ResetModelState();
            ASSERT_TRUE(OpenProjectFile((folder_ / "TOWN.PRO").string())) << ui_.AllPrompts();
            const double read = below();
            EXPECT_EQ(read, std::strtod(number, nullptr));
            ProjectModified = true;
            ui_.Clear();
            ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
            ResetModelState();
            ASSERT_TRUE(OpenProjectFile((folder_ / "TOWN.PRO").string())) << ui_.AllPrompts();
            EXPECT_EQ(below(), read) << ReadFileBytes(folder_ / "TOWN.STF");
        }
}

// An entry or a value one side holds and the other does not is told by what it is: the
// element, what the file keeps of it (or that the file names it), and the window where it is
// changed; never a bare "nothing".
TEST_F(ReadBackTest, WhatOneSideHoldsAndTheOtherDoesNotIsToldByWhatItIs) {
    const std::string where =
        "\r\n\r\nThe value is changed in Edit > Node, Edit > Link or Edit > Network data.";
    const HeldValue rate{2840, 0, 2712, HeldValue::Form::kSingle, -0.25, {}};
    const HeldValue named{2966, 0, 2712, HeldValue::Form::kText, 0, "P11: found"};
    const HeldValue line{2874, 4, 2712, HeldValue::Form::kText, 0, "[END]"};
    const auto pipe = [](HeldValue v) {
        return FileHolding{{HeldElement{kHeldLinkLabel - kLinkPipe, "P11", {v}}}};
    };
    const auto file = [](std::vector<HeldValue> v) {
        return FileHolding{{HeldElement{0, {}, std::move(v)}}};
    };
    const FileHolding none{HeldFamily{}};
    struct Case {
        const char* what;
        FileHolding saved, read;
        std::string told;
    } cases[] = {
        {"an entry saved, missing on reading back", pipe(rate), none,
         "Pipe P11: TOWN.WQI would hold its bulk reaction coefficient -.25, but the file read back holds no "
         "entry for it."},
        {"an entry read back, not saved", none, pipe(rate),
         "Pipe P11: TOWN.WQI read back gives its bulk reaction coefficient -.25, which the project does not "
         "hold."},
        {"a name the file would give, missing on reading back", pipe(named), none,
         "Pipe P11: TOWN.WQI would name it, but the file read back does not."},
        {"a name read back, not saved", none, pipe(named),
         "Pipe P11: TOWN.WQI read back names it, but the project does not."},
        {"a value saved, missing on reading back", file({line}), file({}),
         "TOWN.WQI, Description, line 4: saved \"[END]\", but missing from TOWN.WQI as read back."},
        {"a value read back, not saved", file({}), file({line}),
         "TOWN.WQI, Description, line 4: not saved, but TOWN.WQI read back gives \"[END]\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FirstHoldingDifference(c.saved, c.read, "TOWN.WQI"), c.told + where);
    }
}

// The file keeps a Double to its last bit (in more than 15 digits where it takes them), and -0
// as 0: the flat forms differ where a Double's last bit does, and so does the whole comparison;
// a place of many digits and a -0 are saved and read back with the model as it was.
TEST_F(ReadBackTest, ValuesTheFileKeepsInFewerDigitsAreTheSame) {
    const int32_t j = FindNodeIndex("J01");
    const std::string flat = FlatHolding(SectionKind::kXy, false);
    const FileHolding before = HoldingOf(SectionKind::kXy);
    EXPECT_TRUE(HoldsFlat(SectionKind::kXy, false, flat));
    const double x = NodeX(j);
    NodeX(j) = std::nextafter(x, 1E300);
    EXPECT_FALSE(HoldsFlat(SectionKind::kXy, false, flat));
    EXPECT_EQ(
        FirstHoldingDifference(before, HoldingOf(SectionKind::kXy), "TOWN.XY"),
        "Node J01, coordinate 1: saved 1000, read back 1000.0000000000001.\r\n\r\nThe value is changed in "
        "Edit > Node, Edit > Link or Edit > Network data.");
    NodeX(j) = x;
    EXPECT_EQ(FirstHoldingDifference(before, HoldingOf(SectionKind::kXy), "TOWN.XY"), "");

    NodeX(j) = 1234.5678901234567;
    NodeY(FindNodeIndex("J02")) = -0.0;
    ProjectModified = true;
    const std::string model = ModelText();
    ui_.Clear();
    ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
    EXPECT_EQ(ModelText(), model);
    EXPECT_EQ(NodeX(j), 1234.5678901234567);
    EXPECT_TRUE(CheckModelConsistency({true, true}).empty());
}

// The holdings are kept in their flat forms and compared as the model is looked at: on the
// largest shared network the comparison a save makes costs less than the rest of the save,
// and the save stays quick.
TEST_F(ReadBackTest, TheComparisonOfALargeNetworkIsQuick) {
    const fs::path from = NetworksDir() / "benchmark25k";
    if (!fs::exists(from / "BENCHRS.PRO")) PELMO_SHARED_MISSING("benchmark25k/BENCHRS.PRO");
    const fs::path dir = CopyFolder(from, "readback-large");
    ResetModelState();
    ASSERT_TRUE(OpenProjectFile((dir / "BENCHRS.PRO").string())) << ui_.AllPrompts();
    ASSERT_GT(NodeCount, 20000);
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point from) {
        return std::chrono::duration<double>(Clock::now() - from).count();
    };
    const Clock::time_point compare = Clock::now();
    for (SectionKind kind : {SectionKind::kBas, SectionKind::kXy, SectionKind::kStf, SectionKind::kWqi}) {
        const std::string saved = FlatHolding(kind, false);
        EXPECT_TRUE(HoldsFlat(kind, false, saved));
    }
    const double comparison = seconds(compare);
    ProjectModified = true;
    const Clock::time_point save = Clock::now();
    ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
    const double whole = seconds(save);
    std::printf("comparison %.3f s, save %.3f s\n", comparison, whole);
    EXPECT_LT(comparison, whole);
    EXPECT_LT(whole, 5 * kBuildSlowdown);
}

// The model put back after a read-back is the one taken aside, whatever state it was in: a
// project; with its coordinate records read; its arrays erased with their counts kept, as an
// open leaves them, also with coordinate records counted, as after results; nothing loaded. Its look-ups
// answer as before, and nothing is thrown on the way back, with the files read back judged or not.
TEST_F(ReadBackTest, TheModelIsPutBackAsItWasFromEveryState) {
    struct State {
        const char* what;
        std::function<void()> make;
    };
    const State states[] = {
        {"a project", [] {}},
        {"coordinate records read", [] { ASSERT_TRUE(ReadXYFile()); }},
        {"arrays erased, counts kept", [] { EraseModelArrays(); }},
        // Results open the coordinates file; an open clears the model's arrays first.
        {"coordinate records counted but gone",
         [] {
             ASSERT_TRUE(ReadXYFile());
             EraseModelArrays();
         }},
        {"nothing loaded", [] { ResetModelState(); }},
    };
    const std::string pro = ReadFileBytes(folder_ / "TOWN.PRO");
    for (const bool judged : {false, true}) {
        for (const State& s : states) {
            SCOPED_TRACE(std::string(s.what) + (judged ? ", files judged" : ""));
            ResetModelState();
            ASSERT_TRUE(OpenProjectFile((folder_ / "TOWN.PRO").string())) << ui_.AllPrompts();
            s.make();
            const int32_t nodes = NodeCount, links = LinkCount, coords = CoordRecordCount;
            std::vector<int32_t> found;
            for (int32_t i = 1; i <= NodeCount && NodeNames.InRange(i); ++i)
                found.push_back(FindNodeIndex(NodeNames(i)));
            for (int32_t i = 1; i <= CoordRecordCount && CoordRecords.InRange(i); ++i)
                found.push_back(SearchCoordIndex(CoordRecords(i).NodeName.str()));
            std::vector<ReadBackFile> files = {{true, SectionKind::kBas, "TOWN.PRO", pro, true}};
            for (const auto& [kind, name] :
                 {std::pair{SectionKind::kBas, "TOWN.BAS"}, {SectionKind::kXy, "TOWN.XY"}})
                files.push_back({false, kind, name, ReadFileBytes(folder_ / name), judged});
            EXPECT_NO_THROW(ReadBackRefusal(folder_.string(), files));
            EXPECT_EQ(NodeCount, nodes);
            EXPECT_EQ(LinkCount, links);
            EXPECT_EQ(CoordRecordCount, coords);
            std::vector<int32_t> after;
            for (int32_t i = 1; i <= NodeCount && NodeNames.InRange(i); ++i)
                after.push_back(FindNodeIndex(NodeNames(i)));
            for (int32_t i = 1; i <= CoordRecordCount && CoordRecords.InRange(i); ++i)
                after.push_back(SearchCoordIndex(CoordRecords(i).NodeName.str()));
            EXPECT_EQ(after, found);
        }
    }
}

}  // namespace
}  // namespace pelmo::test
