// A simulation's run over its period: demands at each time, the solves and the rules that
// act on them, tanks filling and draining to the next event, warnings, a record at each
// report time; or the same replayed from a hydraulics file.
#include "engine/simulation.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/link_laws.h"
#include "engine/packed.h"
#include "engine/results_file.h"

namespace qorsim {

namespace {
constexpr double kLevelTol = 0.00015;  // m, a tank within it of a limit is at the limit
// A level is a head less a ground level, each read to four decimals or in single precision:
// within this of a condition's value it cannot be told from the value (m).
constexpr double kConditionTol = 0.0001;
constexpr int kMaxRuleRounds = 10;

// The junctions with a demand whose head lies below their ground (a negative pressure): two
// at a time, each true comparison a lane of all ones, that is -1.
#if defined(__x86_64__) && defined(__GNUC__)
// Four at a time where the processor runs AVX, each true comparison 1.0 into a lane's sum
// (exact: the sums stay far below 2^53).
__attribute__((target("avx"))) int CountBelowGroundAvx(const double* demand, const double* head,
                                                         const double* ground, int nj) {
    const __m256d zero = _mm256_setzero_pd(), tol = _mm256_set1_pd(1e-6), one = _mm256_set1_pd(1.0);
    __m256d lanes = zero;
    int n = 0;
    for (; n + 4 <= nj; n += 4) {
        const __m256d wants = _mm256_cmp_pd(_mm256_loadu_pd(demand + n), zero, _CMP_NEQ_UQ);
        const __m256d below = _mm256_cmp_pd(_mm256_loadu_pd(head + n),
                                            _mm256_sub_pd(_mm256_loadu_pd(ground + n), tol), _CMP_LT_OS);
        lanes = _mm256_add_pd(lanes, _mm256_and_pd(_mm256_and_pd(wants, below), one));
    }
    alignas(32) double sums[4];
    _mm256_store_pd(sums, lanes);
    int count = int(sums[0]) + int(sums[1]) + int(sums[2]) + int(sums[3]);
    for (; n < nj; ++n) count += int((demand[n] != 0) & (head[n] < ground[n] - 1e-6));
    return count;
}
#endif
int CountBelowGround(const double* demand, const double* head, const double* ground, int nj) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (packed::avx) return CountBelowGroundAvx(demand, head, ground, nj);
#endif
    int n = 0, count = 0;
#if defined(__SSE2__)
    const __m128d zero = _mm_setzero_pd(), tol = _mm_set1_pd(1e-6);
    __m128i lanes = _mm_setzero_si128();
    for (; n + 2 <= nj; n += 2) {
        const __m128d wants = _mm_cmpneq_pd(_mm_loadu_pd(demand + n), zero);
        const __m128d below = _mm_cmplt_pd(_mm_loadu_pd(head + n), _mm_sub_pd(_mm_loadu_pd(ground + n), tol));
        lanes = _mm_sub_epi64(lanes, _mm_castpd_si128(_mm_and_pd(wants, below)));
    }
    int64_t sums[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums), lanes);
    count = int(sums[0] + sums[1]);
#endif
    for (; n < nj; ++n) count += int((demand[n] != 0) & (head[n] < ground[n] - 1e-6));
    return count;
}
}  // namespace

namespace {
SolveWatcher& Watcher() {
    static SolveWatcher watcher;
    return watcher;
}
}  // namespace

// KEEP-UNUSED: the engine's tests check every solve through it.
void SetSolveWatcher(SolveWatcher watcher) {
    Watcher() = std::move(watcher);
}

ReportTimes MakeReportTimes(const EngineSettings& s) {
    ReportTimes r;
    const int64_t stop = std::max(s.stop, s.start);
    r.start = std::max(s.report_start < 0 ? s.start : s.report_start, s.start);
    r.step = s.report_step > 0 ? s.report_step : (s.hydraulic_step > 0 ? s.hydraulic_step : 3600);
    if (r.start > stop) r.start = stop;
    r.count = int((stop - r.start) / r.step) + 1;
    return r;
}

Simulation::Simulation(const Network& net, const EngineSettings& settings, Report* report)
    : net_(net), st_(settings), report_(report) {}

Simulation::~Simulation() = default;

std::vector<double> Simulation::TankVolumes() const {
    std::vector<double> v;
    v.reserve(tanks_.size());
    for (const TankRt& tank : tanks_) v.push_back(tank.volume);
    return v;
}

void Simulation::SetDemands(int64_t t) {
    // No factor changes before the next pattern step or day: the demands stand.
    if (t >= demands_from_ && t < demands_until_) return;
    demands_from_ = t;
    demands_until_ = demand_->NextChange(t);
    double* demand = model_.demand.data();
    const int nj = model_.nj;
    if (LetsGo(size_t(nj) * sizeof(double))) {
        // The sums are not kept for the record, which makes them again: made in place.
        demand_->Sum(t, INT_MAX, 0, nj, demand);
        for (int n = 0; n < nj; ++n) demand[n] /= kSecondsPerHour;
        solver_.DemandsChanged();
        return;
    }
    demand_sum_.resize(size_t(nj));
    const double* sum = demand_sum_.data();
    demand_->Sum(t, INT_MAX, 0, nj, demand_sum_.data());
    // Apart, the divisions go two or four at a time.
    for (int n = 0; n < nj; ++n) demand[n] = sum[n] / kSecondsPerHour;
    solver_.DemandsChanged();
}

