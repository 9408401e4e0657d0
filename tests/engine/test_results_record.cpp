// A report time's results record, set beside the same record made the plain way from the
// solved state, value by value and to the bit: every kind of link and node, links shut in
// every way, pressure-driven supply, heads in kPa, water quality, records given whole and in
// pieces, on networks small and larger than the pieces; the loops' base form writes the very
// files the AVX form writes; and a network without links saves and replays its hydraulics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "engine/packed.h"
#include "engine/results_file.h"
#include "engine/run.h"
#include "engine_test_util.h"
#include "support/test_env.h"

namespace qorsim::test {
namespace {

// Reservoirs R1 (behind pump PU1) and R2, tanks T1 and T2 (full, its pipe shut by it);
// junctions J1 .. J10 and a chain of `extra` more; a check valve, a shut pipe, one valve of
// each kind and a hydrant. J2 has six demand
// categories, J3 a pressure threshold. Rules stop PU1 (speed 0) for an hour, take T1 out of
// service for another, and shut P3. With `kpa`, heads are shown in kPa, the values typed in
// the head unit given in kPa (the same network).
Network Varied(int extra, bool kpa = false) {
    const double unit = kpa ? 9.81 : 1.0;
    NetBuilder b;
    b.Reservoir("R1", 30).Reservoir("R2", 70).Cylinder("T1", 0, 62, 55, 68, 12);
    for (int i = 1; i <= 10; ++i) b.Junction("J" + std::to_string(i), 5 + i, i % 3 ? 2.5 : 0);
    for (double a : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0}) b.Category("J2", {a, 1, 0, 0, 0, 0});
    b.Threshold("J3", 15 * unit);
    b.Pump("PU1", "R1", "J1", 1).PumpCurve(1, {{0, 300, -0.0004, 0, 50}});
    b.Pipe("P1", "J1", "J2", 200, 300, .1).Pipe("P2", "R2", "J2", 250, 200, .1);
    b.Pipe("P3", "J2", "J3", 150, 400, .1, LinkKind::kClosablePipe).Pipe("P4", "J2", "J4", 150, 300, .1);
    b.Pipe("P5", "J4", "J3", 100, 250, .1).Pipe("P6", "T1", "J4", 200, 100, .1);
    // A full tank far below the heads around it: its pipe stays shut by it.
    b.Cylinder("T2", 0, 10, 1, 10, 5).Pipe("P9", "J3", "T2", 100, 100, .1);
    b.Pipe("CV", "J4", "J5", 100, 200, .1, LinkKind::kCheckValvePipe);
    b.Pipe("SHUT", "J1", "J5", 100, 200, .1).Close("SHUT");
    b.Valve("PRV", "J5", "J6", LinkKind::kPrv, 100, 45).Valve("PSV", "J4", "J7", LinkKind::kPsv, 100, 40);
    b.Valve("PBV", "J7", "J8", LinkKind::kPbv, 100, 2 * unit)
        .Valve("FCV", "J2", "J9", LinkKind::kFcv, 100, 2);
    b.Valve("TCV", "J9", "J10", LinkKind::kTcv, 100, 3).Pipe("P7", "J6", "J10", 100, 300, .1);
    b.Pipe("P8", "J9", "J3", 100, 300, .1);
    b.Hydrant("H1", "J8", "J10", 1).HydrantCurve(1, {{0, 100, 0.001, 0, 1}});
    std::string last = "J10";
    for (int i = 0; i < extra; ++i) {
        const std::string j = "X" + std::to_string(i);
        b.Junction(j, 5 + i % 7, i % 4 ? 0.001 : 0).Pipe("Q" + std::to_string(i), last, j, 300, 20, .1);
        last = j;
    }
    b.Rule("LINK PU1 0 AT TIME 1 HOURS").Rule("LINK PU1 1 AT TIME 2 HOURS");
    b.Rule("TANK T1 CLOSED AT TIME 2 HOURS").Rule("TANK T1 OPEN AT TIME 3 HOURS");
    b.Rule("LINK P3 CLOSED AT TIME 3 HOURS");
    Network& raw = b.Raw();
    raw.patterns.step_seconds = 3600;
    raw.patterns.hour = {{1, {.6, 1.2, 1.4, .8}}};
    if (kpa) raw.options.density = 9.81;
    return b.Build();
}

// The record of the solved state the plain way: each value from its definition.
std::vector<float> PlainRecord(const Network& net, const Simulation& sim, const DemandModel& dm, int64_t t) {
    const HydraulicModel& m = sim.Model();
    const int N = m.nn, J = m.nj, L = int(m.links.size());
    const double hu = float(net.options.density) == 9.81f ? 9.81 : 1.0;
    const double gravity = hu != 1.0 ? 1.0 : (net.options.density > 0 ? net.options.density : 1.0);
    std::vector<float> r(14 * size_t(N) + 7 * size_t(L));
    auto node = [&](int block, int n) -> float& { return r[NodeValue(N, block, n)]; };
    auto link = [&](int block, int k) -> float& { return r[LinkValue(N, L, block, k)]; };
    std::vector<double> inflow(size_t(N), 0.0);
    for (int k = 0; k < L; ++k) {
        const LinkRt& l = m.links[size_t(k)];
        const bool closed = m.Closed(l), pipe = IsPipe(l.kind), valve = IsValve(l.kind);
        const double q = closed ? 0.0 : l.q, dh = m.head[size_t(l.from)] - m.head[size_t(l.to)];
        if (!closed) inflow[size_t(l.to)] += l.q, inflow[size_t(l.from)] -= l.q;
        const Link& s = net.links[size_t(k)];
        const double d = s.diameter / 1000.0, area = std::numbers::pi * d * d / 4;
        link(1, k) = pipe || valve ? float(s.diameter / 1000.0 * 1000.0) : 0.0f;
        link(2, k) = float(q * kSecondsPerHour);
        if (l.kind == LinkKind::kPump)
            link(3, k) = float(kGravity * gravity * q * (-dh));
        else
            link(3, k) = (pipe || valve) && area > 0 ? float(std::fabs(q) / area) : 0.0f;
        link(4, k) = float(dh * hu);
        link(5, k) = pipe && s.length > 0 ? float(1000.0 * dh * hu / s.length) : 0.0f;
        link(6, k) = closed ? 2.0f : 3.0f;
        if (l.kind == LinkKind::kPump)
            link(7, k) = float(closed ? 0.0 : l.speed);
        else if (valve)
            link(7, k) = float(l.kind == LinkKind::kFcv   ? l.setting * kSecondsPerHour
                               : l.kind == LinkKind::kPbv ? l.setting * hu
                                                          : l.setting);
        else
            link(7, k) = closed ? 0.0f : 1.0f;
    }
    std::vector<float> column(static_cast<size_t>(J));
    for (int c = 0; c < 5; ++c) {
        dm.Column(c, t, 0, J, column.data());
        for (int n = 0; n < N; ++n) node(c + 1, n) = n < J ? column[size_t(n)] : 0.0f;
    }
    std::vector<double> entered(static_cast<size_t>(J));
    dm.Sum(t, 5, 0, J, entered.data());
    for (int n = 0; n < N; ++n) {
        double consumed = inflow[size_t(n)] * kSecondsPerHour;
        if (n < J) {
            double s = m.supply[size_t(n)];
            if (m.threshold[size_t(n)] > 1e-4 && m.demand[size_t(n)] > 0)
                s = std::clamp(s, 0.0, m.demand[size_t(n)]);
            consumed = s * kSecondsPerHour;
        }
        const double e = n < J ? entered[size_t(n)] : 0.0;
        node(6, n) = float(e);
        node(7, n) = float(consumed);
        node(8, n) = n < J && std::fabs(e) > 1e-12 ? float(100.0 * consumed / e) : 100.0f;
        node(9, n) = float(inflow[size_t(n)] * kSecondsPerHour - consumed);
        node(10, n) = float(m.ground[size_t(n)] * hu);
        node(11, n) = n < J ? float(m.threshold[size_t(n)] * hu) : 0.0f;
        node(12, n) = float((m.head[size_t(n)] - m.ground[size_t(n)]) * hu);
        node(13, n) = float(m.head[size_t(n)] * hu);
        node(14, n) = sim.WaterQuality() ? float(sim.WaterQuality()->NodeValue(n))
                                         : float(net.nodes[size_t(n)].initial_quality);
    }
    return r;
}

// Takes the records as the results file does: in pieces that must cover each record once, or
// made whole in the room it offers; the blocks it is told are constant must stay so.
class Receiver final : public RecordPieces {
public:
    Receiver(size_t values, bool room, std::function<void(int64_t, const std::vector<float>&)> check)
        : record_(values), covered_(values, 0), room_(room), check_(std::move(check)) {
        Unwritten();
    }
    bool Piece(size_t at, const float* values, size_t count) override {
        EXPECT_LE(at + count, record_.size());
        for (size_t i = at; i < at + count && i < record_.size(); ++i) {
            EXPECT_EQ(covered_[i], 0) << "value " << i << " given twice";
            covered_[i] = 1;
        }
        if (values != record_.data() + at)
            std::copy(values, values + count, record_.begin() + std::ptrdiff_t(at));
        return true;
    }
    float* Room(size_t at, size_t count) override {
        return room_ && at == 0 && count == record_.size() ? record_.data() : nullptr;
    }
    bool Done(int, int64_t time) override {
        EXPECT_EQ(std::count(covered_.begin(), covered_.end(), 0), 0) << "values not given";
        check_(time, record_);
        for (const auto& [at, count] : constant_) {
            if (first_.empty()) break;
            EXPECT_EQ(std::memcmp(record_.data() + at, first_.data() + at, 4 * count), 0)
                << "block at " << at;
        }
        if (first_.empty()) first_ = record_;
        std::fill(covered_.begin(), covered_.end(), 0);
        Unwritten();
        ++records;
        return true;
    }
    void Constant(size_t at, size_t count) override { constant_.emplace_back(at, count); }
    int records = 0;

private:
    void Unwritten() {
        const uint32_t mark = 0x7fbadbad;  // a NaN no record makes
        for (float& v : record_) std::memcpy(&v, &mark, 4);
    }
    std::vector<float> record_, first_;
    std::vector<char> covered_;
    std::vector<std::pair<size_t, size_t>> constant_;
    bool room_;
    std::function<void(int64_t, const std::vector<float>&)> check_;
};

TEST(ResultsRecord, EveryValueIsWhatTheSolvedStateGives) {
    struct Case {
        const char* what;
        int extra;      // junctions in the chain
        bool room;      // the receiver offers room for the whole record
        bool kpa, age;  // heads in kPa; water age
    };
    // Beyond 16384 links the link blocks go in several runs, beyond 32768 values a node block
    // in several pieces.
    const Case cases[] = {
        {"small, in pieces", 0, false, false, false},
        {"small, whole", 0, true, false, false},
        {"kPa and age, in pieces", 0, false, true, true},
        {"kPa and age, whole", 0, true, true, true},
        {"many links, in pieces", 17000, false, false, false},
        {"many links, whole", 17000, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Network net = Varied(c.extra, c.kpa);
        if (c.age) net.quality.kind = 2;
        EngineSettings s = Period(4);
        s.quality_step = 300;
        const DemandModel dm(net, s.year, nullptr);
        Report rep;
        Simulation sim(net, s, &rep);
        ASSERT_TRUE(sim.Prepare()) << rep.Body().back();
        const size_t values = 14 * net.nodes.size() + 7 * net.links.size();
        int shut_pump = 0, isolated = 0, blocked = 0;
        Receiver receiver(values, c.room, [&](int64_t t, const std::vector<float>& r) {
            const std::vector<float> plain = PlainRecord(net, sim, dm, t);
            for (size_t i = 0; i < values; ++i)
                if (std::memcmp(&r[i], &plain[i], 4) != 0) {
                    ADD_FAILURE() << "t " << t << " value " << i << ": " << r[i] << " against " << plain[i];
                    break;
                }
            const HydraulicModel& m = sim.Model();
            shut_pump += m.links[0].kind == LinkKind::kPump && m.links[0].speed <= 0;
            isolated += std::count(m.isolated.begin(), m.isolated.end(), 1);
            for (const LinkRt& l : m.links) blocked += l.tank_blocked;
        });
        ASSERT_TRUE(sim.Run(receiver));
        EXPECT_EQ(receiver.records, 5);
        // The hours that shut the pump by its speed and took the tank out were among them.
        EXPECT_EQ(shut_pump, 1);
        EXPECT_EQ(isolated, 1);
        EXPECT_EQ(blocked, 5) << "T2's pipe, shut at every report time";
    }
}

// The results and hydraulics files of a run whose loops take their base form: the same
// bytes as in their AVX form (and AVX2's gathers; the header's run time aside), their
// statistics too.
TEST(ResultsRecord, TheBaseFormOfTheLoopsWritesTheSameFiles) {
    const bool had_avx = packed::avx, had_avx2 = packed::avx2;
    std::string files[2][2];
    for (const bool avx : {true, false}) {
        packed::avx = avx && had_avx;
        packed::avx2 = avx && had_avx2;
        for (const int extra : {0, 17000}) {
            const auto dir = pelmo::test::MakeTempDir("packed" + std::to_string(avx) + std::to_string(extra));
            EngineSettings s = Period(4);
            s.bfile = "P.OUT";
            s.hbi_save = "P.HBI";
            RunFiles f;
            f.directory = dir.string();
            f.project_file = "P.PRO";
            f.report_path = (dir / "$").string();
            Report rep;
            ASSERT_EQ(RunEngine(Varied(extra), s, f, &rep), kRunOk);
            std::string out = pelmo::test::ReadFileBytes(dir / "P.OUT");
            ASSERT_GT(out.size(), 1324u);
            out.replace(740, 80, 80, ' ');
            files[avx][extra > 0] += out + pelmo::test::ReadFileBytes(dir / "P.HBI");
        }
    }
    packed::avx = had_avx;
    packed::avx2 = had_avx2;
    EXPECT_TRUE(files[0][0] == files[1][0]);
    EXPECT_TRUE(files[0][1] == files[1][1]);
}

// Two tanks and no link: the hydraulics file is saved and read back for a run that takes its
// hydraulics from it (the link blocks, empty, are never compared through null data).
TEST(ResultsRecord, ANetworkWithoutLinksSavesAndReplaysItsHydraulics) {
    NetBuilder b;
    b.Reservoir("R1", 30).Cylinder("T1", 0, 12, 10, 15, 5);
    const Network net = b.Build();
    const auto dir = pelmo::test::MakeTempDir("nolinks");
    RunFiles f;
    f.directory = dir.string();
    f.project_file = "N.PRO";
    f.report_path = (dir / "$").string();
    EngineSettings s = Period(3);
    s.bfile = "N.OUT";
    s.hbi_save = "N.HBI";
    Report rep;
    ASSERT_EQ(RunEngine(net, s, f, &rep), kRunOk);
    const std::string solved = pelmo::test::ReadFileBytes(dir / "N.OUT");
    HbiReader hbi;
    std::string why;
    ASSERT_TRUE(hbi.Open((dir / "N.HBI").string(), net, &why)) << why;
    HbiRecord h;
    int intervals = 0;
    while (hbi.Next(&h)) {
        ++intervals;
        EXPECT_TRUE(h.flows.empty());
        EXPECT_EQ(h.heads.size(), 2u);
    }
    EXPECT_FALSE(hbi.Failed()) << hbi.Failure();
    EXPECT_EQ(intervals, 4);
    EngineSettings replay;
    replay.hbi_use = "N.HBI";
    replay.bfile = "R.OUT";
    Report again;
    ASSERT_EQ(RunEngine(net, replay, f, &again), kRunOk);
    const std::string replayed = pelmo::test::ReadFileBytes(dir / "R.OUT");
    // The records (two nodes' blocks at 0:00 to 3:00) and the statistics as the run that
    // solved them wrote them.
    ASSERT_EQ(replayed.size(), solved.size());
    const size_t tail = 4 * (4 * 14 * 2) + 160;
    ASSERT_GT(solved.size(), tail);
    EXPECT_EQ(replayed.substr(replayed.size() - tail), solved.substr(solved.size() - tail));
}

}  // namespace
}  // namespace qorsim::test
