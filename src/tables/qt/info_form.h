#pragma once
// frmInfo: the small information window that stays above the other windows and shows, in a
// grid of two columns, the input data of one node or pipe picked on the map and, with a
// results file, its results at the current time step. Info > quick view shows it and arms
// the map's pick; each click on the map then shows the nearest element.
#include <QWidget>
#include <cstdint>
#include <string>

namespace pelmo {

class SpreadGrid;

// Where the window was when it closed last (screen coordinates in twips), once
// InfoWindowPlaced: until then it opens at the top right of the main window's document
// area, clear of the menus and of the middle of the map.
extern int32_t InfoWindowLeft, InfoWindowTop;
extern bool InfoWindowPlaced;

class frmInfo : public QWidget {
public:
    explicit frmInfo(QWidget* parent = nullptr);

    SpreadGrid* Grid1 = nullptr;

    // The titles and then the values of node or link `index` (from 1).
    void SetParam(int32_t index, int16_t isLink);
    // Every cell emptied, the node (isLink 0) or pipe titles written, the rows coloured.
    void ShowHeaders(int16_t isLink);
    // The element shown is looked up again by its name after the network changed: shown
    // at its new number, or only the titles when it has gone.
    void ShowAgainByName();
    // The element shown again after an edit: by its name, or, renamed, as the element the
    // edit left current; its titles and values in the interface's language. Only the
    // titles when nothing is shown.
    void ShowAgain();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ShowValues(int32_t index, int16_t isLink);
    // Where it opens the first time: the top right of the document area.
    QPoint FirstPlace() const;

    std::string shownName_;
    bool shownIsLink_ = false;
};

// The window while it is loaded (nullptr otherwise).
frmInfo* TheInfoForm();
// Loads the window when it is not (node titles, no values) and shows it, not modal.
frmInfo* ShowInfoWindow();
// Closes the window when it is loaded (its position is kept).
void UnloadInfoWindow();

// Info > quick view, the map's information pick and its closing, closing with the project.
void InstallInfoWindow();

}  // namespace pelmo
