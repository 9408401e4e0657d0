// The Value notation page of Tools > Options: the decimals each node and link quantity is
// shown with.
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <string>

#include "model/app_objects.h"
#include "model/qt/number_rows.h"
#include "model/qt/window_utils.h"
#include "options/qt/options_form.h"
#include "options/qt/options_form_parts.h"
#include "platform/qt/qtext.h"
#include "platform/qt/text_paste.h"
#include "resources/string_table.h"

namespace pelmo {

using namespace option_widgets;

ucOptPrecision::ucOptPrecision(QWidget* parent) : OptionPage(parent) {
    setObjectName("ucOptPrecision");
    auto* layout = new QHBoxLayout(this);
    fraPrecNodes_ = Frame(this, "fraPrecNodes");
    fraPrecLinks_ = Frame(this, "fraPrecLinks");
    layout->addWidget(fraPrecNodes_, 0, Qt::AlignTop);
    layout->addWidget(fraPrecLinks_, 0, Qt::AlignTop);
    // The names must be loaded before the rows are built, because the number guard of a box is
    // given its row's name.
    LoadParamNames();
    // Builds one row per element of a decimals array and appends its label, box and scroll bar to
    // the three vectors, so position i in them belongs to element i. An empty array gives no rows.
    auto rows = [this](QWidget* frame, const char* prefix, const VArray<int16_t>& decimals,
                       std::vector<QLabel*>& labels, std::vector<QLineEdit*>& boxes,
                       std::vector<QScrollBar*>& spins) {
        auto* grid = new QGridLayout(frame);
        const int32_t last = decimals.Empty() ? -1 : decimals.UBound();
        for (int32_t i = 0; i <= last; ++i) {
            const std::string n = std::to_string(i);
            QLabel* label = Label(frame, (std::string("lbl") + prefix + n).c_str());
            QLineEdit* box = Box(frame, (std::string("txt") + prefix + n).c_str());
            box->setMaximumWidth(40);
            auto* spin = new QScrollBar(Qt::Vertical, frame);
            spin->setObjectName(QString("vsc") + prefix + QString::number(i));
            spin->setRange(0, 6);
            // A vertical scroll bar normally has its minimum at the top; inverted, it has 6 at the
            // top and 0 at the bottom.
            spin->setInvertedAppearance(true);
            spin->setInvertedControls(true);
            spin->setFixedHeight(box->sizeHint().height());
            label->setBuddy(box);
            grid->addWidget(label, i, 0);
            grid->addWidget(box, i, 1);
            grid->addWidget(spin, i, 2);
            labels.push_back(label);
            boxes.push_back(box);
            spins.push_back(spin);
            AttachNumericKeyFilter(box, false, false, false, false);
            const VArray<std::string>& names = frame == fraPrecNodes_ ? NodeParamNames : LinkParamNames;
            GuardRowNumberBox(box, names.InRange(i) ? names(i) : std::string(), ValueField::kDecimals);
            const int16_t value = decimals(i);
            box->setText(QString::number(value));
            // A stored number outside 0 .. 6 stays in the box; the spin shows its nearest end.
            spin->setValue(value < 0 ? 0 : (value > 6 ? 6 : value));
            // Connected after the first setValue on purpose of order: a stored 9 puts the bar at
            // 6, and with the signal already joined that would overwrite the 9 in the box.
            connect(spin, &QScrollBar::valueChanged, box, [box](int v) { box->setText(QString::number(v)); });
            connect(box, &QLineEdit::editingFinished, this, [this, box, spin] { Validate(box, spin); });
        }
    };
    rows(fraPrecNodes_, "NodeParam", NodeParamDecimals, lblNodeParam_, txtNodeParam, vscNodeParam);
    rows(fraPrecLinks_, "LinkParam", LinkParamDecimals, lblLinkParam_, txtLinkParam, vscLinkParam);
    SetCaptions();
}

// Runs when a box is left or Enter is pressed in it. The flag stops a nested call: setting the
// focus back to a refused box takes it from the box just entered, which sends editingFinished for
// that one while this one is still being handled.
void ucOptPrecision::Validate(QLineEdit* box, QScrollBar* spin) {
    if (validating_) return;
    validating_ = true;
    const PrecisionCheck c = CheckPrecisionText(BoxTextOf(box));
    // A refused number stays as typed, for the user to mend; OK refuses it too.
    if (c.refused) {
        ShowPrecisionRefusal(FromQ(BoxCaptionOf(box)));
        FocusBox(box);
    } else {
        box->setText(ToQ(c.text));
        // Without the blocker the bar's valueChanged would write to the box again.
        const QSignalBlocker quiet(spin);
        // std::stoi throws on text that does not begin with a number, so an accepted c.text has to
        // be one.
        spin->setValue(std::stoi(c.text));
    }
    validating_ = false;
}

void ucOptPrecision::SetCaptions() {
    static_cast<QGroupBox*>(fraPrecNodes_)->setTitle(S(38));
    static_cast<QGroupBox*>(fraPrecLinks_)->setTitle(S(284));
    LoadParamNames();
    // The loop ends at the shorter of labels and names, so a row without a name keeps the label
    // text it had.
    for (std::size_t i = 0; i < lblNodeParam_.size() && NodeParamNames.InRange(int32_t(i)); ++i)
        lblNodeParam_[i]->setText(ToQ(NodeParamNames(int32_t(i))));
    for (std::size_t i = 0; i < lblLinkParam_.size() && LinkParamNames.InRange(int32_t(i)); ++i)
        lblLinkParam_[i]->setText(ToQ(LinkParamNames(int32_t(i))));
}

int32_t ucOptPrecision::SaveSettings() {
    std::vector<std::string> nodes, links;
    // Nodes go first, then links, both in row order; FocusField counts through them in the same
    // order.
    for (QLineEdit* box : txtNodeParam) nodes.push_back(BoxTextOf(box));
    for (QLineEdit* box : txtLinkParam) links.push_back(BoxTextOf(box));
    const PageStore r = StorePrecisionSettings(nodes, links, ConfigWriter(), checkOnly_);
    if (r.result != 0) FocusField(r.focus);
    return r.result;
}

// Fields count from 1 through the node rows and on through the link rows. With 10 node rows, field
// 12 is row 11, past the nodes, and so link row 1. Field 0 wraps to the largest size_t and, like a
// number past the last row, finds no box.
void ucOptPrecision::FocusField(int32_t field) {
    const std::size_t row = std::size_t(field - 1);
    QLineEdit* box = row < txtNodeParam.size() ? txtNodeParam[row]
                     : row - txtNodeParam.size() < txtLinkParam.size()
                         ? txtLinkParam[row - txtNodeParam.size()]
                         : nullptr;
    if (!box) return;
    FocusBox(box);
}

}  // namespace pelmo
