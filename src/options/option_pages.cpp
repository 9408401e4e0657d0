/*
 * Carries the pages of the options dialog between the program's global settings and the settings
 * file. For most pages one function fills a plain structure of box texts from the globals. A store
 * function reads such texts back, refuses the first bad one with a message and the place to focus,
 * and otherwise sets the globals and writes the entries through the SettingsWriter.
 * ApplyOptionPagesInOrder runs the pages' calls in two rounds, checks first and stores after;
 * checkOnly lets a store function serve the first round.
 */
#include "options/option_pages.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "editors/grid_refusals.h"
#include "files/file_keywords.h"
#include "files/section_io.h"
#include "map/map_state.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/fixed_string.h"
#include "model/local_cfg.h"
#include "model/model_state.h"
#include "model/run_errors.h"
#include "model/run_limits.h"
#include "model/value_limits.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/shown_text.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/project_commands.h"
#include "shell/unit_labels.h"

namespace pelmo {

// Empty until LoadParamNames fills them, nodes at 0 to 5 and links at 0 to 7.
VArray<std::string> NodeParamNames, LinkParamNames;

namespace {

// Fixed titles of the pages' error messages.
constexpr const char* kGeneralTitle = "Error saving common settings";
constexpr const char* kMapTitle = "Error saving map settings";
constexpr const char* kCalcTitle = "Error saving calculations settings";
constexpr const char* kSymbolTitle = "Error saving symbol setting";
constexpr const char* kLineWidthTitle = "Error saving dyn. linewidth settings";
constexpr const char* kDefaultsTitle = "Error saving default settings";

constexpr const char* kGeneralSection = "General Settings";
constexpr const char* kInputSection = "Input settings";
constexpr const char* kMapSection = "Map settings";
constexpr const char* kCalcSection = "Calculation settings";

// A box's caption as a message names it.
std::string Caption(int32_t id) {
    return PlainCaption(Str(id));
}

// A page's store that failed: the settings file named, and the cause.
void TellStoreFailure(const char* title, const std::exception& e) {
    MsgBox(StrFilled(2678, {ConfigFilePath(), e.what()}), vbExclamation, title);
}

// Only the first %1 is replaced and the inserted value is not searched again, so a typed text that
// itself holds %1 comes out as it was typed. A text without the mark comes back unchanged.
std::string Replace1(std::string text, const std::string& value) {
    const auto at = text.find("%1");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

// The refusal of a value: "This value or name is not allowed", what is wrong with the text
// when it is no number (`why`, as ReadTypedNumber says it) and what the field takes.
void TellRefusal(const std::string& reason, const char* title, const std::string& why = {}) {
    MsgBox(Str(117) + "\r\n" + (why.empty() ? std::string() : why + "\r\n") + reason, vbExclamation, title);
}

std::string OnOff(bool on) {
    return on ? "1" : "0";
}

std::string TrueFalse(bool on) {
    return on ? "True" : "False";
}

int32_t Clamp(int32_t v, int32_t low, int32_t high) {
    return v < low ? low : (v > high ? high : v);
}

}  // namespace

// ---------------------------------------------------------------------------------------

void ConfigFileWriter::Write(const std::string& section, const std::string& key, const std::string& value) {
    // A call that succeeds need not reset errno, so it is cleared first; otherwise an error left
    // from earlier work could be named as the cause of this one.
    errno = 0;
    if (WriteLocalCfg(section, key, value, kConfigFileName) != 0) return;
    // Kept at once, because the file tests below make system calls that may set errno anew. A 0
    // here ends as EIO, unless something other than a file stands at the path.
    const int err = errno;
    // The count goes up with each failed entry, but a count already above 0 ends here, so failure_
    // keeps the cause of the earliest failure and is not overwritten by later ones.
    if (failures_++ > 0) return;
    const std::string path = ConfigFilePath();
    // A folder or device in the file's place leaves no error number of its own.
    // A folder or device in the file's place is refused before any call that sets an error
    // number.
    const std::string why = FileExists(path) && !IsRegularFile(path) ? WriteFailureReason(EISDIR)
                            : err != 0                               ? WriteFailureReason(err)
                                                                     : WriteFailureReason(EIO);
    failure_ = StrFilled(2855, {path, why});
}

std::string ConfigFilePath() {
    return JoinPath(GetLocalAppDir(), kConfigFileName);
}

// Puts a digit before a leading point: ".5" becomes "0.5" and "-.25" becomes "-0.25". The blank in
// front has to go first, or the test for the point would look at the blank. A text that starts
// with a digit passes unchanged.
std::string PointNumberText(float value) {
    std::string s = ShortNumberText(value);
    if (!s.empty() && s[0] == ' ') s.erase(0, 1);
    if (!s.empty() && s[0] == '.') s.insert(0, "0");
    if (s.size() > 1 && s[0] == '-' && s[1] == '.') s.insert(1, "0");
    return s;
}

// The pointer leads into kOptionPageTable itself, so the caller does not own it. A key the table
// lacks gives null, which callers must test.
const OptionPageInfo* OptionPageByKey(std::string_view key) {
    for (const OptionPageInfo& info : kOptionPageTable)
        if (key == info.key) return &info;
    return nullptr;
}

// Gives back 0 when all went through, otherwise a refusal or error number, and sets
// DialogCancelled to match. After both rounds the project settings are saved, and optionsChanged
// comes last, only while Status is not 0. A page that refuses in the second round stops it there,
// with the pages before it already stored.
int32_t ApplyOptionPagesInOrder(const std::vector<OptionPageCall>& pages,
                                const std::function<void()>& saveProjectSettings,
                                const std::function<void()>& optionsChanged) {
    // One step of every page in turn: the first page that refuses has told why, the later
    // pages are not asked, and its refusal number is given back.
    auto eachPage = [&pages](std::function<int32_t()> OptionPageCall::*step) -> int32_t {
        for (const OptionPageCall& page : pages) {
            const std::function<int32_t()>& call = page.*step;
            // A page that has no function for this step counts as passed.
            const int32_t result = call ? call() : 0;
            if (result == 0) continue;
            // The page's result only tells that it refused. The number handed back is the one the
            // table holds for the page; the result itself is used only when the key is not in the
            // table.
            const OptionPageInfo* info = OptionPageByKey(page.key);
            DialogCancelled = true;
            return info ? info->refusalNumber : result;
        }
        return 0;
    };
    try {
        // Every page is checked before any is stored: a refused OK stores nothing.
        if (const int32_t refused = eachPage(&OptionPageCall::checkSettings)) return refused;
        if (const int32_t refused = eachPage(&OptionPageCall::saveSettings)) return refused;
        if (saveProjectSettings) saveProjectSettings();
        if (AppObject().Status != 0 && optionsChanged) optionsChanged();
        DialogCancelled = false;
        return 0;
    } catch (const std::exception& e) {
        // An exception from any of the callbacks ends here as a number. Whatever was stored before
        // it stays stored.
        DialogCancelled = true;
        return ErrorNumberOf(e);
    }
}

// ---------------------------------------------------------------------------------------
// General page

GeneralFields GeneralFieldsOfModel() {
    const clsSettings& s = AppObject().Settings();
    GeneralFields f;
    f.editor = s.Editor;
    // The offset turns back into a list index: 0 gives 0 and 3000 gives 1. Every offset that does
    // not round to 0 gives 1, so 6000 does too, and the index stays within two entries.
    f.languageIndex = int32_t(std::lround(LanguageOffset / 3000.0)) == 0 ? 0 : 1;
    // Only the box is held to 0 to 20: a stored count of 50 shows as 20, and the global keeps 50
    // until the page is stored.
    f.recentCount = Clamp(MaxRecentFiles, 0, 20);
    f.lockFiles = LockFilesSetting == 1;
    f.checkInput = s.CheckInput;
    return f;
}

// A blank text is refused before any look at the disk. A path with a slash must be found as it
// stands and is not looked up anywhere else.
bool EditorProgramExists(const std::string& text) {
    if (TrimBlanks(text).empty()) return false;
    if (FileExists(text)) return true;
    // A bare program name is started through the search path, as the program starts it.
    return text.find('/') == std::string::npos && !FindProgram(text).empty();
}

// The effects run between the entries, each after the settings changed so far: languageChanged
// right after a new LanguageOffset, the page texts and the main caption at the end. An effect that
// was not supplied is passed over. An exception midway is told to the user and leaves the settings
// before it changed.
PageStore StoreGeneralSettings(const GeneralFields& f, SettingsWriter& out, const GeneralEffects& effects,
                               bool checkOnly) {
    // Only a changed entry is checked: an editor the system lacks that was stored before
    // (the default among them) does not hold every other setting back.
    if (f.editor != AppObject().Settings().Editor && !EditorProgramExists(f.editor)) {
        TellRefusal(Str(2856), kGeneralTitle);
        return {kEditorRefusedNumber, kGeneralFocusEditor};
    }
    if (checkOnly) return {};
    auto run = [](const std::function<void()>& effect) {
        if (effect) effect();
    };
    try {
        clsSettings& s = AppObject().Settings();
        out.Write(kGeneralSection, "Editor", f.editor);
        s.Editor = f.editor;
        // The reverse of GeneralFieldsOfModel: index 1 gives 3000. Comparing with the current
        // offset keeps an unchanged language from setting off languageChanged.
        const int32_t offset = f.languageIndex * 3000;
        if (offset != LanguageOffset) {
            LanguageOffset = offset;
            run(effects.languageChanged);
        }
        out.Write(kGeneralSection, "Language", std::to_string(LanguageOffset));
        run(effects.renewMainTexts);
        MaxRecentFiles = f.recentCount;
        out.Write(kGeneralSection, "MaxMenu", std::to_string(MaxRecentFiles));
        // A project (not a results file) is locked or unlocked on the spot.
        if (AppObject().Status == 1 && effects.lockProject) {
            // This compares the old LockFilesSetting with the new choice, so the assignment below
            // must stay after it. From 1 to off unlocks, from 0 to on locks, and an unchanged
            // choice calls nothing.
            if (LockFilesSetting == 1 && !f.lockFiles)
                effects.lockProject(false);
            else if (f.lockFiles && LockFilesSetting == 0)
                effects.lockProject(true);
        }
        LockFilesSetting = f.lockFiles ? 1 : 0;
        out.Write(kGeneralSection, "LockProjectFiles", std::to_string(LockFilesSetting));
        out.Write(kInputSection, "CheckInput", OnOff(f.checkInput));
        s.CheckInput = f.checkInput;
        if (AppObject().Status != 0) run(effects.renewMapLists);
        InitStatisticNames();
        if (AppObject().Status != 0)
            SetStatusText(Str(1440), 0);
        else
            SetStatusText(Str(1420), 1);
        run(effects.renewPageTexts);
        run(effects.setMainCaption);
        return {};
    } catch (const std::exception& e) {
        TellStoreFailure(kGeneralTitle, e);
        return {ErrorNumberOf(e), 0};
    }
}

// ---------------------------------------------------------------------------------------
// Map page

const std::vector<StartupItem>& StartupItems(int32_t list) {
    // Each pair is a text number and the code that is stored for it. Position and code are
    // different things: in the node output list code 9 stands at index 7 and code 8 at index 8.
    // The lists are static, so a returned reference stays valid. The same text can have another
    // code in another list, as 462 has 8 for nodes and 14 for links.
    static const std::vector<StartupItem> nodeInput{{1318, 3}};
    static const std::vector<StartupItem> nodeOutput{{1316, 1}, {1317, 2}, {1318, 3}, {1329, 4}, {1330, 5},
                                                     {1331, 6}, {177, 7},  {808, 9},  {462, 8}};
    static const std::vector<StartupItem> linkInput{{1353, 6}, {1350, 7}};
    static const std::vector<StartupItem> linkOutput{{1320, 4}, {1321, 5}, {1319, 6},
                                                     {1350, 7}, {1323, 8}, {462, 14}};
    switch (list) {
        case kListNodeInput:
            return nodeInput;
        case kListNodeOutput:
            return nodeOutput;
        case kListLinkInput:
            return linkInput;
        default:
            return linkOutput;
    }
}

// Turns a stored code into its position: in the link input list code 7 gives 1. A code the list
// lacks gives -1, which MapFieldsOfModel uses as its test for a valid code.
int32_t StartupItemIndex(int32_t list, int32_t code) {
    const std::vector<StartupItem>& items = StartupItems(list);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].code == code) return int32_t(i);
    return -1;
}

