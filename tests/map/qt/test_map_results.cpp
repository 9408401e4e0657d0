// The map of a results file the way a user gets it: the sample project calculated by the
// real engine, its results opened through File > Open, the nodes coloured by the values of
// the step shown, the time bar recolouring them, and the colour-coding dialog's statistics
// and reverse-flow scan over the steps of the file.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "app/app_windows.h"
#include "calc/qt/hydr_form.h"
#include "calc/results_engine_util.h"
#include "calc/results_file.h"
#include "calc/results_readers.h"
#include "files/project.h"
#include "graphs/qt/graph_form.h"
#include "graphs/qt/graph_windows.h"
#include "map/map_logic.h"
#include "map/map_state.h"
#include "map/map_view.h"
#include "map/qt/draw_target.h"
#include "map/qt/map_dialogs.h"
#include "map/qt/map_form.h"
#include "map/workspace_file.h"
#include "model/app_objects.h"
#include "model/local_cfg.h"
#include "model/model_state.h"
#include "model/ranges.h"
#include "platform/common_dialog.h"
#include "platform/profile.h"
#include "platform/qt/combo_control.h"
#include "platform/qt/list_control.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/printer_port.h"
#include "platform/qt/qt_ui.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "shell/project_commands.h"
#include "shell/qt/form_windows.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/page_setup_form.h"
#include "shell/qt/project_form.h"
#include "shell/qt/startup_qt.h"
#include "shell/shell_state.h"
#include "shell/shell_test_util.h"
#include "support/test_env.h"
#include "support/workbench_test.h"
#include "tables/qt/table_form.h"

namespace fs = std::filesystem;

namespace pelmo {
namespace {

class MapResultsTest : public test::WorkbenchTest {
protected:
    void SetUp() override {
        WorkbenchTest::SetUp();
        MapServices() = MapServiceHooks();
    }
    void TearDown() override {
        WorkbenchTest::TearDown();
        ResultsOpenedHook() = nullptr;
        MapServices() = MapServiceHooks();
    }
    // The sample calculated once by the engine; the folder holding TOWN.OUT.
    static const fs::path& Calculated() {
        static const fs::path dir = test::CalculatedSample("mapout");
        return dir;
    }
    // Starts the program and opens the results through File > Open and the file dialog.
    void OpenResultsThroughMenu() {
        const fs::path out = Calculated() / "TOWN.OUT";
        ASSERT_TRUE(fs::exists(out));
        main_ = StartWorkbench("");
        ASSERT_TRUE(main_);
        main_->resize(1000, 700);
        main_->ApplyMenuState("mnuFile");
        ASSERT_TRUE(main_->Item("mnuFileOpen")->isEnabled());
        ModalScript::PushFileName(out.string());
        main_->Item("mnuFileOpen")->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(ModalScript::Pending(), 0);
        EXPECT_EQ(ModalScript::UnscriptedCount(), 0)
            << (ModalScript::Shown().empty() ? "" : ModalScript::Shown().back());
        ASSERT_EQ(AppObject().Status, 2);
        form_ = TheMapForm();
        ASSERT_TRUE(form_);
    }
    // Calculate > Start with a day, the results map shown. With `replaced`, the question
    // about the results there already is answered Yes and its text kept there.
    void CalculateThroughMenu(std::vector<std::string>* replaced = nullptr) {
        AnswerCalculationDialog();
        if (replaced) test::PushMessageAnswer(*replaced, vbYes);
        main_->ApplyMenuState("mnuCalc");
        ASSERT_TRUE(main_->Item("mnuCalcStandard")->isEnabled());
        main_->Item("mnuCalcStandard")->trigger();
        QCoreApplication::processEvents();
        ASSERT_EQ(AppObject().Status, 2);
        form_ = TheMapForm();
        ASSERT_TRUE(form_);
    }
    // The pixel of the map image at a point of the map.
    QRgb PixelAt(double x, double y) const {
        const MapWindow& w = form_->View.view;
        const QImage& image = form_->Imap;
        const int px = int(std::floor((x - w.xmin) / (w.xmax - w.xmin) * image.width()));
        const int py = int(std::floor((w.ymax - y) / (w.ymax - w.ymin) * image.height()));
        return image.valid(px, py) ? image.pixel(px, py) : 0;
    }
    // The nodes drawn in the colour of their class at the step shown, and how many colours
    // they show between them.
    std::pair<int, int> NodesInTheirColour() const {
        int matching = 0;
        std::set<int32_t> colours;
        for (int32_t n = 1; n <= NodeCount; ++n) {
            if (NodeX(n) == kNoCoordinate) continue;
            const int32_t colour = ColorElements(n, nullptr);
            if (PixelAt(NodeX(n), NodeY(n)) == MapColor(colour).rgb()) {
                ++matching;
                colours.insert(colour);
            }
        }
        return {matching, int(colours.size())};
    }

