/*
 * Turns the summed demand of nodes into text rows, and those rows into a table with totals and a
 * filter. BuildDemandRows reads NodeDemandSums and NodeSuppliedSums, which must be filled first,
 * and writes rounded regional numbers into rows of words. DemandTable::Fill splits such rows
 * again, and totals and filters read the cells back through DemandCellNumber, so they work on the
 * rounded text and not on the sums. The conversion factor comes in as text and is kept in
 * pelmo.cfg between uses.
 */
#include "calc/reliability_demand.h"

#include <algorithm>
#include <cmath>

#include "model/conversions.h"
#include "model/local_cfg.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/run_errors.h"
#include "platform/profile.h"
#include "platform/shown_text.h"
#include "platform/text1252.h"
#include "resources/string_table.h"
#include "shell/main_logic.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {

const char* const kConfigFile = "pelmo.cfg";

// "0.00"-style text of a value in the regional form.
std::string Fixed(double value, int16_t decimals) {
    return FormatDecimals(RegionalNumberText(value, 15), decimals);
}

// Takes a percentage, not a fraction: 95.3 gives "95.3%", so callers holding a fraction multiply
// by 100 first.
std::string Percent(double percent) {
    return Fixed(percent, 1) + "%";
}

}  // namespace

VArray<std::string> SelectionDemandRows;
int32_t SelectionDemandRowCount = 0;

double GetTimeStepFactor() {
    int32_t unit = ResultTimeUnit;
    if (unit < 1 || unit > 4) {
        // A unit the file named in a word of its own: the interface names, then the file's.
        const std::string name = ResultTimeUnitName.empty() ? TimeUnitHour : ResultTimeUnitName;
        const std::string names[] = {TimeUnitDay, TimeUnitHour, TimeUnitMinute, TimeUnitSecond};
        unit = 0;
        // Empty interface names are passed over: with TimeUnitHour empty as well, an empty name
        // could otherwise match the first empty entry and pass as days.
        for (int32_t i = 0; i < 4 && unit == 0; ++i)
            if (!names[i].empty() && EqualsNoCase(name, names[i])) unit = i + 1;
        // With no full match the first two letters decide, so "Hours" becomes "ho" and unit 2.
        if (unit == 0) {
            const std::string two = LCase(name.substr(0, 2));
            unit = two == "da" ? 1 : (two == "ho" || two == "uu") ? 2 : two == "mi" ? 3 : two == "se" ? 4 : 0;
        }
    }
    // A step of 30 in unit 3 gives 0.5 hours, one of 5400 in unit 4 gives 1.5.
    switch (unit) {
        case 1:
            return double(TimeStepLength) * 24.0;
        case 2:
            return double(TimeStepLength);
        case 3:
            return double(TimeStepLength) / 60.0;
        case 4:
            return double(TimeStepLength) / 3600.0;
        default:
            return 0;
    }
}

void BuildDemandRows(const KeyedCollection<std::string>& nodes, int32_t steps) {
    SelectionDemandRows.ReDim(0, 0);
    SelectionDemandRowCount = 0;
    // The sum over the steps times the hours of a step is the total. Steps of 2 hours asking 10,
    // 20 and 30 give asked = 60, Qavg 20.00 and Qtot 120.00.
    const double stepHours = steps == 1 ? 0 : GetTimeStepFactor();
    std::vector<std::string> rows;
    nodes.ForEach([&](const std::string& item) {
        const std::string name = CleanString(item, false);
        const int32_t node = FindNodeIndex(name);
        if (node < 1 || !NodeDemandSums.InRange(node) || !NodeSuppliedSums.InRange(node)) return;
        const float asked = NodeDemandSums(node), supplied = NodeSuppliedSums(node);
        // Written as a negation so that a NaN sum is passed over too; it also keeps the division
        // by asked below away from zero.
        if (!(asked > 0)) return;
        const std::string qavg = Fixed(steps == 1 ? asked : asked / float(steps), 2);
        const std::string qtot = Fixed(steps == 1 ? double(asked) : double(asked) * stepHours, 2);
        const std::string fraction = Fixed(double(float(supplied / asked)), 3);
        rows.push_back(name + " " + qavg + " " + qtot + " " + fraction);
    });
    // The number of rows is known only after the nodes are filtered, so they are gathered first
    // and the array is sized once.
    SelectionDemandRowCount = int32_t(rows.size());
    SelectionDemandRows.ReDim(0, SelectionDemandRowCount);
    for (int32_t i = 1; i <= SelectionDemandRowCount; ++i) SelectionDemandRows(i) = rows[std::size_t(i - 1)];
}

float DemandCellNumber(const std::string& text) {
    std::string t = CleanString(text, false);
    if (!t.empty() && t.back() == '%') t.pop_back();
    double value = 0;
    float single = 0;
    return ReadSplitWord(t, value) && NarrowToSingle(value, single) ? single : 0.0f;
}