// Tries a short text first and keeps it only if it reads back as the same Single. 1.5 becomes
// 1.500000 and then, less one zero, 1.50000. A third becomes 0.333333, which is another Single, so
// the longer RegionalSingleText is given instead.
std::string AspectRatioText(double ratio) {
    std::string text = FormatDecimals(RegionalNumberText(ratio, 15), 6);
    // "0.00000#": the sixth decimal only when it is not 0.
    if (!text.empty() && text.back() == '0') text.pop_back();
    // The ratio is kept as a Single: a box left as it was filled gives it back to its last digit.
    double back = 0;
    if (std::isfinite(ratio) && !(ReadTypedNumber(text, back) && float(back) == float(ratio)))
        return RegionalSingleText(float(ratio));
    return text;
}

MapFields MapFieldsOfModel() {
    // These two lines change the globals and not just the fields: filling the page gives the map a
    // font name and size where it had none.
    if (MapFontName.empty()) MapFontName = "MS Sans Serif";
    if (MapFontSize == 0) MapFontSize = 8.25f;
    MapFields f;
    // A code that is not in its list becomes -1, and StoreMapSettings refuses the page while one
    // is left. The order of the four must match the kList constants, because the store indexes the
    // array by them.
    f.codes = {StartupItemIndex(kListNodeInput, NodeInputParam) >= 0 ? NodeInputParam : -1,
               StartupItemIndex(kListNodeOutput, NodeOutputParam) >= 0 ? NodeOutputParam : -1,
               StartupItemIndex(kListLinkInput, LinkInputParam) >= 0 ? LinkInputParam : -1,
               StartupItemIndex(kListLinkOutput, LinkOutputParam) >= 0 ? LinkOutputParam : -1};
    f.fontName = MapFontName;
    f.fontSize = RegionalSingleText(MapFontSize);
    f.scheme = MapColorScheme;
    f.aspect = AspectRatioText(MapAspectRatio);
    return f;
}

