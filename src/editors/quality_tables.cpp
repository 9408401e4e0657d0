#include "editors/quality_tables.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <exception>
#include <utility>

#include "calc/results_times.h"
#include "editors/grid_refusals.h"
#include "files/file_keywords.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/fixed_string.h"
#include "model/model_state.h"
#include "model/value_limits.h"
#include "platform/regional.h"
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
            RegionalSingleText(GlobalBulkCoeff),
            RegionalSingleText(GlobalWallCoeff),
            RegionalSingleText(Diffusivity),
            RegionalSingleText(LimitingPotential),
            QualityOptionsComment,
            GlobalBulkComment,
            GlobalWallComment,
            DiffusivityComment,
            LimitingPotentialComment};
}

namespace {

// The boxes in their order, with their captions and the rows of the table of limits that
// the water-quality file's reader and the calculation check them by.
struct ChemicalBox {
    std::string ChemicalSettingsText::*text;
    int32_t caption;
    ValueField field;
};
constexpr ChemicalBox kChemicalBoxes[] = {
    {&ChemicalSettingsText::bulk, 592, ValueField::kQualityValue},
    {&ChemicalSettingsText::wall, 593, ValueField::kQualityValue},
    {&ChemicalSettingsText::diffusion, 591, ValueField::kDiffusivity},
    {&ChemicalSettingsText::limit, 594, ValueField::kLimitingPotential}};
constexpr double kNoLimitingPotential = -99;

// A box's number as its field keeps it; an empty box, and for the limiting potential -99,
// stand for what they mean (0, none).
FieldNumber ReadChemicalBox(int32_t box, const ChemicalSettingsText& t) {
    const ChemicalBox& b = kChemicalBoxes[box];
    const std::string& text = t.*b.text;
    const bool limit = b.field == ValueField::kLimitingPotential;
    const double empty = limit ? kNoLimitingPotential : 0.0;
    double typed = 0;
    if (TrimBlanks(text).empty() || (limit && ReadTypedNumber(text, typed) && typed == kNoLimitingPotential))
        return {true, TrimBlanks(text).empty() ? empty : typed, {}};
    return ReadFieldNumber(b.field, text);
}

}  // namespace

int32_t RefusedChemicalBox(const ChemicalSettingsText& t) {
    for (int32_t i = 0; i < 4; ++i)
        if (!ReadChemicalBox(i, t).ok) return i + 1;
    return 0;
}

std::string ChemicalRefusalText(int32_t box, const ChemicalSettingsText& t) {
    if (box < 1 || box > 4) return {};
    const ChemicalBox& b = kChemicalBoxes[box - 1];
    const std::string caption = PlainCaption(Str(b.caption));
    const std::string why = ReadChemicalBox(box - 1, t).reason;
    std::string text = Str(2549);
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"%Name", caption}, {"%Why", why}})
        if (const std::size_t at = text.find(key); at != std::string::npos)
            text.replace(at, key.size(), value);
    return text;
}

namespace {

// The comment boxes, 1 .. 5 in their order, and the caption of the value each stands beside.
struct ChemicalComment {
    std::string ChemicalSettingsText::*text;
    int32_t caption;
};
constexpr ChemicalComment kChemicalComments[] = {{&ChemicalSettingsText::nameComment, 595},
                                                 {&ChemicalSettingsText::bulkComment, 592},
                                                 {&ChemicalSettingsText::wallComment, 593},
                                                 {&ChemicalSettingsText::diffusionComment, 591},
                                                 {&ChemicalSettingsText::limitComment, 594}};

}  // namespace

std::string ChemicalCommentCaption(int32_t box) {
    if (box < 1 || box > 5) return {};
    return PlainCaption(Str(kChemicalComments[box - 1].caption) + ", " + Str(50));
}

std::string ChemicalCommentRefusal(int32_t box, const std::string& text) {
    return CommentRefusal(ChemicalCommentCaption(box), text);
}

int32_t RefusedChemicalComment(const ChemicalSettingsText& t, std::string& why) {
    for (int32_t box = 1; box <= 5; ++box) {
        why = ChemicalCommentRefusal(box, t.*kChemicalComments[box - 1].text);
        if (!why.empty()) return box;
    }
    return 0;
}

void StoreChemicalSettings(ChemicalSettingsText& t) {
    for (std::string* box : {&t.bulk, &t.wall, &t.diffusion})
        if (TrimBlanks(*box).empty()) *box = "0";
    // The name and the comments as the water-quality file gives them back: a name is one
    // word, upper-cased; a comment holds no blanks around it.
    ChemicalName = UCase(TrimBlanks(t.name));
    GlobalBulkCoeff = float(ReadChemicalBox(0, t).value);
    GlobalWallCoeff = float(ReadChemicalBox(1, t).value);
    Diffusivity = float(ReadChemicalBox(2, t).value);
    LimitingPotential = float(ReadChemicalBox(3, t).value);
    QualityOptionsComment = TrimBlanks(t.nameComment);
    GlobalBulkComment = TrimBlanks(t.bulkComment);
    GlobalWallComment = TrimBlanks(t.wallComment);
    DiffusivityComment = TrimBlanks(t.diffusionComment);
    LimitingPotentialComment = TrimBlanks(t.limitComment);
    ProjectModified = true;
}

