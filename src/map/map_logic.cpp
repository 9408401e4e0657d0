/*
 * Turns model data, results and stored display choices into what the map draws: colour classes,
 * symbol outlines in pixels, the scale bar, label lines and legend texts. Labels come from one
 * word of bits per element, which the option functions switch, and their results come through a
 * source object. StepValues holds whole blocks of results, so the file is read at most once per
 * quantity between resets. Link choice codes above 20 make links follow a node quantity, and
 * legend code then turns to the node tables. Much of the state is global and shared with the
 * model.
 */
#include "map/map_logic.h"

#include <cmath>
#include <cstdio>

#include "calc/results_readers.h"
#include "calc/results_times.h"
#include "map/map_state.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/run_errors.h"
#include "platform/regional.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"
#include "shell/unit_labels.h"

namespace pelmo {

std::vector<std::string> NodeVarList, LinkVarList, LinkVarList2;

// Nine limits part ten classes, and a value equal to a limit belongs to the class above it: with
// limits 10, 20, ... the value 10 gives class 2. The value is narrowed to a Single first, so that
// it compares equal to a limit stored as one. The limits must ascend, since the first one above
// the value decides.
int32_t GetLegendClass(int32_t quantity, double value) {
    const float v = float(value);
    for (int32_t i = 1; i <= 9; ++i)
        if (v < NodeClassLimits(i, quantity)) return i;
    return 10;
}

// Leads from a link choice that follows the nodes to the column of the node tables it uses, for
// example 23 to quantity 10. 0 means that the code names no node quantity of its own; callers test
// for it before using the result as a column.
int32_t NodeQuantityForLinkChoice(int32_t choice) {
    switch (choice) {
        case 21:
            return 12;
        case 22:
            return 13;
        case 23:
            return 10;
        case 24:
            return 6;
        case 25:
            return 7;
        case 26:
            return 8;
        case 27:
            return 14;
        case 35:
            return 15;
        default:
            return 0;
    }
}

// Both ends are included and the order runs from c1 to c2: 2 to 5 gives 2, 3, 4, 5 and 5 to 3
// gives 5, 4, 3. Equal classes give one entry, because the end is tested before the step is taken.
std::vector<int32_t> NodeClassSegments(int32_t c1, int32_t c2) {
    std::vector<int32_t> classes;
    const int32_t step = c1 < c2 ? 1 : -1;
    for (int32_t c = c1;; c += step) {
        classes.push_back(c);
        if (c == c2) break;
    }
    return classes;
}

// Searches from the largest limit down, so the highest limit the diameter reaches decides; this
// needs ascending limits. Entry i holds the lower bound but entry i + 1 the width, so the table
// must reach index 10. A diameter below limit 0 gets width 1.
int32_t GetLinkWidth(int32_t link) {
    const float d = LinkDiameters(link);
    for (int32_t i = 9; i >= 0; --i)
        if (d >= float(LineWidthClasses(i).DiameterLimit)) return LineWidthClasses(i + 1).LineWidth;
    return 1;
}

SymbolPixelSizes ComputeSymbolPixelSizes(double h) {
    SymbolPixelSizes s;
    s.node = RoundHalfEven(NodeSymbolSize / 2.0 * 0.002 * h);
    s.linkWidth = RoundHalfEven(LinkLineWidth / 2.0 * 0.002 * h);
    // The + 1 keeps an arrow at symbol size 0: with h = 1000 it is 1 / 4 x 0.004 x 1000 = 1 pixel.
    // A small h can still round any of these sizes to 0.
    s.arrow = RoundHalfEven((LinkSymbolSize + 1) / 4.0 * 0.004 * h);
    s.symbol = RoundHalfEven(LinkSymbolSize / 4.0 * 0.0035 * h);
    return s;
}

namespace {
PixelPoint Add(PixelPoint m, double ax, double ay) {
    return {m.x + ax, m.y + ay};
}
}  // namespace

// u is half the direction vector and w the same length at right angles to it, so the shape grows
// with the length of (dx, dy) as well as with s. For direction (1, 0) the tip is m and the other
// corners lie at (-s, s) and (-s, -s) from it.
std::vector<PixelPoint> CheckValvePolygon(PixelPoint m, double dx, double dy, double s) {
    const double ux = dx / 2, uy = dy / 2, wx = dy / 2, wy = -dx / 2;
    return {m, Add(m, -2 * s * ux - 2 * s * wx, -2 * s * uy - 2 * s * wy),
            Add(m, -2 * s * ux + 2 * s * wx, -2 * s * uy + 2 * s * wy)};
}

// For direction (1, 0) this is a rectangle 2s long and s wide, from 0.5s behind m to 1.5s ahead of
// it. The corners run round the outline, each offset from the first corner c, not from m.
std::vector<PixelPoint> PumpPolygon(PixelPoint m, double dx, double dy, double s) {
    const double ux = dx / 2, uy = dy / 2, wx = dy / 2, wy = -dx / 2;
    const PixelPoint c = Add(m, -s * ux - s * wx, -s * uy - s * wy);
    return {c, Add(c, 4 * s * ux, 4 * s * uy), Add(c, 4 * s * ux + 2 * s * wx, 4 * s * uy + 2 * s * wy),
            Add(c, 2 * s * wx, 2 * s * wy)};
}

// Two triangles that meet with their tips at m; for direction (1, 0) one has its base at x = s and
// the other at x = -s, both from -s to s across the link.
std::array<std::vector<PixelPoint>, 2> ValvePolygons(PixelPoint m, double dx, double dy, double s) {
    const double ux = dx / 2, uy = dy / 2, wx = dy / 2, wy = -dx / 2;
    return {std::vector<PixelPoint>{m, Add(m, 2 * s * ux - 2 * s * wx, 2 * s * uy - 2 * s * wy),
                                    Add(m, 2 * s * ux + 2 * s * wx, 2 * s * uy + 2 * s * wy)},
            std::vector<PixelPoint>{m, Add(m, -2 * s * ux + 2 * s * wx, -2 * s * uy + 2 * s * wy),
                                    Add(m, -2 * s * ux - 2 * s * wx, -2 * s * uy - 2 * s * wy)}};
}

// Only the perpendicular is used: for a direction of length 1 the bar is 2s long and centred on m.
std::array<PixelPoint, 2> BarEnds(PixelPoint m, double dx, double dy, double s) {
    const double wx = dy / 2, wy = -dx / 2;
    return {Add(m, -2 * s * wx, -2 * s * wy), Add(m, 2 * s * wx, 2 * s * wy)};
}

// Points 0 and 1 are the ends of one stroke, 2 and 3 those of the other. For q = 1, p = 0 they lie
// at (-k, k), (k, -k), (k, k) and (-k, -k); the factor sqrt(2) / 2 in k puts each end exactly
// `size` from m when (q, p) has length 1.
std::array<PixelPoint, 4> StatusMarkEnds(PixelPoint m, double q, double p, double size) {
    const double k = std::sqrt(2.0) / 2 * size;
    return {Add(m, k * (-q - p), k * (q - p)), Add(m, k * (q + p), k * (p - q)),
            Add(m, k * (q - p), k * (q + p)), Add(m, k * (p - q), k * (-p - q))};
}

// The tip is at m and the third point notches the back: q = 1, p = 0 gives (-a, -0.5a), (-0.55a,
// 0) and (-a, 0.5a). p counts against the pixel y axis, so q = 0, p = 1 points towards smaller y.
std::vector<PixelPoint> FlowArrowPolygon(PixelPoint m, double q, double p, double a) {
    return {m, Add(m, a * (-q - 0.5 * p), a * (p - 0.5 * q)), Add(m, a * (-0.55 * q), a * (0.55 * p)),
            Add(m, a * (0.5 * p - q), a * (p + 0.5 * q))};
}

double ScaleBarLength(double viewWidth) {
    static const double kTable[23] = {0,     1,      2,      5,      10,      20,      50,     100,
                                      150,   200,    500,    1000,   2000,    5000,    10000,  20000,
                                      50000, 100000, 200000, 500000, 1000000, 2000000, 5000000};
    if (!std::isfinite(viewWidth)) return 0;
    const float q = float(std::fabs(viewWidth) / 4);
    // The table is in hundredths of the map unit, so the quarter of the view is scaled to match: a
    // view 1000 wide gives 25000, the nearest entry is 20000 and the bar is 200 long.
    const double v = double(float(q * 100));
    double best = 1E10, chosen = -1;
    auto consider = [&](double entry, double target) {
        // The strict comparison keeps the earlier entry of two equally near ones, which is the
        // shorter length as the entries ascend. A very small view picks entry 0, and the result 0
        // means no bar.
        if (std::fabs(entry - target) < best) {
            best = std::fabs(entry - target);
            chosen = entry;
        }
    };
    for (double entry : kTable) consider(entry, v);
    // Views wider than the table reaches (large coordinates): the round length (1, 2 or 5
    // times a power of ten) nearest a quarter of the view, however wide, counted in doubles.
    if (v > kTable[22]) {
        const double target = std::fabs(viewWidth) / 4 * 100;
        const int decade = int(std::floor(std::log10(target)));
        // The search starts again from the last table entry, because the first pass measured
        // against the Single v and may have found nothing within 1E10.
        chosen = kTable[22];
        best = target - chosen;
        // Powers below 7 are left out since the table already reaches 5E6. A view 1000000 wide has
        // the target 2.5E7, so 2E7 wins over 5E7 and the bar is 200000 long.
        for (int e = std::max(decade - 1, 7); e <= decade + 1; ++e)
            for (double m : {1.0, 2.0, 5.0}) consider(m * std::pow(10.0, e), target);
    }
    if (chosen < 0 || !std::isfinite(chosen)) return 0;
    // The table's lengths are Singles; the round lengths beyond it stay exact.
    return chosen <= kTable[22] ? double(float(chosen / 100)) : chosen / 100;
}

ScaleBarPlace PlaceScaleBar(double xmin, double xmax, double ymin, double ymax, double tw, double th) {
    ScaleBarPlace p;
    p.length = ScaleBarLength(std::fabs(xmax - xmin));
    // Length 0 tells the caller that there is nothing to draw; the other fields then keep their
    // initial values.
    if (p.length == 0) return p;
    // One hundredth of the view's height serves as the margin on both axes, which makes the gaps
    // at the bottom and at the right equal in map units.
    const double d = std::fabs(ymax - ymin) / 100;
    p.y0 = ymin + d;
    p.y1 = p.y0 + d;
    p.xr = xmax - d;
    p.x0 = p.xr - p.length;
    // The text is centred on the bar, then pulled left if 1.25 text widths would pass its right
    // end, and the left edge of the view has the last word. With x0 = 792, xr = 992 and length
    // 200, a text 180 wide starts at 802, ends with its slack at 1027 and so moves to 767.
    p.tx = p.x0 + (p.length - tw) / 2;
    if (p.tx + 1.25 * tw > p.xr) p.tx = p.xr - 1.25 * tw;
    if (p.tx < xmin) p.tx = xmin;
    p.yt = p.y1 + 1.5 * th;
    return p;
}

std::string ScaleBarLabel(double length) {
    if (!std::isfinite(length) || length <= 0) return "";
    if (length < 1) return std::to_string(int64_t(RoundHalfEvenValue(length * 100))) + " cm";
    // A length beyond every whole digit a double keeps: its leading digit and its power of
    // ten ("5E+28 m"), never a whole number that no longer fits.
    if (length >= 1E15) {
        int e = int(std::floor(std::log10(length)));
        long m = std::lround(length / std::pow(10.0, e));
        // Rounding can carry the leading digit to 10: 9.7E15 gives m = 10, which becomes 1 with
        // the exponent raised to 16.
        if (m >= 10) m /= 10, ++e;
        return std::to_string(m) + "E+" + std::to_string(e) + " m";
    }
    std::string digits = std::to_string(int64_t(RoundHalfEvenValue(length)));
    std::string out;
    const std::string& group = Regional().grouping;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Groups are counted from the right: in "20000" three digits remain at i = 2, so the
        // separator goes after "20".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += group;
        out += digits[i];
    }
    return out + " m";
}

