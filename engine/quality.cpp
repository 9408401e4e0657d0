#include "engine/quality.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/elements.h"
#include "engine/quality_reactions.h"

namespace qorsim {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kSecondsPerDay = 86400.0;
// m3/s; less counts as standing water. A shut link still passes a trace through the
// solver's closed-link conductance, which must not count as a flow into a dead end.
constexpr double kMinFlow = 1e-7;
constexpr double kTurbulentRe = 2300;
constexpr double kStillRe = 1;  // below it the water counts as still for the wall's mass transfer
size_t& LetGoFrom() {
    static size_t bytes = 64 * 1024;
    return bytes;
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
    for (const Node& n : net.nodes)
        lo = std::min(lo, n.initial_quality), hi = std::max(hi, n.initial_quality);
    for (size_t i = 0; i < sources_.size(); ++i) {
        double least = 1, most = 1;
        if (pat_[i] >= 0)
            for (const double m : patterns_[size_t(pat_[i])])
                least = std::min(least, m), most = std::max(most, m);
        for (const double m : {least, most})
            lo = std::min(lo, sources_[i].concentration * m),
            hi = std::max(hi, sources_[i].concentration * m);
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
    // The rings give back what the interval left unused before the next solve, rather than
    // hold it through the hydraulics and the record until the next interval begins.
    for (Pipe& p : pipes_) p.segs.Fit();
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
    const bool started = started_, own_maps = own_maps_,
               shared_maps = kind_ == 1 && !own_maps_ && !has_limit_;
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

namespace {
// A node taken into the order is marked by a count that its remaining inflows cannot bring
// back to 0. A node's marks while it is planned: kListed once its steps are made, kSourced
// where it has a source, kGives where a link is drawn ahead of it.
constexpr int kTaken = std::numeric_limits<int>::min() / 2;
constexpr uint8_t kListed = 1, kSourced = 2, kGives = 4;
}  // namespace

// The order's state while the plan is made: each node's inflows not yet taken, the order so
// far and how much of it is taken, the nodes' marks.
struct QualityModel::Planning {
    std::vector<int> indegree, order;
    std::vector<uint8_t> listed;
    size_t taken = 0;
    uint32_t react = 0;  // kStepReacts where the analysis reacts
    // Takes node n into the order.
    void Take(int n) {
        order[taken++] = n;
        indegree[size_t(n)] = kTaken;
    }
};

size_t QualityModel::CountInflows(int* indegree) {
    const LinkRt* links = hyd_->links.data();
    const uint8_t* flows = flows_.data();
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
    return flowing;
}

// In line in FlowOrder, its only caller: called for every node of each plan.
[[gnu::always_inline]] inline uint32_t* QualityModel::PlanNode(int n, Planning& at, uint32_t* plan) {
    const int* inc_start = hyd_->inc_start.data();
    const int* inc_link = hyd_->inc_link.data();
    const LinkRt* links = hyd_->links.data();
    const uint8_t* flows = flows_.data();
    uint8_t* listed = at.listed.data();
    const size_t head = size_t(plan - plan_.data());
    *plan++ = uint32_t(n) << kStepShift | kStepHead | (listed[size_t(n)] & kSourced ? kStepSource : 0u);
    // Each link water enters or leaves the node by, those it enters by first; a pipe reacts
    // for a step when the first of its nodes in the order takes it: before water is drawn
    // from it or put into it, and before a node without inflow reads it.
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
            if (!(listed[size_t(up == n ? down : up)] & kListed)) step |= at.react;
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
        if (--at.indegree[size_t(down)] == 0) at.Take(down);
    }
    plan = std::copy(outs, out, plan);
    listed[size_t(n)] |= kListed;
    // The loops' part of the plan ends with the block of the last node giving water drawn
    // ahead of it.
    if (listed[size_t(n)] & kGives) [[unlikely]]
        loop_to_ = size_t(plan - plan_.data());
    return plan;
}

void QualityModel::FlowOrder() {
    // The order and the ways depend only on which way water runs in each link and on which
    // pipes pass it at once: kept while none of these changes.
    if (!order_stale_) return;
    order_stale_ = false;

    // Upstream nodes first, so that water entering a pipe in a step is there when its
    // downstream node draws from it; a loop of flows is entered at its lowest node.
    Planning at;
    at.indegree.assign(size_t(nn_), 0);
    const size_t flowing = CountInflows(at.indegree.data());
    at.order.resize(size_t(nn_));
    // A head for each node, each link water runs in twice (at the node it enters and the one
    // it leaves), the closing head.
    plan_.resize(size_t(nn_) + 2 * flowing + 1);
    uint32_t* plan = plan_.data();
    planned_ = hyd_->inc_link.size();
    at.listed.assign(size_t(nn_), 0);
    for (const auto& [node, source] : source_at_) at.listed[size_t(node)] = kSourced;
    at.react = kind_ == 1 || kind_ == 2 ? kStepReacts : 0u;
    ahead_.clear();
    loop_from_ = loop_to_ = 0;
    size_t next = 0, scan = 0;
    for (int n = 0; n < nn_; ++n)
        if (at.indegree[size_t(n)] == 0) at.Take(n);
    while (next < size_t(nn_)) {
        if (next == at.taken) {
            while (at.indegree[scan] < 0) ++scan;
            at.Take(int(scan));
        }
        plan = PlanNode(at.order[next++], at, plan);
    }
    *plan++ = kStepHead;  // the end
    plan_.resize(size_t(plan - plan_.data()));
    // The pipes the loops' nodes draw from or fill are kept while they settle.
    loop_pipes_.clear();
    for (size_t i = loop_from_; i < loop_to_; ++i)
        if (!(plan_[i] & kStepHead) && (plan_[i] & kStepParcels))
            loop_pipes_.push_back(plan_[i] >> kStepShift);
    std::sort(loop_pipes_.begin(), loop_pipes_.end());
    loop_pipes_.erase(std::unique(loop_pipes_.begin(), loop_pipes_.end()), loop_pipes_.end());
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
