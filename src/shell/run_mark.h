#pragma once
// The mark of a calculation running in a project folder: the file QORSIM.RUN beside the
// project, held open and locked by the program that runs the calculation for as long as the
// run lasts, and naming the project, the user, the start and the program. The engine's files
// of a run (its settings, "$" and "$$", the results and hydraulics files and their ".part"
// files) are the folder's, so that a second run in the folder, from another window or another
// user, would write over them: it is refused while the mark is held. The lock goes with the
// program that held it, however it ends, so that a mark a killed run left behind is no longer
// live; where the file system keeps no such locks, the program named in the mark is looked for.
#include <optional>
#include <string>

namespace pelmo {

inline constexpr const char* kRunMarkFile = "QORSIM.RUN";
// The mark's own form: its holder's section first, or no bytes (a mark that could not say who
// held it).
bool MarksForm(const std::string& head);

// Who runs the live calculation of a folder.
struct RunMarkHolder {
    std::string project;  // the project file calculated (bare name)
    std::string user;     // the user who started it
    std::string started;  // local time, "yyyy-mm-dd hh:mm:ss"
    std::string session;  // the program running it: "host pid start" (platform/process.h)
};

// The calculation that runs in the folder, when one does (this program's own included).
std::optional<RunMarkHolder> LiveRunInFolder(const std::string& folder);
// The message that refuses a calculation in the folder while that one runs: which project,
// who, since when and which program.
std::string LiveRunText(const RunMarkHolder& run);

// This program's hold of a folder's mark.
class RunMark {
public:
    RunMark() = default;
    ~RunMark() { Release(); }
    RunMark(const RunMark&) = delete;
    RunMark& operator=(const RunMark&) = delete;

    // Takes the folder's mark for a run of the project; "" when taken (or held already), else
    // why not: the live run's LiveRunText, or a mark's name that is no regular file. A folder
    // where no file can be made gives "" and no hold: the run itself then fails to write.
    std::string Take(const std::string& folder, const std::string& project);
    bool Held() const { return fd_ >= 0; }
    // The mark goes: removed from the folder and let go. Nothing when none is held.
    void Release();

private:
    int fd_ = -1;
    std::string path_;
};

// The mark of this program's calculation: taken by the calculation settings' OK before it
// writes the engine's files, and held through the run.
RunMark& CalculationMark();
// Lets the calculation's mark go when the scope ends, however it ends.
struct CalculationMarkRelease {
    CalculationMarkRelease() = default;
    ~CalculationMarkRelease() { CalculationMark().Release(); }
    CalculationMarkRelease(const CalculationMarkRelease&) = delete;
    CalculationMarkRelease& operator=(const CalculationMarkRelease&) = delete;
};

}  // namespace pelmo
