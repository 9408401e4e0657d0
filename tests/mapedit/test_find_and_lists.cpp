// Names found while typed, the selection list's items, look-ups, pastes and OK, and the
// data-point file, without windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map/map_state.h"
#include "mapedit/data_points.h"
#include "mapedit/find_names.h"
#include "mapedit/selection_list.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "model/name_index.h"
#include "model/run_errors.h"
#include "platform/recording_ui.h"
#include "support/test_env.h"

namespace pelmo::test {
namespace {

using Names = std::vector<std::string>;

// Each test starts with empty selection sets and no current element. Tests that need elements call
// SetFindNetwork first, and what the code tells the user collects in ui_ instead of opening a
// window.
class FindAndListTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        // The base set-up runs first, then the selection state is put back. The OK test compares
        // set sizes and current indexes, so members left by an earlier test would change its
        // result.
        SelectedNodes = KeyedCollection<std::string>();
        SelectedLinks = KeyedCollection<std::string>();
        CurrentNodeIndex = CurrentLinkIndex = 0;
    }
    // Junctions J1 .. J12 and the names that hold filter characters, reservoir R1, and links
    // of every kind, one of them sharing its name with a node.
    void SetFindNetwork() {
        // The order fixes the 1-based node numbers the tests rely on: J1 to J12 are 1 to 12, A%B
        // is 13, 101.5 is 17, SHARED is 18 and the reservoir R1 comes last as 19. A new name
        // belongs before R1, and after J12 if the literal numbers below are to hold.
        std::vector<std::string> junctions;
        for (int i = 1; i <= 12; ++i) junctions.push_back("J" + std::to_string(i));
        for (const char* n : {"A%B", "A_B", "AXB", "O'HARE", "101.5", "SHARED"}) junctions.push_back(n);
        SetNetwork(junctions, {"R1"},
                   {{"P1", kLinkPipe, "J1", "J2"},
                    {"cv", kLinkCheckValvePipe, "J2", "J3"},
                    {"C9", kLinkClosablePipe, "J3", "J4"},
                    {"PU", kLinkPump, "R1", "J1"},
                    {"HY", kLinkHydrant, "J4", "J5"},
                    {"V1", kLinkPRV, "J5", "J6"},
                    {"shared", kLinkPipe, "J6", "J7"}});
        // Look-ups by name go through these indexes, so they are built after the network is in
        // place and again whenever a test replaces it.
        BuildNodeIndex();
        BuildLinkIndex();
    }
    ScopedRecordingUi ui_;
};

// ---------------------------------------------------------------------------------------
// Find

TEST_F(FindAndListTest, TheMatchListShowsElevenNamesAndHidesTwelve) {
    SetFindNetwork();
    FindNames names;
    names.Build();
    // 19 nodes and 7 links make 26 entries, so SHARED and shared count separately although they
    // differ only in case.
    EXPECT_EQ(names.Size(), std::size_t(NodeCount + LinkCount));
    struct Case {
        const char* typed;
        std::size_t count;
        Names shown;
    };
    // The order shown is that of the upper-case letters: in "A%B", "AXB", "A_B" the underscore
    // sorts after X. Folding to lower case would put "A_B" before "AXB" and fail here, and would
    // need the same change wherever this order is expected.
    const Case cases[] = {
        // J1..J12 and nothing else: 12 matches, no list.
        {"J", 12, {}},
        // J1, J10, J11, J12: ascending, case ignored.
        {"j1", 4, {"J1", "J10", "J11", "J12"}},
        {"J12", 1, {"J12"}},
        {"J13", 0, {}},
        // Filter characters match only themselves.
        {"A%", 1, {"A%B"}},
        {"A_", 1, {"A_B"}},
        {"A", 3, {"A%B", "AXB", "A_B"}},
        {"O'", 1, {"O'HARE"}},
        {"%", 0, {}},
        {"_", 0, {}},
        {"*", 0, {}},
        {"'", 0, {}},
        {"101.", 1, {"101.5"}},
        // A link keeps its case; a node and a link of one name are both offered.
        {"C", 2, {"C9", "cv"}},
        {"sha", 2, {"SHARED", "shared"}},
        {"", 0, {}},
        // Blanks around the name are dropped, as OK drops them; one within it is a character.
        {" J1", 4, {"J1", "J10", "J11", "J12"}},
        {"   j12  ", 1, {"J12"}},
        {"   ", 0, {}},
        {"J 1", 0, {}},
    };
    for (const Case& c : cases) {
        const FindNames::Matches m = names.Find(c.typed);
        // The count is the full number of matches even when the list is withheld, so an empty list
        // with count 12 means too many, and with count 0 means none.
        EXPECT_EQ(m.count, c.count) << c.typed;
        EXPECT_EQ(m.names, c.shown) << c.typed;
    }
    // With one more junction beginning with "J1", twelve no longer fit; typing on narrows.
    std::vector<std::string> more;
    // This makes J11 to J19 and J110 to J112. All twelve begin with "J1", while "J11" fits four of
    // them: J11, J110, J111 and J112.
    for (int i = 1; i <= 12; ++i) more.push_back("J1" + std::to_string(i));
    SetNetwork(more, {}, {});
    BuildNodeIndex();
    BuildLinkIndex();
    names.Build();
    EXPECT_EQ(names.Find("J1").count, 12u);
    EXPECT_TRUE(names.Find("J1").names.empty());
    EXPECT_EQ(names.Find("J11").names, (Names{"J11", "J110", "J111", "J112"}));
}

