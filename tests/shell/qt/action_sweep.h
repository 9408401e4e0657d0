#pragma once
// The parts of the action sweep (test_action_sweep.cpp): the program's states, the routes by
// which a user reaches each action of the main window (taken from the window itself), the
// ways every dialog is answered, the check that the actions' enabled states are those of the
// state, and the files each command may change.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/QTest>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/qt/qtext.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"
#include "support/test_env.h"
#include "action_table.h"

namespace pelmo::test {

enum class SweepState {
    kNoProject,
    kProject,
    kProjectChanged,
    kResults,
    kResultsClosed,
    kStartedOnOut,
    kReadOnly,
    kRunGoingOn,
    kMapClosedByKey,
    kMapClosedByBox
};

// The state's column of the table (action_table.h).
inline char Column(SweepState state) {
    return kTableColumns[int(state)];
}

inline std::string StateName(SweepState state) {
    switch (state) {
        case SweepState::kNoProject:
            return "NoProject";
        case SweepState::kProject:
            return "Project";
        case SweepState::kProjectChanged:
            return "ProjectChanged";
        case SweepState::kResults:
            return "Results";
        case SweepState::kResultsClosed:
            return "ResultsAfterFileClose";
        case SweepState::kStartedOnOut:
            return "StartedOnResultsFile";
        case SweepState::kReadOnly:
            return "ReadOnlyProject";
        case SweepState::kRunGoingOn:
            return "RunGoingOn";
        case SweepState::kMapClosedByKey:
            return "MapClosedByItsKey";
        case SweepState::kMapClosedByBox:
            return "MapClosedByItsCloseBox";
    }
    return "?";
}

// The program is in the state it was brought into.
inline bool StateHolds(SweepState state) {
    const int32_t status = AppObject().Status;
    switch (state) {
        case SweepState::kNoProject:
        case SweepState::kResultsClosed:
        case SweepState::kMapClosedByKey:
        case SweepState::kMapClosedByBox:
            return status == 0;
        case SweepState::kProject:
        case SweepState::kRunGoingOn:
            return status == 1 && !ProjectModified && !ProjectLockedByOther;
        case SweepState::kProjectChanged:
            return status == 1 && ProjectModified;
        case SweepState::kResults:
        case SweepState::kStartedOnOut:
            return status == 2;
        case SweepState::kReadOnly:
            return status == 1 && ProjectLockedByOther;
    }
    return false;
}

enum class Answer { kDefault, kOk, kCancel };

inline std::string AnswerName(Answer answer) {
    return answer == Answer::kDefault ? "default" : answer == Answer::kOk ? "OK" : "Cancel";
}

// A text without the "&" of its access key.
inline std::string Plain(const QString& text) {
    QString t = text;
    t.remove('&');
    return FromQ(t.trimmed());
}

// The dialog's own OK: a button so named or captioned, a button box's, else its default.
inline QAbstractButton* OkButton(QDialog* d) {
    for (QAbstractButton* b : d->findChildren<QAbstractButton*>()) {
        const std::string name = FromQ(b->objectName());
        if ((name == "OK" || name == "cmdOK" || name == "OKButton" || Plain(b->text()) == "OK") &&
            b->isVisible())
            return b;
    }
    for (QDialogButtonBox* box : d->findChildren<QDialogButtonBox*>())
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) return ok;
    for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->isDefault() && b->isVisible()) return b;
    return nullptr;
}

