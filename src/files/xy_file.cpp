#include "files/xy_file.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "files/bas_checks.h"
#include "files/file_keywords.h"
#include "files/file_numbers.h"
#include "files/file_paths.h"
#include "files/pro_file.h"
#include "files/section_io.h"
#include "files/section_text.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/value_limits.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

const std::string kRule50 = ";" + std::string(50, '=');
const std::string kRule40 = ";" + std::string(40, '=');

std::vector<XyLineToTell>& LinesToTell() {
    static std::vector<XyLineToTell> lines;
    return lines;
}
std::vector<int32_t>& RecordLines() {
    static std::vector<int32_t> lines;
    return lines;
}

}  // namespace

const std::vector<XyLineToTell>& XyLinesToTell() {
    return LinesToTell();
}

const std::vector<int32_t>& CoordRecordLines() {
    return RecordLines();
}

void ReleaseCoordRecordLines() {
    std::vector<int32_t>().swap(RecordLines());
    std::vector<XyLineToTell>().swap(LinesToTell());
}

namespace {

// A name on two lines with other values would give both nodes of that name one place, and a
// save would write the later at the earlier's: the first such later line (0 when none). The
// same values twice name one place, and stand. The index of the records is built.
int32_t LineOfNamePlacedTwice() {
    if (!CoordIndexSharesKeys()) return 0;
    const VArray<int32_t>& order = CoordIndexOrder();
    const VArray<std::string>& keys = CoordIndexKeys();
    int32_t worst = 0;
    for (int32_t k = 2, first = order(1); k <= CoordRecordCount; ++k) {
        const int32_t r = order(k);
        if (keys(r) != keys(first)) {
            first = r;
            continue;
        }
        const CoordRecord &a = CoordRecords(first), &b = CoordRecords(r);
        if (a.X == b.X && a.Y == b.Y && a.GroundLevel == b.GroundLevel) continue;
        const int32_t at = RecordLines()[std::size_t(r - 1)];
        if (worst == 0 || at < worst) worst = at;
    }
    return worst;
}

}  // namespace

