#pragma once
// frmVCR: result playback. It moves the main window's time bar forward by StepInterval steps
// at the pace of its vertical slider, so that the map, the active table window and the
// active graph follow the results step by step, and wraps round to the first step. Its own
// time slider follows the time bar. frmVCRTimeInterval sets the steps per tick. Both stay
// above the other windows.
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <map>
#include <string>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;
class QTimer;
class QToolBar;

namespace pelmo {

class frmVCRTimeInterval;

class frmVCR : public QWidget {
public:
    explicit frmVCR(QWidget* parent = nullptr);
    ~frmVCR() override;

    int32_t StepInterval = 1;

    QToolBar* tlbVCR = nullptr;
    QMenu* mnuPlay = nullptr;
    QScrollBar* hscTime = nullptr;
    QScrollBar* vscInterval = nullptr;
    QTimer* Timer1 = nullptr;
    // A toolbar button by key: "Play", "Rewind", "PrevFrame", "NextFrame", "Forward".
    QAction* Button(const std::string& key) const;
    // The "Interval" entry of the Play button's menu.
    QAction* IntervalItem() const { return intervalItem_; }

    // 0 rewind, 1 play, 2 stop, 3 forward; other numbers do nothing.
    void DoVcrCommand(int32_t command);
    void SetCaptions();
    void tlbVCR_ButtonClick(const std::string& key);
    void mnuInterval_Click();
    void Timer1_Timer();
    void hscTime_Change();
    void vscInterval_Change();
    bool Playing() const;
    frmVCRTimeInterval* IntervalDialog() const { return interval_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Form_Load();
    void ShowPlayImage();
    // The time bar moved by someone else: the slider follows without moving it back.
    void FollowTimeBar();
    // Closes the window when the results it plays are no longer loaded; true then.
    bool ResultsGone();

    std::map<std::string, QAction*> buttons_;
    QAction* intervalItem_ = nullptr;
    QPointer<frmVCRTimeInterval> interval_;
    bool moving_ = false;
};

class frmVCRTimeInterval : public QDialog {
public:
    explicit frmVCRTimeInterval(frmVCR* playback, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QScrollBar* hscTimeInterval = nullptr;
    QLineEdit* txtInterval = nullptr;
    QLabel* lblUnit = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    void hscTimeInterval_Change();
    void OKButton_Click();
    void CancelButton_Click();
    // Shows the playback window again and closes the dialog.
    void CloseDialog();
    // The playback window goes first: the dialog then closes without showing it.
    void ForgetPlayback() { playback_ = nullptr; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<frmVCR> playback_;
    bool closing_ = false;
};

// The playback window while it is open.
frmVCR* ThePlaybackWindow();
// Tools > VCR: shows the playback window (made when it is not open).
void ShowPlaybackWindow();

}  // namespace pelmo
