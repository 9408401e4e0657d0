// The calculation settings dialog without its window: the kind of calculation, the checks of
// OK in their order, and the storing that follows them.
#include "calc/calc_settings.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <tuple>

#include "calc/demand_bound.h"
#include "calc/engine_run.h"
#include "calc/periodic_controls.h"
#include "calc/run_room.h"
#include "files/project_settings.h"
#include "files/section_io.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/run_limits.h"
#include "platform/app_info.h"
#include "platform/fs.h"
#include "platform/partial_file.h"
#include "platform/shown_text.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/run_mark.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {

std::string Trim(const std::string& text) {
    const auto a = text.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : text.substr(a, text.find_last_not_of(' ') - a + 1);
}

// A field's number, read as every number from a user is (ReadTypedNumber): "2.5" pasted
// under a decimal comma is 2.5. Nothing for text that is none.
std::optional<double> FieldNumber(const std::string& text) {
    double value = 0;
    if (!ReadTypedNumber(text, value)) return std::nullopt;
    return value;
}

// A time field's value: a whole number of its unit within the settings' limits (the fields
// take digits), or nothing.
std::optional<double> FieldTime(const std::string& text) {
    const std::optional<double> value = FieldNumber(text);
    if (!value || *value != std::floor(*value) || !WithinRunLimit(RunField::kTime, *value))
        return std::nullopt;
    return value;
}

// A field's seconds: its value times its unit's seconds (0 for a field that holds no time).
double Seconds(const std::string& text, const std::string& unit, const TimeUnitNames& names) {
    return FieldTime(text).value_or(0) * UnitSeconds(unit, names);
}

// Two strings of one message: line feed, carriage return between them.
std::string TwoLines(int32_t a, int32_t b) {
    return Str(a) + "\n\r" + Str(b);
}

bool NameHoldsRefusedCharacter(const std::string& name) {
    return std::any_of(name.begin(), name.end(), RefusedNameCharacter);
}

// Whether a file of that base name can be made in the project folder: made and removed
// again. False after the refusal was shown, naming the file.
bool NameTest(const std::string& base, const std::string& extension) {
    if (NameHoldsRefusedCharacter(base)) {
        std::string text = Str(2961);
        text.replace(text.find("%Name"), 5, ShownText(base + extension));
        MsgBox(text, vbCritical, DisplayName());
        return false;
    }
    const std::string path = JoinPath(AppObject().Files().Path(), base + ".tmp");
    // A folder, FIFO or device of that name is refused by name: a FIFO would hold the open.
    if (FileExists(path) && !IsRegularFile(path)) {
        MsgBox(BareFileName(path) + " " + Str(2470), vbCritical, DisplayName());
        return false;
    }
    // A file of the name there already shows that the name can be made: it is someone's, and
    // is never emptied or removed. Only a file made here goes again.
    if (FileExists(path)) return true;
    const int fd =
        ::open(OsPath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) {
        // The real cause: a name too long for the disk is no file held by someone else.
        MsgBox(QuotedText(base + extension) + " " + Str(2484) + " " + WriteFailureReason(errno) + ".",
               vbCritical, DisplayName());
        return false;
    }
    ::close(fd);
    const FileStamp made = StampOf(path);
    RemoveOwnFile(path, nullptr, &made);
    return true;
}

}  // namespace

std::string SettingsFieldCaption(int32_t id) {
    std::string text = Str(id);
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}

void FirstRunSettings(EngineIniFields& f, const TimeUnitNames& names) {
    f.option = kOptionFrom;
    f.HStart = "0";
    f.HFinish = "24";
    f.RStart = "0";
    f.RStep = "1";
    if (Trim(f.HHStep).empty()) f.HHStep = "1";
    for (const int combo : {1, 3, 4, 5})
        if (UnitSeconds(f.combo[std::size_t(combo)], names) == 0) f.combo[std::size_t(combo)] = names.hour;
}

