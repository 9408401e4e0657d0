#pragma once
// The link editors' work without windows: the texts their fields show for a link drawn on
// the map or an existing link, what a change of type puts in them, the name rule of the
// name box, the checks of OK, and writing a new or an edited link into its type group
// (pipes, pumps, hydrants, valves) with its valve record, reaction records, status and
// renames. Every check runs before the first change, so a refused OK leaves the model as
// it was.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/value_limits.h"

namespace pelmo {

// The fields of the link windows that a check can point at.
enum class LinkField {
    kNone,
    kName,
    kType,
    kNode1,
    kNode2,
    kDiameter,
    kLength,
    kRoughness,
    kPipeLoss,
    kSetting,
    kValveLoss,
    kCurve,
    kBulk,
    kWall,
    kComment,
    kBulkComment,
    kWallComment,
};

// The type groups of the link arrays, in their order.
enum class LinkGroup { kPipe, kPump, kHydrant, kValve };

// Everything a link window holds between showing and committing, as its boxes hold it.
struct LinkFields {
    std::string name;
    std::string type;  // the text of the type list, LinkKindNames(0 .. 8)
    std::string node1, node2;
    std::string diameter = "0", length = "0", roughness = "0", pipeLoss = "0";
    std::string setting = "0", valveLoss = "0";
    std::string curve;                    // the curve-number box's text
    std::vector<std::string> curveItems;  // its list
    bool closable = false;                // "Pipe is a shut-off valve"
    bool closed = false;                  // "Pipe is closed"
    bool closedShown = false;             // ... and whether that box is offered
    std::string comment;
    std::string bulk, bulkComment, wall, wallComment;
};

// The type code of a type-list text (0 Checkvalve, 1 Pipe, 2 Pump, 3 Hydrant, 4 PRV .. 8
// TCV), compared exactly with the texts of the current language; -1 for any other text.
int32_t LinkTypeCode(const std::string& typeText);
LinkGroup GroupOfType(int32_t typeCode);
// The group whose range of the link arrays holds link `link` (1 .. LinkCount).
LinkGroup GroupOfLink(int32_t link);

// The curve-number list for a type: the numbers of the pump (type 2) or hydrant (type 3)
// library, each with a blank in front of a number that is not negative (" 7"); empty for
// the other types.
std::vector<std::string> CurveItemsOf(int32_t typeCode);
std::string CurveItemText(int32_t number);
// The item the list shows for link `link`: its curve number's item; for curve number 0 the
// first item when its stored kind is a pump or hydrant; "" when none fits.
std::string CurveItemOf(int32_t link, const std::vector<std::string>& items);

// The unit beside the valve setting for a valve type (4 .. 8), the pressure unit given for
// PBV; "" for TCV and for a unit code without a caption.
std::string ValveSettingUnit(int32_t typeCode, const std::string& pressureUnit);
// The unit of the wall roughness under the project's head-loss formula: "mm" for
// Darcy-Weisbach, the C value of Hazen-Williams, the n value of Manning.
std::string RoughnessUnit();
// The roughness offered for a pipe that has none: the kept default when it was entered
// under the project's formula (the settings' value counts as Darcy-Weisbach, in mm) and is
// one a pipe may hold, otherwise a usual value of the formula.
float OfferedRoughness();

// The texts of the link drawn on the map, the slot at LinkCount: a free name, the type
// Pipe, the end nodes, the straight node distance as the length (one decimal), the kept
// defaults (a diameter no pipe may hold is none: the settings' value, else 100), the global
// reaction coefficients.
LinkFields NewLinkFields();
// The texts of link `link` (1 .. LinkCount) for the link editor: its type (a closable
// pipe as Pipe with the shut-off box ticked), its values, its valve record, its reaction
// records over the global coefficients; a curve number the library lacks as it is.
LinkFields LinkFieldsOf(int32_t link);
// What choosing type `typeCode` in the link editor puts into the fields of link `link`:
// for the pipe types the link's values, or the defaults where it has none (length 25); for
// a pump or hydrant its library's numbers and the link's curve; for a valve setting and
// loss 0 and the link's diameter, then its valve record's values.
void ApplyLinkType(int32_t link, int32_t typeCode, LinkFields& f);

// The name box's rule, run on every change of its text: each blank is cut out with one
// message each, then a name longer than 15 characters is cut with a message. The link
// editor writes the length in the message with a sign blank (" 15"), the add dialog without.
struct RepairedLinkName {
    std::string text;
    std::vector<std::string> messages;
};
RepairedLinkName RepairLinkName(const std::string& text, bool signBlank);

// The message id of a refused number box: the message names the box and says why (a text
// that is no number, a value the files or the engine do not take, value_limits.h).
inline constexpr int32_t kValueRefused = 2683;

// The caption that names a field in a message, without its "&".
std::string LinkFieldCaption(LinkField field);
// Why a number box's text is refused (a paste into it is checked so, and OK checks it the
// same way): no number as every window reads one, or a value the files and the engine do not
// take for the field under the type `typeCode` (model/value_limits.h); the bulk and wall
// boxes take an empty text as 0. "" when the text is taken.
std::string LinkBoxRefusal(LinkField field, int32_t typeCode, const std::string& text);
// The row of the table of limits a number box of the type is checked by.
ValueField LinkFieldRow(LinkField field, int32_t typeCode);

// Why OK was refused, and where the user is to look.
struct LinkRefusal {
    int32_t messageId = 0;  // the string-table entry the message is built from
    std::string message;
    LinkField field = LinkField::kNone;
    bool beep = false;             // a beep goes with the message
    bool openCurveEditor = false;  // the curve number is unknown: offer the curve editor
    // A node name that is no node is put back to the stored one (the link editor).
    std::optional<std::string> node1Shown, node2Shown;
};

// The answer to a Yes/No question by its string id; true for Yes.
using LinkQuestion = std::function<bool(int32_t questionId)>;

struct LinkCommit {
    std::optional<LinkRefusal> refusal;
    int32_t link = 0;  // the link's number after the commit (0 after a refusal)
};

// OK of the add dialog for the slot at LinkCount: checks the fields, then the link goes to
// the end of its type group (a valve with a new last valve record), its reaction records
// and status are written, the link-name index is rebuilt, AddedLinkIndex and
// CurrentLinkIndex are the link, FullRedrawNeeded and ProjectModified are set,
// DialogCancelled is False, and the diameter, roughness and local loss become the next new
// link's defaults. After a refusal nothing changed (the slot stays).
LinkCommit StoreNewLink(LinkFields fields);
// Cancel of the add dialog: the slot at LinkCount goes; DialogCancelled is True.
void DropNewLinkSlot();
// OK of the link editor for link `link`: checks, the rename questions (control rules, then
// water-quality data, each only where the old name is used), then the link rewritten in
// place or moved to the end of its new type group, its reaction records and status, the
// name index. Ends as StoreNewLink (without the defaults); DialogCancelled stays as it was
// after a refusal.
LinkCommit StoreModifiedLink(int32_t link, LinkFields fields, const LinkQuestion& ask);

// Link `link` as the last member of group `to` (its own group: nothing moves). The links
// between its old and its new place move one place, every link array keeping each link's
// own entries; a link that leaves the valve group loses its Valves() record (the records
// behind it move down), one that enters it gets a blank record at the end. The group
// counts follow. Returns the link's new number.
int32_t MoveLinkToGroup(int32_t link, LinkGroup to);

// The initial status (2 closed, 3 open) OK gives a link of type `typeCode`. A pump or
// hydrant is open, any other link closed when its diameter text reads 1 or less, else as
// the closed box says when it is offered. `kept` is the stored status of an edited link
// that stays in its group while a controls file is loaded and the box is not offered for
// its type (0: none), so that an edit does not open a link the controls file closes.
int32_t LinkStatusAfterOk(int32_t typeCode, const std::string& diameter, bool closedShown, bool closed,
                          int32_t kept = 0);

// Whether a bulk or wall reaction record carries the link name (trimmed, upper-cased).
bool LinkUsedInQualityData(const std::string& name);
// Every such record takes the new name.
void RenameLinkInQualityData(const std::string& oldName, const std::string& newName);

}  // namespace pelmo
