#include "engine/settings.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/words.h"
#include "model/conversions.h"
#include "model/run_limits.h"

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
    const std::string u = Upper(unit);
    double scale = 3600;
    if (u == "SEC" || u == "SECOND" || u == "SECONDS" || u == "S")
        scale = 1;
    else if (u == "MIN" || u == "MINUTE" || u == "MINUTES")
        scale = 60;
    else if (u == "DAY" || u == "DAYS" || u == "DAG")
        scale = 86400;
    const double seconds = pelmo::RoundHalfEvenValue(value * scale);
    if (!(seconds == seconds)) return 0;
    return int64_t(std::clamp(seconds, -9.0e15, 9.0e15));
}

namespace {
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else if (c != '\r') {
            cur += c;
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}
}  // namespace

namespace {
using pelmo::RunField;
// The settings' limits are the calculation dialog's (model/run_limits.h): what its OK takes
// this reads, and what this refuses, its OK refuses.
std::string Expected(RunField field) {
    return pelmo::RunLimitWords(field) + (field == RunField::kAccuracy ? " are expected" : " is expected");
}

// False, with the line's number, the reason and the line in *error.
bool LineError(size_t line, const std::string& why, const std::string& text, std::string* error) {
    if (error) *error = "line " + std::to_string(line) + ": " + why + ": " + text;
    return false;
}

// The lines of the times that are checked against each other once all are read.
struct TimeLines {
    size_t stop = 0, report_start = 0;
    size_t zero_step = 0;  // a step of 0 seconds, allowed only in a run of one time (START = STOP)
};

// A line of the file, split into words, and the reading of its values.
struct SettingsLine {
    const std::vector<std::string>& w;
    size_t ln;  // from 0
    const std::string& text;
    std::string* error;
    TimeLines* times;

