// The workbench starts: splash, then the main window with its menus in the configured
// language, toolbars as pelmo.cfg says, the status line, the command line, the placement,
// the menu state, the popups, the time bar, the About and Add-Ins windows, and the exit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "app/app_windows.h"
#include "files/section_io.h"
#include "model/local_cfg.h"
#include "model/qt/window_utils.h"
#include "model/reg_settings.h"
#include "model/window_utils_logic.h"
#include "platform/clipboard.h"
#include "platform/folders.h"
#include "platform/fs.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/recording_ui.h"
#include "platform/regional.h"
#include "platform/registry.h"
#include "resources/string_table.h"
#include "shell/add_ins.h"
#include "shell/form_arrays.h"
#include "shell/menu_state.h"
#include "shell/qt/about_form.h"
#include "shell/qt/add_ins_form.h"
#include "shell/qt/form_windows.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/project_form.h"
#include "shell/qt/save_as_form.h"
#include "shell/qt/startup_qt.h"
#include "shell/qt/unshown_forms.h"
#include "shell/shell_state.h"
#include "shell/shell_test_util.h"
#include "shell/startup.h"
#include "shell/unit_labels.h"
#include "support/test_env.h"

using namespace pelmo;

namespace {

// Runs the workbench from start-up to exit as a user meets it and compares what the window shows
// with the configuration file, the registry and the program's shared state. A test calls Start,
// which keeps the window in main, then triggers menu items by name or calls a handler directly.
// Hooks in Shell(), AppObject() and globals such as LanguageOffset stand for the loaded project,
// so a change to them shows in menus and toolbars once the state is applied again. Answers for
// modal dialogs are queued before the step that opens the dialog, and configuration values that
// steer a start are written before Start.
class MainWindowTest : public pelmo::test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The last argument 1 replaces a value already in the environment, so the tests run alike
        // whatever the caller exported.
        setenv("PELMO_FAST_START", "1", 1);
        // Answers are taken from a queue shared by the whole process. One left over from an
        // earlier test would answer the first dialog of this one, and a title left over would be
        // read as shown here.
        ModalScript::Clear();
        ModalScript::ClearShown();
        // The factories are global and some tests put in their own graph or table window, so each
        // test begins with the program's set.
        WindowFactories() = FormFactories();
    }
    void TearDown() override {
        // The window is destroyed here rather than with the fixture's members, because those go
        // only after TearDown has run, when the base fixture has already cleaned up.
        main.reset();
        // A factory set by a test captures that test's local variables by reference. Once the test
        // body has returned they are gone, so the factory must not stay in place.
        WindowFactories() = FormFactories();
        ShellTest::TearDown();
    }
    // Starts the program as pelmo does, with the Qt port.
    MDIMain* Start(const std::string& commandLine = "") {
        // The result is null when the start-up gives up, as with unusable regional settings. The
        // new window is built before the assignment destroys the old one, so a test that starts
        // twice resets main first; otherwise two main windows would exist for a while.
        main = StartWorkbench(commandLine);
        return main.get();
    }
    // The caption comes with its access-key mark, as in "&File". Item throws for a name the window
    // does not have, so the pointer needs no check.
    std::string Text(const std::string& item) { return FromQ(main->Item(item)->text()); }
    // Does the state update that belongs to opening the menu, without popping it up, which would
    // wait for a user.
    void OpenMenu(const std::string& menu) { main->ApplyMenuState(menu); }

    // Declared before main, so the port is there before the window and outlives it.
    ScopedQtUi ui;
    // Owns the window and is empty until Start. The pointer that Start returns is for looking only
    // and dies with the next reset.
    std::unique_ptr<MDIMain> main;
};

// The marker "<missing>" comes back for a key that is not in the file. Tests that delete the file
// first use it to tell a key the exit wrote from one it left alone.
std::string Cfg(const std::string& section, const std::string& key) {
    return ReadLocalCfg(section, key, "<missing>", kConfigFileName);
}

}  // namespace

// The language in the file and LanguageOffset are the same number: 3000 gives the English texts
// and 0 the Dutch ones.
TEST_F(MainWindowTest, StartsWithEnglishMenusAndTheOpenFileStatus) {
    ASSERT_TRUE(Start());
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(LanguageOffset, 3000);
    EXPECT_EQ(Cfg("General Settings", "Language"), "3000");
    EXPECT_EQ(FromQ(main->windowTitle()), "Dovu Pelmo X");
    EXPECT_EQ(StatisticNames(2), "maximum value");
    // The expected texts include the & before the access key, so a lost or moved mark fails as
    // well as a wrong word.
    const std::pair<const char*, const char*> captions[] = {
        {"mnuFile", "&File"},
        {"mnuFileOpen", "&Open..."},
        {"mnuFileClose", "&Close"},
        {"mnuFileExit", "E&xit"},
        {"mnuEditNodeMove", "&Move..."},
        {"mnuEditToolkitSplitPipe", "&Split Pipe"},
        {"mnuViewToolbarView3", "&Results"},
        {"mnuViewStatusbar", "St&atus Bar"},
        {"mnuViewDatafile", "&Datafile"},
        {"mnuInfoQuickView", "Inf&ormation Overview"},
        {"mnuReportTable", "Table"},
        {"mnuReliabilityCalc", "&Calculate"},
        {"mnuToolsAddins", "&Add-Ins..."},
        {"mnuWindowTileVertical", "Tile Windows &Horizontally"},
        {"mnuWindowTileHorizontal", "Tile Windows &Vertically"},
        {"mnuHelpAbout", "&About Pelmo"},
        {"mnuPopNodeRap", "Report Time series"},
        {"mnuPopupEditPaste", "&Paste"},
        {"mnuPopNodeChartPar4", "Total &calculated  consumption"},
        {"mnuPopLinkChartPar2", "Hydraulic &grade line (pressure loss)"},
    };
    for (const auto& [item, text] : captions) {
        ASSERT_NE(main->Item(item), nullptr) << item;
        EXPECT_EQ(Text(item), text) << item;
    }
    // Every named item of every menu has its caption.
    for (QAction* a : main->findChildren<QAction*>()) {
        std::string name = FromQ(a->objectName());
        // A search from position 0 backwards can only match at the start, so this is a prefix
        // test. It leaves out unnamed actions and toolbar buttons, whose names are keys such as
        // "Open".
        if (name.rfind("mnu", 0) != 0) continue;
        // A separator with a text is drawn with it beside the line.
        if (a->isSeparator())
            EXPECT_TRUE(a->text().isEmpty()) << name;
        else
            EXPECT_FALSE(a->text().isEmpty()) << name;
    }
    // The shortcut is compared in Qt's portable form, the default of toString, which does not
    // change with the platform or the language of the desktop.
    EXPECT_EQ(FromQ(main->Item("mnuEditNodeMove")->shortcut().toString()), "Ctrl+V");
    EXPECT_EQ(FromQ(main->Item("mnuCalcStandard")->shortcut().toString()), "F5");
    EXPECT_EQ(main->StatusText(), "Open file...");
    EXPECT_TRUE(main->StatusIconVisible());
    EXPECT_FALSE(main->ProgressVisible());
    EXPECT_FALSE(main->Item("mnuFilePrintSetup")->isVisible());
    // This item needs the /data parameter, which HelpParameterIsAnsweredThroughThePort gives.
    EXPECT_FALSE(main->Item("mnuViewDatafile")->isVisible());
    EXPECT_EQ(FromQ(main->ToolbarButton("Open")->toolTip()), "Open Project");
    EXPECT_EQ(TimeUnitHour, "hr");
    // Counts the dialogs that came up without a queued answer. Zero shows that an ordinary start
    // asks and reports nothing.
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0);
}

