// The conversion from the model globals to the engine's network, with the globals filled in
// code as the readers leave them.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <tuple>

#include "engine/model_input.h"
#include "engine/report.h"
#include "model/model_test_util.h"
#include "model/value_limits.h"
#include "support/test_env.h"

namespace qorsim::test {
namespace {

using pelmo::test::LinkSpec;

class ModelInput : public pelmo::test::ModelTest {
protected:
    // J1, J2, J3; tanks T1 (cylindrical) and R1 (fixed); pipe, check valve, pump, PRV, FCV.
    void SetUp() override {
        ModelTest::SetUp();
        pelmo::test::SetNetwork({"J1", "J2", "J3"}, {"T1", "R1"},
                                {{"P1", pelmo::kLinkPipe, "J1", "J2"},
                                 {"CV1", pelmo::kLinkCheckValvePipe, "J2", "J3"},
                                 {"PU1", pelmo::kLinkPump, "R1", "J1"},
                                 {"V1", pelmo::kLinkPRV, "J1", "J3"},
                                 {"V2", pelmo::kLinkFCV, "J3", "T1"}});
        pelmo::LinkCurveNumbers(3) = 4;
        pelmo::LinkStatus(2) = pelmo::kStatusClosed;
        // A roughness the engine takes, as the readers leave the pipes.
        pelmo::LinkRoughness(1) = pelmo::LinkRoughness(2) = 0.1f;
        pelmo::Valves(1).Setting = 45.5f;
        pelmo::Valves(2).Setting = 12;
        // The tank records in another order than the tank nodes.
        pelmo::Tanks(1) = pelmo::TankRecord{};
        pelmo::Tanks(1).NodeName = "R1";
        pelmo::Tanks(1).TankType = 0;
        pelmo::Tanks(1).InitLevel = 30;
        pelmo::Tanks(2) = pelmo::TankRecord{};
        pelmo::Tanks(2).NodeName = "T1";
        pelmo::Tanks(2).TankType = pelmo::kTankCylindrical;
        pelmo::Tanks(2).InitLevel = 25, pelmo::Tanks(2).MinLevel = 20, pelmo::Tanks(2).MaxLevel = 28;
        pelmo::Tanks(2).Diameter = 12, pelmo::Tanks(2).MinVolume = 5;
        pelmo::NodeDemandCounts(2) = 2;
        pelmo::NodeDemands(2, 2).AvgDemand = 7.5f;
        pelmo::NodeDemands(2, 2).HourPattern = "001";
        pelmo::NodeDemands(2, 2).DayPattern = "2  ";
        pelmo::NodeDemands(2, 2).LeakPattern = "0";
        pelmo::NodeDemands(2, 2).CorrPattern = "";
        pelmo::NodeDemands(2, 2).GrowthPattern = " 12";
        pelmo::HeadLossFormula = 1;
    }
    Network Convert(ModelInputIssues* issues, bool expect_ok = true) {
        Network net;
        EXPECT_EQ(NetworkFromModel(&net, issues), expect_ok)
            << (issues->errors.empty() ? "" : issues->errors[0]);
        return net;
    }
};

TEST_F(ModelInput, ElementsKeepTheirOrderAndEveryFieldTheEngineUses) {
    ModelInputIssues issues;
    Network net = Convert(&issues);
    EXPECT_TRUE(issues.warnings.empty());
    ASSERT_EQ(net.nodes.size(), 5u);
    EXPECT_EQ(net.junctions, 3);
    EXPECT_EQ(net.nodes[3].name, "T1");
    EXPECT_EQ(net.nodes[2].ground, 3);  // NodeZ
    ASSERT_EQ(net.nodes[1].demands.size(), 2u);
    const DemandCategory& d = net.nodes[1].demands[1];
    EXPECT_EQ(d.average, 7.5);
    EXPECT_EQ(d.hour, 1);
    EXPECT_EQ(d.day, 2);
    EXPECT_EQ(d.leakage, 0);
    EXPECT_EQ(d.correction, 0);
    EXPECT_EQ(d.growth, 12);
    EXPECT_TRUE(net.nodes[3].demands.empty());

    ASSERT_EQ(net.tanks.size(), 2u);
    EXPECT_EQ(net.tanks[0].node, 3);
    EXPECT_EQ(net.tanks[0].type, 2);
    EXPECT_EQ(net.tanks[0].max_level, 28);
    EXPECT_EQ(net.tanks[0].min_volume, 5);
    EXPECT_EQ(net.tanks[1].node, 4);
    EXPECT_EQ(net.tanks[1].type, 1);  // a record without a type is a fixed head
    EXPECT_EQ(net.tanks[1].initial_level, 30);

    ASSERT_EQ(net.links.size(), 5u);
    EXPECT_EQ(net.links[0].kind, LinkKind::kPipe);
    EXPECT_EQ(net.links[0].from, 0);
    EXPECT_EQ(net.links[0].to, 1);
    EXPECT_EQ(net.links[0].diameter, 101);
    EXPECT_EQ(net.links[1].kind, LinkKind::kCheckValvePipe);
    EXPECT_TRUE(net.links[1].closed);
    EXPECT_FALSE(net.links[0].closed);
    EXPECT_EQ(net.links[2].kind, LinkKind::kPump);
    EXPECT_EQ(net.links[2].curve, 4);
    EXPECT_EQ(net.links[2].from, 4);
    EXPECT_EQ(net.links[3].kind, LinkKind::kPrv);
    EXPECT_FLOAT_EQ(float(net.links[3].setting), 45.5f);
    EXPECT_EQ(net.links[4].kind, LinkKind::kFcv);
    EXPECT_EQ(net.links[4].setting, 12);
    EXPECT_EQ(net.links[4].to, 3);
    EXPECT_EQ(net.options.formula, Formula::kColebrook);
    EXPECT_EQ(net.options.density, 1);          // 0 read as 1
    EXPECT_EQ(net.options.viscosity, 1.31e-6);  // 0 read as the default
    EXPECT_EQ(net.quality.kind, 0);
}

// Link arrays shorter than the link count: the optional fields read as 0, a missing end
// number is found by name, and a missing field the engine needs stops the conversion.
// A run gives the model's arrays back as they are read: the network must not change, and
// the tanks, valves and patterns read after the links must still be there.
TEST_F(ModelInput, ArraysGivenBackAsReadLeaveTheSameNetwork) {
    pelmo::CoordRecords.ReDim(1, 2);
    ModelInputIssues kept_issues, released_issues;
    const Network kept = Convert(&kept_issues);
    Network released;
    ASSERT_TRUE(NetworkFromModel(&released, &released_issues, true));
    EXPECT_EQ(released_issues.errors, kept_issues.errors);
    EXPECT_EQ(released_issues.warnings, kept_issues.warnings);
    ASSERT_EQ(released.nodes.size(), kept.nodes.size());
    for (size_t i = 0; i < kept.nodes.size(); ++i) {
        EXPECT_EQ(released.nodes[i].name, kept.nodes[i].name);
        EXPECT_EQ(released.nodes[i].ground, kept.nodes[i].ground);
        EXPECT_EQ(released.nodes[i].demands.size(), kept.nodes[i].demands.size());
    }
    ASSERT_EQ(released.links.size(), kept.links.size());
    for (size_t i = 0; i < kept.links.size(); ++i) {
        const Link &a = released.links[i], &b = kept.links[i];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(std::tie(a.from, a.to, a.kind, a.curve, a.closed),
                  std::tie(b.from, b.to, b.kind, b.curve, b.closed));
        EXPECT_EQ(std::tie(a.diameter, a.length, a.roughness, a.local_loss, a.setting),
                  std::tie(b.diameter, b.length, b.roughness, b.local_loss, b.setting));
    }
    ASSERT_EQ(released.tanks.size(), kept.tanks.size());
    EXPECT_EQ(released.tanks[0].max_level, kept.tanks[0].max_level);
    EXPECT_TRUE(pelmo::NodeNames.Storage().empty());
    EXPECT_TRUE(pelmo::NodeDemands.Empty());
    EXPECT_TRUE(pelmo::CoordRecords.Storage().empty());
    EXPECT_TRUE(pelmo::LinkNames.Storage().empty());
    EXPECT_TRUE(pelmo::LinkRecords.Storage().empty());
}

// Each link's start or end number as no reader leaves it (none, or beyond the nodes), with the
// model's arrays kept and given back as they are read: the end is found by its name either
// way (the names of the ends go early only where every number stands), and one named
// nowhere is refused alike.
TEST_F(ModelInput, EndsWithoutTheirNumbersAreFoundByNameWhenTheArraysGoBackToo) {
    const int links = 5, nodes = 5;
    std::vector<std::pair<int, int>> numbered;  // the ends as the numbers give them
    {
        ModelInputIssues issues;
        for (const Link& l : Convert(&issues).links) numbered.emplace_back(l.from, l.to);
    }
    for (int link = 1; link <= links; ++link)
        for (const bool start : {true, false})
            for (const int32_t number : {0, -1, nodes + 1})
                for (const bool named : {true, false}) {
                    SCOPED_TRACE("link " + std::to_string(link) + (start ? " start " : " end ") +
                                 std::to_string(number) + (named ? "" : ", its name unknown"));
                    std::vector<std::pair<int, int>> ends[2];
                    std::vector<std::string> errors[2];
                    for (const bool release : {false, true}) {
                        SetUp();
                        (start ? pelmo::LinkNode1 : pelmo::LinkNode2)(link) = number;
                        if (!named) (start ? pelmo::LinkNode1Names : pelmo::LinkNode2Names)(link) = "NOWHERE";
                        Network net;
                        ModelInputIssues issues;
                        EXPECT_EQ(NetworkFromModel(&net, &issues, release), named);
                        for (const Link& l : net.links) ends[release].emplace_back(l.from, l.to);
                        errors[release] = issues.errors;
                    }
                    EXPECT_EQ(ends[1], ends[0]);
                    EXPECT_EQ(errors[1], errors[0]);
                    if (named) {
                        EXPECT_EQ(ends[1], numbered);
                        EXPECT_TRUE(errors[1].empty()) << errors[1][0];
                    } else {
                        ASSERT_FALSE(errors[1].empty());
                        EXPECT_NE(errors[1][0].find("node NOWHERE is not defined"), std::string::npos)
                            << errors[1][0];
                    }
                }
}

// Every junction's demand categories and the refusals of their pattern numbers, in every mix
// of category counts, pattern texts, names given twice and demand records ending before the
// nodes, set beside the records as they stand: the same whether the model's arrays are kept
// or given back as they are read, and each node's refusals in node order (a name given twice
// before its pattern numbers).
TEST_F(ModelInput, DemandCategoriesInEveryMixAsTheRecordsHoldThem) {
    const char* const texts[] = {"   ", "1  ", "12 ", " 7 ", "999", "x  ", "-1 ", "1x ", "0  ", "+5 ", "  3"};
    // What a field holds: its leading whole number (0 for none) and whether the run takes it.
    auto field = [](std::string_view t, int* number) {
        const size_t a = t.find_first_not_of(' '), b = t.find_last_not_of(' ');
        const std::string trimmed = a == std::string_view::npos ? "" : std::string(t.substr(a, b - a + 1));
        char* end = nullptr;
        const long n = std::strtol(trimmed.c_str(), &end, 10);
        *number = int(n);
        return std::make_pair(trimmed, trimmed.empty() || (*end == '\0' && n >= 0 && n <= 999));
    };
    for (int seed = 0; seed < 24; ++seed) {
        const int junctions = 6 + seed % 7;
        // The model as one seed makes it; made anew for each conversion, which may give it back.
        auto make = [&] {
            std::vector<std::string> names;
            for (int i = 1; i <= junctions; ++i)
                names.push_back((i + seed) % 5 == 0 && i > 1 ? names[size_t(i - 2)] : "J" + std::to_string(i));
            pelmo::test::SetNetwork(names, {"T1"}, {{"P1", pelmo::kLinkPipe, "J1", names[1]}});
            pelmo::LinkRoughness(1) = 0.1f;
            pelmo::Tanks(1).NodeName = "T1";
            // Some seeds' demand records end before the last junctions.
            const int upper = seed % 3 == 2 ? junctions - 2 : junctions + 1;
            pelmo::NodeDemands.ReDimPreserve(5, upper);
            for (int i = 1; i <= junctions; ++i) {
                pelmo::NodeDemandCounts(i) = (i * 7 + seed) % 6;
                for (int c = 1; c <= 5 && i <= upper; ++c) {
                    pelmo::NodeDemand& d = pelmo::NodeDemands(c, i);
                    d.AvgDemand = float(i * 10 + c) / 4;
                    pelmo::Fixed3* fields[] = {&d.HourPattern, &d.DayPattern, &d.LeakPattern, &d.CorrPattern,
                                               &d.GrowthPattern};
                    for (int k = 0; k < 5; ++k)
                        *fields[k] = texts[size_t(i * 3 + c * 5 + k * 7 + seed) % std::size(texts)];
                }
            }
            return std::make_pair(names, upper);
        };
        // What the records say, read here field by field.
        const auto [names, upper] = make();
        std::vector<std::vector<DemandCategory>> expected(static_cast<size_t>(junctions));
        std::vector<std::string> refusals;
        std::set<std::string> seen;
        for (int i = 1; i <= junctions + 1; ++i) {
            const std::string name = i > junctions ? "T1" : names[size_t(i - 1)];
            if (!seen.insert(name).second) refusals.push_back("node " + name + " is defined twice");
            const int count = i > junctions ? 0 : pelmo::NodeDemandCounts(i);
            if (count == 0 || i > upper) continue;
            for (int c = 1; c <= count; ++c) {
                const pelmo::NodeDemand& d = pelmo::NodeDemands(c, i);
                DemandCategory cat;
                cat.average = d.AvgDemand;
                int* numbers[] = {&cat.hour, &cat.day, &cat.leakage, &cat.correction, &cat.growth};
                const pelmo::Fixed3* fields[] = {&d.HourPattern, &d.DayPattern, &d.LeakPattern, &d.CorrPattern,
                                                 &d.GrowthPattern};
                for (int k = 0; k < 5; ++k) {
                    const auto [trimmed, taken] = field(fields[k]->str(), numbers[k]);
                    if (!taken)
                        refusals.push_back("node " + name + ": the pattern number \"" + trimmed +
                                           "\" is not a whole number from 0 to 999");
                }
                expected[size_t(i - 1)].push_back(cat);
            }
        }
        for (const bool release : {false, true}) {
            make();
            Network net;
            ModelInputIssues issues;
            NetworkFromModel(&net, &issues, release);
            SCOPED_TRACE("seed " + std::to_string(seed) + (release ? ", arrays given back" : ", arrays kept"));
            EXPECT_EQ(issues.errors, refusals);
            ASSERT_EQ(net.nodes.size(), size_t(junctions + 1));
            for (int i = 0; i < junctions; ++i) {
                const DemandList& got = net.nodes[size_t(i)].demands;
                ASSERT_EQ(got.size(), expected[size_t(i)].size()) << "junction " << i + 1;
                for (size_t c = 0; c < got.size(); ++c) {
                    const DemandCategory &a = got[c], &b = expected[size_t(i)][c];
                    EXPECT_EQ(std::tie(a.average, a.hour, a.day, a.leakage, a.correction, a.growth),
                              std::tie(b.average, b.hour, b.day, b.leakage, b.correction, b.growth))
                        << "junction " << i + 1 << " category " << c + 1;
                }
            }
            EXPECT_TRUE(net.nodes.back().demands.empty());
            if (release) {
                EXPECT_TRUE(pelmo::NodeDemands.Empty());
            }
        }
    }
}

// The arrays no conversion reads go before it, and it makes the same network without them.
TEST_F(ModelInput, ArraysNoConversionReadsGoFirst) {
    ModelInputIssues kept_issues, issues;
    const Network kept = Convert(&kept_issues);
    ReleaseModelUnread();
    for (const bool empty : {pelmo::NodeX.Storage().empty(), pelmo::NodeY.Storage().empty(),
                             pelmo::NodeKinds.Storage().empty(), pelmo::NodeInfoFlags.Storage().empty(),
                             pelmo::LinkRecords.Storage().empty(), pelmo::LinkMapLengths.Storage().empty(),
                             pelmo::LinkMapValues.Storage().empty(), pelmo::LinkSpareValues.Storage().empty(),
                             pelmo::LinkInfoFlags.Storage().empty(), pelmo::LinkFlowDirections.Storage().empty()})
        EXPECT_TRUE(empty);
    const Network net = Convert(&issues);
    EXPECT_EQ(issues.errors, kept_issues.errors);
    ASSERT_EQ(net.nodes.size(), kept.nodes.size());
    for (size_t i = 0; i < net.nodes.size(); ++i) EXPECT_EQ(net.nodes[i].ground, kept.nodes[i].ground);
    ASSERT_EQ(net.links.size(), kept.links.size());
    for (size_t i = 0; i < net.links.size(); ++i)
        EXPECT_EQ(std::tie(net.links[i].from, net.links[i].to, net.links[i].diameter, net.links[i].setting),
                  std::tie(kept.links[i].from, kept.links[i].to, kept.links[i].diameter, kept.links[i].setting));
}

TEST_F(ModelInput, LinkArraysShorterThanTheLinks) {
    pelmo::LinkStatus.ReDimPreserve(2);
    pelmo::LinkCurveNumbers.ReDimPreserve(2);
    pelmo::LinkNode1.ReDimPreserve(0);
    ModelInputIssues issues;
    const Network net = Convert(&issues);
    EXPECT_TRUE(issues.errors.empty());
    EXPECT_TRUE(net.links[1].closed);
    EXPECT_EQ(net.links[2].curve, 0);
    const int from[] = {0, 1, 4, 0, 2};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(net.links[size_t(i)].from, from[i]) << i;
    pelmo::LinkDiameters.ReDimPreserve(3);
    Network cut;
    EXPECT_THROW(NetworkFromModel(&cut, &issues), std::out_of_range);
}

// Each pattern field of a category is read alone, whatever its neighbours hold.
TEST_F(ModelInput, PatternFieldsOfACategoryInEveryForm) {
    // A field that is no whole number from 0 to 999 is refused, as the readers refuse it.
    const std::tuple<const char*, int, bool> cases[] = {
        {"   ", 0, true},  {"1  ", 1, true},   {"9  ", 9, true}, {"12 ", 12, true}, {" 3 ", 3, true},
        {"  7", 7, true},  {"-1 ", -1, false}, {"+5 ", 5, true}, {"x  ", 0, false}, {"!  ", 0, false},
        {"1 2", 1, false}, {"1x ", 1, false},  {"0  ", 0, true}, {"999", 999, true}};
    pelmo::NodeDemands(2, 2).HourPattern = "";
    for (const auto& [text, number, held] : cases) {
        for (int field = 0; field < 5; ++field) {
            pelmo::NodeDemand& d = pelmo::NodeDemands(2, 2);
            pelmo::Fixed3* fields[] = {&d.HourPattern, &d.DayPattern, &d.LeakPattern, &d.CorrPattern,
                                       &d.GrowthPattern};
            for (int k = 0; k < 5; ++k) *fields[k] = k == field ? text : "4  ";
            ModelInputIssues issues;
            const Network net = Convert(&issues, held);
            if (!held) {
                ASSERT_EQ(issues.errors.size(), 1u);
                EXPECT_NE(issues.errors[0].find("node J2: the pattern number"), std::string::npos);
                continue;
            }
            const DemandCategory& c = net.nodes[1].demands[1];
            const int read[] = {c.hour, c.day, c.leakage, c.correction, c.growth};
            for (int k = 0; k < 5; ++k)
                EXPECT_EQ(read[k], k == field ? number : 4) << text << " in field " << field;
        }
    }
}

TEST_F(ModelInput, ProblemsTheReadersLetThroughAreErrorsOrWarnings) {
    pelmo::Tanks(1).NodeName = "R9";  // R1 has no tank data
    pelmo::LinkNode2(1) = 0;          // P1 ends at a name that is no node
    pelmo::LinkNode2Names(1) = "J9";
    pelmo::Valves(2).ValveName = "OTHER";
    pelmo::PressureSettings.ReDim(0, 2);
    pelmo::PressureSettings(1).NodeName = "JX";
    pelmo::PressureSettings(2).NodeName = "T1";
    ModelInputIssues issues;
    Convert(&issues, false);
    const std::vector<std::string> expected = {
        "reservoir R1 has no tank data", "link P1: end node J9 is not defined", "valve V2 has no valve data",
        "pressure threshold: node JX is not in the network"};
    EXPECT_EQ(issues.errors, expected);
    ASSERT_EQ(issues.warnings.size(), 1u);
    EXPECT_EQ(issues.warnings[0], "pressure threshold of reservoir T1 is not used");
}

// A value no network can have is an error of the run, by the one table the readers and the
// windows apply: the element, the field and what it takes.
TEST_F(ModelInput, ValuesOutsideWhatANetworkCanHaveAreErrors) {
    pelmo::LinkDiameters(1) = 1e30f;
    pelmo::NodeDemands(2, 2).AvgDemand = -1e30f;
    pelmo::Valves(1).Setting = 3e10f;
    pelmo::Tanks(2).Diameter = 0;
    ModelInputIssues issues;
    Convert(&issues, false);
    const std::vector<std::string> expected = {
        "node J2: the demand -1e+30 lies outside what the calculation takes (a number from -1000000 to "
        "1000000)",
        "reservoir T1: the reservoir diameter 0 lies outside what the calculation takes (a number above 0, "
        "up to "
        "100000)",
        "pipe P1: the pipe diameter 1e+30 lies outside what the calculation takes (a number above 0, up "
        "to 100000)",
        "valve V1: the pressure valve setting 3e+10 lies outside what the calculation takes (a number from "
        "-100000 to 100000)"};
    EXPECT_EQ(issues.errors, expected);
}

// Whether a row takes a value, from what the table says of its rows: the value narrowed as
// the field keeps it (a float where the field is one, infinite beyond the largest float), then
// within the limits, above the low one where that is left out, whole where the field is.
bool RowTakes(const pelmo::HeldRange& row, double v) {
    if (row.single) v = std::fabs(v) > double(FLT_MAX) ? std::copysign(double(INFINITY), v) : double(float(v));
    const bool low = row.lowIncluded ? v >= row.low : v > row.low;
    return low && v <= row.high && (!row.whole || std::trunc(v) == v);
}

// The quick range of every row of the table, and of made rows of every kind (a float or a
// double, the low limit taken or left out, limits a float holds or not, whole), against
// whether the row takes a value, over values made around each limit (the doubles and floats
// beside it, the halfway points where narrowing to a float turns), values within and beyond,
// and the odd ones (zeros, tiny, huge, infinite, NaN): a value the quick range holds is one
// the row takes; one it leaves out is refused or a float's step from a limit; a whole row's
// values all go to WithinRange. For the table's own rows the oracle is WithinRange too.
TEST(ModelInputQuickRange, HoldsOnlyWhatTheFieldTakesAndAllButTheEdgesOfIt) {
    struct Row {
        pelmo::HeldRange held;
        std::string name;
        bool table;  // WithinRange judges it too
    };
    std::vector<Row> rows;
    for (int32_t f = 0; f < pelmo::kValueFieldCount; ++f)
        rows.push_back({pelmo::kHeldRanges[size_t(f)], std::string(pelmo::FieldName(pelmo::ValueField(f))), true});
    for (const double low : {0.0, -1e5, 1e-7, 0.1, -3.3})
        for (const double high : {1e5, 0.01, 2147483647.0, 3.3, 1e39})
            for (const bool included : {true, false})
                for (const bool single : {true, false})
                    for (const bool whole : {false, true})
                        rows.push_back({{low, high, included, whole, single}, "made row", false});
    std::vector<double> odd = {0.0, -0.0, 1e-300, -1e-300, 1e-45, -1e-45, 1e300, -1e300, double(FLT_MAX),
                               -double(FLT_MAX), INFINITY, -INFINITY, NAN};
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    size_t quick = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        const pelmo::HeldRange& held = rows[r].held;
        const QuickRange range = rows[r].table ? QuickRangeOf(pelmo::ValueField(r)) : QuickRangeOf(held);
        std::vector<double> values = odd;
        for (const double limit : {held.low, held.high}) {
            double d = limit, up = limit;
            for (int k = 0; k < 4; ++k) {  // the doubles beside the limit
                d = std::nextafter(d, -INFINITY), up = std::nextafter(up, INFINITY);
                values.insert(values.end(), {d, up});
            }
            float fd = float(limit), fu = float(limit);
            for (int k = 0; k < 3; ++k) {  // the floats beside it and the halfway points between
                const float fd2 = std::nextafter(fd, -INFINITY), fu2 = std::nextafter(fu, INFINITY);
                for (const double h : {(double(fd) + double(fd2)) / 2, (double(fu) + double(fu2)) / 2})
                    values.insert(values.end(), {h, std::nextafter(h, -INFINITY), std::nextafter(h, INFINITY)});
                values.insert(values.end(), {double(fd2), double(fu2)});
                fd = fd2, fu = fu2;
            }
            values.insert(values.end(), {limit, limit * 2, limit / 2, -limit});
        }
        for (int k = 0; k < 100; ++k) {
            const double t = unit(rng);
            values.push_back(std::isfinite(held.high - held.low) ? held.low + t * (held.high - held.low)
                                                                  : (t - 0.5) * 1e6);
            values.push_back(std::round(values.back()));
        }
        auto step = [](double limit) {
            const float f = float(limit);
            return std::fabs(double(std::nextafter(f, INFINITY)) - double(std::nextafter(f, -INFINITY)));
        };
        for (const double v : values) {
            const bool takes = RowTakes(held, v);
            if (rows[r].table) {
                EXPECT_EQ(takes, pelmo::WithinRange(pelmo::ValueField(r), v)) << rows[r].name << " " << v;
            }
            const std::string what = rows[r].name + " " + std::to_string(held.low) + " .. " +
                                     std::to_string(held.high) + (held.lowIncluded ? " taken" : " left out") +
                                     (held.single ? " float" : " double") + (held.whole ? " whole" : "") + ": ";
            if (range.Holds(v)) {
                ++quick;
                EXPECT_TRUE(takes) << what << v;
                EXPECT_FALSE(held.whole) << what << v;
            } else if (takes && !held.whole) {
                const bool near = std::fabs(v - held.low) <= step(held.low) || std::fabs(v - held.high) <= step(held.high);
                EXPECT_TRUE(near) << what << v << " is left out of the quick range";
            }
        }
    }
    EXPECT_GT(quick, 1000u);  // the quick ranges are not all empty
}

// Names are matched ignoring blanks around them and the case of letters, accented Windows-1252
// letters too ("\xE9" is e acute, "\xC9" its capital); a name is a new name otherwise.
TEST_F(ModelInput, NamesAreFoundWhateverTheirCaseAndBlanks) {
    const std::string first = "j1-\xE9tang-long";
    pelmo::test::SetNetwork({first, "caf\xE9", " J3 "}, {"T1", "R1"},
                            {{"P1", pelmo::kLinkPipe, first, "J3"},
                             {"pipe\xE9", pelmo::kLinkPipe, "J3", "R1"},
                             {"V1", pelmo::kLinkPRV, first, "T1"},
                             {"v2", pelmo::kLinkFCV, first, "T1"}});
    pelmo::LinkRoughness(1) = pelmo::LinkRoughness(2) = 0.1f;
    pelmo::ValveCount = 2;
    pelmo::Valves.ReDim(0, 2);
    // Out of step with the valve block: each is found by its name.
    pelmo::Valves(1).ValveName = " V2";
    pelmo::Valves(1).Setting = 2;
    pelmo::Valves(2).ValveName = "v1 ";
    pelmo::Valves(2).Setting = 1;
    pelmo::Tanks(1).NodeName = "r1";
    pelmo::Tanks(1).InitLevel = 11;
    pelmo::Tanks(2).NodeName = " t1";
    pelmo::Tanks(2).InitLevel = 22;
    pelmo::LinkNode1(1) = 0;  // ends given by name only
    pelmo::LinkNode1Names(1) = "CAF\xC9";
    pelmo::LinkNode2(1) = 0;
    pelmo::LinkNode2Names(1) = "j3";
    pelmo::LinkNode1(2) = 0;
    pelmo::LinkNode1Names(2) = "cafe";  // no accent: another name
    pelmo::PressureSettings.ReDim(0, 1);
    pelmo::PressureSettings(1).NodeName = "CAF\xC9";
    pelmo::PressureSettings(1).Setting = 7;
    pelmo::WqiFileLoaded = true;
    pelmo::AppObject().Settings().Qualflag = 1;
    pelmo::WallReactions.ReDim(0, 1);
    pelmo::WallReactions(1).ElementName = "PIPE\xC9";
    pelmo::WallReactions(1).Coefficient = -3;
    pelmo::InitialQualities.ReDim(0, 1);
    pelmo::InitialQualities(1).NodeName = "J1-\xC9TANG-LONG";
    pelmo::InitialQualities(1).InitialQuality = 4;
    pelmo::TankReactions.ReDim(0, 1);
    pelmo::TankReactions(1).ElementName = "r1";
    pelmo::TankReactions(1).Coefficient = -1;

    ModelInputIssues issues;
    Network net = Convert(&issues, false);
    EXPECT_EQ(issues.errors, std::vector<std::string>{"link pipe\xE9: start node cafe is not defined"});
    EXPECT_EQ(net.nodes[2].name, "J3");
    EXPECT_EQ(net.links[0].from, 1);
    EXPECT_EQ(net.links[0].to, 2);
    EXPECT_EQ(net.links[1].from, -1);
    EXPECT_EQ(net.links[2].setting, 1);
    EXPECT_EQ(net.links[3].setting, 2);
    ASSERT_EQ(net.tanks.size(), 2u);
    EXPECT_EQ(net.tanks[0].initial_level, 22);
    EXPECT_EQ(net.tanks[1].initial_level, 11);
    EXPECT_EQ(net.nodes[1].threshold, 7);
    EXPECT_EQ(net.links[1].wall, -3);
    EXPECT_EQ(net.nodes[0].initial_quality, 4);
    ASSERT_EQ(net.quality.tank_bulk.size(), 1u);
    EXPECT_EQ(net.quality.tank_bulk[0].first, 4);

    // Two elements whose names differ only in case or blanks are one name given twice.
    pelmo::NodeNames(3) = "Caf\xC9";
    pelmo::LinkNames(4) = " p1";
    ModelInputIssues twice;
    Convert(&twice, false);
    const std::vector<std::string> expected = {"node Caf\xC9 is defined twice",
                                               "link P1: end node j3 is not defined",
                                               "link pipe\xE9: start node cafe is not defined",
                                               "link p1 is defined twice", "valve p1 has no valve data"};
    EXPECT_EQ(twice.errors, expected);
}

TEST_F(ModelInput, PatternsCurvesAndFactorsAreFoundByNumber) {
    pelmo::PatternTimeStep = 30;
    pelmo::PatternTimeUnit = 1;
    pelmo::HourPatternNumbers.ReDim(1, 4);
    pelmo::HourPatternLengths.ReDim(1, 4);
    pelmo::HourPatternValues.ReDim(0, 4, 0, 3);
    const int numbers[] = {5, -2, 5, 0};
    for (int s = 1; s <= 4; ++s) {
        pelmo::HourPatternNumbers(s) = numbers[s - 1];
        pelmo::HourPatternLengths(s) = s == 1 ? 2 : 3;
        for (int j = 1; j <= 3; ++j) pelmo::HourPatternValues(s, j) = float(10 * s + j);
    }
    pelmo::DayPatternValues.ReDim(0, 7, 0, 3);
    pelmo::DayPatternNumbers.ReDim(0, 3);
    pelmo::DayPatternNumbers(3) = 2;
    pelmo::DayPatternValues(1, 3) = -99;
    pelmo::DayPatternValues(2, 3) = .5f;
    pelmo::LeakageRates.ReDim(0, 3);
    pelmo::LeakageDefined.ReDim(0, 3);
    pelmo::LeakageRates(2).Value = 4;
    pelmo::LeakageDefined(2) = 1;
    pelmo::CorrectionFactors.ReDim(0, 1);
    pelmo::CorrectionDefined.ReDim(0, 1);
    pelmo::GrowthRates.ReDim(0, 2);
    pelmo::GrowthRates(2).Years(1) = 2000;
    pelmo::GrowthRates(2).Percentages(1) = 1.5f;
    pelmo::PumpCurves.ReDim(0, 2);
    pelmo::PumpCurves(1).CurveNumber = 4;
    pelmo::PumpCurves(1).CurveType = "QH";
    pelmo::PumpCurves(1).RowCount = "1";
    pelmo::PumpCurves(1).Column1[0] = 0, pelmo::PumpCurves(1).Column2[0] = 300;
    pelmo::PumpCurves(1).Column3[0] = -.0004f, pelmo::PumpCurves(1).Column5[0] = 40;
    pelmo::PumpCurves(2).CurveNumber = 6;
    pelmo::PumpCurves(2).CurveType = "p ";
    pelmo::PumpCurves(2).RowCount = "2";
    pelmo::PumpCurves(2).Column1[1] = 100, pelmo::PumpCurves(2).Column2[1] = 30;
    pelmo::TankCurves.ReDim(0, 1);
    pelmo::TankCurves(1).TankCurveNumber = 3;
    pelmo::TankCurves(1).RowCount = 2;
    pelmo::TankCurves(1).Volumes[1] = 500, pelmo::TankCurves(1).Levels[1] = 12;

    ModelInputIssues issues;
    Network net = Convert(&issues);
    const Patterns& p = net.patterns;
    EXPECT_EQ(p.step_seconds, 1800);
    ASSERT_EQ(p.hour.size(), 1u);  // slot 2 deleted, slot 3 repeats 5, slot 4 has no number
    EXPECT_EQ(p.hour[0].first, 5);
    EXPECT_EQ(p.hour[0].second, (std::vector<double>{11, 12}));
    ASSERT_EQ(issues.warnings.size(), 1u);
    EXPECT_NE(issues.warnings[0].find("hour pattern 5"), std::string::npos);
    ASSERT_EQ(p.day.size(), 1u);
    EXPECT_EQ(p.day[0].first, 3);
    EXPECT_EQ(p.day[0].second, (std::vector<double>{-99, .5}));
    EXPECT_EQ(p.leakage, (std::vector<std::pair<int, double>>{{2, 4}}));
    EXPECT_TRUE(p.correction.empty());
    ASSERT_EQ(p.growth.size(), 1u);
    EXPECT_EQ(p.growth[0].first, 2);
    EXPECT_EQ(p.growth[0].second.years[0], 2000);
    EXPECT_FLOAT_EQ(float(p.growth[0].second.percentages[0]), 1.5f);

    ASSERT_EQ(net.pump_curves.size(), 2u);
    EXPECT_FALSE(net.pump_curves[0].points);
    ASSERT_EQ(net.pump_curves[0].rows.size(), 1u);
    EXPECT_FLOAT_EQ(float(net.pump_curves[0].rows[0].a), -.0004f);
    EXPECT_EQ(net.pump_curves[0].rows[0].qmax, 300);
    EXPECT_TRUE(net.pump_curves[1].points);
    ASSERT_EQ(net.pump_curves[1].rows.size(), 2u);
    EXPECT_EQ(net.pump_curves[1].rows[1].qmin, 100);
    EXPECT_EQ(net.pump_curves[1].rows[1].c, 30);
    ASSERT_EQ(net.tank_curves.size(), 1u);
    EXPECT_EQ(net.tank_curves[0].points[1], (std::pair<double, double>{500, 12}));
}

TEST_F(ModelInput, RulesGoToTheFileFormWhateverTheRegionalSymbols) {
    pelmo::test::ScopedRegional comma(pelmo::test::CommaSymbols());
    pelmo::ControlRules.ReDim(0, 2);
    pelmo::ControlRules(1).RuleText = "LINK PU1 CLOSED IF NODE J2 ABOVE 42,5";
    pelmo::ControlRules(2).RuleText = "link v1 12,25 at time 1:30";
    ModelInputIssues issues;
    Network net = Convert(&issues);
    ASSERT_EQ(net.rules.size(), 2u);
    EXPECT_EQ(net.rules[0], "LINK PU1 CLOSED IF NODE J2 ABOVE  42.5");
    EXPECT_EQ(net.rules[1], "LINK V1  12.25 AT TIME 1:30");
}

TEST_F(ModelInput, QualityDataOnlyWithAQualityFileAndPipeEntriesOverTheGlobalOnes) {
    pelmo::GlobalBulkCoeff = -.5f;
    pelmo::GlobalWallCoeff = -.1f;
    pelmo::BulkReactions.ReDim(0, 1);
    pelmo::BulkReactions(1).ElementName = "p1";
    pelmo::BulkReactions(1).Coefficient = -2;
    pelmo::TankReactions.ReDim(0, 1);
    pelmo::TankReactions(1).ElementName = "T1";
    pelmo::TankReactions(1).Coefficient = -.3f;
    pelmo::InitialQualities.ReDim(0, 1);
    pelmo::InitialQualities(1).NodeName = "J3";
    pelmo::InitialQualities(1).InitialQuality = .8f;
    pelmo::TraceNodeName = "R1";
    pelmo::AppObject().Settings().Qualflag = 3;

    ModelInputIssues issues;
    Network net = Convert(&issues);
    EXPECT_EQ(net.quality.kind, 0);  // no quality file read
    pelmo::WqiFileLoaded = true;
    net = Convert(&issues);
    EXPECT_EQ(net.quality.kind, 3);
    EXPECT_EQ(net.quality.trace_node, 4);
    EXPECT_EQ(net.links[0].bulk, -2);
    EXPECT_FLOAT_EQ(float(net.links[0].wall), -.1f);
    EXPECT_FLOAT_EQ(float(net.links[1].bulk), -.5f);
    EXPECT_FLOAT_EQ(float(net.nodes[2].initial_quality), .8f);
    ASSERT_EQ(net.quality.tank_bulk.size(), 1u);
    EXPECT_EQ(net.quality.tank_bulk[0].first, 3);
    EXPECT_FLOAT_EQ(float(net.quality.diffusivity), 1.21e-9f);

    EXPECT_EQ(net.quality.limiting, -99);  // none, as the model holds it after a reset
    pelmo::LimitingPotential = -99;
    pelmo::QualitySources.ReDim(0, 1);
    pelmo::QualitySources(1).NodeName = "r1";
    pelmo::QualitySources(1).Concentration = 1.5f;
    pelmo::QualitySources(1).PatternNumber = 2;
    pelmo::ConcPatternNumbers.ReDim(1, 3);
    pelmo::ConcPatternLengths.ReDim(1, 3);
    pelmo::ConcPatternValues.ReDim(0, 3, 0, 2);
    pelmo::ConcPatternNumbers(1) = 2, pelmo::ConcPatternLengths(1) = 2;
    pelmo::ConcPatternValues(1, 1) = 1, pelmo::ConcPatternValues(1, 2) = .5f;
    net = Convert(&issues);
    EXPECT_EQ(net.quality.limiting, -99);
    ASSERT_EQ(net.quality.sources.size(), 1u);
    EXPECT_EQ(net.quality.sources[0].node, 4);
    EXPECT_EQ(net.quality.sources[0].concentration, 1.5);
    EXPECT_EQ(net.quality.sources[0].pattern, 2);
    ASSERT_EQ(net.quality.patterns.size(), 1u);  // slots without a number are no patterns
    EXPECT_EQ(net.quality.patterns[0], (std::pair<int, std::vector<double>>{2, {1, .5}}));

    pelmo::QualitySources(1).NodeName = "J7";
    pelmo::TraceNodeName = "NOPE";
    pelmo::BulkReactions(1).ElementName = "P7";
    ModelInputIssues bad;
    Convert(&bad, false);
    EXPECT_EQ(bad.errors.size(), 3u);
}

// Every field of the network as text, numbers with all their digits.
std::string NetworkText(const Network& net) {
    std::ostringstream o;
    o.precision(17);
    o << net.junctions << ' ' << net.project_title << '\n';
    for (const std::string& t : net.title) o << t << '\n';
    for (const Node& n : net.nodes) {
        o << n.name << ' ' << n.ground << ' ' << n.threshold << ' ' << n.initial_quality;
        for (const DemandCategory& d : n.demands)
            o << " [" << d.average << ' ' << d.hour << ' ' << d.day << ' ' << d.leakage << ' ' << d.correction
              << ' ' << d.growth << ']';
        o << '\n';
    }
    for (const Tank& t : net.tanks)
        o << t.node << ' ' << t.type << ' ' << t.initial_level << ' ' << t.min_level << ' ' << t.max_level
          << ' ' << t.diameter << ' ' << t.min_volume << ' ' << t.curve << '\n';
    for (const Link& l : net.links)
        o << l.name << ' ' << l.from << ' ' << l.to << ' ' << int(l.kind) << ' ' << l.diameter << ' '
          << l.length << ' ' << l.roughness << ' ' << l.local_loss << ' ' << l.curve << ' ' << l.setting
          << ' ' << l.closed << ' ' << l.bulk << ' ' << l.wall << '\n';
    for (const auto* curves : {&net.pump_curves, &net.hydrant_curves})
        for (const Curve& c : *curves) {
            o << c.number << ' ' << c.points;
            for (const CurveRow& r : c.rows)
                o << " [" << r.qmin << ' ' << r.qmax << ' ' << r.a << ' ' << r.b << ' ' << r.c << ']';
            o << '\n';
        }
    for (const TankCurve& c : net.tank_curves) {
        o << c.number;
        for (const auto& [v, h] : c.points) o << ' ' << v << ':' << h;
        o << '\n';
    }
    const Patterns& p = net.patterns;
    o << p.step_seconds << '\n';
    for (const auto* table : {&p.hour, &p.day, &net.quality.patterns})
        for (const auto& [number, values] : *table) {
            o << number;
            for (double v : values) o << ' ' << v;
            o << '\n';
        }
    for (const auto* table : {&p.leakage, &p.correction, &net.quality.tank_bulk})
        for (const auto& [number, value] : *table) o << number << ' ' << value << '\n';
    for (const auto& [number, g] : p.growth) {
        o << number;
        for (size_t i = 0; i < 5; ++i) o << ' ' << g.years[i] << ' ' << g.percentages[i];
        o << '\n';
    }
    for (const std::string& r : net.rules) o << r << '\n';
    const Options& op = net.options;
    o << int(op.formula) << ' ' << op.density << ' ' << op.viscosity << ' ' << op.global_threshold << '\n';
    const Quality& q = net.quality;
    o << q.kind << ' ' << q.chemical << ' ' << q.trace_node << ' ' << q.global_bulk << ' ' << q.global_wall
      << ' ' << q.diffusivity << ' ' << q.limiting << '\n';
    for (const QualitySource& s : q.sources)
        o << s.node << ' ' << s.concentration << ' ' << s.pattern << '\n';
    return o.str();
}

uint64_t Fnv1a(const std::string& text) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

// The network of the sample project, and of the larger shared ones when they are present,
// field for field as the engine has always built it.
TEST(ModelInputProject, ProjectNetworksAreBuiltAsBefore) {
    const std::filesystem::path samples = pelmo::test::FixturesDir().parent_path().parent_path() / "samples";
    const struct {
        std::filesystem::path project;
        size_t nodes;
        uint64_t digest;
    } cases[] = {
        {samples / "Town" / "TOWN.PRO", 29, 5565205446984921645ull},
        {pelmo::test::NetworksDir() / "BWSN_Network_2" / "BWSN2.PRO", 12527, 4946460841487660910ull}};
    std::string absent;  // a shared network: the sample is always there
    for (const auto& c : cases) {
        if (!std::filesystem::exists(c.project)) {
            if (c.nodes != 12527)
                ADD_FAILURE() << "missing: " << c.project;
            else
                absent = c.project.string();
            continue;
        }
        ProjectInput in;
        Report report;
        ASSERT_TRUE(ReadProject(c.project.string(), &in, &report)) << c.project;
        const std::string text = NetworkText(in.net);
        EXPECT_EQ(in.net.nodes.size(), c.nodes) << c.project;
        EXPECT_EQ(Fnv1a(text), c.digest) << c.project;
    }
    if (!absent.empty()) PELMO_SHARED_MISSING(absent);
}

TEST(ModelInputText, PatternNumbersOfText) {
    // The last ones are the stored three-character field.
    const std::pair<const char*, int> cases[] = {
        {"1  ", 1}, {"001", 1}, {" 12", 12}, {"0", 0},    {"", 0},    {"   ", 0},
        {"A", 0},   {"-3", -3}, {"7x", 7},   {"9  ", 9},  {"0  ", 0}, {"x  ", 0},
        {"-  ", 0}, {" 1 ", 1}, {"\t2 ", 2}, {"12 ", 12}, {"4 5", 4}};
    for (const auto& [text, number] : cases) EXPECT_EQ(PatternNumberOfText(text), number) << text;
}

}  // namespace
}  // namespace qorsim::test
