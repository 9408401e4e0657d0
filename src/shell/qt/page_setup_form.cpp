/*
 * Runs the page set-up as a modal dialog and turns what was typed into fractions of the printable
 * page. SetPrintOptions makes the form on first use, and the constructor builds the frames,
 * connects the controls and loads the stored choices. Choosing a printer, paper or orientation
 * goes straight to the current PrinterPort, while margins, header and copies wait in their boxes
 * until ApplyPageSettings has checked them and writes PrinterSettings. OK hides the form and keeps
 * it for the next print-out; cancelling deletes it. The filling_ flag mutes the lists while code
 * fills them, and DialogCancelled carries the outcome back to SetPrintOptions.
 */
#include "shell/qt/page_setup_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/qt/number_rows.h"
#include "model/qt/window_utils.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/printer_port.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/project_printer.h"
#include "shell/qt/print_text_form.h"

namespace pelmo {

namespace {

// Turns null by itself when the form is deleted, whether by reject or by UnloadPageForm, and
// SetPrintOptions then makes a new one.
QPointer<PageForm> thePageForm;

// Makes the shared settings on first use, so callers can rely on an object being there.
CPrinter& Settings() {
    if (!PrinterSettings) PrinterSettings = std::make_unique<CPrinter>();
    return *PrinterSettings;
}

// The number in the regional form, as a Single keeps it.
QString MarginText(double value) {
    return ToQ(RegionalNumberText(value, 7));
}

QGroupBox* Frame(QWidget* parent, const char* name, int32_t tag) {
    auto* frame = new QGroupBox(ToQ(Str(tag)), parent);
    frame->setObjectName(name);
    return frame;
}

// A label's text without its mnemonic, to name its box in a message.
std::string LabelCaption(int32_t id) {
    std::string text = Str(id);
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}

// A label with an "&" shows it as typed unless it has a buddy to give the mnemonic to.
QLabel* BuddyLabel(int32_t id, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(ToQ(Str(id)), parent);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

// The order matters: BuildOptionsFrame makes the margin boxes that BuildMarginsFrame places, and
// Form_Load needs every control to exist. The signals are connected before the loading, so what
// Form_Load puts in the lists has to be muted by filling_.
PageForm::PageForm(QWidget* parent) : QDialog(parent) {
    setObjectName("PageForm");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);

    BuildPrinterFrame(layout);
    BuildPaperRow(layout);
    BuildOptionsFrame(layout);
    BuildMarginsFrame(layout);

    auto* buttons = new QHBoxLayout;
    cmdOK = new QPushButton(ToQ(Str(10)), this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setDefault(true);
    cmdApply = new QPushButton(ToQ(Str(33)), this);
    cmdApply->setObjectName("cmdApply");
    cmdCancel = new QPushButton(ToQ(Str(71)), this);
    cmdCancel->setObjectName("cmdCancel");
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdApply);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    setWindowTitle(ToQ(Str(247)));
    ConnectControls();
    Form_Load();
}

void PageForm::BuildPrinterFrame(QVBoxLayout* layout) {
    auto* fraPrinter = Frame(this, "fraPrinter", 498);
    auto* printer = new QHBoxLayout(fraPrinter);
    cboPrinterName = new QComboBox(fraPrinter);
    cboPrinterName->setObjectName("cboPrinterName");
    auto* lblPrinter = new QLabel(ToQ(Str(230)), fraPrinter);
    lblPrinter->setBuddy(cboPrinterName);
    printer->addWidget(lblPrinter);
    printer->addWidget(cboPrinterName, 1);
    layout->addWidget(fraPrinter);
}

// The paper frame and the orientation frame side by side.
void PageForm::BuildPaperRow(QVBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    auto* fraPaper = Frame(this, "fraPaper", 499);
    auto* paper = new QGridLayout(fraPaper);
    // Both lists stay empty here, since their items depend on the printer; FillPaperLists fills
    // them once one is selected.
    cboPaperSize = new QComboBox(fraPaper);
    cboPaperSize->setObjectName("cboPaperSize");
    cboPaperBin = new QComboBox(fraPaper);
    cboPaperBin->setObjectName("cboPaperBin");
    paper->addWidget(BuddyLabel(501, cboPaperSize, fraPaper), 0, 0);
    paper->addWidget(cboPaperSize, 0, 1);
    paper->addWidget(BuddyLabel(502, cboPaperBin, fraPaper), 1, 0);
    paper->addWidget(cboPaperBin, 1, 1);
    row->addWidget(fraPaper, 1);
    auto* fraOrientation2 = Frame(this, "fraOrientation2", 440);
    auto* orientation = new QVBoxLayout(fraOrientation2);
    for (int i = 0; i < 2; ++i) {
        // Index 0 is portrait with text 503, index 1 landscape with text 504. The printer counts
        // them 1 and 2.
        optOrientation[size_t(i)] = new QRadioButton(ToQ(Str(503 + i)), fraOrientation2);
        optOrientation[size_t(i)]->setObjectName(QString("optOrientation%1").arg(i));
        orientation->addWidget(optOrientation[size_t(i)]);
        // clicked is sent for the user's click and not for setChecked, so ShowOrientation can set
        // the button without coming back here.
        connect(optOrientation[size_t(i)], &QRadioButton::clicked, this,
                [this, i] { optOrientation_Click(i); });
    }
    picOrientation = new QLabel(fraOrientation2);
    picOrientation->setObjectName("picOrientation");
    orientation->addWidget(picOrientation);
    row->addWidget(fraOrientation2);
    layout->addLayout(row);
}

// The header box, with text, colour and the number of copies.
void PageForm::BuildOptionsFrame(QVBoxLayout* layout) {
    auto* fraOptions = Frame(this, "fraOptions", 596);
    auto* options = new QGridLayout(fraOptions);
    // Box 0 is the header and goes into this frame. Boxes 1 to 4 are the margins; they start as
    // children of the dialog and move to their own frame when BuildMarginsFrame adds them to its
    // layout.
    for (int i = 0; i < 5; ++i) {
        Text1[size_t(i)] = new QLineEdit(this);
        Text1[size_t(i)]->setObjectName(QString("Text1%1").arg(i));
        // Digits, a decimal symbol and a minus sign; the header box takes free text.
        AttachNumericKeyFilter(Text1[size_t(i)], true, true, false, true);
    }
    options->addWidget(BuddyLabel(453, Text1[0], fraOptions), 0, 0);
    options->addWidget(Text1[0], 0, 1, 1, 3);
    WithText = new QCheckBox(ToQ(Str(452)), fraOptions);
    WithText->setObjectName("WithText");
    ColorPrint = new QCheckBox(ToQ(Str(450)), fraOptions);
    ColorPrint->setObjectName("ColorPrint");
    txtNumCopies = new QLineEdit(fraOptions);
    txtNumCopies->setObjectName("txtNumCopies");
    AttachNumericKeyFilter(txtNumCopies, false, false, false, false);
    // A paste is checked as OK checks the box, naming it.
    auto caption = [](int32_t id) {
        std::string text = Str(id);
        std::erase(text, '&');
        return text;
    };
    // The caption must come from the same text id as the box's label, so that a refusal names the
    // box as the user sees it.
    GuardRowNumberBox(txtNumCopies, caption(469), ValueField::kCopies);
    GuardTextBox(Text1[0], caption(453));
    // Text ids for left, right, top and bottom, in the order of boxes 1 to 4: box 3 takes
    // margins[2], which is 442. BuildMarginsFrame and TypedMargins hold the same list, and the
    // three have to change together.
    const int32_t margins[4] = {445, 451, 442, 448};
    for (int i = 1; i < 5; ++i)
        GuardRowNumberBox(Text1[size_t(i)], caption(margins[i - 1]), ValueField::kPageMargin);
    options->addWidget(WithText, 1, 0);
    options->addWidget(ColorPrint, 1, 1);
    options->addWidget(BuddyLabel(469, txtNumCopies, fraOptions), 1, 2);
    options->addWidget(txtNumCopies, 1, 3);
    layout->addWidget(fraOptions);
}

// The four margin boxes (made with the header box) and their unit.
void PageForm::BuildMarginsFrame(QVBoxLayout* layout) {
    auto* Frame1 = Frame(this, "Frame1", 446);
    auto* margins = new QGridLayout(Frame1);
    const int32_t labels[4] = {445, 451, 442, 448};
    for (int i = 0; i < 4; ++i) {
        // Left and right share row 0, top and bottom row 1, each label just before its box. For i
        // = 3 the label goes to row 1, column 2 and the box, Text1[4], to column 3.
        margins->addWidget(BuddyLabel(labels[i], Text1[size_t(i + 1)], Frame1), i / 2, (i % 2) * 2);
        margins->addWidget(Text1[size_t(i + 1)], i / 2, (i % 2) * 2 + 1);
    }
    Units[0] = new QRadioButton(ToQ(Str(444)), Frame1);
    Units[0]->setObjectName("Units0");
    Units[1] = new QRadioButton(ToQ(Str(443)), Frame1);
    Units[1]->setObjectName("Units1");
    margins->addWidget(Units[0], 2, 0, 1, 2);
    margins->addWidget(Units[1], 2, 2, 1, 2);
    // Connected to clicked, so RefreshPageForm can check a unit without converting the margins it
    // has just shown.
    for (int i = 0; i < 2; ++i)
        connect(Units[size_t(i)], &QRadioButton::clicked, this, [this, i] { Units_Click(i); });
    layout->addWidget(Frame1);
}

// The three lists answer to a change of index, which code causes as well as the user: the first
// item added to an empty list is selected at once. Without the test of filling_, filling a list
// would change the printer.
void PageForm::ConnectControls() {
    connect(cboPrinterName, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) cboPrinterName_Click();
    });
    connect(cboPaperSize, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (filling_ || i < 0) return;
        // The position in the list stands for the same position in PaperSizes, so the items must
        // keep that order. The list is read afresh here, hence the range check.
        const auto sizes = PrinterPort::Current().PaperSizes();
        if (size_t(i) < sizes.size()) PrinterPort::Current().SetPaperSize(sizes[size_t(i)].first);
    });
    connect(cboPaperBin, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (filling_ || i < 0) return;
        const auto bins = PrinterPort::Current().PaperBins();
        if (size_t(i) < bins.size()) PrinterPort::Current().SetPaperBin(bins[size_t(i)].first);
    });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void PageForm::Form_Load() {
    CenterFormOnMonitor(this);
    filling_ = true;
    cboPrinterName->clear();
    for (const std::string& name : PrinterPort::Current().PrinterNames()) cboPrinterName->addItem(ToQ(name));
    filling_ = false;
    // A count of 0 becomes 1 in the settings themselves, before LoadStoredChoices puts it in the
    // box.
    if (Settings().Copies == 0) Settings().Copies = 1;
    // Comes before LoadStoredChoices because it shows the printer's own colour and orientation,
    // which the stored choices then replace.
    RefreshPageForm();
    LoadStoredChoices();
}

