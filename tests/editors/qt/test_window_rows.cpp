// Four windows check their values against the rows of the one table of limits that the
// section readers and the engine use: Edit > Water Quality > Water Quality Options
// (Concentration), Tools > Options > Calculation, the growth grid of Edit > Demand Patterns
// and Edit > Controls. A value beyond its row is refused where it was typed or pasted, with
// why; nothing of it reaches File > Save, and the project opens again whole.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <string>

#include "editor_window_test.h"
#include "editors/qt/ctrl_set_form.h"
#include "editors/qt/patterns_form.h"
#include "editors/qt/quality_forms.h"
#include "model/model_state.h"
#include "options/qt/options_form.h"
#include "platform/clipboard.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/spread_grid.h"
#include "support/test_env.h"

using namespace pelmo;

namespace {

class WindowRowsTest : public test::EditorWindowTest {
protected:
    void SetUp() override {
        EditorWindowTest::SetUp();
        CopySample("rows");
        StartWorkbench();
        ASSERT_TRUE(main_);
    }
    static void PasteInto(QLineEdit* box, const char* text) {
        QGuiApplication::clipboard()->setText(text);
        box->setFocus();
        box->selectAll();
        test::SendKey(box, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
    }
    static void PasteInto(SpreadGrid* grid, int32_t col, int32_t row, const std::string& text) {
        Clipboard().SetText(text);
        grid->setFocus();
        grid->SetActiveCell(col, row);
        test::SendKey(grid, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
    }
    // File > Save, then the project opened again: it opens whole, without a message.
    void SaveAndReopen() {
        main_->ApplyMenuState("mnuFile");
        main_->Item("mnuFileSave")->trigger();
        EXPECT_FALSE(ProjectModified);
        const int said = ModalScript::UnscriptedCount();
        OpenGivenFile((dir_ / "TOWN.PRO").string());
        EXPECT_EQ(ModalScript::UnscriptedCount(), said) << "the project opened again with a message";
        EXPECT_TRUE(WqiFileLoaded && ControlsLoaded && PatFileLoaded);
    }
    std::string File(const char* name) const { return test::ReadFileBytes(dir_ / name); }
};

TEST_F(WindowRowsTest, WaterQualityCoefficientsBeyondTheirRowAreRefusedAndTheFileStaysReadable) {
    const float bulk = GlobalBulkCoeff, wall = GlobalWallCoeff;
    OpenFromMenu<QuaOptionsForm>({"mnuEdit", "mnuEditQual"}, "mnuEditQualOptions",
                                 [this](QuaOptionsForm& form) {
                                     ModalScript::Push([this](QDialog* d) {
                                         auto* chemical = dynamic_cast<SpreadOptionsForm*>(d);
                                         ASSERT_TRUE(chemical);
                                         // A paste the row refuses is not taken; the box keeps its text.
                                         const QString before = chemical->GlBulkCoeff->text();
                                         ExpectMessage();
                                         PasteInto(chemical->GlBulkCoeff, "1E30");
                                         EXPECT_EQ(chemical->GlBulkCoeff->text(), before);
                                         // Typed, it is refused by OK, naming the box; the dialog stays open
                                         // on it.
                                         chemical->GlWallCoeff->setFocus();
                                         test::TypeOverText(chemical->GlWallCoeff, "1E30");
                                         ExpectMessage();
                                         chemical->OK->click();
                                         EXPECT_TRUE(chemical->isVisible());
                                         EXPECT_EQ(FromQ(chemical->GlWallCoeff->text()), "1E30");
                                         // A diffusivity below 0 and a limiting potential beyond a million
                                         // too.
                                         test::TypeOverText(chemical->GlWallCoeff, "-0.2");
                                         test::TypeOverText(chemical->DiffCoeff, "-1");
                                         ExpectMessage();
                                         chemical->OK->click();
                                         EXPECT_TRUE(chemical->isVisible());
                                         chemical->Cancel->click();
                                     });
                                     form.Option1[1]->setChecked(true);
                                     form.OK->click();
                                 });
    ASSERT_EQ(messages_.size(), 3u);
    EXPECT_EQ(messages_[0], "Over-all bulk reaction coefficient: Type a number from -1000000 to 1000000.");
    EXPECT_EQ(messages_[1], "Over-all wall reaction coefficient: Type a number from -1000000 to 1000000.");
    EXPECT_NE(messages_[2].find("Type a number from 0 to 0.001."), std::string::npos) << messages_[2];
    EXPECT_EQ(GlobalBulkCoeff, bulk);
    EXPECT_EQ(GlobalWallCoeff, wall);
    SaveAndReopen();
    EXPECT_EQ(File("TOWN.WQI").find("1E+30"), std::string::npos);
    // The water-quality windows take edits again after the reopen.
    OpenFromMenu<QuaOptionsForm>({"mnuEdit", "mnuEditQual"}, "mnuEditQualOptions",
                                 [](QuaOptionsForm& form) { form.Cancel->click(); });
}

// A limit typed as the refusal shows it is taken: a diffusion coefficient of 0.001, which its
// Single field holds as 0.00100000005; beyond it, as kept, is still refused.
TEST_F(WindowRowsTest, ADiffusionCoefficientOfTheLimitItselfIsTaken) {
    // The chemical's dialog, `diffusion` typed and OK pressed (a refusal answered when
    // `refused`); whether the dialog closed (else closed with Cancel).
    auto typeDiffusion = [this](const std::string& diffusion, bool refused) {
        bool closed = false;
        OpenFromMenu<QuaOptionsForm>({"mnuEdit", "mnuEditQual"}, "mnuEditQualOptions",
                                     [&](QuaOptionsForm& form) {
                                         ModalScript::Push([&](QDialog* d) {
                                             auto* chemical = dynamic_cast<SpreadOptionsForm*>(d);
                                             ASSERT_TRUE(chemical);
                                             test::TypeOverText(chemical->DiffCoeff, diffusion);
                                             if (refused) ExpectMessage();
                                             chemical->OK->click();
                                             closed = !chemical->isVisible();
                                             if (!closed) chemical->Cancel->click();
                                         });
                                         form.Option1[1]->setChecked(true);
                                         form.OK->click();
                                     });
        return closed;
    };
    EXPECT_FALSE(typeDiffusion("0.0010001", true));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("Type a number from 0 to 0.001."), std::string::npos) << messages_[0];
    EXPECT_EQ(messages_[0].find("would become"), std::string::npos) << messages_[0];
    messages_.clear();
    EXPECT_TRUE(typeDiffusion("0.001", false));
    EXPECT_TRUE(messages_.empty()) << messages_[0];
    EXPECT_EQ(Diffusivity, 0.001f);
    SaveAndReopen();
    EXPECT_EQ(Diffusivity, 0.001f);
}

TEST_F(WindowRowsTest, AViscosityBeyondItsRowIsRefusedByTheCalculationPage) {
    const float viscosity = Viscosity;
    OpenFromMenu<frmOptions>({"mnuTools"}, "mnuToolsOptions", [this](frmOptions& form) {
        for (int i = 0; i < form.TreeView1->topLevelItemCount(); ++i)
            if (form.TreeView1->topLevelItem(i)->data(0, Qt::UserRole).toString() == "Calc")
                emit form.TreeView1->itemClicked(form.TreeView1->topLevelItem(i), 0);
        ExpectMessage();
        PasteInto(form.Calc->txtViscosity, "1E30");
        EXPECT_NE(FromQ(form.Calc->txtViscosity->text()), "1E30");
        test::TypeOverText(form.Calc->txtViscosity, "1");
        ExpectMessage();
        form.cmdOK->click();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(FromQ(form.Calc->txtViscosity->text()), "1");
        form.cmdCancel->click();
    });
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0], "Viscosity: Type a number above 0, up to 0.01.");
    EXPECT_NE(messages_[1].find("Type a number above 0, up to 0.01."), std::string::npos) << messages_[1];
    EXPECT_EQ(Viscosity, viscosity);
    ProjectModified = true;
    SaveAndReopen();
    EXPECT_EQ(Viscosity, viscosity);
}

