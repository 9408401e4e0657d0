#pragma once
// The rendering pass of the map and the drawing routines it shares with the window's
// editing clicks and with printing: links, link symbols and closed marks, nodes, labels,
// polylines, data points, the location mark and the scale bar, each drawn on a DrawTarget.
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "map/hit_test.h"
#include "map/map_logic.h"
#include "map/map_view.h"
#include "platform/varray.h"

namespace pelmo {

class DrawTarget;

class MapRenderer {
public:
    explicit MapRenderer(MapView& view) : view_(view) {}

    // Pixel sizes of the symbols (from the settings and the screen height).
    int32_t NodeDrawSize = 2, LinkDrawWidth = 1, ArrowDrawSize = 5, SymbolDrawSize = 3;
    void SetSymbolSizes(const SymbolPixelSizes& sizes);

    // The data window's selection, drawn in blue while SyncWithData is on.
    bool SyncWithData = false;
    std::set<std::string> DataLinks, DataNodes;

    // The printed page's window (used instead of the view on the printer).
    MapWindow PrintWindow;

    // Where the label values come from (the results file unless a test says otherwise).
    LabelValueSource* LabelSource = nullptr;
    // The results of the pass's step that the links following their nodes' classes read.
    StepValues Values;
    // Starts a pass at the current step: every result is read again, once, when first needed.
    void BeginPass();

    // Entered demand of every node at the current step (results only).
    VArray<float> NodeStepDemands;

    // The layers of one pass on the target, which carries the view's scale: with `full`
    // everything from the cleared background up, otherwise only the labels.
    void DrawLayers(DrawTarget& t, bool full);

    void RestoreScale(DrawTarget& t) const;
    void DrawSegment(DrawTarget& t, int32_t color, bool draw, double x1, double y1, double x2, double y2,
                     int32_t width = -1, int32_t style = -1);
    void DrawLink(DrawTarget& t, int32_t link, int32_t color, bool draw, int32_t width = -1,
                  int32_t style = -1);
    void DrawLinkByNodeClasses(DrawTarget& t, int32_t link);
    // One link of the link pass (screen and page alike): skipped by its name or a pen width
    // of 0, else drawn in its class colour (or by the classes of its nodes, or grey). The
    // node quantity the link follows stays set for the caller to put back.
    void DrawLinkOfPass(DrawTarget& t, int32_t link);
    // One node of the node pass: drawn as the pass draws it (in its class colour, grey, or
    // not at all: a junction while no node quantity is shown, a hidden name, no symbols).
    // firstLinks: FirstLinkOfEachNode() while nodes follow their first link, else nullptr.
    void DrawNodeOfPass(DrawTarget& t, int32_t node, const std::vector<int32_t>* firstLinks);
    void DrawLinkSymbol(DrawTarget& t, int32_t link);
    void DrawLinkStatusMarks(DrawTarget& t, int32_t link);
    void DrawFlowArrow(DrawTarget& t);
    void DrawNode(DrawTarget& t, int32_t node, int32_t color);
    // A junction's circle is drawn hollow: demand nodes are shown, and it has no demand (at
    // the step, for results).
    bool NodeHollow(int32_t node) const;
    void DrawContours(DrawTarget& t);
    void DrawDataFilePoints(DrawTarget& t);
    void ShowCoordinate(double x, double y, DrawTarget& t);
    void DrawScaleBarAndTime(DrawTarget& t);
    void DrawTimeStamp(DrawTarget& t);
    void DrawLinkLabels(DrawTarget& t, int32_t index, int32_t show);
    void DrawNodeLabels(DrawTarget& t, int32_t index, int32_t show);
    void DrawStatisticsCaption(DrawTarget& t);

    // Scratch fields shared by the routines (the last link or symbol drawn).
    double LinkX1 = 0, LinkY1 = 0, LinkX2 = 0, LinkY2 = 0;
    double SymbolX = 0, SymbolY = 0, SymbolDirX = 0, SymbolDirY = 0, SymbolRadius = 0;

private:
    const MapWindow& Window(const DrawTarget& t) const;
    bool SetLinkEnds(int32_t link);
    void BeginSymbol(DrawTarget& t);
    void EndSymbol(DrawTarget& t);
    void DrawCheckValveSymbol(DrawTarget& t);
    void DrawPumpSymbol(DrawTarget& t);
    void DrawHydrantSymbol(DrawTarget& t);
    void DrawValveSymbol(DrawTarget& t);
    void DrawBarSymbol(DrawTarget& t);
    void DrawNodeShape(DrawTarget& t, bool fixedHead);
    int32_t LabelColor() const;
    // The labels of element index, or of every one of count elements with a flag word (index
    // 0): label(i, line height, values) writes element i's in the labels' colour; the font
    // size is put back afterwards.
    void DrawLabels(DrawTarget& t, int32_t index, int32_t show, int32_t count, const VArray<int32_t>& flags,
                    const std::function<void(int32_t, double, LabelValueSource&)>& label);

    MapView& view_;
};

// True when the element is left out of the map's layers by its name: the names that are
// never picked either.
inline bool HiddenByName(const std::string& name) {
    return !PickableName(name);
}

}  // namespace pelmo
