#pragma once
// The lines of the engine's settings file QORSIM.INI, judged alike by the calculation dialog's
// reading (calc/engine_settings.h) and the engine's own (engine/settings.h): its sections and
// their keys, each key once in its section, the words each line takes (a time and its unit, a
// number within the calculation's limits (model/run_limits.h), a word of its list). A line no
// reader takes is refused with its reason, in the same words by both.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace pelmo {

enum class IniSection : int32_t { kGeneral = 1, kSolution = 2, kReport = 3, kQtimes = 4 };

struct EngineIniLine {
    enum class Kind { kEmpty, kHead, kEnd, kData };
    Kind kind = Kind::kEmpty;
    IniSection section = IniSection::kGeneral;  // the section a head opens, or a data line is in
    std::vector<std::string> words;             // split at blanks, tabs and commas; ";" begins a comment
    std::string key;      // a data line's key, upper case: "START" ... "REPORT TIMESTEP", "SEGMENTS"
    std::string refusal;  // why no reader takes the line ("" when it is taken)
    double number = 0;    // the line's first number (a time in its unit, a year ...)
    double second = 0;    // ACCURACY's head accuracy, when given
    bool hasSecond = false;
    std::string unit;  // a time's unit word as written ("" when none: hours)
    std::string name;  // HYDRAULICS' and BFILE's file name; STATUS's word (upper case)
    bool use = false;  // HYDRAULICS USE (else SAVE)
};

// Seconds of a unit word a time line may end with (SEC, MIN, HOURS, DAY and their other
// spellings, any case; none: hours); 0 for a word of no unit.
int32_t EngineIniUnitSeconds(std::string_view unit);

// Reads the file's lines in order: each line judged in the section the heads before it opened
// (lines before the first head stand in [GENERAL]), with the keys read before it.
class EngineIniLines {
public:
    EngineIniLine Next(const std::string& text);

private:
    IniSection section_ = IniSection::kGeneral;
    std::unordered_set<std::string> keys_;  // section and key of the lines taken
    std::unordered_set<int32_t> heads_;     // the sections opened
    void Data(EngineIniLine& line);
};

}  // namespace pelmo
