#pragma once
// The map window's side of the interaction: MapEditSession binds the window-free controller
// to a MapForm (view, pointer, redraws, the temporary figures painted over the map image),
// frmChoice is the choice list among equally near elements, and InstallMapEditWindows
// registers the Edit menu's and the toolbox's mode starters with the shell.
#include <QDialog>
#include <QImage>
#include <string>
#include <vector>

#include "mapedit/map_interaction.h"

class QListWidget;
class QPainter;

namespace pelmo {

class MapForm;

class MapEditSession : public MapEditView {
public:
    explicit MapEditSession(MapForm& form);
    MapEditController& Controller() { return controller_; }

    // The visible picture: the map image with the temporary figures inverted over it.
    QImage VisibleImage() const;
    void PaintOverlay(QImage& image) const;

    MapView& View() override;
    void Refresh() override;
    void DrawMap() override;
    void BlitMapImage() override;
    void SetPointer(int32_t pointer) override;
    int32_t NodeSymbolRadius() override;
    int32_t BackColor() override;
    void ZoomToWindow(double x1, double y1, double x2, double y2) override;
    void ZoomOut() override;
    void ZoomAll() override;
    void PanTo(const MapWindow& window) override;
    void ShowCoordinates(const std::string& text) override;
    void AnnotationNodeLink() override;
    void DrawAddedNode(int32_t node, int32_t labelMask) override;
    void DrawAddedLink(int32_t link) override;
    void DrawPickedLink(int32_t link, int32_t color, int32_t width) override;

private:
    MapForm& form_;
    MapEditController controller_{*this};
};

// The choice list: the names, OK only hides it; the chosen text is read afterwards.
class frmChoice : public QDialog {
public:
    frmChoice(const std::vector<std::string>& names, int32_t captionId, QWidget* parent = nullptr);
    QListWidget* lstElements = nullptr;
};

// The interaction of the open map window (markers, sets, RightButton for other windows);
// nullptr while no map window is open.
MapEditController* TheMapEdit();

// Registers the mode starters (Edit > Node / Link, toolbox buttons), the choice list, the
// click handlers of moving and removing, the toolkit (Edit > Toolkit) and the selection
// polygon (the Select button), and the element popups' Move and Remove. Called once at
// start-up, after the editors.
void InstallMapEditWindows();

}  // namespace pelmo
