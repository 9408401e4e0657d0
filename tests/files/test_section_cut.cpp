// A section file shortened by another program while it is read where it lies (as the engine
// reads): the reading ends with the file told as one that cannot be read, never with a line
// of the zeros that stand past the new end, and the process lives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/section_io.h"
#include "model/run_errors.h"
#include "platform/fs.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using namespace pelmo;

namespace {

// While one lives, files are mapped and each is cut to `cutTo` bytes as soon as it is mapped,
// before its reader touches a page.
struct CutOnMapping {
    explicit CutOnMapping(std::size_t cutTo) {
        MappedFileHook() = [cutTo](const std::string& path) {
            ASSERT_EQ(::truncate(path.c_str(), off_t(cutTo)), 0);
        };
    }
    ~CutOnMapping() {
        MappedFileHook() = nullptr;
        MapSectionFiles(before);
    }
    bool before = MapSectionFiles(true);
};

}  // namespace

// Every way of reading a section file (its lines as views, as a rest taken a line at a time,
// as copied lines) over a file of several pages cut to nothing, within its first page, on a
// page's edge, within its last page: the read fails with the read error (no line named), no
// text or line is given, and the file is among the cut ones once its text is gone.
TEST(SectionCut, AFileShortenedWhileMappedIsToldAsUnreadable) {
    const fs::path dir = test::MakeTempDir("sectcut");
    const std::string path = (dir / "CUT.BAS").string();
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    std::string text;
    for (int i = 0; text.size() < 3 * page + 100; ++i) text += "J" + std::to_string(i) + " 1.5 2.5 ;\r\n";
    TakeCutMappedFiles();
    for (const std::size_t cutTo : {std::size_t(0), page / 2, page, 2 * page + 1, text.size() - 5})
        for (const int how : {0, 1, 2}) {
            SCOPED_TRACE(std::to_string(cutTo) + " " + std::to_string(how));
            test::WriteFileBytes(dir / "CUT.BAS", text);
            int32_t err = 0;
            BadLine bad{7, "x"};
            bool ok = true;
            {
                const CutOnMapping cut(cutTo);
                if (how == 2) {
                    std::vector<std::string> lines{"old"};
                    ok = ReadSectionLines(path, lines, &err, &bad);
                    EXPECT_TRUE(lines.empty());
                } else {
                    SectionText read;
                    ok = ReadSectionText(path, read, &err, &bad, how == 0);
                    EXPECT_TRUE(read.lines.empty());
                    EXPECT_TRUE(read.rest.empty());
                    EXPECT_EQ(read.lineCount, 0);
                }
            }
            EXPECT_FALSE(ok);
            EXPECT_EQ(err, kErrDeviceIO);
            EXPECT_EQ(bad.number, 0);
            EXPECT_EQ(TakeCutMappedFiles(), std::vector<std::string>{path});
            EXPECT_EQ(ReadFailureText(path, err), "Device I/O error");
        }
}
