// The main window's time bar: the results' steps on the results toolbar, each step taken
// checked before the views show it, dragging, and a time typed by a double click.
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/main_logic.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"

namespace pelmo {

void MDIMain::BuildTimeBar() {
    picTimeScroll_ = new QWidget(this);
    picTimeScroll_->setObjectName("picTimeScroll");
    auto* layout = new QHBoxLayout(picTimeScroll_);
    layout->setContentsMargins(3, 1, 3, 1);
    timeScroll_ = new QScrollBar(Qt::Horizontal, picTimeScroll_);
    timeScroll_->setObjectName("TimeScroll");
    timeScroll_->setMinimumWidth(87);  // 1300 twips
    timeScroll_->setRange(0, 0);
    timeScroll_->setSingleStep(1);
    timeScroll_->setPageStep(1);
    // The value changes when the thumb is released; dragging only moves the label.
    timeScroll_->setTracking(false);
    lblTime_ = new QLabel(picTimeScroll_);
    lblTime_->setObjectName("lblTime");
    lblTime_->setMinimumWidth(80);
    lblTime_->installEventFilter(this);
    layout->addWidget(timeScroll_, 1);
    layout->addWidget(lblTime_);
    picTimeScroll_->setMinimumWidth(187);  // 2800 twips
    connect(timeScroll_, &QScrollBar::valueChanged, this, [this] { TimeScroll_Change(); });
    connect(timeScroll_, &QScrollBar::sliderMoved, this, [this] { TimeScroll_Scroll(); });
}

void MDIMain::SetTimeBar(int32_t maximum, bool visible) {
    QSignalBlocker block(timeScroll_);
    timeScroll_->setRange(0, std::max(0, maximum));
    timeScroll_->setValue(0);
    shownStep_ = 0;
    picTimeScroll_->setVisible(visible);
}

void MDIMain::TimeScroll_Change() {
    int32_t value = timeScroll_->value();
    // A step a message box's events deliver while the last one is told is not taken.
    if (checkingStep_) return;
    if (Shell().stepUnreadable) {
        const std::optional<std::string> unreadable = Shell().stepUnreadable(value);
        if (unreadable) {
            // The bar stops: an arrow held down (whose release the message box would take)
            // repeats no more, and every view stays at the step it shows.
            checkingStep_ = true;
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(), QPointF(), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(timeScroll_, &release);
            {
                QSignalBlocker block(timeScroll_);
                timeScroll_->setValue(shownStep_);
            }
            SetCurrentStep(shownStep_);
            if (!unreadable->empty()) MsgBox(*unreadable, vbExclamation, AppObject().Name);
            checkingStep_ = false;
            return;
        }
    }
    shownStep_ = value;
    SetCurrentStep(value);
    QMdiSubWindow* active = mdiArea_->activeSubWindow();
    QWidget* child = active ? active->widget() : nullptr;
    bool tableActive = child && child->objectName() == "frmTable";
    if (tableActive) {
        QMetaObject::invokeMethod(child, "TimeChange");
        QMetaObject::invokeMethod(child, "Refresh");
    } else if (child && child->objectName() == "GraphForm" && child->property("GraphSort").toInt() == 7) {
        // A pump or hydrant curve follows the operating point of the new step.
        int32_t curve = LinkCurveNumbers.InRange(CurrentLinkIndex) ? LinkCurveNumbers[CurrentLinkIndex] : 0;
        QMetaObject::invokeMethod(child, "InitPumpCurve2", Q_ARG(int, curve));
        QMetaObject::invokeMethod(child, "Refresh");
    }
    ReadStepValues(value);
    // Windows that show the current step without being the active one (the Info window).
    RunCommand("TimeStepShown");
    if (AppObject().Status != 0 && child && !tableActive && Shell().drawMap) Shell().drawMap();
}

void MDIMain::TimeScroll_Scroll() {
    SetCurrentStep(timeScroll_->sliderPosition());
    DoEvents();
}

void MDIMain::lblTime_DblClick() {
    std::string answer;
    if (!Ui().InputBox(Str(845), Str(843), answer) || answer.empty()) return;
    if (!Shell().askTimeStep) return;
    float t = Shell().askTimeStep(answer);
    timeScroll_->setValue(TimeBarValueForTime(t, timeScroll_->minimum(), timeScroll_->maximum()));
}

}  // namespace pelmo
