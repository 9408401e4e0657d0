#include "mapedit/qt/search_coords_form.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <stdexcept>

#include "map/map_state.h"
#include "map/qt/map_form.h"
#include "mapedit/data_points.h"
#include "mapedit/map_interaction.h"
#include "mapedit/qt/map_edit_qt.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/qt/number_rows.h"
#include "model/qt/window_utils.h"
#include "model/run_errors.h"
#include "model/value_limits.h"
#include "platform/common_dialog.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {

QPointer<frmSearchCoords> theDialog;

// A caption without its access-key marks.
std::string Plain(std::string caption) {
    caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
    return caption;
}

// Why a box's text is no coordinate: an empty box or a lone "-" is 0; any other text must
// read as a number, as every window reads one, within what a node's coordinate may be. ""
// when it is one (its value in *value).
std::string CoordinateRefusal(int32_t captionId, const std::string& typed, float* value = nullptr) {
    const std::string text = CleanString(typed, false);
    if (value) *value = 0;
    if (text.empty() || text == "-") return {};
    const FieldNumber n = ReadFieldNumber(ValueField::kCoordinate, text, Plain(Str(captionId)));
    if (n.ok && value) *value = float(n.value);
    return n.reason;
}

// The coordinate a box holds; false, after a message that names the box and says why, when
// it holds none.
bool ReadCoordinate(QLineEdit* box, int32_t captionId, float& value) {
    const std::string why = CoordinateRefusal(captionId, FromQ(box->text()), &value);
    if (why.empty()) return true;
    MsgBox(why, vbExclamation, DisplayName());
    box->setFocus();
    box->selectAll();
    return false;
}

void RedrawMap() {
    if (MapForm* map = TheMapForm()) map->DrawMap();
}

}  // namespace

frmSearchCoords* TheSearchCoords() {
    return theDialog.data();
}

