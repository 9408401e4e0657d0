#pragma once
// Water quality by moving segments: each pipe holds a queue of water parcels (volume and
// value) that advance with the flow, so a front keeps its shape however long the pipe.
// Nodes mix their inflows completely, storage tanks mix their content completely, and
// fixed-head reservoirs deliver their own value. The value is a concentration (chemical,
// mg/l) with a first-order bulk reaction towards an optional limiting concentration and a
// wall reaction limited by mass transfer; the age of the water (hours); or the share of the
// water that came from one node (trace, %).
//
// Flows are constant over a hydraulic interval; the model advances through it in quality
// steps. Reactions are linear in the value, so each pipe keeps one affine map from stored
// to actual values and a step's reaction costs one update per pipe, not per segment; only
// a bulk reaction towards a limiting concentration, which stops at the limit, reacts
// parcel by parcel.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/hydraulics.h"
#include "engine/network.h"
#include "engine/report.h"
#include "engine/settings.h"

namespace qorsim {

// Where a chemical's mass went over the run (concentration x volume: g for mg/l and m3).
struct QualityBalance {
    double initial = 0;  // in pipes and storage tanks at the start
    double in = 0;       // from reservoirs, external inflows and sources
    double out = 0;      // by demands and into reservoirs
    double reacted = 0;  // lost by reactions (negative when reactions produce)
    double stored = 0;   // in pipes and storage tanks now
    // The share of the mass that the terms do not account for.
    double RelativeError() const;
};

// In a run with water quality, the size (bytes) from which an array that only one stage of a
// step uses (the solve, the record, the hydraulics file's state, a quality interval) goes when
// the stage ends, to be made again by the next step: 64 kB. A small network's steps are many
// and short, and making its arrays again would cost more than their room saves.
size_t LetGoBytes();
void SetLetGoBytes(size_t bytes);

class QualityModel {
public:
    QualityModel(const EngineSettings& settings, Report* report);

    // Checks the description and sets the initial values; false on an input error (in the
    // report). `storage` tells for each tank whether its volume varies. The model keeps what
    // it needs of the network: the network need not outlive this call.
    bool Prepare(const Network& net, const std::vector<char>& storage);

    // Moves the water from t0 to t1 with the link flows of `hyd`, constant over the
    // interval; `volumes` are the storage tanks' volumes at t0 (m3). The model takes each
    // node's links (BuildIncidence) from `hyd`.
    void Advance(const HydraulicModel& hyd, const std::vector<double>& volumes, int64_t t0, int64_t t1);

    // The value at a node: the water leaving a junction or reservoir, a tank's content.
    double NodeValue(int n) const;
    const QualityBalance& Balance() const { return balance_; }
    int64_t Step() const { return step_; }
    // Segments held in all pipes.
    size_t Segments() const;
    // The lowest and highest value of the water in link k (the first above the second when
    // it holds none).
    std::pair<double, double> PipeRange(size_t k) const;
    // A report line on the analysis and its settings.
    const std::string& Description() const { return description_; }
    // What an external inflow brings in an analysis of `kind` (0 to 3): the initial value
    // of a node is only its state at the start.
    static std::string InflowText(int kind);
    // A report line on where a chemical's mass went; empty for age and trace.
    std::string BalanceText() const;

private:
    // A parcel in single precision: its volume and value are far finer than the merge
    // tolerance and the reported digits, and half the size lets a network's parcels fit in
    // the memory its hydraulics take.
    struct Seg {
        float v, s;  // volume (m3), stored value: actual = map s (a chemical) or s + map (age)
    };
    // Parcels in a ring: taken at the front, added at the back without moving the rest. It holds little more
    // room than parcels, growing and shrinking with them.
    class Ring {
    public:
        size_t size() const { return n_; }
        bool empty() const { return n_ == 0; }
        Seg& front() { return buf_[head_]; }
        const Seg& front() const { return buf_[head_]; }
        Seg& back() { return buf_[Wrap(head_ + n_ - 1)]; }
        const Seg& back() const { return buf_[Wrap(head_ + n_ - 1)]; }
        Seg& operator[](size_t i) { return buf_[Wrap(head_ + uint32_t(i))]; }
        const Seg& operator[](size_t i) const { return buf_[Wrap(head_ + uint32_t(i))]; }
        void clear() { head_ = n_ = 0; }
        void pop_front() {
            head_ = Wrap(head_ + 1);
            if (--n_ == 0) head_ = 0;
        }
        // Gives room back once much of it is unused.
        void Fit() {
            if (n_ == 0 && cap_ > 0) {
                buf_.reset();
                cap_ = head_ = 0;
            } else if (cap_ > n_ + std::max(3, n_ / 8)) {
                Resize(size_t(n_) + 2);
            }
        }
        // `most`: the most parcels the ring will ever hold, so that it need not grow past it.
        void push_back(const Seg& s, size_t most) {
            if (n_ == cap_) Grow(most);
            buf_[Wrap(head_ + n_)] = s;
            ++n_;
        }
        void Reverse();

