// The engine's parts on their own: the sparse solver, friction, demand formation, the
// settings file, the rule forms and the report.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <set>

#include "engine/demand.h"
#include "engine/elements.h"
#include "engine/hydraulics.h"
#include "engine/link_lanes.h"
#include "engine/link_laws.h"
#include "engine/packed.h"
#include "engine/report.h"
#include "engine/results_file.h"
#include "engine/rules.h"
#include "engine/settings.h"
#include "engine/sparse.h"
#include "engine/words.h"
#include "engine_test_util.h"

namespace qorsim::test {
namespace {

// A random connected graph Laplacian plus a positive diagonal is positive definite; the
// sparse solution must agree with dense elimination.
TEST(EngineSparse, AgreesWithDenseEliminationOnRandomNetworks) {
    std::mt19937 rng(7);
    for (int n : {1, 2, 5, 40, 200}) {
        std::vector<std::pair<int, int>> pairs;
        for (int i = 1; i < n; ++i) pairs.push_back({i, int(rng() % unsigned(i))});  // a tree
        for (int e = 0; e < n / 2; ++e) {
            int a = int(rng() % unsigned(n)), b = int(rng() % unsigned(n));
            if (a != b) pairs.push_back({a, b});
        }
        if (n > 2) pairs.push_back(pairs[0]);  // a repeated pair shares its slot
        SparseLdl ldl;
        std::vector<int> slots = ldl.Analyze(n, pairs);
        std::vector<double> diag(size_t(n), 0.0), off(size_t(ldl.Slots()), 0.0);
        std::vector<std::vector<double>> dense(size_t(n), std::vector<double>(size_t(n), 0.0));
        for (size_t k = 0; k < pairs.size(); ++k) {
            double p = 0.1 + double(rng() % 1000) / 100.0;
            auto [i, j] = pairs[k];
            diag[size_t(i)] += p, diag[size_t(j)] += p, off[size_t(slots[k])] -= p;
            dense[size_t(i)][size_t(i)] += p, dense[size_t(j)][size_t(j)] += p;
            dense[size_t(i)][size_t(j)] -= p, dense[size_t(j)][size_t(i)] -= p;
        }
        for (int i = 0; i < n; ++i)
            if (i % 7 == 0) diag[size_t(i)] += 1.5, dense[size_t(i)][size_t(i)] += 1.5;
        std::vector<double> b(static_cast<size_t>(n)), x;
        for (int i = 0; i < n; ++i) b[size_t(i)] = std::sin(i + 1.0);
        x = b;
        ASSERT_TRUE(FactorWith(ldl, n, diag.data(), off.data()));
        ldl.Solve(x.data());
        // Residual of the dense system.
        for (int i = 0; i < n; ++i) {
            double r = -b[size_t(i)];
            for (int j = 0; j < n; ++j) r += dense[size_t(i)][size_t(j)] * x[size_t(j)];
            EXPECT_NEAR(r, 0.0, 1e-9) << n << " " << i;
        }
        // The halves: a right side with two entries solved on its tree paths gives the full
        // solve's values wherever asked, and the dense forward half plus that sparse one
        // gives the solution of the summed right side.
        const int u = n / 3, v = n - 1;
        std::vector<double> e(size_t(n), 0.0), full;
        e[size_t(u)] += 1, e[size_t(v)] -= 1;
        full = e;
        ldl.Solve(full.data());
        std::vector<int> set, asked = {0, n / 2, v};
        ldl.Paths({u, v}, &set);
        std::vector<double> y(size_t(n), 0.0), part(size_t(n), 0.0);
        y[size_t(ldl.FactorIndex(u))] += 1, y[size_t(ldl.FactorIndex(v))] -= 1;
        ldl.ForwardOn(set, y.data());
        std::vector<int> around;
        ldl.Paths(asked, &around);
        ldl.BackwardOn(around, y.data(), part.data());
        for (int a : asked)
            EXPECT_NEAR(part[size_t(ldl.FactorIndex(a))], full[size_t(a)], 1e-12) << n << " " << a;
        std::vector<double> yb(static_cast<size_t>(n)), sum(static_cast<size_t>(n));
        ldl.Forward(b.data(), yb.data());
        for (int j : set) yb[size_t(j)] += 2.0 * y[size_t(j)];
        ldl.Backward(yb.data(), sum.data());
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(sum[size_t(i)], x[size_t(i)] + 2.0 * full[size_t(i)], 1e-9) << n;
    }
    // Not positive definite: refused.
    SparseLdl ldl;
    ldl.Analyze(2, {{0, 1}});
    double diag[2] = {1, 1}, off[1] = {-2};
    EXPECT_FALSE(FactorWith(ldl, 2, diag, off));
}

// The tree paths of any unknowns are the same however many sets one factor found before
// (its marks run out and start again): call after call, each set is the one a factor that
// found none before gives.
TEST(EngineSparse, PathsAreTheSameCallAfterCall) {
    std::mt19937 rng(2612);
    const int n = 300;
    std::vector<std::pair<int, int>> pairs;
    for (int i = 1; i < n; ++i) pairs.push_back({i, int(rng() % unsigned(i))});
    for (int e = 0; e < n / 4; ++e) pairs.push_back({int(rng() % unsigned(n)), int(rng() % unsigned(n))});
    std::erase_if(pairs, [](const auto& p) { return p.first == p.second; });
    SparseLdl used;
    used.Analyze(n, pairs);
    for (int call = 0; call < 1000; ++call) {
        std::vector<int> unknowns(1 + rng() % 4);
        for (int& u : unknowns) u = int(rng() % unsigned(n));
        SparseLdl fresh;
        fresh.Analyze(n, pairs);
        std::vector<int> got, expected;
        used.Paths(unknowns, &got);
        fresh.Paths(unknowns, &expected);
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(got, expected) << "call " << call;
    }
}

// Patterns whose elimination trees differ in shape (a long chain, a star, a grid, a forest of
// two parts, a ladder of loops, a small clique): the factor solves each exactly, a tree gets no fill, and a
// factor made again with other values (the matrix written into the factor's own storage)
// solves the new system, not a mix of both.
TEST(EngineSparse, FactorsChainsStarsGridsAndForests) {
    struct Case {
        const char* name;
        int n;
        std::vector<std::pair<int, int>> pairs;
        bool tree;
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, int n, bool tree, auto edges) {
        Case c{name, n, {}, tree};
        edges(c.pairs);
        cases.push_back(std::move(c));
    };
    add("chain", 300, true, [](auto& p) {
        for (int i = 1; i < 300; ++i) p.push_back({(i * 7) % 300, ((i - 1) * 7) % 300});
    });
    add("star", 60, true, [](auto& p) {
        for (int i = 1; i < 60; ++i) p.push_back({i, 0});
    });
    add("grid", 144, false, [](auto& p) {
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 12; ++c) {
                if (c + 1 < 12) p.push_back({r * 12 + c, r * 12 + c + 1});
                if (r + 1 < 12) p.push_back({(r + 1) * 12 + c, r * 12 + c});
            }
    });
    add("forest", 40, true, [](auto& p) {
        for (int i = 1; i < 20; ++i) p.push_back({i, i / 2});
        for (int i = 21; i < 40; ++i) p.push_back({20 + (i - 20) / 3, i});
    });
    // Loops along a chain: columns of two rows, each updating the other.
    add("ladder", 400, false, [](auto& p) {
        for (int i = 0; i + 2 < 400; i += 2) {
            p.push_back({i, i + 1});
            p.push_back({i + 2, i});
            p.push_back({i + 3, i + 1});
        }
    });
    add("clique", 8, false, [](auto& p) {
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < i; ++j) p.push_back({i, j});
    });
    std::mt19937 rng(11);
    for (const Case& c : cases) {
        const int n = c.n;
        SparseLdl ldl;
        const std::vector<int> slots = ldl.Analyze(n, c.pairs);
        if (c.tree) {
            EXPECT_EQ(ldl.FactorNonzeros(), int64_t(c.pairs.size())) << c.name;
        }
        for (int round = 0; round < 2; ++round) {
            std::vector<double> diag(size_t(n), 0.0), off(size_t(ldl.Slots()), 0.0);
            std::vector<std::vector<double>> dense(size_t(n), std::vector<double>(size_t(n), 0.0));
            std::vector<double> conductance;
            for (size_t k = 0; k < c.pairs.size(); ++k) {
                const double p = std::pow(10.0, double(rng() % 700) / 100.0 - 4.0);
                conductance.push_back(p);
                auto [i, j] = c.pairs[k];
                diag[size_t(i)] += p, diag[size_t(j)] += p, off[size_t(slots[k])] -= p;
                dense[size_t(i)][size_t(i)] += p, dense[size_t(j)][size_t(j)] += p;
                dense[size_t(i)][size_t(j)] -= p, dense[size_t(j)][size_t(i)] -= p;
            }
            // Every part of the forest holds a known head somewhere.
            for (int i : {0, n - 1}) diag[size_t(i)] += 0.5, dense[size_t(i)][size_t(i)] += 0.5;
            std::vector<double> b(static_cast<size_t>(n)), x;
            for (int i = 0; i < n; ++i) b[size_t(i)] = std::cos(3.0 * i + round);
            x = b;
            ASSERT_TRUE(FactorWith(ldl, n, diag.data(), off.data())) << c.name;
            ldl.Solve(x.data());
            double scale = 0;
            for (int i = 0; i < n; ++i) scale = std::max(scale, std::fabs(x[size_t(i)]) * diag[size_t(i)]);
            for (int i = 0; i < n; ++i) {
                double r = -b[size_t(i)];
                for (int j = 0; j < n; ++j) r += dense[size_t(i)][size_t(j)] * x[size_t(j)];
                EXPECT_NEAR(r, 0.0, 1e-9 * (1 + scale)) << c.name << " round " << round << " unknown " << i;
            }
            // The factor made again with the forward half taken along, the values written into
            // its own storage: the same halves and solution to the last bit.
            for (size_t s = 0; s < off.size(); ++s) ldl.OffValues()[ldl.OffPosition(int(s))] = off[s];
            std::vector<double> along(static_cast<size_t>(n)), apart(static_cast<size_t>(n)),
                solved(static_cast<size_t>(n));
            ASSERT_TRUE(ldl.FactorOffValues(diag.data(), b.data(), along.data())) << c.name;
            ldl.Forward(b.data(), apart.data());
            EXPECT_EQ(along, apart) << c.name << " round " << round;
            ldl.Backward(along.data(), solved.data());
            EXPECT_EQ(solved, x) << c.name << " round " << round;
            // Summed pair by pair into cleared storage, as the solver's assembly does, over the
            // factor just made (its fill taken too): the same halves again.
            double* cleared = ldl.ClearOffValues();
            for (size_t k = 0; k < c.pairs.size(); ++k) cleared[ldl.OffPosition(slots[k])] -= conductance[k];
            std::vector<double> summed(static_cast<size_t>(n));
            ASSERT_TRUE(ldl.FactorOffValues(diag.data(), b.data(), summed.data())) << c.name;
            EXPECT_EQ(summed, apart) << c.name << " round " << round;
            // Its values taken into the factor's order without the processor's gathers: the
            // same halves.
            const bool had_avx2 = packed::avx2;
            packed::avx2 = false;
            cleared = ldl.ClearOffValues();
            for (size_t k = 0; k < c.pairs.size(); ++k) cleared[ldl.OffPosition(slots[k])] -= conductance[k];
            ASSERT_TRUE(ldl.FactorOffValues(diag.data(), b.data(), summed.data())) << c.name;
            packed::avx2 = had_avx2;
            EXPECT_EQ(summed, apart) << c.name << " round " << round << " without gathers";
            // Made column by column with every update's place kept, or row by row from the
            // first column with more than one row: the same factor to the bit.
            for (const int64_t places : {int64_t(0), int64_t(1) << 40}) {
                SparseLdl other;
                EXPECT_EQ(other.Analyze(n, c.pairs, places), slots) << c.name;
                std::vector<double> y(static_cast<size_t>(n)), z(static_cast<size_t>(n));
                for (size_t s = 0; s < off.size(); ++s) other.OffValues()[other.OffPosition(int(s))] = off[s];
                ASSERT_TRUE(other.FactorOffValues(diag.data(), b.data(), y.data()))
                    << c.name << " " << places;
                EXPECT_EQ(y, apart) << c.name << " round " << round << " places " << places;
                other.Backward(y.data(), z.data());
                EXPECT_EQ(z, x) << c.name << " round " << round << " places " << places;
            }
        }
    }
}

