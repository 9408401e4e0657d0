// The main window's four toolbars in one strip: their buttons built, shown and placed as
// the View menu's switches say, enabled by the project's state, and what each button runs.
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <algorithm>
#include <array>

#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/qt/window_utils.h"
#include "platform/fs.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/add_ins.h"
#include "shell/qt/about_form.h"
#include "shell/qt/command_gate.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {

// Toolbar buttons: toolbar, key, image, tooltip id, check button, and the command it runs.
struct Button {
    // Has to be one of kToolbarNames, because BuildToolbars makes the bars from that list and then
    // looks each one up by this name.
    const char* toolbar;
    // Null marks a separator, whose other fields except the toolbar go unread. A key has to be
    // unique across all four toolbars, since buttons_ and ButtonCommand look it up without the
    // toolbar.
    const char* key;
    QStyle::StandardPixmap image;
    int32_t tooltip;
    bool check;
    // ToolbarButtonClick handles fileOpen, fileSave, fileClose and About itself and hands any
    // other name to RunCommand. ButtonOffered also uses the name to find the menu item that goes
    // with the button.
    const char* command;
};
// Entries appear on their bar in this order. The first entry of tlbZoom, tlbToolbox and tlbResults
// must stay a separator: ShowToolbars shows or hides the first action of those bars, and a button
// put ahead of it would vanish in its place.
const Button kButtons[] = {
    {"tlbStandard", "Open", QStyle::SP_DialogOpenButton, 1940, false, "fileOpen"},
    {"tlbStandard", "Save", QStyle::SP_DialogSaveButton, 1941, false, "fileSave"},
    {"tlbStandard", "Close", QStyle::SP_DialogCloseButton, 1951, false, "fileClose"},
    {"tlbStandard", nullptr, QStyle::SP_CustomBase, 0, false, nullptr},
    {"tlbStandard", "Print", QStyle::SP_FileIcon, 1942, false, "mnuFilePrint"},
    {"tlbStandard", nullptr, QStyle::SP_CustomBase, 0, false, nullptr},
    {"tlbStandard", "Copy", QStyle::SP_FileLinkIcon, 1943, false, "mnuEditCopy"},
    {"tlbStandard", nullptr, QStyle::SP_CustomBase, 0, false, nullptr},
    {"tlbStandard", "About", QStyle::SP_MessageBoxQuestion, 1944, false, "About"},
    {"tlbZoom", nullptr, QStyle::SP_CustomBase, 0, false, nullptr},
    {"tlbZoom", "Select", QStyle::SP_DialogApplyButton, 1952, true, "Select"},
    {"tlbZoom", "ZoomIn", QStyle::SP_ArrowUp, 1945, false, "mnuViewZoomIn"},
    {"tlbZoom", "ZoomOut", QStyle::SP_ArrowDown, 1946, false, "mnuViewZoomOut"},
    {"tlbZoom", "ZoomAll", QStyle::SP_TitleBarMaxButton, 1947, false, "mnuViewRedraw"},
    {"tlbZoom", nullptr, QStyle::SP_CustomBase, 0, false, nullptr},
    {"tlbZoom", "RefreshMap", QStyle::SP_BrowserReload, 1948, false, "mnuViewClear"},
    {"tlbZoom", "ShowLocation", QStyle::SP_DirHomeIcon, 1938, true, "ShowLocation"},
    {"tlbToolbox", nullptr, QStyle::SP_CustomBase, 0, false, nullptr},
    {"tlbToolbox", "AddNode", QStyle::SP_FileDialogNewFolder, 1930, false, "mnuEditNodeAdd"},
    {"tlbToolbox", "MoveNode", QStyle::SP_ArrowRight, 1931, false, "mnuEditNodeMove"},
    {"tlbToolbox", nullptr, QStyle::SP_CustomBase, 0, false, nullptr},
    {"tlbToolbox", "AddLink", QStyle::SP_CommandLink, 1932, false, "mnuEditLinkAdd"},
    {"tlbToolbox", nullptr, QStyle::SP_CustomBase, 0, false, nullptr},
    {"tlbToolbox", "Calculate", QStyle::SP_MediaPlay, 667, false, "mnuCalcStandard"},
    {"tlbResults", nullptr, QStyle::SP_CustomBase, 0, false, nullptr},
    {"tlbResults", "Information", QStyle::SP_MessageBoxInformation, 1672, false, "mnuReportSummary"},
    {"tlbResults", nullptr, QStyle::SP_CustomBase, 0, false, nullptr},
};
// The position here is the index used for the mnuViewToolbarView items, the check marks and the
// layout arrays, so index 2 is tlbToolbox, mnuViewToolbarView2 and layout.left[2]. Reordering the
// names would give a bar another bar's switch.
const char* const kToolbarNames[4] = {"tlbStandard", "tlbZoom", "tlbToolbox", "tlbResults"};

