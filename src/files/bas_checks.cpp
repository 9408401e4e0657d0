#include "files/bas_checks.h"

#include <stdexcept>
#include <string_view>

#include "files/file_numbers.h"
#include "files/section_io.h"
#include "files/section_text.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/value_limits.h"
#include "platform/bytes8.h"
#include "platform/text1252.h"

namespace pelmo {

namespace {

// The words of a line, either as SplitLine's array or as LineWords (whose Number throws
// std::overflow_error for a number beyond a Double, as this one does).
struct ArrayWords {
    const VArray<std::string>& words;
    std::string_view Text(int32_t i) const {
        return words.InRange(i) ? std::string_view(words.Storage()[std::size_t(i - words.LBound())])
                                : std::string_view();
    }
    bool Number(int32_t i, double& value) const {
        bool tooLarge = false;
        if (FileWordNumber(Text(i), value, &tooLarge)) return true;
        if (tooLarge) throw std::overflow_error("Overflow");
        return false;
    }
};

// 0 when word i is a number the field may hold (value_limits.h; its value in *value); else
// why not: no number, beyond a Double, or outside the field's range. In line: a pipe line
// has three.
template <class Words>
[[gnu::always_inline]] inline int32_t HeldNumber(const Words& words, int32_t i, ValueField field,
                                                 double* value = nullptr) {
    double v = 0;
    try {
        if (!words.Number(i, v)) return kReasonNotANumber;
    } catch (const std::exception&) {
        return kReasonBeyondField;
    }
    if (value) *value = v;
    return WithinRange(field, v) ? 0 : FieldRangeReason(field);
}

// EqualsNoCase(a, b), with the usual end names (8 to 16 ASCII bytes) compared in line.
bool SameName(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;  // a case maps one byte to one byte
    if (n < 8 || n > 16) return EqualsNoCase(a, b);
    using namespace bytes8;
    const uint64_t x0 = Load8(a.data()), y0 = Load8(b.data());
    const uint64_t x1 = Load8(a.data() + n - 8), y1 = Load8(b.data() + n - 8);
    if (((x0 | y0 | x1 | y1) & kHighs) != 0) return EqualsNoCase(a, b);
    // ASCII letters of two cases differ in the bit of 0x20 alone: a difference elsewhere is
    // a different name, the usual answer.
    if (((x0 ^ y0) | (x1 ^ y1)) & ~(kOnes * 0x20)) return false;
    return UpperAscii8(x0) == UpperAscii8(y0) && UpperAscii8(x1) == UpperAscii8(y1);
}

template <class Words>
bool SameEnds(const Words& words) {
    return SameName(words.Text(2), words.Text(3));
}

template <class Words>
int32_t PipeFields(const Words& words, int32_t count, double* numbers, bool* read) {
    if (read) *read = false;
    if (count < 3) return 0;
    if (SameEnds(words)) return kReasonSameEnds;
    static constexpr ValueField kFields[] = {ValueField::kPipeDiameter, ValueField::kPipeLength,
                                             ValueField::kPipeRoughness};
    for (int32_t i = 4; i <= 6; ++i)
        if (const int32_t why = HeldNumber(words, i, kFields[i - 4], numbers ? numbers + (i - 4) : nullptr))
            return why;
    if (read) *read = numbers != nullptr;
    return 0;
}

template <class Words>
int32_t LinkFields(const Words& words, int32_t count) {
    if (count < 3) return 0;
    if (SameEnds(words)) return kReasonSameEnds;
    double v = 0;
    try {
        if (words.Number(4, v) && v != 0) return 0;
    } catch (const std::exception&) {
    }
    return kReasonLinkValue;
}

template <class Words>
int32_t ValveFields(const Words& words, int32_t count) {
    if (count < 3) return 0;
    if (SameEnds(words)) return kReasonSameEnds;
    if (const int32_t why = HeldNumber(words, 4, ValueField::kValveDiameter)) return why;
    return ValveKindOfWord(words.Text(5)) ? 0 : kReasonValveKind;
}

}  // namespace

int32_t CheckPipeFields(const VArray<std::string>& words, int32_t count, double* numbers, bool* read) {
    return PipeFields(ArrayWords{words}, count, numbers, read);
}
int32_t CheckLinkFields(const VArray<std::string>& words, int32_t count) {
    return LinkFields(ArrayWords{words}, count);
}
int32_t CheckValveFields(const VArray<std::string>& words, int32_t count) {
    return ValveFields(ArrayWords{words}, count);
}
int32_t CheckPipeFields(const LineWords& words, int32_t count, double* numbers, bool* read) {
    return PipeFields(words, count, numbers, read);
}
int32_t CheckLinkFields(const LineWords& words, int32_t count) {
    return LinkFields(words, count);
}
int32_t CheckValveFields(const LineWords& words, int32_t count) {
    return ValveFields(words, count);
}

bool PipeStartsClosed(double diameter, int32_t kind) {
    return diameter <= 1 && WithinRange(ValueField::kPipeDiameter, diameter) &&
           (kind == kLinkPipe || kind == kLinkClosablePipe);
}

int32_t ValveKindOfWord(std::string_view word) {
    static const char* const kWords[] = {"PRV", "PSV", "PBV", "FCV", "TCV"};
    for (int32_t k = 0; k < 5; ++k)
        if (EqualsNoCase(word, kWords[k])) return k + 4;
    return 0;
}

bool NumberWord(const LineWords& words, int32_t i) {
    double value = 0;
    try {
        return words.Number(i, value);
    } catch (const std::exception&) {
        return true;  // beyond a Double, and a number still
    }
}

bool JunctionLine(const LineWords& words) {
    // The usual demand line (a number and its five patterns) is told without a look-up.
    if (words.Count() < 2 || (words.Count() != 2 && NumberWord(words, 1))) return false;
    return SearchCoordIndex(words.Text(1)) != 0;
}

bool ReadsAsLineOf(BasLineKind kind, const LineWords& words) {
    const int32_t count = words.Count();
    if (count < 2 || WordHoldsBracket(words.Text(1))) return false;
    switch (kind) {
        case BasLineKind::kConsumption:
            return NumberWord(words, 1) || JunctionLine(words);
        case BasLineKind::kTank:
            return SearchCoordIndex(words.Text(1)) != 0;
        case BasLineKind::kLink:
            return count >= 4 && FindNodeIndex(words.Text(2)) > 0 && FindNodeIndex(words.Text(3)) > 0;
        default:
            return false;
    }
}

}  // namespace pelmo
