/*
 * Walks the lines of a section file, turns their words into heads and numbers, and builds the
 * messages for whatever is refused. A reader calls Next() until it gives false and takes words
 * through the typed getters, whose exceptions RefusalReason later turns into a reason id and
 * ReasonText into words. Once Next() has given false, NoteReadEnd records in a map shared by all
 * reads whether the end mark was missing, and CutShortWhy looks that up by file name.
 * CountPatternRuns makes a pass of its own through the same reader class, so its totals rest on
 * the same splitting and conversion. The last functions build text for writers.
 */
#include "files/section_text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "files/file_keywords.h"
#include "files/file_numbers.h"
#include "files/file_paths.h"
#include "files/section_io.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "platform/shown_text.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

bool HeadContains(std::string_view firstWord, std::string_view prefix) {
    return WordHasHead(firstWord, prefix);
}

// The order of heads decides when a word contains more than one prefix. "[End" is tried last, so a
// listed head found in the same word wins over the end mark.
int SectionOf(std::string_view firstWord, std::span<const SectionHead> heads) {
    // Heads begin with "[": most words hold none and open no section.
    const bool bracket = firstWord.find('[') != std::string_view::npos;
    // A head whose prefix has no "[" is still compared with a word that has none; just the
    // bracketed heads are passed over.
    for (const SectionHead& head : heads)
        if ((bracket || head.prefix[0] != '[') && HeadContains(firstWord, head.prefix)) return head.state;
    return bracket && HeadContains(firstWord, "[End") ? kEndHead : kNoHead;
}

// Two things must hold: a comma between two digits before any ";", and a gap between words that
// has no comma. "J1 1100,5" passes both, as a blank alone parts J1 from 1100, and gives true.
// "J22,1100,2400" has digits around a comma, but each gap holds one, so it gives false.
bool HoldsDecimalComma(std::string_view line) {
    // Nearly every line holds no comma at all: one search of the line settles it.
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) return false;
    const std::string_view data = line.substr(0, line.find(';'));
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    bool between = false;
    // Starts at 1 or later because data[i - 1] is read. A comma found after the ";" lies beyond
    // data, so the loop ends at once.
    for (std::size_t i = std::max<std::size_t>(comma, 1); i + 1 < data.size() && !between; ++i)
        between = data[i] == ',' && digit(data[i - 1]) && digit(data[i + 1]);
    if (!between) return false;
    // Every gap between two words holds a comma: commas part the words, as written.
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t i = 0;
    while (i < data.size() && (blank(data[i]) || data[i] == ',')) ++i;
    while (i < data.size()) {
        while (i < data.size() && !blank(data[i]) && data[i] != ',') ++i;
        bool comma = false;
        const std::size_t gap = i;
        for (; i < data.size() && (blank(data[i]) || data[i] == ','); ++i) comma = comma || data[i] == ',';
        // Blanks at the end of the data are no gap between words: i has then reached the end, and
        // they don't count.
        if (i < data.size() && i > gap && !comma) return true;
    }
    return false;
}

// The comma is tested first because it also splits one number into two words: the line would
// otherwise be refused for its word count, which hides the real cause.
int32_t LineWordsReason(std::string_view line, int32_t count, int32_t fields, bool commas) {
    if (commas && HoldsDecimalComma(line)) return kReasonDecimalComma;
    return count > fields ? kReasonWordsBeyondFields : 0;
}

SectionLineReader::SectionLineReader(const std::vector<std::string>& lines,
                                     std::span<const SectionHead> heads)
    : lines_(lines), heads_(heads) {}

bool SectionLineReader::NextLine() {
    if (lineNumber_ >= int32_t(lines_.size())) return false;
    // Counted before anything below can throw, so a caller that catches the exception finds
    // LineNumber() and Line() on the line at fault.
    ++lineNumber_;
    // The indicator measures the lines of the file (the network may have no nodes yet).
    SetProgressValue(lineNumber_, int32_t(lines_.size()), false);
    const std::string& line = Line();
    words_.Split(line);
    if (!line.empty()) comment_ = words_.Comment();
    head_ = kNoHead;
    if (words_.Failed()) throw std::overflow_error("Overflow");
    if (HoldsDecimalComma(line)) throw LineRefused(kReasonDecimalComma);
    return true;
}

