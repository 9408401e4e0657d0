#pragma once
// MagnifierForm: the loupe over the network map. A Shift+Ctrl move over the map shows it,
// centred on the map point under the mouse at its slider's magnification. It draws the
// network itself on its own picture, zooms with a Shift-dragged box, pans with Alt+drag,
// raises the main window's node and link popups on a right press, and its Z button zooms
// the map to the loupe's area. It keeps a view of its own; the map's view and extents are
// left alone.
#include <QImage>
#include <QWidget>
#include <cstdint>

#include "map/magnifier_logic.h"

class QPushButton;
class QSlider;

namespace pelmo {

class DrawTarget;
class MapForm;
class MapRenderer;
class MagnifierForm;
class PictureBox;

class MagnifierForm : public QWidget {
public:
    explicit MagnifierForm(QWidget* parent = nullptr);
    ~MagnifierForm() override;

    PictureBox* picMap = nullptr;  // the loupe picture
    QSlider* Slider1 = nullptr;
    QPushButton* cmdZoom = nullptr;

    QImage Image;              // what picMap shows
    MagnifierView Loupe;       // requested and shown window, history, box and pan
    float SymbolScale = 0;     // symbol factor S from the screen height
    float LinkPixelWidth = 0;  // line width of the links in pixels
    float SymbolRadius = 0;    // 2 S
    bool PanArmed = false;
    bool MarkerShown = false;
    double MarkerX = 0, MarkerY = 0;
    float NearestNodeDistance = 0, NearestLinkDistance = 0;  // of the last right press
    int DrawCount = 0;                                       // redraws so far (tests)

    // Centres the loupe on (x, y) at the slider's magnification of the map's requested
    // window (xmin, ymin, xmax, ymax), fits, draws and sets the caption.
    void Magnify(float x, float y, double xmin, double ymin, double xmax, double ymax);
    void ScaleMap(double ratio);
    void DrawMap();
    void cmdZoom_Click();

    // Mouse and keys on the picture, positions in its pixels.
    void picMap_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, const QPointF& p);
    void picMap_MouseMove(const QPointF& p);
    void picMap_MouseUp(const QPointF& p);
    void picMap_KeyDown(Qt::KeyboardModifiers mods);
    void picMap_KeyUp();
    void picMap_LostFocus();

    // The map point under a pixel of the picture and back.
    void MapPointOf(const QPointF& p, double& x, double& y) const;
    QPointF PixelOf(double x, double y) const;

private:
    // The screen height in pixels that sizes the symbols.
    double ScreenPixels() const;
    void RestoreScale(DrawTarget& t) const;
    void DrawZoomBox();
    void ShowPopups(double x, double y);
    void HiliteNode();
    void Hilitelink();
    void DrawSelectionMarker(bool show);
    // The drawing of one link and of the nodes.
    void DrawLink(DrawTarget& t, int32_t link, MapRenderer& byNodeClasses);
    void DrawLinkSegment(DrawTarget& t, int32_t link, double x1, double y1, double x2, double y2);
    void DrawLinkSymbol(DrawTarget& t, int32_t link);
    void DrawLinkStatusMarks(DrawTarget& t, int32_t link);
    void DrawHydrantSymbol(DrawTarget& t, double cx, double cy);
    void DrawReservoirSymbol(DrawTarget& t, double cx, double cy, bool open);
};

// The loupe while it is open.
MagnifierForm* TheMagnifier();
// Closes the loupe, if open: it shows the network of the map it was opened on, and goes
// with that map (the project closed, another opened).
void CloseMagnifier();
// True while exactly Shift and Ctrl of the three modifier keys are held.
bool MagnifierKeysHeld();
// The map's Shift+Ctrl move over the pixel `p` of its picture: shows the loupe (opening it
// on first use) and magnifies there.
void MagnifyOnMap(MapForm& map, const QPointF& p);

}  // namespace pelmo
