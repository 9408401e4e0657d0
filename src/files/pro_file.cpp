#include "files/pro_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>
#include <utility>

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
std::string coordinatesNamed, basicDataNamed;
// The lines of the project file last read that name files it cannot use, not yet told:
// kept for the message that stops an open without a coordinates file.
std::string untoldFaults;

// The kinds of section file, by the extension of their names, in the order of the project
// file's lines as the save writes them.
struct Kind {
    const char* ext;
    std::string clsFiles::*name;
};
constexpr Kind kKinds[] = {
    {"BAS", &clsFiles::BASfile}, {"PAT", &clsFiles::PATfile}, {"STF", &clsFiles::STFfile},
    {"WQI", &clsFiles::WQIfile}, {"BRK", &clsFiles::BRKfile}, {"XY", &clsFiles::XYfile},
    {"PHF", &clsFiles::PHFfile}, {"CON", &clsFiles::CONfile},
};
constexpr int kKindCount = int(std::size(kKinds));

int KindOfName(const std::string& name) {
    const std::string ext = GetFileExtension(name);
    for (int k = 0; k < kKindCount; ++k)
        if (EqualsNoCase(ext, kKinds[k].ext)) return k;
    return -1;
}

// The project file as it was last read, so that a save keeps its lines where the names they
// give have not changed: a line naming a file that is not there, one of no kind and one a
// later line overrides stay as they were until the user changes the project's names.
struct ProFileLayout {
    std::string path;  // the project file read ("" when none)
    std::vector<std::string> lines;
    std::vector<int> roles;  // per line: a kind it decides, kTitleLine, or kKeptLine
    std::array<std::string, kKindCount> names;
    std::string title;
};
constexpr int kTitleLine = -2, kKeptLine = -1;
ProFileLayout& Layout() {
    static ProFileLayout layout;
    return layout;
}

std::string ProjectFilePath() {
    const clsFiles& files = AppObject().Files();
    return files.PROfile.empty() ? std::string() : SectionFilePath(files.Path(), files.PROfile);
}

}  // namespace

const std::string& CoordinatesFileNamed() {
    return coordinatesNamed;
}

const std::string& BasicDataFileNamed() {
    return basicDataNamed;
}

std::string TakeProFileFaults() {
    return std::exchange(untoldFaults, std::string());
}

std::string CoordinatesMissingText(const clsFiles& files) {
    const std::string named = files.XYfile.empty() ? CoordinatesFileNamed() : files.XYfile;
    return Str(1536) + "\r\n" +
           (named.empty() ? StrFilled(2572, {files.PROfile})
                          : NamedFileMissingText(files.PROfile, named, files.Path()));
}

void ForgetProFileLayout() {
    Layout() = ProFileLayout{};
    untoldFaults.clear();  // the lines are gone with it
}

std::string NamedFileMissingText(const std::string& namedBy, const std::string& name,
                                 const std::string& folder) {
    return StrFilled(2407, {namedBy.empty() ? Str(2409) : namedBy, name, FolderShown(folder)});
}

