#include "platform/qt/spread_grid.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/clipboard.h"
#include "platform/qt/key_press.h"
#include "platform/qt/printer_port.h"
#include "platform/qt/qtext.h"
#include "platform/qt/units.h"
#include "platform/regional.h"
#include "platform/ui_port.h"

namespace pelmo {

GridCellType GridCellType::Edit(int32_t maxLength) {
    GridCellType t;
    t.type = kCellEdit;
    t.maxLength = maxLength;
    return t;
}
GridCellType GridCellType::Float(double min, double max, int32_t decimals) {
    GridCellType t;
    t.type = kCellFloat;
    t.min = min;
    t.max = max;
    t.decimals = decimals;
    return t;
}
GridCellType GridCellType::Integer(double min, double max) {
    GridCellType t;
    t.type = kCellInteger;
    t.min = min;
    t.max = max;
    t.decimals = 0;
    return t;
}
GridCellType GridCellType::StaticText() {
    GridCellType t;
    t.type = kCellStaticText;
    return t;
}

namespace {

std::string Trimmed(const std::string& text) {
    size_t a = text.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    size_t b = text.find_last_not_of(" \t");
    return text.substr(a, b - a + 1);
}

// A number typed or pasted, read as every window reads one (ParseTypedNumber).
bool ParseNumber(const std::string& raw, double& value) {
    return ParseTypedNumber(raw, value) == TypedNumberFault::kNone;
}

std::string WithRegionalDecimal(std::string text, bool grouping) {
    const RegionalSymbols& r = Regional();
    size_t point = text.find('.');
    std::string whole = point == std::string::npos ? text : text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    if (grouping && !r.grouping.empty()) {
        size_t digitsStart = (!whole.empty() && whole[0] == '-') ? 1 : 0;
        std::string grouped;
        size_t digits = whole.size() - digitsStart;
        for (size_t i = 0; i < digits; ++i) {
            if (i > 0 && (digits - i) % 3 == 0) grouped += r.grouping;
            grouped += whole[digitsStart + i];
        }
        whole = whole.substr(0, digitsStart) + grouped;
    }
    return point == std::string::npos ? whole : whole + r.decimal + fraction;
}

// Number text without the C library's locale: Qt makes the user's locale current.
std::string Fixed(double value, int32_t decimals) {
    char buf[512];
    auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, std::clamp(decimals, 0, 15));
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

double RoundedTo(double value, int32_t decimals) {
    std::string text = Fixed(value, decimals);
    double v = value;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

std::string FixedText(double value, int32_t decimals, bool grouping) {
    std::string text = Fixed(value, decimals);
    if (text == "-0" || text.find_first_not_of("-0.") == std::string::npos) {
        if (text[0] == '-') text.erase(0, 1);  // no "-0.00"
    }
    return WithRegionalDecimal(text, grouping);
}

std::string PlainValue(double value) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

std::vector<std::string> SplitRows(const std::string& text) {
    std::vector<std::string> rows;
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            rows.push_back(current);
            current.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            current += c;
        }
    }
    if (!current.empty()) rows.push_back(current);
    return rows;
}

std::vector<std::string> SplitCells(const std::string& row) {
    std::vector<std::string> cells;
    size_t start = 0;
    while (true) {
        size_t tab = row.find('\t', start);
        cells.push_back(row.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return cells;
}

Qt::Alignment AlignmentOf(const GridCellType& t) {
    Qt::Alignment h;
    int32_t align = t.hAlign;
    if (align < 0) align = (t.type == kCellFloat || t.type == kCellInteger) ? kAlignRight : kAlignLeft;
    h = align == kAlignCenter ? Qt::AlignHCenter : align == kAlignRight ? Qt::AlignRight : Qt::AlignLeft;
    Qt::Alignment v = t.vAlign == kVAlignTop      ? Qt::AlignTop
                      : t.vAlign == kVAlignBottom ? Qt::AlignBottom
                                                  : Qt::AlignVCenter;
    return h | v;
}

}  // namespace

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
        editor->setAlignment(AlignmentOf(t) & Qt::AlignHorizontal_Mask);
        SpreadGrid* grid = grid_;
        OnKeyPress(editor, [grid](int16_t& key) {
            if (grid->KeyPress) grid->KeyPress(key);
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
        option->displayAlignment = AlignmentOf(f.type);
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

SpreadGrid::SpreadGrid(QWidget* parent) : QTableWidget(parent) {
    setItemDelegate(new SpreadGridDelegate(this));
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::DoubleClicked);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setTabKeyNavigation(true);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    colFormats_.resize(1);
    connect(this, &QTableWidget::currentCellChanged, this,
            [this](int r, int c, int pr, int pc) { OnCurrentCellChanged(r, c, pr, pc); });
}

// ---- Size

void SpreadGrid::SetMaxRows(int32_t rows) {
    rows = std::max(rows, 0);
    setRowCount(rows);
    for (auto it = cellFormats_.begin(); it != cellFormats_.end();)
        it = it->first.first > rows ? cellFormats_.erase(it) : std::next(it);
}

void SpreadGrid::SetMaxCols(int32_t cols) {
    cols = std::max(cols, 0);
    setColumnCount(cols);
    colFormats_.resize(size_t(cols) + 1);
    for (auto it = cellFormats_.begin(); it != cellFormats_.end();)
        it = it->first.second > cols ? cellFormats_.erase(it) : std::next(it);
}

int32_t SpreadGrid::DataRowCnt() const {
    for (int r = rowCount() - 1; r >= 0; --r)
        for (int c = 0; c < columnCount(); ++c)
            if (const QTableWidgetItem* it = item(r, c); it && !it->text().isEmpty()) return r + 1;
    return 0;
}

// ---- Cells

std::string SpreadGrid::Text(int32_t col, int32_t row) const {
    if (row == 0 && col == 0) return cornerText_;
    if (row == 0) {
        const QTableWidgetItem* h = col <= columnCount() ? horizontalHeaderItem(col - 1) : nullptr;
        return h ? FromQ(h->text()) : std::string();
    }
    if (col == 0) {
        const QTableWidgetItem* h = row <= rowCount() ? verticalHeaderItem(row - 1) : nullptr;
        return h ? FromQ(h->text()) : std::string();
    }
    const QTableWidgetItem* it = item(row - 1, col - 1);
    return it ? FromQ(it->text()) : std::string();
}

void SpreadGrid::StoreCell(int32_t col, int32_t row, const std::string& text, const std::string& value) {
    QTableWidgetItem* it = item(row - 1, col - 1);
    if (!it) {
        if (text.empty()) return;
        it = new QTableWidgetItem;
        setItem(row - 1, col - 1, it);
    }
    it->setText(ToQ(text));
    it->setData(Qt::UserRole, ToQ(value));
}

std::string SpreadGrid::FormatForCell(int32_t col, int32_t row, const std::string& text, bool& ok) const {
    ok = true;
    const GridCellType& t = FormatAt(col, row).type;
    if (t.type != kCellFloat && t.type != kCellInteger) {
        if (t.type == kCellEdit && t.maxLength > 0 && int32_t(text.size()) > t.maxLength)
            return text.substr(0, size_t(t.maxLength));
        return text;
    }
    if (Trimmed(text).empty()) return {};
    double v = 0;
    if (!ParseNumber(text, v)) {
        ok = false;
        return {};
    }
    if (t.type == kCellInteger) {
        if (v != std::floor(v)) {
            ok = false;
            return {};
        }
        return FixedText(v, 0, false);
    }
    return FixedText(v, t.decimals, t.separator);
}

void SpreadGrid::SetText(int32_t col, int32_t row, const std::string& text) {
    if (row < 0 || col < 0) return;
    if (row == 0 && col == 0) {
        cornerText_ = text;
        return;
    }
    if (row == 0) {
        if (col > columnCount()) return;
        QTableWidgetItem* h = horizontalHeaderItem(col - 1);
        if (!h) setHorizontalHeaderItem(col - 1, h = new QTableWidgetItem);
        h->setText(ToQ(text));
        return;
    }
    if (col == 0) {
        if (row > rowCount()) return;
        QTableWidgetItem* h = verticalHeaderItem(row - 1);
        if (!h) setVerticalHeaderItem(row - 1, h = new QTableWidgetItem);
        h->setText(ToQ(text));
        return;
    }
    if (row > rowCount() || col > columnCount()) return;
    bool ok = true;
    std::string shown = FormatForCell(col, row, text, ok);
    std::string value = shown;
    const GridCellType& t = CellType(col, row);
    double v = 0;
    if (ok && !shown.empty() && (t.type == kCellFloat || t.type == kCellInteger) && ParseNumber(text, v))
        value = PlainValue(t.type == kCellFloat ? RoundedTo(v, t.decimals) : v);
    StoreCell(col, row, shown, value);
}

std::string SpreadGrid::Value(int32_t col, int32_t row) const {
    if (row <= 0 || col <= 0) return Text(col, row);
    const QTableWidgetItem* it = item(row - 1, col - 1);
    if (!it) return {};
    QVariant v = it->data(Qt::UserRole);
    return v.isValid() ? FromQ(v.toString()) : FromQ(it->text());
}

bool SpreadGrid::NumberAt(int32_t col, int32_t row, double& value) const {
    const int32_t type = CellType(col, row).type;
    if (row > 0 && col > 0 && (type == kCellFloat || type == kCellInteger)) {
        std::string plain = Value(col, row);
        if (plain.empty()) return false;
        double v = 0;
        auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), v);
        if (ec != std::errc()) return false;
        value = v;
        return true;
    }
    return ParseNumber(Text(col, row), value);
}

void SpreadGrid::NormaliseBlock(int32_t& col, int32_t& row, int32_t& col2, int32_t& row2) const {
    if (col < 0) {
        col = 1;
        col2 = columnCount();
    }
    if (row < 0) {
        row = 1;
        row2 = rowCount();
    }
    if (col2 < 0) col2 = columnCount();
    if (row2 < 0) row2 = rowCount();
    if (col2 < col) std::swap(col, col2);
    if (row2 < row) std::swap(row, row2);
}

std::string SpreadGrid::Clip(int32_t col, int32_t row, int32_t col2, int32_t row2) const {
    NormaliseBlock(col, row, col2, row2);
    std::string text;
    for (int32_t r = row; r <= row2; ++r) {
        if (r > row) text += '\r';
        for (int32_t c = col; c <= col2; ++c) {
            if (c > col) text += '\t';
            text += Text(c, r);
        }
    }
    return text;
}

void SpreadGrid::SetClip(int32_t col, int32_t row, int32_t col2, int32_t row2, const std::string& text) {
    NormaliseBlock(col, row, col2, row2);
    std::vector<std::string> rows = SplitRows(text);
    for (size_t i = 0; i < rows.size() && row + int32_t(i) <= row2; ++i) {
        std::vector<std::string> cells = SplitCells(rows[i]);
        for (size_t j = 0; j < cells.size() && col + int32_t(j) <= col2; ++j)
            SetText(col + int32_t(j), row + int32_t(i), cells[j]);
    }
}

void SpreadGrid::ClearText(int32_t col, int32_t row, int32_t col2, int32_t row2) {
    NormaliseBlock(col, row, col2, row2);
    for (int32_t r = std::max(row, 1); r <= std::min(row2, MaxRows()); ++r)
        for (int32_t c = std::max(col, 1); c <= std::min(col2, MaxCols()); ++c)
            if (QTableWidgetItem* it = item(r - 1, c - 1)) {
                it->setText(QString());
                it->setData(Qt::UserRole, QVariant());
            }
}

// ---- Formats

const SpreadGrid::CellFormat& SpreadGrid::FormatAt(int32_t col, int32_t row) const {
    auto it = cellFormats_.find({row, col});
    if (it != cellFormats_.end()) return it->second;
    static const CellFormat plain;
    if (col >= 1 && size_t(col) < colFormats_.size()) return colFormats_[size_t(col)];
    return plain;
}

template <class F>
void SpreadGrid::ForBlock(int32_t col, int32_t row, int32_t col2, int32_t row2, F&& change) {
    const bool allRows = row < 0 || (row <= 1 && row2 >= rowCount());
    NormaliseBlock(col, row, col2, row2);
    col = std::max(col, 1);
    col2 = std::min(col2, columnCount());
    for (int32_t c = col; c <= col2; ++c) {
        if (allRows) {
            change(colFormats_[size_t(c)]);
            for (auto& [key, format] : cellFormats_)
                if (key.second == c) change(format);
        } else {
            for (int32_t r = std::max(row, 1); r <= std::min(row2, rowCount()); ++r) {
                auto [it, added] = cellFormats_.try_emplace({r, c}, colFormats_[size_t(c)]);
                change(it->second);
            }
        }
    }
    viewport()->update();
}

void SpreadGrid::SetCellType(int32_t col, int32_t row, int32_t col2, int32_t row2, const GridCellType& type) {
    ForBlock(col, row, col2, row2, [&type](CellFormat& f) { f.type = type; });
    // Text already in the cells takes the new form.
    NormaliseBlock(col, row, col2, row2);
    for (int32_t r = std::max(row, 1); r <= std::min(row2, rowCount()); ++r)
        for (int32_t c = std::max(col, 1); c <= std::min(col2, columnCount()); ++c)
            if (const QTableWidgetItem* it = item(r - 1, c - 1); it && !it->text().isEmpty())
                SetText(c, r, FromQ(it->text()));
}

GridCellType SpreadGrid::CellType(int32_t col, int32_t row) const {
    return FormatAt(col, row).type;
}

void SpreadGrid::SetLock(int32_t col, int32_t row, int32_t col2, int32_t row2, bool locked) {
    ForBlock(col, row, col2, row2, [locked](CellFormat& f) { f.locked = locked; });
}

bool SpreadGrid::Locked(int32_t col, int32_t row) const {
    return FormatAt(col, row).locked;
}

void SpreadGrid::SetBackColor(int32_t col, int32_t row, int32_t col2, int32_t row2, int32_t color) {
    ForBlock(col, row, col2, row2, [color](CellFormat& f) { f.back = color; });
}

void SpreadGrid::SetForeColor(int32_t col, int32_t row, int32_t col2, int32_t row2, int32_t color) {
    ForBlock(col, row, col2, row2, [color](CellFormat& f) { f.fore = color; });
}

void SpreadGrid::SetHAlign(int32_t col, int32_t row, int32_t col2, int32_t row2, int32_t align) {
    ForBlock(col, row, col2, row2, [align](CellFormat& f) { f.type.hAlign = align; });
}

std::optional<int32_t> SpreadGrid::BackColor(int32_t col, int32_t row) const {
    return FormatAt(col, row).back;
}
std::optional<int32_t> SpreadGrid::ForeColor(int32_t col, int32_t row) const {
    return FormatAt(col, row).fore;
}

bool SpreadGrid::Editable(int32_t col, int32_t row) const {
    if (col < 1 || row < 1 || col > columnCount() || row > rowCount()) return false;
    const CellFormat& f = FormatAt(col, row);
    if (f.type.type == kCellStaticText) return false;
    return !(protect_ && f.locked);
}

// ---- Layout

double SpreadGrid::ColWidth(int32_t col) const {
    const double unit = std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
    const double pixels = col == 0 ? verticalHeader()->width() : columnWidth(col - 1);
    return std::max(0.0, (pixels - 6) / unit);
}

void SpreadGrid::SetColWidth(int32_t col, double chars) {
    const double unit = std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
    const int pixels = int(std::lround(std::max(0.0, chars) * unit)) + 6;
    if (col == 0)
        verticalHeader()->setFixedWidth(pixels);
    else if (col >= 1 && col <= columnCount())
        setColumnWidth(col - 1, pixels);
}

// KEEP-UNUSED: tests set up hidden columns with it.
void SpreadGrid::SetColHidden(int32_t col, bool hidden) {
    if (col >= 1 && col <= columnCount()) setColumnHidden(col - 1, hidden);
}
bool SpreadGrid::ColHidden(int32_t col) const {
    return col >= 1 && col <= columnCount() && isColumnHidden(col - 1);
}
void SpreadGrid::SetDisplayRowHeaders(bool shown) {
    verticalHeader()->setVisible(shown);
}
void SpreadGrid::SetDisplayColHeaders(bool shown) {
    horizontalHeader()->setVisible(shown);
}

void SpreadGrid::SetShadowColor(int32_t color) {
    shadowColor_ = color;
    const QString sheet = QStringLiteral(
                              "QHeaderView::section { background-color: %1; border: 1px solid #a0a0a0; "
                              "padding: 1px 3px; }")
                              .arg(ToQColor(color).name());
    horizontalHeader()->setStyleSheet(sheet);
    verticalHeader()->setStyleSheet(sheet);
}

void SpreadGrid::SetReDraw(bool on) {
    setUpdatesEnabled(on);
    if (on) viewport()->update();
}

void SpreadGrid::SetProcessTab(bool on) {
    setTabKeyNavigation(on);
}

// ---- Active cell and selection

int32_t SpreadGrid::ActiveCol() const {
    return currentColumn() + 1;
}
int32_t SpreadGrid::ActiveRow() const {
    return currentRow() + 1;
}

void SpreadGrid::SetActiveCell(int32_t col, int32_t row) {
    if (col < 1 || row < 1 || col > columnCount() || row > rowCount()) return;
    setCurrentCell(row - 1, col - 1);
}

void SpreadGrid::SelectedBlock(int32_t& col, int32_t& row, int32_t& col2, int32_t& row2) const {
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    if (ranges.isEmpty()) {
        col = col2 = ActiveCol();
        row = row2 = ActiveRow();
        return;
    }
    const QTableWidgetSelectionRange& r = ranges.front();
    col = r.leftColumn() + 1;
    col2 = r.rightColumn() + 1;
    row = r.topRow() + 1;
    row2 = r.bottomRow() + 1;
}

// KEEP-UNUSED: tests set up a selection with it.
void SpreadGrid::SetSelection(int32_t col, int32_t row, int32_t col2, int32_t row2) {
    NormaliseBlock(col, row, col2, row2);
    clearSelection();
    if (col < 1 || row < 1) return;
    setRangeSelected(QTableWidgetSelectionRange(row - 1, col - 1, std::min(row2, rowCount()) - 1,
                                                std::min(col2, columnCount()) - 1),
                     true);
}

// ---- Actions

void SpreadGrid::InsertRow(int32_t row) {
    const int32_t rows = rowCount();
    if (row < 1 || row > rows) return;
    insertRow(row - 1);
    removeRow(rows);  // the count stays: the last row is pushed out
    std::map<std::pair<int32_t, int32_t>, CellFormat> moved;
    for (auto& [key, format] : cellFormats_) {
        if (key.first < row)
            moved.emplace(key, format);
        else if (key.first + 1 <= rows)
            moved.emplace(std::make_pair(key.first + 1, key.second), format);
    }
    cellFormats_ = std::move(moved);
}

void SpreadGrid::DeleteRow(int32_t row) {
    const int32_t rows = rowCount();
    if (row < 1 || row > rows) return;
    removeRow(row - 1);
    insertRow(rows - 1);  // the count stays: an empty row comes at the end
    std::map<std::pair<int32_t, int32_t>, CellFormat> moved;
    for (auto& [key, format] : cellFormats_) {
        if (key.first < row)
            moved.emplace(key, format);
        else if (key.first > row)
            moved.emplace(std::make_pair(key.first - 1, key.second), format);
    }
    cellFormats_ = std::move(moved);
}

void SpreadGrid::InsertCol(int32_t col) {
    const int32_t cols = columnCount();
    if (col < 1 || col > cols) return;
    insertColumn(col - 1);
    removeColumn(cols);
    colFormats_.insert(colFormats_.begin() + col, CellFormat{});
    colFormats_.resize(size_t(cols) + 1);
    std::map<std::pair<int32_t, int32_t>, CellFormat> moved;
    for (auto& [key, format] : cellFormats_) {
        if (key.second < col)
            moved.emplace(key, format);
        else if (key.second + 1 <= cols)
            moved.emplace(std::make_pair(key.first, key.second + 1), format);
    }
    cellFormats_ = std::move(moved);
}

void SpreadGrid::DeleteCol(int32_t col) {
    const int32_t cols = columnCount();
    if (col < 1 || col > cols) return;
    removeColumn(col - 1);
    insertColumn(cols - 1);
    colFormats_.erase(colFormats_.begin() + col);
    colFormats_.resize(size_t(cols) + 1);
    std::map<std::pair<int32_t, int32_t>, CellFormat> moved;
    for (auto& [key, format] : cellFormats_) {
        if (key.second < col)
            moved.emplace(key, format);
        else if (key.second > col)
            moved.emplace(std::make_pair(key.first, key.second - 1), format);
    }
    cellFormats_ = std::move(moved);
}

void SpreadGrid::ClipboardCopy() {
    int32_t col, row, col2, row2;
    SelectedBlock(col, row, col2, row2);
    if (col < 1 || row < 1) return;
    std::string text;
    for (int32_t r = row; r <= row2; ++r) {
        for (int32_t c = col; c <= col2; ++c) {
            if (c > col) text += '\t';
            text += Text(c, r);
        }
        text += "\r\n";
    }
    Clipboard().SetText(text);
}

void SpreadGrid::ClipboardCut() {
    ClipboardCopy();
    int32_t col, row, col2, row2;
    SelectedBlock(col, row, col2, row2);
    bool any = false;
    for (int32_t r = std::max(row, 1); r <= row2; ++r)
        for (int32_t c = std::max(col, 1); c <= col2; ++c)
            if (Editable(c, r) && !Text(c, r).empty()) {
                StoreCell(c, r, "", "");
                UserEdited(c, r);
                any = true;
            }
    if (any) changeMade_ = true;
}

bool SpreadGrid::Fits(int32_t col, int32_t row, const std::string& text) const {
    const GridCellType t = CellType(col, row);
    if (t.type == kCellEdit) return t.maxLength <= 0 || int32_t(text.size()) <= t.maxLength;
    if (t.type != kCellFloat && t.type != kCellInteger) return true;
    bool ok = true;
    FormatForCell(col, row, text, ok);
    double v = 0;
    if (ok && ParseNumber(text, v) && (v < t.min || v > t.max)) ok = false;
    return ok;
}

SpreadGrid::PasteOutcome SpreadGrid::ClipboardPaste() {
    PasteOutcome out;
    if (!Clipboard().HasText()) return out;
    const int32_t col = std::max(ActiveCol(), 1), row = std::max(ActiveRow(), 1);
    std::vector<std::string> rows = SplitRows(Clipboard().GetText());
    // Empty lines at the end (a copied block's last line end) are no rows to paste.
    while (!rows.empty() && Trimmed(rows.back()).empty()) rows.pop_back();
    out.rowLimit = std::max(rowCount(), pasteRowLimit_);
    const int32_t wanted = row - 1 + int32_t(rows.size());
    if (wanted > rowCount()) SetMaxRows(std::min(wanted, out.rowLimit));
    auto refuse = [&out](int32_t c, int32_t r, const std::string& text) {
        if (out.cellsRefused++ > 0) return;
        out.firstCol = c;
        out.firstRow = r;
        out.firstText = text;
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const int32_t r = row + int32_t(i);
        if (r > rowCount()) {
            if (!Trimmed(rows[i]).empty()) ++out.rowsRefused;
            continue;
        }
        ++out.rowsPasted;
        std::vector<std::string> cells = SplitCells(rows[i]);
        for (size_t j = 0; j < cells.size(); ++j) {
            const int32_t c = col + int32_t(j);
            if (c > columnCount()) {
                if (!Trimmed(cells[j]).empty()) refuse(c, r, cells[j]);
                continue;
            }
            if (!Editable(c, r)) {
                // A cell that cannot change keeps its text; a different one is refused.
                if (Trimmed(cells[j]) != Trimmed(Text(c, r))) {
                    if (out.cellsRefused == 0) out.firstReadOnly = true;
                    refuse(c, r, cells[j]);
                }
                continue;
            }
            if (!Fits(c, r, cells[j])) {
                refuse(c, r, cells[j]);
                continue;
            }
            SetText(c, r, cells[j]);
            UserEdited(c, r);
        }
    }
    if (out.Refused()) {
        if (PasteRefused)
            PasteRefused(out);
        else
            pelmo::Beep();
    }
    return out;
}

// KEEP-UNUSED: tests reach the grid's edit actions by their code with it.
void SpreadGrid::Action(int32_t code, int32_t col, int32_t row) {
    switch (code) {
        case 0:
            SetActiveCell(col, row);
            break;
        case 4:
            DeleteCol(col);
            break;
        case 5:
            DeleteRow(row);
            break;
        case 6:
            InsertCol(col);
            break;
        case 7:
            InsertRow(row);
            break;
        case 22:
            ClipboardCopy();
            break;
        case 24:
            ClipboardPaste();
            break;
        case 25:
            ClipboardCut();
            break;
        default:
            break;
    }
}

bool SpreadGrid::CommitUserText(int32_t col, int32_t row, const std::string& text) {
    if (!Editable(col, row)) return false;
    if (!Fits(col, row, text)) {
        pelmo::Beep();
        return false;
    }
    if (Text(col, row) == text) return false;
    SetText(col, row, text);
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

// ---- Printing

bool SpreadGrid::PrintGrid(PrinterPort& printer, bool color) {
    QPainter* p = printer.BeginDoc();
    if (!p) return false;
    QPrinter& device = printer.Device();
    const QRect page = device.pageLayout().paintRectPixels(device.resolution());
    const double scale = double(device.resolution()) / std::max(1, logicalDpiX());
    QFont f = font();
    p->setFont(f);
    const QFontMetrics fm(p->font(), &device);
    const int rowHeight = int(fm.height() * 1.5);
    const int pad = int(3 * scale);
    const bool rowHeads = verticalHeader()->isVisible();
    const int headWidth = rowHeads ? int(verticalHeader()->width() * scale) : 0;

    // Columns in bands that fit the page width.
    std::vector<std::vector<int32_t>> bands(1);
    int used = headWidth;
    for (int32_t c = 1; c <= MaxCols(); ++c) {
        if (ColHidden(c)) continue;
        const int w = int(columnWidth(c - 1) * scale);
        if (!bands.back().empty() && used + w > page.width()) {
            bands.emplace_back();
            used = headWidth;
        }
        bands.back().push_back(c);
        used += w;
    }
    const int lastRow = std::max(DataRowCnt(), 0);
    bool firstPage = true;
    auto cellRect = [&](int x, int y, int w) { return QRect(x, y, w, rowHeight); };
    auto drawRow = [&](int y, int32_t r, const std::vector<int32_t>& band) {
        int x = 0;
        const bool heading = r == 0;
        if (rowHeads) {
            QRect box = cellRect(x, y, headWidth);
            if (color && shadowColor_ >= 0) p->fillRect(box, ToQColor(shadowColor_));
            p->drawRect(box);
            p->drawText(box.adjusted(pad, 0, -pad, 0), Qt::AlignLeft | Qt::AlignVCenter, ToQ(Text(0, r)));
            x += headWidth;
        }
        for (int32_t c : band) {
            const int w = int(columnWidth(c - 1) * scale);
            QRect box = cellRect(x, y, w);
            const CellFormat& fmt = FormatAt(c, r);
            if (color) {
                if (heading && shadowColor_ >= 0)
                    p->fillRect(box, ToQColor(shadowColor_));
                else if (!heading && fmt.back)
                    p->fillRect(box, ToQColor(*fmt.back));
            }
            p->setPen(color && !heading && fmt.fore ? ToQColor(*fmt.fore) : QColor(Qt::black));
            p->drawText(box.adjusted(pad, 0, -pad, 0), heading ? Qt::AlignCenter : AlignmentOf(fmt.type),
                        ToQ(Text(c, r)));
            p->setPen(Qt::black);
            p->drawRect(box);
            x += w;
        }
    };
    for (const auto& band : bands) {
        if (!firstPage) printer.NewPage();
        firstPage = false;
        int y = 0;
        const bool headings = horizontalHeader()->isVisible();
        if (headings) {
            drawRow(y, 0, band);
            y += rowHeight;
        }
        for (int32_t r = 1; r <= lastRow; ++r) {
            if (isRowHidden(r - 1)) continue;
            if (y + rowHeight > page.height()) {
                printer.NewPage();
                y = 0;
                if (headings) {
                    drawRow(y, 0, band);
                    y += rowHeight;
                }
            }
            drawRow(y, r, band);
            y += rowHeight;
        }
    }
    return printer.EndDoc();
}

void SpreadGrid::SetTextTips(bool on, int32_t delayMs) {
    tipsOn_ = on;
    tipDelay_ = delayMs;
}

void SpreadGrid::SetTextTipStyle(const std::string& fontName, double pointSize, int32_t backColor,
                                 int32_t foreColor) {
    tipFont_ = fontName;
    tipPointSize_ = pointSize;
    tipBack_ = backColor;
    tipFore_ = foreColor;
}

// ---- Events

void SpreadGrid::OnCurrentCellChanged(int currentRow, int currentColumn, int previousRow,
                                      int previousColumn) {
    if (movingBack_ || !LeaveCell || previousRow < 0 || previousColumn < 0) return;
    bool cancel = false;
    LeaveCell(previousColumn + 1, previousRow + 1, currentColumn + 1, currentRow + 1, cancel);
    if (cancel) {
        movingBack_ = true;
        setCurrentCell(previousRow, previousColumn);
        movingBack_ = false;
    }
}

bool SpreadGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (!index.isValid() || !Editable(index.column() + 1, index.row() + 1)) return false;
    return QTableWidget::edit(index, trigger, event);
}

void SpreadGrid::keyPressEvent(QKeyEvent* event) {
    if (KeyDown) {
        int16_t code = VirtualKeyOf(event);
        if (code != 0) {
            KeyDown(code, ShiftMaskOf(event->modifiers()));
            if (code == 0) return;
        }
    }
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
    if (Advance && forward && row == rowCount() && col == columnCount()) {
        Advance(true);
        return;
    }
    if (Advance && backward && row == 1 && col == 1) {
        Advance(false);
        return;
    }
    if (key == Qt::Key_Delete && state() != EditingState) {
        int32_t c1, r1, c2, r2;
        SelectedBlock(c1, r1, c2, r2);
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
            QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, ToQ(std::string(1, char(code))));
            QTableWidget::keyPressEvent(&typed);
            return;
        }
    }
    QTableWidget::keyPressEvent(event);
}

void SpreadGrid::focusInEvent(QFocusEvent* event) {
    QTableWidget::focusInEvent(event);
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
                QToolTip::setPalette(palette);
                QToolTip::setFont(font);
                return true;
            }
        }
        QToolTip::hideText();
        return true;
    }
    return QTableWidget::viewportEvent(event);
}

}  // namespace pelmo
