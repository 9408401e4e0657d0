#pragma once
// Test environment: every test program runs with HOME, the per-user settings folder and
// the machine folder inside a fresh temporary folder, never the real home folder.
#include <gtest/gtest.h>

#include <cstdint>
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
// Gives the file at path to a user who is not the one the tests run as (only the
// administrator can give a file away): "" when it did, else why it could not, for the test to
// skip with (GTEST_SKIP) or to leave that case out saying why.
std::string GiveToAnotherUser(const std::filesystem::path& path);
// While one lives, this thread meets the files' permissions as any user does, also where the
// tests run as the administrator (whose rights to read and write past them are laid down
// meanwhile, and taken up again after): a file of mode 0 cannot be read. Programs it starts
// meet them too. Reason() is "" when that holds, else why not, for the test to leave out
// only the cases that need it, saying why.
class PermissionsHeld {
public:
    PermissionsHeld();
    ~PermissionsHeld();
    PermissionsHeld(const PermissionsHeld&) = delete;
    PermissionsHeld& operator=(const PermissionsHeld&) = delete;
    const std::string& Reason() const { return reason_; }

private:
    std::string reason_;
    bool laidDown_ = false;
};
// The pages of a PDF file's bytes.
int32_t PdfPageCount(const std::string& pdf);
// The folder of hand-made fixtures, and the folder of large public networks (may be absent).
std::filesystem::path FixturesDir();
std::filesystem::path NetworksDir();
// How many times slower than an optimised build this one runs: the time bounds of tests are
// multiplied by it (sanitizers, unoptimised code).
#if defined(__SANITIZE_ADDRESS__)
#define PELMO_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELMO_TEST_SANITIZED 1
#endif
#endif
#if defined(PELMO_TEST_SANITIZED)
inline constexpr double kBuildSlowdown = 8;
#elif !defined(__OPTIMIZE__)
inline constexpr double kBuildSlowdown = 4;
#else
inline constexpr double kBuildSlowdown = 1;
#endif
// The processor time this thread has used, in seconds: a bound on it holds on a busy
// machine, where the clock on the wall runs on while the thread waits for its turn.
double ThreadSeconds();
// Whether the shared networks must be there: when PELMO_REQUIRE_SHARED=1 (CI, where they
// always lie beside the clone) or when their folder is present. A network, file or case a
// test needs that is missing then fails the test instead of skipping it.
bool SharedRequired();
}  // namespace pelmo::test

// Ends a test that needs something of the shared networks (`what` names it) that is not
// there: a failure when they are required (see SharedRequired), else a skip.
#define PELMO_SHARED_MISSING(what)                                                                      \
    do {                                                                                                \
        if (::pelmo::test::SharedRequired())                                                            \
            GTEST_FAIL() << "missing from the shared networks " << ::pelmo::test::NetworksDir() << ": " \
                         << (what);                                                                     \
        else                                                                                            \
            GTEST_SKIP() << "shared networks absent: " << (what);                                       \
    } while (false)
