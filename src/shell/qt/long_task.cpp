#include "shell/qt/long_task.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <utility>

#include "model/qt/window_utils.h"
#include "platform/end_guard.h"
#include "platform/qt/busy_input.h"
#include "platform/ui_port.h"
#include "shell/qt/mdi_main.h"

namespace pelmo {

namespace {

// The user's input while a task runs: Escape stops it, the Stop button and a message box
// shown meanwhile take theirs (and, with the exit offered, the File menu); every other key,
// click and close box is refused with a beep. Held for the end instead, a click given while a
// long run seemed stuck would act minutes later on whatever lies under it then.
class TaskInputGate : public QObject {
public:
    TaskInputGate(QObject* parent, LongTaskWays ways) : QObject(parent), ways_(std::move(ways)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::ShortcutOverride:
                // Alt and a letter open the File menu when it is offered.
                if (ways_.exitOffered && static_cast<QKeyEvent*>(event)->modifiers() == Qt::AltModifier)
                    return false;
                // No menu item's shortcut runs meanwhile: every key comes as a key press.
                event->accept();
                return true;
            case QEvent::Shortcut:
                return !(ways_.exitOffered && qobject_cast<QMenuBar*>(watched));
            case QEvent::KeyPress:
                // Taken where it reaches a widget, once per press.
                if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
                    qobject_cast<QWidget*>(watched) && !Answering(watched) && !InMenus(watched)) {
                    if (ways_.stop) ways_.stop();
                    return true;
                }
                return Refused(watched, event);
            case QEvent::Close:
                // The windows stay while the task runs; the main window asks, when the exit
                // is offered.
                if (!event->spontaneous() || !qobject_cast<QWidget*>(watched) || Answering(watched))
                    return false;
                if (ways_.exitOffered && watched == MainWindow()) return false;
                event->ignore();
                Beep();
                return true;
            default:
                return UserInputEvent(event->type()) && Refused(watched, event);
        }
    }

private:
    // A widget of a message box or dialog shown meanwhile.
    static bool Answering(QObject* watched) {
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* modal = QApplication::activeModalWidget();
        return widget && modal && (widget == modal || modal->isAncestorOf(widget));
    }
    // The main window's menu bar or a menu opened from it, when the exit is offered.
    bool InMenus(QObject* watched) const {
        if (!ways_.exitOffered) return false;
        MDIMain* main = MainWindow();
        return qobject_cast<QMenu*>(watched) || (main && watched == main->menuBar());
    }
    // Input refused: every widget's but the Stop button's, a shown dialog's and the offered
    // menu's. Events of the windows themselves (before they reach a widget) go on to that
    // widget. A press is told once, with a beep; its release and moves go without a word.
    bool Refused(QObject* watched, const QEvent* event) const {
        if (!Taken(watched)) return false;
        const QEvent::Type type = event->type();
        const bool press =
            type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
            (type == QEvent::KeyPress && !static_cast<const QKeyEvent*>(event)->isAutoRepeat());
        if (press) Beep();
        return true;
    }
    bool Taken(QObject* watched) const {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        if (Answering(watched) || InMenus(watched)) return false;
        MDIMain* main = MainWindow();
        QPushButton* stop = main ? main->StopButton() : nullptr;
        return !(stop && (widget == stop || stop->isAncestorOf(widget)));
    }

public:
    const LongTaskWays& Ways() const { return ways_; }

private:
    LongTaskWays ways_;
};

QPointer<TaskInputGate> gate;
bool stoppedForExit = false;
// The window and the widget the user worked in when the task began: the Stop button takes the
// focus, and once it hides, the focus would move on to another window (the map).
QPointer<QMdiSubWindow> activeBefore;
QPointer<QWidget> focusBefore;

}  // namespace

LongTaskInput::LongTaskInput(LongTaskWays ways) {
    delete gate.data();
    stoppedForExit = false;
    MDIMain* main = MainWindow();
    const LongTaskWays& shown = ways;
    if (main) {
        activeBefore = main->MdiArea()->activeSubWindow();
        focusBefore = main->focusWidget();
        main->ShowStopButton(shown.stop, shown.stopTip);
        if (shown.exitOffered) main->OfferOnlyExit(true);
    }
    gate = new TaskInputGate(qApp, std::move(ways));
    qApp->installEventFilter(gate);
    SetTaskFiltersInput(true);
}

LongTaskInput::~LongTaskInput() {
    delete gate.data();
    SetTaskFiltersInput(false);
    AtEnd([] {
        if (MDIMain* main = MainWindow()) {
            main->ShowStopButton({});
            main->OfferOnlyExit(false);
            // The user goes on where the task began, in the window that is still there.
            if (activeBefore && activeBefore->isVisible()) {
                ActivateSubWindow(activeBefore);
                if (focusBefore && activeBefore->isAncestorOf(focusBefore) && focusBefore->isVisible())
                    focusBefore->setFocus();
                else if (QWidget* inside = activeBefore->widget())
                    inside->setFocus();
            }
        }
    });
    activeBefore = nullptr;
    focusBefore = nullptr;
}

bool LongTaskInput::Running() {
    return !gate.isNull();
}

int32_t LongTaskInput::ExitQuestion() {
    return gate ? gate->Ways().exitQuestion : 0;
}

void LongTaskInput::StopForExit() {
    if (!gate) return;
    stoppedForExit = true;
    if (gate->Ways().stop) gate->Ways().stop();
}

bool LongTaskInput::StoppedForExit() {
    return stoppedForExit;
}

void LongTaskInput::LetWindowsPaint() {
    if (gate) {
        const WindowsKeptWhole kept;
        QCoreApplication::processEvents();
    } else
        RunEventsHoldingInput();
}

}  // namespace pelmo
