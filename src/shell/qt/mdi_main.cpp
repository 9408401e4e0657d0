// The main window made and loaded: its parts built in order, the load sequence, the menu
// captions in the current language, its parts found by name and the keys it takes itself.
// Its menus, their commands, the toolbars, the status bar, the popup menus, the time bar and
// the exit each have a file of their own beside this one (mdi_main_*.cpp).
#include "shell/qt/mdi_main.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <stdexcept>

#include "files/project.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/qt/window_utils.h"
#include "platform/qt/printer_port.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/main_logic.h"
#include "shell/own_files.h"
#include "shell/qt/command_gate.h"
#include "shell/qt/form_windows.h"
#include "shell/qt/long_task.h"
#include "shell/qt/pelmo_application.h"
#include "shell/shell_state.h"
#include "shell/startup.h"
#include "shell/unit_labels.h"

namespace pelmo {

namespace {

MDIMain* theMainWindow = nullptr;

// Menu items and their caption ids.
struct Caption {
    const char* item;
    int32_t id;
};
const Caption kCaptions[] = {
    {"mnuFile", 630},
    {"mnuFileOpen", 631},
    {"mnuFileClose", 1951},
    {"mnuFileSave", 633},
    {"mnuFileSaveAs", 632},
    {"mnuFileWorkSpaceOpen", 297},
    {"mnuFileWorkSpaceSave", 298},
    {"mnuFileProperties", 652},
    {"mnuFilePrint", 634},
    {"mnuFilePrintSetup", 635},
    {"mnuFileExit", 636},
    {"mnuEdit", 637},
    {"mnuEditEditor", 638},
    {"mnuEditCopy", 664},
    {"mnuEditData", 2460},
    {"mnuEditNode", 640},
    {"mnuEditNodeModify", 641},
    {"mnuEditNodeAdd", 642},
    {"mnuEditNodeDelete", 643},
    {"mnuEditNodeMove", 644},
    {"mnuEditLink", 645},
    {"mnuEditLinkModify", 641},
    {"mnuEditLinkAdd", 642},
    {"mnuEditLinkDelete", 643},
    {"mnuEditRemoveArea", 649},
    {"mnuEditRemoveAreaIn", 650},
    {"mnuEditRemoveAreaOut", 651},
    {"mnuEditToolkit", 745},
    {"mnuEditToolkitSplitPipe", 748},
    {"mnuEditToolkitPipeInline", 746},
    {"mnuEditToolkitNodeInline", 749},
    {"mnuEditToolkitPerpend", 747},
    {"mnuEditDemand", 653},
    {"mnuEditCurve", 657},
    {"mnuEditControls", 655},
    {"mnuEditQual", 324},
    {"mnuEditQualOptions", 661},
    {"mnuEditConcPatterns", 662},
    {"mnuEditContour", 663},
    {"mnuView", 679},
    {"mnuViewZoomIn", 680},
    {"mnuViewZoomOut", 681},
    {"mnuViewRedraw", 682},
    {"mnuViewClear", 683},
    {"mnuViewToolbar", 105},
    {"mnuViewToolbarView0", 106},
    {"mnuViewToolbarView1", 186},
    {"mnuViewToolbarView2", 107},
    {"mnuViewToolbarView3", 218},
    {"mnuViewStatusbar", 246},
    {"mnuViewLegend", 685},
    {"mnuViewLegendNode", 640},
    {"mnuViewLegendLink", 645},
    {"mnuViewParamColor", 684},
    {"mnuViewContour", 674},
    {"mnuCalc", 667},
    {"mnuCalcStandard", 668},
    {"mnuInfo", 669},
    {"mnuInfoQuickView", 1450},
    {"mnuInfoNodesLinks", 670},
    {"mnuInfoNode", 671},
    {"mnuInfoLink", 672},
    {"mnuInfoSumDemand", 673},
    {"mnuGraph", 693},
    {"mnuGraphSeriesNode", 694},
    {"mnuGraphSeriesLink", 695},
    {"mnuGraphDemand", 696},
    {"mnuGraphCurve", 697},
    {"mnuGraphOptions", 692},
    {"mnuReport", 699},
    {"mnuReportOpen", 700},
    {"mnuReportSummary", 701},
    {"mnuReportTable", 1755},
    {"mnuReliability", 970},
    {"mnuReliabilityCalc", 667},
    {"mnuReliabilityDetermineSections", 971},
    {"mnuReliabilitySetSection", 972},
    {"mnuReliabilityCloseSection", 975},
    {"mnuReliabilitySelect", 976},
    {"mnuReliabilityDemand", 979},
    {"mnuTools", 346},
    {"mnuToolsVCR", 345},
    {"mnuToolsOptions", 1094},
    {"mnuWindow", 711},
    {"mnuWindowTileVertical", 713},
    {"mnuWindowTileHorizontal", 714},
    {"mnuWindowCascade", 712},
    {"mnuWindowArrangeIcons", 715},
    {"mnuHelp", 716},
    {"mnuHelpAbout", 717},
    {"mnuPopEL", 641},
    {"mnuPopRL", 643},
    {"mnuPopEN", 641},
    {"mnuPopRN", 643},
    {"mnuPopMN", 644},
    {"mnuPopLinkInfo", 810},
    {"mnuPopLinkChart", 1085},
    {"mnuPopLinkRap", 812},
    {"mnuPopNodeInfo", 810},
    {"mnuPopNodeChart", 1085},
    {"mnuPopNodeRap", 812},
    {"mnuPopupEditCopy", 664},
    {"mnuPopupEditPaste", 741},
};

template <class Map>
typename Map::mapped_type Named(const Map& map, const std::string& name, const char* what) {
    auto it = map.find(name);
    if (it == map.end())
        throw std::logic_error(std::string("the main window has no ") + what + " \"" + name + "\"");
    return it->second;
}

}  // namespace

MDIMain* MainWindow() {
    return theMainWindow;
}

void SetMainCaption() {
    if (theMainWindow) theMainWindow->setWindowTitle(ToQ(AppObject().Name));
}

void InstallShellHooks() {
    InstallKeptFilesTeller();
    PrinterPort::SetPdfDialogTexts(Str(2970), Str(2971));
    PrinterPort::PdfTargetCheck() = [](const std::string& path, bool chosen) {
        return ConfirmNamedFiles({path}, 2675, chosen);
    };
    ProjectHooks& project = Hooks();
    if (!project.setUnitLabels) project.setUnitLabels = [] { SetUnitLabels(); };
    if (!project.setMainCaption) project.setMainCaption = [] { SetMainCaption(); };
    if (!project.loadShellDefaults)
        project.loadShellDefaults = [] {
            InitStatisticNames();
            SetMainCaption();
        };
    if (!project.closeProjectWindows)
        project.closeProjectWindows = [] {
            UnloadAllFormArrays();
            RunCommand("CloseProjectWindows");
        };
    if (!Shell().clearModel) Shell().clearModel = [](bool) { ClearModel(); };
}

MDIMain::MDIMain(QWidget* parent) : QMainWindow(parent) {
    theMainWindow = this;
    setObjectName("MDIMain");
    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName("mdiArea");
    mdiArea_->setBackground(QBrush(Qt::white));
    setCentralWidget(mdiArea_);
    BuildMenus();
    BuildPopups();
    BuildTimeBar();
    BuildToolbars();
    BuildStatusBar();
    ConnectCommands();
    SetAppMainWindow(this);
    resize(900, 640);
    for (const auto& [name, item] : items_)
        if (!item->shortcut().isEmpty()) shortcutKeys_.insert(item->shortcut()[0].toCombined());
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this] { RenewMenuStateSoon(); });
    // Ctrl+F4 closes the active window inside this one, wherever its focus is, and the items'
    // states follow the program's (see eventFilter).
    qApp->installEventFilter(this);
}