bool Simulation::ApplyRule(const Rule& r, bool dry) {
    if (r.target_is_tank) {
        const int ti = TankOfNode(r.target);
        if (ti < 0) return false;  // a junction named by TANK: nothing to act on
        TankRt& tank = tanks_[size_t(ti)];
        char& iso = model_.isolated[size_t(tank.node)];
        if (r.setting == SettingKind::kClosed || r.setting == SettingKind::kOpen) {
            char want = r.setting == SettingKind::kClosed;
            if (iso == want) return false;
            if (!dry) {
                iso = want;
                solver_.NodeChanged(tank.node);
            }
            return true;
        }
        double level = r.value;
        if (tank.storage) level = std::clamp(level, tank.geo.min_level, tank.geo.max_level);
        if (std::fabs(model_.head[size_t(tank.node)] - level) < 1e-9) return false;
        if (!dry) {
            model_.head[size_t(tank.node)] = level;
            if (tank.storage) tank.volume = tank.geo.Volume(level);
        }
        return true;
    }
    LinkRt& l = model_.links[size_t(r.target)];
    bool closed = l.user_closed;
    double speed = SpeedOf(l), setting = SettingOf(l);
    const bool num = r.setting == SettingKind::kValue;
    switch (l.kind) {
        case LinkKind::kPump:
            speed = r.setting == SettingKind::kOpen ? 1.0 : r.setting == SettingKind::kClosed ? 0.0 : r.value;
            if (speed < 0) speed = 0;
            closed = speed <= 0;
            // Closing a pump that stands closed changes no flow: not an action, no new step.
            if (closed && model_.Closed(l)) {
                if (!dry && !l.user_closed) {
                    KeepBeforeRules(r.target);
                    l.user_closed = true;
                }
                return false;
            }
            break;
        case LinkKind::kPrv:
        case LinkKind::kPsv:
        case LinkKind::kPbv:
        case LinkKind::kFcv:
        case LinkKind::kTcv:
            closed = r.setting == SettingKind::kClosed;
            if (num) {
                setting = r.value;
                if (l.kind == LinkKind::kFcv) setting /= kSecondsPerHour;
                if (l.kind == LinkKind::kPbv) setting /= head_factor_;
            }
            break;
        default:
            closed = r.setting == SettingKind::kClosed || (num && r.value == 0);
            break;
    }
    const bool change = closed != l.user_closed || speed != SpeedOf(l) || setting != SettingOf(l);
    if (!change || dry) return change;
    KeepBeforeRules(r.target);
    const bool reopened = l.user_closed && !closed;
    l.user_closed = closed;
    if (!IsPipe(l.kind)) l.speed = speed, l.setting = setting;
    if (IsValve(l.kind) && l.kind != LinkKind::kTcv && !closed) l.state = LinkState::kActive;
    if (reopened) {
        l.state = IsValve(l.kind) && l.kind != LinkKind::kTcv ? LinkState::kActive : LinkState::kOpen;
        if (l.kind == LinkKind::kPump && l.curve)
            l.q = 0.5 * CurveMaxFlow(*l.curve) * speed;
        else if (std::fabs(l.q) < 1e-9)
            l.q = RuleArea(r.target) * 0.03;
    }
    return true;
}

bool Simulation::EvaluateConditions(int64_t t, bool before_solve) {
    acting_.clear();
    for (const Rule& r : rules_) {
        if (r.kind != RuleKind::kCondition) continue;
        // Before the solve only the levels of tanks and reservoirs are known: the solve
        // holds them.
        if (before_solve && !(r.cond_on_node && model_.Fixed(r.cond_element))) continue;
        double value, tol = 0;
        if (r.cond_on_node) {
            const int n = r.cond_element;
            value = model_.head[size_t(n)] - model_.ground[size_t(n)];
            // A level that cannot be told from the value has reached it.
            tol = kConditionTol;
        } else {
            const LinkRt& l = model_.links[size_t(r.cond_element)];
            value = model_.Closed(l) ? 0.0 : l.q * kSecondsPerHour;
        }
        const bool holds = r.below ? value < r.threshold + tol : value > r.threshold - tol;
        if (holds && ApplyRule(r, false)) acting_.push_back(&r);
    }
    (void)t;
    return SettleRules();
}

void Simulation::KeepBeforeRules(int link) {
    for (const auto& kept : rule_before_)
        if (kept.first == link) return;
    rule_before_.emplace_back(link, model_.links[size_t(link)]);
}

bool Simulation::SettleRules() {
    // A link the round's rules left holding what it held before it (one shut it, a later one
    // opened it again; or it stood shut as a pump that cannot deliver the head, and a rule
    // opened it) stands as the last solve left it, its state and flow too: nothing to solve
    // again for.
    unchanged_.clear();
    for (const auto& [k, before] : rule_before_) {
        LinkRt& l = model_.links[size_t(k)];
        if (l.user_closed == before.user_closed && SpeedOf(l) == SpeedOf(before) &&
            SettingOf(l) == SettingOf(before)) {
            l = before;
            unchanged_.push_back(k);
        } else {
            solver_.LinkChanged(k);
        }
    }
    rule_before_.clear();
    bool changed = false;
    for (const Rule* r : acting_) {
        if (!r->target_is_tank &&
            std::find(unchanged_.begin(), unchanged_.end(), r->target) != unchanged_.end())
            continue;
        changed = true;
        if (st_.status >= 1) report_->Line("    rule " + std::to_string(r->index) + " acts: " + r->text);
    }
    acting_.clear();
    return changed;
}