TEST_F(FindAndListTest, OkTakesTheNodeBeforeALinkOfTheSameName) {
    SetFindNetwork();
    const int32_t node = FindNodeIndex("SHARED");
    struct Case {
        const char* typed;
        int32_t kind;
        int32_t index;
    };
    // Kind 1 is a node, 2 a link and 0 nothing found, with index 0. Typing "shared" exactly as the
    // link spells it still gives node 18, because nodes are tried first and case is ignored. "A%"
    // finds nothing, since here a beginning is not enough.
    const Case cases[] = {
        {"SHARED", 1, node}, {"shared", 1, node},
        {" j2 ", 1, 2},      {"cv", 2, 2},
        {"CV", 2, 2},        {"PU", 2, 4},
        {"nothing", 0, 0},   {"", 0, 0},
        {"A%", 0, 0},        {"101.5", 1, FindNodeIndex("101.5")},
    };
    for (const Case& c : cases) {
        const FoundElement f = FindElementByName(c.typed);
        EXPECT_EQ(f.kind, c.kind) << c.typed;
        EXPECT_EQ(f.index, c.index) << c.typed;
    }
}

TEST_F(FindAndListTest, TheNameListIsBuiltAgainWhenTheIndexIsBehindTheNetwork) {
    SetFindNetwork();
    // A node added without its index rebuilt.
    ++NodeCount;
    ++JunctionCount;
    // The array has to grow before slot 20 is written, and the preserving form keeps the 19 names
    // already there. The index is left alone on purpose, so NEWNODE can be found only if Build
    // notices the difference.
    NodeNames.ReDimPreserve(NodeCount);
    NodeNames(NodeCount) = "NEWNODE";
    FindNames names;
    names.Build();
    EXPECT_EQ(names.Find("NEW").names, (Names{"NEWNODE"}));
}

// ---------------------------------------------------------------------------------------
// Selection list

TEST_F(FindAndListTest, ItemsOfEachListKind) {
    SetFindNetwork();
    const Names nodes = SelectionListItems(kListNodes);
    ASSERT_EQ(nodes.size(), std::size_t(NodeCount));
    EXPECT_EQ(nodes[0], "J1");
    EXPECT_EQ(nodes.back(), "Reservoir R1");
    // Pipes of each sort stand under their bare name, other links carry their kind in front. In
    // this list a link's position is its number less one. That does not hold for the pump list
    // below, where PU, link 4, is at position 0.
    EXPECT_EQ(SelectionListItems(kListLinks),
              (Names{"P1", "cv", "C9", "Pump PU", "Hydrant HY", "PRV V1", "shared"}));
    EXPECT_EQ(SelectionListItems(kListPumps), (Names{"PU", "HY"}));
    struct Purpose {
        int32_t purpose, kind, caption;
        bool single;
    };
    // The caption follows the kind of list, and the pump list shares the caption of the links.
    // Single choice depends on the purpose instead: 1 and 7 both list nodes, but only 7 limits the
    // user to one.
    for (const Purpose& p : {Purpose{1, kListNodes, 391, false}, Purpose{2, kListLinks, 245, false},
                             Purpose{4, kListNodes, 391, false}, Purpose{5, kListLinks, 245, false},
                             Purpose{6, kListPumps, 245, true}, Purpose{7, kListNodes, 391, true}}) {
        EXPECT_EQ(ListKindOf(p.purpose), p.kind) << p.purpose;
        EXPECT_EQ(SelectionCaptionId(p.purpose), p.caption) << p.purpose;
        EXPECT_EQ(SingleChoice(p.purpose), p.single) << p.purpose;
    }
}

