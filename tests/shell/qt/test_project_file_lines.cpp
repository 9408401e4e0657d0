// A project file that names a section file the folder lacks, a name of no kind, or a second
// file of one kind, opened as a user opens it: the open says which line, which file and why,
// and a save keeps the project file's lines as they were -- no line emptied, no file made in
// place of the missing one. A name the user changes is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/project.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/qt/modal_script.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/project_windows_test.h"
#include "support/test_env.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

class ProjectFileLinesTest : public test::ProjectWindowsTest {
protected:
    // The sample's project file with line `number` (1 the title) replaced.
    void ReplaceLine(int number, const std::string& text) {
        std::string pro = test::ReadFileBytes(dir_ / "TOWN.PRO");
        size_t at = 0;
        for (int i = 1; i < number; ++i) at = pro.find("\r\n", at) + 2;
        pro.replace(at, pro.find("\r\n", at) - at, text);
        test::WriteFileBytes(dir_ / "TOWN.PRO", pro);
    }
    // File > Open through the file dialog and the project dialog, the message the project
    // file's reading shows between them answered and kept.
    void OpenTold() {
        ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
        AnswerMessage(vbOK);
        ModalScript::Push(ProjectDialog());
        Choose("mnuFile", "mnuFileOpen");
    }
    // File > Save of the project as it is: its changed flag set, as an edit sets it.
    void Save() {
        ProjectModified = true;
        Choose("mnuFile", "mnuFileSave");
    }
};

TEST_F(ProjectFileLinesTest, UnusableLinesAreToldAtTheOpenAndKeptByTheSave) {
    const std::string folder = dir_.string();
    struct Case {
        const char* what;
        int line;
        const char* text;
        std::string said;
        std::string kindSaid = "";  // what the open goes without, after the lines
    } cases[] = {
        {"a library the folder lacks", 8, "GONE.PHF",
         "line 8: GONE.PHF is not in the folder " + folder + "."},
        {"a device under no kind's name", 8, "/dev/zero",
         "line 8: /dev/zero is no section file: its extension is none of BAS, PAT, STF, WQI, BRK, XY, PHF "
         "and "
         "CON."},
        {"another basic-data file where the patterns were", 3, "OTHER.BAS",
         "line 2: TOWN.BAS is not read: line 3 names the file of the kind .BAS that is read.",
         "\nTOWN.PRO names no patterns file (extension PAT): line 3, where it belongs, names OTHER.BAS, a "
         "basic data file.\nThe project opens without a patterns file."},
        {"a patterns file the folder lacks", 3, "GONE.PAT",
         "line 3: GONE.PAT is not in the folder " + folder + "."},
    };
    const std::string original = test::ReadFileBytes(dir_ / "TOWN.PRO");
    fs::copy_file(dir_ / "TOWN.BAS", dir_ / "OTHER.BAS");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::WriteFileBytes(dir_ / "TOWN.PRO", original);
        ReplaceLine(c.line, c.text);
        const std::string pro = test::ReadFileBytes(dir_ / "TOWN.PRO");
        messages_.clear();
        main_ = StartWorkbench("");
        ASSERT_TRUE(main_);
        OpenTold();
        EXPECT_EQ(ModalScript::Pending(), 0) << Messages();
        ASSERT_EQ(messages_.size(), 1u) << Messages();
        EXPECT_EQ(messages_[0], "TOWN.PRO names files that cannot be used:\n   " + c.said +
                                    "\nThe project opens without them; their data cannot be edited, and a "
                                    "save leaves these lines and files as they are." +
                                    c.kindSaid);
        ASSERT_EQ(AppObject().Status, 1);
        // Nothing asked, nothing made: the project file as it was, byte for byte.
        Save();
        EXPECT_EQ(ModalScript::Pending(), 0) << Messages();
        EXPECT_EQ(messages_.size(), 1u) << Messages();
        EXPECT_FALSE(ProjectModified);
        EXPECT_EQ(test::ReadFileBytes(dir_ / "TOWN.PRO"), pro);
        EXPECT_FALSE(fs::exists(dir_ / "GONE.PHF"));
        EXPECT_FALSE(fs::exists(dir_ / "GONE.PAT"));
        main_.reset();
    }
}

