// The network data overview reached the way a user reaches it: Edit > Network data on a copy
// of the sample, the filter and adjustment rows through their controls, the cells typed
// through the grid's editor, OK, Cancel, Apply and the close box, File > Save and the files
// on disk, and the engine run on what was saved.
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolButton>
#include <tuple>

#include "editors/qt/editor_window_test.h"
#include "editors/qt/engine_results.h"
#include "editors/qt/node_form.h"
#include "files/project.h"
#include "map/qt/map_form.h"
#include "model/consistency.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "model/name_index.h"
#include "platform/recording_ui.h"
#include "support/open_project.h"
#include "tables/qt/data_form.h"
#include "tables/qt/data_form_util.h"

namespace pelmo::test {
namespace {

class DataFormTest : public EditorWindowTest {
protected:
    void Start(const char* folder) {
        CopySample(folder);
        StartWorkbench();
        ASSERT_TRUE(main_);
        main_->resize(1100, 800);
        QCoreApplication::processEvents();
    }
    // Edit > Network data, the menu opened first.
    frmData* Open() { return OpenDataWindow(*main_); }
    static void Choose(QComboBox* box, const std::string& text) { ChooseText(box, text); }
    static std::string Count(const frmData* w) { return FromQ(w->lblNumRecords->text()); }
    static int Rows(const frmData* w) { return w->Model()->rowCount(); }
    static std::string Cell(const frmData* w, int row, int col) {
        return FromQ(w->Model()->data(w->Model()->index(row, col), Qt::DisplayRole).toString());
    }
    // Types into a cell through the grid's editor and ends the edit with Enter.
    static void TypeCell(frmData* w, int row, int col, const std::string& text) {
        TypeDataCell(w, row, col, text);
    }
    static QLineEdit* OpenEditor(frmData* w) { return DataCellEditor(w); }
    // The filter row: field, operator and value typed, then the add button.
    static void AddFilter(frmData* w, const std::string& field, const std::string& op,
                          const std::string& value) {
        if (!w->chkFilter->isChecked()) w->chkFilter->click();
        Choose(w->cboFilter, field);
        Choose(w->cboOperator, op);
        TypeOverText(w->txtFilter, value);
        w->cmdAddFilter->click();
    }
    static void Adjust(frmData* w, const std::string& field, const std::string& op,
                       const std::string& value) {
        AdjustData(w, field, op, value);
    }
    // File > Save, the menu opened first: the project is saved.
    void SaveFromMenu() {
        main_->ApplyMenuState("mnuFile");
        main_->Item("mnuFileSave")->trigger();
        EXPECT_FALSE(ProjectModified);
    }
    // The project opened again from what was saved, without a word.
    void Reopen() {
        ResetModelState();
        ScopedRecordingUi quiet;
        ASSERT_TRUE(OpenProjectFile((dir_ / "TOWN.PRO").string()));
        EXPECT_TRUE(quiet.messages.empty()) << quiet.AllPrompts();
    }
    static QMdiSubWindow* Frame(frmData* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); }
    static std::vector<std::string> PipeNamesWhere(const std::function<bool(int32_t)>& keep) {
        std::vector<std::string> names;
        for (int32_t l = 1; l <= LinkCount; ++l)
            if (IsPipeKind(LinkKinds(l)) && keep(l)) names.push_back(CleanString(LinkNames(l), false));
        return names;
    }
};

TEST_F(DataFormTest, FilterAdjustApplySaveAndRunUnderADecimalComma) {
    ScopedRegional regional(CommaSymbols());
    Start("data-flow");
    frmData* w = Open();
    ASSERT_TRUE(w);
    EXPECT_EQ(FromQ(w->windowTitle()), "Overview network data");
    EXPECT_FALSE(w->chkFilter->isEnabled());
    Choose(w->cboData, "Pipes (Geo)");
    const int32_t pipes = LinkCount - PumpCount - HydrantCount - ValveCount;
    EXPECT_EQ(Rows(w), pipes);
    EXPECT_EQ(Count(w), "Number of elements: " + std::to_string(pipes));
    EXPECT_EQ(FromQ(w->Model()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString()), "Diameter");

    // A filter on the diameter, typed key by key: letters are refused by the number filter.
    AddFilter(w, "Diameter", ">", "1x50");
    EXPECT_EQ(FromQ(w->txtAppliedFilter->text()), "Diameter >  150");
    const std::vector<std::string> wide = PipeNamesWhere([](int32_t l) { return LinkDiameters(l) > 150; });
    ASSERT_FALSE(wide.empty());
    ASSERT_LT(int(wide.size()), pipes);
    EXPECT_EQ(Rows(w), int(wide.size()));

    std::map<std::string, float> before;
    for (int32_t l = 1; l <= LinkCount; ++l) before[CleanString(LinkNames(l), false)] = LinkDiameters(l);
    // Multiplied by 1,5 (the regional decimal symbol): the model waits for Apply.
    Adjust(w, "Diameter", "*", "1,5");
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(LinkDiameters(FindLinkIndex(wide[0])), before[wide[0]]);
    // Division by zero changes nothing and says so; the typed value stays.
    ExpectMessage();
    Adjust(w, "Diameter", "/", "0");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Division by zero: nothing was changed.");
    EXPECT_EQ(FromQ(w->txtChange->text()), "0");

    ProjectModified = false;
    w->cmdApply->click();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(ProjectModified);
    for (const auto& [name, diameter] : before) {
        const bool adjusted = std::find(wide.begin(), wide.end(), name) != wide.end();
        EXPECT_EQ(LinkDiameters(FindLinkIndex(name)), adjusted ? diameter * 1.5f : diameter) << name;
    }
    EXPECT_EQ(CheckModelConsistency(), std::vector<std::string>{});
    // Nothing left to keep: Cancel closes without a question.
    w->cmdCancel->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(TheDataWindow());
    EXPECT_EQ(messages_.size(), 1u);

    SaveFromMenu();
    // The saved files carry the new diameters and the engine takes them.
    ResetModelState();
    ASSERT_TRUE(OpenProjectFile((dir_ / "TOWN.PRO").string()));
    EXPECT_EQ(LinkDiameters(FindLinkIndex(wide[0])), before[wide[0]] * 1.5f);
    RunEngineAndOpenResults(main_, dir_);
}

// How the window goes: whether a cell was edited, the way out, the answer to the question
// (0: no question expected), and whether the edit then is in the model and the window open.
struct UnloadCase {
    const char* name;
    bool edit;
    const char* way;  // "ok", "cancel", "close box", "apply"
    int32_t answer;
    bool written;
    bool open;
};

TEST_F(DataFormTest, UnloadTable) {
    const UnloadCase cases[] = {
        {"cancel without edits", false, "cancel", 0, false, false},
        {"close box without edits", false, "close box", 0, false, false},
        {"ok writes without asking", true, "ok", 0, true, false},
        {"apply writes and stays", true, "apply", 0, true, true},
        {"cancel, yes", true, "cancel", vbYes, true, false},
        {"cancel, no", true, "cancel", vbNo, false, false},
        {"cancel, cancel", true, "cancel", vbCancel, false, true},
        {"close box, yes", true, "close box", vbYes, true, false},
        {"close box, no", true, "close box", vbNo, false, false},
        {"close box, cancel", true, "close box", vbCancel, false, true},
    };
    Start("data-unload");
    int n = 0;
    for (const UnloadCase& c : cases) {
        SCOPED_TRACE(c.name);
        frmData* w = Open();
        ASSERT_TRUE(w);
        Choose(w->cboData, "Nodes (Geo)");
        const int32_t node =
            FindNodeIndex(FromQ(w->Model()->data(w->Model()->index(0, 0), Qt::DisplayRole).toString()));
        ASSERT_GT(node, 0);
        const double z = NodeZ(node);
        const double typed = 500 + (++n);
        if (c.edit) TypeCell(w, 0, kGeoZ, std::to_string(int(typed)));
        EXPECT_EQ(NodeZ(node), z);
        messages_.clear();
        if (c.answer) ExpectMessage(c.answer);
        const std::string way = c.way;
        if (way == "ok") w->cmdOK->click();
        if (way == "cancel") w->cmdCancel->click();
        if (way == "apply") w->cmdApply->click();
        if (way == "close box") Frame(w)->close();
        QCoreApplication::processEvents();
        EXPECT_EQ(messages_.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(messages_[0],
                      "When you click the 'Yes' button, the changes are saved only in memory. Save "
                      "the project to disk to keep the changes permanently.");
        }
        EXPECT_EQ(ModalScript::Pending(), 0);
        EXPECT_EQ(NodeZ(node), c.written ? typed : z);
        EXPECT_EQ(bool(TheDataWindow()), c.open);
        if (c.open) {
            // Still open as it was: the edit is kept in the grid.
            EXPECT_EQ(TheDataWindow()->Kind(), kDataGeo);
            EXPECT_EQ(Cell(TheDataWindow(), 0, kGeoZ).substr(0, 3), std::to_string(int(typed)));
            // Gone without keeping anything more.
            if (TheDataWindow()->ChangesMade()) ExpectMessage(vbNo);
            TheDataWindow()->cmdCancel->click();
            QCoreApplication::processEvents();
            ASSERT_FALSE(TheDataWindow());
        }
        EXPECT_EQ(CheckModelConsistency(), std::vector<std::string>{});
    }
}

TEST_F(DataFormTest, ClosingTheProjectOffersToKeepTheEditsFirst) {
    Start("data-close");
    frmData* w = Open();
    ASSERT_TRUE(w);
    Choose(w->cboData, "Nodes (Demand)");
    ASSERT_GT(Rows(w), 0);
    TypeCell(w, 0, kDemDemand, "77");
    ProjectModified = false;
    // Cancel to the keep question: the project stays, and the window with its edit.
    ExpectMessage(vbCancel);
    main_->ApplyMenuState("mnuFile");
    main_->Item("mnuFileClose")->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(AppObject().Status, 1);
    ASSERT_TRUE(TheDataWindow());
    EXPECT_TRUE(TheDataWindow()->ChangesMade());
    // Yes: the edit goes into the model, so the project's own save question follows.
    messages_.clear();
    ExpectMessage(vbYes);
    ExpectMessage(vbNo);
    main_->ApplyMenuState("mnuFile");
    main_->Item("mnuFileClose")->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_NE(messages_[0].find("saved only in memory"), std::string::npos);
    EXPECT_NE(messages_[1].find("TOWN.PRO"), std::string::npos) << messages_[1];
    EXPECT_FALSE(TheDataWindow());
}

TEST_F(DataFormTest, EndingTheProgramOffersToKeepTheEditsFirst) {
    Start("data-exit");
    frmData* w = Open();
    ASSERT_TRUE(w);
    Choose(w->cboData, "Nodes (Geo)");
    TypeCell(w, 0, kGeoComment, "checked");
    ProjectModified = false;
    // Cancel: the program stays, the window with its edit.
    ExpectMessage(vbCancel);
    main_->close();
    QCoreApplication::processEvents();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(main_->isVisible());
    ASSERT_TRUE(TheDataWindow());
    EXPECT_TRUE(TheDataWindow()->ChangesMade());
    // No: the edit is dropped as asked, nothing else is asked, the program ends.
    messages_.clear();
    ExpectMessage(vbNo);
    main_->close();
    QCoreApplication::processEvents();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("saved only in memory"), std::string::npos);
    EXPECT_FALSE(ProjectModified);
    EXPECT_FALSE(TheDataWindow());
}

