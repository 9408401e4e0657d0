#pragma once
// The sample project's files with one fault each, as users' files hold them: a name or a
// number given twice, a line of no meaning, a line missing, a value no field takes, a file
// that names what another lacks, a polylines file that cannot be read. Each names the file
// and line the readers tell (0: none) and a part of what they say. The open, a save and the
// engine's reading are tested against the same table.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace pelmo::test {

struct TownVariant {
    const char* what;
    std::function<void(const std::filesystem::path& folder)> make;
    const char* file;  // the file told of
    int line;          // the line told (0: none)
    const char* told;  // a part of the message
    bool engineRefuses;
};

// Replaces the first `from` in the folder's file by `to` (a test failure when it is not there).
inline void ReplaceIn(const std::filesystem::path& folder, const char* name, const std::string& from,
                      const std::string& to) {
    std::string bytes = ReadFileBytes(folder / name);
    const std::size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << name << ": " << from;
    if (at == std::string::npos) return;
    bytes.replace(at, from.size(), to);
    WriteFileBytes(folder / name, bytes);
}

// The polylines file made a link that leads nowhere, a link to itself, a folder or a device.
inline std::function<void(const std::filesystem::path&)> PxyAs(int kind) {
    return [kind](const std::filesystem::path& folder) {
        namespace fs = std::filesystem;
        const fs::path pxy = folder / "TOWN.PXY";
        fs::remove(pxy);
        if (kind == 0) fs::create_symlink("nowhere.pxy", pxy);
        if (kind == 1) fs::create_symlink("TOWN.PXY", pxy);
        if (kind == 2) fs::create_directory(pxy);
        if (kind == 3) fs::create_symlink("/dev/null", pxy);
    };
}

inline constexpr const char* kTwice = "This number is on an earlier line of its kind already";

