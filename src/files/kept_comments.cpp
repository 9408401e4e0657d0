// Comment lines a writer does not write, kept through a save after the line of their element.
#include "files/kept_comments.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <unordered_map>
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

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c;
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
        out += upper ? Upper(c) : c;
    }
    return out;
}

// A comment as a writer may write it again: without its ";" and with its blanks run together.
std::string CommentKey(std::string_view line) {
    std::string_view t = Trimmed(line);
    if (!t.empty() && t.front() == ';') t.remove_prefix(1);
    return Folded(t, false);
}

// ---- Which element a data line is of

// How a section's data lines name their element.
enum class Form {
    kWords,     // its first `words` words (a node, a link, a pattern's number, a keyword)
    kWhole,     // all its words before its comment (a rule, a title line)
    kLabel,     // the words from the fourth (a contour line's label)
    kReaction,  // the kind and the element ("BULK P01", "GLOBAL WALL"); DIFFUSITY alone
};
// Which lines after a record's own are more of it.
enum class More {
    kNone,
    kCountWord2,     // as many as its second word says (a junction's demand lines)
    kCountWord3,     // as many as its third word says (a curve's rows)
    kClosablePipes,  // lines of one word (a section's closable pipes)
    kContourPoints,  // every line but one that opens a contour ("*" and more words)
};
// Whose names a rename reaches.
enum class Scope { kNone, kNetwork, kRules, kQuality };

struct KeyRule {
    std::string_view head;
    Form form;
    int32_t words;
    More more;
    // By word of the name: 'N' a node's name, 'L' a link's; the rules' and reactions' words
    // say themselves which they name.
    std::string_view classes;
    Scope scope;
};

constexpr KeyRule kKeyRules[] = {
    {"[TITLE]", Form::kWhole, 0, More::kNone, "", Scope::kNone},
    {"[CONSUMPTION]", Form::kWords, 1, More::kCountWord2, "N", Scope::kNetwork},
    {"[TANKS]", Form::kWords, 1, More::kNone, "N", Scope::kNetwork},
    {"[PIPES]", Form::kWords, 1, More::kNone, "L", Scope::kNetwork},
    {"[PUMPS]", Form::kWords, 1, More::kNone, "L", Scope::kNetwork},
    {"[HYDRANTS]", Form::kWords, 1, More::kNone, "L", Scope::kNetwork},
    {"[VALVES]", Form::kWords, 1, More::kNone, "L", Scope::kNetwork},
    {"[COORDINATES]", Form::kWords, 1, More::kNone, "N", Scope::kNetwork},
    {"[POLYLINES]", Form::kWords, 1, More::kNone, "", Scope::kNone},
    {"[LINE]", Form::kLabel, 0, More::kContourPoints, "", Scope::kNone},
    // (A closable pipe's key is its record's two words and its own name.)
    {"[RELIABILTY]", Form::kWords, 2, More::kClosablePipes, " LL", Scope::kNetwork},
    {"[RELIABILITY]", Form::kWords, 2, More::kClosablePipes, " LL", Scope::kNetwork},
    {"[TIMES]", Form::kWords, 1, More::kNone, "", Scope::kNone},
    {"[PATTERNS]", Form::kWords, 1, More::kNone, "", Scope::kNone},
    {"[DAYFACTORS]", Form::kWords, 1, More::kNone, "", Scope::kNone},
    {"[LEAKAGE]", Form::kWords, 1, More::kNone, "", Scope::kNone},
    {"[CORRECTION]", Form::kWords, 1, More::kNone, "", Scope::kNone},
    {"[RELATIVE GROWTH]", Form::kWords, 1, More::kNone, "", Scope::kNone},
    {"[PUMP CURVE]", Form::kWords, 1, More::kCountWord3, "", Scope::kNone},
    {"[HYDRANT CURVE]", Form::kWords, 1, More::kCountWord3, "", Scope::kNone},
    {"[TDATA]", Form::kWords, 1, More::kNone, "", Scope::kNone},
    // The links' start states are renamed with the network, whatever the rules keep.
    {"[INITIAL]", Form::kWords, 1, More::kNone, "L", Scope::kNetwork},
    {"[CONTROLS]", Form::kWhole, 0, More::kNone, "", Scope::kRules},
    {"[FLUSH]", Form::kWhole, 0, More::kNone, "", Scope::kRules},
    {"[PRESSURE DEPENDENCE]", Form::kWords, 1, More::kNone, "N", Scope::kNetwork},
    {"[OPTIONS]", Form::kWords, 1, More::kNone, "", Scope::kNone},
    {"[QOPTIONS]", Form::kWords, 1, More::kNone, "", Scope::kNone},
    {"[QUALITY]", Form::kWords, 1, More::kNone, "N", Scope::kQuality},
    {"[REACTIONS]", Form::kReaction, 2, More::kNone, "", Scope::kQuality},
    {"[SOURCES]", Form::kWords, 1, More::kNone, "N", Scope::kQuality},
    {"[QPATTERN]", Form::kWords, 1, More::kNone, "", Scope::kNone},
};
constexpr KeyRule kDefaultKeyRule{"", Form::kWords, 1, More::kNone, "", Scope::kNone};