    bool Bad(const std::string& why) const { return LineError(ln + 1, why, text, error); }
    bool Number(size_t i, double* v) const {
        if (i >= w.size()) return false;
        auto n = WordNumber(w[i]);
        if (!n) return false;
        *v = *n;
        return true;
    }
    // A time of 0 up to the dialog's largest of its unit; a step also above 0 seconds.
    bool Time(size_t i, int64_t* out, bool step) const {
        double v;
        if (!Number(i, &v)) return Bad("a time is expected");
        if (!pelmo::WithinRunLimit(RunField::kTime, v)) return Bad(Expected(RunField::kTime));
        *out = UnitSeconds(v, i + 1 < w.size() ? w[i + 1] : "HOURS");
        // A step of 0 is told once the period is known: a run of one time needs none.
        if (step && *out <= 0 && !times->zero_step) times->zero_step = ln + 1;
        return true;
    }
};

// The section a line opens: 1 [GENERAL], 2 [SOLUTION], 3 [REPORT], 4 [QTIMES] (or
// [RELIABILITY]); kEndOfSettings for [END]; 0 for a line that opens none.
constexpr int kEndOfSettings = -1;
int SectionOf(const std::string& word) {
    if (ContainsNoCase(word, "[General")) return 1;
    if (ContainsNoCase(word, "[Solution")) return 2;
    if (ContainsNoCase(word, "[Report")) return 3;
    if (ContainsNoCase(word, "[Qtimes") || ContainsNoCase(word, "[Reliability")) return 4;
    if (ContainsNoCase(word, "[End")) return kEndOfSettings;
    return 0;
}

bool ReadGeneralKey(const SettingsLine& line, const std::string& key, EngineSettings* s) {
    double v = 0;
    if (key == "START") return line.Time(1, &s->start, false);
    if (key == "STOP") {
        if (!line.Time(1, &s->stop, false)) return false;
        line.times->stop = line.ln + 1;
    } else if (key == "YEAR") {
        // 0: the current year, as a file without a year has it.
        if (!line.Number(1, &v)) return line.Bad("a year is expected");
        if (pelmo::RoundHalfEvenValue(v) != 0 && !pelmo::WithinRunLimit(RunField::kYear, v))
            return line.Bad(pelmo::RunLimitWords(RunField::kYear) + " (or 0, the current year) is expected");
        s->year = Whole(v);
    } else if (key == "TIMESTEP") {
        return line.Time(1, &s->hydraulic_step, true);
    } else if (key == "TRIALS") {
        if (!line.Number(1, &v)) return line.Bad("a number is expected");
        if (!pelmo::WithinRunLimit(RunField::kTrials, v)) return line.Bad(Expected(RunField::kTrials));
        s->trials = Whole(v);
    } else if (key == "ACCURACY") {
        if (!line.Number(1, &s->qacc)) return line.Bad("a number is expected");
        if (line.w.size() > 2 && !line.Number(2, &s->hacc)) return line.Bad("a number is expected");
        for (const double a : {s->qacc, s->hacc})
            if (!pelmo::WithinRunLimit(RunField::kAccuracy, a))
                return line.Bad(Expected(RunField::kAccuracy));
    }
    return true;
}

void ReadSolutionKey(const std::vector<std::string>& w, const std::string& key, EngineSettings* s) {
    if (key == "HYDRAULICS" && w.size() >= 3) {
        if (Upper(w[1]) == "USE")
            s->hbi_use = w[2];
        else if (Upper(w[1]) == "SAVE")
            s->hbi_save = w[2];
    }
}

bool ReadReportKey(const SettingsLine& line, const std::string& key, EngineSettings* s) {
    const std::vector<std::string>& w = line.w;
    double v = 0;
    if (key == "STATUS" && w.size() >= 2) {
        const std::string st = Upper(w[1]);
        if (st == "NO")
            s->status = 0;
        else if (st == "YES")
            s->status = 1;
        else if (st == "FULL")
            s->status = 2;
    } else if (key == "BFILE" && w.size() >= 2) {
        s->bfile = w[1];
    } else if (key == "PAGESIZE") {
        if (line.Number(1, &v)) {
            // 0, or fewer lines than a page needs, means no page breaks.
            if (!(v > -0.5)) return line.Bad("a page length of 0 (no page breaks) or more lines is expected");
            s->page_size = Whole(v);
        }
    } else if (key == "REPORT" && w.size() >= 3) {
        const std::string what = Upper(w[1]);
        if (what == "START") {
            if (!line.Time(2, &s->report_start, false)) return false;
            line.times->report_start = line.ln + 1;
        }
        if (what == "TIMESTEP" && !line.Time(2, &s->report_step, true)) return false;
    }
    return true;
}

bool ReadQtimesKey(const SettingsLine& line, const std::string& key, EngineSettings* s) {
    const std::vector<std::string>& w = line.w;
    double v = 0;
    if (key == "QUALITY" && w.size() >= 3) return line.Time(2, &s->quality_step, false);
    if (key == "MINIMUM" && w.size() >= 3) return line.Time(2, &s->minimum_travel, false);
    if (key == "SEGMENTS") {
        // More than a pipe can hold is taken as that many; fewer than one is no run.
        const pelmo::RunLimit& segments = pelmo::RunLimitOf(RunField::kSegments);
        if (line.Number(1, &v)) {
            if (!(pelmo::RunValue(RunField::kSegments, v) >= segments.low))
                return line.Bad("a number of segments of at least 1 is expected");
            s->segments = v > segments.high ? int(segments.high) : Whole(v);
        }
    }
    return true;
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
    int section = 1;
    TimeLines times;
    for (size_t ln = 0; ln < lines.size(); ++ln) {
        std::vector<std::string> w = SplitWords(lines[ln]);
        if (w.empty()) continue;
        const int opened = SectionOf(w[0]);
        if (opened == kEndOfSettings) break;
        if (opened != 0) {
            section = opened;
            if (opened == 1) s->calculate_hydraulics = true;
            continue;
        }
        const std::string key = Upper(w[0]);
        const SettingsLine line{w, ln, lines[ln], error, &times};
        if (section == 1) {
            if (!ReadGeneralKey(line, key, s)) return false;
        } else if (section == 2) {
            ReadSolutionKey(w, key, s);
        } else if (section == 3) {
            if (!ReadReportKey(line, key, s)) return false;
        } else if (section == 4) {
            if (!ReadQtimesKey(line, key, s)) return false;
        }
    }
    return CheckTimes(lines, times, *s, error);
}

}  // namespace qorsim
