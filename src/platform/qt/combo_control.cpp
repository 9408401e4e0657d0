/*
 * Passes a combo box's index, text, focus and key events on to optional callbacks, and keeps
 * silent while the control rearranges its own items. quiet_ is the shared switch: SetStyle, Clear
 * and InsertItem raise it around their calls, and the signal handlers connected in the constructor
 * test it. SetListIndex and SetText leave it down, so an item chosen by code reaches Click. The
 * silent sections must not be nested, because the inner one would lower the flag for the outer.
 */
#include "platform/qt/combo_control.h"

#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

#include "platform/qt/key_press.h"
#include "platform/qt/qtext.h"

namespace pelmo {

ComboControl::ComboControl(QWidget* parent, int32_t style) : QComboBox(parent) {
    SetStyle(style);
    connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (!quiet_ && index >= 0 && Click) Click();
    });
    connect(this, &QComboBox::editTextChanged, this, [this](const QString&) {
        if (!quiet_ && Change) Change();
    });
}

void ComboControl::SetStyle(int32_t style) {
    const bool typing = style != kDropDownList;
    // Leaving early when nothing changes keeps a second key filter off the same editor.
    if (isEditable() == typing) return;
    quiet_ = true;
    const int index = currentIndex();
    setEditable(typing);
    if (typing) {
        setInsertPolicy(QComboBox::NoInsert);  // typed text is not added to the list
        HookEditor();
    }
    setCurrentIndex(index);
    quiet_ = false;
}

void ComboControl::HookEditor() {
    QLineEdit* editor = lineEdit();
    if (!editor) return;
    // The callback is looked up at each key, so KeyPress may be assigned after construction.
    OnKeyPress(editor, [this](int16_t& key) {
        if (KeyPress) KeyPress(key);
    });
}

void ComboControl::Clear() {
    quiet_ = true;
    // clear() empties the editor as well, so the typed text is saved and put back.
    const QString text = currentText();
    clear();
    if (isEditable()) setEditText(text);
    quiet_ = false;
}

void ComboControl::InsertItem(int32_t index, const std::string& text, int32_t itemData) {
    quiet_ = true;
    const int before = currentIndex();
    const QString typed = isEditable() ? currentText() : QString();
    // With 3 items an index of 9 becomes 3 and appends; a negative one becomes 0.
    insertItem(std::clamp(index, 0, count()), ToQ(text), itemData);
    // A plain QComboBox selects the first item added; ours keeps "nothing chosen".
    if (before < 0) {
        setCurrentIndex(-1);
        if (isEditable()) setEditText(typed);
    }
    quiet_ = false;
}

void ComboControl::AddItem(const std::string& text, int32_t itemData) {
    InsertItem(count(), text, itemData);
}

std::string ComboControl::List(int32_t index) const {
    return index >= 0 && index < count() ? FromQ(itemText(index)) : std::string();
}

int32_t ComboControl::ItemData(int32_t index) const {
    return index >= 0 && index < count() ? itemData(index).toInt() : 0;
}

void ComboControl::SetListIndex(int32_t index) {
    if (index < -1 || index >= count()) index = -1;
    if (index == currentIndex()) return;
    setCurrentIndex(index);
    if (index < 0 && isEditable()) setEditText(QString());
}

std::string ComboControl::Text() const {
    return FromQ(currentText());
}

bool ComboControl::SetText(const std::string& text) {
    if (isEditable()) {
        setEditText(ToQ(text));
        return true;
    }
    // Of several equal items the first is chosen.
    int32_t index = FindExact(text);
    if (index < 0) return false;
    SetListIndex(index);
    return true;
}

int32_t ComboControl::FindExact(const std::string& text, bool matchCase) const {
    for (int32_t i = 0; i < count(); ++i)
        if (ItemTextMatches(List(i), text, false, matchCase)) return i;
    return -1;
}

void ComboControl::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    if (GotFocus) GotFocus();
}

void ComboControl::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // Opening the drop-down list takes the focus away while the user is still in the box.
    if (LostFocus && event->reason() != Qt::PopupFocusReason) LostFocus();
}

void ComboControl::keyPressEvent(QKeyEvent* event) {
    // A box to type in filters its characters in its editor (HookEditor).
    if (RunKeyHandlers(event, KeyDown, isEditable() ? KeyPressHandler() : KeyPressHandler(KeyPress))) return;
    QComboBox::keyPressEvent(event);
}

}  // namespace pelmo
