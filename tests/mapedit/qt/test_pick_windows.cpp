// The picks through the real windows: quick view with the information window, the map's
// popups, the sum of demands, the supply sections saved to the controls file, the
// coordinate search of the location button and the data-point file, on the sample and on
// the engine's results of the sample.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <cmath>
#include <filesystem>
#include <string>

#include "calc/results_engine_util.h"
#include "calc/results_readers.h"
#include "editors/qt/demand_form.h"
#include "editors/qt/node_form.h"
#include "graphs/qt/graph_form.h"
#include "graphs/qt/series_forms.h"
#include "map/map_state.h"
#include "map/qt/map_form.h"
#include "mapedit/qt/pick_window_test_util.h"
#include "mapedit/qt/search_coords_form.h"
#include "mapedit/qt/selection_form.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "model/name_index.h"
#include "model/object_model.h"
#include "model/reg_settings.h"
#include "model/sections.h"
#include "platform/qt/list_control.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/spread_grid.h"
#include "platform/qt/units.h"
#include "shell/qt/mdi_main.h"
#include "tables/info_grid.h"
#include "tables/qt/info_form.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

class PickWindowTest : public test::PickWindowBase {
protected:
    void TearDown() override {
        UnloadInfoWindow();
        InfoWindowLeft = InfoWindowTop = 0;
        InfoWindowPlaced = false;
        if (frmSearchCoords* d = TheSearchCoords()) delete d;
        CoordinatePickMode = false;
        ShowLocationMark = false;
        DataPointsLoaded = false;
        DataPoints.ReDim(0, 0);
        test::PickWindowBase::TearDown();
    }
    std::string Cell(int32_t col, int32_t row) const {
        frmInfo* info = TheInfoForm();
        return info ? info->Grid1->Text(col, row) : std::string("(no window)");
    }
    // The sample calculated once by the engine; the folder holding TOWN.OUT.
    static const fs::path& Calculated() {
        static const fs::path dir = test::CalculatedSample("picksout");
        return dir;
    }
    // The program started again and the results opened through File > Open.
    void OpenResults() {
        Restart("");
        main_->ApplyMenuState("mnuFile");
        ModalScript::PushFileName((Calculated() / "TOWN.OUT").string());
        main_->Item("mnuFileOpen")->trigger();
        QCoreApplication::processEvents();
        ASSERT_EQ(AppObject().Status, 2);
        form_ = TheMapForm();
        ASSERT_TRUE(form_);
    }
};

// ---------------------------------------------------------------------------------------
// Quick view

TEST_F(PickWindowTest, QuickViewShowsEachClickedElementUntilItsWindowCloses) {
    Menu("mnuInfo", "mnuInfoQuickView");
    EXPECT_EQ(RightClickFinish, 1);
    frmInfo* info = TheInfoForm();
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->isVisible());
    EXPECT_TRUE(info->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(info->parentWidget(), main_.get());
    // A new window: node titles, no values.
    EXPECT_EQ(Cell(1, 1), "Node Name");
    EXPECT_EQ(Cell(2, 1), "");
    const int32_t j05 = FindNodeIndex("J05"), p01 = FindLinkIndex("P01");
    Click(At(j05));
    EXPECT_EQ(Cell(2, 1), "J05");
    EXPECT_EQ(Cell(2, 2), "Node");
    EXPECT_EQ(Cell(2, 3), RegionalNumberText(NodeX(j05)));
    EXPECT_EQ(Cell(2, 5), RegionalNumberText(NodeZ(j05)));
    EXPECT_EQ(Cell(2, 6), "");  // no results
    EXPECT_EQ(CurrentNodeIndex, j05);
    EXPECT_EQ(info->Grid1->BackColor(2, 5).value_or(-1), kInfoInputColor);
    EXPECT_EQ(info->Grid1->BackColor(2, 6).value_or(-1), kInfoResultColor);
    // The middle of a pipe shows the pipe, with its thirteenth row.
    Click(Middle(p01));
    EXPECT_EQ(Cell(1, 1), "Pipe name");
    EXPECT_EQ(Cell(2, 1), "P01");
    EXPECT_EQ(Cell(2, 3), "J01");
    EXPECT_EQ(Cell(2, 9), "Open");
    EXPECT_EQ(Cell(1, 13), "Hydraulic gradient");
    EXPECT_EQ(info->Grid1->BackColor(2, 9).value_or(-1), kInfoResultColor);
    // A node after the pipe: row 13 is empty again.
    Click(At(j05));
    EXPECT_EQ(Cell(1, 13), "");
    EXPECT_EQ(Cell(2, 13), "");
    // Moved and closed: quick view ends, a click no longer opens the window, and the next
    // opening comes back where the window was.
    info->move(210, 140);
    info->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(TheInfoForm());
    EXPECT_EQ(RightClickFinish, 0);
    Click(At(j05));
    EXPECT_FALSE(TheInfoForm());
    Menu("mnuInfo", "mnuInfoQuickView");
    ASSERT_TRUE(TheInfoForm());
    EXPECT_EQ(TheInfoForm()->pos(), QPoint(210, 140));
    EXPECT_EQ(Cell(2, 1), "");
    // A click once quick view has ended (here by a right click) closes the window.
    Click(At(j05), Qt::RightButton);
    Click(At(j05));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(TheInfoForm());
}

