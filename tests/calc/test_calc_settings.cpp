// The calculation settings dialog without its window: the calculation-kind rule, the checks
// of OK in their order, and what OK stores (files, names, the periodic expansion).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "calc/calc_settings.h"
#include "calc/calc_test_util.h"
#include "calc/periodic_controls.h"
#include "platform/recording_ui.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

class CalcSettingsTest : public CalcTest {
protected:
    void SetUp() override {
        CalcTest::SetUp();
        dir_ = CopySampleWithoutEngineSettings("set");
        UseProject(dir_);
        clsFiles& f = AppObject().Files();
        f.BASfile = "TOWN.BAS";
        f.STFfile = "TOWN.STF";
        f.XYfile = "TOWN.XY";
        names_ = CurrentTimeUnitNames();
    }
    ScopedRecordingUi ui_;
    fs::path dir_;
    TimeUnitNames names_;
};

TEST_F(CalcSettingsTest, CalculationKindFollowsStartAndEnd) {
    EngineIniFields f;
    EXPECT_EQ(CalculationKindOf(f), kOptionNone);
    f.HStart = "0";
    f.HFinish = "24";
    EXPECT_EQ(CalculationKindOf(f), kOptionFrom);
    f.HFinish = " 0";
    f.combo[1] = "min";
    EXPECT_EQ(CalculationKindOf(f), kOptionTime);
    EXPECT_EQ(f.Tijdstip, "0");
    EXPECT_EQ(f.RStart, "0");
    EXPECT_EQ(f.combo[2], "min");
}

