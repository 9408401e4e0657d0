#include "files/model_text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "files/bas_checks.h"
#include "files/file_keywords.h"
#include "files/file_paths.h"
#include "files/model_clip.h"
#include "files/section_io.h"
#include "files/stf_file.h"
#include "model/app_objects.h"
#include "model/control_rules.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/network_delete.h"
#include "model/network_edit.h"
#include "model/ranges.h"
#include "model/setting_values.h"
#include "model/value_limits.h"
#include "platform/shown_text.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

std::unique_ptr<CLogBook> PasteLog;
bool ShowPasteMessages = false;
std::function<void(const std::string&, const std::string&)> NewReportWindowHook;

namespace {

// ---------------------------------------------------------------------------------------
// Writing helpers

std::string Text(std::string_view value) {
    return CleanString(value, false);
}
std::string Number(float value) {
    return TrimBlanks(ShortNumberText(value));
}
std::string Number(double value) {
    return TrimBlanks(ShortNumberText(value));
}
std::string Whole(int32_t value) {
    return std::to_string(value);
}
std::string Truth(bool value) {
    return value ? "True" : "False";
}
std::string Element(const std::string& kind, const std::string& children) {
    return "<" + kind + ">" + children + "</" + kind + ">";
}
// Node name and coordinates, the first children of DEMAND and TANK.
std::string NodePlace(int32_t node) {
    return MakeXMLTag(Text(NodeNames(node)), "NodeID") + MakeXMLTag(Number(NodeX(node)), "XCoord") +
           MakeXMLTag(Number(NodeY(node)), "YCoord") + MakeXMLTag(Number(NodeZ(node)), "ZCoord");
}
std::string EndNodes(int32_t link) {
    auto name = [](int32_t node) { return Text(NodeNames(node)); };
    return MakeXMLTag(name(LinkNode1(link)), "Node1") + MakeXMLTag(name(LinkNode2(link)), "Node2");
}

// Runs an element writer; a failure is shown and gives an empty line.
template <class F>
std::string Guarded(F&& write) {
    try {
        return write();
    } catch (const RunTimeError& e) {
        MsgBox(e.what(), vbExclamation, AppObject().Name);
    } catch (const std::exception& e) {
        MsgBox(ErrorDescription(ErrorNumberOf(e)), vbExclamation, AppObject().Name);
    }
    return "";
}

std::string PumpOrHydrant(const char* kind, int32_t link) {
    PipeCount = LinkCount - PumpCount - HydrantCount - ValveCount;
    return Element(kind, MakeXMLTag(Text(LinkNames(link)), "Label") + EndNodes(link) +
                             MakeXMLTag(Whole(LinkCurveNumbers(link)), "CurveID") +
                             MakeXMLTag(Text(LinkRecords(link).Comment.str()), "Comment"));
}

// ---------------------------------------------------------------------------------------
// Reading helpers

// A refusal of an element, with the message the user sees.
class PasteRefusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether the text is a number as the writer writes one ("." as decimal mark, no grouping),
// or empty (a field left out, which stands for 0).
bool WrittenNumber(std::string_view text) {
    text = TrimBlanksView(text);
    std::size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    bool digits = false;
    auto run = [&] {
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, digits = true;
    };
    run();
    if (i < text.size() && text[i] == '.') ++i, run();
    if (digits && i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        const std::size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        if (i == from) return false;
    }
    return i == text.size() && (digits || text.empty());
}
// A whole number written as such ("12", "-3"); anything else is a type mismatch.
double WholeValue(const std::string& text) {
    std::string t = TrimBlanks(text);
    std::size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
    bool digits = false, point = false;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9')
            digits = true;
        else if (t[i] == '.' && !point)
            point = true;
        else
            break;
    }
    if (!digits || i != t.size()) throw std::invalid_argument("Type mismatch");
    return Val(t);
}
int16_t IntegerValue(const std::string& text) {
    return RoundHalfEvenInt16(WholeValue(text));
}
// A pattern number of a consumption category as its field holds it; a field left empty
// (no pattern) stays empty.
std::string PatternText(const std::string& text) {
    if (TrimBlanks(text).empty()) return "";
    return std::to_string(IntegerValue(text));
}
bool TruthValue(const std::string& text) {
    const std::optional<bool> truth = ReadTruth(text);
    if (!truth) throw std::invalid_argument("Type mismatch");
    return *truth;
}

std::string WithName(int32_t messageId, const std::string& placeholder, const std::string& name) {
    std::string text = Str(messageId);
    std::size_t at = text.find(placeholder);
    if (at != std::string::npos) text.replace(at, placeholder.size(), ShownText(TrimBlanks(name)));
    return text;
}

