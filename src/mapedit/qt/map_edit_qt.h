#pragma once
// The map's edit commands: frmChoice is the choice list among equally near elements, and
// InstallMapEditWindows registers the Edit menu's and the toolbox's mode starters with the
// shell. The map window's own side (MapEditSession, TheMapEdit) is map/qt/map_edit_session.h.
#include <QDialog>
#include <string>
#include <vector>

#include "map/qt/map_edit_session.h"
#include "mapedit/map_interaction.h"

class QListWidget;

namespace pelmo {

// The choice list: the names, OK only hides it; the chosen text is read afterwards.
class frmChoice : public QDialog {
public:
    frmChoice(const std::vector<std::string>& names, int32_t captionId, QWidget* parent = nullptr);
    QListWidget* lstElements = nullptr;
};

// Registers the mode starters (Edit > Node / Link, toolbox buttons), the choice list, the
// click handlers of moving and removing, the toolkit (Edit > Toolkit) and the selection
// polygon (the Select button), and the element popups' Move and Remove. Called once at
// start-up, after the editors.
void InstallMapEditWindows();

}  // namespace pelmo