inline std::vector<TownVariant> TownVariants() {
    auto replace = [](const char* name, std::string from, std::string to) {
        return [=](const std::filesystem::path& folder) { ReplaceIn(folder, name, from, to); };
    };
    return {
        // J02's line written as J01: the second J01 is not read, and J02's pipes are told once,
        // as the basic data file lacks J02 (the coordinates file has it).
        {"node named twice", replace("TOWN.BAS", "J02  1 ; ", "J01  1 ; "), "TOWN.BAS", 8,
         "Node J01 is in the basic data file already: this one is not read.", true},
        {"link named twice", replace("TOWN.BAS", "P03 J03 J04", "P02 J03 J04"), "TOWN.BAS", 69,
         "Link P02 is in the basic data file more than once", true},
        {"leakage number twice",
         replace("TOWN.PAT", "001       5 ; five percent",
                 "001       5 ; five percent\r\n001       7 ; again"),
         "TOWN.PAT", 32, kTwice, true},
        {"pump curve number twice",
         replace("TOWN.PHF", "[END]",
                 "1    QH    1     ; again\r\n            0.00              150.00              -0.002       "
                 "        0              70\r\n[END]"),
         "TOWN.PHF", 12, kTwice, true},
        {"a line the reliability reader does not know",
         replace("TOWN.BRK", "PIPE  P41", "PIPE  P41\r\nVALVE  P10"), "TOWN.BRK", 11,
         "The program does not know this line", false},
        {"a stray head among the consumption lines",
         replace("TOWN.BAS", "J05  1 ; \r\n", "J05  1 ; \r\n[DRAFT] version 2\r\n"), "TOWN.BAS", 15,
         "This line opens no section the program knows", true},
        {"a demand line missing",
         replace("TOWN.BAS", "J05  1 ; \r\n .5             1    1    1    1    0  \r\n", "J05  1 ; \r\n"),
         "TOWN.BAS", 14, "is lower than number of demands previously set for node J05.", true},
        {"a level beyond a Single", replace("TOWN.BAS", "TOWER             48 ", "TOWER             1e39 "),
         "TOWN.BAS", 64, "The reservoir level (m) of the line lies outside", true},
        {"a pattern number below a Single's smallest",
         replace("TOWN.BAS", " 1              1    0    0    0    0  \r\nJ27",
                 " 1              1E-46    0    0    0    0  \r\nJ27"),
         "TOWN.BAS", 57, "The pattern number of the line lies outside", true},
        {"a tank relation whose volumes fall",
         replace("TOWN.PHF", "[END]", "[TDATA]\r\n5 0 45 ; falling\r\n5 1000 52\r\n5 0 60\r\n[END]"),
         "TOWN.PHF", 15, "The volume of the line does not lie above the one of the line before", true},
        {"a pattern time step of half an hour",
         replace("TOWN.PAT", "PATTERN TIMESTEP  1 HOURS", "PATTERN TIMESTEP  0.5 HOURS"), "TOWN.PAT", 3,
         "The time step of the patterns of the line lies outside", true},
        {"an empty library while the pump names its curve",
         [](const std::filesystem::path& folder) { WriteFileBytes(folder / "TOWN.PHF", ""); }, "TOWN.PHF", 0,
         "Pump PUMP1, curve in the library 1: not found", true},
        {"an empty patterns file while junctions name patterns",
         [](const std::filesystem::path& folder) { WriteFileBytes(folder / "TOWN.PAT", ""); }, "TOWN.PAT", 0,
         "Node J01, Hour pattern 1: not found (and 26 other junctions)", false},
        {"a line of no meaning before the description",
         replace("TOWN.BAS", "[TITLE]", "Town network\r\n[TITLE]"), "TOWN.BAS", 1,
         "The program does not know this line", true},
        {"a head without its bracket", replace("TOWN.BAS", "[PIPES]", "[PIPES"), "TOWN.BAS", 66,
         "This head is not written as the program writes it", true},
        {"a pipe comment of 91 characters",
         replace("TOWN.BAS", "; to the tower", "; to the tower" + std::string(79, '.')), "TOWN.BAS", 107,
         "The comment of the line is longer than the 80 characters its field holds.", true},
        {"a pipe diameter negated", replace("TOWN.BAS", "P30 J10 J15 110", "P30 J10 J15 -110"), "TOWN.BAS", 96,
         "The pipe diameter (mm) of the line lies outside", true},
        {"the first pipe's diameter negated", replace("TOWN.BAS", "P01 J01 J02 200", "P01 J01 J02 -200"),
         "TOWN.BAS", 67, "The pipe diameter (mm) of the line lies outside", true},
        {"a stray head in the polylines",
         replace("TOWN.CON", "*    32768", "[DRAFT] version 2\r\n*    32768"), "TOWN.CON", 5,
         "The program does not know this line", false},
        {"a stray head among a curve's rows",
         replace("TOWN.PHF", "; river pump\r\n", "; river pump\r\n[DRAFT] version 2\r\n"), "TOWN.PHF", 10,
         "The line does not have the number of words its section asks for.", true},
        {"a rule before the run's start", replace("TOWN.STF", "AT TIME  6 HOURS", "AT TIME  -6 HOURS"),
         "TOWN.STF", 32, "The time of the rule lies before the start of the calculation", true},
        {"a rule comment of 53 characters",
         replace("TOWN.STF", "; morning", "; morning" + std::string(46, '.')), "TOWN.STF", 32,
         "The comment of the line is longer than the 40 characters its field holds.", true},
        {"polylines a link that leads nowhere", PxyAs(0), "TOWN.PXY", 0, "a symbolic link to nowhere.pxy",
         false},
        {"polylines a link to itself", PxyAs(1), "TOWN.PXY", 0,
         "a symbolic link to TOWN.PXY, which leads round through links back to itself", false},
        {"polylines a folder", PxyAs(2), "TOWN.PXY", 0, "TOWN.PXY is not a regular file", false},
        // The device is outside the folder: the engine refuses the link that leads there.
        {"polylines a device", PxyAs(3), "TOWN.PXY", 0, "TOWN.PXY is not a regular file", true},
    };
}

}  // namespace pelmo::test
