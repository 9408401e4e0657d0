// What follows a removal or a rename made through the real windows: the information window
// and the failure list that showed the element, the closed supply sections of other pipes,
// the control rules that name what has gone (the questions that name them, what a No
// leaves, Calculate > Start refusing to run on them), and Edit > Remove Area refusing a
// network the program could not open again.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <string>
#include <vector>

#include "calc/qt/reliability_forms.h"
#include "editors/qt/editor_map_test.h"
#include "editors/qt/node_form.h"
#include "map/map_state.h"
#include "map/qt/map_form.h"
#include "mapedit/qt/map_edit_qt.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/object_model.h"
#include "model/reg_settings.h"
#include "model/sections.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "shell/qt/mdi_main.h"
#include "tables/qt/info_form.h"

namespace pelmo {
namespace {

class RemovalWindowTest : public test::EditorMapTest {
protected:
    void TearDown() override {
        UnloadInfoWindow();
        if (frmReliability* f = TheReliabilityForm()) f->close();
        test::EditorMapTest::TearDown();
    }
    QPointF AtNode(const char* name) const { return At(FindNodeIndex(name)); }
    QPointF Middle(const char* link) const {
        const int32_t l = FindLinkIndex(link);
        return (At(LinkNode1(l)) + At(LinkNode2(l))) / 2;
    }
    std::string InfoCell(int32_t col, int32_t row) const {
        frmInfo* info = TheInfoForm();
        return info ? info->Grid1->Text(col, row) : std::string("(no window)");
    }
    // The program started again on the sample whose J13 lies alone between four closable
    // pipes (two supply sections), with the reliability add-in switched on.
    void StartWithTwoSections() {
        ASSERT_NO_FATAL_FAILURE(test::MakeTwoSupplySections(dir_));
        Shell().askSaveChanges = [](bool) { return int32_t(vbNo); };
        main_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MapEditHooksOf() = MapEditHooks();
        ResetMapInteraction();
        Hooks() = ProjectHooks();
        ProjectDialogs() = ProjectWindows();
        Shell() = ShellHooks();
        StartOn(dir_ / "TOWN.PRO");
        form_ = TheMapForm();
        ASSERT_TRUE(form_);
        ASSERT_TRUE(Model);
        ASSERT_EQ(Model->Sections().Count(), 2);
    }
};

// ---------------------------------------------------------------------------------------
// What showed the element

TEST_F(RemovalWindowTest, TheInformationWindowLetsGoOfANodeRemovedFromThePopup) {
    main_->SetPopupsShown(false);
    // The tower shown: a junction removed before it gives it another number, not other values.
    Menu("mnuInfo", "mnuInfoQuickView");
    Click(AtNode("TOWER"));
    ASSERT_EQ(InfoCell(2, 1), "TOWER");
    const std::string level = InfoCell(2, 5);
    Click(AtNode("J27"), Qt::RightButton);  // ends the quick view
    Click(AtNode("J27"), Qt::RightButton);  // the popup
    Answer(vbYes);
    main_->Item("mnuPopRN")->trigger();
    ASSERT_EQ(FindNodeIndex("J27"), 0);
    ASSERT_TRUE(TheInfoForm());
    EXPECT_EQ(InfoCell(2, 1), "TOWER");
    EXPECT_EQ(InfoCell(2, 5), level);
    // The node shown removed from its popup: no values of it stay.
    Menu("mnuInfo", "mnuInfoQuickView");
    Click(AtNode("J26"));
    ASSERT_EQ(InfoCell(2, 1), "J26");
    Click(AtNode("J26"), Qt::RightButton);
    Click(AtNode("J26"), Qt::RightButton);
    Answer(vbYes);
    main_->Item("mnuPopRN")->trigger();
    ASSERT_EQ(FindNodeIndex("J26"), 0);
    ASSERT_TRUE(TheInfoForm());
    EXPECT_EQ(InfoCell(1, 1), "Node Name");
    EXPECT_EQ(InfoCell(2, 1), "");
    EXPECT_EQ(InfoCell(2, 5), "");
}

TEST_F(RemovalWindowTest, TheClosedSectionsOfOtherPipesStayClosedAfterARemoval) {
    ASSERT_NO_FATAL_FAILURE(StartWithTwoSections());
    Menu("mnuReliability", "mnuReliabilitySetSection");
    Click(Middle("P11"));
    ASSERT_EQ(SelectedSectionName, "J13");
    Menu("mnuReliability", "mnuReliabilityCloseSection");
    Menu("mnuReliability", "mnuReliabilitySetSection");  // the mode ends
    ASSERT_EQ(SelectedSections->Count(), 1);
    // A pipe far from the section goes, and with it the node it leaves alone.
    Menu("mnuEdit", "mnuEditLinkDelete");
    Answer(vbYes);
    Click(Middle("P42"));
    ASSERT_EQ(FindLinkIndex("P42"), 0);
    ASSERT_EQ(SelectedSections->Count(), 1);
    EXPECT_EQ(SelectedSections->Item(1)->Label(), "J13");
    // Select Section shows it closed, and the save keeps its pipes closed.
    Menu("mnuReliability", "mnuReliabilitySetSection");
    EXPECT_EQ(SelectedSectionName, "J13");
    main_->ApplyMenuState("mnuReliability");
    EXPECT_TRUE(main_->Item("mnuReliabilityCloseSection")->isChecked());
    Menu("mnuReliability", "mnuReliabilitySetSection");
    Save();
    const std::string stf = File("TOWN.STF");
    for (const char* pipe : {"P10  CLOSED", "P11  CLOSED", "P28  CLOSED", "P33  CLOSED"})
        EXPECT_NE(stf.find(pipe), std::string::npos) << pipe;
}

TEST_F(RemovalWindowTest, AnOpenFailureListLosesAPipeRemovedOnTheMap) {
    ASSERT_NO_FATAL_FAILURE(StartWithTwoSections());
    Menu("mnuReliability", "mnuReliabilitySelect");
    frmReliability* list = TheReliabilityForm();
    ASSERT_TRUE(list);
    const int32_t listed = list->list.Count();  // the sample's own selection
    for (const char* pipe : {"P12", "P05"}) {
        list->cmdAdd->click();
        Click(Middle(pipe));
    }
    ASSERT_EQ(list->list.Count(), listed + 2);
    Menu("mnuEdit", "mnuEditLinkDelete");
    Answer(vbYes);
    Answer(vbYes);  // its rule goes too
    Click(Middle("P12"));
    ASSERT_EQ(FindLinkIndex("P12"), 0);
    ASSERT_EQ(list->list.Count(), listed + 1);
    EXPECT_EQ(list->list.TrimmedName(listed + 1), "P05");
    list->cmdOK->click();
    ASSERT_EQ(ReliabilityItems.UBound(), listed + 1);
    for (int32_t i = 1; i <= ReliabilityItems.UBound(); ++i)
        EXPECT_NE(ReliabilityItems(i).Name.Trimmed(), "P12");
}

// ---------------------------------------------------------------------------------------
// Rules that name what has gone

TEST_F(RemovalWindowTest, TheRemovalQuestionNamesTheRulesAndANoIsToldAndStopsTheCalculation) {
    Menu("mnuEdit", "mnuEditNodeDelete");
    Answer(vbYes);  // Remove Reservoir TOWER ?
    Answer(vbNo);   // the rules stay
    Answer(vbOK);
    Click(AtNode("TOWER"));
    ASSERT_EQ(messages_.size(), 3u);
    EXPECT_EQ(messages_[0], "Remove Reservoir TOWER ?");
    EXPECT_EQ(messages_[1],
              "Do you want to modify the control file?\n\nThe control rules concerned:\n"
              "LINK PUMP1 CLOSED IF NODE TOWER ABOVE 5.5\nLINK PUMP1 OPEN IF NODE TOWER BELOW 1.5");
    EXPECT_EQ(messages_[2],
              "These control rules name an element that is not in the network; a calculation stops on "
              "them until they are changed in Edit > Controls:\n\n"
              "LINK PUMP1 CLOSED IF NODE TOWER ABOVE 5.5   (TOWER)\n"
              "LINK PUMP1 OPEN IF NODE TOWER BELOW 1.5   (TOWER)");
    EXPECT_EQ(FindNodeIndex("TOWER"), 0);
    // Not saved, the files still hold the tower: the calculation runs on them.
    Answer(vbNo);
    ModalScript::Push([](QDialog* d) { d->reject(); });  // the calculation dialog
    Menu("mnuCalc", "mnuCalcStandard");
    EXPECT_EQ(messages_.size(), 4u);
    EXPECT_EQ(ModalScript::Pending(), 0);
    // Saved, Calculate > Start shows the same rules instead of the calculation dialog.
    ProjectModified = true;
    Save();
    Answer(vbOK);
    Menu("mnuCalc", "mnuCalcStandard");
    ASSERT_EQ(messages_.size(), 5u);
    EXPECT_EQ(messages_[4].rfind("The calculation would stop on these control rules", 0), 0u) << messages_[4];
    EXPECT_NE(messages_[4].find("LINK PUMP1 OPEN IF NODE TOWER BELOW 1.5   (TOWER)"), std::string::npos);
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_EQ(AppObject().Status, 1);  // no results
}

// The node Water Quality Options trace from is removed: asked as the rules are, Yes makes the
// analysis None, No keeps the options naming it (the question says the calculation refuses
// them); either way the save writes what the user chose.
TEST_F(RemovalWindowTest, RemovingTheTraceSourceAsksWhetherTheAnalysisBecomesNone) {
    for (const int32_t answer : {vbNo, vbYes}) {
        SCOPED_TRACE(answer == vbYes ? "Yes" : "No");
        const char* node = answer == vbYes ? "J18" : "J19";
        AppObject().Settings().Qualflag = 3;
        TraceNodeName = node;
        TraceNodeIndex = FindNodeIndex(node);
        ASSERT_GT(TraceNodeIndex, 0);
        messages_.clear();
        Menu("mnuEdit", "mnuEditNodeDelete");
        Answer(vbYes);  // Remove Junction ... ?
        Answer(answer);
        Click(AtNode(node));
        ASSERT_EQ(messages_.size(), 2u);
        EXPECT_EQ(messages_[1],
                  "Node " + std::string(node) +
                      " is the trace source of the Water Quality Options. Do you want to modify the "
                      "water quality options? Yes: the analysis becomes None. No: the options keep "
                      "naming node " +
                      node + ", which the calculation refuses until another trace node is chosen.");
        EXPECT_EQ(FindNodeIndex(node), 0);
        EXPECT_EQ(TraceNodeIndex, 0);
        EXPECT_EQ(AppObject().Settings().Qualflag, answer == vbYes ? 0 : 3);
        EXPECT_EQ(TraceNodeName.Trimmed(), answer == vbYes ? "" : node);
        Save();
        const std::string wqi = test::ReadFileBytes(dir_ / "TOWN.WQI");
        EXPECT_NE(wqi.find(answer == vbYes ? "\r\nNONE ;" : "\r\nTRACE J19 ;"), std::string::npos) << wqi;
    }
}

TEST_F(RemovalWindowTest, TheRenameQuestionNamesTheRulesAndANoIsTold) {
    HighlightNodeIndex = FindNodeIndex("TOWER");
    main_->NodePopup_Click();
    OnForm<NodeForm>([this](NodeForm& form) {
        form.NodeName->setText("HILL");
        Answer(vbNo);
        Answer(vbOK);
        form.OK->click();
    });
    main_->Item("mnuPopEN")->trigger();
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0],
              "Do you want to modify the control file?\n\nThe control rules concerned:\n"
              "LINK PUMP1 CLOSED IF NODE TOWER ABOVE 5.5\nLINK PUMP1 OPEN IF NODE TOWER BELOW 1.5");
    EXPECT_EQ(messages_[1].rfind("These control rules name an element that is not in the network", 0), 0u);
    EXPECT_NE(messages_[1].find("LINK PUMP1 CLOSED IF NODE TOWER ABOVE 5.5   (TOWER)"), std::string::npos);
    EXPECT_GT(FindNodeIndex("HILL"), 0);
}

