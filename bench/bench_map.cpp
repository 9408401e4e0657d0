// Drawing BWSN2 (about 15,000 links and 12,500 nodes) whole into a 1600 x 1000 image:
// the map's own pass with class colours, against a bare QPainter loop that draws the same
// line segments in one colour; and the results map of BWSN2's calculated results (made by
// the engine at the first run) plain, with the names and flow arrows of every element, and
// with the links in the classes of their nodes, which read the results file in the pass.
// Skipped when the shared networks are not there.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bwsn2_results.h"
#include "calc/results_file.h"
#include "calc/results_readers.h"
#include "files/project.h"
#include "map/map_logic.h"
#include "map/map_state.h"
#include "map/map_view.h"
#include "map/qt/draw_target.h"
#include "map/qt/map_render.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/ranges.h"
#include "platform/recording_ui.h"
#include "shell/main_logic.h"
#include "support/open_project.h"

namespace pelmo {
namespace {

const std::string kProject = (bench::NetworksDir() / "BWSN_Network_2" / "BWSN2.PRO").string();
constexpr int kWidth = 1600, kHeight = 1000;

QGuiApplication& App() {
    static int argc = 1;
    static char name[] = "bench_map";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
    return *app;
}

// Opens BWSN2 once, with the link values as a results step would give them (a flow per
// link) and the automatic class limits.
bool Network() {
    static int opened = -1;
    if (opened >= 0) return opened == 1;
    opened = 0;
    if (!std::filesystem::exists(kProject)) return false;
    static RecordingUi quiet;
    InstallUi(&quiet);
    ResetModelState();
    ResetAppObject();
    InitDefaultColors();
    EnsureMapTables();
    if (!OpenProjectFile(kProject)) return false;
    LinkParamChoice = 4;  // flow
    NodeParamChoice = 3;  // ground level
    InitMapParameter();
    LinkMapValues.ReDim(1, LinkCount);
    for (int32_t l = 1; l <= LinkCount; ++l) LinkMapValues(l) = float((l * 37) % 500) - 250;
    for (int32_t c = 1; c <= 9; ++c) LinkClassLimits(c, LinkMapParameter) = float(25 * c);
    UseAutoLimitsWhenEmpty(true);
    SchemeNoClassColors.ReDim(0, 3);
    MapColorScheme = 2;
    opened = 1;
    return true;
}

MapView WholeView() {
    MapView view;
    view.Reset(MapXMin, MapXMax, MapYMin, MapYMax);
    view.Fit(kWidth * 15.0, kHeight * 15.0, 1);
    return view;
}

// Full passes of the whole network into one image, timed.
void TimePasses(benchmark::State& state) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    MapView view = WholeView();
    MapRenderer renderer(view);
    renderer.SetSymbolSizes(ComputeSymbolPixelSizes(1080));
    for (auto _ : state) {
        DrawTarget t(&image);
        t.SetBackColor(0xFFFFFF);
        renderer.RestoreScale(t);
        renderer.DrawLayers(t, true);
    }
    state.counters["links"] = LinkCount;
    state.counters["nodes"] = NodeCount;
}

void RunPass(benchmark::State& state, bool withNodes) {
    App();
    if (!Network()) {
        state.SkipWithError("shared networks not found");
        return;
    }
    NodeSymbolSize = withNodes ? 3 : 0;
    LinkSymbolSize = withNodes ? 5 : 0;
    LinkLineWidth = 1;
    TimePasses(state);
}

// The map's pass with the link layer alone (class colours, clipping, name rule).
void BM_MapLinkLayer(benchmark::State& state) {
    RunPass(state, false);
}
BENCHMARK(BM_MapLinkLayer)->Unit(benchmark::kMillisecond);

// The whole pass: links, nodes, symbols, closed marks and the scale bar.
void BM_MapWholePass(benchmark::State& state) {
    RunPass(state, true);
}
BENCHMARK(BM_MapWholePass)->Unit(benchmark::kMillisecond);

// The floor: the same segments in one colour, straight through QPainter.
void BM_BareQPainterSegments(benchmark::State& state) {
    App();
    if (!Network()) {
        state.SkipWithError("shared networks not found");
        return;
    }
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    const MapView view = WholeView();
    const MapWindow& w = view.view;
    const double sx = kWidth / (w.xmax - w.xmin), sy = kHeight / (w.ymin - w.ymax);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        p.setPen(QPen(Qt::black, 0));
        for (int32_t l = 1; l <= LinkCount; ++l) {
            const int32_t a = LinkNode1(l), b = LinkNode2(l);
            p.drawLine(QPointF((NodeX(a) - w.xmin) * sx, (NodeY(a) - w.ymax) * sy),
                       QPointF((NodeX(b) - w.xmin) * sx, (NodeY(b) - w.ymax) * sy));
        }
    }
    state.counters["links"] = LinkCount;
}
BENCHMARK(BM_BareQPainterSegments)->Unit(benchmark::kMillisecond);

