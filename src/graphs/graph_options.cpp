/*
 * Carries a graph's settings to the texts of the options boxes and back, and reads the extra set
 * of x, y points from a text file. CheckGraphOptionFields has to accept the fields before
 * ApplyGraphOptions writes them, because applying takes a box it cannot read as 0 without
 * complaint. ReadDataFile, called while applying when a file is named, hands the lines to
 * ParseDataSet, stores the points in the graph and shows what DataSetRefusalText makes of the
 * refused lines.
 */
#include "graphs/graph_options.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "calc/results_times.h"
#include "files/section_io.h"
#include "graphs/axis_scale.h"
#include "graphs/graph_text.h"
#include "model/conversions.h"
#include "model/run_errors.h"
#include "platform/fs.h"
#include "platform/shown_text.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"

namespace pelmo {
namespace {

// Only blanks are cut, not tabs. A text of nothing but blanks becomes "", which is how such a box
// comes to count as empty.
std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string LimitText(double value) {
    return GraphLimitText(value);
}

// A scale box: empty, a number, or refused (why in *why). A number is read as every number
// from a user is (ReadTypedNumber): "2.5" is 2.5 under either decimal symbol.
enum class BoxState { kEmpty, kNumber, kRefused };
// The state decides whether value may be used: an empty box leaves it untouched, so callers start
// it at 0, and a number beyond a Single is stored in it although the box is refused.
BoxState ReadBox(const std::string& text, double& value, std::string* why = nullptr) {
    const std::string t = Trimmed(text);
    if (t.empty()) return BoxState::kEmpty;
    std::string reason;
    if (!ReadTypedNumber(t, value, &reason)) {
        if (why) *why = reason;
        return BoxState::kRefused;
    }
    // The axes are set from Singles, so a number that a float cannot hold is refused before
    // BoxValue would convert it.
    if (std::fabs(value) > double(FLT_MAX)) {
        if (why) {
            *why = Str(2178);
            // String 2178 must contain %1: without it find returns npos and replace throws
            // std::out_of_range.
            why->replace(why->find("%1"), 2, QuotedText(t));
        }
        return BoxState::kRefused;
    }
    return BoxState::kNumber;
}
// The box's number as a Single (0 for a box that holds none; checked before).
float BoxValue(const std::string& text) {
    double value = 0;
    return ReadBox(text, value) == BoxState::kNumber ? float(value) : 0.0f;
}

// Reads minimum, maximum and interval in that order and reports the first fault, with the frame's
// name in front to tell the two axes apart. Unreadable text is refused even when the scale is
// automatic; only the test of the range is skipped then.
std::optional<OptionRefusal> CheckAxis(const std::string& minText, const std::string& maxText,
                                       const std::string& ticText, bool automatic, OptionBox minBox,
                                       OptionBox maxBox, OptionBox ticBox, int32_t frameId) {
    const std::string frame = Str(frameId) + ": ";
    double minimum = 0, maximum = 0, tick = 0;
    std::string why;
    const BoxState minState = ReadBox(minText, minimum, &why);
    if (minState == BoxState::kRefused) return OptionRefusal{minBox, frame + why};
    const BoxState maxState = ReadBox(maxText, maximum, &why);
    if (maxState == BoxState::kRefused) return OptionRefusal{maxBox, frame + why};
    const BoxState ticState = ReadBox(ticText, tick, &why);
    if (ticState == BoxState::kRefused) return OptionRefusal{ticBox, frame + why};
    // An interval of 0 leaves the axis without ticks, labels and grid.
    if (ticState == BoxState::kNumber && !(tick > 0)) return OptionRefusal{ticBox, frame + Str(2716)};
    // Once one limit is typed, an empty one counts as 0: an empty minimum with maximum 10 gives 0
    // to 10, while minimum 5 with an empty maximum is refused, since 0 is not above 5.
    const bool typed = minState != BoxState::kEmpty || maxState != BoxState::kEmpty;
    // Compared as floats because ApplyAxis compares floats: 1 and 1.00000001 differ as doubles but
    // are the same Single, and would leave no range to draw.
    if (!automatic && typed && !(float(maximum) > float(minimum)))
        return OptionRefusal{maxBox, frame + Str(2717)};
    return std::nullopt;
}

// Uses the same test as CheckAxis, so an accepted fixed range is really fixed. Two empty boxes
// give 0 and 0, fail the test and turn the automatic scale on.
void ApplyAxis(CGraphAxis& axis, const std::string& minText, const std::string& maxText,
               const std::string& ticText, bool automatic) {
    const float minimum = BoxValue(minText), maximum = BoxValue(maxText);
    if (maximum > minimum && !automatic) {
        axis.Min = minimum;
        axis.Max = maximum;
        // A typed interval of 0 or less was refused by CheckAxis; an empty box gets an interval
        // worked out from the new limits, not the axis's former one.
        axis.Interval = Trimmed(ticText).empty() ? RoundedInterval(minimum, maximum) : BoxValue(ticText);
        axis.AutomaticScale = false;
    } else {
        axis.AutomaticScale = true;
    }
}

}  // namespace

// The limits leave as text and return through BoxValue, so an axis that is applied with a fixed
// scale takes the value its text shows, not the stored one.
GraphOptionFields GraphOptionFieldsOf(const GraphData& g) {
    GraphOptionFields f;
    f.file = g.DataFileName;
    f.title = g.Caption;
    f.xTitle = g.Xaxis.Title;
    f.yTitle = g.Yaxis.Title;
    f.minX = LimitText(g.Xaxis.Min);
    f.maxX = LimitText(g.Xaxis.Max);
    f.minY = LimitText(g.Yaxis.Min);
    f.maxY = LimitText(g.Yaxis.Max);
    // An interval of 0 has to appear as an empty box: "0" would be refused by CheckAxis, while an
    // empty one lets ApplyAxis work out an interval.
    f.ticX = g.Xaxis.Interval == 0 ? "" : LimitText(g.Xaxis.Interval);
    f.ticY = g.Yaxis.Interval == 0 ? "" : LimitText(g.Yaxis.Interval);
    f.xAuto = g.Xaxis.AutomaticScale;
    f.yAuto = g.Yaxis.AutomaticScale;
    f.gradient = g.GradientBackground;
    return f;
}

// Stops at the first refusal, in the order file, x axis, y axis. The file name is trimmed as in
// ApplyGraphOptions, so the name tested is the name later read.
std::optional<OptionRefusal> CheckGraphOptionFields(const GraphOptionFields& f) {
    const std::string file = Trimmed(f.file);
    if (!file.empty() && !FileExists(file))
        return OptionRefusal{OptionBox::kFile, Str(1120) + " " + file + " " + Str(1121)};
    if (auto refusal = CheckAxis(f.minX, f.maxX, f.ticX, f.xAuto, OptionBox::kMinX, OptionBox::kMaxX,
                                 OptionBox::kTicX, 146))
        return refusal;
    return CheckAxis(f.minY, f.maxY, f.ticY, f.yAuto, OptionBox::kMinY, OptionBox::kMaxY, OptionBox::kTicY,
                     139);
}

// Expects fields that CheckGraphOptionFields accepted. ReadDataFile may show a message box here,
// at a moment when the titles and axes still hold their former values.
void ApplyGraphOptions(GraphData& g, const GraphOptionFields& f) {
    g.DataFileName = Trimmed(f.file);
    if (!g.DataFileName.empty())
        ReadDataFile(g);
    else
        g.DataFileLoaded = false;
    g.GradientBackground = f.gradient;
    g.Caption = f.title;
    g.Xaxis.Title = f.xTitle;
    g.Yaxis.Title = f.yTitle;
    ApplyAxis(g.Xaxis, f.minX, f.maxX, f.ticX, f.xAuto);
    ApplyAxis(g.Yaxis, f.minY, f.maxY, f.ticY, f.yAuto);
}

namespace {

// Keeps signs, exponents and empty parts away from std::stod, which would accept the first two and
// throw on the last.
bool Digits(std::string_view t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "h:mm" or "h:mm:ss" as the tables and graphs write a time (hours run on past 24), in hours.
bool ReadTimeText(std::string_view word, double& hours) {
    // The sign is taken off first and put back on the whole sum, so "-1:30" is -1.5 hours and not
    // -1 plus a half.
    const bool negative = !word.empty() && word.front() == '-';
    if (negative) word.remove_prefix(1);
    const std::size_t first = word.find(':');
    if (first == std::string_view::npos) return false;
    const std::string_view h = word.substr(0, first);
    std::string_view rest = word.substr(first + 1), m = rest, sec;
    // "1:30:36" splits into 1, 30 and 36 and gives 1 + 0.5 + 0.01 = 1.51 hours. A third colon ends
    // up in sec, where Digits refuses it, as it does the empty seconds of "1:30:".
    if (const std::size_t second = rest.find(':'); second != std::string_view::npos) {
        m = rest.substr(0, second);
        sec = rest.substr(second + 1);
        if (!Digits(sec) || sec.size() > 2) return false;
    }
    if (!Digits(h) || h.size() > 9 || !Digits(m) || m.size() > 2) return false;
    const double minutes = std::stod(std::string(m)), seconds = sec.empty() ? 0 : std::stod(std::string(sec));
    if (minutes >= 60 || seconds >= 60) return false;
    hours = std::stod(std::string(h)) + minutes / 60 + seconds / 3600;
    if (negative) hours = -hours;
    return true;
}

// A number written with a decimal point, or in the regional form of a table's copy; a
// number beyond a Double is told apart from a word that is none.
std::optional<DataSetFault> ReadNumberWord(std::string_view word, double& value) {
    // The decimal point form is tried first, so a word that both forms could read takes its
    // meaning from that one.
    if (ReadPointNumber(word, value)) return std::nullopt;
    bool tooLarge = false;
    if (ReadSplitWord(word, value, &tooLarge)) return std::nullopt;
    return tooLarge ? DataSetFault::kTooLarge : DataSetFault::kNotANumber;
}

std::string_view TrimmedView(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) t.remove_suffix(1);
    return t;
}

// The words of a data line: cells between tabs (a table's copy: a cell may hold a blank or
// a regional decimal comma), else words between blanks and commas; ";" starts a comment.
std::vector<std::string_view> DataWords(std::string_view line) {
    // The words are views into the caller's line, which must outlive them. The comment is cut
    // before the search for a tab, so a tab inside a comment does not change how the line is
    // split.
    line = line.substr(0, line.find(';'));
    std::vector<std::string_view> words;
    if (line.find('\t') != std::string_view::npos) {
        // Tabs at the start go too, so a line whose first cell is empty begins with its first
        // filled cell. An empty cell further on is kept as an empty word: in "1", "", "2" the
        // second word is the empty one, and the 2 does not move up to become y.
        line = TrimmedView(line);
        if (line.empty()) return words;
        for (std::size_t at = 0;;) {
            const std::size_t tab = line.find('\t', at);
            words.push_back(TrimmedView(line.substr(at, tab == std::string_view::npos ? tab : tab - at)));
            if (tab == std::string_view::npos) break;
            at = tab + 1;
        }
        while (!words.empty() && words.back().empty()) words.pop_back();
        return words;
    }
    std::size_t i = 0;
    // A run of separators counts as one, so "1, 2" gives two words. The comma always separates
    // here: "1,5" is the point 1 and 5, and a decimal comma needs a line with tabs.
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == ',' || line[i] == '\r')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != ',' && line[i] != '\r') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The search goes on behind the inserted value, so a value that itself contains the placeholder
// does not make the loop endless.
void Replace(std::string& text, const char* placeholder, const std::string& value) {
    const std::string key(placeholder);
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
}

}  // namespace

