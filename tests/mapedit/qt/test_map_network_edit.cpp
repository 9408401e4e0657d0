// Moving and removing, the pipe toolkit and the selection polygon through the real window:
// the sample opened by the real start-up, the Edit menu opened before its items are chosen,
// the toolbar buttons pressed, clicks on the map picture, the questions and name boxes
// answered through ModalScript, File > Save and the bytes on disk, and the real engine run
// on the edited sample.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <sstream>
#include <string>
#include <vector>

#include "calc/results_engine_util.h"
#include "editors/qt/editor_map_test.h"
#include "editors/qt/engine_results.h"
#include "map/map_state.h"
#include "map/qt/map_form.h"
#include "mapedit/qt/map_edit_qt.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/sections.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"

namespace pelmo {
namespace {

class NetworkEditWindowTest : public test::EditorMapTest {
protected:
    void Press(QPointF p, Qt::MouseButton button, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, p, form_->Map->mapToGlobal(p), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), mods);
            QApplication::sendEvent(form_->Map, &e);
        }
    }
    QImage Visible() const { return form_->Edit->VisibleImage(); }
    QPointF AtNode(const char* name) const { return At(FindNodeIndex(name)); }
    QPointF Middle(const char* link) const {
        const int32_t l = FindLinkIndex(link);
        return (At(LinkNode1(l)) + At(LinkNode2(l))) / 2;
    }
    // The next modal dialog is the name box: the text it offered is kept, `answer` typed.
    void Name(const std::string& answer, std::string* offered = nullptr) {
        ModalScript::Push([answer, offered](QDialog* d) {
            auto* box = qobject_cast<QInputDialog*>(d);
            ASSERT_TRUE(box) << "not a name box";
            if (offered) *offered = FromQ(box->textValue());
            box->setTextValue(ToQ(answer));
            box->accept();
        });
    }
    // The saved line of the basic-data file that starts with `head`, "" when none does.
    std::string BasLine(const std::string& head) const {
        std::istringstream in(File("TOWN.BAS"));
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind(head, 0) == 0) return line;
        }
        return "";
    }
    void ExpectTheEngineRuns(int32_t nodes, int32_t links) {
        ASSERT_NO_FATAL_FAILURE(test::RunEngineAndOpenResults(main_, dir_));
        EXPECT_EQ(NodeCount, nodes);
        EXPECT_EQ(LinkCount, links);
    }
};

TEST_F(NetworkEditWindowTest, EditNodeDeleteAsksAndTheSavedNetworkCalculates) {
    const int32_t nodes = NodeCount, links = LinkCount;
    // Answered No: nothing changes.
    Menu("mnuEdit", "mnuEditNodeDelete");
    EXPECT_EQ(main_->StatusText(), "Delete a node...");
    EXPECT_EQ(form_->Map->cursor().shape(), Qt::UpArrowCursor);
    Answer(vbNo);
    Click(AtNode("J26"));
    EXPECT_EQ(messages_, (std::vector<std::string>{"Remove Node J26 ?"}));
    EXPECT_EQ(NodeCount, nodes);
    EXPECT_FALSE(ProjectModified);
    EXPECT_FALSE(RemoveNodeMode);
    // Yes: the dairy goes with its pipe; the map is drawn without it.
    const QPoint where = AtNode("J27").toPoint();
    const QRgb drawn = form_->Imap.pixel(where);
    Menu("mnuEdit", "mnuEditNodeDelete");
    Answer(vbYes);
    Click(AtNode("J27"));
    EXPECT_EQ(messages_.back(), "Remove Node J27 ?");
    EXPECT_EQ(NodeCount, nodes - 1);
    EXPECT_EQ(LinkCount, links - 1);
    EXPECT_EQ(FindNodeIndex("J27"), 0);
    EXPECT_EQ(FindLinkIndex("P42"), 0);
    EXPECT_NE(form_->Imap.pixel(where), drawn);
    EXPECT_TRUE(ProjectModified);
    EXPECT_EQ(form_->Map->cursor().shape(), Qt::ArrowCursor);
    Save();
    EXPECT_EQ(BasLine("J27"), "");
    EXPECT_EQ(BasLine("P42 "), "");
    EXPECT_NE(BasLine("J26"), "");
    EXPECT_EQ(File("TOWN.XY").find("J27"), std::string::npos);
    ExpectTheEngineRuns(nodes - 1, links - 1);
}

