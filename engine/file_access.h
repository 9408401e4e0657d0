#pragma once
// The checks the engine makes before it opens a file: only a regular file is read or written
// (a FIFO or a device is never waited on, a symbolic link never written through), and a file
// that is there already is written over only when its user may write it. Paths are as the
// system names them (pelmo::OsPath of the program's text).
#include <cstddef>
#include <string>

namespace qorsim {

// Why the run may not write the file `path`: what stands there when it is no regular file
// ("is a folder", "is a symbolic link", "is not a regular file (a FIFO or a device)"), or
// for a regular file that is there already, "is read-only" or "is another user's file, which you may not
// write" (judged by the file's permission bits also for the administrator, who could write over anything:
// another user's file only where its bits let others than its owner write it).
// With `replace` (the file is written under another name beside it, which then takes its name, as the results
// and hydraulics files are), also what the folder forbids: "is in a folder you may not write", or "is another
// user's file in a folder where only a file's owner may remove it"; and another user's file is never
// replaced: "is another user's file, which the run would replace with a file of its own". "" when the run
// may write it.
std::string CannotWrite(const std::string& path, bool replace);

// Opens `path` to be written from its start, made when missing (with the permission bits
// 0666 less the umask): -1 with the reason in *why when CannotWrite(path, false) refuses it or
// the open fails. A FIFO or a device put there meanwhile is refused too, never waited on. A
// file with other names (hard links) is replaced, as CannotWrite(path, true) allows, by a new
// one: the other names keep the file they have.
int OpenToWrite(const std::string& path, std::string* why);

// A small file written whole as the run ends (its status file), whose room is taken when it is
// opened: a disk that fills during the run still leaves the room to say how the run ended
// (where the file system takes room ahead of the data, as ext4, XFS and tmpfs do). It stays
// empty until it is written, and it is held open until it goes out of scope, so that a text
// written over an earlier one (a run that failed after it said it succeeded) needs no new
// open that could fail.
class ReservedFile {
public:
    ReservedFile() = default;
    ReservedFile(const ReservedFile&) = delete;
    ReservedFile& operator=(const ReservedFile&) = delete;
    ~ReservedFile();
    // Opens `path` (OpenToWrite) and takes the room of `room` bytes; false, with the reason in
    // *why, when it cannot be opened.
    bool Open(const std::string& path, size_t room, std::string* why);
    // The file's text, written over whole; false, with the reason in *why ("could not be
    // written (No space left on device)"), when it could not be, and then the file is left
    // empty: no part of this text or an earlier one stays to be read as the outcome.
    bool Write(const std::string& text, std::string* why);

private:
    std::string path_;
    int fd_ = -1;
};

// Opens a regular file to be read: -1 with the reason in *why when it is not one (a FIFO or a
// device is never waited on) or cannot be opened.
int OpenToRead(const std::string& path, std::string* why);

}  // namespace qorsim