// Separators are passed over before the comparison, since a null key must not be compared with a
// string. A key that is not in the table gives an empty command.
std::string ButtonCommand(const std::string& key) {
    for (const Button& b : kButtons)
        if (b.key && key == b.key) return b.command;
    return "";
}

}  // namespace

// Has to run before the tooltips are set or the toolbars shown, as both work on the maps filled
// here. picTimeScroll_ must exist by then, because it is put on the results bar at the end.
void MDIMain::BuildToolbars() {
    strip_ = new QToolBar(this);
    strip_->setObjectName("picTlbStrip");
    strip_->setMovable(false);
    strip_->setFloatable(false);
    // Qt's main window offers a context menu that toggles its toolbars. Hiding this action and
    // turning that menu off leaves the strip's visibility to ShowToolbars.
    strip_->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    picTlb_ = new QWidget(strip_);
    picTlb_->setObjectName("picTlb");
    strip_->addWidget(picTlb_);
    addToolBar(Qt::TopToolBarArea, strip_);
    for (const char* name : kToolbarNames) {
        // The bars are children of a plain widget without a layout, not toolbars of the main
        // window, so Qt does not arrange them. ShowToolbars gives each its position and size.
        auto* bar = new QToolBar(picTlb_);
        bar->setObjectName(name);
        bar->setMovable(false);
        bar->setIconSize(QSize(16, 16));
        toolbars_[name] = bar;
    }
    for (const Button& b : kButtons) {
        QToolBar* bar = toolbars_[b.toolbar];
        if (!b.key) {
            bar->addSeparator();
            continue;
        }
        // The action gets no text, so its tooltip is what names it, also in the message about a
        // failed command.
        QAction* button = bar->addAction(style()->standardIcon(b.image), QString());
        button->setObjectName(b.key);
        button->setCheckable(b.check);
        buttons_[b.key] = button;
        std::string key = b.key, toolbar = b.toolbar;
        // triggered comes from a click and not from setChecked, so code can set the mark of a
        // check button without running its command.
        connect(button, &QAction::triggered, this,
                [this, toolbar, key] { ToolbarButtonClick(toolbar, key); });
    }
    // The time bar lies on the results toolbar in the place of its placeholder.
    toolbars_["tlbResults"]->addWidget(picTimeScroll_);
    picTimeScroll_->setVisible(false);
}

// The toolbar tooltips by the ids in the buttons' tags. Only the toolbars are renewed here:
// the child windows carry tags of their own (their slot numbers).
void MDIMain::SetToolbarTooltips() {
    for (const Button& b : kButtons) {
        if (!b.key) continue;
        SetTag(buttons_[b.key], std::to_string(b.tooltip));
        buttons_[b.key]->setToolTip(TipText(b.tooltip));
    }
}

// Without stored settings the check marks stay as they are. Only the marks are set here;
// ShowToolbars turns them into visible bars.
void MDIMain::InitToolbar() {
    std::optional<ToolbarChecks> checks = ReadToolbarSettings();
    if (!checks) return;
    for (int i = 0; i < 4; ++i)
        Item("mnuViewToolbarView" + std::to_string(i))->setChecked(checks->toolbar[std::size_t(i)]);
    Item("mnuViewStatusbar")->setChecked(checks->statusBar);
}

// The View menu's check marks themselves hold the state, so the layout is computed from what the
// menu shows at the moment of the call.
ToolbarChecks MDIMain::CurrentToolbarChecks() const {
    ToolbarChecks checks;
    for (int i = 0; i < 4; ++i)
        checks.toolbar[std::size_t(i)] = Item("mnuViewToolbarView" + std::to_string(i))->isChecked();
    checks.statusBar = Item("mnuViewStatusbar")->isChecked();
    return checks;
}

