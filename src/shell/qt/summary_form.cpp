/*
 * Shows the project summary and lets the user edit the network's title lines. Form_Load() turns
 * the stored text, with its CR LF pairs, into the plain lines of the box, and OK_Click() turns
 * them back and passes them to StoreTitleDescription(). The dialog closes by OK just when each
 * character fits the code page and the store accepts every line; otherwise it stays open with the
 * text as typed. The element counts and the threshold box are for display, and nothing is read
 * back from them.
 */
#include "shell/qt/summary_form.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <tuple>

#include "files/file_keywords.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/qt/window_utils.h"
#include "model/value_limits.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/qt/text_paste.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/project_commands.h"
#include "shell/qt/project_widgets.h"

namespace pelmo {

TitleForm::TitleForm(QWidget* parent) : QDialog(parent) {
    setObjectName("TitleForm");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    tabSummary = new QTabWidget(this);
    tabSummary->setObjectName("tabSummary");
    auto* summary = new QWidget(tabSummary);
    auto* summaryLayout = new QVBoxLayout(summary);
    Label1 = new QLabel(summary);
    Label1->setObjectName("Label1");
    txtDescription = new QPlainTextEdit(summary);
    txtDescription->setObjectName("txtDescription");
    txtDescription->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The Tab key moves on to the next control instead of putting a tab into the text.
    txtDescription->setTabChangesFocus(true);
    // The box holds 8 lines of 80 characters: a paste beyond is refused before it goes in.
    SetBoxPasteCheck(txtDescription, [](QWidget* box, const QString& pasted) {
        // The cast holds because this check is attached to txtDescription alone.
        const auto* edit = static_cast<QPlainTextEdit*>(box);
        const QTextCursor cursor = edit->textCursor();
        QString after = edit->toPlainText();
        // Builds the text as it would be after the paste and judges that as a whole. With "abcdef"
        // and "cd" selected (2 to 4), pasting "X" gives "abXef"; without a selection the length is
        // 0 and the text is just inserted. Cursor positions fit the string because a line break
        // counts as one character in both.
        after.replace(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart(), pasted);
        return DescriptionPasteRefusal(FromQ(after));
    });
    Label1->setBuddy(txtDescription);
    SetBoxLineLimits(txtDescription, 8, int32_t(kTitleLineWidth));
    SetBoxCaption(txtDescription, ToQ(Str(2133)));
    summaryLayout->addWidget(Label1);
    summaryLayout->addWidget(txtDescription, 1);
    auto* statistics = new QWidget(tabSummary);
    auto* statisticsLayout = new QVBoxLayout(statistics);
    fraSummary = new QGroupBox(statistics);
    fraSummary->setObjectName("fraSummary");
    auto* counts = new QFormLayout(fraSummary);
    for (int i = 0; i < 5; ++i) {
        lblElements[size_t(i)] = new QLabel(fraSummary);
        lblElements[size_t(i)]->setObjectName(QString("lblElements%1").arg(i));
        txtNumElements[size_t(i)] = new QLineEdit(fraSummary);
        txtNumElements[size_t(i)]->setObjectName(QString("txtNumElements%1").arg(i));
        counts->addRow(lblElements[size_t(i)], txtNumElements[size_t(i)]);
    }
    chkPressTHold = new QCheckBox(statistics);
    chkPressTHold->setObjectName("chkPressTHold");
    statisticsLayout->addWidget(fraSummary);
    statisticsLayout->addWidget(chkPressTHold);
    statisticsLayout->addStretch(1);
    // The titles are set in Form_Load() by index, so the description must stay tab 0 and the
    // statistics tab 1.
    tabSummary->addTab(summary, "");
    tabSummary->addTab(statistics, "");
    layout->addWidget(tabSummary, 1);
    std::tie(OK, Cancel) = AddOkCancelRow(this, layout, "OK", "Cancel");
    // Enter makes a new line in the description.
    OK->setDefault(false);
    // Buttons in a QDialog are auto-default from the start, so clearing the default flag alone
    // would not keep Enter away from OK.
    OK->setAutoDefault(false);
    resize(560, 320);

    connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });
    // Connected to clicked, not toggled: the handler calls setChecked(), which emits toggled but
    // not clicked, so it does not call itself.
    connect(chkPressTHold, &QCheckBox::clicked, this, [this] { chkPressTHold_Click(); });
    Form_Load();
}

