#pragma once
// Printing the map: one page per copy on the program's current printer, drawn with the
// map's own drawing routines in the print colour scheme (grey classes in black and white):
// the displayed window in a frame between the margins, the header above it, polylines,
// links, nodes, symbols, the two legends as they stand on the map, the scale bar and time,
// data points, labels, the statistics caption and the extra text lines below the frame.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "map/map_view.h"

namespace pelmo {

class DrawTarget;
class MapForm;
class MapRenderer;

// How far a page is: the elements drawn of the total; false stops it.
using PageProgress = std::function<bool(int64_t done, int64_t total)>;

struct MapPageOptions {
    std::string header;
    float marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;  // page fractions
    double aspect = 1;
    bool colour = true;         // false: the classes in the grey ramp
    bool withText = false;      // the ten extra text lines below the frame
    bool showContours = false;  // View > Polylines is checked
    // The run the map shows, the first line below the frame ("Results ..., written ...");
    // "" for a project's map.
    std::string runLine;
    // Told as the network's layers are drawn; false stops the page.
    PageProgress progress;
};

// What a page holds: the frame (the displayed window) and the frames of the legends
// printed, in map units.
struct PrintedPage {
    MapWindow frame;
    std::vector<MapWindow> legends;  // the node legend first, when both are printed
};
// The network's layers of a page on a target that carries the page's scale: the links in
// their classes, the nodes, the link symbols and closed marks, as a screen pass draws them
// within the printed window v. Progress is told now and then with the elements drawn and
// their total; false from it stops the page, and false is returned.
bool DrawPageNetwork(MapRenderer& r, DrawTarget& t, const MapWindow& v, const PageProgress& progress = {});
// Draws the page on a target of widthInches x heightInches (the printable area). The map
// colours and colour scheme are put back afterwards, also when a step threw. Throws
// std::domain_error when the margins leave no page. A page the progress stopped is left
// unfinished, and its frame and legends are returned empty.
PrintedPage DrawMapPage(MapForm& form, DrawTarget& t, double widthInches, double heightInches,
                        const MapPageOptions& options);

// How long a print runs before its progress shows in the status bar (tests shorten it).
extern std::chrono::milliseconds MapPrintProgressAfter;

// The copies as the pages of one print job (a PDF file's name asked once); a failure cancels
// the job and says which printer failed. A long print shows its progress with Stop, as a
// calculation does; a stop abandons the document and says so. False after a failure or a
// stop, and when the user cancelled the PDF file name (silently).
bool PrintMap(MapForm& form, const MapPageOptions& options, int32_t copies = 1);
// The map window's print command: the page set-up, then the copies asked for.
void PrintButton_Click(MapForm& form);

}  // namespace pelmo
