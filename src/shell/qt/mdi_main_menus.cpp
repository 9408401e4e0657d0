// The main window's menu bar: its menus and items built, each menu's state applied as it
// opens (an item whose command no part of the program carries out is disabled), and the
// Window menu's list of the open windows.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <functional>
#include <optional>
#include <set>

#include "platform/qt/printer_port.h"
#include "platform/qt/qtext.h"
#include "shell/qt/form_windows.h"
#include "shell/qt/mdi_main.h"

namespace pelmo {

// ---------------------------------------------------------------------------------------
// Building

QMenu* MDIMain::AddMenu(QMenu* parent, const std::string& name) {
    QMenu* menu = parent ? parent->addMenu(QString()) : menuBar()->addMenu(QString());
    menu->setObjectName(QString::fromStdString(name));
    menu->menuAction()->setObjectName(QString::fromStdString(name));
    menus_[name] = menu;
    items_[name] = menu->menuAction();
    return menu;
}

QAction* MDIMain::AddItem(QMenu* menu, const std::string& name, const char* shortcut) {
    QAction* action = menu->addAction(QString());
    action->setObjectName(QString::fromStdString(name));
    if (shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    items_[name] = action;
    return action;
}

void MDIMain::AddSeparator(QMenu* menu, const std::string& name) {
    QAction* sep = menu->addSeparator();
    sep->setObjectName(QString::fromStdString(name));
    items_[name] = sep;
}

// The top menus in their order; each applies its state as it opens.
void MDIMain::BuildMenus() {
    BuildFileMenu();
    BuildEditMenu();
    BuildViewMenu();
    BuildResultMenus();
    BuildToolsWindowHelpMenus();
    for (const char* name : {"mnuFile", "mnuEdit", "mnuView", "mnuCalc", "mnuInfo", "mnuGraph", "mnuReport",
                             "mnuReliability", "mnuTools", "mnuWindow"}) {
        std::string menu = name;
        connect(menus_[menu], &QMenu::aboutToShow, this, [this, menu] {
            if (menu == "mnuEdit") ForgetEditorLookup();
            ApplyMenuState(menu);
            if (menu == "mnuWindow") FillWindowList();
        });
    }
}

void MDIMain::BuildFileMenu() {
    QMenu* file = AddMenu(nullptr, "mnuFile");
    AddItem(file, "mnuFileOpen", "Ctrl+O");
    AddItem(file, "mnuFileClose");
    AddItem(file, "mnuFileSave", "Ctrl+S");
    AddItem(file, "mnuFileSaveAs");
    AddSeparator(file, "mnuFileSep1");
    AddItem(file, "mnuFileWorkSpaceOpen");
    AddItem(file, "mnuFileWorkSpaceSave");
    AddSeparator(file, "mnuFileSep2");
    AddItem(file, "mnuFileProperties");
    AddSeparator(file, "mnuFileSep3");
    AddItem(file, "mnuFilePrint", "Ctrl+P");
    AddItem(file, "mnuFilePrintSetup")->setVisible(false);
    // The placeholder of the recent projects, which are listed after it.
    AddSeparator(file, "mnuFileArray0");
    items_["mnuFileArray0"]->setVisible(false);
    AddSeparator(file, "mnuFileSep4");
    AddItem(file, "mnuFileExit");
}

void MDIMain::BuildEditMenu() {
    QMenu* edit = AddMenu(nullptr, "mnuEdit");
    AddItem(edit, "mnuEditEditor");
    AddSeparator(edit, "mnuEditSep1");
    AddItem(edit, "mnuEditCopy");
    AddItem(edit, "mnuEditData");
    AddSeparator(edit, "mnuEditSep2");
    QMenu* node = AddMenu(edit, "mnuEditNode");
    AddItem(node, "mnuEditNodeModify", "Ctrl+K");
    AddItem(node, "mnuEditNodeAdd", "Ctrl+N");
    AddItem(node, "mnuEditNodeDelete");
    AddItem(node, "mnuEditNodeMove", "Ctrl+V");
    QMenu* link = AddMenu(edit, "mnuEditLink");
    AddItem(link, "mnuEditLinkModify", "Ctrl+L");
    AddItem(link, "mnuEditLinkAdd", "Ctrl+M");
    AddItem(link, "mnuEditLinkDelete");
    QMenu* area = AddMenu(edit, "mnuEditRemoveArea");
    AddItem(area, "mnuEditRemoveAreaIn");
    AddItem(area, "mnuEditRemoveAreaOut");
    QMenu* toolkit = AddMenu(edit, "mnuEditToolkit");
    AddItem(toolkit, "mnuEditToolkitSplitPipe")->setVisible(false);
    for (const char* name : {"mnuEditToolkitPipeInline", "mnuEditToolkitNodeInline", "mnuEditToolkitPerpend"})
        AddItem(toolkit, name)->setCheckable(true);
    AddSeparator(edit, "mnuEditSep3");
    AddItem(edit, "mnuEditDemand");
    AddItem(edit, "mnuEditCurve");
    AddItem(edit, "mnuEditControls");
    QMenu* qual = AddMenu(edit, "mnuEditQual");
    AddItem(qual, "mnuEditQualOptions");
    AddItem(qual, "mnuEditConcPatterns");
    AddItem(edit, "mnuEditContour");
}

void MDIMain::BuildViewMenu() {
    QMenu* view = AddMenu(nullptr, "mnuView");
    AddItem(view, "mnuViewZoomIn");
    AddItem(view, "mnuViewZoomOut");
    AddItem(view, "mnuViewRedraw");
    AddItem(view, "mnuViewClear");
    AddSeparator(view, "mnuViewSep1");
    QMenu* toolbars = AddMenu(view, "mnuViewToolbar");
    for (int i = 0; i < 4; ++i) {
        QAction* item = AddItem(toolbars, "mnuViewToolbarView" + std::to_string(i));
        item->setCheckable(true);
        item->setChecked(i < 3);
    }
    QAction* status = AddItem(view, "mnuViewStatusbar");
    status->setCheckable(true);
    status->setChecked(true);
    AddSeparator(view, "mnuViewSep2");
    QMenu* legend = AddMenu(view, "mnuViewLegend");
    AddItem(legend, "mnuViewLegendNode")->setCheckable(true);
    AddItem(legend, "mnuViewLegendLink")->setCheckable(true);
    AddItem(view, "mnuViewParamColor", "Shift+F6");
    AddItem(view, "mnuViewContour")->setCheckable(true);
    QAction* datafile = AddItem(view, "mnuViewDatafile");
    datafile->setCheckable(true);
    datafile->setText(QString::fromLatin1(kDatafileCaption));
    datafile->setVisible(false);
}

// Calculate, Info, Graph, Report and Reliability.
void MDIMain::BuildResultMenus() {
    QMenu* calc = AddMenu(nullptr, "mnuCalc");
    AddItem(calc, "mnuCalcStandard", "F5");

    QMenu* info = AddMenu(nullptr, "mnuInfo");
    AddItem(info, "mnuInfoQuickView", "F3");
    AddItem(info, "mnuInfoNodesLinks", "F6");
    AddItem(info, "mnuInfoNode", "F7");
    AddItem(info, "mnuInfoLink", "F8");
    AddItem(info, "mnuInfoSumDemand");

    QMenu* graph = AddMenu(nullptr, "mnuGraph");
    AddItem(graph, "mnuGraphSeriesNode", "Shift+F7");
    AddItem(graph, "mnuGraphSeriesLink", "Shift+F8");
    AddItem(graph, "mnuGraphDemand");
    AddItem(graph, "mnuGraphCurve");
    AddSeparator(graph, "mnuGraphSep1");
    AddItem(graph, "mnuGraphOptions");

    QMenu* report = AddMenu(nullptr, "mnuReport");
    AddItem(report, "mnuReportOpen");
    AddItem(report, "mnuReportSummary", "Ctrl+I");
    AddItem(report, "mnuReportTable", "Ctrl+T");

    QMenu* reliability = AddMenu(nullptr, "mnuReliability");
    AddItem(reliability, "mnuReliabilityCalc");
    AddItem(reliability, "mnuReliabilityDetermineSections");
    AddItem(reliability, "mnuReliabilitySetSection")->setCheckable(true);
    AddItem(reliability, "mnuReliabilityCloseSection")->setCheckable(true);
    AddItem(reliability, "mnuReliabilitySelect");
    AddItem(reliability, "mnuReliabilityDemand");
}

void MDIMain::BuildToolsWindowHelpMenus() {
    QMenu* tools = AddMenu(nullptr, "mnuTools");
    AddItem(tools, "mnuToolsVCR");
    AddItem(tools, "mnuToolsAddins");
    AddItem(tools, "mnuToolsOptions");

    QMenu* window = AddMenu(nullptr, "mnuWindow");
    AddItem(window, "mnuWindowTileVertical");
    AddItem(window, "mnuWindowTileHorizontal");
    AddItem(window, "mnuWindowCascade");
    AddItem(window, "mnuWindowArrangeIcons");
    windowListSeparator_ = window->addSeparator();

    QMenu* help = AddMenu(nullptr, "mnuHelp");
    AddItem(help, "mnuHelpAbout", "F1");
}

// ---------------------------------------------------------------------------------------
// Each menu's state as it opens

int32_t MDIMain::LoadedWindowCount() const {
    return 1 + int32_t(mdiArea_->subWindowList().size());
}

MenuStateInput MDIMain::CurrentMenuInput() const {
    MenuStateInput in = CurrentMenuStateInput();
    // The PDF printer is always one of them. The printing system is not asked here, on the
    // way of every key and click: the menus read what the last print dialog found.
    in.printerCount = PrinterPort::KnownPrinterCount();
    in.loadedWindowCount = LoadedWindowCount();
    QMdiSubWindow* active = mdiArea_->activeSubWindow();
    in.hasActiveChild = active != nullptr;
    in.activeChildMinimised = active && active->isMinimized();
    in.activeChildIsGraph = active && active->widget() && active->widget()->objectName() == "GraphForm";
    in.graphWindows = bool(WindowFactories().graph);
    in.tableWindows = bool(WindowFactories().table);
    return in;
}

std::set<QAction*> MDIMain::ApplyChanges(const MenuChanges& changes) {
    std::set<QAction*> touched;
    for (const MenuChange& change : changes) {
        QAction* item = Item(change.item);
        if (!item) continue;
        switch (change.property) {
            case MenuProperty::Enabled:
                item->setEnabled(change.value);
                touched.insert(item);
                break;
            case MenuProperty::Checked:
                item->setChecked(change.value);
                break;
            case MenuProperty::Visible:
                item->setVisible(change.value);
                break;
        }
    }
    return touched;
}

namespace {

// While a long task runs, every item but File > Exit is held off, by its menu or by any key;
// each is marked, to be given back once the task has ended.
void HoldForTask(QMenu* menu, QAction* exit) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || a == exit) continue;
        if (a->isEnabled()) {
            a->setProperty("heldByTask", true);
            a->setEnabled(false);
        }
        if (a->menu()) HoldForTask(a->menu(), exit);
    }
}

}  // namespace

