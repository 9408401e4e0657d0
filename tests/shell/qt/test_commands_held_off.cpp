// One command at a time: every menu item that opens a dialog or a message box on the sample's
// project, with every other way a command arrives while that dialog is open -- a key typed
// before the dialog took the keys (the File menu's "1", its recent project), a menu item, a
// shortcut, the recent list, Ctrl+F4 and the close box of the map, a click on the map, a
// command run by its name -- and the dialog then answered each way (its default, and Escape).
// The judge, written apart from the program's rules: while the dialog is open the project is
// the one the command began on (the same folder and project file, still open, the same map
// window), no other window appeared or went, and the program lives to the end of the command.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "map/qt/map_form.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "shell/project_commands.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/project_windows_test.h"
#include "shell/shell_state.h"

namespace pelmo::test {
namespace {

// What the project is, as a user sees it.
struct Seen {
    int32_t status = 0;
    std::string folder, project;
    QPointer<MapForm> map;
    std::set<QWidget*> windows;
    bool operator==(const Seen& o) const {
        return status == o.status && folder == o.folder && project == o.project && map == o.map &&
               !map.isNull() == !o.map.isNull() && windows == o.windows;
    }
};

std::string Describe(const Seen& s) {
    return "status " + std::to_string(s.status) + ", " + s.folder + "/" + s.project + ", map " +
           (s.map ? "open" : "gone") + ", " + std::to_string(s.windows.size()) + " windows";
}

// A way another command arrives while a dialog is open.
struct Arrival {
    const char* name;
    std::function<void(MDIMain&)> deliver;
};

void SendKey(QWidget* target, int key, Qt::KeyboardModifiers mods, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(target, &release);
}

QMdiSubWindow* MapFrame() {
    MapForm* map = TheMapForm();
    return map ? qobject_cast<QMdiSubWindow*>(map->parentWidget()) : nullptr;
}

// Each arrival as the window system delivers it when it was queued before the dialog showed.
const std::vector<Arrival>& Arrivals() {
    static const std::vector<Arrival> arrivals = {
        {"the File menu's key 1 (the recent project)",
         [](MDIMain& main) {
             QMenu* file = main.Menu("mnuFile");
             emit file->aboutToShow();
             SendKey(file, Qt::Key_1, Qt::NoModifier, "1");
         }},
        {"the recent list's item",
         [](MDIMain& main) {
             emit main.Menu("mnuFile")->aboutToShow();
             if (QAction* recent = main.FindItem("mnuFileArray1")) recent->trigger();
             for (QAction* a : main.Menu("mnuFile")->actions())
                 if (a->objectName() == "mnuFileArray1") a->trigger();
         }},
        {"File > Close chosen",
         [](MDIMain& main) {
             emit main.Menu("mnuFile")->aboutToShow();
             main.Item("mnuFileClose")->trigger();
         }},
        {"the shortcut Ctrl+O (File > Open)",
         [](MDIMain& main) {
             QAction* open = main.Item("mnuFileOpen");
             QShortcutEvent shortcut(open->shortcut(), 0);
             QApplication::sendEvent(open, &shortcut);
         }},
        {"Ctrl+F4 on the map",
         [](MDIMain& main) {
             if (QMdiSubWindow* frame = MapFrame()) main.MdiArea()->setActiveSubWindow(frame);
             if (MapForm* map = TheMapForm()) SendKey(map->Map, Qt::Key_F4, Qt::ControlModifier, {});
         }},
        {"the map's close box",
         [](MDIMain&) {
             if (QMdiSubWindow* frame = MapFrame()) frame->close();
         }},
        {"Edit > Data run by its name, as another part of the program runs it",
         [](MDIMain&) { RunCommand("mnuEditData"); }},
        {"File > Exit chosen",
         [](MDIMain& main) {
             emit main.Menu("mnuFile")->aboutToShow();
             main.Item("mnuFileExit")->trigger();
         }},
        {"a click on the map",
         [](MDIMain&) {
             MapForm* map = TheMapForm();
             if (!map) return;
             const QPointF p(map->Map->width() / 2.0, map->Map->height() / 2.0);
             for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                 QMouseEvent e(type, p, map->Map->mapToGlobal(p), Qt::LeftButton,
                               type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                               Qt::NoModifier);
                 QApplication::sendEvent(map->Map, &e);
             }
         }},
    };
    return arrivals;
}

// The answers a dialog is given once the arrival has come: its default (a message box's
// default button, a form's default or OK button) and Escape.
enum class Answer { kDefault, kEscape };

void AnswerDialog(QDialog* d, Answer answer) {
    if (answer == Answer::kEscape) return d->reject();
    if (auto* box = qobject_cast<QMessageBox*>(d)) {
        if (QAbstractButton* b = box->defaultButton()) return b->click();
        if (QAbstractButton* b = box->escapeButton()) return b->click();
        return d->reject();
    }
    for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->isVisible() && b->isEnabled() && b->isDefault()) return b->click();
    d->reject();
}

void EndWhenStillOpen(QDialog* dialog) {
    const QPointer<QDialog> d(dialog);
    QTimer::singleShot(20, dialog, [d] {
        if (!d || !d->isVisible()) return;
        d->reject();
        if (d && d->isVisible()) d->done(QDialog::Rejected);
        if (d) EndWhenStillOpen(d);
    });
}

class CommandsHeldOffTest : public ProjectWindowsTest {
protected:
    void SetUp() override {
        ProjectWindowsTest::SetUp();
        other_ = SampleCopy("other");
    }

