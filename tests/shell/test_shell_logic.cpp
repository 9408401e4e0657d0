// Unit captions, window-instance arrays, add-ins, toolbar settings and layout, the project
// title, the start-up defaults and the time bar.
#include <gtest/gtest.h>

#include <fstream>

#include "model/local_cfg.h"
#include "model/reg_settings.h"
#include "model/setting_values.h"
#include "platform/recording_ui.h"
#include "platform/ui_port.h"
#include "shell/add_ins.h"
#include "shell/form_arrays.h"
#include "shell/main_logic.h"
#include "shell/toolbars.h"
#include "shell/unit_labels.h"
#include "shell_test_util.h"
#include "support/test_env.h"

using namespace pelmo;

namespace {
// Adds nothing to the shared fixture but a name for the tests. Tests that work on the global
// model, settings or registry use it; the plain TEST cases pass in the values they need.
class ShellLogic : public pelmo::test::ShellTest {};
}  // namespace

// ---------------------------------------------------------------------------------------
// Unit captions and names

TEST_F(ShellLogic, UnitLabelsFollowTheHeadUnit) {
    clsSettings& s = AppObject().Settings();
    s.QUnits = 3;
    QualityUnit = "mg/l";
    s.Qualflag = 1;
    s.HUnits = 0;
    // Captions are derived from the settings only by this call, so each change of a setting or of
    // the language below is followed by another one.
    SetUnitLabels();
    EXPECT_EQ(UnitLabels(1), "m3/hr");
    EXPECT_EQ(UnitLabels(9), "m3/hr");
    EXPECT_EQ(LinkUnitLabels(2), "m3/hr");
    EXPECT_EQ(UnitLabels(12), "kPa");
    EXPECT_EQ(LinkUnitLabels(4), "kPa");
    // The loss per length has no setting of its own: it is the caption of the head unit with /km
    // added.
    EXPECT_EQ(LinkUnitLabels(5), "kPa/km");
    EXPECT_EQ(LinkUnitLabels(1), "mm");
    EXPECT_EQ(LinkUnitLabels(3), "m/s");
    EXPECT_EQ(UnitLabels(14), "mg/l");

    s.HUnits = 1;
    s.Qualflag = 3;  // a trace: percentages
    // SetUnitLabels does not write this entry, so a text put there by others has to survive the
    // call.
    UnitLabels(8) = "kept";
    SetUnitLabels();
    EXPECT_EQ(UnitLabels(13), "m head");
    EXPECT_EQ(LinkUnitLabels(5), "m head/km");
    // QualityUnit still holds mg/l here; for a trace it is passed over.
    EXPECT_EQ(UnitLabels(14), "%");
    EXPECT_EQ(UnitLabels(8), "kept");

    // 0 selects the Dutch texts, in which m head is mwk and the flow unit is written m3/h.
    LanguageOffset = 0;
    SetUnitLabels();
    EXPECT_EQ(UnitLabels(10), "mwk");
    EXPECT_EQ(UnitLabels(2), "m3/h");

    s.QUnits = 1;  // only code 3 carries a caption
    SetUnitLabels();
    // The old caption is emptied, so a unit that no longer applies does not stay on the screen.
    EXPECT_EQ(UnitLabels(1), "");
    s.HUnits = 2;
    // An unknown head unit throws, unlike an unknown flow unit, which only gives an empty caption.
    EXPECT_THROW(SetUnitLabels(), std::out_of_range);
}

