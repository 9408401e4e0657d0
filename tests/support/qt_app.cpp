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

// The application ends when the tests are done (or were only listed), while Qt's own globals
// (made as the tests ran) still exist: ending it at exit, after them, crashes.
const bool registered = [] {
    pelmo::test::AddStartupHook([] { app = std::make_unique<QApplication>(argc, argv); });
    pelmo::test::AddEndHook([] { app.reset(); });
    return true;
}();
}  // namespace
