// The map's modes through the real windows: armed from the Edit menu, the toolbars and the
// toolkit, said on the status line, ended by Escape and by every change of the map's view
// (Calculate > Start, File > Open), never reaching the network from the results.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editors/qt/link_frm2.h"
#include "editors/qt/node_form.h"
#include "map/map_state.h"
#include "map/qt/draw_target.h"
#include "map/qt/map_form.h"
#include "mapedit/qt/map_edit_qt.h"
#include "mapedit/qt/pick_window_test_util.h"
#include "mapedit/qt/search_coords_form.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/network_edit.h"
#include "platform/qt/modal_script.h"
#include "shell/main_logic.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/project_form.h"
#include "shell/qt/save_as_form.h"
#include "shell/shell_state.h"
#include "support/workbench_test.h"
#include "tables/qt/info_form.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

class MapModesTest : public test::PickWindowBase {
protected:
    void TearDown() override {
        UnloadInfoWindow();
        InfoWindowPlaced = false;
        AppObject().Settings().PrefixNode.clear();
        if (frmSearchCoords* d = TheSearchCoords()) delete d;
        ShowLocationMark = false;
        test::PickWindowBase::TearDown();
    }
    // What the status line shows for "Ready": the project's title.
    std::string Ready() const { return GetProjectTitle().empty() ? "Ready" : GetProjectTitle(); }
    QPointF AtNode(const char* name) const { return At(FindNodeIndex(name)); }
    QPointF MiddleOf(const char* link) const { return Middle(FindLinkIndex(link)); }
    // Calculate > Start with the settings dialog's OK.
    void Calculate() {
        test::AnswerCalculationDialog();
        Menu("mnuCalc", "mnuCalcStandard");
        QCoreApplication::processEvents();
        ASSERT_EQ(ModalScript::Pending(), 0);
        ASSERT_EQ(AppObject().Status, 2);
        form_ = TheMapForm();
        ASSERT_TRUE(form_);
    }
    // File > Open with the file dialog and the project dialog's Open.
    void OpenProject(const fs::path& pro) {
        ModalScript::PushFileName(pro.string());
        test::AnswerProjectDialogOpen();
        Menu("mnuFile", "mnuFileOpen");
        QCoreApplication::processEvents();
        ASSERT_EQ(AppObject().Status, 1);
        form_ = TheMapForm();
        ASSERT_TRUE(form_);
    }
    void Escape() { Key(form_->Map, Qt::Key_Escape); }
    bool AnyModeArmed() const {
        const MapInteraction& m = MapModes();
        return m.AddNodeMode || m.AddLinkMode || ChangeNodeMode || ChangeLinkMode || RemoveNodeMode ||
               RemoveLinkMode || MoveNodeMode || ToolkitStep != 0 || PolygonDrawing ||
               RightClickFinish != 0 || SumDemandPick || RemoveAreaInside || RemoveAreaOutside;
    }
    void Answer(int32_t answer) { test::PushMessageAnswer(messages_, answer); }

    std::vector<std::string> messages_;
};

// Each way of arming a mode says on the status line what it waits for; Escape ends it.
TEST_F(MapModesTest, EachModeSaysWhatItWaitsForAndEscapeEndsIt) {
    struct Case {
        const char* menu;
        const char* item;
        const char* status;
        std::function<bool()> armed;
    };
    const Case cases[] = {
        {"mnuEdit", "mnuEditNodeAdd", "Add node...", [] { return MapModes().AddNodeMode; }},
        {"mnuEdit", "mnuEditNodeModify", "Indicate node...", [] { return ChangeNodeMode; }},
        {"mnuEdit", "mnuEditNodeDelete", "Delete a node...", [] { return RemoveNodeMode; }},
        {"mnuEdit", "mnuEditNodeMove", "Move a node...", [] { return MoveNodeMode; }},
        {"mnuEdit", "mnuEditLinkAdd", "Indicate first node", [] { return MapModes().AddLinkMode; }},
        {"mnuEdit", "mnuEditLinkModify", "Indicate pipe", [] { return ChangeLinkMode; }},
        {"mnuEdit", "mnuEditLinkDelete", "Select pipe options and make selection from list or with mouse",
         [] { return RemoveLinkMode; }},
        {"mnuEdit", "mnuEditToolkitSplitPipe", "Indicate pipe", [] { return ToolkitStep == 7; }},
        {"mnuEdit", "mnuEditToolkitPipeInline", "Indicate pipe", [] { return ToolkitStep == 1; }},
        {"mnuEdit", "mnuEditToolkitPerpend", "Indicate pipe", [] { return ToolkitStep == 5; }},
    };
    bool toPicture = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Menu(c.menu, c.item);
        EXPECT_TRUE(c.armed());
        EXPECT_EQ(main_->StatusText(), c.status);
        EXPECT_EQ(form_->Map->cursor().shape(), Qt::UpArrowCursor);
        // Escape on the map's picture, or where no window takes it: the main window.
        Key(toPicture ? static_cast<QWidget*>(form_->Map) : main_.get(), Qt::Key_Escape);
        toPicture = !toPicture;
        EXPECT_FALSE(c.armed());
        EXPECT_FALSE(AnyModeArmed());
        EXPECT_EQ(main_->StatusText(), Ready());
        EXPECT_EQ(form_->Map->cursor().shape(), Qt::ArrowCursor);
    }
    // The toolkit's check marks go with the tool.
    EXPECT_FALSE(main_->Item("mnuEditToolkitPipeInline")->isChecked());
    EXPECT_FALSE(main_->Item("mnuEditToolkitPerpend")->isChecked());
}

