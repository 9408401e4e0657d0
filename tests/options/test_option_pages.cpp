// The option pages without their windows: what each page writes (in order) and sets, what it
// refuses and why, the order in which the dialog asks them, and that what they write reads
// back through the settings readers.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "files/section_io.h"
#include "map/map_state.h"
#include "model/app_objects.h"
#include "model/local_cfg.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "options/option_pages.h"
#include "platform/recording_ui.h"
#include "resources/string_table.h"
#include "shell/project_commands.h"
#include "support/test_env.h"

namespace pelmo {
namespace {

using test::CommaSymbols;
using test::PointSymbols;
using test::ScopedRegional;
using Writes = std::vector<std::tuple<std::string, std::string, std::string>>;

// Takes the place of the settings file: it keeps each write as section, key and value in the order
// of arrival, so a test can compare a page's whole output, order included, with one expected list.
class RecordingWriter : public SettingsWriter {
public:
    void Write(const std::string& section, const std::string& key, const std::string& value) override {
        writes.emplace_back(section, key, value);
    }
    Writes writes;
};

// Each test gets a fresh fixture, so out and the messages caught by ui start empty. Tests that
// loop over decimal symbols and compare whole lists use a writer of their own per round, since out
// would pile up the writes of both rounds.
class OptionPagesTest : public test::ModelTest {
protected:
    void SetUp() override {
        test::ModelTest::SetUp();
        EnsureMapTables();
        // The tests compare English texts, which go with offset 3000; offset 0 gives the Dutch
        // ones. TearDown sets it again because some tests switch the language.
        LanguageOffset = 3000;
    }
    void TearDown() override {
        LanguageOffset = 3000;
        test::ModelTest::TearDown();
    }
    ScopedRecordingUi ui;
    RecordingWriter out;
};

// ---------------------------------------------------------------------------------------
// What each page writes, in order, under both decimal symbols

TEST_F(OptionPagesTest, CalculationPageWritesItsKeysInOrderUnderEitherSymbol) {
    // ScopedRegional holds the symbols for one round of the loop. The typed texts are built with
    // that round's decimal mark, while the expected writes keep the point in both rounds.
    for (const auto& symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional regional(symbols);
        const std::string d = symbols.decimal;
        // These three have no field on the page. It writes them from the settings object, so they
        // get known values here to be found again in the expected list.
        AppObject().Settings().NumIter = 40;
        AppObject().Settings().Hacc = 0.01f;
        AppObject().Settings().Qacc = 0.005f;
        CalcFields f;
        f.formula = 1;
        f.mass = "998" + d + "2";
        // The blank before the exponent is part of the notation the box uses: ViscosityText gives
        // 1.31e-6 back in just this form, and the reader has to accept it.
        f.viscosity = "1" + d + "31 e-06";
        f.threshold = "0" + d + "5";
        f.statusInfo = 2;
        f.pageSize = "60";
        f.saveSummary = true;
        f.keepHbi = false;
        RecordingWriter w;
        EXPECT_EQ(StoreCalcSettings(f, w).result, 0);
        // The formula, mass, viscosity and threshold are missing from this list on purpose: the
        // page sets them in the model, as checked below, but does not write them to the settings.
        const Writes expected{
            {"Calculation settings", "NumIter", "40"},   {"Calculation settings", "Hacc", "0.01"},
            {"Calculation settings", "Qacc", "0.005"},   {"Calculation settings", "StatusInfo", "2"},
            {"Calculation settings", "PageSize", "60"},  {"Calculation settings", "SavePrevSummary", "1"},
            {"Calculation settings", "KeepHBIfile", "0"}};
        EXPECT_EQ(w.writes, expected) << "decimal " << d;
        EXPECT_EQ(HeadLossFormula, 1);
        EXPECT_FLOAT_EQ(Density, 998.2f);
        EXPECT_FLOAT_EQ(Viscosity, 1.31e-6f);
        EXPECT_FLOAT_EQ(DefaultPressureThreshold, 0.5f);
        EXPECT_EQ(EnginePageSize, 60);
        EXPECT_EQ(ViscosityText(1.31e-6), "1" + d + "31 e-06");
    }
}

TEST_F(OptionPagesTest, DefaultsPageWritesTypedPrefixesAndPointNumbers) {
    for (const auto& symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional regional(symbols);
        const std::string d = symbols.decimal;
        // The prefix is typed with a trailing blank. The write keeps it as \"K \", but the
        // settings object holds \"K\" afterwards, so the two must not be expected to be equal.
        DefaultsFields f{"K ", "-2" + d + "5", "3", "L", "150" + d + "5", "0" + d + "25"};
        RecordingWriter w;
        EXPECT_EQ(StoreDefaultSettings(f, w).result, 0);
        // Elevation, diameter and roughness are written with a point whatever was typed: \"-2,5\"
        // under comma symbols is still stored as -2.5, so the file does not depend on the regional
        // settings.
        const Writes expected{{"Input settings", "Prefix_Node", "K "},
                              {"Input settings", "Default_Elevation", "-2.5"},
                              {"Input settings", "Default_NumConsumption", "3"},
                              {"Input settings", "Prefix_Link", "L"},
                              {"Input settings", "Default_Diameter", "150.5"},
                              {"Input settings", "Default_Roughness", "0.25"}};
        EXPECT_EQ(w.writes, expected) << "decimal " << d;
        EXPECT_EQ(AppObject().Settings().PrefixNode, "K");
        EXPECT_FLOAT_EQ(DefaultDiameter, 150.5f);
        EXPECT_FLOAT_EQ(DefaultRoughness, 0.25f);
        EXPECT_EQ(DefaultNumConsumers, 3);
        EXPECT_FLOAT_EQ(DefaultElevation, -2.5f);
    }
}

TEST_F(OptionPagesTest, MapPageWritesStartupQuantitiesAndFont) {
    for (const auto& symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional regional(symbols);
        const std::string d = symbols.decimal;
        MapFields f;
        // The codes come in the order node input, node output, link input, link output: the
        // second, 2, ends up in NodeOutputParam and the last, 5, is written as LinkOutputPar.
        f.codes = {3, 2, 7, 5};
        f.fontName = "DejaVu Sans";
        f.fontSize = "9" + d + "75";
        f.scheme = 0;
        f.aspect = "1" + d + "25";
        RecordingWriter w;
        EXPECT_EQ(StoreMapSettings(f, w).result, 0);
        // The font size is expected with a leading blank, \" 9.75\", unlike the numbers of the
        // other pages. The comparison is exact, so dropping the blank in the page would fail here.
        // Scheme and aspect ratio are set in the model without a write.
        const Writes expected{
            {"Map settings", "NodeInputPar", "3"},       {"Map settings", "NodeOutputPar", "2"},
            {"Map settings", "LinkInputPar", "7"},       {"Map settings", "LinkOutputPar", "5"},
            {"Map settings", "FontType", "DejaVu Sans"}, {"Map settings", "FontSize", " 9.75"}};
        EXPECT_EQ(w.writes, expected) << "decimal " << d;
        EXPECT_EQ(MapColorScheme, 0);
        EXPECT_DOUBLE_EQ(MapAspectRatio, 1.25);
        EXPECT_EQ(NodeOutputParam, 2);
        // The ratio is shown with five decimals and the regional decimal mark, so 1.25 comes back
        // as 1.25000 or 1,25000.
        EXPECT_EQ(AspectRatioText(1.25), "1" + d + "25000");
    }
}

// A number in either notation reads the same under either decimal symbol, as typed or pasted
// into any window; grouping and a word are refused, and the message says why.
TEST_F(OptionPagesTest, NumbersInEitherNotationAreReadTheOneWay) {
    for (const auto& symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional regional(symbols);
        // Both marks are tried under both regional settings, four combinations in all. The mark
        // typed is therefore the regional one in some rounds and the other one in the rest.
        for (const char* mark : {".", ","}) {
            const std::string d = mark;
            CalcFields f = CalcFieldsOfModel();
            f.mass = "1" + d + "5";
            f.viscosity = "1" + d + "31e-06";
            f.threshold = "2" + d + "5";
            // A fraction is accepted for a whole number and dropped: 60.4 lines become 60, just as
            // 2.5 decimals become 2 in the precision check below.
            f.pageSize = "60" + d + "4";
            EXPECT_EQ(StoreCalcSettings(f, out).result, 0) << symbols.decimal << " " << d;
            EXPECT_FLOAT_EQ(Density, 1.5f);
            EXPECT_FLOAT_EQ(Viscosity, 1.31e-6f);
            EXPECT_FLOAT_EQ(DefaultPressureThreshold, 2.5f);
            EXPECT_EQ(EnginePageSize, 60);
            DefaultsFields defaults{"N", "-2" + d + "5", "3", "P", "150" + d + "5", "0" + d + "25"};
            EXPECT_EQ(StoreDefaultSettings(defaults, out).result, 0);
            EXPECT_FLOAT_EQ(DefaultDiameter, 150.5f);
            EXPECT_FLOAT_EQ(DefaultRoughness, 0.25f);
            EXPECT_FLOAT_EQ(DefaultElevation, -2.5f);
            EXPECT_EQ(CheckPrecisionText("2" + d + "5").text, "2");
        }
        // The messages are cleared first, so that the one counted below belongs to the grouped
        // number alone.
        ui.messages.clear();
        // Only the diameter is at fault here. It carries both a grouping and a decimal mark, such
        // as 1,500.5 where the comma groups, and is refused rather than read as 1500.5 or cut
        // short at the first mark.
        DefaultsFields grouped{"N", "0", "1", "P", "1" + symbols.grouping + "500" + symbols.decimal + "5",
                               "1"};
        EXPECT_NE(StoreDefaultSettings(grouped, out).result, 0);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_NE(ui.messages[0].prompt.find("is not read as a number: type it without digit grouping"),
                  std::string::npos)
            << ui.messages[0].prompt;
        EXPECT_NE(ui.messages[0].prompt.find(Str(2863)), std::string::npos);
    }
}

TEST_F(OptionPagesTest, SymbolsPageWritesSizesSwitchesAndTheLineWidthTable) {
    // SymbolFields gets no value for these two below, yet the page is expected to write BackColor
    // 1 and Highlighting 0. They are set here to make those writes predictable.
    MapColorScheme = 1;
    HighlightStyle = 0;
    for (const auto& symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional regional(symbols);
        const std::string d = symbols.decimal;
        SymbolFields f;
        f.symbols = 4;
        f.nodes = 6;
        f.links = 2;
        f.dynamicWidth = true;
        f.valves = false;
        f.demandNodes = true;
        f.virtualPipes = false;
        LineWidthFields lw = InitialLineWidthFields();
        lw.interval = "12" + d + "5";
        lw.minimum = "100";
        // The limits are generated from the interval and minimum before the store, as the page
        // only writes the table it is handed. With 12.5 and 100, limit i is 100 + 12.5 * i rounded
        // to a whole number.
        ASSERT_TRUE(GenerateDiameterLimits(lw));
        RecordingWriter w;
        EXPECT_EQ(StoreSymbolSettings(f, lw, w).result, 0);
        Writes expected{{"Map settings", "NodeSize", "6"},       {"Map settings", "LinkSize", "2"},
                        {"Map settings", "SymbolSize", "4"},     {"Map settings", "Dynamic Linewidth", "1"},
                        {"Map settings", "DLWInterval", "12.5"}, {"Map settings", "DLWMinimumVal", "100"}};
        // There are eleven widths, 0 to 10, but only ten diameter limits, 0 to 9. Together with
        // the six writes before and the five after, that makes 32 in a fixed order.
        for (int i = 0; i <= 10; ++i)
            expected.emplace_back("Map settings", "DLWArrayLinewidth" + std::to_string(i), std::to_string(i));
        // 100, 112.5, 125 ...: the halves round to even.
        const char* limits[] = {"100", "112", "125", "138", "150", "162", "175", "188", "200", "212"};
        for (int i = 0; i <= 9; ++i)
            expected.emplace_back("Map settings", "DLWArrayDiameter" + std::to_string(i), limits[i]);
        // The switches do not share one notation: the valve symbol is written as 0 or 1, the
        // demand nodes and virtual pipes as True or False. Whoever changes the writer has to keep
        // each key's own form.
        for (const auto& [k, v] :
             std::vector<std::pair<const char*, const char*>>{{"BackColor", "1"},
                                                              {"Highlighting", "0"},
                                                              {"Show Valve Symbol", "0"},
                                                              {"Show Demand Nodes", "True"},
                                                              {"Show Virtual Pipes", "False"}})
            expected.emplace_back("Map settings", k, v);
        EXPECT_EQ(w.writes, expected) << "decimal " << d;
        EXPECT_EQ(NodeSymbolSize, 6);
        EXPECT_TRUE(DynamicLineWidth);
        EXPECT_FLOAT_EQ(DlwInterval, 12.5f);
        // The limit kept in the model is the rounded 112, while DlwInterval keeps the exact 12.5.
        // Generating again from the interval therefore does not add up rounding errors.
        EXPECT_EQ(LineWidthClasses(1).DiameterLimit, 112);
        EXPECT_EQ(MapOptionFlags(34), 0);
    }
}

// The line widths' table stands open with variable widths off too: what is typed in it is
// checked and kept then as well, and a refused entry keeps the page open.
TEST_F(OptionPagesTest, SymbolsPageWithoutVariableWidthKeepsTheTableTyped) {
    SymbolFields f = SymbolFieldsOfModel();
    f.dynamicWidth = false;
    LineWidthFields lw = InitialLineWidthFields();
    // One width is changed from the initial table, so that the 7 found in the model can only come
    // from the fields given to the store.
    lw.widths[3] = "7";
    EXPECT_EQ(StoreSymbolSettings(f, lw, out).result, 0);
    EXPECT_FALSE(DynamicLineWidth);
    EXPECT_EQ(LineWidthClasses(3).LineWidth, 7);
    bool written = false;
    // The key names are searched for the prefix DLW, which the interval, minimum, widths and
    // limits share. The key \"Dynamic Linewidth\" does not start with it, so the switch alone
    // would not satisfy this check.
    for (const auto& w : out.writes) written = written || std::get<1>(w).rfind("DLW", 0) == 0;
    EXPECT_TRUE(written);
    EXPECT_TRUE(ui.messages.empty());
    // Without this the writes of the accepted store would still be in out, and the refused one
    // could not be shown to have written nothing.
    out.writes.clear();
    lw.widths[3] = "";
    EXPECT_NE(StoreSymbolSettings(f, lw, out).result, 0);
    EXPECT_TRUE(out.writes.empty());
    EXPECT_EQ(ui.messages.size(), 1u);
}

// The six node values come first and the eight links after them, hence 14 writes: entries 0 to 5
// are the nodes' Param0 to Param5, and entry 13 is the links' Param7. The link numbers start at
// zero again under their own section.
TEST_F(OptionPagesTest, PrecisionPageWritesParamKeysFromZero) {
    const std::vector<std::string> nodes{"0", "1", "2", "3", "4", "5"};
    const std::vector<std::string> links{"6", "5", "4", "3", "2", "1", "0", "3"};
    EXPECT_EQ(StorePrecisionSettings(nodes, links, out).result, 0);
    ASSERT_EQ(out.writes.size(), 14u);
    EXPECT_EQ(out.writes.front(),
              std::make_tuple(std::string("NodeValuePrecision"), std::string("Param0"), std::string("0")));
    EXPECT_EQ(out.writes[5],
              std::make_tuple(std::string("NodeValuePrecision"), std::string("Param5"), std::string("5")));
    EXPECT_EQ(out.writes.back(),
              std::make_tuple(std::string("LinkValuePrecision"), std::string("Param7"), std::string("3")));
    EXPECT_EQ(NodeParamDecimals(0), 0);
    EXPECT_EQ(LinkParamDecimals(0), 6);
}

// CheckPrecisionText gives back the text the box is to hold and whether the entry was refused. An
// empty box counts as 0 and leading zeros vanish without a refusal; the refused entries here, out
// of range or no number, come back as 2.
TEST_F(OptionPagesTest, PrecisionBoxIsCheckedAsItIsLeft) {
    struct Case {
        const char* typed;
        const char* becomes;
        bool refused;
    } cases[] = {{"0", "0", false},  {"6", "6", false},   {"7", "2", true},       {"", "0", false},
                 {"abc", "2", true}, {"003", "3", false}, {"99999999", "2", true}};
    // The check itself raises no message. The two messages counted further down come from the two
    // calls of ShowPrecisionRefusal, so a message from any of these cases would break that count.
    for (const Case& c : cases) {
        const PrecisionCheck check = CheckPrecisionText(c.typed);
        EXPECT_EQ(check.text, c.becomes) << c.typed;
        EXPECT_EQ(check.refused, c.refused) << c.typed;
    }
    // Told in the program's language, naming the quantity whose decimals were typed.
    ShowPrecisionRefusal("Pressure");
    LanguageOffset = 0;
    ShowPrecisionRefusal("Druk");
    LanguageOffset = 3000;
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].prompt, "Pressure: a number of decimals from 0 to 6.");
    EXPECT_EQ(ui.messages[0].title, "Invalid input");
    EXPECT_EQ(ui.messages[1].prompt, "Druk: een aantal decimalen van 0 tot en met 6.");
    EXPECT_EQ(ui.messages[1].title, "Onjuiste invoer");
}