bool ReadXYFile() {
    CoordRecordCount = 0;
    CoordRecords.ReDim(1, 0);
    LinesToTell().clear();
    RecordLines().clear();
    SetStatusText(Str(1852), 0);
    const clsFiles& files = AppObject().Files();
    SectionText text;
    const std::vector<std::string_view>& lines = text.lines;
    int32_t err = 0;
    BadLine bad;
    const std::string path = SectionFilePath(files.Path(), files.XYfile);
    if (!ReadSectionText(path, text, &err, &bad)) {
        // The line at fault, or that the file could not be read and why.
        ReportUnreadSectionFile(files.XYfile, err, bad, 1661, 1666, path);
        return false;
    }
    const int32_t total = int32_t(lines.size());
    CoordRecords.Storage().reserve(lines.size());
    LineWords words;
    int32_t lineNo = 0;
    // The line each record was read from, for a message about it later.
    std::vector<int32_t>& recordLines = RecordLines();
    recordLines.reserve(lines.size());
    bool ended = false;
    int32_t lastWords = 0;  // the last line holding words
    auto failAt = [&](int32_t number, std::string_view line, int32_t reason) {
        ReportLineRefusal(number, 1661, 1666, files.XYfile, line, reason);
        return false;
    };
    auto fail = [&](std::string_view line, int32_t reason = 0) { return failAt(lineNo, line, reason); };
    for (const std::string_view line : lines) {
        ++lineNo;
        SetProgressValue(lineNo, total);
        words.Split(line);
        const int32_t count = words.Count();
        if (count == 0) continue;
        lastWords = lineNo;
        // What stands after the end mark is no data of the file: the save would leave it out.
        if (ended) {
            LinesToTell().push_back({lineNo, kReasonAfterEnd});
            continue;
        }
        // A number word beyond a Double, wherever it stands, makes the line bad.
        if (words.Failed()) return fail(line, kReasonBeyondField);
        const std::string_view name = words.Text(1);
        if (WordHoldsBracket(name)) {
            const bool head = WordHasHead(name, kXyHead);
            ended = !head && WordHasHead(name, kEndMark);
            if (head || ended) {
                if (!HeadInFull(line, head ? kXyWritten : kEndWritten))
                    LinesToTell().push_back({lineNo, kReasonHeadNotInFull});
                continue;
            }
        }
        if (count < 3) return fail(line, kReasonWordCount);
        // A name, X, Y and a ground level: a word more would be lost at the next save.
        if (const int32_t reason = LineWordsReason(line, count, 4)) return fail(line, reason);
        ++CoordRecordCount;
        recordLines.push_back(lineNo);
        CoordRecords.Storage().emplace_back();  // one more, as ReDimPreserve(CoordRecordCount)
        // One message for the line, naming the file, the line and why.
        if (name.size() > 16) return fail(line, kReasonNameTooLong);
        CoordRecord& r = CoordRecords(CoordRecordCount);
        try {
            if (!words.Number(2, r.X) || !words.Number(3, r.Y)) return fail(line, kReasonNotANumber);
            r.GroundLevel = 0.0;
            if (count >= 4 && !words.Number(4, r.GroundLevel)) return fail(line, kReasonNotANumber);
        } catch (const std::exception&) {
            return fail(line, kReasonBeyondField);
        }
        // What a network can have (model/value_limits.h).
        if (!WithinRange(ValueField::kCoordinate, r.X) || !WithinRange(ValueField::kCoordinate, r.Y))
            return fail(line, FieldRangeReason(ValueField::kCoordinate));
        if (!WithinRange(ValueField::kGroundLevel, r.GroundLevel))
            return fail(line, FieldRangeReason(ValueField::kGroundLevel));
        AssignUpperName(r.NodeName, name);
    }
    // Every save writes the end mark last: told, with the basic data's problems, at the last
    // line holding words.
    if (!ended && total > 0) LinesToTell().push_back({lastWords > 0 ? lastWords : total, kReasonCutShort});
    BuildCoordIndex();
    if (const int32_t twice = LineOfNamePlacedTwice(); twice > 0)
        return failAt(twice, lines[std::size_t(twice - 1)], kReasonDuplicateCoordinates);
    SetProgressVisible(false, "");
    SetStatusText(Str(1440), 0);
    return true;
}

bool ReadCoordinatesFile() {
    const clsFiles& files = AppObject().Files();
    if (!SectionFileExists(files.Path(), files.XYfile)) {
        // With the project file's lines that named no coordinates file it can use.
        const std::string faults = TakeProFileFaults();
        MsgBox(CoordinatesMissingText(files) + (faults.empty() ? "" : "\r\n" + faults), vbExclamation,
               DisplayName());
        return false;
    }
    if (!ReadXYFile()) return false;
    // Without a place for any node, every node would be refused on its own: said once. (A
    // save reading back a network it emptied itself reads on.)
    if (CoordRecordCount == 0 && !SectionReadBack::Active()) {
        Ui().SetMousePointer(vbDefault);
        MsgBox(StrFilled(2343, {files.XYfile}), vbExclamation, DisplayName());
        return false;
    }
    return true;
}

bool XyKeptPlaceGivesWay(const std::string& line, const std::unordered_set<std::string>& nodeNames) {
    LineWords words;
    words.Split(line);
    return words.Count() > 0 && nodeNames.count(UCase(std::string(words.Text(1)))) > 0;
}

std::string XyHeadText() {
    std::string out;
    AppendLine(out, "[COORDINATES]");
    AppendLine(out, kRule50);
    AppendLine(out,
               "; ID" + std::string(9, ' ') + "X" + std::string(11, ' ') + "Y" + std::string(11, ' ') + "MV");
    AppendLine(out, kRule50);
    return out;
}

