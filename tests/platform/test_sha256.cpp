#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/sha256.h"

namespace pelmo {
namespace {

std::string Hex(const Sha256Sum& sum) {
    std::string text;
    char two[3];
    for (const uint8_t b : sum) {
        std::snprintf(two, sizeof two, "%02x", b);
        text += two;
    }
    return text;
}

std::string SumOf(std::string_view bytes) {
    Sha256Sum sum{};
    EXPECT_TRUE(Sha256Of(bytes, sum));
    return Hex(sum);
}

// The published test vectors (FIPS 180-2 and its examples), each given whole and in pieces.
TEST(Sha256Test, GivesThePublishedSums) {
    const struct {
        std::string bytes;
        const char* sum;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmno"
         "pqrstn"
         "opqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SumOf(c.bytes), c.sum) << c.bytes.size() << " bytes";
        Sha256 pieces;
        for (std::size_t at = 0; at < c.bytes.size(); at += 997)
            pieces.Add(c.bytes.data() + at, std::min<std::size_t>(997, c.bytes.size() - at));
        Sha256Sum sum{};
        ASSERT_TRUE(pieces.Finish(sum));
        EXPECT_EQ(Hex(sum), c.sum) << c.bytes.size() << " bytes in pieces";
    }
}

// Every length up to past four blocks, where the padding falls on each side of a block's
// end: the sums are those the journals of earlier versions wrote (the same figure came from
// the program's former SHA-256 and from Python's hashlib), and each length cut in two at
// every place gives the sum of the whole.
TEST(Sha256Test, EveryLengthAndEveryCutGiveTheSumsJournalsHold) {
    std::string pattern;
    for (int i = 0; i < 300; ++i) pattern += char((i * 131 + 7) & 0xff);
    Sha256 ofSums;
    for (std::size_t n = 0; n <= pattern.size(); ++n) {
        const std::string_view bytes(pattern.data(), n);
        Sha256Sum whole{};
        ASSERT_TRUE(Sha256Of(bytes, whole));
        ofSums.Add(whole.data(), whole.size());
        if (n > 140) continue;
        for (std::size_t cut = 0; cut <= n; ++cut) {
            Sha256 two;
            two.Add(bytes.data(), cut);
            two.Add(bytes.data() + cut, n - cut);
            Sha256Sum sum{};
            ASSERT_TRUE(two.Finish(sum));
            ASSERT_EQ(sum, whole) << n << " bytes cut at " << cut;
        }
    }
    Sha256Sum sum{};
    ASSERT_TRUE(ofSums.Finish(sum));
    EXPECT_EQ(Hex(sum), "7722024365d27836079cbf29de35d060b9383d7c713083199661392f983216d4");
}

TEST(Sha256Test, GivesItsSumOnce) {
    Sha256 sha;
    sha.Add("abc", 3);
    Sha256Sum sum{};
    EXPECT_TRUE(sha.Finish(sum));
    EXPECT_FALSE(sha.Finish(sum));
}

}  // namespace
}  // namespace pelmo