TEST_F(PickWindowTest, TheInformationWindowShowsTheResultsOfTheStepShown) {
    OpenResults();
    main_->TimeScroll()->setValue(12);
    ASSERT_EQ(CurrentStep, 12);
    Menu("mnuInfo", "mnuInfoQuickView");
    const int32_t node = FindNodeIndex("J05");
    Click(At(node));
    VArray<float> v(1, 14);
    ReadNodeStepResults(node, 12, v);
    EXPECT_EQ(Cell(2, 1), "J05");
    EXPECT_EQ(Cell(2, 5), FormatDecimals(RegionalNumberText(v(10), 7), 2));  // the results' ground level
    EXPECT_EQ(Cell(2, 7), FormatDecimals(RegionalNumberText(v(7), 7), 2));
    EXPECT_EQ(Cell(2, 8), FormatDecimals(RegionalNumberText(v(8), 7), 2) + "%");
    EXPECT_EQ(Cell(2, 10), FormatDecimals(RegionalNumberText(v(12), 7), 2));
    const int32_t link = FindLinkIndex("P41");
    Click(Middle(link));
    VArray<float> l(1, 5);
    ReadLinkStepResults(link, 12, l);
    EXPECT_EQ(Cell(2, 1), "P41");
    EXPECT_EQ(Cell(2, 10), FormatDecimals(RegionalNumberText(l(2), 7), 2));
    EXPECT_EQ(Cell(2, 13), FormatDecimals(RegionalNumberText(l(5), 7), 2));
    // The time bar renews the window with the step it shows; a click shows the same.
    const std::string flow = Cell(2, 10);
    main_->TimeScroll()->setValue(3);
    ReadLinkStepResults(link, 3, l);
    const std::string atThree = FormatDecimals(RegionalNumberText(l(2), 7), 2);
    EXPECT_NE(atThree, flow);
    EXPECT_EQ(Cell(2, 10), atThree);
    Click(Middle(link));
    EXPECT_EQ(Cell(2, 10), atThree);
}

TEST_F(PickWindowTest, AGraphOfNodesChosenInTheSelectionList) {
    OpenResults();
    ModalScript::Push([](QDialog* d) {
        auto* f = dynamic_cast<NodeSerieForm*>(d);
        ASSERT_TRUE(f);
        f->Option1[1]->setChecked(true);  // List
        f->OK->click();
    });
    ModalScript::Push([](QDialog* d) {
        auto* f = dynamic_cast<frmSelection*>(d);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->windowTitle(), "Node list");
        for (const char* name : {"j05", "tower"}) {
            f->txtLookUpList->setText(name);
            f->cmdSelect->click();
        }
        f->OK->click();
    });
    Menu("mnuGraph", "mnuGraphSeriesNode");
    EXPECT_EQ(ModalScript::Pending(), 0);
    GraphForm* graph = nullptr;
    for (QMdiSubWindow* sub : main_->MdiArea()->subWindowList())
        if (auto* g = qobject_cast<GraphForm*>(sub->widget())) graph = g;
    ASSERT_TRUE(graph);
    EXPECT_EQ(graph->Data().SelectedItems,
              (std::vector<int32_t>{FindNodeIndex("J05"), FindNodeIndex("TOWER")}));
}