void MDIMain::ApplyPopupState(const std::string& popup, std::initializer_list<const char*> commandItems) {
    ApplyChanges(MenuState(popup, CurrentMenuInput()));
    // An item whose command nobody registered cannot be chosen, as in the menus.
    for (const char* item : commandItems)
        if (QAction* a = Item(item)) a->setEnabled(ItemOffered(item));
    if (onlyExit_) HoldForTask(Menu(popup), Item("mnuFileExit"));
}

void MDIMain::ApplyMenuState(const std::string& menu) {
    const std::set<QAction*> touched = ApplyChanges(MenuState(menu, CurrentMenuInput()));
    // Commands that no part of the program carries out yet cannot be chosen, nor a submenu
    // none of whose items has its command; an item the state rules leave alone is enabled
    // again once its command is there, or once the long task that held it off has ended.
    auto mark = [&touched](QAction* a, bool available) {
        if (!available) {
            a->setEnabled(false);
            a->setProperty("noCommand", true);
            return;
        }
        bool held = false;
        for (const char* why : {"noCommand", "heldByTask"})
            if (a->property(why).toBool()) {
                a->setProperty(why, false);
                held = true;
            }
        if (held && !touched.count(a)) a->setEnabled(true);
    };
    // True when some item of the menu has its command.
    std::function<bool(QMenu*)> apply = [&](QMenu* current) {
        bool any = false;
        for (QAction* a : current->actions()) {
            if (a->isSeparator()) continue;
            if (a->menu()) {
                const bool available = apply(a->menu());
                mark(a, available);
                any = any || available;
                continue;
            }
            std::string name = FromQ(a->objectName());
            // The window list's items and the toolbar switches are the window's own.
            const bool available =
                name.empty() || name.rfind("mnuViewToolbarView", 0) == 0 || CommandAvailable(name);
            mark(a, available);
            any = any || available;
        }
        return any;
    };
    apply(Menu(menu));
    if (onlyExit_) HoldForTask(Menu(menu), Item("mnuFileExit"));
}

