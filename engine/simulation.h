#pragma once
// Extended-period simulation: demands from the patterns, time and condition rules, tanks
// filling and draining between their levels, and one results record per report time.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/demand.h"
#include "engine/hydraulics.h"
#include "engine/network.h"
#include "engine/quality.h"
#include "engine/report.h"
#include "engine/rules.h"
#include "engine/settings.h"

namespace qorsim {

class HbiReader;
struct HbiRecord;

// Layout of one results record: 14 node blocks of N values, then 7 link blocks of L values.
inline size_t NodeValue(int nodes, int block, int n) {
    return size_t(block - 1) * size_t(nodes) + size_t(n);
}
inline size_t LinkValue(int nodes, int links, int block, int l) {
    return size_t(14) * size_t(nodes) + size_t(block - 1) * size_t(links) + size_t(l);
}

// The report times of a run: start, step (s) and the last index K.
struct ReportTimes {
    int64_t start = 0, step = 3600;
    int count = 1;  // K + 1
};
ReportTimes MakeReportTimes(const EngineSettings& s);

// Takes results records piece by piece, so that a record on a large network is never held
// whole: a piece is `count` values standing one after the other in the record from place `at`
// (NodeValue, LinkValue). The pieces of a record cover it once; those of one block come in
// their order.
class RecordPieces {
public:
    virtual bool Piece(size_t at, const float* values, size_t count) = 0;
    // Where the receiver would take `count` values from place `at` of the record being made
    // without a copy (they are then given as a piece from there); null when it has no room.
    virtual float* Room(size_t /*at*/, size_t /*count*/) { return nullptr; }
    // Record k (of report time `time`) is complete.
    virtual bool Done(int k, int64_t time) = 0;
    // The values at places at .. at+count-1 are the same in every record of the run: told
    // before the first record.
    virtual void Constant(size_t /*at*/, size_t /*count*/) {}

protected:
    ~RecordPieces() = default;
};

// One hydraulic interval, for the hydraulics file.
struct HydraulicState {
    int64_t t0 = 0, t1 = 0;
    const HydraulicModel* model = nullptr;
    std::vector<double> tank_volumes;
    // Room the receiver may use while it takes the state (the simulation's own, free then).
    std::vector<float>* room = nullptr;
    // The link blocks of the hydraulics file (flows and status as the record gives them,
    // then the pumps' speeds and the other links' settings), when made already; else null.
    const float* links = nullptr;
};

// A link's value in the hydraulics file's settings block: a pump's speed, another link's
// setting.
inline float HbiSetting(const LinkRt& l) {
    return float(l.kind == LinkKind::kPump ? l.speed : SettingOf(l));
}

// Called after every solve of every simulation in the process, with the solve's outcome;
// the engine's tests check their invariants through it. Null by default.
using SolveWatcher = std::function<void(int64_t time, const HydraulicModel& model,
                                        const SolveOutcome& outcome, const SolverSettings& settings)>;
void SetSolveWatcher(SolveWatcher watcher);

class Simulation {
public:
    using RecordSink = std::function<bool(int k, int64_t time, const std::vector<float>& record)>;
    using StateSink = std::function<bool(const HydraulicState& state)>;

    Simulation(const Network& net, const EngineSettings& settings, Report* report);
    ~Simulation();

    // Takes the hydraulics from a hydraulics file instead of solving them; call before
    // Prepare. The run's clock (start, stop, hydraulic step) becomes the file's.
    void UseHydraulics(HbiReader* hbi) { hbi_ = hbi; }
    // Checks the network and builds the solver (and the water-quality model); input errors
    // go to the report. From then on the run reads the network's nodes, links and rules no
    // more: `release`, the network the simulation was made with, is emptied of them as soon
    // as they are read, for a caller that needs them no more.
    bool Prepare(Network* release = nullptr);
    // Runs the period; false on a run-time failure (reason in the report).
    bool Run(const RecordSink& records, const StateSink& states = nullptr);
    // The same with each record in pieces.
    bool Run(RecordPieces& records, const StateSink& states = nullptr);
    // The most values a piece holds. Its buffer stays through the run and counts at a
    // quality run's peak: 32 KB of pieces cost a large network a few more calls per record
    // (BWSN_Network_2: 0.3 % more instructions) and the chemical run 0.1 MB of its peak.
    static constexpr size_t kPieceValues = 8192;

