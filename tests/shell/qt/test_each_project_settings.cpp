// A project's settings are its own, met the way a user meets them: every setting of the
// project's settings file changed in one project, another project opened through File > Open
// (its settings file missing, or lacking a key), the save question of the first answered No.
// The second shows what a fresh start on it shows, key by key for every key the settings file
// keeps; the first keeps the settings as saved. And Calculate > Start after No runs the rules
// as saved, periodic or not.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "editors/qt/ctrl_set_form.h"
#include "files/project_settings.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/fixed_string.h"
#include "model/model_state.h"
#include "platform/profile.h"
#include "platform/qt/modal_script.h"
#include "shell/qt/project_windows_test.h"
#include "support/test_env.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;
using Settings = std::map<std::string, std::string>;  // "section/key" -> the text written

class EachProjectSettingsTest : public test::ProjectWindowsTest {
protected:
    void SetUp() override {
        ProjectWindowsTest::SetUp();
        a_ = dir_;
        b_ = SampleCopy("b");
        fs::remove(a_ / "TOWN.ini");
        fs::remove(b_ / "TOWN.ini");
        main_ = StartWorkbench("");
        ASSERT_TRUE(main_);
    }
    // The open project's settings as they stand: every key the settings file keeps, in the
    // writer's words.
    static Settings Now() {
        Settings now;
        for (const ProjectSettingValue& v : ProjectSettingValues(ProjectView()))
            now[v.section + "/" + v.key] = v.value;
        return now;
    }
    // A value the reader takes as another: each number of a list changed (-1 to 0, 0 to 1, the
    // largest colour one down, any other one up).
    static std::string Changed(const std::string& value) {
        std::string out, word;
        auto flush = [&out](const std::string& w) {
            const double n = ParseStoredNumber(w);
            const double m = n == -1 ? 0 : n == 0 ? 1 : n == 0xFFFFFF ? n - 1 : n + 1;
            char text[32];
            std::snprintf(text, sizeof text, "%.9g", m);
            out += (out.empty() ? "" : ",") + std::string(text);
        };
        for (char c : value + ",") {
            if (c == ',') {
                flush(word);
                word.clear();
            } else if (c != ' ') {
                word += c;
            }
        }
        return out;
    }
    // A settings file holding the values, all but `without`.
    static void WriteSettings(const fs::path& folder, const Settings& values,
                              const std::string& without = "") {
        fs::remove(folder / "TOWN.ini");
        for (const auto& [where, value] : values) {
            if (where == without) continue;
            const std::size_t slash = where.find('/');
            profile::WriteString((folder / "TOWN.ini").string(), where.substr(0, slash),
                                 where.substr(slash + 1), value);
        }
    }
    static Settings ChangedAll(const Settings& values) {
        Settings changed;
        for (const auto& [where, value] : values) changed[where] = Changed(value);
        return changed;
    }
    // File > Open of the folder's TOWN.PRO; a save question on the way answered `answer`.
    void Open(const fs::path& folder, int32_t answer = 0) {
        if (answer != 0) AnswerMessage(answer);
        OpenThroughMenu(folder / "TOWN.PRO");
        ASSERT_EQ(ModalScript::Pending(), 0) << Messages();
        ASSERT_EQ(AppObject().Status, 1);
        ASSERT_EQ(AppObject().Files().Path(), folder.string() + "/");
    }
    // Each key of `got` against `expected`, named.
    static void ExpectSame(const Settings& got, const Settings& expected, const std::string& when) {
        ASSERT_EQ(got.size(), expected.size()) << when;
        for (const auto& [where, value] : expected) {
            const auto it = got.find(where);
            ASSERT_NE(it, got.end()) << when << ": " << where;
            EXPECT_EQ(it->second, value) << when << ": " << where;
        }
    }
    // Edit > Controls: the periodic box turned over, OK.
    void TurnPeriodicRulesOver() {
        ModalScript::Push([](QDialog* d) {
            auto* form = dynamic_cast<CtrlSetForm*>(d);
            ASSERT_TRUE(form);
            form->chkPeriodCtrl->click();
            form->OK->click();
        });
        Choose("mnuEdit", "mnuEditControls");
        ASSERT_EQ(ModalScript::Pending(), 0);
    }
    bool PeriodicBoxShownTicked() {
        bool ticked = false;
        ModalScript::Push([&ticked](QDialog* d) {
            auto* form = dynamic_cast<CtrlSetForm*>(d);
            ASSERT_TRUE(form);
            ticked = form->chkPeriodCtrl->isChecked();
            form->Cancel->click();
        });
        Choose("mnuEdit", "mnuEditControls");
        return ticked;
    }