// What the factorization keeps beside the factor stays in proportion to the factor on a
// mesh, where the updates between every two rows of a column number about 35 for each
// entry of a 100 x 100 grid's factor, and on a network that is nearly a tree, whose
// updates' places are all kept; both factors solve their systems.
TEST(EngineSparse, WorkingStorageStaysInProportionToTheFactor) {
    struct Case {
        const char* name;
        int n;
        std::vector<std::pair<int, int>> pairs;
    };
    Case grid{"grid 100 x 100", 100 * 100, {}}, mains{"mains with a few loops", 5000, {}};
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 100; ++c) {
            if (c + 1 < 100) grid.pairs.push_back({r * 100 + c, r * 100 + c + 1});
            if (r + 1 < 100) grid.pairs.push_back({(r + 1) * 100 + c, r * 100 + c});
        }
    // Mains: each junction joined to one of the few before it, one in twenty also to another
    // near it.
    std::mt19937 rng(3);
    for (int i = 1; i < mains.n; ++i) {
        mains.pairs.push_back({i, std::max(0, i - 1 - int(rng() % 8u))});
        if (i % 20 == 0) mains.pairs.push_back({i, std::max(0, i - 2 - int(rng() % 30u))});
    }
    for (const Case* each : {&grid, &mains}) {
        const Case& c = *each;
        SparseLdl ldl;
        const std::vector<int> slots = ldl.Analyze(c.n, c.pairs);
        EXPECT_GE(ldl.FactorNonzeros(), int64_t(c.n - 1)) << c.name;
        EXPECT_LE(ldl.AuxiliaryEntries(), 4 * ldl.FactorNonzeros())
            << c.name << ": " << ldl.AuxiliaryEntries() << " beside " << ldl.FactorNonzeros();
        if (each == &mains) {  // nearly a tree: every update's place is kept, as without a limit
            SparseLdl unlimited;
            unlimited.Analyze(c.n, c.pairs, int64_t(1) << 40);
            EXPECT_EQ(ldl.AuxiliaryEntries(), unlimited.AuxiliaryEntries());
        }
        std::vector<double> diag(size_t(c.n), 0.0), off(size_t(ldl.Slots()), 0.0), x(size_t(c.n));
        for (size_t k = 0; k < c.pairs.size(); ++k) {
            diag[size_t(c.pairs[k].first)] += 1, diag[size_t(c.pairs[k].second)] += 1;
            off[size_t(slots[k])] -= 1;
        }
        for (double& v : diag) v += 0.1;  // every junction with a tie to a known head
        for (int i = 0; i < c.n; ++i) x[size_t(i)] = std::sin(0.01 * i);
        const std::vector<double> b = x;
        ASSERT_TRUE(FactorWith(ldl, c.n, diag.data(), off.data())) << c.name;
        ldl.Solve(x.data());
        std::vector<double> r = b;  // b - A x
        for (int i = 0; i < c.n; ++i) r[size_t(i)] -= diag[size_t(i)] * x[size_t(i)];
        for (size_t k = 0; k < c.pairs.size(); ++k) {
            auto [i, j] = c.pairs[k];
            r[size_t(i)] += x[size_t(j)], r[size_t(j)] += x[size_t(i)];
        }
        for (int i = 0; i < c.n; ++i) EXPECT_NEAR(r[size_t(i)], 0.0, 1e-6) << c.name << " " << i;
    }
}

