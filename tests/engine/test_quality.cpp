// Water quality: transport without smearing, age, trace mixing, reactions, tanks, sources,
// the mass balance of a chemical, and block 14 of the results file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/model_input.h"
#include "engine/quality.h"
#include "engine/results_file.h"
#include "engine/run.h"
#include "engine_test_util.h"
#include "support/test_env.h"

namespace qorsim::test {
namespace {

constexpr double kPi = 3.14159265358979323846;

int NodeAt(const Network& net, const std::string& name) {
    for (size_t i = 0; i < net.nodes.size(); ++i)
        if (net.nodes[i].name == name) return int(i);
    ADD_FAILURE() << "no node " << name;
    return 0;
}

void SetQuality(Network* net, int kind, const std::string& trace = "") {
    net->quality.kind = kind;
    if (!trace.empty()) net->quality.trace_node = NodeAt(*net, trace);
}

// A run that also keeps the quality model's mass balance.
struct QualityRun : MemoryRun {
    QualityBalance balance;
    size_t segments = 0;
};

// One of the shared water-quality cases run through the program in a writable copy: its
// report and results file; `present` is false without the shared networks.
struct CaseRun {
    bool present = false;
    int status = -1;
    std::string report;
    OutFile out;
    int Node(const std::string& name) const {  // 1-based, as the results file counts
        for (int n = 0; n < out.N(); ++n) {
            std::string text = out.Text(out.Elements() + 16 * size_t(n), 16);
            if (text.erase(text.find_last_not_of(' ') + 1) == name) return n + 1;
        }
        ADD_FAILURE() << "no node " << name;
        return 1;
    }
};

CaseRun RunCase(const std::string& name) {
    namespace fs = std::filesystem;
    CaseRun r;
    const fs::path from = pelmo::test::NetworksDir() / "engine-cases" / "quality" / name;
    if (!fs::is_directory(from)) return r;
    const fs::path dir = pelmo::test::MakeTempDir("quality_" + name);
    for (const auto& e : fs::directory_iterator(from)) {
        fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
        fs::permissions(dir / e.path().filename(), fs::perms::owner_write, fs::perm_options::add);
    }
    r.present = true;
    r.status = RunProgram({"qorsim", (dir / "MINI.PRO").string(), "$", "$$"});
    r.report = pelmo::test::ReadFileBytes(dir / "$");
    if (fs::exists(dir / "MINI.OUT")) r.out.bytes = pelmo::test::ReadFileBytes(dir / "MINI.OUT");
    return r;
}

QualityRun RunQuality(const Network& net, const EngineSettings& s) {
    QualityRun r;
    static_cast<MemoryRun&>(r) = RunInMemory(net, s, [&](const Simulation& sim) {
        if (const QualityModel* q = sim.WaterQuality()) {
            r.balance = q->Balance();
            r.segments = q->Segments();
        }
    });
    return r;
}

// Reservoir R (50 m) feeding junction J through one pipe; J draws 36 m3/h = 0.01 m3/s.
Network OnePipe(double d_mm, double length) {
    NetBuilder b;
    b.Junction("J", 0, 36).Reservoir("R", 50);
    b.Pipe("P", "R", "J", d_mm, length, 0.1);
    return b.Build();
}

// A 200 mm pipe of 1000 m holds pi/4 * 0.2^2 * 1000 = 31.4159 m3; at 0.01 m3/s water
// takes 3141.59 s = 0.872665 h to pass. Once the first fill has gone, the age at J is that
// travel time whatever the quality step: a step longer than the travel time mixes water of
// two ages in the proportion that gives the same mean.
TEST(Quality, AgeAtTheEndOfAPipeIsItsTravelTime) {
    const double travel_h = kPi / 4 * 0.04 * 1000 / 36;
    struct Case {
        int64_t quality_step;
        int segments;
    } cases[] = {{300, 100}, {60, 100}, {3600, 100}, {420, 100}, {300, 12}};
    for (const Case& c : cases) {
        Network net = OnePipe(200, 1000);
        SetQuality(&net, 2);
        EngineSettings s = Period(4);
        s.quality_step = c.quality_step;
        s.segments = c.segments;
        QualityRun r = RunQuality(net, s);
        ASSERT_TRUE(r.ok) << c.quality_step;
        EXPECT_EQ(r.Node(0, 14, "J"), 0.0f);
        for (int k = 2; k <= 4; ++k)
            EXPECT_NEAR(r.Node(k, 14, "J"), travel_h, 1e-4) << c.quality_step << " " << k;
        EXPECT_EQ(r.Node(3, 14, "R"), 0.0f);  // a reservoir's water is new
    }
}

// A dead end without demand: no water arrives at D, and the water standing in the pipe
// beside it ages by the clock, from its initial age of 2 h; the node shows that water.
TEST(Quality, WaterStandingAtADeadEndAges) {
    NetBuilder b;
    b.Junction("A", 0, 10).Junction("D", 0).Reservoir("R", 50);
    b.Pipe("P1", "R", "A", 200, 500, 0.1).Pipe("P2", "A", "D", 100, 200, 0.1);
    Network net = b.Build();
    SetQuality(&net, 2);
    net.nodes[size_t(NodeAt(net, "D"))].initial_quality = 2;
    QualityRun r = RunQuality(net, Period(9));
    ASSERT_TRUE(r.ok);
    for (int k = 0; k <= 9; ++k) EXPECT_NEAR(r.Node(k, 14, "D"), 2 + k, 1e-3) << k;

    // A dead end D hanging on B, with a shut pipe from A across a head difference: the trace
    // the solver lets through a shut pipe is no flow, and D's water still ages. D shows the
    // mean of the water standing beside it: P2 began at D's 2 h, P3 at B's 0 h, equal volumes.
    NetBuilder c;
    c.Junction("A", 0, 10).Junction("B", 0, 5).Junction("D", 0).Reservoir("R1", 150).Reservoir("R2", 40);
    c.Pipe("P1", "R1", "A", 200, 500, 0.1).Pipe("P4", "R2", "B", 200, 500, 0.1);
    c.Pipe("P2", "A", "D", 100, 200, 0.1).Pipe("P3", "D", "B", 100, 200, 0.1).Close("P2");
    Network shut = c.Build();
    SetQuality(&shut, 2);
    shut.nodes[size_t(NodeAt(shut, "D"))].initial_quality = 2;
    QualityRun s = RunQuality(shut, Period(9));
    ASSERT_TRUE(s.ok);
    for (int k = 1; k <= 9; ++k) EXPECT_NEAR(s.Node(k, 14, "D"), 1 + k, 1e-3) << k;
}

TEST(Quality, AgeAddsUpAlongPipesInSeriesAndIsZeroThroughAnInstantPipe) {
    NetBuilder b;
    b.Junction("A", 0, 0).Junction("J", 0, 36).Reservoir("R", 50);
    b.Pipe("P1", "R", "A", 200, 1000, 0.1).Pipe("P2", "A", "J", 300, 500, 0.1);
    Network net = b.Build();
    SetQuality(&net, 2);
    EngineSettings s = Period(4);
    const double t1 = kPi / 4 * 0.04 * 1000 / 36, t2 = kPi / 4 * 0.09 * 500 / 36;
    QualityRun r = RunQuality(net, s);
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.Node(4, 14, "A"), t1, 1e-4);
    EXPECT_NEAR(r.Node(4, 14, "J"), t1 + t2, 1e-4);
    // P2's travel time (0.98 h) below the minimum: it passes at once and ages nothing.
    s.minimum_travel = 2 * 3600;
    r = RunQuality(net, s);
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.Node(4, 14, "J"), 0.0, 1e-6);  // P1 (0.87 h) is below it too
    s.minimum_travel = 3300;                     // between the two: P1 passes at once, P2 (0.98 h) does not
    r = RunQuality(net, s);
    EXPECT_NEAR(r.Node(4, 14, "J"), t2, 1e-4);
}

