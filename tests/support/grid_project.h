#pragma once
// A large network for the tests that need one, written as the workbench's files hold it.
#include <filesystem>
#include <string>
#include <utility>

#include "support/test_env.h"

namespace pelmo::test {

// A street grid of side x side junctions 100 m apart, joined along its rows and columns, fed
// by one reservoir, with one rule, as the workbench's files hold it.
inline void WriteGridProject(const std::filesystem::path& dir, int side) {
    auto name = [side](int r, int c) { return "J" + std::to_string(r * side + c); };
    std::string bas = "[TITLE]\r\nGrid\r\n\r\n[CONSUMPTION]\r\n", xy = "[COORDINATES]\r\n";
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            xy += name(r, c) + " " + std::to_string(100 * c) + " " + std::to_string(100 * r) + " 10\r\n";
            bas += name(r, c) + "  1\r\n 1  1  0  0  0  0\r\n";
        }
    bas += "\r\n[TANKS]\r\nR1 60\r\n\r\n[PIPES]\r\n";
    xy += "R1 -100 -100 60\r\n[END]\r\n";
    int k = 0;
    auto pipe = [&](const std::string& a, const std::string& b) {
        bas += "P" + std::to_string(k++) + " " + a + " " + b + " 150 100 110\r\n";
    };
    for (int r = 0; r < side; ++r)
        for (int c = 0; c + 1 < side; ++c) pipe(name(r, c), name(r, c + 1));
    for (int r = 0; r + 1 < side; ++r)
        for (int c = 0; c < side; ++c) pipe(name(r, c), name(r + 1, c));
    pipe("R1", name(0, 0));
    bas += "\r\n[PUMPS]\r\n\r\n[HYDRANTS]\r\n\r\n[VALVES]\r\n\r\n[END]\r\n";
    const std::pair<const char*, std::string> files[] = {
        {"GRID.BAS", bas},
        {"GRID.XY", xy},
        {"GRID.PAT", "[TIMES]\r\nPATTERN TIMESTEP 3600 SEC\r\n\r\n[PATTERNS]\r\n1 1 1 1\r\n[END]\r\n"},
        {"GRID.STF", "[INITIAL]\r\n\r\n[CONTROLS]\r\nLINK P1 CLOSED AT TIME 6\r\n\r\n[OPTIONS]\r\n[END]\r\n"},
        {"GRID.PHF", "[PUMP CURVE]\r\n[END]\r\n"},
        {"GRID.PRO", ";Grid\r\nGRID.BAS\r\nGRID.PAT\r\nGRID.STF\r\n\r\n\r\nGRID.XY\r\nGRID.PHF\r\n\r\n"},
    };
    for (const auto& [file, text] : files) test::WriteFileBytes(dir / file, text);
}

}  // namespace pelmo::test
