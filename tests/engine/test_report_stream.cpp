// The engine's report as a long run writes it: to its file as the run goes (the run holds its
// notes, not its lines), in real pages of the page length each, whatever the heading's length,
// and the same bytes whether it was streamed or written whole at the end.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "calc/results_engine_util.h"
#include "engine/report.h"
#include "engine/run.h"
#include "support/test_env.h"

namespace qorsim::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> SplitCrlf(const std::string& text) {
    std::vector<std::string> lines;
    size_t begin = 0;
    for (size_t end; (end = text.find("\r\n", begin)) != std::string::npos; begin = end + 2)
        lines.push_back(text.substr(begin, end - begin));
    EXPECT_EQ(begin, text.size()) << "the last line ends without CR LF";
    return lines;
}

// The laws of a paged report, judged from its bytes: pages part at form feeds; with a page
// length of at least kLeastPageSize, every page holds at most that many lines and every page
// but the last exactly that many (a real page), and page k > 1 begins with its head (the
// heading's first line with "page k", and a rule); without paging there is one page. Gives
// the lines without the page heads, in order.
constexpr int kHeadLines = 2;  // a page's head: the heading's first line with the page, and a rule
std::vector<std::string> PagedLines(const std::string& bytes, int page_size, const std::string& first) {
    std::vector<std::string> pages;
    size_t begin = 0;
    for (size_t end; (end = bytes.find('\f', begin)) != std::string::npos; begin = end + 1)
        pages.push_back(bytes.substr(begin, end - begin));
    pages.push_back(bytes.substr(begin));
    const bool paged = page_size >= kLeastPageSize;
    std::string fault;  // the first page that breaks a law, told once
    int faults = 0;
    auto check = [&](bool law, size_t p, const std::string& what) {
        if (!law && faults++ == 0)
            fault = "page " + std::to_string(p + 1) + " of " + std::to_string(pages.size()) + ": " + what;
    };
    check(paged || pages.size() == 1, 1, "a form feed without paging");
    std::vector<std::string> lines;
    for (size_t p = 0; p < pages.size(); ++p) {
        std::vector<std::string> page = SplitCrlf(pages[p]);
        const std::string count = std::to_string(page.size()) + " lines";
        check(!paged || page.size() <= size_t(page_size), p, count);
        check(!paged || p + 1 == pages.size() || page.size() == size_t(page_size), p, count);
        if (p > 0) {
            const std::string head = (first.empty() ? "" : first + "  ") + "page " + std::to_string(p + 1);
            check(page.size() > size_t(kHeadLines), p, "nothing under its head");
            if (page.size() < size_t(kHeadLines)) continue;
            check(page[0] == head && page[1] == std::string(78, '='), p, "begins \"" + page[0] + "\"");
            page.erase(page.begin(), page.begin() + kHeadLines);
        }
        lines.insert(lines.end(), page.begin(), page.end());
    }
    EXPECT_EQ(faults, 0) << fault;
    return lines;
}

// A heading of `count` lines and a body of `count` lines, a few of them notes with the
// indented lines that carry them on.
std::vector<std::string> Heading(int count) {
    std::vector<std::string> h;
    for (int i = 0; i < count; ++i)
        h.push_back(i == 0 ? "QORSIM test heading" : "heading line " + std::to_string(i));
    return h;
}
std::string BodyLine(int i) {
    if (i % 17 == 3) return "*** WARNING t=00:0" + std::to_string(i % 10) + ": note " + std::to_string(i);
    if (i % 17 == 4) return "    carried on " + std::to_string(i);
    return std::to_string(i) + ":00  balanced after 2 trials";
}