// Answers a dialog one way, keeping a message box's text in `told`: its default (Enter, or
// Escape where it has no default), its OK (Yes, OK, Open with the name it offers), its Cancel
// (Escape: Cancel, No where there is no Cancel). A dialog that refuses its OK is cancelled.
inline void AnswerDialog(QDialog* d, Answer answer, std::vector<std::string>& told) {
    if (auto* box = qobject_cast<QMessageBox*>(d)) {
        told.push_back(FromQ(box->text()));
        QAbstractButton* pick = nullptr;
        if (answer == Answer::kDefault)
            pick = box->defaultButton() ? box->defaultButton() : box->escapeButton();
        for (QAbstractButton* b : box->buttons()) {
            const QMessageBox::ButtonRole role = box->buttonRole(b);
            if (answer == Answer::kOk && !pick &&
                (role == QMessageBox::YesRole || role == QMessageBox::AcceptRole))
                pick = b;
            if (answer == Answer::kCancel && !pick && role == QMessageBox::RejectRole) pick = b;
        }
        if (answer == Answer::kCancel && !pick) pick = box->escapeButton();
        if (pick)
            pick->click();
        else
            d->reject();
        return;
    }
    if (auto* files = qobject_cast<QFileDialog*>(d)) {
        const QString chosen = files->selectedFiles().value(0);
        if (answer == Answer::kOk && !chosen.isEmpty() && !QFileInfo(chosen).isDir())
            static_cast<QDialog*>(files)->done(QDialog::Accepted);
        else
            d->reject();
        return;
    }
    if (answer != Answer::kOk) return d->reject();
    QPointer<QDialog> guarded(d);
    if (QAbstractButton* ok = OkButton(d); ok && ok->isEnabled())
        ok->click();
    else
        d->accept();
    if (guarded && guarded->isVisible()) guarded->reject();
}

// The ways to an action. kForced, kShortcut of a refused action and kCommand go past its
// state: a disabled item or button made to trigger, its key pressed, its command run without
// its item (as any other part of the program may run it).
enum class RouteKind { kMenu, kShortcut, kToolbar, kPopup, kForced, kWindowMenu, kCloseBox, kCommand };

// One way to an action: the menus opened on the way (from the menu bar, or the popup and its
// submenus), the toolbar, or the key.
struct Route {
    RouteKind kind = RouteKind::kMenu;
    std::string name;                // the action's object name
    std::vector<std::string> menus;  // the menus opened on the way, outermost first
    std::string toolbar;
    QAction* action = nullptr;  // bound to the window of the moment
    std::string window;         // a document window's own (its system menu, its close box)
    QMdiSubWindow* sub = nullptr;
};

inline std::string RouteName(const Route& r) {
    std::string path;
    for (const std::string& m : r.menus) path += m + " > ";
    switch (r.kind) {
        case RouteKind::kMenu:
            return "menu " + path + r.name;
        case RouteKind::kShortcut:
            return "key " + FromQ(r.action ? r.action->shortcut().toString() : QString()) + " (" + r.name +
                   ")";
        case RouteKind::kToolbar:
            return "button " + r.toolbar + " > " + r.name;
        case RouteKind::kPopup:
            return "popup " + path + r.name;
        case RouteKind::kForced:
            return "forced " + path + r.name;
        case RouteKind::kWindowMenu:
            return "window " + r.window + " > " + r.name;
        case RouteKind::kCloseBox:
            return "close box of " + r.window;
        case RouteKind::kCommand:
            return "command " + r.name;
    }
    return r.name;
}

// The action's name in the table: its own, or its window's and its text for a document
// window's own item.
inline std::string TableName(const Route& r) {
    return r.window.empty() ? r.name : r.window + ":" + r.name;
}

// The popup menus other windows raise through the main window, with what raises each.
inline const std::map<std::string, void (MDIMain::*)()>& PopupRaisers() {
    static const std::map<std::string, void (MDIMain::*)()> raisers = {
        {"NodePop", &MDIMain::NodePopup_Click},       {"LinkPop", &MDIMain::LinkPopup_Click},
        {"NodePopOut", &MDIMain::NodePopupOut_Click}, {"LinkPopOut", &MDIMain::LinkPopupOut_Click},
        {"mnuPopupEdit", &MDIMain::EditPopup_Click},
    };
    return raisers;
}

