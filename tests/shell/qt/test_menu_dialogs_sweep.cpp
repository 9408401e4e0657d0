// Every dialog a menu item of the main window opens, the items taken from the menus
// themselves, on the sample's project and on its results:
// - ended by Escape (sent where the keys go, its focus) and by its close box, it closes as
//   Cancel does: it is gone, it says it was not accepted, and nothing is stored -- no file of
//   the project, the user's settings or the machine changes, and the project is no more
//   changed than it was when the dialog came up;
// - a file dialog shows its own title, whatever file dialog came before it: the shared
//   dialog's title is left as a dialog before it might leave it, and no file dialog may show
//   that, nor the toolkit's own "Open" or "Save As" in place of a title of its own.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "action_sweep.h"
#include "file_dialog_routes.h"
#include "model/model_state.h"
#include "platform/common_dialog.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "project_windows_test.h"
#include "support/test_env.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

// Items that end the session or start another program: no dialog of theirs to end.
bool LeftOut(const std::string& item) {
    return item == "mnuFileExit" || item == "mnuFileClose" || item == "mnuEditEditor" ||
           item.rfind("mnuFileArray", 0) == 0;
}

// Every item of the menu bar's menus and their submenus, by name with its menu.
std::vector<std::pair<std::string, std::string>> MenuItems(MDIMain& main) {
    std::vector<Route> routes;
    for (QAction* top : main.menuBar()->actions())
        if (top->menu()) WalkMenu(top->menu(), {}, RouteKind::kMenu, routes);
    std::vector<std::pair<std::string, std::string>> items;
    for (const Route& r : routes)
        if (r.kind == RouteKind::kMenu && !LeftOut(r.name)) items.emplace_back(r.menus.back(), r.name);
    return items;
}

enum class Way { kEscape, kCloseBox };

class MenuDialogsSweepTest : public ProjectWindowsTest {
protected:
    void TearDown() override {
        ModalScript::SetStandingAnswer(nullptr);
        ProjectWindowsTest::TearDown();
    }

    FolderSnapshot Snapshot() const {
        FolderSnapshot s;
        for (const fs::path& root :
             {where_, TempRoot() / "home", TempRoot() / "config", TempRoot() / "machine"})
            AddToSnapshot(s, root);
        return s;
    }

    // The program on a fresh copy of the sample's project, or of its results.
    void Begin(bool results) {
        ModalScript::SetStandingAnswer(nullptr);
        ModalScript::Clear();
        main_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ComDlg() = CommonDialog();
        where_ = results ? CalculatedSample("menudialogs") : SampleCopy("menudialogs");
        StartOn(where_ / (results ? "TOWN.OUT" : "TOWN.PRO"));
        state_ = State();
    }
    std::string State() const {
        return std::to_string(AppObject().Status) + "|" + AppObject().Files().PROfile + "|" +
               AppObject().Files().OUTfile;
    }
    // The item chosen as a user chooses it, its menu opened first; false when not offered.
    bool ChooseItem(const std::string& menu, const std::string& item) {
        QMenu* m = main_->findChild<QMenu*>(ToQ(menu));
        if (!m) return false;
        emit m->aboutToShow();
        QAction* a = nullptr;
        for (QAction* candidate : m->actions())
            if (FromQ(candidate->objectName()) == item) a = candidate;
        if (!a || !a->isEnabled() || !a->isVisible()) return false;
        Dispatch([a] { a->trigger(); });
        Settle();
        return true;
    }
    // The windows a command opened are closed; its map mode ended.
    void Tidy() {
        ModalScript::SetStandingAnswer([](QDialog* d) { d->reject(); });
        main_->EndMapAction();
        for (QMdiSubWindow* sub : main_->MdiArea()->subWindowList())
            if (!sub->widget() || sub->widget()->objectName() != "MapForm") sub->close();
        Settle();
        ModalScript::SetStandingAnswer(nullptr);
        ModalScript::Clear();
    }

    void EndWith(Way way, const std::string& where, bool results);

    fs::path where_;
    std::string state_;
    std::vector<std::string> faults_;
    int dialogs_ = 0;
};

