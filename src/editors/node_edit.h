#pragma once
// The node editor's work without windows: the texts its fields show for an existing node or
// a new one, the checks of OK, carrying a new name into the links, the control rules and the
// water-quality data, moving a node between the junction block and the reservoir block, and
// writing an edited or a new node into the arrays. Every check runs before the first change,
// so a refused OK leaves the model exactly as it was.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/model_state.h"
#include "model/value_limits.h"
#include "platform/varray.h"

namespace pelmo {

// The fields of the node window that a check can point at.
enum class NodeField {
    kNone,
    kName,
    kKind,
    kGroundLevel,
    kX,
    kY,
    kPressure,
    kDemandCount,
    kDemand,
    kHour,
    kDay,
    kLeak,
    kCorr,
    kGrowth,
    kCurve,
    kInitLevel,
    kMinLevel,
    kMaxLevel,
    kDiameter,
    kMinVolume,
    kInitQuality,
    kSourceConc,
    kSourcePattern,
    kTankReaction,
    kComment,
    kInitQualityComment,
    kSourceComment,
    kTankReactionComment,
};

// How a number field is typed and checked when it is left: the keys its filter lets pass,
// its kind (2 the category count, 4 a Single, 5 a Double; 0 pattern-number digits) and the
// values it takes (value_limits.h).
struct NodeFieldRule {
    bool decimal = false, minus = false, exponent = false;
    int16_t kind = 0;
    ValueField limits = ValueField::kDemand;  // the row of the table of limits the box carries
};
const NodeFieldRule& RuleOfNodeField(NodeField field);
// The caption that names the field in a message, without its "&".
std::string NodeFieldCaption(NodeField field);
// The check of a field's text when the field is left and again at OK: a number read as every
// window reads one and within what the files and the engine take for the field, a pattern
// number of up to three digits. A text taken becomes what was read ("2.5" shows as "2,5"
// under a decimal comma, "007" as "7"); a refusal names the field (with its category row,
// 0 .. 4, for a category field) and says why; "" when the text is taken.
std::string CheckNodeFieldText(NodeField field, int32_t row, std::string& text);

// The texts of one consumption category row.
struct NodeCategoryTexts {
    std::string demand = "0", hour = "0", day = "0", leak = "0", corr = "0", growth = "0";
};

// Everything the node window holds between showing and committing, as its boxes hold it.
struct NodeFields {
    std::string name;
    std::string kind;  // the text of the kind list: NodeKindNames(0) or NodeKindNames(1)
    std::string x = "0", y = "0", groundLevel = "0";
    std::string comment;
    int32_t tankType = kTankFixedHead;  // the reservoir type option chosen
    std::string curve;                  // the volume-curve box's text
    std::vector<std::string> curveItems;
    std::string initLevel = "0", minLevel = "0", maxLevel = "0", diameter = "0", minVolume = "0";
    std::string demandCount = "0";
    std::array<NodeCategoryTexts, 5> categories;
    // Empty: no coefficient of the reservoir's own, the global bulk coefficient applies.
    std::string tankReaction, tankReactionComment;
    std::string initQuality = "0", initQualityComment;
    std::string sourceConc = "0", sourcePattern = "0", sourceComment;
    std::string pressure = "0";
    bool pressureInUse = false;  // the threshold box is enabled (a controls file is loaded)
};

// The items of the volume-curve list: each reservoir curve's number with a blank in front
// of a number that is not negative (" 3"), in library order.
std::vector<std::string> TankCurveItems();
std::string TankCurveItemText(int32_t number);

// The window's texts for node `node` (1 .. NodeCount): numbers in the regional format, names
// and comments trimmed, the reservoir's record, its quality records and its pressure
// threshold (the default when it has none) when a controls file is loaded.
NodeFields NodeFieldsOf(int32_t node);
// The texts of a new node at (x, y): a free name, the default ground level, the number of
// consumption categories and the categories kept from the last new node, kind Node.
NodeFields NewNodeFields(double x, double y);

// True when the node window's kind text stands for a reservoir; false for a junction or a
// text that is neither kind.
bool IsReservoirKindText(const std::string& kind);

// Why OK was refused, and where the user is to look.
struct NodeRefusal {
    int32_t messageId = 0;  // the string-table entry the message is built from
    std::string message;
    NodeField field = NodeField::kNone;
    int32_t row = -1;              // the category row (0 .. 4) of a category field
    std::string nameShown;         // for a name in use: what the name box shows afterwards
    bool openCurveEditor = false;  // the curve number is unknown: offer the curve editor
};

// The answer to a Yes/No question by its string id; true for Yes.
using NodeQuestion = std::function<bool(int32_t questionId)>;

struct NodeCommit {
    std::optional<NodeRefusal> refusal;
    int32_t node = 0;  // the node's number after the commit (0 after a refusal)
};

// OK for an existing node: checks the fields, asks the rename questions, writes the node
// in place or moves it to the other block, renames it where it is named and updates its
// water-quality and pressure-threshold records. Afterwards the node-name index is current,
// the map extents take the node in, CurrentNodeIndex is the node, ProjectModified is set and
// DialogCancelled is False; after a refusal DialogCancelled is True and nothing changed.
NodeCommit StoreModifiedNode(int32_t node, NodeFields fields, const NodeQuestion& ask);
// OK for a new node: a junction goes after the last junction (the reservoirs and their link
// ends move up one number), a reservoir after the last node with its record; then its
// records, and its ground level and categories become the next new node's defaults. Ends
// as StoreModifiedNode.
NodeCommit StoreNewNode(NodeFields fields);

// The node as the last node of the reservoir block (it must be a junction): the nodes behind
// it move one place towards the start, link ends follow by number, JunctionCount falls and
// a new blank Tanks() record is added. Returns NodeCount. The node keeps its name, its map
// annotation flags and its place values until the caller writes them.
int32_t MoveNodeToReservoirBlock(int32_t node);
// The node as the last junction (it must be a reservoir): its Tanks() record goes, the
// reservoirs in front of it move one place towards the end with their link ends. Returns
// the new JunctionCount.
int32_t MoveNodeToJunctionBlock(int32_t node);

// Whether the node's name (trimmed, upper-cased) is kept in the water-quality data: an
// initial quality, a reservoir reaction, a source or the trace source.
bool NodeUsedInQualityData(const std::string& name);
// Every such record and the trace source take the new name.
void RenameNodeInQualityData(const std::string& oldName, const std::string& newName);
// The first control rule that the rename would make longer than its 60-character field,
// 0 when every rule still fits: the first use after NODE or TANK in each rule (kind 0), or
// after LINK (kind 1); with everyUse every such use.
int32_t RuleOverflowingAfterRename(const std::string& oldName, const std::string& newName, int16_t kind = 0,
                                   bool everyUse = false);

// The categories the last new node was committed with, offered to the next one (from entry 1).
struct NewNodeDemand {
    float Demand = 0;
    int32_t HourPattern = 0, DayPattern = 0, LeakPattern = 0, CorrPattern = 0;
    float GrowthPattern = 0;
};
extern VArray<NewNodeDemand> NewNodeDemands;

}  // namespace pelmo
