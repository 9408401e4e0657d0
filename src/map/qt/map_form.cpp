#include "map/qt/map_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <algorithm>
#include <cmath>

#include "calc/results_readers.h"
#include "files/model_text.h"
#include "files/project.h"
#include "files/project_settings.h"
#include "files/section_io.h"
#include "map/draw_faults.h"
#include "map/legend_logic.h"
#include "map/map_logic.h"
#include "map/map_state.h"
#include "map/qt/draw_target.h"
#include "map/qt/magnifier_form.h"
#include "map/qt/map_dialogs.h"
#include "map/qt/map_edit_session.h"
#include "map/qt/map_macro_dialogs.h"
#include "map/qt/map_print.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/local_cfg.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/qt/window_utils.h"
#include "model/ranges.h"
#include "platform/clipboard.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/qt/units.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/main_logic.h"
#include "shell/project_commands.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {

QPointer<MapForm> theMapForm;

constexpr double kTwips = 15.0;  // twips per pixel: the window's layout is measured in twips

QAction* MainItem(const char* name) {
    MDIMain* main = MainWindow();
    return main ? main->Item(name) : nullptr;
}

int32_t SchemeBack() {
    return SchemeBackColors.InRange(MapColorScheme) ? SchemeBackColors(MapColorScheme) : 0xFFFFFF;
}

int32_t SchemeFore() {
    return SchemeForeColors.InRange(MapColorScheme) ? SchemeForeColors(MapColorScheme) : 0;
}

// The node symbols' and link lines' places in the legend boxes (twips), swatch 0 at the bottom.
constexpr int kNodeSymbolTop[10] = {1761, 1592, 1423, 1254, 1085, 916, 747, 578, 409, 240};
constexpr int kLinkSymbolY[10] = {1811, 1642, 1473, 1304, 1135, 966, 797, 628, 480, 290};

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
// Picture boxes

PictureBox::PictureBox(QWidget* parent, Qt::FocusPolicy focus) : QWidget(parent) {
    setFocusPolicy(focus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void PictureBox::paintEvent(QPaintEvent*) {
    // A repaint only copies the stored image.
    if (width() < 1 || height() < 1 || !Paint) return;
    QPainter p(this);
    Paint(p);
}

void PictureBox::mousePressEvent(QMouseEvent* e) {
    setFocus();
    if (MouseDown) MouseDown(e);
}

void PictureBox::mouseMoveEvent(QMouseEvent* e) {
    if (MouseMove) MouseMove(e);
}

void PictureBox::mouseReleaseEvent(QMouseEvent* e) {
    if (MouseUp) MouseUp(e);
}

void PictureBox::keyPressEvent(QKeyEvent* e) {
    if (KeyDown) KeyDown(e);
}

void PictureBox::keyReleaseEvent(QKeyEvent* e) {
    if (KeyUp) KeyUp(e);
}

void PictureBox::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    if (LostFocus) LostFocus();
}

namespace {
int ShiftOf(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) + (m & Qt::ControlModifier ? 2 : 0) +
           (m & Qt::AltModifier ? 4 : 0);
}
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
}  // namespace

// ---------------------------------------------------------------------------------------
// Legend boxes

LegendBox::LegendBox(MapForm* form, int index, QWidget* parent)
    : QWidget(parent), form_(form), index_(index) {
    setObjectName(QString("LegendBox%1").arg(index));
    resize(int(1200 / kTwips), int(2055 / kTwips));
    move(int(120 / kTwips), int((index == 0 ? 120 : 2280) / kTwips));
}

void LegendBox::paintEvent(QPaintEvent*) {
    form_->PaintLegend(index_, this);
}

void LegendBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    dragging_ = true;
    grab_ = e->position().toPoint();
    form_->LegendDragOffsetX = grab_.x() * kTwips * form_->View.unitsPerTwipX;
    form_->LegendDragOffsetY = grab_.y() * kTwips * form_->View.unitsPerTwipY;
}

void LegendBox::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_) return;
    // The grabbed point follows the pointer; no bound is applied.
    move(mapToParent(e->position().toPoint()) - grab_);
}

void LegendBox::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        dragging_ = false;
    } else if (e->button() == Qt::RightButton) {
        if (index_ == 0)
            form_->ColorsNode();
        else
            form_->ColorsLink();
    }
}

void LegendBox::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    hide();
    if (QAction* item = MainItem(index_ == 0 ? "mnuViewLegendNode" : "mnuViewLegendLink"))
        item->setChecked(false);
}

// ---------------------------------------------------------------------------------------
// Side panel

Splitter::Splitter(QWidget* parent) : QWidget(parent) {
    setObjectName("Splitter1");
    setAutoFillBackground(true);
    fraShow_ = new QWidget(this);
    fraShow_->setObjectName("fraShow");
    const int tops[5] = {240, 600, 1080, 1440, 1920};
    for (int i = 0; i < 5; ++i) {
        auto* box = new QCheckBox(fraShow_);
        box->setObjectName(QString("chkShowElement%1").arg(i));
        box->setGeometry(int(120 / kTwips), int(tops[i] / kTwips), 150, int(255 / kTwips));
        connect(box, &QCheckBox::clicked, this, [this, i] {
            if (OptionChanged) OptionChanged(i);
        });
        chkShowElement[i] = box;
    }
    fraShow_->resize(170, int(2300 / kTwips));
    values_[0] = float(NodeSymbolSize);
    values_[2] = float(LinkLineWidth);
    values_[4] = float(LinkSymbolSize);
    chkShowElement[0]->setChecked(NodeSymbolSize > 0);
    chkShowElement[2]->setChecked(LinkLineWidth > 0);
    chkShowElement[4]->setChecked(LinkSymbolSize > 0);
    chkShowElement[1]->setChecked(ShowDemandNodes);
    chkShowElement[3]->setChecked(MapOptionFlags(34) > 0);
    ChangeLanguage();
    setCursor(Qt::ArrowCursor);
    setMouseTracking(true);
}

