// The Reliability menu the way a user reaches it: the failure list window with its map
// picks, Cancel and OK and the BRK file after File > Save; a real study on the sample with
// one section shut off, calculated by the engine, its supplied percentages, and the demand
// table with its filter and conversion factor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <filesystem>

#include "calc/qt/reliability_forms.h"
#include "calc/results_engine_util.h"
#include "map/qt/map_dialogs.h"
#include "map/qt/map_form.h"
#include "mapedit/map_interaction.h"
#include "model/conversions.h"
#include "model/local_cfg.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/reg_settings.h"
#include "model/sections.h"
#include "options/qt/options_form.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "shell/add_ins.h"
#include "support/test_env.h"
#include "support/workbench_test.h"

using namespace pelmo;
namespace fs = std::filesystem;

namespace {

class ReliabilityWindowsTest : public test::WorkbenchTest {
protected:
    void SetUp() override {
        WorkbenchTest::SetUp();
        // The Reliability menu is shown for the enabled add-in.
        ASSERT_TRUE(RegSettings().SaveSetting2(kHiveLocalMachine, "AddIns", kReliabilityAddIn,
                                               "P10Addin|Supply reliability|1"));
    }
    void TearDown() override {
        if (frmReliability* form = TheReliabilityForm()) delete form;
        WorkbenchTest::TearDown();
    }
    // A press (and release) of the button on the map at a point of the network.
    void ClickMap(double x, double y, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        MapForm* map = TheMapForm();
        ASSERT_TRUE(map);
        const QPointF p = map->PixelOf(x, y);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, p, map->Map->mapToGlobal(p), button,
                          type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton,
                          modifiers);
            QApplication::sendEvent(map->Map, &e);
        }
        QCoreApplication::processEvents();
    }
    void ClickLink(const std::string& name) {
        const int32_t l = FindLinkIndex(name);
        ASSERT_GT(l, 0) << name;
        ClickMap((NodeX(LinkNode1(l)) + NodeX(LinkNode2(l))) / 2,
                 (NodeY(LinkNode1(l)) + NodeY(LinkNode2(l))) / 2);
    }
    void ClickNode(const std::string& name) {
        const int32_t n = FindNodeIndex(name);
        ASSERT_GT(n, 0) << name;
        ClickMap(NodeX(n), NodeY(n));
    }
    // The menu opened first, then its item.
    void Menu(const char* item) {
        ASSERT_TRUE(main_->Item("mnuReliability")->isVisible());
        main_->ApplyMenuState("mnuReliability");
        ASSERT_TRUE(main_->Item(item)->isEnabled()) << item;
        main_->Item(item)->trigger();
        QCoreApplication::processEvents();
    }
    static std::vector<std::string> Rows(frmReliability* form) {
        std::vector<std::string> rows;
        for (std::size_t r = 0; r < form->txtName.size(); ++r)
            if (!form->txtName[r]->isHidden())
                rows.push_back(FromQ(form->txtName[r]->text()) + "/" +
                               FromQ(form->cboType[r]->currentText()));
        return rows;
    }
    static std::vector<std::pair<std::string, bool>> Stored() {
        std::vector<std::pair<std::string, bool>> items;
        for (int32_t i = 0; i <= ReliabilityItems.UBound(); ++i)
            items.emplace_back(std::string(ReliabilityItems(i).Name.str()), ReliabilityItems(i).IsSection);
        return items;
    }
    std::string File(const std::string& name) const { return test::ReadFileBytes(dir_ / name); }
};

