#pragma once
// The Qt implementation of the user-interface port: message boxes with the exact button
// sets and answers, the input box, the file, folder, colour and printer dialogs (all shown
// through ExecModal, so tests can answer them), status text and progress through a sink
// that the main window provides, letting events run, and the mouse pointer.
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <string>

#include "platform/ui_port.h"

class QMessageBox;

namespace pelmo {

// Where the status text and the progress indicator are shown (the main window's status bar).
class StatusSink {
public:
    virtual ~StatusSink() = default;
    virtual void ShowStatusText(const std::string& text, int32_t mode) = 0;
    virtual void ShowProgress(bool visible, int32_t percent) = 0;
};

class QtUi : public UserInterface {
public:
    int32_t MsgBox(const std::string& prompt, int32_t style, const std::string& title) override;
    bool InputBox(const std::string& prompt, const std::string& title, std::string& value) override;
    std::string InputOutsideCodePage() const override { return inputOutside_; }
    void ShowStatusText(const std::string& text, int32_t mode) override;
    void ShowProgress(bool visible, int32_t percent) override;
    void DoEvents() override;
    void SetMousePointer(int32_t pointer) override;
    FileDialogResult FileDialog(const FileDialogRequest& request) override;
    std::string BrowseForFolder(const std::string& title, const std::string& initialFolder) override;
    void Beep() override;
    bool ColorDialog(int32_t& color) override;
    bool PrinterDialog(PrinterDialogRequest& request) override;

    // The window that owns the dialogs (the main window); the active window when none.
    void SetDialogParent(QWidget* parent) { parent_ = parent; }
    // The status bar; without one the last status text is only kept here.
    void SetStatusSink(StatusSink* sink) { sink_ = sink; }
    // What a file dialog says after a chosen name that is there but no regular file (a
    // folder, FIFO or device, which no reader opens): the name, a blank and this text, in the
    // user's language (the shell gives it).
    void SetNotRegularFileText(const std::string& text) { notRegularText_ = text; }

    const std::string& StatusText() const { return statusText_; }
    int32_t MousePointer() const { return pointer_; }

private:
    QWidget* Parent() const;

    QPointer<QWidget> parent_;
    StatusSink* sink_ = nullptr;
    std::string statusText_;
    std::string inputOutside_;
    QString refusedTyped_;  // the last answer, as typed, when it held such a character
    std::string notRegularText_ = "is not a regular file (it is a folder, a device or a pipe).";
    int32_t pointer_ = vbDefault;
};

// Installs a QtUi for the lifetime of the object (the program and window tests).
class ScopedQtUi : public QtUi {
public:
    ScopedQtUi() : previous_(&Ui()) { InstallUi(this); }
    ~ScopedQtUi() override { InstallUi(previous_ == this ? nullptr : previous_); }
    ScopedQtUi(const ScopedQtUi&) = delete;
    ScopedQtUi& operator=(const ScopedQtUi&) = delete;

private:
    UserInterface* previous_;
};

// The texts of the message boxes' buttons and of the input box's OK and Cancel in the user's
// language (the shell gives them at the start and after a language switch); an empty text
// leaves the toolkit's own.
struct DialogButtonTexts {
    std::string ok, cancel, yes, no, abort, retry, ignore;
};
void SetDialogButtonTexts(const DialogButtonTexts& texts);

// Builds the message box for a style (buttons carry their answer in the property
// "vbAnswer"); MsgBox shows it. For window code that needs the box itself.
QMessageBox* NewMessageBox(const std::string& prompt, int32_t style, const std::string& title,
                           QWidget* parent);
// The answer of a message box after it closed; the escape answer when closed otherwise.
int32_t MessageBoxAnswer(QMessageBox* box, int32_t style);

// A filter in the "Text (*.txt)|*.txt|All (*.*)|*.*" form as Qt name filters; patterns are
// matched in lower and upper case ("*.bas *.BAS"), "*.*" matches every file.
QStringList FileDialogNameFilters(const std::string& filter);

}  // namespace pelmo
