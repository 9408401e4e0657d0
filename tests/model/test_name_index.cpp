#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model_test_util.h"
#include "platform/recording_ui.h"
#include "platform/text1252.h"
#include "resources/string_table.h"

namespace pelmo {
namespace {

using test::ModelTest;
using test::SetNetwork;

using NameIndexTest = ModelTest;

// Junctions and coordinate records of the same names, both indexed.
void IndexNodesAndCoordinates(const std::vector<std::string>& names) {
    SetNetwork(names, {}, {});
    BuildNodeIndex();
    CoordRecordCount = int32_t(names.size());
    CoordRecords.ReDim(1, CoordRecordCount);
    for (int32_t i = 1; i <= CoordRecordCount; ++i) CoordRecords(i).NodeName = names[std::size_t(i - 1)];
    BuildCoordIndex();
}

TEST_F(NameIndexTest, KeysStayInElementOrderAndNumbersAreSorted) {
    SetNetwork({"B", "A", "C"}, {}, {});
    BuildNodeIndex();
    ASSERT_EQ(NodeIndexCount, 3);
    EXPECT_EQ(NodeIndexKeys()(1), "B");
    EXPECT_EQ(NodeIndexKeys()(2), "A");
    EXPECT_EQ(NodeIndexKeys()(3), "C");
    EXPECT_EQ(NodeIndexOrder()(1), 2);
    EXPECT_EQ(NodeIndexOrder()(2), 1);
    EXPECT_EQ(NodeIndexOrder()(3), 3);
    EXPECT_EQ(FindNodeIndex("A"), 2);
    EXPECT_EQ(FindNodeIndex("B"), 1);
    EXPECT_EQ(FindNodeIndex("C"), 3);
    EXPECT_EQ(FindNodeIndex("D"), 0);
}

TEST_F(NameIndexTest, OneNodeNetworkIsIndexed) {
    SetNetwork({"NODE7"}, {}, {});
    BuildNodeIndex();
    EXPECT_EQ(NodeIndexCount, 1);
    for (const char* name : {"NODE7", "node7", "Node7", " node7  "})
        EXPECT_EQ(FindNodeIndex(name), 1) << name;
    EXPECT_EQ(FindNodeIndex("NODE 7"), 0);  // an inner blank is a difference
    EXPECT_EQ(FindNodeIndex(""), 0);
}

TEST_F(NameIndexTest, RebuildDownToOneNodeDropsTheOldNames) {
    SetNetwork({"A", "B"}, {}, {});
    BuildNodeIndex();
    ASSERT_EQ(FindNodeIndex("B"), 2);
    SetNetwork({"C"}, {}, {});
    BuildNodeIndex();
    EXPECT_EQ(FindNodeIndex("B"), 0);  // never a number above NodeCount
    EXPECT_EQ(FindNodeIndex("A"), 0);
    EXPECT_EQ(FindNodeIndex("c"), 1);
}

TEST_F(NameIndexTest, ReleasedIndexesFindNothingUntilBuiltAgain) {
    SetNetwork({"A", "B"}, {}, {});
    BuildNodeIndex();
    ASSERT_EQ(FindNodeIndex("B"), 2);
    ReleaseNameIndexes();
    EXPECT_EQ(NodeIndexCount, 0);
    EXPECT_EQ(FindNodeIndex("B"), 0);
    EXPECT_EQ(NodeIndexOrder().UBound(), 0);
    // The same names again: built afresh, not taken as unchanged.
    BuildNodeIndex();
    EXPECT_EQ(FindNodeIndex("b"), 2);
    EXPECT_EQ(NodeIndexOrder()(1), 1);
    EXPECT_EQ(NodeIndexKeys()(2), "B");
}

TEST_F(NameIndexTest, LookUpIgnoresCaseAndOuterBlanksOnly) {
    SetNetwork({}, {},
               {{"p1", kLinkPipe, "", ""}, {"Pipe 2", kLinkPipe, "", ""}, {"\xE9t\xE9", kLinkPipe, "", ""}});
    BuildLinkIndex();
    EXPECT_EQ(FindLinkIndex("P1"), 1);  // stored as p1, found as P1
    EXPECT_EQ(LinkNames(1), "p1");      // the stored name keeps its case
    EXPECT_EQ(FindLinkIndex("  pipe 2 "), 2);
    EXPECT_EQ(FindLinkIndex("PIPE2"), 0);
    EXPECT_EQ(FindLinkIndex("\xE9t\xE9"), 3);
    EXPECT_EQ(FindLinkIndex("\xC9T\xC9"), 3);  // the accented capitals are the same letters
    EXPECT_EQ(FindLinkIndex("ETE"), 0);        // but the accents are not dropped
}

TEST_F(NameIndexTest, OrderIsByteOrderNotCollation) {
    // "a" would sort before "B" in a dictionary; as bytes "B" (66) < "_" (95) < "a" (97),
    // and upper-casing makes the keys "A" and "B". A character above 127 sorts last.
    SetNetwork({"_X", "\xC0", "B", "a", "AB", "A"}, {}, {});
    BuildNodeIndex();
    std::vector<std::string> sorted;
    for (int32_t i = 1; i <= NodeIndexCount; ++i) sorted.push_back(NodeIndexKeys()(NodeIndexOrder()(i)));
    EXPECT_EQ(sorted, (std::vector<std::string>{"A", "A", "AB", "B", "_X", "\xC0"}));
}

TEST_F(NameIndexTest, NamesThatShareTheirFirstSixteenBytesSortByTheRest) {
    const std::vector<std::string> names = {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOP",  "ABCDEFGHIJKLMNOPA",
                                            "ABCDEFGHIJKLMNO",   "ABCDEFGHIJKLMNOPB", "ABCDEFGHIJKLMNOPQR"};
    SetNetwork(names, {}, {});
    BuildNodeIndex();
    std::vector<std::string> sorted;
    for (int32_t i = 1; i <= NodeIndexCount; ++i) sorted.push_back(NodeIndexKeys()(NodeIndexOrder()(i)));
    EXPECT_EQ(sorted,
              (std::vector<std::string>{"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOPA",
                                        "ABCDEFGHIJKLMNOPB", "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQR"}));
    EXPECT_EQ(test::Problems({.indexesBuilt = true}), "");
    for (int32_t i = 1; i <= int32_t(names.size()); ++i)
        EXPECT_EQ(FindNodeIndex(names[std::size_t(i - 1)]), i);
    EXPECT_EQ(FindNodeIndex(" abcdefghijklmnopa "), 3);
    EXPECT_EQ(FindNodeIndex("ABCDEFGHIJKLMNOPC"), 0);
}

TEST_F(NameIndexTest, LookUpsAroundTheSixteenByteKeys) {
    // Short keys are held as two words: a key of 16 bytes and a longer one that starts with it,
    // keys of 8 bytes, a NUL ending a name, accents and blanks must still tell names apart.
    std::vector<std::string> names = {"ABCDEFGHIJKLMNOPQ",
                                      "ABCDEFGHIJKLMNOPQR",
                                      "abcdefgh",
                                      std::string("XY\0Z", 4),
                                      " 12345678 ",
                                      "\xE9"
                                      "abcdefghijklmno",
                                      "TAB\tNAME",
                                      "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"};
    std::vector<test::LinkSpec> links;
    for (const std::string& name : names) links.push_back({name, kLinkPipe, "", ""});
    SetNetwork({}, {}, links);
    BuildLinkIndex();
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"ABCDEFGHIJKLMNOP", 0},
        {"ABCDEFGHIJKLMNOPQ", 1},
        {"abcdefghijklmnopqr", 2},
        {"ABCDEFGHIJKLMNOPQRS", 0},
        {"ABCDEFGH", 3},
        {"ABCDEFG", 0},
        {"ABCDEFGHI", 0},
        {"XY", 4},
        {std::string("xy\0W", 4), 4},
        {std::string("XY\0", 3), 4},
        {"XY Z", 0},
        {"12345678", 5},
        {"1234567", 0},
        {"\xC9"
         "ABCDEFGHIJKLMNO",
         6},
        {"EABCDEFGHIJKLMNO", 0},
        {"tab\tname", 7},
        {"TAB NAME", 0},
        {"abcdefghijklmnopqrstuvwxyz0123456789", 8},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678", 0},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456788", 0},
    };
    const auto expectCases = [&] {
        for (const auto& [name, number] : cases) EXPECT_EQ(FindLinkIndex(name), number) << name;
    };
    expectCases();
    // Renamed with the count unchanged: the table follows the new keys, also those that
    // differ only past their first 16 bytes.
    LinkNames(1) = "ABCDEFGHIJKLMNOPZ";
    LinkNames(8) = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456788";
    BuildLinkIndex();
    EXPECT_EQ(FindLinkIndex("ABCDEFGHIJKLMNOPQ"), 0);
    EXPECT_EQ(FindLinkIndex("abcdefghijklmnopz"), 1);
    EXPECT_EQ(FindLinkIndex("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), 0);
    EXPECT_EQ(FindLinkIndex("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456788"), 8);
    EXPECT_EQ(FindLinkIndex("abcdefghijklmnopqr"), 2);
    for (int32_t i = 1; i <= LinkCount; ++i) EXPECT_EQ(LinkIndexKeys()(i), IndexKey(LinkNames(i)));
}

TEST_F(NameIndexTest, KeysAreThoseOfTheLastBuild) {
    // The key array is written when it is asked for, from the names as they were at the
    // build, long keys included; after the model is reset it stays empty.
    SetNetwork({"n1", "LONGER-THAN-SIXTEEN-BYTES", "N3"}, {}, {});
    BuildNodeIndex();
    NodeNames(1) = "CHANGED";
    NodeNames(2) = "ALSO CHANGED";
    EXPECT_EQ(NodeIndexKeys().Storage(), (std::vector<std::string>{"N1", "LONGER-THAN-SIXTEEN-BYTES", "N3"}));
    EXPECT_EQ(FindNodeIndex("longer-than-sixteen-bytes"), 2);
    EXPECT_EQ(FindNodeIndex("CHANGED"), 0);
    BuildNodeIndex();
    EXPECT_EQ(NodeIndexKeys().Storage(), (std::vector<std::string>{"CHANGED", "ALSO CHANGED", "N3"}));
    BuildNodeIndex();  // over the same names again: nothing to write
    ResetModelState();
    EXPECT_EQ(NodeIndexKeys().UBound(), 0);
    EXPECT_EQ(FindNodeIndex("N3"), 0);
}

TEST_F(NameIndexTest, DuplicateNamesGiveOneOfTheirNumbers) {
    SetNetwork({}, {}, {{"X", kLinkPipe, "", ""}, {"P", kLinkPipe, "", ""}, {"x", kLinkPipe, "", ""}});
    BuildLinkIndex();
    int32_t found = FindLinkIndex("X");
    EXPECT_TRUE(found == 1 || found == 3) << found;
    // Duplicates lie next to each other in the sorted order, where the input check finds them.
    EXPECT_EQ(LinkIndexKeys()(LinkIndexOrder()(2)), LinkIndexKeys()(LinkIndexOrder()(3)));
}

TEST_F(NameIndexTest, EmptyNetworkAfterAnotherOne) {
    SetNetwork({"N1", "N2"}, {}, {{"L1", kLinkPipe, "N1", "N2"}});
    BuildNodeIndex();
    BuildLinkIndex();
    ASSERT_EQ(FindLinkIndex("L1"), 1);
    ScopedRecordingUi ui;
    SetNetwork({}, {}, {});
    BuildNodeIndex();
    BuildLinkIndex();
    EXPECT_EQ(LinkIndexCount, 0);
    EXPECT_EQ(FindLinkIndex("L1"), 0);
    EXPECT_EQ(FindNodeIndex("N1"), 0);
    EXPECT_TRUE(ui.statusTexts.empty());  // an empty index shows no status text
}

TEST_F(NameIndexTest, BuildShowsItsStatusTexts) {
    SetNetwork({"N1"}, {}, {});
    ScopedRecordingUi ui;
    BuildNodeIndex();
    EXPECT_EQ(ui.statusTexts, (std::vector<std::string>{Str(1856), Str(1857)}));
}

TEST_F(NameIndexTest, CoordinateIndexTrimsItsFixedFields) {
    CoordRecordCount = 2;
    CoordRecords.ReDim(1, 2);
    CoordRecords(1).NodeName = "n2";
    CoordRecords(2).NodeName = "N1";
    ASSERT_EQ(CoordRecords(1).NodeName.str().size(), 16u);
    BuildCoordIndex();
    EXPECT_EQ(SearchCoordIndex("N2"), 1);
    EXPECT_EQ(SearchCoordIndex("n1"), 2);
    EXPECT_EQ(SearchCoordIndex("N3"), 0);
}

TEST_F(NameIndexTest, EveryNameOfALargeShuffledNetworkIsFound) {
    const int32_t n = 5000;
    std::vector<std::string> names;
    for (int32_t i = 0; i < n; ++i) names.push_back("J" + std::to_string(i * 7919 % 100003));
    std::mt19937 random(42);
    std::shuffle(names.begin(), names.end(), random);
    SetNetwork(names, {}, {});
    BuildNodeIndex();
    EXPECT_EQ(test::Problems({.indexesBuilt = true}), "");
    for (int32_t i = 1; i <= n; ++i) ASSERT_EQ(FindNodeIndex(NodeNames(i)), i) << NodeNames(i);
    EXPECT_EQ(FindNodeIndex("J100004"), 0);
}

// The order a plain sort gives: keys cut at a NUL, trimmed of blanks and upper-cased as the
// regional rules do, compared byte by byte; equal keys in element order.
std::vector<int32_t> ReferenceOrder(const std::vector<std::string>& names) {
    std::vector<std::pair<std::string, int32_t>> keyed;
    for (std::size_t i = 0; i < names.size(); ++i)
        keyed.emplace_back(UCase(CleanString(names[i], false)), int32_t(i + 1));
    std::sort(keyed.begin(), keyed.end());
    std::vector<int32_t> order;
    for (const auto& k : keyed) order.push_back(k.second);
    return order;
}

// Checked twice: with the order asked for first, and with the look-ups first (a duplicate's
// look-up sorts the numbers on its way).
void ExpectIndexAsReference(const std::vector<std::string>& names) {
    std::vector<int32_t> earlier;
    for (const bool orderFirst : {true, false}) {
        SCOPED_TRACE(orderFirst ? "order first" : "look-ups first");
        SetNetwork({}, {}, {});
        BuildNodeIndex();
        SetNetwork(names, {}, {});
        BuildNodeIndex();
        ASSERT_EQ(NodeIndexCount, int32_t(names.size()));
        if (orderFirst) {
            EXPECT_EQ(NodeIndexOrder().Storage(), ReferenceOrder(names));
        }
        std::vector<int32_t> found(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string key = UCase(CleanString(names[i], false));
            EXPECT_EQ(NodeIndexKeys()(int32_t(i + 1)), key);
            if (key.empty()) continue;
            found[i] = FindNodeIndex(names[i]);
            ASSERT_GT(found[i], 0) << names[i];
            EXPECT_EQ(NodeIndexKeys()(found[i]), key) << names[i];  // a duplicate gives one of its numbers
        }
        EXPECT_EQ(NodeIndexOrder().Storage(), ReferenceOrder(names));
        if (!earlier.empty()) {
            EXPECT_EQ(found, earlier);  // the same one of a duplicate either way
        }
        earlier = found;
    }
}

TEST_F(NameIndexTest, OrderIsAPlainSortOfTheKeys) {
    const std::vector<std::vector<std::string>> cases = {
        // case only
        {"node", "NODE", "Node", "nOdE", "NODE1", "node0", "NOD"},
        // accents of code page 1252: lower and capital forms are one key, not the bare letter
        {"\xE9t\xE9", "\xC9T\xC9", "ETE", "ete", "\xFF", "\x9F", "\xE0", "\xC0", "A", "\xE6", "\xC6", "Z"},
        // trailing and leading blanks, a blank inside, a NUL ending the name
        {"P1  ", "  p1", "P1", "P 1", "P1 A", "P", std::string("P1\0X", 4), "p1\tX"},
        // duplicates among others, more than two of a name
        {"X", "B", "x", "A", "X ", "b", "X", "a"},
        // heads of 8 and 16 bytes shared, keys longer than 16 bytes, a one-byte name
        {"ABCDEFGH", "ABCDEFGHI", "abcdefgh", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOp",
         "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPA",
         "a"},
        // in name order already, and reversed
        {"A1", "A2", "A3", "B1", "B2"},
        {"B2", "B1", "A3", "A2", "A1"},
    };
    for (const auto& names : cases) {
        SCOPED_TRACE(names.front());
        ExpectIndexAsReference(names);
    }
}

TEST_F(NameIndexTest, LargeNetworksSortAsAPlainSortToo) {
    // Long shared heads ("JUNCTION-"), numbers not in byte order, some other heads among them,
    // names past 16 bytes that share their first 16, duplicates in other case, accents.
    std::mt19937 random(7);
    std::vector<std::string> names;
    for (int32_t i = 0; i < 3000; ++i) names.push_back("JUNCTION-" + std::to_string(i));
    for (int32_t i = 0; i < 40; ++i) names.push_back("TANK-" + std::to_string(i));
    for (int32_t i = 0; i < 300; ++i) names.push_back("LONGNAMEPREFIX16-" + std::to_string(random() % 50));
    for (int32_t i = 0; i < 300; ++i) names.push_back("junction-" + std::to_string(random() % 3000) + "  ");
    for (int32_t i = 0; i < 100; ++i)
        names.push_back(
            "\xE9"
            "cluse " +
            std::to_string(random() % 20));
    for (int32_t i = 0; i < 100; ++i)
        names.push_back(
            "\xC9"
            "CLUSE " +
            std::to_string(random() % 20));
    ExpectIndexAsReference(names);  // in the order written: rising runs, then random names
    // Numbered in turn only: a few rising runs, names past 16 bytes that share their first 16.
    std::vector<std::string> numbered;
    for (int32_t i = 0; i < 2000; ++i) numbered.push_back("JUNCTION-" + std::to_string(i));
    for (int32_t i = 0; i < 300; ++i) numbered.push_back("PIPE-WITH-A-LONG-NAME-" + std::to_string(i % 120));
    for (int32_t i = 0; i < 7; ++i) numbered.push_back("T-" + std::to_string(i));
    ExpectIndexAsReference(numbered);
    std::shuffle(names.begin(), names.end(), random);
    ExpectIndexAsReference(names);
    std::sort(names.begin(), names.end());
    ExpectIndexAsReference(names);
}

TEST_F(NameIndexTest, RenameWithTheCountUnchangedIsIndexed) {
    SetNetwork({"A", "B", "C", "D"}, {}, {});
    BuildNodeIndex();
    BuildNodeIndex();  // over the same names: it stands as it was
    EXPECT_EQ(NodeIndexOrder().Storage(), (std::vector<int32_t>{1, 2, 3, 4}));
    NodeNames(2) = "Z";
    NodeNames(4) = "B";
    BuildNodeIndex();
    EXPECT_EQ(NodeIndexOrder().Storage(), (std::vector<int32_t>{1, 4, 3, 2}));
    EXPECT_EQ(FindNodeIndex("B"), 4);
    EXPECT_EQ(FindNodeIndex("Z"), 2);
    EXPECT_EQ(FindNodeIndex("D"), 0);
    EXPECT_EQ(test::Problems({.indexesBuilt = true}), "");
}

// The coordinate index handed to nodes of the same names is the index a build over the nodes
// gives, shared names included; the coordinate index is empty after.
TEST_F(NameIndexTest, CoordinateIndexMovedToNodesIsTheirBuiltIndex) {
    const std::vector<std::string> names = {"J2", "J1", "X", "J1", "x", "A", "ABCDEFGHIJKLMNOP", "B"};
    const char* looked[] = {"J2", "J1", "X", "A", "B", " j1", "C", "abcdefghijklmnop"};
    IndexNodesAndCoordinates(names);
    std::vector<int32_t> built;
    for (const char* name : looked) built.push_back(SearchNodeIndex(name));
    const std::vector<int32_t> order = NodeIndexOrder().Storage();
    IndexNodesAndCoordinates(names);
    SearchCoordIndex("J1");  // a shared name: the coordinates' key array and order are written
    // Nothing of the nodes' own arrays from before is relied on.
    NodeIndexNames = VArray<std::string>(1, 0);
    NodeIndexNumbers = VArray<int32_t>(1, 0);
    MoveCoordIndexToNodes();
    EXPECT_EQ(NodeIndexCount, int32_t(names.size()));
    for (std::size_t i = 0; i < std::size(looked); ++i)
        EXPECT_EQ(SearchNodeIndex(looked[i]), built[i]) << looked[i];
    EXPECT_EQ(NodeIndexOrder().Storage(), order);
    for (int32_t i = 1; i <= NodeCount; ++i)
        EXPECT_EQ(NodeIndexKeys()(i), IndexKey(names[std::size_t(i - 1)]));
    EXPECT_EQ(CoordIndexCount, 0);
    EXPECT_EQ(SearchCoordIndex("J2"), 0);
    // Counts that differ: the nodes' index is built from their names.
    IndexNodesAndCoordinates(names);
    CoordRecordCount = CoordIndexCount = 3;
    BuildCoordIndex();
    MoveCoordIndexToNodes();
    EXPECT_EQ(SearchNodeIndex("B"), 8);
    EXPECT_EQ(SearchCoordIndex("J2"), 1);
}

// A record the caller expects is what the look-up gives: taken when it holds the name and no
// name is shared, else the look-up answers.
TEST_F(NameIndexTest, ExpectedCoordinateRecordGivesWhatTheLookUpGives) {
    for (const std::vector<std::string>& names :
         {std::vector<std::string>{"J1", "J2", "J3", "ABCDEFGHIJKLMNOP"},
          std::vector<std::string>{"J1", "J2", "J1", "J3"}}) {
        IndexNodesAndCoordinates(names);
        for (const char* name : {"J1", "j2", "J3", "abcdefghijklmnop", "J4", ""})
            for (int32_t expected = -1; expected <= int32_t(names.size()) + 1; ++expected) {
                std::string plain, tried;
                EXPECT_EQ(AssignUpperNameFindCoord(tried, name, expected),
                          AssignUpperNameFindCoord(plain, name))
                    << name << " at " << expected;
                EXPECT_EQ(tried, plain);
            }
    }
}

TEST_F(NameIndexTest, UpperNameMapsAsciiAndRegionalLetters) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"a", "A"},
        {"abc", "ABC"},
        {"j-12", "J-12"},
        {"junction-7", "JUNCTION-7"},
        {"abcdefghijklmnop", "ABCDEFGHIJKLMNOP"},
        {"abcdefghijklmnopqrstuvwxyz{|}~`@[", "ABCDEFGHIJKLMNOPQRSTUVWXYZ{|}~`@["},
        {" pipe 1 ", " PIPE 1 "},  // blanks kept
        {std::string("a\0b", 3), std::string("A\0B", 3)},
        {"\xE9t\xE9", "\xC9T\xC9"},
        {"abcdefgh\xE0", "ABCDEFGH\xC0"},
        {"rule link p-12 open at time 3 \xE9", "RULE LINK P-12 OPEN AT TIME 3 \xC9"},
    };
    for (const auto& [name, upper] : cases) {
        EXPECT_EQ(UpperName(name), upper) << name;
        EXPECT_EQ(UpperName(name), UCase(name)) << name;
        std::string inPlace = name;
        UpperNameInPlace(inPlace);
        EXPECT_EQ(inPlace, upper) << name;
    }
}

