// The calculation settings dialog on the offscreen platform, reached through Calculate > Start:
// its fields and rules, what its OK refuses and why, pastes and keys, and its Cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QToolTip>
#include <filesystem>
#include <string>
#include <vector>

#include "calc/calc_test_util.h"
#include "calc/qt/hydr_form.h"
#include "calc/qt/hydr_form_test.h"
#include "files/town_settings_variants.h"
#include "model/model_test_util.h"
#include "model/setting_values.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "support/workbench_test.h"

namespace pelmo::test {
namespace {

TEST_F(HydrFormTest, FieldsWithoutASettingsFileAndTheirRules) {
    OpenProgram(dir_ / "TOWN.PRO");
    AppObject().Settings().NumIter = 40;
    HydrForm form;
    form.Form_Resize();
    // No settings file (never calculated): a day from hour 0, reported every hour.
    EXPECT_TRUE(form.Option1[0]->isChecked());
    EXPECT_TRUE(form.HYear->isEnabled());
    EXPECT_TRUE(form.HStart->isEnabled());
    EXPECT_EQ(Text(form.HStart), "0");
    EXPECT_EQ(Text(form.HFinish), "24");
    EXPECT_EQ(Text(form.RStart), "0");
    EXPECT_EQ(Text(form.RStep), "1");
    for (int combo : {1, 3, 4, 5}) EXPECT_EQ(FromQ(form.Combo[size_t(combo)]->currentText()), "hr") << combo;
    EXPECT_EQ(Text(form.HOutput), "TOWN");
    EXPECT_EQ(Text(form.Boutput), "TOWN");
    EXPECT_EQ(Text(form.HHStep), "1");
    EXPECT_EQ(Text(form.MaxSeg), "100");
    EXPECT_EQ(Text(form.PagSize), "55");
    EXPECT_EQ(Text(form.MaxIt), "40");
    EXPECT_EQ(FromQ(form.Combo[5]->currentText()), "hr");
    // Water quality is loaded with the sample: its tab is open.
    EXPECT_TRUE(form.tabHydroform->isTabEnabled(1));

    // Coupled fields.
    form.Option1[0]->click();
    EXPECT_TRUE(form.HStart->isEnabled());
    EXPECT_FALSE(form.Tijdstip->isEnabled());
    form.HStart->setText("3");
    EXPECT_EQ(Text(form.RStart), "3");
    // The time step, typed or given another unit, leaves the report step as it stands.
    form.RStep->setText("6");
    form.Combo[5]->setCurrentText(ToQ(TimeUnitHour));
    QTest::keyClicks(form.HHStep, "5");
    form.Combo[3]->setCurrentText(ToQ(TimeUnitMinute));
    emit form.Combo[3]->activated(form.Combo[3]->currentIndex());
    EXPECT_EQ(Text(form.HHStep), "15");
    EXPECT_EQ(Text(form.RStep), "6");
    EXPECT_EQ(FromQ(form.Combo[5]->currentText()), "hr");
    form.Option1[1]->click();
    form.Tijdstip->setText("7");
    EXPECT_EQ(Text(form.RStart), "7");

    // Ctrl+Tab skips a disabled page and wraps.
    form.tabHydroform->setTabEnabled(1, false);
    form.tabHydroform->setCurrentIndex(0);
    form.Form_KeyDown(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(form.tabHydroform->currentIndex(), 2);
    form.Form_KeyDown(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(form.tabHydroform->currentIndex(), 0);
    form.Form_KeyDown(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form.tabHydroform->currentIndex(), 0);
}

TEST_F(HydrFormTest, ASettingsFileFillsTheFieldsAndChoosesTheKind) {
    OpenProgram(dir_ / "TOWN.PRO");
    WriteFileBytes(dir_ / "qorsim.ini",
                   "[GENERAL]\r\nSTART 5 MIN\r\nSTOP 5 MIN\r\n[REPORT]\r\nSTATUS FULL\r\nPAGESIZE 60\r\n");
    HydrForm form;
    form.Form_Resize();
    EXPECT_TRUE(form.Option1[1]->isChecked());
    EXPECT_EQ(Text(form.Tijdstip), "5");
    EXPECT_EQ(FromQ(form.Combo[2]->currentText()), "min");
    EXPECT_EQ(Text(form.PagSize), "60");
    EXPECT_EQ(form.cboStatusInfo->currentIndex(), 2);
}

TEST_F(HydrFormTest, SettingsTheFieldsCannotHoldAreToldAndTheDialogShowsWhatItWrites) {
    OpenProgram(dir_ / "TOWN.PRO");
    ForgetToldSettings();
    WriteFileBytes(dir_ / "QORSIM.INI",
                   "[GENERAL]\r\nSTART 1e400 HOURS\r\nSTOP 86400 SEC\r\nTRIALS 99999\r\nACCURACY nan .02\r\n"
                   "[REPORT]\r\nPAGESIZE 60\r\n");
    std::vector<std::string> messages;
    PushMessageAnswer(messages);
    bool shown = false;
    ModalScript::Push([&](QDialog* d) {
        auto* form = qobject_cast<HydrForm*>(d);
        ASSERT_NE(form, nullptr);
        shown = true;
        // Each field of a refused line keeps what it showed: that is what OK writes.
        EXPECT_EQ(Text(form->HStart), "");
        EXPECT_EQ(Text(form->HFinish), "");
        EXPECT_EQ(Text(form->MaxIt), "40");
        EXPECT_EQ(Text(form->Qacc), "0.01");
        EXPECT_EQ(Text(form->Hacc), "0.01");
        EXPECT_EQ(Text(form->PagSize), "60");
        // A time typed beyond the field is refused with the reason; nothing ends.
        form->Option1[0]->click();
        form->HStart->setText("0");
        form->HFinish->setText("86400");
        form->Combo[1]->setCurrentText("sec");
        PushMessageAnswer(messages);
        form->OK->click();
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(form->HFinish->hasFocus() || !form->isActiveWindow());
        form->Cancel->click();
    });
    StartFromMenu();
    EXPECT_TRUE(shown);
    EXPECT_EQ(ModalScript::Pending(), 0);
    // The lines the engine would refuse, in one message, each with why in the engine's words.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(
        messages[0],
        "Error in line 2 of QORSIM.INI:\nSTART 1e400 HOURS\nA time from 0 to 32767 of its unit is expected."
        "\n\nError in line 3 of QORSIM.INI:\nSTOP 86400 SEC\nA time from 0 to 32767 of its unit is "
        "expected.\n\nError in line 4 of QORSIM.INI:\nTRIALS 99999\nA number of trials from 1 to 32767 is "
        "expected.\n\nError in line 5 of QORSIM.INI:\nACCURACY nan .02\nA number is expected.");
    EXPECT_EQ(messages[1],
              "Calculation period, through: A time must be a whole number from 0 to 32767 of its unit.");
    EXPECT_TRUE(DialogCancelled);
    EXPECT_TRUE(main_->menuBar()->isEnabled());
    // Told once: the dialog opened again says nothing.
    messages.clear();
    ModalScript::PushReject();
    StartFromMenu();
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_TRUE(messages.empty());
}

// The sample's engine settings file with a keyword misspelt, given twice, or a line of no
// meaning: Calculate > Start tells the line with its file and why, as the engine would
// (tests/engine), and the file stays as it was until OK writes the dialog's fields.
TEST_F(HydrFormTest, ALineTheEngineWouldRefuseIsToldWhenTheDialogOpens) {
    for (const TownVariant& v : TownSettingsVariants()) {
        if (std::string(v.file) != "QORSIM.INI") continue;
        SCOPED_TRACE(v.what);
        fs::copy_file(SampleProjectDir() / "QORSIM.INI", dir_ / "QORSIM.INI",
                      fs::copy_options::overwrite_existing);
        v.make(dir_);
        const std::string before = ReadFileBytes(dir_ / "QORSIM.INI");
        OpenProgram(dir_ / "TOWN.PRO");
        ForgetToldSettings();
        std::vector<std::string> messages;
        PushMessageAnswer(messages);
        ModalScript::PushReject();
        StartFromMenu();
        EXPECT_EQ(ModalScript::Pending(), 0);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind("Error in line " + std::to_string(v.line) + " of QORSIM.INI:\n", 0), 0u)
            << messages[0];
        EXPECT_NE(messages[0].find(v.told), std::string::npos) << messages[0];
        EXPECT_EQ(ReadFileBytes(dir_ / "QORSIM.INI"), before);
        main_.reset();
    }
}

// Ctrl+V into a box of the dialog: the clipboard's text, its line end dropped.
void Paste(QLineEdit* box, const std::string& text) {
    QGuiApplication::clipboard()->setText(ToQ(text + "\r\n"));
    box->setFocus();
    box->selectAll();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
    QApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
    QApplication::sendEvent(box, &release);
}

// OK refuses, field by field and with the reason, what the engine would refuse in the
// settings file it writes (the limits it reads the file with): iterations beyond an Integer,
// an accuracy of 0, a year growth cannot be taken to, a hydraulic or report step of 0 over a
// period, no segments. A number pasted reads as typed under either decimal symbol; a paste
// that is no number is refused with the reason. What OK then takes, the engine runs.
TEST_F(HydrFormTest, OkRefusesWhatTheEngineWouldRefuseAndPastesReadAsTyped) {
    for (const RegionalSymbols& symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional regional(symbols);
        const bool comma = symbols.decimal == ",";
        const fs::path dir = CopySampleWithoutEngineSettings(comma ? "limits-comma" : "limits-point");
        OpenProgram(dir / "TOWN.PRO");
        std::vector<std::string> messages;
        bool shown = false;
        ModalScript::Push([&](QDialog* d) {
            auto* form = qobject_cast<HydrForm*>(d);
            ASSERT_NE(form, nullptr);
            shown = true;
            form->Option1[0]->click();
            form->HStart->setText("0");
            form->HFinish->setText("24");
            const std::pair<QLineEdit*, const char*> refused[] = {
                {form->MaxIt, "99999999999"}, {form->Qacc, "0"},  {form->HYear, "99999"},
                {form->HHStep, "0"},          {form->RStep, "0"}, {form->MaxSeg, "0"}};
            for (const auto& [box, text] : refused) {
                const QString kept = box->text();
                box->setText(text);
                PushMessageAnswer(messages);
                form->OK->click();
                EXPECT_TRUE(form->isVisible()) << text;
                EXPECT_EQ(Text(box), text);
                box->setText(kept);
                if (box == form->HHStep) form->RStep->setText("1");
            }
            // Pasted with the other mark: read as typed; a word: refused, the box kept.
            Paste(form->Qacc, comma ? "0.5" : "0,5");
            EXPECT_EQ(Text(form->Qacc), comma ? "0.5" : "0,5");
            PushMessageAnswer(messages);
            Paste(form->MaxIt, "forty");
            EXPECT_EQ(Text(form->MaxIt), "40");
            form->OK->click();
        });
        StartFromMenu();
        EXPECT_TRUE(shown);
        EXPECT_EQ(ModalScript::Pending(), 0);
        ASSERT_EQ(messages.size(), 7u);
        EXPECT_EQ(messages[0],
                  "Calculation period, Max. number of iterations: Type a whole number from 1 to 32767.");
        EXPECT_EQ(messages[1], "Calculation period, Accuracy Q: Type a number above 0, up to 1000000.");
        EXPECT_EQ(messages[2], "Calculation period, Year: Type a whole number from 1900 to 2200.");
        EXPECT_EQ(
            messages[3],
            "Calculation period, Time step: a time step of at least one second is needed over a period.");
        EXPECT_EQ(
            messages[4],
            "Report, Time selected for report: a time step of at least one second is needed over a period.");
        EXPECT_EQ(messages[5],
                  "Water quality, Max. number of segments: Type a whole number from 1 to 60000.");
        EXPECT_EQ(messages[6], "Calculation period, Max. number of iterations: \"forty\" is not a number.");
        // Written in the engine's form, and calculated.
        const std::string ini = ReadFileBytes(dir / "QORSIM.INI");
        EXPECT_NE(ini.find("ACCURACY  .5   "), std::string::npos) << ini;
        EXPECT_NE(ini.find("TRIALS  40\r\n"), std::string::npos) << ini;
        EXPECT_EQ(AppObject().Status, 2) << ::testing::PrintToString(ModalScript::Shown());
        main_.reset();
    }
}

// What a paste of the accuracy takes can be typed key by key as well: the exponent, its sign
// and either decimal mark reach the box; the number box of iterations takes an exponent too.
TEST_F(HydrFormTest, AccuraciesWithAnExponentAreTypedAsPasted) {
    for (const RegionalSymbols& symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional regional(symbols);
        const bool comma = symbols.decimal == ",";
        const fs::path dir = CopySampleWithoutEngineSettings(comma ? "typed-comma" : "typed-point");
        OpenProgram(dir / "TOWN.PRO");
        bool shown = false;
        ModalScript::Push([&](QDialog* d) {
            auto* form = qobject_cast<HydrForm*>(d);
            ASSERT_NE(form, nullptr);
            shown = true;
            form->Option1[0]->click();
            form->HStart->setText("0");
            form->HFinish->setText("24");
            const struct {
                QLineEdit* box;
                const char* typed;
                std::string shown;
            } boxes[] = {{form->Qacc, "1E-40", "1E-40"},
                         {form->Hacc, comma ? "2.5e-3" : "2,5e-3", comma ? "2.5e-3" : "2,5e-3"},
                         {form->MaxIt, "4E+1", "4E+1"}};
            for (const auto& b : boxes) {
                b.box->setFocus();
                b.box->selectAll();
                QTest::keyClicks(b.box, b.typed);
                EXPECT_EQ(Text(b.box), b.shown) << b.typed;
            }
            form->OK->click();
        });
        StartFromMenu();
        EXPECT_TRUE(shown);
        EXPECT_EQ(ModalScript::Pending(), 0) << ::testing::PrintToString(ModalScript::Shown());
        const std::string ini = ReadFileBytes(dir / "QORSIM.INI");
        EXPECT_NE(ini.find("ACCURACY  1E-40    .0025"), std::string::npos) << ini;
        EXPECT_NE(ini.find("TRIALS  40\r\n"), std::string::npos) << ini;
        main_.reset();
    }
}

// A project never calculated opens the dialog on a day from hour 0, and its OK runs it. A
// single time typed after its option keeps the report's start unit as its own, whatever the
// unit; every refusal of OK names the tab and the field it concerns.
TEST_F(HydrFormTest, TheSingleTimeKeepsItsUnitAndARefusalNamesItsTabAndField) {
    OpenProgram(dir_ / "TOWN.PRO");
    int runs = 0;
    ProjectDialogs().runCalculation = [&runs] { ++runs; };
    std::vector<std::string> messages;
    auto answerMessages = [&messages] {
        ModalScript::SetUnscriptedAnswer([&messages](QDialog* box) {
            if (auto* m = qobject_cast<QMessageBox*>(box)) messages.push_back(FromQ(m->text()));
            box->reject();
        });
    };
    answerMessages();
    ModalScript::Push([](QDialog* d) { qobject_cast<HydrForm*>(d)->OK->click(); });
    StartFromMenu();
    EXPECT_EQ(runs, 1) << (messages.empty() ? "" : messages[0]);
    EXPECT_TRUE(fs::exists(dir_ / "QORSIM.INI"));
    for (int unit = 0; unit < 4; ++unit) {
        SCOPED_TRACE(unit);
        messages.clear();
        answerMessages();
        std::string shown;
        ModalScript::Push([&shown, unit](QDialog* d) {
            auto* form = qobject_cast<HydrForm*>(d);
            form->Option1[1]->click();
            form->Combo[2]->setCurrentIndex(unit);
            emit form->Combo[2]->activated(unit);
            shown = FromQ(form->Combo[2]->currentText());
            form->Tijdstip->selectAll();
            QTest::keyClicks(form->Tijdstip, "5");
            EXPECT_EQ(Text(form->RStart), "5");
            EXPECT_EQ(FromQ(form->Combo[4]->currentText()), shown);
            form->OK->click();
        });
        StartFromMenu();
        EXPECT_EQ(runs, 2 + unit);
        EXPECT_TRUE(messages.empty()) << messages[0];
        // The dialog opened again shows the single time and its unit as they were written.
        ModalScript::Push([&shown](QDialog* d) {
            auto* form = qobject_cast<HydrForm*>(d);
            EXPECT_TRUE(form->Option1[1]->isChecked());
            EXPECT_EQ(Text(form->Tijdstip), "5");
            EXPECT_EQ(FromQ(form->Combo[2]->currentText()), shown);
            EXPECT_EQ(FromQ(form->Combo[4]->currentText()), shown);
            form->Cancel->click();
        });
        StartFromMenu();
    }
    const struct {
        std::function<void(HydrForm&)> change;
        const char* place;
    } refusals[] = {
        {[](HydrForm& f) { f.Combo[4]->setEditText(""); }, "Report, Starting time report"},
        {[](HydrForm& f) { f.PagSize->setText("300"); }, "Report, Page length: "},
        {[](HydrForm& f) { f.Qacc->setText("0"); }, "Calculation period, Accuracy Q: "},
        {[](HydrForm& f) { f.MaxSeg->setText("0"); }, "Water quality, Max. number of segments: "},
        {[](HydrForm& f) { f.Combo[6]->setEditText("week"); }, "Water quality, Time step unit: "},
        {[](HydrForm& f) { f.Combo[7]->setEditText(""); }, "Water quality, Minimum age unit: "},
        {[](HydrForm& f) { f.Option1[2]->click(); }, "Report, Hydraulic solution file name: "},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.place);
        messages.clear();
        answerMessages();
        ModalScript::Push([&r](QDialog* d) {
            auto* form = qobject_cast<HydrForm*>(d);
            form->Option1[0]->click();
            r.change(*form);
            form->OK->click();
            EXPECT_TRUE(form->isVisible());
            form->Cancel->click();
        });
        StartFromMenu();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind(r.place, 0), 0u) << messages[0];
    }
    EXPECT_EQ(runs, 5);
}