// Escape takes away what a mode has put on the map: the new link's rubber line and the
// marker of its first node, the selection polygon and its Select button.
TEST_F(MapModesTest, EscapeTakesAwayTheFiguresOfTheModeItEnds) {
    const QImage image = form_->Imap.copy();
    Menu("mnuEdit", "mnuEditLinkAdd");
    Click(AtNode("J05"));
    ASSERT_TRUE(MapModes().LinkStartPicked);
    Send(QEvent::MouseMove, AtNode("J05") + QPointF(40, 25), Qt::NoButton);
    EXPECT_FALSE(form_->Edit->Controller().Overlay().Figures().empty());
    EXPECT_EQ(main_->StatusText(), "Indicate second node...");
    Escape();
    EXPECT_FALSE(MapModes().AddLinkMode || MapModes().LinkStartPicked);
    EXPECT_TRUE(form_->Edit->Controller().Overlay().Figures().empty());
    EXPECT_TRUE(SelectedNodes.Empty());
    EXPECT_EQ(form_->Edit->VisibleImage(), image);
    // The Select button's polygon.
    main_->ToolbarButton("Select")->trigger();
    ASSERT_TRUE(PolygonDrawing);
    Click(AtNode("J01"));
    Click(AtNode("J05"));
    Escape();
    EXPECT_FALSE(PolygonDrawing);
    EXPECT_EQ(DigitizedPointCount, 0);
    EXPECT_FALSE(main_->ToolbarButton("Select")->isChecked());
    EXPECT_EQ(form_->Edit->VisibleImage(), image);
}

// A window hidden while it waits for a map click comes back on Escape, with nothing picked.
TEST_F(MapModesTest, EscapeGivesBackAWindowWaitingForAPick) {
    ModalScript::Push([](QDialog* d) {
        auto* f = dynamic_cast<frmSearchCoords*>(d);
        ASSERT_TRUE(f);
        f->cmdGetCoordinates->click();
    });
    main_->ToolbarButton("ShowLocation")->trigger();
    ASSERT_TRUE(CoordinatePickMode);
    frmSearchCoords* f = TheSearchCoords();
    ASSERT_TRUE(f);
    ASSERT_FALSE(f->isVisible());
    const QString x = f->txtXcoord->text();
    Escape();
    EXPECT_FALSE(CoordinatePickMode);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->txtXcoord->text(), x);
    EXPECT_EQ(form_->Map->cursor().shape(), Qt::ArrowCursor);
    delete f;
}

