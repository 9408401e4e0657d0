// Linked into window tests: a QApplication on the offscreen platform, made before the first test,
// and a check after every test that no drawing step met a fault of the program.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "map/draw_faults.h"
#include "shell/qt/pelmo_application.h"
#include "test_env.h"

namespace {
std::unique_ptr<QApplication> app;  // the program's own, as the program makes it
int argc = 1;
char name[] = "pelmo-test";
char* argv[] = {name, nullptr};

// A drawing pass skips a step that fails and finishes the picture; what it skipped for a
// fault of the program (an index out of range ...) fails the test that drew it.
class DrawFaultCheck : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { pelmo::ResetDrawFaults(); }
    void OnTestEnd(const ::testing::TestInfo&) override {
        EXPECT_EQ(pelmo::DrawFaultCount(), 0) << "a drawing step met a fault: " << pelmo::LastDrawFault();
        pelmo::ResetDrawFaults();
    }
};

// The application ends when the tests are done (or were only listed), while Qt's own globals
// (made as the tests ran) still exist: ending it at exit, after them, crashes.
const bool registered = [] {
    pelmo::test::AddStartupHook([] {
        app = std::make_unique<pelmo::PelmoApplication>(argc, argv);
        ::testing::UnitTest::GetInstance()->listeners().Append(new DrawFaultCheck);
    });
    pelmo::test::AddEndHook([] { app.reset(); });
    return true;
}();
}  // namespace
