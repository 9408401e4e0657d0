#include "engine/settings.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/words.h"
#include "files/engine_ini_lines.h"
#include "files/section_io.h"
#include "model/conversions.h"
#include "model/run_limits.h"
#include "platform/shown_text.h"

namespace qorsim {

namespace {
// A whole number of the file, rounded half to even and kept within the range of an int (a
// value beyond it is no setting anyone means, and must not overflow).
int Whole(double v) {
    if (!(v == v)) return 0;
    return int(std::clamp(pelmo::RoundHalfEvenValue(v), -2147483647.0, 2147483647.0));
}
}  // namespace

int64_t UnitSeconds(double value, const std::string& unit) {
    const int32_t of = pelmo::EngineIniUnitSeconds(unit);
    const double scale = of > 0 ? of : 3600;
    const double seconds = pelmo::RoundHalfEvenValue(value * scale);
    if (!(seconds == seconds)) return 0;
    return int64_t(std::clamp(seconds, -9.0e15, 9.0e15));
}

namespace {
// The lines as every section file's are read: a UTF-8 byte-order mark at the start left out,
// and CR LF, LF or a lone CR ending a line.
std::vector<std::string> Lines(std::string_view text) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    return pelmo::SplitTextLines(text);
}
}  // namespace

namespace {
// False, with the line's number, the reason and the line in *error.
bool LineError(size_t line, const std::string& why, const std::string& text, std::string* error) {
    if (error) *error = "line " + std::to_string(line) + ": " + why + ": " + pelmo::ShownText(text);
    return false;
}

// The lines of the times that are checked against each other once all are read.
struct TimeLines {
    size_t stop = 0, report_start = 0;
    size_t zero_step = 0;  // a step of 0 seconds, allowed only in a run of one time (START = STOP)
};

// The value of a line the workbench's judgement took (files/engine_ini_lines.h).
void TakeLine(const pelmo::EngineIniLine& line, size_t number, EngineSettings* s, TimeLines* times) {
    const std::string& key = line.key;
    const int64_t seconds = UnitSeconds(line.number, line.unit.empty() ? "HOURS" : line.unit);
    // A step of 0 is told once the period is known: a run of one time needs none.
    const bool step = key == "TIMESTEP" || key == "REPORT TIMESTEP";
    if (step && seconds <= 0 && !times->zero_step) times->zero_step = number;
    if (key == "START") {
        s->start = seconds;
    } else if (key == "STOP") {
        s->stop = seconds;
        times->stop = number;
    } else if (key == "YEAR") {
        s->year = Whole(line.number);
    } else if (key == "TIMESTEP") {
        s->hydraulic_step = seconds;
    } else if (key == "TRIALS") {
        s->trials = Whole(line.number);
    } else if (key == "ACCURACY") {
        s->qacc = line.number;
        if (line.hasSecond) s->hacc = line.second;
    } else if (key == "HYDRAULICS") {
        (line.use ? s->hbi_use : s->hbi_save) = line.name;
        if (line.use) s->hbi_use_line = number;
    } else if (key == "STATUS") {
        s->status = line.name == "NO" ? 0 : line.name == "YES" ? 1 : 2;
    } else if (key == "BFILE") {
        s->bfile = line.name;
    } else if (key == "PAGESIZE") {
        s->page_size = Whole(line.number);
    } else if (key == "REPORT START") {
        s->report_start = seconds;
        times->report_start = number;
    } else if (key == "REPORT TIMESTEP") {
        s->report_step = seconds;
    } else if (key == "QUALITY TIMESTEP") {
        s->quality_step = seconds;
    } else if (key == "MINIMUM TRAVELTIME") {
        s->minimum_travel = seconds;
    } else if (key == "SEGMENTS") {
        // More than a pipe can hold is taken as that many.
        const pelmo::RunLimit& segments = pelmo::RunLimitOf(pelmo::RunField::kSegments);
        s->segments = line.number > segments.high ? int(segments.high) : Whole(line.number);
    }
}

// The times against each other, once all are read.
bool CheckTimes(const std::vector<std::string>& lines, const TimeLines& at, const EngineSettings& s,
                std::string* error) {
    auto bad_line = [&](size_t line, const std::string& why) {
        return LineError(line, why, lines[line - 1], error);
    };
    // The period runs forward, and its results begin within it (as the dialog insists).
    if (s.calculate_hydraulics) {
        const int64_t stop = s.stop < 0 ? s.start : s.stop;
        if (at.stop && stop < s.start) return bad_line(at.stop, "the period ends before it starts");
        if (at.report_start && (s.report_start < s.start || s.report_start > stop))
            return bad_line(at.report_start, "the results start outside the period");
    }
    // A step of 0 serves a run of one time (a steady state), which takes no step; a period
    // needs one. Without [GENERAL] the period is the hydraulics file's.
    if (at.zero_step && (!s.calculate_hydraulics || (s.stop >= 0 && s.stop != s.start)))
        return bad_line(at.zero_step, "a time step of at least one second is expected");
    return true;
}
}  // namespace

bool ReadEngineSettings(const std::string& text, EngineSettings* s, std::string* error) {
    std::vector<std::string> lines = Lines(text);
    pelmo::EngineIniLines judged;
    TimeLines times;
    for (size_t ln = 0; ln < lines.size(); ++ln) {
        const pelmo::EngineIniLine line = judged.Next(lines[ln]);
        if (line.kind == pelmo::EngineIniLine::Kind::kEnd) break;
        if (!line.refusal.empty()) return LineError(ln + 1, line.refusal, lines[ln], error);
        if (line.kind == pelmo::EngineIniLine::Kind::kHead && line.section == pelmo::IniSection::kGeneral)
            s->calculate_hydraulics = true;
        if (line.kind == pelmo::EngineIniLine::Kind::kData) TakeLine(line, ln + 1, s, &times);
    }
    return CheckTimes(lines, times, *s, error);
}

}  // namespace qorsim