// BWSN2's results at step 12 shown as the map shows results: heads above ground level on
// the nodes, flows on the links, the automatic class limits; `labels` puts the names and
// the flow arrows on every element, `followNodes` colours the links by their nodes' heads.
void RunResultsPass(benchmark::State& state, bool labels, bool followNodes) {
    App();
    static RecordingUi quiet;
    InstallUi(&quiet);
    if (!bench::OpenBwsn2Results(state)) return;
    LoadMapFiles();  // the coordinates
    UpdateNodeExtents();
    InitDefaultColors();
    EnsureMapTables();
    CurrentStep = 12;
    NodeParamChoice = 1;
    LinkParamChoice = followNodes ? 14 : 4;
    MapQualityParameter();
    InitMapParameter();
    NodeMapValues.ReDim(1, NodeCount);
    LinkMapValues.ReDim(1, LinkCount);
    ReadNodeStepValues(NodeMapParameter, CurrentStep, NodeMapValues);
    ReadLinkStepValues(LinkMapParameter, CurrentStep, LinkMapValues);
    LoadFlowDirections(CurrentStep);
    for (int32_t c = 1; c <= 9; ++c) {
        NodeClassLimits(c, NodeMapParameter) = NodeAutoClassLimits(c, NodeMapParameter);
        LinkClassLimits(c, LinkMapParameter) = LinkAutoClassLimits(c, LinkMapParameter);
    }
    SchemeNoClassColors.ReDim(0, 3);
    MapColorScheme = 2;
    NodeSymbolSize = 3;
    LinkSymbolSize = 5;
    LinkLineWidth = 1;
    NodeInfoFlags.ReDim(1, NodeCount);
    LinkInfoFlags.ReDim(1, LinkCount);
    if (LinkMapLengths.UBound() < LinkCount) LinkMapLengths.ReDimPreserve(1, LinkCount);
    for (int32_t n = 1; n <= NodeCount; ++n) NodeInfoFlags(n) = labels ? 0x0001 : 0;
    for (int32_t l = 1; l <= LinkCount; ++l) LinkInfoFlags(l) = labels ? 0x0200 | 0x0001 : 0;
    TimePasses(state);
}

// The plain results map: the yardstick of the two below.
void BM_ResultsMapPlain(benchmark::State& state) {
    RunResultsPass(state, false, false);
}
BENCHMARK(BM_ResultsMapPlain)->Unit(benchmark::kMillisecond);

// Every element's name and every link's flow arrow.
void BM_ResultsMapNamesAndArrows(benchmark::State& state) {
    RunResultsPass(state, true, false);
}
BENCHMARK(BM_ResultsMapNamesAndArrows)->Unit(benchmark::kMillisecond);

// The links in the classes of their nodes' heads.
void BM_ResultsMapLinksByNodeClasses(benchmark::State& state) {
    RunResultsPass(state, false, true);
}
BENCHMARK(BM_ResultsMapLinksByNodeClasses)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmo
