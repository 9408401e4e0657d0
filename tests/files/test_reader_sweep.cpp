// Every line of the sample's network, patterns, library, reliability and polylines files,
// each changed in every way a hand or another program changes a line: given twice, twice with
// another value, a keyword with a letter lost or added, a line of no meaning before or after
// it, a stray section head before it, a comment or a name one character over its field, a
// number negated, a number beyond a Double. Each change must be read whole (a save writes
// the same model back, the engine reads it), or told once at the open with its file and line,
// the file then kept byte for byte by every save, no other file given what the line held,
// and the engine refusing the same line.
#include <gtest/gtest.h>

#include <cctype>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <set>

#include "calc/results_engine_util.h"
#include "engine/model_input.h"
#include "engine/report.h"
#include "files/project.h"
#include "files/read_back_values.h"
#include "files/section_test_util.h"
#include "model/consistency.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/object_model.h"
#include "support/open_project.h"

namespace fs = std::filesystem;

namespace pelmo::test {
namespace {

// ---------------------------------------------------------------------------------------
// The changes

struct Change {
    std::string what;            // the kind of change, for the failure's text
    int line = 0;                // the sample's line changed (from 1)
    std::string text;            // the whole file as changed
    std::set<int> lines;         // the lines of the changed file a refusal may name
    bool sameMeaning = false;    // the file means what it meant (a head given again at once)
    std::size_t comment = 0;     // a comment of this length was given to the line
    bool commentIsText = false;  // where the line's ";" is no comment mark (a title line)
};

struct Word {
    std::size_t at, size;
};

// The words before a line's comment, where they stand.
std::vector<Word> WordsOf(const std::string& line) {
    std::vector<Word> words;
    const std::size_t end = std::min(line.find(';'), line.size());
    for (std::size_t i = 0; i < end;) {
        while (i < end && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t from = i;
        while (i < end && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > from) words.push_back({from, i - from});
    }
    return words;
}

bool IsNumberWord(const std::string& w) {
    if (w.empty()) return false;
    char* end = nullptr;
    std::strtod(w.c_str(), &end);
    return end == w.c_str() + w.size();
}

bool IsLetters(const std::string& w) {
    return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return std::isalpha(uint8_t(c)); });
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

// A comment of `length` characters, which ends where it is whole.
std::string CommentOf(std::size_t length) {
    return std::string(length - 1, 'c') + "d";
}

// The changes of line i (0-based) of the file's lines.
// title: the line is a line of text where a ";" starts no comment.
void ChangesOfLine(const std::vector<std::string>& lines, std::size_t i, bool title,
                   std::vector<Change>& out) {
    const std::string& line = lines[i];
    const int n = int(i) + 1;
    auto with = [&](const std::string& what, std::vector<std::string> changed, std::set<int> told) {
        out.push_back({what, n, Joined(changed), std::move(told)});
    };
    auto inserted = [&](std::size_t at, const std::string& extra) {
        std::vector<std::string> changed = lines;
        changed.insert(changed.begin() + std::ptrdiff_t(at), extra);
        return changed;
    };
    auto replaced = [&](const std::string& by) {
        std::vector<std::string> changed = lines;
        changed[i] = by;
        return changed;
    };
    const std::vector<Word> words = WordsOf(line);
    auto wordAt = [&](std::size_t k) { return line.substr(words[k].at, words[k].size); };
    auto lineWith = [&](std::size_t k, const std::string& by) {
        return line.substr(0, words[k].at) + by + line.substr(words[k].at + words[k].size);
    };

    // Lines of no meaning and stray heads, where they stand before or after the line.
    with("a line of no meaning before", inserted(i, "xyzzy plugh 7"), {n, n + 1});
    with("a line of no meaning after", inserted(i + 1, "xyzzy plugh 7"), {n, n + 1, n + 2});
    with("a stray head before", inserted(i, "[DRAFT] version 2"), {n, n + 1});
    if (words.empty()) return;

    // The later of two lines may be told as the one in excess, or the one after them where
    // the two have taken its place.
    with("the line twice", inserted(i + 1, line), {n, n + 1, n + 2});
    out.back().sameMeaning = line[line.find_first_not_of(" \t")] == '[';
    for (std::size_t k = words.size(); k-- > 0;)
        if (IsNumberWord(wordAt(k))) {
            const std::string other = wordAt(k) == "3" ? "4" : "3";
            with("the line twice with another value", inserted(i + 1, lineWith(k, other)), {n, n + 1, n + 2});
            break;
        }
    for (std::size_t k = 0; k < words.size(); ++k) {
        const std::string w = wordAt(k);
        const std::string where = " (word " + std::to_string(k + 1) + ")";
        if (IsNumberWord(w)) {
            // Zero negated is zero.
            if (std::strtod(w.c_str(), nullptr) == 0) {
                with("a number 1e400" + where, replaced(lineWith(k, "1e400")), {n});
                continue;
            }
            with("a number negated" + where, replaced(lineWith(k, w[0] == '-' ? w.substr(1) : "-" + w)), {n});
            with("a number 1e400" + where, replaced(lineWith(k, "1e400")), {n});
            continue;
        }
        if (w[0] == '[') {
            const std::size_t close = w.find(']');
            if (close != std::string::npos) {
                with("a head without its bracket" + where, replaced(lineWith(k, w.substr(0, close))), {n});
                if (close >= 3)
                    with("a head with a letter lost" + where,
                         replaced(lineWith(k, w.substr(0, close - 1) + w.substr(close))), {n});
                with("a head with a letter added" + where,
                     replaced(lineWith(k, w.substr(0, close) + "X" + w.substr(close))), {n});
            }
            continue;
        }
        if (IsLetters(w) && w.size() >= 2) {
            const std::string lost = w.substr(0, w.size() - 1);
            with("a keyword with a letter lost" + where, replaced(lineWith(k, lost)), {n});
        }
        if (IsLetters(w)) with("a keyword with a letter added" + where, replaced(lineWith(k, w + "X")), {n});
        if (w.size() < 17)
            with("a name over its field" + where, replaced(lineWith(k, w + std::string(17 - w.size(), 'X'))),
                 {n});
    }
    // A comment over the fields comments have (40 and 80 characters).
    const std::size_t semi = line.find(';');
    const std::string before = semi == std::string::npos ? line + " " : line.substr(0, semi);
    // Where an element or the file keeps one comment, a second is told at the later of the two.
    std::set<int> commented = {n};
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (lines[k].find(';') != std::string::npos) commented.insert(int(k) + 1);
    for (std::size_t width : {40, 80}) {
        with("a comment of " + std::to_string(width + 1), replaced(before + "; " + CommentOf(width + 1)),
             commented);
        out.back().comment = width + 1;
        out.back().commentIsText = title;
    }
}

// The lines of a text that are neither empty nor a comment alone.
std::vector<std::string> Meaningful(const std::string& text) {
    std::vector<std::string> kept;
    for (const std::string& line : SplitTextLines(text)) {
        const std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] != ';') kept.push_back(line);
    }
    return kept;
}

