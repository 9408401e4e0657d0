// The pieces every page of Tools > Options is built from (see options_form_parts.h).
#include "options/qt/options_form_parts.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "options/option_pages.h"
#include "platform/qt/qtext.h"
#include "resources/string_table.h"

namespace pelmo::option_widgets {

QString S(int32_t id) {
    return ToQ(Str(id));
}

// The parent owns the new widget under Qt's rules, so callers do not delete it; Box and Label work
// the same way.
QGroupBox* Frame(QWidget* parent, const char* name) {
    auto* box = new QGroupBox(parent);
    box->setObjectName(name);
    return box;
}

QLineEdit* Box(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    return box;
}

QLabel* Label(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}

std::string BoxTextOf(const QLineEdit* box) {
    return FromQ(box->text());
}

void FocusBox(QLineEdit* box) {
    if (!box) return;
    box->setFocus();
    box->selectAll();
}

// The static is built on the first call and lives until the program ends, so what one page's store
// leaves in it is still there for the next.
ConfigFileWriter& ConfigWriter() {
    static ConfigFileWriter writer;
    return writer;
}

}  // namespace pelmo::option_widgets
