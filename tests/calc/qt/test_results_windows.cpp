// File > Open of a results file the way a user reaches it: the File menu, Open, the file
// dialog; the time bar over the steps, the time label, moving through time, going to a
// typed time, a bad results file and a results file that goes while it is open.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollBar>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/app_windows.h"
#include "calc/results_engine_util.h"
#include "calc/results_file.h"
#include "calc/results_readers.h"
#include "files/project.h"
#include "map/qt/map_form.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/common_dialog.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qt_ui.h"
#include "platform/qt/qtext.h"
#include "shell/main_logic.h"
#include "shell/project_commands.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/startup_qt.h"
#include "shell/shell_test_util.h"
#include "shell/unit_labels.h"
#include "support/test_env.h"
#include "support/workbench_test.h"

using namespace pelmo;
namespace fs = std::filesystem;

namespace {

class ResultsWindowsTest : public test::WorkbenchTest {
protected:
    void SetUp() override {
        WorkbenchTest::SetUp();
        ClearRecentFiles();
    }
    void TearDown() override {
        WorkbenchTest::TearDown();
        ResultsOpenedHook() = nullptr;
    }
    // The sample project calculated by the engine; the folder holding TOWN.OUT.
    static const fs::path& Calculated() {
        static const fs::path dir = test::CalculatedSample("town");
        return dir;
    }
    // File > Open with the file dialog answered by the path (and a message expected after it).
    void OpenThroughMenu(const fs::path& path, bool messageAfter = false) {
        main_->ApplyMenuState("mnuFile");
        ASSERT_TRUE(main_->Item("mnuFileOpen")->isEnabled());
        ModalScript::PushFileName(path.string());
        if (messageAfter) ExpectMessage();
        main_->Item("mnuFileOpen")->trigger();
    }
    // Answers the next message box with OK and keeps its text.
    void ExpectMessage() {
        ModalScript::Push([this](QDialog* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            messages_.push_back(box ? FromQ(box->text()) : "not a message box");
            d->accept();
        });
    }
    std::string Label() const { return FromQ(main_->lblTime()->text()); }

    std::vector<std::string> messages_;
};

TEST_F(ResultsWindowsTest, FileOpenOfAResultsFileShowsItsStepsAndMovesThroughTime) {
    const fs::path out = Calculated() / "TOWN.OUT";
    ASSERT_TRUE(fs::exists(out));
    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    OpenThroughMenu(out);
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0)
        << (ModalScript::Shown().empty() ? "" : ModalScript::Shown().back());
    ASSERT_EQ(AppObject().Status, 2);
    EXPECT_TRUE(AppObject().Runflag);
    EXPECT_GT(NodeCount, 0);
    EXPECT_TRUE(main_->menuBar()->isEnabled());
    EXPECT_FALSE(main_->picTimeScroll()->isHidden());
    EXPECT_FALSE(main_->picTimeScroll()->parentWidget()->isHidden());  // the results toolbar
    EXPECT_EQ(main_->TimeScroll()->minimum(), 0);
    EXPECT_EQ(main_->TimeScroll()->maximum(), 24);
    EXPECT_EQ(main_->TimeScroll()->value(), 0);
    EXPECT_EQ(Label(), "Time: 00:00 hr");
    EXPECT_EQ(UnitLabels(13), "m head");
    EXPECT_EQ(UnitLabels(2), "m3/hr");
    ASSERT_EQ(RecentFileCount(), 1);
    EXPECT_EQ(RecentFiles()[0], out.string());
    // The map window has chosen the quantities shown.
    VArray<float> heads(1, NodeCount);
    ReadNodeStepValues(NodeMapParameter, 0, heads);
    EXPECT_EQ(NodeMapValues(1), heads(1));

    // Moving the time bar reads that step.
    NodeMapParameter = 13;
    LinkMapParameter = 2;
    main_->TimeScroll()->setValue(5);
    EXPECT_EQ(Label(), "Time: 05:00 hr");
    EXPECT_EQ(CurrentStep, 5);
    ReadNodeStepValues(13, 5, heads);
    for (int32_t n = 1; n <= NodeCount; ++n) EXPECT_EQ(NodeMapValues(n), heads(n)) << n;
    VArray<float> flows(1, LinkCount);
    ReadLinkStepValues(2, 5, flows);
    for (int32_t l = 1; l <= LinkCount; ++l) {
        EXPECT_EQ(LinkMapValues(l), flows(l)) << l;
        EXPECT_EQ(LinkFlowDirections(l), flows(l) > 0.0001f ? 1 : flows(l) < -0.0001f ? -1 : 0) << l;
    }
    // The wall roughness comes from the element section, not from the status block.
    LinkMapParameter = 6;
    main_->TimeScroll()->setValue(6);
    for (int32_t l = 1; l <= LinkCount; ++l) EXPECT_EQ(LinkMapValues(l), LinkRoughness(l)) << l;