TEST_F(FindAndListTest, LookUpIsExactThenPrefixThenTheElementName) {
    SetFindNetwork();
    const Names items = SelectionListItems(kListLinks);
    ItemLookUp look(items);
    struct Case {
        const char* typed;
        int32_t at;
    };
    // Positions count from 0 and -1 means no match. Among several beginnings the first in list
    // order wins, so "C" gives cv at 1 and not C9 at 2. "v" begins no item text and reaches "PRV
    // V1" through the beginning of its element name.
    const Case cases[] = {
        {"P1", 0}, {"p1", 0},      {"C", 1},      {"C9", 2},  {"Pump PU", 3}, {"Pu", 3},
        {"PU", 3}, {"Hydrant", 4}, {"HY", 4},     {"PRV", 5}, {"V1", 5},      {"x", -1},
        {"", -1},  {"sh", 6},      {"Pump P", 3}, {"v", 5},   {"hy", 4},      {"hydrant h", 4},
    };
    for (const Case& c : cases) EXPECT_EQ(look.Find(c.typed), c.at) << c.typed;
    // A pasted name is whole: no beginning matches.
    EXPECT_EQ(look.FindName("P"), -1);
    // Both the bare element name and the full item text count as whole names, and case is still
    // ignored.
    EXPECT_EQ(look.FindName("pu"), 3);
    EXPECT_EQ(look.FindName("Pump PU"), 3);
}

TEST_F(FindAndListTest, APasteMarksEachNamedItemOnceAndSaysWhatItLeftOut) {
    SetFindNetwork();
    const Names items = SelectionListItems(kListNodes);
    ItemLookUp look(items);
    // CR LF, LF and CR lines, blanks around names, a duplicate, a trailing line end, a
    // reservoir by its name alone, and names that are nothing here.
    const PasteMarks marks = MarksOfPaste(look, "J3\r\n j1 \nJ3\rR1\r\n\r\nNOPE\r\n101.5\r\nJ3X\r\n");
    // Marks are 0-based item positions in the order pasted, hence the 1 taken off the node
    // numbers: J3 is 2, j1 is 0, R1 is 18 and 101.5 is 16. The second J3 adds no mark and is not
    // reported either.
    EXPECT_EQ(marks.marked, (std::vector<int32_t>{2, 0, NodeCount - 1, FindNodeIndex("101.5") - 1}));
    // J3X is unknown although it begins with the name J3; a name must match as a whole.
    EXPECT_EQ(marks.unknown, (Names{"NOPE", "J3X"}));
    EXPECT_EQ(PasteRefusalText(marks),
              "2 pasted names belong to no element of the list and were not marked: \"NOPE\", \"J3X\"");
    // An empty clipboard, or only line ends: nothing marked, nothing said.
    for (const char* text : {"", "\r\n", "\r\n\r\n  \r\n"}) {
        const PasteMarks none = MarksOfPaste(look, text);
        EXPECT_TRUE(none.marked.empty()) << text;
        EXPECT_EQ(PasteRefusalText(none), "") << text;
    }
}

TEST_F(FindAndListTest, AHugePasteKeepsEveryNameUpToTheLimitAndSaysHowManyWereLeft) {
    SetFindNetwork();
    const Names items = SelectionListItems(kListNodes);
    ItemLookUp look(items);
    std::string text;
    // The names cycle through J1 to J12, so the first 20 lines hold J1 to J12 and then J1 to J8
    // again. That gives 12 marks, and 10 of the 30 lines are left over: the limit counts lines,
    // not different names.
    for (int i = 0; i < 30; ++i) text += "J" + std::to_string(i % 12 + 1) + "\r\n";
    const PasteMarks marks = MarksOfPaste(look, text, 20);
    EXPECT_EQ(marks.marked.size(), 12u);
    EXPECT_EQ(marks.more, 10u);
    // The text quotes the limit, so it must be given the same value that MarksOfPaste was given.
    EXPECT_EQ(PasteRefusalText(marks, 20), "10 pasted lines after the first 20 were not read.");
    // A long clipboard of unknown names is told with its first few.
    std::string unknown;
    for (int i = 0; i < 1000; ++i) unknown += "X" + std::to_string(i) + "\n";
    const PasteMarks none = MarksOfPaste(look, unknown);
    // Every unknown name is kept; the shortening to five names and an ellipsis happens in the text
    // alone.
    EXPECT_EQ(none.unknown.size(), 1000u);
    EXPECT_EQ(
        PasteRefusalText(none),
        "1000 pasted names belong to no element of the list and were not marked: \"X0\", \"X1\", \"X2\", "
        "\"X3\", \"X4\", ...");
}