TEST_F(NameIndexTest, CoordinateIndexFindsWhatTheNodeIndexFinds) {
    // The coordinate index sorts its numbers only when a name several records share is looked
    // up: it then gives the same one of them as the node index over the same names.
    const std::vector<std::string> names = {"J2", "J1", "X", "J1", "x", "A", "J1", "X ", "B", "J2"};
    IndexNodesAndCoordinates(names);
    for (const char* name : {"J2", "J1", "X", "A", "B", " j1", "C"})
        EXPECT_EQ(SearchCoordIndex(name), SearchNodeIndex(name)) << name;
    EXPECT_EQ(CoordIndexOrder().Storage(), NodeIndexOrder().Storage());
    // Built again over other names, the order is taken again.
    CoordRecords(1).NodeName = "Z";
    NodeNames(1) = "Z";
    BuildCoordIndex();
    BuildNodeIndex();
    EXPECT_EQ(SearchCoordIndex("Z"), 1);
    EXPECT_EQ(SearchCoordIndex("J2"), 10);
    for (const char* name : {"J1", "X"}) EXPECT_EQ(SearchCoordIndex(name), SearchNodeIndex(name)) << name;
    EXPECT_EQ(CoordIndexOrder().Storage(), NodeIndexOrder().Storage());
    ResetModelState();
    EXPECT_EQ(SearchCoordIndex("X"), 0);
}

