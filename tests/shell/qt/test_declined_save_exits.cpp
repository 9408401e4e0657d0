// A project edited and left by every way out -- File > Close, File > Exit, the main window's
// close box, the map's close box, File > Open of another project -- with each answer to the
// question to save it but Yes. No writes nothing in the project's folder (no file new, none
// changed: judged by the folder's names and bytes), Cancel neither and keeps the project open.
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDialog>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "map/qt/map_form.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "shell/qt/project_windows_test.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

class DeclinedSaveExitsTest : public ProjectWindowsTest {
protected:
    // The program started as a user starts it, the project opened through File > Open and
    // edited: Edit > Water quality options, another kind chosen, OK.
    void OpenAndEdit() {
        main_ = StartWorkbench("");
        ASSERT_TRUE(main_);
        main_->resize(1000, 700);
        OpenThroughMenu(dir_ / "TOWN.PRO");
        ASSERT_EQ(AppObject().Status, 1);
        ChangeQualityKind();
    }
};

TEST_F(DeclinedSaveExitsTest, NoAndCancelWriteNothingInTheFolder) {
    const fs::path other = SampleCopy("declined-other");
    struct Way {
        const char* name;
        std::function<void()> leave;
        bool endsTheProgram;
    };
    const Way ways[] = {
        {"File > Close", [this] { Choose("mnuFile", "mnuFileClose"); }, false},
        {"File > Exit", [this] { Choose("mnuFile", "mnuFileExit"); }, true},
        {"the main window's close box",
         [this] {
             QCloseEvent close;
             QSpontaneKeyEvent::setSpontaneous(&close);
             qApp->notify(main_.get(), &close);
         },
         true},
        {"the map's close box",
         [] {
             if (auto* frame = qobject_cast<QMdiSubWindow*>(TheMapForm()->parentWidget())) frame->close();
         },
         false},
        {"File > Open of another project",
         [this, other] {
             ModalScript::PushFileName((other / "TOWN.PRO").string());
             ModalScript::Push(ProjectDialog());
             Choose("mnuFile", "mnuFileOpen");
         },
         false},
    };
    for (const Way& way : ways) {
        for (const int32_t answer : {vbNo, vbCancel}) {
            SCOPED_TRACE(std::string(way.name) + (answer == vbNo ? ", No" : ", Cancel"));
            dir_ = SampleCopy("declined");
            OpenAndEdit();
            ASSERT_FALSE(HasFatalFailure());
            const FolderBytes before = FolderBytesOf(dir_);
            messages_.clear();
            ModalScript::Clear();
            AnswerMessage(answer);
            way.leave();
            QCoreApplication::processEvents();
            ASSERT_EQ(messages_.size(), 1u) << Messages();
            EXPECT_NE(messages_[0].find("TOWN.PRO"), std::string::npos) << messages_[0];
            const FolderBytes after = FolderBytesOf(dir_);
            EXPECT_EQ(FolderDifference(before, after), "");
            if (answer == vbCancel) {
                EXPECT_EQ(AppObject().Status, 1);
                EXPECT_EQ(AppObject().Files().Path(), (dir_ / "").string());
                EXPECT_TRUE(ProjectModified);
                EXPECT_TRUE(TheMapForm());
                if (way.endsTheProgram) {
                    EXPECT_TRUE(main_->isVisible());
                }
            } else {
                EXPECT_TRUE(AppObject().Status == 0 || AppObject().Files().Path() != (dir_ / "").string());
            }
            ModalScript::Clear();
            main_.reset();
            ProjectModified = false;
        }
    }
}

}  // namespace
}  // namespace pelmo::test
