#pragma once
// PageForm: the page set-up shown before the map or a graph is printed. Printer, paper and
// orientation act on the current printer at once; Apply and OK store every choice in
// PrinterSettings. SetPrintOptions shows it and hands the header and the margins (as
// fractions of the printable page) to the print-out.
#include <QDialog>
#include <QString>
#include <array>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace pelmo {

class PageForm : public QDialog {
    Q_OBJECT

public:
    explicit PageForm(QWidget* parent = nullptr);

    // Shows the CPrinter values in the header and margin boxes and the printer's state.
    void RefreshPageForm();
    // Whether the typed margins fit the printable page; why not (naming the box and what it
    // may hold) and the margin's index (0 left .. 3 bottom) when they do not.
    bool CheckMarginsFitPage(std::string* why = nullptr, int32_t* box = nullptr) const;
    // The four margins as typed (a blank box is 0); false when a box holds no number, with the
    // reason naming the box and the box itself.
    bool TypedMargins(std::array<double, 4>& margins, std::string* why = nullptr,
                      QLineEdit** box = nullptr) const;
    // Stores the choices in PrinterSettings; false when a margin or the number of copies is
    // no number it can take (said why, the box given the focus with its text), or after
    // "Invalid page margins" and the box and limit when the margins do not fit the page.
    bool ApplyPageSettings();

    void cboPrinterName_Click();
    void optOrientation_Click(int index);
    // The margins typed, converted to the unit chosen (nothing is stored).
    void Units_Click(int index);
    void cmdApply_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    // Cancel, Escape and the close box alike: the next print-out starts from the settings as
    // they were, not from what was typed here.
    void reject() override;

    QComboBox* cboPrinterName = nullptr;
    QComboBox* cboPaperSize = nullptr;
    QComboBox* cboPaperBin = nullptr;
    std::array<QRadioButton*, 2> optOrientation{};
    QLabel* picOrientation = nullptr;
    std::array<QLineEdit*, 5> Text1{};  // 0 header, 1 .. 4 left, right, top, bottom
    QCheckBox* WithText = nullptr;
    QCheckBox* ColorPrint = nullptr;
    QLineEdit* txtNumCopies = nullptr;
    std::array<QRadioButton*, 2> Units{};  // 0 inches, 1 centimetres
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdApply = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    // The dialog's frames from the top down, and what its controls do.
    void BuildPrinterFrame(QVBoxLayout* layout);
    void BuildPaperRow(QVBoxLayout* layout);
    void BuildOptionsFrame(QVBoxLayout* layout);
    void BuildMarginsFrame(QVBoxLayout* layout);
    void ConnectControls();
    void Form_Load();
    void LoadStoredChoices();
    void FillPaperLists();
    void ShowOrientation(int32_t orientation);
    bool filling_ = false;
    bool shownSI_ = false;  // the unit the margin boxes show: centimetres
    // Each margin box's last conversion: its whole value and the text it showed.
    struct Converted {
        double value = 0;
        std::optional<QString> shown;
    };
    std::array<Converted, 4> converted_{};
};

// Shows the page set-up (made on first use) and, unless it was cancelled, gives the header
// and the margins left, right, top, bottom (1 .. 4) as fractions of the printable page.
bool SetPrintOptions(bool showColour, std::string& header, std::array<float, 5>& margins);
// The loaded page set-up; nullptr when none.
PageForm* PageFormInstance();
// Unloads the page set-up (the map's print command does after printing).
void UnloadPageForm();

}  // namespace pelmo
