// The water quality's steps: each node in the plan's order draws from the links water
// enters it by, mixes, and fills those it leaves by, the pipes reacting as the step reaches
// them; the loops of flows walked again until they settle; the tanks' mixing and the
// pipes' parcels merged, owed and turned.
#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "engine/quality.h"
#include "engine/quality_reactions.h"

namespace qorsim {

namespace {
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
        for (size_t j = 0; j < n; ++j)
            std::swap(a[c * n + j], a[p * n + j]), std::swap(b[c * n + j], b[p * n + j]);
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
        p.map *=
            (Mode & kOwnMode) ? e_own_[k] : e_maps_[(Mode & kOneMapMode) ? 0 : e_at_[k]];  // over the step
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
[[gnu::always_inline]] inline const uint32_t* QualityModel::Fill(const uint32_t* step, double value,
                                                                 double dt, bool reacted) {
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
void QualityModel::WalkLoops(const std::vector<double>& values, int64_t t, double dt,
                             std::vector<double>* misses) {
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
    return std::lower_bound(
        list.begin(), list.end(), uint32_t(k),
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
    // The parcels from the head to the end of the room, then those wrapped round to its start:
    // two plain copies, no wrapping of each place.
    const uint32_t first = std::min<uint32_t>(n_, uint32_t(cap_) - head_);
    Seg* to = buf.get();
    const Seg* from = buf_.get();
    for (uint32_t i = 0; i < first; ++i) to[i] = from[head_ + i];
    for (uint32_t i = first; i < n_; ++i) to[i] = from[i - first];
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

}  // namespace qorsim
