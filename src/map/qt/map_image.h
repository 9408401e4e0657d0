#pragma once
// The whole network drawn into an image with the current display settings, as the map
// window shows it after Zoom all: for the image tests and the benchmark.
#include <QImage>

namespace pelmo {

class MapRenderer;

// `screenHeight` (pixels) sets the symbol sizes as the screen would.
QImage RenderWholeMap(int width, int height, double screenHeight = 1080);

}  // namespace pelmo
