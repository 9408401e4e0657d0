// Results views when their file is replaced behind them: the engine's results of the sample
// opened through File > Open with a node table, a graph and the map, then TOWN.OUT removed
// and another network's results written as "town.out" (the results file is found without
// regard to case). The time bar, the Info picks and a language switch read none of it and
// say so once per change of the file, whichever meets it first; a printout names the run the
// views show; a graph, table or sum of demands asked for meanwhile is told and leaves no
// window behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <QApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "calc/reliability_demand.h"
#include "calc/results_fixture.h"
#include "graphs/qt/graph_form.h"
#include "graphs/qt/graph_windows.h"
#include "map/qt/map_form.h"
#include "mapedit/map_picks.h"
#include "model/name_index.h"
#include "options/qt/options_form.h"
#include "platform/qt/printer_port.h"
#include "resources/string_table.h"
#include "shell/qt/page_setup_form.h"
#include "support/pdf_content.h"
#include "support/workbench_test.h"
#include "tables/qt/info_form.h"
#include "tables/qt/table_window_test.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

// The results of another network of 400 nodes, longer than the sample's, written at `path`.
void WriteOtherNetwork(const fs::path& path, int32_t records) {
    test::ResultsFixture f;
    f.nodes.clear();
    for (int i = 1; i <= 400; ++i) f.nodes.push_back("X" + std::to_string(i));
    f.tankNodes = {400};
    f.records = records;
    f.duration = float(records - 1);
    f.titles = {"Another network"};
    f.Write(path);
}

// Sets the file's time of last change to a local time, to the minute.
void SetWrittenAt(const fs::path& file, int year, int month, int day, int hour, int minute) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    struct utimbuf times {
        t, t
    };
    ASSERT_EQ(::utime(file.c_str(), &times), 0) << file;
}

class ReplacedResultsTest : public test::TableWindowTest {
protected:
    void TearDown() override {
        PrinterPort::Current().SetOutputFileName("");
        test::TableWindowTest::TearDown();
    }
    void MakeActive(QWidget* form) {
        main_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(form->parentWidget()));
    }
    // File > Print of the active window to a PDF file; the printed text, line by line.
    std::vector<std::string> PrintActive(const std::string& name) {
        const fs::path pdf = test::MakeTempDir("replaced-print") / name;
        PrinterPort::Current().SetOutputFileName(pdf.string());
        ModalScript::Push([](QDialog* d) {
            auto* page = qobject_cast<PageForm*>(d);
            if (!page) return d->reject();
            page->txtNumCopies->setText("1");
            page->cmdOK_Click();
        });
        main_->ApplyMenuState("mnuFile");
        main_->Item("mnuFilePrint")->trigger();
        EXPECT_EQ(ModalScript::Pending(), 0);
        PrinterPort::Current().SetOutputFileName("");
        return fs::exists(pdf) ? test::PdfTextLines(test::ReadFileBytes(pdf)) : std::vector<std::string>{};
    }
    static bool Holds(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    static std::vector<GraphForm*> Graphs(MDIMain& main) {
        std::vector<GraphForm*> found;
        for (QMdiSubWindow* sub : main.MdiArea()->subWindowList())
            if (auto* g = qobject_cast<GraphForm*>(sub->widget())) found.push_back(g);
        return found;
    }
    int TableWindows() const {
        int n = 0;
        for (QMdiSubWindow* sub : main_->MdiArea()->subWindowList())
            if (qobject_cast<frmTable*>(sub->widget())) ++n;
        return n;
    }
    void Menu(const char* bar, const char* item) {
        main_->ApplyMenuState(bar);
        ASSERT_TRUE(main_->Item(item)->isEnabled()) << item;
        main_->Item(item)->trigger();
        QCoreApplication::processEvents();
    }
    // A click on the map beside a node (right on a node of the sample's grid two pipes'
    // middles are as near, and the map would ask which).
    static void ClickNode(const char* name, Qt::MouseButton button = Qt::LeftButton) {
        MapForm* map = TheMapForm();
        ASSERT_TRUE(map);
        const int32_t n = FindNodeIndex(name);
        ASSERT_GT(n, 0) << name;
        const QPointF p = map->PixelOf(NodeX(n), NodeY(n)) + QPointF(1, 2);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, p, map->Map->mapToGlobal(p), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                          Qt::NoModifier);
            QApplication::sendEvent(map->Map, &e);
        }
    }
    static std::string Info(int32_t row) {
        frmInfo* info = TheInfoForm();
        return info ? info->Grid1->Text(2, row) : std::string("(no window)");
    }
    // Tools > Options > General, the language of `row` (0 Dutch, 1 English), OK; a message
    // OK brings is answered and kept in `messages`.
    void SwitchLanguage(int row, std::vector<std::string>& messages) {
        OpenFromMenu<frmOptions>({"mnuTools"}, "mnuToolsOptions", [row, &messages](frmOptions& form) {
            form.Common->cboLanguage->setCurrentRow(row);
            test::PushMessageAnswer(messages, vbOK);
            form.cmdOK->click();
            // One answer was offered; one not taken is no message.
            if (ModalScript::Pending() > 0) ModalScript::Clear();
        });
    }
};