bool Simulation::SolveOnce(int64_t t) {
    SolveOutcome o = solver_.Solve(solver_settings_);
    ++solves_;
    total_iterations_ += o.iterations;
    search_trials_ += o.search_trials;
    if (o.failed) {
        report_->Error("t=" + ClockText(t) + ": the hydraulic equations could not be solved");
        for (const std::string& line : HeldBack(t, o)) report_->Line("    " + line);
        return false;
    }
    if (Watcher()) Watcher()(t, model_, o, solver_settings_);
    if (o.no_balance) {
        unconverged_ = true;
        std::vector<std::string> lines;
        const std::string why = ShortZone(t, o, &lines);
        report_->LimitedWarning("balance", t, "no balance: " + why, 10, lines);
    } else if (o.states_unsettled) {
        unconverged_ = true;
        report_->LimitedWarning("converge", t,
                                "no convergence after " + TrialsText(o) +
                                    ": the heads settled, but a link's state and the heads it leads "
                                    "to ask each other's opposite (told below)",
                                10);
    } else if (o.rounding_off.first >= 0) {
        unconverged_ = true;
        const int n = o.rounding_off.first;
        report_->LimitedWarning("converge", t,
                                "no convergence after " + TrialsText(o) +
                                    ": the heads lie too far apart for the flow accuracy (junction " +
                                    model_.node_names[size_t(n)] + " at " +
                                    NumberText(model_.head[size_t(n)]) + " m balances only within " +
                                    NumberText(o.rounding_off.second * kSecondsPerHour) + " m3/h)",
                                10);
    } else if (!o.converged) {
        unconverged_ = true;
        report_->LimitedWarning("converge", t,
                                "no convergence after " + TrialsText(o) +
                                    " (flow change " + std::to_string(o.max_dq * kSecondsPerHour) +
                                    " m3/h, head change " + std::to_string(o.max_dh) + " m)",
                                10, HeldBack(t, o));
    }
    if (o.heads_bounded)
        report_->LimitedWarning("bounded", t,
                                "heads of the unsettled solution lay outside the range of the sources and "
                                "were brought back within it");
    for (const std::string& c : o.contradictions) report_->LimitedWarning("state", t, "link " + c);
    if (st_.status >= 1) {
        report_->Line(ClockText(t) + (o.converged ? "  balanced after " : "  not balanced after ") +
                      TrialsText(o));
        for (const auto& c : o.changes) report_->Line("    " + c);
    }
    if (st_.status >= 2)
        report_->Line("    flow change " + std::to_string(o.max_dq * kSecondsPerHour) +
                      " m3/h, head change " + std::to_string(o.max_dh) + " m");
    return true;
}

bool Simulation::DynamicRules(int64_t t) {
    // Percentage rules: the link carries a share of another link's flow.
    bool any_pct = false;
    for (const Rule& r : rules_) any_pct |= r.kind == RuleKind::kPercentage;
    if (any_pct) {
        for (int round = 0; round < 20; ++round) {
            double change = 0;
            for (const Rule& r : rules_) {
                if (r.kind != RuleKind::kPercentage) continue;
                LinkRt& l = model_.links[size_t(r.target)];
                const LinkRt& ref = model_.links[size_t(r.other)];
                const double want = model_.Closed(ref) ? 0.0 : ref.q * r.value / 100.0;
                double& forced_q = model_.forced_q[size_t(r.target)];
                change = std::max(change, std::fabs(want - forced_q) + (l.forced ? 0.0 : 1.0));
                l.forced = true;
                forced_q = want;
                solver_.LinkChanged(r.target);
            }
            if (change <= solver_settings_.qacc) break;
            if (!SolveOnce(t)) return false;
        }
    }
    // Dynamic rules: the pump speed that gives the node its pressure, by secant steps.
    for (const Rule& r : rules_) {
        if (r.kind != RuleKind::kDynamic) continue;
        LinkRt& pump = model_.links[size_t(r.target)];
        const int node = r.other;
        auto pressure = [&]() {
            return model_.head[size_t(node)] - model_.ground[size_t(node)] - r.threshold;
        };
        auto run = [&](double s) -> double {
            pump.speed = s;
            pump.user_closed = s <= 0;
            solver_.LinkChanged(r.target);
            if (s > 0 && std::fabs(pump.q) < 1e-9 && pump.curve) pump.q = 0.5 * CurveMaxFlow(*pump.curve) * s;
            pump.state = LinkState::kOpen;
            if (!SolveOnce(t)) return NAN;
            return pressure();
        };
        double s0 = pump.user_closed ? 0.0 : pump.speed, f0 = pressure();
        if (std::fabs(f0) < 0.001) continue;
        double s1 = std::clamp(s0 + (f0 > 0 ? -0.1 : 0.1), 0.0, 1.0);
        double f1 = run(s1);
        for (int it = 0; it < 20 && std::isfinite(f1) && std::fabs(f1) >= 0.001; ++it) {
            double s2 = f1 != f0 ? s1 - f1 * (s1 - s0) / (f1 - f0) : s1;
            s2 = std::clamp(s2, 0.0, 1.0);
            if (std::fabs(s2 - s1) < 1e-6) break;
            s0 = s1, f0 = f1, s1 = s2;
            f1 = run(s1);
        }
        if (!std::isfinite(f1)) return false;
        if (std::fabs(f1) >= 0.01)
            report_->LimitedWarning("dynamic" + std::to_string(r.index), t,
                                    "rule " + std::to_string(r.index) +
                                        ": the pump cannot hold the pressure at " +
                                        model_.node_names[size_t(node)]);
    }
    return true;
}

