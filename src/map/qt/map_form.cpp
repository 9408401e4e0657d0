// The map window's making and loading: its child controls wired to its handlers, the
// quantities, limits and legends of the project or results put in place as it loads, its
// caption, the focus, and the window opened and closed for the model.
#include "map/qt/map_form.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>

#include "calc/results_readers.h"
#include "calc/results_times.h"
#include "map/draw_faults.h"
#include "map/map_logic.h"
#include "map/map_state.h"
#include "map/qt/map_edit_session.h"
#include "map/qt/map_form_shared.h"
#include "mapedit/map_interaction.h"
#include "model/app_objects.h"
#include "model/fixed_string.h"
#include "model/model_state.h"
#include "model/qt/window_utils.h"
#include "model/ranges.h"
#include "platform/qt/qtext.h"
#include "platform/qt/units.h"
#include "resources/string_table.h"
#include "shell/main_logic.h"
#include "shell/project_commands.h"
#include "shell/qt/mdi_main.h"

namespace pelmo {

namespace {

QPointer<MapForm> theMapForm;

int KeyCodeOf(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 0x41 + (key - Qt::Key_A);
    switch (key) {
        case Qt::Key_Insert:
            return 0x2D;
        case Qt::Key_Escape:
            return 0x1B;
        case Qt::Key_Alt:
            return 0x12;
        case Qt::Key_Shift:
            return 0x10;
        case Qt::Key_Control:
            return 0x11;
        default:
            return 0;
    }
}

// The stored limits of the project are put in use before the legends renew themselves,
// so that a quantity without stored limits takes the automatic ones instead of zeros.
void PutStoredLimitsInUse() {
    if (!ResetLegendLimits) return;
    for (int32_t k = 1; k <= 9; ++k) {
        for (int32_t q = 1; q <= 14; ++q) NodeClassLimits(k, q) = NodeScaleLimits(k, q);
        for (int32_t q = 1; q <= 7; ++q) LinkClassLimits(k, q) = LinkScaleLimits(k, q);
    }
    ResetLegendLimits = false;
}

}  // namespace

MapForm* TheMapForm() {
    return theMapForm.data();
}

void PlaceRightAsHighAsTheMap(QWidget& window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect s = screen->availableGeometry();
    const MapForm* map = TheMapForm();
    const int mapHeight = map ? map->height() : window.height();
    const int top =
        std::clamp(s.bottom() + 1 - mapHeight, s.top(), std::max(s.top(), s.bottom() + 1 - window.height()));
    window.move(s.right() + 1 - window.width(), top);
}

// ---------------------------------------------------------------------------------------
// The window

MapForm::MapForm(QWidget* parent) : QWidget(parent) {
    setObjectName("MapForm");
    setAttribute(Qt::WA_DeleteOnClose);
    Splitter1 = new Splitter(this);
    Splitter1->resize(8, 100);
    Map = new PictureBox(this, Qt::StrongFocus);
    Map->setObjectName("Map");
    Map->Paint = [this](QPainter& p) {
        // The temporary figures (markers, zoom box, rubber line) lie over the map image.
        if (Edit && !Edit->Controller().Overlay().Figures().empty())
            p.drawImage(0, 0, Edit->VisibleImage());
        else
            p.drawImage(0, 0, Imap);
    };
    Map->MouseDown = [this](QMouseEvent* e) { Map_MouseDown(e->button(), e->modifiers(), e->position()); };
    Map->MouseMove = [this](QMouseEvent* e) { Map_MouseMove(e->position(), e->modifiers()); };
    Map->MouseUp = [this](QMouseEvent* e) { Map_MouseUp(e->button(), e->position()); };
    Map->KeyDown = [this](QKeyEvent* e) { Form_KeyDown(KeyCodeOf(e->key()), ShiftOf(e->modifiers())); };
    Map->KeyUp = [this](QKeyEvent*) { Form_KeyUp(); };
    Map->LostFocus = [this] { Map_LostFocus(); };
    qApp->installEventFilter(this);
    MapHScroll = new QScrollBar(Qt::Horizontal, this);
    MapHScroll->setObjectName("MapHScroll");
    MapVScroll = new QScrollBar(Qt::Vertical, this);
    MapVScroll->setObjectName("MapVScroll");
    for (QScrollBar* bar : {MapHScroll, MapVScroll}) {
        bar->setRange(0, 1000);
        bar->setPageStep(100);
        bar->setSingleStep(10);
    }
    for (int i = 0; i < 2; ++i) LegendBoxes[std::size_t(i)] = new LegendBox(this, i, Map);
    ClipButton = new QPushButton(this);
    ClipButton->setObjectName("ClipButton");
    ClipButton->hide();
    PrintButton = new QPushButton(this);
    PrintButton->setObjectName("PrintButton");
    PrintButton->hide();
    connect(ClipButton, &QPushButton::clicked, this, [this] { Clipbutton_Click(); });
    connect(PrintButton, &QPushButton::clicked, this, [this] { PrintButton_Click(*this); });
    connect(MapHScroll, &QScrollBar::valueChanged, this, [this] { MapHScroll_Change(); });
    connect(MapVScroll, &QScrollBar::valueChanged, this, [this] { MapVScroll_Change(); });
    Splitter1->OptionChanged = [this](int i) { Splitter1_OptionChanged(i); };
    Splitter1->Resized = [this](bool flag) { Splitter1_Resize(flag); };
    Edit = std::make_unique<MapEditSession>(*this);
    Imap = QImage(1, 1, QImage::Format_RGB32);
    Imap.fill(Qt::white);
}

MapForm::~MapForm() {
    if (theMapForm == this) theMapForm = nullptr;
}

void MapForm::ComputeSymbolSizes() {
    const double h = ScreenHeightTwips() / TwipsPerPixelY();
    Renderer.SetSymbolSizes(ComputeSymbolPixelSizes(float(h)));
}

void MapForm::Form_Load() {
    Splitter1->Hide();
    SetMapCaption();
    clsPelmo& app = AppObject();
    MDIMain* main = MainWindow();
    if (main) {
        main->SetTimeBar(TimeScrollMaximum(), app.Status == 2 && SimulationDuration > 0);
        if (main->lblCoordinates()) main->lblCoordinates()->show();
    }
    // The step the bar shows now (its start) before any values are read: results opened
    // again after a move of the bar would otherwise be read and drawn at the old step.
    SetCurrentStep(main ? main->TimeScroll()->value() : 0);
    DrawnStep = -1;
    SetTxtParams();
    EnsureMapTables();
    if (app.Status == 2) {
        DrawStep([] { LoadFlowDirections(0); });
        CurrentNodeIndex = CurrentLinkIndex = 1;
    }
    PutStoredLimitsInUse();
    if (app.Status != 1)
        LoadResultsChoices();
    else
        LoadProjectChoices();
    // The limits that colour the map, whether a legend shows them or not.
    UseAutoLimitsWhereEmpty();
    View.zoomState = 0;
    LayoutReady = false;
    ComputeSymbolSizes();
    for (int32_t s = 0; s <= 3; ++s) {
        SchemeForeColors(s) = s == 0 ? 0xFFFFFF : 0;
        SchemeMarkerColors(s) = SchemeForeColors(s);
    }
    if (SchemeNoClassColors.UBound() < 3) SchemeNoClassColors.ReDim(0, 3);
    for (int32_t s = 0; s <= 3; ++s) SchemeNoClassColors(s) = s <= 1 ? 0xC0C0C0 : 0x808080;
    if (MapXMax < MapXMin) UpdateNodeExtents();
    View.Reset(MapXMin, MapXMax, MapYMin, MapYMax);
    if (LinkMapLengths.UBound() < LinkCount) LinkMapLengths.ReDimPreserve(1, LinkCount);
    LayoutReady = true;
    ClearAnnotationOptions();
    LinkInfoFlags.ReDim(1, LinkCount);
    NodeInfoFlags.ReDim(1, NodeCount);
    FillLinkParamValues();
    if (app.Status == 1) SimulationDuration = 0;
    FullRedrawNeeded = true;
    LegendBoxes[0]->setVisible(LegendChecked(0) && NodeMapParameter != 0);
    LegendBoxes[1]->setVisible(LegendChecked(1) && LinkMapParameter != 0);
    SelectedNodes = KeyedCollection<std::string>();
    SelectedLinks = KeyedCollection<std::string>();
    Renderer.DataLinks.clear();
    Renderer.DataNodes.clear();
    if (ProjectDialogs().showToolbars) ProjectDialogs().showToolbars();
}

void MapForm::LoadResultsChoices() {
    NodeParamChoice = NodeOutputParam;
    LinkParamChoice = LinkOutputParam;
    MapQualityParameter();
    InitMapParameter();
    LegendNode();
    if (NodeParamChoice == 8) {
        LegendBoxes[0]->hide();
        SetLegendChecked(0, false);
    }
    if (LinkParamChoice != 13 && LinkParamChoice < 21) {
        LegendLink();
    } else {
        LegendBoxes[1]->hide();
        SetLegendChecked(1, false);
    }
    if (NodeMapParameter != 15) NodeMapValues.ReDim(1, NodeCount);
    LinkMapValues.ReDim(1, LinkCount);
    // As the time bar reads them: wall roughness from the element section, reverse
    // flows from the scan.
    if (AppObject().Status == 2) ReadStepValues(CurrentStep);
    DrawStep([] { ReadLinkStatus(CurrentStep, LinkStatus); });
}

void MapForm::LoadProjectChoices() {
    // Stored choices of results (the output choices stored for the input map too) have
    // nothing to show in a project: they become what it can show.
    NodeParamChoice = NodeInputParam;
    LinkParamChoice = LinkInputParam;
    ProjectMapChoices(NodeParamChoice, LinkParamChoice);
    InitMapParameter();
    LinkMapValues.ReDim(1, LinkCount);
    for (int32_t k = 1; k <= LinkCount; ++k) LinkMapValues(k) = LinkDiameters(k);
    // The editors of the project's files as the menus' own rules offer them, at once (a
    // shortcut reaches an item before its menu was opened).
    if (MDIMain* main = MainWindow()) main->RenewMenuState();
    if (LegendChecked(0)) LegendNode();
    if (LegendChecked(1)) LegendLink();
}

void MapForm::SetMapCaption() {
    clsPelmo& app = AppObject();
    const bool project = app.Status == 1;
    const std::string file = project ? app.Files().PROfile : app.Files().OUTfile;
    std::string name =
        file.substr(file.find_last_of("\\/") == std::string::npos ? 0 : file.find_last_of("\\/") + 1);
    name = TrimBlanks(name);
    std::string caption = Str(1289) + " " + name + " (" + Str(project ? 21 : 1447) + ")";
    // Results over a period: the time whose colours the picture shows. The map is not drawn
    // again while a table window follows the time bar, and its picture must not pass for the
    // time the bar shows.
    if (app.Status == 2 && SimulationDuration > 0 && DrawnStep >= 0)
        caption += " - " + FormatStepTimeLabel(DrawnStep);
    setWindowTitle(ToQ(caption));
    if (parentWidget()) parentWidget()->setWindowTitle(ToQ(caption));
}

void MapForm::ShowArmedPointer() {
    if (!Edit || !Map || MapModes().PanActive) return;
    if (HandCursorShown)
        Map->setCursor(Qt::OpenHandCursor);
    else
        Edit->SetPointer(Edit->Controller().ArmedPointer());
}

void MapForm::focusInEvent(QFocusEvent*) {
    if (AppObject().Status == 2 && CurrentStep != StepAtFocusLoss) DrawMap();
}

void MapForm::focusOutEvent(QFocusEvent*) {
    if (AppObject().Status == 2) StepAtFocusLoss = CurrentStep;
}

bool MapForm::eventFilter(QObject* watched, QEvent* event) {
    // The Alt key shows the hand over the map wherever the keyboard focus is: an Alt press on
    // the map pans though its picture has not taken the focus.
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched != Map && Map &&
        Map->underMouse() && !QApplication::activeModalWidget()) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->key() == Qt::Key_Alt && !key->isAutoRepeat()) {
            if (type == QEvent::KeyPress)
                Form_KeyDown(KeyCodeOf(key->key()), ShiftOf(key->modifiers()));
            else
                Form_KeyUp();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Opening and closing for the model

void ShowMapWindow() {
    MDIMain* main = MainWindow();
    if (!main) return;
    MapForm* form = theMapForm.data();
    QMdiSubWindow* sub = nullptr;
    if (!form) {
        form = new MapForm;
        theMapForm = form;
        sub = main->MdiArea()->addSubWindow(form);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setObjectName("MapFormWindow");
        // A change of time step made while another window was active shows on return.
        QObject::connect(main->MdiArea(), &QMdiArea::subWindowActivated, form,
                         [form, sub](QMdiSubWindow* active) {
                             if (AppObject().Status != 2) return;
                             if (active == sub && CurrentStep != form->StepAtFocusLoss)
                                 form->DrawMap();
                             else if (active != sub)
                                 form->StepAtFocusLoss = CurrentStep;
                         });
    } else {
        sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    }
    form->Form_Load();
    if (sub) {
        sub->setGeometry(QRect(QPoint(0, 0), main->MdiArea()->viewport()->size()));
        sub->show();
        // Active, also after a command that disabled the main window while it opened the map
        // (File > Open): the time bar redraws only the active map.
        ActivateSubWindow(sub);
    }
    form->show();
    form->Map->setFocus();
    // Asked while disabled, the focus is lost: without it Ctrl+F would wait for a click.
    form->FocusWhenEnabled = !form->Map->isEnabled();
}

void MapForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::EnabledChange || !FocusWhenEnabled || !Map->isEnabled()) return;
    FocusWhenEnabled = false;
    // Only where nothing else in the main window took the keyboard meanwhile.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != window()) Map->setFocus();
}

void CloseMapWindow() {
    MapForm* form = theMapForm.data();
    if (!form) return;
    form->ClosingByModel = true;
    theMapForm = nullptr;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) {
        sub->close();
    } else {
        form->close();
    }
}

}  // namespace pelmo