std::string_view Stem(std::string_view head) {
    if (!head.empty() && head.back() == ']') head.remove_suffix(1);
    return head;
}

// The rule of a section by its head as the writer writes it, else by one a reader took by
// its start ("[CONS").
const KeyRule& KeyRuleOf(std::string_view head) {
    if (head.empty()) return kDefaultKeyRule;
    for (const KeyRule& r : kKeyRules)
        if (r.head == head) return r;
    const std::string_view own = Stem(head);
    for (const KeyRule& r : kKeyRules) {
        const std::string_view other = Stem(r.head);
        if (other.substr(0, own.size()) == own || own.substr(0, other.size()) == other) return r;
    }
    return kDefaultKeyRule;
}

// The words of a data line before its comment, the first `most` of them.
void SplitWords(std::string_view text, std::vector<std::string_view>& words,
                std::size_t most = std::size_t(-1)) {
    words.clear();
    text = text.substr(0, text.find(';'));
    std::size_t at = 0;
    while (at < text.size() && words.size() < most) {
        while (at < text.size() && Blank(text[at])) ++at;
        const std::size_t start = at;
        while (at < text.size() && !Blank(text[at])) ++at;
        if (at > start) words.push_back(text.substr(start, at - start));
    }
}

std::string Joined(const std::vector<std::string_view>& words, std::size_t from, std::size_t to) {
    to = std::min(to, words.size());
    std::size_t size = 0;
    for (std::size_t i = from; i < to; ++i) size += words[i].size() + 1;
    std::string out;
    out.reserve(size);
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) out += ' ';
        out += words[i];
    }
    for (char& c : out) c = Upper(c);
    return out;
}

bool IsNumberWord(std::string_view word) {
    if (!word.empty() && (word.front() == '-' || word.front() == '+')) word.remove_prefix(1);
    return !word.empty() && ((word.front() >= '0' && word.front() <= '9') || word.front() == '.');
}

// The elements of a section found by key: one open table of their names (each name's first
// line, last line and count), the lines of a name chained in order, and a record's further
// lines right after it. One hash per line and no allocation per line, as a large file needs.
class KeyIndex {
public:
    explicit KeyIndex(const std::vector<ElementKey>& keys) : keys_(keys) {}

    void Reserve(std::size_t lines) {
        while (slots_.size() < 2 * lines) Grow();
        next_.reserve(lines);
    }

    // Which line of its name the record keys[r] is (its occurrence), noted for Find.
    int32_t Add(int32_t r) {
        if (next_.size() <= std::size_t(r)) next_.resize(std::size_t(r) + 1, -1);
        if (2 * (count_ + 1) > slots_.size()) Grow();
        Slot& slot = slots_[Probe(keys_[std::size_t(r)].name)];
        ++count_;
        if (slot.first < 0) {
            slot = {r, r, 1};
            return 0;
        }
        next_[std::size_t(slot.last)] = r;
        slot.last = r;
        return slot.count++;
    }

    // The line of the key in keys_, or -1.
    int32_t Find(const ElementKey& key) const {
        if (slots_.empty()) return -1;
        int32_t r = slots_[Probe(key.name)].first;
        for (int32_t k = 0; k < key.occurrence && r >= 0; ++k) r = next_[std::size_t(r)];
        if (r < 0) return -1;
        // A record's further lines follow it, numbered from 1.
        const std::size_t line = std::size_t(r) + std::size_t(key.continuation);
        if (line >= keys_.size() || keys_[line].continuation != key.continuation) return -1;
        return int32_t(line);
    }

private:
    struct Slot {
        int32_t first = -1, last = -1, count = 0;
    };

    static uint64_t HashOf(std::string_view name) {
        uint64_t h = 0xCBF29CE484222325ULL;
        for (const char c : name) h = (h ^ uint8_t(c)) * 0x100000001B3ULL;
        return h ^ (h >> 29);
    }

    // The slot of the name: where it is, else the empty one where it would go.
    std::size_t Probe(std::string_view name) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = std::size_t(HashOf(name)) & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.first < 0 || keys_[std::size_t(slot.first)].name == name) return i;
        }
    }

    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(std::max<std::size_t>(16, old.size() * 2), Slot{});
        for (const Slot& slot : old)
            if (slot.first >= 0) slots_[Probe(keys_[std::size_t(slot.first)].name)] = slot;
    }

    const std::vector<ElementKey>& keys_;
    std::vector<Slot> slots_;
    std::vector<int32_t> next_;  // the next line of the same name, by line
    std::size_t count_ = 0;      // lines added (a bound on the names)
};

// The elements of a section's data lines, one after another in the order of the file, added
// to `keys` (reserved for every line of the section, so that the names stay where they are).
class SectionKeys {
public:
    SectionKeys(const KeyRule& rule, std::vector<ElementKey>& keys, KeyIndex& index)
        : rule_(rule), keys_(keys), index_(index) {
        // The words a line is looked at by: its name's, its count's, and whether it has a second.
        most_ = rule.form == Form::kLabel ? std::size_t(-1) : std::size_t(std::max(rule.words, 2)) + 1;
    }