void Splitter::SetCaption(const QString& text) {
    caption_ = text;
    update();
}

bool Splitter::IsChecked(int index) const {
    return index >= 0 && index < 5 && chkShowElement[index]->isChecked();
}

float Splitter::Value(int index) const {
    return index >= 0 && index < 5 ? values_[index] : 0;
}

void Splitter::SetValue(int index, float value) {
    if (index >= 0 && index < 5) values_[index] = value;
}

void Splitter::ChangeLanguage() {
    SetCaption(ToQ(Str(2121)));
    const int32_t ids[5] = {38, 2148, 284, 2149, 993};
    for (int i = 0; i < 5; ++i) chkShowElement[i]->setText(ToQ(Str(ids[i])));
}

void Splitter::Hide() {
    if (width() > 8) {
        resize(8, height());
        if (Resized) Resized(true);
    }
}

int Splitter::DragWidth(int n, int m) {
    if (n < 42) return 7;
    if (n > m - 150) return n > m - 56 ? m - 7 : m - 150;
    return n;
}

void Splitter::resizeEvent(QResizeEvent*) {
    const int w = width();
    const bool content = w > 7;
    fraShow_->setVisible(content);
    if (content) fraShow_->setGeometry(4, 26, std::max(1, w - 7 - 8), fraShow_->height());
    if (Resized) Resized(false);
}

void Splitter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width(), h = height();
    if (w > 7) {
        // The title strip: the caption in white bold 8 point on the title-bar colour.
        const QRect title(2, 2, w - 7 - 2, 20);
        p.fillRect(title, palette().color(QPalette::Highlight));
        QFont font = p.font();
        font.setPointSizeF(8);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(title.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, caption_);
    }
    // The bar with its grip.
    const int x = w - 7;
    p.fillRect(x, 0, 7, h, QColor(244, 244, 239));
    p.setPen(QColor(129, 126, 115));
    p.drawLine(w - 1, 0, w - 1, h);
    p.setPen(QColor(220, 217, 200));
    p.drawLine(w - 2, 0, w - 2, h);
    const int x0 = x + 2, y0 = h / 2 - 11;
    p.drawRect(x0, y0, 4, 24);
    for (int k = 1; k <= 7; ++k) {
        p.setPen(QColor(132, 130, 120));
        p.drawRect(x0 + 1, y0 - 1 + 3 * k, 1, 1);
        p.setPen(QColor(244, 244, 239));
        p.drawPoint(x0 + 1, y0 - 1 + 3 * k);
    }
    p.setPen(QColor(132, 130, 120));
    p.drawLine(x0, y0 + 23, x0 + 3, y0 + 23);
}

void Splitter::mousePressEvent(QMouseEvent* e) {
    if (OnBar(e->position().toPoint())) setCursor(Qt::SplitHCursor);
}

void Splitter::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    setCursor(OnBar(p) || dragging_ ? Qt::SplitHCursor : Qt::ArrowCursor);
    if (!(e->buttons() & Qt::LeftButton) || (!dragging_ && !OnBar(p))) return;
    dragging_ = true;
    const int m = parentWidget() ? parentWidget()->width() : 1000;
    const int n = DragWidth(p.x(), m);
    if (n > 0) resize(n, height());
}

void Splitter::mouseReleaseEvent(QMouseEvent*) {
    if (!dragging_) return;
    dragging_ = false;
    setCursor(Qt::ArrowCursor);
    if (Resized) Resized(true);
}

