#pragma once
// The reliability selection file (.BRK): the failures the supply-reliability analysis
// examines, single pipes ("PIPE name") and whole sections, each named by a pipe inside it
// ("SECTION name"). The writer follows each SECTION line with the closable pipes that
// bound that section (one name per line, read by the engine, passed over by our reader).
#include <string>
#include <vector>

namespace pelmo {

// Reads the file's lines (without line ends) into ReliabilityItems() 1 .. and
// ReliabilityItemCount, then determines the sections of the object model afresh. Lines
// other than a two-word PIPE or SECTION line are passed over; the data end at a word
// holding "[End" or at the last line. A PIPE or SECTION line naming no link is reported
// ("Error in line ... of supply sustainability file") and gives false; the entries before
// it stay and the sections are left as they were.
bool ReadBrkFile(const std::vector<std::string>& lines);
// The reading alone, without determining the sections: the entries, or false after a
// reported line.
bool ReadBrkItems(const std::vector<std::string>& lines);
// Reads clsFiles.BRKfile from the project folder as above. A file that cannot be read is
// reported (naming it, and the line at a zero byte or a line too long) and gives false.
bool ReadBrkFile();

// Writes ReliabilityItems() as clsFiles.BRKfile in the project folder through the
// temporary name, keeping the previous file as BRK.BAK. The closable pipes of a section
// entry come from the sections last determined (Model); with no model, or a section that
// no closable pipe bounds, the user is told once per entry. False after a failure, which
// has been reported; the previous file then stays in place.
bool WriteBrkFile(const std::string& tempName = "~TMP.BRK");

// Sets the project's reliability hooks to the reader and the writer (what the open and the
// save also do when the hooks are unset).
void InstallBrkFileHooks();

}  // namespace pelmo
