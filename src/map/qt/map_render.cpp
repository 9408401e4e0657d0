/*
 * Draws the network map layer by layer on a DrawTarget, which is either the screen or a printer
 * page. A pass runs from DrawLayers: the values of the current step are set up first, then come
 * polylines, links, nodes, symbols, closed marks, overlays and, last, the labels, so later layers
 * paint over earlier ones. The routines hand positions on through shared members: SetLinkEnds
 * fills the link's ends, and the callers derive from them the symbol point and direction that the
 * symbol routines read. Symbols are drawn in pixels between BeginSymbol and EndSymbol, and the map
 * scale must be back before the next element is placed. Sizes are in screen pixels and are
 * multiplied up when the target is a printer.
 */
#include "map/qt/map_render.h"

#include <cmath>

#include "calc/results_readers.h"
#include "calc/results_times.h"
#include "map/draw_faults.h"
#include "map/map_state.h"
#include "map/qt/draw_target.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/object_model.h"
#include "model/ranges.h"
#include "model/sections.h"
#include "platform/qt/qtext.h"
#include "resources/string_table.h"
#include "shell/main_logic.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {
// Colours hold blue in the high byte and red in the low one, so 0xFF0000 is blue and 0x0000FF is
// red.
constexpr int32_t kBlue = 0xFF0000;
constexpr int32_t kRed = 0x0000FF;
constexpr int32_t kWhite = 0xFFFFFF;

// The line colour of the current scheme; a scheme number outside the table gives 0, which is
// black.
int32_t SchemeFore() {
    return SchemeForeColors.InRange(MapColorScheme) ? SchemeForeColors(MapColorScheme) : 0;
}

// True when the name is among the section's links or, with links false, among its connections. A
// null section contains nothing, so callers may pass one that was not found.
bool InSection(const std::shared_ptr<CSection>& section, bool links, const std::string& name) {
    if (!section) return false;
    return links ? section->Links().Exists(name) : section->Connections().Exists(name);
}

// Rounds to a whole pixel and insists on the signed 16-bit range: 32767.4 gives 32767, while
// 32767.5 rounds to 32768 and throws.
int32_t Px16(double v) {
    const long r = std::lround(v);
    if (r < -32768 || r > 32767) throw std::overflow_error("Overflow");
    return int32_t(r);
}

// Rounds the corners to whole pixels. With small set, one corner outside the 16-bit range throws
// before the caller has drawn any of the polygon.
QPolygonF ToPolygon(const std::vector<PixelPoint>& points, bool small) {
    QPolygonF polygon;
    for (const PixelPoint& p : points) {
        if (small)
            polygon << QPointF(Px16(p.x), Px16(p.y));
        else
            polygon << QPointF(std::lround(p.x), std::lround(p.y));
    }
    return polygon;
}

// A label's lines one below another beside (x, y), the point level with the middle of
// them; x and y are left where the next line would stand.
void PrintLabelLines(DrawTarget& t, const std::vector<std::string>& lines, double& x, double& y, double lh) {
    // The gap to the point is half a line height, divided by the aspect ratio because x and y
    // units may differ in size on the picture; a ratio of 0 counts as 1.
    x += lh / (2 * (MapAspectRatio == 0 ? 1 : MapAspectRatio));
    // Map y grows upwards, so the first line starts above the point and each next one is lower.
    // Three lines start at y + 2 lh, y + lh and y, and y ends at y - lh; one or two lines start at
    // y + lh.
    y += std::floor((double(lines.size()) + 1) / 2) * lh;
    for (const std::string& line : lines) {
        t.CurrentX = x;
        t.CurrentY = y;
        y -= lh;
        t.Print(ToQ(line));
    }
}

}  // namespace

double Distance(double dx, double dy) {
    return std::sqrt(dx * dx + dy * dy);
}

// Takes over sizes in screen pixels. The printer factors (8 for nodes, 5 for symbols and arrows)
// are applied where the shapes are drawn, so they must not be included here.
void MapRenderer::SetSymbolSizes(const SymbolPixelSizes& s) {
    NodeDrawSize = s.node;
    LinkDrawWidth = s.linkWidth;
    ArrowDrawSize = s.arrow;
    SymbolDrawSize = s.symbol;
}

// The window whose scale the target carries; RestoreScale depends on it to bring back the page's
// scale on a printer and the view's elsewhere.
const MapWindow& MapRenderer::Window(const DrawTarget& t) const {
    return t.IsPrinter() ? PrintWindow : view_.view;
}

// Sets the map scale again after drawing in pixels. The top edge is ymax and the bottom ymin, so y
// grows upwards, the reverse of the pixel frame.
void MapRenderer::RestoreScale(DrawTarget& t) const {
    const MapWindow& w = Window(t);
    t.SetScale(w.xmin, w.ymax, w.xmax, w.ymin);
}

// ---------------------------------------------------------------------------------------
// The pass