TEST_F(HydrFormTest, RefusedOkStaysOpenAndCancelWritesNothing) {
    OpenProgram(dir_ / "TOWN.PRO");
    // The None option without a hydraulics file: the message, the dialog stays.
    ModalScript::Push([](QDialog* d) {
        auto* form = qobject_cast<HydrForm*>(d);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(FromQ(form->windowTitle()), "Calculation");
        form->Option1[2]->click();
        form->OK->click();
        EXPECT_TRUE(form->isVisible());
        form->PagSize->setText("300");
        form->Option1[0]->click();
        form->HStart->setText("0");
        form->HFinish->setText("24");
        form->OK->click();
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(form->PagSize->hasFocus() || !form->isActiveWindow());
        form->Cancel->click();
    });
    StartFromMenu();
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_TRUE(DialogCancelled);
    EXPECT_FALSE(fs::exists(dir_ / "QORSIM.INI"));
    EXPECT_FALSE(fs::exists(dir_ / "$"));
    EXPECT_TRUE(main_->menuBar()->isEnabled());
}

// A key a box refuses is told beside the box, not only beeped: "0.25" typed as a time step
// would otherwise stand as 25 with no word.
TEST_F(HydrFormTest, ARefusedKeyIsToldBesideItsBox) {
    OpenProgram(dir_ / "TOWN.PRO");
    ModalScript::Push([this](QDialog* d) {
        auto* form = qobject_cast<HydrForm*>(d);
        ASSERT_NE(form, nullptr);
        form->Option1[0]->click();
        struct Case {
            QLineEdit* box;
            const char* typed;
            const char* kept;
            int32_t said;
        } cases[] = {
            {form->HHStep, "0.25", "025", 2991},
            {form->MaxIt, "4x", "4", 2992},
            {form->HOutput, "A*", "A", 2993},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            QToolTip::hideText();
            c.box->clear();
            c.box->setFocus();
            QTest::keyClicks(c.box, c.typed);
            EXPECT_EQ(Text(c.box), c.kept);
            EXPECT_EQ(FromQ(QToolTip::text()), Str(c.said));
        }
        // Keys the box takes say nothing: a tip shown before stays as it was.
        QToolTip::showText(form->HHStep->mapToGlobal(QPoint(0, 0)), "before", form->HHStep);
        QTest::keyClicks(form->HHStep, "5");
        EXPECT_EQ(FromQ(QToolTip::text()), "before");
        form->Cancel->click();
    });
    StartFromMenu();
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_FALSE(fs::exists(dir_ / "QORSIM.INI"));
}

