#pragma once
// The start-up of the program: the splash window while the language, the add-ins, the user
// name and the regional settings are read, then the main window.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class QLabel;

namespace pelmo {

class MDIMain;

// The splash window: the picture, the version and, shown as a splash, a status line.
class dlgSplash : public QDialog {
    Q_OBJECT

public:
    explicit dlgSplash(QWidget* parent = nullptr);

    void SetShowAsSplash(bool value);
    // The status line, painted at once (the start-up sleeps without handling events).
    void SetStatus(const std::string& text);

    QLabel* Picture1 = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblStatus = nullptr;

private:
    void Form_Load();
    bool showAsSplash_ = false;
};

// Runs the start-up and returns the main window, or nullptr when the program is to end
// (regional settings that cannot be used, a program path that is too long, or an error,
// which has been reported). The waits are skipped with PELMO_FAST_START=1. `installWindows`
// installs the windows above the shell once the main window exists.
std::unique_ptr<MDIMain> Main(const std::string& commandLine, const std::function<void()>& installWindows);

}  // namespace pelmo