void MDIMain::OfferOnlyExit(bool on) {
    if (on == onlyExit_) return;
    onlyExit_ = on;
    QMenu* file = Menu("mnuFile");
    if (!on) {
        for (const auto& [menu, enabled] : menusBefore_)
            if (menu) menu->setEnabled(enabled);
        menusBefore_.clear();
        menuBar()->setEnabled(menuBarEnabledBefore_);
        // The items as the state now has them, the task's end included.
        RenewMenuState();
        return;
    }
    menuBarEnabledBefore_ = menuBar()->isEnabled();
    // The menus themselves are disabled, which their titles follow whatever the bar does.
    menuBar()->setEnabled(true);
    for (QAction* top : menuBar()->actions())
        if (top->menu() && top->menu() != file) {
            menusBefore_.emplace_back(top->menu(), top->menu()->isEnabled());
            top->menu()->setEnabled(false);
        }
    RenewMenuState();
}

bool MDIMain::ItemOffered(const std::string& name) const {
    if (onlyExit_) return name == "mnuFileExit";
    const QAction* item = FindItem(name);
    if (!item && name.rfind("mnuFileArray", 0) != 0) return false;
    const MenuStateInput in = CurrentMenuInput();
    // The item's own rule and those of the submenus it lies in; the last change a menu's
    // rules make to an item is the one they leave.
    auto ruled = [this, &in](const std::string& item) {
        std::optional<bool> enabled;
        for (const auto& [menu, widget] : menus_)
            for (const MenuChange& c : MenuState(menu, in))
                if (c.item == item && c.property == MenuProperty::Enabled) enabled = c.value;
        return enabled.value_or(true);
    };
    if (!ruled(name) || !CommandAvailable(name)) return false;
    for (const QObject* up = item ? item->parent() : nullptr; up; up = up->parent())
        if (const auto* menu = qobject_cast<const QMenu*>(up)) {
            const std::string owner = FromQ(menu->objectName());
            if (menus_.count(owner) && FindItem(owner) && !ruled(owner)) return false;
        }
    return true;
}

