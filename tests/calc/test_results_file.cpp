// The results file: its header and element section into the model, every reader call
// against a hand-built file whose values code their step, quantity and element, the
// checks of bad files (codes 1 to 3, the model left as it was) and a file that shrinks
// while it is open.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "calc/results_readers.h"
#include "calc/results_stream.h"
#include "files/section_io.h"
#include "model/name_index.h"
#include "model/ranges.h"
#include "results_test_util.h"
#include "shell/unit_labels.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;
using F = ResultsFixture;

// Each test builds a small file with the fixture F, changes the fields or bytes it is about, reads
// it and checks the global model, the returned code or the error thrown. The default file has 3
// nodes, the last of them a tank, a pipe and a pump, and three records of 224 bytes from byte 1516
// on. Many of the numbers below follow from that layout.
class ResultsFileTest : public ResultsTest {};

TEST_F(ResultsFileTest, HeaderAndElementsReachTheModel) {
    F f;
    f.warning = 1;
    f.qualflag = 2;
    f.traceNode = 2;
    ASSERT_EQ(Read(f), kResultsRead);
    EXPECT_EQ(NodeCount, 3);
    EXPECT_EQ(TankCount, 1);
    // Junctions are not taken from a count of their own here: 3 nodes less 1 tank leaves 2, as 2
    // links less 1 pump leaves 1 pipe.
    EXPECT_EQ(JunctionCount, 2);
    EXPECT_EQ(LinkCount, 2);
    EXPECT_EQ(PumpCount, 1);
    EXPECT_EQ(PipeCount, 1);
    // Both offsets count from 1. The elements begin after 1324 bytes; the six 16-byte names and 24
    // values of this file take 192 more, which puts the first record at 1517.
    EXPECT_EQ(OutElementsOffset, 1325);
    EXPECT_EQ(OutStepsOffset, 1517);
    EXPECT_EQ(AppObject().Settings().Qualflag, 2);
    EXPECT_EQ(TraceNodeIndex, 2);
    EXPECT_TRUE(AppObject().Warnflag);
    EXPECT_EQ(HeadLossFormula, 1);
    EXPECT_EQ(MaxIterations, 40);
    EXPECT_EQ(MaxSegmentsPerPipe, 100);
    EXPECT_FLOAT_EQ(MinimumTravelTime, 60);
    EXPECT_FLOAT_EQ(HydraulicAccuracy, 0.01f);
    EXPECT_EQ(ResultTimeUnit, 2);
    EXPECT_EQ(ResultTimeUnitName, "HOUR");
    EXPECT_EQ(TitleLines(1).Trimmed(), "Tiny results");
    EXPECT_EQ(TitleLines(0).Trimmed(), "title zero");
    EXPECT_EQ(ProjectTitle.Trimmed(), "Project title");
    const clsFiles& files = AppObject().Files();
    EXPECT_EQ(files.PROfile, "TINY.PRO");
    // The coordinates file is held only if it is found in the results folder; a missing one leaves
    // this name empty.
    EXPECT_EQ(files.XYfile, "TINY.XY");
    EXPECT_EQ(files.CONfile, "TINY.CON");
    EXPECT_EQ(files.HBIfile, "TINY.HBI");
    EXPECT_TRUE(PhfFileLoaded);
    EXPECT_EQ(QualityUnit, "mg/l");

    EXPECT_EQ(NodeNames(1), "J1");
    EXPECT_EQ(NodeKinds(2), kNodeJunction);
    EXPECT_EQ(NodeKinds(3), kNodeTank);
    EXPECT_EQ(LinkNames(2), "PU1");
    // The file stores the end nodes as numbers; the names checked next are looked up from them, so
    // node 3 gives R1.
    EXPECT_EQ(LinkNode1(2), 3);
    EXPECT_EQ(LinkNode1Names(2), "R1");
    EXPECT_EQ(LinkNode2Names(2), "J1");
    EXPECT_EQ(LinkKinds(2), kLinkPump);
    EXPECT_FLOAT_EQ(LinkLengths(1), 500);
    EXPECT_FLOAT_EQ(LinkDiameters(1), 200);
    EXPECT_FLOAT_EQ(LinkLocalLosses(1), 0.5f);
    EXPECT_EQ(LinkCurveNumbers(2), 12);
    EXPECT_EQ(BulkReactions(2).ElementName.Trimmed(), "PU1");
    EXPECT_FLOAT_EQ(WallReactions(2).Coefficient, -0.2f);
    EXPECT_EQ(Tanks(1).NodeName.Trimmed(), "R1");
    EXPECT_EQ(Tanks(1).TankType, kTankFixedHead);
    EXPECT_FLOAT_EQ(Tanks(1).MaxLevel, 30);
    EXPECT_FLOAT_EQ(Tanks(1).MinVolume, 5);
    EXPECT_EQ(TankReactions(1).ElementName.Trimmed(), "R1");
    // Look-ups take a name in small letters, though the model holds it in capitals.
    EXPECT_EQ(FindNodeIndex("r1"), 3);
    EXPECT_EQ(FindLinkIndex("pu1"), 2);
    // The map arrays are sized to the file's counts, so a whole step can be read straight into
    // them.
    EXPECT_EQ(NodeMapValues.UBound(), 3);
    EXPECT_EQ(LinkMapValues.UBound(), 2);
    EXPECT_EQ(UnitLabels(1), "m3/hr");
    EXPECT_TRUE(CheckModelConsistency({true}).empty());
}

