// The calculation settings dialog on the offscreen platform and Calculate > Start through the
// menu: the dialog's fields and rules, its OK and Cancel, and real runs of the engine beside
// the test program on copies of the sample project and of Net1.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QToolTip>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_windows.h"
#include "calc/calc_test_util.h"
#include "calc/engine_run.h"
#include "calc/qt/hydr_form.h"
#include "files/project.h"
#include "files/town_settings_variants.h"
#include "model/model_test_util.h"
#include "model/setting_values.h"
#include "platform/fs.h"
#include "platform/profile.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qt_ui.h"
#include "platform/qt/qtext.h"
#include "shell/form_arrays.h"
#include "shell/qt/form_windows.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/startup_qt.h"
#include "shell/startup.h"
#include "support/workbench_test.h"
#include "tables/qt/report_form.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

std::string Text(const QLineEdit* box) {
    return FromQ(box->text());
}

class HydrFormTest : public CalcTest {
protected:
    void SetUp() override {
        CalcTest::SetUp();
        setenv("PELMO_FAST_START", "1", 1);
        Hooks() = ProjectHooks();
        Shell() = ShellHooks();
        WindowFactories() = FormFactories();
        ModalScript::Clear();
        ModalScript::ClearShown();
        dir_ = CopySampleWithoutEngineSettings("calc");
    }
    void TearDown() override {
        main_.reset();
        ModalScript::Clear();
        Hooks() = ProjectHooks();
        Shell() = ShellHooks();
        WindowFactories() = FormFactories();
        CalcTest::TearDown();
    }
    // Opens the project as the program does when it is named on the command line.
    void OpenProgram(const fs::path& pro) {
        main_ = StartWorkbench(pro.string());
        ASSERT_TRUE(main_);
        ASSERT_EQ(AppObject().Status, 1);
    }
    // Calculate > Start as the user reaches it.
    void StartFromMenu() {
        main_->ApplyMenuState("mnuCalc");
        ASSERT_TRUE(main_->Item("mnuCalcStandard")->isEnabled());
        main_->Item("mnuCalcStandard")->trigger();
    }
    // The recent projects as the opened File menu lists them.
    std::vector<std::string> RecentItems() {
        emit main_->Menu("mnuFile")->aboutToShow();
        std::vector<std::string> items;
        for (QAction* a : main_->Menu("mnuFile")->actions())
            if (a->objectName().startsWith("mnuFileArray") && !a->isSeparator())
                items.push_back(FromQ(a->text()));
        return items;
    }
    // The report windows open, in the order of their slots.
    static std::vector<ReportForm*> OpenReports() {
        std::vector<ReportForm*> reports;
        for (int32_t slot = 0; slot <= ReportFormCount; ++slot)
            if (ReportFormUsed.InRange(slot) && ReportFormUsed[slot] != 0)
                if (ReportForm* r = ReportFormAt(slot)) reports.push_back(r);
        return reports;
    }
    static ReportForm* OpenReport() {
        const std::vector<ReportForm*> reports = OpenReports();
        return reports.empty() ? nullptr : reports.front();
    }

    ScopedQtUi ui_;
    std::unique_ptr<MDIMain> main_;
    fs::path dir_;
};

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

