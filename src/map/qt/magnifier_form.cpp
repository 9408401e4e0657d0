/*
 * Shows an enlarged part of the map in a small tool window. Magnify turns a map point, the map's
 * window and the slider value into a requested map window, ScaleMap fits that to the picture, and
 * DrawMap paints links, junctions and tanks into Image, which the picture box copies to the
 * screen. The later steps rely on this order, because drawing and picking both measure in
 * Loupe.View.view. Markers and the zoom box are inverted straight onto Image, so drawing one a
 * second time in the same place removes it. Mouse handlers zoom, pan or open the main window's
 * popups, and those share the highlight indices and nearest distances with the rest of the
 * program.
 */
#include "map/qt/magnifier_form.h"

#include <QAction>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <cmath>

#include "files/section_io.h"
#include "map/draw_faults.h"
#include "map/map_logic.h"
#include "map/map_state.h"
#include "map/qt/draw_target.h"
#include "map/qt/map_form.h"
#include "map/qt/map_render.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/ranges.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/qt/units.h"
#include "resources/string_table.h"
#include "shell/main_logic.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {

// The one open magnifier. A QPointer becomes null when the window is deleted, so closing the form
// needs no bookkeeping here.
QPointer<MagnifierForm> theMagnifier;

// A scheme number outside the colour table gives black here and white in SchemeBack, so the two
// stay distinguishable.
int32_t SchemeFore() {
    return SchemeForeColors.InRange(MapColorScheme) ? SchemeForeColors(MapColorScheme) : 0;
}

int32_t SchemeBack() {
    return SchemeBackColors.InRange(MapColorScheme) ? SchemeBackColors(MapColorScheme) : 0xFFFFFF;
}

// Rounds to the nearest pixel: 6360 twips at 15 a pixel give 424.
int Pixels(double twips, double perPixel) {
    return int(std::lround(twips / perPixel));
}

// Snaps each corner to a whole pixel, halves away from zero, so 10.5 becomes 11. The result is
// only meant for a target in pixel scale, which is what DrawTarget::Polygon takes.
QPolygonF ToPolygon(const std::vector<PixelPoint>& points) {
    QPolygonF polygon;
    for (const PixelPoint& p : points) polygon << QPointF(std::lround(p.x), std::lround(p.y));
    return polygon;
}

// Red is the low byte of a colour value here, so red and green at full strength with no blue make
// yellow.
constexpr int32_t kYellow = 0x00FFFF;