// The end mark gives false like the end of the lines, but leaves kEndHead in head_; CutShort() and
// EndWhole() tell the two cases apart by it. Another call after the end mark would read on past
// it.
bool SectionLineReader::Next() {
    while (NextLine()) {
        if (Count() == 0) continue;
        head_ = SectionOf(Word(1), heads_);
        // Section states must be 0 or more: the negative values are kNoHead and kEndHead, which
        // leave the last head as it was.
        if (head_ >= 0) lastHeadLine_ = lineNumber_;
        return head_ != kEndHead;
    }
    return false;
}

// The view points into the caller's lines and lives no longer than they do. For "  [PUMPS] ;x"
// start is 2 and the next delimiter is at 9, which gives the 7 characters "[PUMPS]". With no
// delimiter the count is huge and substr cuts it at the line's end.
std::string_view SectionLineReader::LastHead() const {
    if (lastHeadLine_ == 0) return {};
    const std::string& line = lines_[std::size_t(lastHeadLine_ - 1)];
    const std::size_t start = line.find_first_not_of(" \t");
    return std::string_view(line).substr(start, line.find_first_of(" \t;,", start) - start);
}

namespace {

// The files whose last read was told as cut short, by name: why, as a save's question says it.
std::map<std::string, std::string>& CutShortFiles() {
    // Lives as long as the program: a note stays until the same name is read again, whichever
    // reader made it.
    static std::map<std::string, std::string> files;
    return files;
}

std::string WithinText(std::string_view lastHead) {
    return lastHead.empty() ? Str(2118) : StrFilled(2119, {ShownText(lastHead)});
}

}  // namespace

std::string CutShortText(const std::string& fileName, int32_t lines, std::string_view lastHead) {
    return StrFilled(2117, {fileName, std::to_string(lines), WithinText(lastHead)});
}

void NoteReadEnd(const std::string& fileName, bool endMark, int32_t lines, std::string_view lastHead) {
    // An empty file also clears an older note, so a name once cut short and since emptied raises
    // no question.
    if (endMark || lines == 0) {
        CutShortFiles().erase(fileName);
        return;
    }
    // Noted before the message is shown, with the progress bar hidden and the pointer set back so
    // that the box does not appear in a busy state.
    CutShortFiles()[fileName] = CutShortNote(lastHead);
    SetProgressVisible(false, "");
    Ui().SetMousePointer(vbDefault);
    MsgBox(CutShortText(fileName, lines, lastHead), vbExclamation, DisplayName());
}

void NoteReadEnd(const SectionLineReader& in, const std::string& fileName) {
    NoteReadEnd(fileName, !in.CutShort(), in.LineCount(), in.LastHead());
}

std::string CutShortNote(std::string_view lastHead) {
    return StrFilled(2120, {WithinText(lastHead)});
}

// Uses find, not [], so that asking about a file never creates a note for it.
std::string CutShortWhy(const std::string& fileName) {
    const auto found = CutShortFiles().find(fileName);
    return found == CutShortFiles().end() ? std::string() : found->second;
}

// Moves the reader on past the end mark, so call it once: afterwards Line() may be a later line,
// and the test for the full mark would look at that one. *reason is written only when the result
// is false.
bool SectionLineReader::EndWhole(int32_t* reason) {
    if (head_ != kEndHead) return true;
    if (!HeadInFull(Line(), kEndWritten)) {
        *reason = kReasonHeadNotInFull;
        return false;
    }
    while (lineNumber_ < int32_t(lines_.size())) {
        ++lineNumber_;
        // Splits directly instead of through NextLine(), which would throw on a bad line and reset
        // head_. A line that fails to split counts as content after the end.
        words_.Split(Line());
        if (words_.Count() > 0 || words_.Failed()) {
            *reason = kReasonAfterEnd;
            return false;
        }
    }
    return true;
}

// Before the first read there is no line; the static empty string keeps the returned reference
// valid.
const std::string& SectionLineReader::Line() const {
    static const std::string none;
    return lineNumber_ > 0 ? lines_[std::size_t(lineNumber_ - 1)] : none;
}

double SectionLineReader::Double(int32_t i) const {
    double value = 0;
    // RefusalReason maps this exception type to kReasonNotANumber; another type would change the
    // message.
    if (!words_.Number(i, value)) throw std::invalid_argument("Type mismatch");
    return value;
}

float SectionLineReader::Single(int32_t i) const {
    return SafeCSng(Double(i));
}

