// What the status line says while the map waits for a click: every mode and pick, armed the
// way a user arms it (menus, toolbar buttons, the dialogs that choose "Mouse", the windows
// that hand the map a pick), says itself; it says itself again after a zoom box dragged
// between and after a language switch through Tools > Options, and Escape ends it.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <functional>
#include <string>
#include <vector>

#include "calc/qt/reliability_forms.h"
#include "calc/results_engine_util.h"
#include "editors/qt/ctrl_set_form.h"
#include "editors/qt/node_form.h"
#include "graphs/qt/series_forms.h"
#include "map/qt/map_form.h"
#include "mapedit/control_rule_pick.h"
#include "mapedit/qt/find_form.h"
#include "mapedit/qt/pick_window_test_util.h"
#include "mapedit/qt/search_coords_form.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "options/qt/contour_form.h"
#include "options/qt/options_form.h"
#include "options/qt/selective_info_form.h"
#include "platform/qt/combo_control.h"
#include "platform/qt/modal_script.h"
#include "resources/string_table.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"
#include "tables/qt/info_form.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

class ModeStatusTest;

// One mode or pick: where it is armed (the sample's project, its engine results, or the
// project with two supply sections and the reliability add-in), how, what the status line
// says (a string of the table, so that the language switch is seen), and how the test sees
// it still armed.
struct ArmedCase {
    const char* name;
    enum Where { kProject, kResults, kSections } where;
    std::function<void(ModeStatusTest&)> arm;
    int32_t status;
    std::function<bool()> armed;
    // The zoom box is the mode itself: no other box is dragged between.
    bool boxIsTheMode = false;
};

void PrintTo(const ArmedCase& c, std::ostream* os) {
    *os << c.name;
}

class ModeStatusTest : public test::PickWindowBase, public testing::WithParamInterface<ArmedCase> {
public:
    using test::PickWindowBase::Click;
    using test::PickWindowBase::form_;
    using test::PickWindowBase::main_;
    using test::PickWindowBase::Menu;

    void TearDown() override {
        LanguageOffset = 3000;
        UnloadInfoWindow();
        if (frmSearchCoords* d = TheSearchCoords()) delete d;
        test::PickWindowBase::TearDown();
    }
    std::string Status() const { return main_->StatusText(); }
    QPointF AtNode(const char* name) const { return At(FindNodeIndex(name)); }
    QPointF MiddleOf(const char* link) const { return Middle(FindLinkIndex(link)); }
    // A menu item as the user chooses it, with the dialog it opens answered by `answer`.
    template <class Form>
    void MenuWithDialog(const char* menu, const char* item, std::function<void(Form&)> answer) {
        ModalScript::Push([answer](QDialog* d) {
            auto* form = dynamic_cast<Form*>(d);
            ASSERT_TRUE(form) << d->metaObject()->className();
            answer(*form);
        });
        Menu(menu, item);
        EXPECT_EQ(ModalScript::Pending(), 0) << item;
    }
    // Tools > Options > General: the language chosen (0 Dutch, 1 English), then OK.
    void SwitchLanguage(int row) {
        MenuWithDialog<frmOptions>("mnuTools", "mnuToolsOptions", [row](frmOptions& form) {
            form.Common->cboLanguage->setCurrentRow(row);
            form.cmdOK->click();
        });
        QCoreApplication::processEvents();
    }
    // View > Zoom In and a box dragged away from the elements.
    void ZoomBox() {
        Menu("mnuView", "mnuViewZoomIn");
        const QPointF from(15, 15), to(form_->Map->width() / 2.0, form_->Map->height() / 2.0);
        Send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        Send(QEvent::MouseMove, to, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, to, Qt::LeftButton);
    }
    // The sample calculated once by the engine, opened through File > Open.
    void OpenResults() {
        static const fs::path dir = test::CalculatedSample("modestatus");
        Restart("");
        main_->ApplyMenuState("mnuFile");
        ModalScript::PushFileName((dir / "TOWN.OUT").string());
        main_->Item("mnuFileOpen")->trigger();
        QCoreApplication::processEvents();
        ASSERT_EQ(AppObject().Status, 2);
        form_ = TheMapForm();
        ASSERT_TRUE(form_);
    }
    // A graph dialog of the Graph menu answered with "Mouse".
    template <class Form>
    void GraphByMouse(const char* item) {
        MenuWithDialog<Form>("mnuGraph", item, [](Form& form) {
            form.Option1[0]->setChecked(true);
            form.OK->click();
        });
    }
    // Info > Node or Pipe labels, chosen by mouse.
    void InfoByMouse(const char* item) {
        MenuWithDialog<MapOptionsInfo>("mnuInfo", item, [](MapOptionsInfo& form) {
            form.Option1[0]->setChecked(true);
            form.findChild<QPushButton*>("OK")->click();
        });
    }
    // The control-rule editor's builder picks an element of that type on the map.
    void RuleEditorPick(const char* type) {
        MenuWithDialog<CtrlSetForm>("mnuEdit", "mnuEditControls", [type](CtrlSetForm& form) {
            form.cmdWizard->click();
            form.cboItemType[0]->SetText(type);
            form.cmdSelect[0]->click();
        });
    }
};

