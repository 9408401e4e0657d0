/*
 * Repeats the timed control rules of the saved controls file until the end of the calculation and
 * writes the result as a controls file for the run, with a temporary project file naming it.
 * ExpandPeriodicControls reads the saved lines and rules, has PeriodicRuleCopies make shifted
 * copies, and writes them in behind the last saved rule. It leaves its new file name in the shared
 * clsFiles.STFfile, which TempProjectFileText lists, so the expansion must come before
 * WriteTempProjectFile.
 */
#include "calc/periodic_controls.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "files/file_keywords.h"
#include "files/file_paths.h"
#include "files/section_io.h"
#include "files/section_text.h"
#include "files/stf_file.h"
#include "model/app_objects.h"
#include "model/control_rules.h"
#include "model/conversions.h"
#include "model/name_index.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

// Trims the blanks around the caller's string in place and gives what follows its last "\" or "/":
// " C:\net\a.stf " becomes "C:\net\a.stf" and gives "a.stf". A string of blanks alone is emptied.
std::string ExtractFileName(std::string& path) {
    const auto first = path.find_first_not_of(' ');
    if (first == std::string::npos) {
        path.clear();
        return "";
    }
    path = path.substr(first, path.find_last_not_of(' ') - first + 1);
    const auto sep = path.find_last_of("\\/");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

namespace {

// A time word or field in hours: "h:mm" as a clock time, else its number.
float HoursOf(const std::string& text) {
    return text.find(':') != std::string::npos ? TimeToHours(text) : SafeCSng(text);
}

}  // namespace

// The rules are expected in upper case, as ReadSavedControls keeps them, because "TIME" is
// compared exactly. An unknown unit gives no copies.
std::vector<std::string> PeriodicRuleCopies(const VArray<ControlRecord>& rules, const PeriodEnd& end,
                                            float lastControlTime, int32_t skipNullPeriods) {
    std::vector<std::string> copies;
    const float e = HoursOf(end.finishText);
    float endHours = 0;  // the period end in hours
    int16_t days = 0;    // calculation days: those started by the period end plus one hour
    switch (end.unitSeconds) {
        case 86400:
            endHours = e * 24.0f;
            break;
        case 3600:
            endHours = e;
            break;
        case 60:
            endHours = e / 60.0f;
            break;
        case 1:
            endHours = e / 3600.0f;
            break;
        default:
            return copies;
    }
    days = RoundUpInt((endHours + 1.0f) / 24.0f);
    // The pattern repeats in whole days. The small addition makes a last control at exactly 24
    // hours take two days, so its first copy cannot fall on a time within the pattern, and one at
    // 0 still gives a period of 1. The -1 for a negative time makes passes negative, so nothing is
    // copied.
    const int32_t period =
        lastControlTime >= 0 ? RoundUpInt(float((double(lastControlTime) + 0.00001) / 24.0)) : -1;
    if (days <= period) return copies;
    // With the hour unit the end is the whole hours typed; for the other units (and a clock
    // time, whose whole-number value is 0) the end in hours compares like with like.
    const bool hourUnit = end.unitSeconds == 3600 && end.finishText.find(':') == std::string::npos;
    const float limit = hourUnit ? float(SafeCInt(end.finishText)) : endHours;
    // With an end of 72 hours and the last control at 20, period is 1, days is 4 and passes is 3.
    // A rule at 6 is copied to 30 and 54; 78 is dropped by the limit below.
    const int32_t passes = int32_t(std::ceil(double(days) / double(period) - 1.0));
    VArray<std::string> w;
    int32_t count = 0;
    std::string comment;
    for (int32_t k = 1; k <= passes; ++k) {
        for (int32_t i = 1; i <= rules.UBound(); ++i) {
            SplitLine(rules[i].RuleText.str(), w, count, comment, true);
            if (count < 6 || w[5] != "TIME") continue;
            // The shift is in hours, so a rule with another unit word is not copied.
            if (!(count == 6 || (count == 7 && UCase(w[7]) == "HOURS"))) continue;
            const float t = HoursOf(w[6]);
            const int32_t shift = period * 24 * k;
            // With a period of one day, pass 1365 (32760 hours) is the last that fits. The
            // exception is not caught in ExpandPeriodicControls and reaches its caller.
            if (shift > 32767 || shift < -32768) throw std::overflow_error("Overflow");
            const float newTime = float(shift) + t;
            // 0 copies every timed rule, 1 leaves out those at time 0, and any other value copies
            // none.
            if (skipNullPeriods != 0 && (skipNullPeriods != 1 || t == 0)) continue;
            if (!(newTime < limit)) continue;
            w[6] = RegionalNumberText(newTime, 7);
            std::string text;
            for (int32_t j = 1; j <= count; ++j) text += w[j] + " ";
            copies.push_back(text.substr(0, 60));
        }
    }
    return copies;
}

// Gives false only when the file cannot be found or read. A refused line ends the scan, but the
// rules before it and all the lines are kept.
bool ReadSavedControls(SavedControls& saved, bool tell) {
    saved = SavedControls{};
    const clsFiles& files = AppObject().Files();
    const std::string path = SectionFilePath(files.Path(), files.STFfile);
    int32_t err = 0;
    BadLine bad;
    if (path.empty() || !ReadSectionLines(path, saved.lines, &err, &bad)) {
        if (tell) ReportUnreadSectionFile(files.STFfile, err ? err : 53, bad, 1083, 1774, path);
        return false;
    }
    std::vector<ControlRecord> rules;
    try {
        SectionLineReader in(saved.lines, stf_words::kHeads);
        int section = 0;
        std::string text;
        while (in.Next()) {
            if (in.Head() != kNoHead) {
                section = in.Head();
                if (section == stf_words::kRules) saved.afterRules = std::size_t(in.LineNumber());
                continue;
            }
            if (section != stf_words::kRules) continue;
            // As the reader keeps a rule: its words, each followed by one blank, upper-cased.
            text.clear();
            for (int32_t i = 1; i <= in.Count(); ++i) (text += in.Word(i)) += ' ';
            ControlRecord rule;
            rule.RuleText = UpperName(text);
            rules.push_back(rule);
            // A line number counted from 1 is also the index of the following line counted from 0,
            // which is where ExpandedControlsText inserts.
            saved.afterRules = std::size_t(in.LineNumber());
            if (in.Count() < 6 || UCase(std::string(in.Word(5))) != "TIME") continue;
            double time =
                in.Word(6).find(':') != std::string_view::npos ? TimeToHours(in.Word(6)) : in.Single(6);
            if (in.Count() == 7) RuleTimeToHours(time, in.Word(7));
            saved.lastControlTime = std::max(saved.lastControlTime, float(time));
        }
    } catch (const std::exception&) {
        // A line the reader refuses: the engine refuses the file and says why.
    }
    // Rules stand at 1 and up, as PeriodicRuleCopies walks them.
    saved.rules.ReDim(0, int32_t(rules.size()));
    for (std::size_t i = 0; i < rules.size(); ++i) saved.rules[int32_t(i) + 1] = rules[i];
    return true;
}

std::string ExpandedControlsText(const SavedControls& saved, const std::vector<std::string>& copies) {
    std::string out;
    // The loop runs one step past the last line so that copies can still be added when the rules
    // end the file.
    for (std::size_t i = 0; i <= saved.lines.size(); ++i) {
        if (i == saved.afterRules)
            for (const std::string& copy : copies) {
                std::string line = RuleTextToPoint(copy);
                if (line.size() < Fixed60::kWidth) line.resize(Fixed60::kWidth, ' ');
                AppendLine(out, line + " ; ");
            }
        if (i < saved.lines.size()) AppendLine(out, saved.lines[i]);
    }
    return out;
}

bool ExpandPeriodicControls(const PeriodEnd& end, int32_t skipNullPeriods) {
    clsFiles& files = AppObject().Files();
    SavedControls saved;
    const bool read = ReadSavedControls(saved, true);
    // The project's own controls file is never overwritten by its expansion.
    const std::string own = files.STFfile;
    // The name changes even when reading or writing fails, and is not put back here. Reading comes
    // first because it needs the old name.
    files.STFfile = ExpandedControlFileName(own);
    if (EqualsNoCase(files.STFfile, own)) files.STFfile = ExpandedControlFileName(kTempProjectFile);
    if (!read) return false;
    // Without copies the file is still written, holding the saved lines alone.
    const std::vector<std::string> copies =
        PeriodicRuleCopies(saved.rules, end, saved.lastControlTime, skipNullPeriods);
    SetStatusText(Str(1847), 0);
    if (!WriteSectionFileDirect(files.Path(), files.STFfile, files.STFfile,
                                ExpandedControlsText(saved, copies)))
        return false;
    SetStatusText(Str(1440), 0);
    return true;
}

std::string TempProjectFileText() {
    const clsFiles& f = AppObject().Files();
    std::string out;
    AppendLine(out, ";" + std::string(ProjectTitle.str()));
    // Each name is taken by value because ExtractFileName trims its argument. An empty name still
    // gives its line, so the later names keep their places.
    for (std::string name :
         {f.BASfile, f.PATfile, f.STFfile, f.WQIfile, f.BRKfile, f.XYfile, f.PHFfile, f.CONfile})
        AppendLine(out, ExtractFileName(name));
    return out;
}

bool WriteTempProjectFile() {
    SetStatusText(Str(2977), 0);
    return WriteSectionFileDirect(AppObject().Files().Path(), kTempProjectFile, kTempProjectFile,
                                  TempProjectFileText());
}

}  // namespace pelmo
