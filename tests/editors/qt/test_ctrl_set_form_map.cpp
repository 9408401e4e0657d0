// The rule builder's map pick through the real windows: Edit > Controls, the builder's "..."
// button, a click on the map picture, the editor shown again with the name filled in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

#include "editors/qt/ctrl_set_form.h"
#include "mapedit/control_rule_pick.h"
#include "mapedit/map_interaction.h"
#include "mapedit/qt/map_edit_qt.h"
#include "mapedit/qt/map_edit_window_test_util.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "platform/qt/combo_control.h"

namespace pelmo {
namespace {

class CtrlRuleMapPick : public test::MapEditWindowBase {
protected:
    void TearDown() override {
        UnloadCtrlSetForm();
        MapEditWindowBase::TearDown();
    }
    void Click(QPointF p) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, p, form_->Map->mapToGlobal(p), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(form_->Map, &e);
        }
    }
    // Edit > Controls with `work` done in the editor.
    void Controls(std::function<void(CtrlSetForm&)> work) {
        bool shown = false;
        ModalScript::Push([&shown, work](QDialog* d) {
            auto* form = dynamic_cast<CtrlSetForm*>(d);
            ASSERT_TRUE(form);
            shown = true;
            work(*form);
        });
        Menu("mnuEdit", "mnuEditControls");
        EXPECT_TRUE(shown);
    }
};

TEST_F(CtrlRuleMapPick, AClickOnANodeFillsTheConditionsName) {
    const int32_t node = JunctionCount;  // the last junction
    ASSERT_GE(node, 2);
    Controls([](CtrlSetForm& form) {
        form.cmdWizard->click();
        form.cboItemType[1]->SetText("NODE");
        form.cmdSelect[1]->click();
        EXPECT_FALSE(form.isVisible());
    });
    ASSERT_TRUE(ControlRuleNodePick);
    EXPECT_FALSE(ControlRuleLinkPick);
    std::string name, preview;
    ModalScript::Push([&](QDialog* d) {
        auto* form = dynamic_cast<CtrlSetForm*>(d);
        ASSERT_TRUE(form);
        name = form->cboItemName[1]->Text();
        preview = form->PreviewPlainText();
        form->Cancel->click();
    });
    Click(At(node));
    const std::string expected = CleanString(NodeNames(node), false);
    EXPECT_EQ(name, expected);
    EXPECT_NE(preview.find("IF NODE " + expected + " ABOVE"), std::string::npos) << preview;
    EXPECT_EQ(CurrentNodeIndex, node);
    EXPECT_FALSE(ControlRuleNodePick);
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0);
}

TEST_F(CtrlRuleMapPick, ClosingTheEditorEndsAPickItWaitedFor) {
    // The pick is started, then the editor is opened again from the menu and closed.
    for (bool ok : {false, true}) {
        Controls([](CtrlSetForm& form) {
            form.cmdWizard->click();
            form.cmdSelect[0]->click();
        });
        ASSERT_TRUE(ControlRuleLinkPick);
        Controls([ok](CtrlSetForm& form) {
            EXPECT_TRUE(form.isVisible());
            (ok ? form.OK : form.Cancel)->click();
        });
        EXPECT_FALSE(ControlRuleLinkPick) << ok;
        EXPECT_FALSE(ControlRuleNodePick) << ok;
        // The map's next click is the map's own again.
        CurrentLinkIndex = 0;
        Click((At(LinkNode1(1)) + At(LinkNode2(1))) / 2);
        EXPECT_EQ(CurrentLinkIndex, 0) << ok;
    }
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0);
}

}  // namespace
}  // namespace pelmo