// The value of a tag as the element's field may hold it: a number the section readers read
// back without a line error and the engine takes (model/value_limits.h), a Single's as a
// Single holds it, a Double's (a node's place) whole; anything else refuses the element,
// naming it, the tag and what the field takes.
double LimitedValue(const std::string& line, const char* tag, ValueField field, const std::string& name) {
    const std::string text = TrimBlanks(GetXMLValue(line, tag));
    // An empty tag stands for 0; a number beyond a Double is refused as no number is.
    double v = 0;
    const bool number = text.empty() || (WrittenNumber(text) && ReadPointNumber(text, v));
    // Checked as the field keeps it: 1E-46 is a Single's 0.
    if (number && WithinRange(field, v)) return StoredValue(field, v);
    std::string why = Str(2075);
    for (const auto& [mark, fill] : {std::pair<const char*, std::string>{"%1", ShownText(TrimBlanks(name))},
                                     {"%2", ShownText(text)},
                                     {"%3", UCase(tag)},
                                     {"%4", number ? RangeRefusal(field, v, text) : RangeText(field)}})
        if (const std::size_t at = why.find(mark); at != std::string::npos) why.replace(at, 2, fill);
    throw PasteRefusal(why);
}

// State of the paste under way.
struct PasteState {
    enum Family { kNone, kNodes, kLinks } last = kNone;
    bool added = false;
    int32_t refused = 0;  // elements refused, told in the status line
    // Names pasted so far: the name indexes are not rebuilt after every element, so a name
    // given twice in one text is caught here.
    KeyedCollection<bool> nodeNames, linkNames;
    // By node name (capitals): the pasted links refused that end at the node, and whether a
    // pasted link that ends there was added.
    std::map<std::string, std::vector<std::string>> refusedLinksAt;
    std::map<std::string, bool> linkedAt;
};
PasteState paste;

bool IsControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

// Refuses an empty name and a name in use (in the project or earlier in this paste).
// A pasted element is a new one: its name passes the rule every new name passes in the
// editors (ElementNameRefusal), so that the files hold it and read it back as a name.
void CheckStorableName(const std::string& name, bool node) {
    // A control character would be cut, split or dropped by the section readers.
    if (std::any_of(name.begin(), name.end(), IsControl)) throw PasteRefusal(WithName(2984, "%Name", name));
    // A byte of another encoding would not come back as the same character.
    if (const std::string byte = FirstNonCp1252Byte(name); !byte.empty()) {
        std::string shown = name;
        for (char& c : shown)
            if (!FirstNonCp1252Byte(std::string_view(&c, 1)).empty()) c = '?';
        throw PasteRefusal(WithName(2984, "%Name", shown) + " " + OutsideCodePageText("", byte));
    }
    if (const std::string why = ElementNameRefusal(name, node); !why.empty()) throw PasteRefusal(why);
}

void CheckNodeName(const std::string& name, int32_t messageId) {
    if (name.empty()) throw RunTimeError(kErrInvalidCall, ErrorDescription(kErrInvalidCall));
    CheckStorableName(name, true);
    if (FindNodeIndex(name) > 0 || paste.nodeNames.Exists(name))
        throw PasteRefusal(WithName(messageId, "%Nodename", name));
}
void CheckLinkName(const std::string& name, int32_t messageId, const char* placeholder) {
    if (name.empty()) throw RunTimeError(kErrInvalidCall, ErrorDescription(kErrInvalidCall));
    CheckStorableName(name, false);
    if (FindLinkIndex(name) > 0 || paste.linkNames.Exists(name))
        throw PasteRefusal(WithName(messageId, placeholder, name));
}
// The basic-data reader gives a link its name in capitals: a pasted link is named so too,
// or a save and reopen would rename it.
std::string StoredLinkName(const std::string& name) {
    return UCase(name);
}
// The end nodes must be in the network: a link with an unknown end cannot be drawn,
// calculated or saved. The names become the nodes' own, as the readers give them ("nt2" is
// NT2).
void CheckEndNodes(const std::string& name, std::string& node1, std::string& node2) {
    const int32_t a = FindNodeIndex(node1), b = FindNodeIndex(node2);
    if (a < 1 || b < 1) throw PasteRefusal(WithName(2383, "%Linkname", name));
    // The basic-data reader refuses a link between one node and itself.
    if (a == b) throw PasteRefusal(WithName(2986, "%Linkname", name));
    node1 = TrimBlanks(NodeNames(a));
    node2 = TrimBlanks(NodeNames(b));
}
// The calculation takes a pump, hydrant or volume-curve reservoir only with its curve in the
// project's pump and hydrant library: one pasted from a project whose library held it, into
// one whose library does not, is refused.
enum class CurveKind { kPump, kHydrant, kVolume };
bool InLibrary(CurveKind kind, int32_t curve) {
    if (kind == CurveKind::kVolume) {
        for (int32_t t = 1; t <= TankCurves.UBound(); ++t)
            if (TankCurves(t).TankCurveNumber == curve) return true;
        return false;
    }
    const VArray<PumpCurve>& curves = kind == CurveKind::kPump ? PumpCurves : HydrantCurves;
    for (int32_t c = 1; c <= curves.UBound(); ++c)
        if (curves(c).CurveNumber == curve) return true;
    return false;
}
void CheckCurve(const std::string& name, CurveKind kind, int32_t curve) {
    if (InLibrary(kind, curve)) return;
    const int32_t messageId = kind == CurveKind::kPump ? 2347 : kind == CurveKind::kHydrant ? 2348 : 2349;
    const std::string& library = AppObject().Files().PHFfile;
    throw PasteRefusal(StrFilled(messageId, {TrimBlanks(name), std::to_string(curve),
                                             library.empty() ? std::string() : " (" + library + ")"}));
}