// Overwrites whatever was typed in the header and margin boxes with the stored values.
void PageForm::RefreshPageForm() {
    const CPrinter& p = Settings();
    Text1[0]->setText(ToQ(p.PrintTitle));
    const float margins[4] = {p.MarginLeft, p.MarginRight, p.MarginTop, p.MarginBottom};
    for (int i = 0; i < 4; ++i) Text1[size_t(i + 1)]->setText(MarginText(margins[i]));
    Units[0]->setChecked(!p.MarginSI());
    Units[1]->setChecked(p.MarginSI());
    // Must agree with the unit of the numbers just shown, since Units_Click decides by it whether
    // to convert. The earlier conversions are dropped with it, as they belong to texts that are
    // gone.
    shownSI_ = p.MarginSI();
    converted_ = {};
    Text1[1]->setFocus();
    // Two colours count as black and white, so the box is ticked from three upwards.
    ColorPrint->setChecked(PrinterPort::Current().ColourCount() > 2);
    ShowOrientation(PrinterPort::Current().Orientation());
}

// Any value other than 2 is shown as portrait. The text option is open only in portrait, and
// ApplyPageSettings stores it only then.
void PageForm::ShowOrientation(int32_t orientation) {
    picOrientation->setText(orientation == 2 ? "landscape" : "portrait");
    optOrientation[orientation == 2 ? 1 : 0]->setChecked(true);
    WithText->setEnabled(orientation != 2);
}

