// Drawing BWSN2 (about 15,000 links and 12,500 nodes) whole into a 1600 x 1000 image:
// the map's own pass with class colours, against a bare QPainter loop that draws the same
// line segments in one colour. Skipped when the shared networks are not there.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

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

namespace pelmo {
namespace {

const std::string kProject = std::string(PELMO_NETWORKS_DIR) + "/BWSN_Network_2/BWSN2.PRO";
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

void RunPass(benchmark::State& state, bool withNodes) {
    App();
    if (!Network()) {
        state.SkipWithError("shared networks not found");
        return;
    }
    NodeSymbolSize = withNodes ? 3 : 0;
    LinkSymbolSize = withNodes ? 5 : 0;
    LinkLineWidth = 1;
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

}  // namespace
}  // namespace pelmo
