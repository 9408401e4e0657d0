// The opening of a results file as the current results: the look before File > Open closes
// what is open, the open with its messages, and the reading of its map files.
#include <optional>

#include "calc/results_file.h"
#include "calc/results_stream.h"
#include "files/file_paths.h"
#include "files/project.h"
#include "files/xy_file.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/end_guard.h"
#include "platform/fs.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/main_logic.h"
#include "shell/project_commands.h"
#include "shell/shell_state.h"
#include "shell/startup.h"

namespace pelmo {

std::string InvalidResultsText(const std::string& fileName, const std::string& fault) {
    return Str(1419) + "\r\n" + fileName + (fault.empty() ? std::string() : ": " + fault) + ".";
}

int32_t ReadSimulationFiles(const std::string& outFile) {
    const std::string folder = AppObject().Files().Path();
    ResultsContents contents;
    const int32_t r = ReadResultsContents(SectionFilePath(folder, outFile), folder, contents);
    if (r != kResultsRead) return r;
    StoreResultsContents(contents);
    SetProgressValue(100, 100);
    return kResultsRead;
}

std::function<void()>& ResultsOpenedHook() {
    static std::function<void()> hook;
    return hook;
}

namespace {

// A line of the message about a file the results name whose link leads out of the folder.
std::string OutsideLine(const std::string& name, const std::string& leadsTo) {
    return "\r\n   " + name + " -> " + leadsTo;
}

// What CheckResultsBeforeOpen read, for the open that follows it.
struct PendingResults {
    std::string path;
    FileStamp stamp;
    ResultsContents contents;
};
std::optional<PendingResults>& Pending() {
    static std::optional<PendingResults> pending;
    return pending;
}

// The message of a file that does not open ("" when it opens), by the reading's outcome:
// each names the file and why. `folder` is where the coordinates file was looked for.
std::string ResultsRefusal(int32_t outcome, const std::string& fileName, const ResultsContents& contents,
                           bool coordinatesKnown, const std::string& folder) {
    const std::string why = "\r\n" + fileName + ": " + contents.fault + ".";
    switch (outcome) {
        case kResultsRead:
            // Without its map the results are not opened: nothing of them reaches the model.
            if (!contents.xyFile.empty() || coordinatesKnown) return "";
            if (!contents.xyOutside.empty())
                return Str(1536) + "\r\n" + Str(2794) + OutsideLine(contents.xyNamed, contents.xyOutside);
            return Str(1536) + "\r\n" +
                   (contents.xyNamed.empty()
                        ? StrFilled(2572, {fileName})
                        : StrFilled(2571, {fileName, contents.xyNamed, FolderShown(folder)}));
        case kResultsIncompatible:
            return Str(1421) + why;
        case kResultsOlder:
            return Str(1251) + " \r\n" + Str(1252) + " \r\n\r\n" + Str(1424) + " \r\n" + Str(1254) + "\r\n" +
                   why;
        default:
            return InvalidResultsText(fileName, contents.fault);
    }
}

}  // namespace

bool CheckResultsBeforeOpen(const std::string& path) {
    Pending().reset();
    PendingResults pending{path, StampOf(path), {}};
    const std::string folder = GetFolder(path, false);
    const int32_t outcome = ReadResultsContents(path, folder, pending.contents);
    const std::string refusal = ResultsRefusal(outcome, BareFileName(path), pending.contents, false, folder);
    if (!refusal.empty()) {
        SetProgressVisible(false, "");
        Ui().SetMousePointer(vbDefault);
        MsgBox(refusal, vbExclamation, AppObject().Name);
        return false;
    }
    Pending() = std::move(pending);
    return true;
}

void OpenResults(bool addToRecent) {
    struct Ending {
        ~Ending() {
            AtEnd([] {
                if (ResultsOpenedHook()) ResultsOpenedHook()();
            });
        }
    } ending;
    clsPelmo& app = AppObject();
    auto enable = [](bool on) {
        if (ProjectDialogs().enableMainWindow) ProjectDialogs().enableMainWindow(on);
    };
    auto fail = [&](const std::string& message) {
        SetProgressVisible(false, "");
        Ui().SetMousePointer(vbDefault);
        if (!message.empty()) MsgBox(message, vbExclamation, app.Name);
        enable(true);
        ClearProjectTitle();
        app.Status = 0;
    };
    enable(false);
    try {
        const std::string folder = app.Files().Path();
        const std::string path = SectionFilePath(folder, app.Files().OUTfile);
        ResultsContents contents;
        int32_t outcome = kResultsRead;
        // The file looked at just before, unchanged since, is not read again.
        std::optional<PendingResults> pending = std::move(Pending());
        Pending().reset();
        if (pending && pending->path == path && pending->stamp == StampOf(path) && pending->stamp.exists)
            contents = std::move(pending->contents);
        else
            outcome = ReadResultsContents(path, folder, contents);
        const std::string refusal =
            ResultsRefusal(outcome, app.Files().OUTfile, contents, !app.Files().XYfile.empty(), folder);
        if (!refusal.empty()) return fail(refusal);
        StoreResultsContents(contents);
        SetProgressValue(100, 100);
        app.Status = 2;
        const clsFiles& files = app.Files();
        if (!files.PROfile.empty() && !files.XYfile.empty() && !files.OUTfile.empty()) {
            if (Hooks().setMainCaption) Hooks().setMainCaption();
            ProjectModified = false;
            if (addToRecent) UpdateRecentProjects();
            ResetLegendLimits = true;
            app.Runflag = true;
            LoadMapFiles();
        }
        SetProgressVisible(false, "");
        SetStatusText(Str(1440), 0);
        enable(true);
    } catch (const std::exception& e) {
        fail(e.what());
    }
}

void LoadMapFiles() {
    Ui().SetMousePointer(vbHourglass);
    clsFiles& files = AppObject().Files();
    std::string told;
    // True for a file named whose link leads out of the folder: told, and not to be read.
    auto outside = [&files, &told](const std::string& name) {
        if (name.empty()) return false;
        const std::string there = LeadsOutsideFolder(SectionFilePath(files.Path(), name));
        if (there.empty()) return false;
        told += OutsideLine(name, there);
        return true;
    };
    const bool coordinates = !outside(files.XYfile);
    const bool polylines = files.XYfile.empty() || !outside(PxyFileName(files.XYfile));
    if (outside(files.CONfile)) files.CONfile.clear();
    if (outside(files.PHFfile)) {
        files.PHFfile.clear();
        PhfFileLoaded = false;
    }
    if (!told.empty()) {
        Ui().SetMousePointer(vbDefault);
        MsgBox(Str(2794) + told, vbExclamation, AppObject().Name);
        Ui().SetMousePointer(vbHourglass);
    }
    if (coordinates) OpenCoordinates(polylines);
    OpenConFile();
    SetStatusText(Str(1440), 0);
    Ui().SetMousePointer(vbDefault);
}

}  // namespace pelmo