    void Next(std::string_view line) {
        SplitWords(line, words_, most_);
        if (MoreOfRecord()) {
            const ElementKey& record = keys_[record_];
            if (rule_.more == More::kClosablePipes) {
                // A closable pipe is found by its name under its record, wherever it stands there.
                keys_.push_back({record.name + " " + Joined(words_, 0, 1), 0, 0, false, {}});
                keys_.back().occurrence = index_.Add(int32_t(keys_.size() - 1));
                return;
            }
            keys_.push_back({record.name, record.occurrence, ++continuation_, false, {}});
            return;
        }
        keys_.push_back({NameOf(line), 0, 0, false, {}});
        keys_.back().occurrence = index_.Add(int32_t(keys_.size() - 1));
        record_ = keys_.size() - 1;
        continuation_ = 0;
        haveRecord_ = true;
        left_ = 0;
        const std::size_t countWord = rule_.more == More::kCountWord2   ? 1
                                      : rule_.more == More::kCountWord3 ? 2
                                                                        : 0;
        if (countWord > 0 && countWord < words_.size()) {
            int32_t n = 0;
            for (const char c : words_[countWord]) {
                if (c < '0' || c > '9') break;
                n = std::min(n * 10 + (c - '0'), 1000);
            }
            left_ = n;
        }
    }

private:
    bool MoreOfRecord() {
        if (!haveRecord_) return false;
        switch (rule_.more) {
            case More::kNone:
                return false;
            case More::kCountWord2:
            case More::kCountWord3:
                // A line whose first word is no number is the next record, whatever the count.
                if (left_ <= 0 || words_.empty() || !IsNumberWord(words_[0])) return false;
                --left_;
                return true;
            case More::kClosablePipes:
                return words_.size() == 1;
            case More::kContourPoints:
                return !(words_.size() >= 2 && words_[0] == "*");
        }
        return false;
    }

    std::string NameOf(std::string_view line) const {
        switch (rule_.form) {
            case Form::kWords:
                return Joined(words_, 0, std::size_t(rule_.words));
            case Form::kWhole:
                return Folded(line.substr(0, line.find(';')), true);
            case Form::kLabel:
                return Joined(words_, 3, words_.size());
            case Form::kReaction:
                return Joined(words_, 0, !words_.empty() && Joined(words_, 0, 1) == "DIFFUSITY" ? 1 : 2);
        }
        return {};
    }

    const KeyRule& rule_;
    std::vector<ElementKey>& keys_;
    std::size_t most_ = 0;
    KeyIndex& index_;
    std::vector<std::string_view> words_;
    std::size_t record_ = 0;
    int32_t continuation_ = 0;
    int32_t left_ = 0;
    bool haveRecord_ = false;
};

// ---- The lines of a file

enum class Kind { kBlank, kComment, kHead, kData };

