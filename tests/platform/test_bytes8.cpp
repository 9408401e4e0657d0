/*
 * Holds the sixteen-byte operations, in their Words16 and Block16 forms, to results worked out one
 * byte at a time. Each round draws sixteen bytes from a seed that starts fixed, so a failure
 * repeats, loads them in both forms, and builds the expected masks, number and shifted strings in
 * plain loops. Both forms are compared with that expectation rather than with each other, so an
 * error they share still shows.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/bytes8.h"

namespace pelmo::bytes8 {
namespace {

// Sixteen bytes of a mixed alphabet (digits, points, blanks, control bytes, bytes above
// 0x7f), from a seed.
std::string Sample(uint32_t& seed) {
    static const char alphabet[] = {'0', '1', '5',    '9',    '.',  ',', ';',  '/',  ':',
                                    'a', '-', '\xB0', '\xFF', '\0', ' ', '\t', '\r', '\x0E'};
    std::string bytes;
    for (int k = 0; k < 16; ++k) {
        // The seed is the caller's, so successive calls continue one sequence. The index comes
        // from bit 16 upward because the low bits of such a generator repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        bytes += alphabet[(seed >> 16) % sizeof alphabet];
    }
    return bytes;
}

std::string Bytes(Words16 b) {
    // The low word supplies the first eight characters, the high word the last eight.
    std::string s(16, '\0');
    Store8(s.data(), b.low);
    Store8(s.data() + 8, b.high);
    return s;
}
#if defined(__SSE2__) && defined(__x86_64__)
std::string Bytes(Block16 b) {
    std::string s(16, '\0');
    // The unaligned store is needed because a string's buffer need not start on a sixteen-byte
    // boundary.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(s.data()), b);
    return s;
}
#endif

// The sixteen-byte operations against a byte-by-byte reading of what they do, in both forms.
TEST(Bytes8Test, SixteenByteMasksAndDigits) {
    uint32_t seed = 7;
    for (int n = 0; n < 4000; ++n) {
        std::string bytes = Sample(seed);
        // Through uint8_t the remainder stays non-negative for bytes above 0x7f: 0xB0 is 176 and
        // becomes '6'.
        if (n % 4 == 0)  // all digits, so that the value is read
            for (char& c : bytes) c = char('0' + uint8_t(c) % 10);
        const Words16 words = LoadWords16(bytes.data());
        const Block16 block = Load16(bytes.data());
        uint32_t separators = 0, points = 0, digits = 0, controls = 0;
        uint64_t value = 0;
        // Bit k stands for byte k, while the first byte is the number's highest digit. With other
        // bytes present the value is meaningless, so it is compared only when all sixteen digit
        // bits are set.
        for (int k = 0; k < 16; ++k) {
            const char c = bytes[std::size_t(k)];
            separators |= uint32_t(c == ' ' || c == '\t' || c == ',') << k;
            points |= uint32_t(c == '.') << k;
            digits |= uint32_t(c >= '0' && c <= '9') << k;
            controls |= uint32_t(uint8_t(c) < 0x0E) << k;
            value = value * 10 + uint64_t(c - '0');
        }
        SCOPED_TRACE(n);
        EXPECT_EQ(BitsEqualTo(words, ' ', '\t', ','), separators);
        EXPECT_EQ(BitsEqualTo(block, ' ', '\t', ','), separators);
        EXPECT_EQ(BitsEqualTo(words, '.'), points);
        EXPECT_EQ(BitsEqualTo(block, '.'), points);
        EXPECT_EQ(DigitBits(words), digits);
        EXPECT_EQ(DigitBits(block), digits);
        EXPECT_EQ(BitsBelow(words, 0x0E), controls);
        EXPECT_EQ(BitsBelow(block, 0x0E), controls);
        if (digits == 0xffff) {
            EXPECT_EQ(DigitsValue(words), value);
            EXPECT_EQ(DigitsValue(block), value);
            EXPECT_EQ(ValuesNumber(DigitValues(words)), value);
            EXPECT_EQ(ValuesNumber(DigitValues(block)), value);
        }
        std::string less = bytes;
        // Non-digits wrap modulo 256 too: '.' (0x2E) becomes 0xFE.
        for (char& c : less) c = char(c - '0');
        EXPECT_EQ(Bytes(DigitValues(words)), less);
        EXPECT_EQ(Bytes(DigitValues(block)), less);
        // The last k bytes keep their places and filler covers the rest; 0 gives filler alone, 16
        // the bytes unchanged.
        for (unsigned k = 0; k <= 16; ++k) {
            const std::string last = std::string(16 - k, '0') + bytes.substr(16 - k);
            EXPECT_EQ(Bytes(LastBytes(words, k)), last) << k;
            EXPECT_EQ(Bytes(LastBytes(block, k)), last) << k;
            const std::string lastZero = std::string(16 - k, '\0') + bytes.substr(16 - k);
            EXPECT_EQ(Bytes(LastBytes(words, k, 0)), lastZero) << k;
            EXPECT_EQ(Bytes(LastBytes(block, k, 0)), lastZero) << k;
            if (k == 16) continue;
            // Bytes before k move up one place and filler enters in front: "000000000012.345" with
            // k = 12 gives "0000000000012345".
            const std::string dropped = "0" + bytes.substr(0, k) + bytes.substr(k + 1);
            EXPECT_EQ(Bytes(DropByte(words, k)), dropped) << k;
            EXPECT_EQ(Bytes(DropByte(block, k)), dropped) << k;
            const std::string droppedZero = std::string(1, '\0') + bytes.substr(0, k) + bytes.substr(k + 1);
            EXPECT_EQ(Bytes(DropByte(words, k, 0)), droppedZero) << k;
            EXPECT_EQ(Bytes(DropByte(block, k, 0)), droppedZero) << k;
        }
    }
}

}  // namespace
}  // namespace pelmo::bytes8
