// Edit > Curves the way a user reaches it: the kind, the curve list, the points grid, OK or
// Cancel; what OK stores is what the library file keeps.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

#include "calc/results_engine_util.h"
#include "editor_window_test.h"
#include "editors/qt/curve_form.h"
#include "files/phf_file.h"
#include "files/project.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "platform/clipboard.h"
#include "platform/qt/chart_control.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qt_ui.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "shell/project_commands.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/startup_qt.h"
#include "shell/shell_test_util.h"

using namespace pelmo;
namespace fs = std::filesystem;

namespace {

class CurveFormTest : public test::EditorWindowTest {
protected:
    void SetUp() override {
        EditorWindowTest::SetUp();
        CopySample("curves");
        StartWorkbench();
    }
    void OpenEditor(std::function<void(CurveForm&)> work) {
        OpenFromMenu<CurveForm>({"mnuEdit"}, "mnuEditCurve", work);
    }
    static void Type(SpreadGrid* grid, int32_t col, int32_t row, const std::string& text) {
        grid->SetActiveCell(col, row);
        ASSERT_TRUE(grid->CommitUserText(col, row, text)) << col << "," << row << " " << text;
    }
};

TEST_F(CurveFormTest, NewPointCurveIsStoredOnOkAndWrittenToTheLibrary) {
    OpenEditor([this](CurveForm& form) {
        EXPECT_EQ(FromQ(form.cboTypeCurve->currentText()), "Pumps");
        ASSERT_EQ(form.Grid1->MaxRows(), 1);
        EXPECT_EQ(form.Grid1->Text(1, 1), "1");
        EXPECT_EQ(form.Grid1->Text(2, 1), "river pump");
        EXPECT_TRUE(form.optTypePoints[0]->isChecked());
        EXPECT_EQ(form.Grid2->MaxCols(), 5);
        EXPECT_EQ(form.Grid2->Text(1, 0), "Qmin (m3/hr)");
        EXPECT_EQ(form.Graph1->NumPoints(1), 10);
        // The river pump's H = 60 - 0.002 Q2, drawn from its shut-off head to its last flow.
        EXPECT_FLOAT_EQ(float(form.Graph1->Y(1, 1)), 60);
        EXPECT_FLOAT_EQ(float(form.Graph1->X(1, 10)), 150);
        EXPECT_FLOAT_EQ(float(form.Graph1->Y(1, 10)), 15);

        form.cmdAdd->click();
        ASSERT_EQ(form.Grid1->MaxRows(), 2);
        EXPECT_EQ(form.CurrentCurveIndex(), 2);
        form.optTypePoints[1]->setChecked(true);
        EXPECT_EQ(form.Grid2->Text(2, 0), "H (m head)");
        // Add refuses while the new curve has no number.
        form.cmdAdd->click();
        EXPECT_EQ(form.Grid1->MaxRows(), 2);
        Type(form.Grid1, 1, 2, "1");
        Type(form.Grid1, 2, 2, "spare");
        ExpectMessage();
        form.Grid1_LostFocus();
        Type(form.Grid1, 1, 2, "7");
        form.Grid1_LostFocus();
        Type(form.Grid2, 1, 1, "0");
        Type(form.Grid2, 2, 1, "40");
        form.Grid2_Advance(true);
        EXPECT_EQ(form.Grid2->MaxRows(), 2);
        Type(form.Grid2, 1, 2, "100");
        Type(form.Grid2, 2, 2, "25");
        form.cmdOK->click();
        EXPECT_FALSE(form.isVisible());
    });
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Pump No. 1 already exists.");
    ASSERT_EQ(PumpCurveCount, 2);
    EXPECT_EQ(PumpCurves(2).CurveNumber, 7);
    EXPECT_EQ(PumpCurves(2).CurveType.str(), "P ");
    EXPECT_EQ(PumpCurves(2).RowCount.Trimmed(), "2");
    EXPECT_FLOAT_EQ(PumpCurves(2).Column2[1], 25);
    EXPECT_EQ(PumpCurves(2).Comment.Trimmed(), "spare");

    ASSERT_TRUE(WritePhfFile());
    ResetModelState();
    ASSERT_TRUE(ReadPhfFile());
    ASSERT_EQ(PumpCurves.UBound(), 2);
    EXPECT_EQ(PumpCurves(2).CurveNumber, 7);
    EXPECT_FLOAT_EQ(PumpCurves(2).Column1[1], 100);
}

// OK refuses a curve the library's reader would refuse, with the reader's reason, the curve
// shown and the dialog open; mended, it is saved and the project opens again without a word.
// Under either decimal symbol, the row added typed in the other notation.
TEST_F(CurveFormTest, OkRefusesACurveTheReaderWouldRefuseAndTheMendIsSaved) {
    struct Case {
        bool comma;
        const char* flow;  // the added row's flow, as typed
        float value;
    } cases[] = {{true, "100.5", 100.5f}, {false, "80,5", 80.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comma ? "decimal comma" : "decimal point");
        test::ScopedRegionalOfOpenProject regional(c.comma ? test::CommaSymbols() : test::PointSymbols());
        messages_.clear();
        OpenEditor([&](CurveForm& form) {
            ASSERT_EQ(form.Kind(), kPumpCurves);
            form.optTypePoints[1]->setChecked(true);  // "Points"
            while (form.Grid2->MaxRows() > 1) form.cmdDelRowPnts->click();
            ASSERT_EQ(form.Grid2->MaxRows(), 1);
            // A reservoir table of one row is refused too, after the pump curve.
            form.cboTypeCurve->setCurrentIndex(kTankCurves);
            form.cmdAdd->click();
            Type(form.Grid1, 1, form.Grid1->MaxRows(), "9");
            form.Grid1_LostFocus();
            Type(form.Grid2, 1, 1, "2");
            Type(form.Grid2, 2, 1, "10");
            ExpectMessage();
            form.cmdOK->click();
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(form.Kind(), kPumpCurves);
            EXPECT_EQ(form.CurrentCurveIndex(), 1);
            EXPECT_TRUE(form.optTypePoints[1]->isChecked());
            form.Grid2->SetActiveCell(2, 1);
            form.Grid2_Advance(true);
            ASSERT_EQ(form.Grid2->MaxRows(), 2);
            Type(form.Grid2, 1, 2, c.flow);
            Type(form.Grid2, 2, 2, "20");
            form.Grid2_LostFocus();
            ExpectMessage();
            form.cmdOK->click();
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(form.Kind(), kTankCurves);
            form.cmdRemove->click();
            form.cmdOK->click();
            EXPECT_FALSE(form.isVisible());
        });
        ASSERT_EQ(messages_.size(), 2u);
        EXPECT_EQ(messages_[0], "Pump No. 1: A curve needs at least two rows.");
        EXPECT_EQ(messages_[1], "Tank relation 9: A curve needs at least two rows.");
        main_->ApplyMenuState("mnuFile");
        main_->Item("mnuFileSave")->trigger();
        EXPECT_NE(test::ReadFileBytes(dir_ / "TOWN.PHF").find("1    P     2     ; river pump"),
                  std::string::npos)
            << test::ReadFileBytes(dir_ / "TOWN.PHF");
        messages_.clear();
        OpenGivenFile((dir_ / "TOWN.PRO").string());
        EXPECT_TRUE(messages_.empty());
        EXPECT_TRUE(PhfFileLoaded);
        ASSERT_EQ(PumpCurves.UBound(), 1);
        EXPECT_EQ(PumpCurves(1).RowCount.Trimmed(), "2");
        EXPECT_FLOAT_EQ(PumpCurves(1).Column1[1], c.value);
        EXPECT_EQ(TankCurves.UBound(), 0);
    }
}

// OK refuses a pump curve no flow balances, though each value is within its row: a
// coefficient that takes the head beyond what a curve may give (above, then below: each told
// the limit it crossed), then a head that rises with
// the flow; a hydrant's loss that falls with the flow. Each told with the curve and the row,
// the curve shown and the dialog open; the pump mended, OK stores it.
TEST_F(CurveFormTest, OkRefusesACurveNoFlowBalancesAndTheMendIsStored) {
    OpenEditor([this](CurveForm& form) {
        ASSERT_EQ(form.Kind(), kPumpCurves);
        ASSERT_TRUE(form.optTypePoints[0]->isChecked());  // the river pump's formula
        for (const char* a : {"1000000", "-100000", "1", "-0.002"}) {
            Type(form.Grid2, 3, 1, a);
            if (std::string(a) == "-0.002") break;  // the mend
            ExpectMessage();
            form.cmdOK->click();
            ASSERT_TRUE(form.isVisible());
            EXPECT_EQ(form.CurrentCurveIndex(), 1);
        }
        form.Grid2_LostFocus();
        // A hydrant whose loss falls from 10 m at no flow to 5 m at 100 m3/h.
        form.cboTypeCurve->setCurrentIndex(kHydrantCurves);
        form.cmdAdd->click();
        Type(form.Grid1, 1, form.Grid1->MaxRows(), "5");
        form.Grid1_LostFocus();
        form.optTypePoints[1]->setChecked(true);
        Type(form.Grid2, 1, 1, "0");
        Type(form.Grid2, 2, 1, "10");
        form.Grid2_Advance(true);
        Type(form.Grid2, 1, 2, "100");
        Type(form.Grid2, 2, 2, "5");
        ExpectMessage();
        form.cmdOK->click();
        ASSERT_TRUE(form.isVisible());
        EXPECT_EQ(form.Kind(), kHydrantCurves);
        Type(form.Grid2, 2, 2, "15");
        form.cmdOK->click();
        EXPECT_FALSE(form.isVisible());
    });
    ASSERT_EQ(messages_.size(), 4u);
    EXPECT_EQ(
        messages_[0],
        "Pump No. 1, row 1: its head reaches 2.25E+10 m at 150 m3/h; a curve's head is at most 1000000 m. "
        "Change the row's coefficients or flows.");
    messages_.erase(messages_.begin());
    EXPECT_EQ(
        messages_[0],
        "Pump No. 1, row 1: its head reaches -2.25E+09 m at 150 m3/h; a curve's head is at least -1000000 m. "
        "Change the row's coefficients or flows.");
    EXPECT_EQ(
        messages_[1],
        "Pump No. 1: its head rises from 60 m at 0 m3/h to 22560 m at 150 m3/h. A pump's head falls as it "
        "delivers more: change its rows.");
    EXPECT_EQ(
        messages_[2],
        "Hydrant No. 5: its head loss falls from 10 m at 0 m3/h to 5 m at 100 m3/h. A hydrant loses more "
        "head as it passes more: change its rows.");
    EXPECT_FLOAT_EQ(PumpCurves(1).Column3[0], -0.002f);
    ASSERT_EQ(HydrantCurves.UBound(), 1);
    EXPECT_FLOAT_EQ(HydrantCurves(1).Column2[1], 15);
}

// A row is judged by the heads it gives within its flows, not by its coefficients: a fitted
// curve's first row over 0 to 0.01 m3/h with coefficients in the millions gives heads from 500
// to 288 m and is taken, saved and read back as typed, under either decimal symbol.
TEST_F(CurveFormTest, AFittedRowIsJudgedByTheHeadsItGives) {
    for (const RegionalSymbols& symbols : {test::PointSymbols(), test::CommaSymbols()}) {
        test::ScopedRegionalOfOpenProject regional(symbols);
        auto typed = [&symbols](std::string text) {
            if (const std::size_t point = text.find('.'); point != std::string::npos)
                text.replace(point, 1, symbols.decimal);
            return text;
        };
        messages_.clear();
        OpenEditor([&](CurveForm& form) {
            ASSERT_TRUE(form.optTypePoints[0]->isChecked());
            const std::vector<std::vector<std::string>> rows = {
                {"0", "0.01", "3501679.5", "-56205.12", "500"}, {"0.01", "150", "0", "-1.2", "288.2"}};
            for (std::size_t r = 0; r < rows.size(); ++r) {
                if (r > 0) form.Grid2_Advance(true);
                for (std::size_t c = 0; c < rows[r].size(); ++c) {
                    // The second round finds the first's curve, shown in this round's symbols.
                    const int32_t col = int32_t(c) + 1, row = int32_t(r) + 1;
                    if (form.Grid2->Text(col, row) != typed(rows[r][c]))
                        Type(form.Grid2, col, row, typed(rows[r][c]));
                }
            }
            form.cmdOK->click();
            EXPECT_FALSE(form.isVisible());
        });
        EXPECT_TRUE(messages_.empty()) << messages_.front();
        EXPECT_EQ(PumpCurves(1).Column3[0], 3501679.5f);
        EXPECT_EQ(PumpCurves(1).Column4[0], -56205.12f);
        ASSERT_TRUE(WritePhfFile());
        PumpCurves.ReDim(0, 0);
        ASSERT_TRUE(ReadPhfFile());
        EXPECT_EQ(PumpCurves(1).Column3[0], 3501679.5f);
        EXPECT_EQ(PumpCurves(1).Column4[0], -56205.12f);
        EXPECT_EQ(PumpCurves(1).Column2[1], 150.0f);
    }
}

TEST_F(CurveFormTest, CancelLeavesTheLibrariesAndFormulaBreaksAreReported) {
    OpenEditor([this](CurveForm& form) {
        Type(form.Grid2, 2, 1, "50");
        form.Grid2_Advance(true);
        ASSERT_EQ(form.Grid2->MaxRows(), 2);
        Type(form.Grid2, 1, 2, "60");
        Type(form.Grid2, 2, 2, "120");
        ExpectMessage();
        form.Grid2_LostFocus();
        EXPECT_EQ(form.Grid2->ActiveRow(), 2);
        EXPECT_EQ(form.Graph1->NumPoints(1), 20);
        EXPECT_EQ(EditPumpCurves(1).RowCount.Trimmed(), "2");
        // The reservoir kind offers points only.
        form.cboTypeCurve->setCurrentIndex(2);
        EXPECT_FALSE(form.optTypePoints[0]->isEnabled());
        EXPECT_EQ(form.Grid2->Text(1, 0), "Elevation (m +MSL)");
        EXPECT_EQ(form.Graph1->AxisX().title, "V (m3)");
        form.cmdCancel->click();
    });
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Values Qmin and Qmax do not fit together");
    EXPECT_EQ(PumpCurves(1).RowCount.Trimmed(), "1");
}

TEST_F(CurveFormTest, PastedPointsAreKeptUpToTheKindsLimitAndTheRestIsTold) {
    struct Case {
        int32_t kind;  // the list's index: pumps, hydrants, reservoirs
        int32_t pasted, kept;
        const char* message;
    } cases[] = {
        {0, 30, 30, nullptr},
        {0, 120, 99, "Rows not pasted: 21 (the table holds no more than 99 rows)."},
        {1, 99, 99, nullptr},
        {1, 100, 99, "Rows not pasted: 1 (the table holds no more than 99 rows)."},
        {2, 15, 10, "Rows not pasted: 5 (the table holds no more than 10 rows)."},
    };
    ScopedMemoryClipboard clipboard;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + ": " + std::to_string(c.pasted));
        messages_.clear();
        // Heads that fall with the flow; a hydrant's losses, and a tank's volumes, that rise.
        auto value = [&c](int32_t i) { return c.kind == 0 ? 200 - i : 100 + i; };
        std::string points;
        for (int32_t i = 1; i <= c.pasted; ++i)
            points += std::to_string(i) + "\t" + std::to_string(value(i)) + ".25\r\n";
        Clipboard().SetText(points);
        OpenEditor([this, &c, &value](CurveForm& form) {
            form.cboTypeCurve->setCurrentIndex(c.kind);
            form.cmdAdd->click();
            Type(form.Grid1, 1, form.Grid1->MaxRows(), "77");
            form.Grid1_LostFocus();
            if (c.kind != 2) form.optTypePoints[1]->setChecked(true);
            // Ctrl+V in the points grid, at its first cell.
            form.Grid2->setFocus();
            form.Grid2->SetActiveCell(1, 1);
            if (c.message) ExpectMessage();
            QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, "\x16");
            QApplication::sendEvent(form.Grid2, &paste);
            EXPECT_EQ(form.Grid2->DataRowCnt(), c.kept);
            EXPECT_EQ(form.Grid2->Text(2, c.kept), std::to_string(value(c.kept)) + ".25");
            form.cmdOK->click();
            EXPECT_FALSE(form.isVisible());
        });
        if (c.message) {
            ASSERT_EQ(messages_.size(), 1u);
            EXPECT_EQ(messages_[0], c.message);
        } else {
            EXPECT_TRUE(messages_.empty());
        }
        EXPECT_EQ(ModalScript::UnscriptedCount(), 0);
        // File > Save, and the library read back from disk. After the first case the library
        // was put back on disk behind the program's back: the save asks before replacing it.
        main_->ApplyMenuState("mnuFile");
        if (&c != &cases[0]) ModalScript::PushMsgBoxAnswer(vbYes);
        main_->Item("mnuFileSave")->trigger();
        EXPECT_EQ(ModalScript::Pending(), 0);
        EXPECT_FALSE(ProjectModified);
        PumpCurves.ReDim(0, 0);
        HydrantCurves.ReDim(0, 0);
        TankCurves.ReDim(0, 0);
        ASSERT_TRUE(ReadPhfFile());
        if (c.kind == 2) {
            const TankCurve& t = TankCurves(TankCurves.UBound());
            EXPECT_EQ(t.TankCurveNumber, 77);
            EXPECT_EQ(t.RowCount, c.kept);
        } else {
            const VArray<PumpCurve>& curves = c.kind == 0 ? PumpCurves : HydrantCurves;
            const PumpCurve& p = curves(curves.UBound());
            EXPECT_EQ(p.CurveNumber, 77);
            EXPECT_EQ(p.RowCount.Trimmed(), std::to_string(c.kept));
            EXPECT_FLOAT_EQ(p.Column1[std::size_t(c.kept - 1)], float(c.kept));
            EXPECT_FLOAT_EQ(p.Column2[std::size_t(c.kept - 1)], float(value(c.kept)) + 0.25f);
        }
        // The next case starts from the sample's library again.
        fs::copy_file(SampleCopy("curves-again") / "TOWN.PHF", dir_ / "TOWN.PHF",
                      fs::copy_options::overwrite_existing);
        ASSERT_TRUE(ReadPhfFile());
    }
}

