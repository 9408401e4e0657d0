// The pump and hydrant library: its curves and tank volume tables read and written.
#include "files/phf_file.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "files/file_keywords.h"
#include "files/file_numbers.h"
#include "files/file_paths.h"
#include "files/project.h"
#include "files/section_io.h"
#include "files/section_text.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/curve_shape.h"
#include "model/model_state.h"
#include "model/value_limits.h"
#include "platform/fs.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

using namespace phf_words;

PhfCurveLines linesRead;

// The rows of a curve the two-character row count can state.
constexpr int16_t kMaxCurveRows = 99;
constexpr int32_t kMaxTankPoints = 10;

// An error in the library file: reported on the line it names (0: the last line read), with
// its reason, and a text of its own after it when one is given.
struct PhfLineError {
    int32_t reason;
    std::string text{};
    int32_t line = 0;
};

// Takes `rows` lines of at least `minWords` words after a curve head, passing over shorter
// lines; with columns, stores their first words as the curve's rows. A row is judged by the
// heads it gives (CurveRowHeadRefusal), its coefficients by what a Single holds.
void ReadCurveRows(SectionLineReader& in, PumpCurve* curve, int16_t rows, int32_t minWords, bool hydrant) {
    int32_t row = 0;
    for (int16_t taken = 0; taken < rows;) {
        if (!in.NextLine()) throw PhfLineError{kReasonCurveEnds};
        if (in.Count() == 0) continue;
        // A line of other words where a row belongs (a head, a curve's own line, a note) would be
        // passed over by the calculation and lost at the next save.
        if (in.Count() != minWords) throw PhfLineError{kReasonWordCount};
        ++taken;
        if (!curve) continue;
        if (row >= int32_t(curve->Column1.size())) throw PhfLineError{kReasonTooManyRows};
        std::array<float, 100>* columns[] = {&curve->Column1, &curve->Column2, &curve->Column3,
                                             &curve->Column4, &curve->Column5};
        // Flow and head, then a formula's coefficients: what the curve window's columns take.
        for (int32_t c = 0; c < minWords; ++c)
            (*columns[c])[std::size_t(row)] =
                in.Limited(c + 1, c < 2 ? ValueField::kCurveValue : ValueField::kCurveCoefficient);
        const std::size_t at = std::size_t(row);
        const bool points = minWords == 2;
        const std::string why =
            points ? CurveRowHeadRefusal(hydrant, curve->CurveNumber, row + 1, true, curve->Column1[at], 0, 0,
                                         0, curve->Column2[at])
                   : CurveRowHeadRefusal(hydrant, curve->CurveNumber, row + 1, false, curve->Column1[at],
                                         curve->Column2[at], curve->Column3[at], curve->Column4[at],
                                         curve->Column5[at]);
        if (!why.empty()) throw PhfLineError{0, why};
        ++row;
    }
}

void ReportPhfLineError(const std::vector<std::string>& lines, const SectionLineReader& in,
                        const PhfLineError& e) {
    SetProgressVisible(false, "");
    const int32_t number = e.line > 0 ? e.line : std::max<int32_t>(1, in.LineNumber());
    const std::string& line = e.line > 0 ? lines[std::size_t(e.line - 1)] : in.Line();
    const std::string& name = AppObject().Files().PHFfile;
    if (e.text.empty()) {
        ReportLineRefusal(number, 1083, 1084, name, line, e.reason);
    } else {
        Ui().SetMousePointer(vbDefault);
        MsgBox(LineRefusalText(number, 1083, 1084, name, line, e.reason) + "\r\n" + e.text, vbExclamation,
               DisplayName());
    }
    SetProgressVisible(false, "");
}

}  // namespace

int32_t CurveRowsRefusal(bool volumeTable, bool points, int32_t rows) {
    if (rows > (volumeTable ? kMaxTankPoints : kMaxCurveRows)) return kReasonTooManyRows;
    if ((volumeTable || points) && rows < 2) return kReasonTooFewRows;
    return 0;
}

std::string CurveRowHeadRefusal(bool hydrant, int32_t number, int32_t row, bool points, double qmin,
                                double qmax, double a, double b, double c) {
    const double most = RangeOf(ValueField::kCurveValue).high;
    const CurveShapeFault f = FindCurveShapeFault({{qmin, qmax, a, b, c}}, points, hydrant, most);
    if (f.kind != CurveShapeFault::kBeyond) return {};
    auto text = [](double v) { return RegionalNumberText(v, 7); };
    return StrFilled(hydrant ? 2947 : 2945,
                     {Str(hydrant ? 1015 : 1011) + " " + std::to_string(number), std::to_string(row),
                      text(f.h), text(f.q), CrossedLimitText(ValueField::kCurveValue, f.h)});
}