    QPointer<MapForm> form_;
};

TEST_F(MapResultsTest, ResultsFileOpenedThroughTheMenuColoursTheMapByTheStepShown) {
    OpenResultsThroughMenu();
    EXPECT_EQ(FromQ(qobject_cast<QMdiSubWindow*>(form_->parentWidget())->windowTitle()),
              "Map TOWN.OUT (Output) - Time: 00:00 hr");
    // The time bar redraws the map only while it is the active window.
    EXPECT_EQ(main_->MdiArea()->activeSubWindow(), form_->parentWidget());
    EXPECT_FALSE(main_->picTimeScroll()->isHidden());
    ASSERT_EQ(main_->TimeScroll()->maximum(), 24);
    const int32_t q = NodeMapParameter;
    ASSERT_EQ(q, 12);  // the start-up choice: head above ground level
    VArray<float> values(1, NodeCount);
    ReadNodeStepValues(q, 0, values);
    for (int32_t n = 1; n <= NodeCount; ++n) ASSERT_EQ(NodeMapValues(n), values(n)) << n;
    // The legend limits are in use: the values fall into more than one class.
    auto [matching, colours] = NodesInTheirColour();
    EXPECT_GE(matching, NodeCount * 3 / 4);
    EXPECT_GE(colours, 2);

    // A step at which some node is in another class than at the start.
    auto classes = [q](int32_t step) {
        VArray<float> v(1, NodeCount);
        ReadNodeStepValues(q, step, v);
        std::vector<int32_t> c;
        for (int32_t n = 1; n <= NodeCount; ++n) c.push_back(GetLegendClass(q, v(n)));
        return c;
    };
    const std::vector<int32_t> first = classes(0);
    int32_t other = 0;
    for (int32_t k = 1; k <= 24 && !other; ++k)
        if (classes(k) != first) other = k;
    ASSERT_GT(other, 0) << "no step changes a node's class";
    const QImage before = form_->Imap.copy();
    const int draws = form_->DrawCount;
    main_->TimeScroll()->setValue(other);
    EXPECT_EQ(CurrentStep, other);
    EXPECT_GT(form_->DrawCount, draws);
    EXPECT_NE(form_->Imap, before);
    std::tie(matching, colours) = NodesInTheirColour();
    EXPECT_GE(matching, NodeCount * 3 / 4);
    // The nodes whose class changed show the colour of their new class.
    const std::vector<int32_t> now = classes(other);
    int changed = 0, recoloured = 0;
    for (int32_t n = 1; n <= NodeCount; ++n) {
        if (now[std::size_t(n - 1)] == first[std::size_t(n - 1)] || NodeX(n) == kNoCoordinate) continue;
        ++changed;
        if (PixelAt(NodeX(n), NodeY(n)) == MapColor(NodeLegendColors(now[std::size_t(n - 1)] - 1)).rgb())
            ++recoloured;
    }
    EXPECT_GT(recoloured, 0);
    EXPECT_GE(recoloured * 2, changed);
    // Back at the start the picture is the first one again.
    main_->TimeScroll()->setValue(0);
    EXPECT_EQ(form_->Imap, before);
}

TEST_F(MapResultsTest, ColourCodingOffersStatisticsAndTheReverseFlowScan) {
    OpenResultsThroughMenu();
    bool statisticsOffered = false;
    ModalScript::Push([&statisticsOffered](QDialog* d) {
        auto* form = dynamic_cast<ParamForm*>(d);
        ASSERT_NE(form, nullptr);
        statisticsOffered = form->cboShowExtremesNode->isEnabled();
        form->Option1[0]->setChecked(true);             // head above ground level
        form->cboShowExtremesNode->setCurrentIndex(2);  // its maximum over the steps
        ModalScript::PushMsgBoxAnswer(vbYes);           // the scan asks first
        form->Option2[7]->setChecked(true);             // links by reverse flow
        form->cmdOK->click();
    });
    main_->ApplyMenuState("mnuView");
    ASSERT_TRUE(main_->Item("mnuViewParamColor")->isEnabled());
    main_->Item("mnuViewParamColor")->trigger();
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_TRUE(statisticsOffered);
    ASSERT_EQ(NodeStatMode, 2);
    ASSERT_EQ(NodeMapParameter, 12);
    for (int32_t n : {1, NodeCount}) {
        float highest = -1e30f;
        VArray<float> v(1, NodeCount);
        for (int32_t k = 0; k <= 24; ++k) {
            ReadNodeStepValues(12, k, v);
            highest = std::max(highest, v(n));
        }
        EXPECT_EQ(NodeStatistics(2, n), highest) << n;
    }
    EXPECT_TRUE(FlowReversalsScanned);
    ASSERT_EQ(LinkMapParameter, 7);
    for (int32_t l = 1; l <= LinkCount; ++l) EXPECT_EQ(LinkMapValues(l), float(ReverseFlowLinks(2, l))) << l;

    // The wall roughness comes from the element section of the file, not from a step.
    ModalScript::Push([](QDialog* d) {
        auto* form = dynamic_cast<ParamForm*>(d);
        ASSERT_NE(form, nullptr);
        form->Option2[3]->setChecked(true);
        form->cmdOK->click();
    });
    main_->ApplyMenuState("mnuView");
    main_->Item("mnuViewParamColor")->trigger();
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_EQ(LinkMapParameter, 6);
    for (int32_t l = 1; l <= LinkCount; ++l) EXPECT_EQ(LinkMapValues(l), LinkRoughness(l)) << l;
}

TEST_F(MapResultsTest, ResultsMapPrintsAndItsViewSavesAsAResultsWorkspace) {
    OpenResultsThroughMenu();
    // The results map can be printed at once (Ctrl+P), before the File menu is opened again.
    EXPECT_TRUE(main_->Item("mnuFilePrint")->isEnabled());
    main_->TimeScroll()->setValue(2);
    QCoreApplication::processEvents();
    const fs::path dir = test::MakeTempDir("mapout-view");
    auto menu = [this](const char* item) {
        main_->ApplyMenuState("mnuFile");
        ASSERT_TRUE(main_->Item(item)->isEnabled()) << item;
        main_->Item(item)->trigger();
        QCoreApplication::processEvents();
    };
    // File > Print: the page of the step shown, its time label with it.
    PrinterPort& printer = PrinterPort::Current();
    ASSERT_TRUE(printer.SelectPrinter(PrinterPort::kPdfPrinterName));
    printer.SetOutputFileName((dir / "step.pdf").string());
    ModalScript::Push([](QDialog* d) {
        auto* page = qobject_cast<PageForm*>(d);
        ASSERT_NE(page, nullptr);
        page->txtNumCopies->setText("1");
        page->cmdOK_Click();
    });
    menu("mnuFilePrint");
    printer.SetOutputFileName("");
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0)
        << (ModalScript::Shown().empty() ? "" : ModalScript::Shown().back());
    ASSERT_TRUE(fs::exists(dir / "step.pdf"));
    EXPECT_EQ(test::ReadFileBytes(dir / "step.pdf").substr(0, 5), "%PDF-");
    EXPECT_EQ(CurrentStep, 2);
    // Both legends on the page, inside the frame and apart.
    const PrintedPage& page = form_->LastPrintedPage;
    ASSERT_EQ(page.legends.size(), 2u);
    for (const MapWindow& l : page.legends)
        EXPECT_TRUE(l.xmin >= page.frame.xmin && l.xmax <= page.frame.xmax && l.ymin >= page.frame.ymin &&
                    l.ymax <= page.frame.ymax);
    EXPECT_LT(page.legends[1].ymax, page.legends[0].ymin);

