#include "platform/qt/text_paste.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>

#include "platform/ui_port.h"

namespace pelmo {

namespace {

TextPasteCheck& Check() {
    static TextPasteCheck check;
    return check;
}

std::function<QString()>& SelectionSource() {
    static std::function<QString()> source;
    return source;
}

bool HasSelection() {
    return QGuiApplication::clipboard()->supportsSelection() || SelectionSource();
}

bool MultiLine(const QWidget* widget) {
    return qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget);
}

// The box an event is meant for: a one-line box itself, a multi-line box itself (keys) or its
// viewport (the mouse, a drop and the context menu).
QWidget* TextBoxOf(QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    if (qobject_cast<QLineEdit*>(widget) || MultiLine(widget)) return widget;
    auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget());
    if (area && area->viewport() == widget && MultiLine(area)) return area;
    return nullptr;
}

bool Editable(QWidget* box) {
    if (!box->isEnabled()) return false;
    if (auto* line = qobject_cast<QLineEdit*>(box)) return !line->isReadOnly();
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

// The cursor put where the mouse points, in the box's own coordinates (a multi-line box's
// viewport's).
void PlaceCursorAt(QWidget* box, const QPoint& at) {
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        line->setCursorPosition(line->cursorPositionAt(at));
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) {
        plain->setTextCursor(plain->cursorForPosition(at));
    } else if (auto* rich = qobject_cast<QTextEdit*>(box)) {
        rich->setTextCursor(rich->cursorForPosition(at));
    }
}

QMenu* StandardMenu(QWidget* box, const QPoint& at) {
    if (auto* line = qobject_cast<QLineEdit*>(box)) return line->createStandardContextMenu();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) return plain->createStandardContextMenu(at);
    return static_cast<QTextEdit*>(box)->createStandardContextMenu(at);
}

// A check or a taker of one box, a child of the box.
class BoxPasteCheck : public QObject {
public:
    BoxPasteCheck(QWidget* box, TextPasteCheck check) : QObject(box), check(std::move(check)) {
        setObjectName("BoxPasteCheck");
    }
    TextPasteCheck check;
};
class BoxPasteTaker : public QObject {
public:
    BoxPasteTaker(QWidget* box, std::function<bool(const QString&)> take)
        : QObject(box), take(std::move(take)) {
        setObjectName("BoxPasteTaker");
    }
    std::function<bool(const QString&)> take;
};

// The text as the box takes it: line ends as LF; a one-line box's without those that end it.
QString AsTheBoxTakesIt(QWidget* box, QString text) {
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    if (qobject_cast<QLineEdit*>(box))
        while (text.endsWith('\n')) text.chop(1);
    return text;
}

// The menu's Paste: named so in a multi-line box's menu; a one-line box's (Qt 6.4) is known
// by its caption alone, which Qt makes from the same translation.
QAction* PasteItemOf(QMenu* menu) {
    if (auto* paste = menu->findChild<QAction*>("edit-paste")) return paste;
    const QString caption = QLineEdit::tr("&Paste");
    for (QAction* item : menu->actions())
        if (item->text() == caption || item->text().startsWith(caption + '\t')) return item;
    return nullptr;
}

void ShowMenu(QWidget* box, const QPoint& at, const QPoint& globalAt) {
    QMenu* menu = StandardMenu(box, at);
    if (!menu) return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The box's own menu, its Paste going the same way as the keys; no item inserts a
    // Unicode control character (the only items with a menu of their own).
    for (QAction* item : menu->actions())
        if (item->menu()) menu->removeAction(item);
    if (QAction* paste = PasteItemOf(menu)) {
        QObject::disconnect(paste, &QAction::triggered, nullptr, nullptr);
        QPointer<QWidget> target(box);
        // Once the menu's own handling has returned: a refusal's message box lets the box go
        // (a grid's cell editor is closed as it loses the focus, and the menu, its child, with
        // it), and the menu would go on in a freed object.
        QObject::connect(paste, &QAction::triggered, menu, [target] {
            QTimer::singleShot(0, target, [target] {
                if (target) PasteIntoTextBox(target);
            });
        });
    }
    menu->popup(globalAt);
}

// A drop's text goes in once the drop itself has been answered: a message of refusal must not
// hold up the program that dragged it.
void TakeDrop(QWidget* box, QDropEvent* drop, const QPoint& at) {
    const QString text = drop->mimeData()->text();
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    QPointer<QWidget> target(box);
    QTimer::singleShot(0, box, [target, text, at] {
        if (!target || !Editable(target)) return;
        PlaceCursorAt(target, at);
        TakeArrivingText(target, text);
    });
}

