#include "mapedit/qt/map_edit_qt.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "map/map_logic.h"
#include "map/map_state.h"
#include "map/qt/draw_target.h"
#include "map/qt/map_form.h"
#include "mapedit/network_editing.h"
#include "model/app_objects.h"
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

int32_t MapEditSession::NodeSymbolRadius() {
    return std::max(1, form_.Renderer.NodeDrawSize);
}

int32_t MapEditSession::BackColor() {
    return SchemeBackColors.InRange(MapColorScheme) ? SchemeBackColors(MapColorScheme) : 0xFFFFFF;
}

void MapEditSession::ZoomToWindow(double x1, double y1, double x2, double y2) {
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
    if (LinkStatus.InRange(link) && LinkStatus(link) == kStatusClosed)
        form_.Renderer.DrawLinkStatusMarks(t, link);
}

void MapEditSession::DrawPickedLink(int32_t link, int32_t color, int32_t width) {
    if (link < 1 || link > LinkCount) return;
    DrawTarget t(&form_.Imap);
    form_.Renderer.RestoreScale(t);
    t.DrawWidth = width;
    form_.Renderer.DrawLink(t, link, color, true, width);
    form_.Map->update();
}

QImage MapEditSession::VisibleImage() const {
    QImage image = form_.Imap.copy();
    PaintOverlay(image);
    return image;
}

void MapEditSession::PaintOverlay(QImage& image) const {
    const std::vector<OverlayFigure>& figures = controller_.Overlay().Figures();
    if (figures.empty()) return;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const OverlayFigure& f : figures) {
        const QPointF a = form_.PixelOf(f.x1, f.y1);
        const QPoint c(int(std::floor(a.x())), int(std::floor(a.y())));
        // Inverting ignores the colours; the click marker combines its colour by XOR.
        p.setCompositionMode(f.kind == OverlayFigure::ClickMarker ? QPainter::RasterOp_SourceXorDestination
                                                                  : QPainter::RasterOp_NotDestination);
        switch (f.kind) {
            case OverlayFigure::MarkerSquare:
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
                if (f.kind == OverlayFigure::Box)
                    p.drawRect(QRect(c, d).normalized());
                else
                    p.drawLine(c, d);
                break;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// The choice list

frmChoice::frmChoice(const std::vector<std::string>& names, int32_t captionId, QWidget* parent)
    : QDialog(parent) {
    setObjectName("frmChoice");
    setWindowTitle(ToQ(Str(captionId)));
    auto* layout = new QVBoxLayout(this);
    lstElements = new QListWidget(this);
    lstElements->setObjectName("lstElements");
    for (const std::string& name : names) lstElements->addItem(ToQ(name));
    layout->addWidget(lstElements);
    // The first name found is chosen unless the user picks another; Enter takes it.
    if (lstElements->count() > 0) lstElements->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(lstElements, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

// ---------------------------------------------------------------------------------------
// Start-up

MapEditController* TheMapEdit() {
    MapForm* form = TheMapForm();
    return form && form->Edit ? &form->Edit->Controller() : nullptr;
}

namespace {

template <class F>
void OnEdit(F&& f) {
    if (MapEditController* edit = TheMapEdit()) f(*edit);
}

std::string ChooseElement(const std::vector<std::string>& names, int32_t captionId) {
    MDIMain* main = MainWindow();
    frmChoice form(names, captionId, main);
    // Closed without OK, the list is gone as an unloaded window's would be.
    if (ExecModal(&form) != QDialog::Accepted) return std::string();
    QListWidgetItem* item = form.lstElements->currentItem();
    return item ? FromQ(item->text()) : std::string();
}

void UncheckToolkitItems() {
    MDIMain* main = MainWindow();
    if (!main) return;
    for (const char* name : {"mnuEditToolkitPipeInline", "mnuEditToolkitNodeInline", "mnuEditToolkitPerpend"})
        if (QAction* a = main->Item(name)) a->setChecked(false);
}

}  // namespace

void InstallMapEditWindows() {
    MapEditHooks& hooks = MapEditHooksOf();
    const bool nodeEditor = bool(hooks.nodeForm);
    if (!hooks.chooseElement) hooks.chooseElement = ChooseElement;
    if (!hooks.handlers["UncheckToolkitItems"])
        hooks.handlers["UncheckToolkitItems"] = [](const ClickArgs&) { UncheckToolkitItems(); };
    RegisterNetworkEditHandlers([] { return TheMapEdit(); });
    hooks.handlers["ReleaseSelectButton"] = [](const ClickArgs&) {
        if (MDIMain* main = MainWindow())
            if (QAction* b = main->ToolbarButton("Select")) b->setChecked(false);
    };
    auto& c = Shell().commands;
    // The toolkit's items arm their step in the shell; the map shows it is waiting, and
    // for what.
    c["ToolkitPointer"] = [] {
        if (MapForm* form = TheMapForm(); form && form->Edit) {
            form->Edit->SetPointer(kPointerUpArrow);
            form->Edit->Controller().ShowReadyOrArmedMode();
        }
    };
    // The map's view goes with the project or results it showed: no mode armed on it stays.
    c["CloseProjectWindows"] = [earlierClose = c["CloseProjectWindows"]] {
        if (MapEditController* edit = TheMapEdit())
            edit->EndAllModes(false);
        else
            EndMapModes();
        if (earlierClose) earlierClose();
    };
    c["Select"] = [] {
        MDIMain* main = MainWindow();
        QAction* button = main ? main->ToolbarButton("Select") : nullptr;
        const bool pressed = button && button->isChecked();
        OnEdit([pressed](MapEditController& e) { e.StartSelectMode(pressed); });
    };
    c["mnuPopRN"] = [] { OnEdit([](MapEditController& e) { e.RemoveNode(CurrentNodeIndex); }); };
    c["mnuPopMN"] = [] {
        OnEdit([](MapEditController& e) {
            MoveNodeMode = true;
            e.MoveNode(CurrentNodeIndex);
        });
    };
    c["mnuPopRL"] = [] {
        OnEdit([](MapEditController& e) {
            HighlightLinkIndex = CurrentLinkIndex;
            e.RemoveLink(CurrentLinkIndex);
        });
    };
    // The split is there to be chosen now that it is built.
    if (MDIMain* main = MainWindow())
        if (QAction* split = main->Item("mnuEditToolkitSplitPipe")) split->setVisible(true);
    c["mnuEditNodeAdd"] = [] { OnEdit([](MapEditController& e) { e.StartAddNode(); }); };
    c["mnuEditLinkAdd"] = [] { OnEdit([](MapEditController& e) { e.StartAddLink(); }); };
    // A starter is offered only when what its click opens or does is there.
    if (nodeEditor) c["mnuEditNodeModify"] = [] { OnEdit([](MapEditController& e) { e.ChangeNode(); }); };
    if (hooks.linkForm) c["mnuEditLinkModify"] = [] { OnEdit([](MapEditController& e) { e.ChangeLink(); }); };
    if (hooks.handlers.count("MapClickRemoveNode"))
        c["mnuEditNodeDelete"] = [] { OnEdit([](MapEditController& e) { e.StartRemoveNode(); }); };
    if (hooks.handlers.count("MapClickRemoveLink"))
        c["mnuEditLinkDelete"] = [] { OnEdit([](MapEditController& e) { e.StartRemoveLink(); }); };
    if (hooks.handlers.count("MapClickNodeMove"))
        c["mnuEditNodeMove"] = [] { OnEdit([](MapEditController& e) { e.StartMoveNode(); }); };
}

}  // namespace pelmo
