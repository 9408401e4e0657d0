// Scans over all steps: links whose flow changes direction (with the question first) and
// the minimum, maximum and average of the shown quantity per element.
#include <gtest/gtest.h>

#include <filesystem>

#include "calc/results_scans.h"
#include "results_test_util.h"

namespace pelmo::test {
namespace {

using F = ResultsFixture;

// Four links over four steps: a reversal at step 1, one at step 3, a flow within the band
// around zero and a flow that stays positive.
F FlowFixture() {
    // Duration 3 gives four records, for steps 0 to 3; a test that shortens the duration has to
    // lower the record count with it.
    F f;
    f.links = {"P1", "P2", "P3", "PU1"};
    f.node1 = {1, 2, 1, 3}, f.node2 = {2, 1, 2, 1}, f.kinds = {1, 1, 1, 2};
    f.lengths = f.diameters = f.localLosses = f.bulk = f.wall = {1, 1, 1, 0};
    f.roughness = {0.1f, 0.2f, 0.3f, 0};
    f.duration = 3;
    f.records = 4;
    // Record k counts from 0 and link l from 1, hence the l - 1 below. Quantity 2 is the flow; the
    // other quantities keep the fixture's coded values.
    f.linkValue = [](int k, int q, int l) {
        if (q != 2) return F::LinkCode(k, q, l);
        // Rows are steps and columns are links: link 1 runs -1, 2, -1, 5 and link 2 runs 2, 2, 2,
        // -1.
        const float flows[4][4] = {
            {-1, 2, 0.0001f, 3}, {2, 2, -0.0001f, 3}, {-1, 2, 0, 3}, {5, -1, 0.00005f, 3}};
        return flows[k][l - 1];
    };
    return f;
}

class ResultsScansTest : public ResultsTest {
protected:
    // Reads the fixture's results and then sets the status that OpenResults leaves after a
    // success, which the statistics require. TINY.OUT stays in dir_, where tests shorten or remove
    // it afterwards.
    void Open(const F& f) {
        ASSERT_EQ(Read(f), kResultsRead);
        AppObject().Status = 2;
    }
};

TEST_F(ResultsScansTest, ReverseFlowsAfterTheQuestion) {
    Open(FlowFixture());
    ui_.msgBoxAnswers = {vbNo};
    // A marker value is planted so that answering No can be seen to leave the array untouched.
    ReverseFlowLinks.ReDim(1, 2, 1, 1);
    ReverseFlowLinks(1, 1) = 9;
    FindReverseFlows();
    EXPECT_EQ(ReverseFlowLinks(1, 1), 9);
    EXPECT_FALSE(FlowReversalsScanned);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].title, "Attention!");
    EXPECT_EQ(ui_.messages[0].style, vbYesNo);
    EXPECT_EQ(
        ui_.messages[0].prompt,
        "Determining whether or not reverse flows occur in the network can take some time. For this, Pelmo "
        "must look at the flows in all pipes at each moment.\r\n\r\nDo you want to continue?");

    // The second round repeats the scan over its own results, which must come out the same.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ui_.msgBoxAnswers = {vbYes};
        FindReverseFlows();
        EXPECT_TRUE(FlowReversalsScanned);
        // Row 1 holds the kind of flow: 3 for a reversal, 2 for a steadily positive flow, 0 for a
        // flow within the band around zero. Row 2 holds the step of the first reversal, so link 1,
        // which turns at steps 1, 2 and 3, gets 1.
        const int32_t row1[4] = {3, 3, 0, 2}, row2[4] = {1, 3, 0, 0};
        for (int l = 1; l <= 4; ++l) {
            EXPECT_EQ(ReverseFlowLinks(1, l), row1[l - 1]) << l;
            EXPECT_EQ(ReverseFlowLinks(2, l), row2[l - 1]) << l;
            // The flag is set once, however often the scan runs.
            EXPECT_EQ(LinkInfoFlags(l), row1[l - 1] == 3 ? kReverseFlowInfoFlag : 0) << l;
        }
        EXPECT_FALSE(ui_.progressVisible);
        // Cleared so that the next round's check shows that the scan itself set the flag.
        FlowReversalsScanned = false;
    }
    FlowReversalsScanned = true;
    CopyReverseFlowValues();
    // The map takes row 2, the step of the reversal: link 4 has 2 in row 1 but shows 0 here.
    EXPECT_EQ(LinkMapValues(2), 3);
    EXPECT_EQ(LinkMapValues(4), 0);

    // Without a results file the scan counts as done, with no reversals.
    std::filesystem::remove(dir_ / "TINY.OUT");
    // The arrays still hold the earlier reversals, so the 0 expected for link 1 shows that they
    // were reset.
    FlowReversalsScanned = false;
    ui_.msgBoxAnswers = {vbYes};
    FindReverseFlows();
    EXPECT_TRUE(FlowReversalsScanned);
    EXPECT_EQ(ReverseFlowLinks(1, 1), 0);
}

