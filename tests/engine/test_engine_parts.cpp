// The engine's smaller parts on their own: a results block's range, the list of names, the
// settings file, numbers in words, the rule forms and the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/report.h"
#include "engine/results_file.h"
#include "engine/rules.h"
#include "engine/settings.h"
#include "engine/words.h"
#include "engine_test_util.h"

namespace qorsim::test {
namespace {

// A block's range in the results file: the lowest and highest value wherever it stands (in
// a full group of eight, in the tail after the groups, first or last), widening the range
// of the records before, with NaN passed over.
TEST(EngineResults, BlockRangeFindsTheExtremesAnywhere) {
    const float nan = std::nanf("");
    for (size_t count : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(9), size_t(16), size_t(23)}) {
        for (size_t at = 0; at < std::max<size_t>(count, 1); ++at) {
            std::vector<float> v(count);
            for (size_t i = 0; i < count; ++i) v[i] = float(i % 5) - 2.0f;
            if (count > 0) v[at] = -50.0f, v[count - 1 - at] = 70.0f;
            if (count > 3) v[(at + 2) % count] = nan;
            float want_lo = FLT_MAX, want_hi = -FLT_MAX;
            for (float x : v)
                if (x == x) want_lo = std::min(want_lo, x), want_hi = std::max(want_hi, x);
            float lo = FLT_MAX, hi = -FLT_MAX;
            BlockRange(v.data(), count, &lo, &hi);
            EXPECT_EQ(lo, want_lo) << count << " " << at;
            EXPECT_EQ(hi, want_hi) << count << " " << at;
            // A range already wider stays; a narrower one widens.
            float wide_lo = -100.0f, wide_hi = 100.0f;
            BlockRange(v.data(), count, &wide_lo, &wide_hi);
            EXPECT_EQ(wide_lo, -100.0f);
            EXPECT_EQ(wide_hi, 100.0f);
            if (count > 0) {
                float mid_lo = -10.0f, mid_hi = 10.0f;
                BlockRange(v.data(), count, &mid_lo, &mid_hi);
                EXPECT_EQ(mid_lo, std::min(-10.0f, want_lo)) << count << " " << at;
                EXPECT_EQ(mid_hi, std::max(10.0f, want_hi)) << count << " " << at;
            }
        }
    }
}

// A block given in pieces, however cut, has the range of the whole block to the bit: which
// of 0 and -0 stands, and NaN passed over, as when the block came at once.
TEST(EngineResults, BlockRangeInPiecesIsTheWholeBlocksRange) {
    const float nan = std::nanf("");
    std::mt19937 rng(7);
    auto bits = [](float x) {
        uint32_t u;
        std::memcpy(&u, &x, 4);
        return u;
    };
    for (size_t size : {size_t(1), size_t(8), size_t(13), size_t(64), size_t(203)}) {
        for (int round = 0; round < 20; ++round) {
            std::vector<float> v(size);
            // Mostly zeros of either sign, so that the lanes' order decides which stands.
            for (float& x : v) {
                const unsigned r = rng() % 8;
                x = r < 3 ? 0.0f : r < 6 ? -0.0f : r == 6 ? nan : float(int(rng() % 5));
            }
            float lo = round % 2 ? 0.0f : FLT_MAX, hi = round % 2 ? -0.0f : -FLT_MAX;
            float want_lo = lo, want_hi = hi;
            BlockRange(v.data(), size, &want_lo, &want_hi);
            // The lanes one value at a time, as they are defined (the packed loops, SSE2 or
            // AVX, must give the same).
            float lane_lo[8], lane_hi[8];
            std::fill_n(lane_lo, 8, lo), std::fill_n(lane_hi, 8, hi);
            for (size_t i = 0; i < size; ++i) {
                const size_t lane = i < size - size % 8 ? i % 8 : 0;
                lane_lo[lane] = v[i] < lane_lo[lane] ? v[i] : lane_lo[lane];
                lane_hi[lane] = lane_hi[lane] < v[i] ? v[i] : lane_hi[lane];
            }
            float by_hand_lo = lane_lo[0], by_hand_hi = lane_hi[0];
            for (size_t i = 1; i < 8; ++i)
                by_hand_lo = std::min(by_hand_lo, lane_lo[i]), by_hand_hi = std::max(by_hand_hi, lane_hi[i]);
            EXPECT_EQ(bits(by_hand_lo), bits(want_lo)) << size << " " << round;
            EXPECT_EQ(bits(by_hand_hi), bits(want_hi)) << size << " " << round;
            RangeLanes lanes;
            lanes.Start(lo, hi);
            for (size_t at = 0; at < size;) {
                const size_t n = std::min(size - at, size_t(1 + rng() % 11));
                lanes.Take(v.data() + at, at, n, size);
                at += n;
            }
            lanes.Finish(&lo, &hi);
            EXPECT_EQ(bits(lo), bits(want_lo)) << size << " " << round;
            EXPECT_EQ(bits(hi), bits(want_hi)) << size << " " << round;
        }
    }
}

// Names held end to end: each entry comes back whole, an empty one included.
TEST(EngineNames, ListGivesEachNameBack) {
    NameList names = {"P1", "", "A LONGER NAME THAN SIXTEEN", "x"};
    names.push_back("LAST");
    ASSERT_EQ(names.size(), 5u);
    const char* expected[] = {"P1", "", "A LONGER NAME THAN SIXTEEN", "x", "LAST"};
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i], expected[i]);
        EXPECT_EQ(names.View(i), expected[i]);
    }
    EXPECT_EQ(NameList().size(), 0u);
}