TEST_F(NetworkEditWindowTest, EditLinkDeleteTakesTheRulesThatNameThePipe) {
    const int32_t nodes = NodeCount, links = LinkCount;
    ASSERT_NE(File("TOWN.STF").find("LINK P12 OPEN"), std::string::npos);
    Menu("mnuEdit", "mnuEditLinkDelete");
    Answer(vbYes);
    Answer(vbYes);
    Click(Middle("P12"));
    EXPECT_EQ(messages_, (std::vector<std::string>{"Remove Pipe P12?",
                                                   "Do you want to modify the control file?\n\nThe control "
                                                   "rules concerned:\nLINK P12 OPEN AT TIME 6 HOURS"}));
    EXPECT_EQ(LinkCount, links - 1);
    EXPECT_EQ(NodeCount, nodes);  // both ends keep other pipes
    EXPECT_FALSE(RemoveLinkMode);
    for (int32_t i = 1; i <= ControlRules.UBound(); ++i)
        EXPECT_EQ(ControlRules(i).RuleText.str().find("P12 "), std::string::npos);
    Save();
    EXPECT_EQ(BasLine("P12 "), "");
    EXPECT_EQ(File("TOWN.STF").find("P12"), std::string::npos);
    EXPECT_NE(File("TOWN.STF").find("LINK PUMP1 CLOSED IF NODE TOWER ABOVE"), std::string::npos);
    ExpectTheEngineRuns(nodes, links - 1);
}

TEST_F(NetworkEditWindowTest, TheMoveButtonMovesANodeAndTheSaveKeepsItsPlace) {
    main_->ToolbarButton("MoveNode")->trigger();
    EXPECT_TRUE(MoveNodeMode);
    Click(AtNode("J27"));
    EXPECT_EQ(main_->StatusText(), "Show new location...");
    const QPointF to = AtNode("J27") + QPointF(40, 30);
    double x, y;
    form_->MapPointOf(to, x, y);
    Click(to);
    const int32_t j27 = FindNodeIndex("J27");
    EXPECT_NEAR(NodeX(j27), x, 1e-2);
    EXPECT_NEAR(NodeY(j27), y, 1e-2);
    EXPECT_FALSE(MoveNodeMode);
    EXPECT_TRUE(ProjectModified);
    Save();
    std::istringstream xy(File("TOWN.XY"));
    std::string line, name;
    double savedX = 0, savedY = 0;
    while (std::getline(xy, line))
        if (line.rfind("J27 ", 0) == 0) std::istringstream(line) >> name >> savedX >> savedY;
    EXPECT_NEAR(savedX, NodeX(j27), 0.01);
    EXPECT_NEAR(savedY, NodeY(j27), 0.01);
}

// A node that lands elsewhere is a change, which File > Close asks to save; a node picked to
// move and let go with Escape has not moved, and File > Close asks nothing.
TEST_F(NetworkEditWindowTest, OnlyANodeThatMovesMarksTheProjectChanged) {
    const int32_t j13 = FindNodeIndex("J13");
    const double x = NodeX(j13);
    Menu("mnuEdit", "mnuEditNodeMove");
    Click(AtNode("J13"));
    Click(AtNode("J13") + QPointF(30, 20));
    EXPECT_NE(NodeX(j13), x);
    EXPECT_TRUE(ProjectModified);
    Answer(vbCancel);
    Menu("mnuFile", "mnuFileClose");
    EXPECT_EQ(messages_, (std::vector<std::string>{"Do you want to save the changes you made to TOWN.PRO"}));
    ASSERT_EQ(AppObject().Status, 1);
    Save();
    // Picked, then Escape: nothing moved, nothing changed.
    const double savedX = NodeX(j13), savedY = NodeY(j13);
    Menu("mnuEdit", "mnuEditNodeMove");
    Click(AtNode("J13"));
    ASSERT_TRUE(MapModes().MoveNodePicked);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(form_->Map, &escape);
    EXPECT_FALSE(MoveNodeMode);
    EXPECT_EQ(NodeX(j13), savedX);
    EXPECT_EQ(NodeY(j13), savedY);
    ASSERT_FALSE(ProjectModified);
    ModalScript::ClearShown();
    Menu("mnuFile", "mnuFileClose");
    EXPECT_TRUE(ModalScript::Shown().empty());
    EXPECT_EQ(AppObject().Status, 0);
}

