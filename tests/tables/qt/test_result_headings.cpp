// How the result views name what they show, through the windows a user opens: a trace's
// quantity with its source and unit, and the headings of the table over the period shown
// whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <filesystem>
#include <string>

#include "model/name_index.h"
#include "support/workbench_test.h"
#include "tables/info_grid.h"
#include "tables/qt/info_form.h"
#include "tables/qt/table_window_test.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

class ResultHeadingsTest : public test::TableWindowTest {
protected:
    void TearDown() override {
        UnloadInfoWindow();
        test::TableWindowTest::TearDown();
    }
    // Whether the heading of column c shows whole in its column.
    static bool HeadingFits(const frmTable* t, int32_t c) {
        const QHeaderView* header = t->Grid1->horizontalHeader();
        const int text = QFontMetrics(header->font()).horizontalAdvance(ToQ(t->Grid1->Text(c, 0)));
        return t->Grid1->columnWidth(c - 1) >= text;
    }
};

// The sample's water quality made a trace of the river and calculated: the table's column,
// the graph's axis and the Info window's row name the source apart and the unit.
TEST_F(ResultHeadingsTest, ATraceIsNamedWithItsSourceAndItsUnit) {
    const fs::path dir = test::CopySample("trace");
    std::string wqi = test::ReadFileBytes(dir / "TOWN.WQI");
    const std::size_t at = wqi.find("CHLORINE ; chlorine decay");
    ASSERT_NE(at, std::string::npos);
    wqi.replace(at, std::string("CHLORINE ; chlorine decay").size(), "TRACE RIVER");
    test::WriteFileBytes(dir / "TOWN.WQI", wqi);
    test::WriteFileBytes(dir / "QORSIM.INI", test::EngineSettings("TOWN.OUT"));
    ASSERT_EQ(test::RunEngine(dir / "TOWN.PRO"), 0) << test::ReadFileBytes(dir / "$");
    ASSERT_NO_FATAL_FAILURE(OpenResults(dir / "TOWN.OUT"));
    ASSERT_EQ(AppObject().Settings().Qualflag, 3);

    frmTable* table = OpenTable();
    ASSERT_TRUE(table);
    table->cboTableType->SetListIndex(0);
    EXPECT_EQ(Cell(table, 14, 0), "Trace RIVER %");
    EXPECT_EQ(table->cboParameter->List(13), "Trace RIVER");

    auto* graph = qobject_cast<GraphForm*>(GraphForms[ShowNodeGraph({1}, 14)].data());
    ASSERT_TRUE(graph);
    EXPECT_EQ(graph->Data().Yaxis.Title, "Trace RIVER (%)");
    EXPECT_EQ(graph->Data().Caption, "Graph Trace RIVER");

    // Info > Information Overview and a click beside a node.
    main_->ApplyMenuState("mnuInfo");
    main_->Item("mnuInfoQuickView")->trigger();
    MapForm* map = TheMapForm();
    ASSERT_TRUE(map);
    const int32_t n = FindNodeIndex("J05");
    const QPointF p = map->PixelOf(NodeX(n), NodeY(n)) + QPointF(1, 2);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, p, map->Map->mapToGlobal(p), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton),
                      Qt::NoModifier);
        QApplication::sendEvent(map->Map, &e);
    }
    ASSERT_TRUE(TheInfoForm());
    EXPECT_EQ(TheInfoForm()->Grid1->Text(1, kQualityRow), "Trace RIVER (%)");
}

// Report > Table, one quantity over the period: every heading, the times and the three
// statistics, shows whole in its column (a narrow column showed "imum va").
TEST_F(ResultHeadingsTest, ThePeriodTableShowsEveryHeadingWhole) {
    ASSERT_NO_FATAL_FAILURE(OpenResults());
    frmTable* table = OpenTable();
    ASSERT_TRUE(table);
    table->cboTableType->SetListIndex(2);
    for (int32_t position : {12, 14}) {  // Head +MSL, the flow rate
        table->cboParameter->SetListIndex(position);
        const int32_t cols = table->Grid1->MaxCols();
        ASSERT_GT(cols, 3);
        EXPECT_EQ(Cell(table, cols - 2, 0), "minimum value");
        EXPECT_EQ(Cell(table, cols, 0), "average value");
        for (int32_t c = 1; c <= cols; ++c)
            EXPECT_TRUE(HeadingFits(table, c)) << c << " " << Cell(table, c, 0);
    }
}

}  // namespace
}  // namespace pelmo
