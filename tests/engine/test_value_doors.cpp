// Every field of the table of what a network can have (model/value_limits.h), walked with its
// edge values through the three doors a value comes in by: the window's reader (a number
// typed or pasted into a field), the section reader after a save (the value stored as the
// field keeps it, File > Save, the project opened again), and the engine's reading of the
// saved project. For each value the three accept or the three refuse: nothing a window takes
// makes a project that will not open again or calculate, and nothing a file holds that the
// engine refuses opens without a word.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "calc/calc_settings.h"
#include "calc/demand_bound.h"
#include "calc/engine_settings.h"
#include "calc/results_engine_util.h"
#include "editors/control_rules_check.h"
#include "engine/demand.h"
#include "engine/model_input.h"
#include "engine/report.h"
#include "engine/run.h"
#include "engine/settings.h"
#include "files/project.h"
#include "files/section_test_util.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/run_limits.h"
#include "model/value_limits.h"
#include "support/open_project.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace pelmo::test {
namespace {

// Where a field stands in the sample: the file and line that hold it (found by the line's
// start), the word of that line, and where the open model keeps it.
struct Place {
    ValueField field;
    const char* file;
    const char* lineStart;
    int word;  // 1-based; 0: a line of its own added after lineStart's line ("J01 <value>")
    std::function<void(double)> store;  // the value into the open model, as the field keeps it
};

int32_t Node(const char* name) {
    return FindNodeIndex(name);
}
int32_t Link(const char* name) {
    return FindLinkIndex(name);
}
TankRecord& Tower() {
    for (int32_t t = 1; t <= Tanks.UBound(); ++t)
        if (Tanks(t).NodeName.Trimmed() == "TOWER") return Tanks(t);
    return Tanks(1);
}

// A number as the files write it, with every digit its value needs.
std::string FileText(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::vector<Place> Places() {
    auto single = [](double v) { return float(v); };  // as the field keeps it: inf beyond a Single
    return {
        {ValueField::kCoordinate, "TOWN.XY", "J01 ", 2, [](double v) { NodeX(Node("J01")) = v; }},
        {ValueField::kGroundLevel, "TOWN.XY", "J01 ", 4, [](double v) { NodeZ(Node("J01")) = v; }},
        {ValueField::kDemand, "TOWN.BAS", " .5 ", 1,
         [single](double v) { NodeDemands(1, Node("J01")).AvgDemand = single(v); }},
        {ValueField::kPatternNumber, "TOWN.BAS", " .5 ", 2,
         [](double v) { NodeDemands(1, Node("J01")).HourPattern = std::to_string(int(v)); }},
        {ValueField::kPipeDiameter, "TOWN.BAS", "P01 ", 4,
         [single](double v) { LinkDiameters(Link("P01")) = LinkRecords(Link("P01")).Diameter = single(v); }},
        {ValueField::kPipeLength, "TOWN.BAS", "P01 ", 5,
         [single](double v) { LinkLengths(Link("P01")) = LinkRecords(Link("P01")).Length = single(v); }},
        {ValueField::kPipeRoughness, "TOWN.BAS", "P01 ", 6,
         [single](double v) { LinkRoughness(Link("P01")) = LinkRecords(Link("P01")).Roughness = single(v); }},
        {ValueField::kLocalLoss, "TOWN.BAS", "P41 ", 7,
         [single](double v) {
             LinkLocalLosses(Link("P41")) = LinkRecords(Link("P41")).LocalLoss = single(v);
         }},
        {ValueField::kValveDiameter, "TOWN.BAS", "PRV1 ", 4,
         [single](double v) { LinkDiameters(Link("PRV1")) = Valves(1).Diameter = single(v); }},
        {ValueField::kPressureValveSetting, "TOWN.BAS", "PRV1 ", 6,
         [single](double v) { Valves(1).Setting = single(v); }},
        {ValueField::kTankLevel, "TOWN.BAS", "TOWER ", 2,
         [single](double v) { Tower().InitLevel = single(v); }},
        {ValueField::kTankDiameter, "TOWN.BAS", "TOWER ", 5,
         [single](double v) { Tower().Diameter = single(v); }},
        {ValueField::kTankVolume, "TOWN.BAS", "TOWER ", 6,
         [single](double v) { Tower().MinVolume = single(v); }},
        {ValueField::kPressureThreshold, "TOWN.STF", "GLOBAL ", 0,
         [single](double v) {
             PressureSettings.ReDim(0, 1);
             PressureSettings(1).NodeName = "J01";
             PressureSettings(1).Setting = single(v);
         }},
        {ValueField::kInitialQuality, "TOWN.WQI", "RIVER            .8", 2,
         [single](double v) { InitialQualities(1).InitialQuality = single(v); }},
        {ValueField::kQualityValue, "TOWN.WQI", "RIVER               .8", 2,
         [single](double v) { QualitySources(1).Concentration = single(v); }},
        // The water-quality options' own boxes.
        {ValueField::kQualityValue, "TOWN.WQI", "GLOBAL BULK", 3,
         [single](double v) { GlobalBulkCoeff = single(v); }},
        {ValueField::kDiffusivity, "TOWN.WQI", "DIFFUSITY", 2,
         [single](double v) { Diffusivity = single(v); }},
        {ValueField::kLimitingPotential, "TOWN.WQI", "LIMITING", 3,
         [single](double v) { LimitingPotential = single(v); }},
        // A control rule's setting of a pump: its relative speed.
        {ValueField::kPumpSpeed, "TOWN.STF", "LINK PUMP1 CLOSED IF", 3,
         [](double v) {
             ControlRules(1).RuleText =
                 RegionalRuleText("LINK PUMP1 " + FileText(v) + " IF NODE TOWER ABOVE 5.5");
         }},
    };
}

// The edge values of a field: 0, the smallest and largest it takes, just beyond each, a
// Single's 0 (1E-46), 1E30, 39 nines; and texts that are no number.
struct Edge {
    std::string text;              // as the files write it ("." decimal mark)
    std::optional<double> number;  // its value, when it is a number
};
std::vector<Edge> Edges(ValueField field) {
    const ValueRange& r = RangeOf(field);
    std::vector<double> values = {0, 1e-46, 1e30, -1e30, r.high, r.high * (1 + 1e-6)};
    if (r.lowIncluded) {
        values.push_back(r.low);
        values.push_back(r.low == 0 ? -1e-3 : r.low * (1 + 1e-6));
    } else {
        values.push_back(r.single ? double(std::nextafter(float(r.low), 1.0f)) : std::nextafter(r.low, 1.0));
    }
    if (r.whole) values.push_back(r.high - 0.5);
    // A value of few digits inside the range: what every field keeps as typed.
    values.push_back(r.whole ? std::floor(r.high / 10) : r.high / 10);
    std::vector<Edge> edges;
    for (const double v : values) edges.push_back({FileText(v), v});
    edges.push_back({std::string(39, '9'), 1e39});
    edges.push_back({"", std::nullopt});
    edges.push_back({"word", std::nullopt});
    return edges;
}

// The line of `text` that starts with `start`, with word `word` made `value` (an empty value
// leaves the word out); word 0 adds a line "J01 <value>" after it.
std::string WithWord(const std::string& text, const std::string& start, int word, const std::string& value) {
    std::size_t at = text.find("\n" + start);
    at = at == std::string::npos ? 0 : at + 1;
    const std::size_t end = text.find('\r', at);
    const std::string line = text.substr(at, end - at);
    std::string changed;
    if (word == 0) {
        changed = line + "\r\nJ01 " + value;
    } else {
        // Words up to the comment, each kept as it stands but the one changed.
        const std::size_t semicolon = line.find(';');
        std::string body = line.substr(0, semicolon),
                    comment = semicolon == std::string::npos ? "" : line.substr(semicolon);
        std::vector<std::string> words;
        for (std::size_t i = 0; i < body.size();) {
            while (i < body.size() && body[i] == ' ') ++i;
            const std::size_t from = i;
            while (i < body.size() && body[i] != ' ') ++i;
            if (i > from) words.push_back(body.substr(from, i - from));
        }
        EXPECT_GE(int(words.size()), word) << line;
        words[std::size_t(word - 1)] = value;
        for (const std::string& w : words)
            if (!w.empty()) changed += (changed.empty() && !start.starts_with(" ") ? "" : " ") + w;
        changed += " " + comment;
    }
    return text.substr(0, at) + changed + text.substr(end);
}

class ValueDoors : public SectionFileTest {
protected:
    void SetUp() override {
        SectionFileTest::SetUp();
        folder_ = CopySample("doors");
        ASSERT_FALSE(folder_.empty());
        for (const fs::directory_entry& file : fs::directory_iterator(folder_))
            original_[file.path().filename().string()] = ReadFileBytes(file.path());
    }
    // The sample's files as they came (those a save or an edit changed written again).
    void Restore() {
        for (const fs::directory_entry& file : fs::directory_iterator(folder_))
            if (!original_.count(file.path().filename().string())) fs::remove(file.path());
        for (const auto& [name, bytes] : original_)
            if (ReadFileBytes(folder_ / name) != bytes) WriteFileBytes(folder_ / name, bytes);
    }
    std::string Pro() const { return (folder_ / "TOWN.PRO").string(); }
    // The project opened whole: no line refused. (A pattern number the patterns file lacks is
    // told, and calculated with a factor of 1: no refusal.)
    bool OpensWhole() {
        ResetModelState();
        ui_.Clear();
        ui_.msgBoxAnswers = {vbNo, vbNo, vbNo, vbNo};
        const bool open = OpenProjectFile(Pro());
        std::erase_if(ui_.messages,
                      [](const auto& m) { return m.prompt.find(Str(1879)) != std::string::npos; });
        return open && ui_.messages.empty();
    }
    bool EngineReads() {
        qorsim::ProjectInput in;
        qorsim::Report report;
        const bool read = qorsim::ReadProject(Pro(), &in, &report);
        engineReport_.clear();
        for (const std::string& line : report.Body()) engineReport_ += line + "\n";
        return read && report.Errors() == 0;
    }

    fs::path folder_;
    std::map<std::string, std::string> original_;
    std::string engineReport_;
};

TEST_F(ValueDoors, EveryFieldAtItsEdgesIsTakenOrRefusedByAllThreeDoors) {
    int taken = 0, refused = 0;
    for (const RegionalSymbols& symbols : BothDecimalSymbols()) {
        ScopedRegional regional(symbols);
        for (const Place& place : Places()) {
            for (const Edge& edge : Edges(place.field)) {
                // The text as the user types it: the regional decimal symbol.
                std::string typed = edge.text;
                if (const std::size_t point = typed.find('.'); point != std::string::npos)
                    typed.replace(point, 1, symbols.decimal);
                SCOPED_TRACE(std::string(FieldName(place.field)) + " \"" + typed + "\" under \"" +
                             symbols.decimal + "\"");
                const FieldNumber window = ReadFieldNumber(place.field, typed, FieldName(place.field));
                // The window also refuses what the files would not give back as typed (1E-46 in
                // a Single is 0), which the reader of a file takes as the field keeps it.
                const bool kept = KeptAsTyped(place.field, typed);
                Restore();
                // A number the model can hold goes in as its field keeps it and is saved;
                // any other text stands in the file as a file from elsewhere could hold it.
                const bool stored = edge.number && (place.field != ValueField::kPatternNumber || window.ok);
                bool saved = false;
                if (stored) {
                    ASSERT_TRUE(OpensWhole()) << ui_.AllPrompts();
                    place.store(*edge.number);
                    ProjectModified = true;
                    ui_.Clear();
                    // The save reads back what it writes: it is the fourth door, and refuses
                    // what the window refuses, replacing nothing.
                    saved = SaveProject();
                    EXPECT_EQ(saved && kept, window.ok) << ui_.AllPrompts();
                }
                if (!saved) {
                    const fs::path file = folder_ / place.file;
                    WriteFileBytes(file,
                                   WithWord(ReadFileBytes(file), place.lineStart, place.word, edge.text));
                }
                const bool reader = OpensWhole();
                const std::string told = ui_.AllPrompts();
                const bool engine = EngineReads();
                EXPECT_EQ(engine, reader) << "reader: " << told << "\nengine: " << engineReport_;
                if (edge.text.empty()) {
                    // A blank field cannot stand in a file of words between blanks: there it is
                    // the line without the word, which the readers refuse where the line then
                    // lacks a word its section asks for, and read as the line's shorter form
                    // where the field may be left out. The window refuses it.
                    EXPECT_FALSE(window.ok);
                    continue;
                }
                EXPECT_EQ(reader && kept, window.ok) << window.reason << "\nreader: " << told;
                EXPECT_TRUE(!window.ok || stored);
                EXPECT_TRUE(window.ok || !window.reason.empty());
                ++(window.ok ? taken : refused);
            }
        }
    }
    // Both outcomes walked for every field under both symbols.
    EXPECT_GE(taken, 2 * 20 * 3);
    EXPECT_GE(refused, 2 * 20 * 5);
}

// The engine run on the sample with each row of the table at its limits, one at a time (J01
// given growth pattern 1, 2 % a year from 2000, so that the growth rows have a place), and
// with both growth rows at their ends at once (25 % a year from 1900 in 2026): the run
// completes, or its report names the element whose value it cannot calculate with; a step
// that does not converge names where its last trial moved most.
TEST_F(ValueDoors, TheEngineOnTheSampleWithEachRowAtItsLimitsCompletesOrNamesTheElement) {
    struct Row {
        ValueField field;
        const char* file;
        const char* lineStart;
        int word;
        const char* named;  // what an error names
    };
    const Row rows[] = {
        {ValueField::kGroundLevel, "TOWN.XY", "J01 ", 4, "J01"},
        {ValueField::kDemand, "TOWN.BAS", " .5 ", 1, "J01"},
        {ValueField::kPipeDiameter, "TOWN.BAS", "P01 ", 4, "P01"},
        {ValueField::kPipeLength, "TOWN.BAS", "P01 ", 5, "P01"},
        {ValueField::kPipeRoughness, "TOWN.BAS", "P01 ", 6, "P01"},
        {ValueField::kLocalLoss, "TOWN.BAS", "P41 ", 7, "P41"},
        {ValueField::kValveDiameter, "TOWN.BAS", "PRV1 ", 4, "PRV1"},
        {ValueField::kPressureValveSetting, "TOWN.BAS", "PRV1 ", 6, "PRV1"},
        {ValueField::kTankLevel, "TOWN.BAS", "TOWER ", 2, "TOWER"},
        {ValueField::kTankDiameter, "TOWN.BAS", "TOWER ", 5, "TOWER"},
        {ValueField::kTankVolume, "TOWN.BAS", "TOWER ", 6, "TOWER"},
        {ValueField::kPressureThreshold, "TOWN.STF", "GLOBAL ", 2, "network"},
        {ValueField::kPatternValue, "TOWN.PAT", "001    .5", 2, "hour pattern 1"},
        {ValueField::kGrowthYear, "TOWN.PAT", "0001      2000", 2, "growth pattern 1"},
        {ValueField::kGrowthPercentage, "TOWN.PAT", "0001          2", 2, "growth pattern 1"},
        // A curve's row is judged by the heads it gives: the library's reader names the curve.
        {ValueField::kCurveValue, "TOWN.PHF", "            0.00", 2, "Pump No. 1, row 1"},
        {ValueField::kCurveCoefficient, "TOWN.PHF", "            0.00", 3, "Pump No. 1, row 1"},
        {ValueField::kCurveCoefficient, "TOWN.PHF", "            0.00", 4, "Pump No. 1, row 1"},
        {ValueField::kCurveCoefficient, "TOWN.PHF", "            0.00", 5, "Pump No. 1, row 1"},
        {ValueField::kPumpSpeed, "TOWN.STF", "LINK PUMP1 OPEN IF", 3, "PUMP1"},
    };
    // J01's growth pattern and the pattern itself.
    auto withGrowth = [&] {
        WriteFileBytes(folder_ / "TOWN.BAS", WithWord(ReadFileBytes(folder_ / "TOWN.BAS"), " .5 ", 6, "1"));
        std::string pat = ReadFileBytes(folder_ / "TOWN.PAT");
        pat.insert(pat.find("[END]"), "[RELATIVE GROWTH]\r\n0001      2000 ; \r\n0001          2\r\n\r\n");
        WriteFileBytes(folder_ / "TOWN.PAT", pat);
    };
    auto run = [&](const std::string& what) {
        SCOPED_TRACE(what);
        const int status = qorsim::RunProgram({"qorsim", Pro(), "$", "$$"});
        const std::string report = ReadFileBytes(folder_ / "$");
        EXPECT_NE(status, qorsim::kRunFailed) << report;
        // Every step that did not converge says where.
        for (std::size_t at = report.find("no convergence"); at != std::string::npos;
             at = report.find("no convergence", at + 1))
            EXPECT_EQ(report.compare(report.find('\n', at) + 1, 36, "    where the last trial moved most:"),
                      0)
                << report;
        return std::pair{status, report};
    };
    int refused = 0;
    for (const Row& row : rows) {
        const ValueRange& r = RangeOf(row.field);
        const double low = r.lowIncluded ? r.low : double(std::nextafter(float(r.low), 1.0f));
        for (const double v : {low, r.high}) {
            Restore();
            withGrowth();
            const fs::path file = folder_ / row.file;
            WriteFileBytes(file, WithWord(ReadFileBytes(file), row.lineStart, row.word, FileText(v)));
            const auto [status, report] = run(std::string(FieldName(row.field)) + " " + FileText(v));
            if (status == qorsim::kRunOk) continue;
            ++refused;
            const std::size_t error = report.find("*** ERROR");
            ASSERT_NE(error, std::string::npos) << report;
            EXPECT_NE(report.find(row.named, error), std::string::npos) << report;
        }
    }
    EXPECT_GT(refused, 0);
    // The growth that compounds to 1.6E+12 by the sample's year.
    Restore();
    withGrowth();
    std::string pat = ReadFileBytes(folder_ / "TOWN.PAT");
    pat = WithWord(WithWord(pat, "0001      2000", 2, "1900"), "0001          2", 2, "25");
    WriteFileBytes(folder_ / "TOWN.PAT", pat);
    const auto [status, report] = run("25 % a year from 1900");
    EXPECT_EQ(status, qorsim::kRunInputError);
    EXPECT_NE(report.find("*** ERROR node J01: its demand can reach"), std::string::npos) << report;
    EXPECT_NE(report.find("growth pattern 1: 1.62428e+12 in 2026 (25 % a year from 1900)"), std::string::npos)
        << report;
}

// The calculation dialog's OK forms each junction's largest demand from the open model as the
// engine forms it from the files: the sample as it comes, with J01's growth pattern at 2 % and
// at 25 % a year, with an hour multiplier of 1E10 and with a day factor of 0 (kept as -99),
// in three years; the same junction and the same demand, and the same verdict.
TEST_F(ValueDoors, TheDialogFormsTheLargestDemandAsTheEngineDoes) {
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"as it comes", [] {}},
        {"growth 2 %", [] {}},
        {"growth 25 % from 1900",
         [this] {
             WriteFileBytes(folder_ / "TOWN.PAT", WithWord(WithWord(ReadFileBytes(folder_ / "TOWN.PAT"),
                                                                    "0001      2000", 2, "1900"),
                                                           "0001          2", 2, "25"));
         }},
        {"day factor 0",
         [this] {
             WriteFileBytes(folder_ / "TOWN.PAT",
                            WithWord(ReadFileBytes(folder_ / "TOWN.PAT"), "001       1", 2, "0"));
         }},
        {"hour multiplier 1E10",
         [this] {
             WriteFileBytes(folder_ / "TOWN.PAT",
                            WithWord(ReadFileBytes(folder_ / "TOWN.PAT"), "001    .5", 4, "1E10"));
         }},
    };
    for (const Case& c : cases) {
        Restore();
        if (std::string(c.what) != "as it comes") {
            WriteFileBytes(folder_ / "TOWN.BAS",
                           WithWord(ReadFileBytes(folder_ / "TOWN.BAS"), " .5 ", 6, "1"));
            std::string pat = ReadFileBytes(folder_ / "TOWN.PAT");
            pat.insert(pat.find("[END]"),
                       "[RELATIVE GROWTH]\r\n0001      2000 ; \r\n0001          2\r\n\r\n");
            WriteFileBytes(folder_ / "TOWN.PAT", pat);
        }
        c.change();
        ASSERT_TRUE(OpensWhole()) << c.what << ui_.AllPrompts();
        qorsim::Network net;
        qorsim::ModelInputIssues issues;
        ASSERT_TRUE(qorsim::NetworkFromModel(&net, &issues)) << c.what;
        for (const int32_t year : {1950, 2026, 2200}) {
            SCOPED_TRACE(std::string(c.what) + " in " + std::to_string(year));
            const FormedDemand dialog = LargestFormedDemand(year);
            int node = -1;
            const double engine = qorsim::DemandModel(net, year, nullptr).Largest(&node);
            ASSERT_GE(node, 0);
            EXPECT_EQ(NodeNames(dialog.node), net.nodes[std::size_t(node)].name);
            EXPECT_NEAR(dialog.most, engine, 1e-6 * engine);
            EXPECT_EQ(FormedDemandRefusal(year).empty(), engine <= RangeOf(ValueField::kDemand).high);
        }
    }
    // The multiplier alone, without a growth: the message names the node and its patterns.
    EXPECT_EQ(
        FormedDemandRefusal(1950),
        "The demand of J04 can reach 1.44375E+10 m3/h: 1.25 m3/h on average, times 1.155E+10 by its hour, "
        "day, correction and leakage patterns. A node's demand is at most 1000000 m3/h: change the demand or "
        "the "
        "patterns.");
}

