#include "files/pro_file.h"

#include <cerrno>

#include "files/file_paths.h"
#include "files/section_io.h"
#include "files/section_text.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "platform/fs.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

// The lines of a project file one by one: the file name a line gives (the text before a
// ";", when the line holds a word), and the comment of the line (the title of a ";" line).
class ProFileLines {
public:
    bool Next(const std::string& line, std::string& name) {
        comment_.clear();
        SplitLine(line, words_, count_, comment_, true);
        std::string ignored;
        SplitComment(line, name, ignored);
        return count_ != 0;
    }
    const std::string& Comment() const { return comment_; }

private:
    VArray<std::string> words_;
    int32_t count_ = 0;
    std::string comment_;
};

}  // namespace

std::vector<std::string> ProFileNames(const std::vector<std::string>& lines) {
    std::vector<std::string> names;
    ProFileLines read;
    for (const std::string& line : lines) {
        std::string name;
        if (!read.Next(line, name)) continue;
        const std::string bare = TrimBlanks(BareFileName(name));
        if (!bare.empty()) names.push_back(bare);
    }
    return names;
}

std::vector<FolderProject> ProjectsInFolder(const std::string& folder) {
    std::vector<FolderProject> projects;
    for (const std::string& name : FolderEntries(folder)) {
        if (!EqualsNoCaseAscii(GetFileExtension(name), "PRO")) continue;
        FolderProject project{name, {}};
        std::vector<std::string> lines;
        if (ReadSectionLines(JoinPath(folder, name), lines)) project.names = ProFileNames(lines);
        projects.push_back(std::move(project));
    }
    return projects;
}

namespace {
std::string coordinatesNamed;
}  // namespace

const std::string& CoordinatesFileNamed() {
    return coordinatesNamed;
}

std::string NamedFileMissingText(const std::string& namedBy, const std::string& name,
                                 const std::string& folder) {
    return StrFilled(2407, {namedBy.empty() ? Str(2409) : namedBy, name, FolderShown(folder)});
}

int32_t ReadProFile(const std::vector<std::string>& lines) {
    SetStatusText(Str(1829), 0);
    clsFiles& files = AppObject().Files();
    coordinatesNamed.clear();
    struct Kind {
        const char* ext;
        std::string clsFiles::*name;
    };
    static const Kind kKinds[] = {
        {"BAS", &clsFiles::BASfile}, {"PAT", &clsFiles::PATfile}, {"STF", &clsFiles::STFfile},
        {"WQI", &clsFiles::WQIfile}, {"BRK", &clsFiles::BRKfile}, {"XY", &clsFiles::XYfile},
        {"PHF", &clsFiles::PHFfile}, {"CON", &clsFiles::CONfile},
    };
    ProFileLines read;
    for (const std::string& line : lines) {
        std::string name;
        const bool words = read.Next(line, name);
        if (!line.empty() && line[0] == ';') ProjectTitle = read.Comment();
        if (!words) continue;
        const std::string ext = GetFileExtension(name);
        const Kind* kind = nullptr;
        for (const Kind& k : kKinds)
            if (EqualsNoCase(ext, k.ext)) {
                kind = &k;
                break;
            }
        if (!kind) continue;
        // Only the bare name counts: a project file never points outside its folder. Blanks
        // after the folder part are trimmed as at the start of a line, or a save would.
        const std::string bare = TrimBlanks(BareFileName(name));
        if (kind->name == &clsFiles::XYfile) coordinatesNamed = bare.empty() ? name : bare;
        if (!bare.empty() && SectionFileExists(files.Path(), bare)) {
            files.*(kind->name) = bare;
        } else {
            // Said with the name the project file gives and the folder it was looked for in.
            if (kind->name == &clsFiles::BASfile)
                MsgBox(Str(1771) + "\r\n" +
                           NamedFileMissingText(files.PROfile, bare.empty() ? name : bare, files.Path()),
                       vbExclamation, DisplayName());
            files.*(kind->name) = "";
        }
    }
    SetStatusText(Str(1440), 0);
    return 0;
}

void OpenProFile() {
    const clsFiles& files = AppObject().Files();
    std::vector<std::string> lines;
    const std::string path = SectionFilePath(files.Path(), files.PROfile);
    int32_t err = kErrFileNotFound;
    BadLine bad;
    if (files.PROfile.empty() || !ReadSectionLines(path, lines, &err, &bad)) {
        Ui().SetMousePointer(vbDefault);
        // The file by its path, and why it was not read: the line and its fault, or the reason.
        std::string why = ReadFailureText(path, err);
        if (bad.number > 0)
            why = StrFilled(2408, {std::to_string(bad.number),
                                   Str(err == kErrBadRecordLength ? kReasonLineTooLong : kReasonZeroByte)});
        MsgBox(Str(1657) + "\r\n" + (path.empty() ? files.Path() : path) + ": " + why, vbExclamation,
               DisplayName());
        return;
    }
    if (ReadProFile(lines) == 0) ProFileLoaded = true;
}

std::string ProFileText() {
    const clsFiles& f = AppObject().Files();
    std::string out;
    AppendLine(out, ";" + std::string(ProjectTitle.str()));
    for (const std::string* name :
         {&f.BASfile, &f.PATfile, &f.STFfile, &f.WQIfile, &f.BRKfile, &f.XYfile, &f.PHFfile, &f.CONfile})
        AppendLine(out, *name);
    return out;
}

bool WriteProFile() {
    const clsFiles& files = AppObject().Files();
    const std::string name = BareFileName(files.PROfile);
    if (name.empty()) {
        ShowErrorMessage(kErrBadFileName, vbExclamation, files.PROfile);
        return false;
    }
    // Replaced as one step with the section files of the save: a failed write leaves the
    // previous project file whole. The project file has no backup.
    return SaveSectionFile(files.Path(), "~TMP.PRO", name, "", ProFileText());
}

}  // namespace pelmo
