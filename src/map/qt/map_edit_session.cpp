/*
 * Binds the window-free map controller to a MapForm by carrying out its view calls: redraws,
 * zooming and panning, the pointer and the coordinate display. Lasting additions are drawn
 * straight into the form's off-screen Imap. The controller's overlay figures are painted only onto
 * a copy of it, so dropping them needs a repaint and no redraw of the network.
 */
#include "map/qt/map_edit_session.h"

#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "map/map_logic.h"
#include "map/map_state.h"
#include "map/qt/draw_target.h"
#include "map/qt/map_form.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/ranges.h"
#include "platform/qt/qtext.h"
#include "platform/qt/units.h"
#include "shell/main_logic.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"

namespace pelmo {

// ---------------------------------------------------------------------------------------
// The session of one map window

MapEditSession::MapEditSession(MapForm& form) : form_(form) {
    // A new map window is a new view: no mode armed on an earlier one survives.
    EndMapModes();
}

MapView& MapEditSession::View() {
    return form_.View;
}

void MapEditSession::Refresh() {
    form_.Map->update();
}

void MapEditSession::DrawMap() {
    form_.DrawMap();
}

// Unlike Refresh, which repaints with the figures still in place, this empties the overlay first,
// so the paint handler finds no figures and shows Imap alone.
void MapEditSession::BlitMapImage() {
    controller_.Overlay().Clear();
    HighlightMarker.Shown = false;
    form_.Map->update();
}

void MapEditSession::SetPointer(int32_t pointer) {
    switch (pointer) {
        case kPointerDefault:
            form_.Map->unsetCursor();
            break;
        case kPointerClosedHand:
            form_.Map->setCursor(Qt::ClosedHandCursor);
            break;
        default:
            form_.Map->setCursor(CursorShapeForPointer(pointer));
            break;
    }
}

// At least 1, so a draw size of 0 still leaves a radius to work with.
int32_t MapEditSession::NodeSymbolRadius() {
    return std::max(1, form_.Renderer.NodeDrawSize);
}

int32_t MapEditSession::BackColor() {
    return SchemeBackColors.InRange(MapColorScheme) ? SchemeBackColors(MapColorScheme) : 0xFFFFFF;
}

void MapEditSession::ZoomToWindow(double x1, double y1, double x2, double y2) {
    // The rectangle takes both x values first, then both y values, unlike the parameter order.
    form_.View.zoomRectangle = {x1, x2, y1, y2};
    FullRedrawNeeded = true;
    form_.ZoomToWindow();
}

void MapEditSession::ZoomOut() {
    form_.ZoomOut();
}

void MapEditSession::ZoomAll() {
    form_.ZoomAll();
}

void MapEditSession::PanTo(const MapWindow& window) {
    // The current window must go onto the history before it is overwritten, and the scale must be
    // set from the new window before DrawMap uses it.
    form_.View.history.push_back(form_.View.requested);
    form_.View.requested = window;
    form_.SetMapScale();
    FullRedrawNeeded = true;
    form_.DrawMap();
}

void MapEditSession::ShowCoordinates(const std::string& text) {
    MDIMain* main = MainWindow();
    if (main && main->lblCoordinates()) main->lblCoordinates()->setText(ToQ(text));
}

void MapEditSession::AnnotationNodeLink() {
    form_.AnnotationNodeLink();
}

// Draws into Imap without asking for a repaint, so the node appears at the next one, for instance
// after Refresh.
void MapEditSession::DrawAddedNode(int32_t node, int32_t labelMask) {
    DrawTarget t(&form_.Imap);
    form_.Renderer.RestoreScale(t);
    // As the next full redraw draws it: in its class colour.
    form_.Renderer.DrawNodeOfPass(t, node, nullptr);
    t.FontName = ToQ(MapFontName);
    t.FontSize = MapFontSize;
    form_.Renderer.DrawNodeLabels(t, node, labelMask);
}

void MapEditSession::DrawAddedLink(int32_t link) {
    DrawTarget t(&form_.Imap);
    form_.Renderer.RestoreScale(t);
    // As wide as the map's layers draw it; a width of 0 draws no line there either.
    const int32_t width = DynamicLineWidth ? GetLinkWidth(link) : form_.Renderer.LinkDrawWidth;
    t.DrawWidth = width;
    form_.Renderer.DrawLink(t, link, GetLegendColor(link), width > 0);
    form_.Renderer.DrawLinkSymbol(t, link);
    // The range test comes first because a link may have no entry in LinkStatus; it then gets no
    // closed marks.
    if (LinkStatus.InRange(link) && LinkStatus(link) == kStatusClosed)
        form_.Renderer.DrawLinkStatusMarks(t, link);
}

void MapEditSession::DrawPickedLink(int32_t link, int32_t color, int32_t width) {
    // Links count from 1, so 0 or less names no link and is ignored.
    if (link < 1 || link > LinkCount) return;
    DrawTarget t(&form_.Imap);
    form_.Renderer.RestoreScale(t);
    t.DrawWidth = width;
    form_.Renderer.DrawLink(t, link, color, true, width);
    form_.Map->update();
}

QImage MapEditSession::VisibleImage() const {
    // A deep copy keeps the inverted figures out of Imap, which stays the clean source for the
    // next paint.
    QImage image = form_.Imap.copy();
    PaintOverlay(image);
    return image;
}

// Figures invert or XOR what lies beneath, so painting the same figure twice on one image cancels
// it out.
void MapEditSession::PaintOverlay(QImage& image) const {
    const std::vector<OverlayFigure>& figures = controller_.Overlay().Figures();
    if (figures.empty()) return;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const OverlayFigure& f : figures) {
        const QPointF a = form_.PixelOf(f.x1, f.y1);
        // Floor, not a plain cast, keeps rounding in one direction beyond the left and top edges:
        // -0.5 becomes -1, where a cast would give 0.
        const QPoint c(int(std::floor(a.x())), int(std::floor(a.y())));
        // Inverting ignores the colours; the click marker combines its colour by XOR.
        p.setCompositionMode(f.kind == OverlayFigure::ClickMarker ? QPainter::RasterOp_SourceXorDestination
                                                                  : QPainter::RasterOp_NotDestination);
        switch (f.kind) {
            case OverlayFigure::MarkerSquare:
                // Size is half the side: with c.x() = 10 and size 4 the square covers pixels 6 to
                // 13.
                p.fillRect(QRect(c.x() - f.size, c.y() - f.size, 2 * f.size, 2 * f.size), Qt::yellow);
                break;
            case OverlayFigure::MarkerCircle:
                p.setPen(QPen(Qt::white, 1));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(c, f.size, f.size);
                break;
            case OverlayFigure::ClickMarker:
                p.setPen(Qt::NoPen);
                p.setBrush(MapColor(f.color));
                p.drawEllipse(c, f.size, f.size);
                break;
            case OverlayFigure::Box:
            case OverlayFigure::Line: {
                const QPointF b = form_.PixelOf(f.x2, f.y2);
                const QPoint d(int(std::floor(b.x())), int(std::floor(b.y())));
                p.setPen(QPen(Qt::white, 1, Qt::DotLine));
                p.setBrush(Qt::NoBrush);
                // The second corner may lie left of or above the first, hence the normalized
                // rectangle; a line keeps its ends as given.
                if (f.kind == OverlayFigure::Box)
                    p.drawRect(QRect(c, d).normalized());
                else
                    p.drawLine(c, d);
                break;
            }
        }
    }
}

// Already null while CloseMapWindow closes the form, since that clears the form pointer first.
MapEditController* TheMapEdit() {
    MapForm* form = TheMapForm();
    return form && form->Edit ? &form->Edit->Controller() : nullptr;
}

}  // namespace pelmo