// 300 mm and 763.944 m hold 54 m3: a front from R takes exactly 1.5 h at 36 m3/h. With
// moving segments J stays at 0 % at 1 h and is at 100 % from 2 h; forced to one segment
// the pipe mixes like a tank and the front smears.
TEST(Quality, TraceFrontArrivesWholeAfterTheTravelTime) {
    Network net = OnePipe(300, 54.0 / (kPi / 4 * 0.09));
    SetQuality(&net, 3, "R");
    EngineSettings s = Period(3);
    QualityRun r = RunQuality(net, s);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.Node(0, 14, "R"), 100.0f);
    EXPECT_NEAR(r.Node(1, 14, "J"), 0.0, 1e-9);
    EXPECT_NEAR(r.Node(2, 14, "J"), 100.0, 1e-6);
    EXPECT_NEAR(r.Node(3, 14, "J"), 100.0, 1e-6);
    s.segments = 1;
    r = RunQuality(net, s);
    ASSERT_TRUE(r.ok);
    EXPECT_GT(r.Node(1, 14, "J"), 10.0);
    EXPECT_LT(r.Node(2, 14, "J"), 99.0);
}

// R1 and R2 at the same level feed J from two sides through pipes of different size; J
// passes everything on to D. Traced from R1, J and D carry R1's share of J's inflow,
// 100 * q1 / (q1 + q2), with the flows the hydraulics found; E, fed by R1 alone, is 100 %;
// a trace from the junction J itself makes D 100 % and R2's side 0 %.
TEST(Quality, TraceMixesByFlowAtAJunctionFedFromTwoSides) {
    NetBuilder b;
    b.Junction("J", 0, 20).Junction("D", 0, 50).Junction("E", 0, 10).Junction("F", 0, 5);
    b.Reservoir("R1", 40).Reservoir("R2", 40);
    b.Pipe("P1", "R1", "J", 200, 300, 0.1).Pipe("P2", "R2", "J", 150, 400, 0.1);
    b.Pipe("P3", "J", "D", 200, 200, 0.1).Pipe("P4", "R1", "E", 100, 100, 0.1);
    b.Pipe("P5", "R2", "F", 100, 100, 0.1);
    Network net = b.Build();
    SetQuality(&net, 3, "R1");
    QualityRun r = RunQuality(net, Period(6));
    ASSERT_TRUE(r.ok);
    const double q1 = r.Link(6, 2, "P1"), q2 = r.Link(6, 2, "P2");
    ASSERT_GT(q1, 0);
    ASSERT_GT(q2, 0);
    const double share = 100 * q1 / (q1 + q2);
    EXPECT_NEAR(r.Node(6, 14, "J"), share, 1e-3);
    EXPECT_NEAR(r.Node(6, 14, "D"), share, 1e-3);
    EXPECT_NEAR(r.Node(6, 14, "E"), 100.0, 1e-6);
    EXPECT_NEAR(r.Node(6, 14, "F"), 0.0, 1e-9);

    SetQuality(&net, 3, "J");
    r = RunQuality(net, Period(6));
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.Node(6, 14, "J"), 100.0, 1e-9);
    EXPECT_NEAR(r.Node(6, 14, "D"), 100.0, 1e-6);
    EXPECT_NEAR(r.Node(6, 14, "F"), 0.0, 1e-9);
    EXPECT_NEAR(r.Node(6, 14, "R1"), 0.0, 1e-9);
}

// R holds 1 mg/l; after the first fill J receives water that spent the travel time T in
// the pipe: 30 m3 at 0.01 m3/s, T = 3000 s, ten quality steps (with a travel time between
// two multiples of the step the outflow mixes water of two ages, and the mean of two
// exponentials lies slightly above the exponential of the mean). Bulk decay k (per day): C = exp(k T);
// towards a limiting concentration CL: CL + (1 - CL) exp(k T). Wall decay kw (m/day) with mass transfer: the
// rate is 4/D * kw kf / (kw + kf) with kf = Sh Dm / D, Sh = 0.0149 Re^0.88 (nu/Dm)^(1/3); here D = 0.2 m, v =
// 0.01/0.0314159 = 0.31831 m/s, Re = 0.31831 * 0.2 / 1.31e-6 = 48597.
TEST(Quality, FirstOrderDecayAlongAPipeFollowsTheExponential) {
    const double T = 3000, length = 30 / (kPi / 4 * 0.04);
    const double re = 0.01 / (kPi / 4 * 0.04) * 0.2 / 1.31e-6;
    const double dm = 1.21e-9, sh = 0.0149 * std::pow(re, 0.88) * std::cbrt(1.31e-6 / dm);
    const double kf = sh * dm / 0.2, kw = 0.3 / 86400;
    const double wall_rate = -4 / 0.2 * kw * kf / (kw + kf);
    struct Case {
        double bulk, wall, limit, expected;
    } cases[] = {
        {-2.0, 0, -99, std::exp(-2.0 * T / 86400)},
        {-24.0, 0, -99, std::exp(-24.0 * T / 86400)},
        {-24.0, 0, 0.4, 0.4 + 0.6 * std::exp(-24.0 * T / 86400)},
        {0, -0.3, -99, std::exp(wall_rate * T)},
        {-2.0, -0.3, -99, std::exp((-2.0 / 86400 + wall_rate) * T)},
    };
    for (const Case& c : cases) {
        Network net = OnePipe(200, length);
        SetQuality(&net, 1);
        net.nodes[size_t(NodeAt(net, "R"))].initial_quality = 1;
        net.quality.limiting = c.limit;
        net.quality.global_bulk = c.bulk;
        net.links[0].bulk = c.bulk;
        net.links[0].wall = c.wall;
        QualityRun r = RunQuality(net, Period(3));
        ASSERT_TRUE(r.ok);
        EXPECT_NEAR(r.Node(2, 14, "J"), c.expected, 1e-6) << c.bulk << " " << c.wall << " " << c.limit;
        EXPECT_NEAR(r.Node(3, 14, "J"), c.expected, 1e-6);
    }
}

// Two pipes in series, R - P1 - J1 - P2 - J2, each 30 m3 passed in T = 3000 s by J2's
// 0.01 m3/s, each with its own bulk coefficient: each decays by its own, whether the
// coefficients differ, agree or one is 0 or a growth, whether a wall reaction in P2 makes
// each pipe's reactions its own, and towards a limiting concentration.
TEST(Quality, EachPipeReactsByItsOwnBulkCoefficient) {
    const double T = 3000, length = 30 / (kPi / 4 * 0.04);
    const double re = 0.01 / (kPi / 4 * 0.04) * 0.2 / 1.31e-6;
    const double dm = 1.21e-9, sh = 0.0149 * std::pow(re, 0.88) * std::cbrt(1.31e-6 / dm);
    const double kf = sh * dm / 0.2, kw = 0.3 / 86400;
    const double wall_rate = -4 / 0.2 * kw * kf / (kw + kf);
    auto decay = [&](double per_day) { return std::exp(per_day / 86400 * T); };
    struct Case {
        double k1, k2, wall2, limit, j1, j2;
    } cases[] = {
        {-2.0, -24.0, 0, -99, decay(-2), decay(-2) * decay(-24)},
        {-24.0, -2.0, 0, -99, decay(-24), decay(-24) * decay(-2)},
        {-5.0, -5.0, 0, -99, decay(-5), decay(-5) * decay(-5)},
        {0, -5.0, 0, -99, 1, decay(-5)},
        {-5.0, 0, 0, -99, decay(-5), decay(-5)},
        {-5.0, 2.0, 0, -99, decay(-5), decay(-5) * decay(2)},
        {-2.0, -24.0, -0.3, -99, decay(-2), decay(-2) * std::exp((-24.0 / 86400 + wall_rate) * T)},
        {-24.0, -2.0, 0, 0.4, 0.4 + 0.6 * decay(-24), 0.4 + 0.6 * decay(-24) * decay(-2)},
    };
    for (const Case& c : cases) {
        NetBuilder b;
        b.Junction("J1", 0, 0).Junction("J2", 0, 36).Reservoir("R", 50);
        b.Pipe("P1", "R", "J1", 200, length, 0.1).Pipe("P2", "J1", "J2", 200, length, 0.1);
        Network net = b.Build();
        SetQuality(&net, 1);
        net.nodes[size_t(NodeAt(net, "R"))].initial_quality = 1;
        net.quality.limiting = c.limit;
        net.quality.global_bulk = c.k1;
        net.links[0].bulk = c.k1;
        net.links[1].bulk = c.k2;
        net.links[1].wall = c.wall2;
        QualityRun r = RunQuality(net, Period(3));
        ASSERT_TRUE(r.ok);
        for (int k = 2; k <= 3; ++k) {
            EXPECT_NEAR(r.Node(k, 14, "J1"), c.j1, 1e-6)
                << c.k1 << " " << c.k2 << " " << c.wall2 << " " << c.limit;
            EXPECT_NEAR(r.Node(k, 14, "J2"), c.j2, 1e-6)
                << c.k1 << " " << c.k2 << " " << c.wall2 << " " << c.limit;
        }
        EXPECT_LT(std::fabs(r.balance.RelativeError()), 1e-6);  // parcels in single precision
    }
}