// ---------------------------------------------------------------------------------------
// Popups

TEST_F(PickWindowTest, TheRightClickOpensTheElementsPopupWhoseItemsActOnIt) {
    main_->SetPopupsShown(false);
    const int32_t j05 = FindNodeIndex("J05"), river = FindNodeIndex("RIVER");
    Click(At(j05), Qt::RightButton);
    EXPECT_EQ(FromQ(main_->Item("CapPopNode")->text()), "Node J05");
    Click(At(river), Qt::RightButton);
    EXPECT_EQ(FromQ(main_->Item("CapPopNode")->text()), "Reservoir RIVER");
    Click(Middle(FindLinkIndex("PUMP1")), Qt::RightButton);
    EXPECT_EQ(FromQ(main_->Item("CapPopLink")->text()), "Pump PUMP1");
    // The node popup's Edit opens the node editor on the node clicked.
    Click(At(j05), Qt::RightButton);
    std::string edited;
    ModalScript::Push([&](QDialog* d) {
        auto* form = dynamic_cast<NodeForm*>(d);
        ASSERT_TRUE(form);
        edited = FromQ(form->NodeName->text());
        static_cast<QDialog*>(form)->reject();
    });
    ASSERT_TRUE(main_->Item("mnuPopEN")->isEnabled());
    main_->Item("mnuPopEN")->trigger();
    EXPECT_EQ(edited, "J05");
}

TEST_F(PickWindowTest, TheResultPopupShowsThePeriodGraphItemsAndTheLowerOfTwoNodesAtOnePlace) {
    OpenResults();
    main_->SetPopupsShown(false);
    const int32_t a = FindNodeIndex("J05"), b = FindNodeIndex("J06");
    NodeX(b) = NodeX(a);
    NodeY(b) = NodeY(a);
    Click(At(a), Qt::RightButton);
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0);  // no choice list
    EXPECT_EQ(FromQ(main_->Item("CapPopNodeOut")->text()), "Node J05");
    EXPECT_TRUE(main_->Item("mnuPopNodeChart")->isVisible());
    EXPECT_EQ(CurrentNodeIndex, a);
}

// ---------------------------------------------------------------------------------------
// Sum of demands

TEST_F(PickWindowTest, InfoSumOfDemandsSumsTheNodesClickedWithAToggleOnTheWay) {
    OpenResults();
    main_->TimeScroll()->setValue(6);
    const int32_t j01 = FindNodeIndex("J01"), j02 = FindNodeIndex("J02"), j03 = FindNodeIndex("J03");
    Menu("mnuInfo", "mnuInfoSumDemand");
    EXPECT_TRUE(SumDemandPick);
    EXPECT_EQ(main_->StatusText(), "Click nodes to be summed; right click to finish");
    const QImage before = form_->Edit->VisibleImage();
    Click(At(j01));
    Click(At(j01));  // out again, its marker gone
    EXPECT_EQ(form_->Edit->VisibleImage(), before);
    Click(At(j02));
    Click(At(j03));
    EXPECT_EQ(SelectedNodes.Count(), 2);
    std::vector<std::string> rows;
    ModalScript::Push([&](QDialog* d) {
        auto* form = dynamic_cast<DemandForm*>(d);
        ASSERT_TRUE(form);
        for (int32_t r = 1; r <= 2; ++r) rows.push_back(form->DemandGrid->Text(1, r));
        form->accept();
    });
    Click(At(j03), Qt::RightButton);
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_EQ(rows, (std::vector<std::string>{"J02", "J03"}));
    EXPECT_FALSE(SumDemandPick);
    EXPECT_TRUE(SelectedNodes.Empty());
    // Nodes already selected are summed at once.
    Click(At(j01), Qt::LeftButton, Qt::ControlModifier);
    ModalScript::Push([&](QDialog* d) { d->accept(); });
    Menu("mnuInfo", "mnuInfoSumDemand");
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_FALSE(SumDemandPick);
}

