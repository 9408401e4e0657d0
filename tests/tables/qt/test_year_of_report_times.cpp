// A year reported every quarter hour: 35,041 report times, more than a 16-bit count holds.
// The results file (a small network, each value its step's number) is opened through
// File > Open; the time bar, a typed time, the tables over the period and a time-series
// graph reached through their menus all go on to 8760:00.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <filesystem>
#include <string>

#include "calc/results_fixture.h"
#include "graphs/qt/series_forms.h"
#include "mapedit/qt/selection_form.h"
#include "tables/qt/table_window_test.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kYearSteps = 35041;  // 8760 hours of quarter hours and the start

class YearOfReportTimesTest : public test::TableWindowTest {
protected:
    // The results file and the coordinates its header names, in a fresh folder.
    static fs::path WriteYear() {
        const fs::path dir = test::MakeTempDir("year-of-steps");
        test::ResultsFixture f;
        f.records = kYearSteps;
        f.step = 0.25f;
        f.duration = 8760;
        f.nodeValue = [](int k, int, int) { return float(k); };
        f.linkValue = [](int k, int, int) { return float(k); };
        f.Write(dir / "TINY.OUT");
        test::WriteFileBytes(dir / "TINY.XY",
                             "[COORDINATES]\r\nJ1 0 0 1\r\nJ2 100 0 2\r\nR1 0 100 3\r\n[END]\r\n");
        return dir;
    }
    std::string Label() const { return FromQ(main_->lblTime()->text()); }
    // A time typed after a double click on the time label.
    void TypeTime(const std::string& time) {
        ModalScript::PushInputText(time);
        QLabel* label = main_->lblTime();
        const QPointF at(3, 3);
        QMouseEvent click(QEvent::MouseButtonDblClick, at, label->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(label, &click);
        EXPECT_EQ(ModalScript::Pending(), 0) << time;
    }
};

TEST_F(YearOfReportTimesTest, TheTimeBarTablesAndGraphsReachTheLastReportTime) {
    const fs::path dir = WriteYear();
    ASSERT_NO_FATAL_FAILURE(OpenResults(dir / "TINY.OUT"));
    QScrollBar* bar = main_->TimeScroll();
    ASSERT_EQ(bar->maximum(), kYearSteps - 1);

    // The bar's last step is the year's end, and the map reads its values.
    bar->setValue(bar->maximum());
    EXPECT_EQ(CurrentStep, kYearSteps - 1);
    EXPECT_EQ(Label(), "Time: 8760:00 hr");
    QLabel* label = main_->lblTime();
    EXPECT_GE(label->minimumWidth(), label->fontMetrics().horizontalAdvance(label->text()));  // not cut
    EXPECT_EQ(NodeMapValues(1), float(kYearSteps - 1));
    // Typed times on both sides of the 16-bit count.
    for (const auto& [typed, step] : {std::pair<std::string, int>{"8191:45", 32767},
                                      {"8192", 32768},
                                      {"8759:50", 35039},
                                      {"9000", kYearSteps - 1},
                                      {"0:20", 1}}) {
        TypeTime(typed);
        EXPECT_EQ(bar->value(), step) << typed;
    }

    // One node over the period: a row for every report time, the last one the year's end.
    frmTable* table = OpenTable();
    ASSERT_TRUE(table);
    table->cboTableType->SetListIndex(3);
    table->lstElements->SetListIndex(1);  // J2
    ASSERT_EQ(table->Grid1->MaxRows(), kYearSteps);
    EXPECT_EQ(Cell(table, 0, kYearSteps), "8760:00");
    EXPECT_EQ(Cell(table, 0, 32769), "8192:00");
    // One quantity of every node over the period: a column for every report time.
    table->cboTableType->SetListIndex(2);
    table->cboParameter->SetListIndex(12);
    ASSERT_EQ(table->Grid1->MaxCols(), kYearSteps + 3);
    EXPECT_EQ(table->Grid1->Table().Column(kYearSteps).values[1], float(kYearSteps - 1));

    // Graph > Time Series Node, J1 chosen from the list: every report time is a point.
    ModalScript::Push([](QDialog* d) {
        auto* form = dynamic_cast<NodeSerieForm*>(d);
        ASSERT_TRUE(form);
        form->Option1[1]->setChecked(true);
        form->OK->click();
    });
    ModalScript::Push([](QDialog* d) {
        auto* list = dynamic_cast<frmSelection*>(d);
        ASSERT_TRUE(list);
        list->txtLookUpList->setText("J1");
        list->cmdSelect->click();
        list->OK->click();
    });
    const int unscripted = ModalScript::UnscriptedCount();
    main_->ApplyMenuState("mnuGraph");
    ASSERT_TRUE(main_->Item("mnuGraphSeriesNode")->isEnabled());
    main_->Item("mnuGraphSeriesNode")->trigger();
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_EQ(ModalScript::UnscriptedCount(), unscripted);  // no "Overflow" box
    GraphForm* graph = nullptr;
    for (int32_t s = 0; GraphForms.InRange(s); ++s)
        if (auto* g = qobject_cast<GraphForm*>(GraphForms[s].data())) graph = g;
    ASSERT_TRUE(graph);
    const GraphData& data = graph->Data();
    ASSERT_EQ(data.PointCount, kYearSteps);
    // Times in the results' own unit: the reader keeps hours as minutes.
    EXPECT_FLOAT_EQ(data.XValues(kYearSteps), 8760 * 60);
    EXPECT_EQ(data.SeriesValues(1, kYearSteps), float(kYearSteps - 1));
    EXPECT_FLOAT_EQ(float(data.Xaxis.Max), 8760 * 60);
}

}  // namespace
}  // namespace pelmo
