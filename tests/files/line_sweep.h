#pragma once
// Every line of a project's files, changed the ways a hand or another program changes a line:
// the line twice, the line twice with another value, a word with a letter lost or added, a
// line of no meaning before and after it, a stray section head after it, a comment line added
// after it, a comment or a name one character over its field; a number negated, beyond any
// Double (too large, or not zero and too small), with a letter in it or after it, or written
// as `nan`, `0x1A` or `.5`; a head with a letter in it; the program's byte escape (of "/" and
// of NUL) and a byte outside Windows-1252 in every word that is no number; a word appended
// after the line's last; a number written with a decimal comma; and the whole file with a
// byte-order mark or CR-only ends. Each change says which lines a message about it may name,
// and what a save must show when the open took it without a word: that the change is held
// (the saved file differs from the one saved from the file as it was, the changed word or
// comment is in it) or, for a section head, that it changed nothing. The workbench's sweep
// (tests/files) and the engine's (tests/engine) read the same cases.
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo::test {

enum class LineChange {
    kTwice,
    kTwiceOtherValue,
    kLetterLost,
    kLetterAdded,
    kNoMeaningBefore,
    kNoMeaningAfter,
    kStrayHead,
    kCommentOver,
    kNameOver,
    kNegated,
    kHuge,
    kLetterInNumber,
    kLetterAfterNumber,
    kNan,
    kHex,
    kLetterInHead,
    kCommentLine,
    kEscapedSlash,
    kEscapedNul,
    kOutside1252,
    kByteOrderMark,
    kCrOnly,
    kWordAppended,
    kDecimalComma,
    kUnderflow,
    kPointHalf,
};

inline const char* ChangeName(LineChange c) {
    switch (c) {
        case LineChange::kTwice:
            return "twice";
        case LineChange::kTwiceOtherValue:
            return "twice with another value";
        case LineChange::kLetterLost:
            return "a letter lost";
        case LineChange::kLetterAdded:
            return "a letter added";
        case LineChange::kNoMeaningBefore:
            return "a line of no meaning before";
        case LineChange::kNoMeaningAfter:
            return "a line of no meaning after";
        case LineChange::kStrayHead:
            return "a stray head after";
        case LineChange::kCommentOver:
            return "a comment over its field";
        case LineChange::kNameOver:
            return "a name over its field";
        case LineChange::kNegated:
            return "a number negated";
        case LineChange::kHuge:
            return "a number of 1e400";
        case LineChange::kLetterInNumber:
            return "a letter in a number";
        case LineChange::kLetterAfterNumber:
            return "a letter after a number";
        case LineChange::kNan:
            return "a number written nan";
        case LineChange::kHex:
            return "a number written 0x1A";
        case LineChange::kLetterInHead:
            return "a letter in a head";
        case LineChange::kCommentLine:
            return "a comment line after";
        case LineChange::kEscapedSlash:
            return "an escaped \"/\" in a word";
        case LineChange::kEscapedNul:
            return "an escaped NUL in a word";
        case LineChange::kOutside1252:
            return "a byte outside Windows-1252 in a word";
        case LineChange::kByteOrderMark:
            return "a byte-order mark";
        case LineChange::kCrOnly:
            return "CR-only line ends";
        case LineChange::kWordAppended:
            return "a word appended";
        case LineChange::kDecimalComma:
            return "a decimal comma in a number";
        case LineChange::kUnderflow:
            return "a number of 1E-400 or -1E-400";
        case LineChange::kPointHalf:
            return "a number written .5";
    }
    return "?";
}

// What a save of a project opened without a word must show for the change to count as read.
enum class SilentProof {
    kDiffers,          // the saved file differs from the one saved from the file as it was
    kDiffersFromBoth,  // ... and from the one saved with the line changed in place (otherText)
    kKept,             // the saved file holds `kept` (a word, or a comment's text)
    kSame,             // the saved file is the one saved from the file as it was (a head)
    kReadAsBefore,     // as kSame, a leading byte-order mark and the line ends set aside: the
                       // file means what it meant, and must be read without a word
    kTold,             // none: the change must be told (a settings file's save keeps every line
                       // where it stands, so a line no key reads would stay unread)
};

struct LineCase {
    std::string file;  // the file's name in the project folder
    int line = 0;      // the line changed, from 1, in the file as it was
    LineChange change = LineChange::kTwice;
    int word = 0;                // the word changed (from 1); 0 for the whole line
    std::string text;            // the whole file with the change
    std::vector<int> toldLines;  // the lines of `text` a message about the change may name
    SilentProof proof = SilentProof::kDiffers;
    std::string kept;       // kKept
    std::string otherText;  // kDiffersFromBoth
    std::string Name() const {
        return file + " line " + std::to_string(line) + ", " + ChangeName(change) +
               (word > 0 ? " (word " + std::to_string(word) + ")" : "");
    }
};

// How the lines of a file are read: section files split their words at blanks and keep a
// comment after ";"; settings files (key=value, lists with commas) also at "=" and ","; a
// project file's ";" line is its title, data as much as a name.
struct SweepStyle {
    bool settingsWords = false;
    bool titleLines = false;
};

// The comment widths a change goes one over: the narrowest comment field and the widest.
inline constexpr int kCommentWidths[] = {40, 80};
// A name one character over the 16 a name field holds.
inline constexpr std::size_t kNameOverWidth = 17;
inline constexpr const char* kNoMeaningLine = "ZQX WVK QJX ZZT";
inline constexpr const char* kStrayHeadLine = "[DRAFT] version 2";
inline constexpr const char* kCommentLineText = "; added by hand";
inline constexpr const char* kCommentLineKept = "added by hand";
// A number typed after a line's last word: read as one more value where the line takes more,
// else told (a reader that reads the fields it knows would drop it).
inline constexpr const char* kAppendedWord = "9.75";
// The program's byte escape (a byte undefined in Windows-1252, then two hexadecimal digits) of
// "/" and of NUL; and another byte Windows-1252 leaves undefined.
inline constexpr const char* kEscapedSlash =
    "\x81"
    "2F";
inline constexpr const char* kEscapedNul =
    "\x81"
    "00";
inline constexpr const char* kOutside1252 = "\x9D";
inline constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

namespace sweep_detail {

struct Word {
    std::size_t at, size;
};

inline bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A word the files' readers take for a number: all of it read as a finite Double.
inline bool IsNumberWord(std::string_view word, double* value = nullptr) {
    if (word.empty() || word.size() > 60) return false;
    const std::string text(word);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    if (text.find_first_of("xXnNiI") != std::string::npos) return false;  // hex, nan, inf
    if (value) *value = v;
    return true;
}

// A word that names a file: letters, a dot and an extension of one to three letters. Such a
// word given an escape or a NUL must be refused at its line: a name is taken only bare.
inline bool IsFileNameWord(std::string_view word) {
    const std::size_t dot = word.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || word.size() - dot - 1 < 1 || word.size() - dot - 1 > 3)
        return false;
    for (std::size_t i = dot + 1; i < word.size(); ++i)
        if (!IsLetter(word[i])) return false;
    return IsLetter(word[0]);
}

inline std::vector<std::string> SplitLines(const std::string& text, std::string& end, bool& lastEnded) {
    end = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    lastEnded = line.empty();
    if (!line.empty()) lines.push_back(line);
    return lines;
}

inline std::string Join(const std::vector<std::string>& lines, const std::string& end, bool lastEnded) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (i + 1 < lines.size() || lastEnded) out += end;
    }
    return out;
}

