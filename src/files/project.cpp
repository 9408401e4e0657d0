#include "files/project.h"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "files/bas_file.h"
#include "files/brk_file.h"
#include "files/con_file.h"
#include "files/file_paths.h"
#include "files/input_check.h"
#include "files/pat_file.h"
#include "files/phf_file.h"
#include "files/pro_file.h"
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

// A section file that could not be read whole when the project was opened: its data in
// memory is not the file's, so a save never writes it from memory. The path is where the
// file was read, so that a save under other names can copy it as it stands.
struct UnreadFile {
    bool failed = false;
    std::string path;
};
struct FailedReads {
    UnreadFile pat, stf, wqi, brk, phf, con, pxy;
};
FailedReads& Failed() {
    static FailedReads failed;
    return failed;
}

void NoteUnread(UnreadFile& unread, const std::string& storedName) {
    unread.failed = true;
    unread.path = SectionFilePath(AppObject().Files().Path(), storedName);
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

// A file not read whole stays as it is when the project is saved under its own names, and is
// copied unchanged when saved under new ones, so that the new project file names no file
// that is missing. False after a reported failure.
bool KeepUnreadFile(UnreadFile& unread, const std::string& storedName, const std::string& tempName,
                    const std::string& backupName) {
    const std::string& folder = AppObject().Files().Path();
    const std::string target = SectionFilePath(folder, storedName);
    if (target.empty() || SameFile(unread.path, target)) return true;
    std::string contents;
    if (!ReadFileContents(unread.path, contents)) {
        ShowErrorMessage(53, vbExclamation, BareFileName(unread.path));
        return false;
    }
    if (!SaveSectionFile(folder, tempName, storedName, backupName, contents)) return false;
    unread.path = SectionFilePath(folder, storedName);
    return true;
}

constexpr double kNoCoordinate = -1E10;

void EraseModelArrays() {
    auto erase = [](auto&... arrays) { (arrays.Erase(), ...); };
    erase(NodeY, NodeX, NodeMapValues, NodeNames, LinkMapValues, LinkMapLengths, LinkKinds, LinkNode2,
          LinkNode1, LinkFlowDirections, NodeKinds, NodeZ, LinkNode2Names, LinkNode1Names, CoordRecords,
          LinkStatus, LinkCurveNumbers, LinkLocalLosses, LinkRoughness, LinkLengths, LinkDiameters,
          NodeDemandCounts, HydrantCurves, PumpCurves, Valves, Tanks, LinkRecords, NodeDemands, TankCurves,
          LinkInfoFlags, NodeInfoFlags);
    for (int32_t i = TitleLines.LBound(); i <= TitleLines.UBound(); ++i) TitleLines(i) = Fixed80();
    erase(HourPatternNumbers, DayPatternValues, HourPatternValues, DayPatternComments, HourPatternComments,
          CorrectionDefined, LeakageDefined, DayPatternNumbers, HourPatternLengths, LinkSpareValues,
          PressureSettings, FlushRules, ControlRules);
    for (int32_t i = StfOptionComments.LBound(); i <= StfOptionComments.UBound(); ++i)
        StfOptionComments(i) = Fixed80();
    StfKeptInitialLines.clear();
    erase(GrowthRates, CorrectionFactors, LeakageRates, InitialQualities, TankReactions, WallReactions,
          BulkReactions, QualitySources, ConcPatternLengths, ConcPatternValues, ConcPatternNumbers,
          ConcPatternComments, ReliabilityItems);
}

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
    Failed() = FailedReads{};
    SetKeepSectionBackups(false);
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
    } catch (const std::exception&) {
        ContourLines.ReDim(0, 0);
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

}  // namespace

