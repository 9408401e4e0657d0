#pragma once
// Adding, moving and removing single elements while every array of a family stays in step
// and the block order holds (junctions before tanks; pipes, pumps, hydrants, valves).
// None of these rebuilds a name index: callers rebuild before the next look-up by name
// (AddLinkRecord finds its end nodes by name, so the node index must be current).
// Positions and numbers outside the element ranges are programming errors and throw
// std::out_of_range.
#include <cstdint>
#include <optional>
#include <string>

#include "model/keyed_collection.h"
#include "model/model_state.h"

namespace pelmo {

// Whether the water-quality options trace the node of this name (compared as names are).
bool IsTraceSource(const std::string& name);

// Every link array (names, end nodes, properties, records, map values, status, flow
// directions, spare values) gets the bounds 1 .. upper, contents kept. Nothing happens for
// upper below 1, so a network whose last link went keeps its arrays.
void ResizeLinkArrays(int32_t upper);
// Every node array (NodeNames .. NodeInfoFlags, NodeDemands in its node dimension) gets the
// bounds 1 .. upper, contents kept; nothing happens for upper below 1.
void ResizeNodeArrays(int32_t upper);
// Room in every node or link array for elements up to `upper` without creating them: a
// reader that knows a bound grows its arrays in place. Untouched room costs no memory.
void ReserveNodeArrays(int32_t upper);
void ReserveLinkArrays(int32_t upper);

// Calls f(array) for every link array, in the order the slot moves use.
template <class F>
void ForEachLinkArray(F&& f) {
    f(LinkNames);
    f(LinkNode1Names);
    f(LinkNode2Names);
    f(LinkNode1);
    f(LinkNode2);
    f(LinkDiameters);
    f(LinkLengths);
    f(LinkRoughness);
    f(LinkLocalLosses);
    f(LinkKinds);
    f(LinkRecords);
    f(LinkCurveNumbers);
    f(LinkMapLengths);
    f(LinkInfoFlags);
    f(LinkMapValues);
    f(LinkStatus);
    f(LinkFlowDirections);
    f(LinkSpareValues);
}
// Calls f(array) for every one-dimensional node array (NodeDemands is two-dimensional).
template <class F>
void ForEachNodeArray(F&& f) {
    f(NodeNames);
    f(NodeX);
    f(NodeY);
    f(NodeZ);
    f(NodeDemandCounts);
    f(NodeKinds);
    f(NodeInfoFlags);
}

// Inserts a junction after the last junction; the tanks move up one number and the link
// end numbers follow them. The name is stored upper-cased and trimmed. Returns the new
// junction's number. Does not set ProjectModified.
int32_t AddNodeRecord(const std::string& name, double x, double y, double z);

// Appends a tank after the last node, with its tank record. Note the order: the maximum
// level comes before the minimum level. The curve number is rounded half to even. The
// comment goes to the tank record and to the node's first consumption category. Returns
// the new node's number and sets ProjectModified.
int32_t AddTankRecord(int16_t tankType, const std::string& name, double x, double y, double z,
                      float initLevel, float maxLevel, float minLevel, float diameter, float minVolume,
                      float curveId, const std::string& comment);

// Inserts a link at the end of its kind's block (a valve also as the last Valves()
// record). Kind 1 with isClosable is stored as kind 9. End nodes are found by name with
// FindNodeIndex (0 when absent). Returns the new link's number and sets ProjectModified.
// std::invalid_argument for a kind outside 0 .. 9.
int32_t AddLinkRecord(int16_t kind, bool isClosable, const std::string& name, const std::string& node1Name,
                      const std::string& node2Name, float diameter, float length, float roughness,
                      float localLoss, int16_t curveNumber, int16_t status, float setting,
                      const std::string& comment);

// With LinkCount already raised by the caller: links position .. LinkCount - 1 move up one
// place in every link array; the slot keeps a copy of its old values until overwritten.
void InsertLinkSlot(int32_t position);
// Link `from` takes place `to` (both 1 .. LinkCount) in every link array, the links between
// them moving one place towards `from`'s old place; each link keeps its own entries. The
// counts and Valves() are the caller's.
void MoveLinkSlot(int32_t from, int32_t to);

// Before a node leaves the arrays (counts not yet lowered): removes its tank record, its
// water-quality records (when an analysis is set) and its pressure setting, then the
// control rules that name it and a trace from it in the water-quality options (asking,
// unless an area removal is under way: Yes removes the rules, makes the analysis None).
void RemoveNodeReferences(int32_t node);
// Before a link leaves the arrays: removes its bulk and wall reaction records (when an
// analysis is set), then the control rules and the reliability-selection entries that name it.
void RemoveLinkReferences(int32_t link);

// The numbers, as text and in link order, of the links that start or end at the node,
// exceptLink left out; no collection for node 0.
std::optional<KeyedCollection<std::string>> CollectNodeLinks(int32_t node, int32_t exceptLink);

// A free name: the prefix of the settings followed by a counter of at least three digits
// (001, 002 ... 999, 1000 ...). No "$" is put in front: such names are hidden on the map.
std::string NewNodeName();
std::string NewLinkName();

}  // namespace pelmo
