// The spreadsheet grid: typed values, cell types and limits, blocks as text, row and column
// actions that keep the formats, the clipboard, and the events the editors rely on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "platform/clipboard.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "platform/recording_ui.h"
#include "platform/regional.h"

using namespace pelmo;

namespace {

void Key(QWidget* target, int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(target, &release);
}

int KeyOf(QChar c) {
    if (c.isDigit()) return Qt::Key_0 + c.digitValue();
    if (c == QLatin1Char('.')) return Qt::Key_Period;
    if (c == QLatin1Char(',')) return Qt::Key_Comma;
    if (c == QLatin1Char('-')) return Qt::Key_Minus;
    if (c.isLetter()) return Qt::Key_A + (c.toUpper().unicode() - 'A');
    return Qt::Key_Space;
}

// Types text into the active cell as a user does: the first key opens the cell's editor,
// Enter ends the edit.
void TypeIntoActiveCell(SpreadGrid& grid, const QString& text) {
    Key(&grid, KeyOf(text[0]), text.left(1));
    auto* editor = grid.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "the cell did not open for editing";
    for (int i = 1; i < text.size(); ++i) Key(editor, KeyOf(text[i]), text.mid(i, 1));
    Key(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the editor commits from a queued call
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class Regional1252 {
public:
    explicit Regional1252(const std::string& decimal) : saved_(Regional()) {
        RegionalSymbols r;
        r.decimal = decimal;
        r.grouping = decimal == "," ? "." : ",";
        SetRegional(r);
    }
    ~Regional1252() { SetRegional(saved_); }

private:
    RegionalSymbols saved_;
};

std::unique_ptr<SpreadGrid> PatternGrid() {
    auto grid = std::make_unique<SpreadGrid>();
    grid->SetMaxCols(4);
    grid->SetMaxRows(6);
    grid->SetCellType(1, -1, 1, -1, GridCellType::Integer(0, 999));
    grid->SetCellType(2, -1, 3, -1, GridCellType::Float(-1e10, 1e10, 4));
    grid->SetCellType(4, -1, 4, -1, GridCellType::Edit(40));
    grid->SetBackColor(4, -1, 4, -1, 220 + 220 * 256 + 220 * 65536);
    grid->resize(500, 300);
    grid->show();
    return grid;
}

}  // namespace

TEST(SpreadGrid, KeepsTypedValuesUnderBothDecimalSymbols) {
    for (std::string decimal : {".", ","}) {
        Regional1252 regional(decimal);
        ScopedRecordingUi ui;
        auto grid = PatternGrid();
        grid->SetActiveCell(1, 2);
        TypeIntoActiveCell(*grid, "17");
        grid->SetActiveCell(2, 2);
        TypeIntoActiveCell(*grid, decimal == "," ? "1,25" : "1.25");
        grid->SetActiveCell(4, 2);
        TypeIntoActiveCell(*grid, "Night flow");
        EXPECT_EQ(grid->Text(1, 2), "17");
        EXPECT_EQ(grid->Text(2, 2), "1" + decimal + "2500") << decimal;
        EXPECT_EQ(grid->Value(2, 2), "1.25");
        EXPECT_EQ(grid->Text(4, 2), "Night flow");
        double v = 0;
        ASSERT_TRUE(grid->NumberAt(2, 2, v));
        EXPECT_DOUBLE_EQ(v, 1.25);
        EXPECT_TRUE(grid->ChangeMade());
        EXPECT_EQ(grid->DataRowCnt(), 2);
        EXPECT_EQ(ui.beepCount, 0);
    }
}

TEST(SpreadGrid, TypingReplacesTheCellText) {
    ScopedRecordingUi ui;
    auto grid = PatternGrid();
    grid->SetText(2, 1, "3");
    grid->SetActiveCell(2, 1);
    TypeIntoActiveCell(*grid, "7");
    EXPECT_EQ(grid->Value(2, 1), "7");
}

// The editor open on a cell once the calls queued by closing an editor have run, or null.
QLineEdit* OpenEditor(SpreadGrid& grid) {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    for (QLineEdit* e : grid.viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) return e;
    return nullptr;
}

TEST(SpreadGrid, RefusedTextIsGivenAndTheCellEditedAgainOnIt) {
    struct Case {
        int32_t col;
        const char* typed;
    } cases[] = {
        {1, "1000"},            // above 999
        {1, "2.5"},             // no whole number
        {2, "abc"},             // no number
        {2, "99999999999999"},  // above 1E10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ScopedRecordingUi ui;
        auto grid = PatternGrid();
        std::vector<std::string> refused;
        grid->EditRefused = [&refused](int32_t col, int32_t row, const std::string& text) {
            refused.push_back(std::to_string(col) + "," + std::to_string(row) + " " + text);
        };
        grid->SetText(c.col, 1, "5");
        const std::string before = grid->Text(c.col, 1);
        grid->SetActiveCell(c.col, 1);
        TypeIntoActiveCell(*grid, c.typed);
        QLineEdit* again = OpenEditor(*grid);
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0], std::to_string(c.col) + ",1 " + c.typed);
        EXPECT_EQ(ui.beepCount, 0);
        ASSERT_TRUE(again) << "the cell is not edited again";
        EXPECT_EQ(FromQ(again->text()), c.typed);
        EXPECT_EQ(grid->ActiveRow(), 1);
        EXPECT_EQ(grid->ActiveCol(), c.col);
        // Escape gives up the edit: the cell keeps what it held.
        Key(again, Qt::Key_Escape);
        EXPECT_EQ(OpenEditor(*grid), nullptr);
        EXPECT_EQ(grid->Text(c.col, 1), before);
        EXPECT_FALSE(grid->ChangeMade());
        EXPECT_EQ(refused.size(), 1u);
    }
}

