/*
 * Shows a ResultTable in a read-only Qt table view and copies selected cells out as text. The
 * model owns the table and turns Qt's indexes, counted from 0, into the table's columns and rows,
 * counted from 1, when a cell or heading is asked for. The grid goes through the model for each
 * change: the model resets, then the column widths, hidden columns and heading width are set again
 * from the table. Text for the clipboard comes straight from the table, so hidden columns and
 * headings are handled here and not by the view.
 */
#include "tables/qt/result_grid.h"

#include <QAbstractButton>
#include <QBrush>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/clipboard.h"
#include "platform/qt/qtext.h"
#include "platform/qt/units.h"

namespace pelmo {

// ---------------------------------------------------------------------------------------
// Model

ResultTableModel::ResultTableModel(QObject* parent)
    : QAbstractTableModel(parent), table_(std::make_unique<ResultTable>()) {}

// A null table is replaced by an empty one, so table_ can be dereferenced everywhere without a
// check. The old table is destroyed inside the reset, while views know that their indexes no
// longer hold.
void ResultTableModel::SetTable(std::unique_ptr<ResultTable> table) {
    beginResetModel();
    table_ = table ? std::move(table) : std::make_unique<ResultTable>();
    endResetModel();
}

void ResultTableModel::TableChanged() {
    beginResetModel();
    endResetModel();
}

// The table is flat: a valid parent is a cell, and cells have no children.
int ResultTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_->Rows();
}

int ResultTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_->Cols();
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int32_t col = index.column() + 1, row = index.row() + 1;
    switch (role) {
        case Qt::DisplayRole:
            return ToQ(table_->Text(col, row));
        case Qt::TextAlignmentRole:
            return int(Qt::AlignVCenter | (table_->NumberCell(col, row) ? Qt::AlignRight : Qt::AlignLeft));
        case Qt::BackgroundRole: {
            // A negative backColor means no colour of its own; 0 is a colour and is painted.
            const int32_t back = table_->Column(col).backColor;
            if (back >= 0) return QBrush(ToQColor(back));
            return {};
        }
        default:
            return {};
    }
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // rowLabels counts from 0 like the section, while Column below counts from 1.
    if (orientation == Qt::Vertical)
        return section >= 0 && section < table_->Rows() ? ToQ(table_->rowLabels[std::size_t(section)])
                                                        : QVariant();
    if (section < 0 || section >= table_->Cols()) return {};
    const TableColumn& c = table_->Column(section + 1);
    // The unit on a line of its own, so that a narrow column still shows both.
    if (c.withUnit && !c.unit.empty()) return ToQ(c.entry) + "\n" + ToQ(c.unit);
    return ToQ(c.entry);
}

// ---------------------------------------------------------------------------------------
// View

ResultGrid::ResultGrid(QWidget* parent) : QTableView(parent) {
    setObjectName("Grid1");
    model_ = new ResultTableModel(this);
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setWordWrap(false);
    QHeaderView* rows = verticalHeader();
    // One fixed height for the rows, so that none has to be measured from its contents.
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(QFontMetrics(font()).height() + 4);
    rows->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The view's corner button is a child made by the QTableView constructor. Its painting is
    // taken over in eventFilter; the other uses of corner_ allow for null.
    corner_ = findChild<QAbstractButton*>();
    if (corner_) corner_->installEventFilter(this);
}

void ResultGrid::SetTable(std::unique_ptr<ResultTable> table) {
    // Read before the model resets, because the reset drops the current cell and the selection.
    const int h = horizontalScrollBar()->value(), v = verticalScrollBar()->value();
    const QModelIndex current = currentIndex();
    model_->SetTable(std::move(table));
    ApplyLayout();
    if (current.isValid() && current.row() < model_->rowCount() && current.column() < model_->columnCount())
        setCurrentIndex(model_->index(current.row(), current.column()));
    // Comes after setCurrentIndex, which may scroll to bring the cell into view.
    horizontalScrollBar()->setValue(h);
    verticalScrollBar()->setValue(v);
}

void ResultGrid::TableChanged() {
    model_->TableChanged();
    ApplyLayout();
}

// Takes the table's column number, from 1; column 0 and numbers past the last give false.
bool ResultGrid::ColHidden(int32_t col) const {
    return col >= 1 && col <= MaxCols() && isColumnHidden(col - 1);
}

double ResultGrid::CharWidth() const {
    // At least 1, so that widths counted in characters never collapse to nothing.
    return std::max(1, QFontMetrics(font()).averageCharWidth());
}

