// Edit > Demand Patterns the way a user reaches it: the Edit menu, the editor's grids, OK
// or Cancel; what it stores is what the patterns file keeps and the engine uses.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <filesystem>
#include <fstream>

#include "app/app_windows.h"
#include "calc/results_engine_util.h"
#include "calc/results_file.h"
#include "calc/results_readers.h"
#include "editor_window_test.h"
#include "editors/qt/patterns_form.h"
#include "engine_results.h"
#include "files/pat_file.h"
#include "files/project.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/qt/chart_control.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qt_ui.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "shell/project_commands.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/startup_qt.h"
#include "shell/shell_test_util.h"
#include "support/test_env.h"

using namespace pelmo;
namespace fs = std::filesystem;

namespace {

class PatternsFormTest : public test::EditorWindowTest {
protected:
    void SetUp() override {
        EditorWindowTest::SetUp();
        CopySample("patterns");
    }
    // Edit > Demand Patterns with the editor handled by `work`.
    void OpenEditor(std::function<void(PatternsForm&)> work) {
        OpenFromMenu<PatternsForm>({"mnuEdit"}, "mnuEditDemand", work);
    }
    // Types into a cell and leaves it for the cell to its right, as a user does.
    static void Type(SpreadGrid* grid, int32_t col, int32_t row, const std::string& text) {
        grid->SetActiveCell(col, row);
        ASSERT_TRUE(grid->CommitUserText(col, row, text)) << col << "," << row << " " << text;
        grid->SetActiveCell(col + 1 <= grid->MaxCols() ? col + 1 : 1, row);
    }
    static std::vector<std::string> Lines(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(PatternsFormTest, PatternEditedInTheWindowIsSavedReadBackAndUsedByTheEngine) {
    main_ = ::pelmo::StartWorkbench((dir_ / "TOWN.PRO").string());
    ASSERT_TRUE(main_);
    ASSERT_EQ(AppObject().Status, 1);
    OpenEditor([](PatternsForm& form) {
        SpreadGrid* hours = form.PatGrid[1];
        EXPECT_EQ(form.HourStepCount(), 24);
        EXPECT_EQ(hours->MaxCols(), 26);
        EXPECT_EQ(hours->MaxRows(), 200);
        EXPECT_EQ(hours->Text(1, 0), "Pattern");
        EXPECT_EQ(hours->Text(3, 0), "01:00");
        EXPECT_EQ(hours->Text(1, 1), "1");
        EXPECT_EQ(hours->Text(1, 2), "2");
        EXPECT_EQ(FromQ(form.cboTimeUnit->currentText()), TimeUnitHour);
        EXPECT_EQ(form.Graph1->NumPoints(1), 24);
        EXPECT_FLOAT_EQ(float(form.Graph1->Y(1, 2)), 0.4f);
        EXPECT_EQ(form.Graph1->AxisX().timeFormat, "%H:%M");
        EXPECT_EQ(form.PatGrid[2]->Text(1, 0), "Pattern");
        EXPECT_EQ(form.PatGrid[2]->Text(2, 0), "day 1");
        EXPECT_EQ(form.PatGrid[5]->MaxRows(), 99);
        EXPECT_EQ(form.PatGrid[5]->Text(0, 7), "No.007");

        Type(hours, 3, 1, "3");  // pattern 1, step 2: 0.4 -> 3
        Type(hours, 1, 3, "7");  // a new pattern 7 of two steps
        Type(hours, 2, 3, "2");
        Type(hours, 3, 3, "1.5");
        Type(hours, 26, 3, "night shift");
        EXPECT_DOUBLE_EQ(form.Graph1->Y(1, 2), 1.5);  // the chart follows the row left
        Type(form.PatGrid[3], 2, 1, "1");             // correction factor 1: 1.1 -> 1
        form.OK->click();
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0);
    EXPECT_TRUE(ProjectModified);
    EXPECT_EQ(HourPatternCount, 7);
    EXPECT_FLOAT_EQ(HourPatternValues(1, 2), 3);
    EXPECT_EQ(HourPatternLengths(1), 24);
    EXPECT_EQ(HourPatternLengths(2), 17);  // its trailing zeros are dropped
    EXPECT_EQ(HourPatternLengths(7), 2);
    EXPECT_FLOAT_EQ(HourPatternValues(7, 2), 1.5f);
    EXPECT_EQ(HourPatternComments(7).Trimmed(), "night shift");
    EXPECT_FLOAT_EQ(CorrectionFactors(1).Value, 1);

    // Saved and read back.
    ASSERT_TRUE(WritePatFile());
    const auto lines = Lines(dir_ / "TOWN.PAT");
    ResetModelState();
    ASSERT_TRUE(CountPatterns(lines));
    ASSERT_TRUE(ReadPatFile(lines));
    ASSERT_EQ(HourPatternCount, 3);
    EXPECT_EQ(HourPatternNumbers(3), 7);
    EXPECT_EQ(HourPatternLengths(3), 2);
    EXPECT_FLOAT_EQ(HourPatternValues(1, 2), 3);
    EXPECT_EQ(HourPatternComments(3).Trimmed(), "night shift");
    EXPECT_FLOAT_EQ(CorrectionFactors(1).Value, 1);
    EXPECT_FLOAT_EQ(DayPatternValues(7, 1), 0.7f);

    // The engine's demand follows the new multipliers: step 1 is 3 / 0.5 times step 0.
    ASSERT_NO_FATAL_FAILURE(test::RunEngineAndOpenResults(main_, dir_));
    VArray<float> at0(1, NodeCount), at1(1, NodeCount);
    ReadNodeStepValues(1, 0, at0);
    ReadNodeStepValues(1, 1, at1);
    ASSERT_NE(at0(1), 0);
    EXPECT_NEAR(at1(1) / at0(1), 6.0, 1e-4);
}

TEST_F(PatternsFormTest, RefusedGridKeepsTheWindowOpenAndCancelAsks) {
    main_ = ::pelmo::StartWorkbench((dir_ / "TOWN.PRO").string());
    ASSERT_TRUE(main_);
    OpenEditor([this](PatternsForm& form) {
        Type(form.PatGrid[1], 2, 3, "4");    // values without a pattern number
        Type(form.PatGrid[2], 7, 1, "0.5");  // day 6 of day pattern 1
        ExpectMessage();
        form.OK->click();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.tabPatronen->currentIndex(), 0);
        EXPECT_EQ(form.PatGrid[1]->ActiveRow(), 3);
        EXPECT_EQ(form.PatGrid[1]->ActiveCol(), 1);
        // The other grids were stored; the refused one still counts as changed.
        EXPECT_FLOAT_EQ(DayPatternValues(6, 1), 0.5f);
        EXPECT_TRUE(form.PatternsChanged());
        ExpectMessage(vbCancel);
        form.Cancel->click();
        EXPECT_TRUE(form.isVisible());
        ExpectMessage(vbNo);
        form.Cancel->click();
        EXPECT_FALSE(form.isVisible());
    });
    ASSERT_EQ(messages_.size(), 3u);
    EXPECT_EQ(messages_[0], "Please enter pattern number.");
    EXPECT_EQ(messages_[1], "Would you like to keep the changes?");
    EXPECT_EQ(HourPatternCount, 2);
    EXPECT_EQ(HourPatternLengths(1), 24);
}

TEST_F(PatternsFormTest, TimeStepAndHourColumns) {
    main_ = ::pelmo::StartWorkbench((dir_ / "TOWN.PRO").string());
    ASSERT_TRUE(main_);
    OpenEditor([this](PatternsForm& form) {
        form.txtTime->setText("15");
        form.cboTimeUnit->setCurrentIndex(1);
        form.TimeCom->setText("quarters");
        form.cmdSetTime->click();
        EXPECT_EQ(PatternTimeStep, 15);
        EXPECT_EQ(PatternTimeUnit, 1);
        EXPECT_EQ(PatternTimeComment, "quarters");
        EXPECT_EQ(form.PatGrid[1]->Text(3, 0), "00:15");
        EXPECT_EQ(form.Graph1->AxisX().timeUnit, ChartControl::kTimeMinutes);
        // An empty box keeps the step.
        form.txtTime->setText("");
        form.cboTimeUnit->setCurrentIndex(2);
        form.cmdSetTime->click();
        EXPECT_EQ(PatternTimeStep, 15);
        EXPECT_EQ(PatternTimeUnit, 2);

        SpreadGrid* hours = form.PatGrid[1];
        EXPECT_FALSE(form.PatternsChanged());
        form.AddHourCol->click();
        EXPECT_EQ(form.HourStepCount(), 25);
        EXPECT_EQ(hours->MaxCols(), 27);
        EXPECT_EQ(hours->Text(26, 0), "360:00");
        EXPECT_EQ(hours->Text(27, 0), "Comment");
        for (int i = 0; i < 25; ++i) form.DelHourCol->click();
        EXPECT_EQ(hours->MaxCols(), 2);
        form.DelHourCol->click();
        EXPECT_EQ(hours->MaxCols(), 2);
        EXPECT_EQ(form.HourStepCount(), 0);
        ExpectMessage(vbNo);
        // The new column's first cell was made active: the grid counts as changed.
        EXPECT_TRUE(form.PatternsChanged());
        form.Cancel->click();
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_EQ(HourPatternLengths(1), 24);
}

TEST_F(PatternsFormTest, GrowthPatternTypedInTheGridIsSavedAndReadBack) {
    main_ = ::pelmo::StartWorkbench((dir_ / "TOWN.PRO").string());
    ASSERT_TRUE(main_);
    OpenEditor([](PatternsForm& form) {
        SpreadGrid* growth = form.PatGrid[5];
        EXPECT_EQ(growth->Text(1, 0), "year 1");
        EXPECT_EQ(growth->Text(7, 0), "% yr  1- 2");
        EXPECT_EQ(growth->Text(11, 0), ">5 years");
        EXPECT_EQ(growth->Text(6, 3), "No.003");
        for (auto [col, text] :
             {std::pair{4, "2000"}, {5, "2010"}, {10, "2"}, {11, "1.5"}, {12, "new estate"}})
            Type(growth, col, 3, text);
        Type(growth, 4, 5, "1990");
        form.DelRow[5]->click();  // the active row 5 is emptied, its label stays
        EXPECT_EQ(growth->Text(4, 5), "");
        EXPECT_EQ(growth->Text(6, 5), "No.005");
        EXPECT_EQ(growth->Text(6, 6), "No.006");
        form.OK->click();
        EXPECT_FALSE(form.isVisible());
    });
    ASSERT_EQ(GrowthRates.UBound(), 3);
    ASSERT_TRUE(WritePatFile());
    const auto lines = Lines(dir_ / "TOWN.PAT");
    ResetModelState();
    ASSERT_TRUE(CountPatterns(lines));
    ASSERT_TRUE(ReadPatFile(lines));
    ASSERT_EQ(GrowthRates.UBound(), 3);
    EXPECT_EQ(GrowthRates(3).Years(1), 2000);
    EXPECT_EQ(GrowthRates(3).Years(2), 2010);
    EXPECT_FLOAT_EQ(GrowthRates(3).Percentages(1), 2);
    EXPECT_FLOAT_EQ(GrowthRates(3).Percentages(2), 1.5f);
    EXPECT_EQ(GrowthRates(3).Comment.Trimmed(), "new estate");
    // Shown again, the pattern stands in the last columns.
    OpenEditor([](PatternsForm& form) {
        EXPECT_EQ(form.PatGrid[5]->Text(5, 3), "2010");
        EXPECT_EQ(form.PatGrid[5]->Text(4, 3), "2000");
        form.Cancel->click();
    });
}

}  // namespace