TEST_F(ShellLogic, StatisticAndTimeUnitNamesFollowTheLanguage) {
    InitStatisticNames();
    EXPECT_EQ(StatisticNames(0), "real value");
    EXPECT_EQ(StatisticNames(3), "average value");
    LanguageOffset = 0;
    InitStatisticNames();
    // The second call replaces the four names and does not add to them, so the upper bound stays
    // 3.
    EXPECT_EQ(StatisticNames.UBound(), 3);
    EXPECT_EQ(StatisticNames(1), "minimumwaarde");

    LanguageOffset = 3000;
    ResultTimeUnit = 2;
    SetTimeUnitNames();
    EXPECT_EQ(ResultTimeUnitName, "hr");
    EXPECT_EQ(TimeUnitDay, "day");
    ResultTimeUnit = 9;  // unknown unit: the name stays
    LanguageOffset = 0;
    SetTimeUnitNames();
    EXPECT_EQ(ResultTimeUnitName, "hr");
    // Only the name of the result unit is left alone for an unknown code. The general unit names
    // are still set in the new language.
    EXPECT_EQ(TimeUnitHour, "uur");
}

// ---------------------------------------------------------------------------------------
// Window-instance arrays

TEST(FormArrays, FreeSlotsAreReusedAndTheCountOnlyGrows) {
    VArray<int> forms;
    VArray<int32_t> used;
    // The highest slot given out so far, with -1 for none.
    int32_t count = -1;
    std::vector<int32_t> slots;
    for (int i = 0; i < 4; ++i) slots.push_back(GetFreeFormIndex(forms, used, count));
    // On arrays without a size the first call gives slot 1, and the second finds slot 0 still
    // free. From then on each call adds one slot at the end.
    EXPECT_EQ(slots, (std::vector<int32_t>{1, 0, 2, 3}));
    FreeFormSlot(used, 1);
    FreeFormSlot(used, 0);
    slots.clear();
    for (int i = 0; i < 3; ++i) slots.push_back(GetFreeFormIndex(forms, used, count));
    // The lowest free slot goes first, whatever the order of freeing. The third call finds none
    // free and adds slot 4, which moves the count from 3 to 4.
    EXPECT_EQ(slots, (std::vector<int32_t>{0, 1, 4}));
    EXPECT_EQ(count, 4);
    // -1 marks a slot in use and 0 a free one.
    EXPECT_EQ(used(2), -1);
    EXPECT_EQ(used(3), -1);

    std::vector<int32_t> unloaded;
    FreeFormSlot(used, 3);
    // The callback is run only for slots in use, so the freed slot 3 is passed over. Afterwards
    // all slots are free, but the arrays and the count keep their size.
    UnloadFormArray<int>(forms, used, count, [&](int&, int32_t slot) { unloaded.push_back(slot); });
    EXPECT_EQ(unloaded, (std::vector<int32_t>{0, 1, 2, 4}));
    EXPECT_EQ(count, 4);
    for (int32_t i = 0; i <= 4; ++i) EXPECT_EQ(used(i), 0);
}

TEST(FormArrays, NeverSizedArrayGetsCountMinusOne) {
    VArray<int> forms;
    VArray<int32_t> used;
    // A count that does not match the arrays: without a size there is nothing to unload, and the
    // count is put back to -1.
    int32_t count = 3;
    int calls = 0;
    UnloadFormArray<int>(forms, used, count, [&](int&, int32_t) { ++calls; });
    EXPECT_EQ(count, -1);
    EXPECT_EQ(calls, 0);
}

// ---------------------------------------------------------------------------------------
// Add-ins

namespace {
// Writes a record of the form P10Addin|description|flag to the machine's section, where the
// defaults are. A failed ASSERT leaves only this helper: the test is marked as failed but runs on.
void PutAddIn(const std::string& name, const std::string& data) {
    ASSERT_TRUE(RegSettings().SaveSetting2(kHiveLocalMachine, "AddIns", name, data));
}
}  // namespace