TEST_F(WindowRowsTest, AGrowthRateThatWouldOverflowTheDemandIsRefusedByTheGrid) {
    OpenFromMenu<PatternsForm>({"mnuEdit"}, "mnuEditDemand", [this](PatternsForm& form) {
        SpreadGrid* growth = form.PatGrid[5];
        // The year 1900 is taken; 999 % a year for up to the 300 years a calculation can
        // take the growth over is not, nor a year before 1900: each paste says why.
        PasteInto(growth, 5, 2, "1900");
        EXPECT_EQ(growth->Text(5, 2), "1900");
        ExpectMessage();
        PasteInto(growth, 11, 2, "999");
        EXPECT_EQ(growth->Text(11, 2), "");
        ExpectMessage();
        PasteInto(growth, 4, 3, "1899");
        EXPECT_EQ(growth->Text(4, 3), "");
        PasteInto(growth, 11, 2, "25");
        form.OK->click();
        EXPECT_FALSE(form.isVisible());
    });
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0],
              "Pasted cells not taken: 1. The first, \"999\" in row 2, column 11: "
              "Type a number from -100 to 25.");
    EXPECT_EQ(messages_[1],
              "Pasted cells not taken: 1. The first, \"1899\" in row 3, column 4: "
              "Type a whole number from 1900 to 3000.");
    ASSERT_GE(GrowthRates.UBound(), 2);
    SaveAndReopen();
    // The patterns file keeps a growth pattern's years and percentages from the first on.
    ASSERT_GE(GrowthRates.UBound(), 2);
    EXPECT_EQ(GrowthRates(2).Years(1), 1900);
    EXPECT_FLOAT_EQ(GrowthRates(2).Percentages(1), 25);
}