bool Simulation::SolveAt(int64_t t) {
    // A rule on a tank's level acts before the solve of its time, as it would after it: the
    // solve does not move that level.
    EvaluateConditions(t, true);
    if (!SolveOnce(t)) return false;
    for (int round = 0; round < kMaxRuleRounds; ++round) {
        const bool ruled = EvaluateConditions(t, false);
        if (!HoldTanks() && !ruled) break;
        if (!SolveOnce(t)) return false;
    }
    if (!DynamicRules(t)) return false;
    CheckWarnings(t);
    return true;
}

double Simulation::HeldLevel(const TankValve& v) const {
    const TankGeometry& geo = tanks_[v.tank].geo;
    const double level = model_.links[v.link].setting;
    return level > geo.min_level + kLevelTol && level < geo.max_level - kLevelTol ? level : NAN;
}

bool Simulation::HoldTanks() {
    bool changed = false;
    // Flows within the flow accuracy of each other are one to the solve.
    const double tol = solver_settings_.qacc;
    for (TankValve& v : tank_valves_) {
        LinkRt& l = model_.links[v.link];
        const int node = tanks_[v.tank].node, other = v.sign > 0 ? l.from : l.to;
        const bool at = std::fabs(model_.head[size_t(node)] - HeldLevel(v)) <= kLevelTol && !l.user_closed &&
                        !model_.isolated[size_t(node)] && !model_.isolated[size_t(other)];
        const double net = model_.NetInflow(node);
        double want;
        if (v.held) {
            const double q = model_.Closed(l) ? 0.0 : model_.forced_q[v.link];
            want = q - v.sign * net;
            // Water passes it only from the higher head: where the head beyond it lets none
            // through, or the tank asks more than it passed open, it stands open by its own
            // rule and the tank leaves the setting.
            const double beyond = model_.head[size_t(other)] - model_.head[size_t(node)];
            const bool against = q > 0 && !model_.CutOff(other) && v.sign * beyond <= 0;
            if (!at || against || want > v.most + tol) {
                LetGoOfTank(v);
                changed = true;
                continue;
            }
            want = std::clamp(want, 0.0, v.most);
            if (std::fabs(want - q) <= tol) continue;
        } else {
            // Passing water that takes the tank past the setting.
            if (!at || model_.Closed(l) || !(l.q > 0) || !(v.sign * net > tol)) continue;
            v.held = true;
            v.most = l.q;
            want = std::max(0.0, l.q - v.sign * net);
            if (st_.status >= 1)
                report_->Line("    " + model_.link_names[v.link] + " holds tank " +
                              model_.node_names[size_t(node)] + " at its setting " +
                              NumberText(HeldLevel(v)) + " m");
        }
        if (model_.forced_q.empty()) model_.forced_q.assign(model_.links.size(), 0.0);
        model_.forced_q[v.link] = want;
        l.forced = true;
        l.q = want;
        l.state = want > 0 ? LinkState::kActive : LinkState::kClosed;
        solver_.LinkChanged(int(v.link));
        changed = true;
    }
    return changed;
}

void Simulation::LetGoOfTank(TankValve& v) {
    LinkRt& l = model_.links[v.link];
    v.held = false;
    l.forced = false;
    if (!l.user_closed) l.state = LinkState::kActive;
    solver_.LinkChanged(int(v.link));
    if (st_.status >= 1)
        report_->Line("    " + model_.link_names[v.link] + " no longer holds tank " +
                      model_.node_names[size_t(tanks_[v.tank].node)] + " at its setting");
}

void Simulation::UpdateTankFlags(int64_t t) {
    for (size_t i = 0; i < tanks_.size(); ++i) {
        const TankRt& tank = tanks_[i];
        if (!tank.storage) continue;
        const double h = model_.head[size_t(tank.node)];
        const char full = h >= tank.geo.max_level - kLevelTol, empty = h <= tank.geo.min_level + kLevelTol;
        model_.full[size_t(tank.node)] = full;
        model_.empty[size_t(tank.node)] = empty;
        const std::string& name = model_.node_names[size_t(tank.node)];
        if (full && !was_full_[i]) report_->LimitedWarning("full" + name, t, "tank " + name + " is full");
        if (empty && !was_empty_[i]) report_->LimitedWarning("empty" + name, t, "tank " + name + " is empty");
        was_full_[i] = full;
        was_empty_[i] = empty;
    }
    // Links held shut by a tank that has left its limit open again.
    for (const size_t k : tank_links_) {
        LinkRt& l = model_.links[k];
        if (!l.tank_blocked) continue;
        auto at_limit = [&](int n) { return model_.full[size_t(n)] || model_.empty[size_t(n)]; };
        if (!at_limit(l.from) && !at_limit(l.to)) {
            l.tank_blocked = false;
            solver_.LinkChanged(int(k));
        }
    }
}

