#include "files/stf_file.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "files/file_numbers.h"
#include "files/section_io.h"
#include "files/section_text.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/name_index.h"
#include "platform/fs.h"
#include "platform/regional.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

enum : int { kInitial = 1, kRules = 2, kFlush = 3, kPressure = 4, kOptions = 5 };
constexpr SectionHead kHeads[] = {{"[INIT", kInitial},
                                  {"[CONTR", kRules},
                                  {"[FLUSH", kFlush},
                                  {"[PRESS", kPressure},
                                  {"[OPTIONS", kOptions}};

// The longest time a time rule may give, in hours, as the engine takes it.
constexpr double kMaxRuleHours = 1e9;

int32_t StatusOf(const std::string& word) {
    return UCase(word) == "CLOSED" ? kStatusClosed : kStatusOpen;
}

// Rule text: every word followed by one blank, upper-cased.
std::string RuleTextOf(const VArray<std::string>& words, int32_t count) {
    std::string text;
    for (int32_t i = 1; i <= count; ++i) text += words(i) + " ";
    return UCase(text);
}

int32_t HeadLossCode(const std::string& word) {
    if (word == "H-W") return 0;
    if (word == "D-W2") return 2;
    if (word == "C-M") return 3;
    return 1;  // "D-W1" and any other word
}

void StoreOptionComment(int32_t index, const std::string& comment) {
    if (StfOptionComments.UBound() < 4) StfOptionComments.ReDimPreserve(0, 4);
    StfOptionComments(index) = comment;
}

}  // namespace

bool ReadStfFile(const std::vector<std::string>& lines) {
    HeadLossFormula = 1;
    PressureSettings.ReDim(0, 0);
    ControlRules.ReDim(0, 0);
    FlushRules.ReDim(0, 0);
    LastControlTime = -1E20f;
    int section = kInitial;
    int16_t records = 0;  // one counter for the rule, flushing-rule and pressure sections
    SetStatusText(Str(1832), 0);

    SectionLineReader in(lines, kHeads);
    auto refuse = [&] {
        SetProgressVisible(false, "");
        ReportLineError(std::max<int32_t>(1, in.LineNumber()), 1083, 1774, AppObject().Files().STFfile,
                        in.Line());
        SetStatusText(Str(1663), 1);
        return false;
    };
    // A number that cannot be read or is beyond its field is the line's error too.
    try {
        while (in.Next()) {
            if (in.Head() != kNoHead) {
                section = in.Head();
                if (section == kRules || section == kPressure) records = 0;
                continue;
            }
            const VArray<std::string>& words = in.Words();
            const int32_t count = in.Count();
            const std::string& comment = in.Comment();
            const std::string& first = words(1);

            const int32_t needed = section == kRules || section == kFlush ? 6 : 2;
            if (count < needed) return refuse();
            switch (section) {
                case kInitial:
                    if (count == 2) {
                        int32_t link = FindLinkIndex(first);
                        if (link > 0) LinkStatus(link) = StatusOf(words(2));
                    } else if (count == 3) {
                        int32_t from = FindLinkIndex(first), to = FindLinkIndex(words(2));
                        if (from > 0 && to > 0 && from < to) {
                            int32_t status = StatusOf(words(3));
                            for (int32_t k = from; k <= to; ++k) LinkStatus(k) = status;
                        }
                    }
                    break;
                case kRules:
                case kFlush: {
                    if (records == INT16_MAX) throw std::overflow_error("Overflow");
                    ++records;
                    VArray<ControlRecord>& rules = section == kRules ? ControlRules : FlushRules;
                    rules.ReDimPreserve(records);
                    if (section == kRules && UCase(words(5)) == "TIME") {
                        const std::string& timeWord = words(6);
                        float time = timeWord.find(':') != std::string::npos ? TimeToHours(timeWord)
                                                                             : WordToSingle(timeWord);
                        if (count == 7) {
                            std::string unit = UCase(words(7));
                            if (unit == "DAY")
                                time *= 24;
                            else if (unit == "MIN")
                                time /= 60;
                            else if (unit == "SEC")
                                time /= 3600;
                        }
                        // A time beyond any clock cannot be run.
                        if (!(std::fabs(time) <= kMaxRuleHours)) return refuse();
                        if (time > LastControlTime) LastControlTime = time;
                    }
                    // The rule field would cut a longer rule and change what it says.
                    const std::string text = RuleTextOf(words, count);
                    if (RTrim(text).size() > Fixed60::kWidth) return refuse();
                    rules(records).RuleText = text;
                    rules(records).Comment = comment;
                    break;
                }
                case kPressure:
                    if (UCase(first) == "GLOBAL") {
                        DefaultPressureThreshold = SafeCSng(words(2));
                        StoreOptionComment(4, comment);
                    } else {
                        if (records == INT16_MAX) throw std::overflow_error("Overflow");
                        ++records;
                        PressureSettings.ReDimPreserve(records);
                        PressureSettings(records).NodeName = UCase(first);
                        PressureSettings(records).Setting = WordToSingle(words(2));
                    }
                    break;
                case kOptions: {
                    const std::string key = UCase(CleanString(first, false));
                    if (key == "UNITS") {
                        StoreOptionComment(0, comment);
                    } else if (key == "HEADLOSS") {
                        HeadLossFormula = HeadLossCode(UCase(CleanString(words(2), false)));
                        StoreOptionComment(1, comment);
                    } else if (key == "SPECIFIC") {
                        Density = WordToSingle(words(3));
                        StoreOptionComment(2, comment);
                    } else if (key == "VISCOSITY") {
                        Viscosity = WordToSingle(words(2));
                        StoreOptionComment(3, comment);
                    }
                    break;
                }
            }
        }
    } catch (const std::exception&) {
        return refuse();
    }
    SetProgressVisible(false, "");
    return true;
}

