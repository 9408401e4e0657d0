/*
 * Does the work behind the print, copy and printer set-up commands. Printing and copying are left
 * to the child window itself, whose named button is clicked by code; set-up talks to the current
 * PrinterPort directly. EnsurePrinterSettings makes the shared PrinterSettings on first need and
 * ties their release to the life of a window.
 */
#include "shell/qt/printer_commands.h"

#include <QAbstractButton>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "model/app_objects.h"
#include "platform/common_dialog.h"
#include "platform/qt/printer_port.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/project_printer.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/pelmo_application.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {

// A null window or a missing button is passed over. A click by code works on a hidden button, but
// does nothing on a disabled one.
void PressHiddenButton(QWidget* window, const char* name) {
    if (!window) return;
    if (auto* button = window->findChild<QAbstractButton*>(name)) button->click();
}

}  // namespace

void EnsurePrinterSettings(QObject* owner, const std::string& timeLabel) {
    // Settings that exist are kept as they are: a later call with another owner neither changes
    // them nor ties them to that owner.
    if (PrinterSettings) return;
    PrinterPort& port = PrinterPort::Current();
    PrinterFacts facts;
    facts.installed = true;
    facts.deviceName = port.DeviceName();
    facts.colorMode = port.ColorMode();
    facts.copies = port.Copies();
    facts.orientation = port.Orientation();
    CreatePrinterSettings(facts, AppObject().Status == 2 ? timeLabel : std::string());
    // Run while the window is destroyed, where nothing may leave it.
    if (owner)
        QObject::connect(owner, &QObject::destroyed,
                         [] { RunGuarded(Str(2561), nullptr, [] { ReleasePrinterSettings(); }); });
}

QWidget* ActiveChildWindow() {
    MDIMain* main = MainWindow();
    if (!main) return nullptr;
    QMdiSubWindow* sub = main->MdiArea()->activeSubWindow();
    // The widget inside the MDI frame is returned, since the print and copy buttons are looked up
    // from it.
    return sub ? sub->widget() : nullptr;
}

void PrintActiveForm(QWidget* window) {
    PressHiddenButton(window, "PrintButton");
}

void CopyActiveForm(QWidget* window) {
    // An unfinished map action is ended before the copy is taken.
    if (AppObject().Status != 0 && Shell().endMapAction) Shell().endMapAction();
    PressHiddenButton(window, "ClipButton");
}

void PrinterSetupCommand() {
    try {
        CommonDialog& dlg = ComDlg();
        dlg.Flags = cdlPDPrintSetup | cdlPDNoSelection;
        dlg.CancelError = true;
        if (dlg.ShowPrinter() == cdlCancel) return;
        PrinterPort& printer = PrinterPort::Current();
        printer.SetOrientation(dlg.Orientation);
        if (printer.Printing()) printer.EndDoc();
    } catch (const std::exception&) {
        MsgBox(Str(1426), vbExclamation, Str(1427));
    }
}

}  // namespace pelmo