class TextBoxPaste : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
                if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) return false;
                if (QWidget* box = TextBoxOf(watched)) {
                    PasteIntoTextBox(box);
                    return true;
                }
                return false;
            case QEvent::ContextMenu:
                if (QWidget* box = TextBoxOf(watched)) {
                    auto* menuEvent = static_cast<QContextMenuEvent*>(event);
                    const QWidget* place =
                        MultiLine(box) ? static_cast<QAbstractScrollArea*>(box)->viewport() : box;
                    ShowMenu(box, place->mapFromGlobal(menuEvent->globalPos()), menuEvent->globalPos());
                    return true;
                }
                return false;
            case QEvent::MouseButtonRelease: {
                // X11's paste of the selection by the middle button.
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() != Qt::MiddleButton || !HasSelection()) return false;
                QWidget* box = TextBoxOf(watched);
                if (!box || (MultiLine(box) && watched == box)) return false;
                if (Editable(box)) {
                    PlaceCursorAt(box, mouse->position().toPoint());
                    PasteIntoTextBox(box, true);
                }
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                QWidget* box = TextBoxOf(watched);
                if (!box || (MultiLine(box) && watched == box) || !drop->mimeData()->hasText()) return false;
                if (!Editable(box)) {
                    drop->ignore();
                    return true;
                }
                TakeDrop(box, drop, drop->position().toPoint());
                return true;
            }
            default:
                return false;
        }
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

// KEEP-UNUSED: tests give the middle button its selection with it (the offscreen platform keeps none).
void SetSelectionSource(std::function<QString()> source) {
    SelectionSource() = std::move(source);
}

void SetTextPasteCheck(TextPasteCheck check) {
    Check() = std::move(check);
}

void SetBoxPasteCheck(QWidget* box, TextPasteCheck check) {
    delete box->findChild<BoxPasteCheck*>("BoxPasteCheck", Qt::FindDirectChildrenOnly);
    new BoxPasteCheck(box, std::move(check));
}

void SetBoxPasteTaker(QWidget* box, std::function<bool(const QString&)> take) {
    delete box->findChild<BoxPasteTaker*>("BoxPasteTaker", Qt::FindDirectChildrenOnly);
    new BoxPasteTaker(box, std::move(take));
}

namespace {
const char* const kBoxCaption = "pelmoCaption";
}  // namespace

void SetBoxCaption(QWidget* box, const QString& caption) {
    box->setProperty(kBoxCaption, caption);
}

QString BoxCaptionOf(const QWidget* box) {
    return box->property(kBoxCaption).toString();
}

QString TextAfterPaste(QWidget* box, const QString& pasted) {
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        QString after = line->text();
        const int start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        const int length = line->hasSelectedText() ? int(line->selectedText().size()) : 0;
        return after.replace(start, length, pasted);
    }
    if (!MultiLine(box)) return pasted;
    const QTextCursor cursor = CursorOf(box);
    QString after = qobject_cast<QPlainTextEdit*>(box) ? static_cast<QPlainTextEdit*>(box)->toPlainText()
                                                       : static_cast<QTextEdit*>(box)->toPlainText();
    return after.replace(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart(), pasted);
}

bool PasteIntoTextBox(QWidget* box, bool selection) {
    if (!box || !Editable(box)) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString pasted = !selection                       ? clipboard->text(QClipboard::Clipboard)
                           : clipboard->supportsSelection() ? clipboard->text(QClipboard::Selection)
                           : SelectionSource()              ? SelectionSource()()
                                                            : QString();
    if (pasted.isEmpty()) return false;
    return TakeArrivingText(box, pasted);
}

bool TakeArrivingText(QWidget* box, QString text) {
    if (!box || !Editable(box) || text.isEmpty()) return false;
    text = AsTheBoxTakesIt(box, text);
    if (const auto* taker = box->findChild<BoxPasteTaker*>("BoxPasteTaker", Qt::FindDirectChildrenOnly))
        if (taker->take && taker->take(text)) return false;
    const auto* own = box->findChild<BoxPasteCheck*>("BoxPasteCheck", Qt::FindDirectChildrenOnly);
    const TextPasteCheck* checks[] = {&Check(), own ? &own->check : nullptr};
    for (const TextPasteCheck* check : checks) {
        if (!check || !*check) continue;
        if (const std::string why = (*check)(box, text); !why.empty()) {
            MsgBox(why, vbExclamation, "");
            return false;
        }
    }
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        line->insert(text);
        return true;
    }
    QTextCursor cursor = CursorOf(box);
    cursor.insertText(text);
    SetCursor(box, cursor);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
        plain->ensureCursorVisible();
    else
        static_cast<QTextEdit*>(box)->ensureCursorVisible();
    return true;
}

}  // namespace pelmo
