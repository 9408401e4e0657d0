// What a graph shows, chosen as a user chooses it on the sample calculated by the real engine:
// the Graph menu's dialogs, the selection list (typed into, pasted into, cancelled, asked for
// its purpose), picks on the map, a node's demand graph, and a pump's curve on the time bar.
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <cmath>
#include <functional>

#include "graphs/plot_target.h"
#include "graphs/qt/graph_window_test.h"
#include "graphs/qt/series_forms.h"
#include "model/app_objects.h"
#include "platform/clipboard.h"
#include "platform/qt/list_control.h"
#include "shell/shell_state.h"
#include "support/arriving_text.h"
#include "support/test_env.h"

namespace pelmo {
namespace {

using test::GraphWindowsTest;

TEST_F(GraphWindowsTest, NodeSeriesOfNodesPickedOnTheMapThroughTheGraphMenu) {
    OpenResults();
    // Nodes Ctrl-clicked on the map are the selection the graph uses.
    ClickNode("J05", Qt::LeftButton, Qt::ControlModifier);
    ClickNode("TOWER", Qt::LeftButton, Qt::ControlModifier);
    ASSERT_EQ(SelectedNodes.Count(), 2);
    bool asked = false;
    Answer<NodeSerieForm>([&asked](NodeSerieForm& f) {
        asked = true;
        // The nodes are selected already: List is chosen and the choice is not offered.
        EXPECT_TRUE(f.fraSelectionType->isHidden());
        EXPECT_TRUE(f.Option1[1]->isChecked());
        EXPECT_TRUE(f.Option2[0]->isChecked());
        // The sample's chemical names the water-quality option.
        EXPECT_EQ(AppObject().Settings().Qualflag, 1);
        EXPECT_EQ(FromQ(f.Option2[5]->text()), "&Water quality (Concentration)");
        f.Option2[1]->setChecked(true);
        f.OK->click();
    });
    Menu("mnuGraph", "mnuGraphSeriesNode");
    ASSERT_TRUE(asked);
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0);
    ASSERT_EQ(Graphs().size(), 1u);
    GraphForm* g = LastGraph();
    const GraphData& d = g->Data();
    EXPECT_EQ(d.GraphSort, 3);
    EXPECT_EQ(d.ParamType, 13);
    EXPECT_EQ(d.SelectedItems, (std::vector<int32_t>{FindNodeIndex("J05"), FindNodeIndex("TOWER")}));
    EXPECT_EQ(FromQ(g->windowTitle()), "Graph " + NodeVarList[13]);
    // Every step of each node, as the file holds it.
    ASSERT_EQ(d.PointCount, TimeScrollMaximum() + 1);
    for (int32_t s = 1; s <= 2; ++s) {
        const std::vector<float> expected = NodeSeriesOf(d.SelectedItems[std::size_t(s - 1)], 13);
        for (int32_t j = 1; j <= d.PointCount; ++j)
            ASSERT_EQ(d.SeriesValues(s, j), expected[std::size_t(j - 1)]);
    }
    // The selection is used up; the kind is back at rest.
    EXPECT_TRUE(SelectedNodes.Empty());
    EXPECT_EQ(GraphKind, 0);
    EXPECT_FALSE(g->chkAbsoluteValues->isVisibleTo(g));
    // Drawn: the two series in their colours, the legend with both names.
    QCoreApplication::processEvents();
    const QImage image = g->picGraph->grab().toImage();
    EXPECT_GT(PixelsOf(image, PaletteColor(1)), 50);
    EXPECT_GT(PixelsOf(image, PaletteColor(2)), 50);
}

TEST_F(GraphWindowsTest, PipeSeriesChosenFromTheListWithAnUnknownPastedName) {
    OpenResults();
    ScopedMemoryClipboard clipboard;
    Clipboard().SetText("P01\r\nnope\r\nPUMP1\r\n");
    Answer<LinkSerieForm>([](LinkSerieForm& f) {
        EXPECT_FALSE(f.Frame1->isHidden());
        f.Option1[1]->setChecked(true);
        f.Option2[1]->setChecked(true);
        f.OK->click();
    });
    // The names pasted into the list: an unknown one is told with its reason, the others
    // are marked.
    ModalScript::Push([](QDialog* d) {
        auto* list = dynamic_cast<frmSelection*>(d);
        ASSERT_TRUE(list);
        list->mnuPasteItems->trigger();
        list->OK->click();
    });
    ExpectMessage();
    Menu("mnuGraph", "mnuGraphSeriesLink");
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "1 pasted names belong to no element of the list and were not marked: \"nope\"");
    GraphForm* g = LastGraph();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Data().GraphSort, 4);
    EXPECT_EQ(g->Data().ParamType, 3);
    EXPECT_EQ(g->Data().SeriesCount, 2);
    EXPECT_TRUE(g->chkAbsoluteValues->isVisibleTo(g));
    // Absolute values: the automatic scale starts at 0.
    g->chkAbsoluteValues->setChecked(true);
    EXPECT_EQ(g->Data().Yaxis.Min, 0);
    EXPECT_TRUE(SelectedLinks.Empty());
}

