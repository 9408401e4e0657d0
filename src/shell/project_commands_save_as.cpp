// The save-as dialog's work: the names it shows, the boxes it refuses, the names that follow
// a new project name, and the save under the new names, refused where another user or
// window holds a project whose files it would replace.
#include <algorithm>
#include <iterator>

#include "files/file_paths.h"
#include "files/pro_file.h"
#include "files/project.h"
#include "files/xy_file.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/run_errors.h"
#include "platform/app_info.h"
#include "platform/fs.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/project_commands.h"
#include "shell/project_commands_parts.h"
#include "shell/shell_state.h"

namespace pelmo {

using namespace project_commands;

namespace {

struct SaveAsKind {
    int32_t kind;
    int32_t message;  // first line of the refusal (0: none for the kind)
    bool second;      // the message has the second line
};
// The check order of the dialog.
constexpr SaveAsKind kSaveAsChecks[] = {
    {kKindPro, 1560, false}, {kKindBas, 1535, false}, {kKindPat, 1562, true},
    {kKindStf, 1564, true},  {kKindWqi, 1565, true},  {kKindBrk, 1566, true},
    {kKindXy, 1536, false},  {kKindPhf, 1568, true},  {kKindCon, 1569, true}};

bool EmptyRefused(int32_t kind) {
    switch (kind) {
        case kKindPro:
        case kKindBas:
        case kKindXy:
            return true;
        case kKindCon:
            return ConFileLoaded;
        default:
            return !KindFileName(kind).empty();
    }
}

}  // namespace

SaveAsEntries CurrentSaveAsEntries() {
    SaveAsEntries e;
    e.folder = GetFolder(AppObject().Files().Path(), false);
    for (int32_t k = 0; k < kKindCount; ++k) e.box[size_t(k)] = BoxName(KindFileName(k));
    e.comment = CleanString(ProjectTitle.str(), false);
    return e;
}

bool SaveAsBoxVisible(int32_t kind) {
    switch (kind) {
        case kKindPat:
            return PatFileLoaded;
        case kKindStf:
            return ControlsLoaded;
        case kKindWqi:
            return WqiFileLoaded;
        case kKindBrk:
            return BrkFileLoaded;
        case kKindPhf:
            return PhfFileLoaded;
        case kKindCon:
            return ConFileLoaded;
        default:
            return true;
    }
}

int32_t SaveAsRefusal(const SaveAsEntries& entries, std::string& message) {
    for (const SaveAsKind& c : kSaveAsChecks) {
        const std::string& text = entries.box[size_t(c.kind)];
        if (text.empty()) {
            if (!EmptyRefused(c.kind)) continue;
            message = Str(c.message) + (c.second ? "\r\n" + Str(1563) : std::string());
            return c.kind;
        }
        // A name that could leave the target folder, or that the project file would not give back.
        if (message = NameBoxRefusal(c.kind, TrimBlanks(text)); !message.empty()) return c.kind;
    }
    // A name the disk cannot make is refused before anything is written, as the project
    // dialog refuses it.
    for (const SaveAsKind& c : kSaveAsChecks) {
        const std::string name = TrimBlanks(entries.box[size_t(c.kind)]);
        if (name.empty() || !SaveAsBoxVisible(c.kind)) continue;
        if (message = NewFileNameRefusal(c.kind, entries.folder, name); !message.empty()) return c.kind;
    }
    return -1;
}

void RenameWithProject(SaveAsEntries& entries) {
    const std::string old = StripPath(AppObject().Files().PROfile, true);
    const std::string& now = entries.box[kKindPro];
    if (now.empty() || now == old) return;
    // The names as the boxes show them: a name the user typed over is not the old one, and
    // with no box left holding the old name there is nothing to ask.
    constexpr int32_t kinds[] = {kKindBas, kKindPat, kKindStf, kKindWqi,
                                 kKindBrk, kKindXy,  kKindPhf, kKindCon};
    auto holdsOld = [&](int32_t k) {
        return !KindFileName(k).empty() && EqualsNoCase(TrimBlanks(entries.box[size_t(k)]), old);
    };
    if (std::none_of(std::begin(kinds), std::end(kinds), holdsOld)) return;
    if (MsgBox(Str(1980), vbYesNo + vbQuestion, Str(1981)) != vbYes) return;
    for (int32_t k : kinds)
        if (holdsOld(k)) entries.box[size_t(k)] = now;
}

SaveAsResult SaveProjectAs(const SaveAsEntries& entries, int32_t* refusedKind) {
    clsPelmo& app = AppObject();
    clsFiles& files = app.Files();
    const clsFiles before = files;
    const Fixed80 titleBefore = ProjectTitle;
    const std::string iniBefore = ProjectIniFile;
    const std::string lockUserBefore = LockUserName;
    auto restore = [&] {
        files = before;
        ProjectTitle = titleBefore;
        ProjectIniFile = iniBefore;
        LockUserName = lockUserBefore;
        ProjectLockedByOther = false;
        // The lock of the project the user kept.
        if (LockFilesSetting == 1) LockProjectFiles(true);
    };
    // Another user's project is not this user's to write, under any name: its section files
    // would be written too.
    if (!ProjectWritable()) {
        if (ProjectLockedByOther) MsgBox(HeldByOtherText(files.PROfile), vbExclamation, kProductName);
        return SaveAsResult::kRefused;
    }
    LockProjectFiles(false);
    std::string message;
    const int32_t refused = SaveAsRefusal(entries, message);
    if (refused >= 0) {
        MsgBox(message, vbExclamation, app.Name);
        if (refusedKind) *refusedKind = refused;
        restore();
        return SaveAsResult::kRefused;
    }
    files.SetPath(entries.folder);
    files.PROfile = TrimBlanks(entries.box[kKindPro]) + ".PRO";
    ProjectTitle = CleanString(entries.comment, false);
    for (int32_t k = 0; k < kKindPro; ++k) {
        const std::string text = TrimBlanks(entries.box[size_t(k)]);
        if (!text.empty()) KindFileName(k) = text + KindExtension(k);
    }
    // The files this save would replace, and every project of the folder that has one of
    // them: none may be held by another user or another window.
    std::vector<std::string> replaced;
    auto note = [&](const std::string& name) {
        if (!name.empty() && SectionFileExists(files.Path(), name))
            replaced.push_back(StripPath(SectionFilePath(files.Path(), name), false));
    };
    if (ProFileLoaded) note(files.PROfile);
    for (int32_t k : {kKindBas, kKindPat, kKindStf, kKindWqi, kKindBrk, kKindCon, kKindPhf, kKindXy})
        note(KindFileName(k));
    if (!files.XYfile.empty()) note(PxyFileName(files.XYfile));
    auto replaces = [&](const std::string& name) {
        return std::any_of(replaced.begin(), replaced.end(),
                           [&](const std::string& r) { return EqualsNoCase(r, name); });
    };
    const std::string ownPro = SectionFilePath(before.Path(), before.PROfile);
    for (const FolderProject& project : ProjectsInFolder(files.Path())) {
        const std::string proPath = JoinPath(files.Path(), project.proName);
        if (EqualsNoCase(proPath, ownPro)) continue;
        bool uses = replaces(project.proName) || EqualsNoCase(project.proName, files.PROfile);
        for (const std::string& name : project.names) {
            uses = uses || replaces(name);
            if (EqualsNoCase(GetFileExtension(name), "XY")) uses = uses || replaces(PxyFileName(name));
        }
        if (!uses) continue;
        ProjectLock lock;
        try {
            lock = LockOf(JoinPath(files.Path(), StripPath(project.proName, true) + ".ini"));
            if (!lock.held) continue;
            LockUserName = lock.user;
            LockHeldInOtherWindow = lock.otherWindow;
            LockLeftBehind = lock.leftBehind;
            MsgBox(HeldByOtherText(project.proName), vbExclamation, kProductName);
            LockHeldInOtherWindow = LockLeftBehind = false;
        } catch (const std::exception& e) {
            // A lock that cannot be read may be held.
            ShowErrorMessage(ErrorNumberOf(e), vbExclamation, "", e.what());
        }
        restore();
        return SaveAsResult::kRefused;
    }
    if (!replaced.empty()) {
        std::string existing;
        for (const std::string& name : replaced)
            existing += Str(1573) + " " + name + " " + Str(1574) + " \r\n";
        Ui().SetMousePointer(vbDefault);
        if (MsgBox(existing + "\r\n" + Str(1676), vbYesNo + vbExclamation, app.Name) != vbYes) {
            restore();
            return SaveAsResult::kDeclined;
        }
    }
    ProjectIniFile = ProjectIniPath();
    if (!SaveProject()) {
        // Nothing was written under the new names.
        restore();
        return SaveAsResult::kFailed;
    }
    if (LockFilesSetting == 1) LockProjectFiles(true);
    return SaveAsResult::kSaved;
}

}  // namespace pelmo