// State 0 is unread, 1 read and -1 failed. The blocks keep their arrays for reuse, so only the
// states tell whether values belong to this step; a new step must therefore come in through here.
// New results under the same step number need a reset too.
void StepValues::Reset(int32_t step) {
    step_ = step;
    for (Block& b : nodes_) b.state = 0;
    for (Block& b : links_) b.state = 0;
}

bool StepValues::Read(Block& block, bool node, int32_t quantity) {
    if (block.state == 0) {
        const int32_t count = node ? NodeCount : LinkCount;
        // Sized again only when the count of elements has changed since the block was last filled.
        if (block.values.LBound() != 1 || block.values.UBound() != count) block.values.ReDim(1, count);
        try {
            if (node)
                ReadNodeStepValues(quantity, step_, block.values);
            else
                ReadLinkStepValues(quantity, step_, block.values);
            block.state = 1;
        } catch (const RunTimeError& e) {
            // The file failed under the pass: every element goes without this quantity. An
            // index out of range is a fault of the program and goes on to the caller.
            if (e.Number() == 9) throw;
            // The failure is remembered, so the remaining elements get false at once instead of
            // trying the file again.
            block.state = -1;
        }
    }
    return block.state == 1;
}

// The quantity is checked before it indexes the blocks, but the node is not: it must be 1 ..
// NodeCount, the bounds Read gives the array. `value` stays as it was when the answer is false.
bool StepValues::Node(int32_t quantity, int32_t node, float& value) {
    if (quantity < 1 || quantity > 14 || !Read(nodes_[std::size_t(quantity)], true, quantity)) return false;
    value = nodes_[std::size_t(quantity)].values(node);
    return true;
}

