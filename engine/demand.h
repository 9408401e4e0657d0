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

    // Required demand (m3/h) of category c of junction n at clock time t (s).
    double Category(int n, int c, int64_t t) const;
    // Number of categories of junction n (0 for any other node).
    int Categories(int n) const;
    // Sum over the categories of junction n.
    double Junction(int n, int64_t t) const;
    // The required demand of each category of junction n at time t into out (at most 5
    // categories); gives their number.
    int CategoryValues(int n, int64_t t, double* out) const;
    // The required demand of category c of junction n at time t, as CategoryValues gives it,
    // or 0 when the junction has fewer categories.
    double CategoryOrZero(int n, int c, int64_t t) const;
    // The next clock time after t at which some factor changes (a pattern or a day boundary).
    int64_t NextChange(int64_t t) const;

    // Single factors, exposed for tests.
    double HourFactor(int pattern_slot, int64_t t) const;
    static double Growth(const Growth& g, int year);

private:
    struct Cat {
        double base = 0;  // A * C * (1 + L/100) * G
        int hour = -1;    // slot in hour_, -1 none
        int day = -1;     // slot in day_
    };
    std::vector<std::vector<double>> hour_;
    std::vector<std::vector<double>> day_;
    // Every junction's categories in one array: junction n's from cat_start_[n] up to
    // cat_start_[n + 1], so a large network makes no allocation per junction.
    std::vector<Cat> cats_;
    std::vector<int> cat_start_;
    // The factor of each pattern slot at one time, worked out once for all the junctions
    // that ask at that time.
    void FactorsAt(int64_t t) const;
    int64_t step_ = 3600;
    bool any_hour_ = false, any_day_ = false;
    mutable int64_t factors_time_ = INT64_MIN;
    mutable std::vector<double> hour_now_, day_now_;
};

// In the header: asked for every junction at every solve and report time, where the call
// cost as much as the work.
inline int DemandModel::CategoryValues(int n, int64_t t, double* out) const {
    if (n < 0 || size_t(n) + 1 >= cat_start_.size()) return 0;
    if (t != factors_time_) FactorsAt(t);
    const int first = cat_start_[size_t(n)], count = std::min(cat_start_[size_t(n) + 1] - first, 5);
    for (int c = 0; c < count; ++c) {
        const Cat& cat = cats_[size_t(first + c)];
        double q = cat.base;
        if (cat.hour >= 0) q *= hour_now_[size_t(cat.hour)];
        if (cat.day >= 0) q *= day_now_[size_t(cat.day)];
        out[c] = q;
    }
    return count;
}

inline double DemandModel::CategoryOrZero(int n, int c, int64_t t) const {
    if (t != factors_time_) FactorsAt(t);
    const int first = cat_start_[size_t(n)];
    if (c >= cat_start_[size_t(n) + 1] - first) return 0.0;
    const Cat& cat = cats_[size_t(first + c)];
    double q = cat.base;
    if (cat.hour >= 0) q *= hour_now_[size_t(cat.hour)];
    if (cat.day >= 0) q *= day_now_[size_t(cat.day)];
    return q;
}

inline double DemandModel::Junction(int n, int64_t t) const {
    if (t != factors_time_) FactorsAt(t);
    double q = 0;
    const Cat* cat_end = cats_.data() + cat_start_[size_t(n) + 1];
    for (const Cat* c = cats_.data() + cat_start_[size_t(n)]; c != cat_end; ++c) {
        const Cat& cat = *c;
        double v = cat.base;
        if (cat.hour >= 0) v *= hour_now_[size_t(cat.hour)];
        if (cat.day >= 0) v *= day_now_[size_t(cat.day)];
        q += v;
    }
    return q;
}

}  // namespace qorsim
