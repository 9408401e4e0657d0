#include <gtest/gtest.h>

#include "platform/recording_ui.h"

using namespace pelmo;

TEST(UiPort, DefaultAnswersFollowTheButtonSet) {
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
    for (int i = 1; i <= 200; ++i) SetProgressValue(i, 200);
    std::vector<int32_t> expected;
    for (int p = 5; p <= 100; p += 5) expected.push_back(p);
    EXPECT_EQ(ui.progressSteps, expected);
    EXPECT_EQ(ui.doEventsCount, 20);
    SetProgressValue(500, 200, true);  // clipped to the total: no new step
    EXPECT_EQ(ui.progressSteps.size(), expected.size());
    SetProgressVisible(false, "");
    EXPECT_FALSE(ui.progressVisible);
    EXPECT_EQ(ui.statusText, "");
}

TEST(UiPort, ReadyShowsTheProjectTitle) {
    ScopedRecordingUi ui;
    std::string title = "Town network. Phase 2";
    SetReadyTextProviders([] { return std::string("Ready"); }, [&] { return title; });
    SetStatusText("Ready");
    EXPECT_EQ(ui.statusText, "Town network. Phase 2");
    title.clear();
    SetStatusText("Ready");
    EXPECT_EQ(ui.statusText, "Ready");
    SetStatusText("Busy", 1);
    EXPECT_EQ(ui.statusText, "Busy");
    EXPECT_EQ(ui.statusMode, 1);
    SetReadyTextProviders(nullptr, nullptr);
}

TEST(UiPort, ReadyIsRecognisedWithoutRegardToCase) {
    ScopedRecordingUi ui;
    SetReadyTextProviders([] { return std::string("Ready"); }, [] { return std::string("Town"); });
    SetStatusText("READY");
    EXPECT_EQ(ui.statusText, "Town");
    SetReadyTextProviders(nullptr, nullptr);
}