// The step after the replacement reads nothing of the other network: told once, naming the
// file the views show, and every view keeps its values. Later moves of the bar say nothing
// more while the file stays as it is; another replacement is told again; the file put back,
// the bar moves.
TEST_F(ReplacedResultsTest, AFileReplacedInOtherLettersIsToldOncePerChangeAndNeverRead) {
    const fs::path dir = test::CopyFolder(Calculated(), "replaced-letters");
    ASSERT_NO_FATAL_FAILURE(OpenResults(dir / "TOWN.OUT"));
    QScrollBar* bar = main_->TimeScroll();
    ViewsShown shown;
    ASSERT_NO_FATAL_FAILURE(ShowViewsAtStep(shown, 3));
    GraphForm* graph = shown.graph;
    frmTable* table = shown.table;
    const std::vector<float>& series = shown.series;
    const std::string &caption = shown.caption, &cell = shown.cell;
    const VArray<float>& mapValues = shown.mapValues;

    fs::rename(dir / "TOWN.OUT", dir / "ASIDE.OUT");
    WriteOtherNetwork(dir / "town.out", 30);
    ASSERT_GT(fs::file_size(dir / "town.out"), fs::file_size(dir / "ASIDE.OUT"));
    ASSERT_EQ(ResultsFilePath(), (dir / "town.out").string());
    std::vector<std::string> messages;
    test::PushMessageAnswer(messages, vbOK);
    const int unscripted = ModalScript::UnscriptedCount();
    bar->setValue(4);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("The results file " + (dir / "TOWN.OUT").string() +
                               " has changed since it was opened"),
              std::string::npos)
        << messages[0];
    EXPECT_EQ(bar->value(), 3);
    EXPECT_EQ(CurrentStep, 3);
    EXPECT_EQ(Caption(table), caption);
    EXPECT_EQ(Cell(table, 12, 5), cell);
    EXPECT_EQ(NodeMapValues.Storage(), mapValues.Storage());
    EXPECT_EQ(graph->Data().SeriesRow(1), series);

    // Once per change: the bar stays where the views are without a word.
    for (int step : {5, 2, 4}) {
        bar->setValue(step);
        EXPECT_EQ(bar->value(), 3) << step;
    }
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(ModalScript::UnscriptedCount(), unscripted);
    EXPECT_EQ(CurrentStep, 3);
    EXPECT_EQ(NodeMapValues.Storage(), mapValues.Storage());

    // Another file in its place is another change, told again.
    fs::remove(dir / "town.out");
    WriteOtherNetwork(dir / "Town.Out", 31);
    test::PushMessageAnswer(messages, vbOK);
    bar->setValue(4);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].find("has changed since it was opened"), std::string::npos) << messages[1];
    EXPECT_EQ(ModalScript::UnscriptedCount(), unscripted);
    EXPECT_EQ(CurrentStep, 3);

    // The file read put back (under its name in other letters): the bar moves again.
    fs::remove(dir / "Town.Out");
    fs::rename(dir / "ASIDE.OUT", dir / "town.OUT");
    bar->setValue(4);
    EXPECT_EQ(CurrentStep, 4);
    EXPECT_EQ(bar->value(), 4);
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(ModalScript::UnscriptedCount(), unscripted);
    EXPECT_NE(Cell(table, 12, 5), cell);
}

