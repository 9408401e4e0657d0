// The result tables on the largest shared network (BWSN2: about 12,500 nodes and 14,800
// links, 49 hourly steps; its results made by the engine at the first run): the node table
// at a time step from the results file into the table (all 14 columns, and with half of
// them hidden), the same shown in the grid's model with its widths measured, a time-bar
// move (the next step read and shown), the link table, one quantity over the period, the
// element list of the links, a filter over the node table, and painting a screen of the
// grid. Skipped when the shared networks are not there.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bwsn2_results.h"
#include "calc/results_file.h"
#include "calc/results_stream.h"
#include "map/map_logic.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "platform/qt/list_control.h"
#include "platform/recording_ui.h"
#include "shell/main_logic.h"
#include "shell/shell_state.h"
#include "shell/unit_labels.h"
#include "tables/qt/result_grid.h"
#include "tables/result_tables.h"
#include "tables/table_filter.h"

namespace pelmo {
namespace {


QApplication& App() {
    static int argc = 1;
    static char name[] = "bench_tables";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *app;
}

// BWSN2's results opened once, with the lists and captions a table window uses.
bool OpenBwsn2(benchmark::State& state) {
    static int opened = -1;
    if (opened < 0) {
        static RecordingUi quiet;
        InstallUi(&quiet);
        App();
        opened = bench::OpenBwsn2Results(state) ? 1 : 0;
        if (opened == 1) {
            SetTimeUnitNames();
            SetUnitLabels();
            InitStatisticNames();
            SetTxtParams();
        }
        return opened == 1;
    }
    if (opened != 1) state.SkipWithError("shared networks or engine not found");
    return opened == 1;
}

TableRequest Request(int32_t kind, int32_t nodeMask = kDefaultNodeColumns) {
    TableRequest r;
    r.kind = kind;
    r.lastStep = TimeScrollMaximum();
    r.nodeMask = nodeMask;
    r.linkMask = kDefaultLinkColumns;
    return r;
}

// From the results file into the table: 14 block reads, 12,500 names.
void BM_NodeTableAtTimeBuild(benchmark::State& state) {
    if (!OpenBwsn2(state)) return;
    const int32_t mask = int32_t(state.range(0));
    const std::string path = ResultsFilePath();
    for (auto _ : state) {
        ResultTable table;
        BuildResultTable(table, Request(kNodesAtTime, mask), path);
        benchmark::DoNotOptimize(table.columns.data());
    }
    state.counters["rows"] = NodeCount;
}
BENCHMARK(BM_NodeTableAtTimeBuild)->Arg(kDefaultNodeColumns)->Arg(0x1555)->Unit(benchmark::kMillisecond);

// The same shown in the grid: widths measured in the grid's font, the model reset.
void BM_NodeTableAtTimeIntoGrid(benchmark::State& state) {
    if (!OpenBwsn2(state)) return;
    ResultGrid grid;
    grid.resize(1200, 800);
    TableRequest request = Request(kNodesAtTime);
    request.textWidth = [&grid](const std::string& text) { return grid.TextChars(text); };
    const std::string path = ResultsFilePath();
    for (auto _ : state) {
        auto table = std::make_unique<ResultTable>();
        BuildResultTable(*table, request, path);
        grid.SetTable(std::move(table));
    }
    state.counters["rows"] = grid.MaxRows();
}
BENCHMARK(BM_NodeTableAtTimeIntoGrid)->Unit(benchmark::kMillisecond);

// A time-bar move with the table shown: the next step read, shown, and a screen painted.
void BM_NodeTableFollowsTheTimeBar(benchmark::State& state) {
    if (!OpenBwsn2(state)) return;
    ResultGrid grid;
    grid.resize(1200, 800);
    QImage screen(1200, 800, QImage::Format_RGB32);
    TableRequest request = Request(kNodesAtTime);
    request.textWidth = [&grid](const std::string& text) { return grid.TextChars(text); };
    const std::string path = ResultsFilePath();
    for (auto _ : state) {
        request.step = request.step == request.lastStep ? 0 : request.step + 1;
        auto table = std::make_unique<ResultTable>();
        BuildResultTable(*table, request, path);
        grid.SetTable(std::move(table));
        grid.render(&screen);
    }
}
BENCHMARK(BM_NodeTableFollowsTheTimeBar)->Unit(benchmark::kMillisecond);

void BM_LinkTableAtTimeBuild(benchmark::State& state) {
    if (!OpenBwsn2(state)) return;
    const std::string path = ResultsFilePath();
    for (auto _ : state) {
        ResultTable table;
        BuildResultTable(table, Request(kPipesAtTime), path);
        benchmark::DoNotOptimize(table.columns.data());
    }
    state.counters["rows"] = LinkCount;
}
BENCHMARK(BM_LinkTableAtTimeBuild)->Unit(benchmark::kMillisecond);

// The heads of every node over all 49 steps, with their statistics.
void BM_SingleParameterForPeriodBuild(benchmark::State& state) {
    if (!OpenBwsn2(state)) return;
    TableRequest request = Request(kParameterForPeriod);
    request.parameter = 13;
    const std::string path = ResultsFilePath();
    for (auto _ : state) {
        ResultTable table;
        BuildResultTable(table, request, path);
        benchmark::DoNotOptimize(table.columns.data());
    }
    state.counters["steps"] = request.lastStep + 1;
}
BENCHMARK(BM_SingleParameterForPeriodBuild)->Unit(benchmark::kMillisecond);

// Painting a screen of the grid at its middle: the cells shown are formatted then.
void BM_GridScreenPaint(benchmark::State& state) {
    if (!OpenBwsn2(state)) return;
    ResultGrid grid;
    grid.resize(1200, 800);
    auto table = std::make_unique<ResultTable>();
    BuildResultTable(*table, Request(kNodesAtTime), ResultsFilePath());
    grid.SetTable(std::move(table));
    QImage screen(1200, 800, QImage::Format_RGB32);
    int32_t row = 0;
    for (auto _ : state) {
        row = (row + 997) % grid.MaxRows();
        grid.scrollTo(grid.model()->index(row, 0));
        grid.render(&screen);
    }
}
BENCHMARK(BM_GridScreenPaint)->Unit(benchmark::kMillisecond);

// The element list of the link tables over the period: 14,800 names.
void BM_LinkElementList(benchmark::State& state) {
    if (!OpenBwsn2(state)) return;
    ListControl list;
    for (auto _ : state) {
        list.Clear();
        for (int32_t l = 1; l <= LinkCount; ++l) list.AddItem(LinkRowLabel(l));
        list.SetListIndex(LinkCount / 2);
    }
}
BENCHMARK(BM_LinkElementList)->Unit(benchmark::kMillisecond);

// "Head +GL < 20" over the node table at a step.
void BM_FilterNodeTable(benchmark::State& state) {
    if (!OpenBwsn2(state)) return;
    ResultTable full;
    BuildResultTable(full, Request(kNodesAtTime), ResultsFilePath());
    int32_t left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResultTable table = full;
        state.ResumeTiming();
        left = FilterRows(table, 12, 0, "20", kNodesAtTime);
    }
    state.counters["left"] = left;
}
BENCHMARK(BM_FilterNodeTable)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmo
