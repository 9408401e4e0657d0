#pragma once
// The model data of each section kind as text, for the save-and-reopen check: counts, names,
// texts and whole numbers. Decimal values are left to the writer's own comparison (the saved
// file must save again to the same bytes), since a writer's digit masks round them by design.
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
}  // namespace pelmo::fuzz
