// The variable line width table of Tools > Options (shown over the Symbols page): a width
// for each class of diameters, and the limits made from an interval and a least value.
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "editors/qt/editor_widgets.h"
#include "model/conversions.h"
#include "model/qt/number_rows.h"
#include "model/qt/window_utils.h"
#include "model/value_limits.h"
#include "options/qt/options_form.h"
#include "options/qt/options_form_parts.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

using namespace option_widgets;

// Lays out eleven width boxes and ten diameter limits as a ladder, with the generator's interval,
// least value and button beside it. Show and Fields are the two ways between the boxes and a
// LineWidthFields: the constructor shows the model's values, and SaveSettings passes Fields to
// StoreLineWidthSettings. The button sends the same fields through GenerateDiameterLimits and
// shows the result, which changes the boxes but stores nothing. Refusals from either route end in
// FocusField.
ucOptVarLineWidth::ucOptVarLineWidth(QWidget* parent) : OptionPage(parent) {
    setObjectName("ucOptVarLineWidth");
    // The page lies over the Symbols page; without a background of its own the widgets beneath
    // would show through.
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    fraVarLineWidth_ = Frame(this, "fraVarLineWidth");
    outer->addWidget(fraVarLineWidth_);
    auto* layout = new QHBoxLayout(fraVarLineWidth_);
    auto* ladder = new QGridLayout();
    ladder->setVerticalSpacing(0);
    // Width i on rows 2i and 2i+1, limit i between widths i and i + 1.
    for (int i = 0; i <= 10; ++i) {
        txtLineWidth[i] = Box(fraVarLineWidth_, ("txtLineWidth" + std::to_string(i)).c_str());
        txtLineWidth[i]->setMaximumWidth(60);
        AttachNumericKeyFilter(txtLineWidth[i], false, false, false, false);
        // The width boxes have no labels of their own, so all eleven are guarded under 2221, the
        // title of the frame.
        GuardNumberBox(txtLineWidth[i], 2221);
        SetNumberRow(txtLineWidth[i], ValueField::kLineWidth);
        ladder->addWidget(txtLineWidth[i], 2 * i, 1, 2, 1);
    }
    // Ten limits part eleven classes, so there is one box fewer than widths.
    for (int i = 0; i <= 9; ++i) {
        txtDiameter[i] = Box(fraVarLineWidth_, ("txtDiameter" + std::to_string(i)).c_str());
        txtDiameter[i]->setMaximumWidth(70);
        AttachNumericKeyFilter(txtDiameter[i], true, true, false, false);
        GuardNumberBox(txtDiameter[i], 1319);
        SetNumberRow(txtDiameter[i], ValueField::kDiameterLimit);
        // Limit 3, for example, takes rows 7 and 8: half beside width 3 (rows 6 and 7), half
        // beside width 4 (rows 8 and 9).
        ladder->addWidget(txtDiameter[i], 2 * i + 1, 0, 2, 1);
    }
    layout->addLayout(ladder);
    auto* right = new QVBoxLayout();
    lblInterval_ = Label(fraVarLineWidth_, "lblInterval");
    txtInterval = Box(fraVarLineWidth_, "txtInterval");
    lblMinValue_ = Label(fraVarLineWidth_, "lblMinValue");
    txtMinValue = Box(fraVarLineWidth_, "txtMinValue");
    cmdApplyLineWidth = new QPushButton(fraVarLineWidth_);
    cmdApplyLineWidth->setObjectName("cmdApplyLineWidth");
    cmdApplyLineWidth->setAutoDefault(false);
    for (QLineEdit* box : {txtInterval, txtMinValue}) AttachNumericKeyFilter(box, true, true, false, false);
    GuardNumberBox(txtInterval, 2222);
    GuardNumberBox(txtMinValue, 2223);
    // Interval and least value are held to the same row of limits.
    for (QLineEdit* box : {txtInterval, txtMinValue}) SetNumberRow(box, ValueField::kLineWidthStep);
    right->addWidget(lblInterval_);
    right->addWidget(txtInterval);
    right->addWidget(lblMinValue_);
    right->addWidget(txtMinValue);
    right->addWidget(cmdApplyLineWidth);
    right->addStretch(1);
    layout->addLayout(right);
    connect(cmdApplyLineWidth, &QPushButton::clicked, this, [this] { cmdApplyLineWidth_Click(); });
    SetCaptions();
    // Needs every box built, as Show writes to all of them without a null check.
    Show(LineWidthFieldsOfModel());
}

