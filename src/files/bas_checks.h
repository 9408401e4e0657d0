#pragma once
// The field checks of the basic-data file's link lines and the warning about names longer
// than the 16 characters the model stores. words and count are as SplitLine gives them.
#include <cstdint>
#include <string>
#include <string_view>

#include "model/conversions.h"
#include "platform/bytes8.h"
#include "platform/varray.h"

namespace pelmo {

// 0 when the line passes or has fewer than three words; else the reason (a string id of
// section_text.h): kReasonSameEnds when words 2 and 3 (the end nodes) are equal without
// regard to case; for a number field (pipe: diameter, length, roughness, words 4-6; valve:
// the diameter, word 4) kReasonNotANumber when it is no number (an empty word included),
// kReasonBeyondField beyond a Double, and the field's FieldRangeReason for a value the field
// may not hold (model/value_limits.h); kReasonLinkValue for a pump's or hydrant's curve
// number (word 4) that is 0 or no number; and kReasonValveKind when a valve's word 5 is not
// PSV, PRV, TCV, PBV or FCV.
// With `numbers`, a pipe line whose three number fields were all read gives their values
// there (diameter, length, roughness) and sets *read, so that the reader converts no word twice.
int32_t CheckPipeFields(const VArray<std::string>& words, int32_t count, double* numbers = nullptr,
                        bool* read = nullptr);
int32_t CheckLinkFields(const VArray<std::string>& words, int32_t count);
int32_t CheckValveFields(const VArray<std::string>& words, int32_t count);
// The same checks over the words of LineWords, with the same decisions and values.
int32_t CheckPipeFields(const LineWords& words, int32_t count, double* numbers = nullptr,
                        bool* read = nullptr);
int32_t CheckLinkFields(const LineWords& words, int32_t count);
int32_t CheckValveFields(const LineWords& words, int32_t count);

// Whether the basic data give a pipe of this diameter and kind (model_state.h) the closed
// status: a plain or closable pipe of 1 mm or less. A diameter its field refuses gives none:
// its line was told, and the controls file would otherwise gain or lose a status for it.
bool PipeStartsClosed(double diameter, int32_t kind);

// True when the word holds a "[" (a section head's first word): the usual word of up to
// 16 bytes is looked at in words of eight bytes, as every line's first word is.
inline bool WordHoldsBracket(std::string_view word) {
    using namespace bytes8;
    const char* p = word.data();
    const std::size_t n = word.size();
    if (n >= 8 && n <= 16) return (BytesEqualTo(Load8(p), '[') | BytesEqualTo(Load8(p + n - 8), '[')) != 0;
    if (n >= 4 && n < 8) return BytesEqualTo(Load4(p) | uint64_t(Load4(p + n - 4)) << 32, '[') != 0;
    return word.find('[') != std::string_view::npos;
}

// Whether word i of the line reads as a number (one beyond a Double counts as one).
bool NumberWord(const LineWords& words, int32_t i);
// A junction's line where a demand line was expected: its first word names a record of the
// coordinates file (by the coordinate index), and it is no number or the line has just its
// two words (a demand line has more).
bool JunctionLine(const LineWords& words);
// What the line after a head of no known kind is read against: the consumption lines (a
// demand line, or a junction's), the tanks (a node of the coordinates file), the link lines
// (words 2 and 3 nodes of the node index), or nothing (the title).
enum class BasLineKind { kConsumption, kTank, kLink, kOther };
bool ReadsAsLineOf(BasLineKind kind, const LineWords& words);

// The kind code of a valve type word (PRV 4, PSV 5, PBV 6, FCV 7, TCV 8; any case); 0 for
// any other word.
int32_t ValveKindOfWord(std::string_view word);

}  // namespace pelmo