struct Line {
    std::string_view text;
    Kind kind = Kind::kBlank;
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

Kind KindOf(std::string_view text) {
    const std::string_view t = Trimmed(text);
    if (t.empty()) return Kind::kBlank;
    if (t.front() == ';') return Kind::kComment;
    if (t.front() == '[') return Kind::kHead;
    return Kind::kData;
}

std::string HeadName(std::string_view text) {
    const std::string_view t = Trimmed(text);
    const std::size_t close = t.find(']');
    return Folded(
        close == std::string_view::npos ? t.substr(0, t.find_first_of(" \t")) : t.substr(0, close + 1), true);
}

Parsed Parse(const std::vector<std::string_view>& texts) {
    Parsed p;
    p.lines.reserve(texts.size());
    std::unordered_map<std::string, int32_t> seen;
    p.blocks.push_back({"", 0, 0, 0});
    for (std::size_t i = 0; i < texts.size(); ++i) {
        p.lines.push_back({texts[i], KindOf(texts[i])});
        if (p.lines.back().kind != Kind::kHead) continue;
        p.blocks.back().end = i;
        std::string head = HeadName(texts[i]);
        const int32_t index = seen[head]++;
        p.blocks.push_back({std::move(head), index, i, i});
    }
    p.blocks.back().end = texts.size();
    return p;
}

// The keys of a block's data lines, in order, found by `index`, with the line of each.
void BlockKeys(const Parsed& p, const Block& b, std::vector<ElementKey>& keys, KeyIndex& index,
               std::vector<std::size_t>* at) {
    keys.reserve(keys.size() + (b.end - b.first));
    index.Reserve(keys.size() + (b.end - b.first));
    if (at) at->reserve(b.end - b.first);
    SectionKeys next(KeyRuleOf(b.head), keys, index);
    for (std::size_t i = b.first; i < b.end; ++i) {
        if (p.lines[i].kind != Kind::kData) continue;
        next.Next(p.lines[i].text);
        if (at) at->push_back(i);
    }
}

// The block of `p` that stands for the head: of the same name, else of one that begins as the
// other's (a head the reader took by its start, which the writer writes in full); the one of
// the same place among them, else the last (a head given twice is written once).
int32_t FindBlock(const Parsed& p, const std::string& head, int32_t headIndex) {
    const std::string_view own = Stem(head);
    for (const bool exact : {true, false}) {
        int32_t last = -1;
        int32_t index = 0;
        for (std::size_t k = 0; k < p.blocks.size(); ++k) {
            const Block& b = p.blocks[k];
            const std::string_view other = Stem(b.head);
            const bool alike =
                exact ? b.head == head
                      : !head.empty() && !b.head.empty() &&
                            (other.substr(0, own.size()) == own || own.substr(0, other.size()) == other);
            if (!alike) continue;
            if (index++ == headIndex) return int32_t(k);
            last = int32_t(k);
        }
        if (last >= 0) return last;
    }
    return -1;
}

// The section line a closable pipe is listed under, by its words ("" for any other element):
// its key is that line's words and its own name.
std::string_view SectionOfClosablePipe(const KeyRule& rule, const ElementKey& key) {
    if (rule.more != More::kClosablePipes) return {};
    if (std::count(key.name.begin(), key.name.end(), ' ') != rule.words) return {};
    return std::string_view(key.name).substr(0, key.name.rfind(' '));
}

// An element as a message names it.
std::string Described(const ElementKey& key, const std::string& head) {
    const std::string name = key.name.empty() ? head : key.name;
    if (key.continuation > 0) return StrFilled(2656, {std::to_string(key.continuation), name});
    if (key.occurrence > 0 || key.name.empty())
        return StrFilled(2656, {std::to_string(key.occurrence + 1), name});
    return name;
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
    return CommentLinesKept(std::vector<std::string_view>(lines.begin(), lines.end()), own);
}

KeptComments CommentLinesKept(const std::vector<std::string_view>& lines,
                              const std::vector<std::string>& own) {
    KeptComments kept;
    if (std::none_of(lines.begin(), lines.end(), [](std::string_view l) { return IsCommentLine(l); }))
        return kept;
    const Parsed read = Parse(lines);
    // How often the writer writes each comment in each section: the most any of its texts does.
    // (By the head's name: a head given twice is written once, with its comments.)
    using Counts = std::unordered_map<std::string, std::unordered_map<std::string, int32_t>>;
    Counts left;  // head -> comment -> count
    for (const std::string& text : own) {
        const Parsed written = Parse(SplitTextLineViews(text));
        Counts counts;
        for (const Block& b : written.blocks)
            for (std::size_t i = b.first; i < b.end; ++i)
                if (written.lines[i].kind == Kind::kComment)
                    ++counts[b.head][CommentKey(written.lines[i].text)];
        for (const auto& [head, comments] : counts)
            for (const auto& [comment, n] : comments) left[head][comment] = std::max(left[head][comment], n);
    }
    for (std::size_t k = 0; k < read.blocks.size(); ++k) {
        const Block& b = read.blocks[k];
        std::unordered_map<std::string, int32_t>& owned = left[b.head];
        const std::size_t firstKept = kept.lines.size();
        int32_t data = 0;
        std::string after;
        std::unordered_map<std::string, int32_t> since;  // the writer's comments since the last data line
        for (std::size_t i = b.first; i < b.end; ++i) {
            const Line& line = read.lines[i];
            if (line.kind == Kind::kData) {
                ++data;
                after.clear();
                since.clear();
                continue;
            }
            if (line.kind != Kind::kComment) continue;
            std::string key = CommentKey(line.text);
            if (const auto at = owned.find(key); at != owned.end() && at->second > 0) {
                --at->second;
                ++since[key];
                after = std::move(key);
                continue;
            }
            kept.lines.push_back({std::string(line.text), int32_t(kept.sections.size()), data - 1, after,
                                  after.empty() ? 1 : since[after]});
        }
        if (kept.lines.size() == firstKept) continue;
        // Its elements are known only where a comment is kept.
        KeptSection section{b.head, b.headIndex, {}, {}};
        for (std::size_t e = 0; e < k; ++e)
            section.earlierHeads.emplace_back(read.blocks[e].head, read.blocks[e].headIndex);
        KeyIndex index(section.records);
        BlockKeys(read, b, section.records, index, nullptr);
        kept.sections.push_back(std::move(section));
    }
    return kept;
}

KeptComments CommentLinesKept(std::string_view text, const std::vector<std::string>& own) {
    // Its lines as the section readers take them: a byte-order mark is no part of the first.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    return CommentLinesKept(SplitTextLines(text), own);
}

namespace {

// The written text's lines with their ends, and the line end it uses.
struct WrittenLines {
    std::vector<std::string_view> texts, ends;
    std::string_view eol;
};

WrittenLines SplitWritten(std::string_view written) {
    WrittenLines w;
    w.texts.reserve(written.size() / 32);
    w.ends.reserve(written.size() / 32);
    for (std::size_t at = 0; at < written.size();) {
        // The next line feed, then a carriage return before it (memchr: a byte loop or
        // find_first_of costs several times more on a large file).
        const char* from = written.data() + at;
        const void* lf = std::memchr(from, '\n', written.size() - at);
        std::size_t end = lf ? std::size_t(static_cast<const char*>(lf) - written.data()) : written.size();
        if (const void* cr = std::memchr(from, '\r', end - at))
            end = std::size_t(static_cast<const char*>(cr) - written.data());
        std::size_t next = end;
        if (next < written.size())
            next += written[next] == '\r' && next + 1 < written.size() && written[next + 1] == '\n' ? 2 : 1;
        w.texts.push_back(written.substr(at, end - at));
        w.ends.push_back(written.substr(end, next - end));
        at = next;
    }
    w.eol = written.find("\r\n") != std::string_view::npos ? "\r\n"
            : written.find('\n') != std::string_view::npos ? "\n"
                                                           : "\r\n";
    return w;
}

// The kept comments put back into one written text: first the line each follows there (its
// anchor; -1 the file's start), found by key once per block, then the text with them and
// where they stand in it for the next save.
class Placing {
public:
    Placing(const KeptComments& kept, std::string_view written)
        : kept_(kept),
          written_(written),
          lines_(SplitWritten(written)),
          p_(Parse(lines_.texts)),
          found_(p_.blocks.size()),
          keyed_(p_.blocks.size(), false),
          lineOf_(kept.sections.size()),
          firstAfter_(lines_.texts.size() + 1, -1),
          lastAfter_(lines_.texts.size() + 1, -1),
          nextAfter_(kept.lines.size(), -1) {}

