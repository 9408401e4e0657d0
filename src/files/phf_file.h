#pragma once
// The pump and hydrant library (.PHF): pump and hydrant curves (formula or points) and the
// volume tables of tanks.
#include <cstdint>
#include <string>
#include <vector>

namespace pelmo {

// Reads clsFiles.Path + clsFiles.PHFfile into PumpCurves(), HydrantCurves() and
// TankCurves(). PhfFileLoaded becomes true only when the whole file was read; a file that
// cannot be opened or holds an error is reported in a message box and leaves what was read
// before the bad line. The result repeats PhfFileLoaded.
bool ReadPhfFile();

// Why the library cannot keep a curve of `rows` rows (a reason id of files/section_text.h),
// 0 when it can: a pump or hydrant curve holds at most 99 rows, a reservoir's volume table
// at most 10; a points curve and a volume table need at least two. The reader and the curve
// editor's OK refuse by it.
int32_t CurveRowsRefusal(bool volumeTable, bool points, int32_t rows);

// A row of a pump's or hydrant's curve is judged by the heads it gives within its flows, not
// by its coefficients: why row `row` (from 1) of curve `number` gives a head (a hydrant's loss)
// beyond what a curve may give (the curve value row of model/value_limits.h), naming the curve,
// the row, the head and its flow ("Pump No. 1, row 2: the head reaches ..."); "" when it gives
// none. A points curve's row is its point (qmin, c). The reader, the curve editor's OK and the
// engine refuse such a row.
std::string CurveRowHeadRefusal(bool hydrant, int32_t number, int32_t row, bool points, double qmin,
                                double qmax, double a, double b, double c);

// The first point (2 ..) of a tank relation whose level, or else whose volume, does not rise
// above the point before's, with the reason (kReasonLevelFalls, kReasonVolumeFalls of
// files/section_text.h); 0 and 0 when both rise from point to point.
struct TankTableFault {
    int32_t point = 0, reason = 0;
};
TankTableFault FindTankTableFault(const float* levels, const float* volumes, int32_t points);

// The line of the library file each pump curve and each hydrant curve ends on, its last row
// (index: the curve's number in PumpCurves() or HydrantCurves() - 1), as the last read gave
// them: the calculation names the line in its refusals.
struct PhfCurveLines {
    std::vector<int32_t> pumps, hydrants;
};
const PhfCurveLines& PhfLinesRead();

// Writes the curve arrays to the project folder as clsFiles.PHFfile through the temporary
// name (normally "~TMP.PHF"), keeping the previous file as PHF.BAK. False after a failure,
// which has been reported; the previous file is then left in place.
bool WritePhfFile(const std::string& tempName = "~TMP.PHF");

// Before a curve is edited in a project without a library: tells the user that one will be
// made and asks for its name in a save dialog. Gives 0 when a name was chosen
// (clsFiles.PHFfile is set, PhfFileLoaded true; the file itself is written by the next save)
// and a non-zero value otherwise: kDialogCancelled when the dialog was cancelled,
// kDialogFailed when it gave no usable name (nothing is changed then either). A project whose
// library file was refused when it was opened is told so, and nothing is asked or changed
// (kDialogCancelled).
inline constexpr int32_t kDialogCancelled = 32755;
inline constexpr int32_t kDialogFailed = 5;
int32_t EnsurePumpLibrary();

}  // namespace pelmo
