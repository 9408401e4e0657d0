// The project dialog's Open: the names as the dialog first shows them, the check of a changed
// name, and the reading of the chosen files, with a new project file written and the named
// section files the folder lacks created empty.
#include <array>
#include <utility>
#include <vector>

#include "files/file_paths.h"
#include "files/pro_file.h"
#include "files/project.h"
#include "files/read_back.h"
#include "files/section_io.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/run_errors.h"
#include "platform/app_info.h"
#include "platform/fs.h"
#include "platform/partial_file.h"
#include "platform/shown_text.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/project_commands.h"
#include "shell/project_commands_parts.h"
#include "shell/shell_state.h"

namespace pelmo {

using namespace project_commands;

ProjectDialogEntries EntriesOfNamedProject() {
    ProjectDialogEntries entries;
    for (int32_t k = 0; k < kKindCount; ++k) entries.box[size_t(k)] = BoxName(KindFileName(k));
    entries.comment = CleanString(ProjectTitle.str(), false);
    return entries;
}
int32_t FirstChangedName(const ProjectDialogEntries& entries,
                         const std::array<std::string, kKindCount>& initialNames) {
    if (entries.openMode > 0) return -1;
    for (int32_t k = 0; k < kKindCount; ++k)
        if (!EqualsNoCase(entries.box[size_t(k)], BoxName(initialNames[size_t(k)]))) return k;
    return -1;
}

int32_t ChosenNamesRefusal(const ProjectDialogEntries& entries, std::string& message) {
    for (int32_t k = 0; k < kKindCount; ++k) {
        const std::string name = TrimBlanks(entries.box[size_t(k)]);
        if (name.empty()) continue;
        if (message = NameBoxRefusal(k, name); !message.empty()) return k;
    }
    if (entries.openMode == 0) return -1;
    // A project of its own needs its name, its basic data and its coordinates.
    for (const auto& [kind, id] : {std::pair{kKindBas, 1535}, {kKindXy, 1536}, {kKindPro, 1538}})
        if (TrimBlanks(entries.box[size_t(kind)]).empty()) {
            message = Str(id);
            return kind;
        }
    // The project file is written and the section files the folder lacks are made empty: a
    // name the disk cannot make is refused before anything is written, with the reason.
    const std::string folder = AppObject().Files().Path();
    for (int32_t k = 0; k < kKindCount; ++k) {
        const std::string name = TrimBlanks(entries.box[size_t(k)]);
        if (name.empty()) continue;
        if (message = NewFileNameRefusal(k, folder, name); !message.empty()) return k;
    }
    return -1;
}

namespace {

void StopChosenOpen(const std::string& message) {
    Ui().SetMousePointer(vbDefault);
    MsgBox(message, vbExclamation, AppObject().Name);
    AppObject().Status = 0;
}

// The kinds in the order of the project file's lines.
constexpr int32_t kProFileKinds[] = {kKindBas, kKindPat, kKindStf, kKindWqi,
                                     kKindBrk, kKindXy,  kKindPhf, kKindCon};

// The section file kind of each name box (kKindBas .. kKindCon).
constexpr SectionKind kSectionKinds[kKindPro] = {SectionKind::kBas, SectionKind::kPat, SectionKind::kStf,
                                                 SectionKind::kWqi, SectionKind::kBrk, SectionKind::kPhf,
                                                 SectionKind::kXy,  SectionKind::kCon};

// The project file of a project of the dialog's own (clsFiles.PROfile), written in the plain
// layout once it reads back as the names and the description it is written from, as a save's
// project file does; false (told) when it does not or cannot be written.
bool WriteChosenProjectFile(const ProjectDialogEntries& entries) {
    clsFiles& files = AppObject().Files();
    std::string text = "; " + entries.comment + "\r\n";
    std::vector<ReadBackFile> readBack;
    const clsFiles before = files;
    const Fixed80 title = ProjectTitle;
    for (int32_t k : kProFileKinds) {
        const std::string box = TrimBlanks(entries.box[size_t(k)]);
        const std::string name = box.empty() ? std::string() : box + KindExtension(k);
        text += name + "\r\n";
        KindFileName(k) = name;
        // A file the open creates, or tells missing, is there for the project file's reader.
        if (!name.empty() && !SectionFileExists(files.Path(), name))
            readBack.push_back({false, kSectionKinds[k], name, "", false});
    }
    readBack.insert(readBack.begin(), {true, SectionKind::kBas, files.PROfile, text, true});
    ProjectTitle = entries.comment;
    const std::string refusal = ReadBackRefusal(files.Path(), readBack);
    const std::string pro = files.PROfile;
    files = before;
    files.PROfile = pro;
    ProjectTitle = title;
    if (!refusal.empty()) {
        StopChosenOpen(refusal);
        return false;
    }
    const std::string proPath = SectionFilePath(files.Path(), files.PROfile);
    // A project file of that name there already is kept first as a save keeps it
    // (TOWN.PRO.BAK); each file is replaced as one step, so that a write cut short leaves the
    // previous project file whole under one of its names.
    if (FileExists(proPath)) {
        std::string previous;
        if (!ReadFileContents(proPath, previous)) {
            ShowErrorMessage(75, vbExclamation, proPath);
            return false;
        }
        const std::string backup = SectionFilePath(files.Path(), ProBackupName(BareFileName(proPath)));
        if (!previous.empty() && previous != text) {
            // A file of that name that no save of the program's left is the user's: kept.
            const KeptFilesTold told;
            if (!KeepUsersFileAt(backup) || !ReplaceFileContents(backup, previous)) {
                ShowErrorMessage(75, vbExclamation, backup);
                return false;
            }
            NoteOwnFile(backup);
        }
    }
    if (!ReplaceFileContents(proPath, text)) {
        ShowErrorMessage(75, vbExclamation, proPath);
        return false;
    }
    return true;
}

bool CreateEmptyFile(const std::string& name) {
    const clsFiles& files = AppObject().Files();
    if (SectionFileExists(files.Path(), name)) return false;
    const std::string path = SectionFilePath(files.Path(), name);
    if (path.empty()) return false;
    return ReplaceFileContents(path, "");
}

}  // namespace

void OpenChosenFiles(const ProjectDialogEntries& entries) {
    clsPelmo& app = AppObject();
    clsFiles& files = app.Files();
    auto box = [&](int32_t kind) { return TrimBlanks(entries.box[size_t(kind)]); };
    // Names come from the boxes; one the dialog would have refused is refused here too.
    if (std::string why; ChosenNamesRefusal(entries, why) >= 0) return StopChosenOpen(why);
    if (entries.openMode > 0) {
        PhfFileLoaded = false;
        const std::string newPro = box(kKindPro) + ".PRO";
        if (!EqualsNoCase(newPro, files.PROfile) && SectionFileExists(files.Path(), newPro)) {
            // An existing project of that name may be another user's: it is not replaced then.
            const std::string before = files.PROfile;
            const bool readOnlyBefore = ProjectLockedByOther;
            files.PROfile = newPro;
            bool held = false, unreadable = false;
            try {
                held = ReadProjectLock();
            } catch (const std::exception& e) {
                ShowErrorMessage(ErrorNumberOf(e), vbExclamation, "", e.what());
                unreadable = true;
            }
            ProjectLockedByOther = readOnlyBefore;
            if (held || unreadable) {
                if (held) MsgBox(HeldByOtherText(newPro), vbExclamation, kProductName);
                files.PROfile = before;
                ProjectIniFile = ProjectIniPath();
                app.Status = 0;
                return;
            }
        }
        SetStatusText(Str(1537), 0);
        files.PROfile = newPro;
        if (!WriteChosenProjectFile(entries)) {
            app.Status = 0;
            return;
        }
        // The project file is the dialog's now, in its plain layout.
        ForgetProFileLayout();
        SetStatusText(Str(1440), 0);
    }
    auto nameOf = [&](int32_t kind) {
        return box(kind).empty() ? std::string() : box(kind) + KindExtension(kind);
    };
    // A box that still names the file the project file names keeps that name as it is written
    // there ("town.bas", not the box's "town" and the kind's ".BAS"): the project file is
    // written back with it and gives it back.
    std::array<std::string, kKindPro> named;
    for (int32_t k = 0; k < kKindPro; ++k) {
        named[size_t(k)] = KindFileName(k);
        if (!EqualsNoCase(nameOf(k), named[size_t(k)])) KindFileName(k) = nameOf(k);
    }
    // A section file the dialog names but the folder lacks is created empty and read; one the
    // project file named and the folder lacks (told as it was read) is not made unasked.
    bool libraryCreated = false;
    for (int32_t k : {kKindCon, kKindPat, kKindStf, kKindWqi, kKindBrk, kKindPhf}) {
        if (KindFileName(k).empty() || EqualsNoCase(KindFileName(k), named[size_t(k)])) continue;
        bool created = CreateEmptyFile(KindFileName(k));
        if (k == kKindPhf) libraryCreated = created;
    }
    OpenProject();
    if (app.Status == 1 && libraryCreated) PhfFileLoaded = true;
}

}  // namespace pelmo
