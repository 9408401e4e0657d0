#pragma once
// A check of the model's invariants, for tests and diagnostics: the counts agree, no array
// of an element family is shorter than its count, the blocks are in order (junctions then
// tanks; pipes, pumps, hydrants, valves), every tank node has its tank record, the valve
// block matches Valves(), and every link end number names the node of its end-node name.
#include <string>
#include <vector>

namespace pelmo {

struct ConsistencyOptions {
    // Also check that the node and link name indexes cover the current names in order
    // (they are legitimately stale between a change of names and the rebuild).
    bool indexesBuilt = false;
    // Also check that FindNodeIndex / FindLinkIndex give every element its own number (so
    // that no two share a name) and that every link ends at nodes (the indexes must be
    // current).
    bool namesFound = false;
};

// One line per problem found; empty when the model is consistent.
std::vector<std::string> CheckModelConsistency(const ConsistencyOptions& options = {});

}  // namespace pelmo