// A run whose results file could not fit on the disk (32767 days reported every second) is
// told before it starts, with the figures it was foreseen from; the dialog stays open on the
// report step, and a report step that fits runs.
TEST_F(HydrFormTest, AResultsFileLargerThanTheDiskIsToldBeforeTheRun) {
    OpenProgram(dir_ / "TOWN.PRO");
    const int32_t nodes = NodeCount, links = LinkCount;
    const long long times = 32767LL * 86400 + 1, record = 4LL * (14 * nodes + 7 * links);
    struct statvfs disk {};
    ASSERT_EQ(::statvfs(dir_.c_str(), &disk), 0);
    if (double(disk.f_bavail) * double(disk.f_frsize) >= double(times) * double(record))
        GTEST_SKIP() << "the disk of " << dir_ << " has room for the file";
    std::vector<std::string> messages;
    bool stayed = false, reportStepFocused = false;
    ModalScript::Push([&](QDialog* d) {
        auto* form = qobject_cast<HydrForm*>(d);
        ASSERT_NE(form, nullptr);
        form->Option1[0]->click();
        form->HStart->setText("0");
        form->HFinish->setText("32767");
        form->Combo[1]->setCurrentText(ToQ(TimeUnitDay));
        form->HHStep->setText("1");
        form->Combo[3]->setCurrentText(ToQ(TimeUnitHour));
        form->RStart->setText("0");
        form->RStep->setText("1");
        form->Combo[5]->setCurrentText(ToQ(TimeUnitSecond));
        PushMessageAnswer(messages);
        form->OK->click();
        stayed = form->isVisible();
        reportStepFocused = form->RStep->hasFocus() || !form->isActiveWindow();
        form->HFinish->setText("2");
        form->RStep->setText("1");
        form->Combo[5]->setCurrentText(ToQ(TimeUnitHour));
        form->OK->click();
    });
    StartFromMenu();
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(reportStepFocused);
    ASSERT_EQ(messages.size(), 1u);
    const std::string figures = "(" + std::to_string(times) + " report times of " + std::to_string(record) +
                                " bytes: 14 values of 4 bytes for each of the " + std::to_string(nodes) +
                                " nodes and 7 for each of the " + std::to_string(links) + " links)";
    EXPECT_EQ(messages[0].rfind(
                  "Report, Time selected for report: The results file TOWN.OUT would take at least ", 0),
              0u)
        << messages[0];
    EXPECT_NE(messages[0].find(" TB " + figures + ", but the disk of the project folder has "),
              std::string::npos)
        << messages[0];
    EXPECT_NE(messages[0].find(" free. Take a longer report time step or a shorter period."),
              std::string::npos)
        << messages[0];
    // The run that fits was made.
    EXPECT_EQ(AppObject().Status, 2);
}

// A run whose results file fits but whose hydraulics file could not (32767 days at one-second
// hydraulic steps, reported daily) is told before it starts, both files named with the
// hydraulics file's figures; the dialog stays open on the hydraulic step, and a step that fits
// runs.
TEST_F(HydrFormTest, AHydraulicsFileLargerThanTheDiskIsToldBeforeTheRun) {
    OpenProgram(dir_ / "TOWN.PRO");
    const long long nodes = NodeCount, links = LinkCount, tanks = TankCount;
    const long long steps = 32767LL * 86400 + 1, stepBytes = 24 + 4 * (nodes + links) + 8 * tanks;
    const long long results = 32768LL * 4 * (14 * nodes + 7 * links);
    struct statvfs disk {};
    ASSERT_EQ(::statvfs(dir_.c_str(), &disk), 0);
    const double free = double(disk.f_bavail) * double(disk.f_frsize);
    if (free >= double(steps) * double(stepBytes) || free < double(results))
        GTEST_SKIP() << "the disk of " << dir_
                     << " has room for the hydraulics file, or none for the results";
    std::vector<std::string> messages;
    bool stayed = false, stepFocused = false;
    ModalScript::Push([&](QDialog* d) {
        auto* form = qobject_cast<HydrForm*>(d);
        ASSERT_NE(form, nullptr);
        form->Option1[0]->click();
        form->HStart->setText("0");
        form->HFinish->setText("32767");
        form->Combo[1]->setCurrentText(ToQ(TimeUnitDay));
        form->HHStep->setText("1");
        form->Combo[3]->setCurrentText(ToQ(TimeUnitSecond));
        form->RStart->setText("0");
        form->RStep->setText("1");
        form->Combo[5]->setCurrentText(ToQ(TimeUnitDay));
        PushMessageAnswer(messages);
        form->OK->click();
        stayed = form->isVisible();
        stepFocused = form->HHStep->hasFocus() || !form->isActiveWindow();
        form->HFinish->setText("2");
        form->Combo[3]->setCurrentText(ToQ(TimeUnitHour));
        form->RStep->setText("1");
        form->Combo[5]->setCurrentText(ToQ(TimeUnitHour));
        form->OK->click();
    });
    StartFromMenu();
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(stepFocused);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(
        messages[0].rfind("Calculation period, Time step: The results file TOWN.OUT and the hydraulics file "
                          "TOWN.HBI would take at "
                          "least ",
                          0),
        0u)
        << messages[0];
    EXPECT_NE(messages[0].find(" GB (" + std::to_string(steps) + " hydraulic time steps of " +
                               std::to_string(stepBytes) +
                               " bytes: a head for each node, a flow for each link and a volume for each "
                               "tank). Take a longer hydraulic time step or a shorter period."),
              std::string::npos)
        << messages[0];
    EXPECT_FALSE(fs::exists(dir_ / "TOWN.HBI.part"));
    // The run that fits was made.
    EXPECT_EQ(AppObject().Status, 2);
}

