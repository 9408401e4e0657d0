#pragma once
// Run-time errors: their numbers, the exception that carries one, the numbers of system
// errors, and the one message that shows them.
#include <cstdint>
#include <stdexcept>
#include <string>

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

// The run-time error number for an errno value (ENOENT 53, EACCES 70, ENOTDIR 76, ...);
// 75 (path/file access error) for what has no closer number.
int32_t ErrorNumberFromErrno(int err);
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