std::string SettingsPlace(const std::string& field) {
    // Each field by its tab, its label and, for a unit list, the word for its unit.
    static const struct {
        const char* field;
        int32_t tab, caption, after;
    } kPlaces[] = {{"HStart", 153, 175, 0},    {"HFinish", 153, 173, 0},   {"Combo1", 153, 175, 2122},
                   {"Tijdstip", 153, 172, 0},  {"Combo2", 153, 172, 2122}, {"HYear", 153, 158, 0},
                   {"HHStep", 153, 169, 0},    {"Combo3", 153, 169, 2122}, {"MaxIt", 153, 159, 0},
                   {"Qacc", 153, 163, 174},    {"Hacc", 153, 163, 155},    {"TimeStp", 177, 169, 0},
                   {"Combo6", 177, 169, 2122}, {"MaxSeg", 177, 160, 0},    {"MinRtime", 177, 161, 0},
                   {"Combo7", 177, 161, 2122}, {"HOutput", 157, 156, 0},   {"Boutput", 157, 162, 0},
                   {"RStart", 157, 167, 0},    {"Combo4", 157, 167, 2122}, {"RStep", 157, 171, 0},
                   {"Combo5", 157, 171, 2122}, {"PagSize", 157, 11, 0}};
    for (const auto& p : kPlaces)
        if (field == p.field)
            return Str(p.tab) + ", " + SettingsFieldCaption(p.caption) +
                   (p.after ? " " + SettingsFieldCaption(p.after) : "");
    return field;
}

int32_t CalculationKindOf(EngineIniFields& f) {
    if (f.HStart.empty() && f.HFinish.empty()) return kOptionNone;
    // A time beyond the field is no single time: the period is offered, and OK says why.
    const std::optional<double> start = FieldTime(f.HStart), finish = FieldTime(f.HFinish);
    if (!start || !finish || *start != *finish) return kOptionFrom;
    f.Tijdstip = f.HStart;
    f.RStart = f.Tijdstip;
    f.combo[2] = f.combo[1];
    return kOptionTime;
}