// A run whose results file fits on the disk but takes more than a gigabyte (a report step of a
// minute over a long period) is asked about before it starts: No keeps the dialog open on the
// report step as typed and writes nothing; Yes goes on to the run with that step.
TEST_F(HydrFormTest, ALargeResultsFileIsAskedAboutBeforeTheRun) {
    OpenProgram(dir_ / "TOWN.PRO");
    const long long record = 4LL * (14 * NodeCount + 7 * LinkCount);
    const long long hours = 1'500'000'000LL / (60 * record) + 1, times = hours * 60 + 1;
    struct statvfs disk {};
    ASSERT_EQ(::statvfs(dir_.c_str(), &disk), 0);
    if (double(disk.f_bavail) * double(disk.f_frsize) < 2.0 * double(times) * double(record))
        GTEST_SKIP() << "the disk of " << dir_ << " has no room for the file";
    // The engine is not started on a run of gigabytes: the run's hook records that it came.
    bool ran = false;
    const auto run = ProjectDialogs().runCalculation;
    ProjectDialogs().runCalculation = [&] { ran = true; };
    std::vector<std::string> messages;
    bool stayed = false, reportStepFocused = false, iniAfterNo = true;
    std::string stepAfterNo, unitAfterNo;
    ModalScript::Push([&](QDialog* d) {
        auto* form = qobject_cast<HydrForm*>(d);
        ASSERT_NE(form, nullptr);
        form->Option1[0]->click();
        form->HStart->setText("0");
        form->HFinish->setText(QString::number(hours));
        form->Combo[1]->setCurrentText(ToQ(TimeUnitHour));
        form->HHStep->setText("1");
        form->Combo[3]->setCurrentText(ToQ(TimeUnitHour));
        form->RStart->setText("0");
        form->RStep->setText("1");
        form->Combo[5]->setCurrentText(ToQ(TimeUnitMinute));
        PushMessageAnswer(messages, vbNo);
        form->OK->click();
        stayed = form->isVisible();
        reportStepFocused = form->RStep->hasFocus() || !form->isActiveWindow();
        stepAfterNo = Text(form->RStep);
        unitAfterNo = FromQ(form->Combo[5]->currentText());
        iniAfterNo = fs::exists(dir_ / "QORSIM.INI");
        PushMessageAnswer(messages, vbYes);
        form->OK->click();
    });
    StartFromMenu();
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(reportStepFocused);
    EXPECT_EQ(stepAfterNo, "1");
    EXPECT_EQ(unitAfterNo, "min");
    EXPECT_FALSE(iniAfterNo);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], messages[1]);
    EXPECT_EQ(messages[0].rfind("The results file TOWN.OUT will take at least ", 0), 0u) << messages[0];
    EXPECT_NE(messages[0].find(" GB (" + std::to_string(times) + " report times of " +
                               std::to_string(record) + " bytes for the " + std::to_string(NodeCount) +
                               " nodes and " + std::to_string(LinkCount) +
                               " links, at a report time step of 1 min). Calculate anyway?"),
              std::string::npos)
        << messages[0];
    EXPECT_TRUE(ran);
    EXPECT_NE(ReadFileBytes(dir_ / "QORSIM.INI").find("REPORT TIMESTEP  1 MIN"), std::string::npos)
        << ReadFileBytes(dir_ / "QORSIM.INI");
    ProjectDialogs().runCalculation = run;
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

