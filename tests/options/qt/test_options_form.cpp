// Tools > Options reached from the menu on the sample project: pages filled through their
// controls, OK, Apply and Cancel, what pelmo.cfg holds afterwards and what the map shows.
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTreeWidget>
#include <cmath>

#include "calc/results_engine_util.h"
#include "calc/results_times.h"
#include "editors/qt/editor_window_test.h"
#include "graphs/qt/graph_form.h"
#include "graphs/qt/graph_windows.h"
#include "map/map_logic.h"
#include "map/map_state.h"
#include "map/qt/map_form.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/local_cfg.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "options/qt/options_form.h"
#include "platform/qt/combo_control.h"
#include "platform/qt/printer_port.h"
#include "platform/qt/text_paste.h"
#include "resources/string_table.h"
#include "shell/project_commands.h"
#include "shell/qt/form_windows.h"
#include "tables/qt/report_form.h"
#include "tables/qt/table_form.h"

namespace pelmo::test {
namespace {

class OptionsFormTest : public EditorWindowTest {
protected:
    void SetUp() override {
        EditorWindowTest::SetUp();
        std::filesystem::remove(ConfigPath());
        CopySample("options");
        StartWorkbench();
        ASSERT_TRUE(main_);
    }
    void TearDown() override {
        LanguageOffset = 3000;
        EditorWindowTest::TearDown();
    }
    static std::filesystem::path ConfigPath() {
        return std::filesystem::path(GetLocalAppDir()) / "pelmo.cfg";
    }
    static std::string Config() {
        return std::filesystem::exists(ConfigPath()) ? ReadFileBytes(ConfigPath()) : std::string();
    }
    void Options(std::function<void(frmOptions&)> work) {
        OpenFromMenu<frmOptions>({"mnuTools"}, "mnuToolsOptions", std::move(work));
    }
    static void Press(QPushButton* b) {
        b->click();
        QCoreApplication::processEvents();
    }
    static void Type(QLineEdit* box, const std::string& text) {
        box->setFocus();
        TypeOverText(box, text);
    }
    static std::string Text(QLineEdit* box) { return FromQ(box->text()); }
    static void Choose(frmOptions& form, const char* key) {
        QTreeWidget* tree = form.TreeView1;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->data(0, Qt::UserRole).toString() == key)
                emit tree->itemClicked(tree->topLevelItem(i), 0);
    }
};

TEST_F(OptionsFormTest, OkStoresEveryPageAndTheMapTakesTheNewLook) {
    ScopedRegional regional(CommaSymbols());
    MapForm* map = TheMapForm();
    ASSERT_TRUE(map);
    const int drawsBefore = map->DrawCount;
    Options([&](frmOptions& form) {
        // It opens on the General page.
        EXPECT_EQ(FromQ(form.TreeView1->currentItem()->text(0)), Str(990));
        EXPECT_EQ(form.pages->currentWidget(), form.Common);
        ASSERT_EQ(form.TreeView1->topLevelItemCount(), 6);
        EXPECT_EQ(FromQ(form.TreeView1->topLevelItem(3)->text(0)), Str(2020));
        Choose(form, "Map");
        EXPECT_EQ(form.pages->currentWidget(), form.Map);
        Type(form.Map->AspRat, "1.5");  // "." groups digits here: kept as typed, read as 1,5
        EXPECT_EQ(Text(form.Map->AspRat), "1.5");
        form.Map->MapColor[1]->click();
        form.Map->lists[1]->setCurrentIndex(StartupItemIndex(kListNodeOutput, 5));
        Choose(form, "Symbols");
        form.Symbols->sldSizeNodes->setValue(5);
        form.Symbols->chkShowVirtualPipes->click();
        Choose(form, "Defaults");
        Type(form.Defaults->txtDefaultDiameter, "125,5");
        Type(form.Defaults->txtDefaultNumCons, "2");
        Choose(form, "Calc");
        Type(form.Calc->txtPageSize, "70");
        Choose(form, "Precision");
        Type(form.Precision->txtLinkParam[7], "4");
        Press(form.cmdOK);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), QDialog::Accepted);
    });
    const std::string cfg = Config();
    for (const char* line :
         {"PageSize=70", "NodeOutputPar=5", "NodeSize=5", "BackColor=1", "Show Virtual Pipes=True",
          "Default_Diameter=125.5", "Default_NumConsumption=2", "[LinkValuePrecision]", "Param7=4"})
        EXPECT_NE(cfg.find(line), std::string::npos) << line << "\n" << cfg;
    // Calculation settings come first in the file, the value notation last.
    EXPECT_LT(cfg.find("[Calculation settings]"), cfg.find("[Map settings]"));
    EXPECT_DOUBLE_EQ(MapAspectRatio, 1.5);
    EXPECT_EQ(MapColorScheme, 1);
    EXPECT_EQ(NodeSymbolSize, 5);
    EXPECT_FLOAT_EQ(DefaultDiameter, 125.5f);
    EXPECT_GT(map->DrawCount, drawsBefore);
    // The project's own settings file holds the aspect ratio.
    bool found = false;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
        if (e.path().extension() == ".ini" && ReadFileBytes(e.path()).find("1.5") != std::string::npos)
            found = true;
    EXPECT_TRUE(found);
}