TEST(EngineSettings, ReadsTheWritersLayout) {
    const std::string text =
        ";Normal calculation\r\n[GENERAL]\r\nSTART    0 HOURS\r\nSTOP     24 HOURS\r\nYEAR    2005\r\n"
        "TIMESTEP  .5 HOURS\r\nTRIALS  50\r\nACCURACY  .01    .001\r\n\r\n[SOLUTION]\r\n"
        "HYDRAULICS SAVE   NET1.HBI\r\n\r\n[REPORT]\r\nSTATUS FULL\r\nBFILE      NET1.OUT\r\nPAGESIZE   "
        "60\r\n"
        "REPORT START     2 HOURS\r\nREPORT TIMESTEP  30 MIN\r\n\r\n[QTIMES]\r\nQUALITY TIMESTEP    5 MIN\r\n"
        "MINIMUM TRAVELTIME  90 SEC\r\nSEGMENTS    80\r\n";
    EngineSettings s;
    std::string err;
    ASSERT_TRUE(ReadEngineSettings(text, &s, &err)) << err;
    EXPECT_TRUE(s.calculate_hydraulics);
    EXPECT_EQ(s.start, 0);
    EXPECT_EQ(s.stop, 86400);
    EXPECT_EQ(s.year, 2005);
    EXPECT_EQ(s.hydraulic_step, 1800);
    EXPECT_EQ(s.trials, 50);
    EXPECT_DOUBLE_EQ(s.qacc, 0.01);
    EXPECT_DOUBLE_EQ(s.hacc, 0.001);
    EXPECT_EQ(s.hbi_save, "NET1.HBI");
    EXPECT_EQ(s.status, 2);
    EXPECT_EQ(s.bfile, "NET1.OUT");
    EXPECT_EQ(s.page_size, 60);
    EXPECT_EQ(s.report_start, 7200);
    EXPECT_EQ(s.report_step, 1800);
    EXPECT_EQ(s.quality_step, 300);
    EXPECT_EQ(s.minimum_travel, 90);
    EXPECT_EQ(s.segments, 80);
    // No [GENERAL]: hydraulics come from the named file; unknown units count as hours.
    EngineSettings u;
    ASSERT_TRUE(ReadEngineSettings("[SOLUTION]\nHYDRAULICS USE   OLD.HBI\n[REPORT]\nREPORT TIMESTEP 2 uur\n",
                                   &u, &err));
    EXPECT_FALSE(u.calculate_hydraulics);
    EXPECT_EQ(u.hbi_use, "OLD.HBI");
    EXPECT_EQ(u.report_step, 7200);
    EXPECT_EQ(UnitSeconds(1.5, "DAY"), 129600);
    EXPECT_EQ(UnitSeconds(1.5, "min"), 90);
    // A time that is no number is a line error naming the line.
    EngineSettings bad;
    EXPECT_FALSE(ReadEngineSettings("[GENERAL]\nSTART   soon HOURS\n", &bad, &err));
    EXPECT_NE(err.find("line 2"), std::string::npos);
    // Report times: K = floor((STOP - REPORT START) / step), never before the start.
    EXPECT_EQ(MakeReportTimes(s).count, 45);
    EXPECT_EQ(MakeReportTimes(s).start, 7200);
}

