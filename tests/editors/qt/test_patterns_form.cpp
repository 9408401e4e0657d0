// Edit > Demand Patterns the way a user reaches it: the Edit menu, the editor's grids, OK
// or Cancel; what it stores is what the patterns file keeps and the engine uses.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/app_windows.h"
#include "calc/results_engine_util.h"
#include "calc/results_file.h"
#include "calc/results_readers.h"
#include "editor_window_test.h"
#include "editors/qt/patterns_form.h"
#include "engine_results.h"
#include "files/comment_lines.h"
#include "files/pat_file.h"
#include "files/project.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "model/name_index.h"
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
    // Ctrl+V in a grid at a cell, as a user pastes.
    static void PasteAt(SpreadGrid* grid, int32_t col, int32_t row) {
        grid->setFocus();
        grid->SetActiveCell(col, row);
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, "\x16");
        QApplication::sendEvent(grid, &paste);
    }
    // File > Save, then the patterns file as the reader takes it from disk.
    void SaveAndReadBack() {
        main_->ApplyMenuState("mnuFile");
        main_->Item("mnuFileSave")->trigger();
        EXPECT_FALSE(ProjectModified);
        const auto lines = Lines(dir_ / "TOWN.PAT");
        ResetModelState();
        ASSERT_TRUE(CountPatterns(lines));
        ASSERT_TRUE(ReadPatFile(lines));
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
    EXPECT_EQ(HourPatternLengths(2), 23);  // as read: its trailing zeros stay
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
    EXPECT_EQ(HourPatternLengths(2), 23);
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
    // Pattern 2 still ends at 23:00 with a zero: J27's demand then is its other categories'.
    VArray<float> at23(1, NodeCount);
    ReadNodeStepValues(1, 23, at23);
    EXPECT_NEAR(at23(FindNodeIndex("J27")), 0.48, 0.005);
}

// A hand's note after each pattern's last line; pattern 1's row deleted and pattern 2's row
// numbered 1 in the window: pattern 2's note follows it to its number now, pattern 1's is told
// as gone and does not follow the pattern that took its number.
TEST_F(PatternsFormTest, ANoteFollowsItsPatternThroughADeleteAndARenumbering) {
    std::string pat = test::ReadFileBytes(dir_ / "TOWN.PAT");
    pat = test::InsertedAfter(pat, "001 1.5 1.4", "; note on one");
    pat = test::InsertedAfter(pat, "002 0 0 0 0 0 ;", "; note on two");
    ASSERT_FALSE(pat.empty());
    test::WriteFileBytes(dir_ / "TOWN.PAT", pat);
    main_ = ::pelmo::StartWorkbench((dir_ / "TOWN.PRO").string());
    ASSERT_TRUE(main_);
    ASSERT_EQ(AppObject().Status, 1);
    std::vector<std::string> said;
    ModalScript::SetUnscriptedAnswer([&said](QDialog* d) {
        if (auto* box = qobject_cast<QMessageBox*>(d)) said.push_back(FromQ(box->text()));
        d->accept();
    });
    OpenEditor([](PatternsForm& form) {
        SpreadGrid* hours = form.PatGrid[1];
        ASSERT_EQ(hours->Text(1, 1), "1");
        hours->SetActiveCell(1, 1);
        form.DelRow[1]->click();
        ASSERT_EQ(hours->Text(1, 1), "2");
        Type(hours, 1, 1, "1");
        form.OK->click();
    });
    main_->ApplyMenuState("mnuFile");
    main_->Item("mnuFileSave")->trigger();
    const std::string saved = test::ReadFileBytes(dir_ / "TOWN.PAT");
    EXPECT_EQ(test::LineAfter(saved, "001 0 0 0 0 0 ;"), "; note on two") << saved;
    // Pattern 1's where a removal alone puts it: before the section's first pattern line.
    const std::vector<std::string> lines = SplitTextLines(saved);
    const auto one = std::find(lines.begin(), lines.end(), "; note on one");
    ASSERT_NE(one, lines.end()) << saved;
    ASSERT_NE(one, lines.begin());
    EXPECT_EQ((one - 1)->rfind(";=", 0), 0u) << saved;
    std::string told;
    for (const std::string& m : said) told += m + "\n";
    EXPECT_NE(told.find("\"; note on one\" followed 001"), std::string::npos) << told;
    EXPECT_EQ(told.find("note on two"), std::string::npos) << told;
}

