/*
 * Plays loaded results by driving the main window's time bar. A timer tick, a toolbar key or a
 * drag moves hscTime, whose change handler passes the step to the main bar, reads back what the
 * bar took, and then sets CurrentStep, CurrentTime and the title. Moves that begin at the main bar
 * come in through FollowTimeBar, and moving_ keeps the two bars from answering each other. The
 * steps-per-tick dialog stands in for the hidden playback window and writes StepInterval on OK.
 */
#include "tables/qt/playback_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

#include "map/map_state.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/qt/window_utils.h"
#include "platform/end_guard.h"
#include "platform/qt/qtext.h"
#include "resources/string_table.h"
#include "shell/main_logic.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"
#include "tables/playback.h"

namespace pelmo {

namespace {

// The QPointer turns null when the window deletes itself on closing, so null means that none is
// open and the next call makes a new one.
QPointer<frmVCR>& PlaybackWindow() {
    static QPointer<frmVCR> window;
    return window;
}

constexpr Qt::WindowFlags kAboveOthers = Qt::Tool | Qt::WindowStaysOnTopHint;

}  // namespace

frmVCR::frmVCR(QWidget* parent) : QWidget(parent, kAboveOthers) {
    setObjectName("frmVCR");
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* left = new QVBoxLayout;
    tlbVCR = new QToolBar(this);
    tlbVCR->setObjectName("tlbVCR");
    tlbVCR->setIconSize(QSize(20, 20));
    const std::array<std::pair<const char*, QStyle::StandardPixmap>, 5> keys = {{
        {"Play", QStyle::SP_MediaPlay},
        {"Rewind", QStyle::SP_MediaSkipBackward},
        {"PrevFrame", QStyle::SP_MediaSeekBackward},
        {"NextFrame", QStyle::SP_MediaSeekForward},
        {"Forward", QStyle::SP_MediaSkipForward},
    }};
    for (const auto& [key, image] : keys) {
        QAction* action = tlbVCR->addAction(style()->standardIcon(image), QString());
        action->setObjectName(key);
        buttons_[key] = action;
        // The handler keeps its own copy of the key: it runs long after this loop and its array
        // are gone.
        const std::string name = key;
        connect(action, &QAction::triggered, this, [this, name] { tlbVCR_ButtonClick(name); });
    }
    mnuPlay = new QMenu(this);
    intervalItem_ = mnuPlay->addAction(QString());
    intervalItem_->setObjectName("Interval");
    connect(intervalItem_, &QAction::triggered, this, [this] { mnuInterval_Click(); });
    if (auto* play = qobject_cast<QToolButton*>(tlbVCR->widgetForAction(Button("Play")))) {
        play->setMenu(mnuPlay);
        play->setPopupMode(QToolButton::MenuButtonPopup);
    }
    left->addWidget(tlbVCR);
    hscTime = new QScrollBar(Qt::Horizontal, this);
    hscTime->setObjectName("hscTime");
    hscTime->setSingleStep(1);
    hscTime->setPageStep(1);
    left->addWidget(hscTime);
    layout->addLayout(left, 1);
    // The pace: 5000 ms at the top, 100 ms at the bottom.
    vscInterval = new QScrollBar(Qt::Vertical, this);
    vscInterval->setObjectName("vscInterval");
    vscInterval->setInvertedAppearance(true);
    vscInterval->setInvertedControls(true);
    vscInterval->setMinimumHeight(QFontMetrics(font()).height() * 6);
    layout->addWidget(vscInterval);
    hscTime->setMinimumWidth(QFontMetrics(font()).averageCharWidth() * 40);
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");

    // Connected before Form_Load, which therefore blocks the sliders' signals while it sets them
    // up and calls hscTime_Change itself, once.
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(hscTime, &QScrollBar::valueChanged, this, [this] { hscTime_Change(); });
    connect(vscInterval, &QScrollBar::valueChanged, this, [this] { vscInterval_Change(); });
    if (MDIMain* main = MainWindow()) {
        connect(main->TimeScroll(), &QScrollBar::valueChanged, this, [this] { FollowTimeBar(); });
        connect(main->TimeScroll(), &QScrollBar::rangeChanged, this, [this] { FollowTimeBar(); });
    }
    Form_Load();
}

frmVCR::~frmVCR() {
    // The dialog's parent is this window's parent, so it would outlive this window. It forgets the
    // playback window before it closes; otherwise its closeEvent would try to show a window that
    // is being destroyed.
    if (interval_)
        AtEnd([this] {
            interval_->ForgetPlayback();
            interval_->close();
        });
}

// Gives nullptr for an unknown key. SetCaptions and ShowPlayImage use the result untested, so they
// may run only after the constructor has filled buttons_.
QAction* frmVCR::Button(const std::string& key) const {
    auto it = buttons_.find(key);
    return it == buttons_.end() ? nullptr : it->second;
}

void frmVCR::SetCaptions() {
    tlbVCR->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ShowPlayImage();
    Button("Rewind")->setToolTip(ToQ(Str(2762)));
    Button("PrevFrame")->setToolTip(ToQ(Str(2763)));
    Button("NextFrame")->setToolTip(ToQ(Str(2764)));
    Button("Forward")->setToolTip(ToQ(Str(2765)));
    Button("Play")->setToolTip(ToQ(Str(2761)));
    vscInterval->setToolTip(ToQ(Str(2767)));
    intervalItem_->setText(ToQ(Str(198)));
}

void frmVCR::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange) return;
    SetCaptions();
    setWindowTitle(ToQ(PlaybackCaption(CurrentTime, Timer1->interval())));
}

