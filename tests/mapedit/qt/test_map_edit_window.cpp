// The map's interaction modes through the real window: the sample project opened by the
// real start-up, commands reached through the opened Edit menu, mouse events sent to the
// picture, the node editor, the add-link dialog, input boxes and the choice list answered by
// ModalScript.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>
#include <cstdlib>
#include <filesystem>

#include "editors/qt/ctrl_set_form.h"
#include "editors/qt/link_frm2.h"
#include "editors/qt/node_form.h"
#include "files/project.h"
#include "map/hit_test.h"
#include "map/map_state.h"
#include "map/qt/magnifier_form.h"
#include "map/qt/map_form.h"
#include "mapedit/control_rule_pick.h"
#include "mapedit/qt/map_edit_qt.h"
#include "mapedit/qt/map_edit_window_test_util.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/sections.h"
#include "platform/qt/combo_control.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qt_ui.h"
#include "platform/qt/qtext.h"
#include "shell/main_logic.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/startup_qt.h"
#include "shell/shell_state.h"
#include "shell/shell_test_util.h"
#include "support/test_env.h"

// The platform's entry for mouse events, as the window system delivers them.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);
QT_END_NAMESPACE

namespace pelmo {
namespace {

class MapEditWindowTest : public test::MapEditWindowBase {
protected:
    QImage Visible() const { return form_->Edit->VisibleImage(); }
    // A mouse move with keys held, through the window system's path (which keeps the
    // modifier state the way a real move does).
    void MoveWithKeys(QPointF p, Qt::KeyboardModifiers mods) {
        QWidget* top = form_->Map->window();
        QWindow* w = top->windowHandle();
        ASSERT_TRUE(w);
        const QPointF local = form_->Map->mapTo(top, p);
        qt_handleMouseEvent(w, local, w->mapToGlobal(local), Qt::NoButton, Qt::NoButton, QEvent::MouseMove,
                            mods, ++time_);
        QCoreApplication::processEvents();
    }
    // The node editor of an add-node click answered with a name and OK.
    static void PushNewNodeName(const std::string& name) {
        ModalScript::Push([name](QDialog* d) {
            auto* form = dynamic_cast<NodeForm*>(d);
            ASSERT_TRUE(form) << "not the node editor";
            form->NodeName->setText(ToQ(name));
            form->OK->click();
        });
    }
    // The add-link dialog answered with a name and OK; a refusal's message is answered and
    // the dialog then cancelled.
    static void PushNewLinkName(const std::string& name) {
        ModalScript::Push([name](QDialog* d) {
            auto* form = dynamic_cast<LinkFrm2*>(d);
            ASSERT_TRUE(form) << "not the add-link dialog";
            form->LinkName->setText(ToQ(name));
            form->OK->click();
        });
    }
    int time_ = 1000;
};

TEST_F(MapEditWindowTest, AddANodeFromTheEditMenu) {
    const int32_t nodes = NodeCount;
    Menu("mnuEdit", "mnuEditNodeAdd");
    EXPECT_TRUE(MapModes().AddNodeMode);
    EXPECT_EQ(form_->Map->cursor().shape(), Qt::UpArrowCursor);
    // Outside the network: the node comes there and the extents follow.
    const QPointF p(form_->Map->width() - 12, 12);
    double x, y;
    form_->MapPointOf(p, x, y);
    PushNewNodeName("hydr1");
    const QRgb before = form_->Imap.pixel(p.toPoint());
    Click(p);
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_EQ(NodeCount, nodes + 1);
    const int32_t node = FindNodeIndex("HYDR1");
    ASSERT_GE(node, 1);
    EXPECT_NEAR(NodeX(node), x, 1e-3);
    EXPECT_NEAR(NodeY(node), y, 1e-3);
    EXPECT_GE(MapXMax, float(x));
    EXPECT_NE(form_->Imap.pixel(p.toPoint()), before);  // drawn on the map image
    EXPECT_FALSE(MapModes().AddNodeMode);
    EXPECT_TRUE(ProjectModified);
    // Cancelled: nothing added and no dot left.
    Menu("mnuEdit", "mnuEditNodeAdd");
    const QImage shown = Visible();
    ModalScript::PushReject();
    Click(QPointF(30, 30));
    EXPECT_EQ(NodeCount, nodes + 1);
    EXPECT_EQ(Visible(), shown);
}

TEST_F(MapEditWindowTest, AddALinkBetweenTwoPickedNodes) {
    const int32_t links = LinkCount;
    Menu("mnuEdit", "mnuEditLinkAdd");
    Click(At(1));
    EXPECT_TRUE(MapModes().LinkStartPicked);
    // The rubber line follows the mouse.
    const QImage start = Visible();
    Send(QEvent::MouseMove, (At(1) + At(2)) / 2, Qt::NoButton);
    EXPECT_NE(Visible(), start);
    PushNewLinkName("NEWPIPE");
    Click(At(2));
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_EQ(LinkCount, links + 1);
    const int32_t link = FindLinkIndex("NEWPIPE");
    ASSERT_GE(link, 1);
    EXPECT_EQ(LinkNode1(link), 1);
    EXPECT_EQ(LinkNode2(link), 2);
    EXPECT_FALSE(MapModes().AddLinkMode);
    EXPECT_TRUE(form_->Edit->Controller().Overlay().Figures().empty());
    EXPECT_EQ(main_->StatusText(), GetProjectTitle());  // "Ready", as the status line shows it
    // The same node twice: refused by the dialog, nothing added once it is cancelled.
    Menu("mnuEdit", "mnuEditLinkAdd");
    Click(At(1));
    std::string refused;
    ModalScript::Push([&refused](QDialog* d) {
        auto* form = dynamic_cast<LinkFrm2*>(d);
        ASSERT_TRUE(form) << "not the add-link dialog";
        ModalScript::Push([&refused](QDialog* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            refused = message ? FromQ(message->text()) : "not a message box";
            box->accept();
        });
        form->OK->click();
        EXPECT_TRUE(form->isVisible());
        form->Cancel->click();
    });
    Click(At(1));
    EXPECT_EQ(refused, "Start node name = End node name.");
    EXPECT_EQ(LinkCount, links + 1);
    // Another Edit command ends the mode between the two clicks.
    Menu("mnuEdit", "mnuEditLinkAdd");
    Click(At(1));
    Menu("mnuEdit", "mnuEditNodeAdd");
    EXPECT_FALSE(MapModes().AddLinkMode);
    EXPECT_TRUE(MapModes().AddNodeMode);
    EXPECT_TRUE(form_->Edit->Controller().Overlay().Figures().empty());
}

TEST_F(MapEditWindowTest, ALinkKeepsItsFirstNodeWhenTheMagnifierPicksAnotherBetweenTheClicks) {
    main_->SetPopupsShown(false);
    Menu("mnuEdit", "mnuEditLinkAdd");
    Click(At(1));
    ASSERT_TRUE(MapModes().LinkStartPicked);
    // Shift+Ctrl over the map opens the magnifier; a right press there picks node 3 for
    // its popup and leaves no element highlighted.
    MoveWithKeys(At(3), Qt::ShiftModifier | Qt::ControlModifier);
    MagnifierForm* loupe = TheMagnifier();
    ASSERT_TRUE(loupe);
    const QPointF onNode = loupe->PixelOf(NodeX(3), NodeY(3));
    QMouseEvent press(QEvent::MouseButtonPress, onNode, loupe->picMap->mapToGlobal(onNode), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(loupe->picMap, &press);
    EXPECT_EQ(CurrentNodeIndex, 3);
    MoveWithKeys(At(2), Qt::NoModifier);
    PushNewLinkName("NEWPIPE");
    Click(At(2));
    const int32_t link = FindLinkIndex("NEWPIPE");
    ASSERT_GE(link, 1);
    EXPECT_EQ(LinkNode1(link), 1);
    EXPECT_EQ(CleanString(LinkNode1Names(link), false), CleanString(NodeNames(1), false));
    EXPECT_EQ(LinkNode2(link), 2);
}

TEST_F(MapEditWindowTest, TheMagnifiersFullViewTakesInANodeAddedWhileItWasOpen) {
    MoveWithKeys(At(3), Qt::ShiftModifier | Qt::ControlModifier);
    MoveWithKeys(At(3), Qt::NoModifier);
    MagnifierForm* loupe = TheMagnifier();
    ASSERT_TRUE(loupe);
    Menu("mnuEdit", "mnuEditNodeAdd");
    PushNewNodeName("far1");
    Click(QPointF(form_->Map->width() - 12, 12));  // beyond the network
    const int32_t node = FindNodeIndex("FAR1");
    ASSERT_GE(node, 1);
    // A Shift-drag right and up on the loupe shows the whole network.
    auto send = [&](QEvent::Type type, QPointF p) {
        QMouseEvent e(type, p, loupe->picMap->mapToGlobal(p), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(loupe->picMap, &e);
    };
    send(QEvent::MouseButtonPress, QPointF(100, 150));
    send(QEvent::MouseMove, QPointF(150, 100));
    send(QEvent::MouseButtonRelease, QPointF(150, 100));
    const MapWindow& w = loupe->Loupe.View.requested;
    EXPECT_GT(w.xmax, NodeX(node));
    EXPECT_GT(w.ymax, NodeY(node));
    EXPECT_TRUE(loupe->Loupe.View.history.empty());
}

TEST_F(MapEditWindowTest, ACancelledLinkLeavesItsFirstNodeOutOfTheSelection) {
    const std::string third = CleanString(NodeNames(3), false);
    // Cancelled by the right button after the first node.
    Menu("mnuEdit", "mnuEditLinkAdd");
    Click(At(1));
    Click(At(1), Qt::RightButton);
    EXPECT_FALSE(MapModes().AddLinkMode);
    EXPECT_TRUE(SelectedNodes.Empty());
    Click(At(3), Qt::LeftButton, Qt::ControlModifier);
    ASSERT_EQ(SelectedNodes.Count(), 1);
    EXPECT_EQ(SelectedNodes.Item(1), third);
    // Ended by a second click that finds no node: the choice between two equally near
    // nodes closed without a choice.
    Click(QPointF(5, 5), Qt::RightButton);
    Menu("mnuEdit", "mnuEditLinkAdd");
    Click(At(1));
    NodeX(2) = NodeX(4);
    NodeY(2) = NodeY(4);
    ModalScript::Push([](QDialog* d) { d->reject(); });
    const int32_t links = LinkCount;
    Click(At(4));
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_EQ(LinkCount, links);
    EXPECT_FALSE(MapModes().AddLinkMode);
    EXPECT_TRUE(SelectedNodes.Empty());
}

TEST_F(MapEditWindowTest, AnAddedLinkIsDrawnAsWideAsTheRedrawDrawsIt) {
    const int32_t savedWidth = LinkLineWidth;
    LinkLineWidth = 8;  // the map's line width setting
    form_->OptionsChanged();
    ASSERT_GT(form_->Renderer.LinkDrawWidth, 2);
    Menu("mnuEdit", "mnuEditLinkAdd");
    Click(At(1));
    PushNewLinkName("WIDE");
    Click(At(4));
    ASSERT_GE(FindLinkIndex("WIDE"), 1);
    // Around the middle of the new link the incremental drawing and a full redraw agree.
    const QPoint middle = ((At(1) + At(4)) / 2).toPoint();
    const QRect around(middle - QPoint(6, 6), QSize(13, 13));
    const QImage drawn = form_->Imap.copy(around);
    FullRedrawNeeded = true;
    form_->DrawMap();
    EXPECT_EQ(drawn, form_->Imap.copy(around));
    LinkLineWidth = savedWidth;
}

TEST_F(MapEditWindowTest, CtrlClickTwiceLeavesThePictureAsItWas) {
    const QImage before = Visible();
    Click(At(3), Qt::LeftButton, Qt::ControlModifier);
    ASSERT_EQ(SelectedNodes.Count(), 1);
    const QImage marked = Visible();
    // Only the marker's square around the node differs.
    const QPoint c = At(3).toPoint();
    int changed = 0;
    for (int y = 0; y < marked.height(); ++y)
        for (int x = 0; x < marked.width(); ++x)
            if (marked.pixel(x, y) != before.pixel(x, y)) {
                ++changed;
                EXPECT_LE(std::abs(x - c.x()), 9);
                EXPECT_LE(std::abs(y - c.y()), 9);
            }
    EXPECT_GT(changed, 100);
    Click(At(3), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(SelectedNodes.Empty());
    EXPECT_EQ(Visible(), before);
    // The plain click that follows finds no marker to erase and draws none.
    Click(QPointF(5, form_->Map->height() - 5));
    EXPECT_EQ(Visible(), before);
    // A redraw takes every temporary figure away.
    Click(At(3), Qt::LeftButton, Qt::ControlModifier);
    FullRedrawNeeded = true;
    form_->DrawMap();
    EXPECT_TRUE(form_->Edit->Controller().Overlay().Figures().empty());
    EXPECT_FALSE(HighlightMarker.Shown);
}

TEST_F(MapEditWindowTest, TheToolkitIsOfferedOnceItIsThereAndCtrlClickSelectsWhileItIsArmed) {
    const char* const toolkit[] = {"mnuEditToolkit", "mnuEditToolkitPipeInline", "mnuEditToolkitNodeInline",
                                   "mnuEditToolkitPerpend"};
    // The toolkit's command and its first step's handler taken away, as before anyone had
    // registered them, and given back at the end.
    auto& commands = Shell().commands;
    auto& handlers = MapEditHooksOf().handlers;
    const auto toolkitCommand = commands.count(kToolkitCommand) ? commands[kToolkitCommand] : nullptr;
    const auto pipeStep = handlers.count("MapClickToolkitPipe") ? handlers["MapClickToolkitPipe"] : nullptr;
    commands.erase(kToolkitCommand);
    handlers.erase("MapClickToolkitPipe");

    // No toolkit yet: Edit > Toolkit and its items cannot be chosen; the other submenus can.
    emit main_->Menu("mnuEdit")->aboutToShow();
    for (const char* item : toolkit) EXPECT_FALSE(main_->Item(item)->isEnabled()) << item;
    for (const char* item : {"mnuEditNode", "mnuEditNodeAdd", "mnuEditLink", "mnuEditRemoveArea"})
        EXPECT_TRUE(main_->Item(item)->isEnabled()) << item;

    // A toolkit that arms but handles no click of its step: Ctrl-click still selects.
    int armed = 0;
    Shell().commands[kToolkitCommand] = [&] { ++armed; };
    emit main_->Menu("mnuEdit")->aboutToShow();
    for (const char* item : toolkit) EXPECT_TRUE(main_->Item(item)->isEnabled()) << item;
    Menu("mnuEdit", "mnuEditToolkitPipeInline");
    EXPECT_EQ(armed, 1);
    const std::string third = CleanString(NodeNames(3), false);
    Click(At(3), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(ToolkitStep, 1);
    ASSERT_EQ(SelectedNodes.Count(), 1);
    EXPECT_EQ(SelectedNodes.Item(1), third);

    // Once the step has its handler, the click is the toolkit's, the Ctrl key its flag.
    std::vector<std::pair<int32_t, bool>> clicks;
    MapEditHooksOf().handlers["MapClickToolkitPipe"] = [&](const ClickArgs& a) {
        clicks.emplace_back(a.shift, a.flag);
    };
    Click(At(3), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(SelectedNodes.Count(), 1);
    EXPECT_EQ(clicks, (std::vector<std::pair<int32_t, bool>>{{kCtrlKey, true}}));
    commands.erase(kToolkitCommand);
    handlers.erase("MapClickToolkitPipe");
    if (toolkitCommand) commands[kToolkitCommand] = toolkitCommand;
    if (pipeStep) handlers["MapClickToolkitPipe"] = pipeStep;
}

TEST_F(MapEditWindowTest, EquallyNearNodesAreOfferedInTheChoiceList) {
    NodeX(2) = NodeX(1);
    NodeY(2) = NodeY(1);
    const std::string second = CleanString(NodeNames(2), false);
    ModalScript::Push([](QDialog* d) {
        auto* list = d->findChild<QListWidget*>("lstElements");
        ASSERT_TRUE(list);
        ASSERT_EQ(list->count(), 2);
        list->setCurrentRow(1);
        d->accept();
    });
    Click(At(1), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_EQ(SelectedNodes.Count(), 1);
    EXPECT_EQ(SelectedNodes.Item(1), second);
    EXPECT_EQ(ModalScript::Shown().back(), "Node");
}

TEST_F(MapEditWindowTest, ShiftDragZoomsAndAltDragPans) {
    const MapWindow full = form_->View.requested;
    const QPointF a(100, 100), b(300, 250);
    Send(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::ShiftModifier);
    Send(QEvent::MouseMove, b, Qt::NoButton);
    EXPECT_EQ(main_->StatusText(), "Zoom in...");
    Send(QEvent::MouseButtonRelease, b, Qt::LeftButton);
    EXPECT_LT(form_->View.requested.xmax - form_->View.requested.xmin, full.xmax - full.xmin);
    // Right and up: the whole network again.
    Send(QEvent::MouseButtonPress, QPointF(100, 250), Qt::LeftButton, Qt::ShiftModifier);
    Send(QEvent::MouseButtonRelease, QPointF(300, 100), Qt::LeftButton);
    EXPECT_EQ(form_->View.requested, full);
    // The Alt drag moves the view with the hand; zoom out comes back to where it was.
    const MapWindow shown = form_->View.view;
    double x1, y1, x2, y2;
    form_->MapPointOf(QPointF(200, 200), x1, y1);
    form_->MapPointOf(QPointF(150, 180), x2, y2);
    Send(QEvent::MouseButtonPress, QPointF(200, 200), Qt::LeftButton, Qt::AltModifier);
    EXPECT_EQ(form_->Map->cursor().shape(), Qt::ClosedHandCursor);
    Send(QEvent::MouseButtonRelease, QPointF(150, 180), Qt::LeftButton);
    EXPECT_NEAR(form_->View.view.xmin, shown.xmin + (x1 - x2), 1e-6 * (full.xmax - full.xmin));
    EXPECT_NEAR(form_->View.view.ymin, shown.ymin + (y1 - y2), 1e-6 * (full.xmax - full.xmin));
    Menu("mnuView", "mnuViewZoomOut");
    EXPECT_EQ(form_->View.requested, full);
    // Mouse moves show where the pointer is.
    Send(QEvent::MouseMove, QPointF(10, 10), Qt::NoButton);
    EXPECT_EQ(FromQ(main_->lblCoordinates()->text()).rfind("X : ", 0), 0u);
}

TEST_F(MapEditWindowTest, RemoveAreaTakesTheDraggedRectangleInsteadOfZooming) {
    const int32_t nodes = NodeCount;
    const MapWindow view = form_->View.requested;
    Menu("mnuEdit", "mnuEditRemoveAreaIn");
    EXPECT_EQ(form_->View.zoomState, 1);
    std::vector<std::string> asked;
    test::PushMessageAnswer(asked, vbYes);
    const QPointF node = At(1);
    Send(QEvent::MouseButtonPress, node - QPointF(6, 6), Qt::LeftButton);
    Send(QEvent::MouseMove, node + QPointF(6, 6), Qt::NoButton);
    Send(QEvent::MouseButtonRelease, node + QPointF(6, 6), Qt::LeftButton);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].rfind("Remove Area: remove 1 node(s)", 0), 0u) << asked[0];
    EXPECT_EQ(NodeCount, nodes - 1);
    EXPECT_EQ(form_->View.requested, view);
    EXPECT_FALSE(RemoveAreaInside);
    EXPECT_TRUE(form_->Edit->Controller().Overlay().Figures().empty());
}

TEST_F(MapEditWindowTest, TheControlRuleEditorPicksAPipeOnTheMap) {
    ASSERT_GE(LinkCount, 1);
    // The rule builder's select button hides the editor and waits for the map.
    ModalScript::Push([](QDialog* d) {
        auto* form = dynamic_cast<CtrlSetForm*>(d);
        ASSERT_TRUE(form);
        form->cmdWizard->click();
        form->cboItemType[0]->SetText("LINK");
        form->cmdSelect[0]->click();
    });
    Menu("mnuEdit", "mnuEditControls");
    ASSERT_TRUE(ControlRuleLinkPick);
    // A click at the middle of link 1 shows the editor again with its name.
    const QPointF middle = (At(LinkNode1(1)) + At(LinkNode2(1))) / 2;
    std::string picked;
    ModalScript::Push([&picked](QDialog* d) {
        auto* form = dynamic_cast<CtrlSetForm*>(d);
        ASSERT_TRUE(form);
        picked = form->cboItemName[0]->Text();
        form->Cancel->click();
    });
    Click(middle);
    EXPECT_EQ(picked, CleanString(LinkNames(1), false));
    EXPECT_EQ(CurrentLinkIndex, 1);
    EXPECT_FALSE(ControlRuleLinkPick);
}

TEST_F(MapEditWindowTest, APickTakesTheLinkNearestOnTheScreen) {
    // A map window much wider than high: its window's units take the same pixels each way,
    // while its width is several times its height.
    auto* sub = qobject_cast<QMdiSubWindow*>(form_->parentWidget());
    ASSERT_TRUE(sub);
    sub->showNormal();
    sub->setGeometry(0, 0, 900, 260);
    QCoreApplication::processEvents();
    const MapWindow& w = form_->View.view;
    const double ratio = (w.xmax - w.xmin) / (w.ymax - w.ymin);
    ASSERT_GT(ratio, 2);
    // A point where the link nearest in pixels is not the one nearest when differences up
    // count `ratio` times: the old metric's fault.
    auto nearest = [&](QPointF p, bool onScreen, double& best, double& second) {
        int32_t found = 0;
        best = second = 1E300;
        double x, y;
        form_->MapPointOf(p, x, y);
        for (int32_t l = 1; l <= LinkCount; ++l) {
            const int32_t a = LinkNode1(l), b = LinkNode2(l);
            double d;
            if (onScreen) {
                const QPointF pa = form_->PixelOf(NodeX(a), NodeY(a)),
                              pb = form_->PixelOf(NodeX(b), NodeY(b));
                d = SegmentDistance(p.x(), p.y(), pa.x(), pa.y(), pb.x(), pb.y());
            } else {
                d = SegmentDistance(x, y * ratio, NodeX(a), NodeY(a) * ratio, NodeX(b), NodeY(b) * ratio);
            }
            if (d < best) {
                second = best;
                best = d;
                found = l;
            } else if (d < second) {
                second = d;
            }
        }
        return found;
    };
    QPointF spot;
    int32_t expected = 0;
    for (int y = 10; y < form_->Map->height() - 10 && !expected; y += 3)
        for (int x = 10; x < form_->Map->width() - 10 && !expected; x += 3) {
            double best, second, oldBest, oldSecond;
            const int32_t onScreen = nearest(QPointF(x, y), true, best, second);
            const int32_t weighted = nearest(QPointF(x, y), false, oldBest, oldSecond);
            if (onScreen != weighted && best < 25 && second - best > 4) {
                spot = QPointF(x, y);
                expected = onScreen;
            }
        }
    ASSERT_GT(expected, 0) << "no point where the two metrics differ";
    // Ctrl and the right button: the link is picked and selected.
    Click(spot, Qt::RightButton, Qt::ControlModifier);
    EXPECT_EQ(CurrentLinkIndex, expected) << LinkNames(expected);
    EXPECT_TRUE(InCollection(CleanString(LinkNames(expected), false), SelectedLinks));
}

}  // namespace
}  // namespace pelmo
