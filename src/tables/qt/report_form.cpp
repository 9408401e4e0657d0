/*
 * Shows plain text reports in a read-only window with search, copying, printing and a choice of
 * font. A text is either fixed (SetReportText) or made by a function (SetBuiltText) that is kept
 * and run again when the language changes; both end in ShowText, which also resets the search. The
 * free functions take a window from a slot of ReportForms, give it a caption, hide its frame, fill
 * it and show it. InstallReportWindows ties them to the menu commands, the window factory and the
 * hook for a calculation's report.
 */
#include "tables/qt/report_form.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "calc/engine_run.h"
#include "files/file_paths.h"
#include "files/model_text.h"
#include "files/section_io.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/fixed_string.h"
#include "model/qt/window_utils.h"
#include "model/work_progress.h"
#include "platform/app_info.h"
#include "platform/clipboard.h"
#include "platform/common_dialog.h"
#include "platform/fs.h"
#include "platform/qt/printer_port.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/form_arrays.h"
#include "shell/qt/form_windows.h"
#include "shell/shell_state.h"
#include "tables/summary_report.h"
#include "tables/summary_source.h"

namespace pelmo {

namespace fs = std::filesystem;

namespace {

// The keys that copy the report's selection.
bool IsCopyKey(const QKeyEvent& key) {
    // The modifiers must match exactly, so Ctrl+Shift+C needs its own entry. The list has to stay
    // equal to the shortcuts made in the constructor.
    const QKeyCombination k = key.keyCombination();
    return k == QKeyCombination(Qt::CTRL, Qt::Key_C) || k == QKeyCombination(Qt::CTRL, Qt::Key_Insert) ||
           k == QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_C);
}

// The frame the window is shown in: its sub-window in the main window, else itself.
QWidget* FrameOf(QWidget* form) {
    // A sub-window carries the title, the maximised state and the visibility, so captions, hide
    // and show have to go to it rather than to the form alone.
    QWidget* parent = form->parentWidget();
    return parent && parent->inherits("QMdiSubWindow") ? parent : form;
}

}  // namespace

ReportForm::ReportForm(QWidget* parent) : QWidget(parent) {
    setObjectName("ReportForm");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* band = new QHBoxLayout;
    band->setContentsMargins(4, 0, 4, 0);
    lblZoek = new QLabel(this);
    lblZoek->setObjectName("lblZoek");
    txtZoek = new QLineEdit(this);
    txtZoek->setObjectName("txtZoek");
    cmdZoek = new QPushButton(this);
    cmdZoek->setObjectName("cmdZoek");
    cmdZoek->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    cmdZoek->setAutoDefault(false);
    lblFont = new QLabel("Font:", this);
    lblFont->setObjectName("lblFont");
    cboFont = new QComboBox(this);
    cboFont->setObjectName("cboFont");
    lblFontSize = new QLabel("Font Size:", this);
    lblFontSize->setObjectName("lblFontSize");
    cboFontSize = new QComboBox(this);
    cboFontSize->setObjectName("cboFontSize");
    cboFontSize->setEditable(true);
    lblZoek->setBuddy(txtZoek);
    lblFontSize->setBuddy(cboFontSize);
    for (QWidget* w : std::initializer_list<QWidget*>{lblZoek, txtZoek, cmdZoek, lblFont, cboFont,
                                                      lblFontSize, cboFontSize})
        band->addWidget(w);
    band->addStretch(1);
    layout->addLayout(band);
    rtbReport = new QPlainTextEdit(this);
    rtbReport->setObjectName("rtbReport");
    // Lines wrap at the window's width: a long line (a run's error) is read whole, not cut at
    // the window's edge.
    rtbReport->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    rtbReport->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    rtbReport->setReadOnly(true);
    // Follows setReadOnly, which sets these flags to its own choice. The keyboard flag lets the
    // user move a caret and select by keys in text that cannot be edited.
    rtbReport->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(rtbReport, 1);
    ClipButton = new QPushButton(this);
    ClipButton->setObjectName("ClipButton");
    ClipButton->hide();
    PrintButton = new QPushButton(this);
    PrintButton->setObjectName("PrintButton");
    PrintButton->hide();

    connect(cmdZoek, &QPushButton::clicked, this, [this] { cmdZoek_Click(); });
    connect(txtZoek, &QLineEdit::returnPressed, this, [this] { cmdZoek_Click(); });
    connect(ClipButton, &QPushButton::clicked, this, [this] { ClipButton_Click(); });
    connect(PrintButton, &QPushButton::clicked, this, [this] { PrintButton_Click(); });
    connect(cboFont, &QComboBox::currentTextChanged, this, [this] { cboFont_Click(); });
    connect(cboFontSize, &QComboBox::currentTextChanged, this, [this] { cboFontSize_Change(); });
    connect(rtbReport, &QPlainTextEdit::cursorPositionChanged, this, [this] { rtbReport_SelChange(); });
    connect(rtbReport, &QPlainTextEdit::selectionChanged, this, [this] { rtbReport_SelChange(); });
    // Copy takes the report's selection wherever the focus is in the window: the Find box
    // would take the copy keys for its own text first.
    txtZoek->installEventFilter(this);
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)}) {
        auto* shortcut = new QShortcut(keys, this);
        // Several reports can be open in one main window with the same keys. Bound to the focused
        // form and its children, a key reaches one of them; with a window-wide context Qt would
        // find it ambiguous.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { ClipButton_Click(); });
    }
    Form_Load();
}

