/*
 * Supplies networks to the engine's benchmarks and times their runs. A network is either built in
 * memory by BenchGrid or read from disk by ReadBwsn2, and TimePeriod takes it with its settings
 * through Prepare and Run. WriteGridProject turns the same grid into text files, so a change to
 * the grid or its settings may need a matching change in the writer. Throughout, nodes are known
 * by their index, with the junctions first and the tanks and reservoirs after them.
 */
#pragma once
// What the engine's benchmarks share: a large synthetic street grid, the public BWSN2
// project as the program reads it, and the timed run of a whole period.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/model_input.h"
#include "engine/network.h"
#include "engine/settings.h"
#include "engine/simulation.h"

namespace qorsim {

// side x side junctions on a 100 m grid: every row joined, of the cross links every
// `cross_every`-th present (1: a full grid); two reservoirs, a tank on a pump, demands on
// two hour patterns, a pump switched by time and by the tank's level.
inline Network BenchGrid(int side, int cross_every) {
    Network net;
    // Row by row, the order in which the loop below appends the junctions; link ends are these
    // indices, so both must agree. With side 112, row 2 and column 3 give 227.
    auto id = [side](int r, int c) { return r * side + c; };
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            Node n;
            n.name = "J" + std::to_string(id(r, c));
            n.ground = 10 + 5 * std::sin(r * 0.05) + 3 * std::cos(c * 0.07);
            // The remainder is 0 to 4, so demands run from 0.8 to 1.2 in steps of 0.1; patterns 1
            // and 2 alternate like a chessboard. Row 1, column 1 gives 10 % 5 = 0, so 0.8 on
            // pattern 1.
            n.demands.push_back({0.8 + 0.4 * ((r * 7 + c * 3) % 5) / 4.0, 1 + (r + c) % 2, 0, 0, 0, 0});
            net.nodes.push_back(n);
        }
    // Taken before any tank is appended, so that an index below this number means a junction. Side
    // 112 gives 12,544.
    net.junctions = int(net.nodes.size());
    // Appends a node and the Tank entry that points to it, and returns the node's index for the
    // links. The index is read before the push, when the size is still the new node's place. Only
    // type 2 gets level bounds and a diameter.
    auto tank = [&](const std::string& name, int type, double level) {
        Node n;
        n.name = name;
        Tank t;
        t.node = int(net.nodes.size());
        t.type = type;
        t.initial_level = level;
        if (type == 2) t.min_level = 40, t.max_level = 60, t.diameter = 30;
        net.nodes.push_back(n);
        net.tanks.push_back(t);
        return t.node;
    };
    // The order fixes the indices: with side 112, R1 is 12544, R2 12545, T1 12546 and R3 12547.
    const int r1 = tank("R1", 1, 60), r2 = tank("R2", 1, 58), t1 = tank("T1", 2, 50), r3 = tank("R3", 1, 20);
    int k = 0;
    auto pipe = [&](int a, int b, double d) {
        Link l;
        l.name = "P" + std::to_string(k++);
        l.from = a, l.to = b, l.diameter = d, l.length = 100, l.roughness = 110;
        net.links.push_back(l);
    };
    for (int r = 0; r < side; ++r)
        for (int c = 0; c + 1 < side; ++c) pipe(id(r, c), id(r, c + 1), r % 10 == 0 ? 400 : 150);
    for (int r = 0; r + 1 < side; ++r)
        for (int c = 0; c < side; ++c)
            if (c % 10 == 0 || (r * side + c) % cross_every == 0)
                pipe(id(r, c), id(r + 1, c), c % 10 == 0 ? 400 : 150);
    pipe(r1, id(0, 0), 800);
    pipe(r2, id(side - 1, side - 1), 800);
    pipe(t1, id(side / 2, side / 2), 500);
    Link pump;
    // The curve is given by number, not by index, and matches the number 1 of the pump curve added
    // below.
    pump.name = "PU1", pump.kind = LinkKind::kPump, pump.from = r3, pump.to = id(side - 1, 0), pump.curve = 1;
    net.links.push_back(pump);
    net.pump_curves.push_back({1, false, {{0, 2000, -0.00001, 0, 50}}});
    net.options.formula = Formula::kHazenWilliams;
    net.patterns.step_seconds = 3600;
    std::vector<double> p1, p2;
    // 24 factors at 3600 s cover one day. The first pattern starts at 1, peaks at 1.5 at hour 6
    // and falls to 0.5 at hour 18; the second rises from 0.7 at hour 0 to 1.3 at hour 12.
    for (int h = 0; h < 24; ++h) {
        p1.push_back(1 + 0.5 * std::sin(h * 3.14159 / 12));
        p2.push_back(1 - 0.3 * std::cos(h * 3.14159 / 12));
    }
    net.patterns.hour = {{1, p1}, {2, p2}};
    // The rules name the pump and the tank as text, so renaming PU1 or T1 above means changing
    // them here too. The limit of 58 lies below T1's maximum level of 60.
    net.rules = {"LINK PU1 CLOSED AT TIME 6", "LINK PU1 OPEN AT TIME 20",
                 "LINK PU1 CLOSED IF NODE T1 ABOVE 58"};
    return net;
}

