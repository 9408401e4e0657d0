#pragma once
// The values a field of the network may hold: what the section readers read back without a
// line error and the engine takes without refusing the network. The readers check a value
// against this table, and every window that takes a value (the node and link editors, the
// data overview, the toolkit, pastes of model text) refuses what the table refuses, with
// the reason, so that nothing a window accepts makes a project the program will not open
// again or calculate. The table also holds the rows of the windows' own settings (legend
// limits, graph scales, page margins ...): every number box and number cell of a window
// carries its row (model/qt/number_rows.h); the calculation's settings are model/run_limits.h's.
#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelmo {

// The limits are what a network can have (a pipe of up to 100 m across, a demand of up to
// a million m3/h at one node ...), so that every value the table lets in is one the engine
// can solve with; beyond them lie only typing slips and values meant as "infinite".
enum class ValueField : int32_t {
    kCoordinate,     // node X and Y (coordinates file)
    kGroundLevel,    // node ground level (coordinates file)
    kDemand,         // a consumption category's average demand
    kPatternNumber,  // the five pattern numbers of a category
    kPipeDiameter,   // pipes of every kind (with a check valve, closable)
    kPipeLength,
    kPipeRoughness,
    kLocalLoss,  // a pipe's or valve's local-loss coefficient
    kValveDiameter,
    kValveSetting,        // a throttle valve's setting, its loss coefficient, which may be large
    kTankLevel,           // a reservoir's initial, minimum and maximum level
    kTankDiameter,        // a cylindrical reservoir's diameter
    kTankVolume,          // its minimum volume
    kPressureThreshold,   // a junction's pressure threshold (controls file)
    kInitialQuality,      // a node's initial quality: a concentration, age or percentage
    kQualityValue,        // a source concentration, a reaction coefficient
    kGrowthYear,          // a planning year of a growth pattern (0: none given)
    kGrowthPercentage,    // a growth pattern's percentage a year
    kSpecificGravity,     // the calculation's specific gravity (controls file)
    kViscosity,           // the kinematic viscosity (m2/s)
    kDiffusivity,         // the chemical's molecular diffusivity (m2/s; 0: the usual one)
    kLimitingPotential,   // the limiting concentration (mg/l; -99: none)
    kPumpSpeed,           // a control rule's setting of a pump: its relative speed
    kRuleSetting,         // a control rule's setting of a pipe or hydrant (0 closes it)
    kRulePercentage,      // a percentage rule's share of the other link's flow
    kPatternValue,        // a pattern's multiplier or factor (hour, day, correction, leakage, concentration)
    kConcPatternNumber,   // a concentration pattern's number
    kCurveNumber,         // a pump, hydrant or reservoir curve's number in the library
    kCurveValue,          // a curve's flow or head, a volume table's volume or level
    kCurveCoefficient,    // a formula curve's coefficient a, b or c
    kPolylineCoordinate,  // a point of a polyline drawn on the map
    kPressureValveSetting,  // a PRV's, PSV's or PBV's setting: a head (m)
    kFlowValveSetting,      // an FCV's setting: the most it passes forward (m3/h)
    // The settings of the windows: what their boxes take.
    kLegendLimit,       // a class limit of a legend
    kGraphScale,        // a graph's axis minimum, maximum or tick interval
    kDemandCategories,  // the number of consumption categories of a junction
    kAspectRatio,       // the map's aspect ratio
    kFontSize,          // the map's font size (points)
    kLineWidth,         // a line width of the variable line thickness (pixels)
    kDiameterLimit,     // a diameter limit of the variable line thickness
    kLineWidthStep,     // the interval or lowest value that generates those limits
    kDecimals,          // a number of decimals shown
    kPatternTimeStep,   // the patterns' time step, in its unit
    kPageMargin,        // a page margin of the print-out (cm or inches)
    kCopies,            // the number of copies printed (0: one)
    kConversionFactor,  // the reliability demand table's conversion factor
    kFilterValue,       // a value a table or a selection is filtered by
};
inline constexpr int32_t kValueFieldCount = int32_t(ValueField::kFilterValue) + 1;