// A name of sixteen characters, as long as names go, shows whole in the rows of the sum.
TEST_F(PickWindowTest, InfoSumOfDemandsShowsANameOfSixteenCharactersWhole) {
    const std::string name = "DAIRY-SOUTH-GATE";
    ASSERT_EQ(name.size(), 16u);
    for (const char* file : {"TOWN.BAS", "TOWN.XY"}) {
        std::string text = test::ReadFileBytes(dir_ / file);
        for (std::size_t at = text.find("J27"); at != std::string::npos; at = text.find("J27", at))
            text.replace(at, 3, name);
        test::WriteFileBytes(dir_ / file, text);
    }
    test::WriteFileBytes(dir_ / "QORSIM.INI", test::EngineSettings("TOWN.OUT"));
    ASSERT_EQ(test::RunEngine(dir_ / "TOWN.PRO"), 0) << test::ReadFileBytes(dir_ / "$");
    Restart((dir_ / "TOWN.OUT").string());
    ASSERT_EQ(AppObject().Status, 2);
    const int32_t node = FindNodeIndex(name);
    ASSERT_GT(node, 0);
    Menu("mnuInfo", "mnuInfoSumDemand");
    Click(At(node));
    std::vector<std::string> rows;
    ModalScript::Push([&](QDialog* d) {
        auto* form = dynamic_cast<DemandForm*>(d);
        ASSERT_TRUE(form);
        rows.push_back(form->DemandGrid->Text(1, 1));
        form->accept();
    });
    Click(At(node), Qt::RightButton);
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_EQ(rows, (std::vector<std::string>{name}));
}

// ---------------------------------------------------------------------------------------
// Supply sections

TEST_F(PickWindowTest, ASectionClosedOnTheMapIsSavedClosedAndReopened) {
    // J13 alone between four closable pipes: two sections.
    ASSERT_NO_FATAL_FAILURE(test::MakeTwoSupplySections(dir_));
    Restart((dir_ / "TOWN.PRO").string());
    ASSERT_TRUE(main_->Item("mnuReliability")->isVisible());
    ASSERT_TRUE(Model);
    ASSERT_EQ(Model->Sections().Count(), 2);
    Menu("mnuReliability", "mnuReliabilitySetSection");
    EXPECT_TRUE(SectionSelectMode);
    EXPECT_TRUE(main_->Item("mnuReliabilitySetSection")->isChecked());
    EXPECT_EQ(main_->StatusText(), "Select pipe within the section...");
    // A click on P11 (J13 to J14) selects J13's section, drawn in blue.
    const int32_t p11 = FindLinkIndex("P11"), p12 = FindLinkIndex("P12");
    Click(Middle(p11));
    EXPECT_EQ(SelectedSectionName, "J13");
    (void)p12;
    // Its connections are drawn in red (the closable pipe's symbol stands at the middle).
    const QPointF quarter = (3 * At(LinkNode1(p11)) + At(LinkNode2(p11))) / 4;
    EXPECT_EQ(form_->Imap.pixel(quarter.toPoint()), QColor(Qt::red).rgb());
    Menu("mnuReliability", "mnuReliabilityCloseSection");
    EXPECT_TRUE(main_->Item("mnuReliabilityCloseSection")->isChecked());
    EXPECT_TRUE(ProjectModified);
    for (const char* pipe : {"P10", "P11", "P28", "P33"})
        EXPECT_EQ(LinkStatus(FindLinkIndex(pipe)), kStatusClosed) << pipe;
    // Saved: the controls file holds the closed pipes as initial statuses.
    Menu("mnuFile", "mnuFileSave");
    const std::string stf = test::ReadFileBytes(dir_ / "TOWN.STF");
    for (const char* pipe : {"P10  CLOSED", "P11  CLOSED", "P28  CLOSED", "P33  CLOSED", "P23  CLOSED"})
        EXPECT_NE(stf.find(pipe), std::string::npos) << pipe;
    // Reopened from the menu (its check mark shows the section is closed).
    main_->ApplyMenuState("mnuReliability");
    EXPECT_TRUE(main_->Item("mnuReliabilityCloseSection")->isChecked());
    Menu("mnuReliability", "mnuReliabilityCloseSection");
    EXPECT_FALSE(main_->Item("mnuReliabilityCloseSection")->isChecked());
    EXPECT_EQ(LinkStatus(p11), kStatusOpen);
    // The command again ends the mode.
    Menu("mnuReliability", "mnuReliabilitySetSection");
    EXPECT_FALSE(SectionSelectMode || SectionSelected);
    EXPECT_FALSE(main_->Item("mnuReliabilitySetSection")->isChecked());
}

