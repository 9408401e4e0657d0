/*
 * Edits the ten text lines of a print-out in a modal dialog. The constructor builds one row per
 * line, loads the stored lines and copies them, trimmed, into the boxes. OK writes the boxes back
 * through PrintTextLines, saves them and closes only when the save succeeds; the other ways out
 * end in reject. DialogCancelled then tells the caller which of the two happened.
 */
#include "shell/qt/print_text_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

#include "model/model_state.h"
#include "model/qt/window_utils.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/project_printer.h"
#include "shell/qt/project_widgets.h"

namespace pelmo {

PrtFileForm::PrtFileForm(QWidget* parent) : QDialog(parent) {
    setObjectName("PrtFileForm");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(ToQ(Str(510)));
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(ToQ(Str(511)), this);
    Label1->setObjectName("Label1");
    layout->addWidget(Label1);
    auto* grid = new QGridLayout;
    for (int i = 0; i < 10; ++i) {
        // The last digit is the access key: "1&0" for the tenth.
        QString caption = i < 9 ? QString("&%1").arg(i + 1) : QString("1&0");
        // For i = 3 the caption is "&4" and the object names are "Label23" and "Text13".
        auto* label = new QLabel(caption, this);
        label->setObjectName(QString("Label2%1").arg(i));
        Text1[size_t(i)] = new QLineEdit(this);
        Text1[size_t(i)]->setObjectName(QString("Text1%1").arg(i));
        Text1[size_t(i)]->setMaxLength(80);
        // Makes the digit's access key move the focus to the box beside it.
        label->setBuddy(Text1[size_t(i)]);
        grid->addWidget(label, i, 0);
        grid->addWidget(Text1[size_t(i)], i, 1);
    }
    layout->addLayout(grid);
    // "OK" and "Cancel" here are object names; the visible captions come from the string table.
    std::tie(OK, Cancel) = AddOkCancelRow(this, layout, "OK", "Cancel");
    OK->setText(ToQ(Str(10)));
    Cancel->setText(ToQ(Str(3)));
    resize(620, 380);
    connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });

    CenterFormOnMonitor(this);
    // The load comes first, as the boxes are filled from what it leaves in PrintTextLines.
    LoadPrintTextLines();
    for (int i = 0; i < 10; ++i) Text1[size_t(i)]->setText(ToQ(PrintTextLines(i).Trimmed()));
}

int PrtFileForm::Show() {
    return ExecModal(this);
}

void PrtFileForm::OK_Click() {
    for (int i = 0; i < 10; ++i) PrintTextLines(i) = FromQ(Text1[size_t(i)]->text());
    // A failed save is reported; the dialog stays open.
    if (!SavePrintTextLines()) return;
    SetStatusText(Str(1440), 0);
    DialogCancelled = false;
    accept();
}

void PrtFileForm::Cancel_Click() {
    reject();
}

void PrtFileForm::reject() {
    // Set before QDialog::reject ends the modal loop, so that the code after Show finds it.
    DialogCancelled = true;
    QDialog::reject();
    SetStatusText(Str(1440), 0);
}

}  // namespace pelmo
