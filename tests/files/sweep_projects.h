#pragma once
// The projects the line sweeps change line by line: the sample, and a fixture that holds every
// section and keyword each of its files can hold. Each with its files' texts, which file kinds
// the engine reads, and the few cases that wait for a reader's mend, each with its reason.
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "files/line_sweep.h"
#include "support/test_env.h"

namespace pelmo::test {

struct SweepProject {
    std::string name;                          // "Town", "Every"
    std::string proFile;                       // the project file's name
    std::map<std::string, std::string> files;  // every file of the folder by name
};

// The kinds of file a sweep changes, by extension: "PRO", "BAS" ..., "INI" for QORSIM.INI and
// "SETTINGS" for the project's settings file.
inline std::string SweepKindOf(const std::string& name, const std::string& proFile) {
    std::string ext = std::filesystem::path(name).extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (ext == "INI") {
        std::string upper = name;
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        return upper == "QORSIM.INI"                                                         ? "INI"
               : std::filesystem::path(name).stem() == std::filesystem::path(proFile).stem() ? "SETTINGS"
                                                                                             : "";
    }
    return ext;
}

inline SweepStyle SweepStyleOf(const std::string& kind) {
    SweepStyle style;
    style.settingsWords = kind == "SETTINGS";
    style.titleLines = kind == "PRO";
    return style;
}

// The kinds whose lines the engine reads (the polylines, the reliability selection and the
// display settings are the workbench's alone).
inline bool EngineReadsKind(const std::string& kind) {
    return kind == "PRO" || kind == "BAS" || kind == "XY" || kind == "PAT" || kind == "STF" ||
           kind == "WQI" || kind == "PHF" || kind == "INI";
}

// The cases that wait for a reader's mend, by kind of file and change, each with what it waits
// for: run and judged, listed ("[ AWAITED  ]" lines), not counted as failures. An entry that
// no longer finds a case fails its sweep, so that it is dropped as soon as the mend lands.
struct AwaitedMend {
    std::vector<std::string> kinds;
    std::vector<LineChange> changes;
    const char* what;
    bool Covers(const std::string& kind, LineChange change) const {
        return std::find(kinds.begin(), kinds.end(), kind) != kinds.end() &&
               std::find(changes.begin(), changes.end(), change) != changes.end();
    }
};
inline const std::vector<AwaitedMend>& CasesAwaitingOtherMends() {
    using C = LineChange;
    static const char* kNumbers = "one reader of numbers that takes the whole word or refuses it";
    static const char* kWords = "one matcher of heads and keywords that takes the whole word";
    static const std::vector<AwaitedMend> mends = {
        {{"BAS", "STF", "SETTINGS"}, {C::kLetterInNumber, C::kLetterAfterNumber, C::kNan, C::kHex}, kNumbers},
        {{"XY", "PAT", "PHF", "WQI"}, {C::kLetterInNumber, C::kLetterAfterNumber}, kNumbers},
        {{"STF"}, {C::kLetterLost, C::kLetterAdded, C::kLetterInHead}, kWords},
        {{"PAT"}, {C::kLetterLost}, kWords},
        {{"INI", "WQI"}, {C::kLetterAdded}, kWords},
        {{"BAS", "XY", "PXY", "PAT", "PHF", "STF", "WQI", "BRK", "CON", "INI"},
         {C::kCommentLine},
         "comment lines kept where they stand, or told"},
        {{"SETTINGS"}, {C::kCrOnly}, "the settings file read with CR-only line ends"},
        {{"BAS"},
         {C::kTwice, C::kTwiceOtherValue},
         "a junction's lines given twice told once, at the line given again"},
        {{"PRO"},
         {C::kOutside1252},
         "a name of a file with a byte outside Windows-1252 told at its line of the project file"},
    };
    return mends;
}
// The mend the case waits for; nullptr when none.
inline const AwaitedMend* AwaitedMendOf(const std::string& kind, const LineCase& c) {
    for (const AwaitedMend& m : CasesAwaitingOtherMends())
        if (m.Covers(kind, c.change)) return &m;
    return nullptr;
}
// The waiting entries of the kind that found no case among the faults: mended, to be dropped.
inline std::vector<std::string> MendedEntries(const std::vector<AwaitedMend>& mends, const std::string& kind,
                                              const std::vector<std::pair<const AwaitedMend*, LineChange>>& found) {
    std::vector<std::string> mended;
    for (const AwaitedMend& m : mends)
        for (const LineChange change : m.changes) {
            if (!m.Covers(kind, change)) continue;
            bool any = false;
            for (const auto& [entry, c] : found) any = any || (entry == &m && c == change);
            if (!any) mended.push_back(kind + " " + ChangeName(change) + " (" + m.what + ")");
        }
    return mended;
}

inline SweepProject LoadSweepProject(const std::string& name, const std::filesystem::path& folder,
                                     const std::string& proFile) {
    SweepProject project{name, proFile, {}};
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.is_regular_file()) project.files[e.path().filename().string()] = ReadFileBytes(e.path());
    return project;
}

inline std::filesystem::path SweepSampleFolder() {
    return FixturesDir().parent_path().parent_path() / "samples" / "Town";
}

inline SweepProject TownProject() {
    return LoadSweepProject("Town", SweepSampleFolder(), "TOWN.PRO");
}
inline SweepProject EveryProject() {
    return LoadSweepProject("Every", FixturesDir() / "every", "EVERY.PRO");
}

// The file of the kind in the project ("" when it has none).
inline std::string SweepFileOfKind(const SweepProject& project, const std::string& kind) {
    for (const auto& [name, text] : project.files)
        if (SweepKindOf(name, project.proFile) == kind) return name;
    return "";
}

// A folder for the sweep's thousands of opens and saves: in memory where the system offers it
// (a save flushes every file to the disk it is on), else among the tests' own; removed with it.
class SweepFolder {
public:
    SweepFolder() {
        namespace fs = std::filesystem;
        std::error_code ec;
        if (fs::is_directory("/dev/shm", ec)) {
            std::string tmpl = "/dev/shm/pelmo-sweep-XXXXXX";
            if (mkdtemp(tmpl.data())) path_ = tmpl;
        }
        if (path_.empty()) path_ = MakeTempDir("sweep");
    }
    ~SweepFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    SweepFolder(const SweepFolder&) = delete;
    SweepFolder& operator=(const SweepFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Writes the project's files into the folder, emptied first; `changed` (a name) holds `text`.
inline void WriteSweepFolder(const std::filesystem::path& folder, const SweepProject& project,
                             const std::string& changed = "", const std::string& text = "") {
    namespace fs = std::filesystem;
    for (const auto& e : fs::directory_iterator(folder)) fs::remove_all(e.path());
    for (const auto& [name, bytes] : project.files)
        WriteFileBytes(folder / name, name == changed ? text : bytes);
}

// Every file of the folder by name.
inline std::map<std::string, std::string> SweepFolderFiles(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.is_regular_file()) files[e.path().filename().string()] = ReadFileBytes(e.path());
    return files;
}

}  // namespace pelmo::test