TEST_F(NetworkEditWindowTest, EditToolkitPerpendicularPipeThenTheRightButtonEndsIt) {
    Menu("mnuEdit", "mnuEditToolkitPerpend");
    EXPECT_TRUE(main_->Item("mnuEditToolkitPerpend")->isChecked());
    EXPECT_EQ(ToolkitStep, 5);
    EXPECT_EQ(main_->StatusText(), "Indicate pipe");
    EXPECT_EQ(form_->Map->cursor().shape(), Qt::UpArrowCursor);
    // Ctrl with the right button still toggles a pipe into the selection while the tool waits;
    // the next plain click closes that set and is the tool's pick.
    Press(Middle("P22"), Qt::RightButton, Qt::ControlModifier);
    EXPECT_TRUE(InCollection("P22", SelectedLinks));
    EXPECT_EQ(RightClickFinish, 3);
    EXPECT_EQ(ToolkitStep, 5);
    // The reference pipe P01 (J01-J02) is drawn blue.
    Click(Middle("P01"));
    EXPECT_EQ(RightClickFinish, 0);
    EXPECT_EQ(ToolkitStep, 6);
    EXPECT_EQ(SelectedLinks.Count(), 1);
    EXPECT_EQ(form_->Imap.pixel(Middle("P01").toPoint()), qRgb(0, 0, 255));
    EXPECT_EQ(main_->StatusText(), "Select the pipe to be moved");
    // A set toggled now is closed by the next click, which keeps P01 as the reference.
    Press(Middle("P03"), Qt::RightButton, Qt::ControlModifier);
    EXPECT_TRUE(InCollection("P03", SelectedLinks));
    // P22 (J02-J07) turns a quarter counter-clockwise from J02 -> J01: J07 goes south of J02.
    const double x02 = NodeX(FindNodeIndex("J02")), y02 = NodeY(FindNodeIndex("J02"));
    Click(Middle("P22"));
    EXPECT_NEAR(NodeX(FindNodeIndex("J07")), x02, 1e-3);
    EXPECT_NEAR(NodeY(FindNodeIndex("J07")), y02 - 100, 1e-3);
    EXPECT_EQ(ToolkitStep, 5);
    EXPECT_TRUE(ProjectModified);
    Click(AtNode("J13"), Qt::RightButton);
    EXPECT_EQ(ToolkitStep, 0);
    EXPECT_FALSE(main_->Item("mnuEditToolkitPerpend")->isChecked());
    EXPECT_EQ(form_->Map->cursor().shape(), Qt::ArrowCursor);
    // Ctrl-click selects nodes again once the tool has ended.
    Press(AtNode("J13"), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(InCollection("J13", SelectedNodes));
}

TEST_F(NetworkEditWindowTest, EditToolkitSplitPipeAsksForNamesAndTheSplitNetworkCalculates) {
    const int32_t nodes = NodeCount, links = LinkCount;
    main_->ApplyMenuState("mnuEdit");
    EXPECT_TRUE(main_->Item("mnuEditToolkitSplitPipe")->isVisible());
    Menu("mnuEdit", "mnuEditToolkitSplitPipe");
    EXPECT_EQ(ToolkitStep, 7);
    // The pump is no pipe: said why, and the tool waits for a pipe.
    Answer();
    Click(Middle("PUMP1"));
    EXPECT_EQ(messages_.back(), "Only a pipe can be split: Pump PUMP1 is not a pipe.");
    EXPECT_EQ(ToolkitStep, 7);
    // A refused name is said why and offered again as it was typed.
    std::string offered;
    Name("j 5");
    Answer();
    Name("JX", &offered);
    Name("PX");
    Click(Middle("P41"));
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_EQ(offered, "j 5");
    EXPECT_EQ(messages_.back().rfind("Node name \"J 5\" cannot be used", 0), 0u) << messages_.back();
    EXPECT_EQ(ToolkitStep, 0);
    const int32_t jx = FindNodeIndex("JX"), added = FindLinkIndex("PX");
    ASSERT_GT(jx, 0);
    ASSERT_GT(added, 0);
    EXPECT_EQ(NodeZ(jx), float((20 + 45) / 2.0));  // J05 and TOWER
    Save();
    EXPECT_NE(BasLine("JX  0 ;"), "");
    EXPECT_EQ(BasLine("P41 "), "P41 J05 JX 250     90      .1      .5; to the tower");
    EXPECT_EQ(BasLine("PX JX TOWER 250     90      .1     ;"), "PX JX TOWER 250     90      .1     ; ");
    ExpectTheEngineRuns(nodes + 1, links + 1);
}

// The split's new node is refused a name the controls file reads as a word of its own (its
// GLOBAL line would take the node's threshold for every node's), and offered again as typed.
TEST_F(NetworkEditWindowTest, SplitPipeRefusesANameTheControlsFileReadsAsItsOwnWord) {
    Menu("mnuEdit", "mnuEditToolkitSplitPipe");
    std::string offered;
    Name("global");
    Answer();
    Name("GX", &offered);
    Name("PX");
    Click(Middle("P05"));
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_EQ(offered, "global");
    ASSERT_FALSE(messages_.empty());
    EXPECT_EQ(
        messages_.back().rfind("Node name \"GLOBAL\" cannot be used: the controls file reads GLOBAL", 0), 0u)
        << messages_.back();
    EXPECT_EQ(FindNodeIndex("GLOBAL"), 0);
    ASSERT_GT(FindNodeIndex("GX"), 0);
    Save();
    // One GLOBAL line: the threshold of every node.
    const std::string stf = File("TOWN.STF");
    int lines = 0;
    for (std::size_t at = stf.find("\nGLOBAL "); at != std::string::npos; at = stf.find("\nGLOBAL ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1) << stf;
}

// A name with a letter the files cannot hold is refused by name, and the box offers it again
// as it was typed -- not with "?" in its place, which OK would then store.
TEST_F(NetworkEditWindowTest, SplitPipeOffersARefusedNameAsItWasTyped) {
    const QString typed = QString::fromUtf8("N\u01411");  // NŁ1
    Menu("mnuEdit", "mnuEditToolkitSplitPipe");
    QString offered;
    ModalScript::Push([typed](QDialog* d) {
        auto* box = qobject_cast<QInputDialog*>(d);
        ASSERT_TRUE(box) << "not a name box";
        box->setTextValue(typed);
        box->accept();
    });
    Answer();
    ModalScript::Push([&offered](QDialog* d) {
        auto* box = qobject_cast<QInputDialog*>(d);
        ASSERT_TRUE(box) << "not a name box";
        offered = box->textValue();
        box->accept();  // OK on what it offers: refused again
    });
    Answer();
    Name("N1");
    Name("L1");
    Click(Middle("P41"));
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_EQ(offered, typed);
    ASSERT_EQ(messages_.size(), 2u);
    for (const std::string& m : messages_)
        EXPECT_EQ(m.rfind("Node: the character U+0141 cannot be kept in the project's files", 0), 0u) << m;
    EXPECT_EQ(FindNodeIndex("N?1"), 0);
    EXPECT_GT(FindNodeIndex("N1"), 0);
    EXPECT_GT(FindLinkIndex("L1"), 0);
    Save();
    EXPECT_EQ(File("TOWN.BAS").find("N?1"), std::string::npos);
    EXPECT_NE(BasLine("N1  0 ;"), "");
}

TEST_F(NetworkEditWindowTest, TheSelectButtonDrawsAPolygonWhoseNodesTheAreaRemovalTakes) {
    QAction* select = main_->ToolbarButton("Select");
    select->trigger();
    EXPECT_TRUE(select->isChecked());
    EXPECT_TRUE(PolygonDrawing);
    EXPECT_EQ(main_->StatusText(), "Close selection area with right mouse button. Press Ctrl-key for pipes.");
    // Around the lowest row of junctions, J01 .. J05.
    const QPointF a = AtNode("J01") + QPointF(-15, 15), b = AtNode("J05") + QPointF(15, 15),
                  c = AtNode("J05") + QPointF(15, -15), d = AtNode("J01") + QPointF(-15, -15);
    const QImage before = Visible();
    for (QPointF p : {a, b, c, d}) Click(p);
    EXPECT_EQ(DigitizedPointCount, 4);
    EXPECT_NE(Visible(), before);  // the dots and edges drawn so far
    // Ctrl: the pipes with both ends inside.
    Press(AtNode("J13"), Qt::RightButton, Qt::ControlModifier);
    std::vector<std::string> pipes;
    SelectedLinks.ForEach([&pipes](const std::string& s) { pipes.push_back(s); });
    EXPECT_EQ(pipes, (std::vector<std::string>{"P01", "P02", "P03", "P04"}));
    EXPECT_FALSE(select->isChecked());
    EXPECT_FALSE(PolygonDrawing);
    EXPECT_EQ(form_->Edit->Controller().Overlay().Figures().size(), 4u);  // the markers only
    // Again without a key: the nodes, which Edit > Remove Area > Inside then takes away.
    Click(AtNode("J13"), Qt::RightButton);  // ends the link set
    select->trigger();
    for (QPointF p : {a, b, c, d}) Click(p);
    Click(AtNode("J13"), Qt::RightButton);
    EXPECT_EQ(SelectedNodes.Count(), 5);
    const int32_t nodes = NodeCount;
    Answer(vbYes);
    Menu("mnuEdit", "mnuEditRemoveAreaIn");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].rfind("Remove Area: remove 5 node(s) and ", 0), 0u) << messages_[0];
    EXPECT_EQ(NodeCount, nodes - 5);
    EXPECT_EQ(FindNodeIndex("J03"), 0);
    EXPECT_GT(FindNodeIndex("J06"), 0);
}

TEST_F(NetworkEditWindowTest, TheElementPopupsMoveAndRemove) {
    main_->SetPopupsShown(false);
    // The node popup of J27, as a right click on it prepares it.
    CurrentNodeIndex = FindNodeIndex("J27");
    main_->NodePopup_Click();
    Answer(vbNo);
    main_->Item("mnuPopRN")->trigger();
    EXPECT_EQ(messages_, (std::vector<std::string>{"Remove Node J27 ?"}));
    main_->NodePopup_Click();
    main_->Item("mnuPopMN")->trigger();
    EXPECT_TRUE(MapModes().MoveNodePicked);
    const QPointF to = AtNode("J27") + QPointF(-30, 20);
    double x, y;
    form_->MapPointOf(to, x, y);
    Click(to);
    EXPECT_NEAR(NodeX(FindNodeIndex("J27")), x, 1e-2);
    // The link popup's Remove, on P42.
    CurrentLinkIndex = FindLinkIndex("P42");
    main_->LinkPopup_Click();
    Answer(vbYes);
    main_->Item("mnuPopRL")->trigger();
    EXPECT_EQ(messages_.back(), "Remove Checkvalve P42?");
    EXPECT_EQ(FindLinkIndex("P42"), 0);
    EXPECT_EQ(FindNodeIndex("J27"), 0);  // left without links
}

}  // namespace
}  // namespace pelmo
