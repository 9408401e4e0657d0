// The calculation settings dialog without its window: the calculation-kind rule, the checks
// of OK in their order, and what OK stores (files, names, the periodic expansion).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "calc/calc_settings.h"
#include "calc/calc_test_util.h"
#include "calc/periodic_controls.h"
#include "platform/profile.h"
#include "platform/recording_ui.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

class CalcSettingsTest : public CalcTest {
protected:
    // The folder starts without QORSIM.INI, so its presence later in a test shows that storing the
    // settings got as far as writing it.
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
    // Records the messages shown and answers questions from msgBoxAnswers, so a test queues its
    // answer before the call that asks.
    ScopedRecordingUi ui_;
    fs::path dir_;
    TimeUnitNames names_;
};

// The kind is worked out from the fields, and the call may also fill fields in: for a single
// moment it sets the moment, the report start and the report unit.
TEST_F(CalcSettingsTest, CalculationKindFollowsStartAndEnd) {
    EngineIniFields f;
    EXPECT_EQ(CalculationKindOf(f), kOptionNone);
    f.HStart = "0";
    f.HFinish = "24";
    EXPECT_EQ(CalculationKindOf(f), kOptionFrom);
    // The blank matters: \" 0\" must count as equal to \"0\", which a plain text comparison would
    // miss, and the stored moment comes out without it.
    f.HFinish = " 0";
    f.combo[1] = "min";
    EXPECT_EQ(CalculationKindOf(f), kOptionTime);
    EXPECT_EQ(f.Tijdstip, "0");
    EXPECT_EQ(f.RStart, "0");
    EXPECT_EQ(f.combo[2], "min");
}

// Each case spoils the example fields in one way and expects the number of the check that refuses,
// 0 for none. An empty message in the table means the wording is not compared, though one message
// must still appear.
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
         "Report, Starting time report: Starting time report is not\n\rinside calculation period."},
        {"report start below the start",
         [](EngineIniFields& f) {
             // The report start of 1 lies before the period 2 to 24, so the lower bound is tested
             // here as the upper one is by 25.
             f.HStart = "2";
             f.RStart = "1";
         },
         1, "RStart", ""},
        {"a start after the end fails whatever the report start",
         [](EngineIniFields& f) {
             // With the end at 24, a period starting at 30 contains no moment at all, so even a
             // report start equal to the start is refused.
             f.HStart = "30";
             f.RStart = "30";
         },
         1, "RStart", ""},
        {"None without the hydraulics file, even with an empty name",
         [](EngineIniFields& f) {
             // Without a hydraulic calculation the run depends on a stored hydraulics file, so an
             // empty name is refused as a missing file and not let through as nothing to check.
             f.option = kOptionNone;
             f.HOutput = "";
         },
         4, "HOutput", "Report, Hydraulic solution file name: Hydraulic output file does not exist."},
        {"a unit list naming no unit: Combo2 is checked whatever the option",
         [](EngineIniFields& f) { f.combo[2] = "week"; }, 5, "Combo2",
         "Calculation period, Time unit: Select hour, min, sec or day\n\rfor calculation period!"},
        {"Combo3 is never checked", [](EngineIniFields& f) { f.combo[3] = "week"; }, 0, "", ""},
        {"Combo7", [](EngineIniFields& f) { f.combo[7] = ""; }, 5, "Combo7",
         "Water quality, Minimum age unit: Select hour, min, sec or day\n\rfor minimum age!"},
        {"page length 10", [](EngineIniFields& f) { f.PagSize = "10"; }, 6, "PagSize",
         "Report, Page length: Page length must be\n\rbetween 11 and 255"},
        {"page length 11", [](EngineIniFields& f) { f.PagSize = "11"; }, 0, "", ""},
        {"page length 255", [](EngineIniFields& f) { f.PagSize = "255"; }, 0, "", ""},
        {"page length 256", [](EngineIniFields& f) { f.PagSize = "256"; }, 6, "PagSize", ""},
        {"page length no number", [](EngineIniFields& f) { f.PagSize = "abc"; }, 6, "PagSize", ""},
        {"an extension in the hydraulics name", [](EngineIniFields& f) { f.HOutput = "a.b"; }, 7, "HOutput",
         "Report, Hydraulic solution file name: Do not enter extension."},
        {"an extension in the results name", [](EngineIniFields& f) { f.Boutput = "a.OUT"; }, 8, "Boutput",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh fields for each case, because a change left over from an earlier one could trip a
        // different check first.
        EngineIniFields f = ExampleFields();
        c.change(f);
        ui_.Clear();
        const SettingsRefusal r = CheckCalculationSettings(f, names_, false);
        EXPECT_EQ(r.check, c.check);
        EXPECT_EQ(r.field, c.field);
        // Only check 1 sets reportTab. Checks 4, 6 and 7 leave it false although their messages
        // also start with \"Report\".
        EXPECT_EQ(r.reportTab, c.check == 1);
        // Exactly one message for a refusal: checking stops at the first failure and does not
        // collect the rest.
        ASSERT_EQ(ui_.messages.size(), c.check ? 1u : 0u);
        if (!c.message.empty()) {
            EXPECT_EQ(ui_.messages[0].prompt, c.message);
        }
    }
}

