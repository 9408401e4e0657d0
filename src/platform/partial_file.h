#pragma once
// A document the program writes in one go (a print to a PDF file) is written under another
// name beside the one asked for, ".~NAME.part", and takes its own name only when it is whole:
// a print cut short never leaves part of a document under that name, nor takes away the file
// that had it, and what it leaves is known as the program's own by its name. A file it
// replaces is kept beside it as "NAME.BAK".
#include <string>

namespace pelmo {

// The name a file at path is written under until it is whole.
std::string PartialFilePath(const std::string& path);
// True for such a name (a bare name).
bool IsPartialFileName(const std::string& name);
// The name the previous file at path is kept under when a file the user named replaces it.
std::string BackupFilePath(const std::string& path);
// The whole partial file of path takes its name; a file that had the name becomes its
// backup (BackupFilePath; an earlier backup goes). False, with the files as they were but
// the partial file, when it cannot.
bool PutPartialInPlace(const std::string& path);
// The file at path kept as its backup (BackupFilePath; an earlier backup goes) before `bytes`
// replace it: true when there is nothing to keep (no regular file there, or the same bytes)
// or the copy was made (*kept then true); false when the file cannot be read or its copy not
// written.
bool KeepBackupBefore(const std::string& path, const std::string& bytes, bool* kept = nullptr);

}  // namespace pelmo