void Splitter::mouseDoubleClickEvent(QMouseEvent* e) {
    if (OnBar(e->position().toPoint())) Hide();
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
    Map->MouseMove = [this](QMouseEvent* e) { Map_MouseMove(e->position()); };
    Map->MouseUp = [this](QMouseEvent* e) { Map_MouseUp(e->button(), e->position()); };
    Map->KeyDown = [this](QKeyEvent* e) { Form_KeyDown(KeyCodeOf(e->key()), ShiftOf(e->modifiers())); };
    Map->KeyUp = [this](QKeyEvent*) { Form_KeyUp(); };
    Map->LostFocus = [this] { Map_LostFocus(); };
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

bool MapForm::LegendChecked(int index) const {
    const QAction* item = MainItem(index == 0 ? "mnuViewLegendNode" : "mnuViewLegendLink");
    return item && item->isChecked();
}

void MapForm::SetLegendChecked(int index, bool checked) {
    if (QAction* item = MainItem(index == 0 ? "mnuViewLegendNode" : "mnuViewLegendLink"))
        item->setChecked(checked);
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
        for (const char* item : {"mnuPopNodeChartPar6", "mnuPopNodeChartPar7"})
            if (QAction* a = main->Item(item)) a->setVisible(app.Settings().Qualflag != 0);
    }
    SetTxtParams();
    EnsureMapTables();
    if (app.Status == 2) {
        DrawStep([] { LoadFlowDirections(0); });
        CurrentNodeIndex = CurrentLinkIndex = 1;
    }
    // The stored limits of the project are put in use before the legends renew themselves,
    // so that a quantity without stored limits takes the automatic ones instead of zeros.
    if (ResetLegendLimits) {
        for (int32_t k = 1; k <= 9; ++k) {
            for (int32_t q = 1; q <= 14; ++q) NodeClassLimits(k, q) = NodeScaleLimits(k, q);
            for (int32_t q = 1; q <= 7; ++q) LinkClassLimits(k, q) = LinkScaleLimits(k, q);
        }
        ResetLegendLimits = false;
    }
    if (app.Status != 1) {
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
        if (app.Status == 2) ReadStepValues(CurrentStep);
        DrawStep([] { ReadLinkStatus(CurrentStep, LinkStatus); });
    } else {
        // Stored choices of results (the output choices stored for the input map too) have
        // nothing to show in a project: they become what it can show.
        NodeParamChoice = NodeInputParam;
        LinkParamChoice = LinkInputParam;
        ProjectMapChoices(NodeParamChoice, LinkParamChoice);
        InitMapParameter();
        LinkMapValues.ReDim(1, LinkCount);
        for (int32_t k = 1; k <= LinkCount; ++k) LinkMapValues(k) = LinkDiameters(k);
        if (main) {
            auto enable = [main](const char* item, bool on) {
                if (QAction* a = main->Item(item)) a->setEnabled(on);
            };
            enable("mnuEditDemand", PatFileLoaded);
            enable("mnuEditControls", ControlsLoaded);
            enable("mnuEditContour", ConFileLoaded);
            enable("mnuViewContour", ConFileLoaded);
            // A water-quality file refused at the open keeps its editors offered, to say so.
            const bool wqiRefused = SectionFileNotRead(SectionKind::kWqi);
            enable("mnuEditQualOptions", WqiFileLoaded || wqiRefused);
            enable("mnuEditConcPatterns", (app.Settings().Qualflag == 1 && WqiFileLoaded) || wqiRefused);
        }
        if (LegendChecked(0)) LegendNode();
        if (LegendChecked(1)) LegendLink();
    }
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
    SetCurrentStep(main ? main->TimeScroll()->value() : 0);
    FullRedrawNeeded = true;
    LegendBoxes[0]->setVisible(LegendChecked(0) && NodeMapParameter != 0);
    LegendBoxes[1]->setVisible(LegendChecked(1) && LinkMapParameter != 0);
    SelectedNodes = KeyedCollection<std::string>();
    SelectedLinks = KeyedCollection<std::string>();
    Renderer.DataLinks.clear();
    Renderer.DataNodes.clear();
    if (ProjectDialogs().showToolbars) ProjectDialogs().showToolbars();
}

void MapForm::SetMapCaption() {
    clsPelmo& app = AppObject();
    const bool project = app.Status == 1;
    const std::string file = project ? app.Files().PROfile : app.Files().OUTfile;
    std::string name =
        file.substr(file.find_last_of("\\/") == std::string::npos ? 0 : file.find_last_of("\\/") + 1);
    name = TrimBlanks(name);
    const std::string caption = Str(1289) + " " + name + " (" + Str(project ? 21 : 1447) + ")";
    setWindowTitle(ToQ(caption));
    if (parentWidget()) parentWidget()->setWindowTitle(ToQ(caption));
}

// ---------------------------------------------------------------------------------------
// Layout and view

void MapForm::resizeEvent(QResizeEvent*) {
    Form_Resize();
}

void MapForm::Form_Resize() {
    MDIMain* main = MainWindow();
    if (main && main->MdiArea()->activeSubWindow() && main->MdiArea()->activeSubWindow()->widget() != this &&
        !SplitterResizing)
        return;
    // The panel's own resize calls back here: that call has nothing left to do.
    if (inResize_) return;
    inResize_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{inResize_};
    const int sw = MapVScroll->sizeHint().width(), sh = MapHScroll->sizeHint().height();
    if (Splitter1->height() != height()) Splitter1->resize(Splitter1->width(), height());
    const int w = width() - sw - Splitter1->width(), h = height() - sh;
    const bool minimized = parentWidget() && parentWidget()->isMinimized();
    if (w * kTwips < 100 || h * kTwips < 100 || minimized || !LayoutReady) {
        for (QWidget* c : {static_cast<QWidget*>(Map), static_cast<QWidget*>(MapHScroll),
                           static_cast<QWidget*>(MapVScroll)})
            c->hide();
        return;
    }
    for (int i = 0; i < 2; ++i) {
        if (laidOut_ && Map->width() > 1 && Map->height() > 1) {
            LegendPosX[std::size_t(i)] = double(LegendBoxes[std::size_t(i)]->x()) / Map->width();
            LegendPosY[std::size_t(i)] = double(LegendBoxes[std::size_t(i)]->y()) / Map->height();
        }
    }
    Map->setGeometry(Splitter1->width(), 0, std::max(w, 1), std::max(h, 1));
    MapVScroll->setGeometry(Map->x() + Map->width(), 0, sw, Map->height());
    MapHScroll->setGeometry(Splitter1->width(), Map->height(), Map->width(), sh);
    if (!SplitterResizing && AppObject().Status != 0) {
        for (int i = 0; i < 2; ++i) {
            LegendBox* box = LegendBoxes[std::size_t(i)];
            if (laidOut_) {
                int left = int(Map->width() * LegendPosX[std::size_t(i)]);
                if (left + box->width() > Map->width()) left = Map->width() - box->width();
                box->move(left, int(Map->height() * LegendPosY[std::size_t(i)]));
            }
        }
        laidOut_ = true;
        if (Imap.size() != Map->size()) Imap = QImage(Map->size(), QImage::Format_RGB32);
        SetMapScale();
        FullRedrawNeeded = true;
        DrawMap();
    }
    Map->show();
    LegendBoxes[0]->setVisible(LegendChecked(0) && NodeMapParameter != 0);
    LegendBoxes[1]->setVisible(LegendChecked(1) && LinkMapParameter != 0);
    MapHScroll->show();
    MapVScroll->show();
}