TEST_F(OptionPagesTest, GeneralPageSwitchesLanguageAndWritesItsKeys) {
    // The fixture starts in English, so language index 0 is a real change to Dutch. The two
    // effects are counted, because the page itself only calls back when something has to be
    // redrawn in the other language.
    AppObject().Status = 0;
    GeneralFields f;
    f.editor = "sh";  // a program on the search path
    f.languageIndex = 0;
    f.recentCount = 9;
    f.lockFiles = true;
    f.checkInput = true;
    int languageChanges = 0, mainTexts = 0;
    GeneralEffects effects;
    effects.languageChanged = [&] { ++languageChanges; };
    effects.renewMainTexts = [&] { ++mainTexts; };
    EXPECT_EQ(StoreGeneralSettings(f, out, effects).result, 0);
    // Five writes under two sections: CheckInput belongs to the input settings although it is
    // ticked on the general page. The switches are written as 1 here.
    const Writes expected{{"General Settings", "Editor", "sh"},
                          {"General Settings", "Language", "0"},
                          {"General Settings", "MaxMenu", "9"},
                          {"General Settings", "LockProjectFiles", "1"},
                          {"Input settings", "CheckInput", "1"}};
    EXPECT_EQ(out.writes, expected);
    EXPECT_EQ(LanguageOffset, 0);
    EXPECT_EQ(languageChanges, 1);
    EXPECT_EQ(mainTexts, 1);
    EXPECT_EQ(MaxRecentFiles, 9);
    // The same language again is no change.
    out.writes.clear();
    // The offset is already 0 from the first store, so languageChanged must not be called a second
    // time. The page compares with the language in force, not with the one at the start of the
    // program.
    EXPECT_EQ(StoreGeneralSettings(f, out, effects).result, 0);
    EXPECT_EQ(languageChanges, 1);
}

