#pragma once
// The basic-data reader: its state while it reads a file and the steps it reads the file by,
// shared by the file of its sections (bas_file_sections.cpp) and the file of the read as a
// whole (bas_file.cpp).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "files/bas_checks.h"
#include "files/bas_problems.h"
#include "files/file_keywords.h"
#include "files/section_io.h"
#include "files/section_text.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/value_limits.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo::bas_read {

constexpr int32_t kOther = kBasProblemOther;  // a failure without a code of its own
// A section after one that comes later in the writer's order: its elements would break the
// blocks (junctions before tanks; pipes, pumps, hydrants, valves), so it is not read.
constexpr int32_t kSectionOutOfOrder = 2010;

// The line of each tank record of the read (BasTankLinesRead).
extern std::vector<int32_t> tankLinesRead;

// Thrown when the user answers Cancel: the read ends with this result.
struct CancelRead {
    int32_t result;
};

enum : int16_t {
    kSecConsumption = 1,
    kSecTitle = 2,
    kSecTanks = 3,
    kSecPipes = 4,
    kSecPumps = 5,
    kSecValves = 6,
    kSecHydrants = 7
};

inline bool StartsWithDollars(std::string_view word) {
    return word.size() >= 2 && word[0] == '$' && word[1] == '$';
}

// The next capacity of arrays that grow while a file is read. They have room for a record
// on every line (ReserveNodeArrays), so a step copies nothing: short steps leave little made
// and filled beyond the last element (memory a fresh program pays for as it first fills it).
inline int32_t NextCapacity(int32_t capacity) {
    return capacity + 512;
}

class BasReader {
public:
    BasReader(std::string fileName, bool quietly) : fileName_(std::move(fileName)), showMessages_(!quietly) {}

    int32_t Read();

private:
    bool Next() {
        if (rest_.empty()) return false;
        line_ = NextSectionLine(rest_);
        ++lineNo_;
        if (HoldsWords(line_)) {
            lastWordsLineNo_ = lineNo_;
            lastWordsLine_ = line_;
        }
        SetProgressValue(lineNo_, total_);
        return true;
    }
    // Whether the line holds a word (not only blanks, separators and a comment): most lines
    // tell at their first character.
    static bool HoldsWords(std::string_view line) {
        for (const char c : line) {
            if (c == ';') return false;
            if (c != ' ' && c != '\t' && c != ',') return true;
        }
        return false;
    }
    // One copy for every section's loop: made in line in each, the code grows and a line is
    // read no faster.
    [[gnu::noinline]] void Split() {
        words_.Split(line_);
        // The first word is read for nearly every line, often more than once.
        w1_ = words_.Text(1);
        count_ = words_.Count();
        if (words_.Failed()) {
            // A number word beyond a Double: the line's error; the line holds nothing then.
            count_ = 0;
            Problem(2012, kReasonBeyondField);
        } else if (count_ > 0 && textHasComma_ && HoldsDecimalComma(line_)) {
            // A number parted in two at a decimal comma: no word of the line is what it says.
            count_ = 0;
            Problem(2012, kReasonDecimalComma);
            NoteLineLeftOut();
        }
    }
    // Keeps the node the consumption messages name. A word of the file's text stays a view
    // of it (the text lasts the whole read); one rewritten by the split is copied, as the
    // next split reuses its room.
    void KeepCurrentNode(std::string_view word) {
        const auto at = reinterpret_cast<std::uintptr_t>(word.data());
        const auto begin = reinterpret_cast<std::uintptr_t>(line_.data());
        if (at >= begin && at + word.size() <= begin + line_.size()) {
            currentNode_ = word;
            return;
        }
        currentNodeText_.assign(word);
        currentNode_ = currentNodeText_;
    }
    bool IsHead() const { return count_ > 0 && WordHoldsBracket(W(1)); }
    std::string_view W(int32_t i) const { return i == 1 ? w1_ : words_.Text(i); }
    std::string_view Comment() const { return words_.Comment(); }

