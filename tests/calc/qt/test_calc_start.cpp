// Calculate > Start through the menu: the sizes of the files a run would write, weighed before
// it starts; the results' name and what stands under it; and real runs of the engine beside the
// test program on copies of the sample project and of Net1.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <QMenuBar>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_windows.h"
#include "calc/calc_test_util.h"
#include "calc/engine_run.h"
#include "calc/qt/hydr_form.h"
#include "calc/qt/hydr_form_test.h"
#include "platform/fs.h"
#include "platform/profile.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "shell/startup.h"
#include "support/workbench_test.h"
#include "tables/qt/report_form.h"

namespace pelmo::test {
namespace {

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
