#pragma once
// The string ids the holdings of the section files name their windows, fields and elements
// by (files/read_back_values.cpp), and their difference tells them by
// (files/read_back_difference.cpp).
#include <cstdint>

namespace pelmo::read_back {

// Where a value is changed (string ids).
enum : int32_t {
    kSummaryWindow = 2711,
    kNetworkWindows = 2712,
    kBendWindow = 2713,
    kPatternWindow = 2714,
    kControlWindows = 2715,
    kQualityWindow = 2729,
    kBreakListWindow = 2730,
    kCurveWindow = 2731,
    kPolylineWindow = 2732,
};
// Fields and elements without a row in the table of limits (string ids).
enum : int32_t {
    kTitleLine = 2874,
    kHourPattern = 2875,
    kDayPattern = 2876,
    kLeakage = 2877,
    kCorrection = 2878,
    kGrowth = 2879,
    kRule = 2880,
    kFlushRule = 2881,
    kPumpCurve = 2882,
    kHydrantCurve = 2883,
    kTankCurve = 2884,
    kConcPattern = 2885,
    kPolyline = 2886,
    kBends = 2887,
    kBreakEntry = 2888,
    kName = 2932,
    kComment = 2933,
    kKind = 2934,
    kStartNode = 2935,
    kEndNode = 2936,
    kValue = 2937,
    kValueCount = 2938,
    kStatus = 2939,
    kText = 2940,
    kFormula = 2941,
    kTimeUnit = 2942,
    kColour = 2963,
    kShown = 2964,
    kLibraryCurve = 2965,
    kNamed = 2966,
    kBulkReaction = 2840,
    kWallReaction = 2841,
    kTankReaction = 2842,
    kFound = 2967,
    kNotFound = 2968,
    kCategories = 2741,
    kAnalysis = 546,
    kChemical = 595,
    kTraceSource = 540,
};

}  // namespace pelmo::read_back