    PlacedComments Place() {
        FindTargets();
        for (std::size_t c = 0; c < kept_.lines.size(); ++c) Anchor(c);
        Emit();
        return std::move(placed_);
    }

private:
    // A written block's elements, found by key.
    struct Found {
        std::vector<ElementKey> keys;
        std::vector<std::size_t> at;  // the line of each key
        KeyIndex index{keys};
    };
    // A kept section's written block, or where its comments go when it is gone: the end of the
    // nearest section before it that is there (-1: the file's start).
    struct Target {
        int32_t block = -1;
        bool gone = false;
    };
    static constexpr std::ptrdiff_t kUnknown = -2;

    void KeyBlock(int32_t b) {
        if (b < 0 || keyed_[std::size_t(b)]) return;
        keyed_[std::size_t(b)] = true;
        Found& f = found_[std::size_t(b)];
        BlockKeys(p_, p_.blocks[std::size_t(b)], f.keys, f.index, &f.at);
    }

    void FindTargets() {
        targets_.resize(kept_.sections.size());
        for (std::size_t s = 0; s < kept_.sections.size(); ++s) {
            const KeptSection& section = kept_.sections[s];
            Target& t = targets_[s];
            t.block = FindBlock(p_, section.head, section.headIndex);
            if (t.block < 0) {
                t.gone = true;
                for (auto e = section.earlierHeads.rbegin(); e != section.earlierHeads.rend() && t.block < 0;
                     ++e)
                    t.block = FindBlock(p_, e->first, e->second);
            }
            KeyBlock(t.block);
        }
    }

    std::ptrdiff_t LastLineOf(const Block& b) const {
        std::ptrdiff_t last = std::ptrdiff_t(b.first) - (b.head.empty() ? 1 : 0);
        for (std::size_t i = b.first; i < b.end; ++i)
            if (p_.lines[i].kind != Kind::kBlank) last = std::ptrdiff_t(i);
        return last;
    }
    // Where a block's data begins: after its last line before its first data line that is no blank.
    std::ptrdiff_t DataStartOf(const Block& b) const {
        std::ptrdiff_t last = std::ptrdiff_t(b.first) - (b.head.empty() ? 1 : 0);
        for (std::size_t i = b.first; i < b.end && p_.lines[i].kind != Kind::kData; ++i)
            if (p_.lines[i].kind != Kind::kBlank) last = std::ptrdiff_t(i);
        return last;
    }

    // The written line of an element read in kept section s (-1 gone), worked out when asked.
    std::ptrdiff_t WrittenLine(std::size_t s, int32_t r) {
        std::vector<std::ptrdiff_t>& lines = lineOf_[s];
        if (lines.empty()) lines.assign(kept_.sections[s].records.size(), kUnknown);
        std::ptrdiff_t& line = lines[std::size_t(r)];
        if (line == kUnknown) {
            const ElementKey& key = kept_.sections[s].records[std::size_t(r)];
            const Found& f = found_[std::size_t(targets_[s].block)];
            const int32_t at = key.removed ? -1 : f.index.Find(key);
            line = at < 0 ? -1 : std::ptrdiff_t(f.at[std::size_t(at)]);
        }
        return line;
    }

    // The line a moved comment follows now, as a message names it: an element, else the head
    // of the section it stands in ("" at the file's start).
    std::string NowAfter(std::ptrdiff_t line) {
        if (line < 0) return {};
        std::size_t b = 0;
        while (b + 1 < p_.blocks.size() && p_.blocks[b + 1].first <= std::size_t(line)) ++b;
        const Block& block = p_.blocks[b];
        if (p_.lines[std::size_t(line)].kind == Kind::kData) {
            KeyBlock(int32_t(b));
            const Found& f = found_[b];
            const auto at = std::lower_bound(f.at.begin(), f.at.end(), std::size_t(line));
            if (at != f.at.end() && *at == std::size_t(line))
                return Described(f.keys[std::size_t(at - f.at.begin())], block.head);
        }
        return block.head;
    }