    // With results loaded the view is a results workspace (.mco beside .wco).
    NodeInfoFlags(3) = 0x0001;
    ModalScript::PushFileName((dir / "step.mco").string());
    menu("mnuFileWorkSpaceSave");
    ASSERT_TRUE(fs::exists(dir / "step.mco"));
    ASSERT_TRUE(fs::exists(dir / "step.wco"));
    NodeInfoFlags(3) = 0;
    const int draws = form_->DrawCount;
    ModalScript::PushFileName((dir / "step.mco").string());
    menu("mnuFileWorkSpaceOpen");
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0);
    EXPECT_EQ(NodeInfoFlags(3), 0x0001);
    EXPECT_GT(form_->DrawCount, draws);
    EXPECT_EQ(CurrentStep, 2);
}

TEST_F(MapResultsTest, WorkspaceBringsBackTheGraphAndTableWindowsBesideTheMap) {
    OpenResultsThroughMenu();
    main_->show();
    const fs::path dir = test::MakeTempDir("mapout-workspace");
    auto menu = [this](const char* bar, const char* item) {
        main_->ApplyMenuState(bar);
        ASSERT_TRUE(main_->Item(item)->isEnabled()) << item;
        main_->Item(item)->trigger();
        QCoreApplication::processEvents();
    };
    auto frameOf = [](QWidget* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); };
    int32_t pump = 0;
    for (int32_t l = 1; l <= LinkCount && pump == 0; ++l)
        if (LinkKinds(l) == kLinkPump) pump = l;
    ASSERT_GT(pump, 0);

    // A series graph of two nodes, its caption and vertical axis the user's own, at a place
    // of its own; a pipe series, a demand graph and a pump curve, the curve minimised.
    auto graph = [](int32_t slot) { return qobject_cast<GraphForm*>(GraphForms[slot].data()); };
    GraphForm* heads = graph(ShowNodeGraph({2, 5}, 12));
    ASSERT_TRUE(heads);
    heads->Data().Caption = "Heads at two nodes";
    heads->setWindowTitle("Heads at two nodes");
    heads->Data().Yaxis.AutomaticScale = false;
    heads->Data().Yaxis.Min = 10;
    heads->Data().Yaxis.Max = 50;
    heads->Data().Yaxis.Title = "Head (m)";
    frameOf(heads)->showNormal();
    frameOf(heads)->setGeometry(30, 40, 420, 300);
    GraphForm* flows = graph(ShowLinkGraph({1, 3}, 2));
    ASSERT_TRUE(flows);
    ASSERT_TRUE(graph(ShowDemandGraph(4)));
    GraphForm* curve = graph(ShowCurveGraph(pump));
    ASSERT_TRUE(curve);
    frameOf(curve)->showMinimized();
    // Three tables through Report > Table: the nodes at step 3, one quantity over the period,
    // one link over the period.
    main_->TimeScroll()->setValue(3);
    QCoreApplication::processEvents();
    std::vector<frmTable*> tables;
    for (const auto& [type, setting] : std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {2, 3}, {4, 5}}) {
        menu("mnuReport", "mnuReportTable");
        frmTable* table = qobject_cast<frmTable*>(main_->MdiArea()->activeSubWindow()->widget());
        ASSERT_TRUE(table);
        table->cboTableType->SetListIndex(type);
        if (type == 2) table->cboParameter->SetListIndex(setting);
        if (type == 4) table->lstElements->SetListIndex(setting);
        tables.push_back(table);
    }
    frameOf(tables[1])->showNormal();
    frameOf(tables[1])->setGeometry(200, 60, 500, 320);
    const QRect headsPlace = frameOf(heads)->geometry(), tablePlace = frameOf(tables[1])->geometry();

    ModalScript::PushFileName((dir / "all.mco").string());
    menu("mnuFile", "mnuFileWorkSpaceSave");
    ASSERT_TRUE(fs::exists(dir / "all.wco"));
    Workspace saved;
    int32_t error = 0;
    ASSERT_EQ(ParseWorkspaceFile(test::ReadFileBytes(dir / "all.wco"), NodeCount, LinkCount, saved, error),
              WorkspaceRead::Read);
    // In the order the windows were opened, the map first.
    std::vector<std::pair<int32_t, int32_t>> kinds;
    for (const WorkspaceRecord& r : saved.records)
        kinds.emplace_back(r.kind, r.kind == WorkspaceRecord::Graph ? r.graphKind : r.tableType);
    const std::vector<std::pair<int32_t, int32_t>> expected = {{1, 0}, {2, 3}, {2, 4}, {2, 8},
                                                               {2, 7}, {3, 0}, {3, 2}, {3, 4}};
    ASSERT_EQ(kinds, expected);
    EXPECT_EQ(saved.records[1].items, (std::vector<int32_t>{2, 5}));
    EXPECT_EQ(saved.records[1].parameter, 12);
    EXPECT_EQ(saved.records[1].caption, "Heads at two nodes");
    EXPECT_EQ(saved.records[4].placement.state, 1);
    EXPECT_EQ(saved.records[5].setting, 3);
    EXPECT_EQ(saved.records[6].setting, 3);
    EXPECT_EQ(saved.records[7].setting, 5);
    // 36 for the map, 216 and 216 for the two series of two elements, 32 and 32 for the
    // demand graph and the curve, 32 for each table.
    EXPECT_EQ(fs::file_size(dir / "all.wco"), std::uintmax_t(36 + 216 + 216 + 32 + 32 + 3 * 32));

    // Every window closed, another step: the workspace brings them back.
    UnloadAllFormArrays();
    QCoreApplication::processEvents();
    main_->TimeScroll()->setValue(0);
    QCoreApplication::processEvents();
    ModalScript::PushFileName((dir / "all.mco").string());
    menu("mnuFile", "mnuFileWorkSpaceOpen");
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0)
        << (ModalScript::Shown().empty() ? "" : ModalScript::Shown().back());
    std::vector<GraphForm*> graphs;
    std::vector<frmTable*> opened;
    for (QMdiSubWindow* frame : main_->MdiArea()->subWindowList(QMdiArea::CreationOrder)) {
        if (auto* g = qobject_cast<GraphForm*>(frame->widget())) graphs.push_back(g);
        if (auto* t = qobject_cast<frmTable*>(frame->widget())) opened.push_back(t);
    }
    ASSERT_EQ(graphs.size(), 4u);
    ASSERT_EQ(opened.size(), 3u);
    const GraphData& back = graphs[0]->Data();
    EXPECT_EQ(back.GraphSort, 3);
    EXPECT_EQ(back.SelectedItems, (std::vector<int32_t>{2, 5}));
    EXPECT_EQ(back.ParamType, 12);
    EXPECT_EQ(back.Caption, "Heads at two nodes");
    EXPECT_EQ(FromQ(frameOf(graphs[0])->windowTitle()), "Heads at two nodes");
    EXPECT_FALSE(back.Yaxis.AutomaticScale);
    EXPECT_EQ(back.Yaxis.Min, 10);
    EXPECT_EQ(back.Yaxis.Max, 50);
    EXPECT_EQ(back.Yaxis.Title, "Head (m)");
    EXPECT_EQ(frameOf(graphs[0])->geometry(), headsPlace);
    EXPECT_EQ(graphs[1]->Data().GraphSort, 4);
    EXPECT_EQ(graphs[1]->Data().SelectedItems, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(graphs[1]->Data().ParamType, 2);
    EXPECT_EQ(graphs[2]->Data().GraphSort, 8);
    EXPECT_EQ(graphs[2]->Data().SelectedItems, std::vector<int32_t>{4});
    EXPECT_EQ(graphs[3]->Data().GraphSort, 7);
    EXPECT_EQ(graphs[3]->Data().SelectedItems, std::vector<int32_t>{pump});
    // Stored minimised, the curve opens at its default place, not minimised.
    EXPECT_FALSE(frameOf(graphs[3])->isMinimized());
    EXPECT_EQ(opened[0]->cboTableType->ListIndex(), 0);
    EXPECT_EQ(opened[1]->cboTableType->ListIndex(), 2);
    EXPECT_EQ(opened[1]->cboParameter->ListIndex(), 3);
    EXPECT_EQ(frameOf(opened[1])->geometry(), tablePlace);
    EXPECT_EQ(opened[2]->cboTableType->ListIndex(), 4);
    EXPECT_EQ(opened[2]->lstElements->ListIndex(), 5);
    // The table of a time step moved the whole program to its step.
    EXPECT_EQ(main_->TimeScroll()->value(), 3);
    EXPECT_EQ(CurrentStep, 3);
    EXPECT_EQ(opened[0]->ShownStep, 3);
    // The user's selection is left as it was.
    EXPECT_EQ(SelectedNodes.Count(), 0);
}