// J01 given a growth of 25 % a year from 1900: for 2026 its demand would grow 1.6E+12 times.
// OK refuses that year naming the node, what made its demand and the growth pattern, the year
// kept and focused; Cancel then writes nothing. The year 1901 is calculated.
TEST_F(HydrFormTest, OkRefusesAYearInWhichAGrowthMakesADemandNoNodeCanAsk) {
    std::string bas = ReadFileBytes(dir_ / "TOWN.BAS");
    const std::string j01 = "J01  1 ; \r\n .5             1    1    1    1    0  ";
    ASSERT_NE(bas.find(j01), std::string::npos);
    bas.replace(bas.find(j01), j01.size(), "J01  1 ; \r\n .5             1    1    1    1    1  ");
    WriteFileBytes(dir_ / "TOWN.BAS", bas);
    std::string pat = ReadFileBytes(dir_ / "TOWN.PAT");
    pat.insert(pat.find("[END]"), "[RELATIVE GROWTH]\r\n0001      1900 ; fast\r\n0001          25\r\n\r\n");
    WriteFileBytes(dir_ / "TOWN.PAT", pat);
    OpenProgram(dir_ / "TOWN.PRO");
    std::vector<std::string> messages;
    for (const char* year : {"2026", "1901"}) {
        bool stayed = false, yearFocused = false;
        ModalScript::Push([&](QDialog* d) {
            auto* form = qobject_cast<HydrForm*>(d);
            ASSERT_NE(form, nullptr);
            form->Option1[0]->click();
            form->HStart->setText("0");
            form->HFinish->setText("2");
            form->HYear->setText(year);
            if (year[0] == '2') PushMessageAnswer(messages);
            form->OK->click();
            stayed = form->isVisible();
            yearFocused = form->HYear->hasFocus() || !form->isActiveWindow();
            EXPECT_EQ(Text(form->HYear), year);
            if (stayed) form->Cancel->click();
        });
        StartFromMenu();
        EXPECT_EQ(ModalScript::Pending(), 0);
        if (year[0] == '2') {
            EXPECT_TRUE(stayed);
            EXPECT_TRUE(yearFocused);
            EXPECT_TRUE(DialogCancelled);
            EXPECT_FALSE(fs::exists(dir_ / "QORSIM.INI"));
            EXPECT_FALSE(fs::exists(dir_ / "$"));
        } else {
            EXPECT_FALSE(stayed);
            EXPECT_EQ(AppObject().Status, 2);
        }
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(
        messages[0],
        "Calculation period, Year: The demand of J01 can reach 1.40703E+12 m3/h in 2026: 0.5 m3/h on "
        "average, times 1.7325 by its "
        "hour, day, correction and leakage patterns and times 1.62428E+12 by growth pattern 1 up to 2026. "
        "A node's demand is at most 1000000 m3/h: change the growth pattern or the year of the calculation.");
}

}  // namespace
}  // namespace pelmo::test
