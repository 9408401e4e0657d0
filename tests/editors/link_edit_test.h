#pragma once
// The link editors' commits without windows, whose tests stand in more than one file: a model
// of twelve links, three in each type group, the link arrays read as text, and the commits
// as the editor's OK makes them.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "editors/link_edit.h"
#include "mapedit/map_interaction.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "model/name_index.h"
#include "model/network_edit.h"
#include "shell/unit_labels.h"

namespace pelmo::test {

// Every invariant the link commits keep beyond the model's own check: the link and valve
// records name the nodes the link ends are, and each valve record belongs to its link.
inline std::string Invariants() {
    std::string p = Problems({true});
    for (int32_t l = 1; l <= LinkCount; ++l) {
        if (LinkRecords(l).Node1Name.Trimmed() != NodeNames(LinkNode1(l)) ||
            LinkRecords(l).Node2Name.Trimmed() != NodeNames(LinkNode2(l)))
            p += "link record " + std::to_string(l) + " names other nodes\n";
    }
    for (int32_t v = 1; v <= ValveCount; ++v) {
        const int32_t l = LinkCount - ValveCount + v;
        if (Valves(v).Node1Name.Trimmed() != NodeNames(LinkNode1(l)) ||
            Valves(v).Node2Name.Trimmed() != NodeNames(LinkNode2(l)))
            p += "valve record " + std::to_string(v) + " names other nodes\n";
    }
    if (Valves.UBound() != ValveCount)
        p += "Valves() holds " + std::to_string(Valves.UBound()) + " records\n";
    return p;
}

// One link's entries of every link array and its record, as text.
inline std::string LinkEntries(int32_t l) {
    std::ostringstream s;
    const LinkRecord& r = LinkRecords(l);
    s << LinkNames(l) << '|' << LinkNode1Names(l) << '|' << LinkNode2Names(l) << '|' << LinkNode1(l) << '|'
      << LinkNode2(l) << '|' << LinkDiameters(l) << '|' << LinkLengths(l) << '|' << LinkRoughness(l) << '|'
      << LinkLocalLosses(l) << '|' << LinkKinds(l) << '|' << LinkCurveNumbers(l) << '|' << LinkMapLengths(l)
      << '|' << LinkInfoFlags(l) << '|' << LinkMapValues(l) << '|' << LinkStatus(l) << '|'
      << LinkFlowDirections(l) << '|' << LinkSpareValues(l) << '|' << r.Node1Name.str() << r.Node2Name.str()
      << r.Diameter << ' ' << r.Length << ' ' << r.Roughness << ' ' << r.LocalLoss << ' ' << r.KindCode << ' '
      << r.Comment.str();
    return s.str();
}

inline std::string ValveEntries(const ValveRecord& v) {
    std::ostringstream s;
    s << v.ValveName.str() << v.Node1Name.str() << v.Node2Name.str() << v.Diameter << ' ' << v.KindCode << ' '
      << v.Setting << ' ' << v.LocalLoss << ' ' << v.Comment.str();
    return s.str();
}

// Every link's entries and every valve record by link name.
inline std::map<std::string, std::string> EntriesByName() {
    std::map<std::string, std::string> m;
    for (int32_t l = 1; l <= LinkCount; ++l) m[LinkNames(l)] = LinkEntries(l);
    for (int32_t v = 1; v <= ValveCount; ++v)
        m["valve " + Valves(v).ValveName.Trimmed()] = ValveEntries(Valves(v));
    return m;
}

// What a refused OK must leave alone, as text.
inline std::string Snapshot() {
    std::ostringstream s;
    s << LinkCount << ' ' << PumpCount << ' ' << HydrantCount << ' ' << ValveCount << ' ' << ProjectModified
      << ' ' << DefaultDiameter << ' ' << AddedLinkIndex << '\n';
    for (int32_t l = 1; l <= LinkCount; ++l) s << LinkEntries(l) << '\n';
    for (int32_t v = 1; v <= Valves.UBound(); ++v) s << ValveEntries(Valves(v)) << '\n';
    for (int32_t i = 1; i <= ControlRules.UBound(); ++i) s << ControlRules(i).RuleText.str() << '\n';
    for (auto* t : {&BulkReactions, &WallReactions})
        for (int32_t i = 1; i <= t->UBound(); ++i)
            s << (*t)(i).ElementName.str() << (*t)(i).Coefficient << (*t)(i).Comment.str() << '\n';
    for (int32_t i = 1; i <= ReliabilityItems.UBound(); ++i) s << ReliabilityItems(i).Name.str() << '\n';
    return s.str();
}

class LinkEditTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        LanguageOffset = 3000;
        BulkReactions.ReDim(0, 0);
        WallReactions.ReDim(0, 0);
        ControlRules.ReDim(0, 0);
        ReliabilityItems.ReDim(0, 0);
        ReliabilityItemCount = 0;
        PumpCurves.ReDim(0, 0);
        HydrantCurves.ReDim(0, 0);
        HeadLossFormula = 1;
        DefaultDiameter = 100;
        DefaultRoughness = 0.1f;
        DefaultRoughnessFormula = 1;
        DefaultMinorLoss = 0;
        LinkParamChoice = 0;
        AddedLinkIndex = HighlightLinkIndex = CurrentLinkIndex = 0;
        AppObject().Files().PHFfile = "TOWN.PHF";
        AppObject().Settings().QUnits = 3;
        FlowUnitLabels.ReDim(0, 3);
        FlowUnitLabels(3) = "m3/hr";
    }
    static void Curves(VArray<PumpCurve>& table, std::initializer_list<int32_t> numbers) {
        table.ReDim(0, int32_t(numbers.size()));
        int32_t i = 0;
        for (int32_t n : numbers) table(++i).CurveNumber = n;
    }
    // Three links in each group, every array holding a value of its own per link, and valve
    // records that name their links' ends with settings of their own.
    static void TwelveLinks() {
        SetNetwork({"J1", "J2", "J3", "J4", "J5", "J6", "J7", "J8"}, {"T1"},
                   {{"P1", kLinkPipe, "J1", "J2"},
                    {"P2", kLinkCheckValvePipe, "J2", "J3"},
                    {"P3", kLinkClosablePipe, "J3", "J4"},
                    {"U1", kLinkPump, "T1", "J1"},
                    {"U2", kLinkPump, "J4", "J5"},
                    {"U3", kLinkPump, "J5", "J6"},
                    {"H1", kLinkHydrant, "J6", "J7"},
                    {"H2", kLinkHydrant, "J7", "J8"},
                    {"H3", kLinkHydrant, "J8", "J1"},
                    {"V1", kLinkPRV, "J1", "J3"},
                    {"V2", kLinkPSV, "J2", "J4"},
                    {"V3", kLinkFCV, "J3", "J5"}});
        // As the basic-data reader leaves them: a pump or hydrant has no diameter, length,
        // roughness or loss, a valve no length or roughness.
        for (int32_t l = 1; l <= LinkCount; ++l) {
            const bool pump = LinkKinds(l) == kLinkPump || LinkKinds(l) == kLinkHydrant;
            const bool pipe = IsPipeKind(LinkKinds(l));
            LinkRoughness(l) = pipe ? 1000.0f + float(l) : 0.0f;
            LinkLocalLosses(l) = pump ? 0.0f : 0.25f * float(l);
            if (pump) LinkDiameters(l) = 0;
            if (!pipe) LinkLengths(l) = 0;
            LinkCurveNumbers(l) = pump ? 3 + l % 2 * 4 : 0;
            LinkMapLengths(l) = 300.0f + float(l);
            LinkSpareValues(l) = 500.0f + float(l);
            LinkStatus(l) = l % 3 ? kStatusOpen : kStatusClosed;
            LinkRecords(l).Diameter = LinkDiameters(l);
            LinkRecords(l).Length = LinkLengths(l);
            LinkRecords(l).Roughness = LinkRoughness(l);
            LinkRecords(l).LocalLoss = LinkLocalLosses(l);
            LinkRecords(l).KindCode = float(LinkKinds(l));
        }
        for (int32_t v = 1; v <= ValveCount; ++v) {
            const int32_t l = LinkCount - ValveCount + v;
            Valves(v).Node1Name = LinkNode1Names(l);
            Valves(v).Node2Name = LinkNode2Names(l);
            Valves(v).Diameter = LinkDiameters(l);
            Valves(v).Setting = 20.0f + float(v);
            Valves(v).LocalLoss = LinkLocalLosses(l);
            Valves(v).Comment = LinkRecords(l).Comment;
        }
        Curves(PumpCurves, {3, 7, 9});
        Curves(HydrantCurves, {3, 5, 7});
        BuildNodeIndex();
        BuildLinkIndex();
    }
    // The fields of link `link` with type `t` chosen, and the values the type needs typed.
    static LinkFields Typed(int32_t link, int32_t t) {
        LinkFields f = LinkFieldsOf(link);
        ApplyLinkType(link, t, f);
        if (t == kLinkPump || t == kLinkHydrant) f.curve = " 7";
        if (t >= kLinkPRV) {
            f.diameter = "160";
            f.setting = "33";
            f.valveLoss = "0.75";
        }
        return f;
    }
    static LinkCommit Edit(int32_t link, const LinkFields& f, std::vector<int32_t>* asked = nullptr,
                           bool yes = true) {
        return StoreModifiedLink(link, f, [asked, yes](int32_t id) {
            if (asked) asked->push_back(id);
            return yes;
        });
    }
    // The slot the map's add-link click prepares between two nodes.
    static void PrepareSlot(const std::string& a, const std::string& b) {
        ++LinkCount;
        ResizeLinkArrays(LinkCount);
        const int32_t n1 = FindNodeIndex(a), n2 = FindNodeIndex(b);
        LinkNode1Names(LinkCount) = NodeNames(n1);
        LinkNode2Names(LinkCount) = NodeNames(n2);
        LinkNode1(LinkCount) = n1;
        LinkNode2(LinkCount) = n2;
        LinkMapLengths(LinkCount) = float(std::hypot(NodeX(n2) - NodeX(n1), NodeY(n2) - NodeY(n1)) / 2);
    }
    static LinkCommit AddTyped(const std::string& name, int32_t t, const std::string& a = "J1",
                               const std::string& b = "J2") {
        PrepareSlot(a, b);
        LinkFields f = NewLinkFields();
        f.name = name;
        f.type = LinkKindNames(t);
        f.curveItems = CurveItemsOf(t);
        if (!f.curveItems.empty()) f.curve = f.curveItems.front();
        return StoreNewLink(f);
    }
};

}  // namespace pelmo::test
