#pragma once
// The ways a text reaches a box, as a user gives it, for the window tests: the paste keys,
// the context menu's Paste, the middle button (X11's selection) and a drop from another program.
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <string>

#include "platform/clipboard.h"
#include "platform/qt/qtext.h"
#include "platform/qt/text_paste.h"

namespace pelmo::test {

enum class Arrival { kPasteKeys, kContextMenu, kMiddleButton, kDrop };
inline constexpr Arrival kEveryArrival[] = {Arrival::kPasteKeys, Arrival::kContextMenu,
                                            Arrival::kMiddleButton, Arrival::kDrop};
inline const char* ArrivalName(Arrival way) {
    switch (way) {
        case Arrival::kPasteKeys:
            return "paste keys";
        case Arrival::kContextMenu:
            return "context menu";
        case Arrival::kMiddleButton:
            return "middle button";
        default:
            return "drop";
    }
}

// The text on the clipboard, the system's and the program's port alike.
inline void SetClipboardText(const std::string& text) {
    QGuiApplication::clipboard()->setText(ToQ(text));
    Clipboard().SetText(text);
}
// A text that may hold characters outside Windows-1252: the port holds it as the program's
// text does, with a "?" for each of them.
inline void SetClipboardQText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    Clipboard().SetText(FromQ(text));
}

// The widget that takes the mouse and the drops of a box: a multi-line box's viewport.
inline QWidget* MousePlaceOf(QWidget* box) {
    if (qobject_cast<QPlainTextEdit*>(box) || qobject_cast<QTextEdit*>(box))
        return static_cast<QAbstractScrollArea*>(box)->viewport();
    return box;
}

// Ctrl+V on the widget.
inline void PressPasteKeys(QWidget* target) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16)));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16)));
    QApplication::sendEvent(target, &release);
    QCoreApplication::processEvents();
}

// True while a context menu handles the click on its item: a message box shown then would
// outlive the menu's box (a grid's cell editor lets its editor go when the box takes the
// focus, and the menu, its child, with it), so a refusal must wait until the click returned.
inline bool& MenuClickAtWork() {
    static bool atWork = false;
    return atWork;
}

// The context menu a right click on the box opens, its Paste clicked as a user clicks it (the
// menu's own press and release, so that the menu is still at work when Paste acts): named so
// in a multi-line box's menu, known by its caption in a one-line box's. False when the menu
// held no Paste.
inline bool ContextMenuPaste(QWidget* box) {
    QWidget* place = MousePlaceOf(box);
    const QPoint at(2, 2);
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, place->mapToGlobal(at));
    QApplication::sendEvent(place, &e);
    bool chosen = false;
    QList<QPointer<QMenu>> menus;
    for (QMenu* menu : box->findChildren<QMenu*>())
        if (menu->isVisible()) menus.push_back(menu);
    for (const QPointer<QMenu>& menu : menus) {
        if (!menu) continue;
        QAction* paste = menu->findChild<QAction*>("edit-paste");
        for (QAction* item : menu->actions())
            if (!paste && item->text().startsWith(QLineEdit::tr("&Paste"))) paste = item;
        if (paste && paste->isEnabled()) {
            const QPointF p = QRectF(menu->actionGeometry(paste)).center();
            for (QEvent::Type type :
                 {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                if (!menu) break;
                QMouseEvent click(type, p, menu->mapToGlobal(p), Qt::LeftButton,
                                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                                  Qt::NoModifier);
                MenuClickAtWork() = true;
                QApplication::sendEvent(menu, &click);
                MenuClickAtWork() = false;
            }
            chosen = true;
        }
        if (menu) menu->close();
    }
    // The paste is made once the menu's handling has returned.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return chosen;
}

// A click of the middle button at the top left of the box, the selection holding the text
// (off screen, where the system keeps no selection, through the paste filter's stand-in).
inline void MiddleButtonPaste(QWidget* box, const QString& q) {
    SetSelectionSource([q] { return q; });
    QWidget* place = MousePlaceOf(box);
    const QPointF at(1, 1), global = place->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::MiddleButton, Qt::MiddleButton,
                      Qt::NoModifier);
    QApplication::sendEvent(place, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::MiddleButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(place, &release);
    QCoreApplication::processEvents();
    SetSelectionSource({});
}

// A drop of the text at the top left of the widget, as from another program; false when the
// widget refuses the drag, so that nothing is dropped.
inline bool DropText(QWidget* target, const QString& text) {
    QMimeData data;
    data.setText(text);
    const QPoint at(1, 1);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    if (!enter.isAccepted() || !move.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QCoreApplication::processEvents();
    return true;
}

// The text given to the box one way (the clipboard set for a paste); false when it did not
// arrive (a refused drag, a menu without Paste).
inline bool GiveQText(QWidget* box, const QString& text, Arrival way) {
    if (way == Arrival::kDrop) return DropText(MousePlaceOf(box), text);
    if (way == Arrival::kMiddleButton) {
        MiddleButtonPaste(box, text);
        return true;
    }
    SetClipboardQText(text);
    if (way == Arrival::kContextMenu) return ContextMenuPaste(box);
    PressPasteKeys(box);
    return true;
}

inline bool GiveText(QWidget* box, const std::string& text, Arrival way) {
    return GiveQText(box, ToQ(text), way);
}

}  // namespace pelmo::test
