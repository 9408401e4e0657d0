#include "calc/qt/run_stop.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

#include "calc/engine_run.h"
#include "shell/qt/mdi_main.h"

namespace pelmo {

namespace {

// The user's input while the engine runs: Escape stops it, the Stop button and a message box
// shown meanwhile take theirs, everything else waits for the end of the run.
class RunInputGate : public QObject {
public:
    explicit RunInputGate(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::ShortcutOverride:
                // No menu item's shortcut runs meanwhile: every key comes as a key press.
                event->accept();
                return true;
            case QEvent::Shortcut:
                return true;
            case QEvent::KeyPress:
                // Taken where it reaches a widget, once per press.
                if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
                    qobject_cast<QWidget*>(watched) && !Answering(watched)) {
                    StopCalculation();
                    return true;
                }
                return Held(watched);
            case QEvent::KeyRelease:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::TabletPress:
            case QEvent::TabletRelease:
            case QEvent::InputMethod:
                return Held(watched);
            case QEvent::Close:
                // The windows stay while the engine runs.
                if (!event->spontaneous() || !qobject_cast<QWidget*>(watched) || Answering(watched))
                    return false;
                event->ignore();
                return true;
            default:
                return false;
        }
    }

private:
    // A widget of a message box or dialog shown meanwhile.
    static bool Answering(QObject* watched) {
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* modal = QApplication::activeModalWidget();
        return widget && modal && (widget == modal || modal->isAncestorOf(widget));
    }
    // Input that waits: every widget's but the Stop button's and a shown dialog's. Events of
    // the windows themselves (before they reach a widget) go on to that widget.
    static bool Held(QObject* watched) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        if (Answering(watched)) return false;
        MDIMain* main = MainWindow();
        QPushButton* stop = main ? main->StopButton() : nullptr;
        return !(stop && (widget == stop || stop->isAncestorOf(widget)));
    }
};

QPointer<RunInputGate> gate;

}  // namespace

void InstallRunStop() {
    CalculationServices& services = CalcServices();
    // The user waits for the engine: the windows repaint, and only the ways to stop it take
    // input meanwhile.
    if (!services.letWindowsPaint)
        services.letWindowsPaint = [] {
            QCoreApplication::processEvents(gate ? QEventLoop::AllEvents
                                                 : QEventLoop::ExcludeUserInputEvents);
        };
    if (!services.showStop)
        services.showStop = [](bool running) {
            MDIMain* main = MainWindow();
            if (running && !gate) {
                gate = new RunInputGate(qApp);
                qApp->installEventFilter(gate);
                if (main) main->ShowStopButton([] { StopCalculation(); });
            } else if (!running) {
                delete gate.data();
                if (main) main->ShowStopButton({});
            }
        };
}

}  // namespace pelmo