// A factor changed link by link (conductances raised and lowered, between two unknowns and
// at a known head) solves as the factor made anew from the changed matrix does; a change
// that leaves the matrix indefinite is refused.
// The ordering eliminates, each time, the unknown with the fewest neighbours left (the
// lowest-numbered among equals): its factor then holds exactly the neighbours each unknown
// has when it goes, as an elimination done plainly on the graph finds them. An unknown whose
// degree the ordering lost track of would go too late, or never.
TEST(EngineSparse, OrderingIsMinimumDegreeAsDonePlainly) {
    auto plain_fill = [](int n, const std::vector<std::pair<int, int>>& pairs) {
        std::vector<std::set<int>> adj(static_cast<size_t>(n));
        for (auto [i, j] : pairs) adj[size_t(i)].insert(j), adj[size_t(j)].insert(i);
        std::vector<char> gone(size_t(n), 0);
        int64_t fill = 0;
        for (int step = 0; step < n; ++step) {
            int v = -1;
            for (int i = 0; i < n; ++i)
                if (!gone[size_t(i)] && (v < 0 || adj[size_t(i)].size() < adj[size_t(v)].size())) v = i;
            gone[size_t(v)] = 1;
            fill += int64_t(adj[size_t(v)].size());
            for (int u : adj[size_t(v)]) {
                adj[size_t(u)].erase(v);
                for (int w : adj[size_t(v)])
                    if (w != u) adj[size_t(u)].insert(w);
            }
        }
        return fill;
    };
    std::mt19937 rng(5);
    struct Case {
        const char* name;
        int n;
        std::vector<std::pair<int, int>> pairs;
    };
    Case grid{"grid 15 x 15", 225, {}}, loops{"mains with loops", 300, {}},
        chain{"chains and a ring", 60, {}};
    for (int r = 0; r < 15; ++r)
        for (int c = 0; c < 15; ++c) {
            if (c + 1 < 15) grid.pairs.push_back({r * 15 + c, r * 15 + c + 1});
            if (r + 1 < 15) grid.pairs.push_back({(r + 1) * 15 + c, r * 15 + c});
        }
    for (int i = 1; i < loops.n; ++i) {
        loops.pairs.push_back({i, std::max(0, i - 1 - int(rng() % 6u))});
        if (i % 4 == 0) loops.pairs.push_back({i, int(rng() % unsigned(i))});
    }
    for (int i = 1; i < chain.n; ++i) chain.pairs.push_back({i - 1, i});
    chain.pairs.push_back({0, 29});
    chain.pairs.push_back({30, 59});
    for (const Case* c : {&grid, &loops, &chain}) {
        SparseLdl ldl;
        ldl.Analyze(c->n, c->pairs);
        EXPECT_EQ(ldl.FactorNonzeros(), plain_fill(c->n, c->pairs)) << c->name;
    }
}

