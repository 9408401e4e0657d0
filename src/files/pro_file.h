#pragma once
// The project file (.PRO): the project description and the names of the section files,
// which all lie in the project folder.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pelmo {

class clsFiles;

// Reads the project file's lines into the file names of clsFiles and ProjectTitle. Each
// name is reduced to its bare file name (no folder part is followed) and kept when that
// file exists in the project folder (found without regard to case, the name kept as written);
// otherwise its kind's name is emptied ("Basic data file not present" for the basic-data
// file, with the name looked for and the folder), or with keepMissing kept for the other
// kinds but the coordinates (whose absence the basic-data reader tells). The lines that name
// a file that is not there (but the basic-data and coordinates files), a name of no kind,
// or another file of a kind a later line names again are told in one message, with their
// line numbers, together with a basic-data file that is not there. So is a kind the file
// names nowhere while the line where the save writes it names a file of a kind another line
// names too: the line, what it names, and with keepMissing that the project opens without
// that kind (the basic data and the coordinates: with the message that stops the open).
// A line naming again the file another line names is no fault otherwise. See
// TakeProFileFaults for a project without basic-data or coordinates file. Gives 0.
int32_t ReadProFile(const std::vector<std::string>& lines, bool keepMissing = false);
// The coordinates file's name as the last project file read gave it, whether that file
// exists or not ("" when it named none): the basic-data reader names it when it is missing.
const std::string& CoordinatesFileNamed();
// The same for the basic-data file: when it is named, its absence has been told.
const std::string& BasicDataFileNamed();
// What the project file last read (with keepMissing) names that the project cannot use, when
// it names no basic-data or coordinates file it can use: not told as it was read, but with the
// message that stops the open, or (opens) after the network was read when those files were
// named since, each with what the open goes on without. "" when none. Taken once.
std::string TakeProFileFaults(bool opens = false);
// "Basic data file not present" and that the project file names none, with why when the line
// where it belongs names a file of another kind (and the same of the coordinates line).
std::string BasicDataUnnamedText(const std::string& proFile);
// "Coordinates file is missing." and which one was looked for where, or that the project
// file names none (and why, when the line where it belongs names a file of another kind).
std::string CoordinatesMissingText(const clsFiles& files);
// The project file's lines as last read are no longer this project's (it was written anew
// from the project dialog): the save writes the plain layout.
void ForgetProFileLayout();
// While one lives, what the last project file read left (its lines, which a save writes back,
// and the notes an open tells) stays: another text read as a project file meanwhile (a save's
// read-back of the file it is about to write) changes nothing of it.
class KeptProFileRead {
public:
    KeptProFileRead();
    ~KeptProFileRead();
    KeptProFileRead(const KeptProFileRead&) = delete;
    KeptProFileRead& operator=(const KeptProFileRead&) = delete;

private:
    struct State;
    std::unique_ptr<State> kept_;
};
// "X.PRO names NAME, which is not in the folder F." (the folder without its closing "/").
std::string NamedFileMissingText(const std::string& namedBy, const std::string& name,
                                 const std::string& folder);
// The bare names of the section files the lines of a project file give (any kind, whether
// the files exist or not), in their order.
std::vector<std::string> ProFileNames(const std::vector<std::string>& lines);
// Every project file of the folder (extension PRO in any case) with the section file names it
// gives; a project file that cannot be read gives no names.
struct FolderProject {
    std::string proName;
    std::vector<std::string> names;
};
std::vector<FolderProject> ProjectsInFolder(const std::string& folder);
// Reads clsFiles.PROfile of the project folder (keeping the names of missing files); sets
// ProFileLoaded. A file that cannot be read gives "Cannot open project file." with its path
// and why (the line and its fault, or the reason it could not be read) and leaves
// ProFileLoaded as it was.
void OpenProFile();

// The project file's text. For the project file last read: its lines as they were, each line
// whose name (or the title) changed since given the new one, the names of kinds it had no line
// for after them. Otherwise nine lines: ";" and the 80-character title, then the names of the
// basic-data, pattern, control, water-quality, reliability, coordinates, library and
// polylines files (empty lines for names not set).
std::string ProFileText();
// Writes the project file whole to clsFiles.Path + PROfile (the file it replaces kept as
// ProBackupName), through
// SaveSectionFile: a save collecting its files (SectionWriteCapture) gets it among them.
// False after a failure, which has been reported through ShowErrorMessage.
bool WriteProFile();
// The temporary name the project file is written under before it takes its own.
inline constexpr const char* kProjectTemporary = "~TMP.PRO";
// The backup of the project file a save replaces: "TOWN.PRO.BAK".
inline std::string ProBackupName(const std::string& proName) {
    return proName + ".BAK";
}

}  // namespace pelmo
