// A newcomer's first hour on the sample, as one window test: open the project, calculate,
// find the node of the lowest head above ground level by the table's filter, graph that
// node by its name from the list, make a pipe wider, calculate again, print the table to a
// PDF file, save and open the project again. Every dialog and message on the way is
// answered; none is left open, and no map mode stays armed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "editors/qt/link_form.h"
#include "graphs/qt/graph_form.h"
#include "graphs/qt/series_forms.h"
#include "map/qt/map_form.h"
#include "mapedit/map_interaction.h"
#include "mapedit/qt/selection_form.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "platform/qt/combo_control.h"
#include "platform/qt/printer_port.h"
#include "project_windows_test.h"
#include "shell/qt/form_windows.h"
#include "shell/qt/page_setup_form.h"
#include "shell/shell_state.h"
#include "tables/qt/report_form.h"
#include "tables/qt/result_grid.h"
#include "tables/qt/table_form.h"
#include "tables/result_tables.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

class NewcomerPathTest : public test::ProjectWindowsTest {
protected:
    // Nothing waits for an answer and nothing was shown without one.
    void NothingLeftOpen(const char* step) {
        EXPECT_EQ(ModalScript::Pending(), 0) << step;
        EXPECT_EQ(ModalScript::UnscriptedCount(), 0)
            << step << ": " << (ModalScript::Shown().empty() ? "" : ModalScript::Shown().back());
    }
    // No map mode or pick stays armed.
    static void NoModeArmed(const char* step) {
        const MapInteraction& m = MapModes();
        EXPECT_FALSE(m.AddNodeMode || m.AddLinkMode || m.LinkStartPicked || m.MoveNodePicked) << step;
        EXPECT_EQ(m.NodeInfoPick + m.LinkInfoPick + m.NodeSeriesPick + m.LinkSeriesPick + m.CurvePick, 0)
            << step;
        EXPECT_FALSE(ChangeNodeMode || ChangeLinkMode || RemoveNodeMode || RemoveLinkMode || MoveNodeMode)
            << step;
        EXPECT_FALSE(SumDemandPick || ReliabilityDemandPick || PolygonDrawing || SectionSelectMode) << step;
        EXPECT_EQ(TablePickMode, 0) << step;
        EXPECT_EQ(ToolkitStep, 0) << step;
        if (MapForm* map = TheMapForm()) {
            EXPECT_EQ(map->View.zoomState, 0) << step;
        }
    }
    // Calculate > Start with a day in hourly steps; results there already are replaced when
    // the question about them is answered Yes.
    void Calculate(bool replacing = false) {
        AnswerCalculationDialog();
        if (replacing) AnswerMessage(vbYes);
        Choose("mnuCalc", "mnuCalcStandard");
        QCoreApplication::processEvents();
        ASSERT_EQ(AppObject().Status, 2);
    }
    frmTable* NewTable() {
        Choose("mnuReport", "mnuReportTable");
        QCoreApplication::processEvents();
        frmTable* last = nullptr;
        for (int32_t s = 0; TableForms.InRange(s); ++s)
            if (frmTable* t = TableFormAt(s); t && t->isVisible()) last = t;
        return last;
    }
    void ClickOnMap(double x, double y) {
        MapForm* map = TheMapForm();
        ASSERT_TRUE(map);
        const QPointF p = map->PixelOf(x, y);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, p, map->Map->mapToGlobal(p), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(map->Map, &e);
        }
        QCoreApplication::processEvents();
    }
};