TEST_F(OptionsFormTest, ARefusedPageSaysWhyKeepsWhatWasTypedAndNoPageIsStored) {
    struct Case {
        const char* page;
        std::function<QLineEdit*(frmOptions&)> box;
        const char* typed;
        int32_t messageId;
    } cases[] = {
        {"Defaults", [](frmOptions& f) { return f.Defaults->txtDefaultDiameter; }, "0", 2863},
        {"Map", [](frmOptions& f) { return f.Map->AspRat; }, "12", 1380},
        {"Calc", [](frmOptions& f) { return f.Calc->txtMass; }, "0", 2858},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(ConfigPath());
        ControlsLoaded = true;
        Options([&](frmOptions& form) {
            Choose(form, c.page);
            Type(c.box(form), c.typed);
            Choose(form, "General");  // the refusing page is not on view
            std::vector<std::string> messages;
            PushMessageAnswer(messages);
            Press(form.cmdOK);
            ASSERT_EQ(messages.size(), 1u) << c.page;
            EXPECT_NE(messages[0].find(Str(c.messageId)), std::string::npos) << messages[0];
            EXPECT_TRUE(form.isVisible()) << c.page;
            EXPECT_EQ(form.pages->currentWidget(),
                      form.findChild<QWidget*>(c.page == std::string("Calc")  ? "ucOptCalc"
                                               : c.page == std::string("Map") ? "ucOptMap"
                                                                              : "ucOptDefaults"));
            EXPECT_EQ(Text(c.box(form)), c.typed) << c.page;
            EXPECT_EQ(form.focusWidget(), c.box(form)) << c.page;
            EXPECT_TRUE(DialogCancelled);
            // Every page is checked before any is stored: the pages stored before the
            // refusing one wrote nothing either.
            const std::string cfg = Config();
            EXPECT_EQ(cfg.find("PageSize="), std::string::npos) << c.page << "\n" << cfg;
            EXPECT_EQ(cfg.find("NodeSize="), std::string::npos) << c.page;
            EXPECT_EQ(cfg.find("Default_Diameter="), std::string::npos) << c.page;
            EXPECT_EQ(cfg.find("LinkValuePrecision"), std::string::npos) << c.page;
            Press(form.cmdCancel);
        });
    }
}

