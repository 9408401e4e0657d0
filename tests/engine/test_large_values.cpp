// The large values public networks hold, and the limits of their rows: a nearly shut valve's
// loss coefficient in the millions (a local loss up to 1E10, as a throttle valve's setting) and
// a pump run at 75 times its speed (up to 100). At its limit each is solved: every step
// balanced, every law holding (engine_invariants.cpp watches each solve) and every value of
// the results record a finite Single, also where all of a district's water must pass the valve.
// One beyond is refused by the window's check, the section reader and the engine alike; a valve
// setting of 1E20, which no valve kind is solved with there, stays refused, naming the valve.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "calc/results_engine_util.h"
#include "editors/control_rules_check.h"
#include "editors/link_edit.h"
#include "engine/model_input.h"
#include "engine/report.h"
#include "engine/run.h"
#include "engine_test_util.h"
#include "files/section_test_util.h"
#include "model/model_state.h"
#include "model/value_limits.h"
#include "support/open_project.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace pelmo::test {
namespace {

using qorsim::LinkKind;
using qorsim::test::MemoryRun;
using qorsim::test::NetBuilder;

// A number as the files write it, with every digit its value needs.
std::string FileText(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// Every step balanced, no warning, every value of every record a finite Single.
void ExpectSolved(const MemoryRun& r) {
    const std::string told = r.report.Text(0);
    ASSERT_TRUE(r.ok) << told;
    EXPECT_EQ(r.report.Warnings(), 0) << told;
    size_t balanced = 0;
    for (const std::string& line : r.report.Body())
        balanced += line.find(" balanced after ") != std::string::npos;
    EXPECT_EQ(balanced, r.records.size()) << told;
    for (const std::vector<float>& record : r.records)
        for (size_t i = 0; i < record.size(); ++i) ASSERT_TRUE(std::isfinite(record[i])) << "value " << i;
}

// R (60 m) -> P1 -> J1 (10 m3/h) -> P2 -> J2 (5 m3/h) -> V -> T (20 m): V a throttle valve of
// 100 mm with its setting and local loss, or a pipe of 100 mm, 500 m with its local loss. The
// link V is nearly shut: its flow is what its law gives at the heads across it, within the flow
// accuracy (a trickle far below it reads as any flow within it).
TEST(LargeValues, ANearlyShutValveOrPipeIsSolvedUpToItsLimit) {
    struct Case {
        const char* what;
        bool pipe;
        double setting, loss;
    };
    const double loss_most = RangeOf(ValueField::kLocalLoss).high,
                 setting_most = RangeOf(ValueField::kValveSetting).high;
    const Case cases[] = {
        {"a valve's loss coefficient of 9,999,999", false, 0, 9999999},
        {"a valve's loss coefficient at its limit", false, 0, loss_most},
        {"a throttle valve set at its limit", false, setting_most, 0},
        {"both at their limits", false, setting_most, loss_most},
        {"a pipe's loss coefficient at its limit", true, 0, loss_most},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WithinRange(ValueField::kLocalLoss, c.loss));
        ASSERT_TRUE(WithinRange(ValueField::kValveSetting, c.setting));
        NetBuilder b;
        b.Junction("J1", 0, 10).Junction("J2", 0, 5);
        b.Reservoir("R", 60).Reservoir("T", 20);
        b.Pipe("P1", "R", "J1", 150, 500, 0.1).Pipe("P2", "J1", "J2", 150, 500, 0.1);
        if (c.pipe)
            b.Pipe("V", "J2", "T", 100, 500, 0.1, LinkKind::kPipe, c.loss);
        else
            b.Valve("V", "J2", "T", LinkKind::kTcv, 100, c.setting, c.loss);
        const qorsim::EngineSettings s = qorsim::test::Period(2);
        const MemoryRun r = qorsim::test::RunInMemory(b.Build(), s);
        ExpectSolved(r);
        if (::testing::Test::HasFatalFailure()) return;
        // K v2/2g across it, K the setting and the local loss together: a trickle.
        const double area = M_PI * 0.1 * 0.1 / 4, k = c.setting + c.loss;
        for (size_t t = 0; t < r.records.size(); ++t) {
            const double drop = r.Node(int(t), 12, "J2") - r.Node(int(t), 12, "T");
            const double flow = r.Link(int(t), 2, "V");
            EXPECT_GT(drop, 30);
            EXPECT_GE(flow, 0);
            EXPECT_LE(flow, 3600 * area * std::sqrt(2 * 9.81 * drop / k) * 1.001 + s.qacc);
        }
    }
}

// R (0 m) -> PU -> J1 (5 m3/h) -> P (1 km, 300 mm) -> T (30 m), PU on a curve of 0.016 m at no
// flow that falls to none at 100 m3/h, run by a rule at 75 times its speed (90 m at no flow,
// as a curve given for a speed unit of its own is run) and at the row's limit: the pump
// delivers within its curve, its gain what the curve gives at its speed.
TEST(LargeValues, APumpRunAtSeventyFiveTimesItsSpeedAndAtTheLimitIsSolved) {
    for (const double speed : {75.0, RangeOf(ValueField::kPumpSpeed).high}) {
        SCOPED_TRACE(speed);
        NetBuilder b;
        b.Junction("J1", 0, 5).Reservoir("R", 0).Reservoir("T", 30);
        b.PumpCurve(1, {{0, 100, -1.6e-6, 0, 0.016}}).Pump("PU", "R", "J1", 1);
        b.Pipe("P", "J1", "T", 300, 1000, 0.1);
        b.Rule("LINK PU " + FileText(speed) + " AT TIME 0 HOURS");
        const MemoryRun r = qorsim::test::RunInMemory(b.Build(), qorsim::test::Period(2));
        ExpectSolved(r);
        if (::testing::Test::HasFatalFailure()) return;
        for (size_t t = 0; t < r.records.size(); ++t) {
            const double q = r.Link(int(t), 2, "PU"), gain = r.Node(int(t), 12, "J1");
            EXPECT_GT(q, 5);
            EXPECT_LT(q, 100 * speed);
            EXPECT_NEAR(gain, speed * speed * (0.016 - 1.6e-6 * (q / speed) * (q / speed)), 0.01);
            EXPECT_NEAR(r.Link(int(t), 7, "PU"), speed, 1e-4 * speed);
        }
    }
}

// A setting of 1E20: a pressure or flow-control valve held at it loses the balance, a
// throttle valve that a district's water must pass leaves the equations unsolvable (the
// sample's PRV1 so: unsolved from a coefficient of 1E17). Each kind's row ends far below it,
// and the run of a network from elsewhere is refused naming the valve.
TEST(LargeValues, ASettingOf1E20IsRefusedNamingTheValve) {
    for (const LinkKind kind :
         {LinkKind::kPrv, LinkKind::kPsv, LinkKind::kPbv, LinkKind::kFcv, LinkKind::kTcv}) {
        SCOPED_TRACE(int(kind));
        EXPECT_FALSE(WithinRange(ValveSettingField(int32_t(kind)), 1e20));
        NetBuilder b;
        b.Junction("J1", 0, 10).Junction("J2", 0, 5);
        b.Reservoir("R", 60).Reservoir("T", 20);
        b.Pipe("P1", "R", "J1", 150, 500, 0.1).Pipe("P2", "J1", "J2", 150, 500, 0.1);
        b.Valve("V", "J2", "T", kind, 100, 1e20);
        const MemoryRun r = qorsim::test::RunInMemory(b.Build(), qorsim::test::Period(2));
        EXPECT_FALSE(r.prepared);
        EXPECT_TRUE(r.ReportHas("link V: its setting 1e+20 ")) << r.report.Text(0);
    }
}

// The sample with PRV1 a throttle valve: each of the three rows at its limit, at the value a
// public network holds and one beyond, through the window's check, the reader of the saved
// files and the engine's reading of them. What the three take the program runs to its end.
class LargeValueDoors : public SectionFileTest {
protected:
    void SetUp() override {
        SectionFileTest::SetUp();
        folder_ = CopySample("large");
        ASSERT_FALSE(folder_.empty());
        bas_ = ReadFileBytes(folder_ / "TOWN.BAS");
        stf_ = ReadFileBytes(folder_ / "TOWN.STF");
    }
    static std::string Replaced(std::string text, const std::string& lineStart, const std::string& line) {
        const size_t at = text.find("\n" + lineStart);
        EXPECT_NE(at, std::string::npos) << lineStart;
        if (at == std::string::npos) return text;
        text.replace(at + 1, text.find('\r', at) - at - 1, line);
        return text;
    }
    bool OpensWhole() {
        ResetModelState();
        ui_.Clear();
        ui_.msgBoxAnswers = {vbNo, vbNo, vbNo};
        return OpenProjectFile((folder_ / "TOWN.PRO").string()) && ui_.messages.empty();
    }
    // The engine's report of its reading of the project, "" when it found no error.
    std::string EngineErrors() {
        qorsim::ProjectInput in;
        qorsim::Report report;
        qorsim::ReadProject((folder_ / "TOWN.PRO").string(), &in, &report);
        return report.Errors() == 0 ? "" : report.Text(0);
    }