TEST_F(NewcomerPathTest, OpenCalculateFindGraphChangeCalculatePrintSaveAndReopen) {
    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    main_->resize(1100, 800);
    main_->show();

    // Open the project and calculate it.
    OpenThroughMenu(dir_ / "TOWN.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    NothingLeftOpen("open");
    Calculate();
    NothingLeftOpen("calculate");
    // The sample runs clean over its day: the engine wrote no warning, so no Output summary
    // opens over the map.
    EXPECT_FALSE(AppObject().Warnflag);
    for (QMdiSubWindow* sub : main_->MdiArea()->subWindowList())
        EXPECT_FALSE(qobject_cast<ReportForm*>(sub->widget())) << FromQ(sub->windowTitle());

    // The lowest head above ground level: the node table at noon, filtered by the toolbar's
    // Filter at the lowest value the column shows.
    main_->TimeScroll()->setValue(12);
    frmTable* table = NewTable();
    ASSERT_TRUE(table);
    table->cboTableType->SetListIndex(0);
    int32_t column = 0;
    for (int32_t c = 1; c <= table->Grid1->MaxCols(); ++c)
        if (table->Grid1->Text(c, 0).rfind("Head +GL", 0) == 0) column = c;
    ASSERT_GT(column, 0);
    // The junctions' heads (a tank's row shows its level's head, not a pressure).
    auto junction = [](const std::string& label) {
        const int32_t n = FindNodeIndex(label);
        return n > 0 && NodeKinds(n) == kNodeJunction;
    };
    float lowest = std::numeric_limits<float>::max();
    std::string lowestText;
    for (int32_t r = 1; r <= table->Grid1->MaxRows(); ++r) {
        const std::string cell = table->Grid1->Text(column, r);
        if (!junction(table->Grid1->Text(0, r)) || cell.empty()) continue;
        if (SafeCSng(cell) < lowest) lowest = SafeCSng(cell), lowestText = cell;
    }
    ASSERT_FALSE(lowestText.empty());
    table->Button("FilterOn")->trigger();
    ASSERT_TRUE(table->chkFilter->isChecked());
    table->Plist->SetListIndex(table->Plist->FindExact(table->Grid1->Text(column, 0)));
    table->Oplist->SetListIndex(table->Oplist->FindExact("<="));
    table->VText->setText(ToQ(lowestText));
    table->Button("FilterOn")->trigger();
    std::string node;
    for (int32_t r = 1; r <= table->RowsShown() && node.empty(); ++r)
        if (junction(table->Grid1->Text(0, r))) node = table->Grid1->Text(0, r);
    ASSERT_FALSE(node.empty());
    EXPECT_LE(table->RowsShown(), 3);  // the lowest junction and what lies as low
    NothingLeftOpen("filter");

    // Graph > Time Series Node > List: the node's name typed, then OK.
    ModalScript::Push([](QDialog* d) {
        auto* form = dynamic_cast<NodeSerieForm*>(d);
        ASSERT_TRUE(form);
        form->Option1[1]->setChecked(true);  // from a list
        form->OK->click();
    });
    ModalScript::Push([&node](QDialog* d) {
        auto* list = dynamic_cast<frmSelection*>(d);
        ASSERT_TRUE(list);
        TypeText(list->txtLookUpList, node);
        list->OK->click();
    });
    Choose("mnuGraph", "mnuGraphSeriesNode");
    GraphForm* graph = nullptr;
    for (QMdiSubWindow* sub : main_->MdiArea()->subWindowList())
        if (auto* g = qobject_cast<GraphForm*>(sub->widget())) graph = g;
    ASSERT_TRUE(graph);
    EXPECT_EQ(graph->Data().ItemNames, std::vector<std::string>{node});
    NothingLeftOpen("graph");
    NoModeArmed("graph");

    // A wider pipe at that node: the project opened again, Edit > Link > Modify, a click on
    // the pipe, its diameter doubled; then File > Save.
    OpenThroughMenu(dir_ / "TOWN.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    const int32_t at = FindNodeIndex(node);
    int32_t pipe = 0;
    for (int32_t l = 1; l <= LinkCount && !pipe; ++l)
        if (IsPipeKind(LinkKinds(l)) && (LinkNode1(l) == at || LinkNode2(l) == at)) pipe = l;
    ASSERT_GT(pipe, 0);
    const std::string pipeName = CleanString(LinkNames(pipe), false);
    const float wider = LinkDiameters(pipe) * 2;
    ModalScript::Push([wider](QDialog* d) {
        auto* form = dynamic_cast<LinkForm*>(d);
        ASSERT_TRUE(form) << d->metaObject()->className();
        form->Diam->setText(ToQ(RegionalNumberText(wider)));
        form->OK->click();
    });
    Choose("mnuEdit", "mnuEditLinkModify");
    ClickOnMap((NodeX(LinkNode1(pipe)) + NodeX(LinkNode2(pipe))) / 2,
               (NodeY(LinkNode1(pipe)) + NodeY(LinkNode2(pipe))) / 2);
    EXPECT_EQ(LinkDiameters(FindLinkIndex(pipeName)), wider);
    EXPECT_TRUE(ProjectModified);
    Choose("mnuFile", "mnuFileSave");
    EXPECT_FALSE(ProjectModified);
    NothingLeftOpen("change a pipe");
    NoModeArmed("change a pipe");

    // Calculate again, the first run's results replaced.
    Calculate(true);
    NothingLeftOpen("calculate again");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("TOWN.OUT"), std::string::npos) << messages_[0];

    // The node table printed to a PDF file, whose name is asked once.
    main_->TimeScroll()->setValue(12);
    table = NewTable();
    ASSERT_TRUE(table);
    table->cboTableType->SetListIndex(0);
    main_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(table->Frame()));
    ASSERT_TRUE(PrinterPort::Current().SelectPrinter(PrinterPort::kPdfPrinterName));
    PrinterPort::Current().SetOutputFileName("");
    const fs::path pdf = dir_ / "nodes at noon.pdf";
    ModalScript::Push([](QDialog* d) {
        auto* page = qobject_cast<PageForm*>(d);
        ASSERT_NE(page, nullptr) << d->metaObject()->className();
        page->Text1[0]->setText("Town after the wider pipe");
        page->cmdOK_Click();
    });
    ModalScript::PushFileName(pdf.string());
    Choose("mnuFile", "mnuFilePrint");
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(test::ReadFileBytes(pdf).substr(0, 5), "%PDF-");
    NothingLeftOpen("print");

    // Opened again, the project holds the wider pipe.
    OpenThroughMenu(dir_ / "TOWN.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    EXPECT_EQ(LinkDiameters(FindLinkIndex(pipeName)), wider);
    NothingLeftOpen("reopen");
    NoModeArmed("reopen");
    EXPECT_EQ(messages_.size(), 1u) << Messages();
}

}  // namespace
}  // namespace pelmo