// The printer comes first, because selecting it refills the paper lists and shows that printer's
// orientation. The stored orientation, bin and size set before it would be lost.
void PageForm::LoadStoredChoices() {
    const CPrinter& p = Settings();
    // Compares whole names without regard to case. If the stored printer is gone the current one
    // is taken; if that is not listed either, the paper lists stay empty and the stored positions
    // below select nothing.
    int index = cboPrinterName->findText(ToQ(p.DeviceName), Qt::MatchFixedString);
    if (index < 0)
        index = cboPrinterName->findText(ToQ(PrinterPort::Current().DeviceName()), Qt::MatchFixedString);
    if (index >= 0) {
        // The signal is muted and the handler called directly, so it runs exactly once, even when
        // the index was right already and no signal would come.
        filling_ = true;
        cboPrinterName->setCurrentIndex(index);
        filling_ = false;
        cboPrinterName_Click();
    }
    txtNumCopies->setText(QString::number(p.Copies));
    ColorPrint->setChecked(p.ColorMode);
    // Any stored value other than 1 or 2 leaves the orientation the printer has.
    if (p.Orientation == 1) optOrientation_Click(0);
    if (p.Orientation == 2) optOrientation_Click(1);
    // Stored positions select only items that exist.
    if (p.PaperBin >= 0 && p.PaperBin < cboPaperBin->count()) cboPaperBin->setCurrentIndex(p.PaperBin);
    // filling_ is off here, so a change of position also sets the size on the printer, as a choice
    // by the user would.
    if (p.PaperSize >= 0 && p.PaperSize < cboPaperSize->count()) cboPaperSize->setCurrentIndex(p.PaperSize);
    WithText->setChecked(p.WithTextValue);
}

