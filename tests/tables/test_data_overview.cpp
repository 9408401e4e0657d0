// The network data overview without its window: loading the three kinds, the filter clauses
// of the filter row, the adjustment, and the write-back into the network arrays.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "calc/results_engine_util.h"
#include "files/project.h"
#include "files/section_test_util.h"
#include "model/consistency.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "resources/string_table.h"
#include "support/open_project.h"
#include "support/test_env.h"
#include "tables/data_overview.h"

namespace pelmo::test {
namespace {

class DataOverviewTest : public SectionFileTest {
protected:
    // Junctions J1..J3 (J2 with three consumption categories), tank T1; a pipe of each
    // end, a pump and a valve.
    void SmallNetwork() {
        SetNetwork({"J1", "J2", "J3"}, {"T1"},
                   {{"P1", kLinkPipe, "J1", "J2"},
                    {"P2", kLinkPipe, "J2", "J3"},
                    {"P3", kLinkPipe, "J3", "T1"},
                    {"PU1", kLinkPump, "T1", "J1"},
                    {"V1", kLinkPRV, "J1", "J3"}});
        NodeDemandCounts(2) = 3;
        for (int32_t c = 1; c <= 3; ++c) {
            NodeDemands(c, 2).AvgDemand = 10.0f * float(c);
            NodeDemands(c, 2).HourPattern = std::to_string(c);
        }
        Valves(1).Diameter = 150;
        Valves(1).LocalLoss = 2;
        for (int32_t l = 1; l <= LinkCount; ++l) {
            LinkRecords(l).Diameter = LinkDiameters(l);
            LinkRecords(l).Length = LinkLengths(l);
        }
        BuildNodeIndex();
        BuildLinkIndex();
        ASSERT_EQ(Problems(), "");
    }
    static DataRecords Load(DataKind kind) {
        clsRsInMem builder;
        return LoadNetworkRecordset(kind, builder);
    }
    static std::string Column(const RecordSet& rs, int32_t field, const std::string& sep = ",") {
        std::string out;
        for (int32_t r = 0; r < rs.RecordCount(); ++r)
            out += (r ? sep : "") + TextOf(rs.Value(rs.ViewRecord(r), field));
        return out;
    }
};

TEST_F(DataOverviewTest, LoadsEveryKindWithOrWithoutAMapSelection) {
    SmallNetwork();
    DataRecords geo = Load(kDataGeo);
    EXPECT_EQ(Column(*geo.records, kGeoName), "J1,J2,J3,T1");
    EXPECT_EQ(Column(*geo.records, kGeoComment), "junction J1,junction J2,junction J3,tank T1");
    EXPECT_EQ(Column(*geo.records, kGeoX), "10,20,30,40");
    // One row per category, a node's rows together in category order; the tank gives none.
    DataRecords demand = Load(kDataDemand);
    EXPECT_EQ(Column(*demand.records, kDemName), "J1,J2,J2,J2,J3");
    EXPECT_EQ(Column(*demand.records, kDemDemand), "1,10,20,30,3");
    EXPECT_EQ(Column(*demand.records, kDemHour), "0,1,2,3,0");
    // Without a selection the pipes only; the end nodes by name.
    DataRecords pipes = Load(kDataPipes);
    EXPECT_EQ(Column(*pipes.records, kPipeName), "P1,P2,P3");
    EXPECT_EQ(Column(*pipes.records, kPipeNode2), "J2,J3,T1");
    EXPECT_EQ(PipeCount, 3);
    EXPECT_FALSE(ui_.progressVisible);

    // A selection in its own order, a name that is gone reported and left out.
    SelectedNodes.Add("T1", "T1");
    SelectedNodes.Add("J2", "J2");
    SelectedNodes.Add("GONE", "GONE");
    geo = Load(kDataGeo);
    EXPECT_EQ(Column(*geo.records, kGeoName), "T1,J2");
    EXPECT_EQ(geo.missing, std::vector<std::string>{"GONE"});
    demand = Load(kDataDemand);
    EXPECT_EQ(Column(*demand.records, kDemName), "J2,J2,J2");
    SelectedLinks.Add("V1", "V1");
    SelectedLinks.Add("PU1", "PU1");
    pipes = Load(kDataPipes);
    EXPECT_EQ(Column(*pipes.records, kPipeName), "V1,PU1");
    // A pump carries no pipe values; a valve its diameter and local loss.
    EXPECT_EQ(Column(*pipes.records, kPipeLength), ",");
    EXPECT_EQ(Column(*pipes.records, kPipeDiameter), "150,");
}

struct ClauseCase {
    DataKind kind;
    int32_t field;
    const char* op;
    const char* value;
    bool comma;          // decimal symbol ","
    const char* clause;  // "" when refused
};

TEST_F(DataOverviewTest, BuildFilterClauseTable) {
    const ClauseCase cases[] = {
        {kDataGeo, kGeoX, ">", "100", false, "X >  100"},
        {kDataGeo, kGeoX, ">", "100", true, "X >  100"},
        {kDataGeo, kGeoX, "=", "12.5", false, "X =  12.5"},
        {kDataGeo, kGeoX, "=", "12,5", true, "X =  12.5"},
        {kDataGeo, kGeoX, "<=", "-3,25", true, "X <= -3.25"},
        // Either mark is the decimal mark, as typed; grouping is refused, never dropped.
        {kDataGeo, kGeoX, "=", "12.5", true, "X =  12.5"},
        {kDataGeo, kGeoX, "=", "1.234,5", true, ""},
        {kDataGeo, kGeoX, "=", "1,234.5", false, ""},
        {kDataGeo, kGeoY, ">", "-", false, ""},
        {kDataGeo, kGeoZ, ">", "abc", false, ""},
        {kDataGeo, kGeoName, "=", "A*", false, "Name LIKE 'A%'"},
        {kDataGeo, kGeoName, "<", "A*", false, "Name < 'A%'"},
        {kDataGeo, kGeoName, "=", "A*B*", false, "Name LIKE 'A%B%'"},
        {kDataGeo, kGeoName, "=", "  N1 ", false, "Name = 'N1'"},
        {kDataGeo, kGeoComment, "=", "O'Brien", false, "Comment = 'O''Brien'"},
        {kDataGeo, kGeoComment, "=", "x' OR naam LIKE '%", false, "Comment LIKE 'x'' OR naam LIKE ''%'"},
        {kDataDemand, kDemDemand, ">=", "0,5", true, "Demand >=  0.5"},
        {kDataDemand, kDemHour, "=", "2", false, "[Hour pattern] =  2"},
        // End nodes and diameters are quoted or read as numbers like the other fields.
        {kDataPipes, kPipeNode1, "=", "N1", false, "[Node 1] = 'N1'"},
        {kDataPipes, kPipeNode1, "=", "'N1'", false, "[Node 1] = 'N1'"},
        {kDataPipes, kPipeDiameter, ">", "100", true, "Diameter >  100"},
        {kDataPipes, kPipeLength, "<", "1.5", false, "Length <  1.5"},
    };
    for (const ClauseCase& c : cases) {
        SCOPED_TRACE(std::string(c.value) + (c.comma ? " under ," : " under ."));
        ScopedRegional regional(c.comma ? CommaSymbols() : PointSymbols());
        const FilterClause built = BuildFilterClause(c.kind, c.field, c.op, c.value);
        EXPECT_EQ(built.clause, c.clause);
        EXPECT_EQ(built.reason.empty(), *c.clause != 0) << built.reason;
    }
    ScopedRegional regional(CommaSymbols());
    EXPECT_EQ(BuildFilterClause(kDataGeo, kGeoX, ">", "1.234,5").reason,
              "\"1.234,5\" is not read as a number: type it without digit grouping and with one decimal mark "
              "(\",\", or a point or comma).");
    // Clauses join with AND; criteria holding OR are bracketed first.
    EXPECT_EQ(JoinFilterClause("x >  100", "naam LIKE 'A%'"), "x >  100 AND naam LIKE 'A%'");
    EXPECT_EQ(JoinFilterClause("", "naam = 'A'"), "naam = 'A'");
    EXPECT_EQ(JoinFilterClause("x > 1 OR y > 1", "naam = 'A'"), "(x > 1 OR y > 1) AND naam = 'A'");
}

TEST_F(DataOverviewTest, BuiltClausesFilterTheRecords) {
    SmallNetwork();
    NodeNames(3) = "O'B";
    NodeDemands(1, 3).Comment = "x";
    BuildNodeIndex();
    DataRecords geo = Load(kDataGeo);
    RecordSet& rs = *geo.records;
    auto apply = [&](const std::string& criteria) {
        rs.SetFilter(criteria);
        return Column(rs, kGeoName);
    };
    EXPECT_EQ(apply(JoinFilterClause(BuildFilterClause(kDataGeo, kGeoX, ">", "15").clause,
                                     BuildFilterClause(kDataGeo, kGeoName, "=", "J*").clause)),
              "J2");
    EXPECT_EQ(apply(BuildFilterClause(kDataGeo, kGeoName, "=", "O'B").clause), "O'B");
    // A typed quote cannot widen the clause to every row.
    EXPECT_EQ(apply(BuildFilterClause(kDataGeo, kGeoComment, "=", "x' OR naam LIKE '%").clause), "");
    EXPECT_EQ(apply(""), "J1,J2,O'B,T1");
}

// Each field is headed in the program's language, and the filter's criteria name it so; a
// criteria text made in one language still applies after a switch to the other.
TEST_F(DataOverviewTest, FieldsAreHeadedInTheProgramsLanguageAndFilteredByThoseHeadings) {
    SmallNetwork();
    const struct {
        DataKind kind;
        std::vector<std::string> english, dutch;
    } headings[] = {
        {kDataGeo,
         {"Name", "X", "Y", "Ground level", "Comment"},
         {"Naam", "X", "Y", "Maaiveld", "Commentaar"}},
        {kDataDemand,
         {"Name", "Demand", "Hour pattern", "Day pattern", "Correction pattern", "Leakage pattern",
          "Growth pattern"},
         {"Naam", "Verbruik", "Uurpatroon", "Dagpatroon", "Correctiefactorpatroon", "Lekverliespatroon",
          "Groeiprognose"}},
        {kDataPipes,
         {"Name", "Node 1", "Node 2", "Diameter", "Length", "Roughness", "Local loss", "Comment"},
         {"Naam", "Knoop 1", "Knoop 2", "Diameter", "Lengte", "Wandruwheid", "Lokaal verlies", "Commentaar"}},
    };
    const int32_t offset = LanguageOffset;
    for (const auto& h : headings) {
        DataRecords set = Load(h.kind);
        ASSERT_EQ(set.records->FieldCount(), int32_t(h.english.size()));
        for (int32_t f = 0; f < set.records->FieldCount(); ++f) {
            LanguageOffset = 3000;
            EXPECT_EQ(FieldCaption(set.records->Field(f)), h.english[std::size_t(f)]);
            const std::string english =
                BuildFilterClause(h.kind, f, "=", IsTextField(h.kind, f) ? "*" : "0").clause;
            LanguageOffset = 0;
            EXPECT_EQ(FieldCaption(set.records->Field(f)), h.dutch[std::size_t(f)]);
            const std::string dutch =
                BuildFilterClause(h.kind, f, "=", IsTextField(h.kind, f) ? "*" : "0").clause;
            // Both texts name the field, in either language.
            for (const std::string& criteria : {english, dutch}) {
                SCOPED_TRACE(criteria);
                EXPECT_NO_THROW(set.records->SetFilter(criteria));
                EXPECT_EQ(set.records->Filter(), criteria);
            }
            EXPECT_NE(english.find(h.english[std::size_t(f)]), std::string::npos) << english;
            EXPECT_NE(dutch.find(h.dutch[std::size_t(f)]), std::string::npos) << dutch;
        }
    }
    LanguageOffset = offset;
    DataRecords pipes = Load(kDataPipes);
    pipes.records->SetFilter(BuildFilterClause(kDataPipes, kPipeLoss, ">", "1").clause);
    EXPECT_EQ(pipes.records->Filter(), "[Local loss] >  1");
    pipes.records->SetFilter("[Lokaal verlies] >= 0 AND Name LIKE 'P%'");
    EXPECT_EQ(Column(*pipes.records, kPipeName), "P1,P2,P3");
}

struct AdjustCase {
    DataKind kind;
    const char* filter;
    int32_t field;
    const char* op;
    const char* value;
    const char* column;   // the field over every record afterwards
    const char* view;     // the names in the view afterwards
    const char* message;  // the start of the message, "" for none
};

TEST_F(DataOverviewTest, AdjustmentTable) {
    SmallNetwork();
    LinkRecords(2).Comment = "keep";
    const AdjustCase cases[] = {
        {kDataPipes, "diameter > 101.5", kPipeDiameter, "*", "2", "101,204,206", "P2,P3", ""},
        {kDataPipes, "", kPipeDiameter, "/", "0", "101,102,103", "P1,P2,P3", "Division by zero"},
        {kDataPipes, "", kPipeDiameter, "+", "-", "101,102,103", "P1,P2,P3", "\"-\" is not a number"},
        {kDataPipes, "", kPipeDiameter, "+", "", "101,102,103", "P1,P2,P3", "Type a value"},
        {kDataPipes, "naam <> 'P2'", kPipeComment, "=", "", ",keep,", "P1,P3", ""},
        {kDataPipes, "", kPipeComment, "+", "1", "link P1,keep,link P3", "P1,P2,P3", "A text field"},
        // A diameter must stay above 0: nothing changes when one would not.
        {kDataPipes, "", kPipeDiameter, "-", "102", "101,102,103", "P1,P2,P3", "P1: Diameter would become"},
        // Rows that no longer pass leave the view.
        {kDataPipes, "lengte < 25", kPipeLength, "+", "100", "110,120,30", "", ""},
        {kDataDemand, "naam = 'J2'", kDemHour, "+", "997", "0,1,2,3,0", "J2,J2,J2",
         "J2: Hour pattern would become 1000"},
        {kDataDemand, "naam = 'J2'", kDemHour, "/", "2", "0,1,2,3,0", "J2,J2,J2",
         "J2: Hour pattern would become 0.5"},
        {kDataDemand, "naam = 'J2'", kDemHour, "*", "3", "0,3,6,9,0", "J2,J2,J2", ""},
        {kDataGeo, "", kGeoZ, "=", "-2,5", "-2,5;-2,5;-2,5;-2,5", "J1,J2,J3,T1", ""},
    };
    for (const AdjustCase& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " " + std::to_string(c.field) + " " + c.op + " " + c.value);
        ScopedRegional regional(c.kind == kDataGeo ? CommaSymbols() : PointSymbols());
        DataRecords d = Load(c.kind);
        d.records->SetFilter(c.filter);
        const AdjustmentResult r = ApplyGlobalAdjustment(d, c.field, c.op, c.value);
        EXPECT_EQ(r.message.substr(0, std::string(c.message).size()), c.message) << r.message;
        EXPECT_EQ(r.done, r.message.empty());
        RecordSet& rs = *d.records;
        EXPECT_EQ(Column(rs, kGeoName), c.view);
        rs.SetFilter("");
        // Regional number texts: joined by ";" under a decimal comma.
        EXPECT_EQ(Column(rs, c.field, c.kind == kDataGeo ? ";" : ","), c.column);
        EXPECT_EQ(rs.AnyChanged(), r.done);
    }
    // Rows whose element does not carry the field are left alone, and said so.
    SelectedLinks.Add("P1", "P1");
    SelectedLinks.Add("PU1", "PU1");
    DataRecords d = Load(kDataPipes);
    const AdjustmentResult r = ApplyGlobalAdjustment(d, kPipeLength, "*", "2");
    EXPECT_TRUE(r.done);
    EXPECT_EQ(r.changed, 1);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(r.message,
              "1 rows were left as they were: Length does not apply to pumps, hydrants or valves.");
    EXPECT_EQ(Column(*d.records, kPipeLength), "20,");
}

TEST_F(DataOverviewTest, WriteBackWritesEveryChangedRecordAndNothingElse) {
    SmallNetwork();
    DataRecords geo = Load(kDataGeo), demand = Load(kDataDemand), pipes = Load(kDataPipes);
    // Changed elsewhere after loading: an untouched field keeps the newer value.
    NodeZ(1) = 77;
    LinkRoughness(1) = 0.7f;
    // The adjusted rows hidden by a filter are written all the same.
    pipes.records->SetFilter("naam = 'P1'");
    ASSERT_TRUE(ApplyGlobalAdjustment(pipes, kPipeDiameter, "=", "250").done);
    pipes.records->SetFilter("naam = 'P3'");
    geo.records->SetValue(0, kGeoX, 11.5);
    geo.records->SetValue(3, kGeoComment, std::string("new tank note"));
    // J2's three categories go back to categories 1, 2 and 3.
    for (int32_t r = 1; r <= 3; ++r) demand.records->SetValue(r, kDemDemand, 100.0 + r);
    demand.records->SetValue(3, kDemGrowth, 42);
    ProjectModified = false;

    const StoreResult result = StoreNetworkRecordset({&geo, &demand, &pipes});
    EXPECT_EQ(result.written, 6);
    EXPECT_TRUE(result.notWritten.empty());
    EXPECT_TRUE(ProjectModified);
    EXPECT_EQ(NodeX(1), 11.5);
    EXPECT_EQ(NodeZ(1), 77);
    EXPECT_EQ(NodeDemands(1, 4).Comment.Trimmed(), "new tank note");
    EXPECT_EQ(Tanks(1).Comment.Trimmed(), "new tank note");
    for (int32_t c = 1; c <= 3; ++c) EXPECT_EQ(NodeDemands(c, 2).AvgDemand, 100.0f + float(c));
    EXPECT_EQ(NodeDemands(3, 2).GrowthPattern.Trimmed(), "42");
    EXPECT_EQ(NodeDemands(1, 2).GrowthPattern.Trimmed(), "");
    EXPECT_EQ(LinkDiameters(1), 250.0f);
    EXPECT_EQ(LinkRecords(1).Diameter, 250.0f);
    EXPECT_EQ(LinkRoughness(1), 0.7f);
    EXPECT_EQ(LinkDiameters(3), 103.0f);
    EXPECT_EQ(pipes.records->Filter(), "naam = 'P3'");
    EXPECT_FALSE(HasUnwrittenChanges({&geo, &demand, &pipes}));
    EXPECT_EQ(Problems(), "");

    // Nothing changed: nothing written, the project not marked.
    ProjectModified = false;
    EXPECT_EQ(StoreNetworkRecordset({&geo, &demand, &pipes}).written, 0);
    EXPECT_FALSE(ProjectModified);

    // An element gone (renamed) or a category gone is not written and named.
    geo.records->SetValue(1, kGeoZ, 5.0);
    demand.records->SetValue(3, kDemDemand, 1.0);
    NodeNames(2) = "J2B";
    BuildNodeIndex();
    NodeDemandCounts(2) = 2;
    const StoreResult gone = StoreNetworkRecordset({&geo, &demand, &pipes});
    EXPECT_EQ(gone.written, 0);
    EXPECT_EQ(gone.notWritten, (std::vector<std::string>{"J2", "J2 (3)"}));
}

// Loaded again after the network changed elsewhere: the network's values, the overview's
// own edits kept over them, the record of an element gone kept with its edits, the rows of a
// selection kept to its names, and the filter applied to the new values.
TEST_F(DataOverviewTest, RenewedAfterAChangeElsewhereKeepingItsOwnEdits) {
    SmallNetwork();
    clsRsInMem geoBuilder, demandBuilder;
    DataRecords geo = LoadNetworkRecordset(kDataGeo, geoBuilder);
    DataRecords demand = LoadNetworkRecordset(kDataDemand, demandBuilder);
    geo.records->SetFilter("mv > 1.5");
    ASSERT_EQ(Column(*geo.records, kGeoName), "J2,J3,T1");
    geo.records->SetValue(2, kGeoComment, std::string("typed"));  // J3
    geo.records->SetValue(1, kGeoX, 21.0);                        // J2, gone below
    demand.records->SetValue(2, kDemDemand, 25.0);                // J2, category 2

    // Elsewhere: J1 raised, J3's comment and ground level changed, J2 removed by renaming,
    // a fourth junction added.
    NodeZ(1) = 7;
    NodeZ(3) = 9;
    NodeDemands(1, 3).Comment = "from the editor";
    NodeNames(2) = "J2B";
    NodeDemands(2, 2).AvgDemand = 99;
    BuildNodeIndex();
    RenewNetworkRecordset(geo, geoBuilder);
    RenewNetworkRecordset(demand, demandBuilder);

    // The filter applied again: J1 now passes it; the record of J2 kept at the end with its
    // edit, J2B shown as the network has it.
    EXPECT_EQ(geo.records->Filter(), "mv > 1.5");
    EXPECT_EQ(Column(*geo.records, kGeoName), "J1,J2B,J3,T1,J2");
    EXPECT_EQ(Column(*geo.records, kGeoZ), "7,2,9,4,2");
    EXPECT_EQ(Column(*geo.records, kGeoComment), "junction J1,junction J2,typed,tank T1,junction J2");
    EXPECT_EQ(Column(*geo.records, kGeoX), "10,20,30,40,21");
    EXPECT_TRUE(geo.records->Changed(2, kGeoComment));
    EXPECT_EQ(TextOf(geo.records->Original(2, kGeoComment)), "from the editor");
    EXPECT_FALSE(geo.records->Changed(2, kGeoZ));
    EXPECT_TRUE(geo.records->Changed(4, kGeoX));
    EXPECT_EQ(demand.records->TotalCount(), 6);
    const StoreResult stored = StoreNetworkRecordset({&geo, &demand});
    EXPECT_EQ(stored.written, 1);
    EXPECT_EQ(stored.notWritten, (std::vector<std::string>{"J2", "J2 (2)"}));
    EXPECT_EQ(CleanString(NodeDemands(1, 3).Comment.str(), false), "typed");
    EXPECT_EQ(NodeDemands(2, 2).AvgDemand, 99.0f);

    // A set loaded for a selection keeps its names: one gone is left out without a word.
    SelectedNodes.Add("T1", "T1");
    SelectedNodes.Add("J3", "J3");
    clsRsInMem selectionBuilder;
    DataRecords selection = LoadNetworkRecordset(kDataGeo, selectionBuilder);
    SelectedNodes = KeyedCollection<std::string>();
    NodeNames(3) = "J3B";
    BuildNodeIndex();
    RenewNetworkRecordset(selection, selectionBuilder);
    EXPECT_EQ(Column(*selection.records, kGeoName), "T1");
    EXPECT_TRUE(selection.missing.empty());
}

TEST_F(DataOverviewTest, WrittenValuesReachTheProjectFiles) {
    const std::filesystem::path dir = CopySample("data-save");
    const std::string pro = (dir / "TOWN.PRO").string();
    ASSERT_TRUE(OpenProjectFile(pro)) << ui_.AllPrompts();
    DataRecords pipes = Load(kDataPipes);
    ASSERT_GT(pipes.records->RecordCount(), 2);
    const std::string first = TextOf(pipes.records->Value(0, kPipeName));
    const std::string second = TextOf(pipes.records->Value(1, kPipeName));
    pipes.records->SetFilter("naam = '" + first + "'");
    ASSERT_TRUE(ApplyGlobalAdjustment(pipes, kPipeDiameter, "=", "321").done);
    ASSERT_TRUE(ApplyGlobalAdjustment(pipes, kPipeComment, "=", "relined").done);
    const float secondDiameter = LinkDiameters(FindLinkIndex(second));
    StoreNetworkRecordset({&pipes});
    EXPECT_EQ(Problems(), "");
    ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
    const std::string bas = ReadFileBytes(dir / "TOWN.BAS");
    EXPECT_NE(bas.find("relined"), std::string::npos);

    ResetModelState();
    ASSERT_TRUE(OpenProjectFile(pro)) << ui_.AllPrompts();
    EXPECT_EQ(LinkDiameters(FindLinkIndex(first)), 321.0f);
    EXPECT_EQ(LinkRecords(FindLinkIndex(first)).Comment.Trimmed(), "relined");
    EXPECT_EQ(LinkDiameters(FindLinkIndex(second)), secondDiameter);
}

}  // namespace
}  // namespace pelmo::test
