// The map's own keys (Ctrl+F, and Ctrl+K after Find) act on a map just opened, without a
// click on it first: the open disables the main window while the map comes up, and the map
// takes the keyboard once the window is enabled again. Keys go through the window system's
// queue, as a user's arrive.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>

#include "map/map_state.h"
#include "map/qt/map_form.h"
#include "model/app_objects.h"
#include "shell/qt/project_windows_test.h"
#include "support/typed_ahead.h"

namespace pelmo::test {
namespace {

class FreshMapKeysTest : public ProjectWindowsTest {};

TEST_F(FreshMapKeysTest, CtrlFOnAMapJustOpenedByFileOpenShowsFind) {
    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    main_->resize(1000, 700);
    OpenThroughMenu(dir_ / "TOWN.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    MapForm* form = TheMapForm();
    ASSERT_NE(form, nullptr);
    QApplication::setActiveWindow(main_.get());
    QCoreApplication::processEvents();
    EXPECT_EQ(main_->focusWidget(), form->Map) << "the map has not the keyboard after the open";

    int finds = 0;
    MapServices().showFindDialog = [&finds] { ++finds; };
    TypedAhead::Key(Qt::Key_F, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(finds, 1) << "Ctrl+F on the map just opened found nothing";
}

}  // namespace
}  // namespace pelmo::test
