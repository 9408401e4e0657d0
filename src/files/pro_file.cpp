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
        if (!bare.empty() && StoredNameRefusal(name).empty()) names.push_back(bare);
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
// The project file last read, not yet told: the lines that name files it cannot use, and the
// kinds it names nowhere because their lines name files of other kinds, each with its own
// sentence; kept for the message that stops an open without a basic-data or coordinates file.
struct UntoldFaults {
    std::string lines;                    // from "X.PRO names files that cannot be used:"
    std::vector<std::string> kindNotes;   // "X.PRO names no patterns file ..."
    std::vector<std::string> kindLabels;  // "patterns file", for the open that goes on without
    bool Empty() const { return lines.empty() && kindNotes.empty(); }
};
UntoldFaults untoldFaults;
// Why the project file names no basic-data (or no coordinates) file when the line where that
// file belongs names one of another kind ("" otherwise).
std::string basicDataNote, coordinatesNote;

// The kinds of section file, by the extension of their names, in the order of the project
// file's lines as the save writes them.
struct Kind {
    const char* ext;
    std::string clsFiles::*name;
    int32_t label;  // the project dialog's caption of the kind's row
};
constexpr Kind kKinds[] = {
    {"BAS", &clsFiles::BASfile, 481}, {"PAT", &clsFiles::PATfile, 490}, {"STF", &clsFiles::STFfile, 495},
    {"WQI", &clsFiles::WQIfile, 496}, {"BRK", &clsFiles::BRKfile, 489}, {"XY", &clsFiles::XYfile, 486},
    {"PHF", &clsFiles::PHFfile, 491}, {"CON", &clsFiles::CONfile, 485},
};
constexpr int kKindCount = int(std::size(kKinds));
constexpr int kBasKind = 0, kXyKind = 5;

// The kind as the project dialog names its row, within a sentence: "patterns file".
std::string KindLabel(int k) {
    std::string label = Str(kKinds[k].label);
    std::erase(label, '&');
    if (!label.empty() && label[0] >= 'A' && label[0] <= 'Z') label[0] = char(label[0] - 'A' + 'a');
    return label;
}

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

namespace {

// The project file's faults as one text; for an open that goes on, each with what the open
// does without it.
std::string FaultsText(const UntoldFaults& faults, bool opens) {
    std::string text = faults.lines;
    if (opens && !text.empty()) text += "\r\n" + Str(2530);
    for (std::size_t i = 0; i < faults.kindNotes.size(); ++i) {
        if (!text.empty()) text += "\r\n";
        text += faults.kindNotes[i];
        if (opens) text += "\r\n" + StrFilled(2693, {faults.kindLabels[i]});
    }
    return text;
}

}  // namespace

std::string TakeProFileFaults(bool opens) {
    return FaultsText(std::exchange(untoldFaults, UntoldFaults{}), opens);
}

std::string CoordinatesMissingText(const clsFiles& files) {
    const std::string named = files.XYfile.empty() ? CoordinatesFileNamed() : files.XYfile;
    if (named.empty() && !coordinatesNote.empty()) return Str(1536) + "\r\n" + coordinatesNote;
    return Str(1536) + "\r\n" +
           (named.empty() ? StrFilled(2572, {ShownFileName(files.PROfile)})
                          : NamedFileMissingText(files.PROfile, named, files.Path()));
}

std::string BasicDataUnnamedText(const std::string& proFile) {
    // A coordinates line naming another kind's file too is told here, where the open stops.
    return Str(1771) + "\r\n" +
           (basicDataNote.empty() ? StrFilled(2531, {ShownFileName(BareFileName(proFile))}) : basicDataNote) +
           (coordinatesNote.empty() ? "" : "\r\n" + coordinatesNote);
}

struct KeptProFileRead::State {
    ProFileLayout layout;
    std::string coordinatesNamed, basicDataNamed, basicDataNote, coordinatesNote;
    UntoldFaults untoldFaults;
};

KeptProFileRead::KeptProFileRead()
    : kept_(new State{Layout(), coordinatesNamed, basicDataNamed, basicDataNote, coordinatesNote,
                      untoldFaults}) {}

KeptProFileRead::~KeptProFileRead() {
    Layout() = std::move(kept_->layout);
    coordinatesNamed = std::move(kept_->coordinatesNamed);
    basicDataNamed = std::move(kept_->basicDataNamed);
    basicDataNote = std::move(kept_->basicDataNote);
    coordinatesNote = std::move(kept_->coordinatesNote);
    untoldFaults = std::move(kept_->untoldFaults);
}

