#pragma once
// Text handled eight bytes at a time as one little-endian word. A mask has the high bit of
// each flagged byte set; where a borrow can flag bytes above the first, only the lowest
// flagged byte is exact, which is all a search for the first one needs.
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pelmo::bytes8 {

static_assert(std::endian::native == std::endian::little, "text is read as little-endian words");

inline constexpr uint64_t kOnes = 0x0101010101010101ull;
inline constexpr uint64_t kHighs = 0x8080808080808080ull;

inline uint64_t Load8(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}
inline void Store8(char* p, uint64_t w) {
    std::memcpy(p, &w, 8);
}
inline uint32_t Load4(const char* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}
inline void Store4(char* p, uint32_t w) {
    std::memcpy(p, &w, 4);
}
// Bytes other than c (every flag exact).
inline uint64_t BytesOtherThan(uint64_t w, char c) {
    const uint64_t x = w ^ (kOnes * uint8_t(c));
    return (((x & ~kHighs) + ~kHighs) | x) & kHighs;
}
// Bytes equal to c (the lowest exact).
inline uint64_t BytesEqualTo(uint64_t w, char c) {
    const uint64_t x = w ^ (kOnes * uint8_t(c));
    return (x - kOnes) & ~x & kHighs;
}
// Eight bytes below 0x80 with the letters a-z made capitals (no sum carries into the next
// byte: one gets its high bit when it is 'a' or above, the other when it is above 'z').
inline uint64_t UpperAscii8(uint64_t w) {
    const uint64_t fromA = w + kOnes * (0x80 - 'a');
    const uint64_t pastZ = w + kOnes * (0x80 - 'z' - 1);
    return w - ((fromA & ~pastZ & kHighs) >> 2);
}

// Bytes equal to c, every flag exact.
inline uint64_t BytesExactlyEqualTo(uint64_t w, char c) {
    return ~BytesOtherThan(w, c) & kHighs;
}
// The flags of a mask as eight bits, bit k for byte k.
inline uint32_t FlagBits(uint64_t mask) {
    return uint32_t(((mask >> 7) * 0x0102040810204080ull) >> 56);
}

// Sixteen bytes at a time, as bit masks: bit k flags byte k. Eight-byte words where the
// processor has no sixteen-byte operations; the two give the same results.
struct Words16 {
    uint64_t low, high;
};
inline Words16 LoadWords16(const char* p) {
    return {Load8(p), Load8(p + 8)};
}
// Bytes equal to any of the characters.
template <class... C>
uint32_t BitsEqualTo(Words16 b, C... c) {
    const uint64_t low = (BytesExactlyEqualTo(b.low, c) | ...);
    const uint64_t high = (BytesExactlyEqualTo(b.high, c) | ...);
    return FlagBits(low) | FlagBits(high) << 8;
}
// Bytes that are the digits 0 to 9.
inline uint64_t DigitFlags(uint64_t w) {
    auto below = [w](uint8_t n) { return ~((w | kHighs) - kOnes * n) & ~w & kHighs; };
    return below('9' + 1) & ~below('0');
}
// Bytes below c, for c up to 0x80.
inline uint32_t BitsBelow(Words16 b, char c) {
    auto below = [c](uint64_t w) { return ~(((w & ~kHighs) + kOnes * uint8_t(0x80 - c)) | w) & kHighs; };
    return FlagBits(below(b.low)) | FlagBits(below(b.high)) << 8;
}
inline uint32_t DigitBits(Words16 b) {
    return FlagBits(DigitFlags(b.low)) | FlagBits(DigitFlags(b.high)) << 8;
}
// Each byte less '0' (a digit becomes its value, 0 to 9), byte by byte.
inline Words16 DigitValues(Words16 b) {
    auto less = [](uint64_t w) { return ((w | kHighs) - kOnes * '0') ^ ((w ^ ~(kOnes * '0')) & kHighs); };
    return {less(b.low), less(b.high)};
}
// Eight digit values (the first the most significant) as a number.
inline uint64_t EightValuesNumber(uint64_t w) {
    w = w * 10 + (w >> 8);
    w = (((w & 0x000000ff000000ffull) * 0x000f424000000064ull) +
         (((w >> 16) & 0x000000ff000000ffull) * 0x0000271000000001ull)) >>
        32;
    return uint32_t(w);
}
// Sixteen digit values as a number.
inline uint64_t ValuesNumber(Words16 d) {
    return EightValuesNumber(d.low) * 100000000 + EightValuesNumber(d.high);
}
inline uint64_t DigitsValue(Words16 b) {
    return ValuesNumber(DigitValues(b));
}

// For the masks of DropByte and LastBytes: 0xff where a byte is taken from the first block.
alignas(16) inline constexpr char kByteMasks[48] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0,  0,  0,  0,  0,  0,  0,  0,
    0,  0,  0,  0,  0,  0,  0,  0,  -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
inline Words16 Select(Words16 mask, Words16 a, Words16 b) {
    return {(a.low & mask.low) | (b.low & ~mask.low), (a.high & mask.high) | (b.high & ~mask.high)};
}
// Byte k (0 to 15) taken out: the bytes below it move up one place and byte 0 becomes fill.
inline Words16 DropByte(Words16 b, unsigned k, char fill = '0') {
    const Words16 up = {b.low << 8 | uint8_t(fill), b.high << 8 | b.low >> 56};
    return Select(LoadWords16(kByteMasks + 15 - k), up, b);
}
// The last n bytes (0 to 16) kept, the ones before them made fill.
inline Words16 LastBytes(Words16 b, unsigned n, char fill = '0') {
    return Select(LoadWords16(kByteMasks + 16 + n), b, {kOnes * uint8_t(fill), kOnes * uint8_t(fill)});
}

#if defined(__SSE2__) && defined(__x86_64__)
using Block16 = __m128i;
inline Block16 Load16(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
template <class... C>
uint32_t BitsEqualTo(Block16 b, C... c) {
    return uint32_t(_mm_movemask_epi8((_mm_cmpeq_epi8(b, _mm_set1_epi8(c)) | ...)));
}
inline uint32_t BitsBelow(Block16 b, char c) {
    return uint32_t(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(b, _mm_set1_epi8(char(c - 1))), _mm_setzero_si128())));
}
// KEEP-UNUSED: tests check the digit scan of both block forms against each other.
inline uint32_t DigitBits(Block16 b) {
    const __m128i d = _mm_sub_epi8(b, _mm_set1_epi8('0'));
    return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d)));
}
inline Block16 DigitValues(Block16 b) {
    return _mm_sub_epi8(b, _mm_set1_epi8('0'));
}
inline uint64_t ValuesNumber(Block16 d) {
    // Pairs of digits in 16-bit lanes, fours in 32-bit lanes, eights in 64-bit lanes.
    const __m128i pairs = _mm_add_epi16(
        _mm_mullo_epi16(_mm_and_si128(d, _mm_set1_epi16(0xff)), _mm_set1_epi16(10)), _mm_srli_epi16(d, 8));
    const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));
    const __m128i eights =
        _mm_add_epi64(_mm_mul_epu32(fours, _mm_set1_epi32(10000)), _mm_srli_epi64(fours, 32));
    return uint64_t(_mm_cvtsi128_si64(eights)) * 100000000 +
           uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(eights, eights)));
}
// KEEP-UNUSED: tests check the digit scan of both block forms against each other.
inline uint64_t DigitsValue(Block16 b) {
    return ValuesNumber(DigitValues(b));
}
inline Block16 Select(Block16 mask, Block16 a, Block16 b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
inline Block16 DropByte(Block16 b, unsigned k, char fill = '0') {
    const __m128i shifted = _mm_slli_si128(b, 1);
    const __m128i up = fill == 0 ? shifted : _mm_or_si128(shifted, _mm_cvtsi32_si128(uint8_t(fill)));
    return Select(Load16(kByteMasks + 15 - k), up, b);
}
inline Block16 LastBytes(Block16 b, unsigned n, char fill = '0') {
    const __m128i mask = Load16(kByteMasks + 16 + n);
    return fill == 0 ? _mm_and_si128(mask, b) : Select(mask, b, _mm_set1_epi8(fill));
}
#else
using Block16 = Words16;
inline Block16 Load16(const char* p) {
    return LoadWords16(p);
}
#endif

}  // namespace pelmo::bytes8