// Graph > Time Series Node > List: a name typed in the look-up box is the one chosen on OK;
// a name no element has is told and the list stays; several names pasted into the box are
// marked as the list's Paste marks them.
TEST_F(GraphWindowsTest, ANameTypedOrPastedInTheListIsTakenOnOk) {
    OpenResults();
    ScopedMemoryClipboard clipboard;
    auto chooseList = [this] {
        Answer<NodeSerieForm>([](NodeSerieForm& f) {
            f.Option1[1]->setChecked(true);
            f.OK->click();
        });
    };
    struct Case {
        const char* what;
        std::function<void(frmSelection&)> work;
        std::vector<std::string> graphed, told;
    };
    const Case cases[] = {
        {"typed, then OK",
         [](frmSelection& list) {
             TypeText(list.txtLookUpList, "j05");
             list.OK->click();
         },
         {"J05"},
         {}},
        {"an unknown name told, then the right one",
         [this](frmSelection& list) {
             TypeText(list.txtLookUpList, "j5x");
             ExpectMessage();
             list.OK->click();
             EXPECT_TRUE(list.isVisible());
             EXPECT_EQ(FromQ(list.txtLookUpList->selectedText()), "j5x");  // kept, to be typed over
             TypeText(list.txtLookUpList, "J27");
             list.OK->click();
         },
         {"J27"},
         {"\"j5x\" is not in the list: no element has that name."}},
        {"marked by hand, then toggled off: what the list shows is taken",
         [](frmSelection& list) {
             TypeText(list.txtLookUpList, "J06");
             PressKey(list.txtLookUpList, Qt::Key_Return);  // marks it
             TypeText(list.txtLookUpList, "J07");
             PressKey(list.txtLookUpList, Qt::Key_Return);
             list.cmdSelect->click();  // and takes J07's mark away again
             list.OK->click();
         },
         {"J06"},
         {}},
        {"several names pasted into the box",
         [this](frmSelection& list) {
             test::SetClipboardText("J05\r\nJ06\r\nnope\r\n");
             ExpectMessage();
             PressKey(list.txtLookUpList, Qt::Key_V, Qt::ControlModifier);
             EXPECT_TRUE(list.txtLookUpList->text().isEmpty());
             list.OK->click();
         },
         {"J05", "J06"},
         {"1 pasted names belong to no element of the list and were not marked: \"nope\""}},
        {"one name pasted into the box is typed there",
         [](frmSelection& list) {
             test::SetClipboardText("J10");
             PressKey(list.txtLookUpList, Qt::Key_Insert, Qt::ShiftModifier);
             EXPECT_EQ(FromQ(list.txtLookUpList->text()), "J10");
             list.OK->click();
         },
         {"J10"},
         {}},
        {"nothing marked is told",
         [this](frmSelection& list) {
             list.fplItems->SetListIndex(0);
             ExpectMessage();
             list.OK->click();
             EXPECT_TRUE(list.isVisible());
             list.Cancel->click();
         },
         {},
         {"No element is marked. Mark one or more elements, or type a name."}},
    };
    for (const Case& c : cases) {
        messages_.clear();
        const std::size_t before = Graphs().size();
        chooseList();
        ModalScript::Push([&c](QDialog* d) {
            auto* list = dynamic_cast<frmSelection*>(d);
            ASSERT_TRUE(list) << c.what;
            c.work(*list);
        });
        Menu("mnuGraph", "mnuGraphSeriesNode");
        EXPECT_EQ(ModalScript::Pending(), 0) << c.what;
        EXPECT_EQ(messages_, c.told) << c.what;
        if (c.graphed.empty()) {
            EXPECT_EQ(Graphs().size(), before) << c.what;
            continue;
        }
        ASSERT_EQ(Graphs().size(), before + 1) << c.what;
        EXPECT_EQ(LastGraph()->Data().ItemNames, c.graphed) << c.what;
    }
}

