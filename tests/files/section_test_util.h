#pragma once
// Set-up shared by the tests of the patterns, pump library, controls and water-quality
// files: a fresh model, a project folder of its own, a recording user interface and the
// English texts; fixtures are copied into the project folder under the project's names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "files/section_io.h"
#include "model/conversions.h"
#include "model/model_test_util.h"
#include "model/value_limits.h"
#include "platform/recording_ui.h"
#include "resources/string_table.h"
#include "support/test_env.h"

namespace pelmo::test {

// Runs a test body under the point and the comma decimal symbol.
inline std::vector<RegionalSymbols> BothDecimalSymbols() {
    return {PointSymbols(), CommaSymbols()};
}
inline std::string SymbolName(const ::testing::TestParamInfo<RegionalSymbols>& info) {
    return info.param.decimal == "." ? "Point" : "Comma";
}

class SectionFileTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        LanguageOffset = 3000;
        dir_ = MakeTempDir("section");
        AppObject().Name = "Pelmo test";
        AppObject().Files().SetPath(dir_.string());
    }
    void TearDown() override {
        LanguageOffset = 3000;
        ModelTest::TearDown();
    }

    // The one message of a refused line: its text, the exclamation icon, the display name as
    // title; the indicator hidden and the normal pointer back. withAddStatus: the status then
    // reads "Add..." in the shown panel (mode 1), as after the patterns, controls and
    // water-quality readers.
    void ExpectLineErrorShown(const std::string& prompt, bool withAddStatus) const {
        ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
        EXPECT_EQ(ui_.messages[0].prompt, prompt);
        EXPECT_EQ(ui_.messages[0].style, vbExclamation);
        EXPECT_EQ(ui_.messages[0].title, "Pelmo test");
        EXPECT_EQ(ui_.mousePointer, vbDefault);
        EXPECT_FALSE(ui_.progressVisible);
        if (withAddStatus) {
            EXPECT_EQ(ui_.statusText, "Add...");
            EXPECT_EQ(ui_.statusMode, 1);
        }
    }

    std::string Dir() const { return dir_.string(); }
    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
    std::string Fixture(const std::string& relative) const { return ReadFileBytes(FixturesDir() / relative); }
    // Copies a fixture into the project folder as `name`; gives its bytes.
    std::string CopyFixture(const std::string& relative, const std::string& name) const {
        std::string bytes = Fixture(relative);
        WriteFileBytes(dir_ / name, bytes);
        return bytes;
    }
    // The lines of a text given as lines ended by CR LF.
    static std::vector<std::string> Lines(const std::string& text) { return SplitTextLines(text); }
    std::vector<std::string> FileLines(const std::string& name) const {
        std::vector<std::string> lines;
        EXPECT_TRUE(ReadSectionLines(PathOf(name), lines)) << name;
        return lines;
    }
    std::string FileBytes(const std::string& name) const { return ReadFileBytes(dir_ / name); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

    ScopedRecordingUi ui_;

private:
    std::filesystem::path dir_;
};

// The files with the extension (upper case) in the folders of the shared networks; empty
// when those are absent.
inline std::vector<std::filesystem::path> SharedNetworkFiles(const std::string& extension) {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    if (!std::filesystem::is_directory(NetworksDir(), ec)) return found;
    for (const auto& folder : std::filesystem::directory_iterator(NetworksDir(), ec))
        for (const auto& file : std::filesystem::directory_iterator(folder.path(), ec))
            if (file.path().extension() == "." + extension) found.push_back(file.path());
    std::sort(found.begin(), found.end());
    return found;
}

// Joins lines with CR LF after each, as the writers end them.
inline std::string CrLf(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

// Whether a number typed for a field comes back from the files as it was typed: its value
// narrowed to the field, written as the writers write a number (ShortNumberText) and read back.
// Text that is no number says nothing of it: true.
inline bool KeptAsTyped(ValueField field, std::string_view typed) {
    double v = 0, back = 0;
    if (!ReadTypedNumber(typed, v) || !std::isfinite(v)) return true;
    const std::string written = RangeOf(field).single ? ShortNumberText(float(v)) : ShortNumberText(v);
    return !ReadPointNumber(written, back) || back == v;
}

}  // namespace pelmo::test
