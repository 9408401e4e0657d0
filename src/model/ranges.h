#pragma once
// Small computations the readers and the map share: the extent of the node coordinates,
// finding a node's record among the coordinates read from a coordinates file, the
// automatic class limits of the map legends, the quantity codes of the map colouring and
// the legend colour of a link or a node.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/varray.h"

namespace pelmo {

// For an extent without width (minimum = maximum = v): v = 0 gives -5 .. 5, otherwise both
// ends move out by 5 % of |v|.
void WidenRange(double& low, double& high);

// The extent of all node coordinates; with no node the empty extent +1E20 .. -1E20.
void UpdateNodeExtents();
// Extends the extent to include the point (limits compared at Single precision).
void UpdateLinkExtents(float x, float y);

// The number of the coordinate record named like the node (case-blind, trimmed; names
// longer than 16 characters are never found), 0 when there is none. Searches from
// CoordSearchPos on, so that nodes looked up in the order of the file are found in a few
// comparisons, and through the coordinate index when it is current. Not found while a
// project is loaded: AllNodesHaveCoordinates becomes false and the caller reports it;
// otherwise the "Node not present in coordinates file" message is shown here.
int32_t CheckNodeCoordinates(std::string_view name);

// Fills NodeAutoClassLimits (node quantities 1 .. 14) and LinkAutoClassLimits (link
// quantities 1 .. 7) from the ranges collected by a reader: node quantity p has its minimum
// at values(2p - 1) and maximum at values(2p), link quantity q at values(2q + 27) and
// values(2q + 28).
void ComputeAutoClassLimits(const VArray<float>& values);

// NodeMapParameter and LinkMapParameter from the options of the parameter dialog.
void InitMapParameter();
// With the link option 14 (by the node quantity), the link option that follows the node
// option.
void MapQualityParameter();

// The legend colour of a link by the class of its shown value.
int32_t GetLegendColor(int32_t link);
// The legend colour of a node. With the node option 8 a node takes the colour of its first
// link: a caller colouring every node passes FirstLinkOfEachNode(), computed once, so that
// each node costs one look-up instead of a scan of the links.
int32_t ColorElements(int32_t node, const std::vector<int32_t>* firstLinks = nullptr);
// Entry n: the lowest-numbered link that starts or ends at node n, 0 for none (1 .. NodeCount).
std::vector<int32_t> FirstLinkOfEachNode();

// The value nearest to the target (the first of equally near ones), ignoring empty
// entries; nothing when none lies within 1E10.
std::optional<double> HasArrayValue(double target, const std::vector<std::optional<double>>& values);

}  // namespace pelmo
