// The hydraulics file read back against its network: files made byte by byte, with the
// intervals of their records as a later run would take them for its clock.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/packed.h"
#include "engine/results_file.h"
#include "engine_test_util.h"
#include "support/test_env.h"

namespace qorsim::test {
namespace {

// A reservoir feeding one junction.
Network Pair() {
    NetBuilder b;
    b.Junction("J", 0, 10).Reservoir("R", 20);
    b.Pipe("P", "R", "J", 100, 100, .1);
    return b.Build();
}

template <class T>
void Put(std::string* out, T value) {
    out->append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A hydraulics file of `net` over start .. stop (seconds) with records of the given
// intervals, each listing no junction and no link.
std::string HbiBytes(const Network& net, double start, double stop,
                     const std::vector<std::pair<double, double>>& intervals, double step = 3600) {
    std::string b = "QHBI";
    Put(&b, int32_t(2));
    for (size_t n : {net.nodes.size(), net.tanks.size(), net.links.size()}) Put(&b, int32_t(n));
    for (int i = 0; i < 3; ++i) Put(&b, int32_t(0));  // pumps, hydrants, valves
    Put(&b, int32_t(intervals.size()));
    Put(&b, start), Put(&b, stop), Put(&b, step);
    Put(&b, int32_t(1));
    auto name = [&](const std::string& s) { b += (s + std::string(16, ' ')).substr(0, 16); };
    for (const Node& n : net.nodes) name(n.name);
    for (const Link& l : net.links) name(l.name);
    for (const auto& [t0, t1] : intervals) {
        Put(&b, t0), Put(&b, t1), Put(&b, int32_t(0)), Put(&b, int32_t(0));
        for (size_t n = 0; n < net.nodes.size(); ++n) Put(&b, 20.0f);
        for (size_t l = 0; l < net.links.size(); ++l) Put(&b, 10.0f);
        for (size_t t = 0; t < net.tanks.size(); ++t) Put(&b, 0.0);
    }
    return b + "QHBI";
}

// Each record's interval begins where the one before ended or later, and ends by the stop;
// a file whose records go back in time or past the stop is refused at its opening, with
// why, rather than handed to a run that would take its clock from them.
TEST(HbiReader, RecordsRunForwardWithinThePeriod) {
    const Network net = Pair();
    const double stop = 7200;
    const std::string refused = "is damaged: its records' times do not run forward within its period";
    const std::string mismatch = "is damaged: its period does not match its records";
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> intervals;
        std::string error;  // empty: read whole
    };
    const Case cases[] = {
        {"hourly", {{0, 3600}, {3600, 7200}, {7200, 7200}}, ""},
        {"a gap between two intervals", {{0, 1800}, {3600, 7200}, {7200, 7200}}, ""},
        {"one that begins before the one before ended", {{0, 3600}, {1800, 7200}, {7200, 7200}}, refused},
        {"one that begins a second before the start", {{-1, 3600}, {3600, 7200}, {7200, 7200}}, refused},
        {"one that ends before it begins", {{0, 3600}, {5400, 3600}, {7200, 7200}}, refused},
        {"one that ends half a second past the stop", {{0, 3600}, {3600, 7200.5}, {7200, 7200}}, refused},
        {"a time that is no number", {{0, 3600}, {NAN, 7200}, {7200, 7200}}, refused},
        {"a first interval after the start", {{600, 3600}, {3600, 7200}, {7200, 7200}}, mismatch},
        {"a last record before the stop", {{0, 3600}, {3600, 7000}, {7000, 7000}}, mismatch},
    };
    const auto dir = pelmo::test::MakeTempDir("hbi_times");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = dir / "T.HBI";
        pelmo::test::WriteFileBytes(path, HbiBytes(net, 0, stop, c.intervals));
        HbiReader reader;
        std::string why;
        ASSERT_EQ(reader.Open(path.string(), net, &why), c.error.empty()) << why;
        EXPECT_EQ(why, c.error);
        if (!c.error.empty()) continue;
        HbiRecord r;
        size_t k = 0;
        for (; reader.Next(&r); ++k) {
            ASSERT_LT(k, c.intervals.size());
            EXPECT_EQ(r.t0, int64_t(c.intervals[k].first));
            EXPECT_EQ(r.t1, int64_t(c.intervals[k].second));
        }
        EXPECT_EQ(k, c.intervals.size());
        EXPECT_FALSE(reader.Failed());
    }
}

// The period as the run counts it, in whole seconds: a step that rounds to none serves a
// steady state only.
TEST(HbiReader, PeriodInWholeSeconds) {
    const Network net = Pair();
    const std::string out_of_range = "is damaged: its period is out of range";
    struct Case {
        const char* what;
        double stop, step;
        std::string error;
    };
    const Case cases[] = {
        {"a period with a step of an hour", 3600, 3600, ""},
        {"a steady state without a step", 0, 0, ""},
        {"a steady state with a step under half a second", 0, 0.25, ""},
        {"a period without a step", 3600, 0, out_of_range},
        {"a period with a step under half a second", 3600, 0.25, out_of_range},
        {"a period with a step below 0", 3600, -3600, out_of_range},
    };
    const auto path = pelmo::test::MakeTempDir("hbi_period") / "T.HBI";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<double, double>> intervals = {{0, c.stop}};
        if (c.stop > 0) intervals.push_back({c.stop, c.stop});
        pelmo::test::WriteFileBytes(path, HbiBytes(net, 0, c.stop, intervals, c.step));
        HbiReader reader;
        std::string why;
        EXPECT_EQ(reader.Open(path.string(), net, &why), c.error.empty()) << why;
        EXPECT_EQ(why, c.error);
        if (c.error.empty()) {
            EXPECT_EQ(reader.Step(), std::llround(c.step));
        }
    }
}