struct ValueRange {
    double low = 0, high = 0;
    bool lowIncluded = true;  // false: the value must lie above `low`
    bool whole = false;       // whole numbers only
    bool single = true;       // kept as a Single: checked as narrowed to one
};
const ValueRange& RangeOf(ValueField field);
// The value as the field keeps it: narrowed to a Single where the field is one (a value
// beyond a Single becomes an infinity; 1E-46 becomes 0), else as it is.
double StoredValue(ValueField field, double value);
// A field's limits as the field keeps them, and how it takes a value: WithinRange's row,
// made from the table of limits. Inline, as the readers and the engine ask it for every value.
struct HeldRange {
    double low, high;
    bool lowIncluded, whole, single;
};
extern const std::array<HeldRange, kValueFieldCount> kHeldRanges;
// Whether the value, as the field keeps it (StoredValue), lies within the field's range,
// whose limits are held as the field keeps them too (NaN never does). Every door that stores a value checks
// it here: the windows, the model text's paste, the section readers and the engine's reading of the model.
inline bool WithinRange(ValueField field, double value) {
    const HeldRange& held = kHeldRanges[std::size_t(field)];
    // As StoredValue narrows it (a NaN stays one, and fails the tests below).
    double v = value;
    if (held.single)
        v = std::fabs(v) > double(FLT_MAX) ? std::copysign(double(INFINITY), v) : double(float(v));
    if (!(v <= held.high)) return false;
    if (held.lowIncluded ? !(v >= held.low) : !(v > held.low)) return false;
    // A whole field's limits lie well within a 64-bit integer (value_limits.cpp checks it): a
    // value between them is whole when its integer part is itself.
    return !held.whole || v == double(int64_t(v));
}
// What the field takes, told to the user: "Type a number above 0, up to 100000.", "Type a
// whole number from 0 to 999." ... (the regional decimal symbol in the numbers).
std::string RangeText(ValueField field);
// Why the field does not take the value: "" when it does; else RangeText, after "%1 would
// become 0 in its field." where the value narrowed to the field is what falls outside (text
// is the value as the user gave it).
std::string RangeRefusal(ValueField field, double value, std::string_view text);
// What the field takes, in the engine's report: "a number above 0, up to 100000".
std::string RangeWords(ValueField field);
// The limit of the field's range a value lies beyond, as the field keeps it: -1 below its low
// (or at a low the range does not take), 1 above its high, 0 for neither (within it, no
// number, a fraction in a field of whole numbers). Every message that names one limit names
// this one, so that a value far below the range is not told the range's top.
int32_t CrossedLimit(ValueField field, double value);
// That limit worded for a message (the regional decimal symbol in its number): "at most
// 1000000", "at least -1000000", "above 0"; both limits where the value crossed neither
// ("from -1000000 to 1000000").
std::string CrossedLimitText(ValueField field, double value);
// The same in the engine's report's words and numbers ("at least -1000000").
std::string CrossedLimitWords(ValueField field, double value);
// The field's name in the engine's messages ("pipe diameter" ...).
const char* FieldName(ValueField field);
// The name of the field's row as a window's number box or cell carries it ("value:pipe
// diameter"), and the field of such a name (false for a name of no field).
std::string RowName(ValueField field);
bool FieldOfRowName(std::string_view name, ValueField& field);
// The string id of the field's name in the user's messages ("pipe diameter (mm)" ...).
int32_t FieldNameId(ValueField field);
// The field a valve's setting is checked by, by its kind (LinkKinds(): 4 PRV .. 8 TCV): a
// pressure valve's is a head, a flow-control valve's a flow, a throttle valve's (and that of a
// kind not known) its loss coefficient.
ValueField ValveSettingField(int32_t linkKind);
// The field a control rule's numeric setting is checked by: a reservoir's level (TANK), a
// pump's relative speed, a valve's setting by its kind, the open/closed number of any other link.
ValueField RuleSettingField(bool tank, int32_t linkKind);

// A number typed or pasted into a field: read by ParseTypedNumber (platform/regional.h) and
// checked against the field's range as the field keeps it. Empty text is refused unless
// `emptyIs` names the value it stands for. The reason of a refusal names the field by
// `caption` when it is not empty. The value is the one the field keeps.
struct FieldNumber {
    bool ok = false;
    double value = 0;
    std::string reason;  // why the text was refused
};
FieldNumber ReadFieldNumber(ValueField field, std::string_view text, const std::string& caption = {},
                            const double* emptyIs = nullptr);

// A character the project's files cannot hold (they hold Windows-1252 text only), named by
// its code point ("U+0141"), refused in the field or box `caption` names.
std::string OutsideCodePageText(const std::string& caption, const std::string& character);

// The first control character of the text -- a tab, a line end, any other of U+0000-U+001F,
// or DEL -- named as a message names it ("a tab", "a line end", "the control character
// U+0001"); "" when the text holds none. No key types one into a box or a cell, and the
// files would cut, split or drop it.
std::string FirstControlCharacter(std::string_view text);
// A control character (named by FirstControlCharacter) that a pasted or dropped text brings
// into the box `caption` names: refused, nothing taken.
std::string ArrivedControlText(const std::string& caption, const std::string& character);
// Why a cell refuses a text holding a control character (named by FirstControlCharacter).
std::string ControlCellReason(const std::string& character);

// A name the section files keep as it is: 1 to maxLength characters, no blank, none of
// " ' < > / \ + = | * , ; : . (the name box's refused characters: word and comment
// separators, a point a reader takes for a number), no "[" (a section head) or control
// character, not beginning with "$$" (never drawn).
bool StorableElementName(const std::string& name, std::size_t maxLength);

}  // namespace pelmo