// The part of the line that holds data: before its ";" (a settings file's ";" begins a comment
// line only); the whole title line of a project file.
inline std::size_t DataEnd(const std::string& line, const SweepStyle& style) {
    if (style.titleLines && !line.empty() && line[0] == ';') return line.size();
    if (style.settingsWords) {
        const std::size_t first = line.find_first_not_of(" \t");
        return first != std::string::npos && line[first] == ';' ? 0 : line.size();
    }
    const std::size_t semi = line.find(';');
    return semi == std::string::npos ? line.size() : semi;
}

inline std::vector<Word> Words(const std::string& line, std::size_t dataEnd, const SweepStyle& style) {
    std::vector<Word> words;
    const std::string separators = style.settingsWords ? " \t=," : " \t";
    std::size_t i = 0;
    while (i < dataEnd) {
        while (i < dataEnd && separators.find(line[i]) != std::string::npos) ++i;
        const std::size_t from = i;
        while (i < dataEnd && separators.find(line[i]) == std::string::npos) ++i;
        if (i > from) words.push_back({from, i - from});
    }
    return words;
}

// A number word as a hand in a comma locale writes it: its point a comma, with a 0 before a
// point no digit precedes; a whole number given a decimal ",5".
inline std::string DecimalCommaForm(const std::string& word) {
    const std::size_t point = word.find('.');
    if (point == std::string::npos) {
        const std::size_t last = word.find_last_of("0123456789");
        return word.substr(0, last + 1) + ",5" + word.substr(last + 1);
    }
    const bool digitBefore = point > 0 && word[point - 1] >= '0' && word[point - 1] <= '9';
    const bool digitAfter = point + 1 < word.size() && word[point + 1] >= '0' && word[point + 1] <= '9';
    return word.substr(0, point) + (digitBefore ? "" : "0") + "," + (digitAfter ? "" : "5") +
           word.substr(point + 1);
}

