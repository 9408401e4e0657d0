#pragma once
// The texts that tell a user why an editor's grid or box did not take what was typed or
// pasted.
#include <cstdint>
#include <string>
#include <string_view>

namespace pelmo {

// A number typed or pasted, read as every window reads one (ReadTypedNumber), as the Single
// its field keeps: false, with why in *why, for text that is no number or a number too large
// for a Single.
bool ReadTypedSingle(std::string_view text, float& value, std::string* why = nullptr);
// A whole number typed or pasted (read by ReadTypedNumber) that a Long holds; false, value
// untouched, for other text.
bool ReadTypedWhole(std::string_view text, int32_t& value);
// Why a number read from `text` cannot be kept in a Single ("" when it can).
std::string SingleRefusal(std::string_view text, double value);

// What a cell takes: text of a length, a number or a whole number within limits.
enum class GridCellKind { kText, kNumber, kWholeNumber };

// Why a cell of the kind refuses a text ("Enter a number from -1000 to 1000.").
std::string CellRefusalReason(GridCellKind kind, double min, double max, int32_t maxLength);
// A typed text the cell refused, with the reason.
std::string TypedRefusalText(const std::string& typed, const std::string& reason);
// A caption without its access-key "&", as a message names its box.
std::string PlainCaption(std::string caption);
// A text the box named by `caption` (its label, "&" left out) did not take, with the reason.
std::string BoxRefusalText(const std::string& caption, const std::string& typed, const std::string& reason);

// What a paste refused: rows beyond the table's limit and cells that did not fit, the first
// of them (its text, row and column) with the reason it was refused.
struct PasteRefusal {
    int32_t rowsRefused = 0;
    int32_t rowLimit = 0;
    int32_t cellsRefused = 0;
    int32_t firstRow = 0, firstCol = 0;
    std::string firstText;
    std::string reason;
};
std::string PasteRefusalText(const PasteRefusal& refusal);
// The reason of a pasted cell that lies past the table's last column.
std::string NoColumnReason();
// The reason of a pasted cell that cannot be changed (a table that only shows values).
std::string ReadOnlyCellReason();

}  // namespace pelmo