// The checks run in a fixed order: aspect ratio, lists, font size. The first refusal ends the
// call, and no global is touched before the checkOnly return.
PageStore StoreMapSettings(const MapFields& f, SettingsWriter& out, bool checkOnly) {
    float ratio = 0;
    std::string why;
    // Both ends of -10 to 10 are allowed and negative ratios pass. 0 lies inside this range, so it
    // needs the separate refusal that follows.
    if (!ReadTypedSingle(f.aspect, ratio, &why) || ratio < -10 || ratio > 10) {
        MsgBox((why.empty() ? std::string() : why + "\r\n") + Str(1380), vbExclamation, DisplayName());
        return {1, kMapFocusAspect};
    }
    if (ratio == 0) {
        MsgBox(Str(1381) + "\r\n" + Str(1382), vbExclamation, DisplayName());
        return {1, kMapFocusAspect};
    }
    for (int32_t code : f.codes) {
        if (code < 0) {
            TellRefusal(Str(2868), kMapTitle);
            return {1, kMapFocusLists};
        }
    }
    // Nodes coloured as their pipes while the pipes are coloured as their nodes show nothing.
    if (f.codes[kListNodeOutput] == 8 && f.codes[kListLinkOutput] == 14) {
        MsgBox(Str(1248) + "\r\n" + Str(2869), vbExclamation, kMapTitle);
        return {1, kMapFocusLists};
    }
    // The font size its row of the table takes, as typed.
    const FieldNumber fontSize = ReadFieldNumber(ValueField::kFontSize, f.fontSize, Caption(103));
    if (!fontSize.ok) {
        TellRefusal(Str(2857), kMapTitle, fontSize.reason);
        return {1, kMapFocusFontSize};
    }
    const float size = float(fontSize.value);
    if (checkOnly) return {};
    try {
        NodeInputParam = f.codes[kListNodeInput];
        NodeOutputParam = f.codes[kListNodeOutput];
        LinkInputParam = f.codes[kListLinkInput];
        LinkOutputParam = f.codes[kListLinkOutput];
        out.Write(kMapSection, "NodeInputPar", std::to_string(NodeInputParam));
        out.Write(kMapSection, "NodeOutputPar", std::to_string(NodeOutputParam));
        out.Write(kMapSection, "LinkInputPar", std::to_string(LinkInputParam));
        out.Write(kMapSection, "LinkOutputPar", std::to_string(LinkOutputParam));
        // A scheme outside 0 to 2 leaves the old one in force. The scheme is only set here; its
        // entry, BackColor, is written by StoreSymbolSettings.
        if (f.scheme >= 0 && f.scheme <= 2) MapColorScheme = f.scheme;
        // No font chosen (a stored name this system lacks): the stored name stays.
        if (f.fontName && !f.fontName->empty()) MapFontName = *f.fontName;
        out.Write(kMapSection, "FontType", MapFontName);
        MapFontSize = size;
        out.Write(kMapSection, "FontSize", ShortNumberText(MapFontSize));
        MapAspectRatio = ratio;
        return {};
    } catch (const std::exception& e) {
        TellStoreFailure(kMapTitle, e);
        return {ErrorNumberOf(e), 0};
    }
}

