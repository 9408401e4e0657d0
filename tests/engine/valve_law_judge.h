#pragma once
// Every step of a run judged by the laws of the links alone, apart from the engine's state
// rules: the record's judge (valve_oracle.h: each valve's law at the written heads and flows,
// shut ones and those at zones at rest included, every junction's balance, no water round a
// loop no pump drives), a junction left dry that the network could feed, and a step told not
// balanced where some states keep every law (lawful_states.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "lawful_states.h"
#include "valve_oracle.h"

namespace qorsim::test {

// One step at the workbench's accuracy (0.01 m3/h, 0.01 m).
inline EngineSettings Steady() {
    EngineSettings s = Period(0);
    s.qacc = s.hacc = 0.01;
    return s;
}

// The run's steps as the results file holds them, from its start every hydraulic step.
inline int StepsOf(const EngineSettings& s) {
    return int((s.stop - s.start) / s.hydraulic_step) + 1;
}

// The faults of every step of run r of net, each told with `what` and its time; the count of
// runs with any into *faulty, and the first few runs' reports on the console.
inline void ExpectLawful(const Network& net, const FileRun& r, const EngineSettings& s,
                         const std::string& what, int* faulty) {
    ASSERT_EQ(r.status, kRunOk) << what << "\n" << r.report;
    const OracleTolerances tol{std::max(s.qacc, 0.001), std::max(s.hacc, 0.001) * 5};
    std::vector<std::string> faults;
    for (int k = 0; k < StepsOf(s); ++k) {
        const int64_t t = s.start + k * s.hydraulic_step;
        const RecordView rec = ViewOf(r.out, k);
        const std::string at = ClockText(t) + ": ";
        std::vector<double> asked(size_t(net.junctions)), known(net.nodes.size());
        for (int n = 0; n < net.junctions; ++n) asked[size_t(n)] = rec.node(6, n);
        for (int n = 0; n < int(net.nodes.size()); ++n) known[size_t(n)] = rec.node(13, n);
        for (const std::string& f : JudgeRecord(net, rec, tol, r.Balanced(t), s.qacc))
            faults.push_back(at + f);
        const std::vector<char> feedable = Feedable(net, asked, &known);
        for (int n = 0; n < net.junctions; ++n)
            if (r.Balanced(t) && feedable[size_t(n)] && asked[size_t(n)] > tol.q && rec.node(7, n) < tol.q)
                faults.push_back(at + "junction " + net.nodes[size_t(n)].name +
                                 " goes dry though the network can feed it");
        if (!r.Balanced(t)) {
            const LawfulSearch lawful = FindLawfulStates(net, known, asked);
            if (lawful.judged && lawful.exists) {
                std::string states;
                for (size_t l = 0; l < lawful.states.size(); ++l)
                    states += " " + net.links[l].name +
                              (lawful.states[l] == lawful::kOpen     ? " open"
                               : lawful.states[l] == lawful::kActive ? " active"
                                                                     : " shut");
                faults.push_back(at + "told not balanced, though states that keep every law exist:" + states);
            }
        }
    }
    for (const std::string& f : faults) ADD_FAILURE() << what << ": " << f;
    if (!faults.empty() && ++*faulty <= 3) std::cout << what << "\n" << r.report;
}

}  // namespace qorsim::test