void MapForm::SetMapScale() {
    View.Fit(Map->width() * kTwips, Map->height() * kTwips, MapAspectRatio);
    ScrollEventsEnabled = false;
    const ScrollValues hs = View.HorizontalScroll(), vs = View.VerticalScroll();
    MapHScroll->setValue(hs.value);
    MapHScroll->setSingleStep(hs.smallChange);
    MapVScroll->setValue(vs.value);
    MapVScroll->setSingleStep(vs.smallChange);
    ScrollEventsEnabled = true;
}

void MapForm::UpdateScrollBars() {
    const bool enabled = ScrollEventsEnabled;
    ScrollEventsEnabled = false;
    DrawStep([this] {
        MapHScroll->setPageStep(View.HorizontalLargeChange(MapHScroll->maximum() - MapHScroll->minimum()));
    });
    DrawStep([this] {
        MapVScroll->setPageStep(View.VerticalLargeChange(MapVScroll->maximum() - MapVScroll->minimum()));
    });
    ScrollEventsEnabled = enabled;
}

void MapForm::MapHScroll_Change() {
    ScrollMap(true);
}

void MapForm::MapVScroll_Change() {
    ScrollMap(false);
}

void MapForm::ScrollMap(bool horizontal) {
    if (!ScrollEventsEnabled) return;
    ScrollEventsEnabled = false;
    if (horizontal)
        View.ScrollHorizontal(MapHScroll->value());
    else
        View.ScrollVertical(MapVScroll->value());
    FullRedrawNeeded = true;
    DrawMap();
    ScrollEventsEnabled = true;
}

void MapForm::ZoomToWindow() {
    const MapWindow& r = View.zoomRectangle;
    if (!View.ZoomTo(r.xmin, r.ymin, r.xmax, r.ymax)) return;
    SetMapScale();
    DrawMap();
    Edit->Controller().RestoreHighlights();
}

void MapForm::ZoomOut() {
    if (!View.ZoomBack()) return;
    SetMapScale();
    FullRedrawNeeded = true;
    DrawMap();
    Edit->Controller().RestoreHighlights();
}

void MapForm::ZoomAll() {
    View.Reset(MapXMin, MapXMax, MapYMin, MapYMax);
    SetMapScale();
    FullRedrawNeeded = true;
    DrawMap();
    Edit->Controller().RestoreHighlights();
    Map->unsetCursor();
}

void MapForm::StartZoomIn() {
    View.zoomState = 1;
    ZoomByGesture = false;
    Map->setCursor(Qt::SizeAllCursor);
    // "Fix corner of zoom window", or the area removal the box is for.
    Edit->Controller().ShowReadyOrArmedMode();
}

void MapForm::ZoomOnArea(double x1, double y1, double x2, double y2) {
    View.zoomRectangle = {x1, x2, y1, y2};
    SetMapScale();
    ZoomToWindow();
}

void MapForm::RightButton() {
    Edit->Controller().RightButton();
}

QPointF MapForm::PixelOf(double x, double y) const {
    const MapWindow& w = View.view;
    return QPointF((x - w.xmin) / (w.xmax - w.xmin) * Map->width(),
                   (w.ymax - y) / (w.ymax - w.ymin) * Map->height());
}

void MapForm::MapPointOf(const QPointF& p, double& x, double& y) const {
    const MapWindow& w = View.view;
    x = w.xmin + p.x() / std::max(1, Map->width()) * (w.xmax - w.xmin);
    y = w.ymax - p.y() / std::max(1, Map->height()) * (w.ymax - w.ymin);
}

namespace {
int32_t ButtonOf(Qt::MouseButton button) {
    return button == Qt::LeftButton ? 1 : button == Qt::RightButton ? 2 : button == Qt::MiddleButton ? 4 : 0;
}
}  // namespace

void MapForm::Map_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, const QPointF& p) {
    double x, y;
    MapPointOf(p, x, y);
    Edit->Controller().Map_MouseDown(ButtonOf(button), ShiftOf(mods), float(x), float(y));
    Panning = MapModes().PanActive;
}

void MapForm::Map_MouseMove(const QPointF& p) {
    // Shift and Ctrl held: the magnifier follows the mouse.
    if (MagnifierKeysHeld()) DrawStep([&] { MagnifyOnMap(*this, p); });
    double x, y;
    MapPointOf(p, x, y);
    Edit->Controller().Map_MouseMove(0, ShiftOf(QGuiApplication::keyboardModifiers()), float(x), float(y));
}

void MapForm::Map_MouseUp(Qt::MouseButton button, const QPointF& p) {
    double x, y;
    MapPointOf(p, x, y);
    Edit->Controller().Map_MouseUp(ButtonOf(button), ShiftOf(QGuiApplication::keyboardModifiers()), float(x),
                                   float(y));
    Panning = MapModes().PanActive;
}

void MapForm::Map_LostFocus() {
    // Also reached while the window is being taken apart.
    if (Edit) Edit->Controller().Map_LostFocus();
}

// ---------------------------------------------------------------------------------------
// Drawing

