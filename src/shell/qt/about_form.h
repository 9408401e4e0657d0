#pragma once
// AboutForm: the program's name and version, the platform line, the legal notice, the
// maker's logo (opens the maker's web site) and the help-desk address (starts an e-mail).
#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

namespace pelmo {

// The maker's web address that the logo opens.
inline constexpr const char* kMakerWebAddress = "https://www.dovu-tervaline.example";

class AboutForm : public QDialog {
    Q_OBJECT

public:
    explicit AboutForm(QWidget* parent = nullptr);

    QLabel* lblTitel1 = nullptr;
    QLabel* lblTitel2 = nullptr;
    QLabel* lblLegal = nullptr;
    QLabel* lblEmail = nullptr;
    QLabel* lblEmailHelpdesk = nullptr;
    QLabel* imgDovuLogo = nullptr;
    QLabel* imgAbout = nullptr;
    QPushButton* cmdOK = nullptr;

    // "v" and the version, the revision with three digits.
    const std::string& VersionText() const { return versionText_; }
    // The address the help-desk label opens ("mailto:" and the address).
    std::string HelpdeskUrl() const;

    void imgDovuLogo_Click();
    void lblEmailHelpdesk_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetAboutTexts();
    std::string versionText_;
};

// Shows the About window modally over the owner.
void ShowAboutWindow(QWidget* owner);

}  // namespace pelmo
