// The controls file: its lines read section by section and written back, and the numbers
// inside rule texts turned between regional and point form.
#include "files/stf_file.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "files/bas_checks.h"
#include "files/file_keywords.h"
#include "files/file_numbers.h"
#include "files/rule_form.h"
#include "files/section_io.h"
#include "files/section_text.h"
#include "model/app_objects.h"
#include "model/control_rules.h"
#include "model/conversions.h"
#include "model/name_index.h"
#include "platform/bytes8.h"
#include "platform/fs.h"
#include "platform/regional.h"
#include "platform/shown_text.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

using namespace stf_words;

// The kept [INITIAL] lines a message lists.
constexpr std::size_t kShownKeptLines = 10;
// The lines the records of the last read came from.
StfRecordLines linesRead;
// The pressure lines of nodes the network lacked, as read, by the node's name upper-cased,
// with the threshold read: told as kept as they stand, they are written back so while the
// network lacks the node and the record holds that threshold.
struct KeptPressureLine {
    float setting = 0;
    std::string line;
};
std::unordered_map<std::string, KeptPressureLine> keptPressureLines;

// The status a setting word gives; 0 for a word that is neither OPEN nor CLOSED (the save
// would write OPEN for it, or nothing).
int32_t StatusOf(std::string_view word) {
    return EqualsNoCase(word, "CLOSED") ? kStatusClosed : EqualsNoCase(word, "OPEN") ? kStatusOpen : 0;
}

// True when the word is the keyword with one letter lost, added, changed or two letters
// swapped ("GLOBL", "GOLBAL" for GLOBAL), compared without regard to case.
bool OneSlipFrom(std::string_view word, std::string_view keyword) {
    const std::string a = UCase(std::string(word)), b = UCase(std::string(keyword));
    if (a == b) return false;
    if (a.size() == b.size()) {
        std::size_t first = 0;
        while (a[first] == b[first]) ++first;
        if (a.compare(first + 1, std::string::npos, b, first + 1) == 0) return true;  // one changed
        return first + 1 < a.size() && a[first] == b[first + 1] && a[first + 1] == b[first] &&
               a.compare(first + 2, std::string::npos, b, first + 2) == 0;  // two swapped
    }
    const std::string& longer = a.size() > b.size() ? a : b;
    const std::string& shorter = a.size() > b.size() ? b : a;
    if (longer.size() != shorter.size() + 1) return false;
    std::size_t first = 0;
    while (first < shorter.size() && longer[first] == shorter[first]) ++first;
    return longer.compare(first + 1, std::string::npos, shorter, first) == 0;
}

// The words a head-loss line may give, in the order of their codes.
constexpr std::string_view kHeadLossWords[] = {"H-W", "D-W1", "D-W2", "C-M"};

// Rule text into text: every word followed by one blank, upper-cased. The buffer is the
// caller's, kept from rule to rule.
void RuleTextOf(const SectionLineReader& in, std::string& text) {
    text.clear();
    for (int32_t i = 1; i <= in.Count(); ++i) {
        text += in.Word(i);
        text += ' ';
    }
    text = UpperName(text);
}

// The code of a head-loss word; -1 for a word of none (the save would write D-W1 for it).
int32_t HeadLossCode(std::string_view word) {
    for (std::size_t i = 0; i < std::size(kHeadLossWords); ++i)
        if (EqualsNoCase(word, kHeadLossWords[i])) return int32_t(i);
    return -1;
}

void StoreOptionComment(int32_t index, std::string_view comment) {
    if (StfOptionComments.UBound() < 4) StfOptionComments.ReDimPreserve(0, 4);
    StfOptionComments(index) = comment;
}

// One read of the file's lines: a function for the lines of each section kind, each giving 0
// or the reason its line is refused (a number that cannot be read or is beyond its field
// throws: the line's error too).
class StfReader {
public:
    explicit StfReader(const std::vector<std::string>& lines) : in_(lines, kHeads) {}
    // False after a refused line, which has been reported.
    bool Read();
    // The lines naming a link or node the network lacks, for the message, with their numbers
    // (the first kShownKeptLines of them; "..." after them when there were more).
    std::string KeptLines() const { return keptLines_ + (told_ > kShownKeptLines ? "\r\n..." : ""); }
    bool AnyKept() const { return told_ > 0; }

private:
    int32_t InitialLine(int32_t count, std::string_view first);
    // Control rules and flushing rules.
    int32_t RuleLine(int32_t count, std::string_view comment);

    int32_t PressureLine(std::string_view comment, std::string_view first);
    int32_t OptionsLine(std::string_view comment, std::string_view first);
    bool Refuse(int32_t reason);

    // Throws (the line refused) when the key was given on an earlier line of its section: the
    // save would write one of them.
    void Once(std::string_view key) {
        if (!keys_.insert(std::to_string(section_) + " " + UCase(std::string(key))).second)
            throw LineRefused(kReasonKeywordTwice);
    }
    // Throws when the comment would not fit the field that keeps it.
    void Fits(std::string_view comment) const {
        if (RTrim(comment).size() > kCommentWidth) throw LineRefused(kReasonComment80);
    }