TEST_F(ReliabilityWindowsTest, FailureListPicksCancelAndOkIntoTheBrkFile) {
    dir_ = SampleCopy("brk");
    StartOn(dir_ / "TOWN.PRO");
    const auto stored = Stored();
    ASSERT_GT(stored.size(), 1u);

    Menu("mnuReliabilitySelect");
    frmReliability* form = TheReliabilityForm();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(FromQ(form->windowTitle()), "Selection elements to close");
    // A line of its own says what the list is not: the percentages come from the open run.
    EXPECT_TRUE(form->lblStudy->isVisible());
    EXPECT_EQ(FromQ(form->lblStudy->text()),
              "The percentages of Reliability > Calculate come from the open calculation alone. This "
              "list is kept in the project's .BRK file; its pipes are not calculated one by one. A "
              "pipe's failure shows only in a calculation with that pipe closed.");
    EXPECT_EQ(FromQ(form->lblPipes->text()), "Selected pipes and sections:");
    const auto opened = Rows(form);
    EXPECT_EQ(opened.front(), "P01/Pipe");
    EXPECT_EQ(form->list.CurrentRow, -1);

    // Delete with no current row removes nothing.
    form->cmdDelete->click();
    EXPECT_EQ(Rows(form), opened);

    // A pick: the window hides, the map takes the click, the pipe is added as Pipe.
    form->cmdAdd->click();
    EXPECT_TRUE(form->isHidden());
    EXPECT_TRUE(ReliabilityPipePick);
    EXPECT_EQ(TheMapForm()->Map->cursor().shape(), Qt::UpArrowCursor);
    EXPECT_EQ(main_->StatusText(), "Click with mouse");
    ClickLink("P28");
    EXPECT_FALSE(form->isHidden());
    EXPECT_FALSE(ReliabilityPipePick);
    EXPECT_EQ(TheMapForm()->Map->cursor().shape(), Qt::ArrowCursor);
    auto rows = Rows(form);
    ASSERT_EQ(rows.size(), opened.size() + 1);
    EXPECT_EQ(rows.back(), "P28/Pipe");
    const int32_t last = int32_t(rows.size()) - 1;
    EXPECT_EQ(form->list.CurrentRow, last);
    EXPECT_EQ(HighlightLinkIndex, FindLinkIndex("P28"));

    // P28 is closable: it cannot stand for a section.
    form->cboType[std::size_t(last)]->setCurrentIndex(1);
    emit form->cboType[std::size_t(last)]->activated(1);
    EXPECT_EQ(Rows(form).back(), "P28/Pipe");

    // Picking a pipe already listed adds nothing and makes its row current.
    form->cmdAdd->click();
    ClickLink("P01");
    EXPECT_EQ(Rows(form).size(), rows.size());
    EXPECT_EQ(form->list.CurrentRow, 0);
    // Deleting row 0 makes the next row 0 current.
    form->cmdDelete->click();
    EXPECT_EQ(form->list.CurrentRow, 0);
    EXPECT_EQ(Rows(form).size(), rows.size() - 1);
    EXPECT_NE(Rows(form).front(), "P01/Pipe");

    // Cancel: the stored list is exactly as it was, and nothing asks to be saved.
    form->cmdCancel->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(TheReliabilityForm());
    EXPECT_EQ(Stored(), stored);
    EXPECT_FALSE(ProjectModified);

    // Again, and OK: the list is stored, and File > Save writes it.
    Menu("mnuReliabilitySelect");
    form = TheReliabilityForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(Rows(form), opened);
    // The menu shows the window again while a pick waits: the pick ends, nothing is added.
    form->cmdAdd->click();
    Menu("mnuReliabilitySelect");
    EXPECT_EQ(TheReliabilityForm(), form);
    EXPECT_FALSE(form->isHidden());
    EXPECT_FALSE(ReliabilityPipePick);
    EXPECT_EQ(TheMapForm()->Map->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(Rows(form), opened);
    form->cmdAdd->click();
    ClickLink("P02");
    form->cmdOK->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(TheReliabilityForm());
    EXPECT_EQ(ReliabilityItemCount, int32_t(opened.size()) + 1);
    EXPECT_EQ(ReliabilityItems.UBound(), ReliabilityItemCount);
    EXPECT_TRUE(ProjectModified);
    main_->ApplyMenuState("mnuFile");
    main_->Item("mnuFileSave")->trigger();
    QCoreApplication::processEvents();
    const std::string brk = File("TOWN.BRK");
    EXPECT_NE(brk.find("PIPE  P01\r\n"), std::string::npos) << brk;
    EXPECT_NE(brk.find("PIPE  P02\r\n"), std::string::npos) << brk;
}

TEST_F(ReliabilityWindowsTest, AProjectWithoutABrkFileGetsOneForItsList) {
    dir_ = SampleCopy("nobrk");
    std::string pro = File("TOWN.PRO");
    pro.replace(pro.find("TOWN.BRK"), 8, "");
    test::WriteFileBytes(dir_ / "TOWN.PRO", pro);
    fs::remove(dir_ / "TOWN.BRK");
    StartOn(dir_ / "TOWN.PRO");
    Menu("mnuReliabilityDetermineSections");
    Menu("mnuReliabilitySelect");
    frmReliability* form = TheReliabilityForm();
    ASSERT_TRUE(form);
    EXPECT_TRUE(Rows(form).empty());
    form->cmdAdd->click();
    ClickLink("P02");
    EXPECT_EQ(Rows(form), std::vector<std::string>{"P02/Pipe"});
    form->cmdOK->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ProjectModified);
    main_->ApplyMenuState("mnuFile");
    main_->Item("mnuFileSave")->trigger();
    QCoreApplication::processEvents();
    EXPECT_NE(File("TOWN.BRK").find("PIPE  P02\r\n"), std::string::npos);
    EXPECT_NE(File("TOWN.PRO").find("TOWN.BRK"), std::string::npos) << File("TOWN.PRO");
}

