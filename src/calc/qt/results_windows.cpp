#include "calc/qt/results_windows.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QToolBar>
#include <exception>
#include <optional>
#include <string>

#include "calc/results_file.h"
#include "calc/results_readers.h"
#include "calc/results_scans.h"
#include "calc/results_stream.h"
#include "calc/results_times.h"
#include "files/project.h"
#include "files/section_io.h"
#include "map/map_state.h"
#include "map/qt/map_form.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/fs.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/main_logic.h"
#include "shell/project_commands.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {

// A time bar move reads three times from the file; a file that has gone is told once.
struct StepReadErrors {
    bool told = false;
};
StepReadErrors& StepErrors() {
    static StepReadErrors errors;
    return errors;
}

template <class F>
void ReadForStep(F read) {
    try {
        read();
    } catch (const ResultsFileChanged& e) {
        // The map keeps what it shows; the change is told once.
        StepErrors().told = true;
        TellResultsFileChanged(std::string(e.what()) + "\r\n" + Str(2415));
    } catch (const std::exception& e) {
        if (StepErrors().told) return;
        StepErrors().told = true;
        ShowErrorMessage(ErrorNumberOf(e), vbCritical, ResultsFilePath(), e.what());
    }
}

// The time bar sits in a toolbar, which shows and hides its widgets through their actions.
void SetTimeBarShown(MDIMain* main, int32_t maximum, bool visible) {
    if (!main) return;
    main->SetTimeBar(maximum, visible);
    for (QToolBar* bar : main->findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
            if (bar->widgetForAction(action) == main->picTimeScroll()) action->setVisible(visible);
}

// Why the step's record cannot be read from the results file, "" when it can: the file is
// there, still the one the results were read from, and holds the whole record. `changed`:
// the file is no longer the one read.
std::string WhyStepUnreadable(int32_t step, const std::string& path, bool& changed) {
    try {
        ResultsStream in(path);
        const int64_t record = (14 * int64_t(NodeCount) + 7 * int64_t(LinkCount)) * 4;
        if (record > 0) {
            char last = 0;
            in.Read(OutStepsOffset + (int64_t(step) + 1) * record - 1, &last, 1);
        }
        return "";
    } catch (const ResultsFileChanged& e) {
        changed = true;
        return std::string(e.what()) + "\r\n" + Str(2415);
    } catch (const std::exception& e) {
        std::string text = Str(2831);
        text.replace(text.find("%File"), 5, path);
        text.replace(text.find("%Reason"), 7, e.what());
        return text;
    }
}

// What the time bar last told of the results file, and the file as it stood then: the same
// refusal of a file that has not changed since is not told again at every move of the bar.
struct StepRefusalTold {
    std::string text;
    FileStamp stamp;
};
std::optional<StepRefusalTold>& LastStepRefusal() {
    static std::optional<StepRefusalTold> told;
    return told;
}

// Nothing when the step can be read; else why not, "" when that was told of the file as it
// stands now.
std::optional<std::string> StepUnreadable(int32_t step) {
    const std::string path = ResultsFilePath();
    bool changed = false;
    const std::string why = WhyStepUnreadable(step, path, changed);
    std::optional<StepRefusalTold>& told = LastStepRefusal();
    if (why.empty()) {
        told.reset();
        return std::nullopt;
    }
    // A change of the file is told once, by whichever view met it first.
    if (changed) return ResultsChangeToldBefore() ? std::string() : why;
    const FileStamp stamp = StampOf(path);
    if (told && told->text == why && told->stamp == stamp) return std::string();
    told = StepRefusalTold{why, stamp};
    return why;
}

// The time label wide enough for the text, which never narrows it: a year's last hours have
// four digits.
void FitTimeLabel(QLabel* label, const std::string& text) {
    const int wide = label->fontMetrics().horizontalAdvance(ToQ(text)) + 2 * label->margin() + 4;
    if (wide > label->minimumWidth()) label->setMinimumWidth(wide);
}

void ShowTimeLabel() {
    MDIMain* main = MainWindow();
    if (!main) return;
    const std::string text = FormatTimeLabel();
    FitTimeLabel(main->lblTime(), text);
    main->lblTime()->setText(ToQ(text));
}

// The time label says its words again in the new language after a language switch.
class TimeLabelLanguage : public QObject {
public:
    explicit TimeLabelLanguage(QObject* parent) : QObject(parent) { setObjectName("TimeLabelLanguage"); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LanguageChange && AppObject().Status == 2) ShowTimeLabel();
        return QObject::eventFilter(watched, event);
    }
};

