#pragma once
// The report window: a text report inside the main window (the engine's report, the
// input-error log, any file opened for viewing, the generated summary) with find, font and
// size, copy and print. Windows live in the report slots of shell/qt/form_windows.h.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <string>

#include "tables/report_search.h"

namespace pelmo {

class ReportForm : public QWidget {
    Q_OBJECT

public:
    explicit ReportForm(QWidget* parent = nullptr);

    // Loads the file into the report box (plain text); throws RunTimeError when it cannot be
    // read.
    void LoadReportFile(const std::string& path);
    void SetReportText(const std::string& text);
    // A text the program writes itself: shown, and written again in the new language after
    // a language switch (another text or a file shown later ends that).
    void SetBuiltText(std::function<std::string()> build);
    std::string ReportText() const;
    // The report's caption as its window shows it; a string-table text given by its number
    // is shown in the new language after a language switch.
    void SetCaption(const std::string& caption);
    void SetCaption(int32_t stringId);
    // Shows the window in the main window's state for reports.
    void ShowWindow();

    void cmdZoek_Click();
    void ClipButton_Click();
    void PrintButton_Click();
    void cboFont_Click();
    void cboFontSize_Change();

    QLabel* lblZoek = nullptr;
    QLineEdit* txtZoek = nullptr;
    QPushButton* cmdZoek = nullptr;
    QLabel* lblFont = nullptr;
    QComboBox* cboFont = nullptr;
    QLabel* lblFontSize = nullptr;
    QComboBox* cboFontSize = nullptr;
    QPlainTextEdit* rtbReport = nullptr;
    QPushButton* ClipButton = nullptr;
    QPushButton* PrintButton = nullptr;

    ReportSearchState search;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Form_Load();
    void rtbReport_SelChange();
    void ShowText(const std::string& text);
    bool loading_ = false;
    int32_t captionId_ = 0;               // the caption's string-table number, 0 for a text of its own
    std::function<std::string()> build_;  // what writes the text shown, unset for a file
};

// The window a slot holds (nullptr when it holds none or another kind).
ReportForm* ReportFormAt(int32_t slot);
// Opens a new report window on the file; the caption, or the path when it is empty. Gives
// the slot, -1 when no window could be made; a file that cannot be read is reported.
int32_t NewReportWindow(const std::string& path, const std::string& caption);
// Loads the file into a prepared window and shows it; failures are reported (the window
// stays hidden). True when shown.
bool ShowReportFile(ReportForm* window, const std::string& caption, const std::string& path);
bool ShowReportFile(ReportForm* window, int32_t captionId, const std::string& path);
// Selects the first "***" of the window's report.
void FindReportMarker(ReportForm* window);
// The generated summary of the loaded calculation in the window.
void BuildSummaryReport(ReportForm* window, const std::string& caption);
void BuildSummaryReport(ReportForm* window, int32_t captionId);

// Report > Any File and Report > Summary Output.
void ReportOpenCommand();
void ReportSummaryCommand();

// The report-window factory, the input-error log hook and the report commands.
void InstallReportWindows();

}  // namespace pelmo
