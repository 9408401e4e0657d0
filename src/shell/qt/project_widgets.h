#pragma once
// Rows shared by the project dialogs: the eight section-file rows, the 80-character comment
// box with its label, and the OK / Cancel buttons at the bottom right.
#include <array>
#include <cstdint>
#include <utility>

#include "shell/project_commands.h"

class QBoxLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace pelmo {

// The name boxes of a project dialog: one a kind (kKindBas .. kKindPro), the eight section
// files' also by name.
class SectionFileBoxes {
public:
    QLineEdit* Box(int32_t kind) const { return boxes_[size_t(kind)]; }

    QGroupBox* Frame1 = nullptr;
    QLineEdit *BasisBox = nullptr, *PatternBox = nullptr, *SturingBox = nullptr, *WaterQuaBox = nullptr,
              *ReliabilityBox = nullptr, *CoordBox = nullptr, *PumpBox = nullptr, *ContourBox = nullptr;

protected:
    // The section files' kinds, top to bottom.
    static constexpr std::array<int32_t, 8> kRowKinds = {kKindBas, kKindPat, kKindStf, kKindWqi,
                                                         kKindBrk, kKindXy,  kKindPhf, kKindCon};

    // Adds "Frame1" to the layout with a row a section file: its caption, its name box, the
    // kind's extension and, with browse, a "..." button ("PrjButtons0" ..) that follows the box
    // in the tab order. These boxes and the project's own take only file-name keys and go
    // through the form's event filter. Returns the buttons by row (none without browse).
    std::array<QPushButton*, 8> AddSectionFileRows(QWidget* form, QBoxLayout* layout, QLineEdit* projectBox,
                                                   bool browse);
    // The rows' captions again, in the language now chosen.
    void SetRowCaptions();

    std::array<QLineEdit*, kKindCount> boxes_{};

private:
    std::array<QLabel*, 8> rowLabels_{};
};

// The box "CurDirec" that shows a folder: read-only, without a frame, never focused.
QLineEdit* NewFolderBox(QWidget* form);
// "Co&mment" and the box "CommentBox" (at most 80 characters), whose events go through the
// form's event filter.
QLineEdit* AddCommentRow(QWidget* form, QBoxLayout* layout);
// Two buttons named okName and cancelName, the first the default button; captions are the
// caller's.
std::pair<QPushButton*, QPushButton*> AddOkCancelRow(QWidget* form, QBoxLayout* layout, const char* okName,
                                                     const char* cancelName);

}  // namespace pelmo
