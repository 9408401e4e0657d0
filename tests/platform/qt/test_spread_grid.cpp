// The spreadsheet grid: typed values, cell types and limits, blocks as text, row and column
// actions that keep the formats, the clipboard, and the events the editors rely on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "platform/clipboard.h"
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

TEST(SpreadGrid, RefusesNumbersOutsideTheLimitsAndText) {
    ScopedRecordingUi ui;
    auto grid = PatternGrid();
    grid->SetText(1, 1, "5");
    grid->SetActiveCell(1, 1);
    TypeIntoActiveCell(*grid, "1000");  // above 999
    EXPECT_EQ(grid->Text(1, 1), "5");
    grid->SetActiveCell(2, 1);
    TypeIntoActiveCell(*grid, "abc");
    EXPECT_EQ(grid->Text(2, 1), "");
    EXPECT_EQ(ui.beepCount, 2);
    EXPECT_FALSE(grid->ChangeMade());
    // Integer cells take whole numbers only; code may set them, within their form.
    EXPECT_FALSE(grid->CommitUserText(1, 1, "2.5"));
    grid->SetText(1, 3, "12");
    EXPECT_EQ(grid->Text(1, 3), "12");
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
    EXPECT_EQ(Clipboard().GetText(), "1\t0.5000\r\n2\t1.5000\r\n");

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
