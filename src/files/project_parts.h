// The project's files as the open and the save of project.cpp and project_save.cpp share
// them: each kind's names, temporaries and writer, and the state of its files since the open.
#pragma once

#include <array>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "files/bas_file.h"
#include "files/brk_file.h"
#include "files/con_file.h"
#include "files/kept_comments.h"
#include "files/pat_file.h"
#include "files/phf_file.h"
#include "files/project.h"
#include "files/section_io.h"
#include "files/stf_file.h"
#include "files/wqi_file.h"
#include "files/xy_file.h"
#include "model/app_objects.h"
#include "platform/fs.h"

namespace pelmo::project_parts {

template <class F, class... A>
void Call(const std::function<F>& hook, A&&... args) {
    if (hook) hook(std::forward<A>(args)...);
}

// What the save must know of the files as they were read.
struct KindFiles {
    SectionKind kind;
    std::string clsFiles::*name;  // nullptr: the PXY file, named after the coordinates file
    const char* temp;
    const char* backup;
    bool (*write)();  // the kind's writer (the PXY file's is the coordinates writer)
};
inline constexpr KindFiles kKinds[] = {
    {SectionKind::kBas, &clsFiles::BASfile, "~TMP.BAS", "BAS.BAK", [] { return WriteBasFile("~TMP.BAS"); }},
    {SectionKind::kXy, &clsFiles::XYfile, "~TMP.XY", "XY.BAK", [] { return WriteXYFile("~TMP.XY"); }},
    {SectionKind::kPxy, nullptr, "~TMP.PXY", "PXY.BAK", nullptr},
    {SectionKind::kPat, &clsFiles::PATfile, "~TMP.PAT", "PAT.BAK", [] { return WritePatFile("~TMP.PAT"); }},
    {SectionKind::kStf, &clsFiles::STFfile, "~TMP.STF", "STF.BAK",
     [] { return WriteStfFile("~TMP.STF", false); }},
    {SectionKind::kWqi, &clsFiles::WQIfile, "~TMP.WQI", "WQI.BAK", [] { return WriteWqiFile("~TMP.WQI"); }},
    {SectionKind::kBrk, &clsFiles::BRKfile, "~TMP.BRK", "BRK.BAK",
     [] { return Hooks().writeBrkFile ? Hooks().writeBrkFile("~TMP.BRK") : WriteBrkFile("~TMP.BRK"); }},
    {SectionKind::kPhf, &clsFiles::PHFfile, "~TMP.PHF", "PHF.BAK", [] { return WritePhfFile("~TMP.PHF"); }},
    {SectionKind::kCon, &clsFiles::CONfile, "~TMP.CON", "CONTOUR.BAK",
     [] { return WriteConFile("~TMP.CON"); }},
};
constexpr std::size_t kKindCount = std::size(kKinds);

const KindFiles& KindOf(SectionKind kind);
// The stored name of the kind's file in the project now named ("" when it has none).
std::string KindFileName(SectionKind kind);

// A section file that could not be read whole when the project was opened: its data in
// memory is not the file's, so a save never writes it from memory without asking. The path
// is where the file was read, so that a save under other names can copy it as it stands;
// openText is what the writer made of the data right after the open, so that a save can
// tell whether that data changed since.
struct UnreadFile {
    bool failed = false;
    bool missing = false;  // the project file names it, the folder lacks it
    // Read with problems the user let pass (the network's files), said as what a save would
    // change in it; the backups keep the files as opened once it is replaced. "" for a file
    // not read at all.
    std::string why;
    std::string path;
    bool haveOpenText = false;
    std::string openText;
};
struct ProjectFileState {
    std::array<UnreadFile, kKindCount> unread;
    // The network's files as they were read.
    std::vector<std::string> networkPaths;
    // After a save replaced files read in part, the backups in that folder hold the files as
    // opened and stay.
    bool keepBackups = false;
    std::string keepBackupsFolder;
    bool keptTold = false;
    // Each project file as it was when read or last written, by path.
    std::map<std::string, FileStamp> stamps;
    // Each kind's comment lines its writer does not write, put back by every save.
    std::array<KeptComments, kKindCount> comments;
};

ProjectFileState& State();
UnreadFile& Unread(SectionKind kind);
// One name is one file, also when it is a link that leads nowhere.
bool SameFile(const std::string& a, const std::string& b);
// The kind of a file the kind's writer writes (the coordinates writer writes the PXY file too).
SectionKind WrittenKind(SectionKind kind, const std::string& fileName);
// Notes each project file as it is now (read, or just written); `opened` at the open.
void NoteFilesAsRead(bool opened);
// What the kind's writer would write now, collected without writing; false after a failure
// it reported, or a failure it threw (reported here). `bare`: as the writer writes it, without
// the file's comment lines, and a failure untold. `placed` gets, for each write, where the
// kept comments stand in it; `progress` hears before the writer and the comments' step.
bool CollectKind(SectionKind kind, std::vector<SectionFileWrite>& writes, bool bare = false,
                 std::vector<PlacedComments>* placed = nullptr, const std::function<void()>& progress = {});
// A line of the messages about files whose links lead out of the project folder: the file's
// name and where it leads; "" for a file that stays within.
std::string OutsideLinkLine(const std::string& path);

}  // namespace pelmo::project_parts
