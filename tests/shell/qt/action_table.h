#pragma once
// What each action of the main window offers in each state of the action sweep, written out
// by hand from what a user of the workbench is to meet, apart from the rules the window
// applies (shell/menu_state.cpp, the toolbar's rules): the sweep compares the window with
// this table, never with those rules.
//
// One character per state, in the order of the columns below: '+' the action is offered (it
// can be reached and chosen: its menus and its item, or its button, enabled and shown), '-'
// it is refused. The facts of the sample's project that the table rests on: it names a
// pattern, a rules, a pump-library, a polyline and a water-quality file, each read; its
// calculation runs a day; the editor of the settings is there; the supply-reliability add-in
// is not installed; the PDF printer is always there; the map is the only child window and
// the active one. A dialog open refuses every action of the main window.
#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace pelmo::test {

// The columns, in this order:
//   N  nothing open (started bare)
//   P  a project open
//   M  a project open with unsaved changes
//   R  results of a calculation of the project
//   C  results closed by File > Close
//   O  started on a results file
//   L  a project another user holds (read-only)
//   G  a calculation going on
//   K  a project whose map window was closed by its own Close key (Ctrl+F4)
//   B  a project whose map window was closed by its close box
inline constexpr const char kTableColumns[] = "NPMRCOLGKB";