// A file that changes after its opening, so that a record goes back in time, ends the
// reading there: that record is not given, nor any after it.
TEST(HbiReader, RecordGoingBackAfterTheOpeningFails) {
    const Network net = Pair();
    // Long enough that the reading has not taken the changed record in before the change.
    const int count = 8000;
    std::vector<std::pair<double, double>> intervals;
    for (int k = 0; k + 1 < count; ++k) intervals.push_back({k, k + 1});
    intervals.push_back({count - 1, count - 1});
    const std::string bytes = HbiBytes(net, 0, count - 1, intervals);
    const auto path = pelmo::test::MakeTempDir("hbi_changed") / "T.HBI";
    pelmo::test::WriteFileBytes(path, bytes);
    HbiReader reader;
    std::string why;
    ASSERT_TRUE(reader.Open(path.string(), net, &why)) << why;
    // The header, the three names, the records and the closing mark.
    const size_t records_at = 64 + 16 * 3, record = (bytes.size() - records_at - 4) / size_t(count);
    ASSERT_EQ(records_at + record * size_t(count) + 4, bytes.size());
    const int changed = count - 100;
    std::string now = bytes;
    const double back = changed - 10;
    std::memcpy(now.data() + records_at + size_t(changed) * record, &back, 8);
    pelmo::test::WriteFileBytes(path, now);
    HbiRecord r;
    int k = 0;
    while (reader.Next(&r)) ++k;
    EXPECT_EQ(k, changed);
    EXPECT_TRUE(reader.Failed());
    EXPECT_FALSE(reader.Next(&r));
}

