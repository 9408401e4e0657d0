// Every form of the water-quality file's analysis line: each analysis word (and a chemical's
// name) in either case, followed by no word up to three of names, numbers, units and TRACE in
// other cases, with a comment and without. Judged apart from the reader: one word is the
// analysis it names; TRACE and one word are a trace from that node; any other line is told at
// its file and line, every file of the folder then kept byte for byte by the saves, and the
// engine refuses it naming the same file and line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/model_input.h"
#include "engine/report.h"
#include "files/section_test_util.h"
#include "files/sweep_run.h"
#include "platform/text1252.h"

namespace fs = std::filesystem;

namespace pelmo::test {
namespace {

// The words that lead the line, and the words that may follow them.
const std::vector<std::string> kLeading = {"NONE",  "none",  "CHEMICAL", "AGE",     "Age",
                                           "TRACE", "trace", "CHLORINE", "chlorine"};
const std::vector<std::string> kFollowing = {"RIVER", "river", "N99", "99",    "-1",
                                             "1.5",   "MG/L",  "ppm", "trace", "Trace"};

std::string Spaced(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
    return text;
}

struct AnalysisCase {
    std::vector<std::string> words;
    bool comment = false;
    std::string Line() const { return Spaced(words) + (comment ? " ; chlorine decay" : ""); }
};

// The leading word followed by 0, 1, 2 words of every choice, and by 3 words of three choices
// running through the list; the comment on every other case.
std::vector<AnalysisCase> AnalysisCases(const std::string& lead) {
    std::vector<AnalysisCase> cases;
    auto add = [&](std::vector<std::string> words) {
        cases.push_back({std::move(words), cases.size() % 2 == 1});
    };
    const std::size_t n = kFollowing.size();
    add({lead});
    for (const std::string& a : kFollowing) add({lead, a});
    for (const std::string& a : kFollowing)
        for (const std::string& b : kFollowing) add({lead, a, b});
    for (std::size_t i = 0; i < n; ++i)
        add({lead, kFollowing[i], kFollowing[(i + 3) % n], kFollowing[(i + 5) % n]});
    return cases;
}

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return text;
}

// What the line must come to, from its words alone.
struct Expected {
    bool told = false;               // told at the line, the folder kept
    bool missingNode = false;        // a trace from a node the network lacks: told, the name kept
    std::vector<std::string> saved;  // the words of the analysis line a save writes
};

Expected ExpectedOf(const AnalysisCase& c, const std::vector<std::string>& nodes) {
    Expected e;
    const std::string first = Upper(c.words[0]);
    if (c.words.size() == 1) {
        e.told = first == "TRACE";
        e.saved = {first};
    } else if (c.words.size() == 2 && first == "TRACE") {
        e.saved = {"TRACE", c.words[1]};
        e.missingNode = std::find(nodes.begin(), nodes.end(), Upper(c.words[1])) == nodes.end();
    } else {
        e.told = true;
    }
    return e;
}

// The node names of the sample's network: the first word of each line of its junction,
// reservoir and tank sections.
std::vector<std::string> NodesOf(const std::string& bas) {
    std::vector<std::string> nodes;
    bool inNodes = false;
    for (const std::string& line : SplitTextLines(bas)) {
        const std::string word = line.substr(0, line.find_first_of(" \t;"));
        if (!word.empty() && word[0] == '[') {
            const std::string head = Upper(word);
            inNodes = head == "[JUNCTIONS]" || head == "[RESERVOIRS]" || head == "[TANKS]";
            continue;
        }
        if (inNodes && !word.empty()) nodes.push_back(Upper(word));
    }
    return nodes;
}

// The words of the saved file's analysis line (the first data line after its head), and its
// comment.
std::vector<std::string> AnalysisWords(const std::string& wqi, std::string* comment) {
    bool in = false;
    for (const std::string& line : SplitTextLines(wqi)) {
        const std::size_t semi = line.find(';');
        const std::string data = line.substr(0, semi);
        std::vector<std::string> words;
        for (std::size_t i = 0; i < data.size();) {
            while (i < data.size() && data[i] == ' ') ++i;
            const std::size_t from = i;
            while (i < data.size() && data[i] != ' ') ++i;
            if (i > from) words.push_back(data.substr(from, i - from));
        }
        if (words.empty()) continue;
        if (!in) {
            in = Upper(words[0]) == "[QOPTIONS]";
            continue;
        }
        *comment = semi == std::string::npos ? "" : TrimBlanks(line.substr(semi + 1));
        return words;
    }
    return {};
}

// One entry per leading word.
class WqiAnalysisSweep : public SectionFileTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(WqiAnalysisSweep, EveryAnalysisLineIsReadAsItMeansOrToldAtItsLine) {
    SweepSettingsHooks hooks;
    const SweepProject project = TownProject();
    const std::string file = SweepFileOfKind(project, "WQI");
    const std::vector<std::string> lines = SplitTextLines(project.files.at(file));
    std::size_t at = 0;
    while (at < lines.size() && lines[at].rfind("CHLORINE", 0) != 0) ++at;
    ASSERT_LT(at, lines.size()) << "the sample's analysis line";
    const std::string lineText = "line " + std::to_string(at + 1);
    const std::vector<std::string> nodes = NodesOf(project.files.at(SweepFileOfKind(project, "BAS")));
    ASSERT_NE(std::find(nodes.begin(), nodes.end(), "RIVER"), nodes.end());
    const SweepFolder work;
    const fs::path& folder = work.Path();