TEST(EngineSparse, UpdatedFactorSolvesTheChangedMatrix) {
    const int side = 10, n = side * side;
    std::vector<std::pair<int, int>> pairs;
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            if (c + 1 < side) pairs.push_back({r * side + c, r * side + c + 1});
            if (r + 1 < side && (c % 3 != 1)) pairs.push_back({(r + 1) * side + c, r * side + c});
        }
    std::mt19937 rng(5);
    SparseLdl kept, fresh;
    const std::vector<int> slots = kept.Analyze(n, pairs);
    fresh.Analyze(n, pairs);
    std::vector<double> p(pairs.size()), fixed(size_t(n), 0.0);
    for (double& v : p) v = std::pow(10.0, double(rng() % 400) / 100.0 - 2.0);
    for (int i : {0, n - 1, n / 2}) fixed[size_t(i)] = 0.7;  // links to known heads
    auto matrix = [&](std::vector<double>* diag, std::vector<double>* off) {
        diag->assign(size_t(n), 0.0);
        off->assign(size_t(kept.Slots()), 0.0);
        for (size_t k = 0; k < pairs.size(); ++k) {
            (*diag)[size_t(pairs[k].first)] += p[k], (*diag)[size_t(pairs[k].second)] += p[k];
            (*off)[size_t(slots[k])] -= p[k];
        }
        for (int i = 0; i < n; ++i) (*diag)[size_t(i)] += fixed[size_t(i)];
    };
    std::vector<double> diag, off;
    matrix(&diag, &off);
    ASSERT_TRUE(FactorWith(kept, n, diag.data(), off.data()));
    for (int round = 0; round < 3; ++round) {
        // Some links between unknowns, and one to a known head, by factors from 1/20 to 20.
        for (int change = 0; change < 6; ++change) {
            const size_t k = rng() % pairs.size();
            const double now = p[k] * std::pow(20.0, double(rng() % 200) / 100.0 - 1.0);
            ASSERT_TRUE(kept.Update(pairs[k].first, pairs[k].second, now - p[k]));
            p[k] = now;
        }
        const int at = round == 0 ? 0 : n / 2;
        ASSERT_TRUE(kept.Update(at, -1, 2.5 - fixed[size_t(at)]));
        fixed[size_t(at)] = 2.5;
        matrix(&diag, &off);
        ASSERT_TRUE(FactorWith(fresh, n, diag.data(), off.data()));
        std::vector<double> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) a[size_t(i)] = b[size_t(i)] = std::sin(0.3 * i + round);
        kept.Solve(a.data());
        fresh.Solve(b.data());
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(a[size_t(i)], b[size_t(i)], 1e-9 * (1 + std::fabs(b[size_t(i)])))
                << round << " " << i;
    }
    // Taking away more than a junction's only tie to a known head holds: refused.
    SparseLdl single;
    single.Analyze(2, {{0, 1}});
    double d2[2] = {2, 1}, o2[1] = {-1};
    ASSERT_TRUE(FactorWith(single, 2, d2, o2));
    EXPECT_FALSE(single.Update(0, -1, -1.5));
}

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
        for (int n = 0; n < m.nj; ++n) diag0[size_t(n)] = uniform(0.0, 1.0), rhs0[size_t(n)] = uniform(-1.0, 1.0);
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
                    << "trial " << trial << " junction " << n << (matrix ? " with" : " without") << " the matrix";
                ASSERT_EQ(std::memcmp(&rhs[size_t(n)], &want_rhs[size_t(n)], sizeof(double)), 0)
                    << "trial " << trial << " junction " << n << (matrix ? " with" : " without") << " the matrix";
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
            l.slot = share == 0                                                       ? -1
                     : share == 1 && before >= 0 && (triples || summed[size_t(before)] < 2) ? before
                                                                                              : slots++;
            if (l.slot >= 0) ++summed[size_t(l.slot)];
            if (rng() % 50 == 0) forms[size_t(k)] = 0;  // left to the general way
            // A flow of Re 100 .. 1e6 remembered, then the flow of this trial from it.
            const double q0 = uniform(100, 1e6) / l.friction.re_per_q * (rng() % 2 ? 1 : -1);
            l.q = q0;
            link_laws::PipeCoefficients<link_laws::kDarcyPipe>(l);
            static const double kMoves[] = {0, 1e-9, -0.01, 0.03, -0.0499, 0.0501, 0.08, -0.3, 1.5, 1.99, 2.01, -0.7, -1, -2};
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
                    << "link " << k << " (triples " << triples << "): " << a.*field << " against " << b.*field;
        }
        for (int i = 0; i < slots; ++i)
            ASSERT_EQ(std::memcmp(&off[size_t(i)], &plain_off[size_t(i)], sizeof(double)), 0)
                << "slot " << i << " (triples " << triples << ")";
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

// A block's range in the results file: the lowest and highest value wherever it stands (in
// a full group of eight, in the tail after the groups, first or last), widening the range
// of the records before, with NaN passed over.
TEST(EngineResults, BlockRangeFindsTheExtremesAnywhere) {
    const float nan = std::nanf("");
    for (size_t count : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(9), size_t(16), size_t(23)}) {
        for (size_t at = 0; at < std::max<size_t>(count, 1); ++at) {
            std::vector<float> v(count);
            for (size_t i = 0; i < count; ++i) v[i] = float(i % 5) - 2.0f;
            if (count > 0) v[at] = -50.0f, v[count - 1 - at] = 70.0f;
            if (count > 3) v[(at + 2) % count] = nan;
            float want_lo = FLT_MAX, want_hi = -FLT_MAX;
            for (float x : v)
                if (x == x) want_lo = std::min(want_lo, x), want_hi = std::max(want_hi, x);
            float lo = FLT_MAX, hi = -FLT_MAX;
            BlockRange(v.data(), count, &lo, &hi);
            EXPECT_EQ(lo, want_lo) << count << " " << at;
            EXPECT_EQ(hi, want_hi) << count << " " << at;
            // A range already wider stays; a narrower one widens.
            float wide_lo = -100.0f, wide_hi = 100.0f;
            BlockRange(v.data(), count, &wide_lo, &wide_hi);
            EXPECT_EQ(wide_lo, -100.0f);
            EXPECT_EQ(wide_hi, 100.0f);
            if (count > 0) {
                float mid_lo = -10.0f, mid_hi = 10.0f;
                BlockRange(v.data(), count, &mid_lo, &mid_hi);
                EXPECT_EQ(mid_lo, std::min(-10.0f, want_lo)) << count << " " << at;
                EXPECT_EQ(mid_hi, std::max(10.0f, want_hi)) << count << " " << at;
            }
        }
    }
}