TEST_F(OptionsFormTest, LanguageSwitchRenewsTheTreeTheMenusAndThePdfDialogAtOnce) {
    const std::string englishCaption = FromQ(main_->Item("mnuToolsOptions")->text());
    Options([&](frmOptions& form) {
        form.Common->cboLanguage->setCurrentRow(0);
        Press(form.cmdApply);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(LanguageOffset, 0);
        EXPECT_EQ(FromQ(form.TreeView1->topLevelItem(0)->text(0)), "Algemeen");
        EXPECT_EQ(FromQ(form.TreeView1->topLevelItem(5)->text(0)), "Berekening");
        // The page on view stays on view; the dialog's own caption changes next time.
        EXPECT_EQ(form.pages->currentWidget(), form.Common);
        EXPECT_EQ(FromQ(form.windowTitle()), "Options");
        EXPECT_EQ(FromQ(form.Calc->findChild<QGroupBox*>("fraCalcReport")->title()), "Rapport");
        EXPECT_EQ(FromQ(main_->Item("mnuToolsOptions")->text()), Str(1094));
        EXPECT_NE(FromQ(main_->Item("mnuToolsOptions")->text()), englishCaption);
        EXPECT_EQ(PrinterPort::PdfDialogTitle(), Str(2970));
        // Cancel after Apply keeps what Apply stored.
        Press(form.cmdCancel);
    });
    EXPECT_EQ(LanguageOffset, 0);
    EXPECT_NE(Config().find("Language=0"), std::string::npos);
    Options([&](frmOptions& form) {
        EXPECT_EQ(FromQ(form.windowTitle()), "Opties");
        form.Common->cboLanguage->setCurrentRow(1);
        Press(form.cmdOK);
    });
    EXPECT_EQ(LanguageOffset, 3000);
    EXPECT_EQ(FromQ(main_->Item("mnuToolsOptions")->text()), englishCaption);
}

