/*
 * Toggles figures in a list compared member by member, so removing one takes the same kind,
 * coordinates, size and colour it was added with.
 */
#include "mapedit/invert_overlay.h"

#include <algorithm>

namespace pelmo {

void InvertOverlay::Invert(const OverlayFigure& figure) {
    auto it = std::find(figures_.begin(), figures_.end(), figure);
    if (it != figures_.end())
        figures_.erase(it);
    else
        figures_.push_back(figure);
}

bool InvertOverlay::Shows(const OverlayFigure& figure) const {
    return std::find(figures_.begin(), figures_.end(), figure) != figures_.end();
}

}  // namespace pelmo
