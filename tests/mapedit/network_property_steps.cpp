// The steps of the random editing sequences: each window that changes the network or its
// files, driven as its OK does its work, with names, numbers and texts drawn from the edges
// and from the files' own words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "editors/control_rules_check.h"
#include "editors/curve_tables.h"
#include "editors/link_edit.h"
#include "editors/node_edit.h"
#include "editors/pattern_tables.h"
#include "editors/quality_tables.h"
#include "files/con_file.h"
#include "files/file_keywords.h"
#include "files/model_text.h"
#include "map/legend_logic.h"
#include "map/map_state.h"
#include "mapedit/network_property_test.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "options/option_pages.h"
#include "options/polylines_edit.h"
#include "platform/text1252.h"
#include "shell/project_commands.h"
#include "shell/shell_state.h"
#include "tables/data_overview.h"

namespace pelmo::network_property {

namespace {

// The text between <TAG> and </TAG> of a model-text line replaced.
void SetTag(std::string& line, const std::string& tag, const std::string& value) {
    // The first pair of tags counts, and a line without the tag is left as it is. With LABEL and
    // PX1, the J1 in <LABEL>J1</LABEL> lies from position 7 up to the closing tag at 9, so two
    // characters are replaced by three.
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    const std::size_t at = line.find(open);
    if (at == std::string::npos) return;
    const std::size_t from = at + open.size(), to = line.find(close, from);
    if (to != std::string::npos) line.replace(from, to - from, value);
}

}  // namespace

// Gives a text, not a number, since the code under test has to read it as typed. The fixed list
// mixes decimal points and commas, thousands marks, blanks and non-numbers with values around the
// range of a float: 3.4E38 still fits, while 1E39 and the 39 nines do not, and 1e-400 is too small
// even for a double.
std::string NetworkPropertyTest::EdgeNumber() {
    static const std::vector<std::string> edges = {"0",
                                                   "-0",
                                                   "0.0",
                                                   "0,0",
                                                   "",
                                                   " ",
                                                   "-1",
                                                   "1E-45",
                                                   "0.001",
                                                   "2.5",
                                                   "2,5",
                                                   "1,234.5",
                                                   "1.234,5",
                                                   "1 000",
                                                   "abc",
                                                   "12abc",
                                                   "1000000",
                                                   "1000000.5",
                                                   "-1000000",
                                                   "1E30",
                                                   "-2E30",
                                                   "3.4E38",
                                                   "1E39",
                                                   "999",
                                                   "1000",
                                                   "7.5",
                                                   "-.5",
                                                   "1.2.3",
                                                   "1e-400",
                                                   "5.",
                                                   "+3",
                                                   "150,5",
                                                   std::string(39, '9'),
                                                   "-" + std::string(39, '9')};
    if (Chance(60)) return OneOf(edges);
    // The part after the point has no leading zero, so 12 and 5 give 12.5 and not 12.05.
    std::string text = std::to_string(Pick(1, 5000)) + "." + std::to_string(Pick(0, 99));
    if (Chance(50)) std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

// The fixed names hold separators, blanks, a bracket, a quote and bytes above 127, and run to 15,
// 16 and 17 characters to straddle a length limit. J1 and j1 differ in case alone, and P1 or J1
// may already be taken in the network.
std::string NetworkPropertyTest::EdgeName() {
    static const std::vector<std::string> edges = {"A B",
                                                   "A;B",
                                                   "A.B",
                                                   "A,B",
                                                   "",
                                                   "  ",
                                                   "$$X",
                                                   "[X",
                                                   "N234567890123456",
                                                   "N2345678901234567",
                                                   "L23456789012345",
                                                   "\xC4\xD6\xDF",
                                                   "x:y",
                                                   "q\"t",
                                                   "P1",
                                                   "J1",
                                                   "j1"};
    if (Chance(40)) return OneOf(edges);
    // The counter is shared by the steps that make up names and only goes up, so a generated name
    // does not repeat an earlier generated one.
    return std::string(Chance(50) ? "NX" : "LX") + std::to_string(++fresh_);
}

// Builds texts that a reader of the saved files could take for its own section heads, marks or
// keywords. The list is put together once, on the first call.
std::string NetworkPropertyTest::FileWordText() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> w = {kEndMark,
                                      "[END]",
                                      "[TITLE]",
                                      "[PIPES]",
                                      "[QOPTIONS]",
                                      "[PRESSURE DEPENDENCE]",
                                      std::string(1, kHeadMark),
                                      std::string(bas_words::kPassedOver),
                                      std::string(stf_words::kGlobal),
                                      kXyHead,
                                      kPxyHead,
                                      kConHead,
                                      kBrkHead,
                                      ";",
                                      "*",
                                      "CV",
                                      "PRV"};
        // Heads and keywords come from the tables in file_keywords.h and are not copied here, so a
        // word added to one of these tables is drawn here without a change to this step.
        for (std::span<const SectionHead> heads : {std::span<const SectionHead>(bas_words::kHeads),
                                                   std::span<const SectionHead>(pat_words::kHeads),
                                                   std::span<const SectionHead>(phf_words::kHeads),
                                                   std::span<const SectionHead>(stf_words::kHeads),
                                                   std::span<const SectionHead>(wqi_words::kHeads)})
            for (const SectionHead& h : heads) w.emplace_back(h.prefix);
        for (std::span<const std::string_view> keywords :
             {std::span<const std::string_view>(stf_words::kRuleWords),
              std::span<const std::string_view>(wqi_words::kAnalysisWords),
              std::span<const std::string_view>(wqi_words::kReactionWords)})
            for (std::string_view k : keywords) w.emplace_back(k);
        return w;
    }();
    std::string word = OneOf(words);
    // Lower case is tried too, in case a reader compares without regard to case. Only the first
    // word is lowered; the second one in case 1 keeps its spelling.
    if (Chance(30)) word = LCase(word);
    // The word is placed alone, before another word, after other text, after a blank, or with a
    // digit joined on, because a reader may match a whole line, its beginning or its trimmed form.
    switch (Pick(0, 4)) {
        case 0:
            return word;
        case 1:
            return word + " " + OneOf(words);
        case 2:
            return "x " + word;
        case 3:
            return " " + word;
        default:
            return word + std::to_string(Pick(0, 9));
    }
}

