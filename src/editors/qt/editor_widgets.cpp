#include "editors/qt/editor_widgets.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <string>

#include "model/qt/window_utils.h"
#include "platform/qt/qtext.h"
#include "resources/string_table.h"

namespace pelmo {

QPushButton* EditorButton(QWidget* parent, const char* name, int32_t caption) {
    auto* b = new QPushButton(ToQ(Str(caption)), parent);
    b->setObjectName(name);
    SetTag(b, std::to_string(caption));
    b->setAutoDefault(false);
    return b;
}

QHBoxLayout* NewOkCancelRow(QWidget* form, QPushButton*& ok, QPushButton*& cancel) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    ok = EditorButton(form, "OK", 10);
    ok->setDefault(true);
    cancel = EditorButton(form, "Cancel", 3);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

}  // namespace pelmo