// Refills both lists from the current printer and selects the items whose codes it has in use. If
// its code is not in the list, the index stays -1 and nothing is selected. filling_ is held until
// both indexes are set, so that none of this is written back to the printer.
void PageForm::FillPaperLists() {
    PrinterPort& printer = PrinterPort::Current();
    filling_ = true;
    cboPaperSize->clear();
    int sizeAt = -1, binAt = -1;
    const auto sizes = printer.PaperSizes();
    for (size_t k = 0; k < sizes.size(); ++k) {
        cboPaperSize->addItem(ToQ(sizes[k].second));
        if (sizes[k].first == printer.PaperSize()) sizeAt = int(k);
    }
    cboPaperBin->clear();
    const auto bins = printer.PaperBins();
    for (size_t k = 0; k < bins.size(); ++k) {
        cboPaperBin->addItem(ToQ(bins[k].second));
        if (bins[k].first == printer.PaperBin()) binAt = int(k);
    }
    cboPaperSize->setCurrentIndex(sizeAt);
    cboPaperBin->setCurrentIndex(binAt);
    filling_ = false;
}

// The printer is selected first, since the paper lists and the orientation read afterwards are
// those of the current printer.
void PageForm::cboPrinterName_Click() {
    PrinterPort& printer = PrinterPort::Current();
    printer.SelectPrinter(FromQ(cboPrinterName->currentText()));
    FillPaperLists();
    ShowOrientation(printer.Orientation());
}

void PageForm::optOrientation_Click(int index) {
    PrinterPort::Current().SetOrientation(index == 0 ? 1 : 2);
    ShowOrientation(index == 0 ? 1 : 2);
}