const ArmedCase kCases[] = {
    {"AddNode", ArmedCase::kProject, [](ModeStatusTest& t) { t.Menu("mnuEdit", "mnuEditNodeAdd"); }, 1257,
     [] { return MapModes().AddNodeMode; }},
    {"ModifyNode", ArmedCase::kProject, [](ModeStatusTest& t) { t.Menu("mnuEdit", "mnuEditNodeModify"); },
     1315, [] { return ChangeNodeMode; }},
    {"RemoveNode", ArmedCase::kProject, [](ModeStatusTest& t) { t.Menu("mnuEdit", "mnuEditNodeDelete"); },
     1269, [] { return RemoveNodeMode; }},
    {"MoveNode", ArmedCase::kProject, [](ModeStatusTest& t) { t.Menu("mnuEdit", "mnuEditNodeMove"); }, 1268,
     [] { return MoveNodeMode && !MapModes().MoveNodePicked; }},
    {"MoveNodePicked", ArmedCase::kProject,
     [](ModeStatusTest& t) {
         t.Menu("mnuEdit", "mnuEditNodeMove");
         t.Click(t.AtNode("J13"));
     },
     1246, [] { return MapModes().MoveNodePicked; }},
    {"AddLink", ArmedCase::kProject, [](ModeStatusTest& t) { t.Menu("mnuEdit", "mnuEditLinkAdd"); }, 1291,
     [] { return MapModes().AddLinkMode && !MapModes().LinkStartPicked; }},
    {"AddLinkSecondNode", ArmedCase::kProject,
     [](ModeStatusTest& t) {
         t.Menu("mnuEdit", "mnuEditLinkAdd");
         t.Click(t.AtNode("J13"));
     },
     1312, [] { return MapModes().LinkStartPicked; }},
    {"ModifyPipe", ArmedCase::kProject, [](ModeStatusTest& t) { t.Menu("mnuEdit", "mnuEditLinkModify"); },
     1292, [] { return ChangeLinkMode; }},
    {"RemovePipe", ArmedCase::kProject, [](ModeStatusTest& t) { t.Menu("mnuEdit", "mnuEditLinkDelete"); },
     1306, [] { return RemoveLinkMode; }},
    {"SplitPipe", ArmedCase::kProject,
     [](ModeStatusTest& t) { t.Menu("mnuEdit", "mnuEditToolkitSplitPipe"); }, 1292,
     [] { return ToolkitStep == 7; }},
    {"ToolkitSecondPipe", ArmedCase::kProject,
     [](ModeStatusTest& t) {
         t.Menu("mnuEdit", "mnuEditToolkitPipeInline");
         t.Click(t.MiddleOf("P12"));
     },
     1483, [] { return ToolkitStep == 2; }},
    {"SelectionArea", ArmedCase::kProject,
     [](ModeStatusTest& t) { t.main_->ToolbarButton("Select")->trigger(); }, 1953,
     [] { return PolygonDrawing; }},
    {"Polyline", ArmedCase::kProject,
     [](ModeStatusTest& t) {
         t.MenuWithDialog<ContourForm>("mnuEdit", "mnuEditContour",
                                       [](ContourForm& form) { form.cmdCreatePolyLine->click(); });
     },
     2775, [] { return ToolkitStep == 8; }},
    {"RuleEditorNode", ArmedCase::kProject, [](ModeStatusTest& t) { t.RuleEditorPick("TANK"); }, 2783,
     [] { return ControlRuleNodePick; }},
    {"RuleEditorLink", ArmedCase::kProject, [](ModeStatusTest& t) { t.RuleEditorPick("LINK"); }, 2784,
     [] { return ControlRuleLinkPick; }},
    {"CoordinateSearch", ArmedCase::kProject,
     [](ModeStatusTest& t) {
         ModalScript::Push([](QDialog* d) {
             auto* f = dynamic_cast<frmSearchCoords*>(d);
             ASSERT_TRUE(f);
             f->cmdGetCoordinates->click();
         });
         t.main_->ToolbarButton("ShowLocation")->trigger();
     },
     2790, [] { return CoordinatePickMode; }},
    {"InfoNodeLabels", ArmedCase::kProject, [](ModeStatusTest& t) { t.InfoByMouse("mnuInfoNode"); }, 1271,
     [] { return MapModes().NodeInfoPick == 1; }},
    {"InfoPipeLabels", ArmedCase::kProject, [](ModeStatusTest& t) { t.InfoByMouse("mnuInfoLink"); }, 1307,
     [] { return MapModes().LinkInfoPick == 1; }},
    {"ZoomIn", ArmedCase::kProject, [](ModeStatusTest& t) { t.Menu("mnuView", "mnuViewZoomIn"); }, 1283,
     [] { return TheMapForm()->View.zoomState == 1; }, true},
    {"RemoveAreaInside", ArmedCase::kProject,
     [](ModeStatusTest& t) { t.Menu("mnuEdit", "mnuEditRemoveAreaIn"); }, 2776,
     [] { return RemoveAreaInside; }, true},
    {"RemoveAreaOutside", ArmedCase::kProject,
     [](ModeStatusTest& t) { t.Menu("mnuEdit", "mnuEditRemoveAreaOut"); }, 2777,
     [] { return RemoveAreaOutside; }, true},
    {"SupplySection", ArmedCase::kSections,
     [](ModeStatusTest& t) { t.Menu("mnuReliability", "mnuReliabilitySetSection"); }, 973,
     [] { return SectionSelectMode; }},
    {"FailureListPipe", ArmedCase::kSections,
     [](ModeStatusTest& t) {
         t.Menu("mnuReliability", "mnuReliabilitySelect");
         ASSERT_TRUE(TheReliabilityForm());
         TheReliabilityForm()->cmdAdd->click();
     },
     1285, [] { return ReliabilityPipePick; }},
    {"GraphNodeSeries", ArmedCase::kResults,
     [](ModeStatusTest& t) { t.GraphByMouse<NodeSerieForm>("mnuGraphSeriesNode"); }, 1273,
     [] { return MapModes().NodeSeriesPick == 1; }},
    {"GraphNodeSeriesAfterAClick", ArmedCase::kResults,
     [](ModeStatusTest& t) {
         t.GraphByMouse<NodeSerieForm>("mnuGraphSeriesNode");
         t.Click(t.AtNode("J13"));
     },
     1273, [] { return MapModes().NodeSeriesPick == 1 && SelectedNodes.Count() == 1; }},
    {"GraphPipeSeriesAfterAClick", ArmedCase::kResults,
     [](ModeStatusTest& t) {
         t.GraphByMouse<LinkSerieForm>("mnuGraphSeriesLink");
         t.Click(t.MiddleOf("P12"));
     },
     1309, [] { return MapModes().LinkSeriesPick == 1 && SelectedLinks.Count() == 1; }},
    {"GraphCurve", ArmedCase::kResults,
     [](ModeStatusTest& t) { t.GraphByMouse<SelectionTypeForm>("mnuGraphCurve"); }, 1274,
     [] { return MapModes().CurvePick == 1; }},
    {"GraphDemand", ArmedCase::kResults,
     [](ModeStatusTest& t) { t.GraphByMouse<SelectionTypeForm>("mnuGraphDemand"); }, 1285,
     [] { return GraphKind == 8 && !DemandGraphPicked; }},
    {"SumOfDemands", ArmedCase::kResults, [](ModeStatusTest& t) { t.Menu("mnuInfo", "mnuInfoSumDemand"); },
     1286, [] { return SumDemandPick; }},
    {"QuickView", ArmedCase::kResults, [](ModeStatusTest& t) { t.Menu("mnuInfo", "mnuInfoQuickView"); }, 2782,
     [] { return RightClickFinish == 1; }},
};