TEST_F(PatternsFormTest, RefusedGridKeepsTheWindowOpenAndCancelAsks) {
    main_ = ::pelmo::StartWorkbench((dir_ / "TOWN.PRO").string());
    ASSERT_TRUE(main_);
    const float day6 = DayPatternValues(6, 1);
    ASSERT_NE(day6, 0.5f);
    OpenEditor([this, day6](PatternsForm& form) {
        Type(form.PatGrid[1], 2, 3, "4");    // values without a pattern number
        Type(form.PatGrid[2], 7, 1, "0.5");  // day 6 of day pattern 1
        ExpectMessage();
        form.OK->click();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.tabPatronen->currentIndex(), 0);
        EXPECT_EQ(form.PatGrid[1]->ActiveRow(), 3);
        EXPECT_EQ(form.PatGrid[1]->ActiveCol(), 1);
        // Every grid is checked before any is stored: the day grid was not stored either.
        EXPECT_FLOAT_EQ(DayPatternValues(6, 1), day6);
        EXPECT_FALSE(ProjectModified);
        EXPECT_TRUE(form.PatternsChanged());
        ExpectMessage(vbCancel);
        form.Cancel->click();
        EXPECT_TRUE(form.isVisible());
        ExpectMessage(vbNo);
        form.Cancel->click();
        EXPECT_FALSE(form.isVisible());
    });
    ASSERT_EQ(messages_.size(), 3u);
    EXPECT_EQ(
        messages_[0],
        "Time/Hour multipliers, row 3: please enter the pattern number (a whole number from 1 to 32767).");
    EXPECT_EQ(messages_[1], "Would you like to keep the changes?");
    EXPECT_EQ(HourPatternCount, 2);
    EXPECT_EQ(HourPatternLengths(1), 24);
    EXPECT_FLOAT_EQ(DayPatternValues(6, 1), day6);
    EXPECT_FALSE(ProjectModified);
}