TEST_F(ShellLogic, AddInsAreReadInRegistryOrder) {
    PutAddIn("Zudazidiziroroziro", "P10Addin|Supply reliability|0");
    PutAddIn("Empty", "");
    PutAddIn("Other", "p10addin|Something else|1");
    PutAddIn("Foreign", "X|not ours|1");
    InitAddIns();
    // Two of the four records count. An empty one and one with another first field are passed over
    // without ending the reading, and the first field is compared without regard to case.
    ASSERT_EQ(AddInList->Count(), 2);
    EXPECT_EQ(AddInList->Item(1)->Label, "Zudazidiziroroziro");
    EXPECT_EQ(AddInList->Item(1)->Description, "Supply reliability");
    EXPECT_FALSE(AddInList->Item(1)->Enabled);
    // Item takes a position, counted from 1, or a label. Blanks around the label do not matter.
    EXPECT_TRUE(AddInList->Item(std::string(" Other ")) != nullptr);
    EXPECT_TRUE(AddInList->Item(std::string("Other"))->Enabled);
    EXPECT_FALSE(ReliabilityAddInEnabled());

    // Switched on and saved: the user's own record reads 1, the machine's stays as it was.
    AddInList->Item(1)->Enabled = true;
    EXPECT_TRUE(SaveAddIns());
    EXPECT_EQ(RegSettings().GetSetting2(kHiveCurrentUser, "AddIns", "Zudazidiziroroziro", ""),
              "P10Addin|Supply reliability|1");
    EXPECT_EQ(RegSettings().GetSetting2(kHiveLocalMachine, "AddIns", "Zudazidiziroroziro", ""),
              "P10Addin|Supply reliability|0");
    // "Other" is as the machine has it: the user keeps no record of it.
    EXPECT_EQ(RegSettings().GetSetting2(kHiveCurrentUser, "AddIns", "Other", ""), "");
    // Read again, the user's 1 goes over the machine's 0. The entry is merged and not listed
    // twice, and it keeps its place in the machine's order.
    InitAddIns();
    EXPECT_TRUE(ReliabilityAddInEnabled());
    ASSERT_EQ(AddInList->Count(), 2);
    EXPECT_EQ(AddInList->Item(1)->Label, "Zudazidiziroroziro");
}

// The machine's records are the defaults; the user's switches are read over them, and a
// switch back to the default leaves the user no record, so a later default reaches them.
TEST_F(ShellLogic, TheUsersAddInSwitchesAreReadOverTheMachineDefaults) {
    // The machine's file as an administrator writes it by hand (the README's two lines).
    pelmo::test::WriteFileBytes(std::filesystem::path(MachineSettingsDir()) / "registry.ini",
                                "[Software\\Dovu Tervaline\\Pelmo\\1.0\\AddIns]\n"
                                "\"Zudazidiziroroziro\"=sz:\"P10Addin|Supply reliability|1\"\n");
    InitAddIns();
    EXPECT_TRUE(ReliabilityAddInEnabled());

    AddInList->Item(1)->Enabled = false;
    ASSERT_TRUE(SaveAddIns());
    EXPECT_EQ(RegSettings().GetSetting2(kHiveCurrentUser, "AddIns", "Zudazidiziroroziro", ""),
              "P10Addin|Supply reliability|0");
    // The user's record can switch off what the machine has on, not only the other way round.
    InitAddIns();
    EXPECT_FALSE(ReliabilityAddInEnabled());
    ASSERT_EQ(AddInList->Count(), 1);

    // The user's record of an add-in the machine does not list is listed after the machine's.
    ASSERT_TRUE(RegSettings().SaveSetting2(kHiveCurrentUser, "AddIns", "Mine", "P10Addin|own|1"));
    InitAddIns();
    ASSERT_EQ(AddInList->Count(), 2);
    EXPECT_EQ(AddInList->Item(2)->Label, "Mine");
    EXPECT_TRUE(AddInList->Item(2)->Enabled);

    // Switched on again, as the machine has it: the user's record goes.
    AddInList->Item(1)->Enabled = true;
    ASSERT_TRUE(SaveAddIns());
    EXPECT_EQ(RegSettings().GetSetting2(kHiveCurrentUser, "AddIns", "Zudazidiziroroziro", ""), "");
    // Had the save above left a user record with 1, it would hide this new default and the add-in
    // would still be on.
    PutAddIn("Zudazidiziroroziro", "P10Addin|Supply reliability|0");
    InitAddIns();
    EXPECT_FALSE(ReliabilityAddInEnabled());
}