void MapRenderer::DrawLinkOfPass(DrawTarget& t, int32_t i) {
    // Draws one link of a pass in the width and colour of the current choice. A width of 0, from
    // either source, means the link is not drawn at all.
    if (HiddenByName(LinkNames(i))) return;
    if (DynamicLineWidth) {
        const int32_t w = GetLinkWidth(i);
        if (w == 0) return;
        t.DrawWidth = w;
    } else {
        if (LinkDrawWidth == 0) return;
        t.DrawWidth = LinkDrawWidth;
    }
    if (LinkParamChoice > 20) {
        // The link is coloured by a quantity of its end nodes. This overwrites NodeMapParameter
        // and leaves it so for the links that follow; DrawLayers puts it back after the loop.
        if (int32_t q = NodeQuantityForLinkChoice(LinkParamChoice)) NodeMapParameter = q;
        DrawLinkByNodeClasses(t, i);
    } else if (LinkParamChoice == 13) {
        DrawLink(t, i, GreyLegendColors(6), true);
    } else {
        DrawLink(t, i, GetLegendColor(i), true);
    }
}

// Points both the map values and the label source at CurrentStep. It has to run before values are
// read for colours or labels, or they would still belong to the step set before.
void MapRenderer::BeginPass() {
    Values.Reset(CurrentStep);
    (LabelSource ? *LabelSource : ResultsLabelSource()).BeginPass(CurrentStep);
}

// Draws the whole map when full is set; otherwise it leaves the picture as it is and adds just the
// labels and the statistics caption.
void MapRenderer::DrawLayers(DrawTarget& t, bool full) {
    BeginPass();
    if (full) {
        t.Clear();
        DrawStep([&] {
            if (ShowContours && ConFileLoaded) DrawContours(t);
        });
        // The link states are read here, ahead of the loop below that marks closed links.
        if (AppObject().Status == 2) DrawStep([&] { ReadLinkStatus(CurrentStep, LinkStatus); });
        DrawStep([&] { MapQualityParameter(); });
        // Saved because DrawLinkOfPass may change it, and the nodes must be coloured by their own
        // quantity.
        const int32_t savedNodeParameter = NodeMapParameter;
        if (LinkLineWidth >= 1 || DynamicLineWidth) {
            for (int32_t i = 1; i <= LinkCount; ++i) {
                DrawStep([&] { DrawLinkOfPass(t, i); });
                t.DrawWidth = 1;
            }
        }
        if (SyncWithData)
            for (const std::string& name : DataLinks)
                DrawStep([&] {
                    // An index of 0 means that the name is not in the network, and the entry is
                    // skipped.
                    if (int32_t link = FindLinkIndex(name)) DrawLink(t, link, kBlue, true, 6);
                });
        NodeMapParameter = savedNodeParameter;
        if (NodeSymbolSize >= 1 || LinkSymbolSize >= 1) {
            std::vector<int32_t> firstLinks;
            // Filled just for node choice 8; with other choices DrawNodeOfPass passes no list on.
            if (NodeParamChoice == 8) firstLinks = FirstLinkOfEachNode();
            if (AppObject().Status != 1) {
                // NodeHollow reads these demands while the nodes are drawn, so they must be in
                // place before the node loop. With Status 1 it uses the demand counts instead.
                NodeStepDemands.ReDim(1, NodeCount);
                DrawStep([&] { ReadNodeStepValues(6, CurrentStep, NodeStepDemands); });
            }
            for (int32_t i = 1; i <= NodeCount; ++i) DrawNodeOfPass(t, i, &firstLinks);
        }
        // Symbols come after the nodes, and the closed marks after all symbols, so that a mark is
        // not covered by the symbol it belongs to.
        if (LinkSymbolSize >= 1) {
            for (int32_t i = 1; i <= LinkCount; ++i)
                if (LinkKinds(i) != kLinkPipe) DrawStep([&] { DrawLinkSymbol(t, i); });
            for (int32_t i = 1; i <= LinkCount; ++i)
                if (LinkStatus.InRange(i) && LinkStatus(i) == kStatusClosed)
                    DrawStep([&] { DrawLinkStatusMarks(t, i); });
        }
        if (SyncWithData)
            for (const std::string& name : DataNodes)
                DrawStep([&] {
                    const int32_t node = FindNodeIndex(name);
                    if (!node) return;
                    // The marked nodes are drawn at size 5 and never hollow. Both settings are
                    // shared with the ordinary nodes, hence the saving and putting back.
                    const int32_t savedSize = NodeDrawSize;
                    const bool savedDemand = ShowDemandNodes;
                    NodeDrawSize = 5;
                    ShowDemandNodes = false;
                    DrawNode(t, node, kBlue);
                    NodeDrawSize = savedSize;
                    ShowDemandNodes = savedDemand;
                });
        if (ShowLocationMark) DrawStep([&] { ShowCoordinate(SearchX, SearchY, t); });
        DrawStep([&] { DrawScaleBarAndTime(t); });
        if (AppObject().Status != 0 && DataPointsLoaded) DrawStep([&] { DrawDataFilePoints(t); });
    }
    // Set after the overlays, because the scale bar switches the target to its own font and size.
    t.FontName = ToQ(MapFontName);
    t.FontSize = MapFontSize;
    DrawStep([&] { DrawLinkLabels(t, 0, 1); });
    DrawStep([&] { DrawNodeLabels(t, 0, 1); });
    if (NodeStatMode >= 1 || LinkStatMode >= 1) DrawStep([&] { DrawStatisticsCaption(t); });
}