void MapForm::DrawMap() {
    if (MapDrawing) return;
    if (parentWidget() && parentWidget()->isMinimized()) return;
    if (Imap.size() != Map->size()) Imap = QImage(Map->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    MDIMain* main = MainWindow();
    // The status line is given back as it was, its sign too (a mode's prompt keeps it).
    const std::string status = main ? main->StatusText() : std::string();
    const int32_t statusMode = main && main->StatusIconVisible() ? 1 : 0;
    if (main) main->TimeScroll()->setEnabled(false);
    MapDrawing = true;
    SetProgressVisible(true, Str(1280));
    UpdateScrollBars();
    if (QAction* contour = MainItem("mnuViewContour")) ShowContours = contour->isChecked();
    if (main)
        if (QAction* location = main->ToolbarButton("ShowLocation")) ShowLocationMark = location->isChecked();
    {
        DrawTarget t(&Imap);
        const bool full = FullRedrawNeeded || t.BackColor() != SchemeBack();
        if (full) t.SetBackColor(SchemeBack());
        Renderer.RestoreScale(t);
        DrawStep([&] { Renderer.DrawLayers(t, full); });
    }
    SetProgressVisible(false, "");
    if (MapOptionFlags(20) != 0) MapOptionFlags(20) = ~MapOptionFlags(20);
    Map->update();  // the copy of the image onto the picture
    if (Edit) Edit->BlitMapImage();
    if (main) main->TimeScroll()->setEnabled(true);
    if (main) SetStatusText(status, statusMode);
    MapDrawing = false;
    FullRedrawNeeded = true;
    ++DrawCount;
}

void MapForm::OptionsChanged() {
    ComputeSymbolSizes();
    LegendBoxes[0]->update();
    LegendBoxes[1]->update();
    Splitter1->ChangeLanguage();
    SetMapScale();
    FullRedrawNeeded = true;
    DrawMap();
}

void MapForm::ClearNetworkMap() {
    FullRedrawNeeded = true;
    ClearAnnotationOptions();
    for (int32_t i = 1; i <= NodeCount && NodeInfoFlags.InRange(i); ++i) NodeInfoFlags(i) = 0;
    for (int32_t i = 1; i <= LinkCount && LinkInfoFlags.InRange(i); ++i) LinkInfoFlags(i) = 0;
    LegendBoxes[0]->update();
    LegendBoxes[1]->update();
    FullRedrawNeeded = true;
    DrawMap();
}

// ---------------------------------------------------------------------------------------
// Legends

void MapForm::ShowLegend(int index) {
    if ((index == 0 ? NodeMapParameter : LinkMapParameter) == 0) {
        LegendBoxes[index]->hide();
        return;
    }
    if (!LegendChecked(index)) return;
    UseAutoLimitsWhenEmpty(index == 0);
    LegendBoxes[index]->show();
    LegendBoxes[index]->update();
}

void MapForm::LegendNode() {
    ShowLegend(0);
}

void MapForm::LegendLink() {
    ShowLegend(1);
}

void MapForm::PaintLegend(int index, QWidget* box) {
    DrawTarget t(box);
    t.SetBackColor(SchemeBack());
    t.ForeColor = SchemeFore();
    const bool node = index == 0;
    const int32_t titleId = node ? NodeLegendTitleId() : LinkLegendTitleId();
    DrawStep([&] {
        t.FontName = "MS Sans Serif";
        t.FontSize = 8.25;
        t.CurrentX = 100 / kTwips;
        t.CurrentY = 0;
        const QString title = titleId ? ToQ(Str(titleId)) : QString();
        // The box keeps its width; a title the local font makes wider than the box is drawn
        // smaller rather than cut off ("Ground Level" in a sans font wider than the original).
        const double room = box->width() - t.CurrentX - 20 / kTwips;
        while (t.FontSize > 6 && t.TextWidth(title) > room) t.FontSize -= 0.25;
        t.Print(title);
    });
    t.FontName = "Arial";
    t.FontSize = 7;
    for (int k = 1; k <= 9; ++k) {
        DrawStep([&] {
            const int i = k - 1;
            const float value = node ? NodeClassLimits(k, NodeMapParameter) : LinkLegendLimit(k);
            const QString text = ToQ(LegendLimitText(value));
            const double h = std::fabs(t.TextHeight(text));
            if (node) {
                t.CurrentY = (kNodeSymbolTop[i] - 0.9 * 135) / kTwips;
                t.CurrentX = 255 / kTwips;
            } else {
                t.CurrentY = (kLinkSymbolY[i] - 350) / kTwips + h;
                t.CurrentX = 240 / kTwips;
            }
            t.Print(" " + text);
        });
    }
    for (int i = 0; i < 10; ++i) {
        DrawStep([&] {
            if (node) {
                const int32_t c = NodeLegendColors(i);
                t.FillSolid = true;
                t.FillColor = c;
                const QRectF r(120 / kTwips, kNodeSymbolTop[i] / kTwips, 100 / kTwips, 135 / kTwips);
                t.Painter().setPen(MapColor(c));
                t.Painter().setBrush(MapColor(c));
                t.Painter().drawEllipse(r);
            } else {
                t.DrawWidth = 4;
                t.Line(120 / kTwips, kLinkSymbolY[i] / kTwips, 240 / kTwips, kLinkSymbolY[i] / kTwips,
                       LinkLegendColors(i));
                t.DrawWidth = 1;
            }
        });
    }
    t.FillSolid = false;
    t.Box(0, 0, box->width() - 10 / kTwips, box->height() - 10 / kTwips, SchemeFore());
}

void MapForm::ColorsNode() {
    const int32_t q = NodeMapParameter;
    if (q == 0) return;
    LegendForm form(1, this);
    std::array<float, 9> limits{};
    for (int32_t k = 1; k <= 9; ++k) {
        DefaultClassLimits(k) = NodeAutoClassLimits.Empty() ? 0 : NodeAutoClassLimits(k, q);
        limits[std::size_t(k - 1)] = NodeClassLimits(k, q);
    }
    std::array<int32_t, 10> colours{};
    for (int i = 0; i < 10; ++i) colours[std::size_t(i)] = NodeLegendColors(i);
    form.Fill(limits, colours);
    static const std::pair<int32_t, int32_t> kTitles[] = {{6, 1260},  {7, 1259},  {8, 1258},
                                                          {10, 1261}, {12, 1263}, {13, 1262}};
    std::string title;
    for (auto [quantity, id] : kTitles)
        if (q == quantity) title = Str(id);
    if (q == 14) {
        const int32_t qual = AppObject().Settings().Qualflag;
        if (qual >= 1 && qual <= 3) title = Str(1263 + qual);
    }
    if (q == 15) title = Str(808) + " (%)";
    form.setWindowTitle(ToQ(Str(1900) + " - " + title));
    DialogCancelled = true;
    ExecModal(&form);
    SetStatusText(Str(1440), 0);
    if (DialogCancelled) return;
    FullRedrawNeeded = true;
    DrawMap();
    LegendBoxes[0]->update();
    if (LinkParamChoice >= 21 && LinkParamChoice <= 27) LegendBoxes[1]->update();
}

void MapForm::ColorsLink() {
    const int32_t p = LinkMapParameter;
    if (p == 0) return;
    LegendForm form(0, this);
    const bool followsNode = LinkParamChoice >= 21 && LinkParamChoice <= 27;
    const int32_t nq = NodeQuantityForLinkChoice(LinkParamChoice);
    std::array<float, 9> limits{};
    for (int32_t k = 1; k <= 9; ++k) {
        if (followsNode) {
            DefaultClassLimits(k) = NodeAutoClassLimits.Empty() ? 0 : NodeAutoClassLimits(k, nq);
            limits[std::size_t(k - 1)] = NodeClassLimits(k, nq);
        } else {
            DefaultClassLimits(k) = LinkAutoClassLimits.Empty() ? 0 : LinkAutoClassLimits(k, p);
            limits[std::size_t(k - 1)] = LinkClassLimits(k, p);
        }
    }
    std::array<int32_t, 10> colours{};
    for (int i = 0; i < 10; ++i)
        colours[std::size_t(i)] = followsNode ? NodeLegendColors(i) : LinkLegendColors(i);
    form.Fill(limits, colours);
    std::string title;
    const int32_t qual = AppObject().Settings().Qualflag;
    if (LinkParamChoice == 21)
        title = Str(1293);
    else if (LinkParamChoice == 22)
        title = Str(1294);
    else if (LinkParamChoice == 23)
        title = Str(1295);
    else if (LinkParamChoice == 7)
        title = Str(1296);
    else if (LinkParamChoice == 27)
        title = qual >= 1 && qual <= 3 ? Str(1296 + qual) : "";
    else if (p >= 1 && p <= 5)
        title = Str(1299 + p);
    else if (p == 7)
        title = Str(862);
    form.setWindowTitle(ToQ(Str(1305) + " - " + title));
    DialogCancelled = true;
    ExecModal(&form);
    SetStatusText(Str(1440), 0);
    if (DialogCancelled) return;
    FullRedrawNeeded = true;
    DrawMap();
    if (LinkParamChoice > 20) LegendBoxes[0]->update();
    LegendBoxes[1]->update();
}

// ---------------------------------------------------------------------------------------
// Commands

void MapForm::ParamColor() {
    SetStatusText(Str(1272), 1);
    {
        ParamForm form(this);
        DialogCancelled = true;
        ExecModal(&form);
    }
    SetStatusText(Str(1440), 0);
    if (!DialogCancelled) {
        if (AppObject().Status != 1) {
            if (NodeMapParameter != 15) NodeMapValues.ReDim(1, NodeCount);
            LinkMapValues.ReDim(1, LinkCount);
            ReadStepValues(CurrentStep);
        }
        FillLinkParamValues();
        for (int32_t k = 1; k <= 9; ++k) {
            NodeClassLimits(k, NodeMapParameter) = NodeScaleLimits(k, NodeMapParameter);
            LinkClassLimits(k, LinkMapParameter) = LinkScaleLimits(k, LinkMapParameter);
        }
        if (LinkParamChoice == 13 || LinkParamChoice > 20) {
            SetLegendChecked(1, false);
            LegendBoxes[1]->hide();
        } else {
            SetLegendChecked(1, true);
            LegendLink();
        }
        if (NodeParamChoice == 8) {
            LegendBoxes[0]->hide();
            SetLegendChecked(0, false);
        } else {
            SetLegendChecked(0, true);
            LegendNode();
        }
        UseAutoLimitsWhereEmpty();
    }
    if (AppObject().Status != 0 && (NodeMapParameter != 0 || LinkMapParameter != 0)) {
        FullRedrawNeeded = true;
        DrawMap();
    }
}

void MapForm::AnnotationNodeLink() {
    const int32_t qual = AppObject().Settings().Qualflag;
    const std::vector<AnnotationBox> boxes = AnnotationBoxes(qual);
    MapOptions2 form(this);
    auto boxOf = [&form](const AnnotationBox& b) -> QCheckBox* {
        return b.link ? form.Check2[std::size_t(b.box)] : form.Check1[std::size_t(b.box)];
    };
    for (const AnnotationBox& b : boxes) {
        QSignalBlocker block(boxOf(b));
        boxOf(b)->setChecked(MapOptionFlags(b.entry) == 1);
    }
    SetStatusText(Str(1267), 1);
    DialogCancelled = true;
    ExecModal(&form);
    SetStatusText(Str(1440), 0);
    Map->setCursor(Qt::WaitCursor);
    if (!DialogCancelled) {
        // One request for the whole dialog: a removed label anywhere needs the full pass.
        FullRedrawNeeded = false;
        for (const AnnotationBox& b : boxes) {
            const int32_t value = boxOf(b)->isChecked() ? 1 : 0;
            if (value == MapOptionFlags(b.entry)) continue;
            if (b.link && b.entry == 36) {
                if (!FlowReversalsScanned && MapServices().findReverseFlows) MapServices().findReverseFlows();
                if (!FlowReversalsScanned) continue;
            }
            if (b.link)
                SetAllLinksInfoFlag(b.bit, b.entry);
            else
                SetAllNodesInfoFlag(b.bit, b.entry);
        }
        LegendBoxes[0]->update();
        LegendBoxes[1]->update();
        DrawMap();
    }
    Map->unsetCursor();
}

void MapForm::Clipbutton_Click() {
    Map->setCursor(Qt::WaitCursor);
    // The picture as shown, legend boxes included; the magnifier or another window over
    // the map is not part of it.
    QImage image = Map->grab().toImage().convertToFormat(QImage::Format_RGB32);
    {
        DrawTarget t(&image);
        t.SetBackColor(SchemeBack());
        // SetBackColor clears: draw the grabbed picture back before the time stamp.
        t.Painter().drawImage(0, 0, Map->grab().toImage());
        Renderer.RestoreScale(t);
        Renderer.DrawTimeStamp(t);
    }
    ClipboardImage clip;
    clip.width = image.width();
    clip.height = image.height();
    clip.rgba.reserve(std::size_t(clip.width) * std::size_t(clip.height) * 4);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            clip.rgba.insert(clip.rgba.end(), {uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c)), 255});
        }
    Clipboard().SetImage(clip);
    FullRedrawNeeded = true;
    DrawMap();
    Map->unsetCursor();
}

