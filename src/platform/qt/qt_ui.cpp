/*
 * Shows the program's message boxes, input boxes and file, folder, colour and printer dialogs with
 * Qt widgets, and passes status text and progress on to a sink. Each dialog is built, run through
 * ExecModal and read only after that returns, so that a queued answer and a person's take the same
 * path. NewMessageBox tags its buttons with answer codes, which MessageBoxAnswer reads back. File
 * and folder dialogs pass through ListOnly first and may take their path from a property in place
 * of the selection. The button texts are shared, and refused input is remembered from one input
 * box to the next.
 */
#include "platform/qt/qt_ui.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QListView>
#include <QMessageBox>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <memory>
#include <vector>

#include "platform/app_info.h"
#include "platform/common_dialog.h"
#include "platform/fs.h"
#include "platform/qt/busy_input.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/printer_port.h"
#include "platform/qt/qtext.h"
#include "platform/qt/units.h"
#include "platform/text1252.h"

namespace pelmo {
namespace {

struct ButtonSpec {
    QMessageBox::StandardButton button;
    int32_t answer;
};

// One set for the whole program, read while a box is being built; a later change does not reach a
// box already open.
DialogButtonTexts& ButtonTexts() {
    static DialogButtonTexts texts;
    return texts;
}

// The text of a button in the user's language; empty for the toolkit's own.
const std::string& ButtonText(int32_t answer) {
    const DialogButtonTexts& t = ButtonTexts();
    switch (answer) {
        case vbCancel:
            return t.cancel;
        case vbYes:
            return t.yes;
        case vbNo:
            return t.no;
        case vbAbort:
            return t.abort;
        case vbRetry:
            return t.retry;
        case vbIgnore:
            return t.ignore;
        default:
            return t.ok;
    }
}

std::vector<ButtonSpec> ButtonsOf(int32_t style) {
    // The low three bits choose the buttons and 0x70 masks the icon: vbYesNo + vbQuestion is 4 +
    // 32 = 36, where 36 & 7 gives 4 and 36 & 0x70 gives 32. A value without a case gets a single
    // OK.
    switch (style & 7) {
        case vbOKCancel:
            return {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}};
        case vbAbortRetryIgnore:
            return {{QMessageBox::Abort, vbAbort},
                    {QMessageBox::Retry, vbRetry},
                    {QMessageBox::Ignore, vbIgnore}};
        case vbYesNoCancel:
            return {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
        case vbYesNo:
            return {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}};
        case vbRetryCancel:
            return {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}};
        default:
            return {{QMessageBox::Ok, vbOK}};
    }
}

// The answer Esc or the close box gives: Cancel where there is one, else No, else the
// single OK; Abort for Abort/Retry/Ignore.
int32_t EscapeAnswer(int32_t style) {
    switch (style & 7) {
        case vbOKCancel:
        case vbYesNoCancel:
        case vbRetryCancel:
            return vbCancel;
        case vbAbortRetryIgnore:
            return vbAbort;
        case vbYesNo:
            return vbNo;
        default:
            return vbOK;
    }
}