int32_t ReadProFile(const std::vector<std::string>& lines, bool keepMissing) {
    SetStatusText(Str(1829), 0);
    clsFiles& files = AppObject().Files();
    coordinatesNamed.clear();
    basicDataNamed.clear();
    untoldFaults.clear();
    std::string basicDataMissing;
    ProFileLayout layout;
    layout.path = ProjectFilePath();
    layout.lines = lines;
    layout.roles.assign(lines.size(), kKeptLine);
    std::array<int, kKindCount> decidedBy;
    decidedBy.fill(-1);
    int titleLine = -1;
    std::string faults;
    ProFileLines read;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::string name;
        const bool words = read.Next(line, name);
        if (!line.empty() && line[0] == ';') {
            ProjectTitle = read.Comment();
            titleLine = int(i);
        }
        if (!words) continue;
        const std::string number = std::to_string(i + 1);
        const int k = KindOfName(name);
        if (k < 0) {
            faults += "\r\n   " + StrFilled(2449, {number, TrimBlanks(name)});
            continue;
        }
        const Kind& kind = kKinds[k];
        // Only the bare name counts: a project file never points outside its folder. Blanks
        // after the folder part are trimmed as at the start of a line, or a save would.
        const std::string bare = TrimBlanks(BareFileName(name));
        if (decidedBy[k] >= 0) {
            const int earlier = decidedBy[k];
            // A line naming the file an earlier one names again changes nothing: both name
            // the file read, and both follow a new name.
            if (!EqualsNoCase(layout.names[k], bare)) {
                layout.roles[std::size_t(earlier)] = kKeptLine;
                faults += "\r\n   " + StrFilled(2450, {std::to_string(earlier + 1), layout.names[k], number,
                                                       "." + std::string(kind.ext)});
            }
        }
        decidedBy[k] = int(i);
        layout.roles[i] = k;
        layout.names[k] = bare;
        if (kind.name == &clsFiles::XYfile) coordinatesNamed = bare.empty() ? name : bare;
        if (kind.name == &clsFiles::BASfile) basicDataNamed = bare.empty() ? name : bare;
        if (!bare.empty() && SectionFileExists(files.Path(), bare)) {
            files.*(kind.name) = bare;
            continue;
        }
        // Said with the name the project file gives and the folder it was looked for in.
        if (kind.name == &clsFiles::BASfile) {
            basicDataMissing = Str(1771) + "\r\n" +
                               NamedFileMissingText(files.PROfile, bare.empty() ? name : bare, files.Path());
        } else if (kind.name != &clsFiles::XYfile) {
            // (The coordinates file's absence is told by the basic-data reader.)
            faults +=
                "\r\n   " + StrFilled(2448, {number, bare.empty() ? name : bare, FolderShown(files.Path())});
            // The name stays, so that the project file keeps naming it; the file is not made.
            if (keepMissing && !bare.empty()) {
                files.*(kind.name) = bare;
                continue;
            }
        }
        files.*(kind.name) = "";
    }
    if (titleLine >= 0) layout.roles[std::size_t(titleLine)] = kTitleLine;
    layout.title = ProjectTitle.str();
    Layout() = std::move(layout);
    // Named as the other messages of the project file name it, "The project file" without a name.
    const std::string named = BareFileName(files.PROfile);
    if (!faults.empty()) faults = StrFilled(2447, {named.empty() ? Str(2409) : named}) + faults;
    // One message for what the file names: a project without its basic data does not open,
    // so the lines it cannot use are told with that; one without a coordinates file (none
    // named, or not there) stops where the network is read, and they are told there.
    std::string message;
    if (!basicDataMissing.empty())
        message = basicDataMissing + (faults.empty() ? "" : "\r\n" + faults);
    else if (keepMissing && !faults.empty() && files.XYfile.empty())
        untoldFaults = faults;
    else if (!faults.empty())
        message = faults + (keepMissing ? "\r\n" + Str(2530) : "");
    if (!message.empty()) {
        Ui().SetMousePointer(vbDefault);
        MsgBox(message, vbExclamation, DisplayName());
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
    if (ReadProFile(lines, true) == 0) ProFileLoaded = true;
}

std::string ProFileText() {
    const clsFiles& f = AppObject().Files();
    const ProFileLayout& layout = Layout();
    std::string out;
    if (layout.path.empty() || layout.path != ProjectFilePath()) {
        AppendLine(out, ";" + std::string(ProjectTitle.str()));
        for (const Kind& k : kKinds) AppendLine(out, f.*(k.name));
        return out;
    }
    // The file as read, each line whose name or title changed since written anew, and the
    // names of kinds it had no line for after them.
    std::array<bool, kKindCount> written{};
    if (std::find(layout.roles.begin(), layout.roles.end(), kTitleLine) == layout.roles.end() &&
        !ProjectTitle.Trimmed().empty())
        AppendLine(out, ";" + std::string(ProjectTitle.str()));
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        const int role = layout.roles[i];
        if (role == kTitleLine && ProjectTitle.str() != layout.title) {
            AppendLine(out, ";" + std::string(ProjectTitle.str()));
        } else if (role >= 0) {
            written[std::size_t(role)] = true;
            const std::string& now = f.*(kKinds[role].name);
            AppendLine(out, EqualsNoCase(now, layout.names[std::size_t(role)]) ? layout.lines[i] : now);
        } else {
            AppendLine(out, layout.lines[i]);
        }
    }
    for (int k = 0; k < kKindCount; ++k)
        if (!written[std::size_t(k)] && !(f.*(kKinds[k].name)).empty()) AppendLine(out, f.*(kKinds[k].name));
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
