// Every file a save replaces is kept: File > Save, and File > Save As onto the project's own
// names or onto another project's files, through the menu and the real dialogs. Judged by the
// folder's bytes alone: every file's bytes before the command are held by some file of the
// folder after it (a backup), whatever the command wrote.
#include <gtest/gtest.h>

#include <QDialog>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "resources/string_table.h"
#include "shell/qt/project_windows_test.h"
#include "shell/qt/save_as_form.h"
#include "support/test_env.h"
#include "support/workbench_test.h"

using namespace pelmo;
namespace fs = std::filesystem;

namespace {

std::map<std::string, std::string> FolderFiles(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) files[e.path().filename().string()] = test::ReadFileBytes(e.path());
    return files;
}

// Each file of before whose bytes no file of after holds.
std::vector<std::string> Lost(const std::map<std::string, std::string>& before,
                              const std::map<std::string, std::string>& after) {
    std::vector<std::string> lost;
    for (const auto& [name, bytes] : before) {
        bool held = false;
        for (const auto& [other, kept] : after) held = held || kept == bytes;
        if (!held) lost.push_back(name);
    }
    return lost;
}

// The sample's files under another project's name in a folder of their own ("TWO.PRO",
// "TWO.BAS" ...), each with bytes of its own: `keep` chooses which of them are there.
fs::path SecondProject(const fs::path& sample, const std::function<bool(const std::string&)>& keep) {
    const fs::path two = test::MakeTempDir("two");
    for (const fs::directory_entry& e : fs::directory_iterator(sample)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("TOWN.", 0) != 0) continue;
        const std::string renamed = "TWO" + name.substr(4);
        if (!keep(renamed)) continue;
        std::string bytes = test::ReadFileBytes(e.path());
        for (std::size_t at = bytes.find("TOWN."); at != std::string::npos; at = bytes.find("TOWN.", at))
            bytes.replace(at, 4, "TWO");
        test::WriteFileBytes(two / renamed, bytes + "; the second project's own " + renamed + "\r\n");
    }
    return two;
}

class ReplacedFilesKeptTest : public test::ProjectWindowsTest {
protected:
    void TearDown() override {
        ProjectModified = false;
        ProjectWindowsTest::TearDown();
    }
    // The project open, its description changed (every file the save writes then differs
    // from the one it replaces where it names the project).
    void OpenChanged() {
        main_ = StartWorkbench("");
        ASSERT_TRUE(main_);
        OpenThroughMenu(dir_ / "TOWN.PRO");
        ASSERT_EQ(AppObject().Status, 1) << Messages();
        ProjectTitle = "Changed before the command";
        ProjectModified = true;
    }
    // File > Save As: the folder, the project name (every other name following it), OK, and
    // Yes to every question.
    void SaveAs(const fs::path& folder, const std::string& project) {
        ModalScript::Push([this, folder, project](QDialog* d) {
            auto* form = qobject_cast<ProjectOutForm*>(d);
            ASSERT_NE(form, nullptr);
            form->CurDirec->setText(ToQ(folder.string()));
            if (ToQ(project) != form->ProjectBox->text()) ModalScript::PushMsgBoxAnswer(vbYes);
            form->ProjectBox->setText(ToQ(project));
            for (int i = 0; i < 4; ++i) AnswerMessage(vbYes);
            form->OK_Click();
            if (form->isVisible()) form->Cancel_Click();
        });
        Choose("mnuFile", "mnuFileSaveAs");
    }
};

TEST_F(ReplacedFilesKeptTest, EverySaveKeepsWhatItReplaces) {
    struct Command {
        std::string what;
        // The folder the command writes into, made ready; the command.
        std::function<fs::path()> target;
        std::function<void(const fs::path&)> run;
    };
    auto own = [this] { return dir_; };
    std::vector<Command> commands = {
        {"File > Save", own, [this](const fs::path&) { Choose("mnuFile", "mnuFileSave"); }},
        {"File > Save As onto its own names", own,
         [this](const fs::path& folder) { SaveAs(folder, "TOWN"); }},
    };
    // Onto another project's files: all of them, its project file alone, and each section file
    // without the project file.
    std::vector<std::pair<std::string, std::function<bool(const std::string&)>>> seconds = {
        {"every file", [](const std::string&) { return true; }},
        {"its project file alone", [](const std::string& n) { return n == "TWO.PRO"; }},
        {"every file but its project file", [](const std::string& n) { return n != "TWO.PRO"; }},
    };
    for (const auto& [which, keep] : seconds)
        commands.push_back({"File > Save As onto another project's files: " + which,
                            [this, keep = keep] { return SecondProject(dir_, keep); },
                            [this](const fs::path& folder) { SaveAs(folder, "TWO"); }});
    for (const Command& c : commands) {
        SCOPED_TRACE(c.what);
        dir_ = SampleCopy("kept");
        messages_.clear();
        ModalScript::Clear();
        OpenChanged();
        const fs::path folder = c.target();
        const std::map<std::string, std::string> before = FolderFiles(folder);
        ASSERT_FALSE(before.empty());
        c.run(folder);
        EXPECT_FALSE(ProjectModified) << Messages();
        const std::map<std::string, std::string> after = FolderFiles(folder);
        EXPECT_NE(after, before) << "nothing was written";
        for (const std::string& name : Lost(before, after))
            ADD_FAILURE() << name << " was replaced and its bytes are nowhere in the folder\n" << Messages();
        main_.reset();
    }
}

}  // namespace

namespace {

// A name too long for the disk is refused by Save As as the project dialog refuses it, before
// anything is written: the message names the box and says the name is too long; no journal.
TEST_F(ReplacedFilesKeptTest, SaveAsRefusesANameTooLongAsTheProjectDialogDoes) {
    OpenChanged();
    const std::map<std::string, std::string> before = FolderFiles(dir_);
    for (const std::size_t length : {std::size_t(300), std::size_t(250)}) {
        SCOPED_TRACE(length);
        messages_.clear();
        const std::string name(length, 'N');
        ModalScript::Push([this, name](QDialog* d) {
            auto* form = qobject_cast<ProjectOutForm*>(d);
            ASSERT_NE(form, nullptr);
            ModalScript::PushMsgBoxAnswer(vbYes);
            form->ProjectBox->setText(ToQ(name));
            AnswerMessage(vbOK);
            form->OK_Click();
            if (form->isVisible()) form->Cancel_Click();
        });
        Choose("mnuFile", "mnuFileSaveAs");
        ASSERT_EQ(messages_.size(), 1u) << Messages();
        EXPECT_NE(messages_[0].find(Str(2606)), std::string::npos) << messages_[0];
        EXPECT_EQ(messages_[0].find("journal"), std::string::npos) << messages_[0];
        EXPECT_EQ(FolderFiles(dir_), before);
        EXPECT_TRUE(ProjectModified);
    }
}

}  // namespace
