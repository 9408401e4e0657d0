#include "tables/qt/info_form.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMdiArea>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>

#include "calc/results_stream.h"
#include "editors/qt/editor_widgets.h"
#include "mapedit/map_interaction.h"
#include "mapedit/map_picks.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/network_delete.h"
#include "model/qt/renewal_after_edit.h"
#include "model/run_errors.h"
#include "platform/qt/spread_grid.h"
#include "platform/qt/units.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"
#include "tables/info_grid.h"

namespace pelmo {

int32_t InfoWindowLeft = 0, InfoWindowTop = 0;
bool InfoWindowPlaced = false;

namespace {

QPointer<frmInfo> theInfo;

// An edit of the element shown (any editor, the data overview, a paste, a move on the map)
// shows its new values once the edit is over.
RenewalAfterEdit& InfoRenewal() {
    static RenewalAfterEdit renewal([] {
        frmInfo* info = TheInfoForm();
        if (!info) return;
        try {
            info->ShowAgain();
        } catch (const std::exception& e) {
            ShowErrorMessage(ErrorNumberOf(e), vbExclamation, AppObject().Files().OUTfile, e.what());
        }
    });
    return renewal;
}

constexpr double kTitleChars = 17, kValueChars = 17;

}  // namespace

frmInfo::frmInfo(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName("frmInfo");
    setWindowTitle("Info");
    setAttribute(Qt::WA_DeleteOnClose, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Grid1 = new SpreadGrid(this);
    Grid1->setObjectName("Grid1");
    Grid1->SetMaxCols(2);
    Grid1->SetMaxRows(kInfoRows);
    Grid1->SetDisplayRowHeaders(false);
    Grid1->SetDisplayColHeaders(false);
    Grid1->SetCellType(-1, -1, -1, -1, GridCellType::StaticText());
    Grid1->SetLock(-1, -1, -1, -1, true);
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A paste into the shown values says that it changed none of them.
    TellGridRefusals(*Grid1);
    Grid1->SetColWidth(1, kTitleChars);
    Grid1->SetColWidth(2, kValueChars);
    Grid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(Grid1);
    // A fixed size that holds the two columns and the thirteen rows.
    const int width = Grid1->columnWidth(0) + Grid1->columnWidth(1) + 2 * Grid1->frameWidth();
    const int height = Grid1->verticalHeader()->defaultSectionSize() * kInfoRows + 2 * Grid1->frameWidth();
    setFixedSize(width, height);
    if (InfoWindowPlaced)
        move(int(std::lround(InfoWindowLeft / TwipsPerPixelX(this))),
             int(std::lround(InfoWindowTop / TwipsPerPixelY(this))));
    else
        move(FirstPlace());
    ShowHeaders(0);
}

QPoint frmInfo::FirstPlace() const {
    MDIMain* main = MainWindow();
    QWidget* area = main && main->MdiArea() ? main->MdiArea()->viewport() : nullptr;
    if (!area) return {0, 0};
    constexpr int kMargin = 8;
    // The window's frame (moved to the point, title bar included) inside the area's top
    // right corner, below the title bar of the map window there.
    const QPoint topLeft = area->mapToGlobal(QPoint(0, 0));
    const int titleBar = main->MdiArea()->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return {std::max(topLeft.x(), topLeft.x() + area->width() - width() - kMargin),
            topLeft.y() + titleBar + kMargin};
}

void frmInfo::ShowHeaders(int16_t isLink) {
    Grid1->ClearText(-1, -1, -1, -1);
    const InfoGrid g = InfoHeaders(isLink != 0);
    for (int32_t r = 1; r <= kInfoRows; ++r) Grid1->SetText(1, r, g.titles[std::size_t(r - 1)]);
    Grid1->SetBackColor(1, 1, 2, g.inputRows, kInfoInputColor);
    Grid1->SetBackColor(1, g.inputRows + 1, 2, kInfoRows, kInfoResultColor);
}

void frmInfo::ShowValues(int32_t index, int16_t isLink) {
    const InfoGrid g = InfoGridOf(index, isLink != 0);
    for (int32_t r = 1; r <= kInfoRows; ++r) Grid1->SetText(2, r, g.values[std::size_t(r - 1)]);
    // Results whose file was replaced: the element's own data without them, told once for
    // every pick and renewal that meets the same file.
    if (!g.resultsRefused.empty()) TellResultsFileChanged(g.resultsRefused);
}

void frmInfo::SetParam(int32_t index, int16_t isLink) {
    ShowHeaders(isLink);
    shownIsLink_ = isLink != 0;
    shownName_.clear();
    if (isLink ? index >= 1 && index <= LinkCount : index >= 1 && index <= NodeCount)
        shownName_ = CleanString(isLink ? LinkNames(index) : NodeNames(index), false);
    ShowValues(index, isLink);
}

void frmInfo::ShowAgainByName() {
    if (shownName_.empty()) return;
    const int32_t index = shownIsLink_ ? FindLinkIndex(shownName_) : FindNodeIndex(shownName_);
    if (index < 1) {
        shownName_.clear();
        ShowHeaders(shownIsLink_ ? 1 : 0);
        return;
    }
    SetParam(index, shownIsLink_ ? 1 : 0);
}

void frmInfo::ShowAgain() {
    if (shownName_.empty()) {
        ShowHeaders(shownIsLink_ ? 1 : 0);
        return;
    }
    int32_t index = shownIsLink_ ? FindLinkIndex(shownName_) : FindNodeIndex(shownName_);
    // A removal lets go of its element at once (ShowAgainByName): a name gone otherwise was
    // changed by the editor, which left the element current.
    if (index < 1) index = shownIsLink_ ? CurrentLinkIndex : CurrentNodeIndex;
    if (index < 1 || index > (shownIsLink_ ? LinkCount : NodeCount)) {
        shownName_.clear();
        ShowHeaders(shownIsLink_ ? 1 : 0);
        return;
    }
    SetParam(index, shownIsLink_ ? 1 : 0);
}

void frmInfo::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange) return;
    try {
        ShowAgain();
    } catch (const std::exception& e) {
        ShowErrorMessage(ErrorNumberOf(e), vbExclamation, AppObject().Files().OUTfile, e.what());
    }
}