void TitleForm::Form_Load() {
    txtDescription->clear();
    // With status 2 the text can be read but not changed; OK still goes through the same checks
    // and store.
    txtDescription->setReadOnly(AppObject().Status == 2);
    for (QLineEdit* box : txtNumElements) box->setReadOnly(true);
    CenterFormOnMonitor(this);
    setWindowTitle(ToQ(Str(621)));
    tabSummary->setTabText(0, ToQ(Str(35)));
    tabSummary->setTabText(1, ToQ(Str(36)));
    Label1->setText(ToQ(Str(620)));
    fraSummary->setTitle(ToQ(Str(37)));
    const std::array<int32_t, 5> counts = SummaryElementCounts();
    for (int i = 0; i < 5; ++i) {
        // Captions and counts are paired by index: i = 3 puts string 524 beside counts[3].
        lblElements[size_t(i)]->setText(ToQ(Str(521 + i)));
        txtNumElements[size_t(i)]->setText(QString::number(counts[size_t(i)]));
    }
    OK->setText(ToQ(Str(10)));
    Cancel->setText(ToQ(Str(3)));
    tabSummary->setCurrentIndex(0);
    // The last line's CR LF is cut off, or the box would end in an empty extra line: "A\r\nB\r\n"
    // becomes "A\r\nB" and shows two lines. A text shorter than two characters is left alone.
    std::string text = TitleDescriptionText();
    // The box shows lines without their CR LF pairs.
    if (text.size() >= 2) text.resize(text.size() - 2);
    QString shown = ToQ(text);
    shown.replace("\r\n", "\n");
    txtDescription->setPlainText(shown);
    ShowThreshold();
}

void TitleForm::ShowThreshold() {
    // The same limit decides in chkPressTHold_Click(); both must change together, or a click would
    // alter what the box shows.
    if (DefaultPressureThreshold > 0.0001f) {
        const std::string value = FormatDecimals(RegionalNumberText(DefaultPressureThreshold, 7), 1);
        chkPressTHold->setText(ToQ(Str(23) + " (" + value + ")"));
        chkPressTHold->setChecked(true);
    } else {
        chkPressTHold->setText(ToQ(Str(23)));
        chkPressTHold->setChecked(false);
    }
}

int TitleForm::Show() {
    return ExecModal(this);
}

void TitleForm::chkPressTHold_Click() {
    // The box only shows the state.
    chkPressTHold->setChecked(DefaultPressureThreshold > 0.0001f);
}

void TitleForm::OK_Click() {
    QString text = txtDescription->toPlainText();
    // The files hold Windows-1252 text only: a character beyond it is refused by name.
    if (const std::string outside = FirstOutsideCp1252(text.toStdString()); !outside.empty()) {
        MsgBox(OutsideCodePageText(Str(621), outside), vbExclamation, AppObject().Name);
        txtDescription->setFocus();
        return;
    }
    // The reverse of Form_Load(), but without a CR LF after the last line: "A\nB" is stored from
    // "A\r\nB".
    text.replace("\n", "\r\n");
    // A refused line keeps the window open on it, the text as typed.
    if (const int32_t refused = StoreTitleDescription(FromQ(text)); refused != 0) {
        // The refused line counts from 1 and text blocks from 0, so a result of 3 leads to block
        // 2. KeepAnchor then selects that line to its end.
        QTextCursor at(txtDescription->document()->findBlockByNumber(refused - 1));
        at.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        txtDescription->setTextCursor(at);
        txtDescription->setFocus();
        return;
    }
    accept();
}

void TitleForm::Cancel_Click() {
    reject();
}

void TitleForm::reject() {
    DialogCancelled = true;
    QDialog::reject();
    SetStatusText(Str(1440), 0);
}

}  // namespace pelmo