// ---------------------------------------------------------------------------------------
// Coordinate search and data points

TEST_F(PickWindowTest, TheLocationButtonTakesTypedOrClickedCoordinatesAndMarksThem) {
    QAction* button = main_->ToolbarButton("ShowLocation");
    ASSERT_TRUE(button && button->isEnabled());
    const QImage plain = form_->Imap.copy();
    // Down: the dialog shows the last position; its button waits for a map click.
    ModalScript::Push([](QDialog* d) {
        auto* f = dynamic_cast<frmSearchCoords*>(d);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->windowTitle(), "Search for coordinates");
        EXPECT_TRUE(f->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(FromQ(f->txtXcoord->text()), "0");
        f->cmdGetCoordinates->click();
    });
    button->trigger();
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_TRUE(CoordinatePickMode);
    frmSearchCoords* f = TheSearchCoords();
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(form_->Map->cursor().shape(), Qt::CrossCursor);
    const QPointF p(300, 200);
    double x, y;
    form_->MapPointOf(p, x, y);
    float expectedX = 0, expectedY = 0;
    Click(p);
    EXPECT_FALSE(CoordinatePickMode);
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->isModal());
    EXPECT_EQ(FromQ(f->txtXcoord->text()), RegionalNumberText(float(x), 7));
    // Text that is no number is refused with the reason and kept.
    f->txtYcoord->setText("12-3");
    ModalScript::PushMsgBoxAnswer(vbOK);
    f->cmdOK->click();
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(FromQ(f->txtYcoord->text()), "12-3");
    // Ctrl+V goes through the checks of typing: a coordinate written with a point is taken
    // under a decimal comma, text that is no coordinate is refused with the reason and the
    // box keeps its text.
    {
        test::ScopedRegional regional(test::CommaSymbols());
        auto paste = [f](const char* text) {
            QGuiApplication::clipboard()->setText(text);
            f->txtYcoord->setFocus();
            f->txtYcoord->selectAll();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
            QApplication::sendEvent(f->txtYcoord, &press);
        };
        paste("1500.25");
        EXPECT_EQ(FromQ(f->txtYcoord->text()), "1500.25");
        std::vector<std::string> told;
        test::PushMessageAnswer(told);
        paste("12abc");
        EXPECT_EQ(FromQ(f->txtYcoord->text()), "1500.25");
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], "Y coordinate: \"12abc\" is not a number. Type a number from -1E+10 to 1E+10.");
    }
    // Typed with a comma as decimal symbol: "." (the grouping symbol) stays as typed and reads as
    // the point it is, a letter is refused.
    {
        test::ScopedRegional regional(test::CommaSymbols());
        f->txtYcoord->clear();
        Type(f->txtYcoord, "12.5x");
        EXPECT_EQ(FromQ(f->txtYcoord->text()), "12.5");
        f->txtYcoord->setText(ToQ(RegionalNumberText(float(y), 7)));
        f->txtXcoord->setText(ToQ(RegionalNumberText(float(x), 7)));
        // The position as its text reads back.
        expectedX = SafeCSng(FromQ(f->txtXcoord->text()));
        expectedY = SafeCSng(FromQ(f->txtYcoord->text()));
        f->cmdOK->click();
    }
    EXPECT_FALSE(TheSearchCoords() && TheSearchCoords()->isVisible());
    EXPECT_EQ(SearchX, expectedX);
    EXPECT_EQ(SearchY, expectedY);
    EXPECT_NEAR(SearchX, x, 1e-4 * std::abs(x) + 1e-3);
    EXPECT_TRUE(ShowLocationMark);
    // The mark: pixels changed around the point.
    int changed = 0;
    for (int dy = -20; dy <= 20; ++dy)
        for (int dx = -20; dx <= 20; ++dx) {
            const QPoint q = p.toPoint() + QPoint(dx, dy);
            if (form_->Imap.valid(q) && form_->Imap.pixel(q) != plain.pixel(q)) ++changed;
        }
    EXPECT_GT(changed, 20);
    // Up: the mark goes; the position stays for the next time.
    button->trigger();
    EXPECT_FALSE(ShowLocationMark);
    EXPECT_EQ(form_->Imap, plain);
    std::string shownX;
    ModalScript::Push([&](QDialog* d) {
        shownX = FromQ(static_cast<frmSearchCoords*>(d)->txtXcoord->text());
        // An empty box or a lone "-" is 0.
        static_cast<frmSearchCoords*>(d)->txtXcoord->setText("-");
        static_cast<frmSearchCoords*>(d)->txtYcoord->clear();
        static_cast<frmSearchCoords*>(d)->cmdOK->click();
    });
    button->trigger();
    EXPECT_EQ(shownX, RegionalNumberText(float(x), 7));
    EXPECT_EQ(SearchX, 0);
    EXPECT_EQ(SearchY, 0);
    button->trigger();
}

