// The solver's passes in the processor's lanes against the scalar laws link after link
// (link_laws.h), to the bit: the assembly's coefficients of Hazen-Williams and Darcy-Weisbach
// pipes and throttle valves, the junctions' sums four at a time, and the check of the laws a
// settled trial makes of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/elements.h"
#include "engine/hydraulics.h"
#include "engine/link_lanes.h"
#include "engine/link_laws.h"

namespace qorsim::test {
namespace {

using link_laws::kDarcyPipe;
using link_laws::kPlainPipe;

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Pipes of one form at flows moved from the ones they remember: not moved, creeping, near the
// edges of the expansions (10 % for Hazen-Williams, 5 % and a few times for Swamee-Jain),
// beyond them, turned and stopped; some never remembered any; laminar to rough turbulent flow.
std::vector<LinkRt> MovedPipes(char form, int n, std::mt19937& rng) {
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    static const double kMoves[] = {0,    1e-9, -0.01, 0.03, -0.0499, 0.0501, 0.08, 0.0999, -0.1001,
                                    0.15, -0.3, 1.5,   1.99, 2.01,    -0.7,   -1,   -2};
    std::vector<LinkRt> links(static_cast<size_t>(n));
    for (LinkRt& l : links) {
        if (form == link_laws::kThrottle) {
            // A throttle valve, its coefficient made by an earlier law or not yet (NaN).
            l.kind = LinkKind::kTcv;
            l.SetOwnFields();
            l.area = uniform(0.002, 0.3);
            l.setting = rng() % 5 ? uniform(0, 50) : -1.0;
            l.m_local = rng() % 2 ? uniform(0, 5) : 0.0;
            l.min_slope = rng() % 8 ? link_laws::kSmallR : uniform(1, 1e3);
            l.q = uniform(-0.3, 0.3) * (rng() % 9 ? 1 : 0);
            l.law_inv_aq = NAN;
            if (rng() % 4) link_laws::ThrottleCoefficients(l);
            continue;
        }
        const double d = uniform(0.05, 0.6);
        if (form == kPlainPipe)
            l.friction = MakeFriction(Formula::kHazenWilliams, uniform(10, 900), d, uniform(60, 150), 1.0e-6);
        else
            l.friction = MakeFriction(rng() % 3 ? Formula::kSwameeJain : Formula::kColebrook,
                                      uniform(10, 900), d, uniform(0.01, 2.0), 1.0e-6);
        l.min_slope = rng() % 8 ? 1e-9 : uniform(1, 1e4);
        const double q0 = form == kPlainPipe ? uniform(1e-6, 0.5) * (rng() % 2 ? 1 : -1)
                                             : uniform(100, 1e6) / l.friction.re_per_q * (rng() % 2 ? 1 : -1);
        l.q = q0;
        if (rng() % 10 == 0) {
            // Nothing remembered yet.
        } else if (form == kPlainPipe) {
            link_laws::PipeCoefficients<kPlainPipe>(l);
        } else {
            link_laws::PipeCoefficients<kDarcyPipe>(l);
        }
        const double move = kMoves[rng() % std::size(kMoves)] + (rng() % 2 ? uniform(-0.02, 0.02) : 0.0);
        l.q = q0 * (1 + move);
    }
    return links;
}

// The assembly with the matrix made anew (lanes::LinkRun): each Hazen-Williams pipe's and
// throttle valve's coefficients and remembered values, and each slot's sum in the links' order,
// as the scalar law makes them link after link; runs cut by links the pass leaves to
// the general way, and of every length against the lanes' four.
TEST(EngineLanes, HazenWilliamsAndThrottleCoefficientsInLanesTakeTheScalarLawToTheBit) {
    if (!lanes::Usable(1)) GTEST_SKIP() << "no AVX2";
    std::mt19937 rng(20261218);
    const int n = 6000;
    for (const char form : {kPlainPipe, link_laws::kThrottle}) {
        std::vector<LinkRt> links = MovedPipes(form, n, rng);
        std::vector<char> forms(static_cast<size_t>(n), form);
        int slots = 0;
        for (int k = 0; k < n; ++k) {
            LinkRt& l = links[size_t(k)];
            const int before = k > 0 ? links[size_t(k) - 1].slot : -1;
            l.slot = rng() % 4 == 0 ? -1 : rng() % 3 == 0 && before >= 0 ? before : slots++;
            if (rng() % 13 == 0) forms[size_t(k)] = 0;
        }
        std::vector<LinkRt> plain = links;
        std::vector<double> off(static_cast<size_t>(slots), 0.0), plain_off = off;
        for (int k = 0; k < n; ++k) {
            if (!forms[size_t(k)]) continue;
            LinkRt& l = plain[size_t(k)];
            link_laws::FormCoefficients(form, l);
            if (l.slot >= 0) plain_off[size_t(l.slot)] -= l.p;
        }
        lanes::LinkPass pass;
        pass.links = links.data(), pass.forms = forms.data(), pass.nl = size_t(n);
        pass.matrix = true, pass.off = off.data(), pass.ordered_slots = true;
        for (size_t k = 0; k < size_t(n); ++k) {
            bool off_slope = false;
            if (forms[k]) k = lanes::LinkRun(pass, k, &off_slope);
            ASSERT_FALSE(off_slope);
        }
        for (int k = 0; k < n; ++k)
            for (const auto field : {&LinkRt::p, &LinkRt::c, &LinkRt::law_inv_aq, &LinkRt::law_t})
                ASSERT_TRUE(SameBits(links[size_t(k)].*field, plain[size_t(k)].*field))
                    << "link " << k << ": " << links[size_t(k)].*field << " against "
                    << plain[size_t(k)].*field;
        for (int i = 0; i < slots; ++i)
            ASSERT_TRUE(SameBits(off[size_t(i)], plain_off[size_t(i)])) << "slot " << i;
    }
}

// The check of the laws at a settled trial (lanes::LawRun, the factor kept): for pipes of either
// formula and throttle valves, each node's net inflow summed link after link, each link's c and
// remembered values, the links whose slopes are off the kept ones in the links' order, and the
// first link whose law does not hold, as the scalar law link after link makes them (link_laws::KeepingSlope
// and the head test), the head accuracy swept from where every law fails to where every one holds.
TEST(EngineLanes, LawCheckInLanesTakesTheScalarLawToTheBit) {
    if (!lanes::Usable(1)) GTEST_SKIP() << "no AVX2";
    std::mt19937 rng(20261219);
    const int n = 3000, nodes = 700;
    for (const char form : {kPlainPipe, kDarcyPipe, link_laws::kThrottle}) {
        std::vector<LinkRt> start = MovedPipes(form, n, rng);
        std::vector<double> head(static_cast<size_t>(nodes));
        for (double& h : head) h = std::uniform_real_distribution<double>(0, 2)(rng);
        for (LinkRt& l : start) {
            l.from = int(rng() % unsigned(nodes)), l.to = int(rng() % unsigned(nodes));
            // The kept factor's slope: that of a flow a little apart, its slope off by up to
            // about twice the mismatch allowed; now and then far apart.
            LinkRt kept = l;
            kept.q *= rng() % 5 ? std::uniform_real_distribution<double>(0.88, 1.12)(rng) : 1.5;
            link_laws::FormCoefficients(form, kept);
            l.p = kept.p;
        }
        for (const double qacc : {0.0, 1e-3, 1e-2}) {
            // The head accuracy at quantiles of what each law needs, so that the first law that
            // does not hold lies anywhere from the first pipe to none.
            std::vector<double> need;
            for (LinkRt l : start) {
                double h, g;
                link_laws::FormLawKeepingSlope(form, l, qacc, &h, &g);
                need.push_back(std::fabs(h - (head[size_t(l.from)] - head[size_t(l.to)])) -
                               std::fabs(g) * qacc);
            }
            std::sort(need.begin(), need.end());
            std::vector<double> haccs = {0.0, 1e9};
            for (const double share : {0.5, 0.9, 0.99, 0.995, 0.999, 0.9995})
                haccs.push_back(std::max(0.0, need[size_t(share * double(n))]));
            for (const double hacc : haccs) {
                // The scalar law, link after link.
                std::vector<LinkRt> want = start;
                std::vector<double> want_net(static_cast<size_t>(nodes), 0.0);
                std::vector<int> want_off;
                size_t want_at = size_t(n);
                for (size_t k = 0; k < size_t(n); ++k) {
                    LinkRt& l = want[k];
                    want_net[size_t(l.from)] -= l.q, want_net[size_t(l.to)] += l.q;
                    double h, g;
                    if (link_laws::FormLawKeepingSlope(form, l, qacc, &h, &g) > link_laws::kKeepMismatch)
                        want_off.push_back(int(k));
                    if (!(std::fabs(h - (head[size_t(l.from)] - head[size_t(l.to)])) <=
                          hacc + std::fabs(g) * qacc)) {
                        want_at = k;
                        break;
                    }
                }
                std::vector<LinkRt> got = start;
                std::vector<double> net(static_cast<size_t>(nodes), 0.0);
                std::vector<int> off;
                std::vector<char> forms(static_cast<size_t>(n), form);
                lanes::LawPass pass;
                pass.links = got.data(), pass.forms = forms.data(), pass.nl = size_t(n),
                pass.head = head.data();
                pass.net = net.data(), pass.off_slope = &off, pass.settled = qacc, pass.qacc = qacc;
                pass.hacc = hacc;
                bool failed = false;
                const size_t at = lanes::LawRun(pass, 0, &failed);
                const std::string what = std::string(form == kPlainPipe   ? "Hazen-Williams"
                                                     : form == kDarcyPipe ? "Darcy-Weisbach"
                                                                          : "throttle valves") +
                                         ", head accuracy " + std::to_string(hacc) + ", flow " +
                                         std::to_string(qacc);
                ASSERT_EQ(failed, want_at < size_t(n)) << what;
                ASSERT_EQ(at, want_at) << what;
                ASSERT_EQ(off, want_off) << what;
                for (int i = 0; i < nodes; ++i)
                    ASSERT_TRUE(SameBits(net[size_t(i)], want_net[size_t(i)])) << what;
                for (size_t k = 0; k < size_t(n); ++k)
                    for (const auto field : {&LinkRt::c, &LinkRt::law_inv_aq, &LinkRt::law_t})
                        ASSERT_TRUE(SameBits(got[k].*field, want[k].*field)) << what << ", link " << k;
            }
        }
    }
}

// The junctions' sums four a step (lanes::Rows) are the sums of each junction's links in the
// links' order, to the bit: p into the diagonal, c taken off where the link leaves and added
// where it arrives, p times a known head from a link to one; a link from a junction to itself
// leaves, then arrives. Networks of every kind of group: junctions of no link to a dozen, a
// hub of hundreds, links to known heads and to themselves, and a last few junctions past the
// fours; both with the matrix and the right sides alone.
TEST(EngineLanes, JunctionSumsFourAtATimeAreThoseOfTheLinksInTheirOrder) {
    if (!lanes::Usable(1)) GTEST_SKIP() << "no AVX2";
    std::mt19937 rng(17122026);
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    for (int trial = 0; trial < 60; ++trial) {
        HydraulicModel m;
        m.nj = 1 + int(rng() % 400u);
        const int fixed = trial % 3 == 0 ? 0 : 1 + int(rng() % 3u);
        m.nn = m.nj + fixed;
        for (int i = 0; i < m.nn; ++i) m.head.push_back(uniform(-50.0, 80.0));
        const int spread = 1 + trial % 8;  // the wider, the more junctions of few links
        const int nl = int(rng() % unsigned(3 * m.nj + 1));
        auto end = [&]() {
            if (fixed > 0 && rng() % 25u == 0) return m.nj + int(rng() % unsigned(fixed));
            return int(rng() % unsigned(std::max(1, m.nj / spread)));
        };
        for (int k = 0; k < nl; ++k) {
            LinkRt l;
            l.from = end();
            l.to = trial % 4 == 1 && rng() % 40u == 0 ? l.from : end();
            if (l.from >= m.nj && l.to >= m.nj) l.to = int(rng() % unsigned(m.nj));
            l.p = uniform(0.0, 5.0);
            l.c = rng() % 10u == 0 ? -0.0 : uniform(-3.0, 3.0);
            m.links.push_back(l);
        }
        if (trial % 10 == 7)  // a hub of more links than a group takes
            for (int k = 0; k < 300; ++k) {
                LinkRt l;
                l.from = 0, l.to = 1 + int(rng() % unsigned(std::max(1, m.nj - 1))) % m.nj;
                l.p = uniform(0.0, 5.0), l.c = uniform(-3.0, 3.0);
                m.links.push_back(l);
            }
        m.BuildIncidence();
        lanes::Rows rows;
        rows.Build(m);
        std::vector<double> diag0(size_t(m.nj)), rhs0(size_t(m.nj));
        for (int n = 0; n < m.nj; ++n)
            diag0[size_t(n)] = uniform(0.0, 1.0), rhs0[size_t(n)] = uniform(-1.0, 1.0);
        for (const bool matrix : {true, false}) {
            std::vector<double> diag = diag0, rhs = rhs0, want_diag = diag0, want_rhs = rhs0;
            rows.Sum(m, matrix, diag.data(), rhs.data());
            for (const LinkRt& l : m.links)
                for (const int side : {0, 1}) {
                    const int n = side == 0 ? l.from : l.to, other = side == 0 ? l.to : l.from;
                    if (n >= m.nj) continue;
                    if (matrix) want_diag[size_t(n)] += l.p;
                    double& r = want_rhs[size_t(n)];
                    r = side == 0 ? r - l.c : r + l.c;
                    if (other >= m.nj) r += l.p * m.head[size_t(other)];
                }
            for (int n = 0; n < m.nj; ++n) {
                ASSERT_EQ(std::memcmp(&diag[size_t(n)], &want_diag[size_t(n)], sizeof(double)), 0)
                    << "trial " << trial << " junction " << n << (matrix ? " with" : " without")
                    << " the matrix";
                ASSERT_EQ(std::memcmp(&rhs[size_t(n)], &want_rhs[size_t(n)], sizeof(double)), 0)
                    << "trial " << trial << " junction " << n << (matrix ? " with" : " without")
                    << " the matrix";
            }
        }
    }
}

// The assembly's pass over Darcy-Weisbach pipes in the processor's lanes (lanes::LinkRun with
// the matrix made anew) leaves each pipe's coefficients and remembered values, and each slot's
// sum, what the scalar law makes of them link after link, to the bit: pipes of both formulas in
// laminar flow, in the transition and turbulent, at flows that stay, creep within 5 % of the
// remembered one, move by up to a few times it and beyond, turn and stop; slopes floored;
// slots summing one, two or more links (in the links' order where three or more share one);
// runs cut by links the pass leaves to the general way.
TEST(EngineLanes, DarcyPipesInLanesTakeTheScalarLawToTheBit) {
    if (!lanes::Usable(1)) GTEST_SKIP() << "no AVX2";
    std::mt19937 rng(20261217);
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    const int n = 6000;
    for (const bool triples : {false, true}) {
        std::vector<LinkRt> links(static_cast<size_t>(n));
        std::vector<char> forms(static_cast<size_t>(n), link_laws::kDarcyPipe);
        // Each link's own slot, none, or that of the link before while it sums fewer than two
        // links (with `triples`, any number).
        int slots = 0;
        std::vector<int> summed(static_cast<size_t>(n), 0);
        for (int k = 0; k < n; ++k) {
            LinkRt& l = links[size_t(k)];
            const Formula f = rng() % 3 ? Formula::kSwameeJain : Formula::kColebrook;
            const double d = uniform(0.05, 0.6);
            l.friction = MakeFriction(f, uniform(10, 900), d, uniform(0.01, 2.0), 1.0e-6);
            l.min_slope = rng() % 8 ? 1e-9 : uniform(1, 1e4);
            const int share = int(rng() % 4), before = k > 0 ? links[size_t(k) - 1].slot : -1;
            l.slot = share == 0                                                             ? -1
                     : share == 1 && before >= 0 && (triples || summed[size_t(before)] < 2) ? before
                                                                                            : slots++;
            if (l.slot >= 0) ++summed[size_t(l.slot)];
            if (rng() % 50 == 0) forms[size_t(k)] = 0;  // left to the general way
            // A flow of Re 100 .. 1e6 remembered, then the flow of this trial from it.
            const double q0 = uniform(100, 1e6) / l.friction.re_per_q * (rng() % 2 ? 1 : -1);
            l.q = q0;
            link_laws::PipeCoefficients<link_laws::kDarcyPipe>(l);
            static const double kMoves[] = {0,    1e-9, -0.01, 0.03, -0.0499, 0.0501, 0.08,
                                            -0.3, 1.5,  1.99,  2.01, -0.7,    -1,     -2};
            const double move = kMoves[rng() % std::size(kMoves)] + (rng() % 2 ? uniform(-0.02, 0.02) : 0.0);
            l.q = q0 * (1 + move);
        }
        std::vector<LinkRt> plain = links;
        std::vector<double> off(static_cast<size_t>(slots), 0.0), plain_off = off;
        for (int k = 0; k < n; ++k) {
            if (!forms[size_t(k)]) continue;
            LinkRt& l = plain[size_t(k)];
            link_laws::PipeCoefficients<link_laws::kDarcyPipe>(l);
            if (l.slot >= 0) plain_off[size_t(l.slot)] -= l.p;
        }
        lanes::LinkPass pass;
        pass.links = links.data(), pass.forms = forms.data(), pass.nl = size_t(n);
        pass.matrix = true, pass.off = off.data(), pass.ordered_slots = triples;
        for (size_t k = 0; k < size_t(n); ++k) {
            bool off_slope = false;
            if (forms[k]) k = lanes::LinkRun(pass, k, &off_slope);
            EXPECT_FALSE(off_slope);
        }
        for (int k = 0; k < n; ++k) {
            const LinkRt &a = links[size_t(k)], &b = plain[size_t(k)];
            for (const auto field : {&LinkRt::p, &LinkRt::c, &LinkRt::law_inv_aq, &LinkRt::law_t})
                ASSERT_EQ(std::memcmp(&(a.*field), &(b.*field), sizeof(double)), 0)
                    << "link " << k << " (triples " << triples << "): " << a.*field << " against "
                    << b.*field;
        }
        for (int i = 0; i < slots; ++i)
            ASSERT_EQ(std::memcmp(&off[size_t(i)], &plain_off[size_t(i)], sizeof(double)), 0)
                << "slot " << i << " (triples " << triples << ")";
    }
}

}  // namespace
}  // namespace qorsim::test
