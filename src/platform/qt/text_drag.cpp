#include "platform/qt/text_drag.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace pelmo {

namespace {

// The multi-line box whose viewport takes the mouse.
QAbstractScrollArea* MultiLineBoxOf(QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget());
    if (!area || area->viewport() != widget) return nullptr;
    if (qobject_cast<QPlainTextEdit*>(area) || qobject_cast<QTextEdit*>(area)) return area;
    return nullptr;
}

// The box's selection given up for the cursor at the pressed point, as a press outside the
// selection would place it: the press that follows starts a selection of its own there, and
// the text stays where it is on the screen.
void DropSelection(QAbstractScrollArea* box, const QPoint& at) {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) {
        if (plain->textCursor().hasSelection()) plain->setTextCursor(plain->cursorForPosition(at));
    } else if (auto* rich = qobject_cast<QTextEdit*>(box)) {
        if (rich->textCursor().hasSelection()) rich->setTextCursor(rich->cursorForPosition(at));
    }
}

class TextDragGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        if (auto* line = qobject_cast<QLineEdit*>(watched)) {
            if (line->dragEnabled()) line->setDragEnabled(false);
            return false;
        }
        // Shift extends the selection and never drags: it is left as it is.
        if (mouse->modifiers() & Qt::ShiftModifier) return false;
        if (QAbstractScrollArea* box = MultiLineBoxOf(watched))
            DropSelection(box, mouse->position().toPoint());
        return false;
    }
};

}  // namespace

void InstallTextDragGuard() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->findChild<TextDragGuard*>("TextDragGuard", Qt::FindDirectChildrenOnly)) return;
    auto* filter = new TextDragGuard(app);
    filter->setObjectName("TextDragGuard");
    app->installEventFilter(filter);
}

}  // namespace pelmo