TEST_F(GraphWindowsTest, CancelledDialogsOpenNothing) {
    OpenResults();
    for (const char* item : {"mnuGraphSeriesNode", "mnuGraphSeriesLink", "mnuGraphDemand", "mnuGraphCurve"}) {
        ModalScript::Push([](QDialog* d) { d->reject(); });
        Menu("mnuGraph", item);
        EXPECT_TRUE(DialogCancelled) << item;
        EXPECT_EQ(GraphKind, 0) << item;
    }
    // A cancelled list cancels the graph.
    Answer<NodeSerieForm>([](NodeSerieForm& f) {
        f.Option1[1]->setChecked(true);
        f.OK->click();
    });
    ModalScript::Push([](QDialog* d) { d->reject(); });
    Menu("mnuGraph", "mnuGraphSeriesNode");
    EXPECT_TRUE(Graphs().empty());
    EXPECT_EQ(MapModes().NodeSeriesPick, 0);
}

TEST_F(GraphWindowsTest, ListChoiceAsksTheSelectionListForItsPurpose) {
    OpenResults();
    // The selection list as another window provides it: it is asked for the purpose of the
    // graph and answers as the user chose.
    std::vector<int32_t> purposes;
    GraphHooksOf().selectionList = [&purposes](int32_t purpose) {
        purposes.push_back(purpose);
        DialogCancelled = false;
        if (purpose == kPurposeNodeSeries) SelectedNodes.Add("J01", "J01");
        if (purpose == kPurposeLinkSeries) SelectedLinks.Add("P01", "P01");
        if (purpose == kPurposeCurve) SelectedLinks.Add("PUMP1", "PUMP1");
        if (purpose == kPurposeDemand) CurrentNodeIndex = FindNodeIndex("J02");
    };
    AppObject().Files().PHFfile = "TOWN.PHF";
    struct Case {
        const char* item;
        int32_t purpose, kind;
        bool tablePickCleared;
    };
    for (const Case& c :
         {Case{"mnuGraphSeriesNode", kPurposeNodeSeries, 3, true},
          Case{"mnuGraphSeriesLink", kPurposeLinkSeries, 4, true},
          Case{"mnuGraphCurve", kPurposeCurve, 7, true}, Case{"mnuGraphDemand", kPurposeDemand, 8, false}}) {
        TablePickMode = 3;
        const std::size_t before = Graphs().size();
        ModalScript::Push([](QDialog* d) {
            // Every one of the dialogs has its List option as Option1_1 and OK.
            if (auto* list = d->findChild<QRadioButton*>("Option1_1")) list->setChecked(true);
            if (auto* ok = d->findChild<QPushButton*>("OK")) ok->click();
        });
        Menu("mnuGraph", c.item);
        ASSERT_FALSE(purposes.empty()) << c.item;
        EXPECT_EQ(purposes.back(), c.purpose) << c.item;
        ASSERT_EQ(Graphs().size(), before + 1) << c.item;
        EXPECT_EQ(LastGraph()->Data().GraphSort, c.kind) << c.item;
        EXPECT_EQ(TablePickMode == 0, c.tablePickCleared) << c.item;
        SelectedLinks = KeyedCollection<std::string>();
    }
    EXPECT_EQ(LastGraph()->Data().ItemNames, (std::vector<std::string>{"J02"}));
}

TEST_F(GraphWindowsTest, NodeSeriesPickedWithTheMouseAndEndedByARightClick) {
    OpenResults();
    Answer<NodeSerieForm>([](NodeSerieForm& f) {
        EXPECT_TRUE(f.Option1[0]->isChecked());
        f.OK->click();
    });
    Menu("mnuGraph", "mnuGraphSeriesNode");
    ASSERT_EQ(MapModes().NodeSeriesPick, 1);
    for (const char* node : {"J05", "J06", "J05", "J07"}) ClickNode(node);
    // A second click took J05 out again.
    EXPECT_EQ(SelectedNodes.Count(), 2);
    EXPECT_TRUE(Graphs().empty());
    ClickNode("J10", Qt::RightButton);
    ASSERT_EQ(Graphs().size(), 1u);
    EXPECT_EQ(LastGraph()->Data().ItemNames, (std::vector<std::string>{"J06", "J07"}));
    EXPECT_EQ(LastGraph()->Data().ParamType, 12);
    EXPECT_EQ(MapModes().NodeSeriesPick, 0);
    EXPECT_TRUE(SelectedNodes.Empty());
}

