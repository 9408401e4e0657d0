#pragma once
// The small pieces the map window's files share: the twips its layout is measured in, a main
// window's item by name, the map's background colour, and the keys held as its handlers take
// them.
#include <QAction>
#include <cstdint>

#include "model/model_state.h"
#include "shell/main_logic.h"
#include "shell/qt/mdi_main.h"

namespace pelmo {

inline constexpr double kTwips = 15.0;  // twips per pixel: the window's layout is measured in twips

inline QAction* MainItem(const char* name) {
    MDIMain* main = MainWindow();
    return main ? main->Item(name) : nullptr;
}

inline int32_t SchemeBack() {
    return SchemeBackColors.InRange(MapColorScheme) ? SchemeBackColors(MapColorScheme) : 0xFFFFFF;
}

inline int ShiftOf(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) + (m & Qt::ControlModifier ? 2 : 0) +
           (m & Qt::AltModifier ? 4 : 0);
}

}  // namespace pelmo