// A Language value the program has no texts for is told once at start, naming the file,
// and the menus are English; the file keeps the value until a language is chosen.
TEST_F(MainWindowTest, AnUnknownLanguageIsToldAtStartAndEnglishIsUsed) {
    // Written before Start, because the start-up is what reads the language and tells of a bad
    // one.
    WriteLocalCfg("General Settings", "Language", "1043", kConfigFileName);
    std::vector<std::string> told;
    // The answer runs while the dialog is open and records its text. A dialog of another kind is
    // recorded with a fixed text, so the count still fits and the text check below then shows what
    // went wrong.
    ModalScript::Push([&told](QDialog* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        told.push_back(box ? FromQ(box->text()) : "not a message box");
        d->accept();
    });
    ASSERT_TRUE(Start());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("Language = \"1043\""), std::string::npos) << told[0];
    // The message must hold the full path of the file, not just its name, so that the user can
    // find the value to change.
    EXPECT_NE(told[0].find(JoinPath(GetLocalAppDir(), kConfigFileName)), std::string::npos) << told[0];
    EXPECT_EQ(LanguageOffset, 3000);
    EXPECT_EQ(Text("mnuFile"), "&File");
    // An ordinary start leaves 3000 in the file. Here the running language is 3000 while the file
    // still says 1043, so falling back to English is not written down.
    EXPECT_EQ(Cfg("General Settings", "Language"), "1043");
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0);
}

TEST_F(MainWindowTest, DutchWhenTheConfigurationSaysLanguageZero) {
    WriteLocalCfg("General Settings", "Language", "0", kConfigFileName);
    ASSERT_TRUE(Start());
    EXPECT_EQ(LanguageOffset, 0);
    EXPECT_EQ(Text("mnuFile"), "&Bestand");
    EXPECT_EQ(Text("mnuWindowTileVertical"), "&Naast elkaar");
    EXPECT_EQ(Text("mnuWindowTileHorizontal"), "&Onder elkaar");
    EXPECT_EQ(Text("mnuViewDatafile"), "&Datafile");
    EXPECT_EQ(main->StatusText(), "Open een bestand...");
    // The captions are compared with the strings of their ids while LanguageOffset is still 0. The
    // first pair is spelled out to fix the element type, and the braces after it follow.
    for (const auto& [id, item] :
         {std::pair{630, "mnuFile"}, {1450, "mnuInfoQuickView"}, {717, "mnuHelpAbout"}})
        EXPECT_EQ(Text(item), LoadResString(id)) << item;

    // A change of language renews every text; the chart popups keep their items.
    LanguageOffset = 3000;
    // Two renewals in a row, because one that added the chart entries instead of replacing them
    // would leave more than the 8 and 3 items counted below.
    main->MDIInitresources();
    main->MDIInitresources();
    EXPECT_EQ(Text("mnuFile"), "&File");
    EXPECT_EQ(main->Menu("mnuPopNodeChart")->actions().size(), 8);
    EXPECT_EQ(main->Menu("mnuPopLinkChart")->actions().size(), 3);
    EXPECT_EQ(Text("mnuToolsAddins"), "&Add-Ins...");
}

// Every toolbar button's tooltip, in both languages, is its text without a menu caption's
// access-key mark.
TEST_F(MainWindowTest, ToolbarTooltipsCarryNoAccessKeyMark) {
    ASSERT_TRUE(Start());
    ASSERT_NE(main->ToolbarButton("Calculate"), nullptr);
    EXPECT_EQ(FromQ(main->ToolbarButton("Calculate")->toolTip()), "Calculate");
    EXPECT_EQ(FromQ(main->ToolbarButton("Close")->toolTip()), "Close");
    // The language is switched in memory and the texts renewed by hand, without a restart. English
    // comes last, so the check after the loop reads English again.
    for (int32_t language : {0, 3000}) {
        LanguageOffset = language;
        main->MDIInitresources();
        int buttons = 0;
        for (QToolBar* bar : main->findChildren<QToolBar*>())
            for (QAction* button : bar->actions()) {
                // Left out are separators, actions without a name or without a widget in this bar,
                // and the time bar, which sits in a toolbar but is no button.
                if (button->isSeparator() || button->objectName().isEmpty() ||
                    !bar->widgetForAction(button) || bar->widgetForAction(button) == main->picTimeScroll())
                    continue;
                ++buttons;
                const std::string tip = FromQ(button->toolTip());
                EXPECT_FALSE(tip.empty()) << FromQ(button->objectName());
                EXPECT_EQ(tip.find('&'), std::string::npos) << FromQ(button->objectName()) << ": " << tip;
            }
        // Without a count the test would pass if the filter above skipped every action.
        EXPECT_GE(buttons, 15) << language;
    }
    EXPECT_EQ(FromQ(main->ToolbarButton("Calculate")->toolTip()), "Calculate");
}

TEST_F(MainWindowTest, ToolbarsAsTheConfigurationSays) {
    ASSERT_TRUE(Start());
    // Nothing loaded: only the standard toolbar and the status bar.
    EXPECT_TRUE(main->Toolbar("tlbStandard")->isVisibleTo(main.get()));
    // isVisibleTo asks whether the bar would show if the main window did, so the answer does not
    // depend on the window being on screen.
    EXPECT_FALSE(main->Toolbar("tlbZoom")->isVisibleTo(main.get()));
    EXPECT_FALSE(main->Toolbar("tlbToolbox")->isVisibleTo(main.get()));
    EXPECT_TRUE(main->StatusBar1()->isVisibleTo(main.get()));
    EXPECT_TRUE(main->Item("mnuViewToolbarView0")->isVisible());
    EXPECT_FALSE(main->Item("mnuViewToolbarView1")->isVisible());
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(main->Item("mnuViewToolbarView" + std::to_string(i))->isChecked()) << i;

    // A project: standard, zoom and toolbox side by side.
    AppObject().Status = 1;
    // Setting Status changes nothing on screen by itself; ShowToolbars reads it. The check marks
    // tested above hold the user's choice, which is why the zoom bar was marked while hidden with
    // no project.
    main->ShowToolbars();
    QToolBar* standard = main->Toolbar("tlbStandard");
    QToolBar* zoom = main->Toolbar("tlbZoom");
    QToolBar* toolbox = main->Toolbar("tlbToolbox");
    EXPECT_TRUE(zoom->isVisibleTo(main.get()));
    EXPECT_TRUE(toolbox->isVisibleTo(main.get()));
    EXPECT_FALSE(main->Toolbar("tlbResults")->isVisibleTo(main.get()));
    // The bars stand edge to edge: with a standard bar 300 wide and a zoom bar 200 wide, zoom
    // begins at 300 and the toolbox at 500.
    EXPECT_EQ(zoom->x(), standard->width());
    EXPECT_EQ(toolbox->x(), standard->width() + zoom->width());
    // Unchecking Zoom moves the toolbox next to the standard toolbar.
    main->Item("mnuViewToolbarView1")->trigger();
    EXPECT_FALSE(zoom->isVisibleTo(main.get()));
    EXPECT_EQ(toolbox->x(), standard->width());
    main.reset();

    // The two switches are written differently on purpose: both "False" and "0" must read as off.
    WriteLocalCfg("Toolbars", "StandardVisible", "False", kConfigFileName);
    WriteLocalCfg("Toolbars", "StatusbarVisible", "0", kConfigFileName);
    // Status belongs to the application object and not to the window, so it outlives the reset and
    // would make the next start look like one with a project.
    AppObject().Status = 0;
    ASSERT_TRUE(Start());
    EXPECT_FALSE(main->Toolbar("tlbStandard")->isVisibleTo(main.get()));
    EXPECT_FALSE(main->StatusBar1()->isVisibleTo(main.get()));
    EXPECT_FALSE(main->Item("mnuViewToolbarView0")->isChecked());
}