// The changes of every line; the lines from `textFrom` up to the next head are lines of text.
std::vector<Change> ChangesOf(const std::string& text, int textFrom) {
    const std::vector<std::string> lines = SplitTextLines(text);
    std::vector<Change> changes;
    bool title = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].empty() && lines[i][0] == '[') title = false;
        if (int(i) + 1 == textFrom) title = true;
        ChangesOfLine(lines, i, title, changes);
    }
    return changes;
}

// ---------------------------------------------------------------------------------------
// The project as the workbench and the engine read it

constexpr SectionKind kAllKinds[] = {SectionKind::kBas, SectionKind::kXy,  SectionKind::kPxy,
                                     SectionKind::kPat, SectionKind::kStf, SectionKind::kWqi,
                                     SectionKind::kBrk, SectionKind::kPhf, SectionKind::kCon};

std::map<std::string, std::string> FolderBytes(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        if (e.is_regular_file()) files[e.path().filename().string()] = ReadFileBytes(e.path());
    return files;
}

// What the files keep of the model now, kind by kind.
std::vector<std::string> Holdings() {
    std::vector<std::string> flat;
    for (SectionKind kind : kAllKinds) flat.push_back(FlatHolding(kind, false));
    return flat;
}

// A refusal the open told: the file and line it names.
struct Told {
    std::string file;
    int line = 0;
};
// A refusal's first line: "Error in line N of <what> <file>:", then CR LF.
std::vector<Told> Refusals(const RecordingUi& ui) {
    std::vector<Told> told;
    for (const RecordingUi::Message& m : ui.messages) {
        const std::string& p = m.prompt;
        for (size_t at = p.find("Error in line "); at != std::string::npos; at = p.find("Error in line ", at + 1)) {
            size_t i = at + 14, digits = i;
            while (i < p.size() && std::isdigit(static_cast<unsigned char>(p[i]))) ++i;
            if (i == digits || p.compare(i, 4, " of ") != 0) continue;
            const size_t rest = i + 4, end = p.find("\r\n", rest);
            if (end == std::string::npos || end == rest || p[end - 1] != ':') continue;
            const size_t space = p.rfind(' ', end - 1);
            if (space == std::string::npos || space < rest || space + 1 >= end - 1) continue;
            if (p.find('\n', rest) < end || p.find('\r', rest) < end) continue;
            told.push_back({p.substr(space + 1, end - 1 - space - 1), std::stoi(p.substr(digits, i - digits))});
            break;
        }
    }
    return told;
}