void ForgetProFileLayout() {
    Layout() = ProFileLayout{};
    // The lines are gone with it.
    untoldFaults = UntoldFaults{};
    basicDataNote.clear();
    coordinatesNote.clear();
}

std::string NamedFileMissingText(const std::string& namedBy, const std::string& name,
                                 const std::string& folder) {
    return StrFilled(2407, {namedBy.empty() ? Str(2409) : ShownFileName(namedBy), ShownFileName(name),
                            FolderShown(folder)});
}

namespace {

// A line of the project file: the kind of the file it names (-1 when none) and the name as
// the messages give it.
struct NamedOnLine {
    int kind = -1;
    std::string name;
};

// Why the project file names no file of kind k, when it has the layout the save and the
// project dialog write (the title line, then one line per kind in their order) and the line
// where that kind belongs names a file of a kind another line names too: the same file (a
// line written over with another's name) or another one of that kind. "" otherwise: a file
// in another order is read the same, and a kind named nowhere is no fault of itself.
std::string KindNamedNowhereNote(int k, const std::vector<NamedOnLine>& lines, bool titleFirst,
                                 const std::string& proName) {
    const std::size_t place = std::size_t(k) + 1;
    if (!titleFirst || place >= lines.size()) return "";
    const NamedOnLine& at = lines[place];
    if (at.kind < 0 || at.kind == k) return "";
    int same = -1, other = -1;
    for (std::size_t i = 0; i < lines.size() && same < 0; ++i) {
        if (i == place || lines[i].kind != at.kind) continue;
        if (EqualsNoCase(lines[i].name, at.name))
            same = int(i);
        else if (other < 0)
            other = int(i);
    }
    const std::string number = std::to_string(place + 1);
    if (same >= 0)
        return StrFilled(2691, {proName, KindLabel(k), kKinds[k].ext, number, ShownFileName(at.name), KindLabel(at.kind),
                                std::to_string(same + 1)});
    if (other >= 0)
        return StrFilled(2692,
                         {proName, KindLabel(k), kKinds[k].ext, number, ShownFileName(at.name), KindLabel(at.kind)});
    return "";
}

// One message for what the file names. A project without its basic data does not open, so
// what it cannot use is told with that; one whose basic-data or coordinates file is named
// nowhere (or not there) stops where the network is read, and it is told there (kept in
// untoldFaults). Otherwise the open goes on without what the message names.
void TellProFileFaults(UntoldFaults told, const std::string& basicDataMissing, bool stopsLater,
                       bool keepMissing) {
    std::string message;
    if (!basicDataMissing.empty()) {
        if (!coordinatesNote.empty()) {
            told.kindNotes.insert(told.kindNotes.begin(), coordinatesNote);
            told.kindLabels.insert(told.kindLabels.begin(), KindLabel(kXyKind));
        }
        message = basicDataMissing;
        if (!told.Empty()) message += "\r\n" + FaultsText(told, false);
    } else if (keepMissing && stopsLater) {
        untoldFaults = std::move(told);
    } else {
        // Read for the engine or a save's read-back, which say themselves what they lack.
        if (!keepMissing)
            for (const std::string* note : {&coordinatesNote, &basicDataNote})
                if (!note->empty()) {
                    told.kindNotes.insert(told.kindNotes.begin(), *note);
                    told.kindLabels.insert(told.kindLabels.begin(), "");
                }
        message = FaultsText(told, keepMissing);
    }
    if (!message.empty()) {
        Ui().SetMousePointer(vbDefault);
        MsgBox(message, vbExclamation, DisplayName());
    }
}

}  // namespace

namespace {

// Why the line `number` names no file the project can use, as the project file's message says
// it ("" when it names one of kind k): a name the system would receive as another one, or as a
// path, names nothing here (the line stays as it is, and no file is looked for); a name of no
// kind is no section file; nor does a name holding a byte of another encoding.
std::string UnusableNameFault(const std::string& name, int k, const std::string& number) {
    std::string why = StoredNameRefusal(name);
    // Bytes of another encoding name no file this program's names can reach.
    if (const std::string byte = FirstNonCp1252Byte(name); why.empty() && !byte.empty())
        why = StrFilled(2224, {byte});
    if (!why.empty()) return StrFilled(2660, {number, ShownFileName(TrimBlanks(name)), why});
    return k < 0 ? StrFilled(2449, {number, ShownFileName(TrimBlanks(name))}) : std::string();
}

}  // namespace

