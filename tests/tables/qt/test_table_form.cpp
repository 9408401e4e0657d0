// The result table window on the engine's results of the sample, reached the way a user
// reaches it: Report > Table, the table kinds and quantities from their lists, the element
// list and the pick on the map, the time bar, the filter row typed into, the column options
// dialog, File > Print and Edit > Copy.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolBar>
#include <QWindow>
#include <cerrno>
#include <filesystem>

#include "files/section_io.h"
#include "model/local_cfg.h"
#include "model/model_test_util.h"
#include "platform/clipboard.h"
#include "platform/qt/printer_port.h"
#include "shell/qt/page_setup_form.h"
#include "table_window_test.h"
#include "tables/qt/table_options_form.h"
#include "tables/qt/table_windows.h"
#include "tables/result_table.h"
#include "tables/table_pick.h"

// The platform's entry for key events, as the window system delivers them.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);
QT_END_NAMESPACE

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

using TableFormTest = TableWindowTest;

TEST_F(TableFormTest, ReportTableShowsTheNodesAtTheStepAndFollowsTheTimeBar) {
    OpenResults();
    frmTable* table = OpenTable();
    ASSERT_TRUE(table);
    // Before any kind is chosen: the nodes at the current step, every column of the mask.
    EXPECT_EQ(table->cboTableType->ListIndex(), -1);
    EXPECT_EQ(table->cboTableType->ListCount(), 5);
    EXPECT_EQ(Caption(table), "Nodes at time 00:00 hr");
    ASSERT_EQ(table->Grid1->MaxRows(), NodeCount);
    // The sample's calculation carries a chemical: its column comes last.
    ASSERT_EQ(table->Grid1->MaxCols(), 14);
    EXPECT_EQ(Cell(table, 14, 0).rfind("CHLORINE", 0), 0u) << Cell(table, 14, 0);
    const int32_t tower = Node("TOWER"), j05 = Node("J05");
    ASSERT_GT(tower, 0);
    EXPECT_EQ(Cell(table, 0, tower), "Tank TOWER");
    EXPECT_EQ(Cell(table, 6, tower), "");
    for (int32_t q : {6, 7, 13}) {
        const VArray<float> values = NodeValues(q, 0);
        EXPECT_EQ(Cell(table, q, j05), FixedText(values(j05), 2)) << q;
    }
    // The time bar moved while the table is the active window: the table follows.
    Activate(table);
    main_->TimeScroll()->setValue(5);
    EXPECT_EQ(Caption(table), "Nodes at time 05:00 hr");
    EXPECT_EQ(Cell(table, 13, j05), FixedText(NodeValues(13, 5)(j05), 2));
    EXPECT_NE(NodeValues(13, 5)(j05), NodeValues(13, 0)(j05));

    // Two tables: only the active one follows.
    frmTable* second = OpenTable();
    ASSERT_TRUE(second);
    Activate(second);
    main_->TimeScroll()->setValue(7);
    EXPECT_EQ(Caption(second), "Nodes at time 07:00 hr");
    EXPECT_EQ(Caption(table), "Nodes at time 05:00 hr");

    // A window closed frees its slot for the next one.
    const int32_t slot = SafeCLng(Tag(table));
    table->Frame()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmTable* third = OpenTable();
    ASSERT_TRUE(third);
    EXPECT_EQ(SafeCLng(Tag(third)), slot);
    EXPECT_EQ(Caption(third), "Nodes at time 07:00 hr");
}

