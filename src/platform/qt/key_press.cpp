/*
 * Translates Qt key events into character codes, virtual-key codes and shift masks, and lets
 * handlers swallow or replace a key. A control's own keyPressEvent calls RunKeyHandlers, while
 * OnKeyPress and OnKeyDown install a filter object that sees a widget's keys first. Both routes
 * read the codes from KeyAsciiOf and VirtualKeyOf, and a 0 from these means the handler is not
 * called. Handlers take the code by reference, so a 0 left in it afterwards is the signal to
 * swallow the key.
 */
#include "platform/qt/key_press.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include "platform/qt/qtext.h"
#include "platform/text1252.h"

namespace pelmo {

int16_t KeyAsciiOf(const QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Ctrl+C gives 3, with or without Shift. Ctrl together with Alt is left to the text below,
    // because Windows reports AltGr that way and AltGr types real characters.
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return int16_t(key - Qt::Key_A + 1);
    // These keys are answered by key because the text check below turns control characters into 0.
    switch (key) {
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Escape:
            return 27;
        default:
            break;
    }
    const QString text = event->text();
    // Arrow keys have no text, and Tab's is a control character, so both give 0.
    if (text.size() != 1 || text[0].unicode() < 32 || text[0].unicode() == 127) return 0;
    std::string cp = FromQ(text);
    // A '?' that was not typed as one marks a character the conversion could not represent.
    if (cp.size() != 1 || (cp[0] == '?' && text[0] != QLatin1Char('?'))) return 0;
    // Going through unsigned char keeps codes above 127 positive: byte 0xE9 gives 233, not -23.
    return int16_t(static_cast<unsigned char>(cp[0]));
}

int16_t VirtualKeyOf(const QKeyEvent* event) {
    const int key = event->key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return int16_t(65 + key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return int16_t(48 + key - Qt::Key_0);
    // F5 gives 112 + 4 = 116.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return int16_t(112 + key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Backspace:
            return 8;
        // Qt reports Shift+Tab as Key_Backtab; handlers tell the two apart by the shift mask.
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return 9;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Shift:
            return 16;
        case Qt::Key_Control:
            return 17;
        case Qt::Key_Alt:
            return 18;
        case Qt::Key_Pause:
            return 19;
        case Qt::Key_Escape:
            return 27;
        case Qt::Key_Space:
            return 32;
        case Qt::Key_PageUp:
            return 33;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_End:
            return 35;
        case Qt::Key_Home:
            return 36;
        case Qt::Key_Left:
            return 37;
        case Qt::Key_Up:
            return 38;
        case Qt::Key_Right:
            return 39;
        case Qt::Key_Down:
            return 40;
        case Qt::Key_Insert:
            return 45;
        case Qt::Key_Delete:
            return 46;
        case Qt::Key_Plus:
            return 107;
        case Qt::Key_Minus:
            return 109;
        case Qt::Key_Period:
            return 190;
        case Qt::Key_Comma:
            return 188;
        default:
            return 0;
    }
}

int16_t ShiftMaskOf(Qt::KeyboardModifiers modifiers) {
    int16_t mask = 0;
    if (modifiers & Qt::ShiftModifier) mask |= 1;
    if (modifiers & Qt::ControlModifier) mask |= 2;
    if (modifiers & Qt::AltModifier) mask |= 4;
    return mask;
}

int16_t MouseButtonOf(Qt::MouseButton button) {
    return button == Qt::RightButton ? 2 : button == Qt::MiddleButton ? 4 : 1;
}

// An unshifted a calls keyDown with 65 and then keyPress with 97; the Left key calls keyDown with
// 37 only. A key swallowed by keyDown does not reach keyPress. Only a 0 counts here: after any
// other change the original key goes on.
bool RunKeyHandlers(const QKeyEvent* event, const KeyDownHandler& keyDown, const KeyPressHandler& keyPress) {
    if (keyDown) {
        int16_t code = VirtualKeyOf(event);
        if (code != 0) {
            keyDown(code, ShiftMaskOf(event->modifiers()));
            if (code == 0) return true;
        }
    }
    if (keyPress) {
        int16_t code = KeyAsciiOf(event);
        if (code != 0) {
            keyPress(code);
            if (code == 0) return true;
        }
    }
    return false;
}

bool ItemTextMatches(const std::string& item, const std::string& text, bool prefix, bool matchCase) {
    // An item shorter than the prefix cannot begin with it.
    if (prefix && item.size() < text.size()) return false;
    const std::string head = prefix ? item.substr(0, text.size()) : item;
    return matchCase ? head == text : EqualsNoCase(head, text);
}

namespace {

// Being a child of the widget, the filter is destroyed with it. Returning true from eventFilter
// keeps the key from the widget; returning false lets the widget handle it as usual.
class KeyPressFilter : public QObject {
public:
    KeyPressFilter(QWidget* widget, KeyPressHandler handler)
        : QObject(widget), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !handler_ || typing_) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const int16_t original = KeyAsciiOf(key);
        if (original == 0) return false;
        int16_t code = original;
        handler_(code);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (code == original) return false;
        // Enter never types into a one-line box: leave it to the dialog's default button.
        if (original == 13 && qobject_cast<QLineEdit*>(widget)) return false;
        // Enter in a line edit has already left above, so a 0 does not swallow it there.
        if (code == 0) return true;
        // A handler that turns 97 into 65 gets "A" inserted. The read-only checks below are needed
        // because these insert calls change the text even when the user may not.
        const QString replacement = ToQ(std::string(1, char(code)));
        if (auto* line = qobject_cast<QLineEdit*>(widget)) {
            if (!line->isReadOnly()) line->insert(replacement);
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
            if (!plain->isReadOnly()) plain->insertPlainText(replacement);
        } else if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
            if (!rich->isReadOnly()) rich->insertPlainText(replacement);
        } else if (widget) {
            // The event can live on the stack because sendEvent delivers it before returning.
            QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, replacement);
            typing_ = true;  // the replacement itself is not filtered again
            QCoreApplication::sendEvent(widget, &typed);
            typing_ = false;
        }
        return true;
    }

private:
    KeyPressHandler handler_;
    bool typing_ = false;
};

// Unlike KeyPressFilter, this one puts no other key in place: a changed code other than 0 lets the
// original key through.
class KeyDownFilter : public QObject {
public:
    KeyDownFilter(QWidget* widget, KeyDownHandler handler) : QObject(widget), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !handler_) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        int16_t code = VirtualKeyOf(key);
        if (code == 0) return false;
        handler_(code, ShiftMaskOf(key->modifiers()));
        return code == 0;
    }

private:
    KeyDownHandler handler_;
};

}  // namespace

// A second call for the same widget adds another filter instead of replacing the first, and Qt
// asks the newest one first. The widget must not be null.
QObject* OnKeyPress(QWidget* widget, KeyPressHandler handler) {
    auto* filter = new KeyPressFilter(widget, std::move(handler));
    widget->installEventFilter(filter);
    return filter;
}

QObject* OnKeyDown(QWidget* widget, KeyDownHandler handler) {
    auto* filter = new KeyDownFilter(widget, std::move(handler));
    widget->installEventFilter(filter);
    return filter;
}

}  // namespace pelmo
