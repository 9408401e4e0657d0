#pragma once
// Shared set-up for the model tests: a fresh model state, application object and regional
// symbols per test, and a small builder that fills the arrays directly (without the
// operations under test).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/stf_file.h"
#include "model/app_objects.h"
#include "model/consistency.h"
#include "model/model_state.h"
#include "platform/regional.h"

namespace pelmo::test {

inline RegionalSymbols PointSymbols() {
    return {".", ",", ".", ","};
}
inline RegionalSymbols CommaSymbols() {
    return {",", ".", ",", "."};
}

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        ResetModelState();
        ResetAppObject();
        SetRegional(PointSymbols());
    }
};

// Sets the regional symbols for one scope.
class ScopedRegional {
public:
    explicit ScopedRegional(const RegionalSymbols& s) : saved_(Regional()) { SetRegional(s); }
    ~ScopedRegional() { SetRegional(saved_); }

private:
    RegionalSymbols saved_;
};

// Sets the regional symbols for one scope of a test with a project open, as if the project
// had been read under them (the program reads the symbols once, when it starts): the control
// rules, which the program holds in the user's notation, follow them.
class ScopedRegionalOfOpenProject {
public:
    explicit ScopedRegionalOfOpenProject(const RegionalSymbols& s) : saved_(Regional()) { Switch(s); }
    ~ScopedRegionalOfOpenProject() { Switch(saved_); }
    static void Switch(const RegionalSymbols& s) {
        std::vector<std::string> rules;
        for (int32_t i = 1; !ControlRules.Empty() && i <= ControlRules.UBound(); ++i)
            rules.push_back(RuleTextToPoint(ControlRules(i).RuleText.str()));
        SetRegional(s);
        for (std::size_t i = 0; i < rules.size(); ++i)
            ControlRules(int32_t(i) + 1).RuleText = RuleTextToLocale(rules[i]);
    }

private:
    RegionalSymbols saved_;
};

struct LinkSpec {
    std::string name;
    int32_t kind;
    std::string node1, node2;
};

// Fills the node, tank, link and valve arrays to exactly their counts. Links are given in
// block order; their end numbers are found by name (0 when absent); a tank gets a comment
// "tank <name>" in its record and its first category.
inline void SetNetwork(const std::vector<std::string>& junctions, const std::vector<std::string>& tanks,
                       const std::vector<LinkSpec>& links) {
    JunctionCount = int32_t(junctions.size());
    TankCount = int32_t(tanks.size());
    NodeCount = JunctionCount + TankCount;
    for (auto* a : {&NodeX, &NodeY, &NodeZ}) a->ReDim(1, NodeCount);
    for (auto* a : {&NodeKinds, &NodeDemandCounts, &NodeInfoFlags}) a->ReDim(1, NodeCount);
    NodeNames.ReDim(1, NodeCount);
    NodeDemands.ReDim(1, 5, 1, NodeCount);
    Tanks.ReDim(0, TankCount);
    for (int32_t i = 1; i <= NodeCount; ++i) {
        bool tank = i > JunctionCount;
        NodeNames(i) = tank ? tanks[std::size_t(i - JunctionCount - 1)] : junctions[std::size_t(i - 1)];
        NodeX(i) = 10.0 * i;
        NodeY(i) = 20.0 * i;
        NodeZ(i) = i;
        NodeKinds(i) = tank ? kNodeTank : kNodeJunction;
        NodeInfoFlags(i) = 100 + i;
        if (tank) {
            TankRecord& t = Tanks(i - JunctionCount);
            t.NodeName = NodeNames(i);
            t.TankType = kTankFixedHead;
            t.Comment = "tank " + NodeNames(i);
            NodeDemands(1, i).Comment = "tank " + NodeNames(i);
        } else {
            NodeDemandCounts(i) = 1;
            NodeDemands(1, i).AvgDemand = float(i);
            NodeDemands(1, i).Comment = "junction " + NodeNames(i);
        }
    }
    LinkCount = int32_t(links.size());
    PumpCount = HydrantCount = ValveCount = 0;
    for (auto* a : {&LinkNames, &LinkNode1Names, &LinkNode2Names}) a->ReDim(1, LinkCount);
    for (auto* a : {&LinkNode1, &LinkNode2, &LinkKinds, &LinkCurveNumbers, &LinkStatus, &LinkInfoFlags,
                    &LinkFlowDirections})
        a->ReDim(1, LinkCount);
    for (auto* a : {&LinkDiameters, &LinkLengths, &LinkRoughness, &LinkLocalLosses, &LinkMapLengths,
                    &LinkMapValues, &LinkSpareValues})
        a->ReDim(1, LinkCount);
    LinkRecords.ReDim(1, LinkCount);
    Valves.ReDim(1, 0);
    auto nodeNumber = [](const std::string& name) {
        for (int32_t i = 1; i <= NodeCount; ++i)
            if (NodeNames(i) == name) return i;
        return 0;
    };
    for (int32_t l = 1; l <= LinkCount; ++l) {
        const LinkSpec& s = links[std::size_t(l - 1)];
        LinkNames(l) = s.name;
        LinkKinds(l) = s.kind;
        LinkNode1Names(l) = s.node1;
        LinkNode2Names(l) = s.node2;
        LinkNode1(l) = nodeNumber(s.node1);
        LinkNode2(l) = nodeNumber(s.node2);
        LinkDiameters(l) = 100.0f + float(l);
        LinkLengths(l) = 10.0f * float(l);
        LinkStatus(l) = kStatusOpen;
        LinkMapValues(l) = float(l);
        LinkFlowDirections(l) = l % 2 ? 1 : -1;
        LinkInfoFlags(l) = 200 + l;
        LinkRecords(l).Comment = "link " + s.name;
        LinkRecords(l).Node1Name = s.node1;
        LinkRecords(l).Node2Name = s.node2;
        if (s.kind == kLinkPump) ++PumpCount;
        if (s.kind == kLinkHydrant) ++HydrantCount;
        if (IsValveKind(s.kind)) {
            ++ValveCount;
            Valves.ReDimPreserve(1, ValveCount);
            Valves(ValveCount).ValveName = s.name;
            Valves(ValveCount).KindCode = float(s.kind);
            Valves(ValveCount).Comment = "valve " + s.name;
        }
    }
}

// The problems of CheckModelConsistency, joined for a failure message.
inline std::string Problems(const ConsistencyOptions& options = {}) {
    std::string all;
    for (const std::string& p : CheckModelConsistency(options)) all += p + "\n";
    return all;
}

}  // namespace pelmo::test