// Towards a limiting concentration the bulk reaction acts only from the side it works on:
// a decay above the limit, a growth below it. Same pipe as above (T = 3000 s, turbulent
// wall rate w). On the far side the water keeps its value; when the wall reaction carries
// the water across the limit, the bulk term joins in or drops out there: C reaches CL at
// t* along dC/dt = (w - |k|) C + |k| CL, then follows dC/dt = w C for the rest of T.
TEST(Quality, ReactionTowardsALimitStopsAtTheLimit) {
    const double T = 3000, length = 30 / (kPi / 4 * 0.04);
    const double re = 0.01 / (kPi / 4 * 0.04) * 0.2 / 1.31e-6;
    const double dm = 1.21e-9, sh = 0.0149 * std::pow(re, 0.88) * std::cbrt(1.31e-6 / dm);
    const double kf = sh * dm / 0.2;
    auto wall_rate = [&](double wall) {
        const double kw = std::fabs(wall) / 86400;
        return (wall < 0 ? -4 : 4) / 0.2 * kw * kf / (kw + kf);
    };
    auto crossing = [&](double bulk, double wall, double cl, double c0) {
        const double w = wall_rate(wall), m = std::fabs(bulk) / 86400;
        const double alpha = w - m, fixed = -m * cl / alpha;
        const double t = std::log((cl - fixed) / (c0 - fixed)) / alpha;
        EXPECT_GT(t, 0);
        EXPECT_LT(t, T);
        return cl * std::exp(w * (T - t));
    };
    struct Case {
        double bulk, wall, limit, c0, expected;
    } cases[] = {
        {-24.0, 0, 0.4, 0.2, 0.2},                                     // decay below the limit: none
        {24.0, 0, 0.4, 1.0, 1.0},                                      // growth above it: none
        {24.0, 0, 1.5, 1.0, 1.5 - 0.5 * std::exp(-24.0 * T / 86400)},  // growth below it
        {-24.0, -0.3, 0.9, 1.0, crossing(-24.0, -0.3, 0.9, 1.0)},      // decays through the limit
        {24.0, 0.3, 1.1, 1.0, crossing(24.0, 0.3, 1.1, 1.0)},          // grows through it
        {-24.0, -0.3, 1.5, 1.0, std::exp(wall_rate(-0.3) * T)},        // below it: the wall alone
    };
    for (const Case& c : cases) {
        Network net = OnePipe(200, length);
        SetQuality(&net, 1);
        for (Node& n : net.nodes) n.initial_quality = c.c0;
        net.quality.limiting = c.limit;
        net.quality.global_bulk = net.links[0].bulk = c.bulk;
        net.links[0].wall = c.wall;
        QualityRun r = RunQuality(net, Period(3));
        ASSERT_TRUE(r.ok);
        for (int k = 2; k <= 3; ++k)
            EXPECT_NEAR(r.Node(k, 14, "J"), c.expected, 1e-6) << c.bulk << " " << c.wall << " " << c.limit;
        EXPECT_LT(std::fabs(r.balance.RelativeError()), 1e-6);  // parcels in single precision
        if (c.wall == 0 && c.expected == c.c0) {
            EXPECT_EQ(r.balance.reacted, 0.0);
        }
    }

    // A storage tank decaying towards a limit above its water keeps its value.
    NetBuilder b;
    b.Junction("J", 0, 36).Reservoir("R", 100).Cylinder("T", 0, 50, 40, 60, 5);
    b.Valve("V", "R", "T", LinkKind::kFcv, 200, 36).Pipe("P", "T", "J", 150, 100, 0.1);
    Network net = b.Build();
    SetQuality(&net, 1);
    for (Node& n : net.nodes) n.initial_quality = 0.2;
    net.quality.limiting = 0.5;
    net.quality.tank_bulk = {{NodeAt(net, "T"), -5.0}};
    QualityRun r = RunQuality(net, Period(4));
    ASSERT_TRUE(r.ok);
    for (int k = 0; k <= 4; ++k) EXPECT_NEAR(r.Node(k, 14, "T"), 0.2, 1e-7) << k;
    EXPECT_EQ(r.balance.reacted, 0.0);
    EXPECT_TRUE(r.ReportHas("limiting concentration 0.5 mg/l"));
}

// The shared cases: R1 -> P1 -> J1 -> P2 -> J2, every node at 0.1 mg/l; a decay towards a
// limit of 0.5 and a growth towards 0.05 both leave the water at 0.1 all day, and the
// report's mass balance has nothing reacted.
TEST(Quality, WaterOnTheFarSideOfTheLimitKeepsItsValueThroughTheProgram) {
    for (const char* name : {"limiting_below", "limiting_growth_above"}) {
        const CaseRun r = RunCase(name);
        if (!r.present) PELMO_SHARED_MISSING(std::string("engine-cases/quality/") + name);
        ASSERT_EQ(r.status, kRunOk) << r.report;
        for (int k = 0; k <= 24; ++k)
            for (const char* node : {"J1", "J2"})
                EXPECT_NEAR(r.out.NodeQ(k, 14, r.Node(node)), 0.1, 1e-6) << name << " " << node << " " << k;
        EXPECT_NE(r.report.find(", reacted 0, "), std::string::npos) << name << r.report;
    }
}