TEST_F(MapResultsTest, VelocityAndFlowClassesComeFromWhatIsClassed) {
    OpenResultsThroughMenu();
    // Over all steps: the largest velocity of a link that is not a pump, the largest number
    // in a pump's velocity block (its power), the largest size of a flow.
    float velocity = 0, power = 0, flow = 0;
    int32_t pump = 0, pipe = 1;
    VArray<float> v(1, LinkCount);
    for (int32_t k = 0; k <= main_->TimeScroll()->maximum(); ++k) {
        ReadLinkStepValues(3, k, v);
        for (int32_t l = 1; l <= LinkCount; ++l) {
            if (LinkKinds(l) == kLinkPump) {
                pump = l;
                power = std::max(power, v(l));
            } else {
                velocity = std::max(velocity, v(l));
            }
        }
        ReadLinkStepValues(2, k, v);
        for (int32_t l = 1; l <= LinkCount; ++l) flow = std::max(flow, std::fabs(v(l)));
    }
    ASSERT_GT(pump, 0);
    ASSERT_GT(power, 2 * velocity);  // a pump would stretch the velocity classes
    auto linksBy = [this](int option) {
        ModalScript::Push([option](QDialog* d) {
            auto* form = dynamic_cast<ParamForm*>(d);
            ASSERT_NE(form, nullptr);
            form->Option2[std::size_t(option)]->setChecked(true);
            form->cmdOK->click();
        });
        main_->ApplyMenuState("mnuView");
        main_->Item("mnuViewParamColor")->trigger();
        EXPECT_EQ(ModalScript::Pending(), 0);
    };
    // Velocity: the legend's classes span the velocities of the pipes, so that the top
    // classes can appear.
    linksBy(1);
    ASSERT_EQ(LinkMapParameter, 3);
    EXPECT_GT(LinkClassLimits(1, 3), 0);
    EXPECT_LE(LinkClassLimits(9, 3), velocity);
    // The pump's power is no velocity: it is drawn in no class's colour, the pipes in theirs.
    EXPECT_EQ(GetLegendColor(pump), SchemeNoClassColors(MapColorScheme));
    EXPECT_NE(GetLegendColor(pipe), SchemeNoClassColors(MapColorScheme));
    // Flow: classed by its size, the limits are sizes too, none negative.
    linksBy(0);
    ASSERT_EQ(LinkMapParameter, 2);
    EXPECT_GE(LinkClassLimits(1, 2), 0);
    EXPECT_LE(LinkClassLimits(9, 2), flow);

    // Info > Nodes/Links with the velocity ticked: every link gets it but the pump.
    ModalScript::Push([](QDialog* d) {
        auto* form = dynamic_cast<MapOptions2*>(d);
        ASSERT_NE(form, nullptr);
        form->Check2[2]->setChecked(true);
        form->cmdOK->click();
    });
    main_->ApplyMenuState("mnuInfo");
    main_->Item("mnuInfoNodesLinks")->trigger();
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_NE(LinkInfoFlags(pump) & 0x0040, 0);
    ResultsLabelSource().BeginPass(CurrentStep);
    auto velocityLines = [](int32_t link) {
        int n = 0;
        for (const std::string& line : LinkLabelLines(link, ResultsLabelSource()))
            if (line.rfind("v=", 0) == 0) ++n;
        return n;
    };
    EXPECT_EQ(velocityLines(pump), 0);
    EXPECT_EQ(velocityLines(pipe), 1);
}

