// Every word of a file is read whole or told. A rule or a pressure line naming a link or node
// the network lacks (a name misspelt, a pump renamed in the basic data, "GLOBL" for GLOBAL) is
// told at the open with its file and line; the project opens and every save keeps the files
// byte for byte; the engine refuses the same lines, naming the file and the line. The engine settings file
// reads with a byte-order mark or lone CR line ends as the section files do.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "calc/results_engine_util.h"
#include "engine/run.h"
#include "engine/settings.h"
#include "files/project.h"
#include "files/section_test_util.h"
#include "model/model_state.h"
#include "support/open_project.h"

namespace fs = std::filesystem;

namespace pelmo::test {
namespace {

std::map<std::string, std::string> FolderBytes(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        if (e.is_regular_file()) files[e.path().filename().string()] = ReadFileBytes(e.path());
    return files;
}

void Replace(const fs::path& folder, const char* name, const std::string& from, const std::string& to) {
    std::string bytes = ReadFileBytes(folder / name);
    const std::size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << name << ": " << from;
    bytes.replace(at, from.size(), to);
    WriteFileBytes(folder / name, bytes);
}

int RunTown(const fs::path& folder, std::string* report) {
    const int status = qorsim::RunProgram({"qorsim", (folder / "TOWN.PRO").string(), "$", "$$"});
    *report = ReadFileBytes(folder / "$");
    return status;
}

class WordsWholeTest : public SectionFileTest {
protected:
    bool Open(const fs::path& folder) {
        ResetModelState();
        ui_.Clear();
        ui_.msgBoxAnswers.assign(20, vbYes);
        return OpenProjectFile((folder / "TOWN.PRO").string());
    }
    // Opened, then saved twice: every file as it was.
    void ExpectEverySaveKeepsTheFiles(const fs::path& folder,
                                      const std::map<std::string, std::string>& before) {
        ui_.Clear();
        ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
        ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
        const std::map<std::string, std::string> after = FolderBytes(folder);
        for (const auto& [name, bytes] : before) {
            ASSERT_TRUE(after.count(name)) << name;
            EXPECT_EQ(after.at(name), bytes) << name;
        }
    }
};

struct NamedElementCase {
    const char* what;
    const char* file;
    const char* from;
    const char* to;
    std::vector<int> lines;  // the controls file's lines told
};

const NamedElementCase kNamedElementCases[] = {
    {"a time rule naming a link the network lacks",
     "TOWN.STF",
     "LINK P12 OPEN AT TIME",
     "LINK P99 OPEN AT TIME",
     {32}},
    {"a condition naming a node the network lacks",
     "TOWN.STF",
     "CLOSED IF NODE TOWER ABOVE  5.5 ",
     "CLOSED IF NODE TOWR ABOVE  5.5  ",  // the save's own layout kept
     {30}},
    {"the pump of two rules renamed in the basic data",
     "TOWN.BAS",
     "PUMP1 RIVER J01",
     "PUMP9 RIVER J01",
     {30, 31}},
    {"a pressure line naming a node the network lacks",
     "TOWN.STF",
     "GLOBAL  0  ;\r\n",
     "GLOBAL  0  ;\r\nJ99    20  ; a node to come\r\n",
     {40}},
};

TEST_F(WordsWholeTest, ARuleOrPressureLineNamingAnElementTheNetworkLacksIsToldAndKept) {
    for (const NamedElementCase& c : kNamedElementCases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = CopySample("named");
        Replace(folder, c.file, c.from, c.to);
        const std::map<std::string, std::string> before = FolderBytes(folder);
        const std::vector<std::string> stf = SplitTextLines(before.at("TOWN.STF"));
        ASSERT_TRUE(Open(folder)) << ui_.AllPrompts();
        EXPECT_EQ(AppObject().Status, 1);
        ASSERT_EQ(ui_.messages.size(), 1u) << ui_.AllPrompts();
        const std::string& told = ui_.messages[0].prompt;
        EXPECT_EQ(
            told.rfind("Lines of the controls file name links or nodes that are not in the network; they "
                       "are kept as they stand:\r\nTOWN.STF:",
                       0),
            0u)
            << told;
        for (int line : c.lines)
            EXPECT_NE(told.find("\r\nLine " + std::to_string(line) + ": " + stf[std::size_t(line - 1)]),
                      std::string::npos)
                << told;
        ExpectEverySaveKeepsTheFiles(folder, before);
    }
    // The engine (run in this process, after every open: a run leaves the workbench's model as
    // it found none) refuses each run, naming the file and the first line.
    for (const NamedElementCase& c : kNamedElementCases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = CopySample("named-engine");
        Replace(folder, c.file, c.from, c.to);
        std::string report;
        EXPECT_NE(RunTown(folder, &report), qorsim::kRunOk) << report;
        EXPECT_NE(report.find("*** ERROR TOWN.STF line " + std::to_string(c.lines[0]) + ": "),
                  std::string::npos)
            << report;
    }
}

// The engine settings file with a byte-order mark, or with lone CR line ends: read as every
// section file is, and the run goes on.
TEST_F(WordsWholeTest, TheEngineSettingsReadWithAByteOrderMarkOrLoneCrLineEnds) {
    const std::string original = ReadFileBytes(CopySample("ini") / "QORSIM.INI");
    std::string crOnly = original;
    for (std::size_t at = crOnly.find("\r\n"); at != std::string::npos; at = crOnly.find("\r\n", at + 1))
        crOnly.erase(at + 1, 1);
    const std::pair<const char*, std::string> cases[] = {
        {"a byte-order mark", "\xEF\xBB\xBF" + original},
        {"lone CR line ends", crOnly},
        {"LF line ends",
         [&] {
             std::string lf = original;
             for (std::size_t at = lf.find('\r'); at != std::string::npos; at = lf.find('\r', at))
                 lf.erase(at, 1);
             return lf;
         }()},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        qorsim::EngineSettings read;
        std::string why;
        EXPECT_TRUE(qorsim::ReadEngineSettings(bytes, &read, &why)) << why;
        EXPECT_EQ(read.stop, 24 * 3600);
        EXPECT_EQ(read.report_step, 3600);
        const fs::path folder = CopySample("ini");
        WriteFileBytes(folder / "QORSIM.INI", bytes);
        std::string report;
        EXPECT_EQ(RunTown(folder, &report), qorsim::kRunOk) << report;
    }
}

}  // namespace
}  // namespace pelmo::test