TEST_F(HydrFormTest, CalculateStartRunsForAnyProjectAndFolderName) {
    ASSERT_TRUE(fs::exists(fs::path(ProgramFolder()) / "qorsim")) << "qorsim is built beside the tests";
    // The project's own name, the folder it lies in, and the results file the dialog
    // proposes: the engine's settings file takes no blank, separator or point in a name.
    struct Case {
        const char* folder;
        const char* project;
        const char* results;
    } cases[] = {
        {"plain", "a b.PRO", "a_b.OUT"},
        {"with blanks, and; more", "x,y;z'q (2).PRO", "x_y_z_q_(2).OUT"},
        {"v1.2 \xc3\xa9t\xc3\xa9", "r\xc3\xa9seau v1.2.PRO", "r\xe9seau_v1_2.OUT"},
    };
    for (const Case& c : cases) {
        const fs::path dir = MakeTempDir("names") / fs::u8path(c.folder);
        fs::create_directories(dir);
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.is_regular_file() && e.path().extension() != ".PRO")
                fs::copy_file(e.path(), dir / e.path().filename());
        fs::copy_file(dir_ / "TOWN.PRO", dir / fs::u8path(c.project));
        // Started on it as the system starts the program: the path is one argument.
        const std::string path = (dir / fs::u8path(c.project)).string();
        const char* argv[] = {"pelmo", path.c_str()};
        main_ = StartWorkbench(JoinCommandLine(2, argv));
        ASSERT_TRUE(main_);
        ASSERT_EQ(AppObject().Status, 1) << c.project;
        std::vector<std::string> shown;
        ModalScript::Push([&](QDialog* d) {
            auto* form = qobject_cast<HydrForm*>(d);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(Text(form->Boutput) + ".OUT", c.results) << c.project;
            form->Option1[0]->click();
            form->HStart->setText("0");
            form->HFinish->setText("24");
            form->OK->click();
        });
        ModalScript::ClearShown();
        StartFromMenu();
        EXPECT_EQ(ModalScript::Pending(), 0) << c.project;
        EXPECT_EQ(AppObject().Status, 2)
            << c.project << ": " << ::testing::PrintToString(ModalScript::Shown());
        EXPECT_EQ(AppObject().Files().OUTfile, c.results);
        EXPECT_TRUE(fs::exists(dir / OsPath(c.results))) << c.project;
        EXPECT_EQ(NodeCount, 29);
        main_.reset();
    }
}

TEST_F(HydrFormTest, AResultsNameTheEngineCannotTakeIsRefusedNamingIt) {
    OpenProgram(dir_ / "TOWN.PRO");
    const struct {
        std::string name;  // pasted: the keys themselves are refused
        std::string said;  // what the refusal says of it
    } cases[] = {
        {"two words", "two words.OUT"},
        {"A\tB",
         "The name A\xB7"
         "B.OUT cannot be used"},
        {"A\x7F"
         "B",
         "The name A\xB7"
         "B.OUT cannot be used"},
        // A name the disk cannot make is told with that reason, not as a file someone holds.
        {std::string(300, 'X'),
         "\"" + std::string(80, 'X') + "\x85\" could not be written: the name is too long or not allowed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        std::vector<std::string> messages;
        ModalScript::Push([&](QDialog* d) {
            auto* form = qobject_cast<HydrForm*>(d);
            ASSERT_NE(form, nullptr);
            form->Option1[0]->click();
            form->HStart->setText("0");
            form->HFinish->setText("24");
            form->Boutput->setText(ToQ(c.name));
            ModalScript::Push([&](QDialog* box) {
                messages.push_back(FromQ(box->property("text").toString()));
                box->accept();
            });
            form->OK->click();
            EXPECT_TRUE(form->isVisible());
            EXPECT_EQ(Text(form->Boutput), c.name);
            form->Cancel->click();
        });
        StartFromMenu();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(c.said), std::string::npos) << messages[0];
        EXPECT_EQ(messages[0].find("openend"), std::string::npos) << messages[0];
        EXPECT_FALSE(fs::exists(dir_ / "QORSIM.INI"));
        EXPECT_EQ(AppObject().Status, 1);
    }
}