void MapRenderer::DrawStatisticsCaption(DrawTarget& t) {
    // Half a map unit in from the left edge, at the top of the current scale.
    t.CurrentX = t.ScaleLeft() + 0.5;
    t.CurrentY = t.ScaleTop();
    t.FontSize = 8;
    t.ForeColor = LabelColor();
    t.Print(ToQ(StatisticsCaption()));
}

// ---------------------------------------------------------------------------------------
// Links

void MapRenderer::DrawSegment(DrawTarget& t, int32_t color, bool draw, double x1, double y1, double x2,
                              double y2, int32_t width, int32_t style) {
    // A segment without length is left out; the test is made in float, so a length too small for a
    // float counts as zero too. The target's width and style stay untouched in that case.
    if (float(Distance(x2 - x1, y2 - y1) / 2) == 0) return;
    t.ForeColor = color;
    t.FillColor = color;
    if (draw) {
        // A negative width or style keeps what the target has. With DynamicLineWidth the width
        // argument is ignored, so that the width set by DrawLinkOfPass survives.
        if (width >= 0 && !DynamicLineWidth) t.DrawWidth = width;
        if (style >= 0) t.DrawStyle = style;
        t.Line(x1, y1, x2, y2, color);
    }
    t.DrawStyle = 0;
    t.DrawWidth = 1;
}

// Loads the end nodes' coordinates into the shared ends. Each routine that works on a link calls
// it first, since the ends may still belong to another link.
bool MapRenderer::SetLinkEnds(int32_t link) {
    const int32_t n1 = LinkNode1(link), n2 = LinkNode2(link);
    LinkX1 = NodeX(n1);
    LinkY1 = NodeY(n1);
    LinkX2 = NodeX(n2);
    LinkY2 = NodeY(n2);
    return true;
}

void MapRenderer::DrawLink(DrawTarget& t, int32_t link, int32_t color, bool draw, int32_t width,
                           int32_t style) {
    DrawStep([&] { SetLinkEnds(link); });
    DrawStep([&] {
        // Half the map distance is stored: ends at (0, 0) and (6, 8) give 5. It is taken before
        // the visibility test, so links outside the view get a length as well; DrawLinkLabels
        // skips links whose length is not above 0.
        if (LinkMapLengths.InRange(link))
            LinkMapLengths(link) = float(Distance(LinkX2 - LinkX1, LinkY2 - LinkY1) / 2);
    });
    if (!CheckLineLocation(view_.view, LinkX1, LinkY1, LinkX2, LinkY2)) return;
    // With a section selected, the colour, width and style passed in are ignored and membership
    // decides instead.
    if (SectionSelected) {
        DrawStep([&] {
            const std::string& name = LinkNames(link);
            std::shared_ptr<CSection> own;
            if (Model && Model->Sections().Exists(SelectedSectionName))
                own = Model->Sections().Item(SelectedSectionName);
            bool other = false;
            if (SelectedSections)
                for (const auto& s : *SelectedSections)
                    if (InSection(s, true, name)) other = true;
            // The selected section's own links win: a link that is also in another selected
            // section stays blue. Red is for its connections and for links of the other sections,
            // and the rest is drawn thin in black.
            if (InSection(own, true, name))
                DrawSegment(t, kBlue, true, LinkX1, LinkY1, LinkX2, LinkY2, 3, 0);
            else if (InSection(own, false, name) || other)
                DrawSegment(t, kRed, true, LinkX1, LinkY1, LinkX2, LinkY2, 3, 0);
            else
                DrawSegment(t, 0, true, LinkX1, LinkY1, LinkX2, LinkY2, 1, 2);
        });
    } else {
        DrawStep([&] { DrawSegment(t, color, draw, LinkX1, LinkY1, LinkX2, LinkY2, width, style); });
    }
    t.DrawWidth = 1;
}

void MapRenderer::DrawLinkByNodeClasses(DrawTarget& t, int32_t link) {
    DrawStep([&] { SetLinkEnds(link); });
    // Works on copies, so the visibility test is given these and not the shared ends.
    double x1 = LinkX1, y1 = LinkY1, x2 = LinkX2, y2 = LinkY2;
    if (!CheckLineLocation(view_.view, x1, y1, x2, y2)) return;
    double v1 = 0, v2 = 0;
    DrawStep([&] {
        const int32_t n1 = LinkNode1(link), n2 = LinkNode2(link);
        if (AppObject().Status == 1) {
            // A project has only its ground levels: the links classed as their nodes are.
            v1 = NodeMapParameter == 10 ? NodeZ(n1) : 0;
            v2 = NodeMapParameter == 10 ? NodeZ(n2) : 0;
        } else if (NodeMapParameter != 15) {
            // A value that can't be read leaves its end at 0, and the end is then classed as 0.
            float value = 0;
            if (Values.Node(NodeMapParameter, n1, value)) v1 = value;
            if (Values.Node(NodeMapParameter, n2, value)) v2 = value;
        } else {
            v1 = NodeSuppliedPercent(n1);
            v2 = NodeSuppliedPercent(n2);
        }
    });
    t.DrawWidth = LinkDrawWidth;
    DrawStep([&] {
        const int32_t c1 = GetLegendClass(NodeMapParameter, v1);
        const int32_t c2 = GetLegendClass(NodeMapParameter, v2);
        if (LinkLineWidth < 1) return;
        const std::vector<int32_t> classes = NodeClassSegments(c1, c2);
        const double n = double(classes.size());
        const double dx = (x2 - x1) / n, dy = (y2 - y1) / n;
        double ax = x1, ay = y1;
        for (int32_t c : classes) {
            // Classes count from 1 and the colour table from 0, so class 3 takes colour 2.
            const int32_t color = NodeLegendColors(c - 1);
            t.ForeColor = t.FillColor = color;
            t.Line(ax, ay, ax + dx, ay + dy, color);
            ax += dx;
            ay += dy;
        }
    });
    t.DrawWidth = 1;
}

