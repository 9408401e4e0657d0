#include "files/con_file.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "files/file_keywords.h"
#include "files/file_numbers.h"
#include "files/file_paths.h"
#include "files/section_io.h"
#include "files/section_text.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "platform/shown_text.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

// A point word: its number, kept at single precision as the file's points always were. A
// word that is no number, one beyond a Double, or one not 0 that a Single keeps only as 0,
// throws (the line's error): it is never read as another number.
double PointValue(const std::string& word) {
    const double value = WordToDouble(word);
    if (value != 0 && float(value) == 0) throw LineRefused(kReasonNumberUnderflow);
    return double(float(value));
}

// The comments of the writer's own heading lines, which are no file comment.
bool IsHeadingComment(const std::string& comment) {
    return comment == "new contour line starts with:" || comment == "*   [Colorcode]   [ON/OFF]   [Label]";
}

void ResetContourLines() {
    ContourLines.ReDim(0, 0);
    ContourLines(0).Points.ReDim(0, 0);
}

}  // namespace

namespace {

// A polyline's start: "*", its colour, shown or not, its label. 0, or why the line is refused
// (the polyline it began is then taken back).
int32_t StartLine(const VArray<std::string>& words, int32_t count) {
    const int32_t k = ++ContourLineCount;
    ContourLines.ReDimPreserve(k);
    ContourLine& c = ContourLines(k);
    c.Points.ReDim(0, 0);
    c.Visible = true;
    c.ColorCode = 0;
    c.Label = std::to_string(k);
    int32_t refusal = 0;
    // A colour that is no number or beyond a Long is the line's error.
    try {
        if (count >= 2) c.ColorCode = WordToLong(words(2));
    } catch (const std::exception& e) {
        refusal = RefusalReason(e);
    }
    // Shown or not: another word would be written back as OFF.
    if (refusal == 0 && count >= 3 && !EqualsNoCase(words(3), "ON") && !EqualsNoCase(words(3), "OFF"))
        refusal = kReasonUnknownLine;
    if (refusal != 0) {
        ContourLines.ReDimPreserve(--ContourLineCount);
        return refusal;
    }
    if (count >= 3) c.Visible = EqualsNoCase(words(3), "ON");
    if (count >= 4 && !words(4).empty()) c.Label = words(4);
    return 0;
}

// A point of the polyline read last (the first polyline when none began yet). 0, or why the
// line is refused.
int32_t AddPoint(const VArray<std::string>& words, int32_t& points) {
    // The writer marks a break in a line with an X beyond kConLargestX, written as "*": a point
    // read with such an X would come back as a new line; a value beyond a Single would come
    // back as 0. A point is what the polylines grid takes.
    double x = 0, y = 0;
    try {
        x = PointValue(words(1));
        y = PointValue(words(2));
    } catch (const std::exception& e) {
        return RefusalReason(e);
    }
    if (!WithinRange(ValueField::kPolylineCoordinate, x) || !WithinRange(ValueField::kPolylineCoordinate, y))
        return FieldRangeReason(ValueField::kPolylineCoordinate);
    if (ContourLineCount == 0) {
        ContourLineCount = 1;
        ContourLines.ReDim(0, 1);
        ContourLines(0).Points.ReDim(0, 0);
        ContourLines(1).Points.ReDim(0, 0);
    }
    ContourLine& c = ContourLines(ContourLineCount);
    ++points;
    c.Points.ReDimPreserve(points);
    c.Points(points).X = x;
    c.Points(points).Y = y;
    return 0;
}

// One line's words and comment: 0, or why the line is refused. `ended`: the end mark was read;
// `lastHead`: the first word of the last head read.
int32_t ConLine(const std::string& line, const VArray<std::string>& words, int32_t count,
                const std::string& comment, bool& ended, int32_t& points, std::string& lastHead) {
    // What stands after the end mark is no data of the file: the save would leave it out.
    if (ended) return count == 0 ? 0 : kReasonAfterEnd;
    // The file keeps one comment of its own: a second would be lost at the next save.
    if (!comment.empty() && !IsHeadingComment(comment)) {
        if (!PolylineFileComment.empty() && RTrim(PolylineFileComment) != RTrim(comment))
            return kReasonFileCommentTwice;
        PolylineFileComment = comment;
    }
    if (count == 0) return 0;
    const bool head = WordHasHead(words(1), kConHead);
    ended = !head && WordHasHead(words(1), kEndMark);
    if (head) lastHead = words(1);
    if (head || ended) {
        // A head the reader takes by its start, written otherwise, a save writes in full.
        return HeadInFull(line, head ? kConWritten : kEndWritten) ? 0 : kReasonHeadNotInFull;
    }
    if (HoldsDecimalComma(line)) return kReasonDecimalComma;
    if (count > 4) return kReasonWordCount;
    if (words(1) == "*") {
        points = 0;
        return StartLine(words, count);
    }
    // A line is a polyline's start or a point: any other would be passed over, and lost at
    // the next save.
    return count == 2 ? AddPoint(words, points) : kReasonUnknownLine;
}

}  // namespace

