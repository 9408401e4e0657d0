// Whole runs: the small "tiny" network through the results file, read back field by field,
// the report, and bad input.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_TEST_ASAN 1
#endif
#endif

#include "engine/quality.h"
#include "engine/results_file.h"
#include "engine/run.h"
#include "engine_test_util.h"
#include "support/test_env.h"
#include "valve_oracle.h"

namespace qorsim::test {
namespace {

// One reservoir R1 (22 m, ground 20) pumping into a ring of four junctions. Demands:
// J2 20 m3/h on hour pattern 1 (.6 1.2 1.4 .8 in 6-hour blocks), day pattern 1, leakage 5 %,
// correction 1.1, growth 1 (1 % a year from 2000, .5 % from 2010), plus 5 m3/h flat;
// J3 30 m3/h on patterns 1/1; J4 15 m3/h on hour pattern 1 and growth 1. YEAR 2005 gives
// G = 1.01^5 = 1.0510101, so at 0:00 J2 = 20*.6*1.1*1.05*G + 5 = 19.567, J3 = 18,
// J4 = 15*.6*G = 9.459. The pump curve is H = 40 - 0.0004 Q^2; P4 closes at noon.
Network Tiny() {
    NetBuilder b;
    b.Junction("J1", 12).Junction("J2", 10).Junction("J3", 14).Junction("J4", 15).Reservoir("R1", 22, 20);
    b.Category("J2", {20, 1, 1, 1, 1, 1}).Category("J2", {5, 0, 0, 0, 0, 0});
    b.Category("J3", {30, 1, 1, 0, 0, 0}).Category("J4", {15, 1, 0, 0, 0, 1});
    b.Pipe("P1", "J1", "J2", 200, 500, .1)
        .Pipe("P2", "J2", "J3", 150, 400, .1)
        .Pipe("P3", "J3", "J4", 150, 500, .1);
    b.Pipe("P4", "J4", "J1", 150, 400, .1, LinkKind::kClosablePipe)
        .Pipe("P5", "J1", "J3", 100, 640, .1, LinkKind::kPipe, 2);
    b.Pump("PU1", "R1", "J1", 1).PumpCurve(1, {{0, 300, -0.0004, 0, 40}});
    b.Rule("LINK P4 CLOSED AT TIME  12 HOURS");
    Network& raw = b.Raw();
    raw.patterns.step_seconds = 6 * 3600;
    raw.patterns.hour = {{1, {.6, 1.2, 1.4, .8}}};
    raw.patterns.day = {{1, {1, 1, 1, 1, 1, .9, .8}}};
    raw.patterns.leakage = {{1, 5}};
    raw.patterns.correction = {{1, 1.1}};
    Growth g;
    g.years = {2000, 2010, 0, 0, 0};
    g.percentages = {1, .5, 0, 0, 0};
    raw.patterns.growth = {{1, g}};
    raw.options.global_threshold = 10;
    raw.title[0] = "Tiny test network: one reservoir, four junctions, five pipes, one pump";
    raw.project_title = "Tiny test network";
    return b.Build();
}

EngineSettings TinySettings() {
    EngineSettings s = Period(24);
    s.qacc = 0.01;
    s.hacc = 0.01;
    s.bfile = "TINY.OUT";
    s.hbi_save = "TINY.HBI";
    return s;
}

RunFiles TinyFiles(const std::filesystem::path& dir) {
    RunFiles f;
    f.directory = dir.string();
    f.project_file = "TINY.PRO";
    f.report_path = (dir / "$").string();
    f.xy_file = "TINY.XY";
    f.phf_file = "TINY.PHF";
    return f;
}

// The header and element section are gathered in memory and written at once; that memory
// goes before the records come (a large network's run would otherwise carry it to the end).
TEST(EngineRun, ResultsFileLetsItsHeaderBufferGoOnceWritten) {
#if defined(__GLIBC__) && !defined(ENGINE_TEST_ASAN)
    Network net;
    const int n = 40000;  // 640 kB of names alone
    net.nodes.resize(size_t(n));
    for (int i = 0; i < n; ++i) net.nodes[size_t(i)].name = "J" + std::to_string(i);
    net.junctions = n;
    auto dir = pelmo::test::MakeTempDir("held");
    // In use from the heap and in blocks of their own (a large buffer is one).
    auto in_use = [] {
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
    };
    const size_t before = in_use();
    OutWriter out;
    ASSERT_TRUE(out.Open((dir / "BIG.OUT").string(), net, OutHeader{}));
    const size_t after = in_use();
    EXPECT_LT(after, before + 100000) << "bytes still held after the header was written: " << after - before;
    out.Abort();
#else
    GTEST_SKIP() << "needs glibc's allocation counts without a sanitizer";
#endif
}

TEST(EngineRun, TinyNetworkResultsFileReadsBackFieldByField) {
    auto dir = pelmo::test::MakeTempDir("tiny");
    Report rep;
    ASSERT_EQ(RunEngine(Tiny(), TinySettings(), TinyFiles(dir), &rep), kRunOk);
    OutFile f;
    f.bytes = pelmo::test::ReadFileBytes(dir / "TINY.OUT");
    // 1324 + 432 (elements) + 25 records of 448 + 152 + 8.
    ASSERT_EQ(f.bytes.size(), 13116u);
    EXPECT_EQ(f.Long(0), 0x2902473B);
    EXPECT_EQ(f.Long(4), 800);
    EXPECT_EQ(f.N(), 5);
    EXPECT_EQ(f.T(), 1);
    EXPECT_EQ(f.L(), 6);
    EXPECT_EQ(f.P(), 1);
    EXPECT_EQ(f.H(), 0);
    EXPECT_EQ(f.Long(28), 0);   // valves
    EXPECT_EQ(f.Long(32), 0);   // no quality
    EXPECT_EQ(f.Long(40), 3);   // SI
    EXPECT_EQ(f.Long(44), 1);   // Colebrook
    EXPECT_EQ(f.Long(48), 40);  // trials
    EXPECT_EQ(f.Single(56), 0.0f);
    EXPECT_EQ(f.Single(60), 1.0f);
    EXPECT_EQ(f.Single(68), 24.0f);
    EXPECT_EQ(f.Single(72), 1.0f);
    EXPECT_FLOAT_EQ(f.Single(80), 0.01f);
    EXPECT_EQ(f.Text(100, 80).substr(0, 18), "Tiny test network:");
    EXPECT_EQ(f.Text(740, 6), "QORSIM");
    EXPECT_EQ(f.Text(820, 17), "Tiny test network");
    EXPECT_EQ(f.Text(900, 80), std::string("TINY.PRO") + std::string(72, ' '));
    EXPECT_EQ(f.Text(980, 7), "TINY.XY");
    EXPECT_EQ(f.Text(1140, 8), "TINY.PHF");
    EXPECT_EQ(f.Text(1220, 8), "TINY.HBI");
    EXPECT_EQ(f.Text(1316, 4), "mg/l");
    EXPECT_EQ(f.Text(1320, 4), "HOUR");
    // Element section.
    size_t e = f.Elements();
    EXPECT_EQ(f.Text(e, 16), "J1" + std::string(14, ' '));
    EXPECT_EQ(f.Text(e + 4 * 16, 16), "R1" + std::string(14, ' '));
    e += 5 * 16;
    EXPECT_EQ(f.Text(e + 5 * 16, 16), "PU1" + std::string(13, ' '));
    e += 6 * 16;
    const int kinds[6] = {1, 1, 1, 9, 1, 2}, from[6] = {1, 2, 3, 4, 1, 5}, to[6] = {2, 3, 4, 1, 3, 1};
    for (int l = 0; l < 6; ++l) {
        EXPECT_EQ(f.Long(e + 4 * size_t(l)), from[l]);
        EXPECT_EQ(f.Long(e + 24 + 4 * size_t(l)), to[l]);
        EXPECT_EQ(f.Long(e + 48 + 4 * size_t(l)), kinds[l]);
    }
    EXPECT_EQ(f.Single(e + 72), 500.0f);       // length of P1
    EXPECT_EQ(f.Single(e + 72 + 20), 0.0f);    // the pump has no length
    EXPECT_EQ(f.Single(e + 96), 200.0f);       // diameter of P1
    EXPECT_FLOAT_EQ(f.Single(e + 120), 0.1f);  // roughness
    EXPECT_EQ(f.Single(e + 144 + 16), 2.0f);   // local loss of P5
    e += 9 * 24;
    EXPECT_EQ(f.Long(e), 5);          // tank node
    EXPECT_EQ(f.Single(e + 4), 0.f);  // fixed head: diameter 0
    EXPECT_EQ(f.Single(e + 8), 22.f);
    EXPECT_EQ(f.Single(e + 12), 22.f);
    EXPECT_EQ(f.Text(e + 24, 16), "1" + std::string(15, ' '));
    EXPECT_EQ(e + 40, f.Steps());
    EXPECT_EQ(f.Steps(), 1756u);
    EXPECT_EQ(f.RecordSize(), 448u);

    // Step 0 (Colebrook, nu 1.31e-6): heads within 0.02 m, flows within 0.05 m3/h.
    const double heads[4] = {61.115, 60.936, 60.874, 60.917};
    const double grounds[4] = {12, 10, 14, 15};
    const double demands[4] = {0, 19.567, 18.000, 9.459};
    for (int n = 1; n <= 4; ++n) {
        EXPECT_NEAR(f.NodeQ(0, 13, n), heads[n - 1], 0.02) << n;
        EXPECT_NEAR(f.NodeQ(0, 12, n), heads[n - 1] - grounds[n - 1], 0.02) << n;
        EXPECT_NEAR(f.NodeQ(0, 6, n), demands[n - 1], 0.001) << n;
        EXPECT_NEAR(f.NodeQ(0, 7, n), demands[n - 1], 0.001) << n;
        EXPECT_EQ(f.NodeQ(0, 8, n), 100.0f);
        EXPECT_EQ(f.NodeQ(0, 10, n), float(grounds[n - 1]));
        EXPECT_EQ(f.NodeQ(0, 11, n), 10.0f);
    }
    EXPECT_NEAR(f.NodeQ(0, 1, 2), 14.567, 0.001);
    EXPECT_NEAR(f.NodeQ(0, 2, 2), 5.0, 1e-6);
    EXPECT_NEAR(f.NodeQ(0, 7, 5), -47.026, 0.05);
    EXPECT_EQ(f.NodeQ(0, 13, 5), 22.0f);
    EXPECT_EQ(f.NodeQ(0, 12, 5), 2.0f);
    const double flows[6] = {27.518, 7.951, -5.716, -15.175, 4.333, 47.026};
    const double losses[6] = {0.1795, 0.0623, -0.0434, -0.1983, 0.2417, -39.115};
    for (int l = 1; l <= 6; ++l) {
        EXPECT_NEAR(f.LinkQ(0, 2, l), flows[l - 1], 0.05) << l;
        EXPECT_NEAR(f.LinkQ(0, 4, l), losses[l - 1], 0.02) << l;
        EXPECT_EQ(f.LinkQ(0, 6, l), 3.0f);
    }
    EXPECT_NEAR(f.LinkQ(0, 3, 6), 5.01, 0.01);  // pump power, kW
    EXPECT_EQ(f.LinkQ(0, 7, 6), 1.0f);
    EXPECT_NEAR(f.LinkQ(0, 5, 1), 1000 * 0.1795 / 500, 0.05);

    // Step 12: multiplier 1.4, P4 shut by the rule.
    const double heads12[4] = {57.751, 56.292, 54.724, 54.234};
    const double demands12[4] = {0, 38.990, 42.000, 22.071};
    for (int n = 1; n <= 4; ++n) {
        EXPECT_NEAR(f.NodeQ(12, 13, n), heads12[n - 1], 0.02) << n;
        EXPECT_NEAR(f.NodeQ(12, 6, n), demands12[n - 1], 0.001) << n;
    }
    EXPECT_EQ(f.LinkQ(12, 6, 4), 2.0f);
    EXPECT_EQ(f.LinkQ(12, 2, 4), 0.0f);
    const double flows12[6] = {85.674, 46.684, 22.071, 0, 17.387, 103.061};
    for (int l = 1; l <= 6; ++l) EXPECT_NEAR(f.LinkQ(12, 2, l), flows12[l - 1], 0.05) << l;

    // Statistics and trailer.
    EXPECT_EQ(f.Stat(22), 10.0f);  // largest threshold
    EXPECT_EQ(f.Stat(19), 10.0f);  // ground levels 10 .. 20
    EXPECT_EQ(f.Stat(20), 20.0f);
    EXPECT_EQ(f.Stat(29), 0.0f);  // diameters: the pump's 0
    EXPECT_EQ(f.Stat(30), 200.0f);
    EXPECT_NEAR(f.Stat(26), 61.115, 0.02);  // highest head at 0:00
    EXPECT_EQ(f.TrailerSignature(), 0x2902473B);
    EXPECT_EQ(f.WarningFlag(), 0);

    const std::string report = pelmo::test::ReadFileBytes(dir / "$");
    EXPECT_NE(report.find("Run completed"), std::string::npos);
    EXPECT_NE(report.find("Q = A x Mhour(t)"), std::string::npos);
    EXPECT_NE(report.find("\r\n"), std::string::npos);
    EXPECT_EQ(report.find("***"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir / "TINY.HBI"));
    EXPECT_FALSE(std::filesystem::exists(dir / "TINY.OUT.part"));
}

// Specific gravity 9.81 shows heads in kPa: head-type values are 9.81 times the metres.
TEST(EngineRun, SpecificGravity981WritesHeadsInKilopascal) {
    auto dir = pelmo::test::MakeTempDir("kpa");
    Network net = Tiny();
    net.options.density = 9.81;
    net.options.global_threshold = 98.1;  // kPa
    EngineSettings s = TinySettings();
    s.stop = 0;
    Report rep;
    ASSERT_EQ(RunEngine(net, s, TinyFiles(dir), &rep), kRunOk);
    OutFile f;
    f.bytes = pelmo::test::ReadFileBytes(dir / "TINY.OUT");
    EXPECT_NEAR(f.NodeQ(0, 13, 1), 61.115 * 9.81, 0.2);
    EXPECT_NEAR(f.NodeQ(0, 12, 1), 49.115 * 9.81, 0.2);
    EXPECT_NEAR(f.NodeQ(0, 11, 1), 98.1, 1e-4);
    EXPECT_NEAR(f.LinkQ(0, 2, 6), 47.026, 0.05);  // flows unchanged
    EXPECT_EQ(f.Single(68), 0.0f);                // a single time: duration 0, one record
    EXPECT_EQ(f.bytes.size(), 1756u + 448u + 160u);
}

// The new results file is written over the old one where it can: it ends where the new
// one does, whatever the old one held; an old file that has another name too, or that is
// open elsewhere (a results window reading it), is left as it was to those.
TEST(EngineRun, ResultsFileWrittenOverAnOldOneIsTheNewOneExactly) {
    auto fresh_dir = pelmo::test::MakeTempDir("over-fresh");
    Report fresh_rep;
    ASSERT_EQ(RunEngine(Tiny(), TinySettings(), TinyFiles(fresh_dir), &fresh_rep), kRunOk);
    const std::string fresh = pelmo::test::ReadFileBytes(fresh_dir / "TINY.OUT");
    ASSERT_EQ(fresh.size(), 13116u);
    const std::string fresh_hbi = pelmo::test::ReadFileBytes(fresh_dir / "TINY.HBI");
    ASSERT_FALSE(fresh_hbi.empty());
    struct Case {
        const char* what;
        size_t old_size;
        bool other_name, open_elsewhere;
    } cases[] = {
        {"a longer old file", 100000, false, false},
        {"a shorter old file", 1000, false, false},
        {"an old file with another name", 100000, true, false},
        {"an old file open elsewhere", 100000, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto dir = pelmo::test::MakeTempDir("over");
        const std::string old(c.old_size, 'x');
        pelmo::test::WriteFileBytes(dir / "TINY.OUT", old);
        pelmo::test::WriteFileBytes(dir / "TINY.HBI", old);
        if (c.other_name) std::filesystem::create_hard_link(dir / "TINY.OUT", dir / "KEEP.OUT");
        std::ifstream reader;
        if (c.open_elsewhere) reader.open(dir / "TINY.OUT", std::ios::binary);
        Report rep;
        ASSERT_EQ(RunEngine(Tiny(), TinySettings(), TinyFiles(dir), &rep), kRunOk);
        const std::string now = pelmo::test::ReadFileBytes(dir / "TINY.OUT");
        ASSERT_EQ(now.size(), fresh.size());
        // The header's run time aside, byte for byte what a run in an empty folder writes.
        EXPECT_TRUE(now.compare(1324, std::string::npos, fresh, 1324, std::string::npos) == 0);
        EXPECT_EQ(now.substr(0, 740), fresh.substr(0, 740));
        EXPECT_FALSE(std::filesystem::exists(dir / "TINY.OUT.part"));
        // The hydraulics file, written over its old one too, as in an empty folder.
        EXPECT_TRUE(pelmo::test::ReadFileBytes(dir / "TINY.HBI") == fresh_hbi);
        EXPECT_FALSE(std::filesystem::exists(dir / "TINY.HBI.part"));
        if (c.other_name) {
            EXPECT_EQ(pelmo::test::ReadFileBytes(dir / "KEEP.OUT"), old);
        }
        if (c.open_elsewhere) {
            const std::string seen{std::istreambuf_iterator<char>(reader), std::istreambuf_iterator<char>()};
            EXPECT_EQ(seen, old);
        }
    }
}

// Runs a chain of n junctions with a pump at its head over `hours` and checks the results and
// hydraulics files against the records the run gives whole.
void LargeNetworkRun(int n, int hours = 3) {
    NetBuilder b;
    b.Reservoir("R1", 60, 20).Reservoir("R2", 200, 20);
    for (int i = 0; i < n; ++i) b.Junction("J" + std::to_string(i), 10 + i % 7, i % 3 ? 0.5 : 0);
    b.Category("J5", {40, 1, 0, 0, 0, 0});
    b.Pump("PU1", "R1", "J0", 1).PumpCurve(1, {{0, 300, -0.0004, 0, 40}});
    // A pump shut against a higher head before it: its power is -0.
    b.Pump("PU2", "R2", "J1", 1).Close("PU2");
    for (int i = 1; i < n; ++i)
        b.Pipe("P" + std::to_string(i), "J" + std::to_string(i - 1), "J" + std::to_string(i), 300, 50, .1);
    b.Pipe("SHUT", "J3", "J9", 100, 50, .1, LinkKind::kClosablePipe).Close("SHUT");
    Network& raw = b.Raw();
    raw.patterns.step_seconds = 3600;
    raw.patterns.hour = {{1, {.6, 1.2, 1.4, .8}}};
    const Network net = b.Build();
    EngineSettings s = Period(hours);
    s.bfile = "BIG.OUT";
    s.hbi_save = "BIG.HBI";
    const MemoryRun whole = RunInMemory(net, s);
    ASSERT_TRUE(whole.ok);
    ASSERT_EQ(whole.records.size(), size_t(hours) + 1);
    const size_t values = 14 * size_t(whole.nodes) + 7 * size_t(whole.links);

    auto dir = pelmo::test::MakeTempDir("big" + std::to_string(n));
    Report rep;
    ASSERT_EQ(RunEngine(net, s, TinyFiles(dir), &rep), kRunOk);
    const std::string file = pelmo::test::ReadFileBytes(dir / "BIG.OUT");
    const size_t records_at = file.size() - 160 - 4 * values * whole.records.size();
    std::vector<float> stats(38);
    for (size_t i = 0; i < 38; i += 2) stats[i] = FLT_MAX, stats[i + 1] = -FLT_MAX;
    for (size_t k = 0; k < whole.records.size(); ++k) {
        const std::vector<float>& r = whole.records[k];
        ASSERT_EQ(r.size(), values);
        EXPECT_EQ(std::memcmp(file.data() + records_at + 4 * values * k, r.data(), 4 * values), 0)
            << "record " << k;
        const size_t N = size_t(whole.nodes), L = size_t(whole.links);
        for (size_t q = 0; q < 19; ++q)
            BlockRange(r.data() + (q < 14 ? q * N : 14 * N + (q - 14) * L), q < 14 ? N : L, &stats[2 * q],
                       &stats[2 * q + 1]);
    }
    EXPECT_EQ(std::memcmp(file.data() + file.size() - 160, stats.data(), 152), 0);
    // The hydraulics file reads back whole, an interval for each hour and the last time, its
    // link blocks those of the records.
    HbiReader hbi;
    std::string error;
    ASSERT_TRUE(hbi.Open((dir / "BIG.HBI").string(), net, &error)) << error;
    HbiRecord h;
    int count = 0;
    while (hbi.Next(&h) && count <= hours) {
        const std::vector<float>& r = whole.records[size_t(count)];
        for (int k = 0; k < whole.links; ++k) {
            ASSERT_EQ(h.flows[size_t(k)], r[LinkValue(whole.nodes, whole.links, 2, k)]) << count << " " << k;
            ASSERT_EQ(h.status[size_t(k)], r[LinkValue(whole.nodes, whole.links, 6, k)]) << count << " " << k;
        }
        for (int i = 0; i < whole.nodes; ++i)
            ASSERT_EQ(h.heads[size_t(i)], r[NodeValue(whole.nodes, 13, i)]) << count << " " << i;
        ++count;
    }
    EXPECT_FALSE(hbi.Failed());
    EXPECT_EQ(count, hours + 1);
}

// Networks larger than the pieces the records are written in (their node blocks across
// several pieces; the link blocks of all links in one piece, or in several runs): the file
// holds the very records a run gives whole, and the block ranges of all of them. So do the
// files of networks whose records and states the writers hold whole until they go out in
// whole windows: a record of some 12 kB, about one of a window (64 kB) and one of a few
// windows (170 kB), over a day of hourly records whose ends fall all over the windows.
TEST(EngineRun, LargeNetworksResultsFileHoldsTheRecordsGivenWhole) {
    // Links for one piece of the records' link blocks and one write of the hydraulics file's
    // record; then enough for several runs of both.
    for (const int n : {int(Simulation::kPieceValues / 6) - 100, int(Simulation::kPieceValues / 2) + 300}) {
        SCOPED_TRACE(n);
        ASSERT_GT(14 * size_t(n), 2 * Simulation::kPieceValues);
        LargeNetworkRun(n);
    }
    for (const int n : {140, 780, 2030}) {
        SCOPED_TRACE(n);
        LargeNetworkRun(n, 24);
    }
}

// The hydraulics file's link blocks are taken from the record of the same time when there is
// one, and made from the links otherwise: a run that reports every hour (each state has its
// record), every two hours and every six write the very same hydraulics file, a link closed
// by a rule at noon and the pump's speed among its blocks.
TEST(EngineRun, HydraulicsFileIsTheSameWhateverTheReportStep) {
    std::string first;
    std::filesystem::path hourly;
    for (const int64_t step : {3600, 7200, 6 * 3600}) {
        SCOPED_TRACE(step);
        auto dir = pelmo::test::MakeTempDir("hbi_step" + std::to_string(step));
        EngineSettings s = TinySettings();
        s.report_step = step;
        Report rep;
        ASSERT_EQ(RunEngine(Tiny(), s, TinyFiles(dir), &rep), kRunOk);
        const std::string hbi = pelmo::test::ReadFileBytes(dir / "TINY.HBI");
        if (first.empty()) {
            first = hbi, hourly = dir;
            ASSERT_FALSE(first.empty());
        }
        EXPECT_TRUE(hbi == first);
    }
    // The blocks as the record of each hour gives them.
    const Network net = Tiny();
    const MemoryRun whole = RunInMemory(net, TinySettings());
    ASSERT_TRUE(whole.ok);
    HbiReader hbi;
    std::string error;
    ASSERT_TRUE(hbi.Open((hourly / "TINY.HBI").string(), net, &error)) << error;
    HbiRecord h;
    size_t k = 0;
    for (; hbi.Next(&h) && k < whole.records.size(); ++k)
        for (int l = 0; l < whole.links; ++l) {
            SCOPED_TRACE(std::to_string(k) + " " + std::to_string(l));
            ASSERT_EQ(h.flows[size_t(l)], whole.records[k][LinkValue(whole.nodes, whole.links, 2, l)]);
            ASSERT_EQ(h.status[size_t(l)], whole.records[k][LinkValue(whole.nodes, whole.links, 6, l)]);
        }
    EXPECT_EQ(k, whole.records.size());
    EXPECT_EQ(h.status[size_t(whole.link_index.at("P4"))], 2.0f);
    EXPECT_EQ(h.settings[size_t(whole.link_index.at("PU1"))], 1.0f);
}

// A run with water quality on a large network lets the arrays of each stage of a step go
// once the stage is done (the solver's trial arrays after the solves, the record's net
// inflows, the hydraulics file's link blocks once the state is saved) and makes them again
// in the next step: its hydraulics file, and its records but for the quality block, are
// those of the same run without water quality, which keeps them, byte for byte. So for
// every report step: a state saved with the record of its time and without, a pump's speed
// and a valve's setting that rules change among the blocks made again.
TEST(EngineRun, StagesThatLetTheirArraysGoWriteWhatARunThatKeepsThemWrites) {
    // Enough junctions and links that their arrays go (from 64 kB on).
    constexpr int n = 9000;
    NetBuilder b;
    b.Reservoir("R1", 60, 20);
    for (int i = 0; i < n; ++i) b.Junction("J" + std::to_string(i), 10 + i % 7, i % 3 ? 0.02 : 0);
    b.Pump("PU1", "R1", "J0", 1).PumpCurve(1, {{0, 300, -0.0004, 0, 40}});
    for (int i = 1; i < n; ++i) {
        const std::string a = "J" + std::to_string(i - 1), to = "J" + std::to_string(i);
        if (i == n / 2)
            b.Valve("V1", a, to, LinkKind::kTcv, 300, 2);
        else
            b.Pipe("P" + std::to_string(i), a, to, 50, 400, .1);
    }
    b.Rule("LINK PU1 0.9 AT TIME 2 HOURS").Rule("LINK V1 5 AT TIME 3 HOURS");
    Network& raw = b.Raw();
    raw.patterns.step_seconds = 3600;
    raw.patterns.hour = {{1, {.6, 1.2, 1.4, .8}}};
    const Network plain = b.Build();
    Network chemical = plain;
    chemical.quality.kind = 1;
    for (const int64_t report : {3600, 7200}) {
        SCOPED_TRACE(report);
        std::string files[2][2];
        for (const bool quality : {false, true}) {
            auto dir = pelmo::test::MakeTempDir("let_go" + std::to_string(report) + (quality ? "q" : ""));
            EngineSettings s = Period(6);
            s.report_step = report;
            s.bfile = "BIG.OUT";
            s.hbi_save = "BIG.HBI";
            Report rep;
            ASSERT_EQ(RunEngine(quality ? chemical : plain, s, TinyFiles(dir), &rep), kRunOk);
            files[quality][0] = pelmo::test::ReadFileBytes(dir / "BIG.HBI");
            files[quality][1] = pelmo::test::ReadFileBytes(dir / "BIG.OUT");
        }
        ASSERT_FALSE(files[0][0].empty());
        EXPECT_TRUE(files[1][0] == files[0][0]);
        // The records' hydraulic blocks: all but the last node block (the quality's), each
        // record from the end of the file back (the statistics and trailer last).
        const size_t N = n + 1, L = n, values = 14 * N + 7 * L, records = size_t(6 * 3600 / report) + 1;
        const std::string &a = files[0][1], &q = files[1][1];
        ASSERT_EQ(a.size(), q.size());
        const size_t first = a.size() - 160 - 4 * values * records;
        for (size_t k = 0; k < records; ++k) {
            const size_t at = first + 4 * values * k;
            EXPECT_EQ(a.compare(at, 4 * 13 * N, q, at, 4 * 13 * N), 0) << "record " << k;
            EXPECT_EQ(a.compare(at + 4 * 14 * N, 4 * 7 * L, q, at + 4 * 14 * N, 4 * 7 * L), 0)
                << "record " << k;
        }
    }
}

// A results file without the minute its run began, which its title carries: two runs of one
// network a minute apart write the same file but for it.
std::string WithoutRunMinute(std::string out) {
    const std::string head = std::string(kEngineName) + " " + kEngineVersion + "  ";
    if (const size_t at = out.find(head); at != std::string::npos)
        out.replace(at + head.size(), 16, 16, '#');  // "YYYY-MM-DD HH:MM"
    return out;
}

// The same over generated networks, each with every kind of link (pressure valves held at
// their settings, alone and two in a row, breakers, flow-control and throttle valves, check
// valves, links shut from the start, a pump a rule stops and starts again), a tank that fills
// and empties so that water turns in the pipes, and one of the analyses (a chemical from its
// sources with a bulk reaction, the age, a trace), reported every two hydraulic steps: a run
// that lets every array of a stage go, whatever its size, writes the results and hydraulics
// files of a run that keeps them all, byte for byte.
TEST(EngineRun, RunsThatLetEveryStageArrayGoWriteWhatRunsThatKeepThemWrite) {
    struct Restore {
        size_t bytes = LetGoBytes();
        ~Restore() { SetLetGoBytes(bytes); }
    } restore;
    std::mt19937 rng(64064);
    std::uniform_real_distribution<double> u(0, 1);
    const auto dir = pelmo::test::MakeTempDir("let_go_sweep");
    const int cases = 60;
    int valves = 0;
    for (int i = 0; i < cases; ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        NetBuilder b;
        b.Formula(i % 2 ? Formula::kHazenWilliams : Formula::kColebrook);
        const double top = 30 + 50 * u(rng);
        b.Reservoir("R1", top);
        const bool two = u(rng) < 0.4;
        if (two) b.Reservoir("R2", top * (0.6 + 0.3 * u(rng)));
        int links = 0;
        auto valve = [&](const std::string& a, const std::string& z) {
            const std::string name = "V" + std::to_string(links++);
            const double r = u(rng);
            ++valves;
            if (r < 0.3)
                b.Valve(name, a, z, LinkKind::kPrv, 100, top * (0.3 + 0.5 * u(rng)));
            else if (r < 0.5)
                b.Valve(name, a, z, LinkKind::kPsv, 100, top * (0.2 + 0.5 * u(rng)));
            else if (r < 0.6)
                b.Valve(name, a, z, LinkKind::kPbv, 100, 1 + 9 * u(rng));
            else if (r < 0.8)
                b.Valve(name, a, z, LinkKind::kFcv, 100, 1 + 30 * u(rng));
            else
                b.Valve(name, a, z, LinkKind::kTcv, 100, 1 + 50 * u(rng));
        };
        auto link = [&](const std::string& a, const std::string& z) {
            const double r = u(rng);
            if (r < 0.06) {  // two valves in a row, through a junction of their own
                const std::string mid = "M" + std::to_string(links);
                b.Junction(mid, 0);
                valve(a, mid);
                valve(mid, z);
            } else if (r < 0.25) {
                valve(a, z);
            } else {
                const std::string name = "P" + std::to_string(links++);
                b.Pipe(name, a, z, 50 + 250 * u(rng), 100 + 1900 * u(rng), i % 2 ? 100 : 0.1,
                       u(rng) < 0.08 ? LinkKind::kCheckValvePipe : LinkKind::kPipe);
                if (u(rng) < 0.08) b.Close(name);
            }
        };
        const int n = 6 + int(u(rng) * 30);
        DrawTree(
            rng, b, {n, two, top * 0.4, 0.8, 0.1, 3}, [&] { return 1 + 30 * u(rng); }, link);
        const std::string at = "J" + std::to_string(int(u(rng) * n));
        b.Cylinder("T1", top * 0.3, 2 + 2 * u(rng), 0.5, 6, 4 + 8 * u(rng));
        b.Pipe("PT", at, "T1", 150, 200, i % 2 ? 100 : 0.1);
        b.Pump("PU1", "R1", "J" + std::to_string(int(u(rng) * n)), 1)
            .PumpCurve(1, {{0, 300, -0.0004, 0, 40}});
        b.Rule("LINK PU1 CLOSED AT TIME 4 HOURS").Rule("LINK PU1 OPEN AT TIME 7 HOURS");
        Network& raw = b.Raw();
        raw.patterns.step_seconds = 3600;
        raw.patterns.hour = {{1, {0.3, 1.8, 1.2, 0.1, 1.5, 0.6, 2.0, 0.2, 1.0, 1.4, 0.4, 0.9}}};
        Network net = b.Build();
        auto node = [&](const std::string& name) {
            for (size_t k = 0; k < net.nodes.size(); ++k)
                if (net.nodes[k].name == name) return int(k);
            return -1;
        };
        net.quality.kind = 1 + i % 3;
        if (net.quality.kind == 1) {
            net.quality.global_bulk = i % 6 == 0 ? 0 : -0.5;
            net.quality.sources = {{node("R1"), 1.0, 0}, {node(at), 2.5, 0}};
            for (Link& l : net.links) l.bulk = net.quality.global_bulk;
        } else if (net.quality.kind == 3) {
            net.quality.trace_node = node(two && i % 2 ? "R2" : "R1");
        }
        EngineSettings s = Period(12);
        s.report_step = 7200;
        s.quality_step = 300;
        s.bfile = "NET.OUT";
        s.hbi_save = "NET.HBI";
        std::string files[2][2];
        int status[2] = {-1, -1};
        for (const bool keep : {true, false}) {
            SetLetGoBytes(keep ? SIZE_MAX : 0);
            Report rep;
            status[keep] = RunEngine(net, s, FilesIn(dir), &rep);
            files[keep][0] = WithoutRunMinute(pelmo::test::ReadFileBytes(dir / "NET.OUT"));
            files[keep][1] = pelmo::test::ReadFileBytes(dir / "NET.HBI");
            std::error_code ec;
            std::filesystem::remove(dir / "NET.OUT", ec);
            std::filesystem::remove(dir / "NET.HBI", ec);
        }
        ASSERT_EQ(status[0], status[1]);
        ASSERT_EQ(status[1], kRunOk);
        ASSERT_FALSE(files[1][0].empty());
        ASSERT_FALSE(files[1][1].empty());
        EXPECT_TRUE(files[0][0] == files[1][0]) << "results file";
        EXPECT_TRUE(files[0][1] == files[1][1]) << "hydraulics file";
    }
    EXPECT_GT(valves, cases);
}

// A hydraulics record holds the heads and flows, the junctions that do not consume their
// demand (J2, short of pressure; J3 too once its only pipe is shut, when the block of all
// three is the shorter form) and the links whose status or setting changed (P3 at 3:00),
// nothing more; a version the reader does not know is refused by
// name. The run taken from the file writes the consumption and its percentages of the run
// that saved it, to the bit.
TEST(EngineRun, HydraulicsFileGivesWhatChangedAndReplaysTheRun) {
    NetBuilder b;
    b.Junction("J1", 20, 10).Junction("J2", 30, 50).Junction("J3", 0, 5).Reservoir("R", 40);
    b.Threshold("J2", 15).Category("J1", {8, 1, 0, 0, 0, 0});
    b.Pipe("P1", "R", "J1", 200, 300, .1).Pipe("P2", "J1", "J2", 80, 500, .1);
    b.Pipe("P3", "J1", "J3", 100, 200, .1, LinkKind::kClosablePipe);
    b.Rule("LINK P3 CLOSED AT TIME  3 HOURS");
    Network& raw = b.Raw();
    raw.patterns.step_seconds = 3600;
    raw.patterns.hour = {{1, {.6, 1.2, 1.4, .8}}};
    raw.options.global_threshold = 0;
    const Network net = b.Build();
    EngineSettings s = Period(6);
    s.bfile = "W.OUT";
    s.hbi_save = "W.HBI";
    const MemoryRun solved = RunInMemory(net, s);
    ASSERT_TRUE(solved.ok);
    const auto dir = pelmo::test::MakeTempDir("hbi_changes");
    Report rep;
    ASSERT_EQ(RunEngine(net, s, TinyFiles(dir), &rep), kRunOk);
    const std::string file = pelmo::test::ReadFileBytes(dir / "W.HBI");
    const int N = solved.nodes, L = solved.links, J = net.junctions;
    const size_t fixed = 24 + 4 * size_t(N + L) + 8 * net.tanks.size();
    size_t at = 64 + 16 * size_t(N + L);
    std::vector<bool> block;  // of each record: every junction's consumption given
    auto int_at = [&](size_t offset) {
        int32_t v = 0;
        std::memcpy(&v, file.data() + offset, 4);
        return v;
    };
    for (size_t k = 0; k < solved.records.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_LE(at + fixed, file.size());
        const std::vector<float>& r = solved.records[k];
        int short_of_demand = 0;
        for (int n = 0; n < J; ++n) short_of_demand += r[NodeValue(N, 7, n)] != r[NodeValue(N, 6, n)];
        // Listed, or all of them in a block (-1) where that is shorter.
        const int32_t listed = int_at(at + 16);
        EXPECT_EQ(listed, 2 * short_of_demand > J ? -1 : short_of_demand);
        block.push_back(listed < 0);
        EXPECT_EQ(int_at(at + 20), k == 3 ? 1 : 0);
        EXPECT_GE(short_of_demand, k >= 3 ? 2 : 1);
        at += fixed + (listed < 0 ? 4 * size_t(J) : 8 * size_t(listed)) + 12 * size_t(int_at(at + 20));
    }
    EXPECT_EQ(at + 4, file.size());
    HbiReader reader;
    std::string why;
    ASSERT_TRUE(reader.Open((dir / "W.HBI").string(), net, &why)) << why;
    HbiRecord h;
    for (size_t k = 0; reader.Next(&h); ++k) {
        SCOPED_TRACE(k);
        const std::vector<float>& r = solved.records.at(k);
        EXPECT_EQ(h.status[size_t(solved.link_index.at("P3"))], k >= 3 ? 2.0f : 3.0f);
        for (int n = 0; n < J; ++n) {
            const bool listed = r[NodeValue(N, 7, n)] != r[NodeValue(N, 6, n)];
            if (listed || block.at(k))
                EXPECT_EQ(h.consumption[size_t(n)], r[NodeValue(N, 7, n)]);
            else
                EXPECT_TRUE(std::isnan(h.consumption[size_t(n)]));
        }
    }
    EXPECT_FALSE(reader.Failed());
    {
        EngineSettings again;
        again.hbi_use = "W.HBI";
        HbiReader used;
        ASSERT_TRUE(used.Open((dir / "W.HBI").string(), net, &why)) << why;
        Report replay_report;
        Simulation sim(net, again, &replay_report);
        sim.UseHydraulics(&used);
        ASSERT_TRUE(sim.Prepare());
        size_t k = 0;
        ASSERT_TRUE(sim.Run([&](int, int64_t, const std::vector<float>& r) {
            for (int q : {6, 7, 8})
                for (int n = 0; n < J; ++n)
                    EXPECT_EQ(r[NodeValue(N, q, n)], solved.records.at(k)[NodeValue(N, q, n)])
                        << k << " " << q;
            return ++k, true;
        }));
        EXPECT_EQ(k, solved.records.size());
    }
    std::string older = file;
    const int32_t version = 1;
    std::memcpy(older.data() + 4, &version, 4);
    pelmo::test::WriteFileBytes(dir / "OLD.HBI", older);
    EXPECT_FALSE(reader.Open((dir / "OLD.HBI").string(), net, &why));
    EXPECT_EQ(why, "was written by an earlier release of the engine: save the hydraulics again");
}

// The demand a record enters is the sum of a junction's first five categories at the
// report time, though the solve takes all of them (J, M and T have six, so that their
// percentages exceed 100 wherever they stand among the junctions; K two, with the hourly
// pattern; Z none): in a run that solves between the pattern's steps, and in one that takes
// its hydraulics from the file the first saved, whose report times fall inside its intervals.
TEST(EngineRun, RecordsEnterTheFirstFiveCategoriesAtTheReportTime) {
    NetBuilder b;
    b.Junction("J", 0).Junction("K", 0).Junction("Z", 0).Junction("M", 0).Junction("T", 0).Reservoir("R", 60);
    for (const char* six : {"J", "M", "T"})
        for (double a : {1.0, 2.0, 4.0, 8.0, 16.0, 32.0}) b.Category(six, {a, a == 2.0 ? 1 : 0, 0, 0, 0, 0});
    b.Category("K", {3, 1, 0, 0, 0, 0}).Category("K", {5, 0, 0, 0, 0, 0});
    b.Pipe("P1", "R", "J", 300, 100, .1)
        .Pipe("P2", "J", "K", 300, 100, .1)
        .Pipe("P3", "K", "Z", 300, 100, .1);
    b.Pipe("P4", "Z", "M", 300, 100, .1).Pipe("P5", "M", "T", 300, 100, .1);
    Network& raw = b.Raw();
    raw.patterns.step_seconds = 3600;
    raw.patterns.hour = {{1, {.6, 1.2, 1.4, .8}}};
    const Network net = b.Build();
    const DemandModel dm(net, 2005, nullptr);
    EngineSettings s = Period(4);
    s.report_step = 1800;
    auto dir = pelmo::test::MakeTempDir("entered");
    const std::string path = (dir / "RUN.HBI").string();
    std::vector<std::vector<float>> solved, replayed;
    std::vector<int64_t> times;
    {
        HbiWriter w;
        ASSERT_TRUE(w.Open(path, net, s));
        Report rep;
        Simulation sim(net, s, &rep);
        ASSERT_TRUE(sim.Prepare());
        ASSERT_TRUE(sim.Run(
            [&](int, int64_t t, const std::vector<float>& r) {
                solved.push_back(r), times.push_back(t);
                return true;
            },
            [&](const HydraulicState& st) { return w.State(st); }));
        ASSERT_TRUE(w.Finish());
        ASSERT_TRUE(w.Commit());
    }
    {
        EngineSettings replay;
        replay.hbi_use = "RUN.HBI";
        replay.report_step = 1800;
        HbiReader reader;
        std::string why;
        ASSERT_TRUE(reader.Open(path, net, &why)) << why;
        Report rep;
        Simulation sim(net, replay, &rep);
        sim.UseHydraulics(&reader);
        ASSERT_TRUE(sim.Prepare());
        ASSERT_TRUE(
            sim.Run([&](int, int64_t, const std::vector<float>& r) { return replayed.push_back(r), true; }));
    }
    ASSERT_EQ(solved.size(), 9u);
    ASSERT_EQ(replayed.size(), solved.size());
    const int N = int(net.nodes.size());
    for (size_t k = 0; k < solved.size(); ++k) {
        double five[5], all[5];
        dm.Sum(times[k], 5, 0, 5, five);
        dm.Sum(times[k], 99, 0, 5, all);
        for (int n = 0; n < 5; ++n) {
            SCOPED_TRACE(std::to_string(k) + " " + std::to_string(n));
            EXPECT_EQ(solved[k][NodeValue(N, 6, n)], float(five[n]));
            EXPECT_EQ(replayed[k][NodeValue(N, 6, n)], float(five[n]));
            EXPECT_NEAR(solved[k][NodeValue(N, 7, n)], all[n], 1e-3);
            EXPECT_NEAR(solved[k][NodeValue(N, 8, n)], five[n] != 0 ? 100 * all[n] / five[n] : 100, 1e-3);
            EXPECT_NEAR(replayed[k][NodeValue(N, 8, n)], solved[k][NodeValue(N, 8, n)], 1e-3);
        }
    }
    EXPECT_EQ(solved[2][NodeValue(N, 6, 0)], float(1 + 2 * 1.2 + 4 + 8 + 16));
}

// Records given in pieces cut anywhere make the file that records given whole make, their
// block ranges too, down to which of 0 and -0 stands.
TEST(EngineRun, ResultsFileInPiecesIsTheFileOfWholeRecords) {
    NetBuilder b;
    for (int i = 0; i < 13; ++i) b.Junction("J" + std::to_string(i), 0);
    b.Reservoir("R", 10);
    for (int i = 0; i < 11; ++i) b.Pipe("P" + std::to_string(i), "J" + std::to_string(i), "R", 100, 10, .1);
    const Network net = b.Build();
    const size_t values = 14 * 14 + 7 * 11;
    std::mt19937 rng(3);
    std::vector<std::vector<float>> records(5, std::vector<float>(values));
    // Zeros of both signs, NaN, and values of one sign in each block: one end of every block's
    // range is a zero, of the sign the lanes' order gives.
    for (auto& r : records)
        for (size_t i = 0; i < values; ++i) {
            const size_t block = i < 14 * 14 ? i / 14 : 14 + (i - 14 * 14) / 11;
            const unsigned k = rng() % 6;
            const float v = float(1 + rng() % 4);
            r[i] = k < 2 ? 0.0f : k < 4 ? -0.0f : k == 4 ? std::nanf("") : block % 2 ? -v : v;
        }
    auto write = [&](const std::string& name, bool pieces) {
        auto dir = pelmo::test::MakeTempDir(name);
        OutWriter out;
        EXPECT_TRUE(out.Open((dir / "R.OUT").string(), net, OutHeader{}));
        for (size_t k = 0; k < records.size(); ++k) {
            for (size_t at = 0; at < values;) {
                const size_t n = pieces ? std::min(values - at, size_t(1 + rng() % 20)) : values;
                EXPECT_TRUE(out.Piece(at, records[k].data() + at, n));
                at += n;
            }
            EXPECT_TRUE(out.Done(int(k), 0));
        }
        EXPECT_TRUE(out.Finish(false));
        EXPECT_TRUE(out.Commit());
        return pelmo::test::ReadFileBytes(dir / "R.OUT");
    };
    const std::string whole = write("whole", false), cut = write("cut", true);
    ASSERT_EQ(whole.size(), cut.size());
    EXPECT_TRUE(whole == cut);
}

// Bad input: a clear "***" line in the report, no results file, a non-zero status.
TEST(EngineRun, BadInputGivesAnErrorLineAndNoResultsFile) {
    struct Case {
        const char* what;
        std::function<void(Network&)> spoil;
        const char* expect;
    };
    const Case cases[] = {
        {"missing curve", [](Network& n) { n.links[5].curve = 7; }, "pump curve 7 does not exist"},
        {"unknown node in a rule", [](Network& n) { n.rules.push_back("LINK P1 CLOSED IF NODE J9 BELOW 3"); },
         "node J9 does not exist"},
        {"unknown link in a rule", [](Network& n) { n.rules.push_back("LINK PX OPEN AT TIME 3"); },
         "link PX does not exist"},
        {"cut-off part",
         [](Network& n) {
             // J4 loses both its pipes: nothing joins it to the reservoir.
             n.links.erase(n.links.begin() + 2, n.links.begin() + 4);
         },
         "no connection to any reservoir or tank: J4"},
        {"pipe without length", [](Network& n) { n.links[0].length = 0; },
         "link P1: diameter, length and roughness"},
        // A volume curve gives one volume to a level and one level to a volume: both rise.
        {"volumes that fall while the levels rise",
         [](Network& n) {
             n.tanks[0].type = 3;
             n.tanks[0].curve = 9;
             n.tanks[0].initial_level = 50;
             n.tank_curves.push_back({9, {{0, 45}, {1000, 52}, {0, 60}}});
         },
         "tank R1: volume curve 9, point 3: its volume 0 m3 does not lie above the point before's 1000 m3"},
        {"levels that do not rise",
         [](Network& n) {
             n.tanks[0].type = 3;
             n.tanks[0].curve = 9;
             n.tanks[0].initial_level = 50;
             n.tank_curves.push_back({9, {{0, 45}, {1000, 45}}});
         },
         "tank R1: volume curve 9, point 2: its level 45 m does not lie above the point before's 45 m"},
        {"no reservoir",
         [](Network& n) {
             n.nodes.pop_back();
             n.tanks.clear();
             n.links.pop_back();
         },
         "no reservoir or tank"},
    };
    for (const Case& c : cases) {
        auto dir = pelmo::test::MakeTempDir("bad");
        pelmo::test::WriteFileBytes(dir / "TINY.OUT", "old results");
        Network net = Tiny();
        c.spoil(net);
        Report rep;
        EXPECT_EQ(RunEngine(net, TinySettings(), TinyFiles(dir), &rep), kRunInputError) << c.what;
        const std::string report = pelmo::test::ReadFileBytes(dir / "$");
        EXPECT_NE(report.find("*** ERROR"), std::string::npos) << c.what;
        EXPECT_NE(report.find(c.expect), std::string::npos) << c.what << "\n" << report;
        EXPECT_NE(report.find("Run failed"), std::string::npos) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir / "TINY.OUT")) << c.what;
        // The files begun before the network was found wrong leave nothing behind.
        EXPECT_FALSE(std::filesystem::exists(dir / "TINY.OUT.part")) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir / "TINY.HBI.part")) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir / "TINY.HBI")) << c.what;
    }
}

