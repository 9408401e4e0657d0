// A line of a section file split into its words (LineWords, SplitLine): the separators,
// points and ";" marked 64 bytes at a time, the words held as offsets into the line, a plain
// decimal read straight from its digits and made text only when asked for.
#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/conversions.h"
#include "model/fixed_string.h"
#include "model/number_digits.h"
#include "platform/bytes8.h"
#include "platform/regional.h"

namespace pelmo {

using namespace number_digits;

namespace {

// RegionalNumberText(Val(word)) (decimal the regional symbol) for the common word "[+-]digits.digits" whose
// value has at most 15 significant digits and a decimal exponent from -4 to 14: such a value comes back from
// the 15-digit general text digit for digit, so the text is the word's own digits, cut to their significant
// part. False (out untouched) for any other word.
bool PlainDecimalText(std::string_view word, std::string_view decimal, std::string& out) {
    std::size_t i = 0;
    const bool negative = !word.empty() && word[0] == '-';
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) ++i;
    const std::size_t intStart = i;
    while (i < word.size() && IsDigit(word[i])) ++i;
    const std::size_t intCount = i - intStart;
    if (i >= word.size() || word[i] != '.') return false;
    const std::size_t fracStart = ++i;
    while (i < word.size() && IsDigit(word[i])) ++i;
    if (i != word.size()) return false;
    // The digits of int + frac in one row; significant from the first to the last non-zero.
    char digits[40];
    const std::size_t total = intCount + (word.size() - fracStart);
    if (total > sizeof digits) return false;
    std::copy(word.begin() + std::ptrdiff_t(intStart), word.begin() + std::ptrdiff_t(intStart + intCount),
              digits);
    std::copy(word.begin() + std::ptrdiff_t(fracStart), word.end(), digits + intCount);
    std::size_t first = 0;
    while (first < total && digits[first] == '0') ++first;
    if (first == total) {
        out.assign("0");
        return true;
    }
    std::size_t last = total - 1;
    while (digits[last] == '0') --last;
    const int64_t exponent = int64_t(intCount) - int64_t(first) - 1;
    if (last - first + 1 > 15 || exponent < -4 || exponent > 14) return false;
    if (decimal.size() > 8) return false;
    // Built whole on the stack (sign, 15 digits, up to 4 zeros, the symbol), then one copy.
    char text[64];
    char* p = text;
    if (negative) *p++ = '-';
    if (exponent < 0) {
        *p++ = '0';
        p = std::copy(decimal.begin(), decimal.end(), p);
        p = std::fill_n(p, std::size_t(-exponent - 1), '0');
        p = std::copy(digits + first, digits + last + 1, p);
        out.clear();
        out.append(text, p);
        return true;
    }
    // Whole part: the digits up to the units (zeros where the significant digits end).
    const std::size_t units = first + std::size_t(exponent);
    for (std::size_t k = first; k <= units; ++k) *p++ = k <= last ? digits[k] : '0';
    if (last > units) {
        p = std::copy(decimal.begin(), decimal.end(), p);
        p = std::copy(digits + units + 1, digits + last + 1, p);
    }
    out.clear();
    out.append(text, p);
    return true;
}

// The digits of a plain decimal word written with a point: its significant digits as a
// whole number, their count and the decimal exponent of the first.
struct PointDigits {
    int64_t mantissa = 0;
    int8_t significant = 0;
    int8_t exponent = 0;
    bool negative = false;
};

// The words PlainDecimalText takes (whatever the symbol), read in one pass: their
// significant digits as a whole number, with their count and exponent.
bool ReadPointDigits(std::string_view word, PointDigits& d) {
    const char* p = word.data();
    const char* const end = p + word.size();
    d.negative = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-')) ++p;
    int64_t mantissa = 0;
    int significant = 0;  // from the first non-zero digit to the last one so far
    int zeros = 0;        // zeros after the last non-zero digit
    int digits = 0, intDigits = -1, firstAt = 0;
    for (; p < end; ++p) {
        const char c = *p;
        if (c == '0') {
            zeros += significant > 0;
            ++digits;
        } else if (c >= '1' && c <= '9') {
            if (significant == 0) {
                firstAt = digits;
                significant = 1;
                mantissa = c - '0';
            } else {
                significant += zeros + 1;
                if (significant > 15) return false;
                for (; zeros > 0; --zeros) mantissa *= 10;
                mantissa = mantissa * 10 + (c - '0');
            }
            zeros = 0;
            ++digits;
        } else if (c == '.' && intDigits < 0) {
            intDigits = digits;
        } else {
            return false;
        }
    }
    // A point with no digit ("." or "-.") is no number.
    if (intDigits < 0 || digits == 0 || digits > 40) return false;
    d.mantissa = mantissa;
    d.significant = int8_t(significant);
    d.exponent = significant == 0 ? 0 : int8_t(std::clamp(intDigits - firstAt - 1, -100, 100));
    return significant == 0 || (d.exponent >= -4 && d.exponent <= 14);
}

// The usual point word, "[+-]digits.digits" of at most 15 digits whose value is 0 or at least
// 1E-4, sixteen bytes at a time: ReadPointDigits takes it, and its digits as one whole number
// divided once by the power of ten of its decimals give the value PointDigitsValue gives (the
// same quotient of numbers held exactly, rounded once). False for any other word. The word
// runs from start to end in the line, whose first `size` bytes may be read.
[[gnu::always_inline]] inline bool ShortPointValue(const char* line, std::size_t size, std::size_t start,
                                                   std::size_t end, double& value) {
    const char* p = line + start;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    const std::size_t n = std::size_t(line + end - p);
    if (n < 2 || n > 16) return false;  // a point alone is no number
    // The digit values of the word's last sixteen bytes, zeros before it.
    bytes8::Block16 d;
    if (end >= 16) {
        d = bytes8::LastBytes(bytes8::DigitValues(bytes8::Load16(line + end - 16)), unsigned(n), 0);
    } else {
        char padded[32];
        std::memset(padded, '0', 16);
        if (size - std::size_t(p - line) >= 16)
            std::memcpy(padded + 16, p, 16);
        else
            std::memcpy(padded + 16, p, n);
        d = bytes8::DigitValues(bytes8::Load16(padded + n));
    }
    const uint32_t points = bytes8::BitsEqualTo(d, char('.' - '0'));
    if (points == 0) return false;
    const unsigned point = unsigned(std::countr_zero(points));
    d = bytes8::DropByte(d, point, 0);
    if (bytes8::BitsBelow(d, 10) != 0xffff) return false;  // another point, or no digit
    const uint64_t digits = bytes8::ValuesNumber(d);
    if (digits == 0) {
        value = 0.0;  // rewritten as "0", without its sign
        return true;
    }
    const unsigned decimals = 15 - point;
    // By decimals: the least digits that make 1E-4 or more.
    static constexpr uint64_t kLeastDigits[] = {
        0,     0,      0,       0,        0,         10,         100,         1000,
        10000, 100000, 1000000, 10000000, 100000000, 1000000000, 10000000000, 100000000000};
    if (digits < kLeastDigits[decimals]) return false;
    const double v = double(int64_t(digits)) / kPowersOfTen[decimals];
    value = negative ? -v : v;
    return true;
}

// The value that text reads as: its digits as one whole number of at most 15 digits, with
// one exact multiplication or division by a power of ten, as the regional parse of the text
// gives it (for a decimal symbol that is no digit). A zero is +0, as the text "0" is.
double PointDigitsValue(const PointDigits& d) {
    if (d.mantissa == 0) return 0.0;
    const int scale = d.exponent - d.significant + 1;
    const double m = double(d.mantissa);
    const double v = scale < 0 ? m / kPowersOfTen[-scale] : m * kPowersOfTen[scale];
    return d.negative ? -v : v;
}

// The upper bound the word array has after a line of count words (it grows in the same
// steps as it always has, from a bound of 1).
int32_t WordArrayBound(int32_t count) {
    int32_t bound = 1;
    for (int32_t n = 1; n <= count; ++n)
        if (bound < n) bound = n < 10 ? 10 : n + n / 2;
    return bound < 10 ? 10 : bound;
}

// Separators (blanks, tabs and the given comma), points and semicolons among the bytes of
// a block of the line, as bit masks: bit k for byte k of the block.
struct LineMarks {
    uint64_t separators = 0, points = 0, semicolons = 0;
};
template <bool keepText>
[[gnu::always_inline]] inline void MarkChunk(LineMarks& m, bytes8::Block16 b, unsigned at, unsigned drop) {
    const uint32_t separators =
        keepText ? bytes8::BitsEqualTo(b, ' ', '\t') : bytes8::BitsEqualTo(b, ' ', '\t', ',');
    m.separators |= uint64_t(separators >> drop) << at;
    m.points |= uint64_t(bytes8::BitsEqualTo(b, '.') >> drop) << at;
    m.semicolons |= uint64_t(bytes8::BitsEqualTo(b, ';') >> drop) << at;
}
// The block of the line at `at`: its first 64 bytes, or fewer at the end of the line (the
// bytes past the end flag nothing).
template <bool keepText>
[[gnu::always_inline]] inline LineMarks MarkBlock(const char* line, std::size_t size, std::size_t at) {
    LineMarks m;
    const char* const p = line + at;
    if (size - at >= 64) {
        MarkChunk<keepText>(m, bytes8::Load16(p), 0, 0);
        MarkChunk<keepText>(m, bytes8::Load16(p + 16), 16, 0);
        MarkChunk<keepText>(m, bytes8::Load16(p + 32), 32, 0);
        MarkChunk<keepText>(m, bytes8::Load16(p + 48), 48, 0);
        return m;
    }
    const unsigned n = unsigned(size - at);
    if (n >= 16) MarkChunk<keepText>(m, bytes8::Load16(p), 0, 0);
    if (n >= 32) MarkChunk<keepText>(m, bytes8::Load16(p + 16), 16, 0);
    if (n >= 48) MarkChunk<keepText>(m, bytes8::Load16(p + 32), 32, 0);
    if (n % 16 == 0) return m;
    if (n >= 16) {
        // The last sixteen bytes of the line, over bytes marked already (marked alike).
        MarkChunk<keepText>(m, bytes8::Load16(line + size - 16), n - 16, 0);
    } else if (size >= 16) {
        // The last bytes of the line, after the ones of the block before.
        MarkChunk<keepText>(m, bytes8::Load16(line + size - 16), 0, 16 - n);
    } else {
        // A short line: its bytes and zeros, which mark nothing.
        char padded[16] = {};
        std::memcpy(padded, p, n);
        MarkChunk<keepText>(m, bytes8::Load16(padded), 0, 0);
    }
    return m;
}

}  // namespace