MDIMain::~MDIMain() {
    qApp->removeEventFilter(this);
    // The base class closes and hides the children after this destructor: what they signal
    // then (the area's window activated) would reach a main window that is no more.
    for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
    if (theMainWindow == this) theMainWindow = nullptr;
    if (AppMainWindow() == this) SetAppMainWindow(nullptr);
    if (auto* qtUi = dynamic_cast<QtUi*>(&Ui())) qtUi->SetStatusSink(nullptr);
}

// ---------------------------------------------------------------------------------------
// Parts by name

QAction* MDIMain::Item(const std::string& name) const {
    return Named(items_, name, "menu item");
}

QAction* MDIMain::FindItem(const std::string& name) const {
    auto it = items_.find(name);
    return it == items_.end() ? nullptr : it->second;
}

QMenu* MDIMain::Menu(const std::string& name) const {
    return Named(menus_, name, "menu");
}

QToolBar* MDIMain::Toolbar(const std::string& name) const {
    return Named(toolbars_, name, "toolbar");
}

QAction* MDIMain::ToolbarButton(const std::string& key) const {
    return Named(buttons_, key, "toolbar button");
}

bool MDIMain::ReachedByUser(const std::string& command) const {
    return items_.count(command) > 0 || buttons_.count(command) > 0;
}