int32_t ReadConFile() {
    const clsFiles& files = AppObject().Files();
    if (!SectionFileExists(files.Path(), files.CONfile)) return 0;
    std::vector<std::string> lines;
    // A file that cannot be read is reported, naming it (and the line at fault).
    if (!ReadSectionFileLines(files.CONfile, lines, 1083, 1770)) return kConFileUnread;
    Ui().SetMousePointer(vbHourglass);
    const int32_t total = int32_t(lines.size());
    VArray<std::string> words(0, 2);
    int32_t count = 0;
    std::string comment;
    ResetContourLines();
    ContourLineCount = 0;
    PolylineFileComment.clear();
    int32_t points = 0;
    int32_t lineNo = 0;
    bool ended = false;
    std::string lastHead;
    SetStatusText(Str(1826), 0);
    for (const std::string& line : lines) {
        ++lineNo;
        SetProgressValue(lineNo, total);
        comment.clear();
        int32_t refusal = 0;
        try {
            SplitLine(line, words, count, comment, false);
        } catch (const std::exception&) {
            refusal = kReasonBeyondField;  // a number word beyond a Double
        }
        if (refusal == 0) refusal = ConLine(line, words, count, comment, ended, points, lastHead);
        if (refusal != 0) {
            // The line the file does not keep as it stands: told, and the file not read whole.
            SetProgressVisible(false, "");
            Ui().SetMousePointer(vbDefault);
            ReportLineRefusal(lineNo, 1083, 1770, files.CONfile, line, refusal);
            return kConFileBadLine;
        }
    }
    SetProgressVisible(false, "");
    Ui().SetMousePointer(vbDefault);
    NoteReadEnd(files.CONfile, ended, total, lastHead);
    return 0;
}

std::string ConFileText() {
    std::string out;
    AppendLine(out, "[LINE]");
    AppendLine(out, "; new contour line starts with:");
    AppendLine(out, "; *   [Colorcode]   [ON/OFF]   [Label]");
    AppendLine(out, ";" + PolylineFileComment);
    for (int32_t k = 1; k <= ContourLines.UBound(); ++k) {
        const ContourLine& c = ContourLines(k);
        // An empty label reads back as the line's number: write that number.
        const std::string label = c.Label.empty() ? std::to_string(k) : c.Label;
        AppendLine(out,
                   "*   " + ShortNumberText(c.ColorCode) + "  " + (c.Visible ? "ON" : "OFF") + "  " + label);
        for (int32_t p = 1; p <= c.Points.UBound(); ++p) {
            const ContourPoint& pt = c.Points(p);
            if (pt.X > kConLargestX)
                AppendLine(out, "*");
            else
                // The reader keeps a point as a single: written as one, it reads back the same.
                AppendLine(out, ShortNumberText(float(pt.X)) + " " + ShortNumberText(float(pt.Y)));
        }
    }
    AppendLine(out, "");
    AppendLine(out, "[END]");
    return out;
}

std::string ConLabelRefusal(const std::string& label) {
    const bool oneWord = std::none_of(label.begin(), label.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ' ' || c == ',' || c == ';' ||
               c == '.';
    });
    if (!label.empty() && label.size() <= kMaxConLabelLength && oneWord && FirstNonCp1252Byte(label).empty())
        return {};
    std::string why = Str(2072);
    for (const auto& [mark, value] : {std::pair<const char*, std::string>{"%1", ShownText(label)},
                                      {"%2", std::to_string(kMaxConLabelLength)}})
        if (const std::size_t at = why.find(mark); at != std::string::npos) why.replace(at, 2, value);
    return why;
}

bool WriteConFile(const std::string& tempName) {
    SetStatusText(Str(1834), 0);
    const clsFiles& files = AppObject().Files();
    return SaveSectionFile(files.Path(), tempName, files.CONfile, "CONTOUR.BAK", ConFileText());
}

}  // namespace pelmo
