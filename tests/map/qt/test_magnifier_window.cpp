// The magnifier as the user reaches it: the sample project opened through the real start-up,
// a Shift+Ctrl mouse move delivered to the map picture through the platform layer, then the
// loupe's own gestures on its picture, its popups and its zoom button.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "files/project.h"
#include "files/section_io.h"
#include "map/magnifier_logic.h"
#include "map/map_state.h"
#include "map/qt/magnifier_form.h"
#include "map/qt/map_form.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qt_ui.h"
#include "platform/qt/qtext.h"
#include "shell/project_commands.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/project_form.h"
#include "shell/qt/startup_qt.h"
#include "shell/shell_state.h"
#include "shell/shell_test_util.h"
#include "support/test_env.h"
#include "support/workbench_test.h"

// The platform's entry for mouse events, as the window system delivers them (with the
// modifier keys held).
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);
QT_END_NAMESPACE

namespace fs = std::filesystem;

namespace pelmo {
namespace {

class MagnifierWindowTest : public test::WorkbenchTest {
protected:
    void SetUp() override {
        WorkbenchTest::SetUp();
        dir_ = SampleCopy("magnifier");
        Begin(dir_ / "TOWN.PRO");
    }
    // The program started on the project, its map filling the main window's area.
    void Begin(const fs::path& project) {
        main_.reset();
        StartOn(project);
        main_->SetPopupsShown(false);
        QCoreApplication::processEvents();
        map_ = TheMapForm();
        ASSERT_TRUE(map_);
        Sub()->setGeometry(QRect(QPoint(0, 0), main_->MdiArea()->viewport()->size()));
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        if (map_) Move(Centre() + QPointF(7, -5), Qt::NoModifier);  // the keys are let go
        AppObject().Status = 1;
        WorkbenchTest::TearDown();
    }
    QMdiSubWindow* Sub() const { return qobject_cast<QMdiSubWindow*>(map_->parentWidget()); }
    QPointF Centre() const { return QPointF(map_->Map->width() / 2, map_->Map->height() / 2); }

    // A mouse move over the map picture with keys held, through the window system's path.
    void Move(const QPointF& p, Qt::KeyboardModifiers mods) {
        QWidget* top = map_->Map->window();
        QWindow* w = top->windowHandle();
        ASSERT_TRUE(w);
        const QPointF local = map_->Map->mapTo(top, p);
        qt_handleMouseEvent(w, local, w->mapToGlobal(local), Qt::NoButton, Qt::NoButton, QEvent::MouseMove,
                            mods, ++time_);
        QCoreApplication::processEvents();
    }
    // Mouse events on the loupe's picture.
    void Press(const QPointF& p, Qt::MouseButton b, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent e(QEvent::MouseButtonPress, p, Loupe()->picMap->mapToGlobal(p), b, b, mods);
        QCoreApplication::sendEvent(Loupe()->picMap, &e);
    }
    void Drag(const QPointF& p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent e(QEvent::MouseMove, p, Loupe()->picMap->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                      mods);
        QCoreApplication::sendEvent(Loupe()->picMap, &e);
    }
    void Release(const QPointF& p, Qt::MouseButton b = Qt::LeftButton) {
        QMouseEvent e(QEvent::MouseButtonRelease, p, Loupe()->picMap->mapToGlobal(p), b, Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(Loupe()->picMap, &e);
    }
    // A Shift-drag on the loupe between two map points.
    void ShiftDrag(double ax, double ay, double ex, double ey) {
        const QPointF a = Loupe()->PixelOf(ax, ay), e = Loupe()->PixelOf(ex, ey);
        Press(a, Qt::LeftButton, Qt::ShiftModifier);
        Drag((a + e) / 2, Qt::ShiftModifier);
        Drag(e, Qt::ShiftModifier);
        Release(e);
    }
    MagnifierForm* Loupe() const { return TheMagnifier(); }
    // The loupe opened at the centre of the map.
    void Open() {
        Move(Centre(), Qt::ShiftModifier | Qt::ControlModifier);
        ASSERT_TRUE(Loupe());
    }
    static int32_t Colour(const QImage& image, const QPointF& p) {
        const QRgb c = image.pixel(p.toPoint());
        return qRed(c) + 256 * qGreen(c) + 65536 * qBlue(c);
    }

    QPointer<MapForm> map_;
    int time_ = 1000;
};

TEST_F(MagnifierWindowTest, ShiftCtrlMoveOpensTheLoupeAndLeavesTheMapAlone) {
    const MapView before = map_->View;
    const double extents[4] = {MapXMin, MapXMax, MapYMin, MapYMax};
    const int draws = map_->DrawCount;
    // Shift alone, Ctrl alone and Shift+Ctrl+Alt do not open it.
    for (Qt::KeyboardModifiers mods :
         {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::ControlModifier),
          Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier})
        Move(Centre() + QPointF(time_ % 7, 0), mods);
    EXPECT_FALSE(Loupe());