bool ReportForm::eventFilter(QObject* watched, QEvent* event) {
    // Qt offers a key to the focused widget as ShortcutOverride first, and a widget that accepts
    // it gets it as an ordinary key. Ignored here and kept from the box, it goes on to the
    // shortcuts.
    if (watched == txtZoek && event->type() == QEvent::ShortcutOverride &&
        IsCopyKey(*static_cast<QKeyEvent*>(event))) {
        event->ignore();
        return true;  // not the box's: the window's copy shortcut takes the key
    }
    return QWidget::eventFilter(watched, event);
}

void ReportForm::Form_Load() {
    lblZoek->setText(ToQ(Str(550)));
    const QStringList families = QFontDatabase::families();
    // Without Courier the system's fixed-pitch font stands in for it: reports are laid out
    // in columns.
    int chosen = families.indexOf(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    // Runs only when the system's font is not in the list (index -1) and stops at the first
    // fixed-pitch family; the first family of whatever kind is the last resort.
    for (int i = 0; chosen < 0 && i < families.size(); ++i)
        if (QFontDatabase::isFixedPitch(families[i])) chosen = i;
    if (chosen < 0 && !families.isEmpty()) chosen = 0;
    // Courier overrides the choice made so far, and a later match replaces an earlier one: with
    // Arial, Courier and Courier New as items 0, 1 and 2, chosen ends at 2.
    for (int i = 0; i < families.size(); ++i) {
        const QString name = families[i].toLower();
        if (name == "courier" || name == "courier new") chosen = i;
    }
    cboFont->addItems(families);
    if (chosen >= 0) cboFont->setCurrentIndex(chosen);
    cboFont_Click();
    for (const char* size :
         {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"})
        cboFontSize->addItem(size);
    cboFontSize->setCurrentText("10");
    cboFontSize_Change();
}

void ReportForm::ShowWindow() {
    // With nothing loaded a report fills the main window.
    QWidget* frame = FrameOf(this);
    if (AppObject().Status == 0)
        frame->showMaximized();
    else
        frame->show();
    show();
    // The report just opened is the one to read: in front of the map and active (the input
    // log after an open would otherwise stay behind the map opened before it).
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame))
        ActivateSubWindow(sub);
    else
        frame->raise();
}

void ReportForm::SetCaption(const std::string& caption) {
    // A caption given as text belongs to no string number, so a later language change leaves it
    // alone.
    captionId_ = 0;
    setWindowTitle(ToQ(caption));
    FrameOf(this)->setWindowTitle(ToQ(caption));
}

void ReportForm::SetCaption(int32_t stringId) {
    SetCaption(Str(stringId));
    // Stored after the call, because the text overload has just set it to 0.
    captionId_ = stringId;
}

void ReportForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange) return;
    lblZoek->setText(ToQ(Str(550)));
    if (captionId_ != 0) SetCaption(captionId_);
    // ShowText, not SetReportText, which would drop the builder and leave the next language change
    // without one. A text loaded from a file has no builder and stays as it is.
    if (build_) ShowText(build_());
}

