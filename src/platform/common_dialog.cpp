/*
 * Copies the shared object's settings into a request, shows the dialog through the user-interface
 * port and writes the answer back. Callers set the fields, call a Show method and check its return
 * value before they read results. Since the settings persist, a value left by one use goes into
 * the next.
 */
#include "platform/common_dialog.h"

#include <filesystem>
#include <system_error>

#include "platform/fs.h"
#include "platform/ui_port.h"

namespace pelmo {

int32_t CommonDialog::Cancelled() {
    return CancelError ? cdlCancel : 0;
}

int32_t CommonDialog::ShowFile(bool save) {
    FileDialogRequest request;
    request.title = DialogTitle;
    request.fileName = FileName;
    request.filter = Filter;
    request.filterIndex = FilterIndex;
    request.initDir = InitDir;
    request.flags = Flags;
    request.save = save;
    request.defaultExt = DefaultExt;
    FileDialogResult result = Ui().FileDialog(request);
    // An empty name counts as a cancel. With CancelError on, FileName and FileTitle keep their
    // values; with it off, both are cleared.
    if (result.cancelled || result.fileName.empty()) {
        if (CancelError) return cdlCancel;
        FileName.clear();
        FileTitle.clear();
        return 0;
    }
    FileName = result.fileName;
    FileTitle = result.fileTitle;
    if (FileTitle.empty()) FileTitle = BareFileName(FileName);
    if (result.filterIndex > 0) FilterIndex = result.filterIndex;
    if (!(Flags & cdlOFNNoChangeDir)) {
        std::filesystem::path folder = std::filesystem::path(OsPath(FileName)).parent_path();
        std::error_code ec;
        // With the error code passed, a folder that cannot be entered raises no exception and the
        // chosen file still stands.
        if (!folder.empty()) std::filesystem::current_path(folder, ec);
    }
    return 0;
}

int32_t CommonDialog::ShowOpen() {
    return ShowFile(false);
}
int32_t CommonDialog::ShowSave() {
    return ShowFile(true);
}

int32_t CommonDialog::ShowColor() {
    int32_t color = Color;
    if (!Ui().ColorDialog(color)) return Cancelled();
    Color = color;
    return 0;
}

int32_t CommonDialog::ShowPrinter() {
    PrinterDialogRequest request;
    request.setupOnly = (Flags & cdlPDPrintSetup) != 0;
    request.flags = Flags;
    request.copies = Copies;
    if (!Ui().PrinterDialog(request)) return Cancelled();
    if (request.copies > 0) Copies = request.copies;
    // An answer other than 1 or 2 leaves the orientation as it was.
    if (request.orientation == 1 || request.orientation == 2) Orientation = request.orientation;
    return 0;
}

CommonDialog& ComDlg() {
    static CommonDialog dialog;
    return dialog;
}

}  // namespace pelmo
