// The project as a whole: its files' state since the open, clearing the model, opening each
// section file and the whole project, and the save of every file it names.
#include "files/project.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

#include "files/bas_file.h"
#include "files/bas_problems.h"
#include "files/brk_file.h"
#include "files/con_file.h"
#include "files/file_paths.h"
#include "files/input_check.h"
#include "files/kept_comments.h"
#include "files/model_arrays.h"
#include "files/open_checks.h"
#include "files/pat_file.h"
#include "files/phf_file.h"
#include "files/pro_file.h"
#include "files/project_settings.h"
#include "files/read_back.h"
#include "files/save_journal.h"
#include "files/save_progress.h"
#include "files/section_io.h"
#include "files/section_text.h"
#include "files/stf_file.h"
#include "files/wqi_file.h"
#include "files/xy_file.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/object_model.h"
#include "model/ranges.h"
#include "model/sections.h"
#include "platform/end_guard.h"
#include "platform/fs.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

ProjectHooks& Hooks() {
    static ProjectHooks hooks;
    return hooks;
}

namespace {

template <class F, class... A>
void Call(const std::function<F>& hook, A&&... args) {
    if (hook) hook(std::forward<A>(args)...);
}

// What the save must know of the files as they were read.
struct KindFiles {
    SectionKind kind;
    std::string clsFiles::*name;  // nullptr: the PXY file, named after the coordinates file
    const char* temp;
    const char* backup;
    bool (*write)();  // the kind's writer (the PXY file's is the coordinates writer)
};
constexpr KindFiles kKinds[] = {
    {SectionKind::kBas, &clsFiles::BASfile, "~TMP.BAS", "BAS.BAK", [] { return WriteBasFile("~TMP.BAS"); }},
    {SectionKind::kXy, &clsFiles::XYfile, "~TMP.XY", "XY.BAK", [] { return WriteXYFile("~TMP.XY"); }},
    {SectionKind::kPxy, nullptr, "~TMP.PXY", "PXY.BAK", nullptr},
    {SectionKind::kPat, &clsFiles::PATfile, "~TMP.PAT", "PAT.BAK", [] { return WritePatFile("~TMP.PAT"); }},
    {SectionKind::kStf, &clsFiles::STFfile, "~TMP.STF", "STF.BAK",
     [] { return WriteStfFile("~TMP.STF", false); }},
    {SectionKind::kWqi, &clsFiles::WQIfile, "~TMP.WQI", "WQI.BAK", [] { return WriteWqiFile("~TMP.WQI"); }},
    {SectionKind::kBrk, &clsFiles::BRKfile, "~TMP.BRK", "BRK.BAK",
     [] { return Hooks().writeBrkFile ? Hooks().writeBrkFile("~TMP.BRK") : WriteBrkFile("~TMP.BRK"); }},
    {SectionKind::kPhf, &clsFiles::PHFfile, "~TMP.PHF", "PHF.BAK", [] { return WritePhfFile("~TMP.PHF"); }},
    {SectionKind::kCon, &clsFiles::CONfile, "~TMP.CON", "CONTOUR.BAK",
     [] { return WriteConFile("~TMP.CON"); }},
};
constexpr std::size_t kKindCount = std::size(kKinds);

const KindFiles& KindOf(SectionKind kind) {
    return kKinds[std::size_t(kind)];
}

// The stored name of the kind's file in the project now named ("" when it has none).
std::string KindFileName(SectionKind kind) {
    const clsFiles& files = AppObject().Files();
    if (kind == SectionKind::kPxy) return files.XYfile.empty() ? std::string() : PxyFileName(files.XYfile);
    return files.*(KindOf(kind).name);
}

// A section file that could not be read whole when the project was opened: its data in
// memory is not the file's, so a save never writes it from memory without asking. The path
// is where the file was read, so that a save under other names can copy it as it stands;
// openText is what the writer made of the data right after the open, so that a save can
// tell whether that data changed since.
struct UnreadFile {
    bool failed = false;
    bool missing = false;  // the project file names it, the folder lacks it
    // Read with problems the user let pass (the network's files), said as what a save would
    // change in it; the backups keep the files as opened once it is replaced. "" for a file
    // not read at all.
    std::string why;
    std::string path;
    bool haveOpenText = false;
    std::string openText;
};
struct ProjectFileState {
    std::array<UnreadFile, kKindCount> unread;
    // The network's files as they were read.
    std::vector<std::string> networkPaths;
    // After a save replaced files read in part, the backups in that folder hold the files as
    // opened and stay.
    bool keepBackups = false;
    std::string keepBackupsFolder;
    bool keptTold = false;
    // Each project file as it was when read or last written, by path.
    std::map<std::string, FileStamp> stamps;
    // Each kind's comment lines its writer does not write, put back by every save.
    std::array<KeptComments, kKindCount> comments;
};
ProjectFileState& State() {
    static ProjectFileState state;
    return state;
}

UnreadFile& Unread(SectionKind kind) {
    return State().unread[std::size_t(kind)];
}

void NoteUnread(SectionKind kind, bool missing = false, const std::string& partly = {}) {
    UnreadFile& unread = Unread(kind);
    unread.failed = true;
    unread.missing = missing;
    unread.why = partly;
    unread.path = SectionFilePath(AppObject().Files().Path(), KindFileName(kind));
}

bool SameFile(const std::string& a, const std::string& b) {
    // One name is one file, also when it is a link that leads nowhere.
    if (!a.empty() && a == b) return true;
    const FileStamp x = StampOf(a), y = StampOf(b);
    return x.exists && y.exists && x.device == y.device && x.inode == y.inode;
}

// A file named by the project that is there but is no regular file: said once, and never read.
bool ReadableSectionFile(const std::string& storedName) {
    const std::string path = SectionFilePath(AppObject().Files().Path(), storedName);
    if (path.empty() || !FileExists(path) || IsRegularFile(path)) return true;
    Ui().SetMousePointer(vbDefault);
    MsgBox(BareFileName(storedName) + " " + Str(2470) + "\r\n" + Str(2471), vbExclamation, DisplayName());
    return false;
}

constexpr double kNoCoordinate = -1E10;

}  // namespace

