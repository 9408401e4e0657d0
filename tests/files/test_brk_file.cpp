// The reliability selection file: reading, writing with the sections' closable pipes, and
// the error paths of both.
#include <gtest/gtest.h>

#include "files/brk_file.h"
#include "files/project.h"
#include "files/section_test_util.h"
#include "model/name_index.h"
#include "model/object_model.h"
#include "model/sections.h"

namespace pelmo::test {
namespace {

class BrkFileTest : public SectionFileTest {
protected:
    void SetUp() override {
        SectionFileTest::SetUp();
        // A - B =V= C - D, and a pipe P4 between E and F that no closable pipe bounds.
        SetNetwork({"A", "B", "C", "D", "E", "F"}, {},
                   {{"P1", kLinkPipe, "A", "B"},
                    {"P2", kLinkPipe, "C", "D"},
                    {"P3", kLinkPipe, "D", "C"},
                    {"P4", kLinkPipe, "E", "F"},
                    {"V", kLinkClosablePipe, "B", "C"}});
        BuildNodeIndex();
        BuildLinkIndex();
        AppObject().Files().BRKfile = "NET.BRK";
    }
    void TearDown() override {
        Model.reset();
        SectionFileTest::TearDown();
    }
    static void SetItems(const std::vector<std::pair<std::string, bool>>& items) {
        ReliabilityItemCount = int32_t(items.size());
        ReliabilityItems.ReDim(0, ReliabilityItemCount);
        for (int32_t i = 1; i <= ReliabilityItemCount; ++i) {
            ReliabilityItems(i).Name = items[size_t(i - 1)].first;
            ReliabilityItems(i).IsSection = items[size_t(i - 1)].second;
        }
    }
    static std::vector<std::pair<std::string, bool>> Items() {
        std::vector<std::pair<std::string, bool>> out;
        for (int32_t i = 1; i <= ReliabilityItemCount; ++i)
            out.emplace_back(ReliabilityItems(i).Name.Trimmed(), ReliabilityItems(i).IsSection);
        return out;
    }
};

using ItemList = std::vector<std::pair<std::string, bool>>;

TEST_F(BrkFileTest, ReadsEntriesWithoutHeadAndPassesOverTheValvesOfASection) {
    CopyFixture("brk/nohead.brk", "NET.BRK");
    ASSERT_TRUE(ReadBrkFile()) << ui_.AllPrompts();
    // Names are found regardless of case and kept as written; the data end at [END].
    EXPECT_EQ(Items(), (ItemList{{"p1", false}, {"P3", true}}));
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
    // The sections were determined afresh.
    ASSERT_TRUE(Model);
    EXPECT_EQ(Model->Sections().GetSectionName("D"), "C");
}

// A line the reader does not know, a link listed twice, or a section while two links have one
// name (the sections cannot be laid out, and a save would lose their valves) is refused at
// its line: the file is not read whole, and a save keeps it.
TEST_F(BrkFileTest, ALineOfNoMeaningOrTwiceIsRefusedAtItsLine) {
    const std::string unknown =
        "The program does not know this line and passes it over; a save keeps the file as it is until what "
        "it holds is changed.";
    const std::string twice = "This link is on an earlier line of the list already.";
    const std::string notOfSection =
        "This closable pipe is not one of those of the section above, as the network lays it out.";
    const std::string head =
        "This head is not written as the program writes it (a bracket or a letter lost or added); a save "
        "keeps the file as it is until what it holds is changed.";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"PIPE P1", "PIPE P1 P2"}, unknown},
        {{"PIPE P1", "PIPE"}, unknown},
        {{"VALVE P2"}, unknown},
        {{"PIPE P1", "  V"}, unknown},  // a valve line after no section
        {{"PIPE P1", "SECTION p1"}, twice},
        // The closable pipes under a section are its own, once each: the save writes them anew.
        {{"SECTION P3", "  P1"}, notOfSection},
        {{"SECTION P3", "  V", "  v"}, twice},
        // The head and the end mark as the writer writes them, and nothing after the end.
        {{"[RELIABILTY"}, head},
        {{"PIPE P1", "[END"}, head},
        {{"PIPE P1", "[END]", "PIPE P2"},
         "This line stands after [END], where the data of the file end: it is not read."},
    };
    for (const auto& [lines, why] : cases) {
        SCOPED_TRACE(lines.back());
        ui_.Clear();
        WriteFileBytes(PathOf("NET.BRK"), CrLf(lines));
        EXPECT_FALSE(ReadBrkFile());
        ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
        EXPECT_EQ(ui_.messages[0].prompt, "Error in line " + std::to_string(lines.size()) +
                                              " of supply sustainability file NET.BRK:\r\n" + lines.back() +
                                              "\r\n" + why);
    }
    // Two links of one name: no section can be laid out.
    ui_.Clear();
    LinkNames(4) = "P3";
    BuildLinkIndex();
    WriteFileBytes(PathOf("NET.BRK"), CrLf({"PIPE P1", "SECTION P2", "  V"}));
    EXPECT_FALSE(ReadBrkFile());
    ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
    EXPECT_EQ(
        ui_.messages[0].prompt,
        "Error in line 2 of supply sustainability file NET.BRK:\r\nSECTION P2\r\nThe sections cannot be "
        "laid out while two links of the network have one name; the file is kept as it is.");
}

