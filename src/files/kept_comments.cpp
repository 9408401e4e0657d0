// Comment lines a writer does not write, kept through a save where they stood.
#include "files/kept_comments.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

#include "files/section_io.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

bool Blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
    return text;
}

// Upper case (ASCII), blanks and tabs run together into one blank.
std::string Folded(std::string_view text, bool upper) {
    std::string out;
    bool blank = false;
    for (const char c : Trimmed(text)) {
        if (Blank(c)) {
            blank = true;
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += upper && c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c;
    }
    return out;
}

// A comment as a writer may write it again: without its ";" and with its blanks run together.
std::string CommentKey(std::string_view line) {
    std::string_view t = Trimmed(line);
    if (!t.empty() && t.front() == ';') t.remove_prefix(1);
    return Folded(t, false);
}

enum class Kind { kBlank, kComment, kHead, kData };

struct Line {
    std::string_view text;
    Kind kind = Kind::kBlank;
    std::string key;  // a head's name, a data line's first word (upper case)
};

struct Block {
    std::string head;       // "" before the first head
    int32_t headIndex = 0;  // which head of that name
    std::size_t first = 0;  // its head line (or 0), and one past its last line
    std::size_t end = 0;
};

struct Parsed {
    std::vector<Line> lines;
    std::vector<Block> blocks;
};

Line Classify(std::string_view text) {
    Line line{text, Kind::kBlank, {}};
    const std::string_view t = Trimmed(text);
    if (t.empty()) return line;
    if (t.front() == ';') {
        line.kind = Kind::kComment;
    } else if (t.front() == '[') {
        line.kind = Kind::kHead;
        const std::size_t close = t.find(']');
        line.key = Folded(close == std::string_view::npos ? t.substr(0, t.find_first_of(" \t")) : t.substr(0, close + 1),
                          true);
    } else {
        line.kind = Kind::kData;
        line.key = Folded(t.substr(0, t.find_first_of(" \t")), true);
    }
    return line;
}

Parsed Parse(const std::vector<std::string_view>& texts) {
    Parsed p;
    p.lines.reserve(texts.size());
    std::map<std::string, int32_t> seen;
    p.blocks.push_back({"", 0, 0, 0});
    for (std::size_t i = 0; i < texts.size(); ++i) {
        p.lines.push_back(Classify(texts[i]));
        if (p.lines.back().kind != Kind::kHead) continue;
        p.blocks.back().end = i;
        const std::string& head = p.lines.back().key;
        p.blocks.push_back({head, seen[head]++, i, i});
    }
    p.blocks.back().end = texts.size();
    return p;
}

// The block of `p` that stands for the head: of the same name, else of one that begins as the
// other's (a head the reader took by its start, which the writer writes in full); the one of
// the same place among them, else the last (a head given twice is written once).
const Block* FindBlock(const Parsed& p, const std::string& head, int32_t headIndex) {
    auto stem = [](const std::string& h) { return h.empty() || h.back() != ']' ? h : h.substr(0, h.size() - 1); };
    const std::string own = stem(head);
    for (const bool exact : {true, false}) {
        const Block* last = nullptr;
        int32_t index = 0;
        for (const Block& b : p.blocks) {
            const std::string other = stem(b.head);
            const bool alike = exact ? b.head == head
                                     : !head.empty() && !b.head.empty() &&
                                           (other.compare(0, own.size(), own) == 0 ||
                                            own.compare(0, other.size(), other) == 0);
            if (!alike) continue;
            if (index++ == headIndex) return &b;
            last = &b;
        }
        if (last) return last;
    }
    return nullptr;
}

}  // namespace

std::vector<std::string> TextsInEveryLanguage(const std::function<bool(std::string& text)>& write) {
    struct Language {
        int32_t was = LanguageOffset;
        ~Language() { LanguageOffset = was; }
    } language;
    std::vector<std::string> texts;
    for (const int32_t offset : {0, 3000}) {
        LanguageOffset = offset;
        std::string text;
        bool made = false;
        try {
            made = write(text);
        } catch (const std::exception&) {
            made = true;
        }
        if (made) texts.push_back(std::move(text));
    }
    return texts;
}

bool IsCommentLine(std::string_view line) {
    const std::string_view t = Trimmed(line);
    return !t.empty() && t.front() == ';';
}

