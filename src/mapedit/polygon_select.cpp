// The selection polygon and the digitising of a polyline: vertices clicked on the map, drawn
// as inverted dots and dotted edges, closed by the right button into a node or link set.
#include <string>

#include "map/map_view.h"
#include "mapedit/map_interaction.h"
#include "mapedit/map_interaction_shared.h"
#include "mapedit/plane_geometry.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/sections.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"

namespace pelmo {

int32_t DigitizedPointCount = 0;
// Entry 0 is a filler and the vertices start at 1, so the vector is kept one entry longer than
// DigitizedPointCount.
std::vector<MapPoint> DigitizedPoints(1);

namespace {

// More vertices than this are not taken (the count was a 16-bit number).
constexpr int32_t kMaxVertices = 32767;

// Drawing and erasing both build their figure here, because a dot is taken away by inverting the
// very same figure again.
OverlayFigure VertexDot(int32_t k, int32_t radius) {
    OverlayFigure f;
    f.kind = OverlayFigure::ClickMarker;
    f.x1 = DigitizedPoints[std::size_t(k)].X;
    f.y1 = DigitizedPoints[std::size_t(k)].Y;
    f.size = radius;
    f.color = 0xFFFFFF;  // the inverse of what is there
    return f;
}

// Joins vertex k to vertex k + 1, so k must be below DigitizedPointCount.
OverlayFigure Edge(int32_t k) {
    OverlayFigure f;
    f.kind = OverlayFigure::Line;
    f.x1 = DigitizedPoints[std::size_t(k)].X;
    f.y1 = DigitizedPoints[std::size_t(k)].Y;
    f.x2 = DigitizedPoints[std::size_t(k + 1)].X;
    f.y2 = DigitizedPoints[std::size_t(k + 1)].Y;
    return f;
}

void AppendVertex(float x, float y) {
    ++DigitizedPointCount;
    // The first vertex raises the count to 1 and the size to 2, and goes to entry 1.
    DigitizedPoints.resize(std::size_t(DigitizedPointCount) + 1);
    DigitizedPoints[std::size_t(DigitizedPointCount)] = {x, y};
}

}  // namespace

void MapEditController::StartSelectMode(bool pressed) {
    if (pressed) {
        ResetPolygon();
        RightClickFinish = 4;
        PolygonDrawing = true;
        view_.SetPointer(kPointerUpArrow);
        SetStatus(1953, 1);
    } else {
        // Releasing the button drops the vertices clicked so far without selecting anything.
        RemovePolygon();
        view_.SetPointer(kPointerDefault);
        SetStatus(1440, 0);
    }
}

void MapEditController::MapClickPolygonPoint(float x, float y) {
    // At the limit the click is refused with a status text, and the polygon drawn so far stays
    // usable.
    if (DigitizedPointCount >= kMaxVertices) {
        SetStatus(2824, 1);
        return;
    }
    AppendVertex(x, y);
    DrawPolygon();
}

// Draws only the newest vertex and the edge leading to it. Inverting the earlier figures a second
// time would wipe them off the map, so this is called once after each added vertex.
void MapEditController::DrawPolygon() {
    if (DigitizedPointCount < 1) return;
    overlay_.Invert(VertexDot(DigitizedPointCount, view_.NodeSymbolRadius()));
    if (DigitizedPointCount > 1) overlay_.Invert(Edge(DigitizedPointCount - 1));
    view_.Refresh();
}

void MapEditController::RemovePolygon() {
    // Only what is on the screen is inverted away: a redraw in between has taken it already.
    auto erase = [this](const OverlayFigure& f) {
        if (overlay_.Shows(f)) overlay_.Invert(f);
    };
    for (int32_t k = 1; k <= DigitizedPointCount; ++k) erase(VertexDot(k, view_.NodeSymbolRadius()));
    for (int32_t k = 1; k < DigitizedPointCount; ++k) erase(Edge(k));
    // Cleared only after both loops, which need the count and the vertices to rebuild the figures.
    // A second call finds no vertices and erases nothing.
    DigitizedPointCount = 0;
    DigitizedPoints.assign(1, MapPoint{});
    PolygonDrawing = false;
    view_.Refresh();
}

// Closing repeats the first vertex at the end: three clicks give four vertices. The edge that
// PointInPolygon then adds from the last to the first has no length and turns no angle for a point
// away from that vertex.
void MapEditController::FinishPolygon(int32_t shift) {
    const bool polyline = ToolkitStep == 8;
    // A selection area is always closed; a polyline only when a key is held.
    if (!(polyline && shift == 0)) {
        const MapPoint first = DigitizedPointCount > 0 ? DigitizedPoints[1] : MapPoint{};
        AppendVertex(first.X, first.Y);
        DrawPolygon();
    }
    if (!polyline) {
        RightClickFinish = 4;
        // Links are taken only when the key state equals kCtrlKey exactly; every other state takes
        // nodes.
        if (shift == kCtrlKey)
            SelectLinksInPolygon();
        else
            SelectNodesInPolygon();
    } else {
        ToolkitStep = 0;
        // The polyline editor takes DigitizedPoints[1 .. DigitizedPointCount].
        if (DigitizedPointCount > 0) RunMapHandler("ContourFormAddPolyline");
        // The grid is loaded and the vertices are cleared after the polyline has been handed over,
        // since the editor reads them from DigitizedPoints.
        RunMapHandler("ContourFormLoadGrid");
        RemovePolygon();
        RunMapHandler("ShowContourForm");
    }
    // The selection needs the vertices until here; after a polyline they are gone already and this
    // call changes nothing.
    RemovePolygon();
    RunMapHandler("ReleaseSelectButton");
    view_.SetPointer(kPointerDefault);
    SetStatus(1440, 0);
}

// Replaces the earlier node set instead of adding to it.
void MapEditController::SelectNodesInPolygon() {
    SelectedNodes = KeyedCollection<std::string>();
    const MapWindow& shown = view_.View().view;
    for (int32_t i = 1; i <= NodeCount; ++i) {
        if (!PointInPolygon(float(NodeX(i)), float(NodeY(i)), DigitizedPointCount, DigitizedPoints)) continue;
        HighlightMarker.X = NodeX(i);
        HighlightMarker.Y = NodeY(i);
        // Only markers within the view are drawn, but nodes outside it still join the set.
        if (!IsPointOutsideView(shown, HighlightMarker.X, HighlightMarker.Y)) DrawHighlightMarker(true);
        AddToSet(SelectedNodes, SetKey(NodeNames(i)));
    }
}

// Takes a link only when both of its end nodes lie inside. The course between them is not tested,
// so a link that crosses a notch of the polygon is taken as well.
void MapEditController::SelectLinksInPolygon() {
    SelectedLinks = KeyedCollection<std::string>();
    const MapWindow& shown = view_.View().view;
    for (int32_t l = 1; l <= LinkCount; ++l) {
        const int32_t a = LinkNode1(l), b = LinkNode2(l);
        // A link without two valid end nodes has no position to test and is passed over before its
        // coordinates are read.
        if (a < 1 || a > NodeCount || b < 1 || b > NodeCount) continue;
        const double x1 = NodeX(a), y1 = NodeY(a), x2 = NodeX(b), y2 = NodeY(b);
        if (!PointInPolygon(float(x1), float(y1), DigitizedPointCount, DigitizedPoints) ||
            !PointInPolygon(float(x2), float(y2), DigitizedPointCount, DigitizedPoints))
            continue;
        // The marker stands at the middle of the link, and that point alone decides whether it is
        // drawn.
        HighlightMarker.X = float((x1 + x2) / 2);
        HighlightMarker.Y = float((y1 + y2) / 2);
        if (!IsPointOutsideView(shown, HighlightMarker.X, HighlightMarker.Y)) DrawHighlightMarker(true);
        AddToSet(SelectedLinks, SetKey(LinkNames(l)));
    }
}

}  // namespace pelmo