// Enters the pixel frame for one symbol. The current point is set in map units, and after the
// change of scale it is read back in pixels, so from here SymbolX and SymbolY are pixel positions.
// Calling it twice without setting them anew would treat pixels as map units.
void MapRenderer::BeginSymbol(DrawTarget& t) {
    t.CurrentX = SymbolX;
    t.CurrentY = SymbolY;
    t.SetPixelScale();
    SymbolX = t.CurrentX;
    SymbolY = t.CurrentY;
    t.FillSolid = true;
}

// Brings back the map scale but not SymbolX and SymbolY, which remain in pixels until the next
// element sets them.
void MapRenderer::EndSymbol(DrawTarget& t) {
    t.FillSolid = false;
    RestoreScale(t);
}

void MapRenderer::DrawLinkSymbol(DrawTarget& t, int32_t link) {
    SetLinkEnds(link);
    if (!CheckLineLocation(view_.view, LinkX1, LinkY1, LinkX2, LinkY2)) return;
    float h = float(Distance(LinkX2 - LinkX1, LinkY2 - LinkY1) / 2);
    // Avoids dividing by zero for a link whose ends coincide. The 1 is also stored as its length,
    // which lets DrawLinkLabels label such a link.
    if (h == 0) h = 1;
    if (LinkMapLengths.InRange(link)) LinkMapLengths(link) = h;
    t.ForeColor = SchemeFore();
    t.FillColor = GetLegendColor(link);
    SymbolX = (LinkX1 + LinkX2) / 2;
    SymbolY = (LinkY1 + LinkY2) / 2;
    if (!IsPointOutsideView(view_.view, SymbolX, SymbolY)) {
        // Twice the unit vector from start to end in the pixel frame (y down); on a view
        // whose units differ per axis the direction follows the picture.
        const double px1 = t.PxX(LinkX1), py1 = t.PxY(LinkY1), px2 = t.PxX(LinkX2), py2 = t.PxY(LinkY2);
        // Dividing by half the length gives a vector of length 2: an offset of (30, 40) pixels has
        // hp 25 and direction (1.2, 1.6).
        const double hp = Distance(px2 - px1, py2 - py1) / 2;
        if (hp > 0) {
            SymbolDirX = (px2 - px1) / hp;
            SymbolDirY = (py2 - py1) / hp;
        } else {
            // When the ends fall on the same pixel position the direction comes from the map
            // coordinates; the y difference is reversed because pixels count downwards.
            SymbolDirX = (LinkX2 - LinkX1) / h;
            SymbolDirY = (LinkY1 - LinkY2) / h;
        }
        switch (LinkKinds(link)) {
            case kLinkCheckValvePipe:
                DrawCheckValveSymbol(t);
                break;
            case kLinkPump:
                DrawPumpSymbol(t);
                break;
            case kLinkHydrant:
                DrawHydrantSymbol(t);
                break;
            case kLinkPRV:
            case kLinkPSV:
            case kLinkPBV:
            case kLinkFCV:
            case kLinkTCV:
                DrawValveSymbol(t);
                break;
            case kLinkClosablePipe:
                DrawBarSymbol(t);
                break;
            default:
                break;
        }
    }
    t.DrawWidth = 1;
}

void MapRenderer::DrawCheckValveSymbol(DrawTarget& t) {
    BeginSymbol(t);
    DrawStep([&] {
        // On the printer the size is five times as large, so 4 becomes 20; the other symbols use
        // the same factor.
        const double s = SymbolDrawSize * (t.IsPrinter() ? 5 : 1);
        const PixelPoint m{SymbolX, SymbolY};
        // The corners go through the 16-bit check, so a position far off the target throws instead
        // of being drawn.
        t.Polygon(ToPolygon(CheckValvePolygon(m, SymbolDirX, SymbolDirY, s), true));
        t.DrawWidth = 2;
        const auto bar = BarEnds(m, SymbolDirX, SymbolDirY, s);
        t.Line(bar[0].x, bar[0].y, bar[1].x, bar[1].y, t.ForeColor);
    });
    EndSymbol(t);
}

void MapRenderer::DrawPumpSymbol(DrawTarget& t) {
    BeginSymbol(t);
    DrawStep([&] {
        const double s = SymbolDrawSize * (t.IsPrinter() ? 5 : 1);
        const PixelPoint m{SymbolX, SymbolY};
        const std::vector<PixelPoint> outlet = PumpPolygon(m, SymbolDirX, SymbolDirY, s);
        t.Polygon(ToPolygon(outlet, false));
        // The first corner of the outlet is also the centre of the casing. The circle is drawn
        // second and so lies over the outlet where the two overlap.
        t.Circle(outlet[0].x, outlet[0].y, 2 * s, t.ForeColor);
    });
    EndSymbol(t);
}

