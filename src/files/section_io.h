#pragma once
// What every section-file reader and writer shares: reading a file into lines, the
// "Error in line" message, the safe save step with its one backup per kind, and the common
// run-time error message.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "model/run_errors.h"
#include "platform/fs.h"

namespace pelmo {

// ---------------------------------------------------------------------------------------
// Reading

// True when the word contains the section head (such as "[Coor"), compared without regard
// to case.
bool WordHasHead(std::string_view word, std::string_view head);

// The text split into lines without their ends: CR LF, LF and a lone CR each end a line; a
// last line without an end counts, an empty text gives no lines.
std::vector<std::string> SplitTextLines(std::string_view text);
// The same lines as views into text.
std::vector<std::string_view> SplitTextLineViews(std::string_view text);
// The longest line a section file may hold.
inline constexpr std::size_t kMaxSectionLineLength = 32768;

// The whole file as lines (see SplitTextLines), without a UTF-8 byte-order mark at its start.
// False when it cannot be read; errNumber then holds the run-time error number of the
// failure (53 not found, 70 refused, 75 a folder, 54 not a regular file such as a FIFO or a
// device, 59 a line longer than kMaxSectionLineLength, ...).
// bad, when given, gets the line that made the read fail for a zero byte or a line too long
// (its number from 1 and its text); number 0 for any other failure.
struct BadLine {
    int32_t number = 0;
    std::string text;
};
bool ReadSectionLines(const std::string& path, std::vector<std::string>& lines, int32_t* errNumber = nullptr,
                      BadLine* bad = nullptr);
// The same, read into one buffer with the lines as views into it: no string per line.
// With views false the lines are not split out (a large file's views weigh half its text):
// rest holds the text, to be taken a line at a time by NextSectionLine, and lineCount the
// number of its lines; checked all the same.
struct SectionText {
    std::unique_ptr<char[]> bytes;
    MappedFile mapped;  // the file's bytes in place of `bytes`, where files are mapped
    std::vector<std::string_view> lines;
    std::string_view rest;
    int32_t lineCount = 0;
};
bool ReadSectionText(const std::string& path, SectionText& text, int32_t* errNumber = nullptr,
                     BadLine* bad = nullptr, bool views = true);
// The first line of rest, which then starts after it: lines end as SplitTextLines has them.
std::string_view NextSectionLine(std::string_view& rest);
// Whether ReadSectionText maps the files it reads (MappedFile) rather than copying them into
// the process's memory: for the engine, whose files nobody writes while it reads them. Gives
// the choice before.
bool MapSectionFiles(bool on);

// While one lives, the files it holds stand in for those of its folder: ReadSectionText,
// ReadSectionLines and SectionFileExists find them there by their bare names, compared
// without regard to case, before the disk. A save reads back what it is about to write
// through the program's own readers this way, before any file is replaced.
class SectionReadBack {
public:
    struct File {
        std::string name, contents;
    };
    SectionReadBack(std::string folder, std::vector<File> files);
    ~SectionReadBack();
    SectionReadBack(const SectionReadBack&) = delete;
    SectionReadBack& operator=(const SectionReadBack&) = delete;
    // While one lives.
    static bool Active();
    // What the file at path holds while one lives; nullptr for a file it does not hold.
    static const std::string* Contents(const std::string& path);

private:
    std::string folder_;
    std::vector<File> files_;
    SectionReadBack* outer_;
};

// Why the file at path could not be read, as messages say it: the description of the
// run-time error, for a symbolic link that leads nowhere where it leads, and for a folder,
// device or pipe under the name that it is no regular file.
std::string ReadFailureText(const std::string& path, int32_t errNumber);

// The message of a bad line in a section file: string errorInLineId ("Error in line"), the
// line number as short number text (" 12"), a blank, string fileTextId (such as "of
// coordinates file"), a blank, the file name, ":", CR LF and the line as read (ShownText,
// platform/shown_text.h). Shown with the exclamation icon and the display name as title, after setting the
// default pointer.
void ReportLineError(int32_t lineNumber, int32_t fileTextId, const std::string& fileName,
                     const std::string& line, int32_t errorInLineId = 1661);
// The same with the "Error in line" text first, for files whose message uses another id
// (1083): ReportLineError(12, 1083, 1084, name, line).
void ReportLineError(int32_t lineNumber, int32_t errorInLineId, int32_t fileTextId,
                     const std::string& fileName, const std::string& line);
// The text of that message (for callers that log it instead of showing it).
std::string LineErrorText(int32_t lineNumber, int32_t fileTextId, const std::string& fileName,
                          const std::string& line, int32_t errorInLineId = 1661);

// ---------------------------------------------------------------------------------------
// Writing

// Why a file could not be written or made, by its errno, as the save's messages say it ("the
// name is too long or not allowed").
std::string WriteFailureReason(int err);
// A per-user settings file (WriteLocalCfg, model/local_cfg.h) that could not be written, named
// with its folder and told why: "The settings could not be written to FILE: REASON." `err` is
// the errno the write left (0 for none).
std::string SettingsWriteFailure(const std::string& fileName, int err);

// Appends one line with its CR LF end: the line end of every section file.
inline void AppendLine(std::string& out, std::string_view line) {
    out.append(line);
    out.append("\r\n");
}

// A fixed-width field of a written line: the text padded with blanks to width. A text of
// width characters or more is kept whole and followed by one blank, so that a long number
// never loses digits and never runs into the field after it.
std::string NumberField(std::string_view text, std::size_t width);
// A name field: the text padded with blanks to width and cut at width.
std::string NameField(std::string_view text, std::size_t width);
// A name field followed directly by a number's text: a number without a leading blank (a
// negative one) would join a name of the full width into one word, so it then gets a blank
// of its own.
std::string NameThenNumber(std::string_view name, std::size_t width, std::string_view number);
// The text without its trailing blanks.
std::string RTrim(std::string_view text);

// One section file as a save writes it: contents go to fileName in the folder through a
// temporary file (tempName, normally "~TMP." plus the extension, or a free name of its form
// where a file has that name; with a journal the project's own "~TOWN.BAS.TMP", its extension
// taken from tempName), the previous file becoming backupName (the kind's one backup, such as
// "PAT.BAK"; "" for none; a file there that no save of the program's left is kept under a
// free name, KeepUsersFileAt, platform/partial_file.h). Names are bare names; an existing
// file is found without regard to case and keeps the case it has on disk. A section file
// that is a symbolic link is written through to the file it names (the link stays; the
// backup is then a copy of the previous contents).
struct SectionFileWrite {
    std::string folder, tempName, fileName, backupName, contents;
    // An existing backup stays as it is (after an open that dropped elements it holds the
    // file as opened); the previous file then goes without a backup.
    bool keepBackup = false;
    // The user let the save write through the file's link to where it leads outside the
    // folder (LeadsOutsideFolder, platform/fs.h): the file there is written into in place,
    // its previous contents kept in the folder, and no name is made beside it. Without it
    // such a file is refused (told), and nothing is written.
    bool throughLink = false;
    // The file is never missing under its name (the project file): its backup is made as a
    // second name of the previous file, which keeps its own until the new file takes it.
    bool keepsName = false;
};

// Writes the files as one save: first every temporary file is written and checked (each
// taking the mode of the file it replaces), and only then are the files put in place: for
// each, the previous backup goes, the previous file becomes the backup and the temporary
// file takes its name. A backup is only made from a previous file: a new file leaves an
// existing backup alone. Any failure is reported through ShowErrorMessage (exclamation,
// with the file's name) or, for a file that is not a regular one, a message naming it; a
// failure before the files are put in place replaces nothing, and one while they are put
// in place puts every previous file and backup back. False after a reported failure.
// With a journal's path (files/save_journal.h), the journal lists every file before the
// first is written and goes once all are in place, so that a save cut short by the end of
// the program is completed or undone at the next open; every name the save makes is then the
// project's own, chosen among the names no file has. Such a save is refused (told) while a
// save of the project cut short is unmended, or when it would replace a file that another
// project's unfinished save still needs.
bool SaveSectionFiles(const std::vector<SectionFileWrite>& writes, const std::string& journal = "");

// The save step of every section writer: SaveSectionFiles of that one file; while a
// SectionWriteCapture lives, the file is only added to its list (true).
bool SaveSectionFile(const std::string& folder, const std::string& tempName, const std::string& fileName,
                     const std::string& backupName, const std::string& contents);

// While one lives, SaveSectionFile writes nothing and collects what the writers would
// write: a save gathers every file this way first, so that no writer replaces a file
// before all of them are known to be whole.
class SectionWriteCapture {
public:
    SectionWriteCapture();
    ~SectionWriteCapture();
    SectionWriteCapture(const SectionWriteCapture&) = delete;
    SectionWriteCapture& operator=(const SectionWriteCapture&) = delete;
    std::vector<SectionFileWrite> writes;

private:
    SectionWriteCapture* outer_;
};

// The mode the file at path had before the program's own lock of the project took its write
// permission (-1 when the lock holds no such file): the shell's, set where the lock is kept. A
// save asks before it replaces a file the user marked read-only, never one the lock marked.
std::function<int(const std::string& path)>& ModeBeforeOwnLock();

// Writes contents straight to fileName in the folder (an existing file of that name in any
// case is replaced), without temporary file: for files the program writes for itself (the
// calculation's settings and expanded files). A file it replaces with other contents is kept
// first as "NAME.BAK" (BackupFilePath, platform/partial_file.h; a file of the user's under
// that name kept under a free one), so that nothing written there by hand is lost. A failure
// is reported through ShowErrorMessage with reportName (the backup's name for the backup);
// false then. A name whose link leads out of the folder is refused, told with where it leads.
bool WriteSectionFileDirect(const std::string& folder, const std::string& fileName,
                            const std::string& reportName, const std::string& contents);

}  // namespace pelmo