namespace {

// A refused OK: its message shown after the tab and the field it concerns, the check's
// number, the field to focus and its tab.
SettingsRefusal Refuse(int32_t check, const std::string& message, int32_t icon, const std::string& field,
                       bool reportTab, bool resetPointer) {
    if (resetPointer) Ui().SetMousePointer(vbDefault);
    MsgBox(SettingsPlace(field) + ": " + message, vbOKOnly | icon, DisplayName());
    SettingsRefusal r;
    r.check = check;
    r.field = field;
    r.reportTab = reportTab;
    return r;
}

// A time of the calculation beyond what its field holds (0 .. 32767 of its unit, as the
// engine takes it).
SettingsRefusal CheckTimeFields(const EngineIniFields& f, bool wqiLoaded) {
    const struct {
        const std::string* text;
        const char* name;
    } times[] = {{&f.HStart, "HStart"},   {&f.HFinish, "HFinish"},  {&f.Tijdstip, "Tijdstip"},
                 {&f.HHStep, "HHStep"},   {&f.RStart, "RStart"},    {&f.RStep, "RStep"},
                 {&f.TimeStp, "TimeStp"}, {&f.MinRtime, "MinRtime"}};
    for (const auto& t : times) {
        const std::string name = t.name;
        const bool used = name == "HStart" || name == "HFinish"     ? f.option == kOptionFrom
                          : name == "Tijdstip"                      ? f.option == kOptionTime
                          : name == "HHStep"                        ? f.option != kOptionNone
                          : name == "TimeStp" || name == "MinRtime" ? wqiLoaded
                                                                    : true;
        // The water-quality times may be left empty: the engine then takes its own.
        const bool optional = name == "TimeStp" || name == "MinRtime";
        if (!used || FieldTime(*t.text) || (optional && Trim(*t.text).empty())) continue;
        const std::string why = TypedNumberRefusal(*t.text);
        return Refuse(10, (why.empty() ? "" : why + " ") + Str(2618), vbExclamation, name, name[0] == 'R',
                      true);
    }
    return {};
}

// The calculation's other numbers within the limits the engine reads them with; a step of at
// least a second over a period.
SettingsRefusal CheckRunNumbers(const EngineIniFields& f, const TimeUnitNames& names) {
    if (f.option != kOptionNone) {
        const struct {
            const std::string* text;
            const char* name;
            RunField limits;
        } numbers[] = {{&f.HYear, "HYear", RunField::kYear},
                       {&f.MaxIt, "MaxIt", RunField::kTrials},
                       {&f.Qacc, "Qacc", RunField::kAccuracy},
                       {&f.Hacc, "Hacc", RunField::kAccuracy}};
        for (const auto& n : numbers) {
            std::string why;
            double value = 0;
            if (ReadTypedNumber(*n.text, value, &why) && WithinRunLimit(n.limits, value)) continue;
            return Refuse(11, (why.empty() ? "" : why + " ") + RunLimitText(n.limits), vbExclamation, n.name,
                          false, true);
        }
        if (f.option == kOptionFrom &&
            Seconds(f.HFinish, f.combo[1], names) > Seconds(f.HStart, f.combo[1], names))
            for (const auto& [text, name] : {std::pair{&f.HHStep, "HHStep"}, std::pair{&f.RStep, "RStep"}})
                if (!(*FieldTime(*text) > 0))
                    return Refuse(12, Str(2180), vbExclamation, name, name[0] == 'R', true);
    }
    if (!Trim(f.MaxSeg).empty()) {
        std::string why;
        double value = 0;
        if (!ReadTypedNumber(f.MaxSeg, value, &why) || !WithinRunLimit(RunField::kSegments, value))
            return Refuse(11, (why.empty() ? "" : why + " ") + RunLimitText(RunField::kSegments),
                          vbExclamation, "MaxSeg", false, true);
    }
    return {};
}

// The demands of the calculation's year within what a node can ask: a growth pattern
// compounded over centuries gives a demand no network can carry, and the engine would
// refuse the run.
SettingsRefusal CheckFormedDemands(const EngineIniFields& f) {
    double year = 0;
    if (f.option == kOptionNone || !ReadTypedNumber(f.HYear, year)) return {};
    const std::string why = FormedDemandRefusal(int32_t(year));
    if (why.empty()) return {};
    return Refuse(14, why, vbExclamation, "HYear", false, true);
}

// The report's start within the period; a single time's report start and a water-quality
// step longer than the hydraulic one set right.
SettingsRefusal CheckReportTimes(EngineIniFields& f, const TimeUnitNames& names, bool wqiLoaded) {
    if (f.option == kOptionFrom) {
        const double report = Seconds(f.RStart, f.combo[4], names);
        if (report < Seconds(f.HStart, f.combo[1], names) || report > Seconds(f.HFinish, f.combo[1], names))
            return Refuse(1, TwoLines(1140, 1141), vbExclamation, "RStart", true, true);
    }
    if (f.option == kOptionTime && Trim(f.combo[2]) == Trim(f.combo[4]) &&
        FieldTime(f.RStart) != FieldTime(f.Tijdstip))
        f.RStart = f.Tijdstip;
    if (wqiLoaded && Seconds(f.TimeStp, f.combo[6], names) > Seconds(f.HHStep, f.combo[3], names)) {
        // The water-quality step never exceeds the hydraulic one.
        f.TimeStp = f.HHStep;
        f.combo[6] = f.combo[3];
    }
    return {};
}

// The hydraulics file to use, the time units, the page size and the files' names.
SettingsRefusal CheckNamesAndUnits(const EngineIniFields& f, const TimeUnitNames& names) {
    if (f.option == kOptionNone && (NameHoldsRefusedCharacter(f.HOutput) ||
                                    FindFileNoCase(AppObject().Files().Path(), f.HOutput + ".HBI").empty()))
        return Refuse(4, Str(1144) + (Trim(f.HOutput).empty() ? "" : ": " + f.HOutput + ".HBI"),
                      vbExclamation, "HOutput", false, false);
    const struct {
        int32_t combo, second;
    } units[] = {{1, 1147}, {2, 1147}, {4, 1148}, {5, 1149}, {6, 1150}, {7, 1151}};
    for (const auto& u : units)
        if (UnitSeconds(f.combo[u.combo], names) == 0)
            return Refuse(5, TwoLines(1146, u.second), vbQuestion, "Combo" + std::to_string(u.combo), false,
                          true);
    const double pageSize = RoundHalfEvenValue(FieldNumber(f.PagSize).value_or(0));
    if (!WithinRunLimit(RunField::kPageSize, pageSize))
        return Refuse(6, TwoLines(1152, 1153), vbExclamation, "PagSize", false, true);
    if (f.HOutput.find('.') != std::string::npos)
        return Refuse(7, Str(1156), vbExclamation, "HOutput", false, false);
    if (f.Boutput.find('.') != std::string::npos)
        return Refuse(8, Str(1156), vbExclamation, "Boutput", false, false);
    if (f.option == kOptionNone && f.HOutput.empty())
        return Refuse(9, TwoLines(1167, 1168), vbQuestion, "HOutput", false, false);
    return {};
}

// Bytes as a person reads them: three digits at most and a unit of a thousandfold ("330 GB").
std::string ByteSizeText(double bytes) {
    static const char* const units[] = {"bytes", "kB", "MB", "GB", "TB", "PB", "EB"};
    std::size_t unit = 0;
    while (bytes >= 999.5 && unit + 1 < std::size(units)) {
        bytes /= 1000;
        ++unit;
    }
    return RegionalNumberText(bytes, 3) + " " + units[unit];
}

// The bytes free to this user on the disk of the folder; nothing when that cannot be known.
std::optional<double> FreeBytes(const std::string& folder) {
    struct statvfs fs {};
    if (folder.empty() || ::statvfs(OsPath(folder).c_str(), &fs) != 0) return std::nullopt;
    return double(fs.f_bavail) * double(fs.f_frsize);
}

// A results file beyond this many bytes is asked about before the run: a short report step
// over a long period of a large network makes files of gigabytes.
constexpr double kLargeResultsBytes = 1e9;

// Yes goes on; No keeps the dialog open on the report step, as typed.
SettingsRefusal AskAboutLargeResults(const EngineIniFields& f, double bytes, double times, double record) {
    if (bytes <= kLargeResultsBytes) return {};
    auto whole = [](double v) { return std::to_string(static_cast<long long>(v)); };
    Ui().SetMousePointer(vbDefault);
    const std::string question = StrFilled(
        2990, {f.Boutput + ".OUT", ByteSizeText(bytes), whole(times), whole(record),
               std::to_string(NodeCount), std::to_string(LinkCount), Trim(f.RStep) + " " + Trim(f.combo[5])});
    if (MsgBox(question, vbYesNo | vbQuestion | vbDefaultButton2, DisplayName()) == vbYes) return {};
    SettingsRefusal r;
    r.check = 15;
    r.field = "RStep";
    r.reportTab = true;
    return r;
}

// The control rules as the run's engine reads them: the project's, and with periodic rules
// the copies the run adds over its period.
std::vector<std::string> RunRuleTexts(const EngineIniFields& f, const TimeUnitNames& names) {
    std::vector<std::string> rules;
    if (!ControlsLoaded) return rules;
    // The engine reads the files as saved; a file that cannot be read is told at the OK.
    SavedControls saved;
    if (!ReadSavedControls(saved, false)) {
        saved.rules = ControlRules;
        saved.lastControlTime = LastControlTime;
    }
    for (int32_t i = 1; i <= saved.rules.UBound(); ++i) rules.emplace_back(saved.rules[i].RuleText.str());
    const PeriodSwitches period = SavedPeriodSwitches();
    if (period.periodControl != 1) return rules;
    try {
        for (std::string& copy :
             PeriodicRuleCopies(saved.rules, PeriodEnd{f.HFinish, UnitSeconds(f.combo[1], names)},
                                saved.lastControlTime, period.skipNullPeriods))
            rules.push_back(std::move(copy));
    } catch (const std::exception&) {
        // Copies beyond the whole numbers: the settings' OK refuses them; no step counted.
    }
    return rules;
}

// A run whose files cannot fit on the disk is told before it starts: what the results file,
// the hydraulics file (when hydraulics are calculated) and the report are sure to take
// (LeastRunFiles), the messages saying "at least". A calculation from a hydraulics file writes
// none and reports over that file's period, which the dialog does not know.
SettingsRefusal CheckResultsRoom(const EngineIniFields& f, const TimeUnitNames& names) {
    if (f.option == kOptionNone) return {};
    RunPeriod p;
    p.overPeriod = f.option == kOptionFrom;
    if (p.overPeriod) {
        p.start = Seconds(f.HStart, f.combo[1], names);
        p.stop = Seconds(f.HFinish, f.combo[1], names);
        p.hydraulicStep = Seconds(f.HHStep, f.combo[3], names);
        p.reportStart = Seconds(f.RStart, f.combo[4], names);
        p.reportStep = Seconds(f.RStep, f.combo[5], names);
    }
    p.hydraulics = !Trim(f.HOutput).empty();
    p.statusInfo = f.statusInfo;
    p.pageSize = RoundHalfEvenValue(FieldNumber(f.PagSize).value_or(0));
    const RunFilesAtLeast at = LeastRunFiles(p, NodeCount, LinkCount, TankCount, RunRuleTexts(f, names));
    const std::optional<double> free = FreeBytes(AppObject().Files().Path());
    auto whole = [](double v) { return std::to_string(static_cast<long long>(v)); };
    if (!free || at.results + at.hydraulics + at.report <= *free)
        return AskAboutLargeResults(f, at.results, at.times, at.record);
    if (at.results > *free)
        return Refuse(
            13,
            StrFilled(2446, {f.Boutput + ".OUT", ByteSizeText(at.results), whole(at.times), whole(at.record),
                             std::to_string(NodeCount), std::to_string(LinkCount), ByteSizeText(*free)}),
            vbExclamation, "RStep", true, true);
    if (at.results + at.hydraulics > *free)
        return Refuse(13,
                      StrFilled(2420, {f.Boutput + ".OUT", f.HOutput + ".HBI",
                                       ByteSizeText(at.results + at.hydraulics), ByteSizeText(*free),
                                       ByteSizeText(at.hydraulics), whole(at.steps), whole(at.stepBytes)}),
                      vbExclamation, "HHStep", false, true);
    return Refuse(13,
                  StrFilled(2848, {ByteSizeText(at.results + at.hydraulics + at.report), ByteSizeText(*free),
                                   ByteSizeText(at.report), whole(at.steps), whole(at.reportPages)}),
                  vbExclamation, "HHStep", false, true);
}

}  // namespace

