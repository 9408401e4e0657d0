#pragma once
// The patterns file (.PAT): pattern time step, hour patterns, day factors, leakage
// percentages, correction factors and relative growth entries.
#include <string>
#include <vector>

namespace pelmo {

// Counting pass before ReadPatFile: sets HourPatternCount (runs of consecutive hour-pattern
// lines with one number) and HourPatternMaxLength (most multipliers in one run) from the
// file's lines. False after a line it cannot count (a pattern number that is no Integer, more
// patterns or values than the tables hold): the message "Error in line" with the reason has
// then been shown and the status reads "Ready".
bool CountPatterns(const std::vector<std::string>& lines);

// Reads the patterns file's lines (without line ends) into the pattern arrays: slots from
// HourPatternCount, each holding its own pattern's multipliers. True when the data ended at
// "[End" or at the last line; false after an unrecognised line, a number that cannot be read
// or an entry the arrays cannot hold, which has been reported ("Error in line ... of pattern
// file" and why). What was read before it stays.
bool ReadPatFile(const std::vector<std::string>& lines);

// Writes the pattern arrays to the project folder as clsFiles.PATfile through the temporary
// name (normally "~TMP.PAT"), keeping the previous file as PAT.BAK. False after a failure,
// which has been reported; the previous file is then left in place.
bool WritePatFile(const std::string& tempName = "~TMP.PAT");

}  // namespace pelmo
