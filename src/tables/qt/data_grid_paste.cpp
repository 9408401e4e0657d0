// The network data grid's paste: a block of cells from the clipboard written from the current
// cell on, each cell checked as a typed one, and what was not taken told once; and its cell
// editor, which takes what the cell's field keeps.
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <string>
#include <vector>

#include "editors/grid_refusals.h"
#include "model/fixed_string.h"
#include "platform/clip_block.h"
#include "platform/clipboard.h"
#include "platform/qt/paste_keys.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "platform/qt/text_paste.h"
#include "platform/shown_text.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "tables/qt/data_form.h"

namespace pelmo {

namespace {

// What a message quotes of a refused cell is its beginning (ShownText shows 80 characters):
// a megabyte pasted into one cell is not converted whole to be quoted.
constexpr std::size_t kQuotedCellBytes = 400;

// The characters of a UTF-8 cell when they are more than a cell's editor takes, else 0.
std::size_t CharactersBeyondEditor(std::string_view cell) {
    const auto most = std::size_t(SpreadGrid::kLongestCellText);
    if (cell.size() <= most) return 0;
    std::size_t chars = 0;
    for (const char c : cell) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return chars > most ? chars : 0;
}

// A text cell's editor takes no more than its field keeps; its messages name the cell.
class DataCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        auto* line = qobject_cast<QLineEdit*>(editor);
        const auto* table = qobject_cast<const DataTableModel*>(index.model());
        if (!line || !table || !table->Data()) return editor;
        const FieldLimits limits = DataFieldLimits(table->Data()->kind, index.column());
        if (!limits.number && limits.maxLength > 0) line->setMaxLength(limits.maxLength);
        SetBoxCaption(line, ToQ(DataCellName(*table, index)));
        return editor;
    }
};

}  // namespace

std::string DataCellName(const DataTableModel& table, const QModelIndex& index) {
    return StrPlaced(
        2126,
        {{"%Column", FromQ(table.headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString())},
         {"%Row", std::to_string(index.row() + 1)}});
}

DataGrid::DataGrid(QWidget* parent) : QTableView(parent) {
    TakePasteKeys(this, [this] { return currentIndex().isValid(); });
    setItemDelegate(new DataCellDelegate(this));
}

void DataGrid::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste) && state() != EditingState) {
        Paste();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::Paste() {
    auto* table = qobject_cast<DataTableModel*>(model());
    const QModelIndex start = currentIndex();
    if (!table || !start.isValid() || !Clipboard().HasText()) return;
    // The system's text as it is where the port holds the same (the port's has a "?" for a
    // character without a Windows-1252 form, which a cell refuses): its cells as UTF-8.
    const QString system = QGuiApplication::clipboard()->text();
    const bool same = !system.isEmpty() && FromQ(system) == Clipboard().GetText();
    const std::string text = same ? system.toStdString() : Cp1252ToUtf8(Clipboard().GetText());
    PasteRefusal refusal;
    refusal.rowLimit = table->rowCount();
    // Only the first refused cell is quoted: a cell is converted for its quote once refused.
    auto refuse = [&refusal](int row, int col, std::string_view cell, const std::string& why) {
        if (refusal.cellsRefused++ > 0) return;
        refusal.firstRow = row + 1;
        refusal.firstCol = col + 1;
        // A character the files cannot hold is named where it stands, not shown as a "?".
        refusal.firstText = Utf8ToCp1252Named(std::string(cell.substr(0, kQuotedCellBytes)));
        refusal.reason = why;
    };
    // Rows beyond the last and cells beyond the last column are only looked at to be counted;
    // a cell longer than a cell's editor takes is refused unread.
    ClipRowReader rows(text, " ");
    std::string_view line;
    for (int row = start.row(); rows.Next(line); ++row) {
        if (row >= table->rowCount()) {
            if (!ClipBlank(line, " ")) ++refusal.rowsRefused;
            continue;
        }
        ClipCellReader cells(line);
        std::string_view cell;
        for (int col = start.column(); cells.Next(cell); ++col) {
            if (col >= table->columnCount()) {
                if (!ClipBlank(cell, " ")) refuse(row, col, cell, NoColumnReason());
                continue;
            }
            if (const std::size_t chars = CharactersBeyondEditor(cell); chars > 0) {
                refuse(
                    row, col, cell,
                    StrFilled(2911, {std::to_string(SpreadGrid::kLongestCellText), std::to_string(chars)}));
                continue;
            }
            const QModelIndex at = table->index(row, col);
            if (!(table->flags(at) & Qt::ItemIsEditable)) {
                // A cell that cannot change takes its own text (a name copied along).
                const std::string own = TrimBlanks(Utf8ToCp1252(std::string(cell)));
                const std::string shown = FromQ(table->data(at, Qt::DisplayRole).toString());
                const std::string whole = FromQ(table->data(at, Qt::EditRole).toString());
                if (own != TrimBlanks(shown) && own != TrimBlanks(whole))
                    refuse(row, col, cell, ReadOnlyCellReason());
                continue;
            }
            std::string why;
            if (!table->WriteText(at, QString::fromUtf8(cell.data(), qsizetype(cell.size())), why))
                refuse(row, col, cell, why);
        }
    }
    if (refusal.rowsRefused > 0 || refusal.cellsRefused > 0)
        MsgBox(PasteRefusalText(refusal), vbExclamation, Str(2457));
}

}  // namespace pelmo