// Starts from the node's present fields and overwrites some of them, so most boxes hold what the
// window would show unchanged. A refusal must carry a message and leave the snapshot as it was; an
// accepted edit is not checked here. Either way the account is read afresh from the model for the
// steps that follow.
void NetworkPropertyTest::EditNode(Account& expected) {
    const int32_t n = Pick(1, NodeCount);
    NodeFields f = NodeFieldsOf(n);
    if (Chance(30)) f.name = TypedName();
    if (Chance(20)) f.comment = TypedComment();
    if (f.pressureInUse && Chance(20)) f.pressure = WindowNumber();
    // Switches the node to the other kind: a reservoir text becomes kind name 0, and anything else
    // becomes kind name 1.
    if (Chance(15)) f.kind = NodeKindNames(IsReservoirKindText(f.kind) ? 0 : 1);
    for (std::string* box : {&f.groundLevel, &f.x, &f.y})
        if (Chance(30)) *box = WindowNumber();
    if (Chance(20)) f.demandCount = OneOf<std::string>({"0", "1", "2", "5", "6", "", "x"});
    for (NodeCategoryTexts& c : f.categories) {
        if (Chance(20)) c.demand = WindowNumber();
        for (std::string* p : {&c.hour, &c.day, &c.leak, &c.corr, &c.growth})
            if (Chance(10)) *p = OneOf<std::string>({"0", "7", "999", "1000", "1.5", "", "-1", "x"});
    }
    // Tested after the kind may have changed, so a node turned into a reservoir in this very step
    // gets tank values too.
    if (IsReservoirKindText(f.kind)) {
        if (Chance(30)) f.tankType = Pick(1, 3);
        // The choices are loaded before one is drawn, and an empty list leaves the curve alone,
        // since there would be nothing to draw from.
        f.curveItems = TankCurveItems();
        if (!f.curveItems.empty()) f.curve = OneOf(f.curveItems);
        for (std::string* box : {&f.initLevel, &f.minLevel, &f.maxLevel, &f.diameter, &f.minVolume})
            if (Chance(30)) *box = WindowNumber();
    }
    // Taken right before the store, so a difference can come only from StoreModifiedNode and not
    // from the reading of the fields above.
    const std::string before = Snapshot();
    const NodeCommit r = StoreModifiedNode(n, f, [](int32_t) { return true; });
    if (r.refusal) {
        // A failed ASSERT returns from this step at once, so the account below is then not
        // renewed. It also needs a function returning void, which is why the steps return nothing.
        ASSERT_FALSE(r.refusal->message.empty());
        ASSERT_EQ(FirstDifference(Snapshot(), before), "") << "a refused node edit changed the model";
    }
    expected = AccountOfModel();
}

// The form is replaced by a hook that the map click runs: it fills in the fields and stores them
// as the window's OK would. The hook has to be in place before the click.
void NetworkPropertyTest::AddNode(Account& expected) {
    MapEditHooksOf().nodeForm = [this] {
        NodeFields f = NewNodeFields(NewNodeX, NewNodeY);
        f.name = Chance(70) ? "NX" + std::to_string(++fresh_) : TypedName();
        if (Chance(30)) f.groundLevel = WindowNumber();
        // Only the kind, type, diameter and highest level are set for the tank; the other tank
        // fields keep what NewNodeFields gave them.
        if (Chance(20)) {
            f.kind = NodeKindNames(1);
            f.tankType = kTankCylindrical;
            f.diameter = WindowNumber();
            f.maxLevel = WindowNumber();
        }
        const NodeCommit r = StoreNewNode(f);
        if (r.refusal) DialogCancelled = true;  // the window's Cancel after the message
    };
    edit_.MapClickAddNode(float(Pick(0, 2000)), float(Pick(0, 2000)));
    // The hook captures this step's object, so it is taken out again before another click can run
    // it.
    MapEditHooksOf().nodeForm = nullptr;
    expected = AccountOfModel();
}

