// Every editor window reached through its menu (or the legend's right click) on the sample:
// an edit, then an OK the window refuses, then each way to leave it -- Cancel (answered No
// where the window asks whether to keep the changes), Escape and the close box. Afterwards
// the model is as it was, the project is not marked changed, and File > Save writes the very
// bytes it wrote before.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "editor_map_test.h"
#include "editors/qt/ctrl_set_form.h"
#include "editors/qt/curve_form.h"
#include "editors/qt/link_form.h"
#include "editors/qt/link_frm2.h"
#include "editors/qt/node_form.h"
#include "editors/qt/patterns_form.h"
#include "editors/qt/quality_forms.h"
#include "editors/window_values.h"
#include "map/map_state.h"
#include "map/qt/map_dialogs.h"
#include "map/qt/map_form.h"
#include "model/app_objects.h"
#include "model/local_cfg.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "options/qt/options_form.h"
#include "platform/clipboard.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "resources/string_table.h"
#include "shell/qt/summary_form.h"
#include "snapshots.h"
#include "support/test_env.h"
#include "tables/qt/data_form_util.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

// Every value the editors store, at full precision, and the flag of a changed project.
std::string ModelText() {
    std::ostringstream s;
    s.precision(9);
    s << fuzz::NetworkSnapshot() << fuzz::ControlSnapshot() << fuzz::QualitySnapshot()
      << fuzz::ReliabilitySnapshot() << fuzz::ContourSnapshot() << fuzz::PatternSnapshot()
      << fuzz::LibrarySnapshot() << WindowValues();
    for (int32_t n = 1; n <= NodeCount; ++n) {
        s << NodeNames(n) << ' ' << NodeX(n) << ' ' << NodeY(n) << ' ' << NodeZ(n) << ' ' << NodeKinds(n);
        for (int32_t c = 1; c <= NodeDemandCounts(n); ++c) s << ' ' << NodeDemands(c, n).AvgDemand;
        s << '\n';
    }
    for (int32_t t = 1; t <= Tanks.UBound(); ++t)
        s << Tanks(t).NodeName.str() << ' ' << Tanks(t).InitLevel << ' ' << Tanks(t).MinLevel << ' '
          << Tanks(t).MaxLevel << ' ' << Tanks(t).Diameter << ' ' << Tanks(t).CurveID << '\n';
    for (int32_t l = 1; l <= LinkCount; ++l)
        s << LinkNames(l) << ' ' << LinkKinds(l) << ' ' << LinkDiameters(l) << ' ' << LinkLengths(l) << ' '
          << LinkRoughness(l) << ' ' << LinkLocalLosses(l) << ' ' << LinkCurveNumbers(l) << '\n';
    for (const VArray<ReactionRecord>* table : {&BulkReactions, &WallReactions, &TankReactions})
        for (int32_t i = 1; i <= table->UBound(); ++i)
            s << (*table)(i).ElementName.str() << ' ' << (*table)(i).Coefficient << '\n';
    for (const VArray2<float>* limits : {&NodeClassLimits, &LinkClassLimits})
        for (int32_t p = 0; !limits->Empty() && p <= limits->UBound(2); ++p)
            for (int32_t k = 1; k <= 9; ++k) s << (*limits)(k, p) << ' ';
    for (int32_t i = 0; !NodeLegendColors.Empty() && i <= NodeLegendColors.UBound(); ++i)
        s << NodeLegendColors(i) << ' ';
    s << "\nlegend " << LegendGradientMode << ' ' << NodeMapParameter << ' ' << LinkMapParameter;
    s << "\noptions " << MapAspectRatio << ' ' << MapFontSize << ' ' << EnginePageSize << ' '
      << AppObject().Settings().DefDiameter << ' ' << AppObject().Settings().DefElevation;
    s << "\ntrace " << TraceNodeIndex << ' ' << TraceNodeName.str();
    s << "\ncounts " << NodeCount << ' ' << JunctionCount << ' ' << TankCount << ' ' << LinkCount;
    s << "\nmodified " << ProjectModified << '\n';
    return s.str();
}

enum class Exit { kCancel, kEscape, kCloseBox };

const char* ExitName(Exit exit) {
    return exit == Exit::kCancel ? "Cancel" : exit == Exit::kEscape ? "Escape" : "the close box";
}

class EditorExitsTest;

// A modal editor window: how it is reached, the edit and the refused OK made in it, and
// whether its Cancel asks whether to keep the changes.
struct ModalRow {
    const char* window;
    std::function<void(EditorExitsTest&, std::function<void(QDialog&)>)> open;
    std::function<void(EditorExitsTest&, QDialog&)> editAndRefuse;
    bool asks = false;
};