void MapRenderer::DrawHydrantSymbol(DrawTarget& t) {
    BeginSymbol(t);
    DrawStep([&] {
        const double r = 2.0 * SymbolDrawSize * (t.IsPrinter() ? 5 : 1);
        SymbolRadius = r;
        // The round top sits half a radius above the link's middle and the body reaches two radii
        // down from its centre. Size 4 on screen gives r = 8: the centre is 4 pixels above the
        // point and the foot 12 below it.
        const double cx = SymbolX, cy = SymbolY - r / 2;
        t.Circle(cx, cy, r, 3);
        t.DrawWidth = 1;
        t.Box(cx - r, cy, cx + r, cy + 2 * r, t.ForeColor);
        // Kept one pixel inside the sides and the foot so that the outline stays visible.
        t.BoxFilled(cx - r + 1, cy, cx + r - 1, cy + 2 * r - 1, t.FillColor);
    });
    EndSymbol(t);
}

void MapRenderer::DrawValveSymbol(DrawTarget& t) {
    BeginSymbol(t);
    DrawStep([&] {
        const double s = SymbolDrawSize * (t.IsPrinter() ? 5 : 1);
        const auto triangles = ValvePolygons({SymbolX, SymbolY}, SymbolDirX, SymbolDirY, s);
        t.Polygon(ToPolygon(triangles[0], false));
        t.Polygon(ToPolygon(triangles[1], false));
    });
    EndSymbol(t);
}

void MapRenderer::DrawBarSymbol(DrawTarget& t) {
    BeginSymbol(t);
    DrawStep([&] {
        // The bar can be switched off by this option. The return leaves just the step, so
        // EndSymbol still restores the scale.
        if (MapOptionFlags(34) == 0) return;
        const double s = SymbolDrawSize * (t.IsPrinter() ? 5 : 1);
        t.DrawWidth = 2;
        const auto bar = BarEnds({SymbolX, SymbolY}, SymbolDirX, SymbolDirY, s);
        t.Line(bar[0].x, bar[0].y, bar[1].x, bar[1].y, t.ForeColor);
    });
    EndSymbol(t);
}

// Marks a closed link at its middle. Valves and check valve pipes get no mark; for them the target
// is merely put back in order at the end.
void MapRenderer::DrawLinkStatusMarks(DrawTarget& t, int32_t link) {
    const int32_t savedWidth = t.DrawWidth;
    const int32_t kind = LinkKinds(link);
    if (kind == kLinkPipe || kind == kLinkPump || kind == kLinkHydrant || kind == kLinkClosablePipe) {
        SetLinkEnds(link);
        // Leaving here is harmless, as nothing on the target has been changed yet.
        if (!CheckLineLocation(view_.view, LinkX1, LinkY1, LinkX2, LinkY2)) return;
        DrawStep([&] {
            float h = float(Distance(LinkX2 - LinkX1, LinkY2 - LinkY1) / 2);
            if (h == 0) h = 1;
            if (LinkMapLengths.InRange(link)) LinkMapLengths(link) = h;
            SymbolX = (LinkX1 + LinkX2) / 2;
            SymbolY = (LinkY1 + LinkY2) / 2;
            if (IsPointOutsideView(view_.view, SymbolX, SymbolY)) return;
            const double px1 = t.PxX(LinkX1), py1 = t.PxY(LinkY1), px2 = t.PxX(LinkX2), py2 = t.PxY(LinkY2);
            const double hp = Distance(px2 - px1, py2 - py1) / 2;
            SymbolDirX = hp > 0 ? (px2 - px1) / hp : (LinkX2 - LinkX1) / h;
            SymbolDirY = hp > 0 ? (py2 - py1) / hp : (LinkY1 - LinkY2) / h;
            const double size = SymbolDrawSize * (t.IsPrinter() ? 5 : 1);
            t.CurrentX = SymbolX;
            t.CurrentY = SymbolY;
            t.SetPixelScale();
            // The pixel position is kept in a local point, unlike in BeginSymbol, so SymbolX and
            // SymbolY stay in map units and can serve as the current point at the end.
            const PixelPoint m{t.CurrentX, t.CurrentY};
            t.DrawWidth = 2;
            t.FillSolid = true;
            const int32_t fore = SchemeFore();
            for (const PixelPoint& e : StatusMarkEnds(m, SymbolDirX, SymbolDirY, size))
                t.Line(m.x, m.y, e.x, e.y, fore);
        });
    }
    t.DrawWidth = savedWidth;
    t.FillSolid = false;
    RestoreScale(t);
    t.CurrentX = SymbolX;
    t.CurrentY = SymbolY;
}

// Expects the point in map units and the direction to be set by the caller; on return the point is
// in pixels.
void MapRenderer::DrawFlowArrow(DrawTarget& t) {
    BeginSymbol(t);
    DrawStep([&] {
        const double a = ArrowDrawSize * (t.IsPrinter() ? 5 : 1);
        t.ForeColor = SchemeFore();
        t.FillColor = t.ForeColor;
        t.Polygon(ToPolygon(FlowArrowPolygon({SymbolX, SymbolY}, SymbolDirX, SymbolDirY, a), true));
    });
    EndSymbol(t);
    t.ForeColor = SchemeFore();
}

