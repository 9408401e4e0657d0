/*
 * Turns model values into what the map draws: its extents, the class limits of its legends, and a
 * colour for each node or link. The user's choices, NodeParamChoice and LinkParamChoice, are
 * translated into NodeMapParameter and LinkMapParameter, which pick both the value to show and the
 * column of class limits it is measured against. Everything passes through shared model state, so
 * the parameters and limits must be current before a colour is asked for. Coordinate look-ups also
 * keep their place between calls, which makes reading names in file order cheap.
 */
#include "model/ranges.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/nice_scale.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {
namespace {

// How far past CoordSearchPos a look-up walks before it asks the index: a file in node
// order is found within a few records.
constexpr int32_t kNearbyRecords = 64;

// Legend class of a value: below limit 1 class 0, ..., from limit 9 on class 9.
int32_t ClassOf(float value, const VArray2<float>& limits, int32_t quantity) {
    // The first limit above the value decides, so a value equal to limit 3 is in class 3. The
    // limits must ascend; a NaN is below none of them and ends in class 9.
    for (int32_t c = 1; c <= 9; ++c)
        if (value < limits(c, quantity)) return c - 1;
    return 9;
}

}  // namespace

// Builds both ends from low alone; the incoming high is not read. 200 gives 190 to 210, and fabs
// keeps the ends in order for -200, giving -210 to -190. Zero has no 5 percent to widen by, hence
// the fixed range.
void WidenRange(double& low, double& high) {
    double v = low;
    if (v == 0) {
        low = -5;
        high = 5;
        return;
    }
    low = v - 0.05 * std::fabs(v);
    high = v + 0.05 * std::fabs(v);
}

// Starts from inverted extremes so that the first node replaces them; with no nodes they stay
// inverted.
void UpdateNodeExtents() {
    MapXMin = MapYMin = 1E20;
    MapXMax = MapYMax = -1E20;
    for (int32_t i = 1; i <= NodeCount; ++i) {
        if (NodeX(i) < MapXMin) MapXMin = NodeX(i);
        if (NodeX(i) > MapXMax) MapXMax = NodeX(i);
        if (NodeY(i) < MapYMin) MapYMin = NodeY(i);
        if (NodeY(i) > MapYMax) MapYMax = NodeY(i);
    }
}

// Only ever widens the extents, so UpdateNodeExtents has to reset them first. Comparing as float
// keeps a point equal at single precision from moving an edge.
void UpdateLinkExtents(float x, float y) {
    if (x < float(MapXMin)) MapXMin = x;
    if (x > float(MapXMax)) MapXMax = x;
    if (y < float(MapYMin)) MapYMin = y;
    if (y > float(MapYMax)) MapYMax = y;
}

// Returns the record number of the node's coordinates, or 0. A miss is told in a message unless
// Status is 1, when only AllNodesHaveCoordinates records it.
int32_t CheckNodeCoordinates(std::string_view name) {
    std::string key = UCase(TrimBlanks(name));
    // Taken before the resize, which would cut a longer name to 16 characters and let it match
    // another node.
    const bool fits = key.size() <= 16;
    key.resize(16, ' ');
    // Also repairs the position a hit near the start leaves behind: a hit at record 30 stores -10,
    // and the next search begins at 1.
    if (CoordSearchPos < 1 || CoordSearchPos > CoordRecordCount) CoordSearchPos = 1;
    AllNodesHaveCoordinates = true;
    auto matches = [&key](int32_t i) { return EqualsNoCase(CoordRecords(i).NodeName.str(), key); };
    auto search = [&]() -> int32_t {
        if (!fits || CoordRecordCount <= 0) return 0;
        int32_t nearEnd = std::min(CoordRecordCount, CoordSearchPos + kNearbyRecords);
        for (int32_t i = CoordSearchPos; i <= nearEnd; ++i)
            if (matches(i)) return i;
        if (CoordIndexCount == CoordRecordCount) {
            // The index is current for these records: a miss there is a miss.
            int32_t i = SearchCoordIndex(name);
            if (i == 0) return 0;
            if (i <= CoordRecordCount && matches(i)) return i;
        }
        // Reached when the index is not current or its answer does not match: the rest is walked,
        // then the records before the starting point, so each is tried once.
        for (int32_t i = nearEnd + 1; i <= CoordRecordCount; ++i)
            if (matches(i)) return i;
        for (int32_t i = 1; i < CoordSearchPos; ++i)
            if (matches(i)) return i;
        return 0;
    };
    if (int32_t i = search()) {
        // The next node's record usually follows: start a little before this one.
        CoordSearchPos = i - 40;
        return i;
    }
    if (AppObject().Status == 1) {
        AllNodesHaveCoordinates = false;
        return 0;
    }
    Ui().SetMousePointer(vbDefault);
    MsgBox(Str(1677), vbExclamation, AppObject().Name);
    return 0;
}

