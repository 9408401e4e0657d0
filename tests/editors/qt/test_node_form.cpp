// The node editor the way a user reaches it: Edit > Node > Edit and a click on the node, the
// node popup's Edit, Edit > Node > Add and a click on the map; the window's fields, its
// refusals, OK or Cancel; File > Save and the bytes on disk; the engine run on the saved
// project. And the total-demand window after a pick on a map of results.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "calc/reliability_demand.h"
#include "calc/results_engine_util.h"
#include "calc/results_readers.h"
#include "editor_map_test.h"
#include "editor_window_test.h"
#include "editors/qt/curve_form.h"
#include "editors/qt/demand_form.h"
#include "editors/qt/node_form.h"
#include "engine_results.h"
#include "files/project.h"
#include "mapedit/map_interaction.h"
#include "mapedit/qt/map_edit_window_test_util.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "model/name_index.h"
#include "model/qt/window_utils.h"
#include "platform/clipboard.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "platform/regional.h"
#include "shell/project_commands.h"
#include "shell/qt/mdi_main.h"
#include "support/test_env.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

class NodeFormTest : public test::EditorMapTest {
protected:
    // The next modal dialog, which must be the node editor, handed to `work`.
    void OnNodeForm(std::function<void(NodeForm&)> work) { OnForm<NodeForm>(std::move(work)); }
    static void Key(QWidget* w, int key, const QString& text = {},
                    Qt::KeyboardModifiers mods = Qt::NoModifier) {
        test::SendKey(w, key, text, mods);
    }
    // Types the text key by key into an emptied box, through its key filter.
    static void Type(QLineEdit* box, const std::string& text) {
        box->clear();
        TypeOver(box, text);
    }
    // Types over the whole text of the box, as after a click that selected it.
    static void TypeOver(QLineEdit* box, const std::string& text) { test::TypeOverText(box, text); }
    static std::string Text(const QLineEdit* box) { return FromQ(box->text()); }
    static bool Red(const QLineEdit* box) {
        return box->palette().color(QPalette::Base) == QColor(255, 0, 0);
    }
    // Edit > Node > Edit, then a click on the node; the editor handed to `work`.
    void EditFromMenu(const char* name, std::function<void(NodeForm&)> work) {
        const int32_t node = FindNodeIndex(name);
        ASSERT_GT(node, 0);
        Menu("mnuEdit", "mnuEditNodeModify");
        EXPECT_TRUE(ChangeNodeMode);
        OnNodeForm(std::move(work));
        Click(At(node));
    }
    // The node popup's Edit on the node.
    void EditFromPopup(const char* name, std::function<void(NodeForm&)> work) {
        HighlightNodeIndex = FindNodeIndex(name);
        ASSERT_GT(HighlightNodeIndex, 0);
        main_->NodePopup_Click();
        ASSERT_TRUE(main_->Item("mnuPopEN")->isEnabled());
        OnNodeForm(std::move(work));
        main_->Item("mnuPopEN")->trigger();
    }
    static VArray<float> NodeResults(const char* name, int32_t step) {
        VArray<float> v(1, 14);
        const int32_t node = FindNodeIndex(name);
        EXPECT_GT(node, 0) << name;
        if (node > 0) ReadNodeStepResults(node, step, v);
        return v;
    }
};

TEST_F(NodeFormTest, TheCurvesOfARefusedLibraryAreNeitherEditedNorReplaced) {
    // The project opened again with a library it refuses (a curve cut short).
    const std::string refused = "[PUMPS]\r\n1 QH 3\r\n0 30\r\n";
    test::WriteFileBytes(dir_ / "TOWN.PHF", refused);
    Answer();
    OpenGivenFile((dir_ / "TOWN.PRO").string());
    ASSERT_EQ(AppObject().Status, 1);
    ASSERT_TRUE(SectionFileNotRead(SectionKind::kPhf));
    messages_.clear();
    ModalScript::ClearShown();
    EditFromPopup("TOWER", [this](NodeForm& form) {
        // A volume curve would need the library: said, and the tank keeps a fixed head.
        Answer();
        form.Option1[2]->setChecked(true);
        EXPECT_FALSE(form.PatNr->isEnabled());
        // The curve button says so too, and opens no curve editor.
        Answer();
        form.cmdCurves->click();
        form.Cancel->click();
    });
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_EQ(messages_.size(), 2u);
    for (const std::string& m : messages_)
        EXPECT_EQ(m.rfind("TOWN.PHF could not be read when the project was opened", 0), 0u) << m;
    // The node editor and the two message boxes, and no other window.
    EXPECT_EQ(ModalScript::Shown().size(), 3u);
    EXPECT_EQ(AppObject().Files().PHFfile, "TOWN.PHF");
    EXPECT_EQ(File("TOWN.PHF"), refused);
}

