#include "engine/quality.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/elements.h"

namespace qorsim {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kNoSource = -1e300;
// m3/s; less counts as standing water. A shut link still passes a trace through the
// solver's closed-link conductance, which must not count as a flow into a dead end.
constexpr double kMinFlow = 1e-7;
constexpr double kTurbulentRe = 2300;
constexpr double kStillRe = 1;  // below it the water counts as still for the wall's mass transfer
constexpr double kTracePercent = 100;
size_t& LetGoFrom() {
    static size_t bytes = 64 * 1024;
    return bytes;
}

// Exact step of dC/dt = alpha C + beta over dt: C' = e C + g.
void StepMap(double alpha, double beta, double dt, double* e, double* g) {
    if (alpha == 0) {
        *e = 1;
        *g = beta * dt;
    } else {
        *e = std::exp(alpha * dt);
        *g = beta * (*e - 1) / alpha;
    }
}

// The Sherwood number of the transfer to a pipe's wall at Reynolds number re, Schmidt number
// sc (and its cube root, the same for every pipe) and diameter over length dl. Laminar flow
// takes the developing-flow (entrance-length) correlation, which tends to the fully
// developed 3.65 in long pipes but is well above it in short ones; in nearly still water
// only diffusion carries the substance to the wall.
double Sherwood(double re, double sc, double cbrt_sc, double dl) {
    if (re >= kTurbulentRe) return 0.0149 * std::pow(re, 0.88) * cbrt_sc;
    if (re < kStillRe) return 2.0;
    const double y = dl * re * sc;
    return 3.65 + 0.0668 * y / (1 + 0.04 * std::pow(y, 2.0 / 3.0));
}

// dC/dt = w C + r(C) over a step dt, where the bulk term r moves C towards the limiting
// concentration cl at |k| |C - cl|, but only from the side the reaction works on: a decay
// (k < 0) above cl, a growth (k > 0) below it; beyond the limit r is 0, so a decay never
// raises water and a growth never lowers it. The right side is continuous in C, so the
// exact path crosses cl at most once; the maps of both sides are made once per step.
class LimitedReaction {
public:
    LimitedReaction(double k, double cl, double w, double dt) : k_(k), cl_(cl), dt_(dt) {
        const double m = -std::fabs(k);
        alpha_[0] = w, beta_[0] = 0;
        alpha_[1] = w + m, beta_[1] = -m * cl;
        for (int i = 0; i < 2; ++i) StepMap(alpha_[i], beta_[i], dt, &e_[i], &g_[i]);
    }
    double Step(double c) const {
        const int on = Active(c);
        const double c1 = e_[on] * c + g_[on];
        if (Active(c1) == on) return c1;
        // Crosses the limit: the time to reach it on this side, the rest on the other.
        const double a = alpha_[on], b = beta_[on];
        double t;
        if (a == 0) {
            t = (cl_ - c) / b;
        } else {
            const double fixed = -b / a;
            t = std::log((cl_ - fixed) / (c - fixed)) / a;
        }
        if (!(t > 0)) t = 0;
        if (!(t < dt_)) return cl_;
        double e, g;
        StepMap(alpha_[1 - on], beta_[1 - on], dt_ - t, &e, &g);
        return e * cl_ + g;
    }

private:
    int Active(double c) const { return k_ < 0 ? c > cl_ : c < cl_; }
    double k_, cl_, dt_;
    double alpha_[2], beta_[2], e_[2], g_[2];  // [0] the limit passed, [1] the bulk acting
};

// The inverse of the n x n matrix a (by rows) into *inv, by Gauss-Jordan elimination with
// the largest pivot of each column; false when a is singular.
bool Inverse(std::vector<double> a, size_t n, std::vector<double>* inv) {
    std::vector<double>& b = *inv;
    b.assign(n * n, 0.0);
    for (size_t i = 0; i < n; ++i) b[i * n + i] = 1;
    for (size_t c = 0; c < n; ++c) {
        size_t p = c;
        for (size_t r = c + 1; r < n; ++r)
            if (std::fabs(a[r * n + c]) > std::fabs(a[p * n + c])) p = r;
        if (!(std::fabs(a[p * n + c]) > 0)) return false;
        for (size_t j = 0; j < n; ++j) std::swap(a[c * n + j], a[p * n + j]), std::swap(b[c * n + j], b[p * n + j]);
        const double pivot = a[c * n + c];
        for (size_t j = 0; j < n; ++j) a[c * n + j] /= pivot, b[c * n + j] /= pivot;
        for (size_t r = 0; r < n; ++r) {
            const double m = a[r * n + c];
            if (r == c || m == 0) continue;
            for (size_t j = 0; j < n; ++j) a[r * n + j] -= m * a[c * n + j], b[r * n + j] -= m * b[c * n + j];
        }
    }
    return std::all_of(b.begin(), b.end(), [](double x) { return std::isfinite(x); });
}
}  // namespace

size_t LetGoBytes() {
    return LetGoFrom();
}

// KEEP-UNUSED: the engine's tests compare runs that let every such array go with runs that
// keep them.
void SetLetGoBytes(size_t bytes) {
    LetGoFrom() = bytes;
}

double QualityBalance::RelativeError() const {
    const double residual = initial + in - out - reacted - stored;
    const double scale =
        std::max({std::fabs(initial) + std::fabs(in), std::fabs(out) + std::fabs(stored), 1e-12});
    return residual / scale;
}

QualityModel::QualityModel(const EngineSettings& settings, Report* report) : st_(settings), report_(report) {}

bool QualityModel::Prepare(const Network& net, const std::vector<char>& storage) {
    const Quality& q = net.quality;
    if (net.nodes.size() >= kMostPlanned || net.links.size() >= kMostPlanned) {
        report_->Error("the network has too many nodes or links for a water quality analysis");
        return false;
    }
    kind_ = q.kind;
    nn_ = int(net.nodes.size());
    nj_ = net.junctions;
    storage_ = storage;
    storage_.resize(net.tanks.size(), 0);
    initial_.resize(size_t(nn_));
    for (int n = 0; n < nn_; ++n) initial_[size_t(n)] = net.nodes[size_t(n)].initial_quality;
    tank_initial_.assign(initial_.begin() + nj_, initial_.end());
    nu_ = net.options.viscosity > 0 ? net.options.viscosity : 1.31e-6;
    diffusivity_ = q.diffusivity > 0 ? q.diffusivity : 1.21e-9;
    pattern_step_ = net.patterns.step_seconds > 0 ? net.patterns.step_seconds : 3600;
    PrepareSteps(q);
    PrepareSources(net);
    tol_ = MergeTolerance(net);
    PreparePipes(net);
    PrepareValues(q, net.tanks.size());
    PrepareBounds(net);
    balance_ = QualityBalance{};
    started_ = false;
    now_ = st_.start;
    description_ = MakeDescription(net);
    return true;
}

void QualityModel::PrepareSteps(const Quality& q) {
    const int64_t hstep = st_.hydraulic_step > 0 ? st_.hydraulic_step : 3600;
    step_ = st_.quality_step > 0 ? st_.quality_step : std::min<int64_t>(300, hstep);
    if (step_ > hstep) {
        report_->Warning(st_.start, "the quality time step " + ClockText(step_) +
                                        " is longer than the hydraulic time step; " + ClockText(hstep) +
                                        " used");
        step_ = hstep;
    }
    min_travel_ = std::max<int64_t>(0, st_.minimum_travel);
    limit_ = std::min(st_.segments > 0 ? st_.segments : 100, kMostSegments);
    limiting_ = q.limiting;
    has_limit_ = kind_ == 1 && std::fabs(q.limiting + 99) > 1e-6;

    trace_ = -1;
    if (kind_ == 3) {
        if (q.trace_node >= 0 && q.trace_node < nn_)
            trace_ = q.trace_node;
        else
            report_->Warning(st_.start, "the trace node does not exist; every node traces 0 %");
    }
}

