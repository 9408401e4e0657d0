// The project as a whole: its files' state since the open, clearing the model, opening each
// section file and the whole project (its save is in project_save.cpp).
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
#include "files/project_parts.h"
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
#include "model/network_delete.h"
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

namespace project_parts {

const KindFiles& KindOf(SectionKind kind) {
    return kKinds[std::size_t(kind)];
}

// The stored name of the kind's file in the project now named ("" when it has none).
std::string KindFileName(SectionKind kind) {
    const clsFiles& files = AppObject().Files();
    if (kind == SectionKind::kPxy) return files.XYfile.empty() ? std::string() : PxyFileName(files.XYfile);
    return files.*(KindOf(kind).name);
}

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

}  // namespace project_parts

using namespace project_parts;

namespace {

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

void OpenCoordinates(bool polylines) {
    MapXMin = MapYMin = 1E20;
    MapXMax = MapYMax = -1E20;
    if (AppObject().Files().XYfile.empty()) {
        Ui().SetMousePointer(vbDefault);
        MsgBox(Str(1655), vbExclamation, DisplayName());
        return;
    }
    try {
        if (!ReadXYFile()) return;
        if (polylines) ReadPxyFile();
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

}  // namespace

namespace project_parts {

// The kind of a file the kind's writer writes (the coordinates writer writes the PXY file too).
SectionKind WrittenKind(SectionKind kind, const std::string& fileName) {
    return kind == SectionKind::kXy && EqualsNoCaseAscii(GetFileExtension(fileName), "PXY")
               ? SectionKind::kPxy
               : kind;
}

}  // namespace project_parts

namespace {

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

}  // namespace

namespace project_parts {

bool CollectKind(SectionKind kind, std::vector<SectionFileWrite>& writes, bool bare,
                 std::vector<PlacedComments>* placed, const std::function<void()>& progress) {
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

}  // namespace project_parts

namespace {

// The comment lines of each file as it is now that its writer does not write from the data
// read, in either language (its comment blocks are in the language of the save that wrote it).
// The basic-data writer writes comment lines only in its title (a title line that begins with
// ";"): its title alone tells them, without running the writer over the network (on a large
// network that costs as much as the open).
void NoteKeptComments() {
    // An element that leaves the network takes its comments' place with it.
    NetworkElementsGone() = RemovedFromKeptComments;
    const clsFiles& files = AppObject().Files();
    for (const KindFiles& k : kKinds) {
        KeptComments& kept = State().comments[std::size_t(k.kind)];
        kept = KeptComments{};
        const std::string name = KindFileName(k.kind);
        // The file in one buffer, its lines views of it: no string of its own for every line.
        SectionText text;
        const std::vector<std::string_view>& lines = text.lines;
        if (name.empty() || !ReadSectionText(SectionFilePath(files.Path(), name), text) ||
            std::none_of(lines.begin(), lines.end(), [](std::string_view l) { return IsCommentLine(l); }))
            continue;
        if (k.kind == SectionKind::kBas) {
            kept = CommentLinesKept(lines, {BasTitleText()});
            continue;
        }
        // The coordinates writers write comment lines only under their head, the same in either
        // language: found without writing a line for every node.
        if (k.kind == SectionKind::kXy || k.kind == SectionKind::kPxy) {
            kept = CommentLinesKept(lines, {k.kind == SectionKind::kXy ? XyHeadText() : PxyHeadText()});
            continue;
        }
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

}  // namespace

namespace project_parts {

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

}  // namespace project_parts

namespace {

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

// An optional file its reader did not load is noted as not read whole; so is one read as far
// as it goes, told as cut short: a save asks before it replaces it.
void NoteOptionalRead(SectionKind kind, bool loaded) {
    if (!loaded && !Unread(kind).failed) NoteUnread(kind);
    if (const std::string cut = CutShortWhy(KindFileName(kind)); loaded && !cut.empty())
        NoteUnread(kind, false, cut);
}

// The optional section files, each read when it is there; the tables of one not read start
// empty, whatever project was open before.
void OpenOptionalFiles() {
    PatFileLoaded = false;
    if (OptionalFilePresent(SectionKind::kPat)) {
        OpenPatFile();
        NoteOptionalRead(SectionKind::kPat, PatFileLoaded);
    }
    if (!PatFileLoaded && Unread(SectionKind::kPat).failed) {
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

}  // namespace

namespace project_parts {

// A line of the messages about files whose links lead out of the project folder: the file's
// name and where it leads; "" for a file that stays within.
std::string OutsideLinkLine(const std::string& path) {
    const std::string there = LeadsOutsideFolder(path);
    return there.empty() ? std::string() : "\r\n   " + NameOfPath(path) + " -> " + there;
}

}  // namespace project_parts

namespace {

// Every file of the project the open reads or a save or a run writes: the project file, its
// section files, its settings file and the engine's.
std::vector<std::string> ProjectFilePaths() {
    const clsFiles& files = AppObject().Files();
    const std::string& folder = files.Path();
    std::vector<std::string> paths = {JoinPath(folder, files.PROfile)};
    for (const std::string* f : {&files.BASfile, &files.XYfile, &files.PATfile, &files.STFfile,
                                 &files.WQIfile, &files.BRKfile, &files.PHFfile, &files.CONfile})
        if (!f->empty()) paths.push_back(SectionFilePath(folder, *f));
    if (!files.XYfile.empty()) paths.push_back(SectionFilePath(folder, PxyFileName(files.XYfile)));
    paths.push_back(ProjectSettingsPath());
    const std::string engineSettings = FindFileNoCase(folder, "QORSIM.INI");
    paths.push_back(engineSettings.empty() ? JoinPath(folder, "QORSIM.INI") : engineSettings);
    return paths;
}

// Told once at the open: every file of the project whose link leads out of its folder. They
// are read as they are; a save asks before it writes through one, and the engine refuses
// them. Then every file with a second name (a hard link, perhaps outside the folder), which
// a save or a run replaces by a file of its own, the other name keeping what it holds.
void TellLinkedFiles() {
    const std::vector<std::string> paths = ProjectFilePaths();
    std::string lines, named;
    std::vector<std::string> seen;
    for (const std::string& path : paths) {
        const std::string line = OutsideLinkLine(path);
        if (!line.empty() && lines.find(line) == std::string::npos) lines += line;
        if (!line.empty() || !HasOtherNames(path) || std::find(seen.begin(), seen.end(), path) != seen.end())
            continue;
        seen.push_back(path);
        named += "\r\n   " + NameOfPath(path);
    }
    if (!lines.empty()) {
        Ui().SetMousePointer(vbDefault);
        MsgBox(Str(2796) + lines, vbExclamation, DisplayName());
    }
    if (!named.empty()) {
        Ui().SetMousePointer(vbDefault);
        MsgBox(Str(2586) + named, vbExclamation, DisplayName());
    }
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
    TellLinkedFiles();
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
    if (const std::string missing = MissingReferencesText(
            {named.PHFfile.empty() || !PhfFileLoaded, named.PATfile.empty() || !PatFileLoaded,
             named.WQIfile.empty() || !WqiFileLoaded,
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

}  // namespace pelmo
