#include "model/network_delete.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "model/model_state.h"
#include "model/name_index.h"
#include "model/network_edit.h"
#include "model/object_model.h"
#include "model/sections.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {
namespace {

void CheckNumber(const char* what, int32_t number, int32_t count) {
    if (number < 1 || number > count)
        throw std::out_of_range(std::string(what) + " " + std::to_string(number) + " outside 1.." +
                                std::to_string(count));
}

bool SameName(std::string_view a, std::string_view b) {
    return EqualsNoCase(TrimBlanks(a), TrimBlanks(b));
}

// Moves every kept entry (to[i] > 0) of the array to its new place; entries beyond the
// array (an array sized later, such as the annotation flags) are left alone.
template <class A>
void Compact(A& a, const std::vector<int32_t>& to) {
    for (int32_t i = 1; i < int32_t(to.size()); ++i) {
        const int32_t t = to[std::size_t(i)];
        if (t > 0 && t != i && a.InRange(i) && a.InRange(t)) a(t) = std::move(a(i));
    }
}

// The valve record of valve link `link` that has not been taken yet: by name (the last
// match), else the record at the link's place in the valve block.
int32_t ValveRecordOf(int32_t link, const std::vector<bool>& taken) {
    int32_t found = 0;
    for (int32_t v = 1; v <= ValveCount && v <= Valves.UBound(); ++v)
        if (!taken[std::size_t(v)] && SameName(Valves(v).ValveName.str(), LinkNames(link))) found = v;
    if (found > 0) return found;
    const int32_t place = link - (LinkCount - ValveCount);
    if (place >= 1 && place <= ValveCount && !taken[std::size_t(place)]) return place;
    return 0;
}

// The number of links at each node, leaving out the links marked as going.
std::vector<int32_t> LinksAtNodes(const std::vector<bool>& linkGoes) {
    std::vector<int32_t> degree(std::size_t(NodeCount) + 1, 0);
    for (int32_t l = 1; l <= LinkCount; ++l) {
        if (linkGoes[std::size_t(l)]) continue;
        for (int32_t n : {LinkNode1(l), LinkNode2(l)})
            if (n >= 1 && n <= NodeCount) ++degree[std::size_t(n)];
        // A link from a node to itself counts once there: it is one link all the same.
        if (LinkNode1(l) == LinkNode2(l) && LinkNode1(l) >= 1 && LinkNode1(l) <= NodeCount)
            --degree[std::size_t(LinkNode1(l))];
    }
    return degree;
}

}  // namespace

void DeleteNetworkElements(const std::vector<int32_t>& links, const std::vector<int32_t>& nodes) {
    for (int32_t l : links) CheckNumber("link", l, LinkCount);
    for (int32_t n : nodes) CheckNumber("node", n, NodeCount);
    const int32_t oldNodes = NodeCount, oldLinks = LinkCount, oldValves = ValveCount;

    // The references of each element while it is still in place, and the counts by kind.
    std::vector<bool> linkGoes(std::size_t(oldLinks) + 1, false), nodeGoes(std::size_t(oldNodes) + 1, false);
    std::vector<bool> valveGoes(std::size_t(std::max(oldValves, 0)) + 1, false);
    int32_t pumps = 0, hydrants = 0, valves = 0;
    std::vector<std::string> goneLinks;
    for (int32_t l : links) {
        if (linkGoes[std::size_t(l)]) continue;
        linkGoes[std::size_t(l)] = true;
        goneLinks.emplace_back(TrimBlanks(LinkNames(l)));
        RemoveLinkReferences(l);
        const int32_t kind = LinkKinds(l);
        if (kind == kLinkPump) {
            ++pumps;
        } else if (kind == kLinkHydrant) {
            ++hydrants;
        } else if (IsValveKind(kind)) {
            ++valves;
            const int32_t v = ValveRecordOf(l, valveGoes);
            if (v > 0) valveGoes[std::size_t(v)] = true;
        }
    }
    std::vector<std::string> goneNodes;
    for (int32_t n : nodes) {
        if (nodeGoes[std::size_t(n)]) continue;
        nodeGoes[std::size_t(n)] = true;
        goneNodes.emplace_back(TrimBlanks(NodeNames(n)));
        RemoveNodeReferences(n);
        // Lowered at once: the tank records shrink to the count as each goes.
        if (NodeKinds(n) == kNodeJunction)
            --JunctionCount;
        else
            --TankCount;
    }
    PumpCount -= pumps;
    HydrantCount -= hydrants;
    if (const NetworkElementsGoneHook& gone = NetworkElementsGone()) gone(goneNodes, goneLinks);

    // The new number of every old element, 0 for one that goes.
    std::vector<int32_t> nodeTo(std::size_t(oldNodes) + 1, 0), linkTo(std::size_t(oldLinks) + 1, 0),
        valveTo(std::size_t(std::max(oldValves, 0)) + 1, 0);
    int32_t keptNodes = 0, keptLinks = 0, keptValves = 0;
    for (int32_t i = 1; i <= oldNodes; ++i)
        if (!nodeGoes[std::size_t(i)]) nodeTo[std::size_t(i)] = ++keptNodes;
    for (int32_t l = 1; l <= oldLinks; ++l)
        if (!linkGoes[std::size_t(l)]) linkTo[std::size_t(l)] = ++keptLinks;
    for (int32_t v = 1; v <= oldValves; ++v)
        if (!valveGoes[std::size_t(v)]) valveTo[std::size_t(v)] = ++keptValves;

    if (keptNodes < oldNodes) {
        ForEachNodeArray([&](auto& a) { Compact(a, nodeTo); });
        for (int32_t i = 1; i <= oldNodes; ++i) {
            const int32_t t = nodeTo[std::size_t(i)];
            if (t > 0 && t != i)
                for (int32_t c = 1; c <= 5; ++c) NodeDemands(c, t) = NodeDemands(c, i);
        }
        NodeCount = keptNodes;
        ResizeNodeArrays(NodeCount);
        Tanks.ReDimPreserve(0, std::max(TankCount, 0));
        // The ends follow their nodes; an end at a node that went names no node any more.
        for (int32_t l = 1; l <= oldLinks; ++l) {
            if (linkGoes[std::size_t(l)]) continue;
            for (VArray<int32_t>* end : {&LinkNode1, &LinkNode2}) {
                const int32_t n = (*end)(l);
                (*end)(l) = n >= 1 && n <= oldNodes ? nodeTo[std::size_t(n)] : 0;
            }
        }
    }

    if (keptLinks < oldLinks) {
        ForEachLinkArray([&](auto& a) { Compact(a, linkTo); });
        LinkCount = keptLinks;
        if (LinkCount == 0) LinkNames(1).clear();  // the arrays keep their storage
        ResizeLinkArrays(LinkCount);
        for (int32_t v = 1; v <= oldValves; ++v) {
            const int32_t t = valveTo[std::size_t(v)];
            if (t > 0 && t != v) Valves(t) = Valves(v);
        }
        // The count follows the valve links; the records are kept in step with it.
        ValveCount = oldValves - valves;
        if (ValveCount > 0)
            Valves.ReDimPreserve(1, ValveCount);
        else
            Valves.Erase();
    }

    BuildNodeIndex();
    BuildLinkIndex();
    RefreshSupplySections();
    RunNetworkRenumberedHooks(goneLinks);
}