// The third argument turns the water quality part on. The fields are passed to be changed, so a
// step that is too long is corrected in place instead of being refused.
TEST_F(CalcSettingsTest, QualityStepNeverExceedsTheHydraulicStep) {
    EngineIniFields f = ExampleFields();
    // The hydraulic step of the example is one hour, so 2 hr is cut to 1 hr.
    f.TimeStp = "2";
    f.combo[6] = "hr";
    CheckCalculationSettings(f, names_, true);
    EXPECT_EQ(f.TimeStp, "1");
    EXPECT_EQ(f.combo[6], "hr");
    // 3600 sec is the same hour in another unit. It stays as typed, which shows that the steps are
    // compared as durations, not as bare numbers, and that equality is allowed.
    f.TimeStp = "3600";
    f.combo[6] = "sec";
    CheckCalculationSettings(f, names_, true);
    EXPECT_EQ(f.TimeStp, "3600");
    // Without water quality nothing is adjusted.
    f.TimeStp = "2";
    f.combo[6] = "hr";
    CheckCalculationSettings(f, names_, false);
    EXPECT_EQ(f.TimeStp, "2");
    // The correction is silent: the user gets no message about it.
    EXPECT_TRUE(ui_.messages.empty());
}

// Follows one OK that leads to a run and a second one that is declined in the same folder, so the
// second also has to clear away what the first left there.
TEST_F(CalcSettingsTest, OkStoresTheFilesAndNames) {
    ControlsLoaded = true;
    // This key in the project's settings file is what turns the expansion on; PeriodControl is not
    // set here.
    profile::WriteString((dir_ / "TOWN.ini").string(), "PERIOD", "PERIODCTRL", "1");
    LastControlTime = 10;
    ControlRules.ReDim(0, 1);
    // A decoy: this rule exists only in memory, so finding it in the written controls file would
    // mean the wrong source was expanded.
    ControlRules[1].RuleText = "LINK P1 CLOSED AT TIME 6";
    EngineIniFields f = ExampleFields();
    // With the end at 48, a rule repeated at hour 30 still falls inside the calculation and must
    // be written.
    f.HFinish = "48";
    // Names are given without extension; OUT and HBI are added when they are stored.
    f.Boutput = "TOWN";
    f.HOutput = "TOWN";
    EXPECT_EQ(StoreCalculationSettings(f, names_), SettingsOutcome::kRun);
    EXPECT_FALSE(DialogCancelled);
    EXPECT_EQ(HydraulicMode, 2);
    EXPECT_EQ(EnginePageSize, 55);
    EXPECT_EQ(AppObject().Files().OUTfile, "TOWN.OUT");
    EXPECT_EQ(AppObject().Files().HBIfile, "TOWN.HBI");
    // The project now points at the expanded controls file. TOWN.STF itself stays on disk, as the
    // end of this test checks.
    EXPECT_EQ(AppObject().Files().STFfile, "TOWN.STT");
    EXPECT_TRUE(ExpandedControlsWritten);
    // The rules of the saved controls file repeated, not those in memory.
    const std::string stt = ReadFileBytes(dir_ / "TOWN.STT");
    EXPECT_NE(stt.find("LINK P12 OPEN AT TIME  30 HOURS"), std::string::npos) << stt;
    // The blank after P1 keeps the search from matching P12, which is expected in the file.
    EXPECT_EQ(stt.find("LINK P1 "), std::string::npos) << stt;
    EXPECT_TRUE(fs::exists(dir_ / "P96TMP.PRO"));
    EXPECT_TRUE(fs::exists(dir_ / "QORSIM.INI"));
    // Expansion must not replace or extend the rules being edited in memory.
    EXPECT_EQ(ControlRules.UBound(), 1);
    // The name probes leave nothing behind.
    EXPECT_FALSE(fs::exists(dir_ / "TOWN.tmp"));

    // A declined overwrite: no run, and the temporary files go again.
    WriteFileBytes(dir_ / "TOWN.OUT", "earlier results");
    // The first OK left this at TOWN.STT. Put back, the second OK starts from the saved controls
    // file again and not from a generated one.
    AppObject().Files().STFfile = "TOWN.STF";
    ui_.msgBoxAnswers.push_back(vbNo);
    EXPECT_EQ(StoreCalculationSettings(f, names_), SettingsOutcome::kCancelled);
    EXPECT_TRUE(DialogCancelled);
    EXPECT_FALSE(fs::exists(dir_ / "TOWN.STT"));
    EXPECT_FALSE(fs::exists(dir_ / "P96TMP.PRO"));
    EXPECT_TRUE(fs::exists(dir_ / "TOWN.OUT"));
    // Clearing away the temporary files must stop at the generated ones and leave the saved
    // controls file.
    EXPECT_TRUE(fs::exists(dir_ / "TOWN.STF"));
}

