#pragma once
// Small file-system helpers used everywhere. Paths use "/"; names read from stored files
// may carry "\" or a drive and are reduced with BareFileName before use.
//
// A path in the program is Windows-1252 text like every other text; the names on this
// system are UTF-8. Every call into the system goes through OsPath, and every name the
// system gives (a folder listing, a resolved link, the environment, the command line)
// through FromOsPath, so a name with accented letters is the same name on both sides.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelmo {
// The system's bytes of a program path, and back. A byte of a system name that program text
// cannot hold (no UTF-8, or a character without a Windows-1252 form) comes back as the byte
// 0x81, undefined in Windows-1252, and its two hexadecimal digits, which OsPath turns back
// into that byte: OsPath(FromOsPath(name)) is the name, whatever its bytes.
std::string OsPath(const std::string& path);
std::string FromOsPath(const std::string& osPath);

bool FileExists(const std::string& path);         // file or folder
bool MakeDirectoryPath(const std::string& path);  // every missing level; "/" or "\" separators
// An existing file of that name in the folder, found without regard to case when the exact
// name is absent (case as on disk); "" when none. Gives the path: folder + "/" + the name as
// found on disk. The name must be a bare name (see BareFileName); one that the system would
// receive as a path ("/" or NUL from an escape, "." or "..") finds nothing.
std::string FindFileNoCase(const std::string& folder, const std::string& name);
// The names in the folder (no "." or ".."), in no particular order; empty when it cannot be
// listed.
std::vector<std::string> FolderEntries(const std::string& folder);
// The bare file name of a stored name: no drive, no folder part on "\" or "/".
// "." and ".." are no file names and give "", as does a name the system would receive as a
// path (a byte escape standing for "/" or NUL).
std::string BareFileName(const std::string& storedName);
// The stored name without its drive and folder part, as written: what BareFileName judges.
std::string WithoutFolderPart(const std::string& storedName);
// What keeps a name read from a file of a folder (a project file, a journal, a settings or
// results file: text that anyone may have written) from naming one file of that folder,
// judged on the name as the system will receive it (OsPath): a stored name never needs the
// byte escape (its text is Windows-1252), which could stand for any byte, "/" and NUL
// included; and once on the system's side it must be one name, neither "." nor holding "..",
// no "/" or "\", no control character. kNone for a name that names one file of the folder.
enum class StoredNameFault { kNone, kEmpty, kEscape, kControl, kSeparator, kDots };
StoredNameFault StoredNameFaultOf(std::string_view name);
// True for a name that Windows takes as a file name, as the stored projects must stay
// usable there: not empty, no control character and none of \ / : * ? " < > |.
bool IsWindowsFileName(const std::string& name);
// folder + "/" + name, without doubling a "/" that ends the folder; name alone when the
// folder is empty.
std::string JoinPath(const std::string& folder, const std::string& name);
// The folder as a message shows it: without the "/" that ends it (the root stays "/").
std::string FolderShown(std::string folder);
// Where the name at path leads once the system has followed its symbolic links (every link of
// a chain, relative or absolute, also one whose file is not there): a path with no link, "."
// or ".." in it. "" when the system could not say (a loop of links).
std::string WhereNameLeads(const std::string& path);
// Where the name at path leads when its links take it out of the folder that holds it
// (judged against where that folder itself leads, so a folder reached through a link is
// judged as itself; the folder itself is not out of it); "" when it stays within, or cannot
// be followed. Nothing a project folder holds may reach a file outside it unseen: the open
// tells such a file, a save asks before it writes through it, and the engine refuses it.
std::string LeadsOutsideFolder(const std::string& path);
// True for an existing regular file, a symbolic link followed (not a folder, FIFO or device).
bool IsRegularFile(const std::string& path);
// The errno of a regular file (a symbolic link followed) that is there but cannot be opened for
// reading by this user (another user's, mode 0600); 0 for one that can, or no regular file.
int CannotBeRead(const std::string& path);
// True for a regular file (a symbolic link followed) that has other names besides this one
// (hard links), in its folder or anywhere on its disk: what is written into it in place
// reaches every one of them.
bool HasOtherNames(const std::string& path);
// Gives the file at path a file of its own when it has other names (HasOtherNames): a copy of
// its bytes and permission bits takes this name, and the other names keep the file they have.
// True when that is done or there was nothing to do; false with errno set otherwise.
bool SeparateFromOtherNames(const std::string& path);
// The user a file there belongs to when that is not this program's user (by name, or by
// number when the system has no name for it); "" for this user's file or none. Not followed
// through a symbolic link: the link is the thing that would be replaced or removed.
std::string OtherUsersFile(const std::string& path);
// What tells whether a file changed since it was looked at: its identity, size and time of
// the last change of its contents (a link followed). Equal stamps of a missing file compare
// equal.
struct FileStamp {
    bool exists = false;
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::string& path);
// The whole file as bytes; false when it cannot be read (bytes is then empty). Only a
// regular file is read: a FIFO or a device is refused at once (errno EINVAL), never waited
// on or read without end.
bool ReadFileContents(const std::string& path, std::string& bytes);
// The same into a buffer of the file's own size, read straight into it (no copy, no clearing
// first); false with errno set when it cannot be read (size is then 0).
bool ReadFileBuffer(const std::string& path, std::unique_ptr<char[]>& bytes, std::size_t& size);
// A regular file's bytes mapped for reading: the pages are the file's, which the system keeps
// in its cache in any case, not a copy in the process's own memory. A file that another
// program shortens while it is mapped would stop the process at the first page read past its
// new end (SIGBUS): while any file is mapped, a handler of that signal lays zero pages over
// the whole mapping instead and marks it cut (Cut), so the reading goes on over zeros and
// its reader tells the file as unreadable. A fault outside every mapping still ends the
// process as before; the handler that was there before comes back once no file is mapped.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile() { Unmap(); }
    MappedFile(MappedFile&& other) noexcept { *this = std::move(other); }
    MappedFile& operator=(MappedFile&& other) noexcept;
    // False with errno set when the file cannot be opened or mapped (then nothing is mapped;
    // EMFILE when too many files are mapped at once); an empty file is mapped as no bytes.
    bool Map(const std::string& path);
    const char* data() const { return size_ ? static_cast<const char*>(base_) : ""; }
    std::size_t size() const { return size_; }
    // True once the file shrank under the mapping (its pages past the new end read as zeros):
    // what was read from it is no text of the file.
    bool Cut() const;

