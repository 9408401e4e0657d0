// The information window follows the element it shows: an edit of that element through any
// editor -- the node and link editors from the popup, a rename, the network data overview --
// shows its new values once the edit is over, under either decimal symbol. The network data
// overview follows the editors the same way.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <functional>
#include <string>

#include "editors/qt/editor_map_test.h"
#include "editors/qt/link_form.h"
#include "editors/qt/node_form.h"
#include "map/qt/map_form.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/model_test_util.h"
#include "model/name_index.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/qt/spread_grid.h"
#include "shell/qt/mdi_main.h"
#include "tables/data_overview.h"
#include "tables/qt/data_form.h"
#include "tables/qt/info_form.h"

namespace pelmo {
namespace {

class InfoWindowTest : public test::EditorMapTest {
protected:
    void TearDown() override {
        UnloadInfoWindow();
        if (frmData* w = TheDataWindow()) {
            w->cmdCancel->click();
            QCoreApplication::processEvents();
        }
        test::EditorMapTest::TearDown();
    }
    std::string InfoCell(int32_t col, int32_t row) const {
        frmInfo* info = TheInfoForm();
        return info ? info->Grid1->Text(col, row) : std::string("(no window)");
    }
    QPointF AtNode(const std::string& name) const { return At(FindNodeIndex(name)); }
    QPointF Middle(const std::string& link) const {
        const int32_t l = FindLinkIndex(link);
        return (At(LinkNode1(l)) + At(LinkNode2(l))) / 2;
    }
    // Info > Information Overview, a click on the element, the pick ended by a right click.
    // The click is a pixel off the element: right on a node of the sample's grid, two pipes'
    // middles would be as near and the map would ask which.
    void ShowInInfo(const std::string& name, bool isLink) {
        Menu("mnuInfo", "mnuInfoQuickView");
        const QPointF at = (isLink ? Middle(name) : AtNode(name)) + QPointF(1, 2);
        Click(at);
        Click(at, Qt::RightButton);
        QCoreApplication::processEvents();
    }
    static void Type(QLineEdit* box, const std::string& text) {
        box->setFocus();
        box->selectAll();
        for (char c : text) {
            const int key = c >= '0' && c <= '9'   ? Qt::Key_0 + (c - '0')
                            : c >= 'A' && c <= 'Z' ? Qt::Key_A + (c - 'A')
                            : c == ','             ? Qt::Key_Comma
                            : c == '.'             ? Qt::Key_Period
                                                   : Qt::Key_unknown;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(c)));
            QApplication::sendEvent(box, &press);
        }
    }
    // The node popup's Edit on the node: its editor handed to `work`, then OK.
    void EditNodeFromPopup(const std::string& name, std::function<void(NodeForm&)> work) {
        HighlightNodeIndex = FindNodeIndex(name);
        main_->NodePopup_Click();
        OnForm<NodeForm>([work](NodeForm& form) {
            work(form);
            form.OK->click();
        });
        main_->Item("mnuPopEN")->trigger();
    }
    void EditLinkFromPopup(const std::string& name, std::function<void(LinkForm&)> work) {
        HighlightLinkIndex = FindLinkIndex(name);
        main_->LinkPopup_Click();
        OnForm<LinkForm>([work](LinkForm& form) {
            work(form);
            form.OK->click();
        });
        main_->Item("mnuPopEL")->trigger();
    }
    // Edit > Network data, the kind chosen by its name in the list.
    frmData* OpenOverview(const char* kind) {
        Menu("mnuEdit", "mnuEditData");
        QCoreApplication::processEvents();
        frmData* w = TheDataWindow();
        if (w) w->cboData->setCurrentIndex(w->cboData->findText(kind));
        return w;
    }
    // The overview's row of the element, -1 when it shows none.
    static int RowOf(const frmData* w, const std::string& name) {
        for (int r = 0; r < w->Model()->rowCount(); ++r)
            if (OverviewCell(w, r, 0) == name) return r;
        return -1;
    }
    static std::string OverviewCell(const frmData* w, int row, int col) {
        return FromQ(w->Model()->data(w->Model()->index(row, col), Qt::DisplayRole).toString());
    }
    // Edit > Network data, nodes (Geo): the ground level of the node typed into its row,
    // then OK.
    void GroundLevelInOverview(const std::string& name, const std::string& typed) {
        frmData* w = OpenOverview("Nodes (Geo)");
        ASSERT_TRUE(w);
        TypeInOverview(w, name, kGeoZ, typed);
        w->cmdOK->click();
        QCoreApplication::processEvents();
    }
    // Typed into the element's cell through the grid's editor, ended with Enter.
    static void TypeInOverview(frmData* w, const std::string& name, int col, const std::string& typed) {
        const int row = RowOf(w, name);
        ASSERT_GE(row, 0) << name;
        const QModelIndex at = w->Model()->index(row, col);
        w->grdData->setFocus();
        w->grdData->setCurrentIndex(at);
        w->grdData->edit(at);
        QCoreApplication::processEvents();
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : w->grdData->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) editor = e;
        ASSERT_TRUE(editor);
        Type(editor, typed);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor, &enter);
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
};