TEST(SpreadGrid, WithoutAHandlerARefusalBeeps) {
    ScopedRecordingUi ui;
    auto grid = PatternGrid();
    grid->SetText(1, 1, "5");
    grid->SetActiveCell(1, 1);
    TypeIntoActiveCell(*grid, "1000");
    QLineEdit* again = OpenEditor(*grid);
    ASSERT_TRUE(again);
    Key(again, Qt::Key_Escape);
    EXPECT_EQ(grid->Text(1, 1), "5");
    EXPECT_EQ(ui.beepCount, 1);
    // Integer cells take whole numbers only; code may set them, within their form.
    EXPECT_FALSE(grid->CommitUserText(1, 1, "2.5"));
    EXPECT_EQ(ui.beepCount, 2);
    grid->SetText(1, 3, "12");
    EXPECT_EQ(grid->Text(1, 3), "12");
}

TEST(SpreadGrid, ConfirmEditsEndsTheOpenEditAndTellsARefusal) {
    ScopedRecordingUi ui;
    auto grid = PatternGrid();
    int refusals = 0;
    grid->EditRefused = [&refusals](int32_t, int32_t, const std::string&) { ++refusals; };
    grid->SetActiveCell(2, 3);
    Key(grid.get(), Qt::Key_X, "x");
    ASSERT_TRUE(OpenEditor(*grid));
    EXPECT_FALSE(grid->ConfirmEdits());
    EXPECT_EQ(refusals, 1);
    QLineEdit* again = OpenEditor(*grid);
    ASSERT_TRUE(again);
    EXPECT_EQ(FromQ(again->text()), "x");
    again->setText("2.5");
    EXPECT_TRUE(grid->ConfirmEdits());
    EXPECT_EQ(grid->Value(2, 3), "2.5");
    EXPECT_TRUE(grid->ChangeMade());
    EXPECT_TRUE(grid->ConfirmEdits());  // nothing open
    EXPECT_EQ(refusals, 1);
}

TEST(SpreadGrid, StaticAndLockedCellsDoNotOpenForEditing) {
    auto grid = PatternGrid();
    grid->SetCellType(3, 2, 3, 2, GridCellType::StaticText());
    grid->SetText(3, 2, "No.002");
    grid->SetLock(4, 3, 4, 3, true);
    EXPECT_FALSE(grid->Editable(3, 2));
    EXPECT_FALSE(grid->Editable(4, 3));
    EXPECT_TRUE(grid->Editable(3, 3));  // the static type was set on one cell only
    EXPECT_EQ(grid->CellType(3, 3).type, kCellFloat);
    grid->SetProtect(false);
    EXPECT_TRUE(grid->Editable(4, 3));
    grid->SetActiveCell(3, 2);
    Key(grid.get(), Qt::Key_5, "5");
    EXPECT_EQ(grid->viewport()->findChild<QLineEdit*>(), nullptr);
    EXPECT_EQ(grid->Text(3, 2), "No.002");
}