// ---------------------------------------------------------------------------------------
// Nodes

void MapRenderer::DrawNodeOfPass(DrawTarget& t, int32_t node, const std::vector<int32_t>* firstLinks) {
    if (NodeSymbolSize < 1 && LinkSymbolSize < 1) return;
    // Without a node quantity only the reservoirs are drawn.
    if (NodeMapParameter == 0 && node <= JunctionCount) return;
    DrawStep([&] {
        const bool project = AppObject().Status == 1;
        // The view test is skipped for a project, whose nodes go on to DrawNode wherever they lie.
        if (!project && IsPointOutsideView(view_.view, NodeX(node), NodeY(node))) return;
        if (HiddenByName(NodeNames(node))) return;
        int32_t color;
        // Link choice 13 turns the nodes grey as well, except in a project, where that also takes
        // node choice 8.
        if (LinkParamChoice == 13 && (!project || NodeParamChoice == 8))
            color = GreyLegendColors(6);
        else
            color = ColorElements(node, NodeParamChoice == 8 ? firstLinks : nullptr);
        DrawNode(t, node, color);
    });
}

void MapRenderer::DrawNode(DrawTarget& t, int32_t node, int32_t color) {
    DrawStep([&] {
        SymbolX = NodeX(node);
        SymbolY = NodeY(node);
        // A node lacking either coordinate is not drawn; the fill and scale are still reset below.
        if (SymbolX == kNoCoordinate || SymbolY == kNoCoordinate) return;
        t.CurrentX = SymbolX;
        t.CurrentY = SymbolY;
        t.SetPixelScale();
        t.FillColor = color;
        t.FillSolid = true;
        // Nodes grow by 8 on the printer, not by 5 as the symbols do.
        const double r = NodeDrawSize * (t.IsPrinter() ? 8 : 1);
        SymbolRadius = r;
        if (NodeKinds(node) != kNodeTank) {
            if (NodeSymbolSize <= 0) return;
            const int32_t status = AppObject().Status;
            if (status == 0) return;
            t.ForeColor = color;
            // A hollow node is filled with the background colour, and its outline keeps the class
            // colour.
            t.FillColor = NodeHollow(node) ? SchemeBackColors(MapColorScheme) : color;
            t.Circle(t.CurrentX, t.CurrentY, r, color);
        } else {
            t.ForeColor = SchemeFore();
            if (LinkSymbolSize > 0) {
                // Tanks are numbered after the junctions: with 100 junctions, node 103 is tank 3.
                DrawNodeShape(t, Tanks(node - JunctionCount).TankType == kTankFixedHead);
            } else {
                const double x = t.CurrentX, y = t.CurrentY;
                // Without symbols a tank is a plain square with sides of 4 r, so r = 3 gives 12
                // pixels.
                t.Box(x - 2 * r, y - 2 * r, x + 2 * r, y + 2 * r, color);
            }
        }
    });
    t.FillSolid = false;
    RestoreScale(t);
}

// Tells whether a node is drawn empty for having no demand: no demand entries in a project,
// otherwise a demand within 0.0001 of zero at the current step. A node outside the demand array
// counts as filled.
bool MapRenderer::NodeHollow(int32_t node) const {
    if (!ShowDemandNodes) return false;
    if (AppObject().Status == 1) return NodeDemandCounts(node) == 0;
    return NodeStepDemands.InRange(node) && std::fabs(NodeStepDemands(node)) <= 0.0001f;
}

// Must be called in the pixel scale with the current point on the node, as DrawNode does. It takes
// its size from SymbolDrawSize, not from the node size.
void MapRenderer::DrawNodeShape(DrawTarget& t, bool fixedHead) {
    DrawStep([&] {
        const double r = 2.0 * SymbolDrawSize * (t.IsPrinter() ? 5 : 1);
        SymbolRadius = r;
        SymbolX = t.CurrentX;
        SymbolY = t.CurrentY;
        const double x = SymbolX, y = SymbolY;
        // The shape is 3 r wide and 2 r high: size 4 on screen gives r = 8 and 24 by 16 pixels.
        const double left = float(x - 1.5 * r), right = float(x + 1.5 * r), top = float(y - r),
                     bottom = float(y + r);
        t.DrawWidth = 1;
        const int32_t fore = SchemeFore();
        t.ForeColor = fore;
        if (!fixedHead) {
            t.Line(left, top, left, bottom, fore);
            t.LineTo(right, bottom, fore);
            t.LineTo(right, top, fore);
            // The contents fill the lower 1.15 r of the 2 r height, and the last line closes the
            // top. A fixed head tank has no top line and is filled to a quarter of r above its
            // middle.
            t.Box(left, bottom, left + 3 * r, bottom - 1.15 * r, fore);
            t.Line(right, top, left, top, fore);
        } else {
            t.Line(left, top, left, bottom, fore);
            t.Line(left, bottom, right, bottom, fore);
            t.Line(right, bottom, right, top - 1, fore);
            t.Box(left, y - 0.25 * r, right, bottom, fore);
        }
    });
    t.DrawWidth = 1;
}

// ---------------------------------------------------------------------------------------
// Overlays

