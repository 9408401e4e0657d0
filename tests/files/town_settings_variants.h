#pragma once
// The sample's controls, water-quality and engine settings files with one line a hand would
// write: a keyword or a status given twice with another value, a keyword with a letter lost,
// a word of no meaning where a setting stands, a line of no meaning; and in those and the
// library, basic-data and pattern files a number with a letter in or after it (read whole or
// not at all: never by its leading digits), a word that is no number where one stands ("nan",
// "0x1A", "20m"), a number beyond a Double, a head with a letter added or lost, a second end
// mark. Each is refused with its file and line at the open (the engine settings file: by the
// calculation dialog) and by the engine, in the same words. The open, a save and the engine's
// reading are tested against the same table.
#include <vector>

#include "files/town_variants.h"

namespace pelmo::test {

inline constexpr const char* kKeywordTwice =
    "This keyword is on an earlier line of its section already; only one of them would be read.";
inline constexpr const char* kUnknownLine = "The program does not know this line.";
inline constexpr const char* kNotANumber = "A word of the line is not a number.";
inline constexpr const char* kBeyondField = "A number of the line is beyond what its field can hold.";
inline constexpr const char* kHeadNotInFull = "This head is not written as the program writes it";
inline constexpr const char* kAfterEnd = "This line stands after [END]";
inline constexpr const char* kUnknownSection = "Unknown section: its lines are not read.";

inline std::vector<TownVariant> TownSettingsVariants() {
    auto replace = [](const char* name, std::string from, std::string to) {
        return [=](const std::filesystem::path& folder) { ReplaceIn(folder, name, from, to); };
    };
    return {
        {"an initial status twice, the second another",
         replace("TOWN.STF", "P23  CLOSED \r\n", "P23  CLOSED \r\nP23  OPEN\r\n"), "TOWN.STF", 12,
         "The initial status of this link is on an earlier line already", true},
        {"a pressure dependence twice",
         replace("TOWN.STF", "GLOBAL  0  ;\r\n", "GLOBAL  0  ;\r\nGLOBAL  1\r\n"), "TOWN.STF", 40,
         kKeywordTwice, true},
        {"a head-loss formula twice",
         replace("TOWN.STF", "HEADLOSS D-W1 ; \r\n", "HEADLOSS D-W1 ; \r\nHEADLOSS H-W\r\n"), "TOWN.STF", 51,
         kKeywordTwice, true},
        {"the head-loss keyword with a letter lost", replace("TOWN.STF", "HEADLOSS D-W1", "HEADLOS H-W"),
         "TOWN.STF", 50, kUnknownLine, true},
        {"an initial setting neither open nor closed", replace("TOWN.STF", "P23  CLOSED ", "PRV1  25 "),
         "TOWN.STF", 11, "The setting of the line is neither OPEN nor CLOSED.", true},
        {"a line of no meaning among the options",
         replace("TOWN.STF", "UNITS SI ; \r\n", "UNITS SI ; \r\nZQX WVK QJX ZZT\r\n"), "TOWN.STF", 50,
         kUnknownLine, true},
        {"a global bulk reaction twice",
         replace("TOWN.WQI", "GLOBAL BULK -.5 ; \r\n", "GLOBAL BULK -.5 ; \r\nGLOBAL BULK -.7\r\n"),
         "TOWN.WQI", 27, kKeywordTwice, true},
        {"a second substance in the quality options",
         replace("TOWN.WQI", "CHLORINE ; chlorine decay\r\n", "CHLORINE ; chlorine decay\r\nAGE\r\n"),
         "TOWN.WQI", 8, kKeywordTwice, true},
        {"the global wall reaction with a letter lost",
         replace("TOWN.WQI", "GLOBAL WALL -.1", "GLOBAL WAL -.1"), "TOWN.WQI", 27,
         "The global reaction of the line is neither BULK nor WALL.", true},
        {"the stop keyword with a letter added",
         replace("QORSIM.INI", "STOP     24 HOURS", "STOPP    48 HOURS"), "QORSIM.INI", 4, kUnknownLine,
         true},
        {"a line of no meaning among the engine's settings",
         replace("QORSIM.INI", "TRIALS  40\r\n", "TRIALS  40\r\nZQX WVK QJX ZZT\r\n"), "QORSIM.INI", 8,
         kUnknownLine, true},
        {"the stop time twice",
         replace("QORSIM.INI", "STOP     24 HOURS\r\n", "STOP     24 HOURS\r\nSTOP     48 HOURS\r\n"),
         "QORSIM.INI", 5, kKeywordTwice, true},
        {"a pump curve's head with a letter O for a zero", replace("TOWN.PHF", "150.00", "15O.00"),
         "TOWN.PHF", 10, kNotANumber, true},
        {"a rule's level with a letter O for a zero", replace("TOWN.STF", "ABOVE  5.5", "ABOVE  5O.5"),
         "TOWN.STF", 30, kNotANumber, true},
        {"a rule's level with a letter after it", replace("TOWN.STF", "BELOW  1.5 ", "BELOW  1.5O"),
         "TOWN.STF", 31, kNotANumber, true},
        {"the viscosity with a letter after it", replace("TOWN.STF", "1.31E-06", "1.31E-06x"), "TOWN.STF", 52,
         kNotANumber, true},
        {"a demand with a letter after it", replace("TOWN.BAS", "\r\n .5 ", "\r\n .5q "), "TOWN.BAS", 7,
         kNotANumber, true},
        {"an initial quality with a letter after it",
         replace("TOWN.WQI", "RIVER            .8 ", "RIVER  .8q "), "TOWN.WQI", 13, kNotANumber, true},
        {"the global pressure threshold a word", replace("TOWN.STF", "GLOBAL  0  ;", "GLOBAL  abc  ;"),
         "TOWN.STF", 39, kNotANumber, true},
        {"the global pressure threshold with its unit", replace("TOWN.STF", "GLOBAL  0  ;", "GLOBAL  20m  ;"),
         "TOWN.STF", 39, kNotANumber, true},
        {"the global pressure threshold in hexadecimal",
         replace("TOWN.STF", "GLOBAL  0  ;", "GLOBAL  0x1A  ;"), "TOWN.STF", 39, kNotANumber, true},
        {"the global pressure threshold not a number", replace("TOWN.STF", "GLOBAL  0  ;", "GLOBAL  nan  ;"),
         "TOWN.STF", 39, kNotANumber, true},
        {"the global pressure threshold beyond a Double",
         replace("TOWN.STF", "GLOBAL  0  ;", "GLOBAL  1e400  ;"), "TOWN.STF", 39, kBeyondField, true},
        {"the initial head with a letter added", replace("TOWN.STF", "[INITIAL]", "[INITIALL]"), "TOWN.STF",
         3, kHeadNotInFull, true},
        {"the options head with a letter added", replace("TOWN.STF", "[OPTIONS]", "[OPTIONSS]"), "TOWN.STF",
         41, kHeadNotInFull, true},
        {"the options head with a letter lost", replace("TOWN.STF", "[OPTIONS]", "[OPTION]"), "TOWN.STF", 41,
         kUnknownSection, true},
        {"a second end mark in the controls", replace("TOWN.STF", "[END]\r\n", "[END]\r\n[END]\r\n"),
         "TOWN.STF", 55, kAfterEnd, true},
        {"the quality options head with a letter added", replace("TOWN.WQI", "[QOPTIONS]", "[QOPTIONSS]"),
         "TOWN.WQI", 3, kHeadNotInFull, true},
        {"the initial quality head with a letter added", replace("TOWN.WQI", "[QUALITY]", "[QUALITYY]"),
         "TOWN.WQI", 9, kHeadNotInFull, true},
        {"the reactions head with a letter lost", replace("TOWN.WQI", "[REACTIONS]", "[REACTION]"),
         "TOWN.WQI", 15, kUnknownSection, true},
        {"the sources head with a letter added", replace("TOWN.WQI", "[SOURCES]", "[SOURCESS]"), "TOWN.WQI",
         30, kHeadNotInFull, true},
        {"a second end mark in the water quality", replace("TOWN.WQI", "[END]\r\n", "[END]\r\n[END]\r\n"),
         "TOWN.WQI", 37, kAfterEnd, true},
        {"the patterns head with a letter added", replace("TOWN.PAT", "[PATTERNS]", "[PATTERNSS]"),
         "TOWN.PAT", 5, kHeadNotInFull, true},
        {"the engine's general head with a letter added", replace("QORSIM.INI", "[GENERAL]", "[GENERALL]"),
         "QORSIM.INI", 2, kHeadNotInFull, true},
        {"the engine's report head with a letter added", replace("QORSIM.INI", "[REPORT]", "[REPORTT]"),
         "QORSIM.INI", 13, kHeadNotInFull, true},
    };
}

}  // namespace pelmo::test
