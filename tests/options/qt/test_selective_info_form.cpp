// Info > Annotation Nodes / Pipes on the sample project: the dialog reached from the menu,
// its boxes ticked, OK, and the flag words of the chosen elements afterwards.
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "editors/qt/editor_window_test.h"
#include "map/map_state.h"
#include "map/qt/map_form.h"
#include "mapedit/map_interaction.h"
#include "mapedit/qt/map_edit_qt.h"
#include "mapedit/qt/selection_form.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "options/qt/selective_info_form.h"
#include "resources/string_table.h"

namespace pelmo::test {
namespace {

// Each test opens the dialog from the menu, and the callback handed to OpenFromMenu works its
// boxes and presses OK or Cancel. The checks after that call read what the dialog leaves behind,
// such as DialogCancelled and the flag words.
class SelectiveInfoFormTest : public EditorWindowTest {
protected:
    // The sample is copied before the workbench starts. The tests address nodes 1 to 3 by number,
    // so a sample with fewer stops here: a fatal failure in SetUp keeps the test body from
    // running.
    void SetUp() override {
        EditorWindowTest::SetUp();
        CopySample("annotation");
        StartWorkbench();
        ASSERT_TRUE(main_);
        ASSERT_TRUE(TheMapForm());
        ASSERT_GE(NodeCount, 3);
    }
    void TearDown() override {
        ResetMapInteraction();
        EditorWindowTest::TearDown();
    }
    static QPushButton* Button(MapOptionsInfo& form, const char* name) {
        return form.findChild<QPushButton*>(name);
    }
};

TEST_F(SelectiveInfoFormTest, SelectedNodesTakeTheTickedValues) {
    for (int32_t i : {1, 3}) SelectedNodes.Add(NodeNames(i), NodeNames(i));
    // Node 2 lies between the two selected nodes and already has a flag, so a store that ran over
    // the range 1 to 3 instead of the selection would show.
    NodeInfoFlags(2) = 0x0001;
    NodeInfoSelectMode = 1;  // whatever the previous opening stored
    OpenFromMenu<MapOptionsInfo>({"mnuInfo"}, "mnuInfoNode", [&](MapOptionsInfo& form) {
        EXPECT_EQ(FromQ(form.windowTitle()), Str(330));
        // A selection ticks the second choice although the stored mode 1 belongs to the first. OK
        // then stores 2, the button's index plus one.
        EXPECT_TRUE(form.Option1[1]->isChecked());
        EXPECT_FALSE(form.Frame1->isVisibleTo(&form));
        // A project without results: the result values cannot be chosen.
        for (int32_t b : {2, 3, 6, 7, 8, 9}) EXPECT_FALSE(form.Check1.at(b)->isEnabled()) << b;
        form.Check1.at(0)->setChecked(true);
        form.Check1.at(4)->setChecked(true);
        Button(form, "OK")->click();
    });
    EXPECT_FALSE(DialogCancelled);
    EXPECT_EQ(NodeInfoSelectMode, 2);
    // Boxes 0 and 4 together give 0x0021. A box's index is not its bit number, since 1 << 4 would
    // be 0x0010.
    EXPECT_EQ(NodeInfoFlags(1), 0x0001 | 0x0020);
    EXPECT_EQ(NodeInfoFlags(3), 0x0001 | 0x0020);
    EXPECT_EQ(NodeInfoFlags(2), 0x0001);  // not selected
}

// With no link selected, OK starts a picking mode: LinkInfoPick goes to 1, a click on a link gives
// it the ticked values, and the right button sets it back to 0.
TEST_F(SelectiveInfoFormTest, PickingByMouseUntilTheRightClick) {
    ASSERT_TRUE(SelectedLinks.Empty());
    OpenFromMenu<MapOptionsInfo>({"mnuInfo"}, "mnuInfoLink", [&](MapOptionsInfo& form) {
        EXPECT_EQ(FromQ(form.windowTitle()), Str(341));
        EXPECT_TRUE(form.Option1[0]->isChecked());
        form.Check1.at(8)->setChecked(true);  // pipe name
        form.Check1.at(3)->setChecked(true);  // length
        Button(form, "OK")->click();
    });
    EXPECT_EQ(LinkInfoSelectMode, 1);
    EXPECT_EQ(MapModes().LinkInfoPick, 1);
    EXPECT_EQ(main_->StatusText(), Str(1307));
    // A click at the middle of link 1 gives it the values.
    const int32_t n1 = FindNodeIndex(LinkNode1Names(1)), n2 = FindNodeIndex(LinkNode2Names(1));
    ASSERT_GT(n1, 0);
    ASSERT_GT(n2, 0);
    TheMapEdit()->MapClickLinkInfo(float((NodeX(n1) + NodeX(n2)) / 2), float((NodeY(n1) + NodeY(n2)) / 2));
    EXPECT_EQ(LinkInfoFlags(1), 0x0200 | 0x0020);
    TheMapEdit()->RightButton();
    EXPECT_EQ(MapModes().LinkInfoPick, 0);
    // Cancel applies nothing.
    OpenFromMenu<MapOptionsInfo>({"mnuInfo"}, "mnuInfoLink", [&](MapOptionsInfo& form) {
        // The box is changed before Cancel, so that an edit leaking out of the dialog would alter
        // link 1's flags or start picking again.
        form.Check1.at(3)->setChecked(false);
        Button(form, "Cancel")->click();
    });
    EXPECT_TRUE(DialogCancelled);
    EXPECT_EQ(MapModes().LinkInfoPick, 0);
    EXPECT_EQ(LinkInfoFlags(1), 0x0200 | 0x0020);
}

TEST_F(SelectiveInfoFormTest, ListWithNothingSelectedAsksForTheElements) {
    ASSERT_TRUE(SelectedNodes.Empty());
    struct Case {
        bool chooseInList;  // OK in the element list, else Cancel
        int32_t expected;   // node 2's flags afterwards
    } cases[] = {{false, 0}, {true, 0x0004}};
    for (const Case& c : cases) {
        NodeInfoFlags(2) = 0;
        bool listShown = false;
        OpenFromMenu<MapOptionsInfo>({"mnuInfo"}, "mnuInfoNode", [&](MapOptionsInfo& form) {
            form.Option1[1]->click();
            form.Check1.at(5)->setChecked(true);  // coordinates
            // The script for the element list is queued before OK is clicked, because that click
            // opens the list as a second modal dialog inside the first. listShown proves that the
            // script ran.
            ModalScript::Push([&](QDialog* d) {
                auto* list = dynamic_cast<frmSelection*>(d);
                ASSERT_TRUE(list);
                listShown = true;
                if (!c.chooseInList) return list->Cancel->click();
                list->LookUpItem(NodeNames(2));
                list->cmdSelect_Click();
                list->OK->click();
            });
            Button(form, "OK")->click();
        });
        EXPECT_TRUE(listShown);
        EXPECT_EQ(DialogCancelled, !c.chooseInList);
        EXPECT_EQ(NodeInfoFlags(2), c.expected) << c.chooseInList;
    }
}

}  // namespace
}  // namespace pelmo::test