// Works like EditNode: present fields, a few overwritten, then a store that either succeeds or
// refuses with a message and an unchanged snapshot.
void NetworkPropertyTest::EditLink(Account& expected) {
    const int32_t l = Pick(1, LinkCount);
    LinkFields f = LinkFieldsOf(l);
    if (Chance(20)) {
        const int32_t t = Pick(0, 8);
        // The type is applied first because the list of curves depends on it. A type without
        // curves gets an empty curve text, so no curve of the former type is left behind.
        ApplyLinkType(l, t, f);
        f.curveItems = CurveItemsOf(t);
        f.curve = f.curveItems.empty() ? "" : OneOf(f.curveItems);
    }
    if (Chance(25)) f.name = TypedName();
    if (Chance(20)) f.comment = TypedComment();
    for (std::string* box : {&f.diameter, &f.length, &f.roughness, &f.pipeLoss, &f.setting, &f.valveLoss})
        if (Chance(25)) *box = WindowNumber();
    // Curve texts that need not be in the list: none at all, one with a leading zero and one with
    // a leading blank.
    if (Chance(10)) f.curve = OneOf<std::string>({"", "07", " 99"});
    const std::string before = Snapshot();
    const LinkCommit r = StoreModifiedLink(l, f, [](int32_t) { return true; });
    if (r.refusal) {
        ASSERT_FALSE(r.refusal->message.empty());
        ASSERT_EQ(FirstDifference(Snapshot(), before), "") << "a refused link edit changed the model";
    }
    expected = AccountOfModel();
}

// Two clicks at the coordinates of two nodes make the link, with the hook standing in for the
// dialog. The ends are drawn independently, so both clicks can fall on the same node.
void NetworkPropertyTest::AddLink(Account& expected) {
    const int32_t a = Pick(1, NodeCount), b = Pick(1, NodeCount);
    MapEditHooksOf().addLinkForm = [this] {
        LinkFields f = NewLinkFields();
        f.name = Chance(70) ? "LX" + std::to_string(++fresh_) : TypedName();
        // Pipes are favoured, and the other draws cover types 0 to 8. The curve list is then
        // fetched for the type drawn, so the two agree.
        const int32_t t = Chance(70) ? kLinkPipe : Pick(0, 8);
        f.type = LinkKindNames(t);
        f.curveItems = CurveItemsOf(t);
        if (!f.curveItems.empty()) f.curve = OneOf(f.curveItems);
        for (std::string* box : {&f.diameter, &f.length, &f.roughness, &f.setting})
            if (Chance(30)) *box = WindowNumber();
        const LinkCommit r = StoreNewLink(f);
        if (r.refusal) DropNewLinkSlot();  // the dialog's Cancel after the message
    };
    edit_.MapClickAddLink(float(NodeX(a)), float(NodeY(a)));
    edit_.MapClickAddLink(float(NodeX(b)), float(NodeY(b)));
    MapEditHooksOf().addLinkForm = nullptr;
    expected = AccountOfModel();
}

// Loads one kind of element as records, edits single cells, perhaps adjusts a whole column, and
// stores the records back into the model. An empty recordset ends the step before a row is drawn
// from it.
void NetworkPropertyTest::DataOverview(Account& expected) {
    const DataKind kind = DataKind(Pick(0, 2));
    clsRsInMem builder;
    DataRecords data = LoadNetworkRecordset(kind, builder);
    RecordSet& rs = *data.records;
    if (rs.RecordCount() == 0) return;
    for (int32_t edits = Pick(0, 4); edits > 0; --edits) {
        // The draw is a position in the view, which ViewRecord turns into the record number that
        // both data.rows and SetValue need.
        const int32_t record = rs.ViewRecord(Pick(0, rs.RecordCount() - 1));
        // Drawing starts at 1, so field 0 is never edited.
        const int32_t field = Pick(1, DataFieldCount(kind) - 1);
        if (!FieldEditable(kind, data.rows[std::size_t(record)], field)) continue;
        const std::string text = IsTextField(kind, field) ? EdgeName() : WindowNumber();
        FieldValue v;
        // A true result from CheckCellText is a refusal, and the cell then keeps its old value.
        // Only a text that passes has been turned into a value in v.
        if (!CheckCellText(kind, field, text, v)) rs.SetValue(record, field, v);
    }
    if (Chance(50)) {
        // The adjustment works on a column, so it asks ChangeableField and not the per-row
        // FieldEditable used above.
        const int32_t field = Pick(1, DataFieldCount(kind) - 1);
        if (ChangeableField(kind, field))
            ApplyGlobalAdjustment(data, field, OneOf<std::string>({"=", "+", "-", "*", "/"}),
                                  IsTextField(kind, field) ? EdgeName() : WindowNumber());
    }
    StoreNetworkRecordset({&data});
    expected = AccountOfModel();
}