bool ReadConversionFactor(const std::string& text, float& factor, std::string* why) {
    double value = 0;
    if (!ReadTypedNumber(text, value, why)) return false;
    if (NarrowToSingle(value, factor)) return true;
    // ReadTypedNumber was given `why` for text it refuses. What is left here is a number it
    // accepted but a Single cannot hold, so the reason is made here.
    if (why) {
        *why = Str(2062);
        why->replace(why->find("%1"), 2, QuotedText(CleanString(text, false)));
    }
    return false;
}

void DemandTable::Fill(const VArray<std::string>& storedRows, const std::string& factorText) {
    headings = {Str(1339), Str(981), Str(982), Str(983), Str(985)};
    rows.clear();
    float factor = 0;
    if (!ReadConversionFactor(factorText, factor)) factor = 0;
    VArray<std::string> words;
    // Entry 0 is the empty one and would show as a blank row.
    for (int32_t i = std::max(1, storedRows.LBound()); i <= storedRows.UBound(); ++i) {
        int32_t count = 0;
        std::string comment;
        // Commas stay inside the words: decimal commas survive.
        SplitLine(storedRows(i), words, count, comment, true);
        Row row;
        // A stored row with fewer words leaves its remaining cells empty instead of reading past
        // the words.
        for (int32_t c = 1; c <= 3 && c <= count; ++c) row[std::size_t(c - 1)] = words(c);
        // The stored fraction becomes a percentage: 0.953 is shown as 95.3%.
        if (count >= 4) row[3] = Percent(double(DemandCellNumber(words(4))) * 100.0);
        row[4] = RegionalNumberText(float(factor * DemandCellNumber(row[1])), 7);
        rows.push_back(std::move(row));
    }
    totals = Row{};
    totals[0] = Str(1338);
    ComputeTotals();
}

void DemandTable::ComputeTotals() {
    float a = 0, b = 0, c = 0, d = 0;
    for (const Row& row : rows) {
        const float qtot = DemandCellNumber(row[2]);
        a += DemandCellNumber(row[1]);
        b += qtot;
        // Weighted by Qtot, as a plain mean would count small nodes like large ones. Qtot 10 at
        // 100% and 30 at 50% give c = 2500 and b = 40, so the share is 0.625, shown as 62.5%.
        c += DemandCellNumber(row[3]) * qtot;
        d += DemandCellNumber(row[4]);
    }
    c = b != 0 ? float(double(c) / (double(b) * 100.0)) : 1.0f;
    totals[1] = Fixed(a, 2);
    totals[2] = Fixed(b, 2);
    totals[3] = Percent(double(c) * 100.0);
    totals[4] = Fixed(d, 2);
}

int32_t DemandTable::ApplyFilter(int32_t column, int32_t op, const std::string& upperValue) {
    if (column < 1 || column > 5) return 0;
    const std::size_t before = rows.size();
    // The value typed to compare with, read as every number from a user is.
    double typed = 0;
    float number = 0;
    if (!ReadTypedNumber(upperValue, typed) || !NarrowToSingle(typed, number)) number = 0;
    // Removed rows are not kept aside: a second filter works on what the first left, until Fill
    // builds the rows again.
    auto keep = [&](const Row& row) {
        const std::string& cell = row[std::size_t(column - 1)];
        // Only the cell is put in capitals here, so the caller must pass the value in capitals
        // already.
        if (column == 1) return FilterHolds(UCase(cell), op, upperValue);
        return FilterHolds(DemandCellNumber(cell), op, number);
    };
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const Row& row) { return !keep(row); }),
               rows.end());
    return int32_t(before - rows.size());
}

std::string LoadConversionFactor() {
    const std::string stored =
        ReadLocalCfg(kReliabilitySection, kConversionKey, kDefaultConversion, kConfigFile);
    const std::string text = CleanString(stored, false);
    // Stored with a point; shown in the regional form. Text that is no number is shown as
    // it stands, so that its 0 in the table can be seen for what it is.
    if (text.find('.') == std::string::npos && !IsRegionalNumber(text)) return text;
    // Text with a point gets here without the regional check, so it may still fail to parse; it is
    // then shown unchanged.
    try {
        return RegionalNumberText(float(ParseStoredNumber(text)), 7);
    } catch (const std::exception&) {
        return text;
    }
}

bool SaveConversionFactor(const std::string& factorText, int32_t& error, std::string* why) {
    error = 0;
    float single = 0;
    // Checked before the file is touched, so a refused text leaves the stored factor as it was.
    if (!ReadConversionFactor(factorText, single, why)) {
        error = kErrTypeMismatch;
        return false;
    }
    std::string text = ShortNumberText(single);
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    // The settings of before a changed factor stay beside them (pelmo.cfg.BAK).
    const profile::BackupScope kept(GetLocalAppDir());
    if (WriteLocalCfg(kReliabilitySection, kConversionKey, text, kConfigFile) == 0) {
        error = kErrPathFileAccess;
        return false;
    }
    return true;
}

}  // namespace pelmo