    // Over a junction: the loupe shows it at its centre.
    const QPointF p = map_->PixelOf(NodeX(1), NodeY(1)).toPoint();
    Move(p, Qt::ShiftModifier | Qt::ControlModifier);
    MagnifierForm* loupe = Loupe();
    ASSERT_TRUE(loupe);
    EXPECT_TRUE(loupe->isVisible());
    EXPECT_EQ(loupe->objectName(), "frmMap");
    EXPECT_TRUE(loupe->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(loupe->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(FromQ(loupe->windowTitle()), "Map magnified x10");
    // Centred on the map point under the mouse, a tenth of the map's requested window by the
    // ratio of the window sizes.
    double x, y;
    map_->MapPointOf(p, x, y);
    const MapWindow& r = loupe->Loupe.View.requested;
    EXPECT_NEAR((r.xmin + r.xmax) / 2, float(x), 1E-3);
    EXPECT_NEAR((r.ymin + r.ymax) / 2, float(y), 1E-3);
    const double ratio = double(loupe->frameGeometry().width()) / Sub()->frameGeometry().width();
    EXPECT_NEAR(r.xmax - r.xmin, (before.requested.xmax - before.requested.xmin) * ratio / 10, 1E-6);
    EXPECT_GT(loupe->DrawCount, 0);
    const QPoint middle = loupe->PixelOf(NodeX(1), NodeY(1)).toPoint();
    EXPECT_NE(loupe->Image.pixel(middle), loupe->Image.pixel(0, 0));
    EXPECT_LT(std::abs(middle.x() - loupe->picMap->width() / 2), 40);
    EXPECT_LT(std::abs(middle.y() - loupe->picMap->height() / 2), 40);

    // The map's view, history and extents are what they were; the map did not redraw.
    EXPECT_EQ(map_->View.requested, before.requested);
    EXPECT_EQ(map_->View.view, before.view);
    EXPECT_EQ(map_->View.full, before.full);
    EXPECT_EQ(map_->View.history.size(), before.history.size());
    EXPECT_EQ(MapXMin, extents[0]);
    EXPECT_EQ(MapXMax, extents[1]);
    EXPECT_EQ(MapYMin, extents[2]);
    EXPECT_EQ(MapYMax, extents[3]);
    EXPECT_EQ(map_->DrawCount, draws);
    EXPECT_TRUE(map_->isVisible());

    // The next move re-centres the same loupe; the slider applies at the next move.
    loupe->Slider1->setValue(1);
    EXPECT_EQ(FromQ(loupe->windowTitle()), "Map magnified x10");
    Move(Centre(), Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(Loupe(), loupe);
    EXPECT_EQ(FromQ(loupe->windowTitle()), "Map magnified x1");
    map_->MapPointOf(Centre(), x, y);
    EXPECT_NEAR((r.xmin + r.xmax) / 2, float(x), 1E-3);
    EXPECT_NEAR(r.xmax - r.xmin, (before.requested.xmax - before.requested.xmin) * ratio, 1E-6);
}

TEST_F(MagnifierWindowTest, BoxZoomPanAndTheirHistory) {
    Open();
    MagnifierForm* loupe = Loupe();
    loupe->Loupe.View.requested = loupe->Loupe.View.full;  // the whole network to work in
    loupe->ScaleMap(1);
    loupe->DrawMap();
    const MapWindow whole = loupe->Loupe.View.requested;
    const MapWindow v = loupe->Loupe.View.view;
    auto at = [&](double fx, double fy) {
        return std::pair{v.xmin + fx * (v.xmax - v.xmin), v.ymin + fy * (v.ymax - v.ymin)};
    };
    const auto [ax, ay] = at(0.2, 0.8);
    const auto [ex, ey] = at(0.6, 0.3);

    // The box is inverted on the picture while it is dragged and gone afterwards.
    const QImage clean = loupe->Image.copy();
    const QPointF a = loupe->PixelOf(ax, ay), e = loupe->PixelOf(ex, ey);
    Press(a, Qt::LeftButton, Qt::ShiftModifier);
    Drag(e, Qt::ShiftModifier);
    const QPointF inside = (a + e) / 2;
    EXPECT_EQ(Colour(loupe->Image, inside), 0xFFFFFF - Colour(clean, inside));
    Drag(a + QPointF(-5, 5), Qt::ShiftModifier);  // left and down: nothing on release
    Release(a + QPointF(-5, 5));
    EXPECT_EQ(loupe->Image, clean);
    EXPECT_EQ(loupe->Loupe.View.requested, whole);

    // Right and down zooms in to the box, twice; left and up goes back one at a time.
    ShiftDrag(ax, ay, ex, ey);
    ASSERT_EQ(loupe->Loupe.View.history.size(), 1u);
    const MapWindow first = loupe->Loupe.View.requested;
    EXPECT_NEAR(first.xmin, ax, 1E-6 * (v.xmax - v.xmin) + 1);
    EXPECT_NEAR(first.ymax, ay, 1E-6 * (v.ymax - v.ymin) + 1);
    const MapWindow w1 = loupe->Loupe.View.view;
    ShiftDrag(w1.xmin + (w1.xmax - w1.xmin) * 0.4, w1.ymin + (w1.ymax - w1.ymin) * 0.6,
              w1.xmin + (w1.xmax - w1.xmin) * 0.6, w1.ymin + (w1.ymax - w1.ymin) * 0.4);
    ASSERT_EQ(loupe->Loupe.View.history.size(), 2u);
    const MapWindow second = loupe->Loupe.View.requested;

    // Alt held over the picture arms the pan with the open hand; any key up drops it.
    // (The window system reports the state before the press; Qt adds the key itself.)
    QKeyEvent altDown(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(loupe->picMap, &altDown);
    EXPECT_TRUE(loupe->PanArmed);
    EXPECT_EQ(loupe->picMap->cursor().shape(), Qt::OpenHandCursor);
    QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(loupe->picMap, &altUp);
    EXPECT_FALSE(loupe->PanArmed);

    // Alt-drag: the map point grabbed stays under the mouse.
    const QPointF grab(120, 100), to(150, 130);
    double gx, gy;
    loupe->MapPointOf(grab, gx, gy);
    Press(grab, Qt::LeftButton, Qt::AltModifier);
    EXPECT_EQ(loupe->picMap->cursor().shape(), Qt::ClosedHandCursor);
    Drag(QPointF(135, 115), Qt::AltModifier);
    Drag(to, Qt::AltModifier);
    double tx, ty;
    loupe->MapPointOf(to, tx, ty);
    EXPECT_NEAR(tx, gx, 1E-6 * std::fabs(gx));
    EXPECT_NEAR(ty, gy, 1E-6 * std::fabs(gy));
    Release(to);
    EXPECT_FALSE(loupe->Loupe.Panning);
    EXPECT_NE(loupe->picMap->cursor().shape(), Qt::ClosedHandCursor);
    ASSERT_EQ(loupe->Loupe.View.history.size(), 3u);

    auto back = [&] {
        const MapWindow w = loupe->Loupe.View.view;
        ShiftDrag(w.xmin + (w.xmax - w.xmin) * 0.6, w.ymin + (w.ymax - w.ymin) * 0.4,
                  w.xmin + (w.xmax - w.xmin) * 0.4, w.ymin + (w.ymax - w.ymin) * 0.6);
    };
    back();
    EXPECT_EQ(loupe->Loupe.View.requested, second);
    back();
    EXPECT_EQ(loupe->Loupe.View.requested, first);
    // A box ending outside the shown window is ignored.
    const MapWindow w2 = loupe->Loupe.View.view;
    ShiftDrag(w2.xmin + (w2.xmax - w2.xmin) * 0.5, w2.ymin + (w2.ymax - w2.ymin) * 0.5, w2.xmax * 2,
              w2.ymin - 1);
    EXPECT_EQ(loupe->Loupe.View.requested, first);
    // Losing the focus ends a box being dragged and erases it.
    const QImage before = loupe->Image.copy();
    Press(QPointF(50, 50), Qt::LeftButton, Qt::ShiftModifier);
    Drag(QPointF(90, 80), Qt::ShiftModifier);
    EXPECT_NE(loupe->Image, before);
    loupe->picMap_LostFocus();
    EXPECT_EQ(loupe->Loupe.View.zoomState, 0);
    EXPECT_EQ(loupe->Image, before);
    Release(QPointF(90, 80));
    EXPECT_EQ(loupe->Loupe.View.requested, first);
    // Right and up: the whole network, history emptied.
    ShiftDrag(w2.xmin + (w2.xmax - w2.xmin) * 0.3, w2.ymin + (w2.ymax - w2.ymin) * 0.3,
              w2.xmin + (w2.xmax - w2.xmin) * 0.6, w2.ymin + (w2.ymax - w2.ymin) * 0.6);
    EXPECT_EQ(loupe->Loupe.View.requested, whole);
    EXPECT_TRUE(loupe->Loupe.View.history.empty());
    back();
    EXPECT_EQ(loupe->Loupe.View.requested, whole);
}

TEST_F(MagnifierWindowTest, ZoomButtonZoomsTheMapAndClosesTheLoupe) {
    Open();
    MagnifierForm* loupe = Loupe();
    const MapWindow area = loupe->Loupe.View.requested;
    const MapWindow mapBefore = map_->View.requested;
    const size_t history = map_->View.history.size();
    const int draws = map_->DrawCount;
    loupe->cmdZoom->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(Loupe());
    // The map shows the loupe's height, at the map's proportions, around the loupe's centre.
    const MapWindow& r = map_->View.requested;
    EXPECT_DOUBLE_EQ(r.ymin, area.ymin);
    EXPECT_DOUBLE_EQ(r.ymax, area.ymax);
    EXPECT_NEAR((r.xmin + r.xmax) / 2, (area.xmin + area.xmax) / 2, 1E-6);
    const MapWindow& shown = map_->View.view;
    EXPECT_NEAR(shown.ymax - shown.ymin, area.ymax - area.ymin, 1E-6 * (area.ymax - area.ymin));
    EXPECT_NEAR(shown.xmax - shown.xmin, r.xmax - r.xmin, 1E-6 * (r.xmax - r.xmin));
    // The previous window went into the map's history; the zoom-out command returns to it.
    ASSERT_EQ(map_->View.history.size(), history + 1);
    EXPECT_EQ(map_->View.history.back(), mapBefore);
    EXPECT_GT(map_->DrawCount, draws);
    main_->ApplyMenuState("mnuView");
    main_->Item("mnuViewZoomOut")->trigger();
    EXPECT_EQ(map_->View.requested, mapBefore);
    // The next Shift+Ctrl move opens a fresh loupe.
    Move(Centre() + QPointF(3, 3), Qt::ShiftModifier | Qt::ControlModifier);
    ASSERT_TRUE(Loupe());
    EXPECT_TRUE(Loupe()->Loupe.View.history.empty());
}

TEST_F(MagnifierWindowTest, RightPressRaisesTheNodeAndLinkPopups) {
    Open();
    MagnifierForm* loupe = Loupe();
    main_->SetPopupsShown(true);
    // The junction nearest the loupe's centre, and the link with the farthest midpoint from
    // every node.
    loupe->Loupe.View.requested = loupe->Loupe.View.full;
    loupe->ScaleMap(1);
    loupe->DrawMap();
    ASSERT_GT(JunctionCount, 0);
    int32_t node = 1;
    const int32_t link = [&] {
        int32_t best = 0;
        double far = -1;
        for (int32_t l = 1; l <= LinkCount; ++l) {
            const double mx = (NodeX(LinkNode1(l)) + NodeX(LinkNode2(l))) / 2;
            const double my = (NodeY(LinkNode1(l)) + NodeY(LinkNode2(l))) / 2;
            double nearest = 1E300;
            for (int32_t n = 1; n <= NodeCount; ++n)
                nearest = std::min(nearest, std::hypot(NodeX(n) - mx, NodeY(n) - my));
            if (nearest > far && LinkNames(l)[0] != '$') {
                far = nearest;
                best = l;
            }
        }
        return best;
    }();
    ASSERT_GT(link, 0);
    if (NodeMapParameter == 0) NodeMapParameter = 10;

    // The press returns once the menu has closed; while it is open the element stays
    // picked for the menu's items.
    const QPointF onNode = loupe->PixelOf(NodeX(node), NodeY(node));
    const QImage unmarked = loupe->Image.copy();
    struct Open {
        bool shown = false;
        int32_t picked = 0;
        bool marked = false;
    } open;
    QMenu* nodeMenu = main_->Menu("NodePop");
    QTimer::singleShot(0, nodeMenu, [&] {
        open = {nodeMenu->isVisible(), HighlightNodeIndex, loupe->Image != unmarked};
        nodeMenu->close();
    });
    Press(onNode, Qt::RightButton);
    EXPECT_TRUE(open.shown);
    EXPECT_EQ(open.picked, node);
    EXPECT_TRUE(open.marked);
    EXPECT_FALSE(nodeMenu->isVisible());
    EXPECT_EQ(FromQ(main_->Item("CapPopNode")->text()), "Node " + CleanString(NodeNames(node), false));
    EXPECT_EQ(CurrentNodeIndex, node);
    EXPECT_EQ(HighlightNodeIndex, 0);
    // The square stays inverted on the redrawn picture.
    const QImage marked = loupe->Image.copy();
    loupe->DrawMap();
    const QPointF corner = onNode + QPointF(6, 6);
    EXPECT_EQ(Colour(marked, corner), 0xFFFFFF - Colour(loupe->Image, corner));

    // Nearer to a link's midpoint: the link popup titled by its kind.
    const double mx = (NodeX(LinkNode1(link)) + NodeX(LinkNode2(link))) / 2;
    const double my = (NodeY(LinkNode1(link)) + NodeY(LinkNode2(link))) / 2;
    QMenu* linkMenu = main_->Menu("LinkPop");
    QTimer::singleShot(0, linkMenu, [&] {
        open = {linkMenu->isVisible(), HighlightLinkIndex, false};
        linkMenu->close();
    });
    Press(loupe->PixelOf(mx, my), Qt::RightButton);
    EXPECT_TRUE(open.shown);
    EXPECT_EQ(open.picked, link);
    EXPECT_EQ(FromQ(main_->Item("CapPopLink")->text()),
              LinkKindNames(LinkKinds(link)) + " " + RTrim(LinkNames(link)));
    EXPECT_EQ(CurrentLinkIndex, link);

    // Without a node quantity shown no square is left on a node.
    NodeMapParameter = 0;
    Press(onNode, Qt::RightButton);  // nobody closes this one: it closes by itself here
    EXPECT_FALSE(nodeMenu->isVisible());
    const QImage plain = loupe->Image.copy();
    loupe->DrawMap();
    EXPECT_EQ(plain, loupe->Image);
}

TEST_F(MagnifierWindowTest, ResultPopupsShowTheChartItemsOnlyForAnExtendedRun) {
    Open();
    MagnifierForm* loupe = Loupe();
    AppObject().Status = 2;
    NodeMapValues.ReDim(1, NodeCount);  // as results give them
    struct Case {
        float duration;
        bool chart;
    };
    for (const Case& c : {Case{0, false}, Case{86400, true}}) {
        SimulationDuration = c.duration;
        loupe->Loupe.View.requested = loupe->Loupe.View.full;
        loupe->ScaleMap(1);
        Press(loupe->PixelOf(NodeX(1), NodeY(1)), Qt::RightButton);
        EXPECT_EQ(main_->Item("mnuPopNodeChart")->isVisible(), c.chart) << c.duration;
        EXPECT_EQ(main_->Item("mnuPopLinkChart")->isVisible(), c.chart) << c.duration;
        EXPECT_EQ(FromQ(main_->Item("CapPopNodeOut")->text()), "Node " + CleanString(NodeNames(1), false));
    }
    // With nothing loaded a right press does nothing.
    AppObject().Status = 0;
    CurrentNodeIndex = 0;
    Press(loupe->PixelOf(NodeX(1), NodeY(1)), Qt::RightButton);
    EXPECT_EQ(CurrentNodeIndex, 0);
}

// The loupe shows the network of the map it was opened on: it goes with that map, whichever
// way the project is closed or another is opened.
TEST_F(MagnifierWindowTest, TheLoupeGoesWithItsProject) {
    const fs::path other = SampleCopy("magnifier-other");
    auto choose = [this](const char* item) {
        emit main_->Menu("mnuFile")->aboutToShow();
        ASSERT_TRUE(main_->Item(item)->isEnabled()) << item;
        main_->Item(item)->trigger();
    };
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"File > Close", [&] { choose("mnuFileClose"); }},
        {"File > Open of another project",
         [&] {
             ModalScript::PushFileName((other / "TOWN.PRO").string());
             test::AnswerProjectDialogOpen();
             choose("mnuFileOpen");
         }},
        {"the map window's close box", [&] { Sub()->close(); }},
        {"Ctrl+F4 on the map", [&] { PressKey(map_->Map, Qt::Key_F4, Qt::ControlModifier); }},
    };
    for (const auto& [name, way] : ways) {
        SCOPED_TRACE(name);
        Begin(dir_ / "TOWN.PRO");
        // The mouse comes from elsewhere: a move to where it already is is no move.
        Move(Centre() + QPointF(9, 4), Qt::NoModifier);
        Open();
        ASSERT_TRUE(Loupe()->isVisible());
        const QPointer<MapForm> map = map_;
        way();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(map) << "the map stayed";
        EXPECT_FALSE(Loupe() && Loupe()->isVisible());
        EXPECT_EQ(ModalScript::Pending(), 0);
        ModalScript::Clear();
        map_ = TheMapForm();
        // On the other project's map, a Shift+Ctrl move opens a loupe of its own.
        if (map_) {
            Sub()->setGeometry(QRect(QPoint(0, 0), main_->MdiArea()->viewport()->size()));
            QCoreApplication::processEvents();
            Move(Centre() + QPointF(9, 4), Qt::NoModifier);
            Open();
            EXPECT_TRUE(Loupe()->isVisible());
            EXPECT_NE(AppObject().Files().Path().find(other.filename().string()), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace pelmo
