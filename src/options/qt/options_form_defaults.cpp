// The Defaults page of Tools > Options: the names and values a new node or link is given.
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "editors/grid_refusals.h"
#include "editors/qt/editor_widgets.h"
#include "files/file_keywords.h"
#include "model/qt/number_rows.h"
#include "model/qt/window_utils.h"
#include "model/value_limits.h"
#include "options/option_pages.h"
#include "options/qt/options_form.h"
#include "options/qt/options_form_parts.h"
#include "platform/qt/qtext.h"
#include "resources/string_table.h"

namespace pelmo {

using namespace option_widgets;

// Builds six labelled boxes in two frames, all through the local function row, which also records
// each label with its string number in labels_. SetCaptions walks that list, so it can only run
// once the rows exist. The constructor then guards the boxes and fills them from
// DefaultsFieldsOfModel; SaveSettings sends the texts back through StoreDefaultSettings, which
// checks them and, unless checkOnly_ is set, stores them. On a refusal FocusField leads the user
// to the box concerned.
ucOptDefaults::ucOptDefaults(QWidget* parent) : OptionPage(parent) {
    setObjectName("ucOptDefaults");
    auto* layout = new QVBoxLayout(this);
    fraNodeDefaults_ = Frame(this, "fraNodeDefaults");
    fraLinkDefaults_ = Frame(this, "fraLinkDefaults");
    // Adds one line to a frame: label, box and, unless unitId is 0, a unit label. The box is
    // passed as a reference to the member pointer, so the call itself sets txtPrefixNodeName and
    // the others; they are null before it. The frame must already have a QGridLayout, as the cast
    // is not checked.
    auto row = [this](QWidget* frame, int r, const char* labelName, int32_t labelId, QLineEdit*& box,
                      const char* boxName, int32_t unitId) {
        auto* grid = static_cast<QGridLayout*>(frame->layout());
        QLabel* label = Label(frame, labelName);
        label->setMinimumWidth(210);  // both frames' boxes in one column
        labels_.emplace_back(label, labelId);
        box = Box(frame, boxName);
        grid->addWidget(label, r, 0);
        grid->addWidget(box, r, 1);
        if (unitId) {
            // The unit's object name is made from the label's: lblElevation gives
            // lblElevationUnit.
            QLabel* unit = Label(frame, (std::string(labelName) + "Unit").c_str());
            labels_.emplace_back(unit, unitId);
            grid->addWidget(unit, r, 2);
        }
    };
    // Each grid installs itself as the layout of its frame and is owned by it, which is why no
    // pointer is kept. row fetches it again with layout(), so these two lines have to stay ahead
    // of the calls.
    new QGridLayout(fraNodeDefaults_);
    new QGridLayout(fraLinkDefaults_);
    row(fraNodeDefaults_, 0, "lblPrefixNode", 114, txtPrefixNodeName, "txtPrefixNodeName", 0);
    row(fraNodeDefaults_, 1, "lblElevation", 602, txtDefaultElevation, "txtDefaultElevation", 366);
    row(fraNodeDefaults_, 2, "lblNumConsumption", 116, txtDefaultNumCons, "txtDefaultNumCons", 0);
    row(fraLinkDefaults_, 0, "lblPrefixLink", 115, txtPrefixLinkName, "txtPrefixLinkName", 0);
    row(fraLinkDefaults_, 1, "lblDiameter", 1319, txtDefaultDiameter, "txtDefaultDiameter", 401);
    row(fraLinkDefaults_, 2, "lblRoughness", 1350, txtDefaultRoughness, "txtDefaultRoughness", 401);
    layout->addWidget(fraNodeDefaults_);
    layout->addWidget(fraLinkDefaults_);
    layout->addStretch(1);
    AttachNumericKeyFilter(txtDefaultElevation, true, true, false, false);
    AttachNumericKeyFilter(txtDefaultNumCons, false, false, false, false);
    AttachNumericKeyFilter(txtDefaultDiameter, true, false, false, false);
    AttachNumericKeyFilter(txtDefaultRoughness, true, false, false, false);
    // A prefix leaves room in a name for the three digits of its first number; pasted, it is
    // checked as OK checks it: by the names it gives.
    txtPrefixNodeName->setMaxLength(kNodeNameChars - 3);
    // The same room is kept for links, counted from their own name length.
    txtPrefixLinkName->setMaxLength(kLinkNameChars - 3);
    // The flag tells NamePrefixRefusal which names to check by: true for the node prefix, false
    // for the link prefix.
    GuardTextBox(txtPrefixNodeName, PlainCaption(Str(114)),
                 [](const std::string& text) { return NamePrefixRefusal(text, true); });
    GuardTextBox(txtPrefixLinkName, PlainCaption(Str(115)),
                 [](const std::string& text) { return NamePrefixRefusal(text, false); });
    GuardNumberBox(txtDefaultElevation, 602, ValueField::kGroundLevel);
    // The row of limits for this box is set in a second call, where the other number boxes name
    // their field in the guard.
    GuardNumberBox(txtDefaultNumCons, 116);
    SetNumberRow(txtDefaultNumCons, ValueField::kDemandCategories);
    GuardNumberBox(txtDefaultDiameter, 1319, ValueField::kPipeDiameter);
    GuardNumberBox(txtDefaultRoughness, 1350, ValueField::kPipeRoughness);
    SetCaptions();
    const DefaultsFields f = DefaultsFieldsOfModel();
    txtPrefixNodeName->setText(ToQ(f.prefixNode));
    txtDefaultElevation->setText(ToQ(f.elevation));
    txtDefaultNumCons->setText(ToQ(f.numCons));
    txtPrefixLinkName->setText(ToQ(f.prefixLink));
    txtDefaultDiameter->setText(ToQ(f.diameter));
    txtDefaultRoughness->setText(ToQ(f.roughness));
}

// Apart from the two frame titles, the texts come from labels_: a line added with row, unit
// included, gets its caption without a change here.
void ucOptDefaults::SetCaptions() {
    static_cast<QGroupBox*>(fraNodeDefaults_)->setTitle(S(38));
    static_cast<QGroupBox*>(fraLinkDefaults_)->setTitle(S(284));
    for (const auto& [label, id] : labels_) label->setText(S(id));
}

int32_t ucOptDefaults::SaveSettings() {
    // Filled by position: the order must stay that of the members of DefaultsFields. Each value is
    // the text of a box, so two swapped lines would still compile and store, say, the diameter as
    // the roughness.
    const DefaultsFields f{BoxTextOf(txtPrefixNodeName),  BoxTextOf(txtDefaultElevation),
                           BoxTextOf(txtDefaultNumCons),  BoxTextOf(txtPrefixLinkName),
                           BoxTextOf(txtDefaultDiameter), BoxTextOf(txtDefaultRoughness)};
    const PageStore r = StoreDefaultSettings(f, ConfigWriter(), checkOnly_);
    // The focus moves on a failed check too, not just on a failed store.
    if (r.result != 0) FocusField(r.focus);
    return r.result;
}

// Each of the six boxes has its number, so a refusal can point at whichever is wrong; an unknown
// number leaves the focus alone.
void ucOptDefaults::FocusField(int32_t field) {
    switch (field) {
        case kDefaultsFocusNumCons:
            return FocusBox(txtDefaultNumCons);
        case kDefaultsFocusDiameter:
            return FocusBox(txtDefaultDiameter);
        case kDefaultsFocusRoughness:
            return FocusBox(txtDefaultRoughness);
        case kDefaultsFocusElevation:
            return FocusBox(txtDefaultElevation);
        case kDefaultsFocusPrefixNode:
            return FocusBox(txtPrefixNodeName);
        case kDefaultsFocusPrefixLink:
            return FocusBox(txtPrefixLinkName);
        default:
            return;
    }
}

}  // namespace pelmo