    private:
        uint32_t Wrap(uint32_t i) const { return i >= cap_ ? i - cap_ : i; }
        void Grow(size_t most);
        void Resize(size_t cap);
        std::unique_ptr<Seg[]> buf_;
        uint16_t cap_ = 0, head_ = 0, n_ = 0;
    };
    // A pipe's parcels from the downstream end to the upstream end. The two ends, where
    // water leaves and enters at every step, are held in place, so that a step reads the
    // pipe's record and in most steps nothing else; the parcels between them in a ring.
    class Parcels {
    public:
        size_t size() const { return n_; }
        bool empty() const { return n_ == 0; }
        Seg& front() { return first_; }
        const Seg& front() const { return first_; }
        Seg& back() { return n_ > 1 ? last_ : first_; }
        const Seg& back() const { return n_ > 1 ? last_ : first_; }
        Seg& operator[](size_t i) { return i == 0 ? first_ : i + 1 == n_ ? last_ : mid_[i - 1]; }
        const Seg& operator[](size_t i) const { return i == 0 ? first_ : i + 1 == n_ ? last_ : mid_[i - 1]; }
        void clear() { n_ = 0, mid_.clear(); }
        void pop_front() {
            if (n_ > 2) {
                first_ = mid_.front();
                mid_.pop_front();
            } else if (n_ == 2) {
                first_ = last_;
            }
            --n_;
        }
        void push_back(const Seg& s, size_t most) {
            if (n_ == 0) {
                first_ = s;
            } else {
                if (n_ > 1) mid_.push_back(last_, most > 2 ? most - 2 : 1);
                last_ = s;
            }
            ++n_;
        }
        void Assign(const std::vector<Seg>& segs, size_t most);
        void Reverse();
        void Fit() { mid_.Fit(); }

    private:
        [[no_unique_address]] Ring mid_;  // the count below sits in its padding
        uint16_t n_ = 0;
        Seg first_{0, 0}, last_{0, 0};
    };
    // A network holds one for each link, and a step reads each pipe water flows through;
    // the pipe's way, whether it reacts and what it owes are bits of its link's Flow.
    struct Pipe {
        Parcels segs;
        // Stored -> actual value: a chemical's reactions scale every parcel alike, age adds
        // to every parcel alike (trace: neither).
        double map = 1;
        double sum_vs = 0;  // of the stored values times volumes; the volume held is the pipe's - OwedOf
    };
    static_assert(sizeof(Pipe) <= 48);
    static constexpr uint16_t kOwnMap = 0xffff;
    struct Ends {
        int from, to;
    };
    // A step's plan for an interval (plan_): for each node in the flow order a head, the
    // node's index and whether it has a source, then the links water enters it by and those
    // it leaves it by, each as the link's index and how the water passes: through the pipe's
    // parcels or at once, and whether the pipe reacts for the step here (the first of its two
    // nodes in the order takes it). A closing head ends the plan. Indexes fill the bits
    // above kStepShift.
    static constexpr uint32_t kStepHead = 1, kStepOut = 2, kStepSource = 2, kStepParcels = 4, kStepReacts = 8;
    static constexpr int kStepShift = 4;
    static constexpr size_t kMostPlanned = size_t(1) << (32 - kStepShift);  // nodes and links

