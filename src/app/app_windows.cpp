#include "app/app_windows.h"

#include "calc/qt/hydr_form.h"
#include "calc/qt/results_windows.h"
#include "editors/qt/editor_windows.h"
#include "graphs/qt/graph_windows.h"
#include "map/qt/map_form.h"
#include "mapedit/qt/map_edit_qt.h"
#include "mapedit/qt/map_picks_qt.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/startup_qt.h"
#include "tables/qt/data_form.h"
#include "tables/qt/info_form.h"
#include "tables/qt/table_windows.h"

namespace pelmo {

void InstallWindows() {
    InstallResultsWindows();
    InstallCalculationWindows();
    InstallEditorWindows();
    InstallMapWindows();
    InstallGraphWindows();
    InstallTableWindows();
    InstallDataWindow();
    // The map's edit commands go last: they are offered only for the editors and click
    // handlers registered before them.
    InstallMapEditWindows();
    // The picks follow the edit commands: they are offered for the dialogs and windows
    // registered before them.
    InstallInfoWindow();
    InstallMapPickWindows();
}

std::unique_ptr<MDIMain> StartWorkbench(const std::string& commandLine) {
    return Main(commandLine, InstallWindows);
}

}  // namespace pelmo
