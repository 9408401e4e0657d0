// The polylines editor's work on the polyline array, and the selective information
// dialogs' opening state and OK, without their windows.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "map/map_state.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "options/polylines_edit.h"
#include "options/selective_info.h"
#include "platform/recording_ui.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"

namespace pelmo {
namespace {

// Polylines named by the letters, polyline i with i points (i, 10 i) .. and colour i.
void MakePolylines(const std::string& labels) {
    ContourLines.ReDim(0, int32_t(labels.size()));
    ContourLines(0).Points.ReDim(0, 0);
    for (int32_t i = 1; i <= int32_t(labels.size()); ++i) {
        ContourLine& c = ContourLines(i);
        c.Label = std::string(1, labels[std::size_t(i - 1)]);
        c.ColorCode = i;
        c.Visible = i % 2 == 1;
        c.Points.ReDim(0, i);
        for (int32_t p = 1; p <= i; ++p) c.Points(p) = {double(p), 10.0 * p};
    }
    PolylineCount();
}

std::string Labels() {
    std::string s;
    for (int32_t i = 1; i <= PolylineCount(); ++i) s += ContourLines(i).Label;
    return s;
}

std::vector<double> Xs(int32_t line) {
    std::vector<double> xs;
    const auto& points = ContourLines(line).Points;
    for (int32_t p = 1; p <= points.UBound(); ++p) xs.push_back(points(p).X);
    return xs;
}

class PolylinesTest : public test::ModelTest {};

TEST_F(PolylinesTest, AddDeleteAndRenumber) {
    MakePolylines("ABC");
    EXPECT_EQ(AddPolylineEntry(), 4);
    EXPECT_EQ(ContourLines(4).Label, "4");
    EXPECT_TRUE(ContourLines(4).Visible);
    EXPECT_EQ(ContourLines(4).ColorCode, 0);
    EXPECT_EQ(ContourLines(4).Points.UBound(), 0);
    EXPECT_EQ(ContourLineCount, 4);
    ContourLines(4).Label = "D";

    // Deleting 2 of A B C D leaves A C D with their own colours, visibility and points.
    EXPECT_EQ(DeletePolylineEntry(2), 2);
    EXPECT_EQ(Labels(), "ACD");
    EXPECT_EQ(ContourLines(2).ColorCode, 3);
    EXPECT_TRUE(ContourLines(2).Visible);
    EXPECT_EQ(Xs(2), (std::vector<double>{1, 2, 3}));
    // The last one deleted: the new last one is current.
    EXPECT_EQ(DeletePolylineEntry(3), 2);
    EXPECT_EQ(Labels(), "AC");
    EXPECT_EQ(DeletePolylineEntry(1), 1);
    EXPECT_EQ(DeletePolylineEntry(1), 0);
    EXPECT_EQ(PolylineCount(), 0);
    EXPECT_EQ(DeletePolylineEntry(1), 0);  // nothing left to delete
}

TEST_F(PolylinesTest, RowCommandsKeepRowAndPointNumbersTogether) {
    MakePolylines("ABC");
    InsertPolylinePoint(3, 2);  // before point 2
    EXPECT_EQ(Xs(3), (std::vector<double>{1, 0, 2, 3}));
    AppendPolylinePoint(3);
    EXPECT_EQ(Xs(3), (std::vector<double>{1, 0, 2, 3, 0}));
    DeletePolylinePoint(3, 1);
    EXPECT_EQ(Xs(3), (std::vector<double>{0, 2, 3, 0}));
    DeletePolylinePoint(3, 9);  // no such row: nothing
    EXPECT_EQ(Xs(3).size(), 4u);
    // The other polylines are not touched.
    EXPECT_EQ(Xs(2), (std::vector<double>{1, 2}));
}

TEST_F(PolylinesTest, StoringTheGridDropsEmptyRowsAndKeepsUnchangedPrecision) {
    MakePolylines("AB");
    // A point as the polylines file gives it: a single.
    const double stored = double(123.456789f);
    ContourLines(2).Points(1) = {stored, 7.0};
    const std::vector<PolylineGridRow> rows{
        {123.46, 7.0},  // as shown with two decimals: the full value is kept
        {std::nullopt, std::nullopt},
        {5.0, std::nullopt},  // only X: Y is 0
        {std::nullopt, std::nullopt},
    };
    EXPECT_EQ(StorePolylineRows(2, rows), (std::vector<int32_t>{4, 2}));
    ASSERT_EQ(ContourLines(2).Points.UBound(), 2);
    EXPECT_EQ(ContourLines(2).Points(1).X, stored);
    EXPECT_DOUBLE_EQ(ContourLines(2).Points(2).X, 5.0);
    EXPECT_DOUBLE_EQ(ContourLines(2).Points(2).Y, 0.0);
    // A changed cell takes the typed value, as the file will give it back: a single.
    StorePolylineRows(2, {{124.1, 7.0}, {5.0, 1.0}});
    EXPECT_EQ(ContourLines(2).Points(1).X, double(124.1f));
}

TEST_F(PolylinesTest, CancelPutsBackADeepCopyOfEverything) {
    MakePolylines("ABC");
    CopyPolylineArray(ContourLines, ContourLinesBackup);
    // Edits of every kind, including digitised points.
    ContourLines(1).Label = "changed";
    ContourLines(1).Points(1).X = 99;
    DeletePolylineEntry(2);
    AddPolylineEntry();
    SetPolylinePoints(2, {{0, 0}, {5, 5}, {6, 6}});
    SetAllPolylinesVisible(false);
    CopyPolylineArray(ContourLinesBackup, ContourLines);
    PolylineCount();
    EXPECT_EQ(Labels(), "ABC");
    for (int32_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(ContourLines(i).ColorCode, i);
        EXPECT_EQ(ContourLines(i).Visible, i % 2 == 1);
        EXPECT_EQ(Xs(i).size(), std::size_t(i));
    }
    EXPECT_DOUBLE_EQ(ContourLines(1).Points(1).X, 1.0);
}

TEST_F(PolylinesTest, DigitisedPointsReplaceThePointsOfOnePolyline) {
    MakePolylines("AB");
    SetPolylinePoints(1, {{0, 0}, {1.5, 2.5}, {3.5, 4.5}});
    EXPECT_EQ(Xs(1), (std::vector<double>{1.5, 3.5}));
    EXPECT_EQ(ContourLines(1).Label, "A");
    SetPolylinePoints(0, {{0, 0}, {7, 7}});  // no polyline: nothing
    SetPolylinePoints(5, {{0, 0}, {7, 7}});
    EXPECT_EQ(Xs(2), (std::vector<double>{1, 2}));
}

// ---------------------------------------------------------------------------------------
// Selective information

class SelectiveInfoTest : public test::ModelTest {
protected:
    void SetUp() override {
        test::ModelTest::SetUp();
        test::SetNetwork({"J1", "J2", "J3"}, {}, {{"P1", 0, "J1", "J2"}, {"P2", 0, "J2", "J3"}});
        NodeInfoFlags.ReDim(1, 3);
        LinkInfoFlags.ReDim(1, 2);
        InfoFromPopup = false;
        CurrentNodeIndex = CurrentLinkIndex = 0;
    }
    void TearDown() override {
        InfoFromPopup = false;
        test::ModelTest::TearDown();
    }
    ScopedRecordingUi ui;
};

TEST_F(SelectiveInfoTest, QualityBoxFollowsTheAnalysis) {
    AppObject().Status = 2;
    DefaultPressureThreshold = 1;
    CurrentNodeIndex = 2;
    struct Case {
        int32_t qualflag;
        int32_t word;  // the node's flags
        bool enabled, ticked;
        int32_t bitOnOk;
    } cases[] = {{0, 0x0100, false, true, 0},
                 {1, 0x0080, true, true, 0x0100},
                 {2, 0, true, false, 0x0200},
                 {3, 0x0200, true, true, 0x0080}};
    for (const Case& c : cases) {
        AppObject().Settings().Qualflag = c.qualflag;
        NodeInfoFlags(2) = c.word;
        const InfoDialogState s = NodeInfoDialogState();
        EXPECT_EQ(s.boxes.at(kNodeQualityBox).enabled, c.enabled) << c.qualflag;
        EXPECT_EQ(s.boxes.at(kNodeQualityBox).ticked, c.ticked) << c.qualflag;
        EXPECT_EQ(NodeInfoMaskOf({{kNodeQualityBox, true}}), c.bitOnOk) << c.qualflag;
    }
}

TEST_F(SelectiveInfoTest, ProjectWithoutResultsDisablesTheResultBoxes) {
    AppObject().Status = 1;
    const InfoDialogState nodes = NodeInfoDialogState();
    for (int32_t b : {2, 3, 6, 7, 8, 9, 10}) EXPECT_FALSE(nodes.boxes.at(b).enabled) << b;
    for (int32_t b : {0, 4, 5}) EXPECT_TRUE(nodes.boxes.at(b).enabled) << b;
    EXPECT_EQ(ui.statusText, Str(1270));
    const InfoDialogState links = LinkInfoDialogState();
    for (int32_t b : {0, 1, 2, 6}) EXPECT_FALSE(links.boxes.at(b).enabled) << b;
    EXPECT_TRUE(links.boxes.at(3).enabled);
}

TEST_F(SelectiveInfoTest, OkFromAPopupReplacesTheFlagWord) {
    AppObject().Status = 2;
    InfoFromPopup = true;
    CurrentNodeIndex = 3;
    NodeInfoFlags(3) = 0x0001 | 0x0010;
    const InfoDialogState s = NodeInfoDialogState();
    EXPECT_TRUE(s.boxes.at(0).ticked);
    EXPECT_TRUE(s.boxes.at(2).ticked);
    EXPECT_FALSE(s.selectionFrameVisible);
    // Unticking box 2 removes its value from the node.
    EXPECT_FALSE(NodeInfoOk({{0, true}, {2, false}, {5, true}}, false));
    EXPECT_EQ(NodeInfoFlags(3), 0x0001 | 0x0004);
    EXPECT_FALSE(DialogCancelled);
    // No box ticked: the node shows nothing.
    NodeInfoOk({}, false);
    EXPECT_EQ(NodeInfoFlags(3), 0);
    EXPECT_EQ(NodeInfoFlags(1), 0);
    // A pipe's popup alike: only that pipe's word changes, and no list is asked for.
    CurrentLinkIndex = 2;
    LinkInfoFlags(1) = 0x0008;
    EXPECT_FALSE(LinkInfoOk({{0, true}, {9, true}}, false));
    EXPECT_EQ(LinkInfoFlags(2), 0x0004 | 0x0800);
    EXPECT_EQ(LinkInfoFlags(1), 0x0008);
}

TEST_F(SelectiveInfoTest, SelectionModeAndTheElementList) {
    AppObject().Status = 2;
    InfoFromPopup = false;
    // Nothing selected: List asks for the element list, Mouse does not.
    EXPECT_TRUE(NodeInfoOk({{0, true}}, false));
    EXPECT_EQ(NodeInfoSelectMode, 2);
    EXPECT_EQ(ui.statusText, Str(1387));
    EXPECT_FALSE(NodeInfoOk({{0, true}}, true));
    EXPECT_EQ(NodeInfoSelectMode, 1);
    EXPECT_EQ(NodeInfoMask, 0x0001);
    // Nodes selected: the dialog opens on List without the choice, and OK needs no list.
    SelectedNodes.Add("J2", "J2");
    const InfoDialogState s = NodeInfoDialogState();
    EXPECT_TRUE(s.listChosen);
    EXPECT_FALSE(s.selectionFrameVisible);
    NodeInfoSelectMode = 1;
    EXPECT_FALSE(NodeInfoOk({{4, true}}, false));
    EXPECT_EQ(NodeInfoSelectMode, 2);
    EXPECT_EQ(NodeInfoMask, 0x0020);
    // Pipes alike.
    EXPECT_TRUE(LinkInfoOk({{1, true}, {8, true}}, false));
    EXPECT_EQ(LinkInfoMask, 0x0001 | 0x0200);
    EXPECT_EQ(ui.statusText, Str(1395));
}

TEST_F(SelectiveInfoTest, ReverseFlowCanBeClearedButNotSet) {
    AppObject().Status = 2;
    CurrentLinkIndex = 1;
    LinkInfoFlags(1) = 0x0800;
    EXPECT_TRUE(LinkInfoDialogState().boxes.at(kLinkReverseFlowBox).enabled);
    LinkInfoFlags(1) = 0;
    EXPECT_FALSE(LinkInfoDialogState().boxes.at(kLinkReverseFlowBox).enabled);
    LinkInfoFlags(1) = 0x0800;
    SelectedLinks.Add("P1", "P1");
    EXPECT_FALSE(LinkInfoDialogState().boxes.at(kLinkReverseFlowBox).enabled);
}

}  // namespace
}  // namespace pelmo