void ReportForm::SetBuiltText(std::function<std::string()> build) {
    build_ = std::move(build);
    ShowText(build_ ? build_() : std::string());
}

void ReportForm::SetReportText(const std::string& text) {
    // Without this a language change would replace the fixed text by the previous builder's.
    build_ = nullptr;
    ShowText(text);
}

void ReportForm::ShowText(const std::string& text) {
    loading_ = true;
    // A long file (a report of megabytes) is shown a piece at a time, with its progress.
    constexpr std::size_t kPiece = std::size_t(1) << 19;
    if (text.size() <= kPiece) {
        rtbReport->setPlainText(ToQ(text));
    } else {
        WorkProgress progress(Str(1433));
        QTextDocument* document = rtbReport->document();
        const bool undo = document->isUndoRedoEnabled();
        // Off while the pieces go in, so that the document does not keep an undo record of
        // megabytes; put back afterwards.
        document->setUndoRedoEnabled(false);
        rtbReport->clear();
        QTextCursor end(document);
        for (std::size_t from = 0; from < text.size();) {
            // A piece is at most 524288 bytes (1 << 19). If the last line end of the first one is
            // at offset 524200, `to` becomes 524201 and the next piece starts there. rfind begins
            // at to - 1, so a piece that already ends with a line end is kept whole, and the test
            // against `from` keeps `to` greater than `from`, so the loop moves on.
            std::size_t to = std::min(text.size(), from + kPiece);
            // Pieces end at a line's end: the text is the same as shown at once.
            if (const std::size_t line = text.rfind('\n', to - 1);
                to < text.size() && line != std::string::npos && line >= from)
                to = line + 1;
            end.movePosition(QTextCursor::End);
            end.insertText(ToQ(text.substr(from, to - from)));
            from = to;
            progress.At(int64_t(from), int64_t(text.size()));
        }
        document->setUndoRedoEnabled(undo);
        // Text inserted at the caret pushes it along to the end; setPlainText leaves it at the
        // start, and so must this branch.
        rtbReport->moveCursor(QTextCursor::Start);
    }
    loading_ = false;
    // Loading is no caret movement of the user's: the first search begins at the start.
    search = ReportSearchState{};
}

std::string ReportForm::ReportText() const {
    return FromQ(rtbReport->toPlainText());
}

void ReportForm::LoadReportFile(const std::string& path) {
    std::error_code ec;
    // The old text is replaced only once the bytes have been read, so a directory (75) or an
    // unreadable file (53) leaves the window as it was.
    if (fs::is_directory(OsPath(path), ec)) throw RunTimeError(75, ErrorDescription(75));
    std::string bytes;
    if (!ReadFileContents(path, bytes)) throw RunTimeError(53, ErrorDescription(53));
    SetReportText(ReportTextOfBytes(bytes));
}

void ReportForm::rtbReport_SelChange() {
    if (loading_) return;
    // The start of the selection is recorded, not its moving end. The selection cmdZoek_Click
    // makes on a hit comes through here too.
    search.SearchCaretPosition = rtbReport->textCursor().selectionStart();
    search.SearchFromCaret = true;
}

void ReportForm::cmdZoek_Click() {
    const std::string needle = FromQ(txtZoek->text());
    const std::string text = ReportText();
    bool fromStart = BeginReportSearch(search);
    for (;;) {
        const int32_t at = FindInReport(search, text, needle, fromStart);
        if (at >= 0) {
            QTextCursor cursor(rtbReport->document());
            cursor.setPosition(at);
            cursor.setPosition(at + int(needle.size()), QTextCursor::KeepAnchor);
            rtbReport->setTextCursor(cursor);
            rtbReport->ensureCursorVisible();
            // Again once a window shown just now has its size.
            QTimer::singleShot(0, rtbReport, [box = rtbReport] { box->ensureCursorVisible(); });
            return;
        }
        if (MsgBox(Str(1602), vbYesNo, kProductName) != vbYes) return;
        fromStart = true;
    }
}

void ReportForm::ClipButton_Click() {
    Ui().SetMousePointer(vbHourglass);
    try {
        Clipboard().Clear();
        // selectedText marks line breaks with U+2029, which other programs may not take for line
        // ends; they go out as CR LF.
        Clipboard().SetText(
            FromQ(rtbReport->textCursor().selectedText().replace(QChar::ParagraphSeparator, "\r\n")));
        Ui().SetMousePointer(vbDefault);
    } catch (const std::exception&) {
        Ui().SetMousePointer(vbDefault);
        MsgBox(Str(1601), vbExclamation, DisplayName());
    }
}

void ReportForm::PrintButton_Click() {
    CommonDialog& dlg = ComDlg();
    dlg.CancelError = true;
    dlg.Flags = cdlPDNoSelection;
    const QPointer<ReportForm> self(this);
    try {
        const bool cancelled = dlg.ShowPrinter() == cdlCancel;
        // The printer dialog runs a loop of its own: the window is found again after it.
        if (!self || cancelled) {
            Ui().SetMousePointer(vbDefault);
            return;
        }
        const int32_t copies = std::max<int32_t>(1, dlg.Copies);
        const QStringList lines = rtbReport->toPlainText().split('\n');
        PrinterPort& printer = PrinterPort::Current();
        Ui().SetMousePointer(vbHourglass);
        // One document, each copy starting on a page of its own: a PDF file is asked for once.
        QPainter* painter = printer.BeginDoc();
        // No painter has two meanings: the user gave up, which ends quietly, or no document could
        // be begun, which goes to the message in the handler below.
        if (!painter) {
            Ui().SetMousePointer(vbDefault);
            if (printer.BeginCancelled()) return;
            throw std::runtime_error("no printer");
        }
        QFont font = rtbReport->font();
        painter->setFont(QFont(font.family(), font.pointSize()));
        const QFontMetrics metrics(painter->font(), painter->device());
        const int lineHeight = metrics.lineSpacing();
        const int pageHeight = painter->device()->height();
        for (int32_t copy = 0; copy < copies; ++copy) {
            if (copy > 0 && !printer.NewPage()) throw std::runtime_error("print failed");
            // drawText takes the baseline, so the first line sits one ascent below the top. With
            // an ascent of 12, a spacing of 15 and a height of 100 the baselines are 12, 27, 42,
            // 57, 72 and 87; 102 is past the page, so the seventh line opens a new one.
            int y = metrics.ascent();
            for (const QString& line : lines) {
                if (y > pageHeight) {
                    printer.NewPage();
                    y = metrics.ascent();
                }
                painter->drawText(0, y, line);  // lines longer than the page are not wrapped
                y += lineHeight;
            }
        }
        if (!printer.EndDoc()) throw std::runtime_error("print failed");
        Ui().SetMousePointer(vbDefault);
    } catch (const std::exception&) {
        // A document begun before the failure is dropped first, so that it does not stay open
        // behind the message.
        if (PrinterPort::Current().Printing()) PrinterPort::Current().KillDoc();
        Ui().SetMousePointer(vbDefault);
        MsgBox(Str(1600), vbExclamation, DisplayName());
    }
}

void ReportForm::cboFont_Click() {
    QFont font = rtbReport->font();
    font.setFamily(cboFont->currentText());
    rtbReport->setFont(font);
}