// An external inflow (negative demand) is water from outside: it carries what a source at
// its node gives, else nothing (new water for the age, 0 % for a trace but at the trace
// node); the node's initial value is only its state at the start. R (0.2 mg/l) -> P1 ->
// J1 (inflow 5 m3/h, initial 1.0) -> P2 -> J2 (15 m3/h); P1 holds 8.8357 m3, 0.88357 h at
// 10 m3/h. J1 mixes 10 parts from P1 with 5 from outside.
TEST(Quality, AnExternalInflowCarriesItsSourceElseNothing) {
    const double p1_hours = kPi / 4 * 0.0225 * 500 / 10;
    struct Case {
        int kind;
        std::string trace;
        double source;  // at J1, < 0 none
        double expected;
    } cases[] = {
        {1, "", -1, 10 * 0.2 / 15},               // clean water
        {1, "", 0.1, (10 * 0.2 + 5 * 0.1) / 15},  // the source's concentration (below the mix: no boost)
        {2, "", -1, 10 * p1_hours / 15},          // new water
        {3, "R", -1, 100.0 * 10 / 15},
        {3, "J1", -1, 100.0},
    };
    for (const Case& c : cases) {
        NetBuilder b;
        b.Junction("J1", 0, -5).Junction("J2", 0, 15).Reservoir("R", 50);
        b.Pipe("P1", "R", "J1", 150, 500, 0.1).Pipe("P2", "J1", "J2", 150, 500, 0.1);
        Network net = b.Build();
        SetQuality(&net, c.kind, c.trace);
        net.nodes[size_t(NodeAt(net, "R"))].initial_quality = 0.2;
        net.nodes[size_t(NodeAt(net, "J1"))].initial_quality = 1.0;
        if (c.source >= 0) net.quality.sources = {{NodeAt(net, "J1"), c.source, 0}};
        QualityRun r = RunQuality(net, Period(6));
        ASSERT_TRUE(r.ok);
        if (c.trace.empty()) {
            EXPECT_EQ(r.Node(0, 14, "J1"), 1.0f) << c.kind;
        }
        for (int k = 3; k <= 6; ++k) {
            EXPECT_NEAR(r.Node(k, 14, "J1"), c.expected, 1e-5) << c.kind << " " << c.source << " " << k;
            EXPECT_NEAR(r.Node(k, 14, "J2"), c.expected + (c.kind == 2 ? kPi / 4 * 0.0225 * 500 / 15 : 0),
                        1e-5);
        }
        if (c.kind == 1) {
            EXPECT_LT(std::fabs(r.balance.RelativeError()), 1e-6);  // parcels in single precision
        }
    }

    // The shared case through the program: 0.1333 mg/l where the initial value used to flow
    // in for ever (0.4667), and the report's heading says what an inflow carries.
    const CaseRun r = RunCase("inflow_conc");
    if (!r.present) PELMO_SHARED_MISSING("engine-cases/quality/inflow_conc");
    ASSERT_EQ(r.status, kRunOk) << r.report;
    EXPECT_NEAR(r.out.NodeQ(0, 14, r.Node("J1")), 1.0, 1e-6);
    for (int k = 2; k <= 6; ++k)
        for (const char* node : {"J1", "J2"})
            EXPECT_NEAR(r.out.NodeQ(k, 14, r.Node(node)), 0.13333, 1e-5) << node << k;
    EXPECT_NE(
        r.report.find("Inflowing water ...: an external inflow (negative demand) carries its node's source "
                      "concentration, else 0 mg/l"),
        std::string::npos)
        << r.report;
}

// Wall decay (kw = 0.3 m/day) limited by the transfer to the wall, kf = Sh Dm / D, rate
// 4/D kw kf / (kw + kf). A short laminar pipe: 50.8 mm, 103.3 m, 0.08 m3/h, nu =
// 1.021933e-6, Dm = 1.2077e-9: Re = 545, Sc = 846.2, y = D/L Re Sc = 226.8 and the
// developing-flow Sh = 3.65 + 0.0668 y / (1 + 0.04 y^(2/3)) = 9.73 (3.65 fully developed);
// over the travel time of 9423 s, C = 0.8513 (0.9391 with 3.65). Still water at a dead end
// (100 mm): Sh = 2, kf = 2.42e-8 m/s, rate 9.613e-7 /s, C = exp(-rate t).
TEST(Quality, WallReactionInLaminarFlowUsesTheEntranceLengthAndInStillWaterDiffusion) {
    NetBuilder b;
    b.Junction("J", 0, 0.08).Junction("A", 0, 20).Junction("D", 0).Reservoir("R", 50);
    b.Pipe("P", "R", "J", 50.8, 103.3, 0.1)
        .Pipe("P1", "R", "A", 200, 500, 0.1)
        .Pipe("P2", "A", "D", 100, 200, 0.1);
    Network net = b.Build();
    net.options.viscosity = 1.021933e-6;
    SetQuality(&net, 1);
    net.quality.diffusivity = 1.2077e-9;
    net.quality.global_wall = -0.3;
    for (Link& l : net.links) l.wall = -0.3;
    net.nodes[size_t(NodeAt(net, "R"))].initial_quality = 1;
    net.nodes[size_t(NodeAt(net, "D"))].initial_quality = 1;
    QualityRun r = RunQuality(net, Period(9));
    ASSERT_TRUE(r.ok);
    ASSERT_NEAR(r.Link(1, 2, "P2"), 0.0, 1e-6);
    const double kw = 0.3 / 86400, kf = 2 * 1.2077e-9 / 0.1, still = 4 / 0.1 * kw * kf / (kw + kf);
    for (int k = 3; k <= 9; ++k) {
        EXPECT_NEAR(r.Node(k, 14, "J"), 0.8513, 2e-4) << k;
        EXPECT_NEAR(r.Node(k, 14, "D"), std::exp(-still * 3600 * k), 1e-6) << k;
    }

    // The shared case through the program.
    const CaseRun c = RunCase("laminar_wall_sherwood");
    if (!c.present) PELMO_SHARED_MISSING("engine-cases/quality/laminar_wall_sherwood");
    ASSERT_EQ(c.status, kRunOk) << c.report;
    for (int k = 3; k <= 24; ++k) EXPECT_NEAR(c.out.NodeQ(k, 14, c.Node("J1")), 0.8513, 2e-4) << k;
}

// Plug flow keeps a source's history whole: R's concentration changes every 5 minutes on a
// pattern of 7 values, and J, 2 h (24 quality steps) down a pipe, shows the value R had
// 2 h 5 min before each report time (the step ending there drew water that entered in the
// step starting 2 h earlier). The pipe then holds one parcel per step, 24. With at most
// 10 parcels the most alike merge: the chemical's mass stays and J stays within the
// pattern's range.
TEST(Quality, APipeKeepsTheHistoryOfItsInflowParcelByParcel) {
    const std::vector<double> m = {1.0, 0.3, 1.7, 0.9, 0.1, 1.4, 0.6};
    Network net = OnePipe(200, 72 / (kPi / 4 * 0.04));
    SetQuality(&net, 1);
    net.patterns.step_seconds = 300;
    net.quality.patterns = {{1, m}};
    net.quality.sources = {{NodeAt(net, "R"), 1.0, 1}};
    EngineSettings s = Period(6);
    s.report_step = 300;
    QualityRun r = RunQuality(net, s);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.records.size(), 73u);
    for (int k = 26; k <= 72; ++k) EXPECT_NEAR(r.Node(k, 14, "J"), m[size_t((k - 25) % 7)], 1e-6) << k;
    EXPECT_EQ(r.segments, 24u);
    EXPECT_LT(std::fabs(r.balance.RelativeError()), 1e-6);  // parcels in single precision

    s.segments = 10;
    r = RunQuality(net, s);
    ASSERT_TRUE(r.ok);
    EXPECT_LE(r.segments, 10u);
    EXPECT_LT(std::fabs(r.balance.RelativeError()), 1e-6);  // parcels in single precision
    bool smeared = false;
    for (int k = 26; k <= 72; ++k) {
        const double c = r.Node(k, 14, "J");
        EXPECT_GE(c, 0.1 - 1e-6);
        EXPECT_LE(c, 1.7 + 1e-6);
        smeared |= std::fabs(c - m[size_t((k - 25) % 7)]) > 0.01;
    }
    EXPECT_TRUE(smeared);
}

