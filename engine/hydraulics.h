#pragma once
// Steady-state hydraulics by the global gradient method: unknown junction heads and link
// flows, known heads at reservoirs and tanks. Each iteration linearises every link around
// its flow, solves the sparse symmetric system for the heads and updates the flows; link
// states (check valves, pumps, hydrants, control valves, links at full or empty tanks) are
// re-examined as the solution settles. SI units inside: m3/s, m.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/elements.h"
#include "engine/link_lanes.h"
#include "engine/network.h"
#include "engine/sparse.h"

namespace qorsim {

enum class LinkState : uint8_t {
    kOpen,
    kActive,  // a control valve regulating
    kClosed,  // shut by its own law: check valve, pump that cannot deliver, valve states
};

// A large network holds many: each record starts a cache line, and the fields every trial
// reads fill that line (all that the flow update and a Hazen-Williams pipe without a local
// loss read); the states and the law's own fields fill the second: a pipe's friction, or in
// its place the fields of a pump, hydrant or valve, which has none. What a pipe would need
// of those it never reads them for (a pipe has no curve, speed or setting: HasCurve,
// SpeedOf, SettingOf); the cross-sections and forced flows of every link are the model's
// (HydraulicModel::area, forced_q).
struct alignas(64) LinkRt {
    int from = 0, to = 0;
    // Where its value goes in the factor's matrix when both ends are junctions (links of the
    // same two junctions share it).
    int slot = -1;
    bool shut = false;    // Closed() when the coefficients were made
    uint8_t special = 0;  // 1 PRV active, 2 PSV active, 3 fixed flow
    uint8_t flips = 0;    // state changes in this solve (held from kMaxFlips on, far below 255)
    double q = 0;         // m3/s
    // Coefficients of the current iteration: Q = c + p (Hfrom - Hto).
    double p = 0, c = 0;
    // Pipes: the pipe law's last exact evaluation (PipeFriction::EvalNear). Throttle valves:
    // their loss coefficient m (h = m Q|Q|) in law_t, to be made anew when law_inv_aq is NaN.
    double law_inv_aq = 0, law_t = 0;
    double min_slope = 0;  // least dh/dQ of the linearisation (m per m3/s)
    LinkKind kind = LinkKind::kPipe;
    LinkState state = LinkState::kOpen;
    bool user_closed = false;   // initial status or a rule
    bool tank_blocked = false;  // would overfill a full tank or drain an empty one
    bool forced = false;        // percentage rule: carries its forced_q
    union {
        PipeFriction friction{};  // pipes (IsPipe)
        struct {                  // the other kinds (SetOwnFields)
            const Curve* curve;   // pumps and hydrants (first: null where a pipe's friction is 0)
            double speed;         // pumps: relative speed
            double setting;       // valves: PRV/PSV head m, FCV m3/s, PBV m, TCV coefficient
            double area;          // valves: m2
            double low_slope;     // pumps: the curve's mean slope over its lowest flows (m per m3/s)
        };
    };
    double m_local = 0;  // local loss h = m Q|Q|
    // A pump, hydrant or valve's own fields at their starting values (no curve, full speed).
    void SetOwnFields() {
        curve = nullptr;
        speed = 1;
        setting = area = low_slope = 0;
    }
};
static_assert(sizeof(LinkRt) == 128 && offsetof(LinkRt, min_slope) == 56 && offsetof(LinkRt, m_local) == 120);

// A link's curve (pumps and hydrants), speed (pumps; 1 for others) and setting (valves; 0
// for pipes), read the same for a link of any kind.
inline bool HasCurve(const LinkRt& l) {
    return !IsPipe(l.kind) && l.curve;
}
inline double SpeedOf(const LinkRt& l) {
    return IsPipe(l.kind) ? 1.0 : l.speed;
}
inline double SettingOf(const LinkRt& l) {
    return IsPipe(l.kind) ? 0.0 : l.setting;
}

struct SolverSettings {
    int trials = 40;
    double qacc = 0.01 / 3600.0;  // m3/s
    double hacc = 0.01;           // m
    // Relative flow accuracy: the flow changes of a trial sum to at most this part of the
    // flows, and no flow changes by more than qacc plus this part of itself.
    double relative = 0.01;
};

struct SolveOutcome {
    int iterations = 0;  // the solve's own trials, at most the trial limit
    // Where the solve ended without an answer that keeps every law, the sets of the valves'
    // states searched (HydraulicSolver::SearchLawfulStates) and the trials of their solves,
    // each set's within the trial limit.
    int search_sets = 0, search_trials = 0;
    bool converged = false;
    bool failed = false;               // the linear system could not be solved
    double max_dq = 0, max_dh = 0;     // largest changes of the last trial (m3/s, m)
    double sum_dq = 0, sum_q = 0;      // the last trial's flow changes and flows, summed (m3/s)
    std::vector<std::string> changes;  // state changes of links, for the report
    // Links left in a state their own rule does not allow ("P7: a check valve carries
    // reverse flow"), for a warning.
    std::vector<std::string> contradictions;
    bool heads_bounded = false;  // junction heads were brought back within HeadRange
    // The heads settled, but a link stands in a state its own rule forbids at them (one that
    // turned too often, held): listed in `contradictions`.
    bool states_unsettled = false;
    // The heads settled, but lie so far apart that the flows made from them leave this
    // junction off its balance by this much (m3/s) beyond the flow accuracy; -1 for none.
    std::pair<int, double> rounding_off{-1, 0.0};
    // The heads settled, but a junction balances only through what shut links let by: no
    // heads meet its demand with the links as they stand.
    bool no_balance = false;
    // The nodes the link that let by most stood between, where there was no balance: the water
    // went from the first to the second.
    std::pair<int, int> trickle{-1, -1};
    // Where a solve that did not settle, or could not be solved, stood: the junctions and
    // links its last trial moved most, each with that change (m, m3/s), largest first; after
    // a failure the junctions whose heads were lost (change NaN) and the links carrying most
    // (their flows).
    std::vector<std::pair<int, double>> moved_nodes, moved_links;
};

// Element names held once, end to end in one text, so that a large network makes no
// allocation per name. An entry is read as a string of its own: names are only wanted for
// messages.
class NameList {
public:
    NameList() = default;
    NameList(std::initializer_list<std::string_view> names) {
        for (std::string_view n : names) push_back(n);
    }
    // The names of elements (nodes or links), in their order, each text allocated once.
    template <class Elements>
    static NameList Of(const Elements& elements) {
        NameList list;
        size_t chars = 0;
        for (const auto& e : elements) chars += e.name.size();
        list.ends_.reserve(elements.size());
        list.text_.reserve(chars);
        for (const auto& e : elements) list.push_back(e.name);
        return list;
    }
    void push_back(std::string_view name) {
        text_.append(name);
        ends_.push_back(uint32_t(text_.size()));
    }
    size_t size() const { return ends_.size(); }
    std::string_view View(size_t i) const {
        const size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(text_).substr(begin, ends_[i] - begin);
    }
    std::string operator[](size_t i) const { return std::string(View(i)); }

private:
    std::string text_;
    std::vector<uint32_t> ends_;  // where each name ends in text_
};

class HydraulicModel {
public:
    int nj = 0, nn = 0;  // junctions are nodes 0 .. nj-1
    NameList node_names, link_names;
    std::vector<double> head;       // all nodes (m)
    std::vector<double> ground;     // all nodes (m)
    std::vector<double> demand;     // junctions: required demand (m3/s)
    std::vector<double> threshold;  // junctions: pressure threshold (m); <= 1e-4 none
    std::vector<double> supply;     // junctions: delivered demand (m3/s)
    // Junctions without a path to a known head: 1 where they get no water (or none of their
    // inflow leaves), kBalancing in a zone whose inflows and demands balance it by itself,
    // whose flows are solved and whose heads have no reference.
    std::vector<char> cut_off;
    static constexpr char kBalancing = 2;
    std::vector<int> zone;          // the number of such a zone, for its junctions (-1 for others)
    std::vector<char> isolated;     // nodes taken out by a TANK ... CLOSED rule
    std::vector<char> full, empty;  // storage tanks at their highest or lowest level
    std::vector<LinkRt> links;
    // Per link: its cross-section (m2), for the starting flows (InitialFlows), and the flow a
    // percentage rule forces on it (m3/s, while `forced`; none without such rules).
    std::vector<double> area, forced_q;
    // Links at each node.
    std::vector<int> inc_start, inc_link;

