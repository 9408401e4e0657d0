/*
 * Reads the global model arrays and gathers one text line for each broken rule, without changing
 * the model. The checks run in stages: counts first, then array bounds, then the contents of
 * nodes, links and valve records. Each of the first two stages returns at once when it has found a
 * problem, because the later loops index the arrays by the counts just checked. The name index and
 * lookup checks come last and run only when the options ask for them, since they depend on indexes
 * that an edit may have left behind.
 */
#include "model/consistency.h"

#include <functional>

#include "model/fixed_string.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/network_edit.h"
#include "platform/text1252.h"

namespace pelmo {
namespace {

std::string N(int32_t v) {
    return std::to_string(v);
}

// Ignores case and blanks at either end, so that a padded record field still matches the plain
// name of its node or link.
bool SameName(std::string_view a, std::string_view b) {
    return EqualsNoCase(TrimBlanks(a), TrimBlanks(b));
}

// Checks one name index. keys(i) belongs to element i, while numbers lists the element numbers in
// the sorted order of their keys: elements named B and A give keys B, A and numbers 2, 1. The
// count and array lengths are tested first, as the loop reads both arrays from 1 to n.
void CheckIndex(const char* what, int32_t n, const VArray<std::string>& keys, const VArray<int32_t>& numbers,
                int32_t count, const std::function<const std::string&(int32_t)>& nameOf,
                std::vector<std::string>& problems) {
    if (count != n) {
        problems.push_back(std::string(what) + " index count " + N(count) + " differs from " + N(n));
        return;
    }
    if (n == 0) return;
    if (keys.UBound() < n || numbers.UBound() < n) {
        problems.push_back(std::string(what) + " index arrays are shorter than their count");
        return;
    }
    // One slot more than n, so that element numbers index it directly and slot 0 stays unused.
    std::vector<bool> seen(std::size_t(n) + 1, false);
    for (int32_t i = 1; i <= n; ++i) {
        if (keys(i) != IndexKey(nameOf(i)))
            problems.push_back(std::string(what) + " index key " + N(i) + " is not the name of element " +
                               N(i));
        int32_t k = numbers(i);
        // n numbers within 1 to n and without a repeat make a permutation. The range is tested
        // first because k then indexes seen, and a bad k ends the check before keys(k) is read.
        if (k < 1 || k > n || seen[std::size_t(k)]) {
            problems.push_back(std::string(what) + " index numbers are not a permutation at " + N(i));
            return;
        }
        seen[std::size_t(k)] = true;
        // The previous number passed the range test in the last round, so it can index keys here.
        // Equal keys are accepted as in order; a shared name shows up in the lookups under
        // namesFound instead.
        if (i > 1 && keys(numbers(i - 1)) > keys(k))
            problems.push_back(std::string(what) + " index is out of order at " + N(i));
    }
}

}  // namespace

// KEEP-UNUSED: tests check the model's invariants after each edit with it.
std::vector<std::string> CheckModelConsistency(const ConsistencyOptions& options) {
    std::vector<std::string> p;
    if (JunctionCount < 0 || TankCount < 0 || NodeCount != JunctionCount + TankCount)
        p.push_back("NodeCount " + N(NodeCount) + " is not JunctionCount " + N(JunctionCount) +
                    " + TankCount " + N(TankCount));
    if (PumpCount < 0 || HydrantCount < 0 || ValveCount < 0 || PipeBlockCount() < 0)
        p.push_back("link block counts do not fit LinkCount " + N(LinkCount));
    if (!p.empty()) return p;

    // Array lengths.
    bool nodesOk = true, linksOk = true;
    ForEachNodeArray([&](const auto& a) {
        // The addresses are compared as plain pointers because the lambda is instantiated for
        // arrays of different element types. An empty flags array passes, while one that has been
        // sized must cover the nodes like the rest.
        if (&a == static_cast<const void*>(&NodeInfoFlags) && a.Empty()) return;  // sized when the map opens
        if (a.LBound() != 1 || a.UBound() < NodeCount) nodesOk = false;
    });
    // The first dimension holds the five consumption categories, the second the node. The second
    // is checked only when there are nodes.
    if (NodeDemands.LBound(1) != 1 || NodeDemands.UBound(1) != 5 ||
        (NodeCount > 0 && (NodeDemands.LBound(2) != 1 || NodeDemands.UBound(2) < NodeCount)))
        nodesOk = false;
    if (!nodesOk) p.push_back("a node array is shorter than NodeCount " + N(NodeCount));
    ForEachLinkArray([&](const auto& a) {
        if (a.LBound() != 1 || a.UBound() < LinkCount) linksOk = false;
    });
    if (!linksOk) p.push_back("a link array is shorter than LinkCount " + N(LinkCount));
    if (Tanks.LBound() != 0 || Tanks.UBound() < TankCount) p.push_back("Tanks() is shorter than TankCount");
    if (ValveCount > 0 && (Valves.LBound() != 1 || Valves.UBound() < ValveCount))
        p.push_back("Valves() is shorter than ValveCount");
    // The loops below read elements up to the counts, so they must not run on arrays found too
    // short.
    if (!p.empty()) return p;

    // Nodes: junctions, then tanks.
    for (int32_t i = 1; i <= NodeCount; ++i) {
        // With 3 junctions and 2 tanks, nodes 1 to 3 must be junctions and nodes 4 and 5 tanks.
        int32_t expected = i <= JunctionCount ? kNodeJunction : kNodeTank;
        if (NodeKinds(i) != expected)
            p.push_back("node " + N(i) + " has kind " + N(NodeKinds(i)) + ", expected " + N(expected));
        if (NodeDemandCounts(i) < 0 || NodeDemandCounts(i) > 5 ||
            (expected == kNodeTank && NodeDemandCounts(i)))
            p.push_back("node " + N(i) + " has " + N(NodeDemandCounts(i)) + " consumption categories");
        if (NodeNames(i) != UCase(NodeNames(i)))
            p.push_back("node name " + NodeNames(i) + " is not upper-case");
    }
    for (int32_t i = JunctionCount + 1; i <= NodeCount; ++i) {
        bool found = false;
        // Matched by name alone: tank records need not stand in the order of the tank nodes.
        for (int32_t t = 1; t <= TankCount && !found; ++t) found = SameName(Tanks(t).NodeName, NodeNames(i));
        if (!found) p.push_back("tank node " + NodeNames(i) + " has no tank record");
    }

    // Links: pipes, pumps, hydrants, valves.
    const int32_t pipes = PipeBlockCount();
    for (int32_t l = 1; l <= LinkCount; ++l) {
        int32_t k = LinkKinds(l);
        // The tests run in block order, so each bound needs only its upper end. With 6 pipes, 1
        // pump and 1 hydrant, links 1 to 6 must be pipes, 7 the pump, 8 the hydrant and every link
        // from 9 on a valve.
        bool ok = l <= pipes                              ? IsPipeKind(k)
                  : l <= pipes + PumpCount                ? k == kLinkPump
                  : l <= pipes + PumpCount + HydrantCount ? k == kLinkHydrant
                                                          : IsValveKind(k);
        if (!ok) p.push_back("link " + N(l) + " of kind " + N(k) + " is outside its block");
        for (int end = 1; end <= 2; ++end) {
            int32_t n = end == 1 ? LinkNode1(l) : LinkNode2(l);
            const std::string& name = end == 1 ? LinkNode1Names(l) : LinkNode2Names(l);
            // Node number 0 passes here, as an end not tied to a node; only the namesFound check
            // below reports it. The range test also guards the NodeNames(n) read in the next
            // branch.
            if (n < 0 || n > NodeCount)
                p.push_back("link " + N(l) + " ends at node number " + N(n));
            else if (n > 0 && !SameName(NodeNames(n), name))
                p.push_back("link " + N(l) + " end " + N(end) + " is node " + N(n) + " (" + NodeNames(n) +
                            ") but names " + name);
        }
    }
    for (int32_t v = 1; v <= ValveCount; ++v) {
        // Valves are the last block of links, so with 10 links and 2 valves record 1 belongs to
        // link 9 and record 2 to link 10. The kinds are compared only once the names agree.
        int32_t l = LinkCount - ValveCount + v;
        if (!SameName(Valves(v).ValveName, LinkNames(l)))
            p.push_back("valve record " + N(v) + " (" + Valves(v).ValveName.Trimmed() + ") is not link " +
                        N(l) + " (" + LinkNames(l) + ")");
        else if (int32_t(Valves(v).KindCode) != LinkKinds(l))
            p.push_back("valve record " + N(v) + " has kind " + N(int32_t(Valves(v).KindCode)) + ", link " +
                        N(l) + " kind " + N(LinkKinds(l)));
    }

    if (options.indexesBuilt) {
        CheckIndex(
            "node", NodeCount, NodeIndexKeys(), NodeIndexOrder(), NodeIndexCount,
            [](int32_t i) -> const std::string& { return NodeNames(i); }, p);
        CheckIndex(
            "link", LinkCount, LinkIndexKeys(), LinkIndexOrder(), LinkIndexCount,
            [](int32_t i) -> const std::string& { return LinkNames(i); }, p);
    }
    if (options.namesFound) {
        // A lookup gives one number per name, so when two nodes share a name at least one of them
        // is found under the other's number.
        for (int32_t i = 1; i <= NodeCount; ++i)
            if (FindNodeIndex(NodeNames(i)) != i)
                p.push_back("node " + N(i) + " (" + NodeNames(i) + ") is found as " +
                            N(FindNodeIndex(NodeNames(i))));
        for (int32_t l = 1; l <= LinkCount; ++l) {
            if (FindLinkIndex(LinkNames(l)) != l)
                p.push_back("link " + N(l) + " (" + LinkNames(l) + ") is found as " +
                            N(FindLinkIndex(LinkNames(l))));
            if (LinkNode1(l) < 1 || LinkNode2(l) < 1)
                p.push_back("link " + N(l) + " (" + LinkNames(l) + ") has an end that is no node");
        }
    }
    return p;
}

}  // namespace pelmo