// clang-format off
inline const std::map<std::string, const char*>& ActionTable() {
    static const std::map<std::string, const char*> table = {
        //                                   NPMRCOLGKB
        // The menu bar's menus themselves: while a calculation runs, only File.
        {"mnuFile",                         "++++++++++"},
        {"mnuEdit",                         "+++++++-++"},
        {"mnuView",                         "+++++++-++"},
        {"mnuCalc",                         "+++++++-++"},
        {"mnuInfo",                         "+++++++-++"},
        {"mnuGraph",                        "+++++++-++"},
        {"mnuReport",                       "+++++++-++"},
        {"mnuReliability",                  "----------"},  // the add-in is not installed
        {"mnuTools",                        "+++++++-++"},
        {"mnuWindow",                       "+++++++-++"},
        {"mnuHelp",                         "+++++++-++"},

        // File. Save and Save As need a project of one's own; the others something open.
        {"mnuFileOpen",                     "+++++++-++"},
        {"mnuFileClose",                    "-+++-++---"},
        {"mnuFileSave",                     "-++-------"},
        {"mnuFileSaveAs",                   "-++-------"},
        {"mnuFileWorkSpaceOpen",            "-+++-++---"},
        {"mnuFileWorkSpaceSave",            "-+++-++---"},
        {"mnuFileProperties",               "-+++-++---"},
        {"mnuFilePrint",                    "-+++-++---"},  // the map window to print
        {"mnuFilePrintSetup",               "----------"},  // never shown
        {"mnuFileExit",                     "++++++++++"},
        // The recent projects (any of the list): offered but while a calculation runs.
        {"mnuFileArray*",                   "+++++++-++"},

        // Edit: the network is edited in a project, never in results, with nothing open or
        // while a calculation runs.
        {"mnuEditEditor",                   "+++++++-++"},
        {"mnuEditCopy",                     "-+++-++---"},
        {"mnuEditData",                     "-++---+---"},
        {"mnuEditNode",                     "-++---+---"},
        {"mnuEditNodeModify",               "-++---+---"},
        {"mnuEditNodeAdd",                  "-++---+---"},
        {"mnuEditNodeDelete",               "-++---+---"},
        {"mnuEditNodeMove",                 "-++---+---"},
        {"mnuEditLink",                     "-++---+---"},
        {"mnuEditLinkModify",               "-++---+---"},
        {"mnuEditLinkAdd",                  "-++---+---"},
        {"mnuEditLinkDelete",               "-++---+---"},
        {"mnuEditRemoveArea",               "-++---+---"},
        {"mnuEditRemoveAreaIn",             "-++---+---"},
        {"mnuEditRemoveAreaOut",            "-++---+---"},
        {"mnuEditToolkit",                  "-++---+---"},
        {"mnuEditToolkitPipeInline",        "-++---+---"},
        {"mnuEditToolkitNodeInline",        "-++---+---"},
        {"mnuEditToolkitPerpend",           "-++---+---"},
        // This program offers the split of a pipe with the other tools.
        {"mnuEditToolkitSplitPipe",         "-++---+---"},
        {"mnuEditDemand",                   "-++---+---"},
        {"mnuEditCurve",                    "-++---+---"},
        {"mnuEditControls",                 "-++---+---"},
        {"mnuEditQual",                     "-++---+---"},
        {"mnuEditQualOptions",              "-++---+---"},
        {"mnuEditConcPatterns",             "-++---+---"},
        {"mnuEditContour",                  "-++---+---"},

        // View: the map's views need a network on view. The toolbars' items show for the
        // toolbars that can show: zoom with something open, toolbox with a project, results
        // with results.
        {"mnuViewZoomIn",                   "-+++-++---"},
        {"mnuViewZoomOut",                  "-+++-++---"},
        {"mnuViewRedraw",                   "-+++-++---"},
        {"mnuViewClear",                    "-+++-++---"},
        {"mnuViewToolbar",                  "+++++++-++"},
        {"mnuViewToolbarView0",             "+++++++-++"},
        {"mnuViewToolbarView1",             "-+++-++---"},
        {"mnuViewToolbarView2",             "-++---+---"},
        {"mnuViewToolbarView3",             "---+-+----"},
        {"mnuViewStatusbar",                "+++++++-++"},
        {"mnuViewLegend",                   "-+++-++---"},
        {"mnuViewLegendNode",               "-+++-++---"},
        {"mnuViewLegendLink",               "-+++-++---"},
        {"mnuViewParamColor",               "-+++-++---"},
        {"mnuViewContour",                  "-+++-++---"},
        {"mnuViewDatafile",                 "----------"},  // only with the /data switch

        // Calculate: a project of one's own (a calculation writes in its folder).
        {"mnuCalcStandard",                 "-++-------"},

        // Info: the network's facts with something open; the demand summary of results.
        {"mnuInfoQuickView",                "-+++-++---"},
        {"mnuInfoNodesLinks",               "-+++-++---"},
        {"mnuInfoNode",                     "-+++-++---"},
        {"mnuInfoLink",                     "-+++-++---"},
        {"mnuInfoSumDemand",                "---+-+----"},

        // Graph: series of results; the pump library's curves of a project or its results.
        {"mnuGraphSeriesNode",              "---+-+----"},
        {"mnuGraphSeriesLink",              "---+-+----"},
        {"mnuGraphDemand",                  "---+-+----"},
        {"mnuGraphCurve",                   "-+++-++---"},
        {"mnuGraphOptions",                 "----------"},  // only with a graph window active

        // Report: the summary and the tables of results; any report file may be opened.
        {"mnuReportOpen",                   "+++++++-++"},
        {"mnuReportSummary",                "---+-+----"},
        {"mnuReportTable",                  "---+-+----"},

        // Supply reliability: its menu is not shown.
        {"mnuReliabilityCalc",              "----------"},
        {"mnuReliabilityDetermineSections", "----------"},
        {"mnuReliabilitySetSection",        "----------"},
        {"mnuReliabilityCloseSection",      "----------"},
        {"mnuReliabilitySelect",            "----------"},
        {"mnuReliabilityDemand",            "----------"},

        // Tools: the time player of results.
        {"mnuToolsVCR",                     "---+-+----"},
        {"mnuToolsAddins",                  "+++++++-++"},
        {"mnuToolsOptions",                 "+++++++-++"},

        // Window: arranging with a child window open.
        {"mnuWindowTileVertical",           "-+++-++---"},
        {"mnuWindowTileHorizontal",         "-+++-++---"},
        {"mnuWindowCascade",                "-+++-++---"},
        {"mnuWindowArrangeIcons",           "-+++-++---"},

        {"mnuHelpAbout",                    "+++++++-++"},

        // The toolbars' buttons, by key: a button is offered when its toolbar shows and it
        // is enabled.
        {"Open",                            "+++++++-++"},
        {"Save",                            "-++-------"},
        {"Close",                           "-+++-++---"},
        {"Print",                           "-+++-++---"},
        {"Copy",                            "-+++-++---"},
        {"About",                           "+++++++-++"},
        {"Select",                          "-+++-++---"},
        {"ZoomIn",                          "-+++-++---"},
        {"ZoomOut",                         "-+++-++---"},
        {"ZoomAll",                         "-+++-++---"},
        {"RefreshMap",                      "-+++-++---"},
        {"ShowLocation",                    "-+++-++---"},
        {"AddNode",                         "-++---+---"},
        {"MoveNode",                        "-++---+---"},
        {"AddLink",                         "-++---+---"},
        {"Calculate",                       "-++-------"},
        {"Information",                     "---+-+----"},  // the engine's report is there

        // The popups the map raises, as they offer when raised. The captions name the
        // element; chosen, they do nothing.
        {"CapPopNode",                      "-+++-++---"},
        {"CapPopLink",                      "-+++-++---"},
        {"CapPopNodeOut",                   "-+++-++---"},
        {"CapPopLinkOut",                   "-+++-++---"},
        {"mnuPopEN",                        "-++---+---"},
        {"mnuPopRN",                        "-++---+---"},
        {"mnuPopMN",                        "-++---+---"},
        {"mnuPopEL",                        "-++---+---"},
        {"mnuPopRL",                        "-++---+---"},
        {"mnuPopNodeInfo",                  "-+++-++---"},
        {"mnuPopLinkInfo",                  "-+++-++---"},
        // The graphs over the day of results; quality's quantities with a quality run.
        {"mnuPopNodeChart",                 "---+-+----"},
        {"mnuPopLinkChart",                 "---+-+----"},
        {"mnuPopNodeChartPar*",             "---+-+----"},
        {"mnuPopLinkChartPar*",             "---+-+----"},
        {"mnuPopNodeRap",                   "-+++-++---"},
        {"mnuPopLinkRap",                   "-+++-++---"},
        // Copy of the map's picture; a picture takes no paste.
        {"mnuPopupEditCopy",                "-+++-++---"},
        {"mnuPopupEditPaste",               "----------"},

        // The map window's own menu and its close box (its Close key is Ctrl+F4): there to
        // use while the map is, but not while a calculation runs on its project.
        {"MapForm:Restore",                 "-+++-++---"},
        {"MapForm:Move",                    "-+++-++---"},
        {"MapForm:Size",                    "-+++-++---"},
        {"MapForm:Minimize",                "-+++-++---"},
        {"MapForm:Maximize",                "-+++-++---"},
        {"MapForm:Stay on Top",             "-+++-++---"},
        {"MapForm:Close",                   "-+++-++---"},
        {"MapForm:close box",               "-+++-++---"},
    };
    return table;
}
// clang-format on

// Whether the table offers the action in the column (a letter of kTableColumns); nothing
// when the table does not name the action (a new action: the table must say).
inline std::optional<bool> TableOffers(const std::string& action, char column) {
    const char* at = std::strchr(kTableColumns, column);
    if (!at || !column) return std::nullopt;
    const std::size_t index = std::size_t(at - kTableColumns);
    const auto& table = ActionTable();
    auto row = table.find(action);
    if (row == table.end())
        for (const auto& [name, offers] : table)
            if (name.back() == '*' && action.compare(0, name.size() - 1, name, 0, name.size() - 1) == 0)
                row = table.find(name);
    if (row == table.end()) return std::nullopt;
    return row->second[index] == '+';
}

}  // namespace pelmo::test
