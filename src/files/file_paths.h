#pragma once
// Taking paths apart, the file-open dialog of the project's section files, and the one way a
// section file's path is formed from the project folder and a stored name.
#include <cstdint>
#include <string>

namespace pelmo {

// The text after the last "." of the name, as written; "" when there is none or the name
// ends in ".".
std::string GetFileExtension(const std::string& name);
// The file name of the path (cut at a NUL and trimmed first), without its extension when
// removeExtension and the name holds a "." that is not its last character. Both "\" and "/"
// separate folder levels.
std::string StripPath(const std::string& path, bool removeExtension);
// The folder part of the path with its closing separator (without it when withoutSeparator);
// "" when the path has no folder part.
std::string GetFolder(const std::string& path, bool withoutSeparator);

// Why a name read from a file of the project folder (a project file, QORSIM.INI, the
// project's settings file, a results file's header, a journal) cannot name a file of that
// folder, in the words of messages ("" when it can): what is left once its drive and folder
// part are dropped (WithoutFolderPart), judged as the system will receive it
// (StoredNameFaultOf, platform/fs.h).
std::string StoredNameRefusal(const std::string& storedName);
// "NAME cannot name a file of the project folder: why", the name shown as ShownFileName
// gives it; "" for a name that can.
std::string StoredNameRefusalText(const std::string& storedName);
// A file's name as a message quotes it: bounded and on one line (ShownText), each byte escape
// of a system name shown as "<HH>", its two digits, instead of a character no font draws.
std::string ShownFileName(const std::string& name);

// The full path of a section file: the project folder and the stored name reduced to its
// bare name (no folder part is ever taken from a stored name). An existing file is found
// without regard to case; otherwise the path of the name as given. "" for a name that is no
// file name (empty, ".", "..") or that the system would receive as a path.
std::string SectionFilePath(const std::string& folder, const std::string& storedName);
// True when the section file of that stored name exists in the project folder.
bool SectionFileExists(const std::string& folder, const std::string& storedName);

// Dialog kinds of BrowseProjectFile.
enum : int16_t {
    kBrowseDataFile = 1,
    kBrowseBasFile = 3,
    kBrowsePatFile = 4,
    kBrowseStfFile = 5,
    kBrowseBrkFile = 6,
    kBrowsePhfFile = 7,
    kBrowseXyFile = 8,
    kBrowseConFile = 9,
    kBrowseWqiFile = 10,
};
// Lets the user pick one file of the kind with the file-open dialog. True when a file was
// chosen: path gets its full path and fileTitle its name; on false both are unchanged.
// fileTitle presets the dialog's name; initDir is the folder the dialog starts in.
bool BrowseProjectFile(std::string& path, std::string& fileTitle, int16_t kind,
                       const std::string& initDir = "");

}  // namespace pelmo
