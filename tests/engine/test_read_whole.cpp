// The engine reads a project with the workbench's readers, so it refuses the lines the open
// tells, naming the same file and line; a fitted curve row whose heads stay within what a
// curve may give runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "calc/results_engine_util.h"
#include "engine/run.h"
#include "files/section_test_util.h"
#include "files/town_settings_variants.h"
#include "files/town_variants.h"

namespace fs = std::filesystem;

namespace pelmo::test {
namespace {

int RunTown(const fs::path& folder, std::string* report) {
    const int status = qorsim::RunProgram({"qorsim", (folder / "TOWN.PRO").string(), "$", "$$"});
    *report = ReadFileBytes(folder / "$");
    return status;
}

TEST(EngineReadsWhole, TheEngineRefusesTheLinesTheOpenTells) {
    for (const TownVariant& v : TownVariants()) {
        SCOPED_TRACE(v.what);
        const fs::path folder = CopySample("engine-whole");
        v.make(folder);
        std::string report;
        const int status = RunTown(folder, &report);
        EXPECT_EQ(status != qorsim::kRunOk, v.engineRefuses) << report;
        if (!v.engineRefuses || v.line == 0) continue;
        // The cause first, then the file's line, as the open names them.
        const std::size_t error = report.find("*** ERROR " + std::string(v.file) + ": ");
        ASSERT_NE(error, std::string::npos) << report;
        EXPECT_NE(report.find(v.told, error), std::string::npos) << report;
        EXPECT_NE(report.find("Error in line " + std::to_string(v.line) + " of ", error), std::string::npos)
            << report;
    }
}

// The controls, water-quality and engine settings lines the workbench refuses (the engine
// settings file in the calculation dialog): the engine refuses each at the same file and line,
// in the same words.
TEST(EngineReadsWhole, TheEngineRefusesTheSettingsLinesTheWorkbenchRefuses) {
    for (const TownVariant& v : TownSettingsVariants()) {
        SCOPED_TRACE(v.what);
        const fs::path folder = CopySample("engine-settings");
        v.make(folder);
        std::string report;
        EXPECT_NE(RunTown(folder, &report), qorsim::kRunOk) << report;
        if (std::string(v.file) == "QORSIM.INI") {
            EXPECT_NE(report.find("QORSIM.INI line " + std::to_string(v.line) + ": " + v.told),
                      std::string::npos)
                << report;
            continue;
        }
        const std::size_t error = report.find("*** ERROR " + std::string(v.file) + ": ");
        ASSERT_NE(error, std::string::npos) << report;
        EXPECT_NE(report.find(v.told, error), std::string::npos) << report;
        EXPECT_NE(report.find("Error in line " + std::to_string(v.line) + " of ", error), std::string::npos)
            << report;
    }
}

// A fitted power-law curve's first row over 0 to 0.01 m3/h: coefficients in the millions,
// heads from 500 to 288 m. Judged by its heads, the row is taken and the sample runs.
TEST(EngineReadsWhole, AFittedRowWhoseHeadsStayWithinRuns) {
    const fs::path folder = CopySample("engine-fitted");
    ReplaceIn(folder, "TOWN.PHF",
              "1    QH    1     ; river pump\r\n            0.00              150.00              -0.002    "
              "           0              60",
              "1    QH    2     ; fitted\r\n0.00 0.01 3501679.51306151 -56205.12069994 500\r\n"
              "0.01 300 0 -1.2 288.2");
    std::string report;
    EXPECT_EQ(RunTown(folder, &report), qorsim::kRunOk) << report;
    EXPECT_EQ(report.find("*** ERROR"), std::string::npos) << report;
    EXPECT_NE(report.find("Run completed"), std::string::npos) << report;
}

}  // namespace
}  // namespace pelmo::test