SettingsRefusal CheckCalculationSettings(EngineIniFields& f, const TimeUnitNames& names, bool wqiLoaded) {
    // The times are refused first: the checks after them compare the times.
    if (SettingsRefusal r = CheckTimeFields(f, wqiLoaded); r.check != 0) return r;
    if (SettingsRefusal r = CheckRunNumbers(f, names); r.check != 0) return r;
    if (SettingsRefusal r = CheckFormedDemands(f); r.check != 0) return r;
    if (SettingsRefusal r = CheckReportTimes(f, names, wqiLoaded); r.check != 0) return r;
    if (SettingsRefusal r = CheckNamesAndUnits(f, names); r.check != 0) return r;
    return CheckResultsRoom(f, names);
}

SettingsOutcome StoreCalculationSettings(const EngineIniFields& f, const TimeUnitNames& names,
                                         std::string* focusField) {
    (void)names;
    clsFiles& files = AppObject().Files();
    HydraulicMode = f.option == kOptionFrom ? 2 : f.option == kOptionTime ? 1 : 0;
    for (const std::string* name : {&f.HOutput, &f.Boutput}) {
        DialogCancelled = false;
        if (!NameTest(*name, name == &f.HOutput ? ".HBI" : ".OUT")) {
            DialogCancelled = true;
            if (focusField) *focusField = name == &f.HOutput ? "HOutput" : "Boutput";
            return SettingsOutcome::kStayOpen;
        }
    }
    // Another user's file under a name the run writes is refused before anything is asked
    // or written (the question to overwrite would be in vain): the dialog stays, its names to
    // be changed.
    for (const std::string* name : {&f.Boutput, &f.HOutput}) {
        if (name == &f.HOutput && HydraulicMode == 0) continue;
        const std::string others = OtherUsersRunFile(*name + (name == &f.HOutput ? ".HBI" : ".OUT"));
        if (others.empty()) continue;
        MsgBox(others + "\r\n" + Str(2847), vbOKOnly | vbExclamation, DisplayName());
        DialogCancelled = true;
        if (focusField) *focusField = name == &f.HOutput ? "HOutput" : "Boutput";
        return SettingsOutcome::kStayOpen;
    }
    // A folder, FIFO or device under a name the run writes would be offered for overwriting and
    // then refused: refused here, by name, before anything is asked.
    for (const std::string* name : {&f.Boutput, &f.HOutput}) {
        if (name == &f.HOutput && HydraulicMode == 0) continue;
        const std::string ext = name == &f.HOutput ? ".HBI" : ".OUT";
        const std::string path = FindFileNoCase(files.Path(), BareFileName(*name + ext));
        if (path.empty() || IsRegularFile(path)) continue;
        MsgBox(BareFileName(path) + " " + Str(2470) + "\r\n" + Str(2279), vbOKOnly | vbExclamation,
               DisplayName());
        DialogCancelled = true;
        if (focusField) *focusField = name == &f.HOutput ? "HOutput" : "Boutput";
        return SettingsOutcome::kStayOpen;
    }
    // The engine's files in the folder are this run's from here on; a run of another window
    // there keeps them, and the dialog stays as it was filled.
    if (const std::string why = CalculationMark().Take(files.Path(), files.PROfile); !why.empty()) {
        MsgBox(why, vbOKOnly | vbExclamation, DisplayName());
        DialogCancelled = true;
        return SettingsOutcome::kStayOpen;
    }
    // The temporary files this OK wrote go again when the run does not follow.
    auto removeTemporary = [&files] {
        if (ExpandedControlsWritten && files.STFfile.size() >= 3 &&
            UCase(files.STFfile.substr(files.STFfile.size() - 3)) == "STT") {
            const std::string stt = FindFileNoCase(files.Path(), BareFileName(files.STFfile));
            if (!stt.empty()) RemoveOwnFile(stt);
        }
        ExpandedControlsWritten = false;
        const std::string temp = FindFileNoCase(files.Path(), kTempProjectFile);
        if (!temp.empty()) RemoveOwnFile(temp);
    };
    ExpandedControlsWritten = false;
    // A failure while storing cancels the run: the engine must not start on half-written files.
    try {
        if (ControlsLoaded && HydraulicMode != 0) {
            if (Shell().saveProjectSettings) Shell().saveProjectSettings();
            // The periodic rules as saved, with the rules as saved: the engine runs the files,
            // whatever changes the user chose not to save.
            const PeriodSwitches period = SavedPeriodSwitches();
            if (period.periodControl == 1) {
                PeriodEnd end{f.HFinish, UnitSeconds(f.combo[1], names)};
                const bool written = ExpandPeriodicControls(end, period.skipNullPeriods);
                ExpandedControlsWritten = true;
                if (!written || !WriteTempProjectFile()) throw std::runtime_error("");
            }
        }
    } catch (const std::exception& e) {
        if (*e.what() != '\0') ShowErrorMessage(ErrorNumberOf(e), vbCritical, kProductName, e.what());
        removeTemporary();
        DialogCancelled = true;
        return SettingsOutcome::kCancelled;
    }
    Ui().SetMousePointer(vbHourglass);
    files.OUTfile = f.Boutput + ".OUT";
    files.HBIfile = f.HOutput + ".HBI";
    bool failed = false;
    const int32_t answer = WriteEngineIni("QORSIM.INI", "NORM", f, &failed);
    Ui().SetMousePointer(vbDefault);
    if (answer == 7 || failed) {
        DialogCancelled = true;
        removeTemporary();
        return SettingsOutcome::kCancelled;
    }
    DialogCancelled = false;
    const double page = RoundHalfEvenValue(FieldNumber(f.PagSize).value_or(0));
    EnginePageSize = page >= 1 && page <= 255 ? int32_t(page) : 55;
    return SettingsOutcome::kRun;
}

}  // namespace pelmo
