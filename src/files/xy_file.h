#pragma once
// The coordinates file (.XY) and its companion, the PXY polylines file (named like the
// coordinates file with the extension PXY).
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace pelmo {

// Reads clsFiles.XYfile of the project folder into CoordRecords() and builds the coordinate
// index. False after a bad line (reported as "Error in line ... of coordinates file" with the
// reason); the records read before it stay. A bad line is also one whose coordinates or
// ground level lie beyond what a node may hold (model/value_limits.h), and one whose name an
// earlier line has with other values.
bool ReadXYFile();
// What the last ReadXYFile read that a save would not write as it stands, for the basic-data
// reader to tell with its own problems (the network's two files are kept or written together):
// a head not written in full, a line after the end mark (each a line number and the reason, a
// string id of files/section_text.h); and the line each coordinate record was read from
// (record r at r - 1), so that a record no node takes can be told at its line.
struct XyLineToTell {
    int32_t number = 0;
    int32_t reason = 0;
};
const std::vector<XyLineToTell>& XyLinesToTell();
const std::vector<int32_t>& CoordRecordLines();
// Lets go of the line numbers kept for the basic data's messages, once it is read.
void ReleaseCoordRecordLines();
// The coordinates file read before the basic data: ReadXYFile, after telling a file the
// folder lacks (with the project file's lines that named none it can use), and telling once a
// file that places no node at all. False when the open stops there (told).
bool ReadCoordinatesFile();
// Writes the nodes' coordinates through tempName (normally "~TMP.XY", backup "XY.BAK"),
// erases CoordRecords() and then writes the PXY file. False after a reported failure (the
// PXY file is then not written).
bool WriteXYFile(const std::string& tempName = "~TMP.XY");
// Whether a kept place (model/model_state.h, XyKeptPlaceLines) gives way to a node of the
// network (upper-cased, trimmed names): its node is in the network now, which writes its own.
bool XyKeptPlaceGivesWay(const std::string& line, const std::unordered_set<std::string>& nodeNames);
// The text the coordinates writer writes.
std::string XYFileText();
// Its head and the comment block under it: every comment line the writer writes, the same in
// either language (what an open takes for the writer's own, without writing the file).
std::string XyHeadText();

// The PXY file's name: the coordinates file's name without extension and ".PXY".
std::string PxyFileName(const std::string& xyFileName);
// Reads the PXY file of the coordinates file into Polylines() (entry 0 spare). A missing
// file is no error. The polylines are optional: a bad line (also a coordinate that is no
// number or beyond a Double, an empty name), a zero byte or a line too long, and a file that
// cannot be read (a folder, a device, a link that leads nowhere) are told naming the file and
// why, and end the reading, keeping the polylines read.
void ReadPxyFile();
// True after ReadPxyFile did not read the file whole: WritePxyFile then leaves it alone.
extern bool PxyFileIncomplete;
// Writes Polylines() to the PXY file through the temporary name formed from tempName
// ("~TMP.PXY", backup "PXY.BAK"); nothing when there are no polylines. False after a
// reported failure.
bool WritePxyFile(const std::string& tempName = "~TMP.XY");
std::string PxyFileText();
// The same of the PXY file: its head and its comment block.
std::string PxyHeadText();

}  // namespace pelmo
