#pragma once
// The files of the open project and of its results, which a command that writes under a name
// the user chose must not write over: the project file and the files it names, the bends of
// its links, its settings file and input-error log, the journal, temporary files and backups
// of its save; the results and hydraulics files of its calculation (those in memory, those the
// engine's settings file names and those the calculation proposes), the calculation's
// settings, report, status, mark and temporary files, a run's unfinished files and the
// results of before it keeps meanwhile. And how such a command writes: refused by name over
// one of them, asking before it replaces another file, whose contents it keeps as a backup.
#include <cstdint>
#include <string>
#include <vector>

namespace pelmo {

struct OwnFile {
    // As the folder holds it; "" when the path is none of them. Reached under another name (a
    // link, another name of the same file): that name, then the file's in brackets.
    std::string name;
    std::string what;  // "basic data file", "results file" ... within a sentence
};
// What the file at path is to the open project (nothing open: none), as the system finds
// it: in the project's folder, however the folder is reached, without regard to case (as the
// project finds its files), through a symbolic link (followed to its end, also where it leads
// to no file yet), or as another name of the same file.
OwnFile OwnFileAt(const std::string& path);

// Before a command writes the files at paths, names the user chose (the first the name
// typed, the others going with it): a file of the open project or of its results, or one
// whose backup would be one, is refused by name (the message `refusalId`, "%1 is the %2 of
// the open project: ... Choose another name."), and files that are there are replaced only
// when the user says Yes to the question of the first of them, which says where its contents
// are kept (not asked with askToReplace false: a name the user confirmed elsewhere). False
// when the command writes nothing: the user chooses again.
bool ConfirmNamedFiles(const std::vector<std::string>& paths, int32_t refusalId, bool askToReplace = true);

// Writes the files (path and bytes) as one save: each written whole under a temporary name
// beside it first, then each put in place, the previous file kept as its backup (BackupFilePath,
// platform/partial_file.h). A
// failure replaces nothing and is reported, naming the file. False then.
struct NamedFileWrite {
    std::string path, bytes;
};
bool SaveNamedFiles(const std::vector<NamedFileWrite>& writes);

// The files of the user's that a command found under names the program writes for itself
// and kept under free names (KeepUsersFileAt, platform/partial_file.h) are told, each with
// where it is now: installed as the platform's KeptFilesTeller at start-up.
void InstallKeptFilesTeller();

}  // namespace pelmo
