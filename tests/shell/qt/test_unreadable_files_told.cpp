// A file of the project that is there but cannot be read is told as such at the open, never as
// missing, and kept as it is; a section file the user marked read-only is replaced by a save
// only when the user says so, and keeps the mark.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/app_objects.h"
#include "model/local_cfg.h"
#include "model/model_state.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "shell/qt/project_windows_test.h"
#include "support/test_env.h"
#include "support/workbench_test.h"

using namespace pelmo;
namespace fs = std::filesystem;

namespace {

class UnreadableFilesToldTest : public test::ProjectWindowsTest {
protected:
    void TearDown() override {
        ModalScript::SetStandingAnswer(nullptr);
        ProjectModified = false;
        ProjectWindowsTest::TearDown();
    }
    // Every message kept and answered `answer` where it offers it, else OK.
    void KeepMessages(QMessageBox::ButtonRole answer = QMessageBox::YesRole) {
        ModalScript::SetStandingAnswer([this, answer](QDialog* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            if (!box) return d->reject();
            messages_.push_back(FromQ(box->text()));
            for (QMessageBox::ButtonRole role : {answer, QMessageBox::AcceptRole})
                for (QAbstractButton* b : box->buttons())
                    if (box->buttonRole(b) == role) return b->click();
            box->reject();
        });
    }
    std::string Told() const {
        std::string all;
        for (const std::string& m : messages_) all += m + "\n";
        return all;
    }
};

// Each of the project's files the open reads, unreadable: told at the open with the reason,
// not called missing, and its bytes as they were after the open and a close that saves the
// settings.
TEST_F(UnreadableFilesToldTest, AFileThatCannotBeReadIsToldAsSuchAndKept) {
    const test::PermissionsHeld held;
    if (!held.Reason().empty()) GTEST_SKIP() << "files the user cannot read: " << held.Reason();
    for (const char* name : {"TOWN.BAS", "TOWN.XY", "QORSIM.INI", "TOWN.ini"}) {
        SCOPED_TRACE(name);
        dir_ = SampleCopy("unreadable");
        const fs::path file = dir_ / name;
        if (!fs::exists(file)) test::WriteFileBytes(file, "[Map]\r\nAspRatio=1\r\n");
        const std::string bytes = test::ReadFileBytes(file);
        fs::permissions(file, fs::perms::none);
        messages_.clear();
        KeepMessages();
        StartOn(dir_ / "TOWN.PRO");
        if (AppObject().Status == 1) {
            // The calculation's settings are read by its dialog.
            if (std::string(name) == "QORSIM.INI") Choose("mnuCalc", "mnuCalcStandard");
            Choose("mnuFile", "mnuFileClose");
        }
        main_.reset();
        ModalScript::SetStandingAnswer(nullptr);
        const std::string told = Told();
        EXPECT_NE(told.find(name), std::string::npos) << told;
        EXPECT_TRUE(told.find("cannot be read") != std::string::npos ||
                    told.find("Permission denied") != std::string::npos)
            << told;
        EXPECT_EQ(told.find("missing"), std::string::npos) << told;
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(test::ReadFileBytes(file), bytes) << name << " was written over";
    }
}

// Another user's settings file this user cannot read may hold that user's lock: the project
// opens as held by that user, and nothing writes the file.
TEST_F(UnreadableFilesToldTest, AnotherUsersUnreadableSettingsFileHoldsTheProject) {
    auto held = std::make_unique<test::PermissionsHeld>();
    if (!held->Reason().empty()) GTEST_SKIP() << "files the user cannot read: " << held->Reason();
    const fs::path ini = dir_ / "TOWN.ini";
    test::WriteFileBytes(ini, "[LockFiles]\r\nLocked=True\r\nUserName=ANNA\r\n");
    if (const std::string why = test::GiveToAnotherUser(ini); !why.empty()) GTEST_SKIP() << why;
    fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write);
    KeepMessages(QMessageBox::YesRole);
    StartOn(dir_ / "TOWN.PRO");
    EXPECT_TRUE(ProjectLockedByOther) << Told();
    ProjectTitle = "Changed";
    ProjectModified = true;
    if (QAction* save = MenuItem("mnuFile", "mnuFileSave"); save && save->isEnabled()) save->trigger();
    Choose("mnuFile", "mnuFileClose");
    main_.reset();
    ModalScript::SetStandingAnswer(nullptr);
    held.reset();
    EXPECT_EQ(test::ReadFileBytes(ini), "[LockFiles]\r\nLocked=True\r\nUserName=ANNA\r\n") << Told();
}

// A section file marked read-only: the save asks, naming it; No saves nothing, Yes replaces it
// and it keeps the mark.
TEST_F(UnreadableFilesToldTest, ASaveAsksBeforeItReplacesAFileMarkedReadOnly) {
    for (const auto role : {QMessageBox::NoRole, QMessageBox::YesRole}) {
        SCOPED_TRACE(role == QMessageBox::YesRole ? "Yes" : "No");
        dir_ = SampleCopy("read-only");
        const fs::path bas = dir_ / "TOWN.PRO";
        const std::string before = test::ReadFileBytes(bas);
        fs::permissions(bas, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        StartOn(dir_ / "TOWN.PRO");
        messages_.clear();
        KeepMessages(role);
        ProjectTitle = "Changed before the save";
        ProjectModified = true;
        Choose("mnuFile", "mnuFileSave");
        main_.reset();
        ModalScript::SetStandingAnswer(nullptr);
        const std::string told = Told();
        EXPECT_NE(told.find("read-only"), std::string::npos) << told;
        EXPECT_NE(told.find("TOWN.PRO"), std::string::npos) << told;
        if (role == QMessageBox::NoRole) {
            EXPECT_EQ(test::ReadFileBytes(bas), before);
        } else {
            EXPECT_NE(test::ReadFileBytes(bas), before);
        }
        EXPECT_EQ(fs::status(bas).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
}

// The program's own lock takes the write permission of the project's files while it is open:
// those are no marks of the user's, and the save asks nothing of them.
TEST_F(UnreadableFilesToldTest, TheProgramsOwnLockIsNoReadOnlyMark) {
    WriteLocalCfg("General Settings", "LockProjectFiles", "1", kConfigFileName);
    StartOn(dir_ / "TOWN.PRO");
    EXPECT_FALSE(Writable(dir_ / "TOWN.PRO"));
    messages_.clear();
    KeepMessages();
    ProjectTitle = "Changed before the save";
    ProjectModified = true;
    Choose("mnuFile", "mnuFileSave");
    EXPECT_FALSE(ProjectModified) << Told();
    EXPECT_EQ(Told().find("read-only"), std::string::npos) << Told();
    main_.reset();
    WriteLocalCfg("General Settings", "LockProjectFiles", "0", kConfigFileName);
}

}  // namespace
