// The main window's menu handlers: each item connected to what it does, the commands that
// other parts of the program carry out run with the shell's steps around them, and whether
// an item's command is there to be chosen.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QStyle>
#include <algorithm>

#include "model/model_state.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/qt/about_form.h"
#include "shell/qt/add_ins_form.h"
#include "shell/qt/command_gate.h"
#include "shell/qt/form_windows.h"
#include "shell/qt/long_task.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {

// What the shell does around a command that another part of the program carries out.
struct ItemRun {
    const char* item;
    bool endMapAction;
    int32_t statusBefore;  // string id, 0 for none
    int32_t statusMode;
    bool readyAfter;
};
const ItemRun kItemRuns[] = {
    {"mnuFileWorkSpaceOpen", true, 0, 0, false},
    {"mnuFileWorkSpaceSave", true, 0, 0, false},
    {"mnuFileProperties", true, 1282, 1, false},
    {"mnuFilePrint", false, 0, 0, false},
    {"mnuFilePrintSetup", false, 0, 0, false},
    {"mnuEditEditor", false, 0, 0, false},
    {"mnuEditCopy", false, 0, 0, false},
    {"mnuEditData", false, 0, 0, false},
    {"mnuEditNodeModify", true, 0, 0, false},
    {"mnuEditNodeAdd", true, 0, 0, false},
    {"mnuEditNodeDelete", true, 0, 0, false},
    {"mnuEditNodeMove", true, 0, 0, false},
    {"mnuEditLinkModify", true, 0, 0, false},
    {"mnuEditLinkAdd", true, 0, 0, false},
    {"mnuEditLinkDelete", true, 0, 0, false},
    {"mnuEditDemand", true, 0, 0, false},
    {"mnuEditCurve", true, 1440, 0, false},
    {"mnuEditControls", true, 1281, 1, true},
    {"mnuEditQualOptions", true, 1279, 1, true},
    {"mnuEditConcPatterns", true, 1276, 1, true},
    {"mnuEditContour", true, 0, 0, false},
    {"mnuViewZoomIn", false, 0, 0, false},
    {"mnuViewZoomOut", false, 0, 0, false},
    {"mnuViewRedraw", false, 0, 0, false},
    {"mnuViewClear", false, 0, 0, false},
    {"mnuViewLegendNode", false, 0, 0, false},
    {"mnuViewLegendLink", false, 0, 0, false},
    {"mnuViewParamColor", true, 0, 0, false},
    {"mnuCalcStandard", false, 0, 0, false},
    {"mnuInfoNodesLinks", true, 0, 0, false},
    {"mnuReportOpen", false, 0, 0, false},
    {"mnuReportSummary", false, 0, 0, false},
    {"mnuReliabilityCalc", false, 0, 0, false},
    {"mnuReliabilityDetermineSections", false, 0, 0, false},
    {"mnuReliabilityCloseSection", false, 0, 0, false},
    {"mnuReliabilitySelect", false, 0, 0, false},
    {"mnuReliabilityDemand", false, 0, 0, false},
    {"mnuToolsVCR", false, 0, 0, false},
    {"mnuToolsOptions", false, 0, 0, false},
    {"mnuPopEN", false, 0, 0, false},
    {"mnuPopEL", false, 0, 0, false},
    {"mnuPopRN", false, 0, 0, false},
    {"mnuPopRL", false, 0, 0, false},
    {"mnuPopMN", false, 0, 0, false},
};

// Items the shell carries out itself (no hook needed).
const char* const kShellItems[] = {
    "mnuFileExit",         "mnuViewToolbarView0",   "mnuViewToolbarView1",   "mnuViewToolbarView2",
    "mnuViewToolbarView3", "mnuViewStatusbar",      "mnuViewContour",        "mnuGraphOptions",
    "mnuToolsAddins",      "mnuHelpAbout",          "mnuWindowTileVertical", "mnuWindowTileHorizontal",
    "mnuWindowCascade",    "mnuWindowArrangeIcons", "mnuPopupEditCopy",      "mnuPopupEditPaste",
};

