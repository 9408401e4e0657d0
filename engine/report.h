#pragma once
// The engine's report ("$"): a heading, then progress, warning and error lines. Error and
// warning lines begin with "***" so that the workbench can find the first of them.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qorsim {

// The fewest lines a page of the report may hold; a shorter page length means no pages.
inline constexpr int kLeastPageSize = 11;
// The lines that begin every page after the first: the heading's first line with the page's
// number, and a rule. The whole heading stands once, at the report's start: a page holds
// page-length lines in all, and the heading may be longer than that.
inline constexpr int kPageHeadLines = 2;

// "hh:mm", or "hh:mm:ss" when the seconds are not zero; hours run on past 24.
std::string ClockText(int64_t seconds);
// A number in the report: its six significant digits ("1.31e-06", "1.6e+12"), a whole
// number below a billion in full.
std::string NumberText(double v);

class Report {
public:
    void SetHeading(std::vector<std::string> lines) { heading_ = std::move(lines); }
    void Line(const std::string& text);
    void Error(const std::string& text);
    void Warning(int64_t time, const std::string& text);
    // A warning that repeats (same key) is written at most `limit` times, then counted; the
    // lines of `details` follow it, indented, where it is written.
    void LimitedWarning(const std::string& key, int64_t time, const std::string& text, int limit = 10,
                        const std::vector<std::string>& details = {});
    // One line for each kind of warning that went past its limit, with how many were not
    // listed; for the end of the run.
    void CountUnlisted();
    // The report's last line, after every other ("Run completed"); set again, it replaces the one
    // set before.
    void SetClosing(std::string line) { closing_ = std::move(line); }
    int Errors() const { return errors_; }
    int Warnings() const { return warnings_; }
    // The whole report, CR LF lines, in pages of page_size lines after a form feed, each
    // after the first begun by its head (kPageHeadLines); no paging when page_size <
    // kLeastPageSize. Of a report that streams, the lines it still holds.
    std::string Text(int page_size) const;
    // From now on the report is written to `path` (as the system names it) as it is made: the
    // heading and the lines so far at once, each later line as it comes, so that a long run
    // holds no more of it than its notes (Notes). False, with the reason in *why when given,
    // when the file cannot be opened (OpenToWrite): the report is then held whole, for Write.
    bool Stream(const std::string& path, int page_size, std::string* why = nullptr);
    // Writes the report to `path` (as the system names it); false, with the reason in *why
    // when given, when it cannot be written or what stands there is no regular file the user
    // may write (OpenToWrite). With `notes_only`, the heading, the lines that begin with "***"
    // and the indented lines that carry them on, and the closing line: what a report that could
    // not be written whole must still say. A report that streams to `path` is ended there
    // with its closing line (a line told after that goes before a closing written again), or
    // with `notes_only` written anew.
    bool Write(const std::string& path, int page_size, std::string* why = nullptr, bool notes_only = false);
    // The lines after the heading that the report holds (all of them but where it streams),
    // then the closing line.
    std::vector<std::string> Body() const;
    // The lines that begin with "***" and the indented lines that carry them on, all of them.
    std::vector<std::string> Notes() const;

private:
    // Lines end to end, and where each ends: a long run with its status lines keeps one
    // buffer rather than a string and its allocation per line.
    struct Lines {
        std::string text;
        std::vector<uint32_t> ends;
        void Add(std::string_view line);
        std::vector<std::string> Split() const;
        template <class Take>
        void Each(Take take) const;
    };
    // Where a page stands as the report is written.
    struct Pager {
        int size = 0, on_page = 0, page = 1;
    };
    // Calls put(text, size) for each piece of the report, in order.
    template <class Put>
    void Emit(int page_size, bool notes_only, Put put) const;
    // Puts one line onto the page, after a form feed and a page head when the page is full.
    template <class Put>
    void PagedLine(Pager& pager, std::string_view text, Put put) const;
    // The stream's pieces, until a write fails; then the first failure's errno is kept.
    void ToStream(std::string_view text);
    bool WriteStreamEnd(std::string* why);
    // Takes the closing line written to the stream off its end, to be written again later.
    void TakeBackClosing();

    std::vector<std::string> heading_;
    std::string closing_;
    Lines body_;          // the lines not streamed
    Lines notes_;         // every note (Notes), streamed or not
    bool noted_ = false;  // the last line was a note or carried one on
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> stream_;
    std::string stream_path_;
    Pager stream_pager_, closing_pager_;
    long closing_at_ = -1;  // where the closing line written to the stream begins, or -1
    int stream_error_ = 0;  // errno of the stream's first failed write
    bool stream_failed_ = false;
    struct Repeat {
        std::string key, first;
        int count = 0, limit = 0;
    };
    std::vector<Repeat> repeats_;
    int errors_ = 0, warnings_ = 0;
};

}  // namespace qorsim