TankTableFault FindTankTableFault(const float* levels, const float* volumes, int32_t points) {
    for (int32_t p = 2; p <= points; ++p) {
        if (!(levels[p - 1] > levels[p - 2])) return {p, kReasonLevelFalls};
        if (!(volumes[p - 1] > volumes[p - 2])) return {p, kReasonVolumeFalls};
    }
    return {};
}

namespace {

// The library file's lines; false when it cannot be read, which has been told.
bool ReadPhfLines(std::vector<std::string>& lines) {
    const clsFiles& files = AppObject().Files();
    const std::string path = SectionFilePath(files.Path(), files.PHFfile);
    int32_t err = kErrFileNotFound;
    BadLine bad;
    if (path.empty() || !ReadSectionLines(path, lines, &err, &bad)) {
        if (bad.number > 0) {
            ReportUnreadSectionFile(files.PHFfile, err, bad, 1083, 1084);
            return false;
        }
        // Named, with why (a link that leads nowhere says where it leads), as every file is.
        SetProgressVisible(false, "");
        Ui().SetMousePointer(vbDefault);
        MsgBox(Str(1773) + " " + files.PHFfile + "\r\n" +
                   ReadFailureText(path.empty() ? JoinPath(files.Path(), files.PHFfile) : path, err),
               vbExclamation + vbOKOnly, AppObject().Name);
        return false;
    }
    return true;
}

// One read of the file's lines: a pump or hydrant curve (its head line and its rows), or a
// point of a tank's volume table. A line that cannot be read throws, with its reason.
class PhfReader {
public:
    explicit PhfReader(const std::vector<std::string>& lines) : lines_(lines), in_(lines, kHeads) {}
    // False after a refused line, which has been reported.
    bool Read();

private:
    void CurveLine();
    void TankLine();
    // The tank relation read last, ended by another's line, a head or the file's end: one of
    // a single point, or whose levels or volumes do not rise, is refused at its line.
    void EndTankTable();

