#pragma once
// Demand formation: the required demand of a consumption category at a clock time,
//   Q = A * M_hour(t) * F_day(t) * C_corr * (1 + L_leak / 100) * G_growth(year).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/network.h"

namespace qorsim {

// The formula as the report states it.
extern const char* const kDemandFormulaText;

class DemandModel {
public:
    // Resolves the pattern numbers of every category once; `missing` receives a text for
    // each pattern number that is used but not defined (the default factor applies).
    DemandModel(const Network& net, int year, std::vector<std::string>* missing);

    // Required demand (m3/h) of category c of junction n at clock time t (s); 0 when the
    // junction has fewer categories.
    double Category(int n, int c, int64_t t) const;
    // The required demand (m3/h) of junctions first .. first+count-1 at time t into out: the
    // sum of each one's first `categories` categories, added in their order.
    void Sum(int64_t t, int categories, int first, int count, double* out) const;
    // The most categories a junction has.
    int Categories() const { return int(rank_start_.size()) - 1; }
    // Category c of junctions first .. first+count-1 at time t into out, 0 for a junction
    // with fewer categories.
    void Column(int c, int64_t t, int first, int count, float* out) const;
    // The next clock time after t at which some factor changes (a pattern or a day boundary).
    int64_t NextChange(int64_t t) const;

    // Single factors, exposed for tests.
    double HourFactor(int pattern_slot, int64_t t) const;
    static double Growth(const Growth& g, int year);

private:
    struct Cat {
        double base = 0;  // A * C * (1 + L/100) * G
        int node = 0;     // the junction
        int factors = 0;  // its pair of patterns, in pairs_
    };
    // A pair of patterns some categories share: places in hour_now_ and day_now_, each the
    // pattern's slot + 1, or 0 (a factor of 1) for none.
    struct Pair {
        int hour = 0, day = 0;
    };
    struct PairNow {
        double hour = 1, day = 1;
    };
    std::vector<std::vector<double>> hour_;
    std::vector<std::vector<double>> day_;
    // The categories by their place in their junction's list, all in one array: the c-th
    // category of every junction that has one, by junction, from rank_start_[c] up to
    // rank_start_[c + 1]. The demands of all junctions are worked out rank by rank, each in
    // one pass over an array, and a large network makes no allocation per junction.
    std::vector<Cat> cats_;
    std::vector<size_t> rank_start_{0};
    int junctions_ = 0;
    // Multiplying by a factor of 1 for a missing pattern leaves the value as it is.
    double Value(const Cat& c) const {
        const PairNow& f = pairs_now_[size_t(c.factors)];
        return c.base * f.hour * f.day;
    }
    std::vector<Pair> pairs_;
    // The factor of each pattern slot at one time, worked out once for all the junctions
    // that ask at that time.
    void FactorsAt(int64_t t) const;
    // Every category's demand at time t (values_, in the order of cats_), worked out once
    // for the sums and the columns that ask at that time.
    const double* ValuesAt(int64_t t) const;
    mutable int64_t values_time_ = INT64_MIN;
    mutable std::vector<double> values_;
    int64_t step_ = 3600;
    bool any_hour_ = false, any_day_ = false;
    mutable int64_t factors_time_ = INT64_MIN;
    mutable std::vector<double> hour_now_, day_now_;  // from place 1 on; place 0 holds 1
    mutable std::vector<PairNow> pairs_now_;
};

}  // namespace qorsim
