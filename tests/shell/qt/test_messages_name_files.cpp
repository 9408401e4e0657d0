// Messages that once named nothing, reached as a user reaches them: each names the file it
// looked for and why -- a results file copied alone into a folder, a project file that names
// a basic-data file not there, a damaged project file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "calc/results_engine_util.h"
#include "model/app_objects.h"
#include "shell/qt/project_windows_test.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

class MessagesNameFilesTest : public test::ProjectWindowsTest {
protected:
    void SetUp() override {
        ProjectWindowsTest::SetUp();
        main_ = StartWorkbench("");
        ASSERT_TRUE(main_);
    }
    // File > Open of a file, its message kept.
    void Open(const fs::path& file, bool projectDialog) {
        ModalScript::PushFileName(file.string());
        if (projectDialog) ModalScript::Push(ProjectDialog());
        AnswerMessage(vbOK);
        Choose("mnuFile", "mnuFileOpen");
    }
};

TEST_F(MessagesNameFilesTest, AResultsFileAloneInItsFolderNamesTheCoordinatesFileItLookedFor) {
    const fs::path calculated = test::CalculatedSample("alone");
    ASSERT_TRUE(fs::exists(calculated / "TOWN.OUT"));
    const fs::path alone = test::MakeTempDir("alone");
    fs::copy_file(calculated / "TOWN.OUT", alone / "TOWN.OUT");
    Open(alone / "TOWN.OUT", false);
    ASSERT_EQ(messages_.size(), 1u) << Messages();
    EXPECT_EQ(messages_[0],
              "Coordinates file is missing.\nTOWN.OUT names the coordinates file TOWN.XY, which is "
              "not in the folder " +
                  alone.string() + ".");
    EXPECT_EQ(AppObject().Status, 0);
}

TEST_F(MessagesNameFilesTest, AProjectFileNamingAMissingBasicDataFileSaysWhichAndWhere) {
    test::WriteFileBytes(dir_ / "GONE.PRO", ";gone\r\nGONE.BAS\r\n\r\n\r\n\r\n\r\nTOWN.XY\r\n\r\n\r\n");
    Open(dir_ / "GONE.PRO", false);
    ASSERT_FALSE(messages_.empty()) << Messages();
    EXPECT_EQ(messages_[0],
              "Basic data file not present\nGONE.PRO names GONE.BAS, which is not in the folder " +
                  dir_.string() + ".");
}

// A project whose coordinates file is not there, or that names none: which, and where.
TEST_F(MessagesNameFilesTest, AMissingCoordinatesFileIsNamedWithItsFolder) {
    struct Case {
        const char* pro;
        const char* xyLine;
        std::string said;
    } cases[] = {
        {"LOSTXY.PRO", "LOST.XY",
         "LOSTXY.PRO names LOST.XY, which is not in the folder " + dir_.string() + "."},
        {"NOXY.PRO", "", "NOXY.PRO names no coordinates file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pro);
        messages_.clear();
        test::WriteFileBytes(dir_ / c.pro, std::string(";t\r\nTOWN.BAS\r\nTOWN.PAT\r\nTOWN.STF\r\n\r\n\r\n") +
                                               c.xyLine + "\r\n\r\n\r\n");
        Open(dir_ / c.pro, true);
        ASSERT_FALSE(messages_.empty()) << Messages();
        EXPECT_EQ(messages_[0], "Coordinates file is missing.\n" + c.said);
    }
}

TEST_F(MessagesNameFilesTest, ADamagedProjectFileSaysWhichLineAndWhy) {
    test::WriteFileBytes(dir_ / "BROKEN.PRO", std::string(";broken\r\nTOWN.BAS\r\nTOWN\0PAT\r\n", 28));
    Open(dir_ / "BROKEN.PRO", false);
    ASSERT_FALSE(messages_.empty()) << Messages();
    EXPECT_EQ(messages_[0], "Cannot open project file.\n" + (dir_ / "BROKEN.PRO").string() +
                                ": line 3: The line holds a zero byte.");
    EXPECT_EQ(AppObject().Status, 0);
}

}  // namespace
}  // namespace pelmo
