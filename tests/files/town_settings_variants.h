#pragma once
// The sample's controls, water-quality and engine settings files with one line a hand would
// write: a keyword or a status given twice with another value, a keyword with a letter lost,
// a word of no meaning where a setting stands, a line of no meaning. Each is refused with its
// file and line at the open (the engine settings file: by the calculation dialog) and by the
// engine, in the same words. The open, a save and the engine's reading are tested against the
// same table.
#include <vector>

#include "files/town_variants.h"

namespace pelmo::test {

inline constexpr const char* kKeywordTwice =
    "This keyword is on an earlier line of its section already; only one of them would be read.";
inline constexpr const char* kUnknownLine = "The program does not know this line.";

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
    };
}

}  // namespace pelmo::test