    // A problem of the current line; reasonId (a string id) follows a line error's line.
    void Problem(int32_t code, int32_t reasonId = 0) { Tell(code, reasonId, lineNo_, line_, false); }
    // A problem told at line lineNo; `quiet` logs it without a box (a consequence of one told
    // before, such as a link whose end node was told as missing).
    // `xy`: the line is one of the coordinates file's.
    void Tell(int32_t code, int32_t reasonId, int32_t lineNo, std::string_view line, bool quiet,
              bool xy = false);
    // What a save of the network read would write differently from the current line.
    void NoteChange(const std::string& change) { NoteBasReadChange(lineNo_, change); }
    void NoteLineLeftOut() { NoteChange(Str(1893)); }
    // The comment of the current line, which an element keeps in a field of 80 characters: a
    // longer one is told, as the save would cut it.
    void CommentKept() {
        if (CommentFits(Comment(), Fixed80::kWidth)) return;
        Problem(2012, kReasonComment80);
        NoteChange(StrFilled(2098, {std::to_string(Fixed80::kWidth)}));
    }
    // The number of consumption categories a junction's line announces: one no junction can
    // have (below 0, above 5, not whole) is told; the lines there are are read.
    void CategoriesWithin() {
        double value = 0;
        bool number = false;
        try {
            number = words_.Number(2, value);
        } catch (const std::exception&) {
            return;  // beyond a Double: told as such
        }
        if (number && !WithinRange(ValueField::kDemandCategories, value))
            Problem(2012, FieldRangeReason(ValueField::kDemandCategories));
    }
    // A pump's or hydrant's curve number (word i) the library cannot hold (below 1, not whole):
    // the line is told.
    void CurveNumberWithin(int32_t i) {
        double value = 0;
        bool number = false;
        try {
            number = words_.Number(i, value);
        } catch (const std::exception&) {
            return;  // beyond a Double: told as such
        }
        if (number && !WithinRange(ValueField::kCurveNumber, value))
            Problem(2012, FieldRangeReason(ValueField::kCurveNumber));
    }
    // A line of more words than its kind has: the save would leave the others out.
    void WordsWithin(int32_t most) {
        if (count_ <= most) return;
        Problem(2012, kReasonWordCount);
        NoteChange(StrFilled(2103, {std::to_string(most)}));
    }
    // The head of the current line, read as the section `written` is the head of: one not
    // written so is told, as a save would write it so.
    void HeadWritten(std::string_view written);
    // The lines after the end mark, which hold no data of the file: the first with words is
    // told, every one left out.
    void AfterEnd();
    // The lines of the coordinates file a save would not write as they stand (a node's place
    // given again, a head not in full, a line after the end mark): told, and left out.
    void CoordinatesNotTaken();
    void ShortLine() {
        if (count_ == 0) return;
        SetProgressVisible(false, "");
        Problem(2012, kReasonWordCount);
        NoteLineLeftOut();
    }
    // Plain conversions of word i: a word that is no number is a problem, one beyond the
    // type a bad line; the value stays as it was.
    template <class T, class F>
    [[gnu::always_inline]] void Plain(T& target, const LineWords& words, int32_t i, F convert) {
        int32_t code = -1, reason = 0;
        try {
            double value = 0;
            if (words.Number(i, value))
                target = convert(value);
            else
                code = kOther, reason = kReasonNotANumber;
        } catch (const std::overflow_error&) {
            code = 2012, reason = kReasonBeyondField;
        } catch (const std::exception&) {
            code = kOther, reason = kReasonNotANumber;
        }
        if (code >= 0) Problem(code, reason);
    }
    static float ToSingle(double v) { return SafeCSng(v); }
    static int32_t ToLong(double v) { return RoundHalfEven(v); }
    void PlainSingleTo(float& target, int32_t i) { Plain(target, words_, i, ToSingle); }
    // The same for a value of the network: one its field does not take (model/value_limits.h)
    // is the line's error, with the field's reason; the value is kept as read.
    void FieldTo(float& target, const LineWords& words, int32_t i, ValueField field) {
        double value = 0;
        bool number = false;
        try {
            number = words.Number(i, value);
        } catch (const std::exception&) {
        }
        const bool refused = number && !WithinRange(field, value);
        if (refused) Problem(2012, FieldRangeReason(field));
        Plain(target, words, i, ToSingle);
        // A value its field cannot hold at all stays as it was: the save would write that.
        if (refused && double(target) != StoredValue(field, value))
            NoteChange(StrFilled(1889, {std::string(words.Text(i)), TrimBlanks(ShortNumberText(target))}));
    }
    void FieldTo(float& target, int32_t i, ValueField field) { FieldTo(target, words_, i, field); }
    // A pattern number of a demand line, as its three-character field keeps it: the word
    // itself when it is one to three digits (the usual one), else the whole number it reads
    // as ("0002" is pattern 2, "1E2" pattern 100). A word that is no whole number from 0 to
    // 999 as it stands (1E-46 too, which a Single would hold as 0) is the line's error and is
    // given no pattern ("0"), which a save would write.
    void PatternTo(Fixed3& target, const LineWords& words, int32_t i) {
        const std::string_view word = words.Text(i);
        if (word.size() <= 3 &&
            std::all_of(word.begin(), word.end(), [](char c) { return unsigned(c - '0') < 10u; })) {
            target = word;
            return;
        }
        double value = 0;
        bool number = false, beyond = false;
        try {
            number = words.Number(i, value);
        } catch (const std::overflow_error&) {
            beyond = true;
        } catch (const std::exception&) {
        }
        if (number && WithinRange(ValueField::kPatternNumber, value) && value == std::floor(value)) {
            target = std::to_string(int32_t(value));
            return;
        }
        Problem(2012, beyond   ? kReasonBeyondField
                      : number ? FieldRangeReason(ValueField::kPatternNumber)
                               : kReasonNotANumber);
        target = "0";
        NoteChange(StrFilled(1889, {std::string(word), "0"}));
    }
    void PlainLongTo(int32_t& target, int32_t i) { Plain(target, words_, i, ToLong); }
    // A whole number read with the safe conversion (a blank gives 0); a word that is no number
    // is the line's problem (unless `tell` is off: told already) and gives 0, as does one
    // beyond an Integer, a bad line of its own.
    [[gnu::always_inline]] int32_t SafeInteger(const LineWords& words, int32_t i, bool tell = true) {
        // The usual count, a word of one to four digits, is that number under any symbols.
        const std::string_view word = words.Text(i);
        if (!word.empty() && word.size() <= 4) {
            int32_t digits = 0;
            std::size_t k = 0;
            for (; k < word.size() && unsigned(word[k] - '0') < 10u; ++k)
                digits = digits * 10 + (word[k] - '0');
            if (k == word.size()) return digits;
        }
        bool bad = false;
        int32_t result = 0;
        try {
            double value = 0;
            if (!words.Number(i, value)) {
                if (tell && !word.empty()) Problem(kOther, kReasonNotANumber);
                value = 0;
            }
            // Most counts are small whole numbers already: nothing to round.
            const int32_t whole = value >= -32768.0 && value <= 32767.0 ? int32_t(value) : 0;
            result = double(whole) == value ? whole : RoundHalfEvenInt16(value);
        } catch (const std::exception&) {
            bad = true;
        }
        if (bad) Problem(2012, kReasonBeyondField);
        return bad ? 0 : result;
    }
    // The block a section's elements go to, in the writer's order; 0 for the title. A section
    // whose block comes before one already read is refused (and its lines passed over).
    bool InOrder(int32_t block);
    bool SkipSection();
    // A head of no known kind among the lines of a section, where the next line holding
    // words reads as one of the section's: a stray line, told and passed over (true), not a
    // section of its own whose lines would be passed over with it.
    bool StrayHead(std::string_view head);
    // The demand lines of junction n (kept or not) announced on its line; those that are not
    // there (a node's line, a section head or the file's end comes first) are told once, at
    // the junction's line.
    void DemandLines(int32_t n, bool kept, int32_t announced);