void MapForm::Form_KeyDown(int key, int shift) {
    if (key == 0x1B) {
        // Escape ends whatever the map waits for, handing nothing on.
        if (Edit) Edit->Controller().EndAllModes(true);
        return;
    }
    if ((shift & 2) && (key == 0x43 || key == 0x2D)) {
        ClipButton->click();
    } else if (shift == 4) {
        if (!Panning) {
            Map->setCursor(Qt::OpenHandCursor);
            HandCursorShown = true;
        }
    } else if (key == 0x46 && shift == 2) {
        if (!MapServices().showFindDialog) return;
        MapServices().showFindDialog();
        DrawTarget t(&Imap);
        Renderer.RestoreScale(t);
        t.FontName = ToQ(MapFontName);
        t.FontSize = MapFontSize;
        if (SelectedNodes.Count() == 1) {
            const int32_t node = FindNodeIndex(SelectedNodes.Item(1));
            if (node >= 1 && NodeInfoFlags.InRange(node)) {
                NodeInfoFlags(node) |= 0x0001;
                Renderer.DrawNodeLabels(t, node, 1);
            }
        } else if (SelectedLinks.Count() == 1) {
            const int32_t link = FindLinkIndex(SelectedLinks.Item(1));
            if (link >= 1 && LinkInfoFlags.InRange(link)) {
                LinkInfoFlags(link) |= 0x0200;
                Renderer.DrawLinkLabels(t, link, 1);
            }
        }
        Map->update();
    } else if (key == 0x59 && shift == 2) {
        if (AppObject().Status != 1) return;
        CopyModelToClipboard();
        RightButton();
        SetStatusText(Str(266), 1);
    } else if (key == 0x59 && shift == 1) {
        if (AppObject().Status != 1) return;
        PasteModelFromClipboard();
        FullRedrawNeeded = true;
        DrawMap();
        SetStatusText(Str(267), 1);
    }
}