TEST_F(OptionsFormTest, MapFontSizeBoxShowsTheSizeTheMapFontHasWhenLeft) {
    ScopedRegional regional(CommaSymbols());
    MapForm* map = TheMapForm();
    ASSERT_TRUE(map);
    // The screen font draws in whole pixels: 10 points are 13 pixels at 96 dots an inch,
    // which are 9.75 points.
    const double dpi = map->Imap.logicalDpiY();
    auto drawn = [dpi](double points) {
        return RegionalNumberText(std::round(points * dpi / 72) * 72 / dpi, 7);
    };
    MapFontSize = 10;
    Options([&](frmOptions& form) {
        Choose(form, "Map");
        QLineEdit* size = form.Map->txtFontSize;
        EXPECT_EQ(Text(size), drawn(10));
        form.activateWindow();
        QCoreApplication::processEvents();
        struct Case {
            const char* typed;
            std::string shown;  // once the box is left
        } cases[] = {{"7,1", drawn(7.1)}, {"0", "0"}, {",", ","}, {"12", drawn(12)}, {"10.3", drawn(10.3)}};
        for (const Case& c : cases) {
            Type(size, c.typed);
            QCoreApplication::processEvents();
            form.Map->AspRat->setFocus();
            QCoreApplication::processEvents();
            EXPECT_EQ(Text(size), c.shown) << c.typed;
        }
        Press(form.cmdOK);
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_FLOAT_EQ(MapFontSize, float(std::round(10.3 * dpi / 72) * 72 / dpi));
    EXPECT_NE(Config().find("FontSize= 10.5"), std::string::npos) << Config();
}

TEST_F(OptionsFormTest, ValueNotationBoxAndLineWidthTableThroughTheirControls) {
    Options([&](frmOptions& form) {
        Choose(form, "Precision");
        QLineEdit* box = form.Precision->txtNodeParam[0];
        Type(box, "7");
        std::vector<std::string> messages;
        PushMessageAnswer(messages);
        emit box->editingFinished();
        // Told naming its quantity, in the program's language; the box keeps what was typed.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], FromQ(BoxCaptionOf(box)) + ": a number of decimals from 0 to 6.");
        EXPECT_FALSE(BoxCaptionOf(box).isEmpty());
        EXPECT_EQ(Text(box), "7");
        Type(box, "2");
        form.Precision->vscNodeParam[1]->setValue(6);
        EXPECT_EQ(Text(form.Precision->txtNodeParam[1]), "6");

        Choose(form, "Symbols");
        form.Symbols->chkLineWidth->click();
        EXPECT_TRUE(form.Symbols->cmdShowDynWidth->isVisibleTo(form.Symbols));
        EXPECT_FALSE(form.Symbols->sldSizeLinks->isEnabled());
        Press(form.Symbols->cmdShowDynWidth);
        ucOptVarLineWidth* table = form.Symbols->VarLineWidth;
        EXPECT_TRUE(table->isVisible());
        Type(table->txtInterval, "25");
        Type(table->txtMinValue, "100");
        Press(table->cmdApplyLineWidth);
        EXPECT_EQ(Text(table->txtDiameter[9]), "325");
        // A box without a number: the generator says so and changes nothing.
        table->txtInterval->clear();
        PushMessageAnswer(messages);
        Press(table->cmdApplyLineWidth);
        EXPECT_EQ(messages.size(), 2u);
        EXPECT_EQ(Text(table->txtDiameter[9]), "325");
        Type(table->txtInterval, "25");
        // Leaving the page hides the table again.
        Choose(form, "Map");
        Choose(form, "Symbols");
        EXPECT_FALSE(table->isVisible());
        Press(form.cmdOK);
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_EQ(NodeParamDecimals(0), 2);
    EXPECT_EQ(NodeParamDecimals(1), 6);
    EXPECT_TRUE(DynamicLineWidth);
    EXPECT_EQ(LineWidthClasses(9).DiameterLimit, 325);
    const std::string cfg = Config();
    EXPECT_NE(cfg.find("DLWArrayDiameter9=325"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("Dynamic Linewidth=1"), std::string::npos);
}

// Ctrl+V into a box: the clipboard's text over the box's whole text.
void PasteInto(QLineEdit* box, const std::string& text) {
    QGuiApplication::clipboard()->setText(ToQ(text));
    box->setFocus();
    box->selectAll();
    SendKey(box, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
}

// A prefix of new names is checked at OK by the name rule, as the first name it gives would be
// checked: refused, it is told with that name and why, the box keeps it, focused, and nothing
// is stored; pasted, it is refused at once. A prefix the rule takes is kept.
TEST_F(OptionsFormTest, ANamePrefixIsCheckedAtOkByTheNamesItGives) {
    struct Case {
        bool node;
        const char* prefix;
        const char* told;  // nullptr: kept
    } cases[] = {
        {true, "$$", "Prefix of node names \"$$\": a new node would get a name such as \"$$001\""},
        {false, "A B", "Prefix of link names \"A B\": a new link would get a name such as \"A B001\""},
        {true, "ABCDEFGHIJKL.", "a new node would get a name such as \"ABCDEFGHIJKL.001\""},
        {false, "LINK;", "a new link would get a name such as \"LINK;001\""},
        {false, "K", nullptr},
        {true, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        std::filesystem::remove(ConfigPath());
        Options([&](frmOptions& form) {
            Choose(form, "Defaults");
            QLineEdit* box = c.node ? form.Defaults->txtPrefixNodeName : form.Defaults->txtPrefixLinkName;
            std::vector<std::string> messages;
            if (c.told) {
                PushMessageAnswer(messages);
                const std::string before = Text(box);
                PasteInto(box, c.prefix);
                ASSERT_EQ(messages.size(), 1u);
                EXPECT_NE(messages[0].find(c.told), std::string::npos) << messages[0];
                EXPECT_EQ(Text(box), before);
            }
            Type(box, c.prefix);
            Choose(form, "General");
            if (c.told) PushMessageAnswer(messages);
            Press(form.cmdOK);
            if (!c.told) {
                EXPECT_FALSE(form.isVisible());
                return;
            }
            ASSERT_EQ(messages.size(), 2u);
            EXPECT_NE(messages[1].find(c.told), std::string::npos) << messages[1];
            EXPECT_NE(messages[1].find("cannot be used"), std::string::npos) << messages[1];
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(Text(box), c.prefix);
            EXPECT_EQ(form.focusWidget(), box);
            EXPECT_EQ(Config().find("Prefix_"), std::string::npos) << Config();
            Press(form.cmdCancel);
        });
        const clsSettings& s = AppObject().Settings();
        if (!c.told) {
            EXPECT_EQ(c.node ? s.PrefixNode : s.PrefixLink, c.prefix);
        }
        EXPECT_NE(s.PrefixNode, "$$");
        EXPECT_NE(s.PrefixLink, "A B");
    }
}

// Numbers pasted in the other notation (a point under a decimal comma, a comma under a
// point) are read the one way every window reads a number: the calculation settings reach
// TOWN.STF, the new-element defaults pelmo.cfg, each as pasted, and the project opened again
// holds them; a word pasted into a number box is refused, naming the box, which keeps its text.
TEST_F(OptionsFormTest, PastedNumbersAreReadAsPastedUnderEitherSymbolAndSavedSo) {
    struct Case {
        bool comma;
        const char *mass, *viscosity, *threshold, *diameter, *roughness;  // as pasted
        float massValue, viscosityValue, thresholdValue, diameterValue, roughnessValue;
        const char *massLine, *viscosityLine, *thresholdLine, *diameterLine, *roughnessLine;
    } cases[] = {
        {true, "1.5", "1.31e-06", "2.5", "150.5", "0.25", 1.5f, 1.31e-6f, 2.5f, 150.5f, 0.25f,
         "SPECIFIC GRAVITY  1.5 ;", "VISCOSITY         1.31E-06 ;", "GLOBAL  2.5  ;",
         "Default_Diameter=150.5", "Default_Roughness=0.25"},
        {false, "1,25", "1,1e-06", "3,5", "160,5", "0,5", 1.25f, 1.1e-6f, 3.5f, 160.5f, 0.5f,
         "SPECIFIC GRAVITY  1.25 ;", "VISCOSITY         1.1E-06 ;", "GLOBAL  3.5  ;",
         "Default_Diameter=160.5", "Default_Roughness=0.5"},
    };
    for (const Case& c : cases) {
        ScopedRegionalOfOpenProject regional(c.comma ? CommaSymbols() : PointSymbols());
        SCOPED_TRACE(c.comma ? "decimal comma" : "decimal point");
        ASSERT_TRUE(ControlsLoaded);
        Options([&](frmOptions& form) {
            Choose(form, "Calc");
            std::vector<std::string> messages;
            PushMessageAnswer(messages);
            PasteInto(form.Calc->txtMass, "fluoride");
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0],
                      "Specific mass: \"fluoride\" is not a number. Type a number above 0, up to 10000.");
            EXPECT_NE(Text(form.Calc->txtMass), "fluoride");
            PasteInto(form.Calc->txtMass, c.mass);
            PasteInto(form.Calc->txtViscosity, c.viscosity);
            PasteInto(form.Calc->txtGlobalPressSet, c.threshold);
            EXPECT_EQ(Text(form.Calc->txtMass), c.mass);
            Choose(form, "Defaults");
            PasteInto(form.Defaults->txtDefaultDiameter, c.diameter);
            PasteInto(form.Defaults->txtDefaultRoughness, c.roughness);
            Press(form.cmdOK);
            EXPECT_FALSE(form.isVisible());
            EXPECT_EQ(messages.size(), 1u);
        });
        EXPECT_FLOAT_EQ(Density, c.massValue);
        EXPECT_FLOAT_EQ(Viscosity, c.viscosityValue);
        EXPECT_FLOAT_EQ(DefaultPressureThreshold, c.thresholdValue);
        EXPECT_FLOAT_EQ(DefaultDiameter, c.diameterValue);
        EXPECT_FLOAT_EQ(DefaultRoughness, c.roughnessValue);
        main_->ApplyMenuState("mnuFile");
        main_->Item("mnuFileSave")->trigger();
        const std::string stf = ReadFileBytes(dir_ / "TOWN.STF");
        for (const char* line : {c.massLine, c.viscosityLine, c.thresholdLine})
            EXPECT_NE(stf.find(line), std::string::npos) << line << "\n" << stf;
        for (const char* line : {c.diameterLine, c.roughnessLine})
            EXPECT_NE(Config().find(line), std::string::npos) << line << "\n" << Config();
        OpenGivenFile((dir_ / "TOWN.PRO").string());
        EXPECT_FLOAT_EQ(Density, c.massValue);
        EXPECT_FLOAT_EQ(Viscosity, c.viscosityValue);
        EXPECT_FLOAT_EQ(DefaultPressureThreshold, c.thresholdValue);
    }
}

// OK changes no value nobody touched: every box shows what is stored to its last digit (the
// viscosity in its "0.00 e-00" notation with the decimals it needs), so a box left as it was
// filled gives the same value back, and File > Save writes the controls file's line unchanged.
TEST_F(OptionsFormTest, OkWritesBackEveryValueNobodyTouchedToItsLastDigit) {
    for (const RegionalSymbols& symbols : {PointSymbols(), CommaSymbols()}) {
        SCOPED_TRACE(symbols.decimal);
        ScopedRegional regional(symbols);
        Viscosity = 1.021933E-06f;
        Density = 0.99912345f;
        DefaultPressureThreshold = 12.345678f;
        clsSettings& settings = AppObject().Settings();
        settings.DefElevation = 1.2345678f;
        settings.DefDiameter = 123.45679f;
        settings.DefRoughness = 0.012345679f;
        MapFontSize = 8.123457f;
        MapAspectRatio = double(1.2345678f);
        DynamicLineWidth = true;
        DlwInterval = 50.123457f;
        DlwMinimumValue = 0.33333334f;
        // Every value the dialog shows and OK writes back.
        const auto stored = [&settings] {
            return std::vector<float>{Viscosity,
                                      Density,
                                      DefaultPressureThreshold,
                                      settings.DefElevation,
                                      settings.DefDiameter,
                                      settings.DefRoughness,
                                      MapFontSize,
                                      float(MapAspectRatio),
                                      DlwInterval,
                                      DlwMinimumValue};
        };
        const std::vector<float> before = stored();
        Options([&](frmOptions& form) {
            EXPECT_EQ(Text(form.Calc->txtViscosity), "1" + symbols.decimal + "021933 e-06");
            Press(form.cmdOK);
            EXPECT_FALSE(form.isVisible());
        });
        const std::vector<float> after = stored();
        EXPECT_EQ(after, before);
    }
    // The usual viscosity keeps its two decimals.
    Viscosity = 1.31E-06f;
    Options([&](frmOptions& form) {
        EXPECT_EQ(Text(form.Calc->txtViscosity), "1.31 e-06");
        Press(form.cmdCancel);
    });
    Viscosity = 1.021933E-06f;
    ProjectModified = true;
    main_->ApplyMenuState("mnuFile");
    main_->Item("mnuFileSave")->trigger();
    const std::string stf = ReadFileBytes(dir_ / "TOWN.STF");
    EXPECT_NE(stf.find("VISCOSITY         1.021933E-06"), std::string::npos) << stf;
}

// A value of pelmo.cfg longer than 254 characters (an editor's path deep in a folder tree) is
// read whole, and OK writes it back whole.
TEST_F(OptionsFormTest, ALongValueOfTheSettingsFileIsReadAndWrittenBackWhole) {
    std::string path = "/opt";
    while (path.size() < 300) path += "/a-folder-deep-in-the-tree";
    path += "/editor";
    ASSERT_NE(WriteLocalCfg("General Settings", "Editor", path, "pelmo.cfg"), 0);
    LoadConfigDefaults();
    EXPECT_EQ(AppObject().Settings().Editor, path);
    Options([&](frmOptions& form) {
        Press(form.cmdOK);
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_EQ(ReadLocalCfg("General Settings", "Editor", "", "pelmo.cfg"), path);
    EXPECT_NE(Config().find("=" + path), std::string::npos) << Config();
}

// Enter presses no button (it ends what is typed in a page's box); Escape cancels, as in
// every other dialog: the setting changed on a page is not stored.
TEST_F(OptionsFormTest, EnterClosesNothingAndEscapeCancels) {
    const std::string before = Config();
    Options([&](frmOptions& form) {
        form.Common->chkLockFiles->click();
        SendKey(&form, Qt::Key_Return);
        SendKey(&form, Qt::Key_Enter);
        QCoreApplication::processEvents();
        EXPECT_TRUE(form.isVisible());
        SendKey(&form, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), QDialog::Rejected);
    });
    EXPECT_EQ(Config(), before);
}

// The language switched with a results table, a graph and a report window open beside the map.
class OptionsOverResultsTest : public EditorWindowTest {
protected:
    void TearDown() override {
        LanguageOffset = 3000;
        EditorWindowTest::TearDown();
    }
};

TEST_F(OptionsOverResultsTest, LanguageSwitchRenewsTheCaptionsOfOpenTablesGraphsAndReports) {
    static const std::filesystem::path calculated = CalculatedSample("options-results");
    main_ = ::pelmo::StartWorkbench("");
    ASSERT_TRUE(main_);
    main_->ApplyMenuState("mnuFile");
    ModalScript::PushFileName((calculated / "TOWN.OUT").string());
    main_->Item("mnuFileOpen")->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(AppObject().Status, 2);
    auto menu = [this](const char* bar, const char* item) {
        main_->ApplyMenuState(bar);
        ASSERT_TRUE(main_->Item(item)->isEnabled()) << item;
        main_->Item(item)->trigger();
        QCoreApplication::processEvents();
    };
    auto caption = [](QWidget* w) { return FromQ(w->parentWidget()->windowTitle()); };
    menu("mnuReport", "mnuReportTable");
    auto* table = qobject_cast<frmTable*>(main_->MdiArea()->activeSubWindow()->widget());
    ASSERT_TRUE(table);
    table->cboTableType->SetListIndex(0);
    const std::string englishTable = caption(table);
    auto* heads = qobject_cast<GraphForm*>(GraphForms[ShowNodeGraph({1, 2}, 12)].data());
    auto* flows = qobject_cast<GraphForm*>(GraphForms[ShowLinkGraph({1}, 2)].data());
    ASSERT_TRUE(heads && flows);
    const std::string englishGraph = caption(heads);
    // A caption the user gave stays as given.
    flows->Data().Caption = "My flows";
    flows->setWindowTitle("My flows");
    menu("mnuReport", "mnuReportSummary");
    auto* report = qobject_cast<ReportForm*>(main_->MdiArea()->activeSubWindow()->widget());
    ASSERT_TRUE(report);
    const std::string englishReport = caption(report);

    OpenFromMenu<frmOptions>({"mnuTools"}, "mnuToolsOptions", [](frmOptions& form) {
        form.Common->cboLanguage->setCurrentRow(0);
        form.cmdOK->click();
    });
    ASSERT_EQ(LanguageOffset, 0);
    EXPECT_EQ(caption(table), "Knooppunten op tijdstip 00:00 uur");
    EXPECT_NE(caption(table), englishTable);
    EXPECT_EQ(table->cboTableType->List(0), Str(80));
    EXPECT_EQ(caption(heads), Str(1085) + " " + NodeVarList[12]);
    EXPECT_NE(caption(heads), englishGraph);
    EXPECT_EQ(caption(flows), "My flows");
    EXPECT_EQ(caption(report), Str(englishReport == "Output summary" ? 1672 : 1871));
    EXPECT_NE(caption(report), englishReport);
}

// The page length's refusal names the bound the typed length crossed, as the calculation dialog
// takes it, and keeps what was typed (the box takes digits alone: a text that is no number is
// the page's own check, tested without the window).
TEST_F(OptionsFormTest, ThePageLengthsRefusalNamesTheBoundItCrossed) {
    const struct {
        const char* typed;
        std::string reason;
    } cases[] = {
        {"0", StrFilled(2267, {"11"})},      {"4", StrFilled(2267, {"11"})},
        {"10", StrFilled(2267, {"11"})},     {"256", StrFilled(2268, {"255"})},
        {"40000", StrFilled(2268, {"255"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Options([&](frmOptions& form) {
            Choose(form, "Calc");
            Type(form.Calc->txtPageSize, c.typed);
            std::vector<std::string> messages;
            PushMessageAnswer(messages);
            Press(form.cmdOK);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find(c.reason), std::string::npos) << messages[0];
            EXPECT_EQ(messages[0].find("32767"), std::string::npos) << messages[0];
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(Text(form.Calc->txtPageSize), c.typed);
            Press(form.cmdCancel);
        });
    }
}

}  // namespace
}  // namespace pelmo::test