TEST(EngineSettingsWhole, WholeNumbersRoundHalfToEvenAndHugeValuesStayInRange) {
    EngineSettings s;
    std::string why;
    ASSERT_TRUE(
        ReadEngineSettings("[GENERAL]\r\nTRIALS 40.5\r\nYEAR 2005.5\r\nTIMESTEP 2.5 SEC\r\n"
                           "[REPORT]\r\nPAGESIZE 1E30\r\n[QTIMES]\r\nSEGMENTS 101.5\r\n",
                           &s, &why))
        << why;
    EXPECT_EQ(s.trials, 40);
    EXPECT_EQ(s.year, 2006);
    EXPECT_EQ(s.hydraulic_step, 2);
    EXPECT_EQ(s.page_size, 2147483647);
    EXPECT_EQ(s.segments, 102);
}

TEST(EngineWords, NumbersUseAPointWhateverTheLocale) {
    EXPECT_EQ(WordNumber(".5"), 0.5);
    EXPECT_EQ(WordNumber("-.25"), -0.25);
    EXPECT_EQ(WordNumber("1E+07"), 1e7);
    EXPECT_EQ(WordNumber("1.31E-06"), 1.31e-6);
    EXPECT_FALSE(WordNumber("1,5").has_value());
    EXPECT_FALSE(WordNumber("P.1").has_value());
    auto w = SplitWords("  LINK\tP1, CLOSED ; comment, here");
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[2], "CLOSED");
}

TEST(EngineRules, FormsUnitsAndErrors) {
    NetBuilder b;
    b.Junction("N1", 0).Reservoir("T1", 10).Pipe("P1", "N1", "T1", 100, 100, 100).Pump("PU", "T1", "N1", 1);
    for (const char* r :
         {"LINK P1 CLOSED AT TIME 2 DAY", "link p1 open at time 1:30", "LINK P1 OPEN AT TIME 30 MIN",
          "AT TIME 90 SEC LINK PU .8", "TANK T1 CLOSED IF NODE N1 BELOW 2.5",
          "IF LINK P1 ABOVE 10 THEN LINK PU CLOSED", "LINK PU DYNAMIC ON NODE N1 PRESSURE 30",
          "LINK P1 PERCENTAGE 50 LINK PU", "LINK P1 OPEN AT TIME 30 MINUTES", "LINK P1 AJAR AT TIME 3",
          "LINK P1 PERCENTAGE 0 LINK PU", "LINK P1 7 DYNAMIC ON NODE N1",
          "IF NODE N1 BELOW 2 THEN LINK P1 CLOSED X", "TANK T1 CLOSED AT TIME 3333333333333333333333"})
        b.Rule(r);
    std::vector<std::string> errors;
    std::vector<Rule> rules = ParseRules(b.Build(), &errors);
    ASSERT_EQ(rules.size(), 8u);
    ASSERT_EQ(errors.size(), 6u);
    // A time beyond any clock is refused, not converted to a whole number it cannot fit.
    EXPECT_NE(errors[5].find("rule 14"), std::string::npos) << errors[5];
    EXPECT_NE(errors[5].find("beyond"), std::string::npos) << errors[5];
    EXPECT_EQ(rules[0].time, 48 * 3600);
    EXPECT_EQ(rules[0].setting, SettingKind::kClosed);
    EXPECT_EQ(rules[1].time, 5400);
    EXPECT_EQ(rules[2].time, 1800);
    EXPECT_EQ(rules[3].time, 90);
    EXPECT_EQ(rules[3].setting, SettingKind::kValue);
    EXPECT_DOUBLE_EQ(rules[3].value, 0.8);
    EXPECT_EQ(rules[4].kind, RuleKind::kCondition);
    EXPECT_TRUE(rules[4].target_is_tank);
    EXPECT_TRUE(rules[4].below);
    EXPECT_DOUBLE_EQ(rules[4].threshold, 2.5);
    EXPECT_FALSE(rules[5].cond_on_node);
    EXPECT_FALSE(rules[5].below);
    EXPECT_EQ(rules[6].kind, RuleKind::kDynamic);
    EXPECT_EQ(rules[7].kind, RuleKind::kPercentage);
    EXPECT_DOUBLE_EQ(rules[7].value, 50);
    EXPECT_NE(errors[0].find("rule 9"), std::string::npos);
    EXPECT_NE(errors[0].find("MINUTES"), std::string::npos);
    EXPECT_NE(errors[1].find("AJAR"), std::string::npos);
    double h;
    EXPECT_TRUE(ParseRuleTime("1:30:36", &h));
    EXPECT_NEAR(h, 1.51, 1e-12);
}

