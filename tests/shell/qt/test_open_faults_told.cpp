// A project that does not open, or opens without a file, reached as a user reaches it (File >
// Open through the file dialog and the project dialog, or the command line): one fault, one
// message, naming its file (and line) and why -- never a second box that names nothing, a box
// per node, or a line said not to be read that is read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files/project.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "platform/qt/modal_script.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/project_windows_test.h"
#include "support/test_env.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

class OpenFaultsToldTest : public test::ProjectWindowsTest {
protected:
    void SetUp() override {
        ProjectWindowsTest::SetUp();
        main_ = StartWorkbench("");
        ASSERT_TRUE(main_);
    }
    // File > Open of the sample through the file dialog and the project dialog; `answers`
    // answer the message boxes after the project dialog, each kept in messages_.
    void OpenSample(std::initializer_list<int32_t> answers = {vbOK}) {
        messages_.clear();
        ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
        ModalScript::Push(ProjectDialog());
        for (const int32_t answer : answers) AnswerMessage(answer);
        Choose("mnuFile", "mnuFileOpen");
    }
};

// Each project below does not open: one message says why, naming the file.
TEST_F(OpenFaultsToldTest, AProjectThatDoesNotOpenIsToldOnceNamingItsFile) {
    const std::string original = test::ReadFileBytes(dir_ / "TOWN.PRO");
    const std::string bas = test::ReadFileBytes(dir_ / "TOWN.BAS"),
                      xy = test::ReadFileBytes(dir_ / "TOWN.XY");
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string said;
    } cases[] = {
        {"an empty basic-data file", [&] { test::WriteFileBytes(dir_ / "TOWN.BAS", ""); },
         "Too little data in basic data file TOWN.BAS\nNo node was read from it with its coordinates."},
        {"a basic-data file without links",
         [&] {
             test::WriteFileBytes(dir_ / "TOWN.BAS", "[CONSUMPTION]\r\nJ01 0\r\nJ02 0\r\nJ03 0\r\n[END]\r\n");
         },
         "Two or more nodes without pipe(s).\nTOWN.BAS holds 3 nodes and no pipe, pump, hydrant or valve: a "
         "network needs links between its nodes."},
        {"an empty coordinates file", [&] { test::WriteFileBytes(dir_ / "TOWN.XY", ""); },
         "The coordinates file TOWN.XY holds no coordinates: no node can be placed on the map."},
        {"the basic-data line naming the patterns file", [&] { Replace("TOWN.PRO", "TOWN.BAS", "TOWN.PAT"); },
         "Basic data file not present\nTOWN.PRO names no basic data file (extension BAS): line 2, where it "
         "belongs, names TOWN.PAT, the patterns file that line 3 names too."},
        {"the basic-data and coordinates lines naming others' files",
         [&] {
             Replace("TOWN.PRO", "TOWN.BAS", "TOWN.PAT");
             Replace("TOWN.PRO", "TOWN.XY", "TOWN.CON");
         },
         "Basic data file not present\nTOWN.PRO names no basic data file (extension BAS): line 2, where it "
         "belongs, names TOWN.PAT, the patterns file that line 3 names too.\nTOWN.PRO names no coordinates "
         "file (extension XY): line 7, where it belongs, names TOWN.CON, the polylines file that line 9 "
         "names too."},
        {"the coordinates line naming the basic-data file",
         [&] { Replace("TOWN.PRO", "TOWN.XY", "TOWN.BAS"); },
         "Coordinates file is missing.\nTOWN.PRO names no coordinates file (extension XY): line 7, where "
         "it belongs, names TOWN.BAS, the basic data file that line 2 names too."},
        {"the coordinates line naming a device", [&] { Replace("TOWN.PRO", "TOWN.XY", "/dev/zero"); },
         "Coordinates file is missing.\nTOWN.PRO names no coordinates file.\nTOWN.PRO names files that "
         "cannot "
         "be used:\n   line 7: /dev/zero is no section file: its extension is none of BAS, PAT, STF, WQI, "
         "BRK, XY, PHF and CON."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::WriteFileBytes(dir_ / "TOWN.PRO", original);
        test::WriteFileBytes(dir_ / "TOWN.BAS", bas);
        test::WriteFileBytes(dir_ / "TOWN.XY", xy);
        c.make();
        OpenSample({vbOK, vbOK});
        EXPECT_EQ(ModalScript::Pending(), 1) << Messages();  // the second answer is left
        ModalScript::Clear();
        ASSERT_EQ(messages_.size(), 1u) << Messages();
        EXPECT_EQ(messages_[0], c.said);
        EXPECT_EQ(AppObject().Status, 0);
    }
    // From the command line too.
    test::WriteFileBytes(dir_ / "TOWN.PRO", original);
    test::WriteFileBytes(dir_ / "TOWN.XY", "");
    messages_.clear();
    main_.reset();
    AnswerMessage(vbOK);
    main_ = StartWorkbench((dir_ / "TOWN.PRO").string());
    ASSERT_TRUE(main_);
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_EQ(messages_.size(), 1u) << Messages();
    EXPECT_EQ(messages_[0], cases[2].said);
}

