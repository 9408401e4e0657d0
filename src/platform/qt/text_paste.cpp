#include "platform/qt/text_paste.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include "platform/qt/qtext.h"
#include "platform/ui_port.h"

namespace pelmo {

namespace {

TextPasteCheck& Check() {
    static TextPasteCheck check;
    return check;
}

// The multi-line box an event is meant for: the box itself (keys) or its viewport (the
// mouse and the context menu).
QAbstractScrollArea* TextBoxOf(QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    if (qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QTextEdit*>(widget))
        return static_cast<QAbstractScrollArea*>(widget);
    auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget());
    if (area && area->viewport() == widget &&
        (qobject_cast<QPlainTextEdit*>(area) || qobject_cast<QTextEdit*>(area)))
        return area;
    return nullptr;
}

bool Editable(QWidget* box) {
    if (!box->isEnabled()) return false;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) return !plain->isReadOnly();
    if (auto* rich = qobject_cast<QTextEdit*>(box)) return !rich->isReadOnly();
    return false;
}

QTextCursor CursorOf(QWidget* box) {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) return plain->textCursor();
    return static_cast<QTextEdit*>(box)->textCursor();
}

void SetCursor(QWidget* box, const QTextCursor& cursor) {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
        plain->setTextCursor(cursor);
    else
        static_cast<QTextEdit*>(box)->setTextCursor(cursor);
}

QTextCursor CursorAt(QWidget* box, const QPoint& viewportPoint) {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) return plain->cursorForPosition(viewportPoint);
    return static_cast<QTextEdit*>(box)->cursorForPosition(viewportPoint);
}

QMenu* StandardMenu(QWidget* box, const QPoint& viewportPoint) {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
        return plain->createStandardContextMenu(viewportPoint);
    return static_cast<QTextEdit*>(box)->createStandardContextMenu(viewportPoint);
}

// A box's own check, a child of the box.
class BoxPasteCheck : public QObject {
public:
    BoxPasteCheck(QWidget* box, TextPasteCheck check) : QObject(box), check(std::move(check)) {
        setObjectName("BoxPasteCheck");
    }
    TextPasteCheck check;
};

class TextBoxPaste : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
                if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) return false;
                if (QAbstractScrollArea* box = TextBoxOf(watched)) {
                    PasteIntoTextBox(box);
                    return true;
                }
                return false;
            case QEvent::ContextMenu:
                if (QAbstractScrollArea* box = TextBoxOf(watched)) {
                    auto* menuEvent = static_cast<QContextMenuEvent*>(event);
                    ShowMenu(box, box->viewport()->mapFromGlobal(menuEvent->globalPos()),
                             menuEvent->globalPos());
                    return true;
                }
                return false;
            case QEvent::MouseButtonRelease: {
                // X11's paste of the selection by the middle button.
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() != Qt::MiddleButton || !QGuiApplication::clipboard()->supportsSelection())
                    return false;
                QAbstractScrollArea* box = TextBoxOf(watched);
                if (!box || watched != box->viewport()) return false;
                if (Editable(box)) {
                    SetCursor(box, CursorAt(box, mouse->position().toPoint()));
                    PasteIntoTextBox(box, true);
                }
                return true;
            }
            default:
                return false;
        }
    }

private:
    static void ShowMenu(QAbstractScrollArea* box, const QPoint& at, const QPoint& globalAt) {
        QMenu* menu = StandardMenu(box, at);
        if (!menu) return;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The box's own menu, its Paste going the same way as the keys.
        if (auto* paste = menu->findChild<QAction*>("edit-paste")) {
            QObject::disconnect(paste, &QAction::triggered, nullptr, nullptr);
            QPointer<QAbstractScrollArea> target(box);
            QObject::connect(paste, &QAction::triggered, menu, [target] {
                if (target) PasteIntoTextBox(target);
            });
        }
        menu->popup(globalAt);
    }
};

}  // namespace

void InstallTextBoxPaste() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->findChild<TextBoxPaste*>("TextBoxPaste", Qt::FindDirectChildrenOnly)) return;
    auto* filter = new TextBoxPaste(app);
    filter->setObjectName("TextBoxPaste");
    app->installEventFilter(filter);
}

void SetTextPasteCheck(TextPasteCheck check) {
    Check() = std::move(check);
}

void SetBoxPasteCheck(QWidget* box, TextPasteCheck check) {
    delete box->findChild<BoxPasteCheck*>("BoxPasteCheck", Qt::FindDirectChildrenOnly);
    new BoxPasteCheck(box, std::move(check));
}

bool PasteIntoTextBox(QWidget* box, bool selection) {
    if (!box || !Editable(box)) return false;
    QString pasted =
        QGuiApplication::clipboard()->text(selection ? QClipboard::Selection : QClipboard::Clipboard);
    if (pasted.isEmpty()) return false;
    // Lines as the box holds them: a CR LF or a CR of another program's text is one line end.
    pasted.replace("\r\n", "\n");
    pasted.replace('\r', '\n');
    const auto* own = box->findChild<BoxPasteCheck*>("BoxPasteCheck", Qt::FindDirectChildrenOnly);
    const TextPasteCheck* checks[] = {&Check(), own ? &own->check : nullptr};
    for (const TextPasteCheck* check : checks) {
        if (!check || !*check) continue;
        if (const std::string why = (*check)(box, pasted); !why.empty()) {
            MsgBox(why, vbExclamation, "");
            return false;
        }
    }
    QTextCursor cursor = CursorOf(box);
    cursor.insertText(pasted);
    SetCursor(box, cursor);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
        plain->ensureCursorVisible();
    else
        static_cast<QTextEdit*>(box)->ensureCursorVisible();
    return true;
}

}  // namespace pelmo
