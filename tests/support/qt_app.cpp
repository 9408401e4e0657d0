// Linked into window tests: a QApplication on the offscreen platform, made before the first test.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "test_env.h"

namespace {
std::unique_ptr<QApplication> app;
int argc = 1;
char name[] = "pelmo-test";
char* argv[] = {name, nullptr};

// Ends the application when the tests are done, while Qt's own globals (made as the tests
// ran) still exist: ending it at exit, after them, crashes.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void TearDown() override { app.reset(); }
};

const bool registered = [] {
    pelmo::test::AddStartupHook([] {
        app = std::make_unique<QApplication>(argc, argv);
        ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);
    });
    return true;
}();
}  // namespace
