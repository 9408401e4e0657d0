#pragma once
// Set-up shared by the results tests: a fresh model and application object in English, a
// folder holding the results file TINY.OUT and its coordinates file, and a recording port.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "calc/results_file.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "platform/recording_ui.h"
#include "resources/string_table.h"
#include "results_fixture.h"
#include "shell/shell_state.h"
#include "shell/startup.h"
#include "support/test_env.h"

namespace pelmo::test {

class ResultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetModelState();
        ResetAppObject();
        ResetShellState();
        SetRegional(PointSymbols());
        LanguageOffset = 3000;
        SetTimeUnitNames();
        CommandLineText.clear();
        dir_ = MakeTempDir("out");
        AppObject().Files().SetPath(dir_.string());
        AppObject().Files().OUTfile = "TINY.OUT";
        AppObject().Settings().QUnits = 3;
        WriteFileBytes(dir_ / "TINY.XY",
                       "[COORDINATES]\r\nJ1 0 0 1\r\nJ2 100 0 2\r\nR1 0 100 3\r\n[END]\r\n");
    }
    void TearDown() override { CommandLineText.clear(); }
    // Writes the fixture as TINY.OUT (or the name given) and reads it.
    int32_t Read(const ResultsFixture& f, const std::string& name = "TINY.OUT") {
        f.Write(dir_ / name);
        return ReadSimulationFiles(name);
    }
    int32_t ReadBytes(const std::string& bytes, const std::string& name = "TINY.OUT") {
        WriteFileBytes(dir_ / name, bytes);
        return ReadSimulationFiles(name);
    }

    ScopedRecordingUi ui_;
    std::filesystem::path dir_;
};

}  // namespace pelmo::test
