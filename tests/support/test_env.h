#pragma once
// Test environment: every test program runs with HOME, the per-user settings folder and
// the machine folder inside a fresh temporary folder, never the real home folder.
#include <filesystem>
#include <functional>
#include <string>

namespace pelmo::test {
// The temporary root made for this test program (removed at exit).
const std::filesystem::path& TempRoot();
// A fresh, empty folder below TempRoot() for one test.
std::filesystem::path MakeTempDir(const std::string& hint = "t");
// Runs before the first test (after the environment is set), e.g. to create a QApplication.
void AddStartupHook(std::function<void()> hook);
void RunStartupHooks();
// Runs after the tests, however the test program ran (also when it only listed its tests),
// while the program's globals still exist, e.g. to end that QApplication.
void AddEndHook(std::function<void()> hook);
void RunEndHooks();
// Small file helpers for fixtures.
std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);
// The folder of hand-made fixtures, and the folder of large public networks (may be absent).
std::filesystem::path FixturesDir();
std::filesystem::path NetworksDir();
}  // namespace pelmo::test
