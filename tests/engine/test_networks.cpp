// Public networks converted to the workbench's files, run through the program: optional, they
// skip when the shared networks folder is absent.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/run.h"
#include "engine_test_util.h"
#include "support/test_env.h"

namespace qorsim::test {
namespace {

namespace fs = std::filesystem;

// A writable copy of a network folder (the shared one is read-only); empty when it is absent.
fs::path CopyNetwork(const std::string& folder) {
    const fs::path from = pelmo::test::NetworksDir() / folder;
    if (!fs::is_directory(from)) return {};
    const fs::path to = pelmo::test::MakeTempDir(folder);
    for (const auto& e : fs::directory_iterator(from)) {
        fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing);
        fs::permissions(to / e.path().filename(), fs::perms::owner_write, fs::perm_options::add);
    }
    return to;
}

TEST(EngineNetworks, Net1RunsWithBalancedNodesAndTheTankWithinItsLevels) {
    const fs::path dir = CopyNetwork("Net1");
    if (dir.empty()) GTEST_SKIP() << "shared networks absent";
    ASSERT_EQ(RunProgram({"qorsim", (dir / "NET1.PRO").string(), "$", "$$"}), kRunOk)
        << pelmo::test::ReadFileBytes(dir / "$");
    EXPECT_NE(pelmo::test::ReadFileBytes(dir / "$").find("Run completed"), std::string::npos);

    OutFile f;
    f.bytes = pelmo::test::ReadFileBytes(dir / "NET1.OUT");
    ASSERT_GT(f.bytes.size(), 2000u);
    EXPECT_EQ(f.Long(0), 0x2902473B);
    EXPECT_EQ(f.TrailerSignature(), 0x2902473B);
    ASSERT_EQ(f.N(), 11);
    ASSERT_EQ(f.T(), 2);
    ASSERT_EQ(f.L(), 13);
    EXPECT_EQ(f.Long(44), 0);  // Hazen-Williams
    const int steps = int(std::lround(f.Single(68) / f.Single(60))) + 1;
    ASSERT_EQ(steps, 25);
    ASSERT_EQ(f.bytes.size(), f.Steps() + size_t(steps) * f.RecordSize() + 160);

    // Tank "2" is node 11 (cylindrical, 289.56 .. 304.8 m, 15.3924 m across); "9" the reservoir.
    const double area = M_PI * 15.3924 * 15.3924 / 4;
    double demand_total = 0;
    for (int k = 0; k < steps; ++k) {
        double sum = 0, demand = 0;
        for (int n = 1; n <= 11; ++n) {
            sum += f.NodeQ(k, 7, n);
            if (n <= 9) demand += f.NodeQ(k, 6, n);
            EXPECT_LT(std::fabs(f.NodeQ(k, 9, n)), 0.05) << "balance of node " << n << " at step " << k;
        }
        demand_total += demand;
        EXPECT_NEAR(sum, 0, 0.01 * demand) << "step " << k;
        const float level = f.NodeQ(k, 13, 11);
        EXPECT_GE(level, 289.56f - 1e-3f) << k;
        EXPECT_LE(level, 304.8f + 1e-3f) << k;
        // Every junction is supplied: the demands are met in full.
        for (int n = 1; n <= 9; ++n) EXPECT_NEAR(f.NodeQ(k, 8, n), 100, 1e-3) << n;
        EXPECT_NEAR(f.NodeQ(k, 13, 10), 243.84f, 1e-3);  // the reservoir holds its head
    }
    EXPECT_GT(demand_total, 0);
    // Over the day the tank's volume follows its net inflow: trapezoids over the hours are
    // close, the pump switching inside two of them being the only difference.
    double inflow = 0;
    for (int k = 0; k + 1 < steps; ++k) inflow += (f.NodeQ(k, 7, 11) + f.NodeQ(k + 1, 7, 11)) / 2;
    const double change = (f.NodeQ(steps - 1, 13, 11) - f.NodeQ(0, 13, 11)) * area;
    EXPECT_NEAR(change, inflow, 0.1 * std::fabs(inflow) + 50);
}

TEST(EngineNetworks, Net3AndKy1RunToCompletion) {
    for (const auto& [folder, project] : {std::pair{"Net3", "NET3.PRO"}, std::pair{"ky1", "KY1.PRO"}}) {
        SCOPED_TRACE(folder);
        const fs::path dir = CopyNetwork(folder);
        if (dir.empty()) GTEST_SKIP() << "shared networks absent";
        const int status = RunProgram({"qorsim", (dir / project).string(), "$", "$$"});
        const std::string report = pelmo::test::ReadFileBytes(dir / "$");
        EXPECT_EQ(status, kRunOk) << report;
        EXPECT_NE(report.find("Run completed"), std::string::npos);
        EXPECT_EQ(report.find("*** ERROR"), std::string::npos) << report;
    }
}

}  // namespace
}  // namespace qorsim::test
