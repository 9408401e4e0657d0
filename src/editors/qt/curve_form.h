#pragma once
// The curve editor: the pump, hydrant and reservoir curve libraries, a list of the curves of
// one kind and the points (or formula rows) of the curve chosen, with its chart. It works on
// working copies and writes them back to the libraries on OK.
#include <QDialog>
#include <array>
#include <cstdint>

#include "editors/curve_tables.h"
#include "model/qt/cgraph.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace pelmo {

class ChartControl;
class SpreadGrid;

class CurveForm : public QDialog {
public:
    // typeCurve: 1 pumps, 2 hydrants, 3 reservoirs (preselecting CurveToShow), 0 pumps.
    explicit CurveForm(QWidget* parent = nullptr, int32_t typeCurve = 0);

    void cboTypeCurve_Click();
    void cmdAdd_Click();
    void cmdRemove_Click();
    void optTypePoints_Click();
    void cmdInsRowPnts_Click();
    void cmdDelRowPnts_Click();
    void cmdOK_Click();
    // The list and the points grid losing the focus.
    void Grid1_LostFocus();
    void Grid2_LostFocus();
    // The user moved on past the last cell of the points grid.
    void Grid2_Advance(bool next);

    int32_t Kind() const;
    bool Formula() const;
    int32_t CurrentCurveIndex() const { return currentCurveIndex_; }

    QLabel* lblTypeCurve = nullptr;
    QComboBox* cboTypeCurve = nullptr;
    SpreadGrid* Grid1 = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdRemove = nullptr;
    std::array<QRadioButton*, 2> optTypePoints{};
    SpreadGrid* Grid2 = nullptr;
    QPushButton* cmdInsRowPnts = nullptr;
    QPushButton* cmdDelRowPnts = nullptr;
    ChartControl* Graph1 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void ConnectControls();
    void FillCurveList();
    void FormatCurveListGrid();
    void SetPointsHeaders();
    void FormatPointsGrid();
    void ShowSelectedCurve();
    void StoreCurrentCurve();
    void DrawCurveGraph();
    void PastePoints();
    GridRows PointRows() const;
    // Whether the points shown can be kept (for a curve of `kind`, the kind chosen when
    // -1); a refusal is told, with its cell made current.
    bool ShownPointsAccepted(int32_t kind = -1);

    int32_t currentCurveIndex_ = 0;
    bool showing_ = false;
    bool changed_ = false;   // an edit OK is to mark the project changed for
    int32_t shownKind_ = 0;  // the kind whose curves the list shows
    CGraph graph_;           // the chart of the curve chosen, drawn on Graph1
};

// Shows the curve editor modally over the main window; typeCurve as for CurveForm.
void ShowCurveForm(int32_t typeCurve = 0);

}  // namespace pelmo
