#pragma once
// frmSearchCoords: the coordinate search of the zoom toolbar's location button. The user
// types an X and a Y (map metres) or takes them from a click on the map; OK marks the
// position on the map while the button stays down. One instance, kept on top.
#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pelmo {

class frmSearchCoords : public QDialog {
public:
    explicit frmSearchCoords(QWidget* parent = nullptr);

    QLabel* lblXcoord = nullptr;
    QLabel* lblYcoord = nullptr;
    QLineEdit* txtXcoord = nullptr;
    QLineEdit* txtYcoord = nullptr;
    QLabel* lblXunit = nullptr;
    QLabel* lblYunit = nullptr;
    QPushButton* cmdGetCoordinates = nullptr;
    QPushButton* cmdOK = nullptr;

    void cmdOK_Click();
    void cmdGetCoordinates_Click();
    // The coordinates of a map click: shown in the boxes, the dialog shown again (modeless).
    void CoordinatesPicked();
    // The boxes show SearchX and SearchY.
    void ShowSearchValues();

protected:
    // A box selects its whole text when it gets the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The dialog while it exists (nullptr otherwise).
frmSearchCoords* TheSearchCoords();
// The location button going down (the dialog shown modally) and coming up (the mark goes).
void ShowLocationDown();
void ShowLocationUp();
// The map's view changes (a project or results opened or closed, a calculation): the search
// belonged to the view that goes. The button comes up, the dialog and the mark go, a pick
// waited for ends; nothing is drawn (the view is being replaced).
void EndLocationSearch();

// View > data file switched on: a data-point file chosen and read, the map redrawn; a
// cancelled choice or a failed read leaves the item unchecked. Switched off: the points go.
void ViewDataFile();
// The file chosen in the open dialog ("" when cancelled).
std::string SelectDataFile();

}  // namespace pelmo