TEST_F(TableFormTest, EveryKindIsChosenFromItsList) {
    OpenResults();
    frmTable* table = OpenTable();
    ASSERT_TRUE(table);
    QAction* select = table->Button("Select");
    EXPECT_FALSE(select->isEnabled());

    // The links at the step: pumps and valves named by their kind.
    table->cboTableType->SetListIndex(1);
    EXPECT_EQ(table->TableKind, kPipesAtTime);
    const int32_t pump = Link("PUMP1"), prv = Link("PRV1");
    ASSERT_GT(pump, 0);
    EXPECT_EQ(Cell(table, 0, pump), "Pump PUMP1");
    EXPECT_EQ(Cell(table, 0, prv), "PRV PRV1");
    const std::string speed = Cell(table, 5, pump);
    EXPECT_TRUE(speed == "ON" || speed == "OFF" || speed.rfind("n=", 0) == 0) << speed;
    EXPECT_NE(Cell(table, 8, pump).find(" kW"), std::string::npos);
    EXPECT_TRUE(table->Grid1->ColHidden(12));  // "Bulk r.c." under the default mask
    EXPECT_TRUE(table->chkFilter->isEnabled());
    EXPECT_FALSE(select->isEnabled());

    // One quantity over the period: the list of quantities appears, the filter waits.
    table->cboTableType->SetListIndex(2);
    EXPECT_TRUE(table->ParameterListShown());
    EXPECT_FALSE(table->chkFilter->isEnabled());
    EXPECT_EQ(Cell(table, 0, pump), "Pump PUMP1");  // nothing built until a quantity is chosen
    ASSERT_EQ(table->cboParameter->ListCount(), 18);
    EXPECT_EQ(table->cboParameter->List(13), "CHLORINE");
    EXPECT_EQ(table->cboParameter->ItemData(14), 22);
    table->cboParameter->SetListIndex(12);  // Head +MSL
    EXPECT_EQ(Caption(table), "Table Single parameter for period: Head +MSL");
    EXPECT_EQ(table->ElementKind, 1);
    ASSERT_EQ(table->Grid1->MaxRows(), NodeCount);
    ASSERT_EQ(table->Grid1->MaxCols(), 25 + 3);
    EXPECT_EQ(Cell(table, 6, 0), "05:00");
    EXPECT_EQ(Cell(table, 26, 0), "minimum value");
    EXPECT_EQ(table->Grid1->Table().Column(26).backColor, 0x00FFFF);
    const int32_t j05 = Node("J05");
    EXPECT_EQ(Cell(table, 6, j05), FixedText(NodeValues(13, 5)(j05), 2));
    float lowest = 1e10f;
    for (int32_t k = 0; k <= 24; ++k) lowest = std::min(lowest, NodeValues(13, k)(j05));
    EXPECT_EQ(Cell(table, 26, j05), FixedText(lowest, 2));
    EXPECT_TRUE(table->chkFilter->isEnabled());

    // One node over the period: the element list, its choice and the pick on the map.
    table->cboTableType->SetListIndex(3);
    EXPECT_TRUE(select->isEnabled());
    ASSERT_EQ(table->lstElements->ListCount(), NodeCount);
    table->lstElements->SetListIndex(j05 - 1);
    EXPECT_EQ(CurrentNodeIndex, j05);
    EXPECT_EQ(Caption(table), "J05 table");
    ASSERT_EQ(table->Grid1->MaxRows(), 25);
    EXPECT_EQ(Cell(table, 0, 0), "Time hr");
    EXPECT_EQ(Cell(table, 13, 6), FixedText(NodeValues(13, 5)(j05), 2) + " ");
    // A reservoir keeps five columns and the chemical's.
    table->lstElements->SetListIndex(Node("TOWER") - 1);
    EXPECT_EQ(table->Grid1->MaxCols(), 6);

    // One link over the period: a pump's six columns.
    CurrentLinkIndex = 0;
    table->cboTableType->SetListIndex(4);
    EXPECT_EQ(table->Grid1->MaxRows(), 25);
    EXPECT_EQ(Cell(table, 0, 1), "");  // no link yet: headings only
    table->lstElements->SetListIndex(pump - 1);
    EXPECT_EQ(table->lstElements->Text(), "Pump PUMP1");
    EXPECT_EQ(table->Grid1->MaxCols(), 6);
    EXPECT_EQ(Cell(table, 3, 0), "Speed");
    EXPECT_EQ(Caption(table), "PUMP1 table");
}

