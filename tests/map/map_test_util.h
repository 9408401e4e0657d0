#pragma once
// A small network with one element of every kind the map draws, for the map's tests:
// junctions J1..J4 at (10, 10), (90, 10), (90, 90), (10, 90), a "$$" junction at (30, 70), a
// fixed-head reservoir R1 at (30, 50) and a tank T2 at (70, 50); pipes P1 (bottom),
// P2 (right, closed), "$V" (top, an auxiliary check valve), a check valve CV (left), a closable pipe C9
// (diagonal), a pump PU, a hydrant HY and a PRV.
#include <gtest/gtest.h>

#include "map/map_logic.h"
#include "map/map_state.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "model/name_index.h"
#include "model/ranges.h"
#include "shell/main_logic.h"

namespace pelmo::test {

inline void SetMapFixture() {
    SetNetwork({"J1", "J2", "J3", "J4", "$$HID"}, {"R1", "T2"},
               {{"P1", kLinkPipe, "J1", "J2"},
                {"P2", kLinkPipe, "J2", "J3"},
                {"$V", kLinkCheckValvePipe, "J3", "J4"},
                {"CV", kLinkCheckValvePipe, "J4", "J1"},
                {"C9", kLinkClosablePipe, "J1", "J3"},
                {"PU", kLinkPump, "R1", "J4"},
                {"HY", kLinkHydrant, "J2", "T2"},
                {"PRV", kLinkPRV, "J3", "T2"}});
    const double xy[7][2] = {{10, 10}, {90, 10}, {90, 90}, {10, 90}, {30, 70}, {30, 50}, {70, 50}};
    for (int32_t i = 1; i <= NodeCount; ++i) {
        NodeX(i) = xy[i - 1][0];
        NodeY(i) = xy[i - 1][1];
        NodeInfoFlags(i) = 0;
    }
    Tanks(2).TankType = kTankCylindrical;
    for (int32_t l = 1; l <= LinkCount; ++l) {
        LinkInfoFlags(l) = 0;
        LinkFlowDirections(l) = 0;
    }
    LinkStatus(2) = kStatusClosed;
    UpdateNodeExtents();
    BuildNodeIndex();
    BuildLinkIndex();
    InitDefaultColors();
    EnsureMapTables();
    AppObject().Status = 1;
    MapColorScheme = 2;  // white background
    SchemeNoClassColors.ReDim(0, 3);
    for (int32_t s = 0; s <= 3; ++s) {
        SchemeForeColors(s) = s == 0 ? 0xFFFFFF : 0;
        SchemeMarkerColors(s) = SchemeForeColors(s);
        SchemeNoClassColors(s) = s <= 1 ? 0xC0C0C0 : 0x808080;
    }
    // Diameters 101 .. 108 shown with limits 102, 104, ...: P1 class 1, P2 class 2, ...
    NodeParamChoice = 3;  // ground level
    LinkParamChoice = 6;  // diameter
    InitMapParameter();
    for (int32_t c = 1; c <= 9; ++c) {
        LinkClassLimits(c, 1) = float(100 + 2 * c);
        NodeClassLimits(c, 10) = float(c);  // ground levels 1 .. 7 fall in classes 2 .. 8
    }
    FillLinkParamValues();
    NodeSymbolSize = 3;
    LinkLineWidth = 1;
    LinkSymbolSize = 5;
    DynamicLineWidth = false;
    ShowAuxiliaryElements = false;
    ShowDemandNodes = false;
    MapOptionFlags(34) = 1;
    FullRedrawNeeded = true;
}

}  // namespace pelmo::test
