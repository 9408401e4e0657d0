/*
 * Asks, before a graph is opened, what to draw and how its elements are picked. The constructors
 * build the radio buttons and the OK and Cancel pair; OK_Click then clears DialogCancelled, closes
 * the dialog and, where the list is wanted, runs ShowSelectionList. That goes to the installed
 * hook or else to AskNames, which fills the shared selection itself. The outcome travels through
 * shared state, not return values: DialogCancelled, SelectedNodes, SelectedLinks and
 * CurrentNodeIndex. The chosen quantity stays in the buttons until the caller reads it.
 */
#include "graphs/qt/series_forms.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "graphs/graph_data.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/qt/window_utils.h"
#include "model/run_errors.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"

namespace pelmo {

// The one hooks object is built on the first call, so a hook can be installed during start-up
// whatever the order in which globals are initialised.
GraphHooks& GraphHooksOf() {
    static GraphHooks hooks;
    return hooks;
}

namespace {

std::vector<std::string> NamesOf(const std::string& text) {
    VArray<std::string> words;
    int32_t count = 0;
    std::string comment;
    // Names are taken as typed: commas and blanks separate them, nothing is rewritten.
    std::string line = text;
    // A semicolon becomes a blank just as a comma does: "A1;A2,A3" goes into the split as "A1 A2
    // A3".
    for (char& c : line)
        if (c == ',' || c == ';') c = ' ';
    SplitLine(line, words, count, comment, true);
    std::vector<std::string> names;
    for (int32_t i = 1; i <= count; ++i) names.push_back(words(i));
    return names;
}

// Until the selection list is there: the names typed in an input box. A name that names no
// element of the kind asked for is refused with the reason, and the box asks again with the
// text as typed.
void AskNames(int32_t purpose) {
    const bool nodes = purpose == kPurposeNodeSeries || purpose == kPurposeDemand;
    const bool one = purpose == kPurposeCurve || purpose == kPurposeDemand;
    const int32_t prompt = purpose == kPurposeNodeSeries   ? 2718
                           : purpose == kPurposeLinkSeries ? 2719
                           : purpose == kPurposeCurve      ? 2720
                                                           : 2721;
    std::string text;
    while (true) {
        if (!Ui().InputBox(Str(prompt), DisplayName(), text)) {
            // Cancelling leaves the earlier selection and CurrentNodeIndex as they were, since
            // neither is written before the names have passed the checks below.
            DialogCancelled = true;
            return;
        }
        std::vector<std::string> names = NamesOf(text);
        // Nothing typed is neither an error nor a cancel: the box comes back without a message.
        // This also guarantees that found.front() below has an element.
        if (names.empty()) continue;
        // A curve or demand graph takes one element, so the first name counts and the rest are
        // dropped unchecked.
        if (one) names.resize(1);
        std::string refused;
        std::vector<int32_t> found;
        // The first bad name ends the pass, so a round shows one message and takes over no part of
        // the list.
        for (const std::string& name : names) {
            const int32_t index = nodes ? FindNodeIndex(name) : FindLinkIndex(name);
            // An index outside 1 to the count means that the name was not found; it must be caught
            // before LinkKinds or the name arrays are indexed with it.
            if (index < 1 || index > (nodes ? NodeCount : LinkCount)) {
                refused = Str(nodes ? 2722 : 2723) + " " + name;
                break;
            }
            if (purpose == kPurposeCurve && LinkKinds(index) != kLinkPump &&
                LinkKinds(index) != kLinkHydrant) {
                refused = Str(2724) + " " + name;
                break;
            }
            found.push_back(index);
        }
        if (!refused.empty()) {
            MsgBox(refused, vbExclamation, DisplayName());
            continue;
        }
        DialogCancelled = false;
        KeyedCollection<std::string>& set = nodes ? SelectedNodes : SelectedLinks;
        set = KeyedCollection<std::string>();
        for (int32_t index : found) {
            const std::string name = CleanString(nodes ? NodeNames(index) : LinkNames(index), false);
            // The same element may have been typed twice; it is entered once, under its cleaned
            // name.
            if (!set.Exists(name)) set.Add(name, name);
        }
        if (purpose == kPurposeDemand) {
            CurrentNodeIndex = found.front();
            // A demand graph gets its node through CurrentNodeIndex, so the set just filled is
            // emptied again.
            set = KeyedCollection<std::string>();
        }
        return;
    }
}

QRadioButton* Option(QWidget* parent, const std::string& name, int32_t caption) {
    auto* b = new QRadioButton(ToQ(Str(caption)), parent);
    b->setObjectName(ToQ(name));
    return b;
}

// The frame of the quantities, an option a caption ("Option2_0" ..).
template <std::size_t N>
QGroupBox* QuantityFrame(QWidget* parent, const char* name, const int32_t (&captions)[N],
                         std::array<QRadioButton*, N>& options) {
    // N is deduced from both the captions and the options, so arrays of different lengths do not
    // compile. A button's position here is the number Quantity returns.
    auto* frame = new QGroupBox(ToQ(Str(252)), parent);
    frame->setObjectName(name);
    auto* layout = new QVBoxLayout(frame);
    for (std::size_t i = 0; i < N; ++i) {
        // With the frame as parent these buttons exclude one another, apart from the Mouse and
        // List pair in its own frame.
        options[i] = Option(frame, "Option2_" + std::to_string(i), captions[i]);
        layout->addWidget(options[i]);
    }
    return frame;
}

// No quantity is checked when the frame is built, so -1 is a real answer until the user picks one.
template <std::size_t N>
int32_t Checked(const std::array<QRadioButton*, N>& options) {
    for (std::size_t i = 0; i < N; ++i)
        if (options[i]->isChecked()) return int32_t(i);
    return -1;
}

}  // namespace

void ShowSelectionList(int32_t purpose) {
    if (GraphHooksOf().selectionList)
        GraphHooksOf().selectionList(purpose);
    else
        AskNames(purpose);
}

// ---------------------------------------------------------------------------------------

bool SelectionChoiceForm::ListChosen() const {
    return Option1[1]->isChecked();
}

// Has to run in the form's constructor: it fills Option1, OK and Cancel, which ListChosen and the
// click handlers rely on. The frame is returned so that the form can hide it.
QGroupBox* SelectionChoiceForm::AddSelectionRows(QBoxLayout* layout, const char* frameName) {
    auto* frame = new QGroupBox(ToQ(Str(256)), this);
    frame->setObjectName(frameName);
    auto* options = new QVBoxLayout(frame);
    Option1[0] = Option(frame, "Option1_0", 254);
    Option1[1] = Option(frame, "Option1_1", 253);
    Option1[0]->setChecked(true);
    for (QRadioButton* b : Option1) options->addWidget(b);
    layout->addWidget(frame);
    auto* row = new QHBoxLayout;
    OK = new QPushButton(ToQ(Str(10)), this);
    OK->setObjectName("OK");
    OK->setDefault(true);
    Cancel = new QPushButton(ToQ(Str(3)), this);
    Cancel->setObjectName("Cancel");
    row->addStretch();
    row->addWidget(OK);
    row->addWidget(Cancel);
    layout->addLayout(row);
    // OK_Click is virtual and looked up at the click, when the derived form is complete, so that
    // form's own version runs.
    connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });
    return frame;
}