private:
    void Unmap();
    void* base_ = nullptr;
    std::size_t size_ = 0;
    int slot_ = -1;
    int fd_ = -1;
    std::string path_;
};
// The paths of the mapped files found cut (MappedFile::Cut) whose mappings have gone since the
// last call, taken: a reader of mapped text tells these files as unreadable, whatever it made
// of their zeros.
std::vector<std::string> TakeCutMappedFiles();
// Called, when set, with the path of each file just mapped, before any of its bytes is read:
// tests shorten the file there.
std::function<void(const std::string& path)>& MappedFileHook();
// A file opened with `flags` (open(2)'s; close-on-exec, no controlling terminal and no
// waiting added: a FIFO never holds the open) only when it is a regular file. fd -1 when it
// is not: errno set, `notRegular` for a folder, FIFO or device of that name (closed again).
struct RegularFile {
    int fd = -1;
    bool notRegular = false;
    std::int64_t size = 0;
};
RegularFile OpenRegularFile(const std::string& path, int flags, unsigned mode = 0666);
// Replaces the file's contents as one step: the bytes go to a temporary file beside it that
// then takes its place, so a failed write leaves the old file whole. A symbolic link is
// followed, and an existing file keeps its permission bits. The folder must exist.
// A name whose link leads out of its folder (LeadsOutsideFolder) is written only while a
// WriteThroughLink for it lives (false with errno EXDEV otherwise), and then into the file
// it leads to, in place: no temporary file is made in a folder the name does not stand in.
bool ReplaceFileContents(const std::string& path, const std::string& bytes);
// While one lives, ReplaceFileContents writes through the link at path to the file outside
// its folder that it leads to: the user agreed, or the file is the user's own (not a
// project's).
class WriteThroughLink {
public:
    explicit WriteThroughLink(std::string path);
    ~WriteThroughLink();
    WriteThroughLink(const WriteThroughLink&) = delete;
    WriteThroughLink& operator=(const WriteThroughLink&) = delete;
    static bool Allowed(const std::string& path);

private:
    std::string path_;
    WriteThroughLink* outer_;
};
// Each step of ReplaceFileContents that changes the folder (the temporary file made, written
// whole, given the file's name) calls the hook, when set, with its number from 1 before it:
// tests stop the write there and end the program.
std::function<void(int step)>& ReplaceStepHook();
// Whether ReplaceFileContents can make a new file at the path: the file and the temporary
// file it writes first are each made there (empty) and removed again. 0 when both can be, or
// when something of the file's name is there already; else the errno of the failure
// (ENAMETOOLONG for a name the disk cannot make).
int NewFileError(const std::string& path);
}  // namespace pelmo
