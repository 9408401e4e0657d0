#include "engine/demand.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/report.h"
#include "model/growth.h"

namespace qorsim {

const char* const kDemandFormulaText =
    "Q = A x Mhour(t) x Fday(t) x Ccorrection x (1 + Lleakage/100) x Ggrowth(YEAR)";

namespace {
template <class T>
const T* FindByNumber(const std::vector<std::pair<int, T>>& v, int number) {
    for (const auto& [n, value] : v)
        if (n == number) return &value;
    return nullptr;
}
double Neg99(double v) {
    return v == -99.0 ? 0.0 : v;
}
// A growth pattern's years and percentages ("25 % a year from 1900, 2 % from 2000").
std::string GrowthText(const qorsim::Growth& g) {
    std::string text;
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
    auto note = [&](const std::string& what, int number) {
        if (!missing) return;
        std::string text = what + " " + std::to_string(number) + " is not defined; factor 1 used";
        if (std::find(missing->begin(), missing->end(), text) == missing->end()) missing->push_back(text);
    };
    auto hour_slot = [&](int number) -> int {
        if (number == 0) return -1;
        for (size_t i = 0; i < hour_numbers.size(); ++i)
            if (hour_numbers[i] == number) return int(i);
        const std::vector<double>* p = FindByNumber(net.patterns.hour, number);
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
    const size_t nj = size_t(std::max(net.junctions, 0));
    junctions_ = int(nj);
    // Each category counted into its rank, then placed there.
    std::vector<size_t> per_rank;
    for (size_t n = 0; n < nj; ++n) {
        const size_t count = net.nodes[n].demands.size();
        if (per_rank.size() < count) per_rank.resize(count, 0);
        for (size_t c = 0; c < count; ++c) ++per_rank[c];
    }
    rank_start_.assign(per_rank.size() + 1, 0);
    for (size_t c = 0; c < per_rank.size(); ++c) rank_start_[c + 1] = rank_start_[c] + per_rank[c];
    cats_.resize(rank_start_.back());
    factors_.resize(rank_start_.back());
    year_ = year;
    std::vector<size_t> next(rank_start_.begin(), rank_start_.end() - 1);
    std::map<std::pair<int, int>, int> pair_of;
    for (size_t n = 0; n < nj; ++n) {
        size_t rank = 0;
        for (const DemandCategory& d : net.nodes[n].demands) {
            Cat c;
            double corr = 1.0, leak = 0.0, growth = 1.0;
            if (d.correction != 0) {
                if (const double* v = FindByNumber(net.patterns.correction, d.correction))
                    corr = Neg99(*v);
                else
                    note("Correction entry", d.correction);
            }
            if (d.leakage != 0) {
                if (const double* v = FindByNumber(net.patterns.leakage, d.leakage))
                    leak = Neg99(*v);
                else
                    note("Leakage entry", d.leakage);
            }
            if (d.growth != 0) {
                if (const qorsim::Growth* g = FindByNumber(net.patterns.growth, d.growth))
                    growth = Growth(*g, year);
                else
                    note("Growth entry", d.growth);
            }
            c.base = d.average * corr * (1.0 + leak / 100.0) * growth;
            c.node = int(n);
            const Pair pair{hour_slot(d.hour) + 1, day_slot(d.day) + 1};
            auto [at, added] = pair_of.try_emplace({pair.hour, pair.day}, int(pairs_.size()));
            if (added) pairs_.push_back(pair);
            c.factors = at->second;
            factors_[next[rank]] = {d.average, corr,         leak,      growth,  d.hour,
                                    d.day,     d.correction, d.leakage, d.growth};
            if (growth != 1.0 && std::none_of(grows_.begin(), grows_.end(),
                                              [&](const auto& g) { return g.first == d.growth; }))
                grows_.push_back({d.growth, GrowthText(*FindByNumber(net.patterns.growth, d.growth))});
            cats_[next[rank++]++] = c;
        }
    }
}

double DemandModel::HourFactor(int slot, int64_t t) const {
    if (slot < 0) return 1.0;
    const auto& p = hour_[size_t(slot)];
    int64_t i = t >= 0 ? t / step_ : 0;
    return p[size_t(i % int64_t(p.size()))];
}

void DemandModel::FactorsAt(int64_t t) const {
    factors_time_ = t;
    hour_now_.assign(hour_.size() + 1, 1.0);
    for (size_t i = 0; i < hour_.size(); ++i) hour_now_[i + 1] = HourFactor(int(i), t);
    day_now_.assign(day_.size() + 1, 1.0);
    const size_t day = size_t((t >= 0 ? t / 86400 : 0) % 7);
    for (size_t i = 0; i < day_.size(); ++i) day_now_[i + 1] = day < day_[i].size() ? day_[i][day] : 1.0;
    pairs_now_.resize(pairs_.size());
    for (size_t i = 0; i < pairs_.size(); ++i)
        pairs_now_[i] = {hour_now_[size_t(pairs_[i].hour)], day_now_[size_t(pairs_[i].day)]};
}

namespace {
// The categories of one rank from the first of junction `first` on.
template <class Cat>
const Cat* FirstFrom(const Cat* begin, const Cat* end, int first) {
    return std::lower_bound(begin, end, first, [](const Cat& c, int n) { return c.node < n; });
}
}  // namespace

DemandModel::PairNow DemandModel::PairFactors(int pair, const int64_t* t) const {
    const Pair& p = pairs_[size_t(pair)];
    PairNow f;
    if (p.hour > 0) {
        const auto& h = hour_[size_t(p.hour - 1)];
        f.hour = t ? HourFactor(p.hour - 1, *t) : 0.0;
        if (!t)
            for (const double v : h) f.hour = std::max(f.hour, std::fabs(v));
    }
    if (p.day > 0) {
        const auto& d = day_[size_t(p.day - 1)];
        const size_t day = t ? size_t((*t >= 0 ? *t / 86400 : 0) % 7) : 0;
        f.day = t ? (day < d.size() ? d[day] : 1.0) : (d.size() < 7 ? 1.0 : 0.0);
        if (!t)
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
        if (cat == end || cat->node != n) continue;
        const Factors& f = factors_[size_t(cat - cats_.data())];
        const PairNow now = PairFactors(cat->factors, t);
        std::string part = NumberText(f.average) + " m3/h";
        if (pairs_[size_t(cat->factors)].hour > 0)
            part += " x hour pattern " + std::to_string(f.hour) + most + NumberText(now.hour);
        if (pairs_[size_t(cat->factors)].day > 0)
            part += " x day pattern " + std::to_string(f.day) + most + NumberText(now.day);
        if (f.correction != 1.0)
            part += " x correction " + std::to_string(f.correction_number) + ": " + NumberText(f.correction);
        if (f.leakage != 0.0)
            part +=
                " x leakage " + std::to_string(f.leakage_number) + ": 1 + " + NumberText(f.leakage) + " %";
        if (f.growth != 1.0) {
            part += " x growth pattern " + std::to_string(f.growth_number) + ": " + NumberText(f.growth) +
                    " in " + std::to_string(year_);
            for (const auto& [number, years] : grows_)
                if (number == f.growth_number) part += " (" + years + ")";
        }
        parts.push_back(part);
    }
    std::string text;
    for (size_t c = 0; c < parts.size(); ++c)
        text += parts.size() == 1
                    ? parts[c]
                    : (c ? "; category " : "category ") + std::to_string(c + 1) + ": " + parts[c];
    return text;
}

double DemandModel::Largest(int* node) const {
    // Each pair of patterns' largest factors once: categories share a few pairs.
    std::vector<double> pair_most(pairs_.size());
    for (size_t i = 0; i < pairs_.size(); ++i) {
        const PairNow f = PairFactors(int(i), nullptr);
        pair_most[i] = f.hour * f.day;
    }
    std::vector<double> most(size_t(junctions_), 0.0);
    for (const Cat& c : cats_) most[size_t(c.node)] += std::fabs(c.base) * pair_most[size_t(c.factors)];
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

const double* DemandModel::ValuesAt(int64_t t) const {
    if (t != values_time_ || values_.size() != cats_.size()) {
        if (t != factors_time_) FactorsAt(t);
        values_.resize(cats_.size());
        for (size_t i = 0; i < cats_.size(); ++i) values_[i] = Value(cats_[i]);
        values_time_ = t;
    }
    return values_.data();
}

void DemandModel::Sum(int64_t t, int categories, int first, int count, double* out) const {
    std::fill(out, out + count, 0.0);
    const double* values = ValuesAt(t);
    const size_t ranks = std::min(size_t(std::max(categories, 0)), rank_start_.size() - 1);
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
    const double* values = ValuesAt(t);
    const Cat* end = cats_.data() + rank_start_[size_t(c) + 1];
    const Cat* cat = cats_.data() + rank_start_[size_t(c)];
    if (first == 0 && count >= junctions_) {
        for (const double* v = values + rank_start_[size_t(c)]; cat != end; ++cat, ++v)
            out[cat->node] = float(*v);
        return;
    }
    for (cat = FirstFrom(cat, end, first); cat != end && cat->node < first + count; ++cat)
        out[cat->node - first] = float(values[cat - cats_.data()]);
}

int64_t DemandModel::NextChange(int64_t t) const {
    int64_t next = INT64_MAX;
    if (any_hour_) next = (t / step_ + 1) * step_;
    if (any_day_) next = std::min(next, (t / 86400 + 1) * 86400);
    return next;
}

}  // namespace qorsim
