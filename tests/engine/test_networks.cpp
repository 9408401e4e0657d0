// Public networks converted to the workbench's files, run through the program: optional, they
// skip when the shared networks folder is absent.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/run.h"
#include "engine_test_util.h"
#include "support/test_env.h"

namespace qorsim::test {
namespace {

namespace fs = std::filesystem;

// A writable copy of a network folder (the shared one is read-only); empty when it is absent.
fs::path CopyNetwork(const std::string& folder) {
    const fs::path from = pelmo::test::NetworksDir() / folder;
    if (!fs::is_directory(from)) return {};
    const fs::path to = pelmo::test::MakeTempDir(folder);
    for (const auto& e : fs::directory_iterator(from)) {
        fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing);
        fs::permissions(to / e.path().filename(), fs::perms::owner_write, fs::perm_options::add);
    }
    return to;
}

TEST(EngineNetworks, Net1RunsWithBalancedNodesAndTheTankWithinItsLevels) {
    const fs::path dir = CopyNetwork("Net1");
    if (dir.empty()) PELMO_SHARED_MISSING("Net1");
    ASSERT_EQ(RunProgram({"qorsim", (dir / "NET1.PRO").string(), "$", "$$"}), kRunOk)
        << pelmo::test::ReadFileBytes(dir / "$");
    EXPECT_NE(pelmo::test::ReadFileBytes(dir / "$").find("Run completed"), std::string::npos);

    OutFile f;
    f.bytes = pelmo::test::ReadFileBytes(dir / "NET1.OUT");
    ASSERT_GT(f.bytes.size(), 2000u);
    EXPECT_EQ(f.Long(0), 0x2902473B);
    EXPECT_EQ(f.TrailerSignature(), 0x2902473B);
    ASSERT_EQ(f.N(), 11);
    ASSERT_EQ(f.T(), 2);
    ASSERT_EQ(f.L(), 13);
    EXPECT_EQ(f.Long(44), 0);  // Hazen-Williams
    const int steps = int(std::lround(f.Single(68) / f.Single(60))) + 1;
    ASSERT_EQ(steps, 25);
    ASSERT_EQ(f.bytes.size(), f.Steps() + size_t(steps) * f.RecordSize() + 160);

    // Tank "2" is node 11 (cylindrical, 289.56 .. 304.8 m, 15.3924 m across); "9" the reservoir.
    const double area = M_PI * 15.3924 * 15.3924 / 4;
    double demand_total = 0;
    for (int k = 0; k < steps; ++k) {
        double sum = 0, demand = 0;
        for (int n = 1; n <= 11; ++n) {
            sum += f.NodeQ(k, 7, n);
            if (n <= 9) demand += f.NodeQ(k, 6, n);
            EXPECT_LT(std::fabs(f.NodeQ(k, 9, n)), 0.05) << "balance of node " << n << " at step " << k;
        }
        demand_total += demand;
        EXPECT_NEAR(sum, 0, 0.01 * demand) << "step " << k;
        const float level = f.NodeQ(k, 13, 11);
        EXPECT_GE(level, 289.56f - 1e-3f) << k;
        EXPECT_LE(level, 304.8f + 1e-3f) << k;
        // Every junction is supplied: the demands are met in full.
        for (int n = 1; n <= 9; ++n) EXPECT_NEAR(f.NodeQ(k, 8, n), 100, 1e-3) << n;
        EXPECT_NEAR(f.NodeQ(k, 13, 10), 243.84f, 1e-3);  // the reservoir holds its head
    }
    EXPECT_GT(demand_total, 0);
    // Over the day the tank's volume follows its net inflow: trapezoids over the hours are
    // close, the pump switching inside two of them being the only difference.
    double inflow = 0;
    for (int k = 0; k + 1 < steps; ++k) inflow += (f.NodeQ(k, 7, 11) + f.NodeQ(k + 1, 7, 11)) / 2;
    const double change = (f.NodeQ(steps - 1, 13, 11) - f.NodeQ(0, 13, 11)) * area;
    EXPECT_NEAR(change, inflow, 0.1 * std::fabs(inflow) + 50);
}

// A reference.csv (or .csv.gz) of heads and flows per report time from an independent engine.
struct Reference {
    struct NodeRow {
        std::string type;
        double head, demand;
    };
    struct LinkRow {
        double flow;
        int status;
    };
    std::map<int64_t, std::map<std::string, NodeRow>> nodes;
    std::map<int64_t, std::map<std::string, LinkRow>> links;
    bool warned = false;  // the reference engine warned at some time
};

std::vector<std::string> CsvFields(const std::string& line) {
    std::vector<std::string> f;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, ',')) f.push_back(cell);
    if (!line.empty() && line.back() == ',') f.push_back("");
    return f;
}

