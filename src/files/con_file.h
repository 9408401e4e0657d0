#pragma once
// The polylines file (.CON): lines drawn on the map behind the network, each with a colour,
// a shown state, a label and its points.
#include <cstddef>
#include <cstdint>
#include <string>

namespace pelmo {

// Reads clsFiles.CONfile of the project folder into ContourLines() and PolylineFileComment.
// Gives 0 when the file was read whole (also for a missing file). After a reported bad line
// (also a colour that is no number or beyond a Long) it gives kConFileBadLine, keeping the
// lines read before it: the file was not read whole and must not be saved over. A file that
// cannot be read is reported (naming it, and the line at a zero byte or a line too long) and
// gives kConFileUnread.
inline constexpr int32_t kConFileBadLine = 1;
inline constexpr int32_t kConFileUnread = 2;
int32_t ReadConFile();
// The largest X the file keeps for a point: the Single nearest 1E+20, as points are kept as
// Singles (a point typed as 1E+20 is that Single). A greater X is written as a break ("*",
// which starts a new line when read) and refused by the reader.
inline constexpr double kConLargestX = double(float(1E20));

// Writes ContourLines() through tempName (normally "~TMP.CON"), backup "CONTOUR.BAK".
// False after a reported failure.
bool WriteConFile(const std::string& tempName = "~TMP.CON");
std::string ConFileText();

// Why the polylines file cannot hold a label so that it reads back the same: the label is
// the last word of its line, so it must be one word (no blank, tab, comma or ";", which
// separate words or start the comment, no control character), hold no "." (a word with a
// point is read as a number), no byte that is no Windows-1252 character, and be 1 to
// kMaxConLabelLength characters (an empty label reads back as the polyline's number). ""
// when the file holds it.
inline constexpr std::size_t kMaxConLabelLength = 80;
std::string ConLabelRefusal(const std::string& label);

}  // namespace pelmo
