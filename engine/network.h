#pragma once
// The engine's own picture of a network: plain element lists with the numbers the solver
// needs, filled either from the workbench's model (conversion) or directly by tests.
// Units as the files give them: flows m3/h, levels and heads m +MSL, lengths m,
// diameters mm; the solver converts to SI internally.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qorsim {

// Link kinds, with the codes of the results file.
enum class LinkKind : int32_t {
    kCheckValvePipe = 0,
    kPipe = 1,
    kPump = 2,
    kHydrant = 3,
    kPrv = 4,
    kPsv = 5,
    kPbv = 6,
    kFcv = 7,
    kTcv = 8,
    kClosablePipe = 9,
};
inline bool IsPipe(LinkKind k) {
    return k == LinkKind::kPipe || k == LinkKind::kCheckValvePipe || k == LinkKind::kClosablePipe;
}
inline bool IsValve(LinkKind k) {
    return int(k) >= 4 && int(k) <= 8;
}
// Links that pass water only from their start node to their end node.
inline bool OneWay(LinkKind k) {
    return k == LinkKind::kCheckValvePipe || k == LinkKind::kPump || k == LinkKind::kHydrant ||
           k == LinkKind::kPrv || k == LinkKind::kPsv;
}

// Head-loss formulas, with the codes of the controls file and the results file.
enum class Formula : int32_t { kHazenWilliams = 0, kColebrook = 1, kSwameeJain = 2, kChezyManning = 3 };

// One consumption category of a junction: the average (m3/h) and its five pattern numbers
// (0 = none, the default factor).
struct DemandCategory {
    double average = 0;
    int hour = 0, day = 0, leakage = 0, correction = 0, growth = 0;
};

// A junction's categories. Most junctions have one: it is held in place, so that reading a
// large network makes no allocation per junction; a second moves them all to the heap.
class DemandList {
public:
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const DemandCategory* begin() const { return count_ <= 1 ? &one_ : many_.data(); }
    const DemandCategory* end() const { return begin() + count_; }
    const DemandCategory& operator[](size_t i) const { return begin()[i]; }
    void push_back(const DemandCategory& c) {
        if (count_ == 0) {
            one_ = c;
        } else {
            if (count_ == 1) many_.assign(1, one_);
            many_.push_back(c);
        }
        ++count_;
    }

private:
    DemandCategory one_;
    std::vector<DemandCategory> many_;  // all of them, once there are two or more
    size_t count_ = 0;
};

struct Node {
    std::string name;
    double ground = 0;      // ground level (m), the reference of pressure
    DemandList demands;     // at most 5, junctions only
    double threshold = -1;  // own pressure threshold (m head); < 0: none
    double initial_quality = 0;
};

// Storage types: 0 and 1 fixed head, 2 cylindrical, 3 volume curve.
struct Tank {
    int node = 0;  // index into Network::nodes
    int type = 1;
    double initial_level = 0, min_level = 0, max_level = 0;  // m +MSL
    double diameter = 0;                                     // m (type 2)
    double min_volume = 0;                                   // m3 (type 2)
    int curve = 0;                                           // volume curve number (type 3)
    std::string where;  // the file's line it was read from ("TOWN.BAS line 64"), "" when not known
};

// Fields ordered by size, so that the record has no gaps: a large network holds many.
struct Link {
    std::string name;
    int from = 0, to = 0;  // indexes into Network::nodes
    LinkKind kind = LinkKind::kPipe;
    int curve = 0;              // pump or hydrant curve number
    double diameter = 0;        // mm (pipes and valves)
    double length = 0;          // m (pipes)
    double roughness = 0;       // mm, C or n by the formula (pipes)
    double local_loss = 0;      // coefficient K of K v2/2g (pipes and valves)
    double setting = 0;         // valve setting
    double bulk = 0, wall = 0;  // reaction coefficients (per day, m/day)
    bool closed = false;        // initial status closed
};

// A pump or hydrant curve: formula rows H = aQ2 + bQ + c on [qmin, qmax] (kind QH), or
// points (Q, H) joined by straight lines (kind P). Q in m3/h, H in m.
struct CurveRow {
    double qmin = 0, qmax = 0, a = 0, b = 0, c = 0;
};
struct Curve {
    int number = 0;
    bool points = false;
    std::vector<CurveRow> rows;  // for points: qmin = Q, c = H
    std::string where;           // the file's line its last row was read from, "" when not known
};

// A tank's volume table: (volume m3, level m +MSL), at most 10 points.
struct TankCurve {
    int number = 0;
    std::vector<std::pair<double, double>> points;
};

struct Growth {
    std::array<int, 5> years{};
    std::array<double, 5> percentages{};
};

// The factors that shape demands over time; entries are found by number.
struct Patterns {
    int64_t step_seconds = 3600;
    std::vector<std::pair<int, std::vector<double>>> hour;  // number, multipliers
    std::vector<std::pair<int, std::vector<double>>> day;   // number, up to 7 factors (-99 = 0)
    std::vector<std::pair<int, double>> leakage;            // number, percentage
    std::vector<std::pair<int, double>> correction;         // number, factor
    std::vector<std::pair<int, Growth>> growth;
};

struct Options {
    Formula formula = Formula::kColebrook;
    double density = 1;           // specific gravity; exactly 9.81 means heads are shown in kPa
    double viscosity = 1.31e-6;   // m2/s
    double global_threshold = 0;  // pressure threshold (head unit) of nodes without their own
};

// A quality source: the node's outflow is held at (at least) the concentration times the
// pattern's multiplier of the moment.
struct QualitySource {
    int node = -1;             // index into Network::nodes
    double concentration = 0;  // mg/l (chemical), % (trace)
    int pattern = 0;           // concentration pattern number; 0 = constant
};

// Water-quality description. Initial qualities are Node::initial_quality; the pipes' bulk
// and wall coefficients are Link::bulk and Link::wall, which hold the pipe's own entry or
// else the global value.
struct Quality {
    int kind = 0;  // 0 none, 1 chemical, 2 age, 3 trace
    std::string chemical;
    int trace_node = -1;
    double global_bulk = 0, global_wall = 0, diffusivity = 1.21e-9;
    std::vector<std::pair<int, double>> tank_bulk;  // tank node index, coefficient
    double limiting = -99;                          // limiting concentration (mg/l); -99 = none
    std::vector<QualitySource> sources;
    // Concentration patterns: number, multipliers (step j from the patterns' time step).
    std::vector<std::pair<int, std::vector<double>>> patterns;
};

struct Network {
    std::vector<Node> nodes;  // junctions first, then tanks
    int junctions = 0;        // nodes 0 .. junctions-1 are junctions
    std::vector<Tank> tanks;  // tanks[i].node == junctions + i
    std::vector<Link> links;  // pipes, then pumps, hydrants, valves
    std::vector<Curve> pump_curves, hydrant_curves;
    std::vector<TankCurve> tank_curves;
    Patterns patterns;
    std::vector<std::string> rules;  // control rules as written (upper-cased words)
    Options options;
    Quality quality;
    std::array<std::string, 8> title;  // title lines 1 .. 8
    std::string project_title;

    int CountKind(LinkKind k) const {
        int n = 0;
        for (const auto& l : links) n += l.kind == k;
        return n;
    }
};

const Curve* FindCurve(const std::vector<Curve>& curves, int number);
const TankCurve* FindTankCurve(const std::vector<TankCurve>& curves, int number);

}  // namespace qorsim