// Each window a title bar lower and to the right of the one before, all of one size that
// fills the rest of the area: Qt's own cascade sizes a window by its size hint, which leaves
// the map a bare title bar.
void CascadeWindows(QMdiArea* mdiArea) {
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* sub : mdiArea->subWindowList())
        if (!sub->isMinimized() && !sub->isHidden()) windows.push_back(sub);
    if (windows.isEmpty()) return;
    const QRect area = mdiArea->viewport()->rect();
    const int step =
        std::max(1, windows[0]->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows[0]));
    const int span = step * int(windows.size() - 1);
    const QSize size(std::max(area.width() - span, area.width() * 2 / 3),
                     std::max(area.height() - span, area.height() * 2 / 3));
    for (int i = 0; i < windows.size(); ++i) {
        windows[i]->showNormal();
        windows[i]->setGeometry(QRect(QPoint(i * step, i * step), size));
        windows[i]->raise();
    }
}

void TileSideBySide(QMdiArea* mdiArea) {
    const auto windows = mdiArea->subWindowList();
    if (windows.isEmpty()) return;
    QRect area = mdiArea->viewport()->rect();
    int w = area.width() / int(windows.size());
    for (int i = 0; i < windows.size(); ++i) windows[i]->setGeometry(i * w, 0, w, area.height());
}

void TileOneAboveOther(QMdiArea* mdiArea) {
    const auto windows = mdiArea->subWindowList();
    if (windows.isEmpty()) return;
    QRect area = mdiArea->viewport()->rect();
    int h = area.height() / int(windows.size());
    for (int i = 0; i < windows.size(); ++i) windows[i]->setGeometry(0, i * h, area.width(), h);
}

// The minimised windows in a row along the bottom of the area.
void ArrangeIcons(QMdiArea* mdiArea) {
    int x = 0;
    for (QMdiSubWindow* sub : mdiArea->subWindowList()) {
        if (!sub->isMinimized()) continue;
        sub->move(x, mdiArea->viewport()->height() - sub->height());
        x += sub->width();
    }
}

}  // namespace

void MDIMain::ConnectItem(const std::string& name, std::function<void()> handler) {
    // A command may end what waited for a click (a dialog cancelled, another mode armed):
    // the status line and the map's pointer then say what waits now, and the items what the
    // command left to be chosen.
    if (QAction* a = Item(name))
        connect(a, &QAction::triggered, this, [this, name, handler = std::move(handler)] {
            // Not while another command is at work (its dialog open, a key typed before the
            // dialog showed); File > Exit alone reaches a long task, which asks to stop it.
            const bool exitFromTask =
                name == "mnuFileExit" && LongTaskInput::Running() && !QApplication::activeModalWidget();
            if (!exitFromTask && RefusedWhileHeldOff()) return;
            if (!ItemOffered(name)) return RenewMenuState();
            CommandAtWork atWork;
            handler();
            SayWhatWaits();
            RunCommand("MapPointerFollows");
            RenewMenuState();
        });
}

// Every item's handler: the commands other parts carry out through RunItem, then each menu's
// own.
void MDIMain::ConnectCommands() {
    for (const ItemRun& run : kItemRuns) {
        std::string name = run.item;
        ConnectItem(name, [this, name] { RunItem(name); });
    }
    ConnectFileCommands();
    ConnectEditCommands();
    ConnectViewCommands();
    ConnectResultCommands();
    ConnectToolsWindowHelpCommands();
    ConnectPopupCommands();
}

void MDIMain::ConnectFileCommands() {
    ConnectItem("mnuFileOpen", [] {
        OpenFileGiven = false;
        if (Shell().fileOpen) Shell().fileOpen();
    });
    ConnectItem("mnuFileClose", [] {
        if (Shell().fileClose) Shell().fileClose();
    });
    ConnectItem("mnuFileSave", [this] {
        if (Shell().fileSave) Shell().fileSave();
        setFocus();
    });
    ConnectItem("mnuFileSaveAs", [this] {
        if (Shell().fileSaveAs) Shell().fileSaveAs();
        setFocus();
    });
    ConnectItem("mnuFileExit", [this] { mnuFileExit_Click(); });
}

