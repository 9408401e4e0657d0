// The patterns file: its lines counted and read section by section, and written back.
#include "files/pat_file.h"

#include <algorithm>
#include <stdexcept>

#include "files/file_keywords.h"
#include "files/file_numbers.h"
#include "files/section_io.h"
#include "files/section_text.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

using namespace pat_words;

// The units of the time step, by PatternTimeUnit, as written: the words read (whole, in any case).
constexpr std::string_view kTimeUnits[] = {"SEC", "MIN", "HOURS"};

}  // namespace

bool CountPatterns(const std::vector<std::string>& lines) {
    HourPatternCount = 0;
    HourPatternMaxLength = 0;
    Ui().SetMousePointer(vbHourglass);
    SetStatusText(Str(1854), 0);
    int32_t lineNo = 0;
    try {
        // The reader's own start: lines before the first head are time-step lines to both.
        PatternRuns runs = CountPatternRuns(lines, kHeads, kTimes, kHourPatterns, lineNo);
        HourPatternCount = runs.count;
        HourPatternMaxLength = runs.maxLength;
    } catch (const std::exception& e) {
        ReportLineRefusal(lineNo, 1661, 1662, AppObject().Files().PATfile, lines[std::size_t(lineNo - 1)],
                          RefusalReason(e));
        SetStatusText(Str(1440), 0);
        return false;
    }
    SetProgressVisible(false, "");
    Ui().SetMousePointer(vbDefault);
    return true;
}

namespace {

// The tables the file fills, emptied; room for `slots` hour patterns.
void EmptyPatternTables(int32_t slots) {
    HourPatternNumbers.ReDim(1, slots);
    HourPatternLengths.ReDim(1, slots);
    HourPatternComments.ReDim(1, slots);
    HourPatternCommentSteps.ReDim(1, slots);
    // The slots from the counting pass, which sees the runs the way this reader does; each
    // holds its own pattern's values, whatever the longest.
    HourPatternValues.ReDim(0, slots, 0, 0);
    DayPatternValues.ReDim(0, 7, 0, 0);
    DayPatternNumbers.ReDim(0, 0);
    DayPatternComments.ReDim(0, 0);
    LeakageRates.ReDim(0, 0);
    LeakageDefined.ReDim(0, 0);
    CorrectionFactors.ReDim(0, 0);
    CorrectionDefined.ReDim(0, 0);
    GrowthRates.ReDim(0, 0);
}

// One read of the file's lines: a function for the lines of each section kind, each giving 0
// or the reason its line is refused (a number beyond its field, more days or years than a
// line may hold, throw: the line's error too).
class PatReader {
public:
    PatReader(const std::vector<std::string>& lines, int32_t slots)
        : lines_(lines),
          in_(lines, kHeads),
          hourPatterns_(HourPatternNumbers, HourPatternLengths, HourPatternValues, HourPatternComments, slots,
                        &HourPatternCommentSteps) {}
    // False after a refused line, which has been reported.
    bool Read();

private:
    // A growth entry's percentages line finds the entry waiting for them yearless: that
    // entry's years line is refused.
    static constexpr int32_t kWaitingYearless = -1;

    int32_t DataLine(int32_t count, std::string_view comment);
    int32_t TimesLine(int32_t count, std::string_view comment);
    int32_t HourPatternLine(int32_t count, std::string_view comment);
    int32_t DayFactorsLine(int32_t count, std::string_view comment);
    // Leakage percentages and correction factors.
    int32_t FactorLine(int32_t count, std::string_view comment);
    int32_t GrowthLine(int32_t count, std::string_view comment);

    // True when a comment fits the field of 80 characters an entry keeps it in.
    static bool FitsComment(std::string_view comment) { return CommentFits(comment, Fixed80::kWidth); }