TEST_F(MainWindowTest, ToolbarsKeepEveryButtonWhenTheStandardToolbarIsSwitchedOffAndOn) {
    ASSERT_TRUE(Start());
    AppObject().Status = 1;
    main->ShowToolbars();
    // Tells whether every visible action of a bar has a shown button lying wholly inside the bar.
    // Pending events run first, because geometry read before the layout has settled would be the
    // old one. A button pushed out for lack of room fails the rectangle test.
    auto allButtonsShown = [&](const char* name) {
        QToolBar* bar = main->Toolbar(name);
        QApplication::processEvents();
        for (QAction* action : bar->actions()) {
            if (!action->isVisible()) continue;  // a hidden leading separator
            QWidget* button = bar->widgetForAction(action);
            if (!button || !button->isVisible() || !bar->rect().contains(button->geometry())) return false;
        }
        return true;
    };
    // Two rounds, so that a loss which builds up with every switch is caught as well as one that
    // shows at once.
    for (int round = 0; round < 2; ++round) {
        main->Item("mnuViewToolbarView0")->trigger();  // off, then on again
        main->Item("mnuViewToolbarView0")->trigger();
        for (const char* name : {"tlbStandard", "tlbZoom", "tlbToolbox"})
            EXPECT_TRUE(allButtonsShown(name)) << name << " " << round;
    }
    // An odd trigger, so the standard bar stays off. Zoom is then the leftmost bar: it begins at 0
    // and needs no separator in front.
    main->Item("mnuViewToolbarView0")->trigger();
    EXPECT_FALSE(main->Toolbar("tlbZoom")->actions().first()->isVisible());  // its separator
    EXPECT_EQ(main->Toolbar("tlbZoom")->x(), 0);
    EXPECT_TRUE(allButtonsShown("tlbZoom"));
}

TEST_F(MainWindowTest, HelpParameterIsAnsweredThroughThePort) {
    // Takes over from the fixture's Qt port for this test, so the message is recorded with its
    // style instead of opening a box. It must be in place before Start, which shows the message.
    ScopedRecordingUi recording;
    ASSERT_TRUE(Start("/? /data"));
    ASSERT_EQ(recording.messages.size(), 1u);
    // Only the beginning of the text is compared, so the list of parameters may grow without
    // breaking the test.
    EXPECT_EQ(recording.messages[0].prompt.rfind("Valid parameters are:\r\n\r\n path & projectname", 0), 0u);
    EXPECT_EQ(recording.messages[0].style, vbInformation);
    EXPECT_TRUE(main->Item("mnuViewDatafile")->isVisible());
    // Parameters that begin with a slash must not be taken for a project name.
    EXPECT_FALSE(OpenFileGiven);
}

TEST_F(MainWindowTest, AGivenProjectIsHandedToTheOpenCommand) {
    auto dir = pelmo::test::MakeTempDir("given");
    std::string file = (dir / "net.pro").string();
    // The content need not be a project, since the hook below replaces the real open command and
    // only the path is looked at.
    pelmo::test::WriteFileBytes(file, "x");
    std::vector<std::string> opened;
    // Set before Start, because the start-up itself calls it for a project on the command line.
    // One hook serves both ways in, and OpenFileGiven tells it which one it is.
    Shell().fileOpen = [&] { opened.push_back(OpenFileGiven ? GivenFileName : "<dialog>"); };
    // The quotes around the path belong to the command line and must be gone from the name handed
    // over.
    ASSERT_TRUE(Start("\"" + file + "\""));
    EXPECT_EQ(opened, std::vector<std::string>{file});
    EXPECT_TRUE(OpenFileGiven);
    // File > Open asks for a file.
    main->Item("mnuFileOpen")->trigger();
    // By the time the menu's command runs, OpenFileGiven must be false again, or File > Open would
    // reopen the given project instead of asking.
    EXPECT_EQ(opened.back(), "<dialog>");
}

TEST_F(MainWindowTest, PlacementRestoredAndSaved) {
    WriteLocalCfg("StartUp", "AppWindowsState", "0", kConfigFileName);
    WriteLocalCfg("StartUp", "AppWindowPosition", "1500,1200,7500,9000", kConfigFileName);
    ASSERT_TRUE(Start());
    EXPECT_FALSE(main->isMaximized());
    // Of the four stored numbers the third comes back as the height, 7500, and the fourth as the
    // width, 9000. The comparison allows 30 for rounding.
    WindowPlacement p = PlacementOf(main.get());
    EXPECT_NEAR(p.width, 9000, 30);
    EXPECT_NEAR(p.height, 7500, 30);

    main->resize(700, 500);
    QApplication::processEvents();
    // Read once the resize has been handled and before any exit: the new size is already stored.
    // Index 3 is the width, cut to a whole number as in the file.
    std::vector<std::string> stored = ReadAppWindowPosition();
    ASSERT_EQ(stored.size(), 4u);
    WindowPlacement now = PlacementOf(main.get());
    EXPECT_EQ(stored[3], std::to_string(int(now.width)));

    // Exit writes the toolbars and the placement.
    std::filesystem::remove(pelmo::test::ConfigFile());
    // The file was deleted just before, so whatever is found below was written by the exit.
    // setChecked sends no triggered signal, so this changes the mark without the item being
    // chosen.
    main->Item("mnuViewToolbarView2")->setChecked(false);
    main->Item("mnuFileExit")->trigger();
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(Cfg("Toolbars", "ToolboxVisible"), "False");
    EXPECT_EQ(Cfg("Toolbars", "StandardVisible"), "True");
    EXPECT_EQ(Cfg("StartUp", "AppWindowsState"), "0");
    EXPECT_NE(Cfg("StartUp", "AppWindowPosition"), "<missing>");
}

TEST_F(MainWindowTest, ExitCancelledKeepsEverything) {
    ASSERT_TRUE(Start());
    int asked = 0;
    // Stands for the question about unsaved changes. It also checks that the exit offers Cancel,
    // without which the user could not stay.
    Shell().askSaveChanges = [&](bool withCancel) {
        EXPECT_TRUE(withCancel);
        ++asked;
        return int32_t(vbCancel);
    };
    // Deleted after the start, so a key found later could only come from an exit that went on in
    // spite of Cancel.
    std::filesystem::remove(pelmo::test::ConfigFile());
    main->Item("mnuFileExit")->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(Cfg("Toolbars", "StandardVisible"), "<missing>");
    // close() returns false when the window refuses its close event. The close box thus asks the
    // same question as File > Exit and respects the same answer.
    EXPECT_FALSE(main->close());
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(main->isVisible());

    // Answered: the project's display settings are written for a project only.
    Shell().askSaveChanges = [&](bool) { return int32_t(vbNo); };
    // Counts how often the project's display settings are saved. With Status 1 a project is
    // loaded, and the one close below must save them exactly once.
    int projectSettings = 0;
    Shell().saveProjectSettings = [&] { ++projectSettings; };
    AppObject().Status = 1;
    EXPECT_TRUE(main->close());
    EXPECT_EQ(projectSettings, 1);
    EXPECT_EQ(Cfg("Toolbars", "StandardVisible"), "True");
}