// Names written in small letters (an accented one among them) are held in capitals, as the
// network's readers hold them: the tank record, the link ends and the look-ups agree.
TEST_F(ResultsFileTest, NamesInSmallLettersAreHeldInCapitals) {
    F f;
    // The literal is split because a hex escape takes in every hex digit after it: written in one
    // piece, the 1 would become part of the escape.
    f.nodes = {
        "j\xEA"
        "1",
        "J2", "r1"};
    f.links = {"p1", "PU1"};
    ASSERT_EQ(Read(f), kResultsRead);
    // The accented letter is a single byte, and its capital lies 0x20 lower, as for the plain
    // letters.
    EXPECT_EQ(NodeNames(1),
              "J\xCA"
              "1");
    EXPECT_EQ(NodeNames(3), "R1");
    EXPECT_EQ(LinkNames(1), "P1");
    // The pump's start and the tank record take their name from the node list, so they must follow
    // it into capitals.
    EXPECT_EQ(LinkNode1Names(2), "R1");
    EXPECT_EQ(Tanks(1).NodeName.Trimmed(), "R1");
    EXPECT_EQ(FindNodeIndex("r1"), 3);
    EXPECT_TRUE(CheckModelConsistency({true}).empty());
}

TEST_F(ResultsFileTest, EveryReaderFindsItsCodedValues) {
    F f;
    ASSERT_EQ(Read(f), kResultsRead);
    // Steps count from 0 while this series array starts at 1, so step k lands in series(k + 1).
    VArray<float> nodes(1, 3), links(1, 2), one(1, 14), series(1, 3);
    for (int k = 0; k <= 2; ++k) {
        SCOPED_TRACE(k);
        for (int q = 1; q <= 14; ++q) {
            ReadNodeStepValues(q, k, nodes);
            // Exact comparison is right here: the readers hand on the stored value without
            // calculating with it.
            for (int n = 1; n <= 3; ++n) EXPECT_EQ(nodes(n), F::NodeCode(k, q, n)) << q << " " << n;
        }
        for (int q = 1; q <= 7; ++q) {
            ReadLinkStepValues(q, k, links);
            for (int l = 1; l <= 2; ++l) EXPECT_EQ(links(l), F::LinkCode(k, q, l)) << q << " " << l;
        }
        for (int n = 1; n <= 3; ++n) {
            ReadNodeStepResults(n, k, one);
            for (int q = 1; q <= 14; ++q) EXPECT_EQ(one(q), F::NodeCode(k, q, n));
        }
        for (int l = 1; l <= 2; ++l) {
            ReadLinkStepResults(l, k, one);
            for (int q = 1; q <= 5; ++q) EXPECT_EQ(one(q), F::LinkCode(k, q, l));
            EXPECT_EQ(ReadLinkSettingValue(l, k), F::LinkCode(k, 7, l));
        }
        ReadLinkStatus(k, LinkStatus);
        EXPECT_EQ(LinkStatus(1), int32_t(F::LinkCode(k, 6, 1)));
        EXPECT_EQ(LinkStatus(2), int32_t(F::LinkCode(k, 6, 2)));
    }
    ResultsStream file(ResultsFilePath());
    for (int n = 1; n <= 3; ++n)
        for (int q = 1; q <= 14; ++q) {
            ReadNodeSeries(n, int16_t(q), 0, 2, series, file);
            for (int k = 0; k <= 2; ++k) EXPECT_EQ(series(k + 1), F::NodeCode(k, q, n));
        }
    for (int l = 1; l <= 2; ++l)
        for (int q = 1; q <= 7; ++q) {
            ReadLinkSeries(l, int16_t(q), 0, 2, series, file);
            for (int k = 0; k <= 2; ++k) EXPECT_EQ(series(k + 1), F::LinkCode(k, q, l));
        }
    // A later range fills from the array's lower bound; a reversed range reads nothing.
    VArray<float> part(5, 6);
    ReadNodeSeries(2, 13, 1, 2, part, file);
    EXPECT_EQ(part(5), F::NodeCode(1, 13, 2));
    EXPECT_EQ(part(6), F::NodeCode(2, 13, 2));
    // The marker shows whether the reversed range, from step 2 to step 1, writes anything.
    part(5) = -1;
    ReadLinkSeries(1, 2, 2, 1, part, file);
    EXPECT_EQ(part(5), -1);

    VArray<float> input(0, 5);
    CurrentLinkIndex = 1;
    ReadLinkInputValues(input);
    // The order is length, diameter, roughness, local loss, bulk and wall reaction coefficient.
    const float expected1[6] = {500, 200, 0.1f, 0.5f, -0.5f, -0.1f};
    for (int j = 0; j <= 5; ++j) EXPECT_FLOAT_EQ(input(j), expected1[j]) << j;
    CurrentLinkIndex = 2;
    ReadLinkInputValues(input);
    EXPECT_FLOAT_EQ(input(4), -0.6f);
    EXPECT_FLOAT_EQ(input(5), -0.2f);

    // Quantity 0 reads nothing; an array longer than the block keeps its extra values.
    nodes(1) = -7;
    ReadNodeStepValues(0, 1, nodes);
    EXPECT_EQ(nodes(1), -7);
    // The block holds 3 values for an array of 5, so element 4 must keep its marker.
    VArray<float> longer(1, 5);
    longer(4) = -4;
    ReadNodeStepValues(3, 1, longer);
    EXPECT_EQ(longer(3), F::NodeCode(1, 3, 3));
    EXPECT_EQ(longer(4), -4);
}

