// The time bar when the results file has gone: the engine's results of the sample opened
// through File > Open, a table window active, the file removed, and the time bar's arrow
// pressed the way a user presses it (the release goes to the message box that opens).
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <QThread>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "graphs/qt/graph_form.h"
#include "graphs/qt/graph_windows.h"
#include "mapedit/map_picks.h"
#include "model/name_index.h"
#include "options/qt/options_form.h"
#include "platform/clipboard.h"
#include "platform/qt/spread_grid.h"
#include "shell/qt/form_windows.h"
#include "support/workbench_test.h"
#include "tables/qt/info_form.h"
#include "tables/qt/table_window_test.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

class TimeBarTest : public test::TableWindowTest {
protected:
    // A press on the bar's right arrow, no release, then the events of `ms` milliseconds:
    // the time an arrow held down repeats for.
    void HoldRightArrow(int ms) {
        QScrollBar* bar = main_->TimeScroll();
        const QPointF arrow(bar->width() - 4, bar->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, arrow, bar->mapToGlobal(arrow), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &press);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
    }
};

TEST_F(TimeBarTest, AResultsFileThatHasGoneIsToldOnceAndTheBarStopsWhereTheViewsAre) {
    const fs::path dir = test::CopyFolder(Calculated(), "timebar-gone");
    ASSERT_NO_FATAL_FAILURE(OpenResults(dir / "TOWN.OUT"));
    QScrollBar* bar = main_->TimeScroll();
    ASSERT_GT(bar->maximum(), 10);
    frmTable* table = OpenTable();
    ASSERT_TRUE(table);
    Activate(table);
    const std::string caption = Caption(table), rows = Rows(table), cell = Cell(table, 1, 3);
    const std::string time = FromQ(main_->lblTime()->text());

    fs::rename(dir / "TOWN.OUT", dir / "ASIDE.OUT");
    std::vector<std::string> messages;
    test::PushMessageAnswer(messages, vbOK);
    const int unscripted = ModalScript::UnscriptedCount();
    HoldRightArrow(1500);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("TOWN.OUT"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("time bar stays"), std::string::npos) << messages[0];
    EXPECT_EQ(ModalScript::UnscriptedCount(), unscripted);  // no second box
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(CurrentStep, 0);
    EXPECT_EQ(FromQ(main_->lblTime()->text()), time);
    EXPECT_EQ(Caption(table), caption);
    EXPECT_EQ(Rows(table), rows);
    EXPECT_EQ(Cell(table, 1, 3), cell);

    // With the file back as it was, the bar moves again.
    fs::rename(dir / "ASIDE.OUT", dir / "TOWN.OUT");
    bar->setValue(4);
    EXPECT_EQ(CurrentStep, 4);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(ModalScript::UnscriptedCount(), unscripted);
}

// A file cut short is no longer the file opened: the bar stays where the views are, with one
// message that says so.
TEST_F(TimeBarTest, AResultsFileCutShortIsToldAsChangedAndTheBarStays) {
    const fs::path dir = test::CopyFolder(Calculated(), "timebar-short");
    ASSERT_NO_FATAL_FAILURE(OpenResults(dir / "TOWN.OUT"));
    QScrollBar* bar = main_->TimeScroll();
    bar->setValue(1);
    ASSERT_EQ(CurrentStep, 1);
    const int64_t record = (14 * int64_t(NodeCount) + 7 * int64_t(LinkCount)) * 4;
    // Steps 0 .. 2 whole, step 3 cut.
    fs::resize_file(dir / "TOWN.OUT", std::uintmax_t(OutStepsOffset + 3 * record + record / 2));
    std::vector<std::string> messages;
    test::PushMessageAnswer(messages, vbOK);
    bar->setValue(2);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("TOWN.OUT has changed since it was opened"), std::string::npos) << messages[0];
    EXPECT_EQ(bar->value(), 1);
    EXPECT_EQ(CurrentStep, 1);
}