TEST_F(ResultsScansTest, AFileCutShortFailsTheScanWithAMessage) {
    Open(FlowFixture());
    // The file is cut after it was opened successfully, so the shortage comes to light during the
    // scan.
    std::filesystem::resize_file(dir_ / "TINY.OUT", 1324 + 16 * 8 + 4 * 42);
    ui_.msgBoxAnswers = {vbYes};
    FindReverseFlows();
    EXPECT_FALSE(FlowReversalsScanned);
    // The first message is the question, the second the error. Unlike with a missing file, the
    // scan does not count as done.
    ASSERT_EQ(ui_.messages.size(), 2u);
    EXPECT_EQ(ui_.messages[1].style, vbCritical);
}

TEST_F(ResultsScansTest, StatisticsOfTheShownQuantities) {
    F f = FlowFixture();
    f.duration = 2;
    f.records = 3;
    // Node n gets 1n, 2n and 6n over the three steps: minimum 1n, maximum 6n, average 9n / 3 = 3n.
    f.nodeValue = [](int k, int q, int n) {
        const float v[3] = {1, 2, 6};
        return q == 6 ? v[k] * float(n) : F::NodeCode(k, q, n);
    };
    Open(f);
    NodeMapParameter = 6;
    LinkMapParameter = 2;
    // The argument chooses the elements: 1 for nodes, 2 for links, 3 for both. The side not chosen
    // reads 0, even if an earlier call had filled it.
    ComputeTimeStatistics(1);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(NodeStatistics(1, n), 1.0f * float(n));
        EXPECT_EQ(NodeStatistics(2, n), 6.0f * float(n));
        EXPECT_EQ(NodeStatistics(3, n), 3.0f * float(n));
    }
    for (int l = 1; l <= 4; ++l)
        for (int r = 1; r <= 3; ++r) EXPECT_EQ(LinkStatistics(r, l), 0) << l;

    ComputeTimeStatistics(2);
    EXPECT_EQ(NodeStatistics(1, 1), 0);
    // With three records link 1 has the flows -1, 2, -1, so the average is 0; the 5 of the fourth
    // row is not part of the file.
    EXPECT_EQ(LinkStatistics(1, 1), -1);
    EXPECT_EQ(LinkStatistics(2, 1), 2);
    EXPECT_FLOAT_EQ(LinkStatistics(3, 1), 0);
    // Wall roughness (link parameter 6) does not change with the step.
    LinkMapParameter = 6;
    ComputeTimeStatistics(3);
    EXPECT_FLOAT_EQ(LinkStatistics(1, 2), 0.2f);
    EXPECT_FLOAT_EQ(LinkStatistics(2, 2), 0.2f);
    EXPECT_EQ(NodeStatistics(2, 2), 12);
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(ResultsScansTest, StatisticsNeedOpenResultsAndTheirFile) {
    Open(FlowFixture());
    // With a status other than 2 the call returns silently and leaves the array without elements,
    // although the file is there.
    AppObject().Status = 1;
    NodeMapParameter = 6;
    ComputeTimeStatistics(3);
    EXPECT_TRUE(ui_.messages.empty());
    EXPECT_EQ(NodeStatistics.UBound(2), 0);

    // With the status restored, the missing file is what stops the calculation, and this time the
    // user is told, with the full path.
    AppObject().Status = 2;
    std::filesystem::remove(dir_ / "TINY.OUT");
    ComputeTimeStatistics(3);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt,
              "Hydraulic output file does not exist.: " + AppObject().Files().Path() + "TINY.OUT");
    EXPECT_EQ(ui_.messages[0].style, vbExclamation);
    EXPECT_FALSE(ui_.progressVisible);
}

}  // namespace
}  // namespace pelmo::test