TEST_F(MainWindowTest, MenuStateIsAppliedWhenAMenuOpens) {
    ASSERT_TRUE(Start());
    // The items' own rule, without the project commands that the start-up installs.
    Shell().fileOpen = nullptr;
    // An item needs both a state that allows it and a command behind it. Taking the commands away
    // makes the checks below independent of what the start-up installed.
    Shell().fileSaveAs = nullptr;
    Shell().commands.erase("mnuEditControls");
    OpenMenu("mnuFile");
    EXPECT_FALSE(main->Item("mnuFileSave")->isEnabled());
    EXPECT_FALSE(main->Item("mnuFileClose")->isEnabled());
    EXPECT_TRUE(main->Item("mnuFileExit")->isEnabled());
    // Open has no command yet: it cannot be chosen.
    EXPECT_FALSE(main->Item("mnuFileOpen")->isEnabled());

    // Empty functions are enough, because only the presence of a command counts for enabling its
    // item.
    Shell().fileOpen = [] {};
    Shell().fileSave = [] {};
    Shell().commands["mnuEditDemand"] = [] {};
    AppObject().Status = 1;
    AppObject().Files().PATfile = "NET.PAT";
    AppObject().Files().STFfile = "NET.STF";
    // One call brings several menus up to date: items of File and of Edit are checked after it
    // without opening either menu.
    main->UpdateToolbar_Click();
    EXPECT_TRUE(main->Item("mnuFileOpen")->isEnabled());
    EXPECT_TRUE(main->Item("mnuFileSave")->isEnabled());
    EXPECT_FALSE(main->Item("mnuFileSaveAs")->isEnabled());  // its command is not there yet
    EXPECT_TRUE(main->Item("mnuEditDemand")->isEnabled());
    EXPECT_FALSE(main->Item("mnuEditControls")->isEnabled());  // state allows it, command missing
    EXPECT_TRUE(main->Item("mnuEditNode")->isEnabled());

    OpenMenu("mnuWindow");
    EXPECT_FALSE(main->Item("mnuWindowCascade")->isEnabled());
    // The area takes ownership of the label. The Window menu is worked out when it opens, so it
    // must be opened again before the new child counts.
    main->MdiArea()->addSubWindow(new QLabel("child"))->show();
    OpenMenu("mnuWindow");
    EXPECT_TRUE(main->Item("mnuWindowCascade")->isEnabled());
    OpenMenu("mnuHelp");
    EXPECT_TRUE(main->Item("mnuHelpAbout")->isEnabled());
}

TEST_F(MainWindowTest, EditorNamedWithoutAFolderIsLookedUpOnThePath) {
    // "sh" stands for any program the system finds on PATH, as it finds xdg-open.
    WriteLocalCfg("General Settings", "Editor", "sh", kConfigFileName);
    ASSERT_TRUE(Start());
    OpenMenu("mnuEdit");
    EXPECT_TRUE(main->Item("mnuEditEditor")->isEnabled());
    // Changed in the running settings and not in the file: the editor is looked up afresh each
    // time the Edit menu opens, without a restart.
    AppObject().Settings().Editor = "no-such-editor-of-pelmo";
    OpenMenu("mnuEdit");
    EXPECT_FALSE(main->Item("mnuEditEditor")->isEnabled());
}

TEST_F(MainWindowTest, CommandsRunTheirHooksAroundTheShellsOwnSteps) {
    ASSERT_TRUE(Start());
    std::vector<std::string> calls;
    // Records when an unfinished map action is ended, which must come before the chosen command
    // starts its work.
    Shell().endMapAction = [&] { calls.push_back("end"); };
    // The status text is read inside the command, because it is back to "Ready" when trigger
    // returns. The next hook reads GraphKind inside the command too, where it is 7.
    Shell().commands["mnuEditControls"] = [&] { calls.push_back("controls:" + main->StatusText()); };
    Shell().commands["mnuGraphCurve"] = [&] { calls.push_back("curve" + std::to_string(GraphKind)); };
    AppObject().Status = 1;
    AppObject().Files().STFfile = "NET.STF";
    AppObject().Files().PHFfile = "NET.PHF";
    OpenMenu("mnuEdit");
    // Opening the menus first enables their items. Qt ignores trigger() on a disabled action, and
    // the hooks would then not run.
    OpenMenu("mnuGraph");
    main->Item("mnuEditControls")->trigger();
    main->Item("mnuGraphCurve")->trigger();
    EXPECT_EQ(calls, (std::vector<std::string>{"end", "controls:Modify controls file...", "end", "curve7"}));
    EXPECT_EQ(main->StatusText(), "Ready");

    // A toolkit item's check shows the step under way, the last one chosen; unchecking it
    // clears the step.
    int armed = 0;
    // One command serves the toolkit items, and ToolkitStep tells it which was chosen. It is
    // called for the two choices but not for the unchecking, so armed ends at 2 after three
    // triggers.
    Shell().commands[kToolkitCommand] = [&] { ++armed; };
    OpenMenu("mnuEdit");
    main->Item("mnuEditToolkitPipeInline")->trigger();
    EXPECT_TRUE(main->Item("mnuEditToolkitPipeInline")->isChecked());
    main->Item("mnuEditToolkitPerpend")->trigger();
    EXPECT_EQ(ToolkitStep, 5);
    EXPECT_TRUE(main->Item("mnuEditToolkitPerpend")->isChecked());
    // The first item was never unchecked by hand: choosing the second has to clear its mark, since
    // one step at a time is under way.
    EXPECT_FALSE(main->Item("mnuEditToolkitPipeInline")->isChecked());
    EXPECT_EQ(main->StatusText(), "Indicate pipe");
    main->Item("mnuEditToolkitPerpend")->trigger();
    EXPECT_EQ(ToolkitStep, 0);
    EXPECT_FALSE(main->Item("mnuEditToolkitPerpend")->isChecked());
    EXPECT_EQ(armed, 2);

    // The status bar item shows and hides the bar.
    main->Item("mnuViewStatusbar")->trigger();
    EXPECT_FALSE(main->StatusBar1()->isVisibleTo(main.get()));
}

TEST_F(MainWindowTest, AnUnknownNameIsAnErrorThatNamesIt) {
    ASSERT_TRUE(Start());
    // Misspelt names of each kind: an error that says which name, never a silent nothing.
    const std::pair<std::function<void()>, std::string> lookups[] = {
        {[&] { main->Item("mnuFileSav"); }, "mnuFileSav"},
        {[&] { main->Item("mnuEditToolKit"); }, "mnuEditToolKit"},
        {[&] { main->Menu("mnuFil"); }, "mnuFil"},
        {[&] { main->Toolbar("tlbStandart"); }, "tlbStandart"},
        {[&] { main->ToolbarButton("Opne"); }, "Opne"},
        {[&] { main->ApplyMenuState("mnuHlp"); }, "mnuHlp"},
    };
    // Each look-up must throw std::logic_error or a type derived from it; another exception fails
    // the test. The name is searched with its quotes, so a message about "mnuFile" would not pass
    // for "mnuFil".
    for (const auto& [lookup, name] : lookups) {
        try {
            lookup();
            ADD_FAILURE() << name << " was taken for a name of the window";
        } catch (const std::logic_error& e) {
            EXPECT_NE(std::string(e.what()).find("\"" + name + "\""), std::string::npos) << e.what();
        }
    }
    // The look-up for names that come and go says none instead.
    EXPECT_EQ(main->FindItem("mnuFileArray1"), nullptr);
    // For a name that exists, both look-ups give the same object. They differ only in what they do
    // when there is none.
    EXPECT_EQ(main->FindItem("mnuFileSave"), main->Item("mnuFileSave"));

    // Every item the menu state names, in states that name each of them, is an item of the
    // window: applying the state finds them all.
    MenuStateInput full;
    // A state is filled in by hand rather than taken from the program, so that conditional items
    // are named without loading files or calculating.
    full.status = 1;
    full.runflag = true;
    full.patFile = full.stfFile = full.phfFile = full.conFile = full.wqiFile = full.rptFile = "X";
    full.editorExists = true;
    full.qualflag = 1;
    full.phfLoaded = full.conLoaded = full.brkLoaded = full.controlsLoaded = true;
    full.nodeMapParameter = full.linkMapParameter = 1;
    full.simulationDuration = 24;
    full.modelPresent = full.reliabilityCalculated = full.sectionSelectMode = true;
    full.selectedSectionName = "S1";
    full.printerCount = 1;
    full.loadedWindowCount = 3;
    full.hasActiveChild = true;
    // The variants copy the full state and change only what cannot hold at the same time, such as
    // another status or a minimised child.
    MenuStateInput results = full;
    results.status = 2;
    results.nodeParamChoice = results.linkParamChoice = 8;
    results.activeChildIsGraph = true;
    MenuStateInput minimised = full;
    minimised.activeChildMinimised = true;
    minimised.selectedSectionClosed = true;
    size_t named = 0;
    // The first state is a default one, with nothing loaded.
    for (const MenuStateInput& in : {MenuStateInput(), full, results, minimised})
        for (const char* menu : {"mnuFile", "mnuEdit", "mnuView", "mnuCalc", "mnuInfo", "mnuGraph",
                                 "mnuReport", "mnuReliability", "mnuTools", "mnuWindow"})
            for (const MenuChange& change : MenuState(menu, in)) {
                // FindItem is used because Item would throw at the first unknown name. This way
                // the loop goes on and reports every missing one with its menu.
                EXPECT_NE(main->FindItem(change.item), nullptr) << menu << ": " << change.item;
                ++named;
            }
    // Guards the loop above, which would also pass if the menu state named nothing at all.
    EXPECT_GT(named, 100u);
}