// The periodic switch is on both in memory and in the file, so the missing temporary files can
// only be due to the option None.
TEST_F(CalcSettingsTest, NoHydraulicCalculationWritesNoTemporaryFiles) {
    ControlsLoaded = true;
    PeriodControl = 1;
    profile::WriteString((dir_ / "TOWN.ini").string(), "PERIOD", "PERIODCTRL", "1");
    // The file must exist: with None chosen, a missing hydraulics file is refused by check 4
    // before anything is stored.
    WriteFileBytes(dir_ / "OLD.HBI", "hydraulics");
    EngineIniFields f = ExampleFields();
    f.option = kOptionNone;
    f.HOutput = "OLD";
    EXPECT_EQ(StoreCalculationSettings(f, names_), SettingsOutcome::kRun);
    EXPECT_EQ(HydraulicMode, 0);
    EXPECT_FALSE(fs::exists(dir_ / "TOWN.STT"));
    EXPECT_FALSE(fs::exists(dir_ / "P96TMP.PRO"));
    EXPECT_EQ(AppObject().Files().STFfile, "TOWN.STF");
    // The settings file tells the engine to use the old hydraulics instead of saving new ones.
    EXPECT_NE(ReadFileBytes(dir_ / "QORSIM.INI").find("HYDRAULICS USE   OLD.HBI"), std::string::npos);
}

