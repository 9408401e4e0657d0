// The spreadsheet grid's events: leaving a cell, keys (clipboard keys, moving past the ends,
// Delete, typed characters given to the window first), focus, mouse, and text tips.
#include <QApplication>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <algorithm>

#include "platform/qt/key_press.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "platform/qt/units.h"

namespace pelmo {

// Puts the window's handlers ahead of Qt's own handling of the table's events. Cell changes, keys,
// focus, mouse presses and tool-tip requests each arrive in an override or slot, which calls the
// matching handler if one is set and then passes on to QTableWidget what was not used up. Handlers
// count cells from 1, column first, while Qt counts from 0, row first. Several answer through a
// reference argument: a key set to 0 is swallowed, and a cancel set to true holds the cell. The
// tip settings stored here are read only when a tip is requested.
void SpreadGrid::SetTextTips(bool on, int32_t delayMs) {
    tipsOn_ = on;
    tipDelay_ = delayMs;
}

// A negative colour, an empty font name or a size of 0 or less leaves that part of the tip as the
// application has it.
void SpreadGrid::SetTextTipStyle(const std::string& fontName, double pointSize, int32_t backColor,
                                 int32_t foreColor) {
    tipFont_ = fontName;
    tipPointSize_ = pointSize;
    tipBack_ = backColor;
    tipFore_ = foreColor;
}

// Runs after Qt has moved, so a refusal is carried out by moving back. Going from Qt row 2, column
// 0 to row 3, column 0 calls LeaveCell(1, 3, 1, 4, cancel). A previous index of -1 means no cell
// was left, and nothing is asked.
void SpreadGrid::OnCurrentCellChanged(int currentRow, int currentColumn, int previousRow,
                                      int previousColumn) {
    if (movingBack_ || !LeaveCell || previousRow < 0 || previousColumn < 0) return;
    bool cancel = false;
    LeaveCell(previousColumn + 1, previousRow + 1, currentColumn + 1, currentRow + 1, cancel);
    if (cancel) {
        // Moving back is itself a change of current cell; the flag keeps LeaveCell from being
        // asked about it.
        movingBack_ = true;
        setCurrentCell(previousRow, previousColumn);
        movingBack_ = false;
    }
}

void SpreadGrid::keyPressEvent(QKeyEvent* event) {
    if (KeyDown) {
        int16_t code = VirtualKeyOf(event);
        if (code != 0) {
            // Only 0 has an effect here: with another code written back, the event still goes on
            // as it came.
            KeyDown(code, ShiftMaskOf(event->modifiers()));
            if (code == 0) return;
        }
    }
    // The clipboard keys return before KeyPress, so that handler does not see them.
    if (event->matches(QKeySequence::Copy)) {
        ClipboardCopy();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        ClipboardPaste();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        ClipboardCut();
        return;
    }
    const int key = event->key();
    const int32_t col = ActiveCol(), row = ActiveRow();
    const bool forward = (key == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier)) ||
                         key == Qt::Key_Right || key == Qt::Key_Down;
    const bool backward = key == Qt::Key_Backtab ||
                          (key == Qt::Key_Tab && (event->modifiers() & Qt::ShiftModifier)) ||
                          key == Qt::Key_Left || key == Qt::Key_Up;
    // Both row and column must be at the end: in a grid of 5 columns and 10 rows, Down at column
    // 3, row 10 still goes to Qt, while at column 5 it calls Advance.
    if (Advance && forward && row == rowCount() && col == columnCount()) {
        Advance(true);
        return;
    }
    if (Advance && backward && row == 1 && col == 1) {
        Advance(false);
        return;
    }
    // With a cell editor open, Delete is left to the handling below instead of emptying the
    // selected block.
    if (key == Qt::Key_Delete && state() != EditingState) {
        int32_t c1, r1, c2, r2;
        SelectedBlock(c1, r1, c2, r2);
        // Starting from 1 keeps header cells out; locked or already empty cells are passed over,
        // so Change is called only for cells really emptied.
        for (int32_t r = std::max(r1, 1); r <= r2; ++r)
            for (int32_t c = std::max(c1, 1); c <= c2; ++c)
                if (Editable(c, r) && !Text(c, r).empty()) {
                    StoreCell(c, r, "", "");
                    UserEdited(c, r);
                }
        return;
    }
    const int16_t original = KeyAsciiOf(event);
    if (KeyPress && original != 0) {
        int16_t code = original;
        KeyPress(code);
        if (code == 0) return;
        if (code != original) {
            // A replaced character goes on as a new event holding only its text, so "a" turned
            // into "A" starts the cell's edit with "A".
            QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, ToQ(std::string(1, char(code))));
            QTableWidget::keyPressEvent(&typed);
            return;
        }
    }
    QTableWidget::keyPressEvent(event);
}

void SpreadGrid::focusInEvent(QFocusEvent* event) {
    QTableWidget::focusInEvent(event);
    // Focus coming back from a popup such as a menu is not reported, matching focusOutEvent, which
    // does not report its loss.
    if (GotFocus && event->reason() != Qt::PopupFocusReason) GotFocus();
}

void SpreadGrid::focusOutEvent(QFocusEvent* event) {
    QTableWidget::focusOutEvent(event);
    // Focus that moves into the cell editor stays inside the grid.
    QWidget* next = QApplication::focusWidget();
    if (next && isAncestorOf(next)) return;
    if (event->reason() == Qt::PopupFocusReason) return;
    if (LeaveCell && currentRow() >= 0) {
        bool cancel = false;
        // The target -1, -1 says that no other cell is entered. Focus has already gone, so cancel
        // is not read.
        LeaveCell(ActiveCol(), ActiveRow(), -1, -1, cancel);
    }
    if (LostFocus) LostFocus();
}

void SpreadGrid::mousePressEvent(QMouseEvent* event) {
    if (MouseDown) {
        MouseDown(MouseButtonOf(event->button()), ShiftMaskOf(event->modifiers()), event->position().x(),
                  event->position().y());
    }
    QTableWidget::mousePressEvent(event);
}

bool SpreadGrid::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip && tipsOn_ && TextTipFetch) {
        auto* help = static_cast<QHelpEvent*>(event);
        QModelIndex index = indexAt(help->pos());
        if (index.isValid()) {
            bool show = false;
            std::string tip;
            TextTipFetch(index.column() + 1, index.row() + 1, show, tip);
            if (show && !tip.empty()) {
                // The tip takes the tool-tip font and palette at the moment it is shown.
                const QPalette palette = QToolTip::palette();
                const QFont font = QToolTip::font();
                QPalette styled = palette;
                if (tipBack_ >= 0) styled.setColor(QPalette::ToolTipBase, ToQColor(tipBack_));
                if (tipFore_ >= 0) styled.setColor(QPalette::ToolTipText, ToQColor(tipFore_));
                QFont styledFont = font;
                if (!tipFont_.empty()) styledFont.setFamily(ToQ(tipFont_));
                if (tipPointSize_ > 0) styledFont.setPointSizeF(tipPointSize_);
                QToolTip::setPalette(styled);
                QToolTip::setFont(styledFont);
                QToolTip::showText(help->globalPos(), ToQ(tip), viewport());
                // QToolTip's palette and font are shared by the whole application; left
                // unrestored, every other tip would take this grid's style.
                QToolTip::setPalette(palette);
                QToolTip::setFont(font);
                return true;
            }
        }
        // Reached off the cells or when the handler gives no text: a tip still showing from
        // another cell is taken away.
        QToolTip::hideText();
        return true;
    }
    return QTableWidget::viewportEvent(event);
}

}  // namespace pelmo