QString PlainLines(const std::string& text) {
    QString s = ToQ(text);
    // The pair goes first; replacing the lone "\r" before it would turn each "\r\n" into two line
    // breaks.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

QString TitleOrProduct(const std::string& title) {
    return ToQ(title.empty() ? std::string(kProductName) : title);
}

// One pattern in both cases, "*.*" as "*".
void AddPattern(QStringList& patterns, QString pattern) {
    // "*.Txt" adds "*.Txt", "*.txt" and "*.TXT", since file names may be case-sensitive; "*" has
    // no case and is added once.
    pattern = pattern.trimmed();
    if (pattern.isEmpty()) return;
    if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    for (const QString& p : {pattern, pattern.toLower(), pattern.toUpper()})
        if (!patterns.contains(p)) patterns << p;
}

// A file's icon and type by its kind and name alone. The toolkit's own provider reads a file
// whose name does not tell its type, to tell it by its contents: one that never ends (a pipe,
// /proc/kmsg) would hold the dialog, and the program, for good.
class ListingIcons : public QAbstractFileIconProvider {
public:
    // The icons are fetched once from the application's style, so a QApplication must exist by
    // now.
    ListingIcons() {
        const QStyle* style = QApplication::style();
        folder_ = style->standardIcon(QStyle::SP_DirIcon);
        file_ = style->standardIcon(QStyle::SP_FileIcon);
        drive_ = style->standardIcon(QStyle::SP_DriveHDIcon);
        computer_ = style->standardIcon(QStyle::SP_ComputerIcon);
        desktop_ = style->standardIcon(QStyle::SP_DesktopIcon);
        trash_ = style->standardIcon(QStyle::SP_TrashIcon);
        network_ = style->standardIcon(QStyle::SP_DriveNetIcon);
    }
    QIcon icon(IconType type) const override {
        switch (type) {
            case Computer:
                return computer_;
            case Desktop:
                return desktop_;
            case Trashcan:
                return trash_;
            case Network:
                return network_;
            case Drive:
                return drive_;
            case Folder:
                return folder_;
            default:
                return file_;
        }
    }
    QIcon icon(const QFileInfo& info) const override {
        // Asked before isDir, because a root is a folder too.
        if (info.isRoot()) return drive_;
        return info.isDir() ? folder_ : file_;
    }
    QString type(const QFileInfo& info) const override {
        // Uses the toolkit's own translation context, so that its translations serve these words
        // too.
        if (info.isRoot()) return QCoreApplication::translate("QAbstractFileIconProvider", "Drive");
        if (info.isDir()) return QCoreApplication::translate("QAbstractFileIconProvider", "Folder");
        // Only what follows the last dot counts: "a.tar.gz" is a "gz File".
        const QString suffix = info.suffix();
        if (suffix.isEmpty()) return QCoreApplication::translate("QAbstractFileIconProvider", "File");
        return QCoreApplication::translate("QAbstractFileIconProvider", "%1 File").arg(suffix);
    }

private:
    QIcon folder_, file_, drive_, computer_, desktop_, trash_, network_;
};

// The program's file dialogs list files and name one: they rename, delete and move none (the
// open project's files among them) by any key, menu or drag the toolkit's dialog offers, and
// they draw a file without reading it. Set before the dialog's first event, when it has
// listed nothing yet; `icons` outlives the dialog.
void ListOnly(QFileDialog& dialog, ListingIcons& icons) {
    // Comes first, because it makes Qt build its own widgets: the icon provider and the view
    // search below need them.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
    dialog.setOption(QFileDialog::ReadOnly);
    for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>()) {
        // The views of the folder's files (not the side bar of places, whose drops are places).
        if (!qobject_cast<QListView*>(view) && !qobject_cast<QTreeView*>(view)) continue;
        // The side bar is a QListView as well and passes the test above. Its class is private to
        // Qt, so it is known by name only.
        if (view->inherits("QSidebar")) continue;
        view->setDragEnabled(false);
        view->setDragDropMode(QAbstractItemView::NoDragDrop);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
}

}  // namespace

void SetDialogButtonTexts(const DialogButtonTexts& texts) {
    ButtonTexts() = texts;
}

// Turns "Text (*.txt)|*.txt;*.csv|" into "Text (*.txt *.TXT *.csv *.CSV)". The empty part after
// the last bar is dropped, and so is a description with no patterns after it.
QStringList FileDialogNameFilters(const std::string& filter) {
    QStringList parts = ToQ(filter).split(QLatin1Char('|'));
    if (!parts.isEmpty() && parts.back().trimmed().isEmpty()) parts.removeLast();
    QStringList result;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        // The description often names its patterns already: Qt shows ours instead.
        if (description.endsWith(QLatin1Char(')'))) {
            int open = description.lastIndexOf(QLatin1Char('('));
            // A description that is nothing but a bracket stays whole, as cutting it would leave
            // no text.
            if (open > 0) description = description.left(open).trimmed();
        }
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'))) AddPattern(patterns, p);
        if (patterns.isEmpty()) continue;
        result << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return result;
}