// The grid's run: 48 hours in hourly steps, accuracies of 0.001, no progress lines.
inline EngineSettings BenchGridSettings() {
    EngineSettings s;
    s.calculate_hydraulics = true;
    // In seconds, 172,800; the project writer divides by 3600 to get back to 48 hours.
    s.stop = 48 * 3600;
    s.qacc = 0.001;
    s.hacc = 0.001;
    s.status = 0;
    return s;
}

// The grid of BenchGrid(side, 1) and its run (BenchGridSettings) as a project in `dir`, in
// the workbench's file layouts, for the qorsim program: GRID.PRO, its section files and
// QORSIM.INI; the junctions stand 100 m apart. False when a file cannot be written.
inline bool WriteGridProject(const std::filesystem::path& dir, int side) {
    const Network net = BenchGrid(side, 1);
    const EngineSettings run = BenchGridSettings();
    // Nine significant digits, so the files can differ from the network in memory beyond the
    // ninth. Small values come out with an exponent: -0.00001 is written as -1e-05.
    auto num = [](double v) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.9g", v);
        return std::string(buf);
    };
    std::string bas = "[TITLE]\r\nBenchmark grid\r\n\r\n[CONSUMPTION]\r\n", xy = "[COORDINATES]\r\n";
    for (int n = 0; n < int(net.nodes.size()); ++n) {
        const Node& node = net.nodes[size_t(n)];
        // Column and row are recovered from the index, which holds only for the row by row order
        // of BenchGrid. The tanks and reservoirs come after the last junction and so land one row
        // beyond the grid: R1 of side 112 at 0, 11200.
        xy += node.name + " " + num(100.0 * (n % side)) + " " + num(100.0 * (n / side)) + " " +
              num(node.ground) + "\r\n";
        // Tanks and reservoirs need coordinates but have no demand lines, so they leave the loop
        // only after the line above.
        if (n >= net.junctions) continue;
        bas += node.name + "  " + std::to_string(node.demands.size()) + "\r\n";
        for (const DemandCategory& c : node.demands)
            bas += " " + num(c.average) + "  " + std::to_string(c.hour) + "  " + std::to_string(c.day) +
                   "  " + std::to_string(c.leakage) + "  " + std::to_string(c.correction) + "  " +
                   std::to_string(c.growth) + "\r\n";
    }
    bas += "\r\n[TANKS]\r\n";
    for (const Tank& t : net.tanks) {
        bas += net.nodes[size_t(t.node)].name + " " + num(t.initial_level);
        if (t.type == 2) bas += " " + num(t.min_level) + " " + num(t.max_level) + " " + num(t.diameter);
        bas += "\r\n";
    }
    // Collected apart because pipes and pumps share one list of links but go into different
    // sections.
    std::string pumps;
    bas += "\r\n[PIPES]\r\n";
    for (const Link& l : net.links) {
        const std::string ends =
            l.name + " " + net.nodes[size_t(l.from)].name + " " + net.nodes[size_t(l.to)].name;
        if (l.kind == LinkKind::kPump)
            pumps += ends + " " + std::to_string(l.curve) + "\r\n";
        else
            bas += ends + " " + num(l.diameter) + " " + num(l.length) + " " + num(l.roughness) + "\r\n";
    }
    bas += "\r\n[PUMPS]\r\n" + pumps + "\r\n[HYDRANTS]\r\n\r\n[VALVES]\r\n\r\n[END]\r\n";
    xy += "[END]\r\n";
    std::string phf = "[PUMP CURVE]\r\n";
    for (const Curve& c : net.pump_curves) {
        phf += std::to_string(c.number) + " QH " + std::to_string(c.rows.size()) + "\r\n";
        for (const CurveRow& r : c.rows)
            phf +=
                num(r.qmin) + " " + num(r.qmax) + " " + num(r.a) + " " + num(r.b) + " " + num(r.c) + "\r\n";
    }
    phf += "[END]\r\n";
    std::string pat = "[TIMES]\r\nPATTERN TIMESTEP " + num(double(net.patterns.step_seconds)) +
                      " SEC\r\n\r\n[PATTERNS]\r\n";
    for (const auto& [number, factors] : net.patterns.hour) {
        pat += std::to_string(number);
        for (double f : factors) pat += " " + num(f);
        pat += "\r\n";
    }
    pat += "[END]\r\n";
    std::string stf = "[INITIAL]\r\n\r\n[CONTROLS]\r\n";
    for (const std::string& rule : net.rules) stf += rule + "\r\n";
    stf += "\r\n[OPTIONS]\r\nHEADLOSS H-W\r\n[END]\r\n";
    const std::string pro =
        ";Benchmark grid\r\nGRID.BAS\r\nGRID.PAT\r\nGRID.STF\r\n\r\n\r\nGRID.XY\r\nGRID.PHF\r\n\r\n";
    const std::string ini = "[GENERAL]\r\nSTART    0 HOURS\r\nSTOP     " + num(double(run.stop) / 3600) +
                            " HOURS\r\nTIMESTEP  1 HOURS\r\nACCURACY  " + num(run.qacc) + "    " +
                            num(run.hacc) +
                            "\r\n\r\n[SOLUTION]\r\n\r\n[REPORT]\r\nSTATUS NO\r\nBFILE      GRID.OUT\r\n" +
                            "REPORT START     0 HOURS\r\nREPORT TIMESTEP  1 HOURS\r\n";
    // The table points to the strings above without copying them. The names must agree with those
    // listed in GRID.PRO.
    const std::pair<const char*, const std::string*> files[] = {
        {"GRID.BAS", &bas}, {"GRID.XY", &xy},   {"GRID.PHF", &phf},  {"GRID.PAT", &pat},
        {"GRID.STF", &stf}, {"GRID.PRO", &pro}, {"QORSIM.INI", &ini}};
    for (const auto& [name, text] : files) {
        // Binary mode keeps the "\r\n" already in the texts; text mode on Windows would add a
        // second "\r". The folder must exist, as fopen does not create it.
        std::FILE* f = std::fopen((dir / name).string().c_str(), "wb");
        const bool ok = f && std::fwrite(text->data(), 1, text->size(), f) == text->size();
        // Closing can fail too, when buffered bytes cannot be written, so its result counts. The
        // file is closed even after a short write. A failure ends the loop and leaves the files
        // written before it in place.
        if (f && std::fclose(f) != 0) return false;
        if (!ok) return false;
    }
    return true;
}