void ReportForm::cboFontSize_Change() {
    // Read as every number a user types is: no size above 0 gives 8; one larger than a
    // report can be shown in (1E39) leaves the font as it is.
    double size = 0;
    // Written as !(size > 0) so that NaN falls to 8 as well. An emptied box, 0 and -3 give 8 too.
    // The handler runs at each change while the user types: 12 passes through 1 on its way.
    if (!ReadTypedNumber(FromQ(cboFontSize->currentText()), size) || !(size > 0)) size = 8;
    if (size > kMostFontSize) return;
    QFont font = rtbReport->font();
    font.setPointSizeF(size);
    rtbReport->setFont(font);
}

// ---------------------------------------------------------------------------------------

ReportForm* ReportFormAt(int32_t slot) {
    // A slot that is negative, out of range or empty, or that holds another kind of window, gives
    // nullptr, so callers can pass a failed slot straight in and test the result.
    if (slot < 0 || !ReportForms.InRange(slot)) return nullptr;
    return qobject_cast<ReportForm*>(ReportForms[slot].data());
}

bool ShowReportFile(ReportForm* window, int32_t captionId, const std::string& path) {
    const bool shown = ShowReportFile(window, Str(captionId), path);
    if (shown) window->SetCaption(captionId);
    return shown;
}

bool ShowReportFile(ReportForm* window, const std::string& caption, const std::string& path) {
    if (!window) return false;
    Ui().SetMousePointer(vbHourglass);
    std::error_code ec;
    const auto size = fs::file_size(OsPath(path), ec);
    std::string bytes;
    // ec still holds file_size's result when it is tested first; is_directory overwrites it. The
    // window is untouched up to here, so a missing file changes nothing in it.
    if (ec || fs::is_directory(OsPath(path), ec)) {
        Ui().SetMousePointer(vbDefault);
        MsgBox(ErrorDescription(53), vbExclamation, DisplayName());
        return false;
    }
    window->SetCaption(caption);
    QWidget* frame = FrameOf(window);
    // Out of sight while the text goes in. ShowWindow brings it back after a successful load;
    // after a failed one it stays hidden.
    frame->hide();
    try {
        // Compared before reading, so a file above the limit is not brought into memory. The throw
        // leads to the same message as a failed load.
        if (size > kLargestReport) throw std::length_error("too large");
        window->LoadReportFile(path);
    } catch (const std::exception&) {
        Ui().SetMousePointer(vbDefault);
        MsgBox(Str(1675), vbExclamation, DisplayName());
        return false;
    }
    window->ShowWindow();
    Ui().SetMousePointer(vbDefault);
    return true;
}

int32_t NewReportWindow(const std::string& path, const std::string& caption) {
    const int32_t slot = NewReportFormSlot();
    ReportForm* window = ReportFormAt(slot);
    if (!window) return -1;
    // The slot is returned even when the file could not be shown: -1 means that no window was to
    // be had.
    ShowReportFile(window, caption.empty() ? path : caption, path);
    return slot;
}

void FindReportMarker(ReportForm* window) {
    if (!window) return;
    // Must come after the report is loaded, since ShowText resets the search state. The marker
    // goes through the Find box because cmdZoek_Click reads it there, and the box is emptied
    // afterwards.
    window->search.SearchFromStart = true;
    window->txtZoek->setText("***");
    // Pressed in code: the main window (and so the button) may be disabled while a run ends.
    window->cmdZoek_Click();
    window->txtZoek->clear();
}

void BuildSummaryReport(ReportForm* window, int32_t captionId) {
    BuildSummaryReport(window, Str(captionId));
    if (window) window->SetCaption(captionId);
}

void BuildSummaryReport(ReportForm* window, const std::string& caption) {
    if (!window) return;
    window->SetCaption(caption);
    QWidget* frame = FrameOf(window);
    frame->setWindowState(Qt::WindowNoState);
    frame->hide();
    window->SetReportText("");
    // The builder reads the model each time it runs, so after a language change the summary shows
    // the model as it is then, unlike ShowToldSummary, whose builder keeps its facts.
    window->SetBuiltText([] { return BuildSummaryReportText(SummaryValuesFromModel()); });
    frame->show();
    window->show();
}

