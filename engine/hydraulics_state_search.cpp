// A search over the states of the control valves, where the hydraulic solver's state checks
// end without an answer that keeps every law: valves in a row that each choose by the heads
// the others give can take turns for ever, or settle where a law breaks.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/hydraulics.h"

namespace qorsim {

namespace {
// Sets of at most this many valves are searched, and only while the sets' count times the
// network's nodes stays within kStateSearchWork: a search is some solves of the network for
// each set, and it runs only where a solve found no answer.
constexpr size_t kMostSearched = 8;
constexpr double kStateSearchWork = 2e6;

// The states a control valve's law knows: a pressure valve holds no reservoir's or tank's
// head.
std::vector<LinkState> StatesOf(const HydraulicModel& m, const LinkRt& l) {
    if (l.kind == LinkKind::kFcv || (l.kind == LinkKind::kPbv && !(l.setting > 0)))
        return {LinkState::kOpen, LinkState::kActive};
    if ((l.kind == LinkKind::kPrv && m.Fixed(l.to)) || (l.kind == LinkKind::kPsv && m.Fixed(l.from)))
        return {LinkState::kOpen, LinkState::kClosed};
    return {LinkState::kOpen, LinkState::kActive, LinkState::kClosed};
}

// Whether every junction with water stands within the head the sources and pumps can give,
// to within htol (m); true where a junction feeds water in, which leaves no such bound.
bool WithinSources(const HydraulicModel& m, double htol) {
    double lo, hi;
    if (!HeadRange(m, &lo, &hi)) return true;
    for (int n = 0; n < m.nj; ++n)
        if (!m.CutOff(n) && !m.isolated[size_t(n)] && m.head[size_t(n)] > hi + htol) return false;
    return true;
}
}  // namespace

void HydraulicSolver::SearchLawfulStates(const SolverSettings& st, SolveOutcome* out) {
    HydraulicModel& m = *m_;
    // The network's control valves where they are few, else those whose states the solve
    // changed (a valve the checks never turned may be the one whose state breaks a law: one
    // that held its node all along while the water it held has no way in), and the states
    // they ended in.
    std::vector<int> valves;
    auto searched = [&](const std::vector<int>& from) {
        valves.clear();
        for (const int k : from)
            if (IsValve(m.links[size_t(k)].kind) && m.links[size_t(k)].kind != LinkKind::kTcv &&
                LookedAt(m.links[size_t(k)], true))
                valves.push_back(k);
    };
    searched(valves_);
    if (valves.size() > kMostSearched) searched(turned_);
    if (valves.empty() || valves.size() > kMostSearched) return;
    std::sort(valves.begin(), valves.end());
    std::vector<LinkState> ended;
    std::vector<std::vector<LinkState>> choices;
    double sets = 1;
    for (const int k : valves) {
        ended.push_back(m.links[size_t(k)].state);
        choices.push_back(StatesOf(m, m.links[size_t(k)]));
        sets *= double(choices.back().size());
    }
    if (sets * double(m.nn) > kStateSearchWork) return;
    auto take = [&](const std::vector<LinkState>& states) {
        for (size_t i = 0; i < valves.size(); ++i) {
            LinkRt& l = m.links[size_t(valves[i])];
            if (l.state == states[i]) continue;
            l.state = states[i];
            changed_.push_back(valves[i]);
            LinkChanged(valves[i]);
        }
    };
    valves_frozen_ = true;
    const int trials_before = out->iterations;
    int trials = 0, tried_sets = 0;
    // Each set of states, by the count of valves it changes from where the solve ended: first
    // those states themselves, held (the checks may have ended there still turning other
    // valves, or turning these back and forth, where held they balance).
    std::vector<size_t> pick(valves.size(), 0);
    std::vector<LinkState> states(valves.size());
    bool found = false;
    for (size_t changes = 0; changes <= valves.size() && !found; ++changes) {
        std::fill(pick.begin(), pick.end(), 0);
        for (bool more = true; more && !found;) {
            size_t differ = 0;
            for (size_t i = 0; i < valves.size(); ++i) {
                states[i] = choices[i][pick[i]];
                differ += states[i] != ended[i];
            }
            if (differ == changes) {
                take(states);
                SolveOutcome tried = SolveOnce(st);
                trials += tried.iterations;
                ++tried_sets;
                // A balance in which a searched valve breaks its law is no answer; nor one with
                // water above every head the sources give (a breaker held at no flow holds its
                // drop over a dead end that no water reaches so).
                const bool lawful = std::all_of(valves.begin(), valves.end(), [&](int k) {
                    return ValveKeepsItsLaw(m, m.links[size_t(k)]);
                }) && WithinSources(m, st.hacc);
                if (tried.converged && lawful) {
                    found = true;
                    std::vector<std::string> turned;
                    for (size_t i = 0; i < valves.size(); ++i)
                        if (states[i] != ended[i])
                            turned.push_back(m.link_names[size_t(valves[i])] + " held " +
                                             LinkStateText(m, m.links[size_t(valves[i])]) +
                                             " (the states the checks took in turn keep no law)");
                    tried.changes.insert(tried.changes.begin(), out->changes.begin(), out->changes.end());
                    tried.changes.insert(tried.changes.end(), turned.begin(), turned.end());
                    *out = std::move(tried);
                }
            }
            size_t i = 0;
            while (i < pick.size() && ++pick[i] == choices[i].size()) pick[i++] = 0;
            more = i < pick.size();
        }
    }
    if (!found) {
        // As the solve left them, solved again: the heads and flows those states give, and its
        // outcome; with the valves held, but where the solve found no balance, by the checks
        // again (held, the heads would run where no balance lets them).
        take(ended);
        valves_frozen_ = !out->no_balance;
        SolveOutcome again = SolveOnce(st);
        again.changes.insert(again.changes.begin(), out->changes.begin(), out->changes.end());
        trials += again.iterations;
        *out = std::move(again);
    }
    // The solve's own trials, which the trial limit bounds, and the search's apart: each set
    // is solved within that limit, and the sets are as many as the valves' states make.
    out->iterations = trials_before;
    out->search_sets = tried_sets;
    out->search_trials = trials;
    valves_frozen_ = false;
}

std::string TrialsText(const SolveOutcome& o) {
    std::string text = std::to_string(o.iterations) + " trials";
    if (o.search_sets > 0)
        text += ", and " + std::to_string(o.search_trials) + " more searching " + std::to_string(o.search_sets) +
                (o.search_sets == 1 ? " set" : " sets") + " of the valves' states";
    return text;
}

}  // namespace qorsim
