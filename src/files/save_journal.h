#pragma once
// The journal of a save: a file beside the project file (its name and ".SAVING"), made and
// flushed to disk before the save writes its first file, and removed once every file is in
// place. It lists each file being put in place: where it goes, its temporary file, its backup,
// the names the previous file and backup are kept under meanwhile, and marks that tell the new
// contents, the previous file and the previous backup apart. A save cut short (a kill, a crash,
// a power cut) leaves it behind; the next open of the project completes that save from the
// temporary files when every one is whole, or else puts the previous files back, and says which.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// What a file holds: its bytes by size and check sum, or (for a file the save only renames)
// the file itself by its device and inode.
struct ContentMark {
    bool present = false;
    bool bySum = false;
    uint64_t size = 0, sum = 0, device = 0, inode = 0;
    bool operator==(const ContentMark&) const = default;
};
// The mark of these bytes.
ContentMark MarkOfBytes(std::string_view bytes);
// The mark of the file at path as it is (not followed through a link); absent when there is
// no regular file.
ContentMark MarkOfFile(const std::string& path);
// True when the file at path is what the mark tells.
bool FileHolds(const std::string& path, const ContentMark& mark);

// One file of a save on its way into place; whole paths, "" for a name not used.
struct JournalEntry {
    std::string target, temp, backup, backupStash, targetStash, backupCopy;
    // The file stays where it is (written into, keeping its other names) or is reached through
    // a link: its previous contents are copied to backupCopy rather than moved.
    bool inPlace = false, copied = false;
    bool makeBackup = false;  // the previous file becomes the backup
    // The new contents; the previous file (absent for a new one); the backup before the save.
    ContentMark fresh, previous, previousBackup;
};

// The folder of a whole path ("." for a bare name), and its last name.
std::string FolderOfPath(const std::string& path);
std::string NameOfPath(const std::string& path);

// The journal of the project file at that path.
std::string SaveJournalPath(const std::string& projectPath);
// Writes the journal and flushes it and its folder to disk; false with the system's error
// number in err.
bool WriteSaveJournal(const std::string& path, const std::vector<JournalEntry>& entries, int& err);
// Removes the journal once what it lists is on disk.
void RemoveSaveJournal(const std::string& path);
// Flushes the folder's names (renames, new and removed files) to disk.
void SyncFolder(const std::string& folder);
// Writes all the bytes to the open file; false with the system's error number in err.
bool WriteAllBytes(int fd, std::string_view bytes, int& err);
// Writes the bytes to the open file, gives it `mode` (when not negative), cuts it to their
// length (`cut`), flushes it to disk and closes it (also after a failure); false with the
// system's error number in err.
bool WriteFlushClose(int fd, std::string_view bytes, int& err, int mode = -1, bool cut = false);
// Writes contents over an existing regular file, which keeps its identity (and so every other
// name it has), its mode and its owner; flushed to disk. False with errno's number in err.
bool WriteFileInPlace(const std::string& path, std::string_view contents, int& err);

// Every step of a save that changes the folder (the journal written, each file written, renamed
// or removed) is counted from 1 from the start of the save, and the hook, when set, is called
// with its number before it: tests stop a save there and kill it.
std::function<void(int32_t step)>& SaveStepHook();
void StartSaveSteps();
void SaveStep();

// At the open of a project: a save of it that was cut short is completed or undone before its
// files are read, and a message names the files and says which. A journal of a save that still
// runs (another window of the program) is left alone.
void MendUnfinishedSave(const std::string& projectPath);
// The files that the journals in the folder name (temporary files, kept previous files): none
// is a leftover to remove while its journal is there. Nothing when a journal cannot be read:
// it may name any of them.
std::optional<std::vector<std::string>> FilesNamedBySaveJournals(const std::string& folder);
// True for a journal's name.
bool IsSaveJournalName(std::string_view name);

}  // namespace pelmo
