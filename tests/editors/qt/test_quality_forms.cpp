// Edit > Water quality > Options and Concentration patterns the way a user reaches them.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

#include "calc/results_engine_util.h"
#include "editor_window_test.h"
#include "editors/qt/quality_forms.h"
#include "files/project.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "platform/clipboard.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qt_ui.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "platform/regional.h"
#include "shell/project_commands.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/startup_qt.h"
#include "shell/shell_test_util.h"

using namespace pelmo;
namespace fs = std::filesystem;

namespace {

// Fixture for the quality dialogs. A test acts on an open form inside the callback it passes to
// Open, and checks the stored model values after Open has returned, because the form's OK or
// Cancel decides what reaches them.
class QualityFormsTest : public test::EditorWindowTest {
protected:
    // The sample files are copied before the workbench starts, so the project is in place when the
    // menus are first used.
    void SetUp() override {
        EditorWindowTest::SetUp();
        CopySample("quality");
        StartWorkbench();
    }
    // Form is the dialog class the callback receives; item names the last menu entry below Edit >
    // quality, so the tests differ only in that entry.
    template <class Form>
    void Open(const char* item, std::function<void(Form&)> work) {
        OpenFromMenu<Form>({"mnuEdit", "mnuEditQual"}, item, work);
    }
};

// The index in Option1 is not the stored flag: button 1 stands for Qualflag 1, button 2 for 3 and
// button 3 for 2. This test covers button 2 with its node lookup, first refused and then accepted.
TEST_F(QualityFormsTest, TraceSourceIsLookedUpAndStored) {
    ASSERT_EQ(AppObject().Settings().Qualflag, 1);
    Open<QuaOptionsForm>("mnuEditQualOptions", [this](QuaOptionsForm& form) {
        EXPECT_TRUE(form.Option1[1]->isChecked());
        EXPECT_EQ(FromQ(form.CommentBox->text()), "chlorine decay");
        EXPECT_FALSE(form.NodeBox->isEnabled());
        ASSERT_GE(form.NodeBox->count(), 1);
        EXPECT_EQ(FromQ(form.NodeBox->itemText(0)), "RIVER");
        form.Option1[2]->setChecked(true);
        EXPECT_TRUE(form.NodeBox->isEnabled());
        form.NodeBox->setEditText("lake");
        // Announced before the click, since the message comes up while click() is still running;
        // its text is checked through messages_ once the form is gone.
        ExpectMessage();
        form.OK->click();
        EXPECT_TRUE(form.isVisible());
        // Case and surrounding blanks do not matter to the lookup: " river " finds RIVER, and the
        // form closes.
        form.NodeBox->setEditText(" river ");
        form.OK->click();
        EXPECT_FALSE(form.isVisible());
    });
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Node name does not exist.");
    EXPECT_EQ(AppObject().Settings().Qualflag, 3);
    // The stored name is the node's own spelling, upper-cased and padded with blanks, not the text
    // typed. The index has to point at the same node, hence the second check through NodeNames.
    EXPECT_EQ(TraceNodeName.str(), "RIVER           ");
    EXPECT_EQ(TrimBlanks(NodeNames(TraceNodeIndex)), "RIVER");
    EXPECT_FALSE(DialogCancelled);
    EXPECT_TRUE(ProjectModified);
}

// Three passes through the options form: one without the chemical dialog, one that cancels it, and
// one that accepts it. They show which values belong to the outer form and which to the inner one.
TEST_F(QualityFormsTest, ConcentrationOpensTheChemicalSettings) {
    // Cancelled chemical settings keep their values; the analysis becomes a chemical one.
    Open<QuaOptionsForm>("mnuEditQualOptions", [](QuaOptionsForm& form) {
        form.Option1[3]->setChecked(true);
        form.OK->click();
    });
    // Button 3 is stored as 2, which moves the flag off the sample's 1; the later check for 1
    // therefore proves a real change.
    EXPECT_EQ(AppObject().Settings().Qualflag, 2);
    const float bulk = GlobalBulkCoeff;
    Open<QuaOptionsForm>("mnuEditQualOptions", [](QuaOptionsForm& form) {
        EXPECT_TRUE(form.Option1[3]->isChecked());
        form.Option1[1]->setChecked(true);
        form.CommentBox->setText("typed here");
        // The script is queued before OK is clicked because the chemical dialog opens inside that
        // click, and the click returns only after the script has closed it.
        ModalScript::Push([](QDialog* d) {
            auto* chemical = dynamic_cast<SpreadOptionsForm*>(d);
            ASSERT_TRUE(chemical);
            // The comment typed in the options form is already shown in the chemical dialog,
            // before anything is stored.
            EXPECT_EQ(FromQ(chemical->ChemTextCom->text()), "typed here");
            chemical->GlBulkCoeff->setText("-2");
            chemical->Cancel->click();
        });
        form.OK->click();
    });
    // Cancelling the inner dialog drops only its own edits: the bulk coefficient of -2 is lost,
    // while the outer form's analysis choice and comment are stored.
    EXPECT_EQ(AppObject().Settings().Qualflag, 1);
    EXPECT_FLOAT_EQ(GlobalBulkCoeff, bulk);
    EXPECT_EQ(QualityOptionsComment, "typed here");

    Open<QuaOptionsForm>("mnuEditQualOptions", [](QuaOptionsForm& form) {
        ModalScript::Push([](QDialog* d) {
            auto* chemical = dynamic_cast<SpreadOptionsForm*>(d);
            ASSERT_TRUE(chemical);
            chemical->GlWallCoeff->setText("1e-3");
            // An emptied limit is legal and is stored as -99 rather than as zero, as checked
            // below.
            chemical->MaxConc->setText("");
            chemical->ChemTextCom->setText("from the chemical");
            chemical->OK->click();
        });
        form.OK->click();
    });
    EXPECT_FLOAT_EQ(GlobalWallCoeff, 0.001f);
    EXPECT_FLOAT_EQ(LimitingPotential, -99);
    // When both dialogs are accepted, the comment edited in the chemical dialog replaces the one
    // carried over from the options form.
    EXPECT_EQ(QualityOptionsComment, "from the chemical");
}

// Grid columns are the pattern number, then the multipliers, then the comment. Three multipliers
// make 1 + 3 + 1 = 5 columns, and multiplier s sits in column s + 1. Text takes the column first,
// then the row, with row 0 as the heading.
TEST_F(QualityFormsTest, ConcentrationPatternsOkAndCancel) {
    ConcPatternCount = 1;
    ConcPatternNumbers.ReDim(1, 11);
    ConcPatternLengths.ReDim(1, 11);
    ConcPatternComments.ReDim(1, 11);
    // The second dimension ends at the longest pattern's length, here 3; the check after Cancel
    // reads that bound back.
    ConcPatternValues.ReDim(0, 11, 0, 3);
    ConcPatternNumbers(1) = 4;
    ConcPatternLengths(1) = 3;
    for (int32_t s = 1; s <= 3; ++s) ConcPatternValues(1, s) = float(s);
    // With a step of 15 and unit 1, the second multiplier, in column 3, is headed 00:15.
    PatternTimeStep = 15;
    PatternTimeUnit = 1;

    Open<ConcFactForm>("mnuEditConcPatterns", [](ConcFactForm& form) {
        EXPECT_EQ(form.Grid1->MaxCols(), 5);
        EXPECT_EQ(form.Grid1->MaxRows(), 11);
        EXPECT_EQ(form.Grid1->Text(3, 0), "00:15");
        EXPECT_EQ(form.Grid1->Text(4, 1), "3.000");
        // Deleting one column and adding two gives 5 - 1 + 2 = 6, so Cancel has both a lost
        // multiplier and a widened table to undo.
        form.DelColumn->click();
        form.AddColumn->click();
        form.AddColumn->click();
        EXPECT_EQ(form.Grid1->MaxCols(), 6);
        form.Cancel->click();
    });
    EXPECT_EQ(ConcPatternValues.UBound(2), 3);
    EXPECT_FLOAT_EQ(ConcPatternValues(1, 3), 3);  // the removed column's multiplier is back
    EXPECT_TRUE(DialogCancelled);

    Open<ConcFactForm>("mnuEditConcPatterns", [](ConcFactForm& form) {
        // Widens the grid to four multipliers, which moves the comment from column 5 to column 6.
        form.AddColumn->click();
        SpreadGrid* g = form.Grid1;
        for (auto [col, text] : {std::pair{1, "6"}, {2, "1"}, {3, "2"}, {4, "3"}, {5, "4"}, {6, "new"}}) {
            g->SetActiveCell(col, 2);
            ASSERT_TRUE(g->CommitUserText(col, 2, text));
        }
        form.OK->click();
    });
    // The filled second row becomes pattern 2 with length 4; its last multiplier was typed in
    // column 5 and lands at index 4.
    EXPECT_EQ(ConcPatternCount, 2);
    EXPECT_EQ(ConcPatternLengths(2), 4);
    EXPECT_FLOAT_EQ(ConcPatternValues(2, 4), 4);
    EXPECT_EQ(ConcPatternComments(2).Trimmed(), "new");
    EXPECT_FALSE(DialogCancelled);
}

// Ctrl+V in the chemical settings' number boxes and in the concentration-pattern grid, under
// either decimal symbol, the numbers pasted in the other notation: read as pasted, saved to
// TOWN.WQI and read back; a pasted word is refused saying why, in a box and in a grid cell.
TEST_F(QualityFormsTest, PastesInTheNumberBoxesAndTheGridAreReadAsPastedOrRefusedWithWhy) {
    // The flag picks the regional decimal symbol, and the pasted texts use the opposite one. The
    // last two members are the expected file text, which has a decimal point in both cases, no
    // zero before it, and a two-digit pattern number: "0,5" is saved as ".5".
    struct Case {
        bool comma;
        const char *bulk, *multiplier;
        float bulkValue, multiplierValue;
        const char *bulkLine, *patternLine;
    } cases[] = {
        {true, "-1.5", "2.25", -1.5f, 2.25f, "GLOBAL BULK -1.5", "07    2.25 "},
        {false, "-0,75", "0,5", -0.75f, 0.5f, "GLOBAL BULK -.75", "07    .5 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comma ? "decimal comma" : "decimal point");
        // Lives to the end of the pass, so pasting, saving and reading back all happen under the
        // same symbols.
        test::ScopedRegionalOfOpenProject regional(c.comma ? test::CommaSymbols() : test::PointSymbols());
        // Messages pile up across passes; without clearing, the count of two further down would
        // fail on the second one.
        messages_.clear();
        Open<QuaOptionsForm>("mnuEditQualOptions", [&](QuaOptionsForm& form) {
            ModalScript::Push([&](QDialog* d) {
                auto* chemical = dynamic_cast<SpreadOptionsForm*>(d);
                ASSERT_TRUE(chemical);
                // Goes through the keyboard path instead of setText, so the box's own paste
                // handling runs. Character 22 is what Ctrl+V produces, and selecting everything
                // first makes the paste replace the old number.
                auto paste = [](QLineEdit* box, const char* text) {
                    QGuiApplication::clipboard()->setText(text);
                    box->setFocus();
                    box->selectAll();
                    test::SendKey(box, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
                };
                ExpectMessage();
                paste(chemical->GlBulkCoeff, "fluoride");
                // A pasted word is refused at once and does not stay in the box, whereas a pasted
                // number keeps the notation it was pasted in.
                EXPECT_NE(FromQ(chemical->GlBulkCoeff->text()), "fluoride");
                paste(chemical->GlBulkCoeff, c.bulk);
                EXPECT_EQ(FromQ(chemical->GlBulkCoeff->text()), c.bulk);
                chemical->OK->click();
                EXPECT_FALSE(chemical->isVisible());
            });
            form.Option1[1]->setChecked(true);
            form.OK->click();
        });
        EXPECT_FLOAT_EQ(GlobalBulkCoeff, c.bulkValue);
        Open<ConcFactForm>("mnuEditConcPatterns", [&](ConcFactForm& form) {
            SpreadGrid* g = form.Grid1;
            // Three columns are the least that hold a number, one multiplier and a comment; the
            // paste below needs column 2 to be a multiplier.
            if (g->MaxCols() < 3) form.AddColumn->click();
            g->setFocus();
            g->SetActiveCell(1, 1);
            const std::string before = g->Text(2, 1);
            ExpectMessage();
            // The tab splits the text over two cells: "7" goes to column 1 and the word to column
            // 2. The good cell is taken even though its neighbour is refused and keeps its earlier
            // text.
            Clipboard().SetText("7\tfluoride\r\n");
            test::SendKey(g, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
            EXPECT_EQ(g->Text(1, 1), "7");
            EXPECT_EQ(g->Text(2, 1), before);
            Clipboard().SetText(c.multiplier);
            g->SetActiveCell(2, 1);
            test::SendKey(g, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
            form.OK->click();
            EXPECT_FALSE(form.isVisible());
        });
        // One message from the bulk box and one from the grid, in that order; the valid pastes and
        // both OK clicks add none.
        ASSERT_EQ(messages_.size(), 2u);
        EXPECT_EQ(messages_[0],
                  "Over-all bulk reaction coefficient: \"fluoride\" is not a number. Type a number from "
                  "-1000000 to "
                  "1000000.");
        EXPECT_EQ(messages_[1],
                  "Pasted cells not taken: 1. The first, in row 1, column 2: \"fluoride\" is not a number. "
                  "Type a number from -1E+10 to 1E+10.");
        EXPECT_FLOAT_EQ(ConcPatternNumbers(1), 7);
        EXPECT_FLOAT_EQ(ConcPatternValues(1, 1), c.multiplierValue);
        // The menu state is applied before triggering because a disabled QAction ignores
        // trigger().
        main_->ApplyMenuState("mnuFile");
        main_->Item("mnuFileSave")->trigger();
        const std::string wqi = test::ReadFileBytes(dir_ / "TOWN.WQI");
        for (const char* line : {c.bulkLine, c.patternLine})
            EXPECT_NE(wqi.find(line), std::string::npos) << line << "\n" << wqi;
        // Reopening loads the values from disk, so the checks after it test the reading of the
        // file and not what the dialogs left in memory.
        OpenGivenFile((dir_ / "TOWN.PRO").string());
        EXPECT_FLOAT_EQ(GlobalBulkCoeff, c.bulkValue);
        EXPECT_FLOAT_EQ(ConcPatternValues(1, 1), c.multiplierValue);
    }
}

// Typed text is judged at OK, unlike a paste: the dialog stays open with the bad text kept and
// selected. Each case then types a correction, saves and looks for it in the file.
TEST_F(QualityFormsTest, ChemicalSettingsRefuseWhatIsNoNumberAndKeepWhatWasTyped) {
    // The box member is the object name by which the line edit is found. The value 1e39 is a
    // well-formed number outside the limits, so its message gives only the range, without "is not
    // a number".
    struct Case {
        const char* decimal;
        const char* box;
        const char* typed;  // as keys
        const char* message;
        const char* saved;  // the file's line once corrected
    } cases[] = {
        {".", "GlBulkCoeff", "-0.5-0.7",
         "Over-all bulk reaction coefficient: \"-0.5-0.7\" is not a number. Type a number from -1000000 to "
         "1000000.",
         "GLOBAL BULK -.5"},
        {",", "GlBulkCoeff", "-0.5-0.7",
         "Over-all bulk reaction coefficient: \"-0.5-0.7\" is not a number. Type a number from -1000000 to "
         "1000000.",
         "GLOBAL BULK -.5"},
        {".", "GlWallCoeff", "1e39",
         "Over-all wall reaction coefficient: Type a number from -1000000 to 1000000.", "GLOBAL WALL -.5"},
        {",", "MaxConc", "1.2.3",
         "Limiting Potential: \"1.2.3\" is not read as a number: type it without digit grouping and with one "
         "decimal mark (\",\", or a point or comma). Type a number from 0 to 1000000.",
         "LIMITING POTENTIAL  2.5"},
    };
    // Switch is called directly in this test, so the symbols found at the start are kept for
    // putting back after the loop.
    const RegionalSymbols saved = Regional();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed + " under " + c.decimal);
        // The second symbol is the opposite of the decimal one, so point and comma do not both get
        // the same role.
        test::ScopedRegionalOfOpenProject::Switch(
            {c.decimal, std::string(c.decimal) == "," ? "." : ",", c.decimal, ","});
        messages_.clear();
        Open<QuaOptionsForm>("mnuEditQualOptions", [this, &c](QuaOptionsForm& form) {
            ModalScript::Push([this, &c](QDialog* d) {
                auto* chemical = dynamic_cast<SpreadOptionsForm*>(d);
                ASSERT_TRUE(chemical);
                auto* box = chemical->findChild<QLineEdit*>(c.box);
                ASSERT_TRUE(box);
                box->setFocus();
                // Ctrl+A selects what the box holds; the keys typed replace it.
                QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, "\x01");
                // sendEvent delivers immediately and does not take ownership, which lets this one
                // stack event be sent again for the correction.
                QApplication::sendEvent(box, &selectAll);
                EXPECT_EQ(box->selectedText(), box->text());
                for (const char* k = c.typed; *k; ++k) Key(box, KeyOf(*k), QString(QChar(*k)));
                const QString typed = box->text();
                ExpectMessage();
                chemical->OK->click();
                EXPECT_TRUE(chemical->isVisible());
                EXPECT_EQ(box->text(), typed);
                // The refused text is selected as a whole, so a user can type straight over it.
                EXPECT_EQ(box->selectedText(), typed);
                QApplication::sendEvent(box, &selectAll);
                // The correction is typed with a point even where the decimal symbol is a comma;
                // both are read as the same value, and -0.5 is saved as -.5.
                for (char k : std::string(std::string(c.box) == "MaxConc" ? "2.5" : "-0.5"))
                    Key(box, KeyOf(k), QString(QChar(k)));
                chemical->OK->click();
                EXPECT_FALSE(chemical->isVisible());
            });
            form.Option1[1]->setChecked(true);
            form.OK->click();
        });
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0], c.message);
        EXPECT_EQ(ModalScript::UnscriptedCount(), 0);
        main_->ApplyMenuState("mnuFile");
        main_->Item("mnuFileSave")->trigger();
        // Saving clears the modified flag, so this also shows that the save went through.
        EXPECT_FALSE(ProjectModified);
        const std::string wqi = test::ReadFileBytes(dir_ / "TOWN.WQI");
        EXPECT_NE(wqi.find(c.saved), std::string::npos) << wqi;
    }
    test::ScopedRegionalOfOpenProject::Switch(saved);
}