void PageForm::Units_Click(int index) {
    // A click has checked the button already; this serves a call made from code.
    Units[size_t(index)]->setChecked(true);
    const bool centimetres = index == 1;
    // A second click on the same unit must not convert the margins again.
    if (centimetres == shownSI_) return;
    shownSI_ = centimetres;
    // The margins as typed go with the unit; what is stored changes only by Apply or OK. A box
    // that holds no number keeps its text, for OK to refuse.
    // A margin converted before and not typed over since goes on from its whole value, so
    // that switching back shows what was typed.
    for (size_t i = 1; i <= 4; ++i) {
        double value = 0;
        // converted_ counts the margins from 0 while box 0 is the header, hence the shift by one.
        Converted& before = converted_[i - 1];
        if (before.shown && *before.shown == Text1[i]->text())
            value = before.value;
        else if (TrimBlanksView(FromQ(Text1[i]->text())).empty() ||
                 !ReadTypedNumber(FromQ(Text1[i]->text()), value))
            continue;
        // An inch typed as 1 becomes 2.54 centimetres. A centimetre typed as 1 becomes about
        // 0.3937 inches, and switching back multiplies the whole value kept here, not the rounded
        // text, which gives 1 again.
        before.value = centimetres ? value * 2.54 : value / 2.54;
        before.shown = MarginText(before.value);
        Text1[i]->setText(*before.shown);
    }
}

// Stops at the first box that holds no number, in the order left, right, top, bottom; the margins
// after it are not read. The reason and the box are written only on failure.
bool PageForm::TypedMargins(std::array<double, 4>& m, std::string* why, QLineEdit** box) const {
    static const int32_t kCaptions[4] = {445, 451, 442, 448};
    for (size_t i = 0; i < 4; ++i) {
        const std::string text = FromQ(Text1[i + 1]->text());
        m[i] = 0;
        // A blank margin is none.
        if (TrimBlanksView(text).empty()) continue;
        std::string reason;
        if (ReadTypedNumber(text, m[i], &reason)) continue;
        if (why) *why = LabelCaption(kCaptions[i]) + ": " + reason;
        if (box) *box = Text1[i + 1];
        return false;
    }
    return true;
}

// Also false when a box holds no number, but then the reason and the index are left untouched.
// ApplyPageSettings therefore calls TypedMargins first and tells that case apart.
bool PageForm::CheckMarginsFitPage(std::string* why, int32_t* box) const {
    const PrinterPort& printer = PrinterPort::Current();
    std::array<double, 4> m{};
    if (!TypedMargins(m)) return false;
    // The margins go in the unit checked on the form, while the page is measured in inches, so the
    // unit is passed along. An empty answer means that they fit.
    const std::string misfit = MarginsRefusal(m, Units[1]->isChecked(), printer.PrintableWidthInches(),
                                              printer.PrintableHeightInches(), box);
    if (why) *why = misfit;
    return misfit.empty();
}

