/*
 * Collects a run's report line by line and turns it into CR LF text, cut into pages when a page
 * length is given. Errors and warnings pass through Line, which also keeps a separate copy of the
 * notes. Until Stream is called the lines stay in memory for Text or Write; after it they go
 * straight to the open file and only the notes are still held. PagedLine does the page counting
 * for both ways. A failed stream write is remembered silently and comes out when Write ends the
 * stream.
 */
#include "engine/report.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/file_access.h"

namespace qorsim {

// 90061 gives "25:01:01" and 93600 gives "26:00": the hours are not wrapped into days.
std::string ClockText(int64_t s) {
    char buf[40];
    const long long h = s / 3600, m = (s % 3600) / 60, sec = s % 60;
    if (sec != 0)
        std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", h, m, sec);
    else
        std::snprintf(buf, sizeof buf, "%02lld:%02lld", h, m);
    return buf;
}

std::string NumberText(double v) {
    char buf[64];
    // Whole numbers below a billion in full: a limit reads "1000000", not "1e+06".
    std::snprintf(buf, sizeof buf, v == std::floor(v) && std::fabs(v) < 1e9 ? "%.0f" : "%g", v);
    return buf;
}

// After "ab" and "cde", text is "abcde" and ends is {2, 5}; a line begins where the one before it
// ended, so an empty line just repeats an end.
void Report::Lines::Add(std::string_view line) {
    text += line;
    ends.push_back(uint32_t(text.size()));
}

template <class Take>
void Report::Lines::Each(Take take) const {
    size_t begin = 0;
    for (const uint32_t end : ends) take(std::string_view(text.data() + begin, end - begin)), begin = end;
}

std::vector<std::string> Report::Lines::Split() const {
    std::vector<std::string> lines;
    lines.reserve(ends.size());
    Each([&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

void Report::Line(const std::string& text) {
    // The old noted_ decides whether an indented line belongs to a note, so a plain line between
    // them breaks the chain and later indented lines are not notes.
    noted_ = text.starts_with("***") || (noted_ && text.starts_with("    "));
    if (noted_) notes_.Add(text);
    if (!stream_) {
        body_.Add(text);
        return;
    }
    // A line after the closing goes before it: the closing is written again at the end.
    TakeBackClosing();
    PagedLine(stream_pager_, text, [&](std::string_view piece) { ToStream(piece); });
}

void Report::Error(const std::string& text) {
    ++errors_;
    Line("*** ERROR " + text);
}

void Report::Warning(int64_t time, const std::string& text) {
    ++warnings_;
    Line("*** WARNING t=" + ClockText(time) + ": " + text);
}

// Looks the key up among the kinds seen so far. With limit 3, calls one to three are written and
// the third adds the remark; from the fourth on only warnings_ grows. The first call's text and
// limit are the ones CountUnlisted uses later.
void Report::LimitedWarning(const std::string& key, int64_t time, const std::string& text, int limit,
                            const std::vector<std::string>& details) {
    auto warn = [&] {
        Warning(time, text);
        for (const std::string& d : details) Line("    " + d);
    };
    for (Repeat& r : repeats_) {
        if (r.key != key) continue;
        ++r.count;
        if (r.count <= limit)
            warn();
        else
            ++warnings_;
        if (r.count == limit) Line("    (further warnings of this kind are not listed)");
        return;
    }
    repeats_.push_back({key, text, 1, limit});
    warn();
}

// With limit 10 and 25 warnings the line says 15 more, 25 in all. It goes through Line rather than
// Warning because each of them is already in warnings_.
void Report::CountUnlisted() {
    for (const Repeat& r : repeats_)
        if (r.count > r.limit)
            Line("*** WARNING " + std::to_string(r.count - r.limit) + " more warnings like \"" + r.first +
                 "\" were not listed (" + std::to_string(r.count) + " in all)");
}

std::vector<std::string> Report::Body() const {
    std::vector<std::string> lines = body_.Split();
    if (!closing_.empty()) lines.push_back(closing_);
    return lines;
}

std::vector<std::string> Report::Notes() const {
    return notes_.Split();
}

// The page is turned before a line that would not fit, never after the last one, so no empty page
// ends the report. With size 60 the first page takes 60 lines and each later one 58 under its two
// head lines.
template <class Put>
void Report::PagedLine(Pager& pager, std::string_view text, Put put) const {
    if (pager.size >= kLeastPageSize && pager.on_page >= pager.size) {
        put("\f");
        ++pager.page;
        pager.on_page = kPageHeadLines;
        put((heading_.empty() ? std::string() : heading_.front() + "  ") + "page " +
            std::to_string(pager.page));
        put("\r\n");
        put(std::string(78, '='));
        put("\r\n");
    }
    put(text);
    put("\r\n");
    ++pager.on_page;
}

template <class Put>
void Report::Emit(int page_size, bool notes_only, Put put) const {
    Pager pager{page_size};
    for (const auto& h : heading_) PagedLine(pager, h, put);
    (notes_only ? notes_ : body_).Each([&](std::string_view text) { PagedLine(pager, text, put); });
    if (!closing_.empty()) PagedLine(pager, closing_, put);
}

std::string Report::Text(int page_size) const {
    std::string out;
    Emit(page_size, false, [&](std::string_view text) { out += text; });
    return out;
}

void Report::ToStream(std::string_view text) {
    // Once a write has failed nothing more is written, and a later errno cannot replace the first.
    if (!stream_failed_ && std::fwrite(text.data(), 1, text.size(), stream_.get()) != text.size())
        stream_failed_ = true, stream_error_ = errno;
}

namespace {
std::string WriteFailure(int error) {
    return std::string("could not be written (") + (error ? std::strerror(error) : "the write failed") + ")";
}
}  // namespace

bool Report::Stream(const std::string& path, int page_size, std::string* why) {
    const int fd = OpenToWrite(path, why);
    std::FILE* f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!f) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    stream_.reset(f);
    stream_path_ = path;
    stream_pager_ = Pager{page_size};
    errno = 0;
    auto put = [&](std::string_view text) { ToStream(text); };
    for (const auto& h : heading_) PagedLine(stream_pager_, h, put);
    body_.Each([&](std::string_view text) { PagedLine(stream_pager_, text, put); });
    // These lines are in the stream now; notes_ stays, since a notes-only Write still needs it.
    body_ = Lines();
    return true;
}

void Report::TakeBackClosing() {
    if (closing_at_ < 0) return;
    std::FILE* f = stream_.get();
    // The flush comes first: bytes still in the buffer would otherwise reach the file after the
    // cut.
    if (!stream_failed_ && (std::fflush(f) != 0 || ::ftruncate(::fileno(f), closing_at_) != 0 ||
                            std::fseek(f, closing_at_, SEEK_SET) != 0))
        stream_failed_ = true, stream_error_ = errno;
    // Undoes the closing line's count too, along with a page turn it may have caused.
    stream_pager_ = closing_pager_;
    closing_at_ = -1;
}

// The closing line at the stream's end (where a closing written before stood), flushed.
bool Report::WriteStreamEnd(std::string* why) {
    std::FILE* f = stream_.get();
    TakeBackClosing();
    if (!stream_failed_ && std::fflush(f) != 0) stream_failed_ = true, stream_error_ = errno;
    closing_at_ = stream_failed_ ? -1 : std::ftell(f);
    // Saved before the closing line is put, so that TakeBackClosing can return to this state.
    closing_pager_ = stream_pager_;
    if (!closing_.empty()) PagedLine(stream_pager_, closing_, [&](std::string_view text) { ToStream(text); });
    if (!stream_failed_ && std::fflush(f) != 0) stream_failed_ = true, stream_error_ = errno;
    if (stream_failed_ && why) *why = WriteFailure(stream_error_);
    return !stream_failed_;
}

// Written as it is made: a whole copy of a long run's report would be its largest buffer.
bool Report::Write(const std::string& path, int page_size, std::string* why, bool notes_only) {
    if (stream_ && path == stream_path_) {
        if (!notes_only) return WriteStreamEnd(why);
        // Closing the stream first writes out its buffer, which must not land in the file after it
        // is opened anew. Later lines are held in body_ again.
        stream_.reset();  // written anew below
        closing_at_ = -1;
    }
    const int fd = OpenToWrite(path, why);
    std::FILE* f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!f) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    bool ok = true;
    errno = 0;
    int error = 0;  // the first failure's: fclose may set errno again
    Emit(page_size, notes_only, [&](std::string_view text) {
        if (ok && std::fwrite(text.data(), 1, text.size(), f) != text.size()) ok = false, error = errno;
    });
    // The close writes what is still buffered, so a full disk may show only here.
    if (std::fclose(f) != 0 && ok) ok = false, error = errno;
    if (!ok && why) *why = WriteFailure(error);
    return ok;
}

}  // namespace qorsim
