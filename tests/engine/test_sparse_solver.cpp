// The sparse solver on its own: agreement with dense elimination, the tree paths, factors of
// patterns of every shape, the working storage beside the factor, the minimum degree
// ordering, and a factor updated link by link.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "engine/packed.h"
#include "engine/sparse.h"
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

// A factor changed link by link (conductances raised and lowered, between two unknowns and
// at a known head) solves as the factor made anew from the changed matrix does; a change
// that leaves the matrix indefinite is refused.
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

}  // namespace
}  // namespace qorsim::test
