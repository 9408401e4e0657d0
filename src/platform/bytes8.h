#pragma once
// Text handled eight bytes at a time as one little-endian word. A mask has the high bit of
// each flagged byte set; where a borrow can flag bytes above the first, only the lowest
// flagged byte is exact, which is all a search for the first one needs.
#include <bit>
#include <cstdint>
#include <cstring>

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
// Bytes below c and bytes from 0x80 + c up, for c up to 0x80 (the lowest exact): one step
// cheaper than BytesBelow, for a search whose rare high bytes are looked at and passed over.
inline uint64_t BytesBelowOrHigh(uint64_t w, char c) {
    return (w - kOnes * uint8_t(c)) & kHighs;
}
// The place of the first flagged byte; 8 when there is none.
inline unsigned FirstFlagged(uint64_t mask) {
    return mask != 0 ? unsigned(std::countr_zero(mask)) / 8 : 8;
}

}  // namespace pelmo::bytes8
