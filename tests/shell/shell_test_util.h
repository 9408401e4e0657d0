#pragma once
// Shared set-up of the shell tests: a fresh model, application object, user's settings
// files and registry for each test, English texts, no hooks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/folders.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"

namespace pelmo::test {

inline std::filesystem::path ConfigFile() {
    return std::filesystem::path(UserSettingsDir()) / "pelmo.cfg";
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        // The user's own settings files, as a new user has none (a test's page set-up or
        // legend presets are no other test's).
        for (const char* file : {"pelmo.cfg", "printer.cfg", "LegendPresets.cfg"})
            for (const char* end : {"", ".BAK"})
                std::filesystem::remove(std::filesystem::path(UserSettingsDir()) / (std::string(file) + end), ec);
        std::filesystem::remove_all(MachineSettingsDir(), ec);
        std::filesystem::create_directories(MachineSettingsDir(), ec);
        std::filesystem::remove(std::filesystem::path(UserSettingsDir()) / "registry.ini", ec);
        ResetModelState();
        ResetAppObject();
        LanguageOffset = 3000;
        Shell() = ShellHooks();
        ResetShellState();
    }
    void TearDown() override {
        Shell() = ShellHooks();
        LanguageOffset = 3000;
    }
};

}  // namespace pelmo::test
