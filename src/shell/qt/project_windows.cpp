#include "shell/qt/project_windows.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QToolBar>
#include <QUrl>

#include "files/project.h"
#include "files/project_settings.h"
#include "model/app_objects.h"
#include "platform/fs.h"
#include "platform/qt/qtext.h"
#include "shell/project_commands.h"
#include "shell/qt/command_gate.h"
#include "shell/qt/long_task.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/printer_commands.h"
#include "shell/qt/project_form.h"
#include "shell/qt/save_as_form.h"
#include "shell/qt/summary_form.h"
#include "shell/shell_state.h"

namespace pelmo {

void ShowRecentFileItems() {
    MDIMain* main = MainWindow();
    if (!main) return;
    QMenu* file = main->Menu("mnuFile");
    QAction* separator = main->Item("mnuFileArray0");
    if (!file || !separator) return;
    for (QAction* old : file->actions()) {
        const QString name = old->objectName();
        if (name.startsWith("mnuFileArray") && name != "mnuFileArray0") {
            file->removeAction(old);
            old->deleteLater();
        }
    }
    // The items follow the separator that stands for item 0.
    const QList<QAction*> actions = file->actions();
    const qsizetype at = actions.indexOf(separator);
    QAction* before = at >= 0 && at + 1 < actions.size() ? actions[at + 1] : nullptr;
    for (int32_t k = 1; k <= RecentFileCount(); ++k) {
        auto* item = new QAction(ToQ(RecentFileCaption(k)), file);
        item->setObjectName(QString("mnuFileArray%1").arg(k));
        QObject::connect(item, &QAction::triggered, main, [main, k] {
            // As every item of the window: not in a state that rules it out (a long task).
            // nor while another command is at work (a key typed before its dialog showed).
            if (RefusedWhileHeldOff() || !main->ItemOffered("mnuFileArray" + std::to_string(k))) return;
            const CommandAtWork atWork;
            OpenRecentFile(k);
        });
        file->insertAction(before, item);
    }
    separator->setVisible(RecentFileCount() > 0);
}

namespace {

// A file dropped on the main window is opened as if it were named on the command line.
class FileDropFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::DragEnter) {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            if (drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            if (OpenDroppedFile(*drop->mimeData())) {
                drop->acceptProposedAction();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

bool OpenDroppedFile(const QMimeData& data) {
    const QList<QUrl> urls = data.urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) return false;
    // The path's own bytes, from its percent-encoded form: a name that is not UTF-8 keeps them.
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(urls.first().path(QUrl::FullyEncoded).toLatin1());
    OpenGivenFile(FromOsPath(bytes.toStdString()));
    return true;
}

void InstallFileDrop(QWidget* window) {
    if (!window || window->findChild<QObject*>("FileDropFilter", Qt::FindDirectChildrenOnly)) return;
    window->setAcceptDrops(true);
    auto* filter = new FileDropFilter(window);
    filter->setObjectName("FileDropFilter");
    window->installEventFilter(filter);
}

void InstallProjectWindows() {
    InstallProjectCommands();
    InstallFileDrop(MainWindow());
    // Hooks that are already set (a test's, or a later part's own) are kept.
    auto keep = [](auto& hook, auto value) {
        if (!hook) hook = value;
    };
    ProjectWindows& windows = ProjectDialogs();
    keep(windows.showProjectDialog, [](ProjectDialogEntries& entries) {
        ProjectForm form(MainWindow());
        if (!form.InvokeOpenDialog() || form.Show() != QDialog::Accepted) return false;
        entries = form.Entries();
        return true;
    });
    keep(windows.showSaveAsDialog, [] {
        ProjectOutForm form(MainWindow());
        form.Show();
        // Closed otherwise than by a saving OK: nothing was saved.
        return form.Saved();
    });
    // A long save lets the windows repaint, never the user's input through.
    keep(Hooks().letWindowsPaint, [] { LongTaskInput::LetWindowsPaint(); });
    keep(windows.enableMainWindow, [](bool enabled) {
        MDIMain* main = MainWindow();
        if (!main) return;
        // The dialogs a command shows are windows of their own and stay usable.
        main->menuBar()->setEnabled(enabled);
        main->MdiArea()->setEnabled(enabled);
        for (QToolBar* bar : main->findChildren<QToolBar*>()) bar->setEnabled(enabled);
    });
    keep(windows.showToolbars, [] {
        if (MDIMain* main = MainWindow()) main->ShowToolbars();
    });
    keep(windows.showRecentFiles, [] { ShowRecentFileItems(); });
    keep(windows.renewMenuState, [] {
        if (MDIMain* main = MainWindow()) main->RenewMenuState();
    });
    // The legends wanted are part of the project's display settings: a click on their items
    // turns them over there.
    if (MDIMain* main = MainWindow()) {
        for (auto [name, shown] : {std::pair{"mnuViewLegendNode", &ProjectView().nodeLegend},
                                   std::pair{"mnuViewLegendLink", &ProjectView().linkLegend}})
            if (QAction* item = main->Item(name))
                QObject::connect(item, &QAction::toggled, main, [shown](bool on) { *shown = on; });
    }
    ShellHooks& shell = Shell();
    keep(shell.commandHeldOff, [](const std::string& name) { return CommandArrivalRefused(name); });
    keep(shell.fileSaveAs, [] { FileSaveAs(); });
    keep(shell.commands["mnuFilePrint"], [] { PrintActiveForm(ActiveChildWindow()); });
    keep(shell.commands["mnuEditCopy"], [] { CopyActiveForm(ActiveChildWindow()); });
    // Its item is never shown: run by any other way it does nothing while that holds.
    keep(shell.commands["mnuFilePrintSetup"], [] {
        const MDIMain* main = MainWindow();
        const QAction* item = main ? main->Item("mnuFilePrintSetup") : nullptr;
        if (item && item->isVisible()) PrinterSetupCommand();
    });
    keep(shell.commands["mnuFileProperties"], [] {
        // The comment lines of the basic data file of a network on view.
        if (AppObject().Status == 0) return;
        TitleForm form(MainWindow());
        form.Show();
    });
}

}  // namespace pelmo