TEST_F(WindowRowsTest, ARuleSettingBeyondItsRowIsRefusedByTheControlsEditor) {
    struct Case {
        const char* pasted;
        const char* message;
    } cases[] = {
        {"LINK PUMP1 1E30 AT TIME 1 HOURS", "Relative speed of the pump: Type a number from 0 to 100."},
        {"LINK PRV1 1E300 AT TIME 2", "Pressure valve setting (m): Type a number from -100000 to 100000."},
        {"TANK TOWER 1E6 AT TIME 3", "Reservoir level (m): Type a number from -100000 to 100000."},
        {"LINK P01 PERCENTAGE 1E5 LINK P02", "Percentage of the rule: Type a number from 1E-07 to 10000."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted);
        messages_.clear();
        OpenFromMenu<CtrlSetForm>({"mnuEdit"}, "mnuEditControls", [&](CtrlSetForm& form) {
            SpreadGrid* grid = form.Grid1;
            PasteInto(grid, 1, 4, std::string(c.pasted) + "\r\n");
            ExpectMessage();
            form.OK->click();
            EXPECT_TRUE(form.isVisible());
            form.Cancel->click();
        });
        ASSERT_EQ(messages_.size(), 1u);
        // The message names the row and the rule and begins as a sentence.
        EXPECT_EQ(messages_[0], "Row 4: " + std::string(c.pasted) + "\n" + c.message);
        EXPECT_EQ(ControlRules.UBound(), 3);
    }
    ProjectModified = true;
    SaveAndReopen();
    EXPECT_EQ(ControlRules.UBound(), 3);
}

// The structural guard: a window that stored a value beyond its row unchecked (planted here)
// cannot make File > Save write a file its own reader refuses. The save says which file,
// line and value, why, and where the value is changed; every file stays as it was and the
// project stays changed.
TEST_F(WindowRowsTest, FileSaveOfAValueItsReaderRefusesReplacesNothingAndSaysWhere) {
    const std::string wqi = File("TOWN.WQI"), stf = File("TOWN.STF");
    GlobalBulkCoeff = 1E30f;  // as a window without its row would leave it
    ProjectModified = true;
    ExpectMessage();
    main_->ApplyMenuState("mnuFile");
    main_->Item("mnuFileSave")->trigger();
    ASSERT_EQ(messages_.size(), 1u);
    for (const char* part :
         {"The project was not saved: TOWN.WQI would hold a line that the program cannot read back.",
          "Error in line", "GLOBAL BULK  1E+30", "Type a number from -1000000 to 1000000.",
          "The value is changed in Edit > Water Quality."})
        EXPECT_NE(messages_[0].find(part), std::string::npos) << part << "\n" << messages_[0];
    EXPECT_EQ(File("TOWN.WQI"), wqi);
    EXPECT_EQ(File("TOWN.STF"), stf);
    EXPECT_TRUE(ProjectModified);
    // Put right in its window, the save goes through.
    GlobalBulkCoeff = -0.5f;
    SaveAndReopen();
}

}  // namespace