// The time step pasted in the other notation is read as pasted under either decimal symbol:
// a step of 1.5 is no whole number of the unit and is refused saying so, the box keeping it;
// a word is refused at the paste; a whole step is set, saved and read back.
TEST_F(PatternsFormTest, APastedTimeStepIsReadAsPastedAndAPartOneRefused) {
    main_ = ::pelmo::StartWorkbench((dir_ / "TOWN.PRO").string());
    ASSERT_TRUE(main_);
    struct Case {
        bool comma;
        const char *part, *whole;
        int32_t step;
    } cases[] = {{true, "1.5", "2.0", 2}, {false, "1,5", "3,0", 3}};
    for (const Case& c : cases) {
        test::ScopedRegionalOfOpenProject regional(c.comma ? test::CommaSymbols() : test::PointSymbols());
        messages_.clear();
        OpenEditor([&](PatternsForm& form) {
            auto paste = [&form](const char* text) {
                QGuiApplication::clipboard()->setText(text);
                form.txtTime->setFocus();
                form.txtTime->selectAll();
                test::SendKey(form.txtTime, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
            };
            const int32_t before = PatternTimeStep;
            ExpectMessage();
            paste("fluoride");
            ExpectMessage();
            paste(c.part);
            EXPECT_EQ(FromQ(form.txtTime->text()), c.part);
            form.cmdSetTime->click();
            EXPECT_EQ(PatternTimeStep, before);
            EXPECT_EQ(FromQ(form.txtTime->text()), c.part);
            paste(c.whole);
            form.cmdSetTime->click();
            EXPECT_EQ(PatternTimeStep, c.step);
            EXPECT_EQ(FromQ(form.txtTime->text()), std::to_string(c.step));
            form.OK->click();
        });
        ASSERT_EQ(messages_.size(), 2u);
        EXPECT_EQ(messages_[0],
                  "Time step for hour and concentration patterns: \"fluoride\" is not a number.");
        EXPECT_EQ(messages_[1], std::string("Time step for hour and concentration patterns: \"") + c.part +
                                    "\" is not taken. Enter a whole number from 1 to 2147483647.");
        ASSERT_NO_FATAL_FAILURE(SaveAndReadBack());
        EXPECT_EQ(PatternTimeStep, c.step);
        EXPECT_NE(
            test::ReadFileBytes(dir_ / "TOWN.PAT").find("PATTERN TIMESTEP  " + std::to_string(c.step) + " "),
            std::string::npos);
        OpenGivenFile((dir_ / "TOWN.PRO").string());
    }
}

TEST_F(PatternsFormTest, TimeStepAndHourColumns) {
    main_ = ::pelmo::StartWorkbench((dir_ / "TOWN.PRO").string());
    ASSERT_TRUE(main_);
    OpenEditor([this](PatternsForm& form) {
        // Ctrl+A selects the step; the digits typed replace it.
        form.txtTime->setFocus();
        QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, "\x01");
        QApplication::sendEvent(form.txtTime, &selectAll);
        EXPECT_EQ(FromQ(form.txtTime->selectedText()), "1");
        for (char k : std::string("15")) Key(form.txtTime, KeyOf(k), QString(QChar(k)));
        EXPECT_EQ(FromQ(form.txtTime->text()), "15");
        form.cboTimeUnit->setCurrentIndex(1);
        form.TimeCom->setText("quarters");
        form.cmdSetTime->click();
        EXPECT_EQ(PatternTimeStep, 15);
        EXPECT_EQ(PatternTimeUnit, 1);
        EXPECT_EQ(PatternTimeComment, "quarters");
        EXPECT_EQ(form.PatGrid[1]->Text(3, 0), "00:15");
        EXPECT_EQ(form.Graph1->AxisX().timeUnit, ChartControl::kTimeMinutes);
        // No cell was chosen: the chart still shows the first pattern.
        EXPECT_FLOAT_EQ(float(form.Graph1->Y(1, 2)), 0.4f);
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

// The time step row typed and left without its own button: OK keeps it as typed (a comment
// with a blank before it refused first, naming the box, the window open on what was typed),
// the editor shows it again and the save writes it; Cancel asks about it and No keeps nothing.
TEST_F(PatternsFormTest, TheTimeStepRowTypedIsKeptAtOkWithoutItsOwnButton) {
    main_ = ::pelmo::StartWorkbench((dir_ / "TOWN.PRO").string());
    ASSERT_TRUE(main_);
    OpenEditor([this](PatternsForm& form) {
        test::TypeOverText(form.txtTime, "15");
        form.cboTimeUnit->setCurrentIndex(1);
        test::TypeOverText(form.TimeCom, " quarters");
        ExpectMessage();
        form.OK->click();
        ASSERT_TRUE(form.isVisible());
        EXPECT_EQ(FromQ(form.TimeCom->text()), " quarters");
        EXPECT_EQ(form.focusWidget(), form.TimeCom);
        EXPECT_EQ(PatternTimeComment, "hourly");
        EXPECT_FALSE(ProjectModified);
        test::TypeOverText(form.TimeCom, "quarters");
        form.OK->click();
        EXPECT_FALSE(form.isVisible());
    });
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].rfind("Comment pattern: a comment cannot begin with a blank", 0), 0u)
        << messages_[0];
    EXPECT_EQ(PatternTimeStep, 15);
    EXPECT_EQ(PatternTimeUnit, 1);
    EXPECT_EQ(PatternTimeComment, "quarters");
    EXPECT_TRUE(ProjectModified);
    OpenEditor([this](PatternsForm& form) {
        EXPECT_EQ(FromQ(form.txtTime->text()), "15");
        EXPECT_EQ(FromQ(form.TimeCom->text()), "quarters");
        EXPECT_EQ(form.PatGrid[1]->Text(3, 0), "00:15");
        test::TypeOverText(form.TimeCom, "eighths");
        ExpectMessage(vbNo);
        form.Cancel->click();
        EXPECT_FALSE(form.isVisible());
    });
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[1], "Would you like to keep the changes?");
    EXPECT_EQ(PatternTimeComment, "quarters");
    ASSERT_NO_FATAL_FAILURE(SaveAndReadBack());
    EXPECT_EQ(PatternTimeStep, 15);
    EXPECT_EQ(PatternTimeUnit, 1);
    EXPECT_EQ(PatternTimeComment, "quarters");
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

TEST_F(PatternsFormTest, PastedPatternsBeyondRow200AreKeptUpToTheGridsLimit) {
    ScopedMemoryClipboard clipboard;
    struct Case {
        int32_t at, rows;  // pasted at row `at`, numbered as their rows
        int32_t refused;
    } cases[] = {{3, 313, 0}, {3, 1100, 103}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at) + ": " + std::to_string(c.rows));
        messages_.clear();
        main_ = ::pelmo::StartWorkbench((dir_ / "TOWN.PRO").string());
        ASSERT_TRUE(main_);
        std::string text;
        for (int32_t r = c.at; r < c.at + c.rows; ++r) {
            text += std::to_string(r);
            for (int32_t step = 1; step <= 24; ++step) text += "\t" + std::to_string(r % 7 + step) + ".5";
            text += "\tpasted\r\n";
        }
        Clipboard().SetText(text);
        const int32_t kept = c.rows - c.refused;
        OpenEditor([this, &c, kept](PatternsForm& form) {
            SpreadGrid* hours = form.PatGrid[1];
            if (c.refused > 0) ExpectMessage();
            PasteAt(hours, 1, c.at);
            EXPECT_EQ(hours->DataRowCnt(), c.at + kept - 1);
            EXPECT_EQ(hours->Text(1, c.at + kept - 1), std::to_string(c.at + kept - 1));
            EXPECT_EQ(hours->Text(26, c.at + kept - 1), "pasted");
            // The rows between the sample's two patterns and the pasted ones get a pattern.
            for (int32_t r = 3; r < c.at; ++r) {
                hours->SetText(1, r, std::to_string(r));
                hours->SetText(2, r, "1");
            }
            form.OK->click();
            EXPECT_FALSE(form.isVisible());
        });
        if (c.refused > 0) {
            ASSERT_EQ(messages_.size(), 1u);
            EXPECT_EQ(messages_[0], "Rows not pasted: " + std::to_string(c.refused) +
                                        " (the table holds no more than 999 rows).");
        } else {
            EXPECT_TRUE(messages_.empty());
        }
        EXPECT_EQ(ModalScript::UnscriptedCount(), 0);
        ASSERT_NO_FATAL_FAILURE(SaveAndReadBack());
        EXPECT_EQ(HourPatternCount, c.at + kept - 1);
        const int32_t last = HourPatternCount;
        EXPECT_EQ(HourPatternNumbers(last), c.at + kept - 1);
        EXPECT_EQ(HourPatternLengths(last), 24);
        EXPECT_FLOAT_EQ(HourPatternValues(last, 24), float(last % 7 + 24) + 0.5f);
        main_.reset();
        CopySample("patterns");
    }
}