    // After the writer's comment the comment followed, from its element's line.
    std::ptrdiff_t AfterOwnComment(const KeptComment& comment, const Block& block,
                                   std::ptrdiff_t anchor) const {
        int32_t n = 0;
        for (std::size_t i = std::size_t(anchor + 1); i < block.end && n < comment.afterIndex; ++i) {
            const Kind kind = p_.lines[i].kind;
            if (kind == Kind::kData || kind == Kind::kHead) break;
            if (kind == Kind::kComment && CommentKey(p_.lines[i].text) == comment.after) {
                anchor = std::ptrdiff_t(i);
                ++n;
            }
        }
        return anchor;
    }

    // Where comment c goes, noted in the chain of the comments after that line; told when its
    // element or section is gone, or an editor changed its element.
    void Anchor(std::size_t c) {
        const KeptComment& comment = kept_.lines[c];
        const std::size_t s = std::size_t(comment.section);
        const KeptSection& section = kept_.sections[s];
        const Target& t = targets_[s];
        std::ptrdiff_t anchor = -1;
        MovedComment told{comment.text, section.head, {}, {}, false};
        bool moved = false;
        if (t.gone) {
            anchor = t.block >= 0 ? LastLineOf(p_.blocks[std::size_t(t.block)]) : -1;
            moved = true;
            told.gone = section.head;
        } else {
            const Block& block = p_.blocks[std::size_t(t.block)];
            anchor = std::ptrdiff_t(block.first) - (block.head.empty() ? 1 : 0);
            if (comment.record >= 0) {
                const ElementKey& record = section.records[std::size_t(comment.record)];
                std::ptrdiff_t line = WrittenLine(s, comment.record);
                if (line < 0) {
                    // Its element is gone: at its place, after the nearest before it still written.
                    moved = true;
                    told.gone = Described(record.removed ? ElementKey{record.name, 0, 0, false, {}} : record,
                                          section.head);
                    // A closable pipe's goes after its section's line, not after another pipe
                    // of that section, which it would seem to describe.
                    const KeyRule& rule = KeyRuleOf(section.head);
                    const std::string_view under = SectionOfClosablePipe(rule, record);
                    for (int32_t r = comment.record - 1; r >= 0 && line < 0; --r)
                        if (under.empty() ||
                            SectionOfClosablePipe(rule, section.records[std::size_t(r)]) != under)
                            line = WrittenLine(s, r);
                    if (line < 0) line = DataStartOf(block);
                } else if (!record.was.empty()) {
                    told = {comment.text, section.head, record.was, Described(record, section.head), true};
                }
                anchor = line;
            }
            if (!comment.after.empty() && !moved) anchor = AfterOwnComment(comment, block, anchor);
        }
        const std::size_t slot = std::size_t(anchor + 1);
        if (lastAfter_[slot] < 0)
            firstAfter_[slot] = int32_t(c);
        else
            nextAfter_[std::size_t(lastAfter_[slot])] = int32_t(c);
        lastAfter_[slot] = int32_t(c);
        if (moved) told.now = NowAfter(anchor);
        if (moved || told.changed) placed_.moved.push_back(std::move(told));
    }

    // The comments after line i (-1: before the first), and where each stands for the next
    // save: in the block of the line it follows, after that block's element at or before it
    // and the writer's comment directly before it.
    void Put(std::ptrdiff_t i) {
        int32_t c = firstAfter_[std::size_t(i + 1)];
        if (c < 0) return;
        const int32_t b = i < 0 ? 0 : blockOfLine_[std::size_t(i)];
        const Block& block = p_.blocks[std::size_t(b)];
        KeyBlock(b);
        const Found& f = found_[std::size_t(b)];
        int32_t record = -1, afterIndex = 0;
        std::string after;
        for (std::ptrdiff_t j = i; j >= std::ptrdiff_t(block.first) && j >= 0; --j) {
            const Kind kind = p_.lines[std::size_t(j)].kind;
            if (kind == Kind::kComment) {
                const std::string key = CommentKey(p_.lines[std::size_t(j)].text);
                if (after.empty()) after = key;
                if (key == after) ++afterIndex;
            }
            if (kind == Kind::kData) {
                const auto at = std::lower_bound(f.at.begin(), f.at.end(), std::size_t(j));
                record = int32_t(at - f.at.begin());
                break;
            }
        }
        if (newSectionOf_[std::size_t(b)] < 0) {
            newSectionOf_[std::size_t(b)] = int32_t(placed_.kept.sections.size());
            KeptSection section{block.head, block.headIndex, {}, {}};  // its elements at the end
            for (std::size_t e = 0; e < std::size_t(b); ++e)
                section.earlierHeads.emplace_back(p_.blocks[e].head, p_.blocks[e].headIndex);
            placed_.kept.sections.push_back(std::move(section));
        }
        for (; c >= 0; c = nextAfter_[std::size_t(c)]) {
            placed_.text.append(kept_.lines[std::size_t(c)].text).append(lines_.eol);
            placed_.kept.lines.push_back({kept_.lines[std::size_t(c)].text, newSectionOf_[std::size_t(b)],
                                          record, after, std::max(afterIndex, 1)});
        }
    }