    SectionLineReader in_;
    int section_ = kInitial;
    int16_t records_ = 0;  // one counter for the rule, flushing-rule and pressure sections
    // The line is kept as it stands though it names an element the network lacks: told after
    // the read.
    void TellKept() {
        if (++told_ <= kShownKeptLines)
            keptLines_ +=
                "\r\n" + Str(2527) + ShortNumberText(in_.LineNumber()) + ": " + ShownText(in_.Line());
    }
    // Whether every element the rule's words name is in the network.
    bool RuleElementsKnown(int32_t count);

    std::string keptLines_;
    std::size_t told_ = 0;
    std::string text_;                      // a rule's text
    std::vector<std::string_view> words_;   // a rule's words, for the check of its form
    std::unordered_set<std::string> keys_;  // section and key of the lines read
    std::unordered_set<int> heads_;         // the sections opened
    std::vector<bool> statusSet_;           // per link: its status given on a line
};

bool StfReader::Refuse(int32_t reason) {
    SetProgressVisible(false, "");
    ReportLineRefusal(std::max<int32_t>(1, in_.LineNumber()), 1083, 1774, AppObject().Files().STFfile,
                      in_.Line(), reason);
    SetStatusText(Str(1663), 1);
    return false;
}

bool StfReader::Read() {
    try {
        while (in_.Next()) {
            if (in_.Head() != kNoHead) {
                // A head the reader takes by its start, written otherwise, a save writes in full.
                if (!HeadInFull(in_.Line(), kWritten[in_.Head()])) return Refuse(kReasonHeadNotInFull);
                // A section opened again would number its records from 0 over those read.
                if (!heads_.insert(in_.Head()).second) return Refuse(kReasonSectionTwice);
                section_ = in_.Head();
                if (section_ == kRules || section_ == kPressure) records_ = 0;
                continue;
            }
            const int32_t count = in_.Count();
            const std::string_view comment = in_.Comment();
            const std::string_view first = in_.Word(1);

            // A word in brackets that opens no section ("[OPTION]" for "[OPTIONS]") is no data.
            if (first.find('[') != std::string_view::npos) return Refuse(kReasonUnknownSection);
            const int32_t needed = section_ == kRules || section_ == kFlush ? 6 : 2;
            if (count < needed) return Refuse(kReasonWordCount);
            int32_t refusal = 0;
            switch (section_) {
                case kInitial:
                    refusal = InitialLine(count, first);
                    break;
                case kRules:
                case kFlush:
                    refusal = RuleLine(count, comment);
                    break;
                case kPressure:
                    refusal = PressureLine(comment, first);
                    break;
                case kOptions:
                    refusal = OptionsLine(comment, first);
                    break;
            }
            if (refusal != 0) return Refuse(refusal);
        }
        // An end mark written otherwise, or anything after it (a second end mark too), the save
        // would not write back.
        if (int32_t reason = 0; !in_.EndWhole(&reason)) return Refuse(reason);
    } catch (const std::exception& e) {
        return Refuse(RefusalReason(e));
    }
    NoteReadEnd(in_, AppObject().Files().STFfile);
    return true;
}

int32_t StfReader::InitialLine(int32_t count, std::string_view first) {
    // A link, or the first and last of a range, and OPEN or CLOSED.
    if (count > 3) return kReasonWordCount;
    const int32_t status = StatusOf(in_.Word(count));
    if (status == 0) return kReasonNotOpenOrClosed;
    int32_t from = FindLinkIndex(first), to = from;
    if (count == 3) to = FindLinkIndex(in_.Word(2));
    const bool applied = from > 0 && to > 0 && (count == 2 || from < to);
    if (applied) {
        // Each link's status once: the save writes one status per link.
        if (statusSet_.size() <= std::size_t(to)) statusSet_.resize(std::size_t(LinkCount) + 1);
        for (int32_t k = from; k <= to; ++k)
            if (statusSet_[std::size_t(k)]) return kReasonStatusTwice;
        for (int32_t k = from; k <= to; ++k) {
            statusSet_[std::size_t(k)] = true;
            LinkStatus(k) = status;
        }
    }
    // A line that sets nothing (a link the network lacks) is kept as it is, for the save to
    // write back, and told of after the read.
    if (!applied) {
        StfKeptInitialLines.push_back(in_.Line());
        linesRead.keptInitial.push_back(in_.LineNumber());
        TellKept();
    }
    return 0;
}

