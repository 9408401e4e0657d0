// A language switch through Tools > Options > General with every kind of window open: each
// window's captions, headings, axis titles, labels and buttons that the program wrote are in
// the new language at once, and what the user typed (a graph's caption and axis title, a
// table's filter, an edit in the network data overview) stays as typed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "calc/qt/reliability_forms.h"
#include "calc/reliability_items.h"
#include "calc/reliability_supply.h"
#include "calc/results_times.h"
#include "graphs/qt/graph_form.h"
#include "graphs/qt/graph_windows.h"
#include "map/qt/map_form.h"
#include "model/name_index.h"
#include "model/reg_settings.h"
#include "options/qt/options_form.h"
#include "resources/string_table.h"
#include "shell/add_ins.h"
#include "shell/qt/form_windows.h"
#include "shell/qt/mdi_main.h"
#include "tables/qt/data_form.h"
#include "tables/qt/info_form.h"
#include "tables/qt/playback_form.h"
#include "tables/qt/report_form.h"
#include "tables/qt/table_window_test.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

// One text a window shows: how to read it, and what it is after the switch to Dutch. A text
// the program wrote changes; one the user typed is the same in both.
struct Shown {
    std::string what;
    std::function<std::string()> read;
    std::string dutch;
    bool typed = false;
};

class WindowLanguageTest : public TableWindowTest {
protected:
    void TearDown() override {
        LanguageOffset = 3000;
        UnloadInfoWindow();
        if (frmReliability* f = TheReliabilityForm()) delete f;
        if (frmData* w = TheDataWindow()) w->ForceUnload();
        TableWindowTest::TearDown();
    }
    void Menu(const char* bar, const char* item) {
        main_->ApplyMenuState(bar);
        ASSERT_TRUE(main_->Item(item)->isEnabled()) << item;
        main_->Item(item)->trigger();
        QCoreApplication::processEvents();
    }
    // Info > Information Overview and a click beside the node (right on a node of the
    // sample's grid two pipes' middles are as near, and the map would ask which).
    void ShowNodeInInfo(const char* name) {
        Menu("mnuInfo", "mnuInfoQuickView");
        MapForm* map = TheMapForm();
        ASSERT_TRUE(map);
        const int32_t n = FindNodeIndex(name);
        const QPointF p = map->PixelOf(NodeX(n), NodeY(n)) + QPointF(1, 2);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(
                type, p, map->Map->mapToGlobal(p), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton),
                Qt::NoModifier);
            QApplication::sendEvent(map->Map, &e);
        }
        ASSERT_TRUE(TheInfoForm());
        ASSERT_EQ(TheInfoForm()->Grid1->Text(2, 1), name);
    }
    // Tools > Options > General, Nederlands, OK.
    void SwitchToDutch() {
        OpenFromMenu<frmOptions>({"mnuTools"}, "mnuToolsOptions", [](frmOptions& form) {
            form.Common->cboLanguage->setCurrentRow(0);
            form.cmdOK->click();
        });
        ASSERT_EQ(LanguageOffset, 0);
    }
    // Every text read before the switch and after it.
    static void ExpectSwitched(const std::vector<Shown>& texts, const std::function<void()>& switchLanguage) {
        std::vector<std::string> before;
        for (const Shown& s : texts) before.push_back(s.read());
        switchLanguage();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(texts[i].what);
            EXPECT_EQ(texts[i].read(), texts[i].dutch);
            if (texts[i].typed)
                EXPECT_EQ(before[i], texts[i].dutch);
            else
                EXPECT_NE(before[i], texts[i].dutch);
        }
    }
    static std::string Dutch(int32_t id) { return LoadResString(id); }
    // A text the program composes, as it reads in Dutch.
    static std::string InDutch(const std::function<std::string()>& compose) {
        const int32_t offset = LanguageOffset;
        LanguageOffset = 0;
        std::string text = compose();
        LanguageOffset = offset;
        return text;
    }
    static std::string Caption(QWidget* w) { return FromQ(w->parentWidget()->windowTitle()); }
    // The names of the elements of the rows shown (a row's label also names its kind).
    static std::string Elements(const frmTable* t) {
        std::string names;
        for (int32_t r = 1; r <= t->Grid1->MaxRows(); ++r) {
            const std::string label = t->Grid1->Text(0, r);
            names += (r > 1 ? "," : "") + label.substr(label.rfind(' ') + 1);
        }
        return names;
    }
    static int32_t ColumnHeaded(const frmTable* t, const std::string& start) {
        for (int32_t c = 1; c <= t->Grid1->MaxCols(); ++c)
            if (t->Grid1->Text(c, 0).rfind(start, 0) == 0) return c;
        return 0;
    }
};