std::string ConcValueText(float value) {
    // Three decimals as a rule, but never fewer than the value needs: the text is read back
    // on OK, and a rounded text would change the multiplier.
    const std::string three = FormatDecimals(RegionalNumberText(value, 7), 3);
    float back = 0;
    return ReadTypedSingle(three, back) && back == value ? three : RegionalSingleText(value);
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

int32_t ConcGridDecimals() {
    int32_t decimals = 3;
    const std::string& mark = Regional().decimal;
    for (int32_t i = 1; i <= ConcPatternCount && i <= ConcPatternNumbers.UBound(); ++i)
        for (int32_t c = 1;
             c <= ConcPatternLengths(i) && c <= ConcStepCount() && i <= ConcPatternValues.UBound(1); ++c) {
            const std::string text = ConcValueText(ConcPatternValues(i, c));
            const std::size_t at = text.find(mark);
            if (at != std::string::npos && text.find_first_of("Ee") == std::string::npos)
                decimals = std::max(decimals, int32_t(text.size() - at - mark.size()));
        }
    return std::min(decimals, kMostConcGridDecimals);
}

GridRefusal StoreConcRows(const GridRows& rows, int32_t steps) {
    const int32_t n = std::min<int32_t>(int32_t(rows.size()), ConcPatternNumbers.UBound());
    auto cell = [&rows](int32_t r, int32_t c) -> std::string {
        const auto& row = rows[std::size_t(r - 1)];
        return c <= int32_t(row.size()) ? TrimBlanks(row[std::size_t(c - 1)]) : std::string();
    };
    auto refuse = [](const std::string& message, int32_t col, int32_t row) {
        MsgBox(message, vbExclamation, AppObject().Name);
        return GridRefusal{true, col, row};
    };
    // Every cell is read before anything is stored: a number for each row holding values,
    // no number twice, each multiplier a number a Single holds.
    std::vector<std::vector<float>> values(std::size_t(n) + 1);
    std::vector<int32_t> numbers(std::size_t(n) + 1, 0);
    const std::string grid = PatternGridName(0);
    for (int32_t r = 1; r <= n; ++r) {
        bool any = false;
        int32_t last = 0;
        for (int32_t c = 2; c <= steps + 1; ++c)
            if (!cell(r, c).empty()) last = c;
        for (int32_t c = 2; c <= steps + 1; ++c) {
            const std::string text = cell(r, c);
            float v = 0;
            std::string why;
            // A blank before the row's last multiplier would be a step of the pattern that
            // holds whatever the slot held: nothing shown, something used.
            if (text.empty() && c < last)
                return refuse(StrFilled(2322, {grid, std::to_string(r), ConcStepHeading(c)}), c, r);
            if (!text.empty() && !ReadTypedSingle(text, v, &why))
                return refuse(TypedRefusalText(text, why), c, r);
            values[std::size_t(r)].push_back(v);
            any = any || !text.empty();
        }
        double number = 0;
        const std::string text = cell(r, 1);
        // A comment is kept with its pattern: a row of a comment alone asks for its number.
        if (text.empty() && !any && cell(r, steps + 2).empty()) continue;
        if (text.empty() || !ReadTypedNumber(text, number) || number < 0.5 || number > 32767)
            return refuse(PatternNumberMissingText(grid, r), 1, r);
        // A number without a multiplier is a pattern the file cannot hold: gone after a save.
        if (!any) {
            std::string why = Str(2548);
            if (const std::size_t at = why.find("%Number"); at != std::string::npos)
                why.replace(at, 7, std::to_string(RoundHalfEven(number)));
            return refuse(why, 2, r);
        }
        numbers[std::size_t(r)] = RoundHalfEven(number);
        for (int32_t q = 1; q < r; ++q)
            if (numbers[std::size_t(q)] == numbers[std::size_t(r)])
                return refuse(PatternNumberTwiceText(grid, q, numbers[std::size_t(q)], r), 1, q);
    }
    Ui().SetMousePointer(vbHourglass);
    for (int32_t r = 1; r <= n; ++r) {
        if (numbers[std::size_t(r)] == 0) {
            // A row emptied: its pattern goes (the file passes over a slot numbered 0).
            if (r <= ConcPatternCount) ConcPatternNumbers(r) = 0, ConcPatternLengths(r) = 0;
            continue;
        }
        ConcPatternNumbers(r) = float(numbers[std::size_t(r)]);
        ConcPatternComments(r) = cell(r, steps + 2);
        // As long as the row, up to its last multiplier; one beyond stays held, unwritten.
        int32_t length = 0;
        for (int32_t c = 2; c <= steps + 1; ++c) {
            if (cell(r, c).empty()) continue;
            ConcPatternValues(r, c - 1) = values[std::size_t(r)][std::size_t(c - 2)];
            length = c - 1;
        }
        ConcPatternLengths(r) = length;
        ConcPatternCount = std::max(ConcPatternCount, r);
    }
    ProjectModified = true;
    Ui().SetMousePointer(vbDefault);
    SetStatusText(Str(1440), 0);
    return {};
}

std::string ConcStepHeading(int32_t col) {
    const std::string unit = PatternTimeUnit == 0   ? TimeUnitSecond
                             : PatternTimeUnit == 1 ? TimeUnitMinute
                             : PatternTimeUnit == 2 ? TimeUnitHour
                                                    : ResultTimeUnitName;
    return FormatTimeValue(float((col - 2) * float(PatternTimeStep)), false, unit);
}

}  // namespace pelmo