// File > Print of a graph and of a table names the run they show by the file read and its
// time then, before and after the file was replaced; a graph or table asked for after the
// replacement is refused with the message and leaves no window.
TEST_F(ReplacedResultsTest, APrintoutNamesTheRunReadAndARefusedViewLeavesNoWindow) {
    ASSERT_TRUE(PrinterPort::Current().SelectPrinter(PrinterPort::kPdfPrinterName));
    const fs::path dir = test::CopyFolder(Calculated(), "replaced-print");
    ASSERT_NO_FATAL_FAILURE(SetWrittenAt(dir / "TOWN.OUT", 2021, 3, 4, 5, 6));
    ASSERT_NO_FATAL_FAILURE(OpenResults(dir / "TOWN.OUT"));
    const std::string run = "Results " + (dir / "TOWN.OUT").string() + ", written 2021-03-04 05:06";
    auto* graph = qobject_cast<GraphForm*>(GraphForms[ShowNodeGraph({1, 2}, 12)].data());
    ASSERT_TRUE(graph);
    frmTable* table = OpenTable();
    ASSERT_TRUE(table);
    table->cboTableType->SetListIndex(0);
    MakeActive(graph);
    EXPECT_TRUE(Holds(PrintActive("graph-before.pdf"), run));

    fs::remove(dir / "TOWN.OUT");
    WriteOtherNetwork(dir / "town.out", 30);
    ASSERT_NO_FATAL_FAILURE(SetWrittenAt(dir / "town.out", 2022, 7, 8, 9, 10));
    for (QWidget* view : {static_cast<QWidget*>(graph), static_cast<QWidget*>(table)}) {
        SCOPED_TRACE(view->objectName().toStdString());
        MakeActive(view);
        const std::vector<std::string> lines = PrintActive("after.pdf");
        EXPECT_TRUE(Holds(lines, run)) << ::testing::PrintToString(lines);
        for (const std::string& line : lines) EXPECT_EQ(line.find("2022-07-08"), std::string::npos) << line;
    }

    // A new graph and a new table of the changed file: told, and no window stays, not even
    // an empty frame.
    const qsizetype windows = main_->MdiArea()->subWindowList().size();
    const std::size_t graphs = Graphs(*main_).size();
    const int tables = TableWindows();
    std::vector<std::string> messages;
    test::PushMessageAnswer(messages, vbOK);
    EXPECT_EQ(ShowNodeGraph({3}, 12), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("has changed since it was opened"), std::string::npos) << messages[0];
    EXPECT_EQ(Graphs(*main_).size(), graphs);
    // Report > Table builds the nodes at the step at once.
    const int unscripted = ModalScript::UnscriptedCount();
    test::PushMessageAnswer(messages, vbOK);
    ASSERT_TRUE(OpenTable());
    EXPECT_EQ(ModalScript::UnscriptedCount(), unscripted);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].find("has changed since it was opened"), std::string::npos) << messages[1];
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TableWindows(), tables);
    EXPECT_EQ(main_->MdiArea()->subWindowList().size(), windows);
    // The table shown before the replacement keeps what it shows.
    EXPECT_GT(table->RowsShown(), 0);
}

