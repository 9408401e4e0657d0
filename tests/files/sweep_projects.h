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

// The cases that wait for a reader's mend, by change, each entry with what it waits for and
// how many of its cases each sweep finds ("Town BAS": the sample's basic data): run and judged,
// listed ("[ AWAITED  ]" lines), not counted as failures. A sweep that finds more cases than
// listed (a new fault among them) or fewer (a mend: lower the count, drop the entry at 0) fails.
struct AwaitedMend {
    std::vector<std::pair<std::string, int>> sweeps;
    std::vector<LineChange> changes;
    const char* what;
    int Listed(const std::string& sweep) const {
        for (const auto& [name, count] : sweeps)
            if (name == sweep) return count;
        return -1;
    }
    bool Covers(const std::string& sweep, LineChange change) const {
        return Listed(sweep) >= 0 && std::find(changes.begin(), changes.end(), change) != changes.end();
    }
};
inline const std::vector<AwaitedMend>& CasesAwaitingOtherMends() {
    using C = LineChange;
    static const std::vector<AwaitedMend> mends = {
        {{{"Town BAS", 2}},
         {C::kTwice, C::kTwiceOtherValue},
         "a demand line of a junction of two given twice: told where the count runs over, not at the "
         "line given again"},
    };
    return mends;
}
// The mend the case waits for; nullptr when none.
inline const AwaitedMend* AwaitedMendOf(const std::vector<AwaitedMend>& mends, const std::string& sweep,
                                        const LineCase& c) {
    for (const AwaitedMend& m : mends)
        if (m.Covers(sweep, c.change)) return &m;
    return nullptr;
}
// The entries of the sweep whose cases found are not as many as listed.
inline std::vector<std::string> AwaitedMiscounts(const std::vector<AwaitedMend>& mends,
                                                 const std::string& sweep,
                                                 const std::vector<const AwaitedMend*>& found) {
    std::vector<std::string> wrong;
    for (const AwaitedMend& m : mends) {
        const int listed = m.Listed(sweep);
        if (listed < 0) continue;
        const int count = int(std::count(found.begin(), found.end(), &m));
        if (count > listed)
            wrong.push_back(std::to_string(count) + " cases wait for \"" + m.what + "\" where " +
                            std::to_string(listed) + " are listed: a new fault among them");
        else if (count < listed)
            wrong.push_back(std::to_string(count) + " cases wait for \"" + m.what + "\" where " +
                            std::to_string(listed) + " are listed: mended, lower the count (drop it at 0)");
    }
    return wrong;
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