// Expects values as pairs of least and greatest: entries 1 to 28 for the 14 node quantities, 29 to
// 40 for six link quantities.
void ComputeAutoClassLimits(const VArray<float>& values) {
    for (int32_t p = 1; p <= 14; ++p) {
        double low = values(2 * p - 1), high = values(2 * p), interval = 0, step;
        if (p >= 13) low = 0;
        int32_t first = 1;
        if (values(2 * p - 1) < 0) {
            // With limit 1 at zero, class 0 holds just the negative values.
            NodeAutoClassLimits(1, p) = 0;
            low = 0;
            high = high * 0.75;
            NiceScale(low, high, interval);
            step = (high - low) / 3;
            first = 2;
        } else {
            // Scales over the lower three quarters of the range, so 20 to 100 goes to NiceScale as
            // 20 to 80 and a few extreme values do not stretch the classes.
            high = low + (high - low) * 0.75;
            NiceScale(low, high, interval);
            step = (high - low) / 9;
        }
        // Each limit adds the step to the limit before it as stored, so they accumulate at
        // Single precision.
        double previous = low;
        for (int32_t c = first; c <= 9; ++c) {
            NodeAutoClassLimits(c, p) = float(previous + step);
            previous = NodeAutoClassLimits(c, p);
        }
    }
    for (int32_t q = 1; q <= 6; ++q) {
        double low = 0, high = values(2 * q + 28), interval = 0;
        if (q == 2) {
            // Links are classed by the size of their flow: the range of |flow|.
            const double least = values(2 * q + 27), most = values(2 * q + 28);
            // Flows of -50 to -30 give 30 to 50; flows of -30 to 50 cross zero and give 0 to 50.
            low = least >= 0 ? least : most <= 0 ? -most : 0;
            high = std::max(std::fabs(least), std::fabs(most));
        }
        high = low + (high - low) * 0.75;
        NiceScale(low, high, interval);
        double step = q == 4 ? 2.0 : (high - low) / 9;
        for (int32_t c = 1; c <= 9; ++c) LinkAutoClassLimits(c, q) = float(low + c * step);
    }
    for (int32_t c = 1; c <= 9; ++c) LinkAutoClassLimits(c, 7) = float(c);
}

// Resets the quality choices first, because the switches below read them.
void InitMapParameter() {
    if (AppObject().Settings().Qualflag == 0) {
        // Water-quality options mean nothing without a water-quality analysis.
        if (NodeParamChoice == 7) NodeParamChoice = 1;
        if (LinkParamChoice == 27) LinkParamChoice = 21;
    }
    switch (NodeParamChoice) {
        case 2:
            NodeMapParameter = 13;
            break;
        case 3:
            NodeMapParameter = 10;
            break;
        case 4:
            NodeMapParameter = 6;
            break;
        case 5:
            NodeMapParameter = 7;
            break;
        case 6:
            NodeMapParameter = 8;
            break;
        case 7:
            NodeMapParameter = 14;
            break;
        case 9:
            NodeMapParameter = 15;
            break;
        default:
            NodeMapParameter = 12;
            break;  // 1, 8 and any other
    }
    switch (LinkParamChoice) {
        case 4:
            LinkMapParameter = 2;
            break;
        case 5:
            LinkMapParameter = 3;
            break;
        case 7:
            LinkMapParameter = 6;
            break;
        case 8:
            LinkMapParameter = 5;
            break;
        case 9:
            LinkMapParameter = 7;
            break;
        default:
            LinkMapParameter = 1;
            break;
    }
}

