// The comment boxes of the node editor (Edit > Node > Edit and a click on the node) and of
// Edit > Water Quality > Options with its chemical settings. The files keep a comment from its
// first character that is no blank, so a comment typed with a blank before it is refused at
// OK, naming its box, the window open on what was typed and the box in focus; typed without
// it, each comment is saved and opens again as typed.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <functional>
#include <string>
#include <vector>

#include "editor_map_test.h"
#include "editors/qt/node_form.h"
#include "editors/qt/quality_forms.h"
#include "map/qt/map_form.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "model/name_index.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/recording_ui.h"
#include "shell/qt/mdi_main.h"
#include "support/open_project.h"

namespace pelmo {
namespace {

const std::string kWhy =
    ": a comment cannot begin with a blank: the files keep a comment from its first character that is no "
    "blank. Remove the blank at the start.";

// Types " <text>" into the box, clicks OK and expects the refusal that names `caption`, the
// window open on what was typed and the box in focus; then types the text without the blank.
template <class Form>
void RefusedThenTyped(Form& form, QPushButton* ok, QLineEdit* box, const std::string& text,
                      const std::string& caption, std::vector<std::string>& messages) {
    SCOPED_TRACE(caption);
    messages.clear();
    box->setFocus();
    test::TypeOverText(box, " " + text);
    test::PushMessageAnswer(messages);
    ok->click();
    ASSERT_TRUE(form.isVisible());
    EXPECT_EQ(messages, std::vector<std::string>{caption + kWhy});
    EXPECT_EQ(FromQ(box->text()), " " + text);
    EXPECT_EQ(form.focusWidget(), box);
    test::TypeOverText(box, text);
}

std::string TextOf(const std::string& text) {
    return text;
}
template <class Fixed>
std::string TextOf(const Fixed& text) {
    return std::string(text.str());
}

// The comment of the node's first record in the table, "(none)" without one.
template <class Record, class Name>
std::string FirstComment(const VArray<Record>& table, Name name, const char* node) {
    for (int32_t i = 1; i <= table.UBound(); ++i)
        if ((table(i).*name).Trimmed() == node) return TrimBlanks(TextOf(table(i).Comment));
    return "(none)";
}

class CommentBoxesTest : public test::EditorMapTest {
protected:
    // Edit > Node > Edit, then a click on the node; the editor handed to `work`.
    void EditNode(const char* name, std::function<void(NodeForm&)> work) {
        const int32_t node = FindNodeIndex(name);
        ASSERT_GT(node, 0) << name;
        PickFromEditMenu<NodeForm>("mnuEditNodeModify", At(node), std::move(work));
    }
    // Opens the project again from what was saved, without a word.
    void Reopen() {
        ResetModelState();
        ScopedRecordingUi quiet;
        ASSERT_TRUE(OpenProjectFile((dir_ / "TOWN.PRO").string()));
        EXPECT_TRUE(quiet.messages.empty()) << quiet.AllPrompts();
    }
};

TEST_F(CommentBoxesTest, ANodesCommentsAreRefusedWithABlankBeforeThemAndKeptWithout) {
    ASSERT_EQ(AppObject().Settings().Qualflag, 1);
    struct Case {
        const char* node;
        QLineEdit* NodeForm::*box;
        QLineEdit* NodeForm::*value;  // the value the comment stands beside, given one
        const char* typed;
        std::string caption;
    } cases[] = {
        {"J02", &NodeForm::Comment, nullptr, "", "Comment"},
        {"J02", &NodeForm::IniQuaCom, &NodeForm::IniQua, "0.3", "Initial concentration, Comment"},
        {"J02", &NodeForm::SourceConcCom, &NodeForm::SourceConc, "0.5", "Concentration at source, Comment"},
        {"TOWER", &NodeForm::Comment, nullptr, "", "Comment"},
        {"TOWER", &NodeForm::TankRcoefCom, &NodeForm::TankRcoef, "-0.2",
         "Tank reaction coefficient, Comment"},
    };
    for (const Case& c : cases) {
        EditNode(c.node, [&](NodeForm& form) {
            if (c.value) test::TypeOverText(form.*c.value, c.typed);
            RefusedThenTyped(form, form.OK, form.*c.box, "note", c.caption, messages_);
            // The tab of a refused box on a tab is the one shown.
            if (c.value) {
                EXPECT_TRUE(form.tabKnoop->currentWidget()->isAncestorOf(form.*c.box));
            }
            form.OK->click();
            EXPECT_FALSE(form.isVisible());
        });
    }
    Save();
    Reopen();
    EXPECT_EQ(NodeDemands(1, FindNodeIndex("J02")).Comment.Trimmed(), "note");
    EXPECT_EQ(Tanks(TankCount).NodeName.Trimmed(), "TOWER");
    EXPECT_EQ(Tanks(TankCount).Comment.Trimmed(), "note");
    EXPECT_EQ(FirstComment(InitialQualities, &InitialQuality::NodeName, "J02"), "note");
    EXPECT_EQ(FirstComment(QualitySources, &QualitySource::NodeName, "J02"), "note");
    EXPECT_EQ(FirstComment(TankReactions, &ReactionRecord::ElementName, "TOWER"), "note");
}

// A comment typed beside an initial quality of 0 on a node without a record of its own: the
// record is made with it (an initial 0 calculates as none), saved and shown again. A source
// comment beside a concentration of 0, and a reservoir's reaction comment beside an empty rate
// box (the global rate), have no line of the file to go to: refused, naming the box and why,
// the window open on what was typed; with a value typed beside them they are kept.
TEST_F(CommentBoxesTest, AQualityCommentIsKeptBesideAnInitialZeroAndRefusedWhereNoLineWouldKeepIt) {
    ASSERT_EQ(AppObject().Settings().Qualflag, 1);
    ASSERT_EQ(FirstComment(InitialQualities, &InitialQuality::NodeName, "J03"), "(none)");
    ASSERT_EQ(FirstComment(QualitySources, &QualitySource::NodeName, "J03"), "(none)");
    EditNode("J03", [&](NodeForm& form) {
        EXPECT_EQ(FromQ(form.IniQua->text()), "0");
        test::TypeOverText(form.IniQuaCom, "starts clean");
        form.OK->click();
        EXPECT_FALSE(form.isVisible());
    });
    struct Refused {
        const char* node;
        QLineEdit* NodeForm::*value;
        const char* shown;  // what the value's box holds, kept
        QLineEdit* NodeForm::*box;
        const char* comment;
        const char* why;  // from the message, after the box's caption
        const char* typed;
    } refused[] = {
        {"J03", &NodeForm::SourceConc, "0", &NodeForm::SourceConcCom, "dosing planned",
         "Concentration at source, Comment: the water-quality file keeps this comment only on a source line",
         "0.5"},
        {"TOWER", &NodeForm::TankRcoef, "", &NodeForm::TankRcoefCom, "global rate",
         "Tank reaction coefficient, Comment: the water-quality file keeps a reaction comment of the "
         "reservoir "
         "only with a rate of its own",
         "0"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.comment);
        messages_.clear();
        EditNode(c.node, [&](NodeForm& form) {
            test::TypeOverText(form.*c.value, c.shown);
            test::TypeOverText(form.*c.box, c.comment);
            Answer();
            form.OK->click();
            ASSERT_TRUE(form.isVisible());
            ASSERT_EQ(messages_.size(), 1u);
            EXPECT_EQ(messages_[0].rfind(c.why, 0), 0u) << messages_[0];
            EXPECT_EQ(FromQ((form.*c.value)->text()), c.shown);
            EXPECT_EQ(FromQ((form.*c.box)->text()), c.comment);
            EXPECT_EQ(form.focusWidget(), form.*c.box);
            test::TypeOverText(form.*c.value, c.typed);
            form.OK->click();
            EXPECT_FALSE(form.isVisible());
        });
        EXPECT_EQ(messages_.size(), 1u);
    }
    Save();
    // The program started again on what was saved.
    main_.reset();
    StartOn(dir_ / "TOWN.PRO");
    form_ = TheMapForm();
    ASSERT_TRUE(form_);
    EXPECT_EQ(FirstComment(InitialQualities, &InitialQuality::NodeName, "J03"), "starts clean");
    EXPECT_EQ(FirstComment(QualitySources, &QualitySource::NodeName, "J03"), "dosing planned");
    EXPECT_EQ(FirstComment(TankReactions, &ReactionRecord::ElementName, "TOWER"), "global rate");
    // Shown again beside the values as stored.
    EditNode("J03", [&](NodeForm& form) {
        EXPECT_EQ(FromQ(form.IniQua->text()), "0");
        EXPECT_EQ(FromQ(form.IniQuaCom->text()), "starts clean");
        EXPECT_EQ(FromQ(form.SourceConc->text()), "0.5");
        EXPECT_EQ(FromQ(form.SourceConcCom->text()), "dosing planned");
        form.Cancel->click();
    });
    EXPECT_EQ(shown_, 4);
}

TEST_F(CommentBoxesTest, TheWaterQualityCommentsAreRefusedWithABlankBeforeThemAndKeptWithout) {
    int32_t chemicalShown = 0;
    main_->ApplyMenuState("mnuEdit");
    main_->ApplyMenuState("mnuEditQual");
    OnForm<QuaOptionsForm>([&](QuaOptionsForm& form) {
        ASSERT_TRUE(form.Option1[1]->isChecked());
        RefusedThenTyped(form, form.OK, form.CommentBox, "decay", "Comment", messages_);
        // The chemical's settings follow OK on a concentration.
        ModalScript::Push([&](QDialog* d) {
            auto* chemical = dynamic_cast<SpreadOptionsForm*>(d);
            ASSERT_TRUE(chemical);
            ++chemicalShown;
            const std::pair<QLineEdit*, const char*> boxes[] = {
                {chemical->ChemTextCom, "Name of chemical, Comment"},
                {chemical->GlBulkCoeffCom, "Over-all bulk reaction coefficient, Comment"},
                {chemical->GlWallCoeffCom, "Over-all wall reaction coefficient, Comment"},
                {chemical->DCoeffCom, "Diffusion coefficient, Comment"},
                {chemical->MaxConcCom, "Limiting Potential, Comment"}};
            for (const auto& [box, caption] : boxes)
                RefusedThenTyped(*chemical, chemical->OK, box, std::string("on ") + caption, caption,
                                 messages_);
            chemical->OK->click();
            EXPECT_FALSE(chemical->isVisible());
        });
        form.OK->click();
        EXPECT_FALSE(form.isVisible());
    });
    main_->Item("mnuEditQualOptions")->trigger();
    EXPECT_EQ(chemicalShown, 1);
    Save();
    Reopen();
    EXPECT_EQ(QualityOptionsComment, "on Name of chemical, Comment");
    EXPECT_EQ(GlobalBulkComment, "on Over-all bulk reaction coefficient, Comment");
    EXPECT_EQ(GlobalWallComment, "on Over-all wall reaction coefficient, Comment");
    EXPECT_EQ(DiffusivityComment, "on Diffusion coefficient, Comment");
    EXPECT_EQ(LimitingPotentialComment, "on Limiting Potential, Comment");
}

}  // namespace
}  // namespace pelmo
