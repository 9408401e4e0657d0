#pragma once
// The map window through the real start-up, with the map's edit hooks and interaction state
// reset before it starts and after it goes: no editor or handler of an earlier test is left.
#include <QApplication>
#include <QMouseEvent>

#include "map/qt/map_window_test_util.h"
#include "mapedit/map_interaction.h"
#include "mapedit/qt/map_edit_qt.h"
#include "model/model_state.h"
#include "model/reg_settings.h"

namespace pelmo::test {

// The sample in `dir` made so that J13 lies alone between four closable pipes (two supply
// sections), with the reliability add-in switched on; for the next start of the program.
inline void MakeTwoSupplySections(const std::filesystem::path& dir) {
    std::string bas = ReadFileBytes(dir / "TOWN.BAS");
    for (const char* pipe :
         {"P11 J13 J14 110     100     .1     ;", "P33 J13 J18 110     100     .1     ;"}) {
        const std::string from = pipe;
        const std::size_t at = bas.find(from);
        ASSERT_NE(at, std::string::npos);
        bas.replace(at, from.size(), from.substr(0, from.size() - 1) + " V ;");
    }
    WriteFileBytes(dir / "TOWN.BAS", bas);
    ASSERT_TRUE(RegSettings().SaveSetting2(kHiveLocalMachine, "AddIns", "Zudazidiziroroziro",
                                           "P10Addin|Supply reliability|1"));
}

class MapEditWindowBase : public MapWindowTest {
protected:
    void SetUp() override {
        // Before the start-up installs the map's windows.
        MapEditHooksOf() = MapEditHooks();
        ResetMapInteraction();
        MapWindowTest::SetUp();
    }
    void TearDown() override {
        MapWindowTest::TearDown();
        MapEditHooksOf() = MapEditHooks();
        ResetMapInteraction();
    }
    // A mouse event on the map picture, as the window system delivers it.
    void Send(QEvent::Type type, QPointF p, Qt::MouseButton button,
              Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, p, form_->Map->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : button,
                      buttons, mods);
        QApplication::sendEvent(form_->Map, &e);
    }
    // A press and its release.
    void Click(QPointF p, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Send(QEvent::MouseButtonPress, p, button, mods);
        Send(QEvent::MouseButtonRelease, p, button, mods);
    }
    // Where node's symbol stands in the map picture.
    QPointF At(int32_t node) const { return form_->PixelOf(NodeX(node), NodeY(node)); }
};

}  // namespace pelmo::test
