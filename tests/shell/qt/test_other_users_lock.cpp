// Another user's lock of a project, met through File > Open: held by a running program it is
// told as the project opened by that user; left behind by a program on this machine that has
// ended (killed, or the machine stopped) it is told as a lock left behind, and who frees it.
// Either way the project is offered read-only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "model/app_objects.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "resources/string_table.h"
#include "shell/qt/project_windows_test.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

class OtherUsersLockTest : public test::ProjectWindowsTest {};

TEST_F(OtherUsersLockTest, ALockLeftBehindIsToldAsSuch) {
    const std::string host = ThisProcessSession().substr(0, ThisProcessSession().find(' '));
    const std::string held = "Project TOWN is already opened exclusively by ANNA.";
    struct Case {
        const char* what;
        std::string session;
        std::string told;
    };
    const Case cases[] = {
        {"a running program", ProcessSession(long(::getppid())), held},
        {"a program that ended", host + " 99999999 1", StrFilled(2281, {"TOWN", "ANNA"})},
        {"a program on another machine", "elsewhere 4242 77", held},
        {"no session (another installation)", "", held},
    };
    ASSERT_FALSE(cases[0].session.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir_ = SampleCopy("held");
        const fs::path ini = dir_ / "TOWN.ini";
        profile::WriteString(ini.string(), "LockFiles", "Locked", "True");
        profile::WriteString(ini.string(), "LockFiles", "UserName", "ANNA");
        if (!c.session.empty()) profile::WriteString(ini.string(), "LockFiles", "Session", c.session);
        main_ = StartWorkbench("");
        ASSERT_TRUE(main_);
        messages_.clear();
        ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
        AnswerMessage(vbYes);
        ModalScript::Push(ProjectDialog());
        Choose("mnuFile", "mnuFileOpen");
        EXPECT_EQ(ModalScript::Pending(), 0);
        ASSERT_EQ(messages_.size(), 1u) << Messages();
        EXPECT_EQ(messages_[0], c.told + "\nDo you want to open it READ-ONLY?");
        ASSERT_EQ(AppObject().Status, 1);
        EXPECT_TRUE(ProjectLockedByOther);
        // The lock stays the other user's.
        EXPECT_EQ(Ini(ini, "LockFiles", "UserName"), "ANNA");
        EXPECT_EQ(Ini(ini, "LockFiles", "Session"), c.session.empty() ? "<none>" : c.session);
        main_.reset();
        ProjectLockedByOther = false;
    }
}

}  // namespace
}  // namespace pelmo