void EraseModelArrays() {
    ForEachErasedArray([](auto& array) { array.Erase(); });
    for (int32_t i = TitleLines.LBound(); i <= TitleLines.UBound(); ++i) TitleLines(i) = Fixed80();
    for (int32_t i = StfOptionComments.LBound(); i <= StfOptionComments.UBound(); ++i)
        StfOptionComments(i) = Fixed80();
    StfKeptInitialLines.clear();
    ReliabilityCalculated = false;
}

namespace {

// False when the file cannot be read: the user has been told why, naming the file (and the
// line at fault, as the reader's own line errors name it).
bool ReadLines(const std::string& storedName, std::vector<std::string>& lines, int32_t errorInLineId,
               int32_t fileTextId) {
    return ReadSectionFileLines(storedName, lines, errorInLineId, fileTextId);
}

bool Exists(const std::string& storedName) {
    return SectionFileExists(AppObject().Files().Path(), storedName);
}

// Half the straight distance between the link's end nodes; 0 when either has no coordinates.
float MapLength(int32_t l) {
    const int32_t a = LinkNode1(l), b = LinkNode2(l);
    if (a < 1 || b < 1 || a > NodeX.UBound() || b > NodeX.UBound()) return 0;
    const double xa = NodeX(a), ya = NodeY(a), xb = NodeX(b), yb = NodeY(b);
    if (xa == kNoCoordinate || ya == kNoCoordinate || xb == kNoCoordinate || yb == kNoCoordinate) return 0;
    return float(0.5 * std::sqrt((xb - xa) * (xb - xa) + (yb - ya) * (yb - ya)));
}

void FillMapLengths() {
    if (LinkMapLengths.UBound() < LinkCount) LinkMapLengths.ReDimPreserve(1, LinkCount);
    for (int32_t l = 1; l <= LinkCount; ++l) LinkMapLengths(l) = MapLength(l);
}

}  // namespace

// ---------------------------------------------------------------------------------------

void ClearModel() {
    ProjectHooks& hooks = Hooks();
    if (AppObject().Status != 0) {
        Call(hooks.lockProjectFiles, false);
        ProFileLoaded = ControlsLoaded = PatFileLoaded = ConFileLoaded = WqiFileLoaded = false;
        AppObject().Status = 0;
        EraseModelArrays();
        // Statistics shown instead of a time step belong to the results now closed.
        NodeStatMode = LinkStatMode = 0;
        Call(hooks.closeResultsFile);
        Call(hooks.closeProjectWindows);
        AppObject().Status = 0;
    }
    SetStatusText(LanguageOffset != 0 ? "Freeing model..." : "Vrijgeven model...", 0);
    Ui().SetMousePointer(vbHourglass);
    ResetAppObject();
    // The object model and the sections picked on it describe the network just erased.
    Model.reset();
    SelectedSections = std::make_shared<ColSection>();
    State() = ProjectFileState{};
    PxyFileIncomplete = false;
    SetStatusText("", 0);
    Ui().SetMousePointer(vbDefault);
    clsPelmo& app = AppObject();
    app.Name = Str(721);
    LoadConfigDefaults();
    Call(hooks.loadShellDefaults);
}

// ---------------------------------------------------------------------------------------

bool OpenPatFile() {
    PatFileLoaded = false;
    try {
        std::vector<std::string> lines;
        if (!ReadLines(AppObject().Files().PATfile, lines, 1661, 1662)) {
            SetStatusText(Str(1663), 1);
            return false;
        }
        if (!CountPatterns(lines)) return true;
        if (ReadPatFile(lines)) PatFileLoaded = true;
        return true;
    } catch (const std::exception&) {
        Ui().SetMousePointer(vbDefault);
        SetStatusText(Str(1663), 1);
        return false;
    }
}

bool OpenStfFile() {
    ControlsLoaded = false;
    try {
        std::vector<std::string> lines;
        if (!ReadLines(AppObject().Files().STFfile, lines, 1083, 1774)) {
            SetStatusText(Str(1663), 1);
            return false;
        }
        if (ReadStfFile(lines)) ControlsLoaded = true;
        return true;
    } catch (const std::exception& e) {
        Ui().SetMousePointer(vbDefault);
        MsgBox(e.what(), vbExclamation, DisplayName());
        SetStatusText(Str(1663), 1);
        return false;
    }
}

bool OpenWqiFile() {
    WqiFileLoaded = false;
    clsSettings& s = AppObject().Settings();
    try {
        s.Qualflag = 0;
        std::vector<std::string> lines;
        if (!ReadLines(AppObject().Files().WQIfile, lines, 1661, 1668)) {
            SetStatusText(Str(1440), 0);
            return false;
        }
        if (CountWqiEntries(lines) && ReadWqiFile(lines))
            WqiFileLoaded = true;
        else
            s.Qualflag = 0;
        return true;
    } catch (const std::exception&) {
        Ui().SetMousePointer(vbDefault);
        SetStatusText(Str(1440), 0);
        return false;
    }
}

bool OpenBrkFile() {
    BrkFileLoaded = false;
    try {
        // The reliability selection is part of every project: without a hook of its own the
        // file's own reader runs, so that a project is never saved without its selection.
        const bool read = Hooks().readBrkFile ? Hooks().readBrkFile() : ReadBrkFile();
        if (read) BrkFileLoaded = true;
        return true;
    } catch (const std::exception&) {
        Ui().SetMousePointer(vbDefault);
        SetStatusText(Str(1663), 1);
        return false;
    }
}

void OpenConFile() {
    Ui().SetMousePointer(vbHourglass);
    ConFileLoaded = false;
    try {
        if (ReadConFile() == 0) ConFileLoaded = true;
    } catch (const std::exception& e) {
        // Never without a word: the polylines are not the file's, and the save keeps it.
        ContourLines.ReDim(0, 0);
        SetProgressVisible(false, "");
        Ui().SetMousePointer(vbDefault);
        MsgBox(Str(kReasonUnreadable) + " " + AppObject().Files().CONfile + "\r\n" + e.what(), vbExclamation,
               DisplayName());
    }
    Ui().SetMousePointer(vbDefault);
}

