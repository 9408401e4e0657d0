#include "tables/info_grid.h"

#include "calc/results_readers.h"
#include "calc/results_stream.h"
#include "map/map_logic.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "platform/varray.h"
#include "resources/string_table.h"
#include "shell/unit_labels.h"

namespace pelmo {

namespace {

constexpr int32_t kNodeTitleIds[kInfoRows] = {1339, 771,  47,   48,   1333, 1329, 1330,
                                              1331, 1334, 1346, 1347, 1336, 0};
constexpr int32_t kLinkTitleIds[kInfoRows] = {1681, 771, 1351, 1352, 1353, 1354, 1350,
                                              1358, 188, 1359, 1360, 1362, 1361};

// The quality row of a node: the quality the run computes, named as the map's choices and
// the tables name it (the chemical, "Age", "Trace" and its source) with the unit of the
// results as the tables give it; "" without a quality (the tables then have no such column).
std::string QualityTitle() {
    const int32_t qualflag = AppObject().Settings().Qualflag;
    if (qualflag < 1 || qualflag > 3) return "";
    std::string name = QualityQuantityName();
    if (CleanString(name, false).empty()) name = Str(qualflag == 1 ? 1335 : qualflag == 2 ? 1348 : 1337);
    const bool results = AppObject().Status == 2;
    const std::string unit = results && UnitLabels.InRange(14) ? UnitLabels(14) : std::string();
    return unit.empty() ? name : name + " (" + unit + ")";
}

// False when the results' file has changed since they were read: the grid then says why and
// shows the input rows only.
bool ResultsReadable(InfoGrid& g) {
    try {
        ResultsStream check(ResultsFilePath());
    } catch (const ResultsFileChanged& e) {
        g.resultsRefused = e.what();
        return false;
    } catch (const std::exception&) {
        // Missing or unreadable: told by the read itself, with what it met.
    }
    return true;
}

// "0.#0": two decimals in the regional format.
std::string TwoDecimals(float value) {
    return FormatDecimals(RegionalNumberText(double(value), 7), 2);
}

}  // namespace

InfoGrid InfoHeaders(bool isLink) {
    InfoGrid g;
    const int32_t* ids = isLink ? kLinkTitleIds : kNodeTitleIds;
    for (int32_t r = 0; r < kInfoRows; ++r) g.titles[std::size_t(r)] = ids[r] ? Str(ids[r]) : std::string();
    if (!isLink) g.titles[kQualityRow - 1] = QualityTitle();
    g.inputRows = isLink ? 8 : 5;
    return g;
}

InfoGrid InfoGridOf(int32_t i, bool isLink) {
    InfoGrid g = InfoHeaders(isLink);
    auto& v = g.values;
    // Results are read when the loaded file is a results file still the one they came from.
    const bool results = AppObject().Status == 2 && ResultsReadable(g);
    if (!isLink) {
        v[0] = CleanString(NodeNames(i), false);
        v[1] = NodeKindNames(NodeKinds(i));
        v[2] = RegionalNumberText(NodeX(i));
        v[3] = RegionalNumberText(NodeY(i));
        v[4] = RegionalNumberText(NodeZ(i));
        // The ground level of results is one of their quantities: none when they cannot be read.
        if (!g.resultsRefused.empty()) v[4].clear();
        if (results) {
            VArray<float> q(1, 14);
            ReadNodeStepResults(i, CurrentStep, q);
            v[4] = TwoDecimals(q(10));
            v[5] = TwoDecimals(q(6));
            v[6] = TwoDecimals(q(7));
            v[7] = TwoDecimals(q(8)) + "%";  // "0.#0%" of the fraction q(8) / 100
            v[8] = TwoDecimals(q(11));
            v[9] = TwoDecimals(q(12));
            v[10] = TwoDecimals(q(13));
            if (!g.titles[kQualityRow - 1].empty()) v[kQualityRow - 1] = TwoDecimals(q(14));
        }
        return g;
    }
    v[0] = CleanString(LinkNames(i), false);
    v[1] = LinkKindNames(LinkKinds(i));
    v[2] = CleanString(LinkNode1Names(i), false);
    v[3] = CleanString(LinkNode2Names(i), false);
    v[4] = RegionalNumberText(LinkDiameters(i), 7);
    v[5] = RegionalNumberText(LinkLengths(i), 7);
    v[6] = RegionalNumberText(LinkRoughness(i), 7);
    v[7] = RegionalNumberText(LinkLocalLosses(i), 7);
    v[8] = LinkStatus.InRange(i) && LinkStatus(i) == kStatusClosed ? "Closed" : "Open";
    if (results) {
        VArray<float> q(1, 5);
        ReadLinkStepResults(i, CurrentStep, q);
        for (int32_t r = 0; r < 4; ++r) v[std::size_t(9 + r)] = TwoDecimals(q(2 + r));
    }
    return g;
}

}  // namespace pelmo