// The elements a rule names (the word after LINK, NODE or TANK) must be the network's, a
// dynamic rule's link a pump: the calculation refuses the project otherwise. Why the rule
// is refused, or "" (words as RuleWords gives them, from 1).
std::string RuleNamesRefusal(const std::vector<std::string>& w) {
    for (std::size_t i = 1; i + 1 < w.size(); ++i) {
        const int16_t kind = RuleElementKind(w[i]);
        if (kind != 0 && RuleElementIndex(w[i + 1], kind) == 0)
            return StrFilled(kind == kCtrlLink ? 2344 : 2345, {w[i + 1]});
    }
    if (w.size() > 3 && EqualsNoCase(w[3], "DYNAMIC")) {
        const int32_t link = RuleElementIndex(w[2], kCtrlLink);
        if (link == 0 || LinkKinds(link) != kLinkPump) return StrFilled(2346, {w[2]});
    }
    return "";
}

// A comment as the section files read it back: a control character (a CR, a zero byte) would
// end or cut the saved line, so it becomes a blank.
std::string CommentValue(const std::string& line) {
    std::string comment = GetXMLValue(line, "Comment");
    std::replace_if(comment.begin(), comment.end(), IsControl, ' ');
    return TrimBlanks(comment);  // the readers trim a comment
}

void NodeAdded(const std::string& name) {
    if (!paste.nodeNames.Exists(name)) paste.nodeNames.Add(true, name);
    paste.added = true;
}
void LinkAdded(const std::string& name) {
    if (!paste.linkNames.Exists(name)) paste.linkNames.Add(true, name);
    paste.added = true;
}

// Runs an element reader; a refusal or failure is reported under the title and ends the
// element, keeping what was already added.
template <class F>
void Reading(int32_t titleId, F&& read) {
    try {
        read();
    } catch (const PasteRefusal& e) {
        ++paste.refused;
        ReportPasteProblem(e.what(), Str(titleId));
    } catch (const RunTimeError& e) {
        ++paste.refused;
        ReportPasteProblem(e.what(), Str(titleId));
    } catch (const std::exception& e) {
        ++paste.refused;
        ReportPasteProblem(ErrorDescription(ErrorNumberOf(e)), Str(titleId));
    }
}

// Runs a link element's reader as Reading does, noting at its end nodes whether the link
// was added or refused.
template <class F>
void ReadingLink(const std::string& line, int32_t titleId, F&& read) {
    const int32_t before = LinkCount;
    Reading(titleId, std::forward<F>(read));
    const bool added = LinkCount > before;
    for (const char* tag : {"Node1", "Node2"}) {
        const std::string node = UCase(TrimBlanks(GetXMLValue(line, tag)));
        if (node.empty()) continue;
        if (added)
            paste.linkedAt[node] = true;
        else
            paste.refusedLinksAt[node].push_back(TrimBlanks(GetXMLValue(line, "Label")));
    }
}

void AddLinkElement(const std::string& line, int16_t kind, int32_t titleId, int32_t messageId) {
    ReadingLink(line, titleId, [&] {
        const std::string name = TrimBlanks(GetXMLValue(line, "Label"));
        CheckLinkName(name, messageId, "%Linkname");
        std::string node1 = GetXMLValue(line, "Node1"), node2 = GetXMLValue(line, "Node2");
        const int16_t curve = IntegerValue(GetXMLValue(line, "CurveID"));
        // The basic-data reader takes no pump or hydrant without a curve number.
        if (curve == 0) throw PasteRefusal(TrimBlanks(name) + ": CURVEID: " + Str(2073));
        CheckCurve(name, kind == kLinkPump ? CurveKind::kPump : CurveKind::kHydrant, curve);
        CheckEndNodes(name, node1, node2);
        AddLinkRecord(kind, false, StoredLinkName(name), node1, node2, 0, 0, 0, 0, curve, kStatusOpen, 0, "");
        LinkAdded(name);
    });
}

// The lines of the text, split at every CR LF.
std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (;;) {
        std::size_t at = text.find("\r\n", from);
        if (at == std::string::npos) {
            lines.push_back(text.substr(from));
            return lines;
        }
        lines.push_back(text.substr(from, at - from));
        from = at + 2;
    }
}

// A rule by its words, upper-cased and one blank apart (the comment after ";" left out), so
// that a rule held with other blanks or letters is the same rule.
std::string RuleWordsKey(std::string_view text) {
    std::string key;
    for (const std::string& word : RuleWords(text)) {
        if (word.empty()) continue;
        if (!key.empty()) key += ' ';
        key += UCase(word);
    }
    return key;
}

