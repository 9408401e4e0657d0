#pragma once
// The temporary figures drawn over the visible map in invert mode (highlight markers, the
// zoom box, the rubber line, the click marker of a new node). Inverting a figure twice
// restores the picture, so drawing a figure that is already shown removes it; a full
// redraw of the map removes them all. The window paints the list over the map image.
#include <cstdint>
#include <vector>

namespace pelmo {

struct OverlayFigure {
    enum Kind : int32_t {
        MarkerSquare,  // filled square of 2 * size pixels around (x1, y1)
        MarkerCircle,  // circle of radius size pixels around (x1, y1)
        ClickMarker,   // filled circle of radius size pixels in colour, XOR pen
        Box,           // dotted rectangle (x1, y1)-(x2, y2)
        Line,          // dotted line (x1, y1)-(x2, y2)
    };
    Kind kind = MarkerSquare;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // map coordinates
    int32_t size = 0;                       // pixels
    int32_t color = 0;                      // XOR colour of the click marker
    bool operator==(const OverlayFigure&) const = default;
};

class InvertOverlay {
public:
    // Inverts the figure once: shown figures are removed, others added.
    void Invert(const OverlayFigure& figure);
    void Clear() { figures_.clear(); }
    const std::vector<OverlayFigure>& Figures() const { return figures_; }
    bool Shows(const OverlayFigure& figure) const;

private:
    std::vector<OverlayFigure> figures_;
};

}  // namespace pelmo