std::string XYFileText() {
    std::string out;
    out.reserve(std::size_t(NodeCount) * 70 + 200);
    out += XyHeadText();
    // The places of nodes the network lacks, as read, each after the node it followed (at the
    // end when that node is gone); one whose node the network has now gives way to its own.
    std::unordered_set<std::string> names;
    std::unordered_map<std::string, std::vector<std::size_t>> keptAfter;
    for (std::size_t k = 0; k < XyKeptPlaceLines.size(); ++k)
        keptAfter[XyKeptPlaceLines[k].after].push_back(k);
    if (!keptAfter.empty())
        for (int32_t i = 1; i <= NodeCount; ++i) names.insert(TrimBlanks(UCase(NodeNames(i))));
    std::vector<bool> written(XyKeptPlaceLines.size(), false);
    auto writeKept = [&](std::size_t k) {
        written[k] = true;
        if (!XyKeptPlaceGivesWay(XyKeptPlaceLines[k].line, names)) AppendLine(out, XyKeptPlaceLines[k].line);
    };
    auto writeKeptAfter = [&](const std::string& node) {
        if (const auto it = keptAfter.find(node); it != keptAfter.end())
            for (const std::size_t k : it->second) writeKept(k);
    };
    writeKeptAfter("");
    for (int32_t i = 1; i <= NodeCount; ++i) {
        const std::string name = UCase(NodeNames(i));
        std::string line = NameThenNumber(name, 16, NumberField(ShortNumberText(NodeX(i)), 16));
        line += NumberField(ShortNumberText(NodeY(i)), 16);
        line += NumberField(ShortNumberText(NodeZ(i)), 16);
        AppendLine(out, line);
        if (!keptAfter.empty()) writeKeptAfter(TrimBlanks(name));
    }
    for (std::size_t k = 0; k < XyKeptPlaceLines.size(); ++k)
        if (!written[k]) writeKept(k);
    AppendLine(out, "");
    AppendLine(out, "[END]");
    return out;
}

bool WriteXYFile(const std::string& tempName) {
    SetStatusText(Str(1835), 0);
    const clsFiles& files = AppObject().Files();
    const bool ok = SaveSectionFile(files.Path(), tempName, files.XYfile, "XY.BAK", XYFileText());
    CoordRecords.Erase();
    CoordRecordCount = 0;
    if (!ok) return false;
    return WritePxyFile(tempName);
}

std::string PxyFileName(const std::string& xyFileName) {
    return StripPath(xyFileName, true) + ".PXY";
}

bool PxyFileIncomplete = false;

