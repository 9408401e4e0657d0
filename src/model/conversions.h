#pragma once
// Conversion, text and statistics helpers used everywhere.
//
// Number text comes in three forms:
// - regional: what the user types and sees, with the regional decimal and grouping symbols
//   (platform/regional.h). SafeCDbl and friends read it; RegionalNumberText writes it.
// - file text: the section files always use "." as decimal mark. Readers go through
//   SplitLine, which rewrites every word holding a point into the regional form, so the
//   safe conversions read it correctly under every regional setting. Writers use
//   ShortNumberText, the one formatter of numbers written to a file.
// - stored settings (pelmo.cfg and other ini files): ParseStoredNumber.
//
// Every conversion of a floating value to a whole number rounds half to even, through
// RoundHalfEven. The readings of text (ReadTypedNumber, ReadSplitWord, ParseStoredNumber,
// IsRegionalNumber) answer a text they cannot read with a refusal, never an exception; so
// do the checked narrowings (RoundToLong, RoundToInteger, NarrowToSingle), which every value
// a user gave goes through. The unchecked ones (RoundHalfEven, the safe conversions SafeCDbl
// ..., Val) throw std::overflow_error beyond the target type: the section readers use them
// inside their own line's handling, where the exception becomes that line's error.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/varray.h"

namespace pelmo {

// ---------------------------------------------------------------------------------------
// Rounding

// Whole value nearest to x, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double RoundHalfEvenValue(double x);
// The same as a Long / an Integer; std::overflow_error outside the type's range (or NaN).
int32_t RoundHalfEven(double x);
int16_t RoundHalfEvenInt16(double x);
// The same, answering false (out untouched) where the whole number does not fit the type.
bool RoundToLong(double x, int32_t& out);
bool RoundToInteger(double x, int16_t& out);
// x as a Single when a Single holds it (finite, within its range; a value too small for
// one becomes 0 or its smallest, as narrowing does); false (out untouched) otherwise.
bool NarrowToSingle(double x, float& out);
// The smallest whole number not below x (2.0 -> 2, 2.1 -> 3, -2.5 -> -2), as an Integer.
int16_t RoundUpInt(float x);

// ---------------------------------------------------------------------------------------
// Regional number text

// True when the text is a number under the regional settings: optional blanks around it,
// an optional sign, digits with the decimal symbol and (before it) grouping symbols, and an
// optional exponent (E or e, optional sign, digits). Empty text is not a number.
bool IsRegionalNumber(std::string_view text);
// A word of a section line as SplitLine gives it (a word written with "." rewritten into
// the regional form), or regional text the program made itself (RegionalNumberText): false
// (value untouched) when it is no number, or one beyond a Double (too large, or not zero yet
// read as 0: *tooLarge then set). Never a number from a user: that is ReadTypedNumber's.
bool ReadSplitWord(std::string_view word, double& value, bool* tooLarge = nullptr);

// A number the user typed or pasted, read by ParseTypedNumber (platform/regional.h), the one
// reading of every window. False when it is none, with the reason in *why: the text quoted
// and what is wrong with it (no number, digit grouping or two decimal marks, too large).
bool ReadTypedNumber(std::string_view text, double& value, std::string* why = nullptr);
// The reason alone; "" when the text is a number.
std::string TypedNumberRefusal(std::string_view text);

// The safe conversions of the section readers: the value when the text is a regional
// number, else 0; std::overflow_error beyond the type, not zero yet held as 0 too (line error).
double SafeCDbl(std::string_view text);
float SafeCSng(std::string_view text);
int16_t SafeCInt(std::string_view text);  // rounded half to even
int32_t SafeCLng(std::string_view text);  // rounded half to even
// Numbers pass through (rounded half to even, range-checked, for the whole types).
inline double SafeCDbl(double v) {
    return v;
}
float SafeCSng(double v);
inline int16_t SafeCInt(double v) {
    return RoundHalfEvenInt16(v);
}
inline int32_t SafeCLng(double v) {
    return RoundHalfEven(v);
}
// (string literals and std::string pick the text overloads)
inline double SafeCDbl(const char* t) {
    return SafeCDbl(std::string_view(t));
}
inline float SafeCSng(const char* t) {
    return SafeCSng(std::string_view(t));
}
inline int16_t SafeCInt(const char* t) {
    return SafeCInt(std::string_view(t));
}
inline int32_t SafeCLng(const char* t) {
    return SafeCLng(std::string_view(t));
}
inline double SafeCDbl(const std::string& t) {
    return SafeCDbl(std::string_view(t));
}
inline float SafeCSng(const std::string& t) {
    return SafeCSng(std::string_view(t));
}
inline int16_t SafeCInt(const std::string& t) {
    return SafeCInt(std::string_view(t));
}
inline int32_t SafeCLng(const std::string& t) {
    return SafeCLng(std::string_view(t));
}

// A number in the regional format: no grouping, a leading 0 before the decimal symbol
// ("0,5"), exponent form for very large or small values ("1,5E-07", "1E+15"), up to `digits`
// significant digits and no trailing zeros. From 15 digits on, more (up to the 17 a Double
// may need) where those would read back as another Double, so that the safe conversions read
// the text back as the same value ("0,30000000000000004"); fewer digits round the value for
// showing it (a Single's 7).
std::string RegionalNumberText(double value, int digits = 15);
// The same text of a Single: 7 significant digits, more (up to 9) only where 7 would read
// back, as a number typed is read, as another Single. A box filled with it and left as it
// is gives back the value it was filled with.
std::string RegionalSingleText(float value);

// True when the text is a regional number, or has at least 2 characters and begins with
// "." or "-." (".5" and "-.25" count as numbers whatever the decimal symbol is).
bool IsNumericText(std::string_view text);

// The value formatted with exactly `decimals` decimals in the regional format and at
// least one integer digit ("0.00" pattern, halves away from zero); 0 decimals give a whole
// number without a decimal symbol. The value is regional number text (0 when it is not).
std::string FormatDecimals(std::string_view value, int16_t decimals);

// ---------------------------------------------------------------------------------------
// File number text (locale-free)

// The numeric value at the start of the text, with "." as decimal point: leading blanks,
// an optional sign, digits, one point, digits and an exponent; reading stops at the first
// character that does not fit, and text that does not start like a number gives 0.
// std::overflow_error beyond the range of a Double (too large, or not zero but too small).
double Val(std::string_view text);

// A number as the files and the model text write it, "." as decimal mark: the whole text
// (blanks around it) an optional sign, digits with at most one point, an optional exponent
// (E or e, an optional sign, digits). False (value untouched) for any other text, and for a
// number beyond the range of a Double (too large, or not zero but too small).
bool ReadPointNumber(std::string_view text, double& value);
// Whether the text (untrimmed) is written so: ReadPointNumber's test of the form alone.
bool IsPointNumber(std::string_view text);

// Short number text, the form of every number written to a section file: a blank before a
// value of zero or more and "-" before a negative one, "." as decimal mark, no grouping, no
// 0 before the point of a value between -1 and 1 (" .5", "-.25"), 7 significant digits for
// a Single (more, up to the 9 a Single may need, only where 7 would read back as another
// Single) and 15 for a Double (up to 17 where 15 would read back as another Double), exponent
// form beyond (" 1.234568E+07", " 1E-05"). Whole
// numbers give " 12" / "-3".
std::string ShortNumberText(float value);
std::string ShortNumberText(double value);
std::string ShortNumberText(int32_t value);
// True when the number text (short number text or a plain decimal, "." as decimal mark)
// reads back as the Single, as the section readers read a number: the nearest Double, then
// the nearest Single.
bool ReadsBackAsSingle(std::string_view text, float value);

// Numbers in settings files: read back with "." as decimal mark, the regional form being
// accepted as well. Text that is no number gives 0; a number beyond a Double gives an
// infinity of its sign (never an exception).
double ParseStoredNumber(std::string_view text);

// ---------------------------------------------------------------------------------------
// Text

// Text cut before its first NUL character; then every blank removed (removeBlanks) or the
// leading and trailing blanks removed. Only code 32 counts as a blank.
std::string CleanString(std::string_view text, bool removeBlanks);

// When the text has 2 characters or more and starts and ends with a double quote, the
// quotes are removed and the result is 0; otherwise the text is unchanged and -1.
int16_t StripQuotes(std::string& text);

// The tokenizer of every section file. words is a 0-based array whose entries 1 .. count
// hold the words; it always reaches at least entry 10 (entries beyond count are empty).
// ";" starts the comment (trimmed; later ";" belong to it); blanks, tabs and (unless
// keepText) commas separate words, several in a row like one. Unless keepText, a word that
// holds a point and is a number as the files write it (IsPointNumber) is rewritten as the
// regional text of its value ("12.5" -> "12,5" under a comma decimal symbol); any other word
// holding a point ("P.1", "1.5.2", "15O.00") is kept as it stands, and the files' readers
// take it for no number: a number is read whole or not at all. An empty line leaves comment as it
// was; any other line sets it (empty text when the line has no ";").
void SplitLine(std::string_view line, VArray<std::string>& words, int32_t& count, std::string& comment,
               bool keepText);

// The words of a control rule as SplitLine keeps them, without the comment (1-based; entry 0
// unused): the rule checker and the model-text paste compare rules by these.
std::vector<std::string> RuleWords(std::string_view ruleText);

// The words of one line as SplitLine gives them, held as views: into the line for a word
// as it stands, into the object itself for a word SplitLine would rewrite. A plain decimal
// word written with a point ("12.5") is read as a number straight from its own digits, to
// the value its rewritten text reads as, and turned into text only when asked for, so a
// reader's loop makes no string per word. The line must outlive the words.
class LineWords {
public:
    // Splits as SplitLine does (the comment is always set: empty for an empty line). A point
    // word whose Val is beyond a Double, where SplitLine throws, makes Failed() true; that
    // word and the ones after it read as empty.
    void Split(std::string_view line, bool keepText = false);

