#pragma once
// Helpers of the water quality tests: a node by name, the analysis chosen, a run that keeps
// the quality model's mass balance, one of the shared quality cases run through the program,
// and one pipe from a reservoir to a junction.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/quality.h"
#include "engine/run.h"
#include "engine_test_util.h"
#include "support/test_env.h"

namespace qorsim::test {

inline constexpr double kPi = 3.14159265358979323846;

inline int NodeAt(const Network& net, const std::string& name) {
    for (size_t i = 0; i < net.nodes.size(); ++i)
        if (net.nodes[i].name == name) return int(i);
    ADD_FAILURE() << "no node " << name;
    return 0;
}

inline void SetQuality(Network* net, int kind, const std::string& trace = "") {
    net->quality.kind = kind;
    if (!trace.empty()) net->quality.trace_node = NodeAt(*net, trace);
}

// A run that also keeps the quality model's mass balance.
struct QualityRun : MemoryRun {
    QualityBalance balance;
    size_t segments = 0;
};

// One of the shared water-quality cases run through the program in a writable copy: its
// report and results file; `present` is false without the shared networks.
struct CaseRun {
    bool present = false;
    int status = -1;
    std::string report;
    OutFile out;
    int Node(const std::string& name) const {  // 1-based, as the results file counts
        for (int n = 0; n < out.N(); ++n) {
            std::string text = out.Text(out.Elements() + 16 * size_t(n), 16);
            if (text.erase(text.find_last_not_of(' ') + 1) == name) return n + 1;
        }
        ADD_FAILURE() << "no node " << name;
        return 1;
    }
};

inline CaseRun RunCase(const std::string& name) {
    namespace fs = std::filesystem;
    CaseRun r;
    const fs::path from = pelmo::test::NetworksDir() / "engine-cases" / "quality" / name;
    if (!fs::is_directory(from)) return r;
    const fs::path dir = pelmo::test::MakeTempDir("quality_" + name);
    for (const auto& e : fs::directory_iterator(from)) {
        fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
        fs::permissions(dir / e.path().filename(), fs::perms::owner_write, fs::perm_options::add);
    }
    r.present = true;
    r.status = RunProgram({"qorsim", (dir / "MINI.PRO").string(), "$", "$$"});
    r.report = pelmo::test::ReadFileBytes(dir / "$");
    if (fs::exists(dir / "MINI.OUT")) r.out.bytes = pelmo::test::ReadFileBytes(dir / "MINI.OUT");
    return r;
}

inline QualityRun RunQuality(const Network& net, const EngineSettings& s) {
    QualityRun r;
    static_cast<MemoryRun&>(r) = RunInMemory(net, s, [&](const Simulation& sim) {
        if (const QualityModel* q = sim.WaterQuality()) {
            r.balance = q->Balance();
            r.segments = q->Segments();
        }
    });
    return r;
}

// Reservoir R (50 m) feeding junction J through one pipe; J draws 36 m3/h = 0.01 m3/s.
inline Network OnePipe(double d_mm, double length) {
    NetBuilder b;
    b.Junction("J", 0, 36).Reservoir("R", 50);
    b.Pipe("P", "R", "J", d_mm, length, 0.1);
    return b.Build();
}

}  // namespace qorsim::test
