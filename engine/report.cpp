#include "engine/report.h"

#include <cstdio>
#include <fstream>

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

void Report::Error(const std::string& text) {
    ++errors_;
    body_.push_back("*** ERROR " + text);
}

void Report::Warning(int64_t time, const std::string& text) {
    ++warnings_;
    body_.push_back("*** WARNING t=" + ClockText(time) + ": " + text);
}

void Report::LimitedWarning(const std::string& key, int64_t time, const std::string& text, int limit) {
    for (Repeat& r : repeats_) {
        if (r.key != key) continue;
        ++r.count;
        if (r.count <= limit)
            Warning(time, text);
        else
            ++warnings_;
        if (r.count == limit) body_.push_back("    (further warnings of this kind are not listed)");
        return;
    }
    repeats_.push_back({key, text, 1, limit});
    Warning(time, text);
}

void Report::CountUnlisted() {
    for (const Repeat& r : repeats_)
        if (r.count > r.limit)
            body_.push_back("*** WARNING " + std::to_string(r.count - r.limit) + " more warnings like \"" +
                            r.first + "\" were not listed (" + std::to_string(r.count) + " in all)");
}

std::string Report::Text(int page_size) const {
    std::string out;
    int on_page = 0;
    auto put = [&](const std::string& line) {
        out += line;
        out += "\r\n";
        ++on_page;
    };
    for (const auto& h : heading_) put(h);
    for (const auto& line : body_) {
        if (page_size >= kLeastPageSize && on_page >= page_size) {
            out += "\f";
            on_page = 0;
            for (const auto& h : heading_) put(h);
        }
        put(line);
    }
    return out;
}

bool Report::Write(const std::string& path, int page_size) const {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    const std::string text = Text(page_size);
    f.write(text.data(), std::streamsize(text.size()));
    return bool(f);
}

}  // namespace qorsim
