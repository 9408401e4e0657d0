/*
 * Builds the parts that the project dialogs share: the frame of eight section file rows, the
 * folder and comment boxes and the OK/Cancel row. SectionFileBoxes keeps the boxes by file kind,
 * while the screen order comes from kRowKinds, so code elsewhere can ask for a box without knowing
 * its row. The widgets are children of the form or its frame, and Qt deletes them with it. The
 * form is also the event filter of the text boxes and sees their focus changes.
 */
#include "shell/qt/project_widgets.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "model/qt/window_utils.h"
#include "platform/qt/qtext.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

// In the row order of kRowKinds: entry r names the box of kind kRowKinds[r], so the two lists must
// be changed together.
constexpr std::array<const char*, 8> kRowBoxNames = {"BasisBox",    "PatternBox",     "SturingBox",
                                                     "WaterQuaBox", "ReliabilityBox", "CoordBox",
                                                     "PumpBox",     "ContourBox"};

}  // namespace

// Returns the browse buttons by row, unconnected; without browse all eight pointers are null. The
// project box is made by the caller and must not be null, as the closing loop sets it up too.
std::array<QPushButton*, 8> SectionFileBoxes::AddSectionFileRows(QWidget* form, QBoxLayout* layout,
                                                                 QLineEdit* projectBox, bool browse) {
    std::array<QPushButton*, 8> buttons{};
    boxes_[kKindPro] = projectBox;
    Frame1 = new QGroupBox(ToQ(Str(494)), form);
    Frame1->setObjectName("Frame1");
    auto* rows = new QGridLayout(Frame1);
    for (int r = 0; r < 8; ++r) {
        auto* box = new QLineEdit(Frame1);
        box->setObjectName(kRowBoxNames[size_t(r)]);
        boxes_[size_t(kRowKinds[size_t(r)])] = box;
        rowLabels_[size_t(r)] = new QLabel(ToQ(Str(KindCaptionId(kRowKinds[size_t(r)]))), Frame1);
        rowLabels_[size_t(r)]->setBuddy(box);
        rows->addWidget(rowLabels_[size_t(r)], r, 0);
        rows->addWidget(box, r, 1);
        rows->addWidget(new QLabel(KindExtension(kRowKinds[size_t(r)]), Frame1), r, 2);
        if (browse) {
            buttons[size_t(r)] = new QPushButton("...", Frame1);
            buttons[size_t(r)]->setObjectName(QString("PrjButtons%1").arg(r));
            rows->addWidget(buttons[size_t(r)], r, 3);
        }
        // Only the box hides with its kind; the row's labels stay.
        QSizePolicy keep = box->sizePolicy();
        // A hidden box keeps its space, so the rows below do not move up.
        keep.setRetainSizeWhenHidden(true);
        box->setSizePolicy(keep);
    }
    // Second names for boxes held in boxes_, taken after the loop has filled it.
    BasisBox = Box(kKindBas);
    PatternBox = Box(kKindPat);
    SturingBox = Box(kKindStf);
    WaterQuaBox = Box(kKindWqi);
    ReliabilityBox = Box(kKindBrk);
    CoordBox = Box(kKindXy);
    PumpBox = Box(kKindPhf);
    ContourBox = Box(kKindCon);
    layout->addWidget(Frame1);
    // Runs by kind and not by row, which takes in the project box as well. Each entry of boxes_
    // must be set by now, since the pointers are used unchecked.
    for (int32_t k = 0; k < kKindCount; ++k) {
        QLineEdit* box = boxes_[size_t(k)];
        AttachKeyFilter(box, FilterFileNameKey);
        // A paste refuses what a key refuses, naming the box.
        GuardTextBox(box, KindCaption(k));
        box->installEventFilter(form);
    }
    return buttons;
}

// Reads the captions again from the string table. AddSectionFileRows must have run, as it makes
// the frame and labels.
void SectionFileBoxes::SetRowCaptions() {
    Frame1->setTitle(ToQ(Str(494)));
    for (int r = 0; r < 8; ++r) rowLabels_[size_t(r)]->setText(ToQ(Str(KindCaptionId(kRowKinds[size_t(r)]))));
}

QLineEdit* NewFolderBox(QWidget* form) {
    auto* box = new QLineEdit(form);
    box->setObjectName("CurDirec");
    box->setReadOnly(true);
    box->setFrame(false);
    // For display only: neither Tab nor a click gives it the focus.
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

QLineEdit* AddCommentRow(QWidget* form, QBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    auto* box = new QLineEdit(form);
    box->setObjectName("CommentBox");
    box->setMaxLength(80);
    std::string caption = Str(191);
    // The access key mark is dropped for the name given to GuardTextBox, as "&Name" would become
    // "Name"; the label below keeps it.
    std::erase(caption, '&');
    GuardTextBox(box, caption);
    box->installEventFilter(form);
    auto* label = new QLabel(ToQ(Str(191)), form);
    label->setBuddy(box);
    row->addWidget(label);
    row->addWidget(box, 1);
    layout->addLayout(row);
    return box;
}

// The buttons come back as OK first, then Cancel, with neither text nor connections: the caller
// adds both. OK is the default button, so Enter presses it unless another button has taken that
// role.
std::pair<QPushButton*, QPushButton*> AddOkCancelRow(QWidget* form, QBoxLayout* layout, const char* okName,
                                                     const char* cancelName) {
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton(form);
    ok->setObjectName(okName);
    ok->setDefault(true);
    auto* cancel = new QPushButton(form);
    cancel->setObjectName(cancelName);
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    return {ok, cancel};
}

}  // namespace pelmo
