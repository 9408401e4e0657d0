#pragma once
// The five tables of the result table window, built without a window: all nodes or all links
// at one time step, one quantity of every element over the period, and every quantity of
// one node or one link over the period. Each builder fills a ResultTable from the network
// arrays and what it reads through TableResults, so that a test can count the reads.
//
// Columns whose bit is clear in the column mask are hidden and nothing is read for them.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "calc/results_stream.h"
#include "platform/varray.h"
#include "tables/result_table.h"

namespace pelmo {

// ---------------------------------------------------------------------------------------
// Column masks

// Bit c - 1 set: column c of the node tables (at a time step and over the period) or of the
// link tables is shown. Shared by every table window; read from pelmo.cfg when a window
// loads, written by the column options.
extern int32_t TableNodeColumns, TableLinkColumns;
inline constexpr int32_t kDefaultNodeColumns = 16383;  // all 14 node columns
inline constexpr int32_t kDefaultLinkColumns = 2047;   // link columns 1 to 11

// Whether column col (from 1) shows under the mask: its bit is set and its bit value does not
// exceed the mask, so that a negative mask shows nothing.
bool ColumnShown(int32_t mask, int32_t col);
// A mask as pelmo.cfg holds it: the text's leading number rounded to a whole number
// ("2047abc" gives 2047); the default when the text holds no number or one beyond a Long,
// which is told (naming the key `where`) when one is given.
struct SettingKey;
int32_t MaskFromText(const std::string& text, int32_t defaultMask, const SettingKey* where = nullptr);
// Reads both masks from "Table settings" of pelmo.cfg.
void ReadTableColumnMasks();
// Writes both masks as decimal text; "" when both are kept, else the settings file named with
// why it could not be written (SettingsWriteFailure).
std::string SaveTableColumnMasks();

// ---------------------------------------------------------------------------------------
// Reading the results

class TableResults {
public:
    virtual ~TableResults() = default;
    // Quantity q of every node (link) at one step into values[0 .. count - 1].
    virtual void NodeStep(int32_t quantity, int32_t step, float* values) = 0;
    virtual void LinkStep(int32_t quantity, int32_t step, float* values) = 0;
    // Quantity q of one node (link) for the steps first .. last into values[0 ..].
    virtual void NodeSeries(int32_t node, int32_t quantity, int32_t first, int32_t last, float* values) = 0;
    virtual void LinkSeries(int32_t link, int32_t quantity, int32_t first, int32_t last, float* values) = 0;
};

// The results file, opened once for one table (a missing or unreadable file throws
// RunTimeError from the constructor).
class FileTableResults : public TableResults {
public:
    explicit FileTableResults(const std::string& path) : file_(path) {}
    void NodeStep(int32_t quantity, int32_t step, float* values) override;
    void LinkStep(int32_t quantity, int32_t step, float* values) override;
    void NodeSeries(int32_t node, int32_t quantity, int32_t first, int32_t last, float* values) override;
    void LinkSeries(int32_t link, int32_t quantity, int32_t first, int32_t last, float* values) override;

private:
    ResultsStream file_;
    VArray<float> buffer_;
};

// ---------------------------------------------------------------------------------------
// Builders

struct TableBuild {
    TableBuild(TableResults& source, int32_t first, int32_t last, int32_t current,
               std::function<double(const std::string&)> width = {})
        : results(source), firstStep(first), lastStep(last), step(current), textWidth(std::move(width)) {}
    TableResults& results;
    int32_t firstStep = 0, lastStep = 0;  // the time bar's range
    int32_t step = 0;                     // the step of the tables at a time step
    // The width of a text in characters of the window's font; unset, its length.
    std::function<double(const std::string&)> textWidth;
    double Width(const std::string& text) const { return textWidth ? textWidth(text) : double(text.size()); }
};

// Table kinds (TableKind) and the positions of the table-type list that choose them.
enum : int32_t {
    kNodesAtTime = 0,
    kPipesAtTime = 1,
    kNodeForPeriod = 2,
    kLinkForPeriod = 3,
    kParameterForPeriod = 4,
};
// The table kind of a position of the table-type list (-1 for another position).
int32_t TableKindOfPosition(int32_t position);

// Node quantity c (1 .. 13, 14 with water quality) of every node at build.step.
void FillNodesAtTime(ResultTable& table, const TableBuild& build, int32_t mask);
// The twelve link columns of every link at build.step.
void FillPipesAtTime(ResultTable& table, const TableBuild& build, int32_t mask);
// One quantity of every element over the steps, with each row's minimum, maximum and
// average: code 1 .. 14 a node quantity, 22 .. 25 link quantity code - 20.
void FillParameterForPeriod(ResultTable& table, const TableBuild& build, int32_t code);
// Every node quantity of one node over the steps; node 0: headings and times only.
void FillNodeForPeriod(ResultTable& table, const TableBuild& build, int32_t node, int32_t mask);
// Every link column of one link over the steps; link 0: headings only.
void FillLinkForPeriod(ResultTable& table, const TableBuild& build, int32_t link, int32_t mask);

// What a table window asks for: the kind, the steps, the element or quantity, the masks.
struct TableRequest {
    int32_t kind = kNodesAtTime;
    int32_t firstStep = 0, lastStep = 0;  // the time bar's range
    int32_t step = 0;                     // the current step
    int32_t parameter = 0;                // item data of the chosen quantity
    int32_t node = 0, link = 0;           // the current node and link
    int32_t nodeMask = kDefaultNodeColumns, linkMask = kDefaultLinkColumns;
    std::function<double(const std::string&)> textWidth;
};
enum class TableBuilt {
    Built,    // the table is complete
    Missing,  // the results file does not exist (told); the table is as it was
    Changed,  // the file is no longer the one the results were read from (told); as it was
    Failed,   // reading failed (told with the path); the table holds what was written
};
// Widens the heading column to its widest label and each shown column to its widest cell
// (a pump's power, a long node name), so that nothing the table shows is cut.
void FitColumnsToCells(ResultTable& table, const std::function<double(const std::string&)>& textWidth);

// Builds the table of the request from the results file at `path` (opened once for the
// table): a missing file is told with "Hydraulic output file does not exist." and the path,
// a file changed since the results were read with what changed, a failure while reading with
// the common error message and the path. The columns are fitted to their cells.
TableBuilt BuildResultTable(ResultTable& table, const TableRequest& request, const std::string& path);
// The table `shown`, built by `request`, with its texts (headings, captions, row labels) as
// the language now chosen gives them and the values it shows: the results file is not read.
// False when the request no longer builds a table of its shape (table is then no use).
bool RelabelResultTable(ResultTable& table, const TableRequest& request, const ResultTable& shown);

// The map window's quantity lists (map/map_logic.h), made when nobody has made them yet.
void EnsureQuantityLists();

// Decimals of a quantity of the single-parameter table.
int32_t ParameterDecimals(int32_t code);
// The row label of a node ("Tank" and its name for a reservoir or tank) and of a link (its
// kind's name before a pump's, hydrant's or valve's name).
std::string NodeRowLabel(int32_t node);
std::string LinkRowLabel(int32_t link);

// The entries of the quantity list: text and item data (1 .. 14, then 22 .. 25).
std::vector<std::pair<std::string, int32_t>> ParameterEntries();

}  // namespace pelmo