// The words of one block of the line at `at`: each begins where a byte of a word follows
// none, ends where a byte of none follows one. carry is 1 when the block before ended inside
// a word, pointCarry when that word holds a point; both are handed on to the next block.
// single: the line's only block (at 0, nothing carried in).
template <bool keepText, bool read, bool single>
[[gnu::always_inline]] inline void LineWords::SpanBlock(uint64_t bits, uint64_t pointMarks, std::size_t at,
                                                        uint64_t& carry, uint64_t& pointCarry, int32_t& count,
                                                        int32_t& ended) {
    uint32_t* const starts = starts_.data();
    uint32_t* const ends = ends_.data();
    Kind* const kinds = kinds_.data();
    const uint64_t follows = bits << 1 | carry;  // the bytes after a byte of a word
    carry = bits >> 63;
    if (!single) {
        for (uint64_t begins = bits & ~follows; begins != 0; begins &= begins - 1)
            starts[count++] = uint32_t(at) + uint32_t(std::countr_zero(begins));
    }
    // The points added to the word bytes carry from each point through the rest of its word
    // into the separator after it (as one long sum over the blocks): the words that hold a
    // point are the ones whose end that sum sets.
    uint64_t pointed = 0;
    if (!keepText) {
        uint64_t sum = 0;
        const bool over = __builtin_add_overflow(bits, pointMarks & bits, &sum);
        const bool overCarry = __builtin_add_overflow(sum, pointCarry, &sum);
        pointCarry = uint64_t(over | overCarry);
        pointed = sum & ~bits;
    }
    static_assert(kAsIs == 0 && kPoint == 1);
    if (single) {
        // The only block, from the line's start: its word edges alternate, a start first. A
        // word that runs to the block's end has no end here (carry).
        for (uint64_t edges = bits ^ follows; edges != 0;) {
            const uint32_t start = uint32_t(std::countr_zero(edges));
            edges &= edges - 1;
            const std::size_t k = std::size_t(count++);
            starts[k] = start;
            if (edges == 0) break;
            const unsigned place = unsigned(std::countr_zero(edges));
            edges &= edges - 1;
            ends[k] = place;
            const uint32_t point = keepText ? 0 : uint32_t(pointed >> place) & 1;
            kinds[k] = Kind(point);
            if (read && point != 0) ReadPoint(k, start, place);
        }
        ended = count - int32_t(carry);
        return;
    }
    for (uint64_t stops = ~bits & follows; stops != 0; stops &= stops - 1) {
        const unsigned place = unsigned(std::countr_zero(stops));
        const uint32_t end = uint32_t(at) + place;
        const std::size_t k = std::size_t(ended++);
        ends[k] = end;
        const uint32_t point = keepText ? 0 : uint32_t(pointed >> place) & 1;
        kinds[k] = Kind(point);
        if (read && point != 0) ReadPoint(k, starts[k], end);
    }
}

