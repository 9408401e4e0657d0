#pragma once
// The engine settings file QORSIM.INI: run period, steps, iteration limits and
// accuracies, whether hydraulics are calculated or taken from a hydraulics file, what the
// report holds, and the water-quality times. Absent values take their defaults.
#include <cstddef>
#include <cstdint>
#include <string>

namespace qorsim {

struct EngineSettings {
    bool calculate_hydraulics = false;  // a [GENERAL] section is present
    int64_t start = 0;                  // clock seconds from time 0
    int64_t stop = -1;                  // -1: the start (a single time)
    int year = 0;                       // 0: the current year
    int64_t hydraulic_step = 3600;
    int trials = 40;
    double qacc = 0.01;             // m3/h
    double hacc = 0.01;             // m
    std::string hbi_use, hbi_save;  // file names from HYDRAULICS USE / SAVE
    size_t hbi_use_line = 0;        // the line of HYDRAULICS USE (from 1; 0: none)
    int status = 1;                 // 0 NO, 1 YES, 2 FULL
    std::string bfile;              // results file name ("" = project base name + .OUT)
    int page_size = 55;
    int64_t report_start = -1;  // -1: the start
    int64_t report_step = 0;    // 0: the hydraulic step
    int64_t quality_step = -1;  // -1: min(5 min, hydraulic step)
    int64_t minimum_travel = 0;
    int segments = 100;
};

// The most segments a pipe may hold: a pipe's ring counts its parcels in 16 bits. More is
// taken as this many, which the report's heading shows (the high limit of SEGMENTS in
// model/run_limits.h).
inline constexpr int kMostSegments = 60000;

// Seconds of a value with its unit word: SEC, MIN, HOURS, DAY (and HOUR, HR, UUR, DAG,
// MINUTE(S), SECOND(S)); none counts as hours. (A line with any other word is refused as the
// file is read: files/engine_ini_lines.h.)
int64_t UnitSeconds(double value, const std::string& unit);

// Reads the text of the file. False on a line that cannot be read, with its number and a
// reason in *error.
bool ReadEngineSettings(const std::string& text, EngineSettings* settings, std::string* error);

}  // namespace qorsim
