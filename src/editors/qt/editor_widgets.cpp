/*
 * Makes the editors' standard buttons, guards number boxes and words the messages for refused
 * input. The guards and grid handlers are callbacks installed once on a widget, which then run at
 * each refused or checked entry. For grids, typed and pasted refusals both go through ReasonOf, so
 * the same cell and text get the same explanation either way.
 */
#include "editors/qt/editor_widgets.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <string>

#include "editors/grid_refusals.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/fixed_string.h"
#include "model/qt/number_rows.h"
#include "model/qt/window_utils.h"
#include "model/value_limits.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "platform/regional.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

QPushButton* EditorButton(QWidget* parent, const char* name, int32_t caption) {
    auto* b = new QPushButton(ToQ(Str(caption)), parent);
    b->setObjectName(name);
    SetTag(b, std::to_string(caption));
    // Qt makes a dialog's push buttons auto-default, so Enter would press whichever one has the
    // focus. Turning this off leaves Enter to the button given setDefault(true).
    b->setAutoDefault(false);
    return b;
}

QHBoxLayout* NewOkCancelRow(QWidget* form, QPushButton*& ok, QPushButton*& cancel) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    ok = EditorButton(form, "OK", 10);
    ok->setDefault(true);
    cancel = EditorButton(form, "Cancel", 3);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

void GuardNumberBox(QLineEdit* box, int32_t caption, bool blanks) {
    MarkNumberBox(box);
    const std::string name = PlainCaption(Str(caption));
    // The check returns an empty string to accept the text, otherwise the message to show. It
    // works on its own copy, so dropping blanks ("1,31 e-06" is read as "1,31e-06") does not alter
    // what the box holds.
    GuardTextBox(box, name, [name, blanks](std::string text) {
        if (blanks) text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        if (TrimBlanks(text).empty()) return std::string();
        const std::string why = TypedNumberRefusal(text);
        return why.empty() ? why : name + ": " + why;
    });
}

void GuardNumberBox(QLineEdit* box, int32_t caption, ValueField field, bool blanks) {
    GuardRowNumberBox(box, PlainCaption(Str(caption)), field, blanks);
}

namespace {

// Why the cell refused the text: no number as every window reads one (with what is wrong
// with it), or beyond what the cell takes.
std::string ReasonOf(const SpreadGrid& grid, int32_t col, int32_t row, const std::string& text) {
    // The first check that finds a reason wins, from the particular to the general: the column,
    // control characters, the grid's own CellRefusal, the row of limits, then the cell type's
    // range. The column is tested first because the later checks ask about a cell that must exist.
    if (col > grid.MaxCols()) return NoColumnReason();
    if (const std::string control = FirstControlCharacter(text); !control.empty())
        return ControlCellReason(control);
    if (grid.CellRefusal)
        if (std::string why = grid.CellRefusal(col, row, text); !why.empty()) return why;
    const GridCellType t = grid.CellType(col, row);
    const GridCellKind kind = t.type == kCellInteger ? GridCellKind::kWholeNumber
                              : t.type == kCellFloat ? GridCellKind::kNumber
                                                     : GridCellKind::kText;
    // A cell of a row of the table of limits is told by the row, as its readers tell it.
    if (kind != GridCellKind::kText)
        if (std::string why = SpreadGrid::RowRefusal(t.row, text); !why.empty()) return why;
    // Number cells tied to a known field quote that field's range. Others use the minimum, maximum
    // and length of the cell type, where a length of zero or less means the grid's general longest
    // text.
    ValueField field{};
    const std::string limits =
        kind != GridCellKind::kText && FieldOfRowName(t.row, field)
            ? RangeText(field)
            : CellRefusalReason(kind, t.min, t.max,
                                t.maxLength > 0 ? t.maxLength : SpreadGrid::kLongestCellText);
    if (kind == GridCellKind::kText) return limits;
    // Grouping, a mark that may group or a number too large is said as well: the limits
    // alone would not tell it.
    double v = 0;
    // Only the fault matters here; the parsed value in v is not used.
    const TypedNumberFault fault = ParseTypedNumber(text, v);
    if (fault != TypedNumberFault::kGrouping && fault != TypedNumberFault::kTooLarge &&
        fault != TypedNumberFault::kAmbiguous)
        return limits;
    return TypedNumberRefusal(text) + " " + limits;
}

}  // namespace

void TellGridRefusals(SpreadGrid& grid, std::function<void()> show) {
    // The handlers are stored in the grid and keep a plain pointer to it, so the grid must stay at
    // the same address while they are installed.
    SpreadGrid* g = &grid;
    // A cell by its column's heading and its row, as the grid shows them.
    grid.CellCaption = [g](int32_t col, int32_t row) {
        std::string heading = PlainCaption(g->Text(col, 0));
        if (heading.empty()) heading = std::to_string(col);
        const std::string rowName = g->Text(0, row);
        // A row name counts only if it has some character other than a digit. Under the heading
        // "Flow", a row named "P1" gives "Flow, P1", while an empty name or "12" falls back to the
        // numbered wording with the grid's row number.
        if (!rowName.empty() && rowName.find_first_not_of("0123456789") != std::string::npos)
            return heading + ", " + rowName;
        return StrPlaced(2126, {{"%Column", heading}, {"%Row", std::to_string(row)}});
    };
    grid.EditRefused = [g, show](int32_t col, int32_t row, const std::string& text) {
        // The grid is brought into view before the message box opens, since the box holds up the
        // code until it is answered.
        if (show) show();
        MsgBox(g->CellName(col, row) + ": " + TypedRefusalText(text, ReasonOf(*g, col, row, text)),
               vbExclamation, AppObject().Name);
    };
    grid.PasteRefused = [g, show](const SpreadGrid::PasteOutcome& out) {
        if (show) show();
        PasteRefusal r;
        r.rowsRefused = out.rowsRefused;
        r.rowLimit = out.rowLimit;
        r.cellsRefused = out.cellsRefused;
        r.firstRow = out.firstRow;
        r.firstCol = out.firstCol;
        r.firstText = out.firstText;
        // A paste may lose only whole rows, and then there is no first refused cell to explain.
        // Otherwise characters outside the code page are reported before a read-only cell, and
        // ReasonOf is asked only when neither applies.
        if (out.cellsRefused > 0)
            r.reason = !out.firstOutside.empty() ? OutsideCodePageText("", out.firstOutside)
                       : out.firstReadOnly       ? ReadOnlyCellReason()
                                                 : ReasonOf(*g, out.firstCol, out.firstRow, out.firstText);
        MsgBox(PasteRefusalText(r), vbExclamation, AppObject().Name);
    };
}

}  // namespace pelmo