    // Throws when number n was given before in the section's kind (the later would replace
    // the earlier without a word, and a save keep one).
    static void Once(std::vector<bool>& given, int32_t n) {
        if (given.size() <= std::size_t(n)) given.resize(std::size_t(n) + 1);
        if (given[std::size_t(n)]) throw LineRefused(kReasonNumberTwice);
        given[std::size_t(n)] = true;
    }

    bool RefuseLine(int32_t number, const std::string& line, int32_t reason);
    bool Refuse(int32_t reason) {
        return RefuseLine(std::max<int32_t>(1, in_.LineNumber()), in_.Line(), reason);
    }
    bool RefuseYearless() {
        return RefuseLine(waitingLine_, lines_[std::size_t(waitingLine_ - 1)], kReasonYearlessGrowth);
    }
    // The writer passes over a growth entry whose years add up to 0: one that ends with its
    // years line is refused there, as one with both lines is at its percentages line.
    bool YearlessEntryLeft() const {
        if (waitingLine_ == 0) return false;
        int64_t years = 0;
        for (int32_t y = 1; y <= 5; ++y) years += GrowthRates(waitingEntry_).Years(y);
        return years == 0;
    }

    const std::vector<std::string>& lines_;
    SectionLineReader in_;
    PatternRunStore<int32_t> hourPatterns_;
    int state_ = kTimes;
    bool timeStepRead_ = false;
    int16_t highest_ = 0;
    int growthToggle_ = 0;
    // A growth entry's years line whose percentages line has not come yet.
    int32_t waitingEntry_ = 0, waitingLine_ = 0;
    // The numbers given so far: day factors, leakage, correction and growth entries.
    std::vector<bool> days_, leakage_, correction_, growth_;
};

bool PatReader::RefuseLine(int32_t number, const std::string& line, int32_t reason) {
    ReportLineRefusal(number, 1661, 1662, AppObject().Files().PATfile, line, reason);
    SetStatusText(Str(1663), 1);
    return false;
}

bool PatReader::Read() {
    try {
        while (in_.Next()) {
            if (in_.Head() != kNoHead) {
                if (YearlessEntryLeft()) return RefuseYearless();
                // A head the reader takes by its start, written otherwise, a save writes in full.
                if (!HeadInFull(in_.Line(), kWritten[in_.Head()])) return Refuse(kReasonHeadNotInFull);
                waitingLine_ = 0;
                state_ = in_.Head();
                highest_ = 0;
                if (state_ == kGrowth) growthToggle_ = 0;
                continue;
            }
            const int32_t count = in_.Count();
            const std::string_view comment = in_.Comment();
            const int32_t refusal = DataLine(count, comment);
            if (refusal == kWaitingYearless) return RefuseYearless();
            if (refusal != 0) return Refuse(refusal);
        }
        if (YearlessEntryLeft()) return RefuseYearless();
        // What follows the data: the end mark written in full, nothing after it.
        if (int32_t reason = 0; !in_.EndWhole(&reason)) return Refuse(reason);
    } catch (const std::exception& e) {
        return Refuse(RefusalReason(e));
    }
    NoteReadEnd(in_, AppObject().Files().PATfile);
    return true;
}

int32_t PatReader::DataLine(int32_t count, std::string_view comment) {
    switch (state_) {
        case kTimes:
            return TimesLine(count, comment);
        case kHourPatterns:
            return HourPatternLine(count, comment);
        case kDayFactors:
            return DayFactorsLine(count, comment);
        case kLeakage:
        case kCorrection:
            return FactorLine(count, comment);
        case kGrowth:
            return GrowthLine(count, comment);
        default:
            return kReasonWordCount;
    }
}

int32_t PatReader::TimesLine(int32_t count, std::string_view comment) {
    if (count < 3 || count > 4) return kReasonWordCount;
    // The time step is the one line of the section: another would be lost at the next save.
    if (UCase(in_.Word(1)) != "PATTERN" || UCase(in_.Word(2)) != "TIMESTEP") return kReasonUnknownLine;
    if (timeStepRead_) return kReasonTimeStepTwice;
    timeStepRead_ = true;
    if (!FitsComment(comment)) return kReasonComment80;
    // Whole units above 0, as the patterns window takes them: half an hour would be rounded to
    // another step, and 0 or below taken as an hour.
    const double step = in_.Double(3);
    if (!WithinRange(ValueField::kPatternTimeStep, step))
        return FieldRangeReason(ValueField::kPatternTimeStep);
    // The writer's units, whole, in any case; no unit is hours. Another spelling would be
    // written as the writer's at the next save: told.
    const std::string_view unit = in_.Word(4);
    const auto* listed = std::find_if(std::begin(kTimeUnits), std::end(kTimeUnits),
                                      [&](std::string_view u) { return EqualsNoCase(unit, u); });
    if (!unit.empty() && listed == std::end(kTimeUnits)) return kReasonTimeUnit;
    PatternTimeUnit = unit.empty() ? 2 : int32_t(listed - std::begin(kTimeUnits));
    PatternTimeStep = int32_t(step);
    PatternTimeComment = comment;
    return 0;
}

int32_t PatReader::HourPatternLine(int32_t count, std::string_view comment) {
    if (count < 2) return kReasonWordCount;
    int16_t number = in_.Integer(1);
    // The writer passes over negative numbers (patterns the editor removed).
    if (number < 0) throw LineRefused(kReasonNumberBelowZero);
    hourPatterns_.Line(in_, number, count, comment);
    return 0;
}

int32_t PatReader::DayFactorsLine(int32_t count, std::string_view comment) {
    // One factor for each day of the week at most.
    if (count < 2 || count > 8) return kReasonWordCount;
    int32_t n = in_.Long(1);
    // The table is indexed by the number itself: a number beyond the range of the other
    // pattern tables is refused rather than sized for; entry 0 is no pattern and is never
    // written back.
    if (n > INT16_MAX) throw std::overflow_error("Overflow");
    if (n < 1) throw LineRefused(kReasonNumberBelowOne);
    Once(days_, n);
    if (!FitsComment(comment)) return kReasonComment80;
    if (n > DayPatternValues.UBound(2)) {
        DayPatternValues.ReDimPreserve(7, n);
        DayPatternNumbers.ReDimPreserve(n);
        DayPatternComments.ReDimPreserve(n);
    }
    int32_t day = 0;
    for (int32_t i = 2; i <= count; ++i) {
        ++day;
        const float factor = in_.Limited(i, ValueField::kPatternValue);
        DayPatternValues(day, n) = factor == 0 ? -99.0f : factor;
        DayPatternNumbers(n) = day;
    }
    DayPatternComments(n) = comment;
    return 0;
}

int32_t PatReader::FactorLine(int32_t count, std::string_view comment) {
    if (count != 2) return kReasonWordCount;
    if (in_.Double(1) > highest_) highest_ = in_.Integer(1);
    VArray<FactorRecord>& records = state_ == kLeakage ? LeakageRates : CorrectionFactors;
    VArray<int32_t>& defined = state_ == kLeakage ? LeakageDefined : CorrectionDefined;
    // A repeated section with lower numbers must not drop the entries read before.
    int32_t upper = std::max<int32_t>(highest_, records.UBound());
    records.ReDimPreserve(upper);
    defined.ReDimPreserve(upper);
    int32_t n = in_.Long(1);
    if (n < 1) throw LineRefused(kReasonNumberBelowOne);  // never written back
    Once(state_ == kLeakage ? leakage_ : correction_, n);
    if (!FitsComment(comment)) return kReasonComment80;
    records(n).Value = in_.Limited(2, ValueField::kPatternValue);
    records(n).Comment = comment;
    defined(n) = 1;
    return 0;
}

int32_t PatReader::GrowthLine(int32_t count, std::string_view comment) {
    // Five years, or five percentages, at most.
    if (count < 2 || count > 6) return kReasonWordCount;
    if (in_.Double(1) > highest_) highest_ = in_.Integer(1);
    GrowthRates.ReDimPreserve(std::max<int32_t>(highest_, GrowthRates.UBound()));
    int32_t n = in_.Long(1);
    if (n < 1) throw LineRefused(kReasonNumberBelowOne);  // never written back
    ++growthToggle_;
    if (growthToggle_ == 1) {
        Once(growth_, n);
        if (!FitsComment(comment)) return kReasonComment80;
        for (int32_t i = 1; i <= count - 1; ++i) {
            // 0 gives no year.
            const int32_t year = in_.Long(i + 1);
            if (year != 0 && !WithinRange(ValueField::kGrowthYear, year))
                throw LineRefused(FieldRangeReason(ValueField::kGrowthYear));
            GrowthRates(n).Years(i) = year;
        }
        GrowthRates(n).Comment = comment;
        waitingEntry_ = n;
        waitingLine_ = in_.LineNumber();
        return 0;
    }
    // A percentages line of another entry leaves the waiting one without them; a yearless
    // one would then be lost at the next save.
    if (waitingEntry_ != n && YearlessEntryLeft()) return kWaitingYearless;
    waitingLine_ = 0;
    for (int32_t i = 1; i <= count - 1; ++i)
        GrowthRates(n).Percentages(i) = in_.Limited(i + 1, ValueField::kGrowthPercentage);
    growthToggle_ = 0;
    // The writer passes over an entry whose years add up to 0.
    int64_t years = 0;
    for (int32_t y = 1; y <= 5; ++y) years += GrowthRates(n).Years(y);
    if (years == 0) throw LineRefused(kReasonYearlessGrowth);
    return 0;
}

}  // namespace

