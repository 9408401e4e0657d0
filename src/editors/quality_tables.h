#pragma once
// The water-quality dialogs without a window: the analysis kind of each option button, the
// trace source look-up, the chemical settings as typed, and the concentration-pattern grid
// with its store and time-step columns.
#include <cstdint>
#include <string>

#include "editors/pattern_tables.h"

namespace pelmo {

// Option buttons 0 none, 1 concentration, 2 trace, 3 average age against Qualflag
// 0 none, 1 chemical, 3 trace, 2 age; -1 for a value with no button.
int32_t QualflagOfOption(int32_t option);
int32_t OptionOfQualflag(int32_t qualflag);

// The number of the first node whose name equals the text (case-blind, cleaned), 0 when none.
int32_t FindTraceNode(const std::string& text);

// The chemical dialog's boxes as typed.
struct ChemicalSettingsText {
    std::string name, bulk, wall, diffusion, limit;
    std::string nameComment, bulkComment, wallComment, diffusionComment, limitComment;
};
ChemicalSettingsText CurrentChemicalSettings();
// The first number box whose text is no number the water-quality file can hold (1 bulk,
// 2 wall, 3 diffusion, 4 limiting potential), 0 when every one reads; an empty box is no
// refusal. The message that says so.
int32_t RefusedChemicalBox(const ChemicalSettingsText& text);
std::string ChemicalRefusalText(int32_t box, const ChemicalSettingsText& text);
// The first comment box whose text the water-quality file would not give back as typed (1
// the name's, 2 bulk, 3 wall, 4 diffusion, 5 limiting potential), 0 when none; `why` says
// why, naming the box.
int32_t RefusedChemicalComment(const ChemicalSettingsText& text, std::string& why);
// A comment box's caption (numbered as above) as its messages name it, and why its text
// would not come back from the file as typed ("" when it would).
std::string ChemicalCommentCaption(int32_t box);
std::string ChemicalCommentRefusal(int32_t box, const std::string& text);
// Stores the boxes (none refused): an empty coefficient is "0" in `text` and stored as 0; an
// empty limiting potential is stored as -99; the name (checked by ChemicalNameRefusal) and the
// comments as the water-quality file gives them back: the name upper-cased, all trimmed.
void StoreChemicalSettings(ChemicalSettingsText& text);

// The concentration-pattern grid: n slot rows of number, m step cells and comment.
GridRows ConcGridRows();
// The text of a concentration multiplier.
std::string ConcValueText(float value);
// The decimals the grid's multiplier cells show: as many as the multipliers held need in
// ConcValueText, at least 3 and at most kMostConcGridDecimals.
inline constexpr int32_t kMostConcGridDecimals = 9;
int32_t ConcGridDecimals();
// Checks the grid whole, then stores it column by column, as the dialog's OK does: a row
// holding multipliers needs a pattern number (1 .. 32767, no number twice), a multiplier
// must be a number a Single holds (read as typed or pasted); the rows are what the grid's
// cells hold, never what they show rounded. A refusal has been told, naming the cell, and
// stored nothing.
GridRefusal StoreConcRows(const GridRows& rows, int32_t steps);
// The table's number of time steps (the second dimension's upper bound).
int32_t ConcStepCount();
void SetConcStepCount(int32_t steps);
// The heading of multiplier column c in the pattern time unit.
std::string ConcStepHeading(int32_t col);

}  // namespace pelmo