TEST(SpreadGrid, ClipFillsColumnsFromLinesEndedByCarriageReturns) {
    Regional1252 regional(",");
    auto grid = PatternGrid();
    grid->SetClip(2, 1, 2, 6, "1,5\r2\r\r0,25\r");
    EXPECT_EQ(grid->Text(2, 1), "1,5000");
    EXPECT_EQ(grid->Text(2, 3), "");
    EXPECT_EQ(grid->Value(2, 4), "0.25");
    EXPECT_EQ(grid->DataRowCnt(), 4);
    grid->SetClip(1, 1, 4, 1, "7\t8\t9\tnote");
    EXPECT_EQ(grid->Clip(1, 1, 4, 2), "7\t8,0000\t9,0000\tnote\r\t2,0000\t\t");
    grid->SetText(2, 0, "0:15");
    grid->SetText(0, 2, "No.002");
    EXPECT_EQ(grid->Text(2, 0), "0:15");
    EXPECT_EQ(grid->Text(0, 2), "No.002");
    grid->ClearText(-1, -1, -1, -1);
    EXPECT_EQ(grid->DataRowCnt(), 0);
}

TEST(SpreadGrid, RowAndColumnActionsKeepTheCountsAndFormats) {
    auto grid = PatternGrid();
    for (int r = 1; r <= 6; ++r) grid->SetText(1, r, std::to_string(r));
    grid->SetCellType(4, 2, 4, 2, GridCellType::StaticText());

    grid->InsertRow(2);  // the last row is pushed out
    EXPECT_EQ(grid->MaxRows(), 6);
    EXPECT_EQ(grid->Clip(1, 1, 1, 6), "1\r\r2\r3\r4\r5");
    EXPECT_EQ(grid->CellType(4, 3).type, kCellStaticText);  // moved down with its row
    EXPECT_EQ(grid->CellType(1, 2).type, kCellInteger);     // the column's type holds for the new row

    grid->DeleteRow(1);  // the rows below move up, an empty row at the end
    EXPECT_EQ(grid->MaxRows(), 6);
    EXPECT_EQ(grid->Clip(1, 1, 1, 6), "\r2\r3\r4\r5\r");
    EXPECT_EQ(grid->CellType(4, 2).type, kCellStaticText);

    // A new column before the comment column: the caller raises MaxCols first.
    grid->SetText(4, 0, "Comment");
    grid->SetMaxCols(5);
    grid->InsertCol(4);
    EXPECT_EQ(grid->Text(5, 0), "Comment");
    EXPECT_EQ(grid->CellType(5, 1).type, kCellEdit);
    EXPECT_EQ(grid->BackColor(5, 1).value_or(-1), 220 + 220 * 256 + 220 * 65536);
    EXPECT_EQ(grid->CellType(4, 1).type, kCellEdit);
    EXPECT_FALSE(grid->BackColor(4, 1).has_value());
    grid->DeleteCol(4);
    EXPECT_EQ(grid->MaxCols(), 5);
    EXPECT_EQ(grid->Text(4, 0), "Comment");
}

TEST(SpreadGrid, CopyAndPasteThroughTheClipboard) {
    ScopedMemoryClipboard clipboard;
    ScopedRecordingUi ui;
    auto grid = PatternGrid();
    grid->SetClip(1, 1, 4, 2, "1\t0.5\t2\tfirst\r2\t1.5\t3\tsecond");
    grid->SetSelection(1, 1, 2, 2);
    grid->ClipboardCopy();
    // Numbers go as the cells hold them, not rounded as they show.
    EXPECT_EQ(Clipboard().GetText(), "1\t0.5\r\n2\t1.5\r\n");

    // Paste at row 4: the third line falls outside the grid, "x" does not fit a number cell.
    Clipboard().SetText("5\t2.25\r\n6\tx\r\n7\t1\r\n8\t1\r\n");
    grid->SetActiveCell(1, 4);
    grid->ClipboardPaste();
    EXPECT_EQ(grid->Clip(1, 4, 2, 6), "5\t2.2500\r6\t\r7\t1.0000");
    EXPECT_TRUE(grid->ChangeMade());

    grid->SetSelection(1, 5, 1, 5);
    grid->SetActiveCell(1, 5);
    grid->Action(25, 0, 0);  // cut
    EXPECT_EQ(Clipboard().GetText(), "6\r\n");
    EXPECT_EQ(grid->Text(1, 5), "");
}