TEST_F(MainWindowTest, StatusAndProgressThroughThePort) {
    ASSERT_TRUE(Start());
    SetProgressVisible(true, "");
    // The value is given as a part of a whole: step 7 of 7 shows as 100.
    for (int32_t i = 1; i <= 7; ++i) SetProgressValue(i, 7);
    EXPECT_TRUE(main->ProgressVisible());
    EXPECT_EQ(main->ProgressValue(), 100);
    // An empty text leaves the progress bar standing. The first real text, "Reading", puts the bar
    // away and takes the icon with it.
    SetStatusText("", 0);
    EXPECT_TRUE(main->ProgressVisible());
    SetStatusText("Reading", 0);
    EXPECT_FALSE(main->ProgressVisible());
    EXPECT_FALSE(main->StatusIconVisible());
    // With this title line filled, "Ready" is shown as the title. While it is empty the word
    // itself appears, as CommandsRunTheirHooksAroundTheShellsOwnSteps sees.
    TitleLines[1] = "North";
    SetStatusText("Ready", 0);
    EXPECT_EQ(main->StatusText(), "North");
}

namespace {
// Tools > Add-Ins, the reliability add-in's box set or cleared, OK.
void SwitchReliabilityAddIn(MDIMain& main, bool on) {
    // Queued before the menu item is triggered, because trigger returns only after the modal
    // dialog has closed.
    ModalScript::Push([on](QDialog* d) {
        auto* dialog = dynamic_cast<frmAddIns*>(d);
        ASSERT_TRUE(dialog);
        ASSERT_GE(dialog->lstAddIns->count(), 1);
        EXPECT_EQ(FromQ(dialog->lstAddIns->item(0)->text()), kReliabilityAddIn);
        dialog->lstAddIns->item(0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        dialog->cmdOK_Click();
    });
    // The item must be enabled by its menu's state first, or trigger would do nothing.
    main.ApplyMenuState("mnuTools");
    main.Item("mnuToolsAddins")->trigger();
    // An answer still waiting would mean the dialog never opened, and would go to the next dialog
    // instead.
    EXPECT_EQ(ModalScript::Pending(), 0);
}

// The machine-wide settings folder in another place for one test.
class ScopedMachineDir {
public:
    // The initialiser reads the folder in use before the body changes the variable. The order
    // matters, since the old value could not be found afterwards.
    explicit ScopedMachineDir(const std::filesystem::path& dir) : before_(MachineSettingsDir()) {
        setenv("PELMO_MACHINE_DIR", dir.c_str(), 1);
    }
    // Puts the former folder back also when a failed ASSERT leaves the test early.
    ~ScopedMachineDir() { setenv("PELMO_MACHINE_DIR", before_.c_str(), 1); }

private:
    std::string before_;
};
}  // namespace

// A user who cannot write the machine-wide folder (here its parent is a file, which holds
// for the administrator too), where nothing registered the add-in: Tools > Add-Ins offers
// it, off; switching it on there shows the Reliability menu without an error, keeps it in
// the user's own settings and brings it back at the next start.
TEST_F(MainWindowTest, AUserWhoCannotWriteTheMachineFolderSwitchesTheReliabilityAddInOn) {
    const std::filesystem::path blocker =
        std::filesystem::path(UserConfigHome()).parent_path() / "machine-file";
    pelmo::test::WriteFileBytes(blocker, "a file, not a folder");
    // The folder lies below a plain file, so it can be neither made nor written. It is set before
    // Start, so that the start-up already looks there.
    const ScopedMachineDir machine(blocker / "Pelmo");
    ASSERT_TRUE(Start());
    EXPECT_FALSE(main->Item("mnuReliability")->isVisible());
    // The first visit only looks: the add-in is listed and off, and Cancel leaves it so.
    ModalScript::Push([](QDialog* d) {
        auto* dialog = dynamic_cast<frmAddIns*>(d);
        ASSERT_TRUE(dialog);
        ASSERT_EQ(dialog->lstAddIns->count(), 1);
        EXPECT_EQ(dialog->lstAddIns->item(0)->checkState(), Qt::Unchecked);
        dialog->cmdCancel_Click();
    });
    main->ApplyMenuState("mnuTools");
    main->Item("mnuToolsAddins")->trigger();

    SwitchReliabilityAddIn(*main, true);
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0) << "a message was shown";
    EXPECT_TRUE(main->Item("mnuReliability")->isVisible());
    // The stored value has three parts parted by bars. The second is the description the dialog
    // shows and the last is the switch, 1 for on and 0 for off.
    EXPECT_EQ(RegSettings().GetSetting2(kHiveCurrentUser, "AddIns", kReliabilityAddIn, ""),
              "P10Addin|Supply sustainability|1");
    // The file in the way must not have been replaced by a folder or written over.
    EXPECT_EQ(pelmo::test::ReadFileBytes(blocker), "a file, not a folder");

    // The next start.
    main.reset();
    ASSERT_TRUE(Start());
    EXPECT_TRUE(main->Item("mnuReliability")->isVisible());
    std::filesystem::remove(blocker);
}

// An administrator's default in the machine-wide folder switches the add-in on for every
// user who has not switched it; a user's switch changes it for that user alone.
TEST_F(MainWindowTest, AUsersAddInSwitchOverridesTheMachineDefaultForThatUserOnly) {
    ASSERT_TRUE(
        RegSettings().SaveSetting2(kHiveLocalMachine, "AddIns", kReliabilityAddIn, "P10Addin|Reliability|1"));
    const std::string machineFile = registry::HiveFile(registry::Hive::LocalMachine);
    // The exact bytes are kept, so that any write to the machine-wide file shows later, even one
    // that leaves the add-in's value as it was.
    const std::string machineBytes = pelmo::test::ReadFileBytes(machineFile);
    ASSERT_TRUE(Start());
    EXPECT_TRUE(main->Item("mnuReliability")->isVisible());

    SwitchReliabilityAddIn(*main, false);
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0);
    EXPECT_FALSE(main->Item("mnuReliability")->isVisible());
    // The user's entry is a full copy of the machine's with the last part turned to 0. At the next
    // start it wins over the machine's 1.
    EXPECT_EQ(pelmo::test::ReadFileBytes(machineFile), machineBytes);
    EXPECT_EQ(RegSettings().GetSetting2(kHiveCurrentUser, "AddIns", kReliabilityAddIn, ""),
              "P10Addin|Reliability|0");
    main.reset();
    ASSERT_TRUE(Start());
    EXPECT_FALSE(main->Item("mnuReliability")->isVisible());

    // Another user of the machine, with a settings folder of their own, gets the default.
    main.reset();
    // Deleting this user's own registry file leaves the machine's entry alone, which is the
    // position of a user who has switched nothing.
    std::filesystem::remove(std::filesystem::path(UserSettingsDir()) / "registry.ini");
    ASSERT_TRUE(Start());
    EXPECT_TRUE(main->Item("mnuReliability")->isVisible());
}