void QualityModel::PrepareSources(const Network& net) {
    const Quality& q = net.quality;
    sources_ = q.sources;
    pat_.assign(q.sources.size(), -1);
    patterns_.clear();
    source_at_.clear();
    for (size_t i = 0; i < q.sources.size(); ++i) {
        const QualitySource& s = q.sources[i];
        if (s.node < 0 || s.node >= nn_) {
            report_->Warning(st_.start, "a quality source names a node that does not exist; skipped");
            continue;
        }
        // Only a chemical takes its sources' values (SourceValue).
        if (kind_ == 1) source_at_.emplace_back(s.node, int(i));
        if (s.pattern == 0) continue;
        for (const auto& [number, values] : q.patterns)
            if (number == s.pattern && !values.empty()) {
                pat_[i] = int(patterns_.size());
                patterns_.push_back(values);
                break;
            }
        if (pat_[i] < 0)
            report_->Warning(st_.start, "concentration pattern " + std::to_string(s.pattern) + " of source " +
                                            net.nodes[size_t(s.node)].name +
                                            " does not exist; a constant concentration is used");
    }
    // By node; a later entry for the same node wins.
    std::stable_sort(source_at_.begin(), source_at_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t kept = 0;
    for (const auto& entry : source_at_) {
        if (kept > 0 && source_at_[kept - 1].first == entry.first)
            source_at_[kept - 1] = entry;
        else
            source_at_[kept++] = entry;
    }
    source_at_.resize(kept);
}

void QualityModel::PreparePipes(const Network& net) {
    const size_t nl = net.links.size();
    pipes_.clear();
    pipes_.resize(nl);
    flows_.assign(nl, 0);
    bulks_.clear();
    bulk_.clear();
    wall_kw_.clear();
    wall_rate_.clear();
    e_maps_.clear();
    e_own_.clear();
    volume_.assign(nl, 0);
    bool walls = false;
    for (size_t k = 0; k < nl; ++k) {
        const Link& l = net.links[k];
        if (!IsPipe(l.kind) || l.diameter <= 0 || l.length <= 0) continue;
        const double d = l.diameter / 1000.0;
        volume_[k] = float(kPi * d * d / 4 * l.length);
        if (!(volume_[k] > 0)) continue;
        flows_[k] = kHasVolume;
        if (kind_ != 1) continue;
        bulks_.push_back(float(l.bulk / kSecondsPerDay));
        walls = walls || float(l.wall / kSecondsPerDay) != 0;
    }
    // A chemical's pipes share their maps over a quality step, one for each bulk
    // coefficient, unless a pipe has a wall reaction, whose map follows its flow, or there
    // are more coefficients than an entry can name: then each pipe has its own.
    std::sort(bulks_.begin(), bulks_.end());
    bulks_.erase(std::unique(bulks_.begin(), bulks_.end()), bulks_.end());
    own_maps_ = walls || bulks_.size() > kOwnMap;
    if (own_maps_) bulks_.clear();
    bulks_.shrink_to_fit();  // it held a coefficient for every pipe
    if (own_maps_) {
        bulk_.assign(nl, 0.0f);
        e_own_.assign(nl, 1.0);
    }
    e_at_.assign(kind_ == 1 && !own_maps_ && bulks_.size() > 1 ? nl : 0, 0);  // else all 0
    owing_.clear();
    if (walls) wall_kw_.assign(nl, 0.0f);
    wall_size_.assign(walls ? nl : 0, {0.0, 0.0});
    if (walls && has_limit_) wall_rate_.assign(nl, 0.0f);
    for (size_t k = 0; k < nl && kind_ == 1; ++k) {
        if (!HasVolume(k)) continue;
        const float bulk = float(net.links[k].bulk / kSecondsPerDay);
        if (own_maps_)
            bulk_[k] = bulk;
        else if (!e_at_.empty())
            e_at_[k] = uint16_t(std::lower_bound(bulks_.begin(), bulks_.end(), bulk) - bulks_.begin());
        if (walls) {
            wall_kw_[k] = float(net.links[k].wall / kSecondsPerDay);
            wall_size_[k] = {net.links[k].diameter / 1000.0, net.links[k].length};
        }
    }
    order_stale_ = true;
}

void QualityModel::PrepareValues(const Quality& q, size_t nt) {
    value_.assign(size_t(nn_), 0);
    for (int n = 0; n < nn_; ++n) {
        double v = initial_[size_t(n)];
        if (n >= nj_ && !storage_[size_t(n - nj_)]) v = ReservoirValue(n, st_.start);
        v = std::max(v, SourceValue(n, st_.start));
        if (n == trace_) v = kTracePercent;
        value_[size_t(n)] = v;
    }
    tank_v_.assign(nt, 0);
    tank_c_.assign(nt, 0);
    tank_alpha_.assign(nt, 0);
    tank_beta_.assign(nt, 0);
    tank_limited_.assign(nt, 0);
    for (size_t i = 0; i < nt; ++i) {
        const int n = nj_ + int(i);
        tank_c_[i] = storage_[i] ? initial_[size_t(n)] : value_[size_t(n)];
        if (n == trace_) tank_c_[i] = kTracePercent;
        if (kind_ == 1) {
            double k = q.global_bulk;
            for (const auto& [node, c] : q.tank_bulk)
                if (node == n) k = c;
            k /= kSecondsPerDay;
            (has_limit_ ? tank_limited_[i] : tank_alpha_[i]) = k;
        } else if (kind_ == 2) {
            tank_beta_[i] = 1.0 / kSecondsPerHour;
        }
    }
}

void QualityModel::PrepareBounds(const Network& net) {
    // Mixing keeps every value between the least and the highest it is mixed from.
    double lo = 0, hi = 0;  // outside water is clean, new, untraced
    for (const Node& n : net.nodes) lo = std::min(lo, n.initial_quality), hi = std::max(hi, n.initial_quality);
    for (size_t i = 0; i < sources_.size(); ++i) {
        double least = 1, most = 1;
        if (pat_[i] >= 0)
            for (const double m : patterns_[size_t(pat_[i])]) least = std::min(least, m), most = std::max(most, m);
        for (const double m : {least, most})
            lo = std::min(lo, sources_[i].concentration * m), hi = std::max(hi, sources_[i].concentration * m);
    }
    if (kind_ == 3) hi = std::max(hi, kTracePercent);
    // A reaction may carry a value towards its limit, beyond it where it grows; age grows.
    bool grows = kind_ == 2;
    if (kind_ == 1) {
        grows = grows || net.quality.global_bulk > 0 || net.quality.global_wall > 0;
        for (const Link& l : net.links) grows = grows || l.bulk > 0 || l.wall > 0;
        for (const auto& [node, k] : net.quality.tank_bulk) grows = grows || k > 0;
        if (has_limit_) lo = std::min(lo, limiting_), hi = std::max(hi, limiting_);
    }
    least_value_ = lo;
    most_value_ = grows ? HUGE_VAL : hi;
}

double QualityModel::MergeTolerance(const Network& net) const {
    // Water joins a pipe's last parcel when the two differ by less than a tenth of the last
    // digit a result is read to (a hundredth of a mg/l, an hour, a percent): joined water
    // then stays true to those digits, yet a slow decay or a slowly changing node no longer
    // leaves a parcel per quality step in every pipe. A weak chemical, whose strongest
    // concentration at the start or from a source is below 1 mg/l, is held to a thousandth
    // of that.
    if (kind_ != 1) return 1e-3;
    double scale = 0;
    for (const Node& n : net.nodes) scale = std::max(scale, std::fabs(n.initial_quality));
    for (size_t i = 0; i < sources_.size(); ++i) {
        double most = 1;
        if (pat_[i] >= 0)
            for (const double m : patterns_[size_t(pat_[i])]) most = std::max(most, std::fabs(m));
        scale = std::max(scale, std::fabs(sources_[i].concentration) * most);
    }
    // A concentration is read to the hundredth of a mg/l however strong the source.
    return scale > 0 ? 1e-3 * std::min(scale, 1.0) : 1e-9;
}

double QualityModel::Multiplier(int source, int64_t t) const {
    if (pat_[size_t(source)] < 0) return 1;
    const std::vector<double>& p = patterns_[size_t(pat_[size_t(source)])];
    const int64_t i = (std::max<int64_t>(t, 0) / pattern_step_) % int64_t(p.size());
    return p[size_t(i)];
}

int QualityModel::SourceOf(int n) const {
    const auto at = std::lower_bound(source_at_.begin(), source_at_.end(), n,
                                     [](const std::pair<int, int>& e, int node) { return e.first < node; });
    return at != source_at_.end() && at->first == n ? at->second : -1;
}

double QualityModel::SourceValue(int n, int64_t t) const {
    const int s = source_at_.empty() ? -1 : SourceOf(n);
    if (s < 0) return kNoSource;
    return sources_[size_t(s)].concentration * Multiplier(s, t);
}

double QualityModel::ReservoirValue(int n, int64_t t) const {
    if (kind_ == 2) return 0;
    if (n == trace_) return kTracePercent;
    const double s = SourceValue(n, t);
    return s > kNoSource ? s : tank_initial_[size_t(n - nj_)];
}

double QualityModel::NodeValue(int n) const {
    if (n >= nj_) return storage_[size_t(n - nj_)] ? tank_c_[size_t(n - nj_)] : ReservoirValue(n, now_);
    return value_[size_t(n)];
}

size_t QualityModel::Segments() const {
    size_t s = 0;
    for (const Pipe& p : pipes_) s += p.segs.size();
    return s;
}

std::pair<double, double> QualityModel::PipeRange(size_t k) const {
    std::pair<double, double> r{1e300, -1e300};
    const Pipe& p = pipes_[k];
    for (size_t i = 0; i < p.segs.size(); ++i) {
        const double v = Actual(p, p.segs[i].s);
        r = {std::min(r.first, v), std::max(r.second, v)};
    }
    return r;
}

std::string QualityModel::MakeDescription(const Network& net) const {
    std::string d = "Water quality: ";
    const Quality& q = net.quality;
    if (kind_ == 1)
        d += "chemical " + (q.chemical.empty() ? std::string("(no name)") : q.chemical) + " in mg/l";
    else if (kind_ == 2)
        d += "age in hours";
    else if (kind_ == 3)
        d += "trace from " + (trace_ >= 0 ? net.nodes[size_t(trace_)].name : std::string("(none)")) + " in %";
    else
        return d + "none";
    d += "; quality step " + ClockText(step_) + ", minimum travel time " + std::to_string(min_travel_) +
         " s, at most " + std::to_string(limit_) + " segments a pipe";
    if (kind_ == 1) {
        d += "; bulk " + NumberText(q.global_bulk) + " /day, wall " + NumberText(q.global_wall) + " m/day, ";
        d += has_limit_ ? "limiting concentration " + NumberText(limiting_) + " mg/l"
                        : "no limiting concentration";
        d += ", diffusivity " + NumberText(q.diffusivity) + " m2/s; " + std::to_string(q.sources.size()) +
             " source(s)";
    }
    return d;
}

std::string QualityModel::InflowText(int kind) {
    switch (kind) {
        case 1:
            return "an external inflow (negative demand) carries its node's source concentration, else 0 "
                   "mg/l";
        case 2:
            return "an external inflow (negative demand) is new water, age 0";
        case 3:
            return "an external inflow (negative demand) carries 0 %, 100 % at the trace node";
        default:
            return "none";
    }
}

std::string QualityModel::BalanceText() const {
    if (kind_ != 1) return "";
    const QualityBalance& b = balance_;
    char buf[240];
    std::snprintf(buf, sizeof buf,
                  "Mass balance of the chemical (g): initial %.6g, in %.6g, out %.6g, reacted %.6g, stored "
                  "%.6g, unaccounted %.3g %%",
                  b.initial, b.in, b.out, b.reacted, b.stored, 100 * b.RelativeError());
    return buf;
}

void QualityModel::Advance(const HydraulicModel& hyd, const std::vector<double>& volumes, int64_t t0,
                           int64_t t1) {
    if (kind_ < 1 || kind_ > 3) return;
    // The ways follow the model's incidence lists: made anew for another model.
    if (hyd_ != &hyd || planned_ != hyd.inc_link.size()) order_stale_ = true;
    hyd_ = &hyd;
    // Equal steps over the interval: parcels of one interval then all age alike.
    const int64_t steps = (t1 - t0 + step_ - 1) / step_;
    const double dt = steps > 0 ? double(t1 - t0) / double(steps) : 0.0;
    SetInterval(hyd, volumes, dt);
    if (!started_) Start();
    FlowOrder();
    for (int64_t i = 0; i < steps; ++i) {
        ReactStill(dt);
        Transport(t0 + int64_t(std::floor(double(i) * dt)), dt);
    }
    balance_.stored = StoredMass();
    now_ = t1;
    // What only the steps read goes until the next interval where it is large, so that it
    // is not held while the hydraulics solve; small, it stays rather than churn the heap.
    if (steps_.size() * sizeof(double) >= LetGoBytes()) std::vector<double>().swap(steps_);
    // The plan too, made again by the next interval.
    if (plan_.capacity() * sizeof(uint32_t) >= LetGoBytes()) {
        std::vector<uint32_t>().swap(plan_);
        order_stale_ = true;
    }
}

[[gnu::always_inline]] inline double QualityModel::Rate(size_t k, double q, double sc, double cbrt_sc) {
    // Towards a limit the bulk reaction is not linear in the value: such a pipe reacts
    // parcel by parcel and keeps the identity map.
    const double alpha = has_limit_ ? 0 : bulk_[k];
    if (wall_kw_.empty() || wall_kw_[k] == 0) return alpha;
    // Wall demand limited by the transfer to the wall: kf from the Sherwood number.
    const double kw = wall_kw_[k];
    const auto [d, length] = wall_size_[k];
    const double area = kPi * d * d / 4;
    const double re = std::fabs(q) / area * d / nu_;
    const double kf = Sherwood(re, sc, cbrt_sc, d / length) * diffusivity_ / d;
    const double rate = 4.0 / d * kw * kf / (std::fabs(kw) + kf);
    if (!wall_rate_.empty()) wall_rate_[k] = float(rate);
    return alpha + rate;
}

void QualityModel::SetInterval(const HydraulicModel& hyd, const std::vector<double>& volumes, double dt) {
    const double sc = nu_ / diffusivity_, cbrt_sc = std::cbrt(sc);
    // One block, so that where it is large the heap maps it apart and gives it back whole.
    steps_.resize(pipes_.size() + size_t(nj_));
    vol_ = steps_.data();
    drawn_ = vol_ + pipes_.size();
    std::fill(drawn_, drawn_ + nj_, 0.0);
    // The maps over a step: age's increase, the shared maps of a chemical's pipes.
    double e = 1;
    StepMap(0, kind_ == 2 ? 1.0 / kSecondsPerHour : 0.0, dt, &e, &g_);
    e_maps_.resize(bulks_.size());
    for (size_t i = 0; i < bulks_.size(); ++i) StepMap(has_limit_ ? 0 : bulks_[i], 0, dt, &e_maps_[i], &e);
    // The last map a pipe of its own made, for the next with the same coefficients.
    double last_alpha = 0, last_e = 1;
    bool made = false, changed = false;
    // The run's settings and the arrays, held apart from the pipes the loop writes.
    const int nj = nj_;
    const bool started = started_, own_maps = own_maps_, shared_maps = kind_ == 1 && !own_maps_ && !has_limit_;
    const bool ages = kind_ == 2;
    const int64_t min_travel = min_travel_;
    const LinkRt* links = hyd.links.data();
    double* vol = vol_;
    double* drawn = drawn_;
    uint8_t* flows = flows_.data();
    Pipe* pipes = pipes_.data();
    const float* bulks = bulks_.data();
    const uint16_t* e_at = e_at_.empty() ? nullptr : e_at_.data();
    for (size_t k = 0, nl = pipes_.size(); k < nl; ++k) {
        const LinkRt& l = links[k];
        double q = hyd.Closed(l) ? 0.0 : l.q;
        if (std::fabs(q) < kMinFlow) q = 0;
        vol[k] = std::fabs(q) * dt;
        if (l.from < nj) drawn[size_t(l.from)] -= q;
        if (l.to < nj) drawn[size_t(l.to)] += q;
        const uint8_t was = flows[k];
        uint8_t f = was & kHasVolume, own = was & (kDirBack | kOwes);
        if (f) {
            Pipe& p = pipes[k];
            if (started && q != 0 && (q > 0) != !(own & kDirBack)) {
                p.segs.Reverse();
                own ^= kDirBack;
            }
            p.segs.Fit();
            if (min_travel > 0 && q != 0 && VolumeOf(k) / std::fabs(q) < double(min_travel)) f |= kInstant;
            double alpha = 0;  // a chemical's dC/dt = alpha C (per s)
            if (own_maps) {
                alpha = Rate(k, q, sc, cbrt_sc);
                if (!made || alpha != last_alpha) {
                    StepMap(alpha, 0, dt, &last_e, &e);
                    last_alpha = alpha, made = true;
                }
                e_own_[k] = last_e;
            } else if (shared_maps) {
                alpha = bulks[e_at ? e_at[k] : 0];
            }
            if (ages || alpha != 0) own |= kReacts;
        }
        f |= q > 0 ? kForward : q < 0 ? kBackward : 0;
        changed = changed || (was & kWayBits) != f;
        flows[k] = f | own;
    }
    for (int n = 0; n < nj; ++n) drawn[n] *= dt;
    order_stale_ = order_stale_ || changed;
    // The hydraulics keep the tanks' volumes; a level held at a limit may differ slightly
    // from what the flows gave, and the hydraulics win.
    for (size_t i = 0; i < tank_v_.size() && i < volumes.size(); ++i)
        if (storage_[i]) tank_v_[i] = std::max(volumes[i], 0.0);
}

void QualityModel::Start() {
    for (size_t k = 0; k < pipes_.size(); ++k) {
        if (!HasVolume(k)) continue;
        Pipe& p = pipes_[k];
        const Ends l = EndsOf(k);
        flows_[k] = uint8_t((flows_[k] & (kWayBits | kReacts)) | (WayOf(k) < 0 ? kDirBack : 0));
        const int down = DirOf(k) > 0 ? l.to : l.from;
        double c = initial_[size_t(down)];
        if (down == trace_) c = kTracePercent;
        p.segs.clear();
        const Seg seg{VolumeOf(k), float(c)};
        p.segs.push_back(seg, size_t(limit_) + 1);
        p.map = kind_ == 2 ? 0 : 1;
        p.sum_vs = double(seg.v) * seg.s;
    }
    owing_.clear();
    balance_.initial = StoredMass();
    started_ = true;
    // The pipes' volumes are read again only by an age's mass and the minimum travel time.
    if (kind_ != 2 && min_travel_ <= 0) std::vector<float>().swap(volume_);
    std::vector<double>().swap(initial_);  // the tanks keep theirs
}

void QualityModel::FlowOrder() {
    // The order and the ways depend only on which way water runs in each link and on which
    // pipes pass it at once: kept while none of these changes.
    if (!order_stale_) return;
    order_stale_ = false;

    // Upstream nodes first, so that water entering a pipe in a step is there when its
    // downstream node draws from it; a loop of flows is entered at its lowest node.
    const int* inc_start = hyd_->inc_start.data();
    const int* inc_link = hyd_->inc_link.data();
    const LinkRt* links = hyd_->links.data();
    const uint8_t* flows = flows_.data();
    std::vector<int> indegree(size_t(nn_), 0);
    standing_.clear();
    size_t flowing = 0;
    for (size_t k = 0; k < flows_.size(); ++k) {
        const uint8_t f = flows[k];
        if (f & kForward)
            ++indegree[size_t(links[k].to)], ++flowing;
        else if (f & kBackward)
            ++indegree[size_t(links[k].from)], ++flowing;
        else if (f & kHasVolume)
            standing_.push_back(int(k));
    }
    // A node taken into the order is marked by a count that its remaining inflows cannot
    // bring back to 0. Every node is taken once.
    constexpr int kTaken = std::numeric_limits<int>::min() / 2;
    std::vector<int> order(static_cast<size_t>(nn_));
    size_t taken = 0;
    // A head for each node, each link water runs in twice (at the node it enters and the one
    // it leaves), the closing head.
    plan_.resize(size_t(nn_) + 2 * flowing + 1);
    uint32_t* plan = plan_.data();
    planned_ = hyd_->inc_link.size();
    // kListed once a node's steps are made; kGives: a link is drawn ahead of it.
    std::vector<uint8_t> listed(size_t(nn_), 0);
    constexpr uint8_t kListed = 1, kSourced = 2, kGives = 4;
    for (const auto& [node, source] : source_at_) listed[size_t(node)] = kSourced;
    const uint32_t react = kind_ == 1 || kind_ == 2 ? kStepReacts : 0u;
    ahead_.clear();
    loop_from_ = loop_to_ = 0;
    size_t next = 0, scan = 0;
    for (int n = 0; n < nn_; ++n)
        if (indegree[size_t(n)] == 0) order[taken++] = n, indegree[size_t(n)] = kTaken;
    while (next < size_t(nn_)) {
        if (next == taken) {
            while (indegree[scan] < 0) ++scan;
            order[taken++] = int(scan);
            indegree[scan] = kTaken;
        }
        const int n = order[next++];
        const size_t head = size_t(plan - plan_.data());
        *plan++ = uint32_t(n) << kStepShift | kStepHead | (listed[size_t(n)] & kSourced ? kStepSource : 0u);
        // Each link water enters or leaves the node by, those it enters by first; a pipe
        // reacts for a step when the first of its nodes in the order takes it: before water
        // is drawn from it or put into it, and before a node without inflow reads it.
        const int first = inc_start[n], end = inc_start[n + 1];
        if (outs_.size() < size_t(end - first)) outs_.resize(size_t(end - first));
        uint32_t* const outs = outs_.data();
        uint32_t* out = outs;
        for (int p = first; p < end; ++p) {
            const int k = inc_link[p];
            const uint8_t f = flows[k];
            if (!(f & (kForward | kBackward))) continue;
            const LinkRt& l = links[k];
            const bool forward = f & kForward;
            const int up = forward ? l.from : l.to, down = forward ? l.to : l.from;
            if (up != n && down != n) continue;
            uint32_t step = uint32_t(k) << kStepShift | (up == n ? kStepOut : 0u);
            if ((f & (kHasVolume | kInstant)) == kHasVolume) {
                step |= kStepParcels;
                if (!(listed[size_t(up == n ? down : up)] & kListed)) step |= react;
            }
            if (up != n) {
                if (!(listed[size_t(up)] & kListed)) [[unlikely]] {  // drawn before its upstream node: a loop
                    if (ahead_.empty()) loop_from_ = head;
                    ahead_.push_back(uint32_t(k));
                    listed[size_t(up)] |= kGives;
                }
                *plan++ = step;
                continue;
            }
            *out++ = step;
            if (--indegree[size_t(down)] == 0) {
                order[taken++] = down;
                indegree[size_t(down)] = kTaken;
            }
        }
        plan = std::copy(outs, out, plan);
        listed[size_t(n)] |= kListed;
        // The loops' part of the plan ends with the block of the last node giving water
        // drawn ahead of it.
        if (listed[size_t(n)] & kGives) [[unlikely]] loop_to_ = size_t(plan - plan_.data());
    }
    *plan++ = kStepHead;  // the end
    plan_.resize(size_t(plan - plan_.data()));
    // The pipes the loops' nodes draw from or fill are kept while they settle.
    loop_pipes_.clear();
    for (size_t i = loop_from_; i < loop_to_; ++i)
        if (!(plan_[i] & kStepHead) && (plan_[i] & kStepParcels)) loop_pipes_.push_back(plan_[i] >> kStepShift);
    std::sort(loop_pipes_.begin(), loop_pipes_.end());
    loop_pipes_.erase(std::unique(loop_pipes_.begin(), loop_pipes_.end()), loop_pipes_.end());
}

// The work of every pipe in every step, made in place in the loops that call it.
// Mode: the analysis (Mode & 3: 1 chemical, 2 age, 3 trace) and its reactions, fixed for the
// loops of a run.
template <int Mode>
[[gnu::always_inline]] inline void QualityModel::ReactPipe(Pipe& p, size_t k, double dt) {
    constexpr int Kind = Mode & 3;
    if (p.segs.empty()) return;
    const float bulk = !(Mode & kLimitedMode) ? 0.0f
                       : (Mode & kOwnMode)    ? bulk_[k]
                                              : bulks_[(Mode & kOneMapMode) ? 0 : e_at_[k]];
    if (bulk != 0) {
        const LimitedReaction r(bulk, limiting_, wall_rate_.empty() ? 0.0f : wall_rate_[k], dt);
        double change = 0;
        for (size_t i = 0; i < p.segs.size(); ++i) {
            Seg& s = p.segs[i];
            const float c = float(r.Step(s.s));
            change += double(s.v) * (double(c) - s.s);
            s.s = c;
        }
        p.sum_vs += change;
        balance_.reacted -= change;
        return;
    }
    if (!(flows_[k] & kReacts)) return;
    if constexpr (Kind == 2) {
        p.map += g_;  // age: the mass balance is a chemical's alone
    } else {
        const double before = p.map * p.sum_vs;  // PipeMass
        p.map *= (Mode & kOwnMode) ? e_own_[k] : e_maps_[(Mode & kOneMapMode) ? 0 : e_at_[k]];  // over the step
        balance_.reacted += before - p.map * p.sum_vs;
    }
    // Stored values are single precision: the map is folded into them before it takes
    // their digits (a value far above or below its stored one, an age far past it).
    if constexpr (Kind == 2) {
        if (std::fabs(p.map) > 1e3) Renormalise(p);
    } else {
        // |map| outside [1e-12, 1e12] in one test: the magnitudes of doubles order as their
        // bits do; a NaN, whose bits lie past the range too, is left as it is.
        constexpr uint64_t kLow = std::bit_cast<uint64_t>(1e-12), kHigh = std::bit_cast<uint64_t>(1e12);
        const uint64_t magnitude = std::bit_cast<uint64_t>(p.map) & ~(uint64_t(1) << 63);
        if (magnitude - kLow > kHigh - kLow && !std::isnan(p.map)) Renormalise(p);
    }
}

template <int Mode>
[[gnu::always_inline]] inline double QualityModel::Pull(Pipe& p, double volume, double* taken) {
    constexpr int Kind = Mode & 3;
    double got = 0, sv = 0;
    while (!p.segs.empty() && got < volume) {
        Seg& s = p.segs.front();
        const double need = volume - got;
        if (s.v <= need) {
            got += s.v;
            sv += double(s.v) * s.s;
            p.segs.pop_front();
        } else {
            // The rest keeps its volume to single precision: a rounding far below any volume
            // that matters, and the water taken keeps its own value.
            s.v = float(s.v - need);
            got += need;
            sv += need * s.s;
        }
    }
    // A trace's map is 1 throughout.
    const double mass = Kind == 2 ? sv + p.map * got : Kind == 3 ? sv : p.map * sv;
    *taken = got;
    p.sum_vs = p.segs.empty() ? 0 : p.sum_vs - sv;
    return mass;
}

template <int Mode>
[[gnu::always_inline]] inline void QualityModel::Push(Pipe& p, double volume, double value) {
    constexpr int Kind = Mode & 3;
    if (volume <= 0) return;
    const double s = Kind == 2 ? value - p.map : Kind == 3 ? value : value / p.map;
    // Water like the last parcel joins it. The sum follows the rounded parcels, so that the
    // mass the pipe gives back is the mass it was given.
    const auto actual = [&p](double stored) {
        return Kind == 2 ? stored + p.map : Kind == 3 ? stored : p.map * stored;
    };
    bool join = !p.segs.empty() && std::fabs(actual(p.segs.back().s) - value) <= tol_;
    if constexpr ((Mode & kSettleMode) != 0) {
        // Joined or not as in the first walk: the values the loop settles on then vary
        // smoothly with the values water is drawn ahead at.
        if (settling_)
            joins_.push_back(join);
        else if (join_next_ < joins_.size())
            join = joins_[join_next_++] && !p.segs.empty();
    }
    if (join) {
        Seg& last = p.segs.back();
        const double v = double(last.v) + volume;
        const Seg joined{float(v), float((double(last.v) * last.s + volume * s) / v)};
        p.sum_vs += double(joined.v) * joined.s - double(last.v) * last.s;
        last = joined;
    } else {
        const Seg seg{float(volume), float(s)};
        p.segs.push_back(seg, size_t(limit_) + 1);
        if (p.segs.size() > size_t(limit_)) {
            Reduce(p);
            return;
        }
        p.sum_vs += double(seg.v) * seg.s;
    }
}

template <int Mode>
void QualityModel::ReactOutflows(const uint32_t* outs, double dt) {
    constexpr uint32_t kAll = kStepParcels | kStepReacts;
    for (; !(*outs & kStepHead); ++outs)
        if ((*outs & kAll) == kAll) {
            const size_t link = *outs >> kStepShift;
            ReactPipe<Mode>(pipes_[link], link, dt);
        }
}

template <int Mode>
[[gnu::always_inline]] inline const uint32_t* QualityModel::Draw(const uint32_t* step, double dt,
                                                                  double* v_in, double* m_in) {
    for (uint32_t w; !((w = *step) & (kStepHead | kStepOut)); ++step) {
        const size_t link = w >> kStepShift;
        const double vol = vol_[link];
        double m;
        if (w & kStepParcels) {
            Pipe& pipe = pipes_[link];
            if (w & kStepReacts) ReactPipe<Mode>(pipe, link, dt);
            double taken = 0;
            m = Pull<Mode>(pipe, vol, &taken);
            // Water the pipe has not got yet comes from the upstream node as it is now.
            if (taken < vol) {  // drawn before its upstream node filled it: a loop
                m += (vol - taken) * UpstreamValue(link);
                Owe(link) += float(vol - taken);
            }
        } else {  // it passes at once
            m = vol * UpstreamValue(link);
        }
        *v_in += vol;
        *m_in += m;
    }
    return step;
}

template <int Mode>
[[gnu::always_inline]] inline double QualityModel::JunctionValue(int n, double v_in, double m_in, double src,
                                                                 const uint32_t* outs, double dt,
                                                                 bool* reacted) {
    constexpr int Kind = Mode & 3;
    const double d = drawn_[size_t(n)];
    if (d < 0) {  // water entering from outside the network: new, and clean but for a source
        const double ext = -d;
        const double c = src > kNoSource ? src : 0.0;
        v_in += ext;
        m_in += ext * c;
        balance_.in += ext * c;
    }
    double mixed;
    if (v_in > 0) {
        mixed = m_in / v_in;
    } else {
        ReactOutflows<Mode>(outs, dt);
        *reacted = true;
        mixed = StandingValue(n);
    }
    double value = mixed;
    if (src > value) value = src;
    if (Kind == 3 && n == trace_) value = kTracePercent;
    const double withdrawn = d > 0 ? d : 0.0;
    if (v_in > 0 && value != mixed) balance_.in += (value - mixed) * (OutVolume(outs) + withdrawn);
    balance_.out += value * withdrawn;
    return value;
}

template <int Mode>
[[gnu::always_inline]] inline const uint32_t* QualityModel::Fill(const uint32_t* step, double value, double dt,
                                                                  bool reacted) {
    const uint32_t react = reacted ? 0u : kStepReacts;
    for (uint32_t w; !((w = *step) & kStepHead); ++step) {
        if (!(w & kStepParcels)) continue;
        const size_t link = w >> kStepShift;
        Pipe& pipe = pipes_[link];
        if (w & react) ReactPipe<Mode>(pipe, link, dt);
        double vol = vol_[link];
        if (flows_[link] & kOwes) {
            float& owed = *Owing(link);
            if (owed > 0) {
                const double x = std::min(double(owed), vol);
                owed = float(owed - x);
                vol -= x;
            }
            if (!(owed > 0)) Paid(link);
        }
        Push<Mode>(pipe, vol, value);
    }
    return step;
}

void QualityModel::ReactStill(double dt) {
    if (kind_ != 1 && kind_ != 2) return;
    // Only a chemical (1) or the age (2) reacts: ModeOf() is never 3 here.
    WithMode([&](auto mode) { ReactStandingPipes<mode.value>(dt); });
    for (size_t i = 0; i < tank_c_.size(); ++i) {
        if (!storage_[i] || nj_ + int(i) == trace_) continue;
        double c;
        if (tank_limited_[i] != 0) {
            c = LimitedReaction(tank_limited_[i], limiting_, 0, dt).Step(tank_c_[i]);
        } else {
            double e, g;
            StepMap(tank_alpha_[i], tank_beta_[i], dt, &e, &g);
            c = e * tank_c_[i] + g;
        }
        balance_.reacted += tank_v_[i] * (tank_c_[i] - c);
        tank_c_[i] = c;
    }
    if (kind_ != 1) balance_.reacted = 0;
}

template <int Mode>
void QualityModel::ReactStandingPipes(double dt) {
    for (const int k : standing_) ReactPipe<Mode>(pipes_[size_t(k)], size_t(k), dt);
}

void QualityModel::Transport(int64_t t, double dt) {
    WithMode([&](auto mode) { Move<mode.value>(t, dt); });
}

template <int Mode>
void QualityModel::Move(int64_t t, double dt) {
    const uint32_t* const begin = plan_.data();
    const uint32_t* const end = begin + plan_.size() - 1;  // at the closing head
    if (ahead_.empty() || !Ahead()) {
        Walk<Mode>(begin, end, t, dt);
        return;
    }
    Walk<Mode>(begin, begin + loop_from_, t, dt);
    SettleLoops<Mode>(t, dt);
    Walk<Mode>(begin + loop_to_, end, t, dt);
}

template <int Mode>
void QualityModel::Walk(const uint32_t* step, const uint32_t* end, int64_t t, double dt) {
    while (step != end) {
        const uint32_t head = *step++;
        const int n = int(head >> kStepShift);
        double v_in = 0, m_in = 0;
        const uint32_t* outs = Draw<Mode>(step, dt, &v_in, &m_in);
        const double src = head & kStepSource ? SourceValue(n, t) : kNoSource;
        bool reacted = false;  // the pipes water leaves by, reacted before the node read them
        const double value = n < nj_ ? JunctionValue<Mode>(n, v_in, m_in, src, outs, dt, &reacted)
                                     : TankValue(n, v_in, m_in, src, OutVolume(outs), t);
        value_[size_t(n)] = value;
        step = Fill<Mode>(outs, value, dt, reacted);
    }
}

bool QualityModel::Ahead() {
    // The nodes giving water drawn ahead of them in this step: through a link passing it at
    // once, or a pipe drawn beyond what it holds (as Pull takes it).
    givers_.clear();
    for (const uint32_t k : ahead_) {
        if ((flows_[k] & (kHasVolume | kInstant)) == kHasVolume) {
            const Parcels& segs = pipes_[k].segs;
            double held = 0;
            for (size_t i = 0; i < segs.size() && held < vol_[k]; ++i) held += segs[i].v;
            if (!(held < vol_[k])) continue;
        }
        const Ends l = EndsOf(k);
        givers_.push_back(uint32_t(WayOf(k) > 0 ? l.from : l.to));
    }
    std::sort(givers_.begin(), givers_.end());
    givers_.erase(std::unique(givers_.begin(), givers_.end()), givers_.end());
    return !givers_.empty();
}

template <int Mode>
void QualityModel::WalkLoops(const std::vector<double>& values, int64_t t, double dt, std::vector<double>* misses) {
    // Water drawn ahead of a node takes the node's value as it stands (UpstreamValue): the
    // last step's in the first walk, then the values tried.
    if (settling_) {
        joins_.clear();
    } else {
        RestoreLoops();
        for (size_t i = 0; i < givers_.size(); ++i) value_[givers_[i]] = values[i];
    }
    join_next_ = 0;
    Walk<Mode | kSettleMode>(plan_.data() + loop_from_, plan_.data() + loop_to_, t, dt);
    misses->resize(givers_.size());
    for (size_t i = 0; i < givers_.size(); ++i) (*misses)[i] = value_[givers_[i]] - values[i];
}

template <int Mode>
void QualityModel::SettleLoops(int64_t t, double dt) {
    // The values water drawn ahead is taken at, u, give the values its upstream nodes give it
    // at, w(u): w is affine in pieces (a source raising a node, a reaction meeting its limit
    // begin another) and grows with u, more slowly, so that f(u) = w(u) - u falls. Its root
    // is sought within the values the run can hold; the walk that settles, or else the
    // closest, stays.
    KeepLoops();
    const size_t n = givers_.size();
    std::vector<double> u(n), f;
    for (size_t i = 0; i < n; ++i) u[i] = value_[givers_[i]];
    settling_ = true;
    WalkLoops<Mode>(u, t, dt, &f);
    settling_ = false;
    LoopWalks walks{u, f};
    if (!walks.Settled()) {
        const auto walk = [&](const std::vector<double>& u, std::vector<double>* fu) {
            WalkLoops<Mode>(u, t, dt, fu);
            walks.Took(u, *fu);
        };
        if (n == 1)
            SettleOne(walks, walk);
        else
            SettleSeveral(walks, walk);
        if (!walks.LastBest()) WalkLoops<Mode>(walks.best, t, dt, &f);
    }
}

bool QualityModel::LoopWalks::Took(const std::vector<double>& u, const std::vector<double>& f) {
    ++count;
    double off = 0, scale = 0;
    for (size_t i = 0; i < u.size(); ++i) {
        off = std::max(off, std::fabs(f[i]));
        scale = std::max({scale, std::fabs(u[i]), std::fabs(u[i] + f[i])});
    }
    last_best = off < least;
    if (last_best) least = off, least_scale = scale, best = u;
    return Settled();
}

template <typename WalkFn>
void QualityModel::SettleOne(LoopWalks& walks, const WalkFn& walk) {
    // One loop: secant steps from the first walk until walks fall on either side of the
    // root, then Brent's method between them (secants and inverse quadratics, halving the
    // span where they would not shrink it enough).
    std::vector<double> x{walks.best[0]}, fx(1);
    double a = x[0], fa = walks.first[0], b = a, fb = fa;
    double h = -1;  // the inverse slope: the first step u + f
    while (!walks.Done()) {
        x[0] = std::clamp(a - h * fa, least_value_, most_value_);
        if (x[0] == a) return;
        walk(x, &fx);
        if (walks.Settled()) return;
        if ((fx[0] > 0) != (fa > 0)) {
            b = x[0], fb = fx[0];
            break;
        }
        if (fx[0] != fa) h = (x[0] - a) / (fx[0] - fa);
        a = x[0], fa = fx[0];
    }
    if (walks.Done()) return;
    double c = a, fc = fa, d = b - a, e = d;
    while (!walks.Done()) {
        if ((fb > 0) == (fc > 0)) c = a, fc = fa, e = d = b - a;
        if (std::fabs(fc) < std::fabs(fb)) a = b, b = c, c = a, fa = fb, fb = fc, fc = fa;
        const double tol = 1e-12 * std::max(walks.least_scale, std::fabs(b)), m = (c - b) / 2;
        if (std::fabs(m) <= tol) return;
        if (std::fabs(e) >= tol && std::fabs(fa) > std::fabs(fb)) {
            const double s = fb / fa;
            double p, q;
            if (a == c) {
                p = 2 * m * s, q = 1 - s;
            } else {
                const double qa = fa / fc, r = fb / fc;
                p = s * (2 * m * qa * (qa - r) - (b - a) * (r - 1));
                q = (qa - 1) * (r - 1) * (s - 1);
            }
            if (p > 0) q = -q;
            p = std::fabs(p);
            if (2 * p < std::min(3 * m * q - std::fabs(tol * q), std::fabs(e * q))) {
                e = d, d = p / q;
            } else {
                d = m, e = d;
            }
        } else {
            d = m, e = d;
        }
        a = b, fa = fb;
        b += std::fabs(d) > tol ? d : (m > 0 ? tol : -tol);
        x[0] = b;
        walk(x, &fx);
        fb = fx[0];
    }
}

template <typename WalkFn>
void QualityModel::SettleSeveral(LoopWalks& walks, const WalkFn& walk) {
    // Several: Newton's method, f's slopes measured by a walk with each unknown moved a
    // little, so that on one piece the first step lands on the root. While steps more than
    // halve f, Broyden's update keeps the slopes; else they are measured again where the
    // step landed (another piece).
    const size_t n = walks.best.size();
    constexpr double kNudge = 1e-4;
    std::vector<double> u = walks.best, f = walks.first, u1(n), f1(n), uj(n), fj(n), slopes(n * n), h(n * n),
                        step(n), hy(n), sh(n);
    double base = walks.least;
    bool measure = true;
    while (!walks.Done()) {
        if (measure) {
            const double nudge = kNudge * std::max(walks.least_scale, base);
            for (size_t j = 0; j < n && !walks.Done(); ++j) {
                uj = u;
                uj[j] += f[j] < 0 ? -nudge : nudge;
                walk(uj, &fj);
                for (size_t i = 0; i < n; ++i) slopes[i * n + j] = (fj[i] - f[i]) / (uj[j] - u[j]);
            }
            if (walks.Done() || !Inverse(slopes, n, &h)) return;
            measure = false;
        }
        for (size_t i = 0; i < n; ++i) {
            double s = 0;
            for (size_t j = 0; j < n; ++j) s -= h[i * n + j] * f[j];
            u1[i] = std::clamp(u[i] + s, least_value_, most_value_);
            step[i] = u1[i] - u[i];
        }
        walk(u1, &f1);
        if (walks.Settled()) return;
        double off = 0;
        for (const double x : f1) off = std::max(off, std::fabs(x));
        if (off <= base / 2) {
            // Broyden's update of the inverse slopes h, so that h (f1 - f) = u1 - u.
            double d = 0;
            for (size_t i = 0; i < n; ++i) {
                hy[i] = sh[i] = 0;
                for (size_t j = 0; j < n; ++j) {
                    hy[i] += h[i * n + j] * (f1[j] - f[j]);
                    sh[i] += step[j] * h[j * n + i];
                }
            }
            for (size_t i = 0; i < n; ++i) d += sh[i] * (f1[i] - f[i]);
            if (std::fabs(d) > 0) {
                for (size_t i = 0; i < n; ++i)
                    for (size_t j = 0; j < n; ++j) h[i * n + j] += (step[i] - hy[i]) * sh[j] / d;
            } else {
                measure = true;
            }
        } else {
            measure = true;
        }
        base = off;
        u.swap(u1);
        f.swap(f1);
    }
}

void QualityModel::KeepLoops() {
    kept_segs_.clear();
    kept_counts_.clear();
    kept_.clear();
    for (const uint32_t k : loop_pipes_) {
        const Pipe& p = pipes_[k];
        kept_counts_.push_back(uint32_t(p.segs.size()));
        for (size_t i = 0; i < p.segs.size(); ++i) kept_segs_.push_back(p.segs[i]);
        kept_.push_back(p.map);
        kept_.push_back(p.sum_vs);
    }
    for (size_t i = loop_from_; i < loop_to_; ++i)
        if (plan_[i] & kStepHead) kept_.push_back(value_[plan_[i] >> kStepShift]);
    kept_.insert(kept_.end(), tank_v_.begin(), tank_v_.end());
    kept_.insert(kept_.end(), tank_c_.begin(), tank_c_.end());
    kept_owing_ = owing_;
    kept_balance_ = balance_;
}

void QualityModel::RestoreLoops() {
    const Seg* seg = kept_segs_.data();
    const double* kept = kept_.data();
    for (size_t i = 0; i < loop_pipes_.size(); ++i) {
        Pipe& p = pipes_[loop_pipes_[i]];
        p.segs.clear();
        for (uint32_t j = 0; j < kept_counts_[i]; ++j) p.segs.push_back(*seg++, size_t(limit_) + 1);
        p.map = *kept++;
        p.sum_vs = *kept++;
    }
    for (size_t i = loop_from_; i < loop_to_; ++i)
        if (plan_[i] & kStepHead) value_[plan_[i] >> kStepShift] = *kept++;
    for (double& v : tank_v_) v = *kept++;
    for (double& c : tank_c_) c = *kept++;
    for (const auto& [k, owed] : owing_) flows_[k] &= uint8_t(~kOwes);
    owing_ = kept_owing_;
    for (const auto& [k, owed] : owing_) flows_[k] |= kOwes;
    balance_ = kept_balance_;
}

double QualityModel::TankValue(int n, double v_in, double m_in, double src, double v_out, int64_t t) {
    const size_t i = size_t(n - nj_);
    if (!storage_[i]) {
        balance_.out += m_in;
        const double value = ReservoirValue(n, t);
        tank_c_[i] = value;
        balance_.in += value * v_out;
        return value;
    }
    double value = MixTank(i, v_in, m_in, v_out);
    if (n == trace_) tank_c_[i] = value = kTracePercent;
    if (src > value) {
        balance_.in += (src - value) * v_out;
        value = src;
    }
    return value;
}

double QualityModel::OutVolume(const uint32_t* outs) const {
    double v = 0;
    for (; !(*outs & kStepHead); ++outs) v += vol_[*outs >> kStepShift];
    return v;
}

double QualityModel::StandingValue(int n) const {
    // No water arrives: the node holds what stands in its pipes' ends beside it, which ages
    // and reacts like any other water.
    double v = 0, m = 0;
    const std::vector<int>& inc_start = hyd_->inc_start;
    for (int p = inc_start[size_t(n)]; p < inc_start[size_t(n) + 1]; ++p) {
        const int k = hyd_->inc_link[size_t(p)];
        if (!HasVolume(size_t(k))) continue;
        const Pipe& pipe = pipes_[size_t(k)];
        if (pipe.segs.empty()) continue;
        const Ends l = EndsOf(size_t(k));
        const bool downstream_end = (DirOf(size_t(k)) > 0 ? l.to : l.from) == n;
        const Seg& seg = downstream_end ? pipe.segs.front() : pipe.segs.back();
        v += seg.v;
        m += double(seg.v) * Actual(pipe, seg.s);
    }
    return v > 0 ? m / v : value_[size_t(n)];
}

double QualityModel::MixTank(size_t i, double v_in, double m_in, double v_out) {
    // Complete mixing with steady inflow and outflow over the step, solved exactly:
    // V dC/dt = Qin (Cin - C) with V = V0 + (Qin - Qout) t. The outflow takes the mass that
    // the balance leaves over, so no mass is made or lost whatever the step.
    const double v0 = tank_v_[i], c0 = tank_c_[i];
    const double v1 = std::max(v0 + v_in - v_out, 0.0);
    double c1 = c0;
    if (v_in > 0) {
        const double cin = m_in / v_in;
        constexpr double kTiny = 1e-9;
        if (v0 <= kTiny || v1 <= kTiny)
            c1 = cin;
        else if (std::fabs(v_in - v_out) <= 1e-12 * v0)
            c1 = cin + (c0 - cin) * std::exp(-v_in / v0);
        else
            c1 = cin + (c0 - cin) * std::pow(v0 / v1, v_in / (v_in - v_out));
    }
    const double out_mass = v0 * c0 + m_in - v1 * c1;
    tank_v_[i] = v1;
    tank_c_[i] = c1;
    return v_out > 0 ? out_mass / v_out : c1;
}

void QualityModel::Reduce(Pipe& p) {
    // Merge the most alike neighbours, down to nine tenths of the limit so that the work
    // is spread over several steps.
    const size_t n = p.segs.size();
    const size_t target = size_t(std::max(1, limit_ - std::max(1, limit_ / 10)));
    if (n <= target) return;
    std::vector<Seg>& segs = scratch_;
    segs.resize(n);
    for (size_t i = 0; i < n; ++i) segs[i] = p.segs[i];
    const size_t merges = n - target;
    pick_.resize(n - 1);
    for (size_t i = 0; i + 1 < n; ++i) pick_[i] = i;
    auto key = [&](size_t i) { return std::fabs(segs[i].s - segs[i + 1].s); };
    std::nth_element(pick_.begin(), pick_.begin() + std::ptrdiff_t(merges - 1), pick_.end(),
                     [&](size_t x, size_t y) {
                         const double kx = key(x), ky = key(y);
                         if (kx != ky) return kx < ky;
                         return segs[x].v + segs[x + 1].v < segs[y].v + segs[y + 1].v;
                     });
    join_.assign(n, 0);
    for (size_t j = 0; j < merges; ++j) join_[pick_[j]] = 1;
    merged_.clear();
    Seg cur = segs[0];
    for (size_t i = 0; i + 1 < n; ++i) {
        const Seg& nx = segs[i + 1];
        if (join_[i]) {
            const double v = double(cur.v) + nx.v;
            cur.s = v > 0 ? float((double(cur.v) * cur.s + double(nx.v) * nx.s) / v) : nx.s;
            cur.v = float(v);
        } else {
            merged_.push_back(cur);
            cur = nx;
        }
    }
    merged_.push_back(cur);
    p.segs.Assign(merged_, size_t(limit_) + 1);
    p.sum_vs = 0;
    for (const Seg& s : merged_) p.sum_vs += double(s.v) * s.s;
}

namespace {
// The entry of link k in a list of (link, volume) by link, or where it goes.
template <typename List>
auto EntryOf(List& list, size_t k) {
    return std::lower_bound(list.begin(), list.end(), uint32_t(k),
                            [](const std::pair<uint32_t, float>& e, uint32_t link) { return e.first < link; });
}
}  // namespace

float* QualityModel::Owing(size_t k) const {
    return const_cast<float*>(&EntryOf(owing_, k)->second);
}

float& QualityModel::Owe(size_t k) {
    if (!(flows_[k] & kOwes)) {
        owing_.insert(EntryOf(owing_, k), {uint32_t(k), 0.0f});
        flows_[k] |= kOwes;
    }
    return *Owing(k);
}

void QualityModel::Paid(size_t k) {
    owing_.erase(EntryOf(owing_, k));
    flows_[k] &= uint8_t(~kOwes);
}

void QualityModel::Renormalise(Pipe& p) {
    p.sum_vs = 0;
    for (size_t i = 0; i < p.segs.size(); ++i) {
        Seg& s = p.segs[i];
        s.s = float(Actual(p, s.s));
        p.sum_vs += double(s.v) * s.s;
    }
    p.map = kind_ == 2 ? 0 : 1;
}

void QualityModel::Ring::Grow(size_t most) {
    Resize(std::min(size_t(cap_) + std::max<size_t>(cap_ / 8, 2), std::max<size_t>(most, size_t(n_) + 1)));
}

void QualityModel::Ring::Resize(size_t cap) {
    // The heap hands out its blocks in steps of two parcels with one parcel's room taken by
    // its own header: an odd count fills the block.
    cap |= 1;
    std::unique_ptr<Seg[]> buf(new Seg[cap]);
    for (uint32_t i = 0; i < n_; ++i) buf[i] = buf_[Wrap(head_ + i)];
    buf_ = std::move(buf);
    cap_ = uint32_t(cap);
    head_ = 0;
}

void QualityModel::Parcels::Assign(const std::vector<Seg>& segs, size_t most) {
    clear();
    for (const Seg& s : segs) push_back(s, most);
}

void QualityModel::Ring::Reverse() {
    for (size_t i = 0, j = n_ - (n_ > 0); i < j; ++i, --j) std::swap((*this)[i], (*this)[j]);
}

void QualityModel::Parcels::Reverse() {
    if (n_ < 2) return;
    std::swap(first_, last_);
    mid_.Reverse();
}

double QualityModel::StoredMass() const {
    double m = 0;
    for (const Pipe& p : pipes_)
        if (!p.segs.empty()) m += PipeMass(p, size_t(&p - pipes_.data()));
    for (size_t i = 0; i < tank_c_.size(); ++i)
        if (storage_[i]) m += tank_v_[i] * tank_c_[i];
    return m;
}

}  // namespace qorsim
