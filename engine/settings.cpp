#include "engine/settings.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/words.h"
#include "model/conversions.h"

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

bool ReadEngineSettings(const std::string& text, EngineSettings* s, std::string* error) {
    std::vector<std::string> lines = Lines(text);
    int section = 1;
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
        auto time = [&](size_t i, int64_t* out) -> bool {
            double v;
            if (!number(i, &v)) return false;
            *out = UnitSeconds(v, i + 1 < w.size() ? w[i + 1] : "HOURS");
            return true;
        };
        double v = 0;
        if (section == 1) {
            if (key == "START") {
                if (!time(1, &s->start)) return bad("a time is expected");
            } else if (key == "STOP") {
                if (!time(1, &s->stop)) return bad("a time is expected");
            } else if (key == "YEAR") {
                if (!number(1, &v)) return bad("a year is expected");
                s->year = Whole(v);
            } else if (key == "TIMESTEP") {
                if (!time(1, &s->hydraulic_step)) return bad("a time is expected");
            } else if (key == "TRIALS") {
                if (!number(1, &v)) return bad("a number is expected");
                s->trials = Whole(v);
            } else if (key == "ACCURACY") {
                if (!number(1, &s->qacc)) return bad("a number is expected");
                if (w.size() > 2 && !number(2, &s->hacc)) return bad("a number is expected");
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
                if (number(1, &v)) s->page_size = Whole(v);
            } else if (key == "REPORT" && w.size() >= 3) {
                const std::string what = Upper(w[1]);
                if (what == "START" && !time(2, &s->report_start)) return bad("a time is expected");
                if (what == "TIMESTEP" && !time(2, &s->report_step)) return bad("a time is expected");
            }
        } else if (section == 4) {
            if (key == "QUALITY" && w.size() >= 3) {
                if (!time(2, &s->quality_step)) return bad("a time is expected");
            } else if (key == "MINIMUM" && w.size() >= 3) {
                if (!time(2, &s->minimum_travel)) return bad("a time is expected");
            } else if (key == "SEGMENTS") {
                if (number(1, &v)) s->segments = Whole(v);
            }
        }
    }
    return true;
}

}  // namespace qorsim
