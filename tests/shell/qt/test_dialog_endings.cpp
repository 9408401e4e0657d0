// Every modal dialog a user reaches from the menus ends the same way by Escape, by its Cancel
// button and by its close box: the status line and the cancelled flag after each are
// compared, row by row, on the sample's project or on its engine results. And Ctrl+F4
// closes the active window inside the main window, a table window too.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "calc/results_engine_util.h"
#include "map/qt/map_form.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "resources/string_table.h"
#include "shell/qt/form_windows.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/project_windows_test.h"
#include "shell/shell_state.h"
#include "tables/qt/result_grid.h"
#include "tables/qt/table_form.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

enum class Way { kEscape, kCancel, kCloseBox };

const char* WayName(Way way) {
    return way == Way::kEscape ? "Escape" : way == Way::kCancel ? "Cancel" : "close box";
}

// What a dialog left behind.
struct Ending {
    std::string dialog;  // its class, to see the row reached the dialog meant
    bool stayedOpen = false;
    std::string status;
    bool cancelled = false;
    bool operator==(const Ending& o) const {
        return dialog == o.dialog && stayedOpen == o.stayedOpen && status == o.status &&
               cancelled == o.cancelled;
    }
};

std::ostream& operator<<(std::ostream& os, const Ending& e) {
    return os << e.dialog << (e.stayedOpen ? " (stayed open)" : "") << ", status \"" << e.status
              << "\", cancelled " << e.cancelled;
}

class DialogEndingsTest;

// One dialog: where (the project or its results), and how the user opens it; `open` queues
// the answers of the dialogs before it, then `ending`, then does what opens it.
struct DialogCase {
    const char* name;
    bool results;
    std::function<void(DialogEndingsTest&, const ModalScript::Answer& ending)> open;
};

void PrintTo(const DialogCase& c, std::ostream* os) {
    *os << c.name;
}

// The dialog's Cancel button, as the user finds it: the button that says "Cancel" (the
// page set-up's says "Close"), else the reject button of a button box.
QAbstractButton* CancelButton(QDialog* d) {
    auto plain = [](std::string text) {
        text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
        return text;
    };
    for (auto* b : d->findChildren<QPushButton*>())
        if (b->isVisible() &&
            (plain(FromQ(b->text())) == plain(Str(3)) || FromQ(b->objectName()) == "cmdCancel"))
            return b;
    for (auto* box : d->findChildren<QDialogButtonBox*>())
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QDialogButtonBox::RejectRole) return b;
    return nullptr;
}

class DialogEndingsTest : public test::ProjectWindowsTest, public testing::WithParamInterface<DialogCase> {
public:
    using test::ProjectWindowsTest::Choose;
    using test::ProjectWindowsTest::dir_;
    using test::ProjectWindowsTest::main_;

    frmTable* table_ = nullptr;  // the table window a row opened

    void TearDown() override {
        DialogCancelled = false;
        test::ProjectWindowsTest::TearDown();
    }
    // The sample calculated once by the engine.
    static const fs::path& Calculated() {
        static const fs::path dir = test::CalculatedSample("endings");
        return dir;
    }
    // A left click on a node of the map, as the window system delivers it.
    void ClickNode(const char* name) { ClickMap(AtNode(name)); }
    // A click on the map at a place of the picture.
    void ClickMap(QPointF p, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers mods = Qt::NoModifier) {
        MapForm* map = TheMapForm();
        ASSERT_TRUE(map);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, p, map->Map->mapToGlobal(p), button,
                          type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton, mods);
            QApplication::sendEvent(map->Map, &e);
        }
    }
    QPointF AtNode(const char* name) const {
        const int32_t node = FindNodeIndex(name);
        return TheMapForm()->PixelOf(NodeX(node), NodeY(node));
    }
    // Opens the dialog of the row and ends it that way; what it left behind.
    Ending Run(const DialogCase& c, Way way) {
        Ending ending;
        ModalScript::Answer end = [way, &ending](QDialog* d) {
            ending.dialog = d->metaObject()->className();
            switch (way) {
                case Way::kEscape: {
                    QWidget* to = d->focusWidget() ? d->focusWidget() : d;
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QApplication::sendEvent(to, &press);
                    break;
                }
                case Way::kCancel: {
                    QAbstractButton* cancel = CancelButton(d);
                    EXPECT_TRUE(cancel) << ending.dialog << " has no Cancel button";
                    if (cancel) cancel->click();
                    break;
                }
                case Way::kCloseBox:
                    d->close();
                    break;
            }
            ending.stayedOpen = d->isVisible();
            // A dialog that stays open is closed by its close box, to go on.
            if (ending.stayedOpen) d->close();
        };
        DialogCancelled = false;
        c.open(*this, end);
        QCoreApplication::processEvents();
        EXPECT_EQ(ModalScript::Pending(), 0) << WayName(way);
        ending.status = main_->StatusText();
        ending.cancelled = DialogCancelled;
        return ending;
    }
};

