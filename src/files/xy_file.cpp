#include "files/xy_file.h"

#include <bit>
#include <cstring>
#include <vector>

#include "files/file_numbers.h"
#include "files/file_paths.h"
#include "files/section_io.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "platform/bytes8.h"
#include "platform/regional.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

const std::string kRule50 = ";" + std::string(50, '=');
const std::string kRule40 = ";" + std::string(40, '=');

void ShowNameTooLong() {
    MsgBox(Str(1462) + " 16 " + Str(1463), vbExclamation, DisplayName());
}

// Eight bytes at a time: the place of the first byte that is no blank, and of the first that
// may end a word (at or below ',', or ';'); 8 when there is none. Bytes above ASCII are never
// flagged; the lowest flagged byte is exact.
using bytes8::Load8;
inline unsigned FirstNonBlank(uint64_t w) {
    return bytes8::FirstFlagged(bytes8::BytesOtherThan(w, ' '));
}
inline unsigned FirstStop(uint64_t w) {
    return bytes8::FirstFlagged(bytes8::BytesBelow(w, ',' + 1) | bytes8::BytesEqualTo(w, ';'));
}

// The words of a coordinates line as the section tokenizer splits them, as views into the
// line: cut at ";", separated by blanks, tabs and commas. words keeps its room.
void SplitXYLine(std::string_view line, std::vector<std::string_view>& words) {
    words.clear();
    const char* p = line.data();
    const char* const end = p + line.size();
    const auto separates = [](char c) { return c == ' ' || c == '\t' || c == ','; };
    while (true) {
        while (true) {
            if (end - p >= 8) {
                const unsigned k = FirstNonBlank(Load8(p));
                p += k;
                if (k == 8) continue;
            }
            if (p == end) return;
            if (!separates(*p)) break;
            ++p;
        }
        if (*p == ';') return;
        const char* const start = p;
        while (true) {
            if (end - p >= 8) {
                const unsigned k = FirstStop(Load8(p));
                p += k;
                if (k == 8) continue;
            }
            if (p == end || *p == ';' || separates(*p)) break;
            ++p;  // a character at or below ',' that separates nothing
        }
        words.emplace_back(start, std::size_t(p - start));
    }
}

bool HasPoint(std::string_view word) {
    return word.find('.') != std::string_view::npos;
}

// A word written with "." as the tokenizer rewrites it: the regional text of its value. Throws
// for a number beyond a Double.
std::string RewrittenWord(std::string_view word) {
    return RegionalNumberText(Val(word));
}

// The value the readers take from a number word, worked out from its digits for the common
// forms: "[-]digits" and "[+-]digits.digits" of at most 15 digits, the latter at least 1E-4
// (its rewritten text is then its own digits cut to the significant ones). The regional
// reading then takes the whole number as it stands or divides it by a power of ten, both
// held exactly, as here: one rounding, the same value. False for any other word. decimal is
// the regional decimal symbol; 0 where that reading takes another way.
bool PlainNumber(std::string_view word, char decimal, double& value) {
    static constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    static constexpr uint64_t kWholeTens[] = {1,           10,           100,          1000,      10000,
                                              100000,      1000000,      10000000,     100000000, 1000000000,
                                              10000000000, 100000000000, 1000000000000};
    if (decimal == 0 || word.empty()) return false;
    const char* p = word.data();
    const char* const end = p + word.size();
    const bool negative = *p == '-', plus = *p == '+';
    if (negative || plus) ++p;
    if (end - p > 16 || end == p) return false;
    const char* point = nullptr;
    uint64_t digits = 0;
    for (const char* q = p; q < end; ++q) {
        const unsigned d = unsigned(*q - '0');
        if (d < 10)
            digits = digits * 10 + d;
        else if (*q == '.' && point == nullptr)
            point = q;
        else
            return false;
    }
    if (point == nullptr) {
        if (plus || end - p > 15) return false;
        value = negative ? -double(digits) : double(digits);
        return true;
    }
    if (digits == 0) {
        value = 0.0;  // rewritten as "0", without its sign
        return true;
    }
    const std::ptrdiff_t fraction = end - point - 1;
    if (fraction > 4 && digits < kWholeTens[fraction - 4]) return false;  // rewritten with an exponent
    value = double(digits) / kTens[fraction];
    if (negative) value = -value;
    return true;
}

// The value of a number word as the readers take it: a word with "." through its rewritten
// text.
double XYNumber(std::string_view word) {
    if (!HasPoint(word)) return WordToDouble(word);
    return WordToDouble(RewrittenWord(word));
}

}  // namespace

