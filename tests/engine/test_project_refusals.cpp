// What the workbench's readers refuse, the engine refuses too, saying where: it reads a project
// through the same readers, so a level it cannot calculate with, a name given twice or a file
// with a zero byte ends the run with the line named, never with a result of infinities.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "calc/results_engine_util.h"
#include "engine/model_input.h"
#include "engine/report.h"
#include "engine/run.h"
#include "platform/fs.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace qorsim {
namespace {

// The sample's file `name` with `from` replaced by `to` (the first time it stands there).
void Replace(const fs::path& dir, const std::string& name, const std::string& from, const std::string& to) {
    std::string text = pelmo::test::ReadFileBytes(dir / name);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    pelmo::test::WriteFileBytes(dir / name, text);
}

std::string Joined(const Report& report) {
    std::string all;
    for (const std::string& line : report.Body()) all += line + "\n";
    return all;
}

TEST(ProjectRefusals, TheEngineStopsAtWhatTheReadersRefuse) {
    struct Case {
        const char* file;
        std::string from, to;
        std::string expected;  // in the report
    };
    const Case cases[] = {
        {"TOWN.XY", "TOWER ", "TOWER 1 1 3.4E38 ;",
         "The ground level (m) of the line lies outside what the calculation takes. Type a number from "
         "-100000 to 100000."},
        {"TOWN.XY", "J01 ", "J01 1 1 1E308 ;", "The ground level (m) of the line lies outside"},
        {"TOWN.PAT", "[PATTERNS]", std::string("[PATTERNS]\r\n;") + '\0', "TOWN.PAT: line "},
        {"TOWN.BAS", "[TANKS]", "J01 0\r\n[TANKS]", "Node J01 is in the basic data file already"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const fs::path dir = pelmo::test::CopySample("refused");
        ASSERT_FALSE(dir.empty());
        Replace(dir, c.file, c.from, c.to);
        ProjectInput in;
        Report report;
        EXPECT_FALSE(ReadProject((dir / "TOWN.PRO").string(), &in, &report));
        EXPECT_GT(report.Errors(), 0);
        EXPECT_NE(Joined(report).find(c.expected), std::string::npos) << Joined(report);
    }
}

// What the engine tells of the coordinates file, or of its polylines file, stands under that
// file's name, not the basic-data file's that reads them: a bad line, a node it lacks, an
// empty file; a file the project names but the folder lacks is named. A link's end node
// that no file holds stays a fault of the basic-data file's line.
TEST(ProjectRefusals, MessagesAboutTheCoordinatesFileNameIt) {
    struct Case {
        const char* file;
        std::string from, to;
        std::string expected;  // a line of the report
    };
    const Case cases[] = {
        {"TOWN.XY", "J05 ", "J05 abc 12 3 ;",
         "*** ERROR TOWN.XY: Error in line 9 of coordinates file TOWN.XY:"},
        {"TOWN.XY", "J05 ", ";J05 ", "*** ERROR TOWN.XY: Node J05 cannot be found in coordinates file"},
        // No coordinates at all: said once, not once for every node.
        {"TOWN.XY", "[COORDINATES]", "[END]",
         "*** ERROR TOWN.XY: The coordinates file TOWN.XY holds no coordinates: no node can be placed on the "
         "map."},
        {"TOWN.PRO", "TOWN.XY", "GONE.XY", "*** ERROR TOWN.PRO names GONE.XY, which is not in the folder "},
        {"TOWN.PXY", "BOUNDARY ", "BOUNDARY abc 1 ;",
         "*** WARNING TOWN.PXY: Error in line 5 of coordinates file TOWN.PXY:"},
        {"TOWN.BAS", "P01 J01 J02", "P01 J01 J99",
         "*** ERROR TOWN.BAS: Node J99 connected to pipe P01 is not in the basic data file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const fs::path dir = pelmo::test::CopySample("xymessages");
        ASSERT_FALSE(dir.empty());
        Replace(dir, c.file, c.from, c.to);
        ProjectInput in;
        Report report;
        ReadProject((dir / "TOWN.PRO").string(), &in, &report);
        EXPECT_NE(Joined(report).find(c.expected), std::string::npos) << Joined(report);
        EXPECT_EQ(Joined(report).find("TOWN.BAS: Error in line"), std::string::npos) << Joined(report);
    }
}

// A line the workbench tells at the open stops the engine's run, the report naming the file and
// the line: a project file's line naming no file the run can use, a status line of [INITIAL]
// that sets no link. What the readers take but the run cannot (a tank's levels out of order, a
// pump curve whose head rises with its flow) is refused naming the line it was read from.
TEST(ProjectRefusals, TheRunStopsAtTheLineTheWorkbenchTells) {
    struct Case {
        const char* file;
        std::string from, to;
        std::vector<std::string> expected;  // each in the report
    };
    const Case cases[] = {
        {"TOWN.PRO", "TOWN.PAT", "TOWN.PATT",
         {"*** ERROR TOWN.PRO: TOWN.PRO names files that cannot be used:",
          "    line 3: TOWN.PATT is no section file: its extension is none of"}},
        {"TOWN.PRO", "TOWN.BAS\r\n", "TOWN.BAS\r\nZQX WVK\r\n",
         {"*** ERROR TOWN.PRO: TOWN.PRO names files that cannot be used:",
          "    line 3: ZQX WVK is no section file"}},
        {"TOWN.PRO", "TOWN.WQI", "TOWN.W\x81" "2FQI",
         {"*** ERROR TOWN.PRO: TOWN.PRO names files that cannot be used:",
          "    line 5: TOWN.W<2F>QI cannot name a file of the project folder"}},
        {"TOWN.PRO", "TOWN.CON", "GONE.CON",
         {"*** ERROR TOWN.PRO: TOWN.PRO names files that cannot be used:", "    line 9: GONE.CON is not in the folder"}},
        {"TOWN.STF", "P23  CLOSED", "P99  CLOSED",
         {"*** ERROR TOWN.STF line 11: P99  CLOSED: link P99 is not in the network"}},
        {"TOWN.STF", "P23  CLOSED", "P23 P01 CLOSED",
         {"*** ERROR TOWN.STF line 11: P23 P01 CLOSED: link P23 does not come before link P01 in the network"}},
        {"TOWN.BAS", "TOWER             48  45.5  51", "TOWER             48  45.5  -51",
         {"*** ERROR TOWN.BAS line 64: tank TOWER: the maximum level lies below the minimum level"}},
        {"TOWN.PHF", "-0.002", "0.002",
         {"*** ERROR TOWN.PHF line 10: link PUMP1: pump curve 1: its head rises from 60 m at 0 m3/h to 105 m at "
          "150 m3/h"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.to);
        const fs::path dir = pelmo::test::CopySample("toldlines");
        ASSERT_FALSE(dir.empty());
        Replace(dir, c.file, c.from, c.to);
        EXPECT_NE(RunProgram({"qorsim", (dir / "TOWN.PRO").string(), "$", "$$"}), kRunOk);
        const std::string report = pelmo::test::ReadFileBytes(dir / "$");
        for (const std::string& part : c.expected) EXPECT_NE(report.find(part), std::string::npos) << part << "\n" << report;
        EXPECT_FALSE(fs::exists(dir / "TOWN.OUT"));
    }
}

}  // namespace
}  // namespace qorsim

namespace qorsim {
namespace {

// A section file that another program shortens while the engine reads it where it lies (to
// nothing, within its first page, on a page's edge, within its last page): the run lives and
// stops, telling that file as one that cannot be read, never a line of the zeros past its new
// end, nor go on without it (the polylines file, which the workbench's reader leaves out when
// it cannot be read). Each file is padded to several pages so that its reader meets pages
// past the end.
TEST(ProjectRefusals, AFileShortenedWhileTheEngineReadsItIsToldUnreadable) {
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    std::string padding;
    while (padding.size() < 3 * page) padding += "\r\n; padding line of comment text to fill pages";
    const std::pair<const char*, const char*> files[] = {{"TOWN.BAS", "[CONSUMPTION]"},
                                                         {"TOWN.XY", "[COORDINATES]"},
                                                         {"TOWN.PXY", "[POLYLINES]"},
                                                         {"TOWN.PAT", "[TIMES]"}};
    for (const auto& [file, head] : files)
        for (const std::size_t cutTo : {std::size_t(0), page / 2, page, 3 * page}) {
            SCOPED_TRACE(std::string(file) + " cut to " + std::to_string(cutTo));
            const fs::path dir = pelmo::test::CopySample("mapcut");
            ASSERT_FALSE(dir.empty());
            Replace(dir, file, head, head + padding);
            const std::string name = file;
            pelmo::MappedFileHook() = [&](const std::string& path) {
                if (pelmo::BareFileName(path) == name) {
                    ASSERT_EQ(::truncate(path.c_str(), off_t(cutTo)), 0);
                }
            };
            ProjectInput in;
            Report report;
            const bool read = ReadProject((dir / "TOWN.PRO").string(), &in, &report);
            pelmo::MappedFileHook() = nullptr;
            const std::string all = Joined(report);
            EXPECT_FALSE(read) << all;
            EXPECT_NE(all.find("*** ERROR " + name + ": "), std::string::npos) << all;
            EXPECT_NE(all.find("cannot be read"), std::string::npos) << all;
            EXPECT_NE(all.find("Device I/O error"), std::string::npos) << all;
            EXPECT_EQ(all.find("zero byte"), std::string::npos) << all;
            EXPECT_EQ(all.find("Error in line"), std::string::npos) << all;
        }
}

}  // namespace
}  // namespace qorsim
