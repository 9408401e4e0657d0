#include "shell/own_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#include <utility>

#include "files/file_paths.h"
#include "files/pro_file.h"
#include "files/project.h"
#include "files/project_settings.h"
#include "files/save_journal.h"
#include "files/section_io.h"
#include "files/xy_file.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/app_info.h"
#include "platform/fs.h"
#include "platform/partial_file.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/project_commands.h"
#include "shell/run_files.h"
#include "shell/run_mark.h"
#include "shell/unfinished_run.h"

namespace pelmo {

namespace fs = std::filesystem;

namespace {

using NamedFiles = std::vector<std::pair<std::string, std::string>>;

// "Basic data file" within a sentence.
std::string KindWhat(int32_t kind) {
    std::string caption = KindCaption(kind);
    if (!caption.empty() && caption[0] >= 'A' && caption[0] <= 'Z') caption[0] = char(caption[0] - 'A' + 'a');
    return caption;
}

void AddProjectFiles(NamedFiles& named) {
    const clsFiles& files = AppObject().Files();
    auto add = [&named](const std::string& stored, const std::string& what) {
        const std::string bare = BareFileName(stored);
        if (!bare.empty()) named.emplace_back(bare, what);
    };
    for (int32_t kind = 0; kind < kKindCount; ++kind) add(KindFileName(kind), KindWhat(kind));
    // With results open only some names are known: the project file names the others.
    std::vector<std::string> lines;
    const std::string pro = SectionFilePath(files.Path(), files.PROfile);
    if (!files.PROfile.empty() && IsRegularFile(pro) && ReadSectionLines(pro, lines)) {
        for (const std::string& name : ProFileNames(lines)) {
            int32_t kind = 0;
            while (kind < kKindPro && !EqualsNoCase("." + GetFileExtension(name), KindExtension(kind)))
                ++kind;
            add(name, kind < kKindPro ? KindWhat(kind) : Str(2282));
            if (kind == kKindXy) add(PxyFileName(name), Str(2277));
        }
    }
    if (!files.XYfile.empty()) add(PxyFileName(files.XYfile), Str(2277));
    if (files.PROfile.empty()) return;
    add(ProjectSettingsPath(), Str(2276));
    add(SaveJournalPath(files.PROfile), Str(2664));
    add(StripPath(files.PROfile, true) + ".log", Str(2674));
    if (!LogFileName.empty()) add(LogFileName, Str(2674));
}

// The calculation's files: what it names in memory, in its settings file and by its proposal
// for the project, each with the unfinished file a run writes and the file of before it keeps.
void AddRunFiles(NamedFiles& named) {
    const clsFiles& files = AppObject().Files();
    auto add = [&named](const std::string& stored, const std::string& what) {
        const std::string bare = BareFileName(stored);
        if (!bare.empty()) named.emplace_back(bare, what);
    };
    const EngineSettingsNames ini = EngineSettingsFileNames(JoinPath(files.Path(), kEngineSettingsFile));
    const std::string base = files.PROfile.empty() ? "" : EngineFileBaseName(StripPath(files.PROfile, true));
    for (const bool results : {true, false}) {
        const std::string proposed = base.empty() ? "" : base + (results ? ".OUT" : ".HBI");
        for (const std::string& name :
             {results ? files.OUTfile : files.HBIfile, results ? ini.results : ini.hydraulics, proposed}) {
            if (BareFileName(name).empty()) continue;
            add(name, Str(results ? 2271 : 2272));
            add(name + ".part", Str(results ? 2670 : 2671));
            add(name + kSetAsideSuffix, Str(results ? 2672 : 2673));
        }
    }
    add(files.RPTfile.empty() ? std::string("$") : files.RPTfile, Str(2273));
    add("$", Str(2273));
    add("$$", Str(2274));
    add(kEngineSettingsFile, Str(2275));
    add(kRunMarkFile, Str(2667));
    add(kOwnFilesRecord, Str(2433));
    add(kTempProjectFile, Str(2668));
    add(ExpandedControlFileName(kTempProjectFile), Str(2669));
    if (!files.STFfile.empty()) add(ExpandedControlFileName(BareFileName(files.STFfile)), Str(2669));
}

// What the bare name is among the project's files: "" for none.
std::string WhatIs(const std::string& bare, const NamedFiles& named) {
    for (const auto& [file, what] : named)
        if (EqualsNoCase(file, bare)) return what;
    if (IsSaveBackupName(bare)) return Str(2665);
    const std::string project = StripPath(AppObject().Files().PROfile, true);
    if (!project.empty())
        for (const SaveFileTag tag :
             {SaveFileTag::kTemp, SaveFileTag::kOld, SaveFileTag::kOldBackup, SaveFileTag::kCopy})
            if (IsSaveFileName(UCase(bare), UCase(project), tag)) return Str(2666);
    return "";
}

bool SameFolder(const std::string& a, const std::string& b) {
    std::error_code ec;
    const bool same = fs::equivalent(OsPath(a.empty() ? "." : a), OsPath(b.empty() ? "." : b), ec);
    return !ec && same;
}

// Where a chain of symbolic links that starts at path ends, also where it leads to no file;
// "" for a path that is no link (or a chain that does not end).
std::string LinkEnd(const std::string& path) {
    std::string at = OsPath(path);
    bool followed = false;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return followed ? FromOsPath(at) : "";
        std::error_code ec;
        const fs::path target = fs::read_symlink(at, ec);
        if (ec) return "";
        at = target.is_absolute() ? target.string() : (fs::path(at).parent_path() / target).string();
        followed = true;
    }
    return "";
}

// The name the folder holds the file by (found without regard to case); the name itself when
// the folder holds none.
std::string OnDiskName(const std::string& folder, const std::string& bare) {
    const std::string found = FindFileNoCase(folder, bare);
    return found.empty() ? bare : BareFileName(found);
}

}  // namespace