TEST_F(ResultsFileTest, ReadersRefuseCodesOutsideTheirRangesAndStepsBeyondTheRecords) {
    ASSERT_EQ(Read(F{}), kResultsRead);
    VArray<float> nodes(1, 3), links(1, 2), one(1, 14), series(1, 3);
    // Gives the number of the run-time error a call throws, or 0 if it returns. An exception of
    // another type gets out and fails the test.
    auto number = [](auto call) {
        try {
            call();
        } catch (const RunTimeError& e) {
            return e.Number();
        }
        return 0;
    };
    ResultsStream file(ResultsFilePath());
    EXPECT_EQ(number([&] { ReadNodeStepValues(15, 0, nodes); }), 9);
    EXPECT_EQ(number([&] { ReadLinkStepValues(8, 0, links); }), 9);
    EXPECT_EQ(number([&] { ReadNodeStepValues(1, -1, nodes); }), 9);
    EXPECT_EQ(number([&] { ReadNodeStepResults(4, 0, one); }), 9);
    EXPECT_EQ(number([&] { ReadLinkStepResults(0, 0, one); }), 9);
    EXPECT_EQ(number([&] { ReadLinkSettingValue(3, 0); }), 9);
    // Steps 0 to 3 need four places and the array has three. Step 3 also lies beyond the records,
    // so the 9 shows that the array is checked before the file is read.
    EXPECT_EQ(number([&] { ReadNodeSeries(1, 1, 0, 3, series, file); }), 9);  // array too short
    // Step 3 would lie on the statistics and the trailer: past the records.
    EXPECT_EQ(number([&] { ReadNodeStepValues(1, 3, nodes); }), 62);
    EXPECT_EQ(number([&] { ReadLinkSeries(1, 1, 0, 2, series, file); }), 0);
    // With room for all four steps the array check passes, and the missing record is what stops
    // the call.
    VArray<float> four(1, 4);
    EXPECT_EQ(number([&] { ReadLinkSeries(1, 1, 0, 3, four, file); }), 62);
    // Index 0 stands for no link chosen; the reader must refuse it and not read from in front of
    // the first link.
    CurrentLinkIndex = 0;
    VArray<float> input(0, 5);
    EXPECT_EQ(number([&] { ReadLinkInputValues(input); }), 9);
}

TEST_F(ResultsFileTest, FlowDirectionsHaveABandAndStatusRoundsHalfToEven) {
    F f;
    std::string bytes = f.Bytes();
    const size_t S = 1516, R = 224, N = 3, L = 2;
    // The 0-based offset of a link value: the 14 node blocks of the record come first. The flow of
    // link 1 at step 0 is at 1516 + 4 * (42 + 2) = 1692.
    auto link = [&](int k, int q, int l) {
        return S + size_t(k) * R + 4 * (14 * N + size_t(q - 1) * L + size_t(l - 1));
    };
    // Exactly 0.0001 either way still counts as no flow, since the band includes its limits;
    // 0.00011 is just outside it.
    PutSingle(bytes, link(0, 2, 1), 0.0001f);
    PutSingle(bytes, link(0, 2, 2), -0.0001f);
    PutSingle(bytes, link(1, 2, 1), 0.00011f);
    PutSingle(bytes, link(1, 2, 2), -0.00011f);
    // The pair tells the ways of rounding apart: half to even gives 2 and 4, half up would give 3
    // and 4, cutting off 2 and 3.
    PutSingle(bytes, link(0, 6, 1), 2.5f);
    PutSingle(bytes, link(0, 6, 2), 3.5f);
    ASSERT_EQ(ReadBytes(bytes), kResultsRead);
    LoadFlowDirections(0);
    EXPECT_EQ(LinkFlowDirections(1), 0);
    EXPECT_EQ(LinkFlowDirections(2), 0);
    LoadFlowDirections(1);
    EXPECT_EQ(LinkFlowDirections(1), 1);
    EXPECT_EQ(LinkFlowDirections(2), -1);
    ReadLinkStatus(0, LinkStatus);
    EXPECT_EQ(LinkStatus(1), 2);
    EXPECT_EQ(LinkStatus(2), 4);
}

