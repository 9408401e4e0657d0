// Calculate > Start's question before the run replaces a file of before, through the real dialog
// and the real engine: every file the run replaces is named (the hydraulics file as well as
// the results file, either alone), and what cannot be replaced is refused by name before it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "calc/qt/hydr_form.h"
#include "calc/results_engine_util.h"
#include "model/app_objects.h"
#include "platform/qt/qtext.h"
#include "resources/string_table.h"
#include "shell/qt/project_windows_test.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

class RunFilesQuestionTest : public test::ProjectWindowsTest {
protected:
    // The dialog filled for a calculated day, its OK clicked with `answer` ready for the
    // message it brings; a dialog that stays open is cancelled.
    void StartWith(int32_t answer) {
        ModalScript::Push([this, answer](QDialog* d) {
            auto* form = qobject_cast<HydrForm*>(d);
            ASSERT_NE(form, nullptr);
            form->Option1[0]->click();
            form->HStart->setText("0");
            form->HFinish->setText("24");
            form->Boutput->setText("TOWN");
            form->HOutput->setText("TOWN");
            AnswerMessage(answer);
            form->OK->click();
            stayed_ = form->isVisible();
            if (stayed_) form->Cancel->click();
        });
        Choose("mnuCalc", "mnuCalcStandard");
    }
    enum Stands { kNone, kFile, kProtected, kFolder, kOthers };
    struct Case {
        const char* what;
        Stands out, hbi;
        std::string told;  // the start of the one message ("" for the question)
    };
    // Each case with No and with Yes, judged.
    void Sweep(const std::vector<Case>& cases);
    bool stayed_ = false;
};

// What stands under the run's names x the answer: the question names each file there that the
// run replaces, and the protection of one; No leaves them as they were and runs nothing; Yes
// runs. A folder or another user's file is refused by name with no question.
TEST_F(RunFilesQuestionTest, EveryFileTheRunReplacesIsNamedInTheQuestion) {
    Sweep({
        {"the hydraulics alone", kNone, kFile, ""},
        {"the hydraulics alone, write-protected", kNone, kProtected, ""},
        {"both", kFile, kFile, ""},
        {"the results alone", kFile, kNone, ""},
        {"the results protected, the hydraulics not", kProtected, kFile, ""},
        {"the hydraulics a folder", kNone, kFolder, "TOWN.HBI " + Str(2470) + "\n" + Str(2279)},
    });
}

// Another user's file is refused by name with no question (the file is given away first,
// which only the administrator can do).
TEST_F(RunFilesQuestionTest, AnotherUsersFileIsRefusedByName) {
    const fs::path probe = test::MakeTempDir("owner") / "probe";
    test::WriteFileBytes(probe, "");
    if (const std::string why = test::GiveToAnotherUser(probe); !why.empty()) GTEST_SKIP() << why;
    Sweep({{"the hydraulics another user's", kFile, kOthers, "TOWN.HBI "}});
}

void RunFilesQuestionTest::Sweep(const std::vector<Case>& cases) {
    const std::string asked = Str(1791) + " ";
    dir_ = test::CopySample("question");
    StartOn(dir_ / "TOWN.PRO");
    for (const Case& c : cases)
        for (int32_t answer : {vbNo, vbYes}) {
            SCOPED_TRACE(std::string(c.what) + (answer == vbYes ? ", Yes" : ", No"));
            for (const char* name : {"TOWN.OUT", "TOWN.HBI"}) {
                fs::remove_all(dir_ / name);
                const Stands stands = std::string(name) == "TOWN.OUT" ? c.out : c.hbi;
                if (stands == kFolder) fs::create_directory(dir_ / name);
                if (stands == kFile || stands == kProtected || stands == kOthers)
                    test::WriteFileBytes(dir_ / name, "of before");
                if (stands == kProtected) fs::permissions(dir_ / name, fs::perms::owner_read);
                if (stands == kOthers) {
                    ASSERT_EQ(test::GiveToAnotherUser(dir_ / name), "");
                }
            }
            messages_.clear();
            StartWith(answer);
            ASSERT_EQ(messages_.size(), 1u) << Messages();
            const std::string& message = messages_[0];
            if (!c.told.empty()) {
                EXPECT_EQ(message.rfind(c.told, 0), 0u) << message;
                EXPECT_TRUE(stayed_);
                EXPECT_EQ(AppObject().Status, 1);
                continue;
            }
            for (const auto& [name, stands] : {std::pair{"TOWN.OUT", c.out}, std::pair{"TOWN.HBI", c.hbi}}) {
                EXPECT_EQ(message.find(asked + name + " " + Str(1012)) != std::string::npos, stands != kNone)
                    << name << "\n"
                    << message;
                EXPECT_EQ(message.find(StrFilled(2280, {name})) != std::string::npos, stands == kProtected)
                    << name << "\n"
                    << message;
                if (stands != kNone && answer == vbNo) {
                    EXPECT_EQ(test::ReadFileBytes(dir_ / name), "of before");
                }
            }
            EXPECT_NE(message.find(Str(1676)), std::string::npos) << message;
            EXPECT_EQ(AppObject().Status, answer == vbNo ? 1 : 2) << Messages();
            if (answer == vbYes) {
                EXPECT_NE(test::ReadFileBytes(dir_ / "TOWN.OUT"), "of before");
                // The run's results are on screen: closed for the next case.
                Choose("mnuFile", "mnuFileClose");
                EXPECT_EQ(ModalScript::Pending(), 0) << Messages();
                OpenThroughMenu(dir_ / "TOWN.PRO");
                ASSERT_EQ(AppObject().Status, 1) << Messages();
            }
        }
}

}  // namespace
}  // namespace pelmo
