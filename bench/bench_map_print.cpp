// The map printed to a PDF file through the program's PDF printer, as File > Print writes the
// page's network: every link in its class, every node's symbol, the link symbols. On
// benchmark25k (25,734 junctions) and on the benchmarks' street grid of 200 x 200 junctions
// (40,004 nodes, 80,003 links), the whole network on one page. The time is the process's CPU
// (drawing, then the page's compression as the document ends); the counters give the file's
// size. Skipped when the shared networks are not there.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_grid.h"
#include "bench_network.h"
#include "map/map_logic.h"
#include "map/map_state.h"
#include "map/map_view.h"
#include "map/print_layout.h"
#include "map/qt/draw_target.h"
#include "map/qt/map_print.h"
#include "map/qt/map_render.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/ranges.h"
#include "platform/qt/printer_port.h"
#include "shell/main_logic.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

QGuiApplication& App() {
    static int argc = 1;
    static char name[] = "bench_map_print";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
    return *app;
}

fs::path TemporaryFolder() {
    static const fs::path dir = [] {
        std::string name = (fs::temp_directory_path() / "pelmo-bench-print-XXXXXX").string();
        return mkdtemp(name.data()) ? fs::path(name) : fs::path();
    }();
    return dir;
}

// The project of the case opened (once while it stays open), its nodes in the classes of
// their ground levels and its links in the classes of their diameters, as a project's map
// shows them.
bool OpenCase(int which) {
    static int open = -1;
    if (open == which) return true;
    open = -1;
    std::string project;
    if (which == 0) {
        project = bench::SharedNetwork("benchmark25k/BENCHRS.PRO");
    } else {
        const fs::path dir = TemporaryFolder() / "grid";
        fs::create_directories(dir);
        if (!fs::exists(dir / "GRID.PRO") && !qorsim::WriteGridProject(dir, 200)) return false;
        project = (dir / "GRID.PRO").string();
    }
    if (!bench::OpenQuietly(project)) return false;
    InitDefaultColors();
    EnsureMapTables();
    UpdateNodeExtents();
    NodeParamChoice = 3;  // ground level
    LinkParamChoice = 1;  // diameter
    InitMapParameter();
    LinkMapValues.ReDim(1, LinkCount);
    for (int32_t l = 1; l <= LinkCount; ++l) LinkMapValues(l) = LinkDiameters(l);
    UseAutoLimitsWhenEmpty(true);
    UseAutoLimitsWhenEmpty(false);
    SchemeNoClassColors.ReDim(0, 3);
    MapColorScheme = 3;
    NodeSymbolSize = 3;
    LinkSymbolSize = 5;
    LinkLineWidth = 1;
    open = which;
    return true;
}

void BM_MapPrintPdf(benchmark::State& state) {
    App();
    if (!OpenCase(int(state.range(0)))) {
        state.SkipWithError("shared networks not found");
        return;
    }
    PrinterPort& printer = PrinterPort::Current();
    printer.SelectPrinter(PrinterPort::kPdfPrinterName);
    const fs::path pdf = TemporaryFolder() / "map.pdf";
    printer.SetOutputFileName(pdf.string());
    MapView view;
    view.Reset(MapXMin, MapXMax, MapYMin, MapYMax);
    view.Fit(1600, 1000, 1);
    MapRenderer renderer(view);
    renderer.SetSymbolSizes(ComputeSymbolPixelSizes(1080));
    const double w = printer.PrintableWidthInches(), h = printer.PrintableHeightInches();
    PrintPage page;
    if (!ComputePrintPage(view.view, w, h, 0.05, 0.05, 0.05, 0.05, 1, page)) {
        state.SkipWithError("no page");
        return;
    }
    for (auto _ : state) {
        QPainter* painter = printer.BeginDoc();
        if (!painter) {
            state.SkipWithError("the PDF printer did not start");
            return;
        }
        {
            DrawTarget t(*painter, true);
            renderer.BeginPass();
            renderer.PrintWindow = page.page;
            t.SetScale(page.page.xmin, page.page.ymax, page.page.xmax, page.page.ymin);
            DrawPageNetwork(renderer, t, view.view);
        }
        printer.EndDoc();
    }
    state.counters["nodes"] = NodeCount;
    state.counters["links"] = LinkCount;
    state.counters["pdf_bytes"] = double(fs::file_size(pdf));
}
BENCHMARK(BM_MapPrintPdf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace pelmo
