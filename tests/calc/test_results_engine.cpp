// The engine and the reader agree: the real qorsim runs on the sample project and on Net1
// (skipped when the shared networks are absent), and every block of its results file is
// read back through the readers and compared with the file's own bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "calc/results_readers.h"
#include "calc/results_stream.h"
#include "model/consistency.h"
#include "results_engine_util.h"
#include "results_test_util.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

// Runs the engine, then takes its results file in twice: as plain bytes, at offsets worked out
// here from the header's counts, and through the readers, which fill the model's global arrays.
// ReadBack compares the two and each test adds what it knows of its own network. Since the offsets
// do not come from the readers, a slip in the readers' layout shows up as a mismatch.
class ResultsEngineTest : public ResultsTest {
protected:
    // The value at a 0-based offset of the file, straight from its bytes.
    float Raw(int64_t offset) const {
        // The copy through memcpy avoids reading a float at an address that may not be aligned for
        // one. The offset is not checked, so ReadBack compares the length of bytes_ with the
        // layout before it reads any record.
        float v;
        std::memcpy(&v, bytes_.data() + offset, 4);
        return v;
    }
    int32_t RawLong(int64_t offset) const {
        int32_t v;
        std::memcpy(&v, bytes_.data() + offset, 4);
        return v;
    }
    // Floats compared as stored (NaN included).
    static bool Same(float a, float b) { return std::memcmp(&a, &b, 4) == 0; }

    // A failed ASSERT in here ends this helper only; the calling test goes on to its own checks
    // after it.
    void ReadBack(const fs::path& dir, const std::string& outFile) {
        bytes_ = ReadFileBytes(dir / outFile);
        ResetAppObject();
        AppObject().Settings().QUnits = 3;
        // The readers open the file again by themselves, through the path and OUTfile, so both are
        // set after the reset and before the first read.
        AppObject().Files().SetPath(dir.string());
        AppObject().Files().OUTfile = outFile;
        ASSERT_EQ(ReadSimulationFiles(outFile), kResultsRead);
        const int32_t N = RawLong(8), T = RawLong(12), L = RawLong(16), P = RawLong(20), H = RawLong(24);
        ASSERT_EQ(NodeCount, N);
        ASSERT_EQ(TankCount, T);
        ASSERT_EQ(LinkCount, L);
        EXPECT_TRUE(CheckModelConsistency({true}).empty());
        // The element section starts at byte 1324. It holds 16 bytes for each node name, link
        // name, pump curve and hydrant curve, then nine 4-byte values per link and six per tank.
        // With 3 nodes, 2 links, 1 pump and 1 tank that is 1324 + 96 + 96 = 1516.
        const int64_t S = 1324 + 16 * int64_t(N + L + P + H) + 4 * int64_t(9 * L + 6 * T);
        // The model counts file positions from 1, the offsets here from 0.
        EXPECT_EQ(OutStepsOffset, S + 1);
        // A record holds 14 blocks of N node values followed by 7 blocks of L link values, 4 bytes
        // each.
        const int64_t R = 4 * (14 * int64_t(N) + 7 * L);
        const int32_t last = LastResultStep(SimulationDuration, TimeStepLength);
        // The engine writes a record for each step of the time bar, and nothing more.
        ASSERT_EQ(int64_t(bytes_.size()), S + (last + 1) * R + 160);

        for (int32_t n = 1; n <= N; ++n)
            EXPECT_EQ(NodeNames(n), TrimBlanks(bytes_.substr(1324 + 16 * size_t(n - 1), 16)));
        VArray<float> input(0, 5);
        for (int32_t l = 1; l <= L; ++l) {
            CurrentLinkIndex = l;
            // The link is not an argument: the reader takes it from CurrentLinkIndex.
            ReadLinkInputValues(input);
            EXPECT_EQ(input(0), LinkLengths(l));
            EXPECT_EQ(input(1), LinkDiameters(l));
            EXPECT_EQ(input(2), LinkRoughness(l));
            EXPECT_EQ(input(3), LinkLocalLosses(l));
            EXPECT_EQ(input(4), BulkReactions(l).Coefficient);
            EXPECT_EQ(input(5), WallReactions(l).Coefficient);
        }

        VArray<float> nodes(1, N), links(1, L), one(1, 14), series(0, last);
        // Differences are counted and checked once at the end, so that a wrong layout gives one
        // failure and not one for every value.
        int mismatches = 0;
        for (int32_t k = 0; k <= last; ++k) {
            for (int q = 1; q <= 14; ++q) {
                ReadNodeStepValues(q, k, nodes);
                for (int32_t n = 1; n <= N; ++n)
                    mismatches += !Same(nodes(n), Raw(S + k * R + 4 * (int64_t(q - 1) * N + n - 1)));
            }
            for (int q = 1; q <= 7; ++q) {
                ReadLinkStepValues(q, k, links);
                for (int32_t l = 1; l <= L; ++l)
                    mismatches +=
                        !Same(links(l), Raw(S + k * R + 4 * (14 * int64_t(N) + int64_t(q - 1) * L + l - 1)));
            }
            ReadLinkStatus(k, LinkStatus);
            LoadFlowDirections(k);
            for (int32_t l = 1; l <= L; ++l) {
                // The cast cuts off a fraction where the reader rounds, so the two agree as long
                // as the engine stores whole status numbers.
                mismatches +=
                    LinkStatus(l) != int32_t(Raw(S + k * R + 4 * (14 * int64_t(N) + 5 * L + l - 1)));
                const float flow = Raw(S + k * R + 4 * (14 * int64_t(N) + L + l - 1));
                mismatches += LinkFlowDirections(l) != (flow > 0.0001f ? 1 : flow < -0.0001f ? -1 : 0);
                mismatches +=
                    !Same(ReadLinkSettingValue(l, k), Raw(S + k * R + 4 * (14 * int64_t(N) + 6 * L + l - 1)));
            }
        }
        // The series readers share this one open stream; the step readers take none.
        ResultsStream file(ResultsFilePath());
        for (int32_t n = 1; n <= N; ++n) {
            ReadNodeStepResults(n, last, one);
            for (int q = 1; q <= 14; ++q)
                mismatches += !Same(one(q), Raw(S + last * R + 4 * (int64_t(q - 1) * N + n - 1)));
            ReadNodeSeries(n, 13, 0, last, series, file);
            for (int32_t k = 0; k <= last; ++k)
                mismatches += !Same(series(k), Raw(S + k * R + 4 * (12 * int64_t(N) + n - 1)));
        }
        for (int32_t l = 1; l <= L; ++l) {
            ReadLinkStepResults(l, 0, one);
            // Only the first five link quantities are compared here; status and setting, the sixth
            // and seventh, were checked in the step loop through their own readers.
            for (int q = 1; q <= 5; ++q)
                mismatches += !Same(one(q), Raw(S + 4 * (14 * int64_t(N) + int64_t(q - 1) * L + l - 1)));
            ReadLinkSeries(l, 2, 0, last, series, file);
            for (int32_t k = 0; k <= last; ++k)
                mismatches += !Same(series(k), Raw(S + k * R + 4 * (14 * int64_t(N) + L + l - 1)));
        }
        EXPECT_EQ(mismatches, 0);
    }