// Calculated, a node table and a graph open, then TOWN.OUT replaced by a longer results file
// (a run of two days): the next step of the time bar reads none of it. The change is told
// once, naming the file, and the table, the graph, the map's values and the time label keep
// what they showed; opened again through File > Open, the new file's steps are shown.
TEST_F(TimeBarTest, AResultsFileReplacedBetweenTwoStepsIsToldAndTheViewsKeepTheirValues) {
    const fs::path dir = test::CopyFolder(Calculated(), "timebar-replaced");
    const fs::path longer = test::CopySample("timebar-longer");
    std::string settings = test::EngineSettings("TOWN.OUT");
    settings.replace(settings.find("STOP      24 HOURS"), 18, "STOP      48 HOURS");
    test::WriteFileBytes(longer / "QORSIM.INI", settings);
    ASSERT_EQ(test::RunEngine(longer / "TOWN.PRO"), 0);
    ASSERT_GT(fs::file_size(longer / "TOWN.OUT"), fs::file_size(dir / "TOWN.OUT"));

    ASSERT_NO_FATAL_FAILURE(OpenResults(dir / "TOWN.OUT"));
    QScrollBar* bar = main_->TimeScroll();
    const int shortMaximum = bar->maximum();
    ViewsShown shown;
    ASSERT_NO_FATAL_FAILURE(ShowViewsAtStep(shown, 3));
    GraphForm* graph = shown.graph;
    frmTable* table = shown.table;
    const std::vector<float>& series = shown.series;
    const std::string &caption = shown.caption, &cell = shown.cell;
    const std::string time = FromQ(main_->lblTime()->text());
    const VArray<float>& mapValues = shown.mapValues;

    fs::copy_file(longer / "TOWN.OUT", dir / "TOWN.OUT", fs::copy_options::overwrite_existing);
    std::vector<std::string> messages;
    test::PushMessageAnswer(messages, vbOK);
    const int unscripted = ModalScript::UnscriptedCount();
    bar->setValue(4);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "The results file " + (dir / "TOWN.OUT").string() +
                  " has changed since it was opened (a new calculation or another file under its "
                  "name). Open it again through File > Open to see what it holds now.\n"
                  "The windows keep what they show; the time bar stays at the step shown.");
    EXPECT_EQ(ModalScript::UnscriptedCount(), unscripted);
    EXPECT_EQ(bar->value(), 3);
    EXPECT_EQ(CurrentStep, 3);
    EXPECT_EQ(Caption(table), caption);
    EXPECT_EQ(Cell(table, 12, 5), cell);
    EXPECT_EQ(FromQ(main_->lblTime()->text()), time);
    EXPECT_EQ(NodeMapValues.Storage(), mapValues.Storage());
    EXPECT_EQ(graph->Data().SeriesRow(1), series);
    // The graph made active, the step is refused the same way, told once per change of the
    // file: not again.
    main_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(graph->parentWidget()));
    bar->setValue(5);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(ModalScript::UnscriptedCount(), unscripted);
    EXPECT_EQ(CurrentStep, 3);
    EXPECT_EQ(graph->Data().SeriesRow(1), series);
    // Another kind of table chosen (a command of its own): told, and the table keeps what
    // it shows.
    test::PushMessageAnswer(messages, vbOK);
    table->cboTableType->SetListIndex(1);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].find("TOWN.OUT has changed since it was opened"), std::string::npos) << messages[1];
    EXPECT_EQ(Caption(table), caption);
    EXPECT_EQ(Cell(table, 12, 5), cell);

    // A language switch meanwhile reads nothing of the changed file and asks nothing.
    OpenFromMenu<frmOptions>({"mnuTools"}, "mnuToolsOptions", [](frmOptions& form) {
        form.Common->cboLanguage->setCurrentRow(0);
        form.cmdOK->click();
    });
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(ModalScript::UnscriptedCount(), unscripted);
    EXPECT_EQ(Cell(table, 12, 5), cell);
    LanguageOffset = 3000;

    // Opened again, the two days are there to step through.
    ASSERT_NO_FATAL_FAILURE(OpenResults(dir / "TOWN.OUT"));
    EXPECT_GT(main_->TimeScroll()->maximum(), shortMaximum);
    main_->TimeScroll()->setValue(30);
    EXPECT_EQ(CurrentStep, 30);
    EXPECT_EQ(messages.size(), 2u);
}

