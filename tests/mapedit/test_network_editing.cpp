// Moving and removing nodes and links, the pipe toolkit and the selection polygon on the
// map fixture (J1 (10,10), J2 (90,10), J3 (90,90), J4 (10,90), $$HID (30,70), reservoirs R1
// (30,50) and T2 (70,50); P1 J1-J2, P2 J2-J3, $V J3-J4, CV J4-J1, C9 J1-J3, pump PU R1-J4,
// hydrant HY J2-T2, PRV J3-T2), through the controller's press dispatch with the questions and
// name boxes answered by the recording port.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mapedit/mapedit_test_util.h"
#include "mapedit/network_editing.h"
#include "mapedit/plane_geometry.h"
#include "model/app_objects.h"
#include "model/consistency.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/network_edit.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"

namespace pelmo {
namespace {

using Names = std::vector<std::string>;

Names NodeList() {
    Names n;
    for (int32_t i = 1; i <= NodeCount; ++i) n.push_back(NodeNames(i));
    return n;
}

Names LinkList() {
    Names n;
    for (int32_t l = 1; l <= LinkCount; ++l) n.push_back(LinkNames(l));
    return n;
}

Names SetItems(const KeyedCollection<std::string>& set) {
    Names n;
    set.ForEach([&n](const std::string& s) { n.push_back(s); });
    return n;
}

std::string Consistency() {
    std::string all;
    for (const std::string& p : CheckModelConsistency({true, true})) all += p + "\n";
    return all;
}

class NetworkEditingTest : public test::MapEditTest {
protected:
    void SetUp() override {
        MapEditTest::SetUp();
        RegisterNetworkEditHandlers([this] { return &edit_; });
        edit_.Overlay().Clear();
        ui_.Clear();
        ui_.msgBoxAnswers.clear();
        ui_.inputAnswers.clear();
        AppObject().Name = "Pelmo";
        NodeMapParameter = 10;  // markers are drawn
        LinkMapParameter = 1;
        ProjectModified = false;
    }
    void Left(float x, float y, int32_t shift = 0) { edit_.Map_MouseDown(kLeftButton, shift, x, y); }
    void Right(float x, float y, int32_t shift = 0) { edit_.Map_MouseDown(kRightButton, shift, x, y); }
    double X(const char* node) const { return NodeX(FindNodeIndex(node)); }
    double Y(const char* node) const { return NodeY(FindNodeIndex(node)); }
};

// ---------------------------------------------------------------------------------------
// Removing

TEST_F(NetworkEditingTest, RemovingANodeAsksByItsKindAndTakesWhatItLeavesAlone) {
    struct Case {
        const char* what;
        float x, y;
        int32_t answer;
        std::string question;
        Names nodes, links;
    };
    const Case cases[] = {
        {"a junction, Yes: its links and the reservoir left without links go",
         10,
         90,
         vbYes,
         "Remove Node J4 ?",
         {"J1", "J2", "J3", "$$HID", "T2"},
         {"P1", "P2", "C9", "HY", "PRV"}},
        {"a reservoir, No: nothing changes",
         30,
         50,
         vbNo,
         "Remove Reservoir R1 ?",
         {"J1", "J2", "J3", "J4", "$$HID", "R1", "T2"},
         {"P1", "P2", "$V", "CV", "C9", "PU", "HY", "PRV"}},
        {"a reservoir, Yes: the hydrant and the valve go with it",
         70,
         50,
         vbYes,
         "Remove Reservoir T2 ?",
         {"J1", "J2", "J3", "J4", "$$HID", "R1"},
         {"P1", "P2", "$V", "CV", "C9", "PU"}},
    };
    for (const Case& c : cases) {
        SetUp();
        const double xmin = MapXMin, xmax = MapXMax;
        edit_.StartRemoveNode();
        Clear();
        ui_.Clear();
        ui_.msgBoxAnswers = {c.answer};
        Left(c.x, c.y);
        ASSERT_EQ(ui_.messages.size(), 1u) << c.what;
        EXPECT_EQ(ui_.messages[0].prompt, c.question) << c.what;
        EXPECT_EQ(ui_.messages[0].style, vbYesNo + vbExclamation) << c.what;
        EXPECT_EQ(ui_.messages[0].title, "Pelmo") << c.what;
        EXPECT_EQ(NodeList(), c.nodes) << c.what;
        EXPECT_EQ(LinkList(), c.links) << c.what;
        EXPECT_EQ(Consistency(), "") << c.what;
        EXPECT_EQ(ProjectModified, c.answer == vbYes) << c.what;
        EXPECT_EQ(Log(), c.answer == vbYes ? "DrawMap full" : "") << c.what;
        EXPECT_FALSE(RemoveNodeMode) << c.what;
        // The marker is gone either way; the extents stay on No.
        EXPECT_TRUE(edit_.Overlay().Figures().empty()) << c.what;
        EXPECT_EQ(HighlightNodeIndex, 0) << c.what;
        EXPECT_EQ(ui_.statusText, "Ready") << c.what;
        EXPECT_EQ(view_.pointer, kPointerDefault) << c.what;
        if (c.answer == vbNo) {
            EXPECT_EQ(MapXMin, xmin) << c.what;
            EXPECT_EQ(MapXMax, xmax) << c.what;
        }
    }
    // The node numbered JunctionCount is a node; one above it a reservoir (the popup's way,
    // as a "$$" node is never picked by a click).
    SetUp();
    ui_.msgBoxAnswers = {vbNo, vbNo};
    edit_.RemoveNode(JunctionCount);
    edit_.RemoveNode(JunctionCount + 1);
    ASSERT_EQ(ui_.messages.size(), 2u);
    EXPECT_EQ(ui_.messages[0].prompt, "Remove Node $$HID ?");
    EXPECT_EQ(ui_.messages[1].prompt, "Remove Reservoir R1 ?");
}

TEST_F(NetworkEditingTest, RemovingALinkNamesItsKindAndRebuildsTheIndex) {
    struct Case {
        float x, y;
        int32_t answer;
        std::string name, question;
        Names nodesGone;
    };
    const Case cases[] = {
        {50, 10, vbYes, "P1", "Remove Pipe P1?", {}},
        {20, 70, vbYes, "PU", "Remove Pump PU?", {"R1"}},  // its reservoir has no other link
        {50, 50, vbNo, "C9", "Remove Valve C9?", {}},      // a closable pipe
        {10, 50, vbYes, "CV", "Remove Checkvalve CV?", {}},
        {80, 70, vbYes, "PRV", "Remove PRV PRV?", {}},
        {80, 30, vbYes, "HY", "Remove Hydrant HY?", {}},
    };
    for (const Case& c : cases) {
        SetUp();
        const Names nodes = NodeList();
        const int32_t links = LinkCount;
        edit_.StartRemoveLink();
        ui_.Clear();
        ui_.msgBoxAnswers = {c.answer};
        Left(c.x, c.y);
        ASSERT_EQ(ui_.messages.size(), 1u) << c.question;
        EXPECT_EQ(ui_.messages[0].prompt, c.question);
        EXPECT_EQ(ui_.messages[0].style, 52);
        EXPECT_FALSE(RemoveLinkMode) << c.question;
        EXPECT_EQ(LinkCount, c.answer == vbYes ? links - 1 : links) << c.question;
        EXPECT_EQ(FindLinkIndex(c.name) == 0, c.answer == vbYes) << c.question;
        Names expected;
        for (const std::string& n : nodes)
            if (std::find(c.nodesGone.begin(), c.nodesGone.end(), n) == c.nodesGone.end())
                expected.push_back(n);
        EXPECT_EQ(NodeList(), expected) << c.question;
        EXPECT_EQ(Consistency(), "") << c.question;
        EXPECT_EQ(ProjectModified, c.answer == vbYes) << c.question;
        EXPECT_EQ(HighlightLinkIndex, 0) << c.question;
        EXPECT_TRUE(edit_.Overlay().Figures().empty()) << c.question;
    }
}

// ---------------------------------------------------------------------------------------
// Moving

TEST_F(NetworkEditingTest, AMovedNodeWidensTheExtentsAndKeepsItsLinksLengths) {
    const float length = LinkLengths(1), half = LinkMapLengths(1);
    edit_.StartMoveNode();
    Left(11, 11);  // J1
    EXPECT_TRUE(MapModes().MoveNodePicked);
    EXPECT_FALSE(ProjectModified);  // nothing has moved yet
    EXPECT_EQ(ui_.statusText, "Show new location...");
    EXPECT_EQ(view_.pointer, kPointerUpArrow);
    EXPECT_EQ(NodeInfoMask, 0);
    Clear();
    Left(150, -20);
    EXPECT_EQ(X("J1"), 150);
    EXPECT_EQ(Y("J1"), -20);
    EXPECT_GE(MapXMax, 150);
    EXPECT_LE(MapYMin, -20);
    EXPECT_EQ(LinkLengths(1), length);
    EXPECT_EQ(LinkMapLengths(1), half);
    EXPECT_FALSE(MoveNodeMode);
    EXPECT_FALSE(MapModes().MoveNodePicked);
    EXPECT_TRUE(ProjectModified);
    EXPECT_EQ(Log(), "DrawMap full");
    EXPECT_EQ(ui_.statusText, "Ready");
    // Back inside: the extents do not shrink.
    edit_.StartMoveNode();
    Left(150, -20);
    Left(20, 20);
    EXPECT_EQ(X("J1"), 20);
    EXPECT_GE(MapXMax, 150);
    EXPECT_LE(MapYMin, -20);

    // Cancelled by the right button after the pick: the node stays, the input is unchanged.
    ProjectModified = false;
    edit_.StartMoveNode();
    Left(90, 90);
    Right(40, 40);
    EXPECT_FALSE(MoveNodeMode);
    EXPECT_FALSE(MapModes().MoveNodePicked);
    EXPECT_EQ(X("J3"), 90);
    EXPECT_FALSE(ProjectModified);
}

TEST_F(NetworkEditingTest, TheNodeBeingMovedIsTheOnePickedAfterTheNumbersChanged) {
    edit_.StartMoveNode();
    Left(90, 90);  // J3, number 3
    ASSERT_EQ(MapModes().MoveNodeIndex, 3);
    // Meanwhile J1 goes (through the node popup): J3 becomes number 2.
    ui_.msgBoxAnswers = {vbYes};
    edit_.RemoveNode(1);
    ASSERT_EQ(FindNodeIndex("J3"), 2);
    const double j2x = X("J2");
    Left(60, 95);
    EXPECT_EQ(X("J3"), 60);
    EXPECT_EQ(Y("J3"), 95);
    EXPECT_EQ(X("J2"), j2x);
    // A picked node that has gone since is not put anywhere.
    edit_.StartMoveNode();
    Left(60, 95);
    ui_.msgBoxAnswers = {vbYes};
    edit_.RemoveNode(FindNodeIndex("J3"));
    const Names before = NodeList();
    std::vector<double> xs;
    for (int32_t i = 1; i <= NodeCount; ++i) xs.push_back(NodeX(i));
    Left(5, 5);
    EXPECT_EQ(NodeList(), before);
    for (int32_t i = 1; i <= NodeCount; ++i) EXPECT_EQ(NodeX(i), xs[std::size_t(i - 1)]) << NodeNames(i);
    EXPECT_FALSE(MoveNodeMode);
}

// ---------------------------------------------------------------------------------------
// The pipe toolkit

TEST(PipeGeometry, ThePositionsOfTheThreeToolsAsPureFunctions) {
    struct Case {
        const char* what;
        int32_t mode;
        MapPoint f, s, g;
        bool moves;
        MapPoint expected;
    };
    // Half lengths from the points themselves.
    const Case cases[] = {
        {"in line: beyond S, away from F, at its own length",
         kPipeInline,
         {10, 0},
         {0, 0},
         {0, 4},
         true,
         {-4, 0}},
        {"in line, slanted and far from the origin",
         kPipeInline,
         {100030, 200040},
         {100000, 200000},
         {100010, 200000},
         true,
         {99994, 199992}},
        {"perpendicular: a quarter turn counter-clockwise",
         kPipePerpendicular,
         {10, 0},
         {0, 0},
         {3, 0},
         true,
         {0, 3}},
        {"perpendicular when already there: the other side",
         kPipePerpendicular,
         {10, 0},
         {0, 0},
         {0, 3},
         true,
         {0, -3}},
        {"node in line: the foot of the perpendicular", kNodeInline, {0, 0}, {4, 3}, {10, 0}, true, {4, 0}},
        {"node in line on a slant", kNodeInline, {10, 10}, {90, 10}, {90, 90}, true, {50, 50}},
        {"no reference length", kPipeInline, {5, 5}, {5, 5}, {9, 9}, false, {}},
        {"no reference length, perpendicular", kPipePerpendicular, {5, 5}, {5, 5}, {9, 9}, false, {}},
        {"far ends on one point", kNodeInline, {5, 5}, {1, 1}, {5, 5}, false, {}},
        {"an unknown mode", 4, {10, 0}, {0, 0}, {3, 0}, false, {}},
    };
    auto half = [](MapPoint a, MapPoint b) {
        return float(std::hypot(double(a.X) - b.X, double(a.Y) - b.Y) / 2);
    };
    for (const Case& c : cases) {
        MapPoint moved{-1, -1};
        EXPECT_EQ(PipeGeometryPoint(c.mode, c.f, c.s, c.g, half(c.f, c.s), half(c.g, c.s), moved), c.moves)
            << c.what;
        if (!c.moves) continue;
        EXPECT_NEAR(moved.X, c.expected.X, 1e-2) << c.what;
        EXPECT_NEAR(moved.Y, c.expected.Y, 1e-2) << c.what;
    }
    // Applied twice, the perpendicular flips between its two sides.
    MapPoint g{3, 0}, first, second;
    ASSERT_TRUE(PipeGeometryPoint(kPipePerpendicular, {10, 0}, {0, 0}, g, 5, 1.5f, first));
    ASSERT_TRUE(PipeGeometryPoint(kPipePerpendicular, {10, 0}, {0, 0}, first, 5, 1.5f, second));
    EXPECT_EQ(first, (MapPoint{0, 3}));
    EXPECT_EQ(second, (MapPoint{0, -3}));
}

TEST_F(NetworkEditingTest, TheToolkitsStepsPickTheReferenceAndMoveTheSecondPipe) {
    struct Case {
        const char* what;
        int32_t step;
        const char* moved;
        float x, y;
    };
    // P1 (J1-J2) is the reference, P2 (J2-J3) the pipe clicked second.
    const Case cases[] = {
        {"in line: J3 beyond J2, away from J1", 1, "J3", 170, 10},
        {"node in line: J2 onto the line J1-J3", 3, "J2", 50, 50},
        {"perpendicular: J3 a quarter turn from J2-J1", 5, "J3", 90, -70},
    };
    for (const Case& c : cases) {
        SetUp();
        ToolkitStep = c.step;
        Clear();
        Left(50, 10);  // P1
        EXPECT_EQ(ToolkitStep, c.step + 1) << c.what;
        EXPECT_EQ(SetItems(SelectedLinks), Names{"P1"}) << c.what;
        EXPECT_EQ(Log(), std::string("DrawPickedLink 1 ff0000 ") + (c.step == 5 ? "2" : "3")) << c.what;
        EXPECT_EQ(ui_.statusText, "Select the pipe to be moved") << c.what;
        // A pipe that does not touch P1: nothing moves, the step stays.
        Left(20, 70);  // PU
        EXPECT_EQ(ToolkitStep, c.step + 1) << c.what;
        EXPECT_EQ(X("J3"), 90) << c.what;
        EXPECT_FALSE(ProjectModified) << c.what;
        Clear();
        Left(90, 50);  // P2
        EXPECT_NEAR(X(c.moved), c.x, 1e-3) << c.what;
        EXPECT_NEAR(Y(c.moved), c.y, 1e-3) << c.what;
        EXPECT_EQ(ToolkitStep, c.step) << c.what;
        EXPECT_TRUE(SelectedLinks.Empty()) << c.what;
        EXPECT_TRUE(ProjectModified) << c.what;
        EXPECT_EQ(Log(), "DrawMap full") << c.what;
        EXPECT_EQ(ui_.statusText, "Select the pipe to be used as direction coefficient") << c.what;
        EXPECT_EQ(LinkLengths(2), 20) << c.what;  // only coordinates change
    }
    // The perpendicular applied again to the same pair flips to the other side.
    Left(50, 10);
    Left(90, -30);
    EXPECT_NEAR(Y("J3"), 90, 1e-3);
    // A first click that finds no pipe leaves the step.
    SetUp();
    for (int32_t l = 1; l <= LinkCount; ++l) LinkNames(l) = "$$" + LinkNames(l);
    ToolkitStep = 3;
    Left(50, 10);
    EXPECT_EQ(ToolkitStep, 3);
    EXPECT_TRUE(SelectedLinks.Empty());
}

TEST_F(NetworkEditingTest, CtrlClickPutsAPipeInLineWithItsNeighbourAtTheLeftEnd) {
    ToolkitStep = 1;
    // P2 stands upright: of its equally left ends the second, J3, whose lowest other link is
    // $V (J3-J4, pointing west), so J2 goes east of J3.
    Left(90, 50, kCtrlKey);
    EXPECT_NEAR(X("J2"), 170, 1e-3);
    EXPECT_NEAR(Y("J2"), 90, 1e-3);
    EXPECT_EQ(ToolkitStep, 1);
    EXPECT_EQ(ui_.statusText, "Select the pipe to be moved");
    // The pump PU: J4 is its left end, with $V (J3-J4, pointing east) its lowest other link,
    // so R1 goes west of J4 at the pump's own drawn length.
    SetUp();
    ToolkitStep = 1;
    Left(20, 70, kCtrlKey);
    EXPECT_NEAR(X("R1"), 10 - std::hypot(20.0, 40.0), 1e-3);
    EXPECT_NEAR(Y("R1"), 90, 1e-3);
    // A pipe with no other link at its left end moves nothing.
    SetUp();
    ToolkitStep = 1;
    NodeX(FindNodeIndex("R1")) = 5;  // now R1, which has no other link, is the left end of PU
    const Names before = NodeList();
    std::vector<double> xs, ys;
    for (int32_t i = 1; i <= NodeCount; ++i) {
        xs.push_back(NodeX(i));
        ys.push_back(NodeY(i));
    }
    ProjectModified = false;
    Left(7.5f, 70, kCtrlKey);
    for (int32_t i = 1; i <= NodeCount; ++i) {
        EXPECT_EQ(NodeX(i), xs[std::size_t(i - 1)]) << NodeNames(i);
        EXPECT_EQ(NodeY(i), ys[std::size_t(i - 1)]) << NodeNames(i);
    }
    EXPECT_FALSE(ProjectModified);
}

TEST_F(NetworkEditingTest, SplittingAPipeHalvesItWithANewNodeInTheMiddle) {
    // A pipe from J1 to the reservoir T2 of length 100 and ground levels 1 and 7.
    const int32_t pt =
        AddLinkRecord(kLinkPipe, false, "PT", "J1", "T2", 150, 100, 0.2f, 0.5f, 0, kStatusOpen, 0, "to T2");
    BuildLinkIndex();
    ProjectModified = false;
    ToolkitStep = 7;
    ui_.inputAnswers = {"nm", "q7"};  // both kept upper-cased, as the files are read back
    const int32_t t2 = FindNodeIndex("T2");
    Left(40, 30);  // the middle of PT
    ASSERT_EQ(ui_.inputPrompts, (Names{"Enter new node name:", "Enter new link name:"}));
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
    const int32_t n = FindNodeIndex("NM"), q = FindLinkIndex("Q7");
    ASSERT_GT(n, 0);
    ASSERT_GT(q, 0);
    EXPECT_EQ(n, JunctionCount);
    EXPECT_EQ(FindNodeIndex("T2"), t2 + 1);  // the reservoirs moved up one place
    EXPECT_EQ(X("NM"), 40);
    EXPECT_EQ(Y("NM"), 30);
    EXPECT_EQ(NodeZ(n), (NodeZ(1) + NodeZ(FindNodeIndex("T2"))) / 2);
    EXPECT_EQ(LinkNode1(pt), 1);
    EXPECT_EQ(LinkNode2(pt), n);
    EXPECT_EQ(LinkLengths(pt), 50);
    EXPECT_EQ(LinkRecords(pt).Length, 50);
    EXPECT_EQ(LinkRecords(pt).Node2Name.Trimmed(), "NM");
    EXPECT_EQ(LinkKinds(q), kLinkPipe);
    EXPECT_EQ(LinkNames(q), "Q7");
    EXPECT_EQ(NodeNames(LinkNode1(q)), "NM");
    EXPECT_EQ(NodeNames(LinkNode2(q)), "T2");
    EXPECT_EQ(LinkLengths(q), 50);
    EXPECT_EQ(LinkDiameters(q), 150);
    EXPECT_EQ(LinkRoughness(q), 0.2f);
    EXPECT_EQ(LinkLocalLosses(q), 0);
    EXPECT_EQ(LinkStatus(q), kStatusOpen);
    EXPECT_EQ(ToolkitStep, 0);
    EXPECT_TRUE(ProjectModified);
    EXPECT_EQ(Consistency(), "");
    // A second split refuses the names just used, says why and offers them again as typed.
    ToolkitStep = 7;
    ui_.Clear();
    ui_.inputAnswers = {"NM", "nm2", "Q7", "q 8", "Q9"};
    Left(50, 10);  // P1
    EXPECT_EQ(ui_.inputDefaults, (Names{"", "NM", "", "Q7", "q 8"}));
    ASSERT_EQ(ui_.messages.size(), 3u) << ui_.AllPrompts();
    EXPECT_EQ(ui_.messages[0].prompt, "Node name already exists.");
    EXPECT_EQ(ui_.messages[1].prompt, "Pipe name already exists.");
    EXPECT_EQ(ui_.messages[2].prompt.rfind("Link name \"Q 8\" cannot be used", 0), 0u)
        << ui_.messages[2].prompt;
    EXPECT_GT(FindNodeIndex("NM2"), 0);
    EXPECT_GT(FindLinkIndex("Q9"), 0);
    EXPECT_EQ(Consistency(), "");
}

// Each half of a split takes half the length: a pipe whose halves would be of no length (a
// length the engine does not take) is not split.
TEST_F(NetworkEditingTest, APipeWhoseHalvesWouldHaveNoLengthIsNotSplit) {
    const int32_t p1 = FindLinkIndex("P1");
    ASSERT_GT(p1, 0);
    EXPECT_EQ(SplitLinkRefusal(p1), "");
    LinkLengths(p1) = 1e-45f;
    EXPECT_EQ(SplitLinkRefusal(p1), "Pipe P1 cannot be split: its halves would be too short.");
}

TEST_F(NetworkEditingTest, ASplitRefusesNamesTheFilesCouldNotKeepAndLinksThatAreNoPipes) {
    struct Case {
        const char* what;
        Names answers;
        std::string message;  // the start of the one message, "" for none
        bool split;
    };
    const Case cases[] = {
        {"a node name with a blank", {"N 1", "\x01"}, "Node name \"N 1\" cannot be used", false},
        {"a node name of 17 characters",
         {"ABCDEFGHIJKLMNOPQ", "\x01"},
         "Node name \"ABCDEFGHIJKLMNOPQ\"",
         false},
        {"a node name with a separator", {"N;1", "\x01"}, "Node name \"N;1\"", false},
        {"a link name of 16 characters",
         {"N1", "ABCDEFGHIJKLMNOP", "\x01"},
         "Link name \"ABCDEFGHIJKLMNOP\"",
         false},
        {"a link name with a comma", {"N1", "L,1", "\x01"}, "Link name \"L,1\"", false},
        // Typed with a letter the code page has not: refused by name, not kept as "?".
        {"a node name outside the code page",
         {"\x02N\xC5\x81"
          "1",
          "\x01"},
         "Node: the character U+0141 cannot be kept in the project's files",
         false},
        {"a link name outside the code page",
         {"N1",
          "\x02L\xE2\x80\x8E"
          "1",
          "\x01"},
         "Pipe: the character U+200E cannot be kept",
         false},
        {"16 and 15 characters", {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNO"}, "", true},
        {"the node box cancelled", {"\x01"}, "", false},
        {"the link box left empty", {"N1", ""}, "", false},
    };
    for (const Case& c : cases) {
        SetUp();
        const int32_t nodes = NodeCount, links = LinkCount;
        ToolkitStep = 7;
        ui_.inputAnswers.assign(c.answers.begin(), c.answers.end());
        Left(50, 10);
        if (c.message.empty()) {
            EXPECT_TRUE(ui_.messages.empty()) << c.what << ": " << ui_.AllPrompts();
        } else {
            ASSERT_EQ(ui_.messages.size(), 1u) << c.what;
            EXPECT_EQ(ui_.messages[0].prompt.rfind(c.message, 0), 0u)
                << c.what << ": " << ui_.messages[0].prompt;
        }
        EXPECT_EQ(NodeCount, nodes + (c.split ? 1 : 0)) << c.what;
        EXPECT_EQ(LinkCount, links + (c.split ? 1 : 0)) << c.what;
        // A cancelled or empty box ends the tool as a finished split does.
        EXPECT_EQ(ToolkitStep, 0) << c.what;
        EXPECT_EQ(Consistency(), "") << c.what;
    }
    // A pump is not split, and the tool waits for a pipe.
    SetUp();
    ToolkitStep = 7;
    ui_.inputAnswers = {"N1", "L1"};
    Left(20, 70);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt, "Only a pipe can be split: Pump PU is not a pipe.");
    EXPECT_TRUE(ui_.inputPrompts.empty());
    EXPECT_EQ(ToolkitStep, 7);
    EXPECT_EQ(LinkCount, 8);
}

// ---------------------------------------------------------------------------------------
// The selection polygon

TEST(PolygonTest, PointInPolygonTable) {
    auto polygon = [](std::vector<MapPoint> corners, bool close = true) {
        std::vector<MapPoint> p{{}};  // element 0 is no vertex
        p.insert(p.end(), corners.begin(), corners.end());
        if (close) p.push_back(corners.front());
        return p;
    };
    const float o = 100000;  // a square of 1 km some hundred kilometres from the origin
    const auto square = polygon({{o, o}, {o + 1000, o}, {o + 1000, o + 1000}, {o, o + 1000}});
    const auto clockwise = polygon({{o, o}, {o, o + 1000}, {o + 1000, o + 1000}, {o + 1000, o}});
    const auto ell = polygon({{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}});
    struct Case {
        const char* what;
        const std::vector<MapPoint>& points;
        float x, y;
        bool inside;
    };
    const std::vector<MapPoint> one = polygon({{5, 5}}), two = polygon({{0, 0}, {10, 0}});
    const Case cases[] = {
        {"the centre of the far square", square, o + 500, o + 500, true},
        {"1 km beyond its right side", square, o + 2000, o + 500, false},
        {"just inside its corner", square, o + 1, o + 1, true},
        {"on a vertex", square, o, o + 1000, true},
        {"clockwise corners", clockwise, o + 500, o + 500, true},
        {"the notch of an L", ell, 15, 15, false},
        {"the foot of the L", ell, 15, 5, true},
        {"the node without coordinates", square, -1E10f, -1E10f, false},
        {"one vertex", one, 5.5f, 5.5f, false},
        {"two vertices", two, 5, 3, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointInPolygon(c.x, c.y, int32_t(c.points.size()) - 1, c.points), c.inside) << c.what;
    EXPECT_FALSE(PointInPolygon(1, 1, 0, std::vector<MapPoint>(1)));
    // Single precision, as on the map: the far point's angles add up to almost nothing.
    EXPECT_NEAR(Atan2(0, 0), 1.5707963f, 1e-6);
    EXPECT_NEAR(Atan2(-1, -1), -2.3561945f, 1e-6);
    EXPECT_NEAR(VectorAngle(1, 0, 0, 0, 0, 1), 1.5707963f, 1e-6);
}

TEST_F(NetworkEditingTest, ThePolygonSelectsNodesOrWithCtrlTheLinksWithBothEndsInside) {
    int released = 0;
    MapEditHooksOf().handlers["ReleaseSelectButton"] = [&released](const ClickArgs&) { ++released; };
    struct Case {
        const char* what;
        std::vector<MapPoint> corners;
        int32_t shift;
        Names nodes, links;
    };
    const std::vector<MapPoint> lower = {{0, 0}, {100, 0}, {100, 60}, {0, 60}};
    const Case cases[] = {
        {"no key: nodes", lower, 0, {"J1", "J2", "R1", "T2"}, {}},
        {"Shift: nodes", lower, kShiftKey, {"J1", "J2", "R1", "T2"}, {}},
        {"Ctrl: links with both ends inside", lower, kCtrlKey, {}, {"P1", "HY"}},
        {"Ctrl+Shift: nodes", lower, kCtrlKey + kShiftKey, {"J1", "J2", "R1", "T2"}, {}},
        {"a node never drawn counts", {{20, 60}, {40, 60}, {40, 80}, {20, 80}}, 0, {"$$HID"}, {}},
        {"closed before any corner: nothing", {}, 0, {}, {}},
        {"two corners enclose nothing", {{0, 0}, {100, 95}}, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SetUp();
        MapEditHooksOf().handlers["ReleaseSelectButton"] = [&released](const ClickArgs&) { ++released; };
        released = 0;
        edit_.StartSelectMode(true);
        EXPECT_TRUE(PolygonDrawing);
        EXPECT_EQ(RightClickFinish, 4);
        EXPECT_EQ(ui_.statusText, "Close selection area with right mouse button. Press Ctrl-key for pipes.");
        for (const MapPoint& p : c.corners) Left(p.X, p.Y);
        EXPECT_EQ(DigitizedPointCount, int32_t(c.corners.size())) << c.what;
        EXPECT_EQ(edit_.Overlay().Figures().size(), c.corners.empty() ? 0u : 2 * c.corners.size() - 1)
            << c.what;
        Right(50, 50, c.shift);
        EXPECT_EQ(SetItems(SelectedNodes), c.nodes) << c.what;
        EXPECT_EQ(SetItems(SelectedLinks), c.links) << c.what;
        EXPECT_FALSE(PolygonDrawing) << c.what;
        EXPECT_EQ(DigitizedPointCount, 0) << c.what;
        EXPECT_EQ(RightClickFinish, 4) << c.what;
        EXPECT_EQ(released, 1) << c.what;
        EXPECT_EQ(ui_.statusText, "Ready") << c.what;
        EXPECT_EQ(view_.pointer, kPointerDefault) << c.what;
        // Only the markers of the selection stay (every member stands in the view).
        EXPECT_EQ(edit_.Overlay().Figures().size(), c.nodes.size() + c.links.size()) << c.what;
    }
    // The next plain right click empties the sets and erases their markers.
    SetUp();
    edit_.StartSelectMode(true);
    for (const MapPoint& p : lower) Left(p.X, p.Y);
    Right(50, 50);
    ASSERT_EQ(SelectedNodes.Count(), 4);
    Right(50, 50);
    EXPECT_TRUE(SelectedNodes.Empty());
    EXPECT_EQ(RightClickFinish, 0);
    EXPECT_TRUE(edit_.Overlay().Figures().empty());
    // Releasing the button takes a half-drawn polygon away.
    edit_.StartSelectMode(true);
    Left(1, 1);
    Left(50, 1);
    edit_.StartSelectMode(false);
    EXPECT_FALSE(PolygonDrawing);
    EXPECT_EQ(DigitizedPointCount, 0);
    EXPECT_TRUE(edit_.Overlay().Figures().empty());
    EXPECT_EQ(ui_.statusText, "Ready");
}

TEST_F(NetworkEditingTest, APolylineIsHandedOnFromItsFirstClickedPointClosedOnlyWithAKey) {
    for (int32_t shift : {int32_t(0), int32_t(kShiftKey), int32_t(kCtrlKey)}) {
        SetUp();
        std::vector<std::string> calls;
        std::vector<MapPoint> handed;
        auto& h = MapEditHooksOf().handlers;
        h["ContourFormAddPolyline"] = [&](const ClickArgs&) {
            calls.push_back("AddPolyline");
            handed.assign(DigitizedPoints.begin() + 1, DigitizedPoints.begin() + 1 + DigitizedPointCount);
        };
        h["ContourFormLoadGrid"] = [&](const ClickArgs&) { calls.push_back("LoadGrid"); };
        h["ShowContourForm"] = [&](const ClickArgs&) {
            calls.push_back("Show");
            EXPECT_TRUE(edit_.Overlay().Figures().empty());  // erased before the editor shows
        };
        ToolkitStep = 8;
        Left(1, 2);
        Left(3, 4);
        Left(5, 6);
        Right(0, 0, shift);
        EXPECT_EQ(calls, (Names{"AddPolyline", "LoadGrid", "Show"})) << shift;
        std::vector<MapPoint> expected = {{1, 2}, {3, 4}, {5, 6}};
        if (shift != 0) expected.push_back({1, 2});
        EXPECT_EQ(handed, expected) << shift;
        EXPECT_EQ(ToolkitStep, 0);
        EXPECT_TRUE(SelectedNodes.Empty());
        EXPECT_EQ(DigitizedPointCount, 0);
    }
    // Closed with no point: the editor gets none but is shown again.
    SetUp();
    Names calls;
    MapEditHooksOf().handlers["ContourFormAddPolyline"] = [&](const ClickArgs&) {
        calls.push_back("AddPolyline");
    };
    MapEditHooksOf().handlers["ShowContourForm"] = [&](const ClickArgs&) { calls.push_back("Show"); };
    ToolkitStep = 8;
    Right(0, 0);
    EXPECT_EQ(calls, Names{"Show"});
}

}  // namespace
}  // namespace pelmo