void MenuDialogsSweepTest::EndWith(Way way, const std::string& wayName, bool results) {
    Begin(results);
    for (const auto& [menu, item] : MenuItems(*main_)) {
        if (State() != state_) Begin(results);
        const std::string where = std::string(results ? "results" : "project") + ", " + item + ", " + wayName;
        bool first = true;
        FolderSnapshot atShow;
        bool modifiedAtShow = false;
        std::string dialog;
        bool stayed = false, accepted = false;
        ModalScript::SetStandingAnswer([&](QDialog* d) {
            if (!first) return d->reject();
            first = false;
            ++dialogs_;
            dialog = std::string(d->metaObject()->className()) + " \"" + FromQ(d->windowTitle()) + "\"";
            atShow = Snapshot();
            modifiedAtShow = ProjectModified;
            QPointer<QDialog> guarded(d);
            if (way == Way::kEscape) {
                QWidget* to = d->focusWidget() ? d->focusWidget() : d;
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(to, &press);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
                if (guarded)
                    QApplication::sendEvent(guarded->focusWidget() ? guarded->focusWidget() : d, &release);
            } else {
                d->close();
            }
            stayed = guarded && guarded->isVisible();
            // A message box's result is the button its Escape pressed, the one that declines.
            accepted = guarded && !qobject_cast<QMessageBox*>(d) && guarded->result() == QDialog::Accepted;
            if (stayed) guarded->reject();
        });
        if (!ChooseItem(menu, item)) {
            ModalScript::SetStandingAnswer(nullptr);
            continue;
        }
        Tidy();
        if (first) continue;  // no dialog
        if (stayed) faults_.push_back(where + ": " + dialog + " stayed open");
        if (accepted) faults_.push_back(where + ": " + dialog + " ended as accepted");
        for (const std::string& file : ChangedFiles(atShow, Snapshot()))
            if (file != "config/QtProject.conf")
                faults_.push_back(where + ": " + dialog + " changed " + file);
        if (ProjectModified != modifiedAtShow)
            faults_.push_back(where + ": " + dialog + " left the project changed");
        ProjectModified = modifiedAtShow;
    }
}

TEST_F(MenuDialogsSweepTest, EscapeAndTheCloseBoxEndEveryDialogAsCancel) {
    for (const bool results : {false, true}) {
        EndWith(Way::kEscape, "Escape", results);
        EndWith(Way::kCloseBox, "close box", results);
    }
    std::string faults;
    for (const std::string& f : faults_) faults += f + "\n";
    EXPECT_TRUE(faults_.empty()) << faults_.size() << " faults:\n" << faults;
    // The project's and the results' menus open dialogs of many kinds.
    EXPECT_GT(dialogs_, 60);
    std::printf("%d dialogs ended\n", dialogs_);
}

// The title a dialog before may leave in the shared file dialog.
constexpr const char* kLeftOver = "Title of the dialog before";

// Each dialog on the way to a file dialog taken as a user takes it, the title left as the
// dialog before might leave it before each step; a file dialog's title kept, and it cancelled.
void TitlesOnTheWay(QDialog* d, std::vector<std::string>& titles) {
    if (auto* files = qobject_cast<QFileDialog*>(d)) {
        titles.push_back(FromQ(files->windowTitle()));
        return files->reject();
    }
    if (auto* box = qobject_cast<QMessageBox*>(d)) {
        if (QAbstractButton* b = box->defaultButton()) return b->click();
        return box->reject();
    }
    ComDlg().DialogTitle = kLeftOver;
    TowardsFileDialog(d);
}

TEST_F(MenuDialogsSweepTest, EveryFileDialogShowsItsOwnTitle) {
    int reached = 0;
    for (const bool results : {false, true}) {
        Begin(results);
        std::vector<std::pair<std::string, std::string>> items = MenuItems(*main_);
        // File > Open once more, naming the project, to reach the project dialog's Browse.
        items.emplace_back("mnuFile", "mnuFileOpen+");
        for (const auto& [menu, entry] : items) {
            if (State() != state_) Begin(results);
            const bool named = entry.back() == '+';
            const std::string item = named ? entry.substr(0, entry.size() - 1) : entry;
            std::vector<std::string> titles;
            ComDlg().DialogTitle = kLeftOver;
            ModalScript::SetStandingAnswer([&titles](QDialog* d) { TitlesOnTheWay(d, titles); });
            if (named) ModalScript::PushFileName((where_ / "TOWN.PRO").string());
            const bool chosen = ChooseItem(menu, item);
            ModalScript::SetStandingAnswer(nullptr);
            Tidy();
            if (!chosen) continue;
            const std::string where = std::string(results ? "results" : "project") + ", " + entry;
            for (const std::string& title : titles) {
                ++reached;
                if (title == kLeftOver || title.empty() || title == "Open" || title == "Save As" ||
                    title == "Find Directory")
                    faults_.push_back(where + ": a file dialog titled \"" + title + "\"");
            }
        }
    }
    std::string faults;
    for (const std::string& f : faults_) faults += f + "\n";
    EXPECT_TRUE(faults_.empty()) << faults_.size() << " faults:\n" << faults;
    // File > Open and its project dialog's Browse, Save As, Print, both workspace items,
    // Report > Open, the options' editor, on the project and again on the results.
    EXPECT_GE(reached, 14);
    std::printf("%d file dialogs\n", reached);
}

}  // namespace
}  // namespace pelmo::test
