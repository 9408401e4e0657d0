#pragma once
// The supply-reliability demand table without its window: for the chosen nodes the demand
// asked over the calculation (average per step and total), the share of it supplied, and
// the house connections the average demand stands for, with a totals row and a row filter.
// The window (calc/qt/reliability_forms.h) shows a DemandTable in its grid.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/keyed_collection.h"
#include "platform/varray.h"

namespace pelmo {

// pelmo.cfg, section and key of the conversion factor (house connections per m3/h of
// average demand), and its default.
inline constexpr const char* kReliabilitySection = "Reliability settings";
inline constexpr const char* kConversionKey = "ConxConversion";
inline constexpr const char* kDefaultConversion = "90";

// The length of one result time step in hours, from the unit of the loaded results
// (ResultTimeUnit; a name of the interface language or of the file, compared without regard
// to case, when the code is unknown); 0 for a unit that is none of day, hour, minute, second.
double GetTimeStepFactor();

// The demand rows of the nodes picked on the map, for the total-demand window and the
// reliability demand table (BuildDemandRows): 0 .. count, row 0 empty.
extern VArray<std::string> SelectionDemandRows;
extern int32_t SelectionDemandRowCount;

// Fills SelectionDemandRows() 1 .. n (SelectionDemandRowCount = n) for the names of `nodes`
// in their order: "name Qavg Qtot fraction", one blank apart, from NodeDemandSums() (asked,
// A) and NodeSuppliedSums() (supplied, D) of each node. With one step Qavg and Qtot are both
// A, else A / steps and A x GetTimeStepFactor(), each "0.00"; the fraction is D / A, "0.000".
// Nodes that asked nothing, and names that name no node, get no row.
void BuildDemandRows(const KeyedCollection<std::string>& nodes, int32_t steps);

// The filter operators by index: "<", "<=", "=", ">=", ">", "<>".
inline constexpr std::array<const char*, 6> kFilterOperators = {"<", "<=", "=", ">=", ">", "<>"};
// Whether `left op right` holds, for the operator index (false for another index).
template <class T>
bool FilterHolds(const T& left, int32_t op, const T& right) {
    switch (op) {
        case 0:
            return left < right;
        case 1:
            return left <= right;
        case 2:
            return left == right;
        case 3:
            return right <= left;
        case 4:
            return right < left;
        case 5:
            return !(left == right);
        default:
            return false;
    }
}

// A cell's number as the totals and the filter read it: the table's regional text, the
// number before a trailing percent sign for the supplied column ("95.3%" reads 95.3); 0 for
// a cell that holds no number a Single holds.
float DemandCellNumber(const std::string& text);
// The conversion factor the user typed, read as every number from a user is
// (ReadTypedNumber) and kept as a Single; false, with the reason in *why, otherwise.
bool ReadConversionFactor(const std::string& text, float& factor, std::string* why = nullptr);

// What the table shows: the heading row, the node rows and the totals row, five columns.
class DemandTable {
public:
    using Row = std::array<std::string, 5>;

    // Column headings: "Node Name", "Qavg", "Qtot", "Q %", "# Conn.".
    Row headings;
    // Table rows 1 .. m.
    std::vector<Row> rows;
    // Table row m + 1.
    Row totals;

    // All rows again from the stored rows ("name Qavg Qtot fraction"; entry 0 holds none),
    // column 4 as a percentage with one decimal, column 5 the factor times Qavg (a factor
    // ReadConversionFactor refuses gives 0), then the totals.
    void Fill(const VArray<std::string>& storedRows, const std::string& factorText);
    // Sums of columns 2, 3 and 5 ("0.00") and the supplied share of the listed demand,
    // each row weighted by its Qtot ("0.0%"; 100.0% when no demand is listed).
    void ComputeTotals();
    // Keeps the node rows whose cell in `column` (1 .. 5) satisfies `cell op value`: the name
    // column upper-cased and compared as text by character code, the others as numbers (the
    // value read as every number from a user is; one that is none compares as 0).
    // Gives the number of rows removed; the totals are left to ComputeTotals.
    int32_t ApplyFilter(int32_t column, int32_t op, const std::string& upperValue);
};

// Reads the conversion factor from pelmo.cfg (default "90").
std::string LoadConversionFactor();
// Writes the number of the factor text (ReadConversionFactor) back under "ConxConversion" as
// a Single's text. False, with the text left unstored, when the text is no number or the
// file cannot be written; `error` then holds the run-time error number, and *why the reason
// a refused text was refused.
bool SaveConversionFactor(const std::string& factorText, int32_t& error, std::string* why = nullptr);

}  // namespace pelmo