struct EngineRead {
    bool ok = false;
    std::string report;
};
EngineRead EngineReads(const fs::path& folder) {
    qorsim::ProjectInput input;
    qorsim::Report report;
    EngineRead r;
    r.ok = qorsim::ReadProject((folder / "TOWN.PRO").string(), &input, &report);
    for (const std::string& line : report.Body()) r.report += line + "\n";
    return r;
}

// The first line where two texts differ, in both.
std::string FirstDifference(const std::string& a, const std::string& b) {
    const std::vector<std::string> x = SplitTextLines(a), y = SplitTextLines(b);
    for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
        const std::string l = i < x.size() ? x[i] : "(none)", r = i < y.size() ? y[i] : "(none)";
        if (l != r) return "line " + std::to_string(i + 1) + " \"" + l + "\" where \"" + r + "\" was written";
    }
    return "";
}

// A folder in memory where the system has one: the saves flush every file they write, which
// on a disk would take most of the sweep's time.
fs::path QuickFolder() {
    static int counter = 0;
    std::error_code ec;
    if (!fs::is_directory("/dev/shm", ec)) return MakeTempDir("sweep");
    const fs::path folder = fs::path("/dev/shm") /
                            ("pelmo-sweep-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::create_directories(folder);
    return folder;
}

class ReaderSweep : public SectionFileTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        SectionFileTest::SetUp();
        folder_ = QuickFolder();
        sample_ = FolderBytes(CopySample("sweep"));
        Restore();
        // The sample as opened and as every save writes it.
        EXPECT_TRUE(Open()) << ui_.AllPrompts();
        EXPECT_TRUE(ui_.messages.empty()) << ui_.AllPrompts();
        original_ = Holdings();
        ProjectModified = true;
        EXPECT_TRUE(SaveProject()) << ui_.AllPrompts();
        saved_ = FolderBytes(folder_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
        SectionFileTest::TearDown();
    }
    bool Open() {
        // As File > Open finds it: the model cleared, no object model of another network.
        ResetModelState();
        Model.reset();
        ui_.Clear();
        ui_.msgBoxAnswers.assign(40, vbYes);
        return OpenProjectFile((folder_ / "TOWN.PRO").string());
    }
    // The sample's files back, and nothing else in the folder.
    void Restore() {
        for (const fs::directory_entry& e : fs::directory_iterator(folder_)) fs::remove_all(e.path());
        for (const auto& [name, bytes] : sample_) WriteFileBytes(folder_ / name, bytes);
    }
    // Saves a changed project; false, told in a failure, when the save did not write.
    bool Save() {
        ProjectModified = true;
        ui_.msgBoxAnswers.assign(40, vbYes);
        return SaveProject();
    }

    // One change: what the open, the saves and the engine made of it; "" when sound.
    std::string Judge(const std::string& name, const Change& c, bool engineReads, bool engineRefuses);

    fs::path folder_;
    std::map<std::string, std::string> sample_, saved_;
    std::vector<std::string> original_;
};