// ---------------------------------------------------------------------------------------
// Calculation page

std::string ViscosityText(double value) {
    // Splits the value into mantissa and exponent. For 1.31e-6 the logarithm is about -5.88, its
    // floor -6 and the mantissa 1.31, shown as "1.31 e-06" where the decimal sign is a point. 0
    // has no logarithm, so it keeps exponent 0, as do values that are not finite.
    int exponent = 0;
    double mantissa = value;
    if (value != 0 && std::isfinite(value)) {
        exponent = int(std::floor(std::log10(std::fabs(value))));
        mantissa = value / std::pow(10.0, exponent);
    }
    // Two decimals, more where two would give back another Single when the box is read: a
    // box left as it was filled keeps the viscosity to its last digit.
    std::string text;
    // 1.234e-6 shows as "1.23 e-06" at two decimals, which reads back as another Single, so a
    // second round adds the third decimal and ends the loop. Nine decimals make ten digits, more
    // than a Single needs. A value that is not finite could not pass the comparison and stops
    // after the first round.
    for (int16_t decimals = 2; decimals <= 9; ++decimals) {
        double shown = std::round(mantissa * std::pow(10.0, decimals)) / std::pow(10.0, decimals);
        // Each round starts from the exponent as first found, because a carry at two decimals may
        // be gone at three: 9.996 rounds to 10.00 and then to 9.996.
        int e = exponent;
        // 9.996 shows as 10.00: one more in the exponent instead.
        if (std::fabs(shown) >= 10) {
            ++e;
            shown /= 10;
        }
        // The exponent gets at least two digits, 6 becoming "06". Its minus is put in separately,
        // which is why the digits come from the absolute value.
        std::string eDigits = std::to_string(std::abs(e));
        if (eDigits.size() < 2) eDigits.insert(0, "0");
        text = FormatDecimals(RegionalNumberText(shown, 15), decimals) + " e" + (e < 0 ? "-" : "") + eDigits;
        double back = 0;
        if (!std::isfinite(value) || (ReadViscosityText(text, back) && float(back) == float(value))) break;
    }
    return text;
}

bool ReadViscosityText(std::string_view text, double& value, std::string* why) {
    // Every blank is dropped, so "1.31 e-06" reaches the number reader as "1.31e-06". This undoes
    // the blank that ViscosityText puts before the exponent, and its check of the read back value
    // relies on that.
    std::string joined;
    for (char c : text)
        if (c != ' ') joined += c;
    return ReadTypedNumber(joined, value, why);
}

CalcFields CalcFieldsOfModel() {
    const clsSettings& s = AppObject().Settings();
    CalcFields f;
    // -1 stands for no valid choice, here and for statusInfo below. StoreCalcSettings then leaves
    // the current value in force instead of refusing the page.
    f.formula = HeadLossFormula >= 0 && HeadLossFormula <= 3 ? HeadLossFormula : -1;
    // A density or viscosity that is not above 0 is shown as 1 or 1.31e-6. Only the box gets the
    // substitute, but storing the page then puts it into the global.
    f.mass = Density > 0 ? RegionalSingleText(Density) : "1";
    f.viscosity = ViscosityText(Viscosity > 0 ? double(Viscosity) : 1.31e-6);
    f.threshold = RegionalSingleText(DefaultPressureThreshold);
    f.statusInfo = s.StatusInfo >= 0 && s.StatusInfo <= 2 ? s.StatusInfo : -1;
    f.pageSize = std::to_string(EnginePageSize);
    f.saveSummary = s.SaveSummary;
    f.keepHbi = s.SaveHBI;
    return f;
}