// A results or hydraulics file that cannot be written fails the run, but the network's own
// errors, when it has any, are what the report tells, as an input error.
TEST(EngineRun, UnwritableFileFailsTheRunAfterTheNetworksOwnErrors) {
    struct Case {
        const char* blocked;  // a folder in the way of this temporary file
        bool bad_network;
        int status;
        const char* expect;
    } cases[] = {
        {"TINY.OUT.part", false, kRunFailed, "cannot write the results file"},
        {"TINY.HBI.part", false, kRunFailed, "cannot write the hydraulics file %/TINY.HBI ("},
        {"TINY.OUT.part", true, kRunInputError, "pump curve 7 does not exist"},
        {"TINY.HBI.part", true, kRunInputError, "pump curve 7 does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.blocked) + (c.bad_network ? ", bad network" : ""));
        auto dir = pelmo::test::MakeTempDir("blocked");
        std::filesystem::create_directory(dir / c.blocked);
        Network net = Tiny();
        if (c.bad_network) net.links[5].curve = 7;
        Report rep;
        EXPECT_EQ(RunEngine(std::move(net), TinySettings(), TinyFiles(dir), &rep), c.status);
        const std::string report = pelmo::test::ReadFileBytes(dir / "$");
        std::string expect = c.expect;
        if (const size_t folder = expect.find('%'); folder != std::string::npos)
            expect.replace(folder, 1, dir.string());
        EXPECT_NE(report.find(expect), std::string::npos) << report;
        EXPECT_EQ(report.find("cannot write") != std::string::npos, !c.bad_network) << report;
        for (const char* f : {"TINY.OUT", "TINY.HBI", "TINY.OUT.part", "TINY.HBI.part"}) {
            if (f != std::string(c.blocked)) {
                EXPECT_FALSE(std::filesystem::exists(dir / f)) << f;
            }
        }
    }
}

TEST(EngineRun, MassBalanceHoldsAtEveryJunctionOfTheTinyRun) {
    Network net = Tiny();
    MemoryRun r = RunInMemory(net, TinySettings());
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.records.size(), 25u);
    for (size_t k = 0; k < r.records.size(); ++k)
        for (int n = 0; n < net.junctions; ++n) {
            double in = 0;
            for (size_t l = 0; l < net.links.size(); ++l) {
                const double q = r.records[k][LinkValue(r.nodes, r.links, 2, int(l))];
                if (net.links[l].to == n) in += q;
                if (net.links[l].from == n) in -= q;
            }
            EXPECT_NEAR(in, r.records[k][NodeValue(r.nodes, 7, n)], 0.01) << k << " " << n;
        }
}

}  // namespace
}  // namespace qorsim::test
