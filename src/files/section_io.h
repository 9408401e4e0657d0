#pragma once
// What every section-file reader and writer shares: reading a file into lines, the
// "Error in line" message, the safe save step with its one backup per kind, and the common
// run-time error message.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace pelmo {

// Run-time error numbers of the file errors, as the error message knows them.
enum : int32_t {
    kErrInvalidCall = 5,
    kErrOverflow = 6,
    kErrOutOfMemory = 7,
    kErrTypeMismatch = 13,
    kErrBadFileNameOrNumber = 52,
    kErrFileNotFound = 53,
    kErrBadFileMode = 54,
    kErrFileAlreadyExists = 58,
    kErrBadRecordLength = 59,
    kErrDiskFull = 61,
    kErrInputPastEnd = 62,
    kErrBadFileName = 64,
    kErrTooManyFiles = 67,
    kErrDeviceUnavailable = 68,
    kErrPermissionDenied = 70,
    kErrDiskNotReady = 71,
    kErrRenameAcrossDrives = 74,
    kErrPathFileAccess = 75,
    kErrPathNotFound = 76,
    kErrDeviceIO = 57,
};

// A run-time error with its number, as the open operations report it. Readers throw it (or
// std::invalid_argument for "Type mismatch", std::overflow_error for "Overflow") where a
// failure ends the reading and goes to the code that opened the file.
class RunTimeError : public std::runtime_error {
public:
    RunTimeError(int32_t number, const std::string& description);
    int32_t Number() const { return number_; }

private:
    int32_t number_;
};
// The run-time error number of a caught exception: RunTimeError its own, invalid_argument 13,
// overflow_error 6, bad_alloc 7, out_of_range 9, anything else 5.
int32_t ErrorNumberOf(const std::exception& e);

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
// The longest line a section file may hold; the part of a line a message shows.
inline constexpr std::size_t kMaxSectionLineLength = 32768;
inline constexpr std::size_t kMaxShownLineLength = 200;

// The whole file as lines (see SplitTextLines), without a UTF-8 byte-order mark at its start.
// False when it cannot be read; errNumber then holds the run-time error number of the
// failure (53 not found, 70 refused, 75 a folder, 54 not a regular file such as a FIFO or a
// device, 59 a line longer than kMaxSectionLineLength, ...).
bool ReadSectionLines(const std::string& path, std::vector<std::string>& lines, int32_t* errNumber = nullptr);
// The same, read into one buffer with the lines as views into it: no string per line.
struct SectionText {
    std::unique_ptr<char[]> bytes;
    std::vector<std::string_view> lines;
};
bool ReadSectionText(const std::string& path, SectionText& text, int32_t* errNumber = nullptr);

// A line as messages show it: cut after kMaxShownLineLength characters, with "...".
std::string ShownLine(std::string_view line);
// The message of a bad line in a section file: string errorInLineId ("Error in line"), the
// line number as short number text (" 12"), a blank, string fileTextId (such as "of
// coordinates file"), a blank, the file name, ":", CR LF and the line as read (ShownLine). Shown with
// the exclamation icon and the display name as title, after setting the default pointer.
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

// The save step of every section writer, in the project folder:
//  1. write contents to tempName (normally "~TMP." plus the extension),
//  2. delete backupName (the kind's one backup, such as "PAT.BAK") when it exists,
//  3. rename the previous fileName to backupName when it exists,
//  4. rename tempName to fileName.
// Existing files are found without regard to case, and the section file keeps the case it
// has on disk. Any failure is reported through ShowErrorMessage (exclamation, with the
// file's name) and skips the steps not yet done; a half-written temporary file is removed,
// and a previous file already moved to the backup is moved back, so the previous file stays
// in place. contents are written as they stand (writers end their lines with CR LF).
// fileName and backupName must be bare names. False after a reported failure.
bool SaveSectionFile(const std::string& folder, const std::string& tempName, const std::string& fileName,
                     const std::string& backupName, const std::string& contents);

// While set (after an open that dropped elements, until the next open), SaveSectionFile
// leaves an existing backup alone: it holds the file as it was before the partial network
// was first saved, and a second save must not replace it.
void SetKeepSectionBackups(bool keep);
bool KeepSectionBackups();

// Writes contents straight to fileName in the folder (an existing file of that name in any
// case is replaced), without temporary file or backup: for files the program writes for
// itself. A failure is reported through ShowErrorMessage with reportName; false then.
bool WriteSectionFileDirect(const std::string& folder, const std::string& fileName,
                            const std::string& reportName, const std::string& contents);

// ---------------------------------------------------------------------------------------
// Errors

// The run-time error number for an errno value (ENOENT 53, EACCES 70, ENOTDIR 76, ...);
// 75 (path/file access error) for what has no closer number.
int32_t ErrorNumberFromErrno(int err);
int32_t ErrorNumberFromErrorCode(const std::error_code& ec);
// The standard description of a run-time error number ("File not found", ...); for a number
// it does not know, "Application-defined or object-defined error".
std::string ErrorDescription(int32_t errNumber);

// The one message of a run-time error: beeps, then shows a message box with the caller's
// style, titled with the display name. The file errors 5, 53, 64, 68, 70, 71, 75 and 76 get
// their own texts (5, 76, 70 and 75 naming text, which 70 and 75 put in the title); any
// other number shows description, or ErrorDescription(errNumber) when description is empty.
// Gives the button the user pressed.
int32_t ShowErrorMessage(int32_t errNumber, int32_t style, const std::string& text,
                         const std::string& description = "");

// The display name that titles messages: clsPelmo.Name.
std::string DisplayName();

}  // namespace pelmo