int32_t StfReader::RuleLine(int32_t count, std::string_view comment) {
    if (records_ == INT16_MAX) throw std::overflow_error("Overflow");
    ++records_;
    VArray<ControlRecord>& rules = section_ == kRules ? ControlRules : FlushRules;
    rules.ReDimPreserve(records_);
    // A flushing rule's time is checked as a control rule's: the save writes both back. The
    // time is a Single, written after AT TIME at either end of the rule; only a rule that ends
    // in it counts for the last time of the rules.
    const bool timeLast = EqualsNoCase(in_.Word(5), "TIME");
    const bool timeFirst = EqualsNoCase(in_.Word(1), "AT") && EqualsNoCase(in_.Word(2), "TIME");
    const int32_t timeAt = timeLast ? 6 : timeFirst ? 3 : 0;
    if (timeAt != 0) {
        const std::string_view timeWord = in_.Word(timeAt);
        float time =
            timeWord.find(':') != std::string_view::npos ? TimeToHours(timeWord) : in_.Single(timeAt);
        if (count == 7) {
            const std::string_view unit = in_.Word(timeAt + 1);
            if (EqualsNoCase(unit, "DAY"))
                time *= 24;
            else if (EqualsNoCase(unit, "MIN"))
                time /= 60;
            else if (EqualsNoCase(unit, "SEC"))
                time /= 3600;
        }
        // A time beyond any clock cannot be run, nor one before the run begins.
        if (!(std::fabs(time) <= kMaxRuleHours)) return kReasonRuleTime;
        if (time < 0) return kReasonRuleBeforeStart;
        if (timeLast && section_ == kRules && time > LastControlTime) LastControlTime = time;
    }
    // A rule of a form the calculation does not take (a keyword misspelt, a word too many or
    // too few, a time unit it does not know) would stop every run: the one grammar both use.
    if (section_ == kRules) {
        words_.clear();
        for (int32_t i = 1; i <= count; ++i) words_.push_back(in_.Word(i));
        const std::optional<RuleFormFault> form = RuleFormFaultOf(words_, [](std::string_view word) {
            // A number beyond a Double is one in form; the checks of its value tell of it.
            double value = 0;
            bool tooLarge = false;
            if (FileWordNumber(word, value, &tooLarge)) return std::optional<double>(value);
            return tooLarge ? std::optional<double>(0.0) : std::nullopt;
        });
        if (form) return form->reason;
    }
    // A number the calculation does not take is the line's error, told with its row (the
    // flushing rules are neither calculated nor written back).
    const std::optional<RuleNumber> outside =
        section_ != kRules
            ? std::nullopt
            : RuleNumberOutside(
                  count, [this](int32_t i) { return in_.Word(i); },
                  [this](int32_t i, double& value) {
                      // A number beyond a Double goes on as the line's error for a number
                      // beyond its field.
                      try {
                          value = in_.Double(i);
                          return true;
                      } catch (const std::invalid_argument&) {
                          return false;  // OPEN, CLOSED, or a word the calculation tells of itself
                      }
                  });
    if (outside)
        return outside->noNumber     ? int32_t(kReasonNotANumber)
               : outside->heldAsZero ? int32_t(kReasonNumberUnderflow)
                                     : FieldRangeReason(outside->field);
    // A condition's value is compared as a Double: a word that is none, or a number beyond
    // one (1E400), would stop the calculation and every save of the file.
    if (section_ == kRules) {
        const int32_t value = EqualsNoCase(in_.Word(1), "IF") ? 5 : EqualsNoCase(in_.Word(4), "IF") ? 8 : 0;
        if (value != 0 && value <= count) in_.Double(value);
    }
    // The rule field would cut a longer rule and change what it says.
    RuleTextOf(in_, text_);
    if (std::string_view(text_).find_last_not_of(' ') + 1 > Fixed60::kWidth) return kReasonRuleTooLong;
    // A number the save could not write back (beyond a Double) would stop every save.
    try {
        (void)RuleTextToPoint(text_);
    } catch (const std::exception&) {
        return kReasonNotANumber;
    }
    // The comment's field keeps 40 characters: a longer one would be cut at the next save.
    if (!CommentFits(comment, Fixed40::kWidth)) return kReasonComment40;
    rules(records_).RuleText = text_;
    rules(records_).Comment = comment;
    if (section_ == kRules) {
        linesRead.rules.resize(std::size_t(records_));
        linesRead.rules.back() = in_.LineNumber();
        // A rule naming a link or node the network lacks is kept as written (the save writes
        // it back) and told; the calculation refuses it.
        if (!RuleElementsKnown(count)) TellKept();
    }
    return 0;
}

bool StfReader::RuleElementsKnown(int32_t count) {
    words_.clear();
    for (int32_t i = 1; i <= count; ++i) words_.push_back(in_.Word(i));
    for (const RuleElementWord& named : RuleElementWords(words_)) {
        const std::string_view name = in_.Word(named.word);
        if ((named.node ? FindNodeIndex(name) : FindLinkIndex(name)) == 0) return false;
    }
    return true;
}

int32_t StfReader::PressureLine(std::string_view comment, std::string_view first) {
    // A node, or GLOBAL for every node, and the threshold.
    if (in_.Count() != 2) return kReasonWordCount;
    if (EqualsNoCase(first, kGlobal)) {
        Once(first);
        Fits(comment);
        // A word that is no number is the line's error, as for a node's threshold.
        DefaultPressureThreshold = in_.Limited(2, ValueField::kPressureThreshold);
        StoreOptionComment(4, comment);
    } else {
        if (records_ == INT16_MAX) throw std::overflow_error("Overflow");
        ++records_;
        PressureSettings.ReDimPreserve(records_);
        // A name the field would cut, or one given twice, would not come back from a save.
        if (first.size() > Fixed16::kWidth) return kReasonNameTooLong;
        // GLOBAL mistyped, no node's name: taken for a node's, every node would go without
        // the threshold the line gives them.
        if (FindNodeIndex(first) == 0 && OneSlipFrom(first, kGlobal)) return kReasonGlobalMisspelt;
        Once(first);
        PressureSettings(records_).NodeName = UCase(first);
        PressureSettings(records_).Setting = in_.Limited(2, ValueField::kPressureThreshold);
        linesRead.pressures.resize(std::size_t(records_));
        linesRead.pressures.back() = in_.LineNumber();
        // A node the network lacks ("GLOBL" for GLOBAL) is kept and told; the calculation
        // refuses it.
        if (FindNodeIndex(first) == 0) {
            keptPressureLines[UpperName(std::string(first))] = {PressureSettings(records_).Setting, in_.Line()};
            TellKept();
        }
    }
    return 0;
}

