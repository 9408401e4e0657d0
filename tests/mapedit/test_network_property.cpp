// Random networks and random editing sequences through every window that changes the
// network or its files, each by the work its OK does: the map's remove, move and split, the
// node and link editors (edits, renames, kind changes, new elements), the data overview's
// cell edits and adjustments, the polylines editor, the pipe toolkit, the model-text paste,
// the calculation and default pages of Tools > Options, the control rules, the pattern and
// curve editors and the legend editor, with values drawn from the edges (0, limits, blanks,
// separators, numbers in both notations, 39 nines, names the files cannot hold). After every
// step the model is consistent, holds only values the readers and the engine take, and what
// an account by names says of the steps that keep one; a window's refusal says why and
// changes nothing; what a window takes is what was typed. Names, comments, the project's
// description and the chemical's name are also drawn from the files' own words and marks
// (every file's heads, the end mark, the keywords of its lines), typed into the windows
// that take them. After every save the project reopens without a word, the model read back
// equals the one saved (its decimals too), and a second save gives the same bytes; a save
// the read-back refuses fails the test, since a window let a text through that a file
// gives back as other data.
//
// An operation is one entry of the table in RunSteps; a new window that changes the network
// adds its entry there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "calc/results_engine_util.h"
#include "editors/control_rules_check.h"
#include "editors/curve_tables.h"
#include "editors/link_edit.h"
#include "editors/node_edit.h"
#include "editors/pattern_tables.h"
#include "editors/quality_tables.h"
#include "editors/window_values.h"
#include "files/con_file.h"
#include "files/file_keywords.h"
#include "files/model_text.h"
#include "files/project.h"
#include "map/legend_logic.h"
#include "map/map_state.h"
#include "mapedit/mapedit_test_util.h"
#include "mapedit/network_editing.h"
#include "model/app_objects.h"
#include "model/consistency.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "model/name_index.h"
#include "model/network_delete.h"
#include "model/network_edit.h"
#include "model/value_limits.h"
#include "options/option_pages.h"
#include "options/polylines_edit.h"
#include "platform/text1252.h"
#include "shell/project_area.h"
#include "shell/project_commands.h"
#include "shell/shell_state.h"
#include "snapshots.h"
#include "support/open_project.h"
#include "support/test_env.h"
#include "tables/data_overview.h"

namespace fs = std::filesystem;

