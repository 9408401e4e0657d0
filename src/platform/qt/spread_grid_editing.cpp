// The spreadsheet grid's editing: the cell editor (its length, alignment and starting text),
// a typed text taken into its cell or refused and edited again, and edits still open
// confirmed.
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>

#include "platform/clipboard.h"
#include "platform/qt/key_press.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "platform/qt/spread_grid_parts.h"
#include "platform/qt/text_paste.h"
#include "platform/qt/units.h"
#include "platform/shown_text.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"

namespace pelmo {

class SpreadGridDelegate : public QStyledItemDelegate {
public:
    explicit SpreadGridDelegate(SpreadGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        const int32_t col = index.column() + 1, row = index.row() + 1;
        if (!grid_->Editable(col, row)) return nullptr;
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        const GridCellType t = grid_->CellType(col, row);
        if (t.type == kCellEdit && t.maxLength > 0) editor->setMaxLength(t.maxLength);
        editor->setAlignment(spread_grid::AlignmentOf(t) & Qt::AlignHorizontal_Mask);
        SpreadGrid* grid = grid_;
        // Its messages name the cell.
        SetBoxCaption(editor, ToQ(grid->CellName(col, row)));
        OnKeyPress(editor, [grid](int16_t& key) {
            if (grid->KeyPress) grid->KeyPress(key);
        });
        // What a paste or a drop brings into the cell being edited is checked as the cell
        // checks a typed text. Several cells (lines, or cells by tabs) would be joined into one
        // text: they go into the grid instead, a row a line and a cell a tab, as Ctrl+V on the
        // grid pastes them.
        SetBoxPasteTaker(editor, [grid, editor, col, row](const QString& pasted) {
            if (pasted.contains('\n') || pasted.contains('\t')) {
                const QString block = pasted;
                QTimer::singleShot(0, grid, [grid, block] {
                    grid->ConfirmEdits();
                    grid->PasteText(block);
                });
                return true;
            }
            // A text longer than the cell's editor takes is refused before it is converted
            // and read; a character the files cannot hold is refused by the check of every
            // box, naming the cell.
            const qsizetype kept = editor->text().size() - editor->selectedText().size();
            const bool tooLong = kept + pasted.size() > editor->maxLength();
            if (!tooLong && !FirstOutsideCp1252(pasted.toStdString()).empty()) return false;
            // Quoted by its beginning, a character the files cannot hold named, not a "?".
            const std::string after =
                tooLong
                    ? Utf8ToCp1252Named(
                          TextAfterPaste(editor, pasted.left(spread_grid::kQuotedCellChars)).toStdString())
                    : FromQ(TextAfterPaste(editor, pasted));
            if (!tooLong && grid->Fits(col, row, after)) return false;
            // Told once this paste has returned: the message box takes the focus, and the
            // editor (with what called the paste) is let go as it loses it.
            QPointer<SpreadGrid> guarded(grid);
            QTimer::singleShot(0, grid, [guarded, col, row, after] {
                if (!guarded) return;
                if (guarded->EditRefused)
                    guarded->EditRefused(col, row, after);
                else
                    pelmo::Beep();
            });
            return true;
        });
        editor->setProperty("startText", ToQ(grid_->Text(col, row)));
        if (grid_->EditMode) grid_->EditMode(col, row, 1, false);
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* line = static_cast<QLineEdit*>(editor);
        // A cell edited again after a refusal starts from what was typed.
        if (grid_->reopenText_) {
            line->setText(ToQ(*grid_->reopenText_));
            line->setCursorPosition(line->text().size());
            return;
        }
        line->setText(ToQ(grid_->Text(index.column() + 1, index.row() + 1)));
        if (!grid_->editModeReplace_) line->deselect();
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto* line = static_cast<QLineEdit*>(editor);
        if (line->text() == editor->property("startText").toString()) return;
        const int32_t col = index.column() + 1, row = index.row() + 1;
        const std::string text = FromQ(line->text());
        if (grid_->Editable(col, row) && !grid_->Fits(col, row, text)) {
            grid_->NoteRefusedEdit(col, row, text);
            return;
        }
        if (grid_->CommitUserText(col, row, text)) editor->setProperty("changed", true);
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        const bool changed = editor->property("changed").toBool();
        QStyledItemDelegate::destroyEditor(editor, index);
        if (grid_->EditMode) grid_->EditMode(index.column() + 1, index.row() + 1, 0, changed);
        // The refusal once the view has finished closing the editor (and moved on).
        if (grid_->refusedEdit_) QTimer::singleShot(0, grid_, [grid = grid_] { grid->GiveRefusedEdit(); });
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const int32_t col = index.column() + 1, row = index.row() + 1;
        const SpreadGrid::CellFormat& f = grid_->FormatAt(col, row);
        option->displayAlignment = spread_grid::AlignmentOf(f.type);
        if (f.type.wordWrap)
            option->features |= QStyleOptionViewItem::WrapText;
        else
            option->features &= ~QStyleOptionViewItem::WrapText;
        if (f.back) option->backgroundBrush = QBrush(ToQColor(*f.back));
        if (f.fore) {
            option->palette.setColor(QPalette::Text, ToQColor(*f.fore));
            option->palette.setColor(QPalette::HighlightedText, ToQColor(*f.fore));
        }
    }

private:
    SpreadGrid* grid_;
};

QStyledItemDelegate* spread_grid::NewCellDelegate(SpreadGrid* grid) {
    return new SpreadGridDelegate(grid);
}

bool SpreadGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (!index.isValid() || !Editable(index.column() + 1, index.row() + 1)) return false;
    return QTableWidget::edit(index, trigger, event);
}

bool SpreadGrid::CommitUserText(int32_t col, int32_t row, const std::string& text) {
    if (!Editable(col, row)) return false;
    if (!Fits(col, row, text)) {
        pelmo::Beep();
        return false;
    }
    if (Text(col, row) == text) return false;
    PutText(col, row, text, true);
    UserEdited(col, row);
    return true;
}

void SpreadGrid::NoteRefusedEdit(int32_t col, int32_t row, const std::string& text) {
    refusedEdit_ = RefusedEdit{col, row, text};
}

bool SpreadGrid::GiveRefusedEdit() {
    if (!refusedEdit_) return false;
    const RefusedEdit refused = *refusedEdit_;
    refusedEdit_.reset();
    if (EditRefused)
        EditRefused(refused.col, refused.row, refused.text);
    else
        pelmo::Beep();
    // A grid no longer shown (its window closed, its tab left) is not edited again.
    if (!isVisible() || refused.row > rowCount() || refused.col > columnCount()) return true;
    SetActiveCell(refused.col, refused.row);
    setFocus();
    reopenText_ = refused.text;
    QAbstractItemView::edit(model()->index(refused.row - 1, refused.col - 1));
    reopenText_.reset();
    return true;
}

bool SpreadGrid::ConfirmEdits() {
    // An editor still open gives up its text as when the cell is left.
    for (QLineEdit* editor : viewport()->findChildren<QLineEdit*>()) {
        if (!editor->isVisible()) continue;
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    return !GiveRefusedEdit();
}

void SpreadGrid::UserEdited(int32_t col, int32_t row) {
    changeMade_ = true;
    if (Change) Change(col, row);
}

}  // namespace pelmo