TEST_F(MainWindowTest, ReliabilityMenuFollowsTheAddIn) {
    ASSERT_TRUE(Start());
    EXPECT_FALSE(main->Item("mnuReliability")->isVisible());
    ASSERT_TRUE(
        RegSettings().SaveSetting2(kHiveLocalMachine, "AddIns", kReliabilityAddIn, "P10Addin|Reliability|0"));

    // Cancel: the registry stays, the flag set in the dialog stays in the list.
    {
        // The dialog is built but not run, so its handlers can be called one by one without a
        // queued answer. The list is filled by the constructor.
        frmAddIns dialog(main.get());
        ASSERT_EQ(dialog.lstAddIns->count(), 1);
        EXPECT_EQ(FromQ(dialog.lblDescription->text()), "Reliability");
        dialog.lstAddIns->item(0)->setCheckState(Qt::Checked);
        dialog.cmdCancel_Click();
    }
    EXPECT_EQ(RegSettings().GetSetting2(kHiveCurrentUser, "AddIns", kReliabilityAddIn, ""), "");
    EXPECT_FALSE(main->Item("mnuReliability")->isVisible());
    // The menu follows the list in memory and not the registry, but only when the toolbars are
    // refreshed. That is why it is still hidden one line earlier.
    main->ShowToolbars();
    EXPECT_TRUE(main->Item("mnuReliability")->isVisible());

    // OK: written and shown.
    {
        frmAddIns dialog(main.get());
        EXPECT_EQ(dialog.lstAddIns->item(0)->checkState(), Qt::Unchecked);  // read again
        dialog.lstAddIns->item(0)->setCheckState(Qt::Checked);
        dialog.cmdOK_Click();
    }
    // OK writes to the user's part alone. The machine's entry keeps its 0, and the user's 1
    // decides what is shown.
    EXPECT_EQ(RegSettings().GetSetting2(kHiveCurrentUser, "AddIns", kReliabilityAddIn, ""),
              "P10Addin|Reliability|1");
    EXPECT_EQ(RegSettings().GetSetting2(kHiveLocalMachine, "AddIns", kReliabilityAddIn, ""),
              "P10Addin|Reliability|0");
    EXPECT_TRUE(main->Item("mnuReliability")->isVisible());
}

TEST_F(MainWindowTest, AddInsDialogWithoutARegisteredAddIn) {
    ASSERT_TRUE(Start());
    frmAddIns dialog(main.get());
    // The reliability add-in is offered even where nothing registered it.
    EXPECT_TRUE(dialog.lstAddIns->isEnabled());
    // The description used where none is registered. With an entry in the registry its own text is
    // shown, as "Reliability" in the test before.
    EXPECT_EQ(FromQ(dialog.lblDescription->text()), "Supply sustainability");
    EXPECT_EQ(FromQ(dialog.windowTitle()), "Add-Ins");
}

TEST_F(MainWindowTest, AboutWindowTexts) {
    ASSERT_TRUE(Start());
    AboutForm about(main.get());
    EXPECT_EQ(FromQ(about.windowTitle()), "About Dovu Pelmo X");
    EXPECT_EQ(FromQ(about.lblTitel1->text()), "Dovu Pelmo X (" + about.VersionText() + ")");
    // Only the beginning of the version is fixed, so a new build number does not break the test.
    EXPECT_EQ(about.VersionText().rfind("v1.0.", 0), 0u);
    EXPECT_EQ(FromQ(about.lblTitel2->text()), "for Windows XP (tm)");
    EXPECT_EQ(FromQ(about.lblEmailHelpdesk->toolTip()), "Send an email to Dovu's helpdesk");
    EXPECT_EQ(FromQ(about.imgDovuLogo->toolTip()), "Visit Dovu's website");
    EXPECT_EQ(about.HelpdeskUrl(), "mailto:" + Str(727));
    // Help > About shows it modally; the test platform answers it.
    ModalScript::PushAccept();
    main->Item("mnuHelpAbout")->trigger();
    // Asserted before the next line, because back() on an empty list is undefined.
    ASSERT_FALSE(ModalScript::Shown().empty());
    EXPECT_EQ(ModalScript::Shown().back(), "About Dovu Pelmo X");
}

TEST_F(MainWindowTest, DialogsOpenCentredOnTheMonitorAtTheSizeOfTheirLayout) {
    ASSERT_TRUE(Start());
    // The dialogs are made inside the loop, one at a time. Each has the main window as parent and
    // is deleted by its unique_ptr first, which takes it off the parent's list, so it is not
    // deleted twice.
    const std::pair<const char*, std::function<QDialog*()>> dialogs[] = {
        {"About", [&] { return new AboutForm(main.get()); }},
        {"project", [&] { return new ProjectForm(main.get()); }},
        {"save-as", [&] { return new ProjectOutForm(main.get()); }},
        {"bitmap name", [&] { return new SaveFileForm(main.get()); }},
        {"macro name", [&] { return new SaveMacroForm(main.get()); }},
    };
    for (const auto& [name, make] : dialogs) {
        std::unique_ptr<QDialog> dialog(make());
        dialog->show();
        QApplication::processEvents();
        const QRect shown = dialog->frameGeometry();
        // expandedTo takes the larger of each measure: a hint of 300 by 150 with a minimum of 320
        // by 100 gives 320 by 150.
        EXPECT_EQ(dialog->size(), dialog->sizeHint().expandedTo(dialog->minimumSize())) << name;
        // One pixel is allowed, because a QRect's right edge is left + width - 1: a window 100
        // wide at 0 has its centre at 49, while half the width is 50.
        EXPECT_NEAR(shown.center().x(), PrimaryMonitor.left + PrimaryMonitor.width / 2, 1) << name;
        EXPECT_NEAR(shown.center().y(), PrimaryMonitor.top + PrimaryMonitor.height / 2, 1) << name;
    }
}