TEST_F(InfoWindowTest, AnEditOfTheElementShownShowsItsNewValues) {
    main_->SetPopupsShown(false);
    struct Case {
        const char* what;
        const char* element;
        bool isLink;
        std::function<void(const std::string& element, const std::string& typed)> edit;
        int32_t row;
        const char* typed[2];  // under "." and under ","; shown as typed
    };
    const Case cases[] = {
        {"ground level, the node popup's Edit",
         "J21",
         false,
         [&](const std::string& e, const std::string& t) {
             EditNodeFromPopup(e, [t](NodeForm& f) { Type(f.NdMV, t); });
         },
         5,
         {"25", "26,5"}},
        {"renamed in the node editor",
         "J22",
         false,
         [&](const std::string& e, const std::string& t) {
             EditNodeFromPopup(e, [t](NodeForm& f) { f.NodeName->setText(ToQ(t)); });
         },
         1,
         {"J22B", "J22C"}},
        {"diameter, the link popup's Edit",
         "P17",
         true,
         [&](const std::string& e, const std::string& t) {
             EditLinkFromPopup(e, [t](LinkForm& f) { Type(f.Diam, t); });
         },
         5,
         {"250", "262,5"}},
        {"ground level in the network data overview",
         "J23",
         false,
         [&](const std::string& e, const std::string& t) { GroundLevelInOverview(e, t); },
         5,
         {"31.5", "32,5"}},
        {"coordinates in the node editor",
         "J24",
         false,
         [&](const std::string& e, const std::string& t) {
             EditNodeFromPopup(e, [t](NodeForm& f) { Type(f.NdX, t); });
         },
         3,
         {"1234", "1235,5"}},
    };
    for (const bool comma : {false, true}) {
        test::ScopedRegional regional(comma ? test::CommaSymbols() : test::PointSymbols());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (comma ? " (,)" : " (.)"));
            // The node renamed in the first round goes by its new name.
            const std::string element = std::string(c.element) == "J22" && comma ? "J22B" : c.element;
            ShowInInfo(element, c.isLink);
            ASSERT_EQ(InfoCell(2, 1), element);
            c.edit(element, c.typed[comma]);
            QCoreApplication::processEvents();
            EXPECT_EQ(ModalScript::Pending(), 0);
            EXPECT_EQ(InfoCell(2, c.row), c.typed[comma]);
            const int32_t index = c.isLink ? FindLinkIndex(InfoCell(2, 1)) : FindNodeIndex(InfoCell(2, 1));
            ASSERT_GT(index, 0) << InfoCell(2, 1);
            // Every row is what the window shows of the element now.
            frmInfo fresh;
            fresh.SetParam(index, c.isLink ? 1 : 0);
            for (int32_t r = 1; r <= 13; ++r) EXPECT_EQ(InfoCell(2, r), fresh.Grid1->Text(2, r)) << r;
        }
    }
}

// Edit > Network data open beside the editors: a change made in the node or link editor
// shows at once, what was typed in the overview and not yet written stays, and an adjustment
// made afterwards starts from the editor's value, so that OK writes it over nothing stale.
TEST_F(InfoWindowTest, TheNetworkDataOverviewShowsAnotherEditorsChangeAndKeepsItsOwn) {
    main_->SetPopupsShown(false);
    frmData* w = OpenOverview("Nodes (Geo)");
    ASSERT_TRUE(w);
    const int32_t j14 = FindNodeIndex("J14"), j15 = FindNodeIndex("J15");
    ASSERT_NE(NodeZ(j14), 21.25f);
    TypeInOverview(w, "J15", kGeoZ, "77");

    EditNodeFromPopup("J14", [](NodeForm& f) { Type(f.NdMV, "21.25"); });
    QCoreApplication::processEvents();
    ASSERT_EQ(NodeZ(j14), 21.25f);
    EXPECT_EQ(OverviewCell(w, RowOf(w, "J14"), kGeoZ), "21.25");
    EXPECT_EQ(OverviewCell(w, RowOf(w, "J15"), kGeoZ), "77.00");
    EXPECT_TRUE(w->ChangesMade());
    EditNodeFromPopup("J16", [](NodeForm& f) { f.NodeName->setText("J16B"); });
    QCoreApplication::processEvents();
    EXPECT_GE(RowOf(w, "J16B"), 0);
    EXPECT_EQ(RowOf(w, "J16"), -1);

    // Every ground level raised by one in the overview.
    w->chkChange->click();
    w->cboChange->setCurrentIndex(
        w->cboChange->findText(w->Model()->headerData(kGeoZ, Qt::Horizontal, Qt::DisplayRole).toString()));
    ASSERT_GE(w->cboChange->currentIndex(), 0);
    w->cboGAOperator->setCurrentIndex(w->cboGAOperator->findText("+"));
    Type(w->txtChange, "1");
    w->cmdChange->click();
    EXPECT_EQ(OverviewCell(w, RowOf(w, "J14"), kGeoZ), "22.25");

    w->cboData->setCurrentIndex(w->cboData->findText("Pipes (Geo)"));
    EditLinkFromPopup("P17", [](LinkForm& f) { Type(f.Diam, "250"); });
    QCoreApplication::processEvents();
    EXPECT_EQ(OverviewCell(w, RowOf(w, "P17"), kPipeDiameter), "250.00");

    w->cmdOK->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(ModalScript::Pending(), 0);
    EXPECT_FLOAT_EQ(NodeZ(j14), 22.25f);
    EXPECT_FLOAT_EQ(NodeZ(j15), 78.0f);
    EXPECT_FLOAT_EQ(LinkDiameters(FindLinkIndex("P17")), 250.0f);
}

}  // namespace
}  // namespace pelmo