void frmInfo::closeEvent(QCloseEvent* event) {
    // Quick view ends with the window; a set being collected by Ctrl+clicks goes on.
    if (RightClickFinish == 1) {
        RightClickFinish = 0;
        SetStatusText(Str(1440), 0);  // no longer "click a node or pipe to see it"
    }
    InfoWindowLeft = int32_t(std::lround(x() * TwipsPerPixelX(this)));
    InfoWindowTop = int32_t(std::lround(y() * TwipsPerPixelY(this)));
    InfoWindowPlaced = true;
    QWidget::closeEvent(event);
}

frmInfo* TheInfoForm() {
    return theInfo.data();
}

frmInfo* ShowInfoWindow() {
    if (!theInfo) theInfo = new frmInfo(MainWindow());
    theInfo->show();
    theInfo->raise();
    return theInfo;
}

void UnloadInfoWindow() {
    if (theInfo) theInfo->close();
}

void InstallInfoWindow() {
    ShellHooks& shell = Shell();
    // The shell has armed the map's pick (RightClickFinish 1) before.
    // The facts of a network on view.
    shell.commands["mnuInfoQuickView"] = [] {
        if (AppObject().Status != 0) ShowInfoWindow();
    };
    MapPicks().showInfo = [](int32_t index, bool isLink) {
        frmInfo* info = ShowInfoWindow();
        try {
            info->SetParam(index, isLink ? 1 : 0);
        } catch (const std::exception& e) {
            // The results file could not be read: the titles and input rows stay.
            ShowErrorMessage(ErrorNumberOf(e), vbExclamation, AppObject().Files().OUTfile, e.what());
        }
    };
    MapEditHooksOf().handlers["CloseInfoWindow"] = [](const ClickArgs&) { UnloadInfoWindow(); };
    // A removal or a split changes the numbers of the elements; the one shown may be gone.
    NetworkRenumberedHooks()["frmInfo"] = [](const std::vector<std::string>&) {
        frmInfo* info = TheInfoForm();
        if (!info) return;
        try {
            info->ShowAgainByName();
        } catch (const std::exception& e) {
            ShowErrorMessage(ErrorNumberOf(e), vbExclamation, AppObject().Files().OUTfile, e.what());
        }
    };
    ProjectEditedHooks()["frmInfo"] = [] {
        if (frmInfo* info = TheInfoForm()) InfoRenewal().Request(info);
    };
    // Its results are those of the step the time bar shows.
    auto earlierStep = shell.commands["TimeStepShown"];
    shell.commands["TimeStepShown"] = [earlierStep] {
        if (frmInfo* info = TheInfoForm()) {
            try {
                info->ShowAgain();
            } catch (const std::exception& e) {
                ShowErrorMessage(ErrorNumberOf(e), vbExclamation, AppObject().Files().OUTfile, e.what());
            }
        }
        if (earlierStep) earlierStep();
    };
    // What it shows belongs to the project that is closed.
    auto earlierClose = shell.commands["CloseProjectWindows"];
    shell.commands["CloseProjectWindows"] = [earlierClose] {
        UnloadInfoWindow();
        if (earlierClose) earlierClose();
    };
}

}  // namespace pelmo