// The results of the sample open: a node table with a filter, a table opened without a kind,
// a graph of heads with a typed axis title, a graph of flows with a typed caption, a pump's
// curve with a typed axis title, the generated output summary, the playback window and the
// information window.
TEST_F(WindowLanguageTest, EveryWindowOverTheResultsTakesTheNewLanguage) {
    const fs::path dir = CopyFolder(Calculated(), "languages");
    // The engine's report of another hour: the summary is the one the program writes.
    fs::last_write_time(dir / "$", fs::last_write_time(dir / "TOWN.OUT") - std::chrono::hours(3));
    ASSERT_NO_FATAL_FAILURE(OpenResults(dir / "TOWN.OUT"));
    main_->show();

    frmTable* bare = OpenTable();
    frmTable* nodes = OpenTable();
    ASSERT_TRUE(bare && nodes);
    nodes->cboTableType->SetListIndex(0);
    Activate(nodes);
    const int32_t level = ColumnHeaded(nodes, "Ground Level");
    ASSERT_GT(level, 0);
    nodes->chkFilter->click();
    nodes->Plist->SetListIndex(nodes->Plist->FindExact(Cell(nodes, 12, 0)));  // Head +GL
    nodes->Oplist->SetListIndex(0);                                           // <
    nodes->VText->setText("30");
    nodes->cmdFilter->click();
    ASSERT_LT(nodes->Grid1->MaxRows(), NodeCount);

    auto* heads = qobject_cast<GraphForm*>(GraphForms[ShowNodeGraph({1, 2}, 12)].data());
    auto* flows = qobject_cast<GraphForm*>(GraphForms[ShowLinkGraph({1}, 2)].data());
    ASSERT_TRUE(heads && flows);
    auto* curve = qobject_cast<GraphForm*>(GraphForms[ShowCurveGraph(FindLinkIndex("PUMP1"))].data());
    ASSERT_TRUE(curve);
    curve->Data().Yaxis.Title = "Head of the river pump";
    heads->Data().Yaxis.Title = "Heads of the first two";
    flows->Data().Caption = "My flows";
    flows->setWindowTitle("My flows");

    Menu("mnuReport", "mnuReportSummary");
    auto* summary = qobject_cast<ReportForm*>(main_->MdiArea()->activeSubWindow()->widget());
    ASSERT_TRUE(summary);
    ASSERT_EQ(Caption(summary), "Output summary (generated)");
    Menu("mnuTools", "mnuToolsVCR");
    frmVCR* playback = ThePlaybackWindow();
    ASSERT_TRUE(playback);
    ASSERT_NO_FATAL_FAILURE(ShowNodeInInfo("J21"));
    frmInfo* info = TheInfoForm();
    auto cell = [](const auto* grid, int32_t col, int32_t row) {
        return [grid, col, row] { return grid->Text(col, row); };
    };

    const std::vector<Shown> texts = {
        {"table: caption", [&] { return Caption(nodes); }, "Knooppunten op tijdstip 00:00 uur"},
        {"table: a heading with its unit", cell(nodes->Grid1, level, 0), "Maaiveld mwk"},
        {"table: the corner", cell(nodes->Grid1, 0, 0), Dutch(1949)},
        {"table: the kind list", [&] { return nodes->cboTableType->List(0); }, Dutch(80)},
        {"table: the filter's column", [&] { return nodes->Plist->Text(); }, "Stijgh. +MV mwk"},
        {"table: the elements the filter keeps", [&] { return Elements(nodes); }, Elements(nodes), true},
        {"table: the filter's value", [&] { return FromQ(nodes->VText->text()); }, "30", true},
        {"table without a kind: caption", [&] { return Caption(bare); }, "Knooppunten op tijdstip 00:00 uur"},
        {"graph of heads: caption", [&] { return Caption(heads); }, Dutch(1085) + " Stijgh. +MV"},
        {"graph of heads: time axis", [&] { return heads->Data().Xaxis.Title; }, "Tijd (uur)"},
        {"graph of heads: typed value axis", [&] { return heads->Data().Yaxis.Title; },
         "Heads of the first two", true},
        {"graph of flows: typed caption", [&] { return Caption(flows); }, "My flows", true},
        {"graph of flows: value axis", [&] { return flows->Data().Yaxis.Title; }, Dutch(1105) + " (m3/h)"},
        {"graph of flows: time axis", [&] { return flows->Data().Xaxis.Title; }, "Tijd (uur)"},
        {"pump curve: flow axis", [&] { return curve->Data().Xaxis.Title; }, Dutch(1105) + " (m3/h)"},
        {"pump curve: typed head axis", [&] { return curve->Data().Yaxis.Title; }, "Head of the river pump",
         true},
        {"pump curve: caption", [&] { return Caption(curve).substr(0, Dutch(764).size()); }, Dutch(764)},
        {"time label", [&] { return FromQ(main_->lblTime()->text()); }, "Tijd: 00:00 uur"},
        {"summary: caption", [&] { return Caption(summary); }, Dutch(1871)},
        {"summary: a line",
         [&] {
             const std::string text = summary->ReportText();
             const std::size_t at = text.find(std::string(Dutch(1822)).substr(0, 14));
             return at == std::string::npos ? text.substr(0, 40) : text.substr(at, 14);
         },
         std::string(Dutch(1822)).substr(0, 14)},
        {"playback: a button's tip", [&] { return FromQ(playback->Button("Play")->toolTip()); }, Dutch(2761)},
        {"info: node name title", cell(info->Grid1, 1, 1), Dutch(1339)},
        {"info: ground level title", cell(info->Grid1, 1, 5), Dutch(1333)},
        {"info: supplied title", cell(info->Grid1, 1, 8), Dutch(1331)},
        {"info: the node's kind", cell(info->Grid1, 2, 2), Dutch(1900)},
    };
    ExpectSwitched(texts, [this] { SwitchToDutch(); });

    // The time bar goes on in the new language, the filter still answering.
    Activate(nodes);
    main_->TimeScroll()->setValue(2);
    EXPECT_EQ(FromQ(main_->lblTime()->text()), "Tijd: 02:00 uur");
    EXPECT_EQ(Caption(nodes), "Knooppunten op tijdstip 02:00 uur");
    EXPECT_EQ(FromQ(nodes->VText->text()), "30");
}

