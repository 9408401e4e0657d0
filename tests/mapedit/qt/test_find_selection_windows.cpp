// The find dialog reached by Ctrl+F on the map and the selection list, on the sample opened
// through the real start-up, answered key by key.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <string>
#include <vector>

#include "map/map_state.h"
#include "map/qt/map_form.h"
#include "mapedit/qt/find_form.h"
#include "mapedit/qt/pick_window_test_util.h"
#include "mapedit/qt/selection_form.h"
#include "model/conversions.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "platform/clipboard.h"
#include "platform/qt/list_control.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "shell/shell_state.h"
#include "support/workbench_test.h"

namespace pelmo {
namespace {

using Names = std::vector<std::string>;

class FindWindowTest : public test::PickWindowBase {
protected:
    // Ctrl+F on the map, the dialog answered by `answer`.
    void CtrlF(const ModalScript::Answer& answer) {
        ModalScript::Push(answer);
        Key(form_->Map, Qt::Key_F, Qt::ControlModifier, "f");
        EXPECT_EQ(ModalScript::Pending(), 0);
    }
    static Names Listed(const frmFind* f) {
        Names names;
        for (int i = 0; i < f->fplFind->count(); ++i) names.push_back(FromQ(f->fplFind->item(i)->text()));
        return names;
    }
};

TEST_F(FindWindowTest, TypingOffersTheMatchingNamesAndEnterTakesTheOneChosen) {
    CtrlF([&](QDialog* d) {
        auto* f = dynamic_cast<frmFind*>(d);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->windowTitle(), "Find");
        EXPECT_TRUE(f->fplFind->isHidden());
        const int small = f->height();
        Type(f->txtFind, "j");  // 27 junctions: no list
        EXPECT_TRUE(f->fplFind->isHidden());
        Type(f->txtFind, "2");
        ASSERT_FALSE(f->fplFind->isHidden());
        EXPECT_EQ(Listed(f), (Names{"J20", "J21", "J22", "J23", "J24", "J25", "J26", "J27"}));
        EXPECT_GT(f->height(), small);
        EXPECT_FALSE(f->cmdOK->isDefault());  // "j2" names nothing
        // Down goes into the list; moving there takes nothing; Enter takes the item.
        Key(f->txtFind, Qt::Key_Down);
        EXPECT_EQ(f->fplFind->currentRow(), 0);
        Key(f->fplFind, Qt::Key_Down);
        EXPECT_EQ(FromQ(f->txtFind->text()), "j2");
        Key(f->fplFind, Qt::Key_Return);
        EXPECT_EQ(FromQ(f->txtFind->text()), "J21");
        EXPECT_TRUE(f->fplFind->isHidden());
        EXPECT_EQ(f->height(), small);
        EXPECT_TRUE(f->cmdOK->isDefault());
        // Enter in the box now presses OK.
        Key(f->txtFind, Qt::Key_Return);
        EXPECT_FALSE(f->isVisible());
    });
    const int32_t node = FindNodeIndex("J21");
    ASSERT_EQ(SelectedNodes.Count(), 1);
    EXPECT_EQ(SelectedNodes.Item(1), "J21");
    EXPECT_TRUE(SelectedLinks.Empty());
    EXPECT_EQ(RightClickFinish, 2);
    EXPECT_EQ(HighlightNodeIndex, node);
    // Marked on the map, and its name written beside it.
    EXPECT_EQ(form_->Edit->Controller().Overlay().Figures().size(), 1u);
    EXPECT_EQ(NodeInfoFlags(node) & 1, 1);
    // A Ctrl+click on it takes it out of the set again.
    Click(At(node), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(SelectedNodes.Empty());
}

TEST_F(FindWindowTest, AClickOnAListedNameTakesItAndAPipeIsFoundToo) {
    CtrlF([&](QDialog* d) {
        auto* f = static_cast<frmFind*>(d);
        Type(f->txtFind, "p4");
        ASSERT_EQ(Listed(f), (Names{"P40", "P41", "P42"}));
        QListWidgetItem* item = f->fplFind->item(2);
        const QPoint at = f->fplFind->visualItemRect(item).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, f->fplFind->viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, f->fplFind->viewport()->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(f->fplFind->viewport(), &press);
        QApplication::sendEvent(f->fplFind->viewport(), &release);
        EXPECT_EQ(FromQ(f->txtFind->text()), "P42");
        f->cmdOK->click();
    });
    ASSERT_EQ(SelectedLinks.Count(), 1);
    EXPECT_EQ(SelectedLinks.Item(1), "P42");
    EXPECT_TRUE(SelectedNodes.Empty());
    EXPECT_EQ(RightClickFinish, 3);
    EXPECT_EQ(HighlightLinkIndex, FindLinkIndex("P42"));
    EXPECT_EQ(LinkInfoFlags(FindLinkIndex("P42")) & 0x200, 0x200);
}

TEST_F(FindWindowTest, FilterCharactersAreLiteralAndEscapeOrAnUnknownNameChangeNothing) {
    Click(At(3), Qt::LeftButton, Qt::ControlModifier);
    ASSERT_EQ(SelectedNodes.Count(), 1);
    CtrlF([&](QDialog* d) {
        auto* f = static_cast<frmFind*>(d);
        for (const char* typed : {"%", "_", "'", "J%", "J_1", "*", "#", "[J]"}) {
            f->txtFind->clear();
            Type(f->txtFind, typed);
            EXPECT_TRUE(f->fplFind->isHidden()) << typed;
            EXPECT_FALSE(f->cmdOK->isDefault()) << typed;
        }
        // Enter while the text names nothing leaves the dialog open; Escape closes it.
        Key(f->txtFind, Qt::Key_Return);
        EXPECT_TRUE(f->isVisible());
        Key(f->txtFind, Qt::Key_Escape);
        EXPECT_FALSE(f->isVisible());
    });
    EXPECT_EQ(ModalScript::UnscriptedCount(), 0);  // no message of any kind
    ASSERT_EQ(SelectedNodes.Count(), 1);
    EXPECT_EQ(RightClickFinish, 2);
    // OK on a name that is nothing says so; the dialog stays with the text, and a name
    // typed on from there is found.
    std::vector<std::string> messages;
    CtrlF([&messages](QDialog* d) {
        auto* f = static_cast<frmFind*>(d);
        Type(f->txtFind, "J2x");
        test::PushMessageAnswer(messages, vbOK);
        f->cmdOK->click();
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(FromQ(f->txtFind->text()), "J2x");
        EXPECT_EQ(FromQ(f->txtFind->selectedText()), "J2x");  // ready to be typed over
        EXPECT_EQ(ModalScript::Pending(), 0);
        Type(f->txtFind, "J25");
        f->cmdOK->click();
        EXPECT_FALSE(f->isVisible());
    });
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "No node or link is named \"J2x\".");
    ASSERT_EQ(SelectedNodes.Count(), 1);
    EXPECT_EQ(SelectedNodes.Item(1), "J25");
    // Escape after a refused name changes nothing either.
    CtrlF([&messages](QDialog* d) {
        auto* f = static_cast<frmFind*>(d);
        Type(f->txtFind, "nothing");
        test::PushMessageAnswer(messages, vbOK);
        f->cmdOK->click();
        EXPECT_TRUE(f->isVisible());
        Key(f->txtFind, Qt::Key_Escape);
        EXPECT_FALSE(f->isVisible());
    });
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(SelectedNodes.Item(1), "J25");
    EXPECT_EQ(RightClickFinish, 2);
}

// Typed text that matches too many names to list says how many, and that none begins so;
// typing on until the list can show them takes the count away.
TEST_F(FindWindowTest, TooManyOrNoMatchesAreSaidUnderTheBox) {
    CtrlF([&](QDialog* d) {
        auto* f = static_cast<frmFind*>(d);
        const int small = f->height();
        EXPECT_TRUE(f->lblMatches->isHidden());
        Type(f->txtFind, "j");
        EXPECT_TRUE(f->fplFind->isHidden());
        ASSERT_FALSE(f->lblMatches->isHidden());
        EXPECT_EQ(FromQ(f->lblMatches->text()), "27 names begin with j: type more");
        EXPECT_GE(f->height(), small);
        EXPECT_LE(f->lblMatches->geometry().bottom(), f->height());
        Type(f->txtFind, "2");
        EXPECT_FALSE(f->fplFind->isHidden());
        EXPECT_TRUE(f->lblMatches->isHidden());
        Type(f->txtFind, "x");
        EXPECT_TRUE(f->fplFind->isHidden());
        EXPECT_EQ(FromQ(f->lblMatches->text()), "No node or link name begins with j2x");
        f->txtFind->clear();
        EXPECT_TRUE(f->lblMatches->isHidden());
        EXPECT_EQ(f->height(), small);
        f->cmdCancel->click();
    });
}

TEST_F(FindWindowTest, ANameTypedInLowerCaseIsFoundAndBroughtIntoView) {
    // Zoomed into the corner of J01: J27 lies outside the picture.
    const int32_t far = FindNodeIndex("J27");
    const QPointF a = At(FindNodeIndex("J01"));
    Send(QEvent::MouseButtonPress, a - QPointF(20, 20), Qt::LeftButton, Qt::ShiftModifier);
    Send(QEvent::MouseMove, a + QPointF(20, 20), Qt::NoButton);
    Send(QEvent::MouseButtonRelease, a + QPointF(20, 20), Qt::LeftButton);
    const MapWindow zoomed = form_->View.view;
    ASSERT_TRUE(IsPointOutsideView(zoomed, NodeX(far), NodeY(far)));
    CtrlF([](QDialog* d) {
        auto* f = static_cast<frmFind*>(d);
        Type(f->txtFind, "j27");
        EXPECT_TRUE(f->cmdOK->isDefault());
        f->cmdOK->click();
    });
    const MapWindow& shown = form_->View.view;
    EXPECT_FALSE(IsPointOutsideView(shown, NodeX(far), NodeY(far)));
    EXPECT_NEAR(shown.xmax - shown.xmin, zoomed.xmax - zoomed.xmin, 1e-6 * (zoomed.xmax - zoomed.xmin));
    EXPECT_NEAR((shown.xmin + shown.xmax) / 2, NodeX(far), 1e-6 * (zoomed.xmax - zoomed.xmin));
    EXPECT_EQ(form_->Edit->Controller().Overlay().Figures().size(), 1u);
    EXPECT_EQ(SelectedNodes.Item(1), "J27");
}

TEST_F(FindWindowTest, TheMarkerOfAnElementsPopupGivesWayToTheElementFound) {
    main_->SetPopupsShown(false);
    struct Case {
        const char* popupOn;  // a node, or a pipe when it starts with "P"
        const char* found;
    };
    for (const Case& c : {Case{"J05", "J23"}, Case{"P11", "P42"}, Case{"J05", "P42"}}) {
        SCOPED_TRACE(std::string(c.popupOn) + " then " + c.found);
        const bool onPipe = c.popupOn[0] == 'P';
        // A right-click first ends the set the last find began; the next opens the popup.
        if (RightClickFinish != 0) {
            Click(At(FindNodeIndex("J01")), Qt::RightButton);
            EXPECT_TRUE(form_->Edit->Controller().Overlay().Figures().empty());
        }
        Click(onPipe ? Middle(FindLinkIndex(c.popupOn)) : At(FindNodeIndex(c.popupOn)), Qt::RightButton);
        EXPECT_EQ(FromQ(main_->Item(onPipe ? "CapPopLink" : "CapPopNode")->text()),
                  std::string(onPipe ? "Pipe " : "Node ") + c.popupOn);
        ASSERT_EQ(form_->Edit->Controller().Overlay().Figures().size(), 1u);
        CtrlF([&](QDialog* d) {
            auto* f = static_cast<frmFind*>(d);
            Type(f->txtFind, c.found);
            f->cmdOK->click();
        });
        // Only the element found is marked.
        EXPECT_EQ(form_->Edit->Controller().Overlay().Figures().size(), 1u);
        EXPECT_EQ(SelectedNodes.Count() + SelectedLinks.Count(), 1);
    }
}

// ---------------------------------------------------------------------------------------
// Selection list

class SelectionWindowTest : public FindWindowTest {
protected:
    // The list for the purpose, answered by `answer`.
    void List(int32_t purpose, const ModalScript::Answer& answer) {
        ModalScript::Push(answer);
        RunSelectionList(purpose);
        EXPECT_EQ(ModalScript::Pending(), 0);
    }
    ScopedMemoryClipboard clipboard_;
};

TEST_F(SelectionWindowTest, LookUpMarksPastesAndOkMakeTheNodeSet) {
    SelectedLinks.Add("P01", "P01");
    DialogCancelled = true;
    List(4, [&](QDialog* d) {
        auto* f = dynamic_cast<frmSelection*>(d);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->windowTitle(), "Node list");
        ASSERT_EQ(f->fplItems->ListCount(), NodeCount);
        EXPECT_EQ(f->fplItems->List(NodeCount - 1), "Reservoir TOWER");
        // OK before any item is current does nothing.
        f->OK->click();
        EXPECT_TRUE(f->isVisible());
        // The look-up moves the current item only; Enter and "+/-" mark it.
        Type(f->txtLookUpList, "j0");
        EXPECT_EQ(f->fplItems->ListIndex(), 0);
        EXPECT_EQ(f->fplItems->SelCount(), 0);
        Key(f->txtLookUpList, Qt::Key_Return);
        EXPECT_TRUE(f->fplItems->Selected(0));
        EXPECT_EQ(f->txtLookUpList->selectedText(), "j0");  // the next typing replaces it
        Type(f->txtLookUpList, "J27");
        f->cmdSelect->click();
        // A reservoir by the beginning of its name; a text that finds nothing marks nothing.
        Type(f->txtLookUpList, "tow");
        EXPECT_EQ(f->fplItems->ListIndex(), NodeCount - 1);
        Type(f->txtLookUpList, "zz");
        Key(f->txtLookUpList, Qt::Key_Return);
        EXPECT_EQ(f->fplItems->SelCount(), 2);
        // Pasted names: each marks its item once; a reservoir by its name; two names that
        // are no element are told, and nothing is marked for them.
        Clipboard().SetText("J05\r\nriver\r\nJ05\r\nNOPE\r\nJ2 7\r\n");
        ModalScript::PushMsgBoxAnswer(vbOK);
        Key(f->fplItems, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(ModalScript::Pending(), 0);
        ASSERT_FALSE(ModalScript::Shown().empty());
        EXPECT_EQ(f->fplItems->SelCount(), 4);
        f->OK->click();
    });
    EXPECT_FALSE(DialogCancelled);
    EXPECT_TRUE(SelectedLinks.Empty());
    Names set;
    for (int32_t i = 1; i <= SelectedNodes.Count(); ++i) set.push_back(SelectedNodes.Item(i));
    EXPECT_EQ(set, (Names{"J01", "J05", "J27", "RIVER"}));
    EXPECT_EQ(CurrentNodeIndex, FindNodeIndex("RIVER"));
}

TEST_F(SelectionWindowTest, ThePasteMenuShiftInsertEscapeAndTheCloseBox) {
    SelectedNodes.Add("J09", "J09");
    Clipboard().SetText("J10\r\n");
    for (const char* way : {"escape", "cancel", "close box"}) {
        DialogCancelled = false;
        List(4, [&](QDialog* d) {
            auto* f = static_cast<frmSelection*>(d);
            // The right button on the list offers Paste.
            const QPoint at(5, 5);
            QMouseEvent press(QEvent::MouseButtonPress, at, f->fplItems->viewport()->mapToGlobal(at),
                              Qt::RightButton, Qt::RightButton, Qt::NoModifier);
            QApplication::sendEvent(f->fplItems->viewport(), &press);
            EXPECT_TRUE(f->mnuPaste->isVisible());
            EXPECT_EQ(FromQ(f->mnuPasteItems->text()), "&Paste");
            f->mnuPaste->close();
            f->mnuPasteItems->trigger();
            EXPECT_EQ(f->fplItems->SelCount(), 1);
            Key(f->fplItems, Qt::Key_Insert, Qt::ShiftModifier);
            EXPECT_EQ(f->fplItems->SelCount(), 1);  // pasting again takes no mark away
            if (std::string(way) == "escape")
                Key(f->fplItems, Qt::Key_Escape);
            else if (std::string(way) == "cancel")
                f->Cancel->click();
            else
                f->close();
        });
        EXPECT_TRUE(DialogCancelled) << way;
        ASSERT_EQ(SelectedNodes.Count(), 1) << way;
        EXPECT_EQ(SelectedNodes.Item(1), "J09") << way;
    }
}

TEST_F(SelectionWindowTest, OneItemForACurveOrADemandGraph) {
    List(6, [&](QDialog* d) {
        auto* f = static_cast<frmSelection*>(d);
        EXPECT_EQ(f->windowTitle(), "Pipe list");
        ASSERT_EQ(f->fplItems->ListCount(), 1);  // the pump; the sample has no hydrant
        EXPECT_EQ(f->fplItems->List(0), "PUMP1");
        Type(f->txtLookUpList, "pump1");
        f->OK->click();
    });
    ASSERT_EQ(SelectedLinks.Count(), 1);
    EXPECT_EQ(SelectedLinks.Item(1), "PUMP1");
    EXPECT_EQ(CurrentLinkIndex, FindLinkIndex("PUMP1"));
    List(7, [&](QDialog* d) {
        auto* f = static_cast<frmSelection*>(d);
        EXPECT_EQ(f->windowTitle(), "Node list");
        // The look-up chooses the one item; "+/-" keeps it chosen; marking another item
        // moves the one mark.
        Type(f->txtLookUpList, "j03");
        f->cmdSelect->click();
        EXPECT_TRUE(f->fplItems->Selected(2));
        EXPECT_EQ(f->fplItems->SelCount(), 1);
        f->fplItems->SetSelected(4, true);
        EXPECT_EQ(f->fplItems->SelCount(), 1);
        f->OK->click();
    });
    ASSERT_EQ(SelectedNodes.Count(), 1);
    EXPECT_EQ(SelectedNodes.Item(1), "J05");
    EXPECT_EQ(CurrentNodeIndex, FindNodeIndex("J05"));
    EXPECT_TRUE(SelectedLinks.Empty());
}

}  // namespace
}  // namespace pelmo