// Class limits the user sets on a legend are the project's: they are kept in its settings
// file at once and stay for the next run and when the results are opened again.
TEST_F(MapResultsTest, LegendLimitsTheUserSetsStayForTheNextRunAndTheNextOpening) {
    const fs::path dir = SampleCopy("kept-limits");
    StartOn(dir / "TOWN.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    auto open = [this](const fs::path& file, bool project) {
        ModalScript::PushFileName(file.string());
        if (project) test::AnswerProjectDialogOpen();
        main_->ApplyMenuState("mnuFile");
        main_->Item("mnuFileOpen")->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(ModalScript::Pending(), 0);
        form_ = TheMapForm();
        ASSERT_TRUE(form_);
    };
    auto userLimits = [] {
        for (int32_t k = 1; k <= 9; ++k)
            if (NodeClassLimits(k, 12) != float(23 + k)) return false;
        return true;
    };
    CalculateThroughMenu();
    ASSERT_EQ(NodeMapParameter, 12);
    ASSERT_FALSE(userLimits());
    // A right click on the node legend: Head +GL in classes 24 .. 32.
    ModalScript::Push([](QDialog* d) {
        auto* form = dynamic_cast<LegendForm*>(d);
        ASSERT_NE(form, nullptr);
        for (int k = 0; k < 9; ++k) form->ScaleBox[std::size_t(k)]->setText(QString::number(24 + k));
        form->cmdOK->click();
    });
    QWidget* box = form_->LegendBoxes[0];
    const QPointF p(10, 10);
    QMouseEvent release(QEvent::MouseButtonRelease, p, box->mapToGlobal(p), Qt::RightButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(box, &release);
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_TRUE(userLimits());
    const std::string ini = (dir / "TOWN.ini").string();
    EXPECT_EQ(profile::GetString(ini, "Map", "NodeScalePressure", ""), "24, 25, 26, 27, 28, 29, 30, 31, 32");

    // The results opened again, then the project and a new run: the classes stay.
    open(dir / "TOWN.OUT", false);
    ASSERT_EQ(AppObject().Status, 2);
    EXPECT_TRUE(userLimits());
    open(dir / "TOWN.PRO", true);
    ASSERT_EQ(AppObject().Status, 1);
    std::vector<std::string> asked;
    CalculateThroughMenu(&asked);  // the first run's results are replaced
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("TOWN.OUT"), std::string::npos) << asked[0];
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0);
    ASSERT_EQ(NodeMapParameter, 12);
    EXPECT_TRUE(userLimits());
    EXPECT_EQ(profile::GetString(ini, "Map", "NodeScalePressure", ""), "24, 25, 26, 27, 28, 29, 30, 31, 32");
}