TEST_F(ShellLogic, AddInFlagOnlyOneMeansOn) {
    for (const auto& [flag, on] : {std::pair{"1", true}, {"0", false}, {"", false}, {"yes", false}}) {
        // Writing under the same name replaces the record of the pass before. With an empty flag
        // the record still has its three fields, so it is read as switched off.
        PutAddIn("Zudazidiziroroziro", std::string("P10Addin|d|") + flag);
        InitAddIns();
        EXPECT_EQ(ReliabilityAddInEnabled(), on) << flag;
    }
}

TEST_F(ShellLogic, AddInsWithoutSectionKeepTheListAndShortRecordsEndTheReading) {
    InitAddIns();
    // Without a record the reliability add-in is offered, off: the menu stays hidden until
    // the user switches it on.
    ASSERT_EQ(AddInList->Count(), 1);
    EXPECT_EQ(AddInList->Item(1)->Label, kReliabilityAddIn);
    EXPECT_EQ(AddInList->Item(1)->Description, "Supply sustainability");
    EXPECT_FALSE(ReliabilityAddInEnabled());
    AddInList->add("Kept", "k");
    // With no section in the registry the list is left as it is, so the entry added by hand is
    // still there.
    LoadAddIns();
    EXPECT_EQ(AddInList->Count(), 2);

    PutAddIn("First", "P10Addin|one|1");
    PutAddIn("Short", "P10Addin|no flag");
    PutAddIn("Later", "P10Addin|three|1");
    LoadAddIns();
    // Now there is a section and the list is built anew, so Kept is gone. Short lacks its third
    // field and ends the reading there, so Later is not reached. The reliability add-in was not
    // among the records read and is added at the end.
    ASSERT_EQ(AddInList->Count(), 2);
    EXPECT_EQ(AddInList->Item(1)->Label, "First");
    EXPECT_EQ(AddInList->Item(2)->Label, kReliabilityAddIn);
}

TEST_F(ShellLogic, DuplicateAddInIsRefusedWithAMessage) {
    ScopedRecordingUi ui;
    ColAddins list;
    EXPECT_NE(list.add("A", "first"), nullptr);
    // A refused duplicate gives a null pointer, so a caller must check the result before using it.
    EXPECT_EQ(list.add("A", "second"), nullptr);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].prompt, "The following AddIn already exists: A");
    EXPECT_EQ(ui.messages[0].title, "");
    EXPECT_TRUE(list.Exists(" A "));
    EXPECT_FALSE(list.Exists("a"));  // labels are compared exactly
    list.Remove("A");
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(ShellLogic, AddInsThatCannotBeWrittenAreReported) {
    AppObject().Name = "Dovu Pelmo X";
    AddInList = std::make_unique<ColAddins>();
    // The machine has no record of A, so saving it switched on needs a record in the user's own
    // settings, the place that is blocked below.
    AddInList->add("A", "a")->Enabled = true;
    // The user's registry cannot be written when the settings folder is a file.
    const std::filesystem::path folder = UserSettingsDir();
    const std::filesystem::path aside = folder.string() + ".aside";
    // The folder must exist to be renamed. A copy left aside by a broken run is removed first,
    // since a folder cannot be renamed onto one that is not empty.
    std::filesystem::create_directories(folder);
    std::filesystem::remove_all(aside);
    std::filesystem::rename(folder, aside);
    pelmo::test::WriteFileBytes(folder, "not a folder");
    ScopedRecordingUi ui;
    EXPECT_FALSE(SaveAddIns());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].prompt, "Error saving Add-ins: " + (folder / "registry.ini").string());
    EXPECT_EQ(ui.messages[0].title, "Dovu Pelmo X");
    // The file has to go before the folder can take its name back; it holds the settings as they
    // were before this test.
    std::filesystem::remove(folder);
    std::filesystem::rename(aside, folder);
}

// ---------------------------------------------------------------------------------------
// Toolbars

