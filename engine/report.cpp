#include "engine/report.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/file_access.h"

namespace qorsim {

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

void Report::Line(const std::string& text) {
    body_ += text;
    ends_.push_back(uint32_t(body_.size()));
}

void Report::Error(const std::string& text) {
    ++errors_;
    Line("*** ERROR " + text);
}

void Report::Warning(int64_t time, const std::string& text) {
    ++warnings_;
    Line("*** WARNING t=" + ClockText(time) + ": " + text);
}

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

void Report::CountUnlisted() {
    for (const Repeat& r : repeats_)
        if (r.count > r.limit)
            Line("*** WARNING " + std::to_string(r.count - r.limit) + " more warnings like \"" + r.first +
                 "\" were not listed (" + std::to_string(r.count) + " in all)");
}

std::vector<std::string> Report::Body() const {
    std::vector<std::string> lines;
    lines.reserve(ends_.size());
    size_t begin = 0;
    for (const uint32_t end : ends_) lines.emplace_back(body_, begin, end - begin), begin = end;
    if (!closing_.empty()) lines.push_back(closing_);
    return lines;
}

template <class Put>
void Report::Emit(int page_size, bool notes_only, Put put) const {
    int on_page = 0;
    auto line = [&](const char* text, size_t size) {
        put(text, size);
        put("\r\n", 2);
        ++on_page;
    };
    auto paged = [&](const char* text, size_t size) {
        if (page_size >= kLeastPageSize && on_page >= page_size) {
            put("\f", 1);
            on_page = 0;
            for (const auto& h : heading_) line(h.data(), h.size());
        }
        line(text, size);
    };
    for (const auto& h : heading_) line(h.data(), h.size());
    size_t begin = 0;
    bool noted = false;  // the line before was a note or carried one on
    for (const uint32_t end : ends_) {
        const std::string_view text(body_.data() + begin, end - begin);
        begin = end;
        if (notes_only) {
            noted = text.starts_with("***") || (noted && text.starts_with("    "));
            if (!noted) continue;
        }
        paged(text.data(), text.size());
    }
    if (!closing_.empty()) paged(closing_.data(), closing_.size());
}

std::string Report::Text(int page_size) const {
    std::string out;
    Emit(page_size, false, [&](const char* text, size_t size) { out.append(text, size); });
    return out;
}

// Written as it is made: a whole copy of a long run's report would be its largest buffer.
bool Report::Write(const std::string& path, int page_size, std::string* why, bool notes_only) const {
    const int fd = OpenToWrite(path, why);
    std::FILE* f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!f) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    bool ok = true;
    errno = 0;
    int error = 0;  // the first failure's: fclose may set errno again
    Emit(page_size, notes_only, [&](const char* text, size_t size) {
        if (ok && std::fwrite(text, 1, size, f) != size) ok = false, error = errno;
    });
    if (std::fclose(f) != 0 && ok) ok = false, error = errno;
    if (!ok && why)
        *why =
            std::string("could not be written (") + (error ? std::strerror(error) : "the write failed") + ")";
    return ok;
}

}  // namespace qorsim