void MDIMain::UpdateToolbar_Click() {
    RenewMenuState();
}

void MDIMain::RenewMenuState() {
    renewPending_ = false;
    for (const auto& [name, menu] : menus_)
        if (menu && menuBar()->actions().contains(menu->menuAction())) ApplyMenuState(name);
    UpdateToolbarButtons();
}

void MDIMain::RenewMenuStateSoon() {
    if (renewPending_) return;
    renewPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (renewPending_) RenewMenuState();
    });
}

// The open windows after the Window menu's own items; choosing one activates it.
void MDIMain::FillWindowList() {
    QMenu* window = Menu("mnuWindow");
    bool after = false;
    for (QAction* a : window->actions()) {
        if (after) {
            window->removeAction(a);
            a->deleteLater();
        }
        if (a == windowListSeparator_) after = true;
    }
    const auto windows = mdiArea_->subWindowList();
    windowListSeparator_->setVisible(!windows.isEmpty());
    int n = 0;
    for (QMdiSubWindow* sub : windows) {
        QAction* a = window->addAction(QString("&%1 %2").arg(++n).arg(sub->windowTitle()));
        a->setCheckable(true);
        a->setChecked(sub == mdiArea_->activeSubWindow());
        QPointer<QMdiSubWindow> guarded(sub);
        connect(a, &QAction::triggered, this, [this, guarded] {
            if (guarded) mdiArea_->setActiveSubWindow(guarded);
        });
    }
}

}  // namespace pelmo
