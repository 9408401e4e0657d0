#pragma once
// The water-quality file (.WQI): the kind of analysis, initial qualities, reactions,
// sources and concentration patterns.
#include <string>
#include <vector>

namespace pelmo {

// Counting pass before ReadWqiFile: sets ConcPatternCount and ConcPatternMaxLength from the
// file's lines. Always true.
bool CountWqiEntries(const std::vector<std::string>& lines);

// Reads the water-quality file's lines (without line ends) into the model, sizing the
// pattern arrays from ConcPatternCount. True when the data ended at "[End" or at the last
// line; false after a line with too few words, which has been reported ("Error in line ...
// of water quality file"). What was read before a bad line stays. A number that cannot be
// read throws (std::exception with a description) for the opening code to report.
bool ReadWqiFile(const std::vector<std::string>& lines);

// Writes the water-quality data into the project folder through the temporary name
// (normally "~TMP.WQI"), which then replaces clsFiles.WQIfile, the previous version becoming
// WQI.BAK. False after a failure, which has been reported; the previous file then stays.
bool WriteWqiFile(const std::string& fileName = "~TMP.WQI");

}  // namespace pelmo
