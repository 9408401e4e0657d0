// Random sequences through the real windows that take numbers, each reached from its menu
// (or the legend's right click) on the sample: Tools > Options, Edit > Controls, Edit >
// Demand Patterns, Edit > Curves, Edit > Water Quality's concentration patterns and the
// node legend, and the windows of texts and file names: File > Save As, File > Project
// Summary, the rules' comments, the prefixes of new names. Each step types or pastes values
// from the edges (numbers in both notations, 1E-46, 46 decimals, 39 nines, grouping, words)
// or texts holding what the boxes refuse (";", a blank or "." in a file name, a head mark, a
// thousand characters) into boxes and grid cells, then presses OK; what a window refuses
// leaves it open and is cancelled, and no file-name box ever holds what its keys refuse. After every step the
// program is running and what the windows hold is what the readers and the engine take; every few steps File
// > Save, and the project opened again says nothing and holds what was saved.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "editor_window_test.h"
#include "editors/control_rules_check.h"
#include "editors/qt/ctrl_set_form.h"
#include "editors/qt/curve_form.h"
#include "editors/qt/patterns_form.h"
#include "editors/qt/quality_forms.h"
#include "editors/window_values.h"
#include "files/file_keywords.h"
#include "files/phf_file.h"
#include "map/qt/map_dialogs.h"
#include "map/qt/map_form.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/fixed_string.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "model/network_edit.h"
#include "model/window_utils_logic.h"
#include "options/qt/options_form.h"
#include "platform/clipboard.h"
#include "platform/qt/modal_script.h"
#include "shell/project_commands.h"
#include "shell/qt/save_as_form.h"
#include "shell/qt/summary_form.h"