// A project without results offers only what it can show: no heads to colour by, no
// statistics over steps it does not have; results offer both.
TEST_F(MapResultsTest, ColourCodingOffersWhatTheLoadedDataCanShow) {
    StartOn(SampleCopy("offered") / "TOWN.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    struct Offered {
        bool head = false, ground = false, statistics = false;
    };
    auto offered = [this] {
        Offered o;
        ModalScript::Push([&o](QDialog* d) {
            auto* form = dynamic_cast<ParamForm*>(d);
            ASSERT_NE(form, nullptr);
            o.head = form->Option1[0]->isEnabled();
            o.ground = form->Option1[2]->isEnabled();
            o.statistics = form->cboShowExtremesNode->isEnabled() || form->cboShowExtremesLink->isEnabled();
            // Choosing another option does not offer the statistics either.
            form->Option2[2]->setChecked(true);
            o.statistics = o.statistics || form->cboShowExtremesLink->isEnabled();
            form->cmdCancel->click();
        });
        main_->ApplyMenuState("mnuView");
        main_->Item("mnuViewParamColor")->trigger();
        EXPECT_EQ(ModalScript::Pending(), 0);
        return o;
    };
    const Offered project = offered();
    EXPECT_FALSE(project.head);
    EXPECT_TRUE(project.ground);
    EXPECT_FALSE(project.statistics);
    main_.reset();
    OpenResultsThroughMenu();
    const Offered results = offered();
    EXPECT_TRUE(results.head);
    EXPECT_TRUE(results.statistics);
}

