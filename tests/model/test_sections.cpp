// Supply sections and their connections on small networks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/model_test_util.h"
#include "model/sections.h"
#include "platform/recording_ui.h"

namespace pelmo::test {
namespace {

class SectionsTest : public ModelTest {
protected:
    void TearDown() override {
        Model.reset();
        ModelTest::TearDown();
    }
    // The labels of a collection's elements, in order.
    template <class C>
    static std::vector<std::string> Labels(const C& coll) {
        std::vector<std::string> out;
        for (const auto& e : coll) out.push_back(e->Label());
        return out;
    }
    ScopedRecordingUi ui_;
};

using Names = std::vector<std::string>;

TEST_F(SectionsTest, TwoSectionsJoinedByAClosablePipe) {
    // A - B - C  =V=  D - E, with the closable pipe V between C and D.
    SetNetwork({"A", "B", "C", "D", "E"}, {},
               {{"P1", kLinkPipe, "A", "B"},
                {"P2", kLinkPipe, "B", "C"},
                {"V", kLinkClosablePipe, "C", "D"},
                {"P3", kLinkCheckValvePipe, "E", "D"}});
    SelectedSections->add("OLD");
    DetermineSections();
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
    EXPECT_EQ(SelectedSections->Count(), 0);
    ColSection& sections = Model->Sections();
    ASSERT_EQ(Labels(sections), (Names{"A", "D"}));
    auto a = sections.Item("A");
    auto d = sections.Item("D");
    EXPECT_EQ(Labels(a->Nodes()), (Names{"A", "B", "C"}));
    EXPECT_EQ(Labels(a->Links()), (Names{"P1", "P2"}));
    EXPECT_EQ(Labels(d->Nodes()), (Names{"D", "E"}));
    EXPECT_EQ(Labels(d->Links()), (Names{"P3"}));
    // Every model link is 100 m long: 200 m and 100 m.
    EXPECT_EQ(a->Length(), 200);
    EXPECT_EQ(a->NumConnections(), 20);
    EXPECT_EQ(d->Length(), 100);
    EXPECT_EQ(d->NumConnections(), 10);

    ASSERT_EQ(Model->Connections().Count(), 1);
    auto v = Model->Connections().Item("V");
    EXPECT_EQ(v->Section1(), "A");
    EXPECT_EQ(v->Section2(), "D");
    EXPECT_FLOAT_EQ(v->RELIABILITY(), 0.9f);
    EXPECT_EQ(Labels(a->Connections()), (Names{"V"}));
    EXPECT_EQ(Labels(d->Connections()), (Names{"V"}));
    EXPECT_EQ(sections.GetSectionName("E"), "D");
    EXPECT_TRUE(Model->Connections().Exists("v"));

    // A second run gives the same result.
    DetermineSections();
    EXPECT_EQ(Labels(Model->Sections()), (Names{"A", "D"}));
    EXPECT_EQ(Model->Connections().Count(), 1);
}

TEST_F(SectionsTest, NoClosablePipeGivesOneSectionPerConnectedPart) {
    SetNetwork({"A", "B", "C", "LONE"}, {"R"},
               {{"P1", kLinkPipe, "A", "B"}, {"PU", kLinkPump, "R", "A"}, {"P2", kLinkPipe, "C", "R"}});
    DetermineSections();
    ColSection& sections = Model->Sections();
    ASSERT_EQ(Labels(sections), (Names{"A", "LONE"}));
    // Depth first: A, then through P1 to B, then through PU to R and on to C.
    EXPECT_EQ(Labels(sections.Item("A")->Nodes()), (Names{"A", "B", "R", "C"}));
    EXPECT_EQ(Labels(sections.Item("A")->Links()), (Names{"P1", "PU", "P2"}));
    auto lone = sections.Item("LONE");
    EXPECT_EQ(lone->Length(), 10);
    EXPECT_EQ(lone->NumConnections(), 1);
    EXPECT_EQ(Model->Connections().Count(), 0);
}

TEST_F(SectionsTest, ClosablePipeInsideOneSectionAndParallelPipes) {
    // V1 closes a loop inside section A; V2 and V3 both join A to the island X, which is
    // reached only through closable pipes.
    SetNetwork({"A", "B", "X"}, {},
               {{"P1", kLinkPipe, "A", "B"},
                {"V1", kLinkClosablePipe, "B", "A"},
                {"V2", kLinkClosablePipe, "B", "X"},
                {"V3", kLinkClosablePipe, "X", "A"}});
    DetermineSections();
    ColSection& sections = Model->Sections();
    ASSERT_EQ(Labels(sections), (Names{"A", "X"}));
    EXPECT_EQ(Labels(sections.Item("A")->Links()), (Names{"P1"}));
    auto v1 = Model->Connections().Item("V1");
    EXPECT_EQ(v1->Section1(), "A");
    EXPECT_EQ(v1->Section2(), "A");
    EXPECT_EQ(Labels(sections.Item("A")->Connections()), (Names{"V1", "V2", "V3"}));
    EXPECT_EQ(Labels(sections.Item("X")->Connections()), (Names{"V2", "V3"}));
    EXPECT_EQ(sections.Item("X")->Length(), 10);
}

TEST_F(SectionsTest, EmptyNetworkAndExistingModel) {
    SetNetwork({}, {}, {});
    DetermineSections();
    EXPECT_EQ(Model->Sections().Count(), 0);
    EXPECT_EQ(Model->Connections().Count(), 0);
    EXPECT_TRUE(ui_.messages.empty());

    // An existing model is used as it stands, even when the arrays changed since.
    SetNetwork({"A", "B"}, {}, {{"P1", kLinkPipe, "A", "B"}});
    BuildModel();
    SetNetwork({"A", "B"}, {}, {});
    DetermineSections();
    EXPECT_EQ(Model->Sections().Count(), 1);
}

TEST_F(SectionsTest, FailureLeavesNoSectionsAndSaysSo) {
    SetNetwork({"A", "B"}, {}, {{"P1", kLinkPipe, "A", "B"}});
    BuildModel();
    Model->Nodes().Item("B")->Links().Add("GHOST");  // a label the model does not hold
    DetermineSections();
    ASSERT_EQ(ui_.messages.size(), 1u);
    // With what stood in the way.
    EXPECT_EQ(ui_.messages[0].prompt, "Sections not determined...\r\nsection trace failed: error 9");
    EXPECT_EQ(ui_.messages[0].title, "Error!");
    EXPECT_EQ(Model->Sections().Count(), 0);
    EXPECT_EQ(Model->Connections().Count(), 0);
    EXPECT_EQ(SectionVisitedNodes.Count(), 0);
    EXPECT_FALSE(ui_.progressVisible);
}

TEST_F(SectionsTest, TracingFromANodeWithoutASectionStopsWithAnError) {
    SetNetwork({"A", "B"}, {}, {{"P1", kLinkPipe, "A", "B"}});
    BuildModel();
    auto a = Model->Nodes().Item("A");
    EXPECT_EQ(TraceSection(a, a), 9);
    EXPECT_EQ(Model->Sections().Count(), 0);
    SectionVisitedNodes.Clear();
    SectionVisitedLinks.Clear();
}

TEST_F(SectionsTest, LongChainNeedsNoDeepCallStack) {
    const int n = 50000;
    std::vector<std::string> names;
    std::vector<LinkSpec> links;
    for (int i = 1; i <= n; ++i) names.push_back("N" + std::to_string(i));
    for (int i = 1; i < n; ++i) links.push_back({"L" + std::to_string(i), kLinkPipe, names[i - 1], names[i]});
    SetNetwork(names, {}, {});
    // SetNetwork finds end nodes by a scan; fill the links directly instead.
    LinkCount = n - 1;
    for (auto* a : {&LinkNames}) a->ReDim(1, LinkCount);
    for (auto* a : {&LinkNode1, &LinkNode2, &LinkKinds}) a->ReDim(1, LinkCount);
    for (int i = 1; i < n; ++i) {
        LinkNames(i) = links[size_t(i - 1)].name;
        LinkKinds(i) = kLinkPipe;
        LinkNode1(i) = i;
        LinkNode2(i) = i + 1;
    }
    DetermineSections();
    ASSERT_EQ(Model->Sections().Count(), 1);
    EXPECT_EQ(Model->Sections().Item(1)->Nodes().Count(), n);
}

TEST(InCollection, AbsentOrEmptyKeysAreFalse) {
    KeyedCollection<std::string> c;
    c.Add("A", "A");
    EXPECT_TRUE(InCollection("a", c));
    EXPECT_FALSE(InCollection("B", c));
    EXPECT_FALSE(InCollection("", c));
}

}  // namespace
}  // namespace pelmo::test