const DialogCase kCases[] = {
    {"ProjectSummary", false,
     [](DialogEndingsTest& t, const ModalScript::Answer& e) {
         ModalScript::Push(e);
         t.Choose("mnuFile", "mnuFileProperties");
     }},
    {"FileOpenProjectForm", false,
     [](DialogEndingsTest& t, const ModalScript::Answer& e) {
         ModalScript::PushFileName((t.dir_ / "TOWN.PRO").string());
         ModalScript::Push(e);
         t.Choose("mnuFile", "mnuFileOpen");
     }},
    {"SaveAs", false,
     [](DialogEndingsTest& t, const ModalScript::Answer& e) {
         ModalScript::Push(e);
         t.Choose("mnuFile", "mnuFileSaveAs");
     }},
    {"CalculationSettings", false,
     [](DialogEndingsTest& t, const ModalScript::Answer& e) {
         ModalScript::Push(e);
         t.Choose("mnuCalc", "mnuCalcStandard");
     }},
    {"MapQuantities", false,
     [](DialogEndingsTest& t, const ModalScript::Answer& e) {
         ModalScript::Push(e);
         t.Choose("mnuView", "mnuViewParamColor");
     }},
    {"NodeEditor", false,
     [](DialogEndingsTest& t, const ModalScript::Answer& e) {
         t.Choose("mnuEdit", "mnuEditNodeModify");
         ModalScript::Push(e);
         t.ClickNode("J13");
     }},
    {"Demands", false,
     [](DialogEndingsTest& t, const ModalScript::Answer& e) {
         ModalScript::Push(e);
         t.Choose("mnuEdit", "mnuEditDemand");
     }},
    {"Curves", false,
     [](DialogEndingsTest& t, const ModalScript::Answer& e) {
         ModalScript::Push(e);
         t.Choose("mnuEdit", "mnuEditCurve");
     }},
    {"Controls", false,
     [](DialogEndingsTest& t, const ModalScript::Answer& e) {
         ModalScript::Push(e);
         t.Choose("mnuEdit", "mnuEditControls");
     }},
    {"QualityOptions", false,
     [](DialogEndingsTest& t, const ModalScript::Answer& e) {
         ModalScript::Push(e);
         t.Choose("mnuEdit", "mnuEditQualOptions");
     }},
    {"Polylines", false,
     [](DialogEndingsTest& t, const ModalScript::Answer& e) {
         ModalScript::Push(e);
         t.Choose("mnuEdit", "mnuEditContour");
     }},
    {"NodeLabels", false,
     [](DialogEndingsTest& t, const ModalScript::Answer& e) {
         ModalScript::Push(e);
         t.Choose("mnuInfo", "mnuInfoNode");
     }},
    {"AddIns", false,
     [](DialogEndingsTest& t, const ModalScript::Answer& e) {
         ModalScript::Push(e);
         t.Choose("mnuTools", "mnuToolsAddins");
     }},
    {"Options", false,
     [](DialogEndingsTest& t, const ModalScript::Answer& e) {
         ModalScript::Push(e);
         t.Choose("mnuTools", "mnuToolsOptions");
     }},
    {"PageSetup", false,
     [](DialogEndingsTest& t, const ModalScript::Answer& e) {
         ModalScript::Push(e);
         t.Choose("mnuFile", "mnuFilePrint");
     }},
    {"NodeSeries", true,
     [](DialogEndingsTest& t, const ModalScript::Answer& e) {
         ModalScript::Push(e);
         t.Choose("mnuGraph", "mnuGraphSeriesNode");
     }},
    {"PipeSeries", true,
     [](DialogEndingsTest& t, const ModalScript::Answer& e) {
         ModalScript::Push(e);
         t.Choose("mnuGraph", "mnuGraphSeriesLink");
     }},
    {"CurveGraph", true,
     [](DialogEndingsTest& t, const ModalScript::Answer& e) {
         ModalScript::Push(e);
         t.Choose("mnuGraph", "mnuGraphCurve");
     }},
    {"NewNode", false,
     [](DialogEndingsTest& t, const ModalScript::Answer& e) {
         t.Choose("mnuEdit", "mnuEditNodeAdd");
         ModalScript::Push(e);
         t.ClickMap(t.AtNode("J13") + QPointF(25, 17));
     }},
    {"PipeEditor", false,
     [](DialogEndingsTest& t, const ModalScript::Answer& e) {
         t.Choose("mnuEdit", "mnuEditLinkModify");
         ModalScript::Push(e);
         t.ClickMap((t.AtNode("J13") + t.AtNode("J14")) / 2);
     }},
    {"ConcentrationPatterns", false,
     [](DialogEndingsTest& t, const ModalScript::Answer& e) {
         ModalScript::Push(e);
         t.Choose("mnuEdit", "mnuEditConcPatterns");
     }},
    {"MapAnnotation", false,
     [](DialogEndingsTest& t, const ModalScript::Answer& e) {
         ModalScript::Push(e);
         t.ClickMap(t.AtNode("J13"), Qt::RightButton, Qt::AltModifier);
     }},
    {"PrintText", false,
     [](DialogEndingsTest& t, const ModalScript::Answer& e) {
         ModalScript::Push([](QDialog* d) {
             d->findChild<QCheckBox*>("WithText")->setChecked(true);
             d->findChild<QPushButton*>("cmdOK")->click();
         });
         ModalScript::Push(e);  // a cancelled text cancels the print-out
         t.Choose("mnuFile", "mnuFilePrint");
     }},
    {"DemandGraph", true,
     [](DialogEndingsTest& t, const ModalScript::Answer& e) {
         ModalScript::Push(e);
         t.Choose("mnuGraph", "mnuGraphDemand");
     }},
    {"TableColumns", true,
     [](DialogEndingsTest& t, const ModalScript::Answer& e) {
         if (!t.table_) {
             t.Choose("mnuReport", "mnuReportTable");
             t.table_ = qobject_cast<frmTable*>(t.main_->MdiArea()->activeSubWindow()->widget());
         }
         ASSERT_TRUE(t.table_);
         ModalScript::Push(e);
         t.table_->Button("Props")->trigger();
     }},
};