int32_t StfReader::OptionsLine(std::string_view comment, std::string_view first) {
    // Each option once, with its words and no more: the save writes what the model holds.
    const std::string key = UCase(CleanString(first, false));
    const bool gravity = key == "SPECIFIC";
    if (key != "UNITS" && key != "HEADLOSS" && key != "VISCOSITY" &&
        !(gravity && EqualsNoCase(in_.Word(2), "GRAVITY")))
        return kReasonNoSuchLine;
    if (in_.Count() != (gravity ? 3 : 2)) return kReasonWordCount;
    Once(key);
    Fits(comment);
    if (key == "UNITS") {
        if (!EqualsNoCase(in_.Word(2), "SI")) return kReasonUnitsNotSi;
        StoreOptionComment(0, comment);
    } else if (key == "HEADLOSS") {
        const int32_t code = HeadLossCode(in_.Word(2));
        if (code < 0) return kReasonHeadLossWord;
        HeadLossFormula = code;
        StoreOptionComment(1, comment);
    } else if (gravity) {
        Density = in_.Limited(3, ValueField::kSpecificGravity);
        StoreOptionComment(2, comment);
    } else {
        Viscosity = in_.Limited(2, ValueField::kViscosity);
        StoreOptionComment(3, comment);
    }
    return 0;
}

}  // namespace

std::optional<RuleNumber> RuleNumberOutside(int32_t count,
                                            const std::function<std::string_view(int32_t)>& word,
                                            const std::function<bool(int32_t, double&)>& number) {
    auto is = [&word](int32_t i, std::string_view keyword) { return EqualsNoCase(word(i), keyword); };
    auto outside = [&number](int32_t i, ValueField field) -> std::optional<RuleNumber> {
        double value = 0;
        if (!number(i, value)) return RuleNumber{i, field, true};
        // Not 0, yet 0 as the field keeps it: the value given would be lost unseen.
        if (value != 0 && StoredValue(field, value) == 0) return RuleNumber{i, field, false, true};
        if (WithinRange(field, value)) return std::nullopt;
        return RuleNumber{i, field, false};
    };
    if (is(3, "PERCENTAGE")) return outside(4, ValueField::kRulePercentage);
    if (is(3, "DYNAMIC")) return outside(8, ValueField::kPressureThreshold);
    // Where the rule names the element it sets (by its kind word) and the setting; a rule of
    // no known form is left to the calculation to tell of.
    int32_t kind = 1, setting = 3;
    if (is(1, "IF"))
        kind = 7, setting = 9;
    else if (is(1, "AT"))
        kind = count - 2, setting = count;
    else if (!is(4, "AT") && !is(4, "IF"))
        return std::nullopt;
    const bool tank = is(kind, "TANK");
    if (!tank && !is(kind, "LINK")) return std::nullopt;
    if (is(setting, "OPEN") || is(setting, "CLOSED")) return std::nullopt;
    double value = 0;
    if (!number(setting, value)) return RuleNumber{setting, ValueField::kRuleSetting, true};
    int32_t linkKind = 0;
    if (tank) {
        if (FindNodeIndex(word(kind + 1)) == 0) return std::nullopt;
    } else {
        const int32_t link = FindLinkIndex(word(kind + 1));
        if (link == 0 || link > LinkKinds.UBound()) return std::nullopt;
        linkKind = LinkKinds(link);
    }
    return outside(setting, RuleSettingField(tank, linkKind));
}

const StfRecordLines& StfLinesRead() {
    return linesRead;
}