void OpenCoordinates() {
    MapXMin = MapYMin = 1E20;
    MapXMax = MapYMax = -1E20;
    if (AppObject().Files().XYfile.empty()) {
        Ui().SetMousePointer(vbDefault);
        MsgBox(Str(1655), vbExclamation, DisplayName());
        return;
    }
    try {
        if (!ReadXYFile()) return;
        ReadPxyFile();
        CoordSearchPos = 1;
        for (int32_t i = 1; i <= NodeCount; ++i) {
            const int32_t r = CheckNodeCoordinates(CleanString(NodeNames(i), false));
            if (r > 0) {
                NodeX(i) = CoordRecords(r).X;
                NodeY(i) = CoordRecords(r).Y;
                MapXMin = std::min(MapXMin, NodeX(i));
                MapXMax = std::max(MapXMax, NodeX(i));
                MapYMin = std::min(MapYMin, NodeY(i));
                MapYMax = std::max(MapYMax, NodeY(i));
            } else {
                NodeX(i) = NodeY(i) = kNoCoordinate;
            }
        }
        // Both ends must be placed for a map length.
        FillMapLengths();
    } catch (const std::exception&) {
        Ui().SetMousePointer(vbDefault);
        MsgBox(Str(1656), vbExclamation, DisplayName());
        return;
    }
    Call(Hooks().loadProjectSettings, false);
    // The quality colours mean nothing without a water-quality analysis.
    if (AppObject().Settings().Qualflag == 0 && NodeParamChoice == 7 && LinkParamChoice == 27) {
        NodeParamChoice = 1;
        LinkParamChoice = 21;
    }
    Call(Hooks().showNetwork);
}

// ---------------------------------------------------------------------------------------