    // Link k in this interval: the way water runs in it, whether water passes it at once;
    // whether it holds water (a pipe). Its pipe's own state: its downstream end is the link's
    // start node (else its end node); its map over a quality step or g_ is not the identity;
    // it owes water drawn ahead of its inflow (a loop of flows; owing_).
    enum Flow : uint8_t {
        kForward = 1,
        kBackward = 2,
        kInstant = 4,
        kHasVolume = 8,
        kDirBack = 16,
        kReacts = 32,
        kOwes = 64
    };
    static constexpr uint8_t kWayBits = kForward | kBackward | kInstant | kHasVolume;
    int DirOf(size_t k) const { return flows_[k] & kDirBack ? -1 : 1; }
    float OwedOf(size_t k) const { return flows_[k] & kOwes ? *Owing(k) : 0.0f; }
    float* Owing(size_t k) const;  // the volume pipe k owes, once it owes
    float& Owe(size_t k);          // the same, made when missing
    void Paid(size_t k);
    int WayOf(size_t k) const { return (flows_[k] & kForward) - ((flows_[k] & kBackward) >> 1); }
    bool HasVolume(size_t k) const { return flows_[k] & kHasVolume; }
    float VolumeOf(size_t k) const { return volume_[k]; }  // m3
    // Prepare's parts: the quality step, the segment limit and the trace node; the sources
    // and their patterns; each link's ends, volume and reactions; the nodes' and the `nt`
    // tanks' values at the start and the tanks' reactions.
    void PrepareSteps(const Quality& q);
    void PrepareSources(const Network& net);
    void PreparePipes(const Network& net);
    void PrepareValues(const Quality& q, size_t nt);
    void Start();  // first fill of the pipes, oriented by the first flows
    void SetInterval(const HydraulicModel& hyd, const std::vector<double>& volumes, double dt);
    double Rate(size_t k, double q, double sc, double cbrt_sc);  // a chemical's, per s
    void ReactStill(double dt);  // the pipes no water flows through, and the tanks
    // The work of a step for each node and pipe, for the analysis and its reactions as Mode
    // tells (ModeOf): made for each, so that a step asks nothing the run fixes.
    // kOwnMode: each pipe its own map; kOneMapMode: all pipes the one shared map.
    // kSettleMode: the walks of a loop settling (SettleLoops), which join water to a pipe's
    // last parcel as the first of them did. With Mode & 3 the kind (1 to 3).
    enum : int { kLimitedMode = 4, kOwnMode = 8, kOneMapMode = 16, kSettleMode = 32 };
    int ModeOf() const {
        if (kind_ != 1) return kind_;
        return 1 | (has_limit_ ? kLimitedMode : 0) |
               (own_maps_            ? kOwnMode
                : bulks_.size() <= 1 ? kOneMapMode
                                     : 0);
    }
    // Calls f with ModeOf() as a compile-time constant (std::integral_constant).
    template <class F>
    void WithMode(F&& f) const {
        switch (ModeOf()) {
            case 1:
                return f(std::integral_constant<int, 1>{});
            case 1 | kLimitedMode:
                return f(std::integral_constant<int, 1 | kLimitedMode>{});
            case 1 | kOneMapMode:
                return f(std::integral_constant<int, 1 | kOneMapMode>{});
            case 1 | kLimitedMode | kOneMapMode:
                return f(std::integral_constant<int, 1 | kLimitedMode | kOneMapMode>{});
            case 1 | kOwnMode:
                return f(std::integral_constant<int, 1 | kOwnMode>{});
            case 1 | kLimitedMode | kOwnMode:
                return f(std::integral_constant<int, 1 | kLimitedMode | kOwnMode>{});
            case 2:
                return f(std::integral_constant<int, 2>{});
            default:
                return f(std::integral_constant<int, 3>{});
        }
    }
    template <int Mode>
    void ReactPipe(Pipe& p, size_t k, double dt);
    template <int Mode>
    void ReactStandingPipes(double dt);
    // A step's transport: each node in the flow order draws from the links water enters it
    // by, mixes, and fills the links water leaves it by.
    void Transport(int64_t t, double dt);
    template <int Mode>
    void Move(int64_t t, double dt);
    template <int Mode>
    void Walk(const uint32_t* step, const uint32_t* end, int64_t t, double dt);
    // A loop of flows whose water comes round within a step: the part of the plan from the
    // first node drawing water ahead of its inflow to the last node that gives it, walked
    // again until the values that water was drawn at are those it is given at.
    bool Ahead();  // makes givers_
    template <int Mode>
    void SettleLoops(int64_t t, double dt);
    template <int Mode>
    void WalkLoops(const std::vector<double>& values, int64_t t, double dt, std::vector<double>* misses);
    // The walks of a loop settling: the first walk's values drawn ahead and misses (f), the
    // closest walk yet, how many walks were taken.
    struct LoopWalks {
        static constexpr double kSettled = 1e-7;  // of the values: single precision holds 6e-8
        static constexpr int kMostWalks = 24;
        LoopWalks(const std::vector<double>& u, const std::vector<double>& f) : first(f), best(u) {
            Took(u, f);
            count = 0;
        }
        std::vector<double> first, best;
        double least = HUGE_VAL, least_scale = 0;
        int count = 0;
        bool last_best = true;
        bool Took(const std::vector<double>& u, const std::vector<double>& f);  // true once settled
        bool Settled() const { return least <= kSettled * least_scale; }
        bool Done() const { return Settled() || count >= kMostWalks + int(best.size()); }
        bool LastBest() const { return last_best; }
    };
    template <typename WalkFn>
    void SettleOne(LoopWalks& walks, const WalkFn& walk);
    template <typename WalkFn>
    void SettleSeveral(LoopWalks& walks, const WalkFn& walk);
    void KeepLoops();
    void RestoreLoops();
    template <int Mode>
    const uint32_t* Draw(const uint32_t* step, double dt, double* v_in, double* m_in);
    template <int Mode>
    double JunctionValue(int n, double v_in, double m_in, double src, const uint32_t* outs, double dt,
                         bool* reacted);
    double TankValue(int n, double v_in, double m_in, double src, double v_out, int64_t t);
    template <int Mode>
    const uint32_t* Fill(const uint32_t* outs, double value, double dt, bool reacted);
    template <int Mode>
    void ReactOutflows(const uint32_t* outs, double dt);
    // Of the node's incidence entries first to last: the water that leaves it by links.
    double OutVolume(const uint32_t* outs) const;
    // Link k's ends, from the hydraulic model of the interval.
    Ends EndsOf(size_t k) const {
        const LinkRt& l = hyd_->links[k];
        return {l.from, l.to};
    }
    double UpstreamValue(size_t k) const {
        const Ends l = EndsOf(k);
        return value_[size_t(WayOf(k) > 0 ? l.from : l.to)];
    }
    double StandingValue(int n) const;
    // Makes the plan anew where a link's way changed: FlowOrder's parts count each node's
    // inflows (the pipes water stands in to standing_) and plan one node's block.
    void FlowOrder();
    struct Planning;
    size_t CountInflows(int* indegree);
    uint32_t* PlanNode(int n, Planning& at, uint32_t* plan);
    template <int Mode>
    double Pull(Pipe& p, double volume, double* taken);
    template <int Mode>
    void Push(Pipe& p, double volume, double value);
    double MergeTolerance(const Network& net) const;
    void PrepareBounds(const Network& net);
    double MixTank(size_t tank, double v_in, double m_in, double v_out);
    void Reduce(Pipe& p);
    void Renormalise(Pipe& p);
    double Actual(const Pipe& p, double s) const { return kind_ == 2 ? s + p.map : p.map * s; }
    double PipeMass(const Pipe& p, size_t k) const {
        return kind_ == 2 ? p.sum_vs + p.map * (double(VolumeOf(k)) - OwedOf(k)) : p.map * p.sum_vs;
    }
    double ReservoirValue(int n, int64_t t) const;
    double SourceValue(int n, int64_t t) const;  // < -1e30 when the node has no source
    int SourceOf(int n) const;                   // index into the sources, or -1
    double Multiplier(int source, int64_t t) const;
    double StoredMass() const;
    std::string MakeDescription(const Network& net) const;

