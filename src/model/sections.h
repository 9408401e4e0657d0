#pragma once
// Supply sections: the largest groups of nodes that stay joined when every closable pipe
// is closed. DetermineSections rebuilds the sections and connections of the object model
// (model/object_model.h) from scratch; the reliability selection file, the map and the
// reliability menu read them.
#include <cstdint>
#include <memory>
#include <string>

#include "model/keyed_collection.h"
#include "model/object_model.h"

namespace pelmo {

// The sections picked on the map. DetermineSections replaces it by an empty collection,
// since the sections it held no longer exist.
extern std::shared_ptr<ColSection> SelectedSections;

// The node and link labels the current run has placed in a section (key = label); empty
// outside a run.
extern KeyedCollection<std::string> SectionVisitedNodes, SectionVisitedLinks;

// Builds Model when there is none (an existing model is used as it stands), then fills
// Model.Sections with one section per group of nodes joined by links that are not
// closable, labelled after its lowest-numbered node, and Model.Connections with one
// connection (reliability 0.9) per closable pipe, listed in the Connections of the
// section(s) of its two ends. A section's Length is the sum of its links' lengths (10 when
// that is 0) and its NumConnections 0.1 times the Length. Any failure leaves the model
// without sections and connections and shows "Sections not determined..." with what stood in
// the way (two nodes or two links of one name, named; else the failure's own text).
void DetermineSections();

// Adds to the section keyed by the start node's label everything reachable from the
// current node through links that are not closable, depth first in the order of each
// node's links and each link's end nodes. 0 when it completes, else the run-time error
// number of the failure. Works with its own stack, so the depth of a section is no limit.
int32_t TraceSection(const std::shared_ptr<CNode>& startNode, const std::shared_ptr<CNode>& currentNode);

// True when the collection holds an item under the key; never fails.
bool InCollection(const std::string& key, const KeyedCollection<std::string>& coll);

}  // namespace pelmo