void OpenProject() {
    clsPelmo& app = AppObject();
    clsFiles& files = app.Files();
    ProjectHooks& hooks = Hooks();
    Failed() = FailedReads{};
    app.Status = 1;
    files.OUTfile.clear();
    files.RPTfile.clear();
    files.ASCfile.clear();
    int32_t r = kBasReadOk;
    try {
        r = ReadBasFile(files.BASfile);
    } catch (const std::exception& e) {
        // A failure while the PXY file was read ends the open with its own description.
        StopOpen(Str(1166) + ShortNumberText(ErrorNumberOf(e)) + " " + e.what());
        return;
    }
    if (r != kBasReadOk) {
        Ui().SetMousePointer(vbDefault);
        if (BasReadStopsOpen(r)) {
            // The reader has reported; a half-read project is not open.
            app.Status = 0;
            return;
        }
        StopOpen(Str(1540) + "\r\n" + Str(1541) + "\r\n" + Str(1542));
        return;
    }
    // Problems the user let pass dropped elements: the backups keep the files as opened.
    SetKeepSectionBackups(InputErrorsLogged);
    if (NodeCount >= 2 && LinkCount == 0) {
        StopOpen(Str(1539));
        return;
    }
    if (PxyFileIncomplete) NoteUnread(Failed().pxy, PxyFileName(files.XYfile));
    app.Status = 1;
    FillMapLengths();
    HeadLossFormula = 1;
    Density = 1.0f;
    Viscosity = 1.31E-6f;
    Call(hooks.setUnitLabels);

    if (Exists(files.PATfile)) {
        OpenPatFile();
        if (!PatFileLoaded) {
            NoteUnread(Failed().pat, files.PATfile);
            DayPatternValues.ReDim(0, 7, 0, 0);
            LeakageRates.ReDim(0, 0);
            CorrectionFactors.ReDim(0, 0);
            GrowthRates.ReDim(0, 0);
            HourPatternValues.ReDim(0, HourPatternCount + 10, 0, 0);
        }
    }
    ControlsLoaded = false;
    PressureSettings.ReDim(0, 0);
    if (Exists(files.STFfile)) {
        OpenStfFile();
        if (!ControlsLoaded) NoteUnread(Failed().stf, files.STFfile);
    }
    // Without rules read, entry 0 stays the spare one and a rule added later is entry 1.
    if (!ControlsLoaded) {
        ControlRules.ReDim(0, 0);
        FlushRules.ReDim(0, 0);
        StfKeptInitialLines.clear();
    }
    if (Exists(files.WQIfile)) {
        OpenWqiFile();
        if (!WqiFileLoaded) NoteUnread(Failed().wqi, files.WQIfile);
    }
    // Without a water-quality file read, the tables start empty with their spare entry 0,
    // whatever project was open before.
    if (!WqiFileLoaded) {
        ConcPatternValues.ReDim(0, ConcPatternCount + 10, 0, 0);
        TankReactions.ReDim(0, 0);
        InitialQualities.ReDim(0, 0);
        BulkReactions.ReDim(0, 0);
        WallReactions.ReDim(0, 0);
        QualitySources.ReDim(0, 0);
    }
    BrkFileLoaded = false;
    if (Exists(files.BRKfile)) {
        OpenBrkFile();
        if (!BrkFileLoaded) NoteUnread(Failed().brk, files.BRKfile);
    }
    // An empty selection: nothing of the previous project's stays.
    if (!BrkFileLoaded) {
        ReliabilityItems.ReDim(0, 0);
        ReliabilityItemCount = 0;
    }
    BrkFileLoaded = true;
    PhfFileLoaded = false;
    if (Exists(files.PHFfile)) {
        ReadPhfFile();
        if (!PhfFileLoaded) NoteUnread(Failed().phf, files.PHFfile);
    } else {
        TankCurves.ReDim(0, 0);
        PumpCurves.ReDim(0, 0);
        HydrantCurves.ReDim(0, 0);
    }
    if (Exists(files.CONfile)) {
        OpenConFile();
        if (!ConFileLoaded) NoteUnread(Failed().con, files.CONfile);
    }
    if (app.Settings().CheckInput) {
        try {
            CheckInputData();
        } catch (const std::exception& e) {
            ShowErrorMessage(ErrorNumberOf(e), vbExclamation, LogFileName, e.what());
        }
    }
    if (app.Status == 0) return;
    SetStatusText(Str(1550), 0);
    Call(hooks.loadProjectSettings, false);
    Call(hooks.showNetwork);
    SetStatusText(Str(1440), 0);
    Call(hooks.updateRecentProjects);
}