bool StepValues::Link(int32_t quantity, int32_t link, float& value) {
    if (quantity < 1 || quantity > 7 || !Read(links_[std::size_t(quantity)], false, quantity)) return false;
    value = links_[std::size_t(quantity)].values(link);
    return true;
}

// Made on the first call and shared by all callers, so whatever one of them reads into it is there
// for the next.
LabelValueSource& ResultsLabelSource() {
    static LabelValueSource source;
    return source;
}

namespace {

std::string ValueLine(int32_t textId, double value, int32_t decimals, const char* equals = "=") {
    return Str(textId) + equals + FormatDecimals(RegionalNumberText(value), int16_t(decimals));
}

// The ages are hours whatever the unit of the results.
std::string HoursText(float hours, bool withSeconds) {
    return FormatTimeValue(hours, withSeconds, TimeUnitHour);
}

// An entry outside the table falls back to two decimals.
int16_t Decimals(const VArray<int16_t>& table, int32_t entry) {
    return table.InRange(entry) ? table(entry) : 2;
}

}  // namespace

// Lines appear in the order of the tests below, whatever the order of the bits. Each test asks for
// its flag before its result, so a quantity no label shows is not read. A result that cannot be
// had drops its line. Travel time is length over velocity in hours: 3600 at velocity 1 gives 3600
// / (1 x 3600) = 1.
std::vector<std::string> LinkLabelLines(int32_t link, LabelValueSource& source) {
    std::vector<std::string> lines;
    const int32_t flags = LinkInfoFlags(link);
    const bool results = AppObject().Status == 2;
    // A result read when a line needs it (each quantity once per pass, by the source).
    auto result = [&](int32_t quantity, float& value) {
        return results && source.LinkResult(link, quantity, value);
    };
    // A pump's velocity block holds its power: no velocity or travel time for a pump.
    const bool pump = LinkKinds.InRange(link) && LinkKinds(link) == kLinkPump;
    float v = 0;
    if (flags & 0x0200) lines.push_back(CleanString(LinkNames(link), false));
    // The results file holds the roughness the model holds.
    if (flags & 0x0008) lines.push_back(ValueLine(2000, LinkRoughness(link), Decimals(LinkParamDecimals, 2)));
    if (flags & 0x0100)
        lines.push_back(ValueLine(2001, LinkLocalLosses(link), Decimals(LinkParamDecimals, 3)));
    if (flags & 0x0020) lines.push_back(ValueLine(2002, LinkLengths(link), Decimals(LinkParamDecimals, 1)));
    // Without results the model's diameter is shown; with them only the one from the results
    // counts, and a failed read does not fall back to the model.
    if (flags & 0x0010) {
        if (!results)
            lines.push_back(ValueLine(2003, LinkDiameters(link), Decimals(LinkParamDecimals, 0)));
        else if (result(1, v))
            lines.push_back(ValueLine(2003, v, Decimals(LinkParamDecimals, 0)));
    }
    if ((flags & 0x0004) && result(2, v))
        lines.push_back(ValueLine(2004, std::fabs(v), Decimals(LinkParamDecimals, 4)));
    if ((flags & 0x0040) && !pump && result(3, v))
        lines.push_back(ValueLine(2005, v, Decimals(LinkParamDecimals, 5)));
    if ((flags & 0x0002) && result(5, v)) lines.push_back(ValueLine(2006, v, Decimals(LinkParamDecimals, 7)));
    // A standing link has no travel time: the line is left out instead of ending the labels.
    if ((flags & 0x0400) && !pump && result(3, v) && v != 0)
        lines.push_back(Str(2007) + "=" + HoursText(float(LinkLengths(link) / (double(v) * 3600)), false));
    // Row 1 must hold code 3 for the link, and row 2 then gives the time. All bounds are tested
    // first, as the table may be empty or cover other links.
    if (results && (flags & 0x0800) && !ReverseFlowLinks.Empty() && ReverseFlowLinks.LBound(1) <= 1 &&
        ReverseFlowLinks.UBound(1) >= 2 && link >= ReverseFlowLinks.LBound(2) &&
        link <= ReverseFlowLinks.UBound(2) && ReverseFlowLinks(1, link) == 3)
        lines.push_back(Str(861) + FormatTimeValue(float(ReverseFlowLinks(2, link)), false));
    return lines;
}

