// The spreadsheet grid's cells: the cell types, the grid's set-up and size, each cell's text
// and value (numbers shown in the regional form with the cell's decimals), and whether a
// typed or pasted text fits its cell. Formats, layout, rows, clipboard, editing, events and
// printing are in the spread_grid_*.cpp beside it.
#include "platform/qt/spread_grid.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/qt/paste_keys.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid_parts.h"
#include "platform/regional.h"

namespace pelmo {

GridCellType GridCellType::Edit(int32_t maxLength) {
    GridCellType t;
    t.type = kCellEdit;
    t.maxLength = maxLength;
    return t;
}
// The limits are compared in Fits only. FormatForCell ignores them, so a window can set a number
// beyond them through SetText.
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

namespace spread_grid {

// Only blanks and tabs count as space; a text of nothing else gives "", which the number cells
// treat as empty.
std::string Trimmed(const std::string& text) {
    size_t a = text.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    size_t b = text.find_last_not_of(" \t");
    return text.substr(a, b - a + 1);
}

}  // namespace spread_grid

namespace {

// A number typed or pasted, read as every window reads one (ParseTypedNumber).
bool ParseNumber(const std::string& raw, double& value) {
    return ParseTypedNumber(raw, value) == TypedNumberFault::kNone;
}

// Expects the plain form Fixed gives: an optional minus, digits and at most one point. With "."
// for grouping and "," for the decimal sign, "-1234567.5" becomes "-1.234.567,5".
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
            // A separator goes in where the digits still to come are a multiple of three: with
            // seven digits before the second and the fifth. The test on i keeps a six-digit number
            // from starting with one.
            if (i > 0 && (digits - i) % 3 == 0) grouped += r.grouping;
            grouped += whole[digitsStart + i];
        }
        whole = whole.substr(0, digitsStart) + grouped;
    }
    return point == std::string::npos ? whole : whole + r.decimal + fraction;
}

// Number text without the C library's locale: Qt makes the user's locale current.
std::string Fixed(double value, int32_t decimals) {
    // The largest double has 309 digits before the point; with sign, point and at most 15 decimals
    // that still fits.
    char buf[512];
    auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, std::clamp(decimals, 0, 15));
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

std::string FixedText(double value, int32_t decimals, bool grouping) {
    std::string text = Fixed(value, decimals);
    // Rounding can leave a bare sign: -0.004 with two decimals comes out as "-0.00". A text made
    // only of "-", "0" and "." is zero, so its minus goes.
    if (text == "-0" || text.find_first_not_of("-0.") == std::string::npos) {
        if (text[0] == '-') text.erase(0, 1);  // no "-0.00"
    }
    return WithRegionalDecimal(text, grouping);
}

// The shortest text that reads back as the value.
std::string PlainValue(double value) {
    // The result may have an exponent, as in "1e+20"; it is meant for from_chars in NumberAt, not
    // for display.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

}  // namespace

SpreadGrid::SpreadGrid(QWidget* parent) : QTableWidget(parent) {
    setItemDelegate(spread_grid::NewCellDelegate(this));
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::DoubleClicked);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setTabKeyNavigation(true);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Formats are indexed by the column number counted from 1, so entry 0 must be there even
    // before SetMaxCols, which keeps the size at the columns plus one.
    colFormats_.resize(1);
    connect(this, &QTableWidget::currentCellChanged, this,
            [this](int r, int c, int pr, int pc) { OnCurrentCellChanged(r, c, pr, pc); });
    // Ctrl+V on the grid pastes, whatever a window's menu gives the key: into the cells that
    // take text, and a grid that only shows values says that it took nothing.
    TakePasteKeys(this);
}

// ---- Size

void SpreadGrid::SetMaxRows(int32_t rows) {
    rows = std::max(rows, 0);
    setRowCount(rows);
    // Overrides of rows that no longer exist are dropped; otherwise rows added later would take on
    // the formats of the removed ones. Column formats stay and do apply to new rows.
    for (auto it = cellFormats_.begin(); it != cellFormats_.end();)
        it = it->first.first > rows ? cellFormats_.erase(it) : std::next(it);
}

void SpreadGrid::SetMaxCols(int32_t cols) {
    cols = std::max(cols, 0);
    setColumnCount(cols);
    // A column removed here loses its format for good: if the grid is widened again, the column
    // starts with the default one.
    colFormats_.resize(size_t(cols) + 1);
    for (auto it = cellFormats_.begin(); it != cellFormats_.end();)
        it = it->first.second > cols ? cellFormats_.erase(it) : std::next(it);
}