void Simulation::CheckWarnings(int64_t t) {
    // The counts without branches where they can be (most solves have none to tell), then the
    // first junction of each that has some.
    const char* cut_off = model_.cut_off.data();
    const char* isolated = model_.isolated.data();
    const double* demand = model_.demand.data();
    const double* head = model_.head.data();
    const double* ground = model_.ground.data();
    const double* threshold = model_.threshold.data();
    const double* supply = model_.supply.data();
    // Told for junctions that want water, and apart for those that feed it in (it cannot
    // leave their zone); a dead end shut off without demand is not. In a zone that balances
    // by itself, each junction is told (its head is undetermined), and apart those that get
    // less than they ask, or feed in more than the zone takes.
    auto is_told = [&](int n) { return (cut_off[n] == 1) & (isolated[n] == 0) & (demand[n] != 0); };
    auto is_cut = [&](int n) { return is_told(n) & (demand[n] > 0); };
    auto is_stuck = [&](int n) { return is_told(n) & (demand[n] < 0); };
    auto is_balancing = [&](int n) {
        return (cut_off[n] == HydraulicModel::kBalancing) & (isolated[n] == 0);
    };
    auto is_short = [&](int n) {
        return is_balancing(n) & (demand[n] > 0) & (supply[n] < demand[n] * 0.9999);
    };
    auto is_surplus = [&](int n) {
        return is_balancing(n) & (demand[n] < 0) & (supply[n] > demand[n] * 0.9999);
    };
    auto is_negative = [&](int n) {
        return (cut_off[n] == 0) & (demand[n] != 0) & (head[n] < ground[n] - 1e-6);
    };
    auto is_deficit = [&](int n) {
        return (threshold[n] > 1e-4) & (demand[n] > 0) & (supply[n] < demand[n] * 0.9999);
    };
    // Junctions cut off are rare and the pressure thresholds most often none: the negative
    // pressures are counted over every junction in a loop the compiler packs, and the
    // junctions cut off (found by another) are taken out of that count and counted apart.
    const int nj = model_.nj;
    int negative = CountBelowGround(demand, head, ground, nj), cut = 0, stuck = 0, deficit = 0, balancing = 0,
        short_of = 0, surplus = 0;
    auto count_cut = [&](int n) {
        negative -= int((demand[n] != 0) & (head[n] < ground[n] - 1e-6));
        cut += int(is_cut(n));
        stuck += int(is_stuck(n));
        balancing += int(is_balancing(n));
        short_of += int(is_short(n));
        surplus += int(is_surplus(n));
    };
    // The flags sixteen at a time, those all clear passed over.
    int n = 0;
#if defined(__SSE2__)
    for (; n + 16 <= nj; n += 16) {
        const __m128i flags = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cut_off + n));
        unsigned set = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(flags, _mm_setzero_si128()))) ^ 0xffffu;
        for (; set; set &= set - 1) count_cut(n + std::countr_zero(set));
    }
#endif
    for (; n < nj; ++n)
        if (cut_off[n]) count_cut(n);
    if (any_threshold_)
        for (int n = 0; n < nj; ++n) deficit += int(is_deficit(n));
    auto first = [&](int count, auto is) {
        int n = 0;
        if (count > 0)
            while (!is(n)) ++n;
        return n;
    };
    const int first_negative = first(negative, is_negative), first_cut = first(cut, is_cut),
              first_stuck = first(stuck, is_stuck), first_deficit = first(deficit, is_deficit);
    if (negative > 0)
        report_->LimitedWarning("negative", t,
                                std::to_string(negative) +
                                    " junction(s) with demand have a negative pressure (first: " +
                                    model_.node_names[size_t(first_negative)] + ")");
    if (cut > 0)
        report_->LimitedWarning("cut", t,
                                std::to_string(cut) +
                                    " junction(s) are cut off from every known head and get no water"
                                    " (first: " +
                                    model_.node_names[size_t(first_cut)] + ")");
    if (stuck > 0)
        report_->LimitedWarning("stuck", t,
                                std::to_string(stuck) +
                                    " junction(s) feed water into a zone cut off from every known head and"
                                    " every way out: the inflow cannot leave the zone (first: " +
                                    model_.node_names[size_t(first_stuck)] + ")");
    if (balancing > 0) TellBalancingZones(t, balancing, short_of, surplus);
    if (deficit > 0)
        report_->LimitedWarning("deficit", t,
                                std::to_string(deficit) +
                                    " junction(s) are supplied below their demand (first: " +
                                    model_.node_names[size_t(first_deficit)] + ")");
    CheckPumps(t);
    CheckValves(t);
}

void Simulation::TellBalancingZones(int64_t t, int balancing, int short_of, int surplus) {
    const char* cut_off = model_.cut_off.data();
    const char* isolated = model_.isolated.data();
    const double* demand = model_.demand.data();
    const double* supply = model_.supply.data();
    auto first = [&](auto is) {
        int n = 0;
        while (!is(n)) ++n;
        return model_.node_names[size_t(n)];
    };
    auto is_balancing = [&](int n) { return cut_off[n] == HydraulicModel::kBalancing && !isolated[n]; };
    // A zone balances by itself where none of its junctions gets less than it asks or feeds
    // in more than the zone takes.
    const int* zone = model_.zone.data();
    std::vector<char> off;
    for (int n = 0; n < model_.nj; ++n) {
        if (!is_balancing(n)) continue;
        if (size_t(zone[n]) >= off.size()) off.resize(size_t(zone[n]) + 1, 0);
        off[size_t(zone[n])] |= char((demand[n] > 0 && supply[n] < demand[n] * 0.9999) ||
                                     (demand[n] < 0 && supply[n] > demand[n] * 0.9999));
    }
    auto in_off_zone = [&](int n) { return is_balancing(n) && off[size_t(zone[n])]; };
    int unbalanced = 0;
    for (int n = 0; n < model_.nj; ++n) unbalanced += int(in_off_zone(n));
    if (balancing > unbalanced)
        report_->LimitedWarning(
            "balancing", t,
            std::to_string(balancing - unbalanced) +
                " junction(s) lie in a zone cut off from every known head that balances by"
                " itself: its flows follow from its own inflows and demands, and its heads,"
                " without a known head to refer to, are undetermined (first: " +
                first([&](int n) { return is_balancing(n) && !in_off_zone(n); }) + ")");
    if (unbalanced > 0)
        report_->LimitedWarning(
            "unbalancing", t,
            std::to_string(unbalanced) +
                " junction(s) lie in a zone cut off from every known head whose inflows and"
                " demands do not balance: it carries what the smaller of them allows, and its"
                " heads, without a known head to refer to, are undetermined (first: " +
                first(in_off_zone) + ")");
    if (short_of > 0)
        report_->LimitedWarning(
            "short", t,
            std::to_string(short_of) +
                " junction(s) in a zone cut off from every known head get only part of their demand: the"
                " zone's inflows bring less than it asks (first: " +
                first([&](int n) {
                    return is_balancing(n) && demand[n] > 0 && supply[n] < demand[n] * 0.9999;
                }) +
                ")");
    if (surplus > 0)
        report_->LimitedWarning(
            "surplus", t,
            std::to_string(surplus) +
                " junction(s) feed more water into a zone cut off from every known head than it asks: the"
                " rest of their inflow cannot leave the zone (first: " +
                first([&](int n) {
                    return is_balancing(n) && demand[n] < 0 && supply[n] > demand[n] * 0.9999;
                }) +
                ")");
}