// Every item of a menu and its submenus, with the menus on the way.
inline void WalkMenu(QMenu* menu, std::vector<std::string> path, RouteKind kind, std::vector<Route>& out) {
    path.push_back(FromQ(menu->objectName()));
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        if (a->menu()) {
            WalkMenu(a->menu(), path, kind, out);
            continue;
        }
        const std::string name = FromQ(a->objectName());
        if (name.empty()) continue;  // the Window menu's list of windows
        out.push_back({kind, name, path, "", a, "", nullptr});
        out.push_back({RouteKind::kForced, name, path, "", a, "", nullptr});
        if (!a->shortcut().isEmpty()) out.push_back({RouteKind::kShortcut, name, path, "", a, "", nullptr});
        if (HasCommand(name)) out.push_back({RouteKind::kCommand, name, path, "", a, "", nullptr});
    }
}

// Every route to every action of the window: its menus, their keys, its toolbars' buttons,
// its popups, and each of these forced.
inline std::vector<Route> RoutesOf(MDIMain& main) {
    std::vector<Route> routes;
    for (QAction* top : main.menuBar()->actions())
        if (top->menu()) WalkMenu(top->menu(), {}, RouteKind::kMenu, routes);
    for (QMenu* popup : main.findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(PopupRaisers().count(FromQ(popup->objectName()))) << FromQ(popup->objectName());
        WalkMenu(popup, {}, RouteKind::kPopup, routes);
    }
    for (QToolBar* bar : main.findChildren<QToolBar*>()) {
        if (bar->objectName() == "picTlbStrip") continue;
        for (QAction* a : bar->actions()) {
            const std::string name = FromQ(a->objectName());
            if (a->isSeparator() || name.empty() || !qobject_cast<QToolButton*>(bar->widgetForAction(a)))
                continue;
            routes.push_back({RouteKind::kToolbar, name, {}, FromQ(bar->objectName()), a, "", nullptr});
            routes.push_back({RouteKind::kForced, name, {}, FromQ(bar->objectName()), a, "", nullptr});
        }
    }
    // The document windows' own: their system menus, the keys of those, their close boxes.
    for (QMdiSubWindow* sub : main.MdiArea()->subWindowList()) {
        const std::string window = FromQ(sub->widget()->objectName());
        if (QMenu* menu = sub->systemMenu())
            for (QAction* a : menu->actions()) {
                if (a->isSeparator()) continue;
                routes.push_back({RouteKind::kWindowMenu, Plain(a->text()), {}, "", a, window, nullptr});
                if (!a->shortcut().isEmpty())
                    routes.push_back({RouteKind::kShortcut, Plain(a->text()), {}, "", a, window, nullptr});
            }
        routes.push_back({RouteKind::kCloseBox, "close box", {}, "", nullptr, window, nullptr});
    }
    return routes;
}

// The route with its action found again in this window; no action when the window has none.
inline Route Bind(MDIMain& main, Route route) {
    route.action = nullptr;
    route.sub = nullptr;
    if (!route.window.empty()) {
        for (QMdiSubWindow* sub : main.MdiArea()->subWindowList())
            if (sub->widget() && FromQ(sub->widget()->objectName()) == route.window) route.sub = sub;
        if (route.sub && route.sub->systemMenu())
            for (QAction* a : route.sub->systemMenu()->actions())
                if (!a->isSeparator() && Plain(a->text()) == route.name) route.action = a;
        return route;
    }
    if (!route.toolbar.empty()) {
        for (QAction* a : main.Toolbar(route.toolbar)->actions())
            if (FromQ(a->objectName()) == route.name) route.action = a;
        return route;
    }
    QMenu* menu = main.findChild<QMenu*>(ToQ(route.menus.back()));
    if (menu)
        for (QAction* a : menu->actions())
            if (FromQ(a->objectName()) == route.name) route.action = a;
    return route;
}

// What a route did: whether the state offered the action (and the route took it), whether
// the action ran, and whether it was forced past its state.
struct Performed {
    bool offered = false, triggered = false, forced = false;
};

