#pragma once
// The engine run on a saved copy of the sample project, its results then opened as the
// current ones with the workbench closed, so that only the files speak.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "calc/results_engine_util.h"
#include "calc/results_file.h"
#include "model/app_objects.h"
#include "shell/qt/mdi_main.h"
#include "support/test_env.h"

namespace pelmo::test {

inline void RunEngineAndOpenResults(std::unique_ptr<MDIMain>& main, const std::filesystem::path& dir) {
    WriteFileBytes(dir / "QORSIM.INI", EngineSettings("TOWN.OUT"));
    ASSERT_EQ(RunEngine(dir / "TOWN.PRO"), 0) << ReadFileBytes(dir / "$");
    main.reset();
    ResetAppObject();
    AppObject().Settings().QUnits = 3;
    AppObject().Files().SetPath(dir.string());
    AppObject().Files().OUTfile = "TOWN.OUT";
    ASSERT_EQ(ReadSimulationFiles("TOWN.OUT"), kResultsRead);
}

}  // namespace pelmo::test
