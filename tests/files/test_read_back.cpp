// A save reads back what it is about to write: a value the model holds beyond what a file's
// own reader takes (a window that stored it unchecked) fails the save before any file is
// replaced, told with the file, the line, the reader's reason and the windows where the value
// is changed; a save the readers take leaves the model as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "calc/results_engine_util.h"
#include "files/bas_file.h"
#include "files/pat_file.h"
#include "files/project.h"
#include "files/section_test_util.h"
#include "files/stf_file.h"
#include "files/wqi_file.h"
#include "files/xy_file.h"
#include "model/consistency.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "support/open_project.h"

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

}  // namespace
}  // namespace pelmo::test