// ---------------------------------------------------------------------------------------
// Refusals: each says why, names the field, and writes and sets nothing

TEST_F(OptionPagesTest, RefusedValuesSayWhyAndWriteNothing) {
    // A case holds a store that is still to be run. It is called only after the loop has reset the
    // model, so fields taken from the model are those of a fresh state and not of the case before.
    struct Case {
        const char* what;
        std::function<PageStore(SettingsWriter&)> store;
        int32_t messageId;  // the reason's string id (0: checked by the title alone)
        int32_t focus;
    };
    // The four helpers work alike: they fill a page with values it accepts, let the case spoil one
    // of them, and store. The refusal can then only come from the value that was changed.
    const auto calc = [](auto change) {
        return [change](SettingsWriter& w) {
            CalcFields f = CalcFieldsOfModel();
            change(f);
            return StoreCalcSettings(f, w);
        };
    };
    const auto defaults = [](auto change) {
        return [change](SettingsWriter& w) {
            DefaultsFields f{"", "0", "1", "", "100", "0.1"};
            change(f);
            return StoreDefaultSettings(f, w);
        };
    };
    const auto map = [](auto change) {
        return [change](SettingsWriter& w) {
            MapFields f;
            f.codes = {3, 1, 6, 4};
            f.fontName = "Sans";
            f.fontSize = "8";
            f.aspect = "1";
            change(f);
            return StoreMapSettings(f, w);
        };
    };
    const auto widths = [](auto change) {
        return [change](SettingsWriter& w) {
            // Variable widths are switched on and the table starts from the initial one, so the
            // entry changed by the case is the only one that can be refused.
            SymbolFields f;
            f.dynamicWidth = true;
            LineWidthFields lw = InitialLineWidthFields();
            change(lw);
            return StoreSymbolSettings(f, lw, w);
        };
    };
    // The page length has three reasons: 2267 for too few lines (-3, 0 and 10), 2268 for too many
    // (256 and 40000) and 2269 for text. Focus numbers in the width table are a base plus the row,
    // so an empty fifth width points at kLineWidthFocusWidth0 + 4.
    const std::vector<Case> cases{
        {"mass 0", calc([](CalcFields& f) { f.mass = "0"; }), 2858, kCalcFocusMass},
        {"mass text", calc([](CalcFields& f) { f.mass = "abc"; }), 2858, kCalcFocusMass},
        {"viscosity empty", calc([](CalcFields& f) { f.viscosity = ""; }), 2859, kCalcFocusViscosity},
        {"viscosity negative", calc([](CalcFields& f) { f.viscosity = "-1 e-06"; }), 2859,
         kCalcFocusViscosity},
        {"threshold text", calc([](CalcFields& f) { f.threshold = "x"; }), 2860, kCalcFocusThreshold},
        {"page too long", calc([](CalcFields& f) { f.pageSize = "40000"; }), 2268, kCalcFocusPageSize},
        {"page of 0 lines", calc([](CalcFields& f) { f.pageSize = "0"; }), 2267, kCalcFocusPageSize},
        {"page of -3 lines", calc([](CalcFields& f) { f.pageSize = "-3"; }), 2267, kCalcFocusPageSize},
        {"categories 6", defaults([](DefaultsFields& f) { f.numCons = "6"; }), 2862, kDefaultsFocusNumCons},
        {"categories text", defaults([](DefaultsFields& f) { f.numCons = "two"; }), 2862,
         kDefaultsFocusNumCons},
        {"diameter 0", defaults([](DefaultsFields& f) { f.diameter = "0"; }), 2863, kDefaultsFocusDiameter},
        {"roughness empty", defaults([](DefaultsFields& f) { f.roughness = ""; }), 2864,
         kDefaultsFocusRoughness},
        {"elevation text", defaults([](DefaultsFields& f) { f.elevation = "high"; }), 2865,
         kDefaultsFocusElevation},
        {"aspect 11", map([](MapFields& f) { f.aspect = "11"; }), 1380, kMapFocusAspect},
        {"aspect 0", map([](MapFields& f) { f.aspect = "0"; }), 1381, kMapFocusAspect},
        {"no quantity chosen", map([](MapFields& f) { f.codes[2] = -1; }), 2868, kMapFocusLists},
        {"nodes and pipes follow each other", map([](MapFields& f) {
             f.codes = {3, 8, 6, 14};
         }),
         2869, kMapFocusLists},
        {"font size 0", map([](MapFields& f) { f.fontSize = "0"; }), 2857, kMapFocusFontSize},
        {"width empty", widths([](LineWidthFields& f) { f.widths[4] = ""; }), 2866,
         kLineWidthFocusWidth0 + 4},
        {"limit beyond 16 bits", widths([](LineWidthFields& f) { f.limits[9] = "40000"; }), 2866,
         kLineWidthFocusLimit0 + 9},
        {"interval text", widths([](LineWidthFields& f) { f.interval = "-"; }), 2867,
         kLineWidthFocusInterval},
        // Each value checked as the Single it is kept in: 1E-46 is 0 there, 39 nines no Single.
        {"mass 1E-46", calc([](CalcFields& f) { f.mass = "1E-46"; }), 2858, kCalcFocusMass},
        {"mass of 39 nines", calc([](CalcFields& f) { f.mass = std::string(39, '9'); }), 2858,
         kCalcFocusMass},
        {"viscosity 1E-46", calc([](CalcFields& f) { f.viscosity = "1 e-46"; }), 2859, kCalcFocusViscosity},
        {"threshold grouped", calc([](CalcFields& f) { f.threshold = "1,234.5"; }), 2860,
         kCalcFocusThreshold},
        {"page length text", calc([](CalcFields& f) { f.pageSize = "many"; }), 2269, kCalcFocusPageSize},
        // What the calculation dialog and the files take, no more.
        {"page longer than the dialog takes", calc([](CalcFields& f) { f.pageSize = "256"; }), 2268,
         kCalcFocusPageSize},
        {"page of 10 lines", calc([](CalcFields& f) { f.pageSize = "10"; }), 2267, kCalcFocusPageSize},
        {"threshold 1E30", calc([](CalcFields& f) { f.threshold = "1E30"; }), 2860, kCalcFocusThreshold},
        {"diameter 1E30", defaults([](DefaultsFields& f) { f.diameter = "1E30"; }), 2863,
         kDefaultsFocusDiameter},
        {"roughness 1E-46", defaults([](DefaultsFields& f) { f.roughness = "1E-46"; }), 2864,
         kDefaultsFocusRoughness},
        {"elevation 1E30", defaults([](DefaultsFields& f) { f.elevation = "1E30"; }), 2865,
         kDefaultsFocusElevation},
        {"diameter of 39 nines", defaults([](DefaultsFields& f) { f.diameter = std::string(39, '9'); }), 2863,
         kDefaultsFocusDiameter},
        {"aspect text", map([](MapFields& f) { f.aspect = "wide"; }), 1380, kMapFocusAspect},
    };
    for (const Case& c : cases) {
        // The reset comes before the values are remembered, and both before the store. What is
        // compared at the end is therefore the state this one case started from.
        ResetModelState();
        ResetAppObject();
        EnsureMapTables();
        const float density = Density;
        const int32_t scheme = MapColorScheme;
        const int32_t nodeSize = NodeSymbolSize;
        ui.messages.clear();
        RecordingWriter w;
        const PageStore r = c.store(w);
        EXPECT_NE(r.result, 0) << c.what;
        EXPECT_EQ(r.focus, c.focus) << c.what;
        EXPECT_TRUE(w.writes.empty()) << c.what;
        ASSERT_EQ(ui.messages.size(), 1u) << c.what;
        // The reason may hold a placeholder that the page fills in. Only the part before %1 is
        // looked for; without a placeholder find gives npos and substr takes the whole text.
        const std::string reason = Str(c.messageId);
        EXPECT_NE(ui.messages[0].prompt.find(reason.substr(0, reason.find("%1"))), std::string::npos)
            << c.what << ": " << ui.messages[0].prompt;
        // One sample value each from the calculation, map and symbol pages stands for the model
        // being left alone. A page that assigned its fields one by one while checking them could
        // fail here.
        EXPECT_EQ(Density, density) << c.what;
        EXPECT_EQ(MapColorScheme, scheme) << c.what;
        EXPECT_EQ(NodeSymbolSize, nodeSize) << c.what;
    }
}