void ReadPxyFile() {
    PxyFileIncomplete = false;
    Polylines.ReDim(0, 0);
    Polylines(0).X.ReDim(0, 0);
    Polylines(0).Y.ReDim(0, 0);
    SetStatusText(Str(1852), 0);
    const clsFiles& files = AppObject().Files();
    if (files.XYfile.empty() || !SectionFileExists(files.Path(), PxyFileName(files.XYfile))) return;
    SectionText text;
    int32_t err = 0;
    BadLine bad;
    const std::string path = SectionFilePath(files.Path(), PxyFileName(files.XYfile));
    if (!ReadSectionText(path, text, &err, &bad)) {
        // A zero byte or a line too long is a bad line like any other; a file that cannot be
        // read at all (a folder, a device, a link that leads nowhere) is told with why. The
        // network opens without the polylines, and a save keeps the file.
        if (bad.number == 0) {
            SetProgressVisible(false, "");
            Ui().SetMousePointer(vbDefault);
            MsgBox(Str(kReasonUnreadable) + " " + PxyFileName(files.XYfile) + "\r\n" +
                       ReadFailureText(path, err) + "\r\n" + Str(2471),
                   vbExclamation, DisplayName());
        } else {
            ReportUnreadSectionFile(PxyFileName(files.XYfile), err, bad, 1661, 1666);
        }
        PxyFileIncomplete = true;
        return;
    }
    const int32_t total = int32_t(text.lines.size());
    LineWords words;
    int32_t lineNo = 0;
    bool inSection = false, ended = false;
    auto fail = [&](std::string_view line, int32_t reason) {
        SetProgressVisible(false, "");
        ReportLineRefusal(lineNo, 1661, 1666, PxyFileName(files.XYfile), line, reason);
        PxyFileIncomplete = true;
    };
    for (const std::string_view line : text.lines) {
        ++lineNo;
        SetProgressValue(lineNo, total);
        words.Split(line);
        // A number word beyond a Double: a bad line like any other.
        if (words.Failed()) return fail(line, kReasonBeyondField);
        const int32_t count = words.Count();
        if (count == 0) continue;
        // What stands after the end mark is no data of the file: the save would leave it out.
        if (ended) return fail(line, kReasonAfterEnd);
        const std::string_view name = words.Text(1);
        const bool head = WordHasHead(name, kPxyHead);
        ended = !head && WordHasHead(name, kEndMark);
        if (head || ended) {
            // A head the reader takes by its start, written otherwise, a save writes in full.
            if (!HeadInFull(line, head ? kPxyWritten : kEndWritten)) return fail(line, kReasonHeadNotInFull);
            inSection = inSection || head;
            continue;
        }
        if (!inSection) return fail(line, kReasonOtherKind);
        if (count < 3) return fail(line, kReasonWordCount);
        if (const int32_t reason = LineWordsReason(line, count, 3)) return fail(line, reason);
        if (name.size() > 16) return fail(line, kReasonNameTooLong);
        std::string id = UCase(CleanString(name, false));
        // Convert first, so that a failing line adds no point; a number that cannot be read
        // and a name that is empty once cleaned are bad lines like any other.
        double x = 0, y = 0;
        int32_t reason = id.empty() ? kReasonNotANumber : 0;
        try {
            if (!words.Number(2, x) || !words.Number(3, y)) reason = kReasonNotANumber;
        } catch (const std::overflow_error&) {
            reason = kReasonBeyondField;
        } catch (const std::exception&) {
            reason = kReasonNotANumber;
        }
        if (reason != 0) return fail(line, reason);
        int32_t n = Polylines.UBound();
        if (!EqualsNoCase(id, Polylines(n).PolylineId)) {
            ++n;
            Polylines.ReDimPreserve(n);
            Polylines(n).X.ReDim(0, 1);
            Polylines(n).Y.ReDim(0, 1);
        } else {
            Polylines(n).X.ReDimPreserve(Polylines(n).X.UBound() + 1);
            Polylines(n).Y.ReDimPreserve(Polylines(n).Y.UBound() + 1);
        }
        Polyline& p = Polylines(n);
        const int32_t m = p.X.UBound();
        p.PolylineId = id;
        p.X(m) = x;
        p.Y(m) = y;
    }
    SetProgressVisible(false, "");
    SetStatusText(Str(1440), 0);
    // Read as far as it goes, told: a save keeps it as it is.
    const std::string name = PxyFileName(files.XYfile);
    NoteReadEnd(name, ended, total, inSection ? kPxyWritten : std::string_view());
    if (!CutShortWhy(name).empty()) PxyFileIncomplete = true;
}

std::string PxyHeadText() {
    std::string out;
    AppendLine(out, "[POLYLINES]");
    AppendLine(out, kRule50);
    AppendLine(out, "; ID" + std::string(9, ' ') + "X" + std::string(11, ' ') + "Y");
    AppendLine(out, kRule40);
    return out;
}

std::string PxyFileText() {
    std::string out = PxyHeadText();
    for (int32_t n = 1; n <= Polylines.UBound(); ++n) {
        const Polyline& p = Polylines(n);
        for (int32_t m = 1; m <= p.X.UBound() && m <= p.Y.UBound(); ++m)
            AppendLine(out, NameThenNumber(p.PolylineId, 16, NumberField(ShortNumberText(p.X(m)), 16)) +
                                NumberField(ShortNumberText(p.Y(m)), 16));
    }
    AppendLine(out, "");
    AppendLine(out, "[END]");
    return out;
}

bool WritePxyFile(const std::string& tempName) {
    // Polylines read only in part are not written over the whole file.
    if (PxyFileIncomplete || Polylines.UBound() <= 0) return true;
    SetStatusText(Str(1835), 0);
    const clsFiles& files = AppObject().Files();
    return SaveSectionFile(files.Path(), StripPath(tempName, true) + ".PXY", PxyFileName(files.XYfile),
                           "PXY.BAK", PxyFileText());
}

}  // namespace pelmo