namespace {

// The message of a failure that ends the open; Status becomes 0.
void StopOpen(const std::string& message) {
    Ui().SetMousePointer(vbDefault);
    MsgBox(message, vbExclamation, DisplayName());
    AppObject().Status = 0;
}

// The kind of a file the kind's writer writes (the coordinates writer writes the PXY file too).
SectionKind WrittenKind(SectionKind kind, const std::string& fileName) {
    return kind == SectionKind::kXy && EqualsNoCaseAscii(GetFileExtension(fileName), "PXY") ? SectionKind::kPxy
                                                                                          : kind;
}

// The file with the comment lines of its kind put back where they stood; `placed`, when
// given, gets where they stand in it (the text itself stays in the write).
void KeepComments(SectionKind kind, SectionFileWrite& write, std::vector<PlacedComments>* placed) {
    const KeptComments& kept = State().comments[std::size_t(WrittenKind(kind, write.fileName))];
    if (kept.Empty()) {
        if (placed) placed->emplace_back();
        return;
    }
    PlacedComments p = PlaceKeptComments(kept, write.contents);
    write.contents = std::move(p.text);
    p.text.clear();
    if (placed) placed->push_back(std::move(p));
}

// What the kind's writer would write now, collected without writing; false after a failure
// it reported, or a failure it threw (reported here). `bare`: as the writer writes it, without
// the file's comment lines, and a failure untold. `placed` gets, for each write, where the
// kept comments stand in it; `progress` hears before the writer and the comments' step.
bool CollectKind(SectionKind kind, std::vector<SectionFileWrite>& writes, bool bare = false,
                 std::vector<PlacedComments>* placed = nullptr, const std::function<void()>& progress = {}) {
    const clsFiles& files = AppObject().Files();
    const std::string name = KindFileName(kind);
    if (name.empty()) return true;
    if (progress) progress();
    if (kind == SectionKind::kPxy) {
        // Written by the coordinates writer unless it was read in part; asked for on its own.
        writes.push_back({files.Path(), KindOf(kind).temp, name, KindOf(kind).backup, PxyFileText()});
        if (!bare) KeepComments(kind, writes.back(), placed);
        return true;
    }
    SectionWriteCapture capture;
    bool ok = false;
    try {
        ok = KindOf(kind).write();
    } catch (const std::exception& e) {
        if (bare) return false;
        // A writer that cannot write what it holds fails the save; it never ends the program.
        Ui().SetMousePointer(vbDefault);
        SetProgressVisible(false, "");
        MsgBox(BareFileName(name) + " " + Str(2484) + " " + e.what() + "\r\n" + Str(2481), vbExclamation,
               DisplayName());
        return false;
    }
    if (!ok) return false;
    if (progress) progress();
    for (SectionFileWrite& w : capture.writes) {
        if (!bare) KeepComments(kind, w, placed);
        writes.push_back(std::move(w));
    }
    return true;
}

// The comment lines of each file as it is now that its writer does not write from the data
// read, in either language (its comment blocks are in the language of the save that wrote it).
void NoteKeptComments() {
    const clsFiles& files = AppObject().Files();
    for (const KindFiles& k : kKinds) {
        KeptComments& kept = State().comments[std::size_t(k.kind)];
        kept = KeptComments{};
        const std::string name = KindFileName(k.kind);
        std::vector<std::string> lines;
        if (name.empty() || !ReadSectionLines(SectionFilePath(files.Path(), name), lines) ||
            std::none_of(lines.begin(), lines.end(), [](const std::string& l) { return IsCommentLine(l); }))
            continue;
        // The writers run for their comments only: what they would tell is not for the user.
        struct Silent {
            UserInterface* shown = &Ui();
            Silent() { InstallUi(nullptr); }
            ~Silent() { InstallUi(shown); }
        } silent;
        const std::vector<std::string> own = TextsInEveryLanguage([&](std::string& text) {
            std::vector<SectionFileWrite> writes;
            if (!CollectKind(k.kind, writes, true)) return false;
            for (const SectionFileWrite& w : writes)
                if (WrittenKind(k.kind, w.fileName) == k.kind) text = w.contents;
            return true;
        });
        kept = CommentLinesKept(lines, own);
    }
}

// The contents the kind's writer gives for its own file now ("" and false when it gives
// none or fails).
bool KindText(SectionKind kind, std::string& text) {
    std::vector<SectionFileWrite> writes;
    const std::string name = KindFileName(kind);
    if (!CollectKind(kind, writes)) return false;
    for (const SectionFileWrite& w : writes)
        if (EqualsNoCaseAscii(w.fileName, BareFileName(name))) {
            text = w.contents;
            return true;
        }
    return false;
}

// Notes each project file as it is now (read, or just written), and what the writers make of
// the data of the files not read whole. The kept comments are found at the open; a save
// knows where it put them (NoteSavedComments), without running the writers again.
void NoteFilesAsRead(bool opened) {
    ProjectFileState& state = State();
    const clsFiles& files = AppObject().Files();
    if (opened) NoteKeptComments();
    state.stamps.clear();
    auto stamp = [&](const std::string& name) {
        const std::string path = SectionFilePath(files.Path(), name);
        if (!path.empty()) state.stamps[path] = StampOf(path);
    };
    stamp(files.PROfile);
    for (const KindFiles& k : kKinds) {
        stamp(KindFileName(k.kind));
        UnreadFile& unread = Unread(k.kind);
        if (unread.failed && !unread.haveOpenText) unread.haveOpenText = KindText(k.kind, unread.openText);
    }
}

// The network's files (basic data, coordinates and polylines) read; false when the open
// stops, which has been told.
bool OpenNetworkFiles() {
    clsPelmo& app = AppObject();
    const clsFiles& files = app.Files();
    // Without a basic-data file there is no network: one named but missing was told as the
    // project file was read; one not named at all is told here.
    if (files.BASfile.empty()) {
        if (BasicDataFileNamed().empty()) {
            // With the project file's lines that named no basic-data file it can use.
            const std::string faults = TakeProFileFaults();
            StopOpen(BasicDataUnnamedText(files.PROfile) + (faults.empty() ? "" : "\r\n" + faults));
        }
        app.Status = 0;
        return false;
    }
    // The network cannot be read from a folder, FIFO or device: the project does not open, as
    // without the file. (Its polylines are optional: their reader tells such a file and goes on.)
    if (const std::string why = NetworkFileUnreadable(); !why.empty()) {
        StopOpen(why);
        return false;
    }
    int32_t r = kBasReadOk;
    try {
        r = ReadBasFile(files.BASfile);
    } catch (const std::exception& e) {
        // A failure while the PXY file was read ends the open with its own description.
        StopOpen(Str(1166) + ShortNumberText(ErrorNumberOf(e)) + " " + e.what());
        return false;
    }
    if (r != kBasReadOk) {
        // The reader has told why (a network without coordinates too); a half-read project
        // is not open.
        Ui().SetMousePointer(vbDefault);
        app.Status = 0;
        return false;
    }
    // Problems the user let pass left lines out or changed values: the files as opened are
    // kept by every save unless the network is changed, and then replaced only when the user
    // agrees to what the question names; their backups keep them.
    // Each file is named for what was told of it: a fault of the coordinates alone leaves the
    // basic data read whole; the coordinates, read with a network read in part, are kept with
    // it and named for that.
    if (InputErrorsLogged) {
        const bool basOwn = BasOwnProblemsTold();
        if (basOwn) {
            const std::string changes = BasReadChangesText();
            NoteUnread(SectionKind::kBas, false, changes.empty() ? Str(2474) : changes);
        }
        if (const std::string xyChanges = XyReadChangesText(); !xyChanges.empty())
            NoteUnread(SectionKind::kXy, false, xyChanges);
        else if (basOwn)
            NoteUnread(SectionKind::kXy, false, StrFilled(1485, {files.BASfile}));
    }
    for (const std::string& name :
         {files.BASfile, files.XYfile, files.XYfile.empty() ? std::string() : PxyFileName(files.XYfile)})
        if (!name.empty()) State().networkPaths.push_back(SectionFilePath(files.Path(), name));
    if (NodeCount >= 2 && LinkCount == 0) {
        StopOpen(Str(1539) + "\r\n" + StrFilled(2340, {files.BASfile, std::to_string(NodeCount)}));
        return false;
    }
    return true;
}

// An optional file that is there: read unless it is no regular file; noted when not read
// whole. One the project file names but the folder lacks (told as the project file was read)
// is noted as not read, so that a save neither empties its line nor makes the file unasked.
bool OptionalFilePresent(SectionKind kind) {
    const std::string& name = AppObject().Files().*(KindOf(kind).name);
    if (!Exists(name)) {
        if (!name.empty()) NoteUnread(kind, true);
        return false;
    }
    if (ReadableSectionFile(name)) return true;
    NoteUnread(kind);
    return false;
}

// An optional file its reader did not load is noted as not read whole.
void NoteOptionalRead(SectionKind kind, bool loaded) {
    if (!loaded && !Unread(kind).failed) NoteUnread(kind);
}

// The optional section files, each read when it is there; the tables of one not read start
// empty, whatever project was open before.
void OpenOptionalFiles() {
    PatFileLoaded = false;
    if (OptionalFilePresent(SectionKind::kPat)) {
        OpenPatFile();
        NoteOptionalRead(SectionKind::kPat, PatFileLoaded);
    }
    if (Unread(SectionKind::kPat).failed) {
        DayPatternValues.ReDim(0, 7, 0, 0);
        LeakageRates.ReDim(0, 0);
        CorrectionFactors.ReDim(0, 0);
        GrowthRates.ReDim(0, 0);
        HourPatternValues.ReDim(0, HourPatternCount + 10, 0, 0);
    }
    ControlsLoaded = false;
    PressureSettings.ReDim(0, 0);
    if (OptionalFilePresent(SectionKind::kStf)) {
        OpenStfFile();
        NoteOptionalRead(SectionKind::kStf, ControlsLoaded);
    }
    // Without rules read, entry 0 stays the spare one and a rule added later is entry 1.
    if (!ControlsLoaded) {
        ControlRules.ReDim(0, 0);
        FlushRules.ReDim(0, 0);
        StfKeptInitialLines.clear();
    }
    WqiFileLoaded = false;
    if (OptionalFilePresent(SectionKind::kWqi)) {
        OpenWqiFile();
        NoteOptionalRead(SectionKind::kWqi, WqiFileLoaded);
    }
    // Without a water-quality file read, the tables start empty with their spare entry 0.
    if (!WqiFileLoaded) {
        ConcPatternValues.ReDim(0, ConcPatternCount + 10, 0, 0);
        TankReactions.ReDim(0, 0);
        InitialQualities.ReDim(0, 0);
        BulkReactions.ReDim(0, 0);
        WallReactions.ReDim(0, 0);
        QualitySources.ReDim(0, 0);
    }
    BrkFileLoaded = false;
    if (OptionalFilePresent(SectionKind::kBrk)) {
        OpenBrkFile();
        NoteOptionalRead(SectionKind::kBrk, BrkFileLoaded);
        // Its sections' closable pipes come from the network: laid out on a network read in
        // part, they would replace the file's own at the next save. Kept with the network.
        if (BrkFileLoaded && Unread(SectionKind::kBas).failed && !Unread(SectionKind::kBrk).failed)
            NoteUnread(SectionKind::kBrk, false, StrFilled(1486, {AppObject().Files().BASfile}));
    }
    // An empty selection: nothing of the previous project's stays.
    if (!BrkFileLoaded) {
        ReliabilityItems.ReDim(0, 0);
        ReliabilityItemCount = 0;
    }
    BrkFileLoaded = true;
    PhfFileLoaded = false;
    if (OptionalFilePresent(SectionKind::kPhf)) {
        ReadPhfFile();
        NoteOptionalRead(SectionKind::kPhf, PhfFileLoaded);
    }
    if (!PhfFileLoaded && !Unread(SectionKind::kPhf).failed) {
        TankCurves.ReDim(0, 0);
        PumpCurves.ReDim(0, 0);
        HydrantCurves.ReDim(0, 0);
    }
    ConFileLoaded = false;
    if (OptionalFilePresent(SectionKind::kCon)) {
        OpenConFile();
        NoteOptionalRead(SectionKind::kCon, ConFileLoaded);
    }
}

// A line of the messages about files whose links lead out of the project folder: the file's
// name and where it leads; "" for a file that stays within.
std::string OutsideLinkLine(const std::string& path) {
    const std::string there = LeadsOutsideFolder(path);
    return there.empty() ? std::string() : "\r\n   " + NameOfPath(path) + " -> " + there;
}

// Told once at the open: every file of the project whose link leads out of its folder (the
// project file, its section files, its settings file and the engine's). They are read as
// they are; a save asks before it writes through one, and the engine refuses them.
void TellOutsideLinks() {
    const clsFiles& files = AppObject().Files();
    const std::string& folder = files.Path();
    std::vector<std::string> paths = {JoinPath(folder, files.PROfile)};
    for (const std::string* f : {&files.BASfile, &files.XYfile, &files.PATfile, &files.STFfile, &files.WQIfile,
                                 &files.BRKfile, &files.PHFfile, &files.CONfile})
        if (!f->empty()) paths.push_back(SectionFilePath(folder, *f));
    if (!files.XYfile.empty()) paths.push_back(SectionFilePath(folder, PxyFileName(files.XYfile)));
    paths.push_back(ProjectSettingsPath());
    const std::string engineSettings = FindFileNoCase(folder, "QORSIM.INI");
    paths.push_back(engineSettings.empty() ? JoinPath(folder, "QORSIM.INI") : engineSettings);
    std::string lines;
    for (const std::string& path : paths)
        if (const std::string line = OutsideLinkLine(path); lines.find(line) == std::string::npos) lines += line;
    if (lines.empty()) return;
    Ui().SetMousePointer(vbDefault);
    MsgBox(Str(2796) + lines, vbExclamation, DisplayName());
}

}  // namespace

