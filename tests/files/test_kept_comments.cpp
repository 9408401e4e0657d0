// A comment line a hand added to a file the program writes anew from its data: every save puts
// it back after the line it followed, through the real open and save of the sample; a save in
// the other language does not take the writer's own comments of before for a hand's; the
// comments of a section no longer written, or after a line no longer there, stay near.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "calc/engine_settings.h"
#include "editors/control_rules_check.h"
#include "files/bas_file.h"
#include "files/comment_lines.h"
#include "files/kept_comments.h"
#include "files/section_test_util.h"
#include "files/sweep_run.h"
#include "files/xy_file.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/network_delete.h"

namespace fs = std::filesystem;

namespace pelmo::test {
namespace {

constexpr const char* kHand = "; kept by hand";

struct KeptCase {
    const char* file;
    const char* after;  // the line the comment follows, by its start (blanks run together)
};

class KeptCommentLines : public SectionFileTest, public ::testing::WithParamInterface<KeptCase> {};

// Each kind of file the save writes from its data: between a junction's lines, in a list, after
// the writer's comment block, after the end mark.
const KeptCase kCases[] = {
    {"TOWN.BAS", "J13 1 ; town square"},
    {"TOWN.BAS", "P01 "},
    {"TOWN.XY", "J05 "},
    {"TOWN.PXY", "BOUNDARY 1650 2550"},
    {"TOWN.PAT", "002 2 2 2 2 2 2"},
    {"TOWN.PAT", ";========"},
    {"TOWN.PHF", "1 QH"},
    {"TOWN.STF", "LINK P12 OPEN"},
    {"TOWN.WQI", "GLOBAL WALL"},
    {"TOWN.BRK", "PIPE P41"},
    {"TOWN.CON", "[END]"},
};

TEST_P(KeptCommentLines, EverySaveKeepsItAfterTheLineItFollowed) {
    const KeptCase& c = GetParam();
    SweepSettingsHooks hooks;
    SweepProject project = TownProject();
    const SweepFolder work;
    // The sample as the save writes it (its comment blocks in this language).
    WriteSweepFolder(work.Path(), project);
    const SweepOutcome first = OpenAndSaveTwice(work.Path(), project.proFile, ui_);
    ASSERT_TRUE(first.told.empty() && first.atSave.empty()) << Shown(first.told) << Shown(first.atSave);
    for (const auto& [name, bytes] : first.after)
        if (project.files.count(name)) project.files[name] = bytes;

    const std::string changed = InsertedAfter(project.files.at(c.file), c.after, kHand);
    ASSERT_FALSE(changed.empty()) << c.file << " has no line " << c.after;
    WriteSweepFolder(work.Path(), project, c.file, changed);
    const SweepOutcome o = OpenAndSaveTwice(work.Path(), project.proFile, ui_);
    EXPECT_TRUE(o.told.empty() && o.atSave.empty()) << Shown(o.told) << Shown(o.atSave);
    // Twice saved, once there, where it stood: the file as it was with the comment.
    EXPECT_EQ(o.after.at(c.file), changed);
    EXPECT_EQ(LineAfter(o.after.at(c.file), c.after), kHand);
}

INSTANTIATE_TEST_SUITE_P(Town, KeptCommentLines, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KeptCase>& info) {
                             std::string name = info.param.file;
                             name = name.substr(name.find('.') + 1) + "_" + std::to_string(info.index);
                             return name;
                         });

// QORSIM.INI as the calculation dialog's OK writes it over the file it read.
TEST_F(KeptCommentLines, TheEngineSettingsKeepItAfterTheLineItFollowed) {
    const std::string ini = ReadFileBytes(SweepSampleFolder() / "QORSIM.INI");
    for (const char* after : {"TRIALS", ";Normal calculation", "SEGMENTS"}) {
        const std::string changed = InsertedAfter(ini, after, kHand);
        ASSERT_FALSE(changed.empty()) << after;
        const SweepOutcome o = ReadIniAsTheDialog(changed, ui_);
        EXPECT_TRUE(o.told.empty() && o.atSave.empty()) << Shown(o.told) << Shown(o.atSave);
        EXPECT_EQ(LineAfter(o.after.at("QORSIM.INI"), after), kHand) << after;
        // Written again over what it wrote: once.
        const SweepOutcome again = ReadIniAsTheDialog(o.after.at("QORSIM.INI"), ui_);
        EXPECT_EQ(again.after.at("QORSIM.INI"), o.after.at("QORSIM.INI")) << after;
    }
}

// A project saved in one language and saved again in the other: the writer's comment blocks of
// the first are its own, not a hand's, and give way to those of the second.
TEST_F(KeptCommentLines, TheWritersOwnCommentsOfTheOtherLanguageAreNotKept) {
    SweepSettingsHooks hooks;
    const SweepProject project = TownProject();
    const SweepFolder work;
    LanguageOffset = 3000;
    WriteSweepFolder(work.Path(), project);
    const SweepOutcome english = OpenAndSaveTwice(work.Path(), project.proFile, ui_);
    LanguageOffset = 0;
    WriteSweepFolder(work.Path(), project);
    const SweepOutcome dutch = OpenAndSaveTwice(work.Path(), project.proFile, ui_);
    SweepProject saved = project;
    for (const auto& [name, bytes] : dutch.after)
        if (saved.files.count(name)) saved.files[name] = bytes;
    LanguageOffset = 3000;
    WriteSweepFolder(work.Path(), saved);
    const SweepOutcome back = OpenAndSaveTwice(work.Path(), project.proFile, ui_);
    for (const auto& [name, bytes] : project.files) {
        if (name == "QORSIM.INI") continue;
        EXPECT_EQ(back.after.at(name), english.after.at(name)) << name;
    }
    EXPECT_NE(dutch.after.at("TOWN.STF"), english.after.at("TOWN.STF"));
}

// ---- A comment stays with its element: a sweep over every section of the sample and of the
// project that holds every kind of section, as the save writes them.

// The file's lines, each with the line of the file as saved it came from (-1: a new one).
struct Origin {
    std::string text;
    int origin;
};

std::string Trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::string w;
    for (const char c : line.substr(0, line.find(';')) + " ") {
        if (c == ' ' || c == '\t') {
            if (!w.empty()) words.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    return words;
}

// A record: its own line and the indented lines after it; an element: the records of one name.
struct Record {
    int first = 0, last = 0;
};
struct Element {
    std::string name;
    std::vector<Record> records;
};
struct Section {
    std::string head;
    std::vector<Element> elements;
};

// What names the element of a line, as a user sees the file: a rule, a title or contour line by
// its text; a reliability entry and a reaction by their two words (DIFFUSITY alone); anything
// else by its first word.
std::string ElementOf(const std::string& head, const std::string& line) {
    const std::vector<std::string> w = Words(line);
    if (head == "[CONTROLS]" || head == "[FLUSH]" || head == "[TITLE]" || head == "[LINE]") {
        std::string all;
        for (const std::string& x : w) all += (all.empty() ? "" : " ") + x;
        return all;
    }
    if ((head == "[RELIABILTY]" || head == "[REACTIONS]") && w.size() >= 2 && w[0] != "DIFFUSITY")
        return w[0] + " " + w[1];
    return w.empty() ? "" : w[0];
}

std::vector<Section> SectionsOf(const std::vector<std::string>& lines) {
    std::vector<Section> sections;
    for (int i = 0; i < int(lines.size()); ++i) {
        const std::string t = Trim(lines[std::size_t(i)]);
        if (t.empty() || t[0] == ';') continue;
        if (t[0] == '[') {
            sections.push_back({t.substr(0, t.find(']') + 1), {}});
            continue;
        }
        if (sections.empty() || sections.back().head == "[END]") continue;
        Section& s = sections.back();
        const char c = lines[std::size_t(i)][0];
        if ((c == ' ' || c == '\t') && !s.elements.empty() &&
            s.elements.back().records.back().last == i - 1) {
            s.elements.back().records.back().last = i;
            continue;
        }
        const std::string name = ElementOf(s.head, lines[std::size_t(i)]);
        if (s.elements.empty() || s.elements.back().name != name) s.elements.push_back({name, {}});
        s.elements.back().records.push_back({i, i});
    }
    return sections;
}

// The word of the element's own line that names a node (link false) or link, by the section:
// -1 when none does (patterns, curves, options, a global value).
int NameWord(const std::string& head, const std::vector<std::string>& w, bool& link) {
    link = false;
    if (w.empty()) return -1;
    for (const char* h : {"[CONSUMPTION]", "[TANKS]", "[COORDINATES]", "[QUALITY]", "[SOURCES]"})
        if (head == h) return 0;
    if (head == "[PRESSURE DEPENDENCE]") return w[0] == "GLOBAL" ? -1 : 0;
    link = true;
    for (const char* h : {"[PIPES]", "[PUMPS]", "[HYDRANTS]", "[VALVES]", "[INITIAL]"})
        if (head == h) return 0;
    if (head == "[RELIABILTY]") return w.size() >= 2 ? 1 : -1;
    if (head == "[REACTIONS]" && w.size() >= 2) {
        link = w[0] == "BULK" || w[0] == "WALL";
        return link || w[0] == "TANK" ? 1 : -1;
    }
    if (head == "[CONTROLS]" || head == "[FLUSH]")
        for (std::size_t k = 0; k + 1 < w.size(); ++k)
            if (w[k] == "LINK") return int(k + 1);
    return -1;
}

// The line with its word `word` (from 0) replaced.
std::string WithWord(const std::string& line, int word, const std::string& by) {
    int n = -1;
    bool in = false;
    for (std::size_t i = 0; i < line.size() && line[i] != ';'; ++i) {
        const bool blank = line[i] == ' ' || line[i] == '\t';
        if (!blank && !in && ++n == word) {
            std::size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != ';') ++end;
            return line.substr(0, i) + by + line.substr(end);
        }
        in = !blank;
    }
    return line;
}

enum class Change { kRemoveIt, kRemoveTheOneBefore, kRenameIt, kAddOneBefore };
constexpr const char* kChangeNames[] = {"remove its element", "remove the element before",
                                        "rename its element", "add an element before"};

// The heads of the sections the sweep met.
struct SweepCount {
    std::set<std::string> heads;
};

std::string Joined(const std::vector<Origin>& lines, const std::string& eol) {
    std::string out;
    for (const Origin& l : lines) out += l.text + eol;
    return out;
}

// One case: the comment after line `anchor` of the element `e` of section `s`, and the change.
void SweepCase(const std::string& file, const std::vector<std::string>& lines, const std::string& eol,
               const Section& s, std::size_t e, int anchor, Change change, SweepCount& count) {
    const std::string what = file + " " + s.head + " " + s.elements[e].name + " line " +
                             std::to_string(anchor + 1) + ": " + kChangeNames[int(change)];
    const std::string hand = "; a hand's note on " + Trim(lines[std::size_t(anchor)]);
    std::vector<Origin> base;
    for (int i = 0; i < int(lines.size()); ++i) base.push_back({lines[std::size_t(i)], i});
    std::string read;
    for (const Origin& l : base) read += l.text + eol + (l.origin == anchor ? hand + eol : "");
    const std::string own = Joined(base, eol);
    KeptComments kept = CommentLinesKept(std::string_view(read), {own});
    ASSERT_EQ(kept.lines.size(), 1u) << what;

    // The written file after the change, and the line the comment must follow (by where it
    // came from; -1: the file's start).
    std::vector<Origin> written = base;
    int expected = anchor;
    bool told = false;
    const Element& it = s.elements[e];
    auto remove = [&](const Element& gone) {
        std::erase_if(written, [&](const Origin& l) {
            for (const Record& r : gone.records)
                if (l.origin >= r.first && l.origin <= r.last) return true;
            return false;
        });
    };
    switch (change) {
        case Change::kRemoveIt: {
            remove(it);
            // At its place: after the line before it that is no blank.
            expected = it.records.front().first - 1;
            while (expected >= 0 && Trim(lines[std::size_t(expected)]).empty()) --expected;
            told = true;
            break;
        }
        case Change::kRemoveTheOneBefore:
            if (s.elements.size() < 2) return;
            remove(s.elements[e > 0 ? e - 1 : e + 1]);
            break;
        case Change::kRenameIt: {
            bool link = false;
            const int word = NameWord(s.head, Words(lines[std::size_t(it.records.front().first)]), link);
            if (word < 0) return;  // nothing renames a pattern, a curve, an option or a global value
            const std::string old = Words(lines[std::size_t(it.records.front().first)])[std::size_t(word)];
            const std::string renamed = "RN" + old;
            for (const Record& r : it.records)
                for (Origin& l : written)
                    if (l.origin == r.first) l.text = WithWord(l.text, word, renamed);
            RenameInKeptComments(kept, link, old, renamed, {true, true, true});
            break;
        }
        case Change::kAddOneBefore: {
            // A copy of its first record under another name.
            const Record& r = it.records.front();
            const std::vector<std::string> w = Words(lines[std::size_t(r.first)]);
            bool link = false;
            int word = NameWord(s.head, w, link);
            if (word < 0)
                word = s.head == "[RELIABILTY]" ||
                               (s.head == "[REACTIONS]" && w.size() >= 2 && w[0] != "DIFFUSITY")
                           ? 1
                           : 0;
            std::vector<Origin> added;
            for (int i = r.first; i <= r.last; ++i) {
                std::string text = lines[std::size_t(i)];
                if (i == r.first)
                    text = s.head == "[TITLE]" || s.head == "[LINE]"
                               ? text + " added"
                               : WithWord(text, word, "NEW" + w[std::size_t(word)]);
                added.push_back({text, -1});
            }
            const auto at = std::find_if(written.begin(), written.end(),
                                         [&](const Origin& l) { return l.origin == r.first; });
            written.insert(at, added.begin(), added.end());
            break;
        }
    }
    count.heads.insert(s.head);
    const std::string text = Joined(written, eol);
    const PlacedComments placed = PlaceKeptComments(kept, text);
    // The oracle: the saved file's own lines. The comment stands once, after the line of its
    // element (or where its element stood), and every other line is the written one.
    std::vector<std::string> out = SplitTextLines(placed.text);
    const auto at = std::find(out.begin(), out.end(), hand);
    ASSERT_NE(at, out.end()) << what << "\n" << placed.text;
    const std::size_t k = std::size_t(at - out.begin());
    out.erase(at);
    EXPECT_EQ(std::count(out.begin(), out.end(), hand), 0) << what;
    std::vector<std::string> writtenLines;
    for (const Origin& l : written) writtenLines.push_back(l.text);
    ASSERT_EQ(out, writtenLines) << what;
    const int follows = k == 0 ? -1 : written[k - 1].origin;
    EXPECT_EQ(follows, expected) << what << ": after \"" << (k == 0 ? "" : written[k - 1].text) << "\"\n"
                                 << placed.text;
    // Told when its element is gone, naming its new place; not told again by the next save.
    EXPECT_EQ(placed.moved.size(), told ? 1u : 0u) << what;
    if (told && placed.moved.size() == 1) {
        EXPECT_EQ(placed.moved[0].comment, hand) << what;
    }
    const PlacedComments again = PlaceKeptComments(placed.kept, text);
    EXPECT_EQ(again.text, placed.text) << what;
    EXPECT_TRUE(again.moved.empty()) << what;
}

TEST_F(KeptCommentLines, EveryKindOfSectionKeepsItWithItsElement) {
    // The files as the save writes them: the sample's and those of the project with every kind
    // of section, opened and saved.
    SweepSettingsHooks hooks;
    SweepCount count;
    for (const SweepProject& project : {TownProject(), EveryProject()}) {
        const SweepFolder work;
        WriteSweepFolder(work.Path(), project);
        const SweepOutcome saved = OpenAndSaveTwice(work.Path(), project.proFile, ui_);
        ASSERT_TRUE(saved.open) << project.proFile;
        for (const auto& [file, bytes] : saved.after) {
            if (file == project.proFile || !project.files.count(file)) continue;
            const std::string eol = bytes.find("\r\n") != std::string::npos ? "\r\n" : "\n";
            const std::vector<std::string> lines = SplitTextLines(bytes);
            for (const Section& s : SectionsOf(lines)) {
                if (s.elements.empty()) continue;
                std::set<std::size_t> picks = {0, s.elements.size() / 2, s.elements.size() - 1};
                for (const std::size_t e : picks) {
                    // After the element's own line, and after its last line (a demand line, a
                    // curve's row, a section's closable pipe, a pattern's last line).
                    std::set<int> anchors = {s.elements[e].records.front().first,
                                             s.elements[e].records.back().last};
                    for (const int anchor : anchors)
                        for (const Change change : {Change::kRemoveIt, Change::kRemoveTheOneBefore,
                                                    Change::kRenameIt, Change::kAddOneBefore})
                            SweepCase(file, lines, eol, s, e, anchor, change, count);
                }
            }
        }
    }
    // Every kind of section the writers write was met.
    for (const char* head :
         {"[TITLE]",      "[CONSUMPTION]", "[TANKS]",      "[PIPES]",     "[PUMPS]",
          "[VALVES]",     "[COORDINATES]", "[POLYLINES]",  "[LINE]",      "[RELIABILTY]",
          "[TIMES]",      "[PATTERNS]",    "[DAYFACTORS]", "[LEAKAGE]",   "[CORRECTION]",
          "[PUMP CURVE]", "[INITIAL]",     "[CONTROLS]",   "[FLUSH]",     "[PRESSURE DEPENDENCE]",
          "[OPTIONS]",    "[QOPTIONS]",    "[QUALITY]",    "[REACTIONS]", "[SOURCES]",
          "[QPATTERN]"})
        EXPECT_TRUE(count.heads.count(head)) << head;
}

// The sample with a comment after J08's line and one after P05's, J04 and its pipes taken out
// as the map's delete takes them, saved: each comment still follows its element. P05 removed
// then: its comment stays at its place, after P02 (P03 and P04 went with J04), and the save
// says where it went, once.
TEST_F(KeptCommentLines, ARemovalBeforeItLeavesItWithItsElement) {
    SweepSettingsHooks hooks;
    SweepProject project = TownProject();
    const SweepFolder work;
    WriteSweepFolder(work.Path(), project);
    const SweepOutcome first = OpenAndSaveTwice(work.Path(), project.proFile, ui_);
    for (const auto& [name, bytes] : first.after)
        if (project.files.count(name)) project.files[name] = bytes;
    std::string bas = InsertedAfter(project.files.at("TOWN.BAS"), "J08 1", "; about J08");
    bas = InsertedAfter(bas, "P05 ", "; about P05");
    ASSERT_FALSE(bas.empty());
    WriteSweepFolder(work.Path(), project, "TOWN.BAS", bas);
    ResetModelState();
    ClearModel();
    ui_.Clear();
    ui_.msgBoxAnswers.assign(40, vbYes);
    ASSERT_TRUE(OpenProjectFile((work.Path() / project.proFile).string()));
    RemoveNodeAdherents(FindNodeIndex("J04"));
    ASSERT_EQ(FindNodeIndex("J04"), 0);
    ASSERT_TRUE(SaveProject());
    std::string saved = ReadFileBytes(work.Path() / "TOWN.BAS");
    EXPECT_EQ(LineAfter(saved, "J08 1"), "; about J08") << saved;
    EXPECT_EQ(LineAfter(saved, "P05 "), "; about P05") << saved;

    const std::size_t before = ui_.messages.size();
    RemoveLinkAdherents(FindLinkIndex("P05"));
    ASSERT_TRUE(SaveProject());
    saved = ReadFileBytes(work.Path() / "TOWN.BAS");
    EXPECT_EQ(LineAfter(saved, "P02 "), "; about P05") << saved;
    const std::vector<std::string> told = Prompts(ui_, before);
    ASSERT_EQ(told.size(), 1u) << Shown(told);
    EXPECT_NE(told[0].find("P05"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("P02"), std::string::npos) << told[0];
    // Said once: the next save finds it where it now stands.
    const std::size_t again = ui_.messages.size();
    ASSERT_TRUE(SaveProject());
    EXPECT_TRUE(Prompts(ui_, again).empty());
    EXPECT_EQ(LineAfter(ReadFileBytes(work.Path() / "TOWN.BAS"), "P02 "), "; about P05");
}

// Where the line or section a comment followed is no longer written.
struct PlacedCase {
    const char* what;
    const char* read;
    const char* written;
    const char* expected;
};

class KeptCommentPlaces : public ::testing::TestWithParam<PlacedCase> {};

TEST_P(KeptCommentPlaces, ItStaysNearWhereItStood) {
    const PlacedCase& c = GetParam();
    const KeptComments kept = CommentLinesKept(std::string_view(c.read), {c.written});
    EXPECT_EQ(WithKeptComments(kept, c.written), c.expected) << c.what;
}

const PlacedCase kPlaces[] = {
    {"after the line it followed, found by its first word where lines came before it",
     "[A]\nX 1\n; hand\nY 2\n", "[A]\nW 0\nX 1\nY 2\n", "[A]\nW 0\nX 1\n; hand\nY 2\n"},
    {"the line gone: at its place, after the line before it", "[A]\nX 1\nY 2\n; hand\nZ 3\n",
     "[A]\nX 1\nZ 3\n", "[A]\nX 1\n; hand\nZ 3\n"},
    {"the section gone: after the section before it", "[A]\nX 1\n\n[B]\nY 2\n; hand\n\n[END]\n",
     "[A]\nX 1\n\n[END]\n", "[A]\nX 1\n; hand\n\n[END]\n"},
    {"after the writer's comment it followed", "[A]\n; own\n; hand\nX 1\n", "[A]\n; own\nX 1\n",
     "[A]\n; own\n; hand\nX 1\n"},
    {"before the first head, in order", "; own\n; one\n; two\n[A]\n", "; own\n[A]\n",
     "; own\n; one\n; two\n[A]\n"},
    {"a comment the writer writes once, given twice: the second kept", "[A]\n; own\nX 1\n; own\n",
     "[A]\n; own\nX 1\n", "[A]\n; own\nX 1\n; own\n"},
    {"a junction's last demand line gone: after its line before, not after the next junction",
     "[CONSUMPTION]\nJ1 2 10\n 1.5 P1\n 2.5 P2\n; hand\nJ2 1 10\n 3 P1\n",
     "[CONSUMPTION]\nJ1 1 10\n 1.5 P1\nJ2 1 10\n 3 P1\n",
     "[CONSUMPTION]\nJ1 1 10\n 1.5 P1\n; hand\nJ2 1 10\n 3 P1\n"},
    {"the file's line ends", "[A]\r\nX 1\r\n; hand\r\n", "[A]\r\nX 1\r\n", "[A]\r\nX 1\r\n; hand\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Places, KeptCommentPlaces, ::testing::ValuesIn(kPlaces));

// ---- A comment after a closable pipe of a reliability section follows that pipe by its name:
// every closable pipe of the saved files, the pipe removed, the one before it removed, renamed
// as a rename reaches the network's files, moved to its section's end, or one added before it.

enum class PipeChange { kRemoveIt, kRemoveTheOneBefore, kRenameIt, kMoveToEnd, kAddOneBefore };
constexpr const char* kPipeChangeNames[] = {"remove it", "remove the one before", "rename it",
                                            "move it to the end", "add one before it"};

// The closable pipes' lines of each section entry: one word, indented, after a SECTION line.
std::vector<std::vector<int>> ClosablePipes(const std::vector<std::string>& lines) {
    std::vector<std::vector<int>> sections;
    bool in = false;
    for (int i = 0; i < int(lines.size()); ++i) {
        const std::vector<std::string> w = Words(lines[std::size_t(i)]);
        const bool indented = !lines[std::size_t(i)].empty() && (lines[std::size_t(i)][0] == ' ');
        if (w.size() == 2 && w[0] == "SECTION") {
            sections.emplace_back();
            in = true;
        } else if (in && indented && w.size() == 1) {
            sections.back().push_back(i);
        } else {
            in = false;
        }
    }
    std::erase_if(sections, [](const std::vector<int>& s) { return s.empty(); });
    return sections;
}

void PipeCase(const std::vector<std::string>& lines, const std::string& eol, const std::vector<int>& pipes,
              std::size_t p, PipeChange change, int32_t& cases) {
    const int anchor = pipes[p];
    const std::string name = Words(lines[std::size_t(anchor)])[0];
    const std::string what =
        "pipe " + name + " at line " + std::to_string(anchor + 1) + ": " + kPipeChangeNames[int(change)];
    const std::string hand = "; a hand's note on " + name;
    std::vector<Origin> base;
    for (int i = 0; i < int(lines.size()); ++i) base.push_back({lines[std::size_t(i)], i});
    std::string read;
    for (const Origin& l : base) read += l.text + eol + (l.origin == anchor ? hand + eol : "");
    KeptComments kept = CommentLinesKept(std::string_view(read), {Joined(base, eol)});
    ASSERT_EQ(kept.lines.size(), 1u) << what;
    std::vector<Origin> written = base;
    auto at = [&](int origin) {
        return std::find_if(written.begin(), written.end(),
                            [&](const Origin& l) { return l.origin == origin; });
    };
    int expected = anchor;
    bool told = false;
    switch (change) {
        case PipeChange::kRemoveIt:
            written.erase(at(anchor));
            expected = pipes.front() - 1;  // after its section's line, not after another pipe
            told = true;
            break;
        case PipeChange::kRemoveTheOneBefore:
            if (p == 0) return;
            written.erase(at(pipes[p - 1]));
            break;
        case PipeChange::kRenameIt:
            at(anchor)->text = WithWord(at(anchor)->text, 0, "RN" + name);
            RenameInKeptComments(kept, true, name, "RN" + name, {true, false, false});
            break;
        case PipeChange::kMoveToEnd: {
            if (p + 1 == pipes.size()) return;
            const Origin moved = *at(anchor);
            written.erase(at(anchor));
            written.insert(at(pipes.back()) + 1, moved);
            break;
        }
        case PipeChange::kAddOneBefore:
            written.insert(at(anchor), Origin{"  NEW" + name, -1});
            break;
    }
    ++cases;
    const PlacedComments placed = PlaceKeptComments(kept, Joined(written, eol));
    std::vector<std::string> out = SplitTextLines(placed.text);
    const auto it = std::find(out.begin(), out.end(), hand);
    ASSERT_NE(it, out.end()) << what << "\n" << placed.text;
    const std::size_t k = std::size_t(it - out.begin());
    out.erase(it);
    std::vector<std::string> writtenLines;
    for (const Origin& l : written) writtenLines.push_back(l.text);
    ASSERT_EQ(out, writtenLines) << what;
    EXPECT_EQ(k == 0 ? -1 : written[k - 1].origin, expected) << what << "\n" << placed.text;
    ASSERT_EQ(placed.moved.size(), told ? 1u : 0u) << what << "\n" << placed.text;
    if (told) {
        EXPECT_NE(placed.moved[0].gone.find(name), std::string::npos) << what << ": " << placed.moved[0].gone;
    }
}

TEST_F(KeptCommentLines, AClosablePipesCommentFollowsItByName) {
    SweepSettingsHooks hooks;
    int32_t cases = 0;
    // The reliability files as the save writes them, and one whose sections hold more pipes.
    std::vector<std::string> files;
    for (const SweepProject& project : {TownProject(), EveryProject()}) {
        const SweepFolder work;
        WriteSweepFolder(work.Path(), project);
        const SweepOutcome saved = OpenAndSaveTwice(work.Path(), project.proFile, ui_);
        ASSERT_TRUE(saved.open);
        files.push_back(saved.after.at(SweepFileOfKind(project, "BRK")));
    }
    files.push_back(
        "[RELIABILTY]\r\nPIPE  P01\r\nSECTION  P42\r\n  P10\r\n  P28\r\n  P29\r\nSECTION  P43\r\n"
        "  P10\r\n  P11\r\n\r\n[END]\r\n");
    for (const std::string& bytes : files) {
        const std::string eol = bytes.find("\r\n") != std::string::npos ? "\r\n" : "\n";
        const std::vector<std::string> lines = SplitTextLines(bytes);
        for (const std::vector<int>& pipes : ClosablePipes(lines))
            for (std::size_t p = 0; p < pipes.size(); ++p)
                for (const PipeChange change :
                     {PipeChange::kRemoveIt, PipeChange::kRemoveTheOneBefore, PipeChange::kRenameIt,
                      PipeChange::kMoveToEnd, PipeChange::kAddOneBefore})
                    PipeCase(lines, eol, pipes, p, change, cases);
    }
    EXPECT_GT(cases, 20);
}

// ---- A rule's notes follow the rule through the rule editor, by which rule it is, not by its
// text: every rule of the controls section, given an identical twin after it and a note after
// each, then removed, its twin removed, a copy of it added above it, or a number of it changed,
// stored as Edit > Controls stores its rows, and saved.

enum class RuleChange { kRemoveIt, kRemoveItsTwin, kCopyAbove, kChangeIt };
constexpr const char* kRuleChangeNames[] = {"remove it", "remove its twin", "add a copy above it",
                                            "change it"};

// The rule with its last number changed.
std::string ChangedRule(const std::string& rule) {
    const std::vector<std::string> w = Words(rule);
    for (std::size_t k = w.size(); k-- > 0;)
        if (!w[k].empty() && w[k][0] >= '0' && w[k][0] <= '9')
            return WithWord(rule, int(k), w[k] == "9" ? "8" : "9");
    return rule;
}

// A rule's words before its comment, one blank between them.
std::string OneBlank(const std::string& line) {
    std::string out;
    for (const std::string& w : Words(line)) out += (out.empty() ? "" : " ") + w;
    return out;
}

// Which rule of the controls section the note at line `note` follows, past other comment
// lines, by its place there from 0 (-1: before the section's first rule), and its text.
std::pair<int, std::string> RuleBefore(const std::vector<std::string>& lines, std::size_t note) {
    std::string head, text;
    int rules = 0;
    bool found = false;
    for (std::size_t i = 0; i < note; ++i) {
        const std::string t = Trim(lines[i]);
        if (t.empty() || t[0] == ';') continue;
        if (t[0] == '[') {
            head = t.substr(0, t.find(']') + 1);
            found = false;
            continue;
        }
        found = head == "[CONTROLS]";
        if (found) {
            ++rules;
            text = OneBlank(lines[i]);
        }
    }
    return found ? std::pair(rules - 1, text) : std::pair(-1, std::string());
}

struct RuleCase {
    std::string what;
    std::vector<RuleRow> rows;       // as the editor stores them
    int noteRow = -1, twinRow = -1;  // the row each note must follow (-1: the section's start)
    bool noteTold = false, noteChanged = false, twinTold = false;
};

// The row of the rule that was `origin`, else of the nearest rule before it that is still there.
int RowOf(const std::vector<RuleRow>& rows, int32_t origin) {
    for (int32_t o = origin; o >= 1; --o)
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (rows[r].origin == o) return int(r);
    return -1;
}

// The case's rows, and where each note belongs, from the rules read and the change of rule k
// (from 0; its twin is k + 1).
RuleCase RuleCaseOf(const std::vector<std::string>& rules, std::size_t k, RuleChange change) {
    RuleCase c;
    c.what = "rule " + std::to_string(k + 1) + " \"" + rules[k] + "\": " + kRuleChangeNames[int(change)];
    for (std::size_t i = 0; i < rules.size(); ++i) c.rows.push_back({rules[i], "", int32_t(i + 1)});
    switch (change) {
        case RuleChange::kRemoveIt:
            c.rows.erase(c.rows.begin() + std::ptrdiff_t(k));
            c.noteTold = true;
            break;
        case RuleChange::kRemoveItsTwin:
            c.rows.erase(c.rows.begin() + std::ptrdiff_t(k + 1));
            c.twinTold = true;
            break;
        case RuleChange::kCopyAbove:
            c.rows.insert(c.rows.begin() + std::ptrdiff_t(k), RuleRow{rules[k], "", 0});
            break;
        case RuleChange::kChangeIt:
            c.rows[k].rule = ChangedRule(rules[k]);
            c.noteTold = c.noteChanged = true;
            break;
    }
    c.noteRow = RowOf(c.rows, int32_t(k + 1));
    c.twinRow = RowOf(c.rows, int32_t(k + 2));
    return c;
}

TEST_F(KeptCommentLines, ARulesNotesFollowItThroughTheRuleEditor) {
    SweepSettingsHooks hooks;
    int32_t cases = 0;
    for (SweepProject project : {TownProject(), EveryProject()}) {
        const SweepFolder work;
        WriteSweepFolder(work.Path(), project);
        const SweepOutcome first = OpenAndSaveTwice(work.Path(), project.proFile, ui_);
        ASSERT_TRUE(first.open);
        for (const auto& [name, bytes] : first.after)
            if (project.files.count(name)) project.files[name] = bytes;
        const std::string stf = SweepFileOfKind(project, "STF");
        const std::string eol = project.files.at(stf).find("\r\n") != std::string::npos ? "\r\n" : "\n";
        const std::vector<std::string> lines = SplitTextLines(project.files.at(stf));
        std::vector<std::size_t> ruleLines;
        for (const Section& s : SectionsOf(lines))
            if (s.head == "[CONTROLS]")
                for (const Element& e : s.elements) ruleLines.push_back(std::size_t(e.records.front().first));
        ASSERT_FALSE(ruleLines.empty()) << stf;
        for (std::size_t k = 0; k < ruleLines.size(); ++k) {
            // The rule's twin after it, a note after each.
            std::vector<std::string> read = lines;
            const std::string rule = read[ruleLines[k]];
            read.insert(read.begin() + std::ptrdiff_t(ruleLines[k] + 1),
                        {"; note on it", rule, "; note on its twin"});
            std::string text;
            for (const std::string& l : read) text += l + eol;
            for (const RuleChange change : {RuleChange::kRemoveIt, RuleChange::kRemoveItsTwin,
                                            RuleChange::kCopyAbove, RuleChange::kChangeIt}) {
                WriteSweepFolder(work.Path(), project, stf, text);
                ResetModelState();
                ClearModel();
                ui_.Clear();
                ui_.msgBoxAnswers.assign(40, vbYes);
                ASSERT_TRUE(OpenProjectFile((work.Path() / project.proFile).string()));
                std::vector<std::string> rules;
                for (int32_t i = 1; i <= ControlRules.UBound(); ++i)
                    rules.push_back(ControlRules(i).RuleText.Trimmed());
                ASSERT_EQ(rules.size(), ruleLines.size() + 1);
                const RuleCase c = RuleCaseOf(rules, k, change);
                SCOPED_TRACE(c.what);
                ++cases;
                StoreControlRows(c.rows);
                const std::size_t before = ui_.messages.size();
                ASSERT_TRUE(SaveProject());
                const std::vector<std::string> saved = SplitTextLines(ReadFileBytes(work.Path() / stf));
                std::string told;
                for (const std::string& m : Prompts(ui_, before)) told += m + "\n";
                // The oracle: the saved file's own lines. Each note once, after its rule's line.
                for (const auto& [note, row] : {std::pair<std::string, int>{"; note on it", c.noteRow},
                                                {"; note on its twin", c.twinRow}}) {
                    ASSERT_EQ(std::count(saved.begin(), saved.end(), note), 1) << note;
                    const std::size_t at =
                        std::size_t(std::find(saved.begin(), saved.end(), note) - saved.begin());
                    const std::string rule = row < 0 ? "" : OneBlank(c.rows[std::size_t(row)].rule);
                    EXPECT_EQ(RuleBefore(saved, at), std::pair(row, rule))
                        << note << "\n"
                        << ReadFileBytes(work.Path() / stf);
                }
                // Told: the note whose rule went or was changed, as such; no other.
                EXPECT_EQ(told.find("note on it\"") != std::string::npos, c.noteTold) << told;
                EXPECT_EQ(told.find("note on its twin\" followed " + OneBlank(rules[k]) +
                                    ", which is gone") != std::string::npos,
                          c.twinTold)
                    << told;
                if (!c.twinTold) {
                    EXPECT_EQ(told.find("note on its twin"), std::string::npos) << told;
                }
                if (c.noteTold) {
                    EXPECT_NE(told.find(c.noteChanged ? "which was changed" : "which is gone"),
                              std::string::npos)
                        << told;
                }
            }
        }
    }
    EXPECT_GT(cases, 40);
}

// ---- The open keeps the basic-data and coordinates files' comments without running their
// writers: those write no comment line of their own outside their title or head, in either
// language, and an open of a large network with a comment after every other line costs about
// what a plain open does.

TEST_F(KeptCommentLines, TheNetworkWritersWriteNoCommentLineOfTheirOwnButInTheirHead) {
    SweepSettingsHooks hooks;
    struct Writer {
        const char* what;
        std::string (*text)();
        std::string (*head)();  // every comment line of its own, as the open takes them
    } writers[] = {
        {"basic data", BasFileText, BasTitleText},
        {"coordinates", XYFileText, XyHeadText},
        {"polylines", PxyFileText, PxyHeadText},
    };
    for (const SweepProject& project : {TownProject(), EveryProject()}) {
        const SweepFolder work;
        WriteSweepFolder(work.Path(), project);
        const SweepOutcome saved = OpenAndSaveTwice(work.Path(), project.proFile, ui_);
        ASSERT_TRUE(saved.open);
        for (const Writer& w : writers) {
            // Each language of the program, in turn.
            const std::vector<std::string> texts = TextsInEveryLanguage([&](std::string& t) {
                t = w.text();
                return true;
            });
            const std::vector<std::string> heads = TextsInEveryLanguage([&](std::string& t) {
                t = w.head();
                return true;
            });
            ASSERT_EQ(texts.size(), heads.size());
            for (std::size_t k = 0; k < texts.size(); ++k) {
                // It begins with its head; no comment line after that.
                ASSERT_EQ(texts[k].substr(0, heads[k].size()), heads[k]) << w.what;
                for (const std::string& line : SplitTextLines(texts[k].substr(heads[k].size())))
                    EXPECT_FALSE(IsCommentLine(line)) << w.what << ": " << line;
            }
        }
    }
}

TEST_F(KeptCommentLines, AnOpenWithManyCommentLinesCostsAboutAPlainOpen) {
#if defined(PELMO_TEST_SANITIZED)
    GTEST_SKIP()
        << "the sanitizers slow reading and writing unequally: the cost is judged in the optimised build";
#endif
    const fs::path from = NetworksDir() / "benchmark25k";
    if (!fs::exists(from / "BENCHRS.PRO")) PELMO_SHARED_MISSING("the network benchmark25k");
    const SweepFolder plain, commented;
    // Copied by their bytes: a copy of the file would keep the shared folder's read-only mode.
    for (const auto& e : fs::directory_iterator(from))
        if (e.is_regular_file() && e.path().extension() != ".gz") {
            const std::string bytes = ReadFileBytes(e.path());
            WriteFileBytes(plain.Path() / e.path().filename(), bytes);
            WriteFileBytes(commented.Path() / e.path().filename(), bytes);
        }
    std::string bas;
    int32_t notes = 0;
    int32_t n = 0;
    for (const std::string& line : SplitTextLines(ReadFileBytes(from / "BENCHRS.BAS"))) {
        bas += line + "\r\n";
        if (!line.empty() && line[0] != '[' && line[0] != ';' && ++n % 2 == 0) {
            bas += "; a hand's note " + std::to_string(n) + "\r\n";
            ++notes;
        }
    }
    WriteFileBytes(commented.Path() / "BENCHRS.BAS", bas);
    ASSERT_GT(notes, 20000);
    // The time this thread works (a busy machine slows the clock on the wall), the best of
    // seven, the two opens taken in turn so that a spell of load on the machine falls on both.
    auto openTime = [&](const fs::path& dir) {
        ResetModelState();
        ClearModel();
        ui_.Clear();
        ui_.msgBoxAnswers.assign(40, vbYes);
        const double start = ThreadSeconds();
        EXPECT_TRUE(OpenProjectFile((dir / "BENCHRS.PRO").string())) << ui_.AllPrompts();
        return ThreadSeconds() - start;
    };
    double plainTime = 1e9, commentedTime = 1e9;
    for (int i = 0; i < 7; ++i) {
        plainTime = std::min(plainTime, openTime(plain.Path()));
        commentedTime = std::min(commentedTime, openTime(commented.Path()));
    }
    std::printf("open of %d nodes: plain %.3f s, with %d comment lines %.3f s (%.2fx)\n", NodeCount,
                plainTime, notes, commentedTime, commentedTime / plainTime);
    // The commented file is a fifth longer: 1.2x to 1.3x on a quiet machine, up to 1.5x with
    // every core busy with tests. An open that ran the basic-data writer to find the comments
    // took 2.15x to 2.65x.
    EXPECT_LT(commentedTime, 1.85 * plainTime);

    // The coordinates file with its writer's comment block against one without a comment
    // line, which the open does not look through for comments: about the same. An open that
    // wrote the coordinates file in both languages to find its comments took 2.35x.
    const SweepFolder bare;
    for (const auto& e : fs::directory_iterator(plain.Path()))
        WriteFileBytes(bare.Path() / e.path().filename(), ReadFileBytes(e.path()));
    std::string xy;
    for (const std::string& line : SplitTextLines(ReadFileBytes(from / "BENCHRS.XY")))
        if (!IsCommentLine(line)) xy += line + "\r\n";
    ASSERT_NE(xy, ReadFileBytes(from / "BENCHRS.XY"));
    WriteFileBytes(bare.Path() / "BENCHRS.XY", xy);
    double bareTime = 1e9;
    plainTime = 1e9;
    for (int i = 0; i < 7; ++i) {
        plainTime = std::min(plainTime, openTime(plain.Path()));
        bareTime = std::min(bareTime, openTime(bare.Path()));
    }
    std::printf(
        "open of %d nodes: coordinates without comment lines %.3f s, with its head's %.3f s (%.2fx)\n",
        NodeCount, bareTime, plainTime, plainTime / bareTime);
    EXPECT_LT(plainTime, 1.35 * bareTime);
}

}  // namespace
}  // namespace pelmo::test