// A page's store that fails says, under the page's title, which settings file was not
// written and why; the settings file's own failure (a folder in its place) is told the same
// way once the pages have stored, with the system's reason.
TEST_F(OptionPagesTest, AStoreThatFailsNamesTheSettingsFileAndWhy) {
    // Throws at the first write, so the pages get past their checks and fail while storing. The
    // exception must not leave the page: it has to end as one message with the thrown text in it.
    class FailingWriter : public SettingsWriter {
    public:
        void Write(const std::string&, const std::string&, const std::string&) override {
            throw std::runtime_error("the disk went away");
        }
    } failing;
    const std::string file = ConfigFilePath();
    const std::string told = StrFilled(2678, {file, "the disk went away"});
    // Values every page takes, so that each comes to store.
    EnginePageSize = 55;
    clsSettings& settings = AppObject().Settings();
    settings.DefDiameter = 100;
    settings.DefRoughness = 0.5f;
    struct Case {
        const char* title;
        std::function<PageStore()> store;
    };
    // The fields come from the model, so every page is given values it would show itself. The
    // general page gets empty effects, as no language change is asked for.
    const std::vector<Case> cases = {
        {"Error saving common settings",
         [&] { return StoreGeneralSettings(GeneralFieldsOfModel(), failing, {}); }},
        {"Error saving map settings", [&] { return StoreMapSettings(MapFieldsOfModel(), failing); }},
        {"Error saving calculations settings",
         [&] { return StoreCalcSettings(CalcFieldsOfModel(), failing); }},
        {"Error saving symbol setting",
         [&] { return StoreSymbolSettings(SymbolFieldsOfModel(), LineWidthFieldsOfModel(), failing); }},
        {"Error saving default settings",
         [&] { return StoreDefaultSettings(DefaultsFieldsOfModel(), failing); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Each page must produce exactly one message, so those of the page before are cleared. The
        // result of the store is not looked at; the message's text and title are what count.
        ui.Clear();
        c.store();
        ASSERT_EQ(ui.messages.size(), 1u) << ui.AllPrompts();
        EXPECT_EQ(ui.messages[0].prompt, told);
        EXPECT_EQ(ui.messages[0].title, c.title);
    }

    // A folder at the file's path makes opening it for writing fail with EISDIR, also for a user
    // whom file permissions would not stop. The file is removed first because a folder cannot be
    // created over it.
    std::filesystem::remove(file);
    std::filesystem::create_directories(file);
    ConfigFileWriter config;
    config.Write("General Settings", "Editor", "notepad");
    config.Write("General Settings", "MaxMenu", "4");
    // ConfigFileWriter does not throw as the failing writer above does: it counts its failures and
    // keeps the reason, so the second write is still tried and the count reaches 2.
    EXPECT_EQ(config.Failures(), 2);
    EXPECT_EQ(config.FailureText(), StrFilled(2855, {file, WriteFailureReason(EISDIR)}));
    // The folder is empty, so a plain remove is enough, and the next write can create the file.
    // The failures are cleared as well, so that the zero below speaks for the new write alone.
    std::filesystem::remove(file);
    config.ClearFailures();
    config.Write("General Settings", "MaxMenu", "4");
    EXPECT_EQ(config.Failures(), 0);
    EXPECT_EQ(config.FailureText(), "");
}

TEST_F(OptionPagesTest, MissingEditorProgramIsRefusedBeforeAnythingChanges) {
    GeneralFields f = GeneralFieldsOfModel();
    f.editor = "/no/such/editor";
    // The language would change from offset 3000 to 0 if the page came that far. The unchanged
    // offset and the zero calls below show that the editor is checked before the language is
    // switched.
    f.languageIndex = 0;
    int renewed = 0;
    GeneralEffects effects;
    effects.languageChanged = [&] { ++renewed; };
    const PageStore r = StoreGeneralSettings(f, out, effects);
    EXPECT_EQ(r.result, kEditorRefusedNumber);
    EXPECT_EQ(r.focus, kGeneralFocusEditor);
    EXPECT_TRUE(out.writes.empty());
    EXPECT_EQ(LanguageOffset, 3000);
    EXPECT_EQ(renewed, 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].prompt.find(Str(2856)), std::string::npos);
}

// The viscosity's refusal says what is wrong and what the box holds, without a line that
// contradicts the range it gives.
TEST_F(OptionPagesTest, TheViscositysRefusalGivesItsRangeOnce) {
    CalcFields f = CalcFieldsOfModel();
    // 5 e-02 is 0.05, a well-formed number above the limit of 0.01. The whole prompt is compared,
    // line breaks included, so an added line would be noticed.
    f.viscosity = "5 e-02";
    EXPECT_EQ(StoreCalcSettings(f, out).focus, kCalcFocusViscosity);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].prompt,
              "This value or name is not allowed\r\n"
              "Viscosity: Type a number above 0, up to 0.01.\r\n"
              "The viscosity is the kinematic viscosity of the water in m2/s (water's is about 1.31 e-06).");
}