inline void Settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Runs what the user does from the event loop, as a click or a key reaches the program: what
// it throws meets the program's own guard, not the test's.
inline void Dispatch(const std::function<void()>& act) {
    bool done = false;
    QTimer::singleShot(0, qApp, [&done, act] {
        done = true;
        act();
    });
    for (int i = 0; i < 100 && !done; ++i) QCoreApplication::processEvents();
}

// The context a popup is raised in: the first node and link, as a right click leaves it.
inline void SetPopupContext(MDIMain& main) {
    if (NodeCount > 0 && NodeNames.InRange(1)) {
        CurrentNodeIndex = HighlightNodeIndex = 1;
        PopupNodeName = NodeNames(1);
    }
    if (LinkCount > 0 && LinkNames.InRange(1)) {
        CurrentLinkIndex = HighlightLinkIndex = 1;
        PopupLinkName = LinkNames(1);
    }
    PopupSourceForm =
        main.MdiArea()->activeSubWindow() ? main.MdiArea()->activeSubWindow()->widget() : nullptr;
    PopupSourceKind = "Picture";
}

// Opens the route's menus as a user does: a menu bar's menus apply their state as they
// open; a popup is raised by what raises it. False when a menu on the way is not offered.
inline bool OpenMenus(MDIMain& main, const Route& route) {
    if (route.menus.empty()) return true;
    const std::string& first = route.menus.front();
    if (const auto raiser = PopupRaisers().find(first); raiser != PopupRaisers().end()) {
        SetPopupContext(main);
        Dispatch([&main, raise = raiser->second] { (main.*raise)(); });
    }
    for (const std::string& name : route.menus) {
        QMenu* menu = main.findChild<QMenu*>(ToQ(name));
        if (!menu || !menu->isEnabled() || !menu->menuAction()->isEnabled() ||
            !menu->menuAction()->isVisible())
            return false;
        Dispatch([menu] { emit menu->aboutToShow(); });
    }
    return true;
}

// An action made to run past its state, its enabled and shown states given back after.
inline void ForceTrigger(QAction* a, const std::function<void()>& run) {
    const QPointer<QAction> guarded(a);
    const bool enabled = a->isEnabled(), visible = a->isVisible();
    a->setVisible(true);
    a->setEnabled(true);
    Dispatch(run);
    if (guarded) {
        guarded->setVisible(visible);
        guarded->setEnabled(enabled);
    }
}

// Takes the route. A route whose action the table refuses (`offers` false) is forced past
// the state the window gives it: the item or button triggered though disabled, the window's
// own item though disabled, the command run without its item.
inline Performed Perform(MDIMain& main, const Route& route, bool offers) {
    Performed done;
    if (route.kind == RouteKind::kCloseBox) {
        done.offered = true;
        Dispatch([sub = QPointer<QMdiSubWindow>(route.sub)] {
            if (sub) sub->close();
        });
        return done;
    }
    if (route.kind == RouteKind::kCommand) {
        done.offered = done.forced = true;
        Dispatch([name = route.name] { RunCommand(name); });
        return done;
    }
    QAction* a = route.action;
    const QMetaObject::Connection ran =
        QObject::connect(a, &QAction::triggered, [&done] { done.triggered = true; });
    switch (route.kind) {
        case RouteKind::kWindowMenu:
        case RouteKind::kForced:
            if (route.kind == RouteKind::kForced) OpenMenus(main, route);
            done.offered = a->isEnabled() && a->isVisible();
            if (done.offered) {
                Dispatch([a] { a->trigger(); });
            } else if (!offers || route.kind == RouteKind::kForced) {
                done.offered = done.forced = true;
                ForceTrigger(a, [a] { a->trigger(); });
            }
            break;
        case RouteKind::kMenu:
        case RouteKind::kPopup:
            done.offered = OpenMenus(main, route) && a->isEnabled() && a->isVisible();
            if (done.offered) Dispatch([a] { a->trigger(); });
            break;
        case RouteKind::kShortcut: {
            done.offered = a->isEnabled() && a->isVisible() && main.menuBar()->isEnabled();
            for (const std::string& name : route.menus)
                if (QMenu* menu = main.findChild<QMenu*>(ToQ(name)))
                    done.offered = done.offered && menu->isEnabled();
            QApplication::setActiveWindow(&main);
            if (route.sub && route.sub->widget()) route.sub->widget()->setFocus();
            const QKeyCombination key = a->shortcut()[0];
            QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &main;
            QTest::keyClick(focus, key.key(), key.keyboardModifiers());
            break;
        }
        case RouteKind::kToolbar: {
            QToolBar* bar = main.Toolbar(route.toolbar);
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
            done.offered = button && button->isEnabled() && button->isVisible() && bar->isVisible();
            if (done.offered) {
                Dispatch([button] { button->click(); });
            } else if (button && !offers) {
                // Clicked though disabled or on a hidden toolbar.
                done.offered = done.forced = true;
                ForceTrigger(a, [button] { button->click(); });
            }
            break;
        }
        case RouteKind::kCloseBox:
        case RouteKind::kCommand:
            break;
    }
    QObject::disconnect(ran);
    return done;
}