std::vector<std::string> NodeLabelLines(int32_t node, LabelValueSource& source) {
    std::vector<std::string> lines;
    const int32_t flags = NodeInfoFlags(node);
    const bool results = AppObject().Status != 1;
    auto result = [&](int32_t quantity, float& value) {
        return results && source.NodeResult(node, quantity, value);
    };
    float v = 0;
    if (flags & 0x0001) lines.push_back(CleanString(NodeNames(node), false));
    // The table holds hundredths: a stored 9950 is shown as 99.5. This line does not depend on
    // results.
    if ((flags & 0x4000) && NodeSuppliedPercent.InRange(node))
        lines.push_back(ValueLine(505, NodeSuppliedPercent(node) / 100.0, Decimals(NodeParamDecimals, 2)));
    if ((flags & 0x0008) && result(13, v))
        lines.push_back(ValueLine(2010, v, Decimals(NodeParamDecimals, 5)));
    if ((flags & 0x0010) && result(12, v))
        lines.push_back(ValueLine(2011, v, Decimals(NodeParamDecimals, 4)));
    if (flags & 0x0004) {
        lines.push_back(ValueLine(2012, NodeX(node), 2));
        lines.push_back(ValueLine(2013, NodeY(node), 2));
    }
    if (flags & 0x0020) {
        if (!results)
            lines.push_back(ValueLine(2014, NodeZ(node), Decimals(NodeParamDecimals, 3)));
        else if (result(10, v))
            lines.push_back(ValueLine(2014, v, Decimals(NodeParamDecimals, 3)));
    }
    if ((flags & 0x0040) && result(6, v)) lines.push_back(ValueLine(2015, v, Decimals(NodeParamDecimals, 0)));
    if ((flags & 0x0400) && result(7, v)) lines.push_back(ValueLine(2016, v, Decimals(NodeParamDecimals, 1)));
    // These two flags show the same quantities as 0x0040 and 0x0400 but leave out zero values; an
    // element with both flags of a pair gets the line twice unless the value is 0.
    if ((flags & 0x1000) && result(6, v) && std::fabs(v) > 0)
        lines.push_back(ValueLine(2015, v, Decimals(NodeParamDecimals, 0)));
    if ((flags & 0x2000) && result(7, v) && std::fabs(v) > 0)
        lines.push_back(ValueLine(2016, v, Decimals(NodeParamDecimals, 1)));
    if ((flags & 0x0800) && result(8, v))
        lines.push_back(ValueLine(2015, v, Decimals(NodeParamDecimals, 2), "%="));
    // Quantity 14 is one block whose meaning depends on Qualflag, so at most one of the three
    // lines appears even when several of their flags are set.
    const int32_t q = AppObject().Settings().Qualflag;
    if (q == 1 && (flags & 0x0100) && result(14, v)) lines.push_back(ValueLine(2017, v, 2));
    if (q == 2 && (flags & 0x0200) && result(14, v)) lines.push_back(Str(2018) + "=" + HoursText(v, true));
    if (q == 3 && (flags & 0x0080) && result(14, v))
        lines.push_back("%=" + FormatDecimals(RegionalNumberText(v), 2));
    return lines;
}

