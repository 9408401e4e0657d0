#pragma once
// A comment line put into a section file after a line found by its start, and the line found
// after another in a saved file: the lines compared with their blanks run together.
#include <string>
#include <vector>

#include "files/section_io.h"
#include "files/sweep_run.h"

namespace pelmo::test {

// The line with its runs of blanks made one blank.
inline std::string BlanksRunTogether(const std::string& line) {
    std::string folded;
    for (const char c : line)
        if (c != ' ' || (!folded.empty() && folded.back() != ' ')) folded += c;
    return folded;
}

// The text with `line` inserted after the first line that begins with `after` (its blanks
// run together); "" when no line does.
inline std::string InsertedAfter(const std::string& text, const std::string& after, const std::string& line) {
    std::string out;
    bool done = false;
    const std::string end = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    for (const std::string& l : SplitTextLines(text)) {
        out += l + end;
        if (!done && BlanksRunTogether(l).rfind(after, 0) == 0) {
            out += line + end;
            done = true;
        }
    }
    return done ? out : "";
}

// The line after the first that begins with `after` in the text ("" when none).
inline std::string LineAfter(const std::string& text, const std::string& after) {
    const std::vector<std::string> lines = SplitTextLines(text);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (BlanksRunTogether(lines[i]).rfind(after, 0) == 0) return lines[i + 1];
    return "";
}

// The sample written into the folder and saved as the program saves it: the project with
// each of its files as saved (the writers' own forms, in this language).
inline SweepProject SavedTownProject(const std::filesystem::path& folder, RecordingUi& ui) {
    SweepProject project = TownProject();
    WriteSweepFolder(folder, project);
    const SweepOutcome first = OpenAndSaveTwice(folder, project.proFile, ui);
    EXPECT_TRUE(first.open);
    for (const auto& [name, bytes] : first.after)
        if (project.files.count(name)) project.files[name] = bytes;
    return project;
}

// The project in the folder opened as File > Open opens it, every question answered Yes.
inline bool OpenAsTheUser(const std::filesystem::path& folder, const std::string& proFile, RecordingUi& ui) {
    ResetModelState();
    ClearModel();
    ui.Clear();
    ui.msgBoxAnswers.assign(40, vbYes);
    const bool open = OpenProjectFile((folder / proFile).string());
    EXPECT_TRUE(open) << ui.AllPrompts();
    return open;
}

}  // namespace pelmo::test