// Every page length (none, the least, a heading longer and shorter than a page, the usual,
// the most) x heading length x body length x when the report begins to stream (never, at
// once, half-way): the file keeps the page laws and holds the heading, the body and the
// closing line in order, and a streamed report's bytes are those of the same report written
// whole.
TEST(EngineReportStream, EveryPageIsARealPageWhateverTheHeadingAndTheStreamsAreTheWholeBytes) {
    const fs::path dir = pelmo::test::MakeTempDir("report-pages");
    int cases = 0;
    for (const int page_size : {0, 10, 11, 12, 20, 29, 30, 31, 55, 255})
        for (const int heading : {0, 1, 30, 70})
            for (const int body : {0, 1, 9, 200})
                for (const int stream_at : {-1, 0, body / 2}) {
                    SCOPED_TRACE("page " + std::to_string(page_size) + ", heading " +
                                 std::to_string(heading) + ", body " + std::to_string(body) +
                                 ", streamed from line " + std::to_string(stream_at));
                    const fs::path path = dir / ("$" + std::to_string(cases++));
                    Report whole, report;
                    whole.SetHeading(Heading(heading));
                    report.SetHeading(Heading(heading));
                    std::vector<std::string> expected = Heading(heading);
                    for (int i = 0; i < body; ++i) {
                        if (i == stream_at) {
                            ASSERT_TRUE(report.Stream(path.string(), page_size));
                        }
                        report.Line(BodyLine(i));
                        whole.Line(BodyLine(i));
                        expected.push_back(BodyLine(i));
                    }
                    if (stream_at >= body) {
                        ASSERT_TRUE(report.Stream(path.string(), page_size));
                    }
                    report.SetClosing("Run completed");
                    whole.SetClosing("Run completed");
                    expected.push_back("Run completed");
                    ASSERT_TRUE(report.Write(path.string(), page_size));
                    const std::string bytes = pelmo::test::ReadFileBytes(path);
                    EXPECT_EQ(PagedLines(bytes, page_size, heading ? "QORSIM test heading" : ""), expected);
                    EXPECT_EQ(bytes, whole.Text(page_size));
                    EXPECT_EQ(report.Notes(), whole.Notes());
                }
}