    std::vector<std::string> failures;
    const std::vector<AnalysisCase> cases = AnalysisCases(GetParam());
    for (const AnalysisCase& c : cases) {
        std::vector<std::string> changed = lines;
        changed[at] = c.Line();
        const std::string text = CrLf(changed);
        const Expected e = ExpectedOf(c, nodes);
        auto fail = [&](const std::string& what) { failures.push_back("\"" + c.Line() + "\": " + what); };

        WriteSweepFolder(folder, project, file, text);
        const SweepOutcome o = OpenAndSaveTwice(folder, project.proFile, ui_);
        std::map<std::string, std::string> before = project.files;
        before[file] = text;
        std::string comment;
        const std::vector<std::string> saved =
            AnalysisWords(o.after.count(file) ? o.after.at(file) : "", &comment);
        if (e.told) {
            std::size_t naming = 0;
            for (const std::string& m : o.told)
                naming += m.find(file) != std::string::npos && m.find(lineText) != std::string::npos;
            if (o.told.size() != 1 || naming != 1)
                fail("not told once at " + lineText + ": " + Shown(o.told));
            for (const auto& [name, bytes] : before) {
                const auto now = o.after.find(name);
                if (now == o.after.end() || now->second != bytes)
                    fail("the saves changed " + name + "; its analysis line reads \"" + Spaced(saved) + "\"");
            }
        } else if (e.missingNode) {
            if (o.told.empty() || Upper(Shown(o.told)).find(Upper(c.words[1])) == std::string::npos)
                fail("a trace from a node the network lacks, not told: " + Shown(o.told));
            if (saved != e.saved) fail("saved as \"" + Spaced(saved) + "\"");
        } else {
            if (!o.told.empty() || !o.atSave.empty()) fail("told: " + Shown(o.told) + Shown(o.atSave));
            if (saved != e.saved) fail("saved as \"" + Spaced(saved) + "\"");
            if (comment != (c.comment ? "chlorine decay" : ""))
                fail("its comment saved as \"" + comment + "\"");
        }

        // The engine, on the folder as the case wrote it.
        WriteSweepFolder(folder, project, file, text);
        qorsim::ProjectInput input;
        qorsim::Report report;
        const bool read = qorsim::ReadProject((folder / project.proFile).string(), &input, &report);
        std::string said;
        for (const std::string& l : report.Body()) said += l + "\n";
        ResetModelState();
        if (e.told) {
            if (read || said.find(file) == std::string::npos || said.find(lineText) == std::string::npos)
                fail("the engine does not refuse it at " + file + " " + lineText + ": " + Shown({said}));
        } else if (e.missingNode) {
            if (read || Upper(said).find(Upper(c.words[1])) == std::string::npos)
                fail("the engine does not refuse the trace node: " + Shown({said}));
        } else if (!read) {
            fail("the engine refuses it: " + Shown({said}));
        }
    }
    std::string listed;
    for (std::size_t i = 0; i < failures.size() && i < 200; ++i) listed += "\n  " + failures[i];
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << cases.size() << " faults in "
                                  << cases.size() << " analysis lines:" << listed;
}

INSTANTIATE_TEST_SUITE_P(Leading, WqiAnalysisSweep, ::testing::ValuesIn(kLeading),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param + std::to_string(info.index);
                         });

}  // namespace
}  // namespace pelmo::test
