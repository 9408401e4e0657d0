#pragma once
// Small pieces shared by the readers and writers of the patterns, pump library, controls
// and water-quality files.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "files/section_io.h"
#include "model/conversions.h"
#include "model/fixed_string.h"
#include "model/value_limits.h"
#include "platform/varray.h"

namespace pelmo {

// ---------------------------------------------------------------------------------------
// Reading

// A section head is recognised when the line's first word contains the head's prefix,
// compared without regard to case ("[Patterns" matches "[PATTERNS]" and "x[patterns"). The
// prefix is ASCII (no other letter upper-cases to an ASCII one).
bool HeadContains(std::string_view firstWord, std::string_view prefix);

// One head of a file: its prefix and the section state it selects.
struct SectionHead {
    const char* prefix;
    int state;
};
inline constexpr int kNoHead = -1;   // the word opens no section
inline constexpr int kEndHead = -2;  // the word holds "[End": the data end here
// The state of the first head (in the order given) whose prefix the word contains; then
// "[End"; else kNoHead.
int SectionOf(std::string_view firstWord, std::span<const SectionHead> heads);

// Walks the lines of a section file: each line read moves the progress indicator (line
// number against the number of lines) and is split as SplitLine splits it (keepText false).
// A word holding a point whose value is beyond a Double throws std::overflow_error, as
// SplitLine does.
class SectionLineReader {
public:
    SectionLineReader(const std::vector<std::string>& lines, std::span<const SectionHead> heads);
    // The next line that holds words, with Head() telling which section it opens (kNoHead
    // for a data line). False at the end of the lines and at a first word holding "[End".
    bool Next();
    // The next line whatever it holds (Head() is then kNoHead). False at the end of the lines.
    bool NextLine();

