// The census of number fields: every window the menus reach (every item of every menu chosen
// in turn, on the sample's project and on its results), the windows opened by a click on
// the map and the dialogs a window opens on its OK, each walked for its number boxes (a box
// with a numeric key filter or the number paste guard) and its grids' number cells. Each
// carries the row of the one table of limits (model/value_limits.h, model/run_limits.h) it
// is checked by; a number field without one fails the census, so a new box made without a
// row cannot pass unnoticed. So does a box with a key filter and no paste guard: a paste
// would take there what the key filter refuses.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <map>
#include <set>
#include <string>

#include "model/model_state.h"
#include "model/qt/number_rows.h"
#include "model/qt/window_utils.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "shell/qt/every_window_test.h"

namespace pelmo::test {
namespace {

// What the census found: every number field by window and name, with its row ("" none).
class Census : public QObject {
public:
    std::map<std::string, std::string> fields;
    std::set<std::string> unguarded;  // boxes with a key filter and no paste guard

    void Walk(QWidget* window) {
        if (!window) return;
        // A window by its own name, else its class.
        std::string where = FromQ(window->objectName());
        if (where.empty()) where = window->metaObject()->className();
        for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
            if (HasKeyFilter(box) && !HasPasteGuard(box)) unguarded.insert(where + "/" + Name(box));
            if (!IsNumberBox(box)) continue;
            fields[where + "/" + Name(box)] = NumberRowOf(box);
        }
        for (SpreadGrid* grid : window->findChildren<SpreadGrid*>())
            for (int32_t col = 1; col <= grid->MaxCols(); ++col)
                for (int32_t row : {1, grid->MaxRows()}) {
                    if (row < 1) continue;
                    const GridCellType t = grid->CellType(col, row);
                    if (t.type != kCellFloat && t.type != kCellInteger) continue;
                    fields[where + "/" + Name(grid) + " column " + std::to_string(col)] = t.row;
                }
    }
    // Every window shown while it lives is walked as it is shown.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QDialog*>(watched)) Walk(dialog);
        return false;
    }

private:
    static std::string Name(const QWidget* w) {
        std::string name = FromQ(w->objectName());
        // A box without a name of its own is named by the one it stands in (a combo's).
        for (const QWidget* p = w->parentWidget(); name.empty() && p; p = p->parentWidget())
            name = FromQ(p->objectName());
        return name;
    }
};

class NumberRowsCensusTest : public EveryWindowTest {
protected:
    void SetUp() override {
        EveryWindowTest::SetUp();
        qApp->installEventFilter(&census_);
    }
    void TearDown() override {
        qApp->removeEventFilter(&census_);
        EveryWindowTest::TearDown();
    }
    // Every window the items open in the main window is walked; the dialogs are walked as
    // they are shown (and answered as on a platform without a screen: Calculate > Start's
    // dialog is walked and cancelled).
    void SubWindowShown(QWidget* window) override { census_.Walk(window); }

    Census census_;
};

TEST_F(NumberRowsCensusTest, EveryNumberBoxAndCellHasItsRowAndEveryFilteredBoxItsPasteGuard) {
    WalkEveryWindow("census");

    // The census lists every number field with its row.
    std::string listing, missing;
    for (const auto& [field, row] : census_.fields) {
        listing += field + " -> " + (row.empty() ? "(none)" : row) + "\n";
        if (row.empty() || !IsNumberRowName(row))
            missing += field + (row.empty() ? "" : " (" + row + ")") + "\n";
    }
    RecordProperty("census", listing);
    EXPECT_TRUE(missing.empty()) << "number fields without a row of the table:\n" << missing;
    std::string unguarded;
    for (const std::string& box : census_.unguarded) unguarded += box + "\n";
    EXPECT_TRUE(unguarded.empty()) << "boxes with a key filter whose paste nothing checks:\n" << unguarded;
    // The windows of the four that checked against limits of their own are among those walked.
    for (const char* known :
         {"SpreadOptionsForm/GlBulkCoeff", "frmOptions/txtViscosity", "frmPatterns/PatGrid5 column 11",
          "HydrForm/HYear", "LegendForm/ScaleBox0", "GraphOptions/MinYBox", "NodeForm/NdMV", "LinkForm/Diam",
          "CurveForm/Grid2 column 3", "ContourForm/Grid1 column 1"})
        EXPECT_TRUE(census_.fields.count(known)) << known << "\n" << listing;
}

}  // namespace
}  // namespace pelmo::test
