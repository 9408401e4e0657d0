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
}  // namespace

bool ReadEngineSettings(const std::string& text, EngineSettings* s, std::string* error) {
    std::vector<std::string> lines = Lines(text);
    int section = 1;
    // The lines of the times that are checked against each other once all are read.
    size_t start_line = 0, stop_line = 0, report_start_line = 0;
    // Steps of 0 seconds, allowed only in a run of one time (START = STOP).
    size_t zero_step_line = 0;
    for (size_t ln = 0; ln < lines.size(); ++ln) {
        std::vector<std::string> w = SplitWords(lines[ln]);
        if (w.empty()) continue;
        const std::string key = Upper(w[0]);
        if (ContainsNoCase(w[0], "[General")) {
            section = 1;
            s->calculate_hydraulics = true;
            continue;
        }
        if (ContainsNoCase(w[0], "[Solution")) {
            section = 2;
            continue;
        }
        if (ContainsNoCase(w[0], "[Report")) {
            section = 3;
            continue;
        }
        if (ContainsNoCase(w[0], "[Qtimes") || ContainsNoCase(w[0], "[Reliability")) {
            section = 4;
            continue;
        }
        if (ContainsNoCase(w[0], "[End")) break;
        auto bad = [&](const std::string& why) {
            if (error) *error = "line " + std::to_string(ln + 1) + ": " + why + ": " + lines[ln];
            return false;
        };
        auto number = [&](size_t i, double* v) -> bool {
            if (i >= w.size()) return false;
            auto n = WordNumber(w[i]);
            if (!n) return false;
            *v = *n;
            return true;
        };
        // A time of 0 up to the dialog's largest of its unit; a step also above 0 seconds.
        auto time = [&](size_t i, int64_t* out, bool step) -> bool {
            double v;
            if (!number(i, &v)) return bad("a time is expected");
            if (!pelmo::WithinRunLimit(RunField::kTime, v)) return bad(Expected(RunField::kTime));
            *out = UnitSeconds(v, i + 1 < w.size() ? w[i + 1] : "HOURS");
            // A step of 0 is told once the period is known: a run of one time needs none.
            if (step && *out <= 0 && !zero_step_line) zero_step_line = ln + 1;
            return true;
        };
        double v = 0;
        if (section == 1) {
            if (key == "START") {
                if (!time(1, &s->start, false)) return false;
                start_line = ln + 1;
            } else if (key == "STOP") {
                if (!time(1, &s->stop, false)) return false;
                stop_line = ln + 1;
            } else if (key == "YEAR") {
                // 0: the current year, as a file without a year has it.
                if (!number(1, &v)) return bad("a year is expected");
                if (pelmo::RoundHalfEvenValue(v) != 0 && !pelmo::WithinRunLimit(RunField::kYear, v))
                    return bad(pelmo::RunLimitWords(RunField::kYear) +
                               " (or 0, the current year) is expected");
                s->year = Whole(v);
            } else if (key == "TIMESTEP") {
                if (!time(1, &s->hydraulic_step, true)) return false;
            } else if (key == "TRIALS") {
                if (!number(1, &v)) return bad("a number is expected");
                if (!pelmo::WithinRunLimit(RunField::kTrials, v)) return bad(Expected(RunField::kTrials));
                s->trials = Whole(v);
            } else if (key == "ACCURACY") {
                if (!number(1, &s->qacc)) return bad("a number is expected");
                if (w.size() > 2 && !number(2, &s->hacc)) return bad("a number is expected");
                for (const double a : {s->qacc, s->hacc})
                    if (!pelmo::WithinRunLimit(RunField::kAccuracy, a))
                        return bad(Expected(RunField::kAccuracy));
            }
        } else if (section == 2) {
            if (key == "HYDRAULICS" && w.size() >= 3) {
                if (Upper(w[1]) == "USE")
                    s->hbi_use = w[2];
                else if (Upper(w[1]) == "SAVE")
                    s->hbi_save = w[2];
            }
        } else if (section == 3) {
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
                if (number(1, &v)) {
                    // 0, or fewer lines than a page needs, means no page breaks.
                    if (!(v > -0.5))
                        return bad("a page length of 0 (no page breaks) or more lines is expected");
                    s->page_size = Whole(v);
                }
            } else if (key == "REPORT" && w.size() >= 3) {
                const std::string what = Upper(w[1]);
                if (what == "START") {
                    if (!time(2, &s->report_start, false)) return false;
                    report_start_line = ln + 1;
                }
                if (what == "TIMESTEP" && !time(2, &s->report_step, true)) return false;
            }
        } else if (section == 4) {
            if (key == "QUALITY" && w.size() >= 3) {
                if (!time(2, &s->quality_step, false)) return false;
            } else if (key == "MINIMUM" && w.size() >= 3) {
                if (!time(2, &s->minimum_travel, false)) return false;
            } else if (key == "SEGMENTS") {
                // More than a pipe can hold is taken as that many; fewer than one is no run.
                const pelmo::RunLimit& segments = pelmo::RunLimitOf(RunField::kSegments);
                if (number(1, &v)) {
                    if (!(pelmo::RunValue(RunField::kSegments, v) >= segments.low))
                        return bad("a number of segments of at least 1 is expected");
                    s->segments = v > segments.high ? int(segments.high) : Whole(v);
                }
            }
        }
    }
    // The period runs forward, and its results begin within it (as the dialog insists).
    auto bad_line = [&](size_t line, const std::string& why) {
        if (error) *error = "line " + std::to_string(line) + ": " + why + ": " + lines[line - 1];
        return false;
    };
    if (s->calculate_hydraulics) {
        const int64_t stop = s->stop < 0 ? s->start : s->stop;
        if (stop_line && stop < s->start) return bad_line(stop_line, "the period ends before it starts");
        if (report_start_line && (s->report_start < s->start || s->report_start > stop))
            return bad_line(report_start_line, "the results start outside the period");
    }
    // A step of 0 serves a run of one time (a steady state), which takes no step; a period
    // needs one. Without [GENERAL] the period is the hydraulics file's.
    if (zero_step_line && (!s->calculate_hydraulics || (s->stop >= 0 && s->stop != s->start)))
        return bad_line(zero_step_line, "a time step of at least one second is expected");
    (void)start_line;
    return true;
}

}  // namespace qorsim