    // A typed time moves the bar to the step at or below it.
    ModalScript::PushInputText("7:40");
    main_->lblTime_DblClick();
    EXPECT_EQ(main_->TimeScroll()->value(), 7);
    EXPECT_EQ(Label(), "Time: 07:00 hr");
    ModalScript::PushInputText("99");
    main_->lblTime_DblClick();
    EXPECT_EQ(main_->TimeScroll()->value(), 24);

    // File > Close clears the model: the time bar goes.
    main_->ApplyMenuState("mnuFile");
    main_->Item("mnuFileClose")->trigger();
    EXPECT_EQ(AppObject().Status, 0);
    EXPECT_TRUE(main_->picTimeScroll()->isHidden());
}

TEST_F(ResultsWindowsTest, ResultsOpenedAfterACalculationShowTheTimeBarToo) {
    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    ClearModel();
    AppObject().Files().SetPath(Calculated().string());
    AppObject().Files().OUTfile = "TOWN.OUT";
    OpenResults(false);
    ASSERT_EQ(AppObject().Status, 2);
    EXPECT_FALSE(main_->picTimeScroll()->isHidden());
    EXPECT_EQ(main_->TimeScroll()->maximum(), 24);
    EXPECT_EQ(Label(), "Time: 00:00 hr");
    EXPECT_EQ(RecentFileCount(), 0);
}

// A results file opened again after the time bar was moved, by File > Open of the same file
// or by its recent-files item: the time bar, its label, the step the map reads and shows and
// a table opened then all show one time.
TEST_F(ResultsWindowsTest, AResultsFileOpenedAgainShowsOneTimeEverywhere) {
    const fs::path out = Calculated() / "TOWN.OUT";
    ASSERT_TRUE(fs::exists(out));
    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    for (const char* route : {"File > Open", "the recent-files item"})
        for (int32_t moved : {5, 24, 0}) {
            OpenThroughMenu(out);
            ASSERT_EQ(AppObject().Status, 2);
            main_->TimeScroll()->setValue(moved);
            ASSERT_EQ(CurrentStep, moved);
            if (route[0] == 'F') {
                OpenThroughMenu(out);
            } else {
                emit main_->Menu("mnuFile")->aboutToShow();
                QAction* recent = nullptr;
                for (QAction* a : main_->Menu("mnuFile")->actions())
                    if (a->objectName() == "mnuFileArray1") recent = a;
                ASSERT_TRUE(recent && recent->isVisible() && recent->isEnabled());
                recent->trigger();
            }
            ASSERT_EQ(AppObject().Status, 2);
            const std::string where = std::string(route) + " at step " + std::to_string(moved);
            const int32_t bar = main_->TimeScroll()->value();
            char hours[8];
            std::snprintf(hours, sizeof hours, "%02d:00", int(bar));
            EXPECT_EQ(Label(), std::string("Time: ") + hours + " hr") << where;
            EXPECT_EQ(CurrentStep, bar) << where;
            EXPECT_EQ(MapValuesStep, bar) << where;
            // The map's values are those of that step.
            VArray<float> heads(1, NodeCount);
            ReadNodeStepValues(NodeMapParameter, bar, heads);
            for (int32_t n = 1; n <= NodeCount; ++n)
                ASSERT_EQ(NodeMapValues(n), heads(n)) << where << " node " << n;
            VArray<float> flows(1, LinkCount);
            ReadLinkStepValues(LinkMapParameter, bar, flows);
            for (int32_t l = 1; l <= LinkCount; ++l)
                ASSERT_EQ(LinkMapValues(l), flows(l)) << where << " link " << l;
            // The map's drawn picture: its caption names the bar's time, and its colours are
            // those the time bar draws for that step when it is moved away and back.
            QCoreApplication::processEvents();
            MapForm* map = TheMapForm();
            ASSERT_TRUE(map) << where;
            EXPECT_EQ(map->DrawnStep, bar) << where;
            EXPECT_NE(FromQ(map->windowTitle()).find(Label()), std::string::npos)
                << where << ": " << FromQ(map->windowTitle());
            const QImage shown = map->Imap.copy();
            const int32_t away = bar == 5 ? 0 : 5;
            main_->TimeScroll()->setValue(away);
            ASSERT_EQ(map->DrawnStep, away) << where;
            const QImage atAway = map->Imap.copy();
            main_->TimeScroll()->setValue(bar);
            ASSERT_EQ(map->DrawnStep, bar) << where;
            // The flows of the two steps colour the links differently, else nothing is judged.
            ASSERT_FALSE(atAway == map->Imap) << where;
            EXPECT_TRUE(shown == map->Imap) << where << ": the picture is not that of the bar's time";
            // Report > Table shows that time.
            main_->ApplyMenuState("mnuReport");
            ASSERT_TRUE(main_->Item("mnuReportTable")->isEnabled());
            main_->Item("mnuReportTable")->trigger();
            QWidget* table =
                main_->MdiArea()->activeSubWindow() ? main_->MdiArea()->activeSubWindow()->widget() : nullptr;
            ASSERT_TRUE(table) << where;
            EXPECT_NE(FromQ(table->windowTitle()).find(hours), std::string::npos)
                << where << ": " << FromQ(table->windowTitle());
            table->close();
        }
}