    std::string bytes_;
};

TEST_F(ResultsEngineTest, TheSampleProjectRoundTrips) {
    ASSERT_TRUE(fs::exists(EngineProgram())) << EngineProgram();
    const fs::path dir = CopySample("town");
    ASSERT_FALSE(dir.empty());
    // The settings name the results file, so they must be in the folder before the engine starts.
    WriteFileBytes(dir / "QORSIM.INI", EngineSettings("TOWN.OUT"));
    ASSERT_EQ(RunEngine(dir / "TOWN.PRO"), 0) << ReadFileBytes(dir / "$");
    ReadBack(dir, "TOWN.OUT");
    // A last step of 24 means 25 records, as step 0 has one too.
    EXPECT_EQ(LastResultStep(SimulationDuration, TimeStepLength), 24);
    EXPECT_EQ(AppObject().Files().XYfile, "TOWN.XY");
    EXPECT_EQ(AppObject().Files().PROfile, "TOWN.PRO");
    EXPECT_EQ(ResultTimeUnit, 2);
}

TEST_F(ResultsEngineTest, Net1RoundTrips) {
    const fs::path dir = CopyFolder(NetworksDir() / "Net1", "net1");
    if (dir.empty()) PELMO_SHARED_MISSING("Net1");
    ASSERT_EQ(RunEngine(dir / "NET1.PRO"), 0) << ReadFileBytes(dir / "$");
    ReadBack(dir, "NET1.OUT");
    EXPECT_EQ(NodeCount, 11);
    EXPECT_EQ(LinkCount, 13);
}

}  // namespace
}  // namespace pelmo::test