void Simulation::CheckPumps(int64_t t) {
    if (pump_shut_.size() != pumps_.size()) {
        pump_shut_.assign(pumps_.size(), 0);
        pump_first_shut_.assign(pumps_.size(), 0);
        pump_idle_.assign(pumps_.size(), 0);
    }
    for (size_t i = 0; i < pumps_.size(); ++i) {
        const size_t k = pumps_[i];
        const LinkRt& l = model_.links[k];
        if (!l.curve) continue;
        // Shut by its own check, not by the user, a rule or a tank.
        const bool by_head = l.state == LinkState::kClosed && !l.user_closed && !l.tank_blocked &&
                             l.speed > 0 && !model_.isolated[size_t(l.from)] &&
                             !model_.isolated[size_t(l.to)];
        // Open at no flow with the head beyond it at its shut-off head (behind a shut check
        // valve, say): it delivers nothing, told once while it stays so.
        const double lift = model_.head[size_t(l.to)] - model_.head[size_t(l.from)];
        const bool idle = !model_.Closed(l) && std::fabs(l.q) * kSecondsPerHour <= 0.01 &&
                          lift >= l.speed * l.speed * EvalCurve(*l.curve, 0).h - 0.01;
        if (idle && !pump_idle_[i] && st_.status >= 1)
            report_->Line("    pump " + model_.link_names[k] +
                          " stands at its shut-off head and delivers nothing");
        pump_idle_[i] = idle;
        if (!by_head && model_.Closed(l)) continue;
        if (!by_head && l.q / std::max(l.speed, 1e-9) > CurveMaxFlow(*l.curve) * 1.000001)
            report_->LimitedWarning("curve" + model_.link_names[k], t,
                                    "pump " + model_.link_names[k] + " runs past the end of its curve");
        if (by_head) {
            report_->LimitedWarning(
                "xhead" + model_.link_names[k], t,
                "pump " + model_.link_names[k] + " cannot deliver the head and is closed");
            if (pump_shut_[i]++ == 0) pump_first_shut_[i] = t;
        }
    }
}

void Simulation::CheckValves(int64_t t) {
    // An open valve drops kSmallR Q beside its own loss; past a centimetre that is over
    // 100 m3/s, more than the largest mains carry: the resistance that stands in for the
    // valve's open body took the head, which only valves between two fixed heads leave it
    // (valves_ holds those alone).
    constexpr double kMostStandInDrop = 0.01;  // m
    for (const size_t k : valves_) {
        const LinkRt& l = model_.links[k];
        if (!(link_laws::kSmallR * std::fabs(l.q) > kMostStandInDrop) || l.special != 0 || model_.Closed(l))
            continue;
        report_->LimitedWarning("unbounded" + model_.link_names[k], t,
                                "link " + model_.link_names[k] + " carries " +
                                    NumberText(l.q * kSecondsPerHour) +
                                    " m3/h that only an open valve's small resistance bounds: no pipe"
                                    " lies between the heads that drive it");
    }
}

void Simulation::ReportShutPumps() {
    std::string list;
    for (size_t i = 0; i < pump_shut_.size(); ++i) {
        if (!pump_shut_[i]) continue;
        list += (list.empty() ? "" : ", ") + model_.link_names[pumps_[i]] + " (" +
                std::to_string(pump_shut_[i]) + (pump_shut_[i] == 1 ? " time" : " times") + ", first at " +
                ClockText(pump_first_shut_[i]) + ")";
    }
    if (!list.empty()) report_->Line("Pumps shut because they could not deliver the head: " + list);
}

