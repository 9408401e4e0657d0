// The project's input-error log: an open clears only a log the program wrote; a file of the
// user's under the log's name stays until the program writes a line there, and then goes to a
// free name beside it, told.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/input_check.h"
#include "platform/fs.h"
#include "platform/partial_file.h"
#include "support/test_env.h"

using namespace pelmo;
namespace fs = std::filesystem;

namespace {

TEST(InputErrorLog, AnOpenClearsOnlyALogTheProgramWrote) {
    std::vector<std::vector<KeptFile>> told;
    KeptFilesTeller() = [&told](const std::vector<KeptFile>& kept) { told.push_back(kept); };
    const fs::path dir = test::MakeTempDir("log");
    const std::string log = (dir / "TOWN.log").string();
    test::WriteFileBytes(log, "my notes on the town\n");
    // An open that logs nothing leaves the user's file as it is.
    BeginInputErrorLog(log);
    EXPECT_EQ(test::ReadFileBytes(log), "my notes on the town\n");
    // One that logs a line keeps it under a free name first, and tells it.
    {
        BeginInputErrorLog(log);
        const InputErrorLogNoted noted;
        WriteLogFile(log, "a problem");
        WriteLogFile(log, "another");
    }
    EXPECT_EQ(test::ReadFileBytes(log), "a problem\r\nanother\r\n");
    EXPECT_EQ(test::ReadFileBytes(dir / "TOWN (1).log"), "my notes on the town\n");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0][0].keptAs, (dir / "TOWN (1).log").string());
    // The program's own log goes at the next open, without a word.
    BeginInputErrorLog(log);
    EXPECT_FALSE(fs::exists(log));
    EXPECT_EQ(told.size(), 1u);
    // One the user changed since is the user's again.
    {
        BeginInputErrorLog(log);
        const InputErrorLogNoted noted;
        WriteLogFile(log, "a problem");
    }
    test::WriteFileBytes(log, "a problem\r\nand what I make of it\r\n");
    BeginInputErrorLog(log);
    EXPECT_EQ(test::ReadFileBytes(log), "a problem\r\nand what I make of it\r\n");
    KeptFilesTeller() = nullptr;
}

}  // namespace
