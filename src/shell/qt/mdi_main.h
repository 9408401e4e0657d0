#pragma once
// MDIMain: the program's one main window. Child windows (map, editors, graphs, tables,
// reports) open in its multiple-document area. It carries the menus with their captions
// from the string table, the four toolbars in one strip, the status bar with the progress
// indicator, the time bar on the results toolbar and the popup menus that other windows
// raise. Commands whose windows belong to other parts of the program run through the
// shell's command hooks (shell/shell_state.h); an item without its hook is disabled.
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/qt_ui.h"
#include "shell/menu_state.h"
#include "shell/toolbars.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QStatusBar;
class QTimer;
class QToolBar;

namespace pelmo {

// The window whose chart, picture or grid raised the Copy/Paste popup menu.
extern QPointer<QWidget> PopupSourceForm;

class MDIMain : public QMainWindow, public StatusSink {
    Q_OBJECT

public:
    explicit MDIMain(QWidget* parent = nullptr);
    ~MDIMain() override;

    // The load sequence: toolbars, menu texts, program path check, start-up defaults,
    // placement, status text and the command line. False when the program is to end (the
    // program path is too long); the window is then not shown.
    bool MDIForm_Load(const std::string& commandLine);
    // Every menu caption, the chart-parameter popups, the time-unit names and the toolbar
    // tooltips in the current language.
    void MDIInitresources();

    // A menu item or submenu's item by its control name ("mnuFileSave", "mnuEditNode",
    // "mnuViewToolbarView2", "mnuPopNodeChartPar3"). A name the window does not have is a
    // fault of the caller's: std::logic_error naming it, so that a misspelt name cannot
    // pass unnoticed. FindItem gives nullptr instead, for names that come and go (the
    // recent projects, the window list).
    QAction* Item(const std::string& name) const;
    QAction* FindItem(const std::string& name) const;
    // A menu by its name ("mnuFile", "NodePop", "mnuPopupEdit"); std::logic_error for a name
    // that is not one.
    QMenu* Menu(const std::string& name) const;
    // A toolbar ("tlbStandard" ..) and a button of it by key ("Open", "ZoomIn");
    // std::logic_error for a name or key that is not one.
    QToolBar* Toolbar(const std::string& name) const;
    QAction* ToolbarButton(const std::string& key) const;
    // True when the command is an item's or a button's, one a user chooses.
    bool ReachedByUser(const std::string& command) const;

    // The menu-open handlers: apply the menu state of the named top-level menu.
    void ApplyMenuState(const std::string& menu);
    // Renews every item's state (what the hidden UpdateToolbar button did for the File, Edit
    // and View menus).
    void UpdateToolbar_Click();
    void UpdateToolbarState() { UpdateToolbar_Click(); }
    // Applies the state of every top menu and of the toolbar buttons at once. The window
    // renews them whenever what their rules read may have changed: after each of its
    // commands, once the user's input of the moment has been handled (a key, a click in any
    // window), when a window opens or closes in its area, and before a key that is one of its
    // items' shortcuts is matched; so that a key or button never finds an item in a state the
    // program has left.
    void RenewMenuState();
    // The same once the events of the moment have run (several asks, one renewal).
    void RenewMenuStateSoon();
    // Whether the program's state offers the item (a menu item, a popup's item, a recent
    // project) or the toolbar button by its key, by the same rules that set their states:
    // every command of the window asks before it runs, so that no way to it -- a key, a
    // button, an item whose state was not yet renewed -- runs it in a state that rules it
    // out. While a long task runs, File > Exit alone is offered.
    bool ItemOffered(const std::string& name) const;
    bool ButtonOffered(const std::string& key) const;

    // Toolbars.
    void InitToolbar();
    void ShowToolbars();
    void UpdateToolbarButtons();
    void UpdateAddInMenu();
    ToolbarChecks CurrentToolbarChecks() const;
    void mnuViewToolbarView_Click(int index);

    // Exit: asks to save, closes the project windows and writes the settings; returns the
    // answer of the save question (2 when the exit is abandoned).
    int32_t ExitApplication();
    void mnuFileExit_Click();
    // Ends whatever the map window is doing.
    void EndMapAction();

    // Status bar (the sink of the user-interface port).
    void ShowStatusText(const std::string& text, int32_t mode) override;
    void ShowProgress(bool visible, int32_t percent) override;
    std::string StatusText() const;
    bool StatusIconVisible() const;
    bool ProgressVisible() const;
    int32_t ProgressValue() const;
    QStatusBar* StatusBar1() const { return statusBar_; }
    QLabel* lblCoordinates() const { return lblCoordinates_; }
    // A Stop button beside the progress indicator, for a long task the user may end (the
    // calculation, a printing): shown with `stop` as what it does and the tooltip of string
    // `tipId` (0: the calculation's), hidden again without.
    void ShowStopButton(std::function<void()> stop, int32_t tipId = 0);
    // While a long task runs with the main window's controls disabled: the menu bar offers
    // File > Exit alone (on), and everything is as it was before (off).
    void OfferOnlyExit(bool on);
    QPushButton* StopButton() const { return stopButton_; }

    // Popup menus raised by other windows (the hidden buttons of the window).
    void EditPopup_Click();
    void NodePopup_Click();
    void LinkPopup_Click();
    void NodePopupOut_Click();
    void LinkPopupOut_Click();
    // Where the popup menus open; a test sets it to avoid the mouse position.
    // KEEP-UNUSED: tests keep popup menus from opening with it.
    void SetPopupsShown(bool show) { showPopups_ = show; }
    void mnuPopNodeChartPar_Click(int index);
    void mnuPopLinkChartPar_Click(int index);
    void mnuPopupEditCopy_Click();
    void mnuPopupEditPaste_Click();