bool ReadPatFile(const std::vector<std::string>& lines) {
    Ui().SetMousePointer(vbHourglass);
    const int32_t slots = HourPatternCount + 10;
    EmptyPatternTables(slots);
    PatternTimeUnit = 2;
    SetStatusText(Str(1828), 0);
    PatReader reader(lines, slots);
    if (!reader.Read()) return false;
    // A comment on a pattern's last line stays on its last line, however long it becomes.
    for (int32_t s = 1; s <= slots; ++s)
        if (HourPatternCommentSteps(s) >= HourPatternLengths(s)) HourPatternCommentSteps(s) = 0;
    SetProgressVisible(false, "");
    Ui().SetMousePointer(vbDefault);
    return true;
}

namespace {

// The whole file as the writer lays it out.
std::string PatFileText() {
    std::string out;
    auto put = [&out](const std::string& line) { AppendLine(out, line); };
    put(Str(1838));
    put("[TIMES]");
    if (PatternTimeStep == 0) PatternTimeStep = 1;
    const std::string unit(PatternTimeUnit >= 0 && PatternTimeUnit <= 2
                               ? kTimeUnits[std::size_t(PatternTimeUnit)]
                               : std::string_view());
    put("PATTERN TIMESTEP " + ShortNumberText(PatternTimeStep) + " " + unit + " ; " + PatternTimeComment);

    if (HourPatternValues.UBound(2) > 0) {
        AppendSectionHead(out, "[PATTERNS]", {"; default : 1.0", "=", "; nr.         multipliers", "="});
        const int32_t lastSlot = std::min(HourPatternValues.UBound(1), HourPatternNumbers.UBound());
        for (int32_t s = std::max(1, HourPatternNumbers.LBound()); s <= lastSlot; ++s) {
            const int32_t number = HourPatternNumbers(s);
            const int32_t length = std::min(HourPatternLengths(s), HourPatternValues.UBound(2));
            if (number < 0 || length < 1) continue;
            // On the line of the step it followed, else the last (which writes ";" alone when
            // there is none).
            const std::string comment(HourPatternComments(s).str());
            const int32_t step = HourPatternCommentSteps.InRange(s) ? HourPatternCommentSteps(s) : 0;
            const int32_t at = step >= 1 && step < length && !TrimBlanks(comment).empty() ? step : length;
            for (int32_t first = 1; first <= length; first += 6) {
                std::string line = ZeroFilledText(number, 3) + "   ";
                const int32_t last = std::min(first + 5, length);
                for (int32_t j = first; j <= last; ++j)
                    line += ShortNumberText(HourPatternValues(s, j)) + " ";
                if (at >= first && at <= last)
                    line += " ; " + (last % 6 == 0 ? CleanString(comment, false) : RTrimmed(comment));
                put(line);
            }
        }
    }

    AppendSectionHead(out, "[DAYFACTORS]",
                      {"; default : 1.0", "=", "; nr.     dag1  dag2  dag3  dag4  dag5  dag6  dag7", "="});
    for (int32_t n = 1; n <= DayPatternValues.UBound(2); ++n) {
        if (!DayPatternNumbers.InRange(n) || DayPatternNumbers(n) <= 0) continue;
        std::string line = ZeroFilledText(n, 3) + std::string(6, ' ');
        const int32_t days = std::min(DayPatternNumbers(n), 7);
        for (int32_t d = 1; d <= days; ++d) line += ShortNumberText(DayPatternValues(d, n)) + " ";
        line += " ; ";
        if (DayPatternComments.InRange(n)) line += CleanString(DayPatternComments(n).str(), false);
        put(line);
    }

    auto putFactors = [&](const VArray<FactorRecord>& records, const VArray<int32_t>& defined, bool clean) {
        for (int32_t n = 1; n <= records.UBound(); ++n) {
            if (!defined.InRange(n) || defined(n) == 0) continue;
            const std::string_view c = records(n).Comment.str();
            put(ZeroFilledText(n, 3) + std::string(6, ' ') + ShortNumberText(records(n).Value) + " ; " +
                (clean ? CleanString(c, false) : RTrimmed(c)));
        }
    };
    if (LeakageRates.UBound() > 0) {
        AppendSectionHead(out, "[LEAKAGE]", {"; default : 0.0", "=", "; nr.      %", "="});
        putFactors(LeakageRates, LeakageDefined, false);
    }
    if (CorrectionFactors.UBound() > 0) {
        AppendSectionHead(out, "[CORRECTION]", {"; DEFAULT : 1.0", "=", "; nr.  factor", "="});
        putFactors(CorrectionFactors, CorrectionDefined, true);
    }
    if (GrowthRates.UBound() > 0) {
        AppendSectionHead(out, "[RELATIVE GROWTH]",
                          {"; DEFAULT : 0.0", "=", "; nr.   jaar   jaar   jaar   jaar   jaar",
                           ";            %      %      %      %      %", "="});
        for (int32_t n = 1; n <= GrowthRates.UBound(); ++n) {
            const GrowthRecord& g = GrowthRates(n);
            int64_t yearSum = 0;
            for (int32_t j = 1; j <= 5; ++j) yearSum += g.Years(j);
            if (yearSum == 0) continue;
            std::string years = ZeroFilledText(n, 4) + std::string(6, ' ');
            std::string values = ZeroFilledText(n, 4) + std::string(10, ' ');
            for (int32_t j = 1; j <= 5; ++j) {
                if (g.Years(j) == 0 && g.Percentages(j) == 0) continue;
                years += std::to_string(g.Years(j)) + "   ";
                values += ShortNumberText(g.Percentages(j)) + "   ";
            }
            put(years + " ; " + CleanString(g.Comment.str(), false));
            put(values);
        }
    }
    put("");
    put("[END]");
    return out;
}

}  // namespace

bool WritePatFile(const std::string& tempName) {
    SetStatusText(Str(1837), 0);
    const clsFiles& files = AppObject().Files();
    return SaveSectionFile(files.Path(), tempName, files.PATfile, "PAT.BAK", PatFileText());
}

}  // namespace pelmo
