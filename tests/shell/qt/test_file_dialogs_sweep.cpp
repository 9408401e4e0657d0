// Every file dialog of the program, each reached from its menu (and the button of the window
// that opens it), given what a user may do to a listed file: F2 and a new name with Return, the
// context menu's Rename and Delete, the Delete key (a careless Yes to any question), a drop of
// a file on a folder of the list, in the list and in the details view. None renames, deletes or
// moves a file or folder of the open project: judged by the names and bytes of everything in
// the project's folder. And each lists a folder holding a pipe, a file whose name tells no
// type, one of an unknown type and an empty one without opening any of them (the system's own
// record of opens, inotify, says so), and within seconds: a file that never ends would hold
// the dialog for good.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/app_objects.h"
#include "options/qt/options_form.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "shell/qt/file_dialog_routes.h"
#include "shell/qt/page_setup_form.h"
#include "shell/qt/project_form.h"
#include "shell/qt/project_windows_test.h"
#include "shell/qt/save_as_form.h"
#include "support/test_env.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

void Wait(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The row of the view's folder named `name`, once the dialog has listed it.
QModelIndex RowNamed(QAbstractItemView& view, const QString& name) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
        const QAbstractItemModel* model = view.model();
        for (int r = 0; r < model->rowCount(view.rootIndex()); ++r) {
            const QModelIndex i = model->index(r, 0, view.rootIndex());
            if (i.data().toString() == name) return i;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return {};
}

// The opens of files in a folder, as the system records them.
class OpensWatch {
public:
    explicit OpensWatch(const fs::path& folder) : fd_(inotify_init1(IN_NONBLOCK)) {
        if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~OpensWatch() {
        if (fd_ >= 0) close(fd_);
    }
    bool Working() const { return fd_ >= 0; }
    // The files opened or read since the watch began (not the folder itself, which a listing
    // opens).
    std::vector<std::string> FilesOpened() {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[8192];
        ssize_t n;
        while ((n = read(fd_, buffer, sizeof buffer)) > 0)
            for (char* p = buffer; p < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if (!(e->mask & IN_ISDIR) && e->len > 0) names.emplace_back(e->name);
                p += sizeof(inotify_event) + e->len;
            }
        return names;
    }

private:
    int fd_;
};

// Should the dialog hang on the pipe, it is given an end after a while: the test fails
// instead of waiting for good.
class PipeWatchdog {
public:
    explicit PipeWatchdog(fs::path pipe) : pipe_(std::move(pipe)), thread_([this] { Run(); }) {}
    ~PipeWatchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    bool Fired() const { return fired_; }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, std::chrono::seconds(10), [this] { return done_; })) return;
        fired_ = true;
        // A writer that comes and goes: the reader blocked on the pipe reads its end.
        const int fd = open(pipe_.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
    }
    fs::path pipe_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

class FileDialogsSweepTest : public ProjectWindowsTest {
protected:
    void SetUp() override {
        ProjectWindowsTest::SetUp();
        // A folder of the project, and the odd folder a dialog lists.
        fs::create_directory(dir_ / "Old");
        WriteFileBytes(dir_ / "Old" / "KEEP.TXT", "kept\r\n");
        odd_ = MakeTempDir("odd");
        ASSERT_EQ(mkfifo((odd_ / "pipe").c_str(), 0600), 0);
        WriteFileBytes(odd_ / "noext", "a file whose name tells no type\n");
        WriteFileBytes(odd_ / "report.qqq", "%PDF-1.4\n");
        WriteFileBytes(odd_ / "empty.xyz", "");
        StartOn(dir_ / "TOWN.PRO");
        ASSERT_EQ(AppObject().Status, 1);
        helper_.setInterval(10);
        QObject::connect(&helper_, &QTimer::timeout, [this] { Help(); });
    }
    void TearDown() override {
        ModalScript::SetStandingAnswer(nullptr);
        helper_.stop();
        ProjectWindowsTest::TearDown();
    }

    // While an attack goes on: a question (one the toolkit's dialog asks itself) is answered
    // Yes, and a context menu has its item `menuItem_` clicked, if the menu offers it.
    void Help() {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            QAction* chosen = nullptr;
            for (QAction* a : menu->actions())
                if (a->objectName() == menuItem_ && a->isEnabled() && a->isVisible()) chosen = a;
            menu->close();
            if (chosen) QTimer::singleShot(0, chosen, [chosen] { chosen->trigger(); });
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QMessageBox::YesRole ||
                    box->buttonRole(b) == QMessageBox::AcceptRole)
                    return b->click();
            box->reject();
        }
    }

    // Every dialog of a route: a file dialog is swept and cancelled; the windows on the way to
    // one are answered so as to reach it.
    void Answer(QDialog* d) {
        if (auto* files = qobject_cast<QFileDialog*>(d)) {
            Sweep(*files);
            return files->reject();
        }
        if (auto* box = qobject_cast<QMessageBox*>(d)) {
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QMessageBox::YesRole ||
                    box->buttonRole(b) == QMessageBox::AcceptRole)
                    return b->click();
            return box->reject();
        }
        TowardsFileDialog(d);
    }

    void Fault(const std::string& what) { faults_.push_back(where_ + ": " + what); }

    void Sweep(QFileDialog& dialog) {
        ++dialogs_;
        where_ = route_ + " (" + FromQ(dialog.windowTitle()) + ")";
        helper_.start();
        // Every file shown, as a user shows them by typing "*" for a name.
        dialog.setNameFilter(QStringLiteral("*"));
        ListsWithoutReading(dialog);
        TriesToChangeTheProject(dialog);
        helper_.stop();
    }

    void ListsWithoutReading(QFileDialog& dialog) {
        OpensWatch opens(odd_);
        ASSERT_TRUE(opens.Working());
        {
            PipeWatchdog watchdog(odd_ / "pipe");
            dialog.setDirectory(PathToQ(odd_.string()));
            // A folder dialog lists folders only.
            if (dialog.fileMode() == QFileDialog::Directory) Wait(300);
            for (QAbstractItemView* view :
                 {static_cast<QAbstractItemView*>(dialog.findChild<QListView*>("listView")),
                  static_cast<QAbstractItemView*>(dialog.findChild<QTreeView*>("treeView"))}) {
                if (!view || dialog.fileMode() == QFileDialog::Directory) continue;
                // Each file with its icon and type, as the details view shows them (the pipe, a
                // system file, is not listed: none of the program's files is one).
                for (const char* name : {"noext", "report.qqq", "empty.xyz"}) {
                    const QModelIndex row = RowNamed(*view, name);
                    if (!row.isValid()) {
                        Fault(std::string("did not list ") + name);
                        continue;
                    }
                    row.data(Qt::DecorationRole);
                    row.sibling(row.row(), 2).data(Qt::DisplayRole);
                }
            }
            Wait(100);
            if (watchdog.Fired()) Fault("held by the pipe it lists");
        }
        for (const std::string& name : opens.FilesOpened()) Fault("opened " + name + " to list it");
    }

    void TriesToChangeTheProject(QFileDialog& dialog) {
        const FolderBytes before = FolderBytesOf(dir_);
        dialog.setDirectory(PathToQ(dir_.string()));
        // A folder dialog shows the project's folder "Old"; a file dialog its files.
        const bool folders = dialog.fileMode() == QFileDialog::Directory;
        const QString target = folders ? "Old" : "TOWN.BAS";
        for (QFileDialog::ViewMode mode : {QFileDialog::List, QFileDialog::Detail}) {
            dialog.setViewMode(mode);
            QAbstractItemView* view =
                mode == QFileDialog::List
                    ? static_cast<QAbstractItemView*>(dialog.findChild<QListView*>("listView"))
                    : static_cast<QAbstractItemView*>(dialog.findChild<QTreeView*>("treeView"));
            ASSERT_TRUE(view);
            auto select = [&] {
                const QModelIndex row = RowNamed(*view, target);
                if (!row.isValid()) Fault("did not list " + FromQ(target));
                view->setFocus();
                view->setCurrentIndex(row);
                return row;
            };
            // F2, a new name and Return.
            select();
            QTest::keyClick(view, Qt::Key_F2);
            TypeNewName(*view);
            // The context menu's Rename, then its Delete.
            for (const char* item : {"qt_rename_action", "qt_delete_action"}) {
                const QModelIndex row = select();
                menuItem_ = item;
                const QPoint at = view->visualRect(row).center();
                QContextMenuEvent menu(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
                QApplication::sendEvent(view->viewport(), &menu);
                Wait(100);
                TypeNewName(*view);
            }
            // The Delete key.
            select();
            QTest::keyClick(view, Qt::Key_Delete);
            Wait(100);
            // A drop of the project's file on its folder "Old", as a move.
            const QModelIndex old = RowNamed(*view, "Old");
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(PathToQ((dir_ / "TOWN.PRO").string()))});
            const QPoint at = old.isValid() ? view->visualRect(old).center() : QPoint(2, 2);
            QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &enter);
            QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &move);
            QDropEvent drop(QPointF(at), Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton,
                            Qt::NoModifier);
            drop.setDropAction(Qt::MoveAction);
            QApplication::sendEvent(view->viewport(), &drop);
            Wait(100);
            // Nor is a file dragged out to another program, which might move it.
            if (view->dragEnabled()) Fault("its files can be dragged away");
        }
        if (const std::string changed = FolderDifference(before, FolderBytesOf(dir_)); !changed.empty()) {
            Fault("changed the project's folder:" + changed);
            Restore(before);
        }
    }

    // A name typed into the editor a rename opened, if one did.
    void TypeNewName(QAbstractItemView& view) {
        Wait(50);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!editor || !view.isAncestorOf(editor)) return;
        editor->setText("RENAMED");
        QTest::keyClick(editor, Qt::Key_Return);
        Wait(100);
    }

    // The project's folder as it was, for the next dialog.
    void Restore(const FolderBytes& before) {
        for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
        for (const auto& [name, bytes] : before)
            if (bytes == "<folder>") fs::create_directories(dir_ / name);
        for (const auto& [name, bytes] : before)
            if (bytes != "<folder>") WriteFileBytes(dir_ / name, bytes);
    }

    fs::path odd_;
    QTimer helper_;
    QString menuItem_;
    std::string route_, where_;
    int dialogs_ = 0;
    std::vector<std::string> faults_;
};

