#pragma once
// The project windows on the offscreen platform: the workbench started the real way on a
// copy of the sample, menus opened before their items are chosen, dialogs and message boxes
// answered through ModalScript.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "editors/qt/quality_forms.h"
#include "files/pro_file.h"
#include "files/project_settings.h"
#include "model/app_objects.h"
#include "platform/profile.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "shell/project_commands.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/project_form.h"
#include "support/test_env.h"
#include "support/workbench_test.h"

namespace pelmo::test {

// Everything under a folder: each file's bytes, each folder as such, by its path in it.
using FolderBytes = std::map<std::string, std::string>;

inline FolderBytes FolderBytesOf(const std::filesystem::path& folder) {
    FolderBytes bytes;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        bytes[std::filesystem::relative(e.path(), folder).string()] =
            e.is_directory() ? "<folder>" : e.is_regular_file() ? ReadFileBytes(e.path()) : "<other>";
    return bytes;
}

// What became of the folder: each file gone, changed or new ("" none).
inline std::string FolderDifference(const FolderBytes& before, const FolderBytes& after) {
    std::string text;
    for (const auto& [name, bytes] : before) {
        const auto it = after.find(name);
        if (it == after.end())
            text += " gone: " + name;
        else if (it->second != bytes)
            text += " changed: " + name;
    }
    for (const auto& [name, bytes] : after)
        if (!before.count(name)) text += " new: " + name + " (" + std::to_string(bytes.size()) + " bytes)";
    return text;
}

class ProjectWindowsTest : public test::WorkbenchTest {
protected:
    void SetUp() override {
        WorkbenchTest::SetUp();
        ClearRecentFiles();
        CurrentUserName = "BEN";
        ProjectView() = ProjectViewSettings();
        dir_ = SampleCopy("win");
    }
    // The item of an open menu by name, the recent projects included.
    QAction* MenuItem(const char* menu, const std::string& name) {
        for (QAction* a : main_->Menu(menu)->actions())
            if (FromQ(a->objectName()) == name) return a;
        return main_->Item(name);
    }
    // Opens the menu as a user does, so that its state is applied, and chooses the item,
    // which must be enabled.
    void Choose(const char* menu, const std::string& name) {
        emit main_->Menu(menu)->aboutToShow();
        QAction* item = MenuItem(menu, name);
        ASSERT_NE(item, nullptr) << name;
        ASSERT_TRUE(item->isEnabled()) << name;
        item->trigger();
    }
    // The project dialog's answer: Open as it is, or after the caller changed it.
    static ModalScript::Answer ProjectDialog(std::function<void(ProjectForm&)> change = nullptr) {
        return [change](QDialog* d) {
            auto* form = qobject_cast<ProjectForm*>(d);
            ASSERT_NE(form, nullptr);
            if (change) change(*form);
            form->cmdOpen_Click();
        };
    }
    // File > Open, the file dialog and the project dialog.
    void OpenThroughMenu(const std::filesystem::path& pro) {
        ModalScript::PushFileName(pro.string());
        ModalScript::Push(ProjectDialog());
        Choose("mnuFile", "mnuFileOpen");
    }
    static void HoldByAnna(const std::filesystem::path& ini) {
        profile::WriteString(ini.string(), "LockFiles", "Locked", "True");
        profile::WriteString(ini.string(), "LockFiles", "UserName", "ANNA");
    }
    static bool Writable(const std::filesystem::path& p) {
        return (std::filesystem::status(p).permissions() & std::filesystem::perms::owner_write) !=
               std::filesystem::perms::none;
    }
    static std::string Ini(const std::filesystem::path& ini, const char* section, const char* key) {
        return profile::GetString(ini.string(), section, key, "<none>");
    }
    // The project in clsFiles, as the Open command leaves it before the dialog.
    void NameProject(const std::string& pro) {
        AppObject().Files().SetPath(dir_.string());
        AppObject().Files().PROfile = pro;
        OpenProFile();
    }
    std::string Text(QLineEdit* box) { return FromQ(box->text()); }
    // The sample's file with `from` replaced by `to` where it first stands.
    void Replace(const std::string& file, const std::string& from, const std::string& to) {
        std::string text = test::ReadFileBytes(dir_ / file);
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        test::WriteFileBytes(dir_ / file, text);
    }
    // An edit as a user makes one: Edit > Water quality options, another kind chosen, OK.
    void ChangeQualityKind() {
        ModalScript::Push([](QDialog* d) {
            auto* options = dynamic_cast<QuaOptionsForm*>(d);
            ASSERT_NE(options, nullptr);
            options->Option1[options->Option1[1]->isChecked() ? 2 : 1]->setChecked(true);
            options->OK->click();
        });
        ModalScript::SetUnscriptedAnswer([](QDialog* d) { d->reject(); });
        Choose("mnuEdit", "mnuEditQualOptions");
        ModalScript::Clear();
        ASSERT_TRUE(ProjectModified);
    }
    // Answers the next message box and keeps its text in messages_.
    void AnswerMessage(int32_t answer) { PushMessageAnswer(messages_, answer); }
    // Every message kept so far, for test output.
    std::string Messages() const {
        std::string all;
        for (const std::string& m : messages_) all += m + "\n---\n";
        return all;
    }

    std::vector<std::string> messages_;
};

}  // namespace pelmo::test