template <bool keepText, bool read>
[[gnu::always_inline]] inline void LineWords::SplitSpans(std::string_view line) {
    failed_ = kNoFailure;
    comment_ = {};
    line_ = line.data();
    lineSize_ = line.size();
    // The line in blocks of 64 bytes, each marked at once; the words are the runs of bytes
    // that separate nothing, their starts and ends read from the block's bits. A word may go
    // on from one block into the next. Only the bytes before the first ";" hold words.
    // Trailing blanks separate like any other, so the line is taken as it stands.
    const char* const data = line.data();
    const std::size_t size = line.size();
    int32_t count = 0, ended = 0;
    uint64_t carry = 0, pointCarry = 0;
    std::size_t semicolon = size;
    // The block at `at`; true when it is the last that holds words.
    auto block = [&](std::size_t at, auto single) __attribute__((always_inline)) {
        // At most 32 words start in a block.
        if (room_ < count + 32) MakeRoom(count);
        const std::size_t n = size - at;
        const LineMarks m = MarkBlock<keepText>(data, size, at);
        uint64_t bits = n < 64 ? ~m.separators & ~(~uint64_t(0) << n) : ~m.separators;
        bool last = n <= 64;
        if (m.semicolons != 0) {
            const unsigned q = unsigned(std::countr_zero(m.semicolons));
            semicolon = at + q;
            bits &= ~(~uint64_t(0) << q);
            last = true;
        }
        SpanBlock<keepText, read, decltype(single)::value>(bits, m.points, at, carry, pointCarry, count,
                                                           ended);
        return last;
    };
    // Most lines are one block: read without the steps between blocks.
    if (size <= 64) {
        if (size != 0) block(0, std::true_type());
    } else {
        for (std::size_t at = 0; at < size; at += 64)
            if (block(at, std::false_type())) break;
    }
    if (carry != 0) {
        // The last word runs to the end of the line.
        const std::size_t k = std::size_t(ended);
        ends_[k] = uint32_t(size);
        kinds_[k] = Kind(pointCarry);
        if (read && pointCarry != 0) ReadPoint(k, starts_[k], uint32_t(size));
    }
    count_ = count;
    if (semicolon < size) {
        // The comment without its outer blanks, cut at a zero byte as the writers'
        // CleanString does, so a save keeps what was read.
        const char* from = data + semicolon + 1;
        const char* to = data + size;
        while (from < to && *from == ' ') ++from;
        if (from < to) {
            const void* nul = std::memchr(from, 0, std::size_t(to - from));
            if (nul != nullptr) to = static_cast<const char*>(nul);
            while (to > from && to[-1] == ' ') --to;
        }
        comment_ = std::string_view(from, std::size_t(to - from));
    }
}