// The location button follows its search: a pick waiting on the map when Calculate > Start
// shows the results, or a mark shown when File > Close closes the project, ends with the
// button up, and the project opened again starts with it up; its next click opens the
// search again.
TEST_F(MapModesTest, TheLocationButtonComesUpWhenTheViewChanges) {
    QAction* button = main_->ToolbarButton("ShowLocation");
    auto pickOnTheMap = [] {
        ModalScript::Push([](QDialog* d) {
            auto* f = dynamic_cast<frmSearchCoords*>(d);
            ASSERT_TRUE(f);
            f->cmdGetCoordinates->click();
        });
    };
    pickOnTheMap();
    button->trigger();
    ASSERT_TRUE(button->isChecked());
    ASSERT_TRUE(CoordinatePickMode);
    EXPECT_EQ(main_->StatusText(), "Take the coordinates from a click on the map");
    ASSERT_NO_FATAL_FAILURE(Calculate());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(button->isChecked());
    EXPECT_FALSE(CoordinatePickMode);
    EXPECT_FALSE(TheSearchCoords());
    // The next click presses it: the search opens again, here with coordinates typed and OK.
    ModalScript::Push([](QDialog* d) {
        auto* f = dynamic_cast<frmSearchCoords*>(d);
        ASSERT_TRUE(f);
        f->txtXcoord->setText("1500");
        f->txtYcoord->setText("2100");
        f->cmdOK->click();
    });
    button->trigger();
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_TRUE(button->isChecked());
    EXPECT_TRUE(ShowLocationMark);
    // File > Close: the mark and the button go with the view.
    Menu("mnuFile", "mnuFileClose");
    ASSERT_EQ(AppObject().Status, 0);
    EXPECT_FALSE(button->isChecked());
    ASSERT_NO_FATAL_FAILURE(OpenProject(dir_ / "TOWN.PRO"));
    EXPECT_FALSE(button->isChecked());
    EXPECT_FALSE(ShowLocationMark);
    pickOnTheMap();
    button->trigger();
    EXPECT_TRUE(button->isChecked());
    EXPECT_TRUE(CoordinatePickMode);
    // File > Open of another project ends a waiting pick the same way.
    ASSERT_NO_FATAL_FAILURE(OpenProject(dir_ / "TOWN.PRO"));
    EXPECT_FALSE(button->isChecked());
    EXPECT_FALSE(CoordinatePickMode);
}

// A zoom box dragged while a mode waits leaves the mode armed and said.
TEST_F(MapModesTest, AZoomInBetweenSaysTheModeStillArmed) {
    Menu("mnuEdit", "mnuEditNodeDelete");
    Menu("mnuView", "mnuViewZoomIn");
    const QPointF from = AtNode("J01") - QPointF(20, 20), to = AtNode("J13") + QPointF(20, 20);
    Send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    Send(QEvent::MouseMove, to, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, to, Qt::LeftButton);
    EXPECT_TRUE(RemoveNodeMode);
    EXPECT_EQ(main_->StatusText(), "Delete a node...");
    EXPECT_EQ(form_->Map->cursor().shape(), Qt::UpArrowCursor);
}

// Arm Edit > Node > Remove, do not click, Calculate > Start: the results view takes no
// removal; a click on J13 asks nothing and the network stays.
TEST_F(MapModesTest, AnArmedRemovalEndsWhenTheCalculationShowsTheResults) {
    Menu("mnuEdit", "mnuEditNodeDelete");
    ASSERT_TRUE(RemoveNodeMode);
    ASSERT_NO_FATAL_FAILURE(Calculate());
    EXPECT_FALSE(AnyModeArmed());
    const int32_t nodes = NodeCount, links = LinkCount;
    ModalScript::ClearShown();
    Click(AtNode("J13"));
    EXPECT_TRUE(ModalScript::Shown().empty());
    EXPECT_EQ(NodeCount, nodes);
    EXPECT_EQ(LinkCount, links);
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0);
}

// Split Pipe refuses a pump and stays armed for another pipe; the calculation ends it, so a
// click on a pipe of the results asks for no name and splits nothing.
TEST_F(MapModesTest, AnArmedSplitEndsWithTheCalculation) {
    Menu("mnuEdit", "mnuEditToolkitSplitPipe");
    Answer(vbOK);
    Click(MiddleOf("PUMP1"));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Only a pipe can be split: Pump PUMP1 is not a pipe.");
    EXPECT_EQ(ToolkitStep, 7);
    EXPECT_EQ(main_->StatusText(), "Indicate pipe");
    ASSERT_NO_FATAL_FAILURE(Calculate());
    EXPECT_EQ(ToolkitStep, 0);
    const int32_t links = LinkCount;
    ModalScript::ClearShown();
    Click(MiddleOf("P12"));
    EXPECT_TRUE(ModalScript::Shown().empty());
    EXPECT_EQ(LinkCount, links);
}