TEST_P(ModeStatusTest, SaysItselfAfterAZoomAndALanguageSwitch) {
    const ArmedCase& c = GetParam();
    if (c.where == ArmedCase::kResults) {
        ASSERT_NO_FATAL_FAILURE(OpenResults());
    } else if (c.where == ArmedCase::kSections) {
        ASSERT_NO_FATAL_FAILURE(test::MakeTwoSupplySections(dir_));
        ASSERT_NO_FATAL_FAILURE(Restart((dir_ / "TOWN.PRO").string()));
    }
    ASSERT_NO_FATAL_FAILURE(c.arm(*this));
    ASSERT_TRUE(c.armed());
    const std::string english = Str(c.status);
    EXPECT_EQ(Status(), english);
    if (!c.boxIsTheMode) {
        const MapWindow before = form_->View.requested;
        ZoomBox();
        EXPECT_NE(form_->View.requested, before);  // the box zoomed
        EXPECT_TRUE(c.armed());
        EXPECT_EQ(Status(), english);
    }
    SwitchLanguage(0);
    ASSERT_EQ(LanguageOffset, 0);
    EXPECT_TRUE(c.armed());
    EXPECT_NE(Str(c.status), english);
    EXPECT_EQ(Status(), Str(c.status));
    SwitchLanguage(1);
    ASSERT_EQ(LanguageOffset, 3000);
    EXPECT_TRUE(c.armed());
    EXPECT_EQ(Status(), english);
    // Escape ends it, and the status line no longer says it.
    Key(form_->Map, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(c.armed());
    EXPECT_NE(Status(), english);
}

INSTANTIATE_TEST_SUITE_P(EveryMode, ModeStatusTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ArmedCase>& info) { return info.param.name; });

