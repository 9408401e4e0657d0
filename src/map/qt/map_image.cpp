/*
 * Draws with a view and renderer of its own, so no map window has to exist. The tables and the
 * network's extents must be ready before the view is reset to them, and the target gets its scale
 * before the layers are drawn.
 */
#include "map/qt/map_image.h"

#include "map/map_logic.h"
#include "map/map_state.h"
#include "map/qt/draw_target.h"
#include "map/qt/map_render.h"
#include "model/model_state.h"
#include "model/ranges.h"
#include "shell/main_logic.h"

namespace pelmo {

// KEEP-UNUSED: tests draw the whole map into an image to look at its pixels.
QImage RenderWholeMap(int width, int height, double screenHeight) {
    QImage image(width, height, QImage::Format_RGB32);
    EnsureMapTables();
    // Written as a negation so that extents that are not numbers are worked out again too, as are
    // reversed ones.
    if (!(MapXMax >= MapXMin)) UpdateNodeExtents();
    MapView view;
    view.Reset(MapXMin, MapXMax, MapYMin, MapYMax);
    view.Fit(width * 15.0, height * 15.0, MapAspectRatio);
    if (LinkMapLengths.UBound() < LinkCount) LinkMapLengths.ReDimPreserve(1, LinkCount);
    MapRenderer renderer(view);
    renderer.SetSymbolSizes(ComputeSymbolPixelSizes(screenHeight));
    DrawTarget target(&image);
    target.SetBackColor(SchemeBackColors.InRange(MapColorScheme) ? SchemeBackColors(MapColorScheme)
                                                                 : 0xFFFFFF);
    renderer.RestoreScale(target);
    renderer.DrawLayers(target, true);
    return image;
}

}  // namespace pelmo
