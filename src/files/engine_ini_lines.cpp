// QORSIM.INI's lines judged one by one: what each section holds and what each key takes.
#include "files/engine_ini_lines.h"

#include <array>
#include <cmath>
#include <iterator>

#include "files/file_keywords.h"
#include "files/file_paths.h"
#include "files/section_io.h"
#include "files/section_text.h"
#include "model/conversions.h"
#include "model/run_limits.h"
#include "platform/text1252.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

// The words of a line as the engine has always split them: blanks, tabs and commas separate,
// ";" begins a comment.
std::vector<std::string> IniWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : line) {
        if (c == ';') break;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// A head of the file: what the reader finds it by (in any case, within the first word), the
// section it opens (-1: the end of the file's data) and the line as the head is written.
struct IniHead {
    const char* found;
    int32_t section;
    std::string_view written;
};
constexpr IniHead kHeads[] = {
    {"[General", int32_t(IniSection::kGeneral), "[GENERAL]"},
    {"[Solution", int32_t(IniSection::kSolution), "[SOLUTION]"},
    {"[Report", int32_t(IniSection::kReport), "[REPORT]"},
    {"[Qtimes", int32_t(IniSection::kQtimes), "[QTIMES]"},
    {"[Reliability", int32_t(IniSection::kQtimes), "[RELIABILITY]"},
    {"[End", -1, "[END]"},
};
// The head the first word holds; nullptr for none.
const IniHead* HeadOf(const std::string& word) {
    for (const IniHead& head : kHeads)
        if (WordHasHead(word, head.found)) return &head;
    return nullptr;
}

// A key of a section, the number of words its line has at least and at most, and whether
// its line ends with a time (a number and an optional unit word) at word `time` (0: none).
struct KeyForm {
    IniSection section;
    const char* key;  // the first word, with the second for the keys of two words
    int32_t least, most, time;
};
constexpr KeyForm kForms[] = {
    {IniSection::kGeneral, "START", 2, 3, 1},
    {IniSection::kGeneral, "STOP", 2, 3, 1},
    {IniSection::kGeneral, "YEAR", 2, 2, 0},
    {IniSection::kGeneral, "TIMESTEP", 2, 3, 1},
    {IniSection::kGeneral, "TRIALS", 2, 2, 0},
    {IniSection::kGeneral, "ACCURACY", 2, 3, 0},
    {IniSection::kSolution, "HYDRAULICS", 3, 3, 0},
    {IniSection::kReport, "STATUS", 2, 2, 0},
    {IniSection::kReport, "BFILE", 2, 2, 0},
    {IniSection::kReport, "PAGESIZE", 2, 2, 0},
    {IniSection::kReport, "REPORT START", 3, 4, 2},
    {IniSection::kReport, "REPORT TIMESTEP", 3, 4, 2},
    {IniSection::kQtimes, "QUALITY TIMESTEP", 3, 4, 2},
    {IniSection::kQtimes, "MINIMUM TRAVELTIME", 3, 4, 2},
    {IniSection::kQtimes, "SEGMENTS", 2, 2, 0},
};

std::string Expected(RunField field) {
    return RunLimitWords(field) + (field == RunField::kAccuracy ? " are expected" : " is expected");
}

// A number beyond a Double is one still: beyond every limit.
bool Number(const std::string& word, double& value) {
    if (ReadPointNumber(word, value)) return true;
    if (!IsPointNumber(word)) return false;
    value = word[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    return true;
}

// Why the line's values cannot be taken ("" when they can), its numbers stored.
std::string ValueRefusal(EngineIniLine& line, const KeyForm& form) {
    const std::vector<std::string>& w = line.words;
    const std::string& key = line.key;
    if (form.time > 0) {
        if (!Number(w[std::size_t(form.time)], line.number)) return "a time is expected";
        if (!WithinRunLimit(RunField::kTime, line.number)) return Expected(RunField::kTime);
        if (w.size() > std::size_t(form.time) + 1) {
            line.unit = w[std::size_t(form.time) + 1];
            if (EngineIniUnitSeconds(line.unit) == 0) return Str(kReasonUnitWord);
        }
        return "";
    }
    if (key == "YEAR") {
        // 0: the current year, as a file without a year has it; ".5" is none (the calculation
        // dialog tells it as it reads the file).
        if (!Number(w[1], line.number)) return "a year is expected";
        if (line.number != 0 && !WithinRunLimit(RunField::kYear, line.number))
            return RunLimitWords(RunField::kYear) + " (or 0, the current year) is expected";
    } else if (key == "TRIALS") {
        if (!Number(w[1], line.number)) return "a number is expected";
        if (!WithinRunLimit(RunField::kTrials, line.number)) return Expected(RunField::kTrials);
    } else if (key == "ACCURACY") {
        line.hasSecond = w.size() > 2;
        if (!Number(w[1], line.number) || (line.hasSecond && !Number(w[2], line.second)))
            return "a number is expected";
        if (!WithinRunLimit(RunField::kAccuracy, line.number) ||
            (line.hasSecond && !WithinRunLimit(RunField::kAccuracy, line.second)))
            return Expected(RunField::kAccuracy);
    } else if (key == "HYDRAULICS") {
        const std::string how = UCase(w[1]);
        if (how != "USE" && how != "SAVE") return Str(kReasonNoSuchLine);
        line.use = how == "USE";
        line.name = w[2];
        // A file of the project folder, judged as the system will receive its name.
        if (std::string refused = StoredNameRefusalText(line.name); !refused.empty()) return refused;
    } else if (key == "STATUS") {
        line.name = UCase(w[1]);
        if (line.name != "NO" && line.name != "YES" && line.name != "FULL") return Str(kReasonStatusWord);
    } else if (key == "BFILE") {
        line.name = w[1];
        if (std::string refused = StoredNameRefusalText(line.name); !refused.empty()) return refused;
    } else if (key == "PAGESIZE") {
        if (!Number(w[1], line.number)) return "a number is expected";
        // 0, or fewer lines than a page needs, means no page breaks.
        if (!(line.number > -0.5 && std::isfinite(line.number)))
            return "a page length of 0 (no page breaks) or more lines is expected";
    } else if (key == "SEGMENTS") {
        if (!Number(w[1], line.number)) return "a number is expected";
        if (!(RunValue(RunField::kSegments, line.number) >= RunLimitOf(RunField::kSegments).low))
            return "a number of segments of at least 1 is expected";
        // More than a pipe holds is taken as that many; beyond a Double it is no number of them.
        if (!std::isfinite(line.number)) return Expected(RunField::kSegments);
    }
    return "";
}

}  // namespace

int32_t EngineIniUnitSeconds(std::string_view unit) {
    static constexpr std::pair<std::string_view, int32_t> kUnits[] = {
        {"SEC", 1},     {"SECOND", 1},   {"SECONDS", 1},  {"S", 1},       {"MIN", 60},
        {"MINUTE", 60}, {"MINUTES", 60}, {"HOURS", 3600}, {"HOUR", 3600}, {"HR", 3600},
        {"UUR", 3600},  {"DAY", 86400},  {"DAYS", 86400}, {"DAG", 86400},
    };
    if (unit.empty()) return 3600;
    for (const auto& [word, seconds] : kUnits)
        if (EqualsNoCaseAscii(std::string(unit), std::string(word))) return seconds;
    return 0;
}

EngineIniLine EngineIniLines::Next(const std::string& text) {
    EngineIniLine line;
    line.words = IniWords(text);
    if (line.words.empty()) return line;
    const IniHead* found = HeadOf(line.words[0]);
    // A head with a letter added or lost ("[GENERALL]", "[REPORT") is no head of the file: told,
    // not taken for the one it begins like.
    if (found && !HeadInFull(text, found->written)) {
        line.kind = EngineIniLine::Kind::kHead;
        line.section = section_;
        line.refusal = Str(kReasonHeadNotInFull);
        return line;
    }
    const int32_t head = found ? found->section : 0;
    if (head < 0) {
        line.kind = EngineIniLine::Kind::kEnd;
        return line;
    }
    if (head > 0) {
        line.kind = EngineIniLine::Kind::kHead;
        line.section = IniSection(head);
        // A section opened again would give its keys a second time.
        if (!heads_.insert(head).second) line.refusal = Str(kReasonSectionTwice);
        section_ = line.section;
        return line;
    }
    line.kind = EngineIniLine::Kind::kData;
    line.section = section_;
    Data(line);
    return line;
}

void EngineIniLines::Data(EngineIniLine& line) {
    const std::vector<std::string>& w = line.words;
    const std::string first = UCase(w[0]);
    const std::string two = w.size() > 1 ? first + " " + UCase(w[1]) : first;
    const KeyForm* form = nullptr;
    for (const KeyForm& f : kForms)
        if (f.section == line.section && (f.key == first || f.key == two)) form = &f;
    if (!form) {
        // A stray head, a key of no section, a word of no meaning.
        line.refusal = Str(kReasonNoSuchLine);
        return;
    }
    line.key = form->key;
    if (int32_t(w.size()) < form->least || int32_t(w.size()) > form->most) {
        line.refusal = Str(kReasonWordCount);
        return;
    }
    line.refusal = ValueRefusal(line, *form);
    if (!line.refusal.empty()) return;
    if (!keys_.insert(std::to_string(int32_t(line.section)) + " " + line.key).second)
        line.refusal = Str(kReasonKeywordTwice);
}

}  // namespace pelmo
