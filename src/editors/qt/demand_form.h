#pragma once
// The total-demand window: the nodes of a map demand pick with their consumption at the
// current result time, and their total.
#include <QDialog>

class QPushButton;

namespace pelmo {

class SpreadGrid;

class DemandForm : public QDialog {
public:
    // Fills the grid from SelectionDemandRows(), which it then erases.
    explicit DemandForm(QWidget* parent = nullptr);
    void SetCaptions();
    void OK_Click();

    SpreadGrid* DemandGrid = nullptr;
    QPushButton* OK = nullptr;

private:
    void Form_Load();
};

// Shows the window modally over the main window.
void ShowDemandForm();

}  // namespace pelmo