void MapRenderer::DrawContours(DrawTarget& t) {
    if (ContourLines.UBound() < 1) return;
    for (int32_t i = 1; i <= ContourLines.UBound(); ++i) {
        const ContourLine& line = ContourLines(i);
        if (!line.Visible) continue;
        // Joins neighbouring points, so a line of n points has n - 1 segments and a single point
        // draws nothing.
        for (int32_t j = 1; j < line.Points.UBound(); ++j) {
            double x1 = line.Points(j).X, y1 = line.Points(j).Y;
            double x2 = line.Points(j + 1).X, y2 = line.Points(j + 1).Y;
            // This X value breaks the line. If point 3 of 5 carries it, segments 2-3 and 3-4 are
            // left out while 1-2 and 4-5 are drawn.
            if (float(x1) == 3.4E+38f || float(x2) == 3.4E+38f) continue;
            if (!CheckLineLocation(view_.view, x1, y1, x2, y2)) continue;
            DrawSegment(t, line.ColorCode, true, x1, y1, x2, y2, 1, 2);
        }
    }
}

void MapRenderer::DrawDataFilePoints(DrawTarget& t) {
    if (DataPoints.Empty() || DataPoints.UBound() < 1) return;
    for (int32_t i = 1; i <= DataPoints.UBound(); ++i) {
        const DataPoint& p = DataPoints(i);
        if (IsPointOutsideView(view_.view, p.X, p.Y)) continue;
        t.CurrentX = p.X;
        t.CurrentY = p.Y;
        t.SetPixelScale();
        // The cross is measured in pixels from here, so its arms are 2 pixels long at any zoom.
        const double px = t.CurrentX, py = t.CurrentY;
        t.ForeColor = t.FillColor = kBlue;
        t.Line(px - 2, py, px + 2, py, kBlue);
        t.Line(px, py - 2, px, py + 2, kBlue);
        // On the printer the page's scale comes back, not the screen's.
        RestoreScale(t);
    }
    t.FillSolid = false;
}

// Draws the location mark in invert mode, and not on paper. The mode and line style are put back
// for the caller, but the width is left at 1.
void MapRenderer::ShowCoordinate(double x, double y, DrawTarget& t) {
    if (t.IsPrinter()) return;
    const bool savedMode = t.InvertMode;
    const int32_t savedStyle = t.DrawStyle;
    t.DrawWidth = 1;
    t.DrawStyle = 2;
    t.InvertMode = true;
    t.CurrentX = x;
    t.CurrentY = y;
    t.SetPixelScale();
    const double px = t.CurrentX, py = t.CurrentY;
    t.Line(px - 20, py, px + 20, py, t.ForeColor);
    t.Line(px, py - 20, px, py + 20, t.ForeColor);
    t.DrawStyle = 0;
    t.FillSolid = false;
    // The radius is about 13.3 pixels, so the arms of the cross, 20 long, stick out of the circle.
    t.Circle(px, py, 20 / 1.5, t.ForeColor);
    t.InvertMode = savedMode;
    t.DrawStyle = savedStyle;
    t.DrawWidth = 1;
    t.FillSolid = false;
    RestoreScale(t);
}

void MapRenderer::DrawScaleBarAndTime(DrawTarget& t) {
    const MapWindow& w = view_.view;
    t.FontName = "Arial";
    t.FontSize = 8;
    const double l = ScaleBarLength(std::fabs(w.xmax - w.xmin));
    // A length of 0 means no bar, and the page's time is then not printed either.
    if (l == 0) return;
    const QString label = ToQ(ScaleBarLabel(l));
    // Absolute values, because text sizes follow the scale and its y axis runs upwards.
    const double tw = std::fabs(t.TextWidth(label)), th = std::fabs(t.TextHeight(label));
    // On the page too the label stands just above the bar (not dozens of lines above it).
    const ScaleBarPlace p = PlaceScaleBar(w.xmin, w.xmax, w.ymin, w.ymax, tw, th);
    const int32_t fore = MapColorScheme == 0 ? GreyLegendColors(6) : 0;
    t.ForeColor = fore;
    t.FillSolid = true;
    // Gaps in the bar and the ground behind the label are white on paper and the target's own
    // background elsewhere.
    const int32_t blank = t.IsPrinter() ? kWhite : t.BackColor();
    t.FillColor = blank;
    t.Box(p.x0, p.y1, p.xr, p.y0, fore);
    t.FillColor = fore;
    // The first and third quarters are filled over the blank bar: a length of 400 is dark from 0
    // to 100 and from 200 to 300.
    t.Box(p.x0, p.y1, p.x0 + l / 4, p.y0, fore);
    t.Box(p.x0 + l / 2, p.y1, p.x0 + 3 * l / 4, p.y0, fore);
    t.ForeColor = t.FillColor = blank;
    t.Box(p.tx, p.yt, p.tx + 1.25 * tw, p.yt - th, blank);
    t.ForeColor = fore;
    t.CurrentX = p.tx;
    t.CurrentY = p.yt;
    t.Print(label);
    if (t.IsPrinter() && AppObject().Status == 2) {
        // A tenth of the width in from the right and 2 % down from the top: in a window of 1000 by
        // 500 from the origin this is (900, 490).
        t.CurrentX = w.xmax - 0.1 * (w.xmax - w.xmin);
        t.CurrentY = w.ymax - 0.02 * (w.ymax - w.ymin);
        t.Print(ToQ(FormatTimeLabel()));
    }
    t.FillSolid = false;
}