TEST(SpreadGrid, PasteGrowsToItsLimitAndTellsWhatItRefused) {
    ScopedMemoryClipboard clipboard;
    ScopedRecordingUi ui;
    struct Case {
        int32_t limit;  // 0: the grid does not grow
        int32_t at;     // the row pasted at
        int32_t rows;   // clipboard rows
        int32_t maxRows, pasted, refusedRows;
    } cases[] = {
        {0, 1, 4, 6, 4, 0},     {0, 4, 5, 6, 3, 2},      {30, 1, 25, 25, 25, 0},
        {30, 3, 28, 30, 28, 0}, {30, 3, 40, 30, 28, 12}, {5, 1, 8, 6, 6, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.limit) + " at " + std::to_string(c.at) + ": " + std::to_string(c.rows));
        auto grid = PatternGrid();
        grid->SetPasteRowLimit(c.limit);
        std::vector<SpreadGrid::PasteOutcome> told;
        grid->PasteRefused = [&told](const SpreadGrid::PasteOutcome& o) { told.push_back(o); };
        std::string text;
        for (int32_t r = 1; r <= c.rows; ++r) text += std::to_string(r) + "\t" + std::to_string(r) + ".5\r\n";
        Clipboard().SetText(text + "\r\n");  // an empty last line refuses nothing
        grid->SetActiveCell(1, c.at);
        const SpreadGrid::PasteOutcome out = grid->ClipboardPaste();
        EXPECT_EQ(grid->MaxRows(), c.maxRows);
        EXPECT_EQ(out.rowsPasted, c.pasted);
        EXPECT_EQ(out.rowsRefused, c.refusedRows);
        EXPECT_EQ(out.cellsRefused, 0);
        EXPECT_EQ(out.rowLimit, std::max(6, c.limit));
        // Every row that reached the grid is there, in its row, with its type.
        EXPECT_EQ(grid->Text(1, c.at + c.pasted - 1), std::to_string(c.pasted));
        EXPECT_EQ(grid->Value(2, c.at + c.pasted - 1), std::to_string(c.pasted) + ".5");
        EXPECT_EQ(grid->CellType(2, c.maxRows).type, kCellFloat);
        EXPECT_EQ(told.size(), c.refusedRows > 0 ? 1u : 0u);
    }
}

TEST(SpreadGrid, PastedCellsThatDoNotFitAreCountedWithTheFirst) {
    ScopedMemoryClipboard clipboard;
    ScopedRecordingUi ui;
    auto grid = PatternGrid();
    grid->SetText(2, 2, "7");
    std::vector<SpreadGrid::PasteOutcome> told;
    grid->PasteRefused = [&told](const SpreadGrid::PasteOutcome& o) { told.push_back(o); };
    // Row 2: a letter in a value cell; row 3: a number above 999, a cell past the last
    // column; row 4 fits whole; row 5: a comment longer than its 40 characters, not cut.
    Clipboard().SetText(
        "1\t0.5\t1\tnote\r\n2\tabc\t2\r\n1000\t1\t1\tnote\textra\r\n4\t4\t4\r\n"
        "5\t5\t5\ta comment of more than forty characters pasted\r\n");
    grid->SetActiveCell(1, 1);
    const SpreadGrid::PasteOutcome out = grid->ClipboardPaste();
    EXPECT_EQ(out.rowsPasted, 5);
    EXPECT_EQ(out.cellsRefused, 4);
    EXPECT_EQ(grid->Text(4, 5), "");
    EXPECT_EQ(out.firstCol, 2);
    EXPECT_EQ(out.firstRow, 2);
    EXPECT_EQ(out.firstText, "abc");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(grid->Text(2, 2), "7.0000");  // unchanged
    EXPECT_EQ(grid->Text(1, 3), "");
    EXPECT_EQ(grid->Text(4, 3), "note");
    EXPECT_EQ(grid->Text(3, 4), "4.0000");
    EXPECT_EQ(ui.beepCount, 0);
    // Without a handler the refusal beeps.
    grid->PasteRefused = nullptr;
    grid->ClipboardPaste();
    EXPECT_EQ(ui.beepCount, 1);
}