bool OpenProjectFile(const std::string& proPath) {
    clsFiles& files = AppObject().Files();
    files.SetPath(GetFolder(proPath, false));
    files.PROfile = StripPath(proPath, false);
    ProFileLoaded = false;
    OpenProFile();
    if (!ProFileLoaded) return false;
    OpenProject();
    return AppObject().Status == 1;
}

// ---------------------------------------------------------------------------------------

bool SaveProject() {
    clsPelmo& app = AppObject();
    const clsFiles& files = app.Files();
    ProjectHooks& hooks = Hooks();
    SetStatusText(Str(1537), 0);
    Ui().SetMousePointer(vbHourglass);
    Call(hooks.lockProjectFiles, false);
    if (!WriteProFile()) {
        Call(hooks.lockProjectFiles, true);
        Ui().SetMousePointer(vbDefault);
        return false;
    }
    FailedReads& failed = Failed();
    // Every kind is written even after one failed (each writer reports its own failure);
    // the project counts as saved only when all were.
    bool ok = true;
    auto kind = [&](const std::string& name, UnreadFile& unread, bool loadedSince, const char* temp,
                    const char* backup, const std::function<bool()>& write) {
        if (name.empty()) return;
        if (unread.failed && !loadedSince)
            ok = KeepUnreadFile(unread, name, temp, backup) && ok;
        else
            ok = write() && ok;
    };
    UnreadFile readWhole;
    kind(files.BASfile, readWhole, false, "~TMP.BAS", "BAS.BAK", [] { return WriteBasFile("~TMP.BAS"); });
    kind(files.XYfile, readWhole, false, "~TMP.XY", "XY.BAK", [] { return WriteXYFile("~TMP.XY"); });
    if (!files.XYfile.empty() && failed.pxy.failed)
        ok = KeepUnreadFile(failed.pxy, PxyFileName(files.XYfile), "~TMP.PXY", "PXY.BAK") && ok;
    kind(files.PATfile, failed.pat, PatFileLoaded, "~TMP.PAT", "PAT.BAK",
         [] { return WritePatFile("~TMP.PAT"); });
    kind(files.STFfile, failed.stf, ControlsLoaded, "~TMP.STF", "STF.BAK",
         [] { return WriteStfFile("~TMP.STF", false); });
    kind(files.WQIfile, failed.wqi, WqiFileLoaded, "~TMP.WQI", "WQI.BAK",
         [] { return WriteWqiFile("~TMP.WQI"); });
    kind(files.BRKfile, failed.brk, false, "~TMP.BRK", "BRK.BAK",
         [&hooks] { return hooks.writeBrkFile ? hooks.writeBrkFile("~TMP.BRK") : WriteBrkFile("~TMP.BRK"); });
    kind(files.PHFfile, failed.phf, PhfFileLoaded, "~TMP.PHF", "PHF.BAK",
         [] { return WritePhfFile("~TMP.PHF"); });
    kind(files.CONfile, failed.con, ConFileLoaded, "~TMP.CON", "CONTOUR.BAK",
         [] { return WriteConFile("~TMP.CON"); });
    Call(hooks.saveProjectSettings);
    Call(hooks.setMainCaption);
    Call(hooks.lockProjectFiles, true);
    Ui().SetMousePointer(vbDefault);
    // A file that was not written leaves the input unsaved.
    if (!ok) return false;
    SetStatusText(Str(1440), 0);
    ProjectModified = false;
    Call(hooks.updateRecentProjects);
    Call(hooks.closeSaveAsDialog);
    return true;
}

}  // namespace pelmo