TEST_F(CalcSettingsTest, ANameThatCannotBeMadeKeepsTheDialogOpen) {
    EngineIniFields f = ExampleFields();
    f.Boutput = "../outside";
    // The last argument is optional and receives the name of the field the dialog should return
    // to.
    std::string focus;
    EXPECT_EQ(StoreCalculationSettings(f, names_, &focus), SettingsOutcome::kStayOpen);
    EXPECT_EQ(focus, "Boutput");
    // The flag is set here as well, although the dialog stays open: it says that no run follows,
    // not that the dialog closed.
    EXPECT_TRUE(DialogCancelled);
    EXPECT_EQ(ui_.messages.size(), 1u);
    EXPECT_FALSE(fs::exists(dir_ / "QORSIM.INI"));

    // The project's own controls file with the extension STT is never overwritten.
    ControlsLoaded = true;
    profile::WriteString((dir_ / "TOWN.ini").string(), "PERIOD", "PERIODCTRL", "1");
    fs::copy_file(dir_ / "TOWN.STF", dir_ / "OWN.STT");
    const std::string own = ReadFileBytes(dir_ / "OWN.STT");
    // The expanded file normally takes the project's name for the controls with the extension STT,
    // which here would be OWN.STT itself. The fallback is P96TMP.STT.
    AppObject().Files().STFfile = "OWN.STT";
    // Starts again from the example, since the refused results name is still in the fields.
    f = ExampleFields();
    EXPECT_EQ(StoreCalculationSettings(f, names_), SettingsOutcome::kRun);
    EXPECT_EQ(ReadFileBytes(dir_ / "OWN.STT"), own);
    EXPECT_EQ(AppObject().Files().STFfile, "P96TMP.STT");
}

