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
#include "platform/clipboard.h"
#include "platform/qt/paste_keys.h"
#include "platform/qt/qtext.h"
#include "platform/qt/text_paste.h"
#include "platform/shown_text.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "tables/qt/data_form.h"

namespace pelmo {

namespace {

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
    std::vector<std::string> rows =
        SplitClipRows(same ? system.toStdString() : Cp1252ToUtf8(Clipboard().GetText()));
    // Empty lines at the end (a copied block's last line end) are no rows to paste.
    while (!rows.empty() && TrimBlanks(rows.back()).empty()) rows.pop_back();
    PasteRefusal refusal;
    refusal.rowLimit = table->rowCount();
    auto refuse = [&refusal](int row, int col, const std::string& text, const std::string& why) {
        if (refusal.cellsRefused++ > 0) return;
        refusal.firstRow = row + 1;
        refusal.firstCol = col + 1;
        refusal.firstText = text;
        refusal.reason = why;
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = start.row() + int(i);
        if (row >= table->rowCount()) {
            if (!TrimBlanks(rows[i]).empty()) ++refusal.rowsRefused;
            continue;
        }
        const std::vector<std::string> cells = SplitClipCells(rows[i]);
        for (std::size_t j = 0; j < cells.size(); ++j) {
            const int col = start.column() + int(j);
            const std::string text = Utf8ToCp1252(cells[j]);
            // A refused cell is quoted with a character the files cannot hold named where it
            // stands, not as a "?".
            const std::string quoted = Utf8ToCp1252Named(cells[j]);
            if (col >= table->columnCount()) {
                if (!TrimBlanks(text).empty()) refuse(row, col, quoted, NoColumnReason());
                continue;
            }
            const QModelIndex at = table->index(row, col);
            if (!(table->flags(at) & Qt::ItemIsEditable)) {
                // A cell that cannot change takes its own text (a name copied along).
                const std::string shown = FromQ(table->data(at, Qt::DisplayRole).toString());
                const std::string whole = FromQ(table->data(at, Qt::EditRole).toString());
                if (TrimBlanks(text) != TrimBlanks(shown) && TrimBlanks(text) != TrimBlanks(whole))
                    refuse(row, col, quoted, ReadOnlyCellReason());
                continue;
            }
            std::string why;
            if (!table->WriteText(at, QString::fromStdString(cells[j]), why)) refuse(row, col, quoted, why);
        }
    }
    if (refusal.rowsRefused > 0 || refusal.cellsRefused > 0)
        MsgBox(PasteRefusalText(refusal), vbExclamation, Str(2457));
}

}  // namespace pelmo
