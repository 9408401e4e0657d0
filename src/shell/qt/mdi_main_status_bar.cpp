// The main window's status bar: the status text with its icon, the progress indicator, the
// Stop button of a task the user may end, and the mouse coordinates.
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <algorithm>

#include "platform/qt/qtext.h"
#include "resources/string_table.h"
#include "shell/qt/mdi_main.h"

namespace pelmo {

namespace {

// A status-bar text that never widens the window: its minimum is `least` pixels and a text
// longer than the room it gets is shown cut, with "..." at its end (the full text stays the
// label's text and its tooltip). A label with a least width asks for its text's width, so
// that it is read whole where the window has the room; the one without takes what is left.
class StatusLabel : public QLabel {
public:
    StatusLabel(int least, QWidget* parent) : QLabel(parent), least_(least) {
        setSizePolicy(least > 0 ? QSizePolicy::Preferred : QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    QSize minimumSizeHint() const override { return {least_, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override {
        return {std::max(least_, QLabel::sizeHint().width()), QLabel::sizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect room = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
        style()->drawItemText(&p, room, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
        if (const QString tip = shown == text() ? QString() : text(); toolTip() != tip) setToolTip(tip);
    }

private:
    int least_;
};

}  // namespace

void MDIMain::BuildStatusBar() {
    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName("StatusBar1");
    setStatusBar(statusBar_);
    picStatusText_ = new QLabel(statusBar_);
    picStatusText_->setObjectName("picStatusText");
    picStatusText_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    picStatusText_->setVisible(false);
    lblStatusText_ = new StatusLabel(0, statusBar_);
    lblStatusText_->setObjectName("lblStatusText");
    progressBar_ = new QProgressBar(statusBar_);
    progressBar_->setObjectName("ProgressBar1");
    progressBar_->setRange(0, 100);
    progressBar_->setFixedWidth(133);  // 2000 twips
    progressBar_->setTextVisible(false);
    progressBar_->setVisible(false);
    lblCoordinates_ = new StatusLabel(112, statusBar_);  // 1680 twips
    lblCoordinates_->setObjectName("lblCoordinates");
    lblCoordinates_->setVisible(false);
    statusBar_->addWidget(picStatusText_);
    statusBar_->addWidget(lblStatusText_, 1);
    stopButton_ = new QPushButton(ToQ(Str(2568)), statusBar_);
    stopButton_->setObjectName("cmdStop");
    stopButton_->setToolTip(ToQ(Str(2570)));
    stopButton_->setVisible(false);
    connect(stopButton_, &QPushButton::clicked, this, [this] {
        if (stop_) stop_();
    });
    statusBar_->addPermanentWidget(progressBar_);
    statusBar_->addPermanentWidget(stopButton_);
    statusBar_->addPermanentWidget(lblCoordinates_);
    // Qt's size grip hides itself while the window is maximised.
    statusBar_->setSizeGripEnabled(true);
}

void MDIMain::ShowStopButton(std::function<void()> stop, int32_t tipId) {
    stop_ = std::move(stop);
    stopButton_->setText(ToQ(Str(2568)));
    stopButton_->setToolTip(ToQ(Str(tipId != 0 ? tipId : 2570)));
    stopButton_->setVisible(bool(stop_));
}

void MDIMain::ShowStatusText(const std::string& text, int32_t mode) {
    lblStatusText_->setText(ToQ(text));
    picStatusText_->setVisible(mode == 1);
}

void MDIMain::ShowProgress(bool visible, int32_t percent) {
    progressBar_->setValue(std::clamp(percent, 0, 100));
    progressBar_->setVisible(visible);
}

std::string MDIMain::StatusText() const {
    return FromQ(lblStatusText_->text());
}
bool MDIMain::StatusIconVisible() const {
    return !picStatusText_->isHidden();
}
bool MDIMain::ProgressVisible() const {
    return !progressBar_->isHidden();
}
int32_t MDIMain::ProgressValue() const {
    return progressBar_->value();
}

}  // namespace pelmo
