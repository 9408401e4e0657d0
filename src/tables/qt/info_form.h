#pragma once
// frmInfo: the small information window that stays above the other windows and shows, in a
// grid of two columns, the input data of one node or pipe picked on the map and, with a
// results file, its results at the current time step. Info > quick view shows it and arms
// the map's pick; each click on the map then shows the nearest element.
#include <QWidget>
#include <cstdint>

namespace pelmo {

class SpreadGrid;

// Where the window was when it closed last (screen coordinates in twips); 0 at start-up.
extern int32_t InfoWindowLeft, InfoWindowTop;

class frmInfo : public QWidget {
public:
    explicit frmInfo(QWidget* parent = nullptr);

    SpreadGrid* Grid1 = nullptr;

    // The titles and then the values of node or link `index` (from 1).
    void SetParam(int32_t index, int16_t isLink);
    // Every cell emptied, the node (isLink 0) or pipe titles written, the rows coloured.
    void ShowHeaders(int16_t isLink);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowValues(int32_t index, int16_t isLink);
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