// Everything is checked before the first setting is stored, so a refusal leaves PrinterSettings as
// it was.
bool PageForm::ApplyPageSettings() {
    // Each number as typed, or what is wrong with it; the box keeps its text.
    std::array<double, 4> m{};
    std::string why;
    QLineEdit* refused = nullptr;
    int16_t copies = 1;
    // The copies are read only when all margins are numbers, so there is one message at a time and
    // the focus goes to the box it names.
    if (TypedMargins(m, &why, &refused) && !ReadCopiesText(FromQ(txtNumCopies->text()), copies, why)) {
        why = LabelCaption(469) + ": " + why;
        refused = txtNumCopies;
    }
    if (refused) {
        MsgBox(why, vbExclamation, AppObject().Name);
        refused->setFocus();
        refused->selectAll();
        return false;
    }
    // Margins that do not fit the page: which box, and what it may hold.
    int32_t box = 0;
    if (std::string misfit; !CheckMarginsFitPage(&misfit, &box)) {
        MsgBox(Str(1505) + "\r\n" + misfit, vbExclamation, AppObject().Name);
        // The index counts the margins from 0 and Text1[0] is the header, so index 2, the top
        // margin, is Text1[3].
        Text1[size_t(box + 1)]->setFocus();
        Text1[size_t(box + 1)]->selectAll();
        return false;
    }
    // Set only once all checks have passed. Cancelling after Apply sets it again, so nothing is
    // printed, yet the applied settings remain stored.
    DialogCancelled = false;
    CPrinter& p = Settings();
    p.PrintTitle = CleanString(FromQ(Text1[0]->text()), false);
    // The unit first (it converts the stored margins), then the margins as typed in it.
    p.SetMarginSI(Units[1]->isChecked());
    p.MarginLeft = float(m[0]);
    p.MarginRight = float(m[1]);
    p.MarginTop = float(m[2]);
    p.MarginBottom = float(m[3]);
    p.DeviceName = FromQ(cboPrinterName->currentText());
    // Taken from the printer, which optOrientation_Click has kept in step with the buttons. The
    // next line depends on it: text is stored only with portrait, even if the disabled box is
    // still ticked.
    p.Orientation = int16_t(PrinterPort::Current().Orientation());
    p.WithTextValue = p.Orientation == 1 && WithText->isChecked();
    if (copies == 1) txtNumCopies->setText("1");
    p.ColorMode = ColorPrint->isChecked();
    p.Copies = copies;
    // Positions in the lists are stored, not the printer's codes. With nothing selected this is
    // -1, which LoadStoredChoices passes over.
    p.PaperBin = int16_t(cboPaperBin->currentIndex());
    p.PaperSize = int16_t(cboPaperSize->currentIndex());
    return true;
}

void PageForm::cmdApply_Click() {
    ApplyPageSettings();
}

void PageForm::cmdOK_Click() {
    // Margins that do not fit keep the dialog open: they would not print as asked.
    if (!ApplyPageSettings()) return;
    // Reads the value just stored, not the check box, so the text window does not open in
    // landscape. It opens before accept, while this dialog is still there as its parent.
    if (Settings().WithTextValue) {
        PrtFileForm text(this);
        text.Show();
    }
    // Hidden, not unloaded: the next print-out shows the dialog as it was left.
    accept();
}

void PageForm::cmdCancel_Click() {
    reject();
}

// The form is not deleted on the spot, because ExecModal is still working with it. deleteLater
// waits for the event loop, after which thePageForm is null and the next call starts from a new
// form.
void PageForm::reject() {
    DialogCancelled = true;
    QDialog::reject();
    deleteLater();
}

// On cancelling, the header and margins given by the caller stay unchanged. margins[0] is never
// written; the four margins go to 1 to 4.
bool SetPrintOptions(bool showColour, std::string& header, std::array<float, 5>& margins) {
    if (!thePageForm) thePageForm = new PageForm(AppMainWindow());
    PageForm* form = thePageForm;
    // Only hides the box; its value is still loaded and stored with the other choices.
    form->ColorPrint->setVisible(showColour);
    // Closed otherwise than by OK counts as cancelled.
    if (ExecModal(form) != QDialog::Accepted) DialogCancelled = true;
    if (DialogCancelled) return false;
    header = FromQ(form->Text1[0]->text());
    // Brings the margins to inches, the unit of the printable width and height.
    const double f = form->Units[1]->isChecked() ? 1 / 2.54 : 1;
    const double w = PrinterPort::Current().PrintableWidthInches();
    const double h = PrinterPort::Current().PrintableHeightInches();
    // OK took them: each one is a number that fits the page.
    std::array<double, 4> typed{};
    form->TypedMargins(typed);
    // Left and right are divided by the width, top and bottom by the height. A left margin of 2.54
    // centimetres on a page 8 inches wide gives 2.54 / 2.54 / 8 = 0.125.
    for (size_t i = 1; i <= 4; ++i) margins[i] = float(typed[i - 1] * f / (i <= 2 ? w : h));
    return true;
}

PageForm* PageFormInstance() {
    return thePageForm;
}

// Deletes at once, unlike reject, so it must not be called while SetPrintOptions is still showing
// the form. Without a form it does nothing.
void UnloadPageForm() {
    delete thePageForm.data();
}

}  // namespace pelmo