void OpenProject() {
    clsPelmo& app = AppObject();
    clsFiles& files = app.Files();
    ProjectHooks& hooks = Hooks();
    State() = ProjectFileState{};
    // The object model and the sections picked on it describe the network read before: the
    // readers lay out this network's sections on a model of its own.
    Model.reset();
    SelectedSections = std::make_shared<ColSection>();
    app.Status = 1;
    files.OUTfile.clear();
    files.RPTfile.clear();
    files.ASCfile.clear();
    TellOutsideLinks();
    if (!OpenNetworkFiles()) return;
    // The project file's lines it cannot use, kept while it named no coordinates file (one
    // was named since, in the project dialog): the project opens without them.
    if (const std::string faults = TakeProFileFaults(true); !faults.empty()) {
        Ui().SetMousePointer(vbDefault);
        MsgBox(faults, vbExclamation, DisplayName());
    }
    if (PxyFileIncomplete) NoteUnread(SectionKind::kPxy);
    app.Status = 1;
    FillMapLengths();
    HeadLossFormula = 1;
    Density = 1.0f;
    Viscosity = 1.31E-6f;
    Call(hooks.setUnitLabels);
    OpenOptionalFiles();
    // What one file names that another of the project lacks, told once (a file not read was
    // told already; a project without a library or patterns file has none to lack).
    const clsFiles& named = app.Files();
    if (const std::string missing =
            MissingReferencesText({named.PHFfile.empty() || Unread(SectionKind::kPhf).failed,
                                   named.PATfile.empty() || Unread(SectionKind::kPat).failed,
                                   named.WQIfile.empty() || Unread(SectionKind::kWqi).failed,
                                   // One named and missing was told as the project file was read.
                                   named.PHFfile.empty() && !Unread(SectionKind::kPhf).failed});
        !missing.empty()) {
        Ui().SetMousePointer(vbDefault);
        MsgBox(missing, vbExclamation, DisplayName());
    }
    if (app.Settings().CheckInput) {
        try {
            CheckInputData();
        } catch (const std::exception& e) {
            ShowErrorMessage(ErrorNumberOf(e), vbExclamation, LogFileName, e.what());
        }
    }
    if (app.Status == 0) return;
    NoteFilesAsRead(true);
    SetStatusText(Str(1550), 0);
    Call(hooks.loadProjectSettings, false);
    Call(hooks.showNetwork);
    SetStatusText(Str(1440), 0);
    Call(hooks.updateRecentProjects);
}