TEST_F(CurveFormTest, OpenedForAKindPreselectsTheCurveToShow) {
    PumpCurves.ReDim(0, 0);
    HydrantCurves.ReDim(0, 2);
    HydrantCurves(1).CurveNumber = 4;
    HydrantCurves(1).RowCount = "1";
    HydrantCurves(2).CurveNumber = 9;
    HydrantCurves(2).CurveType = "P ";
    HydrantCurves(2).RowCount = "2";
    HydrantCurves(2).Column1[1] = 30;
    CurveToShow = 9;
    CurveForm form(nullptr, 2);
    EXPECT_EQ(form.Kind(), kHydrantCurves);
    EXPECT_EQ(form.CurrentCurveIndex(), 2);
    EXPECT_EQ(form.Grid1->ActiveRow(), 2);
    EXPECT_EQ(form.Grid2->MaxRows(), 2);
    EXPECT_EQ(form.Grid2->Text(1, 0), "Q (m3/hr)");
    EXPECT_EQ(form.Graph1->NumPoints(1), 2);
    // The empty pump library: no curve, no rows, and Delete does nothing.
    form.cboTypeCurve->setCurrentIndex(0);
    EXPECT_EQ(form.CurrentCurveIndex(), 0);
    EXPECT_EQ(form.Grid2->MaxRows(), 0);
    form.cmdRemove->click();
    form.cmdInsRowPnts->click();
    EXPECT_EQ(form.Grid1->MaxRows(), 0);
    form.cmdCancel->click();
    EXPECT_EQ(HydrantCurves.UBound(), 2);
}