// Water joins a pipe's last parcel when the two nearly agree. A slow decay (0.1 /day, a
// change of 3.5e-4 of the value in a 5 min step) makes every step's water differ a little
// from the last, so the pipe's parcels join; what arrives at J after the 5.5 h passage still
// agrees with plug flow (the source's pattern value at entry times the decay over the
// passage) to well within the hundredth a result is read to, and age and trace, whose
// parcels differ by a step's age or not at all, stay exact.
TEST(Quality, JoinedParcelsKeepResultsToTheReportedDigits) {
    const std::vector<double> m = {1.0, 0.6, 1.3};
    const double travel = 19800;  // s
    Network net = OnePipe(300, 0.01 * travel / (kPi / 4 * 0.09));
    net.patterns.step_seconds = 7200;
    SetQuality(&net, 1);
    for (Link& l : net.links) l.bulk = -0.1;
    net.quality.global_bulk = -0.1;
    net.quality.patterns = {{1, m}};
    net.quality.sources = {{NodeAt(net, "R"), 1.0, 1}};
    QualityRun r = RunQuality(net, Period(24));
    ASSERT_TRUE(r.ok);
    const double decay = std::exp(-0.1 * travel / 86400);
    for (int k = 6; k <= 24; ++k) {
        const int64_t entered = int64_t(k) * 3600 - int64_t(travel) - 150;
        EXPECT_NEAR(r.Node(k, 14, "J"), m[size_t(entered / 7200 % 3)] * decay, 0.005) << k;
    }
    EXPECT_LT(r.segments, 30u);  // 66 steps of water in the pipe
    EXPECT_LT(std::fabs(r.balance.RelativeError()), 1e-6);

    SetQuality(&net, 2);
    r = RunQuality(net, Period(24));
    ASSERT_TRUE(r.ok);
    for (int k = 6; k <= 24; ++k) EXPECT_NEAR(r.Node(k, 14, "J"), travel / 3600, 1e-3) << k;
    SetQuality(&net, 3, "R");
    r = RunQuality(net, Period(24));
    ASSERT_TRUE(r.ok);
    for (int k = 0; k <= 24; ++k) EXPECT_NEAR(r.Node(k, 14, "J"), k <= 5 ? 0.0 : 100.0, 1e-3) << k;
}

// R, at 2 mg/l on a pattern (1, .5, 1.5) of hourly steps, feeds J over 0.8727 h. J at
// 2:00 receives water that left R around 1:08 (multiplier .5); at 3:00 water of 2:08
// (1.5). A booster at J of 2.5 mg/l lifts what falls below it and leaves the rest.
TEST(Quality, SourcePatternArrivesAfterTheTravelTimeAndABoosterLiftsTheMinimum) {
    Network net = OnePipe(200, 1000);
    SetQuality(&net, 1, "");
    net.patterns.step_seconds = 3600;
    net.quality.patterns = {{4, {1.0, 0.5, 1.5}}};
    net.quality.sources = {{NodeAt(net, "R"), 2.0, 4}};
    QualityRun r = RunQuality(net, Period(4));
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.Node(0, 14, "R"), 2.0, 1e-6);
    EXPECT_NEAR(r.Node(1, 14, "R"), 1.0, 1e-6);
    EXPECT_NEAR(r.Node(1, 14, "J"), 2.0, 1e-6);
    EXPECT_NEAR(r.Node(2, 14, "J"), 1.0, 1e-6);
    EXPECT_NEAR(r.Node(3, 14, "J"), 3.0, 1e-6);
    EXPECT_NEAR(r.Node(4, 14, "J"), 2.0, 1e-6);  // the pattern cycles: 3:08 is step 1 again

    net.quality.sources.push_back({NodeAt(net, "J"), 2.5, 0});
    r = RunQuality(net, Period(4));
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.Node(2, 14, "J"), 2.5, 1e-6);
    EXPECT_NEAR(r.Node(3, 14, "J"), 3.0, 1e-6);

    // A pattern that does not exist: a warning and the plain concentration.
    net.quality.sources = {{NodeAt(net, "R"), 2.0, 9}};
    r = RunQuality(net, Period(2));
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.ReportHas("*** WARNING t=00:00: concentration pattern 9"));
    EXPECT_NEAR(r.Node(2, 14, "J"), 2.0, 1e-6);
}

// A flow control valve lets 36 m3/h from R (1 mg/l) into a cylindrical tank of 5 m
// (19.635 m2), level 50 between 40 and 60, so 196.35 m3 above its bottom, initially
// 0 mg/l. Complete mixing gives, with J drawing the same 36 m3/h (constant volume V),
// C = 1 - exp(-Q t / V); with J drawing nothing the tank fills: C = Q t / (V + Q t).
TEST(Quality, TankFollowsItsMixingBalanceOverSeveralSteps) {
    const double area = kPi / 4 * 25, v0 = area * 10, q = 36;
    for (double demand : {36.0, 0.0}) {
        NetBuilder b;
        b.Junction("J", 0, demand).Reservoir("R", 100).Cylinder("T", 0, 50, 40, 60, 5);
        b.Valve("V", "R", "T", LinkKind::kFcv, 200, q).Pipe("P", "T", "J", 150, 100, 0.1);
        Network net = b.Build();
        SetQuality(&net, 1);
        net.nodes[size_t(NodeAt(net, "R"))].initial_quality = 1;
        QualityRun r = RunQuality(net, Period(5));  // filling, the tank is full at 5.45 h
        ASSERT_TRUE(r.ok);
        for (int k = 1; k <= 5; ++k) {
            ASSERT_NEAR(r.Link(k - 1, 2, "V"), q, 0.01);
            const double expected = demand > 0 ? 1 - std::exp(-q * k / v0) : q * k / (v0 + q * k);
            EXPECT_NEAR(r.Node(k, 14, "T"), expected, 1e-6) << demand << " " << k;
        }
        EXPECT_LT(std::fabs(r.balance.RelativeError()), 1e-6);  // parcels in single precision
    }
}

// The quality model driven with flows set by hand: R (100 %) - A - J - B - S (0 %), each
// pipe 36 m3, 0.01 m3/s. Forward for 30 min: A holds 18 m3 of R's water at its R end and
// 18 m3 of its first fill. Backward for 15 min: J pushes 9 m3 of B's water (0 %) into A,
// and R takes back 9 m3 of its own. Forward again: the 27 m3 at A's J end are all 0 %, so
// J stays at 0 % for 45 min and turns to 100 % in the next 5 minutes.
TEST(Quality, FlowReversalTurnsThePipesContentRound) {
    NetBuilder b;
    b.Junction("J", 0, 0).Reservoir("R", 50).Reservoir("S", 50);
    const double length = 36 / (kPi / 4 * 0.04);
    b.Pipe("A", "R", "J", 200, length, 0.1).Pipe("B", "J", "S", 200, length, 0.1);
    Network net = b.Build();
    SetQuality(&net, 3, "R");
    HydraulicModel hyd;
    hyd.nj = 1, hyd.nn = 3;
    hyd.isolated.assign(3, 0);
    hyd.links.resize(2);
    for (size_t k = 0; k < 2; ++k) hyd.links[k].from = net.links[k].from, hyd.links[k].to = net.links[k].to;
    hyd.BuildIncidence();
    EngineSettings s = Period(2);
    s.quality_step = 300;
    Report rep;
    QualityModel q(s, &rep);
    ASSERT_TRUE(q.Prepare(net, {0, 0}));
    const int J = NodeAt(net, "J");
    auto run = [&](double flow, int64_t t0, int64_t t1) {
        hyd.links[0].q = hyd.links[1].q = flow;
        q.Advance(hyd, {0, 0}, t0, t1);
        return q.NodeValue(J);
    };
    EXPECT_EQ(run(0.01, 0, 1800), 0.0);
    EXPECT_EQ(run(-0.01, 1800, 2700), 0.0);
    EXPECT_NEAR(run(0.01, 2700, 5400), 0.0, 1e-9);
    EXPECT_NEAR(run(0.01, 5400, 5700), 100.0, 1e-9);
    EXPECT_EQ(q.Segments(), 3u);  // alike water joins: A 36 m3 at 100 %; B 33 m3 at 0 %, 3 m3 at 100 %
}