// A page checked alone (the dialog checks every page before it stores any) sets and writes
// nothing, though its values would change every setting it holds.
TEST_F(OptionPagesTest, APageCheckedAloneSetsAndWritesNothing) {
    // The snapshot is one text with values from several pages, so a single comparison tells
    // whether any of them moved. A value that is not streamed here is not guarded.
    auto settings = [] {
        std::ostringstream s;
        s << Density << " " << Viscosity << " " << DefaultPressureThreshold << " " << EnginePageSize << " "
          << MapFontSize << " " << MapAspectRatio << " " << NodeOutputParam << " " << DlwInterval << " "
          << NodeSymbolSize << " " << DynamicLineWidth << " " << AppObject().Settings().DefDiameter << " "
          << MaxRecentFiles << " " << AppObject().Settings().CheckInput;
        // Empty is asked first, because the upper bound is only wanted once the table has been
        // dimensioned.
        for (int32_t i = 0; !NodeParamDecimals.Empty() && i <= NodeParamDecimals.UBound(); ++i)
            s << " " << NodeParamDecimals(i);
        return s.str();
    };
    const std::string before = settings();
    // Each page gets values it accepts. A refusal would also leave the settings alone and would
    // hide a page that stores in spite of the check.
    CalcFields calc = CalcFieldsOfModel();
    calc.mass = "2";
    calc.viscosity = "2 e-06";
    calc.threshold = "33";
    calc.pageSize = "70";
    GeneralFields general = GeneralFieldsOfModel();
    general.recentCount = 3;
    general.checkInput = !general.checkInput;
    MapFields map;
    map.codes = {3, 2, 6, 5};
    map.fontSize = "13";
    map.aspect = "2";
    SymbolFields symbols;
    symbols.nodes = 7;
    symbols.dynamicWidth = true;
    LineWidthFields widths = InitialLineWidthFields();
    widths.interval = "77";
    const std::vector<std::string> decimals(6, "5");
    RecordingWriter w;
    // The last argument, true, asks for the check only. Result 0 then means that the page would
    // accept its values, not that they have been stored.
    EXPECT_EQ(StoreCalcSettings(calc, w, true).result, 0);
    EXPECT_EQ(StoreGeneralSettings(general, w, {}, true).result, 0);
    EXPECT_EQ(StoreMapSettings(map, w, true).result, 0);
    EXPECT_EQ(StoreSymbolSettings(symbols, widths, w, true).result, 0);
    EXPECT_EQ(StoreLineWidthSettings(widths, w, true).result, 0);
    EXPECT_EQ(StoreDefaultSettings({"N", "7", "2", "P", "125", "0.5"}, w, true).result, 0);
    EXPECT_EQ(StorePrecisionSettings(decimals, decimals, w, true).result, 0);
    EXPECT_TRUE(w.writes.empty());
    EXPECT_EQ(settings(), before);
    EXPECT_TRUE(ui.messages.empty());
    // The same values stored change them.
    EXPECT_EQ(StoreCalcSettings(calc, w).result, 0);
    EXPECT_NE(settings(), before);
}

