#pragma once
// The map window on the offscreen platform with a copy of the sample project opened through
// the real start-up, and menu commands reached the way a user reaches them.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "files/project.h"
#include "map/map_state.h"
#include "map/qt/map_form.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qt_ui.h"
#include "shell/project_commands.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/startup_qt.h"
#include "shell/shell_state.h"
#include "shell/shell_test_util.h"
#include "support/test_env.h"

namespace pelmo::test {

class MapWindowTest : public test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        setenv("PELMO_FAST_START", "1", 1);
        Hooks() = ProjectHooks();
        ProjectDialogs() = ProjectWindows();
        MapServices() = MapServiceHooks();
        ModalScript::Clear();
        dir_ = MakeTempDir("map");
        const std::filesystem::path town = FixturesDir().parent_path().parent_path() / "samples" / "Town";
        for (const auto& e : std::filesystem::directory_iterator(town))
            std::filesystem::copy_file(e.path(), dir_ / e.path().filename());
        main_ = Main((dir_ / "TOWN.PRO").string());
        ASSERT_TRUE(main_);
        main_->resize(1000, 700);
        QCoreApplication::processEvents();
        form_ = TheMapForm();
        ASSERT_TRUE(form_);
    }
    void TearDown() override {
        // Closing the main window must not ask anything.
        Shell().askSaveChanges = [](bool) { return int32_t(vbNo); };
        main_.reset();
        ModalScript::Clear();
        Hooks() = ProjectHooks();
        MapServices() = MapServiceHooks();
        ShellTest::TearDown();
    }
    QMdiSubWindow* Sub() const { return qobject_cast<QMdiSubWindow*>(form_->parentWidget()); }
    // A menu command as the user reaches it: the menu is opened first.
    void Menu(const char* menu, const char* item) {
        main_->ApplyMenuState(menu);
        QAction* a = main_->Item(item);
        ASSERT_TRUE(a);
        ASSERT_TRUE(a->isEnabled()) << item;
        a->trigger();
    }
    int NonBackgroundPixels() const {
        int n = 0;
        const QRgb back = form_->Imap.pixel(0, 0);
        for (int y = 0; y < form_->Imap.height(); y += 2)
            for (int x = 0; x < form_->Imap.width(); x += 2)
                if (form_->Imap.pixel(x, y) != back) ++n;
        return n;
    }

    ScopedQtUi ui_;
    std::unique_ptr<MDIMain> main_;
    QPointer<MapForm> form_;
    std::filesystem::path dir_;
};

}  // namespace pelmo::test
