#include "shell/qt/project_windows.h"

#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "platform/qt/qtext.h"
#include "shell/project_commands.h"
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
        QObject::connect(item, &QAction::triggered, main, [k] { OpenRecentFile(k); });
        file->insertAction(before, item);
    }
    separator->setVisible(RecentFileCount() > 0);
}

void InstallProjectWindows() {
    InstallProjectCommands();
    ProjectWindows& windows = ProjectDialogs();
    windows.showProjectDialog = [] {
        ProjectForm form(MainWindow());
        if (form.InvokeOpenDialog()) form.Show();
    };
    windows.showSaveAsDialog = [] {
        ProjectOutForm form(MainWindow());
        form.Show();
        // Closed otherwise than by a saving OK: nothing was saved.
        return form.Saved();
    };
    windows.enableMainWindow = [](bool enabled) {
        MDIMain* main = MainWindow();
        if (!main) return;
        // The dialogs a command shows are windows of their own and stay usable.
        main->menuBar()->setEnabled(enabled);
        main->MdiArea()->setEnabled(enabled);
        for (QToolBar* bar : main->findChildren<QToolBar*>()) bar->setEnabled(enabled);
    };
    windows.showToolbars = [] {
        if (MDIMain* main = MainWindow()) main->ShowToolbars();
    };
    windows.showRecentFiles = [] { ShowRecentFileItems(); };
    Shell().fileSaveAs = [] {
        ProjectOutForm form(MainWindow());
        form.Show();
    };
    Shell().commands["mnuFilePrint"] = [] { PrintActiveForm(ActiveChildWindow()); };
    Shell().commands["mnuEditCopy"] = [] { CopyActiveForm(ActiveChildWindow()); };
    Shell().commands["mnuFilePrintSetup"] = [] { PrinterSetupCommand(); };
    Shell().commands["mnuFileProperties"] = [] {
        TitleForm form(MainWindow());
        form.Show();
    };
}

}  // namespace pelmo
