#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/recording_ui.h"
#include "test_env.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    const fs::path& root = pelmo::test::TempRoot();
    for (const char* sub : {"home", "config", "machine", "cwd"}) fs::create_directories(root / sub);
    // A relative name a test forgets to anchor lands here, never in the source or build tree.
    fs::current_path(root / "cwd");
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("PELMO_MACHINE_DIR", (root / "machine").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LC_ALL", "C", 1);

    // No test may wait for a person: a test that forgets to script an answer gets the
    // default button from a recording port.
    pelmo::RecordingUi fallback;
    pelmo::InstallUi(&fallback);

    ::testing::InitGoogleTest(&argc, argv);
    pelmo::test::RunStartupHooks();
    int rc = RUN_ALL_TESTS();
    pelmo::test::RunEndHooks();
    pelmo::InstallUi(nullptr);
    std::error_code ec;
    if (!std::getenv("PELMO_KEEP_TEST_FILES")) fs::remove_all(root, ec);
    return rc;
}
