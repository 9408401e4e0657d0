// A project opened read-only (another user holds it) still takes edits, which its files cannot
// keep. Every way of leaving it -- File > Close, File > Exit, the main window's close box, the
// map's close box, File > Open of another project -- asks before the edits go: No keeps the
// project open with its edits, Yes lets them go. Nothing is written to the other user's files.
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDialog>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <filesystem>
#include <functional>
#include <string>

#include "map/qt/map_form.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "shell/qt/project_windows_test.h"
#include "shell/shell_state.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

class ReadOnlyChangesTest : public ProjectWindowsTest {
protected:
    // The sample held by ANNA, opened read-only through File > Open, and edited: Edit >
    // Water quality options, another kind chosen, OK.
    void OpenHeldAndEdit() {
        HoldByAnna(dir_ / "TOWN.ini");
        main_ = StartWorkbench("");
        ASSERT_TRUE(main_);
        main_->resize(1000, 700);
        ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
        PushMessageAnswer(opening_, vbYes);
        ModalScript::Push(ProjectDialog());
        Choose("mnuFile", "mnuFileOpen");
        ASSERT_EQ(AppObject().Status, 1);
        ASSERT_TRUE(ProjectLockedByOther);
        ChangeQualityKind();
    }
    std::vector<std::string> opening_;
};

TEST_F(ReadOnlyChangesTest, EveryWayOutAsksBeforeTheEditsGo) {
    const fs::path other = SampleCopy("otherro");
    struct Way {
        const char* name;
        std::function<void()> leave;
    };
    const Way ways[] = {
        {"File > Close", [this] { Choose("mnuFile", "mnuFileClose"); }},
        {"File > Exit", [this] { Choose("mnuFile", "mnuFileExit"); }},
        {"the main window's close box",
         [this] {
             QCloseEvent close;
             QSpontaneKeyEvent::setSpontaneous(&close);
             qApp->notify(main_.get(), &close);
         }},
        {"the map's close box",
         [] {
             if (auto* frame = qobject_cast<QMdiSubWindow*>(TheMapForm()->parentWidget())) frame->close();
         }},
        {"File > Open of another project",
         [this, other] {
             ModalScript::PushFileName((other / "TOWN.PRO").string());
             ModalScript::Push(ProjectDialog());
             Choose("mnuFile", "mnuFileOpen");
         }},
    };
    for (const Way& way : ways) {
        for (const int32_t answer : {vbNo, vbYes}) {
            SCOPED_TRACE(std::string(way.name) + (answer == vbYes ? ", Yes" : ", No"));
            dir_ = SampleCopy("ro");
            OpenHeldAndEdit();
            ASSERT_FALSE(HasFatalFailure());
            const std::string wqi = ReadFileBytes(dir_ / "TOWN.WQI");
            messages_.clear();
            ModalScript::Clear();
            AnswerMessage(answer);
            way.leave();
            QCoreApplication::processEvents();
            ASSERT_FALSE(messages_.empty()) << "left without a word";
            EXPECT_NE(messages_[0].find("read-only"), std::string::npos) << messages_[0];
            EXPECT_NE(messages_[0].find("ANNA"), std::string::npos) << messages_[0];
            if (answer == vbNo) {
                EXPECT_EQ(AppObject().Status, 1);
                EXPECT_EQ(AppObject().Files().Path(), (dir_ / "").string());
                EXPECT_TRUE(ProjectModified);
                EXPECT_TRUE(TheMapForm());
            } else {
                EXPECT_FALSE(ProjectModified);
                EXPECT_TRUE(AppObject().Status == 0 || AppObject().Files().Path() != (dir_ / "").string());
            }
            EXPECT_EQ(ReadFileBytes(dir_ / "TOWN.WQI"), wqi);
            ModalScript::Clear();
            main_.reset();
            ProjectLockedByOther = false;
            ProjectModified = false;
        }
    }
}

}  // namespace
}  // namespace pelmo::test
