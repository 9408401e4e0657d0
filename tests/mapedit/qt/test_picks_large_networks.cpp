// The find dialog, the selection list and the information window on the large public
// networks (copies of PacificCity and BWSN2; a missing one fails where the shared networks
// are required): a name found among thousands, and no wait the user would see.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <filesystem>
#include <iostream>
#include <string>

#include "calc/results_engine_util.h"
#include "mapedit/qt/find_form.h"
#include "mapedit/qt/pick_window_test_util.h"
#include "mapedit/qt/selection_form.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "platform/clipboard.h"
#include "platform/qt/list_control.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/spread_grid.h"
#include "support/test_env.h"
#include "tables/qt/info_form.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

class LargeNetworkPickTest : public test::PickWindowBase {
protected:
    void TearDown() override {
        UnloadInfoWindow();
        test::PickWindowBase::TearDown();
    }
    // The program on a copy of a shared network; false without it.
    bool StartOnNetwork(const char* folder, const char* project) {
        const fs::path from = test::NetworksDir() / folder;
        if (!fs::exists(from / project)) return false;
        const fs::path copy = test::CopyFolder(from, folder);
        Restart((copy / project).string());
        return true;
    }
    static void Report(const char* what, qint64 ms) { std::cout << "  " << what << ": " << ms << " ms\n"; }
};

// Generous bounds on a shared machine; the times themselves are printed.
constexpr qint64 kNoVisibleWait = 500;

TEST_F(LargeNetworkPickTest, FindReachesANodeAmongPacificCitysThousands) {
    if (!StartOnNetwork("PacificCity", "PACIFICCITY.PRO"))
        PELMO_SHARED_MISSING("PacificCity/PACIFICCITY.PRO");
    ASSERT_GT(NodeCount, 8000);
    QElapsedTimer clock;
    qint64 opened = -1, typed = -1;
    std::vector<std::string> listed;
    ModalScript::Push([&](QDialog* d) {
        opened = clock.elapsed();
        auto* f = static_cast<frmFind*>(d);
        clock.restart();
        Type(f->txtFind, "j24");
        EXPECT_TRUE(f->fplFind->isHidden());  // more than eleven names
        Type(f->txtFind, "61");
        typed = clock.elapsed();
        for (int i = 0; i < f->fplFind->count(); ++i) listed.push_back(FromQ(f->fplFind->item(i)->text()));
        EXPECT_TRUE(f->cmdOK->isDefault());
        Key(f->txtFind, Qt::Key_Return);
    });
    clock.start();
    Key(form_->Map, Qt::Key_F, Qt::ControlModifier, "f");
    EXPECT_EQ(ModalScript::Pending(), 0);
    Report("PacificCity find dialog shown", opened);
    Report("PacificCity five keys typed", typed);
    EXPECT_LT(opened, kNoVisibleWait);
    EXPECT_LT(typed, kNoVisibleWait);
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed.front(), "J2461");
    ASSERT_EQ(SelectedNodes.Count(), 1);
    EXPECT_EQ(SelectedNodes.Item(1), "J2461");
    const int32_t node = FindNodeIndex("J2461");
    EXPECT_FALSE(IsPointOutsideView(form_->View.view, NodeX(node), NodeY(node)));
}

TEST_F(LargeNetworkPickTest, BwsnTwoFindListAndInformationWithoutAWait) {
    if (!StartOnNetwork("BWSN_Network_2", "BWSN2.PRO")) PELMO_SHARED_MISSING("BWSN_Network_2/BWSN2.PRO");
    ASSERT_GT(NodeCount, 12000);
    QElapsedTimer clock;
    qint64 opened = -1;
    ModalScript::Push([&](QDialog* d) {
        opened = clock.elapsed();
        auto* f = static_cast<frmFind*>(d);
        // Too many names to list: how many, and that more is to be typed.
        Type(f->txtFind, "junction-12");
        EXPECT_TRUE(f->fplFind->isHidden());
        EXPECT_FALSE(f->lblMatches->isHidden());
        EXPECT_EQ(FromQ(f->lblMatches->text()), "634 names begin with junction-12: type more");
        Type(f->txtFind, "34");
        f->cmdOK->click();
    });
    clock.start();
    Key(form_->Map, Qt::Key_F, Qt::ControlModifier, "f");
    Report("BWSN2 find dialog shown", opened);
    EXPECT_LT(opened, kNoVisibleWait);
    ASSERT_EQ(SelectedNodes.Count(), 1);
    EXPECT_EQ(SelectedNodes.Item(1), "JUNCTION-1234");

    // The node list with every node, and a paste of a thousand names.
    ScopedMemoryClipboard clipboard;
    std::string names;
    for (int i = 0; i < 1000; ++i) names += "junction-" + std::to_string(i * 7) + "\r\n";
    Clipboard().SetText(names);
    qint64 listed = -1, pasted = -1;
    int32_t marked = 0;
    ModalScript::Push([&](QDialog* d) {
        listed = clock.elapsed();
        auto* f = static_cast<frmSelection*>(d);
        EXPECT_EQ(f->fplItems->ListCount(), NodeCount);
        clock.restart();
        Key(f->fplItems, Qt::Key_V, Qt::ControlModifier);
        pasted = clock.elapsed();
        marked = f->fplItems->SelCount();
        f->OK->click();
    });
    clock.restart();
    RunSelectionList(4);
    Report("BWSN2 node list shown", listed);
    Report("BWSN2 thousand names pasted", pasted);
    EXPECT_LT(listed, kNoVisibleWait);
    EXPECT_LT(pasted, kNoVisibleWait);
    EXPECT_EQ(marked, 1000);
    EXPECT_EQ(SelectedNodes.Count(), 1000);

    // Quick view: a click shows the element at once.
    Menu("mnuInfo", "mnuInfoQuickView");
    const int32_t node = FindNodeIndex("JUNCTION-1234");
    clock.restart();
    Click(At(node));
    const qint64 shown = clock.elapsed();
    Report("BWSN2 information window after a click", shown);
    EXPECT_LT(shown, kNoVisibleWait);
    ASSERT_TRUE(TheInfoForm());
    // The element nearest to that pixel among BWSN2's crowd: the one the map made current.
    const bool isNode = TheInfoForm()->Grid1->Text(1, 1) == "Node Name";
    EXPECT_EQ(TheInfoForm()->Grid1->Text(2, 1),
              CleanString(isNode ? NodeNames(CurrentNodeIndex) : LinkNames(CurrentLinkIndex), false));
}

}  // namespace
}  // namespace pelmo
