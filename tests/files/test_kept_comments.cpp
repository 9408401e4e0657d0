// A comment line a hand added to a file the program writes anew from its data: every save puts
// it back after the line it followed, through the real open and save of the sample; a save in
// the other language does not take the writer's own comments of before for a hand's; the
// comments of a section no longer written, or after a line no longer there, stay near.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "calc/engine_settings.h"
#include "files/kept_comments.h"
#include "files/section_test_util.h"
#include "files/sweep_run.h"

namespace fs = std::filesystem;

namespace pelmo::test {
namespace {

constexpr const char* kHand = "; kept by hand";

// The text with `line` inserted after the first line that begins with `after` (its blanks
// run together); "" when no line does.
std::string InsertedAfter(const std::string& text, const std::string& after, const std::string& line) {
    std::string out;
    bool done = false;
    const std::string end = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    for (const std::string& l : SplitTextLines(text)) {
        out += l + end;
        std::string folded;
        for (const char c : l)
            if (c != ' ' || (!folded.empty() && folded.back() != ' ')) folded += c;
        if (!done && folded.rfind(after, 0) == 0) {
            out += line + end;
            done = true;
        }
    }
    return done ? out : "";
}

// The line after the first that begins with `after` in the text ("" when none).
std::string LineAfter(const std::string& text, const std::string& after) {
    const std::vector<std::string> lines = SplitTextLines(text);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        std::string folded;
        for (const char c : lines[i])
            if (c != ' ' || (!folded.empty() && folded.back() != ' ')) folded += c;
        if (folded.rfind(after, 0) == 0) return lines[i + 1];
    }
    return "";
}

struct KeptCase {
    const char* file;
    const char* after;  // the line the comment follows, by its start (blanks run together)
};

class KeptCommentLines : public SectionFileTest, public ::testing::WithParamInterface<KeptCase> {};

// Each kind of file the save writes from its data: between a junction's lines, in a list, after
// the writer's comment block, after the end mark.
const KeptCase kCases[] = {
    {"TOWN.BAS", "J13 1 ; town square"},
    {"TOWN.BAS", "P01 "},
    {"TOWN.XY", "J05 "},
    {"TOWN.PXY", "BOUNDARY 1650 2550"},
    {"TOWN.PAT", "002 2 2 2 2 2 2"},
    {"TOWN.PAT", ";========"},
    {"TOWN.PHF", "1 QH"},
    {"TOWN.STF", "LINK P12 OPEN"},
    {"TOWN.WQI", "GLOBAL WALL"},
    {"TOWN.BRK", "PIPE P41"},
    {"TOWN.CON", "[END]"},
};

TEST_P(KeptCommentLines, EverySaveKeepsItAfterTheLineItFollowed) {
    const KeptCase& c = GetParam();
    SweepSettingsHooks hooks;
    SweepProject project = TownProject();
    const SweepFolder work;
    // The sample as the save writes it (its comment blocks in this language).
    WriteSweepFolder(work.Path(), project);
    const SweepOutcome first = OpenAndSaveTwice(work.Path(), project.proFile, ui_);
    ASSERT_TRUE(first.told.empty() && first.atSave.empty()) << Shown(first.told) << Shown(first.atSave);
    for (const auto& [name, bytes] : first.after)
        if (project.files.count(name)) project.files[name] = bytes;

    const std::string changed = InsertedAfter(project.files.at(c.file), c.after, kHand);
    ASSERT_FALSE(changed.empty()) << c.file << " has no line " << c.after;
    WriteSweepFolder(work.Path(), project, c.file, changed);
    const SweepOutcome o = OpenAndSaveTwice(work.Path(), project.proFile, ui_);
    EXPECT_TRUE(o.told.empty() && o.atSave.empty()) << Shown(o.told) << Shown(o.atSave);
    // Twice saved, once there, where it stood: the file as it was with the comment.
    EXPECT_EQ(o.after.at(c.file), changed);
    EXPECT_EQ(LineAfter(o.after.at(c.file), c.after), kHand);
}

INSTANTIATE_TEST_SUITE_P(Town, KeptCommentLines, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KeptCase>& info) {
                             std::string name = info.param.file;
                             name = name.substr(name.find('.') + 1) + "_" + std::to_string(info.index);
                             return name;
                         });