// With a table window active the map is not drawn again as the bar moves: its caption names
// the time its colours show, and Edit > Copy of the map draws it at the bar's time first.
TEST_F(TimeBarTest, TheMapsCaptionNamesTheTimeItsColoursShow) {
    ASSERT_NO_FATAL_FAILURE(OpenResults());
    MapForm* map = TheMapForm();
    ASSERT_TRUE(map);
    auto mapCaption = [map] { return FromQ(map->windowTitle()); };
    const std::string name = "Map TOWN.OUT (Output) - Time: ";
    EXPECT_EQ(mapCaption(), name + "00:00 hr");
    frmTable* table = OpenTable();
    ASSERT_TRUE(table);
    Activate(table);
    const int draws = map->DrawCount;
    main_->TimeScroll()->setValue(5);
    EXPECT_EQ(FromQ(main_->lblTime()->text()), "Time: 05:00 hr");
    EXPECT_EQ(map->DrawCount, draws);
    EXPECT_EQ(mapCaption(), name + "00:00 hr");
    EXPECT_EQ(FromQ(map->parentWidget()->windowTitle()), name + "00:00 hr");

    ScopedMemoryClipboard clipboard;
    main_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(map->parentWidget()));
    main_->ApplyMenuState("mnuEdit");
    ASSERT_TRUE(main_->Item("mnuEditCopy")->isEnabled());
    main_->Item("mnuEditCopy")->trigger();
    EXPECT_TRUE(Clipboard().HasImage());
    EXPECT_EQ(mapCaption(), name + "05:00 hr");
    // The map active, it follows the bar, and so does its caption.
    main_->TimeScroll()->setValue(7);
    EXPECT_EQ(mapCaption(), name + "07:00 hr");
}

// The Info window shows the results of the step the bar shows, whichever window is active.
TEST_F(TimeBarTest, TheInfoWindowFollowsTheBar) {
    ASSERT_NO_FATAL_FAILURE(OpenResults());
    main_->ApplyMenuState("mnuInfo");
    main_->Item("mnuInfoQuickView")->trigger();
    const struct {
        const char* name;
        bool isLink;
        int32_t row;  // head above ground, flow rate
    } shown[] = {{"J13", false, 10}, {"P01", true, 10}};
    for (const auto& element : shown) {
        SCOPED_TRACE(element.name);
        const int32_t index = element.isLink ? FindLinkIndex(element.name) : FindNodeIndex(element.name);
        ASSERT_GT(index, 0);
        main_->TimeScroll()->setValue(0);
        MapPicks().showInfo(index, element.isLink);
        frmInfo* info = TheInfoForm();
        ASSERT_TRUE(info);
        const std::string atStart = info->Grid1->Text(2, element.row);
        std::set<std::string> seen{atStart};
        for (int32_t step : {3, 8, 14, 0}) {
            main_->TimeScroll()->setValue(step);
            QCoreApplication::processEvents();
            frmInfo fresh;
            fresh.SetParam(index, element.isLink ? 1 : 0);
            for (int32_t r = 1; r <= 13; ++r)
                EXPECT_EQ(info->Grid1->Text(2, r), fresh.Grid1->Text(2, r)) << step << " " << r;
            seen.insert(info->Grid1->Text(2, element.row));
        }
        EXPECT_GT(seen.size(), 1u) << "the sample's values do not change over the day";
        EXPECT_EQ(info->Grid1->Text(2, element.row), atStart);
    }
    UnloadInfoWindow();
}

// The sample computes chlorine: the Info window's quality row names it as the node table's
// quality column does, with its unit, and shows the same value.
TEST_F(TimeBarTest, TheInfoWindowNamesTheQualityAsTheNodeTableDoes) {
    ASSERT_NO_FATAL_FAILURE(OpenResults());
    ASSERT_EQ(AppObject().Settings().Qualflag, 1);
    frmTable* table = OpenTable();
    ASSERT_TRUE(table);
    table->cboTableType->SetListIndex(0);
    Activate(table);
    main_->TimeScroll()->setValue(5);
    const TableColumn& quality = table->Grid1->Table().Column(14);
    ASSERT_FALSE(quality.unit.empty());
    main_->ApplyMenuState("mnuInfo");
    main_->Item("mnuInfoQuickView")->trigger();
    const int32_t node = Node("J13");
    MapPicks().showInfo(node, false);
    frmInfo* info = TheInfoForm();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Grid1->Text(1, 12), quality.entry + " (" + quality.unit + ")");
    EXPECT_NE(info->Grid1->Text(1, 12), "Age");
    EXPECT_EQ(info->Grid1->Text(2, 12), Cell(table, 14, node));
    UnloadInfoWindow();
}

}  // namespace
}  // namespace pelmo