void MDIMain::ConnectEditCommands() {
    for (const char* name : {"mnuEditRemoveAreaIn", "mnuEditRemoveAreaOut"}) {
        std::string item = name;
        ConnectItem(item, [item] {
            bool inside = item == "mnuEditRemoveAreaIn";
            RemoveAreaInside = inside;
            RemoveAreaOutside = !inside;
            RunCommand(item);
        });
    }
    ConnectItem("mnuEditToolkitPipeInline", [this] { ToolkitToggle("mnuEditToolkitPipeInline", 1); });
    ConnectItem("mnuEditToolkitNodeInline", [this] { ToolkitToggle("mnuEditToolkitNodeInline", 3); });
    ConnectItem("mnuEditToolkitPerpend", [this] { ToolkitToggle("mnuEditToolkitPerpend", 5); });
    // Registered, and so shown, once the map can split a pipe.
    ConnectItem("mnuEditToolkitSplitPipe", [] { RunCommand("mnuEditToolkitSplitPipe"); });
}

void MDIMain::ConnectViewCommands() {
    for (int i = 0; i < 4; ++i)
        ConnectItem("mnuViewToolbarView" + std::to_string(i), [this, i] { mnuViewToolbarView_Click(i); });
    ConnectItem("mnuViewStatusbar",
                [this] { statusBar_->setVisible(Item("mnuViewStatusbar")->isChecked()); });
    ConnectItem("mnuViewContour", [this] {
        // The check mark has already been inverted by the click.
        SetStatusText(Str(Item("mnuViewContour")->isChecked() ? 40 : 43), 0);
        if (Shell().drawMap) Shell().drawMap();
        SetStatusText(Str(1440), 0);
    });
    ConnectItem("mnuViewDatafile", [] { RunCommand("mnuViewDatafile"); });
}

// Info, Graph, Report and Reliability.
void MDIMain::ConnectResultCommands() {
    ConnectItem("mnuInfoQuickView", [this] {
        EndMapAction();
        RightClickFinish = 1;
        RunCommand("mnuInfoQuickView");
        // Not "Ready": the map says that each click now shows its element.
        SetStatusText(Str(1440), 0);
    });
    ConnectItem("mnuInfoNode", [this] {
        if (SelectedNodes.Empty()) EndMapAction();
        RunCommand("mnuInfoNode");
    });
    ConnectItem("mnuInfoLink", [this] {
        if (SelectedLinks.Empty()) EndMapAction();
        RunCommand("mnuInfoLink");
    });
    ConnectItem("mnuInfoSumDemand", [] {
        SumDemandPick = true;
        RunCommand("mnuInfoSumDemand");
    });
    ConnectItem("mnuGraphSeriesNode", [this] {
        GraphKind = 3;
        if (RightClickFinish == 0) EndMapAction();
        RunCommand("mnuGraphSeriesNode");
    });
    ConnectItem("mnuGraphSeriesLink", [this] {
        GraphKind = 4;
        if (RightClickFinish == 0) EndMapAction();
        RunCommand("mnuGraphSeriesLink");
    });
    ConnectItem("mnuGraphDemand", [this] {
        EndMapAction();
        GraphKind = 8;
        DemandGraphPicked = false;
        RunCommand("mnuGraphDemand");
    });
    ConnectItem("mnuGraphCurve", [this] {
        EndMapAction();
        GraphKind = 7;
        RunCommand("mnuGraphCurve");
    });
    ConnectItem("mnuGraphOptions", [this] {
        QMdiSubWindow* sub = mdiArea_->activeSubWindow();
        if (!sub || !sub->widget()) return;
        if (auto* button = sub->widget()->findChild<QAbstractButton*>("OptionButton")) button->click();
    });
    ConnectItem("mnuReportTable", [this] {
        EndMapAction();
        RunCommand("mnuReportTable");
        TablePickMode = 0;
    });
    ConnectItem("mnuReliabilitySetSection", [this] {
        // The click has turned the check mark over: on starts the choice of a section, off ends
        // it. The menu's rule sets the mark again from what the command left.
        if (Item("mnuReliabilitySetSection")->isChecked())
            RunCommand("mnuReliabilitySetSection");
        else
            EndMapAction();
    });
}