// A rename changes the name in a rule and nothing else of it: not its blanks, not the note
// typed after ";" in the controls editor.
TEST_F(RemovalWindowTest, ARenameChangesOnlyTheNameInsideARule) {
    ControlRules(3).RuleText = "LINK P12 OPEN IF NODE  J14  BELOW 2 ; keep J14 dry";
    HighlightNodeIndex = FindNodeIndex("J14");
    main_->NodePopup_Click();
    OnForm<NodeForm>([this](NodeForm& form) {
        form.NodeName->setText("J14A");
        Answer(vbYes);
        form.OK->click();
    });
    main_->Item("mnuPopEN")->trigger();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(ControlRules(3).RuleText.Trimmed(), "LINK P12 OPEN IF NODE  J14A  BELOW 2 ; keep J14 dry");
}

// ---------------------------------------------------------------------------------------
// Remove Area

// Ctrl+click J01 and J07, Edit > Remove Area > Outside Selection: every pipe would go and the
// program could not open the network again; the removal is refused with why, nothing changes.
TEST_F(RemovalWindowTest, RemoveAreaRefusesANetworkTheProgramCouldNotOpen) {
    const int32_t nodes = NodeCount, links = LinkCount;
    for (const char* node : {"J01", "J07"}) {
        Send(QEvent::MouseButtonPress, AtNode(node), Qt::LeftButton, Qt::ControlModifier);
        Send(QEvent::MouseButtonRelease, AtNode(node), Qt::LeftButton, Qt::ControlModifier);
    }
    ASSERT_EQ(SelectedNodes.Count(), 2);
    Answer(vbOK);
    Menu("mnuEdit", "mnuEditRemoveAreaOut");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("Remove Area would leave nodes without a single pipe"), std::string::npos);
    EXPECT_NE(messages_[0].find("Two or more nodes without pipe(s)."), std::string::npos);
    EXPECT_EQ(NodeCount, nodes);
    EXPECT_EQ(LinkCount, links);
    EXPECT_FALSE(ProjectModified);
    EXPECT_FALSE(RemoveAreaOutside);
    EXPECT_EQ(SelectedNodes.Count(), 2);  // kept, to be changed and tried again
    // Inside the same selection is a removal the program reads back.
    Answer(vbYes);
    Menu("mnuEdit", "mnuEditRemoveAreaIn");
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[1].rfind("Remove Area: remove 2 node(s) and ", 0), 0u) << messages_[1];
    EXPECT_EQ(NodeCount, nodes - 2);
    EXPECT_EQ(FindNodeIndex("J07"), 0);
    Save();
    EXPECT_EQ(File("TOWN.BAS").find("J07"), std::string::npos);
}