// Another value of the line: its last number changed, else its last word taken for another
// of the words that may stand there; "" when neither.
inline std::string OtherValueLine(const std::string& line, const std::vector<Word>& words) {
    for (std::size_t k = words.size(); k-- > 0;) {
        const std::string word = line.substr(words[k].at, words[k].size);
        double v = 0;
        if (!IsNumberWord(word, &v)) continue;
        char text[64];
        std::snprintf(text, sizeof text, "%.9g", v == 0 ? 1.0 : v * 2 + (v == std::floor(v) ? 0 : 0.5));
        std::string other = line;
        other.replace(words[k].at, words[k].size, text);
        return other;
    }
    static const std::pair<const char*, const char*> kOthers[] = {
        {"OPEN", "CLOSED"}, {"CLOSED", "OPEN"}, {"D-W1", "H-W"},     {"H-W", "D-W1"}, {"D-W2", "H-W"},
        {"C-M", "H-W"},     {"YES", "NO"},      {"NO", "YES"},       {"FULL", "NO"},  {"CHLORINE", "AGE"},
        {"AGE", "NONE"},    {"NONE", "AGE"},    {"CHEMICAL", "AGE"}, {"ON", "OFF"},   {"OFF", "ON"},
    };
    if (words.empty()) return "";
    std::string last = line.substr(words.back().at, words.back().size);
    for (char& c : last)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    for (const auto& [from, to] : kOthers)
        if (last == from) {
            std::string other = line;
            other.replace(words.back().at, words.back().size, to);
            return other;
        }
    return "";
}

}  // namespace sweep_detail

namespace sweep_detail {

// The cases of one file, line by line.
class CaseMaker {
public:
    CaseMaker(const std::string& file, const std::string& text, const SweepStyle& style)
        : file_(file), style_(style), lines_(SplitLines(text, end_, lastEnded_)) {}