// Tools > Options on its Calculation page: `work` sees the page, then the dialog is closed
// with OK or Cancel as `work` decides.
void OnCalculationPage(MDIMain& main, std::function<void(frmOptions&)> work) {
    ModalScript::Push([work](QDialog* d) {
        auto* form = dynamic_cast<frmOptions*>(d);
        ASSERT_NE(form, nullptr);
        QTreeWidget* tree = form->TreeView1;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->data(0, Qt::UserRole).toString() == "Calc") {
                EXPECT_EQ(FromQ(tree->topLevelItem(i)->text(0)), "Calculation");
                emit tree->itemClicked(tree->topLevelItem(i), 0);
            }
        ASSERT_EQ(form->pages->currentWidget(), form->Calc);
        work(*form);
    });
    main.ApplyMenuState("mnuTools");
    main.Item("mnuToolsOptions")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(ModalScript::Pending(), 0);
}

// A network the calculation refuses, two pipes of one name: Reliability > Determine Sections
// says which name stands in the way, in its one message, and determines no sections.
TEST_F(ReliabilityWindowsTest, DetermineSectionsOnTwoLinksOfOneNameSaysWhich) {
    dir_ = SampleCopy("twonames");
    std::string bas = File("TOWN.BAS");
    const size_t at = bas.find("P21 J01 J06");
    ASSERT_NE(at, std::string::npos);
    bas.insert(at, "P01 J02 J07 200     100     .1     ; a second P01\r\n");
    test::WriteFileBytes(dir_ / "TOWN.BAS", bas);
    std::vector<std::string> messages;
    test::PushMessageAnswer(messages, vbYes);  // the open tells of the name twice
    StartOn(dir_ / "TOWN.PRO");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("P01"), std::string::npos) << messages[0];
    messages.clear();
    test::PushMessageAnswer(messages, vbOK);
    Menu("mnuReliabilityDetermineSections");
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(
        messages[0],
        "Sections not determined...\nTwo links are named P01: a section knows each link by its own name, "
        "and the calculation refuses such a network too. Give one of them another name.");
    EXPECT_TRUE(!Model || Model->Sections().Count() == 0);
}

