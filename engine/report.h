#pragma once
// The engine's report ("$"): a heading, then progress, warning and error lines. Error and
// warning lines begin with "***" so that the workbench can find the first of them.
#include <cstdint>
#include <string>
#include <vector>

namespace qorsim {

// The fewest lines a page of the report may hold; a shorter page length means no pages.
inline constexpr int kLeastPageSize = 11;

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
    // The whole report, CR LF lines, the heading repeated after a form feed every
    // page_size lines (no paging when page_size < kLeastPageSize).
    std::string Text(int page_size) const;
    // Writes the report to `path` (as the system names it); false, with the reason in *why
    // when given, when it cannot be written or what stands there is no regular file the user
    // may write (OpenToWrite). With `notes_only`, the heading, the lines that begin with "***"
    // and the indented lines that carry them on, and the closing line: what a report that could
    // not be written whole must still say.
    bool Write(const std::string& path, int page_size, std::string* why = nullptr,
               bool notes_only = false) const;
    std::vector<std::string> Body() const;

private:
    // Calls put(text, size) for each piece of the report, in order.
    template <class Put>
    void Emit(int page_size, bool notes_only, Put put) const;

    std::vector<std::string> heading_;
    std::string closing_;
    // The lines after the heading end to end, and where each ends: a long run with its status
    // lines keeps one buffer rather than a string and its allocation per line.
    std::string body_;
    std::vector<uint32_t> ends_;
    struct Repeat {
        std::string key, first;
        int count = 0, limit = 0;
    };
    std::vector<Repeat> repeats_;
    int errors_ = 0, warnings_ = 0;
};

}  // namespace qorsim