TEST_F(ResultsFileTest, TanksAndCurveNumbersFollowTheirStoredValues) {
    F f;
    f.nodes = {"J1", "T1", "T2", "T3", "T4"};
    f.tanks = 4;
    f.tankNodes = {2, 3, 4, 5};
    // The sign of the stored diameter chooses the type. Above 0 it is a cylinder's diameter, 0
    // means a fixed head, and below 0 it carries the number of a volume curve: -3 gives curve 3
    // and a diameter of 0, -2.5 gives curve 2.
    f.tankDiameters = {5, -3, -2.5f, 0};
    f.tankMin = f.tankMax = f.tankMinVolumes = f.tankReactions = {1, 2, 3, 4};
    f.links = {"P1", "PU1", "H1"};
    // The kinds 1, 2 and 3 are a pipe, a pump and a hydrant. They have to agree with the header's
    // counts of pumps and hydrants, or the file is refused.
    f.node1 = {1, 1, 1}, f.node2 = {2, 3, 4}, f.kinds = {1, 2, 3};
    f.lengths = f.diameters = f.roughness = f.localLosses = f.bulk = f.wall = {1, 2, 3};
    f.hydrants = 1;
    // Curve numbers are stored as text, and blanks in front of the number do no harm.
    f.pumpCurves = {"  12"};
    f.hydrantCurves = {"7"};
    ASSERT_EQ(Read(f), kResultsRead);
    struct {
        int type;
        float diameter;
        int curve;
    } expected[] = {
        {kTankCylindrical, 5, 0}, {kTankVolumeCurve, 0, 3}, {kTankVolumeCurve, 0, 2}, {kTankFixedHead, 0, 0}};
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(Tanks(i).TankType, expected[i - 1].type) << i;
        EXPECT_EQ(Tanks(i).Diameter, expected[i - 1].diameter) << i;
        EXPECT_EQ(Tanks(i).CurveID, expected[i - 1].curve) << i;
    }
    EXPECT_EQ(LinkCurveNumbers(2), 12);
    EXPECT_EQ(LinkCurveNumbers(3), 7);
    // Text that is no number gives curve 0 and the file is still read, whereas a number too large,
    // such as 99999, makes it invalid.
    f.pumpCurves = {"abc"};
    ASSERT_EQ(Read(f), kResultsRead);
    EXPECT_EQ(LinkCurveNumbers(2), 0);
}

TEST_F(ResultsFileTest, TimeUnitWordsAndTheRescalingOfShortSteps) {
    // A step shorter than 1 moves the times to a smaller unit until the step is at least 1. Half a
    // day becomes 12 hours; 1/96 day is still only a quarter of an hour, so it becomes 15 minutes.
    // A step of 0 runs through to seconds and is then set to 1.
    struct Case {
        std::string word;
        float step;
        // The unit held before the read matters only for a word that is not known: with "xyz" and
        // a step of 2, unit 3 stays 3, while "HOUR" replaces 4 by 2.
        int32_t unitBefore;
        int32_t unit;
        float newStep;
        // Start and duration must move with the step, or the number of records would no longer
        // fit. A start of 0.25 day with a factor of 24 becomes hour 6.
        float factor;  // of start and duration
        // The file's own word is kept unless the times are rescaled; then the name of the new unit
        // takes its place.
        std::string name;
    } cases[] = {
        {"DAY", 0.5f, 0, 2, 12, 24, "hr"}, {"DAY", 1.0f / 96, 0, 3, 15, 1440, "min"},
        {"DAY", 0, 0, 4, 1, 86400, "sec"}, {"uur", 1, 0, 2, 1, 1, "uur"},
        {"HOUR", 2, 4, 2, 2, 1, "HOUR"},   {"SEC", 30, 0, 4, 30, 1, "SEC"},
        {"xyz", 2, 3, 3, 2, 1, "xyz"},     {"xyz", 0.5f, 0, 1, 30, 60, "day"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word + " " + std::to_string(c.step));
        ResultTimeUnit = c.unitBefore;
        F f;
        f.timeUnit = c.word;
        f.step = c.step;
        f.start = 0.25f;
        // Two steps of any length above 0 make three records, which the check of the file's length
        // requires.
        f.duration = 2 * c.step;
        f.records = c.step == 0 ? 1 : 3;  // a step of 0 is one of 1: a period of 0, one record
        ASSERT_EQ(Read(f), kResultsRead);
        EXPECT_EQ(ResultTimeUnit, c.unit);
        EXPECT_FLOAT_EQ(TimeStepLength, c.newStep);
        EXPECT_FLOAT_EQ(ResultStartTime, 0.25f * c.factor);
        EXPECT_FLOAT_EQ(SimulationDuration, 2 * c.step * c.factor);
        EXPECT_EQ(ResultTimeUnitName, c.name);
    }
}

