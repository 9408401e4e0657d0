#pragma once
// The engine's settings file QORSIM.INI in the project folder: written from the fields of
// the calculation settings dialog before every run, read back into them when the dialog
// opens. The dialog's fields travel as texts in EngineIniFields, so that writer and reader
// work without the window.
#include <array>
#include <cstdint>
#include <string>

#include "shell/shell_state.h"

namespace pelmo {

// The kind of hydraulic calculation of the next run: 2 over a period, 1 at one time, 0 none
// (an existing hydraulics file is used).
extern int32_t HydraulicMode;
// (EnginePageSize, the report's lines per page, lives with the shell's shared values.)

enum CalcOption : int32_t { kOptionFrom = 0, kOptionTime = 1, kOptionNone = 2 };

// The texts of the dialog's fields, by their names in the dialog.
struct EngineIniFields {
    int32_t option = kOptionNone;  // the selected calculation kind
    std::string HStart, HFinish, Tijdstip, HYear, HHStep, MaxIt, Qacc, Hacc;
    std::string TimeStp, MaxSeg, MinRtime;
    std::string HOutput, Boutput, RStart, RStep, PagSize;
    int32_t statusInfo = 1;            // list position of cboStatusInfo
    std::array<std::string, 8> combo;  // Combo1 .. Combo7 at 1 .. 7
};

// The four localised unit names the unit lists hold.
struct TimeUnitNames {
    std::string hour, minute, second, day;
};
// The names of the interface language (TimeUnitHour ...).
TimeUnitNames CurrentTimeUnitNames();
// Seconds of the unit a list text names (compared without regard to case); 0 when it names
// none of the four.
int32_t UnitSeconds(const std::string& comboText, const TimeUnitNames& names);
// The unit word of the engine's files for a list text: "SEC", "MIN", "HOURS" or "DAY"; ""
// when the text names none of the four units.
std::string EngineUnitWord(const std::string& comboText, const TimeUnitNames& names);
// The list text for a unit word read from the file, as the engine reckons the word
// (files/engine_ini_lines.h: SEC, MIN, HOURS, DAY and their other spellings); any other word
// gives the hour.
std::string UnitNameOfWord(const std::string& word, const TimeUnitNames& names);

// A field's number (regional text) in the form every number is written to the engine's
// files: " .01", "-2.5", " 24". Throws std::invalid_argument ("Type mismatch") for text that
// is no number.
std::string EngineNumberText(const std::string& fieldText);

// The file's text, CR LF lines, in the order of the writer. On a field that is no number it
// throws with the lines before it already in `text`.
void BuildEngineIniText(const EngineIniFields& fields, const TimeUnitNames& names, std::string& text);
// The text WriteEngineIni writes over `previous` (the file as it stands, "" for none):
// BuildEngineIniText's, with the comment lines of previous that the writer writes in no form
// and no language kept where they stood (files/kept_comments.h). Throws as BuildEngineIniText.
void BuildEngineIniTextOver(const std::string& previous, const EngineIniFields& fields,
                            const TimeUnitNames& names, std::string& text);

// Writes fileName in clsFiles.Path from the fields, after asking before the previous results
// (and, when hydraulics are calculated, the hydraulics file) are replaced. Sets
// clsFiles.OUTfile to Boutput + ".OUT". Gives 7 when the user declined (nothing written),
// 6 when the user agreed, 0 when nothing was asked. The previous files stay: the run replaces
// them only once it has succeeded.
// writeFailed (optional) is set when the file could not be written whole; the failure has
// been reported and the run must not start on it.
int32_t WriteEngineIni(const std::string& fileName, const std::string& mode, const EngineIniFields& fields,
                       bool* writeFailed = nullptr);

// Reads the file's text into the fields: 0 after the end or "[End", 1 when lines were
// refused as the engine refuses them (files/engine_ini_lines.h), told in one message ("Error
// in line", each line and why); their fields, and those the file does not name, keep their
// texts.
int32_t ReadEngineIni(const std::string& text, EngineIniFields& fields, const TimeUnitNames& names);
// The same on clsFiles.Path + "qorsim.ini" (found without regard to case); nothing and 0
// when there is no such file.
int32_t ReadEngineIniFile(EngineIniFields& fields);

}  // namespace pelmo
