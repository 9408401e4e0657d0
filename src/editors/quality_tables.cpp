#include "editors/quality_tables.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <exception>
#include <utility>

#include "calc/results_times.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/fixed_string.h"
#include "model/model_state.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"

namespace pelmo {

int32_t QualflagOfOption(int32_t option) {
    static constexpr int32_t kFlags[] = {0, 1, 3, 2};
    return option >= 0 && option <= 3 ? kFlags[option] : -1;
}

int32_t OptionOfQualflag(int32_t qualflag) {
    for (int32_t option = 0; option <= 3; ++option)
        if (QualflagOfOption(option) == qualflag) return option;
    return -1;
}

int32_t FindTraceNode(const std::string& text) {
    const std::string wanted = CleanString(UCase(text), false);
    if (wanted.empty()) return 0;
    for (int32_t i = 1; i <= std::min(NodeCount, NodeNames.UBound()); ++i)
        if (CleanString(UCase(NodeNames(i)), false) == wanted) return i;
    return 0;
}

ChemicalSettingsText CurrentChemicalSettings() {
    return {ChemicalName,
            RegionalNumberText(GlobalBulkCoeff, 7),
            RegionalNumberText(GlobalWallCoeff, 7),
            RegionalNumberText(Diffusivity, 7),
            RegionalNumberText(LimitingPotential, 7),
            QualityOptionsComment,
            GlobalBulkComment,
            GlobalWallComment,
            DiffusivityComment,
            LimitingPotentialComment};
}

namespace {

// The boxes in their order, with their captions.
struct ChemicalBox {
    std::string ChemicalSettingsText::*text;
    int32_t caption;
};
constexpr ChemicalBox kChemicalBoxes[] = {{&ChemicalSettingsText::bulk, 592},
                                          {&ChemicalSettingsText::wall, 593},
                                          {&ChemicalSettingsText::diffusion, 591},
                                          {&ChemicalSettingsText::limit, 594}};

// A box's number as the file's single-precision field holds it.
bool SingleNumber(const std::string& text) {
    double value = 0;
    try {
        if (!ParseRegionalNumber(text, value)) return false;
    } catch (const std::exception&) {
        return false;
    }
    return std::isfinite(value) && std::fabs(value) <= double(FLT_MAX);
}

}  // namespace

int32_t RefusedChemicalBox(const ChemicalSettingsText& t) {
    for (int32_t i = 0; i < 4; ++i) {
        const std::string text = TrimBlanks(t.*kChemicalBoxes[i].text);
        if (!text.empty() && !SingleNumber(text)) return i + 1;
    }
    return 0;
}

std::string ChemicalRefusalText(int32_t box, const ChemicalSettingsText& t) {
    if (box < 1 || box > 4) return {};
    const ChemicalBox& b = kChemicalBoxes[box - 1];
    std::string caption = Str(b.caption);
    caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
    std::string text = Str(2549);
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"%Name", caption}, {"%Text", TrimBlanks(t.*b.text)}})
        if (const std::size_t at = text.find(key); at != std::string::npos)
            text.replace(at, key.size(), value);
    return text;
}

void StoreChemicalSettings(ChemicalSettingsText& t) {
    for (std::string* box : {&t.bulk, &t.wall, &t.diffusion})
        if (TrimBlanks(*box).empty()) *box = "0";
    ChemicalName = t.name;
    GlobalBulkCoeff = SafeCSng(t.bulk);
    GlobalWallCoeff = SafeCSng(t.wall);
    Diffusivity = SafeCSng(t.diffusion);
    LimitingPotential = t.limit.empty() ? -99.0f : SafeCSng(t.limit);
    QualityOptionsComment = t.nameComment;
    GlobalBulkComment = t.bulkComment;
    GlobalWallComment = t.wallComment;
    DiffusivityComment = t.diffusionComment;
    LimitingPotentialComment = t.limitComment;
    ProjectModified = true;
}

std::string ConcValueText(float value) {
    // Three decimals as a rule, but never fewer than the value needs: the text is read back
    // on OK, and a rounded text would change the multiplier.
    const std::string three = FormatDecimals(RegionalNumberText(value, 7), 3);
    return SafeCSng(three) == value ? three : RegionalNumberText(value, 7);
}

int32_t ConcStepCount() {
    return std::max(0, ConcPatternValues.UBound(2));
}

void SetConcStepCount(int32_t steps) {
    ConcPatternValues.ReDimPreserve(std::max(0, ConcPatternValues.UBound(1)), std::max(0, steps));
}

GridRows ConcGridRows() {
    const int32_t steps = ConcStepCount();
    GridRows rows;
    for (int32_t i = 1; i <= ConcPatternCount && i <= ConcPatternNumbers.UBound(); ++i) {
        std::vector<std::string> row(std::size_t(steps + 2));
        row[0] = std::to_string(int64_t(std::lround(ConcPatternNumbers(i))));
        for (int32_t c = 2; c <= steps + 1; ++c)
            if (c <= ConcPatternLengths(i) + 1 && i <= ConcPatternValues.UBound(1))
                row[std::size_t(c - 1)] = ConcValueText(ConcPatternValues(i, c - 1));
        row[std::size_t(steps + 1)] = ConcPatternComments(i).str();
        rows.push_back(std::move(row));
    }
    return rows;
}

void StoreConcRows(const GridRows& rows, int32_t steps) {
    Ui().SetMousePointer(vbHourglass);
    const int32_t n = std::min<int32_t>(int32_t(rows.size()), ConcPatternNumbers.UBound());
    auto cell = [&rows](int32_t r, int32_t c) -> std::string {
        const auto& row = rows[std::size_t(r - 1)];
        return c <= int32_t(row.size()) ? row[std::size_t(c - 1)] : std::string();
    };
    for (int32_t c = 1; c <= steps + 1; ++c) {
        for (int32_t r = 1; r <= n; ++r) {
            const std::string text = cell(r, c);
            if (text.empty()) continue;
            if (c == 1) {
                ConcPatternNumbers(r) = SafeCSng(text);
            } else {
                ConcPatternValues(r, c - 1) = SafeCSng(text);
                ConcPatternComments(r) = cell(r, steps + 2);
                ConcPatternLengths(r) = c - 1;
            }
            if (r > ConcPatternCount) ++ConcPatternCount;
        }
    }
    ProjectModified = true;
    Ui().SetMousePointer(vbDefault);
    SetStatusText(Str(1440), 0);
}

std::string ConcStepHeading(int32_t col) {
    const std::string unit = PatternTimeUnit == 0   ? TimeUnitSecond
                             : PatternTimeUnit == 1 ? TimeUnitMinute
                             : PatternTimeUnit == 2 ? TimeUnitHour
                                                    : ResultTimeUnitName;
    return FormatTimeValue(float((col - 2) * float(PatternTimeStep)), false, unit);
}

}  // namespace pelmo