// The project open: the failure list, the network data overview with an edit typed, the
// information window, and a message box with its buttons.
TEST_F(WindowLanguageTest, EveryWindowOverTheProjectTakesTheNewLanguage) {
    ASSERT_TRUE(RegSettings().SaveSetting2(kHiveLocalMachine, "AddIns", kReliabilityAddIn,
                                           "P10Addin|Supply reliability|1"));
    dir_ = SampleCopy("languages-project");
    StartOn(dir_ / "TOWN.PRO");
    main_->show();

    Menu("mnuReliability", "mnuReliabilitySelect");
    frmReliability* failures = TheReliabilityForm();
    ASSERT_TRUE(failures);
    Menu("mnuEdit", "mnuEditData");
    frmData* data = TheDataWindow();
    ASSERT_TRUE(data);
    data->cboData->setCurrentIndex(0);
    data->txtFilter->setText("typed, not applied");
    ASSERT_NO_FATAL_FAILURE(ShowNodeInInfo("J22"));
    frmInfo* info = TheInfoForm();

    const std::vector<Shown> texts = {
        {"failure list: caption", [&] { return FromQ(failures->windowTitle()); }, Dutch(977)},
        {"failure list: label", [&] { return FromQ(failures->lblPipes->text()); }, Dutch(978)},
        {"failure list: what the percentages are", [&] { return FromQ(failures->lblStudy->text()); },
         InDutch(PercentagesSourceText)},
        {"failure list: Cancel", [&] { return FromQ(failures->cmdCancel->text()); }, Dutch(3)},
        {"data overview: caption", [&] { return FromQ(data->windowTitle()); }, Dutch(2457)},
        {"data overview: the kind shown", [&] { return FromQ(data->cboData->currentText()); },
         Dutch(283) + " (" + Dutch(311) + ")"},
        {"data overview: the value typed", [&] { return FromQ(data->txtFilter->text()); },
         "typed, not applied", true},
        {"info: ground level title", [&] { return info->Grid1->Text(1, 5); }, Dutch(1333)},
        {"info: the ground level", [&] { return info->Grid1->Text(2, 5); },
         RegionalNumberText(NodeZ(FindNodeIndex("J22"))), true},
    };
    ExpectSwitched(texts, [this] { SwitchToDutch(); });

    // A message box answers in the new language: a change, then File > Close asks to save.
    ProjectModified = true;
    std::vector<std::string> buttons;
    ModalScript::Push([&buttons](QDialog* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        ASSERT_TRUE(box);
        for (QAbstractButton* b : box->buttons()) buttons.push_back(FromQ(b->text()));
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::RejectRole) return b->click();
    });
    Menu("mnuFile", "mnuFileClose");
    std::sort(buttons.begin(), buttons.end());
    EXPECT_EQ(buttons, (std::vector<std::string>{"&Annuleren", "&Ja", "&Nee"}));
    EXPECT_EQ(AppObject().Status, 1);  // Cancel kept the project open
}

}  // namespace
}  // namespace pelmo::test