// What stands under the results' name is told before the question to overwrite it: a folder is
// refused by name and the dialog stays on that name; a write-protected results file is named
// as such in the question, No keeps it, and Yes replaces it with the run's results.
TEST_F(HydrFormTest, WhatStandsUnderTheResultsNameIsToldBeforeTheQuestion) {
    ASSERT_TRUE(fs::exists(fs::path(ProgramFolder()) / "qorsim")) << "qorsim is built beside the tests";
    OpenProgram(dir_ / "TOWN.PRO");
    std::vector<std::string> messages;
    auto fill = [](HydrForm* form) {
        form->Option1[0]->click();
        form->HStart->setText("0");
        form->HFinish->setText("24");
        form->Boutput->setText("TOWN");
    };
    auto keepMessage = [&messages](int32_t answer) { PushMessageAnswer(messages, answer); };

    fs::create_directory(dir_ / "TOWN.OUT");
    ModalScript::Push([&](QDialog* d) {
        auto* form = qobject_cast<HydrForm*>(d);
        ASSERT_NE(form, nullptr);
        fill(form);
        keepMessage(vbOK);
        form->OK->click();
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(form->Boutput->hasFocus() || !form->isActiveWindow());
        form->Cancel->click();
    });
    StartFromMenu();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "TOWN.OUT " + Str(2470) + "\n" + Str(2279));
    EXPECT_TRUE(fs::is_directory(dir_ / "TOWN.OUT"));
    fs::remove(dir_ / "TOWN.OUT");

    WriteFileBytes(dir_ / "TOWN.OUT", "earlier results");
    fs::permissions(dir_ / "TOWN.OUT",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    for (int32_t answer : {vbNo, vbYes}) {
        messages.clear();
        ModalScript::Push([&](QDialog* d) {
            auto* form = qobject_cast<HydrForm*>(d);
            ASSERT_NE(form, nullptr);
            fill(form);
            keepMessage(answer);
            form->OK->click();
            if (form->isVisible()) form->Cancel->click();
        });
        StartFromMenu();
        ASSERT_EQ(messages.size(), 1u);
        const std::string protectedNote = StrFilled(2280, {"TOWN.OUT"});
        EXPECT_NE(messages[0].find("TOWN.OUT " + Str(1012) + " " + protectedNote), std::string::npos)
            << messages[0];
        EXPECT_LT(messages[0].find(protectedNote), messages[0].find(Str(1676))) << messages[0];
        EXPECT_EQ(ReadFileBytes(dir_ / "TOWN.OUT") == "earlier results", answer == vbNo);
        EXPECT_EQ(AppObject().Status, answer == vbNo ? 1 : 2);
    }
}

// Runs the engine itself on a copy of the project: the bytes of its results, but for the
// folder in the header's file names.
std::string DirectRun(const fs::path& project) {
    const fs::path dir = MakeTempDir("direct");
    for (const auto& e : fs::directory_iterator(project.parent_path()))
        if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename());
    for (const char* stale : {"$", "$$"}) fs::remove(dir / stale);
    std::system(("cd '" + dir.string() + "' && '" + (fs::path(ProgramFolder()) / "qorsim").string() + "' '" +
                 (dir / project.filename()).string() + "' '$' '$$' > /dev/null 2>&1")
                    .c_str());
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".OUT") return ReadFileBytes(e.path());
    return "";
}

// The header's file-name fields (offsets 900 to 1300) carry folders, and its engine line
// (736 to 816) the minute of the run, which two runs can fall either side of.
std::string WithoutNames(std::string bytes) {
    if (bytes.size() > 1300) {
        bytes.replace(736, 80, 80, ' ');
        bytes.replace(900, 400, 400, ' ');
    }
    return bytes;
}