// The output choices stored for the input map as well (a water quality the project does not
// calculate, links following it) and legends that only the results can fill.
TEST_F(MapResultsTest, StoredChoicesOfResultsLeaveTheProjectMapAndTheResultsLegendFollowsTheResults) {
    struct StoredChoices {
        StoredChoices() { Write("7", "27", "7", "27"); }
        ~StoredChoices() { Write("3", "6", "1", "4"); }
        static void Write(const char* nodeIn, const char* linkIn, const char* nodeOut, const char* linkOut) {
            WriteLocalCfg("Map settings", "NodeInputPar", nodeIn, "pelmo.cfg");
            WriteLocalCfg("Map settings", "LinkInputPar", linkIn, "pelmo.cfg");
            WriteLocalCfg("Map settings", "NodeOutputPar", nodeOut, "pelmo.cfg");
            WriteLocalCfg("Map settings", "LinkOutputPar", linkOut, "pelmo.cfg");
        }
    } stored;
    const fs::path dir = SampleCopy("stored-choices");
    // No water quality: the project file names none (a file it names that is not there would
    // stop the calculation at its line).
    fs::remove(dir / "TOWN.WQI");
    std::string pro = test::ReadFileBytes(dir / "TOWN.PRO");
    pro.erase(pro.find("TOWN.WQI\r\n"), 8);
    test::WriteFileBytes(dir / "TOWN.PRO", pro);
    StartOn(dir / "TOWN.PRO");
    form_ = TheMapForm();
    ASSERT_TRUE(form_);
    ASSERT_EQ(AppObject().Status, 1);
    // The project shows its ground levels, the links by them, under the ground-level legend.
    EXPECT_EQ(NodeParamChoice, 3);
    EXPECT_EQ(NodeMapParameter, 10);
    EXPECT_EQ(LinkParamChoice, 23);
    EXPECT_TRUE(form_->LegendBoxes[0]->isVisible());
    EXPECT_EQ(NodeLegendTitleId(), 1318);
    for (int32_t k = 1; k <= 9; ++k) {
        EXPECT_EQ(NodeClassLimits(k, 10), NodeAutoClassLimits(k, 10)) << k;
        EXPECT_EQ(NodeClassLimits(k, 12), 0) << k;  // no legend of heads made of nothing
    }
    auto [matching, colours] = NodesInTheirColour();
    EXPECT_GE(matching, NodeCount * 3 / 4);
    EXPECT_GE(colours, 2);

    // Calculate > Start: the results map shows the heads (the stored water quality has no
    // analysis) in the classes the results give them.
    CalculateThroughMenu();
    EXPECT_EQ(NodeMapParameter, 12);
    for (int32_t k = 1; k <= 9; ++k) EXPECT_EQ(NodeClassLimits(k, 12), NodeAutoClassLimits(k, 12)) << k;
    std::tie(matching, colours) = NodesInTheirColour();
    EXPECT_GE(matching, NodeCount * 3 / 4);
    EXPECT_GE(colours, 2);
}

}  // namespace
}  // namespace pelmo