    std::vector<LineCase> All(const std::string& text) {
        for (i_ = 0; i_ < lines_.size(); ++i_) {
            const std::string& line = lines_[i_];
            dataEnd_ = DataEnd(line, style_);
            words_ = Words(line, dataEnd_, style_);
            if (words_.empty()) continue;
            n_ = int(i_) + 1;
            head_ = line[words_[0].at] == '[';
            LineOnly();
            if (style_.titleLines && line[0] == ';') continue;
            for (std::size_t k = 0; k < words_.size(); ++k) WordOnly(k);
        }
        WholeFile(text);
        return std::move(cases_);
    }

private:
    void Add(LineChange change, int word, const std::vector<std::string>& changed, std::vector<int> told,
             SilentProof proof, std::string kept = "", std::string otherText = "") {
        LineCase c;
        c.file = file_;
        c.line = n_;
        c.change = change;
        c.word = word;
        c.text = Join(changed, end_, lastEnded_);
        c.toldLines = std::move(told);
        c.proof = proof;
        c.kept = std::move(kept);
        c.otherText = std::move(otherText);
        cases_.push_back(std::move(c));
    }
    std::vector<std::string> Inserted(std::size_t at, const std::string& extra) const {
        std::vector<std::string> changed = lines_;
        changed.insert(changed.begin() + std::ptrdiff_t(at), extra);
        return changed;
    }
    std::vector<std::string> Replaced(const std::string& with) const {
        std::vector<std::string> changed = lines_;
        changed[i_] = with;
        return changed;
    }
    // A settings file's save keeps every line where it stands: a line read by no key, or a key
    // given again, must be told.
    SilentProof Proof(SilentProof p) const { return style_.settingsWords ? SilentProof::kTold : p; }

    // The changes of the line as a whole.
    void LineOnly() {
        const std::string& line = lines_[i_];
        const int n = n_;
        Add(LineChange::kTwice, 0, Inserted(i_ + 1, line), {n, n + 1},
            Proof(head_ ? SilentProof::kSame : SilentProof::kDiffers));
        if (const std::string other = OtherValueLine(line, words_); !other.empty())
            Add(LineChange::kTwiceOtherValue, 0, Inserted(i_ + 1, other), {n, n + 1},
                Proof(SilentProof::kDiffersFromBoth), "", Join(Replaced(other), end_, lastEnded_));
        Add(LineChange::kNoMeaningBefore, 0, Inserted(i_, kNoMeaningLine), {n}, Proof(SilentProof::kKept),
            "ZQX");
        Add(LineChange::kNoMeaningAfter, 0, Inserted(i_ + 1, kNoMeaningLine), {n + 1},
            Proof(SilentProof::kKept), "ZQX");
        Add(LineChange::kStrayHead, 0, Inserted(i_ + 1, kStrayHeadLine), {n + 1}, Proof(SilentProof::kKept),
            "[DRAFT]");
        // A title line is text: a word more is more of it, as any other change of it.
        if (!(style_.titleLines && line[0] == ';')) {
            std::string appended = line;
            appended.insert(words_.back().at + words_.back().size, std::string("  ") + kAppendedWord);
            Add(LineChange::kWordAppended, 0, Replaced(appended), {n}, Proof(SilentProof::kKept), kAppendedWord);
        }
        // A comment line means nothing: kept where it stands, or told.
        // (Where the file keeps one comment, the later of two is told.)
        std::vector<int> commented = {n + 1};
        for (std::size_t k = 0; k < lines_.size(); ++k)
            if (lines_[k].find(';') != std::string::npos)
                commented.push_back(int(k < i_ + 1 ? k + 1 : k + 2));
        Add(LineChange::kCommentLine, 0, Inserted(i_ + 1, kCommentLineText), commented, SilentProof::kKept,
            kCommentLineKept);
        // A comment where the line holds one (a title line is all comment).
        const bool title = style_.titleLines && line[0] == ';';
        if (title || (!style_.settingsWords && dataEnd_ < line.size())) {
            for (const int width : kCommentWidths) {
                std::string comment = "Comment of " + std::to_string(width + 1) + " characters ";
                comment.resize(std::size_t(width + 1), '-');
                const std::string changed = title ? ";" + comment : line.substr(0, dataEnd_) + "; " + comment;
                Add(LineChange::kCommentOver, 0, Replaced(changed), {n}, SilentProof::kKept, comment);
            }
        }
    }