TEST_F(DataFormTest, RefusedInputSaysWhyAndKeepsWhatWasTyped) {
    Start("data-refused");
    frmData* w = Open();
    ASSERT_TRUE(w);
    Choose(w->cboData, "Pipes (Geo)");
    const std::string shown = Cell(w, 0, kPipeDiameter);
    // A cell: the message, then the cell edited again on the typed text.
    ExpectMessage();
    TypeCell(w, 0, kPipeDiameter, "0");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Diameter, row 1: Type a number above 0, up to 100000.");
    QLineEdit* editor = OpenEditor(w);
    ASSERT_TRUE(editor);
    EXPECT_EQ(FromQ(editor->text()), "0");
    Key(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(Cell(w, 0, kPipeDiameter), shown);
    EXPECT_FALSE(w->ChangesMade());

    // A criteria text typed by hand that cannot be read: the message says why, the text
    // stays, the view is as it was.
    messages_.clear();
    w->chkFilter->click();
    w->txtAppliedFilter->setText("knoop1 = N1");
    ExpectMessage();
    w->cmdFilter->click();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].substr(0, 16), "Error in filter!");
    EXPECT_NE(messages_[0].find("A value is expected after ="), std::string::npos) << messages_[0];
    EXPECT_EQ(FromQ(w->txtAppliedFilter->text()), "knoop1 = N1");
    const int32_t pipes = LinkCount - PumpCount - HydrantCount - ValveCount;
    EXPECT_EQ(Rows(w), pipes);
    // An unknown field is named.
    messages_.clear();
    w->txtAppliedFilter->setText("kleur = 'rood'");
    ExpectMessage();
    w->cmdFilter->click();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("Unknown field: kleur"), std::string::npos) << messages_[0];
    // Typed with its quotes the end node works.
    const std::string node1 = Cell(w, 0, kPipeNode1);
    w->txtAppliedFilter->setText(ToQ("knoop1 = '" + node1 + "'"));
    w->cmdFilter->click();
    EXPECT_GE(Rows(w), 1);
    EXPECT_LT(Rows(w), pipes);
    for (int r = 0; r < Rows(w); ++r) EXPECT_EQ(Cell(w, r, kPipeNode1), node1);
    // The filter box cleared: every row again, the text kept; ticked again: applied again.
    const int filtered = Rows(w);
    w->chkFilter->click();
    EXPECT_EQ(Rows(w), pipes);
    EXPECT_EQ(FromQ(w->txtAppliedFilter->text()), "knoop1 = '" + node1 + "'");
    w->chkFilter->click();
    EXPECT_EQ(Rows(w), filtered);
    w->cmdCancel->click();
}