    const std::vector<std::string>& lines_;
    SectionLineReader in_;
    int16_t pumps_ = 0, hydrants_ = 0, tanks_ = 0;
    bool tableOpen_ = false;  // the points of TankCurves(tanks_) are being read
    int16_t previousTank_ = 0;
    int state_ = kPumps;
    // The line of each point of the tank relation being read.
    std::array<int32_t, kMaxTankPoints> tankLines_{};
    // The numbers given so far: a second curve or relation of one number is refused (the
    // calculation would use one, the curve editor refuses it).
    std::unordered_set<int32_t> pumpNumbers_, hydrantNumbers_, tankNumbers_;
};

bool PhfReader::Read() {
    try {
        while (in_.Next()) {
            if (in_.Head() != kNoHead) {
                EndTankTable();
                // A head the reader takes by its start, written otherwise, a save writes in full.
                if (!HeadInFull(in_.Line(), kWritten[in_.Head()])) throw PhfLineError{kReasonHeadNotInFull};
                state_ = in_.Head();
                continue;
            }
            const int32_t count = in_.Count();

            if ((state_ == kPumps || state_ == kHydrants) && count == 3)
                CurveLine();
            else if (state_ == kTanks && count == 3)
                TankLine();
            else
                throw PhfLineError{kReasonWordCount};
        }
        EndTankTable();
        // What follows the data: the end mark written in full, nothing after it.
        if (int32_t reason = 0; !in_.EndWhole(&reason)) throw PhfLineError{reason};
    } catch (const PhfLineError& e) {
        ReportPhfLineError(lines_, in_, e);
        return false;
    } catch (const std::exception& e) {
        // A word that is no number, or a number beyond its field: an error in the file too.
        ReportPhfLineError(lines_, in_, PhfLineError{RefusalReason(e)});
        return false;
    }
    NoteReadEnd(in_, AppObject().Files().PHFfile);
    return true;
}

void PhfReader::EndTankTable() {
    if (!tableOpen_) return;
    tableOpen_ = false;
    const TankCurve& table = TankCurves(tanks_);
    const int32_t points = std::clamp(table.RowCount, 0, kMaxTankPoints);
    if (const int32_t refusal = CurveRowsRefusal(true, true, points))
        throw PhfLineError{refusal, {}, tankLines_[std::size_t(points - 1)]};
    if (const TankTableFault f = FindTankTableFault(table.Levels.data(), table.Volumes.data(), points);
        f.point > 0)
        throw PhfLineError{f.reason, {}, tankLines_[std::size_t(f.point - 1)]};
}

void PhfReader::CurveLine() {
    int16_t& counter = state_ == kPumps ? pumps_ : hydrants_;
    VArray<PumpCurve>& curves = state_ == kPumps ? PumpCurves : HydrantCurves;
    if (counter == INT16_MAX) throw std::overflow_error("Overflow");
    ++counter;
    (state_ == kPumps ? PumpCurveCount : HydrantCurveCount) = counter;
    curves.ReDimPreserve(counter);
    PumpCurve& curve = curves(counter);
    curve.CurveNumber = in_.Long(1);
    // The number a pump or hydrant names its curve by, as the curve window takes it.
    if (!WithinRange(ValueField::kCurveNumber, in_.Double(1)))
        throw PhfLineError{FieldRangeReason(ValueField::kCurveNumber)};
    if (!(state_ == kPumps ? pumpNumbers_ : hydrantNumbers_).insert(curve.CurveNumber).second)
        throw PhfLineError{kReasonNumberTwice};
    curve.CurveType = in_.Word(2);
    if (!CommentFits(in_.Comment(), Fixed80::kWidth)) throw PhfLineError{kReasonComment80};
    curve.Comment = in_.Comment();
    const int16_t rows = in_.Integer(3);
    // The count is kept in two characters: a longer word ("1.5" for 2 rows) is kept as the
    // number of rows it reads as, or a save would cut it to another count.
    curve.RowCount = in_.Word(3).size() <= 2 ? std::string(in_.Word(3)) : std::to_string(rows);
    const std::string type = UCase(in_.Word(2));
    // The row count is kept as two characters: a longer count could not be written back as
    // read; a points curve needs two rows.
    if (const int32_t refusal = CurveRowsRefusal(false, type == "P", rows)) throw PhfLineError{refusal};
    // A count below 0 reads no row, and the rows there are would be read as what they are not.
    if (rows < 0) throw PhfLineError{kReasonNoRows};
    if (type == "QH") {
        ReadCurveRows(in_, &curve, rows, 5, state_ == kHydrants);
    } else if (type == "P") {
        ReadCurveRows(in_, &curve, rows, 2, state_ == kHydrants);
    } else {
        // A curve of a type the library cannot hold would be dropped by the next save:
        // refused on its head line.
        throw PhfLineError{kReasonCurveType};
    }
    std::vector<int32_t>& ends = state_ == kPumps ? linesRead.pumps : linesRead.hydrants;
    ends.resize(std::size_t(counter));
    ends.back() = in_.LineNumber();
}

void PhfReader::TankLine() {
    const int16_t number = in_.Integer(1);
    if (!tableOpen_ || number != previousTank_) {
        if (tanks_ == INT16_MAX) throw std::overflow_error("Overflow");
        EndTankTable();
        tableOpen_ = true;
        // The points of one relation stand together: its number after another's is given twice.
        if (!tankNumbers_.insert(number).second) throw PhfLineError{kReasonNumberTwice};
        ++tanks_;
        TankCurves.ReDimPreserve(tanks_);
        TankCurves(tanks_).TankCurveNumber = number;
        if (!CommentFits(in_.Comment(), Fixed80::kWidth)) throw PhfLineError{kReasonComment80};
        TankCurves(tanks_).Comment = in_.Comment();
        TankCurves(tanks_).RowCount = 0;
    }
    TankCurve& table = TankCurves(tanks_);
    if (table.RowCount >= kMaxTankPoints) throw PhfLineError{kReasonTooManyRows};
    const int32_t point = table.RowCount + 1;
    table.Volumes[std::size_t(point - 1)] = in_.Limited(2, ValueField::kCurveValue);
    table.Levels[std::size_t(point - 1)] = in_.Limited(3, ValueField::kCurveValue);
    tankLines_[std::size_t(point - 1)] = in_.LineNumber();
    table.RowCount = point;
    previousTank_ = number;
}

}  // namespace

const PhfCurveLines& PhfLinesRead() {
    return linesRead;
}

bool ReadPhfFile() {
    PhfFileLoaded = false;
    std::vector<std::string> lines;
    if (!ReadPhfLines(lines)) return false;

    linesRead = {};
    TankCurves.ReDim(0, 0);
    PumpCurves.ReDim(0, 0);
    HydrantCurves.ReDim(0, 0);
    PumpCurveCount = 0;
    HydrantCurveCount = 0;
    SetStatusText(Str(1830), 0);
    PhfReader reader(lines);
    if (!reader.Read()) return false;
    SetProgressVisible(false, "");
    SetStatusText(Str(1440), 0);
    PhfFileLoaded = true;
    return true;
}