// Works in two passes, because the separators must be settled before the bars can be measured, and
// the positions need the measured widths. The first layout is computed with zero widths and serves
// only for the separators.
void MDIMain::ShowToolbars() {
    int32_t status = AppObject().Status;
    // The leading separators follow which toolbars show; each toolbar is measured with its
    // own separator shown or hidden, so that no button falls off its end.
    ToolbarLayout layout = ComputeToolbarLayout(CurrentToolbarChecks(), status, {});
    // Gives the leading separator, which is the first action by the order of kButtons, or null for
    // a bar without actions.
    auto firstSeparator = [](QToolBar* bar) {
        return bar->actions().isEmpty() ? nullptr : bar->actions().first();
    };
    if (QAction* s = firstSeparator(toolbars_["tlbZoom"])) s->setVisible(layout.zoomSeparator);
    if (QAction* s = firstSeparator(toolbars_["tlbToolbox"])) s->setVisible(layout.toolboxSeparator);
    if (QAction* s = firstSeparator(toolbars_["tlbResults"])) s->setVisible(layout.resultsSeparator);
    std::array<int32_t, 4> widths{};
    for (int i = 0; i < 4; ++i) {
        QToolBar* bar = toolbars_[kToolbarNames[i]];
        bar->adjustSize();
        widths[std::size_t(i)] = bar->sizeHint().width();
    }
    // The same switches and status as before, now with real widths, so that the left edges can be
    // used.
    layout = ComputeToolbarLayout(CurrentToolbarChecks(), status, widths);
    int32_t height = 0;
    for (int i = 0; i < 4; ++i) {
        Item("mnuViewToolbarView" + std::to_string(i))->setVisible(layout.itemVisible[std::size_t(i)]);
        QToolBar* bar = toolbars_[kToolbarNames[i]];
        bar->setVisible(layout.shown[std::size_t(i)]);
        if (layout.shown[std::size_t(i)]) {
            bar->setGeometry(layout.left[std::size_t(i)], 0, widths[std::size_t(i)],
                             bar->sizeHint().height());
            height = std::max(height, bar->sizeHint().height());
        }
    }
    // The strip must reach the right edge of the furthest bar shown. With bars at 0, 200 wide, and
    // at 200, 100 wide, right becomes 300.
    int32_t right = 0;
    for (int i = 0; i < 4; ++i)
        if (layout.shown[std::size_t(i)])
            right = std::max(right, layout.left[std::size_t(i)] + widths[std::size_t(i)]);
    // With no bar shown both measures are 0, and the widget then keeps a size of 1 by 1. The size
    // is fixed by hand because picTlb_ has no layout to work it out.
    picTlb_->setFixedSize(std::max(right, 1), std::max(height, 1));
    strip_->setVisible(layout.stripVisible);
    // Comes after the bars are shown or hidden, since ButtonOffered refuses a button whose bar is
    // hidden.
    UpdateToolbarButtons();
    statusBar_->setVisible(layout.statusBar);
    if (status != 0) RunCommand("FitMapWindow");
}

// The tests run from the general to the particular: the window's own state, the bar, whether
// anything can run the command, the project's rules, and last the menu item. The same answer
// enables the button and is asked again when it is clicked.
bool MDIMain::ButtonOffered(const std::string& key) const {
    if (onlyExit_) return false;
    // A button of a toolbar that does not show is not there to click.
    if (auto button = buttons_.find(key); button != buttons_.end())
        for (const auto& [name, bar] : toolbars_)
            if (bar->isHidden() && bar->actions().contains(button->second)) return false;
    const std::string command = ButtonCommand(key);
    const bool available = command == "About" || (command == "fileOpen" && Shell().fileOpen) ||
                           (command == "fileSave" && Shell().fileSave) ||
                           (command == "fileClose" && Shell().fileClose) || HasCommand(command);
    if (!available) return false;
    clsPelmo& app = AppObject();
    const std::string& path = app.Files().Path();
    // An empty path means no file test, and the report counts as absent.
    const bool reportExists = !path.empty() && FileExists(JoinPath(path, "$"));
    // A rule found for the key decides at once, so the menu item is not asked even when the rule
    // says yes.
    for (const auto& [button, enabled] : ToolbarButtonStates(app.Status, ProjectLockedByOther, reportExists))
        if (button == key) return enabled;
    // A button the rules leave alone runs what its menu item runs, when that is offered.
    return !FindItem(command) || ItemOffered(command);
}

void MDIMain::UpdateToolbarButtons() {
    for (const auto& [key, button] : buttons_) button->setEnabled(ButtonOffered(key));
    UpdateAddInMenu();
}

void MDIMain::UpdateAddInMenu() {
    if (QAction* reliability = Item("mnuReliability")) reliability->setVisible(ReliabilityAddInEnabled());
}

void MDIMain::mnuViewToolbarView_Click(int) {
    // The click has inverted the check mark already.
    ShowToolbars();
}

// The click is tested again because the state may have changed since the button was last enabled.
// A refused click runs nothing and only renews the menu state.
void MDIMain::ToolbarButtonClick(const std::string& toolbar, const std::string& key) {
    if (RefusedWhileHeldOff()) return;
    if (!ButtonOffered(key)) return RenewMenuState();
    // Lives to the end of the method, so it also spans SayWhatWaits and the renewal of the menu
    // state, not just the command.
    const CommandAtWork atWork;
    std::string command = ButtonCommand(key);
    if (toolbar == "tlbToolbox") EndMapAction();
    if (command == "fileOpen") {
        OpenFileGiven = false;
        if (Shell().fileOpen) Shell().fileOpen();
    } else if (command == "fileSave") {
        if (Shell().fileSave) Shell().fileSave();
    } else if (command == "fileClose") {
        if (Shell().fileClose) Shell().fileClose();
    } else if (command == "About") {
        ShowAboutWindow(this);
    } else {
        RunCommand(command);
    }
    // These steps follow whichever branch ran, and the menu state is renewed last so that it takes
    // in what the command and the steps before it changed.
    SayWhatWaits();
    RunCommand("MapPointerFollows");
    RenewMenuState();
}

}  // namespace pelmo