std::string ReaderSweep::Judge(const std::string& name, const Change& c, bool engineReads,
                               bool engineRefuses) {
    Restore();
    WriteFileBytes(folder_ / name, c.text);
    const EngineRead engine = engineReads ? EngineReads(folder_) : EngineRead{true, ""};
    const bool opened = Open();
    const std::vector<Told> told = Refusals(ui_);
    const std::string messages = ui_.AllPrompts();
    if (!opened && told.empty()) return "the project does not open: " + messages;
    if (opened)
        if (const std::vector<std::string> faults = CheckModelConsistency(); !faults.empty())
            return "the model is not consistent: " + faults[0];
    if (told.empty()) {
        // Read whole: the model is not the sample's unless the line meant nothing, a save
        // writes it back, the engine reads it. A comment is kept whole, or (where the line
        // keeps none) is no more than a line of comment alone.
        const std::vector<std::string> read = Holdings();
        if (!Save()) return "the save fails: " + ui_.AllPrompts();
        const std::string saved = ReadFileBytes(folder_ / name);
        if (!Open()) return "the saved project does not open: " + ui_.AllPrompts();
        if (Holdings() != read) return "the save does not write back what was read";
        if (c.comment > 0 && saved.find(CommentOf(c.comment)) == std::string::npos &&
            (read != original_ || c.commentIsText))
            return "the comment is cut without a word";
        if (read == original_ && c.comment == 0 && !c.sameMeaning &&
            Meaningful(c.text) != Meaningful(sample_.at(name)))
            return "passed over without a word";
        if (engineReads && !engine.ok) return "the engine refuses what the open read: " + engine.report;
        return "";
    }
    // Told: once, at the file and line changed (the network's other file may tell first what
    // the change makes of its own lines).
    const auto at = std::find_if(told.begin(), told.end(),
                                 [&](const Told& t) { return t.file == name && c.lines.count(t.line) > 0; });
    // A name of the coordinates file changed is told where the basic data name it.
    const bool partner = name == "TOWN.XY" && told[0].file == "TOWN.BAS";
    if (at == told.end() && !partner)
        return "told at " + told[0].file + " line " + std::to_string(told[0].line) + ": " + messages;
    for (std::size_t i = 0; i < told.size(); ++i)
        for (std::size_t j = i + 1; j < told.size(); ++j)
            if (told[i].file == told[j].file && told[i].line == told[j].line)
                return "told twice: " + messages;
    if (engineRefuses) {
        if (engine.ok) return "the engine reads what the open refused";
        if (engine.report.find(told[0].file + ": ") == std::string::npos ||
            engine.report.find("Error in line " + std::to_string(told[0].line) + " ") == std::string::npos)
            return "the engine does not name the file and line: " + engine.report;
    }
    // A project that does not open is saved by no one.
    if (!opened) return "";
    // Kept byte for byte by every save; no other file gets what the line held.
    for (int save = 1; save <= 2; ++save) {
        if (!Save()) return "the save fails: " + ui_.AllPrompts();
        if (ReadFileBytes(folder_ / name) != c.text) return "a save changes the file";
        for (const auto& [other, bytes] : FolderBytes(folder_)) {
            if (other == name || !saved_.count(other) || !sample_.count(other)) continue;
            if (bytes != saved_.at(other) && bytes != sample_.at(other))
                return "a save changes " + other + ": " + FirstDifference(bytes, saved_.at(other));
        }
    }
    return "";
}

TEST_P(ReaderSweep, EveryChangeOfEveryLineIsReadWholeOrToldAndKept) {
    const std::string name = GetParam();
    // The engine reads the network, the patterns and the library; the polylines of the links
    // it only warns of, the reliability list and the polylines file it does not read.
    const bool engineReads = name != "TOWN.BRK" && name != "TOWN.CON";
    const bool engineRefuses = engineReads && name != "TOWN.PXY";
    // The basic-data file's title lines are text from their first character.
    const std::vector<Change> changes = ChangesOf(sample_.at(name), name == "TOWN.BAS" ? 2 : 0);
    std::map<std::string, int> faults;
    int shown = 0;
    for (const Change& c : changes) {
        const std::string fault = Judge(name, c, engineReads, engineRefuses);
        if (fault.empty()) continue;
        ++faults[c.what.substr(0, c.what.find(" (word"))];
        if (++shown <= 2000)
            ADD_FAILURE() << name << " line " << c.line << ", " << c.what << ": " << fault.substr(0, 600);
    }
    std::string summary;
    for (const auto& [what, count] : faults) summary += "\n  " + what + ": " + std::to_string(count);
    EXPECT_TRUE(faults.empty()) << changes.size() << " changes of " << name << "; faults:" << summary;
    RecordProperty("changes", int(changes.size()));
}

INSTANTIATE_TEST_SUITE_P(SampleFiles, ReaderSweep,
                         ::testing::Values("TOWN.BAS", "TOWN.XY", "TOWN.PXY", "TOWN.PAT", "TOWN.PHF",
                                           "TOWN.BRK", "TOWN.CON"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string s = info.param;
                             return s.substr(s.find('.') + 1);
                         });

}  // namespace
}  // namespace pelmo::test