// A pasted number reads as it reads typed, under either notation: never a factor of ten off,
// digit grouping refused. A cell that only shows a value keeps it: a different text pasted
// over it is refused, the same text is no refusal.
TEST(SpreadGrid, PastedNumbersReadAsTypedAndShownValuesAreNotPastedOver) {
    ScopedMemoryClipboard clipboard;
    ScopedRecordingUi ui;
    for (std::string decimal : {".", ","}) {
        SCOPED_TRACE(decimal);
        Regional1252 regional(decimal);
        auto grid = PatternGrid();
        std::vector<SpreadGrid::PasteOutcome> told;
        grid->PasteRefused = [&told](const SpreadGrid::PasteOutcome& o) { told.push_back(o); };
        Clipboard().SetText("1\t2.5\t1,5\r\n2\t1.234,5\t0,25\r\n");
        grid->SetActiveCell(1, 1);
        SpreadGrid::PasteOutcome out = grid->ClipboardPaste();
        double v = 0;
        ASSERT_TRUE(grid->NumberAt(2, 1, v));
        EXPECT_DOUBLE_EQ(v, 2.5);
        ASSERT_TRUE(grid->NumberAt(3, 1, v));
        EXPECT_DOUBLE_EQ(v, 1.5);
        ASSERT_TRUE(grid->NumberAt(3, 2, v));
        EXPECT_DOUBLE_EQ(v, 0.25);
        EXPECT_EQ(grid->Text(2, 2), "");
        EXPECT_EQ(out.cellsRefused, 1);
        EXPECT_EQ(out.firstText, "1.234,5");
        EXPECT_FALSE(out.firstReadOnly);
        EXPECT_FALSE(grid->Fits(2, 1, "1,234.5"));
        EXPECT_TRUE(grid->Fits(2, 1, "-1" + decimal + "5E2"));

        grid->SetCellType(4, -1, 4, -1, GridCellType::StaticText());
        grid->SetText(4, 1, "shown");
        Clipboard().SetText("shown\r\nother\r\n");
        grid->SetActiveCell(4, 1);
        out = grid->ClipboardPaste();
        EXPECT_EQ(out.cellsRefused, 1);
        EXPECT_TRUE(out.firstReadOnly);
        EXPECT_EQ(out.firstRow, 2);
        EXPECT_EQ(grid->Text(4, 2), "");
        EXPECT_EQ(told.size(), 2u);
    }
}

// A number cell holds what it was given and shows it rounded to its decimals: a value typed is
// held as typed; typed back to the text it showed (after another, or after a cut), or pasted
// over with that text, it holds again what the window gave it; a new type shows it anew.
TEST(SpreadGrid, ANumberCellHoldsWhatItWasGivenAndShowsItRounded) {
    ScopedMemoryClipboard clipboard;
    ScopedRecordingUi ui;
    for (std::string decimal : {".", ","}) {
        SCOPED_TRACE(decimal);
        Regional1252 regional(decimal);
        const std::string d = decimal;
        auto grid = PatternGrid();
        grid->SetText(2, 1, "0" + d + "45955");
        grid->SetText(3, 1, "-2E-07");
        EXPECT_EQ(grid->Text(3, 1), "0" + d + "0000");  // shown as 0, held as it is
        EXPECT_EQ(grid->HeldText(2, 1), "0" + d + "45955");
        EXPECT_EQ(grid->HeldText(3, 1), "-2E-07");
        EXPECT_EQ(grid->Value(2, 1), "0.45955");
        const std::string shown = grid->Text(2, 1);
        ASSERT_EQ(shown.size(), 6u);
        struct Typed {
            std::vector<std::string> keys;  // typed in turn
            std::string held;
        } cases[] = {
            {{shown}, "0" + d + "45955"},             // the text it shows, left so
            {{"7", shown}, "0" + d + "45955"},        // another, then put back
            {{"0" + d + "12345"}, "0" + d + "12345"},  // a value typed is held as typed
            {{"1200" + d + "125"}, "1200" + d + "125"},
            {{"0" + d + "0000004"}, "0" + d + "0000004"},
        };
        for (const Typed& c : cases) {
            grid->SetText(2, 1, "0" + d + "45955");
            for (const std::string& keys : c.keys) {
                grid->SetActiveCell(2, 1);
                TypeIntoActiveCell(*grid, QString::fromStdString(keys));
            }
            EXPECT_EQ(grid->HeldText(2, 1), c.held) << c.keys.back();
            double v = 0, typed = 0;
            ASSERT_TRUE(grid->NumberAt(2, 1, v));
            ASSERT_EQ(ParseTypedNumber(c.held, typed), TypedNumberFault::kNone);
            EXPECT_EQ(v, typed);
        }
        // Cut, then the text it showed typed back.
        grid->SetText(2, 1, "0" + d + "45955");
        grid->SetSelection(2, 1, 2, 1);
        grid->SetActiveCell(2, 1);
        grid->ClipboardCut();
        EXPECT_EQ(grid->HeldText(2, 1), "");
        TypeIntoActiveCell(*grid, QString::fromStdString(shown));
        EXPECT_EQ(grid->HeldText(2, 1), "0" + d + "45955");
        // Pasted over with the text it shows: no change.
        Clipboard().SetText(shown + "\r\n");
        grid->SetActiveCell(2, 1);
        grid->ClipboardPaste();
        EXPECT_EQ(grid->HeldText(2, 1), "0" + d + "45955");
        // Shown with other decimals, it holds what it held.
        grid->SetCellType(2, -1, 2, -1, GridCellType::Float(-1e10, 1e10, 2));
        EXPECT_EQ(grid->Text(2, 1), "0" + d + "46");
        EXPECT_EQ(grid->HeldText(2, 1), "0" + d + "45955");
        EXPECT_EQ(grid->HeldText(3, 1), "-2E-07");
    }
}