TEST_F(MainWindowTest, PopupMenus) {
    ASSERT_TRUE(Start());
    // Keeps the popups from opening on screen, so that the handlers return after preparing the
    // items and these can be checked.
    main->SetPopupsShown(false);
    PopupSourceKind = "Picture";
    // The kind of the source decides about Paste: a picture can only be copied from, a grid also
    // takes text.
    main->EditPopup_Click();
    EXPECT_FALSE(main->Item("mnuPopupEditPaste")->isVisible());
    PopupSourceKind = "Grid1";
    main->EditPopup_Click();
    EXPECT_TRUE(main->Item("mnuPopupEditPaste")->isVisible());
    PopupNodeName = "N12 Node";
    // Results on view: of one time, no graphs over the period.
    AppObject().Status = 2;
    SimulationDuration = 0;
    main->NodePopupOut_Click();
    EXPECT_EQ(Text("CapPopNodeOut"), "N12 Node");
    EXPECT_FALSE(main->Item("mnuPopNodeChart")->isVisible());
    SimulationDuration = 24;
    main->NodePopupOut_Click();
    EXPECT_TRUE(main->Item("mnuPopNodeChart")->isVisible());
    EXPECT_TRUE(main->Item("mnuPopNodeChart")->isEnabled());  // the program's graph windows
    // A copy of the program's factory, put back below. Without a factory the chart item stays
    // visible but cannot be chosen.
    const auto graphs = WindowFactories().graph;
    WindowFactories().graph = nullptr;
    main->NodePopupOut_Click();
    EXPECT_FALSE(main->Item("mnuPopNodeChart")->isEnabled());  // no graph window
    WindowFactories().graph = graphs;

    // The chart items add the element to the selection only while the graph is built.
    NodeNames.ReDim(0, 2);
    // Names are counted from 1, like the highlight index used below; slot 0 exists but stays
    // unused.
    NodeNames[1] = "N1";
    NodeNames[2] = "N2";
    std::vector<std::string> seen;
    // Notes the state at the moment the window is built, since the selection and GraphKind are put
    // back afterwards. "N1,3,12" reads as N1 selected, kind 3, parameter 12.
    WindowFactories().graph = [&] {
        std::string names;
        SelectedNodes.ForEach([&](const std::string& n) { names += n + ","; });
        seen.push_back(names + std::to_string(GraphKind) + "," + std::to_string(NodeGraphParameter));
        return new QLabel("graph");
    };
    // N1 is selected beforehand, yet it must appear once in the first entry and not at all in the
    // second.
    SelectedNodes.Add("N1", "N1");
    HighlightNodeIndex = 1;
    main->mnuPopNodeChartPar_Click(0);
    HighlightNodeIndex = 2;
    // The parameter is looked up and not counted on from the entry: entry 0 gives 12, but entry 7
    // gives 14 and not 19.
    main->mnuPopNodeChartPar_Click(7);
    EXPECT_EQ(seen, (std::vector<std::string>{"N1,3,12", "N2,3,14"}));
    // Afterwards the element is out of the selection, also when it had been selected before.
    EXPECT_FALSE(SelectedNodes.Exists("N1"));
    EXPECT_FALSE(SelectedNodes.Exists("N2"));
    EXPECT_EQ(GraphKind, 0);
    EXPECT_EQ(main->MdiArea()->subWindowList().size(), 2);
    SelectedNodes.Clear();
    // The same for a link that is already selected.
    LinkNames.ReDim(0, 1);
    LinkNames[1] = "P1";
    SelectedLinks.Add("P1", "P1");
    HighlightLinkIndex = 1;
    main->mnuPopLinkChartPar_Click(0);
    EXPECT_EQ(LinkGraphParameter, 2);
    EXPECT_FALSE(SelectedLinks.Exists("P1"));
    SelectedLinks.Clear();
}

TEST_F(MainWindowTest, ChartWindowsTakeFreeSlotsAndNothingToShowFreesIt) {
    ASSERT_TRUE(Start());
    bool nothing = false;
    WindowFactories().graph = [&] {
        // The factory returns a window even when there is nothing to show. The flag tells the
        // caller to drop it again and free its slot.
        if (nothing) DialogCancelled = true;
        auto* w = new QLabel("graph");
        w->setObjectName("GraphForm");
        return w;
    };
    // The first window takes slot 1 and the second slot 0. In GraphFormUsed -1 marks a slot in use
    // and 0 a free one.
    EXPECT_EQ(OpenChartWindow(0, 0, 0, 0), 1);
    EXPECT_EQ(OpenChartWindow(0, 0, 0, 0), 0);
    EXPECT_EQ(GraphFormUsed(0), -1);
    nothing = true;
    // This 0 looks like the slot given before, though nothing was opened. The checks on slot 2 and
    // on the number of child windows tell the two apart.
    EXPECT_EQ(OpenChartWindow(0, 0, 0, 0), 0);
    EXPECT_EQ(GraphFormCount, 2);
    EXPECT_EQ(GraphFormUsed(2), 0);
    EXPECT_EQ(main->MdiArea()->subWindowList().size(), 2);

    // Graph > Options opens the active graph's options.
    main->MdiArea()->setActiveSubWindow(main->MdiArea()->subWindowList().first());
    OpenMenu("mnuGraph");
    EXPECT_TRUE(main->Item("mnuGraphOptions")->isEnabled());

    UnloadAllFormArrays();
    QApplication::processEvents();
    // processEvents does not carry out deleteLater, so the pending deletions are sent by hand, for
    // all objects. Without this the closed windows could still be in the area.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(GraphFormUsed(0), 0);
    EXPECT_EQ(GraphFormUsed(1), 0);
    EXPECT_TRUE(main->MdiArea()->subWindowList().isEmpty());
}

TEST_F(MainWindowTest, TimeBarReadsTheStepAndRedrawsTheMap) {
    ASSERT_TRUE(Start());
    std::vector<std::string> calls;
    // Hooks that note their calls stand in for reading a result file, so the list gives both the
    // step asked for and the order.
    Shell().readNodeStepValues = [&](int32_t, int32_t step) {
        calls.push_back("node" + std::to_string(step));
    };
    Shell().readLinkStepValues = [&](int32_t, int32_t step) {
        calls.push_back("link" + std::to_string(step));
    };
    Shell().drawMap = [&] { calls.push_back("draw"); };
    Shell().askTimeStep = [](const std::string& text) { return float(std::atof(text.c_str())); };
    // An empty optional means there is no reason why the step cannot be read.
    Shell().stepUnreadable = [](int32_t) { return std::optional<std::string>(); };  // every step can be read
    AppObject().Status = 2;
    NodeMapParameter = 12;
    LinkMapParameter = 2;
    ResultStartTime = 0;
    TimeStepLength = 1;
    SimulationDuration = 10;
    main->ShowToolbars();
    main->SetTimeBar(10, true);
    EXPECT_TRUE(main->picTimeScroll()->isVisibleTo(main.get()));

    // Without a child window the map is not redrawn.
    main->TimeScroll()->setValue(3);
    EXPECT_EQ(CurrentStep, 3);
    // Nodes are read before links, once each for the new step, and "draw" is absent because no
    // child window is open.
    EXPECT_EQ(calls, (std::vector<std::string>{"node3", "link3"}));

    calls.clear();
    main->MdiArea()->addSubWindow(new QLabel("map"))->show();
    main->MdiArea()->setActiveSubWindow(main->MdiArea()->subWindowList().first());
    // With start 0 and step length 1, the time 4.6 falls between steps 4 and 5 and goes to the
    // nearer one, 5.
    ModalScript::PushInputText("4.6");
    main->lblTime_DblClick();
    EXPECT_EQ(main->TimeScroll()->value(), 5);
    // The map is drawn last, after both kinds of values have been read, or it would show the step
    // before.
    EXPECT_EQ(calls, (std::vector<std::string>{"node5", "link5", "draw"}));

    // A cancelled input box leaves the bar where it is.
    calls.clear();
    ModalScript::PushReject();
    main->lblTime_DblClick();
    EXPECT_EQ(main->TimeScroll()->value(), 5);
    EXPECT_TRUE(calls.empty());
}

TEST_F(MainWindowTest, LooksRightOnScreen) {
    ASSERT_TRUE(Start());
    AppObject().Status = 1;
    main->ShowToolbars();
    main->resize(900, 600);
    QApplication::processEvents();
    QImage shot = main->grab().toImage();
    // Kept for a look by hand when PELMO_SHOT names a file.
    if (const char* keep = std::getenv("PELMO_SHOT")) shot.save(keep);
    // colours() below uses widget coordinates as pixel positions, which holds only at one pixel
    // per unit. On a screen with doubled pixels the picture of 900 by 600 would measure 1800 by
    // 1200.
    ASSERT_EQ(shot.size(), main->size());
    // The number of colours inside a widget's area of the picture.
    auto colours = [&](QWidget* w) {
        // The area is moved into the window's coordinates and cut to the picture, so pixel() is
        // not asked for a point outside it. bottom() and right() are the last points inside, hence
        // the <= in the loops.
        const QRect r = QRect(w->mapTo(main.get(), QPoint(0, 0)), w->size()).intersected(shot.rect());
        std::set<QRgb> seen;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) seen.insert(shot.pixel(x, y));
        return seen.size();
    };
    // The menu bar shows its captions, each toolbar of a project its icons, the status bar its
    // text; the empty workspace is one plain colour.
    EXPECT_GT(colours(main->menuBar()), 2u);
    // A bar that failed to draw would be an almost plain area, so more than 4 colours is taken as
    // the sign that icons are there.
    for (const char* bar : {"tlbStandard", "tlbZoom", "tlbToolbox"}) {
        ASSERT_TRUE(main->Toolbar(bar)->isVisibleTo(main.get())) << bar;
        EXPECT_GT(main->Toolbar(bar)->width(), 20) << bar;
        EXPECT_GT(colours(main->Toolbar(bar)), 4u) << bar;
    }
    EXPECT_GT(colours(main->StatusBar1()), 2u);
    EXPECT_LE(colours(main->MdiArea()->viewport()), 2u);
}

