#pragma once
// Window-free rules of the map drawing: colour classes, line widths, symbol geometry,
// label lines, the scale bar, the annotation switches, the parameter name lists and the
// pixel sizes of symbols.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/varray.h"

namespace pelmo {

// Whether (i, j) lies within the bounds of a two-dimensional table.
template <class T>
bool InBounds(const VArray2<T>& a, int32_t i, int32_t j) {
    return !a.Empty() && i >= a.LBound(1) && i <= a.UBound(1) && j >= a.LBound(2) && j <= a.UBound(2);
}

// Class 1 .. 10 of a value (taken at single precision) against the node limits of a node
// quantity: the first class i whose limit the value is below, else 10.
int32_t GetLegendClass(int32_t quantity, double value);
// The node quantity whose classes colour the links under a link choice above 20 (0 when
// the choice names none).
int32_t NodeQuantityForLinkChoice(int32_t linkParamChoice);
// The classes of the segments of a link drawn in the classes of its end nodes: from c1
// towards c2, one class per segment.
std::vector<int32_t> NodeClassSegments(int32_t c1, int32_t c2);

// Pen width of a link by its diameter while the dynamic line width is on.
int32_t GetLinkWidth(int32_t link);

// Pixel sizes of the symbols for a screen of the given height in pixels.
struct SymbolPixelSizes {
    int32_t node = 0, linkWidth = 0, arrow = 0, symbol = 0;
};
SymbolPixelSizes ComputeSymbolPixelSizes(double screenHeightPixels);

// A point in target pixels (y down).
struct PixelPoint {
    double x = 0, y = 0;
    bool operator==(const PixelPoint&) const = default;
};
// Vertices of the link symbols around anchor m, with (dirX, dirY) twice the unit vector
// from start to end node in the pixel frame and s the symbol size.
std::vector<PixelPoint> CheckValvePolygon(PixelPoint m, double dirX, double dirY, double s);
std::vector<PixelPoint> PumpPolygon(PixelPoint m, double dirX, double dirY, double s);
// Both triangles of a valve, three points each.
std::array<std::vector<PixelPoint>, 2> ValvePolygons(PixelPoint m, double dirX, double dirY, double s);
// Ends of the bar across a link (check valve tip, closable pipe).
std::array<PixelPoint, 2> BarEnds(PixelPoint m, double dirX, double dirY, double s);
// The far ends of the four strokes of the closed mark.
std::array<PixelPoint, 4> StatusMarkEnds(PixelPoint m, double dirX, double dirY, double size);
// The arrowhead with its tip at m; (dirX, dirY) twice the unit flow vector in map units
// (y up).
std::vector<PixelPoint> FlowArrowPolygon(PixelPoint m, double dirX, double dirY, double a);

// Scale bar length for a view width (0: no bar) and its label. The length is the entry of
// the table of lengths (0.01 m to 50 km) nearest to a quarter of the width, and beyond the
// table the round length (1, 2 or 5 times a power of ten) nearest to it, so that the bar
// spans about a quarter of the view whatever its size (no bar for a width that is no
// number). The label: centimetres below a metre, whole metres with digit grouping, and from
// 1E15 m on the leading digit and its power of ten ("5E+29 m").
double ScaleBarLength(double viewWidth);
std::string ScaleBarLabel(double length);

// Where the scale bar and its label stand in a view (map units, y up), for a label tw wide
// and th high: the bar d = height / 100 above the bottom and left of the right edge, the
// label centred over it, moved left when it would pass the bar's right end and right when
// it would pass the view's left edge, so that it is never cut off.
struct ScaleBarPlace {
    double length = 0;                      // 0: no bar
    double x0 = 0, xr = 0, y0 = 0, y1 = 0;  // the bar: left, right, bottom, top
    double tx = 0, yt = 0;                  // the label box's left and top (1.25 tw by th)
};
ScaleBarPlace PlaceScaleBar(double xmin, double xmax, double ymin, double ymax, double tw, double th);

// The results of one time step as one drawing pass reads them: each quantity is read once,
// as one block of every node or link, when it is first asked for. A pass starts with
// Reset: the step, or the results file, may have changed since the last one.
class StepValues {
public:
    void Reset(int32_t step);
    int32_t Step() const { return step_; }
    // Node quantity 1 .. 14 of a node, link quantity 1 .. 7 of a link; false when the
    // block could not be read (the results file failed: a run-time error of the file).
    bool Node(int32_t quantity, int32_t node, float& value);
    bool Link(int32_t quantity, int32_t link, float& value);

private:
    struct Block {
        int8_t state = 0;  // 0 not read, 1 read, -1 failed
        VArray<float> values;
    };
    bool Read(Block& block, bool node, int32_t quantity);
    int32_t step_ = -1;
    std::array<Block, 15> nodes_;
    std::array<Block, 8> links_;
};

// Where the label values come from: the results of the pass's step (by default the
// results file, through StepValues). A value that cannot be read leaves out the lines
// that need it.
class LabelValueSource {
public:
    virtual ~LabelValueSource() = default;
    // A new pass at `step`.
    virtual void BeginPass(int32_t step) { values_.Reset(step); }
    // Link result 1 .. 5 and node result 1 .. 14 at the pass's step.
    virtual bool LinkResult(int32_t link, int32_t quantity, float& value) {
        return values_.Link(quantity, link, value);
    }
    virtual bool NodeResult(int32_t node, int32_t quantity, float& value) {
        return values_.Node(quantity, node, value);
    }

private:
    StepValues values_;
};
LabelValueSource& ResultsLabelSource();

// The label lines of a link or node by its flag word, in writing order.
std::vector<std::string> LinkLabelLines(int32_t link, LabelValueSource& source);
std::vector<std::string> NodeLabelLines(int32_t node, LabelValueSource& source);

// Annotation switches: flips `bit` on every node (link) and the entry `option`.
void SetAllNodesInfoFlag(int32_t bit, int32_t option);
void SetAllLinksInfoFlag(int32_t bit, int32_t option);
// Raises FullRedrawNeeded when labels of the element (index -1: of the kind) may disappear.
void CheckRedrawNeeded(bool isLink, int32_t index);
// Annotation entries cleared when the map loads a network: 0 .. 16, 21 .. 32 and 36.
void ClearAnnotationOptions();

// One box of the annotation dialog: its entry and its bit.
struct AnnotationBox {
    bool link;
    int32_t box;  // index in Check1 (nodes) or Check2 (links)
    int32_t caption;
    int32_t entry;
    int32_t bit;
};
// The boxes in the order the dialog applies them; the water-quality box (Check1 6) has the
// entry and bit of the current quality kind, and is left out when there is none.
std::vector<AnnotationBox> AnnotationBoxes(int32_t qualflag);

// The parameter name lists and the kind names (current language).
extern std::vector<std::string> NodeVarList, LinkVarList, LinkVarList2;
void SetTxtParams();
// Node quantity 14's entry of NodeVarList: the chemical's name, "Age", or "Trace", a blank
// and the trace source's name ("Trace RIVER"), by Qualflag; "" without a water quality.
std::string QualityQuantityName();

// The colour choices a project without results can show, from stored ones that may name
// results: nodes by ground level (3) or by their first link (8); links by diameter (6),
// wall roughness (7), in one grey (13) or by their nodes' classes (14, then the code of
// the node choice). Any other choice becomes ground level or diameter.
void ProjectMapChoices(int32_t& nodeChoice, int32_t& linkChoice);
// True when a project without results has values of the quantity: ground level (node 10),
// diameter (link 1) and wall roughness (link 6).
bool ProjectHasValues(bool node, int32_t quantity);

// LinkMapValues from the input arrays for the choices that show input (diameter,
// roughness).
void FillLinkParamValues();

// Legends: when the running sum of the limits in use of the shown quantity ends at exactly
// zero, the automatic limits take their place (they then colour the map too).
void UseAutoLimitsWhenEmpty(bool node);
void UseAutoLimitsWhenEmpty(bool node, int32_t quantity);
// The same for every quantity that colours the map now, whether a legend shows it or not:
// the node quantity, the link quantity and the node quantity links follow.
void UseAutoLimitsWhereEmpty();
// A class limit as the legends show it ("0.##": at most two decimals, the regional
// decimal symbol always written).
std::string LegendLimitText(float value);
// String ids of the legend titles (0: an empty title).
int32_t NodeLegendTitleId();
int32_t LinkLegendTitleId();
// The title of links coloured by the head or ground level of their nodes (choices 21 to 23,
// on the screen and on paper alike); 0 for every other choice.
int32_t NodeFollowingLinkTitleId(int32_t linkParamChoice);
// The limit k (1 .. 9) the link legend shows.
float LinkLegendLimit(int32_t k);

// The caption "Statistical mode: node = ..., pipe = ..." of a statistics view.
std::string StatisticsCaption();

}  // namespace pelmo