// A small looped network with everything at once: a source on a pattern at R1, a plain
// reservoir R2, a tank that fills and drains, demands on a pattern that turns the flow in
// P4 round, bulk and wall decay and a tank coefficient. In + initial = out + reacted +
// stored, to well within 1 %.
TEST(Quality, ChemicalMassBalanceClosesOverARun) {
    NetBuilder b;
    b.Junction("A", 5).Junction("B", 6).Junction("C", 4).Junction("D", 3);
    b.Reservoir("R1", 45).Reservoir("R2", 44).Cylinder("T", 0, 42, 35, 50, 12);
    b.Category("A", {40, 1, 0, 0, 0, 0})
        .Category("D", {40, 2, 0, 0, 0, 0})
        .Category("C", {15, 0, 0, 0, 0, 0});
    b.Pipe("P1", "R1", "A", 200, 800, 0.1).Pipe("P2", "A", "B", 150, 600, 0.1);
    b.Pipe("P3", "B", "C", 150, 500, 0.1).Pipe("P4", "C", "D", 100, 700, 0.1);
    b.Pipe("P5", "D", "R2", 200, 900, 0.1).Pipe("P6", "A", "C", 100, 1000, 0.1);
    b.Pipe("P7", "B", "T", 150, 300, 0.1);
    Network net = b.Build();
    net.patterns.step_seconds = 3 * 3600;
    net.patterns.hour = {{1, {1.8, 0.2}}, {2, {0.2, 1.8}}};
    SetQuality(&net, 1);
    net.quality.chemical = "CHLORINE";
    net.quality.global_bulk = -0.8;
    net.quality.global_wall = -0.2;
    for (Link& l : net.links) l.bulk = -0.8, l.wall = -0.2;
    net.links[3].bulk = -3;  // P4's own entry
    net.quality.tank_bulk = {{NodeAt(net, "T"), -0.3}};
    net.quality.patterns = {{1, {1, 0.6, 1.4}}};
    net.quality.sources = {{NodeAt(net, "R1"), 1.2, 1}};
    net.nodes[size_t(NodeAt(net, "R2"))].initial_quality = 0.4;
    for (Node& n : net.nodes) n.initial_quality += 0.3;
    EngineSettings s = Period(24);
    s.quality_step = 120;
    QualityRun r = RunQuality(net, s);
    ASSERT_TRUE(r.ok);
    const QualityBalance& m = r.balance;
    // The run is not trivial: the flow in P4 turns, the tank moves, mass reacts.
    bool forward = false, backward = false;
    for (size_t k = 0; k < r.records.size(); ++k) {
        forward |= r.Link(int(k), 2, "P4") > 0.1;
        backward |= r.Link(int(k), 2, "P4") < -0.1;
    }
    EXPECT_TRUE(forward && backward);
    EXPECT_NE(r.Node(0, 13, "T"), r.Node(12, 13, "T"));
    EXPECT_GT(m.in, 0);
    EXPECT_GT(m.out, 0);
    EXPECT_GT(m.reacted, 0.01 * m.out);
    EXPECT_GT(m.stored, 0);
    EXPECT_LT(std::fabs(m.RelativeError()), 0.01);
    EXPECT_LT(std::fabs(m.RelativeError()), 1e-6);  // in fact it closes to rounding
    EXPECT_TRUE(r.ReportHas("Water quality: chemical CHLORINE in mg/l"));
    EXPECT_TRUE(r.ReportHas("Mass balance of the chemical (g): initial "));
    for (const auto& rec : r.records)
        for (int n = 0; n < r.nodes; ++n) {
            const float c = rec[NodeValue(r.nodes, 14, n)];
            EXPECT_GE(c, 0.0f);
            EXPECT_LE(c, 1.2f * 1.4f + 1e-4f);
        }
}

// Two pumps drive water from J1 round two loops of short pipes back to J1, each passing
// several times its volume in a quality step: in every step J1 draws more from the two
// pipes that close the loops than they hold, before their upstream nodes fill them, so
// that both owe water at once until then, and are repaid one after the other. `order`
// lists the links' order in the network, which sets which of the two comes first in the
// model's lists and which is repaid first.
Network TwoLoops(const std::vector<int>& order) {
    NetBuilder b;
    b.Junction("J1", 0, 36).Junction("J2", 0).Junction("J3", 0).Junction("K2", 0).Junction("K3", 0, 18);
    b.Reservoir("R", 50);
    b.Pipe("P0", "R", "J1", 200, 500, 0.1);
    for (const int i : order) {
        switch (i) {
            case 0: b.Pump("PU", "J1", "J2", 1); break;
            case 1: b.Pipe("A1", "J2", "J3", 150, 8, 0.1); break;
            case 2: b.Pipe("A2", "J3", "J1", 150, 5, 0.1); break;
            case 3: b.Pump("PV", "J1", "K2", 1); break;
            case 4: b.Pipe("B1", "K2", "K3", 150, 7, 0.1); break;
            default: b.Pipe("B2", "K3", "J1", 150, 4, 0.1); break;
        }
    }
    b.PumpCurve(1, {{0, 300, -0.0004, 0, 20}});
    return b.Build();
}

// However the links are listed, the water's age at every node is the same: what a pipe owes
// is kept and repaid for that pipe whichever other pipe owes beside it.
TEST(Quality, PipesOwingWaterInLoopsOfFlowAreRepaidEachItsOwn) {
    const std::vector<std::vector<int>> orders = {
        {0, 1, 2, 3, 4, 5}, {5, 0, 1, 2, 3, 4}, {2, 3, 4, 5, 0, 1}, {3, 4, 5, 0, 1, 2}, {5, 2, 4, 1, 3, 0}};
    std::vector<std::vector<double>> ages;  // per order: each record's node ages, by name
    const char* nodes[] = {"J1", "J2", "J3", "K2", "K3"};
    for (const auto& order : orders) {
        Network net = TwoLoops(order);
        SetQuality(&net, 2);
        EngineSettings s = Period(12);
        s.quality_step = 300;
        QualityRun r = RunQuality(net, s);
        ASSERT_TRUE(r.ok);
        for (const char* pump : {"PU", "PV"}) EXPECT_GT(r.Link(6, 2, pump), 0.5) << pump;
        std::vector<double> a;
        for (size_t k = 0; k < r.records.size(); ++k)
            for (const char* n : nodes) a.push_back(r.Node(int(k), 14, n));
        ages.push_back(a);
    }
    EXPECT_GT(ages[0].back(), 0.1);  // the water in the loops has aged
    for (size_t i = 1; i < ages.size(); ++i) {
        ASSERT_EQ(ages[i].size(), ages[0].size());
        for (size_t j = 0; j < ages[0].size(); ++j) EXPECT_NEAR(ages[i][j], ages[0][j], 1e-4) << i << " " << j;
    }
}

// Pumps at J drive water round one or two loops of pipes back to J; R feeds J through a long
// pipe. Short pipes in a loop pass many times their volume in a quality step, so that J draws
// from a loop's last pipe before the water filling it has come round; long ones hold their
// water for several steps.
struct LoopCase {
    int loops, pipes;
    bool long_pipes;     // every other pipe of a loop long
    int64_t step;        // the quality step (s)
    double head;         // the pumps' shutoff head (m)
    int kind;            // 1 chemical, 2 age, 3 trace
    bool decays;         // a chemical's bulk decay
    bool booster;        // a chemical's source inside the first loop
    int64_t min_travel;  // pipes passing water faster pass it at once
    bool even;           // one value everywhere, constant
    bool pump_first;     // J numbered after the loops: a loop is entered past its pump
};