TEST_F(PickWindowTest, TheDataFileItemShowsItsPointsAndSaysWhyAFileFails) {
    Restart("/data \"" + (dir_ / "TOWN.PRO").string() + "\"");
    QAction* item = main_->Item("mnuViewDatafile");
    ASSERT_TRUE(item->isVisible());
    const QPoint p(120, 90);
    double x, y;
    form_->MapPointOf(QPointF(p), x, y);
    const std::string good = (dir_ / "points.xyz").string();
    test::WriteFileBytes(good, RegionalNumberText(x) + "," + RegionalNumberText(y) + ",5\r\n1 2 3\r\n");
    const QRgb before = form_->Imap.pixel(p + QPoint(1, 0));
    ModalScript::PushFileName(good);
    Menu("mnuView", "mnuViewDatafile");
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(DataPointsLoaded);
    ASSERT_EQ(DataPoints.UBound(), 2);
    EXPECT_EQ(form_->Imap.pixel(form_->PixelOf(x, y).toPoint() + QPoint(1, 0)), QColor(Qt::blue).rgb());
    // Off: the points go.
    Menu("mnuView", "mnuViewDatafile");
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(DataPoints.UBound(), 0);
    EXPECT_EQ(form_->Imap.pixel(p + QPoint(1, 0)), before);
    // A cancelled choice says nothing and leaves the item off.
    ModalScript::PushReject();
    Menu("mnuView", "mnuViewDatafile");
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0);
    // Seven numbers: the reason, nothing drawn, the item off.
    const std::string seven = (dir_ / "seven.dat").string();
    test::WriteFileBytes(seven, "1 2 3\n4 5 6\n7\n");
    ModalScript::PushFileName(seven);
    std::string told;
    ModalScript::Push([&](QDialog* d) {
        told =
            FromQ(d->findChild<QLabel*>("qt_msgbox_label") ? d->findChild<QLabel*>("qt_msgbox_label")->text()
                                                           : QString());
        d->accept();
    });
    Menu("mnuView", "mnuViewDatafile");
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_NE(told.find("ends in line 3 inside a point"), std::string::npos) << told;
    EXPECT_FALSE(DataPointsLoaded);
    EXPECT_FALSE(item->isChecked());
}

}  // namespace
}  // namespace pelmo