// Draws 0 to 3 add a line, 4 to 7 replace the points of one, 8 deletes one and 9 deletes them all.
// With no line present the step adds one whatever was drawn, since the other branches need an
// index from 1 to count. Nodes and links are not touched, so there is no account to renew.
void NetworkPropertyTest::Polylines() {
    const int32_t count = PolylineCount();
    const int32_t what = Pick(0, 9);
    if (what <= 3 || count == 0) {
        const int32_t line = AddPolylineEntry();
        const std::string label = Chance(50) ? EdgeName() : "Contour_" + std::to_string(++fresh_);
        // The editor takes a label only when the file gives it back the same.
        if (ConLabelRefusal(label).empty()) ContourLines(line).Label = label;
        ContourLines(line).ColorCode = Pick(0, 0xFFFFFF);
        ContourLines(line).Visible = Chance(50);
    } else if (what <= 7) {
        std::vector<PolylineGridRow> rows;
        // May be zero, which stores an empty list of points.
        for (int32_t r = Pick(0, 5); r > 0; --r) {
            PolylineGridRow row;
            double v = 0;
            // The grid keeps a cell that reads as a number within its limits.
            for (std::optional<double>* cell : {&row.x, &row.y})
                if (ReadTypedNumber(WindowNumber(), v) && std::fabs(v) <= kPolylineCoordinateLimit) *cell = v;
            // A cell that was turned down stays without a value, so rows with one coordinate or
            // none also reach StorePolylineRows.
            rows.push_back(row);
        }
        StorePolylineRows(Pick(1, count), rows);
    } else if (what == 8) {
        DeletePolylineEntry(Pick(1, count));
    } else {
        while (PolylineCount() > 0) DeletePolylineEntry(1);
    }
    ProjectModified = true;
}

// Splits a pipe through the toolkit, with the answers to its prompts queued beforehand.
void NetworkPropertyTest::ToolkitSplit(Account& expected) {
    const int32_t l = Pick(1, LinkCount);
    const int32_t a = LinkNode1(l), b = LinkNode2(l);
    ui_.inputAnswers.clear();
    // The literal is written in two pieces because a hex escape takes in every hex digit that
    // follows: joined up, the 1 would become part of the \x81 escape.
    if (Chance(30))
        ui_.inputAnswers.push_back(
            "\x02N\xC5\x81"
            "1");
    for (int k = 0; k < 3; ++k)
        ui_.inputAnswers.push_back(Chance(60) ? "SX" + std::to_string(++fresh_) : TypedName());
    // Queued last, behind the three names.
    ui_.inputAnswers.push_back("\x01");
    // The step number is set by hand in place of the toolkit's own buttons and put back to 0
    // afterwards, so later clicks are not handled as toolkit clicks.
    ToolkitStep = 7;
    // The click goes to the middle of the straight line between the end nodes: ends at (10, 10)
    // and (90, 10) give (50, 10).
    edit_.SplitPipe(float((NodeX(a) + NodeX(b)) / 2), float((NodeY(a) + NodeY(b)) / 2));
    ToolkitStep = 0;
    // Answers the split did not use are dropped, or the next prompt would take them.
    ui_.inputAnswers.clear();
    expected = AccountOfModel();
}

// Picks a pipe and then a second link that shares an end node with it. If no other link touches
// the first, nothing is clicked.
void NetworkPropertyTest::ToolkitMove(Account& expected) {
    const int32_t r = Pick(1, LinkCount);
    for (int32_t q = 1; q <= LinkCount; ++q) {
        if (q == r) continue;
        const int32_t a1 = LinkNode1(r), a2 = LinkNode2(r), b1 = LinkNode1(q), b2 = LinkNode2(q);
        // Skips a link unless at least one of its ends is an end of r, whichever way round the two
        // are drawn.
        if (a1 != b1 && a1 != b2 && a2 != b1 && a2 != b2) continue;
        auto middle = [](int32_t link, bool x) {
            return float(x ? (NodeX(LinkNode1(link)) + NodeX(LinkNode2(link))) / 2
                           : (NodeY(LinkNode1(link)) + NodeY(LinkNode2(link))) / 2);
        };
        ToolkitStep = 1;
        edit_.MapClickToolkitPipe(middle(r, true), middle(r, false), false);
        // One of three follow-up steps gets the second click, each called directly and not through
        // ToolkitStep.
        const int32_t mode = Pick(0, 2);
        if (mode == 0) edit_.MapClickToolkitStep2(middle(q, true), middle(q, false));
        if (mode == 1) edit_.MapClickToolkitStep4(middle(q, true), middle(q, false));
        if (mode == 2) edit_.MapClickToolkitStep6(middle(q, true), middle(q, false));
        ToolkitStep = 0;
        // Only the first neighbour found is used; the model may have changed, so the loop does not
        // go on.
        break;
    }
    expected = AccountOfModel();
}

