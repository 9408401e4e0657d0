#pragma once
// Rows shared by the project dialogs: the 80-character comment box with its label, and the
// OK / Cancel buttons at the bottom right.
#include <utility>

class QBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace pelmo {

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