TEST_F(TableFormTest, TheElementIsPickedOnTheMap) {
    OpenResults();
    frmTable* table = OpenTable();
    ASSERT_TRUE(table);
    table->cboTableType->SetListIndex(3);
    MapForm* map = TheMapForm();
    ASSERT_TRUE(map);
    table->Button("Select")->trigger();
    EXPECT_EQ(TablePickMode, 3);
    EXPECT_TRUE(table->Frame()->isHidden());
    EXPECT_EQ(map->Map->cursor().shape(), Qt::UpArrowCursor);
    EXPECT_EQ(main_->StatusText(), "Click the node for the table on the map...");
    // A right click does not end the pick.
    const int32_t j10 = Node("J10");
    const QPointF onNode = map->PixelOf(NodeX(j10), NodeY(j10));
    auto click = [&](Qt::MouseButton button) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, onNode, map->Map->mapToGlobal(onNode), button,
                          type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton,
                          Qt::NoModifier);
            QApplication::sendEvent(map->Map, &e);
        }
    };
    click(Qt::RightButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(TablePickMode, 3);
    EXPECT_TRUE(table->Frame()->isHidden());
    click(Qt::LeftButton);
    EXPECT_EQ(TablePickMode, 0);
    EXPECT_FALSE(table->Frame()->isHidden());
    EXPECT_EQ(CurrentNodeIndex, j10);
    EXPECT_EQ(table->lstElements->ListIndex(), j10 - 1);
    EXPECT_EQ(Caption(table), "J10 table");
    EXPECT_EQ(map->Map->cursor().shape(), Qt::ArrowCursor);
    EXPECT_NE(main_->StatusText(), "Click the node for the table on the map...");

    // A link table picks links: the pump.
    table->cboTableType->SetListIndex(4);
    table->Button("Select")->trigger();
    EXPECT_EQ(TablePickMode, 4);
    const int32_t pump = Link("PUMP1");
    const double mx = (NodeX(LinkNode1(pump)) + NodeX(LinkNode2(pump))) / 2;
    const double my = (NodeY(LinkNode1(pump)) + NodeY(LinkNode2(pump))) / 2;
    const QPointF onPump = map->PixelOf(mx, my);
    QMouseEvent press(QEvent::MouseButtonPress, onPump, map->Map->mapToGlobal(onPump), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(map->Map, &press);
    EXPECT_EQ(TablePickMode, 0);
    EXPECT_EQ(table->lstElements->Text(), "Pump PUMP1");
    EXPECT_EQ(Caption(table), "PUMP1 table");

    // The report item of a node's popup menu on the map opens the node over the period.
    main_->SetPopupsShown(false);
    const int32_t j11 = Node("J11");
    const QPointF onJ11 = map->PixelOf(NodeX(j11), NodeY(j11));
    QMouseEvent right(QEvent::MouseButtonPress, onJ11, map->Map->mapToGlobal(onJ11), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(map->Map, &right);
    EXPECT_EQ(CurrentNodeIndex, j11);
    frmTable* popup = OpenTable("mnuPopNodeRap");
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->cboTableType->ListIndex(), 3);
    EXPECT_EQ(Caption(popup), "J11 table");
}

TEST_F(TableFormTest, TheFilterRowKeepsTheRowsThatAnswerAndFollowsTheTimeBar) {
    OpenResults();
    frmTable* table = OpenTable();
    ASSERT_TRUE(table);
    table->cboTableType->SetListIndex(0);
    Activate(table);
    EXPECT_FALSE(table->Plist->isEnabled());
    table->chkFilter->click();
    ASSERT_TRUE(table->chkFilter->isChecked());
    EXPECT_TRUE(table->VText->isEnabled());
    EXPECT_EQ(FromQ(table->VText->text()), "0");
    // The column list holds the shown headings.
    ASSERT_EQ(table->Plist->ListCount(), 14);
    table->Plist->SetListIndex(table->Plist->FindExact(Cell(table, 12, 0)));  // Head +GL
    table->Oplist->SetListIndex(0);                                           // <
    // Keys a number cannot hold are refused, and the status bar says why.
    table->VText->clear();
    Type(table->VText, "3x0");
    EXPECT_EQ(FromQ(table->VText->text()), "30");
    EXPECT_EQ(main_->StatusText(), "This column holds numbers: only a number can be typed here.");
    table->cmdFilter->click();
    const VArray<float> heads = NodeValues(12, 0);
    std::string expected;
    int32_t count = 0;
    for (int32_t n = 1; n <= NodeCount; ++n)
        if (SafeCSng(FixedText(heads(n), 2)) < 30) {
            expected += (count ? "," : "") + Cell(table, 0, 0).substr(0, 0) + NodeRowLabel(n);
            ++count;
        }
    ASSERT_GT(count, 0);
    ASSERT_LT(count, NodeCount);
    EXPECT_EQ(Rows(table), expected);
    EXPECT_EQ(FromQ(table->lblNumItems->text()), "(Number of items found is " + std::to_string(count) + ")");

    // The time bar rebuilds the table and the filter answers again for the new step.
    main_->TimeScroll()->setValue(3);
    const VArray<float> later = NodeValues(12, 3);
    int32_t laterCount = 0;
    for (int32_t n = 1; n <= NodeCount; ++n) laterCount += SafeCSng(FixedText(later(n), 2)) < 30;
    EXPECT_EQ(table->RowsShown(), laterCount);
    EXPECT_EQ(FromQ(table->lblNumItems->text()),
              "(Number of items found is " + std::to_string(laterCount) + ")");

    // A value that is no number is refused with its reason and stays in the box.
    table->VText->setText("3O");  // the letter O, pasted
    ExpectMessage();
    table->cmdFilter->click();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0],
              "\"3O\" is not a number. The column \"Head +GL m head\" holds numbers: enter a number "
              "to compare with.");
    EXPECT_EQ(FromQ(table->VText->text()), "3O");
    EXPECT_EQ(table->RowsShown(), laterCount);

    // Unticked: every row is back.
    table->chkFilter->click();
    EXPECT_EQ(table->RowsShown(), NodeCount);
    EXPECT_FALSE(table->lblNumItems->isVisible());

    // Under a decimal comma a typed point stays as typed and the value reads as typed.
    {
        ScopedRegional comma(CommaSymbols());
        table->chkFilter->click();
        table->Plist->SetListIndex(table->Plist->FindExact(Cell(table, 12, 0)));
        table->Oplist->SetListIndex(0);
        table->VText->clear();
        Type(table->VText, "30.5");
        EXPECT_EQ(FromQ(table->VText->text()), "30.5");
        table->cmdFilter->click();
        int32_t below = 0;
        for (int32_t n = 1; n <= NodeCount; ++n) below += SafeCSng(FixedText(later(n), 2)) < 30.5f;
        EXPECT_EQ(table->RowsShown(), below);
        EXPECT_NE(Cell(table, 12, 1).find(','), std::string::npos) << Cell(table, 12, 1);
        table->chkFilter->click();
    }

    // The pipes: a start node typed in lower case.
    table->cboTableType->SetListIndex(1);
    EXPECT_FALSE(table->chkFilter->isChecked());
    table->chkFilter->click();
    table->Plist->SetListIndex(0);   // Start node
    table->Oplist->SetListIndex(2);  // =
    table->VText->clear();
    Type(table->VText, "j02");
    Key(table->VText, Qt::Key_Return);  // Enter applies the filter
    int32_t fromJ02 = 0;
    for (int32_t l = 1; l <= LinkCount; ++l) fromJ02 += CleanString(LinkNode1Names(l), false) == "J02";
    ASSERT_GT(fromJ02, 0);
    EXPECT_EQ(table->RowsShown(), fromJ02);
    for (int32_t r = 1; r <= table->RowsShown(); ++r) EXPECT_EQ(Cell(table, 1, r), "J02");

    // One link over the period: another link has other columns, and the column list follows.
    table->cboTableType->SetListIndex(4);
    table->lstElements->SetListIndex(Link("P01") - 1);
    EXPECT_EQ(table->Plist->ListCount(), 11);
    table->lstElements->SetListIndex(Link("PUMP1") - 1);
    EXPECT_EQ(table->Plist->ListCount(), 6);
    EXPECT_EQ(table->Plist->List(2), "Speed");
}

