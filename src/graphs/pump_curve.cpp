#include "graphs/pump_curve.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "calc/results_readers.h"
#include "calc/results_times.h"
#include "files/file_numbers.h"
#include "files/file_paths.h"
#include "files/section_io.h"
#include "graphs/graph_text.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/run_errors.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/unit_labels.h"

namespace pelmo {
namespace {

// The fixed Dutch words the caption and the title carry before a speed below 1.
const char* const kSpeedWords = " bij een toerental van ";

// A failure the error handler reports as "Cannot open pump file.".
struct LibraryError : std::runtime_error {
    LibraryError() : std::runtime_error("library") {}
};

bool HeadIs(const std::string& word, const char* head) {
    return UCase(word).find(head) != std::string::npos;
}

// Whether a curve's number word of the library ("1", "001", "1.0") is the number, as the
// library's reader and the calculation read it.
bool SameCurveNumber(const std::string& word, int32_t number) {
    try {
        return WordToLong(word) == number;
    } catch (const std::exception&) {
        return false;
    }
}

// The library's lines with their words, read one after the other; every line counts.
class LibraryLines {
public:
    explicit LibraryLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    // The next line; false at the end of the file.
    bool Next() {
        if (next_ >= lines_.size()) return false;
        line_ = &lines_[next_++];
        SplitLine(*line_, words_, count_, comment_, false);
        return true;
    }
    // The next line with words; the end of the file here is a read past the end.
    void NextWorded() {
        do {
            if (!Next()) throw LibraryError();
        } while (count_ == 0);
    }
    // Passes over the next n lines with words (all that remain when fewer).
    void Skip(int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            do {
                if (!Next()) return;
            } while (count_ == 0);
        }
    }
    int32_t Count() const { return count_; }
    const std::string& Word(int32_t i) const { return words_(i); }
    const std::string& Line() const { return *line_; }
    int32_t LineNumber() const { return int32_t(next_); }

private:
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
    const std::string* line_ = nullptr;
    VArray<std::string> words_;
    int32_t count_ = 0;
    std::string comment_;
};

std::vector<std::string> ReadLibrary() {
    const std::string& name = AppObject().Files().PHFfile;
    if (name.empty()) throw LibraryError();
    std::vector<std::string> lines;
    if (!ReadSectionLines(SectionFilePath(AppObject().Files().Path(), name), lines)) throw LibraryError();
    return lines;
}

void ReportLibraryError() {
    Ui().SetMousePointer(vbDefault);
    MsgBox(Str(1082) + "\r\n" + AppObject().Files().PHFfile, vbExclamation, DisplayName());
}

void ReportNoData() {
    MsgBox(Str(1081), vbExclamation, DisplayName());
    DialogCancelled = true;
    SetStatusText(Str(1440), 0);
}

float RowNumber(const std::string& word, bool strict) {
    return strict ? WordToSingle(word) : SafeCSng(word);
}

// Beyond this a curve's numbers make axis labels of a dozen digits and more that run into
// each other, and its heads overflow: such a curve is told, not drawn.
constexpr float kMaxCurveValue = 1E9f;

bool Drawable(float v) {
    return std::isfinite(v) && std::fabs(v) <= kMaxCurveValue;
}

// "Pump curve 3 of PUMP1 in TOWN.PHF cannot be drawn: ..." with the line of the library
// (0: the curve as computed) and the value that is too large.
void ReportUndrawable(bool pump, int32_t curveNumber, const std::string& linkName, int32_t line,
                      float value) {
    std::string text = Str(line > 0 ? 2249 : 2250);
    const std::pair<const char*, std::string> fields[] = {
        {"%Kind", Str(pump ? 764 : 765)},
        {"%Number", std::to_string(curveNumber)},
        {"%Name", linkName},
        {"%File", AppObject().Files().PHFfile},
        {"%Line", std::to_string(line)},
        {"%Value", RegionalNumberText(value, 7)},
        {"%Limit", RegionalNumberText(kMaxCurveValue, 7)},
    };
    for (const auto& [key, value] : fields)
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
            text.replace(at, std::strlen(key), value);
    Ui().SetMousePointer(vbDefault);
    MsgBox(text, vbExclamation, DisplayName());
    DialogCancelled = true;
    SetStatusText(Str(1440), 0);
}

// A pump's (or hydrant's) curve as the library holds it: QH segments (Qmin, Qmax, a, b, c)
// or P points, rows 1 .. n.
struct LibraryCurve {
    std::vector<std::array<float, 5>> segments;
    std::vector<int32_t> lines;  // the library line of each row
    bool qh = false;
    bool found = false;
};

// Looks the curve up in the library's pump (or hydrant) section. False after a line of the
// wrong form was reported; throws when the library cannot be read.
bool FindLibraryCurve(std::vector<std::string> fileLines, int32_t number, bool wantPump, LibraryCurve& curve) {
    LibraryLines lines(std::move(fileLines));
    bool pumpSection = true;
    while (!curve.found && lines.Next()) {
        if (lines.Count() == 0) continue;
        const std::string& first = lines.Word(1);
        if (HeadIs(first, "[PUMP")) {
            pumpSection = true;
            continue;
        }
        if (HeadIs(first, "[HYDRANT")) {
            pumpSection = false;
            continue;
        }
        if (HeadIs(first, "[END")) break;
        if (lines.Count() != 3) {
            Ui().SetMousePointer(vbDefault);
            ReportLineError(lines.LineNumber(), 1083, 1084, AppObject().Files().PHFfile, lines.Line());
            return false;
        }
        const bool wanted = pumpSection == wantPump;
        const int32_t rows = wanted && !wantPump ? WordToInteger(lines.Word(3)) : SafeCInt(lines.Word(3));
        if (!wanted || !SameCurveNumber(first, number)) {
            lines.Skip(rows);
            continue;
        }
        const std::string type = UCase(lines.Word(2));
        if (type != "QH" && type != "P") continue;
        curve.qh = type == "QH";
        curve.found = true;
        const int32_t needed = curve.qh ? 5 : 2;
        for (int32_t i = 0; i < rows; ++i) {
            do {
                lines.NextWorded();
            } while (lines.Count() < needed);
            std::array<float, 5> row{};
            for (int32_t w = 0; w < needed; ++w) row[std::size_t(w)] = RowNumber(lines.Word(w + 1), wantPump);
            curve.segments.push_back(row);
            curve.lines.push_back(lines.LineNumber());
        }
    }
    return true;
}

// The points of the curve, at the pump's speed when results are shown (flows times the
// speed, heads times its square). Gives the stored curve's lowest and highest head and
// sets XMax to its largest flow.
void BuildCurvePoints(GraphData& g, LibraryCurve& curve, bool results, float& speed, float& storedYMin,
                      float& storedYMax) {
    std::vector<std::array<float, 5>>& segments = curve.segments;
    const int32_t n = int32_t(segments.size());
    auto head = [](const std::array<float, 5>& s, float q) { return s[2] * q * q + s[3] * q + s[4]; };
    if (curve.qh) {
        storedYMax = head(segments.front(), segments.front()[0]);
        g.XMax = segments.back()[1];
        storedYMin = head(segments.back(), segments.back()[1]);
        if (results && speed <= 0) speed = 1;
        g.PointCount = 51 * n;
        g.XValues.ReDim(1, g.PointCount);
        g.YValues.ReDim(1, g.PointCount);
        for (int32_t s = 1; s <= n; ++s) {
            std::array<float, 5>& seg = segments[std::size_t(s - 1)];
            if (results) {
                seg[0] = seg[0] * speed;
                seg[1] = seg[1] * speed;
            }
            const float step = (seg[1] - seg[0]) / float(51 - 1);
            for (int32_t j = 1; j <= 51; ++j) {
                const int32_t k = (s - 1) * 51 + j;
                const float x = seg[0] + step * float(j - 1);
                g.XValues(k) = x;
                g.YValues(k) = results ? head(seg, x) * (speed * speed) : head(seg, x);
            }
        }
        return;
    }
    g.PointCount = n;
    g.XValues.ReDim(0, n);
    g.YValues.ReDim(0, n);
    for (int32_t j = 1; j <= n; ++j) {
        g.XValues(j) = segments[std::size_t(j - 1)][0];
        g.YValues(j) = segments[std::size_t(j - 1)][1];
    }
    storedYMax = g.YValues(1);
    g.XMax = g.XValues(n);
    storedYMin = g.YValues(n);
    if (results) {
        if (speed == 0) speed = 1;
        for (int32_t j = 1; j <= n; ++j) {
            g.XValues(j) = g.XValues(j) * speed;
            g.YValues(j) = g.YValues(j) * (speed * speed);
        }
    }
}

// The axes, their titles and the window's caption of a curve whose points are built.
void SetCurveAxes(GraphData& g, int32_t link, bool wantPump, bool results, float speed) {
    for (CGraphAxis* axis : {&g.Xaxis, &g.Yaxis}) {
        axis->Interval = 0;
        axis->AutomaticScale = true;
        axis->ShowGrid = true;
        axis->NumberFormat = "0.#";
    }
    g.Xaxis.AxisType = 1;
    g.Xaxis.Min = 0;
    g.Xaxis.Max = g.XMax;
    g.Xaxis.Title = Str(1105) + " (" + (LinkUnitLabels.InRange(2) ? LinkUnitLabels(2) : "") + ")";
    g.XMin = float(g.Xaxis.Min);
    g.XMax = float(g.Xaxis.Max);
    const std::string name = CleanString(LinkNames.InRange(link) ? LinkNames(link) : "", false);
    const bool slower = wantPump && results && speed < 1;
    const std::string speedText = slower ? kSpeedWords + FormatGraphNumber(speed, "0.0%") : "";
    g.Yaxis.AxisType = 2;
    g.Yaxis.Min = g.YMin;
    g.Yaxis.Max = g.YMax;
    g.Yaxis.Title = Str(1106) + " " + Str(wantPump ? 1108 : 1111) + " " + name + " (" +
                    (UnitLabels.InRange(12) ? UnitLabels(12) : "") + ")" +
                    (AppObject().Status == 2 ? speedText : "");
    const std::string word = Str(wantPump ? 764 : 765);
    if (!results) {
        g.Caption = word + " " + name;
    } else {
        CurrentTime = ResultStartTime + TimeStepLength * float(CurrentStep);
        g.Caption =
            word + " " + name + " " + Str(1107) + " " + FormatTimeValue(CurrentTime, false) + speedText;
    }
}

}  // namespace