// Quick view ends with its window, and the status line says so.
TEST_F(ModeStatusTest, QuickViewEndsWithTheInformationWindow) {
    ASSERT_NO_FATAL_FAILURE(OpenResults());
    Menu("mnuInfo", "mnuInfoQuickView");
    ASSERT_EQ(RightClickFinish, 1);
    EXPECT_EQ(Status(), Str(2782));
    UnloadInfoWindow();
    EXPECT_EQ(RightClickFinish, 0);
    EXPECT_NE(Status(), Str(2782));
}

// Graph > Demand... ended by the dialog's Cancel, Escape or close box: nothing waits, and the
// status line says so; chosen "Mouse", the line asks until the node is clicked.
TEST_F(ModeStatusTest, ADemandGraphCancelledLeavesNothingOnTheStatusLine) {
    ASSERT_NO_FATAL_FAILURE(OpenResults());
    const std::string ready = Status();
    ASSERT_NE(ready, Str(1285));
    const struct {
        const char* way;
        std::function<void(SelectionTypeForm&)> end;
    } ways[] = {
        {"Cancel", [](SelectionTypeForm& f) { f.Cancel->click(); }},
        {"Escape", [](SelectionTypeForm& f) { Key(&f, Qt::Key_Escape); }},
        {"the close box", [](SelectionTypeForm& f) { f.close(); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        MenuWithDialog<SelectionTypeForm>("mnuGraph", "mnuGraphDemand", w.end);
        EXPECT_TRUE(DialogCancelled);
        EXPECT_EQ(GraphKind, 0);
        EXPECT_EQ(Status(), ready);
    }
    GraphByMouse<SelectionTypeForm>("mnuGraphDemand");
    EXPECT_EQ(Status(), Str(1285));
    Click(AtNode("J27"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(DemandGraphPicked);
    EXPECT_EQ(Status(), ready);
}

// A pan (Alt and a drag) ends the quick view: the line no longer offers it. A pick that
// still waits through a pan goes on saying itself.
TEST_F(ModeStatusTest, APanSaysWhatStillWaits) {
    ASSERT_NO_FATAL_FAILURE(OpenResults());
    const std::string ready = Status();
    auto pan = [this](const char* from, const char* to) {
        Send(QEvent::MouseButtonPress, AtNode(from), Qt::LeftButton, Qt::AltModifier);
        Send(QEvent::MouseMove, AtNode(to), Qt::LeftButton, Qt::AltModifier);
        Send(QEvent::MouseButtonRelease, AtNode(to), Qt::LeftButton, Qt::AltModifier);
        QCoreApplication::processEvents();
    };
    Menu("mnuInfo", "mnuInfoQuickView");
    ASSERT_EQ(Status(), Str(2782));
    const MapWindow before = form_->View.requested;
    pan("J13", "J21");
    EXPECT_NE(form_->View.requested, before);  // panned
    EXPECT_EQ(RightClickFinish, 0);
    EXPECT_EQ(Status(), ready);

    GraphByMouse<LinkSerieForm>("mnuGraphSeriesLink");
    ASSERT_EQ(Status(), Str(1309));
    pan("J21", "J13");
    EXPECT_EQ(MapModes().LinkSeriesPick, 1);
    EXPECT_EQ(Status(), Str(1309));
}

// ---------------------------------------------------------------------------------------
// The next click does what the status line and the pointer say

class NextClickTest : public ModeStatusTest {
protected:
    bool ArmedPointerShown() const {
        return form_->Map->testAttribute(Qt::WA_SetCursor) &&
               form_->Map->cursor().shape() == Qt::UpArrowCursor;
    }
    bool DefaultPointerShown() const { return !form_->Map->testAttribute(Qt::WA_SetCursor); }
    // A click on the map away from the elements; true when it opened the node editor to add
    // a node there, which is left by its close box.
    bool ClickAddsANode() {
        bool editor = false;
        ModalScript::Push([&editor](QDialog* d) {
            editor = dynamic_cast<NodeForm*>(d) != nullptr;
            d->close();
        });
        Click(AtNode("J13") + QPointF(23, 17));
        if (ModalScript::Pending() > 0) ModalScript::Clear();
        return editor;
    }
};

// The Select tool's polygon waits; Edit > Node > Add ends it, and the next click adds a node.
TEST_F(NextClickTest, AModeChosenAfterTheSelectToolEndsThePolygon) {
    QAction* select = main_->ToolbarButton("Select");
    select->trigger();
    ASSERT_TRUE(PolygonDrawing);
    Click(AtNode("J13"));
    ASSERT_EQ(DigitizedPointCount, 1);
    Menu("mnuEdit", "mnuEditNodeAdd");
    EXPECT_FALSE(PolygonDrawing);
    EXPECT_FALSE(select->isChecked());
    EXPECT_TRUE(MapModes().AddNodeMode);
    EXPECT_EQ(Status(), Str(1257));
    EXPECT_TRUE(ArmedPointerShown());
    EXPECT_TRUE(ClickAddsANode());
    EXPECT_EQ(DigitizedPointCount, 0);
    // The editor's close box ended the mode: the line and the pointer no longer offer it.
    EXPECT_FALSE(MapModes().AddNodeMode);
    EXPECT_NE(Status(), Str(1257));
    EXPECT_TRUE(DefaultPointerShown());
}

// Ctrl+F while a node is to be added marks the element found; the mode still waits, and the
// next click adds the node (the found element's mark goes).
TEST_F(NextClickTest, FindLeavesTheArmedModeToTheNextClick) {
    Menu("mnuEdit", "mnuEditNodeAdd");
    ModalScript::Push([](QDialog* d) {
        auto* f = dynamic_cast<frmFind*>(d);
        ASSERT_TRUE(f);
        Type(f->txtFind, "J21");
        Key(f->txtFind, Qt::Key_Return);
    });
    Key(form_->Map, Qt::Key_F, Qt::ControlModifier, "f");
    ASSERT_EQ(SelectedNodes.Count(), 1);
    EXPECT_TRUE(MapModes().AddNodeMode);
    EXPECT_EQ(Status(), Str(1257));
    EXPECT_TRUE(ArmedPointerShown());
    EXPECT_TRUE(ClickAddsANode());
    EXPECT_TRUE(SelectedNodes.Empty());
    EXPECT_FALSE(MapModes().AddNodeMode);
}

// View > Zoom All and a pan leave an armed mode's pointer; the mode's own
// dialog ending the mode takes it away.
TEST_F(NextClickTest, ThePointerStaysWithTheModeThroughAZoomAndAPan) {
    Menu("mnuEdit", "mnuEditNodeAdd");
    ASSERT_TRUE(ArmedPointerShown());
    Menu("mnuView", "mnuViewRedraw");
    EXPECT_TRUE(MapModes().AddNodeMode);
    EXPECT_TRUE(ArmedPointerShown());
    // A pan by the scroll bar.
    const MapWindow before = form_->View.view;
    form_->MapHScroll->setValue(form_->MapHScroll->value() + form_->MapHScroll->pageStep());
    QCoreApplication::processEvents();
    EXPECT_NE(form_->View.view, before);
    EXPECT_TRUE(MapModes().AddNodeMode);
    EXPECT_TRUE(ArmedPointerShown());
    EXPECT_EQ(Status(), Str(1257));
    EXPECT_TRUE(ClickAddsANode());
    EXPECT_TRUE(DefaultPointerShown());
    // Node > Modify: the editor opened by the click and closed leaves no waiting pointer.
    Menu("mnuEdit", "mnuEditNodeModify");
    ASSERT_TRUE(ArmedPointerShown());
    ModalScript::Push([](QDialog* d) { d->close(); });
    Click(AtNode("J13"));
    EXPECT_FALSE(ChangeNodeMode);
    EXPECT_TRUE(DefaultPointerShown());
}

}  // namespace
}  // namespace pelmo