// The calculation dialog's OK and the engine's reading of the settings file it writes: for
// each field at the edges of its limits (model/run_limits.h), typed under either decimal
// symbol, what OK takes the engine reads, and what the engine would refuse OK refuses.
TEST_F(ValueDoors, WhatTheCalculationDialogTakesTheEngineReads) {
    EXPECT_EQ(RunLimitOf(RunField::kSegments).high, qorsim::kMostSegments);
    struct Case {
        const char* what;
        std::function<void(EngineIniFields&, const std::string& d)> change;
        bool taken;
        bool engineTakesMore = false;  // beyond the dialog's range, the engine's own lenience
    };
    const Case cases[] = {
        {"as it opens", [](EngineIniFields&, const std::string&) {}, true},
        {"iterations 32767", [](EngineIniFields& f, const std::string&) { f.MaxIt = "32767"; }, true},
        {"iterations 99999999999", [](EngineIniFields& f, const std::string&) { f.MaxIt = "99999999999"; },
         false},
        {"iterations 0", [](EngineIniFields& f, const std::string&) { f.MaxIt = "0"; }, false},
        {"accuracy Q 0", [](EngineIniFields& f, const std::string&) { f.Qacc = "0"; }, false},
        {"accuracy Q 1E-46", [](EngineIniFields& f, const std::string&) { f.Qacc = "1E-46"; }, false},
        {"accuracy H 2.5", [](EngineIniFields& f, const std::string& d) { f.Hacc = "2" + d + "5"; }, true},
        {"accuracy H pasted 2.5", [](EngineIniFields& f, const std::string&) { f.Hacc = "2.5"; }, true},
        {"accuracy 39 nines", [](EngineIniFields& f, const std::string&) { f.Qacc = std::string(39, '9'); },
         false},
        {"year 99999", [](EngineIniFields& f, const std::string&) { f.HYear = "99999"; }, false},
        {"year 2200", [](EngineIniFields& f, const std::string&) { f.HYear = "2200"; }, true},
        {"year 1899", [](EngineIniFields& f, const std::string&) { f.HYear = "1899"; }, false},
        {"hydraulic step 0", [](EngineIniFields& f, const std::string&) { f.HHStep = "0"; }, false},
        {"report step 0", [](EngineIniFields& f, const std::string&) { f.RStep = "0"; }, false},
        {"one time, steps of 0",
         [](EngineIniFields& f, const std::string&) {
             f.option = kOptionTime;
             f.Tijdstip = f.RStart = "6";
             f.HHStep = f.RStep = "0";
         },
         true},
        {"stop 32767", [](EngineIniFields& f, const std::string&) { f.HFinish = "32767"; }, true},
        {"stop 32768", [](EngineIniFields& f, const std::string&) { f.HFinish = "32768"; }, false},
        {"stop blank", [](EngineIniFields& f, const std::string&) { f.HFinish = ""; }, false},
        {"stop a word", [](EngineIniFields& f, const std::string&) { f.HFinish = "day"; }, false},
        {"segments 0", [](EngineIniFields& f, const std::string&) { f.MaxSeg = "0"; }, false},
        {"segments 60000", [](EngineIniFields& f, const std::string&) { f.MaxSeg = "60000"; }, true},
        // More segments than a pipe holds: the engine takes the most it can.
        {"segments 60001", [](EngineIniFields& f, const std::string&) { f.MaxSeg = "60001"; }, false, true},
        {"quality step blank", [](EngineIniFields& f, const std::string&) { f.TimeStp = ""; }, true},
    };
    const TimeUnitNames names = CurrentTimeUnitNames();
    for (const RegionalSymbols& symbols : BothDecimalSymbols()) {
        ScopedRegional regional(symbols);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " under \"" + symbols.decimal + "\"");
            EngineIniFields f;
            f.option = kOptionFrom;
            f.HStart = "0", f.HFinish = "24", f.HYear = "2005", f.HHStep = "1", f.MaxIt = "40";
            f.Qacc = "0" + symbols.decimal + "01", f.Hacc = "0" + symbols.decimal + "01";
            f.HOutput = "TOWN", f.Boutput = "TOWN", f.PagSize = "55", f.RStart = "0", f.RStep = "1";
            f.TimeStp = "5", f.MinRtime = "1", f.MaxSeg = "100";
            for (int i = 1; i <= 7; ++i) f.combo[size_t(i)] = names.hour;
            f.combo[6] = f.combo[7] = names.minute;
            c.change(f, symbols.decimal);
            ui_.Clear();
            const SettingsRefusal refusal = CheckCalculationSettings(f, names, true);
            EXPECT_EQ(refusal.check == 0, c.taken) << ui_.AllPrompts();
            // What OK writes, the engine reads; what it refused, the engine refuses too.
            std::string text;
            try {
                BuildEngineIniText(f, names, text);
            } catch (const std::exception&) {
                EXPECT_FALSE(c.taken);
                continue;
            }
            qorsim::EngineSettings settings;
            std::string why;
            EXPECT_EQ(qorsim::ReadEngineSettings(text, &settings, &why), c.taken || c.engineTakesMore)
                << why << "\n"
                << text;
        }
    }
}

}  // namespace
}  // namespace pelmo::test
