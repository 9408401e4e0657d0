#include "graphs/graph_options.h"

#include <cfloat>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "calc/results_times.h"
#include "files/section_io.h"
#include "graphs/axis_scale.h"
#include "graphs/graph_text.h"
#include "model/conversions.h"
#include "model/run_errors.h"
#include "platform/fs.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"

namespace pelmo {
namespace {

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string LimitText(double value) {
    return FormatGraphNumber(value, "Standard");
}

// A scale box: empty, a number, or refused.
enum class BoxState { kEmpty, kNumber, kRefused };
BoxState ReadBox(const std::string& text, double& value) {
    const std::string t = Trimmed(text);
    if (t.empty()) return BoxState::kEmpty;
    if (!ParseRegionalNumber(t, value) || !std::isfinite(value) || std::fabs(value) > double(FLT_MAX))
        return BoxState::kRefused;
    return BoxState::kNumber;
}

std::optional<OptionRefusal> CheckAxis(const std::string& minText, const std::string& maxText,
                                       const std::string& ticText, bool automatic, OptionBox minBox,
                                       OptionBox maxBox, OptionBox ticBox, int32_t frameId) {
    const std::string frame = Str(frameId) + ": ";
    double minimum = 0, maximum = 0, tick = 0;
    const BoxState minState = ReadBox(minText, minimum);
    if (minState == BoxState::kRefused)
        return OptionRefusal{minBox, frame + Str(2715) + " " + Trimmed(minText)};
    const BoxState maxState = ReadBox(maxText, maximum);
    if (maxState == BoxState::kRefused)
        return OptionRefusal{maxBox, frame + Str(2715) + " " + Trimmed(maxText)};
    const BoxState ticState = ReadBox(ticText, tick);
    if (ticState == BoxState::kRefused)
        return OptionRefusal{ticBox, frame + Str(2715) + " " + Trimmed(ticText)};
    if (ticState == BoxState::kNumber && tick < 0) return OptionRefusal{ticBox, frame + Str(2716)};
    const bool typed = minState != BoxState::kEmpty || maxState != BoxState::kEmpty;
    if (!automatic && typed && !(float(maximum) > float(minimum)))
        return OptionRefusal{maxBox, frame + Str(2717)};
    return std::nullopt;
}

void ApplyAxis(CGraphAxis& axis, const std::string& minText, const std::string& maxText,
               const std::string& ticText, bool automatic) {
    const float minimum = SafeCSng(minText), maximum = SafeCSng(maxText);
    if (maximum > minimum && !automatic) {
        axis.Min = minimum;
        axis.Max = maximum;
        axis.Interval = Trimmed(ticText).empty() ? RoundedInterval(minimum, maximum) : SafeCSng(ticText);
        axis.AutomaticScale = false;
    } else {
        axis.AutomaticScale = true;
    }
}

}  // namespace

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
    f.ticX = g.Xaxis.Interval == 0 ? "" : LimitText(g.Xaxis.Interval);
    f.ticY = g.Yaxis.Interval == 0 ? "" : LimitText(g.Yaxis.Interval);
    f.xAuto = g.Xaxis.AutomaticScale;
    f.yAuto = g.Yaxis.AutomaticScale;
    f.gradient = g.GradientBackground;
    return f;
}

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

void ReadDataFile(GraphData& g) {
    g.DataX.ReDim(0, 0);
    g.DataY.ReDim(0, 0);
    g.DataPointCount = 0;
    g.DataYMin = 1E20f;
    g.DataYMax = -1E20f;
    try {
        const float factor = TimeUnitOfName(ResultTimeUnitName) == 3 ? 60.0f : 1.0f;
        std::vector<std::string> lines;
        int32_t error = 0;
        if (!ReadSectionLines(g.DataFileName, lines, &error)) throw RunTimeError(error, "");
        VArray<std::string> words;
        int32_t count = 0;
        std::string comment;
        for (const std::string& line : lines) {
            SplitLine(line, words, count, comment, false);
            if (count < 2) continue;
            const float x = SafeCSng(words(1)), y = SafeCSng(words(2));
            if (g.DataPointCount >= 32767) throw std::overflow_error("points");
            ++g.DataPointCount;
            g.DataX.ReDimPreserve(g.DataPointCount);
            g.DataY.ReDimPreserve(g.DataPointCount);
            g.DataX(g.DataPointCount) = x * factor;
            g.DataY(g.DataPointCount) = y;
            if (y < g.DataYMin) g.DataYMin = y;
            if (y > g.DataYMax) g.DataYMax = y;
        }
        g.DataFileLoaded = true;
    } catch (const std::exception&) {
        MsgBox(Str(1080) + " " + g.DataFileName, vbExclamation, DisplayName());
        g.DataFileLoaded = false;
    }
}

}  // namespace pelmo
