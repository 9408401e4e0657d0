#pragma once
// What the water quality's files share: the values no source and a traced node stand for,
// and the exact maps of a chemical's reactions over a step.
#include <cmath>

namespace qorsim {

inline constexpr double kNoSource = -1e300;
inline constexpr double kTracePercent = 100;

// Exact step of dC/dt = alpha C + beta over dt: C' = e C + g.
inline void StepMap(double alpha, double beta, double dt, double* e, double* g) {
    if (alpha == 0) {
        *e = 1;
        *g = beta * dt;
    } else {
        *e = std::exp(alpha * dt);
        *g = beta * (*e - 1) / alpha;
    }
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

}  // namespace qorsim
