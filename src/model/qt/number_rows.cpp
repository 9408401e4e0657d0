/*
 * Ties number boxes and grid cells to the rows of the limits table by name. A box carries its row
 * name as a widget property, a cell in its type, and the name is turned back into a field when a
 * value is checked. The paste guard and the cell check both rely on ReadFieldNumber, so they judge
 * a number alike.
 */
#include "model/qt/number_rows.h"

#include <QLineEdit>
#include <QVariant>
#include <QWidget>
#include <algorithm>

#include "model/conversions.h"
#include "model/fixed_string.h"
#include "model/qt/window_utils.h"

namespace pelmo {

namespace {
constexpr const char* kNumberBox = "numberBox";
constexpr const char* kNumberRow = "numberRow";

// The box must not be null here; the callers test it first.
void SetRowName(QWidget* box, const std::string& name) {
    MarkNumberBox(box);
    box->setProperty(kNumberRow, QString::fromStdString(name));
}
}  // namespace

void MarkNumberBox(QWidget* box) {
    if (box) box->setProperty(kNumberBox, true);
}

// KEEP-UNUSED: the census of the windows finds every number box with it.
bool IsNumberBox(const QWidget* box) {
    return box && box->property(kNumberBox).toBool();
}

void SetNumberRow(QWidget* box, ValueField field) {
    if (box) SetRowName(box, RowName(field));
}

void SetNumberRow(QWidget* box, RunField field) {
    if (box) SetRowName(box, RowName(field));
}

// KEEP-UNUSED: the census of the windows reads the row a box carries with it.
std::string NumberRowOf(const QWidget* box) {
    return box ? box->property(kNumberRow).toString().toStdString() : std::string();
}

// KEEP-UNUSED: the census of the windows judges a carried row name with it.
bool IsNumberRowName(const std::string& name) {
    ValueField value{};
    RunField run{};
    return FieldOfRowName(name, value) || FieldOfRowName(name, run);
}

std::string CellRowRefusal(const std::string& row, const std::string& text) {
    ValueField field{};
    // A name that is no ValueField row gives an empty reason, so nothing is refused.
    if (!FieldOfRowName(row, field)) return {};
    return ReadFieldNumber(field, text).reason;
}

GridCellType RowCell(ValueField field, int32_t decimals) {
    const ValueRange& r = RangeOf(field);
    // Only kWholeCell makes an integer cell; 0 decimals still makes a float cell.
    GridCellType t = decimals == kWholeCell ? GridCellType::Integer(r.low, r.high)
                                            : GridCellType::Float(r.low, r.high, decimals);
    t.row = RowName(field);
    return t;
}

void GuardRowNumberBox(QLineEdit* box, const std::string& caption, ValueField field, bool blanks) {
    SetNumberRow(box, field);
    GuardTextBox(box, caption, [caption, blanks, field](std::string text) {
        // Works on the guard's own copy of the text, so "1 200" is read as "1200". Only the space
        // character goes; tabs stay.
        if (blanks) text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        // An empty reason lets the paste through.
        if (TrimBlanks(text).empty()) return std::string();
        const FieldNumber read = ReadFieldNumber(field, text, caption);
        return read.ok ? std::string() : read.reason;
    });
}

}  // namespace pelmo
