/*
 * Builds the modal dialog that edits a graph's options and carries the values there and back.
 * ShowGraphOptions creates it on the stack, Fill copies the graph's fields into the widgets, and
 * after OK Fields reads them out again for ApplyGraphOptions and a redraw. OK_Click stands between
 * the two: it gives the same Fields to CheckGraphOptionFields and closes the dialog only when
 * nothing is refused. The outcome travels both as the dialog's result and in the shared
 * DialogCancelled flag. Tab numbers follow the order of the addTab calls, and
 * tabGraphOptions_Click and OK_Click both count on that order.
 */
#include "graphs/qt/graph_options_form.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "files/file_paths.h"
#include "graphs/qt/graph_form.h"
#include "model/model_state.h"
#include "model/qt/number_rows.h"
#include "model/qt/window_utils.h"
#include "model/run_errors.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {
namespace {

QLineEdit* Box(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    return box;
}

QCheckBox* Check(QWidget* parent, const char* name, int32_t caption) {
    auto* box = new QCheckBox(ToQ(Str(caption)), parent);
    box->setObjectName(name);
    return box;
}

// A labelled row whose label's mnemonic reaches the box.
void Row(QFormLayout* form, int32_t caption, QLineEdit* box) {
    // The label starts without a parent; once in the form it belongs to the widget that carries
    // the layout and is deleted with it.
    auto* label = new QLabel(ToQ(Str(caption)));
    label->setBuddy(box);
    form->addRow(label, box);
}

// The four widget arguments are references to the caller's pointers and are set here, which lets
// one function build both axis tabs. The boxes are children of the returned frame, and the caller
// still has to put that frame in a layout.
QGroupBox* ScaleFrame(QWidget* parent, const char* name, int32_t caption, QLineEdit*& min, QLineEdit*& max,
                      QLineEdit*& tic, QCheckBox*& automatic, const char* minName, const char* maxName,
                      const char* ticName, const char* autoName) {
    auto* frame = new QGroupBox(ToQ(Str(caption)), parent);
    frame->setObjectName(name);
    auto* form = new QFormLayout(frame);
    min = Box(frame, minName);
    max = Box(frame, maxName);
    tic = Box(frame, ticName);
    Row(form, 123, min);
    Row(form, 124, max);
    Row(form, 126, tic);
    // The list copies the pointers, so this loop has to come after all three have been assigned.
    for (QLineEdit* box : {min, max, tic}) SetNumberRow(box, ValueField::kGraphScale);
    automatic = Check(frame, autoName, 121);
    form->addRow(automatic);
    return frame;
}

}  // namespace

