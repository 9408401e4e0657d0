#pragma once
// Sorted name indexes over the node names, the link names and the names of the coordinate
// records read from a coordinates file. Each index keeps its keys in element order (key i
// is element i's name upper-cased and trimmed) and a permutation of the element numbers in
// key order, so a look-up is a bisection. The order is byte by byte, no regional collation:
// look-up ignores the case of ASCII letters and leading and trailing blanks, nothing else.
// A hash table beside each index answers most look-ups. The key arrays are written and the
// numbers sorted only when a look-up needs the bisection (a name several elements share) or
// a reader asks for them (NodeIndexKeys, NodeIndexOrder ..): the arrays NodeIndexNames,
// NodeIndexNumbers .. are current only after that.
//
// An index is rebuilt as a whole after the names it covers changed: adding, removing or
// renaming elements leaves it stale until its Build function runs again.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/fixed_string.h"
#include "platform/varray.h"

namespace pelmo {

void BuildNodeIndex();   // over NodeNames() 1 .. NodeCount
void BuildLinkIndex();   // over LinkNames() 1 .. LinkCount
void BuildCoordIndex();  // over CoordRecords() 1 .. CoordRecordCount

// Gives back the memory of all three indexes: they are empty until built again (for a
// reader that is done with the model's names, such as the engine once it has its network).
void ReleaseNameIndexes();

// The look-up tables of the three indexes, for a reader that reads on a model of its own and
// puts the model it took aside back as it was: taken aside with that model (Swap: the indexes
// are then empty, as before a first build) and given back with it (Swap again), so that the
// indexes serve the names put back without being built again. The index arrays
// (NodeIndexNames ..) and counts are the model's, kept by whoever keeps the model.
class KeptNameIndexes {
public:
    KeptNameIndexes();  // holds empty tables
    ~KeptNameIndexes();
    KeptNameIndexes(const KeptNameIndexes&) = delete;
    KeptNameIndexes& operator=(const KeptNameIndexes&) = delete;
    // The tables held here and the indexes' own change places.
    void Swap() noexcept;

private:
    struct Tables;
    std::unique_ptr<Tables> tables_;
};

// The keys 1 .. count of an index in element order.
const VArray<std::string>& NodeIndexKeys();
const VArray<std::string>& LinkIndexKeys();
const VArray<std::string>& CoordIndexKeys();
// The numbers 1 .. count of an index in key order (equal keys in element order).
const VArray<int32_t>& NodeIndexOrder();
const VArray<int32_t>& LinkIndexOrder();
const VArray<int32_t>& CoordIndexOrder();

// Element number of the name, 0 when absent (also for an empty index or name). With two
// elements of one name, one of their numbers.
int32_t SearchNodeIndex(std::string_view name);
int32_t SearchLinkIndex(std::string_view name);
int32_t SearchCoordIndex(std::string_view name);
// The look-ups every other part of the program calls.
inline int32_t FindNodeIndex(std::string_view name) {
    return SearchNodeIndex(name);
}
inline int32_t FindLinkIndex(std::string_view name) {
    return SearchLinkIndex(name);
}

bool LinkIndexSharesKeys();
bool CoordIndexSharesKeys();

// The key under which a name is indexed and looked up.
std::string IndexKey(std::string_view name);
// UCase of a name: the same text, with ASCII names (the usual case) mapped in line.
std::string UpperName(const std::string& name);
// The same, the name mapped where it is.
void UpperNameInPlace(std::string& name);
// The same written into out, its room kept.
void AssignUpperName(std::string& out, std::string_view name);
// The same stored into a name field (cut at its width), with no string made for the usual name.
void AssignUpperName(FixedString<16>& out, std::string_view name);

// AssignUpperName(out, name), then the look-up of out (SearchNodeIndex(out) ..), with the usual
// name (up to 16 ASCII bytes, no outer blank) mapped once for both: for a reader that keeps
// the upper-cased name of what it looks up.
int32_t AssignUpperNameFindNode(std::string& out, std::string_view name);
// expected: the record the caller expects (records are mostly written in node order), tried
// first; the number found is the one the look-up gives.
int32_t AssignUpperNameFindCoord(std::string& out, std::string_view name, int32_t expected = 0);

// The coordinate index made the node index, for a reader whose nodes 1 .. NodeCount were named
// as the coordinate records 1 .. the same count are (each found at its own number): their keys
// and so their index are the same. The coordinate index is left empty. Otherwise the node
// index is built (BuildNodeIndex).
void MoveCoordIndexToNodes();

// Sorts numbers(first .. last) by the keys they point at (keys stay in element order).
void QuickSortIndex(const VArray<std::string>& keys, VArray<int32_t>& numbers, int32_t first, int32_t last);

}  // namespace pelmo
