#pragma once
// Shared set-up of the calculation tests: a fresh model and application object, English
// texts, the project folder of a copy of the sample project, and the dialog's fields for the
// settings of the engine-settings example (0 to 24 hours).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "calc/engine_run.h"
#include "calc/engine_settings.h"
#include "calc/results_engine_util.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "resources/string_table.h"
#include "shell/project_commands.h"
#include "shell/shell_state.h"
#include "support/test_env.h"

namespace pelmo::test {

inline std::filesystem::path SampleProjectDir() {
    return FixturesDir().parent_path().parent_path() / "samples" / "Town";
}

// A copy of the sample project's own files in a fresh folder (named with hint), without its
// engine settings: the tests write their own.
inline std::filesystem::path CopySampleWithoutEngineSettings(const std::string& hint) {
    const std::filesystem::path dir = CopySample(hint);
    std::filesystem::remove(dir / "QORSIM.INI");
    return dir;
}

inline EngineIniFields ExampleFields() {
    EngineIniFields f;
    f.option = kOptionFrom;
    f.HStart = "0";
    f.HFinish = "24";
    f.HYear = "2005";
    f.HHStep = "1";
    f.MaxIt = "50";
    f.Qacc = "0.01";
    f.Hacc = "0.01";
    f.HOutput = "net1";
    f.Boutput = "NET1";
    f.PagSize = "55";
    f.RStart = "0";
    f.RStep = "1";
    f.TimeStp = "5";
    f.MinRtime = "1";
    f.MaxSeg = "100";
    f.statusInfo = 1;
    for (int i = 1; i <= 7; ++i) f.combo[size_t(i)] = "hr";
    f.combo[6] = f.combo[7] = "min";
    return f;
}

class CalcTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetModelState();
        ResetAppObject();
        LanguageOffset = 3000;
        SetTimeUnitNames();
        CalcServices() = CalculationServices();
        ProjectDialogs() = ProjectWindows();
        HydraulicMode = 0;
        ExpandedControlsWritten = false;
    }
    void TearDown() override {
        CalcServices() = CalculationServices();
        ProjectDialogs() = ProjectWindows();
    }
    // Names the project in clsFiles (folder and project file).
    void UseProject(const std::filesystem::path& dir, const std::string& pro = "TOWN.PRO") {
        AppObject().Files().SetPath(dir.string());
        AppObject().Files().PROfile = pro;
    }
};

}  // namespace pelmo::test
