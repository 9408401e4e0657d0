// Builds the sample project "Town" in code and writes it with the program's own writers:
//   make_sample <folder>     (the folder must exist; TOWN.PRO and its section files go there)
// A small town: a 5 x 5 grid of junctions fed by a reservoir through a pump, a tank on the far
// corner, a pressure-reducing valve to a lower district, closable pipes, patterns, a pump
// library, a few control rules, water-quality settings, a polyline, a contour line and a
// reliability selection of a few pipes and a section.
// A newcomer's first calculation shows a sound network: over the day of QORSIM.INI every
// junction keeps 20 to 45 m, the pump stays on its curve and stops and starts on the
// tower's level, and the tower neither empties nor overflows; the run writes no warning.
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "files/con_file.h"
#include "files/pat_file.h"
#include "files/phf_file.h"
#include "files/project.h"
#include "files/section_io.h"
#include "files/stf_file.h"
#include "files/wqi_file.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/network_edit.h"
#include "model/sections.h"
#include "platform/recording_ui.h"

using namespace pelmo;

namespace {

int32_t AddNode(const std::string& name, double x, double y, double z, int32_t kind) {
    const int32_t n = ++NodeCount;
    ResizeNodeArrays(n);
    NodeNames(n) = name;
    NodeX(n) = x;
    NodeY(n) = y;
    NodeZ(n) = z;
    NodeKinds(n) = kind;
    for (int32_t k = 1; k <= 5; ++k) {
        NodeDemand& d = NodeDemands(k, n);
        d = NodeDemand{};
        d.HourPattern = d.DayPattern = d.LeakPattern = d.CorrPattern = d.GrowthPattern = "0";
    }
    return n;
}

int32_t AddLink(const std::string& name, int32_t a, int32_t b, int32_t kind, float diameter, float length,
                const std::string& comment = "") {
    const int32_t l = ++LinkCount;
    ResizeLinkArrays(l);
    LinkNames(l) = name;
    LinkNode1(l) = a;
    LinkNode2(l) = b;
    LinkNode1Names(l) = NodeNames(a);
    LinkNode2Names(l) = NodeNames(b);
    LinkKinds(l) = kind;
    LinkDiameters(l) = diameter;
    LinkLengths(l) = length;
    LinkRoughness(l) = IsPipeKind(kind) ? 0.1f : 0.0f;
    LinkStatus(l) = kStatusOpen;
    LinkRecords(l).Node1Name = NodeNames(a);
    LinkRecords(l).Node2Name = NodeNames(b);
    LinkRecords(l).Comment = comment;
    return l;
}

// Reads a section's text into the model with its reader, so that the writer can write it.
template <class F>
bool Load(const std::vector<std::string>& lines, F read) {
    return read(lines);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample <folder>\n");
        return 2;
    }
    RecordingUi ui;  // no windows: every message is recorded and printed at the end
    InstallUi(&ui);
    ResetModelState();
    ResetAppObject();
    clsFiles& files = AppObject().Files();
    files.SetPath(argv[1]);
    files.PROfile = "TOWN.PRO";
    files.BASfile = "TOWN.BAS";
    files.XYfile = "TOWN.XY";
    files.PATfile = "TOWN.PAT";
    files.STFfile = "TOWN.STF";
    files.WQIfile = "TOWN.WQI";
    files.PHFfile = "TOWN.PHF";
    files.CONfile = "TOWN.CON";
    files.BRKfile = "TOWN.BRK";
    AppObject().Status = 1;
    ProjectTitle = "Town: sample network";
    TitleLines(1) = "Town: sample network";
    TitleLines(2) = "A small town on a hill, fed from the river reservoir by one pump.";

    // Junctions: a 5 x 5 grid, 100 m apart, the ground rising to the east.
    for (int32_t r = 0; r < 5; ++r)
        for (int32_t c = 0; c < 5; ++c) {
            char name[16];
            std::snprintf(name, sizeof name, "J%02d", r * 5 + c + 1);
            const int32_t n =
                AddNode(name, 1000.0 + 100 * c, 2000.0 + 100 * r, 10.0 + 2.5 * c + 0.5 * r, kNodeJunction);
            NodeDemandCounts(n) = 1;
            NodeDemand& d = NodeDemands(1, n);
            d.AvgDemand = 0.5f + 0.25f * float((r + c) % 4);
            d.HourPattern = "1";
            d.DayPattern = "1";
            d.LeakPattern = "1";
            d.CorrPattern = "1";
            d.GrowthPattern = "0";
            if (n == 13) d.Comment = "town square";
        }
    // A lower district behind the valve, with a second category (a dairy) on J27.
    AddNode("J26", 1500, 2500, 2, kNodeJunction);
    const int32_t j27 = AddNode("J27", 1600, 2500, 1.5, kNodeJunction);
    NodeDemandCounts(26) = 1;
    NodeDemands(1, 26).AvgDemand = 1.0f;
    NodeDemands(1, 26).HourPattern = "1";
    NodeDemandCounts(j27) = 2;
    NodeDemands(1, j27).AvgDemand = 0.8f;
    NodeDemands(1, j27).HourPattern = "1";
    NodeDemands(2, j27).AvgDemand = 3.5f;
    NodeDemands(2, j27).HourPattern = "2";
    NodeDemands(1, j27).Comment = "dairy";
    JunctionCount = NodeCount;