// Raises FullRedrawNeeded when labels may have to disappear and never lowers it. Index -1 stands
// for all elements of the kind. It has to run before the words change, since it looks for labels
// that are there now.
void CheckRedrawNeeded(bool isLink, int32_t index) {
    VArray<int32_t>& words = isLink ? LinkInfoFlags : NodeInfoFlags;
    const int32_t count = isLink ? LinkCount : NodeCount;
    if (index != -1) {
        if (words.InRange(index) && words(index) != 0) FullRedrawNeeded = true;
        return;
    }
    // Element 1 stands for the kind only while the choices are global; a word of any element
    // that carries labels means a removal has to clear the picture.
    for (int32_t i = 1; i <= count && words.InRange(i); ++i)
        if (words(i) != 0) {
            FullRedrawNeeded = true;
            return;
        }
}

namespace {
void SetAllInfoFlag(VArray<int32_t>& words, int32_t count, int32_t bit, int32_t option) {
    // The narrowing to 16 bits leaves 0x0001 .. 0x4000 unchanged; 0x8000 would become negative and
    // spread over the upper half of the word.
    const int32_t mask = int32_t(int16_t(bit));
    const bool clear = MapOptionFlags(option) == 1;
    for (int32_t i = 1; i <= count && words.InRange(i); ++i) {
        if (clear)
            words(i) &= ~mask;
        else
            words(i) |= mask;
    }
    // Switched last, because `clear` comes from the old value: an option at 1 clears the bit
    // everywhere and ends at 0, one at 0 sets it and ends at 1.
    MapOptionFlags(option) = MapOptionFlags(option) != 0 ? 0 : 1;
}
}  // namespace