float SectionLineReader::Limited(int32_t i, ValueField field) const {
    const double value = Double(i);
    // Not 0, yet 0 as the field keeps it (1E-50 in a Single): the value given would be lost.
    if (value != 0 && StoredValue(field, value) == 0) throw LineRefused(kReasonNumberUnderflow);
    // Tested on the value as written, not as stored, and after the underflow test, so 1E-50 gets
    // the underflow reason even in a field that does not take 0.
    if (!WithinRange(field, value)) throw LineRefused(FieldRangeReason(field));
    return float(StoredValue(field, value));
}

namespace {

// A number or count with a fraction would be read, and written back, as another.
double WholeValue(double value) {
    // "2.0" equals its floor and passes; "2.5" has floor 2 and is refused. Integer() and Long()
    // then have no fraction left to round.
    if (value != std::floor(value)) throw LineRefused(kReasonNotWhole);
    return value;
}

}  // namespace

int16_t SectionLineReader::Integer(int32_t i) const {
    return RoundHalfEvenInt16(WholeValue(Double(i)));
}

int32_t SectionLineReader::Long(int32_t i) const {
    return RoundHalfEven(WholeValue(Double(i)));
}

// The lines "1 1.0 1.2", "1 0.8" and "2 1" give count 2, maxLength 3 and cells 4. Just the
// previous number is compared, so the numbers 1, 2, 1 count as three patterns; PatternRunStore is
// what refuses the repeat.
PatternRuns CountPatternRuns(const std::vector<std::string>& lines, std::span<const SectionHead> heads,
                             int startState, int patternState, int32_t& lineNumber) {
    PatternRuns runs;
    int state = startState;
    int16_t previous = -1;  // below every number: the first line begins a pattern
    int32_t run = 0;
    SectionLineReader in(lines, heads);
    try {
        while (in.Next()) {
            lineNumber = in.LineNumber();
            if (in.Head() != kNoHead) {
                // Only the state changes here: previous and run are kept, so a pattern whose
                // number goes on after another head is still the same run.
                state = in.Head();
                continue;
            }
            if (state != patternState || in.Count() < 2) continue;
            // The reader's own conversion, so that both passes see the same runs.
            const int16_t number = in.Integer(1);
            if (number != previous) {
                ++runs.count;
                run = 0;
            }
            run += in.Count() - 1;
            runs.maxLength = std::max(runs.maxLength, run);
            runs.cells += in.Count() - 1;
            previous = number;
            if (runs.count > kMaxPatternCount) throw LineRefused(kReasonTooManyPatterns);
            // Checked on every line, this also keeps run, a 32-bit sum that is never more than
            // cells, far from overflow.
            if (runs.cells > kMaxPatternCells) throw LineRefused(kReasonTooManyValues);
        }
    } catch (const std::exception&) {
        // Also when the line could not be split: the line is the one being read.
        lineNumber = std::max<int32_t>(1, in.LineNumber());
        // A bare throw keeps the exception's own type, which RefusalReason needs to find the
        // reason.
        throw;
    }
    return runs;
}

// lineNumbers, lines and reasons are parallel: entry i of each belongs to the same refusal. Seven
// refusals show the first five, then "...".
std::string RefusedLinesText(const std::string& fileName, const std::vector<int32_t>& lineNumbers,
                             const std::vector<std::string>& lines, const std::vector<std::string>& reasons) {
    constexpr std::size_t kShown = 5;
    std::string text;
    for (std::size_t i = 0; i < lineNumbers.size() && i < kShown; ++i) {
        std::string reason = reasons[i];
        // Changes ASCII letters only; a reason that starts with any other character stays as it
        // is.
        if (!reason.empty() && reason[0] >= 'a' && reason[0] <= 'z') reason[0] = char(reason[0] - 'a' + 'A');
        if (i > 0) text += "\r\n\r\n";
        text += Str(1661) + ShortNumberText(lineNumbers[i]) + " " + StrFilled(2181, {fileName}) + "\r\n" +
                ShownText(lines[i]) + "\r\n" + EndSentence(reason);
    }
    if (lineNumbers.size() > kShown) text += "\r\n...";
    return text;
}

