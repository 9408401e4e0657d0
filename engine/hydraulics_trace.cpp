// The hydraulic solver's account of a solve that did not settle or could not be solved: the
// junctions and links its last trial moved most, or where its heads were lost.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/hydraulics.h"

namespace qorsim {

namespace {
constexpr size_t kMostNamed = 3;

// The (at most kMostNamed) elements 0 .. count - 1 whose value(i) is largest in size, a
// value that is no number first, largest first; none whose value is 0.
template <class Value>
std::vector<std::pair<int, double>> Largest(int count, Value value) {
    std::vector<std::pair<int, double>> most;
    auto before = [](double a, double b) {
        return !std::isfinite(a) ? std::isfinite(b) : std::fabs(a) > std::fabs(b);
    };
    for (int i = 0; i < count; ++i) {
        const double v = value(i);
        if (v == 0 || (most.size() == kMostNamed && !before(v, most.back().second))) continue;
        if (most.size() == kMostNamed) most.pop_back();
        most.insert(
            std::find_if(most.begin(), most.end(), [&](const auto& e) { return before(v, e.second); }),
            {i, v});
    }
    return most;
}
}  // namespace

void HydraulicSolver::NoteLargestMoves() {
    const HydraulicModel& m = *m_;
    moved_nodes_ = Largest(
        m.nj, [&](int n) { return m.cut_off[size_t(n)] ? 0.0 : m.head[size_t(n)] - start_head_[size_t(n)]; });
    moved_links_ =
        Largest(int(m.links.size()), [&](int k) { return m.links[size_t(k)].q - start_q_[size_t(k)]; });
}

bool HydraulicSolver::NoteFailure(bool factor) {
    const HydraulicModel& m = *m_;
    moved_nodes_.clear();
    if (factor && ldl_.FailedUnknown() >= 0) moved_nodes_.push_back({ldl_.FailedUnknown(), NAN});
    if (!factor)
        moved_nodes_ = Largest(m.nj, [&](int n) { return std::isfinite(m.head[size_t(n)]) ? 0.0 : NAN; });
    moved_links_ = Largest(int(m.links.size()), [&](int k) {
        const LinkRt& l = m.links[size_t(k)];
        return m.Closed(l) ? 0.0 : l.q;
    });
    return false;
}

void HydraulicSolver::Traced(SolveOutcome* out, bool failed) {
    out->failed = out->failed || failed;
    if (out->failed || (!out->converged && !out->no_balance)) {
        out->moved_nodes = moved_nodes_;
        out->moved_links = moved_links_;
    }
    trace_ = false;
    moved_nodes_.clear();
    moved_links_.clear();
}

}  // namespace qorsim
