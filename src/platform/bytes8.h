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
// Bytes below c, for c up to 0x80 (the lowest exact).
inline uint64_t BytesBelow(uint64_t w, char c) {
    return (w - kOnes * uint8_t(c)) & ~w & kHighs;
}
// The place of the first flagged byte; 8 when there is none.
inline unsigned FirstFlagged(uint64_t mask) {
    return mask != 0 ? unsigned(std::countr_zero(mask)) / 8 : 8;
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
// processor has no sixteen-byte compares; the two give the same masks.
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
#if defined(__SSE2__)
using Block16 = __m128i;
inline Block16 Load16(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
template <class... C>
uint32_t BitsEqualTo(Block16 b, C... c) {
    return uint32_t(_mm_movemask_epi8((_mm_cmpeq_epi8(b, _mm_set1_epi8(c)) | ...)));
}
#else
using Block16 = Words16;
inline Block16 Load16(const char* p) {
    return LoadWords16(p);
}
#endif

}  // namespace pelmo::bytes8
