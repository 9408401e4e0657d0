// Work a destructor does that fails is told, never let out of the destructor: whatever is
// thrown, on a plain scope exit and while another exception unwinds the stack, and also when
// the teller fails in its turn.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/end_guard.h"

namespace pelmo {
namespace {

// Its end runs the work given, as the program's scope guards do.
struct Guarded {
    std::function<void()> work;
    ~Guarded() { AtEnd(work); }
};

class EndGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetEndFaultTeller([this](const std::string& reason) { told_.push_back(reason); });
    }
    void TearDown() override { SetEndFaultTeller(nullptr); }
    std::vector<std::string> told_;
};

TEST_F(EndGuardTest, WhatTheEndThrowsIsToldAndTheProgramGoesOn) {
    struct Case {
        const char* what;
        std::function<void()> work;
        const char* reason;
    };
    const Case cases[] = {
        {"a runtime error", [] { throw std::runtime_error("disk gone"); }, "disk gone"},
        {"an index out of range", [] { throw std::out_of_range("array index 1 outside 1..0"); },
         "array index 1 outside 1..0"},
        {"something not an exception", [] { throw 42; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        told_.clear();
        // A plain end of the scope.
        { Guarded g{c.work}; }
        ASSERT_EQ(told_, std::vector<std::string>{c.reason});
        // An end reached by another exception: that one goes on, whole.
        told_.clear();
        try {
            Guarded g{c.work};
            throw std::logic_error("the first fault");
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "the first fault");
        }
        EXPECT_EQ(told_, std::vector<std::string>{c.reason});
    }
}

TEST_F(EndGuardTest, WorkThatSucceedsIsDoneAndNothingIsTold) {
    int done = 0;
    {
        Guarded g{[&done] { ++done; }};
    }
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(told_.empty());
}

TEST_F(EndGuardTest, ATellerThatFailsFallsBackOnTheStandardError) {
    SetEndFaultTeller([](const std::string&) { throw std::runtime_error("no window to tell it in"); });
    testing::internal::CaptureStderr();
    {
        Guarded g{[] { throw std::runtime_error("lock not given back"); }};
    }
    EXPECT_NE(testing::internal::GetCapturedStderr().find("lock not given back"), std::string::npos);
}

}  // namespace
}  // namespace pelmo
