// Results views when their file is replaced behind them: the engine's results of the sample
// opened through File > Open with a node table, a graph and the map, then TOWN.OUT removed
// and another network's results written as "town.out" (the results file is found without
// regard to case). The time bar reads none of it and says so once per change of the file;
// a printout names the run the views show; a graph or table asked for meanwhile leaves no
// empty window behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "calc/results_fixture.h"
#include "graphs/qt/graph_form.h"
#include "graphs/qt/graph_windows.h"
#include "platform/qt/printer_port.h"
#include "shell/qt/page_setup_form.h"
#include "support/pdf_content.h"
#include "support/workbench_test.h"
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

}  // namespace
}  // namespace pelmo