namespace pelmo {
namespace {

// The network by names only: what each node and link is, independent of the numbering.
struct NodeInfo {
    int32_t kind = 0;
    double x = 0, y = 0, z = 0;
    bool operator==(const NodeInfo&) const = default;
};
struct LinkInfo {
    int32_t kind = 0;
    std::string end1, end2;
    float diameter = 0, length = 0;
    bool operator==(const LinkInfo&) const = default;
};
struct Account {
    std::map<std::string, NodeInfo> nodes;
    std::map<std::string, LinkInfo> links;
    bool operator==(const Account&) const = default;
};

std::string Clean(const std::string& s) {
    return CleanString(s, false);
}

Account AccountOfModel() {
    Account a;
    for (int32_t i = 1; i <= NodeCount; ++i)
        a.nodes[Clean(NodeNames(i))] = {NodeKinds(i), NodeX(i), NodeY(i), NodeZ(i)};
    for (int32_t l = 1; l <= LinkCount; ++l) {
        const int32_t n1 = LinkNode1(l), n2 = LinkNode2(l);
        a.links[Clean(LinkNames(l))] = {LinkKinds(l), n1 >= 1 && n1 <= NodeCount ? Clean(NodeNames(n1)) : "?",
                                        n2 >= 1 && n2 <= NodeCount ? Clean(NodeNames(n2)) : "?",
                                        LinkDiameters(l), LinkLengths(l)};
    }
    return a;
}

std::string Describe(const Account& a) {
    std::ostringstream s;
    s.precision(17);
    for (const auto& [n, i] : a.nodes)
        s << "node " << n << " " << i.kind << " " << i.x << " " << i.y << " " << i.z << "\n";
    for (const auto& [n, i] : a.links)
        s << "link " << n << " " << i.kind << " " << i.end1 << "-" << i.end2 << " " << i.diameter << " "
          << i.length << "\n";
    return s.str();
}

// What removing a set of links and then every node they leave without links (among
// `candidates`) does to the account.
void RemoveLinksAndLeftNodes(Account& a, const std::set<std::string>& links,
                             std::vector<std::string> candidates) {
    for (const std::string& l : links) a.links.erase(l);
    for (const std::string& n : candidates) {
        const bool used = std::any_of(a.links.begin(), a.links.end(), [&n](const auto& e) {
            return e.second.end1 == n || e.second.end2 == n;
        });
        if (!used) a.nodes.erase(n);
    }
}

std::string Problems() {
    std::string all;
    for (const std::string& p : CheckModelConsistency({true, true})) all += p + "\n";
    return all;
}

// A name the section files give back as it is: one word of at most 16 characters as their
// readers split it, no section head, not passed over as "$$", no byte of another encoding.
bool KeptByTheFiles(const std::string& name) {
    VArray<std::string> words;
    int32_t count = 0;
    std::string comment;
    SplitLine(name, words, count, comment, false);
    return !name.empty() && name.size() <= 16 && count == 1 && words(1) == name && comment.empty() &&
           name.find('[') == std::string::npos && name.rfind("$$", 0) != 0 &&
           FirstNonCp1252Byte(name).empty() && std::none_of(name.begin(), name.end(), [](char c) {
               return static_cast<unsigned char>(c) < 0x20;
           });
}

// Every value the model holds is one the readers read back and the engine takes: what the
// windows refuse never gets in.
std::string OutsideLimits() {
    std::ostringstream s;
    auto check = [&s](ValueField field, double v, const std::string& what) {
        if (!WithinRange(field, v)) s << what << " = " << v << "\n";
    };
    for (int32_t i = 1; i <= NodeCount; ++i) {
        const std::string name = Clean(NodeNames(i));
        if (!KeptByTheFiles(name)) s << "node name \"" << name << "\"\n";
        check(ValueField::kCoordinate, NodeX(i), name + " x");
        check(ValueField::kCoordinate, NodeY(i), name + " y");
        check(ValueField::kGroundLevel, NodeZ(i), name + " ground level");
        for (int32_t c = 1; i <= JunctionCount && c <= NodeDemandCounts(i); ++c) {
            const NodeDemand& d = NodeDemands(c, i);
            check(ValueField::kDemand, d.AvgDemand, name + " demand");
            for (const auto* p :
                 {&d.HourPattern, &d.DayPattern, &d.LeakPattern, &d.CorrPattern, &d.GrowthPattern}) {
                const std::string t = p->Trimmed();
                if (t.size() > 3 || t.find_first_not_of("0123456789") != std::string::npos)
                    s << name << " pattern \"" << t << "\"\n";
            }
        }
    }
    for (int32_t t = 1; t <= TankCount && t <= Tanks.UBound(); ++t) {
        const TankRecord& r = Tanks(t);
        if (r.TankType != kTankCylindrical) continue;
        check(ValueField::kTankDiameter, r.Diameter, r.NodeName.Trimmed() + " diameter");
        if (r.MaxLevel < r.MinLevel) s << r.NodeName.Trimmed() << " maximum below minimum\n";
    }
    for (int32_t l = 1; l <= LinkCount; ++l) {
        const std::string name = Clean(LinkNames(l));
        if (!KeptByTheFiles(name)) s << "link name \"" << name << "\"\n";
        const int32_t k = LinkKinds(l);
        if (IsPipeKind(k)) {
            check(ValueField::kPipeDiameter, LinkDiameters(l), name + " diameter");
            check(ValueField::kPipeLength, LinkLengths(l), name + " length");
            check(ValueField::kPipeRoughness, LinkRoughness(l), name + " roughness");
            check(ValueField::kLocalLoss, LinkLocalLosses(l), name + " local loss");
        } else if (k == kLinkPump || k == kLinkHydrant) {
            if (LinkCurveNumbers(l) == 0) s << name << " without a curve\n";
        } else {
            check(ValueField::kValveDiameter, LinkDiameters(l), name + " diameter");
            check(ValueField::kLocalLoss, LinkLocalLosses(l), name + " local loss");
        }
    }
    for (int32_t k = 1; !ContourLines.Empty() && k <= ContourLines.UBound(); ++k)
        if (!ConLabelRefusal(ContourLines(k).Label).empty())
            s << "polyline label \"" << ContourLines(k).Label << "\"\n";
    return s.str();
}

std::string Snapshot() {
    std::string s = fuzz::NetworkSnapshot() + fuzz::ControlSnapshot() + fuzz::QualitySnapshot() +
                    fuzz::ReliabilitySnapshot() + fuzz::ContourSnapshot() + fuzz::PatternSnapshot() +
                    fuzz::LibrarySnapshot() + test::WindowValues();
    // A junction without categories keeps the values of its first one unused (the editor
    // keeps unused categories); only its comment is in the files.
    for (int32_t n = 1; n <= JunctionCount; ++n) {
        if (NodeDemandCounts(n) != 0) continue;
        const std::string head = "node|" + Clean(NodeNames(n)) + "|0|0|";
        const std::size_t at = s.find(head);
        if (at == std::string::npos) continue;
        const std::size_t line = s.find('\n', at) + 1, end = s.find('\n', line);
        const std::size_t comment = s.rfind('|', s.rfind('|', end - 1) - 1);
        if (s.compare(line, 8, " demand|") == 0 && comment > line)
            s.replace(line, comment - line, " demand|0|0|0|0|0");
    }
    // An open link (a new pipe) and one whose file gave no initial status are written alike.
    const std::string open = "status|3|", none = "status|0|";
    for (std::size_t at = s.find(open); at != std::string::npos; at = s.find(open, at))
        s.replace(at, open.size(), none);
    return s;
}

// The first line where two texts differ, for a short failure message.
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::istringstream sa(a), sb(b);
    std::string la, lb;
    for (int line = 1;; ++line) {
        const bool ea = !std::getline(sa, la), eb = !std::getline(sb, lb);
        if (ea && eb) return "";
        if (ea != eb || la != lb) return "line " + std::to_string(line) + ": \"" + la + "\" / \"" + lb + "\"";
    }
}

// The text between <TAG> and </TAG> of a model-text line replaced.
void SetTag(std::string& line, const std::string& tag, const std::string& value) {
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    const std::size_t at = line.find(open);
    if (at == std::string::npos) return;
    const std::size_t from = at + open.size(), to = line.find(close, from);
    if (to != std::string::npos) line.replace(from, to - from, value);
}

class NetworkPropertyTest : public test::ShellTest {
protected:
    using Rng = std::mt19937;

    void SetUp() override {
        ShellTest::SetUp();
        MapEditHooksOf() = MapEditHooks();
        ResetMapInteraction();
        RegisterNetworkEditHandlers([this] { return &edit_; });
        // Two elements at one place: the first of the choice list is taken.
        MapEditHooksOf().chooseElement = [](const std::vector<std::string>& choices, int32_t) {
            return choices.front();
        };
        view_.controller = &edit_;
        view_.view.view = {-1E6, 1E6, -1E6, 1E6};
    }
    void TearDown() override {
        MapEditHooksOf() = MapEditHooks();
        ResetMapInteraction();
        ShellTest::TearDown();
    }

    void Open() {
        ClearModel();
        ASSERT_TRUE(OpenProjectFile((dir_ / project_).string())) << ui_.AllPrompts();
        AppObject().Name = "Pelmo";
    }
    // The section files and the project file as saved.
    std::map<std::string, std::string> SavedFiles() const {
        std::map<std::string, std::string> files;
        const std::string stem = fs::path(project_).stem().string();
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().stem() == stem && e.path().extension() != ".ini" && e.path().extension() != ".log")
                files[e.path().filename().string()] = test::ReadFileBytes(e.path());
        return files;
    }

    int32_t Pick(int32_t from, int32_t to) { return std::uniform_int_distribution<int32_t>(from, to)(rng_); }
    bool Chance(int32_t percent) { return Pick(1, 100) <= percent; }
    template <class T>
    const T& OneOf(const std::vector<T>& items) {
        return items[std::size_t(Pick(0, int32_t(items.size()) - 1))];
    }