// ---------------------------------------------------------------------------------------
// The order of the pages and a refusal among them

TEST_F(OptionPagesTest, ARefusalStopsTheLaterPagesAndTheProjectSettings) {
    for (int32_t status : {0, 1}) {
        // The loop runs one step past the last page. At that value no index matches, so no page
        // refuses, and the same body covers the case in which everything is stored.
        for (std::size_t refusing = 0; refusing <= kOptionStoreOrder.size(); ++refusing) {
            AppObject().Status = status;
            std::vector<std::string> asked;
            std::vector<OptionPageCall> pages;
            for (std::size_t i = 0; i < kOptionStoreOrder.size(); ++i) {
                const std::string key = kOptionStoreOrder[i];
                // A page call is its key, its store and its check, in that order. Both lambdas
                // only note that they were asked; key and the indexes are captured by value
                // because the calls run after this loop has ended.
                pages.push_back({key,
                                 [&asked, key] {
                                     asked.push_back("store " + key);
                                     return 0;
                                 },
                                 [&asked, key, i, refusing] {
                                     asked.push_back("check " + key);
                                     // The 13 is any number but 0. The result expected below is
                                     // the refusing page's own refusalNumber, so the check's value
                                     // must not be passed on.
                                     return i == refusing ? 13 : 0;
                                 }});
            }
            int projectSaved = 0, mapTold = 0;
            // Set to the opposite of what is expected, false before a refusal and true before a
            // success, so the flag is only right afterwards if ApplyOptionPagesInOrder sets it
            // itself.
            DialogCancelled = refusing < kOptionStoreOrder.size() ? false : true;
            const int32_t result = ApplyOptionPagesInOrder(
                pages, [&] { ++projectSaved; }, [&] { ++mapTold; });
            // Every page is checked before any is stored; a refusal stores none.
            std::vector<std::string> expected;
            // With refusing at 1 the list is the checks of pages 0 and 1 and nothing more. With no
            // refusal it is all the checks, followed by all the stores in the same order.
            for (std::size_t i = 0; i < kOptionStoreOrder.size() && i <= refusing; ++i)
                expected.push_back(std::string("check ") + kOptionStoreOrder[i]);
            if (refusing == kOptionStoreOrder.size())
                for (const char* key : kOptionStoreOrder) expected.push_back(std::string("store ") + key);
            EXPECT_EQ(asked, expected);
            if (refusing < kOptionStoreOrder.size()) {
                EXPECT_EQ(result, OptionPageByKey(kOptionStoreOrder[refusing])->refusalNumber);
                EXPECT_TRUE(DialogCancelled);
                EXPECT_EQ(projectSaved, 0);
                EXPECT_EQ(mapTold, 0);
            } else {
                EXPECT_EQ(result, 0);
                EXPECT_FALSE(DialogCancelled);
                EXPECT_EQ(projectSaved, 1);
                // The map is told only with status 1, while the project settings are saved with
                // either status. That is why the whole loop runs for both.
                EXPECT_EQ(mapTold, status == 0 ? 0 : 1);
            }
        }
    }
    // Calc first, Map before Symbols.
    EXPECT_STREQ(kOptionStoreOrder[0], "Calc");
    EXPECT_EQ(OptionPageByKey("General")->refusalNumber, 1);
    EXPECT_EQ(OptionPageByKey("Calc")->refusalNumber, 6);
}