    void BuildIncidence();
    // Shut by the link's own flags: its status, its state, a tank full or empty at its end
    // (bit by bit, without branches).
    static bool ClosedByItself(const LinkRt& l) {
        return l.user_closed | l.tank_blocked | (l.state == LinkState::kClosed);
    }
    bool Closed(const LinkRt& l) const {
        return ClosedByItself(l) || isolated[size_t(l.from)] || isolated[size_t(l.to)] ||
               (l.kind == LinkKind::kPump && l.speed <= 0);
    }
    bool Fixed(int node) const { return node >= nj; }
    // A junction that no open link joins to a known head.
    bool CutOff(int node) const { return !Fixed(node) && cut_off[size_t(node)]; }
    // Whether a link joins two junctions of one zone that balances by itself: it carries the
    // zone's water, and its ends' heads differ by its law.
    bool WithinZone(const LinkRt& l) const {
        return !Fixed(l.from) && !Fixed(l.to) && cut_off[size_t(l.from)] == kBalancing &&
               cut_off[size_t(l.to)] == kBalancing && zone[size_t(l.from)] == zone[size_t(l.to)];
    }
    // A junction without a head of its own as link l sees it: cut off, unless l lies within
    // its zone that balances by itself.
    bool CutAt(const LinkRt& l, int node) const { return CutOff(node) && !WithinZone(l); }
    // Net flow into a node from its links (m3/s).
    double NetInflow(int node) const;
    // The flow link l (one of `links`) passes when held at a flow of its own (`special` 3):
    // the share a percentage rule forces, or an active flow-control valve's setting.
    double FixedFlow(const LinkRt& l) const {
        return l.forced ? forced_q[size_t(&l - links.data())] : l.setting;
    }
};

// Allocates as std::allocator does, but leaves the values a vector grows by unset: for the
// solver's arrays that each trial writes whole before it reads them, made anew each solve
// (HydraulicSolver::LetScratchGo), which would otherwise be filled twice.
template <class T>
struct UnsetAllocator : std::allocator<T> {
    UnsetAllocator() = default;
    template <class U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    // Only the form without values: one with values falls to std::construct_at.
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
};
using UnsetDoubles = std::vector<double, UnsetAllocator<double>>;
using UnsetFloats = std::vector<float, UnsetAllocator<float>>;

class HydraulicSolver {
public:
    // Analyses the matrix pattern once for the model's links.
    void Setup(HydraulicModel* model);
    // Sets starting flows for links that have none (first solve).
    void InitialFlows();
    // Solves for the current demands, known heads and settings.
    SolveOutcome Solve(const SolverSettings& settings);
    // Marks the junctions that no open path joins to a known head, nor to a way out for the
    // water that junctions with a negative demand feed in; true when that set changed. The
    // search runs only when a link opened or shut, or the junctions that feed water in are
    // others, since the last one. Every link is
    // looked at, or (every_link false) only those the solver's state checks changed.
    bool UpdateCutOff(bool every_link = true);
    // To be called when a link's status, speed or setting, or a node's isolation, changed
    // outside the solver (rules, tanks); a solve takes those links' forms anew. A tank's
    // limits need no call: the solver's own checks act on them.
    void LinkChanged(int link) {
        outside_.push_back(link);
        laws_fresh_ = false;
    }
    // To be called when the junctions' demands changed: where some feed water in, the water
    // reaches other junctions.
    void DemandsChanged() { demands_changed_ = true; }
    void NodeChanged(int node);
    // Lets go the arrays that only a solve's trials use and write whole before they read
    // them, each made again by the trial that needs it: what runs between solves (the
    // record, the water quality) then takes their room rather than adding to it.
    void LetScratchGo();

private:
    // One solve: the trials and the state checks between them.
    SolveOutcome SolveOnce(const SolverSettings& st);
    // Where the state checks ended without an answer that keeps every law (no balance, or
    // unsettled), the control valves (all of them where they are few, else those that changed
    // state in the solve) take each other state their law knows, fewest changes first, each
    // set solved with the valves held (the other links still checked), until one keeps every
    // law: its outcome replaces *out. Small sets on networks small enough only
    // (kStateSearchWork); where none keeps every law, the states and *out are as the solve
    // left them, solved again (with the valves held, but for a solve that found no balance).
    void SearchLawfulStates(const SolverSettings& st, SolveOutcome* out);
    bool valves_frozen_ = false;  // ValveStatus changes nothing (SearchLawfulStates)
    void Assemble();
    // Assemble's links and sums in the processor's lanes (lanes::Usable): the links' laws link
    // by link, then each junction's sums row by row (rows_), to the same values. False where
    // the factor is kept and a link's slope stops it.
    bool AssembleInLanes(bool matrix, bool fresh);
    bool lanes_ = false;
    lanes::Rows rows_;
    bool ordered_slots_ = true;  // lanes::LinkPass::ordered_slots
    // A link taken the general way, entered in this trial's lists: held_, leaky_, fixed_, and
    // the node an active pressure valve holds (big_).
    void ListLink(int k, const LinkRt& l);
    // Whether one of the links whose slopes last stopped trials from keeping the factor
    // stops this one too. They are looked at first: on most networks the same few links
    // (pumps, valves) do so trial after trial, and the trial is then known to need a new
    // factor before the rest is assembled (pipes and throttle valves off their slopes are
    // taken into the kept factor instead).
    bool SuspectOffSlope();
    // A short-way link off the kept factor's slope takes its own into the factor (updates_);
    // false past the limit of their work, when the trial is made again in full.
    bool OwnSlope(int k, char form);
    // The junctions' supplies into the right side, the pressure-driven ones as virtual
    // links (their conductances into the diagonal when `matrix`, else kept).
    void AssembleSupplies(bool matrix);
    // The nodes active pressure valves hold at their settings, by a weight on the diagonal.
    void HoldValveNodes();
    // The rows of the junctions cut off (their heads kept) and the datum of each zone that
    // balances by itself (held at its head by a weight).
    void HoldZoneRows();
    // The changes one trial made.
    struct TrialChange {
        double max_dh = 0, max_dq = 0, sum_dq = 0, sum_q = 0;
        double excess = 0;  // largest flow change beyond the relative accuracy of that flow
        // A pressure-driven junction's supply was taken back within 0 .. its demand, or its
        // state changed: the trial is not the last.
        bool supply_switched = false;
    };
    // One trial of the method: the heads solved from the links linearised at their flows,
    // then the flows from the heads. False when the system could not be solved.
    bool Iterate(TrialChange* change);
    // The factor made (or the last one kept) and the heads solved into rhs_; false when a
    // pivot is not positive.
    bool SolveHeads();
    // The solved heads taken into the model, with their largest change; false when one is
    // not finite.
    bool TakeHeads(TrialChange* change);
    // The flows of the links and the pressure-driven supplies from the heads, with their
    // changes; each link's flow before them kept in start_q_.
    void TakeFlows(TrialChange* change);
    // The start of a solve: the links the caller changed taken in, the factor kept when
    // nothing changed its matrix, the supplies, the checks numbered anew.
    void BeginSolve(const SolverSettings& st);
    // One state check of the control valves and, with `links`, of the other links and the
    // links at tanks (`force`: held links too); true when a link changed state or was kept
    // shut only for now (held_shut_). states_moved_: a link changed state.
    bool CheckStates(std::vector<std::string>* log, bool links, bool force);
    // The solve ends without a balance: the nodes the link that let by most stood between.
    void NoBalance(std::pair<int, int> ends, SolveOutcome* out);
    // The links left in a state their own rule forbids, into the outcome; a settled solve
    // with any is unsettled after all.
    void TellContradictions(const SolverSettings& st, SolveOutcome* out);
    // Whether every junction with water balances within qacc (m3/s) by the links' flows as
    // the results give them: an unsettled solve's last trial keeps that balance but for what
    // links let by beside their flows, which leaves a junction no balance.
    bool FlowsBalance(double qacc) const;
    // Whether an active sustaining valve of this trial passes on less than its shut
    // conductance lets by: what lies beyond it hangs on that trickle, and its heads run away.
    bool SustainingValveStarved() const;
    // Whether an active pressure breaker carries water back beyond the rounding of its flow.
    bool BreakerTurnedBack() const;
    bool states_moved_ = false;
    // The last trial's changes into the outcome.
    static void Take(const TrialChange& c, SolveOutcome* out);
    // The end of a solve that did not settle: the states its last heads ask and the flows
    // they give, no one-way link open against its flow, the heads within the sources'
    // range. False when the system could not be solved.
    bool EndUnsettled(const SolverSettings& st, bool changed_after_trial, TrialChange* change,
                      SolveOutcome* out);
    // Whether the iteration has settled after a trial, given the one before it when both
    // kept the same link states.
    static bool Settled(const TrialChange& c, const TrialChange* before, const SolverSettings& st);
    // A network at rest: no junction takes water and no head drives any across a link open,
    // the heads settled, but the flows' changes still sum to more than the flow accuracy.
    // What is left of the starting flows round its loops, which no head can tell (near no
    // flow, where a pipe's slope lies below its floor), shrinks by less each trial, its sum
    // over many links above that accuracy for hundreds of trials: every flow starts again
    // from nothing, where a network at rest stays (once a solve; true where it did).
    bool StartFromRest(const TrialChange& c, const SolverSettings& st);
    bool rest_started_ = false;
    // Whether every link's law holds at the flows and heads of the last trial: the head across
    // an open link is its loss at a flow within qacc (m3/s) of its own, within hacc (m); a
    // junction an active pressure valve holds stands within hacc of its setting. A shut link,
    // or one held at a flow of its own, has no head law. The flow test alone cannot tell: on a
    // nearly flat piece of a curve a large flow error moves the heads by millimetres. (A
    // nearly shut throttle valve, whose head moves by decimetres within the flow accuracy, is
    // judged by that accuracy.)
    bool LawsHold(double qacc, double hacc);
    // Where the first trial of this solve kept the factor, the next solve's first trial will
    // most likely keep it too, at the flows LawsHold judges: LawsHold then evaluates every
    // short-way link's law (no bound in its place) and leaves its right side for the kept
    // factor in its `c`, and the links whose slopes are off the kept ones in off_slope_, and
    // that trial's assembly takes them as they stand (laws_fresh_). Anything else that
    // assembles, or changes a link, first makes them stale.
    bool first_kept_ = false, laws_fresh_ = false;
    std::vector<int> off_slope_;
    // Whether every junction with water balances within qacc (m3/s): its links' flows as the
    // results give them (a shut link none), summed in balance_ by the last LawsHold, less its
    // supply. The method keeps that balance after every trial, but for what a trial then
    // takes back: a supply fixed or freed, the flows of active pressure valves that lag a
    // trial (kOff: the trials go on). Where a junction is off only by what links let by
    // beside the flows the results give (shut links, links held at a flow, the shut
    // conductance of active sustaining valves), no heads balance it (kLetBy); where only by
    // the rounding of flows made from heads far apart, no trial does (kRounding: the first
    // such junction and how far off it is into *worst_off).
    enum class Balance { kHolds, kLetBy, kRounding, kOff };
    Balance BalanceHolds(double qacc, std::pair<int, double>* worst_off = nullptr) const;
    // The flows made to balance every junction by changes that keep each link's law within
    // the accuracies, with balance_: true when they then all balance; else the flows are left
    // as they were.
    bool RoundOffFlows(double qacc, double hacc);
    // LawsHold, then BalanceHolds into *balance where the laws hold (the flows rounded off
    // where only their rounding is off), the balance summed in the diagonal's room.
    bool LawsAndBalance(const SolverSettings& st, SolveOutcome* out, Balance* balance);
    std::vector<std::pair<int, double>> rounded_;  // the links it changed, and by how much
    std::vector<double> balance_;
    // The largest flow a shut link, a link held at a flow of its own or an active sustaining
    // valve lets by beside that flow between junctions that are not cut off, at the present
    // heads; with `ends`, the nodes it lets that flow by from and to.
    double Trickle(std::pair<int, int>* ends = nullptr) const;
    // A link held at a flow of its own keeps a shut link's conductance, so that a zone behind
    // it is never without a head; what that lets by is measured from a head difference of its
    // own (fixed_from_, m, per link), not from nothing. Moves it to the present heads' for
    // each such link that lets by more than `most` (m3/s); true when any did.
    bool MeasureFixedFlowsFromHere(double most);
    std::vector<double> fixed_from_;  // empty until a link is first held at a flow
    // fixed_from_ of link k, made for every link at the first: every link held at a flow
    // (`special` 3, fixed_) has had its coefficients made by this.
    double FixedFrom(size_t k) {
        if (fixed_from_.empty()) fixed_from_.assign(m_->links.size(), 0.0);
        return fixed_from_[k];
    }
    void ResetSupply();
    bool ValveStatus(std::vector<std::string>* log, bool force = false);
    // ValveStatus's parts. Whether a check looks at the valve (`force`: held ones too); whether
    // a valve shut before a zone stays so (the zone asks nothing, leads nowhere, and the valve
    // has turned a few times); the first valves into and out of each zone (first_into_,
    // onward_, first_out_), the zones that wait for another's head (waiting_).
    bool LookedAt(const LinkRt& l, bool force) const;
    bool StaysShut(const LinkRt& l, char zone) const;
    void FirstValvesAtZones(bool force);
    void WaitForHigherZones(bool force);
    int FirstInto(size_t zone) const;
    // Whether the head beyond a pressure valve out of a zone cut off leaves it open.
    bool LetsOutOfZone(const LinkRt& l);
    // A breaker or pressure valve at a zone cut off, by the zones' rules: true when that
    // decided its state (or kept it), false when its own rule is to.
    bool BreakerAtZone(LinkRt& l);
    bool PressureValveAtZone(std::vector<std::string>* log, LinkRt& l, bool* changed);
    // What a check found so far: a state changed, the shut pressure valve that starts to
    // regulate in it (the one the heads call for most), a breaker that starts to break.
    struct ValveCheck {
        bool changed = false, breaking = false;
        int starting = -1;
        double starting_call = 0;
    };
    // The state a valve's own rule gives it taken, or held back for the end of the check.
    void TakeValveRule(std::vector<std::string>* log, LinkRt& l, LinkState to, ValveCheck* check);
    // The end of a check: the valves that open or start to regulate, as the check allows.
    bool TakeOpenings(std::vector<std::string>* log, bool force, ValveCheck check);
    // ValveStatus: the shut valves that open (into a zone that asks nothing: quiet_), and for
    // each zone cut off (ZoneOf) the head the valve that opens into it first gives it, and that
    // valve; the nodes the pressure valves that open from their settings in it held (released_).
    std::vector<std::pair<int, LinkState>> opening_, quiet_;
    std::vector<int> released_;
    std::vector<std::pair<double, int>> first_into_;
    std::vector<double> onward_;  // the head the first valve into each zone gives water it passes on
    std::vector<std::pair<double, int>> first_out_;  // the lowest head out of each zone, and its valve
    std::vector<char> waiting_;                      // zones that wait for the head another zone opened gives
    bool LinkStatus(std::vector<std::string>* log, bool force = false);
    bool TankStatus(std::vector<std::string>* log);
    // Whether a one-way link may open out of the zone cut off around the junction: the zone
    // gives water (its demands sum below zero; the link then carries it away), or, where
    // `giving_only` is false, it asks none and no one-way link into it can open (the link then
    // stands open at no flow); and no other link out of it was opened in this check.
    bool OpenOutOfZone(int node, bool giving_only);
    // Whether the zone cut off around the junction gives water: no one-way link may open into
    // it, since the water has no way out there either.
    bool GivingZone(int node) { return zone_open_[ZoneOf(node)] & kZoneGives; }
    // The zone's entry in zone_open_ for this check, found when the check first asks.
    size_t ZoneOf(int node);
    static constexpr char kZoneShut = 1, kZoneGives = 2, kZoneOpened = 4, kZoneAsks = 8, kZoneOnward = 16;
    // Zones are found anew from here on (after a state change, or for the end of a solve).
    void NewZoneCheck() {
        zone_base_ = zone_floods_;
        zone_open_.clear();
    }
    // Whether the shut link l could open into the cut-off junction `node` (it is shut by its
    // own rule only, and water reaches its other end: its start, unless it is a pressure
    // breaker, which passes water either way).
    bool Feeds(const LinkRt& l, int node) const;
    // Whether the pressure breaker l stands shut between a zone cut off and a node with water;
    // the zone's junction at its end into *zone.
    bool BreakerIntoZone(const LinkRt& l, int* zone) const;
    // Moves a link to the state a check found, noting the check that shut it.
    bool SetState(std::vector<std::string>* log, LinkRt& l, LinkState s);
    // Whether l may take state s: a link the check before this one shut opens only when
    // by_heads, its own rule at the heads solved since, opens it too. Otherwise it stays shut
    // and the solve is not yet settled.
    bool Reopens(const LinkRt& l, LinkState s, LinkState by_heads);
    // Shuts the open one-way links that carry water backwards; true when any was.
    bool ShutReversed(std::vector<std::string>* log);
    void Coefficients(LinkRt& l);
    // Whether Assemble takes the link by the short way (an open pipe or throttle valve
    // between junctions with water, without a forced flow), and how.
    char ShortWay(const LinkRt& l, bool closed) const;
    // Sets a junction's cut-off mark and the short way of its links.
    void MarkCutOff(int node, char cut);
    void RenewShortWays(int node);
    // The junctions cut off stand outside the system of heads (their links carry nothing):
    // each zone of them takes its head from the nodes with water around it, into x. So does
    // each zone that balances by itself, as a whole: its heads differ as its flows ask.
    void StandInHeads(double* x);
    // The zones of the junctions cut off (joined by open links) in zone_members_ and
    // zone_start_ (which ends with the count), each junction's reach_mark_ the zone's number
    // from the one returned on.
    int FindZones();
    // The end of a solve: each zone cut off at a head the laws of the links around it allow
    // where they can, written into the model's heads. The trials keep StandInHeads' (its
    // mean), on which the state checks were made to settle.
    void LawfulZoneHeads();
    void ShiftBalancingZones(double* x);
    // Zones cut off from every known head whose inflows and demands balance them by
    // themselves: their junctions, zone by zone (each zone's first at its start in
    // balancing_start_, which ends with the count). A zone's first junction is its datum,
    // held at its head by a weight: the zone's heads have no other reference.
    std::vector<int> balancing_, balancing_start_;
    // Finds them among the junctions the full search left without water (seen_ 0): the
    // junctions joined by open links to one that feeds water in, where one of them asks water
    // and no pressure valve stands open among them (its setting is a head, which a zone
    // without a reference cannot be held to).
    void FindBalancingZones();
    // Their junctions' supplies: the larger side of each zone's balance, its demands or its
    // inflows, taken down to the other, share alike (what cannot come, or cannot leave).
    void BalancingSupplies();
    bool Pdd(int n) const;
    // A pressure-driven junction's supply: free on its law (with steep walls outside 0 ..
    // its demand), or fixed at all of its demand or at nothing. A free supply that a trial
    // takes below nothing is fixed there at once (TakeFlows), one that a solve settles on the
    // wall above its demand is fixed at its demand then (FixSupplies); fixed, it stays so,
    // through the solves that follow too, while the law at its pressure agrees within the
    // flow accuracy, and is freed onto the law where it does not.
    static constexpr char kSupplyLaw = 0, kSupplyAll = 1, kSupplyNone = 2;
    double SupplyLaw(int n, double pressure) const;  // the law's supply at a pressure (m3/s)
    // The pressure a free supply q asks by its law, walls included. Below no supply the law
    // gets flatter (from a wall to a slope of nothing), a join where Newton's method can leap
    // from one side to the other for ever, as across a curve's (CurveStepOvershoots): where
    // a supply is left free below nothing.
    double SupplyLoss(int n, double q) const;
    // Fixes the free supplies that stand at a wall; true when any was.
    bool FixSupplies();
    // Per junction, made by the first solve with pressure-driven junctions (qpdd_p_, qpdd_c_
    // too).
    std::vector<char> supply_state_;
    // Per junction, its supply's changes of state in this solve: from a few on it stays free.
    std::vector<uint8_t> supply_flips_;
    std::vector<int> supply_flipped_;  // the junctions whose count is above 0
    double HeldFlow(const LinkRt& l, const double* h, bool linear) const;
    // HeldFlow's linear part as a row over the junctions: each coefficient added into the
    // factor's work array (ZeroWork) at the junction's factor index.
    void HeldRow(const LinkRt& l);
    // The heads into rhs_ with the flows of the active pressure valves in held_ that agree
    // with them, from the forward half of the heads in forward_ (made here unless
    // `forwarded`).
    void SolveHeld(bool forwarded);
    // The elimination-tree paths those flows need (need_set_, fed_sets_, row_sets_, the rows
    // of fed_matrix_), for the valves in held_, which become paths_held_.
    void HeldPaths();
    // The valves' matrix (I - B) into dense_ (its right side zero), and the fed flows'
    // forward halves into fed_values_.
    void HeldMatrix();

