/*
 * Brings caught exceptions and errno values down to one set of run-time error numbers, and turns
 * such a number into a message box. A failure can travel as a RunTimeError, give its number back
 * through ErrorNumberOf, and end in ShowErrorMessage, which falls back on ErrorDescription where
 * it has neither a text of its own nor the caller's. Nothing is kept here between calls; the box's
 * usual title is read from the application object each time.
 */
#include "model/run_errors.h"

#include <cerrno>
#include <new>

#include "model/app_objects.h"
#include "platform/shown_text.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

// The description becomes what(), so a handler that knows only std::exception still gets the text,
// without the number.
RunTimeError::RunTimeError(int32_t number, const std::string& description)
    : std::runtime_error(description), number_(number) {}

int32_t ErrorNumberOf(const std::exception& e) {
    // The pointer form of dynamic_cast gives null on a mismatch, so the tests simply fall through.
    // The number is passed on unchecked, even one that ErrorDescription doesn't know.
    if (auto* r = dynamic_cast<const RunTimeError*>(&e)) return r->Number();
    if (dynamic_cast<const std::invalid_argument*>(&e)) return kErrTypeMismatch;
    if (dynamic_cast<const std::overflow_error*>(&e)) return kErrOverflow;
    if (dynamic_cast<const std::bad_alloc*>(&e)) return kErrOutOfMemory;
    // std::stod and its kin throw out_of_range for a number too large, so that failure arrives as
    // 9, not as the overflow number 6.
    if (dynamic_cast<const std::out_of_range*>(&e)) return 9;
    return kErrInvalidCall;
}

// Takes the value, not errno itself: the caller must save errno before another library call can
// change it.
int32_t ErrorNumberFromErrno(int err) {
    switch (err) {
        case ENOENT:
            return kErrFileNotFound;
        case ENOTDIR:
            return kErrPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return kErrPermissionDenied;
        case ENAMETOOLONG:
        case EILSEQ:
            return kErrBadFileName;
        case ENOSPC:
#ifdef EDQUOT
        // Not every platform defines EDQUOT; where it exists, a used-up quota counts as a full
        // disk (61), like ENOSPC.
        case EDQUOT:
#endif
            return kErrDiskFull;
        case EMFILE:
        case ENFILE:
            return kErrTooManyFiles;
        case EEXIST:
            return kErrFileAlreadyExists;
        case EXDEV:
            return kErrRenameAcrossDrives;
        case EIO:
            return kErrDeviceIO;
        case ENODEV:
        case ENXIO:
            return kErrDeviceUnavailable;
        case ENOMEM:
            return kErrOutOfMemory;
        default:
            return kErrPathFileAccess;
    }
}

std::string ErrorDescription(int32_t errNumber) {
    switch (errNumber) {
        case 5:
            return "Invalid procedure call or argument";
        case 6:
            return "Overflow";
        case 7:
            return "Out of memory";
        case 9:
            return "Subscript out of range";
        case 11:
            return "Division by zero";
        case 13:
            return "Type mismatch";
        case 52:
            return "Bad file name or number";
        case 53:
            return "File not found";
        case 54:
            return "Bad file mode";
        case 55:
            return "File already open";
        case 57:
            return "Device I/O error";
        case 58:
            return "File already exists";
        case 59:
            return "Bad record length";
        case 61:
            return "Disk full";
        case 62:
            return "Input past end of file";
        case 64:
            return "Bad file name";
        case 67:
            return "Too many files";
        case 68:
            return "Device unavailable";
        case 70:
            return "Permission denied";
        case 71:
            return "Disk not ready";
        case 74:
            return "Can't rename with different drive";
        case 75:
            return "Path/File access error";
        case 76:
            return "Path not found";
        default:
            return "Application-defined or object-defined error";
    }
}

std::string DisplayName() {
    return AppObject().Name;
}

int32_t ShowErrorMessage(int32_t errNumber, int32_t style, const std::string& text,
                         const std::string& description) {
    Beep();
    std::string title = DisplayName();
    std::string prompt;
    switch (errNumber) {
        case 5:
        case 76:
            // Without a text the quoted part is left out, so the message shows no empty pair of
            // quotes.
            if (text.empty())
                prompt = Str(1594) + ". " + Str(1595) + "\r\n";
            else
                prompt = Str(1594) + ": " + " '" + ShownText(text) + "'. " + Str(1595) + "\r\n";
            prompt += Str(1596) + "\r\n" + Str(1597) + "\r\n" + Str(1598) + "\r\n" + Str(1599);
            break;
        case 53:
            prompt = Str(1533);
            break;
        case 64:
            prompt = Str(1543);
            break;
        case 68:
            prompt = Str(1521);
            break;
        case 70:
        case 75:
            prompt = Str(1175) + "\r\n" + Str(1176);
            // Replaces the display name set above; the prompt for these two numbers doesn't name
            // the text.
            title = Str(1516) + ": " + ShownText(text);
            break;
        case 71:
            prompt = Str(1404);
            break;
        default:
            // For example, 61 with an empty description shows "Disk full". The numbers handled
            // above ignore description altogether.
            prompt = description.empty() ? ErrorDescription(errNumber) : description;
            break;
    }
    return MsgBox(prompt, style, title);
}

}  // namespace pelmo
