// A limit typed as the window's message shows it is taken: Edit > Water Quality > Water
// Quality Options (Concentration), a diffusion coefficient of 0.001, which its Single field
// holds as 0.00100000005. Beyond it, as kept, is still refused; the value taken comes back
// from File > Save and the project opened again.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <string>

#include "editor_window_test.h"
#include "editors/qt/quality_forms.h"
#include "model/model_state.h"
#include "platform/qt/modal_script.h"
#include "support/test_env.h"

using namespace pelmo;

namespace {

class LimitsAsKeptTest : public test::EditorWindowTest {
protected:
    void SetUp() override {
        EditorWindowTest::SetUp();
        CopySample("kept");
        StartWorkbench();
        ASSERT_TRUE(main_);
    }
    // The chemical's dialog of the water-quality options, `diffusion` typed in its box and OK
    // pressed (a refusal's message answered when `refused`); false when the dialog stayed
    // open (then closed with Cancel).
    bool TypeDiffusion(const std::string& diffusion, bool refused) {
        bool closed = false;
        OpenFromMenu<QuaOptionsForm>({"mnuEdit", "mnuEditQual"}, "mnuEditQualOptions",
                                     [&](QuaOptionsForm& form) {
                                         ModalScript::Push([&](QDialog* d) {
                                             auto* chemical = dynamic_cast<SpreadOptionsForm*>(d);
                                             ASSERT_TRUE(chemical);
                                             test::TypeOverText(chemical->DiffCoeff, diffusion);
                                             if (refused) ExpectMessage();
                                             chemical->OK->click();
                                             closed = !chemical->isVisible();
                                             if (!closed) chemical->Cancel->click();
                                         });
                                         form.Option1[1]->setChecked(true);
                                         form.OK->click();
                                     });
        return closed;
    }
};

TEST_F(LimitsAsKeptTest, ADiffusionCoefficientOfTheLimitItselfIsTaken) {
    EXPECT_FALSE(TypeDiffusion("0.0010001", true));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("Type a number from 0 to 0.001."), std::string::npos) << messages_[0];
    EXPECT_EQ(messages_[0].find("would become"), std::string::npos) << messages_[0];

    messages_.clear();
    EXPECT_TRUE(TypeDiffusion("0.001", false));
    EXPECT_TRUE(messages_.empty()) << messages_[0];
    EXPECT_EQ(Diffusivity, 0.001f);
    main_->ApplyMenuState("mnuFile");
    main_->Item("mnuFileSave")->trigger();
    EXPECT_FALSE(ProjectModified);
    const int said = ModalScript::UnscriptedCount();
    OpenGivenFile((dir_ / "TOWN.PRO").string());
    EXPECT_EQ(ModalScript::UnscriptedCount(), said) << "the project opened again with a message";
    EXPECT_TRUE(WqiFileLoaded);
    EXPECT_EQ(Diffusivity, 0.001f);
}

}  // namespace
