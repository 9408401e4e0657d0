#include "shell/qt/mdi_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>

#include "files/project.h"
#include "files/section_io.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/qt/window_utils.h"
#include "platform/clipboard.h"
#include "platform/fs.h"
#include "platform/qt/chart_control.h"
#include "platform/qt/printer_port.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/add_ins.h"
#include "shell/main_logic.h"
#include "shell/qt/about_form.h"
#include "shell/qt/add_ins_form.h"
#include "shell/qt/form_windows.h"
#include "shell/qt/pelmo_application.h"
#include "shell/shell_state.h"
#include "shell/startup.h"
#include "shell/unit_labels.h"

namespace pelmo {

QPointer<QWidget> PopupSourceForm;

namespace {

MDIMain* theMainWindow = nullptr;

// A status-bar text that never widens the window: its minimum is `least` pixels and a text
// longer than the room it gets is shown cut, with "..." at its end (the full text stays the
// label's text and its tooltip). A label with a least width asks for its text's width, so
// that it is read whole where the window has the room; the one without takes what is left.
class StatusLabel : public QLabel {
public:
    StatusLabel(int least, QWidget* parent) : QLabel(parent), least_(least) {
        setSizePolicy(least > 0 ? QSizePolicy::Preferred : QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    QSize minimumSizeHint() const override { return {least_, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override {
        return {std::max(least_, QLabel::sizeHint().width()), QLabel::sizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect room = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
        style()->drawItemText(&p, room, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
        if (const QString tip = shown == text() ? QString() : text(); toolTip() != tip) setToolTip(tip);
    }

private:
    int least_;
};

// Menu items and their caption ids.
struct Caption {
    const char* item;
    int32_t id;
};
const Caption kCaptions[] = {
    {"mnuFile", 630},
    {"mnuFileOpen", 631},
    {"mnuFileClose", 1951},
    {"mnuFileSave", 633},
    {"mnuFileSaveAs", 632},
    {"mnuFileWorkSpaceOpen", 297},
    {"mnuFileWorkSpaceSave", 298},
    {"mnuFileProperties", 652},
    {"mnuFilePrint", 634},
    {"mnuFilePrintSetup", 635},
    {"mnuFileExit", 636},
    {"mnuEdit", 637},
    {"mnuEditEditor", 638},
    {"mnuEditCopy", 664},
    {"mnuEditData", 2460},
    {"mnuEditNode", 640},
    {"mnuEditNodeModify", 641},
    {"mnuEditNodeAdd", 642},
    {"mnuEditNodeDelete", 643},
    {"mnuEditNodeMove", 644},
    {"mnuEditLink", 645},
    {"mnuEditLinkModify", 641},
    {"mnuEditLinkAdd", 642},
    {"mnuEditLinkDelete", 643},
    {"mnuEditRemoveArea", 649},
    {"mnuEditRemoveAreaIn", 650},
    {"mnuEditRemoveAreaOut", 651},
    {"mnuEditToolkit", 745},
    {"mnuEditToolkitSplitPipe", 748},
    {"mnuEditToolkitPipeInline", 746},
    {"mnuEditToolkitNodeInline", 749},
    {"mnuEditToolkitPerpend", 747},
    {"mnuEditDemand", 653},
    {"mnuEditCurve", 657},
    {"mnuEditControls", 655},
    {"mnuEditQual", 324},
    {"mnuEditQualOptions", 661},
    {"mnuEditConcPatterns", 662},
    {"mnuEditContour", 663},
    {"mnuView", 679},
    {"mnuViewZoomIn", 680},
    {"mnuViewZoomOut", 681},
    {"mnuViewRedraw", 682},
    {"mnuViewClear", 683},
    {"mnuViewToolbar", 105},
    {"mnuViewToolbarView0", 106},
    {"mnuViewToolbarView1", 186},
    {"mnuViewToolbarView2", 107},
    {"mnuViewToolbarView3", 218},
    {"mnuViewStatusbar", 246},
    {"mnuViewLegend", 685},
    {"mnuViewLegendNode", 640},
    {"mnuViewLegendLink", 645},
    {"mnuViewParamColor", 684},
    {"mnuViewContour", 674},
    {"mnuCalc", 667},
    {"mnuCalcStandard", 668},
    {"mnuInfo", 669},
    {"mnuInfoQuickView", 1450},
    {"mnuInfoNodesLinks", 670},
    {"mnuInfoNode", 671},
    {"mnuInfoLink", 672},
    {"mnuInfoSumDemand", 673},
    {"mnuGraph", 693},
    {"mnuGraphSeriesNode", 694},
    {"mnuGraphSeriesLink", 695},
    {"mnuGraphDemand", 696},
    {"mnuGraphCurve", 697},
    {"mnuGraphOptions", 692},
    {"mnuReport", 699},
    {"mnuReportOpen", 700},
    {"mnuReportSummary", 701},
    {"mnuReportTable", 1755},
    {"mnuReliability", 970},
    {"mnuReliabilityCalc", 667},
    {"mnuReliabilityDetermineSections", 971},
    {"mnuReliabilitySetSection", 972},
    {"mnuReliabilityCloseSection", 975},
    {"mnuReliabilitySelect", 976},
    {"mnuReliabilityDemand", 979},
    {"mnuTools", 346},
    {"mnuToolsVCR", 345},
    {"mnuToolsOptions", 1094},
    {"mnuWindow", 711},
    {"mnuWindowTileVertical", 713},
    {"mnuWindowTileHorizontal", 714},
    {"mnuWindowCascade", 712},
    {"mnuWindowArrangeIcons", 715},
    {"mnuHelp", 716},
    {"mnuHelpAbout", 717},
    {"mnuPopEL", 641},
    {"mnuPopRL", 643},
    {"mnuPopEN", 641},
    {"mnuPopRN", 643},
    {"mnuPopMN", 644},
    {"mnuPopLinkInfo", 810},
    {"mnuPopLinkChart", 1085},
    {"mnuPopLinkRap", 812},
    {"mnuPopNodeInfo", 810},
    {"mnuPopNodeChart", 1085},
    {"mnuPopNodeRap", 812},
    {"mnuPopupEditCopy", 664},
    {"mnuPopupEditPaste", 741},
};

// Chart-parameter popups: caption id (0 for a separator) and the graph quantity.
struct ChartPar {
    int32_t id;
    int32_t parameter;
};
const ChartPar kNodeChartPars[] = {{306, 12}, {307, 13}, {0, 0}, {406, 6},
                                   {302, 7},  {400, 8},  {0, 0}, {177, 14}};
const ChartPar kLinkChartPars[] = {{259, 2}, {257, 3}, {251, 4}};

// What the shell does around a command that another part of the program carries out.
struct ItemRun {
    const char* item;
    bool endMapAction;
    int32_t statusBefore;  // string id, 0 for none
    int32_t statusMode;
    bool readyAfter;
};
const ItemRun kItemRuns[] = {
    {"mnuFileWorkSpaceOpen", true, 0, 0, false},
    {"mnuFileWorkSpaceSave", true, 0, 0, false},
    {"mnuFileProperties", true, 1282, 1, false},
    {"mnuFilePrint", false, 0, 0, false},
    {"mnuFilePrintSetup", false, 0, 0, false},
    {"mnuEditEditor", false, 0, 0, false},
    {"mnuEditCopy", false, 0, 0, false},
    {"mnuEditData", false, 0, 0, false},
    {"mnuEditNodeModify", true, 0, 0, false},
    {"mnuEditNodeAdd", true, 0, 0, false},
    {"mnuEditNodeDelete", true, 0, 0, false},
    {"mnuEditNodeMove", true, 0, 0, false},
    {"mnuEditLinkModify", true, 0, 0, false},
    {"mnuEditLinkAdd", true, 0, 0, false},
    {"mnuEditLinkDelete", true, 0, 0, false},
    {"mnuEditDemand", true, 0, 0, false},
    {"mnuEditCurve", true, 1440, 0, false},
    {"mnuEditControls", true, 1281, 1, true},
    {"mnuEditQualOptions", true, 1279, 1, true},
    {"mnuEditConcPatterns", true, 1276, 1, true},
    {"mnuEditContour", true, 0, 0, false},
    {"mnuViewZoomIn", false, 0, 0, false},
    {"mnuViewZoomOut", false, 0, 0, false},
    {"mnuViewRedraw", false, 0, 0, false},
    {"mnuViewClear", false, 0, 0, false},
    {"mnuViewLegendNode", false, 0, 0, false},
    {"mnuViewLegendLink", false, 0, 0, false},
    {"mnuViewParamColor", true, 0, 0, false},
    {"mnuCalcStandard", false, 0, 0, false},
    {"mnuInfoNodesLinks", true, 0, 0, false},
    {"mnuReportOpen", false, 0, 0, false},
    {"mnuReportSummary", false, 0, 0, false},
    {"mnuReliabilityCalc", false, 0, 0, false},
    {"mnuReliabilityDetermineSections", false, 0, 0, false},
    {"mnuReliabilityCloseSection", false, 0, 0, false},
    {"mnuReliabilitySelect", false, 0, 0, false},
    {"mnuReliabilityDemand", false, 0, 0, false},
    {"mnuToolsVCR", false, 0, 0, false},
    {"mnuToolsOptions", false, 0, 0, false},
    {"mnuPopEN", false, 0, 0, false},
    {"mnuPopEL", false, 0, 0, false},
    {"mnuPopRN", false, 0, 0, false},
    {"mnuPopRL", false, 0, 0, false},
    {"mnuPopMN", false, 0, 0, false},
};

// Items the shell carries out itself (no hook needed).
const char* const kShellItems[] = {
    "mnuFileExit",         "mnuViewToolbarView0",   "mnuViewToolbarView1",   "mnuViewToolbarView2",
    "mnuViewToolbarView3", "mnuViewStatusbar",      "mnuViewContour",        "mnuGraphOptions",
    "mnuToolsAddins",      "mnuHelpAbout",          "mnuWindowTileVertical", "mnuWindowTileHorizontal",
    "mnuWindowCascade",    "mnuWindowArrangeIcons", "mnuPopupEditCopy",      "mnuPopupEditPaste",
};

// Toolbar buttons: toolbar, key, image, tooltip id, check button, and the command it runs.
struct Button {
    const char* toolbar;
    const char* key;
    QStyle::StandardPixmap image;
    int32_t tooltip;
    bool check;
    const char* command;
};
const Button kButtons[] = {
    {"tlbStandard", "Open", QStyle::SP_DialogOpenButton, 1940, false, "fileOpen"},
    {"tlbStandard", "Save", QStyle::SP_DialogSaveButton, 1941, false, "fileSave"},
    {"tlbStandard", "Close", QStyle::SP_DialogCloseButton, 1951, false, "fileClose"},
    {"tlbStandard", nullptr, QStyle::SP_CustomBase, 0, false, nullptr},
    {"tlbStandard", "Print", QStyle::SP_FileIcon, 1942, false, "mnuFilePrint"},
    {"tlbStandard", nullptr, QStyle::SP_CustomBase, 0, false, nullptr},
    {"tlbStandard", "Copy", QStyle::SP_FileLinkIcon, 1943, false, "mnuEditCopy"},
    {"tlbStandard", nullptr, QStyle::SP_CustomBase, 0, false, nullptr},
    {"tlbStandard", "About", QStyle::SP_MessageBoxQuestion, 1944, false, "About"},
    {"tlbZoom", nullptr, QStyle::SP_CustomBase, 0, false, nullptr},
    {"tlbZoom", "Select", QStyle::SP_DialogApplyButton, 1952, true, "Select"},
    {"tlbZoom", "ZoomIn", QStyle::SP_ArrowUp, 1945, false, "mnuViewZoomIn"},
    {"tlbZoom", "ZoomOut", QStyle::SP_ArrowDown, 1946, false, "mnuViewZoomOut"},
    {"tlbZoom", "ZoomAll", QStyle::SP_TitleBarMaxButton, 1947, false, "mnuViewRedraw"},
    {"tlbZoom", nullptr, QStyle::SP_CustomBase, 0, false, nullptr},
    {"tlbZoom", "RefreshMap", QStyle::SP_BrowserReload, 1948, false, "mnuViewClear"},
    {"tlbZoom", "ShowLocation", QStyle::SP_DirHomeIcon, 1938, true, "ShowLocation"},
    {"tlbToolbox", nullptr, QStyle::SP_CustomBase, 0, false, nullptr},
    {"tlbToolbox", "AddNode", QStyle::SP_FileDialogNewFolder, 1930, false, "mnuEditNodeAdd"},
    {"tlbToolbox", "MoveNode", QStyle::SP_ArrowRight, 1931, false, "mnuEditNodeMove"},
    {"tlbToolbox", nullptr, QStyle::SP_CustomBase, 0, false, nullptr},
    {"tlbToolbox", "AddLink", QStyle::SP_CommandLink, 1932, false, "mnuEditLinkAdd"},
    {"tlbToolbox", nullptr, QStyle::SP_CustomBase, 0, false, nullptr},
    {"tlbToolbox", "Calculate", QStyle::SP_MediaPlay, 667, false, "mnuCalcStandard"},
    {"tlbResults", nullptr, QStyle::SP_CustomBase, 0, false, nullptr},
    {"tlbResults", "Information", QStyle::SP_MessageBoxInformation, 1672, false, "mnuReportSummary"},
    {"tlbResults", nullptr, QStyle::SP_CustomBase, 0, false, nullptr},
};
const char* const kToolbarNames[4] = {"tlbStandard", "tlbZoom", "tlbToolbox", "tlbResults"};

std::string ButtonCommand(const std::string& key) {
    for (const Button& b : kButtons)
        if (b.key && key == b.key) return b.command;
    return "";
}

}  // namespace

MDIMain* MainWindow() {
    return theMainWindow;
}

void SetMainCaption() {
    if (theMainWindow) theMainWindow->setWindowTitle(ToQ(AppObject().Name));
}

void InstallShellHooks() {
    PrinterPort::Current().SetPdfDialogTexts(Str(2970), Str(2971));
    ProjectHooks& project = Hooks();
    if (!project.setUnitLabels) project.setUnitLabels = [] { SetUnitLabels(); };
    if (!project.setMainCaption) project.setMainCaption = [] { SetMainCaption(); };
    if (!project.loadShellDefaults)
        project.loadShellDefaults = [] {
            InitStatisticNames();
            SetMainCaption();
        };
    if (!project.closeProjectWindows)
        project.closeProjectWindows = [] {
            UnloadAllFormArrays();
            RunCommand("CloseProjectWindows");
        };
    if (!Shell().clearModel) Shell().clearModel = [](bool) { ClearModel(); };
}

MDIMain::MDIMain(QWidget* parent) : QMainWindow(parent) {
    theMainWindow = this;
    setObjectName("MDIMain");
    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName("mdiArea");
    mdiArea_->setBackground(QBrush(Qt::white));
    setCentralWidget(mdiArea_);
    BuildMenus();
    BuildPopups();
    BuildTimeBar();
    BuildToolbars();
    BuildStatusBar();
    ConnectCommands();
    SetAppMainWindow(this);
    resize(900, 640);
    // Ctrl+F4 closes the active window inside this one, wherever its focus is (see
    // eventFilter).
    qApp->installEventFilter(this);
}

MDIMain::~MDIMain() {
    if (theMainWindow == this) theMainWindow = nullptr;
    if (AppMainWindow() == this) SetAppMainWindow(nullptr);
    if (auto* qtUi = dynamic_cast<QtUi*>(&Ui())) qtUi->SetStatusSink(nullptr);
}

// ---------------------------------------------------------------------------------------
// Building

QMenu* MDIMain::AddMenu(QMenu* parent, const std::string& name) {
    QMenu* menu = parent ? parent->addMenu(QString()) : menuBar()->addMenu(QString());
    menu->setObjectName(QString::fromStdString(name));
    menu->menuAction()->setObjectName(QString::fromStdString(name));
    menus_[name] = menu;
    items_[name] = menu->menuAction();
    return menu;
}

QAction* MDIMain::AddItem(QMenu* menu, const std::string& name, const char* shortcut) {
    QAction* action = menu->addAction(QString());
    action->setObjectName(QString::fromStdString(name));
    if (shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    items_[name] = action;
    return action;
}

void MDIMain::AddSeparator(QMenu* menu, const std::string& name) {
    QAction* sep = menu->addSeparator();
    sep->setObjectName(QString::fromStdString(name));
    items_[name] = sep;
}

void MDIMain::BuildMenus() {
    QMenu* file = AddMenu(nullptr, "mnuFile");
    AddItem(file, "mnuFileOpen", "Ctrl+O");
    AddItem(file, "mnuFileClose");
    AddItem(file, "mnuFileSave", "Ctrl+S");
    AddItem(file, "mnuFileSaveAs");
    AddSeparator(file, "mnuFileSep1");
    AddItem(file, "mnuFileWorkSpaceOpen");
    AddItem(file, "mnuFileWorkSpaceSave");
    AddSeparator(file, "mnuFileSep2");
    AddItem(file, "mnuFileProperties");
    AddSeparator(file, "mnuFileSep3");
    AddItem(file, "mnuFilePrint", "Ctrl+P");
    AddItem(file, "mnuFilePrintSetup")->setVisible(false);
    // The placeholder of the recent projects, which are listed after it.
    AddSeparator(file, "mnuFileArray0");
    items_["mnuFileArray0"]->setVisible(false);
    AddSeparator(file, "mnuFileSep4");
    AddItem(file, "mnuFileExit");

    QMenu* edit = AddMenu(nullptr, "mnuEdit");
    AddItem(edit, "mnuEditEditor");
    AddSeparator(edit, "mnuEditSep1");
    AddItem(edit, "mnuEditCopy");
    AddItem(edit, "mnuEditData");
    AddSeparator(edit, "mnuEditSep2");
    QMenu* node = AddMenu(edit, "mnuEditNode");
    AddItem(node, "mnuEditNodeModify", "Ctrl+K");
    AddItem(node, "mnuEditNodeAdd", "Ctrl+N");
    AddItem(node, "mnuEditNodeDelete");
    AddItem(node, "mnuEditNodeMove", "Ctrl+V");
    QMenu* link = AddMenu(edit, "mnuEditLink");
    AddItem(link, "mnuEditLinkModify", "Ctrl+L");
    AddItem(link, "mnuEditLinkAdd", "Ctrl+M");
    AddItem(link, "mnuEditLinkDelete");
    QMenu* area = AddMenu(edit, "mnuEditRemoveArea");
    AddItem(area, "mnuEditRemoveAreaIn");
    AddItem(area, "mnuEditRemoveAreaOut");
    QMenu* toolkit = AddMenu(edit, "mnuEditToolkit");
    AddItem(toolkit, "mnuEditToolkitSplitPipe")->setVisible(false);
    for (const char* name : {"mnuEditToolkitPipeInline", "mnuEditToolkitNodeInline", "mnuEditToolkitPerpend"})
        AddItem(toolkit, name)->setCheckable(true);
    AddSeparator(edit, "mnuEditSep3");
    AddItem(edit, "mnuEditDemand");
    AddItem(edit, "mnuEditCurve");
    AddItem(edit, "mnuEditControls");
    QMenu* qual = AddMenu(edit, "mnuEditQual");
    AddItem(qual, "mnuEditQualOptions");
    AddItem(qual, "mnuEditConcPatterns");
    AddItem(edit, "mnuEditContour");

    QMenu* view = AddMenu(nullptr, "mnuView");
    AddItem(view, "mnuViewZoomIn");
    AddItem(view, "mnuViewZoomOut");
    AddItem(view, "mnuViewRedraw");
    AddItem(view, "mnuViewClear");
    AddSeparator(view, "mnuViewSep1");
    QMenu* toolbars = AddMenu(view, "mnuViewToolbar");
    for (int i = 0; i < 4; ++i) {
        QAction* item = AddItem(toolbars, "mnuViewToolbarView" + std::to_string(i));
        item->setCheckable(true);
        item->setChecked(i < 3);
    }
    QAction* status = AddItem(view, "mnuViewStatusbar");
    status->setCheckable(true);
    status->setChecked(true);
    AddSeparator(view, "mnuViewSep2");
    QMenu* legend = AddMenu(view, "mnuViewLegend");
    AddItem(legend, "mnuViewLegendNode")->setCheckable(true);
    AddItem(legend, "mnuViewLegendLink")->setCheckable(true);
    AddItem(view, "mnuViewParamColor", "Shift+F6");
    AddItem(view, "mnuViewContour")->setCheckable(true);
    QAction* datafile = AddItem(view, "mnuViewDatafile");
    datafile->setCheckable(true);
    datafile->setText(QString::fromLatin1(kDatafileCaption));
    datafile->setVisible(false);

    QMenu* calc = AddMenu(nullptr, "mnuCalc");
    AddItem(calc, "mnuCalcStandard", "F5");

    QMenu* info = AddMenu(nullptr, "mnuInfo");
    AddItem(info, "mnuInfoQuickView", "F3");
    AddItem(info, "mnuInfoNodesLinks", "F6");
    AddItem(info, "mnuInfoNode", "F7");
    AddItem(info, "mnuInfoLink", "F8");
    AddItem(info, "mnuInfoSumDemand");

    QMenu* graph = AddMenu(nullptr, "mnuGraph");
    AddItem(graph, "mnuGraphSeriesNode", "Shift+F7");
    AddItem(graph, "mnuGraphSeriesLink", "Shift+F8");
    AddItem(graph, "mnuGraphDemand");
    AddItem(graph, "mnuGraphCurve");
    AddSeparator(graph, "mnuGraphSep1");
    AddItem(graph, "mnuGraphOptions");

    QMenu* report = AddMenu(nullptr, "mnuReport");
    AddItem(report, "mnuReportOpen");
    AddItem(report, "mnuReportSummary", "Ctrl+I");
    AddItem(report, "mnuReportTable", "Ctrl+T");

    QMenu* reliability = AddMenu(nullptr, "mnuReliability");
    AddItem(reliability, "mnuReliabilityCalc");
    AddItem(reliability, "mnuReliabilityDetermineSections");
    AddItem(reliability, "mnuReliabilitySetSection")->setCheckable(true);
    AddItem(reliability, "mnuReliabilityCloseSection")->setCheckable(true);
    AddItem(reliability, "mnuReliabilitySelect");
    AddItem(reliability, "mnuReliabilityDemand");

    QMenu* tools = AddMenu(nullptr, "mnuTools");
    AddItem(tools, "mnuToolsVCR");
    AddItem(tools, "mnuToolsAddins");
    AddItem(tools, "mnuToolsOptions");

    QMenu* window = AddMenu(nullptr, "mnuWindow");
    AddItem(window, "mnuWindowTileVertical");
    AddItem(window, "mnuWindowTileHorizontal");
    AddItem(window, "mnuWindowCascade");
    AddItem(window, "mnuWindowArrangeIcons");
    windowListSeparator_ = window->addSeparator();

    QMenu* help = AddMenu(nullptr, "mnuHelp");
    AddItem(help, "mnuHelpAbout", "F1");

    for (const char* name : {"mnuFile", "mnuEdit", "mnuView", "mnuCalc", "mnuInfo", "mnuGraph", "mnuReport",
                             "mnuReliability", "mnuTools", "mnuWindow"}) {
        std::string menu = name;
        connect(menus_[menu], &QMenu::aboutToShow, this, [this, menu] {
            ApplyMenuState(menu);
            if (menu == "mnuWindow") FillWindowList();
        });
    }
}

void MDIMain::BuildPopups() {
    struct Pop {
        const char* menu;
        const char* caption;
        const char* separator;
        std::vector<const char*> items;
    };
    const Pop pops[] = {
        {"NodePop", "CapPopNode", "M11Sep1", {"mnuPopEN", "mnuPopRN", "mnuPopMN"}},
        {"LinkPop", "CapPopLink", "M10Sep1", {"mnuPopEL", "mnuPopRL"}},
        {"NodePopOut", "CapPopNodeOut", "M13Sep1", {"mnuPopNodeInfo", "mnuPopNodeChart", "mnuPopNodeRap"}},
        {"LinkPopOut", "CapPopLinkOut", "M12Sep1", {"mnuPopLinkInfo", "mnuPopLinkChart", "mnuPopLinkRap"}},
    };
    for (const Pop& pop : pops) {
        auto* menu = new QMenu(this);
        menu->setObjectName(pop.menu);
        menus_[pop.menu] = menu;
        AddItem(menu, pop.caption);
        AddSeparator(menu, pop.separator);
        for (const char* item : pop.items) {
            std::string name = item;
            if (name == "mnuPopNodeChart" || name == "mnuPopLinkChart")
                AddMenu(menu, name);
            else
                AddItem(menu, name);
        }
    }
    auto* edit = new QMenu(this);
    edit->setObjectName("mnuPopupEdit");
    menus_["mnuPopupEdit"] = edit;
    AddItem(edit, "mnuPopupEditCopy");
    AddItem(edit, "mnuPopupEditPaste");
}

void MDIMain::BuildTimeBar() {
    picTimeScroll_ = new QWidget(this);
    picTimeScroll_->setObjectName("picTimeScroll");
    auto* layout = new QHBoxLayout(picTimeScroll_);
    layout->setContentsMargins(3, 1, 3, 1);
    timeScroll_ = new QScrollBar(Qt::Horizontal, picTimeScroll_);
    timeScroll_->setObjectName("TimeScroll");
    timeScroll_->setMinimumWidth(87);  // 1300 twips
    timeScroll_->setRange(0, 0);
    timeScroll_->setSingleStep(1);
    timeScroll_->setPageStep(1);
    // The value changes when the thumb is released; dragging only moves the label.
    timeScroll_->setTracking(false);
    lblTime_ = new QLabel(picTimeScroll_);
    lblTime_->setObjectName("lblTime");
    lblTime_->setMinimumWidth(80);
    lblTime_->installEventFilter(this);
    layout->addWidget(timeScroll_, 1);
    layout->addWidget(lblTime_);
    picTimeScroll_->setMinimumWidth(187);  // 2800 twips
    connect(timeScroll_, &QScrollBar::valueChanged, this, [this] { TimeScroll_Change(); });
    connect(timeScroll_, &QScrollBar::sliderMoved, this, [this] { TimeScroll_Scroll(); });
}

void MDIMain::BuildToolbars() {
    strip_ = new QToolBar(this);
    strip_->setObjectName("picTlbStrip");
    strip_->setMovable(false);
    strip_->setFloatable(false);
    strip_->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    picTlb_ = new QWidget(strip_);
    picTlb_->setObjectName("picTlb");
    strip_->addWidget(picTlb_);
    addToolBar(Qt::TopToolBarArea, strip_);
    for (const char* name : kToolbarNames) {
        auto* bar = new QToolBar(picTlb_);
        bar->setObjectName(name);
        bar->setMovable(false);
        bar->setIconSize(QSize(16, 16));
        toolbars_[name] = bar;
    }
    for (const Button& b : kButtons) {
        QToolBar* bar = toolbars_[b.toolbar];
        if (!b.key) {
            bar->addSeparator();
            continue;
        }
        QAction* button = bar->addAction(style()->standardIcon(b.image), QString());
        button->setObjectName(b.key);
        button->setCheckable(b.check);
        buttons_[b.key] = button;
        std::string key = b.key, toolbar = b.toolbar;
        connect(button, &QAction::triggered, this,
                [this, toolbar, key] { ToolbarButtonClick(toolbar, key); });
    }
    // The time bar lies on the results toolbar in the place of its placeholder.
    toolbars_["tlbResults"]->addWidget(picTimeScroll_);
    picTimeScroll_->setVisible(false);
}

void MDIMain::BuildStatusBar() {
    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName("StatusBar1");
    setStatusBar(statusBar_);
    picStatusText_ = new QLabel(statusBar_);
    picStatusText_->setObjectName("picStatusText");
    picStatusText_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    picStatusText_->setVisible(false);
    lblStatusText_ = new StatusLabel(0, statusBar_);
    lblStatusText_->setObjectName("lblStatusText");
    progressBar_ = new QProgressBar(statusBar_);
    progressBar_->setObjectName("ProgressBar1");
    progressBar_->setRange(0, 100);
    progressBar_->setFixedWidth(133);  // 2000 twips
    progressBar_->setTextVisible(false);
    progressBar_->setVisible(false);
    lblCoordinates_ = new StatusLabel(112, statusBar_);  // 1680 twips
    lblCoordinates_->setObjectName("lblCoordinates");
    lblCoordinates_->setVisible(false);
    statusBar_->addWidget(picStatusText_);
    statusBar_->addWidget(lblStatusText_, 1);
    stopButton_ = new QPushButton(ToQ(Str(2568)), statusBar_);
    stopButton_->setObjectName("cmdStop");
    stopButton_->setToolTip(ToQ(Str(2570)));
    stopButton_->setVisible(false);
    connect(stopButton_, &QPushButton::clicked, this, [this] {
        if (stop_) stop_();
    });
    statusBar_->addPermanentWidget(progressBar_);
    statusBar_->addPermanentWidget(stopButton_);
    statusBar_->addPermanentWidget(lblCoordinates_);
    // Qt's size grip hides itself while the window is maximised.
    statusBar_->setSizeGripEnabled(true);
}

void MDIMain::ConnectCommands() {
    auto on = [this](const std::string& name, std::function<void()> handler) {
        if (QAction* a = Item(name)) connect(a, &QAction::triggered, this, std::move(handler));
    };
    for (const ItemRun& run : kItemRuns) {
        std::string name = run.item;
        on(name, [this, name] { RunItem(name); });
    }
    on("mnuFileOpen", [] {
        OpenFileGiven = false;
        if (Shell().fileOpen) Shell().fileOpen();
    });
    on("mnuFileClose", [] {
        if (Shell().fileClose) Shell().fileClose();
    });
    on("mnuFileSave", [this] {
        if (Shell().fileSave) Shell().fileSave();
        setFocus();
    });
    on("mnuFileSaveAs", [this] {
        if (Shell().fileSaveAs) Shell().fileSaveAs();
        setFocus();
    });
    on("mnuFileExit", [this] { mnuFileExit_Click(); });
    for (const char* name : {"mnuEditRemoveAreaIn", "mnuEditRemoveAreaOut"}) {
        std::string item = name;
        on(item, [item] {
            bool inside = item == "mnuEditRemoveAreaIn";
            RemoveAreaInside = inside;
            RemoveAreaOutside = !inside;
            RunCommand(item);
        });
    }
    on("mnuEditToolkitPipeInline", [this] { ToolkitToggle("mnuEditToolkitPipeInline", 1); });
    on("mnuEditToolkitNodeInline", [this] { ToolkitToggle("mnuEditToolkitNodeInline", 3); });
    on("mnuEditToolkitPerpend", [this] { ToolkitToggle("mnuEditToolkitPerpend", 5); });
    on("mnuEditToolkitSplitPipe", [] {
        ToolkitStep = 7;
        SetStatusText(Str(1292), 1);
        RunCommand(kToolkitCommand);
    });
    for (int i = 0; i < 4; ++i)
        on("mnuViewToolbarView" + std::to_string(i), [this, i] { mnuViewToolbarView_Click(i); });
    on("mnuViewStatusbar", [this] { statusBar_->setVisible(Item("mnuViewStatusbar")->isChecked()); });
    on("mnuViewContour", [this] {
        // The check mark has already been inverted by the click.
        SetStatusText(Str(Item("mnuViewContour")->isChecked() ? 40 : 43), 0);
        if (Shell().drawMap) Shell().drawMap();
        SetStatusText(Str(1440), 0);
    });
    on("mnuViewDatafile", [] { RunCommand("mnuViewDatafile"); });
    on("mnuInfoQuickView", [this] {
        EndMapAction();
        RightClickFinish = 1;
        RunCommand("mnuInfoQuickView");
        // Not "Ready": the map says that each click now shows its element.
        SetStatusText(Str(1440), 0);
    });
    on("mnuInfoNode", [this] {
        if (SelectedNodes.Empty()) EndMapAction();
        RunCommand("mnuInfoNode");
    });
    on("mnuInfoLink", [this] {
        if (SelectedLinks.Empty()) EndMapAction();
        RunCommand("mnuInfoLink");
    });
    on("mnuInfoSumDemand", [] {
        SumDemandPick = true;
        RunCommand("mnuInfoSumDemand");
    });
    on("mnuGraphSeriesNode", [this] {
        GraphKind = 3;
        if (RightClickFinish == 0) EndMapAction();
        RunCommand("mnuGraphSeriesNode");
    });
    on("mnuGraphSeriesLink", [this] {
        GraphKind = 4;
        if (RightClickFinish == 0) EndMapAction();
        RunCommand("mnuGraphSeriesLink");
    });
    on("mnuGraphDemand", [this] {
        EndMapAction();
        GraphKind = 8;
        DemandGraphPicked = false;
        RunCommand("mnuGraphDemand");
    });
    on("mnuGraphCurve", [this] {
        EndMapAction();
        GraphKind = 7;
        RunCommand("mnuGraphCurve");
    });
    on("mnuGraphOptions", [this] {
        QMdiSubWindow* sub = mdiArea_->activeSubWindow();
        if (!sub || !sub->widget()) return;
        if (auto* button = sub->widget()->findChild<QAbstractButton*>("OptionButton")) button->click();
    });
    on("mnuReportTable", [this] {
        EndMapAction();
        RunCommand("mnuReportTable");
        TablePickMode = 0;
    });
    on("mnuReliabilitySetSection", [this] {
        QAction* item = Item("mnuReliabilitySetSection");
        // The click has inverted the check mark; the section command sets it itself.
        if (item->isChecked()) {
            item->setChecked(false);
            RunCommand("mnuReliabilitySetSection");
        } else {
            EndMapAction();
        }
    });
    on("mnuToolsAddins", [this] {
        frmAddIns dialog(this);
        dialog.Show();
    });
    on("mnuHelpAbout", [this] { ShowAboutWindow(this); });
    on("mnuWindowCascade", [this] {
        // Each window a title bar lower and to the right of the one before, all of one size
        // that fills the rest of the area: Qt's own cascade sizes a window by its size hint,
        // which leaves the map a bare title bar.
        QList<QMdiSubWindow*> windows;
        for (QMdiSubWindow* sub : mdiArea_->subWindowList())
            if (!sub->isMinimized() && !sub->isHidden()) windows.push_back(sub);
        if (windows.isEmpty()) return;
        const QRect area = mdiArea_->viewport()->rect();
        const int step =
            std::max(1, windows[0]->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows[0]));
        const int span = step * int(windows.size() - 1);
        const QSize size(std::max(area.width() - span, area.width() * 2 / 3),
                         std::max(area.height() - span, area.height() * 2 / 3));
        for (int i = 0; i < windows.size(); ++i) {
            windows[i]->showNormal();
            windows[i]->setGeometry(QRect(QPoint(i * step, i * step), size));
            windows[i]->raise();
        }
    });
    on("mnuWindowTileVertical", [this] {
        // Side by side.
        const auto windows = mdiArea_->subWindowList();
        if (windows.isEmpty()) return;
        QRect area = mdiArea_->viewport()->rect();
        int w = area.width() / int(windows.size());
        for (int i = 0; i < windows.size(); ++i) windows[i]->setGeometry(i * w, 0, w, area.height());
    });
    on("mnuWindowTileHorizontal", [this] {
        // One above the other.
        const auto windows = mdiArea_->subWindowList();
        if (windows.isEmpty()) return;
        QRect area = mdiArea_->viewport()->rect();
        int h = area.height() / int(windows.size());
        for (int i = 0; i < windows.size(); ++i) windows[i]->setGeometry(0, i * h, area.width(), h);
    });
    on("mnuWindowArrangeIcons", [this] {
        int x = 0;
        for (QMdiSubWindow* sub : mdiArea_->subWindowList()) {
            if (!sub->isMinimized()) continue;
            sub->move(x, mdiArea_->viewport()->height() - sub->height());
            x += sub->width();
        }
    });
    on("mnuPopNodeInfo", [this] {
        EndMapAction();
        PopupInfoButton = 1;
        InfoFromPopup = true;
        RunCommand("mnuPopNodeInfo");
    });
    on("mnuPopLinkInfo", [this] {
        EndMapAction();
        PopupInfoButton = 1;
        InfoFromPopup = true;
        RunCommand("mnuPopLinkInfo");
    });
    for (const char* name : {"mnuPopNodeRap", "mnuPopLinkRap"}) {
        std::string item = name;
        on(item, [this, item] {
            EndMapAction();
            int32_t slot = OpenTableWindow(0, 0, 0, 0);
            if (slot < 0 || !TableForms.InRange(slot) || !TableForms[slot]) return;
            if (auto* type = TableForms[slot]->findChild<QComboBox*>("cboTableType"))
                type->setCurrentIndex(item == "mnuPopNodeRap" ? 3 : 4);
        });
    }
    on("mnuPopupEditCopy", [this] { mnuPopupEditCopy_Click(); });
    on("mnuPopupEditPaste", [this] { mnuPopupEditPaste_Click(); });
}

// ---------------------------------------------------------------------------------------
// Load, texts, exit

bool MDIMain::MDIForm_Load(const std::string& commandLine) {
    AppObject().Status = 0;
    InitToolbar();
    ShowToolbars();
    MDIInitresources();
    // The program directory with a closing separator may not pass 512 characters.
    std::string programDir = FromQ(QCoreApplication::applicationDirPath()) + "/";
    if (programDir.size() > 512) {
        MsgBox(Str(1401) + Str(1402), vbCritical, AppObject().Name);
        return false;
    }
    InitGlobals();
    if (QAction* contour = Item("mnuViewContour")) contour->setChecked(false);
    RestoreAppWindow(this);
    loaded_ = true;
    InstallReadyTextProviders();
    if (auto* qtUi = dynamic_cast<QtUi*>(&Ui())) {
        qtUi->SetStatusSink(this);
        qtUi->SetDialogParent(this);
    }
    SetProgressVisible(false, "");
    SetStatusText(Str(1420), 1);
    CommandLineText = commandLine;
    bool open = ParseCommandLine(commandLine);
    if (QAction* datafile = Item("mnuViewDatafile")) datafile->setVisible(DataFileEnabled);
    // Items whose state or command rules them out are shown so from the start, so that a
    // shortcut key cannot reach them before their menu was first opened.
    for (const char* menu : {"mnuFile", "mnuEdit", "mnuView", "mnuCalc", "mnuInfo", "mnuGraph", "mnuReport",
                             "mnuReliability", "mnuTools", "mnuWindow"})
        ApplyMenuState(menu);
    // Runs before the event loop: a failure is told and the workbench starts without it.
    if (open && Shell().fileOpen) RunGuarded(Str(2560), this, Shell().fileOpen);
    return true;
}

void MDIMain::SetCaption(const std::string& name, int32_t id) {
    if (QAction* item = Item(name)) item->setText(ToQ(Str(id)));
}

void MDIMain::MDIInitresources() {
    SetTimeUnitNames();
    if (auto* qtUi = dynamic_cast<QtUi*>(&Ui())) qtUi->SetNotRegularFileText(Str(2470));
    SetDialogButtonTexts({Str(10), Str(3), Str(2410), Str(2411), Str(2412), Str(2413), Str(2414)});
    for (const Caption& c : kCaptions) SetCaption(c.item, c.id);
    SetCaption("mnuToolsAddins", 204);
    if (QAction* addins = Item("mnuToolsAddins")) addins->setText(addins->text() + "...");
    RebuildChartPopups();
    // The toolbar tooltips by the ids in the buttons' tags. Only the toolbars are renewed
    // here: the child windows carry tags of their own (their slot numbers).
    for (const Button& b : kButtons) {
        if (!b.key) continue;
        SetTag(buttons_[b.key], std::to_string(b.tooltip));
        buttons_[b.key]->setToolTip(ToQ(Str(b.tooltip)));
    }
}

void MDIMain::RebuildChartPopups() {
    struct Popup {
        const char* menu;
        const char* array;
        const ChartPar* pars;
        int count;
    };
    const Popup popups[] = {{"mnuPopLinkChart", "mnuPopLinkChartPar", kLinkChartPars, 3},
                            {"mnuPopNodeChart", "mnuPopNodeChartPar", kNodeChartPars, 8}};
    for (const Popup& p : popups) {
        QMenu* menu = Menu(p.menu);
        for (QAction* old : menu->actions()) {
            items_.erase(FromQ(old->objectName()));
            menu->removeAction(old);
            old->deleteLater();
        }
        for (int i = 0; i < p.count; ++i) {
            std::string name = std::string(p.array) + std::to_string(i);
            QAction* item;
            if (p.pars[i].id == 0) {
                item = menu->addSeparator();
            } else {
                item = menu->addAction(ToQ(Str(p.pars[i].id)));
                bool node = std::string(p.array) == "mnuPopNodeChartPar";
                connect(item, &QAction::triggered, this, [this, node, i] {
                    node ? mnuPopNodeChartPar_Click(i) : mnuPopLinkChartPar_Click(i);
                });
            }
            item->setObjectName(QString::fromStdString(name));
            items_[name] = item;
        }
    }
}

int32_t MDIMain::ExitApplication() {
    int32_t answer = vbNo;
    if (Shell().askSaveChanges) answer = Shell().askSaveChanges(true);
    if (answer == vbCancel) return vbCancel;
    // The display settings are taken while the project is still open: closing the map
    // window clears the model.
    const bool projectOpen = AppObject().Status == 1;
    bool failed = false;
    // With a project open a failing step is reported (a drive that is not ready may be
    // retried) and the exit is abandoned after the remaining steps.
    auto guarded = [&](const std::function<void()>& step) {
        if (!projectOpen) return step();
        while (true) {
            try {
                step();
                return;
            } catch (const std::exception& e) {
                int32_t number = ErrorNumberOf(e);
                if (number == 71) {
                    if (MsgBox(Str(1403) + "\r\n" + Str(1404), vbRetryCancel + vbExclamation,
                               AppObject().Name) == vbRetry)
                        continue;
                } else {
                    std::string sign = number < 0 ? "" : " ";
                    MsgBox(Str(1166) + " " + sign + std::to_string(number) + " " + e.what(), vbExclamation,
                           AppObject().Name);
                }
                failed = true;
                return;
            }
        }
    };
    if (projectOpen && Shell().saveProjectSettings) guarded(Shell().saveProjectSettings);
    RunCommand("UnloadDataAndMap");
    // Without a map window to do it, the model is cleared here, which releases the lock.
    if (AppObject().Status != 0) Shell().clearModel ? Shell().clearModel(true) : ClearModel();
    SaveToolbarSettings(CurrentToolbarChecks());
    guarded([this] { SaveAppWindow(this); });
    ReleaseGlobals();
    return failed ? vbCancel : answer;
}

void MDIMain::ReleaseGlobals() {
    ResetAppObject();
    AddInList.reset();
}

void MDIMain::mnuFileExit_Click() {
    if (ExitApplication() == vbCancel) return;
    exitDone_ = true;
    close();
}

void MDIMain::closeEvent(QCloseEvent* event) {
    if (exitDone_) {
        event->accept();
        return;
    }
    if (isMinimized()) showMaximized();
    if (ExitApplication() == vbCancel) {
        event->ignore();
        return;
    }
    exitDone_ = true;
    event->accept();
}

void MDIMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (loaded_ && !exitDone_ && isVisible()) SaveAppWindow(this);
}

void MDIMain::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (loaded_ && !exitDone_ && isVisible()) SaveAppWindow(this);
}

void MDIMain::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && RunCommand("MapEscape")) return;
    QMainWindow::keyPressEvent(event);
}

void MDIMain::EndMapAction() {
    if (Shell().endMapAction) Shell().endMapAction();
}

// ---------------------------------------------------------------------------------------
// Menu state and commands

namespace {

template <class Map>
typename Map::mapped_type Named(const Map& map, const std::string& name, const char* what) {
    auto it = map.find(name);
    if (it == map.end())
        throw std::logic_error(std::string("the main window has no ") + what + " \"" + name + "\"");
    return it->second;
}

}  // namespace

QAction* MDIMain::Item(const std::string& name) const {
    return Named(items_, name, "menu item");
}

QAction* MDIMain::FindItem(const std::string& name) const {
    auto it = items_.find(name);
    return it == items_.end() ? nullptr : it->second;
}

QMenu* MDIMain::Menu(const std::string& name) const {
    return Named(menus_, name, "menu");
}

QToolBar* MDIMain::Toolbar(const std::string& name) const {
    return Named(toolbars_, name, "toolbar");
}

QAction* MDIMain::ToolbarButton(const std::string& key) const {
    return Named(buttons_, key, "toolbar button");
}

int32_t MDIMain::LoadedWindowCount() const {
    return 1 + int32_t(mdiArea_->subWindowList().size());
}

MenuStateInput MDIMain::CurrentMenuInput() const {
    MenuStateInput in = CurrentMenuStateInput();
    // The PDF printer is always one of them.
    in.printerCount = int32_t(PrinterPort::Current().PrinterNames().size());
    in.loadedWindowCount = LoadedWindowCount();
    QMdiSubWindow* active = mdiArea_->activeSubWindow();
    in.hasActiveChild = active != nullptr;
    in.activeChildMinimised = active && active->isMinimized();
    in.activeChildIsGraph = active && active->widget() && active->widget()->objectName() == "GraphForm";
    return in;
}

bool MDIMain::CommandAvailable(const std::string& item) const {
    if (item == "mnuFileOpen") return bool(Shell().fileOpen);
    if (item == "mnuFileSave") return bool(Shell().fileSave);
    if (item == "mnuFileSaveAs") return bool(Shell().fileSaveAs);
    if (item == "mnuFileClose") return bool(Shell().fileClose);
    if (item == "mnuPopNodeRap" || item == "mnuPopLinkRap") return bool(WindowFactories().table);
    // The recent projects open through the Open command.
    if (item.rfind("mnuFileArray", 0) == 0) return bool(Shell().fileOpen);
    // The toolkit's items arm it; they are offered once the toolkit is there to be armed.
    if (item.rfind("mnuEditToolkit", 0) == 0) return HasCommand(kToolkitCommand);
    for (const char* shell : kShellItems)
        if (item == shell) return true;
    return HasCommand(item);
}

void MDIMain::ApplyMenuState(const std::string& menu) {
    std::set<QAction*> touched;
    for (const MenuChange& change : MenuState(menu, CurrentMenuInput())) {
        QAction* item = Item(change.item);
        if (!item) continue;
        switch (change.property) {
            case MenuProperty::Enabled:
                item->setEnabled(change.value);
                touched.insert(item);
                break;
            case MenuProperty::Checked:
                item->setChecked(change.value);
                break;
            case MenuProperty::Visible:
                item->setVisible(change.value);
                break;
        }
    }
    // Commands that no part of the program carries out yet cannot be chosen, nor a submenu
    // none of whose items has its command; an item the state rules leave alone is enabled
    // again once its command is there.
    auto mark = [&touched](QAction* a, bool available) {
        if (!available) {
            a->setEnabled(false);
            a->setProperty("noCommand", true);
        } else if (a->property("noCommand").toBool()) {
            a->setProperty("noCommand", false);
            if (!touched.count(a)) a->setEnabled(true);
        }
    };
    // True when some item of the menu has its command.
    std::function<bool(QMenu*)> apply = [&](QMenu* current) {
        bool any = false;
        for (QAction* a : current->actions()) {
            if (a->isSeparator()) continue;
            if (a->menu()) {
                const bool available = apply(a->menu());
                mark(a, available);
                any = any || available;
                continue;
            }
            std::string name = FromQ(a->objectName());
            // The window list's items and the toolbar switches are the window's own.
            if (name.empty() || name.rfind("mnuViewToolbarView", 0) == 0) {
                any = true;
                continue;
            }
            const bool available = CommandAvailable(name);
            mark(a, available);
            any = any || available;
        }
        return any;
    };
    apply(Menu(menu));
}

void MDIMain::UpdateToolbar_Click() {
    ApplyMenuState("mnuFile");
    ApplyMenuState("mnuEdit");
    ApplyMenuState("mnuView");
}

void MDIMain::RenewMenuState() {
    for (const auto& [name, menu] : menus_)
        if (menu && menuBar()->actions().contains(menu->menuAction())) ApplyMenuState(name);
    UpdateToolbarButtons();
}

void MDIMain::RunItem(const std::string& item) {
    for (const ItemRun& run : kItemRuns) {
        if (item != run.item) continue;
        if (run.endMapAction) EndMapAction();
        if (run.statusBefore) SetStatusText(Str(run.statusBefore), run.statusMode);
        RunCommand(item);
        if (run.readyAfter) SetStatusText(Str(1440), 0);
        return;
    }
}

void MDIMain::ToolkitToggle(const std::string& item, int32_t step) {
    QAction* a = Item(item);
    // The click has inverted the check mark already.
    if (a->isChecked()) {
        ToolkitStep = step;
        SetStatusText(Str(1292), 1);
        RunCommand(kToolkitCommand);
    } else {
        ToolkitStep = 0;
    }
}

void MDIMain::FillWindowList() {
    QMenu* window = Menu("mnuWindow");
    bool after = false;
    for (QAction* a : window->actions()) {
        if (after) {
            window->removeAction(a);
            a->deleteLater();
        }
        if (a == windowListSeparator_) after = true;
    }
    const auto windows = mdiArea_->subWindowList();
    windowListSeparator_->setVisible(!windows.isEmpty());
    int n = 0;
    for (QMdiSubWindow* sub : windows) {
        QAction* a = window->addAction(QString("&%1 %2").arg(++n).arg(sub->windowTitle()));
        a->setCheckable(true);
        a->setChecked(sub == mdiArea_->activeSubWindow());
        QPointer<QMdiSubWindow> guarded(sub);
        connect(a, &QAction::triggered, this, [this, guarded] {
            if (guarded) mdiArea_->setActiveSubWindow(guarded);
        });
    }
}

// ---------------------------------------------------------------------------------------
// Toolbars

void MDIMain::InitToolbar() {
    std::optional<ToolbarChecks> checks = ReadToolbarSettings();
    if (!checks) return;
    for (int i = 0; i < 4; ++i)
        Item("mnuViewToolbarView" + std::to_string(i))->setChecked(checks->toolbar[std::size_t(i)]);
    Item("mnuViewStatusbar")->setChecked(checks->statusBar);
}

ToolbarChecks MDIMain::CurrentToolbarChecks() const {
    ToolbarChecks checks;
    for (int i = 0; i < 4; ++i)
        checks.toolbar[std::size_t(i)] = Item("mnuViewToolbarView" + std::to_string(i))->isChecked();
    checks.statusBar = Item("mnuViewStatusbar")->isChecked();
    return checks;
}

void MDIMain::ShowToolbars() {
    int32_t status = AppObject().Status;
    // The leading separators follow which toolbars show; each toolbar is measured with its
    // own separator shown or hidden, so that no button falls off its end.
    ToolbarLayout layout = ComputeToolbarLayout(CurrentToolbarChecks(), status, {});
    auto firstSeparator = [](QToolBar* bar) {
        return bar->actions().isEmpty() ? nullptr : bar->actions().first();
    };
    if (QAction* s = firstSeparator(toolbars_["tlbZoom"])) s->setVisible(layout.zoomSeparator);
    if (QAction* s = firstSeparator(toolbars_["tlbToolbox"])) s->setVisible(layout.toolboxSeparator);
    if (QAction* s = firstSeparator(toolbars_["tlbResults"])) s->setVisible(layout.resultsSeparator);
    std::array<int32_t, 4> widths{};
    for (int i = 0; i < 4; ++i) {
        QToolBar* bar = toolbars_[kToolbarNames[i]];
        bar->adjustSize();
        widths[std::size_t(i)] = bar->sizeHint().width();
    }
    layout = ComputeToolbarLayout(CurrentToolbarChecks(), status, widths);
    int32_t height = 0;
    for (int i = 0; i < 4; ++i) {
        Item("mnuViewToolbarView" + std::to_string(i))->setVisible(layout.itemVisible[std::size_t(i)]);
        QToolBar* bar = toolbars_[kToolbarNames[i]];
        bar->setVisible(layout.shown[std::size_t(i)]);
        if (layout.shown[std::size_t(i)]) {
            bar->setGeometry(layout.left[std::size_t(i)], 0, widths[std::size_t(i)],
                             bar->sizeHint().height());
            height = std::max(height, bar->sizeHint().height());
        }
    }
    int32_t right = 0;
    for (int i = 0; i < 4; ++i)
        if (layout.shown[std::size_t(i)])
            right = std::max(right, layout.left[std::size_t(i)] + widths[std::size_t(i)]);
    picTlb_->setFixedSize(std::max(right, 1), std::max(height, 1));
    strip_->setVisible(layout.stripVisible);
    UpdateToolbarButtons();
    statusBar_->setVisible(layout.statusBar);
    if (status != 0) RunCommand("FitMapWindow");
}

void MDIMain::UpdateToolbarButtons() {
    clsPelmo& app = AppObject();
    const std::string& path = app.Files().Path();
    bool reportExists = !path.empty() && FileExists(JoinPath(path, "$"));
    for (const auto& [key, enabled] : ToolbarButtonStates(app.Status, ProjectLockedByOther, reportExists))
        if (QAction* b = ToolbarButton(key)) b->setEnabled(enabled);
    // Buttons whose command no part of the program carries out yet.
    for (const auto& [key, button] : buttons_) {
        std::string command = ButtonCommand(key);
        bool available = command == "About" || (command == "fileOpen" && Shell().fileOpen) ||
                         (command == "fileSave" && Shell().fileSave) ||
                         (command == "fileClose" && Shell().fileClose) || HasCommand(command);
        if (!available) button->setEnabled(false);
    }
    UpdateAddInMenu();
}

void MDIMain::UpdateAddInMenu() {
    if (QAction* reliability = Item("mnuReliability")) reliability->setVisible(ReliabilityAddInEnabled());
}

void MDIMain::mnuViewToolbarView_Click(int) {
    // The click has inverted the check mark already.
    ShowToolbars();
}

void MDIMain::ToolbarButtonClick(const std::string& toolbar, const std::string& key) {
    std::string command = ButtonCommand(key);
    if (toolbar == "tlbToolbox") EndMapAction();
    if (command == "fileOpen") {
        OpenFileGiven = false;
        if (Shell().fileOpen) Shell().fileOpen();
    } else if (command == "fileSave") {
        if (Shell().fileSave) Shell().fileSave();
    } else if (command == "fileClose") {
        if (Shell().fileClose) Shell().fileClose();
    } else if (command == "About") {
        ShowAboutWindow(this);
    } else {
        RunCommand(command);
    }
}

// ---------------------------------------------------------------------------------------
// Status bar

void MDIMain::ShowStopButton(std::function<void()> stop) {
    stop_ = std::move(stop);
    stopButton_->setText(ToQ(Str(2568)));
    stopButton_->setToolTip(ToQ(Str(2570)));
    stopButton_->setVisible(bool(stop_));
}

void MDIMain::ShowStatusText(const std::string& text, int32_t mode) {
    lblStatusText_->setText(ToQ(text));
    picStatusText_->setVisible(mode == 1);
}

void MDIMain::ShowProgress(bool visible, int32_t percent) {
    progressBar_->setValue(std::clamp(percent, 0, 100));
    progressBar_->setVisible(visible);
}

std::string MDIMain::StatusText() const {
    return FromQ(lblStatusText_->text());
}
bool MDIMain::StatusIconVisible() const {
    return !picStatusText_->isHidden();
}
bool MDIMain::ProgressVisible() const {
    return !progressBar_->isHidden();
}
int32_t MDIMain::ProgressValue() const {
    return progressBar_->value();
}

// ---------------------------------------------------------------------------------------
// Popup menus

void MDIMain::ShowPopup(QMenu* menu) {
    if (showPopups_) menu->popup(QCursor::pos());
}

void MDIMain::EditPopup_Click() {
    std::string kind = PopupSourceKind;
    Item("mnuPopupEditPaste")->setVisible(kind != "Picture" && kind != "COGraph");
    ShowPopup(Menu("mnuPopupEdit"));
}

void MDIMain::NodePopup_Click() {
    Item("CapPopNode")->setText(ToQ(PopupNodeName));
    for (const char* item : {"mnuPopEN", "mnuPopRN", "mnuPopMN"}) Item(item)->setEnabled(HasCommand(item));
    ShowPopup(Menu("NodePop"));
}

void MDIMain::LinkPopup_Click() {
    Item("CapPopLink")->setText(ToQ(PopupLinkName));
    for (const char* item : {"mnuPopEL", "mnuPopRL"}) Item(item)->setEnabled(HasCommand(item));
    ShowPopup(Menu("LinkPop"));
}

void MDIMain::NodePopupOut_Click() {
    Item("CapPopNodeOut")->setText(ToQ(PopupNodeName));
    Item("mnuPopNodeInfo")->setEnabled(HasCommand("mnuPopNodeInfo"));
    Item("mnuPopNodeChart")->setEnabled(bool(WindowFactories().graph));
    Item("mnuPopNodeRap")->setEnabled(bool(WindowFactories().table));
    ShowPopup(Menu("NodePopOut"));
}

void MDIMain::LinkPopupOut_Click() {
    Item("CapPopLinkOut")->setText(ToQ(PopupLinkName));
    Item("mnuPopLinkInfo")->setEnabled(HasCommand("mnuPopLinkInfo"));
    Item("mnuPopLinkChart")->setEnabled(bool(WindowFactories().graph));
    Item("mnuPopLinkRap")->setEnabled(bool(WindowFactories().table));
    ShowPopup(Menu("LinkPopOut"));
}

void MDIMain::mnuPopNodeChartPar_Click(int index) {
    if (index < 0 || index > 7 || kNodeChartPars[index].id == 0) return;
    std::string name =
        NodeNames.InRange(HighlightNodeIndex) ? CleanString(NodeNames[HighlightNodeIndex], false) : "";
    // The element joins the selection only to build the graph and leaves it afterwards,
    // also when the user had selected it before.
    if (!name.empty() && !SelectedNodes.Exists(name)) SelectedNodes.Add(name, name);
    NodeGraphParameter = kNodeChartPars[index].parameter;
    GraphKind = 3;
    OpenChartWindow(0, 0, 0, 0);
    if (SelectedNodes.Exists(name)) SelectedNodes.Remove(name);
}

void MDIMain::mnuPopLinkChartPar_Click(int index) {
    if (index < 0 || index > 2) return;
    std::string name =
        LinkNames.InRange(HighlightLinkIndex) ? CleanString(LinkNames[HighlightLinkIndex], false) : "";
    if (!name.empty() && !SelectedLinks.Exists(name)) SelectedLinks.Add(name, name);
    LinkGraphParameter = kLinkChartPars[index].parameter;
    GraphKind = 4;
    OpenChartWindow(0, 0, 0, 0);
    if (SelectedLinks.Exists(name)) SelectedLinks.Remove(name);
}

void MDIMain::mnuPopupEditCopy_Click() {
    if (!PopupSourceForm) return;
    try {
        const std::string& kind = PopupSourceKind;
        if (kind == "Picture") {
            Clipboard().Clear();
            if (auto* picture = PopupSourceForm->findChild<QWidget*>("picGraph"))
                Clipboard().SetImage(FromQImage(picture->grab().toImage()));
        } else if (kind == "COGraph") {
            if (auto* chart = PopupSourceForm->findChild<ChartControl*>("Graph1")) chart->CopyToClipboard();
        } else if (kind == "Grid" || kind == "Grid1" || kind == "Grid2") {
            if (auto* grid = dynamic_cast<SpreadGrid*>(PopupSourceForm->focusWidget())) grid->ClipboardCopy();
        }
    } catch (const std::exception&) {
        // Copying is best effort: a failure leaves the clipboard as it is.
    }
}

void MDIMain::mnuPopupEditPaste_Click() {
    if (!PopupSourceForm) return;
    try {
        const std::string& kind = PopupSourceKind;
        if (kind == "Grid" || kind == "Grid1" || kind == "Grid2")
            if (auto* grid = dynamic_cast<SpreadGrid*>(PopupSourceForm->focusWidget()))
                grid->ClipboardPaste();
    } catch (const std::exception&) {
        // An empty clipboard or a grid that refuses the block changes nothing.
    }
}

// ---------------------------------------------------------------------------------------
// Time bar

void MDIMain::SetTimeBar(int32_t maximum, bool visible) {
    QSignalBlocker block(timeScroll_);
    timeScroll_->setRange(0, std::max(0, maximum));
    timeScroll_->setValue(0);
    shownStep_ = 0;
    picTimeScroll_->setVisible(visible);
}

void MDIMain::TimeScroll_Change() {
    int32_t value = timeScroll_->value();
    // A step a message box's events deliver while the last one is told is not taken.
    if (checkingStep_) return;
    if (Shell().stepUnreadable) {
        const std::string unreadable = Shell().stepUnreadable(value);
        if (!unreadable.empty()) {
            // The bar stops: an arrow held down (whose release the message box would take)
            // repeats no more, and every view stays at the step it shows.
            checkingStep_ = true;
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(), QPointF(), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(timeScroll_, &release);
            {
                QSignalBlocker block(timeScroll_);
                timeScroll_->setValue(shownStep_);
            }
            SetCurrentStep(shownStep_);
            MsgBox(unreadable, vbExclamation, AppObject().Name);
            checkingStep_ = false;
            return;
        }
    }
    shownStep_ = value;
    SetCurrentStep(value);
    QMdiSubWindow* active = mdiArea_->activeSubWindow();
    QWidget* child = active ? active->widget() : nullptr;
    bool tableActive = child && child->objectName() == "frmTable";
    if (tableActive) {
        QMetaObject::invokeMethod(child, "TimeChange");
        QMetaObject::invokeMethod(child, "Refresh");
    } else if (child && child->objectName() == "GraphForm" && child->property("GraphSort").toInt() == 7) {
        // A pump or hydrant curve follows the operating point of the new step.
        int32_t curve = LinkCurveNumbers.InRange(CurrentLinkIndex) ? LinkCurveNumbers[CurrentLinkIndex] : 0;
        QMetaObject::invokeMethod(child, "InitPumpCurve2", Q_ARG(int, curve));
        QMetaObject::invokeMethod(child, "Refresh");
    }
    ReadStepValues(value);
    if (AppObject().Status != 0 && child && !tableActive && Shell().drawMap) Shell().drawMap();
}

void MDIMain::TimeScroll_Scroll() {
    SetCurrentStep(timeScroll_->sliderPosition());
    DoEvents();
}

void MDIMain::lblTime_DblClick() {
    std::string answer;
    if (!Ui().InputBox(Str(845), Str(843), answer) || answer.empty()) return;
    if (!Shell().askTimeStep) return;
    float t = Shell().askTimeStep(answer);
    timeScroll_->setValue(TimeBarValueForTime(t, timeScroll_->minimum(), timeScroll_->maximum()));
}

bool MDIMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblTime_ && event->type() == QEvent::MouseButtonDblClick) {
        lblTime_DblClick();
        return true;
    }
    // Ctrl+F4 closes the active child window, as the Window menu's convention has it. Not
    // every platform's key scheme gives the child's own Close that key (X11 gives it
    // Ctrl+W), so the key that reaches a widget of this window unclaimed closes it here.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (key->key() == Qt::Key_F4 && key->modifiers() == Qt::ControlModifier && widget &&
            widget->window() == this && mdiArea_->activeSubWindow()) {
            mdiArea_->closeActiveSubWindow();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace pelmo