// Each line stands alone: a refused one is recorded and reading goes on. Words after the second
// are ignored, and lineNumber counts empty and comment lines too, so it matches the file as an
// editor shows it.
DataSetParse ParseDataSet(const std::vector<std::string>& lines, float numberFactor, float hourFactor) {
    DataSetParse r;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::vector<std::string_view> words = DataWords(lines[n]);
        if (words.empty()) continue;
        const int32_t lineNumber = int32_t(n + 1);
        auto refuse = [&](std::string_view word, DataSetFault fault) {
            r.refused.push_back({lineNumber, std::string(word.substr(0, 40)), fault});
        };
        if (words.size() < 2) {
            refuse(words[0], DataSetFault::kOneNumber);
            continue;
        }
        double x = 0, y = 0, hours = 0;
        // A time is tried before a number and takes its own factor. With both factors at 60,
        // "1:30" becomes 1.5 * 60 = 90, and so does "1.5".
        if (ReadTimeText(words[0], hours)) {
            x = hours * hourFactor;
        } else if (const std::optional<DataSetFault> fault = ReadNumberWord(words[0], x)) {
            refuse(words[0], *fault);
            continue;
        } else {
            x *= numberFactor;
        }
        if (const std::optional<DataSetFault> fault = ReadNumberWord(words[1], y)) {
            refuse(words[1], *fault);
            continue;
        }
        // Tested after the factor, which can push x out of range: 1e37 is a valid Single, but
        // times 60 it is not.
        if (std::fabs(x) > double(FLT_MAX) || std::fabs(y) > double(FLT_MAX)) {
            refuse(std::fabs(x) > double(FLT_MAX) ? words[0] : words[1], DataSetFault::kTooLarge);
            continue;
        }
        // Tested only when a further valid point turns up, so a file of exactly kMaxDataSetPoints
        // points is not reported as too long. Lines after the break are not checked for faults
        // either.
        if (r.points.size() >= std::size_t(kMaxDataSetPoints)) {
            r.tooMany = true;
            break;
        }
        r.points.emplace_back(float(x), float(y));
    }
    return r;
}

