#pragma once
// The options dialog without its windows: what each page stores when the dialog asks it to
// (the checks of its fields, the globals it sets and the keys it writes to pelmo.cfg, in
// order), the texts its fields are filled with, and the order in which the dialog asks the
// pages. Each page's window collects the texts of its controls into a fields record and
// calls its Store function; a refusal has been told in a message box (through the
// user-interface port) when the function returns, and names the field at fault.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/varray.h"

namespace pelmo {

// ---------------------------------------------------------------------------------------
// Where the pages write

class SettingsWriter {
public:
    virtual ~SettingsWriter() = default;
    virtual void Write(const std::string& section, const std::string& key, const std::string& value) = 0;
};

// pelmo.cfg in the per-user settings folder (WriteLocalCfg); a write that fails is counted,
// and the first failure's file and reason kept, so that the dialog can say which settings
// file was not written and why.
class ConfigFileWriter : public SettingsWriter {
public:
    void Write(const std::string& section, const std::string& key, const std::string& value) override;
    int32_t Failures() const { return failures_; }
    void ClearFailures() {
        failures_ = 0;
        failure_.clear();
    }
    // "The settings could not be written to FILE: REASON." ("" before a failure).
    const std::string& FailureText() const { return failure_; }

private:
    int32_t failures_ = 0;
    std::string failure_;
};
// The per-user settings file the pages write, as a whole path.
std::string ConfigFilePath();

// What a page's store gives back: 0 stored, else refused (the error number, or 1 for the
// map page's aspect ratio); the field the refusal points at (the page's own numbering, 0
// for none).
struct PageStore {
    int32_t result = 0;
    int32_t focus = 0;
};

// Numbers written "with a decimal point": the shortest text that reads back as the Single,
// with a 0 before a leading point ("0.01", "-0.5", "12.5", "100").
std::string PointNumberText(float value);

// ---------------------------------------------------------------------------------------
// The dialog's pages and their order

struct OptionPageInfo {
    const char* key;        // tree key
    int32_t captionId;      // tree caption
    int32_t refusalNumber;  // the error number that reports this page's refusal
};
// The tree from top to bottom.
inline constexpr std::array<OptionPageInfo, 6> kOptionPageTable{{
    {"General", 990, 1},
    {"Map", 992, 2},
    {"Symbols", 993, 4},
    {"Precision", 2020, 5},
    {"Defaults", 113, 3},
    {"Calc", 995, 6},
}};
// The order in which Apply and OK store them: the Map page before the Symbols page, which
// writes the background scheme the Map page has just set.
inline constexpr std::array<const char*, 6> kOptionStoreOrder{"Calc",    "General",  "Map",
                                                              "Symbols", "Defaults", "Precision"};
const OptionPageInfo* OptionPageByKey(std::string_view key);

struct OptionPageCall {
    std::string key;
    std::function<int32_t()> saveSettings;
    // The page's checks alone, which store nothing (unset: the page checks nothing).
    std::function<int32_t()> checkSettings;
};
// Checks every page first, in the order given: the first that refuses stops, nothing of any
// page is stored, DialogCancelled is True and its refusal number is given back. Then stores
// the pages in that order (a page that still refuses stops the rest). When all have stored: the project's
// display settings are written (saveProjectSettings), the map takes the options over (optionsChanged, only
// while a project or results file is loaded), DialogCancelled False and 0. An error in those two steps also
// gives DialogCancelled True and its error number.
int32_t ApplyOptionPagesInOrder(const std::vector<OptionPageCall>& pages,
                                const std::function<void()>& saveProjectSettings,
                                const std::function<void()>& optionsChanged);

// ---------------------------------------------------------------------------------------
// General page

struct GeneralFields {
    std::string editor;
    int32_t languageIndex = 1;  // 0 Dutch, 1 English
    int32_t recentCount = 6;    // the spinner, 0 .. 20
    bool lockFiles = false;
    bool checkInput = false;
};
// What the page makes other windows do while it stores; an unset one is passed over.
struct GeneralEffects {
    std::function<void()> languageChanged;       // the language has just been switched
    std::function<void()> renewMainTexts;        // the main window's captions, menus, tips
    std::function<void(bool lock)> lockProject;  // lock or unlock the open project now
    std::function<void()> renewMapLists;         // the map window's quantity lists
    std::function<void()> renewPageTexts;        // the page's own captions
    std::function<void()> setMainCaption;
};
enum : int32_t { kGeneralFocusEditor = 1 };
// The error number of a refused editor program (the pattern 80040064 hex).
inline constexpr int32_t kEditorRefusedNumber = int32_t(0x80040064u);
GeneralFields GeneralFieldsOfModel();
// An editor program the workbench can start: an existing path, or a name without a folder
// that the search path finds.
bool EditorProgramExists(const std::string& text);
// Each page's store checks every field before it sets or writes anything; with checkOnly it
// stops there (a refusal told as by the store), so that the dialog can check every page
// before it stores any.
PageStore StoreGeneralSettings(const GeneralFields& fields, SettingsWriter& out,
                               const GeneralEffects& effects, bool checkOnly = false);

// ---------------------------------------------------------------------------------------
// Map page

struct StartupItem {
    int32_t captionId;
    int32_t code;  // the colour-coding option code the item stands for
};
enum : int32_t { kListNodeInput = 0, kListNodeOutput = 1, kListLinkInput = 2, kListLinkOutput = 3 };
const std::vector<StartupItem>& StartupItems(int32_t list);
// The position of the first item with the code, -1 when none has it.
int32_t StartupItemIndex(int32_t list, int32_t code);

struct MapFields {
    std::array<int32_t, 4> codes{-1, -1, -1, -1};  // the code of each list's item, -1 none chosen
    std::optional<std::string> fontName;           // none when no font item is chosen
    std::string fontSize;
    int32_t scheme = 2;
    std::string aspect;
};
enum : int32_t { kMapFocusAspect = 1, kMapFocusFontSize = 2, kMapFocusLists = 3 };
// The aspect ratio as the page shows it: five or six decimals.
std::string AspectRatioText(double ratio);
// Fills the font defaults into the globals (an empty name, a size of 0) and gives the
// fields of the model; the font item is the name itself (the window finds it in its list).
MapFields MapFieldsOfModel();
PageStore StoreMapSettings(const MapFields& fields, SettingsWriter& out, bool checkOnly = false);

// ---------------------------------------------------------------------------------------
// Calculation page

inline constexpr std::array<const char*, 4> kFormulaItems{"H-W", "D-W1", "D-W2", "C-M"};
inline constexpr std::array<int32_t, 3> kStatusInfoItems{154, 151, 176};
struct CalcFields {
    int32_t formula = 0;
    std::string mass, viscosity, threshold;
    int32_t statusInfo = 1;
    std::string pageSize;
    bool saveSummary = false;
    bool keepHbi = false;
};
enum : int32_t { kCalcFocusMass = 1, kCalcFocusViscosity, kCalcFocusThreshold, kCalcFocusPageSize };
// The viscosity as "0.00 e-00": two decimals, a blank, the exponent with a minus sign only
// when it is negative ("1,31 e-06" under a decimal comma); more decimals where two would not
// read back as the same Single ("1.021933 e-06").
std::string ViscosityText(double value);
// That notation or a plain number, read as every window reads a number typed or pasted (its
// blanks left out); false when the text is neither, with why in *why.
bool ReadViscosityText(std::string_view text, double& value, std::string* why = nullptr);
CalcFields CalcFieldsOfModel();
PageStore StoreCalcSettings(const CalcFields& fields, SettingsWriter& out, bool checkOnly = false);

// ---------------------------------------------------------------------------------------
// Symbols page and its variable line width sub-page

struct LineWidthFields {
    std::string interval, minimum;
    std::array<std::string, 11> widths;
    std::array<std::string, 10> limits;
};
// The sub-page's texts before anything is loaded: widths 0 .. 10, limits 0, 50 .. 450,
// interval 50, lowest value 0.
LineWidthFields InitialLineWidthFields();
// The table in memory while variable line thickness is on, else the initial texts.
LineWidthFields LineWidthFieldsOfModel();
// Limit i becomes lowest value + interval x i (single precision); false, nothing changed,
// when either box holds no number.
bool GenerateDiameterLimits(LineWidthFields& fields);
enum : int32_t {
    kLineWidthFocusInterval = 1,
    kLineWidthFocusMinimum,
    kLineWidthFocusWidth0 = 10,
    kLineWidthFocusLimit0 = 30
};
// Checks every box before anything is set; a refusal is told and nothing stored.
PageStore StoreLineWidthSettings(const LineWidthFields& fields, SettingsWriter& out, bool checkOnly = false);

struct SymbolFields {
    int32_t symbols = 0, nodes = 0, links = 0;  // slider values 0 .. 8
    bool dynamicWidth = false, valves = true, demandNodes = false, virtualPipes = false;
};
SymbolFields SymbolFieldsOfModel();
// With variable line thickness on, the sub-page's table is checked first: its refusal
// (told by it) is the page's, and nothing of the page is stored.
PageStore StoreSymbolSettings(const SymbolFields& fields, const LineWidthFields& lineWidths,
                              SettingsWriter& out, bool checkOnly = false);
// The previews' sizes in pixels for a slider value on a screen s pixels high.
double LinkPreviewWidth(int32_t value, double screenHeight);
double NodePreviewRadius(int32_t value, double screenHeight);
double SymbolPreviewHalfSize(int32_t value, double screenHeight);

// ---------------------------------------------------------------------------------------
// Defaults page

struct DefaultsFields {
    std::string prefixNode, elevation, numCons, prefixLink, diameter, roughness;
};
enum : int32_t {
    kDefaultsFocusNumCons = 1,
    kDefaultsFocusDiameter,
    kDefaultsFocusRoughness,
    kDefaultsFocusElevation,
    kDefaultsFocusPrefixNode,
    kDefaultsFocusPrefixLink
};
// Why a node's (node true) or link's prefix of new names cannot be kept: the first name it
// gives a new element would be refused by the name rule (ElementNameRefusal), which the
// message quotes; "" when it can.
std::string NamePrefixRefusal(const std::string& prefix, bool node);
DefaultsFields DefaultsFieldsOfModel();
PageStore StoreDefaultSettings(const DefaultsFields& fields, SettingsWriter& out, bool checkOnly = false);

// ---------------------------------------------------------------------------------------
// Value notation page

// The quantities' names in the current language (nodes 0 .. 5, links 0 .. 7).
extern VArray<std::string> NodeParamNames, LinkParamNames;
void LoadParamNames();
// A box left: its text as it becomes (the number rounded to a whole one; "0" for an empty
// box) and whether it is refused (text that is no number, or outside 0 .. 6: told, and the
// box set to "2").
struct PrecisionCheck {
    std::string text;
    bool refused = false;
};
PrecisionCheck CheckPrecisionText(std::string_view text);
// The message of a refused number of decimals, naming the quantity's row.
void ShowPrecisionRefusal(const std::string& caption);
// Every box checked as when it is left (a refused one is told, and the page refuses with
// the focus on it: focus is 1 + its row, node rows first); then NodeParamDecimals and
// LinkParamDecimals and their keys.
PageStore StorePrecisionSettings(const std::vector<std::string>& nodeTexts,
                                 const std::vector<std::string>& linkTexts, SettingsWriter& out,
                                 bool checkOnly = false);

}  // namespace pelmo