double ResultGrid::TextChars(const std::string& text) const {
    // The advances of the font's characters, kept per byte: tens of thousands of labels are
    // measured without shaping each one (kerning is no matter for a column's width).
    if (!advancesSet_ || advanceFont_ != font()) {
        advancesSet_ = true;
        advanceFont_ = font();
        const QFontMetricsF metrics(advanceFont_);
        for (int b = 0; b < 256; ++b)
            advances_[std::size_t(b)] = metrics.horizontalAdvance(ToQ(std::string(1, char(b))));
        // Taken from the same font as the advances and renewed with them, so that the sum and its
        // divisor belong together.
        charWidth_ = std::max(1, QFontMetrics(advanceFont_).averageCharWidth());
    }
    double width = 0;
    for (unsigned char c : text) width += advances_[c];
    return width / charWidth_;
}

// A width in characters becomes pixels, rounded up, plus the header margin on both sides: 10
// characters of 7 pixels with a margin of 4 give 70 + 8 = 78. A width of 0 or less takes the
// header's default size.
int ResultGrid::ColumnPixels(int32_t col) const {
    const double chars = Table().Column(col).width;
    if (chars <= 0) return horizontalHeader()->defaultSectionSize();
    const int margin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    return int(std::ceil(chars * CharWidth())) + margin;
}

int ResultGrid::HeadingPixels() const {
    const int margin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    return std::max(0, int(std::ceil(Table().headingWidth * CharWidth())) + margin);
}

void ResultGrid::ApplyLayout() {
    const ResultTable& t = Table();
    for (int32_t c = 1; c <= t.Cols(); ++c) {
        // Set for shown columns too, since the view may still hide that position from the table
        // before.
        setColumnHidden(c - 1, t.Column(c).hidden);
        if (!t.Column(c).hidden) setColumnWidth(c - 1, ColumnPixels(c));
    }
    verticalHeader()->setFixedWidth(HeadingPixels());
    // The view does not know the corner's text, so a new one appears only when a repaint is asked
    // for.
    if (corner_) corner_->update();
}

void ResultGrid::SetReDraw(bool on) {
    setUpdatesEnabled(on);
}

bool ResultGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == corner_ && event->type() == QEvent::Paint) {
        // The corner cell as a heading section with its text.
        QPainter painter(corner_);
        QStyleOptionHeader option;
        option.initFrom(corner_);
        option.rect = corner_->rect();
        option.position = QStyleOptionHeader::OnlyOneSection;
        option.text = ToQ(Table().corner);
        option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        style()->drawControl(QStyle::CE_Header, &option, &painter, corner_);
        // True keeps the button from painting itself over the text just drawn.
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

std::string ResultGrid::SelectedText() const {
    const QItemSelectionModel* selection = selectionModel();
    const int rows = model_->rowCount(), cols = model_->columnCount();
    // The box around the selection starts inside out, so the first range sets all four sides;
    // bottom stays -1 when nothing is selected, and the current cell is used instead.
    int top = rows, bottom = -1, left = cols, right = -1;
    const QItemSelection ranges = selection->selection();
    for (const QItemSelectionRange& range : ranges) {
        top = std::min(top, range.top());
        bottom = std::max(bottom, range.bottom());
        left = std::min(left, range.left());
        right = std::max(right, range.right());
    }
    if (bottom < 0) {
        const QModelIndex current = currentIndex();
        if (!current.isValid()) return {};
        top = bottom = current.row();
        left = right = current.column();
    }
    const bool headings = top == 0 && bottom == rows - 1;
    const bool labels = left == 0 && right == cols - 1;
    // Cells in the box but outside the selection are written empty, which keeps the columns
    // aligned. With column 2 of row 2 and column 4 of row 3 selected, the lines are "a", tab, tab
    // and tab, tab, "b".
    auto selected = [&](int r, int c) {
        if (ranges.isEmpty()) return true;
        for (const QItemSelectionRange& range : ranges)
            if (range.contains(r, c, QModelIndex())) return true;
        return false;
    };
    std::string text;
    auto row = [&](int r) {
        // A flag and not a test for empty text, because a leading empty cell still needs its tab.
        bool first = true;
        auto add = [&](const std::string& cell) {
            if (!first) text += '\t';
            text += cell;
            first = false;
        };
        if (labels) add(Text(0, r + 1));
        for (int c = left; c <= right; ++c) {
            if (isColumnHidden(c)) continue;
            // Row -1 stands for the headings, which are row 0 of the table; no selection range
            // contains it, so it skips that test.
            add(r < 0 || selected(r, c) ? Text(c + 1, r + 1) : std::string());
        }
        text += "\r\n";
    };
    if (headings) row(-1);
    for (int r = top; r <= bottom; ++r) row(r);
    return text;
}

bool ResultGrid::ClipboardCopy() {
    try {
        // Built before the clipboard is cleared, so that a failure here leaves its contents alone.
        const std::string text = SelectedText();
        Clipboard().Clear();
        Clipboard().SetText(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace pelmo