// A block given in pieces, however cut, has the range of the whole block to the bit: which
// of 0 and -0 stands, and NaN passed over, as when the block came at once.
TEST(EngineResults, BlockRangeInPiecesIsTheWholeBlocksRange) {
    const float nan = std::nanf("");
    std::mt19937 rng(7);
    auto bits = [](float x) {
        uint32_t u;
        std::memcpy(&u, &x, 4);
        return u;
    };
    for (size_t size : {size_t(1), size_t(8), size_t(13), size_t(64), size_t(203)}) {
        for (int round = 0; round < 20; ++round) {
            std::vector<float> v(size);
            // Mostly zeros of either sign, so that the lanes' order decides which stands.
            for (float& x : v) {
                const unsigned r = rng() % 8;
                x = r < 3 ? 0.0f : r < 6 ? -0.0f : r == 6 ? nan : float(int(rng() % 5));
            }
            float lo = round % 2 ? 0.0f : FLT_MAX, hi = round % 2 ? -0.0f : -FLT_MAX;
            float want_lo = lo, want_hi = hi;
            BlockRange(v.data(), size, &want_lo, &want_hi);
            // The lanes one value at a time, as they are defined (the packed loops, SSE2 or
            // AVX, must give the same).
            float lane_lo[8], lane_hi[8];
            std::fill_n(lane_lo, 8, lo), std::fill_n(lane_hi, 8, hi);
            for (size_t i = 0; i < size; ++i) {
                const size_t lane = i < size - size % 8 ? i % 8 : 0;
                lane_lo[lane] = v[i] < lane_lo[lane] ? v[i] : lane_lo[lane];
                lane_hi[lane] = lane_hi[lane] < v[i] ? v[i] : lane_hi[lane];
            }
            float by_hand_lo = lane_lo[0], by_hand_hi = lane_hi[0];
            for (size_t i = 1; i < 8; ++i)
                by_hand_lo = std::min(by_hand_lo, lane_lo[i]), by_hand_hi = std::max(by_hand_hi, lane_hi[i]);
            EXPECT_EQ(bits(by_hand_lo), bits(want_lo)) << size << " " << round;
            EXPECT_EQ(bits(by_hand_hi), bits(want_hi)) << size << " " << round;
            RangeLanes lanes;
            lanes.Start(lo, hi);
            for (size_t at = 0; at < size;) {
                const size_t n = std::min(size - at, size_t(1 + rng() % 11));
                lanes.Take(v.data() + at, at, n, size);
                at += n;
            }
            lanes.Finish(&lo, &hi);
            EXPECT_EQ(bits(lo), bits(want_lo)) << size << " " << round;
            EXPECT_EQ(bits(hi), bits(want_hi)) << size << " " << round;
        }
    }
}

// Demand: Q = A * M(t) * F(day) * C * (1 + L/100) * G(year).
TEST(EngineDemand, FormulaPatternsDaysAndGrowth) {
    Growth g;
    g.years = {2000, 2010, 0, 0, 0};
    g.percentages = {1, .5, 0, 0, 0};
    EXPECT_DOUBLE_EQ(DemandModel::Growth(g, 1999), 1.0);
    EXPECT_NEAR(DemandModel::Growth(g, 2005), std::pow(1.01, 5), 1e-12);
    EXPECT_NEAR(DemandModel::Growth(g, 2012), std::pow(1.01, 10) * std::pow(1.005, 2), 1e-12);
    // "2 % a year from 1990 to 2000 and 3 % after 2000", pairs in any order.
    g.years = {2000, 1990, 0, 0, 0};
    g.percentages = {3, 2, 0, 0, 0};
    EXPECT_NEAR(DemandModel::Growth(g, 2003), std::pow(1.02, 10) * std::pow(1.03, 3), 1e-12);

    NetBuilder b;
    b.Junction("J1", 0).Reservoir("R1", 10);
    b.Category("J1", {10, 1, 1, 1, 1, 0}).Category("J1", {4, 9, 0, 0, 0, 0});
    Network& raw = b.Raw();
    raw.patterns.step_seconds = 2 * 3600;
    raw.patterns.hour = {{1, {1, 2, 3}}};
    raw.patterns.day = {{1, {1, -99, .5}}};
    raw.patterns.leakage = {{1, 10}};
    raw.patterns.correction = {{1, -99}};
    std::vector<std::string> missing;
    DemandModel dm(b.Build(), 2005, &missing);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NE(missing[0].find("Hour pattern 9"), std::string::npos);
    // A correction of -99 reads as 0: category 1 gives nothing.
    EXPECT_EQ(dm.Category(0, 0, 0), 0.0);
    EXPECT_EQ(dm.Category(0, 1, 0), 4.0);
    raw.patterns.correction = {{1, 1.5}};
    DemandModel dm2(b.Build(), 2005, nullptr);
    // 10 * 1.5 * 1.1 = 16.5 times the hour and day factors.
    EXPECT_NEAR(dm2.Category(0, 0, 0), 16.5, 1e-12);
    EXPECT_NEAR(dm2.Category(0, 0, 2 * 3600), 33.0, 1e-12);
    EXPECT_NEAR(dm2.Category(0, 0, 5 * 3600), 49.5, 1e-12);
    EXPECT_NEAR(dm2.Category(0, 0, 6 * 3600), 16.5, 1e-12);        // the pattern cycles
    EXPECT_EQ(dm2.Category(0, 0, 86400), 0.0);                     // day 2: -99 reads as 0
    EXPECT_NEAR(dm2.Category(0, 0, 2 * 86400), 16.5 * .5, 1e-12);  // day 3
    EXPECT_NEAR(dm2.Category(0, 0, 3 * 86400), 16.5, 1e-12);       // day 4: past the list, 1
    EXPECT_NEAR(dm2.Category(0, 0, 7 * 86400), 16.5, 1e-12);       // a week later, day 1
    double sum = 0;
    dm2.Sum(0, 5, 0, 1, &sum);
    EXPECT_NEAR(sum, 20.5, 1e-12);
    EXPECT_EQ(dm2.NextChange(0), 2 * 3600);
    EXPECT_EQ(dm2.NextChange(86400 - 1), 86400);
}