TEST_F(TableFormTest, ColumnOptionsOkKeepsTheColumnsCancelLeavesThem) {
    OpenResults();
    frmTable* table = OpenTable();
    ASSERT_TRUE(table);
    EXPECT_FALSE(table->Grid1->ColHidden(1));
    bool shown = false;
    ModalScript::Push([&](QDialog* d) {
        auto* options = dynamic_cast<frmTableOptions*>(d);
        ASSERT_TRUE(options);
        shown = true;
        EXPECT_EQ(FromQ(options->windowTitle()), "Tabel Opties");
        if (options->lstColumns->count() != 14) {
            ADD_FAILURE() << options->lstColumns->count() << " node columns";
            return options->reject();
        }
        for (int i = 0; i < 14; ++i) EXPECT_EQ(options->lstColumns->item(i)->checkState(), Qt::Checked) << i;
        options->lstColumns->item(0)->setCheckState(Qt::Unchecked);  // Demand Cat. 1
        // The pipes: all but "Bulk r.c."; a tick there is kept when going back to the nodes.
        options->cboElemType->SetListIndex(1);
        if (options->lstColumns->count() != 12) {
            ADD_FAILURE() << options->lstColumns->count() << " link columns";
            return options->reject();
        }
        EXPECT_EQ(options->lstColumns->item(11)->checkState(), Qt::Unchecked);
        options->lstColumns->item(11)->setCheckState(Qt::Checked);
        options->cboElemType->SetListIndex(0);
        EXPECT_EQ(options->lstColumns->item(0)->checkState(), Qt::Unchecked);
        options->cmdOK->click();
    });
    table->Button("Props")->trigger();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(table->Grid1->ColHidden(1));
    EXPECT_EQ(TableNodeColumns, 16382);
    EXPECT_EQ(TableLinkColumns, 4095);
    EXPECT_EQ(ReadLocalCfg("Table settings", "ShowNodeColumns", "", "pelmo.cfg"), "16382");
    EXPECT_EQ(ReadLocalCfg("Table settings", "ShowLinkColumns", "", "pelmo.cfg"), "4095");
    EXPECT_TRUE(table->isEnabled());

    // Cancel: what was ticked is forgotten, here and in the next window.
    shown = false;
    ModalScript::Push([&](QDialog* d) {
        auto* options = dynamic_cast<frmTableOptions*>(d);
        ASSERT_TRUE(options);
        shown = true;
        options->lstColumns->item(0)->setCheckState(Qt::Checked);
        options->lstColumns->item(12)->setCheckState(Qt::Unchecked);
        options->cmdCancel->click();
    });
    table->Button("Props")->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(TableNodeColumns, 16382);
    EXPECT_TRUE(table->Grid1->ColHidden(1));
    EXPECT_FALSE(table->Grid1->ColHidden(13));
    frmTable* next = OpenTable();
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->Grid1->ColHidden(1));
    EXPECT_FALSE(next->Grid1->ColHidden(2));
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0);

    // A settings file that cannot be written is told; the columns chosen hold meanwhile.
    const fs::path cfg = fs::path(GetLocalAppDir()) / "pelmo.cfg";
    fs::remove(cfg);
    fs::create_directory(cfg);
    ModalScript::Push([](QDialog* d) {
        auto* options = dynamic_cast<frmTableOptions*>(d);
        if (!options) return d->reject();
        options->lstColumns->item(1)->setCheckState(Qt::Unchecked);
        options->cmdOK->click();
    });
    ExpectMessage();
    next->Button("Props")->trigger();
    ASSERT_EQ(messages_.size(), 1u);
    // The settings file named, and why (its title says which settings).
    EXPECT_EQ(messages_[0], SettingsWriteFailure("pelmo.cfg", EISDIR));
    EXPECT_TRUE(next->Grid1->ColHidden(2));
    EXPECT_EQ(TableNodeColumns, 16382 - 2);
    fs::remove(cfg);
}

