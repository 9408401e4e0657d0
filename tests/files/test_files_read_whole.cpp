// A file is read whole, or told and kept whole: each fault of a user's files is told once at
// the open, naming the file, the line and the real cause; the project opens; a save keeps
// every file byte for byte while the data read is as read; changed, the save names what the
// file would lose or what becomes what before it replaces anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "calc/results_engine_util.h"
#include "files/project.h"
#include "files/section_test_util.h"
#include "files/town_variants.h"
#include "model/consistency.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "resources/string_table.h"
#include "support/open_project.h"

namespace fs = std::filesystem;

namespace pelmo::test {
namespace {

// Every file of the folder by name: its bytes, or what it is when it is no regular file.
std::map<std::string, std::string> Folder(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        const fs::file_status st = fs::symlink_status(e.path());
        const std::string name = e.path().filename().string();
        if (fs::is_symlink(st))
            files[name] = "link to " + fs::read_symlink(e.path()).string();
        else if (fs::is_regular_file(st))
            files[name] = ReadFileBytes(e.path());
        else
            files[name] = "no regular file";
    }
    return files;
}

class ReadWholeTest : public SectionFileTest {
protected:
    bool Open(const fs::path& folder) {
        ResetModelState();
        ui_.Clear();
        ui_.msgBoxAnswers.assign(20, vbYes);
        const bool opened = OpenProjectFile((folder / "TOWN.PRO").string());
        // A device under a name is a link out of the folder, told apart first (the link sweep
        // of test_stored_names.cpp judges that); the fault of its contents is what is judged here.
        std::erase_if(ui_.messages, [](const auto& m) { return m.prompt.rfind(Str(2796), 0) == 0; });
        return opened;
    }
};

TEST_F(ReadWholeTest, EachFaultIsToldOnceAtItsLineAndEverySaveKeepsTheFiles) {
    for (const RegionalSymbols& symbols : BothDecimalSymbols()) {
        ScopedRegional regional(symbols);
        for (const TownVariant& v : TownVariants()) {
            SCOPED_TRACE(std::string(v.what) + " under \"" + symbols.decimal + "\"");
            const fs::path folder = CopySample("whole");
            v.make(folder);
            const std::map<std::string, std::string> before = Folder(folder);
            ASSERT_TRUE(Open(folder)) << ui_.AllPrompts();
            // The fault, first and told once (a node named twice leaves the node it stood for
            // out too: its first pipe names it once more, as what the file lacks).
            ASSERT_FALSE(ui_.messages.empty());
            const std::string& told = ui_.messages[0].prompt;
            EXPECT_NE(told.find(v.told), std::string::npos) << told;
            if (v.line > 0) {
                EXPECT_EQ(told.rfind("Error in line " + std::to_string(v.line) + " of ", 0), 0u) << told;
                EXPECT_NE(told.find(std::string(v.file) + ":\r\n"), std::string::npos) << told;
            }
            EXPECT_EQ(ui_.messages.size(), std::string(v.what) == "node named twice" ? 2u : 1u)
                << ui_.AllPrompts();
            EXPECT_EQ(CheckModelConsistency(), std::vector<std::string>{});

            ui_.Clear();
            ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
            ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
            const std::map<std::string, std::string> after = Folder(folder);
            for (const auto& [name, bytes] : before) {
                ASSERT_TRUE(after.count(name)) << name;
                // An empty file has nothing to keep: the save gives it its headings, no data.
                if (bytes.empty()) continue;
                EXPECT_EQ(after.at(name), bytes) << name;
            }
        }
    }
}

// A network file read in part, then changed: the save's question names what a save would
// leave out or make of the values no field takes; No keeps the file as it is.
TEST_F(ReadWholeTest, AChangedNetworkReadInPartAsksNamingWhatBecomesWhat) {
    const std::pair<const char*, const char*> cases[] = {
        {"node named twice", "TOWN.BAS: line 8: Node J01 is left out; line 67: Pipe P01 is left out;"},
        {"a level beyond a Single", "TOWN.BAS: line 64: 1e39 becomes 0\r\n"},
        {"a pattern number below a Single's smallest", "TOWN.BAS: line 57: 1E-46 becomes 0\r\n"},
        {"a demand line missing", "TOWN.BAS: line 14: J05 1 becomes J05 0\r\n"},
        {"a stray head among the consumption lines", "TOWN.BAS: line 15: the line is left out\r\n"},
    };
    for (const auto& [what, question] : cases) {
        SCOPED_TRACE(what);
        const fs::path folder = CopySample("changed");
        for (const TownVariant& v : TownVariants())
            if (std::string(v.what) == what) v.make(folder);
        const std::string bas = ReadFileBytes(folder / "TOWN.BAS");
        ASSERT_TRUE(Open(folder));
        TitleLines(3) = "changed";
        ProjectModified = true;
        ui_.Clear();
        ui_.msgBoxAnswers = {vbNo};
        ASSERT_TRUE(SaveProject());
        // The question, then (once) the files kept as they are.
        ASSERT_GE(ui_.messages.size(), 1u) << ui_.AllPrompts();
        EXPECT_NE(ui_.messages[0].prompt.find("\r\n   " + std::string(question)), std::string::npos)
            << ui_.messages[0].prompt;
        EXPECT_EQ(ReadFileBytes(folder / "TOWN.BAS"), bas);
        EXPECT_TRUE(ProjectModified);
    }
}

// Whatever fault the open met, each file the save's question names as not read whole is one
// the open told of, or one laid out on a network read in part, named with the file read in part.
TEST_F(ReadWholeTest, EveryFileTheSaveNamesNotReadWholeWasToldAtTheOpen) {
    int asked = 0;
    for (const TownVariant& v : TownVariants()) {
        SCOPED_TRACE(v.what);
        const fs::path folder = CopySample("named");
        v.make(folder);
        ASSERT_TRUE(Open(folder)) << ui_.AllPrompts();
        const std::string opened = ui_.AllPrompts();
        // A node moved: the network's files are written from what was read.
        TitleLines(3) = "changed";
        NodeX(1) += 1;
        ProjectModified = true;
        ui_.Clear();
        ui_.msgBoxAnswers = {vbNo};
        ASSERT_TRUE(SaveProject());
        if (ui_.messages.empty() || ui_.messages[0].prompt.find("were not read whole") == std::string::npos) continue;
        ++asked;
        const std::string& question = ui_.messages[0].prompt;
        // Each file's line: "\r\n   NAME: why" (or the name alone, of a file kept as it is).
        for (std::size_t at = question.find("\r\n   "); at != std::string::npos;
             at = question.find("\r\n   ", at + 1)) {
            const std::string line = question.substr(at + 5, question.find("\r\n", at + 5) - at - 5);
            const std::size_t colon = line.find(": ");
            const std::string name = line.substr(0, colon);
            const std::string why = colon == std::string::npos ? "" : line.substr(colon + 2);
            if (opened.find(name) != std::string::npos) continue;
            EXPECT_NE(why.find("read only in part from TOWN.BAS"), std::string::npos)
                << name << " is named by the save but was not told at the open:\n" << question << "\nopen:\n" << opened;
            EXPECT_NE(opened.find("TOWN.BAS"), std::string::npos) << opened;
        }
    }
    EXPECT_GT(asked, 5);
}

// The coordinates file's places of nodes the network lacks -- one of no node of the basic data
// file, one of a node its read left out -- are kept by a save of a changed network, every time;
// a node given such a name later is written at its own place, once.
TEST_F(ReadWholeTest, APlaceForANodeTheNetworkLacksIsKeptBySaves) {
    const std::string zz9 = "ZZ9              1700            2600            3";
    const std::string j02 = "J02              1100            2000            12.5";
    const fs::path folder = CopySample("places");
    ReplaceIn(folder, "TOWN.XY", "TOWER            1500", zz9 + "\r\nTOWER            1500");
    const std::string bas = ReadFileBytes(folder / "TOWN.BAS");
    ReplaceIn(folder, "TOWN.BAS", "J02  1 ; ", "J01  1 ; ");  // J02 left out
    ASSERT_TRUE(Open(folder)) << ui_.AllPrompts();
    EXPECT_EQ(ui_.AllPrompts().find("TOWN.XY"), std::string::npos) << ui_.AllPrompts();
    for (int save = 0; save < 2; ++save) {
        NodeX(1) += 1;
        ProjectModified = true;
        ui_.Clear();
        ui_.msgBoxAnswers.assign(5, vbYes);
        ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
        const std::string xy = ReadFileBytes(folder / "TOWN.XY");
        EXPECT_NE(xy.find(zz9 + "\r\n"), std::string::npos) << xy;
        EXPECT_NE(xy.find(j02), std::string::npos) << xy;
        ASSERT_TRUE(Open(folder)) << ui_.AllPrompts();
    }
    // J02 back in the basic data file: its place is its node's, written once where it stood.
    WriteFileBytes(folder / "TOWN.BAS", bas);
    ASSERT_TRUE(Open(folder)) << ui_.AllPrompts();
    EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
    NodeX(1) -= 2;
    ProjectModified = true;
    ui_.Clear();
    ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
    const std::string xy = ReadFileBytes(folder / "TOWN.XY");
    const std::size_t first = xy.find(j02);
    ASSERT_NE(first, std::string::npos) << xy;
    EXPECT_EQ(xy.find("J02 ", first + 1), std::string::npos) << xy;
    EXPECT_NE(xy.find(zz9 + "\r\nTOWER "), std::string::npos) << xy;
    // A new project keeps nothing of the places of the one before.
    ResetModelState();
    EXPECT_TRUE(XyKeptPlaceLines.empty());
}

// The stray head and the missing demand line are told once; every junction after them is read.
TEST_F(ReadWholeTest, AStrayHeadOrAMissingDemandLineLeavesTheRestOfTheJunctionsRead) {
    for (const char* what : {"a stray head among the consumption lines", "a demand line missing"}) {
        SCOPED_TRACE(what);
        const fs::path folder = CopySample("junctions");
        for (const TownVariant& v : TownVariants())
            if (std::string(v.what) == what) v.make(folder);
        ASSERT_TRUE(Open(folder));
        EXPECT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
        EXPECT_EQ(JunctionCount, 27);
        EXPECT_EQ(LinkCount, 44);
        const int32_t j06 = FindNodeIndex("J06");
        ASSERT_GT(j06, 0);
        EXPECT_EQ(NodeDemandCounts(j06), 1);
        EXPECT_FLOAT_EQ(NodeDemands(1, j06).AvgDemand, 0.75f);
    }
}

// A basic-data or coordinates file that is a folder: the project does not open, as without
// the file, and says so.
TEST_F(ReadWholeTest, ANetworkFileThatIsAFolderIsToldAndTheProjectDoesNotOpen) {
    const std::pair<const char*, const char*> cases[] = {{"TOWN.BAS", "Basic data file not present"},
                                                         {"TOWN.XY", "Coordinates file is missing."}};
    for (const auto& [name, first] : cases) {
        SCOPED_TRACE(name);
        const fs::path folder = CopySample("folder");
        fs::remove(folder / name);
        fs::create_directory(folder / name);
        EXPECT_FALSE(Open(folder));
        ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
        EXPECT_EQ(ui_.messages[0].prompt,
                  std::string(first) + "\r\n" + name +
                      " is not a regular file (it is a folder, a device or a pipe).\r\n"
                      "The project cannot be opened without it.");
        EXPECT_EQ(AppObject().Status, 0);
    }
}

}  // namespace
}  // namespace pelmo::test
