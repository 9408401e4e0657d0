#include "shell/unfinished_run.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "files/file_paths.h"
#include "files/project_settings.h"
#include "files/section_io.h"
#include "model/app_objects.h"
#include "model/fixed_string.h"
#include "model/run_errors.h"
#include "platform/fs.h"
#include "platform/partial_file.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "Calculation running";

// The settings file the record goes in; "" for a project this program may not write.
std::string RecordPath() {
    if (AppObject().Status != 1 || ProjectLockedByOther || AppObject().Files().PROfile.empty()) return "";
    return ProjectSettingsPath();
}

std::vector<std::string> SplitNames(const std::string& text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('|', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// The file of the run's file named with that suffix, found as it is on disk; "" when there is
// no regular file of that name.
std::string RunFile(const std::string& folder, const std::string& name, const std::string& suffix) {
    const std::string path = FindFileNoCase(folder, name + suffix);
    return !path.empty() && IsRegularFile(path) ? path : std::string();
}

// The line (from 1) of the record's list of files in the settings file; 0 when not found.
int32_t FilesLine(const std::string& path) {
    std::vector<std::string> lines;
    ReadSectionLines(path, lines);
    bool inRecord = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = TrimBlanks(lines[i]);
        if (!line.empty() && line[0] == '[') {
            inRecord = EqualsNoCase(TrimBlanks(line.substr(1, line.find(']') - 1)), kSection);
        } else if (inRecord && EqualsNoCase(TrimBlanks(line.substr(0, line.find('='))), "Files")) {
            return int32_t(i + 1);
        }
    }
    return 0;
}

// What became of one file of the run: its lines of the message; false when the file set
// aside could not be put back.
bool MendFile(const std::string& folder, const std::string& name, std::string& lines) {
    bool mended = true;
    if (const std::string aside = RunFile(folder, name, kSetAsideSuffix); !aside.empty()) {
        const std::string own = aside.substr(0, aside.size() - std::string(kSetAsideSuffix).size());
        const std::string asideName = BareFileName(aside), ownName = BareFileName(own);
        std::error_code ec;
        if (!FindFileNoCase(folder, ownName).empty()) {
            lines += "\r\n   " + StrFilled(2444, {asideName, ownName});
        } else if (fs::rename(OsPath(aside), OsPath(own), ec); ec) {
            lines += "\r\n   " + StrFilled(2418, {ownName, ec.message(), asideName});
            mended = false;
        } else {
            lines += "\r\n   " + StrFilled(2443, {asideName, ownName});
        }
    }
    // Another user's file of that name is none this program's run left, nor one that holds
    // anything but what a run writes there.
    if (const std::string part = RunFile(folder, name, ".part");
        !part.empty() && OtherUsersFile(part).empty()) {
        const Removal removal = RemoveOwnFile(part, RunPartForm);
        if (removal == Removal::kRemoved) lines += "\r\n   " + StrFilled(2445, {BareFileName(part)});
        if (removal == Removal::kKept) lines += "\r\n   " + StrFilled(2430, {BareFileName(part)});
    }
    return mended;
}

}  // namespace

std::string NoteRunStarted(const std::vector<std::string>& names) {
    const std::string path = RecordPath();
    if (path.empty()) return "";
    std::string list;
    for (const std::string& name : names)
        if (!BareFileName(name).empty()) list += (list.empty() ? "" : "|") + BareFileName(name);
    profile::WriteString(path, kSection, "Session", ThisProcessSession());
    profile::WriteString(path, kSection, "Files", list);
    return path;
}

void NoteRunEnded(const std::string& recordPath) {
    if (!recordPath.empty() && IsRegularFile(recordPath)) profile::DeleteSection(recordPath, kSection);
}

void MendUnfinishedRun() {
    const std::string path = RecordPath();
    if (path.empty() || !IsRegularFile(path) || !profile::HasKey(path, kSection, "Files")) return;
    // A run of this user's in another window that still runs keeps its files as they are.
    if (SessionRunning(profile::GetString(path, kSection, "Session", ""))) return;
    const std::string folder = AppObject().Files().Path();
    std::string lines;
    bool mended = true;
    for (const std::string& name : SplitNames(profile::GetString(path, kSection, "Files", ""))) {
        // The record is a file of the folder: a name in it that the system would receive as
        // another name, or as a path, is told with its line and names nothing.
        if (const std::string why = StoredNameRefusal(name); !why.empty()) {
            lines += "\r\n   " + BareFileName(path) + ", " +
                     StrFilled(2660, {std::to_string(FilesLine(path)), ShownFileName(name), why});
        } else
            mended = MendFile(folder, BareFileName(name), lines) && mended;
    }
    // A file that could not be put back is looked for again at the next open.
    if (mended) profile::DeleteSection(path, kSection);
    if (lines.empty()) return;
    Ui().SetMousePointer(vbDefault);
    MsgBox(Str(2442) + lines, vbInformation, DisplayName());
}

}  // namespace pelmo