TEST_F(MainWindowTest, ResultsToolbarButtons) {
    ASSERT_TRUE(Start());
    auto dir = pelmo::test::MakeTempDir("results");
    Shell().fileSave = [] {};
    Shell().commands["mnuReportSummary"] = [] {};
    AppObject().Status = 2;
    // The project folder is set to an empty one, so the report file is certainly absent at first.
    AppObject().Files().SetPath(dir.string());
    main->ShowToolbars();
    EXPECT_TRUE(main->Toolbar("tlbResults")->isVisibleTo(main.get()));
    EXPECT_FALSE(main->Toolbar("tlbToolbox")->isVisibleTo(main.get()));
    // A command behind the button is not enough: Save has its hook here and is still disabled by
    // the state.
    EXPECT_FALSE(main->ToolbarButton("Save")->isEnabled());
    EXPECT_FALSE(main->ToolbarButton("Information")->isEnabled());
    // The engine's report file in the project folder enables Information.
    pelmo::test::WriteFileBytes(dir / "$", "summary");
    // The file is looked for when the toolbars are refreshed, so its arrival is not noticed before
    // this call.
    main->ShowToolbars();
    EXPECT_TRUE(main->ToolbarButton("Information")->isEnabled());
    // A button whose command is not there cannot be pressed.
    EXPECT_TRUE(main->ToolbarButton("Select")->isEnabled());
    // This button's command is filed under its own key and not under a menu item's name.
    Shell().commands.erase("Select");
    main->ShowToolbars();
    EXPECT_FALSE(main->ToolbarButton("Select")->isEnabled());
}

TEST_F(MainWindowTest, ExitWithAProjectReportsFailingSettingsAndStaysOpen) {
    ASSERT_TRUE(Start());
    ScopedRecordingUi recording;
    AppObject().Status = 1;
    int tries = 0;
    // A drive that is not ready at first, then writable: Retry finishes the exit.
    Shell().saveProjectSettings = [&] {
        // Fails on the first call only. Error 71 leads to a question with Retry, where other
        // errors are just shown.
        if (++tries == 1) throw RunTimeError(71, "Disk not ready");
    };
    recording.msgBoxAnswers.push_back(vbRetry);
    // vbNo means the exit went through and vbCancel that it was given up. The two tries show that
    // Retry saves the settings again.
    EXPECT_EQ(main->ExitApplication(), vbNo);
    EXPECT_EQ(tries, 2);
    ASSERT_EQ(recording.messages.size(), 1u);
    EXPECT_EQ(recording.messages[0].prompt, "Drive not ready.\r\nIs there a disk in the drive?");
    EXPECT_EQ(recording.messages[0].style, vbRetryCancel + vbExclamation);

    // Any other error is shown and the exit is abandoned; the other settings are written.
    recording.Clear();
    std::filesystem::remove(pelmo::test::ConfigFile());
    // Set again because the finished exit above has released the application object, and the
    // settings are saved for a loaded project only.
    AppObject().Status = 1;
    Shell().saveProjectSettings = [] { throw RunTimeError(61, "Disk full"); };
    EXPECT_EQ(main->ExitApplication(), vbCancel);
    ASSERT_EQ(recording.messages.size(), 1u);
    EXPECT_EQ(recording.messages[0].prompt, "Error.  61 Disk full");
    // The failure in the project's settings must not keep the toolbar settings from being written,
    // although the exit itself is given up.
    EXPECT_EQ(Cfg("Toolbars", "StandardVisible"), "True");
    AppObject().Status = 1;  // the application object was released by the exit steps
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(main->isVisible());
}

TEST_F(MainWindowTest, PopupCopyAndReportTimeSeries) {
    ASSERT_TRUE(Start());
    main->SetPopupsShown(false);
    ScopedMemoryClipboard clipboard;
    QWidget graph;
    // Copy finds the picture among the form's children by this object name. The label belongs to
    // graph, which deletes it.
    auto* picture = new QLabel("curve", &graph);
    picture->setObjectName("picGraph");
    picture->resize(40, 20);
    PopupSourceForm = &graph;
    PopupSourceKind = "Picture";
    main->mnuPopupEditCopy_Click();
    EXPECT_TRUE(clipboard.HasImage());
    // The pointer is global while graph is local to this test, so it is cleared as soon as the
    // copy is done.
    PopupSourceForm = nullptr;

    // Report Time series opens a further table window each time, set to the period table.
    WindowFactories().table = [] {
        auto* table = new QWidget;
        table->setObjectName("frmTable");
        auto* type = new QComboBox(table);
        type->setObjectName("cboTableType");
        type->addItems({"0", "1", "2", "3", "4"});
        return table;
    };
    AppObject().Status = 2;  // results on view
    main->LinkPopupOut_Click();
    EXPECT_TRUE(main->Item("mnuPopLinkRap")->isEnabled());
    main->Item("mnuPopLinkRap")->trigger();
    main->Item("mnuPopNodeRap")->trigger();
    ASSERT_EQ(main->MdiArea()->subWindowList().size(), 2);
    // The link's table was opened first and has slot 1 with type 4; the node's came second, in
    // slot 0 with type 3.
    EXPECT_EQ(TableForms(1)->findChild<QComboBox*>("cboTableType")->currentIndex(), 4);
    EXPECT_EQ(TableForms(0)->findChild<QComboBox*>("cboTableType")->currentIndex(), 3);
}

TEST_F(MainWindowTest, UnusablePlacementIsReportedAndTheWindowStillShows) {
    WriteLocalCfg("StartUp", "AppWindowPosition", "a,b,c,d", kConfigFileName);
    // In place before Start, since the message comes during the start-up. Its wording is left
    // open; what counts is that something is told and the window still comes up.
    ScopedRecordingUi recording;
    ASSERT_TRUE(Start());
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(recording.messages.empty());
}

TEST_F(MainWindowTest, UnusableRegionalSettingsEndTheStartUp) {
    // The regional symbols are shared by the whole process, so the old ones are kept to be put
    // back.
    RegionalSymbols before = Regional();
    RegionalSymbols comma;
    comma.decimal = ",";
    comma.grouping = ".";
    comma.currencyDecimal = ",";
    // The number signs differ from each other, but both currency signs are now the comma, so an
    // amount written 1,234 could be read in two ways.
    comma.currencyGrouping = ",";
    SetRegional(comma);
    ScopedRecordingUi recording;
    EXPECT_EQ(Start(), nullptr);
    // Put back before the first ASSERT, which would leave the test at once and let the symbols
    // spoil the tests after it.
    SetRegional(before);
    ASSERT_EQ(recording.messages.size(), 1u);
    EXPECT_EQ(MainWindow(), nullptr);
    // The start-up ends before it stores a window position, and no window, such as a splash, may
    // be left on screen.
    EXPECT_EQ(Cfg("StartUp", "AppWindowPosition"), "<missing>");
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->isVisible()) << FromQ(w->objectName());
}