// Builds a model text of up to four elements and pastes it. Nodes, demands and pipes are written
// out from existing elements and then given a new name and some new values, so they keep the
// layout the program itself writes; tanks are put together by hand.
void NetworkPropertyTest::PasteModel(Account& expected) {
    std::string text = "<MODEL>\r\n";
    for (int32_t k = Pick(1, 4); k > 0; --k) {
        const std::string name = Chance(70) ? "PX" + std::to_string(++fresh_) : EdgeName();
        auto value = [this]() { return Chance(50) ? WindowNumber() : std::to_string(Pick(1, 900)); };
        std::string line;
        switch (Pick(0, 3)) {
            case 0: {
                line = MakeXML_Node(Pick(1, NodeCount));
                SetTag(line, "LABEL", name);
                for (const char* tag : {"XCOORD", "YCOORD", "ZCOORD"})
                    if (Chance(40)) SetTag(line, tag, value());
                break;
            }
            case 1: {
                const int32_t n = Pick(1, JunctionCount);
                line = MakeXML_Demand(n);
                // A junction without a demand line gets this bare one. It has no ZCOORD, AVGDEMAND
                // or HOURPAT tag, so SetTag changes only the NODEID in it.
                if (line.empty()) line = "<DEMAND><NODEID></NODEID></DEMAND>";
                SetTag(line, "NODEID", name);
                for (const char* tag : {"ZCOORD", "AVGDEMAND", "HOURPAT"})
                    if (Chance(40)) SetTag(line, tag, value());
                break;
            }
            case 2: {
                // Relies on pipes being numbered ahead of pumps, hydrants and valves: with 8 links
                // of which 3 are not pipes, numbers 1 to 5 are drawn.
                const int32_t pipes = LinkCount - PumpCount - HydrantCount - ValveCount;
                // Continues the outer loop, so this element is left out and the pasted text can
                // even be empty between its outer tags.
                if (pipes < 1) continue;
                line = MakeXML_Link(Pick(1, pipes));
                SetTag(line, "LABEL", name);
                for (const char* tag : {"DIAMETER", "LENGTH", "ROUGHNESS", "LOCALLOSS"})
                    if (Chance(40)) SetTag(line, tag, value());
                break;
            }
            default: {
                // Each value() is a separate draw, so the levels need not be in order and a box
                // may hold text that is no number.
                line = "<TANK><NODEID>" + name + "</NODEID><XCOORD>" + value() + "</XCOORD><YCOORD>" +
                       value() + "</YCOORD><ZCOORD>" + value() + "</ZCOORD><TYPE>2</TYPE><INITLEVEL>" +
                       value() + "</INITLEVEL><MINLEVEL>" + value() + "</MINLEVEL><MAXLEVEL>" + value() +
                       "</MAXLEVEL><DIAMETER>" + value() + "</DIAMETER><MINVOLUME>0</MINVOLUME><COMMENT>" +
                       "</COMMENT></TANK>";
                break;
            }
        }
        text += line + "\r\n";
    }
    text += "</MODEL>";
    GetXML_Model(text);
    expected = AccountOfModel();
}

// Adds numbers that are not zero as a double but become zero as a float. The long texts have 45
// zeros after the point and so mean 1E-46, less than half the smallest float of about 1.4E-45. A
// check for above zero made before the conversion would let them through.
std::string NetworkPropertyTest::WindowNumber() {
    static const std::vector<std::string> zeros = {"1E-46", "-1E-46", "0." + std::string(45, '0') + "1",
                                                   "0," + std::string(45, '0') + "1"};
    return Chance(15) ? OneOf(zeros) : EdgeNumber();
}

// Gives the cell as the grid leaves it after typing: blank stays blank, an unreadable number or
// one beyond the limit brings back the former text, and the rest is written with the grid's
// decimals. With a limit of 1e10, typing -2E30 over 0 leaves 0, because the size is compared
// without the sign.
std::string NetworkPropertyTest::GridCell(const std::string& typed, const std::string& was, double limit,
                                          int32_t decimals) {
    double v = 0;
    if (TrimBlanks(typed).empty()) return "";
    if (!ReadTypedNumber(typed, v) || std::fabs(v) > limit) return was;
    return FormatDecimals(RegionalNumberText(v, 15), int16_t(decimals));
}