// A rule's numbers against the rows of the one table of limits the controls file's reader
// and the rule editor check them by: a pump's speed, a reservoir's level, a percentage, a
// dynamic rule's pressure; each refused naming the field and what it takes.
TEST(EngineRules, NumbersBeyondTheirRowsAreRefused) {
    NetBuilder b;
    b.Junction("N1", 0).Reservoir("T1", 10).Pipe("P1", "N1", "T1", 100, 100, 100).Pump("PU", "T1", "N1", 1);
    for (const char* r : {"LINK PU 100 AT TIME 1 HOURS", "LINK PU 1E30 AT TIME 1 HOURS",
                          "LINK PU -1 AT TIME 2", "TANK T1 1E6 AT TIME 3", "LINK P1 PERCENTAGE 1E5 LINK PU",
                          "LINK PU DYNAMIC ON NODE N1 PRESSURE 1E6", "IF NODE N1 BELOW 2 THEN LINK P1 5"})
        b.Rule(r);
    std::vector<std::string> errors;
    const std::vector<Rule> rules = ParseRules(b.Build(), &errors);
    ASSERT_EQ(rules.size(), 2u);  // the speed of 100 and the pipe's number
    ASSERT_EQ(errors.size(), 5u);
    const char* expected[] = {
        "rule 2 \"LINK PU 1E30 AT TIME 1 HOURS\": pump speed 1E30 lies outside what the "
        "calculation takes (a number from 0 to 100)",
        "rule 3", "reservoir level 1E6", "rule percentage 1E5", "pressure threshold 1E6"};
    for (std::size_t i = 0; i < errors.size(); ++i)
        EXPECT_NE(errors[i].find(expected[i]), std::string::npos) << errors[i];
}

TEST(EngineReport, ErrorsAndWarningsBeginWithStarsAndPagesBeginWithTheirHead) {
    Report r;
    r.SetHeading({"HEAD", "===="});
    r.Error("BAS line 3: bad");
    r.Warning(3600 + 90, "late");
    for (int i = 0; i < 30; ++i) r.LimitedWarning("k", 0, "again");
    EXPECT_EQ(r.Errors(), 1);
    EXPECT_EQ(r.Warnings(), 31);
    const std::string text = r.Text(11);
    EXPECT_EQ(text.rfind("HEAD\r\n====\r\n*** ERROR BAS line 3: bad\r\n*** WARNING t=01:01:30: late\r\n", 0),
              0u);
    // Later pages begin with the heading's first line and the page's number.
    EXPECT_NE(text.find("\fHEAD  page 2\r\n" + std::string(78, '=') + "\r\n"), std::string::npos);
    EXPECT_EQ(ClockText(49 * 3600), "49:00");
    size_t count = 0;
    for (size_t p = text.find("again"); p != std::string::npos; p = text.find("again", p + 1)) ++count;
    EXPECT_EQ(count, 10u);
    // At the end, the warnings left out are counted.
    r.CountUnlisted();
    EXPECT_NE(r.Text(0).find("*** WARNING 20 more warnings like \"again\" were not listed (30 in all)"),
              std::string::npos);
}

}  // namespace
}  // namespace qorsim::test
