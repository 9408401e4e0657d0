// The real engine on a small file system filled to its last byte before the run: the run is
// told as failed for want of room, in the engine's own words, with the disk named and without
// pointing to a summary that holds nothing; the results of before stay. Needs a file system of
// its own (mounting one needs the right to): skipped where it cannot be mounted.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "calc/calc_test_util.h"
#include "calc/engine_run.h"
#include "calc/full_disk_util.h"
#include "platform/recording_ui.h"
#include "resources/string_table.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

class FullDiskRunTest : public CalcTest {
protected:
    ScopedRecordingUi ui_;
    std::vector<std::string> summaries_;
};

TEST_F(FullDiskRunTest, ARunOnADiskFullFromTheStartSaysWhy) {
    SmallFileSystem disk;
    if (!disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here: " << std::strerror(errno);
    const fs::path dir = disk.Dir() / "Town";
    fs::create_directory(dir);
    for (const fs::path& file : SampleFiles()) fs::copy_file(file, dir / file.filename());
    WriteFileBytes(dir / "QORSIM.INI", EngineSettings("TOWN.OUT"));
    WriteFileBytes(dir / "TOWN.OUT", "previous results");
    UseProject(dir);
    AppObject().Files().OUTfile = "TOWN.OUT";
    AppObject().Files().HBIfile = "RUN.HBI";
    AppObject().Settings().SaveSummary = false;
    HydraulicMode = 2;
    CalcServices().showSummaryWindow = [this](const std::string& path) { summaries_.push_back(path); };
    FillToTheLastByte(dir / "filler");

    RunCalculation();
    ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
    const std::string& told = ui_.messages[0].prompt;
    // The disk named, and the engine's reason.
    EXPECT_EQ(told.rfind(StrFilled(2843, {dir.string()}), 0), 0u) << told;
    EXPECT_NE(told.find("No space left on device"), std::string::npos) << told;
    EXPECT_EQ(told.find(Str(1673)), std::string::npos) << told;
    EXPECT_TRUE(summaries_.empty());
    EXPECT_EQ(ReadFileBytes(dir / "TOWN.OUT"), "previous results");
    EXPECT_FALSE(fs::exists(dir / "TOWN.OUT.part"));
}

}  // namespace
}  // namespace pelmo::test