    // Builds the node index unless the nodes are unchanged since it was last built.
    void IndexNodes();
    int32_t AddNode();
    void DropNode(int32_t n);
    // Node n is kept, with the coordinates of record r.
    void KeptAt(int32_t n, int32_t r) {
        if (r != n) nodesFollowCoords_ = false;
        lastCoord_ = r;
    }
    int32_t AddLink();
    void DropLink(int32_t l);
    // Link l of the current line is left out.
    void LinkLeftOut(int32_t l, int32_t kindId) {
        NoteChange(StrFilled(1890, {Str(kindId) + " " + LinkNames(l)}));
        NoteBasLinkLeftOut(LinkNames(l));
        DropLink(l);
    }
    inline void UpdateExtents(double x, double y, double ground);
    // Adds the link of the current line with its names and end nodes. 0 when an end node is
    // unknown: the problem has been raised and the link is not kept.
    int32_t StartLink(int32_t notFoundCode);
    // A link line whose name is beyond the 16 characters of the name fields is refused with
    // that reason: a name cut in its valve or result record would no longer be its link's,
    // and a save would write it back cut. Checked before the fields, so that it is the
    // reason the line's one message gives.
    bool RefuseLongLinkName() {
        if (count_ == 0 || W(1).size() <= 16) return false;
        Problem(2012, kReasonNameTooLong);
        NoteLineLeftOut();
        return true;
    }