    // The settings the run uses (with a hydraulics file, its clock).
    const EngineSettings& Settings() const { return st_; }
    int Iterations() const { return total_iterations_; }
    // The trials of the searches of the valves' states, apart from Iterations.
    int SearchTrials() const { return search_trials_; }
    int Solves() const { return solves_; }
    const HydraulicModel& Model() const { return model_; }
    // The water-quality model; null when the run has no quality analysis.
    const QualityModel* WaterQuality() const { return quality_.get(); }

private:
    struct TankRt {
        int node = 0;
        TankGeometry geo;
        double volume = 0;
        bool storage = false;
    };
    void SetDemands(int64_t t);
    bool SolveAt(int64_t t);
    bool SolveOnce(int64_t t);
    bool ApplyRule(const Rule& r, bool dry_run);
    // The condition rules that hold act; before_solve: only those on a tank's or reservoir's
    // level. True when any changed something.
    bool EvaluateConditions(int64_t t, bool before_solve);
    // The end of a round of rules (acting_, in their order): the links they changed told to
    // the solver, each rule whose act stands written in the report. True when any did.
    bool SettleRules();
    // Keeps link `link` as it stands before a rule of the round first changes it; told to the
    // solver by SettleRules, where the change still stands then.
    void KeepBeforeRules(int link);
    std::vector<const Rule*> acting_;                  // the rules of the round that acted
    std::vector<std::pair<int, LinkRt>> rule_before_;  // the links they act on, as they stood before
    std::vector<int> unchanged_;                       // of those, the ones the round left as they were
    bool DynamicRules(int64_t t);
    // A reducing valve into a storage tank, or a sustaining valve out of one: once the tank
    // stands at the valve's setting, the valve holds it there. Its flow is then held at what
    // the tank's other links bring in (take out), as far as it passes that open; nothing
    // where they take out (bring in) more, the tank then leaving the setting the way the
    // valve stays shut.
    struct TankValve {
        size_t link = 0;
        size_t tank = 0;  // index into tanks_
        double sign = 1;  // +1: the valve's flow fills the tank (reducing), -1: drains it
        bool held = false;
        double most = 0;  // m3/s, the flow it passed open when the hold began
    };
    std::vector<TankValve> tank_valves_;
    void PrepareTankValves();
    // The valve's setting as a level its tank can stand at between its limits (which hold the
    // tank themselves), or NaN.
    double HeldLevel(const TankValve& v) const;
    // After a solve: each tank valve's hold begun, its flow moved to what the solve leaves
    // the tank, or ended; true when a held flow changed (the moment is solved again).
    bool HoldTanks();
    void LetGoOfTank(TankValve& v);
    void UpdateTankFlags(int64_t t);
    void AdvanceTanks(int64_t dt);
    int64_t NextTime(int64_t t, int64_t report_next);
    // Gives the record of time t: made in the receiver's room when it has one for the whole
    // record, else in pieces of piece_ (made here): the link blocks, with each node's net
    // inflow into inflow_, then the node blocks.
    bool FillRecord(int64_t t, RecordPieces& out) const;
    // The link blocks into `whole` (the whole record), else from buf, in runs of cap / 6
    // links.
    bool FillLinkBlocks(RecordPieces& out, float* whole, float* buf, size_t cap) const;
    bool FillNodeBlocks(int64_t t, RecordPieces& out, float* whole, float* buf, size_t cap) const;
    // Tells the receiver of the records the blocks that stay the same through the run:
    // ground levels, thresholds, the quality without a model, the diameters, and the
    // demand categories no junction has.
    void TellConstantBlocks(RecordPieces& records) const;
    // Prepare's parts: the model's node arrays (and names defined twice), the tanks, the
    // links, the check that every junction has a path to a reservoir or tank, the rules, the
    // records' values that stay through the run; an error naming the junction whose demand,
    // formed from its average and its patterns' largest factors, goes beyond what a node can
    // ask (model/value_limits.h).
    void PrepareNodes();
    void PrepareTanks();
    void PrepareLinks();
    void CheckConnected();
    void PrepareRules();
    void PrepareRecord();
    void CheckDemandsAsFormed();
    // An error naming a pressure or flow-control valve whose setting no valve can hold.
    void CheckValveSetting(const Link& s);
    // The lines that name where a solve that did not settle, or failed, stood (the junctions
    // and links its last trial moved most, or where its heads were lost): each junction with
    // its demand and the factors that made it, each pump or hydrant with its curve's row.
    std::vector<std::string> HeldBack(int64_t t, const SolveOutcome& o) const;
    // "demand 12 m3/h = " and the factors that made junction n's demand at time t.
    std::string DemandText(int n, int64_t t) const;
    // Why a solve found no balance: the demand of the zone beyond the link that let by most
    // is more than its open links can bring to it, or the inflow of the zone before it more
    // than they can carry away; into *lines, that zone's largest demands (or inflows), each
    // with the factors that made it.
    std::string ShortZone(int64_t t, const SolveOutcome& o, std::vector<std::string>* lines) const;
    void CheckWarnings(int64_t t);
    // CheckWarnings' part for the zones that balance by themselves: their junctions, those
    // that get only part of their demand, those whose inflow is not all taken.
    void TellBalancingZones(int64_t t, int balancing, int short_of, int surplus);
    // CheckWarnings' part for the pumps: shut by their own check, idle at their shut-off head,
    // past the end of their curve.
    void CheckPumps(int64_t t);
    // Told for an open valve whose flow only the small resistance every open valve keeps
    // bounds: no pipe lies between the heads that drive it, and its flow is no answer.
    void CheckValves(int64_t t);
    // One line naming each pump that its check shut at some time, for the end of the run.
    void ReportShutPumps();
    std::vector<double> TankVolumes() const;
    bool Solve(RecordPieces& records, const StateSink& states);
    bool Replay(RecordPieces& records);
    void ApplyHydraulics(const HbiRecord& r);