TEST_F(NodeFormTest, AJunctionEditedFromTheEditMenuIsSavedAndCalculated) {
    EditFromMenu("J27", [this](NodeForm& form) {
        EXPECT_EQ(FromQ(form.windowTitle()), "Edit node menu");
        EXPECT_EQ(Text(form.NodeName), "J27");
        EXPECT_EQ(FromQ(form.TypeBox->currentText()), "Node");
        EXPECT_EQ(Text(form.NdMV), "1.5");
        EXPECT_EQ(FromQ(form.NdMVUnit->text()), "m (+MSL)");
        EXPECT_EQ(Text(form.DemandNum), "2");
        EXPECT_EQ(Text(form.Demand[1]), "3.5");
        EXPECT_EQ(Text(form.Hrs[1]), "2");
        EXPECT_TRUE(form.Demand[1]->isEnabled());
        EXPECT_FALSE(form.Demand[2]->isEnabled());
        EXPECT_EQ(Text(form.Comment), "dairy");
        EXPECT_TRUE(form.tabKnoop->isTabEnabled(1));
        EXPECT_FALSE(form.tabKnoop->isTabEnabled(2));
        EXPECT_TRUE(form.tabKnoop->isTabEnabled(3));  // a chemical is calculated
        EXPECT_EQ(FromQ(form.IniQuaSrt->text()), "conc.");
        EXPECT_FALSE(form.TankRcoef->isEnabled());
        EXPECT_TRUE(form.PressSet->isEnabled());  // a controls file is loaded
        EXPECT_EQ(Text(form.PressSet), "0");
        // Typed: the letters come out in capitals, the blank and the full stop are refused.
        Type(form.NodeName, "da.iry x");
        EXPECT_EQ(Text(form.NodeName), "DAIRYX");
        Type(form.DemandNum, "1");
        EXPECT_FALSE(form.Demand[1]->isEnabled());
        Type(form.Demand[0], "2,5");  // "," groups digits here: kept as typed, read as 2.5
        EXPECT_EQ(Text(form.Demand[0]), "2,5");
        Type(form.PressSet, "12");
        form.OK->click();
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_EQ(shown_, 1);
    EXPECT_TRUE(messages_.empty());
    const int32_t node = FindNodeIndex("DAIRYX");
    ASSERT_GT(node, 0);
    EXPECT_EQ(CurrentNodeIndex, node);
    EXPECT_EQ(NodeDemandCounts(node), 1);
    EXPECT_FALSE(DialogCancelled);
    EXPECT_FALSE(ChangeNodeMode);
    EXPECT_EQ(FindNodeIndex("J27"), 0);
    EXPECT_EQ(CleanString(LinkNode2Names(FindLinkIndex("P42")), false), "DAIRYX");

    Save();
    const std::string bas = File("TOWN.BAS");
    EXPECT_NE(bas.find("DAIRYX  1 ; dairy\r\n 2.5            1    0    0    0    0"), std::string::npos)
        << bas;
    EXPECT_NE(bas.find("P42 J26 DAIRYX"), std::string::npos);
    EXPECT_NE(File("TOWN.XY").find("DAIRYX"), std::string::npos);
    EXPECT_NE(File("TOWN.STF").find("DAIRYX"), std::string::npos) << File("TOWN.STF");

    ASSERT_NO_FATAL_FAILURE(test::RunEngineAndOpenResults(main_, dir_));
    const VArray<float> v = NodeResults("DAIRYX", 0);
    EXPECT_FLOAT_EQ(v(2), 0);  // the second category is gone
    EXPECT_NEAR(v(1), 2.5 * 0.5, 1e-4);
    EXPECT_FLOAT_EQ(v(11), 12);  // its pressure threshold
}

// The tower has no reaction coefficient of its own: its box is empty and shows the global
// bulk coefficient the calculation takes for it. A 0 typed is kept as the tower's own (no
// reaction), written to the quality file and calculated so; the box emptied again gives the
// global coefficient back.
TEST_F(NodeFormTest, ATanksReactionCoefficientIsWhatTheBoxShowsEmptyMeaningTheGlobalOne) {
    ASSERT_EQ(AppObject().Settings().Qualflag, 1);
    ASSERT_EQ(TankReactions.UBound(), 0);
    auto tower = [this](const std::string& shown, const std::string& typed) {
        EditFromMenu("TOWER", [&](NodeForm& form) {
            EXPECT_TRUE(form.TankRcoef->isEnabled());
            EXPECT_EQ(Text(form.TankRcoef), shown);
            EXPECT_EQ(FromQ(form.TankRcoef->placeholderText()), "global -0.5");
            EXPECT_NE(
                FromQ(form.TankRcoef->toolTip()).find("global bulk reaction coefficient (-0.5 per day)"),
                std::string::npos);
            form.TankRcoef->setText(ToQ(typed));
            form.OK->click();
            EXPECT_FALSE(form.isVisible());
        });
    };
    tower("", "0");
    ASSERT_EQ(TankReactions.UBound(), 1);
    EXPECT_EQ(TankReactions(1).ElementName.Trimmed(), "TOWER");
    EXPECT_FLOAT_EQ(TankReactions(1).Coefficient, 0);
    tower("0", "");
    EXPECT_EQ(TankReactions.UBound(), 0);
    tower("", "0");
    Save();
    EXPECT_NE(File("TOWN.WQI").find("TANK TOWER"), std::string::npos) << File("TOWN.WQI");
    ASSERT_NO_FATAL_FAILURE(test::RunEngineAndOpenResults(main_, dir_));
    const float own = NodeResults("TOWER", 12)(14);
    // The sample as it came, whose tower takes the global coefficient.
    std::unique_ptr<MDIMain> none;
    ASSERT_NO_FATAL_FAILURE(test::RunEngineAndOpenResults(none, test::CopySample("tower-global")));
    const float global = NodeResults("TOWER", 12)(14);
    EXPECT_GT(own, global + 0.001f) << "no reaction in the tower: more chlorine left";
}

TEST_F(NodeFormTest, ATowerRenamedAndMadeAFixedHeadThroughThePopupRenamesItsRules) {
    EditFromPopup("TOWER", [this](NodeForm& form) {
        EXPECT_EQ(FromQ(form.windowTitle()), "Edit Tank menu");
        EXPECT_FALSE(form.tabKnoop->isTabEnabled(1));
        EXPECT_TRUE(form.tabKnoop->isTabEnabled(2));
        EXPECT_TRUE(form.Option1[1]->isChecked());
        EXPECT_TRUE(form.Max->isEnabled());
        EXPECT_EQ(Text(form.InitialP), "48");
        EXPECT_EQ(Text(form.Min), "45.5");
        EXPECT_EQ(Text(form.Max), "51");
        EXPECT_EQ(Text(form.Diam), "12");
        EXPECT_EQ(FromQ(form.InitialPUnit->text()), "m head (+MSL)");
        EXPECT_FALSE(form.PressSet->isEnabled());
        EXPECT_TRUE(form.TankRcoef->isEnabled());
        EXPECT_EQ(Text(form.Comment), "water tower");
        SavePicture(form, "node-form-tower");
        form.NodeName->setText("hill");
        form.Option1[0]->setChecked(true);
        EXPECT_FALSE(form.Max->isEnabled());
        form.InitialP->setText("45");
        Answer(vbYes);  // the control rules name the tower
        form.OK->click();
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_EQ(shown_, 1);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0],
              "Do you want to modify the control file?\n\nThe control rules concerned:\n"
              "LINK PUMP1 CLOSED IF NODE TOWER ABOVE 5.5\nLINK PUMP1 OPEN IF NODE TOWER BELOW 1.5");
    EXPECT_FALSE(DialogCancelled);
    EXPECT_EQ(HighlightNodeIndex, 0);
    EXPECT_EQ(ControlRules(1).RuleText.Trimmed(), "LINK PUMP1 CLOSED IF NODE HILL ABOVE 5.5");

    Save();
    const std::string bas = File("TOWN.BAS");
    EXPECT_NE(bas.find("HILL              45; water tower"), std::string::npos) << bas;
    EXPECT_NE(bas.find("P41 J05 HILL"), std::string::npos);
    EXPECT_NE(File("TOWN.STF").find("IF NODE HILL ABOVE"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(test::RunEngineAndOpenResults(main_, dir_));
    for (int32_t step : {0, 5, 12}) EXPECT_NEAR(NodeResults("HILL", step)(13), 45, 1e-4) << step;
}

TEST_F(NodeFormTest, NodesAddedOnTheMapComeWhereTheyBelongAndKeepTheirValuesForTheNext) {
    const int32_t nodes = NodeCount, tanks = TankCount;
    // A reservoir beyond the network.
    Menu("mnuEdit", "mnuEditNodeAdd");
    const QPointF p(form_->Map->width() - 12, 12);
    double x, y;
    form_->MapPointOf(p, x, y);
    const QRgb before = form_->Imap.pixel(p.toPoint());
    OnNodeForm([&](NodeForm& form) {
        EXPECT_EQ(FromQ(form.windowTitle()), "Add node menu");
        EXPECT_EQ(Text(form.NodeName), "001");
        // Above the sea, as the editor of a stored node says it.
        EXPECT_EQ(FromQ(form.NdMVUnit->text()), "m (+MSL)");
        EXPECT_NEAR(SafeCDbl(Text(form.NdX)), x, 1e-3);  // the click point in single precision
        EXPECT_NEAR(SafeCDbl(Text(form.NdY)), y, 1e-3);
        EXPECT_EQ(Text(form.DemandNum), "0");
        EXPECT_FALSE(form.tabKnoop->isTabEnabled(2));
        form.NodeName->setText("hydr1");
        form.TypeBox->setCurrentIndex(1);
        EXPECT_TRUE(form.tabKnoop->isTabEnabled(2));
        EXPECT_FALSE(form.tabKnoop->isTabEnabled(1));
        EXPECT_EQ(FromQ(form.windowTitle()), "Add node menu");
        form.InitialP->setText("30");
        form.OK->click();
    });
    Click(p);
    ASSERT_EQ(NodeCount, nodes + 1);
    EXPECT_EQ(TankCount, tanks + 1);
    const int32_t tank = FindNodeIndex("HYDR1");
    EXPECT_EQ(tank, NodeCount);
    EXPECT_EQ(CurrentNodeIndex, tank);
    EXPECT_FLOAT_EQ(Tanks(TankCount).InitLevel, 30);
    EXPECT_NE(form_->Imap.pixel(p.toPoint()), before);  // drawn on the map
    EXPECT_FALSE(MapModes().AddNodeMode);
    // A junction: before the reservoirs, which move up with their links.
    Menu("mnuEdit", "mnuEditNodeAdd");
    OnNodeForm([](NodeForm& form) {
        EXPECT_EQ(Text(form.NodeName), "001");
        form.NodeName->setText("J99");
        Type(form.DemandNum, "1");
        form.Demand[0]->setText("4");
        form.Hrs[0]->setText("2");
        form.NdMV->setText("7");
        form.OK->click();
    });
    Click(QPointF(30, 30));
    ASSERT_EQ(NodeCount, nodes + 2);
    EXPECT_EQ(FindNodeIndex("J99"), JunctionCount);
    EXPECT_EQ(NodeNames(LinkNode1(FindLinkIndex("PUMP1"))), "RIVER");
    EXPECT_EQ(NodeNames(LinkNode2(FindLinkIndex("P41"))), "TOWER");
    // The next new node offers what the last one was given; Cancel adds nothing.
    Menu("mnuEdit", "mnuEditNodeAdd");
    OnNodeForm([](NodeForm& form) {
        EXPECT_EQ(Text(form.DemandNum), "1");
        EXPECT_EQ(Text(form.Demand[0]), "4");
        EXPECT_EQ(Text(form.Hrs[0]), "2");
        EXPECT_EQ(Text(form.NdMV), "7");
        form.Cancel->click();
    });
    Click(QPointF(40, 40));
    EXPECT_EQ(NodeCount, nodes + 2);
    EXPECT_TRUE(DialogCancelled);

    Save();
    const std::string bas = File("TOWN.BAS");
    EXPECT_NE(bas.find("J99  1 ; \r\n 4              2    0    0    0    0"), std::string::npos) << bas;
    EXPECT_NE(bas.find("HYDR1             30; "), std::string::npos);
    const std::string xy = File("TOWN.XY");
    EXPECT_NE(xy.find("J99"), std::string::npos);
    EXPECT_NE(xy.find("HYDR1"), std::string::npos);
}

TEST_F(NodeFormTest, RefusedInputSaysWhyKeepsWhatWasTypedAndChangesNothing) {
    const std::string bas = File("TOWN.BAS");
    const std::string ready = main_->StatusText();
    EditFromPopup("J01", [this](NodeForm& form) {
        EXPECT_EQ(main_->StatusText(), "Modify information");
        // The name of another node, in small letters.
        form.NodeName->setText("j02 ");
        Answer();
        form.OK->click();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(Text(form.NodeName), "J02");
        EXPECT_TRUE(DialogCancelled);
        form.NodeName->setText("J01");
        // A ground level the coordinates file cannot hold: red on leaving, and OK says why.
        form.NdMV->setText("2000000");
        EXPECT_TRUE(form.Validate(form.NdMV));
        EXPECT_TRUE(Red(form.NdMV));
        EXPECT_EQ(main_->StatusText(), "Ground level: Type a number from -100000 to 100000.");
        Answer();
        form.OK->click();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(Text(form.NdMV), "2000000");
        form.NdMV->setText("-1000");
        EXPECT_FALSE(form.Validate(form.NdMV));
        EXPECT_FALSE(Red(form.NdMV));
        // Seven categories: a beep, the message, and no OK until the count is mended.
        form.tabKnoop->setCurrentIndex(1);
        Answer();
        TypeOver(form.DemandNum, "7");
        EXPECT_TRUE(form.OK->isHidden());
        EXPECT_TRUE(form.Demand[0]->isEnabled());  // the rows stay as they were
        TypeOver(form.DemandNum, "2");
        EXPECT_FALSE(form.OK->isHidden());
        EXPECT_TRUE(form.Demand[1]->isEnabled());
        // A pasted pattern number.
        form.Leak[1]->setText("x");
        Answer();
        form.OK->click();
        EXPECT_TRUE(form.isVisible());
        // The keys the boxes take: a minus turns the sign of a level, and of a threshold, which
        // refuses a negative number whole rather than keep it without its sign. A refused key
        // is told in a tip beside its box; the sign's minus is not.
        QToolTip::showText(QPoint(0, 0), "before", form.NdMV);
        Type(form.NdMV, "12-");
        EXPECT_EQ(Text(form.NdMV), "-12");
        EXPECT_EQ(FromQ(QToolTip::text()), "before");
        Type(form.PressSet, "-5");
        EXPECT_EQ(Text(form.PressSet), "-5");
        EXPECT_TRUE(form.Validate(form.PressSet));  // refused on leaving, kept as typed
        EXPECT_EQ(Text(form.PressSet), "-5");
        Type(form.PressSet, "5x");
        EXPECT_EQ(Text(form.PressSet), "5");
        EXPECT_EQ(FromQ(QToolTip::text()), Str(kNumberKeys));
        form.NodeName->setText("J01");
        form.NodeName->setFocus();
        QTest::keyClicks(form.NodeName, ";");
        EXPECT_EQ(Text(form.NodeName), "J01");
        EXPECT_EQ(FromQ(QToolTip::text()), Str(kNameKeys));
        form.Cancel->click();
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_EQ(shown_, 1);
    ASSERT_EQ(messages_.size(), 4u);
    EXPECT_EQ(messages_[0], "Node name already exists.");
    EXPECT_EQ(messages_[1], "Ground level: Type a number from -100000 to 100000.");
    EXPECT_EQ(messages_[2], "The number of consumption categories must be from 0 to 5.");
    EXPECT_EQ(messages_[3], "Consumption category 2, leak: enter a whole number (digits only).");
    EXPECT_TRUE(DialogCancelled);
    EXPECT_FALSE(ProjectModified);
    EXPECT_EQ(main_->StatusText(), ready);
    EXPECT_EQ(NodeDemandCounts(1), 1);
    EXPECT_DOUBLE_EQ(NodeZ(1), 10);
    main_->ApplyMenuState("mnuFile");
    main_->Item("mnuFileSave")->trigger();
    EXPECT_EQ(File("TOWN.BAS"), bas);
}

TEST_F(NodeFormTest, ABoxThatRefusesItsTextKeepsTheFocusButCancelStillLeaves) {
    EditFromPopup("J01", [](NodeForm& form) {
        form.show();
        form.activateWindow();
        form.NdMV->setFocus();
        QCoreApplication::processEvents();
        if (QApplication::focusWidget() != form.NdMV) GTEST_SKIP() << "no keyboard focus on this platform";
        form.NdMV->setText("-1000001");
        form.NdX->setFocus();
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), form.NdMV);
        EXPECT_TRUE(Red(form.NdMV));
        // The name box: the whole name is selected when it gets the focus.
        form.NdMV->setText("3");
        form.NodeName->setFocus();
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), form.NodeName);
        EXPECT_EQ(FromQ(form.NodeName->selectedText()), "J01");
        // Cancel is reached whatever a box holds.
        form.NdX->setText("");
        form.NdX->setFocus();
        form.Cancel->setFocus();
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), form.Cancel);
        form.Cancel->click();
    });
    EXPECT_EQ(shown_, 1);
    EXPECT_DOUBLE_EQ(NodeZ(1), 10);
}

