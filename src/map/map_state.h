#pragma once
// Display state of the map view: the option table of the annotations, the symbol sizes and
// line widths, the colour-scheme tables, the stored class limits, the label precision, the
// overlays' data and the flags of the rendering pass. Globals in namespace pelmo, like the
// rest of the model state; the map window and the option dialogs read and write them.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/varray.h"

namespace pelmo {

// One band of the line width by diameter: the lower diameter limit (mm) of the band whose
// width entry i + 1 holds.
struct LineWidthClass {
    int32_t DiameterLimit = 0;
    int32_t LineWidth = 0;
};

struct DataPoint {
    double X = 0, Y = 0, Z = 0;
};

extern VArray<int32_t> MapOptionFlags;  // 0 .. 36, the annotation choices and a few switches
extern int32_t NodeSymbolSize, LinkLineWidth, LinkSymbolSize;  // 0 hides that kind
extern bool DynamicLineWidth;                                  // line width by diameter class
extern float DlwInterval, DlwMinimumValue;  // the generator of the diameter limits
extern VArray<LineWidthClass> LineWidthClasses;  // 0 .. 10
extern bool ShowAuxiliaryElements;               // "$" elements drawn and picked
extern bool ShowDemandNodes;                     // junctions without demand drawn hollow
extern bool FullRedrawNeeded;                    // false: the next pass only adds labels
extern bool MapDrawing;                          // a rendering pass runs
extern int32_t HighlightStyle;
extern int32_t NodeInfoSelectMode, LinkInfoSelectMode, PumpCurveSelectMode;
extern int32_t NodeSeriesSelectMode, LinkSeriesSelectMode;
extern int32_t NodeInputParam, LinkInputParam, NodeOutputParam, LinkOutputParam;
// Both belong to the open project's view settings (ProjectView()), which its settings file
// keeps: these names refer to them.
extern double& MapAspectRatio;
extern int32_t& LegendGradientMode;

// Colour schemes 0 .. 3 (3 is the printer's).
extern VArray<int32_t> SchemeForeColors, SchemeMarkerColors;

// The standard scale of the limits dialog (0 .. 9). The stored class limits, the label
// decimals, the label font and the reverse-flow scan are the model's (model_state.h,
// app_objects.h).
extern VArray<float> DefaultClassLimits;

// Overlays.
extern VArray<DataPoint> DataPoints;  // 1 .. n
extern bool DataPointsLoaded;
extern float SearchX, SearchY;
extern bool ShowLocationMark;  // the location button of the zoom toolbar is pressed
extern bool ShowContours;      // View > Polylines is checked

// The supply section picked on the map: its links are drawn in the section style.
extern bool SectionSelected;
extern std::string SelectedSectionName;

// Services of other parts of the program that the map's dialogs and keys call; an unset
// one is not offered (no statistics, no reverse-flow scan, no find dialog).
struct MapServiceHooks {
    std::function<void(int32_t flags)> computeTimeStatistics;  // 1 nodes, 2 links
    std::function<void()> findReverseFlows;
    std::function<void()> showFindDialog;
};
MapServiceHooks& MapServices();

// The start-up values of the option table, symbol sizes, line width and pick modes (part of
// the main window's start-up defaults).
void InitMapDefaults();
// Reads the section "Map settings" of pelmo.cfg into the state above.
void ReadMapSettings();
// Sizes the tables above to their fixed bounds when they are empty.
void EnsureMapTables();

}  // namespace pelmo