// Makes link choice 14 follow the node choice: node choice 4 gives 24. Node choice 8 leaves it at
// 14, since nodes then take their colour from links.
void MapQualityParameter() {
    if (LinkParamChoice != 14) return;
    if (NodeParamChoice >= 1 && NodeParamChoice <= 7)
        LinkParamChoice = 20 + NodeParamChoice;
    else if (NodeParamChoice == 9)
        LinkParamChoice = 35;
}

// Classes by magnitude, so a reversed flow gets the same colour, in line with limits built from
// |flow|.
int32_t GetLegendColor(int32_t link) {
    double raw = LinkStatMode != 0 ? LinkStatistics(LinkStatMode, link) : LinkMapValues(link);
    float value = float(std::fabs(raw));
    if (LinkMapParameter != 1 && LinkParamChoice == 13) return GreyLegendColors(6);
    if (LinkMapParameter == 0) return SchemeNoClassColors(MapColorScheme);
    // A pump's velocity value is its power: it is in no velocity class.
    if (LinkMapParameter == 3 && LinkKinds.InRange(link) && LinkKinds(link) == kLinkPump)
        return SchemeNoClassColors(MapColorScheme);
    return LinkLegendColors(ClassOf(value, LinkClassLimits, LinkMapParameter));
}

std::vector<int32_t> FirstLinkOfEachNode() {
    std::vector<int32_t> first(std::size_t(NodeCount > 0 ? NodeCount : 0) + 1, 0);
    // Counting down lets the lowest link number be written last, the same link ColorElements finds
    // by scanning upward. Entry 0 means no link.
    for (int32_t l = LinkCount; l >= 1; --l) {
        for (int32_t n : {LinkNode1(l), LinkNode2(l)})
            if (n >= 1 && n <= NodeCount) first[std::size_t(n)] = l;
    }
    return first;
}

int32_t ColorElements(int32_t node, const std::vector<int32_t>* firstLinks) {
    double value;
    if (AppObject().Status == 1)
        value = NodeMapParameter == 10 ? NodeZ(node) : 0;
    else if (NodeStatMode != 0)
        value = NodeStatistics(NodeStatMode, node);
    else if (NodeMapParameter == 15)
        value = NodeSuppliedPercent(node);
    else
        value = NodeMapValues(node);
    // The node borrows its first link's colour, or 0 without one. Passing firstLinks spares a scan
    // of the links for every node.
    if (NodeParamChoice == 8) {
        int32_t link = 0;
        if (firstLinks && node >= 0 && std::size_t(node) < firstLinks->size()) {
            link = (*firstLinks)[std::size_t(node)];
        } else {
            for (int32_t l = 1; l <= LinkCount && !link; ++l)
                if (LinkNode1(l) == node || LinkNode2(l) == node) link = l;
        }
        return link ? GetLegendColor(link) : 0;
    }
    return NodeLegendColors(ClassOf(float(value), NodeClassLimits, NodeMapParameter));
}

// KEEP-UNUSED: part of the range helpers' interface; nothing calls it yet.
std::optional<double> HasArrayValue(double target, const std::vector<std::optional<double>>& values) {
    // Stays empty when no value is present or none is nearer than 1E10. The strict comparison
    // keeps the earlier of two equally near values: target 5 among 3 and 7 gives 3.
    std::optional<double> result;
    double best = 1E10;
    for (const std::optional<double>& v : values) {
        if (!v) continue;
        double distance = std::fabs(*v - target);
        if (distance < best) {
            best = distance;
            result = v;
        }
    }
    return result;
}

}  // namespace pelmo
