// The pipes' friction on its own: the factors' laws, the logarithm and the wide power they
// take, the remembered evaluation against the exact one, how little a law's slope grows near
// a flow, and a pipe's friction kept through rules that switch it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/elements.h"
#include "engine/hydraulics.h"
#include "engine/link_laws.h"
#include "engine_test_util.h"

namespace qorsim::test {
namespace {

// Friction factors: laminar 64/Re below 2000; Colebrook-White in the turbulent range
// (1/sqrt(f) = -2 log10(k/3.7D + 2.51/(Re sqrt f)) holds); Swamee-Jain within 3 %;
// the transition joins both ends continuously.
TEST(EngineFriction, FactorsFollowTheirLaws) {
    double f, df;
    FrictionFactor(Formula::kColebrook, 1000, 1e-4, &f, &df);
    EXPECT_DOUBLE_EQ(f, 0.064);
    for (double re : {5e3, 1e5, 1e7})
        for (double rr : {0.0, 1e-4, 1e-2}) {
            FrictionFactor(Formula::kColebrook, re, rr, &f, &df);
            EXPECT_NEAR(1 / std::sqrt(f), -2 * std::log10(rr / 3.7 + 2.51 / (re * std::sqrt(f))), 1e-9);
            double fs, dfs;
            FrictionFactor(Formula::kSwameeJain, re, rr, &fs, &dfs);
            EXPECT_NEAR(fs / f, 1.0, 0.03) << re << " " << rr;
            // The slope agrees with a difference quotient.
            double f2, d2;
            FrictionFactor(Formula::kColebrook, re * 1.0001, rr, &f2, &d2);
            EXPECT_NEAR(df, (f2 - f) / (re * 0.0001), std::fabs(df) * 1e-3 + 1e-15);
        }
    double lo, hi, d;
    FrictionFactor(Formula::kColebrook, 2000.0001, 1e-4, &lo, &d);
    EXPECT_NEAR(lo, 0.032, 1e-6);
    FrictionFactor(Formula::kColebrook, 3999.9999, 1e-4, &lo, &d);
    FrictionFactor(Formula::kColebrook, 4000.0001, 1e-4, &hi, &d);
    EXPECT_NEAR(lo, hi, 1e-6);
    // Hazen-Williams in SI: h = 10.667 L Q^1.852 / (C^1.852 D^4.871).
    PipeFriction hw = MakeFriction(Formula::kHazenWilliams, 1000, 0.3, 120, 1e-6);
    EXPECT_NEAR(hw.Eval(0.1).h,
                10.667 * 1000 * std::pow(0.1, 1.852) / (std::pow(120, 1.852) * std::pow(0.3, 4.871)), 1e-9);
    EXPECT_NEAR(hw.Eval(-0.1).h, -hw.Eval(0.1).h, 1e-12);
    // Chezy-Manning: h = 10.294 n^2 L Q^2 / D^(16/3).
    PipeFriction cm = MakeFriction(Formula::kChezyManning, 500, 0.2, 0.012, 1e-6);
    EXPECT_NEAR(cm.Eval(0.05).h, 10.294 * 0.012 * 0.012 * 500 * 0.0025 / std::pow(0.2, 16.0 / 3.0), 1e-9);
}

// The friction laws' logarithm agrees with the library's within an ulp in every binade of the
// normal numbers, at the edges of its reduction (around the square root of a half) and
// between; what is not a normal positive number goes to the library.
TEST(EngineFriction, NaturalLogAgreesWithTheLibrarysInEveryBinade) {
    const double edge = std::sqrt(0.5);
    int checked = 0;
    for (int k = -1022; k <= 1023; ++k)
        for (const double m : {1.0, std::nextafter(edge * 2, 0.0), edge * 2, std::nextafter(edge * 2, 4.0),
                               1.2345, 1.5, 1.7, std::nextafter(2.0, 0.0)}) {
            const double x = std::ldexp(m, k);
            if (!std::isfinite(x)) continue;
            const double want = std::log(x),
                         ulp = std::nextafter(std::fabs(want), INFINITY) - std::fabs(want);
            ASSERT_LE(std::fabs(NaturalLog(x) - want), ulp) << x;
            ++checked;
        }
    EXPECT_GT(checked, 16000);
    // Close to 1 the result is small: still within an ulp of it.
    for (double x = 0.7; x < 1.42; x += 0.000937) {
        const double want = std::log(x), ulp = std::nextafter(std::fabs(want), INFINITY) - std::fabs(want);
        ASSERT_LE(std::fabs(NaturalLog(x) - want), ulp) << x;
    }
    for (const double x : {0.0, -1.0, 1e-310, double(INFINITY), -double(INFINITY), double(NAN)}) {
        const double a = NaturalLog(x), b = std::log(x);
        EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << x << ": " << a << " " << b;
    }
}

// The power a remembered flow's law takes within a few times that flow: Hazen-Williams' and
// Swamee-Jain's, against the library's, over the whole range either way.
TEST(EngineFriction, WidePowerAgreesWithTheLibrarysOverItsRange) {
    for (const double a : {0.852, -0.9}) {
        const auto c = BinomialCoefficients(a);
        for (double x = 1 / kWidePowerRange; x <= kWidePowerRange; x *= 1.0007)
            ASSERT_NEAR(WidePower(c, x), std::pow(x, a), 1e-13 * std::pow(x, a)) << a << " " << x;
    }
}

// The remembered evaluation of the pipe law agrees with the exact one along a sequence of
// flows that creeps, jumps, changes sign and passes through zero, and moves by up to a tenth
// and just past it (the long expansion and its edge), by a few times and just past that (the
// wide power and its edge), and steps in and out of the transition near Re 4000 by less than
// that, for every formula.
TEST(EngineFriction, NearEvaluationFollowsTheExactLaw) {
    for (Formula f :
         {Formula::kHazenWilliams, Formula::kChezyManning, Formula::kColebrook, Formula::kSwameeJain}) {
        const PipeFriction p = MakeFriction(f, 800, 0.25, f == Formula::kHazenWilliams ? 110 : 0.1, 1e-6);
        double inv_aq = 0, t = 0;
        // In a pipe of 0.25 m, Re is about 5.1e6 Q: 6e-4 m3/s lies in the transition.
        for (double q :
             {0.05,   0.0502, 0.0509, 0.051,  0.08,   0.0799, -0.0799, -0.0795, 0.0,    1e-7,   1.0000001e-7,
              6e-4,   6.1e-4, -6e-4,  0.2,    0.2019, 0.1981, 0.2195,  0.1805,  0.22,   0.18,   0.2201,
              0.1985, 0.2421, 0.2427, 0.2540, 0.2667, 0.6,    0.25,    0.74,    0.2466, 0.7397, 0.2466,
              0.7399, 0.24,   8.2e-4, 7.7e-4, 8.1e-4, 7.8e-4, 7.9e-4,  -7.8e-4}) {
            const LossSlope a = p.EvalNear(q, &inv_aq, &t), b = p.Eval(q);
            EXPECT_NEAR(a.h, b.h, 1e-12 * std::fabs(b.h) + 1e-300) << int(f) << " " << q;
            EXPECT_NEAR(a.g, b.g, 1e-12 * std::fabs(b.g) + 1e-300) << int(f) << " " << q;
        }
    }
}

// What the solver's law check takes of a pipe's or throttle valve's law near a flow where
// SlopeGrowthBounded says so (every formula, with and without a local loss, from laminar
// flow through the transition to rough turbulence): it rises, and within 1 % of a flow its
// slope stays below kSlopeGrowth times the slope there. Darcy-Weisbach's transition, where it
// does not, is left out, and only Darcy-Weisbach's.
TEST(EngineFriction, SlopeWithinOnePerCentOfAFlowGrowsLittleWhereTheCheckCountsOnIt) {
    using namespace link_laws;
    auto slope = [](char form, LinkRt l, double q) {
        l.q = q;
        double h, g;
        FormLaw(form, l, &h, &g);
        return g;
    };
    auto expect_bounded = [&](char form, const LinkRt& l, const std::string& what) {
        int bounded = 0, left_out = 0;
        for (double q = 1e-10; q < 20; q *= 1.005) {
            if (!SlopeGrowthBounded(form, l, q * 0.99) && !SlopeGrowthBounded(form, l, q) &&
                !SlopeGrowthBounded(form, l, q * 1.01)) {
                ++left_out;
                continue;
            }
            ++bounded;
            const double g = slope(form, l, q);
            ASSERT_GT(g, 0) << what << " " << q;
            for (double s = 0.99; s <= 1.0101; s += 0.001)
                ASSERT_LE(slope(form, l, q * s), kSlopeGrowth * g) << what << " " << q << " " << s;
        }
        const bool dw = form != kThrottle && (l.friction.formula == Formula::kColebrook ||
                                              l.friction.formula == Formula::kSwameeJain);
        EXPECT_GT(bounded, 1000) << what;
        if (!dw) {
            EXPECT_EQ(left_out, 0) << what;
        }
    };
    for (Formula f :
         {Formula::kHazenWilliams, Formula::kChezyManning, Formula::kColebrook, Formula::kSwameeJain})
        for (const double d : {0.02, 0.3, 2.0})
            for (const double rough : {0.0, 0.01, 0.1, 1.0, 5.0, 20.0})
                for (const double local : {0.0, 2.0}) {
                    const double r = f == Formula::kHazenWilliams  ? 60 + 30 * rough
                                     : f == Formula::kChezyManning ? 0.01 + 0.005 * rough
                                                                   : rough;
                    LinkRt l;
                    l.friction = MakeFriction(f, 500, d, r, 1.31e-6);
                    l.m_local = LocalLossCoefficient(local, d);
                    expect_bounded(ShortForm(l), l,
                                   std::to_string(int(f)) + " " + std::to_string(d) + " m, roughness " +
                                       std::to_string(r) + ", local loss " + std::to_string(local));
                }
    // A throttle valve's law: a square and a small linear part.
    LinkRt tcv;
    tcv.kind = LinkKind::kTcv;
    tcv.SetOwnFields();
    tcv.area = 0.05;
    tcv.setting = 20;
    tcv.law_inv_aq = NAN;
    expect_bounded(kThrottle, tcv, "throttle valve");
}

// A pipe's record holds its friction where the other kinds hold their own fields: rules that
// shut and open pipes, and set a valve, leave each pipe's friction as it was made, and a pipe
// reads as having no curve, full speed and no setting, as its hydraulics file block gives it.
TEST(EngineFriction, RulesLeaveAPipesFrictionAndAPipeReadsWithoutOtherKindsFields) {
    NetBuilder b;
    b.Reservoir("R", 60).Junction("J1", 0, 20).Junction("J2", 0, 10).Junction("J3", 0, 5);
    b.Pipe("P1", "R", "J1", 300, 1000, 0.1).Pipe("P2", "J1", "J2", 200, 500, 0.1);
    b.Pipe("P3", "J1", "J2", 150, 700, 0.05, LinkKind::kCheckValvePipe)
        .Valve("V", "J2", "J3", LinkKind::kTcv, 100, 5);
    b.Rule("LINK P2 CLOSED AT TIME 1 HOURS")
        .Rule("LINK P2 OPEN AT TIME 2 HOURS")
        .Rule("LINK P3 CLOSED AT TIME 2 HOURS");
    b.Rule("LINK P3 OPEN AT TIME 3 HOURS").Rule("LINK V 8 AT TIME 2 HOURS").Formula(Formula::kSwameeJain);
    const Network net = b.Build();
    int checked = 0;
    const MemoryRun r = RunInMemory(net, Period(4), [&](const Simulation& sim) {
        const HydraulicModel& m = sim.Model();
        for (size_t k = 0; k < net.links.size(); ++k) {
            const Link& s = net.links[k];
            const LinkRt& l = m.links[k];
            SCOPED_TRACE(s.name);
            if (!IsPipe(s.kind)) {
                EXPECT_FALSE(HasCurve(l));
                EXPECT_EQ(SettingOf(l), 8.0);
                continue;
            }
            const PipeFriction made = MakeFriction(net.options.formula, s.length, s.diameter / 1000.0,
                                                   s.roughness, net.options.viscosity);
            EXPECT_EQ(l.friction.hw_r, made.hw_r);
            EXPECT_EQ(l.friction.formula, made.formula);
            EXPECT_EQ(l.friction.laminar_slope, made.laminar_slope);
            EXPECT_EQ(l.friction.re_per_q, made.re_per_q);
            EXPECT_EQ(l.friction.rough37, made.rough37);
            EXPECT_EQ(l.friction.x4000, made.x4000);
            EXPECT_FALSE(HasCurve(l));
            EXPECT_EQ(SpeedOf(l), 1.0);
            EXPECT_EQ(SettingOf(l), 0.0);
            EXPECT_EQ(HbiSetting(l), 0.0f);
            ++checked;
        }
    });
    ASSERT_TRUE(r.ok) << r.report.Body().back();
    EXPECT_EQ(r.records.size(), 5u);
    EXPECT_EQ(checked, 3);
}

}  // namespace
}  // namespace qorsim::test