// The values are gathered in locals, so a refusal at the last box leaves the globals as they were.
// The refusal number is 13 for a box that could not be taken and 6 for a page length that is a
// number outside its limits.
PageStore StoreCalcSettings(const CalcFields& f, SettingsWriter& out, bool checkOnly) {
    // Every field is checked before anything is set, each as the Single it is kept in.
    float mass = 0, threshold = 0, viscosity = 0;
    std::string why;
    if (const FieldNumber read = ReadFieldNumber(ValueField::kSpecificGravity, f.mass, Caption(437));
        read.ok) {
        mass = float(read.value);
    } else {
        TellRefusal(Str(2858), kCalcTitle, read.reason);
        return {13, kCalcFocusMass};
    }
    // The viscosity's notation holds a blank before its exponent.
    std::string joined = f.viscosity;
    joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
    if (const FieldNumber read = ReadFieldNumber(ValueField::kViscosity, joined, Caption(438)); read.ok) {
        viscosity = float(read.value);
    } else {
        TellRefusal(Str(2859), kCalcTitle, read.reason);
        return {13, kCalcFocusViscosity};
    }
    if (const FieldNumber read = ReadFieldNumber(ValueField::kPressureThreshold, f.threshold, Caption(434));
        read.ok) {
        threshold = float(read.value);
    } else {
        TellRefusal(Str(2860), kCalcTitle, read.reason);
        return {13, kCalcFocusThreshold};
    }
    // An empty page length is the usual 55 lines.
    int32_t pageSize = 55;
    if (!TrimBlanks(f.pageSize).empty()) {
        double typed = 0;
        // The page lengths the calculation dialog takes, so that its report and this page agree;
        // a refusal names the bound that was crossed.
        const RunLimit& limit = RunLimitOf(RunField::kPageSize);
        auto lines = [](double n) { return RegionalNumberText(n, 7); };
        if (!ReadTypedNumber(f.pageSize, typed, &why)) {
            TellRefusal(StrFilled(2269, {lines(limit.low), lines(limit.high)}), kCalcTitle,
                        Caption(11) + ": " + why);
            return {13, kCalcFocusPageSize};
        }
        if (!WithinRunLimit(RunField::kPageSize, typed)) {
            // The bound is judged on RunValue's form of the number, the same form that is stored
            // below, and not on the number as typed. A value above the limits gets the message
            // with the high bound, any other the one with the low bound.
            const bool above = RunValue(RunField::kPageSize, typed) > limit.high;
            TellRefusal(StrFilled(above ? 2268 : 2267, {lines(above ? limit.high : limit.low)}), kCalcTitle,
                        Caption(11) + ": " + RunLimitText(RunField::kPageSize));
            return {6, kCalcFocusPageSize};
        }
        pageSize = int32_t(RunValue(RunField::kPageSize, typed));
    }
    if (checkOnly) return {};
    try {
        clsSettings& s = AppObject().Settings();
        // The hydraulic settings belong to the controls file: a change of them changes the project.
        const int32_t formula = f.formula >= 0 && f.formula <= 3 ? f.formula : HeadLossFormula;
        // This has to stand before the assignments, which would make both sides equal. Numbers are
        // compared and not texts, so 1 retyped as 1.0 does not mark the project as changed. The
        // status choice, page length and check boxes are left out of the comparison.
        if (formula != HeadLossFormula || mass != Density || viscosity != Viscosity ||
            threshold != DefaultPressureThreshold)
            ProjectModified = true;
        HeadLossFormula = formula;
        Density = mass;
        Viscosity = viscosity;
        DefaultPressureThreshold = threshold;
        if (f.statusInfo >= 0 && f.statusInfo <= 2) s.StatusInfo = f.statusInfo;
        s.SaveSummary = f.saveSummary;
        s.SaveHBI = f.keepHbi;
        EnginePageSize = pageSize;
        // NumIter, Hacc and Qacc are not among this page's fields; they are written as the
        // settings hold them, next to the entries the page did change.
        out.Write(kCalcSection, "NumIter", std::to_string(s.NumIter));
        out.Write(kCalcSection, "Hacc", PointNumberText(s.Hacc));
        out.Write(kCalcSection, "Qacc", PointNumberText(s.Qacc));
        out.Write(kCalcSection, "StatusInfo", std::to_string(s.StatusInfo));
        out.Write(kCalcSection, "PageSize", std::to_string(EnginePageSize));
        out.Write(kCalcSection, "SavePrevSummary", OnOff(s.SaveSummary));
        out.Write(kCalcSection, "KeepHBIfile", OnOff(s.SaveHBI));
        return {};
    } catch (const std::exception& e) {
        TellStoreFailure(kCalcTitle, e);
        return {ErrorNumberOf(e), 0};
    }
}

// ---------------------------------------------------------------------------------------
// Variable line width sub-page

LineWidthFields InitialLineWidthFields() {
    // Eleven widths, 0 to 10, go with ten limits, 0 to 450 in steps of 50, so the last class has a
    // width but no limit. The limits are what GenerateDiameterLimits makes of this interval and
    // minimum.
    LineWidthFields f;
    f.interval = "50";
    f.minimum = "0";
    for (int32_t i = 0; i <= 10; ++i) f.widths[std::size_t(i)] = std::to_string(i);
    for (int32_t i = 0; i <= 9; ++i) f.limits[std::size_t(i)] = std::to_string(i * 50);
    return f;
}

LineWidthFields LineWidthFieldsOfModel() {
    // With variable widths off, the page shows the start values and not what the table holds.
    if (!DynamicLineWidth) return InitialLineWidthFields();
    EnsureMapTables();
    LineWidthFields f;
    f.interval = RegionalSingleText(DlwInterval);
    f.minimum = RegionalSingleText(DlwMinimumValue);
    for (int32_t i = 0; i <= 10; ++i)
        f.widths[std::size_t(i)] = std::to_string(LineWidthClasses(i).LineWidth);
    for (int32_t i = 0; i <= 9; ++i)
        f.limits[std::size_t(i)] = std::to_string(LineWidthClasses(i).DiameterLimit);
    return f;
}

// Limit i is the minimum plus i intervals: interval 25 and minimum 100 give 100, 125 and so on up
// to 325. Both boxes are read before any limit is written, so a false result leaves the fields as
// they were. A limit may come out with a fraction, which storing rounds: 12.5 is kept as 12.
bool GenerateDiameterLimits(LineWidthFields& f) {
    float interval = 0, minimum = 0;
    if (!ReadTypedSingle(f.interval, interval) || !ReadTypedSingle(f.minimum, minimum)) return false;
    for (int32_t i = 0; i <= 9; ++i) {
        const float limit = minimum + interval * float(i);
        f.limits[std::size_t(i)] = RegionalNumberText(limit, 7);
    }
    return true;
}

namespace {

// The box as a 16-bit whole number: read as a Single, rounded half to even.
bool Whole16(const std::string& text, int32_t& value) {
    float v = 0;
    int16_t whole = 0;
    // 2.5 gives 2 and 3.5 gives 4. If either call fails, value is left untouched.
    if (!ReadTypedSingle(text, v) || !RoundToInteger(v, whole)) return false;
    value = whole;
    return true;
}

}  // namespace

