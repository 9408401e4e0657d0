// Edit > Network data reached with the keyboard as a user reaches it: a filter value typed key
// by key (with an exponent, beyond a Single), and Ctrl+V on a selected cell of the grid, which
// pastes there while the same key on the map moves a node, as the Edit menu says.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolButton>
#include <string>
#include <vector>

#include "editors/qt/editor_window_test.h"
#include "map/qt/map_form.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "model/name_index.h"
#include "platform/clipboard.h"
#include "shell/shell_state.h"
#include "tables/qt/data_form.h"

namespace pelmo::test {
namespace {

class DataFormKeysTest : public EditorWindowTest {
protected:
    // Edit > Network data on a copy of the sample, the pipes shown.
    frmData* OpenPipes(const char* folder) {
        CopySample(folder);
        StartWorkbench();
        EXPECT_TRUE(main_);
        if (!main_) return nullptr;
        main_->resize(1100, 800);
        main_->ApplyMenuState("mnuEdit");
        main_->Item("mnuEditData")->trigger();
        QCoreApplication::processEvents();
        frmData* w = TheDataWindow();
        EXPECT_TRUE(w && w->isVisible());
        if (!w) return nullptr;
        w->cboData->setCurrentIndex(w->cboData->findText("Pipes (Geo)"));
        return w;
    }
    static int32_t Pipes() { return LinkCount - PumpCount - HydrantCount - ValveCount; }
    static std::string Count(const frmData* w) { return FromQ(w->lblNumRecords->text()); }
    static std::string Cell(const frmData* w, int row, int col) {
        return FromQ(w->Model()->data(w->Model()->index(row, col), Qt::DisplayRole).toString());
    }
    // The filter row: a field and an operator chosen, the value typed key by key, the add button.
    static void TypeFilter(frmData* w, const char* op, const char* typed) {
        if (!w->chkFilter->isChecked()) w->chkFilter->click();
        w->txtAppliedFilter->clear();
        w->cboFilter->setCurrentIndex(w->cboFilter->findText("Diameter"));
        w->cboOperator->setCurrentIndex(w->cboOperator->findText(op));
        w->txtFilter->setFocus();
        w->txtFilter->selectAll();
        QTest::keyClicks(w->txtFilter, typed);
        w->cmdAddFilter->click();
    }
    // Ctrl+V as the keyboard gives it, the main window active: the window's shortcuts are
    // offered the key before the widget with the focus gets it.
    void CtrlV(QWidget* focus) {
        QApplication::setActiveWindow(main_.get());
        focus->setFocus();
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), focus);
        QTest::keyClick(focus, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::processEvents();
    }
};

// A diameter compared with a number beyond a Single is compared as that number: every pipe
// lies below 1E200 and none above it; a number beyond a Double is refused with the reason,
// the typed text kept and the view as it was.
TEST_F(DataFormKeysTest, AFilterValueBeyondASingleComparesAsItsNumber) {
    for (const RegionalSymbols& symbols : {PointSymbols(), CommaSymbols()}) {
        ScopedRegional regional(symbols);
        frmData* w = OpenPipes(symbols.decimal == "." ? "filter-point" : "filter-comma");
        ASSERT_TRUE(w);
        const std::string all = "Number of elements: " + std::to_string(Pipes());
        const std::string nines(39, '9');
        for (const char* typed : {"1E200", nines.c_str(), "1e+39"}) {
            SCOPED_TRACE(typed);
            TypeFilter(w, "<", typed);
            EXPECT_EQ(FromQ(w->txtFilter->text()), typed) << "every key reached the box";
            EXPECT_EQ(w->Model()->rowCount(), Pipes()) << FromQ(w->txtAppliedFilter->text());
            EXPECT_EQ(Count(w), all);
        }
        // Beyond a Double: refused with why, the text kept.
        ExpectMessage();
        TypeFilter(w, "<", "1e400");
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_NE(messages_[0].find("\"1e400\" is too large a number."), std::string::npos) << messages_[0];
        EXPECT_EQ(FromQ(w->txtFilter->text()), "1e400");
        EXPECT_EQ(Count(w), all);
        messages_.clear();
        TypeFilter(w, ">", "1E200");
        EXPECT_EQ(Count(w), "Number of elements: 0");
        w->cmdCancel->click();
        main_.reset();
    }
}

// Ctrl+V on a selected cell pastes the clipboard's rows there, each cell checked as typed;
// what was not taken is told in one message. The same key with the map in front moves a node,
// as Edit > Node > Move says.
TEST_F(DataFormKeysTest, CtrlVPastesInTheGridAndMovesANodeOnTheMap) {
    ScopedRegional regional(CommaSymbols());
    ScopedMemoryClipboard clipboard;
    frmData* w = OpenPipes("paste-keys");
    ASSERT_TRUE(w);
    MoveNodeMode = false;
    const int last = w->Model()->rowCount() - 1;
    ASSERT_GT(last, 2);
    w->grdData->setCurrentIndex(w->Model()->index(0, kPipeDiameter));
    clipboard.SetText("150\t250,5\r\n175,5\t300\r\n");
    CtrlV(w->grdData);
    EXPECT_FALSE(MoveNodeMode);
    EXPECT_EQ(Cell(w, 0, kPipeDiameter).substr(0, 3), "150");
    EXPECT_EQ(Cell(w, 0, kPipeLength).substr(0, 5), "250,5");
    EXPECT_EQ(Cell(w, 1, kPipeDiameter).substr(0, 5), "175,5");
    EXPECT_EQ(Cell(w, 1, kPipeLength).substr(0, 3), "300");
    EXPECT_TRUE(w->ChangesMade());

    // A "." before three digits, where "." groups digits, may be 1250 or 1,25: refused with
    // both; a row past the last one is not pasted; what fits is taken.
    const std::string before = Cell(w, last, kPipeDiameter);
    w->grdData->setCurrentIndex(w->Model()->index(last - 1, kPipeDiameter));
    clipboard.SetText("1.250\t90\r\n1.5\r\n200\r\n");
    ExpectMessage();
    CtrlV(w->grdData);
    EXPECT_FALSE(MoveNodeMode);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0],
              "Rows not pasted: 1 (the table holds no more than " + std::to_string(last + 1) +
                  " rows).\nPasted cells not taken: 1. The first, in row " + std::to_string(last) +
                  ", column 4: \"1.250\" can be read as 1250 or as 1,25: type the number you mean.\nType a "
                  "number above 0, up to 100000.");
    EXPECT_EQ(Cell(w, last - 1, kPipeLength).substr(0, 2), "90");
    EXPECT_EQ(Cell(w, last, kPipeDiameter).substr(0, 3), "1,5");
    EXPECT_NE(Cell(w, last, kPipeDiameter), before);

    // The map in front: Ctrl+V does what the menu says.
    MapForm* map = TheMapForm();
    ASSERT_TRUE(map);
    main_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(map->parentWidget()));
    CtrlV(map->Map);
    EXPECT_TRUE(MoveNodeMode);
    MoveNodeMode = false;
}

}  // namespace
}  // namespace pelmo::test