void ReportOpenCommand() {
    if (AppObject().Status != 0 && Shell().endMapAction) Shell().endMapAction();
    SetStatusText(Str(1430), 1);
    CommonDialog& dlg = ComDlg();
    std::error_code ec;
    dlg.InitDir = FromOsPath(fs::current_path(ec).string());
    dlg.DialogTitle = Str(1435);
    // Printing uses the same dialog object, and so does an earlier open: an old name must not be
    // offered again or pass the test below.
    dlg.FileName.clear();
    dlg.Flags = cdlOFNFileMustExist | cdlOFNHideReadOnly;
    dlg.Filter = Str(1432);
    dlg.CancelError = true;
    if (dlg.ShowOpen() == 0 && !dlg.FileName.empty()) {
        SetStatusText(Str(1433), 0);
        NewReportWindow(dlg.FileName, StripPath(dlg.FileName, false));
    }
    SetStatusText(Str(1440), 0);
}

// The told summary: what became of the last calculation or its report, and the results on
// screen summarised under their own name; renewed in the language chosen later.
void ShowToldSummary(ReportForm* window, int32_t captionId, const SummaryFacts& facts) {
    if (!window) return;
    window->SetCaption(captionId);
    QWidget* frame = FrameOf(window);
    frame->setWindowState(Qt::WindowNoState);
    frame->hide();
    // The facts are copied into the builder: a text renewed later still tells of the same
    // calculation, whatever has been run since.
    window->SetBuiltText([facts] { return SummaryToldText(facts); });
    window->ShowWindow();
}

void ReportSummaryCommand() {
    // A summary of the results loaded, or of what became of the last calculation (its report):
    // nothing without either.
    if (AppObject().Files().RPTfile.empty() && !AppObject().Runflag) return;
    if (Shell().endMapAction) Shell().endMapAction();
    SetStatusText(Str(1448), 0);
    // While RPTfile is not empty the first test lets this command through, even with Runflag
    // unset.
    AppObject().Files().RPTfile = "$";
    const SummaryFacts facts = CurrentSummaryFacts();
    const SummaryShown shown = ChooseSummary(facts);
    ReportForm* window = ReportFormAt(NewReportFormSlot());
    switch (shown.kind) {
        case SummaryShown::kReportFile:
            if (window) {
                window->SetCaption(shown.caption);
                FrameOf(window)->hide();
                window->SetReportText(facts.report.text);
                window->ShowWindow();
            }
            break;
        case SummaryShown::kGenerated:
            BuildSummaryReport(window, shown.caption);
            break;
        case SummaryShown::kTold:
            ShowToldSummary(window, shown.caption, facts);
            break;
    }
    SetStatusText(Str(1440), 0);
}

void InstallReportWindows() {
    FormFactories& factories = WindowFactories();
    // Each hook is set only where it is still empty, so one installed earlier is kept and a second
    // call changes nothing.
    if (!factories.report) factories.report = [] { return static_cast<QWidget*>(new ReportForm); };
    if (!NewReportWindowHook)
        NewReportWindowHook = [](const std::string& path, const std::string& caption) {
            NewReportWindow(path, caption);
        };
    ShellHooks& shell = Shell();
    if (!shell.commands.count("mnuReportOpen")) shell.commands["mnuReportOpen"] = [] { ReportOpenCommand(); };
    if (!shell.commands.count("mnuReportSummary"))
        shell.commands["mnuReportSummary"] = [] { ReportSummaryCommand(); };
    if (!CalcServices().showSummaryWindow)
        CalcServices().showSummaryWindow = [](const std::string& reportPath) {
            ReportForm* window = ReportFormAt(NewReportFormSlot());
            if (ShowReportFile(window, 1672, reportPath)) FindReportMarker(window);
        };
}

}  // namespace pelmo