TEST_F(CalcSettingsTest, ChecksOfOkInTheirOrder) {
    struct Case {
        const char* what;
        std::function<void(EngineIniFields&)> change;
        int32_t check;
        std::string field;
        std::string message;
    };
    const Case cases[] = {
        {"the example passes", [](EngineIniFields&) {}, 0, "", ""},
        {"report start at the period's end passes", [](EngineIniFields& f) { f.RStart = "24"; }, 0, "", ""},
        {"report start one unit past the end", [](EngineIniFields& f) { f.RStart = "25"; }, 1, "RStart",
         "Starting time report is not\n\rinside calculation period."},
        {"report start below the start",
         [](EngineIniFields& f) {
             f.HStart = "2";
             f.RStart = "1";
         },
         1, "RStart", ""},
        {"a start after the end fails whatever the report start",
         [](EngineIniFields& f) {
             f.HStart = "30";
             f.RStart = "30";
         },
         1, "RStart", ""},
        {"None without the hydraulics file, even with an empty name",
         [](EngineIniFields& f) {
             f.option = kOptionNone;
             f.HOutput = "";
         },
         4, "HOutput", "Hydraulic output file does not exist."},
        {"a unit list naming no unit: Combo2 is checked whatever the option",
         [](EngineIniFields& f) { f.combo[2] = "week"; }, 5, "Combo2",
         "Select hour, min, sec or day\n\rfor calculation period!"},
        {"Combo3 is never checked", [](EngineIniFields& f) { f.combo[3] = "week"; }, 0, "", ""},
        {"Combo7", [](EngineIniFields& f) { f.combo[7] = ""; }, 5, "Combo7",
         "Select hour, min, sec or day\n\rfor minimum age!"},
        {"page length 10", [](EngineIniFields& f) { f.PagSize = "10"; }, 6, "PagSize",
         "Page length must be\n\rbetween 11 and 255"},
        {"page length 11", [](EngineIniFields& f) { f.PagSize = "11"; }, 0, "", ""},
        {"page length 255", [](EngineIniFields& f) { f.PagSize = "255"; }, 0, "", ""},
        {"page length 256", [](EngineIniFields& f) { f.PagSize = "256"; }, 6, "PagSize", ""},
        {"page length no number", [](EngineIniFields& f) { f.PagSize = "abc"; }, 6, "PagSize", ""},
        {"an extension in the hydraulics name", [](EngineIniFields& f) { f.HOutput = "a.b"; }, 7, "HOutput",
         "Do not enter extension."},
        {"an extension in the results name", [](EngineIniFields& f) { f.Boutput = "a.OUT"; }, 8, "Boutput",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineIniFields f = ExampleFields();
        c.change(f);
        ui_.Clear();
        const SettingsRefusal r = CheckCalculationSettings(f, names_, false);
        EXPECT_EQ(r.check, c.check);
        EXPECT_EQ(r.field, c.field);
        EXPECT_EQ(r.reportTab, c.check == 1);
        ASSERT_EQ(ui_.messages.size(), c.check ? 1u : 0u);
        if (!c.message.empty()) {
            EXPECT_EQ(ui_.messages[0].prompt, c.message);
        }
    }
}

TEST_F(CalcSettingsTest, QualityStepNeverExceedsTheHydraulicStep) {
    EngineIniFields f = ExampleFields();
    f.TimeStp = "2";
    f.combo[6] = "hr";
    CheckCalculationSettings(f, names_, true);
    EXPECT_EQ(f.TimeStp, "1");
    EXPECT_EQ(f.combo[6], "hr");
    f.TimeStp = "3600";
    f.combo[6] = "sec";
    CheckCalculationSettings(f, names_, true);
    EXPECT_EQ(f.TimeStp, "3600");
    // Without water quality nothing is adjusted.
    f.TimeStp = "2";
    f.combo[6] = "hr";
    CheckCalculationSettings(f, names_, false);
    EXPECT_EQ(f.TimeStp, "2");
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(CalcSettingsTest, OkStoresTheFilesAndNames) {
    ControlsLoaded = true;
    PeriodControl = 1;
    LastControlTime = 10;
    ControlRules.ReDim(0, 1);
    ControlRules[1].RuleText = "LINK P1 CLOSED AT TIME 6";
    EngineIniFields f = ExampleFields();
    f.HFinish = "48";
    f.Boutput = "TOWN";
    f.HOutput = "TOWN";
    EXPECT_EQ(StoreCalculationSettings(f, names_), SettingsOutcome::kRun);
    EXPECT_FALSE(DialogCancelled);
    EXPECT_EQ(HydraulicMode, 2);
    EXPECT_EQ(EnginePageSize, 55);
    EXPECT_EQ(AppObject().Files().OUTfile, "TOWN.OUT");
    EXPECT_EQ(AppObject().Files().HBIfile, "TOWN.HBI");
    EXPECT_EQ(AppObject().Files().STFfile, "TOWN.STT");
    EXPECT_TRUE(ExpandedControlsWritten);
    EXPECT_TRUE(fs::exists(dir_ / "TOWN.STT"));
    EXPECT_TRUE(fs::exists(dir_ / "P96TMP.PRO"));
    EXPECT_TRUE(fs::exists(dir_ / "QORSIM.INI"));
    EXPECT_EQ(ControlRules.UBound(), 1);
    // The name probes leave nothing behind.
    EXPECT_FALSE(fs::exists(dir_ / "TOWN.tmp"));

    // A declined overwrite: no run, and the temporary files go again.
    WriteFileBytes(dir_ / "TOWN.OUT", "earlier results");
    AppObject().Files().STFfile = "TOWN.STF";
    ui_.msgBoxAnswers.push_back(vbNo);
    EXPECT_EQ(StoreCalculationSettings(f, names_), SettingsOutcome::kCancelled);
    EXPECT_TRUE(DialogCancelled);
    EXPECT_FALSE(fs::exists(dir_ / "TOWN.STT"));
    EXPECT_FALSE(fs::exists(dir_ / "P96TMP.PRO"));
    EXPECT_TRUE(fs::exists(dir_ / "TOWN.OUT"));
    EXPECT_TRUE(fs::exists(dir_ / "TOWN.STF"));
}

TEST_F(CalcSettingsTest, NoHydraulicCalculationWritesNoTemporaryFiles) {
    ControlsLoaded = true;
    PeriodControl = 1;
    WriteFileBytes(dir_ / "OLD.HBI", "hydraulics");
    EngineIniFields f = ExampleFields();
    f.option = kOptionNone;
    f.HOutput = "OLD";
    EXPECT_EQ(StoreCalculationSettings(f, names_), SettingsOutcome::kRun);
    EXPECT_EQ(HydraulicMode, 0);
    EXPECT_FALSE(fs::exists(dir_ / "TOWN.STT"));
    EXPECT_FALSE(fs::exists(dir_ / "P96TMP.PRO"));
    EXPECT_EQ(AppObject().Files().STFfile, "TOWN.STF");
    EXPECT_NE(ReadFileBytes(dir_ / "QORSIM.INI").find("HYDRAULICS USE   OLD.HBI"), std::string::npos);
}

TEST_F(CalcSettingsTest, ANameThatCannotBeMadeKeepsTheDialogOpen) {
    EngineIniFields f = ExampleFields();
    f.Boutput = "../outside";
    std::string focus;
    EXPECT_EQ(StoreCalculationSettings(f, names_, &focus), SettingsOutcome::kStayOpen);
    EXPECT_EQ(focus, "Boutput");
    EXPECT_TRUE(DialogCancelled);
    EXPECT_EQ(ui_.messages.size(), 1u);
    EXPECT_FALSE(fs::exists(dir_ / "QORSIM.INI"));

    // The project's own controls file with the extension STT is never overwritten.
    ControlsLoaded = true;
    PeriodControl = 1;
    fs::copy_file(dir_ / "TOWN.STF", dir_ / "OWN.STT");
    const std::string own = ReadFileBytes(dir_ / "OWN.STT");
    AppObject().Files().STFfile = "OWN.STT";
    f = ExampleFields();
    EXPECT_EQ(StoreCalculationSettings(f, names_), SettingsOutcome::kRun);
    EXPECT_EQ(ReadFileBytes(dir_ / "OWN.STT"), own);
    EXPECT_EQ(AppObject().Files().STFfile, "P96TMP.STT");
}

}  // namespace
}  // namespace pelmo::test