void MDIMain::ConnectToolsWindowHelpCommands() {
    ConnectItem("mnuToolsAddins", [this] {
        frmAddIns dialog(this);
        dialog.Show();
    });
    ConnectItem("mnuHelpAbout", [this] { ShowAboutWindow(this); });
    ConnectItem("mnuWindowCascade", [this] { CascadeWindows(mdiArea_); });
    ConnectItem("mnuWindowTileVertical", [this] { TileSideBySide(mdiArea_); });
    ConnectItem("mnuWindowTileHorizontal", [this] { TileOneAboveOther(mdiArea_); });
    ConnectItem("mnuWindowArrangeIcons", [this] { ArrangeIcons(mdiArea_); });
}

void MDIMain::ConnectPopupCommands() {
    ConnectItem("mnuPopNodeInfo", [this] {
        EndMapAction();
        PopupInfoButton = 1;
        InfoFromPopup = true;
        RunCommand("mnuPopNodeInfo");
    });
    ConnectItem("mnuPopLinkInfo", [this] {
        EndMapAction();
        PopupInfoButton = 1;
        InfoFromPopup = true;
        RunCommand("mnuPopLinkInfo");
    });
    for (const char* name : {"mnuPopNodeRap", "mnuPopLinkRap"}) {
        std::string item = name;
        ConnectItem(item, [this, item] {
            EndMapAction();
            int32_t slot = OpenTableWindow(0, 0, 0, 0);
            if (slot < 0 || !TableForms.InRange(slot) || !TableForms[slot]) return;
            if (auto* type = TableForms[slot]->findChild<QComboBox*>("cboTableType"))
                type->setCurrentIndex(item == "mnuPopNodeRap" ? 3 : 4);
        });
    }
    ConnectItem("mnuPopupEditCopy", [this] { mnuPopupEditCopy_Click(); });
    ConnectItem("mnuPopupEditPaste", [this] { mnuPopupEditPaste_Click(); });
}

bool MDIMain::CommandAvailable(const std::string& item) const {
    if (item == "mnuFileOpen") return bool(Shell().fileOpen);
    if (item == "mnuFileSave") return bool(Shell().fileSave);
    if (item == "mnuFileSaveAs") return bool(Shell().fileSaveAs);
    if (item == "mnuFileClose") return bool(Shell().fileClose);
    if (item == "mnuPopNodeRap" || item == "mnuPopLinkRap") return bool(WindowFactories().table);
    // The recent projects open through the Open command.
    if (item.rfind("mnuFileArray", 0) == 0) return bool(Shell().fileOpen);
    // The toolkit's items arm it; they are offered once the toolkit is there to be armed.
    if (item.rfind("mnuEditToolkit", 0) == 0) return HasCommand(kToolkitCommand);
    for (const char* shell : kShellItems)
        if (item == shell) return true;
    return HasCommand(item);
}

void MDIMain::RunItem(const std::string& item) {
    for (const ItemRun& run : kItemRuns) {
        if (item != run.item) continue;
        if (run.endMapAction) EndMapAction();
        if (run.statusBefore) SetStatusText(Str(run.statusBefore), run.statusMode);
        RunCommand(item);
        if (run.readyAfter) SetStatusText(Str(1440), 0);
        return;
    }
}

void MDIMain::ToolkitToggle(const std::string& item, int32_t step) {
    QAction* a = Item(item);
    // The click has inverted the check mark already.
    if (a->isChecked()) {
        ToolkitStep = step;
        SetStatusText(Str(1292), 1);
        RunCommand(kToolkitCommand);
    } else {
        ToolkitStep = 0;
    }
}

}  // namespace pelmo