void LineWords::MakeRoom(int32_t count) {
    const std::size_t room = std::size_t(count) + 64 + std::size_t(count) / 2;
    starts_.resize(room);
    ends_.resize(room);
    kinds_.resize(room);
    values_.resize(room);
    scratch_.resize(room);
    room_ = int32_t(room);
}

[[gnu::always_inline]] inline void LineWords::ReadPoint(std::size_t k, uint32_t start, uint32_t end) {
    if (shortDecimal_ && ShortPointValue(line_, lineSize_, start, end, values_[k])) {
        kinds_[k] = kPointDecimal;
        return;
    }
    ReadOtherPoint(k);
}

void LineWords::ReadOtherPoint(std::size_t k) {
    // Nothing after a word that could not be rewritten is read, as SplitLine stops there.
    if (failed_ != kNoFailure) return;
    const std::string_view word = Raw(k);
    PointDigits digits;
    if (ReadPointDigits(word, digits) && (digits.mantissa == 0 || shortDecimal_)) {
        kinds_[k] = kPointDecimal;
        values_[k] = PointDigitsValue(digits);
        return;
    }
    // A word that is no number in the files' form keeps its text: reading its leading digits
    // would turn "15O.00" into 15.
    if (!IsPointNumber(word)) {
        kinds_[k] = kNoNumber;
        return;
    }
    // The rare word beyond the short way: rewritten now, as SplitLine does.
    kinds_[k] = kRewritten;
    try {
        scratch_[k] = RegionalNumberText(Val(word));
    } catch (const std::overflow_error&) {
        failed_ = int32_t(k) + 1;
    }
}