TEST_F(FindAndListTest, OkMakesTheMarkedItemsTheSetOfTheirKind) {
    SetFindNetwork();
    // The second pass runs with a decimal comma and starts with the two nodes of the first pass
    // still selected. A count of 2 then shows that OK replaces the set instead of adding to it,
    // and that "101.5" stays a name under either setting.
    for (const RegionalSymbols& symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional regional(symbols);
        // A member in the other set and a raised cancel flag are planted so that the checks below
        // can see OK clear both.
        SelectedLinks.Add("OLD", "OLD");
        DialogCancelled = true;
        const Names items = SelectionListItems(kListNodes);
        std::vector<bool> marked(items.size(), false);
        const int32_t numeric = FindNodeIndex("101.5");
        marked[std::size_t(numeric - 1)] = true;  // a name that reads like a number
        marked[items.size() - 1] = true;          // "Reservoir R1"
        ApplySelection(kListNodes, items, marked);
        EXPECT_FALSE(DialogCancelled);
        EXPECT_TRUE(SelectedLinks.Empty());
        ASSERT_EQ(SelectedNodes.Count(), 2);
        EXPECT_EQ(SelectedNodes.Item(1), "101.5") << symbols.decimal;
        EXPECT_TRUE(SelectedNodes.Exists("101.5"));
        // The set holds the element's own name, without the "Reservoir" shown in the list.
        EXPECT_EQ(SelectedNodes.Item(2), "R1");
        EXPECT_EQ(CurrentNodeIndex, NodeCount);  // the last added
    }
    // A pump list: the link set, the current link the last one marked; nothing marked
    // empties both sets.
    const Names pumps = SelectionListItems(kListPumps);
    // HY is item 1 of the pump list but link 5 of the network. Taking the position plus one as the
    // link number would give link 2, cv.
    ApplySelection(kListPumps, pumps, {false, true});
    EXPECT_TRUE(SelectedNodes.Empty());
    ASSERT_EQ(SelectedLinks.Count(), 1);
    EXPECT_EQ(CurrentLinkIndex, FindLinkIndex("HY"));
    // OK with nothing marked is a valid answer, not a cancel, so the flag stays false.
    ApplySelection(kListPumps, pumps, {false, false});
    EXPECT_TRUE(SelectedNodes.Empty() && SelectedLinks.Empty());
    EXPECT_FALSE(DialogCancelled);
}

// ---------------------------------------------------------------------------------------
// Data points

TEST_F(FindAndListTest, DataPointTextTable) {
    // An error of 0 means success, and then line, numbers and word stay at 0 or empty. Otherwise
    // line is the 1-based line of the trouble, numbers is how many of the unfinished point's three
    // were already read, and word is the text that would not convert.
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::vector<double>> points;
        int32_t error, line, numbers;
        const char* word;
    };
    // Points completed before an error are kept. A comma at the line's end adds no empty field: if
    // it did, "1,2,3,\n4,5,6,\n" would give 0, 4, 5 as its second point. In "1,5 2 3" four numbers
    // are read, so 1, 5, 2 make a point and the 3 is left as one number of the next.
    const Case cases[] = {
        {"commas, then blanks", "10,20,5\r\n30 40 6\r\n", {{10, 20, 5}, {30, 40, 6}}, 0, 0, 0, ""},
        {"tabs, signs, exponents, a leading point", "-1.5\t+2e3\t.25\n", {{-1.5, 2000, 0.25}}, 0, 0, 0, ""},
        {"blank lines and trailing blanks", "\n\n1 2 3   \n\n   \n", {{1, 2, 3}}, 0, 0, 0, ""},
        {"no line end after the last point", "1 2 3", {{1, 2, 3}}, 0, 0, 0, ""},
        {"a point over two lines", "1 2\n3", {{1, 2, 3}}, 0, 0, 0, ""},
        {"an empty field between commas is 0", "1,,3\n", {{1, 0, 3}}, 0, 0, 0, ""},
        {"a comma at the line's end", "1,2,3,\n4,5,6,\n", {{1, 2, 3}, {4, 5, 6}}, 0, 0, 0, ""},
        {"seven numbers end inside the third point",
         "1 2 3\n4 5 6\n7\n",
         {{1, 2, 3}, {4, 5, 6}},
         kErrInputPastEnd,
         3,
         1,
         ""},
        {"a regional comma is a separator, not a decimal",
         "1,5 2 3\n",
         {{1, 5, 2}},
         kErrInputPastEnd,
         1,
         1,
         ""},
        {"a word that is no number", "1 2 3\nx1 2 3\n", {{1, 2, 3}}, kErrTypeMismatch, 2, 0, "x1"},
        {"infinity is no coordinate", "1 2 inf\n", {}, kErrTypeMismatch, 1, 2, "inf"},
        {"a lone sign", "1 - 3\n", {}, kErrTypeMismatch, 1, 1, "-"},
        {"a header line", "X Y Z\n1 2 3\n", {}, kErrTypeMismatch, 1, 0, "X"},
        {"empty", "", {}, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        const DataPointsParse r = ParseDataPoints(c.text);
        EXPECT_EQ(r.errorNumber, c.error) << c.what;
        EXPECT_EQ(r.line, c.line) << c.what;
        EXPECT_EQ(r.numbers, c.numbers) << c.what;
        EXPECT_EQ(r.word, c.word) << c.what;
        // The sizes must agree before the loop, which uses one index for both lists.
        ASSERT_EQ(r.points.size(), c.points.size()) << c.what;
        for (std::size_t k = 0; k < r.points.size(); ++k) {
            EXPECT_DOUBLE_EQ(r.points[k].X, c.points[k][0]) << c.what;
            EXPECT_DOUBLE_EQ(r.points[k].Y, c.points[k][1]) << c.what;
            EXPECT_DOUBLE_EQ(r.points[k].Z, c.points[k][2]) << c.what;
        }
    }
    // Beyond the limit the rest is counted, not kept.
    const DataPointsParse limited = ParseDataPoints("1 2 3\n4 5 6\n7 8 9\n", 2);
    EXPECT_EQ(limited.points.size(), 2u);
    EXPECT_EQ(limited.ignored, 1u);
    EXPECT_EQ(limited.errorNumber, 0);
}