void RefreshSupplySections() {
    if (!Model) return;
    // The nodes of each closed section, by name: sections are labelled after a node, which
    // may be the one that went.
    std::vector<std::vector<std::string>> closed;
    if (SelectedSections)
        for (const auto& section : *SelectedSections) {
            if (!section) continue;
            std::vector<std::string>& names = closed.emplace_back();
            for (const auto& node : section->Nodes())
                if (node) names.push_back(node->Label());
        }
    try {
        BuildModel();
    } catch (const std::exception&) {
        Model.reset();  // a model half built is no model: the next use builds it again
        return;
    }
    DetermineSections();
    if (!Model) return;
    ColSection& sections = Model->Sections();
    for (const std::vector<std::string>& names : closed)
        for (const std::string& name : names) {
            const std::string label = sections.GetSectionName(name);
            if (!label.empty() && !SelectedSections->Exists(label))
                SelectedSections->AddClass(sections.Item(label));
        }
}

std::map<std::string, NetworkRenumberedHook>& NetworkRenumberedHooks() {
    static std::map<std::string, NetworkRenumberedHook> hooks;
    return hooks;
}

NetworkElementsGoneHook& NetworkElementsGone() {
    static NetworkElementsGoneHook hook;
    return hook;
}

void RunNetworkRenumberedHooks(const std::vector<std::string>& goneLinks) {
    for (const auto& [name, hook] : NetworkRenumberedHooks())
        if (hook) hook(goneLinks);
}

void RemoveLinkAdherents(int32_t link) {
    CheckNumber("link", link, LinkCount);
    std::vector<bool> linkGoes(std::size_t(LinkCount) + 1, false);
    linkGoes[std::size_t(link)] = true;
    const std::vector<int32_t> degree = LinksAtNodes(linkGoes);
    std::vector<int32_t> nodes;
    for (int32_t n : {LinkNode1(link), LinkNode2(link)}) {
        if (n < 1 || n > NodeCount || degree[std::size_t(n)] > 0) continue;
        if (!nodes.empty() && nodes.front() == n) continue;  // both ends at one node
        nodes.push_back(n);
    }
    DeleteNetworkElements({link}, nodes);
    SetStatusText(Str(1440), 0);
}

void RemoveNodeAdherents(int32_t node) {
    CheckNumber("node", node, NodeCount);
    std::vector<bool> linkGoes(std::size_t(LinkCount) + 1, false);
    std::vector<int32_t> links, neighbours;
    std::vector<bool> listed(std::size_t(NodeCount) + 1, false);
    for (int32_t l = 1; l <= LinkCount; ++l) {
        int32_t other;
        if (LinkNode1(l) == node)
            other = LinkNode2(l);
        else if (LinkNode2(l) == node)
            other = LinkNode1(l);
        else
            continue;
        linkGoes[std::size_t(l)] = true;
        links.push_back(l);
        // A neighbour joined by parallel links is examined once.
        if (other >= 1 && other <= NodeCount && other != node && !listed[std::size_t(other)]) {
            listed[std::size_t(other)] = true;
            neighbours.push_back(other);
        }
    }
    const std::vector<int32_t> degree = LinksAtNodes(linkGoes);
    std::vector<int32_t> nodes;
    for (int32_t n : neighbours)
        if (degree[std::size_t(n)] == 0) nodes.push_back(n);
    nodes.push_back(node);
    DeleteNetworkElements(links, nodes);
}

}  // namespace pelmo