std::string ReasonText(int32_t reasonId) {
    // Plain string ids lie below kReasonFieldRange and so give a negative field: 2588 - 65536 is
    // -62948, and Str(2588) is returned. An id of 65536 + 2 gives field 2, whose name replaces
    // "%1" and whose range follows.
    const int32_t field = reasonId - kReasonFieldRange;
    if (field < 0 || field >= kValueFieldCount) return Str(reasonId);
    std::string text = Str(2161);
    if (const std::size_t at = text.find("%1"); at != std::string::npos)
        text.replace(at, 2, Str(FieldNameId(ValueField(field))));
    return text + " " + RangeText(ValueField(field));
}

// The types thrown by the getters and by NextLine() are the contract here. A new exception type
// gives 0, and the message then has no reason line.
int32_t RefusalReason(const std::exception& e) {
    if (const auto* refused = dynamic_cast<const LineRefused*>(&e)) return refused->ReasonId();
    if (dynamic_cast<const std::invalid_argument*>(&e)) return kReasonNotANumber;
    if (dynamic_cast<const std::overflow_error*>(&e) || dynamic_cast<const std::out_of_range*>(&e))
        return kReasonBeyondField;
    return 0;
}

std::string LineRefusalText(int32_t lineNumber, int32_t errorInLineId, int32_t fileTextId,
                            const std::string& fileName, std::string_view line, int32_t reasonId) {
    // A zero byte would end the message's text: it shows as a blank.
    std::string shown(line);
    std::replace(shown.begin(), shown.end(), '\0', ' ');
    std::string text = LineErrorText(lineNumber, fileTextId, fileName, shown, errorInLineId);
    if (reasonId != 0) text += "\r\n" + ReasonText(reasonId);
    return text;
}

void ReportLineRefusal(int32_t lineNumber, int32_t errorInLineId, int32_t fileTextId,
                       const std::string& fileName, std::string_view line, int32_t reasonId) {
    SetProgressVisible(false, "");
    Ui().SetMousePointer(vbDefault);
    MsgBox(LineRefusalText(lineNumber, errorInLineId, fileTextId, fileName, line, reasonId), vbExclamation,
           DisplayName());
}

void ReportUnreadSectionFile(const std::string& fileName, int32_t err, const BadLine& bad,
                             int32_t errorInLineId, int32_t fileTextId, const std::string& path) {
    // A line number above 0 means the failure belongs to one line. There, any error other than
    // kErrBadRecordLength is told as a zero byte.
    if (bad.number > 0) {
        ReportLineRefusal(bad.number, errorInLineId, fileTextId, fileName, bad.text,
                          err == kErrBadRecordLength ? kReasonLineTooLong : kReasonZeroByte);
        return;
    }
    SetProgressVisible(false, "");
    Ui().SetMousePointer(vbDefault);
    MsgBox(Str(kReasonUnreadable) + " " + fileName + "\r\n" + ReadFailureText(path, err), vbExclamation,
           DisplayName());
}

bool ReadSectionFileLinesAt(const std::string& path, const std::string& fileName,
                            std::vector<std::string>& lines, int32_t errorInLineId, int32_t fileTextId) {
    // Set beforehand because an empty path is never read: it is then reported as a file not found.
    int32_t err = kErrFileNotFound;
    BadLine bad;
    if (!path.empty() && ReadSectionLines(path, lines, &err, &bad)) return true;
    ReportUnreadSectionFile(fileName, err, bad, errorInLineId, fileTextId, path);
    return false;
}

bool ReadSectionFileLines(const std::string& storedName, std::vector<std::string>& lines,
                          int32_t errorInLineId, int32_t fileTextId) {
    return ReadSectionFileLinesAt(SectionFilePath(AppObject().Files().Path(), storedName), storedName, lines,
                                  errorInLineId, fileTextId);
}

// Strips blanks only, so a tab at the end stays. Unlike RTrimmedView it returns a copy, which may
// outlive the text passed in.
std::string RTrimmed(std::string_view text) {
    std::size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

const std::string& SectionRuleLine() {
    static const std::string rule = ";" + std::string(72, '=');
    return rule;
}

// Only an entry that is exactly "=" becomes the rule line; "==" is written as given.
void AppendSectionHead(std::string& out, std::string_view head,
                       std::initializer_list<std::string_view> lines) {
    AppendLine(out, "");
    AppendLine(out, head);
    for (std::string_view line : lines)
        AppendLine(out, line == "=" ? std::string_view(SectionRuleLine()) : line);
}

}  // namespace pelmo