// A length or roughness of 0, typed in a cell or made by an adjustment, is refused with the
// reason (the engine takes no such pipe, and the saved project would not open again); a
// factor pasted in the other notation reads as typed. What Apply writes saves, reopens
// without a word and is calculated.
TEST_F(DataFormTest, NoCellOrAdjustmentMakesAPipeTheFilesOrTheEngineRefuse) {
    ScopedRegional regional(CommaSymbols());
    Start("data-limits");
    frmData* w = Open();
    ASSERT_TRUE(w);
    Choose(w->cboData, "Pipes (Geo)");
    const std::string first = Cell(w, 0, kPipeName);
    const float length = LinkLengths(FindLinkIndex(first));
    ExpectMessage();
    TypeCell(w, 0, kPipeLength, "0");
    QLineEdit* editor = OpenEditor(w);
    ASSERT_TRUE(editor);
    Key(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    for (const char* field : {"Length", "Roughness"}) {
        ExpectMessage();
        Adjust(w, field, "*", "0");
    }
    ExpectMessage();
    Adjust(w, "Length", "-", "1000000");
    // The value refused is shown as the user would type it, not as the Single's Double.
    ExpectMessage();
    Adjust(w, "Diameter", "=", "1e30");
    ASSERT_EQ(messages_.size(), 5u);
    EXPECT_EQ(
        messages_[4],
        first + ": Diameter would become 1E+30. Nothing was changed. Type a number above 0, up to 100000.");
    EXPECT_EQ(messages_[0], "Length, row 1: Type a number above 0, up to 1000000.");
    EXPECT_EQ(messages_[1],
              first + ": Length would become 0. Nothing was changed. Type a number above 0, up to 1000000.");
    EXPECT_EQ(messages_[2],
              first + ": Roughness would become 0. Nothing was changed. Type a number above 0, up to 10000.");
    EXPECT_EQ(messages_[3].rfind(first + ": Length would become -", 0), 0u) << messages_[3];
    EXPECT_FALSE(w->ChangesMade());
    // A factor pasted with a point: read as typed, 2.5, not 25.
    if (!w->chkChange->isChecked()) w->chkChange->click();
    Choose(w->cboChange, "Length");
    Choose(w->cboGAOperator, "*");
    QGuiApplication::clipboard()->setText("2.5");
    w->txtChange->setFocus();
    w->txtChange->selectAll();
    SendKey(w->txtChange, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
    EXPECT_EQ(FromQ(w->txtChange->text()), "2.5");
    w->cmdChange->click();
    ASSERT_EQ(messages_.size(), 5u);
    w->cmdOK->click();
    QCoreApplication::processEvents();
    EXPECT_FLOAT_EQ(LinkLengths(FindLinkIndex(first)), length * 2.5f);
    SaveFromMenu();
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_FLOAT_EQ(LinkLengths(FindLinkIndex(first)), length * 2.5f);
    RunEngineAndOpenResults(main_, dir_);
}

// A diameter, length or roughness typed as 1E-46 or with 46 decimals is a Single's 0 as its
// field keeps it: the cell refuses it, saying what it would become, under either decimal
// symbol; what the cells take is saved as typed, reopens without a word and is calculated.
TEST_F(DataFormTest, AValueTheFieldWouldKeepAsZeroIsRefusedWithWhatItWouldBecome) {
    Start("data-narrowed");
    const std::string tiny = std::string(46, '0');
    int32_t taken = 0;
    for (const RegionalSymbols& symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional regional(symbols);
        const std::string d = symbols.decimal;
        frmData* w = Open();
        ASSERT_TRUE(w);
        Choose(w->cboData, "Pipes (Geo)");
        const std::tuple<int, std::string, std::string> fields[] = {{kPipeDiameter, "Diameter", "100000"},
                                                                    {kPipeLength, "Length", "1000000"},
                                                                    {kPipeRoughness, "Roughness", "10000"}};
        for (const auto& [field, heading, high] : fields) {
            for (const std::string& text : {std::string("1E-46"), "0" + d + tiny.substr(0, 45) + "1"}) {
                SCOPED_TRACE(text);
                messages_.clear();
                ExpectMessage();
                TypeCell(w, 0, field, text);
                ASSERT_EQ(messages_.size(), 1u);
                EXPECT_EQ(messages_[0], heading + ", row 1: \"" + text +
                                            "\" would become 0 in its field. Type a number above 0, up to " +
                                            high + ".");
                // The cell is edited again on the typed text.
                QLineEdit* editor = OpenEditor(w);
                ASSERT_TRUE(editor);
                EXPECT_EQ(FromQ(editor->text()), text);
                Key(editor, Qt::Key_Escape);
                QCoreApplication::processEvents();
            }
            messages_.clear();
            TypeCell(w, ++taken, field, "2" + d + "5");
            EXPECT_TRUE(messages_.empty()) << messages_[0];
        }
        EXPECT_TRUE(w->ChangesMade());
        w->cmdOK->click();
        QCoreApplication::processEvents();
        EXPECT_FALSE(TheDataWindow());
    }
    SaveFromMenu();
    // On disk with a point; reopened without a word, and calculated.
    const std::string bas = ReadFileBytes(dir_ / "TOWN.BAS");
    EXPECT_NE(bas.find(" 2.5 "), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(Reopen());
    for (int32_t l = 1; l <= PipeBlockCount(); ++l) {
        EXPECT_GT(LinkDiameters(l), 0) << LinkNames(l);
        EXPECT_GT(LinkLengths(l), 0) << LinkNames(l);
        EXPECT_GT(LinkRoughness(l), 0) << LinkNames(l);
    }
    RunEngineAndOpenResults(main_, dir_);
}

TEST_F(DataFormTest, KindsKeepTheirFilterAndTheMapMarksTheView) {
    Start("data-kinds");
    MapForm* map = TheMapForm();
    ASSERT_TRUE(map);
    frmData* w = Open();
    ASSERT_TRUE(w);
    Choose(w->cboData, "Pipes (Geo)");
    w->chkSyncWithMap->click();
    EXPECT_TRUE(map->Renderer.SyncWithData);
    AddFilter(w, "Diameter", ">=", "200");
    std::set<std::string> expected;
    for (int r = 0; r < Rows(w); ++r) expected.insert(Cell(w, r, kPipeName));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(map->Renderer.DataLinks, expected);
    EXPECT_TRUE(w->MapSynced());
    const int filtered = Rows(w);

    // Another kind shows all its rows and no filter; the pipes' filter comes back with them.
    Choose(w->cboData, "Nodes (Geo)");
    EXPECT_EQ(Rows(w), NodeCount);
    EXPECT_FALSE(w->chkFilter->isChecked());
    EXPECT_EQ(FromQ(w->txtAppliedFilter->text()), "");
    EXPECT_TRUE(map->Renderer.DataLinks.empty());
    Choose(w->cboData, "Pipes (Geo)");
    EXPECT_TRUE(w->chkFilter->isChecked());
    EXPECT_EQ(FromQ(w->txtAppliedFilter->text()), "Diameter >=  200");
    EXPECT_EQ(Rows(w), filtered);
    EXPECT_EQ(map->Renderer.DataLinks, expected);

    // Consumption rows mark each node once.
    Choose(w->cboData, "Nodes (Demand)");
    AddFilter(w, "Demand", ">=", "0");
    std::set<std::string> nodes;
    for (int r = 0; r < Rows(w); ++r) nodes.insert(Cell(w, r, kDemName));
    EXPECT_EQ(map->Renderer.DataNodes, nodes);
    // The sync box cleared removes the marks; closing the window turns the marking off.
    w->chkSyncWithMap->click();
    EXPECT_TRUE(map->Renderer.DataNodes.empty());
    EXPECT_FALSE(w->MapSynced());
    w->chkSyncWithMap->click();
    EXPECT_FALSE(map->Renderer.DataNodes.empty());
    w->cmdOK->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(TheDataWindow());
    EXPECT_FALSE(map->Renderer.SyncWithData);
    EXPECT_TRUE(map->Renderer.DataNodes.empty());
}

// A value typed in the overview, then changed in the node editor before the overview's OK:
// the OK names it with both values. No keeps the newer value, Yes writes the typed one, and
// Cancel keeps the window open with what was typed.
TEST_F(DataFormTest, AValueChangedElsewhereSinceItWasTypedIsNotWrittenOverWithoutAWord) {
    Start("data-overtaken");
    const int32_t j15 = FindNodeIndex("J15");
    ASSERT_GT(j15, 0);
    struct Case {
        int32_t answer;
        double kept;
        bool open;
    } cases[] = {{vbNo, 30, false}, {vbYes, 22, false}, {vbCancel, 30, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        NodeZ(j15) = 10;
        messages_.clear();
        frmData* w = Open();
        ASSERT_TRUE(w);
        Choose(w->cboData, "Nodes (Geo)");
        const int row = DataRowOf(w, "J15");
        ASSERT_GE(row, 0);
        TypeCell(w, row, kGeoZ, "22");
        // The node's popup, Edit: ground level 30, OK.
        HighlightNodeIndex = j15;
        main_->NodePopup_Click();
        ASSERT_TRUE(main_->Item("mnuPopEN")->isEnabled());
        ModalScript::Push([](QDialog* d) {
            auto* node = dynamic_cast<NodeForm*>(d);
            ASSERT_TRUE(node);
            node->NdMV->setText("30");
            node->OK->click();
        });
        main_->Item("mnuPopEN")->trigger();
        QCoreApplication::processEvents();
        ASSERT_DOUBLE_EQ(NodeZ(j15), 30);
        EXPECT_EQ(Cell(w, DataRowOf(w, "J15"), kGeoZ), "22.00");  // the renewal kept what was typed
        ExpectMessage(c.answer);
        w->cmdOK->click();
        QCoreApplication::processEvents();
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_NE(messages_[0].find("These values were changed elsewhere after you typed them here:\n"
                                    "J15, Ground level: 22.00 typed, since changed elsewhere to 30.00"),
                  std::string::npos)
            << messages_[0];
        EXPECT_DOUBLE_EQ(NodeZ(j15), c.kept);
        EXPECT_EQ(TheDataWindow() != nullptr && TheDataWindow()->isVisible(), c.open);
        if (!c.open) continue;
        EXPECT_EQ(Cell(w, DataRowOf(w, "J15"), kGeoZ), "22.00");
        ExpectMessage(vbNo);
        w->cmdCancel->click();
        QCoreApplication::processEvents();
        EXPECT_DOUBLE_EQ(NodeZ(j15), 30);
    }
}

// The files keep a comment from its first character that is no blank: a comment cell typed
// with a blank before it is refused with why and edited again on what was typed, and so is an
// adjustment that would set one; typed without it, the comment is saved and opens again as
// typed.
TEST_F(DataFormTest, ACommentCellBeginningWithABlankIsRefusedAndKeepsWhatWasTyped) {
    Start("data-comments");
    frmData* w = Open();
    ASSERT_TRUE(w);
    const std::string why =
        "Comment: a comment cannot begin with a blank: the files keep a comment from its "
        "first character that is no blank. Remove the blank at the start.";
    struct Case {
        const char* kind;
        int32_t column;
        const char* element;
    } cases[] = {{"Nodes (Geo)", kGeoComment, "J02"}, {"Pipes (Geo)", kPipeComment, "P02"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Choose(w->cboData, c.kind);
        const int row = DataRowOf(w, c.element);
        ASSERT_GE(row, 0);
        const std::string shown = Cell(w, row, c.column);
        messages_.clear();
        ExpectMessage();
        TypeCell(w, row, c.column, " main");
        // The cell's message names it by its heading and its row.
        const std::string cellWhy = "Comment, row " + std::to_string(row + 1) + why.substr(7);
        EXPECT_EQ(messages_, std::vector<std::string>{cellWhy});
        QLineEdit* editor = OpenEditor(w);
        ASSERT_TRUE(editor);
        EXPECT_EQ(FromQ(editor->text()), " main");
        Key(editor, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_EQ(Cell(w, row, c.column), shown);
        // An adjustment setting every row's comment so changes none.
        ExpectMessage();
        Adjust(w, "Comment", "=", " all");
        EXPECT_EQ(messages_, (std::vector<std::string>{cellWhy, why}));
        EXPECT_EQ(FromQ(w->txtChange->text()), " all");
        EXPECT_EQ(Cell(w, row, c.column), shown);
        TypeCell(w, row, c.column, "main");
        EXPECT_EQ(Cell(w, row, c.column), "main");
    }
    w->cmdOK->click();
    QCoreApplication::processEvents();
    SaveFromMenu();
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(NodeDemands(1, FindNodeIndex("J02")).Comment.Trimmed(), "main");
    EXPECT_EQ(LinkRecords(FindLinkIndex("P02")).Comment.Trimmed(), "main");
}

}  // namespace
}  // namespace pelmo::test
