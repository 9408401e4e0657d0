// The water-quality file: its lines counted and read section by section, and written back.
#include "files/wqi_file.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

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

using namespace wqi_words;

// Adds an entry after the last one (entry 0 stays the spare).
template <class T>
T& AddEntry(VArray<T>& entries) {
    const int32_t next = entries.UBound() + 1;
    if (next > INT16_MAX) throw std::overflow_error("Overflow");
    entries.ReDimPreserve(next);
    return entries(next);
}

// A name for a 16-character field: a longer one would be cut without a word and not come
// back after a save, so its line is refused.
std::string_view NameOfField(std::string_view name) {
    if (name.size() > 16) throw LineRefused(kReasonNameTooLong);
    return name;
}

}  // namespace

bool CountWqiEntries(const std::vector<std::string>& lines) {
    Ui().SetMousePointer(vbHourglass);
    SetStatusText(Str(1833), 0);
    ConcPatternCount = 0;
    ConcPatternMaxLength = 0;
    int32_t lineNo = 0;
    try {
        PatternRuns runs = CountPatternRuns(lines, kHeads, kOptions, kPatterns, lineNo);
        ConcPatternCount = runs.count;
        ConcPatternMaxLength = runs.maxLength;
    } catch (const std::exception& e) {
        ReportLineRefusal(lineNo, 1661, 1668, AppObject().Files().WQIfile, lines[std::size_t(lineNo - 1)],
                          RefusalReason(e));
        SetStatusText(Str(1663), 1);
        return false;
    }
    SetProgressVisible(false, "");
    Ui().SetMousePointer(vbDefault);
    return true;
}

namespace {

// The tables the file fills, emptied; room for `slots` concentration patterns.
void EmptyQualityTables(int32_t slots) {
    ConcPatternNumbers.ReDim(1, slots);
    ConcPatternComments.ReDim(1, slots);
    ConcPatternLengths.ReDim(1, slots);
    // The slots from the counting pass, which sees the runs the way this reader does; each
    // holds its own pattern's values.
    ConcPatternValues.ReDim(0, slots, 0, 0);
    TankReactions.ReDim(0, 0);
    InitialQualities.ReDim(0, 0);
    BulkReactions.ReDim(0, 0);
    WallReactions.ReDim(0, 0);
    QualitySources.ReDim(0, 0);
}

// One read of the file's lines: a function for the lines of each section kind, each giving 0
// or the reason its line is refused (a number beyond its field or more entries than the
// tables hold throw: the line's error too).
class WqiReader {
public:
    WqiReader(const std::vector<std::string>& lines, int32_t slots)
        : in_(lines, kHeads),
          patterns_(ConcPatternNumbers, ConcPatternLengths, ConcPatternValues, ConcPatternComments, slots) {}
    // False after a refused line, which has been reported.
    bool Read();

private:
    int32_t OptionsLine(int32_t count, std::string_view comment, std::string_view first);
    int32_t QualityLine(std::string_view comment, std::string_view first);
    int32_t ReactionLine(std::string_view comment, std::string_view first);
    int32_t SourceLine(int32_t count, std::string_view comment, std::string_view first);
    int32_t PatternLine(int32_t count, std::string_view comment);
    bool Refuse(int32_t reason);
    // Throws when the element has an entry of the kind already: the node editor shows the
    // first, the calculation would take the last.
    static void Once(std::unordered_set<std::string>& names, std::string_view name) {
        if (!names.insert(UCase(TrimBlanks(name))).second) throw LineRefused(kReasonElementTwice);
    }

    // Throws when the keyword was given on an earlier line of its section: the save would
    // write one of them.
    void OnceKey(int section, std::string_view key) {
        if (!keys_.insert(std::to_string(section) + " " + UCase(std::string(key))).second)
            throw LineRefused(kReasonKeywordTwice);
    }

