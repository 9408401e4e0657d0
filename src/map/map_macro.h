#pragma once
// The map macro file (.mci with a project loaded, .mco with results): how the map is
// shown -- the quantities with their class limits and colours, the annotation options, the
// legends shown, the zoom rectangle, the extents and aspect ratio, every element's label
// flags by name and the label font. Written in version 3; versions 0 to 3 (and the older
// number 800, read as 1) are read. A file is read whole into a MapMacro before anything of
// it reaches the model, so a refused file leaves the map as it was.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// The signature of files of the older release (never read).
inline constexpr int32_t kOlderMapFileSignature = 0x1EC34859;

struct MacroElement {
    std::string name;  // as stored, blanks included
    int32_t flags = 0;
};

struct MapMacro {
    int32_t version = 3;
    double zoomX1 = 0, zoomY1 = 0, zoomX2 = 0, zoomY2 = 0;
    int32_t nodeQuantity = 0, linkQuantity = 0;
    std::array<float, 9> nodeLimits{}, linkLimits{};  // classes 1 .. 9
    std::array<int32_t, 10> nodeColors{}, linkColors{};
    std::array<int32_t, 30> options{};  // MapOptionFlags 0 .. 29
    int32_t nodeParamChoice = 0, linkParamChoice = 0;
    int32_t nodeStatMode = 0, linkStatMode = 0;  // version 3
    int16_t nodeLegendShown = 0, linkLegendShown = 0;
    // Versions 2 and 3: the network extents; 0 and 1: the view window of that time.
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    double aspect = 1;
    std::vector<MacroElement> nodes, links;
    std::string fontName;  // version 3
    float fontSize = 0;
};

// The bytes of a version 3 file (names cut or padded to 16, the font name to 40).
std::string MacroFileBytes(const MapMacro& macro);

enum class MacroRead {
    Read,          // the macro holds the file
    OlderRelease,  // the older signature, and older formats are accepted (a message of its own)
    Invalid,       // wrong signature, unknown version, short or inconsistent file
    OutOfRange,    // a quantity outside its range
};
// Reads a whole file. Nothing is sized by a count in the file before the file is known to
// hold that many records. A refusal (Invalid, OutOfRange) puts its reason in `why` when
// given ("its version 9 is unknown (0 to 3 are read)" ...).
MacroRead ParseMacroFile(std::string_view bytes, bool olderAccepted, MapMacro& macro,
                         std::string* why = nullptr);

// The macro of the map as it stands (the legend flags given by the caller: -1 shown, 0 not).
MapMacro CurrentMapMacro(int16_t nodeLegendShown, int16_t linkLegendShown);
// Puts a read macro into the model: quantities, limits, colours, options, choices,
// statistic modes, extents (versions 2 and 3) and aspect ratio, the label flags of the
// elements it names (looked up without regard to case or blanks; unknown names skipped) and
// the label font.
void ApplyMapMacro(const MapMacro& macro);

// The workspace file that goes with a macro file: the same folder and base name (cut before
// the last point, unless there is none or it ends the name), ".wci" with a project loaded
// (status 1), else ".wco".
std::string WorkspaceFileNameFor(const std::string& macroFile, int32_t status);

}  // namespace pelmo
