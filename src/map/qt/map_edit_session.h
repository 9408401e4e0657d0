#pragma once
// The map window's side of the interaction: MapEditSession binds the window-free controller
// to a MapForm (view, pointer, redraws, the temporary figures painted over the map image).
#include <QImage>
#include <string>

#include "mapedit/map_interaction.h"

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

// The interaction of the open map window (markers, sets, RightButton for other windows);
// nullptr while no map window is open.
MapEditController* TheMapEdit();

}  // namespace pelmo
