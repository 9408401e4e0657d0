#pragma once
// The workspace file (.wci / .wco beside a map macro file of the same base name): the map
// window's placement and the graph and table windows open beside it. Written in version 4;
// versions 2 and 3 (16-byte placements, graph records without caption and axes) are read.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

struct WorkspacePlacement {
    int32_t state = 0;                               // 0 normal, 1 minimised, 2 maximised
    float left = 0, top = 0, height = 0, width = 0;  // twips in the main window's client area
    bool operator==(const WorkspacePlacement&) const = default;
    // A normal window whose position and size a screen can take (a damaged or foreign file
    // may hold any number): only then does a window take the stored place.
    bool Usable() const;
};

struct AxisSettings {
    std::string title;
    double min = 0, max = 0, interval = 0;
    int16_t automatic = 0;  // -1 automatic scale
    bool operator==(const AxisSettings&) const = default;
};

struct WorkspaceRecord {
    enum Kind : int32_t { Map = 1, Graph = 2, Table = 3 };
    int32_t kind = Map;
    WorkspacePlacement placement;
    // Graph: its kind (3 node series, 4 link series, 7 curve, 8 demand); the series'
    // quantity and element numbers, caption and axes; the one element of kinds 7 and 8.
    int32_t graphKind = 0, parameter = 0, item = 0;
    std::vector<int32_t> items;
    std::string caption;
    AxisSettings xAxis, yAxis;
    // Table: its type (0 .. 4) and its time step, parameter or element position.
    int32_t tableType = 0, setting = 0;
    bool operator==(const WorkspaceRecord&) const = default;
};

struct Workspace {
    int32_t version = 4;
    std::vector<WorkspaceRecord> records;
};

// The bytes of a version 4 file. Every table record carries its setting field, whatever
// its type, so that the reader, which always reads one, stays aligned.
std::string WorkspaceFileBytes(const Workspace& workspace);

enum class WorkspaceRead {
    Read,          // every record read up to the closing signature or the end
    NotWorkspace,  // wrong signature or version: nothing is done, nothing said
    Damaged,       // a record runs past the end, or an element number is out of range
};
// Reads the records; node and link numbers of series and demand graphs must lie in
// 1 .. nodeCount (linkCount). A damaged file keeps the records read before the fault in
// `workspace`, as the windows they open stay open. `errorNumber` is the run-time error
// (62 past the end, 9 a number out of range, 457 an element twice in a series).
WorkspaceRead ParseWorkspaceFile(std::string_view bytes, int32_t nodeCount, int32_t linkCount,
                                 Workspace& workspace, int32_t& errorNumber);

}  // namespace pelmo
