/*
 * Turns the shared selection into the series, extremes, axes and titles of one graph. InitGraph
 * collects element numbers and names, then hands a curve to InitPumpCurve2 and everything else to
 * InitTimeSeries. InitTimeSeries reads one element at a time from the results file into the
 * working buffer YValues, and StoreRow copies that into a row of SeriesValues before the next read
 * overwrites it. The axes come last because they need the finished rows and SeriesCount.
 * Quantities come from the shared NodeGraphParameter and LinkGraphParameter, and a failure is
 * passed on through the shared DialogCancelled.
 */
#include "graphs/graph_data.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "calc/results_readers.h"
#include "calc/results_stream.h"
#include "calc/results_times.h"
#include "graphs/pump_curve.h"
#include "map/map_logic.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/result_steps.h"
#include "model/run_errors.h"
#include "platform/end_guard.h"
#include "platform/fs.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/main_logic.h"
#include "shell/shell_state.h"
#include "shell/unit_labels.h"

namespace pelmo {

std::vector<float> GraphData::SeriesRow(int32_t s, bool absolute) const {
    std::vector<float> row;
    // An empty table or an unknown series number gives an empty row. A PointCount beyond the table
    // is cut to its width, so a caller must go by the size of what it gets.
    if (SeriesValues.Empty() || s < SeriesValues.LBound(1) || s > SeriesValues.UBound(1)) return row;
    const int32_t last = std::min(PointCount, SeriesValues.UBound(2));
    for (int32_t j = 1; j <= last; ++j)
        row.push_back(absolute ? std::fabs(SeriesValues(s, j)) : SeriesValues(s, j));
    return row;
}

namespace {

std::vector<float> Points(const VArray<float>& values, int32_t count) {
    std::vector<float> points;
    // The first index the array lacks ends the copy, so a count that is too large gives a shorter
    // list.
    for (int32_t j = 1; j <= count && values.InRange(j); ++j) points.push_back(values(j));
    return points;
}

// Item p of a quantity name list (empty outside it).
std::string VarName(const std::vector<std::string>& list, int32_t p) {
    return p >= 0 && std::size_t(p) < list.size() ? list[std::size_t(p)] : std::string();
}

std::string NodeName(int32_t node) {
    return node >= 1 && node <= NodeCount && NodeNames.InRange(node) ? CleanString(NodeNames(node), false)
                                                                     : "";
}
std::string LinkName(int32_t link) {
    return link >= 1 && link <= LinkCount && LinkNames.InRange(link) ? CleanString(LinkNames(link), false)
                                                                     : "";
}

// Copies the working buffer into series row s.
void StoreRow(GraphData& g, int32_t s, float sign = 1) {
    for (int32_t j = 1; j <= g.PointCount; ++j) g.SeriesValues(s, j) = sign * g.YValues(j);
}

// The trapezoid total of the working buffer, in flow unit x hours for results in seconds or
// minutes (hours and days are summed as they are).
float StepTotal(const GraphData& g) {
    const int32_t unit = TimeUnitOfName(ResultTimeUnitName);
    float total = 0;
    // N points make N - 1 trapezoids, so a single point totals 0. Values 2 and 4 with a step of
    // 1800 seconds give (2 + 4) * 1800 / 2 = 5400, and 5400 / 3600 = 1.5 flow unit x hours.
    for (int32_t j = 1; j <= g.PointCount - 1; ++j) {
        float term = (g.YValues(j) + g.YValues(j + 1)) * TimeStepLength / 2;
        if (unit == 4)
            term = term / 3600;
        else if (unit == 3)
            term = term / 60;
        total = total + term;
    }
    return total;
}

float RoundToThousandths(float value) {
    // A half goes to the even neighbour: 0.0625 is 62.5 thousandths and becomes 0.062.
    return float(RoundHalfEvenValue(double(value) * 1000) / 1000);
}

}  // namespace

std::vector<float> GraphData::XPoints() const {
    return Points(XValues, PointCount);
}
std::vector<float> GraphData::YPoints() const {
    return Points(YValues, PointCount);
}

bool InitGraph(GraphData& g) {
    g.DataFileName.clear();
    g.DataFileLoaded = false;
    g.GraphSort = GraphKind;
    g.SelectedItems.clear();
    g.ItemNames.clear();
    switch (GraphKind) {
        case kGraphNodeSeries:
            for (int32_t i = 1; i <= SelectedNodes.Count(); ++i)
                if (int32_t n = FindNodeIndex(SelectedNodes.Item(i)); n >= 1 && n <= NodeCount)
                    g.SelectedItems.push_back(n);
            g.ParamType = NodeGraphParameter;
            break;
        case kGraphLinkSeries:
            for (int32_t i = 1; i <= SelectedLinks.Count(); ++i)
                if (int32_t l = FindLinkIndex(SelectedLinks.Item(i)); l >= 1 && l <= LinkCount)
                    g.SelectedItems.push_back(l);
            g.ParamType = LinkGraphParameter;
            break;
        case kGraphCurve:
            if (CurrentLinkIndex > 0 && CurrentLinkIndex <= LinkCount)
                g.SelectedItems.push_back(CurrentLinkIndex);
            g.ParamType = 0;
            break;
        case kGraphDemand:
            if (CurrentNodeIndex > 0 && CurrentNodeIndex <= NodeCount)
                g.SelectedItems.push_back(CurrentNodeIndex);
            g.ParamType = NodeGraphParameter;
            break;
        default:
            break;
    }
    // A kind outside the four cases above also ends here, because nothing was selected for it.
    if (g.SelectedItems.empty()) {
        DialogCancelled = true;
        return false;
    }
    const bool links = GraphKind == kGraphLinkSeries || GraphKind == kGraphCurve;
    for (int32_t item : g.SelectedItems) g.ItemNames.push_back(links ? LinkName(item) : NodeName(item));
    if (GraphKind == kGraphCurve) {
        const int32_t link = g.SelectedItems.front();
        // A link outside LinkCurveNumbers is passed on as curve 0.
        const int32_t curve = LinkCurveNumbers.InRange(link) ? LinkCurveNumbers(link) : 0;
        // A graph without a curve is not shown.
        if (InitPumpCurve2(g, curve) != CurveOutcome::kShown) DialogCancelled = true;
    } else {
        InitTimeSeries(g);
    }
    // InitTimeSeries and this function only ever set the flag, so it must be false on entry: left
    // true, even a time series that was prepared well would return false.
    return !DialogCancelled;
}

double TimeAxisInterval(float xmin, float xmax, float step) {
    // A step of 0 or below would keep the loop from ending. The negated test also catches a step
    // that is no number.
    if (!(step > 0) || !std::isfinite(step)) return 1;
    double interval = 0;
    // The step is added before the test, so a range of 0 still gives one step. For 0 .. 24 with
    // step 1 the quotient is 24, then 24 / 2 = 12, which is no longer above 12, and the result is
    // 2.
    do {
        interval += step;
    } while ((double(xmax) - double(xmin)) / interval > 12);
    return interval;
}

void FindNodeRange(GraphData& g, int32_t node) {
    // The lower limit starts above the upper one, which marks a range that was not found.
    // ReadNodeSeriesRows tests for this before it draws the level lines.
    g.TankLevelMax = -1E10f;
    g.TankLevelMin = 1E10f;
    const std::string name = NodeName(node);
    for (int32_t k = 1; k <= Tanks.UBound(); ++k) {
        // Records are matched by cleaned name without regard to case, and the first match ends the
        // search.
        if (EqualsNoCase(name, CleanString(Tanks(k).NodeName.str(), false))) {
            g.TankLevelMin = Tanks(k).MinLevel;
            g.TankLevelMax = Tanks(k).MaxLevel;
            return;
        }
    }
}

void GetMinMax(const VArray<float>& values, float& smallest, float& largest) {
    // An array with nothing from index 1 on leaves smallest above largest. An element at index 0
    // is not looked at.
    smallest = 1E10f;
    largest = -1E10f;
    for (int32_t i = 1; i <= values.UBound(); ++i) {
        if (values(i) > largest) largest = values(i);
        if (values(i) < smallest) smallest = values(i);
    }
}

std::string SeriesCaption(const GraphData& g) {
    const int32_t p = g.ParamType;
    switch (g.GraphSort) {
        case kGraphNodeSeries:
            return Str(1085) + " " + VarName(NodeVarList, p);
        case kGraphDemand:
            return Str(1086) + " " + Str(1087) + " " +
                   (g.ItemNames.empty() ? std::string() : g.ItemNames.front());
        case kGraphLinkSeries: {
            const int32_t first = g.SelectedItems.empty() ? 0 : g.SelectedItems.front();
            // The first link alone decides whether the caption uses the wording for a pump.
            const bool pump = LinkKinds.InRange(first) && LinkKinds(first) == kLinkPump;
            if (pump && p == 3) return Str(1089);
            if (pump && p == 5) return Str(1091);
            return Str(1085) + " " + LCase(VarName(LinkVarList, p));
        }
        default:
            return g.Caption;
    }
}

std::string SeriesTimeTitle() {
    return Str(1093) + " (" + TimeUnitHour + ")";
}

std::string SeriesValueTitle(const GraphData& g) {
    const int32_t p = g.ParamType;
    switch (g.GraphSort) {
        case kGraphNodeSeries: {
            std::string title = VarName(NodeVarList, p);
            if (UnitLabels.InRange(p) && !UnitLabels(p).empty()) title += " (" + UnitLabels(p) + ")";
            return title;
        }
        case kGraphDemand:
            return Str(378) + " (" + UnitLabels(6) + ")";
        case kGraphLinkSeries: {
            // The calls of front() and back() below need at least one element.
            if (g.SelectedItems.empty()) return "";
            auto kindOf = [](int32_t link) { return LinkKinds.InRange(link) ? LinkKinds(link) : -1; };
            const int32_t lastLink = g.SelectedItems.back();
            // The last link names a pump's or a valve's own head loss.
            if (kindOf(lastLink) == kLinkPump && p == 4) return Str(1092) + " (" + UnitLabels(10) + ")";
            if (kindOf(lastLink) > kLinkPump && p == 4)
                return Str(1090) + " " + LinkName(lastLink) + " (" + UnitLabels(10) + ")";
            auto unit = [](int32_t q) {
                return LinkUnitLabels.InRange(q) && !LinkUnitLabels(q).empty()
                           ? " (" + LinkUnitLabels(q) + ")"
                           : std::string();
            };
            // Quantities 3 and 5 go by the first link while quantity 4 goes by the last, so with
            // links of mixed kinds the title depends on the order of selection.
            const int32_t firstKind = kindOf(g.SelectedItems.front());
            if (firstKind == kLinkPump && p == 3) return Str(1088) + " (kW)";
            if (firstKind == kLinkPump && p == 5) return Str(1090) + unit(5);
            return VarName(LinkVarList, p) + unit(p);
        }
        default:
            return g.Yaxis.Title;
    }
}

namespace {

// The rows of the chosen nodes; a single tank also gets the two lines of its level range.
void ReadNodeSeriesRows(GraphData& g, ResultsStream& file, int32_t first, int32_t last) {
    const int32_t p = NodeGraphParameter;
    const int32_t items = int32_t(g.SelectedItems.size());
    for (int32_t node : g.SelectedItems) {
        // The count doubles as the row number, so series s belongs to SelectedItems[s - 1] and
        // ItemNames[s - 1], which the legend relies on. InitTimeSeries sets it to 0 beforehand.
        ++g.SeriesCount;
        ReadNodeSeries(node, int16_t(p), first, last, g.YValues, file);
        StoreRow(g, g.SeriesCount);
        // The level lines take rows 2 and 3, which are free only when a single node is shown.
        if (NodeKinds(node) != kNodeTank || items != 1) continue;
        // Tank records follow the junctions in node numbering: with 10 junctions, node 12 is
        // record 2.
        const int32_t k = node - JunctionCount;
        if (!Tanks.InRange(k) || k < 1) continue;
        const int32_t type = Tanks(k).TankType;
        if (type == kTankVolumeCurve)
            ReadTankLevelRange(g, Tanks(k).CurveID);
        else if (type == kTankCylindrical)
            FindNodeRange(g, node);
        // Lines only for a level range that was found: a missing curve would put
        // them at +-1E10 and flatten the graph.
        if ((type != kTankVolumeCurve && type != kTankCylindrical) || !(g.TankLevelMin <= g.TankLevelMax))
            continue;
        // For quantity 12 both limits are lowered by the node's value of quantity 10 at the first
        // step: limits 52 and 58 with a value of 50 become 2 and 8. This read reuses YValues, so
        // it must stay after StoreRow.
        if (p == 12) {
            ReadNodeSeries(node, 10, first, first, g.YValues, file);
            g.TankLevelMin -= g.YValues(1);
            g.TankLevelMax -= g.YValues(1);
        }
        for (int32_t j = 1; j <= g.PointCount; ++j) {
            g.SeriesValues(2, j) = g.TankLevelMin;
            g.SeriesValues(3, j) = g.TankLevelMax;
        }
        // Counted as series, the two limits enter the value axis range in SetSeriesAxes and are
        // drawn. The legend still writes one row, because there is only one item name.
        g.SeriesCount = 3;
        g.SingleTank = true;
    }
}

// The entered and the calculated demand of the node, with their totals.
void ReadDemandRows(GraphData& g, ResultsStream& file, int32_t first, int32_t last) {
    // The shared quantity is changed here and stays at 7 afterwards.
    NodeGraphParameter = 6;
    const int32_t node = g.SelectedItems.front();
    ReadNodeSeries(node, 6, first, last, g.YValues, file);
    StoreRow(g, 1);
    // StepTotal works on YValues, so this total must be taken before the next read replaces the
    // entered demand.
    const float entered = StepTotal(g);
    NodeGraphParameter = 7;
    ReadNodeSeries(node, 7, first, last, g.YValues, file);
    StoreRow(g, 2);
    const float calculated = StepTotal(g);
    g.SeriesCount = 2;
    g.SeriesTotals(1) = entered;
    g.SeriesTotals(2) = calculated;
    // The calculated total as a percentage of the entered one: 6 against 8 gives 75. An entered
    // total of 0 cannot be divided by and counts as 100.
    g.SeriesTotals(3) = entered == 0 ? 100.0f : std::fabs(calculated / entered) * 100;
}

// The rows of the chosen links; a pump's head loss is drawn as the head it adds.
void ReadLinkSeriesRows(GraphData& g, ResultsStream& file, int32_t first, int32_t last) {
    const int32_t p = LinkGraphParameter;
    for (int32_t link : g.SelectedItems) {
        ++g.SeriesCount;
        ReadLinkSeries(link, int16_t(p), first, last, g.YValues, file);
        StoreRow(g, g.SeriesCount);
    }
    // YValues still holds the last link's values after the loop, so its row is written again with
    // the sign turned: -20 becomes 20.
    if (LinkKinds(g.SelectedItems.back()) == kLinkPump && p == 4) StoreRow(g, g.SeriesCount, -1);
}

// The time axis up to step `last`, and the value axis over every row.
void SetSeriesAxes(GraphData& g, int32_t last, const std::string& title) {
    CGraphAxis& x = g.Xaxis;
    x.AxisType = 1;
    x.Min = RoundToThousandths(ResultStartTime);
    // Steps count from 0, so `last` is the number of steps after the start: start 0, step 0.5 and
    // last 48 end the axis at 24.
    x.Max = RoundToThousandths(float(last) * TimeStepLength + ResultStartTime);
    x.Interval = TimeStepLength;
    x.AutomaticScale = false;
    // The prepared range is kept apart from the axis, whose own limits may be rounded later.
    // DrawGraph goes back to it when the axis is set to scale itself.
    g.XMin = float(x.Min);
    g.XMax = float(x.Max);
    x.Interval = TimeAxisInterval(g.XMin, g.XMax, TimeStepLength);
    x.ShowGrid = true;
    // A step below 1 can put ticks at fractions of a unit, so up to two decimals are shown.
    x.NumberFormat = TimeStepLength < 1 ? "0.##" : "0.";
    x.Title = SeriesTimeTitle();

    // The start values are reversed so that the first value read replaces both. The overall range
    // covers the tank lines too, as they are within SeriesCount.
    g.YMin = 1E20f;
    g.YMax = -1E20f;
    for (int32_t s = 1; s <= g.SeriesCount; ++s) {
        g.SeriesMin(s) = 1E20f;
        g.SeriesMax(s) = -1E20f;
        for (int32_t j = 1; j <= g.PointCount; ++j) {
            const float v = g.SeriesValues(s, j);
            g.YMin = std::min(g.YMin, v);
            g.SeriesMin(s) = std::min(g.SeriesMin(s), v);
            g.YMax = std::max(g.YMax, v);
            g.SeriesMax(s) = std::max(g.SeriesMax(s), v);
        }
    }
    CGraphAxis& y = g.Yaxis;
    y.AxisType = 2;
    // The limits are left unrounded here. While AutomaticScale is set, DrawGraph works them out
    // afresh from YMin and YMax at each paint.
    y.Min = g.YMin;
    y.Max = g.YMax;
    y.Interval = 0;
    y.AutomaticScale = true;
    y.ShowGrid = true;
    y.NumberFormat = "Standard";
    y.Title = title;
}

}  // namespace

void InitTimeSeries(GraphData& g) {
    const int32_t kind = GraphKind;
    // Other kinds return with the graph and DialogCancelled untouched.
    if (kind != kGraphNodeSeries && kind != kGraphLinkSeries && kind != kGraphDemand) return;
    const std::string path = ResultsFilePath();
    // A graph whose values cannot be read is not shown: no empty window stays behind.
    if (!FileExists(path)) {
        MsgBox(Str(1144) + ": " + path, vbExclamation, DisplayName());
        Ui().SetMousePointer(vbDefault);
        DialogCancelled = true;
        return;
    }
    // The guard stands outside the try block, so it outlives the handlers: the pointer is put back
    // after their messages, on success and failure alike.
    struct Pointer {
        Pointer() { Ui().SetMousePointer(vbHourglass); }
        ~Pointer() {
            AtEnd([] { Ui().SetMousePointer(vbDefault); });
        }
    } pointer;
    try {
        ResultsStream file(path);
        const int32_t first = 0, last = TimeScrollMaximum();
        // The first and the last step both count, hence the + 1: steps 0 .. 24 are 25 points. The
        // 64-bit sum cannot overflow before the limit is checked.
        const int64_t points = int64_t(last) - first + 1;
        // Both limits are tested before the arrays are sized from these counts. The throws land in
        // the general handler below, which reports them like a failed read.
        if (points > int64_t(kMostResultSteps) + 1 || points < 1) throw RunTimeError(6, "");
        const int32_t items = int32_t(g.SelectedItems.size());
        if (items > kMaxGraphSeries) throw RunTimeError(9, "");
        g.PointCount = int32_t(points);
        g.XValues.ReDim(1, g.PointCount);
        g.YValues.ReDim(1, g.PointCount);
        g.XValues(1) = ResultStartTime + TimeStepLength * float(first);
        for (int32_t j = 2; j <= g.PointCount; ++j) g.XValues(j) = g.XValues(j - 1) + TimeStepLength;
        // Rows for the elements, and room for the two tank lines or the demand series.
        const int32_t rows = std::max(items, 3);
        g.SeriesValues.ReDim(1, rows, 1, g.PointCount);
        g.SeriesMin.ReDim(1, rows);
        g.SeriesMax.ReDim(1, rows);
        g.SeriesTotals.ReDim(1, 3);
        g.SeriesCount = 0;
        g.SingleTank = false;
        // The caption needs only the kind, quantity and elements, so it can be set before any
        // value is read.
        g.Caption = SeriesCaption(g);
        if (kind == kGraphNodeSeries)
            ReadNodeSeriesRows(g, file, first, last);
        else if (kind == kGraphDemand)
            ReadDemandRows(g, file, first, last);
        else
            ReadLinkSeriesRows(g, file, first, last);
        SetSeriesAxes(g, last, SeriesValueTitle(g));
    } catch (const ResultsFileChanged& e) {
        // The arrays may be partly filled by now. A count of 0 is what marks the graph as empty,
        // since the loops over the series run up to it.
        g.SeriesCount = 0;
        DialogCancelled = true;
        TellResultsFileChanged(e.what(), true);
    } catch (const std::exception& e) {
        // What was read before the failure is no graph.
        g.SeriesCount = 0;
        DialogCancelled = true;
        ShowErrorMessage(ErrorNumberOf(e), vbCritical, path);
    }
}

}  // namespace pelmo