void SelectionChoiceForm::Cancel_Click() {
    reject();
}

void SelectionChoiceForm::reject() {
    // Set before the base call, which ends a modal dialog and lets the caller look at the flag.
    DialogCancelled = true;
    QDialog::reject();
}

// The flag is cleared before the list runs because the list may set it again: cancelling there
// leaves it True although the dialog itself is accepted. A caller must therefore test
// DialogCancelled, not the dialog's result.
void SelectionChoiceForm::AcceptSeries(int32_t purpose, bool selectedAlready) {
    DialogCancelled = false;
    if (ListChosen() && !selectedAlready) {
        ShowSelectionList(purpose);
        TablePickMode = 0;
    }
    accept();
}

// ---------------------------------------------------------------------------------------

SelectionTypeForm::SelectionTypeForm(QWidget* parent) : SelectionChoiceForm(parent) {
    setObjectName("SelectionTypeForm");
    setWindowTitle(ToQ(Str(256)));
    auto* layout = new QVBoxLayout(this);
    Frame1 = AddSelectionRows(layout, "Frame1");
    CenterFormOnMonitor(this);
}

// Unlike the time series forms, this one closes before the list opens, and an existing selection
// does not suppress the list. GraphKind must be set beforehand, as it decides the purpose.
void SelectionTypeForm::OK_Click() {
    DialogCancelled = false;
    accept();
    if (!ListChosen()) return;
    if (GraphKind != kGraphDemand) {
        ShowSelectionList(kPurposeCurve);
        TablePickMode = 0;
    } else {
        ShowSelectionList(kPurposeDemand);
    }
}

// ---------------------------------------------------------------------------------------

LinkSerieForm::LinkSerieForm(QWidget* parent) : SelectionChoiceForm(parent) {
    setObjectName("LinkSerieForm");
    setWindowTitle(ToQ(Str(258)));
    auto* layout = new QVBoxLayout(this);
    Frame2 = QuantityFrame(this, "Frame2", {259, 257, 251}, Option2);
    layout->addWidget(Frame2);
    Frame1 = AddSelectionRows(layout, "Frame1");
    // Links selected already are graphed without asking how to choose them.
    if (!SelectedLinks.Empty()) {
        // List is checked although its frame is hidden, so that ListChosen tells the caller to use
        // the selection; AcceptSeries then skips the list.
        Option1[1]->setChecked(true);
        Frame1->hide();
    }
    CenterFormOnMonitor(this);
}

int32_t LinkSerieForm::Quantity() const {
    return Checked(Option2);
}

void LinkSerieForm::OK_Click() {
    AcceptSeries(kPurposeLinkSeries, !SelectedLinks.Empty());
}

// ---------------------------------------------------------------------------------------

NodeSerieForm::NodeSerieForm(QWidget* parent) : SelectionChoiceForm(parent) {
    setObjectName("NodeSerieForm");
    setWindowTitle(ToQ(Str(407)));
    auto* layout = new QVBoxLayout(this);
    fraParameter = QuantityFrame(this, "fraParameter", {306, 307, 406, 302, 400, 403}, Option2);
    layout->addWidget(fraParameter);
    fraSelectionType = AddSelectionRows(layout, "fraSelectionType");
    if (!SelectedNodes.Empty()) {
        Option1[1]->setChecked(true);
        fraSelectionType->hide();
    }
    // The water-quality option names the kind of analysis, and is not offered without one.
    switch (AppObject().Settings().Qualflag) {
        case 1:
            Option2[5]->setText(ToQ(Str(395) + Str(397)));
            break;
        case 2:
            Option2[5]->setText(ToQ(Str(395) + Str(396)));
            break;
        case 3:
            Option2[5]->setText(ToQ(Str(395) + Str(398)));
            break;
        default:
            // Hidden, not removed: the array keeps its six buttons, and Checked can go through it
            // without a null test.
            Option2[5]->hide();
            break;
    }
}

int32_t NodeSerieForm::Quantity() const {
    return Checked(Option2);
}

void NodeSerieForm::OK_Click() {
    AcceptSeries(kPurposeNodeSeries, !SelectedNodes.Empty());
}

}  // namespace pelmo