void SetAllNodesInfoFlag(int32_t bit, int32_t option) {
    // Must come first: once the last label bit is cleared, the words are 0 and the labels still in
    // the picture would go unnoticed.
    CheckRedrawNeeded(false, -1);
    SetAllInfoFlag(NodeInfoFlags, NodeCount, bit, option);
}

void SetAllLinksInfoFlag(int32_t bit, int32_t option) {
    CheckRedrawNeeded(true, -1);
    SetAllInfoFlag(LinkInfoFlags, LinkCount, bit, option);
}

// Resets the options only; the label words of the elements stay as they are, and so do options 17
// .. 20 and 33 .. 35.
void ClearAnnotationOptions() {
    for (int32_t i = 0; i <= 36; ++i)
        if (!((i >= 17 && i <= 20) || (i >= 33 && i <= 35))) MapOptionFlags(i) = 0;
}

// The last number of each node box is the bit NodeLabelLines tests, so the two must change
// together. Position 6 of the nodes depends on qualflag; with a value outside 1 .. 3 it is missing
// and 7 follows 5.
std::vector<AnnotationBox> AnnotationBoxes(int32_t qualflag) {
    std::vector<AnnotationBox> boxes = {
        {false, 0, 310, 0, 0x0001}, {false, 2, 306, 2, 0x0010}, {false, 3, 307, 3, 0x0008},
        {false, 4, 315, 5, 0x0020}, {false, 5, 304, 6, 0x0004},
    };
    if (qualflag == 1) boxes.push_back({false, 6, 403, 8, 0x0100});
    if (qualflag == 2) boxes.push_back({false, 6, 1385, 16, 0x0200});
    if (qualflag == 3) boxes.push_back({false, 6, 545, 7, 0x0080});
    const AnnotationBox rest[] = {
        {false, 7, 317, 4, 0x0040},   {false, 8, 302, 22, 0x0400},  {false, 9, 300, 21, 0x0800},
        {false, 10, 318, 30, 0x1000}, {false, 11, 303, 31, 0x2000}, {false, 12, 808, 35, 0x4000},
        {true, 0, 259, 9, 0x0004},    {true, 1, 322, 10, 0x0001},   {true, 2, 321, 11, 0x0040},
        {true, 3, 228, 12, 0x0020},   {true, 4, 224, 13, 0x0010},   {true, 5, 323, 14, 0x0008},
        {true, 6, 308, 15, 0x0002},   {true, 7, 319, 28, 0x0100},   {true, 8, 313, 29, 0x0200},
        {true, 9, 860, 36, 0x0800},
    };
    boxes.insert(boxes.end(), std::begin(rest), std::end(rest));
    return boxes;
}