TEST_F(PatternsFormTest, BadCellsAreRefusedWithAMessageAndStayInEditMode) {
    main_ = ::pelmo::StartWorkbench((dir_ / "TOWN.PRO").string());
    ASSERT_TRUE(main_);
    struct Case {
        int32_t kind, col, row;
        const char* typed;
        const char* message;
    } cases[] = {
        // Each message names the cell by its column's heading and its row.
        {1, 3, 1, "abc",
         "01:00, row 1: \"abc\" does not fit this cell. \"abc\" is not a number. Type a number from -1E+10 "
         "to "
         "1E+10."},
        {1, 3, 1, "99999999999999",
         "01:00, row 1: \"99999999999999\" does not fit this cell. Type a number from -1E+10 to 1E+10."},
        {1, 1, 2, "1000",
         "Pattern, row 2: \"1000\" does not fit this cell. Type a whole number from 0 to 999."},
        // "," groups digits here: 1250 or 1.25, and nothing tells which.
        {1, 3, 1, "1,250",
         "01:00, row 1: \"1,250\" does not fit this cell. \"1,250\" can be read as 1250 or as 1.25: type the "
         "number you mean. Type a number from -1E+10 to 1E+10."},
        {2, 1, 1, "1.5",
         "Pattern, row 1: \"1.5\" does not fit this cell. Type a whole number from 0 to 999."},
        {3, 2, 1, "x",
         "multiplier, row 1: \"x\" does not fit this cell. \"x\" is not a number. Type a number from -1E+10 "
         "to "
         "1E+10."},
    };
    OpenEditor([this, &cases](PatternsForm& form) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            messages_.clear();
            form.tabPatronen->setCurrentIndex(c.kind - 1);
            SpreadGrid* grid = form.PatGrid[std::size_t(c.kind)];
            const std::string before = grid->Text(c.col, c.row);
            ExpectMessage();
            TypeKeys(grid, c.col, c.row, c.typed);
            QLineEdit* again = OpenEditorOf(grid);
            ASSERT_EQ(messages_.size(), 1u);
            EXPECT_EQ(messages_[0], c.message);
            ASSERT_TRUE(again);
            EXPECT_EQ(FromQ(again->text()), c.typed);
            EXPECT_EQ(grid->ActiveCol(), c.col);
            EXPECT_EQ(grid->ActiveRow(), c.row);
            Key(again, Qt::Key_Escape);
            EXPECT_EQ(grid->Text(c.col, c.row), before);
        }
        // OK with a refused text still open keeps the window open on the cell.
        form.tabPatronen->setCurrentIndex(0);
        messages_.clear();
        TypeKeys(form.PatGrid[1], 4, 2, "1e99", false);
        ExpectMessage();
        form.OK->click();
        EXPECT_TRUE(form.isVisible());
        ASSERT_EQ(messages_.size(), 1u);
        QLineEdit* again = OpenEditorOf(form.PatGrid[1]);
        ASSERT_TRUE(again);
        EXPECT_EQ(FromQ(again->text()), "1e99");
        again->setText("2");
        form.OK->click();
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0);
    EXPECT_FLOAT_EQ(HourPatternValues(2, 3), 2);
    EXPECT_FLOAT_EQ(HourPatternValues(1, 2), 0.4f);
}