    EngineSettings st_;
    Report* report_;
    int kind_ = 0, nn_ = 0, nj_ = 0, trace_ = -1;
    int64_t step_ = 300, min_travel_ = 0, now_ = 0;
    int limit_ = 100;
    double limiting_ = -99;
    double g_ = 0;    // age's increase over a quality step, the same in every pipe
    double tol_ = 0;  // water this close to a pipe's last parcel joins it
    bool has_limit_ = false, started_ = false;
    std::vector<char> storage_;
    double nu_ = 1.31e-6, diffusivity_ = 1.21e-9;  // m2/s
    int64_t pattern_step_ = 3600;                  // s
    std::string description_;
    // The hydraulics of the interval being advanced: each node's links.
    const HydraulicModel* hyd_ = nullptr;
    std::vector<double> initial_;       // per node, until the pipes' first fill
    std::vector<double> tank_initial_;  // per reservoir and tank
    // A chemical's reactions (per s) and its maps over a quality step (C' = e C). The pipes
    // share them, one for each bulk coefficient (bulks_, e_maps_), unless some pipe has a
    // wall reaction, whose map follows its flow (own_maps_): then each pipe has its bulk
    // coefficient, its wall coefficient (m/s) and its own map (bulk_, wall_kw_, e_own_),
    // and towards a limit its wall's first-order rate with this interval's flow
    // (wall_rate_). With a limiting concentration the bulk reaction acts towards it.
    std::vector<float> bulks_, bulk_, wall_kw_, wall_rate_;
    std::vector<std::pair<double, double>> wall_size_;  // with a wall reaction: diameter, length (m)
    std::vector<double> e_maps_, e_own_;
    std::vector<uint16_t> e_at_;  // with several shared maps: each pipe's entry in them
    bool own_maps_ = false;
    std::vector<QualitySource> sources_;
    std::vector<std::pair<int, int>> source_at_;  // a chemical: (node, index into the sources), by node
    std::vector<std::vector<double>> patterns_;   // the sources' concentration patterns
    std::vector<int> pat_;                        // per source: index into the patterns, or -1
    std::vector<Pipe> pipes_;                     // per link; links without volume stay empty
    // Per link (m3); 0: a link without volume. Let go after the first fill when unread.
    std::vector<float> volume_;
    std::vector<std::pair<uint32_t, float>> owing_;  // (link, volume owed), by link: a few
    // What the steps of an interval read, made by SetInterval, let go after the interval
    // where it is large: per link the water it passes in a quality step (m3), then per
    // junction the water consumers draw in a step (m3, < 0 an inflow).
    std::vector<double> steps_;
    double* vol_ = nullptr;
    double* drawn_ = nullptr;
    std::vector<double> value_;  // per node: the value of its outflow
    std::vector<double> tank_v_, tank_c_, tank_alpha_, tank_beta_;
    std::vector<double> tank_limited_;  // bulk coefficient (per s) towards the limit, or 0
    // The plan of a step (kStepHead) and the pipes with water standing in them: remade when a
    // link's way changes.
    std::vector<uint8_t> flows_;         // per link: Flow
    std::vector<uint32_t> plan_, outs_;  // outs_: a node's outflows while it is planned
    std::vector<int> standing_;
    size_t planned_ = 0;  // the incidence entries of the hydraulic model planned for
    // The links drawn before their upstream node in the plan, the plan's part that a loop of
    // flows spans (offsets) and the pipes it reads or fills.
    std::vector<uint32_t> ahead_, loop_pipes_;
    size_t loop_from_ = 0, loop_to_ = 0;
    // In a step: the nodes water is drawn ahead of; while the loops settle, whether this is
    // the first walk, and the state where the loops' part starts.
    std::vector<uint32_t> givers_;
    bool settling_ = false;
    // What no value of the run leaves: the sources', the initial and outside water's values,
    // widened where reactions or the clock carry values on. Water drawn ahead is held to it.
    double least_value_ = -HUGE_VAL, most_value_ = HUGE_VAL;
    std::vector<char> joins_;  // whether each push of the first walk joined the last parcel
    size_t join_next_ = 0;
    std::vector<Seg> kept_segs_;
    std::vector<uint32_t> kept_counts_;
    std::vector<double> kept_;  // the pipes' maps and sums, the nodes' values, the tanks
    std::vector<std::pair<uint32_t, float>> kept_owing_;
    QualityBalance kept_balance_;
    bool order_stale_ = true;
    std::vector<Seg> scratch_, merged_;
    std::vector<size_t> pick_;
    std::vector<char> join_;
    QualityBalance balance_;
};

}  // namespace qorsim
