// The engine program lets the pages of its code and constant data go between the stages of a
// run: afterwards the code runs and the constants read as before, the data it wrote keep what
// was written, and the pages it let go are no longer in its memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "engine/code_pages.h"

namespace {

// Data of each kind a program holds: constant, written once it runs, zero until written.
const char kConstantText[] = "the constant data of the program, read from its file";
char written_text[64] = "replaced once the test runs";
uint64_t zero_until_written[512];

// The resident size (kB) of the mapping that holds `address`, from the process's own map.
long ResidentKbAt(const void* address) {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    while (std::getline(smaps, line)) {
        uintptr_t lo = 0, hi = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> lo >> dash >> hi && dash == '-') {
            inside = lo <= at && at < hi;
        } else if (inside && line.compare(0, 4, "Rss:") == 0) {
            return std::atol(line.c_str() + 4);
        }
    }
    return -1;
}

[[gnu::noinline]] int SumOfDigits(const char* text) {
    int sum = 0;
    for (; *text; ++text)
        if (*text >= '0' && *text <= '9') sum += *text - '0';
    return sum;
}

TEST(CodePages, TheProgramRunsOnWithItsDataWhenTheyAreLetGo) {
    std::snprintf(written_text, sizeof written_text, "written at %d", 1234);
    for (size_t i = 0; i < std::size(zero_until_written); ++i) zero_until_written[i] = i * 7;
    const std::string constant_before = kConstantText;
    const long code_before = ResidentKbAt(reinterpret_cast<const void*>(&SumOfDigits));
    ASSERT_GT(code_before, 0);

    qorsim::LetCodePagesGo();

    // Taken right after, before the code around it is touched again: far less of the
    // program's code is in memory (the test program's code runs to hundreds of pages).
    const long code_after = ResidentKbAt(reinterpret_cast<const void*>(&SumOfDigits));
    EXPECT_LT(code_after, code_before);
    EXPECT_EQ(SumOfDigits("1 2 3 4"), 10);
    EXPECT_EQ(std::string(kConstantText), constant_before);
    EXPECT_STREQ(written_text, "written at 1234");
    for (size_t i = 0; i < std::size(zero_until_written); ++i) ASSERT_EQ(zero_until_written[i], i * 7) << i;
    // Again, with everything touched back: nothing changes.
    qorsim::LetCodePagesGo();
    EXPECT_EQ(SumOfDigits("9 9"), 18);
    EXPECT_STREQ(written_text, "written at 1234");
}

}  // namespace