// The toolbar's Filter and Show All do what the filter row does; the printed table says its
// time step, its run and its filter; two copies to a PDF ask once for the file's name.
TEST_F(TableFormTest, TheToolbarFiltersAndThePrintedTableSaysWhatItShows) {
    OpenResults();
    frmTable* table = OpenTable();
    ASSERT_TRUE(table);
    Activate(table);
    main_->TimeScroll()->setValue(3);
    // Filter on the table a new window shows (the nodes at the step): the filter row on, its
    // value ready to type over; Filter again applies it.
    ASSERT_LT(table->cboTableType->ListIndex(), 0);
    table->Button("FilterOn")->trigger();
    EXPECT_EQ(table->cboTableType->ListIndex(), 0);
    ASSERT_TRUE(table->chkFilter->isChecked());
    EXPECT_TRUE(table->VText->isEnabled());
    table->Plist->SetListIndex(table->Plist->FindExact(Cell(table, 12, 0)));  // Head +GL
    table->Oplist->SetListIndex(0);                                           // <
    table->VText->setText("30");
    table->Button("FilterOn")->trigger();
    const int32_t below = table->RowsShown();
    ASSERT_GT(below, 0);
    ASSERT_LT(below, NodeCount);
    EXPECT_EQ(FromQ(table->lblNumItems->text()), "(Number of items found is " + std::to_string(below) + ")");

    const std::vector<std::string> titles = table->PrintTitles();
    ASSERT_EQ(titles.size(), 3u);
    EXPECT_EQ(titles[0], Caption(table));
    EXPECT_NE(titles[0].find("03:00"), std::string::npos) << titles[0];
    EXPECT_EQ(titles[1].rfind("Results " + (Calculated() / "TOWN.OUT").string() + ", written 20", 0), 0u)
        << titles[1];
    EXPECT_EQ(titles[2], "Filter: " + Cell(table, 12, 0) + " < 30 (" + std::to_string(below) + " rows)");

    ASSERT_TRUE(PrinterPort::Current().SelectPrinter(PrinterPort::kPdfPrinterName));
    PrinterPort::Current().SetOutputFileName("");
    const fs::path pdf = MakeTempDir("tableprint") / "filtered.pdf";
    auto print = [&](const char* copies) {
        fs::remove(pdf);
        ModalScript::Push([copies](QDialog* d) {
            auto* page = qobject_cast<PageForm*>(d);
            ASSERT_NE(page, nullptr);
            page->txtNumCopies->setText(copies);
            page->cmdOK_Click();
        });
        ModalScript::PushFileName(pdf.string());
        main_->ApplyMenuState("mnuFile");
        main_->Item("mnuFilePrint")->trigger();
        EXPECT_EQ(ModalScript::Pending(), 0);
        EXPECT_EQ(ModalScript::UnscriptedCount(), 0);
        return fs::exists(pdf) ? PdfPageCount(ReadFileBytes(pdf)) : 0;
    };
    const int32_t one = print("1");
    ASSERT_GE(one, 1);
    EXPECT_EQ(print("2"), 2 * one);

    // Show All: every row is back and the filter row is off.
    table->Button("FilterOff")->trigger();
    EXPECT_FALSE(table->chkFilter->isChecked());
    EXPECT_EQ(table->RowsShown(), NodeCount);
    EXPECT_EQ(table->PrintTitles().size(), 2u);

    // A table without a filter row: the buttons say so and change nothing.
    table->cboTableType->SetListIndex(2);
    table->Button("FilterOn")->trigger();
    EXPECT_FALSE(table->chkFilter->isChecked());
    EXPECT_EQ(main_->StatusText(), "This table has a filter once its quantity is chosen.");
}