// Ctrl+click J01, J02 and J07, Edit > Remove Area > Outside Selection: two pipes would stay,
// but neither the river nor the tower, and the engine calculates no network without a
// reservoir or tank. Refused with why; the files on disk stay as they were.
TEST_F(RemovalWindowTest, RemoveAreaRefusesToLeaveNoReservoirOrTank) {
    const int32_t nodes = NodeCount, links = LinkCount;
    const std::string bas = File("TOWN.BAS");
    for (const char* node : {"J01", "J02", "J07"}) {
        Send(QEvent::MouseButtonPress, AtNode(node), Qt::LeftButton, Qt::ControlModifier);
        Send(QEvent::MouseButtonRelease, AtNode(node), Qt::LeftButton, Qt::ControlModifier);
    }
    ASSERT_EQ(SelectedNodes.Count(), 3);
    Answer(vbOK);
    Menu("mnuEdit", "mnuEditRemoveAreaOut");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(
        messages_[0],
        "Remove Area would leave no reservoir or tank, a network that cannot be calculated: the network "
        "is left as it was.");
    EXPECT_EQ(NodeCount, nodes);
    EXPECT_EQ(LinkCount, links);
    EXPECT_GT(FindNodeIndex("RIVER"), 0);
    EXPECT_GT(FindNodeIndex("TOWER"), 0);
    EXPECT_FALSE(ProjectModified);
    EXPECT_EQ(SelectedNodes.Count(), 3);
    Save();
    EXPECT_EQ(File("TOWN.BAS"), bas);
}