KeptComments CommentLinesKept(const std::vector<std::string>& lines, const std::vector<std::string>& own) {
    KeptComments kept;
    if (std::none_of(lines.begin(), lines.end(), [](const std::string& l) { return IsCommentLine(l); }))
        return kept;
    const Parsed read = Parse(std::vector<std::string_view>(lines.begin(), lines.end()));
    // How often the writer writes each comment in each section: the most any of its texts does.
    // (By the head's name: a head given twice is written once, with its comments.)
    std::map<std::string, std::map<std::string, int32_t>> left;  // head -> comment -> count
    for (const std::string& text : own) {
        const Parsed written = Parse(SplitTextLineViews(text));
        std::map<std::string, std::map<std::string, int32_t>> counts;
        for (const Block& b : written.blocks)
            for (std::size_t i = b.first; i < b.end; ++i)
                if (written.lines[i].kind == Kind::kComment) ++counts[b.head][CommentKey(written.lines[i].text)];
        for (const auto& [head, comments] : counts)
            for (const auto& [comment, n] : comments) left[head][comment] = std::max(left[head][comment], n);
    }
    for (const Block& b : read.blocks) {
        std::map<std::string, int32_t>& owned = left[b.head];
        std::map<std::string, int32_t> keys;  // data lines of the block by first word
        int32_t data = 0, keyOrdinal = 0;
        std::string dataKey, after;
        for (std::size_t i = b.first; i < b.end; ++i) {
            const Line& line = read.lines[i];
            if (line.kind == Kind::kData) {
                ++data;
                dataKey = line.key;
                keyOrdinal = keys[line.key]++;
                after.clear();
                continue;
            }
            if (line.kind != Kind::kComment) continue;
            const std::string key = CommentKey(line.text);
            if (const auto at = owned.find(key); at != owned.end() && at->second > 0) {
                --at->second;
                after = key;
                continue;
            }
            kept.lines.push_back({std::string(line.text), b.head, b.headIndex, data, dataKey, keyOrdinal, after, {}});
            for (const Block& before : read.blocks) {
                if (before.first >= b.first) break;
                kept.lines.back().earlierHeads.emplace_back(before.head, before.headIndex);
            }
        }
    }
    return kept;
}

KeptComments CommentLinesKept(std::string_view text, const std::vector<std::string>& own) {
    // Its lines as the section readers take them: a byte-order mark is no part of the first.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    return CommentLinesKept(SplitTextLines(text), own);
}

std::string WithKeptComments(const KeptComments& kept, std::string_view written) {
    if (kept.Empty()) return std::string(written);
    // The written text's lines with their ends.
    std::vector<std::string_view> texts, ends;
    for (std::size_t at = 0; at < written.size();) {
        std::size_t end = written.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = written.size();
        std::size_t next = end;
        if (next < written.size()) next += written[next] == '\r' && next + 1 < written.size() && written[next + 1] == '\n' ? 2 : 1;
        texts.push_back(written.substr(at, end - at));
        ends.push_back(written.substr(end, next - end));
        at = next;
    }
    const std::string_view eol = written.find("\r\n") != std::string_view::npos ? "\r\n"
                                 : written.find('\n') != std::string_view::npos ? "\n"
                                                                                : "\r\n";
    const Parsed p = Parse(texts);
    // The comments to put after each line (-1: before the first), in the order read.
    std::map<std::ptrdiff_t, std::vector<const std::string*>> after;
    auto lastLineOf = [&](const Block& b) {
        std::ptrdiff_t last = std::ptrdiff_t(b.first) - (b.head.empty() ? 1 : 0);
        for (std::size_t i = b.first; i < b.end; ++i)
            if (p.lines[i].kind != Kind::kBlank) last = std::ptrdiff_t(i);
        return last;
    };
    for (const KeptComment& c : kept.lines) {
        const Block* block = FindBlock(p, c.head, c.headIndex);
        std::ptrdiff_t anchor = -1;
        if (!block) {
            // The section is gone: after the nearest section before it that is there.
            for (auto e = c.earlierHeads.rbegin(); e != c.earlierHeads.rend(); ++e)
                if (const Block* earlier = FindBlock(p, e->first, e->second)) {
                    anchor = lastLineOf(*earlier);
                    break;
                }
            after[anchor].push_back(&c.text);
            continue;
        }
        std::vector<std::size_t> data;
        for (std::size_t i = block->first; i < block->end; ++i)
            if (p.lines[i].kind == Kind::kData) data.push_back(i);
        anchor = std::ptrdiff_t(block->first) - (block->head.empty() ? 1 : 0);
        if (c.dataOrdinal > 0 && !data.empty()) {
            const std::size_t place = std::size_t(c.dataOrdinal);
            std::ptrdiff_t found = -1;
            if (place <= data.size() && p.lines[data[place - 1]].key == c.dataKey) {
                found = std::ptrdiff_t(data[place - 1]);
            } else {
                int32_t n = 0;
                for (const std::size_t i : data)
                    if (p.lines[i].key == c.dataKey && n++ == c.keyOrdinal) {
                        found = std::ptrdiff_t(i);
                        break;
                    }
            }
            anchor = found >= 0 ? found : std::ptrdiff_t(data[std::min(place, data.size()) - 1]);
        }
        if (!c.after.empty()) {
            for (std::size_t i = std::size_t(anchor + 1); i < block->end; ++i) {
                const Kind kind = p.lines[i].kind;
                if (kind == Kind::kData || kind == Kind::kHead) break;
                if (kind == Kind::kComment && CommentKey(p.lines[i].text) == c.after) {
                    anchor = std::ptrdiff_t(i);
                    break;
                }
            }
        }
        after[anchor].push_back(&c.text);
    }
    std::string out;
    out.reserve(written.size() + kept.lines.size() * 40);
    auto put = [&](std::ptrdiff_t i) {
        const auto at = after.find(i);
        if (at == after.end()) return;
        for (const std::string* text : at->second) out.append(*text).append(eol);
    };
    put(-1);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        out.append(texts[i]);
        if (ends[i].empty() && after.count(std::ptrdiff_t(i))) {
            out.append(eol);
        } else {
            out.append(ends[i]);
        }
        put(std::ptrdiff_t(i));
    }
    return out;
}

}  // namespace pelmo
