// The object model: keyed collections, element write rules, building from the arrays.
#include <gtest/gtest.h>

#include <stdexcept>

#include "model/model_test_util.h"
#include "model/object_model.h"
#include "platform/recording_ui.h"

namespace pelmo::test {
namespace {

// The recording UI stands in for the real one for the length of a test, so a message box turns
// into an entry in ui_.messages whose prompt, style and title can be compared.
class ObjectModelTest : public ModelTest {
protected:
    // Model is a global that BuildModel fills, so it outlives the test body. It is released here,
    // before the base class does its own teardown, so that the next test does not start with this
    // one's elements.
    void TearDown() override {
        Model.reset();
        ModelTest::TearDown();
    }
    ScopedRecordingUi ui_;
};

// Look-ups for links trim blanks and ignore case, and node look-ups ignore case too. Item answers
// an absent key with a blank element instead of null or an exception, so a caller has to test the
// label, or call Exists, to learn whether the element is there. Remove is strict and throws.
TEST_F(ObjectModelTest, ItemKeysAreNormalisedAndAbsentKeysGiveBlankElements) {
    ColNode nodes;
    nodes.add("X1");
    ColLink links;
    links.add("P1", 1);
    EXPECT_EQ(nodes.Item("x1")->Label(), "X1");
    EXPECT_EQ(links.Item("  P1 ")->Label(), "P1");
    EXPECT_EQ(links.Item("p1")->Label(), "P1");
    // Positions count from 1, so with one node in the collection both 0 and 2 lie outside it.
    for (auto blank : {nodes.Item("nope"), nodes.Item(0), nodes.Item(2)}) {
        ASSERT_NE(blank, nullptr);
        EXPECT_EQ(blank->Label(), "");
    }
    EXPECT_EQ(nodes.Count(), 1);
    EXPECT_THROW(nodes.Remove("nope"), std::out_of_range);
    // The explicit length 7 keeps the embedded NUL and the four letters after it in the string.
    // The look-up uses the text before the NUL, which leaves X1.
    EXPECT_TRUE(nodes.Exists(std::string("X1\0junk", 7)));
    EXPECT_FALSE(links.Exists("P2"));
}

// A duplicate is handled in one of two ways. Sections' add and nodes' AddClass show a message and
// return null, while add for nodes and connections throws, so callers of those two need a handler
// instead of a null check.
TEST_F(ObjectModelTest, DuplicatesAreReportedOrThrownPerClass) {
    AppObject().Name = "Pelmo";
    ColSection sections;
    ASSERT_NE(sections.add("S1"), nullptr);
    // The label is upper-cased before it is used as a key, so s1 collides with S1, and the message
    // shows the upper-case form.
    EXPECT_EQ(sections.add("s1"), nullptr);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt, "The following section already exists: S1");
    EXPECT_EQ(ui_.messages[0].style, vbOKOnly);
    EXPECT_EQ(ui_.messages[0].title, "Pelmo");

    ColNode nodes;
    auto k1 = nodes.add("K1");
    EXPECT_THROW(nodes.add("K1"), std::invalid_argument);
    EXPECT_EQ(nodes.AddClass(k1), nullptr);
    EXPECT_EQ(ui_.messages.back().prompt, "The following node already exists: K1");
    EXPECT_EQ(nodes.Count(), 1);

