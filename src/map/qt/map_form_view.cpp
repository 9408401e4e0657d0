// The map window's layout and view: the picture, scroll bars and legend boxes placed as the
// window or its side panel is sized, the scroll bars, the zooms, and the map point under a
// pixel of the picture and back.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <algorithm>

#include "map/draw_faults.h"
#include "map/map_state.h"
#include "map/qt/map_edit_session.h"
#include "map/qt/map_form.h"
#include "map/qt/map_form_shared.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "shell/qt/mdi_main.h"

namespace pelmo {

void MapForm::resizeEvent(QResizeEvent*) {
    Form_Resize();
}

// Places the panel, picture and scroll bars, then redraws unless the panel is being dragged or
// nothing is loaded. While another window is the active one it does nothing, except during a drag
// of the panel.
void MapForm::Form_Resize() {
    MDIMain* main = MainWindow();
    if (main && main->MdiArea()->activeSubWindow() && main->MdiArea()->activeSubWindow()->widget() != this &&
        !SplitterResizing)
        return;
    // The panel's own resize calls back here: that call has nothing left to do.
    if (inResize_) return;
    inResize_ = true;
    // Clears the flag on each way out, the early return for a hidden picture included; left set,
    // it would block all later layouts.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{inResize_};
    const int sw = MapVScroll->sizeHint().width(), sh = MapHScroll->sizeHint().height();
    if (Splitter1->height() != height()) Splitter1->resize(Splitter1->width(), height());
    const int w = width() - sw - Splitter1->width(), h = height() - sh;
    const bool minimized = parentWidget() && parentWidget()->isMinimized();
    // The limit is in twips: at 15 per pixel, 6 pixels make 90 and hide the picture, 7 make 105
    // and show it.
    if (w * kTwips < 100 || h * kTwips < 100 || minimized || !LayoutReady) {
        for (QWidget* c : {static_cast<QWidget*>(Map), static_cast<QWidget*>(MapHScroll),
                           static_cast<QWidget*>(MapVScroll)})
            c->hide();
        return;
    }
    // The legend corners are kept as fractions of the old picture size, so this must come before
    // the picture gets its new geometry. Until a first layout is done there is no position worth
    // keeping.
    for (int i = 0; i < 2; ++i) {
        if (laidOut_ && Map->width() > 1 && Map->height() > 1) {
            LegendPosX[std::size_t(i)] = double(LegendBoxes[std::size_t(i)]->x()) / Map->width();
            LegendPosY[std::size_t(i)] = double(LegendBoxes[std::size_t(i)]->y()) / Map->height();
        }
    }
    Map->setGeometry(Splitter1->width(), 0, std::max(w, 1), std::max(h, 1));
    MapVScroll->setGeometry(Map->x() + Map->width(), 0, sw, Map->height());
    MapHScroll->setGeometry(Splitter1->width(), Map->height(), Map->width(), sh);
    if (!SplitterResizing && AppObject().Status != 0) {
        for (int i = 0; i < 2; ++i) {
            LegendBox* box = LegendBoxes[std::size_t(i)];
            if (laidOut_) {
                // A box at x 200 in a picture 800 wide has the fraction 0.25 and moves to 300 when
                // the width becomes 1200. The next line pulls it back if its right edge would pass
                // the picture's.
                int left = int(Map->width() * LegendPosX[std::size_t(i)]);
                if (left + box->width() > Map->width()) left = Map->width() - box->width();
                box->move(left, int(Map->height() * LegendPosY[std::size_t(i)]));
            }
        }
        laidOut_ = true;
        // A new image starts with undefined pixels, which is one reason the full redraw below has
        // to follow.
        if (Imap.size() != Map->size()) Imap = QImage(Map->size(), QImage::Format_RGB32);
        SetMapScale();
        FullRedrawNeeded = true;
        DrawMap();
    }
    Map->show();
    LegendBoxes[0]->setVisible(LegendChecked(0) && NodeMapParameter != 0);
    LegendBoxes[1]->setVisible(LegendChecked(1) && LinkMapParameter != 0);
    MapHScroll->show();
    MapVScroll->show();
}

// Fits the view to the picture's size in twips, then moves the scroll bars to match. Scroll events
// are off meanwhile, because ScrollMap would otherwise take the new bar values for the user's
// scrolling.
void MapForm::SetMapScale() {
    View.Fit(Map->width() * kTwips, Map->height() * kTwips, MapAspectRatio);
    ScrollEventsEnabled = false;
    const ScrollValues hs = View.HorizontalScroll(), vs = View.VerticalScroll();
    MapHScroll->setValue(hs.value);
    MapHScroll->setSingleStep(hs.smallChange);
    MapVScroll->setValue(vs.value);
    MapVScroll->setSingleStep(vs.smallChange);
    ScrollEventsEnabled = true;
}

void MapForm::UpdateScrollBars() {
    const bool enabled = ScrollEventsEnabled;
    ScrollEventsEnabled = false;
    DrawStep([this] {
        MapHScroll->setPageStep(View.HorizontalLargeChange(MapHScroll->maximum() - MapHScroll->minimum()));
    });
    DrawStep([this] {
        MapVScroll->setPageStep(View.VerticalLargeChange(MapVScroll->maximum() - MapVScroll->minimum()));
    });
    // Puts back the state found on entry rather than turning events on, so a caller that had them
    // off, as ScrollMap has while it draws, keeps them off.
    ScrollEventsEnabled = enabled;
}

void MapForm::MapHScroll_Change() {
    ScrollMap(true);
}

void MapForm::MapVScroll_Change() {
    ScrollMap(false);
}

void MapForm::ScrollMap(bool horizontal) {
    if (!ScrollEventsEnabled) return;
    ScrollEventsEnabled = false;
    if (horizontal)
        View.ScrollHorizontal(MapHScroll->value());
    else
        View.ScrollVertical(MapVScroll->value());
    FullRedrawNeeded = true;
    DrawMap();
    ScrollEventsEnabled = true;
}

// Zooms to the rectangle held in the view. When the view refuses it, nothing is rescaled or drawn;
// otherwise the highlights are restored after the drawing.
void MapForm::ZoomToWindow() {
    const MapWindow& r = View.zoomRectangle;
    if (!View.ZoomTo(r.xmin, r.ymin, r.xmax, r.ymax)) return;
    SetMapScale();
    DrawMap();
    Edit->Controller().RestoreHighlights();
}

void MapForm::ZoomOut() {
    if (!View.ZoomBack()) return;
    SetMapScale();
    FullRedrawNeeded = true;
    DrawMap();
    Edit->Controller().RestoreHighlights();
}

void MapForm::ZoomAll() {
    View.Reset(MapXMin, MapXMax, MapYMin, MapYMax);
    SetMapScale();
    FullRedrawNeeded = true;
    DrawMap();
    Edit->Controller().RestoreHighlights();
    // A mode armed before goes on waiting, and the pointer says so.
    ShowArmedPointer();
}

void MapForm::StartZoomIn() {
    View.zoomState = 1;
    ZoomByGesture = false;
    Map->setCursor(Qt::SizeAllCursor);
    // "Fix corner of zoom window", or the area removal the box is for.
    Edit->Controller().ShowReadyOrArmedMode();
}

void MapForm::ZoomOnArea(double x1, double y1, double x2, double y2) {
    // The rectangle lists both x values before both y values, while the parameters come as two
    // corner points.
    View.zoomRectangle = {x1, x2, y1, y2};
    SetMapScale();
    ZoomToWindow();
}

// Map y grows upwards and pixel y downwards, hence the subtraction from ymax. With a view of 0 to
// 100 both ways and a picture of 500 by 400, the point (25, 75) falls on pixel (125, 100). The
// view must have a width and height above zero.
QPointF MapForm::PixelOf(double x, double y) const {
    const MapWindow& w = View.view;
    return QPointF((x - w.xmin) / (w.xmax - w.xmin) * Map->width(),
                   (w.ymax - y) / (w.ymax - w.ymin) * Map->height());
}

// The inverse of PixelOf: pixel (125, 100) of that picture gives (25, 75) again. A picture without
// size counts as one pixel, which avoids a division by zero.
void MapForm::MapPointOf(const QPointF& p, double& x, double& y) const {
    const MapWindow& w = View.view;
    x = w.xmin + p.x() / std::max(1, Map->width()) * (w.xmax - w.xmin);
    y = w.ymax - p.y() / std::max(1, Map->height()) * (w.ymax - w.ymin);
}

// A false flag means the panel is still moving: the layout follows it but the map is not redrawn.
// A true flag brings the full layout and redraw.
void MapForm::Splitter1_Resize(bool flag) {
    SplitterResizing = !flag;
    Form_Resize();
    SplitterResizing = false;
}

}  // namespace pelmo