// The BWSN2 project as the program reads it; false (with the reason) when the shared
// networks folder is absent or the project cannot be read.
inline bool ReadBwsn2(ProjectInput* input, std::string* why) {
    const std::filesystem::path pro =
        std::filesystem::path(PELMO_NETWORKS_DIR) / "BWSN_Network_2" / "BWSN2.PRO";
    if (!std::filesystem::exists(pro)) {
        *why = "shared networks absent";
        return false;
    }
    Report rep;
    if (!ReadProject(pro.string(), input, &rep)) {
        *why = "BWSN2 could not be read";
        // The reader's report lines go into the reason, so the skipped benchmark shows what was
        // wrong with the project.
        for (const auto& l : rep.Body()) *why += "\n" + l;
        return false;
    }
    return true;
}

// The period of a network, timed: records are only counted.
inline void TimePeriod(benchmark::State& state, const Network& net, const EngineSettings& s) {
    // Each iteration makes a new Simulation, so no run starts from the state another left;
    // building and preparing it are part of the time.
    for (auto _ : state) {
        Report rep;
        Simulation sim(net, s, &rep);
        if (!sim.Prepare()) {
            state.SkipWithError("prepare failed");
            return;
        }
        size_t records = 0;
        const bool ok = sim.Run([&](int, int64_t, const std::vector<float>& r) {
            // Adds up the number of values, not of records, and keeps none of them, so storing
            // results does not weigh on the time.
            records += r.size();
            return true;
        });
        if (!ok) state.SkipWithError("run failed");
        // Written again in every iteration, so the counters show the last run.
        state.counters["solves"] = sim.Solves();
        state.counters["trials"] = sim.Iterations();
        // Without a water quality model the pointer is null and these counters are left out; the
        // balance error is given for quality kind 1 alone.
        if (const QualityModel* q = sim.WaterQuality()) {
            state.counters["segments"] = double(q->Segments());
            if (net.quality.kind == 1) state.counters["balance_error"] = q->Balance().RelativeError();
        }
        benchmark::DoNotOptimize(records);
    }
    state.counters["junctions"] = net.junctions;
    state.counters["links"] = double(net.links.size());
}

}  // namespace qorsim
