// Random files holding a name or a number twice: a junction's block, a pipe, an hour pattern,
// a day, leakage or correction entry, a pump curve, a water-quality entry or a reliability
// entry, copied with other values to a random place of its section. Each is told at the open
// naming the file and the later line of the two, the rest of the project opens whole, every
// save keeps the files byte for byte, and the project opens again telling the same; the
// engine refuses the same lines (the reliability list is the workbench's own).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "calc/results_engine_util.h"
#include "engine/run.h"
#include "files/project.h"
#include "files/section_test_util.h"
#include "model/consistency.h"
#include "model/model_state.h"
#include "support/open_project.h"

namespace fs = std::filesystem;

namespace pelmo::test {
namespace {

using TextLines = std::vector<std::string>;

bool IsData(const std::string& line) {
    const std::size_t first = line.find_first_not_of(' ');
    return first != std::string::npos && line[first] != ';' && line[first] != '[';
}

// The lines of a section: from after its head to the next head (indices into the lines).
std::pair<std::size_t, std::size_t> SectionOf(const TextLines& lines, const std::string& head) {
    std::size_t from = 0;
    while (from < lines.size() && lines[from].rfind(head, 0) != 0) ++from;
    std::size_t to = from + 1;
    while (to < lines.size() && (lines[to].empty() || lines[to][0] != '[')) ++to;
    return {from + 1, to};
}

// One planted fault: the file, and the line (from 1) the open must name.
struct Planted {
    std::string file, what;
    int line = 0;
    bool engineRefuses = true;
};

class TwicePropertyTest : public SectionFileTest {
protected:
    std::mt19937 rng_;
    int Pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng_); }

    // A random data line of the section, with where it is.
    std::size_t OneOf(const TextLines& lines, std::pair<std::size_t, std::size_t> section,
                      const std::function<bool(const std::string&)>& fits) {
        std::vector<std::size_t> found;
        for (std::size_t i = section.first; i < section.second; ++i)
            if (IsData(lines[i]) && fits(lines[i])) found.push_back(i);
        return found[std::size_t(Pick(0, int(found.size()) - 1))];
    }
    // A random place among the section's data lines (before one of them, or after the last);
    // places before a line `fits` refuses are passed over.
    std::size_t PlaceIn(const TextLines& lines, std::pair<std::size_t, std::size_t> section,
                        const std::function<bool(const std::string&)>& fits) {
        std::vector<std::size_t> places;
        std::size_t last = section.first;
        for (std::size_t i = section.first; i < section.second; ++i)
            if (IsData(lines[i])) {
                if (fits(lines[i])) places.push_back(i);
                last = i + 1;
            }
        places.push_back(last);
        return places[std::size_t(Pick(0, int(places.size()) - 1))];
    }