// ---------------------------------------------------------------------------------------

namespace {

// One file of a save: what it writes, for which kind (the project file has none).
struct PlannedWrite {
    bool project = false;
    SectionKind kind = SectionKind::kBas;
    SectionFileWrite write;
    bool drop = false;  // the file stays as it is on disk
    // Where the kind's kept comments stand in it (none for a file that keeps none).
    PlacedComments comments;
};

// True when another project of the folder names a file of this one's extension that is not
// this file: the kind's one backup may then be that project's, and this file's backup is
// named after the file instead.
bool BackupShared(const std::vector<FolderProject>& others, const std::string& fileName) {
    const std::string ext = GetFileExtension(fileName);
    for (const FolderProject& other : others) {
        for (const std::string& name : other.names) {
            std::vector<std::string> own = {name};
            if (EqualsNoCaseAscii(GetFileExtension(name), "XY")) own.push_back(PxyFileName(name));
            for (const std::string& n : own)
                if (EqualsNoCase(GetFileExtension(n), ext) && !EqualsNoCase(n, fileName)) return true;
        }
    }
    return false;
}

// Reads the file not read whole as it stands, for a copy under a new name.
bool TakeFileAsRead(const UnreadFile& unread, SectionFileWrite& write) {
    errno = 0;
    if (ReadFileContents(unread.path, write.contents)) return true;
    Ui().SetMousePointer(vbDefault);
    if (FileExists(unread.path) && !IsRegularFile(unread.path))
        MsgBox(BareFileName(unread.path) + " " + Str(2470) + "\r\n" + Str(2485), vbExclamation,
               DisplayName());
    else
        MsgBox(Str(kReasonUnreadable) + " " + BareFileName(unread.path) + "\r\n" +
                   ReadFailureText(unread.path, errno ? ErrorNumberFromErrno(errno) : kErrFileNotFound) +
                   "\r\n" + Str(2485),
               vbExclamation, DisplayName());
    return false;
}

// The kind's one backup unless another project of the folder has a file of the kind; kept
// as they are after a save of a network read in part.
void ChooseBackups(std::vector<PlannedWrite>& plan, const std::string& folder) {
    const ProjectFileState& state = State();
    std::vector<FolderProject> others = ProjectsInFolder(folder);
    std::erase_if(
        others, [&](const FolderProject& o) { return EqualsNoCase(o.proName, AppObject().Files().PROfile); });
    for (PlannedWrite& p : plan) {
        if (!p.write.backupName.empty() && BackupShared(others, p.write.fileName))
            p.write.backupName = p.write.fileName + ".BAK";
        p.write.keepBackup = state.keepBackups && state.keepBackupsFolder == folder;
    }
}

// Files changed on disk since they were read or written here are not replaced unasked. False
// when the user keeps them.
bool ReplaceChangedFiles(const std::vector<PlannedWrite>& plan, const std::string& folder) {
    const ProjectFileState& state = State();
    std::string changedLines;
    for (const PlannedWrite& p : plan) {
        if (p.drop) continue;
        const std::string path = SectionFilePath(folder, p.write.fileName);
        const auto seen = state.stamps.find(path);
        if (seen != state.stamps.end() && StampOf(path) != seen->second)
            changedLines += "\r\n   " + p.write.fileName;
    }
    if (changedLines.empty()) return true;
    Ui().SetMousePointer(vbDefault);
    if (MsgBox(Str(2479) + changedLines + "\r\n\r\n" + Str(2480), vbYesNo + vbExclamation + vbDefaultButton2,
               DisplayName()) != vbYes)
        return false;
    Ui().SetMousePointer(vbHourglass);
    return true;
}

// The file a planned write of the kind makes under `name`; nullptr when none does.
PlannedWrite* PlannedFile(std::vector<PlannedWrite>& plan, SectionKind kind, const std::string& name) {
    for (PlannedWrite& p : plan)
        if (!p.project && p.kind == kind && EqualsNoCaseAscii(p.write.fileName, BareFileName(name)))
            return &p;
    return nullptr;
}

std::string TargetPath(const std::string& folder, const PlannedWrite& p) {
    return SectionFilePath(folder, p.write.fileName);
}

// Every file the save writes, made before any is written: a writer that fails leaves every
// file as it was (false then, told).
bool PlanWrites(std::vector<PlannedWrite>& plan, const std::string& folder, SaveProgress& progress) {
    const clsFiles& files = AppObject().Files();
    {
        SectionWriteCapture capture;
        if (!WriteProFile()) return false;
        for (SectionFileWrite& w : capture.writes) {
            w.keepsName = true;
            plan.push_back({true, SectionKind::kBas, std::move(w), false, {}});
        }
    }
    for (const KindFiles& k : kKinds) {
        if (k.kind == SectionKind::kPxy && !Unread(k.kind).failed) continue;
        std::vector<SectionFileWrite> writes;
        std::vector<PlacedComments> placed;
        // Told before each writer and before its comments are put back: a city network's
        // basic data takes a while, and the indicator shows from then on.
        const int32_t done = int32_t(40 * std::size_t(k.kind) / kKindCount);
        if (!CollectKind(k.kind, writes, false, &placed, [&] { progress.At(done, 2817); })) return false;
        for (std::size_t i = 0; i < writes.size(); ++i)
            plan.push_back({false, k.kind, std::move(writes[i]), false, std::move(placed[i])});
        progress.At(int32_t(40 * (std::size_t(k.kind) + 1) / kKindCount), 2817);
    }
    // The writers said what they made; nothing is written yet.
    SetStatusText(Str(1537), 0);
    // A PXY file of another project under the new names, which the coordinates writer leaves
    // alone when the network has no polylines, would be read with these coordinates: it gets
    // the polylines of this one.
    if (!files.XYfile.empty() && !PxyFileIncomplete) {
        const std::string pxy = PxyFileName(files.XYfile);
        const std::string path = SectionFilePath(folder, pxy);
        bool ours = false;
        for (const std::string& read : State().networkPaths) ours = ours || SameFile(read, path);
        if (!PlannedFile(plan, SectionKind::kXy, pxy) && FileExists(path) && !ours)
            plan.push_back({false,
                            SectionKind::kXy,
                            {folder, KindOf(SectionKind::kPxy).temp, pxy, KindOf(SectionKind::kPxy).backup,
                             PxyFileText()},
                            false,
                            {}});
    }
    return true;
}

// A file the save asked the user about before replacing it.
struct Asked {
    PlannedWrite* write;
    const UnreadFile& unread;
    bool inPlace;
};
// What the user was asked and answered about the files not read whole.
struct UnreadAnswers {
    std::vector<Asked> asked;
    bool unsaved = false;  // the user kept files: changes stay unwritten
};

// Files not read whole: kept, or copied under new names, unless their data changed and the
// user lets the save replace them. False when a file to copy cannot be read (told).
bool DecideUnreadFiles(std::vector<PlannedWrite>& plan, const std::string& folder, UnreadAnswers& answers) {
    ProjectFileState& state = State();
    std::vector<Asked>& asked = answers.asked;
    std::string askedLines, keptLines;
    for (const KindFiles& k : kKinds) {
        const UnreadFile& unread = Unread(k.kind);
        const std::string name = KindFileName(k.kind);
        PlannedWrite* p = unread.failed && !name.empty() ? PlannedFile(plan, k.kind, name) : nullptr;
        if (!p) continue;
        const bool inPlace = SameFile(unread.path, TargetPath(folder, *p));
        if (unread.missing && unread.haveOpenText && p->write.contents == unread.openText) {
            // Nothing to keep or copy: the file stays missing, as the open said.
            p->drop = true;
        } else if (!unread.haveOpenText || p->write.contents != unread.openText) {
            asked.push_back({p, unread, inPlace});
            askedLines +=
                "\r\n   " + p->write.fileName + ": " + (unread.why.empty() ? Str(2475) : unread.why);
        } else if (inPlace) {
            p->drop = true;
            // With the reason the open gave for keeping it, as the question names it.
            keptLines += "\r\n   " + p->write.fileName + (unread.why.empty() ? "" : ": " + unread.why);
        } else if (!TakeFileAsRead(unread, p->write)) {
            return false;
        }
    }
    if (!asked.empty()) {
        Ui().SetMousePointer(vbDefault);
        const int32_t answer = MsgBox(Str(2473) + askedLines + "\r\n\r\n" + Str(2476) + "\r\n" + Str(2477),
                                      vbYesNo + vbQuestion, DisplayName());
        Ui().SetMousePointer(vbHourglass);
        if (answer != vbYes) {
            answers.unsaved = true;
            for (Asked& a : asked) {
                if (a.inPlace || a.unread.missing)
                    a.write->drop = true;
                else if (!TakeFileAsRead(a.unread, a.write->write))
                    return false;
            }
        }
    }
    if (!keptLines.empty() && !state.keptTold) {
        Ui().SetMousePointer(vbDefault);
        MsgBox(Str(2478) + keptLines, vbInformation, DisplayName());
        state.keptTold = true;
    }
    return true;
}

// What the files on disk are now, after the save wrote them.
void NoteSavedFiles(const UnreadAnswers& answers, const std::string& folder) {
    ProjectFileState& state = State();
    for (const Asked& a : answers.asked) {
        if (answers.unsaved) continue;
        // Replaced with the user's leave: the backups now hold the files as opened.
        if (!a.unread.why.empty()) {
            state.keepBackups = true;
            state.keepBackupsFolder = folder;
        }
        // The file holds the project's data now.
        Unread(a.write->kind) = UnreadFile{};
        if (a.write->kind == SectionKind::kPxy) PxyFileIncomplete = false;
    }
    for (const KindFiles& k : kKinds) {
        UnreadFile& unread = Unread(k.kind);
        const std::string name = KindFileName(k.kind);
        if (unread.failed && !name.empty()) unread.path = SectionFilePath(folder, name);
    }
    NoteFilesAsRead(false);
}

// The kept comments of each file the save wrote stand where it put them; those whose line it
// no longer writes are told with their new place, once.
void NoteSavedComments(std::vector<PlannedWrite>& plan) {
    std::string moved;
    for (PlannedWrite& p : plan) {
        if (p.project || p.drop || p.comments.kept.Empty()) continue;
        State().comments[std::size_t(WrittenKind(p.kind, p.write.fileName))] = std::move(p.comments.kept);
        for (const MovedComment& m : p.comments.moved)
            moved += "\r\n   " + StrFilled(2654, {p.write.fileName, m.head, TrimBlanks(m.comment), m.gone,
                                                  m.now.empty() ? Str(2655) : m.now});
    }
    if (moved.empty()) return;
    Ui().SetMousePointer(vbDefault);
    MsgBox(Str(2653) + moved, vbInformation, DisplayName());
    Ui().SetMousePointer(vbHourglass);
}

// Files whose links lead out of the project folder (the settings file too) are written there
// only when the user agrees; No leaves them as they are, their changes unsaved, and saves the
// others; Cancel saves nothing (false). `settingsThrough` tells whether the settings file may
// be written through its link.
bool DecideOutsideLinks(std::vector<PlannedWrite>& plan, const std::string& folder, UnreadAnswers& answers,
                        bool& settingsThrough) {
    settingsThrough = false;
    std::vector<PlannedWrite*> outside;
    std::string lines;
    for (PlannedWrite& p : plan) {
        if (p.drop) continue;
        const std::string line = OutsideLinkLine(TargetPath(folder, p));
        if (line.empty()) continue;
        outside.push_back(&p);
        lines += line;
    }
    const std::string settings = OutsideLinkLine(ProjectSettingsPath());
    lines += settings;
    if (lines.empty()) return true;
    Ui().SetMousePointer(vbDefault);
    const int32_t answer = MsgBox(Str(2797) + lines + "\r\n\r\n" + Str(2798),
                                  vbYesNoCancel + vbExclamation + vbDefaultButton2, DisplayName());
    Ui().SetMousePointer(vbHourglass);
    if (answer == vbCancel) return false;
    for (PlannedWrite* p : outside) {
        if (answer == vbYes)
            p->write.throughLink = true;
        else
            p->drop = true;
    }
    settingsThrough = answer == vbYes && !settings.empty();
    answers.unsaved = answers.unsaved || answer != vbYes;
    return true;
}

// Every file the writers made, as they made it, for the read-back.
std::vector<ReadBackFile> WrittenFiles(const std::vector<PlannedWrite>& plan) {
    std::vector<ReadBackFile> files;
    for (const PlannedWrite& p : plan) {
        SectionKind kind = p.kind;
        // The coordinates writer writes the PXY file beside its own.
        if (kind == SectionKind::kXy && EqualsNoCaseAscii(GetFileExtension(p.write.fileName), "PXY"))
            kind = SectionKind::kPxy;
        files.push_back({p.project, kind, p.write.fileName, p.write.contents, false});
    }
    return files;
}

// Judged are the files the save writes as the writers made them: not those it keeps, nor
// those it copies as they were read.
const std::vector<ReadBackFile>& JudgedFiles(std::vector<ReadBackFile>& files,
                                             const std::vector<PlannedWrite>& plan) {
    for (std::size_t i = 0; i < files.size() && i < plan.size(); ++i)
        files[i].judged = !plan[i].drop && plan[i].write.contents == files[i].contents;
    return files;
}

bool SaveProjectFiles() {
    const clsFiles& files = AppObject().Files();
    ProjectHooks& hooks = Hooks();
    const std::string& folder = files.Path();
    SetStatusText(Str(1537), 0);
    Ui().SetMousePointer(vbHourglass);
    Call(hooks.lockProjectFiles, false);
    struct Relock {
        ~Relock() {
            AtEnd([] {
                Call(Hooks().lockProjectFiles, true);
                Ui().SetMousePointer(vbDefault);
            });
        }
    } relock;

    // 1. Every file the save writes, made before any is written.
    SaveProgress progress;
    std::vector<PlannedWrite> plan;
    if (!PlanWrites(plan, folder, progress)) return false;
    std::vector<ReadBackFile> written = WrittenFiles(plan);

    // 2. Files not read whole.
    UnreadAnswers answers;
    if (!DecideUnreadFiles(plan, folder, answers)) return false;

    // 3. Backups.
    ChooseBackups(plan, folder);

    // 4. Files changed on disk since they were read or written here.
    if (!ReplaceChangedFiles(plan, folder)) return false;

    // 4b. Files whose links lead out of the project folder.
    bool settingsThrough = false;
    if (!DecideOutsideLinks(plan, folder, answers, settingsThrough)) return false;

    // What the writers made, read back by the program's own readers: a file they would not
    // read whole replaces nothing. (The model is not whole while it is read back: no window
    // repaints meanwhile.)
    progress.At(40, 2818);
    if (const std::string refusal = ReadBackRefusal(folder, JudgedFiles(written, plan)); !refusal.empty()) {
        Ui().SetMousePointer(vbDefault);
        SetStatusText(Str(1440), 0);
        MsgBox(refusal, vbExclamation, DisplayName());
        return false;
    }

    // 5. All at once.
    progress.At(80, 2819);
    std::vector<SectionFileWrite> writes;
    for (const PlannedWrite& p : plan)
        if (!p.drop) writes.push_back(p.write);
    if (!SaveSectionFiles(writes, SaveJournalPath(SectionFilePath(folder, files.PROfile)))) return false;

    // 6. What the files on disk are now.
    NoteSavedFiles(answers, folder);
    NoteSavedComments(plan);
    {
        std::optional<WriteThroughLink> settingsLink;
        if (settingsThrough) settingsLink.emplace(ProjectSettingsPath());
        Call(hooks.saveProjectSettings);
    }
    Call(hooks.setMainCaption);
    Call(hooks.updateRecentProjects);
    SetStatusText(Str(1440), 0);
    // Changes the user chose not to write leave the input changed.
    if (answers.unsaved) return true;
    ProjectModified = false;
    Call(hooks.closeSaveAsDialog);
    return true;
}

}  // namespace