// StoreSymbolSettings calls this twice, first only to check and then to store, and the second call
// goes through the checks again before it sets anything. There is no catch here: an exception
// while storing passes to the caller, which tells the user.
PageStore StoreLineWidthSettings(const LineWidthFields& f, SettingsWriter& out, bool checkOnly) {
    // The interval and the lowest value as their row of the table keeps them, as typed.
    const FieldNumber intervalRead = ReadFieldNumber(ValueField::kLineWidthStep, f.interval, Caption(2222));
    if (!intervalRead.ok) {
        TellRefusal(Str(2867), kLineWidthTitle, intervalRead.reason);
        return {13, kLineWidthFocusInterval};
    }
    const FieldNumber minimumRead = ReadFieldNumber(ValueField::kLineWidthStep, f.minimum, Caption(2223));
    if (!minimumRead.ok) {
        TellRefusal(Str(2867), kLineWidthTitle, minimumRead.reason);
        return {13, kLineWidthFocusMinimum};
    }
    const float interval = float(intervalRead.value), minimum = float(minimumRead.value);
    std::array<int32_t, 11> widths{};
    std::array<int32_t, 10> limits{};
    for (int32_t i = 0; i <= 10; ++i) {
        if (!Whole16(f.widths[std::size_t(i)], widths[std::size_t(i)])) {
            TellRefusal(Caption(2221) + ": " + Replace1(Str(2866), ShownText(f.widths[std::size_t(i)])),
                        kLineWidthTitle);
            // The focus number carries the row: a bad fourth width gives kLineWidthFocusWidth0 +
            // 3. The limits below do the same from their own base.
            return {13, kLineWidthFocusWidth0 + i};
        }
    }
    for (int32_t i = 0; i <= 9; ++i) {
        if (!Whole16(f.limits[std::size_t(i)], limits[std::size_t(i)])) {
            TellRefusal(Caption(1319) + ": " + Replace1(Str(2866), ShownText(f.limits[std::size_t(i)])),
                        kLineWidthTitle);
            return {13, kLineWidthFocusLimit0 + i};
        }
    }
    if (checkOnly) return {};
    // Kept ahead of the first use of LineWidthClasses, as in LineWidthFieldsOfModel.
    EnsureMapTables();
    DlwInterval = interval;
    DlwMinimumValue = minimum;
    for (int32_t i = 0; i <= 10; ++i) LineWidthClasses(i).LineWidth = widths[std::size_t(i)];
    for (int32_t i = 0; i <= 9; ++i) LineWidthClasses(i).DiameterLimit = limits[std::size_t(i)];
    // Written with a decimal point: pelmo.cfg is read with one.
    out.Write(kMapSection, "DLWInterval", PointNumberText(DlwInterval));
    out.Write(kMapSection, "DLWMinimumVal", PointNumberText(DlwMinimumValue));
    // The row number is part of the key, 0 to 10 for widths and 0 to 9 for diameters. The rounded
    // whole numbers are written, not the box texts, so the file agrees with LineWidthClasses.
    for (int32_t i = 0; i <= 10; ++i)
        out.Write(kMapSection, "DLWArrayLinewidth" + std::to_string(i),
                  std::to_string(widths[std::size_t(i)]));
    for (int32_t i = 0; i <= 9; ++i)
        out.Write(kMapSection, "DLWArrayDiameter" + std::to_string(i),
                  std::to_string(limits[std::size_t(i)]));
    return {};
}

// ---------------------------------------------------------------------------------------
// Symbols page

SymbolFields SymbolFieldsOfModel() {
    EnsureMapTables();
    SymbolFields f;
    // The clamps hold the three sizes to 0 to 8, so a stored 12 shows as 8. The pairing has to
    // stay the same as in StoreSymbolSettings: symbols with LinkSymbolSize, links with
    // LinkLineWidth.
    f.symbols = Clamp(LinkSymbolSize, 0, 8);
    f.nodes = Clamp(NodeSymbolSize, 0, 8);
    f.links = Clamp(LinkLineWidth, 0, 8);
    f.dynamicWidth = DynamicLineWidth;
    // Only a flag of exactly 1 counts as on; the store writes back 1 or 0.
    f.valves = MapOptionFlags(34) == 1;
    f.demandNodes = ShowDemandNodes;
    f.virtualPipes = ShowAuxiliaryElements;
    return f;
}

PageStore StoreSymbolSettings(const SymbolFields& f, const LineWidthFields& lineWidths, SettingsWriter& out,
                              bool checkOnly) {
    // The table is checked before anything of the page is stored, whether variable widths
    // are on or not (its boxes stand open either way): a refused table keeps the dialog open
    // rather than being passed over, and what was typed in it is kept.
    if (const PageStore check = StoreLineWidthSettings(lineWidths, out, true); check.result != 0)
        return check;
    if (checkOnly) return {};
    try {
        EnsureMapTables();
        LinkSymbolSize = f.symbols;
        NodeSymbolSize = f.nodes;
        LinkLineWidth = f.links;
        DynamicLineWidth = f.dynamicWidth;
        MapOptionFlags(34) = f.valves ? 1 : 0;
        ShowDemandNodes = f.demandNodes;
        ShowAuxiliaryElements = f.virtualPipes;
        // The keys do not follow the variable names: LinkSize holds LinkLineWidth, while
        // SymbolSize holds LinkSymbolSize. Swapping them would exchange the two sizes in the file.
        out.Write(kMapSection, "NodeSize", std::to_string(NodeSymbolSize));
        out.Write(kMapSection, "LinkSize", std::to_string(LinkLineWidth));
        out.Write(kMapSection, "SymbolSize", std::to_string(LinkSymbolSize));
        out.Write(kMapSection, "Dynamic Linewidth", OnOff(DynamicLineWidth));
        // Runs whether variable widths are on or off, so the table's entries are written either
        // way. The same fields passed the check at the top of this function.
        StoreLineWidthSettings(lineWidths, out);
        // The colour scheme and the highlighting are not fields of this page; both are written as
        // the globals stand. A scheme chosen on the map page gets into the file here, provided
        // that page was stored first.
        out.Write(kMapSection, "BackColor", std::to_string(MapColorScheme));
        out.Write(kMapSection, "Highlighting", std::to_string(HighlightStyle));
        out.Write(kMapSection, "Show Valve Symbol", OnOff(MapOptionFlags(34) == 1));
        // These two entries are written as True or False, while the switches above use 1 or 0. A
        // change of form here must be matched where the file is read.
        out.Write(kMapSection, "Show Demand Nodes", TrueFalse(ShowDemandNodes));
        out.Write(kMapSection, "Show Virtual Pipes", TrueFalse(ShowAuxiliaryElements));
    } catch (const std::exception& e) {
        TellStoreFailure(kSymbolTitle, e);
    }
    return {};
}

