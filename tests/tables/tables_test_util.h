#pragma once
// Set-up of the result table tests: a results file with every kind of element (two
// junctions and a tank; a pipe, a check-valve pipe, a closable pipe, a pump, a hydrant and
// a PRV) read as the current results, and a reader that counts what the tables read.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "calc/results_test_util.h"
#include "map/map_logic.h"
#include "shell/unit_labels.h"
#include "tables/result_tables.h"

namespace pelmo::test {

// Node values 100 k + q + n / 100; link values 100 k + 10 q + l + 0.25, but the pump's
// relative speed (link 4, quantity 7) is 0, 1 and 0.85 at steps 0, 1 and 2.
inline float EveryKindNodeValue(int k, int q, int n) {
    return float(100 * k + q) + float(n) / 100.0f;
}
inline float EveryKindLinkValue(int k, int q, int l) {
    if (q == 7 && l == 4) return std::array<float, 3>{0.0f, 1.0f, 0.85f}[std::size_t(k % 3)];
    return float(100 * k + 10 * q + l) + 0.25f;
}

inline ResultsFixture EveryKindFixture() {
    ResultsFixture f;
    f.nodes = {"J1", "J2", "T1"};
    f.tanks = 1;
    f.tankNodes = {3};
    f.links = {"P1", "CV1", "CP1", "PU1", "H1", "V1"};
    f.pumps = 1;
    f.hydrants = 1;
    f.valves = 1;
    f.node1 = {1, 2, 1, 3, 2, 1};
    f.node2 = {2, 1, 2, 1, 1, 2};
    f.kinds = {1, 0, 9, 2, 3, 4};
    f.lengths = {500, 250, 125.25f, 0, 0, 0};
    f.diameters = {200, 150, 100, 0, 0, 110};
    f.roughness = {0.1f, 0.2f, 0.3f, 0, 0, 0};
    f.localLosses = {0.5f, 1, 1.5f, 0, 0, 2};
    f.bulk = {-0.5f, -0.6f, -0.7f, 0, 0, 0};
    f.wall = {-0.1f, -0.2f, -0.3f, 0, 0, 0};
    f.pumpCurves = {"12"};
    f.hydrantCurves = {"3"};
    f.records = 3;
    f.duration = 2;
    f.nodeValue = EveryKindNodeValue;
    f.linkValue = EveryKindLinkValue;
    return f;
}

// The results of the fixture read as the current results, in English, with a "." or ","
// decimal symbol.
class TablesTest : public ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        WriteFileBytes(dir_ / "TINY.XY",
                       "[COORDINATES]\r\nJ1 0 0 1\r\nJ2 100 0 2\r\nT1 0 100 3\r\n[END]\r\n");
        Open(EveryKindFixture());
        TableNodeColumns = kDefaultNodeColumns;
        TableLinkColumns = kDefaultLinkColumns;
    }
    void TearDown() override {
        NodeVarList.clear();
        LinkVarList.clear();
        LinkVarList2.clear();
        ResultsTest::TearDown();
    }
    void Open(const ResultsFixture& f) {
        ASSERT_EQ(Read(f), kResultsRead) << ui_.AllPrompts();
        AppObject().Status = 2;
        SetTimeUnitNames();
        SetUnitLabels();
        InitStatisticNames();
        SetTxtParams();
    }
    // Every shown cell, the rows joined by new lines and the cells by "|", the heading row
    // first.
    static std::string Grid(const ResultTable& t) {
        std::string text;
        for (int32_t r = 0; r <= t.Rows(); ++r) {
            text += t.Text(0, r);
            for (int32_t c = 1; c <= t.Cols(); ++c)
                if (!t.Column(c).hidden) text += "|" + t.Text(c, r);
            text += "\n";
        }
        return text;
    }
    std::string Path() const { return (dir_ / "TINY.OUT").string(); }
};

// Counts every read; gives the fixture's values.
class CountingResults : public TableResults {
public:
    void NodeStep(int32_t q, int32_t step, float* values) override {
        reads.emplace_back('N', q, 0);
        for (int32_t n = 1; n <= NodeCount; ++n) values[n - 1] = EveryKindNodeValue(step, q, n);
    }
    void LinkStep(int32_t q, int32_t step, float* values) override {
        reads.emplace_back('L', q, 0);
        for (int32_t l = 1; l <= LinkCount; ++l) values[l - 1] = EveryKindLinkValue(step, q, l);
    }
    void NodeSeries(int32_t node, int32_t q, int32_t first, int32_t last, float* values) override {
        reads.emplace_back('n', q, node);
        for (int32_t k = first; k <= last; ++k) values[k - first] = EveryKindNodeValue(k, q, node);
    }
    void LinkSeries(int32_t link, int32_t q, int32_t first, int32_t last, float* values) override {
        reads.emplace_back('l', q, link);
        for (int32_t k = first; k <= last; ++k) values[k - first] = EveryKindLinkValue(k, q, link);
    }
    // The quantities read, in order.
    std::vector<int32_t> Quantities() const {
        std::vector<int32_t> q;
        for (const auto& r : reads) q.push_back(std::get<1>(r));
        return q;
    }
    std::vector<std::tuple<char, int32_t, int32_t>> reads;
};

}  // namespace pelmo::test