// The main window opens its popups without waiting. The loupe waits until the menu has
// closed, and so until the item chosen has run on the element it picked, before it goes on.
void WaitForMenu(QMenu* menu) {
    // A menu that is missing or was never opened would send no closing signal, and the loop below
    // would then have nothing to end it.
    if (!menu || !menu->isVisible()) return;
    QEventLoop loop;
    QObject::connect(menu, &QMenu::aboutToHide, &loop, &QEventLoop::quit);
    // A menu deleted while open must end the wait as well.
    QObject::connect(menu, &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer unattended;  // where nobody can close it, it closes by itself
    if (ModalScript::Unattended()) {
        unattended.setSingleShot(true);
        QObject::connect(&unattended, &QTimer::timeout, menu, &QMenu::close);
        // The timer only starts to count in the loop below. It is a local, so it is gone once the
        // wait ends and cannot close a menu opened later.
        unattended.start(50);
    }
    loop.exec();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The window

MagnifierForm::MagnifierForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName("frmMap");
    // Closing deletes the form. Code that runs an event loop inside a method must therefore check
    // that the form still exists before touching its members, as ShowPopups does.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);  // the map keeps the keys while the mouse moves
    setWindowTitle("Map magnified");
    const double tx = TwipsPerPixelX(), ty = TwipsPerPixelY();
    setFixedSize(Pixels(6360, tx), Pixels(4110, ty));
    picMap = new PictureBox(this, Qt::ClickFocus);
    // Painting only copies Image. Whatever changes the image has to call picMap->update() to bring
    // it to the screen.
    picMap->Paint = [this](QPainter& p) { p.drawImage(0, 0, Image); };
    picMap->MouseDown = [this](QMouseEvent* e) {
        picMap_MouseDown(e->button(), e->modifiers(), e->position());
    };
    picMap->MouseMove = [this](QMouseEvent* e) { picMap_MouseMove(e->position()); };
    picMap->MouseUp = [this](QMouseEvent* e) { picMap_MouseUp(e->position()); };
    picMap->KeyDown = [this](QKeyEvent* e) { picMap_KeyDown(e->modifiers()); };
    picMap->KeyUp = [this](QKeyEvent*) { picMap_KeyUp(); };
    picMap->LostFocus = [this] { picMap_LostFocus(); };
    picMap->setGeometry(0, 0, Pixels(6015, tx), Pixels(4095, ty));
    Slider1 = new QSlider(Qt::Vertical, this);
    Slider1->setObjectName("Slider1");
    Slider1->setGeometry(Pixels(6000, tx), 0, Pixels(255, tx), Pixels(3855, ty));
    // The range comes before the value, since a slider clamps a value to the range it has at that
    // moment.
    Slider1->setRange(kMagnifierMinimum, kMagnifierMaximum);
    Slider1->setValue(kMagnifierStart);
    Slider1->setPageStep(5);
    Slider1->setSingleStep(1);
    cmdZoom = new QPushButton("Z", this);
    cmdZoom->setObjectName("cmdZoom");
    cmdZoom->setGeometry(Pixels(6050, tx), Pixels(3840, ty), Pixels(255, tx), Pixels(255, ty));
    connect(cmdZoom, &QPushButton::clicked, this, [this] { cmdZoom_Click(); });

    // At least one pixel each way, because a painter cannot begin on an empty image.
    Image = QImage(picMap->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    Image.fill(MapColor(SchemeBack()));
    Loupe.Load();
    // Symbols grow with the screen's height, not with the magnification: at 1080 pixels the scale
    // is 3.78 and the radius 7.56 pixels.
    SymbolScale = float(ScreenPixels() * 0.0035);
    SymbolRadius = 2 * SymbolScale;
}

MagnifierForm::~MagnifierForm() = default;

// The screen's height in pixels, from twips: 16200 twips at 15 a pixel are 1080. Line widths and
// symbol sizes derive from it.
double MagnifierForm::ScreenPixels() const {
    return ScreenHeightTwips() / TwipsPerPixelY();
}

// Moves the loupe to the map point (x, y); the other four values are the map's own window in map
// units. The slider is read at each call, so a new position takes effect with the next one.
void MagnifierForm::Magnify(float x, float y, double xmin, double ymin, double xmax, double ymax) {
    const int32_t v = Slider1->value();
    // The loupe's own size stands in when there is no map window or its size is empty, so the
    // sizes passed on below are usable either way.
    double mapWidth = width(), mapHeight = height();
    if (MapForm* map = TheMapForm()) {
        // The outer size of the map window: its frame inside the main window.
        const QWidget* outer = qobject_cast<QMdiSubWindow*>(map->parentWidget());
        const QSize size = outer ? outer->frameGeometry().size() : map->frameGeometry().size();
        if (size.width() > 0 && size.height() > 0) {
            mapWidth = size.width();
            mapHeight = size.height();
        }
    }
    // The frame is included, to match the outer size taken for the map window.
    const QSize own = frameGeometry().size();
    Loupe.View.requested =
        MagnifiedWindow(x, y, {xmin, xmax, ymin, ymax}, v, own.width(), own.height(), mapWidth, mapHeight);
    // DrawMap draws with the fitted view, so the requested window has to be fitted first.
    ScaleMap(1);
    DrawMap();
    setWindowTitle(ToQ(MagnifierCaption(v)));
}

void MagnifierForm::ScaleMap(double ratio) {
    // In twips, as the map's own view: the picks measure in the picture's pixels.
    Loupe.View.Fit(picMap->width() * 15.0, picMap->height() * 15.0, ratio);
}

// Puts the target back into map units after a routine worked in pixels. The top edge gets ymax and
// the bottom edge ymin, which makes y run upwards.
void MagnifierForm::RestoreScale(DrawTarget& t) const {
    const MapWindow& w = Loupe.View.view;
    t.SetScale(w.xmin, w.ymax, w.xmax, w.ymin);
}

void MagnifierForm::MapPointOf(const QPointF& p, double& x, double& y) const {
    const MapWindow& w = Loupe.View.view;
    x = w.xmin + p.x() / std::max(1, picMap->width()) * (w.xmax - w.xmin);
    y = w.ymax - p.y() / std::max(1, picMap->height()) * (w.ymax - w.ymin);
}

// Map units to picture pixels, unrounded. The view must have a width and a height other than zero.
QPointF MagnifierForm::PixelOf(double x, double y) const {
    const MapWindow& w = Loupe.View.view;
    return QPointF((x - w.xmin) / (w.xmax - w.xmin) * picMap->width(),
                   (w.ymax - y) / (w.ymax - w.ymin) * picMap->height());
}

// ---------------------------------------------------------------------------------------
// Drawing

void MagnifierForm::DrawMap() {
    if (Image.size() != picMap->size())
        Image = QImage(picMap->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    {
        // The target lives only inside this block, so painting on Image has ended before the
        // widget is asked to repaint from it.
        DrawTarget t(&Image);
        // The line width setting in pixels of this screen: a setting of 2 on 1080 pixels gives
        // 2.16, which is drawn as 2.
        LinkPixelWidth = float(LinkLineWidth / 2.0 * 0.002 * ScreenPixels());
        t.SetBackColor(SchemeBack());
        t.DrawStyle = 0;
        RestoreScale(t);
        // Links in the classes of their end nodes go through the map's own routine.
        MapRenderer byNodeClasses(Loupe.View);
        byNodeClasses.LinkDrawWidth = RoundHalfEven(LinkPixelWidth);
        byNodeClasses.BeginPass();
        // The node quantity is switched only while the links are drawn, for choices from 21 up
        // that have one. It is a global, so it must be back before the nodes are coloured and
        // before anything else reads it.
        const int32_t savedNodeParameter = NodeMapParameter;
        if (LinkParamChoice >= 21)
            if (int32_t q = NodeQuantityForLinkChoice(LinkParamChoice)) NodeMapParameter = q;
        for (int32_t i = 1; i <= LinkCount; ++i) {
            DrawStep([&] { DrawLink(t, i, byNodeClasses); });
            // Set back after each link, however its drawing ended, so that no pen width or fill
            // carries over to the next one.
            t.DrawWidth = 1;
            t.FillSolid = false;
        }
        NodeMapParameter = savedNodeParameter;

        t.DrawStyle = 0;
        const int32_t status = AppObject().Status;
        std::vector<int32_t> firstLinks;
        // Gathered once for the whole pass instead of once a node. For other choices the colouring
        // gets a null pointer.
        if (NodeParamChoice == 8) firstLinks = FirstLinkOfEachNode();
        const auto* first = NodeParamChoice == 8 ? &firstLinks : nullptr;
        // Nodes are not tested against the view; one without a position has no place at all.
        auto place = [&](int32_t node) {
            // Tested before the scale is switched, so a node that is turned away leaves the target
            // in map units and its caller can return without restoring.
            if (NodeX(node) == kNoCoordinate || NodeY(node) == kNoCoordinate) return false;
            t.CurrentX = NodeX(node);
            t.CurrentY = NodeY(node);
            // The current point stays where it is on the surface, so from here CurrentX and
            // CurrentY hold the node's pixel position.
            t.SetPixelScale();
            return true;
        };
        // Nodes come after the links and so lie on top of the line ends.
        if (NodeSymbolSize > 0)
            for (int32_t i = 1; i <= JunctionCount; ++i)
                DrawStep([&] {
                    if (!place(i)) return;
                    const int32_t color = ColorElements(i, first);
                    t.ForeColor = t.FillColor = color;
                    t.FillSolid = true;
                    if (status == 1) {
                        // With demand nodes shown, a junction whose count is zero or less is
                        // filled with the background and appears as a ring in its own colour.
                        if (ShowDemandNodes && NodeDemandCounts.InRange(i) && NodeDemandCounts(i) <= 0)
                            t.FillColor = t.BackColor();
                        t.Circle(t.CurrentX, t.CurrentY, 3, color);
                    } else if (status == 2) {
                        t.Circle(t.CurrentX, t.CurrentY, SymbolRadius, color);
                    }
                    t.FillSolid = true;
                    RestoreScale(t);
                });
        // Tanks and reservoirs follow the link symbol setting, not the node symbol setting used
        // for junctions.
        if (LinkSymbolSize >= 1)
            for (int32_t i = JunctionCount + 1; i <= NodeCount; ++i)
                DrawStep([&] {
                    if (!place(i)) return;
                    t.ForeColor = SchemeFore();
                    t.FillColor = ColorElements(i, first);
                    t.FillSolid = true;
                    // Nodes are numbered with the junctions first: with 90 junctions, node 93 is
                    // tank 3.
                    const int32_t tank = i - JunctionCount;
                    const bool open = Tanks.InRange(tank) && Tanks(tank).TankType == kTankFixedHead;
                    DrawReservoirSymbol(t, t.CurrentX, t.CurrentY, open);
                    RestoreScale(t);
                });
        t.FillSolid = false;
    }
    ++DrawCount;
    picMap->update();
}

// Draws one link in map units: the line first, then the symbol and the closed marks over it. A
// link that does not touch the view is left before its stored length is changed.
void MagnifierForm::DrawLink(DrawTarget& t, int32_t link, MapRenderer& byNodeClasses) {
    const int32_t n1 = LinkNode1(link), n2 = LinkNode2(link);
    double x1 = NodeX(n1), y1 = NodeY(n1), x2 = NodeX(n2), y2 = NodeY(n2);
    const int32_t color = GetLegendColor(link);
    t.ForeColor = t.FillColor = color;
    if (!CheckLineLocation(Loupe.View.view, x1, y1, x2, y2)) return;
    // Half the length in map units. The symbol and mark routines may store it again, and
    // Hilitelink refuses a link whose value is not above zero.
    if (LinkMapLengths.InRange(link)) LinkMapLengths(link) = float(std::hypot(x2 - x1, y2 - y1) * 0.5);
    if (LinkLineWidth > 0) {
        if (LinkParamChoice >= 21)
            byNodeClasses.DrawLinkByNodeClasses(t, link);
        else
            DrawLinkSegment(t, link, x1, y1, x2, y2);
    }
    if (LinkSymbolSize > 0) {
        // The symbol is outlined in the scheme's fore colour and filled with the link's legend
        // colour, which the line was drawn in.
        t.ForeColor = SchemeFore();
        t.FillColor = color;
        DrawStep([&] { DrawLinkSymbol(t, link); });
        DrawStep([&] { DrawLinkStatusMarks(t, link); });
    }
}

// Expects the link's colour in ForeColor, where DrawLink puts it, and leaves the pen at width 1.
// The width is either the link's own or the common one; a common width of 0.4 rounds to 0.
void MagnifierForm::DrawLinkSegment(DrawTarget& t, int32_t link, double x1, double y1, double x2, double y2) {
    const int32_t width = DynamicLineWidth ? GetLinkWidth(link) : RoundHalfEven(LinkPixelWidth);
    // A pen of no width draws nothing, as on the map.
    if (width > 0) {
        t.DrawWidth = width;
        t.Line(x1, y1, x2, y2, t.ForeColor);
    }
    t.DrawWidth = 1;
}

// Draws the symbol for the link's kind at the middle of the segment. It enters in map units, works
// in pixels and goes back to map units at the end.
void MagnifierForm::DrawLinkSymbol(DrawTarget& t, int32_t link) {
    const int32_t n1 = LinkNode1(link), n2 = LinkNode2(link);
    double x1 = NodeX(n1), y1 = NodeY(n1), x2 = NodeX(n2), y2 = NodeY(n2);
    if (!CheckLineLocation(Loupe.View.view, x1, y1, x2, y2)) return;
    float half = float(std::hypot(x2 - x1, y2 - y1) / 2);
    // A link whose ends coincide would divide by zero below; with 1 its direction is simply (0,
    // 0).
    if (half == 0) half = 1;
    if (LinkMapLengths.InRange(link)) LinkMapLengths(link) = half;
    // (w, u): twice the unit vector from the start to the end node with y pointing down,
    // which is the picture's direction as well (the loupe keeps x and y units equal).
    const double u = (y1 - y2) / half, w = (x2 - x1) / half;
    const double s = SymbolScale;
    // The middle is set in map units and read back after the switch, which is how it is converted
    // to pixels.
    t.CurrentX = (x1 + x2) / 2;
    t.CurrentY = (y1 + y2) / 2;
    t.SetPixelScale();
    const PixelPoint m{t.CurrentX, t.CurrentY};
    t.FillSolid = true;
    DrawStep([&] {
        // Kinds without a case, such as the plain pipe, get no symbol.
        switch (LinkKinds(link)) {
            case kLinkCheckValvePipe: {
                t.Polygon(ToPolygon(CheckValvePolygon(m, w, u, s)));
                // Only the bar is drawn with the thicker pen, so the width is raised after the
                // polygon; the reset below the switch takes it back.
                t.DrawWidth = 2;
                const auto bar = BarEnds(m, w, u, s);
                t.Line(bar[0].x, bar[0].y, bar[1].x, bar[1].y, t.ForeColor);
                break;
            }
            case kLinkPump: {
                const std::vector<PixelPoint> outlet = PumpPolygon(m, w, u, s);
                t.Polygon(ToPolygon(outlet));
                // The circle sits on the first corner of the polygon, so the order of the corners
                // matters. Its radius, twice the symbol scale, equals SymbolRadius.
                t.Circle(outlet[0].x, outlet[0].y, 2 * s, t.ForeColor);
                break;
            }
            case kLinkHydrant:
                DrawHydrantSymbol(t, m.x, m.y);
                break;
            case kLinkPRV:
            case kLinkPSV:
            case kLinkPBV:
            case kLinkFCV:
            case kLinkTCV: {
                const auto triangles = ValvePolygons(m, w, u, s);
                t.Polygon(ToPolygon(triangles[0]));
                t.Polygon(ToPolygon(triangles[1]));
                break;
            }
            case kLinkClosablePipe:
                // A closable pipe shows its bar only while this map option is set; otherwise it
                // looks like a plain pipe.
                if (MapOptionFlags(34) != 0) {
                    t.DrawWidth = 2;
                    const auto bar = BarEnds(m, w, u, s);
                    t.Line(bar[0].x, bar[0].y, bar[1].x, bar[1].y, t.ForeColor);
                }
                break;
            default:
                break;
        }
    });
    t.DrawWidth = 1;
    t.FillSolid = false;
    RestoreScale(t);
}

// Works in pixels with y down: a box 2r wide and 2r high hangs from the centre, and the circle
// drawn afterwards covers its upper part. With r = 7.56 the box is 15.12 pixels each way.
void MagnifierForm::DrawHydrantSymbol(DrawTarget& t, double cx, double cy) {
    const double r = SymbolRadius;
    t.FillSolid = true;
    t.DrawWidth = 1;
    t.Box(cx - r, cy, cx + r, cy + 2 * r, t.ForeColor);
    // Grey replaces only the circle's outline; the inside keeps the fill colour the caller set.
    const bool grey = (LinkParamChoice >= 21 && LinkParamChoice <= 27) || LinkMapParameter == 1;
    t.Circle(cx, cy, r, grey ? GreyLegendColors(6) : t.ForeColor);
}

// Crosses out a closed pipe, pump, hydrant or closable pipe with lines from its middle. Other
// kinds are left untouched, their stored length included.
void MagnifierForm::DrawLinkStatusMarks(DrawTarget& t, int32_t link) {
    const int32_t kind = LinkKinds(link);
    if (kind != kLinkPipe && kind != kLinkPump && kind != kLinkHydrant && kind != kLinkClosablePipe) return;
    // The whole segment, also when only part of it is in view.
    const int32_t n1 = LinkNode1(link), n2 = LinkNode2(link);
    const double x1 = NodeX(n1), y1 = NodeY(n1), x2 = NodeX(n2), y2 = NodeY(n2);
    float half = float(std::hypot(x2 - x1, y2 - y1) / 2);
    if (half == 0) half = 1;
    // Stored before the status is tested, so open links of these kinds get their whole half length
    // too, not just the closed ones.
    if (LinkMapLengths.InRange(link)) LinkMapLengths(link) = half;
    if (!LinkStatus.InRange(link) || LinkStatus(link) != kStatusClosed) return;
    // A level link from (10, 5) to (50, 5) has half = 20, which gives w = 2 and u = 0.
    const double u = (y1 - y2) / half, w = (x2 - x1) / half;
    const int32_t savedWidth = t.DrawWidth;
    t.CurrentX = (x1 + x2) / 2;
    t.CurrentY = (y1 + y2) / 2;
    t.SetPixelScale();
    // Read after the switch to pixels, so the mark ends and the symbol scale are in the same unit
    // as the middle.
    const PixelPoint m{t.CurrentX, t.CurrentY};
    t.DrawWidth = 2;
    const int32_t fore = SchemeFore();
    DrawStep([&] {
        for (const PixelPoint& e : StatusMarkEnds(m, w, u, SymbolScale)) t.Line(m.x, m.y, e.x, e.y, fore);
    });
    t.DrawWidth = savedWidth;
    RestoreScale(t);
}

// Draws an open trough around a pixel position, 3s wide and 2s high, in the fore colour. The
// target must already be in pixel scale; y runs down, so cy + s is the bottom.
void MagnifierForm::DrawReservoirSymbol(DrawTarget& t, double cx, double cy, bool open) {
    const double s = SymbolRadius;
    const int32_t fore = t.ForeColor;
    t.DrawWidth = 1;
    DrawStep([&] {
        t.Line(cx - 1.5 * s, cy - s, cx - 1.5 * s, cy + s, fore);
        // Goes on from the end of the line before, so the three sides have to be drawn in this
        // order: left, bottom, right.
        t.LineTo(cx + 1.5 * s, cy + s, fore);
        t.LineTo(cx + 1.5 * s, cy - s, fore);
        // The level lies a little above the middle, at 0.15 s; with s = 7.56 that is about 1.1
        // pixels.
        t.BoxFilled(cx - 1.5 * s, cy + s, cx + 1.5 * s, cy - 0.15 * s, fore);  // the water
        // A fixed-head tank keeps its top open; the others are closed with a lid.
        if (!open) t.Line(cx + 1.5 * s, cy - s, cx - 1.5 * s, cy - s, fore);
    });
    t.DrawWidth = 1;
}

// ---------------------------------------------------------------------------------------
// Markers and the zoom box, inverted onto the picture

void MagnifierForm::DrawSelectionMarker(bool show) {
    // Inverts a square reaching 8 pixels each way from the marker position. Showing and erasing
    // are the same drawing; `show` only records which of the two it was, so the calls must
    // alternate on an unchanged picture.
    DrawStep([&] {
        DrawTarget t(&Image);
        RestoreScale(t);
        t.CurrentX = MarkerX;
        t.CurrentY = MarkerY;
        t.SetPixelScale();
        t.ForeColor = SchemeMarkerColors.InRange(MapColorScheme) ? SchemeMarkerColors(MapColorScheme) : 0;
        t.InvertMode = true;
        const double x = t.CurrentX, y = t.CurrentY;
        t.BoxFilled(x - 8, y - 8, x + 8, y + 8, kYellow);
        t.InvertMode = false;
    });
    MarkerShown = show;
    picMap->update();
}

// Moves the marker to the highlighted node. An index of 0 means none, and the call then only takes
// away a marker that is shown.
void MagnifierForm::HiliteNode() {
    if (NodeMapParameter == 0) return;
    // The erase has to find the old position, so it comes before MarkerX and MarkerY change.
    if (MarkerShown) DrawSelectionMarker(false);
    if (HighlightNodeIndex <= 0 || HighlightNodeIndex > NodeCount) return;
    MarkerX = NodeX(HighlightNodeIndex);
    MarkerY = NodeY(HighlightNodeIndex);
    if (!IsPointOutsideView(Loupe.View.view, MarkerX, MarkerY)) DrawSelectionMarker(true);
}

// Uses the same marker as HiliteNode, so highlighting a link also removes the square from a node.
void MagnifierForm::Hilitelink() {
    if (LinkMapParameter == 0) return;
    if (MarkerShown) DrawSelectionMarker(false);
    const int32_t link = HighlightLinkIndex;
    if (link <= 0 || link > LinkCount) return;
    double x1 = NodeX(LinkNode1(link)), y1 = NodeY(LinkNode1(link));
    double x2 = NodeX(LinkNode2(link)), y2 = NodeY(LinkNode2(link));
    if (!CheckLineLocation(Loupe.View.view, x1, y1, x2, y2)) return;
    // Also turns away a length that is not a number, since such a value is not greater than zero.
    if (!LinkMapLengths.InRange(link) || !(LinkMapLengths(link) > 0)) return;
    // The middle of the ends as they stand after the view test, not read from the nodes again.
    MarkerX = float((x1 + x2) / 2);
    MarkerY = float((y1 + y2) / 2);
    DrawSelectionMarker(true);
}

// Inverts the current zoom rectangle. A second call with the same rectangle restores the picture,
// so the rectangle may change only between an erase and the next drawing.
void MagnifierForm::DrawZoomBox() {
    DrawStep([&] {
        DrawTarget t(&Image);
        RestoreScale(t);
        t.ForeColor = 0xFFFFFF;
        t.DrawWidth = 1;
        t.DrawStyle = 2;
        t.InvertMode = true;
        t.FillSolid = false;
        const MapWindow& r = Loupe.View.zoomRectangle;
        t.BoxFilled(r.xmin, r.ymin, r.xmax, r.ymax, t.ForeColor);
        t.InvertMode = false;
        t.DrawStyle = 0;
    });
    picMap->update();
}

// ---------------------------------------------------------------------------------------
// Mouse and keys

void MagnifierForm::picMap_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, const QPointF& p) {
    picMap->unsetCursor();
    double x, y;
    MapPointOf(p, x, y);
    // Shift with the left button starts a zoom box and is tested first, so it wins over Alt, which
    // starts panning. The right button asks for a popup, provided the map has elements.
    if (button == Qt::LeftButton) {
        if (mods & Qt::ShiftModifier) {
            Loupe.View.zoomState = 2;
            // An empty box: both corners lie on the pressed point.
            Loupe.View.zoomRectangle = {x, x, y, y};
            DrawZoomBox();  // every later erase then finds its box
        } else if (mods & Qt::AltModifier) {
            Loupe.StartPan(x, y);
            picMap->setCursor(Qt::ClosedHandCursor);
        }
    } else if (button == Qt::RightButton) {
        if (NodeCount > 0 || LinkCount > 0) ShowPopups(x, y);
    }
}

void MagnifierForm::picMap_MouseMove(const QPointF& p) {
    DrawStep([&] {
        double x, y;
        MapPointOf(p, x, y);
        if (Loupe.View.zoomState == 2) {
            // Erases the box at its old corner before the corner moves; the call below draws it at
            // the new one.
            DrawZoomBox();
            // Only this corner follows the mouse, so xmax can lie below xmin while dragging to the
            // left.
            Loupe.View.zoomRectangle.xmax = x;
            Loupe.View.zoomRectangle.ymax = y;
            DrawZoomBox();
        } else if (Loupe.Panning) {
            Loupe.PanTo(x, y);
            // Panning changes the window, so the view is fitted again before the whole picture is
            // redrawn.
            ScaleMap(1);
            DrawMap();
        }
    });
}

void MagnifierForm::picMap_MouseUp(const QPointF& p) {
    double x, y;
    MapPointOf(p, x, y);
    if (Loupe.View.zoomState == 2) {
        // Takes the last box off first, because the picture is not redrawn when FinishBox turns
        // the box down.
        DrawZoomBox();
        picMap->unsetCursor();
        if (Loupe.FinishBox(x, y)) {
            ScaleMap(1);
            DrawMap();
        }
    } else if (Loupe.Panning) {
        picMap->unsetCursor();
        Loupe.Panning = false;
    }
}

void MagnifierForm::picMap_KeyDown(Qt::KeyboardModifiers mods) {
    // Other modifiers, such as the keypad's, are masked out, so Alt must be the only one of these
    // three keys held.
    const auto keys = mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (keys == Qt::AltModifier && !Loupe.Panning) {
        picMap->setCursor(Qt::OpenHandCursor);
        PanArmed = true;
    }
}

void MagnifierForm::picMap_KeyUp() {
    // Only a cursor set by picMap_KeyDown is taken back, so releasing some other key leaves the
    // cursor alone.
    if (!PanArmed) return;
    picMap->unsetCursor();
    PanArmed = false;
}

void MagnifierForm::picMap_LostFocus() {
    // A box in progress is erased and dropped without zooming.
    if (Loupe.View.zoomState == 2) {
        DrawZoomBox();
        Loupe.View.zoomState = 0;
    }
    picMap->unsetCursor();
}

// ---------------------------------------------------------------------------------------
// Popups and the zoom button

void MagnifierForm::ShowPopups(double x, double y) {
    const int32_t status = AppObject().Status;
    // Popups exist for these two states only, each with its own pair of menus.
    if (status != 1 && status != 2) return;
    MDIMain* main = MainWindow();
    HighlightNodeIndex = 0;
    HighlightLinkIndex = 0;
    const NearestElement node = FindNearestNode(Loupe.View, x, y);
    HighlightNodeIndex = node.index;
    // The shared distance keeps its former value when no node was found; the index check below
    // keeps that value from being used.
    if (node.index > 0) NearestNodeDistance = node.distance;
    const NearestElement link = FindNearestLink(Loupe.View, x, y);
    HighlightLinkIndex = link.index;
    NearestLinkDistance = link.distance;
    // The menu runs an event loop in which this form can be closed and deleted. The pointer is
    // then null, and the method must return without touching a member.
    QPointer<MagnifierForm> self(this);
    // The node wins only when it is strictly nearer: at equal distances the link is offered.
    if (HighlightNodeIndex > 0 && NearestNodeDistance < NearestLinkDistance) {
        const int32_t n = HighlightNodeIndex;
        PopupNodeName = Str(n <= JunctionCount ? 1900 : 1901) + " " + CleanString(NodeNames(n), false);
        // Set before the menu opens, since the item chosen acts on the current element.
        CurrentNodeIndex = n;
        HiliteNode();
        if (main) {
            status == 1 ? main->NodePopup_Click() : main->NodePopupOut_Click();
            WaitForMenu(main->Menu(status == 1 ? "NodePop" : "NodePopOut"));
        }
        if (!self) return;
        DrawMap();
    } else if (HighlightNodeIndex > 0 && HighlightLinkIndex > 0) {
        // Without a link that qualifies there is no link to offer.
        const int32_t l = HighlightLinkIndex;
        PopupLinkName = LinkKindNames(LinkKinds(l)) + " " + RTrim(LinkNames(l));
        CurrentLinkIndex = l;
        Hilitelink();
        if (main) {
            status == 1 ? main->LinkPopup_Click() : main->LinkPopupOut_Click();
            WaitForMenu(main->Menu(status == 1 ? "LinkPop" : "LinkPopOut"));
        }
        if (!self) return;
        DrawMap();
    }
    // The picture was drawn again under a marker still counted as shown: erasing it now
    // puts the square back on the fresh picture, where it marks what the menu acted on.
    HighlightNodeIndex = 0;
    HighlightLinkIndex = 0;
    HiliteNode();
    Hilitelink();
}

// Hands the loupe's area to the map itself and closes the loupe. The requested window is used, not
// the one fitted to the picture.
void MagnifierForm::cmdZoom_Click() {
    if (MapForm* map = TheMapForm()) {
        const MapWindow& shown = map->View.view;
        const double w = shown.xmax - shown.xmin;
        // Height over width of what the map shows: 200 wide and 150 high give 0.75. An empty width
        // or height falls back to 1.
        const double ratio = w == 0 ? 1 : std::fabs((shown.ymax - shown.ymin) / w);
        const ZoomArea a = MagnifierZoomArea(Loupe.View.requested, ratio == 0 ? 1 : ratio);
        map->ZoomOnArea(a.x1, a.y1, a.x2, a.y2);
    }
    close();
}

// ---------------------------------------------------------------------------------------

// KEEP-UNUSED: tests reach the open magnifier through it.
MagnifierForm* TheMagnifier() {
    // Null while no magnifier is open.
    return theMagnifier.data();
}

void CloseMagnifier() {
    if (theMagnifier) theMagnifier->close();
}

// True only for Shift and Ctrl together; with Alt held as well it is false.
bool MagnifierKeysHeld() {
    const auto keys =
        QGuiApplication::keyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return keys == (Qt::ShiftModifier | Qt::ControlModifier);
}

// Takes a position in the map's pixels. An open magnifier is used again, so repeated calls move
// one window instead of opening more.
void MagnifyOnMap(MapForm& map, const QPointF& p) {
    double x, y;
    map.MapPointOf(p, x, y);
    if (!theMagnifier) theMagnifier = new MagnifierForm(map.window());
    // Shown first, because Magnify measures the window with its frame, and the frame belongs to a
    // window only once it is shown.
    theMagnifier->show();
    const MapWindow& r = map.View.requested;
    theMagnifier->Magnify(float(x), float(y), r.xmin, r.ymin, r.xmax, r.ymax);
}

}  // namespace pelmo