    fs::path a_, b_;
};

// Every setting the settings file keeps, changed in A (its file written with other values and
// then the periodic box turned over in Edit > Controls), then B without a settings file opened
// and A's save declined: B shows the fresh start's settings, A's file the ones saved.
TEST_F(EachProjectSettingsTest, AProjectWithoutASettingsFileStartsFromTheDefaults) {
    Open(b_);
    const Settings fresh = Now();
    // The settings file's keys, as the writer knows them: the map's and the periodic switches.
    ASSERT_TRUE(fresh.count("Map/NodeLegend"));
    ASSERT_TRUE(fresh.count("PERIOD/PERIODCTRL"));
    ASSERT_TRUE(fresh.count("PERIOD/SKIPNULL"));
    ASSERT_FALSE(PeriodicBoxShownTicked());

    // Every setting but the periodic rules changed in A's file; those ticked in Edit > Controls.
    Settings changed = ChangedAll(fresh);
    changed["PERIOD/PERIODCTRL"] = fresh.at("PERIOD/PERIODCTRL");
    WriteSettings(a_, changed);
    Open(a_);
    ASSERT_FALSE(PeriodicBoxShownTicked());
    const std::string aIni = (a_ / "TOWN.ini").string();
    std::map<std::string, std::string> savedPeriod;
    for (const char* key : {"PERIODCTRL", "SKIPNULL"})
        savedPeriod[key] = profile::GetString(aIni, "PERIOD", key, "");
    TurnPeriodicRulesOver();
    ASSERT_TRUE(ProjectModified);
    const Settings inA = Now();
    // Each change took: the sweep changes every setting.
    for (const auto& [where, value] : fresh) EXPECT_NE(inA.at(where), value) << "not changed in A: " << where;

    fs::remove(b_ / "TOWN.ini");  // a copied folder: no settings file yet
    const std::string aSaved = test::ReadFileBytes(aIni);
    messages_.clear();
    Open(b_, vbNo);
    ASSERT_EQ(messages_.size(), 1u);  // the save question of A, declined
    ExpectSame(Now(), fresh, "B after A");
    EXPECT_FALSE(PeriodicBoxShownTicked());

    // A declined save wrote nothing of the change: A's file keeps the switches as saved, and
    // is as it was, byte for byte.
    for (const auto& [key, value] : savedPeriod)
        EXPECT_EQ(profile::GetString(aIni, "PERIOD", key, ""), value);
    EXPECT_EQ(test::ReadFileBytes(aIni), aSaved);

    // B's calculation runs its own files: no periodic rules, no temporary project file.
    AnswerCalculationDialog();
    Choose("mnuCalc", "mnuCalcStandard");
    ASSERT_EQ(AppObject().Status, 2) << Messages();
    const std::string out = test::ReadFileBytes(b_ / "TOWN.OUT");
    EXPECT_NE(out.find("TOWN.PRO"), std::string::npos);
    EXPECT_EQ(out.find("P96TMP"), std::string::npos);
    // B's settings file, written as B closes, holds no periodic rules either.
    Choose("mnuFile", "mnuFileClose");
    EXPECT_NE(profile::GetString((b_ / "TOWN.ini").string(), "PERIOD", "PERIODCTRL", "0"), "1");
}

// A's display settings changed (its node legend turned over in the View menu), then B opened:
// with A's data changed too and its save declined, A's settings file stays as it was, byte
// for byte, and A read again shows what its file holds; Cancel writes nothing and keeps A
// open; without a change of data nothing is asked and the settings A showed are kept.
TEST_F(EachProjectSettingsTest, ADeclinedSaveWritesNoneOfTheDisplaySettings) {
    const fs::path aIni = a_ / "TOWN.ini";
    Open(a_);
    Choose("mnuFile", "mnuFileClose");
    ASSERT_TRUE(fs::exists(aIni));
    const std::string saved = test::ReadFileBytes(aIni);
    Open(a_);
    const std::string shown = Now().at("Map/NodeLegend");
    auto turnLegendOver = [this, &shown] {
        Choose("mnuView", "mnuViewLegendNode");
        ASSERT_NE(Now().at("Map/NodeLegend"), shown);
    };
    turnLegendOver();
    ProjectModified = true;  // an edit of the network
    messages_.clear();
    AnswerMessage(vbCancel);
    Choose("mnuFile", "mnuFileOpen");
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_TRUE(ProjectModified);
    EXPECT_EQ(test::ReadFileBytes(aIni), saved);
    Open(b_, vbNo);
    EXPECT_EQ(test::ReadFileBytes(aIni), saved);
    Open(a_);
    EXPECT_EQ(Now().at("Map/NodeLegend"), shown);
    // Nothing to save: the display settings are A's to keep.
    turnLegendOver();
    messages_.clear();
    Open(b_);
    EXPECT_TRUE(messages_.empty());
    EXPECT_NE(test::ReadFileBytes(aIni), saved);
    EXPECT_NE(profile::GetString(aIni.string(), "Map", "NodeLegend", ""), shown);
}