bool ReadStfFile(const std::vector<std::string>& lines) {
    linesRead = {};
    HeadLossFormula = 1;
    PressureSettings.ReDim(0, 0);
    ControlRules.ReDim(0, 0);
    FlushRules.ReDim(0, 0);
    StfKeptInitialLines.clear();
    keptPressureLines.clear();
    LastControlTime = -1E20f;
    SetStatusText(Str(1832), 0);
    StfReader reader(lines);
    if (!reader.Read()) return false;
    SetProgressVisible(false, "");
    if (reader.AnyKept()) {
        Ui().SetMousePointer(vbDefault);
        MsgBox(Str(2522) + "\r\n" + AppObject().Files().STFfile + ":" + reader.KeptLines(), vbExclamation,
               DisplayName());
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Numbers inside rule texts

namespace {

// The words of a rule, as the section reader splits them: blanks and tabs separate words,
// ";" starts a comment, which is left out. The words are views into the text, written to
// words, which has room for one word per two characters of the text (rounded up); their
// count is returned. single tells whether the words stand one blank apart.
std::size_t RuleWords(std::string_view text, std::string_view* words, bool& single) {
    text = text.substr(0, text.find(';'));
    constexpr uint64_t kEightBlanks = bytes8::kOnes * uint8_t(' ');
    // A stored rule is padded: its blanks go eight at a time.
    while (text.size() >= 8 && bytes8::Load8(text.data() + text.size() - 8) == kEightBlanks)
        text.remove_suffix(8);
    const char* const p = text.data();
    const std::size_t n = text.size();
    // The separators of 64 bytes at a time as bits; a word starts and ends where a bit differs
    // from the one before it (before the text, and past its end, all is separator).
    uint32_t tabs = 0;
    const auto separators = [&tabs](bytes8::Block16 b) {
        tabs |= bytes8::BitsEqualTo(b, '\t');
        return uint64_t(bytes8::BitsEqualTo(b, ' ', '\t'));
    };
    std::size_t count = 0, start = 0, end = 0;
    bool inWord = false, oneApart = true;
    uint64_t before = 1;  // the separator bit of the byte before the block
    for (std::size_t base = 0; base < n; base += 64) {
        const std::size_t size = std::min<std::size_t>(64, n - base);
        uint64_t bits = 0;
        std::size_t k = 0;
        for (; k + 16 <= size; k += 16) bits |= separators(bytes8::Load16(p + base + k)) << k;
        if (k < size) {
            // The last bytes of the text: the sixteen that end it, else the text in blanks.
            const std::size_t rest = size - k;
            if (n >= 16) {
                bits |= separators(bytes8::Load16(p + n - 16)) >> (16 - rest) << k;
            } else {
                char last[16];
                std::memset(last, ' ', sizeof last);
                std::memcpy(last, p, n);
                bits |= separators(bytes8::Load16(last)) << k;
            }
        }
        if (size < 64) bits |= ~uint64_t(0) << size;
        uint64_t changes = bits ^ (bits << 1 | before);
        before = bits >> 63;
        for (; changes != 0; changes &= changes - 1) {
            const std::size_t at = base + std::size_t(std::countr_zero(changes));
            if (!inWord) {
                oneApart &= count == 0 || at == end + 1;
                start = at;
            } else {
                words[count++] = std::string_view(p + start, at - start);
                end = at;
            }
            inWord = !inWord;
        }
    }
    if (inWord) words[count++] = std::string_view(p + start, n - start);
    single = oneApart && tabs == 0;
    return count;
}

// The word positions that hold numbers, by the rule's form (0 for none).
void NumberPositions(const std::string_view* words, std::size_t count, int32_t& a, int32_t& b) {
    a = b = 0;
    auto is = [&](std::size_t i, std::string_view keyword) {
        return i <= count && EqualsNoCase(words[i - 1], keyword);
    };
    if (is(1, "IF"))
        a = 5, b = 9;
    else if (is(1, "AT"))
        a = 3, b = int32_t(count);  // the setting ends the rule, with or without a time unit
    else if (is(4, "IF"))
        a = 3, b = 8;
    else if (is(4, "AT"))
        a = 3, b = 6;
    else if (is(3, "PERCENTAGE"))
        a = 4;
    else if (is(3, "DYNAMIC"))
        a = 8;
}

bool IsDigitChar(char c) {
    return c >= '0' && c <= '9';
}

// The most a number word of a rule can grow by when it is written again: a plain number
// gains a sign place, any other becomes at most a 15-digit general text with its exponent.
constexpr std::size_t kNumberGrowth = 40;

// ShortNumberText of the regional number in the word, written at out, for the common word
// "[-]digits", "[-]digits.digits" or "[-].digits" (with "." the regional decimal symbol) of at most 15
// significant digits and a decimal exponent from -4 to 14: the 15-digit general text of such
// a value is the word's own significant digits. The end of what was written, or nullptr
// (nothing written that counts) for any other word.
char* WritePlainNumber(std::string_view word, bool pointDecimal, char* out) {
    const char* p = word.data();
    const char* const end = p + word.size();
    const bool negative = word.size() > 1 && *p == '-';
    if (negative) ++p;
    const char* const intBegin = p;
    while (p < end && IsDigitChar(*p)) ++p;
    const char* const intEnd = p;
    // No digit before the point (".5") reads as a 0 there.
    if (intEnd - intBegin > 15 || (intEnd == intBegin && (p == end || *p != '.'))) return nullptr;
    const char* fracBegin = end;
    if (p < end) {
        if (*p != '.' || !pointDecimal || p + 1 == end) return nullptr;
        fracBegin = ++p;
        while (p < end && IsDigitChar(*p)) ++p;
        if (p != end) return nullptr;
    }
    if ((intEnd - intBegin) + (end - fracBegin) > 40) return nullptr;
    // The fraction without its trailing zeros, the whole part from its first digit other than 0.
    const char* fracEnd = end;
    while (fracEnd > fracBegin && fracEnd[-1] == '0') --fracEnd;
    const char* first = intBegin;
    while (first < intEnd && *first == '0') ++first;
    if (first == intEnd) {
        // Below 1: ".05" for "0.05", as long as the exponent is -4 or more.
        const char* significant = fracBegin;
        while (significant < fracEnd && *significant == '0') ++significant;
        if (significant == fracEnd) {
            *out++ = ' ';
            *out++ = '0';
            return out;
        }
        if (significant - fracBegin > 3 || fracEnd - significant > 15) return nullptr;
        *out++ = negative ? '-' : ' ';
        *out++ = '.';
        return std::copy(fracBegin, fracEnd, out);
    }
    const char* last = intEnd;  // past the last significant digit of the whole part
    if (fracEnd == fracBegin)
        while (last[-1] == '0') --last;
    if ((last - first) + (fracEnd - fracBegin) > 15) return nullptr;
    *out++ = negative ? '-' : ' ';
    out = std::copy(first, intEnd, out);
    if (fracEnd == fracBegin) return out;
    *out++ = '.';
    return std::copy(fracBegin, fracEnd, out);
}

// The number as the file writes it (ShortNumberText), with more digits, up to the 17 a
// Double may need, where 15 would read back as another Double: a rule a converter wrote with
// "1.5000000000000002" says what it said after a save.
std::string ExactNumberText(double value) {
    std::string text = ShortNumberText(value);
    double back = 0;
    for (int digits = 16;
         digits <= 17 && std::isfinite(value) && !(ReadPointNumber(text, back) && back == value); ++digits) {
        char buffer[64];
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                           std::chars_format::general, digits);
        std::string digitsText(buffer, written.ptr);
        std::replace(digitsText.begin(), digitsText.end(), 'e', 'E');
        if (digitsText.rfind("0.", 0) == 0) digitsText.erase(0, 1);
        text = (value < 0 ? "-" : " ") + digitsText;
    }
    return text;
}

std::string WordToPoint(const std::string& word) {
    double value = 0;
    bool tooLarge = false;
    if (ReadSplitWord(word, value, &tooLarge)) return ExactNumberText(value);
    // A number the file cannot hold fails the save, naming the file.
    if (tooLarge) throw std::overflow_error("Overflow");
    return word;
}

std::string WordToLocale(const std::string& word) {
    if (!IsNumericText(word)) return word;
    // A word already in the regional form is read as such (Val would stop at a comma).
    double value = 0;
    if (word.find('.') != std::string::npos || !ReadSplitWord(word, value)) value = Val(word);
    return RegionalNumberText(value);
}

bool HasDigitOrSign(const std::string& symbol) {
    return std::any_of(symbol.begin(), symbol.end(), [](char c) { return IsDigitChar(c) || c == '-'; });
}

// A number word of a rule in the point form, written at out; the end of what was written.
char* WriteNumberToPoint(std::string_view word, bool plain, bool pointDecimal, char* out) {
    // No number is read without a digit ("OPEN", "CLOSED"): the word stays.
    if (std::none_of(word.begin(), word.end(), IsDigitChar)) return std::copy(word.begin(), word.end(), out);
    if (plain)
        if (char* end = WritePlainNumber(word, pointDecimal, out)) return end;
    const std::string text = WordToPoint(std::string(word));
    return std::copy(text.begin(), text.end(), out);
}

// The rule in the point form where the decimal symbol is the point: the words joined by one
// blank, the numbers written again. Words that stand one blank apart in the text go as one.
std::string PointRule(const std::string_view* words, std::size_t count, bool single, int32_t a, int32_t b,
                      bool plain, bool pointDecimal, std::size_t textSize) {
    char inPlace[256];
    std::string room;
    char* const begin = textSize + 2 * kNumberGrowth <= sizeof inPlace
                            ? inPlace
                            : (room.resize(textSize + 2 * kNumberGrowth), room.data());
    char* out = begin;
    if (single) {
        // The text between the numbers as it stands.
        const auto at = [count](int32_t i) { return i >= 1 && std::size_t(i) <= count ? i : 0; };
        const int32_t first = std::min(at(a), at(b)), second = std::max(at(a), at(b));
        const char* from = count > 0 ? words[0].data() : nullptr;
        for (const int32_t i : {first, second}) {
            if (i == 0 || (i == second && i == first)) continue;
            const std::string_view w = words[i - 1];
            out = WriteNumberToPoint(w, plain, pointDecimal, std::copy(from, w.data(), out));
            from = w.data() + w.size();
        }
        if (count > 0) out = std::copy(from, words[count - 1].data() + words[count - 1].size(), out);
        return std::string(begin, std::size_t(out - begin));
    }
    const char* runBegin = nullptr;  // the text still to be copied
    const char* runEnd = nullptr;
    for (std::size_t i = 1; i <= count; ++i) {
        const std::string_view w = words[i - 1];
        const bool number = int32_t(i) == a || int32_t(i) == b;
        if (!number && runBegin != nullptr && w.data() == runEnd + 1 && *runEnd == ' ') {
            runEnd = w.data() + w.size();
            continue;
        }
        if (runBegin != nullptr) out = std::copy(runBegin, runEnd, out);
        runBegin = nullptr;
        if (i > 1) *out++ = ' ';
        if (number) {
            out = WriteNumberToPoint(w, plain, pointDecimal, out);
        } else {
            runBegin = w.data();
            runEnd = w.data() + w.size();
        }
    }
    if (runBegin != nullptr) out = std::copy(runBegin, runEnd, out);
    return std::string(begin, std::size_t(out - begin));
}

std::string ConvertRule(std::string_view ruleText, bool toPoint) {
    // Room for the words in place for the usual rule (left unset: only what RuleWords writes
    // is read), else on the heap.
    union Room {
        Room() {}
        std::string_view words[64];
    } inPlace;
    std::vector<std::string_view> spill;
    const std::size_t room = (ruleText.size() + 1) / 2;
    std::string_view* words = inPlace.words;
    if (room > std::size(inPlace.words)) {
        spill.resize(room);
        words = spill.data();
    }
    bool single = false;
    const std::size_t count = RuleWords(ruleText, words, single);
    int32_t a = 0, b = 0;
    NumberPositions(words, count, a, b);
    const RegionalSymbols& symbols = Regional();
    const std::string& decimal = symbols.decimal;
    const bool commaSystem = decimal != ".";
    // Plain numbers are written from their digits while the symbols cannot change how they read.
    const bool plain = toPoint && !HasDigitOrSign(decimal) && !HasDigitOrSign(symbols.grouping);
    const bool pointDecimal = !commaSystem && symbols.grouping.find('.') == std::string::npos;
    if (toPoint && !commaSystem)
        return PointRule(words, count, single, a, b, plain, pointDecimal, ruleText.size());
    std::string text;
    text.reserve(ruleText.size() + 8);
    for (int32_t i = 1; i <= int32_t(count); ++i) {
        const std::string_view w = words[std::size_t(i - 1)];
        if (i > 1) text += ' ';
        if (i == a || i == b) {
            if (toPoint) {
                char number[kNumberGrowth + 64];
                const bool fits = w.size() + kNumberGrowth <= sizeof number;
                if (fits)
                    text.append(number, WriteNumberToPoint(w, plain, pointDecimal, number));
                else
                    text += WordToPoint(std::string(w));
            } else {
                text += WordToLocale(std::string(w));
            }
        } else if (commaSystem && toPoint) {
            // A number elsewhere that holds the regional decimal comma would split into two
            // words in the file: it gets the point the file was read with.
            const std::size_t at = w.find(decimal);
            if (at != std::string_view::npos && IsRegionalNumber(w)) {
                text.append(w.substr(0, at));
                text += '.';
                text.append(w.substr(at + decimal.size()));
            } else {
                text.append(w);
            }
        } else if (commaSystem && w.find('.') != std::string_view::npos && IsNumericText(w)) {
            text += RegionalNumberText(Val(w));
        } else {
            text.append(w);
        }
    }
    return text;
}

}  // namespace

std::string RuleTextToPoint(std::string_view ruleText) {
    return ConvertRule(ruleText, true);
}

std::string RuleTextToLocale(std::string_view ruleText) {
    return ConvertRule(ruleText, false);
}

// ---------------------------------------------------------------------------------------
// Writing

namespace {

// True when the basic-data reader gives link k the closed status: a pipe or closable pipe of
// diameter 1 or less, opened only by its line in [INITIAL].
bool StartsClosed(int32_t k) {
    return LinkDiameters.InRange(k) && PipeStartsClosed(LinkDiameters(k), LinkKinds(k));
}

// The link named so, 0 when none (looked for without the index, which may be older than the
// names: the save of a few kept lines can afford it).
int32_t LinkNamed(std::string_view name) {
    const std::string wanted = UpperName(std::string(name));
    for (int32_t k = 1; k <= LinkCount; ++k)
        if (UpperName(TrimBlanks(LinkNames(k))) == wanted) return k;
    return 0;
}

// True when the kept [INITIAL] line would set a status of the network as it is now.
bool SetsALinkNow(const std::string& line) {
    LineWords words;  // as the reader splits it
    words.Split(line);
    if (words.Count() == 2) return LinkNamed(words.Text(1)) > 0;
    if (words.Count() != 3) return false;
    const int32_t from = LinkNamed(words.Text(1)), to = LinkNamed(words.Text(2));
    return from > 0 && to > 0 && from < to;
}

// The pressure line of the record as read, when it was kept for a node the network lacked
// and nothing of it has changed since: the network lacks the node still, the threshold is
// the one read. nullptr otherwise.
const std::string* KeptPressureLineOf(const PressureSetting& p) {
    if (keptPressureLines.empty()) return nullptr;
    const std::string name = UpperName(TrimBlanks(p.NodeName.str()));
    const auto kept = keptPressureLines.find(name);
    if (kept == keptPressureLines.end() || kept->second.setting != p.Setting) return nullptr;
    for (int32_t n = 1; n <= NodeCount; ++n)
        if (UpperName(TrimBlanks(NodeNames(n))) == name) return nullptr;
    return &kept->second.line;
}

// A rule line: the rule in the point form as a 60-character field (longer text whole, so
// that no number loses digits) and its comment.
std::string RuleLine(const ControlRecord& rule) {
    std::string text = RuleTextToPoint(rule.RuleText.str());
    if (text.size() < Fixed60::kWidth) text.resize(Fixed60::kWidth, ' ');
    return text + " ; " + rule.Comment.Trimmed();
}

std::string OptionComment(int32_t index) {
    return StfOptionComments.InRange(index) ? StfOptionComments(index).Trimmed() : std::string();
}

std::string StfFileText() {
    std::string out;
    AppendLine(out, Str(1848));
    AppendSectionHead(out, "[INITIAL]",
                      {"=", Str(1780), "; " + Str(1975), "; " + Str(1976), "=", "; " + Str(1977), "="});
    for (int32_t k = 1; k <= LinkCount; ++k) {
        if (LinkStatus(k) == kStatusClosed)
            AppendLine(out, TrimBlanks(LinkNames(k)) + "  CLOSED ");
        else if (StartsClosed(k))
            AppendLine(out, TrimBlanks(LinkNames(k)) + "  OPEN ");  // else it reads back closed
    }
    // Lines that named links the network lacked, as long as it lacks them: a link of that name
    // added since has the status the network gives it.
    for (const std::string& line : StfKeptInitialLines)
        if (!SetsALinkNow(line)) AppendLine(out, line);

    AppendSectionHead(out, "[CONTROLS]",
                      {"=", Str(1780), Str(1781), Str(1782), Str(1783), Str(1784), Str(1785), Str(1786),
                       Str(1794), Str(1795), "=", Str(1787), Str(1788), Str(1789), Str(1790), "="});
    for (int32_t i = 1; i <= ControlRules.UBound(); ++i) AppendLine(out, RuleLine(ControlRules(i)));

    // Flushing rules are written back so that saving does not lose them; the reader puts
    // them after the control rules, as they were read.
    bool anyFlush = false;
    for (int32_t i = 1; i <= FlushRules.UBound(); ++i)
        anyFlush = anyFlush || !FlushRules(i).RuleText.Trimmed().empty();
    if (anyFlush) {
        AppendSectionHead(out, "[FLUSH]", {"="});
        for (int32_t i = 1; i <= FlushRules.UBound(); ++i)
            if (!FlushRules(i).RuleText.Trimmed().empty()) AppendLine(out, RuleLine(FlushRules(i)));
    }

    AppendSectionHead(out, "[PRESSURE DEPENDENCE]",
                      {"=", "; GLOBAL instelling", "; knoop1 naam instelling", "="});
    AppendLine(out, "GLOBAL " + ShortNumberText(DefaultPressureThreshold) + " " + " ;" + OptionComment(4));
    for (int32_t i = 1; i <= PressureSettings.UBound(); ++i) {
        const PressureSetting& p = PressureSettings(i);
        if (const std::string* kept = KeptPressureLineOf(p)) {
            AppendLine(out, *kept);
            continue;
        }
        AppendLine(out, std::string(p.NodeName.str()) + " " + ShortNumberText(p.Setting));
    }

    AppendSectionHead(out, "[OPTIONS]",
                      {"=", "; Formaat:", "; UNITS            optie", "; HEADLOSS         optie",
                       "; SPECIFIC GRAVITY waarde", "; VISCOSITY        waarde", "="});
    AppendLine(out, "UNITS SI ; " + OptionComment(0));
    static const char* const kHeadLoss[] = {"H-W", "D-W1", "D-W2", "C-M"};
    const char* formula = HeadLossFormula >= 0 && HeadLossFormula <= 3 ? kHeadLoss[HeadLossFormula] : "D-W1";
    AppendLine(out, std::string("HEADLOSS ") + formula + " ; " + OptionComment(1));
    if (Density != 0)
        AppendLine(out, "SPECIFIC GRAVITY " + ShortNumberText(Density) + " ; " + OptionComment(2));
    if (Viscosity != 0)
        AppendLine(out, "VISCOSITY        " + ShortNumberText(Viscosity) + " ; " + OptionComment(3));
    AppendLine(out, "");
    AppendLine(out, "[END]");
    return out;
}

// The expanded control file of a run is written under its own name, without a backup.
bool WriteFileDirect(const std::string& folder, const std::string& fileName, const std::string& reportName,
                     const std::string& contents) {
    const std::string bare = BareFileName(fileName);
    if (bare.empty() || bare != fileName) {
        ShowErrorMessage(kErrBadFileName, vbExclamation, reportName);
        return false;
    }
    if (!ReplaceFileContents(JoinPath(folder, bare), contents)) {
        ShowErrorMessage(kErrPathFileAccess, vbExclamation, reportName);
        return false;
    }
    return true;
}

}  // namespace

bool WriteStfFile(const std::string& fileName, bool noBackup) {
    SetStatusText(Str(1847), 0);
    const clsFiles& files = AppObject().Files();
    const std::string text = StfFileText();
    bool ok = noBackup ? WriteFileDirect(files.Path(), fileName, files.STFfile, text)
                       : SaveSectionFile(files.Path(), fileName, files.STFfile, "STF.BAK", text);
    if (ok) SetStatusText(Str(1440), 0);
    return ok;
}

}  // namespace pelmo
