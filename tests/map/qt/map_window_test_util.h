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

#include "map/map_state.h"
#include "map/qt/map_form.h"
#include "support/workbench_test.h"

namespace pelmo::test {

class MapWindowTest : public WorkbenchTest {
protected:
    void SetUp() override {
        WorkbenchTest::SetUp();
        MapServices() = MapServiceHooks();
        dir_ = SampleCopy("map");
        StartOn(dir_ / "TOWN.PRO");
        form_ = TheMapForm();
        ASSERT_TRUE(form_);
    }
    void TearDown() override {
        WorkbenchTest::TearDown();
        MapServices() = MapServiceHooks();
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

    QPointer<MapForm> form_;
};

}  // namespace pelmo::test
