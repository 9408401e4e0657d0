/*
 * Turns the demand categories of a network's junctions into flows at a given time. The constructor
 * multiplies the factors that do not depend on time into one base per category. It lays the
 * categories out by rank: the first category of the junctions, then the second, with nodes
 * ascending within a rank. Queries bring the hour and day factors to their time through FactorsAt,
 * then read stretches of that layout, from held values or made on the spot as hold_values_ says.
 * These caches are filled inside const methods, so two threads must not query one object at once.
 */
#include "engine/demand.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <map>

#include "engine/report.h"
#include "model/growth.h"

namespace qorsim {

const char* const kDemandFormulaText =
    "Q = A x Mhour(t) x Fday(t) x Ccorrection x (1 + Lleakage/100) x Ggrowth(YEAR)";

namespace {
// A linear search in which the first entry wins when a number occurs twice. The pointer leads into
// the caller's list and holds as long as that list is not changed.
template <class T>
const T* FindByNumber(const std::vector<std::pair<int, T>>& v, int number) {
    for (const auto& [n, value] : v)
        if (n == number) return &value;
    return nullptr;
}
// -99 counts as 0, with a different effect by factor: a leakage of -99 gives 1 + 0/100 = 1 and
// changes nothing, while a correction of -99 makes the whole demand 0.
double Neg99(double v) {
    return v == -99.0 ? 0.0 : v;
}
// A growth pattern's years and percentages ("25 % a year from 1900, 2 % from 2000").
std::string GrowthText(const qorsim::Growth& g) {
    std::string text;
    // Entries with year 0 are left out of the text. The percentages are read by the index of the
    // years, so they must be at least as many.
    for (size_t i = 0; i < g.years.size(); ++i)
        if (g.years[i] != 0)
            text += std::string(text.empty() ? "" : ", ") + NumberText(g.percentages[i]) +
                    (text.empty() ? " % a year from " : " % from ") + std::to_string(g.years[i]);
    return text;
}
}  // namespace

double DemandModel::Growth(const qorsim::Growth& g, int year) {
    std::vector<std::pair<int, double>> pairs;
    for (size_t i = 0; i < g.years.size(); ++i) pairs.push_back({g.years[i], g.percentages[i]});
    return pelmo::CompoundedGrowth(std::move(pairs), year);
}

DemandModel::DemandModel(const Network& net, int year, std::vector<std::string>* missing) {
    step_ = std::max<int64_t>(1, net.patterns.step_seconds);
    std::vector<int> hour_numbers, day_numbers;
    // Different kinds can name the same undefined pattern, so a text already in the list is not
    // added again. Without a list the gap is passed over silently, still with factor 1.
    auto note = [&](const std::string& what, int number) {
        if (!missing) return;
        std::string text = what + " " + std::to_string(number) + " is not defined; factor 1 used";
        if (std::find(missing->begin(), missing->end(), text) == missing->end()) missing->push_back(text);
    };
    // Gives the index in hour_ of a pattern, copying it at its first use; -1 stands for no
    // pattern, whether the number is 0 or cannot be used.
    auto hour_slot = [&](int number) -> int {
        if (number == 0) return -1;
        for (size_t i = 0; i < hour_numbers.size(); ++i)
            if (hour_numbers[i] == number) return int(i);
        const std::vector<double>* p = FindByNumber(net.patterns.hour, number);
        // An empty pattern is treated as undefined because HourFactor takes the remainder by its
        // size, which must not be 0.
        if (!p || p->empty()) {
            note("Hour pattern", number);
            return -1;
        }
        hour_numbers.push_back(number);
        hour_.push_back(*p);
        any_hour_ = true;
        return int(hour_.size()) - 1;
    };
    auto day_slot = [&](int number) -> int {
        if (number == 0) return -1;
        for (size_t i = 0; i < day_numbers.size(); ++i)
            if (day_numbers[i] == number) return int(i);
        const std::vector<double>* p = FindByNumber(net.patterns.day, number);
        // Unlike an hour pattern, an empty day pattern may pass: FactorsAt checks the day against
        // the size and takes 1 beyond it.
        if (!p) {
            note("Day pattern", number);
            return -1;
        }
        day_numbers.push_back(number);
        std::vector<double> f = *p;
        for (double& v : f) v = Neg99(v);
        day_.push_back(f);
        any_day_ = true;
        return int(day_.size()) - 1;
    };
    // An entry by its number: none for 0, none and a note when it is not defined.
    auto entry = [&](const auto& list, int number, const char* what) {
        const auto* found = number != 0 ? FindByNumber(list, number) : nullptr;
        if (number != 0 && !found) note(what, number);
        return found;
    };
    // A kind's factors by their numbers, made once, noting what is missing in the order a
    // category meets it.
    auto kind_of = [&](const DemandCategory& d) {
        Kind k;
        k.hour_number = d.hour, k.day_number = d.day;
        k.correction_number = d.correction, k.leakage_number = d.leakage, k.growth_number = d.growth;
        if (const double* v = entry(net.patterns.correction, d.correction, "Correction entry"))
            k.correction = Neg99(*v);
        if (const double* v = entry(net.patterns.leakage, d.leakage, "Leakage entry")) k.leakage = Neg99(*v);
        if (const qorsim::Growth* g = entry(net.patterns.growth, d.growth, "Growth entry")) {
            k.growth = Growth(*g, year);
            if (k.growth != 1.0) k.growth_years = GrowthText(*g);
        }
        // The slots are moved up by one so that -1 becomes 0, the entry FactorsAt keeps at 1.0. A
        // category without a pattern then needs no test when its factors are looked up.
        k.hour = hour_slot(d.hour) + 1;
        k.day = day_slot(d.day) + 1;
        return k;
    };
    const size_t nj = size_t(std::max(net.junctions, 0));
    junctions_ = int(nj);
    // Each category counted into its rank, then placed there.
    std::vector<size_t> per_rank;
    // Counts how many junctions have a first category, a second and so on. Junctions with 2, 0 and
    // 1 categories give per_rank {2, 1} and so rank_start_ {0, 2, 3}: places 0 and 1 hold the
    // first categories of nodes 0 and 2, place 2 the second of node 0.
    for (size_t n = 0; n < nj; ++n) {
        const size_t count = net.nodes[n].demands.size();
        if (per_rank.size() < count) per_rank.resize(count, 0);
        for (size_t c = 0; c < count; ++c) ++per_rank[c];
    }
    rank_start_.assign(per_rank.size() + 1, 0);
    for (size_t c = 0; c < per_rank.size(); ++c) rank_start_[c + 1] = rank_start_[c] + per_rank[c];
    cats_.resize(rank_start_.back());
    year_ = year;
    // The next free place of each rank. Junctions are visited in ascending order, so the nodes
    // within a rank ascend too, which the binary search in FirstFrom relies on.
    std::vector<size_t> next(rank_start_.begin(), rank_start_.end() - 1);
    std::map<std::array<int, 5>, int> kind_index;
    for (size_t n = 0; n < nj; ++n) {
        size_t rank = 0;
        for (const DemandCategory& d : net.nodes[n].demands) {
            // The index offered is the size of kinds_ before the new kind is pushed, so it is the
            // position that kind then takes. Categories with the same five numbers share one kind.
            auto [at, added] = kind_index.try_emplace({d.hour, d.day, d.correction, d.leakage, d.growth},
                                                      int(kinds_.size()));
            if (added) kinds_.push_back(kind_of(d));
            const Kind& k = kinds_[size_t(at->second)];
            const size_t place = next[rank++]++;
            Cat& c = cats_[place];
            c.base = d.average * k.correction * (1.0 + k.leakage / 100.0) * k.growth;
            c.node = int(n);
            c.factors = at->second;
            // The average is not stored when FromBase gives it back bit for bit, so base and
            // factors must be set before this test. A correction of 0 leaves 0/0, which is not a
            // number, and the average is then kept apart; so is one that is not exactly a float.
            if (std::bit_cast<uint64_t>(FromBase(c)) != std::bit_cast<uint64_t>(d.average))
                averages_apart_.push_back({place, d.average});
        }
    }
}

double DemandModel::FromBase(const Cat& c) const {
    // The input keeps an average as a float: the base over its factors lies within a few
    // roundings of it, far nearer than the next float, so the float nearest is the average.
    const Kind& k = kinds_[size_t(c.factors)];
    const double v = c.base / (k.correction * (1.0 + k.leakage / 100.0) * k.growth);
    // A quotient beyond the float range, or not a number, fails this test and is returned
    // unrounded.
    return std::fabs(v) <= std::numeric_limits<float>::max() ? double(float(v)) : v;
}

double DemandModel::Average(size_t i) const {
    const auto apart = std::find_if(averages_apart_.begin(), averages_apart_.end(),
                                    [&](const auto& a) { return a.first == i; });
    return apart != averages_apart_.end() ? apart->second : FromBase(cats_[i]);
}

double DemandModel::HourFactor(int slot, int64_t t) const {
    if (slot < 0) return 1.0;
    const auto& p = hour_[size_t(slot)];
    // With a step of 3600 s and 24 factors, t = 90000 gives 25, and 25 % 24 = 1: the second
    // factor. Times before 0 take the first.
    int64_t i = t >= 0 ? t / step_ : 0;
    return p[size_t(i % int64_t(p.size()))];
}

// Works out the pattern factors of a time once per pattern, then pairs them per kind, so that
// going through the categories costs no pattern lookup. Value needs this done for its time first.
void DemandModel::FactorsAt(int64_t t) const {
    factors_time_ = t;
    hour_now_.assign(hour_.size() + 1, 1.0);
    for (size_t i = 0; i < hour_.size(); ++i) hour_now_[i + 1] = HourFactor(int(i), t);
    day_now_.assign(day_.size() + 1, 1.0);
    // Day 0 is the first day of the run and the week repeats: t = 691200 is day 8, and 8 % 7 = 1.
    const size_t day = size_t((t >= 0 ? t / 86400 : 0) % 7);
    for (size_t i = 0; i < day_.size(); ++i) day_now_[i + 1] = day < day_[i].size() ? day_[i][day] : 1.0;
    kinds_now_.resize(kinds_.size());
    for (size_t i = 0; i < kinds_.size(); ++i)
        kinds_now_[i] = {hour_now_[size_t(kinds_[i].hour)], day_now_[size_t(kinds_[i].day)]};
}

namespace {
// The categories of one rank from the first of junction `first` on.
template <class Cat>
const Cat* FirstFrom(const Cat* begin, const Cat* end, int first) {
    return std::lower_bound(begin, end, first, [](const Cat& c, int n) { return c.node < n; });
}
}  // namespace

// With a time, the kind's factors at it; without one, the largest absolute value each pattern
// reaches.
DemandModel::PairNow DemandModel::KindFactors(int kind, const int64_t* t) const {
    if (t) {
        if (*t != factors_time_) FactorsAt(*t);
        return kinds_now_[size_t(kind)];
    }
    const Kind& p = kinds_[size_t(kind)];
    PairNow f;
    if (p.hour > 0) {
        // Starts from 0 rather than 1, so that a pattern of 0.4 and 0.8 gives its own largest,
        // 0.8.
        f.hour = 0.0;
        for (const double v : hour_[size_t(p.hour - 1)]) f.hour = std::max(f.hour, std::fabs(v));
    }
    if (p.day > 0) {
        const auto& d = day_[size_t(p.day - 1)];
        // A day the pattern does not name has a factor of 1.
        f.day = d.size() < 7 ? 1.0 : 0.0;
        for (const double v : d) f.day = std::max(f.day, std::fabs(v));
    }
    return f;
}

std::string DemandModel::FactorsText(int n, const int64_t* t) const {
    std::vector<std::string> parts;
    const char* most = t ? ": " : " up to ";
    for (size_t c = 0; c + 1 < rank_start_.size(); ++c) {
        const Cat* end = cats_.data() + rank_start_[c + 1];
        const Cat* cat = FirstFrom(cats_.data() + rank_start_[c], end, n);
        // FirstFrom stops at the next junction that has this rank when n has none, so the node
        // must be compared as well.
        if (cat == end || cat->node != n) continue;
        const Kind& k = kinds_[size_t(cat->factors)];
        const PairNow now = KindFactors(cat->factors, t);
        std::string part = NumberText(Average(size_t(cat - cats_.data()))) + " m3/h";
        if (k.hour > 0)
            part += " x hour pattern " + std::to_string(k.hour_number) + most + NumberText(now.hour);
        if (k.day > 0) part += " x day pattern " + std::to_string(k.day_number) + most + NumberText(now.day);
        if (k.correction != 1.0)
            part += " x correction " + std::to_string(k.correction_number) + ": " + NumberText(k.correction);
        if (k.leakage != 0.0)
            part +=
                " x leakage " + std::to_string(k.leakage_number) + ": 1 + " + NumberText(k.leakage) + " %";
        if (k.growth != 1.0) {
            part += " x growth pattern " + std::to_string(k.growth_number) + ": " + NumberText(k.growth) +
                    " in " + std::to_string(year_) + " (" + k.growth_years + ")";
        }
        parts.push_back(part);
    }
    std::string text;
    // The numbering follows the categories' own order, since a junction fills its ranks from the
    // first without gaps. A single category gets no number.
    for (size_t c = 0; c < parts.size(); ++c)
        text += parts.size() == 1
                    ? parts[c]
                    : (c ? "; category " : "category ") + std::to_string(c + 1) + ": " + parts[c];
    return text;
}

// An upper bound, not a flow that must occur: the hour and day maxima may fall at different times.
// A base of -10 with maxima 1.5 and 1.2 counts as 18. Without junctions the node is -1 and the
// result 0; on a tie the lowest node is given.
double DemandModel::Largest(int* node) const {
    // Each kind's largest pattern factors once: categories share a few kinds.
    std::vector<double> kind_most(kinds_.size());
    for (size_t i = 0; i < kinds_.size(); ++i) {
        const PairNow f = KindFactors(int(i), nullptr);
        kind_most[i] = f.hour * f.day;
    }
    std::vector<double> most(size_t(junctions_), 0.0);
    for (const Cat& c : cats_) most[size_t(c.node)] += std::fabs(c.base) * kind_most[size_t(c.factors)];
    const auto at = std::max_element(most.begin(), most.end());
    *node = at == most.end() ? -1 : int(at - most.begin());
    return at == most.end() ? 0.0 : *at;
}

double DemandModel::Category(int n, int c, int64_t t) const {
    if (c < 0 || size_t(c) + 1 >= rank_start_.size()) return 0.0;
    if (t != factors_time_) FactorsAt(t);
    const Cat* end = cats_.data() + rank_start_[size_t(c) + 1];
    const Cat* cat = FirstFrom(cats_.data() + rank_start_[size_t(c)], end, n);
    return cat != end && cat->node == n ? Value(*cat) : 0.0;
}

// The values stand in the order of cats_, so one index serves both. The size test forces the first
// filling whatever values_time_ holds, and a call for another time overwrites what the pointer
// leads to.
const double* DemandModel::ValuesAt(int64_t t) const {
    if (t != values_time_ || values_.size() != cats_.size()) {
        if (t != factors_time_) FactorsAt(t);
        values_.resize(cats_.size());
        for (size_t i = 0; i < cats_.size(); ++i) values_[i] = Value(cats_[i]);
        values_time_ = t;
    }
    return values_.data();
}

// Adds the first `categories` ranks for the nodes from `first` on: with first 100 and count 50,
// node 100 goes to out[0] and node 149 to out[49]. Junctions without a category stay 0, and a
// negative number of categories counts as 0.
void DemandModel::Sum(int64_t t, int categories, int first, int count, double* out) const {
    std::fill(out, out + count, 0.0);
    const size_t ranks = std::min(size_t(std::max(categories, 0)), rank_start_.size() - 1);
    if (!hold_values_) return SumMade(t, ranks, first, count, out);
    const double* values = ValuesAt(t);
    for (size_t c = 0; c < ranks; ++c) {
        const Cat* end = cats_.data() + rank_start_[c + 1];
        const Cat* cat = cats_.data() + rank_start_[c];
        if (first == 0 && count >= junctions_) {
            // Every junction: the rank whole, without a search or a bound.
            for (const double* v = values + rank_start_[c]; cat != end; ++cat, ++v) out[cat->node] += *v;
            continue;
        }
        for (cat = FirstFrom(cat, end, first); cat != end && cat->node < first + count; ++cat)
            out[cat->node - first] += values[cat - cats_.data()];
    }
}

void DemandModel::Column(int c, int64_t t, int first, int count, float* out) const {
    std::fill(out, out + count, 0.0f);
    if (c < 0 || size_t(c) + 1 >= rank_start_.size()) return;
    if (!hold_values_) return ColumnMade(size_t(c), t, first, count, out);
    const double* values = ValuesAt(t);
    const Cat* end = cats_.data() + rank_start_[size_t(c) + 1];
    const Cat* cat = cats_.data() + rank_start_[size_t(c)];
    if (first == 0 && count >= junctions_) {
        for (const double* v = values + rank_start_[size_t(c)]; cat != end; ++cat, ++v)
            out[cat->node] = float(*v);
        return;
    }
    // Assigned, not added, because a junction occurs at most once in a rank.
    for (cat = FirstFrom(cat, end, first); cat != end && cat->node < first + count; ++cat)
        out[cat->node - first] = float(values[cat - cats_.data()]);
}

// Sum without the held values: it adds in the same order, rank by rank, but makes each value as it
// goes and leaves values_ alone.
void DemandModel::SumMade(int64_t t, size_t ranks, int first, int count, double* out) const {
    if (t != factors_time_) FactorsAt(t);
    for (size_t c = 0; c < ranks; ++c) {
        const Cat* end = cats_.data() + rank_start_[c + 1];
        const Cat* cat = cats_.data() + rank_start_[c];
        if (first == 0 && count >= junctions_) {
            for (; cat != end; ++cat) out[cat->node] += Value(*cat);
            continue;
        }
        for (cat = FirstFrom(cat, end, first); cat != end && cat->node < first + count; ++cat)
            out[cat->node - first] += Value(*cat);
    }
}

void DemandModel::ColumnMade(size_t c, int64_t t, int first, int count, float* out) const {
    if (t != factors_time_) FactorsAt(t);
    const Cat* end = cats_.data() + rank_start_[c + 1];
    const Cat* cat = cats_.data() + rank_start_[c];
    if (first == 0 && count >= junctions_) {
        for (; cat != end; ++cat) out[cat->node] = float(Value(*cat));
        return;
    }
    for (cat = FirstFrom(cat, end, first); cat != end && cat->node < first + count; ++cat)
        out[cat->node - first] = float(Value(*cat));
}

// The next pattern boundary strictly after t: with a step of 3600, t = 3600 gives 7200. The
// factors may turn out equal on both sides of it. Without patterns in use the demands stay
// constant, and INT64_MAX says so.
int64_t DemandModel::NextChange(int64_t t) const {
    int64_t next = INT64_MAX;
    if (any_hour_) next = (t / step_ + 1) * step_;
    if (any_day_) next = std::min(next, (t / 86400 + 1) * 86400);
    return next;
}

}  // namespace qorsim