TEST_P(DialogEndingsTest, EscapeCancelAndTheCloseBoxEndItAlike) {
    const DialogCase& c = GetParam();
    if (c.results)
        StartOn(Calculated() / "TOWN.OUT");
    else
        StartOn(dir_ / "TOWN.PRO");
    ASSERT_TRUE(main_);
    const Ending cancel = Run(c, Way::kCancel);
    EXPECT_FALSE(cancel.stayedOpen) << cancel;
    EXPECT_FALSE(cancel.dialog.empty());
    const Ending closeBox = Run(c, Way::kCloseBox);
    EXPECT_EQ(closeBox, cancel);
    const Ending escape = Run(c, Way::kEscape);
    EXPECT_EQ(escape, cancel);
}

INSTANTIATE_TEST_SUITE_P(EveryDialog, DialogEndingsTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DialogCase>& info) { return info.param.name; });

// Ctrl+F4 closes the active window inside the main window, as Window menus do: here a table
// window whose grid holds the focus.
class ChildWindowKeysTest : public test::ProjectWindowsTest {};

TEST_F(ChildWindowKeysTest, CtrlF4ClosesTheActiveWindow) {
    StartOn(DialogEndingsTest::Calculated() / "TOWN.OUT");
    QMdiArea* area = main_->MdiArea();
    const int before = int(area->subWindowList().size());
    Choose("mnuReport", "mnuReportTable");
    ASSERT_EQ(int(area->subWindowList().size()), before + 1);
    QMdiSubWindow* table = area->activeSubWindow();
    ASSERT_TRUE(table);
    ASSERT_TRUE(qobject_cast<frmTable*>(table->widget()));
    // A click into the table's grid: the main window active, the grid holding the focus.
    QApplication::setActiveWindow(main_.get());
    auto* form = qobject_cast<frmTable*>(table->widget());
    form->Grid1->setFocus();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_EQ(focus, static_cast<QWidget*>(form->Grid1));
    // The child window's own Close as X11's key scheme has it, Ctrl+W (others give it Ctrl+F4
    // too): the key then comes to the focus widget, as the window system hands it over.
    auto ctrlF4 = [&focus] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F4, Qt::ControlModifier);
        QApplication::sendEvent(focus, &press);
    };
    if (QMenu* system = table->systemMenu())
        for (QAction* action : system->actions())
            if (action->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_F4)))
                action->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W)});
    ctrlF4();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(int(area->subWindowList().size()), before);
    for (QMdiSubWindow* sub : area->subWindowList()) EXPECT_FALSE(qobject_cast<frmTable*>(sub->widget()));
}

}  // namespace
}  // namespace pelmo