// A line, in the place the save gives its kind, naming the file another line names: the open
// says once which line names what, and goes on without that kind; a save keeps the lines.
TEST_F(ProjectFileLinesTest, ALineNamingAnotherLinesFileIsToldWithTheKindTheOpenGoesWithout) {
    struct Case {
        int line;
        const char* text;
        std::string clsFiles::*kind;
        std::string said;
    } cases[] = {
        {3, "TOWN.BAS", &clsFiles::PATfile,
         "TOWN.PRO names no patterns file (extension PAT): line 3, where it belongs, names TOWN.BAS, the "
         "basic data file that line 2 names too.\nThe project opens without a patterns file."},
        {4, "TOWN.WQI", &clsFiles::STFfile,
         "TOWN.PRO names no controls file (extension STF): line 4, where it belongs, names TOWN.WQI, the "
         "water quality file that line 5 names too.\nThe project opens without a controls file."},
        {5, "TOWN.CON", &clsFiles::WQIfile,
         "TOWN.PRO names no water quality file (extension WQI): line 5, where it belongs, names TOWN.CON, "
         "the polylines file that line 9 names too.\nThe project opens without a water quality file."},
        {6, "TOWN.PHF", &clsFiles::BRKfile,
         "TOWN.PRO names no reliability file (extension BRK): line 6, where it belongs, names TOWN.PHF, "
         "the curves file that line 8 names too.\nThe project opens without a reliability file."},
        {8, "TOWN.STF", &clsFiles::PHFfile,
         "TOWN.PRO names no curves file (extension PHF): line 8, where it belongs, names TOWN.STF, the "
         "controls file that line 4 names too.\nThe project opens without a curves file."},
        {9, "TOWN.XY", &clsFiles::CONfile,
         "TOWN.PRO names no polylines file (extension CON): line 9, where it belongs, names TOWN.XY, the "
         "coordinates file that line 7 names too.\nThe project opens without a polylines file."},
    };
    const std::string original = test::ReadFileBytes(dir_ / "TOWN.PRO");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        test::WriteFileBytes(dir_ / "TOWN.PRO", original);
        ReplaceLine(c.line, c.text);
        const std::string pro = test::ReadFileBytes(dir_ / "TOWN.PRO");
        messages_.clear();
        main_ = StartWorkbench("");
        ASSERT_TRUE(main_);
        OpenTold();
        EXPECT_EQ(ModalScript::Pending(), 0) << Messages();
        ASSERT_EQ(messages_.size(), 1u) << Messages();
        EXPECT_EQ(messages_[0], c.said);
        ASSERT_EQ(AppObject().Status, 1);
        EXPECT_EQ(AppObject().Files().*(c.kind), "");
        Save();
        EXPECT_EQ(ModalScript::Pending(), 0) << Messages();
        EXPECT_EQ(messages_.size(), 1u) << Messages();
        EXPECT_FALSE(ProjectModified);
        EXPECT_EQ(test::ReadFileBytes(dir_ / "TOWN.PRO"), pro);
        main_.reset();
    }
}

// The editor of a kind whose file is missing says so rather than editing data that no save
// could write; the project named on the command line is told the same way.
TEST_F(ProjectFileLinesTest, AMissingLibraryIsToldFromTheCommandLineAndItsEditorSaysWhy) {
    ReplaceLine(8, "GONE.PHF");
    AnswerMessage(vbOK);
    main_ = StartWorkbench((dir_ / "TOWN.PRO").string());
    ASSERT_TRUE(main_);
    ASSERT_EQ(messages_.size(), 1u) << Messages();
    EXPECT_NE(messages_[0].find("line 8: GONE.PHF is not in the folder"), std::string::npos) << messages_[0];
    ASSERT_EQ(AppObject().Status, 1);
    EXPECT_EQ(AppObject().Files().PHFfile, "GONE.PHF");
    AnswerMessage(vbOK);
    Choose("mnuEdit", "mnuEditCurve");
    EXPECT_EQ(ModalScript::Pending(), 0) << Messages();
    ASSERT_EQ(messages_.size(), 2u) << Messages();
    EXPECT_EQ(messages_[1].rfind("GONE.PHF could not be read when the project was opened", 0), 0u)
        << messages_[1];
    EXPECT_FALSE(fs::exists(dir_ / "GONE.PHF"));
}

// A name the user changes is the project file's new line; the lines of no kind stay where
// they were.
TEST_F(ProjectFileLinesTest, ANameChangedByTheUserIsWrittenAndOtherLinesStay) {
    std::string pro = test::ReadFileBytes(dir_ / "TOWN.PRO");
    pro += "NOTES.TXT ; kept by hand\r\n";
    test::WriteFileBytes(dir_ / "TOWN.PRO", pro);
    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    OpenTold();
    ASSERT_EQ(messages_.size(), 1u) << Messages();
    ASSERT_EQ(AppObject().Status, 1);
    fs::copy_file(dir_ / "TOWN.PHF", dir_ / "OTHER.PHF");
    AppObject().Files().PHFfile = "OTHER.PHF";
    Save();
    const std::string written = test::ReadFileBytes(dir_ / "TOWN.PRO");
    std::string expected = pro;
    expected.replace(expected.find("TOWN.PHF"), 8, "OTHER.PHF");
    EXPECT_EQ(written, expected);
}

}  // namespace
}  // namespace pelmo