// A mode armed on one project does not reach the next one opened with File > Open.
TEST_F(MapModesTest, FileOpenEndsTheModesOfTheProjectBefore) {
    Menu("mnuEdit", "mnuEditNodeDelete");
    ASSERT_TRUE(RemoveNodeMode);
    const fs::path other = SampleCopy("modes-other");
    ASSERT_NO_FATAL_FAILURE(OpenProject(other / "TOWN.PRO"));
    EXPECT_FALSE(AnyModeArmed());
    const int32_t nodes = NodeCount;
    const double x = NodeX(FindNodeIndex("J13"));
    ModalScript::ClearShown();
    Click(AtNode("J13"));
    Click(AtNode("J13") + QPointF(30, 30));
    EXPECT_TRUE(ModalScript::Shown().empty());
    EXPECT_EQ(NodeCount, nodes);
    EXPECT_EQ(NodeX(FindNodeIndex("J13")), x);
}

// The results view never edits the network, even when a mode was armed behind the menus'
// back (the popup's Move sets its flag itself).
TEST_F(MapModesTest, TheResultsViewTakesNoEditOfTheNetwork) {
    ASSERT_NO_FATAL_FAILURE(Calculate());
    const int32_t j13 = FindNodeIndex("J13");
    const double x = NodeX(j13);
    MoveNodeMode = true;
    form_->Edit->Controller().MoveNode(j13);
    form_->Edit->Controller().StartRemoveNode();
    EXPECT_FALSE(RemoveNodeMode);
    Click(AtNode("J13") + QPointF(30, 30));
    EXPECT_EQ(NodeX(j13), x);
    EXPECT_FALSE(AnyModeArmed());
}

// ---------------------------------------------------------------------------------------
// What the map says

// Past 999 the new node's name counts on, as a new link's does, with no hidden "$".
TEST_F(MapModesTest, ANewNodeNameCountsOnPast999) {
    AppObject().Settings().PrefixNode = "N";
    for (int i = 1; i <= 999; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "N%03d", i);
        AddNodeRecord(name, 500, 500, 1);
    }
    BuildNodeIndex();
    std::string offered;
    ModalScript::Push([&offered](QDialog* d) {
        auto* form = dynamic_cast<NodeForm*>(d);
        ASSERT_TRUE(form);
        offered = FromQ(form->NodeName->text());
        form->Cancel->click();
    });
    Menu("mnuEdit", "mnuEditNodeAdd");
    Click(QPointF(form_->Map->width() - 12, 12));
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_EQ(offered, "N1000");
}

// On coordinates of about 4E8 the read-out shows every whole digit, no exponent; on the
// sample's own coordinates it keeps seven significant digits.
TEST_F(MapModesTest, TheCoordinateReadOutShowsTheDigitsTheCoordinatesHave) {
    QLabel* readOut = main_->lblCoordinates();
    Send(QEvent::MouseMove, AtNode("J13"), Qt::NoButton);
    const QString small = readOut->text();
    EXPECT_TRUE(
        QRegularExpression("^X : \\d{3,4}(\\.\\d+)?     Y : \\d{3,4}(\\.\\d+)?$").match(small).hasMatch())
        << FromQ(small);
    Restart((test::LargeCoordinatesCopy("modes-large") / "TOWN.PRO").string());
    readOut = main_->lblCoordinates();
    Send(QEvent::MouseMove, AtNode("J13"), Qt::NoButton);
    const QString large = readOut->text();
    EXPECT_TRUE(QRegularExpression("^X : \\d{9}     Y : \\d{9}$").match(large).hasMatch()) << FromQ(large);
    double x = 0, y = 0;
    form_->MapPointOf(AtNode("J13"), x, y);
    EXPECT_NEAR(large.mid(4, 9).toDouble(), x, 64);
    // The status bar gives it the room to be read whole.
    main_->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(readOut->isVisible());
    EXPECT_GE(readOut->contentsRect().width(), readOut->fontMetrics().horizontalAdvance(large))
        << main_->statusBar()->isVisible() << " " << main_->statusBar()->width();
}