CurveOutcome InitPumpCurve2(GraphData& g, int32_t curveNumber) {
    const int32_t link = g.SelectedItems.empty() ? 0 : g.SelectedItems.front();
    const int32_t kind = LinkKinds.InRange(link) && link <= LinkCount ? LinkKinds(link) : -1;
    std::vector<std::string> fileLines;
    try {
        fileLines = ReadLibrary();
    } catch (const std::exception&) {
        ReportLibraryError();
        return CurveOutcome::kNotShown;
    }
    g.XValues.ReDim(0, 0);
    g.YValues.ReDim(0, 0);
    if (kind != kLinkPump && kind != kLinkHydrant) {
        Ui().SetMousePointer(vbDefault);
        SetStatusText(Str(1440), 0);
        return CurveOutcome::kNotACurve;
    }
    const bool wantPump = kind == kLinkPump;
    SetStatusText(Str(1114), 0);
    LibraryCurve curve;
    try {
        if (!FindLibraryCurve(std::move(fileLines), curveNumber, wantPump, curve)) {
            g.PointCount = 0;
            return CurveOutcome::kNotShown;
        }
    } catch (const std::exception&) {
        ReportLibraryError();
        g.PointCount = 0;
        return CurveOutcome::kNotShown;
    }
    // A curve that is not in the library (also when the file ends with its end marker) is
    // told: an empty window would say nothing.
    if (!curve.found || curve.segments.empty()) {
        ReportNoData();
        g.PointCount = 0;
        return CurveOutcome::kNotShown;
    }

    const std::string linkName = CleanString(LinkNames.InRange(link) ? LinkNames(link) : "", false);
    for (std::size_t r = 0; r < curve.segments.size(); ++r)
        for (int32_t w = 0; w < (curve.qh ? 5 : 2); ++w)
            if (!Drawable(curve.segments[r][std::size_t(w)])) {
                ReportUndrawable(wantPump, curveNumber, linkName, curve.lines[r],
                                 curve.segments[r][std::size_t(w)]);
                g.PointCount = 0;
                return CurveOutcome::kNotShown;
            }

    const bool results = AppObject().Status != 1;
    float speed = 1;
    if (results) {
        try {
            speed = ReadLinkSettingValue(link, SafeCInt(double(CurrentStep)));
        } catch (const std::exception&) {
            ReportLibraryError();
            g.PointCount = 0;
            return CurveOutcome::kNotShown;
        }
    }
    g.XMin = 0;
    float storedYMin, storedYMax;
    BuildCurvePoints(g, curve, results, speed, storedYMin, storedYMax);

    // Rows that each look sane can still make heads no graph shows (a large coefficient
    // times a large flow).
    for (int32_t k = 1; k <= g.PointCount; ++k)
        for (float v : {g.XValues(k), g.YValues(k)})
            if (!Drawable(v)) {
                ReportUndrawable(wantPump, curveNumber, linkName, 0, v);
                g.PointCount = 0;
                return CurveOutcome::kNotShown;
            }

    // The axes start from the stored curve; where the curve as drawn reaches beyond it (a
    // rising curve, a speed above 1) they are widened to hold it.
    float builtMin, builtMax;
    GetMinMax(g.YValues, builtMin, builtMax);
    if (curve.qh) {
        g.YMin = std::min(storedYMin, builtMin);
        g.YMax = std::max(storedYMax, builtMax);
    } else {
        g.YMin = builtMin;
        g.YMax = builtMax;
    }
    float xLargest = g.XMax;
    for (int32_t k = 1; k <= g.PointCount; ++k) xLargest = std::max(xLargest, g.XValues(k));
    g.XMax = xLargest;

    SetCurveAxes(g, link, wantPump, results, speed);
    SetStatusText(Str(1440), 0);
    return CurveOutcome::kShown;
}