// Each step is a thousandth of the screen height, so the preview grows with the screen: value 4 at
// height 1000 gives 4.
double LinkPreviewWidth(int32_t value, double screenHeight) {
    return value / 2.0 * 0.002 * screenHeight;
}

// The same formula as for the links, but the result is a radius: value 4 at height 1000 gives a
// circle 8 across.
double NodePreviewRadius(int32_t value, double screenHeight) {
    return value / 2.0 * 0.002 * screenHeight;
}

// Comes to 0.00175 of the screen height for each step: value 4 at height 1000 gives 7, a symbol 14
// across.
double SymbolPreviewHalfSize(int32_t value, double screenHeight) {
    return value * 0.0035 / 4 * screenHeight * 2;
}

// ---------------------------------------------------------------------------------------
// Defaults page

DefaultsFields DefaultsFieldsOfModel() {
    const clsSettings& s = AppObject().Settings();
    DefaultsFields f;
    f.prefixNode = s.PrefixNode;
    f.elevation = RegionalSingleText(s.DefElevation);
    f.numCons = std::to_string(s.DefNumCons);
    f.prefixLink = s.PrefixLink;
    f.diameter = RegionalSingleText(s.DefDiameter);
    f.roughness = RegionalSingleText(s.DefRoughness);
    return f;
}

// A prefix is judged by the name it makes and not alone: " P " is trimmed and tested as P001. An
// empty result means the prefix is accepted; otherwise the text names the prefix as typed, the
// name made from it and the reason.
std::string NamePrefixRefusal(const std::string& prefix, bool node) {
    // The first name the prefix gives a new element, as the map's add commands make it.
    const std::string first = TrimBlanks(prefix) + "001";
    const std::string why = ElementNameRefusal(first, node);
    return why.empty() ? why
                       : StrFilled(node ? 2188 : 2189, {ShownText(prefix), ShownText(first)}) + "\r\n" + why;
}

PageStore StoreDefaultSettings(const DefaultsFields& f, SettingsWriter& out, bool checkOnly) {
    // Every box is checked before anything is written or set.
    int32_t categories = 0;
    std::string why;
    // The node prefix is tested first, so when both are bad the user is told of that one and sent
    // to its box.
    for (const bool node : {true, false})
        if (const std::string refused = NamePrefixRefusal(node ? f.prefixNode : f.prefixLink, node);
            !refused.empty()) {
            MsgBox(refused, vbExclamation, kDefaultsTitle);
            return {380, node ? kDefaultsFocusPrefixNode : kDefaultsFocusPrefixLink};
        }
    {
        float v = 0;
        int16_t rounded = 0;
        // Rounding comes before the range test: 5.4 becomes 5 and passes, 5.5 becomes 6 and is
        // refused, -0.4 becomes 0 and passes. The refusal number is 13 when no 16-bit whole number
        // could be made of the text and 380 when the number lies outside 0 to 5.
        const bool whole = ReadTypedSingle(f.numCons, v, &why) && RoundToInteger(v, rounded);
        categories = rounded;
        if (!whole || categories < 0 || categories > 5) {
            TellRefusal(Str(2862), kDefaultsTitle, Caption(116) + ": " + why);
            return {whole ? 380 : 13, kDefaultsFocusNumCons};
        }
    }
    // A new element's values pass the gate the element's own fields do.
    const FieldNumber diameterRead = ReadFieldNumber(ValueField::kPipeDiameter, f.diameter, Caption(1319));
    if (!diameterRead.ok) {
        TellRefusal(Str(2863), kDefaultsTitle, diameterRead.reason);
        return {380, kDefaultsFocusDiameter};
    }
    const FieldNumber roughnessRead = ReadFieldNumber(ValueField::kPipeRoughness, f.roughness, Caption(1350));
    if (!roughnessRead.ok) {
        TellRefusal(Str(2864), kDefaultsTitle, roughnessRead.reason);
        return {380, kDefaultsFocusRoughness};
    }
    const FieldNumber elevationRead = ReadFieldNumber(ValueField::kGroundLevel, f.elevation, Caption(602));
    if (!elevationRead.ok) {
        TellRefusal(Str(2865), kDefaultsTitle, elevationRead.reason);
        return {13, kDefaultsFocusElevation};
    }
    if (checkOnly) return {};
    const float diameter = float(diameterRead.value), roughness = float(roughnessRead.value),
                elevation = float(elevationRead.value);
    try {
        // The prefixes as typed; the numbers with a decimal point, as pelmo.cfg is read.
        out.Write(kInputSection, "Prefix_Node", f.prefixNode);
        out.Write(kInputSection, "Default_Elevation", PointNumberText(elevation));
        out.Write(kInputSection, "Default_NumConsumption", std::to_string(categories));
        out.Write(kInputSection, "Prefix_Link", f.prefixLink);
        out.Write(kInputSection, "Default_Diameter", PointNumberText(diameter));
        out.Write(kInputSection, "Default_Roughness", PointNumberText(roughness));
        // All entries are written before the first setting changes, so an exception from a write
        // leaves the running defaults as they were.
        clsSettings& s = AppObject().Settings();
        // The file gets the prefix as typed, the running settings the trimmed one, which is the
        // form NamePrefixRefusal tested.
        s.PrefixNode = TrimBlanks(f.prefixNode);
        s.DefElevation = elevation;
        s.DefNumCons = int16_t(categories);
        s.PrefixLink = TrimBlanks(f.prefixLink);
        s.DefDiameter = diameter;
        s.DefRoughness = roughness;
        // The defaults are held twice, in the settings object and in these globals. Both have to
        // be set together, or the two would disagree until the next store.
        DefaultDiameter = s.DefDiameter;
        DefaultRoughness = s.DefRoughness;
        DefaultRoughnessFormula = 1;
        DefaultNumConsumers = s.DefNumCons;
        DefaultElevation = s.DefElevation;
        return {};
    } catch (const std::exception& e) {
        TellStoreFailure(kDefaultsTitle, e);
        return {ErrorNumberOf(e), 0};
    }
}

