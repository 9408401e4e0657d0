// System service helpers without windows: binary array reads, system folder and version,
// the folder browser through the user-interface port.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "model/system_helpers.h"
#include "platform/recording_ui.h"

namespace pelmo {
namespace {

std::string LittleEndian(std::initializer_list<uint32_t> words) {
    std::string bytes;
    for (uint32_t w : words)
        for (int b = 0; b < 4; ++b) bytes += char((w >> (8 * b)) & 0xFF);
    return bytes;
}

TEST(SystemHelpers, ArraysReadWholeFromTheCurrentPosition) {
    std::istringstream file(LittleEndian({7, 0xFFFFFFFF, 0x3FC00000 /* 1.5f */, 0xC0200000 /* -2.5f */, 9}));
    VArray<int32_t> longs(1, 2);
    EXPECT_TRUE(GetLongArray(longs, file));
    EXPECT_EQ(longs(1), 7);
    EXPECT_EQ(longs(2), -1);
    VArray<float> singles(0, 1);
    EXPECT_TRUE(GetSingleArray(singles, file));
    EXPECT_EQ(singles(0), 1.5f);
    EXPECT_EQ(singles(1), -2.5f);
    // Past the end: what is there, then zeros, and false.
    VArray<int32_t> rest(1, 3);
    rest(3) = 42;
    EXPECT_FALSE(GetLongArray(rest, file));
    EXPECT_EQ(rest(1), 9);
    EXPECT_EQ(rest(2), 0);
    EXPECT_EQ(rest(3), 0);
    VArray<int32_t> none;
    EXPECT_THROW(GetLongArray(none, file), std::invalid_argument);
}

TEST(SystemHelpers, SystemFolderAndVersion) {
    EXPECT_EQ(GetSystemDir(true).back(), '/');
    EXPECT_NE(GetSystemDir(false).back(), '/');
    std::string name = "unchanged";
    std::string version = GetWindowsVersion(&name);
    ASSERT_NE(version.find('.'), std::string::npos);
    EXPECT_GT(std::stoi(version), 0);
    EXPECT_EQ(name, "unchanged");
}

TEST(SystemHelpers, BrowseForFolderStartsWhereAskedAndCancelsToEmpty) {
    ScopedRecordingUi ui;
    EXPECT_EQ(BrowseForFolder("Choose the project folder", "/home/user/projects"), "");
    EXPECT_EQ(BrowseStartFolder, "/home/user/projects");
    ui.folderAnswers.push_back("/home/user/projects/town");
    EXPECT_EQ(BrowseForFolder("Choose the project folder", "/home/user"), "/home/user/projects/town");
    EXPECT_EQ(ui.folderRequests, (std::vector<std::string>{"/home/user/projects", "/home/user"}));
}

}  // namespace
}  // namespace pelmo
