#include "calc/periodic_controls.h"

#include <cmath>
#include <stdexcept>

#include "files/section_io.h"
#include "files/stf_file.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "platform/end_guard.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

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

std::string ExpandedControlFileName(const std::string& stfName) {
    const auto dot = stfName.find('.');
    return dot == std::string::npos ? std::string("STT") : stfName.substr(0, dot + 1) + "STT";
}

namespace {

// A time word or field in hours: "h:mm" as a clock time, else its number.
float HoursOf(const std::string& text) {
    return text.find(':') != std::string::npos ? TimeToHours(text) : SafeCSng(text);
}

}  // namespace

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
    const int32_t period =
        lastControlTime >= 0 ? RoundUpInt(float((double(lastControlTime) + 0.00001) / 24.0)) : -1;
    if (days <= period) return copies;
    // With the hour unit the end is the whole hours typed; for the other units (and a clock
    // time, whose whole-number value is 0) the end in hours compares like with like.
    const bool hourUnit = end.unitSeconds == 3600 && end.finishText.find(':') == std::string::npos;
    const float limit = hourUnit ? float(SafeCInt(end.finishText)) : endHours;
    const int32_t passes = int32_t(std::ceil(double(days) / double(period) - 1.0));
    VArray<std::string> w;
    int32_t count = 0;
    std::string comment;
    for (int32_t k = 1; k <= passes; ++k) {
        for (int32_t i = 1; i <= rules.UBound(); ++i) {
            SplitLine(rules[i].RuleText.str(), w, count, comment, true);
            if (count < 6 || w[5] != "TIME") continue;
            if (!(count == 6 || (count == 7 && UCase(w[7]) == "HOURS"))) continue;
            const float t = HoursOf(w[6]);
            const int32_t shift = period * 24 * k;
            if (shift > 32767 || shift < -32768) throw std::overflow_error("Overflow");
            const float newTime = float(shift) + t;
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

bool ExpandPeriodicControls(const PeriodEnd& end) {
    clsFiles& files = AppObject().Files();
    const int32_t n = ControlRules.UBound();
    // The copies live only in the file: the rules in memory end where they did, whatever fails.
    struct CutBack {
        int32_t n;
        ~CutBack() {
            AtEnd([this] {
                if (ControlRules.UBound() > n) ControlRules.ReDimPreserve(n);
            });
        }
    } cutBack{n};
    const std::vector<std::string> copies =
        PeriodicRuleCopies(ControlRules, end, LastControlTime, SkipNullPeriods);
    if (!copies.empty()) {
        ControlRules.ReDimPreserve(n + int32_t(copies.size()));
        for (std::size_t c = 0; c < copies.size(); ++c) {
            ControlRecord& rule = ControlRules[n + 1 + int32_t(c)];
            rule.RuleText = copies[c];
            rule.Comment = "";
        }
    }
    files.STFfile = ExpandedControlFileName(files.STFfile);
    return WriteStfFile(files.STFfile, true);
}

std::string TempProjectFileText() {
    const clsFiles& f = AppObject().Files();
    std::string out;
    AppendLine(out, ";" + std::string(ProjectTitle.str()));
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
