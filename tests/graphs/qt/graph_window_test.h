#pragma once
// The workbench on the sample calculated by the real engine, its results opened through
// File > Open, for the graph windows reached the way a user reaches them: the Graph menu
// opened first, the dialogs answered through ModalScript, clicks on the map.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "calc/results_engine_util.h"
#include "calc/results_readers.h"
#include "calc/results_stream.h"
#include "graphs/qt/graph_form.h"
#include "graphs/qt/series_forms.h"
#include "map/map_state.h"
#include "map/qt/map_form.h"
#include "mapedit/map_interaction.h"
#include "mapedit/qt/selection_form.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "shell/main_logic.h"
#include "support/workbench_test.h"

namespace pelmo::test {

class GraphWindowTest : public WorkbenchTest {
protected:
    void SetUp() override {
        WorkbenchTest::SetUp();
        MapServices() = MapServiceHooks();
        MapEditHooksOf() = MapEditHooks();
        GraphHooksOf() = GraphHooks();
        ResetMapInteraction();
    }
    void TearDown() override {
        WorkbenchTest::TearDown();
        MapServices() = MapServiceHooks();
        MapEditHooksOf() = MapEditHooks();
        GraphHooksOf() = GraphHooks();
        ResetMapInteraction();
    }
    // The sample calculated once by the engine; the folder holding TOWN.OUT.
    static const std::filesystem::path& Calculated() {
        static const std::filesystem::path dir = CalculatedSample("graphout");
        return dir;
    }
    // Starts the program and opens the results through File > Open and the file dialog.
    void OpenResults() {
        const std::filesystem::path out = Calculated() / "TOWN.OUT";
        ASSERT_TRUE(std::filesystem::exists(out));
        main_ = StartWorkbench("");
        ASSERT_TRUE(main_);
        main_->resize(1100, 800);
        main_->show();
        main_->ApplyMenuState("mnuFile");
        ModalScript::PushFileName(out.string());
        main_->Item("mnuFileOpen")->trigger();
        QCoreApplication::processEvents();
        ASSERT_EQ(AppObject().Status, 2);
        map_ = TheMapForm();
        ASSERT_TRUE(map_);
    }
    // A menu command as the user reaches it: the menu is opened first.
    void Menu(const char* menu, const char* item) {
        main_->ApplyMenuState(menu);
        QAction* a = main_->Item(item);
        ASSERT_TRUE(a);
        ASSERT_TRUE(a->isEnabled()) << item;
        a->trigger();
        QCoreApplication::processEvents();
    }
    // Answers the next dialog, which must be a Form, with `work`.
    template <class Form>
    void Answer(std::function<void(Form&)> work) {
        ModalScript::Push([work](QDialog* d) {
            auto* form = dynamic_cast<Form*>(d);
            ASSERT_TRUE(form) << "another dialog: " << d->metaObject()->className();
            work(*form);
            if (form->isVisible()) static_cast<QDialog*>(form)->reject();
        });
    }
    // Answers the selection list: each name looked up and marked, then OK.
    static void ChooseInList(const std::vector<std::string>& names) {
        ModalScript::Push([names](QDialog* d) {
            auto* list = dynamic_cast<frmSelection*>(d);
            ASSERT_TRUE(list) << "another dialog: " << d->metaObject()->className();
            for (const std::string& name : names) {
                list->txtLookUpList->setText(ToQ(name));
                list->cmdSelect->click();
            }
            list->OK->click();
        });
    }
    // Answers the next message box with OK and keeps its text.
    void ExpectMessage() {
        ModalScript::Push([this](QDialog* d) {
            messages_.push_back(FromQ(d->property("text").toString()));
            d->accept();
        });
    }
    // A click on the map at a node.
    void ClickNode(const char* name, Qt::MouseButton button = Qt::LeftButton,
                   Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const int32_t n = FindNodeIndex(name);
        ASSERT_GT(n, 0) << name;
        Click(map_->PixelOf(NodeX(n), NodeY(n)), button, mods);
    }
    void ClickLink(const char* name, Qt::MouseButton button = Qt::LeftButton) {
        const int32_t l = FindLinkIndex(name);
        ASSERT_GT(l, 0) << name;
        const int32_t a = LinkNode1(l), b = LinkNode2(l);
        Click(map_->PixelOf((NodeX(a) + NodeX(b)) / 2, (NodeY(a) + NodeY(b)) / 2), button);
    }
    void Click(QPointF p, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, p, map_->Map->mapToGlobal(p), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), mods);
            QApplication::sendEvent(map_->Map, &e);
        }
        QCoreApplication::processEvents();
    }
    // The graph windows open, in the order of the document area.
    std::vector<GraphForm*> Graphs() const {
        std::vector<GraphForm*> found;
        for (QMdiSubWindow* sub : main_->MdiArea()->subWindowList())
            if (auto* g = qobject_cast<GraphForm*>(sub->widget())) found.push_back(g);
        return found;
    }
    GraphForm* LastGraph() const {
        const auto all = Graphs();
        return all.empty() ? nullptr : all.back();
    }
    // Pixels of the graph's picture in a palette colour.
    static int PixelsOf(const QImage& image, int32_t rgb) {
        const QRgb c = qRgb(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == c) ++n;
        return n;
    }
    // Pixels of a printed page in a palette colour or a lighter tint of it (lines smoothed
    // against the white paper).
    static int TintedPixels(const QImage& image, int32_t rgb) {
        const int t[3] = {255 - (rgb & 0xFF), 255 - ((rgb >> 8) & 0xFF), 255 - ((rgb >> 16) & 0xFF)};
        const double tt = double(t[0]) * t[0] + double(t[1]) * t[1] + double(t[2]) * t[2];
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                const int d[3] = {255 - qRed(p), 255 - qGreen(p), 255 - qBlue(p)};
                const double k = (double(d[0]) * t[0] + double(d[1]) * t[1] + double(d[2]) * t[2]) / tt;
                if (k < 0.25) continue;
                bool along = true;
                for (int c = 0; c < 3; ++c) along = along && std::abs(d[c] - k * t[c]) < 24;
                if (along) ++n;
            }
        return n;
    }
    // One node's quantity at every step, read from the results file.
    static std::vector<float> NodeSeriesOf(int32_t node, int16_t q) {
        ResultsStream file(ResultsFilePath());
        VArray<float> v(1, TimeScrollMaximum() + 1);
        ReadNodeSeries(node, q, 0, TimeScrollMaximum(), v, file);
        return v.Storage();
    }

    QPointer<MapForm> map_;
    std::vector<std::string> messages_;
};

// The fixture of the graph windows' tests, which stand in more than one file.
class GraphWindowsTest : public GraphWindowTest {};

}  // namespace pelmo::test