int64_t Simulation::NextTime(int64_t t, int64_t report_next) {
    const int64_t stop = std::max(st_.stop, st_.start);
    const int64_t h = st_.hydraulic_step > 0 ? st_.hydraulic_step : 3600;
    int64_t next = st_.start + ((t - st_.start) / h + 1) * h;
    next = std::min(next, stop);
    if (report_next > t) next = std::min(next, report_next);
    if (next_time_rule_ < time_rules_.size())
        next = std::min(next, std::max(t + 1, rules_[time_rules_[next_time_rule_]].time));
    next = std::min(next, std::max(t + 1, demand_->NextChange(t)));
    // Tanks reaching a limit, or a level that a rule watches: the step ends on the limit
    // (to the nearest second; the tank is clamped there), or just past the watched level,
    // so that the rule finds it crossed without a tolerance.
    auto cut_at = [&](const TankRt& tank, double level, bool past) {
        const double q = model_.NetInflow(tank.node);
        if (std::fabs(q) < 1e-12) return;
        const double dt = (tank.geo.Volume(level) - tank.volume) / q;
        if (dt <= 0 || dt > double(next - t)) return;
        const int64_t s = past ? int64_t(std::floor(dt)) + 1 : std::llround(dt);
        if (s >= 1 && t + s < next) next = t + s;
    };
    for (const TankRt& tank : tanks_) {
        if (!tank.storage || model_.isolated[size_t(tank.node)]) continue;
        const double q = model_.NetInflow(tank.node), h = model_.head[size_t(tank.node)];
        if (q > 0 && h < tank.geo.max_level) cut_at(tank, tank.geo.max_level, false);
        if (q < 0 && h > tank.geo.min_level) cut_at(tank, tank.geo.min_level, false);
    }
    // A tank reaching the setting of a valve that would hold it there: the step ends there
    // (to the nearest second, at least one on; the tank is put there), where the valve
    // starts to hold it.
    for (const TankValve& v : tank_valves_) {
        const TankRt& tank = tanks_[v.tank];
        const double level = HeldLevel(v), h = model_.head[size_t(tank.node)];
        if (v.held || model_.links[v.link].user_closed || model_.isolated[size_t(tank.node)] ||
            !(std::fabs(h - level) > kLevelTol))
            continue;
        const double q = model_.NetInflow(tank.node);
        if (!(q > 0 ? h < level : q < 0 && h > level)) continue;
        const double dt = (tank.geo.Volume(level) - tank.volume) / q;
        if (dt < double(next - t)) next = std::min(next, t + int64_t(std::llround(dt)));
    }
    for (const Rule& r : rules_) {
        if (r.kind != RuleKind::kCondition || !r.cond_on_node) continue;
        const int ti = TankOfNode(r.cond_element);
        if (ti < 0 || !tanks_[size_t(ti)].storage) continue;
        const TankRt& tank = tanks_[size_t(ti)];
        const double level = model_.ground[size_t(tank.node)] + r.threshold;
        const double h = model_.head[size_t(tank.node)], q = model_.NetInflow(tank.node);
        const bool toward = r.below ? (h > level && q < 0) : (h < level && q > 0);
        if (toward && ApplyRule(r, true)) cut_at(tank, level, true);
    }
    return std::max(next, t + 1);
}

void Simulation::AdvanceTanks(int64_t dt) {
    const double tol = solver_settings_.qacc;
    for (size_t i = 0; i < tanks_.size(); ++i) {
        TankRt& tank = tanks_[i];
        if (!tank.storage || model_.isolated[size_t(tank.node)]) continue;
        const double q = model_.NetInflow(tank.node);
        // A tank a valve holds stays where it stands: its flows balance within the flow
        // accuracy.
        if (std::fabs(q) <= tol && std::any_of(tank_valves_.begin(), tank_valves_.end(),
                                               [&](const TankValve& v) { return v.held && v.tank == i; }))
            continue;
        double v = tank.volume + q * double(dt);
        const double vmax = tank.geo.Volume(tank.geo.max_level), vmin = tank.geo.Volume(tank.geo.min_level);
        // Within a second of a limit counts as at it.
        if (q > 0 && v + q >= vmax) v = vmax;
        if (q < 0 && v + q <= vmin) v = vmin;
        // So does a level at which a valve would hold it: the step ended there, to the
        // nearest second.
        for (const TankValve& tv : tank_valves_) {
            const double level = HeldLevel(tv), h = model_.head[size_t(tank.node)];
            if (tv.tank != i || model_.links[tv.link].user_closed || std::isnan(level)) continue;
            const double at = tank.geo.Volume(level);
            if (q > 0 ? h < level - kLevelTol && v + q >= at : q < 0 && h > level + kLevelTol && v + q <= at)
                v = at;
        }
        tank.volume = std::clamp(v, vmin, vmax);
        model_.head[size_t(tank.node)] = tank.geo.Level(tank.volume);
    }
}

void Simulation::ApplyHydraulics(const HbiRecord& r) {
    SetDemands(r.t0);
    for (int n = 0; n < model_.nn; ++n) {
        model_.head[size_t(n)] = r.heads[size_t(n)];
        model_.isolated[size_t(n)] = 0;
        // A junction the file does not list consumed its demand.
        if (n < model_.nj) {
            const float c = r.consumption[size_t(n)];
            model_.supply[size_t(n)] = std::isnan(c) ? model_.demand[size_t(n)] : c / kSecondsPerHour;
        }
    }
    for (size_t k = 0; k < model_.links.size(); ++k) {
        LinkRt& l = model_.links[k];
        l.q = r.flows[k] / kSecondsPerHour;
        l.user_closed = r.status[k] < 2.5f;
        l.tank_blocked = false;
        l.state = LinkState::kOpen;
        if (l.kind == LinkKind::kPump)
            l.speed = r.settings[k];
        else if (IsValve(l.kind))
            l.setting = r.settings[k];
    }
    for (size_t i = 0; i < tanks_.size() && i < r.tank_volumes.size(); ++i)
        tanks_[i].volume = r.tank_volumes[i];
}