// Every junction's categories in one table: each junction reads its own, whatever the
// counts of its neighbours (two, none, one), a reservoir has none, and the sums add a
// junction's first categories in their order.
TEST(EngineDemand, EachJunctionReadsItsOwnCategories) {
    NetBuilder b;
    b.Junction("J1", 0).Junction("J2", 0).Junction("J3", 0).Junction("J4", 0).Reservoir("R1", 10);
    b.Category("J1", {10, 0, 0, 0, 0, 0}).Category("J1", {4, 0, 0, 0, 0, 0});
    b.Category("J3", {7, 0, 0, 0, 0, 0});
    b.Category("J4", {.1, 0, 0, 0, 0, 0})
        .Category("J4", {.2, 0, 0, 0, 0, 0})
        .Category("J4", {.4, 0, 0, 0, 0, 0});
    const DemandModel dm(b.Build(), 2005, nullptr);
    struct Row {
        int node;
        double first, second, third, sum_two, sum;
    } rows[] = {{0, 10, 4, 0, 14, 14}, {1, 0, 0, 0, 0, 0},
                {2, 7, 0, 0, 7, 7},    {3, .1, .2, .4, .1 + .2, (.1 + .2) + .4},
                {4, 0, 0, 0, 0, 0},    {-1, 0, 0, 0, 0, 0}};
    double sum[4], sum_two[4];
    dm.Sum(0, 99, 0, 4, sum);
    dm.Sum(0, 2, 0, 4, sum_two);
    double from_third[2];
    dm.Sum(0, 99, 2, 2, from_third);
    EXPECT_EQ(from_third[0], 7.0);
    EXPECT_EQ(from_third[1], (.1 + .2) + .4);
    float column[3][4];
    for (int c = 0; c < 3; ++c) dm.Column(c, 0, 0, 4, column[c]);
    float tail[2];
    dm.Column(1, 0, 2, 2, tail);  // from the third junction on
    EXPECT_EQ(tail[0], 0.0f);
    EXPECT_EQ(tail[1], 0.2f);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.node);
        EXPECT_EQ(dm.Category(r.node, 0, 0), r.first);
        EXPECT_EQ(dm.Category(r.node, 1, 0), r.second);
        EXPECT_EQ(dm.Category(r.node, 2, 0), r.third);
        EXPECT_EQ(dm.Category(r.node, 3, 0), 0.0);
        if (r.node >= 0 && r.node < 4) {
            EXPECT_EQ(sum[r.node], r.sum);
            EXPECT_EQ(sum_two[r.node], r.sum_two);
            EXPECT_EQ(column[0][r.node], float(r.first));
            EXPECT_EQ(column[1][r.node], float(r.second));
            EXPECT_EQ(column[2][r.node], float(r.third));
        }
    }
}

// A model that holds no values between the asks (a large water quality run) gives every
// sum and column bit for bit as one that holds them: swept over generated networks (junctions
// with none to seven categories, hour and day patterns), times across pattern steps and
// days, stretches of junctions and ranks; each against the sum of its categories one by one.
TEST(EngineDemand, ValuesMadeWhereAskedEqualHeldOnes) {
    std::mt19937 rng(20261217);
    for (int net_no = 0; net_no < 12; ++net_no) {
        NetBuilder b;
        const int nj = 1 + int(rng() % 40);
        for (int n = 0; n < nj; ++n) b.Junction("J" + std::to_string(n), 0);
        b.Reservoir("R", 10);
        for (int n = 0; n < nj; ++n)
            for (int c = int(rng() % 8); c > 0; --c)
                b.Category("J" + std::to_string(n),
                           {double(rng() % 1000) / 7.0, int(rng() % 3), int(rng() % 2), 0, 0, 0});
        Network& raw = b.Raw();
        raw.patterns.step_seconds = 3600 * (1 + int(rng() % 3));
        raw.patterns.hour = {{1, {.6, 1.2, 1.4, .8}}, {2, {1.0 / 3, 2.5}}};
        raw.patterns.day = {{1, {1, .5, 1.25}}};
        const Network net = b.Build();
        const DemandModel held(net, 2005, nullptr);
        DemandModel made(net, 2005, nullptr);
        made.HoldValues(false);
        for (int ask = 0; ask < 40; ++ask) {
            const int64_t t = int64_t(rng() % (4 * 86400));
            const int first = int(rng() % uint32_t(nj));
            const int count = ask % 4 == 0 ? nj : int(rng() % uint32_t(nj - first + 1));
            const int ranks = int(rng() % 10) - 1;
            SCOPED_TRACE(testing::Message() << "network " << net_no << " t " << t << " first " << first
                                            << " count " << count << " ranks " << ranks);
            std::vector<double> a(size_t(count) + 1, -1), m(size_t(count) + 1, -1), own(size_t(count) + 1, -1);
            held.Sum(t, ranks, first, count, a.data());
            made.Sum(t, ranks, first, count, m.data());
            for (int i = 0; i < count; ++i) {
                double s = 0;
                for (int c = 0; c < ranks; ++c) s += held.Category(first + i, c, t);
                own[size_t(i)] = s;
            }
            EXPECT_EQ(0, std::memcmp(a.data(), m.data(), a.size() * sizeof(double)));
            EXPECT_EQ(0, std::memcmp(a.data(), own.data(), a.size() * sizeof(double)));
            std::vector<float> ca(size_t(count) + 1, -1), cm(size_t(count) + 1, -1);
            held.Column(ranks, t, first, count, ca.data());
            made.Column(ranks, t, first, count, cm.data());
            EXPECT_EQ(0, std::memcmp(ca.data(), cm.data(), ca.size() * sizeof(float)));
            for (int i = 0; i < count; ++i) EXPECT_EQ(ca[size_t(i)], float(held.Category(first + i, ranks, t)));
        }
    }
}

