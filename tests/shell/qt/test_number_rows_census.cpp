// The census of number fields: every window the menus reach (every item of every menu chosen
// in turn, on the sample's project and on its results), the windows opened by a click on
// the map and the dialogs a window opens on its OK, each walked for its number boxes (a box
// with a numeric key filter or the number paste guard) and its grids' number cells. Each
// carries the row of the one table of limits (model/value_limits.h, model/run_limits.h) it
// is checked by; a number field without one fails the census, so a new box made without a
// row cannot pass unnoticed. So does a box with a key filter and no paste guard: a paste
// would take there what the key filter refuses.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "calc/results_engine_util.h"
#include "editors/qt/quality_forms.h"
#include "graphs/qt/graph_form.h"
#include "graphs/qt/graph_windows.h"
#include "map/qt/map_form.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/qt/number_rows.h"
#include "model/qt/window_utils.h"
#include "model/reg_settings.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/project_windows_test.h"

namespace pelmo::test {
namespace {

namespace fs = std::filesystem;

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

class NumberRowsCensusTest : public ProjectWindowsTest {
protected:
    void SetUp() override {
        ProjectWindowsTest::SetUp();
        qApp->installEventFilter(&census_);
    }
    void TearDown() override {
        qApp->removeEventFilter(&census_);
        ProjectWindowsTest::TearDown();
    }
    // Every item of every menu, in turn: its dialogs walked as they are shown (and answered
    // as on a platform without a screen: Calculate > Start's dialog is walked and cancelled),
    // the windows it opens inside the main window walked and closed. Items that end the
    // session, open another project or start a program are left out.
    void ChooseEveryItem() {
        static const std::set<std::string> kLeftOut = {
            "mnuFileOpen",          "mnuFileClose",  "mnuFileExit",        "mnuFileSaveAs",
            "mnuFileWorkSpaceOpen", "mnuEditEditor", "mnuReliabilityCalc", "mnuViewClear"};
        for (QAction* top : main_->menuBar()->actions()) {
            QMenu* menu = top->menu();
            if (!menu) continue;
            ChooseItemsOf(menu, kLeftOut);
        }
    }
    void ChooseItemsOf(QMenu* menu, const std::set<std::string>& leftOut) {
        emit menu->aboutToShow();
        // Menus that list windows or projects renew their items as they open.
        std::vector<QPointer<QAction>> items;
        for (QAction* item : menu->actions()) items.emplace_back(item);
        for (const QPointer<QAction>& item : items) {
            if (!item || item->isSeparator()) continue;
            if (item->menu()) {
                ChooseItemsOf(item->menu(), leftOut);
                continue;
            }
            const std::string name = FromQ(item->objectName());
            // The recent projects open another project.
            if (name.empty() || leftOut.count(name) || name.rfind("mnuFileArray", 0) == 0 ||
                !item->isEnabled() || AppObject().Status == 0)
                continue;
            emit menu->aboutToShow();
            if (!item || !item->isEnabled()) continue;
            const QList<QMdiSubWindow*> before = main_->MdiArea()->subWindowList();
            item->trigger();
            QCoreApplication::processEvents();
            for (QMdiSubWindow* sub : main_->MdiArea()->subWindowList()) {
                census_.Walk(sub->widget());
                if (!before.contains(sub)) sub->close();
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ModalScript::Clear();
            ProjectModified = false;
        }
    }
    // A left click on the map at a place of its picture, for the windows the map opens.
    void ClickMap(QPointF p) {
        MapForm* map = TheMapForm();
        ASSERT_TRUE(map);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, p, map->Map->mapToGlobal(p), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::MouseButtons(Qt::LeftButton) : Qt::NoButton,
                          Qt::NoModifier);
            QApplication::sendEvent(map->Map, &e);
        }
        QCoreApplication::processEvents();
    }
    QPointF AtNode(const char* name) const {
        const int32_t node = FindNodeIndex(name);
        return TheMapForm()->PixelOf(NodeX(node), NodeY(node));
    }
    // The windows a click on the map opens, and the chemical settings the water-quality
    // options open on their OK.
    void OpenWindowsOfTheMap() {
        for (const char* item : {"mnuEditNodeModify", "mnuEditLinkModify", "mnuEditNodeAdd"}) {
            Choose("mnuEdit", item);
            const std::string name = item;
            if (name == "mnuEditNodeModify")
                ClickMap(AtNode("J13"));
            else if (name == "mnuEditLinkModify")
                ClickMap((AtNode("J13") + AtNode("J14")) / 2);
            else
                ClickMap(AtNode("J13") + QPointF(25, 17));
            ModalScript::Clear();
        }
        ModalScript::Push([](QDialog* d) {
            if (auto* options = dynamic_cast<QuaOptionsForm*>(d)) {
                options->Option1[1]->setChecked(true);
                options->OK->click();
            }
            if (d->isVisible()) d->close();
        });
        Choose("mnuEdit", "mnuEditQualOptions");
        ModalScript::Clear();
        ProjectModified = false;
    }

    // The windows of the results: a graph's options, the node legend's editor (a right click
    // on the legend).
    void OpenWindowsOfTheResults() {
        ShowNodeGraph({FindNodeIndex("J01")}, 12);
        QList<QMdiSubWindow*> subs = main_->MdiArea()->subWindowList();
        for (QMdiSubWindow* sub : subs)
            if (qobject_cast<GraphForm*>(sub->widget())) main_->MdiArea()->setActiveSubWindow(sub);
        Choose("mnuGraph", "mnuGraphOptions");
        MapForm* map = TheMapForm();
        ASSERT_TRUE(map);
        const QPointF p(10, 10);
        QWidget* legend = map->LegendBoxes[0];
        QMouseEvent release(QEvent::MouseButtonRelease, p, legend->mapToGlobal(p), Qt::RightButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(legend, &release);
        ModalScript::Clear();
    }

    Census census_;
};

TEST_F(NumberRowsCensusTest, EveryNumberBoxAndCellHasItsRowAndEveryFilteredBoxItsPasteGuard) {
    // The reliability add-in on, for its windows.
    ASSERT_TRUE(RegSettings().SaveSetting2(kHiveLocalMachine, "AddIns", "Zudazidiziroroziro",
                                           "P10Addin|Supply reliability|1"));
    StartOn(dir_ / "TOWN.PRO");
    ASSERT_TRUE(main_);
    ChooseEveryItem();
    OpenWindowsOfTheMap();
    main_.reset();
    static const fs::path calculated = CalculatedSample("census");
    StartOn(calculated / "TOWN.OUT");
    ASSERT_TRUE(main_);
    ChooseEveryItem();
    OpenWindowsOfTheResults();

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