void frmVCR::Form_Load() {
    SetCaptions();
    StepInterval = 1;
    // Range and step are taken from the main bar, so opening the window leaves the views at the
    // step they show; the values set here serve only without a main window.
    int32_t minimum = 0, maximum = TimeScrollMaximum(), value = CurrentStep;
    if (MDIMain* main = MainWindow()) {
        minimum = main->TimeScroll()->minimum();
        maximum = main->TimeScroll()->maximum();
        value = main->TimeScroll()->value();
    }
    {
        QSignalBlocker block(hscTime);
        hscTime->setRange(minimum, maximum);
        hscTime->setValue(value);
    }
    Timer1->setInterval(500);
    Timer1->stop();
    hscTime_Change();
    {
        // Unblocked, the new range alone would lift the value from 0 to 100 and run
        // vscInterval_Change, setting the timer to 100 ms on the way. Blocked, slider and timer
        // both stand at 500.
        QSignalBlocker block(vscInterval);
        vscInterval->setRange(100, 5000);
        vscInterval->setSingleStep(100);
        vscInterval->setPageStep(100);
        vscInterval->setValue(500);
    }
}

bool frmVCR::Playing() const {
    return Timer1->isActive();
}

void frmVCR::ShowPlayImage() {
    Button("Play")->setIcon(style()->standardIcon(Playing() ? QStyle::SP_MediaStop : QStyle::SP_MediaPlay));
}

// Rewind and forward set the slider, whose signal does the rest. Play and stop touch the timer
// alone: the caller renews the icon.
void frmVCR::DoVcrCommand(int32_t command) {
    switch (command) {
        case 0:
            hscTime->setValue(hscTime->minimum());
            break;
        case 1:
            Timer1->start();
            break;
        case 2:
            Timer1->stop();
            break;
        case 3:
            hscTime->setValue(hscTime->maximum());
            break;
        default:
            break;
    }
}

void frmVCR::tlbVCR_ButtonClick(const std::string& key) {
    if (key == "Play") {
        DoVcrCommand(Playing() ? 2 : 1);
        ShowPlayImage();
    } else if (key == "Rewind") {
        DoVcrCommand(0);
    } else if (key == "Forward") {
        DoVcrCommand(3);
    } else if (key == "PrevFrame") {
        // Single frames move by 1 whatever StepInterval is, and halt at the ends instead of
        // wrapping round.
        if (hscTime->value() > hscTime->minimum()) hscTime->setValue(hscTime->value() - 1);
    } else if (key == "NextFrame") {
        if (hscTime->value() < hscTime->maximum()) hscTime->setValue(hscTime->value() + 1);
    }
}