// The sample calculated without a minimum pressure: Reliability > Calculate says where to set
// one, and the way it names leads there: the project opened again (the field is greyed while
// the results are shown), the field filled in, a new calculation, and the study runs.
TEST_F(ReliabilityWindowsTest, WithoutAMinimumPressureTheMessageNamesThePlaceAndThatPlaceSetsIt) {
    dir_ = SampleCopy("threshold");
    StartOn(dir_ / "TOWN.PRO");
    // Calculate > Start; with `replaced`, the question about the results there answered Yes.
    auto calculate = [&](std::vector<std::string>* replaced) {
        AnswerCalculationDialog();
        if (replaced) test::PushMessageAnswer(*replaced, vbYes);
        main_->ApplyMenuState("mnuCalc");
        main_->Item("mnuCalcStandard")->trigger();
        QCoreApplication::processEvents();
        ASSERT_EQ(AppObject().Status, 2);
    };
    calculate(nullptr);
    std::vector<std::string> messages;
    test::PushMessageAnswer(messages);
    Menu("mnuReliabilityCalc");
    EXPECT_FALSE(ReliabilityCalculated);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Open the project itself, not its results"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("in \"Global pressure threshold\" under Tools > Options > Calculation"),
              std::string::npos)
        << messages[0];

    // With the results shown the field is greyed.
    OnCalculationPage(*main_, [](frmOptions& form) {
        EXPECT_EQ(FromQ(form.Calc->findChild<QLabel*>("lblGlobalPTH")->text()), "&Global pressure threshold");
        EXPECT_FALSE(form.Calc->txtGlobalPressSet->isEnabled());
        form.cmdCancel->click();
    });
    // File > Open, the project: the field can be set.
    ModalScript::PushFileName((dir_ / "TOWN.PRO").string());
    test::AnswerProjectDialogOpen();
    main_->ApplyMenuState("mnuFile");
    main_->Item("mnuFileOpen")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_EQ(AppObject().Status, 1);
    OnCalculationPage(*main_, [](frmOptions& form) {
        ASSERT_TRUE(form.Calc->txtGlobalPressSet->isEnabled());
        form.Calc->txtGlobalPressSet->setText("10");
        emit form.Calc->txtGlobalPressSet->textEdited("10");
        form.cmdOK->click();
    });
    EXPECT_EQ(DefaultPressureThreshold, 10.0f);
    // File > Save, Calculate > Start (the results there replaced), and the study runs.
    main_->ApplyMenuState("mnuFile");
    main_->Item("mnuFileSave")->trigger();
    QCoreApplication::processEvents();
    EXPECT_NE(File("TOWN.STF").find("GLOBAL  10"), std::string::npos);
    std::vector<std::string> questions;
    calculate(&questions);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("TOWN.OUT"), std::string::npos) << questions[0];
    Menu("mnuReliabilityCalc");
    EXPECT_TRUE(ReliabilityCalculated);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0);
}

// The sample with the four pipes around J13 made closable and shut, a minimum pressure of
// 10 m, calculated by the engine.
fs::path ShutOffStudy() {
    const fs::path dir = test::CopySample("study");
    std::string bas = test::ReadFileBytes(dir / "TOWN.BAS");
    for (const char* pipe : {"P11 J13 J14 110     100     .1     ", "P33 J13 J18 110     100     .1     "}) {
        const std::size_t at = bas.find(pipe);
        if (at != std::string::npos) bas.insert(at + std::string(pipe).size(), " V ");
    }
    test::WriteFileBytes(dir / "TOWN.BAS", bas);
    std::string stf = test::ReadFileBytes(dir / "TOWN.STF");
    const std::size_t initial = stf.find("P23  CLOSED");
    if (initial != std::string::npos)
        stf.insert(initial, "P10  CLOSED\r\nP11  CLOSED\r\nP28  CLOSED\r\nP33  CLOSED\r\n");
    const std::size_t global = stf.find("GLOBAL  0");
    if (global != std::string::npos) stf.replace(global, 9, "GLOBAL  10");
    test::WriteFileBytes(dir / "TOWN.STF", stf);
    test::WriteFileBytes(dir / "QORSIM.INI", test::EngineSettings("TOWN.OUT"));
    test::RunEngine(dir / "TOWN.PRO");
    return dir;
}