// What a run does to its report once it streams: a line after the closing goes before a
// closing written again; a report that could not be written whole is written anew with its
// notes alone. Each ends as the same report held whole and written at the end.
TEST(EngineReportStream, TheEndOfAStreamedReportIsTheEndOfTheReportHeldWhole) {
    const fs::path dir = pelmo::test::MakeTempDir("report-ends");
    struct Case {
        const char* what;
        std::function<void(Report&, const std::string&)> end;
    };
    const Case cases[] = {
        {"closed once",
         [](Report& r, const std::string& path) {
             r.SetClosing("Run completed");
             EXPECT_TRUE(r.Write(path, 20));
         }},
        {"an error after the closing",
         [](Report& r, const std::string& path) {
             r.SetClosing("Run completed");
             EXPECT_TRUE(r.Write(path, 20));
             r.Error("cannot write the results file");
             r.SetClosing("Run failed");
             EXPECT_TRUE(r.Write(path, 20));
         }},
        {"two errors, each after a closing",
         [](Report& r, const std::string& path) {
             for (const char* error : {"first", "second"}) {
                 r.SetClosing("Run failed");
                 EXPECT_TRUE(r.Write(path, 20));
                 r.Error(error);
                 r.Line("    carried on");
             }
             EXPECT_TRUE(r.Write(path, 20));
         }},
        {"notes alone",
         [](Report& r, const std::string& path) {
             r.Error("cannot write the report");
             r.SetClosing("Run failed");
             EXPECT_TRUE(r.Write(path, 20, nullptr, true));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string streamed = (dir / "streamed").string(), held = (dir / "held").string();
        Report report, whole;
        for (Report* r : {&report, &whole}) {
            r->SetHeading(Heading(12));
            for (int i = 0; i < 40; ++i) r->Line(BodyLine(i));
        }
        ASSERT_TRUE(report.Stream(streamed, 20));
        for (int i = 40; i < 90; ++i) report.Line(BodyLine(i)), whole.Line(BodyLine(i));
        c.end(report, streamed);
        c.end(whole, held);
        EXPECT_EQ(pelmo::test::ReadFileBytes(streamed), pelmo::test::ReadFileBytes(held));
    }
}

// A run of the program on the sample for `hours` at one-minute steps, every trial told
// (STATUS FULL): its peak resident memory (kB) and its report's bytes.
struct LongRun {
    long peak_kb = 0;
    std::string report;
};
LongRun RunSample(int hours, int page_size) {
    const fs::path dir = pelmo::test::CopyFolder(pelmo::test::SampleFolder(), "long-run");
    EXPECT_FALSE(dir.empty());
    std::string ini = pelmo::test::ReadFileBytes(dir / "QORSIM.INI");
    auto set = [&](const std::string& key, const std::string& value) {
        const size_t at = ini.find(key);
        EXPECT_NE(at, std::string::npos) << key;
        ini.replace(at, ini.find('\r', at) - at, value);
    };
    set("STOP ", "STOP     " + std::to_string(hours) + " HOURS");
    set("TIMESTEP ", "TIMESTEP  1 MIN");
    set("REPORT TIMESTEP", "REPORT TIMESTEP  24 HOURS");
    set("HYDRAULICS SAVE", "");
    set("STATUS", "STATUS FULL");
    set("PAGESIZE", "PAGESIZE   " + std::to_string(page_size));
    pelmo::test::WriteFileBytes(dir / "QORSIM.INI", ini);
    // Without its water quality: the hydraulics and the report alone.
    std::string pro = pelmo::test::ReadFileBytes(dir / "TOWN.PRO");
    pro.replace(pro.find("TOWN.WQI"), 8, "");
    pelmo::test::WriteFileBytes(dir / "TOWN.PRO", pro);
    // The program itself: a child of this process would count the pages it shares with it.
    const std::string program = pelmo::test::EngineProgram().string(), project = (dir / "TOWN.PRO").string();
    const pid_t child = fork();
    if (child == 0) {
        execl(program.c_str(), program.c_str(), project.c_str(), "$", "$$", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    EXPECT_EQ(wait4(child, &status, 0, &usage), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kRunOk) << program;
    return {usage.ru_maxrss, pelmo::test::ReadFileBytes(dir / "$")};
}

// A run eight times as long writes a report eight times as long, in real pages, and holds no
// more memory: the report is not kept until the end.
TEST(EngineReportStream, ALongRunsReportGrowsWithItsPagesAndItsMemoryStaysFlat) {
    for (const int page_size : {11, 55}) {
        SCOPED_TRACE("page length " + std::to_string(page_size));
        const LongRun short_run = RunSample(50, page_size), long_run = RunSample(400, page_size);
        // Each report's pages carry its own first line (with the minute its run began).
        auto first = [](const std::string& report) {
            return SplitCrlf(report.substr(0, report.find("\r\n") + 2))[0];
        };
        const size_t short_lines = PagedLines(short_run.report, page_size, first(short_run.report)).size();
        const size_t long_lines = PagedLines(long_run.report, page_size, first(long_run.report)).size();
        EXPECT_GT(long_lines, 7 * short_lines);
        EXPECT_LT(long_lines, 9 * short_lines);
        // Each page holds page_size lines less its head: the bytes follow the lines.
        EXPECT_LT(double(long_run.report.size()) / double(short_run.report.size()),
                  1.1 * double(long_lines) / double(short_lines));
        EXPECT_GT(long_run.report.size(), 2'000'000u);
        // A sanitized engine holds freed memory in quarantine for a while: its bound is wider,
        // still well below what a report kept whole holds.
        EXPECT_LT(double(long_run.peak_kb - short_run.peak_kb), 512 * pelmo::test::kBuildSlowdown)
            << "peak " << short_run.peak_kb << " kB for 50 h, " << long_run.peak_kb << " kB for 400 h";
    }
}

}  // namespace
}  // namespace qorsim::test
