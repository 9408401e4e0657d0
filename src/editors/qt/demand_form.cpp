/*
 * Builds a small modal dialog that lists the picked nodes' demands with a total row beneath them.
 * The constructor creates the widgets first and calls Form_Load last, because loading writes into
 * both the grid and the button. Loading consumes the shared SelectionDemandRows, so the rows must
 * be gathered before the dialog is constructed, and again for the next one.
 */
#include "editors/qt/demand_form.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "calc/reliability_demand.h"
#include "editors/demand_total.h"
#include "editors/qt/editor_widgets.h"
#include "map/qt/map_form.h"
#include "mapedit/map_interaction.h"
#include "model/model_state.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "resources/string_table.h"
#include "shell/qt/mdi_main.h"
#include "shell/unit_labels.h"

namespace pelmo {

DemandForm::DemandForm(QWidget* parent) : QDialog(parent) {
    setObjectName("DemandForm");
    auto* layout = new QVBoxLayout(this);
    DemandGrid = new SpreadGrid(this);
    DemandGrid->setObjectName("DemandGrid");
    // A paste into the shown values says that it changed none of them.
    TellGridRefusals(*DemandGrid);
    layout->addWidget(DemandGrid);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    OK = EditorButton(this, "OK", 10);
    OK->setDefault(true);
    row->addWidget(OK);
    layout->addLayout(row);
    connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
    resize(320, 360);
    Form_Load();
}

void DemandForm::SetCaptions() {
    setWindowTitle(ToQ(Str(101)));
    OK->setText(ToQ(Str(10)));
}

void DemandForm::Form_Load() {
    SetCaptions();
    PlaceRightAsHighAsTheMap(*this);
    // Replaces the title that SetCaptions has just set, so it has to come after that call.
    setWindowTitle(ToQ(DemandTotalCaption()));
    const DemandTotal total = DemandTotalOf(SelectionDemandRows);
    const int32_t n = int32_t(total.rows.size());
    DemandGrid->SetMaxRows(0);
    DemandGrid->SetMaxCols(2);
    // One row per node and a last one for the total: three nodes fill rows 1 to 3 and the total
    // goes to row 4. With no nodes, the total stands alone in row 1.
    DemandGrid->SetMaxRows(n + 1);
    DemandGrid->SetCellType(1, 1, 2, n + 1, GridCellType::StaticText());
    DemandGrid->SetText(1, 0, Str(1339));
    // Row 0 holds the headings. The index is checked first, so a missing unit label gives a blank
    // heading rather than a read out of range.
    DemandGrid->SetText(2, 0, UnitLabels.InRange(7) ? UnitLabels(7) : std::string());
    for (int32_t i = 1; i <= n; ++i) {
        DemandGrid->SetText(1, i, total.rows[std::size_t(i - 1)].first);
        DemandGrid->SetText(2, i, total.rows[std::size_t(i - 1)].second);
    }
    DemandGrid->SetText(1, n + 1, Str(1338));
    DemandGrid->SetText(2, n + 1, total.totalText);
    DemandGrid->SetHAlign(2, 1, 2, n + 1, kAlignRight);
    DemandGrid->SetColWidth(1, 17);  // a name of 16 characters whole
    DemandGrid->SetColWidth(2, 12);
    // Erased only now, after DemandTotalOf has read the rows.
    SelectionDemandRows.Erase();
}

void DemandForm::OK_Click() {
    // Set before accept() ends the dialog, so code that runs after ExecModal returns already finds
    // the flag cleared.
    DialogCancelled = false;
    accept();
}

void ShowDemandForm() {
    DemandForm form(MainWindow());
    ExecModal(&form);
}

}  // namespace pelmo
