/*
 * Reads typed text as numbers that fit their storage type, and builds the messages that say why a
 * text was not taken. A reader gives the bare reason, which TypedRefusalText or BoxRefusalText
 * then wraps with the text that was typed. The wording comes from the string table, with named
 * placeholders filled in here.
 */
#include "editors/grid_refusals.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "model/conversions.h"
#include "model/fixed_string.h"
#include "platform/shown_text.h"
#include "resources/string_table.h"

namespace pelmo {

// Works on the double, before it is narrowed: 1e39 is a valid double but exceeds the largest
// Single, about 3.4e38. A NaN fails the comparison too and is refused.
std::string SingleRefusal(std::string_view text, double value) {
    if (std::fabs(value) <= double(FLT_MAX)) return {};
    return StrPlaced(2062, {{"%1", QuotedText(TrimBlanks(text))}});
}

// value is written only on success, and why may be null when the caller needs no reason.
bool ReadTypedSingle(std::string_view text, float& value, std::string* why) {
    double v = 0;
    if (!ReadTypedNumber(text, v, why)) return false;
    if (std::string refusal = SingleRefusal(text, v); !refusal.empty()) {
        if (why) *why = std::move(refusal);
        return false;
    }
    value = float(v);
    return true;
}

bool ReadTypedWhole(std::string_view text, int32_t& value) {
    double v = 0;
    // The range is tested before the cast, since converting a double outside int32_t is undefined.
    // 2.5 is refused; on failure value keeps what the caller put there.
    if (!ReadTypedNumber(text, v) || v != std::floor(v) || v < INT32_MIN || v > INT32_MAX) return false;
    value = int32_t(v);
    return true;
}

// Text cells use only maxLength, number cells only min and max.
std::string CellRefusalReason(GridCellKind kind, double min, double max, int32_t maxLength) {
    if (kind == GridCellKind::kText) return StrPlaced(2543, {{"%Max", std::to_string(maxLength)}});
    return StrPlaced(kind == GridCellKind::kWholeNumber ? 2541 : 2542,
                     {{"%Min", RegionalNumberText(min)}, {"%Max", RegionalNumberText(max)}});
}

std::string TypedRefusalText(const std::string& typed, const std::string& reason) {
    return StrPlaced(2545, {{"%Text", ShownText(typed)}, {"%Why", reason}});
}

std::string PlainCaption(std::string caption) {
    caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
    return caption;
}

// "&Flow: " is named as "Flow": the access-key mark goes first, then colons and blanks at the end.
std::string BoxRefusalText(const std::string& caption, const std::string& typed, const std::string& reason) {
    std::string name = PlainCaption(caption);
    while (!name.empty() && (name.back() == ':' || name.back() == ' ')) name.pop_back();
    return StrPlaced(2590, {{"%Name", name}, {"%Text", ShownText(typed)}, {"%Why", reason}});
}

std::string NoColumnReason() {
    return Str(2544);
}

std::string ReadOnlyCellReason() {
    return Str(2067);
}

// Refused rows and refused cells are reported independently, on two lines when both occur; with
// neither the text is empty.
std::string PasteRefusalText(const PasteRefusal& r) {
    std::string text;
    if (r.rowsRefused > 0)
        text = StrPlaced(2546,
                         {{"%Rows", std::to_string(r.rowsRefused)}, {"%Limit", std::to_string(r.rowLimit)}});
    if (r.cellsRefused > 0) {
        if (!text.empty()) text += "\r\n";
        // A reason that quotes the cell itself is not preceded by a second quote of it.
        const bool quoted = r.reason.find(QuotedText(r.firstText)) != std::string::npos;
        text += StrPlaced(quoted ? 873 : 2547, {{"%Cells", std::to_string(r.cellsRefused)},
                                                {"%Text", ShownText(r.firstText)},
                                                {"%Row", std::to_string(r.firstRow)},
                                                {"%Col", std::to_string(r.firstCol)},
                                                {"%Why", r.reason}});
    }
    return text;
}

}  // namespace pelmo
