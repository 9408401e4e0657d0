// What reaches the editors' cells and boxes by another way than a typed key, through the real
// windows: the rule Wizard's Insert, the context menu's Paste and a drop on a cell being edited
// or on a one-line box, and a megabyte pasted into a grid. Each is checked as typed keys are:
// a comment cell takes three lines as three cells (a row a line), a one-line box and a cell
// that takes one line refuse them saying why, and a refusal quotes 80 characters and "…".
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "editor_window_test.h"
#include "editors/grid_refusals.h"
#include "editors/qt/ctrl_set_form.h"
#include "editors/qt/curve_form.h"
#include "editors/qt/patterns_form.h"
#include "model/model_state.h"
#include "platform/qt/spread_grid.h"
#include "resources/string_table.h"
#include "support/arriving_text.h"
#include "tables/data_overview.h"
#include "tables/qt/data_form_util.h"

namespace pelmo::test {
namespace {

const std::string kThreeLines = "saved X\r\nsaved Y\r\nsaved Z\r\n";

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Whether any cell of the grid holds a control character.
bool AnyCellHoldsAControlCharacter(const SpreadGrid& grid) {
    for (int32_t r = 1; r <= grid.MaxRows(); ++r)
        for (int32_t c = 1; c <= grid.MaxCols(); ++c)
            for (char ch : grid.Text(c, r))
                if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) return true;
    return false;
}

class ArrivingTextInEditorsTest : public EditorWindowTest {
protected:
    void SetUp() override {
        EditorWindowTest::SetUp();
        CopySample("arrivals");
        StartWorkbench();
        ASSERT_TRUE(main_);
    }
    void TearDown() override {
        QGuiApplication::clipboard()->clear();
        EditorWindowTest::TearDown();
    }
    // The cell's editor opened, the text given to it one way, the editor closed as Escape
    // leaves it.
    void GiveToCellEditor(SpreadGrid* grid, int32_t col, int32_t row, const std::string& text, Arrival way) {
        grid->setFocus();
        grid->SetActiveCell(col, row);
        static_cast<QAbstractItemView*>(grid)->edit(grid->model()->index(row - 1, col - 1));
        QLineEdit* editor = OpenEditorOf(grid);
        ASSERT_TRUE(editor);
        ASSERT_TRUE(GiveText(editor, text, way));
        if (QLineEdit* open = OpenEditorOf(grid)) Key(open, Qt::Key_Escape);
        OpenEditorOf(grid);
    }
};

TEST_F(ArrivingTextInEditorsTest, TheRuleWizardsInsertIsRefusedWhatTheRuleCellRefuses) {
    OpenFromMenu<CtrlSetForm>({"mnuEdit"}, "mnuEditControls", [this](CtrlSetForm& form) {
        form.cmdWizard->click();
        const int32_t rows = form.Grid1->MaxRows();
        const std::string before = form.Grid1->Clip(1, 1, 2, rows);
        form.txtExample->setPlainText("LINK P12 CLOSED AT TIME 12 HOURS ; x");
        form.Grid1->SetActiveCell(1, 4);
        ExpectMessage();
        form.cmdInsert->click();
        ASSERT_EQ(messages_.size(), 1u);
        // Named by its column and row.
        EXPECT_EQ(messages_[0],
                  PlainCaption(Str(1061)) +
                      ", No.4: \"LINK P12 CLOSED AT TIME 12 HOURS ; x\" does not fit this cell. A "
                      "rule holds no \";\": a comment goes in the Comment column.");
        EXPECT_EQ(form.Grid1->MaxRows(), rows);
        EXPECT_EQ(form.Grid1->Clip(1, 1, 2, rows), before);
        // Three lines pasted or dropped into the example are refused: it holds one rule.
        for (Arrival way : kEveryArrival) {
            SCOPED_TRACE(ArrivalName(way));
            form.txtExample->setPlainText("LINK P12 CLOSED AT TIME 12 HOURS");
            ExpectMessage();
            const std::size_t said = messages_.size();
            ASSERT_TRUE(GiveText(form.txtExample, kThreeLines, way));
            EXPECT_EQ(form.PreviewPlainText(), "LINK P12 CLOSED AT TIME 12 HOURS");
            ASSERT_EQ(messages_.size(), said + 1);
            EXPECT_EQ(messages_.back(),
                      "Example: a box takes one line; the paste holds more. Nothing was pasted.");
        }
        form.Cancel->click();
    });
    EXPECT_EQ(ControlRules.UBound(), 3);
}

TEST_F(ArrivingTextInEditorsTest, ThreeLinesGivenToACommentCellBeingEditedFillACellEachAsTypedLinesWould) {
    // The rules' comment column and the pump curves' comment column, by the menu, the middle
    // button and a drop.
    for (Arrival way : {Arrival::kContextMenu, Arrival::kMiddleButton, Arrival::kDrop}) {
        SCOPED_TRACE(ArrivalName(way));
        OpenFromMenu<CtrlSetForm>({"mnuEdit"}, "mnuEditControls", [&](CtrlSetForm& form) {
            GiveToCellEditor(form.Grid1, 2, 1, kThreeLines, way);
            EXPECT_EQ(form.Grid1->Text(2, 1), "saved X");
            EXPECT_EQ(form.Grid1->Text(2, 2), "saved Y");
            EXPECT_EQ(form.Grid1->Text(2, 3), "saved Z");
            EXPECT_FALSE(AnyCellHoldsAControlCharacter(*form.Grid1));
            form.OK->click();
            EXPECT_FALSE(form.isVisible());
        });
        EXPECT_EQ(ControlRules(2).Comment.Trimmed(), "saved Y");
        OpenFromMenu<CurveForm>({"mnuEdit"}, "mnuEditCurve", [&](CurveForm& form) {
            // The library shows one curve: the rows below it are refused, saying so.
            ExpectMessage();
            GiveToCellEditor(form.Grid1, 2, 1, kThreeLines, way);
            EXPECT_EQ(form.Grid1->Text(2, 1), "saved X");
            EXPECT_FALSE(AnyCellHoldsAControlCharacter(*form.Grid1));
            form.cmdOK->click();
            EXPECT_FALSE(form.isVisible());
        });
        messages_.clear();
        // Every save takes what was stored.
        ProjectModified = true;
        main_->ApplyMenuState("mnuFile");
        main_->Item("mnuFileSave")->trigger();
        EXPECT_FALSE(ProjectModified) << (messages_.empty() ? "" : messages_.back());
    }
}

TEST_F(ArrivingTextInEditorsTest, ThreeLinesGivenToAOneLineBoxOrCellAreRefusedSayingWhy) {
    for (Arrival way : kEveryArrival) {
        SCOPED_TRACE(ArrivalName(way));
        OpenFromMenu<PatternsForm>({"mnuEdit"}, "mnuEditDemand", [&](PatternsForm& form) {
            const QString before = form.TimeCom->text();
            messages_.clear();
            ExpectMessage();
            ASSERT_TRUE(GiveText(form.TimeCom, kThreeLines, way));
            EXPECT_EQ(form.TimeCom->text(), before);
            EXPECT_EQ(
                messages_,
                std::vector<std::string>{
                    "Comment pattern: a box takes one line; the paste holds more. Nothing was pasted."});
            form.Cancel->click();
        });
    }
    // The network data's comment cells: their editor is a one-line box.
    frmData* w = OpenDataWindow(*main_);
    ASSERT_TRUE(w);
    ChooseText(w->cboData, "Nodes (Geo)");
    const QModelIndex at = w->Model()->index(0, kGeoComment);
    const QString shown = w->Model()->data(at, Qt::DisplayRole).toString();
    for (Arrival way : kEveryArrival) {
        SCOPED_TRACE(ArrivalName(way));
        w->grdData->setFocus();
        w->grdData->setCurrentIndex(at);
        w->grdData->edit(at);
        QLineEdit* editor = DataCellEditor(w);
        ASSERT_TRUE(editor);
        messages_.clear();
        ExpectMessage();
        ASSERT_TRUE(GiveText(editor, kThreeLines, way));
        EXPECT_EQ(editor->text(), shown);
        EXPECT_EQ(messages_, std::vector<std::string>{"Comment, row 1: a box takes one line; the paste "
                                                      "holds more. Nothing was pasted."});
        Key(editor, Qt::Key_Escape);
        DataCellEditor(w);
        EXPECT_EQ(w->Model()->data(at, Qt::DisplayRole).toString(), shown);
    }
    w->cmdCancel->click();
}

TEST_F(ArrivingTextInEditorsTest, AMegabytePastedIntoAGridIsRefusedAtOnceQuotingEightyCharacters) {
    const std::string megabyte(1 << 20, '9');
    const std::string quoted = "\"" + std::string(80, '9') + "\x85\"";
    auto paste = [&](SpreadGrid* grid, int32_t col, int32_t row) {
        SetClipboardText(megabyte);
        grid->setFocus();
        grid->SetActiveCell(col, row);
        messages_.clear();
        ExpectMessage();
        const double start = CpuSeconds();
        PressPasteKeys(grid);
        EXPECT_LT(CpuSeconds() - start, 0.5 * kBuildSlowdown);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_LT(messages_[0].size(), 600u) << messages_[0].substr(0, 600);
        EXPECT_EQ(messages_[0].rfind("Pasted cells not taken: 1. The first, ", 0), 0u)
            << messages_[0].substr(0, 300);
        // The value is quoted once, bounded.
        const std::size_t at = messages_[0].find(quoted);
        EXPECT_NE(at, std::string::npos) << messages_[0].substr(0, 300);
        EXPECT_EQ(messages_[0].find(quoted, at + 1), std::string::npos) << messages_[0].substr(0, 300);
    };
    OpenFromMenu<CurveForm>({"mnuEdit"}, "mnuEditCurve", [&](CurveForm& form) {
        paste(form.Grid2, 1, 1);  // a number cell
        paste(form.Grid1, 2, 1);  // a comment cell
        form.cmdCancel->click();
    });
    OpenFromMenu<CtrlSetForm>({"mnuEdit"}, "mnuEditControls", [&](CtrlSetForm& form) {
        paste(form.Grid1, 1, 1);
        form.Cancel->click();
    });
}

}  // namespace
}  // namespace pelmo::test
