/*
 * Drives the message box, status bar and progress calls against a recording UI and reads back what
 * it was asked to show. Progress calls depend on state kept between them, so tests that count
 * steps first show the indicator, which resets it, and clear what that recorded. Text providers
 * are removed at a test's end. The last test sends one pseudo-random sequence through both the
 * port and a small model, then compares steps, event runs and visibility.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/recording_ui.h"

using namespace pelmo;

TEST(UiPort, DefaultAnswersFollowTheButtonSet) {
    // A style is a sum of button set, default button and icon, and only the first two decide:
    // vbYesNoCancel + vbDefaultButton3 + vbQuestion gives the third button, Cancel.
    struct Case { int32_t style, answer; } cases[] = {
        {vbOKOnly, vbOK},
        {vbOKCancel + vbDefaultButton2, vbCancel},
        {vbYesNoCancel, vbYes},
        {vbYesNoCancel + vbDefaultButton3 + vbQuestion, vbCancel},
        {vbYesNo + vbDefaultButton2, vbNo},
        {vbAbortRetryIgnore + vbDefaultButton2, vbRetry},
        {vbRetryCancel + vbExclamation, vbRetry},
    };
    for (const Case& c : cases) EXPECT_EQ(DefaultAnswer(c.style), c.answer) << c.style;
}

TEST(UiPort, RecordingUiAnswersFromItsScript) {
    ScopedRecordingUi ui;
    ui.msgBoxAnswers = {vbNo};
    EXPECT_EQ(MsgBox("first?", vbYesNo, "Pelmo"), vbNo);
    EXPECT_EQ(MsgBox("second?", vbYesNo), vbYes);  // script exhausted: the default button
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].title, "Pelmo");
    EXPECT_EQ(ui.messages[1].answer, vbYes);
}

TEST(UiPort, ProgressMovesOnlyOnNewMultiplesOfFive) {
    ScopedRecordingUi ui;
    SetProgressVisible(true, "Reading...");
    EXPECT_TRUE(ui.progressVisible);
    EXPECT_EQ(ui.statusText, "Reading...");
    ui.progressSteps.clear();
    // Each count is half a percent and the division drops the rest: 10 and 11 both give 5, so 5 is
    // recorded once, at 10. That makes 20 steps and 20 event runs.
    for (int i = 1; i <= 200; ++i) SetProgressValue(i, 200);
    std::vector<int32_t> expected;
    for (int p = 5; p <= 100; p += 5) expected.push_back(p);
    EXPECT_EQ(ui.progressSteps, expected);
    EXPECT_EQ(ui.doEventsCount, 20);
    SetProgressValue(200, 200, true);  // the same step again: nothing
    EXPECT_EQ(ui.progressSteps.size(), expected.size());
    SetProgressVisible(false, "");
    EXPECT_FALSE(ui.progressVisible);
    EXPECT_EQ(ui.statusText, "");
}

TEST(UiPort, ReadyShowsTheProjectTitle) {
    ScopedRecordingUi ui;
    std::string title = "Town network. Phase 2";
    // The title is captured by reference and asked for again when Ready is set, so changing the
    // local below changes what is shown.
    SetReadyTextProviders([] { return std::string("Ready"); }, [&] { return title; });
    SetStatusText("Ready");
    EXPECT_EQ(ui.statusText, "Town network. Phase 2");
    title.clear();
    SetStatusText("Ready");
    EXPECT_EQ(ui.statusText, "Ready");
    SetStatusText("Busy", 1);
    EXPECT_EQ(ui.statusText, "Busy");
    EXPECT_EQ(ui.statusMode, 1);
    // The provider refers to the local title and must be gone before that is.
    SetReadyTextProviders(nullptr, nullptr);
}

TEST(UiPort, ReadyIsRecognisedWithoutRegardToCase) {
    ScopedRecordingUi ui;
    SetReadyTextProviders([] { return std::string("Ready"); }, [] { return std::string("Town"); });
    SetStatusText("READY");
    EXPECT_EQ(ui.statusText, "Town");
    SetReadyTextProviders(nullptr, nullptr);
}

// While something waits for a click, "Ready" gives way to what waits, with the sign;
// other texts are shown as asked.
TEST(UiPort, ReadyGivesWayToWhatWaits) {
    ScopedRecordingUi ui;
    std::string waiting = "Delete a node...";
    SetReadyTextProviders([] { return std::string("Ready"); }, [] { return std::string("Town"); });
    SetWaitingTextProvider([&] { return waiting; });
    SetStatusText("Ready", 0);
    EXPECT_EQ(ui.statusText, "Delete a node...");
    // Mode 0 was asked for; the waiting text brings mode 1 with it.
    EXPECT_EQ(ui.statusMode, 1);
    SetStatusText("Zoom in...", 1);
    EXPECT_EQ(ui.statusText, "Zoom in...");
    waiting.clear();
    SetStatusText("Ready", 0);
    EXPECT_EQ(ui.statusText, "Town");
    EXPECT_EQ(ui.statusMode, 0);
    SetWaitingTextProvider(nullptr);
    SetReadyTextProviders(nullptr, nullptr);
}

TEST(UiPort, PercentageOfTheCountAsPassedDecidesTheStep) {
    // Percentages are cut to whole numbers: of 7, the counts 1 to 7 give 14, 28, 42, 57, 71, 85
    // and 100, and only the last two are multiples of 5.
    struct Case {
        int32_t total;
        std::vector<int32_t> counts;
        std::vector<int32_t> steps;  // the values the indicator is set to
    } cases[] = {
        {7, {1, 2, 3, 4, 5, 6, 7}, {85, 100}},
        {200, {205}, {}},     // 102 %: no multiple of 5
        {200, {210}, {100}},  // 105 %: the value of the clipped count
        {200, {0}, {}},       // 0 equals the reset percentage
        {200, {10, 10, 20}, {5, 10}},
    };
    for (const Case& c : cases) {
        ScopedRecordingUi ui;
        SetProgressVisible(true, "");
        ui.progressSteps.clear();
        for (int32_t count : c.counts) SetProgressValue(count, c.total);
        EXPECT_EQ(ui.progressSteps, c.steps) << c.total << " " << c.counts.back();
        EXPECT_EQ(ui.doEventsCount, int(c.steps.size()));
        SetProgressVisible(false, "");
    }
}

TEST(UiPort, AMessageHidesTheIndicatorAndTheNextValueShowsIt) {
    ScopedRecordingUi ui;
    std::string title = "Town";
    SetReadyTextProviders([] { return std::string("Ready"); }, [&] { return title; });
    SetProgressVisible(true, "");
    SetProgressValue(20, 200);
    ASSERT_TRUE(ui.progressVisible);
    SetStatusText("");  // an empty text leaves it
    EXPECT_TRUE(ui.progressVisible);
    SetStatusText("ready");
    EXPECT_TRUE(ui.progressVisible);
    EXPECT_EQ(ui.statusText, "Town");
    SetStatusText("TOWN");  // the project title is no message either
    EXPECT_TRUE(ui.progressVisible);
    SetStatusText("Reading...");
    EXPECT_FALSE(ui.progressVisible);
    SetProgressValue(21, 200);  // no new step, but shown again at its value
    EXPECT_TRUE(ui.progressVisible);
    EXPECT_EQ(ui.progressPercent, 10);
    title.clear();
    SetStatusText("Ready");
    EXPECT_EQ(ui.statusText, "Ready");
    SetProgressVisible(false, "");
    SetReadyTextProviders(nullptr, nullptr);
}

// Calls that change nothing return early; checked against the plain rule over long mixed
// runs: counts forwards, backwards and past the total, messages that hide the indicator and
// restarts that reset it between the calls.
TEST(UiPort, ProgressStepsMatchThePlainRuleOverMixedRuns) {
    // last holds the percentage of the count as passed, value that of the clipped count, which is
    // what is shown. They differ past the total: 210 of 200 sets last to 105 and value to 100, so
    // a following 200 of 200 is a new step and records 100 again.
    struct Model {
        int32_t last = 0, value = 0;
        bool shown = true;
        std::vector<int32_t> steps{0};
        int doEvents = 0;
        void Value(int32_t count, int32_t total, bool noMessages) {
            // Comes before the check of the total: a hidden indicator is shown again at its old
            // value even when the total is 0.
            if (!shown) {
                shown = true;
                steps.push_back(value);
            }
            if (total <= 0) return;
            count = std::max(count, 0);
            // Taken before the count is clipped, and in 64 bits so that the product cannot
            // overflow.
            const int32_t percent = int32_t(int64_t(count) * 100 / total);
            count = std::min(count, total);
            if (percent % 5 != 0 || percent == last) return;
            last = percent;
            value = int32_t(int64_t(count) * 100 / total);
            steps.push_back(value);
            if (!noMessages) ++doEvents;
        }
    };
    // A fixed seed makes a failing run repeatable; the lowest bits are shifted out because in such
    // a generator they repeat quickly.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int32_t total : {1, 3, 7, 19, 200, 1013, 0}) {
        ScopedRecordingUi ui;
        SetProgressVisible(true, "");
        ui.progressSteps = {0};
        Model model;
        int32_t count = -2;
        for (int i = 0; i < 3000; ++i) {
            // Of 100 picks, 2 hide the indicator, 1 restarts it, 3 move the count back, 2 jump it
            // forward, 52 add one and 40 repeat it.
            const uint32_t pick = next(100);
            if (pick < 2) {
                SetStatusText("Reading...");
                model.shown = false;
            } else if (pick < 3) {
                SetProgressVisible(true, "");
                model.last = model.value = 0;
                model.shown = true;
                model.steps.push_back(0);
            } else {
                if (pick < 6)
                    count -= int32_t(next(uint32_t(total) + 5));
                else if (pick < 8)
                    count += int32_t(next(uint32_t(total) + 5));
                else if (pick < 60)
                    ++count;
                SetProgressValue(count, total, pick % 2 == 0);
                model.Value(count, total, pick % 2 == 0);
            }
            // Well past the total the count starts again below zero, which brings it back into the
            // range where steps occur.
            if (count > 2 * total + 10) count = -1;
        }
        EXPECT_EQ(ui.progressSteps, model.steps) << total;
        EXPECT_EQ(ui.doEventsCount, model.doEvents) << total;
        EXPECT_EQ(ui.progressVisible, model.shown) << total;
        SetProgressVisible(false, "");
    }
}
