// A mapped file that another program shortens while it is mapped: the process lives, the
// bytes past the new end read as zeros, the mapping tells it was cut; a bus error anywhere
// else still ends the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "support/test_env.h"

using namespace pelmo;
using pelmo::test::MakeTempDir;
using pelmo::test::WriteFileBytes;

namespace {

std::size_t Page() {
    return std::size_t(::sysconf(_SC_PAGESIZE));
}

// Bytes without a zero, so that a zero read can only be the cut's.
std::string Filled(std::size_t size) {
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i) text[i] = char('a' + i % 26);
    return text;
}

void* BusHandler() {
    struct sigaction now {};
    ::sigaction(SIGBUS, nullptr, &now);
    return reinterpret_cast<void*>(now.sa_sigaction);
}

// What a reading byte by byte from the start sees.
std::string ReadEach(const MappedFile& file) {
    std::string seen(file.size(), ' ');
    const volatile char* data = file.data();
    for (std::size_t i = 0; i < file.size(); ++i) seen[i] = data[i];
    return seen;
}

}  // namespace

// Files of several pages, cut by the test after the mapping and before any page is read, to
// nothing, within a page, on the edge of a page, within the last page, or left whole. The
// reading sees the file's bytes up to the new end and zeros after it (the system's rule for
// the page that holds the end; the handler's zeros for the pages past it). The handler is
// there only while a file is mapped.
TEST(MappedFile, AFileShortenedWhileMappedReadsAsZerosPastItsEnd) {
    const std::filesystem::path dir = MakeTempDir("mapcut");
    const std::string path = (dir / "M.BAS").string();
    const std::size_t page = Page();
    const void* before = BusHandler();
    for (const std::size_t size : {3 * page, 3 * page + page / 3})
        for (const std::size_t cutTo : {std::size_t(0), page / 2, page, page + 1, 2 * page, size - 1, size}) {
            SCOPED_TRACE(std::to_string(size) + " cut to " + std::to_string(cutTo));
            const std::string bytes = Filled(size);
            WriteFileBytes(path, bytes);
            {
                MappedFile file;
                ASSERT_TRUE(file.Map(path));
                EXPECT_NE(BusHandler(), before);
                ASSERT_EQ(::truncate(path.c_str(), off_t(cutTo)), 0);
                const std::string expected = bytes.substr(0, cutTo) + std::string(size - cutTo, '\0');
                EXPECT_EQ(ReadEach(file), expected);
                EXPECT_EQ(file.Cut(), cutTo < size);
            }
            EXPECT_EQ(BusHandler(), before);
            EXPECT_EQ(TakeCutMappedFiles(),
                      cutTo < size ? std::vector<std::string>{path} : std::vector<std::string>{});
        }
}

// Each of several files mapped at once is cut alone; the others read on as they are.
TEST(MappedFile, OnlyTheShortenedMappingIsCut) {
    const std::filesystem::path dir = MakeTempDir("mapcut");
    const std::size_t page = Page();
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        paths.push_back((dir / ("F" + std::to_string(i))).string());
        WriteFileBytes(paths.back(), Filled(4 * page));
    }
    for (std::size_t cut = 0; cut < paths.size(); ++cut) {
        std::vector<MappedFile> files(paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i) ASSERT_TRUE(files[i].Map(paths[i]));
        ASSERT_EQ(::truncate(paths[cut].c_str(), off_t(page)), 0);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            EXPECT_EQ(ReadEach(files[i]) == Filled(4 * page), i != cut) << i;
            EXPECT_EQ(files[i].Cut(), i == cut) << i;
        }
        files.clear();
        EXPECT_EQ(TakeCutMappedFiles(), std::vector<std::string>{paths[cut]});
        WriteFileBytes(paths[cut], Filled(4 * page));
    }
}

// While a file is mapped, a bus error that is no page of a mapping's (one sent, or a fault in
// memory the program mapped itself) ends the program as before.
TEST(MappedFileDeathTest, ABusErrorOutsideEveryMappingStillEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::filesystem::path dir = MakeTempDir("mapcut");
    const std::string guarded = (dir / "G").string(), other = (dir / "O").string();
    WriteFileBytes(guarded, Filled(2 * Page()));
    WriteFileBytes(other, Filled(2 * Page()));
    EXPECT_EXIT(
        {
            MappedFile file;
            if (!file.Map(guarded)) ::_exit(3);
            ::raise(SIGBUS);
            ::_exit(0);
        },
        ::testing::KilledBySignal(SIGBUS), "");
    EXPECT_EXIT(
        {
            MappedFile file;
            if (!file.Map(guarded)) ::_exit(3);
            const int fd = ::open(other.c_str(), O_RDONLY);
            void* own = ::mmap(nullptr, 2 * Page(), PROT_READ, MAP_PRIVATE, fd, 0);
            if (own == MAP_FAILED || ::truncate(other.c_str(), 0) != 0) ::_exit(4);
            const volatile char* bytes = static_cast<const char*>(own);
            const char seen = bytes[Page()];
            ::_exit(seen == 0 ? 5 : 6);
        },
        ::testing::KilledBySignal(SIGBUS), "");
}