// The caller owns the box and must give MessageBoxAnswer the same style, since that decides the
// answer when no button was clicked.
QMessageBox* NewMessageBox(const std::string& prompt, int32_t style, const std::string& title,
                           QWidget* parent) {
    auto* box = new QMessageBox(parent);
    box->setWindowTitle(TitleOrProduct(title));
    box->setTextFormat(Qt::PlainText);  // prompts may hold "<" and ">" of their own
    box->setText(PlainLines(prompt));
    switch (style & 0x70) {
        case vbCritical:
            box->setIcon(QMessageBox::Critical);
            break;
        case vbQuestion:
            box->setIcon(QMessageBox::Question);
            break;
        case vbExclamation:
            box->setIcon(QMessageBox::Warning);
            break;
        case vbInformation:
            box->setIcon(QMessageBox::Information);
            break;
        default:
            box->setIcon(QMessageBox::NoIcon);
            break;
    }
    std::vector<ButtonSpec> buttons = ButtonsOf(style);
    int32_t defaultAnswer = DefaultAnswer(style);
    int32_t escapeAnswer = EscapeAnswer(style);
    for (const ButtonSpec& spec : buttons) {
        QPushButton* b = box->addButton(spec.button);
        if (const std::string& text = ButtonText(spec.answer); !text.empty()) b->setText(ToQ(text));
        // The answer travels on the button itself, so reading it does not depend on the text,
        // which may be translated.
        b->setProperty("vbAnswer", spec.answer);
        if (spec.answer == defaultAnswer) box->setDefaultButton(b);
        if (spec.answer == escapeAnswer) box->setEscapeButton(b);
    }
    return box;
}

int32_t MessageBoxAnswer(QMessageBox* box, int32_t style) {
    QAbstractButton* clicked = box->clickedButton();
    // A box closed without a click, or by a button without the tag, falls through to the Esc
    // answer.
    if (clicked && clicked->property("vbAnswer").isValid()) return clicked->property("vbAnswer").toInt();
    return EscapeAnswer(style);
}

// May be null when no window of the program is active; the dialog then has no parent.
QWidget* QtUi::Parent() const {
    if (parent_) return parent_;
    return QApplication::activeWindow();
}

int32_t QtUi::MsgBox(const std::string& prompt, int32_t style, const std::string& title) {
    // Owned here although it has a parent: deleting the box also takes it off the parent's list of
    // children.
    std::unique_ptr<QMessageBox> box(NewMessageBox(prompt, style, title, Parent()));
    ExecModal(box.get());
    return MessageBoxAnswer(box.get(), style);
}

bool QtUi::InputBox(const std::string& prompt, const std::string& title, std::string& value) {
    QInputDialog dialog(Parent());
    dialog.setWindowTitle(TitleOrProduct(title));
    dialog.setLabelText(PlainLines(prompt));
    dialog.setInputMode(QInputDialog::TextInput);
    if (!ButtonTexts().ok.empty()) dialog.setOkButtonText(ToQ(ButtonTexts().ok));
    if (!ButtonTexts().cancel.empty()) dialog.setCancelButtonText(ToQ(ButtonTexts().cancel));
    // A box opened again on an answer that lost a character (a refusal of the caller's)
    // offers what was typed, not the "?" the program's text holds for it.
    const bool typedAgain = !refusedTyped_.isEmpty() && value == FromQ(refusedTyped_);
    // If "5 Ω" was typed and reached the caller as "5 ?", a call that passes "5 ?" back shows "5
    // Ω" again. Any other value is shown as given.
    dialog.setTextValue(typedAgain ? refusedTyped_ : ToQ(value));
    // Cleared before the box is shown, so that a cancel leaves nothing remembered and a refused
    // text serves only the very next box.
    inputOutside_.clear();
    refusedTyped_.clear();
    // On a cancel `value` keeps what the caller passed in.
    if (ExecModal(&dialog) != QDialog::Accepted) return false;
    const QString answer = dialog.textValue();
    inputOutside_ = FirstOutsideCp1252(answer.toStdString());
    if (!inputOutside_.empty()) refusedTyped_ = answer;
    value = FromQ(answer);
    return true;
}