// Stores the calculation settings and then the defaults. A refusal must leave the old values
// standing, and an accepted number must be exactly the typed one as a float.
void NetworkPropertyTest::Options() {
    class NoWrites : public SettingsWriter {
    public:
        // The store functions need a writer; this one discards what it is given, so the run
        // changes no saved settings.
        void Write(const std::string&, const std::string&, const std::string&) override {}
    } out;
    CalcFields f = CalcFieldsOfModel();
    for (std::string* box : {&f.mass, &f.threshold, &f.pageSize})
        if (Chance(40)) *box = WindowNumber();
    if (Chance(40)) f.viscosity = Chance(50) ? WindowNumber() : WindowNumber() + " e-06";
    // Copies taken before the store, for comparison after a refusal.
    const float density = Density, viscosity = Viscosity, threshold = DefaultPressureThreshold;
    const std::size_t told = ui_.messages.size();
    if (StoreCalcSettings(f, out).result != 0) {
        ASSERT_GT(ui_.messages.size(), told);
        ASSERT_EQ(Density, density);
        ASSERT_EQ(Viscosity, viscosity);
        ASSERT_EQ(DefaultPressureThreshold, threshold);
    } else {
        double typed = 0;
        ASSERT_TRUE(ReadTypedNumber(f.mass, typed));
        ASSERT_EQ(Density, float(typed));
        // Checked on the stored float because a typed 1E-46 is above zero as a double and zero
        // once stored.
        ASSERT_GT(Density, 0);
        ASSERT_TRUE(ReadTypedNumber(f.threshold, typed));
        ASSERT_EQ(DefaultPressureThreshold, float(typed));
        // Viscosity is not compared with the typed text, only required to be positive and finite.
        ASSERT_GT(Viscosity, 0);
        ASSERT_TRUE(std::isfinite(Viscosity));
    }
    DefaultsFields d = DefaultsFieldsOfModel();
    for (std::string* box : {&d.elevation, &d.diameter, &d.roughness, &d.numCons})
        if (Chance(40)) *box = WindowNumber();
    const float diameter = DefaultDiameter;
    if (StoreDefaultSettings(d, out).result != 0) {
        ASSERT_EQ(DefaultDiameter, diameter);
    } else {
        double typed = 0;
        ASSERT_TRUE(ReadTypedNumber(d.diameter, typed));
        ASSERT_EQ(DefaultDiameter, float(typed));
        ASSERT_GT(DefaultDiameter, 0);
    }
    ProjectModified = true;
}

// Adds one to three drawn rules to the present ones and stores the whole list, as the rules grid
// does. After the store each rule is read back and compared word by word.
void NetworkPropertyTest::Controls() {
    std::vector<RuleRow> rows;
    for (int32_t i = 1; i <= ControlRules.UBound(); ++i)
        rows.push_back({ControlRules(i).RuleText.Trimmed(), ControlRules(i).Comment.Trimmed()});
    auto link = [this] { return Clean(LinkNames(Pick(1, LinkCount))); };
    auto node = [this] { return Clean(NodeNames(Pick(1, NodeCount))); };
    for (int32_t k = Pick(1, 3); k > 0; --k) {
        std::string rule;
        switch (Pick(0, 3)) {
            case 0:
                rule = "LINK " + link() + " " + WindowNumber() + " AT TIME " + WindowNumber() + " HOURS";
                break;
            case 1:
                rule = "LINK " + link() + " CLOSED IF NODE " + node() + " ABOVE " + WindowNumber();
                break;
            case 2:
                rule = "LINK " + link() + " PERCENTAGE " + WindowNumber() + " LINK " + link();
                break;
            default:
                rule = "AT TIME " + WindowNumber() + " LINK " + link() + " OPEN";
        }
        // The rule cell takes no more than the 60 characters of the rule's field.
        if (rule.size() <= 60) rows.push_back({rule, Chance(30) ? TypedComment() : ""});
    }
    // All rows are checked before the first one is stored, the old ones included, so a single bad
    // line leaves the rules as they were.
    for (const RuleRow& row : rows) {
        int32_t bad = 0;
        if (CheckControlLine(row.rule, bad, true).number != 0) return;  // OK refuses; nothing stored
    }
    StoreControlRows(rows);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::vector<std::string> typed = RuleWords(rows[i].rule);
        const std::vector<std::string> kept = RuleWords(ControlRules(int32_t(i) + 1).RuleText.Trimmed());
        ASSERT_EQ(typed.size(), kept.size()) << rows[i].rule;
        // Starts at 1 because the first word is the keyword LINK or AT. Numbers are compared by
        // value, so a rule may come back written differently as long as it means the same.
        for (std::size_t w = 1; w < typed.size(); ++w) {
            double a = 0, b = 0;
            if (ReadTypedNumber(typed[w], a)) {
                ASSERT_TRUE(ReadTypedNumber(kept[w], b)) << rows[i].rule;
                ASSERT_EQ(a, b) << rows[i].rule;
            }
        }
    }
    // Derived from the rows just stored, so it has to follow StoreControlRows and be renewed with
    // the rules.
    LastControlTime = LargestRuleTime([&rows] {
        std::vector<std::string> texts;
        for (const RuleRow& row : rows) texts.push_back(row.rule);
        return texts;
    }());
    ProjectModified = true;
}