TEST_F(OptionPagesTest, AFailureWhileTheMapTakesTheOptionsKeepsTheDialogOpen) {
    // Status 1 is needed for the map to be told at all; with 0 the callback that throws would not
    // be reached and the test would not try what it is meant to.
    AppObject().Status = 1;
    std::vector<OptionPageCall> pages{{"Calc", [] { return 0; }, nullptr}};
    const int32_t result =
        ApplyOptionPagesInOrder(pages, nullptr, [] { throw std::runtime_error("map failed"); });
    // The failure comes after the pages have stored, so nothing here takes those stores back. The
    // exception is turned into a result other than 0 and DialogCancelled, which the caller can act
    // on.
    EXPECT_NE(result, 0);
    EXPECT_TRUE(DialogCancelled);
}

// ---------------------------------------------------------------------------------------
// Written to pelmo.cfg and read back by the settings readers

TEST_F(OptionPagesTest, WhatThePagesWriteReadsBackThroughTheSettingsReaders) {
    for (const auto& symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional regional(symbols);
        const std::string d = symbols.decimal;
        // The real writer is used here, in place of the recording one. Both rounds write to the
        // same file, and the second overwrites the keys of the first with the same values.
        ConfigFileWriter file;
        CalcFields calc = CalcFieldsOfModel();
        calc.pageSize = "70";
        calc.statusInfo = 0;
        calc.saveSummary = true;
        ASSERT_EQ(StoreCalcSettings(calc, file).result, 0);
        ASSERT_EQ(StoreDefaultSettings({"N", "1" + d + "5", "2", "P", "125" + d + "5", "0" + d + "05"}, file)
                      .result,
                  0);
        MapFields map;
        map.codes = {3, 5, 7, 8};
        map.fontName = "Sans";
        map.fontSize = "10" + d + "5";
        map.aspect = "1";
        ASSERT_EQ(StoreMapSettings(map, file).result, 0);
        SymbolFields sym;
        sym.nodes = 5;
        sym.links = 3;
        sym.symbols = 2;
        sym.dynamicWidth = true;
        sym.virtualPipes = true;
        LineWidthFields lw = InitialLineWidthFields();
        lw.interval = "12" + d + "5";
        lw.minimum = "100";
        ASSERT_TRUE(GenerateDiameterLimits(lw));
        // Set after the limits are generated, in the last of the eleven width rows. That row has
        // no diameter limit of its own, so a reader that stopped at 9 would miss it.
        lw.widths[10] = "9";
        ASSERT_EQ(StoreSymbolSettings(sym, lw, file).result, 0);
        ASSERT_EQ(StorePrecisionSettings({"1", "1", "1", "1", "1", "4"},
                                         {"0", "0", "0", "0", "0", "0", "0", "5"}, file)
                      .result,
                  0);
        EXPECT_EQ(file.Failures(), 0);

        // The stores have also set the model, so it is reset before reading. Otherwise the checks
        // below would pass on values left in memory, even if nothing had reached the file.
        ResetModelState();
        ResetAppObject();
        EnsureMapTables();
        LoadConfigDefaults();
        // The map settings have a reader of their own. It runs after the reset and
        // EnsureMapTables, so that the tables it fills are there, and still under this round's
        // regional symbols.
        ReadMapSettings();
        const clsSettings& s = AppObject().Settings();
        EXPECT_EQ(EnginePageSize, 70) << d;
        EXPECT_EQ(s.StatusInfo, 0);
        EXPECT_TRUE(s.SaveSummary);
        EXPECT_EQ(s.PrefixNode, "N");
        EXPECT_FLOAT_EQ(s.DefElevation, 1.5f) << d;
        EXPECT_EQ(s.DefNumCons, 2);
        EXPECT_FLOAT_EQ(DefaultDiameter, 125.5f) << d;
        EXPECT_FLOAT_EQ(DefaultRoughness, 0.05f) << d;
        EXPECT_EQ(MapFontName, "Sans");
        EXPECT_FLOAT_EQ(MapFontSize, 10.5f) << d;
        EXPECT_EQ(NodeOutputParam, 5);
        EXPECT_EQ(LinkOutputParam, 8);
        EXPECT_EQ(NodeSymbolSize, 5);
        EXPECT_EQ(LinkLineWidth, 3);
        EXPECT_EQ(LinkSymbolSize, 2);
        EXPECT_TRUE(DynamicLineWidth);
        EXPECT_TRUE(ShowAuxiliaryElements);
        EXPECT_FLOAT_EQ(DlwInterval, 12.5f) << d;
        EXPECT_FLOAT_EQ(DlwMinimumValue, 100.0f);
        EXPECT_EQ(LineWidthClasses(10).LineWidth, 9);
        // Read back as the whole number that was written: 112.5 was rounded to 112 when the limits
        // were generated.
        EXPECT_EQ(LineWidthClasses(1).DiameterLimit, 112);
        EXPECT_EQ(NodeParamDecimals(5), 4);
        EXPECT_EQ(LinkParamDecimals(7), 5);
        // What the page shows again is what was typed.
        EXPECT_EQ(LineWidthFieldsOfModel().interval, "12" + d + "5");
        EXPECT_EQ(CalcFieldsOfModel().pageSize, "70");
    }
}