std::string DataSetRefusalText(const DataSetParse& parse, const std::string& fileName) {
    if (parse.refused.empty() && !parse.tooMany) return {};
    std::string text;
    if (!parse.refused.empty()) {
        text = Str(parse.refused.size() == 1 ? 2952 : 2243);
        Replace(text, "%File", fileName);
        Replace(text, "%Count", std::to_string(parse.refused.size()));
        const std::size_t shown = std::min<std::size_t>(parse.refused.size(), 8);
        for (std::size_t k = 0; k < shown; ++k) {
            const DataSetRefusal& f = parse.refused[k];
            std::string line = Str(f.fault == DataSetFault::kNotANumber  ? 2244
                                   : f.fault == DataSetFault::kOneNumber ? 2245
                                                                         : 2266);
            Replace(line, "%Line", std::to_string(f.line));
            Replace(line, "%Word", ShownText(f.word));
            text += "\r\n" + line;
        }
        // Nine refusals give eight lines and the wording for one more (2953); ten give eight lines
        // and "%Count" 2 in string 2247.
        if (parse.refused.size() > shown) {
            std::string more = Str(parse.refused.size() - shown == 1 ? 2953 : 2247);
            Replace(more, "%Count", std::to_string(parse.refused.size() - shown));
            text += "\r\n" + more;
        }
    }
    if (parse.tooMany) {
        std::string more = Str(2248);
        Replace(more, "%File", fileName);
        Replace(more, "%Limit", std::to_string(kMaxDataSetPoints));
        text += (text.empty() ? "" : "\r\n") + more;
    }
    std::string read = Str(parse.points.size() == 1 ? 2954 : 2246);
    Replace(read, "%Points", std::to_string(parse.points.size()));
    return text + "\r\n" + read;
}