    fs::path folder_;
    std::string bas_, stf_;
};

TEST_F(LargeValueDoors, EachRowIsTakenUpToItsLimitAndRefusedBeyondByEveryDoor) {
    struct Row {
        const char* what;
        ValueField field;
        std::vector<double> more;  // values a public network holds, beside the limit and one beyond
        // The files with the value; the window's refusal of it, "" when taken.
        std::function<void(const std::string&)> write;
        std::function<std::string(const std::string&)> window;
        const char* named;  // what the engine's refusal names
    };
    const std::string valve = "PRV1 J25 J26 110 TCV ";
    auto valveWindow = [](LinkField box) {
        return [box](const std::string& text) { return LinkBoxRefusal(box, kLinkTCV, text); };
    };
    const Row rows[] = {
        {"a valve's local loss",
         ValueField::kLocalLoss,
         {9999999, 99999999},
         [&](const std::string& v) {
             WriteFileBytes(folder_ / "TOWN.BAS",
                            Replaced(bas_, "PRV1 ", valve + "0 " + v + " ; nearly shut"));
         },
         valveWindow(LinkField::kValveLoss),
         "line 116"},
        {"a pipe's local loss",
         ValueField::kLocalLoss,
         {9999999},
         [&](const std::string& v) {
             WriteFileBytes(folder_ / "TOWN.BAS",
                            Replaced(bas_, "P41 ", "P41 J05 TOWER 250 180 .1 " + v + " ;"));
         },
         [](const std::string& text) { return LinkBoxRefusal(LinkField::kPipeLoss, kLinkPipe, text); },
         "line 107"},
        {"a throttle valve's setting",
         ValueField::kValveSetting,
         {9999999, 1e20},
         [&](const std::string& v) {
             WriteFileBytes(folder_ / "TOWN.BAS", Replaced(bas_, "PRV1 ", valve + v + " 0 ; nearly shut"));
         },
         valveWindow(LinkField::kSetting),
         "line 116"},
        {"a pump's speed",
         ValueField::kPumpSpeed,
         {75},
         [&](const std::string& v) {
             WriteFileBytes(folder_ / "TOWN.STF", Replaced(stf_, "LINK PUMP1 OPEN IF",
                                                           "LINK PUMP1 " + v + " IF NODE TOWER BELOW 1.5 ;"));
         },
         [this](const std::string& text) {
             // The controls editor's check of its row, the sample open.
             int32_t bad = 0;
             const clsError e =
                 CheckControlLine("LINK PUMP1 " + text + " IF NODE TOWER BELOW 1.5", bad, true);
             return e.number == 0 ? std::string() : e.Description + " ";
         },
         "line 31 of controls file TOWN.STF"},
    };
    for (const Row& row : rows) {
        const ValueRange& range = RangeOf(row.field);
        const double beyond = range.single ? double(std::nextafter(float(range.high), INFINITY))
                                           : std::nextafter(range.high, INFINITY);
        std::vector<double> values = row.more;
        values.push_back(range.high);
        values.push_back(beyond);
        for (const double v : values) {
            const std::string text = FileText(v);
            SCOPED_TRACE(std::string(row.what) + " " + text);
            const bool taken = WithinRange(row.field, v);
            EXPECT_EQ(taken, v <= range.high);
            // The window, the sample as it comes.
            WriteFileBytes(folder_ / "TOWN.BAS", bas_);
            WriteFileBytes(folder_ / "TOWN.STF", stf_);
            ASSERT_TRUE(OpensWhole()) << ui_.AllPrompts();
            const std::string refusal = row.window(text);
            EXPECT_EQ(refusal.empty(), taken && KeptAsTyped(row.field, text)) << refusal;
            if (!taken) {
                EXPECT_NE(refusal.find(RangeText(row.field)), std::string::npos) << refusal;
            }
            // The reader and the engine, the value in the files.
            row.write(text);
            EXPECT_EQ(OpensWhole(), taken) << ui_.AllPrompts();
            const std::string errors = EngineErrors();
            EXPECT_EQ(errors.empty(), taken) << errors;
            if (!taken) {
                EXPECT_NE(errors.find(row.named), std::string::npos) << errors;
                EXPECT_NE(errors.find(RangeText(row.field)), std::string::npos) << errors;
                continue;
            }
            // Solved: the district below PRV1 gets its water through the valve at a loss its
            // junctions' pressures show, told as warnings.
            const int status = qorsim::RunProgram({"qorsim", (folder_ / "TOWN.PRO").string(), "$", "$$"});
            const std::string report = ReadFileBytes(folder_ / "$");
            EXPECT_EQ(status, qorsim::kRunOk) << report;
            EXPECT_EQ(report.find("not balanced"), std::string::npos) << report;
            EXPECT_EQ(report.find("no convergence"), std::string::npos) << report;
        }
    }
}

}  // namespace
}  // namespace pelmo::test
