/*
 * Shows a modal dialog with the program's name, version and legal text, and opens a web page or a
 * new e-mail from two of its labels. The constructor builds the widgets, then sets the version
 * text, fills in the string-table texts and centres the window. Labels have no click signal, so
 * the dialog filters the events of those two and passes a mouse release on to their handlers.
 */
#include "shell/qt/about_form.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

#include "model/qt/window_utils.h"
#include "platform/app_info.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "resources/string_table.h"
#include "shell/startup.h"

namespace pelmo {

AboutForm::AboutForm(QWidget* parent) : QDialog(parent) {
    setObjectName("AboutForm");
    auto* grid = new QGridLayout(this);
    imgAbout = new QLabel(this);
    imgAbout->setObjectName("imgAbout");
    imgAbout->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    lblTitel1 = new QLabel(this);
    lblTitel1->setObjectName("lblTitel1");
    QFont bold = lblTitel1->font();
    bold.setBold(true);
    lblTitel1->setFont(bold);
    lblTitel2 = new QLabel(this);
    lblTitel2->setObjectName("lblTitel2");
    lblLegal = new QLabel(this);
    lblLegal->setObjectName("lblLegal");
    lblLegal->setWordWrap(true);
    lblEmail = new QLabel(this);
    lblEmail->setObjectName("lblEmail");
    lblEmailHelpdesk = new QLabel(this);
    lblEmailHelpdesk->setObjectName("lblEmailHelpdesk");
    lblEmailHelpdesk->setCursor(Qt::PointingHandCursor);
    // Without the filter the label would show the hand cursor but not react to a click.
    lblEmailHelpdesk->installEventFilter(this);
    imgDovuLogo = new QLabel(this);
    imgDovuLogo->setObjectName("imgDovuLogo");
    // QLabel detects the tags as rich text and shows the name in bold.
    imgDovuLogo->setText("<b>Dovu Tervaline</b>");
    imgDovuLogo->setCursor(Qt::PointingHandCursor);
    imgDovuLogo->installEventFilter(this);
    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    grid->addWidget(imgAbout, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(lblTitel1, 0, 1, 1, 2);
    grid->addWidget(lblTitel2, 1, 1, 1, 2);
    grid->addWidget(lblLegal, 2, 1, 1, 2);
    grid->addWidget(lblEmail, 3, 1);
    grid->addWidget(lblEmailHelpdesk, 3, 2);
    grid->addWidget(imgDovuLogo, 4, 0, 1, 2);
    grid->addWidget(cmdOK, 4, 2, Qt::AlignRight);
    setMinimumWidth(420);

    // Must be set before SetAboutTexts, which puts it into the first title line; centring waits
    // until the texts are in.
    versionText_ = AboutVersionText(kVersionMajor, kVersionMinor, kVersionRevision);
    SetAboutTexts();
    CenterFormOnMonitor(this);
}

void AboutForm::SetAboutTexts() {
    setWindowTitle(ToQ(Str(720) + " " + Str(721)));
    lblTitel1->setText(ToQ(Str(721) + " (" + versionText_ + ")"));
    lblTitel2->setText(ToQ(Str(722)));
    lblLegal->setText(ToQ(Str(723)));
    lblEmail->setText(ToQ(Str(726)));
    // The same string is the label's text and the target of HelpdeskUrl, so it has to be a bare
    // mail address.
    lblEmailHelpdesk->setText(ToQ(Str(727)));
    lblEmailHelpdesk->setToolTip(ToQ(Str(728)));
    imgDovuLogo->setToolTip(ToQ(Str(729)));
}

std::string AboutForm::HelpdeskUrl() const {
    // No blank after "mailto:": mail programs take it as part of the address.
    return "mailto:" + Str(727);
}

void AboutForm::imgDovuLogo_Click() {
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kMakerWebAddress)));
}

void AboutForm::lblEmailHelpdesk_Click() {
    QDesktopServices::openUrl(QUrl(ToQ(HelpdeskUrl())));
}

bool AboutForm::eventFilter(QObject* watched, QEvent* event) {
    // Acts on the release of any mouse button. Returning true ends the handling there, so the
    // label itself does not get the event; everything else goes to the base class.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == imgDovuLogo) {
            imgDovuLogo_Click();
            return true;
        }
        if (watched == lblEmailHelpdesk) {
            lblEmailHelpdesk_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ShowAboutWindow(QWidget* owner) {
    // Lives on the stack, so the widgets are destroyed on return and each call builds the dialog
    // and its texts afresh.
    AboutForm form(owner);
    ExecModal(&form);
}

}  // namespace pelmo