    int Head() const { return head_; }
    // After Next() gave false: the lines ran out before any end mark, in a file that holds
    // lines (CutShort); the first word of the last head line read ("" for none).
    bool CutShort() const { return head_ != kEndHead && !lines_.empty(); }
    std::string_view LastHead() const;
    // After Next() gave false: true when the lines ran out, or the end mark is written in full
    // and no line after it holds words; else false, with the line at fault current (an end mark
    // written otherwise, the first line after it) and its reason in *reason (kReasonHeadNotInFull,
    // kReasonAfterEnd): a save would not write it as it stands.
    bool EndWhole(int32_t* reason);
    int32_t LineNumber() const { return lineNumber_; }  // from 1; every line read counts once
    const std::string& Line() const;                    // as read
    int32_t LineCount() const { return int32_t(lines_.size()); }
    // Word i (1 .. Count) as SplitLine's words(i); empty text for any other i.
    std::string_view Word(int32_t i) const { return words_.Text(i); }
    int32_t Count() const { return words_.Count(); }
    // The comment of the last line that was not empty (an empty line keeps it, as SplitLine
    // keeps it).
    std::string_view Comment() const { return comment_; }
    // Word i read as the file numbers read it (WordToDouble, WordToSingle, WordToInteger,
    // WordToLong of Word(i)), with the same errors, without making its text.
    double Double(int32_t i) const;
    float Single(int32_t i) const;
    // Word i as the field keeps it: Double's errors, and a value the field does not take
    // (model/value_limits.h) refused with the field's reason (LineRefused); a number not 0
    // that the field keeps only as 0 with kReasonNumberUnderflow.
    float Limited(int32_t i, ValueField field) const;
    // Word i as a whole number (a number or a count of something): Double's errors, and one
    // with a fraction refused (kReasonNotWhole), never taken as the whole number it rounds to
    // (".5" as 0, "1.5" rows as 2).
    int16_t Integer(int32_t i) const;
    int32_t Long(int32_t i) const;

private:
    const std::vector<std::string>& lines_;
    std::span<const SectionHead> heads_;
    int32_t lineNumber_ = 0;
    int head_ = kNoHead;
    int32_t lastHeadLine_ = 0;
    LineWords words_;
    std::string_view comment_;
};

// Every save writes "[END]" last: a section file that holds lines and no end mark may have
// been cut short (a copy or a save that did not finish), what followed being missing. At the
// end of a read (fileName the file's stored name; lines its number of lines; lastHead the first
// word of its last section head, "" for none) such a file is told, read as far as it goes, and
// noted by its name; a read to the end mark clears the note. An empty file (one the project
// dialog makes for a file it names) holds no lines and is not told.
void NoteReadEnd(const std::string& fileName, bool endMark, int32_t lines, std::string_view lastHead);
// The same after SectionLineReader::Next() gave false.
void NoteReadEnd(const SectionLineReader& in, const std::string& fileName);
// The message: the file, where it ends and within which section.
std::string CutShortText(const std::string& fileName, int32_t lines, std::string_view lastHead);
// Why the last read of the file was told as cut short, as a save's question names it; "" when
// it was not.
std::string CutShortWhy(const std::string& fileName);
// That text for a file whose last head is lastHead.
std::string CutShortNote(std::string_view lastHead);

// The counting pass over the pattern lines of a file, before its reader sizes the pattern
// arrays: in section patternState (the file starts in startState, as its reader does) every
// line of two words or more counts; its pattern number (word 1, WordToInteger as the reader
// reads it) other than the previous line's (the first line's always) begins a new pattern. count is
// the number of patterns, maxLength the most values of one, cells the values of all. "[End"
// ends the pass. The progress indicator follows the lines. A pattern number that is no
// Integer, more than kMaxPatternCount patterns or more than kMaxPatternCells values throws
// (LineRefused with the reason, or the number's own error); lineNumber is then the number of
// the line (1 or more). The tables hold each pattern in the room of its own values.
inline constexpr int32_t kMaxPatternCount = 32767;
inline constexpr int64_t kMaxPatternCells = int64_t(1) << 24;
struct PatternRuns {
    int32_t count = 0;
    int32_t maxLength = 0;
    int64_t cells = 0;
};
PatternRuns CountPatternRuns(const std::vector<std::string>& lines, std::span<const SectionHead> heads,
                             int startState, int patternState, int32_t& lineNumber);

// Reasons of refusals (string ids): the readers' own, and those of reading a file.
enum : int32_t {
    kReasonNotANumber = 2505,
    kReasonBeyondField = 2506,
    kReasonWordCount = 2507,
    kReasonNumberBelowZero = 2508,
    kReasonNumberBelowOne = 2509,
    kReasonTooManyPatterns = 2510,
    kReasonTooManyValues = 2511,
    kReasonYearlessGrowth = 2512,
    kReasonUnknownReaction = 2513,
    kReasonOtherKind = 2514,
    kReasonZeroByte = 2515,
    kReasonLineTooLong = 2516,
    kReasonUnreadable = 2523,
    kReasonNumberZero = 2524,
    kReasonUnknownSection = 2517,
    kReasonDuplicateCoordinates = 2519,
    kReasonLinkValue = 2073,
    kReasonNameTooLong = 2600,
    kReasonTooManyCategories = 2619,
    kReasonSameEnds = 2632,
    kReasonZeroField = 2633,
    kReasonValveKind = 2634,
    kReasonCurveEnds = 2635,
    kReasonTooManyRows = 2636,
    kReasonTooFewRows = 2637,
    kReasonCurveType = 2638,
    kReasonRuleTime = 2639,
    kReasonRuleTooLong = 2640,
    kReasonUnknownLink = 2641,
    kReasonNumberTwice = 1880,
    kReasonUnknownLine = 1881,
    kReasonVolumeFalls = 1882,
    kReasonLevelFalls = 1883,
    kReasonTimeUnit = 1885,
    kReasonStrayHead = 1892,
    kReasonListedTwice = 1876,
    kReasonSectionsBlocked = 1875,
    kReasonElementTwice = 1873,
    kReasonNotOpenOrClosed = 2021,
    kReasonHeadLossWord = 2022,
    kReasonUnitsNotSi = 2023,
    kReasonKeywordTwice = 2024,
    kReasonStatusTwice = 2025,
    kReasonUnitWord = 2027,
    kReasonStatusWord = 2028,
    kReasonGlobalReaction = 2029,
    kReasonSectionTwice = 2030,
    kReasonNoSuchLine = 2032,
    kReasonHeadNotInFull = 2090,
    kReasonAfterEnd = 2091,
    kReasonComment80 = 2092,
    kReasonComment40 = 2093,
    kReasonTitleTooLong = 2094,
    kReasonTooManyTitleLines = 2095,
    kReasonCoordinatesTwice = 2096,
    kReasonNoSuchNode = 2097,
    kReasonNotOfSection = 2099,
    kReasonTimeStepTwice = 2101,
    kReasonRuleBeforeStart = 2102,
    kReasonRuleForm = 2040,
    kReasonRuleWordCount = 2041,
    kReasonRuleTarget = 2042,
    kReasonRuleSetting = 2043,
    kReasonRuleTimeWord = 2044,
    kReasonRuleCondition = 2045,
    kReasonRuleCompare = 2046,
    kReasonRuleThen = 2047,
    kReasonRuleDynamic = 2048,
    kReasonRulePercentage = 2049,
    kReasonCommentTwice = 2104,
    kReasonFileCommentTwice = 2105,
    kReasonNoRows = 2106,
    kReasonWordsBeyondFields = 2520,
    kReasonDecimalComma = 2521,
    kReasonGlobalMisspelt = 2528,
    kReasonNumberUnderflow = 2529,
    kReasonTwoWordAnalysis = 2585,
    kReasonTraceWithoutNode = 2587,
    kReasonNotWhole = 2588,
    kReasonCutShort = 2116,
};
// A comma between two digits with no blank ("1100,5"): a decimal comma as a hand in a comma
// locale types it. No save writes one, and the files part words at a comma, so the number
// would be read as two. A line whose words are all parted by commas ("J22,1100,2400") may be
// read as it stands. The comment after ";" is text and holds what it likes.
bool HoldsDecimalComma(std::string_view line);
// The reason a data line is refused for its words alone: a decimal comma in it, or more words
// than `fields` (the most its kind has); 0 when neither. `commas` false: the file the line is
// of holds no comma at all (one search of its text), so no line of it is looked through.
int32_t LineWordsReason(std::string_view line, int32_t count, int32_t fields, bool commas = true);
// The comments the controls and water-quality files keep hold this many characters (the
// rules' own hold fewer).
inline constexpr std::size_t kCommentWidth = 80;
// The reason of a value outside its field's range (model/value_limits.h): the field, and
// what it takes. Told by ReasonText.
inline constexpr int32_t kReasonFieldRange = 0x10000;
inline int32_t FieldRangeReason(ValueField field) {
    return kReasonFieldRange + int32_t(field);
}
// The text of a reason: its string, or a field's name and what it takes.
std::string ReasonText(int32_t reasonId);

// The text without the blanks it ends with, as a view of it.
inline std::string_view RTrimmedView(std::string_view text) {
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

// A line a reader refuses, with the string id of the reason its message gives (0: none).
class LineRefused : public std::runtime_error {
public:
    explicit LineRefused(int32_t reasonId) : std::runtime_error("line refused"), reasonId_(reasonId) {}
    int32_t ReasonId() const { return reasonId_; }

private:
    int32_t reasonId_;
};

// The pattern lines of a section (the pattern's number, then its values) stored in the tables
// the counting pass sized for `slots` patterns: a number other than the previous line's
// begins the next slot (no pattern comes before the first, so one numbered 0 at the start has
// a slot of its own too), a slot beyond the last is refused, and so is a number that began an
// earlier slot (the pattern given twice: the calculation would use one and a save write both);
// the line's values follow the pattern's last, each slot as long as its own pattern. A value is
// a pattern's multiplier: one the pattern windows would not take is refused with the row's
// reason. `steps`, when given, gets by slot the step that ends the line the comment stood on.
template <class Number>
class PatternRunStore {
public:
    PatternRunStore(VArray<Number>& numbers, VArray<int32_t>& lengths, VArrayRows<float>& values,
                    VArray<FixedString<80>>& comments, int32_t slots, VArray<int32_t>* steps = nullptr)
        : numbers_(numbers),
          lengths_(lengths),
          values_(values),
          comments_(comments),
          steps_(steps),
          slots_(slots) {}
    // A line of `count` words whose word 1 reads as `number`.
    void Line(const SectionLineReader& in, int16_t number, int32_t count, std::string_view comment) {
        if (number != previous_) {
            if (slot_ >= slots_) throw LineRefused(kReasonTooManyPatterns);
            if (seen_.empty()) seen_.resize(std::size_t(1) << 16);
            std::vector<bool>::reference seen = seen_[std::size_t(uint16_t(number))];
            if (seen) throw LineRefused(kReasonNumberTwice);
            seen = true;
            ++slot_;
            numbers_(slot_) = number;
            step_ = 0;
        }
        // A pattern keeps one comment, from whichever of its lines gives it: a field too short
        // for it, or a second one, would be lost at the next save.
        const std::string_view kept = RTrimmedView(comment);
        if (!kept.empty()) {
            if (kept.size() > FixedString<80>::kWidth) throw LineRefused(kReasonComment80);
            const std::string before = comments_(slot_).Trimmed();
            if (!before.empty() && before != kept) throw LineRefused(kReasonCommentTwice);
            comments_(slot_) = kept;
        }
        for (int32_t i = 2; i <= count; ++i) {
            const float value = in.Limited(i, ValueField::kPatternValue);
            ++step_;
            values_.Extend(slot_, step_) = value;
            lengths_(slot_) = step_;
        }
        // The first line that gives it (a second gives the same text).
        if (!kept.empty() && steps_ && steps_->InRange(slot_) && (*steps_)(slot_) == 0)
            (*steps_)(slot_) = step_;
        previous_ = number;
    }

private:
    VArray<Number>& numbers_;
    VArray<int32_t>& lengths_;
    VArrayRows<float>& values_;
    VArray<FixedString<80>>& comments_;
    VArray<int32_t>* steps_;
    const int32_t slots_;
    int32_t slot_ = 0, step_ = 0;
    int16_t previous_ = -1;
    std::vector<bool> seen_;  // the numbers that began a slot
};
// The reason of a refusal by the exception that ended the line: LineRefused's own, a word
// that is no number (std::invalid_argument), a number beyond its field (std::overflow_error,
// std::out_of_range); 0 for any other.
int32_t RefusalReason(const std::exception& e);
// The text of ReportLineError's message with the reason (string reasonId; none when 0) on a
// line of its own after the line; and that message shown as ReportLineError shows it.
std::string LineRefusalText(int32_t lineNumber, int32_t errorInLineId, int32_t fileTextId,
                            const std::string& fileName, std::string_view line, int32_t reasonId);
void ReportLineRefusal(int32_t lineNumber, int32_t errorInLineId, int32_t fileTextId,
                       const std::string& fileName, std::string_view line, int32_t reasonId);
// One message for the lines of a settings file its reader refused (the first few, each with
// its number, the line and why, a reason's first letter made a capital): "Error in line 3 of
// QORSIM.INI:", the line, the reason.
std::string RefusedLinesText(const std::string& fileName, const std::vector<int32_t>& lineNumbers,
                             const std::vector<std::string>& lines, const std::vector<std::string>& reasons);

// Tells the user in a message box that the section file fileName could not be read, with err
// and bad as ReadSectionText gives them: a zero byte or a line too long as the error of that
// line (errorInLineId, fileTextId as the reader's own line errors) with its reason, any other
// failure with its description (ReadFailureText of path, when given: a link that leads
// nowhere is said so).
void ReportUnreadSectionFile(const std::string& fileName, int32_t err, const BadLine& bad,
                             int32_t errorInLineId, int32_t fileTextId, const std::string& path = "");
// Reads the section file storedName of the project folder into lines. When it cannot be read
// the user is told in a message box that names the file: a zero byte or a line too long as
// the error of that line (errorInLineId, fileTextId as the reader's own line errors) with its
// reason, any other failure with its description. False then.
bool ReadSectionFileLines(const std::string& storedName, std::vector<std::string>& lines,
                          int32_t errorInLineId, int32_t fileTextId);
// The same for a file the caller has found: path, named in messages as fileName.
bool ReadSectionFileLinesAt(const std::string& path, const std::string& fileName,
                            std::vector<std::string>& lines, int32_t errorInLineId, int32_t fileTextId);

// ---------------------------------------------------------------------------------------
// Writing

// The text without trailing blanks.
std::string RTrimmed(std::string_view text);

// The rule line of the writers' comment blocks: ";" and 72 "=".
const std::string& SectionRuleLine();

// A section's opening lines: an empty line, the head, then the lines given, where an entry
// "=" stands for the rule line. Each line ends with CR LF.
void AppendSectionHead(std::string& out, std::string_view head,
                       std::initializer_list<std::string_view> lines);

}  // namespace pelmo