void QtUi::ShowStatusText(const std::string& text, int32_t mode) {
    // Kept even when no sink is set to show it.
    statusText_ = text;
    if (sink_) sink_->ShowStatusText(text, mode);
}

void QtUi::ShowProgress(bool visible, int32_t percent) {
    if (sink_) sink_->ShowProgress(visible, percent);
}

// Event handlers run inside this call, so state the caller relies on may have changed when it
// returns.
void QtUi::DoEvents() {
    // A progress update repaints and lets a task's Stop act; the user's other input waits.
    if (TaskFiltersInput()) {
        const WindowsKeptWhole kept;
        QCoreApplication::processEvents();
    } else
        RunEventsHoldingInput();
}

void QtUi::SetMousePointer(int32_t pointer) {
    pointer_ = pointer;
    // Qt keeps override cursors on a stack; the default pointer empties it, whoever pushed them.
    if (pointer == vbDefault) {
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
        return;
    }
    QCursor cursor(CursorShapeForPointer(pointer));
    // Replaces the top cursor instead of pushing another, so that repeated calls do not pile up.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(cursor);
    else
        QGuiApplication::setOverrideCursor(cursor);
}

FileDialogResult QtUi::FileDialog(const FileDialogRequest& request) {
    // Declared before the dialog and so destroyed after it, as the dialog holds only a pointer to
    // it.
    ListingIcons icons;
    QFileDialog dialog(Parent(), ToQ(request.title));
    // Qt's own dialog everywhere, so that tests can answer it like any other.
    ListOnly(dialog, icons);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // The flag counts for opening only; a save may always name a new file.
    const bool mustExist = !request.save && (request.flags & cdlOFNFileMustExist);
    dialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (request.save && !(request.flags & cdlOFNOverwritePrompt))
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (request.flags & cdlOFNNoDereferenceLinks) dialog.setOption(QFileDialog::DontResolveSymlinks);
    QStringList filters = FileDialogNameFilters(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // The request counts filters from 1: 0 and 1 both mean the first, 3 means index 2. A
        // number past the end leaves the dialog's own choice.
        int index = request.filterIndex <= 1 ? 0 : request.filterIndex - 1;
        if (index < filters.size()) dialog.selectNameFilter(filters[index]);
    }
    QString defaultExt = ToQ(request.defaultExt);
    // Accepts "*.pdf" and ".pdf" as well as "pdf".
    while (defaultExt.startsWith(QLatin1Char('*')) || defaultExt.startsWith(QLatin1Char('.')))
        defaultExt.remove(0, 1);
    if (!defaultExt.isEmpty()) dialog.setDefaultSuffix(defaultExt);
    dialog.setDirectory(request.initDir.empty() ? QDir::currentPath() : PathToQ(request.initDir));
    // Follows setDirectory, because a name with a full path moves the dialog to its own folder,
    // which the call above would undo.
    if (!request.fileName.empty()) dialog.selectFile(PathToQ(request.fileName));

    // The early returns below hand this back as it stands; `cancelled` is cleared only once the
    // path has passed each check.
    FileDialogResult result;
    if (ExecModal(&dialog) != QDialog::Accepted) return result;
    // When set, this path wins over the dialog's selection and goes through the same checks below.
    QString path = dialog.property("scriptedPath").toString();
    if (path.isEmpty()) path = dialog.selectedFiles().value(0);
    if (path.isEmpty()) return result;
    // A relative path is taken from the folder the dialog shows; an absolute one stays as it is.
    QFileInfo info(QDir(dialog.directory()).absoluteFilePath(path));
    // With "pdf" as the extension, "report" becomes "report.pdf", unless a file named "report"
    // exists: then that file is meant.
    if (request.save && !defaultExt.isEmpty() && info.suffix().isEmpty() && !info.exists())
        info.setFile(info.absoluteFilePath() + QLatin1Char('.') + defaultExt);
    // Checked again here because a path from the property has not been through the dialog's own
    // check.
    if (mustExist && !info.exists()) return result;
    // A FIFO or device would hold its reader; a folder is no file to open.
    if (info.exists() && !IsRegularFile(PathFromQ(info.absoluteFilePath()))) {
        MsgBox(PathFromQ(info.fileName()) + " " + notRegularText_, vbExclamation, "");
        return result;
    }
    result.cancelled = false;
    result.fileName = PathFromQ(info.absoluteFilePath());
    result.fileTitle = PathFromQ(info.fileName());
    // Counted from 1 as in the request, with 0 when the selected filter is not one of the list.
    int chosen = filters.indexOf(dialog.selectedNameFilter());
    result.filterIndex = chosen >= 0 ? chosen + 1 : 0;
    return result;
}

