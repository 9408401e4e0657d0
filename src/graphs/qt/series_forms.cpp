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
            DialogCancelled = true;
            return;
        }
        std::vector<std::string> names = NamesOf(text);
        if (names.empty()) continue;
        if (one) names.resize(1);
        std::string refused;
        std::vector<int32_t> found;
        for (const std::string& name : names) {
            const int32_t index = nodes ? FindNodeIndex(name) : FindLinkIndex(name);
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
            if (!set.Exists(name)) set.Add(name, name);
        }
        if (purpose == kPurposeDemand) {
            CurrentNodeIndex = found.front();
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

// The selection-type frame with Mouse (chosen) and List.
QGroupBox* SelectionFrame(QWidget* parent, const char* name, std::array<QRadioButton*, 2>& options) {
    auto* frame = new QGroupBox(ToQ(Str(256)), parent);
    frame->setObjectName(name);
    auto* layout = new QVBoxLayout(frame);
    options[0] = Option(frame, "Option1_0", 254);
    options[1] = Option(frame, "Option1_1", 253);
    options[0]->setChecked(true);
    for (QRadioButton* b : options) layout->addWidget(b);
    return frame;
}

void Buttons(QDialog* dialog, QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel) {
    auto* row = new QHBoxLayout;
    ok = new QPushButton(ToQ(Str(10)), dialog);
    ok->setObjectName("OK");
    ok->setDefault(true);
    cancel = new QPushButton(ToQ(Str(3)), dialog);
    cancel->setObjectName("Cancel");
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
}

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

SelectionTypeForm::SelectionTypeForm(QWidget* parent) : QDialog(parent) {
    setObjectName("SelectionTypeForm");
    setWindowTitle(ToQ(Str(256)));
    auto* layout = new QVBoxLayout(this);
    Frame1 = SelectionFrame(this, "Frame1", Option1);
    layout->addWidget(Frame1);
    Buttons(this, layout, OK, Cancel);
    connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });
    CenterFormOnMonitor(this);
}

bool SelectionTypeForm::ListChosen() const {
    return Option1[1]->isChecked();
}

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

void SelectionTypeForm::Cancel_Click() {
    reject();
}

void SelectionTypeForm::reject() {
    DialogCancelled = true;
    QDialog::reject();
}

// ---------------------------------------------------------------------------------------

LinkSerieForm::LinkSerieForm(QWidget* parent) : QDialog(parent) {
    setObjectName("LinkSerieForm");
    setWindowTitle(ToQ(Str(258)));
    auto* layout = new QVBoxLayout(this);
    Frame2 = new QGroupBox(ToQ(Str(252)), this);
    Frame2->setObjectName("Frame2");
    auto* quantities = new QVBoxLayout(Frame2);
    const int32_t captions[] = {259, 257, 251};
    for (std::size_t i = 0; i < 3; ++i) {
        Option2[i] = Option(Frame2, "Option2_" + std::to_string(i), captions[i]);
        quantities->addWidget(Option2[i]);
    }
    layout->addWidget(Frame2);
    Frame1 = SelectionFrame(this, "Frame1", Option1);
    layout->addWidget(Frame1);
    Buttons(this, layout, OK, Cancel);
    connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });
    // Links selected already are graphed without asking how to choose them.
    if (!SelectedLinks.Empty()) {
        Option1[1]->setChecked(true);
        Frame1->hide();
    }
    CenterFormOnMonitor(this);
}

bool LinkSerieForm::ListChosen() const {
    return Option1[1]->isChecked();
}

int32_t LinkSerieForm::Quantity() const {
    return Checked(Option2);
}

void LinkSerieForm::OK_Click() {
    DialogCancelled = false;
    if (ListChosen() && SelectedLinks.Empty()) {
        ShowSelectionList(kPurposeLinkSeries);
        TablePickMode = 0;
    }
    accept();
}

void LinkSerieForm::Cancel_Click() {
    reject();
}

void LinkSerieForm::reject() {
    DialogCancelled = true;
    QDialog::reject();
}

// ---------------------------------------------------------------------------------------

NodeSerieForm::NodeSerieForm(QWidget* parent) : QDialog(parent) {
    setObjectName("NodeSerieForm");
    setWindowTitle(ToQ(Str(407)));
    auto* layout = new QVBoxLayout(this);
    fraParameter = new QGroupBox(ToQ(Str(252)), this);
    fraParameter->setObjectName("fraParameter");
    auto* quantities = new QVBoxLayout(fraParameter);
    const int32_t captions[] = {306, 307, 406, 302, 400, 403};
    for (std::size_t i = 0; i < 6; ++i) {
        Option2[i] = Option(fraParameter, "Option2_" + std::to_string(i), captions[i]);
        quantities->addWidget(Option2[i]);
    }
    layout->addWidget(fraParameter);
    fraSelectionType = SelectionFrame(this, "fraSelectionType", Option1);
    layout->addWidget(fraSelectionType);
    Buttons(this, layout, OK, Cancel);
    connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });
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
            Option2[5]->hide();
            break;
    }
}

bool NodeSerieForm::ListChosen() const {
    return Option1[1]->isChecked();
}

int32_t NodeSerieForm::Quantity() const {
    return Checked(Option2);
}

void NodeSerieForm::OK_Click() {
    DialogCancelled = false;
    if (ListChosen() && SelectedNodes.Empty()) {
        ShowSelectionList(kPurposeNodeSeries);
        TablePickMode = 0;
    }
    accept();
}

void NodeSerieForm::Cancel_Click() {
    reject();
}

void NodeSerieForm::reject() {
    DialogCancelled = true;
    QDialog::reject();
}

}  // namespace pelmo