    void Emit() {
        std::string& out = placed_.text;
        out.reserve(written_.size() + kept_.lines.size() * 48);
        blockOfLine_.reserve(lines_.texts.size());
        for (std::size_t b = 0; b < p_.blocks.size(); ++b)
            for (std::size_t i = p_.blocks[b].first; i < p_.blocks[b].end; ++i)
                blockOfLine_.push_back(int32_t(b));
        newSectionOf_.assign(p_.blocks.size(), -1);
        Put(-1);
        for (std::size_t i = 0; i < lines_.texts.size(); ++i) {
            out.append(lines_.texts[i]);
            if (lines_.ends[i].empty() && firstAfter_[i + 1] >= 0)
                out.append(lines_.eol);
            else
                out.append(lines_.ends[i]);
            Put(std::ptrdiff_t(i));
        }
        for (std::size_t b = 0; b < p_.blocks.size(); ++b)
            if (newSectionOf_[b] >= 0)
                placed_.kept.sections[std::size_t(newSectionOf_[b])].records = std::move(found_[b].keys);
    }

    const KeptComments& kept_;
    std::string_view written_;
    WrittenLines lines_;
    Parsed p_;
    std::vector<Found> found_;
    std::vector<bool> keyed_;
    std::vector<Target> targets_;
    std::vector<std::vector<std::ptrdiff_t>> lineOf_;  // per kept section, by element read
    // The comments after each line (index 0: before the first), in the order read.
    std::vector<int32_t> firstAfter_, lastAfter_, nextAfter_;
    std::vector<int32_t> blockOfLine_;   // the block of each written line
    std::vector<int32_t> newSectionOf_;  // by written block, its section in placed_.kept
    PlacedComments placed_;
};

}  // namespace

PlacedComments PlaceKeptComments(const KeptComments& kept, std::string_view written) {
    if (kept.Empty()) {
        PlacedComments placed;
        placed.text = std::string(written);
        return placed;
    }
    return Placing(kept, written).Place();
}

std::string WithKeptComments(const KeptComments& kept, std::string_view written) {
    return PlaceKeptComments(kept, written).text;
}

namespace {

// What word w of a key's words names ('N' a node, 'L' a link, ' ' neither): by its place, or
// by the word before it (a rule's LINK, NODE or TANK; a reaction's kind).
char NamedBy(const KeyRule& rule, const std::vector<std::string_view>& words, std::size_t w) {
    if (rule.form == Form::kWords) return w < rule.classes.size() ? rule.classes[w] : ' ';
    if (w == 0) return ' ';
    const std::string_view before = words[w - 1];
    if (rule.form == Form::kReaction && w == 1)
        return before == "TANK" ? 'N' : before == "BULK" || before == "WALL" ? 'L' : ' ';
    if (rule.form == Form::kWhole && rule.scope == Scope::kRules)
        return before == "LINK" ? 'L' : before == "NODE" || before == "TANK" ? 'N' : ' ';
    return ' ';
}

bool Reached(const KeyRule& rule, RenamedIn in) {
    return (rule.scope == Scope::kNetwork && in.network) || (rule.scope == Scope::kRules && in.rules) ||
           (rule.scope == Scope::kQuality && in.quality);
}

// Each key of the sections `in` reaches that names the node (link false) or link `name`
// (folded), with the words of its name: `act` gets the key and which words name it.
template <class Act>
void ForEachKeyNaming(KeptComments& kept, bool link, const std::string& name, RenamedIn in, Act act) {
    const char reached = link ? 'L' : 'N';
    std::vector<std::string_view> words;
    std::vector<bool> hits;
    for (KeptSection& section : kept.sections) {
        const KeyRule& rule = KeyRuleOf(section.head);
        if (!Reached(rule, in)) continue;
        for (ElementKey& key : section.records) {
            // An element gone keeps the name it had: none given that name later is it.
            if (key.removed || key.name.find(name) == std::string::npos) continue;
            SplitWords(key.name, words);
            hits.assign(words.size(), false);
            bool any = false;
            for (std::size_t w = 0; w < words.size(); ++w)
                if (words[w] == name && NamedBy(rule, words, w) == reached) hits[w] = any = true;
            if (any) act(key, words, hits);
        }
    }
}

}  // namespace

void RenameInKeptComments(KeptComments& kept, bool link, std::string_view oldName, std::string_view newName,
                          RenamedIn in) {
    const std::string from = Folded(oldName, true), to = Folded(newName, true);
    if (from.empty() || from == to) return;
    ForEachKeyNaming(
        kept, link, from, in,
        [&](ElementKey& key, const std::vector<std::string_view>& words, const std::vector<bool>& hits) {
            std::string name;
            for (std::size_t w = 0; w < words.size(); ++w) {
                if (w > 0) name += ' ';
                name += hits[w] ? to : std::string(words[w]);
            }
            key.name = std::move(name);
        });
}

void RemovedInKeptComments(KeptComments& kept, bool link, std::string_view name, RenamedIn in) {
    const std::string gone = Folded(name, true);
    if (gone.empty()) return;
    ForEachKeyNaming(kept, link, gone, in,
                     [](ElementKey& key, const std::vector<std::string_view>&, const std::vector<bool>&) {
                         key.removed = true;
                     });
}

void MovedInKeptComments(KeptComments& kept, bool link, std::string_view name,
                         const std::vector<std::string_view>& heads, std::string_view toHead) {
    const std::string key = Folded(name, true);
    const std::string_view to = KeyRuleOf(Folded(toHead, true)).head;
    if (key.empty() || to.empty()) return;
    const char reached = link ? 'L' : 'N';
    // A section of the kind's heads whose lines name the element by their first word.
    auto movesFrom = [&](const KeptSection& section) {
        const KeyRule& rule = KeyRuleOf(section.head);
        return rule.head != to && rule.form == Form::kWords && rule.words == 1 && rule.classes.size() == 1 &&
               rule.classes[0] == reached && std::find(heads.begin(), heads.end(), rule.head) != heads.end();
    };
    int32_t target = -1, record = -1;
    for (KeptComment& comment : kept.lines) {
        if (comment.record < 0) continue;
        const KeptSection& from = kept.sections[std::size_t(comment.section)];
        if (!movesFrom(from)) continue;
        const ElementKey& was = from.records[std::size_t(comment.record)];
        if (was.removed || was.name != key) continue;
        if (target < 0) {
            for (std::size_t s = 0; s < kept.sections.size() && target < 0; ++s)
                if (KeyRuleOf(kept.sections[s].head).head == to) target = int32_t(s);
            if (target < 0) {
                // No comment stood in that section yet: it holds the element alone, and were
                // it gone, its comments would go after the section they came from.
                KeptSection section{std::string(to), 0, from.earlierHeads, {}};
                section.earlierHeads.emplace_back(from.head, from.headIndex);
                kept.sections.push_back(std::move(section));
                target = int32_t(kept.sections.size() - 1);
            }
            // Back where it was read: its own line there; else one more element of the section.
            std::vector<ElementKey>& records = kept.sections[std::size_t(target)].records;
            for (std::size_t r = 0; r < records.size() && record < 0; ++r)
                if (!records[r].removed && records[r].continuation == 0 && records[r].name == key)
                    record = int32_t(r);
            if (record < 0) {
                records.push_back({key, 0, 0, false, {}});
                record = int32_t(records.size() - 1);
            }
        }
        // Its own line now: a demand line's comment follows the reservoir's one line.
        comment.section = target;
        comment.record = record;
        comment.after.clear();
        comment.afterIndex = 1;
    }
}

void RenumberedInKeptComments(KeptComments& kept, std::string_view head,
                              const std::vector<std::pair<int32_t, int32_t>>& became) {
    const std::string_view wanted = KeyRuleOf(Folded(head, true)).head;
    if (wanted.empty() || became.empty()) return;
    std::unordered_map<int32_t, int32_t> to;
    for (const auto& [was, now] : became) to.emplace(was, now);
    for (KeptSection& section : kept.sections) {
        if (KeyRuleOf(section.head).head != wanted) continue;
        for (ElementKey& key : section.records) {
            if (key.removed || key.name.empty() || key.name.size() > 9 ||
                key.name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const auto it = to.find(std::stoi(key.name));
            if (it == to.end()) continue;
            if (it->second <= 0) {
                key.removed = true;
                continue;
            }
            // As the file wrote it: zero-filled to its width where it was.
            std::string now = std::to_string(it->second);
            if (key.name.size() > now.size() && key.name.front() == '0')
                now.insert(0, key.name.size() - now.size(), '0');
            key.name = std::move(now);
        }
    }
}

void RulesStoredInKeptComments(KeptComments& kept, std::string_view head,
                               const std::vector<std::string>& before, const std::vector<StoredRule>& now) {
    // Each rule as the editor found it, by its text and which of that text it was.
    std::unordered_map<std::string, std::vector<int32_t>> beforeOf;
    for (std::size_t i = 0; i < before.size(); ++i) beforeOf[Folded(before[i], true)].push_back(int32_t(i));
    // Each rule now, by its text and which of that text it is (a new one counts too), and the
    // rule now each one before became (-1: removed).
    std::vector<std::string> texts(now.size());
    std::vector<int32_t> occurrences(now.size()), became(before.size(), -1);
    std::unordered_map<std::string, int32_t> count;
    for (std::size_t j = 0; j < now.size(); ++j) {
        texts[j] = Folded(now[j].text, true);
        occurrences[j] = count[texts[j]]++;
        if (now[j].origin >= 1 && std::size_t(now[j].origin) <= before.size())
            became[std::size_t(now[j].origin - 1)] = int32_t(j);
    }
    const std::string wanted = Folded(head, true);
    for (KeptSection& section : kept.sections) {
        if (section.head != wanted) continue;
        std::unordered_map<std::string, int32_t> seen;
        for (ElementKey& key : section.records) {
            if (key.removed || key.continuation != 0) continue;
            const auto rules = beforeOf.find(key.name);
            const int32_t n = seen[key.name]++;
            if (rules == beforeOf.end() || n >= int32_t(rules->second.size())) continue;
            const int32_t j = became[std::size_t(rules->second[std::size_t(n)])];
            if (j < 0) {
                key.removed = true;
                continue;
            }
            if (texts[std::size_t(j)] != key.name && key.was.empty()) key.was = key.name;
            key.name = texts[std::size_t(j)];
            key.occurrence = occurrences[std::size_t(j)];
            if (key.was == key.name) key.was.clear();  // changed back
        }
    }
}

}  // namespace pelmo
