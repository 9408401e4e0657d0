/*
 * Works out, for a given year, the largest demand in size that a node of kind 0 can reach, and
 * words a refusal when it goes beyond the demand limit. Small lookups turn each pattern number of
 * a demand into a factor, with a neutral value when the number leads to no pattern.
 * LargestFormedDemand multiplies and adds these per node, and FormedDemandRefusal compares the
 * largest result with the limit. The pattern tables and the nodes are read from the shared model
 * state and nothing there is changed.
 */
#include "calc/demand_bound.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "model/conversions.h"
#include "model/growth.h"
#include "model/model_state.h"
#include "model/value_limits.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

int32_t PatternOf(const Fixed3& field) {
    return SafeCInt(field.Trimmed());
}

// A factor as the engine reads it: a day, leakage or correction value of 0 is stored as -99.
double Factor(float value) {
    return value == -99.0f ? 0.0 : double(value);
}

// The largest multiplier of an hour pattern in size: the first slot of that number, as the
// engine takes it; 1 for none.
double HourMost(int32_t number) {
    if (number == 0) return 1;
    const int32_t slots = std::min(HourPatternNumbers.UBound(), HourPatternValues.UBound(1));
    for (int32_t s = std::max(1, HourPatternNumbers.LBound()); s <= slots; ++s) {
        if (HourPatternNumbers(s) != number) continue;
        const int32_t length =
            std::min(HourPatternLengths.InRange(s) ? HourPatternLengths(s) : 0, HourPatternValues.UBound(2));
        // A slot without usable values ends the search, so a later slot of the same number is not
        // tried and the multiplier is 1.
        if (length < 1) break;
        double most = 0;
        for (int32_t j = 1; j <= length; ++j)
            most = std::max(most, std::fabs(double(HourPatternValues(s, j))));
        return most;
    }
    return 1;
}

// The largest day factor of a day pattern in size; a day it gives no factor for takes 1.
double DayMost(int32_t number) {
    if (number < 1 || DayPatternValues.Empty() || number > DayPatternValues.UBound(2) ||
        !DayPatternNumbers.InRange(number) || DayPatternNumbers(number) <= 0)
        return 1;
    const int32_t days = std::min({DayPatternNumbers(number), 7, DayPatternValues.UBound(1)});
    // With fewer than 7 days the missing ones count as 1: five factors of 0.6 give 1, while seven
    // of 0.6 give 0.6.
    double most = days < 7 ? 1.0 : 0.0;
    for (int32_t d = 1; d <= days; ++d) most = std::max(most, std::fabs(Factor(DayPatternValues(d, number))));
    return most;
}

// The value of a correction or leakage entry; the caller passes as none what leaves the demand
// unchanged, 1 for a multiplier and 0 for a percentage.
double EntryFactor(const VArray<FactorRecord>& values, const VArray<int32_t>& defined, int32_t number,
                   double none) {
    if (!defined.InRange(number) || defined(number) == 0 || !values.InRange(number)) return none;
    return Factor(values(number).Value);
}

double GrowthFactor(int32_t number, int32_t year) {
    if (number < 1 || !GrowthRates.InRange(number)) return 1;
    const GrowthRecord& g = GrowthRates(number);
    std::vector<std::pair<int, double>> pairs;
    for (int32_t i = 1; i <= 5; ++i)
        if (g.Years.InRange(i))
            pairs.push_back({g.Years(i), g.Percentages.InRange(i) ? g.Percentages(i) : 0.0});
    return CompoundedGrowth(std::move(pairs), year);
}

}  // namespace

FormedDemand LargestFormedDemand(int32_t year) {
    FormedDemand largest;
    for (int32_t n = 1; n <= NodeCount; ++n) {
        if (!NodeKinds.InRange(n) || NodeKinds(n) != 0 || !NodeDemandCounts.InRange(n)) continue;
        FormedDemand here;
        here.node = n;
        // Starting below zero lets the first category be recorded even when it asks 0.
        double category = -1, sum = 0;
        for (int32_t c = 1; c <= std::min(NodeDemandCounts(n), NodeDemands.UBound(1)); ++c) {
            const NodeDemand& d = NodeDemands(c, n);
            // The peaks are multiplied as if they fell together: hour 1.8, day 1.5, no correction
            // and a leakage of 10 percent give 1.8 * 1.5 * 1 * 1.1 = 2.97.
            const double patterns =
                HourMost(PatternOf(d.HourPattern)) * DayMost(PatternOf(d.DayPattern)) *
                std::fabs(EntryFactor(CorrectionFactors, CorrectionDefined, PatternOf(d.CorrPattern), 1.0)) *
                std::fabs(1.0 +
                          EntryFactor(LeakageRates, LeakageDefined, PatternOf(d.LeakPattern), 0.0) / 100.0);
            const double growth = GrowthFactor(PatternOf(d.GrowthPattern), year);
            const double asks = std::fabs(double(d.AvgDemand)) * patterns * growth;
            // Sizes are added, so an inflow does not offset a demand: 10 and -4 with factors of 1
            // make 14, while the signed sum of 6 only decides the direction.
            here.most += asks;
            sum += d.AvgDemand;
            // The figures kept for the message are those of the largest category alone, so with
            // several categories their product can be less than the node's total.
            if (asks > category) {
                category = asks;
                here.average = d.AvgDemand;
                here.patterns = patterns;
                here.growth = growth;
                here.growthPattern = growth != 1.0 ? PatternOf(d.GrowthPattern) : 0;
            }
        }
        here.inflow = sum < 0;
        // A demand that is no number goes first: it is beyond every limit.
        if (!(here.most <= largest.most)) largest = here;
    }
    return largest;
}

std::string FormedDemandRefusal(int32_t year) {
    const FormedDemand d = LargestFormedDemand(year);
    const double most = RangeOf(ValueField::kDemand).high;
    if (d.node == 0 || d.most <= most) return "";
    auto number = [](double v) { return RegionalNumberText(v, 6); };
    // An inflow reaches below the lowest demand, as the engine tells it.
    const double reach = d.inflow ? -d.most : d.most;
    const std::string limit = CrossedLimitText(ValueField::kDemand, reach);
    // The year and the growth are named only when growth changed the largest category's demand.
    if (d.growthPattern != 0)
        return StrFilled(2943,
                         {NodeNames(d.node), number(reach), std::to_string(year), number(d.average),
                          number(d.patterns), number(d.growth), std::to_string(d.growthPattern), limit});
    return StrFilled(2944, {NodeNames(d.node), number(reach), number(d.average), number(d.patterns), limit});
}

}  // namespace pelmo