std::string Named(const LoopCase& c) {
    return std::to_string(c.loops) + " loop(s) of " + std::to_string(c.pipes) + (c.long_pipes ? " mixed" : " short") +
           " pipes, step " + std::to_string(c.step) + " s, head " + std::to_string(int(c.head)) + ", kind " +
           std::to_string(c.kind) + (c.decays ? ", decaying" : "") + (c.booster ? ", booster" : "") +
           ", minimum travel " + std::to_string(c.min_travel) + (c.even ? ", even" : "") +
           (c.pump_first ? ", J numbered last" : "");
}

Network PumpedLoops(const LoopCase& c) {
    NetBuilder b;
    if (!c.pump_first) b.Junction("J", 0, 20);
    b.Reservoir("R", 40);
    b.Pipe("P0", "R", "J", 200, 400, 0.1);
    for (int i = 0; i < c.loops; ++i) {
        const std::string l = "L" + std::to_string(i) + "_";
        b.Pump("PU" + std::to_string(i), "J", l + "1", 1 + i);
        for (int j = 1; j <= c.pipes; ++j) {
            b.Junction(l + std::to_string(j), 0, j == 2 ? 3 : 0);
            const std::string to = j == c.pipes ? "J" : l + std::to_string(j + 1);
            const double length = c.long_pipes && j % 2 == 0 ? 300.0 : 3.0 + 2 * j + i;
            b.Pipe("A" + std::to_string(i) + "_" + std::to_string(j), l + std::to_string(j), to, 150, length, 0.1);
        }
    }
    if (c.pump_first) b.Junction("J", 0, 20);
    b.PumpCurve(1, {{0, 300, -0.0004, 0, c.head}});
    b.PumpCurve(2, {{0, 300, -0.0004, 0, 0.6 * c.head}});
    Network net = b.Build();
    SetQuality(&net, c.kind, c.kind == 3 ? "R" : "");
    for (size_t n = 0; n < net.nodes.size(); ++n)
        net.nodes[n].initial_quality = c.even ? (c.kind == 3 ? 100.0 : 0.7) : 0.2 + 0.3 * double(n % 5);
    net.patterns.step_seconds = 1800;
    if (c.kind == 1) {
        net.quality.patterns = {{1, {1.0, 0.2, 1.6, 0.7, 0.05}}};
        net.quality.sources = {{NodeAt(net, "R"), c.even ? 0.7 : 1.0, c.even ? 0 : 1}};
        if (c.booster) net.quality.sources.push_back({NodeAt(net, "L0_1"), c.even ? 0.7 : 0.9, 0});
        if (c.decays) {
            net.quality.global_bulk = -1.5;
            for (Link& k : net.links) k.bulk = -1.5;
        }
    }
    return net;
}

// The laws a run of water quality keeps, judged from its records and its pipes' water alone:
// with no reaction every value stays between the least and the highest of the sources' and
// the initial values; a decay never raises water above the highest; an age is never below 0
// nor older than the oldest water at the start and the time since; where one value is
// everywhere and constant it stays exactly that value; and a chemical's or a trace's mass
// is all accounted for by what entered, left, reacted and is stored.
void ExpectLoopLaws(const LoopCase& c, int* flushed) {
    const Network net = PumpedLoops(c);
    EngineSettings s = Period(6, 1800);
    s.quality_step = c.step;
    s.minimum_travel = c.min_travel;
    double lo = 1e300, hi = -1e300;
    for (const Node& n : net.nodes) lo = std::min(lo, n.initial_quality), hi = std::max(hi, n.initial_quality);
    for (const QualitySource& q : net.quality.sources) {
        const double most = q.pattern ? 1.6 : 1, least = q.pattern ? 0.05 : 1;
        lo = std::min(lo, q.concentration * least), hi = std::max(hi, q.concentration * most);
    }
    if (c.kind == 3) lo = std::min(lo, 0.0), hi = std::max(hi, 100.0);
    const std::string at = Named(c);
    Report report;
    Simulation sim(net, s, &report);
    ASSERT_TRUE(sim.Prepare()) << at;
    const int nn = int(net.nodes.size()), nl = int(net.links.size());
    bool passes = false;
    const auto within = [&](double v, double t, const std::string& what) {
        const double slack = 1e-6 * std::max(1.0, std::fabs(hi));
        if (c.kind == 2) {
            EXPECT_GE(v, -slack) << what << ", " << at;
            EXPECT_LE(v, hi + t / 3600 + slack) << what << ", " << at;
        } else if (c.even) {
            EXPECT_EQ(float(v), float(hi)) << what << ", " << at;
        } else {
            EXPECT_GE(v, c.decays ? -slack : lo - slack) << what << ", " << at;
            EXPECT_LE(v, hi + slack) << what << ", " << at;
        }
    };
    const bool ok = sim.Run([&](int, int64_t t, const std::vector<float>& rec) {
        for (int n = 0; n < nn; ++n) within(rec[NodeValue(nn, 14, n)], double(t), net.nodes[size_t(n)].name);
        const QualityModel* q = sim.WaterQuality();
        for (int k = 0; k < nl; ++k) {
            const Link& l = net.links[size_t(k)];
            const auto [least, most] = q->PipeRange(size_t(k));
            if (least > most) continue;
            within(least, double(t), l.name);
            within(most, double(t), l.name);
            const double volume = kPi / 4 * 0.15 * 0.15 * l.length;
            if (l.name[0] == 'A' && std::fabs(rec[LinkValue(nn, nl, 2, k)]) / 1000.0 * double(c.step) > volume)
                passes = true;
        }
        return true;
    });
    ASSERT_TRUE(ok) << at;
    *flushed += passes;
    const QualityBalance& m = sim.WaterQuality()->Balance();
    if (c.kind == 2) return;
    const double residual = m.initial + m.in - m.out - m.reacted - m.stored;
    // Rounding: water's values are held in single precision and a loop's values settle to a
    // billionth; an unbooked loop loses percents.
    const double rounding = 1e-5 * (m.initial + m.in);
    EXPECT_LT(std::fabs(residual), rounding) << at;
    if (c.decays) {
        EXPECT_GT(m.reacted, 0.01 * m.out) << at;
    }
}

// Over loops of one to five pipes, short or mixed with long ones, quality steps from a minute
// to the hydraulic step, pump flows, loops entered at their pump or past it, pipes passing
// water at once, every analysis, a chemical's decay and a source inside a loop, and one
// value everywhere: the laws above hold in every case.
TEST(Quality, PumpedLoopsOfShortPipesKeepMassAndRange) {
    struct Analysis {
        int kind;
        bool decays, booster, even;
    };
    std::vector<Analysis> analyses;
    for (const bool even : {false, true}) {
        for (const bool decays : {false, true})
            for (const bool booster : {false, true})
                if (!(even && decays)) analyses.push_back({1, decays, booster, even});
        if (!even) analyses.push_back({2, false, false, false});  // age grows: it is never even
        analyses.push_back({3, false, false, even});
    }
    int cases = 0, flushed = 0;
    for (const int loops : {1, 2})
        for (const int pipes : {1, 2, 3, 5})
            for (const bool long_pipes : {false, true})
                for (const int64_t step : {60, 300, 900, 1800})
                    for (const double head : {8.0, 20.0, 45.0})
                        for (const int64_t min_travel : {0, 30})
                            for (const bool pump_first : {false, true})
                                for (const Analysis& a : analyses) {
                                    ExpectLoopLaws({loops, pipes, long_pipes, step, head, a.kind, a.decays,
                                                    a.booster, min_travel, a.even, pump_first},
                                                   &flushed);
                                    ++cases;
                                }
    EXPECT_GT(flushed, cases / 2);  // most cases pass water through a pipe faster than it holds it
}

