// The link editor (Edit > Link > Modify, Ctrl+L, a click on the link) checks a number as its
// field keeps it: a length, roughness or diameter of 1E-46, or typed with 46 decimals, is a
// Single's 0, which no pipe may have; OK refuses it, saying what it would become, and keeps
// what was typed. What OK takes is saved, opens again without a word and is calculated. A
// comment is kept as the files keep it: one that begins with a blank is refused in its box, and
// a reaction comment of the link's own only beside a rate of its own.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

#include "editor_map_test.h"
#include "editors/link_edit.h"
#include "editors/qt/link_form.h"
#include "engine_results.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "model/name_index.h"
#include "platform/qt/qtext.h"
#include "platform/recording_ui.h"
#include "shell/qt/mdi_main.h"
#include "support/open_project.h"

namespace pelmo {
namespace {

class LinkFormKeptValuesTest : public test::EditorMapTest {
protected:
    // Edit > Link > Modify (Ctrl+L), a click on the middle of the link; the editor to `work`.
    void EditFromMenu(const char* name, std::function<void(LinkForm&)> work) {
        const int32_t link = FindLinkIndex(name);
        ASSERT_GT(link, 0) << name;
        EXPECT_EQ(FromQ(main_->Item("mnuEditLinkModify")->shortcut().toString()), "Ctrl+L");
        PickFromEditMenu<LinkForm>("mnuEditLinkModify", (At(LinkNode1(link)) + At(LinkNode2(link))) / 2,
                                   std::move(work));
    }
};

TEST_F(LinkFormKeptValuesTest, AValueKeptAsZeroIsRefusedAtOkUnderEitherDecimalSymbol) {
    const std::string decimals45(45, '0');
    const char* pipes[] = {"P10", "P11"};
    for (int k = 0; k < 2; ++k) {
        const RegionalSymbols symbols = k == 0 ? test::PointSymbols() : test::CommaSymbols();
        test::ScopedRegional regional(symbols);
        const std::string d = symbols.decimal;
        const std::string tiny = "0" + d + decimals45 + "1";  // 46 decimals
        messages_.clear();
        EditFromMenu(pipes[k], [&](LinkForm& form) {
            // Pasted (the key filters take no "E" typed): refused at once, the box kept.
            for (QLineEdit* box : {form.Lgth, form.Diam}) {
                const QString kept = box->text();
                Answer();
                test::PasteInto(box, "1E-46");
                EXPECT_EQ(box->text(), kept);
            }
            // Typed: refused at OK, the window open on what was typed.
            for (QLineEdit* box : {form.Rc, form.Diam}) {
                const std::string kept = FromQ(box->text());
                test::TypeOverText(box, tiny);
                Answer();
                form.OK->click();
                ASSERT_TRUE(form.isVisible());
                EXPECT_EQ(FromQ(box->text()), tiny);
                test::TypeOverText(box, kept);
            }
            test::TypeOverText(form.Lgth, "2" + d + "5");
            form.OK->click();
            EXPECT_FALSE(form.isVisible());
        });
        ASSERT_EQ(messages_.size(), 4u);
        EXPECT_EQ(messages_[0],
                  "Length: \"1E-46\" would become 0 in its field. Type a number above 0, up to 1000000.");
        EXPECT_EQ(messages_[1],
                  "Diameter: \"1E-46\" would become 0 in its field. Type a number above 0, up to 100000.");
        EXPECT_EQ(messages_[2], "Wall r.c.: \"" + tiny +
                                    "\" would become 0 in its field. Type a number above 0, up to 10000.");
        EXPECT_EQ(messages_[3], "Diameter: \"" + tiny +
                                    "\" would become 0 in its field. Type a number above 0, up to 100000.");
        EXPECT_FLOAT_EQ(LinkLengths(FindLinkIndex(pipes[k])), 2.5f);
    }
    Save();
    const std::string bas = File("TOWN.BAS");
    EXPECT_NE(bas.find("P10 J12 J13 110     2.5     .1"), std::string::npos) << bas;
    EXPECT_NE(bas.find("P11 J13 J14 110     2.5     .1"), std::string::npos) << bas;
    ResetModelState();
    ScopedRecordingUi quiet;
    ASSERT_TRUE(OpenProjectFile((dir_ / "TOWN.PRO").string()));
    EXPECT_TRUE(quiet.messages.empty()) << quiet.AllPrompts();
    ASSERT_NO_FATAL_FAILURE(test::RunEngineAndOpenResults(main_, dir_));
}

// The files take a comment from its first character that is no blank: a comment typed with a
// blank before it is refused at OK in its box (the link's own, and the reaction comments a
// chemical analysis offers), the window open on what was typed; a paste that would begin the
// comment so is refused at once. Typed without it, each is saved and opened again as typed.
TEST_F(LinkFormKeptValuesTest, ACommentBeginningWithABlankIsRefusedInItsBox) {
    ASSERT_EQ(AppObject().Settings().Qualflag, 1);
    EditFromMenu("P10", [&](LinkForm& form) {
        for (QLineEdit* box : {form.Comment, form.BulkCoeffCom, form.WallCoeffCom}) {
            test::TypeOverText(box, " main line");
            Answer();
            form.OK->click();
            ASSERT_TRUE(form.isVisible());
            EXPECT_EQ(FromQ(box->text()), " main line");
            EXPECT_EQ(form.focusWidget(), box);
            test::TypeOverText(box, "main line");
        }
        // Rates of the pipe's own, which the water-quality file keeps with their comments.
        test::TypeOverText(form.BulkCoeff, "-0.25");
        test::TypeOverText(form.WallCoeff, "-0.05");
        Answer();
        test::PasteInto(form.Comment, " pasted");
        EXPECT_EQ(FromQ(form.Comment->text()), "main line");
        form.OK->click();
        EXPECT_FALSE(form.isVisible());
    });
    const std::string why =
        ": a comment cannot begin with a blank: the files keep a comment from its first "
        "character that is no blank. Remove the blank at the start.";
    EXPECT_EQ(messages_, (std::vector<std::string>{"Comment" + why, "Bulk r.c., Comment" + why,
                                                   "Wall coefficient, Comment" + why, "Comment" + why}));
    Save();
    ResetModelState();
    ScopedRecordingUi quiet;
    ASSERT_TRUE(OpenProjectFile((dir_ / "TOWN.PRO").string()));
    EXPECT_TRUE(quiet.messages.empty()) << quiet.AllPrompts();
    EXPECT_EQ(LinkRecords(FindLinkIndex("P10")).Comment.Trimmed(), "main line");
    for (const VArray<ReactionRecord>* table : {&BulkReactions, &WallReactions}) {
        int32_t found = 0;
        for (int32_t i = 1; i <= table->UBound(); ++i)
            if ((*table)(i).ElementName.Trimmed() == "P10") found = i;
        ASSERT_GT(found, 0);
        EXPECT_EQ((*table)(found).Comment.Trimmed(), "main line");
    }
}

// Each reaction record as the model holds it: name, coefficient and comment.
std::string ReactionRecords() {
    std::string text;
    for (const VArray<ReactionRecord>* table : {&BulkReactions, &WallReactions})
        for (int32_t i = 1; i <= table->UBound(); ++i)
            text += (*table)(i).ElementName.Trimmed() + " " + std::to_string((*table)(i).Coefficient) + " " +
                    (*table)(i).Comment.Trimmed() + "\n";
    return text;
}

// The water-quality file keeps a link's own reaction line only for a rate of its own, so a
// link at the global rate keeps no record: a comment of its own typed there is refused in its
// box, the window open on what was typed, and a rate of its own set back to the global one
// drops the record. Each save then succeeds, and the project opens again as it was saved.
TEST_F(LinkFormKeptValuesTest, AReactionCommentIsKeptOnlyBesideARateOfTheLinksOwn) {
    ASSERT_EQ(AppObject().Settings().Qualflag, 1);
    ASSERT_FLOAT_EQ(GlobalBulkCoeff, -0.5f);
    ASSERT_FLOAT_EQ(GlobalWallCoeff, -0.1f);
    // P11 gets rates of its own, which the file keeps with their comments.
    EditFromMenu("P11", [&](LinkForm& form) {
        test::TypeOverText(form.BulkCoeff, "-0.25");
        form.BulkCoeffCom->setText("own rate");
        form.OK->click();
        EXPECT_FALSE(form.isVisible());
    });
    Save();
    EXPECT_NE(File("TOWN.WQI").find("BULK P11              -.25 ; own rate"), std::string::npos)
        << File("TOWN.WQI");

    const std::string why =
        " the water-quality file keeps a reaction comment of the link's own only with a rate of "
        "its own, and ";
    const std::string mend = " is the global rate. Clear the comment, or type a rate of the link's own.";
    struct Case {
        const char* what;
        const char* link;
        bool wall;
        const char* rate;  // typed over the rate box; null: left as shown
        std::string told;
    } cases[] = {
        {"a bulk comment of a link without a record", "P10", false, nullptr,
         "Bulk r.c., Comment:" + why + "-0.5" + mend},
        {"a wall comment of a link without a record", "P10", true, nullptr,
         "Wall coefficient, Comment:" + why + "-0.1" + mend},
        {"a rate of its own set back to the global one", "P11", false, "-0.5",
         "Bulk r.c., Comment:" + why + "-0.5" + mend},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages_.clear();
        EditFromMenu(c.link, [&](LinkForm& form) {
            QLineEdit* rate = c.wall ? form.WallCoeff : form.BulkCoeff;
            QLineEdit* comment = c.wall ? form.WallCoeffCom : form.BulkCoeffCom;
            if (c.rate) test::TypeOverText(rate, c.rate);
            if (comment->text().isEmpty()) test::TypeOverText(comment, "flushed");
            const std::string typed = FromQ(comment->text());
            Answer();
            form.OK->click();
            ASSERT_TRUE(form.isVisible());
            EXPECT_EQ(FromQ(comment->text()), typed);
            EXPECT_EQ(form.focusWidget(), comment);
            // Without the comment the link takes the global rate.
            comment->clear();
            form.OK->click();
            EXPECT_FALSE(form.isVisible());
        });
        EXPECT_EQ(messages_, std::vector<std::string>{c.told});
    }
    EXPECT_EQ(ReactionRecords(), "");
    Save();
    EXPECT_EQ(File("TOWN.WQI").find("BULK P1"), std::string::npos) << File("TOWN.WQI");

    // A rate of its own again, and the project opened again from what was saved.
    EditFromMenu("P10", [&](LinkForm& form) {
        test::TypeOverText(form.WallCoeff, "-0.2");
        test::TypeOverText(form.WallCoeffCom, "lined");
        form.OK->click();
    });
    Save();
    const std::string saved = ReactionRecords();
    EXPECT_EQ(saved, "P10 -0.200000 lined\n");
    ResetModelState();
    ScopedRecordingUi quiet;
    ASSERT_TRUE(OpenProjectFile((dir_ / "TOWN.PRO").string()));
    EXPECT_TRUE(quiet.messages.empty()) << quiet.AllPrompts();
    EXPECT_EQ(ReactionRecords(), saved);
    const LinkFields p11 = LinkFieldsOf(FindLinkIndex("P11"));
    EXPECT_EQ(p11.bulk, "-0.5");
    EXPECT_EQ(p11.bulkComment, "");
}

}  // namespace
}  // namespace pelmo
