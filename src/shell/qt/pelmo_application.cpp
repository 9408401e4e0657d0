#include "shell/qt/pelmo_application.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <exception>

#include "model/app_objects.h"
#include "model/qt/number_rows.h"
#include "model/qt/window_utils.h"
#include "model/run_errors.h"
#include "platform/end_guard.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "platform/qt/text_drag.h"
#include "platform/qt/text_paste.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

// A caption as the user reads it: no "&" of a mnemonic, no "..." of a dialog item.
std::string Caption(QString text) {
    text.remove("[*]");
    text.remove(QRegularExpression("&(?!&)"));
    text.replace("&&", "&");
    while (text.endsWith('.')) text.chop(1);
    return FromQ(text.trimmed());
}

std::string Filled(int32_t id, const std::string& value) {
    std::string text = Str(id);
    if (const std::size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, value);
    return text;
}

// A menu item by its text, a toolbar button by its tip.
std::string CommandName(const QAction* action) {
    if (!action) return "";
    const QString caption = action->text().isEmpty() ? action->toolTip() : action->text();
    return caption.isEmpty() ? std::string() : Filled(2553, Caption(caption));
}

// Set while a fault's message waits or is shown.
bool faultTold = false;

void ShowFault(const std::string& text) {
    faultTold = true;
    struct Done {
        ~Done() { faultTold = false; }
    } done;
    try {
        MsgBox(text, vbExclamation, AppObject().Name);
    } catch (...) {
        // The message itself could not be shown: the standard error has it.
    }
}

}  // namespace

PelmoApplication::PelmoApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Every box takes a paste or a drop one way, the clipboard's text and never its MIME data,
    // and refuses what its keys would refuse.
    InstallTextBoxPaste();
    SetTextPasteCheck(ArrivingTextRefusal);
    InstallTypedTextGuard();
    SpreadGrid::SetRowCheck(CellRowRefusal);
    // And no box starts a drag of its text.
    InstallTextDragGuard();
    // What a destructor's work meets is told as a failed step, after the events of the moment.
    SetEndFaultTeller(
        [](const std::string& reason) { TellHandlerFault(Str(2559), FailedHandlerWindow(nullptr), reason); });
}

bool PelmoApplication::notify(QObject* receiver, QEvent* event) {
    std::string reason;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
        reason = Str(2558);
    }
    // A window whose closing failed stays open, with its data.
    if (event->type() == QEvent::Close) event->ignore();
    TellHandlerFault(FailedHandlerName(receiver, event), FailedHandlerWindow(receiver), reason);
    return false;
}

std::string HandlerFaultText(const std::string& what, const std::string& window, const std::string& reason) {
    std::string text = Str(2551);
    const std::string said = reason.empty() ? Str(2558) : reason;
    for (const auto& [mark, fill] : {std::pair<std::string_view, std::string_view>{"%What", what},
                                     {"%Window", window},
                                     {"%Reason", said}})
        if (const std::size_t at = text.find(mark); at != std::string::npos)
            text.replace(at, mark.size(), fill);
    return text + "\r\n\r\n" + Str(2552);
}

void TellHandlerFault(const std::string& what, const std::string& window, const std::string& reason) {
    const std::string text = HandlerFaultText(what, window, reason);
    std::fprintf(stderr, "pelmo: %s\n", text.substr(0, text.find('\r')).c_str());
    if (faultTold) return;
    faultTold = true;
    // Shown once the failed event has been left: never from inside the step that failed.
    if (QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), [text] { ShowFault(text); });
    else
        ShowFault(text);
}

bool RunGuarded(const std::string& what, const QObject* window, const std::function<void()>& handler) {
    std::string reason;
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
        reason = Str(2558);
    }
    TellHandlerFault(what, FailedHandlerWindow(window), reason);
    return false;
}

std::string FailedHandlerName(const QObject* receiver, const QEvent* event) {
    if (auto* action = qobject_cast<const QAction*>(receiver))
        if (std::string name = CommandName(action); !name.empty()) return name;
    if (auto* menu = qobject_cast<const QMenu*>(receiver))
        if (std::string name = CommandName(menu->activeAction()); !name.empty()) return name;
    if (auto* tool = qobject_cast<const QToolButton*>(receiver))
        if (std::string name = CommandName(tool->defaultAction()); !name.empty()) return name;
    if (auto* button = qobject_cast<const QAbstractButton*>(receiver))
        if (!button->text().isEmpty()) return Filled(2554, Caption(button->text()));
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride: {
            const auto* key = static_cast<const QKeyEvent*>(event);
            const QKeySequence sequence(key->keyCombination());
            return Filled(2555, FromQ(sequence.toString(QKeySequence::NativeText)));
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            return Str(2556);
        case QEvent::Paint:
        case QEvent::UpdateRequest:
            return Str(2557);
        default:
            return Str(2559);
    }
}

std::string FailedHandlerWindow(const QObject* receiver) {
    const QWidget* widget = nullptr;
    for (const QObject* o = receiver; o && !widget; o = o->parent()) widget = qobject_cast<const QWidget*>(o);
    if (!widget) widget = QApplication::activeWindow();
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        // A document window is named by its own title, not the main window's.
        if (auto* sub = qobject_cast<const QMdiSubWindow*>(w); sub && !sub->windowTitle().isEmpty())
            return "\"" + Caption(sub->windowTitle()) + "\"";
        if (w->isWindow() && !w->windowTitle().isEmpty()) return "\"" + Caption(w->windowTitle()) + "\"";
    }
    return "\"" + AppObject().Name + "\"";
}

}  // namespace pelmo