TEST(ToolbarSettings, TruthValues) {
    // Words are read without regard to case, and any of the numbers other than 0 is true. A text
    // that is neither gives no value, not false, so a caller can tell a bad setting from one that
    // is off.
    EXPECT_EQ(ParseTruthValue("True"), true);
    EXPECT_EQ(ParseTruthValue("false"), false);
    EXPECT_EQ(ParseTruthValue("0"), false);
    EXPECT_EQ(ParseTruthValue("1"), true);
    EXPECT_EQ(ParseTruthValue("-1"), true);
    EXPECT_EQ(ParseTruthValue("maybe"), std::nullopt);
    EXPECT_EQ(ParseTruthValue(""), std::nullopt);
}

TEST_F(ShellLogic, ToolbarSettingsReadAndWritten) {
    std::optional<ToolbarChecks> checks = ReadToolbarSettings();
    ASSERT_TRUE(checks);
    // Without stored settings everything is shown. The order is Standard, Zoom, Toolbox, Results.
    EXPECT_EQ(checks->toolbar, (std::array<bool, 4>{true, true, true, true}));
    EXPECT_TRUE(checks->statusBar);

    WriteLocalCfg("Toolbars", "ZoomVisible", "0", kConfigFileName);
    WriteLocalCfg("Toolbars", "StatusbarVisible", "False", kConfigFileName);
    checks = ReadToolbarSettings();
    ASSERT_TRUE(checks);
    EXPECT_FALSE(checks->toolbar[1]);
    EXPECT_FALSE(checks->statusBar);

    bool recentSaved = false;
    // Saving the toolbars also calls this hook, so the list of recent files is written at the same
    // moment.
    Shell().saveRecentFiles = [&] { recentSaved = true; };
    checks->toolbar[3] = false;
    EXPECT_TRUE(SaveToolbarSettings(*checks));
    EXPECT_TRUE(recentSaved);
    // The 0 written by hand above comes back as a word: saving writes all values in one notation.
    EXPECT_EQ(ReadLocalCfg("Toolbars", "ZoomVisible", "", kConfigFileName), "False");
    EXPECT_EQ(ReadLocalCfg("Toolbars", "ResultsVisible", "", kConfigFileName), "False");
    EXPECT_EQ(ReadLocalCfg("Toolbars", "StandardVisible", "", kConfigFileName), "True");

    ScopedRecordingUi ui;
    // Needed for the count of one message below, should this setting have been told before.
    ForgetToldSettings();
    WriteLocalCfg("Toolbars", "ToolboxVisible", "sometimes", kConfigFileName);
    checks = ReadToolbarSettings();
    ASSERT_TRUE(checks);
    // A value that cannot be read is told once and counts as shown, the default.
    EXPECT_TRUE(checks->toolbar[2]);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].prompt.rfind("pelmo.cfg: [Toolbars] ToolboxVisible = sometimes\r\n", 0), 0u)
        << ui.messages[0].prompt;
    ForgetToldSettings();
}