TEST_F(BrkFileTest, ANameThatIsNoLinkStopsTheReading) {
    CopyFixture("brk/badname.brk", "NET.BRK");
    EXPECT_FALSE(ReadBrkFile());
    EXPECT_EQ(Items(), (ItemList{{"P1", false}, {"P2", true}}));
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt,
              "Error in line 4 of supply sustainability file NET.BRK:\r\nPIPE GHOST\r\nThis link is not in "
              "the network.");
    EXPECT_EQ(ui_.messages[0].style, vbExclamation);
    EXPECT_EQ(ui_.statusText, "Add...");
    EXPECT_FALSE(Model);  // the sections were not determined
}

TEST_F(BrkFileTest, AnUnreadableFileIsReportedNamingItAndTheLine) {
    struct Case {
        const char* name;
        std::string bytes;  // none: the file is missing
        std::string message;
    };
    const Case cases[] = {
        {"MISSING.BRK", "", "The file cannot be read: MISSING.BRK\r\nFile not found"},
        {"NUL.BRK", "PIPE  P1\r\nPIPE  P2" + std::string(1, '\0') + "\r\n",
         "Error in line 2 of supply sustainability file NUL.BRK:\r\nPIPE  P2 \r\nThe line holds a zero "
         "byte."},
        {"LONG.BRK", "; " + std::string(40000, '=') + "\r\n",
         // The line quoted by its first 80 characters, and "…".
         "Error in line 1 of supply sustainability file LONG.BRK:\r\n; " + std::string(78, '=') +
             "\x85\r\nThe line is longer than 32768 characters."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui_.Clear();
        if (!c.bytes.empty()) WriteFileBytes(PathOf(c.name), c.bytes);
        AppObject().Files().BRKfile = c.name;
        EXPECT_FALSE(ReadBrkFile());
        ASSERT_EQ(ui_.messages.size(), 1u);
        EXPECT_EQ(ui_.messages[0].prompt, c.message);
        EXPECT_EQ(ui_.messages[0].style, vbExclamation);
    }
}

TEST_F(BrkFileTest, WritesSectionsWithTheirClosablePipesAndReadsThemBack) {
    DetermineSections();
    SetItems({{"P1", false}, {"p2", true}, {"P4", true}});
    WriteFileBytes(PathOf("NET.BRK"), "old");
    ASSERT_TRUE(WriteBrkFile());
    const std::string rule = ";" + std::string(72, '=');
    EXPECT_EQ(FileBytes("NET.BRK"), CrLf({"; File with selected pipes for failure", "", "[RELIABILTY]", rule,
                                          "; Format:", ";    PIPE pipe name (of single pipe)",
                                          ";    SECTION pipe name (within a section)", rule, "PIPE  P1",
                                          "SECTION  p2", "  V", "SECTION  P4", "", "[END]"}));
    EXPECT_EQ(FileBytes("BRK.BAK"), "old");
    EXPECT_FALSE(Exists("~TMP.BRK"));
    // P4's section has no closable pipe around it.
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt, "The section containing the following pipe can not be isolated: P4");

    ReliabilityItems.ReDim(0, 0);
    ASSERT_TRUE(ReadBrkFile());
    EXPECT_EQ(Items(), (ItemList{{"P1", false}, {"p2", true}, {"P4", true}}));
}

TEST_F(BrkFileTest, WithoutSectionsOrWithAStaleModelTheEntriesAreStillWritten) {
    SetItems({{"P1", true}, {"P2", true}});
    ASSERT_TRUE(WriteBrkFile());
    ASSERT_EQ(ui_.messages.size(), 2u);  // once per section entry
    EXPECT_EQ(ui_.messages[0].prompt,
              "This model contains no sections. Therefor, there are no valves mentioned in  BRK file.");
    auto lines = FileLines("NET.BRK");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 8, lines.end()),
              (std::vector<std::string>{"SECTION  P1", "SECTION  P2", "", "[END]"}));

    // A pipe added after the sections were determined.
    ui_.Clear();
    DetermineSections();
    SetItems({{"NEWPIPE", true}, {"P1", true}});
    ASSERT_TRUE(WriteBrkFile());
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
    lines = FileLines("NET.BRK");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 8, lines.end()),
              (std::vector<std::string>{"SECTION  NEWPIPE", "SECTION  P1", "  V", "", "[END]"}));
}

TEST_F(BrkFileTest, AFailedSaveKeepsThePreviousFile) {
    WriteFileBytes(PathOf("NET.BRK"), "old");
    AppObject().Files().SetPath(PathOf("no-such-folder"));
    SetItems({{"P1", false}});
    EXPECT_FALSE(WriteBrkFile());
    EXPECT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(FileBytes("NET.BRK"), "old");
}

TEST_F(BrkFileTest, TheProjectOpensTheFileWithOrWithoutHooks) {
    CopyFixture("brk/nohead.brk", "NET.BRK");
    Hooks().readBrkFile = nullptr;
    Hooks().writeBrkFile = nullptr;
    ASSERT_TRUE(OpenBrkFile()) << ui_.AllPrompts();
    EXPECT_TRUE(BrkFileLoaded);
    EXPECT_EQ(Items(), (ItemList{{"p1", false}, {"P3", true}}));

    InstallBrkFileHooks();
    ReliabilityItemCount = 0;
    ASSERT_TRUE(Hooks().readBrkFile());
    EXPECT_EQ(ReliabilityItemCount, 2);
    ASSERT_TRUE(Hooks().writeBrkFile("~TMP.BRK"));
    EXPECT_TRUE(Exists("BRK.BAK"));
    Hooks().readBrkFile = nullptr;
    Hooks().writeBrkFile = nullptr;
}

}  // namespace
}  // namespace pelmo::test