// A node set left open by an earlier pick (Ctrl+click, the find dialog) and emptied by
// opening the results again must not end the mouse pick at its first click.
TEST_F(GraphWindowsTest, MousePickAfterANodeSetWasEmptiedByReopeningTheResults) {
    OpenResults();
    ClickNode("J05", Qt::LeftButton, Qt::ControlModifier);
    ASSERT_EQ(SelectedNodes.Count(), 1);
    main_->ApplyMenuState("mnuFile");
    ModalScript::PushFileName((Calculated() / "TOWN.OUT").string());
    main_->Item("mnuFileOpen")->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(AppObject().Status, 2);
    map_ = TheMapForm();
    ASSERT_TRUE(SelectedNodes.Empty());
    Answer<NodeSerieForm>([](NodeSerieForm& f) {
        EXPECT_TRUE(f.Option1[0]->isChecked());
        f.OK->click();
    });
    Menu("mnuGraph", "mnuGraphSeriesNode");
    for (const char* node : {"J06", "J07"}) ClickNode(node);
    EXPECT_EQ(MapModes().NodeSeriesPick, 1);
    EXPECT_EQ(SelectedNodes.Count(), 2);
    ClickNode("J10", Qt::RightButton);
    ASSERT_EQ(Graphs().size(), 1u);
    EXPECT_EQ(LastGraph()->Data().ItemNames, (std::vector<std::string>{"J06", "J07"}));
}

TEST_F(GraphWindowsTest, DemandGraphOfTheNodeClickedOnce) {
    OpenResults();
    Answer<SelectionTypeForm>([](SelectionTypeForm& f) {
        f.Option1[0]->setChecked(true);
        f.OK->click();
    });
    Menu("mnuGraph", "mnuGraphDemand");
    ClickNode("J27");
    ASSERT_EQ(Graphs().size(), 1u);
    const GraphData& d = LastGraph()->Data();
    EXPECT_EQ(d.GraphSort, 8);
    EXPECT_EQ(FromQ(LastGraph()->windowTitle()), "Consumption node J27");
    // The totals are the trapezoids of the file's series, in flow units times hours.
    const int32_t n = FindNodeIndex("J27");
    for (int16_t q : {6, 7}) {
        const std::vector<float> v = NodeSeriesOf(n, q);
        float total = 0;
        for (std::size_t j = 0; j + 1 < v.size(); ++j) total += (v[j] + v[j + 1]) * TimeStepLength / 2;
        EXPECT_NEAR(d.SeriesTotals(q - 5), total, std::fabs(total) * 1E-5 + 1E-6) << q;
    }
    EXPECT_GT(d.SeriesTotals(1), 0);
    // One click, one graph.
    ClickNode("J26");
    EXPECT_EQ(Graphs().size(), 1u);
}

TEST_F(GraphWindowsTest, PumpCurveFollowsTheTimeBarForItsOwnPump) {
    OpenResults();
    AppObject().Files().PHFfile = "TOWN.PHF";
    Answer<SelectionTypeForm>([](SelectionTypeForm& f) {
        f.Option1[1]->setChecked(true);
        f.OK->click();
    });
    ChooseInList({"PUMP1"});
    Menu("mnuGraph", "mnuGraphCurve");
    ASSERT_EQ(Graphs().size(), 1u);
    GraphForm* g = LastGraph();
    EXPECT_EQ(g->Data().GraphSort, 7);
    EXPECT_EQ(g->Data().PointCount, 51);
    EXPECT_EQ(FromQ(g->windowTitle()).rfind("Pump PUMP1 curve at 00:00", 0), 0u) << FromQ(g->windowTitle());
    QCoreApplication::processEvents();
    EXPECT_GT(PixelsOf(g->picGraph->grab().toImage(), PaletteColor(1)), 50);
    // Another link made current meanwhile: the window still shows its own pump.
    CurrentLinkIndex = FindLinkIndex("P01");
    main_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(g->parentWidget()));
    main_->TimeScroll()->setValue(3);
    QCoreApplication::processEvents();
    EXPECT_EQ(FromQ(g->windowTitle()).rfind("Pump PUMP1 curve at 03:00", 0), 0u) << FromQ(g->windowTitle());
    EXPECT_EQ(g->Data().SelectedItems.front(), FindLinkIndex("PUMP1"));
    EXPECT_EQ(Graphs().size(), 1u);

    // With the mouse: a pipe beeps and keeps the pick armed, the pump opens its curve.
    Answer<SelectionTypeForm>([](SelectionTypeForm& f) {
        f.Option1[0]->setChecked(true);
        f.OK->click();
    });
    Menu("mnuGraph", "mnuGraphCurve");
    ASSERT_EQ(MapModes().CurvePick, 1);
    ClickLink("P10");
    EXPECT_EQ(MapModes().CurvePick, 1);
    EXPECT_EQ(Graphs().size(), 1u);
    ClickLink("PUMP1");
    EXPECT_EQ(MapModes().CurvePick, 0);
    EXPECT_EQ(Graphs().size(), 2u);
}