TEST_F(NameIndexTest, AssignUpperNameAndFindAsTheTwoStepsDo) {
    // The one-pass helpers give what AssignUpperName followed by the look-up gives: the same
    // text in out and the same number, for the usual words and for the names that take the
    // general way (blanks, NUL, accents, past 16 bytes, duplicates through the bisection).
    const std::vector<std::string> names = {"J1",
                                            "j2",
                                            "JUNCTION-12345",
                                            "junction-12345",
                                            "ABCDEFGHIJKLMNOP",
                                            "ABCDEFGHIJKLMNOPQ",
                                            "\xE9T\xE9",
                                            std::string("NU\0L", 4),
                                            "PADDED  ",
                                            "A"};
    IndexNodesAndCoordinates(names);
    const std::vector<std::string> words = {"j1",
                                            "J2",
                                            "Junction-12345",
                                            "abcdefghijklmnop",
                                            "abcdefghijklmnopq",
                                            "abcdefghijklmnopqr",
                                            "\xE9t\xE9",
                                            std::string("nu\0L", 4),
                                            std::string("NU\0", 3),
                                            "NU",
                                            "padded",
                                            " padded ",
                                            "  a",
                                            "a",
                                            "",
                                            "J3",
                                            "\xC0"};
    for (const std::string& word : words) {
        std::string expectedText;
        AssignUpperName(expectedText, word);
        const int32_t node = SearchNodeIndex(expectedText), coord = SearchCoordIndex(expectedText);
        std::string out = "some earlier text";
        EXPECT_EQ(AssignUpperNameFindNode(out, word), node) << word;
        EXPECT_EQ(out, expectedText) << word;
        out.clear();
        EXPECT_EQ(AssignUpperNameFindCoord(out, word), coord) << word;
        EXPECT_EQ(out, expectedText) << word;
    }
    EXPECT_GT(SearchNodeIndex("JUNCTION-12345"), 0);
}

TEST_F(NameIndexTest, QuickSortIndexSortsOnlyTheRangeGiven) {
    VArray<std::string> keys(1, 5);
    VArray<int32_t> numbers(1, 5);
    const char* k[] = {"E", "D", "C", "B", "A"};
    for (int32_t i = 1; i <= 5; ++i) keys(i) = k[i - 1], numbers(i) = i;
    QuickSortIndex(keys, numbers, 2, 4);
    EXPECT_EQ(numbers.Storage(), (std::vector<int32_t>{1, 4, 3, 2, 5}));
    EXPECT_EQ(keys(1), "E");  // keys do not move
}

}  // namespace
}  // namespace pelmo