TEST_F(ReliabilityWindowsTest, AShutSectionIsNotSuppliedAndTheDemandTableShowsIt) {
    dir_ = ShutOffStudy();
    ASSERT_TRUE(fs::exists(dir_ / "TOWN.OUT")) << File("$");
    StartOn(dir_ / "TOWN.PRO");
    // The section of J13 lies between the four closable pipes.
    Menu("mnuReliabilityDetermineSections");
    ASSERT_TRUE(Model);
    ASSERT_TRUE(Model->Sections().Exists("J13"));
    EXPECT_EQ(Model->Sections().Item("J13")->Nodes().Count(), 1);
    EXPECT_EQ(Model->Sections().Item("J13")->Connections().Count(), 4);
    EXPECT_EQ(main_->StatusText().rfind("Sections determined: ", 0), 0u) << main_->StatusText();

    main_->ApplyMenuState("mnuFile");
    ModalScript::PushFileName((dir_ / "TOWN.OUT").string());
    main_->Item("mnuFileOpen")->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(AppObject().Status, 2);
    ASSERT_GT(DefaultPressureThreshold, 0.0001f);
    main_->ApplyMenuState("mnuReliability");
    EXPECT_FALSE(main_->Item("mnuReliabilityDemand")->isEnabled());
    Menu("mnuReliabilityCalc");
    ASSERT_TRUE(ReliabilityCalculated);
    const int32_t j13 = FindNodeIndex("J13");
    EXPECT_EQ(NodeSuppliedPercent(j13), 0.0f);
    EXPECT_GT(NodeDemandSums(j13), 0.0f);
    // The others keep well over the 10 m at every hour, and with it all of their demand.
    for (int32_t n = 1; n <= NodeCount; ++n) {
        if (n == j13) continue;
        EXPECT_NEAR(NodeSuppliedPercent(n), 100.0f, 0.001f) << NodeNames(n);
    }
    // Nodes without demand (the tanks) count as fully supplied.
    EXPECT_EQ(NodeSuppliedPercent(FindNodeIndex("TOWER")), 100.0f);
    // The colour coding now offers the supplied percentages (node quantity 15) to the map.
    bool offered = false;
    ModalScript::Push([&](QDialog* d) {
        auto* form = dynamic_cast<ParamForm*>(d);
        ASSERT_TRUE(form);
        offered = form->Option1[7]->isEnabled();
        form->Option1[7]->setChecked(true);
        form->cmdOK->click();
    });
    main_->ApplyMenuState("mnuView");
    main_->Item("mnuViewParamColor")->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(offered);
    EXPECT_EQ(NodeMapParameter, 15);

    // Summary demand with nothing selected: the nodes are picked, the right click opens it.
    fs::remove(fs::path(GetLocalAppDir()) / "pelmo.cfg");
    Menu("mnuReliabilityDemand");
    EXPECT_TRUE(ReliabilityDemandPick);
    ClickNode("J13");
    ClickNode("J12");
    EXPECT_EQ(SelectedNodes.Count(), 2);
    std::vector<std::vector<std::string>> shown;
    auto grid = [&shown](DemandLZform& form) {
        shown.clear();
        for (int32_t r = 0; r <= form.DemandGrid->MaxRows(); ++r) {
            std::vector<std::string> row;
            for (int32_t c = 1; c <= 5; ++c) row.push_back(form.DemandGrid->Text(c, r));
            shown.push_back(row);
        }
    };
    ModalScript::Push([&](QDialog* d) {
        auto* form = dynamic_cast<DemandLZform*>(d);
        ASSERT_TRUE(form);
        EXPECT_EQ(FromQ(form->windowTitle()), "Summary demand (Reliability)");
        EXPECT_EQ(FromQ(form->txtConversion->text()), "90");
        grid(*form);
        // A filter on Q % > 50 keeps J12 only, with the totals over it.
        form->chkFilter->setChecked(true);
        form->Plist->setCurrentIndex(3);
        form->Oplist->setCurrentIndex(4);
        form->VText->setText("50");
        form->cmdFilter->click();
        EXPECT_EQ(form->DemandGrid->MaxRows(), 2);
        EXPECT_EQ(form->DemandGrid->Text(1, 1), "J12");
        EXPECT_EQ(form->DemandGrid->Text(4, 2), "100.0%");
        // A new factor: all rows again, column 5 with it.
        form->txtConversion->setText("2");
        emit form->txtConversion->editingFinished();
        EXPECT_FALSE(form->chkFilter->isChecked());
        EXPECT_EQ(form->DemandGrid->MaxRows(), 3);
        EXPECT_EQ(form->DemandGrid->Text(5, 1), RegionalNumberText(2 * SafeCSng(shown[1][1]), 7));
        form->OK->click();
    });
    ClickMap(0, 0, Qt::RightButton);
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_FALSE(ReliabilityDemandPick);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0], (std::vector<std::string>{"Node Name", "Qavg", "Qtot", "Q %", "# Conn."}));
    EXPECT_EQ(shown[1][0], "J13");
    EXPECT_EQ(shown[1][3], "0.0%");
    EXPECT_EQ(shown[2][0], "J12");
    EXPECT_EQ(shown[2][3], "100.0%");
    EXPECT_EQ(shown[3][0], "Total Demand =");
    // Over 25 hourly steps Qtot is the asked sum and Qavg that over 25; the total share is
    // weighted by Qtot.
    const float qtot13 = SafeCSng(shown[1][2]), qtot12 = SafeCSng(shown[2][2]);
    EXPECT_NEAR(SafeCSng(shown[1][1]) * 25, qtot13, 0.13);
    EXPECT_NEAR(qtot13, NodeDemandSums(j13), 0.006);
    EXPECT_EQ(shown[3][2], FormatDecimals(RegionalNumberText(double(qtot13 + qtot12), 15), 2));
    EXPECT_EQ(shown[3][3],
              FormatDecimals(RegionalNumberText(100.0 * qtot12 / (qtot13 + qtot12), 15), 1) + "%");
    EXPECT_EQ(shown[1][4], RegionalNumberText(float(90 * SafeCSng(shown[1][1])), 7));
    EXPECT_EQ(ReadLocalCfg("Reliability settings", "ConxConversion", "", "pelmo.cfg"), "2");

    // Nodes selected first (Ctrl+click) open the table at once. An empty factor gives 0 in
    // column 5; OK then says why it was not stored and keeps the stored one.
    ClickMap(NodeX(FindNodeIndex("J12")), NodeY(FindNodeIndex("J12")), Qt::LeftButton, Qt::ControlModifier);
    ASSERT_EQ(SelectedNodes.Count(), 1);
    std::string message;
    ModalScript::Push([&](QDialog* d) {
        auto* form = dynamic_cast<DemandLZform*>(d);
        ASSERT_TRUE(form);
        EXPECT_EQ(FromQ(form->txtConversion->text()), "2");
        form->txtConversion->clear();
        emit form->txtConversion->editingFinished();
        EXPECT_EQ(form->DemandGrid->Text(5, 1), "0");
        EXPECT_EQ(form->DemandGrid->Text(5, 2), "0.00");
        ModalScript::Push([&](QDialog* box) {
            message = FromQ(box->findChild<QLabel*>("qt_msgbox_label")
                                ? box->findChild<QLabel*>("qt_msgbox_label")->text()
                                : QString("?"));
            box->accept();
        });
        form->OK->click();
    });
    Menu("mnuReliabilityDemand");
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_NE(message.find("conversion factor"), std::string::npos) << message;
    EXPECT_EQ(ReadLocalCfg("Reliability settings", "ConxConversion", "", "pelmo.cfg"), "2");
}

}  // namespace