TEST_F(HydrFormTest, CalculateStartRunsTheEngineOnTheSample) {
    ASSERT_TRUE(fs::exists(fs::path(ProgramFolder()) / "qorsim")) << "qorsim is built beside the tests";
    OpenProgram(dir_ / "TOWN.PRO");
    const std::vector<std::string> recent = RecentItems();
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_EQ(recent[0].substr(recent[0].size() - 8), "TOWN.PRO");
    AnswerCalculationDialog();
    StartFromMenu();
    EXPECT_EQ(ModalScript::Pending(), 0);
    // The run's results do not join the recent projects: the project stays the one listed.
    EXPECT_EQ(RecentItems(), recent);
    EXPECT_FALSE(DialogCancelled);
    EXPECT_NE(ReadFileBytes(dir_ / "QORSIM.INI").find("STOP     24 HOURS\r\n"), std::string::npos);
    ASSERT_TRUE(fs::exists(dir_ / "TOWN.OUT"));
    ASSERT_TRUE(fs::exists(dir_ / "$"));
    // The results are open: the time bar's steps of the 24 hours.
    EXPECT_EQ(AppObject().Status, 2);
    EXPECT_EQ(AppObject().Files().OUTfile, "TOWN.OUT");
    EXPECT_EQ(NodeCount, 29);
    EXPECT_FLOAT_EQ(SimulationDuration, 24);
    EXPECT_EQ(WithoutNames(ReadFileBytes(dir_ / "TOWN.OUT")), WithoutNames(DirectRun(dir_ / "TOWN.PRO")));
    // The hydraulics file is not kept; the main window is usable again.
    EXPECT_FALSE(fs::exists(dir_ / "TOWN.HBI"));
    EXPECT_TRUE(main_->menuBar()->isEnabled());
    // The sample runs clean: the engine wrote no warning, so no report opens by itself.
    EXPECT_FALSE(AppObject().Warnflag);
    EXPECT_EQ(ReadFileBytes(dir_ / "$").find("***"), std::string::npos);
    EXPECT_EQ(OpenReport(), nullptr);

    // Report > Summary Output shows the engine's report, written with these results; a
    // report from another hour gives the generated summary of the results' header.
    main_->ApplyMenuState("mnuReport");
    ASSERT_TRUE(main_->Item("mnuReportSummary")->isEnabled());
    main_->Item("mnuReportSummary")->trigger();
    ReportForm* summary = OpenReport();
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(OpenReports().size(), 1u);
    EXPECT_EQ(FromQ(summary->windowTitle()), "Output summary");
    EXPECT_NE(summary->ReportText().find("Run completed"), std::string::npos);
    fs::last_write_time(dir_ / "$", fs::last_write_time(dir_ / "TOWN.OUT") - std::chrono::hours(2));
    main_->Item("mnuReportSummary")->trigger();
    std::vector<ReportForm*> reports = OpenReports();
    ASSERT_EQ(reports.size(), 2u);
    ReportForm* generated = reports[0] == summary ? reports[1] : reports[0];
    EXPECT_EQ(FromQ(generated->windowTitle()), "Output summary (generated)");
    EXPECT_NE(generated->ReportText().find("   Number of iterations .........40\n"), std::string::npos)
        << generated->ReportText();
    EXPECT_NE(generated->ReportText().find("   Total duration ...............24.00 HOUR\n"),
              std::string::npos)
        << generated->ReportText();
}

// A run the engine warns about: the sample's river pump given a curve that ends at 50 m3/h,
// short of the flow it runs at. The report opens by itself with its first warning selected.
TEST_F(HydrFormTest, AWarnedRunShowsItsReportAtTheFirstWarning) {
    ASSERT_TRUE(fs::exists(fs::path(ProgramFolder()) / "qorsim")) << "qorsim is built beside the tests";
    std::string phf = ReadFileBytes(dir_ / "TOWN.PHF");
    const std::string row = "            0.00              150.00 ";
    const size_t at = phf.find(row);
    ASSERT_NE(at, std::string::npos) << phf;
    phf.replace(at, row.size(), "            0.00               50.00 ");
    WriteFileBytes(dir_ / "TOWN.PHF", phf);
    OpenProgram(dir_ / "TOWN.PRO");
    ASSERT_FLOAT_EQ(PumpCurves(1).Column2[0], 50);
    AnswerCalculationDialog();
    StartFromMenu();
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_EQ(AppObject().Status, 2);
    EXPECT_TRUE(AppObject().Warnflag);
    const std::vector<ReportForm*> reports = OpenReports();
    ASSERT_EQ(reports.size(), 1u);
    ReportForm* report = reports[0];
    EXPECT_EQ(FromQ(report->windowTitle()), "Output summary");
    EXPECT_EQ(FromQ(report->rtbReport->textCursor().selectedText()), "***");
    const std::string text = report->ReportText();
    const size_t first = text.find("***");
    ASSERT_NE(first, std::string::npos);
    // The first warning is the pump's, at the first hour.
    const std::string line = text.substr(first, text.find('\n', first) - first);
    EXPECT_NE(line.find("t=00:00: pump PUMP1 runs past the end of its curve"), std::string::npos) << line;
}