TEST_F(ResultsFileTest, StatisticsGiveThresholdAndClassLimits) {
    // Works out the expected limits by giving ComputeAutoClassLimits the values the reader should
    // arrive at. It overwrites the global limits, so its results are returned as a pair and the
    // model is reset before the file is read.
    auto limitsOf = [](const F& f, std::vector<float> adjusted) {
        // The first 38 values stand for the file's statistics; 39 and 40 are the smallest and
        // largest roughness, which are taken from the links.
        VArray<float> v(1, 40);
        for (int i = 1; i <= 38; ++i) v(i) = adjusted[size_t(i - 1)];
        float lo = 1E20f, hi = -1E20f;
        for (float r : f.roughness) lo = std::min(lo, r), hi = std::max(hi, r);
        v(39) = lo, v(40) = hi;
        ComputeAutoClassLimits(v);
        return std::pair{NodeAutoClassLimits, LinkAutoClassLimits};
    };
    F f;
    // Each statistic gets a different value, so that one taken from the wrong place changes the
    // limits. The indexes here count from 0: statistics[21] is the 22nd value.
    for (int i = 0; i < 38; ++i) f.statistics[size_t(i)] = float(i + 1);
    f.statistics[21] = 10;     // largest critical pressure
    f.statistics[19] = 0.05f;  // largest ground level
    f.statistics[28] = -1;     // smallest diameter
    f.statistics[29] = -1;     // largest diameter
    std::vector<float> adjusted = f.statistics;
    // What the reader should make of the odd values: a largest ground level of 0.05 is replaced by
    // 20, and diameters of -1 and -1 by a range from 0 to 250.
    adjusted[19] = 20, adjusted[28] = 0, adjusted[29] = 250;
    // The velocity range leaves out the pump (link 2), whose velocity block holds its power
    // (215 kW, which the file's own maximum takes in): that of pipe P1 over the three steps.
    f.linkValue = [](int k, int q, int l) {
        // The pipe runs through 0.5, 0.75 and 1.0 over the three steps, so its range is 0.5 to
        // 1.0.
        if (q == 3) return l == 2 ? 215.0f : 0.5f + 0.25f * float(k);
        return F::LinkCode(k, q, l);
    };
    // The file claims a range of 0 to 215; limits based on it would differ from the expected ones.
    f.statistics[32] = 0, f.statistics[33] = 215;
    adjusted[32] = 0.5f, adjusted[33] = 1.0f;
    const auto expected = limitsOf(f, adjusted);
    // Clears the limits limitsOf has just left in the globals; otherwise the comparison would pass
    // even if the read set none.
    ResetModelState();
    ASSERT_EQ(Read(f), kResultsRead);
    EXPECT_FLOAT_EQ(DefaultPressureThreshold, 10);
    for (int c = 0; c <= 9; ++c) {
        for (int q = 1; q <= 14; ++q)
            EXPECT_EQ(NodeAutoClassLimits(c, q), expected.first(c, q)) << c << " " << q;
        for (int q = 1; q <= 6; ++q)
            EXPECT_EQ(LinkAutoClassLimits(c, q), expected.second(c, q)) << c << " " << q;
    }

    // Without links the roughness range stays at its starting values.
    F bare;
    bare.links.clear();
    // Every list with a value per link is emptied along with the links, and the pump count goes to
    // 0, so that the header still describes the file.
    bare.node1 = bare.node2 = bare.kinds = {};
    bare.lengths = bare.diameters = bare.roughness = bare.localLosses = bare.bulk = bare.wall = {};
    bare.pumps = 0;
    bare.pumpCurves.clear();
    std::vector<float> z(38, 0.0f);
    // A largest ground level of 0 is replaced by 20 as well; the other zeros stay.
    z[19] = 20;
    const auto expectedBare = limitsOf(bare, z);
    ResetModelState();
    ASSERT_EQ(Read(bare), kResultsRead);
    EXPECT_EQ(LinkCount, 0);
    for (int c = 0; c <= 9; ++c) EXPECT_EQ(LinkAutoClassLimits(c, 6), expectedBare.second(c, 6)) << c;
}

TEST_F(ResultsFileTest, OtherUnitSystemIsToldAndStillRead) {
    F f;
    f.unitSystem = 2;
    ASSERT_EQ(Read(f), kResultsRead);
    // Another unit system is no reason to refuse the file: the user gets one message and the read
    // goes on.
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].prompt, "This version of Pelmo only supports SI-units.");
    EXPECT_EQ(NodeCount, 3);
}

TEST_F(ResultsFileTest, CoordinatesFileIsLookedForByItsBareNameInTheResultsFolder) {
    F f;
    // Only the part after the last backslash is looked for, since the folder named in the file may
    // belong to another machine.
    f.xyFile = "C:\\Projects\\Old\\tiny.xy";
    ASSERT_EQ(Read(f), kResultsRead);
    EXPECT_EQ(AppObject().Files().XYfile, "tiny.xy");
    // Without the reset, the name found by the first read could still be there and hide a failed
    // search.
    ResetAppObject();
    AppObject().Files().SetPath(dir_.string());
    f.xyFile = "/elsewhere/MISSING.XY";
    ASSERT_EQ(Read(f), kResultsRead);
    EXPECT_EQ(AppObject().Files().XYfile, "");
}