// A junction's categories: one is held in place, more move to the heap; copies and moves
// keep every category in its order whatever the count.
TEST(EngineDemand, CategoryListKeepsItsOrderThroughCopiesAndMoves) {
    for (int count = 0; count <= 5; ++count) {
        Node n;
        for (int c = 0; c < count; ++c) n.demands.push_back({1.5 * c, c, c + 1, c + 2, c + 3, c + 4});
        Node copy = n;
        Node moved = std::move(copy);
        Node assigned;
        assigned.demands.push_back({99, 9, 9, 9, 9, 9});
        assigned = moved;
        for (const Node* m : {&n, &moved, &assigned}) {
            ASSERT_EQ(m->demands.size(), size_t(count));
            EXPECT_EQ(m->demands.empty(), count == 0);
            int c = 0;
            for (const DemandCategory& d : m->demands) {
                EXPECT_EQ(d.average, 1.5 * c);
                EXPECT_EQ(d.hour, c);
                EXPECT_EQ(d.growth, c + 4);
                EXPECT_EQ(&d, &m->demands[size_t(c)]);
                ++c;
            }
            EXPECT_EQ(c, count);
        }
    }
}

// Names held end to end: each entry comes back whole, an empty one included.
TEST(EngineNames, ListGivesEachNameBack) {
    NameList names = {"P1", "", "A LONGER NAME THAN SIXTEEN", "x"};
    names.push_back("LAST");
    ASSERT_EQ(names.size(), 5u);
    const char* expected[] = {"P1", "", "A LONGER NAME THAN SIXTEEN", "x", "LAST"};
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i], expected[i]);
        EXPECT_EQ(names.View(i), expected[i]);
    }
    EXPECT_EQ(NameList().size(), 0u);
}

TEST(EngineSettings, ReadsTheWritersLayout) {
    const std::string text =
        ";Normal calculation\r\n[GENERAL]\r\nSTART    0 HOURS\r\nSTOP     24 HOURS\r\nYEAR    2005\r\n"
        "TIMESTEP  .5 HOURS\r\nTRIALS  50\r\nACCURACY  .01    .001\r\n\r\n[SOLUTION]\r\n"
        "HYDRAULICS SAVE   NET1.HBI\r\n\r\n[REPORT]\r\nSTATUS FULL\r\nBFILE      NET1.OUT\r\nPAGESIZE   "
        "60\r\n"
        "REPORT START     2 HOURS\r\nREPORT TIMESTEP  30 MIN\r\n\r\n[QTIMES]\r\nQUALITY TIMESTEP    5 MIN\r\n"
        "MINIMUM TRAVELTIME  90 SEC\r\nSEGMENTS    80\r\n";
    EngineSettings s;
    std::string err;
    ASSERT_TRUE(ReadEngineSettings(text, &s, &err)) << err;
    EXPECT_TRUE(s.calculate_hydraulics);
    EXPECT_EQ(s.start, 0);
    EXPECT_EQ(s.stop, 86400);
    EXPECT_EQ(s.year, 2005);
    EXPECT_EQ(s.hydraulic_step, 1800);
    EXPECT_EQ(s.trials, 50);
    EXPECT_DOUBLE_EQ(s.qacc, 0.01);
    EXPECT_DOUBLE_EQ(s.hacc, 0.001);
    EXPECT_EQ(s.hbi_save, "NET1.HBI");
    EXPECT_EQ(s.status, 2);
    EXPECT_EQ(s.bfile, "NET1.OUT");
    EXPECT_EQ(s.page_size, 60);
    EXPECT_EQ(s.report_start, 7200);
    EXPECT_EQ(s.report_step, 1800);
    EXPECT_EQ(s.quality_step, 300);
    EXPECT_EQ(s.minimum_travel, 90);
    EXPECT_EQ(s.segments, 80);
    // No [GENERAL]: hydraulics come from the named file; unknown units count as hours.
    EngineSettings u;
    ASSERT_TRUE(ReadEngineSettings("[SOLUTION]\nHYDRAULICS USE   OLD.HBI\n[REPORT]\nREPORT TIMESTEP 2 uur\n",
                                   &u, &err));
    EXPECT_FALSE(u.calculate_hydraulics);
    EXPECT_EQ(u.hbi_use, "OLD.HBI");
    EXPECT_EQ(u.report_step, 7200);
    EXPECT_EQ(UnitSeconds(1.5, "DAY"), 129600);
    EXPECT_EQ(UnitSeconds(1.5, "min"), 90);
    // A time that is no number is a line error naming the line.
    EngineSettings bad;
    EXPECT_FALSE(ReadEngineSettings("[GENERAL]\nSTART   soon HOURS\n", &bad, &err));
    EXPECT_NE(err.find("line 2"), std::string::npos);
    // Report times: K = floor((STOP - REPORT START) / step), never before the start.
    EXPECT_EQ(MakeReportTimes(s).count, 45);
    EXPECT_EQ(MakeReportTimes(s).start, 7200);
}

TEST(EngineWords, NumbersUseAPointWhateverTheLocale) {
    EXPECT_EQ(WordNumber(".5"), 0.5);
    EXPECT_EQ(WordNumber("-.25"), -0.25);
    EXPECT_EQ(WordNumber("1E+07"), 1e7);
    EXPECT_EQ(WordNumber("1.31E-06"), 1.31e-6);
    EXPECT_FALSE(WordNumber("1,5").has_value());
    EXPECT_FALSE(WordNumber("P.1").has_value());
    auto w = SplitWords("  LINK\tP1, CLOSED ; comment, here");
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[2], "CLOSED");
}

