#pragma once
// The journal of a save: a file beside the project file (its name and ".SAVING"), made and
// flushed to disk before the save writes its first file, and removed once every file is in
// place. It lists each file being put in place: where it goes, its temporary file, its backup,
// the names the previous file and backup are kept under meanwhile, and marks of the bytes of
// the new contents, the previous file and the previous backup. Every name is a bare name in
// the journal's own folder, and only of the files a save of that project makes. A save cut
// short (a kill, a crash, a power cut) leaves it behind; the next open of the project asks
// whether to complete that save or put the previous files back, and touches only files whose
// bytes carry the mark the journal wrote for them (save_mend.cpp).
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// What a name holds: the bytes of a regular file, or the text of a symbolic link (the link
// itself, never what it leads to), by size and SHA-256 sum.
struct ContentMark {
    enum class Kind : uint8_t { kNone, kBytes, kLink };
    Kind kind = Kind::kNone;
    uint64_t size = 0;
    std::array<uint8_t, 32> sum{};
    bool present() const { return kind != Kind::kNone; }
    bool operator==(const ContentMark&) const = default;
};
// The mark of these bytes as a file's contents; none when the sum cannot be made (the
// digest library failed), as for bytes that cannot be read.
ContentMark MarkOfBytes(std::string_view bytes);
// The mark of the file at path as it stands, not followed through a link; none for anything
// but a regular file or a link (and for a file that cannot be read).
ContentMark MarkOfFile(const std::string& path);
// The mark of what the open file holds from where it stands to its end; none after a failed
// read.
ContentMark MarkOfOpenFile(int fd);
// The mark of a symbolic link's text (none as MarkOfBytes).
ContentMark MarkOfLinkText(std::string_view text);

// The save's own files of a project P are "~P.EXT.TAG": TMP the new contents, OLD the
// previous file kept meanwhile, BAKOLD the previous backup kept meanwhile, COPY a copy of the
// previous contents; numbered ("~P.EXT.TMP2") when the name is taken. EXT is the section
// file's kind (BAS, XY ... PRO).
enum class SaveFileTag { kTemp, kOld, kOldBackup, kCopy };
std::string SaveFileName(std::string_view project, std::string_view ext, SaveFileTag tag, int number = 0);
// True when name is one of the project's save files with that tag, any kind and number.
bool IsSaveFileName(std::string_view name, std::string_view project, SaveFileTag tag);
// The shared backup a save makes of a file of that kind, by its extension ("BAS.BAK",
// "CONTOUR.BAK" for CON); "" for an extension of no kind with a backup.
std::string KindBackupName(std::string_view ext);
// The project a journal belongs to: its file name without ".PRO.SAVING" ("TOWN").
std::string ProjectOfJournal(std::string_view journalName);

// One file of a save on its way into place. Names are bare names in the journal's folder,
// "" for one not used.
struct JournalEntry {
    std::string target, temp, backup, backupStash, targetStash, backupCopy;
    // The file stays where it is, written into (it has other names): its previous contents
    // are copied to backupCopy rather than moved.
    bool inPlace = false;
    // target is a symbolic link: the save wrote through it to a file the journal does not
    // name; only its backup is in the folder.
    bool viaLink = false;
    bool makeBackup = false;  // the previous file becomes the backup
    // The new contents; the previous file (none for a new one); the backup before the save.
    ContentMark fresh, previous, previousBackup;
    bool operator==(const JournalEntry&) const = default;
};

// A journal as read: the session of the program that wrote it and its files. `whole` when it
// was read to its end line: the save had begun writing its files.
struct SaveJournal {
    std::string session;
    std::vector<JournalEntry> entries;
    bool whole = false;
    bool operator==(const SaveJournal&) const = default;
};
// The most files one save writes, and so the longest journal read.
inline constexpr std::size_t kMaxJournalFiles = 24;
inline constexpr std::size_t kMaxJournalBytes = 64 * 1024;

// The journal's text.
std::string SaveJournalText(const SaveJournal& journal);
// Reads the text of the journal named journalName (its bare name, which gives the project
// its files may belong to). Every line must be whole and known, every name a bare name of a
// file that a save of that project makes, given once; otherwise nothing, and `why` says
// which line and why, as messages show it.
std::optional<SaveJournal> ParseSaveJournal(std::string_view text, std::string_view journalName,
                                            std::string& why);
// The same for the journal file at path, never through a link nor from anything but a regular
// file, and never read beyond the longest journal.
std::optional<SaveJournal> ReadSaveJournal(const std::string& path, std::string& why);
// What the open finds under a journal's name: the journal, or why it cannot be used; whether it
// names nothing (a save cut short as it began its journal: no line whole, the text so far the
// start of a journal's), and whether it could have named files that save replaced (a regular
// file with a whole line).
struct JournalFile {
    std::optional<SaveJournal> journal;
    std::string why;
    bool namesNothing = false;
    bool mayNameReplaced = false;
};
// `asName` reads it as the journal of that name (one set aside under another, "TOWN.PRO.SAVING"
// for "TOWN.PRO.SAVING.ASIDE"); "" as its own.
JournalFile ReadJournalFile(const std::string& path, std::string_view asName = {});
// The journal a set-aside journal's name was set aside from ("TOWN.PRO.SAVING" for
// "TOWN.PRO.SAVING.ASIDE2"); "" for any other name.
std::string SetAsideJournalOf(std::string_view name);

// The journal of the project file at that path.
std::string SaveJournalPath(const std::string& projectPath);
// True for a journal's name.
bool IsSaveJournalName(std::string_view name);
// The folder of a whole path ("." for a bare name), and its last name.
std::string FolderOfPath(const std::string& path);
std::string NameOfPath(const std::string& path);

// Writes a new journal (never over an existing file) and flushes it and its folder to disk.
// False with the system's error number in err, or, for a journal its own reader would refuse,
// with the reason in refusal.
bool WriteSaveJournal(const std::string& path, const SaveJournal& journal, int& err, std::string& refusal);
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

// Every step of a save that changes the folder (the journal made, then written; each file written, renamed
// or removed) is counted from 1 from the start of the save, and the hook, when set, is called
// with its number before it: tests stop a save there and kill it.
std::function<void(int32_t step)>& SaveStepHook();
void StartSaveSteps();
void SaveStep();

// At the open of a project, before its files are read: a save of it that was cut short is
// told, and the user chooses to complete it, to put the previous files back, or to leave the
// files as they are (the default: the journal stays, and the next open or save asks again). A
// journal of a save that still runs on this computer is left alone; one from another computer
// is told as such. One that cannot be acted on (unreadable, of another version, naming a file a
// save of the project does not write so) is set aside under a name of its own and told; one
// cut short as it began, or that names nothing replaced, is cleared and told. Another user's
// is theirs: this user may set it aside where the folder lets them. This user's journals of
// projects whose project file does not exist (a save under new names cut short before it
// was made) are mended too.
void MendUnfinishedSave(const std::string& projectPath);
// The files that the readable journals in the folder name (temporary files, kept previous
// files, targets and backups), as paths in the folder. Nothing when a journal cannot be read.
std::optional<std::vector<std::string>> FilesNamedBySaveJournals(const std::string& folder);
// Why a save of the project whose journal is at journalPath may not begin: its own journal
// is there (a save of it cut short and not mended), or another project's unfinished save
// still needs one of `names` (bare names the save replaces). "" when it may.
std::string SaveBlockedBy(const std::string& journalPath, const std::vector<std::string>& names);

}  // namespace pelmo