// The engine runs the files as saved: the periodic switches of the settings file and the rules
// of the controls file decide the expansion, whatever the switches and rules in memory say (a
// change the user chose not to save before the run).
TEST_F(CalcSettingsTest, PeriodicRulesAreExpandedAsSaved) {
    ControlsLoaded = true;
    ControlRules.ReDim(0, 1);
    ControlRules[1].RuleText = "LINK P1 CLOSED AT TIME 6";
    LastControlTime = 6;
    const std::string ini = (dir_ / "TOWN.ini").string();
    struct Case {
        int32_t inMemory;
        const char* saved;  // PERIODCTRL as the file holds it; nullptr: no key
        bool expanded;
    };
    // The expected result follows the saved column alone: in memory 1 with saved 0 gives no
    // expansion, in memory 0 with saved 1 gives one. A missing key counts as off.
    const Case cases[] = {{1, nullptr, false}, {1, "0", false}, {0, "1", true}, {1, "1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.inMemory) + " " + (c.saved ? c.saved : "none"));
        PeriodControl = c.inMemory;
        // The settings file lives on between the cases, so the case without a key has to delete it
        // explicitly.
        if (c.saved)
            profile::WriteString(ini, "PERIOD", "PERIODCTRL", c.saved);
        else
            profile::DeleteKey(ini, "PERIOD", "PERIODCTRL");
        // An expanded case leaves TOWN.STT here, which would then be taken as the source of the
        // next one.
        AppObject().Files().STFfile = "TOWN.STF";
        EngineIniFields f = ExampleFields();
        f.HFinish = "48";
        ASSERT_EQ(StoreCalculationSettings(f, names_), SettingsOutcome::kRun);
        EXPECT_EQ(ExpandedControlsWritten, c.expanded);
        EXPECT_EQ(fs::exists(dir_ / "P96TMP.PRO"), c.expanded);
        EXPECT_EQ(fs::exists(dir_ / "TOWN.STT"), c.expanded);
        EXPECT_EQ(AppObject().Files().STFfile, c.expanded ? "TOWN.STT" : "TOWN.STF");
        // The command must name the temporary project exactly when one was written; otherwise the
        // engine would read the unexpanded rules, or a project file that does not exist.
        EXPECT_EQ(BuildEngineCommand("$").args[0],
                  (dir_ / (c.expanded ? "P96TMP.PRO" : "TOWN.PRO")).string());
        if (c.expanded) {
            const std::string stt = ReadFileBytes(dir_ / "TOWN.STT");
            EXPECT_NE(stt.find("LINK P12 OPEN AT TIME  30 HOURS"), std::string::npos) << stt;
            EXPECT_EQ(stt.find("LINK P1 "), std::string::npos) << stt;
        }
        // Each case must start without the files of the one before, or an unexpanded case would
        // find them and fail. Removing a file that is not there is no error, so one list serves
        // both outcomes.
        for (const char* made : {"P96TMP.PRO", "TOWN.STT", "QORSIM.INI"}) fs::remove(dir_ / made);
        ExpandedControlsWritten = false;
    }
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
}

// The files a run writes are looked at before the question to overwrite them: a folder under
// such a name is refused by name, the dialog kept on that name; a write-protected file is said
// in the question, and Yes replaces it knowingly.
TEST_F(CalcSettingsTest, WhatStandsUnderTheRunsNamesIsToldBeforeTheQuestion) {
    EngineIniFields f = ExampleFields();
    f.Boutput = "TOWN";
    f.HOutput = "TOWN";
    struct Case {
        const char* what;
        const char* folder;  // made a folder
        std::string focus;
    };
    // The hydraulics folder is named in lower case while the run would write TOWN.HBI: the clash
    // is found whatever the case of the letters.
    for (const Case& c :
         {Case{"results", "TOWN.OUT", "Boutput"}, Case{"hydraulics", "town.hbi", "HOutput"}}) {
        SCOPED_TRACE(c.what);
        fs::create_directory(dir_ / c.folder);
        ui_.Clear();
        std::string focus;
        EXPECT_EQ(StoreCalculationSettings(f, names_, &focus), SettingsOutcome::kStayOpen);
        EXPECT_EQ(focus, c.focus);
        ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
        // The message gives the name as it stands on disk, town.hbi and not TOWN.HBI, so the user
        // can find it.
        EXPECT_EQ(ui_.messages[0].prompt, std::string(c.folder) + " " + Str(2470) + "\r\n" + Str(2279));
        EXPECT_FALSE(fs::exists(dir_ / "QORSIM.INI"));
        // Works because the folder is empty, and leaves the next case with its own obstacle only.
        fs::remove(dir_ / c.folder);
    }
    // Write-protected results and hydraulics: named in the question; No keeps them.
    for (const char* name : {"TOWN.OUT", "TOWN.HBI"}) {
        WriteFileBytes(dir_ / name, "earlier");
        // Replaces the permissions altogether, so nobody may write. The content has to be written
        // before this.
        fs::permissions(dir_ / name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    ui_.Clear();
    ui_.msgBoxAnswers.push_back(vbNo);
    EXPECT_EQ(StoreCalculationSettings(f, names_), SettingsOutcome::kCancelled);
    ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
    const std::string& asked = ui_.messages[0].prompt;
    for (const char* name : {"TOWN.OUT", "TOWN.HBI"}) {
        EXPECT_NE(asked.find(StrFilled(2280, {name})), std::string::npos) << asked;
        EXPECT_EQ(ReadFileBytes(dir_ / name), "earlier");
    }
    // The notice about protection comes ahead of this text, so it is read before the user answers.
    EXPECT_LT(asked.find(StrFilled(2280, {"TOWN.OUT"})), asked.find(Str(1676)));
    // With a protected file the second button, No, is the default, so pressing Enter by habit does
    // not replace it.
    EXPECT_EQ(ui_.messages[0].style, vbYesNo | vbExclamation | vbDefaultButton2);
    // A writable one is not called protected.
    fs::permissions(dir_ / "TOWN.OUT", fs::perms::owner_write, fs::perm_options::add);
    ui_.Clear();
    ui_.msgBoxAnswers.push_back(vbNo);
    StoreCalculationSettings(f, names_);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt.find(StrFilled(2280, {"TOWN.OUT"})), std::string::npos);
    EXPECT_NE(ui_.messages[0].prompt.find(StrFilled(2280, {"TOWN.HBI"})), std::string::npos);
    // Neither protected: the question as it always was, Yes the answer Enter gives.
    fs::permissions(dir_ / "TOWN.HBI", fs::perms::owner_write, fs::perm_options::add);
    ui_.Clear();
    ui_.msgBoxAnswers.push_back(vbNo);
    StoreCalculationSettings(f, names_);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt.find(StrFilled(2280, {"TOWN.HBI"})), std::string::npos);
    EXPECT_EQ(ui_.messages[0].style, vbYesNo | vbExclamation);
}

}  // namespace
}  // namespace pelmo::test