// A pump's velocity cell holds its power: a velocity filter leaves pumps out, as a demand
// filter leaves tanks out; the pump's own power filters by its number.
TEST_F(TableFormTest, PumpsAreLeftOutOfVelocityFilters) {
    OpenResults();
    frmTable* table = OpenTable();
    ASSERT_TRUE(table);
    const int32_t pump = Link("PUMP1");
    ASSERT_GT(pump, 0);
    auto filter = [&](int32_t column, const char* op, const char* value) {
        table->chkFilter->setChecked(false);
        table->chkFilter->click();
        table->Plist->SetListIndex(column == 0 ? 0 : table->Plist->FindExact(Cell(table, column, 0)));
        table->Oplist->SetListIndex(table->Oplist->FindExact(op));
        table->VText->setText(value);
        table->cmdFilter->click();
    };
    auto shows = [&](const std::string& label) {
        return ("," + Rows(table) + ",").find("," + label + ",") != std::string::npos;
    };
    table->cboTableType->SetListIndex(1);  // pipes at the step
    filter(8, ">=", "0");
    EXPECT_EQ(table->RowsShown(), LinkCount - PumpCount);
    EXPECT_FALSE(shows(LinkRowLabel(pump)));
    // Every link over the period, by its velocity.
    table->cboTableType->SetListIndex(2);
    table->cboParameter->SetListIndex(table->cboParameter->FindExact(LinkVarList[3]));
    filter(0, ">=", "0");
    EXPECT_EQ(table->RowsShown(), LinkCount - PumpCount);
    EXPECT_FALSE(shows("PUMP1"));
    // The pump over the period: its power column compares the power's number.
    table->cboTableType->SetListIndex(4);
    table->lstElements->SetListIndex(pump - 1);
    int32_t power = 0;
    for (int32_t c = 1; c <= table->Grid1->MaxCols(); ++c)
        if (Cell(table, c, 0).rfind("Power", 0) == 0) power = c;
    ASSERT_GT(power, 0);
    int32_t running = 0;
    for (int32_t r = 1; r <= table->RowsShown(); ++r) {
        const std::string cell = Cell(table, power, r);
        ASSERT_NE(cell.find(" kW"), std::string::npos) << cell;
        running += SafeCSng(cell.substr(0, cell.find(' '))) > 0.001f;
    }
    ASSERT_GT(running, 0);
    filter(power, ">", "0.001");
    EXPECT_EQ(table->RowsShown(), running);
}

