#include "model/log_book.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/fs.h"
#include "platform/partial_file.h"

namespace pelmo {
namespace {

// Run-time error numbers of the file errors a log book meets.
constexpr int32_t kBadFileNumber = 52, kFileNotFound = 53, kPermissionDenied = 70, kPathFileAccess = 75,
                  kPathNotFound = 76;

int32_t ErrorNumberOf(int error) {
    switch (error) {
        case ENOENT:
            return kPathNotFound;
        case ENOTDIR:
            return kPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return kPermissionDenied;
        case EISDIR:
            return kPathFileAccess;
        default:
            return kPathFileAccess;
    }
}

}  // namespace

CLogBook::~CLogBook() {
    if (file_.is_open()) file_.close();
}

void CLogBook::RaiseError(int32_t number, const char* action) {
    if (ErrorWriting) ErrorWriting(number, action);
}

void CLogBook::CreateBook(const std::string& fileName) {
    newEvents_ = false;
    filename_ = fileName;
    if (fileName.empty()) return;
    if (file_.is_open()) file_.close();
    std::filesystem::path path(OsPath(fileName));
    // Only a book of the program's is begun anew; a file of the user's of the name is kept
    // under a free name first, and told.
    if (!KeepUsersFileAt(fileName)) {
        RaiseError(ErrorNumberOf(errno), "Create");
        return;
    }
    errno = 0;
    file_.open(path, std::ios::binary | std::ios::trunc);
    if (!file_.is_open()) RaiseError(ErrorNumberOf(errno ? errno : ENOENT), "Create");
}

void CLogBook::WriteEvent(const std::string& text) {
    if (text.empty()) return;
    if (!file_.is_open()) {
        RaiseError(kBadFileNumber, "WriteEvent");
        return;
    }
    file_ << text << "\r\n";
    file_.flush();
    if (!file_) {
        file_.clear();
        RaiseError(kPathFileAccess, "WriteEvent");
        return;
    }
    newEvents_ = true;
}

void CLogBook::CloseBook() {
    if (!file_.is_open()) {
        RaiseError(kBadFileNumber, "Closebook");
        return;
    }
    file_.close();
    if (file_.fail()) {
        file_.clear();
        RaiseError(kPathFileAccess, "Closebook");
        return;
    }
    if (!newEvents_) {
        // The book it began holds nothing: it goes (a file that has come under its name since
        // stays).
        const Removal removal = RemoveOwnFile(filename_, EmptyForm);
        if (removal == Removal::kNothing) RaiseError(kFileNotFound, "Closebook");
        if (removal == Removal::kFailed) RaiseError(ErrorNumberOf(errno), "Closebook");
    } else {
        NoteOwnFile(filename_);
    }
}

}  // namespace pelmo