    const Network& net_;
    EngineSettings st_;
    Report* report_;
    HydraulicModel model_;
    HydraulicSolver solver_;
    SolverSettings solver_settings_;
    std::unique_ptr<DemandModel> demand_;
    std::vector<Rule> rules_;
    std::vector<size_t> time_rules_;  // the time rules among rules_, by time
    // The cross-sections (m2) of the links rules act on, by link: the model's go once the
    // starting flows are made, and a link a rule opens at no flow starts from its own.
    std::vector<std::pair<int, double>> rule_areas_;
    void KeepRuleAreas();
    double RuleArea(int link) const;
    size_t next_time_rule_ = 0;
    std::vector<TankRt> tanks_;
    std::vector<size_t> pumps_;  // the pumps among the links
    // The valves that valves alone join to two fixed heads or more (CheckValves): no other
    // can carry water that only the small resistance of open valves bounds.
    std::vector<size_t> valves_;
    void KeepValvesBetweenFixedHeads();
    // Per pump: the solves after which it stood shut because it could not deliver the
    // head, the time of the first, and whether it stood idle at its shut-off head.
    std::vector<int> pump_shut_;
    std::vector<int64_t> pump_first_shut_;
    std::vector<char> pump_idle_;
    std::vector<size_t> tank_links_;  // the links at a reservoir or tank
    // The tank (index into tanks_) at node n, or -1: the tanks follow the junctions.
    int TankOfNode(int n) const { return n >= model_.nj && n < model_.nn ? n - model_.nj : -1; }
    // The time the demands were last made for, and the next time a demand factor changes.
    int64_t demands_from_ = INT64_MIN, demands_until_ = INT64_MIN;
    std::vector<double> demand_sum_;  // per junction, the demand entered then (m3/h)
    double head_factor_ = 1;          // output factor of head-type values (9.81 for kPa)
    double gravity_ratio_ = 1;        // specific gravity used for pump power
    int total_iterations_ = 0, search_trials_ = 0, solves_ = 0;
    bool unconverged_ = false;
    bool any_threshold_ = false;  // some junction has a pressure threshold
    std::vector<char> was_full_, was_empty_;
    mutable std::unique_ptr<double[]> inflow_;  // FillRecord's net inflow of each node
    // Whether an array of this many bytes that one stage of a step uses (the solve, the
    // record, the hydraulics file's state) goes when that stage ends, to be made again by the
    // next step: in a run with water quality, whose parcels grow between the solves into the
    // room it leaves, and from LetGoBytes() on.
    bool LetsGo(size_t bytes) const { return quality_ && bytes >= LetGoBytes(); }
    // The records' values that stay through the run (PrepareRecord): the node blocks of
    // ground levels, thresholds and, without a quality model, the quality.
    std::vector<float> record_grounds_, record_thresholds_, record_quality_;
    // A pump or valve: its setting block holds its speed (0 while shut), or its setting
    // times `scale` (m3/h of an FCV, the head unit of a PBV).
    struct RuledRecord {
        size_t link = 0;
        double scale = 1;
        bool pump = false;
    };
    std::vector<RuledRecord> record_ruled_;  // the pumps and valves, in the links' order
    // Each link's diameter block value (0 but for pipes and valves), from which the area the
    // velocity block divides by is made, and the length the gradient block divides by (0
    // but for pipes): made once, read at every report time. Floats hold them whole (the
    // network's are), half the memory of the doubles they are read as.
    std::vector<float> record_diameters_, record_lengths_;
    mutable std::vector<float> piece_;  // FillRecord's piece, lent to the hydraulics file
    mutable std::vector<float> zeros_;  // a node block of zeros, for a record in pieces
    // The hydraulics file's link blocks FillRecord makes too when the run saves its states
    // (keep_links_); links_kept_ while they are those of the state standing. Where they
    // go once the state is saved (LetsGo), their settings block is kept apart in
    // kept_settings_ (of which each record makes the pumps' and valves' anew).
    mutable UnsetFloats kept_links_;
    mutable std::vector<float> kept_settings_;
    mutable bool links_kept_ = false;
    bool keep_links_ = false;
    std::vector<double> initial_quality_;  // per node, the value recorded without a quality model
    std::unique_ptr<QualityModel> quality_;
    HbiReader* hbi_ = nullptr;
};

}  // namespace qorsim
