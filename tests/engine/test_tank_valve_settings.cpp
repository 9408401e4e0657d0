// A reducing valve into a storage tank, or a sustaining valve out of one, holds the tank at its
// setting once the tank reaches it: the step ends where the tank comes to the setting, whenever
// within a step that is, and from then on the valve passes only what the tank's other links
// bring in (take out). Judged by the laws alone: each interval's flows account for the tank's
// change of volume, and the tank's level stays at the setting at every record and every
// interval's end once it has come there.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine_test_util.h"
#include "quality_test_util.h"

namespace qorsim::test {
namespace {

constexpr double kBottom = 50;  // the tank T1: 50 m to 56 m
constexpr double kNear = 0.01;  // m: the level a tank held at a setting keeps to it

// Which valve stands at T1, and which way T1 moves toward the valve's setting.
enum class Kind { kPsvDraining, kPsvFilling, kPrvFilling, kPrvDraining };

struct Scenario {
    Kind kind;
    double diameter = 20;  // T1's (m); 0: T1 holds the volumes of kCurve at its levels
    int64_t step = 3600;   // the hydraulic step (s)
    double setting;        // m +MSL
    std::string valve;     // its name
    std::string other;     // the pipe that brings water to T1 (a sustaining valve) or takes it away
    bool rising;           // T1 moves up toward the setting
    double sign;           // +1: the valve's flow fills T1, -1: drains it
    double Area() const { return std::numbers::pi * diameter * diameter / 4; }
    double VolumeAt(double level) const;
    double LevelAt(double volume) const;
};

// A tank that widens upward: (volume m3, level m) from 150 m2 at its bottom to 650 m2 at its
// top, each metre straight.
const std::vector<std::pair<double, double>> kCurve = {{0, 50},    {150, 51},  {400, 52}, {750, 53},
                                                       {1200, 54}, {1750, 55}, {2400, 56}};

// Straight between the curve's points, as a volume curve is read.
double Scenario::VolumeAt(double level) const {
    if (diameter > 0) return (level - kBottom) * Area();
    size_t i = 1;
    while (i + 1 < kCurve.size() && kCurve[i].second < level) ++i;
    const auto [v0, h0] = kCurve[i - 1];
    const auto [v1, h1] = kCurve[i];
    return v0 + (level - h0) * (v1 - v0) / (h1 - h0);
}
double Scenario::LevelAt(double volume) const {
    if (diameter > 0) return kBottom + volume / Area();
    size_t i = 1;
    while (i + 1 < kCurve.size() && kCurve[i].first < volume) ++i;
    const auto [v0, h0] = kCurve[i - 1];
    const auto [v1, h1] = kCurve[i];
    return h0 + (volume - v0) * (h1 - h0) / (v1 - v0);
}

Scenario Of(Kind kind, double diameter, int64_t step) {
    switch (kind) {
        case Kind::kPsvDraining:
            return {kind, diameter, step, 52.5, "V1", "P1", false, -1};
        case Kind::kPsvFilling:
            return {kind, diameter, step, 52.5, "V1", "P1", true, -1};
        case Kind::kPrvFilling:
            return {kind, diameter, step, 53.5, "V2", "P2", true, 1};
        case Kind::kPrvDraining:
            break;
    }
    return {kind, diameter, step, 53.5, "V2", "P2", false, 1};
}

std::string NameOf(Kind kind) {
    const char* names[] = {"PSV out of T1, T1 draining", "PSV out of T1, T1 filling",
                           "PRV into T1, T1 filling", "PRV into T1, T1 draining"};
    return names[int(kind)];
}

// A sustaining valve V1 on T1's outlet to J1 (asking 150 m3/h, joined to R2 at 45 m as well),
// T1 fed by P1 from R1 (at 58 m when T1 drains through V1, 70 m when T1 fills to the
// setting with V1 shut); or a reducing valve V2 from JA (fed by R1 at 80 m) into T1, which
// P2 drains to J1 (asking 50 m3/h).
NetBuilder TankNetwork(const Scenario& s, double level) {
    NetBuilder b;
    b.Formula(Formula::kHazenWilliams);
    b.Cylinder("T1", kBottom, level, kBottom, kBottom + 6, s.diameter > 0 ? s.diameter : 1);
    if (s.sign < 0) {
        b.Junction("J1", 20, 150).Reservoir("R1", s.rising ? 70 : 58).Reservoir("R2", 45);
        b.Pipe("P1", "R1", "T1", 100, 800, 120).Pipe("P3", "J1", "R2", 150, 1000, 120);
        b.Valve("V1", "T1", "J1", LinkKind::kPsv, 200, s.setting);
    } else {
        b.Junction("JA", 40).Junction("J1", 20, 50).Reservoir("R1", 80);
        b.Pipe("P1", "R1", "JA", 200, 1000, 120).Pipe("P2", "T1", "J1", 150, 500, 120);
        b.Valve("V2", "JA", "T1", LinkKind::kPrv, 200, s.setting);
    }
    return b;
}

// The network b builds, T1 a tank of the volume curve where s asks for one.
Network Made(const Scenario& s, const NetBuilder& b) {
    Network net = b.Build();
    if (s.diameter > 0) return net;
    net.tanks[0].type = 3;
    net.tanks[0].curve = 1;
    net.tank_curves.push_back({1, kCurve});
    return net;
}

// One hydraulic interval as the run saved it: its flows (m3/h, 0 where shut) and the tank
// volumes at its start.
struct Interval {
    int64_t t0 = 0, t1 = 0;
    std::vector<float> flows;
    std::vector<double> volumes;
};

struct StatesRun {
    MemoryRun run;
    std::vector<Interval> intervals;
};

StatesRun RunWithStates(const Network& net, const EngineSettings& s) {
    StatesRun r;
    r.run = RunInMemory(net, s, nullptr, [&](const HydraulicState& st) {
        r.intervals.push_back(
            {st.t0, st.t1, std::vector<float>(st.links, st.links + net.links.size()), st.tank_volumes});
        return true;
    });
    return r;
}

// Five steps of `step` seconds, reported every half step.
EngineSettings Steps(int64_t step) {
    EngineSettings s = Period(0, step);
    s.stop = 5 * step;
    s.qacc = s.hacc = 0.01;  // the workbench's accuracy
    s.report_step = step / 2;
    s.status = 1;  // the report tells each hold
    return s;
}

// The faults of a run of scenario s by the laws: T1's volume at each interval's end is its
// volume at the start and its links' flows over the interval (within a second's flow, where
// a step ends at a level to the nearest second, and the flow accuracy over the interval, by
// which a tank at rest may stand); a junction's flows balance in every record; and once T1
// has come within kNear of the setting (at a record or an interval's end), it stays there.
std::vector<std::string> Faults(const Network& net, const Scenario& s, const StatesRun& r, double qacc) {
    std::vector<std::string> faults;
    const MemoryRun& m = r.run;
    if (!m.ok)
        return {"the run failed:\n" + [&] {
            std::string text;
            for (const auto& l : m.report.Body()) text += l + "\n";
            return text;
        }()};
    const int t1 = m.node_index.at("T1");
    const size_t tank = size_t(t1 - net.junctions);
    auto level = [&](double volume) { return s.LevelAt(volume); };
    // Every moment the level is known at, in time order: the intervals' starts and the records.
    std::vector<std::pair<int64_t, double>> levels;
    for (size_t i = 0; i < r.intervals.size(); ++i) {
        const Interval& in = r.intervals[i];
        levels.emplace_back(in.t0, level(in.volumes[tank]));
        if (i + 1 == r.intervals.size() || in.t1 <= in.t0) continue;
        double net_in = 0;  // m3/h
        for (size_t l = 0; l < net.links.size(); ++l) {
            if (net.links[l].to == t1) net_in += in.flows[l];
            if (net.links[l].from == t1) net_in -= in.flows[l];
        }
        const double dt = double(in.t1 - in.t0), moved = r.intervals[i + 1].volumes[tank] - in.volumes[tank];
        const double allowed = (std::fabs(net_in) + qacc * dt) / 3600 + 1e-6 * in.volumes[tank];
        if (std::fabs(moved - net_in * dt / 3600) > allowed)
            faults.push_back("T1 moves " + std::to_string(moved) + " m3 over " + std::to_string(in.t0) +
                             ".." + std::to_string(in.t1) + " s, its links bring " +
                             std::to_string(net_in * dt / 3600));
    }
    for (size_t k = 0; k < m.records.size(); ++k) levels.emplace_back(m.times[k], m.Node(int(k), 13, "T1"));
    std::stable_sort(levels.begin(), levels.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    bool reached = false;
    for (const auto& [t, h] : levels) {
        const bool near = std::fabs(h - s.setting) <= kNear;
        if (reached && !near)
            faults.push_back("T1 at " + std::to_string(h) + " m at " + std::to_string(t) +
                             " s, away from the setting " + std::to_string(s.setting) + " m it came to");
        reached = reached || near;
    }
    for (size_t k = 0; k < m.records.size(); ++k) {
        const double q = m.Link(int(k), 2, s.valve);
        if (q < -qacc) faults.push_back(s.valve + " passes water back: " + std::to_string(q) + " m3/h");
    }
    return faults;
}

// T1's net inflow at the start (m3/s) of scenario s with T1 at `level`.
double StartingInflow(const Scenario& s, double level) {
    const MemoryRun r = RunInMemory(Made(s, TankNetwork(s, level)), Steps(0));
    return r.ok && !r.records.empty() ? r.Node(0, 7, "T1") / 3600 : 0.0;
}

// The level T1 starts at to come to the setting `after` seconds on, at the flows it starts
// with (which depend a little on that level: found again a few times).
double LevelReachingAfter(const Scenario& s, double after) {
    double level = s.setting + (s.rising ? -0.2 : 0.2);
    for (int i = 0; i < 6; ++i) {
        const double q = StartingInflow(s, level);
        if (q == 0 || (q > 0) != s.rising) break;
        level = s.LevelAt(s.VolumeAt(s.setting) - q * after);
    }
    return level;
}

// T1 (bottom 50 m, level 53 m, 50 m to 56 m, 20 m across) drained by a sustaining valve V1 set
// to hold it at 52.5 m into J (asking 150 m3/h, nothing else feeding it), six hours at an
// hour's step: V1 gives T1's water down to 52.5 m and no more, from the second the level
// comes there (1 h 2 min 50 s on), where the step ends. And the same tank filled by a reducing
// valve V2 from R (80 m) set at 53.5 m, besides V1: V2 passes what V1 takes once T1 stands at
// 53.5 m, and T1 stays there.
TEST(EngineTankValveSettings, ATankStaysAtTheSettingOfTheValveThatHoldsIt) {
    for (const bool filled : {false, true}) {
        SCOPED_TRACE(filled ? "V2 fills T1" : "V1 alone");
        NetBuilder b;
        b.Formula(Formula::kHazenWilliams).Cylinder("T1", 50, 53, 50, 56, 20);
        b.Junction("J", 20, 150);
        b.Valve("V1", "T1", "J", LinkKind::kPsv, 200, 52.5);
        if (filled) {
            b.Reservoir("R", 80).Junction("JA", 40);
            b.Pipe("P", "R", "JA", 200, 1000, 120).Valve("V2", "JA", "T1", LinkKind::kPrv, 200, 53.5);
        }
        const Network net = b.Build();
        EngineSettings st = Period(6);
        st.qacc = st.hacc = 0.01;
        const StatesRun r = RunWithStates(net, st);
        ASSERT_TRUE(r.run.ok);
        ExpectRecordsBalance(net, r.run, st.qacc);
        const double setting = filled ? 53.5 : 52.5, area = std::numbers::pi * 100;
        double given = 0;  // m3, through V1
        for (size_t i = 0; i + 1 < r.intervals.size(); ++i)
            given += r.intervals[i].flows[0] * double(r.intervals[i].t1 - r.intervals[i].t0) / 3600;
        // T1 comes to the setting within the second hour.
        for (size_t k = 2; k < r.run.records.size(); ++k)
            EXPECT_NEAR(r.run.Node(int(k), 13, "T1"), setting, kNear) << "at " << k << " h";
        if (!filled) {
            EXPECT_NEAR(given, 0.5 * area, 0.5 * 150.0 / 3600) << "V1 gives T1's water to 52.5 m";
            EXPECT_TRUE(r.run.ReportHas("01:02:50  balanced")) << "the step ends where T1 comes to 52.5 m";
            for (size_t k = 2; k < r.run.records.size(); ++k) EXPECT_EQ(r.run.Link(int(k), 6, "V1"), 2.0f);
        } else {
            for (size_t k = 2; k < r.run.records.size(); ++k)
                EXPECT_NEAR(r.run.Link(int(k), 2, "V2"), 150, st.qacc) << "V2 passes what V1 takes";
        }
    }
}

// The water of a tank held at its setting, traced from the reservoir that fills it through a
// reducing valve (and with a chemical from it, decaying): every node's share stays within 0 to
// 100 %, and the chemical's mass is accounted for, in the tank the valve holds as in the one
// it fills, as the setting comes early, mid-step or at a step's end.
TEST(EngineTankValveSettings, AHeldTanksWaterIsAccountedFor) {
    for (const Kind kind : {Kind::kPrvFilling, Kind::kPrvDraining, Kind::kPsvDraining, Kind::kPsvFilling})
        for (const double after : {1.0, 1800.5, 3600.0})
            for (const int analysis : {1, 3}) {
                const Scenario s = Of(kind, 20, 3600);
                SCOPED_TRACE(NameOf(kind) + ", the setting after " + std::to_string(after) + " s, " +
                             (analysis == 3 ? "traced" : "a chemical"));
                Network net = Made(s, TankNetwork(s, LevelReachingAfter(s, after)));
                SetQuality(&net, analysis, "R1");
                if (analysis == 1) {
                    net.quality.global_bulk = -0.5;
                    net.quality.sources.push_back({NodeAt(net, "R1"), 1.0, 0});
                }
                const QualityRun r = RunQuality(net, Steps(3600));
                ASSERT_TRUE(r.ok);
                EXPECT_TRUE(r.ReportHas("holds tank T1 at its setting"));
                // Within 1.2E-5 as the run stands; a tank let drift by 0.05 m3/h while held is off
                // by 1E-4.
                EXPECT_LT(std::fabs(r.balance.RelativeError()), 3e-5);
                for (size_t k = 0; k < r.records.size(); ++k)
                    for (int n = 0; n < r.nodes; ++n) {
                        const float c = r.records[k][NodeValue(r.nodes, 14, n)];
                        EXPECT_GE(c, -1e-4f) << net.nodes[size_t(n)].name << " at record " << k;
                        EXPECT_LE(c, (analysis == 3 ? 100 : 1) + 1e-4f)
                            << net.nodes[size_t(n)].name << " at record " << k;
                    }
            }
}

// The whole class: each valve on a tank, the tank filling and draining toward its setting,
// coming to it at once, within the first second, a few seconds on, mid-step, just before a
// step's end, at it and in a later step; a wide tank, a narrow one whose level moves
// centimetres in a second (over steps of a minute), and one of a volume curve that widens
// upward; without a rule, and with a rule on the
// tank's level that shuts the tank's other pipe just before the setting, at it or just
// beyond it.
TEST(EngineTankValveSettings, AValveOnATankHoldsItAtItsSettingWheneverItComesThere) {
    const double rule_offsets[] = {NAN, -0.05, 0, 0.05};  // m beyond the setting, the way T1 moves
    int runs = 0, held = 0, faulty = 0;
    for (const auto& [diameter, step] : {std::pair<double, int64_t>{20, 3600}, {2.5, 60}, {0, 3600}})
        for (const Kind kind :
             {Kind::kPsvDraining, Kind::kPsvFilling, Kind::kPrvFilling, Kind::kPrvDraining}) {
            const Scenario s = Of(kind, diameter, step);
            const double h = double(step);
            for (const double after : {0.0, 0.3, 1.0, 7.0, h / 2 + 0.5, h - 0.4, h, 1.5 * h}) {
                const double level = after == 0 ? s.setting : LevelReachingAfter(s, after);
                for (const double offset : rule_offsets) {
                    NetBuilder b = TankNetwork(s, level);
                    std::string what =
                        NameOf(kind) + ", " +
                        (diameter > 0 ? std::to_string(diameter) + " m across" : "a volume curve") +
                        ", T1 from " + std::to_string(level) + " m (the setting after " +
                        std::to_string(after) + " s)";
                    if (!std::isnan(offset)) {
                        const double at = s.setting + (s.rising ? offset : -offset) - kBottom;
                        const std::string rule = "LINK " + s.other + " CLOSED IF NODE T1 " +
                                                 (s.rising ? "ABOVE " : "BELOW ") + std::to_string(at);
                        b.Rule(rule);
                        what += ", " + rule;
                    }
                    const Network net = Made(s, b);
                    const EngineSettings st = Steps(step);
                    const StatesRun r = RunWithStates(net, st);
                    const std::vector<std::string> faults = Faults(net, s, r, st.qacc);
                    for (const std::string& f : faults) ADD_FAILURE() << what << ": " << f;
                    if (r.run.ok) ExpectRecordsBalance(net, r.run, st.qacc);
                    faulty += !faults.empty();
                    ++runs;
                    held += r.run.ReportHas("holds tank T1 at its setting");
                }
            }
        }
    EXPECT_EQ(runs, 3 * 4 * 8 * 4);
    EXPECT_EQ(faulty, 0);
    // The sweep reaches the holds it is about: a few runs' rules shut the other pipe before
    // the tank comes to the setting.
    EXPECT_GE(held, runs * 3 / 4);
}

}  // namespace
}  // namespace qorsim::test