// What each action offers: whether it can be reached and chosen. An item of a menu is
// offered when its menu is, and it is enabled and shown.
using Offers = std::map<std::string, bool>;

inline void OffersInMenu(QMenu* menu, bool reachable, Offers& out) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || a->objectName().isEmpty()) continue;
        const bool offered = reachable && a->isVisible() && a->isEnabled();
        out[FromQ(a->objectName())] = offered;
        if (a->menu()) OffersInMenu(a->menu(), offered && a->menu()->isEnabled(), out);
    }
}

// The main window's toolbars' buttons (not the time player's, a window of its own): offered
// when their toolbar shows and they are enabled and shown.
inline void ButtonOffers(MDIMain& main, Offers& out) {
    for (const char* name : {"tlbStandard", "tlbZoom", "tlbToolbox", "tlbResults"}) {
        QToolBar* bar = main.Toolbar(name);
        for (QAction* a : bar->actions()) {
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
            if (a->isSeparator() || a->objectName().isEmpty() || !button) continue;
            out[FromQ(a->objectName())] = bar->isVisible() && button->isVisible() && button->isEnabled();
        }
    }
}

// What a key or a button finds, no menu opened: each item as its menus and it stand now,
// and the buttons.
inline Offers OffersAsTheyStand(MDIMain& main) {
    Offers out;
    for (QAction* top : main.menuBar()->actions()) {
        QMenu* menu = top->menu();
        if (!menu) continue;
        const bool offered =
            main.menuBar()->isEnabled() && top->isVisible() && top->isEnabled() && menu->isEnabled();
        out[FromQ(menu->objectName())] = offered;
        OffersInMenu(menu, offered, out);
    }
    ButtonOffers(main, out);
    return out;
}

inline void CloseMenus() {
    for (int i = 0; i < 8 && QApplication::activePopupWidget(); ++i) {
        QApplication::activePopupWidget()->close();
        Settle();
    }
}

// What a user meets who opens each menu of the menu bar by a click on its title, and the
// buttons.
inline Offers OffersThroughMenus(MDIMain& main) {
    Offers out;
    QMenuBar* bar = main.menuBar();
    for (QAction* top : bar->actions()) {
        QMenu* menu = top->menu();
        if (!menu) continue;
        bool opened = false;
        if (bar->isEnabled() && top->isVisible() && top->isEnabled()) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
            Settle();
            opened = menu->isVisible();
        }
        out[FromQ(menu->objectName())] = opened && menu->isEnabled();
        OffersInMenu(menu, opened && menu->isEnabled(), out);
        CloseMenus();
    }
    ButtonOffers(main, out);
    return out;
}

// The offers that differ from the table's column, told by name; "" when none.
inline std::string AgainstTable(const Offers& offers, char column) {
    std::string wrong;
    for (const auto& [name, offered] : offers) {
        const std::optional<bool> expected = TableOffers(name, column);
        if (!expected)
            wrong += name + " is not in the table; ";
        else if (*expected != offered)
            wrong += name + (offered ? " is offered, the table refuses it; " : " is refused, the table offers it; ");
    }
    return wrong;
}