// The roughness column says what the project's head-loss formula takes: Darcy-Weisbach's k
// in mm (the sample), Hazen-Williams's C (Net1).
TEST_F(TableFormTest, TheRoughnessColumnIsHeadedByTheProjectsFormula) {
    const fs::path folder = NetworksDir() / "Net1";
    if (!fs::exists(folder / "NET1.PRO")) PELMO_SHARED_MISSING("Net1/NET1.PRO");
    const fs::path net1 = CopyFolder(folder, "net1");
    ASSERT_EQ(RunEngine(net1 / "NET1.PRO"), 0) << ReadFileBytes(net1 / "$");
    struct Case {
        fs::path out;
        const char* heading;
    };
    for (const Case& c :
         {Case{Calculated() / "TOWN.OUT", "k value mm"}, Case{net1 / "NET1.OUT", "C value C"}}) {
        OpenResults(c.out);
        frmTable* table = OpenTable();
        ASSERT_TRUE(table);
        table->cboTableType->SetListIndex(1);
        EXPECT_EQ(table->Grid1->Table().Column(5).Heading(), c.heading) << c.out;
        table->cboTableType->SetListIndex(4);
        EXPECT_EQ(table->Grid1->Table().Column(5).Heading(), c.heading) << c.out;
        main_.reset();
    }
}

