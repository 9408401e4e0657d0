// The map's gestures: the zoom box (also the Shift gesture and an area removal's box), the
// Alt pan, the rubber line of a new link following the mouse, the coordinate read-out, and
// what a loss of focus ends.
#include <cmath>
#include <exception>

#include "map/map_state.h"
#include "mapedit/map_interaction.h"
#include "mapedit/map_interaction_shared.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/ranges.h"
#include "platform/ui_port.h"
#include "shell/project_area.h"
#include "shell/shell_state.h"

namespace pelmo {

MapWindow PannedWindow(const MapWindow& shown, double x1, double y1, double x2, double y2) {
    return {x1 - x2 + shown.xmin, x1 - x2 + shown.xmax, y1 - y2 + shown.ymin, y1 - y2 + shown.ymax};
}

namespace {

// Seven significant digits as a plain number: a coordinate of eight digits or more keeps
// every whole digit instead of an exponent ("408123456", not "4.081235E+08").
std::string CoordinateNumber(float v) {
    std::string text = RegionalNumberText(v, 7);
    if (std::isfinite(v) && std::fabs(v) >= 1 && text.find('E') != std::string::npos)
        text = FormatDecimals(RegionalNumberText(v, 15), 0);
    return text;
}

OverlayFigure BoxFigure(const MapWindow& r) {
    OverlayFigure f;
    f.kind = OverlayFigure::Box;
    f.x1 = r.xmin;
    f.y1 = r.ymin;
    f.x2 = r.xmax;
    f.y2 = r.ymax;
    return f;
}

}  // namespace

std::string CoordinateText(float x, float y) {
    return "X : " + CoordinateNumber(x) + "     Y : " + CoordinateNumber(y);
}

void MapEditController::StartZoomWindow(int32_t button, int32_t shift, float x, float y) {
    MapView& v = view_.View();
    MapInteraction& m = MapModes();
    if (button == kLeftButton && shift == kShiftKey && v.zoomState == 0) {
        v.zoomState = 1;
        m.ZoomGesture = true;
        view_.SetPointer(kPointerSizeAll);
    }
    if (v.zoomState != 1) return;
    v.zoomState = 2;
    v.zoomRectangle = {x, x, y, y};
    // An area removal keeps saying itself; a pick's prompt stays while the box zooms.
    if (RemoveAreaInside || RemoveAreaOutside)
        ShowReadyOrArmedMode();
    else if (!(AnyPickField() || SumDemandPick || ReliabilityDemandPick || RightClickFinish >= 1))
        SetStatus(1310, 0);
    // The box is on the screen from its first corner, so every move inverts it away.
    DrawRubberBandBox();
}

void MapEditController::StartPan(float x, float y) {
    MapInteraction& m = MapModes();
    m.PanStartX = x;
    m.PanStartY = y;
    m.PanActive = true;
    view_.SetPointer(kPointerClosedHand);
}

void MapEditController::DrawRubberBandBox() {
    overlay_.Invert(BoxFigure(view_.View().zoomRectangle));
    view_.Refresh();
}

void MapEditController::DrawRubberBandLine() {
    overlay_.Invert(LineFigure(MapModes()));
    view_.Refresh();
}

void MapEditController::Map_MouseMove(int32_t, int32_t, float x, float y) {
    try {
        view_.ShowCoordinates(CoordinateText(x, y));
    } catch (const std::exception&) {
    }
    MapView& v = view_.View();
    MapInteraction& m = MapModes();
    if (v.zoomState == 2) {
        static const char* const kHints[] = {"Cancel zoom", "Zoom in...", "Zoom all...", "Zoom out..."};
        const int32_t direction =
            m.ZoomGesture ? ZoomGesture(v.zoomRectangle.xmin, v.zoomRectangle.ymin, x, y) : 1;
        // The box of an area removal zooms nowhere.
        if (!RemoveAreaInside && !RemoveAreaOutside) SetStatusText(kHints[direction], 1);
        // Erase the box where it is shown, then draw it at the new corner.
        if (overlay_.Shows(BoxFigure(v.zoomRectangle))) DrawRubberBandBox();
        v.zoomRectangle.xmax = x;
        v.zoomRectangle.ymax = y;
        DrawRubberBandBox();
    } else if (m.AddLinkMode && m.LinkStartPicked) {
        if (overlay_.Shows(LineFigure(m))) DrawRubberBandLine();
        m.RubberLineEndX = x;
        m.RubberLineEndY = y;
        DrawRubberBandLine();
    }
}

void MapEditController::Map_MouseUp(int32_t, int32_t, float x, float y) {
    MapView& v = view_.View();
    MapInteraction& m = MapModes();
    if (v.zoomState == 2) {
        if (overlay_.Shows(BoxFigure(v.zoomRectangle))) DrawRubberBandBox();
        v.zoomRectangle.xmax = x;
        v.zoomRectangle.ymax = y;
        v.zoomState = 0;
        const bool gesture = m.ZoomGesture;
        m.ZoomGesture = false;
        const MapWindow r = v.zoomRectangle;
        if (RemoveAreaInside || RemoveAreaOutside) {
            bool removed = false;
            try {
                removed = mnuRemoveAreaIn2(r.xmin, r.xmax, r.ymin, r.ymax, true);
            } catch (const AreaRemovalError& e) {
                MsgBox(e.what(), vbExclamation, AppObject().Name);  // the network is left as it was
            }
            m.MoveNodePicked = false;
            if (removed) {
                UpdateNodeExtents();
                FullRedrawNeeded = true;  // the network changed
                view_.DrawMap();
            }
        } else if (gesture) {
            switch (ZoomGesture(r.xmin, r.ymin, r.xmax, r.ymax)) {
                case 1:
                    view_.ZoomToWindow(r.xmin, r.ymin, r.xmax, r.ymax);
                    break;
                case 2:
                    view_.ZoomAll();
                    break;
                case 3:
                    view_.ZoomOut();
                    break;
                default:
                    break;
            }
        } else {
            view_.ZoomToWindow(r.xmin, r.ymin, r.xmax, r.ymax);
        }
        // What still waits says itself again, after the hints of the box and the redraw.
        view_.SetPointer(ArmedPointer());
        ShowReadyOrArmedMode();
    }
    if (m.PanActive) {
        RightClickFinish = 0;
        SelectedLinks = KeyedCollection<std::string>();
        m.PanEndX = x;
        m.PanEndY = y;
        view_.PanTo(PannedWindow(v.view, m.PanStartX, m.PanStartY, m.PanEndX, m.PanEndY));
        view_.SetPointer(kPointerDefault);
        m.PanActive = false;
    }
}

void MapEditController::Map_LostFocus() {
    MapView& v = view_.View();
    MapInteraction& m = MapModes();
    const bool box = v.zoomState > 0;
    if (v.zoomState == 2 && overlay_.Shows(BoxFigure(v.zoomRectangle))) DrawRubberBandBox();
    if (m.AddLinkMode && m.LinkStartPicked && overlay_.Shows(LineFigure(m))) DrawRubberBandLine();
    v.zoomState = 0;
    m.ZoomGesture = false;
    if (box) {
        // The box goes, and an area removal with it: a later zoom box must not remove.
        RemoveAreaInside = RemoveAreaOutside = false;
        ShowReadyOrArmedMode();
    }
    view_.SetPointer(ArmedPointer());
}

}  // namespace pelmo
