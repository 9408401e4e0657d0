// A comment line a hand put after an element's line follows that element through the editors'
// own stores, as the saved files' bytes show: an element removed takes its note's place along
// (another given its name later does not get it, and the save tells it as gone), a change of
// kind carries the note to the element's new section, a renumbered curve or pattern carries
// its notes, and a comment at the end of a pattern's middle line stays on that line.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "editors/curve_tables.h"
#include "editors/link_edit.h"
#include "editors/node_edit.h"
#include "editors/pattern_tables.h"
#include "files/comment_lines.h"
#include "files/section_test_util.h"
#include "files/sweep_run.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/network_delete.h"
#include "model/network_edit.h"

namespace pelmo::test {
namespace {

constexpr const char* kNote = "; a hand's note on it";

// ---- The changes, each through the store the editor's OK or the map's delete calls.

void Remove(const char* link) {
    ASSERT_GT(FindLinkIndex(link), 0) << link;
    RemoveLinkAdherents(FindLinkIndex(link));
}
void RemoveNode(const char* node) {
    ASSERT_GT(FindNodeIndex(node), 0) << node;
    RemoveNodeAdherents(FindNodeIndex(node));
}

void EditLink(const char* name, const std::function<void(LinkFields&)>& change) {
    const int32_t link = FindLinkIndex(name);
    ASSERT_GT(link, 0) << name;
    LinkFields f = LinkFieldsOf(link);
    change(f);
    const LinkCommit c = StoreModifiedLink(link, f, [](int32_t) { return true; });
    ASSERT_FALSE(c.refusal) << name << ": " << c.refusal->message;
}
void RenameLink(const char* from, const char* to) {
    EditLink(from, [to](LinkFields& f) { f.name = to; });
}
// A link of the type (a pipe, a valve, a pump on curve 1).
void MakeLink(const char* name, int32_t type) {
    EditLink(name, [type](LinkFields& f) {
        f.type = LinkKindNames(type);
        f.curveItems = CurveItemsOf(type);
        if (!f.curveItems.empty()) f.curve = f.curveItems.front();
        if (f.diameter == "0") f.diameter = "110";
        if (f.length == "0") f.length = "100";
        if (f.roughness == "0") f.roughness = "0.1";
        if (IsValveKind(type)) f.setting = "25";
    });
}
// A new pipe between two nodes, as the add-link dialog's OK stores it.
void AddPipe(const char* name, const char* a, const char* b) {
    ++LinkCount;
    ResizeLinkArrays(LinkCount);
    const int32_t n1 = FindNodeIndex(a), n2 = FindNodeIndex(b);
    ASSERT_GT(n1, 0);
    ASSERT_GT(n2, 0);
    LinkNode1Names(LinkCount) = NodeNames(n1);
    LinkNode2Names(LinkCount) = NodeNames(n2);
    LinkNode1(LinkCount) = n1;
    LinkNode2(LinkCount) = n2;
    LinkFields f = NewLinkFields();
    f.name = name;
    f.type = LinkKindNames(kLinkPipe);
    f.node1 = a;
    f.node2 = b;
    f.length = "100";
    const LinkCommit c = StoreNewLink(f);
    ASSERT_FALSE(c.refusal) << c.refusal->message;
}

void EditNode(const char* name, const std::function<void(NodeFields&)>& change) {
    const int32_t node = FindNodeIndex(name);
    ASSERT_GT(node, 0) << name;
    NodeFields f = NodeFieldsOf(node);
    change(f);
    const NodeCommit c = StoreModifiedNode(node, f, [](int32_t) { return true; });
    ASSERT_FALSE(c.refusal) << name << ": " << c.refusal->message;
}
void RenameNode(const char* from, const char* to) {
    EditNode(from, [to](NodeFields& f) { f.name = to; });
}
void MakeReservoir(const char* name) {
    EditNode(name, [](NodeFields& f) {
        f.kind = NodeKindNames(1);
        f.tankType = kTankFixedHead;
        f.initLevel = "40";
    });
}
void MakeJunction(const char* name) {
    EditNode(name, [](NodeFields& f) { f.kind = NodeKindNames(0); });
}
void AddNode(const char* name) {
    NodeFields f = NewNodeFields(1250, 2250);
    f.name = name;
    const NodeCommit c = StoreNewNode(f);
    ASSERT_FALSE(c.refusal) << c.refusal->message;
}

// Edit > Curves: pump curve `from` given number `to`, then OK.
void RenumberPumpCurve(int32_t from, int32_t to) {
    LoadCurves();
    for (int32_t i = 1; i <= EditCurveCount(kPumpCurves); ++i)
        if (EditCurveNumber(kPumpCurves, i) == from)
            SetEditCurveHead(kPumpCurves, i, to, EditCurveComment(kPumpCurves, i));
    SaveCurves();
    // The pump that used it, as its editor would be told to.
    for (int32_t l = 1; l <= LinkCount; ++l)
        if (LinkKinds(l) == kLinkPump && LinkCurveNumbers(l) == from) LinkCurveNumbers(l) = int16_t(to);
}

// Edit > Patterns: the hour grid as it is filled, changed, stored with each row's origin as
// the window keeps it.
void StoreHourRows(const std::function<void(GridRows&, std::vector<int32_t>&)>& change) {
    const int32_t columns = PatternGridColumns(kHourPatterns, std::max(0, HourPatternValues.UBound(2)));
    GridRows rows = PatternGridRows(kHourPatterns, columns);
    std::vector<int32_t> origins;
    for (const auto& row : rows) origins.push_back(std::stoi(row[0]));
    change(rows, origins);
    ASSERT_FALSE(StorePatternRows(kHourPatterns, rows, columns, origins).failed);
}
void RenumberHourPattern(int32_t from, int32_t to) {
    StoreHourRows([=](GridRows& rows, std::vector<int32_t>&) {
        for (auto& row : rows)
            if (std::stoi(row[0]) == from) row[0] = std::to_string(to);
    });
}
// Pattern `number` deleted and a new one given its number, in one OK.
void ReplaceHourPattern(int32_t number) {
    StoreHourRows([=](GridRows& rows, std::vector<int32_t>& origins) {
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (std::stoi(rows[r][0]) == number) {
                for (std::size_t c = 1; c + 1 < rows[r].size(); ++c) rows[r][c] = c <= 6 ? "3" : "";
                origins[r] = 0;
            }
    });
}

// ---- The table

struct Case {
    const char* what;
    const char* file;   // the note is put into it after the line beginning `after`
    const char* after;  // (blanks run together)
    std::function<void()> change;
    const char* head;     // where the saved file holds the note: in this section,
    const char* follows;  // directly after the line beginning so
    bool told;            // the save tells it as gone
};

const Case kCases[] = {
    // A removal alone: the note stays at the place of its element.
    {"remove P05", "TOWN.BAS", "P05 ", [] { Remove("P05"); }, "[PIPES]", "P04 ", true},
    {"remove P05, rename P06 to P05", "TOWN.BAS", "P05 ",
     [] {
         Remove("P05");
         RenameLink("P06", "P05");
     },
     "[PIPES]", "P04 ", true},
    {"remove P05, add a pipe P05", "TOWN.BAS", "P05 ",
     [] {
         Remove("P05");
         AddPipe("P05", "J06", "J07");
     },
     "[PIPES]", "P04 ", true},
    {"remove P05, rename P06 to P05 and back", "TOWN.BAS", "P06 ",
     [] {
         Remove("P05");
         RenameLink("P06", "P05");
         RenameLink("P05", "P06");
     },
     "[PIPES]", "P06 ", false},
    {"remove J05", "TOWN.BAS", "J05 1", [] { RemoveNode("J05"); }, "[CONSUMPTION]", "1.25 1 1 1 1 0", true},
    {"remove J05, rename J20 to J05", "TOWN.BAS", "J05 1",
     [] {
         RemoveNode("J05");
         RenameNode("J20", "J05");
     },
     "[CONSUMPTION]", "1.25 1 1 1 1 0", true},
    {"remove J05, add a node J05", "TOWN.BAS", "J05 1",
     [] {
         RemoveNode("J05");
         AddNode("J05");
     },
     "[CONSUMPTION]", "1.25 1 1 1 1 0", true},
    {"remove J05 (XY)", "TOWN.XY", "J05 ", [] { RemoveNode("J05"); }, "[COORDINATES]", "J04 ", true},
    {"remove J05, rename J20 to J05 (XY)", "TOWN.XY", "J05 ",
     [] {
         RemoveNode("J05");
         RenameNode("J20", "J05");
     },
     "[COORDINATES]", "J04 ", true},
    {"remove J05, add a node J05 (XY)", "TOWN.XY", "J05 ",
     [] {
         RemoveNode("J05");
         AddNode("J05");
     },
     "[COORDINATES]", "J04 ", true},
    // A change of kind: the note goes with its element.
    {"P12 made a PRV", "TOWN.BAS", "P12 ", [] { MakeLink("P12", kLinkPRV); }, "[VALVES]", "P12 ", false},
    {"P12 made a pump", "TOWN.BAS", "P12 ", [] { MakeLink("P12", kLinkPump); }, "[PUMPS]", "P12 ", false},
    {"P12 made a check valve stays a pipe", "TOWN.BAS", "P12 ", [] { MakeLink("P12", kLinkCheckValvePipe); },
     "[PIPES]", "P12 ", false},
    {"PRV1 made a pipe", "TOWN.BAS", "PRV1 ", [] { MakeLink("PRV1", kLinkPipe); }, "[PIPES]", "PRV1 ", false},
    {"PRV1 made a TCV stays a valve", "TOWN.BAS", "PRV1 ", [] { MakeLink("PRV1", kLinkTCV); }, "[VALVES]",
     "PRV1 ", false},
    {"PUMP1 made a pipe", "TOWN.BAS", "PUMP1 ", [] { MakeLink("PUMP1", kLinkPipe); }, "[PIPES]", "PUMP1 ",
     false},
    {"PUMP1 made a PRV", "TOWN.BAS", "PUMP1 ", [] { MakeLink("PUMP1", kLinkPRV); }, "[VALVES]", "PUMP1 ",
     false},
    {"P12 renamed and made a PRV", "TOWN.BAS", "P12 ",
     [] {
         EditLink("P12", [](LinkFields& f) {
             f.name = "V12";
             f.type = LinkKindNames(kLinkPRV);
             f.setting = "25";
         });
     },
     "[VALVES]", "V12 ", false},
    {"J13 made a reservoir", "TOWN.BAS", "J13 1", [] { MakeReservoir("J13"); }, "[TANKS]", "J13 ", false},
    {"J01 made a reservoir, the note after its demand line", "TOWN.BAS", ".5 1 1 1 1 0",
     [] { MakeReservoir("J01"); }, "[TANKS]", "J01 ", false},
    {"J13 made a reservoir (XY)", "TOWN.XY", "J13 ", [] { MakeReservoir("J13"); }, "[COORDINATES]", "J13 ",
     false},
    {"TOWER made a junction", "TOWN.BAS", "TOWER ", [] { MakeJunction("TOWER"); }, "[CONSUMPTION]", "TOWER ",
     false},
    {"TOWER made a junction (XY)", "TOWN.XY", "TOWER ", [] { MakeJunction("TOWER"); }, "[COORDINATES]",
     "TOWER ", false},
    {"J13 made a reservoir and back", "TOWN.BAS", "J13 1",
     [] {
         MakeReservoir("J13");
         MakeJunction("J13");
     },
     "[CONSUMPTION]", "J13 ", false},
    // Renumbered in Edit > Curves and Edit > Patterns.
    {"pump curve 1 renumbered 3", "TOWN.PHF", "1 QH 1", [] { RenumberPumpCurve(1, 3); }, "[PUMP CURVE]",
     "3 QH 1", false},
    {"pump curve 1 renumbered 3, the note after its row", "TOWN.PHF", "0.00 150.00",
     [] { RenumberPumpCurve(1, 3); }, "[PUMP CURVE]", "0.00 150.00", false},
    {"hour pattern 2 renumbered 5", "TOWN.PAT", "002 0 0 0 0 0 ;", [] { RenumberHourPattern(2, 5); },
     "[PATTERNS]", "005 0 0 0 0 0 ;", false},
    {"hour pattern 1 renumbered 7, now after pattern 2", "TOWN.PAT", "001 1.5 1.4",
     [] { RenumberHourPattern(1, 7); }, "[PATTERNS]", "007 1.5 1.4", false},
    {"hour pattern 2 deleted, a new one numbered 2", "TOWN.PAT", "002 0 0 0 0 0 ;",
     [] { ReplaceHourPattern(2); }, "[PATTERNS]", "001 1.5 1.4", true},
};

class CommentsFollow : public SectionFileTest, public ::testing::WithParamInterface<Case> {};

// The section a line of the text stands in ("" before the first head).
std::string HeadOf(const std::vector<std::string>& lines, std::size_t at) {
    for (std::size_t i = at + 1; i-- > 0;) {
        const std::string line = BlanksRunTogether(lines[i]);
        if (!line.empty() && line[0] == '[') return line.substr(0, line.find(']') + 1);
    }
    return "";
}

TEST_P(CommentsFollow, TheSavedFileHoldsTheNoteAfterItsElement) {
    const Case& c = GetParam();
    SweepSettingsHooks hooks;
    const SweepFolder work;
    // The sample as the save writes it, the note put in.
    const SweepProject project = SavedTownProject(work.Path(), ui_);
    const std::string changed = InsertedAfter(project.files.at(c.file), c.after, kNote);
    ASSERT_FALSE(changed.empty()) << c.file << " has no line " << c.after;
    WriteSweepFolder(work.Path(), project, c.file, changed);
    ASSERT_TRUE(OpenAsTheUser(work.Path(), project.proFile, ui_));
    c.change();
    if (HasFatalFailure()) return;
    const std::size_t before = ui_.messages.size();
    ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();

    // The oracle: the saved file's own lines. The note stands once, after the line of its
    // element in its element's section now.
    const std::string saved = ReadFileBytes(work.Path() / c.file);
    const std::vector<std::string> lines = SplitTextLines(saved);
    ASSERT_EQ(std::count(lines.begin(), lines.end(), kNote), 1) << saved;
    const std::size_t at = std::size_t(std::find(lines.begin(), lines.end(), kNote) - lines.begin());
    ASSERT_GT(at, 0u) << saved;
    EXPECT_EQ(BlanksRunTogether(lines[at - 1]).rfind(c.follows, 0), 0u)
        << "after \"" << lines[at - 1] << "\"\n"
        << saved;
    EXPECT_EQ(HeadOf(lines, at), c.head) << saved;
    // Told as gone where its element went, naming it; nothing told of an element that stays.
    std::string told;
    for (const std::string& m : Prompts(ui_, before)) told += m + "\n";
    EXPECT_EQ(told.find(kNote + 2) != std::string::npos, c.told) << told;
    if (c.told) {
        EXPECT_NE(told.find("which is gone"), std::string::npos) << told;
    }
    // The next save keeps it where it stands, without a word.
    const std::size_t again = ui_.messages.size();
    ASSERT_TRUE(SaveProject());
    EXPECT_EQ(ReadFileBytes(work.Path() / c.file), saved);
    EXPECT_TRUE(Prompts(ui_, again).empty()) << ui_.AllPrompts();
}

INSTANTIATE_TEST_SUITE_P(Town, CommentsFollow, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char ch : std::string(info.param.what))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// ---- A comment at the end of a pattern's line stays on that line: read, saved, stored by the
// pattern editor as it is and renumbered.

class PatternCommentLine : public SectionFileTest {};

TEST_F(PatternCommentLine, StaysOnItsLine) {
    SweepSettingsHooks hooks;
    const SweepFolder work;
    const SweepProject project = SavedTownProject(work.Path(), ui_);
    // Pattern 1's lines as saved, the comment moved from its last line to line k.
    const std::vector<std::string> lines = SplitTextLines(project.files.at("TOWN.PAT"));
    std::vector<std::size_t> ones;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("001 ", 0) == 0 && HeadOf(lines, i) == "[PATTERNS]") ones.push_back(i);
    ASSERT_EQ(ones.size(), 4u);
    for (std::size_t k = 0; k < ones.size(); ++k) {
        SCOPED_TRACE("the comment on line " + std::to_string(k + 1) + " of pattern 1");
        std::vector<std::string> read = lines;
        for (const std::size_t i : ones) read[i] = read[i].substr(0, read[i].find(';'));
        read[ones[k]] += " ; morning peak";
        std::string text;
        for (const std::string& l : read) text += l + "\r\n";
        // Which line of pattern 1 in the saved file holds it, and what the others hold.
        auto judge = [&](const std::string& number) {
            const std::vector<std::string> saved = SplitTextLines(ReadFileBytes(work.Path() / "TOWN.PAT"));
            std::vector<std::string> pattern;
            for (std::size_t i = 0; i < saved.size(); ++i)
                if (saved[i].rfind(number + " ", 0) == 0 && HeadOf(saved, i) == "[PATTERNS]")
                    pattern.push_back(saved[i]);
            ASSERT_EQ(pattern.size(), 4u);
            for (std::size_t j = 0; j < pattern.size(); ++j) {
                const bool holds = pattern[j].find("morning peak") != std::string::npos;
                EXPECT_EQ(holds, j == k) << pattern[j];
            }
        };
        for (const char* how : {"saved", "stored by the editor", "renumbered"}) {
            SCOPED_TRACE(how);
            WriteSweepFolder(work.Path(), project, "TOWN.PAT", text);
            ASSERT_TRUE(OpenAsTheUser(work.Path(), project.proFile, ui_));
            if (std::string(how) == "stored by the editor")
                StoreHourRows([](GridRows&, std::vector<int32_t>&) {});
            if (std::string(how) == "renumbered") RenumberHourPattern(1, 9);
            ASSERT_TRUE(SaveProject()) << ui_.AllPrompts();
            judge(std::string(how) == "renumbered" ? "009" : "001");
        }
    }
}

}  // namespace
}  // namespace pelmo::test
