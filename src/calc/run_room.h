#pragma once
// What the files of a calculation are sure to take on the disk, counted from its settings
// before it runs: the results file, the hydraulics file and the report. Each count is a lower
// bound of what the engine writes (its record sizes, its steps and its report lines), so that
// a run refused for want of room would certainly not have fitted.
#include <cstdint>
#include <string>
#include <vector>

namespace pelmo {

// The run's times in seconds of the clock, and what its settings ask to be written.
struct RunPeriod {
    double start = 0, stop = 0, hydraulicStep = 0;
    double reportStart = 0, reportStep = 0;
    bool overPeriod = false;  // a calculation over the period (else at one time, or from a file)
    bool hydraulics = false;  // a hydraulics file is written
    int32_t statusInfo = 1;   // the report's status lines: 0 none, 1 one a step, 2 two a step
    double pageSize = 55;     // lines of a page; below 11 the report has no pages
};

struct RunFilesAtLeast {
    double times = 1, record = 0, results = 0;        // report times, their record, the results file
    double steps = 1, stepBytes = 0, hydraulics = 0;  // hydraulic steps, their record, the hydraulics file
    double reportPages = 1, report = 0;               // pages of the report, the report
};

// The least the run's files take for a network of `nodes`, `links` and `tanks` whose control
// rules (as the engine reads them) are `rules`: the engine takes a hydraulic step at every
// time of a time rule within the period, besides one at each step of the period and at each
// report time.
RunFilesAtLeast LeastRunFiles(const RunPeriod& period, int32_t nodes, int32_t links, int32_t tanks,
                              const std::vector<std::string>& rules);

// The times (seconds of the clock) of the time rules among `rules` ("... AT TIME t [unit]" and
// "AT TIME t [unit] ..."), each once, sorted; a rule whose time cannot be read is left out.
std::vector<int64_t> TimeRuleSeconds(const std::vector<std::string>& rules);

}  // namespace pelmo