// Every bad file gives its code and leaves the model of the file read before untouched.
TEST_F(ResultsFileTest, BadFilesGiveTheirCodeAndLeaveTheModelAsItWas) {
    // Names, project file and start time differ from those of the default file, so anything a
    // refused file leaves in the model can be told from what was there.
    F good;
    good.nodes = {"A1", "A2", "A3"};
    good.proFile = "GOOD.PRO";
    good.start = 5;
    ASSERT_EQ(Read(good, "GOOD.OUT"), kResultsRead);
    const int64_t steps = OutStepsOffset;

    const std::string ok = F{}.Bytes();
    auto with = [](auto change) {
        F f;
        change(f);
        return f.Bytes();
    };
    // Overwrites one 4-byte number in a copy of the good file. The counts are in the header; 1404
    // is the first link's start node, after five 16-byte names, 1412 begins the end nodes, and
    // 1476 is the tank's node, after nine values for each of the two links.
    auto patched = [&](size_t offset, int32_t v) {
        std::string b = ok;
        PutLong(b, offset, v);
        return b;
    };
    struct Case {
        std::string name;
        std::string bytes;
        // The text "1" lets files with the older signature through; without it they are refused
        // with 3.
        std::string commandLine;
        // 1 is a damaged or foreign file, 2 a wrong signature or version, 3 an older file. A file
        // marked as older keeps code 3 when it fails another check, even with "1" given.
        int32_t code;
    } cases[] = {
        {"empty", "", "", 1},
        {"83 bytes", ok.substr(0, 83), "", 1},
        {"84 zero bytes", std::string(84, '\0'), "", 1},
        {"foreign text", std::string(5000, 'x'), "", 1},
        {"cut short", ok.substr(0, ok.size() - 100), "", 1},
        {"older trailer", with([](F& f) { f.trailerSignature = 0x1EC34859; }), "", 3},
        {"older trailer, 1 given, other header", with([](F& f) {
             // With "1" the older trailer is accepted, but the header is still checked by itself,
             // and its foreign signature gives 2.
             f.trailerSignature = 0x1EC34859;
             f.signature = 7;
         }),
         "1", 2},
        {"other header", with([](F& f) { f.signature = 0x12345678; }), "", 2},
        {"older header", with([](F& f) { f.signature = 0x1EC34859; }), "", 3},
        {"version 799", with([](F& f) { f.version = 799; }), "", 2},
        {"older version 799",
         with([](F& f) { f.signature = f.trailerSignature = 0x1EC34859, f.version = 799; }), "1", 3},
        {"a record missing", with([](F& f) { f.records = 2; }), "", 1},
        {"duration beyond the records", with([](F& f) { f.duration = 1E9f; }), "", 1},
        {"negative node count", patched(8, -1), "", 1},
        {"absurd node count", patched(8, 0x7fffffff), "", 1},
        {"absurd link count", patched(16, 0x40000000), "", 1},
        {"more tanks than nodes", patched(12, 4), "", 1},
        {"more pumps than links", patched(20, 3), "", 1},
        {"start node 0", patched(1404, 0), "", 1},
        {"end node 4", patched(1412 + 4, 4), "", 1},
        {"tank node 9", patched(1476, 9), "", 1},
        {"trace node 4", patched(36, 4), "", 1},
        {"pump curve beyond a whole number", with([](F& f) { f.pumpCurves = {"99999"}; }), "", 1},
        {"older file, cut short, 1 given", with([](F& f) {
             f.signature = f.trailerSignature = 0x1EC34859;
             // One record where the times call for three: the length is wrong, yet the older
             // signature makes the code 3 and not 1.
             f.records = 1;
         }),
         "1", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandLineText = c.commandLine;
        EXPECT_EQ(ReadBytes(c.bytes, "BAD.OUT"), c.code);
        EXPECT_EQ(NodeCount, 3);
        // The node count is 3 in the default file too, so it is the name that shows the old model
        // is still there.
        EXPECT_EQ(NodeNames(1), "A1");
        EXPECT_EQ(AppObject().Files().PROfile, "GOOD.PRO");
        EXPECT_EQ(ResultStartTime, 5);
        EXPECT_EQ(OutStepsOffset, steps);
    }
    // The last case leaves "1" behind, which must not reach the next read.
    CommandLineText.clear();
    EXPECT_EQ(ReadSimulationFiles("NOWHERE.OUT"), kResultsInvalid);

    // With the command line "1" an older file is read like a current one.
    CommandLineText = "1";
    EXPECT_EQ(ReadBytes(with([](F& f) { f.signature = f.trailerSignature = 0x1EC34859; })), kResultsRead);
    // J1 in place of A1 shows that this read did replace the model.
    EXPECT_EQ(NodeNames(1), "J1");
}

// A file whose header does not describe its elements or its times is refused with what is
// wrong: read, it would give every value of a block to another element, or times the time
// bar cannot count with.
TEST_F(ResultsFileTest, RefusedFilesSayWhatIsWrongWithThem) {
    auto with = [](auto change) {
        F f;
        change(f);
        return f.Bytes();
    };
    std::string pumpsZero = F{}.Bytes();
    // The curve name of the pump stays in the file, so with a count of 0 the layout comes out 16
    // bytes shorter than the file. The length gives this one away.
    PutLong(pumpsZero, 20, 0);  // the pump count at byte 20, as an editor of bytes leaves it
    const float nan = std::nanf("");
    struct Case {
        // The words expected after the file's name in the message. The period of 3e38 is itself a
        // valid Single, but the step of 0.5 has the times multiplied for a smaller unit, and that
        // passes the largest Single, about 3.4e38.
        std::string name, bytes, fault;
    } cases[] = {
        {"the pump count set to 0", pumpsZero,
         "its length does not match the counts and time steps in its header"},
        {"no pump in the header, a pump among the links", with([](F& f) {
             // Here the curve name goes as well, so the length fits the header again and only
             // comparing the counts with the kinds of the links finds the fault.
             f.pumps = 0;
             f.pumpCurves = {};
         }),
         "the counts of pumps, hydrants and valves in its header do not match the kinds of its links"},
        {"a valve in the header where the pump is", with([](F& f) {
             // Valves have no 16-byte entry in the element section, so this file too has the right
             // length and fails on the link kinds.
             f.pumps = 0, f.valves = 1;
             f.pumpCurves = {};
         }),
         "the counts of pumps, hydrants and valves in its header do not match the kinds of its links"},
        {"a pipe among the pumps", with([](F& f) {
             f.kinds = {1, 1};
         }),
         "the counts of pumps, hydrants and valves in its header do not match the kinds of its links"},
        {"the tank record of a junction", with([](F& f) { f.tankNodes = {1}; }),
         "the tank records do not name the tanks at the end of the nodes"},
        {"a NaN time step", with([nan](F& f) { f.step = nan; }),
         "a time in its header (start, step or duration) is not a number, infinite or negative"},
        {"an infinite start", with([](F& f) { f.start = INFINITY; }),
         "a time in its header (start, step or duration) is not a number, infinite or negative"},
        {"a negative step", with([](F& f) { f.step = -1; }),
         "a time in its header (start, step or duration) is not a number, infinite or negative"},
        {"a period beyond a Single once made seconds", with([](F& f) { f.step = 0.5f, f.duration = 3e38f; }),
         "a time in its header (start, step or duration) is not a number, infinite or negative"},
        {"a record too many", with([](F& f) { f.records = 4; }),
         "its length does not match the counts and time steps in its header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui_.Clear();
        EXPECT_EQ(ReadBytes(c.bytes, "BAD.OUT"), kResultsInvalid);
        // Through the open, with the file's name.
        WriteFileBytes(dir_ / "BAD.OUT", c.bytes);
        AppObject().Files().OUTfile = "BAD.OUT";
        // Whatever the direct read above has shown is dropped, so that the count of messages
        // covers the open alone.
        ui_.Clear();
        OpenResults(false);
        ASSERT_EQ(ui_.messages.size(), 1u);
        EXPECT_EQ(ui_.messages[0].prompt, "Invalid output file.\r\nBAD.OUT: " + c.fault + ".");
        EXPECT_EQ(AppObject().Status, 0);
    }
}

TEST_F(ResultsFileTest, AFileThatShrinksOrGoesWhileOpenIsARunTimeError) {
    ASSERT_EQ(Read(F{}), kResultsRead);
    const fs::path out = dir_ / "TINY.OUT";
    VArray<float> nodes(1, 3);
    ResultsStream open(ResultsFilePath());
    // This leaves 1740 bytes, which is exactly where record 1 would begin.
    fs::resize_file(out, 1516 + 224);  // record 0 only
    auto number = [](auto call) {
        try {
            call();
        } catch (const RunTimeError& e) {
            return e.Number();
        }
        return 0;
    };
    VArray<float> series(1, 2);
    // The stream opened before reads no further than the file now holds; a new opening finds
    // the file changed since the results were read from it.
    EXPECT_EQ(number([&] { ReadNodeSeries(1, 1, 0, 1, series, open); }), 62);
    EXPECT_EQ(number([&] { ReadNodeStepValues(1, 1, nodes); }), 59);
    // Step 0 is still whole in the file, but a new opening compares the file with the one read
    // before it takes any value.
    EXPECT_EQ(number([&] { LoadFlowDirections(0); }), 59);
    fs::remove(out);
    // A file that is gone has its own number, 53, and is not reported as changed.
    EXPECT_EQ(number([&] { ReadNodeStepValues(1, 0, nodes); }), 53);
}

}  // namespace
}  // namespace pelmo::test