    const int32_t river = AddNode("RIVER", 800, 1900, 0, kNodeTank);
    // The tower's floor stands above the highest junction, so that even a nearly empty tower
    // keeps 20 m at every tap; its levels are heads, and its controls count from its floor.
    const int32_t tower = AddNode("TOWER", 1500, 2100, 45, kNodeTank);
    TankCount = 2;
    Tanks.ReDim(0, 2);
    Tanks(1).NodeName = "RIVER";
    Tanks(1).TankType = kTankFixedHead;
    Tanks(1).InitLevel = 2;
    Tanks(1).Comment = "river intake";
    Tanks(2).NodeName = "TOWER";
    Tanks(2).TankType = kTankCylindrical;
    Tanks(2).InitLevel = 48;
    Tanks(2).MinLevel = 45.5f;
    Tanks(2).MaxLevel = 51;
    Tanks(2).Diameter = 12;
    Tanks(2).Comment = "water tower";

    // Pipes of the grid; the two middle cross pipes can be closed, one main has a check valve.
    int32_t p = 0;
    auto pipeName = [&p]() {
        char name[16];
        std::snprintf(name, sizeof name, "P%02d", ++p);
        return std::string(name);
    };
    for (int32_t r = 0; r < 5; ++r)
        for (int32_t c = 0; c < 4; ++c) {
            const int32_t a = r * 5 + c + 1;
            const int32_t kind = r == 2 && c == 1 ? kLinkClosablePipe : kLinkPipe;
            AddLink(pipeName(), a, a + 1, kind, r == 0 ? 200.0f : 110.0f, 100);
        }
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 5; ++c) {
            const int32_t a = r * 5 + c + 1;
            const int32_t kind = r == 1 && c == 2 ? kLinkClosablePipe : kLinkPipe;
            AddLink(pipeName(), a, a + 5, kind, c == 0 ? 200.0f : 110.0f, 100);
        }
    const int32_t towerPipe = AddLink(pipeName(), 5, tower, kLinkPipe, 250, 180, "to the tower");
    LinkLocalLosses(towerPipe) = 0.5f;
    AddLink(pipeName(), 26, j27, kLinkCheckValvePipe, 110, 100, "no return from the dairy");
    const int32_t pump = AddLink("PUMP1", river, 1, kLinkPump, 0, 0, "river pump");
    LinkCurveNumbers(pump) = 1;
    PumpCount = 1;
    const int32_t valve = AddLink("PRV1", 25, 26, kLinkPRV, 110, 0, "to the lower district");
    ValveCount = 1;
    Valves.ReDim(1, 1);
    Valves(1).ValveName = "PRV1";
    Valves(1).Node1Name = "J25";
    Valves(1).Node2Name = "J26";
    Valves(1).Diameter = 110;
    Valves(1).KindCode = kLinkPRV;
    Valves(1).Setting = 25;
    Valves(1).Comment = "to the lower district";
    LinkKinds(valve) = kLinkPRV;
    BuildNodeIndex();
    BuildLinkIndex();

    // A polyline of the coordinates file (the town boundary) and a contour line.
    Polylines.ReDim(0, 1);
    Polylines(1).PolylineId = "BOUNDARY";
    Polylines(1).X.ReDim(0, 5);
    Polylines(1).Y.ReDim(0, 5);
    const double bx[] = {0, 950, 1650, 1650, 950, 950}, by[] = {0, 1950, 1950, 2550, 2550, 1950};
    for (int32_t i = 1; i <= 5; ++i) {
        Polylines(1).X(i) = bx[i];
        Polylines(1).Y(i) = by[i];
    }
    ContourLines.ReDim(0, 1);
    ContourLines(1).Visible = true;
    ContourLines(1).ColorCode = 32768;
    ContourLines(1).Label = "20m";
    ContourLines(1).Points.ReDim(0, 3);
    ContourLines(1).Points(1) = {1200, 1950};
    ContourLines(1).Points(2) = {1250, 2250};
    ContourLines(1).Points(3) = {1200, 2550};
    PolylineFileComment = "Town contours";  // read back trimmed, so written without a blank

    // Patterns, controls, water quality and the pump library, through their readers.
    std::vector<std::string> hour = {"[TIMES]", "PATTERN TIMESTEP 1 HOURS ; hourly", "[PATTERNS]"};
    const char* day1[] = {".5 .4 .4 .4 .5 .8", "1.2 1.5 1.4 1.2 1.1 1.1", "1.2 1.1 1 1 1.1 1.3",
                          "1.5 1.4 1.2 1 .8 .6"};
    for (const char* row : day1) hour.push_back(std::string("1 ") + row);
    hour.push_back("2 0 0 0 0 0 0 ; dairy");
    hour.push_back("2 2 2 2 2 2 2 2 2 2 2 2");
    hour.push_back("2 0 0 0 0 0 0");
    for (const char* l : {"[DAYFACTORS]", "1 1 1 1 1 1 .8 .7 ; weekend", "[LEAKAGE]", "1 5 ; five percent",
                          "[CORRECTION]", "1 1.1 ; summer", "[END]"})
        hour.push_back(l);
    bool ok = CountPatterns(hour) && ReadPatFile(hour);
    PatFileLoaded = ok;
    ok = ok &&
         ReadStfFile(
             {"[INITIAL]", "P23 CLOSED", "[CONTROLS]", "LINK PUMP1 CLOSED IF NODE TOWER ABOVE 5.5 ; full",
              "LINK PUMP1 OPEN IF NODE TOWER BELOW 1.5 ; empty", "LINK P12 OPEN AT TIME 6 HOURS ; morning",
              "[PRESSURE DEPENDENCE]", "GLOBAL 0", "[OPTIONS]", "UNITS SI", "HEADLOSS D-W1",
              "SPECIFIC GRAVITY 1", "VISCOSITY 1.31E-06", "[END]"});
    ControlsLoaded = ok;
    const std::vector<std::string> wqi = {"[QOPTIONS]",
                                          "CHLORINE ; chlorine decay",
                                          "[QUALITY]",
                                          "RIVER .8",
                                          "[REACTIONS]",
                                          "GLOBAL BULK -.5",
                                          "GLOBAL WALL -.1",
                                          "LIMITING POTENTIAL 0",
                                          "[SOURCES]",
                                          "RIVER .8",
                                          "[END]"};
    ok = ok && CountWqiEntries(wqi) && ReadWqiFile(wqi);
    WqiFileLoaded = ok;
    if (!ok) {
        std::fprintf(stderr, "make_sample: a section text was refused:\n%s\n", ui.AllPrompts().c_str());
        return 1;
    }
    // The library: the river pump's curve, one formula row H = a Q2 + b Q + c over its flows
    // (m3/h), written in the library's layout.
    const std::string phf =
        ";Library of pump curves, hydrants and \r\n; reservoir relations\r\n\r\n[PUMP CURVE]\r\n"
        "1    QH    1     ; river pump\r\n"
        "            0.00              150.00            -0.00200         0.00000     60.00000000\r\n"
        "\r\n[END]\r\n";
    std::FILE* f = std::fopen((files.Path() + files.PHFfile).c_str(), "wb");
    if (!f) return 1;
    std::fwrite(phf.data(), 1, phf.size(), f);
    std::fclose(f);
    if (!ReadPhfFile()) {
        std::fprintf(stderr, "make_sample: the library was refused:\n%s\n", ui.AllPrompts().c_str());
        return 1;
    }
    // The reliability selection: two mains alone and the section of the dairy's pipe, whose
    // closable pipes the writer lists from the sections determined here.
    const std::pair<const char*, bool> failures[] = {{"P01", false}, {"P41", false}, {"P42", true}};
    ReliabilityItemCount = int32_t(std::size(failures));
    ReliabilityItems.ReDim(0, ReliabilityItemCount);
    for (int32_t i = 1; i <= ReliabilityItemCount; ++i) {
        ReliabilityItems(i).Name = failures[i - 1].first;
        ReliabilityItems(i).IsSection = failures[i - 1].second;
    }
    DetermineSections();
    if (!Model || Model->Connections().Count() == 0 || !ui.messages.empty()) {
        std::fprintf(stderr, "make_sample: no sections:\n%s\n", ui.AllPrompts().c_str());
        return 1;
    }
    if (!SaveProject() || !ui.messages.empty()) {
        std::fprintf(stderr, "make_sample: saving failed:\n%s\n", ui.AllPrompts().c_str());
        return 1;
    }
    // The writers keep backups and the library's hand-made first version: the sample has none.
    for (const char* bak : {"BAS.BAK", "XY.BAK", "PXY.BAK", "PAT.BAK", "STF.BAK", "WQI.BAK", "PHF.BAK",
                            "CONTOUR.BAK", "BRK.BAK"})
        std::remove((files.Path() + bak).c_str());
    InstallUi(nullptr);
    std::printf("Town written to %s\n", files.Path().c_str());
    return 0;
}