TEST_F(HydrFormTest, PeriodicRulesReachTheEngineThroughTheTemporaryProjectFile) {
    ASSERT_TRUE(fs::exists(fs::path(ProgramFolder()) / "qorsim")) << "qorsim is built beside the tests";
    // Periodic rules on, as the project was saved.
    profile::WriteString((dir_ / "TOWN.ini").string(), "PERIOD", "PERIODCTRL", "1");
    OpenProgram(dir_ / "TOWN.PRO");
    ASSERT_TRUE(ControlsLoaded);
    ASSERT_EQ(PeriodControl, 1);
    ModalScript::Push([](QDialog* d) {
        auto* form = qobject_cast<HydrForm*>(d);
        ASSERT_NE(form, nullptr);
        form->Option1[0]->click();
        form->HStart->setText("0");
        form->HFinish->setText("48");
        form->OK->click();
    });
    StartFromMenu();
    EXPECT_FALSE(DialogCancelled);
    const std::string report = ReadFileBytes(dir_ / "$");
    EXPECT_NE(report.find("Project file ......: P96TMP.PRO"), std::string::npos) << report.substr(0, 800);
    EXPECT_NE(report.find("Input file ........: TOWN.STT"), std::string::npos) << report.substr(0, 800);
    // A run of the sample warns of nothing: no line about the project file or its controls
    // file, and no report opens.
    EXPECT_EQ(report.find("***"), std::string::npos) << report.substr(report.find("***"), 600);
    EXPECT_FALSE(AppObject().Warnflag);
    EXPECT_TRUE(OpenReports().empty());
    EXPECT_EQ(AppObject().Status, 2);
    // The temporary files are gone, the project's own names are back, its files untouched.
    EXPECT_FALSE(fs::exists(dir_ / "TOWN.STT"));
    EXPECT_FALSE(fs::exists(dir_ / "P96TMP.PRO"));
    EXPECT_EQ(AppObject().Files().STFfile, "TOWN.STF");
    EXPECT_EQ(AppObject().Files().PROfile, "TOWN.PRO");
    EXPECT_EQ(ReadFileBytes(dir_ / "TOWN.STF"), ReadFileBytes(SampleProjectDir() / "TOWN.STF"));
}

TEST_F(HydrFormTest, CalculateStartRunsTheEngineOnNet1) {
    const fs::path net1 = NetworksDir() / "Net1";
    if (!fs::exists(net1 / "NET1.PRO")) PELMO_SHARED_MISSING("Net1/NET1.PRO");
    ASSERT_TRUE(fs::exists(fs::path(ProgramFolder()) / "qorsim")) << "qorsim is built beside the tests";
    const fs::path dir = MakeTempDir("net1");
    for (const std::string name :
         {"NET1.BAS", "NET1.PAT", "NET1.PHF", "NET1.PRO", "NET1.STF", "NET1.XY", "QORSIM.INI"}) {
        fs::copy_file(net1 / name, dir / name);
        // The shared networks are read-only; a copy is the user's to write.
        fs::permissions(dir / name, fs::perms::owner_write, fs::perm_options::add);
    }
    OpenProgram(dir / "NET1.PRO");
    // The dialog takes the period and accuracies from the settings file; OK as it stands.
    ModalScript::Push([](QDialog* d) {
        auto* form = qobject_cast<HydrForm*>(d);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->Option1[0]->isChecked());
        EXPECT_EQ(Text(form->HFinish), "24");
        form->OK->click();
    });
    StartFromMenu();
    ASSERT_TRUE(fs::exists(dir / "NET1.OUT"));
    EXPECT_EQ(AppObject().Status, 2);
    EXPECT_GT(NodeCount, 0);
    EXPECT_EQ(WithoutNames(ReadFileBytes(dir / "NET1.OUT")), WithoutNames(DirectRun(dir / "NET1.PRO")));
}

}  // namespace
}  // namespace pelmo::test