// A library that numbers the pump's curve 001 is the one the calculation runs with: Graph >
// Curve shows it.
TEST_F(GraphWindowsTest, ALibraryCurveNumberedWithLeadingZerosIsThePumpsCurve) {
    dir_ = SampleCopy("graphzeros");
    std::string library = test::ReadFileBytes(dir_ / "TOWN.PHF");
    library.replace(library.find("1    QH    1"), 1, "001");
    test::WriteFileBytes(dir_ / "TOWN.PHF", library);
    StartOn(dir_ / "TOWN.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    Answer<SelectionTypeForm>([](SelectionTypeForm& f) {
        f.Option1[1]->setChecked(true);
        f.OK->click();
    });
    ChooseInList({"PUMP1"});
    Menu("mnuGraph", "mnuGraphCurve");
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    ASSERT_EQ(Graphs().size(), 1u);
    EXPECT_EQ(FromQ(LastGraph()->windowTitle()), "Pump PUMP1");
    EXPECT_EQ(LastGraph()->Data().PointCount, 51);
}

TEST_F(GraphWindowsTest, PumpCurveOfAProjectWithoutResultsAndOneNoGraphCanShow) {
    dir_ = SampleCopy("graphproject");
    StartOn(dir_ / "TOWN.PRO");
    ASSERT_EQ(AppObject().Status, 1);
    // Only the curve is there to graph in a project.
    main_->ApplyMenuState("mnuGraph");
    EXPECT_FALSE(main_->Item("mnuGraphSeriesNode")->isEnabled());
    Answer<SelectionTypeForm>([](SelectionTypeForm& f) {
        f.Option1[1]->setChecked(true);
        f.OK->click();
    });
    ChooseInList({"pump1"});
    Menu("mnuGraph", "mnuGraphCurve");
    ASSERT_EQ(Graphs().size(), 1u);
    EXPECT_EQ(FromQ(LastGraph()->windowTitle()), "Pump PUMP1");
    EXPECT_EQ(LastGraph()->Data().PointCount, 51);
    // The list holds the pumps and hydrants only: a pipe pasted into it is refused by name,
    // and a cancelled list opens nothing.
    Answer<SelectionTypeForm>([](SelectionTypeForm& f) {
        f.Option1[1]->setChecked(true);
        f.OK->click();
    });
    ScopedMemoryClipboard clipboard;
    Clipboard().SetText("P01");
    ModalScript::Push([](QDialog* d) {
        auto* list = dynamic_cast<frmSelection*>(d);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->fplItems->ListCount(), 1);
        list->mnuPasteItems->trigger();
        list->Cancel->click();
    });
    ExpectMessage();
    Menu("mnuGraph", "mnuGraphCurve");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "1 pasted names belong to no element of the list and were not marked: \"P01\"");
    EXPECT_EQ(Graphs().size(), 1u);

    // A library curve of numbers no graph can show is told with its file, pump and line,
    // and no window opens with overlapping labels and no curve.
    test::WriteFileBytes(dir_ / "TOWN.PHF",
                         "[PUMP CURVE]\r\n1 QH 1 ; river pump\r\n 0 1E30 0 -0.0004 45\r\n[END]\r\n");
    messages_.clear();
    Answer<SelectionTypeForm>([](SelectionTypeForm& f) {
        f.Option1[1]->setChecked(true);
        f.OK->click();
    });
    ChooseInList({"pump1"});
    ExpectMessage();
    Menu("mnuGraph", "mnuGraphCurve");
    ASSERT_EQ(messages_.size(), 1u);
    for (const char* part : {"PUMP1", "TOWN.PHF", "line 3", "cannot be drawn"})
        EXPECT_NE(messages_[0].find(part), std::string::npos) << part << " in " << messages_[0];
    EXPECT_EQ(Graphs().size(), 1u);
    EXPECT_EQ(ModalScript::Pending(), 0);
}

}  // namespace
}  // namespace pelmo
