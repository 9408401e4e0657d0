// Report windows on the offscreen platform: slots, opening a file, the search with its
// question at the end, font size, copy and printing to the PDF printer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTextCursor>
#include <QWindow>
#include <filesystem>
#include <string>

#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "platform/clipboard.h"
#include "platform/common_dialog.h"
#include "platform/qt/printer_port.h"
#include "platform/qt/qtext.h"
#include "platform/recording_ui.h"
#include "resources/string_table.h"
#include "shell/form_arrays.h"
#include "shell/qt/form_windows.h"
#include "shell/shell_state.h"
#include "support/test_env.h"
#include "tables/qt/report_form.h"

// The platform's entry for key presses, as the window system delivers them (shortcuts first).
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);
QT_END_NAMESPACE

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

class ReportFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetModelState();
        ResetAppObject();
        LanguageOffset = 3000;
        WindowFactories() = FormFactories();
        Shell() = ShellHooks();
        ComDlg() = CommonDialog();
        InstallReportWindows();
        dir_ = MakeTempDir("rep");
        report_ = dir_ / "engine report.txt";
        WriteFileBytes(report_,
                       "QORSIM report\r\n00:00 balanced\r\n*** WARNING tank full\r\n*** WARNING again\r\n");
    }
    void TearDown() override {
        for (int32_t slot = 0; slot <= ReportFormCount; ++slot)
            if (ReportForms.InRange(slot) && ReportForms[slot]) delete ReportForms[slot].data();
        ReportFormCount = -1;
        ReportForms.Erase();
        ReportFormUsed.Erase();
        WindowFactories() = FormFactories();
        Shell() = ShellHooks();
    }
    std::string Selected(ReportForm* form) { return FromQ(form->rtbReport->textCursor().selectedText()); }

    ScopedRecordingUi ui_;
    ScopedMemoryClipboard clipboard_;
    fs::path dir_, report_;
};

TEST_F(ReportFormTest, SlotsAreHandedOutAndReused) {
    EXPECT_EQ(NewReportWindow(report_.string(), "a"), 1);
    EXPECT_EQ(NewReportWindow(report_.string(), "b"), 0);
    EXPECT_EQ(NewReportWindow(report_.string(), "c"), 2);
    ReportForms[0]->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ReportFormUsed[0], 0);
    EXPECT_EQ(NewReportWindow(report_.string(), ""), 0);
    // An empty caption shows the path.
    EXPECT_EQ(FromQ(ReportFormAt(0)->windowTitle()), report_.string());
    EXPECT_EQ(ReportFormAt(0)->ReportText(),
              "QORSIM report\n00:00 balanced\n*** WARNING tank full\n*** WARNING again\n");
}

TEST_F(ReportFormTest, AMissingFileIsReported) {
    const int32_t slot = NewReportWindow((dir_ / "missing").string(), "x");
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt, "File not found");
    EXPECT_FALSE(ReportFormAt(slot)->isVisible());
}

TEST_F(ReportFormTest, FindTheMarkerAndSearchOn) {
    ReportForm* form = ReportFormAt(NewReportWindow(report_.string(), "Output summary"));
    ASSERT_NE(form, nullptr);
    FindReportMarker(form);
    EXPECT_EQ(Selected(form), "***");
    EXPECT_EQ(form->rtbReport->textCursor().selectionStart(), 29);
    EXPECT_TRUE(form->txtZoek->text().isEmpty());
    // The next search continues after the match; past the last, the question; Yes starts again.
    form->txtZoek->setText("*** warning");
    form->cmdZoek_Click();
    EXPECT_EQ(form->rtbReport->textCursor().selectionStart(), 51);
    ui_.msgBoxAnswers = {vbYes, vbNo};
    form->cmdZoek_Click();
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt, "Reached end of file. Search from start?");
    EXPECT_EQ(form->rtbReport->textCursor().selectionStart(), 29);
    // Text that is not there: the question comes back as long as the answer is Yes.
    ui_.Clear();
    ui_.msgBoxAnswers = {vbYes, vbYes, vbNo};
    form->txtZoek->setText("absent");
    form->cmdZoek_Click();
    EXPECT_EQ(ui_.messages.size(), 3u);
}

