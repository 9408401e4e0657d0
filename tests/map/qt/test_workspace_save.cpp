// File > Save Workspace under a name the user types, through the File menu and its file
// dialog: never over a file of the open project or of its results (each refused by name, the
// file left byte for byte), and a file it does replace is kept as a backup, as a save keeps
// the project's files.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "map/map_macro.h"
#include "map/qt/map_window_test_util.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "resources/string_table.h"
#include "support/test_env.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

class WorkspaceSaveTest : public test::MapWindowTest {
protected:
    // File > Save Workspace with the name typed in its dialog; the text of the message it
    // shows, "" for none; a question answered with `answer`.
    std::string SaveWorkspaceAs(const fs::path& name, QMessageBox::StandardButton answer = QMessageBox::No) {
        std::string shown;
        ModalScript::PushFileName(name.string());
        ModalScript::Push([&shown, answer](QDialog* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            shown = box ? FromQ(box->text()) : "not a message box";
            if (box && box->button(answer)) return box->button(answer)->click();
            d->reject();
        });
        Menu("mnuFile", "mnuFileWorkSpaceSave");
        QCoreApplication::processEvents();
        // No message: the answer meant for it is left unused.
        if (ModalScript::Pending() != 0) ModalScript::Clear();
        return shown;
    }
    std::map<std::string, std::string> FolderBytes() const {
        std::map<std::string, std::string> bytes;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.is_regular_file()) bytes[e.path().filename().string()] = test::ReadFileBytes(e.path());
        return bytes;
    }
    // Every file of the project folder under its name and in lower case: each is refused and
    // named, and no file of the folder changes.
    void EveryFileOfTheFolderIsRefused(const std::string& state) {
        const std::map<std::string, std::string> before = FolderBytes();
        ASSERT_FALSE(before.empty());
        int refused = 0;
        for (const auto& [file, bytes] : before) {
            std::string lower = file;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            for (const std::string& typed : {file, lower}) {
                SCOPED_TRACE(state + ": " + typed);
                const std::string shown = SaveWorkspaceAs(dir_ / typed);
                EXPECT_EQ(shown.rfind(file + " is the ", 0), 0u) << shown;
                EXPECT_NE(shown.find("of the open project: the workspace is not saved over it"),
                          std::string::npos)
                    << shown;
                EXPECT_EQ(FolderBytes(), before);
                ++refused;
            }
        }
        EXPECT_EQ(refused, int(2 * before.size()));
    }
};

TEST_F(WorkspaceSaveTest, NeverOverAFileOfTheProjectOrItsResults) {
    // The project's files as copied, and its settings file.
    Menu("mnuFile", "mnuFileClose");
    ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
    test::AnswerProjectDialogOpen();
    Menu("mnuFile", "mnuFileOpen");
    form_ = TheMapForm();
    ASSERT_TRUE(form_);
    ASSERT_TRUE(fs::exists(dir_ / "TOWN.ini"));
    EveryFileOfTheFolderIsRefused("project");

    // The results, and the files the calculation wrote.
    test::AnswerCalculationDialog();
    Menu("mnuCalc", "mnuCalcStandard");
    ASSERT_EQ(AppObject().Status, 2);
    form_ = TheMapForm();
    ASSERT_TRUE(form_);
    for (const char* written : {"TOWN.OUT", "$", "$$"}) ASSERT_TRUE(fs::exists(dir_ / written)) << written;
    EveryFileOfTheFolderIsRefused("results");

    // The same names in another folder are no files of this project.
    const fs::path elsewhere = test::MakeTempDir("elsewhere");
    EXPECT_EQ(SaveWorkspaceAs(elsewhere / "TOWN.OUT"), "");
    EXPECT_TRUE(fs::exists(elsewhere / "TOWN.OUT"));
    EXPECT_TRUE(fs::exists(elsewhere / "TOWN.wco"));
}

TEST_F(WorkspaceSaveTest, AFileItReplacesIsKeptAsABackup) {
    const fs::path macro = dir_ / "view.mci";
    ASSERT_EQ(SaveWorkspaceAs(macro), "");
    const std::string firstMacro = test::ReadFileBytes(macro),
                      firstSpace = test::ReadFileBytes(dir_ / "view.wci");
    // Another view over the same names: other labels. Asked first, saying where the file's
    // contents go; No writes nothing.
    NodeInfoFlags(1) = 0x0001;
    const std::string asked = StrFilled(2284, {"view.mci", "view.mci.BAK"});
    ASSERT_EQ(SaveWorkspaceAs(macro), asked);
    EXPECT_EQ(test::ReadFileBytes(macro), firstMacro);
    EXPECT_FALSE(fs::exists(dir_ / "view.mci.BAK"));
    ASSERT_EQ(SaveWorkspaceAs(macro, QMessageBox::Yes), asked);
    EXPECT_EQ(test::ReadFileBytes(dir_ / "view.mci.BAK"), firstMacro);
    EXPECT_EQ(test::ReadFileBytes(dir_ / "view.wci.BAK"), firstSpace);
    EXPECT_NE(test::ReadFileBytes(macro), firstMacro);
    // A file of the user's own under a name the workspace takes is kept the same way.
    test::WriteFileBytes(dir_ / "notes.mci", "my notes");
    ASSERT_EQ(SaveWorkspaceAs(dir_ / "notes.mci", QMessageBox::Yes),
              StrFilled(2284, {"notes.mci", "notes.mci.BAK"}));
    EXPECT_EQ(test::ReadFileBytes(dir_ / "notes.mci.BAK"), "my notes");
    // Nothing of the save is left under another name.
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
}

}  // namespace
}  // namespace pelmo