// The name of the chemical is one word of the water-quality file's analysis line: a name the
// file would read as another analysis (two words, NONE, AGE, TRACE, CHEMICAL) or as no name
// at all (a comment, a number, a head) is refused at OK with why, the box keeping what was
// typed; Cancel, Escape or the close box then store no name, and the saved file is as it was.
TEST_F(QualityFormsTest, TheChemicalIsANameTheFileGivesBackAsTheChemical) {
    const char* refused[] = {"FREE CHLORINE", "AGE",   "none", "Trace", "CHEMICAL",
                             "CL;2",          "NA.CL", "[X",   "A,B"};
    // A way of leaving the dialog after a refusal; the name only labels the failure trace.
    struct Way {
        const char* name;
        std::function<void(SpreadOptionsForm&)> leave;
    };
    const Way ways[] = {
        {"Cancel", [](SpreadOptionsForm& f) { f.Cancel->click(); }},
        {"Escape", [](SpreadOptionsForm& f) { Key(f.focusWidget() ? f.focusWidget() : &f, Qt::Key_Escape); }},
        {"close box", [](SpreadOptionsForm& f) { f.close(); }},
    };
    // Taken before any dialog opens. Saving after a refusal must reproduce these bytes exactly,
    // which would expose any trace of the refused name or of other rewritten settings.
    const std::string wqi = test::ReadFileBytes(dir_ / "TOWN.WQI");
    ASSERT_EQ(ChemicalName, "CHLORINE");
    int way = 0;
    for (const char* name : refused) {
        // The nine names take the three ways in rotation, so each way is used three times: the
        // first name leaves by Cancel, the second by Escape, the third by the close box, the
        // fourth by Cancel again.
        const Way& leave = ways[way++ % 3];
        SCOPED_TRACE(std::string(name) + ", then " + leave.name);
        messages_.clear();
        Open<QuaOptionsForm>("mnuEditQualOptions", [this, name, &leave](QuaOptionsForm& form) {
            ModalScript::Push([this, name, &leave](QDialog* d) {
                auto* chemical = dynamic_cast<SpreadOptionsForm*>(d);
                ASSERT_TRUE(chemical);
                test::TypeOverText(chemical->ChemText, name);
                ExpectMessage();
                chemical->OK->click();
                EXPECT_TRUE(chemical->isVisible());
                EXPECT_EQ(FromQ(chemical->ChemText->text()), name);
                leave.leave(*chemical);
                EXPECT_FALSE(chemical->isVisible());
            });
            // No option button is set first: the sample already has the chemical analysis
            // selected, so OK leads straight to the chemical dialog.
            form.OK->click();
        });
        ASSERT_EQ(messages_.size(), 1u);
        // Searching backwards from position 0 matches only at the start of the message; the reason
        // that follows differs from name to name and is left unchecked.
        EXPECT_EQ(messages_[0].rfind("Name of chemical \"" + std::string(name) + "\" cannot be used", 0), 0u)
            << messages_[0];
        EXPECT_EQ(ChemicalName, "CHLORINE");
        EXPECT_EQ(AppObject().Settings().Qualflag, 1);
        main_->ApplyMenuState("mnuFile");
        main_->Item("mnuFileSave")->trigger();
        EXPECT_FALSE(ProjectModified);
        EXPECT_EQ(test::ReadFileBytes(dir_ / "TOWN.WQI"), wqi);
    }
    // A name taken is kept as the file gives it back: upper-cased.
    Open<QuaOptionsForm>("mnuEditQualOptions", [](QuaOptionsForm& form) {
        ModalScript::Push([](QDialog* d) {
            auto* chemical = dynamic_cast<SpreadOptionsForm*>(d);
            ASSERT_TRUE(chemical);
            // The underscore keeps this a single word, which is why it passes where "FREE
            // CHLORINE" was refused.
            test::TypeOverText(chemical->ChemText, "free_chlorine");
            chemical->OK->click();
            EXPECT_FALSE(chemical->isVisible());
        });
        form.OK->click();
    });
    main_->ApplyMenuState("mnuFile");
    main_->Item("mnuFileSave")->trigger();
    EXPECT_FALSE(ProjectModified);
    EXPECT_EQ(ChemicalName, "FREE_CHLORINE");
    // The line breaks on both sides pin the whole line: the name, then the sample's untouched
    // comment after the semicolon.
    EXPECT_NE(test::ReadFileBytes(dir_ / "TOWN.WQI").find("\r\nFREE_CHLORINE ; chlorine decay\r\n"),
              std::string::npos);
    // Reading the file again must give both the name and the chemical analysis, flag 1; a name
    // mistaken for another analysis would change the flag.
    OpenGivenFile((dir_ / "TOWN.PRO").string());
    EXPECT_EQ(AppObject().Settings().Qualflag, 1);
    EXPECT_EQ(ChemicalName, "FREE_CHLORINE");
}

}  // namespace