// A tank relation's table: a pasted empty row, a pasted cell the grid refused and elevations
// that do not rise are refused by OK, naming the row, and the curve shown cannot be left
// with them; nothing is stored until the table is whole. A library whose relation does not
// rise is refused by OK too, naming it.
TEST_F(CurveFormTest, ATankRelationWithABlankOrElevationsThatDoNotRiseIsRefused) {
    ScopedMemoryClipboard clipboard;
    const std::string blank =
        "Tank relation 7, row 2: the cell Elevation (m +MSL) is empty. Type a number, or remove the row.";
    struct Case {
        const char* pasted;
        bool pasteTells;  // the paste refused a cell, and said so
        std::string refusal;
        int32_t col, row;
    } cases[] = {
        {"0\t0\r\n\r\n5\t100\r\n", false, blank, 1, 2},         // an empty row between two points
        {"0\t0\r\nhigh\t50\r\n5\t100\r\n", true, blank, 1, 2},  // a cell the paste refused
        {"0\t0\r\n2\t\r\n5\t100\r\n", false,
         "Tank relation 7, row 2: the cell Volume (m3) is empty. Type a number, or remove the row.", 2, 2},
        {"0\t0\r\n5\t50\r\n5\t100\r\n", false,
         "Tank relation 7, row 3: the elevation 5 does not lie above the elevation 5 of the row above. "
         "The elevations of a tank relation must rise from row to row.",
         1, 3},
        // Volumes that fall while the elevations rise.
        {"45\t0\r\n52\t1000\r\n60\t0\r\n", false,
         "Tank relation 7, row 3: the volume 0 does not lie above the volume 1000 of the row above. The "
         "volumes of a tank relation must rise with its elevations.",
         2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted);
        messages_.clear();
        Clipboard().SetText(c.pasted);
        OpenEditor([this, &c](CurveForm& form) {
            form.cboTypeCurve->setCurrentIndex(kTankCurves);
            for (const char* number : {"6", "7"}) {
                form.cmdAdd->click();
                Type(form.Grid1, 1, form.Grid1->MaxRows(), number);
                form.Grid1_LostFocus();
            }
            form.Grid2->setFocus();
            form.Grid2->SetActiveCell(1, 1);
            if (c.pasteTells) ExpectMessage();
            QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, "\x16");
            QApplication::sendEvent(form.Grid2, &paste);
            form.Grid2_LostFocus();
            const std::size_t told = messages_.size();
            ASSERT_EQ(told, c.pasteTells ? 1u : 0u);
            // Leaving the curve for the one above it is refused: what was pasted stays shown.
            ExpectMessage();
            form.Grid1->SetActiveCell(1, 1);
            EXPECT_EQ(form.CurrentCurveIndex(), 2);
            EXPECT_EQ(form.Grid2->ActiveRow(), c.row);
            EXPECT_EQ(form.Grid2->ActiveCol(), c.col);
            ExpectMessage();
            form.cmdOK->click();
            EXPECT_TRUE(form.isVisible());
            ASSERT_EQ(messages_.size(), told + 2);
            EXPECT_EQ(messages_[told], c.refusal);
            EXPECT_EQ(messages_[told + 1], c.refusal);
            EXPECT_EQ(TankCurves.UBound(), 0);
            EXPECT_FALSE(ProjectModified);
            form.cmdCancel->click();
        });
        EXPECT_EQ(TankCurves.UBound(), 0);
        EXPECT_FALSE(ProjectModified);
    }
    // Mended, the table is kept.
    Clipboard().SetText("0\t0\r\n2\t50\r\n5\t100\r\n");
    OpenEditor([this](CurveForm& form) {
        form.cboTypeCurve->setCurrentIndex(kTankCurves);
        form.cmdAdd->click();
        Type(form.Grid1, 1, 1, "7");
        form.Grid1_LostFocus();
        form.Grid2->setFocus();
        form.Grid2->SetActiveCell(1, 1);
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, "\x16");
        QApplication::sendEvent(form.Grid2, &paste);
        form.cmdOK->click();
        EXPECT_FALSE(form.isVisible());
    });
    ASSERT_EQ(TankCurves.UBound(), 1);
    EXPECT_EQ(TankCurves(1).RowCount, 3);
    EXPECT_FLOAT_EQ(TankCurves(1).Levels[1], 2);
    EXPECT_TRUE(ProjectModified);

    // A library with a relation whose elevations fall is refused at the open, at its line, as
    // the window refuses it: the library is kept as it is, and nothing of it is edited.
    std::string phf = test::ReadFileBytes(dir_ / "TOWN.PHF");
    phf.replace(phf.find("[END]"), 5, "[TDATA]\r\n3 0 10 ; falling\r\n3 50 8\r\n[END]");
    test::WriteFileBytes(dir_ / "TOWN.PHF", phf);
    ProjectModified = false;
    messages_.clear();
    ExpectMessage();
    OpenGivenFile((dir_ / "TOWN.PRO").string());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(
        messages_[0].find(" of data file TOWN.PHF:\n3 50 8\nThe level of the line does not lie above the "
                          "one of the line before: the levels of a tank relation must rise."),
        std::string::npos)
        << messages_[0];
    EXPECT_TRUE(SectionFileNotRead(SectionKind::kPhf));
}

}  // namespace
