#pragma once
// The user-interface port: everything window-free code needs of the user or the
// screen goes through here. The program installs the Qt implementation at start-up;
// tests install RecordingUi, which records every call and answers from a script.
#include <cstdint>
#include <functional>
#include <string>

namespace pelmo {

// Message-box button sets, icons and default buttons (added together as a style).
enum : int32_t {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};
// Message-box answers.
enum : int32_t { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };
// Mouse pointers.
enum : int32_t { vbDefault = 0, vbArrow = 1, vbHourglass = 11 };

// The answer a message box gives when the user just presses Enter.
int32_t DefaultAnswer(int32_t style);

// The common file dialog, as callers set it up and read it back.
struct FileDialogRequest {
    std::string title;
    std::string fileName;  // initial name
    std::string filter;    // "Text (*.txt)|*.txt|All (*.*)|*.*"
    int32_t filterIndex = 1;
    std::string initDir;
    int32_t flags = 0;
    bool save = false;       // save dialog instead of open dialog
    std::string defaultExt;  // added to a typed name without extension ("txt")
};
struct FileDialogResult {
    bool cancelled = true;
    std::string fileName;     // full path
    std::string fileTitle;    // name without folder
    int32_t filterIndex = 0;  // the filter chosen (from 1); 0 when not known
};
// The printer dialog: the number of copies in and out; setupOnly shows the page and
// printer choice without the copies (the print-setup form).
struct PrinterDialogRequest {
    bool setupOnly = false;
    int32_t flags = 0;
    int32_t copies = 1;
    int32_t orientation = 0;  // out: 1 portrait, 2 landscape (0 when not known)
};

class UserInterface {
public:
    virtual ~UserInterface() = default;
    // Texts are Windows-1252 bytes, as everywhere in the program.
    virtual int32_t MsgBox(const std::string& prompt, int32_t style, const std::string& title) = 0;
    // Returns false when cancelled; value holds the default on entry and the answer on exit.
    virtual bool InputBox(const std::string& prompt, const std::string& title, std::string& value) = 0;
    // The first character of the last input box's answer that has no Windows-1252 form (the
    // answer holds "?" for it), as "U+0141"; "" when it had none. A caller that keeps the
    // answer refuses it then, naming the character; a box opened again on that answer
    // offers it as it was typed.
    virtual std::string InputOutsideCodePage() const { return {}; }
    // The status-bar text panel: mode 1 shows the panel, other modes hide it.
    virtual void ShowStatusText(const std::string& text, int32_t mode) = 0;
    // The progress indicator: shown or hidden, at a percentage 0..100.
    virtual void ShowProgress(bool visible, int32_t percent) = 0;
    // Lets waiting window events run.
    virtual void DoEvents() = 0;
    virtual void SetMousePointer(int32_t pointer) = 0;
    virtual FileDialogResult FileDialog(const FileDialogRequest& request) = 0;
    // Empty when cancelled.
    virtual std::string BrowseForFolder(const std::string& title, const std::string& initialFolder) = 0;
    // The system's warning sound (refused keys, error messages).
    virtual void Beep() {}
    // The colour dialog, opened on color (red in the low byte); false when cancelled, and
    // color is then unchanged.
    virtual bool ColorDialog(int32_t& color) {
        (void)color;
        return false;
    }
    // The printer dialog over the program's current printer; false when cancelled.
    virtual bool PrinterDialog(PrinterDialogRequest& request) {
        (void)request;
        return false;
    }
};

// The installed port; a silent one (default answers, nothing shown) until one is installed.
UserInterface& Ui();
// Installs a port (not owned); nullptr restores the silent one.
void InstallUi(UserInterface* ui);

// Shorthands over the installed port.
int32_t MsgBox(const std::string& prompt, int32_t style = vbOKOnly, const std::string& title = "");
void DoEvents();
void Beep();

// Status text and progress indicator of the main window.
// "Ready" (string 1440 in the current language) is replaced by the project title when
// the title provider gives a non-empty text. Any other non-empty text but the project
// title hides the progress indicator.
void SetStatusText(const std::string& text, int32_t mode = 0);
// The counts from `from` up to (not including) `to` of `total` for which SetProgressValue
// would change nothing: readers call it once a line, and those calls return in line.
struct ProgressQuietRange {
    int32_t total = 0, from = 0, to = 0;
};
extern ProgressQuietRange progressQuiet;
void SetProgressStep(int32_t count, int32_t total, bool noMessages);
// Shows the indicator (again, after a message hid it) and moves it to count*100/total
// percent: only when the percentage of the count as passed is a new multiple of 5 does it
// move (never beyond 100) and, unless noMessages, let waiting events run, so long loops
// stay cheap.
inline void SetProgressValue(int32_t count, int32_t total, bool noMessages = false) {
    if (total == progressQuiet.total && count >= progressQuiet.from && count < progressQuiet.to) return;
    SetProgressStep(count, total, noMessages);
}
// Shows or hides the indicator (showing resets it to 0), then shows text with mode 0.
void SetProgressVisible(bool visible, const std::string& text);
// The text that stands for "Ready" and the project title to show in its place.
void SetReadyTextProviders(std::function<std::string()> readyText, std::function<std::string()> projectTitle);
// What waits for the user's next click (a mode armed on the map), "" when nothing does:
// while something waits, "Ready" would not be so, and the status line says that instead,
// with its sign, whoever asked for "Ready" (a dialog closing, a language switch, a pick of
// another window taking its element).
void SetWaitingTextProvider(std::function<std::string()> waitingText);
// The one end of every way a mode ends (a command done, a dialog cancelled, a pan, Escape):
// while the status line shows what waited for a click and something else waits now (or
// nothing), it says what waits, else "Ready". Any other text on the line stays.
void SayWhatWaits();
// True while the status line shows what waits for a click (a mode's prompt).
bool StatusSaysWhatWaits();
// The status line says what waits now, else "Ready".
void SayWhatWaitsNow();

}  // namespace pelmo