// Searches upwards from the bottom and stops at the first text found. Qt counts rows from 0, hence
// the r + 1.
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
    // item() gives null for a cell never filled and for a position outside the grid, so both read
    // as empty.
    const QTableWidgetItem* it = item(row - 1, col - 1);
    return it ? FromQ(it->text()) : std::string();
}

// Keeps three forms side by side: the shown text, the locale-free value in Qt::UserRole and the
// unrounded input in kHeldRole. An empty held text clears its role, and HeldText then falls back
// on the shown text.
void SpreadGrid::StoreCell(int32_t col, int32_t row, const std::string& text, const std::string& value,
                           const std::string& held) {
    QTableWidgetItem* it = item(row - 1, col - 1);
    if (!it) {
        // Setting nothing in a cell without an item creates none, so callers must look the item up
        // again and expect null.
        if (text.empty()) return;
        it = new QTableWidgetItem;
        setItem(row - 1, col - 1, it);
    }
    it->setText(ToQ(text));
    it->setData(Qt::UserRole, ToQ(value));
    it->setData(spread_grid::kHeldRole, held.empty() ? QVariant() : QVariant(ToQ(held)));
}

// Gives the text to show. ok turns false only in a number cell, for text that is no number or, in
// a whole-number cell, has a fraction. Blank text is accepted and gives "", and text too long for
// an edit cell is cut without turning ok false.
std::string SpreadGrid::FormatForCell(int32_t col, int32_t row, const std::string& text, bool& ok) const {
    ok = true;
    const GridCellType& t = FormatAt(col, row).type;
    if (t.type != kCellFloat && t.type != kCellInteger) {
        // Windows-1252 has one byte per character, so the byte count is the length in characters.
        if (t.type == kCellEdit && t.maxLength > 0 && int32_t(text.size()) > t.maxLength)
            return text.substr(0, size_t(t.maxLength));
        return text;
    }
    if (spread_grid::Trimmed(text).empty()) return {};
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

// Positions outside the grid are ignored; the grid does not grow. Headings and the corner take the
// text unformatted, while data cells go through PutText as text given by the window.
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
    PutText(col, row, text, false);
}

// With two decimals and a point as decimal sign, a window's "1.23456" shows as "1.23" while the
// held text, the value and the given text stay 1.23456. If the user types 5, only the given text
// remains; typing "1.23" again brings 1.23456 back as held text and value.
void SpreadGrid::PutText(int32_t col, int32_t row, const std::string& text, bool user) {
    const GridCellType& t = CellType(col, row);
    const bool number = t.type == kCellFloat || t.type == kCellInteger;
    bool ok = true;
    // Text that a number cell cannot read gives an empty shown text, so the cell is emptied rather
    // than keeping its former content.
    const std::string shown = FormatForCell(col, row, text, ok);
    std::string held = number && ok && !shown.empty() ? spread_grid::Trimmed(text) : std::string();
    QTableWidgetItem* it = item(row - 1, col - 1);
    const QVariant given = it ? it->data(spread_grid::kGivenRole) : QVariant();
    // Typed back to what the cell showed as the window filled it: unchanged, so it holds
    // again what the window gave, not the rounded text.
    if (user && !held.empty() && given.isValid()) {
        bool givenOk = true;
        if (FormatForCell(col, row, FromQ(given.toString()), givenOk) == spread_grid::Trimmed(text) &&
            givenOk)
            held = FromQ(given.toString());
    }
    double v = 0;
    // The value comes from the held text, not from the rounded one, so that calculations lose no
    // digits.
    const std::string value = !held.empty() && ParseNumber(held, v) ? PlainValue(v) : shown;
    StoreCell(col, row, shown, value, held);
    // Only the window's own text replaces the given one. StoreCell leaves this role alone, which
    // is how it outlasts the user's edits.
    if (!user)
        if (QTableWidgetItem* stored = item(row - 1, col - 1))
            stored->setData(spread_grid::kGivenRole, held.empty() ? QVariant() : QVariant(ToQ(held)));
}

// Starts from the held text, so decimals hidden before can reappear: 1.23456 shown as 1.23 becomes
// 1.2346 with four decimals. What the new type cannot read, such as 2.5 in a cell now of whole
// numbers, is lost and the cell becomes empty.
void SpreadGrid::Reformat(int32_t col, int32_t row) {
    QTableWidgetItem* it = item(row - 1, col - 1);
    if (!it || it->text().isEmpty()) return;
    const GridCellType& t = CellType(col, row);
    const std::string held = HeldText(col, row);
    bool ok = true;
    const std::string shown = FormatForCell(col, row, held, ok);
    double v = 0;
    const bool number = (t.type == kCellFloat || t.type == kCellInteger) && ok && !shown.empty();
    if (number && ParseNumber(held, v))
        StoreCell(col, row, shown, PlainValue(v), held);
    else
        StoreCell(col, row, shown, shown);
}

