#pragma once
// One case of the line sweeps as the workbench meets it: the project opened as File > Open
// opens it (its display settings read), saved twice, and what was told; QORSIM.INI read as the
// calculation dialog reads it and written as its OK writes it. Then the judgement of the rule
// every reader keeps: the changed line is read (a save holds what it changed), or the open
// tells that file and that line once and every save keeps every file byte for byte.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "calc/engine_settings.h"
#include "files/line_sweep.h"
#include "files/project.h"
#include "files/project_settings.h"
#include "files/sweep_projects.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/setting_values.h"
#include "platform/recording_ui.h"
#include "support/open_project.h"

namespace pelmo::test {

// What the workbench made of a project's folder.
struct SweepOutcome {
    bool open = false;
    std::vector<std::string> told;             // the messages of the open (or of the dialog's reading)
    std::vector<std::string> atSave;           // the messages of the saves
    std::map<std::string, std::string> after;  // every file once saved twice
};

// While one lives, the open reads the project's display settings and a save writes them, as
// the program's hooks do, and no other hook is set.
class SweepSettingsHooks {
public:
    SweepSettingsHooks() : saved_(Hooks()) {
        // No other test's hooks: the files are read and written by their own readers and writers.
        Hooks() = ProjectHooks{};
        Hooks().loadProjectSettings = [](bool) { LoadProjectFileSettings(ProjectView()); };
        Hooks().saveProjectSettings = [] { SaveProjectSettings(ProjectView(), true); };
    }
    ~SweepSettingsHooks() { Hooks() = saved_; }
    SweepSettingsHooks(const SweepSettingsHooks&) = delete;
    SweepSettingsHooks& operator=(const SweepSettingsHooks&) = delete;

private:
    ProjectHooks saved_;
};

inline std::vector<std::string> Prompts(const RecordingUi& ui, std::size_t from = 0) {
    std::vector<std::string> prompts;
    for (std::size_t i = from; i < ui.messages.size(); ++i) prompts.push_back(ui.messages[i].prompt);
    return prompts;
}

// The project in folder opened, then saved `saves` times, every question answered Yes
// (`yes`) or with its default button.
inline SweepOutcome OpenAndSave(const std::filesystem::path& folder, const std::string& proFile,
                                RecordingUi& ui, int saves, bool yes) {
    SweepOutcome out;
    // As File > Open: nothing of what was open before stays (the object model neither).
    ResetModelState();
    ClearModel();
    ForgetToldSettings();
    ProjectView() = ProjectViewSettings{};
    ui.Clear();
    if (yes) ui.msgBoxAnswers.assign(40, vbYes);
    out.open = OpenProjectFile((folder / proFile).string());
    out.told = Prompts(ui);
    if (out.open) {
        const std::size_t before = ui.messages.size();
        for (int i = 0; i < saves; ++i) SaveProject();
        out.atSave = Prompts(ui, before);
    }
    out.after = SweepFolderFiles(folder);
    return out;
}
inline SweepOutcome OpenAndSaveTwice(const std::filesystem::path& folder, const std::string& proFile,
                                     RecordingUi& ui) {
    return OpenAndSave(folder, proFile, ui, 2, true);
}

// The fields of the calculation dialog before it reads QORSIM.INI, as it fills them.
inline EngineIniFields SweepDialogFields() {
    const TimeUnitNames names = CurrentTimeUnitNames();
    EngineIniFields f;
    f.option = kOptionFrom;
    f.HHStep = "1";
    f.MaxIt = "40";
    f.Qacc = ".01";
    f.Hacc = ".01";
    f.PagSize = "55";
    f.HYear = "2026";
    f.MaxSeg = "100";
    f.RStart = "0";
    f.HOutput = f.Boutput = "TOWN";
    for (int i = 1; i <= 7; ++i) f.combo[std::size_t(i)] = names.hour;
    return f;
}

// QORSIM.INI read as the calculation dialog reads it, and the text its OK writes from what it
// read (an open dialog's period over its start and stop).
inline SweepOutcome ReadIniAsTheDialog(const std::string& text, RecordingUi& ui) {
    SweepOutcome out;
    ForgetToldSettings();
    ui.Clear();
    EngineIniFields f = SweepDialogFields();
    ReadEngineIni(text, f, CurrentTimeUnitNames());
    out.told = Prompts(ui);
    out.open = true;
    std::string written;
    try {
        // As the dialog's OK writes it over the file it read.
        BuildEngineIniTextOver(text, f, CurrentTimeUnitNames(), written);
    } catch (const std::exception& e) {
        out.atSave.push_back(std::string("the dialog's OK cannot write it: ") + e.what());
    }
    out.after["QORSIM.INI"] = written;
    return out;
}

// The line of `after` where it first differs from `before`.
inline std::string FirstDifference(const std::string& before, const std::string& after) {
    std::size_t at = 0;
    while (at < before.size() && at < after.size() && before[at] == after[at]) ++at;
    const std::size_t from = after.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t begin = from == std::string::npos ? 0 : from + 1;
    return after.substr(begin, std::min<std::size_t>(after.find_first_of("\r\n", begin) - begin, 80));
}

inline std::string Shown(const std::vector<std::string>& messages) {
    std::string all;
    for (const std::string& m : messages) {
        std::string one = m;
        for (std::size_t at; (at = one.find("\r\n")) != std::string::npos;) one.replace(at, 2, " | ");
        all += (all.empty() ? "" : " // ") + one;
    }
    return all.size() > 600 ? all.substr(0, 600) + "..." : all;
}

// The saved text with a leading byte-order mark set aside and its line ends those of `base`
// (a writer may keep the file's own).
inline std::string AsWrittenBefore(std::string saved, const std::string& base) {
    if (saved.rfind("\xEF\xBB\xBF", 0) == 0) saved.erase(0, 3);
    const bool crlf = base.find("\r\n") != std::string::npos;
    std::string out;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        if (saved[i] != '\r' && saved[i] != '\n') {
            out += saved[i];
            continue;
        }
        if (saved[i] == '\r' && i + 1 < saved.size() && saved[i + 1] == '\n') ++i;
        out += crlf ? "\r\n" : "\n";
    }
    return out;
}