    Planted Plant(const fs::path& folder) {
        auto read = [&](const char* name) { return SplitTextLines(ReadFileBytes(folder / name)); };
        auto write = [&](const char* name, const TextLines& lines) {
            WriteFileBytes(folder / name, CrLf(lines));
        };
        auto junction = [](const std::string& l) { return l.size() > 1 && l[0] == 'J'; };
        switch (Pick(0, 6)) {
            case 0: {  // a junction's block, with another demand, elsewhere among the junctions
                TextLines bas = read("TOWN.BAS");
                const auto section = SectionOf(bas, "[CONSUMPTION]");
                const std::size_t at = OneOf(bas, section, junction);
                TextLines block = {bas[at], " 9.5            1    0    0    0    0  "};
                block[0] = block[0].substr(0, 5) + "1 ; copy";
                const std::size_t to = PlaceIn(bas, section, junction);
                bas.insert(bas.begin() + std::ptrdiff_t(to), block.begin(), block.end());
                write("TOWN.BAS", bas);
                // The later of the two is the one not read.
                const std::size_t later = to <= at ? at + 2 : to;
                return {"TOWN.BAS", "junction " + bas[later], int(later) + 1};
            }
            case 1: {  // a pipe, with another length, elsewhere among the pipes
                TextLines bas = read("TOWN.BAS");
                const auto section = SectionOf(bas, "[PIPES]");
                const std::size_t at = OneOf(bas, section, [](const std::string&) { return true; });
                std::istringstream words(bas[at]);
                std::string name, from, to;
                words >> name >> from >> to;
                const std::string copy = name + " " + from + " " + to + " 110 777 .1 ; copy";
                const std::size_t place = PlaceIn(bas, section, [](const std::string&) { return true; });
                bas.insert(bas.begin() + std::ptrdiff_t(place), copy);
                const std::size_t later = place <= at ? at + 1 : place;
                write("TOWN.BAS", bas);
                return {"TOWN.BAS", "pipe " + copy, int(later) + 1};
            }
            case 2: {  // a pattern number of one kind, with other values, after the section's own
                const char* heads[] = {"[PATTERNS]", "[DAYFACTORS]", "[LEAKAGE]", "[CORRECTION]"};
                const char* head = heads[Pick(0, 3)];
                TextLines pat = read("TOWN.PAT");
                const auto section = SectionOf(pat, head);
                // An hour pattern's line right after its own run continues the run.
                const std::string number =
                    std::string(head) == "[PATTERNS]"
                        ? "001"
                        : pat[OneOf(pat, section, [](const std::string&) { return true; })].substr(0, 3);
                std::size_t end = section.second;
                while (end > section.first && !IsData(pat[end - 1])) --end;
                pat.insert(pat.begin() + std::ptrdiff_t(end), number + "       1.25 ; copy");
                write("TOWN.PAT", pat);
                return {"TOWN.PAT", std::string(head) + " " + number, int(end) + 1};
            }
            case 3: {  // the pump curve, with another shut-off head, after the library's own
                TextLines phf = read("TOWN.PHF");
                const auto section = SectionOf(phf, "[PUMP CURVE]");
                std::size_t end = section.second;
                while (end > section.first && !IsData(phf[end - 1])) --end;
                phf.insert(phf.begin() + std::ptrdiff_t(end),
                           {"1    QH    1     ; copy", "0 150 -0.002 0 70"});
                write("TOWN.PHF", phf);
                return {"TOWN.PHF", "pump curve 1", int(end) + 1};
            }
            case 4:
            case 5: {  // a water-quality entry of a node, with another value
                const char* head = Pick(0, 1) ? "[QUALITY]" : "[SOURCES]";
                TextLines wqi = read("TOWN.WQI");
                const auto section = SectionOf(wqi, head);
                std::size_t end = section.second;
                while (end > section.first && !IsData(wqi[end - 1])) --end;
                wqi.insert(wqi.begin() + std::ptrdiff_t(end), "river            .7 ; copy");
                write("TOWN.WQI", wqi);
                return {"TOWN.WQI", std::string(head) + " RIVER", int(end) + 1};
            }
            default: {  // a reliability entry, listed again
                TextLines brk = read("TOWN.BRK");
                const auto section = SectionOf(brk, "[RELIABILTY]");
                const std::size_t at =
                    OneOf(brk, section, [](const std::string& l) { return l.rfind("PIPE", 0) == 0; });
                std::size_t end = section.second;
                while (end > section.first && !IsData(brk[end - 1])) --end;
                brk.insert(brk.begin() + std::ptrdiff_t(end), brk[at]);
                write("TOWN.BRK", brk);
                return {"TOWN.BRK", brk[at], int(end) + 1, false};
            }
        }
    }

    std::map<std::string, std::string> Files(const fs::path& folder) {
        std::map<std::string, std::string> files;
        for (const fs::directory_entry& e : fs::directory_iterator(folder))
            if (e.is_regular_file()) files[e.path().filename().string()] = ReadFileBytes(e.path());
        return files;
    }
    bool Open(const fs::path& folder) {
        ResetModelState();
        ui_.Clear();
        ui_.msgBoxAnswers.assign(8, vbYes);
        return OpenProjectFile((folder / "TOWN.PRO").string());
    }
};

TEST_F(TwicePropertyTest, ANameOrNumberTwiceIsToldAtItsLineAndEverySaveKeepsTheFiles) {
    std::map<std::string, int> planted;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        rng_.seed(seed * 7919);
        ScopedRegional regional(seed % 2 ? PointSymbols() : CommaSymbols());
        const fs::path folder = CopySample("twice");
        const Planted p = Plant(folder);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + p.what + " in " + p.file);
        ++planted[p.file];
        const std::map<std::string, std::string> before = Files(folder);
        ASSERT_TRUE(Open(folder)) << ui_.AllPrompts();
        ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
        const std::string told = ui_.messages[0].prompt;
        EXPECT_EQ(told.rfind("Error in line " + std::to_string(p.line) + " of ", 0), 0u) << told;
        EXPECT_NE(told.find(" " + p.file + ":\r\n"), std::string::npos) << told;
        EXPECT_EQ(CheckModelConsistency(), std::vector<std::string>{});

        ui_.Clear();
        ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
        ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
        // Every file as it was (the save adds its backups beside them).
        const std::map<std::string, std::string> after = Files(folder);
        for (const auto& [name, bytes] : before) EXPECT_TRUE(after.at(name) == bytes) << name;

        ASSERT_TRUE(Open(folder));
        ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
        EXPECT_EQ(ui_.messages[0].prompt, told);

        const int status = qorsim::RunProgram({"qorsim", (folder / "TOWN.PRO").string(), "$", "$$"});
        const std::string report = ReadFileBytes(folder / "$");
        EXPECT_EQ(status != qorsim::kRunOk, p.engineRefuses) << report;
        if (p.engineRefuses) {
            EXPECT_NE(report.find("Error in line " + std::to_string(p.line) + " of "), std::string::npos)
                << report;
        }
    }
    for (const char* file : {"TOWN.BAS", "TOWN.PAT", "TOWN.PHF", "TOWN.WQI", "TOWN.BRK"})
        EXPECT_GE(planted[file], 3) << file;
}

}  // namespace
}  // namespace pelmo::test
