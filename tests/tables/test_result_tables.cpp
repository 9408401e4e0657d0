// The five tables of the result table window on a results file with every kind of element:
// golden grids at a time step, the column masks and what they leave unread, the tables
// over the period, and the messages of a missing or damaged results file.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "calc/results_fixture.h"
#include "calc/results_readers.h"
#include "model/local_cfg.h"
#include "platform/fs.h"
#include "tables/result_tables.h"
#include "tables_test_util.h"

namespace pelmo::test {
namespace {

using ResultTablesTest = TablesTest;

// The text with a decimal comma in place of each point between digits.
std::string Comma(std::string text) {
    for (std::size_t i = 1; i + 1 < text.size(); ++i)
        if (text[i] == '.' && std::isdigit((unsigned char)text[i - 1]) &&
            std::isdigit((unsigned char)text[i + 1]))
            text[i] = ',';
    return text;
}

TEST_F(ResultTablesTest, NodesAndLinksAtATimeStepGolden) {
    for (bool comma : {false, true}) {
        SCOPED_TRACE(comma ? "comma" : "point");
        ScopedRegional regional(comma ? CommaSymbols() : PointSymbols());
        FileTableResults file(Path());
        ResultTable nodes;
        FillNodesAtTime(nodes, TableBuild{file, 0, 2, 1}, kDefaultNodeColumns);
        const std::string expected =
            "Name|Demand Cat. 1 m3/hr|Demand Cat. 2 m3/hr|Demand Cat. 3 m3/hr|Demand Cat. 4 m3/hr|"
            "Demand Cat. 5 m3/hr|Demand Entered m3/hr|Calculated Cons. m3/hr|% Supplied |Balance Error m3/hr|"
            "Ground Level m head|Pressure Threshold m head|Head +GL m head|Head +MSL m head\n"
            "J1|101.01|102.01|103.01|104.01|105.01|106.01|107.01|108.01|109.01|110.01|111.01|112.01|113.01\n"
            "J2|101.02|102.02|103.02|104.02|105.02|106.02|107.02|108.02|109.02|110.02|111.02|112.02|113.02\n"
            "Tank T1|||||||107.03||109.03|110.03||112.03|113.03\n";
        EXPECT_EQ(Grid(nodes), comma ? Comma(expected) : expected);
        EXPECT_EQ(nodes.caption, "Nodes at time 00:00 hr");
        EXPECT_EQ(nodes.Cols(), 13);

        ResultTable links;
        FillPipesAtTime(links, TableBuild{file, 0, 2, 2}, 4095);
        const std::string golden =
            "Name|Start node |End node |Diameter mm|Length m|k value mm|Local losses |Flow rate m3/hr|"
            "Velocity m/s|Hydraulic gradient m head/km|Head loss m head|Wall r.c. m/day|Bulk r.c. per day\n"
            "P1|J1|J2|211.3|500|0.10|0.50|221.25|231.25|251.25|241.25|-0.10|-0.50\n"
            "CV1|J2|J1|212.3|250|0.20|1.00|222.25|232.25|252.25|242.25|-0.20|-0.60\n"
            "CP1|J1|J2|213.3|125.3|0.30|1.50|223.25|233.25|253.25|243.25|-0.30|-0.70\n"
            "Pump PU1|T1|J1|||n=0.85||224.25|234.25 kW||244.25||\n"
            "Hydrant H1|J2|J1|||275.25||225.25|||245.25||\n"
            "PRV V1|J1|J2|216.3||276.25|2.00|226.25|236.25||246.25||\n";
        EXPECT_EQ(Grid(links), comma ? Comma(golden) : golden);
        EXPECT_EQ(links.caption, "Pipes at time 00:00 hr");
    }
}

TEST_F(ResultTablesTest, APumpsSpeedShowsOffOnOrItsFactor) {
    CountingResults results;
    for (int32_t step : {0, 1, 2}) {
        ResultTable links;
        FillPipesAtTime(links, TableBuild{results, 0, 2, step}, kDefaultLinkColumns);
        EXPECT_EQ(links.Text(5, 4), (std::array<std::string, 3>{"OFF", "ON", "n=0.85"}[std::size_t(step)]));
    }
    LanguageOffset = 0;
    ResultTable links;
    FillPipesAtTime(links, TableBuild{results, 0, 2, 1}, kDefaultLinkColumns);
    EXPECT_EQ(links.Text(5, 4), "AAN");
    EXPECT_EQ(links.Text(0, 4), "Pomp PU1");
}

// Which columns show and which quantities are read for a column mask: a hidden column is
// never read.
TEST_F(ResultTablesTest, ColumnMasksHideColumnsAndLeaveThemUnread) {
    struct Case {
        int32_t mask;
        std::vector<int32_t> nodeReads;  // node quantities read, in order
        std::vector<int32_t> linkReads;  // link blocks read
        int32_t nodeShown, linkShown;
    } cases[] = {
        {16383, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, {1, 7, 2, 3, 5, 4}, 13, 12},
        {2047, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {1, 7, 2, 3, 5, 4}, 11, 11},
        {0, {}, {}, 0, 0},
        {-1, {}, {}, 0, 0},
        {64, {7}, {2}, 1, 1},
        {(1 << 12) | 1, {1, 13}, {}, 2, 1},
        {16, {5}, {7}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        CountingResults nodeReads, linkReads;
        ResultTable nodes, links;
        FillNodesAtTime(nodes, TableBuild{nodeReads, 0, 2, 1}, c.mask);
        FillPipesAtTime(links, TableBuild{linkReads, 0, 2, 1}, c.mask);
        EXPECT_EQ(nodeReads.Quantities(), c.nodeReads);
        EXPECT_EQ(linkReads.Quantities(), c.linkReads);
        int32_t nodeShown = 0, linkShown = 0;
        for (const TableColumn& col : nodes.columns) nodeShown += !col.hidden;
        for (const TableColumn& col : links.columns) linkShown += !col.hidden;
        EXPECT_EQ(nodeShown, c.nodeShown);
        EXPECT_EQ(linkShown, c.linkShown);
        EXPECT_EQ(nodes.Cols(), 13);
        EXPECT_EQ(links.Cols(), 12);
        // Every column hidden: the row labels still stand.
        EXPECT_EQ(nodes.Text(0, 3), "Tank T1");
    }
}

TEST_F(ResultTablesTest, MasksAreReadAsTheirLeadingNumber) {
    struct Case {
        std::string text;
        int32_t mask;
    } cases[] = {
        {"16383", 16383}, {"2047abc", 2047}, {" 12", 12}, {"abc", 0},          {"", 0},
        {"-1", -1},       {"1e3", 1000},     {"7.5", 8},  {"99999999999", 77},
    };
    for (const Case& c : cases) EXPECT_EQ(MaskFromText(c.text, 77), c.mask) << c.text;
    // Missing keys give the defaults; the dialog's OK writes both.
    ReadTableColumnMasks();
    EXPECT_EQ(TableNodeColumns, 16383);
    EXPECT_EQ(TableLinkColumns, 2047);
    TableNodeColumns = 5;
    TableLinkColumns = -3;
    ASSERT_EQ(SaveTableColumnMasks(), "");
    EXPECT_EQ(ReadLocalCfg("Table settings", "ShowNodeColumns", "", "pelmo.cfg"), "5");
    EXPECT_EQ(ReadLocalCfg("Table settings", "ShowLinkColumns", "", "pelmo.cfg"), "-3");
    TableNodeColumns = TableLinkColumns = 0;
    ReadTableColumnMasks();
    EXPECT_EQ(TableNodeColumns, 5);
    EXPECT_EQ(TableLinkColumns, -3);
}

TEST_F(ResultTablesTest, AWaterQualityAnalysisAddsItsColumn) {
    struct Case {
        int32_t qualflag;
        std::string chemical, heading;
    } cases[] = {
        {0, "", ""},
        {1, "CHLORINE", "CHLORINE mg/l"},
        {2, "", "Age mg/l"},
        {3, "", "Trace J2 %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.qualflag);
        AppObject().Settings().Qualflag = c.qualflag;
        ChemicalName = c.chemical;
        TraceNodeIndex = 2;
        SetUnitLabels();
        SetTxtParams();
        CountingResults results;
        ResultTable nodes, period;
        FillNodesAtTime(nodes, TableBuild{results, 0, 2, 0}, kDefaultNodeColumns);
        FillNodeForPeriod(period, TableBuild{results, 0, 2, 0}, 3, kDefaultNodeColumns);
        EXPECT_EQ(nodes.Cols(), c.qualflag ? 14 : 13);
        // A reservoir keeps its consumption, balance error, level, heads and quality.
        EXPECT_EQ(period.Cols(), c.qualflag ? 6 : 5);
        if (c.qualflag) {
            EXPECT_EQ(nodes.Text(14, 0), c.heading);
            EXPECT_EQ(nodes.Text(14, 3), "14.03");
        }
        // The quantity list has a 14th entry either way; without an analysis it is empty.
        const auto entries = ParameterEntries();
        ASSERT_EQ(entries.size(), 18u);
        EXPECT_EQ(entries[13].second, 14);
        EXPECT_EQ(entries[13].first.empty(), c.qualflag == 0);
        EXPECT_EQ(entries[14], std::make_pair(std::string("Flow rate"), 22));
        EXPECT_EQ(entries[17], std::make_pair(std::string("Hydraulic Gradient"), 25));
    }
}

TEST_F(ResultTablesTest, SingleParameterForThePeriod) {
    struct Case {
        int32_t code;
        std::string j1Step2;  // element 1 at step 2
        std::string minimum, maximum, average;
    } cases[] = {
        {1, "201.010", "1.010", "201.010", "101.010"}, {7, "207.010", "7.010", "207.010", "107.010"},
        {8, "208.0", "8.0", "208.0", "108.0"},         {9, "209.010", "9.010", "209.010", "109.010"},
        {13, "213.01", "13.01", "213.01", "113.01"},   {22, "221.25", "21.25", "221.25", "121.25"},
        {24, "241.25", "41.25", "241.25", "141.25"},   {25, "251.250", "51.250", "251.250", "151.250"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CountingResults results;
        ResultTable t;
        FillParameterForPeriod(t, TableBuild{results, 0, 2, 1}, c.code);
        ASSERT_EQ(t.Cols(), 6);
        EXPECT_EQ(t.Rows(), c.code < 20 ? 3 : 6);
        EXPECT_EQ(t.elementKind, c.code < 20 ? 1 : 2);
        EXPECT_EQ(t.Text(3, 1), c.j1Step2);
        EXPECT_EQ(t.Text(4, 1), c.minimum);
        EXPECT_EQ(t.Text(5, 1), c.maximum);
        EXPECT_EQ(t.Text(6, 1), c.average);
        // One block of every element per step, nothing else.
        EXPECT_EQ(results.reads.size(), 3u);
    }
    CountingResults results;
    ResultTable t;
    FillParameterForPeriod(t, TableBuild{results, 0, 2, 1}, 23);
    EXPECT_EQ(Grid(t),
              "|00:00|01:00|02:00|minimum value|maximum value|average value\n"
              "P1|31.25|131.25|231.25|31.25|231.25|131.25\n"
              "CV1|32.25|132.25|232.25|32.25|232.25|132.25\n"
              "CP1|33.25|133.25|233.25|33.25|233.25|133.25\n"
              "PU1|34.25|134.25|234.25|34.25|234.25|134.25\n"
              "H1|35.25|135.25|235.25|35.25|235.25|135.25\n"
              "V1|36.25|136.25|236.25|36.25|236.25|136.25\n");
    for (int32_t c = 1; c <= 6; ++c) EXPECT_EQ(t.Column(c).backColor, c > 3 ? 0x00FFFF : -1) << c;

    // A single step: one value column and three equal statistics.
    ResultTable one;
    FillParameterForPeriod(one, TableBuild{results, 0, 0, 0}, 13);
    EXPECT_EQ(Grid(one),
              "|00:00|minimum value|maximum value|average value\n"
              "J1|13.01|13.01|13.01|13.01\nJ2|13.02|13.02|13.02|13.02\nT1|13.03|13.03|13.03|13.03\n");
}

// Each column of the table over the period is at least as wide as its heading: the times
// and, wider than their numbers, the three statistics.
TEST_F(ResultTablesTest, ThePeriodTablesColumnsHoldTheirHeadings) {
    CountingResults results;
    ResultTable t;
    FillParameterForPeriod(t, TableBuild{results, 0, 2, 1}, 23);
    FitColumnsToCells(t, {});
    for (int32_t c = 1; c <= t.Cols(); ++c)
        EXPECT_GE(t.Column(c).width, double(t.Column(c).Heading().size()) + 1) << t.Column(c).Heading();
    EXPECT_EQ(t.Column(4).width, double(std::string("minimum value").size()) + 1);
}

// A table shown again in another language without reading the results: the headings,
// caption and row labels in the new words, the values and the rows a filter kept as shown;
// a request that builds another shape is no relabelling.
TEST_F(ResultTablesTest, ARelabelledTableKeepsItsValuesAndRowsAndReadsNothing) {
    CountingResults results;
    TableRequest request;
    request.kind = kNodesAtTime;
    request.lastStep = 2;
    request.step = 1;
    ResultTable shown;
    FillNodesAtTime(shown, TableBuild{results, 0, 2, 1}, kDefaultNodeColumns);
    for (float& v : shown.Column(12).values) v += 1000;  // values the file does not hold
    shown.KeepRows({1, 0, 1});                           // J1 and the tank
    results.reads.clear();
    LanguageOffset = 0;
    SetTimeUnitNames();
    SetUnitLabels();
    SetTxtParams();
    ResultTable again;
    ASSERT_TRUE(RelabelResultTable(again, request, shown));
    EXPECT_TRUE(results.reads.empty());
    EXPECT_EQ(again.caption, "Knooppunten op tijdstip 00:00 uur");
    EXPECT_EQ(again.Text(12, 0), "Stijgh. +MV mwk");
    EXPECT_EQ(again.Text(0, 2), "Reservoir T1");
    EXPECT_EQ(again.rowElements, shown.rowElements);
    for (int32_t c = 1; c <= shown.Cols(); ++c)
        EXPECT_EQ(again.Column(c).values, shown.Column(c).values) << c;
    EXPECT_EQ(again.Text(12, 1), "1112.01");

    request.kind = kPipesAtTime;
    ResultTable other;
    EXPECT_FALSE(RelabelResultTable(other, request, shown));
}

TEST_F(ResultTablesTest, NodeDataForThePeriod) {
    CountingResults results;
    ResultTable junction;
    FillNodeForPeriod(junction, TableBuild{results, 0, 2, 1}, 2, (1 << 6) | (1 << 12) | (1 << 7));
    EXPECT_EQ(Grid(junction),
              "Time hr|Calculated Cons. m3/hr|% Supplied |Head +MSL m head\n"
              "00:00|7.02 |8.02 |13.02 \n"
              "01:00|107.02 |108.02 |113.02 \n"
              "02:00|207.02 |208.02 |213.02 \n");
    EXPECT_EQ(junction.Cols(), 13);
    EXPECT_EQ(junction.caption, "J2 table");
    EXPECT_EQ(junction.headingWidth, 12);
    EXPECT_EQ(results.Quantities(), (std::vector<int32_t>{7, 8, 13}));

    // A reservoir: its demand, percentage and threshold columns go, read or not.
    results.reads.clear();
    ResultTable tank;
    FillNodeForPeriod(tank, TableBuild{results, 0, 2, 1}, 3, kDefaultNodeColumns);
    EXPECT_EQ(Grid(tank),
              "Time hr|Calculated Cons. m3/hr|Balance Error m3/hr|Ground Level m head|Head +GL m head|Head "
              "+MSL m head\n"
              "00:00|7.03 |9.03 |10.03 |12.03 |13.03 \n"
              "01:00|107.03 |109.03 |110.03 |112.03 |113.03 \n"
              "02:00|207.03 |209.03 |210.03 |212.03 |213.03 \n");
    EXPECT_EQ(results.Quantities(), (std::vector<int32_t>{7, 9, 10, 12, 13}));
    EXPECT_EQ(tank.caption, "T1 table");

    // No current node: headings and times, nothing read.
    results.reads.clear();
    ResultTable none;
    FillNodeForPeriod(none, TableBuild{results, 0, 2, 1}, 0, kDefaultNodeColumns);
    EXPECT_TRUE(results.reads.empty());
    EXPECT_EQ(none.Text(0, 3), "02:00");
    EXPECT_EQ(none.Text(7, 0), "Calculated Cons. m3/hr");
    EXPECT_EQ(none.Text(7, 1), "");
    EXPECT_EQ(none.caption, "");

    // More than 99 hours: three-digit hours, the heading column still 12 wide.
    TimeStepLength = 50;
    ResultTable long_;
    FillNodeForPeriod(long_, TableBuild{results, 0, 2, 1}, 1, 1);
    EXPECT_EQ(long_.Text(0, 3), "100:00");
    EXPECT_EQ(long_.headingWidth, 12);
}

TEST_F(ResultTablesTest, LinkDataForThePeriodByKind) {
    struct Case {
        int32_t link;
        std::string headings;
        std::string step2;
        std::vector<int32_t> reads;
    } cases[] = {
        {1,
         "Time hr|Start node |End node |Diameter mm|Length m|k value mm|Local losses |Flow rate "
         "m3/hr|Velocity m/s|"
         "Hydraulic gradient m head/km|Head loss m head|Wall r.c. m/day",
         "02:00|J1|J2|211.3|500|0.10|0.50|221.25|231.25|251.25|241.25|-0.10",
         {1, 2, 3, 5, 4}},
        {3,
         "Time hr|Start node |End node |Diameter mm|Length m|k value mm|Local losses |Flow rate "
         "m3/hr|Velocity m/s|"
         "Hydraulic gradient m head/km|Head loss m head|Wall r.c. m/day",
         "02:00|J1|J2|213.3|125.3|0.30|1.50|223.25|233.25|253.25|243.25|-0.30",
         {1, 2, 3, 5, 4}},
        {4,
         "Time hr|Start node |End node |Speed|Flow rate m3/hr|Power|Head loss m head",
         "02:00|T1|J1|n=0.85|224.25|234.25 kW|244.25",
         {7, 2, 3, 4}},
        {5,
         "Time hr|Start node |End node |Diameter mm|Length m|k value mm|Local losses |Flow rate "
         "m3/hr|Velocity m/s|"
         "Hydraulic gradient m head/km|Head loss m head|Wall r.c. m/day",
         "02:00|J2|J1|||275.25||225.25|||245.25|",
         {7, 2, 4}},
        {6,
         "Time hr|Start node |End node |Diameter mm|Setting|Local losses |Flow rate m3/hr|Velocity m/s|Head "
         "loss m head",
         "02:00|J1|J2|216.3|276.25|2.00|226.25|236.25|246.25",
         {1, 7, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        CountingResults results;
        ResultTable t;
        FillLinkForPeriod(t, TableBuild{results, 0, 2, 1}, c.link, kDefaultLinkColumns);
        const std::string grid = Grid(t);
        EXPECT_EQ(grid.substr(0, grid.find('\n')), c.headings);
        EXPECT_EQ(grid.substr(grid.rfind('\n', grid.size() - 2) + 1), c.step2 + "\n");
        EXPECT_EQ(results.Quantities(), c.reads);
        // A pump has 6 columns, a valve 8, a pipe or hydrant 12 ("Bulk r.c." hidden).
        EXPECT_EQ(t.Cols(), c.link == 4 ? 6 : c.link == 6 ? 8 : 12);
    }
    CountingResults results;
    ResultTable pump;
    FillLinkForPeriod(pump, TableBuild{results, 0, 2, 1}, 4, kDefaultLinkColumns);
    EXPECT_EQ(pump.Text(3, 1), "OFF");
    EXPECT_EQ(pump.Text(3, 2), "ON");
    EXPECT_EQ(pump.caption, "PU1 table");

    // No current link: headings only.
    results.reads.clear();
    ResultTable none;
    FillLinkForPeriod(none, TableBuild{results, 0, 2, 1}, 0, kDefaultLinkColumns);
    EXPECT_TRUE(results.reads.empty());
    EXPECT_EQ(none.Rows(), 3);
    EXPECT_EQ(none.Text(0, 1), "");
    EXPECT_EQ(none.Text(1, 0), "Start node ");
    EXPECT_EQ(none.Text(1, 1), "");
}

// The tables read through the file the way the window reads them; a file that has gone is
// told with its path and leaves the table as it was; a damaged one is told with its path.
TEST_F(ResultTablesTest, AMissingOrDamagedResultsFileIsTold) {
    TableRequest request;
    request.kind = kLinkForPeriod;
    request.lastStep = 2;
    request.link = 4;
    request.linkMask = 4095;
    ResultTable t;
    ASSERT_EQ(BuildResultTable(t, request, Path()), TableBuilt::Built);
    EXPECT_EQ(t.Text(3, 3), "n=0.85");
    EXPECT_EQ(ui_.messages.size(), 0u);

    const std::string gone = (dir_ / "GONE.OUT").string();
    ResultTable kept = t;
    request.kind = kNodesAtTime;
    EXPECT_EQ(BuildResultTable(t, request, gone), TableBuilt::Missing);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt, "Hydraulic output file does not exist.: " + gone);
    EXPECT_EQ(Grid(t), Grid(kept));

    // Cut after the first step: the second step cannot be read.
    const std::string bytes = ReadFileBytes(dir_ / "TINY.OUT");
    const std::string cut = (dir_ / "CUT.OUT").string();
    WriteFileBytes(cut, bytes.substr(0, std::size_t(OutStepsOffset - 1 + ResultsRecordSize() + 8)));
    request.kind = kParameterForPeriod;
    request.parameter = 13;
    EXPECT_EQ(BuildResultTable(t, request, cut), TableBuilt::Failed);
    ASSERT_EQ(ui_.messages.size(), 2u);
    EXPECT_NE(ui_.messages[1].prompt.find(cut), std::string::npos) << ui_.messages[1].prompt;
    EXPECT_EQ(ui_.messages[1].style & vbCritical, vbCritical);
    // What was read before the failure stays.
    EXPECT_EQ(t.Text(1, 1), "13.01");
    EXPECT_FALSE(ui_.progressVisible);
}

// Every shown cell fits its column (widths counted in characters here), labels included.
TEST_F(ResultTablesTest, ColumnsAreAsWideAsTheirWidestCell) {
    for (int32_t kind : {kNodesAtTime, kPipesAtTime, kParameterForPeriod, kNodeForPeriod, kLinkForPeriod}) {
        SCOPED_TRACE(kind);
        TableRequest request;
        request.kind = kind;
        request.lastStep = 2;
        request.step = 2;
        request.parameter = 22;
        request.node = 3;
        request.link = 4;
        request.linkMask = 4095;
        ResultTable t;
        ASSERT_EQ(BuildResultTable(t, request, Path()), TableBuilt::Built);
        for (int32_t r = 0; r <= t.Rows(); ++r)
            EXPECT_GE(t.headingWidth, double(t.Text(0, r).size()) + 1) << r;
        for (int32_t c = 1; c <= t.Cols(); ++c)
            for (int32_t r = 1; r <= t.Rows(); ++r)
                EXPECT_GE(t.Column(c).width, double(t.Text(c, r).size()) + 1) << t.Text(c, r);
    }
}

}  // namespace
}  // namespace pelmo::test
