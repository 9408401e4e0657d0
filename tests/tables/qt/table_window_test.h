#pragma once
// The workbench on the sample project's results as the real engine wrote them, opened
// through File > Open, for the result table and playback windows reached the way a user
// reaches them.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "calc/results_engine_util.h"
#include "calc/results_readers.h"
#include "editors/qt/editor_window_test.h"
#include "graphs/qt/graph_form.h"
#include "graphs/qt/graph_windows.h"
#include "map/qt/map_form.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/qt/window_utils.h"
#include "platform/qt/combo_control.h"
#include "platform/qt/list_control.h"
#include "shell/qt/form_windows.h"
#include "tables/qt/result_grid.h"
#include "tables/qt/table_form.h"
#include "tables/result_table.h"
#include "tables/result_tables.h"

namespace pelmo::test {

class TableWindowTest : public EditorWindowTest {
protected:
    void SetUp() override {
        EditorWindowTest::SetUp();
        TableNodeColumns = kDefaultNodeColumns;
        TableLinkColumns = kDefaultLinkColumns;
    }
    // The sample calculated by the engine once for all tests: the folder holding TOWN.OUT.
    static const std::filesystem::path& Calculated() {
        static const std::filesystem::path dir = CalculatedSample("tables");
        return dir;
    }
    // The program started without a file, the results opened through File > Open.
    void OpenResults(const std::filesystem::path& out = Calculated() / "TOWN.OUT") {
        main_ = ::pelmo::StartWorkbench("");
        ASSERT_TRUE(main_);
        main_->resize(1100, 800);
        main_->ApplyMenuState("mnuFile");
        ModalScript::PushFileName(out.string());
        main_->Item("mnuFileOpen")->trigger();
        ASSERT_EQ(AppObject().Status, 2) << out;
        ASSERT_EQ(ModalScript::Pending(), 0);
    }
    // Report > Table, the menu opened first; the new window.
    frmTable* OpenTable(const char* item = "mnuReportTable") {
        main_->ApplyMenuState("mnuReport");
        EXPECT_TRUE(main_->Item(item)->isEnabled());
        std::set<QWidget*> before;
        for (int32_t s = 0; TableForms.InRange(s); ++s) before.insert(TableForms[s].data());
        main_->Item(item)->trigger();
        for (int32_t s = 0; TableForms.InRange(s); ++s)
            if (TableForms[s] && !before.count(TableForms[s].data())) return TableFormAt(s);
        ADD_FAILURE() << "no table window opened";
        return nullptr;
    }
    // Makes the window the active child, as a click on it does.
    void Activate(frmTable* table) {
        auto* sub = qobject_cast<QMdiSubWindow*>(table->Frame());
        ASSERT_TRUE(sub);
        main_->MdiArea()->setActiveSubWindow(sub);
        ASSERT_EQ(main_->MdiArea()->activeSubWindow(), sub);
    }
    static std::string Cell(const frmTable* t, int32_t col, int32_t row) { return t->Grid1->Text(col, row); }
    static std::string Caption(const frmTable* t) { return FromQ(t->windowTitle()); }
    // The labels of the rows shown, joined by commas.
    static std::string Rows(const frmTable* t) {
        std::string text;
        for (int32_t r = 1; r <= t->Grid1->MaxRows(); ++r) text += (r > 1 ? "," : "") + Cell(t, 0, r);
        return text;
    }
    // Types the text into a box key by key.
    static void Type(QWidget* box, const std::string& text) {
        for (char c : text) Key(box, KeyOf(c), QString(QChar(c)));
    }
    // Node quantity q of every node at the step, as the results file holds it.
    static VArray<float> NodeValues(int32_t q, int32_t step) {
        VArray<float> values(1, NodeCount);
        ReadNodeStepValues(q, step, values);
        return values;
    }
    // What the views over the results show: a graph of two nodes' heads and the node table,
    // active, at a step the time bar was moved to.
    struct ViewsShown {
        GraphForm* graph = nullptr;
        std::vector<float> series;  // the graph's first curve
        frmTable* table = nullptr;
        std::string caption, cell;  // the table's caption and a head of node 5
        VArray<float> mapValues;    // the nodes' values on the map
    };
    void ShowViewsAtStep(ViewsShown& shown, int32_t step) {
        shown.graph = qobject_cast<GraphForm*>(GraphForms[ShowNodeGraph({1, 2}, 12)].data());
        ASSERT_TRUE(shown.graph);
        shown.series = shown.graph->Data().SeriesRow(1);
        shown.table = OpenTable();
        ASSERT_TRUE(shown.table);
        shown.table->cboTableType->SetListIndex(0);
        Activate(shown.table);
        main_->TimeScroll()->setValue(step);
        ASSERT_EQ(CurrentStep, step);
        shown.caption = Caption(shown.table);
        shown.cell = Cell(shown.table, 12, 5);
        shown.mapValues = NodeMapValues;
    }
    static int32_t Node(const std::string& name) {
        for (int32_t n = 1; n <= NodeCount; ++n)
            if (CleanString(NodeNames(n), false) == name) return n;
        return 0;
    }
    static int32_t Link(const std::string& name) {
        for (int32_t l = 1; l <= LinkCount; ++l)
            if (CleanString(LinkNames(l), false) == name) return l;
        return 0;
    }
};

}  // namespace pelmo::test