// ---------------------------------------------------------------------------------------
// Value notation page

void LoadParamNames() {
    // The position in each list is the parameter's index, by which StorePrecisionSettings finds
    // the name of a refused row, so the order must stay that of the page's rows. The bounds 5 and
    // 7 are inclusive and repeat the lengths of the lists: an added number needs both its ReDim
    // and its loop raised.
    static const int32_t nodeIds[] = {1329, 1330, 1331, 1318, 1316, 1317};
    static const int32_t linkIds[] = {1319, 1354, 1350, 1358, 1105, 1110, 1090, 1323};
    NodeParamNames.ReDim(0, 5);
    for (int32_t i = 0; i <= 5; ++i) NodeParamNames(i) = Str(nodeIds[i]);
    LinkParamNames.ReDim(0, 7);
    for (int32_t i = 0; i <= 7; ++i) LinkParamNames(i) = Str(linkIds[i]);
}

// Gives the text the box should hold: an empty one becomes "0", "2.5" becomes "2" and "6.4"
// becomes "6". "7" or a text that is no number is refused, with "2" as the text to use instead.
PrecisionCheck CheckPrecisionText(std::string_view text) {
    PrecisionCheck c;
    // An empty box is no decimals; other text must be a number that rounds to 0 .. 6.
    double typed = 0;
    const double whole = TrimBlanks(text).empty()       ? 0
                         : ReadTypedNumber(text, typed) ? RoundHalfEvenValue(typed)
                                                        : -1;
    // The test is whether the number lies inside the range, negated, so a NaN, for which every
    // comparison is false, is refused too and does not reach the conversion to a whole number.
    if (!(whole >= 0 && whole <= 6)) {
        c.text = "2";
        c.refused = true;
        return c;
    }
    c.text = std::to_string(int32_t(whole));
    return c;
}

void ShowPrecisionRefusal(const std::string& caption) {
    MsgBox(caption + ": " + Str(2134), vbExclamation, Str(2123));
}

// Both lists are checked to the end before any decimals are stored, and the values are gathered in
// two vectors on the way. On a refusal the second member is the row, counted from 1 through the
// node texts and on through the link texts.
PageStore StorePrecisionSettings(const std::vector<std::string>& nodeTexts,
                                 const std::vector<std::string>& linkTexts, SettingsWriter& out,
                                 bool checkOnly) {
    std::vector<int16_t> nodes, links;
    int32_t row = 0;
    for (const auto* texts : {&nodeTexts, &linkTexts}) {
        for (const std::string& text : *texts) {
            ++row;
            const PrecisionCheck c = CheckPrecisionText(text);
            if (c.refused) {
                // The names are loaded at this point because the message needs them and they may
                // not have been filled yet.
                LoadParamNames();
                const bool node = texts == &nodeTexts;
                // Turns the running row into an index within its own list: with 6 node texts, row
                // 8 is the second link text, 8 - 1 - 6 = 1.
                const int32_t at = node ? row - 1 : row - 1 - int32_t(nodeTexts.size());
                const VArray<std::string>& names = node ? NodeParamNames : LinkParamNames;
                // A row beyond the known names gets an empty caption instead of an access outside
                // the array.
                ShowPrecisionRefusal(names.InRange(at) ? names(at) : std::string());
                return {1, row};
            }
            (texts == &nodeTexts ? nodes : links).push_back(int16_t(std::stoi(c.text)));
        }
    }
    if (checkOnly) return {};
    auto store = [&out](VArray<int16_t>& decimals, const std::vector<int16_t>& values, const char* section) {
        const int32_t last = int32_t(values.size()) - 1;
        // The array grows when it is too short but is not cut down: with fewer values than it
        // holds, the decimals after the last value stay as they were.
        if (decimals.Empty() || decimals.UBound() < last) decimals.ReDimPreserve(0, last);
        for (int32_t i = 0; i <= last; ++i) {
            decimals(i) = values[std::size_t(i)];
            out.Write(section, "Param" + std::to_string(i), std::to_string(decimals(i)));
        }
    };
    store(NodeParamDecimals, nodes, "NodeValuePrecision");
    store(LinkParamDecimals, links, "LinkValuePrecision");
    return {};
}

}  // namespace pelmo