std::string SpreadGrid::HeldText(int32_t col, int32_t row) const {
    if (row <= 0 || col <= 0) return Text(col, row);
    const QTableWidgetItem* it = item(row - 1, col - 1);
    if (!it) return {};
    const QVariant held = it->data(spread_grid::kHeldRole);
    return held.isValid() ? FromQ(held.toString()) : FromQ(it->text());
}

std::string SpreadGrid::Value(int32_t col, int32_t row) const {
    if (row <= 0 || col <= 0) return Text(col, row);
    const QTableWidgetItem* it = item(row - 1, col - 1);
    if (!it) return {};
    QVariant v = it->data(Qt::UserRole);
    return v.isValid() ? FromQ(v.toString()) : FromQ(it->text());
}

// Number cells are read from the locale-free Value, unrounded and whatever the regional symbols
// are. Headings and text cells have only their shown text, which is read like a typed number.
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

// A negative start takes in the whole range whatever its end says; a negative end alone runs to
// the last column or row. Reversed corners are swapped, so columns 4 to 2 become 2 to 4. Nothing
// is cut to the grid's size.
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

void SpreadGrid::ClearText(int32_t col, int32_t row, int32_t col2, int32_t row2) {
    NormaliseBlock(col, row, col2, row2);
    // The clamping is needed after NormaliseBlock: in a grid without rows, -1 becomes 1 and 0,
    // swapped to 0 and 1, and only these bounds make the loop empty. They also keep the headings
    // out.
    for (int32_t r = std::max(row, 1); r <= std::min(row2, MaxRows()); ++r)
        for (int32_t c = std::max(col, 1); c <= std::min(col2, MaxCols()); ++c)
            if (QTableWidgetItem* it = item(r - 1, c - 1)) {
                // With both roles cleared, Value and HeldText fall back on the text, now empty; a
                // role left behind would still report the old number.
                it->setText(QString());
                it->setData(Qt::UserRole, QVariant());
                it->setData(spread_grid::kHeldRole, QVariant());
            }
}

namespace {
// One check serves every grid. As a local static it is built on first use, so it can be set during
// start-up whatever the order in which other statics are built.
SpreadGrid::RowCheck& TheRowCheck() {
    static SpreadGrid::RowCheck check;
    return check;
}
}  // namespace

void SpreadGrid::SetRowCheck(RowCheck check) {
    TheRowCheck() = std::move(check);
}

// "" means accepted, and that is also the answer while no check is set or when the cell names no
// row.
std::string SpreadGrid::RowRefusal(const std::string& row, const std::string& text) {
    return TheRowCheck() && !row.empty() ? TheRowCheck()(row, text) : std::string();
}

// Without a caption or headings the numbers stand in: column 2 headed "Amount" in an unnamed row 3
// gives "Amount 3".
std::string SpreadGrid::CellName(int32_t col, int32_t row) const {
    if (CellCaption) return CellCaption(col, row);
    std::string heading = Text(col, 0);
    if (heading.empty()) heading = std::to_string(col);
    std::string rowName = Text(0, row);
    if (rowName.empty()) rowName = std::to_string(row);
    return heading + " " + rowName;
}

bool SpreadGrid::Fits(int32_t col, int32_t row, const std::string& text) const {
    const GridCellType t = CellType(col, row);
    // Where char is signed, Windows-1252 letters above 0x7F are negative and would pass for
    // control characters without the cast. Tabs and line ends are refused too.
    if (std::any_of(text.begin(), text.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u < 0x20 || u == 0x7F;
        }))
        return false;
    // The length first: a text longer than the cell is not read by the window's own check.
    if (t.type == kCellEdit && text.size() > std::size_t(t.maxLength > 0 ? t.maxLength : kLongestCellText))
        return false;
    // Asked before the type is looked at, so the window's own rule holds for text, number and
    // static cells alike.
    if (CellRefusal && !CellRefusal(col, row, text).empty()) return false;
    if (t.type == kCellEdit) return true;
    if (t.type != kCellFloat && t.type != kCellInteger) return true;
    bool ok = true;
    FormatForCell(col, row, text, ok);
    double v = 0;
    // The limits themselves are allowed. The number is compared as typed, not as shown: with a
    // maximum of 10 and two decimals, 10.004 is refused although it would show as 10.00.
    if (ok && ParseNumber(text, v) && (v < t.min || v > t.max)) ok = false;
    // The row check comes last and sees only text that has passed the tests above; blank text is
    // not put to it.
    return ok && (spread_grid::Trimmed(text).empty() || RowRefusal(t.row, text).empty());
}

}  // namespace pelmo