    int32_t Count() const { return count_; }
    bool Failed() const { return failed_ <= count_; }
    std::string_view Comment() const { return comment_; }
    // Word i (1 .. Count) as SplitLine's words(i); empty text for any other i.
    std::string_view Text(int32_t i) const {
        if (!Held(i)) return {};
        const std::size_t k = std::size_t(i - 1);
        return kinds_[k] == kAsIs || kinds_[k] == kNoNumber ? Raw(k) : RewrittenText(k);
    }
    // Whether Text(i) holds "[", as a section head's word does. A plain decimal's text is not
    // made for it: it holds only digits, a sign and the decimal symbol.
    bool TextHoldsBracket(int32_t i) const;
    // ReadSplitWord(Text(i), value); a number beyond a Double throws std::overflow_error, the
    // reader's line error for a number beyond its field.
    bool Number(int32_t i, double& value) const {
        if (!Held(i)) return false;
        const std::size_t k = std::size_t(i - 1);
        if ((kinds_[k] == kPointDecimal || kinds_[k] == kPointDecimalText) && pointValues_) {
            value = values_[k];
            return true;
        }
        if (kinds_[k] == kAsIs && WholeNumber(Raw(k), value)) return true;
        if (kinds_[k] == kNoNumber) return false;
        return OtherNumber(k, value);
    }

private:
    friend void SplitLine(std::string_view, VArray<std::string>&, int32_t&, std::string&, bool);
    // kPoint: holds a point (and is not kept as text), not yet read; Split makes it a point
    // decimal (kPointDecimalText once its text has been made), a rewritten word, or a word that
    // holds a point and is no number (kept as it stands; no number reads it).
    enum Kind : uint8_t { kAsIs, kPoint, kPointDecimal, kPointDecimalText, kRewritten, kNoNumber };
    bool Held(int32_t i) const { return i >= 1 && i <= count_ && i < failed_; }
    // Word k (0-based) as it stands in the line.
    std::string_view Raw(std::size_t k) const {
        return {line_ + starts_[k], std::size_t(ends_[k] - starts_[k])};
    }
    // The words as spans. A word holding a point is read at once when `read` (a point decimal
    // or a rewritten word), else marked kPoint. Inline in line_words.cpp, their only user.
    template <bool keepText, bool read>
    inline void SplitSpans(std::string_view line);
    template <bool keepText, bool read, bool single>
    inline void SpanBlock(uint64_t bits, uint64_t pointMarks, std::size_t at, uint64_t& carry,
                          uint64_t& pointCarry, int32_t& count, int32_t& ended);
    // Room in the arrays for more than count words, in the steps they have always grown by.
    void MakeRoom(int32_t count);
    // Word k, from start to end in the line, holds a point: read as SplitLine reads it.
    inline void ReadPoint(std::size_t k, uint32_t start, uint32_t end);
    void ReadOtherPoint(std::size_t k);
    // The decimal symbol taken again when the regional symbols have changed.
    void TakeDecimalSymbol();
    std::string_view RewrittenText(std::size_t k) const;
    // "[-]digits" of at most 15 digits reads as that whole number under any symbols: digits
    // come before any symbol in the regional parse. In line: most number words are such.
    static bool WholeNumber(std::string_view word, double& value) {
        const char* p = word.data();
        const char* const end = p + word.size();
        const bool negative = p < end && *p == '-';
        p += negative;
        if (p == end || end - p > 15) return false;
        int64_t whole = 0;
        for (; p < end; ++p) {
            const unsigned digit = unsigned(*p - '0');
            if (digit >= 10) return false;
            whole = whole * 10 + digit;
        }
        value = negative ? -double(whole) : double(whole);
        return true;
    }
    bool OtherNumber(std::size_t k, double& value) const;