// The former set is cleared before the file is opened, so a file that cannot be read leaves no old
// points behind.
void ReadDataFile(GraphData& g) {
    g.DataX.ReDim(0, 0);
    g.DataY.ReDim(0, 0);
    g.DataPointCount = 0;
    // The extremes start the wrong way round so that the first ordinary y replaces both. A file
    // without points keeps them, and they then do not widen an axis in PrintGraphPage.
    g.DataYMin = 1E20f;
    g.DataYMax = -1E20f;
    std::vector<std::string> lines;
    int32_t error = 0;
    if (!ReadSectionLines(g.DataFileName, lines, &error)) {
        MsgBox(Str(1080) + " " + g.DataFileName, vbExclamation, DisplayName());
        g.DataFileLoaded = false;
        return;
    }
    // Plain x values are in the results' unit, but minutes are typed as hours; a time text
    // is hours and minutes whatever the unit.
    const int32_t unit = TimeUnitOfName(ResultTimeUnitName);
    const float numberFactor = unit == 3 ? 60.0f : 1.0f;
    // Turns hours into the results' unit: for unit 1, "36:00" becomes 36 / 24 = 1.5, and for unit
    // 4, "0:30" becomes 1800.
    const float hourFactor = unit == 4 ? 3600.0f : unit == 3 ? 60.0f : unit == 1 ? 1.0f / 24 : 1.0f;
    const DataSetParse parse = ParseDataSet(lines, numberFactor, hourFactor);
    g.DataPointCount = int32_t(parse.points.size());
    g.DataX.ReDim(0, g.DataPointCount);
    g.DataY.ReDim(0, g.DataPointCount);
    // The graph's arrays hold the points from index 1, the parsed vector from 0.
    for (int32_t j = 1; j <= g.DataPointCount; ++j) {
        const auto [x, y] = parse.points[std::size_t(j - 1)];
        g.DataX(j) = x;
        g.DataY(j) = y;
        g.DataYMin = std::min(g.DataYMin, y);
        g.DataYMax = std::max(g.DataYMax, y);
    }
    // The set counts as loaded even if some or all lines were refused; the message comes last,
    // when the graph's data is complete.
    g.DataFileLoaded = true;
    const std::string refused = DataSetRefusalText(parse, g.DataFileName);
    if (!refused.empty()) MsgBox(refused, vbExclamation, DisplayName());
}

}  // namespace pelmo