TEST(EngineRules, FormsUnitsAndErrors) {
    NetBuilder b;
    b.Junction("N1", 0).Reservoir("T1", 10).Pipe("P1", "N1", "T1", 100, 100, 100).Pump("PU", "T1", "N1", 1);
    for (const char* r :
         {"LINK P1 CLOSED AT TIME 2 DAY", "link p1 open at time 1:30", "LINK P1 OPEN AT TIME 30 MIN",
          "AT TIME 90 SEC LINK PU .8", "TANK T1 CLOSED IF NODE N1 BELOW 2.5",
          "IF LINK P1 ABOVE 10 THEN LINK PU CLOSED", "LINK PU DYNAMIC ON NODE N1 PRESSURE 30",
          "LINK P1 PERCENTAGE 50 LINK PU", "LINK P1 OPEN AT TIME 30 MINUTES", "LINK P1 AJAR AT TIME 3",
          "LINK P1 PERCENTAGE 0 LINK PU", "LINK P1 7 DYNAMIC ON NODE N1",
          "IF NODE N1 BELOW 2 THEN LINK P1 CLOSED X", "TANK T1 CLOSED AT TIME 3333333333333333333333"})
        b.Rule(r);
    std::vector<std::string> errors;
    std::vector<Rule> rules = ParseRules(b.Build(), &errors);
    ASSERT_EQ(rules.size(), 8u);
    ASSERT_EQ(errors.size(), 6u);
    // A time beyond any clock is refused, not converted to a whole number it cannot fit.
    EXPECT_NE(errors[5].find("rule 14"), std::string::npos) << errors[5];
    EXPECT_NE(errors[5].find("beyond"), std::string::npos) << errors[5];
    EXPECT_EQ(rules[0].time, 48 * 3600);
    EXPECT_EQ(rules[0].setting, SettingKind::kClosed);
    EXPECT_EQ(rules[1].time, 5400);
    EXPECT_EQ(rules[2].time, 1800);
    EXPECT_EQ(rules[3].time, 90);
    EXPECT_EQ(rules[3].setting, SettingKind::kValue);
    EXPECT_DOUBLE_EQ(rules[3].value, 0.8);
    EXPECT_EQ(rules[4].kind, RuleKind::kCondition);
    EXPECT_TRUE(rules[4].target_is_tank);
    EXPECT_TRUE(rules[4].below);
    EXPECT_DOUBLE_EQ(rules[4].threshold, 2.5);
    EXPECT_FALSE(rules[5].cond_on_node);
    EXPECT_FALSE(rules[5].below);
    EXPECT_EQ(rules[6].kind, RuleKind::kDynamic);
    EXPECT_EQ(rules[7].kind, RuleKind::kPercentage);
    EXPECT_DOUBLE_EQ(rules[7].value, 50);
    EXPECT_NE(errors[0].find("rule 9"), std::string::npos);
    EXPECT_NE(errors[0].find("MINUTES"), std::string::npos);
    EXPECT_NE(errors[1].find("AJAR"), std::string::npos);
    double h;
    EXPECT_TRUE(ParseRuleTime("1:30:36", &h));
    EXPECT_NEAR(h, 1.51, 1e-12);
}

// A rule's numbers against the rows of the one table of limits the controls file's reader
// and the rule editor check them by: a pump's speed, a reservoir's level, a percentage, a
// dynamic rule's pressure; each refused naming the field and what it takes.
TEST(EngineRules, NumbersBeyondTheirRowsAreRefused) {
    NetBuilder b;
    b.Junction("N1", 0).Reservoir("T1", 10).Pipe("P1", "N1", "T1", 100, 100, 100).Pump("PU", "T1", "N1", 1);
    for (const char* r : {"LINK PU 100 AT TIME 1 HOURS", "LINK PU 1E30 AT TIME 1 HOURS",
                          "LINK PU -1 AT TIME 2", "TANK T1 1E6 AT TIME 3", "LINK P1 PERCENTAGE 1E5 LINK PU",
                          "LINK PU DYNAMIC ON NODE N1 PRESSURE 1E6", "IF NODE N1 BELOW 2 THEN LINK P1 5"})
        b.Rule(r);
    std::vector<std::string> errors;
    const std::vector<Rule> rules = ParseRules(b.Build(), &errors);
    ASSERT_EQ(rules.size(), 2u);  // the speed of 100 and the pipe's number
    ASSERT_EQ(errors.size(), 5u);
    const char* expected[] = {
        "rule 2 \"LINK PU 1E30 AT TIME 1 HOURS\": pump speed 1E30 lies outside what the "
        "calculation takes (a number from 0 to 100)",
        "rule 3", "reservoir level 1E6", "rule percentage 1E5", "pressure threshold 1E6"};
    for (std::size_t i = 0; i < errors.size(); ++i)
        EXPECT_NE(errors[i].find(expected[i]), std::string::npos) << errors[i];
}

TEST(EngineReport, ErrorsAndWarningsBeginWithStarsAndPagesBeginWithTheirHead) {
    Report r;
    r.SetHeading({"HEAD", "===="});
    r.Error("BAS line 3: bad");
    r.Warning(3600 + 90, "late");
    for (int i = 0; i < 30; ++i) r.LimitedWarning("k", 0, "again");
    EXPECT_EQ(r.Errors(), 1);
    EXPECT_EQ(r.Warnings(), 31);
    const std::string text = r.Text(11);
    EXPECT_EQ(text.rfind("HEAD\r\n====\r\n*** ERROR BAS line 3: bad\r\n*** WARNING t=01:01:30: late\r\n", 0),
              0u);
    // Later pages begin with the heading's first line and the page's number.
    EXPECT_NE(text.find("\fHEAD  page 2\r\n" + std::string(78, '=') + "\r\n"), std::string::npos);
    EXPECT_EQ(ClockText(49 * 3600), "49:00");
    size_t count = 0;
    for (size_t p = text.find("again"); p != std::string::npos; p = text.find("again", p + 1)) ++count;
    EXPECT_EQ(count, 10u);
    // At the end, the warnings left out are counted.
    r.CountUnlisted();
    EXPECT_NE(r.Text(0).find("*** WARNING 20 more warnings like \"again\" were not listed (30 in all)"),
              std::string::npos);
}

}  // namespace
}  // namespace qorsim::test