    // Word k runs from starts_[k] to ends_[k] in the line. The arrays keep their room from
    // line to line; only the first count_ words are the line's.
    const char* line_ = nullptr;
    std::size_t lineSize_ = 0;
    std::vector<uint32_t> starts_, ends_;
    mutable std::vector<Kind> kinds_;
    std::vector<double> values_;                // a point decimal's value
    mutable std::vector<std::string> scratch_;  // rewritten text, by word
    int32_t count_ = 0;
    int32_t room_ = 0;  // the arrays' length
    static constexpr int32_t kNoFailure = 0x7fffffff;
    int32_t failed_ = kNoFailure;  // the first word that could not be rewritten
    std::string_view comment_;
    bool pointValues_ = false;   // point decimals read straight from their digits
    bool shortDecimal_ = false;  // point words may be read sixteen bytes at a time
    uint32_t generation_ = 0;    // of the regional symbols decimal_ was taken from
    std::string decimal_;        // the decimal symbol when the line was split
};

// Splits a trailing comment: with a ";" that is not the last character, comment gets the
// text after it (untrimmed) and text the cleaned part before it; otherwise text is the
// cleaned line and comment is left unchanged.
void SplitComment(std::string_view line, std::string& text, std::string& comment);

// "h:m" gives h + m / 60 (each part a regional number rounded to a whole number);
// other text is read with SafeCSng.
float TimeToHours(std::string_view text);

// The i-th of n evenly spaced values from a to b (n at least 2).
float InterpolateStep(float a, float b, int16_t i, int16_t n);

// ---------------------------------------------------------------------------------------
// Regional settings

// 0 the decimal symbol, 1 the digit-grouping symbol, 2 the currency decimal symbol, 3 the
// currency digit-grouping symbol; empty text for any other selector.
std::string GetLocaleSymbol(int32_t selector);

// 1 when the decimal symbol differs from the currency grouping symbol. When they are the
// same, runs beforeMessage (the start-up hides its splash window there), shows the
// three-line message on the regional settings and returns 0: the program then ends.
int16_t CheckRegionalSettings(const std::function<void()>& beforeMessage = {});

// The last step of the results, the time bar's maximum: duration / step + 0.0001 rounded
// half to even, 0 for a step that is not positive, at most kMostResultSteps
// (model/result_steps.h).
int32_t LastResultStep(float duration, float step);

}  // namespace pelmo