    bool Title();
    bool Consumption();
    bool TanksSection();
    bool Pipes();
    bool PumpsOrHydrants(bool hydrants);
    bool ValvesSection();
    // The lines of the file from the first, section by section, up to the end mark or the end.
    void Sections();
    int32_t AfterSections();

    std::string fileName_;
    // The file's text, split a line at a time as it is read: no views of all its lines.
    SectionText text_;
    // The text not yet read.
    std::string_view& rest_ = text_.rest;
    // Some line of the text holds a comma: only then can one hold a decimal comma.
    bool textHasComma_ = true;
    int32_t lineNo_ = 0;
    int32_t lineReported_ = 0;  // the last line told of with "Error in line"
    // The last line read that holds words, and its number.
    int32_t lastWordsLineNo_ = 0;
    std::string_view lastWordsLine_;
    int32_t total_ = 0;
    std::string_view line_;
    // The current line is read again by the section's loop (the line that ended a junction's
    // demand lines).
    bool reread_ = false;
    // The line of the junction whose demand lines are read.
    int32_t nodeLineNo_ = 0;
    std::string_view nodeLine_;
    LineWords words_;
    LineWords peek_;  // the line after a stray head
    std::string_view w1_;
    LineWords demand_;
    NodeDemand discarded_;
    int32_t count_ = 0;
    int16_t section_ = kSecConsumption;
    int32_t nodeNumber_ = 0;
    int32_t titleCount_ = 0;
    std::string_view currentNode_;
    std::string currentNodeText_;
    std::string searchName_;
    std::string problemName_;  // the link a duplicate-name problem names
    std::string sectionHead_;
    // The names of nodes left out for want of coordinates, and of end nodes told as missing:
    // a link that names one is left out with a line in the log, without a box.
    std::unordered_set<std::string> droppedNodes_, missingTold_;
    bool endNotInFile_ = false;
    // The line of each link, for a message after the read.
    std::vector<int32_t> linkLines_;
    // The coordinate records a node has taken: a second node of one name finds the same.
    std::vector<bool> coordTaken_;
    int32_t lastBlock_ = 0;
    bool showMessages_ = true;
    bool nodesIndexed_ = false;
    // Each node kept so far was found at the coordinate record of its own number.
    bool nodesFollowCoords_ = true;
    int32_t lastCoord_ = 0;  // the record the last node kept was found at
    float groundMin_ = 1E20f, groundMax_ = -1E20f;
    float diameterMin_ = 1E20f, diameterMax_ = -1E20f;
    float roughMin_ = 1E20f, roughMax_ = -1E20f;
};

inline void BasReader::UpdateExtents(double x, double y, double ground) {
    if (x < MapXMin) MapXMin = x;
    if (x > MapXMax) MapXMax = x;
    if (y < MapYMin) MapYMin = y;
    if (y > MapYMax) MapYMax = y;
    const float z = float(ground);
    if (z < groundMin_) groundMin_ = z;
    if (z > groundMax_) groundMax_ = z;
}

}  // namespace pelmo::bas_read