// Each file of the folders by its place ("project/TOWN.BAS", "config/..."), with its bytes.
using FolderSnapshot = std::map<std::string, std::string>;

inline void AddToSnapshot(FolderSnapshot& snapshot, const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string label = root == TempRoot() / "home"      ? "home"
                              : root == TempRoot() / "config"  ? "config"
                              : root == TempRoot() / "machine" ? "machine"
                              : root == TempRoot() / "cwd"     ? "cwd"
                                                               : "project";
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string place = label + "/" + fs::relative(it->path(), root, ec).generic_string();
        snapshot[place] = it->is_regular_file(ec) ? ReadFileBytes(it->path()) : std::string("<not a file>");
    }
}

inline std::vector<std::string> ChangedFiles(const FolderSnapshot& before, const FolderSnapshot& after) {
    std::vector<std::string> changed;
    for (const auto& [place, bytes] : after)
        if (auto it = before.find(place); it == before.end() || it->second != bytes) changed.push_back(place);
    for (const auto& [place, bytes] : before)
        if (!after.count(place)) changed.push_back(place);
    return changed;
}

// The files each command names, by its action's name or button's key: what a save writes,
// what a run writes, what the user's settings hold.
inline bool MayChange(const Route& route, Answer answer, const std::string& file) {
    (void)answer;
    // The toolkit's file dialog keeps its own record of the folders it showed.
    if (file == "config/QtProject.conf") return true;
    // The program's record of what it wrote under names of its own picking, whoever writes.
    if (file.ends_with("/.pelmo-own-files")) return true;
    const std::string save =
        "project/"
        "(TOWN\\.(PRO|BAS|XY|PXY|PAT|STF|WQI|BRK|PHF|CON|ini|log)|[A-Z]+\\.BAK|TOWN\\.PRO\\.BAK|~TMP\\.[A-Z]+|TOWN\\.PRO\\."
        "SAVING)";
    const std::string settings = "config/.*|machine/.*|project/TOWN\\.ini";
    const std::string run =
        "project/(QORSIM\\.(INI|RUN)|\\$|\\$\\$|TOWN\\.(OUT|HBI|ini)|P96TMP\\.PRO|[A-Z0-9]+\\.STT|"
        ".*\\.previous|.*\\.part)";
    static const std::map<std::string, std::string> named = {
        {"mnuFileOpen", save + "|" + settings},
        {"Open", save + "|" + settings},
        {"mnuFileClose", save + "|" + settings},
        {"Close", save + "|" + settings},
        {"mnuFileExit", save + "|" + settings},
        {"mnuFileSave", save},
        {"Save", save},
        {"mnuFileSaveAs", save + "|project/.*"},
        {"mnuCalcStandard", save + "|" + run},
        {"Calculate", save + "|" + run},
        {"mnuFileWorkSpaceSave", "project/.*\\.(mci|mco|wci|wco)"},
        {"mnuFilePrint", "project/.*\\.pdf|cwd/.*\\.pdf|home/.*\\.pdf|config/.*"},
        {"Print", "project/.*\\.pdf|cwd/.*\\.pdf|home/.*\\.pdf|config/.*"},
        {"mnuToolsOptions", "config/.*|project/TOWN\\.ini"},
        {"mnuToolsAddins", "config/.*|machine/.*"},
    };
    std::string allowed;
    if (const auto it = named.find(route.name); it != named.end() && route.window.empty())
        allowed = it->second;
    // The map's window closed closes the project.
    if (route.window == "MapForm" && (route.kind == RouteKind::kCloseBox || route.name == "Close"))
        allowed = save + "|" + settings;
    if (route.name.rfind("mnuFileArray", 0) == 0) allowed = save + "|" + settings;
    return !allowed.empty() && std::regex_match(file, std::regex(allowed));
}

struct SweepCounts {
    int runs = 0, starts = 0;
};

}  // namespace pelmo::test
