#include "shell/qt/project_widgets.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/qt/qtext.h"
#include "resources/string_table.h"

namespace pelmo {

QLineEdit* NewFolderBox(QWidget* form) {
    auto* box = new QLineEdit(form);
    box->setObjectName("CurDirec");
    box->setReadOnly(true);
    box->setFrame(false);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

QLineEdit* AddCommentRow(QWidget* form, QBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    auto* box = new QLineEdit(form);
    box->setObjectName("CommentBox");
    box->setMaxLength(80);
    box->installEventFilter(form);
    auto* label = new QLabel(ToQ(Str(191)), form);
    label->setBuddy(box);
    row->addWidget(label);
    row->addWidget(box, 1);
    layout->addLayout(row);
    return box;
}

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