    SectionLineReader in_;
    PatternRunStore<float> patterns_;
    clsSettings& settings_ = AppObject().Settings();
    std::unordered_set<std::string> initial_, bulk_, wall_, tank_, sources_, keys_;
    std::unordered_set<int> heads_;  // the sections opened
public:
    // Each concentration pattern's comment, from the line that gives it (the store takes each
    // line's, an empty one too).
    std::unordered_map<int16_t, std::string> patternComments;
};

bool WqiReader::Refuse(int32_t reason) {
    ReportLineRefusal(std::max<int32_t>(1, in_.LineNumber()), 1661, 1668, AppObject().Files().WQIfile,
                      in_.Line(), reason);
    SetStatusText(Str(1663), 1);
    return false;
}

bool WqiReader::Read() {
    int section = kOptions;
    try {
        while (in_.Next()) {
            if (in_.Head() != kNoHead) {
                // A head the reader takes by its start, written otherwise, a save writes in full.
                if (!HeadInFull(in_.Line(), kWritten[in_.Head()])) return Refuse(kReasonHeadNotInFull);
                // A section opened again: its lines would be taken as a second of each.
                if (!heads_.insert(in_.Head()).second) return Refuse(kReasonSectionTwice);
                section = in_.Head();
                continue;
            }
            const int32_t count = in_.Count();
            const std::string_view comment = in_.Comment();
            const std::string_view first = in_.Word(1);
            // A word in brackets that opens no section ("[REACTION]" for "[REACTIONS]") is no
            // data (the analysis line tells one of another kind of file itself).
            if (section != kOptions && first.find('[') != std::string_view::npos)
                return Refuse(kReasonUnknownSection);
            if (count < (section == kOptions ? 1 : 2)) return Refuse(kReasonWordCount);
            int32_t refusal = 0;
            switch (section) {
                case kOptions:
                    refusal = OptionsLine(count, comment, first);
                    break;
                case kQuality:
                    refusal = QualityLine(comment, first);
                    break;
                case kReactions:
                    refusal = ReactionLine(comment, first);
                    break;
                case kSources:
                    refusal = SourceLine(count, comment, first);
                    break;
                case kPatterns:
                    refusal = PatternLine(count, comment);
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
    NoteReadEnd(in_, AppObject().Files().WQIfile);
    return true;
}

int32_t WqiReader::OptionsLine(int32_t count, std::string_view comment, std::string_view first) {
    // A line the writer cannot write back (another kind's head, three or more words) is no
    // analysis: the file is of another kind.
    if (count > 2 || first.find('[') != std::string_view::npos) return kReasonOtherKind;
    // Two words are a trace only after TRACE: a chemical with a unit or a number after it
    // would otherwise be taken for a trace from a node of that name, and saved as one.
    const bool trace = UCase(first) == "TRACE";
    if (count == 2 && !trace) return kReasonTwoWordAnalysis;
    // TRACE alone is no chemical of that name (the quality window takes none so named).
    if (count == 1 && trace) return kReasonTraceWithoutNode;
    OnceKey(kOptions, "analysis");
    if (count == 1) {
        const std::string word = UCase(first);
        if (word == "NONE") {
            settings_.Qualflag = 0;
        } else if (word == "CHEMICAL") {
            settings_.Qualflag = 1;
        } else if (word == "AGE") {
            settings_.Qualflag = 2;
        } else {
            settings_.Qualflag = 1;
            ChemicalName = word;
        }
    } else if (count == 2) {
        settings_.Qualflag = 3;
        TraceNodeName = NameOfField(in_.Word(2));
        const std::string wanted = UCase(TraceNodeName.Trimmed());
        for (int32_t i = 1; i <= NodeCount; ++i) {
            if (UCase(TrimBlanks(NodeNames(i))) == wanted) {
                TraceNodeIndex = i;
                break;
            }
        }
    }
    QualityOptionsComment = comment;
    return 0;
}

int32_t WqiReader::QualityLine(std::string_view comment, std::string_view first) {
    if (in_.Count() != 2) return kReasonWordCount;
    Once(initial_, first);
    InitialQuality& entry = AddEntry(InitialQualities);
    entry.NodeName = NameOfField(first);
    entry.InitialQuality = in_.Limited(2, ValueField::kInitialQuality);
    entry.Comment = comment;
    return 0;
}

int32_t WqiReader::ReactionLine(std::string_view comment, std::string_view first) {
    const std::string key = UCase(first);
    // Each line with its words and no more, each global value once: the save writes what the
    // model holds.
    const bool named = key == "BULK" || key == "WALL" || key == "TANK";
    if (key != "DIFFUSITY" && key != "GLOBAL" && key != "LIMITING" && !named) return kReasonUnknownReaction;
    if (in_.Count() != (key == "DIFFUSITY" ? 2 : 3)) return kReasonWordCount;
    if (key == "DIFFUSITY") {
        OnceKey(kReactions, key);
        Diffusivity = in_.Limited(2, ValueField::kDiffusivity);
        DiffusivityComment = comment;
    } else if (key == "GLOBAL") {
        // Another word is no reaction: taking it for both coefficients of 1 would make a
        // decaying chemical grow.
        const std::string which = UCase(in_.Word(2));
        if (which != "BULK" && which != "WALL") return kReasonGlobalReaction;
        OnceKey(kReactions, key + " " + which);
        if (which == "BULK") {
            GlobalBulkCoeff = in_.Limited(3, ValueField::kQualityValue);
            GlobalBulkComment = comment;
        } else {
            GlobalWallCoeff = in_.Limited(3, ValueField::kQualityValue);
            GlobalWallComment = comment;
        }
    } else if (named) {
        if (RTrim(comment).size() > kCommentWidth) return kReasonComment80;
        VArray<ReactionRecord>& table = key == "BULK"   ? BulkReactions
                                        : key == "WALL" ? WallReactions
                                                        : TankReactions;
        Once(key == "BULK" ? bulk_ : key == "WALL" ? wall_ : tank_, in_.Word(2));
        ReactionRecord& entry = AddEntry(table);
        entry.ElementName = NameOfField(in_.Word(2));
        entry.Coefficient = in_.Limited(3, ValueField::kQualityValue);
        entry.Comment = comment;
    } else {
        if (!IsListedWord(in_.Word(2), kLimitingWords)) return kReasonNoSuchLine;
        OnceKey(kReactions, key);
        // -99 sets none.
        const float limit = in_.Single(3);
        if (limit != -99 && !WithinRange(ValueField::kLimitingPotential, limit))
            throw LineRefused(FieldRangeReason(ValueField::kLimitingPotential));
        LimitingPotential = limit;
        LimitingPotentialComment = comment;
    }
    return 0;
}

int32_t WqiReader::SourceLine(int32_t count, std::string_view comment, std::string_view first) {
    if (count > 3) return kReasonWordCount;
    Once(sources_, first);
    QualitySource& entry = AddEntry(QualitySources);
    entry.NodeName = NameOfField(first);
    entry.Concentration = in_.Limited(2, ValueField::kQualityValue);
    // A pattern's number is whole: 9.75 would name pattern 10 unseen.
    if (count == 3 && in_.Double(3) != std::floor(in_.Double(3)))
        throw LineRefused(FieldRangeReason(ValueField::kPatternNumber));
    entry.PatternNumber = count == 3 ? in_.Long(3) : 0;
    entry.Comment = comment;
    return 0;
}

int32_t WqiReader::PatternLine(int32_t count, std::string_view comment) {
    const int16_t number = in_.Integer(1);
    // The writer passes over slots numbered 0 (free slots of the editor).
    if (number == 0) return kReasonNumberZero;
    // One comment a pattern, on any of its lines: the save writes it on the last.
    if (RTrim(comment).size() > kCommentWidth) return kReasonComment80;
    patterns_.Line(in_, number, count, comment);
    if (!RTrim(comment).empty() && !patternComments.try_emplace(number, comment).second)
        return kReasonCommentTwice;
    return 0;
}

}  // namespace

bool ReadWqiFile(const std::vector<std::string>& lines) {
    Ui().SetMousePointer(vbHourglass);
    const int32_t slots = ConcPatternCount + 10;
    EmptyQualityTables(slots);
    SetStatusText(Str(1833), 0);
    Diffusivity = 1.21E-9f;
    // A file without a LIMITING POTENTIAL line sets none; a value left from an earlier
    // project would otherwise be written into this one.
    LimitingPotential = -99;
    WqiReader reader(lines, slots);
    if (!reader.Read()) return false;
    for (int32_t slot = 1; slot <= ConcPatternNumbers.UBound(); ++slot) {
        const auto given = reader.patternComments.find(int16_t(RoundHalfEven(ConcPatternNumbers(slot))));
        if (given != reader.patternComments.end() && ConcPatternLengths(slot) > 0)
            ConcPatternComments(slot) = given->second;
    }
    SetProgressVisible(false, "");
    Ui().SetMousePointer(vbDefault);
    return true;
}

// ---------------------------------------------------------------------------------------
// Writing

namespace {

// Three significant digits, as the file has them, unless the value holds more.
std::string ThreeDigitText(float value) {
    return SingleTextOr(ShortNumberText(float(RoundToSignificant(DecimalValue(value), 3))), value);
}

std::string NameAndNumber(const Fixed16& name, float value) {
    return NameThenNumber(name.str(), Fixed16::kWidth, ShortNumberText(value));
}

std::string WqiFileText() {
    std::string out;
    clsSettings& settings = AppObject().Settings();
    AppendLine(out, Str(1850));
    AppendSectionHead(out, "[QOPTIONS]", {"=", "; NONE/CHEMICAL/stofnaam/AGE/TRACE knoopnaam", "="});
    QualityOptionsComment = TrimBlanks(QualityOptionsComment);
    const std::string& optionsComment = QualityOptionsComment;
    switch (settings.Qualflag) {
        case 0:
            AppendLine(out, "NONE ; " + optionsComment);
            break;
        case 1:
            if (!TrimBlanks(ChemicalName).empty())
                AppendLine(out, ChemicalName + " ; " + optionsComment);
            else
                AppendLine(out, "CHEMICAL; " + optionsComment);
            break;
        case 2:
            AppendLine(out, "AGE; " + optionsComment);
            break;
        case 3:
            AppendLine(out, "TRACE " + TraceNodeName.Trimmed() + " ; " + optionsComment);
            break;
        default:
            break;
    }

    // Initial qualities are kept also while no analysis is chosen, so that switching the
    // analysis off and saving does not lose them.
    if (InitialQualities.UBound() > 0) {
        AppendSectionHead(out, "[QUALITY]", {"=", "; nodenaam    initial quality", "="});
        for (int32_t i = 1; i <= InitialQualities.UBound(); ++i) {
            const InitialQuality& q = InitialQualities(i);
            AppendLine(out, NameAndNumber(q.NodeName, q.InitialQuality) + " ; " + TrimBlanks(q.Comment));
        }
    }

    AppendSectionHead(
        out, "[REACTIONS]",
        {"=", "; Formats: level (mwk)", ";    GLOBAL BULK bulkcoeff", ";    GLOBAL WALL wallcoeff",
         ";    BULK pipeID bulkcoeff", ";    WALL pipeID wallcoeff", ";    TANK NodeID bulkcoeff",
         ";    LIMITING POTENTIAL waarde", "="});
    AppendLine(out, "DIFFUSITY " + ThreeDigitText(Diffusivity) + " ; " + RTrimmed(DiffusivityComment));
    if (GlobalBulkCoeff != 0)
        AppendLine(out,
                   "GLOBAL BULK " + ShortNumberText(GlobalBulkCoeff) + " ; " + TrimBlanks(GlobalBulkComment));
    if (GlobalWallCoeff != 0)
        AppendLine(out,
                   "GLOBAL WALL " + ThreeDigitText(GlobalWallCoeff) + " ; " + TrimBlanks(GlobalWallComment));
    auto putReactions = [&out](const char* key, const VArray<ReactionRecord>& table, bool skipGlobal,
                               float global) {
        for (int32_t i = 1; i <= table.UBound(); ++i) {
            const ReactionRecord& r = table(i);
            if (skipGlobal && r.Coefficient == global) continue;
            AppendLine(out, std::string(key) + " " + std::string(r.ElementName.str()) + " " +
                                ShortNumberText(r.Coefficient) + " ; " + r.Comment.Trimmed());
        }
    };
    putReactions("BULK", BulkReactions, true, GlobalBulkCoeff);
    putReactions("WALL", WallReactions, true, GlobalWallCoeff);
    putReactions("TANK", TankReactions, false, 0);
    if (LimitingPotential != -99)
        AppendLine(out, "LIMITING POTENTIAL " + ShortNumberText(LimitingPotential) + " ; " +
                            TrimBlanks(LimitingPotentialComment));

    if (QualitySources.UBound() > 0) {
        AppendSectionHead(out, "[SOURCES]", {"=", "; knoopnaam   concentratie   (patroon)", "="});
        for (int32_t i = 1; i <= QualitySources.UBound(); ++i) {
            const QualitySource& s = QualitySources(i);
            std::string line = std::string(s.NodeName.str()) + "   " + ShortNumberText(s.Concentration);
            if (s.PatternNumber != 0) line += "   " + ZeroFilledText(s.PatternNumber, 2) + "   ";
            AppendLine(out, line + " ; " + TrimBlanks(s.Comment));
        }
    }

    if (ConcPatternValues.UBound(2) >= 1) {
        AppendSectionHead(out, "[QPATTERN]", {"=", "; nr    multiplier", "="});
        const int32_t lastSlot = std::min(ConcPatternValues.UBound(1), ConcPatternNumbers.UBound());
        for (int32_t s = std::max(1, ConcPatternNumbers.LBound()); s <= lastSlot; ++s) {
            if (ConcPatternNumbers(s) == 0) continue;
            const std::string number = ZeroFilledText(RoundHalfEven(ConcPatternNumbers(s)), 2);
            const int32_t length = std::min(ConcPatternLengths(s), ConcPatternValues.UBound(2));
            for (int32_t firstStep = 1; firstStep <= length; firstStep += 6) {
                std::string line = number + "   ";
                const int32_t last = std::min(firstStep + 5, length);
                for (int32_t j = firstStep; j <= last; ++j)
                    line +=
                        SingleTextOr(
                            ShortNumberText(float(RoundToDecimals(DecimalValue(ConcPatternValues(s, j)), 3))),
                            ConcPatternValues(s, j)) +
                        " ";
                if (last == length) line += " ; " + RTrimmed(ConcPatternComments(s).str());
                AppendLine(out, line);
            }
        }
    }
    AppendLine(out, "");
    AppendLine(out, "[END]");
    return out;
}

}  // namespace

bool WriteWqiFile(const std::string& fileName) {
    SetStatusText(Str(1849), 0);
    const clsFiles& files = AppObject().Files();
    return SaveSectionFile(files.Path(), fileName, files.WQIfile, "WQI.BAK", WqiFileText());
}

}  // namespace pelmo