TEST(ToolbarLayoutTest, ToolbarsFollowChecksAndState) {
    // Widths in the same order as the checks. Each one differs, so a wrong sum shows which toolbar
    // was counted.
    const std::array<int32_t, 4> widths{100, 80, 60, 200};
    ToolbarChecks all;
    all.toolbar = {true, true, true, true};

    // With no project open only the standard toolbar is left, although all are checked; the checks
    // are wishes that the status can overrule.
    ToolbarLayout nothing = ComputeToolbarLayout(all, 0, widths);
    EXPECT_EQ(nothing.shown, (std::array<bool, 4>{true, false, false, false}));
    EXPECT_EQ(nothing.itemVisible, (std::array<bool, 4>{true, false, false, false}));
    EXPECT_TRUE(nothing.stripVisible);

    ToolbarLayout project = ComputeToolbarLayout(all, 1, widths);
    EXPECT_EQ(project.shown, (std::array<bool, 4>{true, true, true, false}));
    EXPECT_EQ(project.itemVisible, (std::array<bool, 4>{true, true, true, false}));
    // A toolbar starts where the shown ones before it end: zoom at 100, the toolbox at 100 + 80 =
    // 180.
    EXPECT_EQ(project.left[1], 100);
    EXPECT_EQ(project.left[2], 180);

    ToolbarChecks noStandard = all;
    noStandard.toolbar[0] = false;
    ToolbarLayout left = ComputeToolbarLayout(noStandard, 1, widths);
    EXPECT_EQ(left.left[1], 0);  // the zoom toolbar starts at the left edge
    // The first toolbar in the strip needs no separator, while the toolbox still follows another
    // one.
    EXPECT_FALSE(left.zoomSeparator);
    EXPECT_TRUE(left.toolboxSeparator);

    ToolbarChecks noZoom = all;
    noZoom.toolbar[1] = false;
    EXPECT_EQ(ComputeToolbarLayout(noZoom, 1, widths).left[2], 100);  // the toolbox moves left

    ToolbarLayout results = ComputeToolbarLayout(all, 2, widths);
    EXPECT_EQ(results.shown, (std::array<bool, 4>{true, true, false, true}));
    // With results the toolbox is hidden and takes no room, so the results toolbar starts at 100 +
    // 80 = 180 and not at 240.
    EXPECT_EQ(results.left[3], 180);

    ToolbarChecks none;
    none.toolbar = {false, false, false, false};
    none.statusBar = false;
    ToolbarLayout empty = ComputeToolbarLayout(none, 2, widths);
    // With no toolbar to show, the strip itself goes as well.
    EXPECT_FALSE(empty.stripVisible);
    EXPECT_FALSE(empty.statusBar);
}

TEST(ToolbarLayoutTest, ButtonStates) {
    // Looks up one button in the list of names and states. A name that is not found is reported as
    // a failure; a plain false would let the EXPECT_FALSE lines pass for a button that does not
    // exist.
    auto state = [](int32_t status, bool locked, bool report, const std::string& key) {
        for (const auto& [k, v] : ToolbarButtonStates(status, locked, report))
            if (k == key) return v;
        ADD_FAILURE() << key;
        return false;
    };
    EXPECT_TRUE(state(0, false, false, "Open"));
    EXPECT_FALSE(state(0, false, false, "Close"));
    // Save and Calculate need status 1 and a project that is not locked. With results (status 2)
    // they are off, even when nothing is locked.
    EXPECT_TRUE(state(1, false, false, "Save"));
    EXPECT_FALSE(state(1, true, false, "Save"));
    EXPECT_FALSE(state(2, false, false, "Save"));
    EXPECT_TRUE(state(1, false, false, "Calculate"));
    EXPECT_FALSE(state(1, true, false, "Calculate"));
    EXPECT_FALSE(state(2, false, false, "Calculate"));
    EXPECT_TRUE(state(2, false, false, "ZoomAll"));
    // Here only the report flag decides.
    EXPECT_FALSE(state(2, false, false, "Information"));
    EXPECT_TRUE(state(2, false, true, "Information"));
}

// ---------------------------------------------------------------------------------------
// Project title and the "Ready" text

TEST_F(ShellLogic, ProjectTitleJoinsTheNonEmptyLines) {
    EXPECT_EQ(GetProjectTitle(), "");
    TitleLines[1] = "A";
    TitleLines[3] = "  B  ";
    EXPECT_EQ(GetProjectTitle(), "A. B");
    TitleLines[1] = "";
    EXPECT_EQ(GetProjectTitle(), ". B");
    ClearProjectTitle();
    EXPECT_EQ(GetProjectTitle(), "");
}