OwnFile OwnFileAt(const std::string& path) {
    if (AppObject().Status == 0 || BareFileName(path).empty()) return {};
    const std::string folder = AppObject().Files().Path();
    NamedFiles named;
    AddProjectFiles(named);
    AddRunFiles(named);
    const std::string typed = BareFileName(path);
    auto shown = [&typed](const std::string& own) {
        return EqualsNoCase(typed, own) ? own : typed + " (" + own + ")";
    };
    // By its name in the folder, or by the name a link leads to.
    for (const std::string& candidate : {path, LinkEnd(path)}) {
        const std::string bare = BareFileName(candidate);
        if (bare.empty() || !SameFolder(GetFolder(candidate, true), folder)) continue;
        if (const std::string what = WhatIs(bare, named); !what.empty())
            return {shown(OnDiskName(folder, bare)), what};
    }
    // Another name of a file of the project's (a hard link, a link through a folder).
    struct stat target;
    if (::stat(OsPath(path).c_str(), &target) != 0) return {};
    for (const std::string& entry : FolderEntries(folder)) {
        const std::string what = WhatIs(entry, named);
        if (what.empty()) continue;
        struct stat st;
        if (::stat(OsPath(JoinPath(folder, entry)).c_str(), &st) == 0 && st.st_dev == target.st_dev &&
            st.st_ino == target.st_ino)
            return {shown(entry), what};
    }
    return {};
}

bool ConfirmNamedFiles(const std::vector<std::string>& paths, int32_t refusalId, bool askToReplace) {
    for (const std::string& path : paths) {
        if (const OwnFile own = OwnFileAt(path); !own.name.empty()) {
            MsgBox(StrFilled(refusalId, {own.name, own.what}), vbExclamation, AppObject().Name);
            return false;
        }
        // The backup is made beside the name, or beside the file a link leads to.
        for (const std::string& written : {path, LinkEnd(path)}) {
            if (written.empty() || !FileExists(written)) continue;
            const std::string backup = BackupFilePath(written);
            if (const OwnFile own = OwnFileAt(backup); !own.name.empty()) {
                MsgBox(StrFilled(2676, {BareFileName(path), own.name, own.what}), vbExclamation,
                       AppObject().Name);
                return false;
            }
        }
    }
    // One question, of the first file there: the files that go with it follow it.
    for (const std::string& path : paths) {
        if (!askToReplace || !FileExists(path)) continue;
        return MsgBox(StrFilled(2284, {BareFileName(path), BareFileName(BackupFilePath(path))}),
                      vbYesNo | vbExclamation | vbDefaultButton2, AppObject().Name) == vbYes;
    }
    return true;
}

bool SaveNamedFiles(const std::vector<NamedFileWrite>& writes) {
    std::vector<SectionFileWrite> files;
    for (const NamedFileWrite& w : writes) {
        SectionFileWrite f;
        f.folder = GetFolder(w.path, true);
        if (f.folder.empty()) f.folder = w.path.rfind('/', 0) == 0 ? "/" : ".";
        f.fileName = BareFileName(w.path);
        f.tempName = BareFileName(PartialFilePath(w.path));
        f.backupName = BareFileName(BackupFilePath(w.path));
        f.contents = w.bytes;
        files.push_back(std::move(f));
    }
    return SaveSectionFiles(files);
}

void InstallKeptFilesTeller() {
    KeptFilesTeller() = [](const std::vector<KeptFile>& kept) {
        std::string lines;
        for (const KeptFile& file : kept)
            lines += "\r\n   " + StrFilled(2577, {file.path, BareFileName(file.keptAs)});
        Ui().SetMousePointer(vbDefault);
        MsgBox(StrFilled(2576, {kProductName}) + lines, vbInformation, AppObject().Name);
    };
}

}  // namespace pelmo