void ucOptVarLineWidth::SetCaptions() {
    static_cast<QGroupBox*>(fraVarLineWidth_)->setTitle(S(2221));
    lblInterval_->setText(S(2222));
    lblMinValue_->setText(S(2223));
    cmdApplyLineWidth->setText(S(33));
}

// Gives the texts as typed, unchecked; reading them as numbers is left to the generator and the
// store.
LineWidthFields ucOptVarLineWidth::Fields() const {
    LineWidthFields f;
    f.interval = BoxTextOf(txtInterval);
    f.minimum = BoxTextOf(txtMinValue);
    for (int i = 0; i <= 10; ++i) f.widths[std::size_t(i)] = BoxTextOf(txtLineWidth[std::size_t(i)]);
    for (int i = 0; i <= 9; ++i) f.limits[std::size_t(i)] = BoxTextOf(txtDiameter[std::size_t(i)]);
    return f;
}

// The counterpart of Fields: it overwrites every box, so a caller that wants to keep typed values
// must start from Fields, as the button's handler does.
void ucOptVarLineWidth::Show(const LineWidthFields& f) {
    txtInterval->setText(ToQ(f.interval));
    txtMinValue->setText(ToQ(f.minimum));
    for (int i = 0; i <= 10; ++i) txtLineWidth[std::size_t(i)]->setText(ToQ(f.widths[std::size_t(i)]));
    for (int i = 0; i <= 9; ++i) txtDiameter[std::size_t(i)]->setText(ToQ(f.limits[std::size_t(i)]));
}

// Works on a copy of the fields, so a failed generation leaves the boxes unchanged.
void ucOptVarLineWidth::cmdApplyLineWidth_Click() {
    LineWidthFields f = Fields();
    if (!GenerateDiameterLimits(f)) {
        // The generator needs both numbers: say so and leave the boxes as typed.
        MsgBox(Str(117) + "\r\n" + Str(2867), vbExclamation, "Error saving dyn. linewidth settings");
        double interval = 0;
        // Finds which number was missing by reading the interval again. If it reads, the least
        // value is taken to be at fault; if not, the focus goes to the interval, even when both
        // are wrong.
        FocusField(ReadTypedNumber(f.interval, interval) ? kLineWidthFocusMinimum : kLineWidthFocusInterval);
        return;
    }
    // The new limits are now on view but not stored until SaveSettings runs, so they can still be
    // edited.
    Show(f);
}

// Stores or checks the whole table at once, with the generator's two numbers; the first box to
// correct comes back in r.focus.
int32_t ucOptVarLineWidth::SaveSettings() {
    const PageStore r = StoreLineWidthSettings(Fields(), ConfigWriter(), checkOnly_);
    if (r.result != 0) FocusField(r.focus);
    return r.result;
}

void ucOptVarLineWidth::FocusField(int32_t field) {
    if (field == kLineWidthFocusInterval) return FocusBox(txtInterval);
    if (field == kLineWidthFocusMinimum) return FocusBox(txtMinValue);
    // Limits and widths are numbered in runs from a base: kLineWidthFocusLimit0 + 3 is
    // txtDiameter[3]. The upper ends, + 9 here and + 10 for the widths, keep the index inside the
    // arrays and must change with their sizes. A number outside both runs moves no focus.
    if (field >= kLineWidthFocusLimit0 && field <= kLineWidthFocusLimit0 + 9)
        return FocusBox(txtDiameter[std::size_t(field - kLineWidthFocusLimit0)]);
    if (field >= kLineWidthFocusWidth0 && field <= kLineWidthFocusWidth0 + 10)
        return FocusBox(txtLineWidth[std::size_t(field - kLineWidthFocusWidth0)]);
}

}  // namespace pelmo