TEST_F(OptionPagesTest, ADiameterGeneratorNeedsBothNumbers) {
    LineWidthFields f = InitialLineWidthFields();
    f.interval = "25";
    f.minimum = "100";
    ASSERT_TRUE(GenerateDiameterLimits(f));
    // Limit i is the minimum plus i intervals, from 100 for row 0 to 325 for row 9. The minimum
    // itself is the first limit, not the one below it.
    for (int i = 0; i <= 9; ++i) EXPECT_EQ(f.limits[std::size_t(i)], std::to_string(100 + 25 * i));
    EXPECT_EQ(f.widths, InitialLineWidthFields().widths);
    const LineWidthFields before = f;
    f.interval = "";
    // With a number missing the generator returns false and leaves the earlier limits standing, so
    // a half-filled page does not lose its table.
    EXPECT_FALSE(GenerateDiameterLimits(f));
    EXPECT_EQ(f.limits, before.limits);
    // While variable width is off the page shows the initial table, not the stored one.
    DynamicLineWidth = false;
    // The 999 is put in the stored table only to be told apart from the initial limit 150. Seeing
    // 150 proves that the fields were not taken from the stored class.
    LineWidthClasses(3).DiameterLimit = 999;
    EXPECT_EQ(LineWidthFieldsOfModel().limits[3], "150");
}

}  // namespace
}  // namespace pelmo