// A steady state's one record: every head and flow as given, listing the junction and link
// numbers given with a consumption of 1 and an open status.
std::string SteadyBytes(const Network& net, float head, float flow, std::vector<int32_t> junctions,
                        std::vector<int32_t> links) {
    std::string b = HbiBytes(net, 0, 0, {{0, 0}}, 0);
    b.resize(b.size() - 4);  // the closing mark
    const size_t record = 64 + 16 * (net.nodes.size() + net.links.size());
    b.resize(record);
    Put(&b, 0.0), Put(&b, 0.0), Put(&b, int32_t(junctions.size())), Put(&b, int32_t(links.size()));
    for (size_t n = 0; n < net.nodes.size(); ++n) Put(&b, head);
    for (size_t l = 0; l < net.links.size(); ++l) Put(&b, flow);
    for (size_t t = 0; t < net.tanks.size(); ++t) Put(&b, 0.0);
    for (int32_t j : junctions) Put(&b, j), Put(&b, 1.0f);
    for (int32_t l : links) Put(&b, l), Put(&b, 3.0f), Put(&b, 0.0f);
    return b + "QHBI";
}

// A record whose values a run cannot take stops the reading with why, to stand after the
// file's name in the run's report, rather than as a file cut short.
TEST(HbiReader, ARecordARunCannotTakeIsToldAsDamaged) {
    const Network net = Pair();
    const std::string nan = "is damaged: a record holds a head, flow or tank volume that is not a number";
    struct Case {
        const char* what;
        float head, flow;
        std::vector<int32_t> junctions, links;
        std::string failure;  // empty: read
    };
    const Case cases[] = {
        {"sound, listing the junction and the pipe", 20, 10, {0}, {0}, ""},
        {"a head that is no number", NAN, 10, {}, {}, nan},
        {"an infinite flow", 20, INFINITY, {}, {}, nan},
        {"a junction the network does not have",
         20,
         10,
         {1},
         {},
         "is damaged: a record names a junction the network does not have"},
        {"a link the network does not have",
         20,
         10,
         {},
         {-1},
         "is damaged: a record names a link the network does not have"},
    };
    const auto path = pelmo::test::MakeTempDir("hbi_values") / "T.HBI";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pelmo::test::WriteFileBytes(path, SteadyBytes(net, c.head, c.flow, c.junctions, c.links));
        HbiReader reader;
        std::string why;
        ASSERT_TRUE(reader.Open(path.string(), net, &why)) << why;
        HbiRecord r;
        EXPECT_EQ(reader.Next(&r), c.failure.empty());
        EXPECT_EQ(reader.Failed(), !c.failure.empty());
        EXPECT_EQ(reader.Failure(), c.failure);
        if (c.failure.empty()) {
            EXPECT_EQ(r.consumption.at(0), 1.0f);
            EXPECT_EQ(r.status.at(0), 3.0f);
        }
    }
}

}  // namespace
}  // namespace qorsim::test