// ---------------------------------------------------------------------------------------
// Numbers inside rule texts

namespace {

// The word positions that hold numbers, by the rule's form (0 for none).
void NumberPositions(const VArray<std::string>& words, int32_t count, int32_t& a, int32_t& b) {
    a = b = 0;
    auto word = [&words](int32_t i) { return UCase(words(i)); };
    if (word(1) == "IF")
        a = 5, b = 9;
    else if (word(1) == "AT")
        a = 3, b = count;  // the setting ends the rule, with or without a time unit
    else if (word(4) == "IF")
        a = 3, b = 8;
    else if (word(4) == "AT")
        a = 3, b = 6;
    else if (word(3) == "PERCENTAGE")
        a = 4;
    else if (word(3) == "DYNAMIC")
        a = 8;
}

std::string WordToPoint(const std::string& word) {
    double value = 0;
    if (!ParseRegionalNumber(word, value)) return word;
    return ShortNumberText(value);
}

std::string WordToLocale(const std::string& word) {
    if (!IsNumericText(word)) return word;
    // A word already in the regional form is read as such (Val would stop at a comma).
    double value = 0;
    if (word.find('.') != std::string::npos || !ParseRegionalNumber(word, value)) value = Val(word);
    return RegionalNumberText(value);
}

std::string ConvertRule(const std::string& ruleText, bool toPoint) {
    VArray<std::string> words;
    int32_t count = 0;
    std::string comment;
    SplitLine(ruleText, words, count, comment, true);
    int32_t a = 0, b = 0;
    NumberPositions(words, count, a, b);
    const std::string& decimal = Regional().decimal;
    const bool commaSystem = decimal != ".";
    std::string text;
    for (int32_t i = 1; i <= count; ++i) {
        std::string w = words(i);
        if (i == a || i == b) {
            w = toPoint ? WordToPoint(w) : WordToLocale(w);
        } else if (commaSystem && toPoint) {
            // A number elsewhere that holds the regional decimal comma would split into two
            // words in the file: it gets the point the file was read with.
            std::size_t at = w.find(decimal);
            if (at != std::string::npos && IsRegionalNumber(w)) w.replace(at, decimal.size(), ".");
        } else if (commaSystem && w.find('.') != std::string::npos && IsNumericText(w)) {
            w = RegionalNumberText(Val(w));
        }
        if (i > 1) text += ' ';
        text += w;
    }
    return text;
}

}  // namespace

std::string RuleTextToPoint(const std::string& ruleText) {
    return ConvertRule(ruleText, true);
}

std::string RuleTextToLocale(const std::string& ruleText) {
    return ConvertRule(ruleText, false);
}

void ControlNumbersToPoint(VArray<ControlRecord>& rules) {
    for (int32_t i = 1; i <= rules.UBound(); ++i)
        rules(i).RuleText = RuleTextToPoint(rules(i).RuleText.str());
}

void ControlNumbersToLocale(VArray<ControlRecord>& rules) {
    for (int32_t i = 1; i <= rules.UBound(); ++i)
        rules(i).RuleText = RuleTextToLocale(rules(i).RuleText.str());
}

// ---------------------------------------------------------------------------------------
// Writing

namespace {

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
    for (int32_t k = 1; k <= LinkCount; ++k)
        if (LinkStatus(k) == kStatusClosed) AppendLine(out, TrimBlanks(LinkNames(k)) + "  CLOSED ");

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
    for (int32_t i = 1; i <= PressureSettings.UBound(); ++i)
        AppendLine(out,
                   PressureSettings(i).NodeName.str() + " " + ShortNumberText(PressureSettings(i).Setting));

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