class EditorExitsTest : public EditorMapTest {
protected:
    // Every modal editor window, as the user reaches it.
    static std::vector<ModalRow> ModalRows();

    // The menus opened in turn, then the item; the modal window it shows handed to `work`.
    void OpenModal(std::initializer_list<const char*> menus, const char* item,
                   std::function<void(QDialog&)> work) {
        for (const char* menu : menus) main_->ApplyMenuState(menu);
        ASSERT_TRUE(main_->Item(item)->isEnabled()) << item;
        OnForm<QDialog>(std::move(work));
        main_->Item(item)->trigger();
    }
    // OK, which the window must refuse with a message, staying open; `cancel` is the
    // window's Cancel, for leaving it.
    void RefusedOk(QDialog& d, QPushButton* ok, QPushButton* cancel) {
        cancel_ = cancel;
        const std::size_t told = messages_.size();
        Answer();
        ok->click();
        QCoreApplication::processEvents();
        EXPECT_GT(messages_.size(), told) << "OK refused without a word";
        EXPECT_TRUE(d.isVisible()) << "OK was not refused";
    }
    // Leaves the window; a window that asks whether to keep the changes is answered No.
    void Leave(QDialog& d, Exit exit, bool asks) {
        if (asks && exit == Exit::kCancel) Answer(vbNo);
        if (exit == Exit::kCancel) cancel_->click();
        if (exit == Exit::kEscape) SendKey(&d, Qt::Key_Escape);
        if (exit == Exit::kCloseBox) d.close();
        QCoreApplication::processEvents();
        // The options dialog takes no Escape: Cancel then.
        if (d.isVisible() && exit == Exit::kEscape) cancel_->click();
        EXPECT_FALSE(d.isVisible()) << ExitName(exit);
    }
    // File > Save of the model as it stands (marked changed, so that it is written); the
    // bytes of the project's own files and of the user's settings file.
    std::map<std::string, std::string> Saved() {
        ProjectModified = true;
        main_->ApplyMenuState("mnuFile");
        main_->Item("mnuFileSave")->trigger();
        EXPECT_FALSE(ProjectModified);
        std::map<std::string, std::string> bytes;
        for (const std::string& name : projectFiles_) bytes[name] = ReadFileBytes(dir_ / name);
        const fs::path cfg = fs::path(GetLocalAppDir()) / "pelmo.cfg";
        bytes["pelmo.cfg"] = fs::exists(cfg) ? ReadFileBytes(cfg) : std::string();
        return bytes;
    }
    void SetUp() override {
        EditorMapTest::SetUp();
        for (const auto& entry : fs::directory_iterator(dir_))
            if (entry.is_regular_file()) projectFiles_.push_back(entry.path().filename().string());
    }
    // A click on a node's symbol.
    void ClickNode(const char* name) {
        const int32_t node = FindNodeIndex(name);
        ASSERT_GT(node, 0) << name;
        Click(At(node));
    }
    // Types into a grid cell and moves on, as a user leaves the cell.
    static void TypeCell(SpreadGrid* grid, int32_t col, int32_t row, const std::string& text) {
        grid->SetActiveCell(col, row);
        ASSERT_TRUE(grid->CommitUserText(col, row, text)) << col << "," << row << " " << text;
        grid->SetActiveCell(col < grid->MaxCols() ? col + 1 : 1, row);
    }
    static void PasteRows(SpreadGrid* grid, int32_t col, int32_t row, const std::string& rows) {
        Clipboard().SetText(rows);
        grid->setFocus();
        grid->SetActiveCell(col, row);
        SendKey(grid, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
    }

    std::vector<std::string> projectFiles_;
    QPushButton* cancel_ = nullptr;
};

std::vector<ModalRow> EditorExitsTest::ModalRows() {
    return {
        {"Edit > Demand Patterns",
         [](EditorExitsTest& t, auto work) { t.OpenModal({"mnuEdit"}, "mnuEditDemand", work); },
         [](EditorExitsTest& t, QDialog& d) {
             auto& f = dynamic_cast<PatternsForm&>(d);
             t.TypeCell(f.PatGrid[2], 2, 1, "0.5");  // day 1 of pattern 1
             t.TypeCell(f.PatGrid[1], 2, 3, "4");    // an hour row without a pattern number
             t.RefusedOk(d, f.OK, f.Cancel);
         },
         true},
        {"Edit > Curves",
         [](EditorExitsTest& t, auto work) { t.OpenModal({"mnuEdit"}, "mnuEditCurve", work); },
         [](EditorExitsTest& t, QDialog& d) {
             auto& f = dynamic_cast<CurveForm&>(d);
             t.TypeCell(f.Grid2, 5, 1, "70");  // the river pump's head at no flow
             f.Grid2_LostFocus();
             // A tank relation whose elevations fall.
             f.cboTypeCurve->setCurrentIndex(kTankCurves);
             f.cmdAdd->click();
             ASSERT_TRUE(f.Grid1->CommitUserText(1, f.Grid1->MaxRows(), "7"));
             f.Grid1_LostFocus();
             t.PasteRows(f.Grid2, 1, 1, "5\t0\r\n3\t100\r\n");
             t.RefusedOk(d, f.cmdOK, f.cmdCancel);
         }},
        {"Edit > Controls",
         [](EditorExitsTest& t, auto work) { t.OpenModal({"mnuEdit"}, "mnuEditControls", work); },
         [](EditorExitsTest& t, QDialog& d) {
             auto& f = dynamic_cast<CtrlSetForm&>(d);
             t.TypeCell(f.Grid1, 2, 1, "changed");  // a rule's comment
             t.PasteRows(f.Grid1, 1, 4, "LINK NOPIPE OPEN AT TIME 2\r\n");
             t.RefusedOk(d, f.OK, f.Cancel);
         }},
        {"Edit > Water Quality > Concentration patterns",
         [](EditorExitsTest& t, auto work) {
             t.OpenModal({"mnuEdit", "mnuEditQual"}, "mnuEditConcPatterns", work);
         },
         [](EditorExitsTest& t, QDialog& d) {
             auto& f = dynamic_cast<ConcFactForm&>(d);
             while (f.Grid1->MaxCols() < 5) f.AddColumn->click();
             t.TypeCell(f.Grid1, 1, 1, "1");
             t.TypeCell(f.Grid1, 2, 1, "1.5");
             t.TypeCell(f.Grid1, 4, 1, "2");  // a blank multiplier before it
             t.RefusedOk(d, f.OK, f.Cancel);
         }},
        {"Edit > Node > Edit",
         [](EditorExitsTest& t, auto work) {
             t.Menu("mnuEdit", "mnuEditNodeModify");
             t.OnForm<QDialog>(work);
             t.ClickNode("J15");
         },
         [](EditorExitsTest& t, QDialog& d) {
             auto& f = dynamic_cast<NodeForm&>(d);
             f.NdMV->setText("30");
             f.NdX->setText("east");
             t.RefusedOk(d, f.OK, f.Cancel);
         }},
        {"Edit > Node > Add",
         [](EditorExitsTest& t, auto work) {
             t.Menu("mnuEdit", "mnuEditNodeAdd");
             t.OnForm<QDialog>(work);
             t.Click(QPointF(30, 30));
         },
         [](EditorExitsTest& t, QDialog& d) {
             auto& f = dynamic_cast<NodeForm&>(d);
             f.NodeName->setText("NEW1");
             f.NdMV->setText("high");
             t.RefusedOk(d, f.OK, f.Cancel);
         }},
        {"Edit > Link > Edit",
         [](EditorExitsTest& t, auto work) {
             t.Menu("mnuEdit", "mnuEditLinkModify");
             t.OnForm<QDialog>(work);
             const int32_t link = FindLinkIndex("P41");
             t.Click((t.At(LinkNode1(link)) + t.At(LinkNode2(link))) / 2);
         },
         [](EditorExitsTest& t, QDialog& d) {
             auto& f = dynamic_cast<LinkForm&>(d);
             f.Diam->setText("300");
             f.Rc->setText("rough");
             t.RefusedOk(d, f.OK, f.Cancel);
         }},
        {"Edit > Link > Add",
         [](EditorExitsTest& t, auto work) {
             t.Menu("mnuEdit", "mnuEditLinkAdd");
             t.ClickNode("J01");
             t.OnForm<QDialog>(work);
             t.ClickNode("J15");
         },
         [](EditorExitsTest& t, QDialog& d) {
             auto& f = dynamic_cast<LinkFrm2&>(d);
             f.Diam->setText("150");
             f.Lgth->setText("long");
             t.RefusedOk(d, f.OK, f.Cancel);
         }},
        {"File > Project Summary",
         [](EditorExitsTest& t, auto work) { t.OpenModal({"mnuFile"}, "mnuFileProperties", work); },
         [](EditorExitsTest& t, QDialog& d) {
             auto& f = dynamic_cast<TitleForm&>(d);
             // A new first line, and a second one the basic-data file would read as a head.
             f.txtDescription->setPlainText("Town, changed\n[PIPES]");
             t.RefusedOk(d, f.OK, f.Cancel);
         }},
        {"Edit > Water Quality > Water Quality Options",
         [](EditorExitsTest& t, auto work) {
             t.OpenModal({"mnuEdit", "mnuEditQual"}, "mnuEditQualOptions", work);
         },
         [](EditorExitsTest& t, QDialog& d) {
             auto& f = dynamic_cast<QuaOptionsForm&>(d);
             f.CommentBox->setText("changed");
             f.Option1[2]->setChecked(true);  // a trace, from a source no node is
             f.NodeBox->setEditText("NOWHERE");
             t.RefusedOk(d, f.OK, f.Cancel);
         }},
        {"Tools > Options",
         [](EditorExitsTest& t, auto work) { t.OpenModal({"mnuTools"}, "mnuToolsOptions", work); },
         [](EditorExitsTest& t, QDialog& d) {
             auto& f = dynamic_cast<frmOptions&>(d);
             f.Calc->txtGlobalPressSet->setText("33");  // stored first of all pages
             f.Map->AspRat->setText("12");
             t.RefusedOk(d, f.cmdOK, f.cmdCancel);
         }},
        {"the node legend's classes",
         [](EditorExitsTest& t, auto work) {
             t.OnForm<QDialog>(work);
             QWidget* box = TheMapForm()->LegendBoxes[0];
             const QPointF p(10, 10);
             QMouseEvent release(QEvent::MouseButtonRelease, p, box->mapToGlobal(p), Qt::RightButton,
                                 Qt::NoButton, Qt::NoModifier);
             QCoreApplication::sendEvent(box, &release);
         },
         [](EditorExitsTest& t, QDialog& d) {
             auto& f = dynamic_cast<LegendForm&>(d);
             f.ScaleBox[3]->setText("123");
             f.ScaleBox[5]->clear();
             t.RefusedOk(d, f.cmdOK, f.cmdCancel);
         }},
    };
}

TEST_F(EditorExitsTest, ARefusedOkStoresNothingAndEveryWayOutLeavesTheModelAsItWas) {
    const std::map<std::string, std::string> saved = Saved();
    for (const ModalRow& row : ModalRows()) {
        for (Exit exit : {Exit::kCancel, Exit::kEscape, Exit::kCloseBox}) {
            SCOPED_TRACE(std::string(row.window) + ", left by " + ExitName(exit));
            const std::string before = ModelText();
            const int32_t shownBefore = shown_;
            row.open(*this, [&](QDialog& d) {
                ASSERT_NO_FATAL_FAILURE(row.editAndRefuse(*this, d));
                Leave(d, exit, row.asks);
            });
            ASSERT_EQ(shown_, shownBefore + 1) << "the window was not shown";
            ASSERT_EQ(ModalScript::Pending(), 0);
            EXPECT_EQ(ModelText(), before);
        }
    }
    EXPECT_EQ(Saved(), saved);
}

// The network data overview, a window of the document area: an edit, a refused cell and a
// refused adjustment, then Cancel or the close box, each answered No to the question whether
// to keep the changes.
TEST_F(EditorExitsTest, TheOverviewLeftWithoutItsChangesWritesNothing) {
    const std::map<std::string, std::string> saved = Saved();
    const std::string before = ModelText();
    for (Exit exit : {Exit::kCancel, Exit::kCloseBox}) {
        SCOPED_TRACE(ExitName(exit));
        frmData* w = OpenDataWindow(*main_);
        ASSERT_TRUE(w);
        ChooseText(w->cboData, "Nodes (Geo)");
        const int row = DataRowOf(w, "J15");
        ASSERT_GE(row, 0);
        TypeDataCell(w, row, 3, "22");
        const std::size_t told = messages_.size();
        Answer();
        TypeDataCell(w, row, 1, "east");
        // The refused cell is edited again on what was typed: Escape leaves it as it was.
        if (QLineEdit* editor = DataCellEditor(w)) SendKey(editor, Qt::Key_Escape);
        Answer();
        AdjustData(w, "Ground level", "*", "1e30");
        EXPECT_EQ(messages_.size(), told + 2);
        Answer(vbNo);
        if (exit == Exit::kCancel)
            w->cmdCancel->click();
        else
            qobject_cast<QMdiSubWindow*>(w->parentWidget())->close();
        QCoreApplication::processEvents();
        EXPECT_FALSE(TheDataWindow() && TheDataWindow()->isVisible());
        EXPECT_EQ(ModalScript::Pending(), 0);
        EXPECT_EQ(ModelText(), before);
    }
    EXPECT_EQ(Saved(), saved);
}

// The captions a window shows, by where they stand: its title, labels, buttons, frames, tabs,
// list items and grid heads; "&" taken out, texts without a letter (numbers) left out.
std::map<std::string, std::string> Captions(QWidget& window) {
    std::map<std::string, std::string> found;
    auto keep = [&found](const QObject* at, const std::string& part, const QString& text) {
        std::string t = FromQ(text);
        t.erase(std::remove(t.begin(), t.end(), '&'), t.end());
        if (std::none_of(t.begin(), t.end(),
                         [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
            return;
        std::string where;
        for (const QObject* o = at; o; o = o->parent())
            where =
                FromQ(o->objectName().isEmpty() ? QString(o->metaObject()->className()) : o->objectName()) +
                "/" + where;
        found[where + part] = t;
    };
    keep(&window, "title", window.windowTitle());
    for (QLabel* l : window.findChildren<QLabel*>()) keep(l, "", l->text());
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) keep(b, "", b->text());
    for (QGroupBox* g : window.findChildren<QGroupBox*>()) keep(g, "", g->title());
    for (QTabWidget* t : window.findChildren<QTabWidget*>())
        for (int i = 0; i < t->count(); ++i) keep(t, "tab " + std::to_string(i), t->tabText(i));
    for (QComboBox* c : window.findChildren<QComboBox*>())
        for (int i = 0; i < c->count(); ++i) keep(c, "item " + std::to_string(i), c->itemText(i));
    for (QTableWidget* g : window.findChildren<QTableWidget*>())
        for (int col = 0; col < g->columnCount(); ++col)
            keep(g, "head " + std::to_string(col), g->model()->headerData(col, Qt::Horizontal).toString());
    return found;
}

// Every caption of every editor window, the program started in Dutch and then in English: what
// English shows is English, no Dutch caption left in it. A caption the same in both is one of
// the texts the two languages write alike (units, rule words, valve kinds, a word both use) or
// the name of an element of the network.
TEST_F(EditorExitsTest, EveryCaptionOfAnEditorIsInTheLanguageTheProgramStartedIn) {
    const std::set<std::string> alike = {
        "OK",     "Type",     "Reservoir", "Reservoirs", "Diameter", "Min. volume", "Wizard",  "percentage",
        "Editor", "Interval", "Presets",   "Bulk r.c.",  "conc.",    "a",           "b",       "c",
        "sec",    "min",      "m",         "mm",         "m3",       "m3/h",        "m3/hr",   "mg/l",
        "(m2/s)", "H-W",      "D-W1",      "D-W2",       "C-M",      "PRV",         "PSV",     "PBV",
        "FCV",    "TCV",      "TANK",      "NODE",       "LINK",     "IF",          "AT TIME", "ABOVE",
        "BELOW",  "OPEN",     "CLOSED"};
    // The system's names of its fonts.
    const std::string fonts = "/cboFontType/";
    const std::vector<ModalRow> rows = ModalRows();
    std::vector<std::map<std::string, std::string>> shown[2];
    for (const int language : {0, 1}) {
        main_.reset();
        WriteLocalCfg("General Settings", "Language", language == 0 ? "0" : "3000", kConfigFileName);
        StartOn(dir_ / "TOWN.PRO");
        form_ = TheMapForm();
        ASSERT_TRUE(form_);
        ASSERT_EQ(LanguageOffset, language * 3000);
        for (const ModalRow& row : rows)
            row.open(*this, [&](QDialog& d) {
                shown[language].push_back(Captions(d));
                d.close();
            });
    }
    ASSERT_EQ(shown[0].size(), rows.size());
    ASSERT_EQ(shown[1].size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].window);
        EXPECT_FALSE(shown[1][i].empty());
        for (const auto& [where, english] : shown[1][i]) {
            const auto dutch = shown[0][i].find(where);
            if (dutch == shown[0][i].end() || dutch->second != english) continue;
            if (alike.count(english) || FindNodeIndex(english) > 0 || FindLinkIndex(english) > 0) continue;
            if (where.find(fonts) != std::string::npos) continue;
            ADD_FAILURE() << where << ": \"" << english << "\" in both languages";
        }
    }
}

}  // namespace
}  // namespace pelmo::test