namespace qorsim::test {
namespace {

// A record lists a junction's consumption exactly where its supply differs from its demand
// to the bit (0 and -0 differ, a NaN is itself), whichever half of the number differs and
// wherever the junction stands among the others; a record where more than half differ gives
// them all as a block. Read back, each junction consumes what was written, or its demand
// (NaN) where it was not listed.
TEST(HbiWriter, AJunctionIsListedWhereItsSupplyDiffersToTheBit) {
    constexpr int kJunctions = 7;  // an odd count: one junction stands after the last pair
    NetBuilder b;
    for (int j = 0; j < kJunctions; ++j) b.Junction("J" + std::to_string(j), 0, 1);
    b.Reservoir("R", 20);
    for (int j = 0; j < kJunctions; ++j)
        b.Pipe("P" + std::to_string(j), "R", "J" + std::to_string(j), 100, 100, .1);
    const Network net = b.Build();
    auto with_bits = [](double v, uint64_t flip) {
        return std::bit_cast<double>(std::bit_cast<uint64_t>(v) ^ flip);
    };
    const double d = 1.0 / 3600;
    const std::vector<double> asked(kJunctions, d), none(kJunctions, 0.0);
    auto but = [](std::vector<double> v, size_t j, double x) { return v[j] = x, v; };
    struct Case {
        const char* what;
        std::vector<double> supply, demand;  // each junction's
    };
    const std::vector<Case> cases = {
        {"all as asked", asked, asked},
        {"the lowest bit of one", but(asked, 2, with_bits(d, 1)), asked},
        {"a bit of the high half of one", but(asked, 1, with_bits(d, 1ull << 40)), asked},
        {"the last one, after the pairs", but(asked, 6, 0.0), asked},
        {"-0 against no demand", but(none, 6, -0.0), none},
        {"a NaN against the same NaN", std::vector<double>(kJunctions, NAN),
         std::vector<double>(kJunctions, NAN)},
        {"more than half: a block", {0, 0, 0, 0, d, d, d}, asked},
        {"every one", std::vector<double>(kJunctions, 2 * d), asked},
    };
    const auto dir = pelmo::test::MakeTempDir("hbi_listed");
    const bool had_avx = packed::avx;
    struct Restore {
        bool avx;
        ~Restore() { packed::avx = avx; }
    } restore{had_avx};
    for (const Case& c : cases)
        for (const bool avx : {had_avx, false}) {  // the processor's form, and the base one
            SCOPED_TRACE(std::string(c.what) + (avx ? " (AVX)" : ""));
            packed::avx = avx;
            HydraulicModel m;
            m.nj = kJunctions, m.nn = kJunctions + 1;
            m.head.assign(size_t(m.nn), 20.0);
            m.isolated.assign(size_t(m.nn), 0);
            m.supply = c.supply;
            m.demand = c.demand;
            m.links.resize(net.links.size());
            for (size_t l = 0; l < m.links.size(); ++l) m.links[l].from = m.nj, m.links[l].to = int(l);
            const std::string path = (dir / "T.HBI").string();
            {
                HbiWriter w;
                ASSERT_TRUE(w.Open(path, net, Period(1)));
                HydraulicState st;
                st.t0 = 0, st.t1 = 3600, st.model = &m;
                st.tank_volumes.assign(net.tanks.size(), 0.0);
                ASSERT_TRUE(w.State(st));
                st.t0 = 3600;  // the last record stands at the stop
                ASSERT_TRUE(w.State(st));
                ASSERT_TRUE(w.Finish());
                ASSERT_TRUE(w.Commit());
            }
            HbiReader reader;
            std::string why;
            ASSERT_TRUE(reader.Open(path, net, &why)) << why;
            HbiRecord r;
            ASSERT_TRUE(reader.Next(&r)) << reader.Failure();
            ASSERT_EQ(r.consumption.size(), size_t(kJunctions));
            auto differs = [&](int j) {
                return std::bit_cast<uint64_t>(m.supply[size_t(j)]) !=
                       std::bit_cast<uint64_t>(m.demand[size_t(j)]);
            };
            int listed = 0;
            for (int j = 0; j < kJunctions; ++j) listed += differs(j);
            const bool whole = 2 * listed > kJunctions;
            for (int j = 0; j < kJunctions; ++j) {
                const float expected = whole || differs(j) ? float(m.supply[size_t(j)] * 3600) : NAN;
                EXPECT_EQ(std::bit_cast<uint32_t>(r.consumption[size_t(j)]),
                          std::bit_cast<uint32_t>(expected))
                    << "junction " << j;
            }
            // The records' size tells the form: a pair a listed junction, or the whole block.
            const size_t head = 4 + 4 + 6 * 4 + 4 + 3 * 8 + 4 + 16 * (net.nodes.size() + net.links.size());
            const size_t block = whole ? 4 * kJunctions : 8 * size_t(listed);
            const size_t record =
                24 + 4 * (net.nodes.size() + net.links.size()) + 8 * net.tanks.size() + block;
            EXPECT_EQ(std::filesystem::file_size(path), head + 2 * record + 4);
        }
}

}  // namespace
}  // namespace qorsim::test
