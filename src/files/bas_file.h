#pragma once
// The basic-data file (.BAS): title, junctions with their consumption categories, reservoirs
// and tanks, and the pipe, pump, hydrant and valve blocks. Node coordinates come from the
// coordinates file, which the reader reads first.
#include <cstdint>
#include <string>
#include <vector>

namespace pelmo {

// Results of ReadBasFile.
enum : int32_t {
    kBasReadOk = -1,            // read; problems the user let pass are in the log (InputErrorsLogged)
    kBasReadNoCoordinates = 0,  // read, but the nodes do not span a map (reported; the open stops)
    // 2000 .. 2014: the open must stop. 2000 also when the coordinates file is missing or was
    // refused; a Cancel gives the code of the problem answered, kBasReadCancelledOther for a
    // failure without code (a number that cannot be read, a file that cannot be read).
    kBasReadCancelledOther = 2011,
    // A node named as one read before it (not kept), a link named as another (both kept: the
    // calculation refuses the network until one is renamed).
    kBasReadDuplicateNode = 2013,
    kBasReadDuplicateLink = 2014,
};

// Reads the basic-data file fileName (a bare name in the project folder) with the coordinates
// and PXY files. Every problem is a numbered message with Yes (log it and go on), No (log it
// and all later ones silently) or Cancel (stop: the open must not go on). A section head of
// no known kind is such a problem (its lines are passed over, the sections after it read);
// only "[END]" ends the data. An element whose
// end nodes or coordinates cannot be found, or a link whose name is beyond the 16 characters
// of the name fields, is not kept, so the arrays always hold whole elements; the link index
// is built whenever reading reaches the end. `quietly`: every problem goes on without a
// message, as after a No (a save reading back a file it keeps as it is, to read it as the open did).
int32_t ReadBasFile(const std::string& fileName, bool quietly = false);
// The line of the basic-data file each tank record was read from (index: the record's number
// - 1), as the last read gave them: the calculation names the line in its refusals.
const std::vector<int32_t>& BasTankLinesRead();

// Writes the network through tempName (normally "~TMP.BAS"), backup "BAS.BAK". False after a
// reported failure, which leaves the previous file in place.
bool WriteBasFile(const std::string& tempName = "~TMP.BAS");
std::string BasFileText();
// Its title section, with which it begins: the only lines of it that may be comment lines (a
// title line that begins with ";").
std::string BasTitleText();

}  // namespace pelmo