// The saved file shows the change as held (SilentProof); "" when it does, else what it lost.
inline std::string ProofFault(const LineCase& c, const std::string& saved, const std::string& baseSaved,
                              const std::function<std::string()>& otherSaved) {
    switch (c.proof) {
        case SilentProof::kDiffers:
            if (saved == baseSaved) return "the save writes the file as without the change";
            break;
        case SilentProof::kDiffersFromBoth:
            if (saved == baseSaved) return "the save keeps the first value only";
            if (saved == otherSaved()) return "the save keeps the second value only";
            break;
        case SilentProof::kKept:
            if (!HoldsWord(saved, c.kept)) return "the save loses \"" + c.kept + "\"";
            break;
        case SilentProof::kSame:
            if (saved != baseSaved) return "the save changes what the file holds";
            break;
        case SilentProof::kReadAsBefore:
            if (AsWrittenBefore(saved, baseSaved) != baseSaved)
                return "the save changes what the file holds, at \"" + FirstDifference(baseSaved, saved) +
                       "\"";
            break;
        case SilentProof::kTold:
            return "a line that must be told or refused is taken";
    }
    return "";
}

// A change of a word that may be a name (a node's, a link's): a file that names the element
// may tell what no longer matches, at its own line.
inline bool MayRenameElement(const LineCase& c) {
    switch (c.change) {
        case LineChange::kLetterLost:
        case LineChange::kLetterAdded:
        case LineChange::kNameOver:
        case LineChange::kEscapedSlash:
        case LineChange::kEscapedNul:
        case LineChange::kOutside1252:
            return c.word > 0;
        default:
            return false;
    }
}

// True when a message names another file of the folder and a line of it (the others may tell
// what follows from it, naming no line).
inline bool ToldAtOtherFiles(const LineCase& c, const std::vector<std::string>& told,
                             const std::map<std::string, std::string>& files) {
    for (const std::string& m : told) {
        bool named = false;
        for (const auto& [name, bytes] : files) {
            if (name == c.file || m.find(name) == std::string::npos) continue;
            for (std::size_t at = 0; !named && (at = m.find("ine ", at)) != std::string::npos; at += 4)
                named = at > 0 && (m[at - 1] == 'l' || m[at - 1] == 'L') && at + 4 < m.size() &&
                        m[at + 4] >= '0' && m[at + 4] <= '9';
        }
        if (named) return true;
    }
    return false;
}

// "" when the workbench kept the rule on the case, else what it did: the changed file read
// whole (a save writes it anew and holds the change; a warning about it may be told), or the
// open tells that file and that line once and (keep) every save keeps every file byte for
// byte. baseSaved: the file saved from the project as it was; otherSaved gives the file saved
// from the project with the line changed in place; before: the folder as the case wrote it.
inline std::string JudgeWorkbench(const LineCase& c, const SweepOutcome& o, const std::string& baseSaved,
                                  const std::function<std::string()>& otherSaved,
                                  const std::map<std::string, std::string>& before, bool keep) {
    const auto found = o.after.find(c.file);
    const std::string saved = found == o.after.end() ? std::string() : found->second;
    const bool rewritten = !keep || saved != c.text;
    if (!o.told.empty() && o.open && o.atSave.empty() && rewritten &&
        ProofFault(c, saved, baseSaved, otherSaved).empty())
        return "";
    if (!o.told.empty()) {
        // Once at its line; another message may tell what follows from it (a file the project
        // then goes without), naming no line of the file.
        std::size_t naming = 0;
        for (const std::string& m : o.told)
            naming += m.find(c.file) != std::string::npos && NamesLine(m, c.toldLines);
        if (naming == 0 && !(MayRenameElement(c) && ToldAtOtherFiles(c, o.told, before)))
            return "told without naming its file and line: " + Shown(o.told);
        if (naming > 1) return "told " + std::to_string(naming) + " times: " + Shown(o.told);
        if (!keep) return "";
        for (const auto& [name, bytes] : before) {
            const auto now = o.after.find(name);
            if (now == o.after.end()) return "told; the saves removed " + name;
            if (now->second != bytes)
                return "told; the saves changed " + name + " at \"" + FirstDifference(bytes, now->second) +
                       "\" (" + Shown(o.atSave) + ")";
        }
        return "";
    }
    if (!o.open) return "the open stopped without a word";
    if (!o.atSave.empty()) return "opened without a word; the saves said: " + Shown(o.atSave);
    const std::string fault = ProofFault(c, saved, baseSaved, otherSaved);
    return fault.empty() ? "" : "taken without a word; " + fault;
}

}  // namespace pelmo::test
