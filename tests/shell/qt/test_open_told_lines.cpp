// Lines a save would not write as they stand, met the way a user meets them: File > Open
// through the file dialog and the project dialog tells each once with its file and line, and
// File > Save keeps every file byte for byte. A line not read leaves nothing behind in another
// file; a project that names no library while its pump names a curve is told so.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "files/town_variants.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "platform/qt/modal_script.h"
#include "shell/qt/project_windows_test.h"
#include "support/test_env.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

// What every file of the folder holds, by name.
std::map<std::string, std::string> Files(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        if (e.is_regular_file()) files[e.path().filename().string()] = test::ReadFileBytes(e.path());
    return files;
}

class OpenToldLinesTest : public test::ProjectWindowsTest {
protected:
    // File > Open of the folder's project, every message answered Yes (go on) and kept.
    void Open() {
        main_ = StartWorkbench("");
        ASSERT_TRUE(main_);
        messages_.clear();
        // The file dialog, the project dialog, then the messages its Open shows.
        ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
        ModalScript::Push(ProjectDialog());
        for (int i = 0; i < 4; ++i) AnswerMessage(vbYes);
        Choose("mnuFile", "mnuFileOpen");
        ModalScript::Clear();
    }
    // File > Save of the project as it is: its changed flag set, as an edit sets it.
    void Save() {
        ProjectModified = true;
        for (int i = 0; i < 2; ++i) AnswerMessage(vbOK);
        Choose("mnuFile", "mnuFileSave");
        ModalScript::Clear();
    }
};

// The cases of the readers' own lines, as the issue of each file tells them.
TEST_F(OpenToldLinesTest, EachLineIsToldOnceAtItsFileAndLineAndEverySaveKeepsTheFiles) {
    const char* const cases[] = {"a line of no meaning before the description",
                                 "a head without its bracket",
                                 "a pipe comment of 91 characters",
                                 "a pipe diameter negated",
                                 "the first pipe's diameter negated",
                                 "a stray head in the polylines",
                                 "a stray head among a curve's rows",
                                 "a rule before the run's start",
                                 "a rule comment of 53 characters"};
    for (const char* what : cases) {
        SCOPED_TRACE(what);
        dir_ = SampleCopy("told");
        const test::TownVariant* variant = nullptr;
        static const std::vector<test::TownVariant> variants = test::TownVariants();
        for (const test::TownVariant& v : variants)
            if (std::string(v.what) == what) variant = &v;
        ASSERT_NE(variant, nullptr);
        variant->make(dir_);
        const std::map<std::string, std::string> before = Files(dir_);
        Open();
        ASSERT_EQ(AppObject().Status, 1) << Messages();
        ASSERT_GE(messages_.size(), 1u) << Messages();
        EXPECT_EQ(messages_[0].rfind("Error in line " + std::to_string(variant->line) + " of ", 0), 0u)
            << messages_[0];
        EXPECT_NE(messages_[0].find(std::string(variant->file) + ":\n"), std::string::npos) << messages_[0];
        EXPECT_NE(messages_[0].find(variant->told), std::string::npos) << messages_[0];
        EXPECT_EQ(messages_.size(), 1u) << Messages();
        for (int save = 1; save <= 2; ++save) {
            Save();
            EXPECT_FALSE(ProjectModified) << Messages();
            for (const auto& [name, bytes] : before) EXPECT_EQ(test::ReadFileBytes(dir_ / name), bytes) << name;
        }
        main_.reset();
    }
}

// A pipe whose diameter was refused is shut by nothing the user wrote: the save gives the
// controls file no line for it, and once the diameter is mended the pipe runs open.
TEST_F(OpenToldLinesTest, ARefusedDiameterLeavesNoStatusInTheControlsFile) {
    dir_ = SampleCopy("diameter");
    Replace("TOWN.BAS", "P30 J10 J15 110", "P30 J10 J15 -110");
    Open();
    ASSERT_EQ(AppObject().Status, 1) << Messages();
    // A change of the controls' data, so that the controls file is written.
    ControlRules(3).Comment = "noon";
    Save();
    EXPECT_FALSE(ProjectModified) << Messages();
    const std::string stf = test::ReadFileBytes(dir_ / "TOWN.STF");
    EXPECT_NE(stf.find("; noon"), std::string::npos);
    EXPECT_EQ(stf.find("P30"), std::string::npos) << stf;
    EXPECT_NE(stf.find("P23  CLOSED"), std::string::npos) << stf;
    main_.reset();
    Replace("TOWN.BAS", "P30 J10 J15 -110", "P30 J10 J15 110");
    Open();
    EXPECT_TRUE(messages_.empty()) << Messages();
    EXPECT_EQ(LinkStatus(FindLinkIndex("P30")), kStatusOpen);
    EXPECT_EQ(LinkStatus(FindLinkIndex("P23")), kStatusClosed);
}

// A project file that names no library while the pump names its curve: told at the open, with
// the pump and its curve, as the calculation refuses the pump.
TEST_F(OpenToldLinesTest, AProjectThatNamesNoLibraryWhileThePumpNamesACurveIsTold) {
    dir_ = SampleCopy("nolibrary");
    Replace("TOWN.PRO", "TOWN.PHF\r\n", "\r\n");
    Open();
    ASSERT_EQ(AppObject().Status, 1) << Messages();
    ASSERT_EQ(messages_.size(), 1u) << Messages();
    EXPECT_EQ(messages_[0].rfind("The project names no library (.PHF), while elements name a curve in one:\n"
                                 "   Pump PUMP1, curve in the library 1",
                                 0),
              0u)
        << messages_[0];
}

}  // namespace
}  // namespace pelmo