    // The workbench on the sample, with another project of the same name first in the
    // recent list (key 1 opens it).
    void Start() {
        main_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ModalScript::Clear();
        StartOn(other_ / "TOWN.PRO");
        ASSERT_TRUE(main_);
        OpenThroughMenu(dir_ / "TOWN.PRO");
        ModalScript::Clear();
        ASSERT_EQ(AppObject().Status, 1);
        ASSERT_EQ(AppObject().Files().Path(), (dir_ / "").string());
        ProjectModified = false;
    }

    Seen Now() const {
        Seen s;
        s.status = AppObject().Status;
        s.folder = AppObject().Files().Path();
        s.project = AppObject().Files().PROfile;
        s.map = TheMapForm();
        for (QMdiSubWindow* sub : main_->MdiArea()->subWindowList()) s.windows.insert(sub);
        return s;
    }

    // The items of every menu that are offered on the project, by name.
    std::vector<std::string> OfferedItems() {
        static const std::set<std::string> leftOut = {// they start another program or end the session
                                                      "mnuEditEditor", "mnuFileExit", "mnuReliabilityCalc"};
        std::vector<std::string> names;
        std::function<void(QMenu*)> walk = [&](QMenu* menu) {
            emit menu->aboutToShow();
            for (QAction* item : menu->actions()) {
                if (item->isSeparator()) continue;
                if (item->menu()) {
                    walk(item->menu());
                    continue;
                }
                const std::string name = FromQ(item->objectName());
                if (name.empty() || leftOut.count(name) || name.rfind("mnuFileArray", 0) == 0) continue;
                if (item->isEnabled() && item->isVisible()) names.push_back(name);
            }
        };
        for (QAction* top : main_->menuBar()->actions())
            if (top->menu()) walk(top->menu());
        return names;
    }

    // The item chosen as a user chooses it (its menu opened first), if it is offered.
    bool ChooseItem(const std::string& name) {
        QAction* item = main_->FindItem(name);
        if (!item) return false;
        for (QObject* up = item->parent(); up; up = up->parent())
            if (auto* menu = qobject_cast<QMenu*>(up)) emit menu->aboutToShow();
        if (!item->isEnabled()) return false;
        item->trigger();
        return true;
    }

    // One case: the item chosen; its first dialog gets the arrival, is judged, then answered.
    // False when the item showed no dialog.
    bool RunCase(const std::string& item, const Arrival& arrival, Answer answer) {
        bool shown = false;
        const Seen before = Now();
        ModalScript::Clear();
        ModalScript::Push([&](QDialog* d) {
            shown = true;
            const std::string title = FromQ(d->windowTitle());
            arrival.deliver(*main_);
            QCoreApplication::processEvents();
            const Seen during = Now();
            if (!(during == before))
                faults_.push_back(item + " (dialog \"" + title + "\"), " + arrival.name + ": " +
                                  Describe(before) + " became " + Describe(during));
            // What the arrival may have shown meanwhile is answered by Escape.
            ModalScript::Clear();
            ModalScript::SetStandingAnswer([](QDialog* other) { other->reject(); });
            if (d->isVisible()) AnswerDialog(d, answer);
            // A dialog its default button kept open (a name refused, a question answered by
            // Escape) is closed as Cancel closes it.
            EndWhenStillOpen(d);
        });
        ModalScript::SetUnscriptedAnswer([](QDialog* other) { other->reject(); });
        ChooseItem(item);
        QCoreApplication::processEvents();
        ModalScript::SetStandingAnswer(nullptr);
        ModalScript::Clear();
        // The windows a command opened are closed, the project left as it was for the next case.
        for (QMdiSubWindow* sub : main_->MdiArea()->subWindowList())
            if (!before.windows.count(sub)) sub->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ++cases_;
        if (!(Now() == before) || ProjectModified) Start();
        return shown;
    }

    std::filesystem::path other_;
    std::vector<std::string> faults_;
    int cases_ = 0;
};

TEST_F(CommandsHeldOffTest, NoCommandActsWhileAnotherCommandsDialogIsOpen) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::string> items = OfferedItems();
    ASSERT_GT(items.size(), 30u);
    std::set<std::string> withDialogs;
    for (const std::string& item : items) {
        bool first = true;
        for (const Arrival& arrival : Arrivals()) {
            for (Answer answer : {Answer::kDefault, Answer::kEscape}) {
                if (!RunCase(item, arrival, answer)) break;
                withDialogs.insert(item);
                first = false;
            }
            if (first) break;  // no dialog: nothing to arrive in
        }
    }
    std::string listing;
    for (const std::string& w : withDialogs) listing += w + " ";
    RecordProperty("items with dialogs", listing);
    RecordProperty("cases", cases_);
    std::cerr << items.size() << " items, " << withDialogs.size() << " with dialogs, " << cases_
              << " cases\n";
    std::string faults;
    for (std::size_t i = 0; i < faults_.size() && i < 200; ++i) faults += faults_[i] + "\n";
    EXPECT_TRUE(faults_.empty()) << faults_.size() << " faults:\n" << faults;
    // The dialogs the problem was seen with are among them.
    for (const char* known : {"mnuFilePrint", "mnuFileOpen", "mnuFileSaveAs", "mnuCalcStandard"})
        EXPECT_TRUE(withDialogs.count(known)) << known << ": " << listing;
}

}  // namespace
}  // namespace pelmo::test
