// Water quality and the files: the results file's node block 14 and its header, and the age
// computed from a saved hydraulics file as a full run computes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/results_file.h"
#include "quality_test_util.h"

namespace qorsim::test {
namespace {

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

}  // namespace
}  // namespace qorsim::test
