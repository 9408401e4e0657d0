#pragma once
// The curve editor's tables without a window: the working copies of the pump, hydrant and
// reservoir curve libraries, the points grid of one curve as rows of cell texts, its store
// with the continuity test, the chart points of a curve and the duplicate-number test.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "editors/pattern_tables.h"

namespace pelmo {

// Curve kinds as the kind selector lists them.
enum : int32_t { kPumpCurves = 0, kHydrantCurves = 1, kTankCurves = 2 };

// The curve number the editor preselects when opened for a kind (set by the curve combos of
// the node and link editors).
extern int32_t CurveToShow;

// Working copies: LoadCurves copies the three libraries in, SaveCurves copies them back and
// sets PumpCurveCount and HydrantCurveCount.
void LoadCurves();
void SaveCurves();
// The upper bound of the working copy of a kind (its number of curves).
int32_t EditCurveCount(int32_t kind);
// Appends an empty curve to the working copy; formula selects "QH" over "P ". Its index.
int32_t AddEditCurve(int32_t kind, bool formula);
// Removes element index, the later ones moving up.
void RemoveEditCurve(int32_t kind, int32_t index);
int32_t EditCurveNumber(int32_t kind, int32_t index);
std::string EditCurveComment(int32_t kind, int32_t index);
void SetEditCurveHead(int32_t kind, int32_t index, int32_t number, const std::string& comment);
// "QH" curves are formula curves.
bool EditCurveIsFormula(int32_t kind, int32_t index);
void SetEditCurveFormula(int32_t kind, int32_t index, bool formula);

// The most rows a curve of the kind keeps: 99 for pumps and hydrants, 10 for reservoirs.
int32_t CurveRowLimit(int32_t kind);
// The points grid of a working curve: 5 cells per row for formula curves, else 2.
GridRows CurveRows(int32_t kind, int32_t index, bool formula);
// The row (2 ..) whose Qmin does not meet the Qmax of the row above, 0 when all join; the
// last row holding data is tested, and when its flows are zero every row up to row 2.
int32_t ContinuityBreak(const GridRows& rows);
// Stores rows (trailing empty rows already dropped) into the working curve, as many as it
// holds: false when rows had to be left out.
bool StoreCurveRows(int32_t kind, int32_t index, bool formula, const GridRows& rows);
// The chart points of a grid: formula rows give 10 points each from Qmin to Qmax;
// reservoir rows (elevation, volume) give (volume, elevation).
std::vector<std::pair<float, float>> FormulaToPoints(int32_t kind, bool formula, const GridRows& rows);
// The list row (2 ..) of the first repeated number, 0 when none; numbers read as whole
// numbers typed (ReadTypedWhole), those below 1 or none take no part. `duplicate` gets the
// number.
int32_t DuplicateCurveRow(const std::vector<std::string>& numbers, int32_t& duplicate);
// "Pump No. 3 already exists." and the like.
std::string DuplicateCurveMessage(int32_t kind, int32_t number);

// The first working curve (pumps, hydrants, then reservoir tables) that the library's reader
// would refuse for its rows (CurveRowsRefusal of files/phf_file.h), or a tank relation whose
// elevations or volumes do not rise: its kind, its index and the reason naming the curve
// ("Pump No. 1: A curve needs at least two rows."); index 0 when every curve can be kept.
struct RefusedCurve {
    int32_t kind = 0, index = 0;
    std::string message;
};
RefusedCurve FirstRefusedEditCurve();
// The first pump or hydrant curve of the working copies that no flow balances, though its
// values are within their rows (model/curve_shape.h): a row whose head goes beyond what a
// curve may give, or a pump's head that rises with the flow (a hydrant's loss that falls);
// the reason names the curve and the row. Index 0 when every curve can be calculated.
RefusedCurve FirstUnsolvableEditCurve();

// Why the points grid of a curve cannot be kept, naming the curve, the row and the cell
// (`headings` the grid's column headings), "" when it can: the first two cells of every row
// up to the last row holding data must be numbers (a blank cell, an empty row, is no point;
// a formula row's blank coefficient is 0), and the elevations of a tank relation must rise
// from row to row, its volumes with them. `row` and `col` get the cell at fault.
std::string CurvePointsRefusal(int32_t kind, bool formula, int32_t number, const GridRows& rows,
                               const std::vector<std::string>& headings, int32_t& row, int32_t& col);

}  // namespace pelmo
