// Linked into window tests: a QApplication on the offscreen platform, made before the first test.
#include <QApplication>
#include <memory>

#include "test_env.h"

namespace {
std::unique_ptr<QApplication> app;
int argc = 1;
char name[] = "pelmo-test";
char* argv[] = {name, nullptr};
const bool registered = [] {
    pelmo::test::AddStartupHook([] { app = std::make_unique<QApplication>(argc, argv); });
    return true;
}();
}  // namespace
