// Every number field of a line of the controls file (each rule form's time, setting, condition
// value, pressure and percentage; the pressure thresholds; the options), given each form of a
// number beyond its field, through the engine as the workbench starts it on the sample. A
// number its field cannot hold stops the run (exit status) and is told with the file and its
// line; one the field holds is calculated with.
//
// The oracle is the field's own kind, as the test states it: a Single holds no number beyond
// its largest and none nearer 0 than its least but 0 itself; a Double the same for its own,
// read by strtod. A Double field also refuses what lies outside the limits its row gives
// (written here as numbers of their own).
#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "calc/results_engine_util.h"
#include "engine/run.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace pelmo::test {
namespace {

// A field of a controls file line: the line with "#" where the number stands, the sample's
// line it takes the place of (or "" for a line added after that one), and the field's kind.
struct ControlField {
    const char* what;
    const char* line;
    const char* replaces;
    bool single;
    // A Double field's limits (an unbounded one: +-DBL_MAX).
    double low = -DBL_MAX, high = DBL_MAX;
};

const std::vector<ControlField>& Fields() {
    static const std::vector<ControlField> fields = {
        {"a time at the end", "LINK P12 OPEN AT TIME # HOURS", "LINK P12 OPEN AT TIME", true},
        {"a time at the start", "AT TIME # LINK P12 OPEN", "LINK P12 OPEN AT TIME", true},
        {"a time at the start with its unit", "AT TIME # MIN LINK P12 OPEN", "LINK P12 OPEN AT TIME", true},
        {"a reservoir's level", "TANK TOWER # AT TIME 6 HOURS", "LINK P12 OPEN AT TIME", true},
        {"a pressure valve's setting", "LINK PRV1 # AT TIME 6 HOURS", "LINK P12 OPEN AT TIME", true},
        {"a dynamic rule's pressure", "LINK PUMP1 DYNAMIC ON NODE TOWER PRESSURE #", "LINK P12 OPEN AT TIME",
         true},
        {"a pump's speed", "LINK PUMP1 # IF NODE TOWER ABOVE 5.5", "LINK PUMP1 CLOSED IF", false, 0, 100},
        {"a pipe's setting", "LINK P12 # AT TIME 6 HOURS", "LINK P12 OPEN AT TIME", false, -1E10, 1E10},
        {"a pipe's setting after the time", "AT TIME 6 LINK P12 #", "LINK P12 OPEN AT TIME", false, -1E10,
         1E10},
        {"a setting after THEN", "IF NODE TOWER BELOW 1.5 THEN LINK P12 #", "LINK P12 OPEN AT TIME", false,
         -1E10, 1E10},
        {"a percentage", "LINK P12 PERCENTAGE # LINK P23", "LINK P12 OPEN AT TIME", false, 1E-7, 1E4},
        {"a node's condition value", "LINK PUMP1 CLOSED IF NODE TOWER ABOVE #", "LINK PUMP1 CLOSED IF",
         false},
        {"a link's condition value", "LINK PUMP1 OPEN IF LINK P12 BELOW #", "LINK PUMP1 OPEN IF", false},
        {"a condition value before THEN", "IF NODE TOWER ABOVE # THEN LINK PUMP1 CLOSED",
         "LINK PUMP1 CLOSED IF", false},
        {"the general pressure threshold", "GLOBAL #", "GLOBAL", true},
        {"a node's pressure threshold", "J01 #", "", true},
        {"the specific gravity", "SPECIFIC GRAVITY #", "SPECIFIC GRAVITY", true},
        {"the viscosity", "VISCOSITY #", "VISCOSITY", true},
    };
    return fields;
}

// The forms of a number beyond some field: beyond a Double either way (1E999, 1E308 times ten,
// 1E-400), beyond a Single either way (1E39, 1E-50), each with both signs.
const std::vector<std::string>& Forms() {
    static const std::vector<std::string> forms = {"1E999", "-1E999", "1E309", "-1E309", "1E-400",
                                                   "1E39",  "-1E39",  "1E-50", "-1E-50"};
    return forms;
}

// Whether the field holds the number the text writes.
bool Holds(const ControlField& f, const std::string& text) {
    errno = 0;
    const double d = std::strtod(text.c_str(), nullptr);
    if (errno == ERANGE || !std::isfinite(d)) return false;  // beyond a Double
    if (f.single) {
        const float s = float(d);
        return std::isfinite(s) && (s != 0 || d == 0);
    }
    return d >= f.low && d <= f.high;
}

// The controls file with the field's line made of `number`, and that line's number (from 1).
std::string WithLine(const std::string& stf, const ControlField& f, const std::string& number,
                     int& lineNumber) {
    std::string line = f.line;
    line.replace(line.find('#'), 1, number);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < stf.size();) {
        std::size_t end = stf.find("\r\n", at);
        if (end == std::string::npos) end = stf.size();
        lines.push_back(stf.substr(at, end - at));
        at = end + 2;
    }
    const std::string anchor = *f.replaces ? f.replaces : "GLOBAL";
    std::size_t i = 0;
    while (i < lines.size() && lines[i].rfind(anchor, 0) != 0) ++i;
    EXPECT_LT(i, lines.size()) << anchor;
    if (*f.replaces) {
        lines[i] = line;
    } else {
        lines.insert(lines.begin() + std::ptrdiff_t(i) + 1, line);
        ++i;
    }
    lineNumber = int(i) + 1;
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

TEST(ControlNumbersBeyond, ANumberItsFieldCannotHoldStopsTheEngineNamingFileAndLine) {
    const fs::path sample = CopySample("control-numbers");
    const std::string stf = ReadFileBytes(sample / "TOWN.STF");
    int refused = 0, taken = 0;
    for (const ControlField& f : Fields()) {
        for (const std::string& form : Forms()) {
            SCOPED_TRACE(std::string(f.what) + ": " + form);
            int lineNumber = 0;
            WriteFileBytes(sample / "TOWN.STF", WithLine(stf, f, form, lineNumber));
            fs::remove(sample / "TOWN.RPT");
            fs::remove(sample / "$$");
            const int exit = qorsim::RunProgram({"qorsim", (sample / "TOWN.PRO").string(), "TOWN.RPT", "$$"});
            std::string said;
            for (const char* name : {"TOWN.RPT", "$$"})
                if (fs::is_regular_file(sample / name)) said += ReadFileBytes(sample / name);
            ResetModelState();
            ResetAppObject();
            const std::string where =
                "Error in line " + std::to_string(lineNumber) + " of controls file TOWN.STF";
            if (Holds(f, form)) {
                ++taken;
                EXPECT_EQ(exit, 0) << said;
                EXPECT_EQ(said.find(where), std::string::npos) << said;
            } else {
                ++refused;
                EXPECT_NE(exit, 0) << said;
                EXPECT_NE(said.find("TOWN.STF: " + where), std::string::npos) << where << "\n" << said;
            }
        }
    }
    // Both outcomes met: the Double fields hold the forms beyond a Single.
    EXPECT_GT(taken, 0);
    EXPECT_GT(refused, taken);
}

}  // namespace
}  // namespace pelmo::test
