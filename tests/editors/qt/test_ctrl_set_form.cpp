// Edit > Controls the way a user reaches it: the Edit menu, the rule grid typed into through
// its cell editor, the builder and its preview, the map pick, OK or Cancel; the rules stored
// are the ones the controls file keeps and the engine obeys.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolTip>
#include <cmath>

#include "calc/results_engine_util.h"
#include "calc/results_file.h"
#include "calc/results_readers.h"
#include "editor_window_test.h"
#include "editors/qt/ctrl_set_form.h"
#include "files/section_io.h"
#include "engine_results.h"
#include "mapedit/control_rule_pick.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "model/name_index.h"
#include "platform/clipboard.h"
#include "platform/qt/combo_control.h"
#include "platform/qt/spread_grid.h"
#include "platform/regional.h"
#include "shell/project_commands.h"
#include "support/arriving_text.h"

using namespace pelmo;
namespace fs = std::filesystem;

namespace {

class CtrlSetFormTest : public test::EditorWindowTest {
protected:
    void SetUp() override {
        EditorWindowTest::SetUp();
        CopySample("controls");
    }
    void TearDown() override {
        SetRegional({".", ",", ".", ","});
        EditorWindowTest::TearDown();
    }
    void OpenEditor(std::function<void(CtrlSetForm&)> work) {
        OpenFromMenu<CtrlSetForm>({"mnuEdit"}, "mnuEditControls", work);
    }
    // Types into a cell through its editor, key by key, and ends the editing with Enter.
    // Types into a cell through its editor, key by key, ends the editing with Enter and lets
    // the cell show the rule as it is kept.
    static void Type(SpreadGrid* grid, int32_t col, int32_t row, const std::string& text) {
        TypeKeys(grid, col, row, text);
        OpenEditorOf(grid);
    }
    static void TypeInPreview(QTextEdit* preview, const std::string& text) {
        preview->setFocus();
        for (char c : text) Key(preview, KeyOf(c), QString(QChar(c)));
    }
    static std::string Rule(int32_t i) { return ControlRules(i).RuleText.Trimmed(); }
};

TEST_F(CtrlSetFormTest, RuleWrittenInTheEditorIsSavedAndObeyedByTheEngine) {
    StartWorkbench();
    ASSERT_TRUE(main_);
    ASSERT_EQ(ControlRules.UBound(), 3);
    OpenEditor([](CtrlSetForm& form) {
        SpreadGrid* grid = form.Grid1;
        EXPECT_EQ(form.windowTitle().toStdString(), "Controls");
        EXPECT_EQ(grid->MaxRows(), 15);
        EXPECT_EQ(grid->Text(1, 0), "settings");
        EXPECT_EQ(grid->Text(2, 0), "Comment");
        EXPECT_EQ(grid->Text(0, 5), "No.5");
        EXPECT_EQ(grid->Text(0, 12), "No. 12");
        EXPECT_EQ(grid->Text(1, 1), "LINK PUMP1 CLOSED IF NODE TOWER ABOVE 5.5");
        EXPECT_EQ(grid->Text(2, 3), "morning");
        EXPECT_TRUE(form.fraWizard->isHidden());
        Type(grid, 1, 4, "link p21 closed at time 3");
        Type(grid, 2, 4, "main off");
        EXPECT_EQ(grid->Text(1, 4), "LINK P21 CLOSED AT TIME 3");
        form.OK->click();
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0);
    ASSERT_EQ(ControlRules.UBound(), 4);
    EXPECT_EQ(Rule(4), "LINK P21 CLOSED AT TIME 3");
    EXPECT_EQ(ControlRules(4).Comment.Trimmed(), "main off");
    EXPECT_FLOAT_EQ(LastControlTime, 6);
    EXPECT_TRUE(ProjectModified);
    EXPECT_FALSE(DialogCancelled);
    EXPECT_NE(main_->StatusText(), "Modify controls file...");

    // File > Save, then the engine on the saved project.
    main_->ApplyMenuState("mnuFile");
    main_->Item("mnuFileSave")->trigger();
    EXPECT_FALSE(ProjectModified);
    EXPECT_NE(test::ReadFileBytes(dir_ / "TOWN.STF").find("LINK P21 CLOSED AT TIME  3"), std::string::npos)
        << test::ReadFileBytes(dir_ / "TOWN.STF");
    ASSERT_NO_FATAL_FAILURE(test::RunEngineAndOpenResults(main_, dir_));
    const int32_t p21 = FindLinkIndex("P21");
    ASSERT_GT(p21, 0);
    // The main from the pump carries water until the rule shuts it at 03:00.
    VArray<float> before(1, LinkCount), after(1, LinkCount);
    ReadLinkStepValues(2, 2, before);
    ReadLinkStepValues(2, 3, after);
    EXPECT_GT(std::fabs(before(p21)), 1e-3);
    EXPECT_NEAR(after(p21), 0, 1e-6) << test::ReadFileBytes(dir_ / "$");
    VArray<int32_t> status(1, LinkCount);
    ReadLinkStatus(2, status);
    EXPECT_EQ(status(p21), kStatusOpen);
    ReadLinkStatus(3, status);
    EXPECT_EQ(status(p21), kStatusClosed);
}

TEST_F(CtrlSetFormTest, OkStoresTheRowsInOrderAndTheLargestRuleTime) {
    StartWorkbench();
    ASSERT_TRUE(main_);
    PeriodControl = 1;
    SkipNullPeriods = 0;
    OpenEditor([](CtrlSetForm& form) {
        SpreadGrid* grid = form.Grid1;
        EXPECT_TRUE(form.chkPeriodCtrl->isChecked());
        EXPECT_TRUE(form.chkSkipNull->isEnabled());
        grid->ClearText(1, 1, 2, grid->MaxRows());
        Type(grid, 1, 1, "LINK P01 OPEN AT TIME 2 DAY");
        Type(grid, 1, 3, "LINK P02 CLOSED AT TIME 30 HOURS");
        Type(grid, 2, 3, "with its rule");
        Type(grid, 1, 7, "LINK P03 OPEN IF NODE J01 BELOW 2");
        // Skip-null keeps its mark while the periodic option is off.
        form.chkSkipNull->click();
        form.chkPeriodCtrl->click();
        EXPECT_FALSE(form.chkSkipNull->isEnabled());
        EXPECT_TRUE(form.chkSkipNull->isChecked());
        form.OK->click();
    });
    ASSERT_EQ(ControlRules.UBound(), 3);
    EXPECT_EQ(Rule(1), "LINK P01 OPEN AT TIME 2 DAY");
    EXPECT_EQ(Rule(2), "LINK P02 CLOSED AT TIME 30 HOURS");
    EXPECT_EQ(ControlRules(2).Comment.Trimmed(), "with its rule");
    EXPECT_EQ(Rule(3), "LINK P03 OPEN IF NODE J01 BELOW 2");
    EXPECT_FLOAT_EQ(LastControlTime, 48);
    EXPECT_EQ(PeriodControl, 0);
    EXPECT_EQ(SkipNullPeriods, 1);

    // An empty grid leaves no rules.
    ProjectModified = false;
    OpenEditor([](CtrlSetForm& form) {
        form.Grid1->ClearText(1, 1, 2, form.Grid1->MaxRows());
        form.OK->click();
    });
    EXPECT_EQ(ControlRules.UBound(), 0);
    EXPECT_FLOAT_EQ(LastControlTime, 0);
    EXPECT_TRUE(ProjectModified);
}

TEST_F(CtrlSetFormTest, FailingRowBlocksOkAndCancelKeepsEverything) {
    StartWorkbench();
    ASSERT_TRUE(main_);
    LastControlTime = 6;
    OpenEditor([this](CtrlSetForm& form) {
        SpreadGrid* grid = form.Grid1;
        // Leaving a rule cell checks it and shows the refusal; the cell is edited again.
        ExpectMessage();
        Type(grid, 1, 6, "LINK NOPIPE OPEN AT TIME 2");
        ASSERT_EQ(messages_.size(), 1u);
        // The message names the row and the rule.
        EXPECT_EQ(messages_[0], "Row 6: LINK NOPIPE OPEN AT TIME 2\nPipe name does not exist");
        EXPECT_EQ(grid->ActiveRow(), 6);
        EXPECT_TRUE(OpenEditorOf(grid));
        grid->setFocus();
        // OK refuses the same row and keeps the window open, nothing stored.
        ExpectMessage();
        form.OK->click();
        EXPECT_TRUE(form.isVisible());
        ASSERT_EQ(messages_.size(), 2u);
        EXPECT_EQ(grid->ActiveRow(), 6);
        EXPECT_EQ(ControlRules.UBound(), 3);
        form.chkPeriodCtrl->click();
        form.Cancel->click();
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_TRUE(DialogCancelled);
    EXPECT_EQ(ControlRules.UBound(), 3);
    EXPECT_EQ(Rule(3), "LINK P12 OPEN AT TIME 6 HOURS");
    EXPECT_EQ(PeriodControl, 0);
    EXPECT_FLOAT_EQ(LastControlTime, 6);
}

// Two rules pasted into a rule cell being edited go into two rows, as a paste into the grid
// does, rather than being joined into one text; a rule that is refused names its row.
TEST_F(CtrlSetFormTest, LinesPastedIntoACellBeingEditedFillOneRowEach) {
    StartWorkbench();
    ASSERT_TRUE(main_);
    OpenEditor([this](CtrlSetForm& form) {
        SpreadGrid* grid = form.Grid1;
        TypeKeys(grid, 1, 4, "link", false);
        QLineEdit* editor = OpenEditorOf(grid);
        ASSERT_TRUE(editor);
        test::SetClipboardText("LINK P12 CLOSED AT TIME 8 HOURS\r\nLINK NOPIPE OPEN AT TIME 9 HOURS\r\n");
        test::SendKey(editor, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
        OpenEditorOf(grid);
        EXPECT_EQ(grid->Text(1, 4), "LINK P12 CLOSED AT TIME 8 HOURS");
        EXPECT_EQ(grid->Text(1, 5), "LINK NOPIPE OPEN AT TIME 9 HOURS");
        ExpectMessage();
        form.OK->click();
        EXPECT_TRUE(form.isVisible());
        form.Cancel->click();
    });
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Row 5: LINK NOPIPE OPEN AT TIME 9 HOURS\nPipe name does not exist");
    EXPECT_EQ(ControlRules.UBound(), 3);
}

TEST_F(CtrlSetFormTest, TypingUsesTheRegionalDecimalSymbol) {
    SetRegional({",", ".", ",", "."});
    StartWorkbench();
    ASSERT_TRUE(main_);
    OpenEditor([](CtrlSetForm& form) {
        Type(form.Grid1, 1, 4, "link p01 2.5 at time 1.5");
        EXPECT_EQ(form.Grid1->Text(1, 4), "LINK P01 2,5 AT TIME 1,5");
        form.OK->click();
    });
    EXPECT_EQ(Rule(4), "LINK P01 2,5 AT TIME 1,5");
    EXPECT_FLOAT_EQ(LastControlTime, 6);
    // The file keeps the point form.
    main_->ApplyMenuState("mnuFile");
    main_->Item("mnuFileSave")->trigger();
    EXPECT_NE(test::ReadFileBytes(dir_ / "TOWN.STF").find("LINK P01  2.5 AT TIME  1.5"), std::string::npos)
        << test::ReadFileBytes(dir_ / "TOWN.STF");
}

// A rule pasted with its numbers in the other notation (a point under a decimal comma, a
// comma under a point) keeps them as pasted: shown in the user's notation once the cell is
// left, written to TOWN.STF with points, the same rule after the project is opened again.
TEST_F(CtrlSetFormTest, APastedRuleKeepsItsNumbersUnderEitherSymbol) {
    StartWorkbench();
    ASSERT_TRUE(main_);
    struct Case {
        bool comma;
        const char *pasted, *kept, *written;
        float lastTime;
    } cases[] = {
        {true, "LINK PRV1 30.5 AT TIME 8.5 HOURS", "LINK PRV1 30,5 AT TIME 8,5 HOURS",
         "LINK PRV1  30.5 AT TIME  8.5 HOURS", 8.5f},
        {false, "LINK PRV1 1,5 AT TIME 9,5 HOURS", "LINK PRV1 1.5 AT TIME 9.5 HOURS",
         "LINK PRV1  1.5 AT TIME  9.5 HOURS", 9.5f},
        {true, "LINK PUMP1 CLOSED IF NODE TOWER ABOVE 4.25", "LINK PUMP1 CLOSED IF NODE TOWER ABOVE 4,25",
         "LINK PUMP1 CLOSED IF NODE TOWER ABOVE  4.25", 9.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted);
        test::ScopedRegional regional(c.comma ? test::CommaSymbols() : test::PointSymbols());
        const int32_t row = ControlRules.UBound() + 1;
        OpenEditor([&](CtrlSetForm& form) {
            SpreadGrid* grid = form.Grid1;
            grid->setFocus();
            grid->SetActiveCell(1, row);
            Clipboard().SetText(std::string(c.pasted) + "\r\n");
            test::SendKey(grid, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
            EXPECT_EQ(grid->Text(1, row), c.pasted);
            form.OK->click();
            EXPECT_FALSE(form.isVisible());
        });
        ASSERT_EQ(ControlRules.UBound(), row);
        EXPECT_EQ(Rule(row), c.kept);
        EXPECT_FLOAT_EQ(LastControlTime, c.lastTime);
        main_->ApplyMenuState("mnuFile");
        main_->Item("mnuFileSave")->trigger();
        const std::string stf = test::ReadFileBytes(dir_ / "TOWN.STF");
        EXPECT_NE(stf.find(c.written), std::string::npos) << stf;
        OpenGivenFile((dir_ / "TOWN.PRO").string());
        ASSERT_EQ(ControlRules.UBound(), row);
        EXPECT_EQ(Rule(row), c.kept);
    }
    // Typed into the cell, a mark that also groups digits here stays as typed (so that "1.250"
    // can be told from 1,25); the cell shows the rule as it is kept once it is left.
    test::ScopedRegional comma(test::CommaSymbols());
    OpenEditor([](CtrlSetForm& form) {
        Clipboard().SetText("LINK PRV1 22.5 AT TIME 1.5\r\n");
        form.Grid1->setFocus();
        form.Grid1->SetActiveCell(1, 8);
        test::SendKey(form.Grid1, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
        Type(form.Grid1, 1, 8, "link prv1 22.5 at time 2.5");
        EXPECT_EQ(form.Grid1->Text(1, 8), "LINK PRV1 22,5 AT TIME 2,5");
        form.Cancel->click();
    });
}

TEST_F(CtrlSetFormTest, NumberTheControlsFileCannotHoldNeverReachesFileSave) {
    StartWorkbench();
    ASSERT_TRUE(main_);
    struct Case {
        const char* rule;
        const char* message;
    } cases[] = {
        {"link prv1 1e400 at time 6",
         "Row 4: LINK PRV1 1E400 AT TIME 6\n\"1E400\" is too large a number. Enter CLOSED, OPEN or value"},
        {"link pump1 closed if node tower above 1e400",
         "Row 4: LINK PUMP1 CLOSED IF NODE TOWER ABOVE 1E400\n\"1E400\" is too large a number. Enter a "
         "number."},
        {"if node tower below 1e14 then link prv1 1e14",
         "Row 4: IF NODE TOWER BELOW 1E14 THEN LINK PRV1 1E14\n"
         "Written to the controls file this rule is longer than 60 characters: "
         "IF NODE TOWER BELOW  100000000000000 THEN LINK PRV1  100000000000000"},
    };
    for (const Case& c : cases) {
        messages_.clear();
        OpenEditor([this, &c](CtrlSetForm& form) {
            SpreadGrid* grid = form.Grid1;
            // Refused when the cell is left, with the cell open again on what was typed.
            ExpectMessage();
            Type(grid, 1, 4, c.rule);
            ASSERT_EQ(messages_.size(), 1u) << c.rule;
            EXPECT_EQ(messages_[0], c.message);
            EXPECT_TRUE(OpenEditorOf(grid));
            EXPECT_EQ(grid->ActiveRow(), 4);
            // OK refuses it too; corrected, the rule goes through.
            grid->setFocus();
            ExpectMessage();
            form.OK->click();
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(messages_.size(), 2u);
            Type(grid, 1, 4, "link prv1 40 at time 6");
            form.OK->click();
            EXPECT_FALSE(form.isVisible());
        });
        EXPECT_EQ(ModalScript::UnscriptedCount(), 0) << c.rule;
        ASSERT_EQ(ControlRules.UBound(), 4);
        EXPECT_EQ(Rule(4), "LINK PRV1 40 AT TIME 6");
        main_->ApplyMenuState("mnuFile");
        main_->Item("mnuFileSave")->trigger();
        EXPECT_FALSE(ProjectModified);
        const std::string stf = test::ReadFileBytes(dir_ / "TOWN.STF");
        EXPECT_NE(stf.find("LINK PRV1  40 AT TIME  6"), std::string::npos) << stf;
        EXPECT_EQ(stf.find("1E4"), std::string::npos) << stf;
        EXPECT_EQ(stf.find("INF"), std::string::npos) << stf;
        EXPECT_EQ(stf.find("100000000000000"), std::string::npos) << stf;
        ControlRules.ReDimPreserve(3);
    }
}

TEST_F(CtrlSetFormTest, PercentageWithADecimalCommaIsTakenSavedAndRunByTheEngine) {
    SetRegional({",", ".", ",", "."});
    StartWorkbench();
    ASSERT_TRUE(main_);
    OpenEditor([](CtrlSetForm& form) {
        Type(form.Grid1, 1, 4, "link p12 percentage 0.5 link p11");
        EXPECT_EQ(form.Grid1->Text(1, 4), "LINK P12 PERCENTAGE 0,5 LINK P11");
        form.OK->click();
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0);
    ASSERT_EQ(ControlRules.UBound(), 4);
    EXPECT_EQ(Rule(4), "LINK P12 PERCENTAGE 0,5 LINK P11");
    main_->ApplyMenuState("mnuFile");
    main_->Item("mnuFileSave")->trigger();
    EXPECT_NE(test::ReadFileBytes(dir_ / "TOWN.STF").find("LINK P12 PERCENTAGE  .5 LINK P11"),
              std::string::npos)
        << test::ReadFileBytes(dir_ / "TOWN.STF");
    ASSERT_NO_FATAL_FAILURE(test::RunEngineAndOpenResults(main_, dir_));
    // The pipe carries half a percent of the other's flow, to the run's flow accuracy
    // (0.01 m3/h): 5 % or 0.05 % would lie well outside it.
    VArray<float> flow(1, LinkCount);
    ReadLinkStepValues(2, 0, flow);
    const float q11 = flow(FindLinkIndex("P11")), q12 = flow(FindLinkIndex("P12"));
    ASSERT_GT(std::fabs(q11), 4);
    EXPECT_NEAR(q12, 0.005 * q11, 0.01);
}

TEST_F(CtrlSetFormTest, RowsAreInsertedAndDeletedWithTheQuestion) {
    StartWorkbench();
    ASSERT_TRUE(main_);
    OpenEditor([this](CtrlSetForm& form) {
        SpreadGrid* grid = form.Grid1;
        grid->SetActiveCell(1, 2);
        form.InsertRow->click();
        EXPECT_EQ(grid->MaxRows(), 16);
        EXPECT_EQ(grid->Text(1, 2), "");
        EXPECT_EQ(grid->Text(1, 3), "LINK PUMP1 OPEN IF NODE TOWER BELOW 1.5");
        EXPECT_EQ(grid->Text(0, 16), "No. 16");
        ExpectMessage(vbCancel);
        grid->SetActiveCell(1, 1);
        form.RemoveRow->click();
        EXPECT_EQ(grid->Text(1, 1), "LINK PUMP1 CLOSED IF NODE TOWER ABOVE 5.5");
        // A block of rows goes at once; the row count stays.
        ExpectMessage(vbOK);
        grid->SetSelection(1, 1, 2, 2);
        form.RemoveRow->click();
        EXPECT_EQ(grid->Text(1, 1), "LINK PUMP1 OPEN IF NODE TOWER BELOW 1.5");
        EXPECT_EQ(grid->MaxRows(), 16);
        EXPECT_EQ(grid->ActiveRow(), 1);
        ExpectMessage(vbOK);
        form.RemoveRow->click();
        EXPECT_EQ(grid->Text(1, 1), "LINK P12 OPEN AT TIME 6 HOURS");
        form.OK->click();
    });
    ASSERT_EQ(messages_.size(), 3u);
    EXPECT_EQ(messages_[0], "Do you really wish to delete this row?");
    ASSERT_EQ(ControlRules.UBound(), 1);
    EXPECT_EQ(Rule(1), "LINK P12 OPEN AT TIME 6 HOURS");
}

TEST_F(CtrlSetFormTest, ManyRulesShowNumbersOnTheFirst99RowsOnly) {
    StartWorkbench();
    ASSERT_TRUE(main_);
    ControlRules.ReDim(0, 100);
    for (int32_t i = 1; i <= 100; ++i)
        ControlRules(i).RuleText = "LINK P01 OPEN AT TIME " + std::to_string(i);
    OpenEditor([](CtrlSetForm& form) {
        EXPECT_EQ(form.Grid1->MaxRows(), 112);
        EXPECT_EQ(form.Grid1->Text(0, 99), "No. 99");
        EXPECT_EQ(form.Grid1->Text(0, 100), "");
        EXPECT_EQ(form.Grid1->Text(1, 100), "LINK P01 OPEN AT TIME 100");
        form.Cancel->click();
    });
}

TEST_F(CtrlSetFormTest, BuilderComposesChecksAndInsertsRules) {
    StartWorkbench();
    ASSERT_TRUE(main_);
    OpenEditor([](CtrlSetForm& form) {
        const int hidden = form.height();
        form.cmdWizard->click();
        EXPECT_FALSE(form.fraWizard->isHidden());
        EXPECT_GT(form.height(), hidden);
        // The presets: LINK, the first link, OPEN, IF LINK, ABOVE 0.
        EXPECT_EQ(form.PreviewPlainText(), "LINK P01 OPEN IF LINK P01 ABOVE 0");
        EXPECT_EQ(form.cboItemUnits[1]->Text(), "m3/h");
        EXPECT_FALSE(form.imgWarning->isVisible());

        form.cboItemType[1]->SetText("NODE");
        form.cboItemName[1]->SetText("TOWER");
        form.cboBelowAbove->SetText("BELOW");
        form.txtValue2->setText("2");
        EXPECT_EQ(form.PreviewPlainText(), "LINK P01 OPEN IF NODE TOWER BELOW 2");
        EXPECT_EQ(form.cboItemUnits[1]->Text(), "mwk +ref");
        form.cboItemType[1]->SetText("LINK");
        form.cboItemName[1]->SetText("PRV1");
        EXPECT_EQ(form.cboItemUnits[1]->Text(), "mwk +ref");

        // A name that does not exist is underlined and shows the warning.
        form.cboItemName[0]->SetText("NOPIPE");
        EXPECT_NE(form.PreviewRtfText().find("\\ulwave NOPIPE\\ulnone "), std::string::npos);
        EXPECT_TRUE(form.imgWarning->isVisible());
        form.cmdInsert->click();  // refused: the grid is unchanged
        EXPECT_EQ(form.Grid1->Text(1, 4), "");
        form.cboItemName[0]->SetText("P41");

        // A time rule: the unit list and its last word.
        form.cboIfAt->SetText("AT TIME");
        EXPECT_TRUE(form.cboItemType[1]->isHidden());
        EXPECT_EQ(form.cboItemUnits[1]->ListCount(), 4);
        EXPECT_EQ(form.cboItemUnits[1]->Text(), "HOURS");
        form.cboValue1->SetListIndex(1);
        form.txtValue2->setText("3");
        EXPECT_EQ(form.PreviewPlainText(), "LINK P41 CLOSED AT TIME 3 HOURS");

        // Two inserts land above the active row, in order.
        form.Grid1->SetActiveCell(1, 2);
        form.cmdInsert->click();
        form.cboItemUnits[1]->SetText("MIN");
        form.cmdInsert->click();
        EXPECT_EQ(form.Grid1->Text(1, 2), "LINK P41 CLOSED AT TIME 3 HOURS");
        EXPECT_EQ(form.Grid1->Text(1, 3), "LINK P41 CLOSED AT TIME 3 MIN");
        EXPECT_EQ(form.Grid1->Text(1, 4), "LINK PUMP1 OPEN IF NODE TOWER BELOW 1.5");
        EXPECT_EQ(form.Grid1->ActiveRow(), 4);

        // A tank rule is always a time rule.
        form.cboItemType[0]->SetText("TANK");
        EXPECT_FALSE(form.cboIfAt->isEnabled());
        EXPECT_EQ(form.cboIfAt->Text(), "AT TIME");
        EXPECT_EQ(form.cboValue1->Text(), "0");
        EXPECT_EQ(form.cboItemUnits[0]->Text(), "mwk");
        EXPECT_EQ(form.cboItemName[0]->ListCount(), 2);
        form.txtValue2->setText("6");
        EXPECT_EQ(form.PreviewPlainText(), "TANK RIVER 0 AT TIME 6 HOURS");
        form.OK->click();
    });
    ASSERT_EQ(ControlRules.UBound(), 5);
    EXPECT_EQ(Rule(3), "LINK P41 CLOSED AT TIME 3 MIN");
}

TEST_F(CtrlSetFormTest, RuleLongerThanItsFieldIsNotInsertedCut) {
    StartWorkbench();
    ASSERT_TRUE(main_);
    OpenEditor([](CtrlSetForm& form) {
        form.cmdWizard->click();
        form.txtExample->clear();
        // 65 characters that the checker accepts: the example takes the 60 its cell holds and
        // says so beside itself; the rule cut there is no rule, and is not inserted.
        QToolTip::hideText();
        TypeInPreview(form.txtExample, "if node tower below 1.2345678901234567890123 then link p41 closed");
        EXPECT_EQ(form.txtExample->toPlainText().size(), 60);
        EXPECT_EQ(FromQ(QToolTip::text()), "Example: at most 1 line(s) of 60 characters.");
        form.Grid1->SetActiveCell(1, 4);
        const int32_t rows = form.Grid1->MaxRows();
        form.cmdInsert->click();
        EXPECT_EQ(form.Grid1->MaxRows(), rows);
        EXPECT_EQ(form.Grid1->Text(1, 4), "");
        EXPECT_TRUE(form.imgWarning->isVisible());
        form.Cancel->click();
    });
    EXPECT_EQ(ControlRules.UBound(), 3);
}

TEST_F(CtrlSetFormTest, TypedPreviewIsCheckedAsTheUserTypes) {
    StartWorkbench();
    ASSERT_TRUE(main_);
    OpenEditor([](CtrlSetForm& form) {
        form.cmdWizard->click();
        form.txtExample->clear();
        TypeInPreview(form.txtExample, "link p41 open at time 2 weeks");
        EXPECT_EQ(form.PreviewPlainText(), "LINK p41 OPEN AT TIME 2 weeks");
        EXPECT_NE(form.PreviewRtfText().find("\\ulwave weeks\\ulnone "), std::string::npos);
        EXPECT_TRUE(form.imgWarning->isVisible());
        EXPECT_EQ(form.imgWarning->toolTip().toStdString(), "Enter DAY, HOURS, MIN, SEC or nothing.");
        EXPECT_EQ(form.txtExample->textCursor().position(), 29);
        form.cmdInsert->click();  // refused
        EXPECT_EQ(form.Grid1->Text(1, 4), "");
        // Backspace over the unit: the blank before it stays, the caret after it.
        for (int i = 0; i < 5; ++i) Key(form.txtExample, Qt::Key_Backspace);
        EXPECT_EQ(form.PreviewPlainText(), "LINK p41 OPEN AT TIME 2 ");
        EXPECT_EQ(form.txtExample->textCursor().position(), 24);
        EXPECT_FALSE(form.imgWarning->isVisible());
        TypeInPreview(form.txtExample, "min");
        form.Grid1->SetActiveCell(1, 4);
        form.cmdInsert->click();
        EXPECT_EQ(form.Grid1->Text(1, 4), "LINK p41 OPEN AT TIME 2 min");
        form.OK->click();
    });
    ASSERT_EQ(ControlRules.UBound(), 4);
    EXPECT_EQ(Rule(4), "LINK P41 OPEN AT TIME 2 MIN");
}

TEST_F(CtrlSetFormTest, MapPickFillsTheElementName) {
    StartWorkbench();
    ASSERT_TRUE(main_);
    OpenEditor([](CtrlSetForm& form) {
        form.cmdWizard->click();
        form.cmdSelect[0]->click();
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_TRUE(ControlRuleLinkPick);
    EXPECT_FALSE(ControlRuleNodePick);
    ASSERT_TRUE(ControlRulePickDelivered);
    // The map's click on a link shows the window again with the name filled in.
    bool shown = false;
    ModalScript::Push([&shown](QDialog* d) {
        auto* form = dynamic_cast<CtrlSetForm*>(d);
        ASSERT_TRUE(form);
        shown = true;
        EXPECT_EQ(form->cboItemName[0]->Text(), "P41");
        EXPECT_EQ(form->PreviewPlainText(), "LINK P41 OPEN IF LINK P01 ABOVE 0");
        form->cboItemType[0]->SetText("TANK");
        form->cmdSelect[0]->click();
    });
    CurrentLinkIndex = FindLinkIndex("P41");
    ControlRulePickDelivered();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(ControlRuleLinkPick);
    EXPECT_TRUE(ControlRuleNodePick);
    // A junction picked for a tank rule is refused with a message; the name stays.
    shown = false;
    ExpectMessage();
    ModalScript::Push([&shown](QDialog* d) {
        auto* form = dynamic_cast<CtrlSetForm*>(d);
        ASSERT_TRUE(form);
        shown = true;
        EXPECT_EQ(form->cboItemName[0]->Text(), "RIVER");
        form->Cancel->click();
    });
    CurrentNodeIndex = FindNodeIndex("J01");
    ControlRulePickDelivered();
    EXPECT_TRUE(shown);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Selected item is not a tank!");
    EXPECT_FALSE(ControlRuleNodePick);
    // The window is gone once closed: a late click brings nothing back.
    ControlRulePickDelivered();
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0);

    // Closing the project closes an editor that waits for a pick.
    OpenEditor([](CtrlSetForm& form) {
        form.cmdWizard->click();
        form.cmdSelect[1]->click();
    });
    EXPECT_TRUE(ControlRuleLinkPick);
    main_->ApplyMenuState("mnuFile");
    main_->Item("mnuFileClose")->trigger();
    EXPECT_FALSE(ControlRuleLinkPick);
    ControlRulePickDelivered();
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0);
}

}  // namespace

// A ";" would make the rest of a rule a comment the file does not keep with it: refused in a
// rule cell typed (the key goes nowhere), pasted onto the grid (the cell refused and told)
// and pasted into the cell's editor (refused as the cell is left, the text kept to correct).
// A comment keeps the case it is typed in, as comments read from the file keep theirs.
TEST_F(CtrlSetFormTest, ASemicolonIsRefusedInARuleAndACommentKeepsItsCase) {
    StartWorkbench();
    ASSERT_TRUE(main_);
    OpenEditor([this](CtrlSetForm& form) {
        SpreadGrid* grid = form.Grid1;
        Type(grid, 1, 4, "link p12 closed at time 12 hours;");
        EXPECT_EQ(grid->Text(1, 4), "LINK P12 CLOSED AT TIME 12 HOURS");
        Type(grid, 2, 4, "Closed For Repair; Ask Anna");
        EXPECT_EQ(grid->Text(2, 4), "Closed For Repair; Ask Anna");

        ExpectMessage();
        Clipboard().SetText("LINK P12 CLOSED AT TIME 14 HOURS ; x\r\n");
        grid->setFocus();
        grid->SetActiveCell(1, 5);
        test::SendKey(grid, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
        EXPECT_EQ(grid->Text(1, 5), "");

        TypeKeys(grid, 1, 6, "", false);
        QLineEdit* editor = OpenEditorOf(grid);
        ASSERT_TRUE(editor);
        // The editor's own paste reads the system's clipboard, and is refused as the key is.
        Clipboard().SetText("LINK P12 CLOSED AT TIME 15 HOURS ; y");
        QGuiApplication::clipboard()->setText("LINK P12 CLOSED AT TIME 15 HOURS ; y");
        ExpectMessage();
        test::SendKey(editor, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
        EXPECT_EQ(FromQ(editor->text()), "");
        Key(editor, Qt::Key_Return);
        OpenEditorOf(grid);
        EXPECT_EQ(grid->Text(1, 6), "");
        form.OK->click();
        EXPECT_FALSE(form.isVisible());
    });
    ASSERT_EQ(messages_.size(), 2u);
    for (const std::string& told : messages_)
        EXPECT_NE(told.find("A rule holds no \";\": a comment goes in the Comment column."),
                  std::string::npos)
            << told;
    EXPECT_NE(messages_[0].find("row 5"), std::string::npos) << messages_[0];
    ASSERT_EQ(ControlRules.UBound(), 4);
    EXPECT_EQ(Rule(4), "LINK P12 CLOSED AT TIME 12 HOURS");
    EXPECT_EQ(ControlRules(4).Comment.Trimmed(), "Closed For Repair; Ask Anna");
    main_->ApplyMenuState("mnuFile");
    main_->Item("mnuFileSave")->trigger();
    EXPECT_FALSE(ProjectModified);
    OpenGivenFile((dir_ / "TOWN.PRO").string());
    ASSERT_EQ(ControlRules.UBound(), 4);
    EXPECT_EQ(Rule(4), "LINK P12 CLOSED AT TIME 12 HOURS");
    EXPECT_EQ(ControlRules(4).Comment.Trimmed(), "Closed For Repair; Ask Anna");
    EXPECT_EQ(ControlRules(3).Comment.Trimmed(), "morning");
}

// A number whose one mark is the grouping symbol before three digits may be a thousand times
// more than it looks: refused in a rule as in every number box, under either notation; the
// same mark before fewer digits is the decimal mark, shown in the user's notation.
TEST_F(CtrlSetFormTest, ANumberThatMayBeGroupedIsRefusedInARule) {
    StartWorkbench();
    ASSERT_TRUE(main_);
    struct Case {
        bool comma;
        const char* typed;
        const char* kept;  // nullptr: refused
    } cases[] = {
        {false, "link p11 closed if link p01 above 1,250", nullptr},
        {true, "link p11 closed if link p01 above 1.250", nullptr},
        {false, "link p11 closed if link p01 above 1,25", "LINK P11 CLOSED IF LINK P01 ABOVE 1.25"},
        {true, "link p11 closed if link p01 above 1.25", "LINK P11 CLOSED IF LINK P01 ABOVE 1,25"},
        {false, "link p11 closed if link p01 above 1.250", "LINK P11 CLOSED IF LINK P01 ABOVE 1.250"},
        {true, "link p11 closed if link p01 above 1,250", "LINK P11 CLOSED IF LINK P01 ABOVE 1,250"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        test::ScopedRegional regional(c.comma ? test::CommaSymbols() : test::PointSymbols());
        messages_.clear();
        OpenEditor([&](CtrlSetForm& form) {
            if (!c.kept) ExpectMessage();
            Type(form.Grid1, 1, 4, c.typed);
            if (c.kept) {
                EXPECT_EQ(form.Grid1->Text(1, 4), c.kept);
            }
            if (QLineEdit* editor = OpenEditorOf(form.Grid1)) Key(editor, Qt::Key_Escape);
            form.Cancel->click();
        });
        if (c.kept) {
            EXPECT_TRUE(messages_.empty());
            continue;
        }
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_NE(messages_[0].find("Row 4"), std::string::npos) << messages_[0];
        EXPECT_NE(messages_[0].find(c.comma ? "1.250" : "1,250"), std::string::npos) << messages_[0];
        EXPECT_EQ(ControlRules.UBound(), 3);
    }
}

// OK pressed while a rule cell is still being edited on a text the cell refuses (a pasted
// ";"): the refusal is told, OK is refused, and the cell is edited again on what was typed,
// whether the press moved the focus out of the cell first (a mouse click) or not (a key).
TEST_F(CtrlSetFormTest, APasteTheRuleCellRefusesIsRefusedAtOnceAndOkTakesWhatWasTyped) {
    const std::string typed = "LINK P12 CLOSED AT TIME 12 HOURS";
    for (bool focusFirst : {true, false}) {
        SCOPED_TRACE(focusFirst ? "focus moved to OK" : "OK clicked");
        main_.reset();
        CopySample(focusFirst ? "controls-focus" : "controls-click");
        StartWorkbench();
        ASSERT_TRUE(main_);
        messages_.clear();
        OpenEditor([&](CtrlSetForm& form) {
            SpreadGrid* grid = form.Grid1;
            TypeKeys(grid, 1, 4, "link p12 closed at time 12 hours", false);
            QLineEdit* editor = OpenEditorOf(grid);
            ASSERT_TRUE(editor);
            // The paste is checked as the ";" key is: refused, the editor keeps what was typed.
            QGuiApplication::clipboard()->setText(" ; x");
            ExpectMessage();
            test::SendKey(editor, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
            EXPECT_EQ(FromQ(editor->text()), typed);
            if (focusFirst) {
                form.OK->setFocus();
                QCoreApplication::processEvents();
            }
            form.OK->click();
            EXPECT_FALSE(form.isVisible());
        });
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_NE(messages_[0].find("A rule holds no \";\""), std::string::npos) << messages_[0];
        ASSERT_EQ(ControlRules.UBound(), 4);
        EXPECT_EQ(Rule(4), typed);
        EXPECT_TRUE(ProjectModified);
    }
}

// A comment is kept with its rule: one typed or pasted on a row without a rule, or a paste of
// several lines that spreads past the rules, is refused at OK naming the row and the column,
// the window open on that cell. A character the files cannot hold is refused by the cell,
// typed or pasted, naming it, never kept as "?".
TEST_F(CtrlSetFormTest, ACommentStaysWithItsRuleAndTheCellRefusesWhatTheFilesCannotHold) {
    StartWorkbench();
    ASSERT_TRUE(main_);
    const QString outside = QString("Pump ") + QChar(0x0141) + "odz";
    OpenEditor([&](CtrlSetForm& form) {
        SpreadGrid* grid = form.Grid1;
        ASSERT_EQ(grid->Text(1, 4), "");
        // Typed on a row without a rule.
        Type(grid, 2, 6, "no rule here");
        ExpectMessage();
        form.OK->click();
        EXPECT_TRUE(form.isVisible());
        QLineEdit* editor = OpenEditorOf(grid);
        ASSERT_TRUE(editor);
        EXPECT_EQ(grid->ActiveRow(), 6);
        EXPECT_EQ(grid->ActiveCol(), 2);
        Key(editor, Qt::Key_Escape);
        OpenEditorOf(grid);
        grid->SetText(2, 6, "");
        // Three lines pasted from row 2 on: the third lands on row 4, which holds no rule.
        test::SetClipboardText("first\r\nsecond\r\nthird\r\n");
        grid->setFocus();
        grid->SetActiveCell(2, 2);
        test::SendKey(grid, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
        EXPECT_EQ(grid->Text(2, 4), "third");
        ExpectMessage();
        form.OK->click();
        EXPECT_TRUE(form.isVisible());
        if (QLineEdit* open = OpenEditorOf(grid)) Key(open, Qt::Key_Escape);
        OpenEditorOf(grid);
        Type(grid, 1, 4, "link p12 closed at time 12 hours");
        // A character no file holds: typed into the cell, pasted into its editor, pasted on
        // the grid.
        for (int way = 0; way < 3; ++way) {
            SCOPED_TRACE(way);
            ExpectMessage();
            QGuiApplication::clipboard()->setText(outside);
            Clipboard().SetText(FromQ(outside));
            if (way == 2) {
                grid->setFocus();
                grid->SetActiveCell(2, 1);
                test::SendKey(grid, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
            } else {
                TypeKeys(grid, 2, 1, "", false);
                QLineEdit* e = OpenEditorOf(grid);
                ASSERT_TRUE(e);
                if (way == 0)
                    test::SendKey(e, Qt::Key_unknown, QString(QChar(0x0141)));
                else
                    test::SendKey(e, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
                OpenEditorOf(grid);
                EXPECT_FALSE(e->text().contains(QChar(0x0141)));
                EXPECT_FALSE(e->text().contains('?'));
                Key(e, Qt::Key_Escape);
            }
            OpenEditorOf(grid);
            EXPECT_EQ(grid->Text(2, 1).find('?'), std::string::npos) << grid->Text(2, 1);
        }
        form.OK->click();
        EXPECT_FALSE(form.isVisible());
    });
    ASSERT_EQ(messages_.size(), 5u);
    EXPECT_EQ(
        messages_[0],
        "Row 6, Comment: \"no rule here\" is kept with its rule, and this row holds none. Type the rule, "
        "or remove the comment.");
    EXPECT_EQ(messages_[1].rfind("Row 4, Comment: \"third\"", 0), 0u) << messages_[1];
    for (std::size_t i = 2; i < 5; ++i) {
        EXPECT_NE(messages_[i].find("U+0141"), std::string::npos) << messages_[i];
        EXPECT_NE(messages_[i].find(i < 4 ? "Comment, No.1" : "row 1, column 2"), std::string::npos)
            << messages_[i];
    }
    ASSERT_EQ(ControlRules.UBound(), 4);
    EXPECT_EQ(ControlRules(4).Comment.Trimmed(), "third");
    EXPECT_EQ(ControlRules(2).Comment.Trimmed(), "first");
}

// Two identical rules with a note after each, and a note after the next rule: the first twin's
// row deleted and the next rule's level typed anew, OK, File > Save. Each note stays with its
// own rule, not with the twin of the same text; the deleted rule's note is told as gone, the
// changed rule's as changed, the twin's not at all.
TEST_F(CtrlSetFormTest, ANoteFollowsItsRuleThroughADeletedTwinAndAChangedLevel) {
    const std::vector<std::string> read = SplitTextLines(test::ReadFileBytes(dir_ / "TOWN.STF"));
    std::string stf;
    for (const std::string& line : read) {
        stf += line + "\r\n";
        if (line.rfind("LINK PUMP1 CLOSED", 0) == 0)
            stf += "; note on it\r\n" + line + "\r\n; note on its twin\r\n";
        if (line.rfind("LINK PUMP1 OPEN", 0) == 0) stf += "; note on the level\r\n";
    }
    test::WriteFileBytes(dir_ / "TOWN.STF", stf);
    StartWorkbench();
    ASSERT_TRUE(main_);
    ASSERT_EQ(ControlRules.UBound(), 4);
    OpenEditor([this](CtrlSetForm& form) {
        SpreadGrid* grid = form.Grid1;
        ASSERT_EQ(grid->Text(1, 2), grid->Text(1, 1));
        ExpectMessage(vbOK);
        grid->SetActiveCell(1, 1);
        form.RemoveRow->click();
        Type(grid, 1, 2, "LINK PUMP1 OPEN IF NODE TOWER BELOW 2");
        form.OK->click();
        EXPECT_FALSE(form.isVisible());
    });
    messages_.clear();
    ExpectMessage(vbOK);
    main_->ApplyMenuState("mnuFile");
    main_->Item("mnuFileSave")->trigger();
    EXPECT_FALSE(ProjectModified);
    const std::vector<std::string> saved = SplitTextLines(test::ReadFileBytes(dir_ / "TOWN.STF"));
    auto at = [&](const std::string& note) {
        return std::size_t(std::find(saved.begin(), saved.end(), note) - saved.begin());
    };
    ASSERT_LT(at("; note on it"), saved.size() - 1);
    ASSERT_LT(at("; note on its twin"), saved.size());
    ASSERT_LT(at("; note on the level"), saved.size());
    // The deleted rule's note at its place, before the twin; the others after their rules.
    EXPECT_EQ(saved[at("; note on it") + 1].rfind("LINK PUMP1 CLOSED", 0), 0u);
    EXPECT_EQ(saved[at("; note on its twin") - 1].rfind("LINK PUMP1 CLOSED", 0), 0u);
    EXPECT_EQ(saved[at("; note on the level") - 1].rfind("LINK PUMP1 OPEN IF NODE TOWER BELOW  2", 0), 0u);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find(
                  "\"; note on it\" followed LINK PUMP1 CLOSED IF NODE TOWER ABOVE 5.5, which is gone"),
              std::string::npos)
        << messages_[0];
    EXPECT_NE(messages_[0].find(
                  "\"; note on the level\" followed LINK PUMP1 OPEN IF NODE TOWER BELOW 1.5, which was "
                  "changed; it now follows LINK PUMP1 OPEN IF NODE TOWER BELOW 2"),
              std::string::npos)
        << messages_[0];
    EXPECT_EQ(messages_[0].find("note on its twin"), std::string::npos) << messages_[0];
}