// The pages are built first and the signals connected last, because the handlers use the widget
// members, which are null until then.
GraphOptions::GraphOptions(QWidget* parent) : QDialog(parent) {
    setObjectName("GraphOptions");
    setWindowTitle(ToQ(Str(596)));
    auto* layout = new QVBoxLayout(this);
    tabGraphOptions = new QTabWidget(this);
    tabGraphOptions->setObjectName("tabGraphOptions");
    layout->addWidget(tabGraphOptions);

    // The tab captions are the same in every language.
    auto* titles = new QWidget;
    auto* titlesLayout = new QVBoxLayout(titles);
    fraTitleAxis = new QGroupBox(ToQ(Str(108)), titles);
    fraTitleAxis->setObjectName("fraTitleAxis");
    auto* titleForm = new QFormLayout(fraTitleAxis);
    cTitleBox = Box(fraTitleAxis, "cTitleBox");
    XTitleBox = Box(fraTitleAxis, "XTitleBox");
    YTitleBox = Box(fraTitleAxis, "YTitleBox");
    Row(titleForm, 127, cTitleBox);
    Row(titleForm, 138, XTitleBox);
    Row(titleForm, 128, YTitleBox);
    // Sends the events of the three title boxes through eventFilter, which selects their text on
    // focus. The scale and file boxes are not watched.
    for (QLineEdit* b : {cTitleBox, XTitleBox, YTitleBox}) b->installEventFilter(this);
    titlesLayout->addWidget(fraTitleAxis);
    chkGradient = Check(titles, "chkGradient", 248);
    titlesLayout->addWidget(chkGradient);
    titlesLayout->addStretch();
    // The page has no parent until addTab takes it over. The order of adding fixes the indexes:
    // titles 0, X axis 1, Y axis 2, data file 3.
    tabGraphOptions->addTab(titles, "Titel");

    auto* xTab = new QWidget;
    auto* xLayout = new QVBoxLayout(xTab);
    fraXas = ScaleFrame(xTab, "fraXas", 146, MinXBox, MaxXBox, TicXBox, chkXAutoScale, "MinXBox", "MaxXBox",
                        "TicXBox", "chkXAutoScale");
    xLayout->addWidget(fraXas);
    xLayout->addStretch();
    tabGraphOptions->addTab(xTab, "X-as");

    auto* yTab = new QWidget;
    auto* yLayout = new QVBoxLayout(yTab);
    fraYas = ScaleFrame(yTab, "fraYas", 139, MinYBox, MaxYBox, TicYBox, chkYAutoScale, "MinYBox", "MaxYBox",
                        "TicYBox", "chkYAutoScale");
    yLayout->addWidget(fraYas);
    yLayout->addStretch();
    tabGraphOptions->addTab(yTab, "Y-as");

    auto* dataTab = new QWidget;
    auto* dataLayout = new QVBoxLayout(dataTab);
    auto* fileRow = new QHBoxLayout;
    auto* fileLabel = new QLabel(ToQ(Str(122)), dataTab);
    FileBox = Box(dataTab, "FileBox");
    fileLabel->setBuddy(FileBox);
    FileButton = new QPushButton("...", dataTab);
    FileButton->setObjectName("FileButton");
    fileRow->addWidget(fileLabel);
    fileRow->addWidget(FileBox, 1);
    fileRow->addWidget(FileButton);
    dataLayout->addLayout(fileRow);
    dataLayout->addStretch();
    tabGraphOptions->addTab(dataTab, "Data sets");

    auto* buttons = new QHBoxLayout;
    OK = new QPushButton(ToQ(Str(10)), this);
    OK->setObjectName("OK");
    // Enter in a text box then presses OK, so it goes through the same check as a click.
    OK->setDefault(true);
    Cancel = new QPushButton(ToQ(Str(3)), this);
    Cancel->setObjectName("Cancel");
    buttons->addStretch();
    buttons->addWidget(OK);
    buttons->addWidget(Cancel);
    layout->addLayout(buttons);

    // Any change of a scale box, typed or filled, clears its axis's automatic box.
    for (QLineEdit* b : {MinXBox, MaxXBox, TicXBox})
        connect(b, &QLineEdit::textChanged, this, [this] { chkXAutoScale->setChecked(false); });
    for (QLineEdit* b : {MinYBox, MaxYBox, TicYBox})
        connect(b, &QLineEdit::textChanged, this, [this] { chkYAutoScale->setChecked(false); });
    connect(tabGraphOptions, &QTabWidget::currentChanged, this,
            [this](int tab) { tabGraphOptions_Click(tab); });
    connect(FileButton, &QPushButton::clicked, this, [this] { FileButton_Click(); });
    connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });
    tabGraphOptions->setCurrentIndex(0);
    // The first addTab already made index 0 current, so setting it again signals no change. The
    // handler is therefore called directly, or the focus policies would stay unset until the first
    // change of tab.
    tabGraphOptions_Click(0);
    CenterFormOnMonitor(this);
}

void GraphOptions::Fill(const GraphOptionFields& f) {
    FileBox->setText(ToQ(f.file));
    cTitleBox->setText(ToQ(f.title));
    XTitleBox->setText(ToQ(f.xTitle));
    YTitleBox->setText(ToQ(f.yTitle));
    MinXBox->setText(ToQ(f.minX));
    MaxXBox->setText(ToQ(f.maxX));
    MinYBox->setText(ToQ(f.minY));
    MaxYBox->setText(ToQ(f.maxY));
    TicXBox->setText(ToQ(f.ticX));
    TicYBox->setText(ToQ(f.ticY));
    // Example: with xAuto true and minX "0", putting "0" in the empty MinXBox unticks the box
    // through textChanged, and this line ticks it again. Moved above the scale texts, it would
    // lose the stored setting.
    chkXAutoScale->setChecked(f.xAuto);
    chkYAutoScale->setChecked(f.yAuto);
    chkGradient->setChecked(f.gradient);
}

// Returns the texts exactly as typed, without parsing them; judging them is left to
// CheckGraphOptionFields. It only reads the widgets, so it can be called while the dialog is open
// and also after it has closed, as long as the object exists.
GraphOptionFields GraphOptions::Fields() const {
    GraphOptionFields f;
    f.file = FromQ(FileBox->text());
    f.title = FromQ(cTitleBox->text());
    f.xTitle = FromQ(XTitleBox->text());
    f.yTitle = FromQ(YTitleBox->text());
    f.minX = FromQ(MinXBox->text());
    f.maxX = FromQ(MaxXBox->text());
    f.ticX = FromQ(TicXBox->text());
    f.minY = FromQ(MinYBox->text());
    f.maxY = FromQ(MaxYBox->text());
    f.ticY = FromQ(TicYBox->text());
    f.xAuto = chkXAutoScale->isChecked();
    f.yAuto = chkYAutoScale->isChecked();
    f.gradient = chkGradient->isChecked();
    return f;
}