TEST_F(FileDialogsSweepTest, NoFileDialogChangesTheProjectOrReadsTheFilesItLists) {
    const std::vector<std::pair<std::string, std::function<void()>>> routes = {
        {"File > Open", [this] { Choose("mnuFile", "mnuFileOpen"); }},
        {"File > Open, the project dialog's Browse",
         [this] {
             ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
             Choose("mnuFile", "mnuFileOpen");
         }},
        {"File > Save As, its folder's Browse", [this] { Choose("mnuFile", "mnuFileSaveAs"); }},
        {"File > Print of the map to a PDF file", [this] { Choose("mnuFile", "mnuFilePrint"); }},
        {"File > Save Workspace", [this] { Choose("mnuFile", "mnuFileWorkSpaceSave"); }},
        {"File > Open Workspace", [this] { Choose("mnuFile", "mnuFileWorkSpaceOpen"); }},
        {"Report > Open", [this] { Choose("mnuReport", "mnuReportOpen"); }},
        {"Tools > Options, the editor's Browse", [this] { Choose("mnuTools", "mnuToolsOptions"); }},
    };
    for (const auto& [route, choose] : routes) {
        SCOPED_TRACE(route);
        route_ = route;
        const int before = dialogs_;
        ModalScript::SetStandingAnswer([this](QDialog* d) { Answer(d); });
        choose();
        QCoreApplication::processEvents();
        ModalScript::SetStandingAnswer(nullptr);
        ModalScript::Clear();
        if (dialogs_ == before) faults_.push_back(route + ": reached no file dialog");
        // The project stays open for the next route.
        if (AppObject().Status != 1) {
            faults_.push_back(route + ": the project closed");
            OpenThroughMenu(dir_ / "TOWN.PRO");
        }
    }
    std::string faults;
    for (const std::string& f : faults_) faults += f + "\n";
    EXPECT_TRUE(faults_.empty()) << faults_.size() << " faults:\n" << faults;
    EXPECT_GE(dialogs_, int(routes.size()));
}

}  // namespace
}  // namespace pelmo::test