TEST(SpreadGrid, LeaveCellCanKeepTheActiveCell) {
    auto grid = PatternGrid();
    grid->SetActiveCell(1, 1);
    std::vector<std::vector<int32_t>> moves;
    grid->LeaveCell = [&](int32_t col, int32_t row, int32_t newCol, int32_t newRow, bool& cancel) {
        moves.push_back({col, row, newCol, newRow});
        cancel = newRow == 5;
    };
    grid->SetActiveCell(2, 3);
    grid->SetActiveCell(2, 5);
    EXPECT_EQ(grid->ActiveRow(), 3);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0], (std::vector<int32_t>{1, 1, 2, 3}));
    EXPECT_EQ(moves[1], (std::vector<int32_t>{2, 3, 2, 5}));
}

TEST(SpreadGrid, KeyEventsReachTheHandlersFirst) {
    auto grid = PatternGrid();
    grid->SetActiveCell(2, 1);
    std::vector<int16_t> down, press;
    grid->KeyDown = [&](int16_t& code, int16_t shift) {
        down.push_back(code);
        if (code == 86 && shift == 2) code = 0;  // Ctrl+V handled by the window itself
    };
    grid->KeyPress = [&](int16_t& key) {
        press.push_back(key);
        if (key == '9') key = 0;
    };
    ScopedMemoryClipboard clipboard;
    Clipboard().SetText("4");
    Key(grid.get(), Qt::Key_V, "\x16", Qt::ControlModifier);
    EXPECT_EQ(grid->Text(2, 1), "");  // the grid's own paste did not run
    Key(grid.get(), Qt::Key_9, "9");
    EXPECT_EQ(grid->viewport()->findChild<QLineEdit*>(), nullptr);  // swallowed
    EXPECT_EQ(down, (std::vector<int16_t>{86, 57}));
    EXPECT_EQ(press, (std::vector<int16_t>{57}));
}

TEST(SpreadGrid, MovingPastTheLastCellIsAnnounced) {
    auto grid = PatternGrid();
    int next = 0, previous = 0;
    grid->Advance = [&](bool forward) { (forward ? next : previous)++; };
    grid->SetActiveCell(4, 6);
    Key(grid.get(), Qt::Key_Tab);
    grid->SetActiveCell(1, 1);
    Key(grid.get(), Qt::Key_Backtab, {}, Qt::ShiftModifier);
    EXPECT_EQ(next, 1);
    EXPECT_EQ(previous, 1);
}

TEST(SpreadGrid, WidthsInCharactersAndHeadings) {
    auto grid = PatternGrid();
    grid->SetColWidth(4, 40);
    EXPECT_NEAR(grid->ColWidth(4), 40, 0.6);
    grid->SetColWidth(0, 8);
    EXPECT_NEAR(grid->ColWidth(0), 8, 0.6);
    grid->SetColHidden(3, true);
    EXPECT_TRUE(grid->ColHidden(3));
    grid->SetMaxRows(0);  // clears it
    EXPECT_EQ(grid->DataRowCnt(), 0);
    grid->SetMaxRows(3);
    EXPECT_EQ(grid->Text(2, 1), "");
    EXPECT_EQ(grid->CellType(2, 3).type, kCellFloat);  // the column's type holds for new rows
}