TEST_F(PatternsFormTest, APatternWithoutValuesIsRefusedOnOkAndOneOfZerosKept) {
    ScopedMemoryClipboard clipboard;
    main_ = ::pelmo::StartWorkbench((dir_ / "TOWN.PRO").string());
    ASSERT_TRUE(main_);
    OpenEditor([this](PatternsForm& form) {
        SpreadGrid* hours = form.PatGrid[1];
        // Every value of the pasted pattern is refused: the paste says so ...
        Clipboard().SetText("7\tabc\tdef\tnight\r\n");
        ExpectMessage();
        PasteAt(hours, 1, 3);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0],
                  "Pasted cells not taken: 3. The first, in row 3, column 2: \"abc\" is not a number. Type "
                  "a number from -1E+10 to 1E+10.");
        EXPECT_EQ(hours->Text(1, 3), "7");
        // ... and OK does not let the pattern without values go.
        ExpectMessage();
        form.OK->click();
        EXPECT_TRUE(form.isVisible());
        ASSERT_EQ(messages_.size(), 2u);
        EXPECT_EQ(messages_[1], "Pattern 7 holds no values.");
        EXPECT_EQ(form.tabPatronen->currentIndex(), 0);
        EXPECT_EQ(hours->ActiveRow(), 3);
        EXPECT_EQ(hours->ActiveCol(), 2);
        // A pattern of zeros is a pattern.
        Type(hours, 2, 3, "0");
        Type(hours, 3, 3, "0");
        form.OK->click();
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0);
    ASSERT_NO_FATAL_FAILURE(SaveAndReadBack());
    ASSERT_EQ(HourPatternCount, 3);
    EXPECT_EQ(HourPatternNumbers(3), 7);
    EXPECT_EQ(HourPatternLengths(3), 2);
    EXPECT_FLOAT_EQ(HourPatternValues(3, 2), 0);
}