// Nothing selected, Edit > Remove Area > Inside Selection: the status line says the removal
// (not a zoom), the box dragged around J13 zooms nowhere and asks first, naming J13 and its
// four pipes; No keeps them, Yes removes them, and a box holding no node is told.
TEST_F(RemovalWindowTest, RemoveAreaByABoxSaysItselfAndAsksFirst) {
    ASSERT_NO_FATAL_FAILURE(StartWithTwoSections());
    const int32_t nodes = NodeCount, links = LinkCount;
    const MapWindow view = form_->View.requested;
    const QPointF j13 = AtNode("J13");
    auto box = [&](QPointF from, QPointF to) {
        Send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        Send(QEvent::MouseMove, to, Qt::LeftButton);
        EXPECT_EQ(main_->StatusText(), "Remove Area: drag a box around the part of the network to remove...");
        Send(QEvent::MouseButtonRelease, to, Qt::LeftButton);
    };
    const std::string question = "Remove Area: remove 1 node(s) and 4 link(s)?\nJ13, P10, P11, P28, P33";
    for (int32_t answer : {vbNo, vbYes}) {
        SCOPED_TRACE(answer);
        ModalScript::ClearShown();
        Menu("mnuEdit", "mnuEditRemoveAreaIn");
        EXPECT_EQ(main_->StatusText(), "Remove Area: drag a box around the part of the network to remove...");
        Answer(answer);
        box(j13 - QPointF(6, 6), j13 + QPointF(6, 6));
        ASSERT_EQ(ModalScript::Pending(), 0);
        EXPECT_EQ(messages_.back(), question);
        EXPECT_FALSE(RemoveAreaInside);
        EXPECT_EQ(form_->View.requested, view);  // no zoom
        EXPECT_NE(main_->StatusText(), "Fix corner of zoom window");
    }
    EXPECT_EQ(NodeCount, nodes - 1);
    EXPECT_EQ(LinkCount, links - 4);
    EXPECT_EQ(FindNodeIndex("J13"), 0);
    EXPECT_TRUE(ProjectModified);
    Save();
    // A box with no node in it: told, nothing changes.
    Answer(vbOK);
    Menu("mnuEdit", "mnuEditRemoveAreaIn");
    box(j13 - QPointF(6, 6), j13 + QPointF(6, 6));  // where J13 was
    EXPECT_EQ(messages_.back(), "Remove Area finds no node to remove: the network is left as it was.");
    EXPECT_EQ(NodeCount, nodes - 1);
    EXPECT_FALSE(ProjectModified);
    EXPECT_FALSE(RemoveAreaInside);
}

