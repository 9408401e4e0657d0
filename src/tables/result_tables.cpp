/*
 * Turns a run's results into the content of a result grid: all nodes or links at one step, one
 * quantity over a period, or one node or link with a row per step. BuildResultTable opens the
 * results file, FillRequested picks the filler for the requested kind, and FitColumnsToCells then
 * widens the columns to the texts they will show. The fillers reset the table, write labels and
 * headings, and read numbers through the TableResults interface, so the same code also runs
 * without a file. RelabelResultTable relies on that to renew the words around numbers already
 * shown. Names, kinds, counts and unit labels come from the global model state, which therefore
 * has to belong to the same network as the results.
 */
#include "tables/result_tables.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <tuple>

#include "calc/results_readers.h"
#include "calc/results_times.h"
#include "files/section_io.h"
#include "map/map_logic.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/local_cfg.h"
#include "model/model_state.h"
#include "model/run_errors.h"
#include "model/setting_values.h"
#include "platform/fs.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"
#include "shell/unit_labels.h"

namespace pelmo {

// Bit c - 1 stands for column c, as ColumnShown tests it: a mask of 5 shows columns 1 and 3.
int32_t TableNodeColumns = kDefaultNodeColumns;
int32_t TableLinkColumns = kDefaultLinkColumns;

namespace {

constexpr const char* kTableSection = "Table settings";
constexpr int32_t kYellow = 0x00FFFF;  // red 255, green 255, blue 0

// An index outside the array gives an empty text, so a short list leaves a heading incomplete
// instead of failing. The statistic names are looked up through it as well.
std::string UnitOf(const VArray<std::string>& units, int32_t i) {
    return units.InRange(i) ? units(i) : std::string();
}

// The unit in the heading of link column c (1 .. 12).
std::string LinkColumnUnit(int32_t c) {
    // The label index is the quantity's number in the results, not the column's. Columns 9 and 10
    // are crossed: 9 shows quantity 5 and 10 shows quantity 4, the same pairing as in
    // FillPipeColumn and FillLinkForPeriod, so a change has to be made in all three.
    switch (c) {
        case 3:
            return UnitOf(LinkUnitLabels, 1);
        case 4:
            return Str(390);
        case 5:
            // The roughness as the project's head-loss formula takes it: Hazen-Williams C,
            // Manning n, Darcy-Weisbach k in mm.
            return HeadLossFormula == 0 ? "C" : HeadLossFormula == 3 ? "n" : Str(401);
        case 7:
            return UnitOf(LinkUnitLabels, 2);
        case 8:
            return UnitOf(LinkUnitLabels, 3);
        case 9:
            return UnitOf(LinkUnitLabels, 5);
        case 10:
            return UnitOf(LinkUnitLabels, 4);
        case 11:
            return Str(229);
        case 12:
            return Str(233);
        // Columns 1 and 2 hold node names and column 6 the local losses; none of them has a unit.
        default:
            return {};
    }
}

// The twelve link headings with their widths (the entry's width and one character).
void SetLinkHeadings(ResultTable& table, const TableBuild& build) {
    // LinkVarList2 counts from 0 and the columns from 1, hence the c - 1. FitColumnsToCells
    // measures cells but no column headings, so the width set here is what keeps room for the
    // entry.
    for (int32_t c = 1; c <= 12 && c <= table.Cols(); ++c) {
        TableColumn& col = table.Column(c);
        col.entry =
            std::size_t(c - 1) < LinkVarList2.size() ? LinkVarList2[std::size_t(c - 1)] : std::string();
        col.unit = LinkColumnUnit(c);
        col.withUnit = true;
        col.width = build.Width(col.entry) + 1;
    }
}

// Node columns 1 .. 6, 8 and 11 stay empty for reservoirs and tanks.
bool EmptyForTanks(int32_t c) {
    return (c >= 1 && c <= 6) || c == 8 || c == 11;
}

// A link without a record gives 0, which looks like a real coefficient. The callers test InRange
// themselves to keep such cells empty.
float Coefficient(const VArray<ReactionRecord>& records, int32_t link) {
    return records.InRange(link) ? records(link).Coefficient : 0.0f;
}

// Puts the string table's words in place of the built-in ON and OFF; the speed prefix is not
// changed here.
void SetSwitchTexts(ResultTable& table) {
    table.onText = Str(780);
    table.offText = Str(781);
}

// The callers size the table to NodeVarList's length less one, which keeps index c inside the
// list. Slot 0 is no column, and UnitLabels is numbered like the columns.
void NodeHeadings(ResultTable& table) {
    for (int32_t c = 1; c <= table.Cols(); ++c) {
        TableColumn& col = table.Column(c);
        col.entry = NodeVarList[std::size_t(c)];
        col.unit = UnitOf(UnitLabels, c);
        col.withUnit = true;
    }
}

// Both ends count: steps 3 to 7 make 5. A last step before the first gives 0, and with it a table
// without step rows or step columns.
int32_t StepCount(const TableBuild& build) {
    return std::max(0, build.lastStep - build.firstStep + 1);
}

}  // namespace

// Loads the quantity names when a list is too short for the tables; filled lists are left alone,
// so repeated calls cost little. LinkVarList2 needs 12 entries for the 12 link columns, and
// LinkVarList 6 because ParameterEntries reads up to index 5.
void EnsureQuantityLists() {
    if (NodeVarList.size() < 14 || LinkVarList2.size() < 12 || LinkVarList.size() < 6) SetTxtParams();
}

// ---------------------------------------------------------------------------------------
// Masks

bool ColumnShown(int32_t mask, int32_t col) {
    // Stopping at column 31 keeps the bit inside the positive range of int32_t.
    if (col < 1 || col > 31) return false;
    const int32_t bit = int32_t(1u << (col - 1));
    // For mask 5, column 3 has bit 4: 4 & 5 is 4 and 4 <= 5, so it is shown; column 2 has bit 2,
    // which is not set. The second test matters for negative masks: -1 has every bit set, but no
    // bit is <= -1, so it shows no column.
    return (bit & mask) != 0 && bit <= mask;
}

// A text whose conversion throws gives the default mask. The user is told only when `where` names
// the setting; with a null `where` the default is taken silently.
int32_t MaskFromText(const std::string& text, int32_t defaultMask, const SettingKey* where) {
    try {
        return RoundHalfEven(Val(text));
    } catch (const std::exception&) {
        if (where) TellUnusableSetting(*where, text, Str(2615), std::to_string(defaultMask));
        return defaultMask;
    }
}

// The default is handed over twice: as text for ReadLocalCfg, and as a number for MaskFromText in
// case the text that comes back cannot be used.
void ReadTableColumnMasks() {
    for (auto [key, mask, def] : {std::tuple{"ShowNodeColumns", &TableNodeColumns, kDefaultNodeColumns},
                                  std::tuple{"ShowLinkColumns", &TableLinkColumns, kDefaultLinkColumns}}) {
        const SettingKey where{kConfigFileName, kTableSection, key};
        *mask =
            MaskFromText(ReadLocalCfg(kTableSection, key, std::to_string(def), kConfigFileName), def, &where);
    }
}

// Returns "" on success, else the failure text. It stops at the first failed write, so when the
// node mask fails the link mask is not attempted.
std::string SaveTableColumnMasks() {
    for (const auto& [key, mask] :
         {std::pair{"ShowNodeColumns", TableNodeColumns}, {"ShowLinkColumns", TableLinkColumns}}) {
        // Cleared before each write so that the code reported below does not stem from an earlier
        // call.
        errno = 0;
        if (WriteLocalCfg(kTableSection, key, std::to_string(mask), kConfigFileName) == 0)
            return SettingsWriteFailure(kConfigFileName, errno);
    }
    return "";
}

// ---------------------------------------------------------------------------------------
// Reading

void FileTableResults::NodeStep(int32_t quantity, int32_t step, float* values) {
    // `values` needs room for one float per node, and LinkStep's for one per link; the fillers
    // size their columns and blocks that way.
    ReadNodeStepBlock(quantity, step, values, file_);
}

void FileTableResults::LinkStep(int32_t quantity, int32_t step, float* values) {
    ReadLinkStepBlock(quantity, step, values, file_);
}

// The reader fills an array of its own type, so the series goes through the member buffer and is
// then copied out. `values` needs room for last - first + 1 floats, both ends counted. An empty
// period returns at once and leaves `values` untouched.
void FileTableResults::NodeSeries(int32_t node, int32_t quantity, int32_t first, int32_t last,
                                  float* values) {
    if (first > last) return;
    buffer_.ReDim(1, last - first + 1);
    ReadNodeSeries(node, int16_t(quantity), first, last, buffer_, file_);
    std::memcpy(values, buffer_.Storage().data(), buffer_.size() * sizeof(float));
}

void FileTableResults::LinkSeries(int32_t link, int32_t quantity, int32_t first, int32_t last,
                                  float* values) {
    if (first > last) return;
    buffer_.ReDim(1, last - first + 1);
    ReadLinkSeries(link, int16_t(quantity), first, last, buffer_, file_);
    std::memcpy(values, buffer_.Storage().data(), buffer_.size() * sizeof(float));
}

// ---------------------------------------------------------------------------------------
// Texts

int32_t TableKindOfPosition(int32_t position) {
    // Position 2, for example, gives kParameterForPeriod. A position outside 0 to 4 gives -1.
    static constexpr int32_t kinds[] = {kNodesAtTime, kPipesAtTime, kParameterForPeriod, kNodeForPeriod,
                                        kLinkForPeriod};
    return position >= 0 && position < 5 ? kinds[position] : -1;
}

// Codes below 20 are node quantities and the rest link quantities plus 20, so 25 is link quantity
// 5. Code 8 gets one decimal, 9 and 25 three, 24 two.
int32_t ParameterDecimals(int32_t code) {
    if (code == 8) return 1;
    if ((code >= 1 && code <= 7) || code == 9) return 3;
    if (code == 25) return 3;
    return 2;
}

// A node outside NodeKinds gets its plain name; a tank's name follows a word from the string
// table.
std::string NodeRowLabel(int32_t node) {
    std::string name = CleanString(NodeNames(node), false);
    if (NodeKinds.InRange(node) && NodeKinds(node) == kNodeTank) return Str(1240) + " " + name;
    return name;
}

std::string LinkRowLabel(int32_t link) {
    std::string name = CleanString(LinkNames(link), false);
    // A link without a recorded kind is labelled like a pipe, by its name alone.
    const int32_t kind = LinkKinds.InRange(link) ? LinkKinds(link) : kLinkPipe;
    if (kind == kLinkPump) return Str(764) + " " + name;
    if (kind == kLinkHydrant) return Str(765) + " " + name;
    // The valve words lie one after another in the string table, in the order of the kind numbers:
    // kLinkPRV takes 1906, the next kind 1907. A new valve kind needs its word at the matching
    // place.
    if (IsValveKind(kind)) return Str(1906 + kind - kLinkPRV) + " " + name;
    return name;
}

// Pairs each quantity's name with the code FillParameterForPeriod expects. Nodes give 1 to 14;
// links give 22 to 25, quantities 2 to 5 plus 20. A name missing from its list leaves a blank
// entry instead of dropping it, so the number of entries and their codes stay the same.
std::vector<std::pair<std::string, int32_t>> ParameterEntries() {
    EnsureQuantityLists();
    std::vector<std::pair<std::string, int32_t>> entries;
    for (int32_t i = 1; i <= 14; ++i)
        entries.emplace_back(
            std::size_t(i) < NodeVarList.size() ? NodeVarList[std::size_t(i)] : std::string(), i);
    for (int32_t i = 2; i <= 5; ++i)
        entries.emplace_back(
            std::size_t(i) < LinkVarList.size() ? LinkVarList[std::size_t(i)] : std::string(), 20 + i);
    return entries;
}

// ---------------------------------------------------------------------------------------
// At a time step

void FillNodesAtTime(ResultTable& table, const TableBuild& build, int32_t mask) {
    EnsureQuantityLists();
    // NodeVarList's slot 0 is not a column, so the count is one less than the list. Column c then
    // shows node quantity c directly.
    const int32_t C = std::max(0, int32_t(NodeVarList.size()) - 1);
    const int32_t N = NodeCount;
    table.Reset(N, C);
    table.caption = Str(1638) + " " + FormatTimeText();
    table.corner = Str(1949);
    table.elementKind = 1;
    NodeHeadings(table);
    for (int32_t c = 1; c <= C; ++c) table.Column(c).width = build.Width(table.Column(c).entry) + 1;
    double widest = 0;
    for (int32_t i = 1; i <= N; ++i) {
        std::string& label = table.rowLabels[std::size_t(i - 1)];
        label = NodeRowLabel(i);
        table.rowElements[std::size_t(i - 1)] = i;
        widest = std::max(widest, build.Width(label) + 2);
    }
    // Without nodes this is 0; FitColumnsToCells later widens it to hold the corner text.
    table.headingWidth = RoundHalfEvenValue(widest);
    for (int32_t c = 1; c <= C; ++c) {
        TableColumn& col = table.Column(c);
        // A hidden column keeps its place, so the numbers of the others still match the
        // quantities, but nothing is read for it.
        if (!ColumnShown(mask, c)) {
            col.hidden = true;
            continue;
        }
        // A column shows its values only once they are read.
        if (N > 0) {
            col.values.resize(std::size_t(N));
            build.results.NodeStep(c, build.step, col.values.data());
        }
        col.style = CellStyle::Fixed2;
        // Styles per row are needed only where tanks leave gaps. Otherwise `styles` stays empty
        // and the one column style serves all rows. The tank's number is still read, but an Empty
        // cell does not show it.
        if (EmptyForTanks(c) && TankCount > 0) {
            col.styles.assign(std::size_t(N), CellStyle::Fixed2);
            for (int32_t i = 1; i <= N; ++i)
                if (NodeKinds(i) == kNodeTank) col.styles[std::size_t(i - 1)] = CellStyle::Empty;
        }
        SetProgressValue(c, C, true);
    }
    SetProgressVisible(false, "");
}

namespace {

// The pipe table's frame: its caption, headings and a row per link. True when every link is
// a pipe (no setting or speed to read).
bool StartPipeTable(ResultTable& table, const TableBuild& build) {
    const int32_t L = LinkCount;
    table.Reset(L, 12);
    SetSwitchTexts(table);
    table.caption = Str(1635) + " " + FormatTimeText();
    table.corner = Str(1949);
    table.elementKind = 2;
    table.headingWidth = 12;
    SetLinkHeadings(table, build);
    // Also stays true for a network without links. FillPipeColumn then skips reading quantity 7,
    // which only links other than pipes show.
    bool allPipes = true;
    for (int32_t l = 1; l <= L; ++l) {
        table.rowLabels[std::size_t(l - 1)] = LinkRowLabel(l);
        table.rowElements[std::size_t(l - 1)] = l;
        if (!IsPipeKind(LinkKinds(l))) allPipes = false;
    }
    return allPipes;
}

// Each link's style by its kind: pipe, pump, hydrant, valve (Empty: an empty cell), and its
// value where the style shows one.
template <typename Value>
void FillByKind(TableColumn& col, CellStyle pipe, CellStyle pump, CellStyle hydrant, CellStyle valve,
                Value value) {
    // `styles` and `values` must already have LinkCount entries, as they are written by index. A
    // kind that is neither pipe, pump nor hydrant is treated as a valve. `value` is not called for
    // an empty cell, whose number stays as it was.
    for (int32_t l = 1; l <= LinkCount; ++l) {
        const int32_t kind = LinkKinds(l);
        const CellStyle s = IsPipeKind(kind)       ? pipe
                            : kind == kLinkPump    ? pump
                            : kind == kLinkHydrant ? hydrant
                                                   : valve;
        col.styles[std::size_t(l - 1)] = s;
        if (s != CellStyle::Empty) col.values[std::size_t(l - 1)] = value(l);
    }
}

// Column c of the pipe table at the step, its quantity read from the results when the
// network's arrays do not hold it.
void FillPipeColumn(TableColumn& col, int32_t c, const TableBuild& build, bool allPipes) {
    const int32_t L = LinkCount;
    // Both arrays get their full length first because the cases below write to them by index.
    col.styles.assign(std::size_t(L), CellStyle::Empty);
    col.values.assign(std::size_t(L), 0.0f);
    std::vector<float> block;
    // Reads quantity q for all links into `block`. Both lambdas refer to the same block, so
    // readBlock has to run before fromBlock is used.
    auto readBlock = [&](int32_t q) {
        block.resize(std::size_t(L));
        if (L > 0) build.results.LinkStep(q, build.step, block.data());
    };
    auto fromBlock = [&](int32_t l) { return block[std::size_t(l - 1)]; };
    constexpr CellStyle E = CellStyle::Empty, F2 = CellStyle::Fixed2, M1 = CellStyle::AtMost1;
    switch (c) {
        case 1:
        case 2:
            // Node names are text in every row, so the arrays per row are dropped and one style
            // covers the column.
            col.values.clear();
            col.styles.clear();
            col.style = CellStyle::Text;
            col.texts.resize(std::size_t(L));
            for (int32_t l = 1; l <= L; ++l)
                col.texts[std::size_t(l - 1)] =
                    CleanString(c == 1 ? LinkNode1Names(l) : LinkNode2Names(l), false);
            break;
        case 3:
            readBlock(1);
            FillByKind(col, M1, E, E, M1, fromBlock);
            break;
        case 4:
            FillByKind(col, M1, E, E, E, [](int32_t l) { return LinkLengths(l); });
            break;
        case 5:
            // A pump's relative speed as a switch; a valve's or hydrant's setting is a
            // number (a pressure, a flow ...), shown as the link table over the period does.
            if (!allPipes) readBlock(7);
            // A pipe's roughness comes from the network. `block` is touched only for other links,
            // so it may be empty when allPipes is true. A pump value of 0 shows the off text, 1
            // the on text, and 0.85 becomes the speed prefix with "0.85".
            for (int32_t l = 1; l <= L; ++l) {
                const int32_t kind = LinkKinds(l);
                const bool pipe = IsPipeKind(kind);
                col.styles[std::size_t(l - 1)] = kind == kLinkPump ? CellStyle::Switch : F2;
                col.values[std::size_t(l - 1)] = pipe ? LinkRoughness(l) : block[std::size_t(l - 1)];
            }
            break;
        case 6:
            FillByKind(col, F2, E, E, F2, [](int32_t l) { return LinkLocalLosses(l); });
            break;
        case 7:
            readBlock(2);
            FillByKind(col, F2, F2, F2, F2, fromBlock);
            break;
        case 8:
            // The same quantity reads differently by kind: 12.5 shows as "12.50" for a pipe or
            // valve and "12.50 kW" for a pump.
            readBlock(3);
            FillByKind(col, F2, CellStyle::Kilowatt, E, F2, fromBlock);
            break;
        case 9:
            readBlock(5);
            FillByKind(col, F2, E, E, E, fromBlock);
            break;
        case 10:
            readBlock(4);
            FillByKind(col, F2, F2, F2, F2, fromBlock);
            break;
        case 11:
        case 12: {
            // Pipes are first given a number style throughout. Coefficient returns 0 for a pipe
            // without a record, which would show as 0.00, so the loop below empties those cells
            // again.
            const VArray<ReactionRecord>& records = c == 11 ? WallReactions : BulkReactions;
            FillByKind(col, F2, E, E, E, [&](int32_t l) { return Coefficient(records, l); });
            // Links beyond the reaction records have none to show.
            for (int32_t l = 1; l <= L; ++l)
                if (!records.InRange(l)) col.styles[std::size_t(l - 1)] = E;
            break;
        }
        default:
            break;
    }
}

}  // namespace

void FillPipesAtTime(ResultTable& table, const TableBuild& build, int32_t mask) {
    EnsureQuantityLists();
    // The frame must come first: it sizes the table to the 12 columns this loop addresses. Hidden
    // columns stay in it, so column numbers keep their meaning in FillPipeColumn.
    const bool allPipes = StartPipeTable(table, build);
    for (int32_t c = 1; c <= 12; ++c) {
        TableColumn& col = table.Column(c);
        if (ColumnShown(mask, c))
            FillPipeColumn(col, c, build, allPipes);
        else
            col.hidden = true;
        SetProgressValue(c, 12, true);
    }
    SetProgressVisible(false, "");
}

// ---------------------------------------------------------------------------------------
// Over the period

void FillParameterForPeriod(ResultTable& table, const TableBuild& build, int32_t code) {
    // Undoes the coding of ParameterEntries: 8 is node quantity 8, 25 is link quantity 5.
    const bool nodes = code < 20;
    const int32_t q = nodes ? code : code - 20;
    const int32_t n = nodes ? NodeCount : LinkCount;
    const int32_t steps = StepCount(build);
    // The three extra columns hold the minimum, maximum and mean, in that order. With 5 steps they
    // are columns 6, 7 and 8.
    table.Reset(n, steps + 3);
    table.elementKind = nodes ? 1 : 2;
    table.headingWidth = 12;
    const CellStyle style = FixedStyle(ParameterDecimals(code));
    // Each column as wide as its heading at least: a heading wider than its column would
    // show only its middle ("imum va").
    for (int32_t c = 1; c <= steps; ++c) {
        TableColumn& col = table.Column(c);
        col.entry = StepTimeText(build.firstStep + c - 1);
        col.width = build.Width(col.entry) + 1;
    }
    for (int32_t k = 1; k <= 3; ++k) {
        TableColumn& col = table.Column(steps + k);
        col.entry = UnitOf(StatisticNames, k);
        col.width = build.Width(col.entry) + 1;
        col.backColor = kYellow;
    }
    for (int32_t i = 1; i <= n; ++i) {
        table.rowLabels[std::size_t(i - 1)] = CleanString(nodes ? NodeNames(i) : LinkNames(i), false);
        table.rowElements[std::size_t(i - 1)] = i;
    }
    // Labels and headings stand, but there is nothing to read. Leaving here also avoids dividing
    // by zero steps for the mean.
    if (steps == 0 || n == 0) {
        SetProgressVisible(false, "");
        return;
    }
    // The start values lie far outside the expected range, so the first step replaces them. The
    // sum is kept in double because adding many floats in float would lose digits.
    std::vector<float> minimum(std::size_t(n), 1E10f), maximum(std::size_t(n), -1E10f);
    std::vector<double> sum(std::size_t(n), 0.0);
    // One block of every element per step: each column is one step.
    for (int32_t c = 1; c <= steps; ++c) {
        TableColumn& col = table.Column(c);
        col.values.resize(std::size_t(n));
        // The block is read straight into the column's storage, without a copy in between.
        float* v = col.values.data();
        if (nodes)
            build.results.NodeStep(q, build.firstStep + c - 1, v);
        else
            build.results.LinkStep(q, build.firstStep + c - 1, v);
        col.style = style;
        for (std::size_t i = 0; i < std::size_t(n); ++i) {
            if (v[i] < minimum[i]) minimum[i] = v[i];
            if (v[i] > maximum[i]) maximum[i] = v[i];
            sum[i] += v[i];
        }
        SetProgressValue(c, steps, true);
    }
    TableColumn& lo = table.Column(steps + 1);
    TableColumn& hi = table.Column(steps + 2);
    TableColumn& mean = table.Column(steps + 3);
    // The arrays are handed over rather than copied and are not used after this. An element with
    // 2, 4 and 6 over three steps ends up with 2, 6 and a mean of 4.
    lo.values = std::move(minimum);
    hi.values = std::move(maximum);
    mean.values.resize(std::size_t(n));
    for (std::size_t i = 0; i < std::size_t(n); ++i) mean.values[i] = float(sum[i] / double(steps));
    lo.style = hi.style = mean.style = style;
    SetProgressVisible(false, "");
}

void FillNodeForPeriod(ResultTable& table, const TableBuild& build, int32_t node, int32_t mask) {
    EnsureQuantityLists();
    const int32_t C = std::max(0, int32_t(NodeVarList.size()) - 1);
    const int32_t steps = StepCount(build);
    table.Reset(steps, C);
    table.corner = Str(1093) + " " + TimeUnitHour;
    NodeHeadings(table);
    // The whole heading is measured here, unit included, while the table at one time step measures
    // the entry alone.
    for (int32_t c = 1; c <= C; ++c) table.Column(c).width = build.Width(table.Column(c).Heading()) + 1;
    double widest = 0;
    for (int32_t r = 1; r <= steps; ++r) {
        std::string& label = table.rowLabels[std::size_t(r - 1)];
        label = StepTimeText(build.firstStep + r - 1);
        // The row carries its step number, by which RelabelResultTable later matches rows.
        table.rowElements[std::size_t(r - 1)] = build.firstStep + r - 1;
        widest = std::max(widest, build.Width(label));
    }
    table.headingWidth = RoundHalfEvenValue(std::max(12.0, widest + 1));
    // An unknown node leaves headings and step labels without values, and no caption is set.
    if (node < 1 || node > NodeCount) return;
    const bool tank = NodeKinds(node) == kNodeTank;
    for (int32_t c = 1; c <= C; ++c) {
        TableColumn& col = table.Column(c);
        if (!ColumnShown(mask, c)) {
            col.hidden = true;
            continue;
        }
        // A reservoir's demand, percentage and threshold columns go below: nothing to read.
        if (tank && EmptyForTanks(c)) continue;
        // Sized first because NodeSeries writes to plain memory; with no steps it writes nothing.
        col.values.resize(std::size_t(steps));
        build.results.NodeSeries(node, c, build.firstStep, build.lastStep, col.values.data());
        col.style = CellStyle::Fixed2Blank;
        SetProgressValue(c, C, true);
    }
    // The list must hold the same columns as EmptyForTanks, and it runs from right to left. Each
    // deletion moves the columns right of it, so with 11 gone column 8 is still 8, whereas
    // removing 1 first would turn 2 into 1.
    if (tank)
        for (int32_t c : {11, 8, 6, 5, 4, 3, 2, 1}) table.DeleteColumn(c);
    table.caption = CleanString(NodeNames(node), false) + " " + Str(1754);
    SetProgressVisible(false, "");
}

void FillLinkForPeriod(ResultTable& table, const TableBuild& build, int32_t link, int32_t mask) {
    EnsureQuantityLists();
    const int32_t steps = StepCount(build);
    table.Reset(steps, 12);
    SetSwitchTexts(table);
    table.corner = Str(1093) + " " + TimeUnitHour;
    table.headingWidth = 12;
    SetLinkHeadings(table, build);
    // An unknown link leaves only the frame and its headings; the rows get neither labels nor
    // values.
    if (link < 1 || link > LinkCount) return;
    const int32_t kind = LinkKinds(link);
    const bool pipe = IsPipeKind(kind), pump = kind == kLinkPump, hydrant = kind == kLinkHydrant,
               valve = IsValveKind(kind);
    // These headings replace the general ones, so this has to follow SetLinkHeadings. They stand
    // alone, without the unit.
    if (pump) {
        for (int32_t c : {5, 8}) {
            table.Column(c).entry = Str(c == 5 ? 1796 : 1088);
            table.Column(c).withUnit = false;
        }
    } else if (valve) {
        table.Column(5).entry = Str(1797);
        table.Column(5).withUnit = false;
    }
    for (int32_t r = 1; r <= steps; ++r) {
        table.rowLabels[std::size_t(r - 1)] = StepTimeText(build.firstStep + r - 1);
        table.rowElements[std::size_t(r - 1)] = build.firstStep + r - 1;
    }
    // The columns that do not apply to the link's kind, removed once filled.
    std::vector<int32_t> removed;
    // Listed from right to left, as DeleteColumn shifts what lies to the right. A pump keeps
    // columns 1, 2, 5, 7, 8 and 10; a valve keeps 3 and 6 as well. A hydrant loses none: its
    // unsuitable columns stay, with empty cells.
    if (pump) removed = {12, 11, 9, 6, 4, 3};
    if (valve) removed = {12, 11, 9, 4};
    const std::size_t S = std::size_t(steps);
    for (int32_t c = 1; c <= 12; ++c) {
        TableColumn& col = table.Column(c);
        if (!ColumnShown(mask, c)) {
            col.hidden = true;
            continue;
        }
        if (std::find(removed.begin(), removed.end(), c) != removed.end()) continue;
        // For quantities that change over the period: one read brings the link's values for all
        // steps.
        auto series = [&](int32_t q, CellStyle style) {
            col.values.resize(S);
            if (S > 0) build.results.LinkSeries(link, q, build.firstStep, build.lastStep, col.values.data());
            col.style = style;
        };
        // For properties of the link that stay the same over the period: the value is repeated in
        // every row.
        auto constant = [&](float value, CellStyle style) {
            col.style = style;
            col.values.assign(S, value);
        };
        switch (c) {
            case 1:
            case 2:
                col.style = CellStyle::Text;
                col.texts.assign(S, CleanString(c == 1 ? LinkNode1Names(link) : LinkNode2Names(link), false));
                break;
            case 3:
                // Skipping the call leaves the column with its Empty style and no values, which
                // shows blank cells.
                if (!hydrant) series(1, CellStyle::AtMost1);
                break;
            case 4:
                if (pipe) constant(LinkLengths(link), CellStyle::AtMost1);
                break;
            case 5:
                if (pipe)
                    constant(LinkRoughness(link), CellStyle::Fixed2);
                else
                    series(7, pump ? CellStyle::Switch : CellStyle::Fixed2);
                break;
            case 6:
                if (!hydrant) constant(LinkLocalLosses(link), CellStyle::Fixed2);
                break;
            case 7:
                series(2, CellStyle::Fixed2);
                break;
            case 8:
                if (!hydrant) series(3, pump ? CellStyle::Kilowatt : CellStyle::Fixed2);
                break;
            case 9:
                if (!hydrant) series(5, CellStyle::Fixed2);
                break;
            case 10:
                series(4, CellStyle::Fixed2);
                break;
            case 11:
                // Tested here because Coefficient would return 0 for a missing record and fill the
                // column with 0.00.
                if (pipe && WallReactions.InRange(link))
                    constant(Coefficient(WallReactions, link), CellStyle::Fixed2);
                break;
            case 12:
                if (pipe && BulkReactions.InRange(link))
                    constant(Coefficient(BulkReactions, link), CellStyle::Fixed2);
                break;
            default:
                break;
        }
        SetProgressValue(c, 12, true);
    }
    // Deleted only now because the loop above addresses columns by their fixed numbers 1 to 12.
    for (int32_t c : removed) table.DeleteColumn(c);
    table.caption = CleanString(LinkNames(link), false) + " " + Str(1754);
    SetProgressVisible(false, "");
}

// ---------------------------------------------------------------------------------------
// The frame

void FitColumnsToCells(ResultTable& table, const std::function<double(const std::string&)>& textWidth) {
    // Without a measuring function a text counts as wide as its number of bytes.
    auto width = [&](const std::string& text) { return textWidth ? textWidth(text) : double(text.size()); };
    double labels = width(table.corner);
    for (const std::string& label : table.rowLabels) labels = std::max(labels, width(label));
    table.headingWidth = std::max(table.headingWidth, labels + 1);
    // Switch has to stay the last style: one added after it would index past the arrays below.
    constexpr int kStyles = int(CellStyle::Switch) + 1;
    for (TableColumn& col : table.columns) {
        if (col.hidden) continue;
        double widest = 0;
        for (const std::string& text : col.texts) widest = std::max(widest, width(text));
        // The widest number of each style is that of its lowest or its highest value.
        float lowest[kStyles], highest[kStyles];
        // The lowest and highest entries of a style hold no value until its flag is set, so they
        // are read only behind it.
        bool seen[kStyles] = {};
        const std::size_t rows = std::min(col.values.size(), table.rowLabels.size());
        // One pass finds the extremes, so at most two numbers per style are formatted instead of
        // one per row. Both are needed: with two decimals -123.45 takes more room than 99.00,
        // though it is the lower value.
        for (std::size_t i = 0; i < rows; ++i) {
            const int s = int(col.StyleAt(int32_t(i)));
            const float v = col.values[i];
            if (!seen[s]) {
                seen[s] = true;
                lowest[s] = highest[s] = v;
            } else {
                lowest[s] = std::min(lowest[s], v);
                highest[s] = std::max(highest[s], v);
            }
        }
        for (int s = 0; s < kStyles; ++s)
            if (seen[s])
                for (float v : {lowest[s], highest[s]})
                    widest = std::max(widest, width(table.FormatCell(CellStyle(s), v)));
        // A switch shows words as well as numbers.
        if (seen[int(CellStyle::Switch)])
            widest = std::max({widest, width(table.offText), width(table.onText)});
        // Columns only grow, so the width a filler set for the heading is a lower limit.
        col.width = std::max(col.width, widest + 1);
    }
}

namespace {

// Tables of nodes take the node mask and tables of links the link mask; the table of one parameter
// takes none. A kind not listed leaves the table as it was.
void FillRequested(ResultTable& table, TableResults& results, const TableRequest& request) {
    TableBuild build{results, request.firstStep, request.lastStep, request.step, request.textWidth};
    switch (request.kind) {
        case kNodesAtTime:
            FillNodesAtTime(table, build, request.nodeMask);
            break;
        case kPipesAtTime:
            FillPipesAtTime(table, build, request.linkMask);
            break;
        case kParameterForPeriod:
            FillParameterForPeriod(table, build, request.parameter);
            break;
        case kNodeForPeriod:
            FillNodeForPeriod(table, build, request.node, request.nodeMask);
            break;
        case kLinkForPeriod:
            FillLinkForPeriod(table, build, request.link, request.linkMask);
            break;
        default:
            break;
    }
}

// Results that read nothing: every value 0.
class NoTableResults : public TableResults {
public:
    void NodeStep(int32_t, int32_t, float* values) override {
        // The fillers pass room for one value per node or link, or one per step in the series
        // calls, and exactly that much is set to 0.
        std::fill_n(values, std::max(0, NodeCount), 0.0f);
    }
    void LinkStep(int32_t, int32_t, float* values) override {
        std::fill_n(values, std::max(0, LinkCount), 0.0f);
    }
    void NodeSeries(int32_t, int32_t, int32_t first, int32_t last, float* values) override {
        std::fill_n(values, std::max(0, last - first + 1), 0.0f);
    }
    void LinkSeries(int32_t, int32_t, int32_t first, int32_t last, float* values) override {
        std::fill_n(values, std::max(0, last - first + 1), 0.0f);
    }
};

}  // namespace

bool RelabelResultTable(ResultTable& table, const TableRequest& request, const ResultTable& shown) {
    // Filling from zeros gives the table fresh labels, headings and captions at its proper size
    // without touching a file. The real numbers are taken from `shown` further down.
    NoTableResults none;
    FillRequested(table, none, request);
    // A filter left the rows it kept, in their order.
    std::vector<uint8_t> keep(table.rowElements.size(), 0);
    // `next` moves on only at a match, so one pass is enough when both lists have the same order.
    // With rows 1 to 5 and shown rows 2 and 4, `keep` becomes 0, 1, 0, 1, 0.
    std::size_t next = 0;
    for (std::size_t r = 0; r < table.rowElements.size() && next < shown.rowElements.size(); ++r)
        if (table.rowElements[r] == shown.rowElements[next]) {
            keep[r] = 1;
            ++next;
        }
    table.KeepRows(keep);
    // A shown row that was not found, or another number of columns, means the tables do not
    // correspond. On false `table` has already been refilled with zeros, so the caller must not
    // display it.
    if (table.rowElements != shown.rowElements || table.Cols() != shown.Cols()) return false;
    // All columns are compared before the first is copied, so a refusal never leaves a mixture of
    // real numbers and zeros.
    for (int32_t c = 1; c <= table.Cols(); ++c)
        if (table.Column(c).values.size() != shown.Column(c).values.size()) return false;
    for (int32_t c = 1; c <= table.Cols(); ++c) table.Column(c).values = shown.Column(c).values;
    // Has to follow the copying: widths measured on the zeros would be too narrow for the real
    // numbers.
    FitColumnsToCells(table, request.textWidth);
    return true;
}

TableBuilt BuildResultTable(ResultTable& table, const TableRequest& request, const std::string& path) {
    // A missing file gets its own message and result, and the table is left untouched.
    if (!FileExists(path)) {
        SetProgressVisible(false, "");
        MsgBox(Str(1144) + ": " + path, vbExclamation, DisplayName());
        return TableBuilt::Missing;
    }
    try {
        // Constructed inside the try so that a failure to open is reported like a failure to read.
        // The object is destroyed before either handler runs.
        FileTableResults results(path);
        FillRequested(table, results, request);
        FitColumnsToCells(table, request.textWidth);
        return TableBuilt::Built;
    } catch (const ResultsFileChanged& e) {
        // The fillers hide the progress display at their end, which an exception skips, so each
        // handler has to do it.
        SetProgressVisible(false, "");
        TellResultsFileChanged(e.what(), true);
        return TableBuilt::Changed;
    } catch (const std::exception& e) {
        // The table may be partly filled at this point; the columns are fitted to what it holds
        // before the error is shown.
        FitColumnsToCells(table, request.textWidth);
        SetProgressVisible(false, "");
        const int32_t number = ErrorNumberOf(e);
        ShowErrorMessage(number, vbCritical, path, ErrorDescription(number) + ": " + path);
        return TableBuilt::Failed;
    }
}

}  // namespace pelmo