// Info > Information Overview over the replaced file: the first pick tells it and shows the
// node's own data without results; further picks of other nodes say nothing more while the
// file stays as it is, and another replacement is told again.
TEST_F(ReplacedResultsTest, InfoPicksTellTheChangeOnceAndShowTheElementWithoutResults) {
    const fs::path dir = test::CopyFolder(Calculated(), "replaced-info");
    ASSERT_NO_FATAL_FAILURE(OpenResults(dir / "TOWN.OUT"));
    Menu("mnuInfo", "mnuInfoQuickView");
    ASSERT_NO_FATAL_FAILURE(ClickNode("J05"));
    ASSERT_EQ(Info(1), "J05");
    ASSERT_NE(Info(9), "");  // a result row, read

    fs::remove(dir / "TOWN.OUT");
    WriteOtherNetwork(dir / "town.out", 30);
    std::vector<std::string> messages;
    test::PushMessageAnswer(messages, vbOK);
    const int unscripted = ModalScript::UnscriptedCount();
    ASSERT_NO_FATAL_FAILURE(ClickNode("J21"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("has changed since it was opened"), std::string::npos) << messages[0];
    EXPECT_EQ(Info(1), "J21");
    EXPECT_EQ(Info(3), "1000");  // its coordinates, from the map
    EXPECT_EQ(Info(5), "");      // its ground level is a result
    EXPECT_EQ(Info(9), "");
    for (const char* node : {"J02", "J13", "J21"}) {
        ASSERT_NO_FATAL_FAILURE(ClickNode(node));
        EXPECT_EQ(Info(1), node);
        EXPECT_EQ(Info(9), "") << node;
    }
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(ModalScript::UnscriptedCount(), unscripted);

    // Another file under the name is another change.
    fs::remove(dir / "town.out");
    WriteOtherNetwork(dir / "TOWN.OUT", 31);
    test::PushMessageAnswer(messages, vbOK);
    ASSERT_NO_FATAL_FAILURE(ClickNode("J05"));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(ModalScript::UnscriptedCount(), unscripted);
}

// A language switch over the replaced file: the table, the graph and the Info window take
// the new words, the table keeps the values it showed, and the change is told once (the
// Info window, which reads its results again, is the only one that meets it); switched
// back, nothing is told again.
TEST_F(ReplacedResultsTest, ALanguageSwitchTellsTheChangeOnceAndRenewsTheWordsOfEveryView) {
    const fs::path dir = test::CopyFolder(Calculated(), "replaced-language");
    ASSERT_NO_FATAL_FAILURE(OpenResults(dir / "TOWN.OUT"));
    ViewsShown shown;
    ASSERT_NO_FATAL_FAILURE(ShowViewsAtStep(shown, 3));
    frmTable* table = shown.table;
    frmTable* period = OpenTable();
    ASSERT_TRUE(period);
    period->cboTableType->SetListIndex(2);
    period->cboParameter->SetListIndex(12);  // Head +MSL
    const int32_t lowest = period->Grid1->MaxCols() - 2;
    ASSERT_EQ(Cell(period, lowest, 0), "minimum value");
    const std::string periodCell = Cell(period, lowest, 5);
    Menu("mnuInfo", "mnuInfoQuickView");
    ASSERT_NO_FATAL_FAILURE(ClickNode("J05"));
    ASSERT_EQ(Info(1), "J05");
    const std::string englishHeading = Cell(table, 12, 0);

    fs::remove(dir / "TOWN.OUT");
    WriteOtherNetwork(dir / "town.out", 30);
    std::vector<std::string> messages;
    const int unscripted = ModalScript::UnscriptedCount();
    ASSERT_NO_FATAL_FAILURE(SwitchLanguage(0, messages));
    ASSERT_EQ(LanguageOffset, 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("is veranderd sinds het werd geopend"), std::string::npos) << messages[0];
    EXPECT_EQ(ModalScript::UnscriptedCount(), unscripted);
    // New words, the values shown before.
    EXPECT_EQ(Cell(table, 12, 0), "Stijgh. +MV mwk");
    EXPECT_NE(Cell(table, 12, 0), englishHeading);
    EXPECT_EQ(Cell(table, 12, 5), shown.cell);
    EXPECT_EQ(Caption(table), "Knooppunten op tijdstip 03:00 uur");
    EXPECT_EQ(Cell(period, lowest, 0), LoadResString(951));
    EXPECT_EQ(Cell(period, lowest, 5), periodCell);
    EXPECT_EQ(FromQ(shown.graph->parentWidget()->windowTitle()), LoadResString(1085) + " Stijgh. +MV");
    EXPECT_EQ(shown.graph->Data().SeriesRow(1), shown.series);
    EXPECT_EQ(Info(1), "J05");

    ASSERT_NO_FATAL_FAILURE(SwitchLanguage(1, messages));
    ASSERT_EQ(LanguageOffset, 3000);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(ModalScript::UnscriptedCount(), unscripted);
    EXPECT_EQ(Cell(table, 12, 0), englishHeading);
    EXPECT_EQ(Cell(table, 12, 5), shown.cell);
}

// Info > Summarize Demand over the replaced file, as the other views: told that the file has
// changed (not a bad record length), and no total-demand table opens, each time it is asked.
TEST_F(ReplacedResultsTest, SummarizeDemandOverAReplacedFileTellsTheChangeAndOpensNothing) {
    const fs::path dir = test::CopyFolder(Calculated(), "replaced-demand");
    ASSERT_NO_FATAL_FAILURE(OpenResults(dir / "TOWN.OUT"));
    fs::remove(dir / "TOWN.OUT");
    WriteOtherNetwork(dir / "town.out", 30);
    std::vector<std::string> messages;
    const int unscripted = ModalScript::UnscriptedCount();
    for (std::size_t time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        Menu("mnuInfo", "mnuInfoSumDemand");
        ASSERT_TRUE(SumDemandPick);
        ASSERT_NO_FATAL_FAILURE(ClickNode("J02"));
        ASSERT_NO_FATAL_FAILURE(ClickNode("J03"));
        test::PushMessageAnswer(messages, vbOK);
        ASSERT_NO_FATAL_FAILURE(ClickNode("J03", Qt::RightButton));
        EXPECT_EQ(ModalScript::Pending(), 0);
        ASSERT_EQ(messages.size(), time);
        EXPECT_NE(messages.back().find("has changed since it was opened"), std::string::npos)
            << messages.back();
        EXPECT_EQ(messages.back().find("Bad record length"), std::string::npos) << messages.back();
        // No window was shown to be closed unanswered.
        EXPECT_EQ(ModalScript::UnscriptedCount(), unscripted);
        EXPECT_FALSE(SumDemandPick);
        EXPECT_EQ(SelectionDemandRowCount, 0);
    }
}

// File > Print of the map names the run it shows, as graph and table printouts do: the file
// read and its time then, also once the file has been replaced.
TEST_F(ReplacedResultsTest, APrintedMapNamesTheRunItShows) {
    ASSERT_TRUE(PrinterPort::Current().SelectPrinter(PrinterPort::kPdfPrinterName));
    const fs::path dir = test::CopyFolder(Calculated(), "replaced-map-print");
    ASSERT_NO_FATAL_FAILURE(SetWrittenAt(dir / "TOWN.OUT", 2021, 3, 4, 5, 6));
    ASSERT_NO_FATAL_FAILURE(OpenResults(dir / "TOWN.OUT"));
    const std::string run = "Results " + (dir / "TOWN.OUT").string() + ", written 2021-03-04 05:06";
    MapForm* map = TheMapForm();
    ASSERT_TRUE(map);
    MakeActive(map);
    EXPECT_TRUE(Holds(PrintActive("map-before.pdf"), run));

    fs::remove(dir / "TOWN.OUT");
    WriteOtherNetwork(dir / "town.out", 30);
    ASSERT_NO_FATAL_FAILURE(SetWrittenAt(dir / "town.out", 2022, 7, 8, 9, 10));
    MakeActive(map);
    const std::vector<std::string> lines = PrintActive("map-after.pdf");
    EXPECT_TRUE(Holds(lines, run)) << ::testing::PrintToString(lines);
    for (const std::string& line : lines) EXPECT_EQ(line.find("2022-07-08"), std::string::npos) << line;
}

}  // namespace
}  // namespace pelmo