namespace pelmo::test {
namespace {

class WindowPropertyTest : public EditorWindowTest {
protected:
    int32_t Pick(int32_t from, int32_t to) { return std::uniform_int_distribution<int32_t>(from, to)(rng_); }
    bool Chance(int32_t percent) { return Pick(1, 100) <= percent; }
    template <class T>
    const T& OneOf(const std::vector<T>& items) {
        return items[std::size_t(Pick(0, int32_t(items.size()) - 1))];
    }
    // A number typed or pasted, from the edges.
    std::string Number() {
        static const std::vector<std::string> edges = {"0",        "2.5",
                                                       "2,5",      "-1.5",
                                                       "1E-46",    "0." + std::string(45, '0') + "1",
                                                       "1e30",     std::string(39, '9'),
                                                       "1,234.5",  "1.234,5",
                                                       "fluoride", "12abc",
                                                       "",         "7",
                                                       "150,5",    "0.25",
                                                       "-0,75"};
        if (Chance(60)) return OneOf(edges);
        std::string text = std::to_string(Pick(0, 500)) + "." + std::to_string(Pick(0, 99));
        if (Chance(50)) std::replace(text.begin(), text.end(), '.', ',');
        return text;
    }
    static void PasteInto(QLineEdit* box, const std::string& text) {
        QGuiApplication::clipboard()->setText(ToQ(text));
        box->setFocus();
        box->selectAll();
        SendKey(box, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
    }
    static void PasteAt(SpreadGrid* grid, int32_t col, int32_t row, const std::string& text) {
        Clipboard().SetText(text);
        grid->setFocus();
        grid->SetActiveCell(col, row);
        SendKey(grid, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
    }
    // A text holding what one box or another refuses.
    std::string Text() {
        static const std::vector<std::string> texts = {
            "X;Y",   "my town.v2", "[END]",       "A B", "$$", "LINK P12 CLOSED AT TIME 12 HOURS ; x",
            "a:b/c", "GLOBAL",     "Repair Crew", "K",   "",   std::string(1000, 'x')};
        return OneOf(texts);
    }
    // Types into a box key by key or pastes into it.
    void Enter(QLineEdit* box, const std::string& text) {
        if (Chance(50)) return PasteInto(box, text);
        box->setFocus();
        TypeOverText(box, text);
    }
    // OK; a window that refused stays open, has said why, and is cancelled.
    static void OkOrCancel(QDialog& form, QPushButton* ok) {
        const int32_t said = ModalScript::UnscriptedCount();
        ok->click();
        QCoreApplication::processEvents();
        if (!form.isVisible()) return;
        EXPECT_GT(ModalScript::UnscriptedCount(), said) << "refused without a word";
        form.close();
    }

    // ---- Steps

    void Options() {
        OpenFromMenu<frmOptions>({"mnuTools"}, "mnuToolsOptions", [this](frmOptions& form) {
            for (QTreeWidgetItem* item = form.TreeView1->topLevelItem(5); item; item = nullptr)
                emit form.TreeView1->itemClicked(item, 0);
            for (QLineEdit* box : {form.Calc->txtMass, form.Calc->txtViscosity, form.Calc->txtGlobalPressSet,
                                   form.Calc->txtPageSize, form.Defaults->txtDefaultDiameter,
                                   form.Defaults->txtDefaultRoughness, form.Defaults->txtDefaultElevation})
                if (Chance(40)) Enter(box, Number());
            OkOrCancel(form, form.cmdOK);
        });
        // What the page keeps is what the files and the engine take.
        ASSERT_GT(Density, 0);
        ASSERT_GT(Viscosity, 0);
        ASSERT_TRUE(std::isfinite(DefaultPressureThreshold));
        ASSERT_GT(DefaultDiameter, 0);
    }

    void Controls() {
        OpenFromMenu<CtrlSetForm>({"mnuEdit"}, "mnuEditControls", [this](CtrlSetForm& form) {
            const std::string rules[] = {
                "LINK PRV1 " + Number() + " AT TIME " + Number() + " HOURS",
                "LINK PUMP1 CLOSED IF NODE TOWER ABOVE " + Number(),
                "LINK P12 PERCENTAGE " + Number() + " LINK P11",
            };
            PasteAt(form.Grid1, 1, ControlRules.UBound() + 1, rules[Pick(0, 2)] + "\r\n");
            OkOrCancel(form, form.OK);
        });
        for (int32_t i = 1; i <= ControlRules.UBound(); ++i) {
            int32_t bad = 0;
            ASSERT_EQ(CheckControlLine(ControlRules(i).RuleText.Trimmed(), bad, true).number, 0)
                << ControlRules(i).RuleText.Trimmed();
        }
    }

    // A text pasted into a file-name box of File > Save As: refused when the box's keys would
    // refuse it, the box keeping its name; then Cancel.
    void SaveAsNames() {
        OpenFromMenu<ProjectOutForm>({"mnuFile"}, "mnuFileSaveAs", [this](ProjectOutForm& form) {
            QLineEdit* box = OneOf(std::vector<QLineEdit*>{form.ProjectBox, form.BasisBox, form.PatternBox,
                                                           form.SturingBox, form.WaterQuaBox, form.CoordBox,
                                                           form.PumpBox, form.ContourBox});
            const std::string before = FromQ(box->text());
            const std::string pasted = Text();
            PasteInto(box, pasted);
            const std::string after = FromQ(box->text());
            ASSERT_TRUE(after == before || FileNameForbiddenChars(after).empty()) << pasted;
            form.Cancel->click();
        });
        for (int32_t k = 0; k < kKindCount; ++k)
            ASSERT_TRUE(FileNameForbiddenChars(BoxName(KindFileName(k))).empty()) << KindFileName(k);
    }

    // The project's description, a rule's comment and the prefixes of new names: texts typed
    // or pasted, OK taken or refused with a word.
    void Texts() {
        switch (Pick(0, 2)) {
            case 0:
                OpenFromMenu<TitleForm>({"mnuFile"}, "mnuFileProperties", [this](TitleForm& form) {
                    form.txtDescription->moveCursor(QTextCursor::End);
                    QGuiApplication::clipboard()->setText(ToQ((Chance(50) ? "\n" : "") + Text()));
                    form.txtDescription->setFocus();
                    SendKey(form.txtDescription, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
                    OkOrCancel(form, form.OK);
                });
                break;
            case 1:
                OpenFromMenu<CtrlSetForm>({"mnuEdit"}, "mnuEditControls", [this](CtrlSetForm& form) {
                    const int32_t row = Pick(1, std::max(1, ControlRules.UBound()));
                    PasteAt(form.Grid1, Pick(1, 2), row, Text() + "\r\n");
                    OkOrCancel(form, form.OK);
                });
                break;
            default:
                OpenFromMenu<frmOptions>({"mnuTools"}, "mnuToolsOptions", [this](frmOptions& form) {
                    for (QLineEdit* box :
                         {form.Defaults->txtPrefixNodeName, form.Defaults->txtPrefixLinkName})
                        if (Chance(60)) Enter(box, Text());
                    OkOrCancel(form, form.cmdOK);
                });
                break;
        }
        for (int32_t i = 1; i <= ControlRules.UBound(); ++i)
            ASSERT_EQ(ControlRules(i).RuleText.str().find(';'), std::string_view::npos);
        ASSERT_TRUE(ElementNameRefusal(NewNodeName(), true).empty()) << NewNodeName();
        ASSERT_TRUE(ElementNameRefusal(NewLinkName(), false).empty()) << NewLinkName();
    }

    void Patterns() {
        OpenFromMenu<PatternsForm>({"mnuEdit"}, "mnuEditDemand", [this](PatternsForm& form) {
            const int32_t kind = Pick(1, 4);
            form.tabPatronen->setCurrentIndex(kind - 1);
            SpreadGrid* grid = form.PatGrid[std::size_t(kind)];
            std::string row = std::to_string(Pick(1, 9));
            for (int32_t c = 2; c < std::min(grid->MaxCols(), 6); ++c) row += "\t" + Number();
            PasteAt(grid, 1, Pick(1, 4), row + "\r\n");
            if (Chance(20)) {
                PasteInto(form.txtTime, Number());
                form.cmdSetTime->click();
            }
            OkOrCancel(form, form.OK);
        });
        for (int32_t i = 1; i <= HourPatternCount && i <= HourPatternLengths.UBound(); ++i)
            ASSERT_LE(HourPatternLengths(i), HourPatternValues.UBound(2));
        ASSERT_GE(PatternTimeStep, 1);
    }

    void Curves() {
        OpenFromMenu<CurveForm>({"mnuEdit"}, "mnuEditCurve", [this](CurveForm& form) {
            form.cboTypeCurve->setCurrentIndex(Pick(0, 2));
            if (form.Grid1->MaxRows() == 0 || Chance(30)) {
                form.cmdAdd->click();
                const int32_t row = form.Grid1->MaxRows();
                form.Grid1->SetActiveCell(1, row);
                form.Grid1->CommitUserText(1, row, std::to_string(50 + Pick(0, 40)));
                form.Grid1_LostFocus();
            }
            if (form.Kind() != kTankCurves && Chance(30)) form.optTypePoints[Pick(0, 1)]->setChecked(true);
            std::string rows;
            for (int32_t r = Pick(0, 3); r > 0; --r) {
                for (int32_t c = 1; c <= form.Grid2->MaxCols(); ++c) rows += (c > 1 ? "\t" : "") + Number();
                rows += "\r\n";
            }
            if (!rows.empty() && form.Grid2->MaxRows() > 0) PasteAt(form.Grid2, 1, 1, rows);
            form.Grid2_LostFocus();
            OkOrCancel(form, form.cmdOK);
        });
        // The library holds only curves its reader takes.
        for (const VArray<PumpCurve>* curves : {&PumpCurves, &HydrantCurves})
            for (int32_t i = 1; i <= curves->UBound(); ++i) {
                const PumpCurve& c = (*curves)(i);
                ASSERT_EQ(CurveRowsRefusal(false, c.CurveType.str() == "P ", SafeCInt(c.RowCount.str())), 0)
                    << c.CurveNumber;
            }
        for (int32_t i = 1; i <= TankCurves.UBound(); ++i)
            ASSERT_EQ(CurveRowsRefusal(true, true, TankCurves(i).RowCount), 0)
                << TankCurves(i).TankCurveNumber;
    }

    void ConcentrationPatterns() {
        OpenFromMenu<ConcFactForm>({"mnuEdit", "mnuEditQual"}, "mnuEditConcPatterns",
                                   [this](ConcFactForm& form) {
                                       if (form.Grid1->MaxCols() < 4) form.AddColumn->click();
                                       std::string row = std::to_string(Pick(1, 9));
                                       for (int32_t c = 2; c < form.Grid1->MaxCols(); ++c)
                                           row += "\t" + Number();
                                       PasteAt(form.Grid1, 1, Pick(1, 3), row + "\r\n");
                                       OkOrCancel(form, form.OK);
                                   });
    }

    void Legend() {
        bool shown = false;
        ModalScript::Push([&](QDialog* d) {
            auto* form = dynamic_cast<LegendForm*>(d);
            ASSERT_TRUE(form);
            shown = true;
            for (int32_t k = 0; k < 9; ++k)
                if (Chance(20)) Enter(form->ScaleBox[std::size_t(k)], Number());
            if (Chance(20)) Enter(form->txtGrens, Number());
            if (Chance(20)) Enter(form->txtGrootte, Number());
            OkOrCancel(*form, form->cmdOK);
        });
        QWidget* box = TheMapForm()->LegendBoxes[0];
        const QPointF p(10, 10);
        QMouseEvent release(QEvent::MouseButtonRelease, p, box->mapToGlobal(p), Qt::RightButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(box, &release);
        ASSERT_TRUE(shown);
        for (int32_t k = 1; k <= 9; ++k) ASSERT_TRUE(std::isfinite(NodeClassLimits(k, NodeMapParameter)));
    }

    // File > Save; the project opened again says nothing and holds what was saved.
    void SaveAndReopen() {
        main_->ApplyMenuState("mnuFile");
        main_->Item("mnuFileSave")->trigger();
        ASSERT_FALSE(ProjectModified);
        const std::string saved = WindowValues() + KeptTexts();
        std::vector<std::string> rules;
        for (int32_t i = 1; i <= ControlRules.UBound(); ++i)
            rules.push_back(ControlRules(i).RuleText.Trimmed());
        const int32_t said = ModalScript::UnscriptedCount();
        // The one word the open may say: a pattern or curve the windows let the network name
        // that its file lacks (a pattern removed that junctions still name).
        std::vector<std::string> told;
        test::PushMessageAnswer(told);
        OpenGivenFile((dir_ / "TOWN.PRO").string());
        const int32_t saidNow = ModalScript::UnscriptedCount();
        if (told.empty()) ModalScript::Clear();  // the answer no box took
        ASSERT_EQ(saidNow, said) << "the project opened again with a message";
        for (const std::string& m : told) ASSERT_NE(m.find(Str(1879)), std::string::npos) << m;
        ASSERT_EQ(WindowValues() + KeptTexts(), saved);
        // No name the boxes refused reached the project file.
        ASSERT_EQ(ReadFileBytes(dir_ / "TOWN.PRO"), pro_);
        ASSERT_EQ(ControlRules.UBound(), int32_t(rules.size()));
        // The same rules, each number the same (a save writes it in the file's form).
        for (int32_t i = 1; i <= ControlRules.UBound(); ++i) {
            const std::vector<std::string> before = RuleWords(rules[std::size_t(i - 1)]);
            const std::vector<std::string> after = RuleWords(ControlRules(i).RuleText.Trimmed());
            ASSERT_EQ(after.size(), before.size()) << rules[std::size_t(i - 1)];
            for (std::size_t w = 1; w < before.size(); ++w) {
                double a = 0, b = 0;
                if (ReadTypedNumber(before[w], a))
                    ASSERT_TRUE(ReadTypedNumber(after[w], b) && a == b) << rules[std::size_t(i - 1)];
                else
                    ASSERT_EQ(after[w], before[w]);
            }
        }
    }

    // The texts the windows keep: the description and the rules' comments.
    static std::string KeptTexts() {
        std::string texts;
        for (int32_t k = 1; k <= 8; ++k) texts += TitleLines(k).Trimmed() + "\n";
        for (int32_t i = 1; i <= ControlRules.UBound(); ++i)
            texts += ControlRules(i).Comment.Trimmed() + "\n";
        return texts;
    }

    std::mt19937 rng_;
    std::string pro_;  // the project file as the sample has it
};

TEST_F(WindowPropertyTest, RandomValuesThroughTheWindowsAreTakenAsTypedOrRefusedAndSavedAsTaken) {
    CopySample("window-property");
    pro_ = ReadFileBytes(dir_ / "TOWN.PRO");
    StartWorkbench();
    ASSERT_TRUE(main_);
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"options", [this] { Options(); }},
        {"controls", [this] { Controls(); }},
        {"patterns", [this] { Patterns(); }},
        {"curves", [this] { Curves(); }},
        {"concentration patterns", [this] { ConcentrationPatterns(); }},
        {"legend", [this] { Legend(); }},
        {"save-as names", [this] { SaveAsNames(); }},
        {"texts", [this] { Texts(); }},
    };
    std::map<std::string, int> ran;
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ScopedRegional regional(seed % 2 ? PointSymbols() : CommaSymbols());
        // The project opened in the notation of the session, as after a start.
        OpenGivenFile((dir_ / "TOWN.PRO").string());
        rng_.seed(seed * 104729);
        std::string done;
        for (int32_t step = 1; step <= 24; ++step) {
            const auto& [name, run] = steps[std::size_t(Pick(0, int32_t(steps.size()) - 1))];
            done += std::string("  ") + name + "\n";
            ++ran[name];
            ASSERT_NO_FATAL_FAILURE(run()) << done;
            ASSERT_TRUE(main_ && main_->isVisible()) << done;
            if (step % 6 == 0) {
                ASSERT_NO_FATAL_FAILURE(SaveAndReopen()) << done;
            }
        }
    }
    for (const auto& [name, run] : steps) EXPECT_GE(ran[name], 3) << name;
}

}  // namespace
}  // namespace pelmo::test