TEST_F(PatternsFormTest, GrowthPercentagesStayInTheirColumnsAfterSaveAndReopen) {
    // Cells typed into growth rows 3 and 4 (columns 1-5 years, 7-11 percentages).
    struct Case {
        std::vector<std::pair<int32_t, const char*>> cells;
    } cases[] = {
        {{{4, "2000"}, {5, "2010"}, {7, "2"}}},  // "% yr 1-2" with years in year 4 and 5 only
        {{{4, "2000"}, {5, "2010"}, {10, "2"}, {11, "1.5"}}},
        {{{2, "1990"}, {3, "2000"}, {4, "2010"}, {5, "2020"}, {8, "1"}, {9, "2"}, {10, "3"}, {11, "4"}}},
        {{{3, "2000"}, {4, "2010"}, {5, "2020"}, {7, "0.5"}, {11, "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells.size());
        main_ = ::pelmo::StartWorkbench((dir_ / "TOWN.PRO").string());
        ASSERT_TRUE(main_);
        OpenEditor([&c](PatternsForm& form) {
            form.tabPatronen->setCurrentIndex(4);
            for (auto [col, text] : c.cells) Type(form.PatGrid[5], col, 3, text);
            form.OK->click();
            EXPECT_FALSE(form.isVisible());
        });
        main_->ApplyMenuState("mnuFile");
        main_->Item("mnuFileSave")->trigger();
        EXPECT_FALSE(ProjectModified);
        // Opened again, the row shows what was typed, where it was typed.
        main_.reset();
        main_ = ::pelmo::StartWorkbench((dir_ / "TOWN.PRO").string());
        ASSERT_TRUE(main_);
        OpenEditor([&c](PatternsForm& form) {
            SpreadGrid* growth = form.PatGrid[5];
            for (int32_t col = 1; col <= 11; ++col) {
                if (col == 6) continue;
                double expected = 0, shown = 0;
                for (auto [typedCol, text] : c.cells)
                    if (typedCol == col) expected = std::stod(text);
                growth->NumberAt(col, 3, shown);
                EXPECT_DOUBLE_EQ(shown, expected) << "column " << col;
            }
            form.Cancel->click();
        });
        main_.reset();
        CopySample("patterns");
    }
}

TEST_F(PatternsFormTest, ChartTimeLabelsOfAWeekOfHoursStandApart) {
    main_ = ::pelmo::StartWorkbench((dir_ / "TOWN.PRO").string());
    ASSERT_TRUE(main_);
    OpenEditor([](PatternsForm& form) {
        // A week of hourly steps: labels with the day, the pattern drawn over all of them.
        while (form.HourStepCount() < 168) form.AddHourCol->click();
        form.cmdSetTime->click();
        ChartControl& chart = *form.Graph1;
        ASSERT_EQ(chart.NumPoints(1), 168);
        EXPECT_EQ(chart.AxisX().timeFormat, "%H:%M (dag %d)");
        const QSize size = chart.size();
        ASSERT_GT(size.width(), 100);
        const auto labels = chart.LabelsX(size);
        ASSERT_GE(labels.size(), 2u);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            EXPECT_GE(labels[i].rect.left(), 0) << labels[i].text;
            EXPECT_LE(labels[i].rect.right(), size.width()) << labels[i].text;
            if (i > 0) {
                EXPECT_GT(labels[i].rect.left(), labels[i - 1].rect.right()) << labels[i].text;
            }
        }
        form.Cancel->click();
    });
}

}  // namespace