// OK pressed while the box being typed in holds a value it cannot keep: the click is not lost
// to the box's own check, and a message box names the field, as the link editor's does.
TEST_F(NodeFormTest, OkOnARefusedGroundLevelSaysWhyInAMessageNamingTheField) {
    struct Way {
        const char* name;
        std::function<void(NodeForm&)> press;
    };
    const std::vector<Way> ways = {
        // A person's click: the window system's events run between press and release.
        {"a mouse click on OK",
         [](NodeForm& form) {
             const QPoint centre = form.OK->rect().center();
             QTest::mousePress(form.OK, Qt::LeftButton, Qt::NoModifier, centre);
             QCoreApplication::processEvents();
             QTest::mouseRelease(form.OK, Qt::LeftButton, Qt::NoModifier, centre);
             QCoreApplication::processEvents();
         }},
        {"Return in the box", [](NodeForm& form) { QTest::keyClick(form.NdMV, Qt::Key_Return); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        messages_.clear();
        shown_ = 0;
        EditFromMenu("J01", [this, &way](NodeForm& form) {
            form.show();
            form.activateWindow();
            form.NdMV->setFocus();
            QCoreApplication::processEvents();
            if (QApplication::focusWidget() != form.NdMV)
                GTEST_SKIP() << "no keyboard focus on this platform";
            TypeOver(form.NdMV, "100001");
            Answer();
            way.press(form);
            ASSERT_EQ(messages_.size(), 1u);
            EXPECT_EQ(messages_[0], "Ground level: Type a number from -100000 to 100000.");
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(Text(form.NdMV), "100001");
            EXPECT_TRUE(Red(form.NdMV));
            // Mended, the same press keeps it.
            TypeOver(form.NdMV, "100000");
            way.press(form);
            EXPECT_FALSE(form.isVisible());
        });
        EXPECT_EQ(shown_, 1);
        EXPECT_EQ(messages_.size(), 1u);
        EXPECT_DOUBLE_EQ(NodeZ(FindNodeIndex("J01")), 100000);
        NodeZ(FindNodeIndex("J01")) = 10;
    }
}

TEST_F(NodeFormTest, TabsByKindAndWaterQualityAndCtrlTabGoesRound) {
    struct Case {
        int32_t qualflag;
        const char* node;
        bool quality, source, reaction;
        const char* kindWord;
    } cases[] = {
        {0, "J01", false, false, false, ""},     {1, "J01", true, true, false, "conc."},
        {1, "RIVER", true, true, true, "conc."}, {2, "RIVER", true, false, false, "age"},
        {3, "J01", true, false, false, "trace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.qualflag) + c.node);
        AppObject().Settings().Qualflag = c.qualflag;
        EditFromPopup(c.node, [&c](NodeForm& form) {
            EXPECT_EQ(form.tabKnoop->isTabEnabled(3), c.quality);
            EXPECT_EQ(form.SourceConc->isEnabled(), c.source);
            EXPECT_EQ(form.TankRcoef->isEnabled(), c.reaction);
            if (c.quality) {
                EXPECT_EQ(FromQ(form.IniQuaSrt->text()), c.kindWord);
            }
            if (c.qualflag == 1 && std::string(c.node) == "RIVER") {
                EXPECT_EQ(Text(form.IniQua), "0.8");
                EXPECT_EQ(Text(form.SourceConc), "0.8");
            }
            form.show();
            // The kind of value heads the values' column in the frame, as "Comment" heads the
            // comments'.
            if (c.quality) {
                auto* grid = qobject_cast<QGridLayout*>(form.fraWQual->layout());
                ASSERT_TRUE(grid);
                auto cell = [grid](QWidget* w) {
                    int row = -1, col = -1, rows = 0, cols = 0;
                    grid->getItemPosition(grid->indexOf(w), &row, &col, &rows, &cols);
                    return std::pair(row, col);
                };
                EXPECT_EQ(cell(form.IniQuaSrt), std::pair(0, cell(form.IniQua).second));
                EXPECT_EQ(cell(form.ComLabel), std::pair(0, cell(form.IniQuaCom).second));
            }
            // Ctrl+Tab: the next tab that can be shown, round to the first.
            form.NodeName->setFocus();
            std::vector<int> seen;
            for (int i = 0; i < 4; ++i) {
                Key(form.focusWidget() ? form.focusWidget() : &form, Qt::Key_Tab, "\t", Qt::ControlModifier);
                seen.push_back(form.tabKnoop->currentIndex());
            }
            const int other = std::string(c.node) == "RIVER" ? 2 : 1;
            const std::vector<int> expected =
                c.quality ? std::vector<int>{other, 3, 0, other} : std::vector<int>{other, 0, other, 0};
            EXPECT_EQ(seen, expected);
            form.Cancel->click();
        });
    }
    EXPECT_EQ(shown_, 5);
}

TEST_F(NodeFormTest, AVolumeCurveIsChosenFromTheCurvesMadeInTheCurveEditor) {
    const int32_t curves = TankCurves.UBound();
    EditFromPopup("TOWER", [this, curves](NodeForm& form) {
        form.Option1[2]->setChecked(true);
        EXPECT_TRUE(form.PatNr->isEnabled());  // the project has a library
        EXPECT_FALSE(form.Diam->isEnabled());
        // A number the library does not know: the message, then the curve editor.
        form.PatNr->setEditText("9");
        Answer();
        ModalScript::Push([](QDialog* d) {
            ASSERT_TRUE(dynamic_cast<CurveForm*>(d));
            d->reject();
        });
        form.OK->click();
        EXPECT_TRUE(form.isVisible());
        // The curve button: a reservoir curve 4 made there is offered afterwards.
        test::PushNewCurve(kTankCurves, "4");
        form.cmdCurves->click();
        ASSERT_EQ(form.PatNr->count(), curves + 1);
        EXPECT_EQ(FromQ(form.PatNr->itemText(curves)), " 4");
        form.PatNr->setCurrentIndex(curves);
        form.OK->click();
        EXPECT_FALSE(form.isVisible());
    });
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Pattern number not known in tank file.\nGenerating tank curve.");
    const int32_t tower = FindNodeIndex("TOWER");
    EXPECT_EQ(Tanks(tower - JunctionCount).TankType, kTankVolumeCurve);
    EXPECT_EQ(Tanks(tower - JunctionCount).CurveID, 4);
}

TEST_F(NodeFormTest, AVolumeCurveWithoutALibraryOffersToMakeOne) {
    PhfFileLoaded = false;
    AppObject().Files().PHFfile.clear();
    EditFromPopup("TOWER", [this](NodeForm& form) {
        // Cancelled: the reservoir stays at a fixed head, without a curve.
        Answer();
        ModalScript::PushReject();
        form.Option1[2]->setChecked(true);
        EXPECT_TRUE(form.Option1[0]->isChecked());
        EXPECT_FALSE(form.PatNr->isEnabled());
        EXPECT_FALSE(PhfFileLoaded);
        // A library named: the curve list can be used.
        Answer();
        ModalScript::PushFileName((dir_ / "TANKS.PHF").string());
        form.Option1[2]->setChecked(true);
        EXPECT_TRUE(form.PatNr->isEnabled());
        EXPECT_TRUE(PhfFileLoaded);
        EXPECT_EQ(AppObject().Files().PHFfile, "TANKS.PHF");
        form.Cancel->click();
    });
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0],
              "To store the pattern data, we'll first create a new pump and reservoir library.");
    EXPECT_EQ(Tanks(2).TankType, kTankCylindrical);
}

TEST_F(NodeFormTest, NumbersUnderACommaDecimalSymbol) {
    test::ScopedRegionalOfOpenProject::Switch({",", ".", ",", "."});
    EditFromPopup("J02", [](NodeForm& form) {
        EXPECT_EQ(Text(form.NdMV), "12,5");
        EXPECT_EQ(Text(form.Demand[0]), "0,75");
        Type(form.Demand[0], "1.25");  // "." groups digits here: kept as typed, read as 1,25
        EXPECT_EQ(Text(form.Demand[0]), "1.25");
        form.NdMV->setText("13,25");
        form.OK->click();
    });
    const int32_t node = FindNodeIndex("J02");
    EXPECT_DOUBLE_EQ(NodeZ(node), 13.25);
    EXPECT_FLOAT_EQ(NodeDemands(1, node).AvgDemand, 1.25f);
    Save();
    EXPECT_NE(File("TOWN.BAS").find(" 1.25           1    1    1    1    0"), std::string::npos);
    EXPECT_NE(File("TOWN.XY").find("13.25"), std::string::npos);
}

// Ctrl+V into a box: the clipboard's text, its line end dropped, over the box's whole text.
void Paste(QLineEdit* box, const QString& text) {
    QGuiApplication::clipboard()->setText(text + "\r\n");
    box->setFocus();
    box->selectAll();
    test::SendKey(box, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
}

// Ctrl+V in the node window goes through the checks of typing and of leaving the box: a
// pattern number, the category count and a ground level in the other notation are taken;
// what a box refuses, a comment longer than its 80 characters and a letter the files cannot
// hold (typed or pasted) are refused with the reason, the box keeping its text. What was
// taken is saved as read and the project reopens without a word.
TEST_F(NodeFormTest, PastesGoThroughTheChecksOfTypingAndSayWhatTheyRefused) {
    test::ScopedRegionalOfOpenProject comma(test::CommaSymbols());
    EditFromPopup("J27", [this](NodeForm& form) {
        Paste(form.NdMV, "2.5");
        EXPECT_EQ(Text(form.NdMV), "2.5");
        EXPECT_FALSE(form.Validate(form.NdMV));
        EXPECT_EQ(Text(form.NdMV), "2,5");  // as read, in the user's notation
        Answer();
        Paste(form.NdMV, "1.000,5");
        EXPECT_EQ(Text(form.NdMV), "2,5");
        form.tabKnoop->setCurrentIndex(1);
        Paste(form.DemandNum, "3");
        EXPECT_EQ(Text(form.DemandNum), "3");
        EXPECT_TRUE(form.Demand[2]->isEnabled());
        Answer();
        Paste(form.DemandNum, "7");
        EXPECT_EQ(Text(form.DemandNum), "3");
        Paste(form.Hrs[0], "12");
        EXPECT_EQ(Text(form.Hrs[0]), "12");
        Answer();
        Paste(form.Hrs[1], "1a");
        EXPECT_EQ(Text(form.Hrs[1]), "2");
        Paste(form.Demand[2], "0.5");
        form.tabKnoop->setCurrentIndex(0);
        Answer();
        Paste(form.Comment, QString(95, QChar('c')));
        EXPECT_EQ(Text(form.Comment), "dairy");
        // A letter without a Windows-1252 form, typed and pasted.
        Answer();
        Key(form.NodeName, Qt::Key_unknown, QString::fromUtf8("\xC5\x81"));
        Answer();
        Paste(form.NodeName, QString::fromUtf8("N\xC5\x81"
                                               "1"));
        EXPECT_EQ(Text(form.NodeName), "J27");
        form.OK->click();
        EXPECT_FALSE(form.isVisible());
    });
    const std::string outside =
        ": the character U+0141 cannot be kept in the project's files, which hold the characters of "
        "Windows-1252 only.";
    ASSERT_EQ(messages_.size(), 6u);
    EXPECT_EQ(messages_[0],
              "Ground level: \"1.000,5\" is not read as a number: type it without digit grouping "
              "and with one decimal mark (\",\", or a point or comma). Type a number from "
              "-100000 to 100000.");
    EXPECT_EQ(messages_[1].rfind("Number of Consumption Categories: enter a number from 0 to 5", 0), 0u)
        << messages_[1];
    EXPECT_EQ(messages_[2], "Consumption category 2, hr: enter a whole number (digits only).");
    EXPECT_EQ(messages_[3],
              "Comment: no more than 80 characters; with the paste it would hold 95. Nothing was "
              "pasted.");
    EXPECT_EQ(messages_[4], "Name" + outside);
    EXPECT_EQ(messages_[5], "Name" + outside);
    const int32_t node = FindNodeIndex("J27");
    EXPECT_DOUBLE_EQ(NodeZ(node), 2.5);
    EXPECT_EQ(NodeDemandCounts(node), 3);
    EXPECT_EQ(NodeDemands(1, node).HourPattern.Trimmed(), "12");
    EXPECT_FLOAT_EQ(NodeDemands(3, node).AvgDemand, 0.5f);
    Save();
    EXPECT_NE(File("TOWN.BAS").find("J27  3 ; dairy\r\n .8             12"), std::string::npos);
    EXPECT_NE(File("TOWN.XY").find("J27              1600            2500            2.5"),
              std::string::npos);
    main_.reset();
    const int unanswered = ModalScript::UnscriptedCount();
    // The open tells the one thing the files lack: the patterns file has no hour pattern 12.
    messages_.clear();
    Answer();
    StartOn(dir_ / "TOWN.PRO");
    form_ = TheMapForm();
    EXPECT_EQ(ModalScript::UnscriptedCount(), unanswered);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("\n   Node J27, Hour pattern 12: not found\n"), std::string::npos)
        << messages_[0];
    EXPECT_EQ(NodeDemandCounts(FindNodeIndex("J27")), 3);
}

// A number whose one mark is the locale's grouping symbol before three digits may be meant a
// thousand times larger: pasted into a box, or typed (the key filter keeps the grouping
// symbol as typed), it is refused with both readings, the box keeping its text; under a
// decimal comma a pasted "1.5" is 1,5.
TEST_F(NodeFormTest, ANumberThatMayBeGroupedIsRefusedWithBothReadings) {
    for (const RegionalSymbols& symbols : {test::PointSymbols(), test::CommaSymbols()}) {
        test::ScopedRegional regional(symbols);
        const bool comma = symbols.decimal == ",";
        const std::string ambiguous = comma ? "1.250" : "1,250";
        messages_.clear();
        EditFromPopup("J27", [&](NodeForm& form) {
            const std::string before = Text(form.NdMV);
            Answer();
            Paste(form.NdMV, ToQ(ambiguous));
            EXPECT_EQ(Text(form.NdMV), before);
            TypeOver(form.NdMV, ambiguous);
            EXPECT_EQ(Text(form.NdMV), ambiguous);
            Answer();
            form.OK->click();
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(Text(form.NdMV), ambiguous);
            Paste(form.NdMV, comma ? "1.5" : "1,5");
            EXPECT_FALSE(form.Validate(form.NdMV));
            EXPECT_EQ(Text(form.NdMV), comma ? "1,5" : "1.5");
            form.OK->click();
            EXPECT_FALSE(form.isVisible());
        });
        ASSERT_EQ(messages_.size(), 2u);
        EXPECT_EQ(messages_[0], "Ground level: \"" + ambiguous + "\" can be read as 1250 or as " +
                                    (comma ? "1,25" : "1.25") +
                                    ": type the number you mean. Type a number from -100000 to 100000.");
        EXPECT_EQ(messages_[1], messages_[0]);
        EXPECT_DOUBLE_EQ(NodeZ(FindNodeIndex("J27")), 1.5);
    }
}

// ---------------------------------------------------------------------------------------
// The total-demand window

class DemandFormTest : public test::WorkbenchTest {
protected:
    void TearDown() override {
        WorkbenchTest::TearDown();
        SetRegional({".", ",", ".", ","});
    }
};

TEST_F(DemandFormTest, APickOnTheMapOfResultsListsTheNodesAndTheirTotal) {
    const fs::path dir = test::CalculatedSample("demandpick");
    ASSERT_TRUE(fs::exists(dir / "TOWN.OUT"));
    for (const RegionalSymbols& symbols :
         {RegionalSymbols{".", ",", ".", ","}, RegionalSymbols{",", ".", ",", "."}}) {
        SetRegional(symbols);
        main_ = StartWorkbench("");
        ASSERT_TRUE(main_);
        main_->resize(1000, 700);
        main_->ApplyMenuState("mnuFile");
        ModalScript::PushFileName((dir / "TOWN.OUT").string());
        main_->Item("mnuFileOpen")->trigger();
        ASSERT_EQ(AppObject().Status, 2);
        MapForm* map = TheMapForm();
        ASSERT_TRUE(map);
        CurrentStep = 8;
        // The pick as Info > Sum demand and the clicks on the nodes leave it (those belong to
        // the map's picks).
        SumDemandPick = true;
        SelectedNodes.Add("J01", "J01");
        SelectedNodes.Add("J27", "J27");
        VArray<float> v(1, 14);
        ReadNodeStepResults(FindNodeIndex("J01"), 8, v);
        const float j01 = v(7);
        ReadNodeStepResults(FindNodeIndex("J27"), 8, v);
        const float j27 = v(7);
        ASSERT_GT(j01, 0);
        std::vector<std::vector<std::string>> grid;
        std::string caption;
        ModalScript::Push([&](QDialog* d) {
            auto* form = dynamic_cast<DemandForm*>(d);
            ASSERT_TRUE(form);
            caption = FromQ(form->windowTitle());
            if (const char* dir = std::getenv("PELMO_EDITOR_PNG_DIR"))
                form->grab().save(QString::fromStdString(std::string(dir) + "/demand-form.png"));
            for (int32_t r = 0; r < form->DemandGrid->MaxRows() + 1; ++r)
                grid.push_back({form->DemandGrid->Text(1, r), form->DemandGrid->Text(2, r)});
            form->OK->click();
        });
        const QPointF p(50, 50);
        QMouseEvent press(QEvent::MouseButtonPress, p, map->Map->mapToGlobal(p), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(map->Map, &press);
        EXPECT_EQ(caption, "Total calculated consumption at 08:00 hour");
        const auto shown = [](float value) { return FormatDecimals(RegionalNumberText(value, 7), 2); };
        ASSERT_EQ(grid.size(), 4u);
        EXPECT_EQ(grid[0], (std::vector<std::string>{"Node Name", "m3/hr"}));
        EXPECT_EQ(grid[1], (std::vector<std::string>{"J01", shown(j01)}));
        EXPECT_EQ(grid[2], (std::vector<std::string>{"J27", shown(j27)}));
        EXPECT_EQ(grid[3][0], "Total Demand =");
        EXPECT_EQ(grid[3][1], shown(SafeCSng(shown(j01)) + SafeCSng(shown(j27))));
        EXPECT_FALSE(SumDemandPick);
        EXPECT_TRUE(SelectedNodes.Empty());
        EXPECT_TRUE(SelectionDemandRows.Empty());
        EXPECT_FALSE(DialogCancelled);
        Shell().askSaveChanges = [](bool) { return int32_t(vbNo); };
        main_.reset();
    }
}

// Info > Summarize Demand when the results can no longer be read (their file is gone): the
// failure is told once, and the window shows no value for the nodes nor a total. A paste
// into the window's grid says that it changed none of the shown values. (A file replaced or
// cut short is another file: told as changed, and no window opens.)
TEST_F(DemandFormTest, AResultsFileThatCannotBeReadIsToldAndShowsNoValue) {
    const fs::path dir = test::CalculatedSample("demandgone");
    main_ = StartWorkbench("");
    ASSERT_TRUE(main_);
    main_->resize(1000, 700);
    main_->ApplyMenuState("mnuFile");
    ModalScript::PushFileName((dir / "TOWN.OUT").string());
    main_->Item("mnuFileOpen")->trigger();
    ASSERT_EQ(AppObject().Status, 2);
    MapForm* map = TheMapForm();
    ASSERT_TRUE(map);
    main_->ApplyMenuState("mnuInfo");
    ASSERT_TRUE(main_->Item("mnuInfoSumDemand")->isEnabled());
    main_->Item("mnuInfoSumDemand")->trigger();
    ASSERT_TRUE(SumDemandPick);
    SelectedNodes.Add("J01", "J01");
    SelectedNodes.Add("J27", "J27");
    // The results go while they are shown.
    fs::remove(dir / "TOWN.OUT");
    std::vector<std::string> messages;
    test::PushMessageAnswer(messages);
    std::vector<std::vector<std::string>> grid;
    ModalScript::Push([&](QDialog* d) {
        auto* form = dynamic_cast<DemandForm*>(d);
        ASSERT_TRUE(form);
        for (int32_t r = 0; r < form->DemandGrid->MaxRows() + 1; ++r)
            grid.push_back({form->DemandGrid->Text(1, r), form->DemandGrid->Text(2, r)});
        test::PushMessageAnswer(messages);
        Clipboard().SetText("12\t5");
        form->DemandGrid->SetActiveCell(2, 1);
        form->DemandGrid->ClipboardPaste();
        form->OK->click();
    });
    const QPointF p(50, 50);
    QMouseEvent press(QEvent::MouseButtonPress, p, map->Map->mapToGlobal(p), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(map->Map, &press);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "File name not found.");
    EXPECT_EQ(messages[1].rfind("Pasted cells not taken: 2.", 0), 0u) << messages[1];
    EXPECT_NE(messages[1].find("This cell shows a value and cannot be changed."), std::string::npos);
    ASSERT_EQ(grid.size(), 4u);
    EXPECT_EQ(grid[1], (std::vector<std::string>{"J01", ""}));
    EXPECT_EQ(grid[2], (std::vector<std::string>{"J27", ""}));
    EXPECT_EQ(grid[3], (std::vector<std::string>{"Total Demand =", ""}));
    Shell().askSaveChanges = [](bool) { return int32_t(vbNo); };
    main_.reset();
}

}  // namespace
}  // namespace pelmo
