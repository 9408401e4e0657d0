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
    // The categories of all junctions together.
    size_t CategoryCount() const { return cats_.size(); }
    // Category c of junctions first .. first+count-1 at time t into out, 0 for a junction
    // with fewer categories.
    void Column(int c, int64_t t, int first, int count, float* out) const;
    // Whether the demands of every category are held once made for a time, for the sums and
    // columns that ask at that time (the default), or made again where each is asked: where
    // the array would add to a large run's peak (a water quality run, whose parcels take the
    // room).
    void HoldValues(bool hold) {
        hold_values_ = hold;
        if (!hold) values_ = std::vector<double>(), values_time_ = INT64_MIN;
    }
    // The next clock time after t at which some factor changes (a pattern or a day boundary).
    int64_t NextChange(int64_t t) const;

    // What made junction n's demand: each category's average and factors at time t, or, with
    // no time, each pattern's largest factor ("0.5 m3/h x hour pattern 1: 1.2 x ... x growth
    // pattern 1: 1.6e+12 (25 % a year from 1900)").
    std::string FactorsText(int n, const int64_t* t) const;
    // The most a junction's categories can ask together (m3/h), each at its patterns' largest
    // factors, and which junction that is (-1 without categories).
    double Largest(int* node) const;

    // Single factors, exposed for tests.
    double HourFactor(int pattern_slot, int64_t t) const;
    static double Growth(const Growth& g, int year);

private:
    struct Cat {
        double base = 0;  // A * C * (1 + L/100) * G
        int node = 0;     // the junction
        int factors = 0;  // its kind, in kinds_
    };
    // What categories share: their patterns' places in hour_now_ and day_now_, each the
    // pattern's slot + 1, or 0 (a factor of 1) for none, and, for the report, their patterns'
    // numbers and their other factors. A large network has few kinds, so a category holds
    // nothing but its base for the report: its average is found again from it (Average).
    struct Kind {
        int hour = 0, day = 0;
        int hour_number = 0, day_number = 0, correction_number = 0, leakage_number = 0, growth_number = 0;
        double correction = 1, leakage = 0, growth = 1;
        std::string growth_years;  // the growth pattern's years and percentages, where it grows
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
        const PairNow& f = kinds_now_[size_t(c.factors)];
        return c.base * f.hour * f.day;
    }
    std::vector<Kind> kinds_;
    // The averages their base does not give back (a factor of 0, a product beyond every
    // number, an average no float holds), with their place in cats_: none in most networks.
    std::vector<std::pair<size_t, double>> averages_apart_;
    int year_ = 0;
    // The average of the category at place i of cats_, and the one its base gives back.
    double Average(size_t i) const;
    double FromBase(const Cat& c) const;
    // The hour and day factors of a kind at time t, or their largest size with no time.
    PairNow KindFactors(int kind, const int64_t* t) const;
    // The factor of each pattern slot at one time, worked out once for all the junctions
    // that ask at that time.
    void FactorsAt(int64_t t) const;
    // Every category's demand at time t (values_, in the order of cats_), worked out once
    // for the sums and the columns that ask at that time.
    const double* ValuesAt(int64_t t) const;
    mutable int64_t values_time_ = INT64_MIN;
    mutable std::vector<double> values_;
    bool hold_values_ = true;
    // Sum and Column without held values.
    void SumMade(int64_t t, size_t ranks, int first, int count, double* out) const;
    void ColumnMade(size_t c, int64_t t, int first, int count, float* out) const;
    int64_t step_ = 3600;
    bool any_hour_ = false, any_day_ = false;
    mutable int64_t factors_time_ = INT64_MIN;
    mutable std::vector<double> hour_now_, day_now_;  // from place 1 on; place 0 holds 1
    mutable std::vector<PairNow> kinds_now_;          // each kind's hour and day factors then
};

}  // namespace qorsim
