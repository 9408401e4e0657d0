#pragma once
// The model data of each section kind as text, for the save-and-reopen check: counts, names,
// texts and whole numbers (the *Snapshot functions), and every number the readers fill, to
// the last bit (the *Values functions): a save writes each value so that it reads back as the
// same, so a value changed by a save and a reopen is a fault of the writer or the reader.
#include <string>

namespace pelmo::fuzz {
std::string NetworkSnapshot();   // basic data with the coordinates matched
std::string PolylineSnapshot();  // the PXY file
std::string ContourSnapshot();   // the CON file
std::string PatternSnapshot();
std::string LibrarySnapshot();
std::string ControlSnapshot();
std::string QualitySnapshot();
std::string ReliabilitySnapshot();

std::string NetworkValues();
std::string PolylineValues();
std::string ContourValues();
std::string PatternValues();
std::string LibraryValues();
std::string ControlValues();
std::string QualityValues();
}  // namespace pelmo::fuzz