void frmVCR::mnuInterval_Click() {
    // Hidden, not closed: closeEvent does not run, so a playback under way goes on ticking behind
    // the dialog.
    hide();
    if (!interval_) interval_ = new frmVCRTimeInterval(this, parentWidget());
    {
        // Blocked and then refreshed by hand, the text is written once, even when the slider
        // already stands at StepInterval and would send no signal.
        QSignalBlocker block(interval_->hscTimeInterval);
        interval_->hscTimeInterval->setValue(StepInterval);
    }
    interval_->hscTimeInterval_Change();
    interval_->show();
    interval_->raise();
}

void frmVCR::Timer1_Timer() {
    if (ResultsGone()) return;
    // A tick while the map is drawn waits for the next one.
    if (MapDrawing) return;
    // Moving the slider is the whole tick: its signal runs hscTime_Change. When the next step
    // equals the present one no signal comes and nothing moves.
    hscTime->setValue(
        NextPlaybackStep(hscTime->value(), StepInterval, hscTime->minimum(), hscTime->maximum()));
}

// Setting the main bar calls FollowTimeBar from inside this method; moving_ makes that call return
// at once. CurrentStep and CurrentTime are written last, so a refused step leaves them untouched
// by this method.
void frmVCR::hscTime_Change() {
    if (moving_ || ResultsGone()) return;
    moving_ = true;
    if (MDIMain* main = MainWindow()) {
        // The time bar's range is that of the loaded results: the slider keeps to it.
        QScrollBar* bar = main->TimeScroll();
        // A slider at 48 whose bar now runs from 0 to 24 is clamped to 24 here. With its signals
        // blocked that starts no second round, and 24 goes on to the bar below.
        if (bar->minimum() != hscTime->minimum() || bar->maximum() != hscTime->maximum()) {
            QSignalBlocker block(hscTime);
            hscTime->setRange(bar->minimum(), bar->maximum());
        }
        bar->setValue(hscTime->value());
        if (bar->value() != hscTime->value()) {
            // The time bar could not show the step (it has told why): the playback stops
            // where the views are.
            Timer1->stop();
            ShowPlayImage();
            QSignalBlocker block(hscTime);
            hscTime->setValue(bar->value());
            // Cleared on this way out too: left set, it would make hscTime_Change and
            // FollowTimeBar return at once from then on.
            moving_ = false;
            return;
        }
    }
    moving_ = false;
    CurrentStep = hscTime->value();
    // With a start of 6, steps of 0.5 and step 4 the time is 6 + 0.5 * 4 = 8.
    CurrentTime = float(ResultStartTime + TimeStepLength * float(CurrentStep));
    setWindowTitle(ToQ(PlaybackCaption(CurrentTime, Timer1->interval())));
}

// Status 2 is the one value that counts as results loaded. After true the caller must leave at
// once: close() has been called, and a window with WA_DeleteOnClose is then deleted from the event
// loop.
bool frmVCR::ResultsGone() {
    // The results were closed (or others opened): nothing left to play.
    if (AppObject().Status == 2) return false;
    Timer1->stop();
    ShowPlayImage();
    close();
    return true;
}

void frmVCR::FollowTimeBar() {
    if (moving_ || ResultsGone()) return;
    MDIMain* main = MainWindow();
    if (!main) return;
    QScrollBar* bar = main->TimeScroll();
    {
        QSignalBlocker block(hscTime);
        hscTime->setRange(bar->minimum(), bar->maximum());
        hscTime->setValue(bar->value());
    }
    setWindowTitle(ToQ(PlaybackCaption(CurrentTime, Timer1->interval())));
}

// A running timer starts its wait afresh with the new pace. The step stays the same;
// hscTime_Change is called for the title, which is made from the pace too.
void frmVCR::vscInterval_Change() {
    Timer1->setInterval(vscInterval->value());
    hscTime_Change();
}