namespace pelmo::test {
namespace {

// Damaged copies of a good file (bytes changed at random, cut at random lengths) are read
// or refused with a code, never past their end; what is read can be read on through every
// reader without a fault other than a run-time error.
TEST_F(ResultsFileTest, DamagedFilesAreReadOrRefusedWithoutFault) {
    const std::string good = ResultsFixture{}.Bytes();
    // The fixed seed makes the same damage in every run, so a failing round can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after a short cycle; the shift drops the lowest
        // eight.
        return seed >> 8;
    };
    VArray<float> nodes(1, 3), links(1, 2), one(1, 14), input(0, 5);
    for (int round = 0; round < 200; ++round) {
        std::string bytes = good;
        const int changes = 1 + int(next() % 6);
        for (int c = 0; c < changes; ++c) bytes[next() % bytes.size()] = char(next());
        // Every fourth round also cuts the copy, to anything from empty to one byte short.
        if (round % 4 == 0) bytes.resize(next() % bytes.size());
        const int32_t code = ReadBytes(bytes, "FUZZ.OUT");
        ASSERT_GE(code, 0);
        ASSERT_LE(code, 3);
        // A refused file has put nothing into the model, so there is nothing to read on.
        if (code != kResultsRead) continue;
        AppObject().Files().OUTfile = "FUZZ.OUT";
        try {
            // At most four steps are read, which keeps a round short whatever duration the damaged
            // header gives.
            for (int k = 0; k <= LastResultStep(SimulationDuration, TimeStepLength) && k < 4; ++k) {
                // The map arrays have the size of the counts just read, which the damage may have
                // changed; an array fixed at 3 nodes might not fit.
                ReadNodeStepValues(1, k, NodeMapValues);
                ReadLinkStepValues(2, k, LinkMapValues);
                LoadFlowDirections(k);
                // A damaged header may leave no nodes or no links, and then there is no element 1
                // to ask for.
                if (NodeCount > 0) ReadNodeStepResults(1, k, one);
                if (LinkCount > 0) ReadLinkStepResults(1, k, one);
            }
            CurrentLinkIndex = LinkCount > 0 ? 1 : 0;
            if (CurrentLinkIndex) ReadLinkInputValues(input);
            ReadLinkStatus(0, LinkStatus);
        } catch (const std::exception&) {
            // A run-time error is the readers' way to fail.
        }
    }
}

// Every opening of the loaded results' file checks that it is still the file read: its size,
// the time of its last change and its header. A file put back as it was reads again; a file
// read anew becomes the one checked against.
TEST_F(ResultsFileTest, AFileReplacedSinceItsResultsWereReadIsRefusedAsChanged) {
    const fs::path out = dir_ / "TINY.OUT";
    const auto timeOf = [&] { return fs::last_write_time(out); };
    F other;
    // The titles are part of the header, so this file has the same length and a different header.
    other.titles = {"Another network", "of the same size"};  // another header
    F values;
    values.nodeValue = [](int k, int q, int n) { return float(k + q + n) / 2; };  // a changed run
    struct Case {
        const char* what;
        std::function<void()> change;
        bool refused;
    } cases[] = {
        {"untouched", [] {}, false},
        {"moved away and back",
         [&] {
             // Renaming keeps the time of the last change, so the file that comes back passes as
             // the one read.
             fs::rename(out, dir_ / "ASIDE");
             fs::rename(dir_ / "ASIDE", out);
         },
         false},
        {"the same bytes written again, later",
         [&] {
             const auto before = timeOf();
             F{}.Write(out);
             // The time is set a full second later because a quick rewrite could otherwise carry
             // the same time stamp. The bytes are equal, so the time alone causes the refusal.
             fs::last_write_time(out, before + std::chrono::seconds(1));
         },
         true},
        {"another network, its time set back",
         [&] {
             const auto before = timeOf();
             other.Write(out);
             // With the size equal and the time put back, only the header can tell the two files
             // apart.
             fs::last_write_time(out, before);
         },
         true},
        {"another run of the network, same size",
         [&] {
             const auto before = timeOf();
             values.Write(out);
             // Header and size are those of the file read, as only node values differ; the later
             // time is what gives it away.
             fs::last_write_time(out, before + std::chrono::seconds(1));
         },
         true},
        {"cut short", [&] { fs::resize_file(out, fs::file_size(out) - 4); }, true},
        // The file is found without regard to case: the one found is checked, whatever its
        // letters.
        {"renamed in other letters", [&] { fs::rename(out, dir_ / "tiny.out"); }, false},
        {"another network in other letters, its time set back",
         [&] {
             const auto before = timeOf();
             // The old file is removed first, so that the name in other letters is the only one to
             // be found.
             fs::remove(out);
             other.Write(dir_ / "tiny.out");
             fs::last_write_time(dir_ / "tiny.out", before);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Read(F{}), kResultsRead);
        // Kept from before the change, because the message must give this path even when the file
        // is later found under other letters.
        const std::string read = ResultsFilePath();
        c.change();
        VArray<float> nodes(1, 3);
        std::string refusal;
        try {
            ReadNodeStepValues(1, 1, nodes);
        } catch (const ResultsFileChanged& e) {
            refusal = e.what();
            EXPECT_EQ(e.Number(), 59);
        }
        EXPECT_EQ(!refusal.empty(), c.refused);
        if (c.refused) {
            // Named as the results were read from it.
            EXPECT_EQ(refusal,
                      "The results file " + read +
                          " has changed since it was opened (a new calculation or another file under "
                          "its name). Open it again through File > Open to see what it holds now.");
            EXPECT_TRUE(LoadedResultsFileChanged());
            // Read again, the file is the one the results are checked against.
            fs::remove(dir_ / "tiny.out");
            if (fs::exists(out)) fs::resize_file(out, 0);
            F{}.Write(out);
            // A successful read makes this file the one to check against, so the next call passes.
            ASSERT_EQ(ReadSimulationFiles("TINY.OUT"), kResultsRead);
            EXPECT_NO_THROW(ReadNodeStepValues(1, 1, nodes));
        }
        // In a refused case the values come from the second read, otherwise from the first; both
        // times the file holds the default codes.
        EXPECT_FLOAT_EQ(nodes(2), F::NodeCode(1, 1, 2));
        // Puts the name back in capitals, so the next case does not start with two files that
        // differ only in their letters.
        if (fs::exists(dir_ / "tiny.out")) fs::rename(dir_ / "tiny.out", out);
    }
    // Results closed: their file is no longer checked.
    ForgetLoadedResultsIdentity();
    F{}.Write(out);
    // A time five seconds later would be refused while results are loaded; with the identity
    // forgotten there is nothing to compare it with.
    fs::last_write_time(out, timeOf() + std::chrono::seconds(5));
    VArray<float> nodes(1, 3);
    EXPECT_NO_THROW(ReadNodeStepValues(1, 1, nodes));
}

}  // namespace
}  // namespace pelmo::test
