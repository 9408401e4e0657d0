#pragma once
// The water-quality file (.WQI): the kind of analysis, initial qualities, reactions,
// sources and concentration patterns.
#include <string>
#include <vector>

namespace pelmo {

// Counting pass before ReadWqiFile: sets ConcPatternCount and ConcPatternMaxLength from the
// file's lines. False after a line it cannot count (a pattern number beyond an Integer, a
// table too large), reported as the reader's line error.
bool CountWqiEntries(const std::vector<std::string>& lines);

// Reads the water-quality file's lines (without line ends) into the model, sizing the
// pattern arrays from ConcPatternCount. True when the data ended at "[End" or at the last
// line; false after a line with too few words, which has been reported ("Error in line ...
// of water quality file"), as after a number that cannot be read or an entry the tables cannot
// hold. What was read before a bad line stays.
bool ReadWqiFile(const std::vector<std::string>& lines);

// Writes the water-quality data into the project folder through the temporary name
// (normally "~TMP.WQI"), which then replaces clsFiles.WQIfile, the previous version becoming
// WQI.BAK. False after a failure, which has been reported; the previous file then stays.
bool WriteWqiFile(const std::string& fileName = "~TMP.WQI");

}  // namespace pelmo