bool IsSaveTemporaryName(const std::string& name) {
    if (EqualsNoCaseAscii(name, kProjectTemporary)) return true;
    for (const KindFiles& k : kKinds)
        if (EqualsNoCaseAscii(name, k.temp)) return true;
    return false;
}

bool IsSaveBackupName(const std::string& name) {
    const std::string& pro = AppObject().Files().PROfile;
    if (!pro.empty() && EqualsNoCaseAscii(name, ProBackupName(BareFileName(pro)))) return true;
    for (const KindFiles& k : kKinds) {
        if (EqualsNoCaseAscii(name, k.backup)) return true;
        const std::string file = BareFileName(KindFileName(k.kind));
        if (!file.empty() && EqualsNoCaseAscii(name, file + ".BAK")) return true;
    }
    return false;
}

bool SectionFileNotRead(SectionKind kind) {
    return AppObject().Status == 1 && Unread(kind).failed && !KindFileName(kind).empty();
}

bool ReportSectionFileNotRead(SectionKind kind) {
    if (!SectionFileNotRead(kind)) return false;
    Ui().SetMousePointer(vbDefault);
    MsgBox(BareFileName(KindFileName(kind)) + " " + Str(2483), vbExclamation, DisplayName());
    return true;
}

void RenameInKeptComments(bool link, const std::string& oldName, const std::string& newName, RenamedIn in) {
    for (KeptComments& kept : State().comments) RenameInKeptComments(kept, link, oldName, newName, in);
}

bool SaveProject() {
    try {
        return SaveProjectFiles();
    } catch (const std::exception& e) {
        // Nothing the save meets ends the program: the save fails with the reason.
        Ui().SetMousePointer(vbDefault);
        SetProgressVisible(false, "");
        ShowErrorMessage(ErrorNumberOf(e), vbExclamation, "", std::string(e.what()) + "\r\n" + Str(2481));
        return false;
    }
}

}  // namespace pelmo