frmSearchCoords::frmSearchCoords(QWidget* parent) : QDialog(parent) {
    setObjectName("frmSearchCoords");
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowTitle(ToQ(Str(1722)));
    auto* grid = new QGridLayout(this);
    lblXcoord = new QLabel(ToQ(Str(47)), this);
    lblXcoord->setObjectName("lblXcoord");
    lblYcoord = new QLabel(ToQ(Str(48)), this);
    lblYcoord->setObjectName("lblYcoord");
    txtXcoord = new QLineEdit(this);
    txtXcoord->setObjectName("txtXcoord");
    txtYcoord = new QLineEdit(this);
    txtYcoord->setObjectName("txtYcoord");
    lblXunit = new QLabel(ToQ(Str(1700)), this);
    lblXunit->setObjectName("lblXunit");
    lblYunit = new QLabel(ToQ(Str(1700)), this);
    lblYunit->setObjectName("lblYunit");
    cmdGetCoordinates = new QPushButton(this);
    cmdGetCoordinates->setObjectName("cmdGetCoordinates");
    cmdGetCoordinates->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    cmdGetCoordinates->setToolTip(ToQ(Str(2790)));
    cmdOK = new QPushButton(ToQ(Str(10)), this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setDefault(true);
    cmdGetCoordinates->setAutoDefault(false);
    lblXcoord->setBuddy(txtXcoord);
    lblYcoord->setBuddy(txtYcoord);
    grid->addWidget(lblXcoord, 0, 0);
    grid->addWidget(txtXcoord, 0, 1);
    grid->addWidget(lblXunit, 0, 2);
    grid->addWidget(cmdGetCoordinates, 0, 3);
    grid->addWidget(lblYcoord, 1, 0);
    grid->addWidget(txtYcoord, 1, 1);
    grid->addWidget(lblYunit, 1, 2);
    grid->addWidget(cmdOK, 1, 3);
    // Digits, the decimal marks and "-"; other keys beep.
    AttachKeyFilter(txtXcoord, FilterDecimalKey);
    AttachKeyFilter(txtYcoord, FilterDecimalKey);
    for (QLineEdit* box : {txtXcoord, txtYcoord}) SetNumberRow(box, ValueField::kCoordinate);
    for (QLineEdit* box : {txtXcoord, txtYcoord}) box->installEventFilter(this);
    // A paste is taken when the box then holds a coordinate, and told why not otherwise.
    for (auto [box, id] : {std::pair<QLineEdit*, int32_t>{txtXcoord, 47}, {txtYcoord, 48}})
        GuardTextBox(box, Plain(Str(id)),
                     [id](const std::string& text) { return CoordinateRefusal(id, text); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdGetCoordinates, &QPushButton::clicked, this, [this] { cmdGetCoordinates_Click(); });
    ShowSearchValues();
    CenterFormOnMonitor(this);
}

bool frmSearchCoords::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
    return QDialog::eventFilter(watched, event);
}

void frmSearchCoords::ShowSearchValues() {
    txtXcoord->setText(ToQ(RegionalNumberText(SearchX, 7)));
    txtYcoord->setText(ToQ(RegionalNumberText(SearchY, 7)));
}

void frmSearchCoords::cmdOK_Click() {
    float x = 0, y = 0;
    if (!ReadCoordinate(txtXcoord, 47, x) || !ReadCoordinate(txtYcoord, 48, y)) return;
    SearchX = x;
    SearchY = y;
    CoordinatePickMode = false;
    RedrawMap();
    accept();
    deleteLater();
}

void frmSearchCoords::cmdGetCoordinates_Click() {
    CoordinatePickMode = true;
    if (MapForm* map = TheMapForm(); map && map->Edit) {
        map->Edit->SetPointer(kPointerCross);
        map->Edit->Controller().ShowReadyOrArmedMode();
    }
    // Hidden, the dialog's modal display ends and the map can be clicked.
    hide();
}

void frmSearchCoords::CoordinatesPicked() {
    ShowSearchValues();
    // Shown again, now without blocking the other windows.
    setModal(false);
    show();
    raise();
    activateWindow();
}

void ShowLocationDown() {
    if (MapEditController* edit = TheMapEdit()) edit->RightButton();
    if (theDialog) theDialog->deleteLater();
    theDialog = new frmSearchCoords(MainWindow());
    theDialog->setAttribute(Qt::WA_DeleteOnClose, false);
    ExecModal(theDialog);
    // OK or the close box ended it; a hide for a map pick leaves it waiting.
    if (theDialog && !CoordinatePickMode && !theDialog->isVisible()) theDialog->deleteLater();
}

void ShowLocationUp() {
    // A pick still waited for ends with the button, before the status says "Ready".
    const bool picking = CoordinatePickMode;
    CoordinatePickMode = false;
    if (MapEditController* edit = TheMapEdit()) edit->RightButton();
    if (picking)
        if (MapForm* map = TheMapForm(); map && map->Edit) map->Edit->SetPointer(kPointerDefault);
    if (theDialog) {
        theDialog->hide();
        theDialog->deleteLater();
    }
    RedrawMap();
}

void EndLocationSearch() {
    CoordinatePickMode = false;
    if (MDIMain* main = MainWindow())
        if (QAction* button = main->ToolbarButton("ShowLocation"); button && button->isChecked())
            button->setChecked(false);
    if (theDialog) {
        theDialog->hide();
        theDialog->deleteLater();
    }
}

std::string SelectDataFile() {
    CommonDialog& dlg = ComDlg();
    dlg.DialogTitle = "Select Data File";
    dlg.Filter = "Data Files (*.xyz,*.dat)|*.xyz;*.dat|All Files (*.*)|*.*";
    dlg.FilterIndex = 1;
    dlg.InitDir = AppObject().Files().Path();
    dlg.FileName.clear();
    dlg.Flags = cdlOFNFileMustExist | cdlOFNHideReadOnly;
    dlg.CancelError = false;
    dlg.ShowOpen();
    return dlg.FileName;
}

void ViewDataFile() {
    // The switch turns over: off drops the points, on reads the file chosen now. The item's
    // check follows the menu's rule, also when the choice is cancelled.
    if (DataFileShown) {
        DataFileShown = false;
        ClearDataPoints();
    } else {
        const std::string file = SelectDataFile();
        // A cancelled choice shows nothing and reports nothing.
        DataFileShown = !file.empty() && ReadDataPoints(file);
    }
    if (MDIMain* main = MainWindow()) main->ApplyMenuState("mnuView");
    RedrawMap();
}

}  // namespace pelmo