bool ReadXYFile() {
    CoordRecordCount = 0;
    CoordRecords.ReDim(1, 0);
    SetStatusText(Str(1852), 0);
    const clsFiles& files = AppObject().Files();
    SectionText text;
    const std::vector<std::string_view>& lines = text.lines;
    int32_t err = 0;
    if (!ReadSectionText(SectionFilePath(files.Path(), files.XYfile), text, &err)) {
        // No line to name: the file's own error.
        SetProgressVisible(false, "");
        ShowErrorMessage(err, vbExclamation, files.XYfile);
        return false;
    }
    const int32_t total = int32_t(lines.size());
    CoordRecords.Storage().reserve(lines.size());
    // The regional decimal symbol the rewritten words are read with, when a word's value can
    // be worked out from its own digits (see PlainNumber).
    const std::string& regionalDecimal = Regional().decimal;
    const char decimal = regionalDecimal.size() == 1 &&
                                 !(regionalDecimal[0] >= '0' && regionalDecimal[0] <= '9') &&
                                 regionalDecimal[0] != '-' && regionalDecimal[0] != '+'
                             ? regionalDecimal[0]
                             : 0;
    std::vector<std::string_view> words;
    std::string nameText, upper;
    int32_t lineNo = 0;
    auto fail = [&](std::string_view line) {
        SetProgressVisible(false, "");
        ReportLineError(lineNo, 1666, files.XYfile, std::string(line));
        return false;
    };
    for (const std::string_view line : lines) {
        ++lineNo;
        SetProgressValue(lineNo, total);
        SplitXYLine(line, words);
        const std::size_t count = words.size();
        if (count == 0) continue;
        std::string_view name = words[0];
        double values[4] = {};
        bool known[4] = {};
        try {
            // Every word written with "." is rewritten as its value before the line is looked
            // at: a number word beyond a Double, wherever it stands, makes the line bad.
            if (HasPoint(name)) {
                nameText = RewrittenWord(name);
                name = nameText;
            }
            for (std::size_t i = 1; i < count; ++i) {
                double v = 0;
                const bool plain = PlainNumber(words[i], decimal, v);
                if (i < 4) values[i] = v, known[i] = plain;
                if (!plain && HasPoint(words[i])) (void)Val(words[i]);
            }
        } catch (const std::exception&) {
            return fail(line);
        }
        if (name.find('[') != std::string_view::npos) {
            if (WordHasHead(name, "[Coor")) continue;
            if (WordHasHead(name, "[End")) break;
        }
        if (count < 3) return fail(line);
        ++CoordRecordCount;
        CoordRecords.ReDimPreserve(CoordRecordCount);
        if (name.size() > 16) {
            ShowNameTooLong();
            return fail(line);
        }
        CoordRecord& r = CoordRecords(CoordRecordCount);
        try {
            r.X = known[1] ? values[1] : XYNumber(words[1]);
            r.Y = known[2] ? values[2] : XYNumber(words[2]);
            r.GroundLevel = count < 4 ? 0.0 : known[3] ? values[3] : XYNumber(words[3]);
        } catch (const std::exception&) {
            return fail(line);
        }
        AssignUpperName(upper, name);
        r.NodeName = upper;
    }
    BuildCoordIndex();
    SetProgressVisible(false, "");
    SetStatusText(Str(1440), 0);
    return true;
}

std::string XYFileText() {
    std::string out;
    out.reserve(std::size_t(NodeCount) * 70 + 200);
    AppendLine(out, "[COORDINATES]");
    AppendLine(out, kRule50);
    AppendLine(out,
               "; ID" + std::string(9, ' ') + "X" + std::string(11, ' ') + "Y" + std::string(11, ' ') + "MV");
    AppendLine(out, kRule50);
    for (int32_t i = 1; i <= NodeCount; ++i) {
        std::string line =
            NameThenNumber(UCase(NodeNames(i)), 16, NumberField(ShortNumberText(NodeX(i)), 16));
        line += NumberField(ShortNumberText(NodeY(i)), 16);
        line += NumberField(ShortNumberText(NodeZ(i)), 16);
        AppendLine(out, line);
    }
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
    std::vector<std::string> lines;
    int32_t err = 0;
    if (!ReadSectionLines(SectionFilePath(files.Path(), PxyFileName(files.XYfile)), lines, &err))
        throw RunTimeError(err, ErrorDescription(err));
    const int32_t total = int32_t(lines.size());
    VArray<std::string> words(0, 4);
    int32_t count = 0;
    std::string comment;
    int32_t lineNo = 0;
    bool inSection = false;
    for (const std::string& line : lines) {
        ++lineNo;
        SetProgressValue(lineNo, total);
        // A number word beyond a Double cannot even be split: a bad line like any other.
        try {
            SplitLine(line, words, count, comment, false);
        } catch (const std::exception&) {
            SetProgressVisible(false, "");
            ReportLineError(lineNo, 1666, PxyFileName(files.XYfile), line);
            PxyFileIncomplete = true;
            return;
        }
        if (count == 0) continue;
        if (WordHasHead(words(1), "[Poly")) {
            inSection = true;
            continue;
        }
        if (WordHasHead(words(1), "[End")) break;
        bool tooLong = false;
        if (inSection && count >= 3 && words(1).size() > 16) {
            ShowNameTooLong();
            tooLong = true;
        }
        if (!inSection || count < 3 || tooLong) {
            SetProgressVisible(false, "");
            ReportLineError(lineNo, 1666, PxyFileName(files.XYfile), line);
            PxyFileIncomplete = true;
            return;
        }
        std::string id = UCase(CleanString(words(1), false));
        // Convert first, so that a failing line adds no point; a number that cannot be read
        // and a name that is empty once cleaned are bad lines like any other.
        double x = 0, y = 0;
        try {
            x = WordToDouble(words(2));
            y = WordToDouble(words(3));
        } catch (const std::exception&) {
            id.clear();
        }
        if (id.empty()) {
            SetProgressVisible(false, "");
            ReportLineError(lineNo, 1666, PxyFileName(files.XYfile), line);
            PxyFileIncomplete = true;
            return;
        }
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
}

std::string PxyFileText() {
    std::string out;
    AppendLine(out, "[POLYLINES]");
    AppendLine(out, kRule50);
    AppendLine(out, "; ID" + std::string(9, ' ') + "X" + std::string(11, ' ') + "Y");
    AppendLine(out, kRule40);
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