namespace {

void PutCurves(std::string& out, const VArray<PumpCurve>& curves) {
    for (int32_t i = 1; i <= curves.UBound(); ++i) {
        const PumpCurve& curve = curves(i);
        const std::string type = UCase(curve.CurveType.str());
        const bool formula = type == "QH", points = type == "P ";
        if (!formula && !points) continue;
        AppendLine(out, std::to_string(curve.CurveNumber) + "    " + std::string(curve.CurveType.str()) +
                            "    " + std::string(curve.RowCount.str()) + "    ; " +
                            RTrimmed(curve.Comment.str()));
        const int32_t rows = std::min<int32_t>(SafeCInt(curve.RowCount.str()), int32_t(curve.Column1.size()));
        for (int32_t r = 0; r < rows; ++r) {
            const std::size_t k = std::size_t(r);
            std::string line = RightAligned(SingleMaskedText(curve.Column1[k], 2, 2), 16) + "    " +
                               RightAligned(SingleMaskedText(curve.Column2[k], 2, 2), 16);
            if (formula) {
                line += "    " + RightAligned(SingleMaskedText(curve.Column3[k], 0, 8), 16);
                // The coefficients stand side by side: keep a blank between them even when
                // one fills its whole field.
                for (const std::array<float, 100>* column : {&curve.Column4, &curve.Column5}) {
                    std::string text = SingleMaskedText((*column)[k], 0, 8);
                    line += text.size() >= 16 ? " " + text : RightAligned(text, 16);
                }
            }
            AppendLine(out, line);
        }
    }
}

std::string TankPointText(float value) {
    return SingleTextOr(ShortNumberText(float(RoundToDecimals(DecimalValue(value), 2))), value);
}

std::string PhfFileText() {
    std::string out;
    AppendLine(out, Str(1840));
    AppendLine(out, Str(1841));
    if (PumpCurveCount > 0) {
        AppendSectionHead(out, "[PUMP CURVE]", {"=", "; " + Str(1842), "; " + Str(1843), "="});
        PutCurves(out, PumpCurves);
    }
    if (HydrantCurveCount > 0) {
        AppendSectionHead(out, "[HYDRANT CURVE]", {"=", "; " + Str(1844), "; " + Str(1843), "="});
        PutCurves(out, HydrantCurves);
    }
    if (TankCurves.UBound() > 0) {
        AppendSectionHead(out, "[TDATA]", {"=", "; TankID   Vx   Hx", "="});
        for (int32_t t = 0; t <= TankCurves.UBound(); ++t) {
            const TankCurve& table = TankCurves(t);
            const int32_t points = std::min(table.RowCount, kMaxTankPoints);
            for (int32_t p = 1; p <= points; ++p) {
                std::string line = std::to_string(table.TankCurveNumber) +
                                   RightAligned(TankPointText(table.Volumes[std::size_t(p - 1)]), 16) +
                                   "    " + RightAligned(TankPointText(table.Levels[std::size_t(p - 1)]), 16);
                if (p == 1) line += "     ; " + RTrimmed(table.Comment.str());
                AppendLine(out, line);
            }
        }
    }
    AppendLine(out, "");
    AppendLine(out, "[END]");
    return out;
}

}  // namespace

bool WritePhfFile(const std::string& tempName) {
    SetStatusText(Str(1839), 0);
    const clsFiles& files = AppObject().Files();
    return SaveSectionFile(files.Path(), tempName, files.PHFfile, "PHF.BAK", PhfFileText());
}

int32_t EnsurePumpLibrary() {
    clsPelmo& app = AppObject();
    // The project's own library was refused: no other takes its place unasked.
    if (ReportSectionFileNotRead(SectionKind::kPhf)) return kDialogCancelled;
    MsgBox(Str(94), vbExclamation + vbOKOnly, app.Name);
    FileDialogRequest request;
    request.title = Str(93);
    request.initDir = app.Files().Path();
    request.flags = 6;  // ask before overwriting, hide the read-only box
    request.filter = Str(1690);
    request.save = true;
    request.defaultExt = "phf";
    std::string name;
    for (;;) {
        FileDialogResult result = Ui().FileDialog(request);
        if (result.cancelled) return kDialogCancelled;
        // The library lives in the project folder, whatever folder the dialog was in.
        name = BareFileName(result.fileTitle.empty() ? result.fileName : result.fileTitle);
        if (name.empty()) return kDialogFailed;
        // Never in a file the project or its results already have: the save would write both.
        const std::string path = JoinPath(app.Files().Path(), name);
        const std::string refusal = Hooks().ownFileRefusal ? Hooks().ownFileRefusal(path, 2677) : "";
        if (refusal.empty()) break;
        MsgBox(refusal, vbExclamation, app.Name);
        request.fileName = path;
    }
    app.Files().PHFfile = name;
    PhfFileLoaded = true;
    return 0;
}

}  // namespace pelmo
