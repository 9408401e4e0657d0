#pragma once
// A document the program writes in one go (a print to a PDF file) is written under another
// name beside the one asked for, ".~NAME.part", and takes its own name only when it is whole:
// a print cut short never leaves part of a document under that name, nor takes away the file
// that had it, and what it leaves is known as the program's own by its name. A file it
// replaces is kept beside it as "NAME.BAK".
//
// A name the program picks for a file of its own (a backup "NAME.BAK", the calculation's
// report "$", a run's temporary files, the input-error log) may already be the name of a file
// of the user's. The program notes what it wrote under such a name (the file's place and a
// mark of its bytes, in a record beside the file, ".pelmo-own-files", which every user of a
// shared folder reads and adds to); each name it deletes, clears or replaces by its own name
// passes one gate that looks at what is there first: a file that holds anything else -- the
// user's own copy, a folder, a link, a file with other names, one that cannot be read -- is
// kept: under a free name beside it when the program writes the name ("NAME (1).BAK",
// KeepUsersFileAt, told by KeptFilesTeller), where it stands when the program only removes it
// (RemoveOwnFile, the caller names it).
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/fs.h"

namespace pelmo {

// The name a file at path is written under until it is whole.
std::string PartialFilePath(const std::string& path);
// The same where no file has that name (in any case), else the first free one of its form
// (".~NAME (1).part" ...): a file of the user's of that name stays as it is.
std::string FreePartialFilePath(const std::string& path);
// True for such a name (a bare name).
bool IsPartialFileName(const std::string& name);
// The name the previous file at path is kept under when a file the user named replaces it.
std::string BackupFilePath(const std::string& path);
// The whole partial file of path (`partial`) takes its name; a file that had the name
// becomes its backup (BackupFilePath; an earlier backup of the program's goes, another file
// there is kept, KeepUsersFileAt). False, with the files as they were but the partial file,
// when it cannot.
bool PutPartialInPlace(const std::string& path, const std::string& partial);
// The file at path kept as its backup (BackupFilePath; an earlier backup of the program's
// goes, another file there is kept, KeepUsersFileAt) before `bytes` replace it: true when
// there is nothing to keep (no regular file there, or the same bytes) or the copy was made
// (*kept then true); false when the file cannot be read or its copy not written.
bool KeepBackupBefore(const std::string& path, const std::string& bytes, bool* kept = nullptr);

// The bare name of the record of the files the program wrote under names of its picking, kept
// in the folder of those files.
inline constexpr const char* kOwnFilesRecord = ".pelmo-own-files";
// True when the file at path holds what the program last noted there (NoteOwnFile).
bool IsOwnFile(const std::string& path);
// Notes the file at path, as it stands, as written by the program; nothing for no file.
void NoteOwnFile(const std::string& path);
// The same for each of the files, each folder's record written once.
void NoteOwnFiles(const std::vector<std::string>& paths);
// What the program's own files of a kind begin with: true when `head` (the first bytes of the
// file, at most kFormHeadBytes) has the form only the program gives them.
using ProgramsForm = bool (*)(const std::string& head);
inline constexpr std::size_t kFormHeadBytes = 65536;
// Before the program writes over the file at path, a name of its own picking: true when
// nothing is there, or a regular file of that one name that is the program's (IsOwnFile, or
// its bytes have the form only the program gives them: `programsForm`, when given), or what
// was there -- any other file, a folder, a link, a file with other names, one that cannot be
// read -- was kept under a free name beside it (noted for KeptFilesTeller); false, errno set,
// when it could not be moved: the caller then leaves it alone.
bool KeepUsersFileAt(const std::string& path, ProgramsForm programsForm = nullptr);
// What RemoveOwnFile found under the name.
enum class Removal { kNothing, kRemoved, kKept, kFailed };
// The one way the program deletes or clears a file of a name of its own: only a regular file
// of this user's with that one name, readable, that is the program's -- noted (IsOwnFile), of
// the program's form (`programsForm`), or, given `made`, still the very file the program made
// or set aside (same identity, size and time) -- is removed (kRemoved; kFailed, errno set,
// when the system refused). Anything else stays where it is (kKept), for the caller to name.
Removal RemoveOwnFile(const std::string& path, ProgramsForm programsForm = nullptr,
                      const FileStamp* made = nullptr);
// Forms the gate knows: no bytes at all (nothing is lost with it); a print's partial file (a
// PDF document, or nothing yet); a temporary file of a section file's, a settings file's or
// the project file's save (text of lines ending CR LF without NUL, a section head or a comment
// first, or nothing yet).
bool EmptyForm(const std::string& head);
bool PartialPrintForm(const std::string& head);
bool SectionTemporaryForm(const std::string& head);
// A results file's first bytes as the engine writes it (its signature, calc/results_file.h),
// a hydraulics file's, and those of the files a run writes under ".part" names (either, or
// nothing yet).
bool ResultsForm(const std::string& head);
bool HydraulicsForm(const std::string& head);
bool RunPartForm(const std::string& head);
// A name no file of the folder has (in any case) beside path: "NAME (1).EXT", "NAME (2).EXT"
// ... ("$ (1)" for a name without extension); "" when none up to a thousand is free.
std::string FreeNameBeside(const std::string& path);

// A file of the user's kept under a free name: where it was and where it is now (paths).
struct KeptFile {
    std::string path, keptAs;
};
// Tells the user of files kept so (the words are the shell's to give). Unset: nobody is told,
// the files are kept all the same.
std::function<void(const std::vector<KeptFile>&)>& KeptFilesTeller();
// While one lives, files kept under free names are told together when the outermost ends:
// one word for each command however many writes it makes.
class KeptFilesTold {
public:
    KeptFilesTold();
    ~KeptFilesTold();
    KeptFilesTold(const KeptFilesTold&) = delete;
    KeptFilesTold& operator=(const KeptFilesTold&) = delete;

private:
    bool outermost_;
};

}  // namespace pelmo