// File > Save As under a new name: the map's caption names the new project file at once.
TEST_F(MapModesTest, TheMapCaptionFollowsSaveAs) {
    EXPECT_NE(form_->windowTitle().indexOf("TOWN.PRO"), -1) << FromQ(form_->windowTitle());
    const fs::path target = test::MakeTempDir("modes-saveas");
    ModalScript::Push([&target](QDialog* d) {
        auto* form = qobject_cast<ProjectOutForm*>(d);
        ASSERT_NE(form, nullptr);
        form->CurDirec->setText(ToQ(target.string()));
        form->ProjectBox->setText("CITY");
        ModalScript::PushMsgBoxAnswer(vbYes);
        form->ProjectBox_Validate();
        form->OK_Click();
        if (form->isVisible()) form->Cancel_Click();
    });
    Menu("mnuFile", "mnuFileSaveAs");
    ASSERT_EQ(AppObject().Files().PROfile, "CITY.PRO");
    EXPECT_NE(form_->windowTitle().indexOf("CITY.PRO"), -1) << FromQ(form_->windowTitle());
    EXPECT_EQ(form_->windowTitle().indexOf("TOWN"), -1);
}

// The add-link dialog's status text says what the dialog lets the user do (the ends' names
// can be changed there); after the tool the status line is "Ready", shown as the status
// line shows it (the project's title), not "Pelmo input file".
TEST_F(MapModesTest, TheAddLinkToolSaysWhatItsDialogTakesAndEndsReady) {
    std::string during;
    bool endsEditable = false;
    ModalScript::Push([&](QDialog* d) {
        auto* form = dynamic_cast<LinkFrm2*>(d);
        ASSERT_TRUE(form);
        during = main_->StatusText();
        endsEditable = form->Name1->isEnabled() && !form->Name1->isReadOnly() && form->Name2->isEnabled();
        form->Cancel_Click();
    });
    Menu("mnuEdit", "mnuEditLinkAdd");
    Click(AtNode("J05"));
    Click(AtNode("J26"));
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_EQ(during, "Fill in the fields of the new link...");
    EXPECT_TRUE(endsEditable);
    EXPECT_EQ(main_->StatusText(), Ready());
    EXPECT_FALSE(MapModes().AddLinkMode);
}

// A node added on the map is drawn at once as the next full redraw draws it.
TEST_F(MapModesTest, AnAddedNodeIsDrawnInItsOwnLegendColour) {
    for (int32_t parameter : {NodeMapParameter, 10}) {
        SCOPED_TRACE(parameter);
        NodeMapParameter = parameter;
        FullRedrawNeeded = true;
        form_->DrawMap();
        const QPointF p(form_->Map->width() - 30 - 20 * parameter, 30);
        ModalScript::Push([](QDialog* d) {
            auto* form = dynamic_cast<NodeForm*>(d);
            ASSERT_TRUE(form);
            form->NdMV->setText("24");  // high ground: the top class, not the last one
            form->OK->click();
        });
        Menu("mnuEdit", "mnuEditNodeAdd");
        Click(p);
        ASSERT_EQ(ModalScript::Pending(), 0);
        const QImage added = form_->Imap.copy();
        FullRedrawNeeded = true;
        form_->DrawMap();
        EXPECT_EQ(added.pixel(p.toPoint()), form_->Imap.pixel(p.toPoint()));
        if (parameter == 10) {
            EXPECT_NE(added.pixel(p.toPoint()), MapColor(NodeLegendColors(9)).rgb());
        }
    }
}

// The information window opens at the top right of the map area, over neither the menus nor
// the middle of the map, and comes back where the user put it.
TEST_F(MapModesTest, TheInformationWindowOpensBesideTheMapsMiddleAndKeepsItsPlace) {
    main_->show();
    QCoreApplication::processEvents();
    Menu("mnuInfo", "mnuInfoQuickView");
    frmInfo* info = TheInfoForm();
    ASSERT_TRUE(info);
    QWidget* area = main_->MdiArea()->viewport();
    const QRect areaRect(area->mapToGlobal(QPoint(0, 0)), area->size());
    const QRect placed = info->frameGeometry();
    EXPECT_TRUE(areaRect.contains(placed.topRight() - QPoint(1, 0))) << placed.x() << "," << placed.y();
    EXPECT_FALSE(placed.contains(areaRect.center()));
    EXPECT_GE(placed.top(), main_->menuBar()->mapToGlobal(QPoint(0, main_->menuBar()->height())).y());
    EXPECT_GT(placed.left(), areaRect.center().x());
    // Put elsewhere, closed and opened again: where the user put it.
    info->move(placed.topLeft() + QPoint(-60, 40));
    const QPoint put = info->pos();
    info->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Menu("mnuInfo", "mnuInfoQuickView");
    ASSERT_TRUE(TheInfoForm());
    EXPECT_EQ(TheInfoForm()->pos(), put);
}

}  // namespace
}  // namespace pelmo