// Edits the grid of one kind of pattern and stores it. After a refusal the model must be
// unchanged; after a store the lengths of hour and day patterns are worked out again from the grid
// and compared.
void NetworkPropertyTest::Patterns() {
    const int32_t kind = Pick(kHourPatterns, kLeakagePatterns);
    // The upper bound is raised to at least 0, so a table without columns does not give a negative
    // width.
    const int32_t columns = PatternGridColumns(kind, std::max(0, HourPatternValues.UBound(2)));
    GridRows rows = PatternGridRows(kind, columns);
    if (Chance(30)) {
        // A new pattern has just its number in the first cell, and that number may be one the
        // store has to refuse.
        std::vector<std::string> row(static_cast<std::size_t>(columns));
        row[0] = Chance(80) ? std::to_string(Pick(1, 999)) : OneOf<std::string>({"", "0", "1000", "x"});
        rows.push_back(row);
    }
    if (rows.empty()) return;
    for (int32_t edits = Pick(1, 4); edits > 0 && columns > 2; --edits) {
        auto& row = rows[std::size_t(Pick(0, int32_t(rows.size()) - 1))];
        // c counts columns from 1, hence the c - 1 below. Column 1 holds the pattern number and is
        // not overwritten, nor is the last column.
        const int32_t c = Pick(2, columns - 1);
        std::string& cell = row[std::size_t(c - 1)];
        cell = Chance(15) ? "" : GridCell(WindowNumber(), cell, 1e10, kPatternGridDecimals);
    }
    const std::string before = Snapshot();
    const std::size_t told = ui_.messages.size();
    if (StorePatternRows(kind, rows, columns).failed) {
        ASSERT_GT(ui_.messages.size(), told);
        ASSERT_EQ(FirstDifference(Snapshot(), before), "") << "a refused pattern grid changed the model";
        return;
    }
    for (const auto& row : rows) {
        const int32_t n = RoundHalfEven(SafeCDbl(row[0]));
        int32_t length = 0;
        // The length is the position of the last filled value, so gaps before it count. A number
        // followed by 1, blank and 3 gives 3. Day patterns stop at column 8, which makes 7 the
        // longest.
        for (int32_t c = 2; c <= (kind == kDayPatterns ? std::min(columns - 1, 8) : columns - 1); ++c)
            if (!TrimBlanks(row[std::size_t(c - 1)]).empty()) length = c - 1;
        if (kind == kHourPatterns) {
            ASSERT_EQ(HourPatternLengths(n), length) << n;
        }
        if (kind == kDayPatterns) {
            ASSERT_EQ(DayPatternNumbers(n), length) << n;
        }
    }
    ProjectModified = true;
}

// Works on the editing copies that LoadCurves makes. Only SaveCurves at the end takes them over,
// so a refused curve can simply be abandoned.
void NetworkPropertyTest::Curves() {
    LoadCurves();
    const int32_t kind = Pick(kPumpCurves, kTankCurves);
    // Index 0 stands for a curve still to be added, which is also the only choice when the kind
    // has none.
    int32_t index = EditCurveCount(kind) == 0 || Chance(30) ? 0 : Pick(1, EditCurveCount(kind));
    if (index == 0) {
        index = AddEditCurve(kind, Chance(50));
        // Numbers of added curves start above 100 and rise with the shared counter, so they do not
        // repeat each other.
        SetEditCurveHead(kind, index, 100 + ++fresh_, "added");
    }
    const bool formula = EditCurveIsFormula(kind, index);
    GridRows rows;
    for (int32_t r = Pick(0, 3); r > 0; --r) {
        std::vector<std::string> row;
        // A formula row has five cells and a point row two. The first two columns allow up to 1e6
        // with 2 decimals, the others up to 1000 with 6. A cell that is turned down falls back to
        // 0.
        for (int32_t c = 1; c <= (formula ? 5 : 2); ++c)
            row.push_back(GridCell(WindowNumber(), "0", c <= 2 ? 1e6 : 1000, c <= 2 ? 2 : 6));
        rows.push_back(row);
    }
    StoreCurveRows(kind, index, formula, rows);
    // The second check runs only when the first finds nothing, so the message kept is that of the
    // first refusal.
    RefusedCurve refused = FirstRefusedEditCurve();
    if (refused.index == 0) refused = FirstUnsolvableEditCurve();
    if (refused.index > 0) {
        ASSERT_FALSE(refused.message.empty());
        return;  // the dialog stays open; Cancel leaves the libraries as they were
    }
    SaveCurves();
    ProjectModified = true;
}