    ColConnection connections;
    connections.add("C1");
    EXPECT_THROW(connections.add("C1"), std::invalid_argument);
}

// A setter that refuses a value does so silently and leaves the old one in place: the diameter
// stays 200 after 0.5, and the roughness stays 0.1 after 0 and -1.
TEST_F(ObjectModelTest, WriteRules) {
    CLink link;
    link.SetDiameter(200);
    link.SetDiameter(0.5f);
    link.SetRoughness(0.1f);
    link.SetRoughness(0);
    link.SetRoughness(-1);
    link.SetLabel("  p9 ");
    EXPECT_EQ(link.Diameter(), 200);
    EXPECT_FLOAT_EQ(link.Roughness(), 0.1f);
    EXPECT_EQ(link.Label(), "P9");

    ColLink links;
    // The arguments pass through the same write rules, so refused ones leave the element's
    // starting values: the length 0 gives 100 and the diameter 0.5 gives 0.
    auto added = links.add("P1", 1, 0.5f, 0, 0);
    EXPECT_EQ(added->Length(), 100);
    EXPECT_EQ(added->Diameter(), 0);

    CSection s;
    // Halves round to the even neighbour, not upwards: 2.5 becomes 2 and 3.5 becomes 4.
    s.SetNumConnections(2.5);
    EXPECT_EQ(s.NumConnections(), 2);
    s.SetNumConnections(3.5);
    EXPECT_EQ(s.NumConnections(), 4);
}

// Finding a section by one of its nodes compares labels with their case, unlike the collections'
// own keys: K1 is found and k1 is not.
TEST_F(ObjectModelTest, SectionLookUps) {
    ColSection sections;
    auto s1 = sections.add("S1");
    auto s2 = sections.add("S2");
    ColNode nodes;
    auto k1 = nodes.add("K1");
    auto k2 = nodes.add("K2");
    s1->Nodes().AddClass(k1);
    s2->Nodes().AddClass(k2);
    s2->Nodes().AddClass(k1);  // a node in two sections gives the first
    EXPECT_TRUE(s1->NodeExists("K1"));
    EXPECT_FALSE(s1->NodeExists("k1"));
    EXPECT_EQ(sections.GetSectionName("K1"), "S1");
    EXPECT_EQ(sections.GetSectionName("K2"), "S2");
    EXPECT_EQ(sections.GetSectionName("k2"), "");
    EXPECT_EQ(sections.GetSectionName("K3"), "");
    // The answers follow later changes of the sections.
    sections.Remove("S1");
    // K1 was added to both sections, so once S1 is gone the search goes on to S2.
    EXPECT_EQ(sections.GetSectionName("K1"), "S2");
    // The node went into the section as K2. Finding it as K5 shows that the search reads the
    // node's present label, not the key it was added under.
    k2->SetLabel("K5");
    EXPECT_EQ(sections.GetSectionName("K5"), "S2");
    EXPECT_TRUE(sections.Exists(std::string("s2  \0xx", 8)));
    EXPECT_FALSE(sections.Exists("S1"));
}

// GetOtherNodeName gives the opposite end of a link, and a name that is neither end gives the
// first node. Rename carries the element's values over to the new key, but what happens to its
// child collections depends on the class.
TEST_F(ObjectModelTest, OtherNodeNameAndRename) {
    ColLink links;
    auto p = links.add("P1", 2, 150, 12, 0.2f, 1, "pump", true, false, false);
    p->Nodes().Add("A");
    p->Nodes().Add("B");
    EXPECT_EQ(p->GetOtherNodeName("A"), "B");
    EXPECT_EQ(p->GetOtherNodeName("B"), "A");
    EXPECT_EQ(p->GetOtherNodeName("Z"), "A");
    links.Rename("P1", "P2");
    ASSERT_EQ(links.Count(), 1);
    auto q = links.Item("P2");
    EXPECT_EQ(q->TypeLink(), 2);
    EXPECT_EQ(q->Length(), 12);
    EXPECT_EQ(q->Comment(), "pump");
    // A renamed link comes back without its end nodes, so code that still needs them has to add
    // them again. A renamed node, below, keeps its links and demands.
    EXPECT_EQ(q->Nodes().Count(), 0);
    EXPECT_THROW(links.Rename("P1", "P3"), std::out_of_range);

    ColNode nodes;
    auto a = nodes.add("A", 1, 2, 3, "c");
    a->Links().Add("P2");
    a->Demands().add(2.5f, "HOUSE");
    nodes.Rename("A", "B");
    auto b = nodes.Item("B");
    EXPECT_EQ(b->x(), 1);
    EXPECT_EQ(b->mv(), 3);
    EXPECT_EQ(b->Links().Item(1), "P2");
    EXPECT_EQ(b->Demands().Item("HOUSE")->AvgDemand(), 2.5f);
    EXPECT_FALSE(nodes.Exists("A"));
}

// Reading a child collection creates it when there is none, and later reads give the same object.
// Setting null drops the current one, so the next read starts with an empty collection.
TEST_F(ObjectModelTest, ChildCollectionsAreCreatedOnFirstReadAndReplaceable) {
    cModel m;
    ColNode* first = &m.Nodes();
    EXPECT_EQ(first, &m.Nodes());
    auto other = std::make_shared<ColNode>();
    other->add("Z");
    m.SetNodes(other);
    EXPECT_EQ(m.Nodes().Count(), 1);
    m.SetNodes(nullptr);
    EXPECT_EQ(m.Nodes().Count(), 0);
}

// The three pipe kinds share type 1 and differ in their flags: the check valve pipe and the
// closable pipe have one flag set each, the plain pipe none. Pumps become type 2, hydrants type 3,
// and the two valve kinds tried here both type 4.
TEST_F(ObjectModelTest, BuildModelMapsKindsAndConnectsByLabel) {
    SetNetwork({"J1", "J2", "J3"}, {"R1"},
               {{"p0", kLinkCheckValvePipe, "J1", "J2"},
                {"P1", kLinkPipe, "J2", "J3"},
                {"P9", kLinkClosablePipe, "J3", "R1"},
                {"P5", kLinkPipe, "J1", "J1"},
                {"PU", kLinkPump, "R1", "J1"},
                {"HY", kLinkHydrant, "J2", "J3"},
                {"V4", kLinkPRV, "J1", "J3"},
                {"V8", kLinkTCV, "J3", "J2"}});
    // Link 2 is P1. A length of 55 in the arrays would show up below if BuildModel copied it, yet
    // P1 is expected to have 100.
    LinkLengths(2) = 55;
    BuildModel();
    ASSERT_TRUE(Model);
    ColNode& nodes = Model->Nodes();
    ColLink& links = Model->Links();
    ASSERT_EQ(nodes.Count(), 4);
    ASSERT_EQ(links.Count(), 8);
    EXPECT_EQ(nodes.Item("R1")->TypeNode(), 1);
    EXPECT_EQ(nodes.Item("J1")->TypeNode(), 0);
    EXPECT_EQ(nodes.Item("J2")->x(), 20);

    struct Want {
        const char* name;
        int32_t type;
        bool cv, closable;
    };
    for (const Want& w : {Want{"P0", 1, true, false}, Want{"P1", 1, false, false}, Want{"P9", 1, false, true},
                          Want{"PU", 2, false, false}, Want{"HY", 3, false, false},
                          Want{"V4", 4, false, false}, Want{"V8", 4, false, false}}) {
        auto l = links.Item(w.name);
        EXPECT_EQ(l->TypeLink(), w.type) << w.name;
        EXPECT_EQ(l->IsCheckValve(), w.cv) << w.name;
        EXPECT_EQ(l->ISClosable(), w.closable) << w.name;
        EXPECT_EQ(l->Length(), 100) << w.name;  // the arrays' lengths are not copied
        EXPECT_EQ(l->Diameter(), 0) << w.name;
    }
    // A lower-case link name is listed upper-cased; a loop is listed twice.
    auto j1 = nodes.Item("J1");
    // J1 touches p0, P5 at both ends, PU and V4, which makes five entries for four links. Code
    // that walks a node's links must allow for the same label twice.
    ASSERT_EQ(j1->Links().Count(), 5);
    EXPECT_EQ(j1->Links().Item(1), "P0");
    EXPECT_EQ(j1->Links().Item(2), "P5");
    EXPECT_EQ(j1->Links().Item(3), "P5");
    auto p9 = links.Item("P9");
    EXPECT_EQ(p9->Nodes().Item(1), "J3");
    EXPECT_EQ(p9->Nodes().Item(2), "R1");
}

TEST_F(ObjectModelTest, BuildModelEdgeCasesAndErrors) {
    SetNetwork({}, {}, {});
    BuildModel();
    EXPECT_EQ(Model->Nodes().Count(), 0);
    EXPECT_EQ(Model->Links().Count(), 0);

    SetNetwork({"A", "B"}, {}, {});
    BuildModel();
    EXPECT_EQ(Model->Nodes().Item("A")->Links().Count(), 0);

    // Node keys ignore case, so A and a are duplicates, and the exception from the collection
    // reaches BuildModel's caller.
    SetNetwork({"A", "a"}, {}, {});
    EXPECT_THROW(BuildModel(), std::invalid_argument);

    // A link whose end is not among the nodes stops the build with an exception instead of giving
    // a link with one end.
    SetNetwork({"A"}, {}, {{"P1", kLinkPipe, "A", "GONE"}});
    EXPECT_THROW(BuildModel(), std::out_of_range);
}

}  // namespace
}  // namespace pelmo::test