TEST_F(ResultsWindowsTest, ABadResultsFileIsToldAndNothingIsLeftHalfOpen) {
    const fs::path dir = test::MakeTempDir("bad");
    std::string bytes = test::ReadFileBytes(Calculated() / "TOWN.OUT");
    test::WriteFileBytes(dir / "CUT.OUT", bytes.substr(0, bytes.size() / 2));
    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    OpenThroughMenu(dir / "CUT.OUT", true);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0],
              "Invalid output file.\nCUT.OUT: it does not end with the signature of a results file.");
    EXPECT_EQ(AppObject().Status, 0);
    EXPECT_EQ(NodeCount, 0);
    EXPECT_TRUE(main_->picTimeScroll()->isHidden());
    EXPECT_TRUE(main_->menuBar()->isEnabled());
    EXPECT_EQ(RecentFileCount(), 0);
}

TEST_F(ResultsWindowsTest, ADamagedResultsFileLeavesWhatWasOpenAsItWas) {
    // The calculated sample's results with the pump count at byte 20 set to 0.
    const fs::path dir = test::MakeTempDir("damaged");
    std::string bytes = test::ReadFileBytes(Calculated() / "TOWN.OUT");
    const int32_t zero = 0;
    bytes.replace(20, 4, reinterpret_cast<const char*>(&zero), 4);
    test::WriteFileBytes(dir / "TOWN.OUT", bytes);
    for (const bool results : {false, true}) {
        SCOPED_TRACE(results ? "results open" : "project open");
        // What is open: the project, or the good results.
        dir_ = SampleCopy("open");
        if (results)
            StartOn(Calculated() / "TOWN.OUT");
        else
            StartOn(dir_ / "TOWN.PRO");
        const int32_t status = AppObject().Status, nodes = NodeCount;
        const std::string project = AppObject().Files().PROfile, out = AppObject().Files().OUTfile;
        const bool timeBarHidden = main_->picTimeScroll()->isHidden();
        ASSERT_EQ(status, results ? 2 : 1);
        messages_.clear();
        OpenThroughMenu(dir / "TOWN.OUT", true);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(
            messages_[0],
            "Invalid output file.\nTOWN.OUT: its length does not match the counts and time steps in its "
            "header.");
        EXPECT_EQ(ModalScript::Pending(), 0);
        EXPECT_EQ(AppObject().Status, status);
        EXPECT_EQ(NodeCount, nodes);
        EXPECT_EQ(AppObject().Files().PROfile, project);
        EXPECT_EQ(AppObject().Files().OUTfile, out);
        EXPECT_TRUE(TheMapForm());
        EXPECT_EQ(main_->picTimeScroll()->isHidden(), timeBarHidden);
        EXPECT_TRUE(main_->menuBar()->isEnabled());
        main_.reset();
    }
}

// The move is told once, naming the file, and the bar stays at the step the views show.
TEST_F(ResultsWindowsTest, AResultsFileThatGoesWhileOpenIsToldOncePerMove) {
    const fs::path dir = test::CopyFolder(Calculated(), "gone");
    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    NodeMapParameter = 13;
    LinkMapParameter = 2;
    OpenThroughMenu(dir / "TOWN.OUT");
    ASSERT_EQ(AppObject().Status, 2);
    fs::remove(dir / "TOWN.OUT");
    ExpectMessage();
    main_->TimeScroll()->setValue(3);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find((dir / "TOWN.OUT").string()), std::string::npos) << messages_[0];
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0);
    EXPECT_EQ(Label(), "Time: 00:00 hr");
    EXPECT_EQ(main_->TimeScroll()->value(), 0);
}

}  // namespace
