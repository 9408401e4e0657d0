#pragma once
// The common dialog of the main window (`MDIMain.ComDlg`): one shared object whose settings
// callers fill before showing a file, colour or printer dialog and whose results they read
// afterwards. It shows its dialogs through the user-interface port, so window code and tests
// use the same object; its settings persist from one use to the next, as callers expect.
#include <cstdint>
#include <string>

namespace pelmo {

// The run-time error a cancelled dialog raises when CancelError is on.
inline constexpr int32_t cdlCancel = 32755;

// Flags of the file dialogs.
enum : int32_t {
    cdlOFNReadOnly = 0x1,
    cdlOFNOverwritePrompt = 0x2,
    cdlOFNHideReadOnly = 0x4,
    cdlOFNNoChangeDir = 0x8,
    cdlOFNPathMustExist = 0x800,
    cdlOFNFileMustExist = 0x1000,
    cdlOFNCreatePrompt = 0x2000,
    cdlOFNNoDereferenceLinks = 0x100000,
};
// Flags of the printer dialog.
enum : int32_t { cdlPDNoSelection = 0x4, cdlPDPrintSetup = 0x40 };
// Flags of the colour dialog.
enum : int32_t { cdlCCRGBInit = 0x1 };

class CommonDialog {
public:
    std::string DialogTitle;
    std::string FileName;   // in: the preset name; out: the full path chosen
    std::string FileTitle;  // out: the chosen name without folder
    // Pairs of description and pattern, "Text (*.txt)|*.txt|All files (*.*)|*.*"; patterns
    // of one pair are joined by ";"; a closing "|" is allowed.
    std::string Filter;
    int32_t FilterIndex = 0;  // 0 and 1 both mean the first pair
    std::string InitDir;
    std::string DefaultExt;
    int32_t Flags = 0;
    bool CancelError = false;
    int32_t Copies = 1;       // printer dialog: the number of copies chosen last
    int32_t Orientation = 1;  // printer dialog: 1 portrait, 2 landscape
    int32_t Color = 0;        // colour dialog: red in the low byte

    // Each returns 0, or cdlCancel when the user cancelled and CancelError is on. A cancel
    // with CancelError off returns 0 and leaves FileName empty (the file dialogs) or Color
    // unchanged (the colour dialog).
    // A file chosen without cdlOFNNoChangeDir makes its folder the current directory.
    int32_t ShowOpen();
    int32_t ShowSave();
    int32_t ShowColor();
    int32_t ShowPrinter();

private:
    int32_t ShowFile(bool save);
    int32_t Cancelled();
};

// The main window's common dialog: one object for the whole program.
CommonDialog& ComDlg();

}  // namespace pelmo
