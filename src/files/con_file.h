#pragma once
// The polylines file (.CON): lines drawn on the map behind the network, each with a colour,
// a shown state, a label and its points.
#include <cstdint>
#include <string>

namespace pelmo {

// Reads clsFiles.CONfile of the project folder into ContourLines() and PolylineFileComment.
// Gives 0 in every case it returns (also for a missing file and after a reported bad line,
// keeping the lines read before it). A file that cannot be read or a colour beyond a Long
// throws for the caller.
int32_t ReadConFile();
// Writes ContourLines() through tempName (normally "~TMP.CON"), backup "CONTOUR.BAK".
// False after a reported failure.
bool WriteConFile(const std::string& tempName = "~TMP.CON");
std::string ConFileText();

}  // namespace pelmo
