/*
 * Holds the map's display globals and fills them in two stages: InitMapDefaults writes fixed
 * start-up values, then ReadMapSettings overwrites part of them from pelmo.cfg. Run in the other
 * order, the defaults would wipe the symbol sizes, line width and highlighting just read. Both
 * begin with EnsureMapTables, because the tables are indexed directly and must have their bounds
 * by then.
 */
#include "map/map_state.h"

#include <cmath>

#include "files/project_settings.h"
#include "model/conversions.h"
#include "model/fixed_string.h"
#include "model/local_cfg.h"
#include "model/model_state.h"
#include "model/setting_values.h"
#include "platform/text1252.h"

namespace pelmo {

VArray<int32_t> MapOptionFlags(0, 36);
int32_t NodeSymbolSize = 1, LinkLineWidth = 1, LinkSymbolSize = 0;
bool DynamicLineWidth = false;
float DlwInterval = 50, DlwMinimumValue = 0;
VArray<LineWidthClass> LineWidthClasses;
bool ShowAuxiliaryElements = false;
bool ShowDemandNodes = false;
bool FullRedrawNeeded = true;
bool MapDrawing = false;
int32_t HighlightStyle = 1;
int32_t NodeInfoSelectMode = 2, LinkInfoSelectMode = 2, PumpCurveSelectMode = 2;
int32_t NodeSeriesSelectMode = 1, LinkSeriesSelectMode = 1;
int32_t NodeInputParam = 3, LinkInputParam = 6, NodeOutputParam = 1, LinkOutputParam = 4;
// Bound once, during static initialisation, so this name and the next stay on the object
// ProjectView() returned then. Project loading has to assign that object's fields; swapping in
// another object would leave both names behind.
double& MapAspectRatio = ProjectView().aspectRatio;
int32_t& LegendGradientMode = ProjectView().gradientMode;
VArray<int32_t> SchemeForeColors(0, 3), SchemeMarkerColors(0, 3);
VArray<float> DefaultClassLimits(0, 9);
VArray<DataPoint> DataPoints;
bool DataPointsLoaded = false;
float SearchX = 0, SearchY = 0;
bool ShowLocationMark = false;
bool ShowContours = false;
bool SectionSelected = false;
std::string SelectedSectionName;

MapServiceHooks& MapServices() {
    static MapServiceHooks hooks;
    return hooks;
}

namespace {

// Entry i gets the limit (i - 1) * 50 and the width i: entry 0 holds -50 and 0, entry 1 holds 0
// and 1, entry 10 holds 450 and 10.
void DefaultLineWidthClasses() {
    LineWidthClasses.ReDim(0, 10);
    for (int32_t i = 0; i <= 10; ++i) {
        LineWidthClasses(i).DiameterLimit = (i - 1) * 50;
        LineWidthClasses(i).LineWidth = i;
    }
}

// "True", "False" or a number, non-zero being true; anything else keeps the value.
void ReadFlag(const std::string& text, bool& flag) {
    if (const std::optional<bool> truth = ReadTruth(text)) flag = *truth;
}

}  // namespace

void EnsureMapTables() {
    // The Empty() tests make repeated calls harmless to values already set: a table that has
    // bounds is not sized again.
    if (MapOptionFlags.Empty()) MapOptionFlags.ReDim(0, 36);
    if (LineWidthClasses.Empty()) DefaultLineWidthClasses();
    if (SchemeForeColors.Empty()) SchemeForeColors.ReDim(0, 3);
    if (SchemeMarkerColors.Empty()) SchemeMarkerColors.ReDim(0, 3);
    if (NodeScaleLimits.Empty()) NodeScaleLimits.ReDim(0, 9, 0, 15);
    if (LinkScaleLimits.Empty()) LinkScaleLimits.ReDim(0, 9, 0, 7);
}

void InitMapDefaults() {
    EnsureMapTables();
    for (int32_t i = 0; i <= 36; ++i) {
        // These four entries keep what they hold, so a later call does not undo them; 34 is the
        // one ReadMapSettings takes from "Show Valve Symbol".
        const bool kept = i == 19 || i == 33 || i == 34 || i == 36;
        if (!kept) MapOptionFlags(i) = i == 17 ? 1 : 0;
    }
    LinkSymbolSize = 0;
    NodeSymbolSize = 1;
    LinkLineWidth = 1;
    NodeInfoSelectMode = LinkInfoSelectMode = PumpCurveSelectMode = 2;
    NodeSeriesSelectMode = LinkSeriesSelectMode = 1;
    HighlightStyle = 1;
    if (LineWidthClasses.Empty()) DefaultLineWidthClasses();
}

void ReadMapSettings() {
    EnsureMapTables();
    auto get = [](const std::string& key, const char* def) {
        return TrimBlanks(ReadLocalCfg("Map settings", key, def, "pelmo.cfg"));
    };
    // A value beyond what its field holds (a Long, or an Integer) is told and takes the
    // default; one of no known meaning keeps what was set.
    auto whole = [&get](const std::string& key, int32_t def, int32_t low = INT32_MIN,
                        int32_t high = INT32_MAX) {
        return SettingWhole({"pelmo.cfg", "Map settings", key}, get(key, ""), def, low, high);
    };
    // The sizes the Options dialog offers, 0 to 8: the drawing's pixel sizes are made from them.
    LinkSymbolSize = whole("SymbolSize", 5, 0, 8);
    NodeSymbolSize = whole("NodeSize", 3, 0, 8);
    LinkLineWidth = whole("LinkSize", 1, 0, 8);
    // Scheme 3 is refused because it belongs to the printer.
    if (const int32_t scheme = whole("Backcolor", 2); scheme >= 0 && scheme <= 2) MapColorScheme = scheme;
    if (const int32_t h = whole("Highlighting", 1); h == 0 || h == 1) HighlightStyle = h;
    DynamicLineWidth = whole("Dynamic Linewidth", 0) == 1;
    // With the switch off, the generator and the classes are not read and keep their earlier
    // values.
    if (DynamicLineWidth) {
        // The generator's step and start are Singles: 12.5 stays 12.5.
        DlwInterval = SettingSingle({"pelmo.cfg", "Map settings", "DLWInterval"}, get("DLWInterval", ""), 50);
        DlwMinimumValue =
            SettingSingle({"pelmo.cfg", "Map settings", "DLWMinimumVal"}, get("DLWMinimumVal", ""), 0);
        for (int32_t n = 0; n <= 10; ++n)
            LineWidthClasses(n).LineWidth =
                whole("DLWArrayLinewidth" + std::to_string(n), n, INT16_MIN, INT16_MAX);
        // Stops at 9 although the widths run to 10: limit i goes with width i + 1, so the ten
        // limits 0 to 9 serve the widths 1 to 10. The fallback for n = 3 is 100.
        for (int32_t n = 0; n <= 9; ++n)
            LineWidthClasses(n).DiameterLimit =
                whole("DLWArrayDiameter" + std::to_string(n), (n - 1) * 50, INT16_MIN, INT16_MAX);
    }
    if (const int32_t v = whole("Show Valve Symbol", 1); v == 0 || v == 1) MapOptionFlags(34) = v;
    ReadFlag(get("Show Demand Nodes", "False"), ShowDemandNodes);
    ReadFlag(get("Show Virtual Pipes", "False"), ShowAuxiliaryElements);
    // The four parameter choices are checked for the 16-bit range alone, so code that uses them
    // must cope with numbers it does not know.
    NodeInputParam = whole("NodeInputPar", 3, INT16_MIN, INT16_MAX);
    NodeOutputParam = whole("NodeOutputPar", 1, INT16_MIN, INT16_MAX);
    LinkInputParam = whole("LinkInputPar", 6, INT16_MIN, INT16_MAX);
    LinkOutputParam = whole("LinkOutputPar", 4, INT16_MIN, INT16_MAX);
}

}  // namespace pelmo