void MapForm::Form_KeyUp() {
    if (HandCursorShown) {
        Map->unsetCursor();
        HandCursorShown = false;
    }
}

void MapForm::Splitter1_OptionChanged(int index) {
    const bool on = Splitter1->IsChecked(index);
    switch (index) {
        case 0:
            if (on) {
                NodeSymbolSize = RoundHalfEven(Splitter1->Value(0));
            } else {
                Splitter1->SetValue(0, float(NodeSymbolSize));
                NodeSymbolSize = 0;
            }
            break;
        case 1:
            ShowDemandNodes = on;
            break;
        case 2:
            if (on) {
                LinkLineWidth = RoundHalfEven(Splitter1->Value(2));
            } else {
                Splitter1->SetValue(2, float(LinkLineWidth));
                LinkLineWidth = 0;
            }
            break;
        case 3:
            MapOptionFlags(34) = on ? 1 : 0;
            break;
        case 4:
            if (on) {
                LinkSymbolSize = RoundHalfEven(Splitter1->Value(4));
            } else {
                Splitter1->SetValue(4, float(LinkSymbolSize));
                LinkSymbolSize = 0;
            }
            break;
        default:
            return;
    }
    OptionsChanged();
}

void MapForm::Splitter1_Resize(bool flag) {
    SplitterResizing = !flag;
    Form_Resize();
    SplitterResizing = false;
}

void MapForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return Form_KeyDown(0x1B, ShiftOf(event->modifiers()));
    QWidget::keyPressEvent(event);
}

void MapForm::focusInEvent(QFocusEvent*) {
    if (AppObject().Status == 2 && CurrentStep != StepAtFocusLoss) DrawMap();
}

void MapForm::focusOutEvent(QFocusEvent*) {
    if (AppObject().Status == 2) StepAtFocusLoss = CurrentStep;
}

