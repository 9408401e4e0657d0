/*
 * Brings the program up behind a splash window and hands the finished main window to the caller,
 * who then owns it. Main() first reads the language, the add-ins, the user name and the regional
 * settings, showing progress through SetStatus(). It then takes the splash down, installs the
 * hooks, makes the main window, connects the project windows to it and loads it with the command
 * line. A nullptr means that the program is to end; exceptions derived from std::exception are
 * reported here and end the same way.
 */
#include "shell/qt/startup_qt.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <csignal>
#include <exception>

#include "files/brk_file.h"
#include "files/section_io.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/qt/window_utils.h"
#include "model/reg_settings.h"
#include "platform/app_info.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/add_ins.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/project_windows.h"
#include "shell/startup.h"

namespace pelmo {

namespace {
// The splash picture: drawn here, so that no image file has to travel with the program.
QPixmap SplashPicture() {
    QPixmap picture(420, 220);
    picture.fill(QColor(0, 70, 130));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 190, 240), 3));
    // The lines join into a zigzag, each starting where the one before ended: i = 0 runs from (20,
    // 180) to (90, 120), i = 1 from (90, 120) to (160, 180). The dots below use the same steps of
    // 70 and the same two heights, so they sit on the corners.
    for (int i = 0; i < 6; ++i) p.drawLine(20 + i * 70, 180 - (i % 2) * 60, 90 + i * 70, 120 + (i % 2) * 60);
    p.setBrush(QColor(230, 240, 250));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 7; ++i) p.drawEllipse(QPointF(20 + i * 70, i % 2 ? 120 : 180), 7, 7);
    QFont font("Sans", 30, QFont::Bold);
    p.setFont(font);
    // Text is drawn with the pen, which was switched off for the dots.
    p.setPen(Qt::white);
    p.drawText(QRect(0, 20, 420, 60), Qt::AlignCenter, QString::fromLatin1(kProductName));
    font.setPointSize(10);
    font.setBold(false);
    p.setFont(font);
    p.drawText(QRect(0, 70, 420, 24), Qt::AlignCenter, QString::fromLatin1(kCompanyName));
    return picture;
}
}  // namespace

dlgSplash::dlgSplash(QWidget* parent) : QDialog(parent, Qt::SplashScreen | Qt::WindowStaysOnTopHint) {
    setObjectName("dlgSplash");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    Picture1 = new QLabel(this);
    Picture1->setObjectName("Picture1");
    Picture1->setPixmap(SplashPicture());
    lblVersion = new QLabel(this);
    lblVersion->setObjectName("lblVersion");
    lblVersion->setAlignment(Qt::AlignCenter);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName("lblStatus");
    lblStatus->setAlignment(Qt::AlignCenter);
    layout->addWidget(Picture1);
    layout->addWidget(lblVersion);
    layout->addWidget(lblStatus);
    Form_Load();
}

void dlgSplash::Form_Load() {
    // Still false while the constructor runs, so the status line starts hidden until
    // SetShowAsSplash(true).
    lblStatus->setVisible(showAsSplash_);
    lblVersion->setText(ToQ(SplashVersionText(kVersionMajor, kVersionMinor, kVersionRevision)));
    adjustSize();
    setFixedWidth(Picture1->pixmap().width());
    // Centred last, once the window has its size.
    CenterFormOnMonitor(this);
}

void dlgSplash::SetShowAsSplash(bool value) {
    showAsSplash_ = value;
    lblStatus->setVisible(value);
}

void dlgSplash::SetStatus(const std::string& text) {
    lblStatus->setText(ToQ(text));
    lblStatus->repaint();
    repaint();
}

std::unique_ptr<MDIMain> Main(const std::string& commandLine, const std::function<void()>& installWindows) {
    // A limit on the size of the files written makes a write fail, which the save reports,
    // rather than end the program with the user's work.
    std::signal(SIGXFSZ, SIG_IGN);
    // Declared outside the try block so that the handler can still hide it.
    std::unique_ptr<dlgSplash> splash;
    try {
        RegSettings().Company(kCompanyName);
        RegSettings().AppName(kProductName);
        ReadLanguageSetting();
        // The display name titles the messages of the start-up before the model is cleared.
        AppObject().Name = Str(721);
        InitAddIns();

        splash = std::make_unique<dlgSplash>();
        splash->SetShowAsSplash(true);
        splash->show();
        // No event loop runs yet; without this the splash might not be painted before the waits.
        QCoreApplication::processEvents();
        ReadCurrentUserName();
        StartupWait(1000);
        splash->SetStatus(Str(56) + " " + AppObject().Name + "...");
        StartupWait(1500);
        // The splash stays on top of other windows, so the check is given a way to hide it before
        // it shows a message. A result of 0 ends the start-up.
        if (CheckRegionalSettings([&splash] { splash->hide(); }) == 0) return nullptr;
        QCoreApplication::processEvents();
        splash->SetStatus(Str(57));
        StartupWait(500);
        if (!FastStart()) FadeOutForm(splash.get());
        splash->close();
        // From here on the pointer is null, which the handler below tests for.
        splash.reset();

        InstallShellHooks();
        InstallBrkFileHooks();
        auto main = std::make_unique<MDIMain>();
        // The order matters: this call looks up menu items of the main window, so the window must
        // exist, and the file-drop and command hooks must be set before MDIForm_Load() acts on the
        // command line.
        InstallProjectWindows();
        if (installWindows) installWindows();
        if (!main->MDIForm_Load(commandLine)) return nullptr;
        // A stored placement that could not be used has been reported; the window shows all
        // the same, at its own size.
        if (!main->isVisible()) main->show();
        return main;
    } catch (const std::exception& e) {
        if (splash) splash->hide();
        ShowErrorMessage(ErrorNumberOf(e), vbExclamation, "Error starting Pelmo", e.what());
        return nullptr;
    }
}

}  // namespace pelmo