TEST(Quality, QualityStepLongerThanTheHydraulicStepIsCut) {
    Network net = OnePipe(200, 1000);
    SetQuality(&net, 2);
    EngineSettings s = Period(2);
    s.quality_step = 2 * 3600;
    QualityRun r = RunQuality(net, s);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.ReportHas("*** WARNING t=00:00: the quality time step 02:00 is longer"));
    EXPECT_NEAR(r.Node(2, 14, "J"), kPi / 4 * 0.04 * 1000 / 36, 1e-4);
}

// Block 14 of the results file holds the quality at each report time; the header names
// the analysis, the trace node and the unit.
TEST(Quality, ResultsFileCarriesTheQualityInNodeBlock14) {
    struct Case {
        int kind;
        std::string trace;
        int32_t trace_number;
        std::string unit;
    } cases[] = {{2, "", 0, "hr  "}, {3, "R", 2, "%   "}};
    for (const Case& c : cases) {
        auto dir = pelmo::test::MakeTempDir("quality_out");
        Network net = OnePipe(200, 1000);
        SetQuality(&net, c.kind, c.trace);
        EngineSettings s = Period(3);
        s.bfile = "Q.OUT";
        RunFiles files;
        files.directory = dir.string();
        files.project_file = "Q.PRO";
        files.report_path = (dir / "$").string();
        Report rep;
        ASSERT_EQ(RunEngine(net, s, files, &rep), kRunOk);
        OutFile f;
        f.bytes = pelmo::test::ReadFileBytes(dir / "Q.OUT");
        EXPECT_EQ(f.Long(32), c.kind);
        EXPECT_EQ(f.Long(36), c.trace_number);
        EXPECT_EQ(f.Text(1316, 4), c.unit);
        const QualityRun r = RunQuality(net, s);
        for (int k = 0; k <= 3; ++k) {
            EXPECT_EQ(f.NodeQ(k, 14, 1), r.Node(k, 14, "J"));
            EXPECT_EQ(f.NodeQ(k, 14, 2), r.Node(k, 14, "R"));
        }
        const float expected_end = c.kind == 2 ? float(kPi / 4 * 0.04 * 1000 / 36) : 100.0f;
        EXPECT_NEAR(f.NodeQ(3, 14, 1), expected_end, 1e-4);
        EXPECT_NE(pelmo::test::ReadFileBytes(dir / "$").find("Water quality: "), std::string::npos);
    }
}

// A run that saves its hydraulics, then a run that takes them from the file (no
// [GENERAL] section: the clock comes from the file) and computes the age: heads, flows and
// the age agree with a run that does both at once, within the file's single precision.
TEST(Quality, AgeFromASavedHydraulicsFileMatchesAFullRun) {
    NetBuilder b;
    b.Junction("A", 0, 0).Junction("J", 0, 36).Junction("K", 0, 10).Reservoir("R", 50);
    b.Cylinder("T", 0, 45, 40, 48, 8);
    b.Pipe("P1", "R", "A", 200, 1000, 0.1).Pipe("P2", "A", "J", 300, 500, 0.1);
    b.Pipe("P3", "A", "T", 150, 300, 0.1).Pipe("P4", "J", "K", 100, 400, 0.1);
    Network net = b.Build();
    SetQuality(&net, 2);
    auto dir = pelmo::test::MakeTempDir("quality_hbi");
    const std::string path = (dir / "RUN.HBI").string();
    EngineSettings s = Period(6);
    s.report_step = 1800;
    QualityRun full;
    {
        HbiWriter w;
        ASSERT_TRUE(w.Open(path, net, s));
        Simulation sim(net, s, &full.report);
        ASSERT_TRUE(sim.Prepare());
        ASSERT_TRUE(sim.Run(
            [&](int, int64_t, const std::vector<float>& r) { return full.records.push_back(r), true; },
            [&](const HydraulicState& st) { return w.State(st); }));
        ASSERT_TRUE(w.Finish());
        ASSERT_TRUE(w.Commit());
    }
    EngineSettings replay;  // as QORSIM.INI reads without [GENERAL]
    replay.hbi_use = "RUN.HBI";
    replay.report_step = 1800;
    HbiReader reader;
    std::string why;
    ASSERT_TRUE(reader.Open(path, net, &why)) << why;
    Report rep;
    Simulation sim(net, replay, &rep);
    sim.UseHydraulics(&reader);
    ASSERT_TRUE(sim.Prepare());
    EXPECT_EQ(sim.Settings().stop, 6 * 3600);
    std::vector<std::vector<float>> records;
    ASSERT_TRUE(
        sim.Run([&](int, int64_t, const std::vector<float>& r) { return records.push_back(r), true; }));
    ASSERT_EQ(records.size(), full.records.size());
    ASSERT_EQ(records.size(), 13u);
    const int N = int(net.nodes.size()), L = int(net.links.size());
    for (size_t k = 0; k < records.size(); ++k) {
        for (int n = 0; n < N; ++n) {
            EXPECT_NEAR(records[k][NodeValue(N, 13, n)], full.records[k][NodeValue(N, 13, n)], 1e-4);
            EXPECT_NEAR(records[k][NodeValue(N, 14, n)], full.records[k][NodeValue(N, 14, n)], 1e-3)
                << k << " " << n;
        }
        for (int l = 0; l < L; ++l)
            EXPECT_NEAR(records[k][LinkValue(N, L, 2, l)], full.records[k][LinkValue(N, L, 2, l)], 1e-3);
    }
    EXPECT_GT(records[12][NodeValue(N, 14, NodeAt(net, "K"))], 1.0f);

    // A file made for another network is refused with the reason.
    Network other = net;
    other.links[1].name = "Q2";
    HbiReader wrong;
    EXPECT_FALSE(wrong.Open(path, other, &why));
    EXPECT_NE(why.find("another network (link Q2)"), std::string::npos) << why;
    EXPECT_FALSE(wrong.Open((dir / "NONE.HBI").string(), net, &why));
}

// Net3 (two rivers, three tanks, pumps switched by rules) when the shared networks are
// present: a chemical from both sources decaying in pipes and tanks keeps its mass balance
// and stays between 0 and the source strength; age and trace stay in their ranges.
TEST(Quality, Net3KeepsTheBalanceAndTheRanges) {
    const std::string path = (pelmo::test::NetworksDir() / "Net3" / "NET3.PRO").string();
    if (!std::filesystem::exists(path)) PELMO_SHARED_MISSING(path);
    ProjectInput in;
    Report read;
    ASSERT_TRUE(ReadProject(path, &in, &read));
    Network net = in.net;
    const int first_tank = net.junctions;
    for (int kind = 1; kind <= 3; ++kind) {
        net.quality = Quality{};
        net.quality.kind = kind;
        net.quality.trace_node = first_tank;
        for (Link& l : net.links) l.bulk = -0.5, l.wall = -0.1;
        net.quality.global_bulk = -0.5;
        for (int n = first_tank; n < int(net.nodes.size()); ++n) {
            net.nodes[size_t(n)].initial_quality = kind == 1 ? 0.5 : 0;
            net.quality.sources.push_back({n, 1.0, 0});
        }
        QualityRun r = RunQuality(net, in.settings);
        ASSERT_TRUE(r.ok) << kind;
        const float top = kind == 1 ? 1.0f : kind == 2 ? 24.0f : 100.0f;
        for (const auto& rec : r.records)
            for (int n = 0; n < r.nodes; ++n) {
                const float c = rec[NodeValue(r.nodes, 14, n)];
                ASSERT_GE(c, -1e-5f) << kind << " " << n;
                ASSERT_LE(c, top + 1e-4f) << kind << " " << n;
            }
        ASSERT_EQ(r.records.size(), 25u);
        if (kind == 1) {
            EXPECT_LT(std::fabs(r.balance.RelativeError()), 0.01);
            EXPECT_GT(r.balance.reacted, 0);
        }
    }
}

}  // namespace
}  // namespace qorsim::test