// Empty when no quality is calculated. A trace node outside the name table, or one with an empty
// name, leaves the word alone without a trailing space.
std::string QualityQuantityName() {
    switch (AppObject().Settings().Qualflag) {
        case 1:
            return ChemicalName;
        case 2:
            return Str(1348);
        case 3: {
            // "Trace RIVER": the word and the source apart.
            std::string source;
            if (NodeNames.InRange(TraceNodeIndex)) source = CleanString(NodeNames(TraceNodeIndex), false);
            return source.empty() ? Str(1337) : Str(1337) + " " + source;
        }
        default:
            return "";
    }
}

void SetTxtParams() {
    if (AppObject().Status > 0) {
        // The position in this list is the quantity number: 1 .. 9 are the strings 1324 .. 1332,
        // 10 .. 13 the next four and 14 the quality, present only for Qualflag 1 .. 3. An entry
        // inserted in between would shift those behind it.
        NodeVarList.clear();
        NodeVarList.push_back(Str(1341));
        for (int32_t id = 1324; id <= 1332; ++id) NodeVarList.push_back(Str(id));
        for (int32_t id : {1318, 1345, 1316, 1317}) NodeVarList.push_back(Str(id));
        if (AppObject().Settings().Qualflag >= 1 && AppObject().Settings().Qualflag <= 3)
            NodeVarList.push_back(QualityQuantityName());
        LinkVarList.clear();
        for (int32_t id : {1341, 1319, 1105, 1110, 1090, 1323, 1350}) LinkVarList.push_back(Str(id));
        LinkVarList2.clear();
        for (int32_t id : {1351, 1352, 1353, 1354}) LinkVarList2.push_back(Str(id));
        // The roughness by the head-loss formula: Hazen-Williams C, Darcy-Weisbach k,
        // Manning n.
        if (HeadLossFormula == 0) LinkVarList2.push_back(Str(2265));
        if (HeadLossFormula == 1 || HeadLossFormula == 2) LinkVarList2.push_back(Str(1356));
        if (HeadLossFormula == 3) LinkVarList2.push_back(Str(1355));
        for (int32_t id = 1358; id <= 1364; ++id) LinkVarList2.push_back(Str(id));
    }
    // The kind names come from the string table whenever they are asked for.
}

// Reduces stored choices to those a project can show, in an order that matters. A following code
// such as 23 is first folded back to 14, and the last line rebuilds it from the corrected node
// choice: node 7 with link 23 becomes node 3 and link 23. Node 8 with link 23 ends as link 6. A
// second run changes nothing more.
void ProjectMapChoices(int32_t& node, int32_t& link) {
    if (node != 3 && node != 8) node = 3;
    if (link == 14 || link > 20) link = 14;
    if (link != 6 && link != 7 && link != 13 && link != 14) link = 6;
    // Links cannot follow nodes that follow links.
    if (node == 8 && link == 14) link = 6;
    if (link == 14) link = 20 + node;
}

bool ProjectHasValues(bool node, int32_t quantity) {
    return node ? quantity == 10 : quantity == 1 || quantity == 6;
}

void FillLinkParamValues() {
    // Diameters come from the model only for a project, roughness in every status. For any other
    // choice LinkMapValues is left as it is.
    const bool diameter = AppObject().Status == 1 && LinkParamChoice == 6;
    const bool roughness = LinkParamChoice == 7;
    if (!diameter && !roughness) return;
    // The array only grows here, so it may hold more elements than there are links; LinkCount is
    // the bound to use.
    if (LinkMapValues.LBound() != 1 || LinkMapValues.UBound() < LinkCount)
        LinkMapValues.ReDimPreserve(1, LinkCount);
    for (int32_t k = 1; k <= LinkCount; ++k)
        LinkMapValues(k) = roughness ? LinkRoughness(k) : LinkDiameters(k);
}

void UseAutoLimitsWhenEmpty(bool node) {
    UseAutoLimitsWhenEmpty(node, node ? NodeMapParameter : LinkMapParameter);
}