    // Time bar.
    QWidget* picTimeScroll() const { return picTimeScroll_; }
    QScrollBar* TimeScroll() const { return timeScroll_; }
    QLabel* lblTime() const { return lblTime_; }
    // Range 0 .. the number of steps after the first, value 0; shown when visible.
    void SetTimeBar(int32_t maximum, bool visible);
    void TimeScroll_Change();
    void TimeScroll_Scroll();
    void lblTime_DblClick();

    QMdiArea* MdiArea() const { return mdiArea_; }
    // Windows loaded, the main window included.
    int32_t LoadedWindowCount() const;
    // The state input with the window's own facts added.
    MenuStateInput CurrentMenuInput() const;
    // Sets what the rules say; returns the items whose enabled state they set.
    std::set<QAction*> ApplyChanges(const MenuChanges& changes);
    // A popup's rules as it opens, and its items that run a registered command enabled when
    // it is there.
    void ApplyPopupState(const std::string& popup, std::initializer_list<const char*> commandItems);

    // Text shown for View > Datafile (kept in both languages).
    static constexpr const char* kDatafileCaption = "&Datafile";

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape no window took ends what the map waits for.
    void keyPressEvent(QKeyEvent* event) override;
    // Keeps the items' states with the program's state (see RenewMenuState).
    bool RenewsMenuStateFor(QObject* watched, QEvent* event);

private:
    void SetCaption(const std::string& name, int32_t id);
    // The menu bar (mdi_main_menus.cpp).
    QMenu* AddMenu(QMenu* parent, const std::string& name);
    QAction* AddItem(QMenu* menu, const std::string& name, const char* shortcut = nullptr);
    void AddSeparator(QMenu* menu, const std::string& name);
    void BuildMenus();
    void BuildFileMenu();
    void BuildEditMenu();
    void BuildViewMenu();
    void BuildResultMenus();
    void BuildToolsWindowHelpMenus();
    void FillWindowList();
    // The menu handlers (mdi_main_commands.cpp).
    void ConnectCommands();
    void ConnectItem(const std::string& name, std::function<void()> handler);
    void ConnectFileCommands();
    void ConnectEditCommands();
    void ConnectViewCommands();
    void ConnectResultCommands();
    void ConnectToolsWindowHelpCommands();
    void ConnectPopupCommands();
    bool CommandAvailable(const std::string& item) const;
    void RunItem(const std::string& item);
    void ToolkitToggle(const std::string& item, int32_t step);
    // The toolbars, the status bar, the popups and the time bar (mdi_main_*.cpp).
    void BuildToolbars();
    void SetToolbarTooltips();
    void ToolbarButtonClick(const std::string& toolbar, const std::string& key);
    void BuildStatusBar();
    void BuildPopups();
    void RebuildChartPopups();
    void ShowPopup(QMenu* menu);
    void BuildTimeBar();
    void ReleaseGlobals();
    // The close or File > Exit while a calculation runs (mdi_main_exit.cpp).
    void ExitDuringCalculation();
    // File > Exit or the close box while another long task (a table's print) runs: its question,
    // and Yes stops it and exits once it has ended.
    void ExitDuringTask();
    // Closes the window once the calculation and every long task have ended.
    void ExitOnceTasksEnd();

    QMdiArea* mdiArea_ = nullptr;
    std::map<std::string, QAction*> items_;
    std::map<std::string, QMenu*> menus_;
    std::map<std::string, QToolBar*> toolbars_;
    std::map<std::string, QAction*> buttons_;
    QWidget* picTlb_ = nullptr;
    QToolBar* strip_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* picStatusText_ = nullptr;
    QLabel* lblStatusText_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    std::function<void()> stop_;
    // What OfferOnlyExit changed, to be given back: the enabled state of the menu bar and of
    // each other menu (the items' states follow the program's once the task has ended).
    bool onlyExit_ = false;
    bool menuBarEnabledBefore_ = false;
    std::vector<std::pair<QPointer<QMenu>, bool>> menusBefore_;
    // Polls for the end of the calculation that the exit waits for.
    QTimer* exitAfterRun_ = nullptr;
    QLabel* lblCoordinates_ = nullptr;
    QWidget* picTimeScroll_ = nullptr;
    QScrollBar* timeScroll_ = nullptr;
    QLabel* lblTime_ = nullptr;
    // The step the views show; a step that cannot be read puts the bar back on it.
    int32_t shownStep_ = 0;
    bool checkingStep_ = false;
    QAction* windowListSeparator_ = nullptr;
    bool loaded_ = false;
    bool renewPending_ = false;
    // The key combinations of the items' shortcuts.
    std::set<int> shortcutKeys_;
    bool exitDone_ = false;
    bool showPopups_ = true;
};

// The main window while it exists; nullptr before it is made and after it is gone.
MDIMain* MainWindow();

// The main window's caption becomes the application's display name.
void SetMainCaption();

// Connects the shell to the project operations (clearing the model sets the unit captions,
// statistic names and caption and closes the report, table and graph windows) and the
// clearing of the model to the shell's start-up defaults. Hooks already set are kept.
void InstallShellHooks();

}  // namespace pelmo