// The question names the control rules that go with what the box holds.
TEST_F(RemovalWindowTest, RemoveAreaNamesTheControlRulesThatGoWithIt) {
    const int32_t p12 = FindLinkIndex("P12");
    ASSERT_GT(p12, 0);
    ASSERT_NE(File("TOWN.STF").find("LINK P12 OPEN"), std::string::npos);
    const QPointF end = At(LinkNode1(p12));
    Menu("mnuEdit", "mnuEditRemoveAreaIn");
    Answer(vbYes);
    Send(QEvent::MouseButtonPress, end - QPointF(4, 4), Qt::LeftButton);
    Send(QEvent::MouseMove, end + QPointF(4, 4), Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, end + QPointF(4, 4), Qt::LeftButton);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("P12"), std::string::npos) << messages_[0];
    EXPECT_NE(messages_[0].find("\nThe 1 control rule(s) naming them are removed with them."),
              std::string::npos)
        << messages_[0];
    EXPECT_EQ(FindLinkIndex("P12"), 0);
    Save();
    EXPECT_EQ(File("TOWN.STF").find("P12"), std::string::npos);
}

// A rectangle that keeps one node only is refused the same way.
TEST_F(RemovalWindowTest, RemoveAreaByARectangleRefusesToLeaveFewerThanTwoNodes) {
    const int32_t nodes = NodeCount;
    Answer(vbOK);
    Menu("mnuEdit", "mnuEditRemoveAreaOut");
    const QPointF j13 = AtNode("J13");
    Send(QEvent::MouseButtonPress, j13 - QPointF(3, 3), Qt::LeftButton);
    Send(QEvent::MouseMove, j13 + QPointF(3, 3), Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, j13 + QPointF(3, 3), Qt::LeftButton);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Remove Area would leave fewer than two nodes: the network is left as it was.");
    EXPECT_EQ(NodeCount, nodes);
    EXPECT_FALSE(RemoveAreaOutside);
}

}  // namespace
}  // namespace pelmo