    std::vector<std::string> WithWord(std::size_t k, const std::string& other) const {
        std::string changed = lines_[i_];
        changed.replace(words_[k].at, words_[k].size, other);
        return Replaced(changed);
    }

    // The changes of a number: read as the text says (the save holds the word) or told.
    void NumberWord(int w, std::size_t k, const std::string& word, double value) {
        const std::vector<int> at = {n_};
        if (value != 0)
            Add(LineChange::kNegated, w, WithWord(k, word[0] == '-' ? word.substr(1) : "-" + word), at,
                SilentProof::kDiffers);
        const std::size_t digit = word.find_first_of("0123456789");
        const std::string inside = word.substr(0, digit + 1) + "O" + word.substr(digit + 1);
        const std::pair<LineChange, std::string> forms[] = {
            {LineChange::kHuge, "1e400"},
            {LineChange::kLetterInNumber, inside},
            {LineChange::kLetterAfterNumber, word + "q"},
            {LineChange::kNan, "nan"},
            {LineChange::kHex, "0x1A"},
        };
        for (const auto& [change, form] : forms)
            Add(change, w, WithWord(k, form), at, Proof(SilentProof::kKept), form);
        // A fraction without the 0 before its point: read as the half it is, or told at its own
        // line (a count of rows read as 0 must not be told at the row it then leaves unread).
        if (value != 0.5) Add(LineChange::kPointHalf, w, WithWord(k, ".5"), at, SilentProof::kDiffers);
        // Not zero, yet read as 0 by a Double: kept as written only by telling it. The sign
        // alternates from word to word (one case a word keeps the sweep's time).
        const std::string tiny = (n_ + w) % 2 == 0 ? "1E-400" : "-1E-400";
        Add(LineChange::kUnderflow, w, WithWord(k, tiny), at, Proof(SilentProof::kKept), tiny);
        // The number as a hand in a comma locale types it: "1100,5" for 1100.5, "0,5" for .5.
        // No save writes a comma between two digits, and these files part words at a comma:
        // told at its line, unless the line is its one word (then every word of the line is
        // parted by a comma, and it may be read as it stands). A settings file's lists are
        // written with commas.
        if (!style_.settingsWords)
            Add(LineChange::kDecimalComma, w, WithWord(k, DecimalCommaForm(word)), at,
                words_.size() > 1 ? SilentProof::kTold : SilentProof::kDiffers);
    }

    void WordOnly(std::size_t k) {
        const std::string word = lines_[i_].substr(words_[k].at, words_[k].size);
        const int w = int(k) + 1;
        double value = 0;
        if (IsNumberWord(word, &value)) return NumberWord(w, k, word, value);
        std::size_t last = word.size();
        while (last > 0 && !IsLetter(word[last - 1])) --last;
        if (last == 0) return;
        // A head with a letter changed is another head: kept as it stands, or told.
        const SilentProof wordProof = Proof(SilentProof::kKept);
        std::string lost = word;
        lost.erase(last - 1, 1);
        bool lostHasLetter = false;
        for (const char c : lost) lostHasLetter = lostHasLetter || IsLetter(c);
        if (lostHasLetter) Add(LineChange::kLetterLost, w, WithWord(k, lost), {n_}, wordProof, lost);
        std::string added = word;
        added.insert(last, 1, word[last - 1]);
        Add(LineChange::kLetterAdded, w, WithWord(k, added), {n_}, wordProof, added);
        if (head_) {
            if (word.size() >= 4) {
                std::string inside = word;
                inside.insert(word.size() / 2, 1, 'X');
                Add(LineChange::kLetterInHead, w, WithWord(k, inside), {n_}, wordProof, inside);
            }
            return;
        }
        if (word.size() < kNameOverWidth) {
            std::string longer = word;
            longer.resize(kNameOverWidth, 'X');
            Add(LineChange::kNameOver, w, WithWord(k, longer), {n_}, Proof(SilentProof::kKept), longer);
        }
        // A name of a file is taken only bare; any other name is kept byte for byte, or told.
        const SilentProof escaped = IsFileNameWord(word) ? SilentProof::kTold : Proof(SilentProof::kKept);
        const std::pair<LineChange, const char*> forms[] = {
            {LineChange::kEscapedSlash, kEscapedSlash},
            {LineChange::kEscapedNul, kEscapedNul},
            {LineChange::kOutside1252, kOutside1252},
        };
        for (const auto& [change, form] : forms) {
            const std::string changed = word.substr(0, 1) + form + word.substr(1);
            Add(change, w, WithWord(k, changed), {n_},
                change == LineChange::kOutside1252 ? Proof(SilentProof::kKept) : escaped, changed);
        }
    }

