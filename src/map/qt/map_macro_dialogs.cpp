/*
 * Saves the map's display settings and the arrangement of the windows as a pair of files, and
 * brings both back. Opening runs from ReadMacroDialog through ReadMacroFile, which applies the
 * settings, to ReadWorkspaceFile, which places the windows if the second file exists; the values
 * are then read and the map drawn once. Saving runs from WriteMacroDialog, which settles both
 * names first and then hands the bytes of both files to one save. Windows other than the map take
 * part through the hooks held by WorkspaceWindows.
 */
#include "map/qt/map_macro_dialogs.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include "files/section_io.h"
#include "map/map_logic.h"
#include "map/map_macro.h"
#include "map/map_state.h"
#include "map/qt/map_form.h"
#include "map/workspace_file.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/common_dialog.h"
#include "platform/fs.h"
#include "platform/qt/units.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/main_logic.h"
#include "shell/own_files.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"
#include "shell/startup.h"

namespace pelmo {

std::string MacroFileName;

namespace {

QMdiSubWindow* SubOf(MapForm& form) {
    return qobject_cast<QMdiSubWindow*>(form.parentWidget());
}

// A placement belongs to the frame when the map sits in one, and to the form itself when it stands
// alone; writing and reading both go through here so that they agree.
QWidget* Placed(MapForm& form) {
    if (QMdiSubWindow* sub = SubOf(form)) return sub;
    return &form;
}

// A macro file that is refused, named with what is wrong with it.
void InvalidMacroMessage(const std::string& fileName, const std::string& why) {
    std::string text = Str(2252);
    // Replaces the first occurrence of each placeholder and passes over one the text does not
    // hold.
    for (const auto& [key, value] : {std::pair<const char*, std::string>{"%File", fileName}, {"%Why", why}})
        if (const std::size_t at = text.find(key); at != std::string::npos)
            text.replace(at, std::strlen(key), value);
    MsgBox(text, vbExclamation, Str(200));
}

// The filter of both dialogs and the title of the command that asks (its menu item's
// caption); false when neither a project nor results are loaded. The shared dialog keeps
// what the dialog before it was given: each setting is made here.
bool PrepareDialog(CommonDialog& dlg, int32_t captionId) {
    // A menu caption such as "&Open..." becomes the title "Open": the access key mark and the
    // trailing dots are dropped.
    std::string title = Str(captionId);
    std::erase(title, '&');
    while (!title.empty() && title.back() == '.') title.pop_back();
    dlg.DialogTitle = title;
    dlg.FilterIndex = 1;
    dlg.Filter.clear();
    dlg.DefaultExt.clear();
    const int32_t status = AppObject().Status;
    if (status == 1) {
        dlg.Filter = Str(325) + " (*.mci)|*.mci";
        dlg.DefaultExt = "mci";
    } else if (status == 2) {
        dlg.Filter = Str(326) + " (*.mco)|*.mco";
        dlg.DefaultExt = "mco";
    }
    dlg.InitDir = AppObject().Files().Path();
    dlg.FileName.clear();
    dlg.CancelError = true;
    return status == 1 || status == 2;
}

// A window's frame in the file's terms: its state, position and size in twips.
WorkspacePlacement PlacementOfFrame(const QWidget* w) {
    WorkspacePlacement p;
    // The codes are 0 for normal, 1 for minimized and 2 for maximized, and ReadWorkspaceFile tests
    // for the same ones.
    p.state = w->isMinimized() ? 1 : w->isMaximized() ? 2 : 0;
    const double tx = TwipsPerPixelX(w), ty = TwipsPerPixelY(w);
    p.left = float(w->x() * tx);
    p.top = float(w->y() * ty);
    p.height = float(w->height() * ty);
    p.width = float(w->width() * tx);
    return p;
}

void PlaceFrame(QWidget* w, const WorkspacePlacement& p) {
    const double tx = TwipsPerPixelX(w), ty = TwipsPerPixelY(w);
    // Rounds to the nearest pixel, because the twips were stored as float and a cut-off could lose
    // one: at 15 twips per pixel, 2999.9 gives 200 and not 199.
    const auto px = [](double twips, double per) { return int(std::lround(twips / per)); };
    w->setGeometry(px(p.left, tx), px(p.top, ty), px(p.width, tx), px(p.height, ty));
}

// Starts from the whole network, so a stored rectangle that the view refuses leaves the whole map
// showing rather than the zoom from before.
void ZoomFromMacro(MapForm& form, const MapMacro& macro) {
    form.View.Reset(MapXMin, MapXMax, MapYMin, MapYMax);
    form.SetMapScale();
    form.View.zoomRectangle = {macro.zoomX1, macro.zoomX2, macro.zoomY1, macro.zoomY2};
    form.ZoomToWindow();
}

}  // namespace

// The settings come from the shared map state; the legend switches and the zoom rectangle are the
// form's own and are added here.
std::string MacroBytesOf(MapForm& form) {
    MapMacro macro = CurrentMapMacro(form.LegendChecked(0) ? -1 : 0, form.LegendChecked(1) ? -1 : 0);
    const MapWindow& zoom = form.View.zoomRectangle;
    macro.zoomX1 = zoom.xmin;
    macro.zoomY1 = zoom.ymin;
    macro.zoomX2 = zoom.xmax;
    macro.zoomY2 = zoom.ymax;
    return MacroFileBytes(macro);
}

int32_t ReadMacroFile(MapForm& form, const std::string& fileName) {
    SetStatusText(Str(1255), 1);
    std::string bytes;
    MapMacro macro;
    // The reason given when the file cannot be read at all; the parser is handed the same string
    // for its own reason.
    std::string why = Str(2253);
    const MacroRead read = ReadFileContents(fileName, bytes)
                               ? ParseMacroFile(bytes, OlderFormatsAccepted(), macro, &why)
                               : MacroRead::Invalid;
    if (read == MacroRead::OlderRelease) {
        MsgBox(Str(1251) + " \n" + Str(1252) + " \n\n" + Str(1253) + " \n" + Str(1254), vbExclamation,
               AppObject().Name);
        return 1;
    }
    if (read != MacroRead::Read) {
        InvalidMacroMessage(fileName, why);
        return 1;
    }
    try {
        ApplyMapMacro(macro);
    } catch (const std::exception&) {
        InvalidMacroMessage(fileName, Str(2261));
    }
    // MacroBytesOf writes -1 for a legend that is shown, and the absolute value lets 1 count as
    // shown as well.
    form.SetLegendChecked(0, std::abs(macro.nodeLegendShown) == 1);
    form.SetLegendChecked(1, std::abs(macro.linkLegendShown) == 1);
    FillLinkParamValues();
    ZoomFromMacro(form, macro);
    return 0;
}

// The table is made on the first call, so a part may register its hooks without regard to the
// order of start-up. Being a map, it is gone through in ascending order of kind.
std::map<int32_t, WorkspaceWindowHooks>& WorkspaceWindows() {
    static std::map<int32_t, WorkspaceWindowHooks> hooks;
    return hooks;
}

// Asks the hooks about each frame beside the map's; a window that none of them claims is left out
// of the file.
std::string WorkspaceBytesOf(MapForm& form) {
    Workspace ws;
    const auto mapRecord = [&form] {
        WorkspaceRecord map;
        map.placement = PlacementOfFrame(Placed(form));
        return map;
    };
    QMdiSubWindow* mapFrame = SubOf(form);
    QMdiArea* area = mapFrame ? mapFrame->mdiArea() : nullptr;
    // Outside a window area there are no other frames to list, so the map's record is the only
    // one.
    if (!area) ws.records.push_back(mapRecord());
    // The windows in the order they were opened, as the file lists them.
    const QList<QMdiSubWindow*> frames =
        area ? area->subWindowList(QMdiArea::CreationOrder) : QList<QMdiSubWindow*>();
    for (QMdiSubWindow* frame : frames) {
        if (frame == mapFrame) {
            ws.records.push_back(mapRecord());
            continue;
        }
        for (const auto& [kind, hooks] : WorkspaceWindows()) {
            // A fresh record for each hook, so that one which declines cannot leave half-filled
            // fields for the next.
            WorkspaceRecord rec;
            if (!hooks.describe || !hooks.describe(frame->widget(), rec)) continue;
            // Set after the hook has run: the key it is registered under decides the kind,
            // whatever the hook wrote there.
            rec.kind = kind;
            rec.placement = PlacementOfFrame(frame);
            ws.records.push_back(std::move(rec));
            break;
        }
    }
    return WorkspaceFileBytes(ws);
}

int32_t ReadWorkspaceFile(MapForm& form, const std::string& fileName) {
    std::string bytes;
    if (!ReadFileContents(fileName, bytes)) {
        // The error number is taken straight after the failed read, before another call can change
        // errno.
        const int32_t number = ErrorNumberFromErrno(errno);
        ShowErrorMessage(number, vbExclamation, fileName);
        return number;
    }
    Workspace ws;
    int32_t error = 0;
    const WorkspaceRead read = ParseWorkspaceFile(bytes, NodeCount, LinkCount, ws, error);
    // A file that is not a workspace is passed over without a message and counts as no error.
    if (read == WorkspaceRead::NotWorkspace) return 0;
    // The file is read whole before any window changes: a damaged file changes none and says
    // which file it is.
    if (read == WorkspaceRead::Damaged) {
        std::string text = Str(2575);
        text.replace(text.find("%File"), 5, BareFileName(fileName));
        text.replace(text.find("%Why"), 4, ErrorDescription(error));
        MsgBox(text, vbExclamation, AppObject().Name);
        return error;
    }
    for (const WorkspaceRecord& rec : ws.records) {
        // Records of other kinds go to the opener registered for them, and a kind with no opener
        // is skipped while the rest are still handled.
        if (rec.kind != WorkspaceRecord::Map) {
            const auto hooks = WorkspaceWindows().find(rec.kind);
            if (hooks != WorkspaceWindows().end() && hooks->second.open) hooks->second.open(rec, ws.version);
            continue;
        }
        QWidget* w = Placed(form);
        const WorkspacePlacement& p = rec.placement;
        if (p.state == 1) {
            w->showMinimized();
        } else if (p.state == 2) {
            w->showMaximized();
        } else {
            // The window is made normal first, so that the stored position and size apply to its
            // normal state. A placement that is not usable leaves it where it is.
            w->showNormal();
            if (p.Usable()) PlaceFrame(w, p);
        }
    }
    return 0;
}

// Both early exits, a cancelled dialog and a refused macro, turn the full redraw back on, as it
// was switched off at the start.
void ReadMacroDialog(MapForm& form) {
    DialogCancelled = false;
    FullRedrawNeeded = false;
    CommonDialog& dlg = ComDlg();
    PrepareDialog(dlg, 297);
    dlg.Flags = cdlOFNFileMustExist | cdlOFNHideReadOnly;
    if (dlg.ShowOpen() == cdlCancel || dlg.FileName.empty()) {
        DialogCancelled = true;
        FullRedrawNeeded = true;
        return;
    }
    MacroFileName = dlg.FileName;
    form.Map->setCursor(Qt::WaitCursor);
    if (ReadMacroFile(form, MacroFileName) == 1) {
        FullRedrawNeeded = true;
        SetStatusText(Str(1440), 0);
        form.ShowArmedPointer();
        return;
    }
    const std::string workspace = WorkspaceFileNameFor(MacroFileName, AppObject().Status);
    // The result is not looked at: the macro's settings are already in force and stay so even when
    // the workspace file is damaged.
    if (FileExists(workspace)) ReadWorkspaceFile(form, workspace);
    // Scaled again because the workspace may just have resized the map window, and the zoom was
    // fitted to the size before that.
    form.SetMapScale();
    if (AppObject().Status != 1) {
        if (NodeMapParameter != 15) NodeMapValues.ReDim(1, NodeCount);
        LinkMapValues.ReDim(1, LinkCount);
        ReadStepValues(CurrentStep);
    }
    // Comes after the step values have been read and before the drawing that uses the limits.
    UseAutoLimitsWhereEmpty();
    FullRedrawNeeded = true;
    form.DrawMap();
    if (form.LegendChecked(0))
        form.LegendNode();
    else
        form.LegendBoxes[0]->hide();
    if (form.LegendChecked(1))
        form.LegendLink();
    else
        form.LegendBoxes[1]->hide();
    SetStatusText(Str(1440), 0);
    form.ShowArmedPointer();
}

void WriteMacroDialog(MapForm& form) {
    DialogCancelled = false;
    CommonDialog& dlg = ComDlg();
    PrepareDialog(dlg, 298);
    // The question to replace a file comes after the refusal of the project's own files, and
    // says where the file's contents are kept.
    dlg.Flags = cdlOFNCreatePrompt | cdlOFNNoDereferenceLinks;
    // A name refused, or a file the user keeps, asks for another name.
    std::string macro, workspace;
    // The dialog is prepared once, outside the loop, and the name just turned down is put back in
    // it, so the user can change that name instead of starting afresh.
    do {
        if (dlg.ShowSave() == cdlCancel || dlg.FileName.empty()) {
            DialogCancelled = true;
            MacroFileName.clear();
            form.show();
            SetStatusText(Str(1440), 0);
            return;
        }
        macro = dlg.FileName;
        workspace = WorkspaceFileNameFor(macro, AppObject().Status);
        dlg.FileName = macro;
    } while (!ConfirmNamedFiles({macro, workspace}, 2270));
    // Taken over only once both names are confirmed; a cancel on any round empties it instead.
    MacroFileName = macro;
    form.Map->setCursor(Qt::WaitCursor);
    // The bytes of both files are complete before the save is called, so it never starts with only
    // one of them built.
    SaveNamedFiles({{macro, MacroBytesOf(form)}, {workspace, WorkspaceBytesOf(form)}});
    form.ShowArmedPointer();
    SetStatusText(Str(1440), 0);
}

// The form is looked up each time a command runs, not when it is registered, so a command given
// while there is no map does nothing.
void InstallMapFileCommands() {
    auto& c = Shell().commands;
    c["mnuFileWorkSpaceOpen"] = [] {
        if (MapForm* form = TheMapForm()) ReadMacroDialog(*form);
    };
    c["mnuFileWorkSpaceSave"] = [] {
        if (MapForm* form = TheMapForm()) WriteMacroDialog(*form);
    };
}

}  // namespace pelmo