std::string PasteLogPath() {
    const clsFiles& files = AppObject().Files();
    return files.Path() + StripPath(files.PROfile, true) + ".log";
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Writing

std::string MakeXMLTag(const std::string& value, const std::string& tag) {
    const std::string t = UCase(tag);
    return "<" + t + ">" + value + "</" + t + ">";
}

std::string MakeXML_Node(int32_t node) {
    return Guarded([&] {
        return Element("NODE", MakeXMLTag(Text(NodeNames(node)), "Label") +
                                   MakeXMLTag(Number(NodeX(node)), "XCoord") +
                                   MakeXMLTag(Number(NodeY(node)), "YCoord") +
                                   MakeXMLTag(Number(NodeZ(node)), "ZCoord") +
                                   MakeXMLTag(Text(NodeDemands(1, node).Comment.str()), "Comment"));
    });
}

std::string MakeXML_Demand(int32_t node) {
    return Guarded([&] {
        std::string out;
        for (int32_t k = 1; k <= NodeDemandCounts(node); ++k) {
            const NodeDemand& d = NodeDemands(k, node);
            out += Element("DEMAND", NodePlace(node) + MakeXMLTag(Number(d.AvgDemand), "AvgDemand") +
                                         MakeXMLTag(Text(d.HourPattern.str()), "HourPat") +
                                         MakeXMLTag(Text(d.DayPattern.str()), "DayPat") +
                                         MakeXMLTag(Text(d.CorrPattern.str()), "CorrPat") +
                                         MakeXMLTag(Text(d.LeakPattern.str()), "LeakPat") +
                                         MakeXMLTag(Text(d.GrowthPattern.str()), "GrowthPat"));
        }
        return out;
    });
}

std::string MakeXML_Tank(int32_t node) {
    return Guarded([&] {
        const int32_t t = node - JunctionCount;
        if (t < 1) throw RunTimeError(kErrInvalidCall, Str(2351));
        const TankRecord& tank = Tanks(t);
        std::string typed;
        if (tank.TankType == kTankCylindrical)
            typed = MakeXMLTag(Number(tank.MinLevel), "MinLevel") +
                    MakeXMLTag(Number(tank.MaxLevel), "MaxLevel") +
                    MakeXMLTag(Number(tank.Diameter), "Diameter");
        else if (tank.TankType == kTankVolumeCurve)
            typed = MakeXMLTag(Whole(tank.CurveID), "CurveID");
        else if (tank.TankType != kTankFixedHead)
            return Element("TANK", "");
        return Element("TANK", NodePlace(node) + MakeXMLTag(Whole(tank.TankType), "Type") +
                                   MakeXMLTag(Number(tank.InitLevel), "InitLevel") + typed +
                                   MakeXMLTag(Number(tank.MinVolume), "MinVolume") +
                                   MakeXMLTag(Text(tank.Comment.str()), "Comment"));
    });
}

std::string MakeXML_Link(int32_t link) {
    return Guarded([&] {
        return Element("LINK", MakeXMLTag(Text(LinkNames(link)), "Label") + EndNodes(link) +
                                   MakeXMLTag(Number(LinkDiameters(link)), "Diameter") +
                                   MakeXMLTag(Number(LinkLengths(link)), "Length") +
                                   MakeXMLTag(Number(LinkRoughness(link)), "Roughness") +
                                   MakeXMLTag(Number(LinkLocalLosses(link)), "Localloss") +
                                   MakeXMLTag(Truth(LinkKinds(link) == kLinkCheckValvePipe), "CV") +
                                   MakeXMLTag(Truth(LinkKinds(link) == kLinkClosablePipe), "Closable") +
                                   MakeXMLTag(Text(LinkRecords(link).Comment.str()), "Comment"));
    });
}

std::string MakeXML_Pump(int32_t link) {
    return Guarded([&] { return PumpOrHydrant("PUMP", link); });
}

std::string MakeXML_Hydrant(int32_t link) {
    return Guarded([&] { return PumpOrHydrant("HYDRANT", link); });
}

std::string MakeXML_Valve(int32_t link) {
    return Guarded([&] {
        PipeCount = LinkCount - PumpCount - HydrantCount - ValveCount;
        const int32_t v = link - PipeCount - PumpCount - HydrantCount;
        if (v < 1) throw RunTimeError(kErrInvalidCall, Str(2357));
        const ValveRecord& valve = Valves(v);
        return Element("VALVE", MakeXMLTag(Text(LinkNames(link)), "Label") +
                                    MakeXMLTag(ValveTypeNames(LinkKinds(link)), "Type") + EndNodes(link) +
                                    MakeXMLTag(Number(LinkDiameters(link)), "Diameter") +
                                    MakeXMLTag(Number(valve.Setting), "Setting") +
                                    MakeXMLTag(Number(valve.LocalLoss), "Localloss") +
                                    MakeXMLTag(Text(valve.Comment.str()), "Comment"));
    });
}

std::string MakeXML_Control(int32_t rule) {
    return Guarded([&] {
        const ControlRecord& r = ControlRules(rule);
        return Element("CONTROL", MakeXMLTag(Text(r.RuleText.str()), "ControlText") +
                                      MakeXMLTag(Text(r.Comment.str()), "Comment"));
    });
}

std::string MakeXML_Model() {
    return Guarded([&] {
        BuildNodeIndex();
        BuildLinkIndex();
        std::string out = "<MODEL>";
        SetProgressVisible(true, "");
        const int32_t total = NodeCount + LinkCount;
        int32_t done = 0;
        auto append = [&](const std::string& line) {
            out += "\r\n";
            out += line;
        };
        auto nodePass = [&](auto qualifies, std::string (*write)(int32_t)) {
            for (int32_t p = 1; p <= SelectedNodes.Count(); ++p) {
                const int32_t i = FindNodeIndex(SelectedNodes.Item(p));
                if (i < 1 || !qualifies(i)) continue;
                append(write(i));
                SetProgressValue(++done, total);
            }
        };
        auto linkPass = [&](auto qualifies, std::string (*write)(int32_t), bool countExamined) {
            for (int32_t p = 1; p <= SelectedLinks.Count(); ++p) {
                const int32_t i = FindLinkIndex(SelectedLinks.Item(p));
                if (countExamined) SetProgressValue(++done, total);
                if (i < 1 || !qualifies(i)) continue;
                append(write(i));
                if (!countExamined) SetProgressValue(++done, total);
            }
        };
        nodePass([](int32_t i) { return NodeKinds(i) == kNodeJunction && NodeDemandCounts(i) == 0; },
                 MakeXML_Node);
        nodePass([](int32_t i) { return NodeKinds(i) == kNodeJunction && NodeDemandCounts(i) >= 1; },
                 MakeXML_Demand);
        nodePass([](int32_t i) { return NodeKinds(i) == kNodeTank; }, MakeXML_Tank);
        linkPass([](int32_t i) { return IsPipeKind(LinkKinds(i)); }, MakeXML_Link, true);
        linkPass([](int32_t i) { return LinkKinds(i) == kLinkPump; }, MakeXML_Pump, false);
        linkPass([](int32_t i) { return LinkKinds(i) == kLinkHydrant; }, MakeXML_Hydrant, false);
        linkPass([](int32_t i) { return IsValveKind(LinkKinds(i)); }, MakeXML_Valve, false);
        if (ControlsLoaded)
            for (int32_t r = 1; r <= ControlRules.UBound(); ++r) append(MakeXML_Control(r));
        append("</MODEL>");
        SetProgressVisible(false, "");
        return out;
    });
}

void CopyModelToClipboard() {
    SelectedNodes.Clear();
    SelectedLinks.Clear();
    for (int32_t i = 1; i <= NodeCount; ++i) {
        const std::string name = TrimBlanks(NodeNames(i));
        if (!SelectedNodes.Exists(name)) SelectedNodes.Add(name, name);
    }
    for (int32_t i = 1; i <= LinkCount; ++i) {
        const std::string name = TrimBlanks(LinkNames(i));
        if (!SelectedLinks.Exists(name)) SelectedLinks.Add(name, name);
    }
    PutModelOnClipboard(MakeXML_Model());
    SelectedNodes.Clear();
    SelectedLinks.Clear();
}

// ---------------------------------------------------------------------------------------
// Reading

std::string GetXMLValue(const std::string& text, const std::string& tag) {
    const std::string open = "<" + UCase(tag) + ">", close = "</" + UCase(tag) + ">";
    const std::size_t at = text.find(open);
    if (at == std::string::npos) return "";
    const std::size_t from = at + open.size();
    const std::size_t to = text.find(close, from);
    if (to == std::string::npos) return "";
    return text.substr(from, to - from);
}

void ReportPasteProblem(const std::string& description, const std::string& title) {
    if (ShowPasteMessages) {
        if (MsgBox(description + "\r\n" + Str(185), vbYesNo + vbExclamation, title) == vbNo)
            ShowPasteMessages = false;
    }
    if (PasteLog) PasteLog->WriteEvent("- " + description);
}

void GetXML_Node(const std::string& line) {
    Reading(2366, [&] {
        const std::string name = TrimBlanks(GetXMLValue(line, "Label"));
        CheckNodeName(name, 2368);
        const double x = LimitedValue(line, "XCoord", ValueField::kCoordinate, name);
        const double y = LimitedValue(line, "YCoord", ValueField::kCoordinate, name);
        const double z = LimitedValue(line, "ZCoord", ValueField::kGroundLevel, name);
        const int32_t n = AddNodeRecord(name, x, y, z);
        NodeAdded(name);
        NodeDemands(1, n).Comment = CommentValue(line);
    });
}

void GetXML_Demand(const std::string& line) {
    Reading(2358, [&] {
        // Every DEMAND element of the line is one consumption category of the junction.
        std::vector<std::string> categories;
        for (std::size_t from = 0; categories.size() < 5;) {
            const std::size_t at = line.find("<DEMAND>", from);
            if (at == std::string::npos) break;
            std::size_t end = line.find("</DEMAND>", at);
            end = end == std::string::npos ? line.size() : end + 9;
            categories.push_back(line.substr(at, end - at));
            from = end;
        }
        const std::string& first = categories.at(0);
        const std::string name = TrimBlanks(GetXMLValue(first, "NodeID"));
        CheckNodeName(name, 2361);
        // Every value first: a refused one adds nothing of the junction.
        struct Category {
            float demand;
            std::string hour, day, corr, leak, growth;
        };
        std::vector<Category> read;
        auto pattern = [&name](const std::string& c, const char* tag) {
            const std::string text = PatternText(GetXMLValue(c, tag));
            if (!text.empty()) LimitedValue(c, tag, ValueField::kPatternNumber, name);
            return text;
        };
        for (const std::string& c : categories)
            read.push_back({float(LimitedValue(c, "AvgDemand", ValueField::kDemand, name)),
                            pattern(c, "HourPat"), pattern(c, "DayPat"), pattern(c, "CorrPat"),
                            pattern(c, "LeakPat"), pattern(c, "GrowthPat")});
        const double x = LimitedValue(first, "XCoord", ValueField::kCoordinate, name);
        const double y = LimitedValue(first, "YCoord", ValueField::kCoordinate, name);
        const double z = LimitedValue(first, "ZCoord", ValueField::kGroundLevel, name);
        const int32_t n = AddNodeRecord(name, x, y, z);
        NodeAdded(name);
        for (std::size_t k = 1; k <= read.size(); ++k) {
            const Category& c = read[k - 1];
            NodeDemandCounts(n) = int32_t(k);
            NodeDemand& d = NodeDemands(int32_t(k), n);
            d.AvgDemand = c.demand;
            d.HourPattern = c.hour;
            d.DayPattern = c.day;
            d.CorrPattern = c.corr;
            d.LeakPattern = c.leak;
            d.GrowthPattern = c.growth;
        }
    });
}

void GetXML_Tank(const std::string& line) {
    Reading(2362, [&] {
        const std::string name = TrimBlanks(GetXMLValue(line, "NodeID"));
        CheckNodeName(name, 2365);
        const double x = LimitedValue(line, "XCoord", ValueField::kCoordinate, name),
                     y = LimitedValue(line, "YCoord", ValueField::kCoordinate, name),
                     z = LimitedValue(line, "ZCoord", ValueField::kGroundLevel, name);
        const int16_t type = IntegerValue(GetXMLValue(line, "Type"));
        // The tank line's layout gives the type on reopen: another number would come back
        // as one of the three.
        if (type != kTankFixedHead && type != kTankCylindrical && type != kTankVolumeCurve)
            throw RunTimeError(kErrInvalidCall, ErrorDescription(kErrInvalidCall));
        const float initLevel = LimitedValue(line, "InitLevel", ValueField::kTankLevel, name);
        const float minVolume = LimitedValue(line, "MinVolume", ValueField::kTankVolume, name);
        float diameter = 0, minLevel = 0, maxLevel = 0;
        int16_t curve = 0;
        if (type == kTankCylindrical) {
            diameter = LimitedValue(line, "Diameter", ValueField::kTankDiameter, name);
            minLevel = LimitedValue(line, "MinLevel", ValueField::kTankLevel, name);
            maxLevel = LimitedValue(line, "MaxLevel", ValueField::kTankLevel, name);
            // The engine takes no reservoir whose maximum lies below its minimum.
            if (maxLevel < minLevel) throw PasteRefusal(TrimBlanks(name) + ": MAXLEVEL: " + Str(2068));
        } else if (type == kTankVolumeCurve) {
            curve = IntegerValue(GetXMLValue(line, "CurveID"));
            CheckCurve(name, CurveKind::kVolume, curve);
        }
        // The reader gives a tank its name in capitals, as the node list has it.
        const int32_t n = AddTankRecord(type, UCase(name), x, y, z, 0, 0, 0, 0, 0, 0, "");
        NodeAdded(name);
        TankRecord& t = Tanks(n - JunctionCount);
        t.TankType = type;
        t.InitLevel = initLevel;
        t.MinVolume = minVolume;
        t.Comment = CommentValue(line);
        NodeDemands(1, n).Comment = t.Comment;  // a node's comment lives in its first category too
        if (type == kTankCylindrical) {
            t.Diameter = diameter;
            t.MinLevel = minLevel;
            t.MaxLevel = maxLevel;
        } else if (type == kTankVolumeCurve) {
            t.CurveID = curve;
        }
    });
}

void GetXML_Link(const std::string& line) {
    ReadingLink(line, 2369, [&] {
        const std::string name = TrimBlanks(GetXMLValue(line, "Label"));
        CheckLinkName(name, 2371, "%Linkname");
        std::string node1 = GetXMLValue(line, "Node1"), node2 = GetXMLValue(line, "Node2");
        const float diameter = LimitedValue(line, "Diameter", ValueField::kPipeDiameter, name);
        const float length = LimitedValue(line, "Length", ValueField::kPipeLength, name);
        const float roughness = LimitedValue(line, "Roughness", ValueField::kPipeRoughness, name);
        const float localLoss = LimitedValue(line, "Localloss", ValueField::kLocalLoss, name);
        const bool cv = TruthValue(GetXMLValue(line, "CV"));
        const bool closable = !cv && TruthValue(GetXMLValue(line, "Closable"));
        CheckEndNodes(name, node1, node2);
        const int32_t l =
            AddLinkRecord(cv ? kLinkCheckValvePipe : kLinkPipe, closable, StoredLinkName(name), node1, node2,
                          diameter, length, roughness, localLoss, 0, kStatusOpen, 0, "");
        LinkAdded(name);
        LinkRecords(l).Comment = CommentValue(line);
    });
}

void GetXML_Pump(const std::string& line) {
    AddLinkElement(line, kLinkPump, 2372, 2374);
}

void GetXML_Hydrant(const std::string& line) {
    AddLinkElement(line, kLinkHydrant, 2375, 2377);
}

void GetXML_Valve(const std::string& line) {
    ReadingLink(line, 2378, [&] {
        const std::string name = TrimBlanks(GetXMLValue(line, "Label"));
        CheckLinkName(name, 2380, "%Nodename");
        const std::string type = GetXMLValue(line, "Type");
        int16_t kind = 0;
        for (int16_t k = kLinkPRV; k <= kLinkTCV; ++k)
            if (type == ValveTypeNames(k)) kind = k;
        if (kind == 0) throw PasteRefusal(WithName(2379, "%Nodename", name));
        std::string node1 = GetXMLValue(line, "Node1"), node2 = GetXMLValue(line, "Node2");
        CheckEndNodes(name, node1, node2);
        // The basic-data reader's own field check: a valve it would refuse on reopen is
        // refused here.
        const std::string diameter = TrimBlanks(GetXMLValue(line, "Diameter"));
        VArray<std::string> words(0, 5);
        words(1) = name;
        words(2) = node1;
        words(3) = node2;
        words(4) = diameter;
        words(5) = type;
        if (CheckValveFields(words, 5) == 1) throw PasteRefusal(WithName(2379, "%Nodename", name));
        const float d = LimitedValue(line, "Diameter", ValueField::kValveDiameter, name);
        const float loss = LimitedValue(line, "Localloss", ValueField::kLocalLoss, name);
        const float setting = LimitedValue(line, "Setting", ValveSettingField(kind), name);
        AddLinkRecord(kind, false, StoredLinkName(name), node1, node2, d, 0, 0, loss, 0, kStatusOpen, setting,
                      CommentValue(line));
        LinkAdded(name);
    });
}

void GetXML_Control(const std::string& line) {
    Reading(2381, [&] {
        const std::string text = GetXMLValue(line, "ControlText");
        if (text.empty()) throw PasteRefusal(Str(2382));
        // The rule field holds 60 characters: a longer rule would be cut and change meaning.
        if (RTrim(text).size() > Fixed60::kWidth) throw PasteRefusal(WithName(2985, "%Rule", text));
        // A rule the project holds already (the project's own model text pasted into it) would
        // act twice; refused as an element of a name in use is.
        const std::string words = RuleWordsKey(text);
        for (int32_t i = 1; i <= ControlRules.UBound(); ++i)
            if (RuleWordsKey(ControlRules(i).RuleText.str()) == words)
                throw PasteRefusal(WithName(2734, "%Rule", RTrim(text)));
        // A number the calculation does not take, as the controls file's reader refuses it.
        const std::vector<std::string> w = RuleWords(text);
        auto word = [&w](int32_t i) {
            return i >= 1 && i < int32_t(w.size()) ? std::string_view(w[std::size_t(i)]) : std::string_view();
        };
        const std::optional<RuleNumber> outside =
            RuleNumberOutside(int32_t(w.size()) - 1, word,
                              [&word](int32_t i, double& value) { return ReadTypedNumber(word(i), value); });
        if (outside)
            throw PasteRefusal(WithName(2735, "%Rule", RTrim(text)) + " " +
                               (outside->noNumber
                                    ? Str(1051)
                                    : Str(FieldNameId(outside->field)) + ": " + RangeText(outside->field)));
        if (const std::string why = RuleNamesRefusal(w); !why.empty())
            throw PasteRefusal(WithName(2735, "%Rule", RTrim(text)) + " " + why);
        const int32_t r = ControlRules.UBound() + 1;
        ControlRules.ReDimPreserve(0, r);
        ControlRules(r).RuleText = text;
        ControlRules(r).Comment = CommentValue(line);
        paste.added = true;
    });
}

void GetXML_Element(const std::string& line) {
    // The element is the one whose marker opens the line: a marker inside a value (a
    // comment holding "<NODE>") does not change what the line is.
    const std::string start = TrimBlanks(line);
    auto opens = [&](const char* marker) { return start.rfind(marker, 0) == 0; };
    using Reader = void (*)(const std::string&);
    struct Kind {
        const char* marker;
        PasteState::Family family;
        Reader read;
    };
    static const Kind kinds[] = {
        {"<NODE>", PasteState::kNodes, GetXML_Node},   {"<DEMAND>", PasteState::kNodes, GetXML_Demand},
        {"<TANK>", PasteState::kNodes, GetXML_Tank},   {"<LINK>", PasteState::kLinks, GetXML_Link},
        {"<PUMP>", PasteState::kLinks, GetXML_Pump},   {"<HYDRANT>", PasteState::kLinks, GetXML_Hydrant},
        {"<VALVE>", PasteState::kLinks, GetXML_Valve}, {"<CONTROL>", PasteState::kNone, GetXML_Control},
    };
    for (const Kind& k : kinds) {
        if (!opens(k.marker)) continue;
        // The links' end nodes must be found among the nodes just pasted, and the elements a
        // rule names among every element pasted before it.
        if (k.family == PasteState::kLinks && paste.last == PasteState::kNodes) BuildNodeIndex();
        if (k.family == PasteState::kNone && paste.last != PasteState::kNone) {
            BuildNodeIndex();
            BuildLinkIndex();
        }
        paste.last = k.family;
        k.read(line);
        return;
    }
}

namespace {

// A pasted node every pasted link of which was refused stays in the network without a link,
// which the calculation refuses: it is kept (nothing pasted that could be taken is dropped)
// and told, with the links refused, as a refusal is.
void TellNodesLeftAlone() {
    for (const auto& [node, links] : paste.refusedLinksAt) {
        if (paste.linkedAt.count(node) || !paste.nodeNames.Exists(node)) continue;
        std::string names;
        for (const std::string& link : links) names += (names.empty() ? "" : ", ") + link;
        std::string text = WithName(2733, "%Nodename", node);
        if (const std::size_t at = text.find("%Links"); at != std::string::npos) text.replace(at, 6, names);
        ReportPasteProblem(text, Str(2366));
    }
}

}  // namespace

ModelPasteOutcome GetXML_Model(const std::string& text) {
    SetProgressVisible(true, "");
    PasteLog = std::make_unique<CLogBook>();
    PasteLog->CreateBook(PasteLogPath());
    ShowPasteMessages = true;
    paste = PasteState();
    ModelPasteOutcome outcome;
    try {
        if (text.find("<MODEL>") == std::string::npos || text.find("</MODEL>") == std::string::npos) {
            PasteLog->CloseBook();
            SetProgressVisible(false, "");
            return outcome;
        }
        const std::vector<std::string> lines = CrLfLines(text);
        const int32_t last = int32_t(lines.size()) - 1;
        for (int32_t i = 1; i <= last; ++i) {
            GetXML_Element(lines[std::size_t(i)]);
            SetProgressValue(i, last);
        }
        SetProgressVisible(false, "");
        TellNodesLeftAlone();
        BuildNodeIndex();
        BuildLinkIndex();
        // The supply sections take in the pasted pipes.
        if (paste.added) RefreshSupplySections();
        UpdateNodeExtents();
        if (LinkParamChoice == 6 && AppObject().Status == 1)
            for (int32_t l = 1; l <= LinkCount; ++l) LinkMapValues(l) = LinkDiameters(l);
        if (LinkParamChoice == 7)
            for (int32_t l = 1; l <= LinkCount; ++l) LinkMapValues(l) = LinkRoughness(l);
        // Whatever was added is a change of the project, also junctions and rules, whose
        // add operations do not say so themselves.
        if (paste.added) ProjectModified = true;
        PasteLog->CloseBook();
        if (PasteLog->NewEvents() && NewReportWindowHook)
            NewReportWindowHook(PasteLog->Filename(), "Logbook errors");
    } catch (const std::exception& e) {
        if (paste.added) ProjectModified = true;
        ++paste.refused;
        ReportPasteProblem(ErrorDescription(ErrorNumberOf(e)), "GetXML_Model");
        PasteLog->CloseBook();
        SetProgressVisible(false, "");
    }
    outcome.added = paste.added;
    outcome.refused = paste.refused;
    paste = PasteState();
    return outcome;
}

ModelPasteOutcome PasteModelFromClipboard() {
    return GetXML_Model(GetModelFromClipboard());
}

std::string ModelPasteStatus(const ModelPasteOutcome& outcome) {
    if (outcome.added)
        return outcome.refused == 0 ? Str(267) : StrFilled(2773, {std::to_string(outcome.refused)});
    return outcome.refused > 0 ? Str(2772) : Str(2774);
}

}  // namespace pelmo