TEST_F(ShellLogic, ReadyShowsTheProjectTitle) {
    ScopedRecordingUi ui;
    // Connects the status text to the project title; from here on Ready is replaced by the title
    // when there is one.
    InstallReadyTextProviders();
    SetStatusText("Ready", 0);
    EXPECT_EQ(ui.statusText, "Ready");
    TitleLines[1] = "Network North";
    SetStatusText("Ready", 0);
    EXPECT_EQ(ui.statusText, "Network North");
    SetStatusText("Something", 1);
    EXPECT_EQ(ui.statusText, "Something");
    EXPECT_EQ(ui.statusMode, 1);
    // The Dutch "Ready" is "Klaar".
    LanguageOffset = 0;
    EXPECT_EQ(Str(1440), "Klaar");
    // The text is compared with the word for Ready in the current language, without regard to
    // case, so this also shows the title.
    SetStatusText("klaar", 0);
    EXPECT_EQ(ui.statusText, "Network North");
    // The providers are global; left in place, they would put a project title in the status texts
    // of later tests.
    SetReadyTextProviders(nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------
// Start-up defaults

TEST(InitGlobalsTest, ColourChoicesGiveTheMapQuantities) {
    // Pairs of a colour choice and the map quantity it gives. Choices can share a quantity, as 1
    // and 8 share 12, so the choice cannot be found back from the quantity.
    const int32_t nodes[][2] = {{2, 13}, {3, 10}, {4, 6}, {5, 7}, {6, 8}, {7, 14}, {9, 15}, {1, 12}, {8, 12}};
    for (const auto& c : nodes) EXPECT_EQ(NodeMapParameterForChoice(c[0]), c[1]) << c[0];
    const int32_t links[][2] = {{4, 2}, {5, 3}, {7, 6}, {8, 5}, {9, 7}, {21, 1}, {27, 1}};
    for (const auto& c : links) EXPECT_EQ(LinkMapParameterForChoice(c[0]), c[1]) << c[0];
}

TEST_F(ShellLogic, InitGlobalsClearsTheModelAndFallsBackFromQualityColours) {
    std::vector<std::string> calls;
    Shell().clearModel = [&](bool) { calls.push_back("clear"); };
    Shell().initMapDefaults = [&] { calls.push_back("map"); };
    Shell().loadProjectSettings = [&](bool reload) {
        calls.push_back(reload ? "settings+recent" : "settings");
        // Stands for stored settings that ask for water-quality colours, for nodes as well as
        // links.
        NodeParamChoice = 7;
        LinkParamChoice = 27;
    };
    // Values left from an earlier project, which InitGlobals has to put back to 0 and -1.
    AppObject().Status = 2;
    GraphFormCount = 5;
    InitGlobals();
    // The order matters: the stored settings come last, so that the map defaults do not overwrite
    // them.
    EXPECT_EQ(calls, (std::vector<std::string>{"clear", "map", "settings+recent"}));
    EXPECT_EQ(AppObject().Status, 0);
    EXPECT_EQ(GraphFormCount, -1);
    EXPECT_EQ(EnginePageSize, 55);
    EXPECT_EQ(LinkGraphParameter, 5);
    // Without a quality analysis there is nothing to colour by, so choice 7 becomes 1 and 27
    // becomes 21. The quantities are derived after that: 12 and 1, not 14 for the nodes.
    EXPECT_EQ(NodeParamChoice, 1);
    EXPECT_EQ(LinkParamChoice, 21);
    EXPECT_EQ(NodeMapParameter, 12);
    EXPECT_EQ(LinkMapParameter, 1);

    // With a water-quality analysis the quality colours stay.
    AppObject().Settings().Qualflag = 1;
    // The hook sets 7 and 27 again, and the clearing hook only notes its call, so Qualflag is
    // still 1. Choice 7 now gives 14; for links 27 gives 1, just as 21 does.
    InitGlobals();
    EXPECT_EQ(NodeMapParameter, 14);
    EXPECT_EQ(LinkMapParameter, 1);
}

TEST_F(ShellLogic, DefaultColours) {
    // Values put in beforehand show which limits are cleared. The first index is the class, the
    // second the quantity.
    NodeClassLimits(0, 1) = 7;
    NodeClassLimits(3, 4) = 9;
    NodeClassLimits(3, 15) = 5;
    InitDefaultColors();
    // The lowest byte is red and the highest blue, so 0x0000FF is red, and 0x008080 is green and
    // red at half strength.
    EXPECT_EQ(NodeLegendColors(0), 0x0000FF);  // red
    EXPECT_EQ(LinkLegendColors(9), 0x008080);  // dark yellow
    EXPECT_EQ(GreyLegendColors(9), 0);
    EXPECT_EQ(SchemeBackColors(2), 0xFFFFFF);
    EXPECT_EQ(NodeClassLimits(3, 4), 0);
    EXPECT_EQ(NodeClassLimits(0, 1), 7);   // class 0 keeps its value
    EXPECT_EQ(NodeClassLimits(3, 15), 5);  // and so does node quantity 15
}

// ---------------------------------------------------------------------------------------
// Time bar

TEST_F(ShellLogic, TimeBarValues) {
    ResultStartTime = 0;
    TimeStepLength = 1;
    SimulationDuration = 24;
    // The maximum is the number of steps, not a time: 24 / 1 here, and 1 / 0.25 = 4 below.
    EXPECT_EQ(TimeScrollMaximum(), 24);
    TimeStepLength = 0.25f;
    SimulationDuration = 1;
    EXPECT_EQ(TimeScrollMaximum(), 4);

    ResultStartTime = 2;
    TimeStepLength = 1;
    SimulationDuration = 10;
    EXPECT_EQ(TimeBarValueForTime(1.5f, 0, 10), 0);  // before the start: the minimum
    EXPECT_EQ(TimeBarValueForTime(20, 0, 10), 10);   // after the end: the maximum
    // The value is the number of steps since the start: (5 - 2) / 1 = 3.
    EXPECT_EQ(TimeBarValueForTime(5, 0, 10), 3);
    // 4.5 gives 2.5 steps and goes down to 2, while 5.5 gives 3.5 and goes up to 4.
    EXPECT_EQ(TimeBarValueForTime(4.5f, 0, 10), 2);  // halves to even
    EXPECT_EQ(TimeBarValueForTime(5.5f, 0, 10), 4);
    // The duration counts from the start time, so 2 + 10 = 12 is exactly the end.
    EXPECT_EQ(TimeBarValueForTime(12, 0, 10), 10);
}

TEST_F(ShellLogic, StepValuesSkipWhatTheResultsFileDoesNotHold) {
    std::vector<std::string> calls;
    // The hooks only note that they were called, so the list shows both what is read and in which
    // order.
    Shell().loadFlowDirections = [&](int32_t step) { calls.push_back("dir" + std::to_string(step)); };
    Shell().readNodeStepValues = [&](int32_t p, int32_t) { calls.push_back("node" + std::to_string(p)); };
    Shell().readLinkStepValues = [&](int32_t p, int32_t) { calls.push_back("link" + std::to_string(p)); };
    Shell().copyReverseFlowValues = [&](int32_t) { calls.push_back("reverse"); };
    Shell().showTimeLabel = [&] { calls.push_back("label"); };

    ResultStartTime = 1;
    TimeStepLength = 0.5f;
    SetCurrentStep(3);
    EXPECT_EQ(CurrentStep, 3);
    // Steps count from 0, so step 3 lies at 1 + 3 * 0.5 = 2.5. Setting the step also refreshes the
    // time label, the first call in the list.
    EXPECT_FLOAT_EQ(CurrentTime, 2.5f);

    NodeMapParameter = 13;
    LinkMapParameter = 2;
    ReadStepValues(3);
    // Node quantity 15 is not in the results file, so no node values are read. Link quantity 7 is
    // filled through the reverse-flow hook instead of being read. The flow directions are loaded
    // for both steps, ahead of the values.
    NodeMapParameter = 15;
    LinkMapParameter = 7;
    ReadStepValues(4);
    EXPECT_EQ(calls, (std::vector<std::string>{"label", "dir3", "node13", "link2", "dir4", "reverse"}));
}