// QORSIM.INI as the calculation dialog's OK writes it over the file it read.
TEST_F(KeptCommentLines, TheEngineSettingsKeepItAfterTheLineItFollowed) {
    const std::string ini = ReadFileBytes(SweepSampleFolder() / "QORSIM.INI");
    for (const char* after : {"TRIALS", ";Normal calculation", "SEGMENTS"}) {
        const std::string changed = InsertedAfter(ini, after, kHand);
        ASSERT_FALSE(changed.empty()) << after;
        const SweepOutcome o = ReadIniAsTheDialog(changed, ui_);
        EXPECT_TRUE(o.told.empty() && o.atSave.empty()) << Shown(o.told) << Shown(o.atSave);
        EXPECT_EQ(LineAfter(o.after.at("QORSIM.INI"), after), kHand) << after;
        // Written again over what it wrote: once.
        const SweepOutcome again = ReadIniAsTheDialog(o.after.at("QORSIM.INI"), ui_);
        EXPECT_EQ(again.after.at("QORSIM.INI"), o.after.at("QORSIM.INI")) << after;
    }
}

// A project saved in one language and saved again in the other: the writer's comment blocks of
// the first are its own, not a hand's, and give way to those of the second.
TEST_F(KeptCommentLines, TheWritersOwnCommentsOfTheOtherLanguageAreNotKept) {
    SweepSettingsHooks hooks;
    const SweepProject project = TownProject();
    const SweepFolder work;
    LanguageOffset = 3000;
    WriteSweepFolder(work.Path(), project);
    const SweepOutcome english = OpenAndSaveTwice(work.Path(), project.proFile, ui_);
    LanguageOffset = 0;
    WriteSweepFolder(work.Path(), project);
    const SweepOutcome dutch = OpenAndSaveTwice(work.Path(), project.proFile, ui_);
    SweepProject saved = project;
    for (const auto& [name, bytes] : dutch.after)
        if (saved.files.count(name)) saved.files[name] = bytes;
    LanguageOffset = 3000;
    WriteSweepFolder(work.Path(), saved);
    const SweepOutcome back = OpenAndSaveTwice(work.Path(), project.proFile, ui_);
    for (const auto& [name, bytes] : project.files) {
        if (name == "QORSIM.INI") continue;
        EXPECT_EQ(back.after.at(name), english.after.at(name)) << name;
    }
    EXPECT_NE(dutch.after.at("TOWN.STF"), english.after.at("TOWN.STF"));
}

// Where the line or section a comment followed is no longer written.
struct PlacedCase {
    const char* what;
    const char* read;
    const char* written;
    const char* expected;
};

class KeptCommentPlaces : public ::testing::TestWithParam<PlacedCase> {};

TEST_P(KeptCommentPlaces, ItStaysNearWhereItStood) {
    const PlacedCase& c = GetParam();
    const KeptComments kept = CommentLinesKept(std::string_view(c.read), {c.written});
    EXPECT_EQ(WithKeptComments(kept, c.written), c.expected) << c.what;
}

const PlacedCase kPlaces[] = {
    {"after the line it followed, found by its first word where lines came before it",
     "[A]\nX 1\n; hand\nY 2\n", "[A]\nW 0\nX 1\nY 2\n", "[A]\nW 0\nX 1\n; hand\nY 2\n"},
    {"the line gone: after the data line at its place", "[A]\nX 1\nY 2\n; hand\nZ 3\n", "[A]\nX 1\nZ 3\n",
     "[A]\nX 1\nZ 3\n; hand\n"},
    {"the section gone: after the section before it", "[A]\nX 1\n\n[B]\nY 2\n; hand\n\n[END]\n",
     "[A]\nX 1\n\n[END]\n", "[A]\nX 1\n; hand\n\n[END]\n"},
    {"after the writer's comment it followed", "[A]\n; own\n; hand\nX 1\n", "[A]\n; own\nX 1\n",
     "[A]\n; own\n; hand\nX 1\n"},
    {"before the first head, in order", "; own\n; one\n; two\n[A]\n", "; own\n[A]\n", "; own\n; one\n; two\n[A]\n"},
    {"a comment the writer writes once, given twice: the second kept", "[A]\n; own\nX 1\n; own\n",
     "[A]\n; own\nX 1\n", "[A]\n; own\nX 1\n; own\n"},
    {"the file's line ends", "[A]\r\nX 1\r\n; hand\r\n", "[A]\r\nX 1\r\n", "[A]\r\nX 1\r\n; hand\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Places, KeptCommentPlaces, ::testing::ValuesIn(kPlaces));

}  // namespace
}  // namespace pelmo::test