bool MapForm::eventFilter(QObject* watched, QEvent* event) {
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Closing

bool MapForm::Form_QueryUnload() {
    if (closing_) return true;
    try {
        if (Shell().askSaveChanges && Shell().askSaveChanges(true) == vbCancel) return false;
        closing_ = true;
        WriteLocalCfg("StartUp", "AppStartupPath", AppObject().Files().Path(), "pelmo.cfg");
        if (!ProjectLockedByOther && Shell().saveProjectSettings) Shell().saveProjectSettings();
        ClearModel();
        if (ProjectDialogs().showToolbars) ProjectDialogs().showToolbars();
    } catch (const std::exception& e) {
        ShowErrorMessage(ErrorNumberOf(e), vbExclamation, "Error closing map", e.what());
    }
    return true;
}

void MapForm::closeEvent(QCloseEvent* event) {
    if (!ClosingByModel && !Form_QueryUnload()) {
        event->ignore();
        return;
    }
    closing_ = true;
    View.history.clear();
    AppObject().Status = 0;
    AppObject().Runflag = false;
    SetProgressVisible(false, "");
    if (MDIMain* main = MainWindow()) {
        if (main->lblCoordinates()) main->lblCoordinates()->hide();
        main->UpdateToolbarState();
    }
    SetStatusText(Str(1420), 1);
    event->accept();
}

// ---------------------------------------------------------------------------------------
// Opening, closing and the commands of the main window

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

namespace {

// The project's display settings have been read into ProjectView(); the legend items show
// what they hold.
void ClearStoredLimits() {
    for (VArray2<float>* stored : {&NodeScaleLimits, &LinkScaleLimits}) {
        if (stored->Empty()) continue;
        for (int32_t k = 1; k <= 9; ++k)
            for (int32_t q = stored->LBound(2); q <= stored->UBound(2); ++q) (*stored)(k, q) = 0;
    }
}

void ApplyProjectView() {
    if (QAction* a = MainItem("mnuViewLegendNode")) a->setChecked(ProjectView().nodeLegend);
    if (QAction* a = MainItem("mnuViewLegendLink")) a->setChecked(ProjectView().linkLegend);
}

template <class F>
void OnMap(F&& f) {
    if (MapForm* form = TheMapForm()) f(*form);
}

}  // namespace

void InstallMapWindows() {
    // Both legends are wanted until a project's settings say otherwise.
    for (const char* item : {"mnuViewLegendNode", "mnuViewLegendLink"})
        if (QAction* a = MainItem(item)) a->setChecked(true);
    ShellHooks& shell = Shell();
    ProjectHooks& project = Hooks();
    InstallMapFileCommands();
    project.showNetwork = [] { ShowMapWindow(); };
    // The map's caption names the project file: it follows a save under another name.
    project.setMainCaption = [previous = project.setMainCaption] {
        if (previous)
            previous();
        else
            SetMainCaption();
        OnMap([](MapForm& m) { m.SetMapCaption(); });
    };
    shell.drawMap = [] { OnMap([](MapForm& m) { m.DrawMap(); }); };
    if (!shell.endMapAction) shell.endMapAction = [] { OnMap([](MapForm& m) { m.RightButton(); }); };
    // The map settings of pelmo.cfg follow the start-up defaults; after a project has been
    // read they are read again, then the project's own display settings.
    shell.initMapDefaults = [] {
        InitMapDefaults();
        ReadMapSettings();
    };
    project.loadProjectSettings = [](bool recentList) {
        ReadMapSettings();
        // A project's stored limits are its own: the previous project's do not stay where
        // this one has no key, and the map puts them in use when it loads.
        const bool project = AppObject().Status != 0;
        if (project) ClearStoredLimits();
        if (Shell().loadProjectSettings) Shell().loadProjectSettings(recentList);
        if (project) ResetLegendLimits = true;
        ApplyProjectView();
    };
    auto earlierClose = shell.commands["CloseProjectWindows"];
    shell.commands["CloseProjectWindows"] = [earlierClose] {
        CloseMapWindow();
        if (earlierClose) earlierClose();
    };
    auto& c = shell.commands;
    c["mnuViewZoomIn"] = [] { OnMap([](MapForm& m) { m.StartZoomIn(); }); };
    // Escape in the main window where no other window takes it.
    c["MapEscape"] = [] { OnMap([](MapForm& m) { m.Form_KeyDown(0x1B, 0); }); };
    c["mnuViewZoomOut"] = [] { OnMap([](MapForm& m) { m.ZoomOut(); }); };
    c["mnuViewRedraw"] = [] { OnMap([](MapForm& m) { m.ZoomAll(); }); };
    c["mnuViewClear"] = [] {
        OnMap([](MapForm& m) {
            m.RightButton();
            m.ClearNetworkMap();
        });
    };
    c["mnuViewParamColor"] = [] { OnMap([](MapForm& m) { m.ParamColor(); }); };
    c["mnuInfoNodesLinks"] = [] { OnMap([](MapForm& m) { m.AnnotationNodeLink(); }); };
    // The legend items: the click has already turned the check mark over.
    c["mnuViewLegendNode"] = [] {
        OnMap([](MapForm& m) {
            QAction* item = MainItem("mnuViewLegendNode");
            if (item && item->isChecked())
                m.LegendNode();
            else
                m.LegendBoxes[0]->hide();
        });
    };
    c["mnuViewLegendLink"] = [] {
        OnMap([](MapForm& m) {
            QAction* item = MainItem("mnuViewLegendLink");
            if (LinkParamChoice == 13) {
                if (item) item->setChecked(false);
                return;
            }
            if (item && item->isChecked())
                m.LegendLink();
            else
                m.LegendBoxes[1]->hide();
        });
    };
    c["ShowLocation"] = [] {
        OnMap([](MapForm& m) {
            FullRedrawNeeded = true;
            m.DrawMap();
        });
    };
}

}  // namespace pelmo