    // The file with a byte-order mark, and with CR-only ends: it means what it meant.
    void WholeFile(const std::string& text) {
        n_ = 1;
        i_ = 0;
        LineCase bom;
        bom.file = file_;
        bom.line = 1;
        bom.change = LineChange::kByteOrderMark;
        bom.text = kByteOrderMark + text;
        bom.proof = SilentProof::kReadAsBefore;
        cases_.push_back(bom);
        LineCase cr = bom;
        cr.change = LineChange::kCrOnly;
        cr.text = Join(lines_, "\r", lastEnded_);
        cases_.push_back(cr);
    }

    std::string file_;
    SweepStyle style_;
    std::string end_;
    bool lastEnded_ = true;
    std::vector<std::string> lines_;
    std::size_t i_ = 0, dataEnd_ = 0;
    std::vector<Word> words_;
    int n_ = 0;
    bool head_ = false;
    std::vector<LineCase> cases_;
};

}  // namespace sweep_detail

// Every case of every data line of the file (a line with a word outside its comment; a
// project file's title line), and of the file as a whole.
inline std::vector<LineCase> LineCases(const std::string& file, const std::string& text,
                                       const SweepStyle& style = {}) {
    return sweep_detail::CaseMaker(file, text, style).All(text);
}

// True when the text holds the word standing alone (bounded by blanks, line ends, ";", "=",
// "," or the text's ends), compared without regard to ASCII case; a text with a blank is
// looked for as it stands.
inline bool HoldsWord(std::string_view text, std::string_view word) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; };
    auto bound = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';' || c == '=' || c == ',';
    };
    const bool plain = word.find(' ') != std::string_view::npos;
    for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
        bool same = true;
        for (std::size_t k = 0; k < word.size() && same; ++k) same = upper(text[at + k]) == upper(word[k]);
        if (!same) continue;
        if (plain) return true;
        const bool before = at == 0 || bound(text[at - 1]);
        const bool after = at + word.size() == text.size() || bound(text[at + word.size()]);
        if (before && after) return true;
    }
    return false;
}

// True when the message names one of the lines as "line N" (any case, blanks between).
inline bool NamesLine(const std::string& message, const std::vector<int>& lines) {
    for (const int n : lines) {
        const std::string number = std::to_string(n);
        for (std::size_t at = 0; (at = message.find("ine", at)) != std::string::npos; at += 3) {
            if (at == 0 || (message[at - 1] != 'l' && message[at - 1] != 'L')) continue;
            std::size_t p = at + 3;
            if (p >= message.size() || message[p] != ' ') continue;
            while (p < message.size() && message[p] == ' ') ++p;
            if (message.compare(p, number.size(), number) != 0) continue;
            const std::size_t after = p + number.size();
            if (after == message.size() || message[after] < '0' || message[after] > '9') return true;
        }
    }
    return false;
}

}  // namespace pelmo::test