void UseAutoLimitsWhenEmpty(bool node, int32_t q) {
    VArray2<float>& limits = node ? NodeClassLimits : LinkClassLimits;
    const VArray2<float>& automatic = node ? NodeAutoClassLimits : LinkAutoClassLimits;
    if (limits.Empty() || q < limits.LBound(2) || q > limits.UBound(2)) return;
    // A project has no results to make limits of: its limits of a result stay as they are
    // (and so are not saved with the project as if they were the results' own).
    if (AppObject().Status == 1 && !ProjectHasValues(node, q)) return;
    // Nine zeros count as limits not yet set. The loop can stop at the first positive sum, as one
    // is enough to show that limits exist.
    float sum = 0;
    for (int32_t k = 1; k <= 9; ++k) {
        sum += limits(k, q);
        if (sum > 0) break;
    }
    // When the automatic table lacks this quantity, the zeros stay.
    if (sum != 0 || automatic.Empty() || q > automatic.UBound(2)) return;
    for (int32_t k = 1; k <= 9; ++k) limits(k, q) = automatic(k, q);
}

void UseAutoLimitsWhereEmpty() {
    UseAutoLimitsWhenEmpty(true, NodeMapParameter);
    UseAutoLimitsWhenEmpty(false, LinkMapParameter);
    // Links that follow nodes are coloured by a node column that may differ from the one the nodes
    // show, so that column needs limits too.
    if (const int32_t q = NodeQuantityForLinkChoice(LinkParamChoice)) UseAutoLimitsWhenEmpty(true, q);
}

std::string LegendLimitText(float value) {
    const double rounded = RoundHalfEvenValue(double(value) * 100) / 100;
    char text[64];
    // A Single has at most 39 digits before the point, so the buffer holds every finite value.
    std::snprintf(text, sizeof text, "%.2f", std::fabs(rounded));
    std::string digits = text;
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    // The sign is taken from the rounded value, so -0.001 gives no minus. Stripping zeros stops at
    // the point, which is then replaced by the regional sign and stays even with nothing behind
    // it: 100 gives "100." and 12.5 gives "12.5" where that sign is a point.
    std::string out = (rounded < 0 ? "-" : "");
    const std::size_t point = digits.find('.');
    out += digits.substr(0, point) + Regional().decimal + digits.substr(point + 1);
    return out;
}

namespace {
int32_t QualityTitleId() {
    switch (AppObject().Settings().Qualflag) {
        case 1:
            return 1335;
        case 2:
            return 1336;
        case 3:
            return 1337;
        default:
            return 0;
    }
}
}  // namespace

// Gives the string number of the title, or 0 for none. Quantities 1 .. 9 use the same strings as
// NodeVarList: 1323 + q.
int32_t NodeLegendTitleId() {
    const int32_t q = NodeMapParameter;
    if (q >= 1 && q <= 9) return 1323 + q;
    switch (q) {
        case 10:
            return 1318;
        case 11:
            return 1334;
        case 12:
            return 1316;
        case 13:
            return 1317;
        case 14:
            return QualityTitleId();
        case 15:
            return 816;
        default:
            return 0;
    }
}

int32_t NodeFollowingLinkTitleId(int32_t linkParamChoice) {
    switch (linkParamChoice) {
        case 21:
            return 1316;
        case 22:
            return 1317;
        case 23:
            return 1318;
        default:
            return 0;
    }
}

// The choice code is asked before LinkMapParameter, because a choice that follows the nodes takes
// its title from the node quantity. Parameters 1 .. 5 map to the strings 1319 .. 1323.
int32_t LinkLegendTitleId() {
    if (int32_t id = NodeFollowingLinkTitleId(LinkParamChoice)) return id;
    switch (LinkParamChoice) {
        case 7:
            return 1350;
        case 27:
            return QualityTitleId();
        default:
            break;
    }
    if (LinkMapParameter >= 1 && LinkMapParameter <= 5) return 1318 + LinkMapParameter;
    return 0;
}

float LinkLegendLimit(int32_t k) {
    if (LinkParamChoice > 20) {
        int32_t q = NodeQuantityForLinkChoice(LinkParamChoice);
        // A following code without a quantity of its own, such as 28, uses the one the nodes show
        // now.
        if (q == 0) q = NodeMapParameter;
        return NodeClassLimits(k, q);
    }
    return LinkClassLimits(k, LinkMapParameter);
}

std::string StatisticsCaption() {
    // A mode outside the name table gives an empty name instead of an index error.
    auto name = [](int32_t mode) {
        return StatisticNames.InRange(mode) ? StatisticNames(mode) : std::string();
    };
    return Str(949) + ": " + Str(1087) + " = " + name(NodeStatMode) + ", " + Str(1096) + " = " +
           name(LinkStatMode);
}

}  // namespace pelmo