TEST_F(FindAndListTest, ReadingADataFileLoadsItsPointsOrSaysWhyNot) {
    // The file's format does not follow the regional settings: "10,20,5" has to read as three
    // numbers even where the comma is the decimal sign.
    for (const RegionalSymbols& symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional regional(symbols);
        const auto dir = MakeTempDir("datapoints");
        const std::string good = (dir / "points.xyz").string();
        WriteFileBytes(good, "10,20,5\r\n30 40 6\r\n");
        // The recorder lives through both passes, and the first one ends with the message about
        // the absent file, which would spoil the check for no messages.
        ui_.Clear();
        EXPECT_TRUE(ReadDataPoints(good));
        EXPECT_TRUE(DataPointsLoaded);
        ASSERT_EQ(DataPoints.UBound(), 2);
        EXPECT_DOUBLE_EQ(DataPoints(2).X, 30);
        EXPECT_DOUBLE_EQ(DataPoints(2).Y, 40);
        EXPECT_TRUE(ui_.messages.empty());

        // Seven numbers: a message naming the file and the line, the points read kept but
        // not drawn.
        const std::string seven = (dir / "seven.dat").string();
        WriteFileBytes(seven, "1 2 3\n4 5 6\n7\n");
        EXPECT_FALSE(ReadDataPoints(seven));
        // After a broken file the array still holds two points, so the flag, not the array's size,
        // tells whether there is something to draw.
        EXPECT_FALSE(DataPointsLoaded);
        EXPECT_EQ(DataPoints.UBound(), 2);
        ASSERT_EQ(ui_.messages.size(), 1u);
        EXPECT_NE(
            ui_.messages[0].prompt.find("seven.dat ends in line 3 inside a point: 1 of its three numbers"),
            std::string::npos)
            << ui_.messages[0].prompt;
        EXPECT_EQ(ui_.messages[0].style & vbExclamation, vbExclamation);

        // A file that is not there.
        ui_.Clear();
        EXPECT_FALSE(ReadDataPoints((dir / "absent.xyz").string()));
        EXPECT_FALSE(DataPointsLoaded);
        // Unlike a file that breaks off, one that cannot be opened leaves no points: the two kept
        // from seven.dat are gone.
        EXPECT_EQ(DataPoints.UBound(), 0);
        ASSERT_EQ(ui_.messages.size(), 1u);
        EXPECT_NE(ui_.messages[0].prompt.find("absent.xyz"), std::string::npos) << ui_.messages[0].prompt;
    }
    ClearDataPoints();
    EXPECT_EQ(DataPoints.UBound(), 0);
}

}  // namespace
}  // namespace pelmo::test
