#pragma once
// The pattern editor: hour, day, correction, leakage and growth patterns in one grid each,
// the pattern time step and a chart of the current hour pattern. It reads the model's
// pattern arrays when it opens and writes them back on OK.
#include <QDialog>
#include <array>
#include <cstdint>
#include <string>

#include "editors/pattern_tables.h"
#include "model/qt/cgraph.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace pelmo {

class ChartControl;
class SpreadGrid;

class PatternsForm : public QDialog {
public:
    explicit PatternsForm(QWidget* parent = nullptr);

    void OK_Click();
    void Cancel_Click();
    void AddHourCol_Click();
    void DelHourCol_Click();
    void DelGrowRow_Click();
    void cmdSetTime_Click();
    void DrawPatternChart(int32_t row);

    bool PatternsChanged() const { return patternsChanged_; }
    int32_t HourStepCount() const { return hourStepCount_; }

    QTabWidget* tabVerbruik = nullptr;
    QTabWidget* tabPatronen = nullptr;
    std::array<SpreadGrid*, 6> PatGrid{};  // index = kind, 1 .. 5
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* TimeCom = nullptr;
    QLineEdit* txtTime = nullptr;
    QComboBox* cboTimeUnit = nullptr;
    QPushButton* cmdSetTime = nullptr;
    QPushButton* AddHourCol = nullptr;
    QPushButton* DelHourCol = nullptr;
    std::array<QPushButton*, 6> DelRow{};  // index = kind
    ChartControl* Graph1 = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildPatternTab(int32_t kind);
    void BuildHourTabControls(QWidget* tab, QGridLayout* layout, SpreadGrid* grid);
    void FillPatternGrid(int32_t kind);
    void SetPatternGridHeaders(int32_t kind);
    void FillGrowthGrid();
    void SetGrowthRowLabel(int32_t row);
    void SetHourColumnType(int32_t col);
    void DeleteGridRow(int32_t kind);
    // The origins of the kind's first `rows` rows (rows beyond those filled are new).
    std::vector<int32_t> RowOrigins(int32_t kind, int32_t rows) const;
    bool SavePatternsAndClose();
    // The step typed in txtTime (the project's when the box is empty); false when it or the
    // comment typed beside it cannot be kept, told at its box.
    bool TypedTimeRow(int32_t& step);
    // Whether the time step row shows what the project holds no longer.
    bool TimeRowChanged() const;
    // The time step row into the project: the step given, the unit shown and the comment.
    void StoreTimeRow(int32_t step);
    void RightClick(SpreadGrid* grid, int16_t button, int16_t shift);

    bool patternsChanged_ = false;
    int32_t hourStepCount_ = 0;
    double headingTimeStep_ = 1;
    std::string headingTimeUnit_;
    std::array<int32_t, 6> gridRowCount_{};
    // By kind, the number of the pattern each grid row showed when the grid was filled (0: a
    // row added since), kept through the rows deleted, so that OK knows a renumbered pattern.
    std::array<std::vector<int32_t>, 6> rowOrigins_{};
    CGraph graph_;  // the chart of the hour pattern chosen, drawn on Graph1
};

// Shows the pattern editor modally over the main window.
void ShowPatternsForm();

}  // namespace pelmo