// Stores a description of one to nine lines, some of them looking like parts of the files, and
// reads them back from TitleLines.
void NetworkPropertyTest::Summary() {
    std::vector<std::string> lines;
    for (int32_t k = Pick(1, 9); k > 0; --k) {
        switch (Pick(0, 2)) {
            case 0:
                lines.push_back(FileWordText());
                break;
            case 1:
                // The five characters of the prefix bring these lines to 79, 80 or 81, on both
                // sides of a length of 80.
                lines.push_back("line " + std::string(std::size_t(Pick(74, 76)), 'd'));
                break;
            default:
                lines.push_back("line " + std::to_string(Pick(1, 99)));
        }
    }
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    const std::string before = Snapshot();
    const std::size_t told = ui_.messages.size();
    // The result is the number of the refused line, or 0 when the text was stored.
    if (const int32_t refused = StoreTitleDescription(text); refused != 0) {
        ASSERT_GT(ui_.messages.size(), told);
        ASSERT_LE(refused, 9);
        ASSERT_EQ(FirstDifference(Snapshot(), before), "") << "a refused description changed the model";
        return;
    }
    // Trailing blanks are left out of the comparison. TitleLines counts from 1 and lines from 0.
    for (std::size_t k = 0; k < lines.size(); ++k)
        ASSERT_EQ(RTrim(TitleLines(int32_t(k) + 1).str()), RTrim(lines[k])) << k + 1;
    ProjectModified = true;
}

// Kinds other than 1 are set directly, and 3 also needs its trace node. Kind 1 goes through the
// checks of the chemical's boxes first, and Qualflag changes only once they have passed.
void NetworkPropertyTest::WaterQuality() {
    clsSettings& settings = AppObject().Settings();
    const int32_t kind = Pick(0, 3);
    if (kind != 1) {
        settings.Qualflag = kind;
        if (kind == 3) {
            // Index and name are set together, so they point to the same node.
            TraceNodeIndex = Pick(1, NodeCount);
            TraceNodeName = Clean(NodeNames(TraceNodeIndex));
        }
        QualityOptionsComment = TrimBlanks(TypedComment());
        ProjectModified = true;
        return;
    }
    ChemicalSettingsText t = CurrentChemicalSettings();
    t.name = Chance(60) ? FileWordText() : EdgeName();
    t.nameComment = TypedComment();
    t.bulkComment = TypedComment();
    const std::string before = Snapshot();
    // The checks alone must not touch the model, so the snapshot is compared although nothing has
    // been stored.
    if (!ChemicalNameRefusal(t.name).empty() || RefusedChemicalBox(t) != 0) {
        ASSERT_EQ(FirstDifference(Snapshot(), before), "") << "a refused chemical changed the model";
        return;
    }
    StoreChemicalSettings(t);
    settings.Qualflag = 1;
    // The name is kept trimmed and in upper case, so the typed text is brought to that form before
    // comparing.
    ASSERT_EQ(ChemicalName, UCase(TrimBlanks(t.name)));
}

// Nine limits separate ten classes, hence nine boxes and ten colours. The tables must exist before
// limitsText reads their bounds.
void NetworkPropertyTest::Legend() {
    EnsureMapTables();
    std::array<std::string, 9> boxes;
    for (std::string& box : boxes) box = Chance(10) ? "" : WindowNumber();
    std::array<int32_t, 10> colours{};
    for (int32_t& c : colours) c = Pick(0, 0xFFFFFF);
    const int32_t kind = Pick(0, 1);
    // Writes out the limits of every quantity for nodes and links alike, so a refused legend that
    // altered some other quantity is noticed too.
    auto limitsText = [] {
        std::ostringstream text;
        for (const VArray2<float>* limits : {&NodeClassLimits, &LinkClassLimits})
            for (int32_t p = 0; p <= limits->UBound(2); ++p)
                for (int32_t k = 1; k <= 9; ++k) text << (*limits)(k, p) << " ";
        return text.str();
    };
    const std::string before = limitsText();
    const StoredLegend stored = StoreLegend(kind, boxes, colours, Chance(50));
    // refusedBox counts from 0, so 0 is a refusal of the first box and a negative value means the
    // legend was stored.
    if (stored.refusedBox >= 0) {
        ASSERT_EQ(stored.reason, LegendBoxRefusal(stored.refusedBox, boxes[std::size_t(stored.refusedBox)]));
        ASSERT_FALSE(stored.reason.empty());
        ASSERT_EQ(limitsText(), before);
        return;
    }
    const VArray2<float>& limits = stored.node ? NodeClassLimits : LinkClassLimits;
    for (int32_t k = 1; k <= 9; ++k) {
        double typed = 0;
        // A blank box has no typed number to compare with and is passed over. Box k - 1 belongs to
        // limit k.
        if (ReadTypedNumber(boxes[std::size_t(k - 1)], typed)) {
            ASSERT_EQ(limits(k, stored.quantity), float(typed)) << boxes[std::size_t(k - 1)];
        }
    }
}

}  // namespace pelmo::network_property