    HydraulicModel* m_ = nullptr;
    SparseLdl ldl_;
    std::vector<double> diag_, rhs_, qpdd_p_, qpdd_c_;
    // Junctions held at a head by an active valve (at the valve's setting): made by the
    // first trial with one.
    std::vector<char> big_;
    std::vector<int> held_;   // links of active pressure valves in this trial
    std::vector<int> leaky_;  // shut links, in this trial
    std::vector<int> fixed_;  // links held at a flow of their own, in this trial
    // Open links whose law is a curve of several pieces (rows, or segments between points),
    // in this trial. Where the trial's step takes one past a join at which its law gets
    // flatter, the line of the piece it started from no longer holds: on a curve whose
    // pieces alternate flat and steep the flow would leap from one side of the answer to
    // the other for ever. The method is Newton's on the network's content (the sum over the
    // links of the integral of each one's head loss over its flow, less the known heads'
    // share), convex where the curves fall with the flow; every link's step is then
    // shortened to where the content is least along it, found with the curves' own laws
    // and the other links' lines. Any other step is left whole.
    std::vector<int> curve_steps_;
    // The link's entry of curve_steps_ for this trial, when it is open and its curve has
    // several pieces.
    void NoteCurveLink(int k, const LinkRt& l);
    // Whether the heads just solved take one of those links onto a piece flatter than one it
    // passes, and past where the content is least along the step.
    bool CurveStepOvershoots();
    // The free pressure-driven supplies whose step passes no supply, in this trial.
    std::vector<int> supply_steps_;
    // The heads and supplies before the trial (TakeFlows keeps the flows, start_q_), and the
    // trial's step shortened.
    void KeepTrialStart();
    void ShortenStep();
    std::vector<double> start_q_;
    UnsetDoubles start_head_, start_supply_;
    bool shortened_ = false;  // the last trial's step was shortened
    // The last trial a solve may end unsettled with is traced (trace_): its start kept, the
    // junctions and links it moved most noted. A failed trial notes where the heads were
    // lost (the pivot that was not positive, the heads that are no number) and returns false.
    bool trace_ = false;
    std::vector<std::pair<int, double>> moved_nodes_, moved_links_;
    void NoteLargestMoves();
    bool NoteFailure(bool factor);
    // The end of a solve: what its trace noted into the outcome when it did not settle (or
    // `failed`, also marked), the trace ended.
    void Traced(SolveOutcome* out, bool failed);
    std::vector<double> dense_;
    // The valve flows' partial solves (their zero work array the factor's, ZeroWork):
    // forward half of the heads, the nodes whose heads they read, their tree paths, each fed
    // flow's tree paths and forward half, each valve row's tree paths; the paths for the
    // valves held in paths_held_.
    UnsetDoubles forward_;
    std::vector<int> need_, need_set_, paths_held_;
    std::vector<std::vector<int>> fed_sets_, row_sets_;
    std::vector<std::vector<double>> fed_values_;
    // The fed flows' forward halves as a matrix: a row (one value per valve) for each
    // junction they reach (factor numbering: fed_row_, -1 elsewhere; fed_rows_ those).
    std::vector<double> fed_matrix_;
    std::vector<int> fed_row_, fed_rows_;
    // The valves' matrix (I - B) and the fed flows' forward halves depend only on the factor
    // and the conductances it was made with: kept from the trial that made them while the
    // factor stays (factor_made_ counts the factors made and changed) and the same valves are
    // held, as in the trial that keeps the factor of the one before.
    std::vector<double> held_matrix_;
    std::vector<int> held_for_;
    uint64_t factor_made_ = 0, held_made_ = UINT64_MAX;
    std::vector<int> stack_;
    std::vector<char> seen_, closed_seen_;
    // For each incidence (HydraulicModel::inc_link), the node at the link's other end, or -1
    // where water cannot pass the link from this end (a one-way link's end).
    std::vector<int> inc_other_;
    // Links that shut between two junctions with water, and links that opened at a junction
    // without, since the last cut-off search.
    std::vector<int> shut_between_, opened_into_;
    // Whether water still finds a way round a link shut between two junctions with water (a
    // short search over the open links, from its start to its end and back where water can
    // pass it that way).
    bool PassesAround(int link);
    bool Reaches(int from, int to);
    // Whether water reaches the end of link k by open links other than k (true also where
    // the search gives up in a large network: the heads alone then decide).
    bool FedBesides(int k);
    // The cut-off junctions after links opened into zones cut off, and none shut: true when
    // any junction got water.
    bool GainWater();
    // The same after links shut between junctions with water, and none opened into a zone
    // cut off: 1 when any junction lost its water, 0 when none did, -1 when the zone to look
    // at is too large (the full search then decides).
    int LoseWater();
    // UpdateCutOff's search over every junction; true when the set cut off changed.
    bool FullSearch();
    // The junctions that feed water in (a negative demand), kept in inflows_, looked at when
    // the demands changed; true when they are others than before, and the cut-off search must
    // then be made anew (reseed_): unless water from a known head reaches them all, and
    // reached all those before.
    bool TakeInflows();
    bool demands_changed_ = true, reseed_ = false;
    std::vector<int> inflows_, inflow_reach_;
    // The full search's second half, where there are such junctions: the water they feed in
    // reaches junctions as water from a known head does, where it can leave. True when it
    // reached any that water from a known head does not (inflow_zones_).
    bool SpreadInflows();
    bool inflow_zones_ = false;
    // Marks for those searches: `count` new ones, the first returned.
    int NewMarks(int count);
    std::vector<int> reach_mark_, reach_queue_;
    int reach_id_ = 0;
    // ZoneOf: the zone search that last took in each junction, the searches of the present
    // state check (from zone_base_ + 1 on) and, for each of them, its kZone... flags: whether
    // its links out stay shut, whether it gives water, whether a link out of it was opened
    // already, whether its demands sum above zero, whether a shut link joins it to another
    // zone cut off that could pass on the water a link into it brings.
    std::vector<int> zone_mark_;
    std::vector<double> pass_best_;  // ZoneOf's heads of the junctions its water reaches onward
    std::vector<char> zone_open_;
    int zone_floods_ = 0, zone_base_ = 0;
    // Links that are open pipes (1; 3 for Hazen-Williams, 4 for Darcy-Weisbach, without a
    // local loss) or open throttle valves (2) without a forced flow, as of the last
    // UpdateCutOff, which runs at the start of a solve and after every state change.
    std::vector<char> open_pipe_;
    std::vector<int> cut_list_;  // the junctions cut off, as of the last UpdateCutOff
    // StandInHeads: the zones' junctions, zone by zone (each zone's first at its start),
    // and their heads.
    std::vector<int> zone_members_, zone_start_;
    std::vector<double> zone_head_;
    // Each link's form (closed, forced, state) and the ruled links' speed and setting as of
    // the last UpdateCutOff; links_same_: none had changed since the call before.
    std::vector<char> form_seen_;
    std::vector<double> ruled_seen_;
    bool links_same_ = false;
    std::vector<int> pdd_before_;  // pdd_nodes_ of the solve before
    // Links by the state check that concerns them: control valves (not throttle valves),
    // check valves, pumps and hydrants, links at tanks.
    std::vector<int> valves_, checked_, at_tanks_;
    std::vector<int> ruled_;       // valves, check valves, pumps and hydrants: speed and setting watched
    std::vector<int> stateful_;    // those with a state rule of their own (StateContradiction)
    std::vector<int> pdd_nodes_;   // junctions whose supply follows the pressure, in this solve
    bool keep_p_ = false;          // this trial keeps the factored matrix
    bool factor_current_ = false;  // the factor belongs to the present link states
    bool factor_kept_ = false;     // the last trial kept the factor of the one before
    bool restart_ = false;         // link states changed since the last trial
    double last_dq_ = 0, reuse_dq_ = 0;
    double rel_acc_ = 0;        // SolverSettings::relative of the solve
    double keep_mismatch_ = 0;  // largest relative slope change against the kept factor
    // The pipes and throttle valves whose own slopes this trial takes into the kept factor,
    // each with the conductance the factor holds for it.
    std::vector<std::pair<int, double>> updates_;
    int64_t update_work_ = 0, update_budget_ = 0;  // their work (SparseLdl::UpdateWork), its limit
    // A flow within this of zero (the flow accuracy) has no slope that stops a trial from
    // keeping the factor.
    double settled_flow_ = 0;
    // The links whose slopes last stopped trials keeping the factor, the oldest replaced.
    std::array<int, 8> suspects_{-1, -1, -1, -1, -1, -1, -1, -1};
    size_t next_suspect_ = 0;
    void Suspect(int link);
    bool searched_ = false;
    std::vector<int> outside_;  // links changed outside the solver since the last solve began
    std::vector<int> changed_;  // links the state checks changed since the last UpdateCutOff
    std::vector<int> flipped_;  // links whose flips count is above 0
    // The number of the present state check of control valves and of the other links, the
    // check that last shut each link, and whether the present check kept a link shut that
    // only a zone's stand-in would open.
    int valve_check_ = 0, link_check_ = 0;
    // Whether a pressure valve's setting lies above the highest head the sources can give in
    // the present solve: the highest known head (known_top_) and, where a setting is above
    // that, every running pump's lift at no flow on top (sources_top_); each found where a
    // setting first asks, NaN until then.
    double known_top_ = NAN, sources_top_ = NAN;
    bool AboveSources(double setting);
    std::vector<int> shut_check_;
    // Each link's state changes in this solve, the forced rounds' too (turned_: those above
    // 0). From kFreeTurns on a valve leaves a state only where that state breaks its law:
    // where several lawful answers stand open, valves in a row that each choose by the heads
    // the others give may take turns for ever.
    static constexpr uint8_t kFreeTurns = 2;
    std::vector<uint8_t> turns_;
    std::vector<int> turned_;
    bool Turned(const LinkRt& l) const;
    bool held_shut_ = false;
    int CheckOf(const LinkRt& l) const { return IsValve(l.kind) ? valve_check_ : link_check_; }
    void ClearFlips();
};

const char* LinkStateText(const HydraulicModel& m, const LinkRt& l);

// A solve's trials as the report tells them: "40 trials", and where the valves' states were
// searched ", and 310 more searching 9 sets of the valves' states".
std::string TrialsText(const SolveOutcome& o);

// Why the link's state breaks its own rule at the present heads and flows (a check valve
// open with reverse flow, a pressure valve open above its setting, a pump shut that could
// deliver the head, ...), or null when it does not. Tolerances in m and m3/s. `into_giving`:
// the link's end lies in a zone cut off that gives water, which no link may open into;
// `into_quiet`: in one that asks none, before which a valve may stand shut. `rest_from`,
// `rest_to`: that end lies in a zone cut off where water stands at rest, at a head the laws of
// the links around it allow (HydraulicSolver::LawfulZoneHeads): judged at that head. `asks_from`:
// the link's start lies in a zone cut off that asks water, which a breaker passes water back to.
const char* StateContradiction(const HydraulicModel& m, const LinkRt& l, double htol, double qtol,
                               bool into_giving = false, bool into_quiet = false, bool rest_from = false,
                               bool rest_to = false, bool asks_from = false);

// Whether control valve l keeps its law in the state it stands in at the heads and flow it has
// now: a breaker, a reducing or sustaining valve by its law; a kind its rules alone decide
// (a flow control, a throttle, a valve at a known head it would hold) always.
bool ValveKeepsItsLaw(const HydraulicModel& m, const LinkRt& l);

// Whether a link that passes water one way only carries it backwards while it stands open.
bool Reversed(const LinkRt& l);

// The highest head at which the shut link l, open, could bring water from the node at its end
// `from`, standing at head h, to its other end (-HUGE_VAL for none, HUGE_VAL without a bound).
double HeadPassedOn(const HydraulicModel& m, const LinkRt& l, int from, double h);

// The range of the heads of the network's own sources: from the lowest fixed head to the
// highest plus every running pump's shut-off head; no junction head lies above it. False
// when a junction feeds water in (a negative demand), which can raise a head past any source.
bool HeadRange(const HydraulicModel& m, double* lo, double* hi);

// What shut link l lets by through the conductance every shut link keeps, where the heads at
// both its ends lie within reach of the sources (HeadRange widened by kHeadDropAllowance, and
// below by as much again as it spans; lo and hi as HeadRange gives them, in_range its answer): then it is the
// known trickle of a link that passes nothing, no flow and no fault of the balance. 0 for any other link, or
// with heads beyond that reach (a zone that only shut links could balance).
double KnownLeak(const HydraulicModel& m, const LinkRt& l, bool in_range, double lo, double hi);

}  // namespace qorsim