// ---------------------------------------------------------------------------------------
// Load and texts

bool MDIMain::MDIForm_Load(const std::string& commandLine) {
    AppObject().Status = 0;
    InitToolbar();
    ShowToolbars();
    MDIInitresources();
    // The program directory with a closing separator may not pass 512 characters.
    std::string programDir = FromQ(QCoreApplication::applicationDirPath()) + "/";
    if (programDir.size() > 512) {
        MsgBox(Str(1401) + Str(1402), vbCritical, AppObject().Name);
        return false;
    }
    InitGlobals();
    RestoreAppWindow(this);
    loaded_ = true;
    InstallReadyTextProviders();
    if (auto* qtUi = dynamic_cast<QtUi*>(&Ui())) {
        qtUi->SetStatusSink(this);
        qtUi->SetDialogParent(this);
    }
    SetProgressVisible(false, "");
    SetStatusText(Str(1420), 1);
    CommandLineText = commandLine;
    bool open = ParseCommandLine(commandLine);
    // Items whose state or command rules them out are shown so from the start, so that a
    // shortcut key cannot reach them before their menu was first opened.
    for (const char* menu : {"mnuFile", "mnuEdit", "mnuView", "mnuCalc", "mnuInfo", "mnuGraph", "mnuReport",
                             "mnuReliability", "mnuTools", "mnuWindow"})
        ApplyMenuState(menu);
    // Runs before the event loop: a failure is told and the workbench starts without it.
    if (open && Shell().fileOpen) RunGuarded(Str(2560), this, Shell().fileOpen);
    return true;
}

void MDIMain::SetCaption(const std::string& name, int32_t id) {
    if (QAction* item = Item(name)) item->setText(ToQ(Str(id)));
}

void MDIMain::MDIInitresources() {
    SetTimeUnitNames();
    if (auto* qtUi = dynamic_cast<QtUi*>(&Ui())) qtUi->SetNotRegularFileText(Str(2470));
    SetDialogButtonTexts({Str(10), Str(3), Str(2410), Str(2411), Str(2412), Str(2413), Str(2414)});
    for (const Caption& c : kCaptions) SetCaption(c.item, c.id);
    SetCaption("mnuToolsAddins", 204);
    if (QAction* addins = Item("mnuToolsAddins")) addins->setText(addins->text() + "...");
    RebuildChartPopups();
    SetToolbarTooltips();
}

// ---------------------------------------------------------------------------------------
// Keys

void MDIMain::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && RunCommand("MapEscape")) return;
    QMainWindow::keyPressEvent(event);
}

void MDIMain::EndMapAction() {
    if (Shell().endMapAction) Shell().endMapAction();
}

bool MDIMain::RenewsMenuStateFor(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ShortcutOverride: {
            // Before the key is matched: it finds its item as the program's state has it now.
            const auto* key = static_cast<const QKeyEvent*>(event);
            const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                                   Qt::AltModifier | Qt::MetaModifier);
            if (!shortcutKeys_.count(QKeyCombination(mods, Qt::Key(key->key())).toCombined())) return false;
            RenewMenuState();
            return true;
        }
        case QEvent::KeyRelease:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            // Whatever the input did, in whichever window.
            RenewMenuStateSoon();
            return true;
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved:
            // A window opened or closed in the area.
            if (watched != mdiArea_->viewport()) return false;
            RenewMenuStateSoon();
            return true;
        default:
            return false;
    }
}

bool MDIMain::eventFilter(QObject* watched, QEvent* event) {
    RenewsMenuStateFor(watched, event);
    if (watched == lblTime_ && event->type() == QEvent::MouseButtonDblClick) {
        lblTime_DblClick();
        return true;
    }
    // Ctrl+F4 closes the active child window, as the Window menu's convention has it. Not
    // every platform's key scheme gives the child's own Close that key (X11 gives it
    // Ctrl+W), so the key that reaches a widget of this window unclaimed closes it here.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (key->key() == Qt::Key_F4 && key->modifiers() == Qt::ControlModifier && widget &&
            widget->window() == this && mdiArea_->activeSubWindow()) {
            // Not while a command or a task is at work: the Stop button of a run takes keys.
            if (!RefusedWhileHeldOff() && !LongTaskInput::Running()) mdiArea_->closeActiveSubWindow();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace pelmo
