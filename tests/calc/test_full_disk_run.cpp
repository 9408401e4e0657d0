// The real engine on a small file system filled to its last byte before the run: the run is
// told as failed for want of room, in the engine's own words, with the disk named and without
// pointing to a summary that holds nothing; the results of before stay. Needs a file system of
// its own (mounting one needs the right to): skipped where it cannot be mounted.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "calc/calc_test_util.h"
#include "calc/engine_run.h"
#include "platform/recording_ui.h"
#include "resources/string_table.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

// A few megabytes of memory mounted at a new folder, unmounted at the end.
class SmallFileSystem {
public:
    SmallFileSystem() : dir_(MakeTempDir("tmpfs")) {
        mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m,mode=0700") == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    const fs::path& Dir() const { return dir_; }

private:
    fs::path dir_;
    bool mounted_ = false;
};

// Writes a file until the file system refuses another byte.
void FillToTheLastByte(const fs::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::setvbuf(f, nullptr, _IONBF, 0);
    const std::vector<char> block(65536, 'x');
    for (std::size_t size = block.size(); size > 0;)
        if (std::fwrite(block.data(), 1, size, f) != size) size /= 2;
    std::fclose(f);
    // Not a byte more, in a new file either.
    std::FILE* more = std::fopen((file.parent_path() / "one more").c_str(), "wb");
    if (more) {
        std::setvbuf(more, nullptr, _IONBF, 0);
        EXPECT_EQ(std::fputc('x', more), EOF);
        std::fclose(more);
        fs::remove(file.parent_path() / "one more");
    }
}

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