// The text of a file, unpacked when its name ends in .gz.
std::string ReadText(const fs::path& path) {
    if (path.extension() != ".gz") return pelmo::test::ReadFileBytes(path);
    std::string text;
    gzFile f = gzopen(path.string().c_str(), "rb");
    if (!f) return text;
    char buf[1 << 16];
    for (int n; (n = gzread(f, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    gzclose(f);
    return text;
}

// The reference beside a network's files, packed or not.
fs::path ReferencePath(const fs::path& dir) {
    return fs::exists(dir / "reference.csv") ? dir / "reference.csv" : dir / "reference.csv.gz";
}

Reference ReadReference(const fs::path& path) {
    Reference r;
    std::istringstream in(ReadText(path));
    std::string line;
    std::getline(in, line);
    std::map<std::string, size_t> col;
    const auto head = CsvFields(line);
    for (size_t i = 0; i < head.size(); ++i) col[head[i]] = i;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto f = CsvFields(line);
        if (f.size() < head.size()) continue;
        const int64_t t = std::stoll(f[col["time_s"]]);
        if (!f[col["warn"]].empty() && f[col["warn"]] != "0") r.warned = true;
        if (f[col["elem"]] == "N")
            r.nodes[t][f[col["name"]]] = {
                f[col["type"]], std::stod(f[col["head_m"]]),
                f[col["demand_m3h"]].empty() ? 0.0 : std::stod(f[col["demand_m3h"]])};
        else
            r.links[t][f[col["name"]]] = {std::stod(f[col["flow_m3h"]]), std::stoi(f[col["status"]])};
    }
    return r;
}

std::string Trimmed(const std::string& s) {
    const size_t e = s.find_last_not_of(' ');
    return e == std::string::npos ? "" : s.substr(0, e + 1);
}

// Compares every report time of a results file with the reference: heads at the junctions
// and tanks that the reference joins to a reservoir or tank through open links (a zone cut
// off has no head of its own), and flows relative to max(|Q|, 1 m3/h). Links named in
// `skip_links` are left out (where the two engines' physics differ on purpose); a negative
// head_tol leaves the heads out.
void CompareWithReference(const OutFile& f, const Reference& ref, double head_tol, double flow_tol,
                          const std::vector<std::string>& skip_links = {}) {
    const int N = f.N(), L = f.L();
    std::map<std::string, int> node, link;
    for (int n = 0; n < N; ++n) node[Trimmed(f.Text(1324 + 16 * size_t(n), 16))] = n;
    for (int l = 0; l < L; ++l) link[Trimmed(f.Text(1324 + 16 * size_t(N + l), 16))] = l;
    const size_t ends = 1324 + 16 * size_t(N + L);
    const float start = f.Single(56), step = f.Single(60);
    const int steps = int(std::lround(f.Single(68) / step)) + 1;
    ASSERT_EQ(f.Text(1320, 4), "HOUR");
    int compared = 0;
    for (int k = 0; k < steps; ++k) {
        const int64_t t = std::llround((start + k * step) * 3600.0);
        if (!ref.nodes.count(t)) continue;
        ++compared;
        std::vector<std::vector<int>> adj(static_cast<size_t>(N));
        for (const auto& [name, row] : ref.links.at(t)) {
            if (row.status != 3 || !link.count(name)) continue;
            const int l = link[name];
            const int a = f.Long(ends + 4 * size_t(l)) - 1, b = f.Long(ends + 4 * size_t(L + l)) - 1;
            adj[size_t(a)].push_back(b);
            adj[size_t(b)].push_back(a);
        }
        std::vector<char> seen(size_t(N), 0);
        std::vector<int> stack;
        for (const auto& [name, row] : ref.nodes.at(t))
            if (row.type != "JUNCTION" && node.count(name))
                seen[size_t(node[name])] = 1, stack.push_back(node[name]);
        while (!stack.empty()) {
            const int n = stack.back();
            stack.pop_back();
            for (int o : adj[size_t(n)])
                if (!seen[size_t(o)]) seen[size_t(o)] = 1, stack.push_back(o);
        }
        for (const auto& [name, row] : ref.nodes.at(t)) {
            ASSERT_TRUE(node.count(name)) << name;
            const int n = node[name];
            if (row.type == "RESERVOIR" || !seen[size_t(n)] || head_tol < 0) continue;
            EXPECT_NEAR(f.NodeQ(k, 13, n + 1), row.head, head_tol)
                << "node " << name << " at " << t / 3600.0 << " h";
        }
        for (const auto& [name, row] : ref.links.at(t)) {
            ASSERT_TRUE(link.count(name)) << name;
            if (std::find(skip_links.begin(), skip_links.end(), name) != skip_links.end()) continue;
            const float q = f.LinkQ(k, 2, link[name] + 1);
            EXPECT_LE(std::fabs(q - row.flow) / std::max(std::fabs(row.flow), 1.0), flow_tol)
                << "link " << name << " at " << t / 3600.0 << " h: " << q << " against " << row.flow;
        }
    }
    EXPECT_EQ(compared, int(ref.nodes.size())) << "report times of the reference missing in the results";
}

// Runs a copy of a shared project through the program; empty when the folder is absent.
struct CaseRun {
    fs::path dir;
    int status = -1;
    std::string report;
    OutFile out;
};
CaseRun RunShared(const std::string& folder) {
    CaseRun r;
    r.dir = CopyNetwork(folder);
    if (r.dir.empty()) return r;
    fs::path project;
    for (const auto& e : fs::directory_iterator(r.dir))
        if (e.path().extension() == ".PRO") project = e.path();
    r.status = RunProgram({"qorsim", project.string(), "$", "$$"});
    r.report = pelmo::test::ReadFileBytes(r.dir / "$");
    for (const auto& e : fs::directory_iterator(r.dir))
        if (e.path().extension() == ".OUT") r.out.bytes = pelmo::test::ReadFileBytes(e.path());
    return r;
}

// Each link's open or closed status at every report time against the reference.
void CompareStatuses(const OutFile& f, const Reference& ref) {
    const int N = f.N(), L = f.L();
    std::map<std::string, int> link;
    for (int l = 0; l < L; ++l) link[Trimmed(f.Text(1324 + 16 * size_t(N + l), 16))] = l;
    const float start = f.Single(56), step = f.Single(60);
    const int steps = int(std::lround(f.Single(68) / step)) + 1;
    for (int k = 0; k < steps; ++k) {
        const int64_t t = std::llround((start + k * step) * 3600.0);
        if (!ref.links.count(t)) continue;
        for (const auto& [name, row] : ref.links.at(t)) {
            ASSERT_TRUE(link.count(name)) << name;
            EXPECT_EQ(int(f.LinkQ(k, 6, link[name] + 1)), row.status)
                << "link " << name << " at " << t / 3600.0 << " h";
        }
    }
}

// Small projects that each show one behaviour, against the independent engine's results:
// pumps facing more than their shut-off head shut and the run goes on, short wide pipes
// converge in a few trials, check valves and pressure valves end in the state their rule
// asks, a check valve into a zone cut off by a stopped pump reopens, a bulk inflow leaves
// through the check valve that is its only way out (inflowcv: with the statuses compared, and
// no junction told as cut off at any time), a pump whose answer lies on a nearly flat row (or
// on one just before a steeper row) balances on its curve, not where the last trial's small
// flow change stopped it. Where the reference finds no balance (pumprev2: a zone fed only
// through two parallel pumps that cannot lift to the head beyond them), its heads and flows in
// the zone mean nothing: the link states are compared, and the zone must be cut off with no
// pump running backwards. Where a head is not determined (pumpcv1: B lies between a pump that
// delivers nothing and a shut check valve), the step must balance at once with the
// reference's flows.
TEST(EngineNetworks, EngineCasesAgreeWithTheReference) {
    struct Case {
        const char* folder;
        double head_tol, flow_tol;  // head_tol < 0: balance and flows only
        std::vector<std::string> skip_links;
        // States only, then this, with the reference up to last_h.
        std::function<void(const CaseRun&, const Reference&)> check;
        // Report times after it (h) the reference gives no solution at: judged by check alone,
        // with the warnings.
        double last_h = INFINITY;
    };
    auto pumprev2 = [](const CaseRun& r, const Reference&) {
        EXPECT_EQ(r.out.LinkQ(0, 2, 4), 0.0f);       // PA
        EXPECT_EQ(r.out.LinkQ(0, 2, 5), 0.0f);       // PB
        EXPECT_NEAR(r.out.NodeQ(0, 7, 2), 0, 1e-6);  // J gets no water
        EXPECT_NE(r.report.find("cut off from every known head and get no water (first: J)"),
                  std::string::npos)
            << r.report;
        EXPECT_EQ(r.report.find("reverse flow"), std::string::npos) << r.report;
    };
    // T reaches its top at 05:58:54. Till then every time agrees, and no junction is cut off.
    // From then on the links that would overfill T stay shut, and B1's inflow has no way out:
    // told, naming B1, instead of "get no water". (At 06:00 the reference carries 132.8 m3/h
    // into T standing at its top.)
    auto inflowcv = [](const CaseRun& r, const Reference& ref) {
        CompareWithReference(r.out, ref, 0.01, 0.005);
        const size_t full = r.report.find("tank T is full");
        ASSERT_NE(full, std::string::npos) << r.report;
        EXPECT_GT(r.report.find("cut off"), full) << r.report;
        EXPECT_NE(r.report.find("the inflow cannot leave the zone (first: B1)", full), std::string::npos)
            << r.report;
        EXPECT_EQ(r.report.find("get no water"), std::string::npos) << r.report;
        EXPECT_NEAR(r.out.NodeQ(6, 13, 6), 40, 1e-4);  // T at its top
        EXPECT_EQ(r.out.LinkQ(6, 2, 5), 0.0f);         // P5
    };
    const std::vector<Case> cases = {
        {"engine-cases/pumprj", 0.01, 0.005, {}, nullptr},
        {"engine-cases/pumpshut", 0.01, 0.005, {}, nullptr},
        {"engine-cases/pumpshut4", 0.01, 0.005, {}, nullptr},
        {"engine-cases/cvfail2", 0.01, 0.005, {}, nullptr},
        {"engine-cases/pumpeps", 0.01, 0.005, {}, nullptr},
        {"engine-cases/slow2", 0.01, 0.005, {}, nullptr},
        {"engine-cases/jep_dw30", 0.01, 0.005, {}, nullptr},
        {"engine-cases/cvzone3", 0.01, 0.005, {}, nullptr},
        {"engine-cases/pumprev2", 0.01, 0.005, {}, pumprev2},
        {"engine-cases/pumpcv1", -1, 0.005, {}, nullptr},
        // A pump straight from a reservoir into a tank: its flow on the curve's middle row.
        {"engine-cases/pumprows", 0.01, 0.001, {}, nullptr},
        // The same with seven points whose rows alternate flat and steep: on the fourth row.
        {"engine-cases/pumpsteps", 0.001, 0.0001, {}, nullptr},
        // A bulk inflow whose only way out is a check valve into a tank: carried through it.
        {"engine-cases/inflowcv", 0.01, 0.005, {}, inflowcv, 5},
        // A pump on a nearly flat row, where a large flow error moves the head by millimetres:
        // balanced only on the curve (12.703 m3/h), at the workbench's accuracy.
        {"engine-cases/pumpflat", 0.01, 0.0001, {}, nullptr},
        // Below full speed behind a narrow pipe, on a flat row just before a steeper one:
        // 16.806 m3/h, J at -0.3104 m.
        {"engine-cases/pumpflatpipe", 0.0001, 0.0001, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        CaseRun r = RunShared(c.folder);
        if (r.dir.empty()) PELMO_SHARED_MISSING(c.folder);
        ASSERT_EQ(r.status, kRunOk) << r.report;
        EXPECT_NE(r.report.find("Run completed"), std::string::npos);
        // A solve that did not settle has no place in these cases.
        EXPECT_EQ(r.report.find("no convergence"), std::string::npos) << r.report;
        EXPECT_EQ(r.report.find("not balanced"), std::string::npos) << r.report;
        // Where the reference shut a pump that could not deliver the head, so does the engine,
        // with a warning.
        Reference ref = ReadReference(ReferencePath(r.dir));
        if (std::isinf(c.last_h)) {
            EXPECT_EQ(r.out.WarningFlag(), ref.warned ? 1 : 0) << r.report;
        } else {
            std::erase_if(ref.nodes, [&](const auto& at) { return at.first > c.last_h * 3600; });
            std::erase_if(ref.links, [&](const auto& at) { return at.first > c.last_h * 3600; });
        }
        if (ref.warned) {
            EXPECT_NE(r.report.find("cannot deliver the head"), std::string::npos) << r.report;
        }
        if (c.check) {
            CompareStatuses(r.out, ref);
            c.check(r, ref);
        } else {
            CompareWithReference(r.out, ref, c.head_tol, c.flow_tol);
        }
    }
}

// Tank T (2 m of water) feeds J (100 m3/h) through P1 and the pump PU until it runs empty
// at 00:47:07. From then on the reference's values are no solution; the engine's own
// verdicts are judged: P1 shuts once, at the limit, and stays shut, PU carries nothing, J
// is cut off and told, T is told empty once, and every step balances.
TEST(EngineNetworks, TankRunningEmptyIntoAPumpShutsItsLinkOnceAndEveryStepBalances) {
    CaseRun r = RunShared("engine-cases/tankempty1");
    if (r.dir.empty()) PELMO_SHARED_MISSING("engine-cases/tankempty1");
    ASSERT_EQ(r.status, kRunOk) << r.report;
    EXPECT_NE(r.report.find("Run completed"), std::string::npos);
    for (const char* bad : {"not balanced", "no convergence", "brought back", "*** ERROR"})
        EXPECT_EQ(r.report.find(bad), std::string::npos) << bad << "\n" << r.report;
    auto count = [&](const std::string& text) {
        int n = 0;
        for (size_t at = r.report.find(text); at != std::string::npos; at = r.report.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("tank T is empty"), 1) << r.report;
    EXPECT_EQ(count("P1 open -> closed (tank full or empty)"), 1) << r.report;
    EXPECT_EQ(count("P1 closed (tank full or empty) -> open"), 0) << r.report;
    const OutFile& f = r.out;
    ASSERT_EQ(f.N(), 3);  // J, J1, T; links P1, PU
    EXPECT_NEAR(f.LinkQ(0, 2, 1), 100, 0.01);
    EXPECT_NEAR(f.LinkQ(0, 2, 2), 100, 0.01);
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(f.LinkQ(k, 6, 1), 2.0f);
        EXPECT_EQ(f.LinkQ(k, 2, 1), 0.0f);
        EXPECT_EQ(f.LinkQ(k, 2, 2), 0.0f);
        EXPECT_EQ(f.NodeQ(k, 7, 1), 0.0f);  // J gets no water
        EXPECT_NEAR(f.NodeQ(k, 13, 3), 1.0f, 1e-4);
    }
    EXPECT_EQ(count("cut off from every known head and get no water (first: J)"), 4) << r.report;
}

// Reservoir R (30 m) feeds J2 through P1; the sustaining valve V from J2 to J3 (10 m3/h) is
// set to 50 m, above what R can give: it can hold that head only by shutting. The reference's
// values at J3 are no solution; the engine's own verdicts are judged: V shuts once and stays
// shut, J3 gets no water and is told as cut off, and the step balances in a few trials.
TEST(EngineNetworks, SustainingValveSetAboveItsSourceShutsOnceAndTheStepBalances) {
    CaseRun r = RunShared("engine-cases/psvshut");
    if (r.dir.empty()) PELMO_SHARED_MISSING("engine-cases/psvshut");
    ASSERT_EQ(r.status, kRunOk) << r.report;
    EXPECT_NE(r.report.find("Run completed"), std::string::npos);
    for (const char* bad :
         {"not balanced", "no convergence", "brought back", "*** ERROR", "closed -> active"})
        EXPECT_EQ(r.report.find(bad), std::string::npos) << bad << "\n" << r.report;
    EXPECT_NE(r.report.find("cut off from every known head and get no water (first: J3)"), std::string::npos)
        << r.report;
    const size_t shut = r.report.find("V active -> closed");
    EXPECT_EQ(r.report.find("V active -> closed", shut + 1), std::string::npos) << r.report;
    const size_t solves = r.report.find("Solves: 1, trials: ");
    ASSERT_NE(solves, std::string::npos) << r.report;
    EXPECT_LE(std::stoi(r.report.substr(solves + 19)), 6) << r.report;
    const OutFile& f = r.out;
    ASSERT_EQ(f.N(), 3);  // J2, J3, R; links P1, V
    EXPECT_EQ(f.LinkQ(0, 6, 2), 2.0f);
    EXPECT_EQ(f.LinkQ(0, 2, 2), 0.0f);
    EXPECT_EQ(f.NodeQ(0, 7, 2), 0.0f);
    EXPECT_NEAR(f.NodeQ(0, 13, 1), 30.0f, 1e-4);  // J2 at R's head: nothing flows
}

// The pressure-breaker valve breaks the head only while water runs forward (the engine
// contract); the reference engine's valve keeps its drop against the flow and so lifts water
// from the lower reservoir to the higher. Here the valve, with 5 m across it and a setting
// of 10 m, cannot pass water forward: it shuts and the reservoirs' heads stand at its ends.
TEST(EngineNetworks, PressureBreakerWithLessHeadThanItsSettingShuts) {
    CaseRun r = RunShared("engine-cases/pbv1");
    if (r.dir.empty()) PELMO_SHARED_MISSING("engine-cases/pbv1");
    ASSERT_EQ(r.status, kRunOk) << r.report;
    const OutFile& f = r.out;
    EXPECT_NEAR(f.NodeQ(0, 13, 1), 100.0, 0.001);  // A, at R1's head
    EXPECT_NEAR(f.NodeQ(0, 13, 2), 95.0, 0.001);   // B, at R2's head
    EXPECT_EQ(f.LinkQ(0, 6, 3), 2.0f);             // V1 closed
    EXPECT_NEAR(f.LinkQ(0, 2, 3), 0.0, 1e-4);
    EXPECT_EQ(f.WarningFlag(), 0) << r.report;
}

// The loop of short wide pipes with P2 a check valve: the forward head across P2 is a few
// hundredths of a millimetre, below the reference engine's head tolerance, and that engine
// leaves the valve shut after an early trial sent the flow backwards. The forward head
// opens it here, and the flows are those of the loop without a check valve.
TEST(EngineNetworks, CheckValveOnAForwardHeadBelowTheToleranceOpens) {
    CaseRun r = RunShared("engine-cases/slow2cv");
    if (r.dir.empty()) PELMO_SHARED_MISSING("engine-cases/slow2cv");
    ASSERT_EQ(r.status, kRunOk) << r.report;
    const OutFile& f = r.out;
    EXPECT_EQ(f.LinkQ(0, 6, 2), 3.0f);
    EXPECT_NEAR(f.LinkQ(0, 2, 2), 5.925, 0.005);
    EXPECT_NEAR(f.LinkQ(0, 2, 3), 4.075, 0.005);
    EXPECT_NEAR(f.LinkQ(0, 2, 4), 4.075, 0.005);
    EXPECT_EQ(f.WarningFlag(), 0) << r.report;
    // The heads agree with the reference all the same.
    CompareWithReference(f, ReadReference(r.dir / "reference.csv"), 0.01, 0.005, {"P2", "P3", "P4"});
}

// Public networks against the reference: heads within 1 cm at every report time.
TEST(EngineNetworks, Net1Net3AndKy1AgreeWithTheReferenceAtEveryReportTime) {
    for (const char* folder : {"Net1", "Net3", "ky1"}) {
        SCOPED_TRACE(folder);
        CaseRun r = RunShared(folder);
        if (r.dir.empty()) PELMO_SHARED_MISSING(folder);
        ASSERT_EQ(r.status, kRunOk) << r.report;
        // Flows: Net3 has loops that carry well under 1 m3/h on heads a fraction of a
        // millimetre apart, where the engines' Hazen-Williams constants tell; heads decide.
        CompareWithReference(r.out, ReadReference(r.dir / "reference.csv"), 0.01,
                             std::string(folder) == "Net3" ? 0.1 : 0.005);
    }
}

// How a results file compares with a reference over every report time: heads at the
// junctions and tanks the reference joins to a source through open links, flows relative to
// max(|Q|, 1 m3/h), each as its 99th percentile and its largest, with the element and time
// of the largest; and the largest difference of a flow in m3/h.
struct Agreement {
    double head_p99 = 0, head_max = 0, flow_p99 = 0, flow_max = 0, flow_m3h_max = 0;
    std::string worst_head, worst_flow, worst_flow_m3h;
    int times = 0;
};

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = size_t(std::ceil(p / 100.0 * double(v.size())));
    return v[std::min(v.size() - 1, i > 0 ? i - 1 : 0)];
}

// The topology of a results file, by name.
struct OutNetwork {
    std::map<std::string, int> node, link;
    std::vector<int> from, to;
    explicit OutNetwork(const OutFile& f) {
        const int N = f.N(), L = f.L();
        for (int n = 0; n < N; ++n) node[Trimmed(f.Text(1324 + 16 * size_t(n), 16))] = n;
        for (int l = 0; l < L; ++l) link[Trimmed(f.Text(1324 + 16 * size_t(N + l), 16))] = l;
        const size_t e = 1324 + 16 * size_t(N + L);
        for (int l = 0; l < L; ++l) {
            from.push_back(f.Long(e + 4 * size_t(l)) - 1);
            to.push_back(f.Long(e + 4 * size_t(L + l)) - 1);
        }
    }
};

Agreement Compare(const OutFile& f, const Reference& ref) {
    const OutNetwork net(f);
    Agreement a;
    std::vector<double> heads, flows;
    const float start = f.Single(56), step = f.Single(60);
    const int steps = int(std::lround(f.Single(68) / step)) + 1;
    const std::string unit = f.Text(1320, 2);
    const double seconds = unit == "MI" ? 60 : unit == "SE" ? 1 : unit == "DA" ? 86400 : 3600;
    const size_t N = net.node.size();
    for (int k = 0; k < steps; ++k) {
        const int64_t t = std::llround((start + k * step) * seconds);
        if (!ref.nodes.count(t)) continue;
        ++a.times;
        std::vector<std::vector<int>> adj(N);
        for (const auto& [name, row] : ref.links.at(t)) {
            if (row.status != 3 || !net.link.count(name)) continue;
            const int l = net.link.at(name);
            adj[size_t(net.from[size_t(l)])].push_back(net.to[size_t(l)]);
            adj[size_t(net.to[size_t(l)])].push_back(net.from[size_t(l)]);
        }
        std::vector<char> seen(N, 0);
        std::vector<int> stack;
        for (const auto& [name, row] : ref.nodes.at(t))
            if (row.type != "JUNCTION" && net.node.count(name))
                seen[size_t(net.node.at(name))] = 1, stack.push_back(net.node.at(name));
        while (!stack.empty()) {
            const int n = stack.back();
            stack.pop_back();
            for (int o : adj[size_t(n)])
                if (!seen[size_t(o)]) seen[size_t(o)] = 1, stack.push_back(o);
        }
        const std::string at = " at " + std::to_string(t / 3600.0) + " h";
        for (const auto& [name, row] : ref.nodes.at(t)) {
            const int n = net.node.at(name);
            if (row.type == "RESERVOIR" || !seen[size_t(n)]) continue;
            const double d = std::fabs(f.NodeQ(k, 13, n + 1) - row.head);
            heads.push_back(d);
            if (d >= a.head_max) a.head_max = d, a.worst_head = "node " + name + at;
        }
        for (const auto& [name, row] : ref.links.at(t)) {
            const double q = f.LinkQ(k, 2, net.link.at(name) + 1);
            const double d = std::fabs(q - row.flow) / std::max(std::fabs(row.flow), 1.0);
            flows.push_back(d);
            const std::string what =
                "link " + name + at + ": " + std::to_string(q) + " against " + std::to_string(row.flow);
            if (d >= a.flow_max) a.flow_max = d, a.worst_flow = what;
            if (std::fabs(q - row.flow) >= a.flow_m3h_max)
                a.flow_m3h_max = std::fabs(q - row.flow), a.worst_flow_m3h = what;
        }
    }
    a.head_p99 = Percentile(heads, 99);
    a.flow_p99 = Percentile(flows, 99);
    return a;
}

// Every public network with a reference, run through the program: heads within 1 cm at the
// 99th percentile and 1 m at worst, flows within 5 %, at every report time, with no element
// left out. One test per network, so that the networks run side by side.
class PublicNetwork : public ::testing::TestWithParam<const char*> {};

TEST_P(PublicNetwork, AgreesWithTheReference) {
    const char* folder = GetParam();
    CaseRun r = RunShared(folder);
    if (r.dir.empty()) PELMO_SHARED_MISSING(folder);
    ASSERT_EQ(r.status, kRunOk) << r.report;
    EXPECT_NE(r.report.find("Run completed"), std::string::npos);
    for (const char* bad : {"no convergence", "no balance", "brought back", "*** ERROR"})
        EXPECT_EQ(r.report.find(bad), std::string::npos) << bad << "\n" << r.report;
    const Reference ref = ReadReference(ReferencePath(r.dir));
    const Agreement a = Compare(r.out, ref);
    // Told, so that a change to the engine shows what it moved.
    std::cout << "agreement " << folder << ": heads p99 " << a.head_p99 << " m, max " << a.head_max
              << " m; flows p99 " << a.flow_p99 << ", max " << a.flow_max << ", max " << a.flow_m3h_max
              << " m3/h\n";
    EXPECT_EQ(a.times, int(ref.nodes.size())) << "report times of the reference missing in the results";
    EXPECT_LE(a.head_p99, 0.01);
    EXPECT_LE(a.head_max, 1.0) << a.worst_head;
    EXPECT_LE(a.flow_p99, 0.05);
    if (std::string(folder) == "Net6") {
        // Net6's tanks stand up to 3 cm from the reference's after days of filling and
        // draining (one of its pumps is approximated, within 4.4 mm); a link that joins a
        // tank to mains a fraction of a millimetre away, or closes a loop of them, carries a
        // few m3/h that move by up to a cubic metre an hour with that. Every flow agrees
        // within 1.5 m3/h.
        EXPECT_LE(a.flow_m3h_max, 1.5) << a.worst_flow_m3h;
        return;
    }
    // Net3 has loops that carry well under 1 m3/h on heads a fraction of a millimetre apart,
    // where the last digits of the two engines' Hazen-Williams constants tell.
    EXPECT_LE(a.flow_max, std::string(folder) == "Net3" ? 0.1 : 0.05) << a.worst_flow;
}

INSTANTIATE_TEST_SUITE_P(EngineNetworks, PublicNetwork,
                         ::testing::Values("Net1", "Net3", "ky1", "ky9", "net6848", "BAK", "GES4-9",
                                           "PacificCity", "Net6", "L-TOWN"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

TEST(EngineNetworks, Net3AndKy1RunToCompletion) {
    for (const auto& [folder, project] : {std::pair{"Net3", "NET3.PRO"}, std::pair{"ky1", "KY1.PRO"}}) {
        SCOPED_TRACE(folder);
        const fs::path dir = CopyNetwork(folder);
        if (dir.empty()) PELMO_SHARED_MISSING(folder);
        const int status = RunProgram({"qorsim", (dir / project).string(), "$", "$$"});
        const std::string report = pelmo::test::ReadFileBytes(dir / "$");
        EXPECT_EQ(status, kRunOk) << report;
        EXPECT_NE(report.find("Run completed"), std::string::npos);
        EXPECT_EQ(report.find("*** ERROR"), std::string::npos) << report;
    }
}

}  // namespace
}  // namespace qorsim::test
