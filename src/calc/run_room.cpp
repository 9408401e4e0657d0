#include "calc/run_room.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>

#include "model/control_rules.h"
#include "platform/text1252.h"

namespace pelmo {

namespace {

// The engine's record sizes (its results and hydraulics files): a results record holds 14
// values for each node and 7 for each link, 4 bytes each; a hydraulics record holds its
// interval and counts (24 bytes), a head for each node and a flow for each link (4 bytes), a
// volume for each tank (8), and the header a name of 16 for each element after 68 bytes.
constexpr double kHydraulicsRecordHead = 24, kHydraulicsHeader = 68, kNameBytes = 16;

// The report: a heading of at least 19 lines and 800 bytes, once; each later page begun by a
// form feed and a head of 2 lines and at least 160 bytes (the heading's first line with the
// page's number, and a rule); a status line of at least 32 bytes for each hydraulic step
// ("00:00  balanced after 2 trials" and its line end), and with the full status a second of
// at least 55 ("    flow change 0.000000 m3/h, head change 0.000000 m"); the lines that end
// the run. Pages of fewer than 11 lines are none.
constexpr double kHeadingLines = 19, kHeadingBytes = 800, kStatusLineBytes = 32, kFullLineBytes = 55;
constexpr double kPageHeadLines = 2, kPageHeadBytes = 160;
constexpr double kClosingLines = 2, kLeastPageSize = 11;

// A number as the engine's files write it: "." its decimal mark, whatever the user's.
std::optional<double> FileNumber(const std::string& word) {
    double v = 0;
    const char* end = word.data() + word.size();
    const auto [at, ec] = std::from_chars(word.data(), end, v);
    if (ec != std::errc() || at != end) return std::nullopt;
    return v;
}

// Hours of a rule's time word: a number, or h:mm[:ss].
std::optional<double> RuleHours(const std::string& word) {
    if (word.find(':') == std::string::npos) return FileNumber(word);
    double total = 0, scale = 1;
    std::istringstream parts(word);
    std::string piece;
    for (int part = 0; part < 3 && std::getline(parts, piece, ':'); ++part, scale *= 60) {
        if (piece.empty()) continue;
        const std::optional<double> v = FileNumber(piece);
        if (!v) return std::nullopt;
        total += *v / scale;
    }
    return total;
}

// The seconds of a time rule's words, or nothing for another rule or a time not read.
std::optional<int64_t> TimeRuleSecondsOf(const std::vector<std::string>& w) {
    if (w.size() != 6 && w.size() != 7) return std::nullopt;
    size_t at = 0;
    if (UCase(w[0]) == "AT" && UCase(w[1]) == "TIME")
        at = 2;
    else if (UCase(w[3]) == "AT" && UCase(w[4]) == "TIME")
        at = 5;
    else
        return std::nullopt;
    const std::optional<double> read = RuleHours(w[at]);
    if (!read) return std::nullopt;
    double hours = *read;
    if (w.size() == 7 && !RuleTimeToHours(hours, w[at + 1])) return std::nullopt;
    if (hours < 0 || !(hours <= kMaxRuleHours)) return std::nullopt;
    return int64_t(hours * 3600.0 + 0.5);
}

// Whether `t` is a time the period's steps reach anyway: a step of the period, or a report time.
bool StepAnyway(const RunPeriod& p, double times, double t) {
    const double h = p.hydraulicStep, r = p.reportStep;
    if (h > 0 && std::fmod(t - p.start, h) == 0) return true;
    return r > 0 && t >= p.reportStart && std::fmod(t - p.reportStart, r) == 0 &&
           t <= p.reportStart + (times - 1) * r;
}

// Pages of a report of `lines` body lines: the first holds the page's lines of the heading and
// the body, each later one what its head leaves.
double ReportPages(double lines, double pageSize) {
    if (pageSize < kLeastPageSize) return 1;
    const double beyond = std::max(0.0, kHeadingLines + lines - pageSize);
    return 1 + std::ceil(beyond / (pageSize - kPageHeadLines));
}

}  // namespace

std::vector<int64_t> TimeRuleSeconds(const std::vector<std::string>& rules) {
    std::vector<int64_t> times;
    for (const std::string& rule : rules) {
        std::istringstream in(rule);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        if (const std::optional<int64_t> t = TimeRuleSecondsOf(words)) times.push_back(*t);
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

RunFilesAtLeast LeastRunFiles(const RunPeriod& p, int32_t nodeCount, int32_t linkCount, int32_t tankCount,
                              const std::vector<std::string>& rules) {
    RunFilesAtLeast at;
    const double nodes = std::max(nodeCount, 0), links = std::max(linkCount, 0);
    if (p.overPeriod) {
        const double span = p.stop - p.reportStart, period = p.stop - p.start;
        if (p.reportStep > 0 && span > 0) at.times = std::floor(span / p.reportStep) + 1;
        if (p.hydraulicStep > 0 && period > 0) at.steps = std::ceil(period / p.hydraulicStep) + 1;
        at.steps = std::max(at.steps, at.times);
        for (const int64_t t : TimeRuleSeconds(rules))
            if (double(t) > p.start && double(t) < p.stop && !StepAnyway(p, at.times, double(t))) ++at.steps;
    }
    at.record = 4.0 * (14.0 * nodes + 7.0 * links);
    at.results = at.times * at.record;
    at.stepBytes = kHydraulicsRecordHead + 4.0 * (nodes + links) + 8.0 * std::max(tankCount, 0);
    if (p.hydraulics)
        at.hydraulics = kHydraulicsHeader + kNameBytes * (nodes + links) + at.steps * at.stepBytes;
    const double perStep = p.statusInfo >= 1 ? (p.statusInfo >= 2 ? 2 : 1) : 0;
    at.reportPages = ReportPages(at.steps * perStep + kClosingLines, p.pageSize);
    at.report = kHeadingBytes + (at.reportPages - 1) * kPageHeadBytes +
                at.steps * (p.statusInfo >= 1 ? kStatusLineBytes : 0) +
                at.steps * (p.statusInfo >= 2 ? kFullLineBytes : 0);
    return at;
}

}  // namespace pelmo