void LineWords::TakeDecimalSymbol() {
    // The symbol as it is when the line is read, as SplitLine's rewritten text has it.
    decimal_ = Regional().decimal;
    pointValues_ = decimal_.size() == 1 && !IsDigit(decimal_[0]);
    shortDecimal_ = decimal_.size() <= 8;
    generation_ = RegionalGeneration();
}

void LineWords::Split(std::string_view line, bool keepText) {
    if (keepText) {
        SplitSpans<true, false>(line);  // no word is read as a number
        return;
    }
    if (generation_ != RegionalGeneration()) TakeDecimalSymbol();
    SplitSpans<false, true>(line);
}

std::string_view LineWords::RewrittenText(std::size_t k) const {
    std::string& text = scratch_[k];
    if (kinds_[k] == kPointDecimal) {
        PlainDecimalText(Raw(k), decimal_, text);
        kinds_[k] = kPointDecimalText;
    }
    return text;
}

bool LineWords::TextHoldsBracket(int32_t i) const {
    if (!Held(i)) return false;
    const std::size_t k = std::size_t(i - 1);
    if (kinds_[k] == kPointDecimal && decimal_.find('[') == std::string::npos) return false;
    return Text(i).find('[') != std::string_view::npos;
}

bool LineWords::OtherNumber(std::size_t k, double& value) const {
    bool tooLarge = false;
    if (ReadSplitWord(kinds_[k] != kAsIs ? RewrittenText(k) : Raw(k), value, &tooLarge)) return true;
    if (tooLarge) Overflow();  // the reader's line error: a number beyond its field
    return false;
}

void SplitLine(std::string_view line, VArray<std::string>& words, int32_t& count, std::string& comment,
               bool keepText) {
    count = 0;
    if (line.empty()) {
        words.ReDim(0, 10);
        return;
    }
    // The line is copied first: it may be one of the words. The buffers keep their room from
    // line to line, so a reader's loop allocates nothing for its words.
    thread_local std::string text;
    thread_local LineWords split;
    text.assign(line);
    if (keepText)
        split.SplitSpans<true, false>(text);
    else
        split.SplitSpans<false, false>(text);
    comment.assign(split.Comment());
    count = split.Count();
    const int32_t bound = WordArrayBound(count);
    if (words.LBound() != 0) words.ReDim(0, bound);
    std::vector<std::string>& slots = words.Storage();
    if (slots.size() != std::size_t(bound) + 1) slots.resize(std::size_t(bound) + 1);
    slots[0].clear();
    const std::string* decimal = nullptr;
    for (int32_t n = 1; n <= count; ++n) {
        const std::string_view word = split.Raw(std::size_t(n - 1));
        std::string& slot = slots[std::size_t(n)];
        if (split.kinds_[std::size_t(n - 1)] == LineWords::kAsIs || !IsPointNumber(word)) {
            slot.clear();  // then an append: no overlap to weigh, the room is kept
            slot.append(word);
        } else if (!PlainDecimalText(word, *(decimal ? decimal : (decimal = &Regional().decimal)), slot)) {
            slot = RegionalNumberText(Val(word));
        }
    }
    for (std::size_t n = std::size_t(count) + 1; n < slots.size(); ++n) slots[n].clear();
}

std::vector<std::string> RuleWords(std::string_view ruleText) {
    VArray<std::string> words;
    int32_t count = 0;
    std::string comment;
    SplitLine(ruleText, words, count, comment, true);
    std::vector<std::string> out(std::size_t(count) + 1);
    for (int32_t i = 1; i <= count; ++i) out[std::size_t(i)] = words(i);
    return out;
}

}  // namespace pelmo