namespace {

// Tells, or keeps for later, what the project file's lines did not give: the lines it cannot
// use (faults), the basic-data file named but missing, and each kind of file no line decided.
void TellWhatLinesLack(const std::string& faults, const std::vector<NamedOnLine>& named,
                       const std::array<int, kKindCount>& decidedBy, bool titleFirst,
                       const std::string& basicDataMissing, bool keepMissing) {
    const clsFiles& files = AppObject().Files();
    // Named as the other messages of the project file name it, "The project file" without a name.
    const std::string proName =
        BareFileName(files.PROfile).empty() ? Str(2409) : ShownFileName(BareFileName(files.PROfile));
    UntoldFaults told;
    if (!faults.empty()) told.lines = StrFilled(2447, {proName}) + faults;
    for (int k = 0; k < kKindCount; ++k) {
        if (decidedBy[std::size_t(k)] >= 0) continue;
        std::string note = KindNamedNowhereNote(k, named, titleFirst, proName);
        if (note.empty()) continue;
        if (k == kBasKind) {
            basicDataNote = std::move(note);
        } else if (k == kXyKind) {
            coordinatesNote = std::move(note);
        } else {
            told.kindNotes.push_back(std::move(note));
            told.kindLabels.push_back(KindLabel(k));
        }
    }
    const bool basicDataUnnamed = decidedBy[std::size_t(kBasKind)] < 0 && files.BASfile.empty();
    TellProFileFaults(std::move(told), basicDataMissing, files.XYfile.empty() || basicDataUnnamed,
                      keepMissing);
}

}  // namespace

int32_t ReadProFile(const std::vector<std::string>& lines, bool keepMissing) {
    SetStatusText(Str(1829), 0);
    clsFiles& files = AppObject().Files();
    coordinatesNamed.clear();
    basicDataNamed.clear();
    untoldFaults = UntoldFaults{};
    basicDataNote.clear();
    coordinatesNote.clear();
    std::string basicDataMissing;
    ProFileLayout layout;
    layout.path = ProjectFilePath();
    layout.lines = lines;
    layout.roles.assign(lines.size(), kKeptLine);
    std::vector<NamedOnLine> named(lines.size());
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
        if (const std::string fault = UnusableNameFault(name, k, number); !fault.empty()) {
            faults += "\r\n   " + fault;
            continue;
        }
        const Kind& kind = kKinds[k];
        // Only the bare name counts: a project file never points outside its folder. Blanks
        // after the folder part are trimmed as at the start of a line, or a save would.
        const std::string bare = TrimBlanks(BareFileName(name));
        named[i] = {k, bare.empty() ? name : bare};
        if (decidedBy[k] >= 0) {
            const int earlier = decidedBy[k];
            // A line naming the file an earlier one names again changes nothing: both name
            // the file read, and both follow a new name.
            if (!EqualsNoCase(layout.names[k], bare)) {
                layout.roles[std::size_t(earlier)] = kKeptLine;
                faults += "\r\n   " + StrFilled(2450, {std::to_string(earlier + 1), ShownFileName(layout.names[k]), number,
                                                       "." + std::string(kind.ext)});
            }
        }
        decidedBy[k] = int(i);
        layout.roles[i] = k;
        layout.names[k] = bare;
        if (kind.name == &clsFiles::XYfile) coordinatesNamed = named[i].name;
        if (kind.name == &clsFiles::BASfile) basicDataNamed = named[i].name;
        if (!bare.empty() && SectionFileExists(files.Path(), bare)) {
            files.*(kind.name) = bare;
            continue;
        }
        // Said with the name the project file gives and the folder it was looked for in.
        if (kind.name == &clsFiles::BASfile) {
            basicDataMissing =
                Str(1771) + "\r\n" + NamedFileMissingText(files.PROfile, named[i].name, files.Path());
        } else if (kind.name != &clsFiles::XYfile) {
            // (The coordinates file's absence is told by the basic-data reader.)
            faults += "\r\n   " +
                      StrFilled(2448, {number, ShownFileName(named[i].name), FolderShown(files.Path())});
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
    const bool titleFirst = !lines.empty() && !lines[0].empty() && lines[0][0] == ';';
    TellWhatLinesLack(faults, named, decidedBy, titleFirst, basicDataMissing, keepMissing);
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
    // The names are this project file's alone: a kind it does not name has no file, whatever
    // the project open before named.
    clsFiles& named = AppObject().Files();
    for (const Kind& k : kKinds) named.*(k.name) = "";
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
    // previous project file whole, and the file it replaces stays as its backup.
    return SaveSectionFile(files.Path(), kProjectTemporary, name, ProBackupName(name), ProFileText());
}

}  // namespace pelmo