// The position of a row in the table is its tab index, so a tab that is added or moved needs the
// same change here. With tab 1, the X scale controls get StrongFocus and those in the other three
// rows NoFocus.
void GraphOptions::tabGraphOptions_Click(int tab) {
    // Only the controls of the tab shown take part in the Tab-key order.
    const std::vector<std::vector<QWidget*>> tabs = {{cTitleBox, XTitleBox, YTitleBox, chkGradient},
                                                     {MinXBox, MaxXBox, TicXBox, chkXAutoScale},
                                                     {MinYBox, MaxYBox, TicYBox, chkYAutoScale},
                                                     {FileBox}};
    for (std::size_t t = 0; t < tabs.size(); ++t)
        for (QWidget* w : tabs[t]) w->setFocusPolicy(int(t) == tab ? Qt::StrongFocus : Qt::NoFocus);
}

// A mouse press first gives the box the focus and then places the cursor, which would undo a
// selection made at once. The zero timer runs selectAll when control is back in the event loop,
// after that press. With the box as its context, the timer does nothing if the box has been
// deleted. The event itself is passed on to the base class.
bool GraphOptions::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
    return QDialog::eventFilter(watched, event);
}

void GraphOptions::FileButton_Click() {
    // The call takes both strings by name, but only path is used afterwards; the title is dropped.
    // When the call returns false the box keeps its text.
    std::string path = FromQ(FileBox->text()), title = path;
    if (BrowseProjectFile(path, title, kBrowseDataFile)) FileBox->setText(ToQ(path));
}

QLineEdit* GraphOptions::BoxOf(OptionBox box) const {
    switch (box) {
        case OptionBox::kFile:
            return FileBox;
        case OptionBox::kMinX:
            return MinXBox;
        case OptionBox::kMaxX:
            return MaxXBox;
        case OptionBox::kTicX:
            return TicXBox;
        case OptionBox::kMinY:
            return MinYBox;
        case OptionBox::kMaxY:
            return MaxYBox;
        case OptionBox::kTicY:
            return TicYBox;
    }
    // Reached only by a value outside the cases above; it gives the caller a box to focus instead
    // of a null pointer.
    return FileBox;
}

void GraphOptions::OK_Click() {
    if (const auto refusal = CheckGraphOptionFields(Fields())) {
        MsgBox(refusal->message, vbExclamation, DisplayName());
        // The box that was refused is shown with its text as typed.
        QLineEdit* box = BoxOf(refusal->box);
        // Must agree with BoxOf and with the tab order: kTicX gives 1, while kMaxY matches neither
        // test and gives 2. A new OptionBox value needs a place in both.
        const int tab = refusal->box == OptionBox::kFile ? 3
                        : refusal->box == OptionBox::kMinX || refusal->box == OptionBox::kMaxX ||
                                refusal->box == OptionBox::kTicX
                            ? 1
                            : 2;
        // The page is brought to the front before its box is given the focus, since a box on a
        // hidden page can't show the cursor.
        tabGraphOptions->setCurrentIndex(tab);
        box->setFocus();
        return;
    }
    // Set before closing, because ShowGraphOptions reads the flag as soon as ExecModal returns.
    DialogCancelled = false;
    accept();
}

// Goes through the override below, which sets the flag, so the button, Escape and the frame's
// close button end alike.
void GraphOptions::Cancel_Click() {
    reject();
}

void GraphOptions::reject() {
    // Closed through its frame it counts as Cancel.
    DialogCancelled = true;
    // The base class is named explicitly; a plain reject() would call this override again without
    // end.
    QDialog::reject();
}

void ShowGraphOptions(GraphForm& form) {
    GraphOptions dialog(&form);
    dialog.Fill(GraphOptionFieldsOf(form.Data()));
    SetStatusText(Str(1115), 0);
    const int result = ExecModal(&dialog);
    // Put back before the result is looked at, so the status text is also reset after Cancel.
    SetStatusText(Str(1440), 0);
    if (result != QDialog::Accepted || DialogCancelled) return;
    // The dialog is closed but lives until this function returns, so its widgets can still be
    // read.
    ApplyGraphOptions(form.Data(), dialog.Fields());
    // Caption is read after ApplyGraphOptions, so that a change made there reaches the window
    // title too.
    form.setWindowTitle(ToQ(form.Data().Caption));
    form.DrawGraph();
}

}  // namespace pelmo
