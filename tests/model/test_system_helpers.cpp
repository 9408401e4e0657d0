// The folder browser through the user-interface port.
#include <gtest/gtest.h>

#include "model/system_helpers.h"
#include "platform/recording_ui.h"

namespace pelmo {
namespace {

TEST(SystemHelpers, BrowseForFolderStartsWhereAskedAndCancelsToEmpty) {
    ScopedRecordingUi ui;
    // No answer is queued yet, which stands for a cancelled dialog: the result is empty, yet the
    // start folder is still set.
    EXPECT_EQ(BrowseForFolder("Choose the project folder", "/home/user/projects"), "");
    EXPECT_EQ(BrowseStartFolder, "/home/user/projects");
    ui.folderAnswers.push_back("/home/user/projects/town");
    EXPECT_EQ(BrowseForFolder("Choose the project folder", "/home/user"), "/home/user/projects/town");
    // The cancelled request counts too, so both start folders are listed in call order.
    EXPECT_EQ(ui.folderRequests, (std::vector<std::string>{"/home/user/projects", "/home/user"}));
}

}  // namespace
}  // namespace pelmo