// B's settings file lacks one key, for each key in turn: B shows what it shows after a fresh
// start (B opened after a project without a settings file), also when A, opened before it,
// had every setting changed.
TEST_F(EachProjectSettingsTest, AKeyMissingFromTheSettingsFileTakesItsDefaultWhateverCameBefore) {
    const fs::path c = SampleCopy("c");
    Open(b_);
    const Settings fresh = Now();
    const Settings changed = ChangedAll(fresh);
    int keys = 0;
    for (const auto& [missing, value] : fresh) {
        SCOPED_TRACE(missing);
        // The start: B without a file (as a fresh start shows it), then C without the key.
        fs::remove(b_ / "TOWN.ini");
        Open(b_);
        ExpectSame(Now(), fresh, "B after C");
        WriteSettings(c, changed, missing);
        Open(c);
        const Settings started = Now();
        // After A with every setting changed.
        WriteSettings(a_, changed);
        Open(a_);
        WriteSettings(c, changed, missing);
        Open(c);
        ExpectSame(Now(), started, "C without " + missing);
        ++keys;
    }
    EXPECT_EQ(keys, int(fresh.size()));
}

// Calculate > Start with a changed rule not saved, periodic rules on as saved: No calculates
// the rules of the saved controls file, repeated over the period, not the rule in memory.
TEST_F(EachProjectSettingsTest, NoCalculatesTheRulesAsSavedPeriodicOrNot) {
    Open(a_);
    // Periodic rules on, saved.
    TurnPeriodicRulesOver();
    Choose("mnuFile", "mnuFileSave");
    ASSERT_FALSE(ProjectModified);
    ASSERT_EQ(profile::GetString((a_ / "TOWN.ini").string(), "PERIOD", "PERIODCTRL", ""), "1");
    const std::string stf = test::ReadFileBytes(a_ / "TOWN.STF");
    // A rule changed in memory, its save declined, and periodic rules turned off unsaved.
    ASSERT_GE(ControlRules.UBound(), 3);
    ControlRules[3].RuleText = "LINK P12 CLOSED AT TIME 7";
    TurnPeriodicRulesOver();
    ASSERT_EQ(PeriodControl, 0);
    // The expanded controls file as the run leaves it: kept for the test by a copy taken as
    // the engine starts.
    std::string expanded;
    const auto earlierRun = ProjectDialogs().runCalculation;
    ProjectDialogs().runCalculation = [&] {
        for (const char* name : {"TOWN.STT", "P96TMP.PRO"})
            if (fs::exists(a_ / name)) expanded += test::ReadFileBytes(a_ / name);
        earlierRun();
    };
    AnswerMessage(vbNo);
    ModalScript::Push([](QDialog* d) {
        auto* form = qobject_cast<HydrForm*>(d);
        ASSERT_NE(form, nullptr);
        form->Option1[0]->click();
        form->HStart->setText("0");
        form->HFinish->setText("48");
        form->OK->click();
    });
    Choose("mnuCalc", "mnuCalcStandard");
    ProjectDialogs().runCalculation = earlierRun;
    ASSERT_EQ(AppObject().Status, 2) << Messages();
    // The saved rule at 6 h, repeated a day later; the unsaved rule at 7 h nowhere.
    EXPECT_NE(expanded.find("LINK P12 OPEN AT TIME  30 HOURS"), std::string::npos) << expanded;
    EXPECT_NE(expanded.find("TOWN.STT"), std::string::npos) << expanded;
    EXPECT_EQ(expanded.find("AT TIME 7"), std::string::npos) << expanded;
    EXPECT_EQ(expanded.find("AT TIME  7"), std::string::npos) << expanded;
    EXPECT_NE(test::ReadFileBytes(a_ / "TOWN.OUT").find("P96TMP.PRO"), std::string::npos);
    EXPECT_EQ(test::ReadFileBytes(a_ / "TOWN.STF"), stf);
    EXPECT_FALSE(fs::exists(a_ / "TOWN.STT"));
    EXPECT_FALSE(fs::exists(a_ / "P96TMP.PRO"));
    // The project's names are its own again.
    EXPECT_EQ(AppObject().Files().STFfile, "TOWN.STF");
}

}  // namespace
}  // namespace pelmo
