#pragma once
// What the sweeps of typed values share: a box's name and the names a word about it may give
// it, as a user reads them beside the box, and keys typed as a keyboard gives them.
#include <QAbstractItemView>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <string>
#include <vector>

#include "platform/qt/qtext.h"
#include "platform/qt/text_paste.h"

namespace pelmo::test {

// A caption as a user reads it: no "&" of an access key, no ":" or "..." after it.
inline std::string PlainCaption(QString text) {
    text.remove(QRegularExpression("&(?!&)"));
    text = text.trimmed();
    while (text.endsWith('.') || text.endsWith(':')) text.chop(1);
    return FromQ(text.trimmed());
}

// A widget by its own name, else the one it stands in (an editable combo box's box).
inline std::string NameOf(const QWidget* w) {
    std::string name = FromQ(w->objectName());
    for (const QWidget* p = w->parentWidget(); name.empty() && p; p = p->parentWidget())
        name = FromQ(p->objectName());
    return name;
}

inline bool IsCellEditor(const QWidget* box) {
    const QWidget* viewport = box->parentWidget();
    return viewport && qobject_cast<const QAbstractItemView*>(viewport->parentWidget());
}

// The names a word about the box may give it: the name its window gave it, the label beside
// it (or beside the list or spin box it belongs to), the title of the frame it stands in
// alone; none when it has none of them.
inline std::vector<std::string> NamesOfBox(QWidget* box) {
    std::vector<std::string> names;
    if (!box) return names;
    if (const QString caption = BoxCaptionOf(box); !caption.isEmpty()) names.push_back(PlainCaption(caption));
    for (QLabel* label : box->window()->findChildren<QLabel*>())
        if (label->buddy() && (label->buddy() == box || label->buddy() == box->parentWidget()) &&
            !PlainCaption(label->text()).empty())
            names.push_back(PlainCaption(label->text()));
    for (QWidget* w = box->parentWidget(); w && w != box->window(); w = w->parentWidget())
        if (auto* frame = qobject_cast<QGroupBox*>(w); frame && !frame->title().isEmpty()) {
            if (frame->findChildren<QLineEdit*>().size() == 1) names.push_back(PlainCaption(frame->title()));
            break;
        }
    return names;
}

inline bool Names(const std::string& word, const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (!name.empty() && word.find(name) != std::string::npos) return true;
    return false;
}

// A key as a keyboard gives it, and a text typed key by key.
inline void KeyOn(QWidget* w, int key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}
inline void TypeKeys(QWidget* w, const QString& text) {
    for (QChar c : text) KeyOn(w, c.toUpper().unicode(), QString(c));
    QCoreApplication::processEvents();
}

}  // namespace pelmo::test