void ReadTankLevelRange(GraphData& g, int32_t curveNumber) {
    std::vector<std::string> fileLines;
    try {
        fileLines = ReadLibrary();
    } catch (const std::exception&) {
        ReportLibraryError();
        return;
    }
    g.TankLevelMin = 1E10f;
    g.TankLevelMax = -1E10f;
    SetStatusText(Str(1114), 0);
    try {
        LibraryLines lines(std::move(fileLines));
        bool tanks = false;
        int32_t skip = 0;
        while (lines.Next()) {
            if (lines.Count() == 0) continue;
            const std::string& first = lines.Word(1);
            if (HeadIs(first, "[TDAT")) {
                tanks = true;
                continue;
            }
            if (HeadIs(first, "[END")) {
                SetStatusText(Str(1440), 0);
                return;
            }
            if (tanks && lines.Count() == 3) {
                skip = SafeCInt(lines.Word(3));
                if (SameCurveNumber(first, curveNumber)) {
                    const float level = WordToSingle(lines.Word(3));
                    g.TankLevelMin = std::min(g.TankLevelMin, level);
                    g.TankLevelMax = std::max(g.TankLevelMax, level);
                }
            } else {
                lines.Skip(skip);
            }
        }
    } catch (const std::exception&) {
        ReportLibraryError();
        return;
    }
    if (g.XValues.UBound() != 0 && g.YValues.UBound() != 0)
        SetStatusText(Str(1440), 0);
    else
        ReportNoData();
}

}  // namespace pelmo
