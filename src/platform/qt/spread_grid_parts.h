#pragma once
// What the files of the spreadsheet grid share: the trimming of a typed or pasted text, how
// much of a refused one a message quotes, a cell type's alignment, and the delegate that
// edits and draws the cells.
#include <QtCore/qnamespace.h>

#include <string>

class QStyledItemDelegate;

namespace pelmo {

struct GridCellType;
class SpreadGrid;

namespace spread_grid {

// The roles of a cell's item beside its text (shown) and Qt::UserRole (its plain value): what
// a number cell holds, and what the window last gave it.
inline constexpr int kHeldRole = Qt::UserRole + 1;
inline constexpr int kGivenRole = Qt::UserRole + 2;

// What a message quotes of a refused text is its beginning (ShownText shows 80 characters):
// a megabyte pasted into a cell is not converted whole to be quoted.
inline constexpr int kQuotedCellChars = 400;

// The text without blanks and tabs at either end.
std::string Trimmed(const std::string& text);
// Numbers right and text left unless the type sets its own alignment.
Qt::Alignment AlignmentOf(const GridCellType& t);
// The grid's cell editor, which also gives each cell its alignment, wrapping and colours.
QStyledItemDelegate* NewCellDelegate(SpreadGrid* grid);

}  // namespace spread_grid
}  // namespace pelmo