TEST_F(TableFormTest, FilePrintAndEditCopy) {
    OpenResults();
    frmTable* table = OpenTable();
    ASSERT_TRUE(table);
    table->cboTableType->SetListIndex(1);
    Activate(table);
    ASSERT_TRUE(PrinterPort::Current().SelectPrinter(PrinterPort::kPdfPrinterName));
    const fs::path pdf = Calculated().parent_path() / "table.pdf";
    fs::remove(pdf);
    PrinterPort::Current().SetOutputFileName(pdf.string());
    PrintThroughPageSetup("1");
    EXPECT_EQ(ModalScript::Pending(), 0);
    ASSERT_TRUE(fs::exists(pdf));
    const std::string bytes = ReadFileBytes(pdf);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    const int32_t pages = PdfPageCount(bytes);
    EXPECT_GE(pages, 1);
    // A header and wide top and bottom margins leave less room on a page: more pages.
    fs::remove(pdf);
    ModalScript::Push([](QDialog* d) {
        auto* page = qobject_cast<PageForm*>(d);
        ASSERT_NE(page, nullptr);
        page->Text1[0]->setText("Pipes of the town");
        page->Units[1]->setChecked(true);
        page->Text1[3]->setText("10");
        page->Text1[4]->setText("8");
        page->cmdOK_Click();
    });
    main_->Item("mnuFilePrint")->trigger();
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_GT(PdfPageCount(ReadFileBytes(pdf)), pages);
    // Cancelled: nothing printed.
    fs::remove(pdf);
    ModalScript::Push([](QDialog* d) { qobject_cast<PageForm*>(d)->cmdCancel_Click(); });
    main_->Item("mnuFilePrint")->trigger();
    EXPECT_FALSE(fs::exists(pdf));
    PrinterPort::Current().SetOutputFileName("");

    // Edit > Copy and Ctrl+C take the selected cells; C alone does nothing.
    ScopedMemoryClipboard clipboard;
    const int32_t pump = Link("PUMP1");
    table->Grid1->setFocus();
    table->Grid1->selectionModel()->select(
        QItemSelection(table->Grid1->model()->index(pump - 1, 6), table->Grid1->model()->index(pump, 7)),
        QItemSelectionModel::ClearAndSelect);
    main_->ApplyMenuState("mnuEdit");
    main_->Item("mnuEditCopy")->trigger();
    const std::string copied = Cell(table, 7, pump) + "\t" + Cell(table, 8, pump) + "\r\n" +
                               Cell(table, 7, pump + 1) + "\t" + Cell(table, 8, pump + 1) + "\r\n";
    EXPECT_EQ(clipboard.GetText(), copied);
    clipboard.Clear();
    // Keys through the window system, where the window's shortcuts are found.
    auto press = [&](int key, Qt::KeyboardModifiers mods, const QString& text) {
        QWidget* top = table->Grid1->window();
        QApplication::setActiveWindow(top);
        table->Grid1->setFocus();
        ASSERT_TRUE(top->windowHandle());
        qt_handleKeyEvent(top->windowHandle(), QEvent::KeyPress, key, mods, text, false, 1);
        qt_handleKeyEvent(top->windowHandle(), QEvent::KeyRelease, key, mods, text, false, 1);
        QCoreApplication::processEvents();
    };
    press(Qt::Key_C, Qt::NoModifier, "c");
    EXPECT_EQ(clipboard.GetText(), "");
    press(Qt::Key_C, Qt::ControlModifier, QString(QChar(3)));
    EXPECT_EQ(clipboard.GetText(), copied);
    clipboard.Clear();
    press(Qt::Key_Insert, Qt::ControlModifier, QString());
    EXPECT_EQ(clipboard.GetText(), copied);
    // A whole column comes with its heading.
    table->Grid1->clearSelection();
    table->Grid1->selectColumn(6);
    table->ClipButton_Click();
    EXPECT_EQ(clipboard.GetText().substr(0, clipboard.GetText().find("\r\n")), Cell(table, 7, 0));
}

}  // namespace
}  // namespace pelmo::test