void frmVCR::closeEvent(QCloseEvent* event) {
    Timer1->stop();
    // Order matters: an open dialog has this window hidden, and unless it forgets it first, its
    // closeEvent would show it again.
    if (interval_) {
        interval_->ForgetPlayback();
        interval_->close();
    }
    QWidget::closeEvent(event);
}

// ---------------------------------------------------------------------------------------

frmVCRTimeInterval::frmVCRTimeInterval(frmVCR* playback, QWidget* parent)
    : QDialog(parent, kAboveOthers), playback_(playback) {
    setObjectName("frmVCRTimeInterval");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ToQ(Str(198)));
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(ToQ(Str(199)), this);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    layout->addWidget(Label1);
    hscTimeInterval = new QScrollBar(Qt::Horizontal, this);
    hscTimeInterval->setObjectName("hscTimeInterval");
    layout->addWidget(hscTimeInterval);
    auto* row = new QHBoxLayout;
    txtInterval = new QLineEdit(this);
    txtInterval->setObjectName("txtInterval");
    // It shows what the slider chose; nothing typed here would be used.
    txtInterval->setReadOnly(true);
    lblUnit = new QLabel(ToQ(ResultTimeUnitName), this);
    lblUnit->setObjectName("lblUnit");
    row->addWidget(txtInterval);
    row->addWidget(lblUnit);
    row->addStretch(1);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    OKButton = new QPushButton(ToQ(Str(10)), this);
    OKButton->setObjectName("OKButton");
    CancelButton = new QPushButton(ToQ(Str(3)), this);
    CancelButton->setObjectName("CancelButton");
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);

    int32_t minimum = 0, maximum = TimeScrollMaximum();
    if (MDIMain* main = MainWindow()) {
        minimum = main->TimeScroll()->minimum();
        maximum = main->TimeScroll()->maximum();
    }
    // With a single step half of it rounds to 0: one step a tick is still possible.
    hscTimeInterval->setRange(1, std::max(1, IntervalSliderMaximum(minimum, maximum)));
    hscTimeInterval->setSingleStep(1);
    hscTimeInterval->setPageStep(1);
    hscTimeInterval->setValue(1);
    // Filled by hand because the slider is connected just below: its range and value sent nothing
    // here.
    hscTimeInterval_Change();
    connect(hscTimeInterval, &QScrollBar::valueChanged, this, [this] { hscTimeInterval_Change(); });
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
}

void frmVCRTimeInterval::hscTimeInterval_Change() {
    txtInterval->setText(ToQ(IntervalTimeText(hscTimeInterval->value(), TimeStepLength)));
}

void frmVCRTimeInterval::OKButton_Click() {
    // The number comes from the slider, not from the box, which holds a time. Playback picks the
    // new step up at its next tick.
    if (playback_) playback_->StepInterval = hscTimeInterval->value();
    CloseDialog();
}

void frmVCRTimeInterval::CancelButton_Click() {
    CloseDialog();
}

void frmVCRTimeInterval::CloseDialog() {
    if (closing_) return;
    // Set before close(), so closeEvent does not show the playback window a second time, and a
    // second click finds nothing to do.
    closing_ = true;
    if (playback_) playback_->show();
    close();
}

void frmVCRTimeInterval::closeEvent(QCloseEvent* event) {
    // The close box is Cancel: the playback window comes back.
    if (!closing_) {
        closing_ = true;
        if (playback_ && playback_->isHidden()) playback_->show();
    }
    QDialog::closeEvent(event);
}

// ---------------------------------------------------------------------------------------

frmVCR* ThePlaybackWindow() {
    return PlaybackWindow().data();
}

void ShowPlaybackWindow() {
    QPointer<frmVCR>& window = PlaybackWindow();
    const bool made = !window;
    if (made) window = new frmVCR(MainWindow());
    window->show();
    // Centred once, when made; a window already open stays where the user has put it.
    if (made) CenterForm(window);
    window->raise();
}

}  // namespace pelmo