void WatchLanguage(MDIMain* main) {
    if (!main || main->findChild<TimeLabelLanguage*>("TimeLabelLanguage", Qt::FindDirectChildrenOnly)) return;
    main->installEventFilter(new TimeLabelLanguage(main));
}

}  // namespace

void ShowResultsTimeBar() {
    LastStepRefusal().reset();  // results read anew: nothing told of them yet
    MDIMain* main = MainWindow();
    WatchLanguage(main);
    if (AppObject().Status != 2) {
        SetTimeBarShown(main, 0, false);
        return;
    }
    SetTimeBarShown(main, TimeScrollMaximum(), true);
    if (main) FitTimeLabel(main->lblTime(), FormatStepTimeLabel(TimeScrollMaximum()));
    // The results toolbar, which holds the time bar, is laid out for the results now open.
    if (ProjectDialogs().showToolbars) ProjectDialogs().showToolbars();
    SetCurrentStep(0);
    ReadStepValues(0);
    // A map drawn before the bar came back to its start is drawn again at that time.
    if (MapForm* map = TheMapForm(); map && map->DrawnStep >= 0 && map->DrawnStep != MapValuesStep)
        map->DrawMap();
}

void InstallResultsWindows() {
    ProjectWindows& dialogs = ProjectDialogs();
    if (!dialogs.openResults) dialogs.openResults = [](bool addToRecent) { OpenResults(addToRecent); };
    if (!dialogs.checkResults)
        dialogs.checkResults = [](const std::string& path) { return CheckResultsBeforeOpen(path); };
    // After File > Open and after a calculation alike.
    if (!ResultsOpenedHook()) ResultsOpenedHook() = [] { ShowResultsTimeBar(); };

    ProjectHooks& project = Hooks();
    project.closeResultsFile = [previous = project.closeResultsFile] {
        if (previous) previous();
        FlowReversalsScanned = false;
        ReverseFlowLinks.ReDim(1, 2, 1, 0);
        ForgetLoadedResultsIdentity();
        LastStepRefusal().reset();
        SetTimeBarShown(MainWindow(), 0, false);
    };

    ShellHooks& shell = Shell();
    if (!shell.loadFlowDirections)
        shell.loadFlowDirections = [](int32_t step) {
            StepErrors().told = false;  // the first read of a step
            ReadForStep([step] { LoadFlowDirections(step); });
        };
    if (!shell.readNodeStepValues)
        shell.readNodeStepValues = [](int32_t parameter, int32_t step) {
            ReadForStep([=] { ReadNodeStepValues(parameter, step, NodeMapValues); });
        };
    if (!shell.readLinkStepValues)
        shell.readLinkStepValues = [](int32_t parameter, int32_t step) {
            // Link parameter 6 is the wall roughness, which the element section holds: the
            // sixth block of a step is the link status.
            if (parameter == 6) {
                if (LinkMapValues.UBound() < LinkCount) LinkMapValues.ReDimPreserve(1, LinkCount);
                for (int32_t l = 1; l <= LinkCount; ++l) LinkMapValues(l) = LinkRoughness(l);
                return;
            }
            ReadForStep([=] { ReadLinkStepValues(parameter, step, LinkMapValues); });
        };
    if (!shell.copyReverseFlowValues) shell.copyReverseFlowValues = [](int32_t) { CopyReverseFlowValues(); };
    if (!shell.showTimeLabel) shell.showTimeLabel = [] { ShowTimeLabel(); };
    if (!shell.stepUnreadable) shell.stepUnreadable = [](int32_t step) { return StepUnreadable(step); };
    if (!shell.askTimeStep) shell.askTimeStep = [](const std::string& text) { return AskTimeStep(text); };

    // The map's statistic modes and reverse-flow colouring scan the results file.
    MapServiceHooks& map = MapServices();
    if (!map.computeTimeStatistics)
        map.computeTimeStatistics = [](int32_t flags) { ComputeTimeStatistics(flags); };
    if (!map.findReverseFlows) map.findReverseFlows = [] { FindReverseFlows(); };
}

}  // namespace pelmo
