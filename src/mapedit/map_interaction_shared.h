#pragma once
// The small pieces the map interaction's files share: element numbers checked, a name as the
// node and link sets hold it, the first node of a link being added dropped from the node set,
// and the rubber line as a figure over the map.
#include <cstdint>
#include <string>

#include "mapedit/invert_overlay.h"
#include "mapedit/map_interaction.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/sections.h"

namespace pelmo {

// The name as the sets hold it.
inline std::string SetKey(const std::string& name) {
    return CleanString(name, false);
}

// Puts the key into the set when it is not there yet.
inline void AddToSet(KeyedCollection<std::string>& set, const std::string& key) {
    if (!InCollection(key, set)) set.Add(key, key);
}

// Puts the key into the set, or takes it out when it is there.
inline void ToggleInSet(KeyedCollection<std::string>& set, const std::string& key) {
    if (!InCollection(key, set))
        set.Add(key, key);
    else
        set.Remove(key);
}

// A link that is not made takes its first node out of the node set again (unless it was
// there before), as its marker has gone.
inline void DropLinkStart(MapInteraction& m) {
    if (m.LinkStartAdded && InCollection(m.LinkStartName, SelectedNodes))
        SelectedNodes.Remove(m.LinkStartName);
    m.LinkStartAdded = false;
}

inline OverlayFigure LineFigure(const MapInteraction& m) {
    OverlayFigure f;
    f.kind = OverlayFigure::Line;
    f.x1 = m.RubberLineStartX;
    f.y1 = m.RubberLineStartY;
    f.x2 = m.RubberLineEndX;
    f.y2 = m.RubberLineEndY;
    return f;
}

}  // namespace pelmo