    // A number box's text from the edges: zero, the limits of the fields, blanks, grouping,
    // text that is no number, and ordinary values in either notation.
    std::string EdgeNumber() {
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
        std::string text = std::to_string(Pick(1, 5000)) + "." + std::to_string(Pick(0, 99));
        if (Chance(50)) std::replace(text.begin(), text.end(), '.', ',');
        return text;
    }
    // A name from the edges: blanks, separators, a full stop, lengths 15 to 17, "$$", a head,
    // letters of the code page beyond ASCII, and ordinary new names.
    std::string EdgeName() {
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
        return std::string(Chance(50) ? "NX" : "LX") + std::to_string(++fresh_);
    }

    // A text drawn from the files' own words and marks: a head as a reader knows it or as a
    // writer writes it, the end mark, a keyword of a line, alone or with text around it, in
    // either case.
    std::string FileWordText() {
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
        if (Chance(30)) word = LCase(word);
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
    // A name typed into a window: the edges, or one of the files' own words.
    std::string TypedName() { return Chance(25) ? FileWordText() : EdgeName(); }
    // A comment typed into a window: ordinary, or one of the files' own words.
    std::string TypedComment() {
        return Chance(50) ? TrimBlanks(FileWordText()) : "note " + std::to_string(Pick(1, 99));
    }

    // ---- Steps

    void EditNode(Account& expected) {
        const int32_t n = Pick(1, NodeCount);
        NodeFields f = NodeFieldsOf(n);
        if (Chance(30)) f.name = TypedName();
        if (Chance(20)) f.comment = TypedComment();
        if (f.pressureInUse && Chance(20)) f.pressure = WindowNumber();
        if (Chance(15)) f.kind = NodeKindNames(IsReservoirKindText(f.kind) ? 0 : 1);
        for (std::string* box : {&f.groundLevel, &f.x, &f.y})
            if (Chance(30)) *box = WindowNumber();
        if (Chance(20)) f.demandCount = OneOf<std::string>({"0", "1", "2", "5", "6", "", "x"});
        for (NodeCategoryTexts& c : f.categories) {
            if (Chance(20)) c.demand = WindowNumber();
            for (std::string* p : {&c.hour, &c.day, &c.leak, &c.corr, &c.growth})
                if (Chance(10)) *p = OneOf<std::string>({"0", "7", "999", "1000", "1.5", "", "-1", "x"});
        }
        if (IsReservoirKindText(f.kind)) {
            if (Chance(30)) f.tankType = Pick(1, 3);
            f.curveItems = TankCurveItems();
            if (!f.curveItems.empty()) f.curve = OneOf(f.curveItems);
            for (std::string* box : {&f.initLevel, &f.minLevel, &f.maxLevel, &f.diameter, &f.minVolume})
                if (Chance(30)) *box = WindowNumber();
        }
        const std::string before = Snapshot();
        const NodeCommit r = StoreModifiedNode(n, f, [](int32_t) { return true; });
        if (r.refusal) {
            ASSERT_FALSE(r.refusal->message.empty());
            ASSERT_EQ(FirstDifference(Snapshot(), before), "") << "a refused node edit changed the model";
        }
        expected = AccountOfModel();
    }

    void AddNode(Account& expected) {
        MapEditHooksOf().nodeForm = [this] {
            NodeFields f = NewNodeFields(NewNodeX, NewNodeY);
            f.name = Chance(70) ? "NX" + std::to_string(++fresh_) : TypedName();
            if (Chance(30)) f.groundLevel = WindowNumber();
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
        MapEditHooksOf().nodeForm = nullptr;
        expected = AccountOfModel();
    }

    void EditLink(Account& expected) {
        const int32_t l = Pick(1, LinkCount);
        LinkFields f = LinkFieldsOf(l);
        if (Chance(20)) {
            const int32_t t = Pick(0, 8);
            ApplyLinkType(l, t, f);
            f.curveItems = CurveItemsOf(t);
            f.curve = f.curveItems.empty() ? "" : OneOf(f.curveItems);
        }
        if (Chance(25)) f.name = TypedName();
        if (Chance(20)) f.comment = TypedComment();
        for (std::string* box : {&f.diameter, &f.length, &f.roughness, &f.pipeLoss, &f.setting, &f.valveLoss})
            if (Chance(25)) *box = WindowNumber();
        if (Chance(10)) f.curve = OneOf<std::string>({"", "07", " 99"});
        const std::string before = Snapshot();
        const LinkCommit r = StoreModifiedLink(l, f, [](int32_t) { return true; });
        if (r.refusal) {
            ASSERT_FALSE(r.refusal->message.empty());
            ASSERT_EQ(FirstDifference(Snapshot(), before), "") << "a refused link edit changed the model";
        }
        expected = AccountOfModel();
    }

    void AddLink(Account& expected) {
        const int32_t a = Pick(1, NodeCount), b = Pick(1, NodeCount);
        MapEditHooksOf().addLinkForm = [this] {
            LinkFields f = NewLinkFields();
            f.name = Chance(70) ? "LX" + std::to_string(++fresh_) : TypedName();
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

    void DataOverview(Account& expected) {
        const DataKind kind = DataKind(Pick(0, 2));
        clsRsInMem builder;
        DataRecords data = LoadNetworkRecordset(kind, builder);
        RecordSet& rs = *data.records;
        if (rs.RecordCount() == 0) return;
        for (int32_t edits = Pick(0, 4); edits > 0; --edits) {
            const int32_t record = rs.ViewRecord(Pick(0, rs.RecordCount() - 1));
            const int32_t field = Pick(1, DataFieldCount(kind) - 1);
            if (!FieldEditable(kind, data.rows[std::size_t(record)], field)) continue;
            const std::string text = IsTextField(kind, field) ? EdgeName() : WindowNumber();
            FieldValue v;
            if (!CheckCellText(kind, field, text, v)) rs.SetValue(record, field, v);
        }
        if (Chance(50)) {
            const int32_t field = Pick(1, DataFieldCount(kind) - 1);
            if (ChangeableField(kind, field))
                ApplyGlobalAdjustment(data, field, OneOf<std::string>({"=", "+", "-", "*", "/"}),
                                      IsTextField(kind, field) ? EdgeName() : WindowNumber());
        }
        StoreNetworkRecordset({&data});
        expected = AccountOfModel();
    }

    void Polylines() {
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
            for (int32_t r = Pick(0, 5); r > 0; --r) {
                PolylineGridRow row;
                double v = 0;
                // The grid keeps a cell that reads as a number within its limits.
                for (std::optional<double>* cell : {&row.x, &row.y})
                    if (ReadTypedNumber(WindowNumber(), v) && std::fabs(v) <= kPolylineCoordinateLimit)
                        *cell = v;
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

    // The toolkit's split of the pipe clicked, the names asked for from the edges, one of
    // them holding a letter the code page has not (typed as UTF-8: refused, asked again).
    void ToolkitSplit(Account& expected) {
        const int32_t l = Pick(1, LinkCount);
        const int32_t a = LinkNode1(l), b = LinkNode2(l);
        ui_.inputAnswers.clear();
        if (Chance(30))
            ui_.inputAnswers.push_back(
                "\x02N\xC5\x81"
                "1");
        for (int k = 0; k < 3; ++k)
            ui_.inputAnswers.push_back(Chance(60) ? "SX" + std::to_string(++fresh_) : TypedName());
        ui_.inputAnswers.push_back("\x01");
        ToolkitStep = 7;
        edit_.SplitPipe(float((NodeX(a) + NodeX(b)) / 2), float((NodeY(a) + NodeY(b)) / 2));
        ToolkitStep = 0;
        ui_.inputAnswers.clear();
        expected = AccountOfModel();
    }

    // The toolkit's move: a pipe picked as reference, then a pipe that meets it.
    void ToolkitMove(Account& expected) {
        const int32_t r = Pick(1, LinkCount);
        for (int32_t q = 1; q <= LinkCount; ++q) {
            if (q == r) continue;
            const int32_t a1 = LinkNode1(r), a2 = LinkNode2(r), b1 = LinkNode1(q), b2 = LinkNode2(q);
            if (a1 != b1 && a1 != b2 && a2 != b1 && a2 != b2) continue;
            auto middle = [](int32_t link, bool x) {
                return float(x ? (NodeX(LinkNode1(link)) + NodeX(LinkNode2(link))) / 2
                               : (NodeY(LinkNode1(link)) + NodeY(LinkNode2(link))) / 2);
            };
            ToolkitStep = 1;
            edit_.MapClickToolkitPipe(middle(r, true), middle(r, false), false);
            const int32_t mode = Pick(0, 2);
            if (mode == 0) edit_.MapClickToolkitStep2(middle(q, true), middle(q, false));
            if (mode == 1) edit_.MapClickToolkitStep4(middle(q, true), middle(q, false));
            if (mode == 2) edit_.MapClickToolkitStep6(middle(q, true), middle(q, false));
            ToolkitStep = 0;
            break;
        }
        expected = AccountOfModel();
    }

    // A model text of elements like those of the network, renamed, with values from the
    // edges (the text's own notation, a point, and the other), pasted.
    void PasteModel(Account& expected) {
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
                    if (line.empty()) line = "<DEMAND><NODEID></NODEID></DEMAND>";
                    SetTag(line, "NODEID", name);
                    for (const char* tag : {"ZCOORD", "AVGDEMAND", "HOURPAT"})
                        if (Chance(40)) SetTag(line, tag, value());
                    break;
                }
                case 2: {
                    const int32_t pipes = LinkCount - PumpCount - HydrantCount - ValveCount;
                    if (pipes < 1) continue;
                    line = MakeXML_Link(Pick(1, pipes));
                    SetTag(line, "LABEL", name);
                    for (const char* tag : {"DIAMETER", "LENGTH", "ROUGHNESS", "LOCALLOSS"})
                        if (Chance(40)) SetTag(line, tag, value());
                    break;
                }
                default: {
                    line = "<TANK><NODEID>" + name + "</NODEID><XCOORD>" + value() + "</XCOORD><YCOORD>" +
                           value() + "</YCOORD><ZCOORD>" + value() + "</ZCOORD><TYPE>2</TYPE><INITLEVEL>" +
                           value() + "</INITLEVEL><MINLEVEL>" + value() + "</MINLEVEL><MAXLEVEL>" + value() +
                           "</MAXLEVEL><DIAMETER>" + value() +
                           "</DIAMETER><MINVOLUME>0</MINVOLUME><COMMENT>" + "</COMMENT></TANK>";
                    break;
                }
            }
            text += line + "\r\n";
        }
        text += "</MODEL>";
        GetXML_Model(text);
        expected = AccountOfModel();
    }

    // A number typed or pasted into a window: the edges above, values their fields keep as 0
    // (1E-46, 46 decimals) and the other notation's mark.
    std::string WindowNumber() {
        static const std::vector<std::string> zeros = {"1E-46", "-1E-46", "0." + std::string(45, '0') + "1",
                                                       "0," + std::string(45, '0') + "1"};
        return Chance(15) ? OneOf(zeros) : WindowNumber();
    }
    // What a number cell of `decimals` decimals within +-limit shows after `typed`: the number
    // as the grid writes it, or the cell's text as it was when the grid refuses it.
    static std::string GridCell(const std::string& typed, const std::string& was, double limit,
                                int32_t decimals) {
        double v = 0;
        if (TrimBlanks(typed).empty()) return "";
        if (!ReadTypedNumber(typed, v) || std::fabs(v) > limit) return was;
        return FormatDecimals(RegionalNumberText(v, 15), int16_t(decimals));
    }

    // Tools > Options, the calculation and default pages: a refusal says why and sets
    // nothing; what is taken is the Single of what was typed.
    void Options() {
        class NoWrites : public SettingsWriter {
        public:
            void Write(const std::string&, const std::string&, const std::string&) override {}
        } out;
        CalcFields f = CalcFieldsOfModel();
        for (std::string* box : {&f.mass, &f.threshold, &f.pageSize})
            if (Chance(40)) *box = WindowNumber();
        if (Chance(40)) f.viscosity = Chance(50) ? WindowNumber() : WindowNumber() + " e-06";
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
            ASSERT_GT(Density, 0);
            ASSERT_TRUE(ReadTypedNumber(f.threshold, typed));
            ASSERT_EQ(DefaultPressureThreshold, float(typed));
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

    // Edit > Controls: rules of every form, their numbers from the edges in either notation.
    // OK takes them all or none; a rule taken keeps the numbers typed.
    void Controls() {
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
        for (const RuleRow& row : rows) {
            int32_t bad = 0;
            if (CheckControlLine(row.rule, bad, true).number != 0) return;  // OK refuses; nothing stored
        }
        StoreControlRows(rows);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::vector<std::string> typed = RuleWords(rows[i].rule);
            const std::vector<std::string> kept = RuleWords(ControlRules(int32_t(i) + 1).RuleText.Trimmed());
            ASSERT_EQ(typed.size(), kept.size()) << rows[i].rule;
            for (std::size_t w = 1; w < typed.size(); ++w) {
                double a = 0, b = 0;
                if (ReadTypedNumber(typed[w], a)) {
                    ASSERT_TRUE(ReadTypedNumber(kept[w], b)) << rows[i].rule;
                    ASSERT_EQ(a, b) << rows[i].rule;
                }
            }
        }
        LastControlTime = LargestRuleTime([&rows] {
            std::vector<std::string> texts;
            for (const RuleRow& row : rows) texts.push_back(row.rule);
            return texts;
        }());
        ProjectModified = true;
    }

    // Edit > Demand Patterns: a grid as filled, cells typed as the grid takes them (numbers
    // within its limits, shown with its decimals), rows added and cut short. A refusal
    // changes nothing; a pattern taken is as long as its row, its values as shown.
    void Patterns() {
        const int32_t kind = Pick(kHourPatterns, kLeakagePatterns);
        const int32_t columns = PatternGridColumns(kind, std::max(0, HourPatternValues.UBound(2)));
        GridRows rows = PatternGridRows(kind, columns);
        if (Chance(30)) {
            std::vector<std::string> row(static_cast<std::size_t>(columns));
            row[0] = Chance(80) ? std::to_string(Pick(1, 999)) : OneOf<std::string>({"", "0", "1000", "x"});
            rows.push_back(row);
        }
        if (rows.empty()) return;
        for (int32_t edits = Pick(1, 4); edits > 0 && columns > 2; --edits) {
            auto& row = rows[std::size_t(Pick(0, int32_t(rows.size()) - 1))];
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

    // Edit > Curves: a curve's rows typed as the points grid takes them, one to none; OK
    // refuses a curve the library's reader would refuse, and then nothing is stored.
    void Curves() {
        LoadCurves();
        const int32_t kind = Pick(kPumpCurves, kTankCurves);
        int32_t index = EditCurveCount(kind) == 0 || Chance(30) ? 0 : Pick(1, EditCurveCount(kind));
        if (index == 0) {
            index = AddEditCurve(kind, Chance(50));
            SetEditCurveHead(kind, index, 100 + ++fresh_, "added");
        }
        const bool formula = EditCurveIsFormula(kind, index);
        GridRows rows;
        for (int32_t r = Pick(0, 3); r > 0; --r) {
            std::vector<std::string> row;
            for (int32_t c = 1; c <= (formula ? 5 : 2); ++c)
                row.push_back(GridCell(WindowNumber(), "0", c <= 2 ? 1e6 : 1000, c <= 2 ? 2 : 6));
            rows.push_back(row);
        }
        StoreCurveRows(kind, index, formula, rows);
        RefusedCurve refused = FirstRefusedEditCurve();
        if (refused.index == 0) refused = FirstUnsolvableEditCurve();
        if (refused.index > 0) {
            ASSERT_FALSE(refused.message.empty());
            return;  // the dialog stays open; Cancel leaves the libraries as they were
        }
        SaveCurves();
        ProjectModified = true;
    }

    // File > Project Summary: up to nine lines, drawn from the files' words, 79 to 81
    // characters long, or ordinary. OK takes them all or, with the line and why, none.
    void Summary() {
        std::vector<std::string> lines;
        for (int32_t k = Pick(1, 9); k > 0; --k) {
            switch (Pick(0, 2)) {
                case 0:
                    lines.push_back(FileWordText());
                    break;
                case 1:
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
        if (const int32_t refused = StoreTitleDescription(text); refused != 0) {
            ASSERT_GT(ui_.messages.size(), told);
            ASSERT_LE(refused, 9);
            ASSERT_EQ(FirstDifference(Snapshot(), before), "") << "a refused description changed the model";
            return;
        }
        for (std::size_t k = 0; k < lines.size(); ++k)
            ASSERT_EQ(RTrim(TitleLines(int32_t(k) + 1).str()), RTrim(lines[k])) << k + 1;
        ProjectModified = true;
    }

    // Edit > Water Quality > Options: an analysis chosen; for a chemical, its name and comments
    // drawn from the files' words or the edges. A name the file would read as another analysis
    // is refused and nothing is stored.
    void WaterQuality() {
        clsSettings& settings = AppObject().Settings();
        const int32_t kind = Pick(0, 3);
        if (kind != 1) {
            settings.Qualflag = kind;
            if (kind == 3) {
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
        if (!ChemicalNameRefusal(t.name).empty() || RefusedChemicalBox(t) != 0) {
            ASSERT_EQ(FirstDifference(Snapshot(), before), "") << "a refused chemical changed the model";
            return;
        }
        StoreChemicalSettings(t);
        settings.Qualflag = 1;
        ASSERT_EQ(ChemicalName, UCase(TrimBlanks(t.name)));
    }

    // The legend editor's OK: a box that holds no class limit is given back with the reason
    // and nothing is stored; limits taken are the Singles typed.
    void Legend() {
        EnsureMapTables();
        std::array<std::string, 9> boxes;
        for (std::string& box : boxes) box = Chance(10) ? "" : WindowNumber();
        std::array<int32_t, 10> colours{};
        for (int32_t& c : colours) c = Pick(0, 0xFFFFFF);
        const int32_t kind = Pick(0, 1);
        auto limitsText = [] {
            std::ostringstream text;
            for (const VArray2<float>* limits : {&NodeClassLimits, &LinkClassLimits})
                for (int32_t p = 0; p <= limits->UBound(2); ++p)
                    for (int32_t k = 1; k <= 9; ++k) text << (*limits)(k, p) << " ";
            return text.str();
        };
        const std::string before = limitsText();
        const StoredLegend stored = StoreLegend(kind, boxes, colours, Chance(50));
        if (stored.refusedBox >= 0) {
            ASSERT_EQ(stored.reason,
                      LegendBoxRefusal(stored.refusedBox, boxes[std::size_t(stored.refusedBox)]));
            ASSERT_FALSE(stored.reason.empty());
            ASSERT_EQ(limitsText(), before);
            return;
        }
        const VArray2<float>& limits = stored.node ? NodeClassLimits : LinkClassLimits;
        for (int32_t k = 1; k <= 9; ++k) {
            double typed = 0;
            if (ReadTypedNumber(boxes[std::size_t(k - 1)], typed)) {
                ASSERT_EQ(limits(k, stored.quantity), float(typed)) << boxes[std::size_t(k - 1)];
            }
        }
    }

    // ---- The sequence

    // `steps` random steps, a save and a reopen after every `saveEvery` and at the end.
    void RunSteps(uint32_t seed, int32_t steps, int32_t saveEvery) {
        rng_.seed(seed);
        Account expected = AccountOfModel();
        int32_t splits = 0;
        struct Operation {
            const char* name;
            int weight;
            std::function<void(Account&, std::string&)> run;
        };
        // The map's removals, moves and splits keep the account by names; the windows' steps
        // are checked by the model's own invariants and take the account from the model.
        const std::vector<Operation> operations = {
            {"remove node", 2,
             [&](Account& e, std::string& what) {
                 const int32_t n = Pick(1, NodeCount);
                 const std::string name = Clean(NodeNames(n));
                 what += " " + name;
                 std::set<std::string> links;
                 std::vector<std::string> neighbours;
                 for (const auto& [l, info] : e.links)
                     if (info.end1 == name || info.end2 == name) {
                         links.insert(l);
                         neighbours.push_back(info.end1 == name ? info.end2 : info.end1);
                     }
                 neighbours.push_back(name);
                 RemoveLinksAndLeftNodes(e, links, neighbours);
                 e.nodes.erase(name);
                 edit_.RemoveNode(n);
             }},
            {"remove link", 2,
             [&](Account& e, std::string& what) {
                 const int32_t l = Pick(1, LinkCount);
                 const std::string name = Clean(LinkNames(l));
                 what += " " + name;
                 const LinkInfo info = e.links[name];
                 RemoveLinksAndLeftNodes(e, {name}, {info.end1, info.end2});
                 HighlightLinkIndex = l;
                 edit_.RemoveLink(l);
             }},
            {"delete link", 1,
             [&](Account& e, std::string& what) {
                 const int32_t l = Pick(1, LinkCount);
                 what += " " + Clean(LinkNames(l));
                 e.links.erase(Clean(LinkNames(l)));
                 DeleteNetworkElements({l}, {});
             }},
            {"move node", 2,
             [&](Account& e, std::string& what) {
                 const int32_t n = Pick(1, NodeCount);
                 const float x = float(Pick(-500, 2500)), y = float(Pick(-500, 2500));
                 what += " " + Clean(NodeNames(n));
                 e.nodes[Clean(NodeNames(n))].x = x;
                 e.nodes[Clean(NodeNames(n))].y = y;
                 MoveNodeMode = true;
                 edit_.MoveNode(n);
                 edit_.Map_MouseDown(kLeftButton, 0, x, y);
             }},
            {"split pipe", 2,
             [&](Account& e, std::string& what) {
                 std::vector<int32_t> pipes;
                 for (int32_t l = 1; l <= LinkCount; ++l)
                     if (SplitLinkRefusal(l).empty()) pipes.push_back(l);
                 if (pipes.empty()) return;
                 const int32_t l = OneOf(pipes);
                 const std::string name = Clean(LinkNames(l));
                 const std::string node = "SN" + std::to_string(++splits),
                                   link = "SL" + std::to_string(splits);
                 what += " " + name;
                 LinkInfo& p = e.links[name];
                 const NodeInfo& a = e.nodes[p.end1];
                 const NodeInfo& b = e.nodes[p.end2];
                 const NodeInfo added{kNodeJunction, double(float((a.x + b.x) / 2)),
                                      double(float((a.y + b.y) / 2)), double(float((a.z + b.z) / 2))};
                 e.nodes[node] = added;
                 e.links[link] = {kLinkPipe, node, p.end2, p.diameter, p.length / 2};
                 p.end2 = node;
                 p.length /= 2;
                 ASSERT_EQ(SplitNameRefusal(node, true), "");
                 SplitPipeAt(l, node, link);
             }},
            {"node editor", 4, [&](Account& e, std::string&) { EditNode(e); }},
            {"new node", 2, [&](Account& e, std::string&) { AddNode(e); }},
            {"link editor", 4, [&](Account& e, std::string&) { EditLink(e); }},
            {"new link", 2, [&](Account& e, std::string&) { AddLink(e); }},
            {"data overview", 3, [&](Account& e, std::string&) { DataOverview(e); }},
            {"polylines", 2, [&](Account&, std::string&) { Polylines(); }},
            {"toolkit split", 1, [&](Account& e, std::string&) { ToolkitSplit(e); }},
            {"toolkit move", 1, [&](Account& e, std::string&) { ToolkitMove(e); }},
            {"model-text paste", 2, [&](Account& e, std::string&) { PasteModel(e); }},
            {"options", 1, [&](Account&, std::string&) { Options(); }},
            {"controls", 2, [&](Account&, std::string&) { Controls(); }},
            {"patterns", 2, [&](Account&, std::string&) { Patterns(); }},
            {"curves", 2, [&](Account&, std::string&) { Curves(); }},
            {"legend", 1, [&](Account&, std::string&) { Legend(); }},
            {"summary", 2, [&](Account&, std::string&) { Summary(); }},
            {"water quality", 2, [&](Account&, std::string&) { WaterQuality(); }},
        };
        int total = 0;
        for (const Operation& o : operations) total += o.weight;
        for (int32_t step = 1; step <= steps && NodeCount > 1 && LinkCount > 1; ++step) {
            int chosen = Pick(1, total);
            const Operation* op = &operations.front();
            for (const Operation& o : operations)
                if ((chosen -= o.weight) <= 0) {
                    op = &o;
                    break;
                }
            std::string what = op->name;
            op->run(expected, what);
            steps_ += "  " + what + "\n";
            ++opsRun_[op->name];
            ASSERT_EQ(Problems(), "") << what;
            ASSERT_EQ(OutsideLimits(), "") << what;
            const Account actual = AccountOfModel();
            ASSERT_TRUE(actual == expected) << what << "\nexpected:\n"
                                            << Describe(expected) << "actual:\n"
                                            << Describe(actual);
            if (step % saveEvery == 0 || step == steps) {
                ASSERT_NO_FATAL_FAILURE(SaveAndReopen());
                expected = AccountOfModel();
            }
        }
    }

    // File > Save, the project opened again: no word, the model read back equals the one
    // saved, and a second save writes the same bytes.
    void SaveAndReopen() {
        ui_.Clear();
        ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
        // The reliability selection may name a section the edits left without closable pipes.
        for (const auto& m : ui_.messages)
            EXPECT_EQ(m.prompt.rfind("The section containing the following pipe can not be isolated", 0), 0u)
                << m.prompt;
        ui_.Clear();
        const std::map<std::string, std::string> saved = SavedFiles();
        const std::string before = Snapshot();
        const Account held = AccountOfModel();
        ASSERT_NO_FATAL_FAILURE(Open());
        // The one word the open may say: a curve or pattern the windows let the network name
        // that its file lacks.
        std::erase_if(ui_.messages, [](const auto& m) { return m.prompt.find(Str(1879)) != std::string::npos; });
        ASSERT_TRUE(ui_.messages.empty()) << ui_.AllPrompts() << "\nafter\n" << steps_;
        ASSERT_EQ(FirstDifference(Snapshot(), before), "") << "after\n" << steps_;
        ASSERT_EQ(Problems(), "");
        // Coordinates and values as the files keep them.
        const Account reread = AccountOfModel();
        ASSERT_EQ(reread.nodes.size(), held.nodes.size());
        for (const auto& [name, info] : held.nodes) {
            EXPECT_NEAR(reread.nodes.at(name).x, info.x, 1e-3 * (1 + std::fabs(info.x))) << name;
            EXPECT_NEAR(reread.nodes.at(name).y, info.y, 1e-3 * (1 + std::fabs(info.y))) << name;
        }
        for (const auto& [name, info] : held.links) EXPECT_EQ(reread.links.at(name).end2, info.end2) << name;
        ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
        const std::map<std::string, std::string> again = SavedFiles();
        ASSERT_EQ(again.size(), saved.size());
        for (const auto& [name, bytes] : saved)
            EXPECT_EQ(FirstDifference(again.at(name), bytes), "") << name << " after\n" << steps_;
        ++saves_;
        steps_.clear();
        ui_.Clear();
    }

    // Grows the sample: reservoirs with pumps, valves, parallel pipes, isolated nodes.
    void GrowNetwork() {
        const int32_t junctions = JunctionCount;
        auto junction = [&] { return NodeNames(Pick(1, junctions)); };
        for (int32_t r = 1; r <= Pick(1, 3); ++r) {
            const std::string name = "RZ" + std::to_string(r);
            AddTankRecord(kTankFixedHead, name, Pick(0, 2000), Pick(0, 2000), Pick(0, 30), 5, 10, 0, 0, 0, 0,
                          "new");
            BuildNodeIndex();
            AddLinkRecord(kLinkPump, false, "PZ" + std::to_string(r), name, junction(), 0, 0, 0, 0, 1,
                          kStatusOpen, 0, "");
            if (Chance(50))
                AddLinkRecord(kLinkPipe, false, "PRZ" + std::to_string(r), junction(), name, 150, 80, 0.1f, 0,
                              0, kStatusOpen, 0, "");
        }
        for (int32_t i = 1; i <= Pick(0, 3); ++i)
            AddNodeRecord("ISO" + std::to_string(i), Pick(0, 2000), Pick(0, 2000), 3);
        BuildNodeIndex();
        for (int32_t v = 1; v <= Pick(1, 3); ++v) {
            const std::string a = junction(), b = junction();
            if (a != b)
                AddLinkRecord(int16_t(Pick(kLinkPRV, kLinkTCV)), false, "VZ" + std::to_string(v), a, b, 100,
                              0, 0, 0.2f, 0, kStatusOpen, 10, "");
        }
        for (int32_t p = 1; p <= Pick(1, 4); ++p) {
            const int32_t l = Pick(1, LinkCount);
            // Copies: the link arrays move while a link is added.
            const std::string a = LinkNode1Names(l), b = LinkNode2Names(l);
            AddLinkRecord(kLinkPipe, Chance(50), "PAR" + std::to_string(p), a, b, 90, 40, 0.1f, 0, 0,
                          kStatusOpen, 0, "");
        }
        BuildLinkIndex();
    }

    ScopedRecordingUi ui_;
    test::RecordingMapView view_;
    MapEditController edit_{view_};
    fs::path dir_;
    std::string project_ = "TOWN.PRO";
    Rng rng_;
    int32_t fresh_ = 0;
    int saves_ = 0;
    std::string steps_;  // the steps since the last save, for a failure's message
    std::map<std::string, int> opsRun_;
};

TEST_F(NetworkPropertyTest, RandomEditingThroughEveryWindowKeepsTheModelWholeAndSavesWhatItHolds) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Both notations: the windows read every number the one way under either.
        test::ScopedRegional regional(seed % 2 ? test::PointSymbols() : test::CommaSymbols());
        dir_ = test::CopySample("property");
        ui_.Clear();
        ASSERT_NO_FATAL_FAILURE(Open());
        rng_.seed(seed * 7919);
        GrowNetwork();
        ASSERT_EQ(Problems(), "");
        ASSERT_NO_FATAL_FAILURE(RunSteps(seed, 40, 10));
    }
    // Every kind of step ran, and the sequences saved and reopened often.
    for (const char* op : {"node editor", "new node", "link editor", "new link", "data overview", "polylines",
                           "toolkit split", "toolkit move", "model-text paste", "remove node", "split pipe",
                           "options", "controls", "patterns", "curves", "legend", "summary", "water quality"})
        EXPECT_GT(opsRun_[op], 3) << op;
    EXPECT_GE(saves_, 48);
}

// One sequence on BWSN_Network_2 (12,523 nodes): the same steps on a network of the size a
// utility keeps, three saves and reopens.
TEST_F(NetworkPropertyTest, RandomEditingOnALargeNetworkSavesWhatItHolds) {
    const fs::path from = test::NetworksDir() / "BWSN_Network_2";
    if (!fs::exists(from / "BWSN2.PRO")) PELMO_SHARED_MISSING("BWSN_Network_2/BWSN2.PRO");
    const auto start = std::chrono::steady_clock::now();
    dir_ = test::CopyFolder(from, "property-bwsn2");
    project_ = "BWSN2.PRO";
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(RunSteps(2024, 24, 8));
    EXPECT_EQ(saves_, 3);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 50 * test::kBuildSlowdown);
}

// Edit > Remove Area at random, by a node selection or a rectangle, inside or outside: each
// removal is made whole, through the removal every other path uses, or refused whole when
// the program could not open the network again (fewer than two nodes, or nodes without a
// pipe) or the engine could not calculate (no reservoir or tank left). After each the model
// is consistent and holds what an account by names says; the saved project reopens without
// a word to the same model, and saves again to the same bytes.
TEST_F(NetworkPropertyTest, RandomAreaRemovalsAreMadeWholeOrRefusedWhole) {
    int made = 0, refused = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&rng](int32_t from, int32_t to) {
            return std::uniform_int_distribution<int32_t>(from, to)(rng);
        };
        dir_ = test::CopySample("area");
        ui_.Clear();
        ASSERT_NO_FATAL_FAILURE(Open());
        AppObject().Name = "Pelmo";
        for (int step = 0; step < 4; ++step) {
            const Account before = AccountOfModel();
            const bool inside = pick(0, 1) == 1, bySelection = pick(0, 1) == 1;
            std::set<std::string> selected;
            double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
            if (bySelection) {
                SelectedNodes = KeyedCollection<std::string>();
                for (int32_t k = pick(0, NodeCount); k > 0; --k) {
                    const std::string name = Clean(NodeNames(pick(1, NodeCount)));
                    if (selected.insert(name).second) SelectedNodes.Add(name, name);
                }
            } else {
                x1 = pick(-200, 2500);
                x2 = pick(-200, 2500);
                y1 = pick(-200, 2500);
                y2 = pick(-200, 2500);
            }
            // Which nodes go, decided apart from the program's own test.
            auto goes = [&](const std::string& name, const NodeInfo& n) {
                if (bySelection) return inside == (selected.count(name) > 0);
                const double xmin = std::min(x1, x2), xmax = std::max(x1, x2), ymin = std::min(y1, y2),
                             ymax = std::max(y1, y2);
                if (inside) return xmin < n.x && n.x < xmax && ymin < n.y && n.y < ymax;
                return !(xmin <= n.x && n.x <= xmax && ymin <= n.y && n.y <= ymax);
            };
            Account expected;
            for (const auto& [name, n] : before.nodes)
                if (!goes(name, n)) expected.nodes[name] = n;
            for (const auto& [name, l] : before.links)
                if (expected.nodes.count(l.end1) && expected.nodes.count(l.end2)) expected.links[name] = l;
            // ... nor the engine calculate: the last reservoirs and tanks gone.
            auto sources = [](const Account& a) {
                int n = 0;
                for (const auto& [name, node] : a.nodes) n += node.kind == kNodeTank;
                return n;
            };
            const bool refuse = expected.nodes.size() < 2 || expected.links.empty() ||
                                (sources(before) > 0 && sources(expected) == 0);

            ui_.Clear();
            RemoveAreaInside = inside;
            RemoveAreaOutside = !inside;
            bool threw = false;
            try {
                if (bySelection)
                    RemoveArea();
                else
                    mnuRemoveAreaIn2(x1, x2, y1, y2);
            } catch (const AreaRemovalError&) {
                threw = true;
            }
            const std::string what = std::string(bySelection ? "selection " : "rectangle ") +
                                     (inside ? "inside" : "outside") + " step " + std::to_string(step);
            EXPECT_EQ(threw, refuse) << what;
            EXPECT_FALSE(RemoveAreaInside || RemoveAreaOutside) << what;
            EXPECT_TRUE(ui_.messages.empty()) << what << "\n" << ui_.AllPrompts();  // no rule asked about
            ASSERT_EQ(Problems(), "") << what;
            const Account actual = AccountOfModel();
            ASSERT_TRUE(actual == (refuse ? before : expected))
                << what << "\nexpected:\n"
                << Describe(refuse ? before : expected) << "actual:\n"
                << Describe(actual);
            ++(refuse ? refused : made);
        }
        SelectedNodes = KeyedCollection<std::string>();
        ui_.Clear();
        ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
        ui_.Clear();
        const std::map<std::string, std::string> saved = SavedFiles();
        const std::string snapshot = Snapshot();
        ASSERT_NO_FATAL_FAILURE(Open());
        EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
        EXPECT_EQ(FirstDifference(Snapshot(), snapshot), "");
        ASSERT_TRUE(SaveProject());
        for (const auto& [name, bytes] : SavedFiles())
            EXPECT_EQ(FirstDifference(bytes, saved.at(name)), "") << name;
    }
    EXPECT_GE(made, 10);
    EXPECT_GE(refused, 3);
}

}  // namespace
}  // namespace pelmo