// A library that is a symbolic link leading nowhere is named with where it leads, as the
// other section files are; the project opens without it.
TEST_F(OpenFaultsToldTest, ALibraryLinkLeadingNowhereIsNamedWithWhereItLeads) {
    fs::remove(dir_ / "TOWN.PHF");
    fs::create_symlink(dir_ / "GONE.PHF", dir_ / "TOWN.PHF");
    OpenSample();
    ASSERT_EQ(messages_.size(), 1u) << Messages();
    EXPECT_EQ(messages_[0], "Cannot open pump file TOWN.PHF\na symbolic link to " +
                                (dir_ / "GONE.PHF").string() + ", which is not there");
    EXPECT_EQ(AppObject().Status, 1);
    EXPECT_FALSE(PhfFileLoaded);
}

// Two lines of the project file naming the one basic-data file, the second where the patterns
// file belongs: told once, the network opens, and the save keeps both lines.
TEST_F(OpenFaultsToldTest, TwoLinesNamingTheSameFileNameTheFileThatIsRead) {
    Replace("TOWN.PRO", "TOWN.PAT", "town.bas");
    const std::string pro = test::ReadFileBytes(dir_ / "TOWN.PRO");
    // Told as the project file is read, before the project dialog.
    ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
    AnswerMessage(vbOK);
    ModalScript::Push(ProjectDialog());
    Choose("mnuFile", "mnuFileOpen");
    EXPECT_EQ(ModalScript::Pending(), 0) << Messages();
    ASSERT_EQ(messages_.size(), 1u) << Messages();
    EXPECT_EQ(
        messages_[0],
        "TOWN.PRO names no patterns file (extension PAT): line 3, where it belongs, names town.bas, the "
        "basic data file that line 2 names too.\nThe project opens without a patterns file.");
    ASSERT_EQ(AppObject().Status, 1);
    EXPECT_GT(FindLinkIndex("P01"), 0);
    EXPECT_FALSE(PatFileLoaded);
    // The later line, in small letters, names the file read: the save writes the project file
    // that gives that name back.
    messages_.clear();
    ProjectModified = true;
    AnswerMessage(vbOK);
    Choose("mnuFile", "mnuFileSave");
    EXPECT_FALSE(ProjectModified) << Messages();
    EXPECT_EQ(ModalScript::Pending(), 1) << Messages();
    ModalScript::Clear();
    EXPECT_TRUE(messages_.empty()) << Messages();
    EXPECT_EQ(test::ReadFileBytes(dir_ / "TOWN.PRO"), pro);
}

// An open refused at a line of the basic data, Cancel: nothing is open, and the status line
// shows no project's description (the title the refused file began with neither).
TEST_F(OpenFaultsToldTest, ARefusedOpenLeavesNoDescriptionInTheStatusLine) {
    OpenSample({});
    ASSERT_EQ(AppObject().Status, 1);
    const std::string title = main_->StatusText();
    ASSERT_EQ(title.rfind("Town: sample network", 0), 0u) << title;
    Replace("TOWN.BAS", "P01 J01 J02 200 ", "P01 J01 J02 wide ");
    OpenSample({vbCancel});
    ASSERT_EQ(messages_.size(), 1u) << Messages();
    EXPECT_NE(messages_[0].find("P01 J01 J02 wide"), std::string::npos) << messages_[0];
    EXPECT_EQ(AppObject().Status, 0);
    EXPECT_EQ(main_->StatusText(), "Ready");
}

}  // namespace
}  // namespace pelmo