bool Simulation::Replay(RecordPieces& records) {
    // Each interval of the file holds the state from its start to its end; report times
    // inside an interval take its state, and the quality moves on to each of them.
    const ReportTimes rt = MakeReportTimes(st_);
    int k = 0;
    HbiRecord h;
    bool any = false;
    auto advance = [&](int64_t from, int64_t to) {
        if (!quality_ || to <= from) return;
        std::vector<double> v = TankVolumes();
        for (size_t i = 0; i < tanks_.size(); ++i)
            v[i] += model_.NetInflow(tanks_[i].node) * double(from - h.t0);
        quality_->Advance(model_, v, from, to);
    };
    while (hbi_->Next(&h)) {
        any = true;
        ApplyHydraulics(h);
        const bool last = h.t1 <= h.t0;
        int64_t now = h.t0;
        while (k < rt.count) {
            const int64_t at = rt.start + int64_t(k) * rt.step;
            if (last ? at > h.t0 : at >= h.t1) break;
            advance(now, at);
            now = std::max(now, at);
            if (!FillRecord(at, records) || !records.Done(k, at)) return false;
            ++k;
        }
        if (!last) advance(now, h.t1);
    }
    if (hbi_->Failed() || !any) {
        report_->Error("the hydraulics file " +
                       (hbi_->Failed() ? hbi_->Failure() : std::string("is cut short")));
        return false;
    }
    while (k < rt.count) {  // report times past the file's end keep its last state
        const int64_t at = rt.start + int64_t(k) * rt.step;
        if (!FillRecord(at, records) || !records.Done(k, at)) return false;
        ++k;
    }
    return true;
}

bool Simulation::Run(const RecordSink& records, const StateSink& states) {
    // The pieces gathered into a whole record.
    struct Gather final : RecordPieces {
        const RecordSink& sink;
        std::vector<float> record;
        explicit Gather(const RecordSink& s) : sink(s) {}
        bool Piece(size_t at, const float* values, size_t count) override {
            if (record.size() < at + count) record.resize(at + count);
            std::copy(values, values + count, record.begin() + std::ptrdiff_t(at));
            return true;
        }
        bool Done(int k, int64_t time) override { return sink(k, time, record); }
    } gather(records);
    return Run(gather, states);
}

bool Simulation::Run(RecordPieces& records, const StateSink& states) {
    TellConstantBlocks(records);
    const bool ok = hbi_ ? Replay(records) : Solve(records, states);
    ReportShutPumps();
    if (ok && quality_ && !quality_->BalanceText().empty()) report_->Line(quality_->BalanceText());
    return ok;
}

bool Simulation::Solve(RecordPieces& records, const StateSink& states) {
    const ReportTimes rt = MakeReportTimes(st_);
    const int64_t stop = std::max(st_.stop, st_.start);
    int64_t t = st_.start;
    int k = 0;
    if (LetsGo(demand_->CategoryCount() * sizeof(double))) demand_->HoldValues(false);
    auto fire_time_rules = [&](int64_t now) {
        acting_.clear();
        while (next_time_rule_ < time_rules_.size() && rules_[time_rules_[next_time_rule_]].time <= now) {
            const Rule& r = rules_[time_rules_[next_time_rule_++]];
            if (ApplyRule(r, false)) acting_.push_back(&r);
        }
        return SettleRules();
    };
    fire_time_rules(t);
    HydraulicState hs;
    hs.model = &model_;
    hs.room = &piece_;
    keep_links_ = static_cast<bool>(states);
    // The state to the hydraulics file, with the link blocks the record of the same time
    // made when there was one, else made in the same room.
    auto save_state = [&](int64_t t0, int64_t t1) {
        hs.t0 = t0;
        hs.t1 = t1;
        hs.tank_volumes.clear();
        for (const TankRt& tank : tanks_) hs.tank_volumes.push_back(tank.volume);
        const size_t nl = model_.links.size();
        if (!links_kept_) {  // no record of this time made them
            kept_links_.resize(3 * nl);
            HbiLinkBlocks(model_, kept_links_.data());
        }
        hs.links = kept_links_.data();
        links_kept_ = false;
        const bool saved = states(hs);
        if (LetsGo(kept_links_.size() * sizeof(float))) {
            if (kept_settings_.empty()) kept_settings_.assign(kept_links_.begin() + 2 * nl, kept_links_.end());
            kept_links_ = UnsetFloats();
        }
        return saved;
    };
    while (true) {
        links_kept_ = false;
        SetDemands(t);
        UpdateTankFlags(t);
        if (!SolveAt(t)) return false;
        if (LetsGo(size_t(model_.nj) * sizeof(double))) solver_.LetScratchGo();
        int64_t report_time = rt.start + int64_t(k) * rt.step;
        if (k < rt.count && t == report_time) {
            if (!FillRecord(t, records) || !records.Done(k, t)) return false;
            ++k;
        }
        if (t >= stop) {
            if (states && !save_state(t, t)) return false;
            break;
        }
        const int64_t report_next = k < rt.count ? rt.start + int64_t(k) * rt.step : INT64_MAX;
        const int64_t next = NextTime(t, report_next);
        if (states && !save_state(t, next)) return false;
        if (quality_) quality_->Advance(model_, TankVolumes(), t, next);
        AdvanceTanks(next - t);
        t = next;
        fire_time_rules(t);
    }
    while (k < rt.count) {  // a report time past the last solve cannot occur, but keep the file whole
        if (!FillRecord(t, records) || !records.Done(k, t)) return false;
        ++k;
    }
    return true;
}

}  // namespace qorsim
