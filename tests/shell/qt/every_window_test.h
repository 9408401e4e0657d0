#pragma once
// Every window a user reaches from the workbench, for the tests that walk every window's
// controls: every item of every menu chosen in turn (on a project, or on results), the windows
// a click on the map opens, the chemical settings the water-quality options open on their OK,
// and the windows of the results (a graph's options, a legend's editor). A window of the main
// window's area is handed to SubWindowShown and closed again; a modal dialog is shown and
// answered as on a platform without a screen, where a test sees it through a filter of its own
// or ModalScript::SetUnscriptedAnswer.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <functional>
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
#include "model/reg_settings.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "shell/qt/mdi_main.h"
#include "shell/qt/project_windows_test.h"

namespace pelmo::test {

class EveryWindowTest : public ProjectWindowsTest {
protected:
    // A window the menu item opened in the main window's area, before it is closed.
    virtual void SubWindowShown(QWidget* window) = 0;
    // After each item: the answers it left unused are cleared (and, with them, an unscripted
    // answer a test set: it sets it again here).
    virtual void AfterItem() {}

    // Every window, with the reliability add-in on for its windows: on the sample's project
    // every menu item and the windows of the map, then `alsoOnTheProject`; on its results
    // (calculated once into a folder named after `resultsHint`) every menu item and the
    // windows of the results.
    void WalkEveryWindow(const std::string& resultsHint, const std::function<void()>& alsoOnTheProject = {}) {
        ASSERT_TRUE(RegSettings().SaveSetting2(kHiveLocalMachine, "AddIns", "Zudazidiziroroziro",
                                               "P10Addin|Supply reliability|1"));
        StartOn(dir_ / "TOWN.PRO");
        ASSERT_TRUE(main_);
        ChooseEveryItem();
        OpenWindowsOfTheMap();
        if (alsoOnTheProject) alsoOnTheProject();
        main_.reset();
        StartOn(CalculatedSample(resultsHint) / "TOWN.OUT");
        ASSERT_TRUE(main_);
        ChooseEveryItem();
        OpenWindowsOfTheResults();
    }
    // Every item of every menu, in turn. Items that end the session, open another project or
    // start a program are left out, and those a test names in `alsoLeftOut`.
    void ChooseEveryItem(const std::set<std::string>& alsoLeftOut = {}) {
        std::set<std::string> leftOut = {"mnuFileOpen",        "mnuFileClose",         "mnuFileExit",
                                         "mnuFileSaveAs",      "mnuFileWorkSpaceOpen", "mnuEditEditor",
                                         "mnuReliabilityCalc", "mnuViewClear"};
        leftOut.insert(alsoLeftOut.begin(), alsoLeftOut.end());
        for (QAction* top : main_->menuBar()->actions()) {
            QMenu* menu = top->menu();
            if (!menu) continue;
            ChooseItemsOf(menu, leftOut);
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
            const QList<QWidget*> windowsBefore = FloatingWindows();
            item->trigger();
            QCoreApplication::processEvents();
            for (QMdiSubWindow* sub : main_->MdiArea()->subWindowList()) {
                SubWindowShown(sub->widget());
                if (!before.contains(sub)) sub->close();
            }
            // A window of its own beside the main window (Info > quick view's).
            for (QWidget* window : FloatingWindows()) {
                if (windowsBefore.contains(window)) continue;
                SubWindowShown(window);
                window->close();
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ModalScript::Clear();
            AfterItem();
            ProjectModified = false;
        }
    }
    // The windows shown beside the main window, not modal and no menu or tip.
    QList<QWidget*> FloatingWindows() const {
        QList<QWidget*> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != main_.get() && !qobject_cast<QDialog*>(w) &&
                !qobject_cast<QMenu*>(w) && !w->inherits("QTipLabel"))
                windows.push_back(w);
        return windows;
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
            AfterItem();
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
        AfterItem();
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
        AfterItem();
    }
};

}  // namespace pelmo::test