std::string QtUi::BrowseForFolder(const std::string& title, const std::string& initialFolder) {
    ListingIcons icons;
    QFileDialog dialog(Parent(), ToQ(title));
    ListOnly(dialog, icons);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    QString start = PathToQ(initialFolder);
    // A start folder that does not exist leaves the dialog where it would open anyway.
    if (!start.isEmpty() && QFileInfo(start).isDir()) dialog.setDirectory(start);
    // An empty string tells the caller that no folder was chosen.
    if (ExecModal(&dialog) != QDialog::Accepted) return {};
    QString path = dialog.property("scriptedPath").toString();
    if (path.isEmpty()) path = dialog.selectedFiles().value(0);
    if (path.isEmpty()) return {};
    // Makes the path absolute and tidies it: "/a/b/../c/" becomes "/a/c".
    path = QDir::cleanPath(QDir(dialog.directory()).absoluteFilePath(path));
    return PathFromQ(path);
}

void QtUi::Beep() {
    QApplication::beep();
}

bool QtUi::ColorDialog(int32_t& color) {
    QColorDialog dialog(ToQColor(color), Parent());
    // `color` changes only when the dialog is accepted.
    if (ExecModal(&dialog) != QDialog::Accepted) return false;
    QColor chosen = dialog.selectedColor();
    // Falls back to the colour shown when the dialog was accepted without recording a selected
    // one.
    if (!chosen.isValid()) chosen = dialog.currentColor();
    color = FromQColor(chosen);
    return true;
}

bool QtUi::PrinterDialog(PrinterDialogRequest& request) {
    PrinterPort& printer = PrinterPort::Current();
    // Set before the dialog is built, since it works on the printer's own settings and shows this
    // count.
    printer.SetCopies(request.copies);
    QPrintDialog dialog(&printer.Device(), Parent());
    QAbstractPrintDialog::PrintDialogOptions options = dialog.options();
    options.setFlag(QAbstractPrintDialog::PrintSelection, false);
    options.setFlag(QAbstractPrintDialog::PrintToFile, false);
    if (request.setupOnly) options.setFlag(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOptions(options);
    if (ExecModal(&dialog) != QDialog::Accepted) return false;
    // The dialog has already changed the device, so the request is filled from the printer. After
    // a cancel the request stays as it came.
    printer.AdoptDeviceSettings();
    request.copies = printer.Copies();
    request.orientation = printer.Orientation();
    return true;
}

}  // namespace pelmo