// Writes the time at the place and in the font that DrawScaleBarAndTime uses on a page, so a
// change to one position belongs in both.
void MapRenderer::DrawTimeStamp(DrawTarget& t) {
    if (AppObject().Status != 2) return;
    const MapWindow& w = view_.view;
    t.ForeColor = MapColorScheme == 0 ? GreyLegendColors(6) : 0;
    t.FontName = "Arial";
    t.FontSize = 8;
    t.CurrentX = w.xmax - 0.1 * (w.xmax - w.xmin);
    t.CurrentY = w.ymax - 0.02 * (w.ymax - w.ymin);
    t.Print(ToQ(FormatTimeLabel()));
    t.FillSolid = false;
}

// ---------------------------------------------------------------------------------------
// Labels

int32_t MapRenderer::LabelColor() const {
    return SchemeFore();
}

// The loop shared by link and node labels. Index 0 goes through all elements up to count, any
// other index labels that one alone; show 0 prints nothing and just sets the font size to 8.
void MapRenderer::DrawLabels(DrawTarget& t, int32_t index, int32_t show, int32_t count,
                             const VArray<int32_t>& flags,
                             const std::function<void(int32_t, double, LabelValueSource&)>& label) {
    double savedSize = 0;
    if (show != 0) {
        savedSize = t.FontSize;
        double lh = -1;  // measured at the first labelled element
        t.ForeColor = LabelColor();
        LabelValueSource& source = LabelSource ? *LabelSource : ResultsLabelSource();
        // DrawLayers has already begun the pass when all labels are drawn; a single element has to
        // do it here to get values of the current step.
        if (index != 0) BeginPass();  // one element drawn outside a pass
        const int32_t from = index == 0 ? 1 : index, to = index == 0 ? count : index;
        for (int32_t i = from; i <= to; ++i) {
            // Elements without a flag, or beyond the flag array, carry no label.
            if (!flags.InRange(i) || flags(i) == 0) continue;
            if (lh < 0) lh = std::fabs(t.TextHeight("I"));
            label(i, lh, source);
        }
    }
    t.FontSize = savedSize > 0 ? savedSize : 8;
}

void MapRenderer::DrawLinkLabels(DrawTarget& t, int32_t index, int32_t show) {
    DrawLabels(t, index, show, LinkCount, LinkInfoFlags, [&](int32_t i, double lh, LabelValueSource& source) {
        if (HiddenByName(LinkNames(i))) return;
        // The length comes from drawing the link or its symbol earlier, so labels rely on that
        // having happened. Written this way the test also turns away a length that is not a
        // number.
        if (!LinkMapLengths.InRange(i) || !(LinkMapLengths(i) > 0)) return;
        SetLinkEnds(i);
        CheckLineLocation(view_.view, LinkX1, LinkY1, LinkX2, LinkY2);
        SymbolX = (LinkX1 + LinkX2) / 2;
        SymbolY = (LinkY1 + LinkY2) / 2;
        if (IsPointOutsideView(view_.view, SymbolX, SymbolY)) return;
        // This moves SymbolX and SymbolY below the printed lines, which is why the middle is
        // worked out again for the arrow.
        PrintLabelLines(t, LinkLabelLines(i, source), SymbolX, SymbolY, lh);
        if (LinkInfoFlags(i) & 0x0001) {
            SetLinkEnds(i);
            CheckLineLocation(view_.view, LinkX1, LinkY1, LinkX2, LinkY2);
            const float half = float(Distance(LinkX2 - LinkX1, LinkY2 - LinkY1) / 2);
            LinkMapLengths(i) = half;
            SymbolX = (LinkX1 + LinkX2) / 2;
            SymbolY = (LinkY1 + LinkY2) / 2;
            const int32_t dir = LinkFlowDirections.InRange(i) ? LinkFlowDirections(i) : 0;
            // The arrow needs a known flow direction, link symbols switched on, a link with length
            // and a middle inside the view.
            if (dir != 0 && LinkSymbolSize > 0 && half > 0 &&
                !IsPointOutsideView(view_.view, SymbolX, SymbolY)) {
                SymbolDirY = (LinkY2 - LinkY1) / half;
                SymbolDirX = (LinkX2 - LinkX1) / half;
                // A negative direction means flow from the second node to the first, so the vector
                // is turned round.
                if (dir < 0) {
                    SymbolDirX = -SymbolDirX;
                    SymbolDirY = -SymbolDirY;
                }
                DrawFlowArrow(t);
            }
        }
    });
}

void MapRenderer::DrawNodeLabels(DrawTarget& t, int32_t index, int32_t show) {
    DrawLabels(t, index, show, NodeCount, NodeInfoFlags, [&](int32_t i, double lh, LabelValueSource& source) {
        if (HiddenByName(NodeNames(i))) return;
        SymbolX = NodeX(i);
        SymbolY = NodeY(i);
        if (IsPointOutsideView(view_.view, SymbolX, SymbolY)) return;
        // Copies take the movement of the text lines, leaving SymbolX and SymbolY on the node.
        double x = NodeX(i), y = NodeY(i);
        PrintLabelLines(t, NodeLabelLines(i, source), x, y, lh);
    });
}

}  // namespace pelmo
