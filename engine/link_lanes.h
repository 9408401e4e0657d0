#pragma once
// The solver's passes over its links four at a time in AVX2's lanes, where the processor has
// them (packed::avx2): the short-way links' laws (open pipes and throttle valves between
// junctions with water: link_laws::ShortForm), and each junction's sums of its links into the
// matrix's diagonal and the right side. Each lane takes the same operations in the same order
// as the scalar code, and each junction's sums are made in the order of its links: the values
// are the same to the bit.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qorsim {
struct LinkRt;
class HydraulicModel;
}  // namespace qorsim

namespace qorsim::lanes {

// Whether the lanes serve a model of nl links on this processor.
bool Usable(size_t nl);

// What the assembly hands to the runs of short-way links.
struct LinkPass {
    LinkRt* links = nullptr;
    const char* forms = nullptr;  // each link's short way (HydraulicSolver::open_pipe_), 0 for none
    size_t nl = 0;
    // The conductances made anew: p and c, and each link's p taken from its slot of `off`.
    // Else the factor's are kept, and only c is made.
    bool matrix = true;
    double* off = nullptr;
    double settled = 0;  // flows within this of zero compare no slope
    // Whether some slot sums three links or more, whose sum depends on the order they are
    // taken in: then the links' order. (Two from a cleared slot give the same either way.)
    bool ordered_slots = true;
};
// The laws of the short-way links from k on, as far as they go (a link without a short way,
// or the end); returns the first link left. Where the factor is kept, a run also ends at a
// link whose slope is off the kept one by more than link_laws::kKeepMismatch: its c is made
// then, and *off_slope set.
size_t LinkRun(const LinkPass& pass, size_t k, bool* off_slope);

// What LawsHold hands to its runs where it makes every short-way law for the kept factor.
struct LawPass {
    LinkRt* links = nullptr;
    const char* forms = nullptr;
    size_t nl = 0;
    const double* head = nullptr;
    double* net = nullptr;  // the nodes' net inflows, summed on the way
    std::vector<int>* off_slope = nullptr;
    double settled = 0, qacc = 0, hacc = 0;
};
// The first link from k on without a short way (forms[k] 0), or nl: sixteen a step.
size_t ShortWayEnd(const char* forms, size_t k, size_t nl);

// LawsHold's work on the short-way links from k on, as far as they go: each one's flow into
// its nodes' net inflows, its law made for the kept factor (its c, and the link entered in
// off_slope where its slope is off the kept one by more than link_laws::kKeepMismatch), and the
// law checked: the head across it within hacc of its loss at a flow within qacc. Returns the
// first link left, or the one whose law does not hold, with *failed set.
size_t LawRun(const LawPass& pass, size_t k, bool* failed);

// The links' new flows from the heads, each one's flow before kept in `before` (LawsHold,
// the curves' step, the trace), and their changes counted as TakeFlows counts them: the
// largest, the sums, and the largest beyond `rel` of the flow. The sums in two lanes, every
// other link in each, in the links' order (a running sum waits on the one before it: one lane
// would leave the loop waiting); `in_lanes` (Usable) four links a step where none of them is
// shut or held at a flow of its own, the sums still pair by pair.
struct FlowChanges {
    double dq, sum_dq, sum_q, excess;
};
FlowChanges LinkFlows(LinkRt* links, size_t nl, const double* head, double rel, double* before,
                      const double* forced_q, bool in_lanes);

// The links at each junction, four junctions side by side, for the sums of each trial.
class Rows {
public:
    // For the model's links and incidence (HydraulicModel::BuildIncidence).
    void Build(const HydraulicModel& m);
    // Each junction's links' conductances p (with `matrix`) into its diagonal, and their c and,
    // from a link to a known head, p times that head into its right side, as the assembly
    // sums them: link by link in the links' order, the c of a link that leaves the junction
    // taken off.
    void Sum(const HydraulicModel& m, bool matrix, double* diag, double* rhs) const;

    // Per four junctions: the steps of their entries, or kOneByOne where they are summed one
    // by one (a link to a known head, a link from a junction to itself, very many links).
    static constexpr uint8_t kOneByOne = 255;

private:
    std::vector<uint8_t> steps_;
    // Four a step, a junction's lane each: twice the link's place in doubles from the first
    // link, plus 1 where it leaves the junction; -2 past a junction's links.
    std::vector<int> entries_;
};

}  // namespace qorsim::lanes