TEST_F(ReportFormTest, FontSizeCopyAndPrint) {
    ReportForm* form = ReportFormAt(NewReportWindow(report_.string(), "r"));
    for (const char* typed : {"abc", "0", "-3"}) {
        form->cboFontSize->setCurrentText(typed);
        EXPECT_EQ(form->rtbReport->font().pointSizeF(), 8.0) << typed;
    }
    form->cboFontSize->setCurrentText("12");
    EXPECT_EQ(form->rtbReport->font().pointSizeF(), 12.0);
    // Beyond any font, or a Single: the report keeps its font, and nothing ends.
    for (const char* typed : {"1E39", "99999"}) {
        form->cboFontSize->setCurrentText(typed);
        EXPECT_EQ(form->rtbReport->font().pointSizeF(), 12.0) << typed;
    }
    {
        // Typed with a point under a decimal comma: as typed.
        ScopedRegional comma(CommaSymbols());
        form->cboFontSize->setCurrentText("9.5");
        EXPECT_EQ(form->rtbReport->font().pointSizeF(), 9.5);
    }

    // Copy: the report's selection, also when it is empty.
    FindReportMarker(form);
    form->ClipButton->click();
    EXPECT_EQ(Clipboard().GetText(), "***");
    form->rtbReport->moveCursor(QTextCursor::Start);
    form->ClipButton->click();
    EXPECT_EQ(Clipboard().GetText(), "");

    // Print to the PDF printer; a cancelled dialog prints nothing.
    PrinterPort& printer = PrinterPort::Current();
    ASSERT_TRUE(printer.SelectPrinter(PrinterPort::kPdfPrinterName));
    const fs::path pdf = dir_ / "report.pdf";
    printer.SetOutputFileName(pdf.string());
    ui_.printerDialogAnswers = {0};
    form->PrintButton->click();
    EXPECT_FALSE(fs::exists(pdf));
    ui_.printerDialogAnswers = {1};
    form->PrintButton->click();
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_GT(fs::file_size(pdf), 500u);
    EXPECT_EQ(ReadFileBytes(pdf).substr(0, 5), "%PDF-");
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();

    // Two copies to a PDF file whose name is asked: asked once, both copies in the file.
    const int one = PdfPageCount(ReadFileBytes(pdf));
    const fs::path copies = dir_ / "copies.pdf";
    printer.SetOutputFileName("");
    FileDialogResult chosen;
    chosen.cancelled = false;
    chosen.fileName = copies.string();
    ui_.fileDialogAnswers = {chosen};
    ui_.printerDialogAnswers = {2};
    const std::size_t asked = ui_.fileDialogs.size();
    form->PrintButton->click();
    EXPECT_EQ(ui_.fileDialogs.size(), asked + 1);
    ASSERT_TRUE(fs::exists(copies));
    EXPECT_EQ(PdfPageCount(ReadFileBytes(copies)), 2 * one);
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
}

TEST_F(ReportFormTest, TheCopyKeysInTheFindBoxCopyTheReportsLines) {
    ReportForm* form = ReportFormAt(NewReportWindow(report_.string(), "r"));
    ASSERT_NE(form, nullptr);
    QApplication::setActiveWindow(form);
    form->txtZoek->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), form->txtZoek);
    // Two whole lines of the report selected, the search text selected in the Find box.
    QTextCursor lines(form->rtbReport->document());
    lines.setPosition(14);
    lines.setPosition(51, QTextCursor::KeepAnchor);
    form->rtbReport->setTextCursor(lines);
    form->txtZoek->setText("WARNING");
    form->txtZoek->selectAll();
    auto press = [&](int key, Qt::KeyboardModifiers mods, const QString& text = QString()) {
        qt_handleKeyEvent(form->windowHandle(), QEvent::KeyPress, key, mods, text, false, 1);
        qt_handleKeyEvent(form->windowHandle(), QEvent::KeyRelease, key, mods, text, false, 1);
    };
    const std::pair<int, Qt::KeyboardModifiers> copyKeys[] = {
        {Qt::Key_C, Qt::ControlModifier},
        {Qt::Key_Insert, Qt::ControlModifier},
        {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier},
    };
    for (const auto& [key, mods] : copyKeys) {
        Clipboard().SetText("before");
        press(key, mods);
        EXPECT_EQ(Clipboard().GetText(), "00:00 balanced\r\n*** WARNING tank full\r\n") << key;
        EXPECT_EQ(FromQ(form->txtZoek->text()), "WARNING");
    }
    // Typing still goes into the box.
    press(Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_EQ(FromQ(form->txtZoek->text()), "x");
}

TEST_F(ReportFormTest, GeneratedSummary) {
    AppObject().Files().PROfile = "TOWN.PRO";
    ReportForm* form = ReportFormAt(NewReportFormSlot());
    BuildSummaryReport(form, Str(1871));
    EXPECT_EQ(FromQ(form->windowTitle()), "Output summary (generated)");
    const std::string text = form->ReportText();
    EXPECT_EQ(text.substr(0, 1), "\n");
    EXPECT_NE(text.find("   Enter data file ..............TOWN.PRO\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 132), std::string(132, ' '));
}

}  // namespace
}  // namespace pelmo::test
