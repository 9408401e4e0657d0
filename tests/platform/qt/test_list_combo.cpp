// The list and combo controls: positions, item data, search, marks and their events.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "platform/qt/combo_control.h"
#include "platform/qt/list_control.h"

using namespace pelmo;

// Fills list and combo controls from code, then changes the choice by code or by key events sent
// straight to the widget. The handlers Click, Change, KeyDown and KeyPress are plain callables
// that count or log, so the tests can check how often and in what order they run. Positions count
// from 0, and -1 means that nothing is chosen or found.
TEST(ComboControl, AddingItemsChoosesNothingAndCodeChoicesRaiseClick) {
    ComboControl combo;
    int clicks = 0;
    combo.Click = [&] { ++clicks; };
    combo.AddItem("Seconds", 0);
    combo.AddItem("Minutes", 1);
    combo.AddItem("Hours", 2);
    EXPECT_EQ(combo.ListIndex(), -1);
    EXPECT_EQ(combo.Text(), "");
    EXPECT_EQ(clicks, 0);
    combo.SetListIndex(2);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(combo.Text(), "Hours");
    EXPECT_EQ(combo.ItemData(combo.ListIndex()), 2);
    combo.SetListIndex(2);  // no change, no click
    EXPECT_EQ(clicks, 1);
    // The search ignores case, so this picks item 1. A text that is not in the list gives false
    // below and leaves the choice alone.
    EXPECT_TRUE(combo.SetText("minutes"));
    EXPECT_EQ(combo.ListIndex(), 1);
    EXPECT_FALSE(combo.SetText("Days"));
    EXPECT_EQ(combo.ListIndex(), 1);
    combo.SetListIndex(-1);
    EXPECT_EQ(combo.ListIndex(), -1);
    combo.Clear();
    EXPECT_EQ(combo.ListCount(), 0);
}

TEST(ComboControl, ABoxToTypeInKeepsItsTextAndFiltersKeys) {
    ComboControl combo(nullptr, ComboControl::kDropDownCombo);
    combo.SetText("12");
    combo.AddItem("1");
    combo.AddItem("2");
    EXPECT_EQ(combo.Text(), "12");  // adding items leaves the typed text
    EXPECT_EQ(combo.ListIndex(), -1);
    int changes = 0;
    // Attached after the text and items are set, so that the count covers the typed keys alone.
    combo.Change = [&] { ++changes; };
    // The key comes by reference, and setting it to 0 drops it. The "a" is dropped and the "7"
    // passes, so "12" becomes "127" with one Change.
    combo.KeyPress = [](int16_t& key) {
        if (key < '0' || key > '9') key = 0;
    };
    // Puts the cursor behind "12", so that the 7 is appended.
    combo.lineEdit()->setCursorPosition(2);
    for (auto [key, text] : std::vector<std::pair<int, QString>>{{Qt::Key_A, "a"}, {Qt::Key_7, "7"}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(combo.lineEdit(), &press);
    }
    EXPECT_EQ(combo.Text(), "127");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(combo.FindExact("2"), 1);
    EXPECT_EQ(combo.ListCount(), 2);  // typed text is not added to the list
}

TEST(ListControl, CurrentItemMarksAndSearch) {
    ListControl list;
    for (const char* name : {"N1", "N10", "N2", "Reservoir R1", "P\xe9"}) list.AddItem(name);
    int clicks = 0;
    list.Click = [&] { ++clicks; };
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_EQ(list.FindExact("n1"), 0);
    // The second argument is the position after which the search starts. After item 0 there is no
    // other "N1", and the search does not wrap round to it; the prefix search below finds "N10" at
    // 1.
    EXPECT_EQ(list.FindExact("N1", 0), -1);
    EXPECT_EQ(list.FindPrefix("N1", 0), 1);
    EXPECT_EQ(list.FindPrefix("R1"), -1);
    EXPECT_EQ(list.FindExact("p\xe9"), 4);
    list.SetListIndex(2);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(list.Text(), "N2");

    list.SetMultiSelect(ListControl::kSelectSimple);
    list.SetSelected(0, true);
    list.SetSelected(3, true);
    list.SetListIndex(1);  // moving the current item marks nothing
    // Items 0 and 3 count. Item 2 was current before multiple selection was switched on, but that
    // did not mark it.
    EXPECT_EQ(list.SelCount(), 2);
    EXPECT_TRUE(list.Selected(3));
    EXPECT_FALSE(list.Selected(1));
    EXPECT_EQ(list.ListIndex(), 1);
}

TEST(ListControl, KeyDownComesBeforeTheMove) {
    ListControl list;
    for (const char* name : {"A", "B", "C"}) list.AddItem(name);
    list.SetListIndex(0);
    std::vector<std::string> log;
    list.KeyDown = [&](int16_t& code, int16_t) {
        log.push_back("down " + std::to_string(code) + " at " + list.Text());
    };
    // Both handlers are attached after SetListIndex(0), so its click stays out of the log. The
    // text in each entry shows the order: still A in KeyDown, already B in Click.
    list.Click = [&] { log.push_back("click " + list.Text()); };
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(&list, &press);
    EXPECT_EQ(log, (std::vector<std::string>{"down 40 at A", "click B"}));
}

TEST(ListControl, ColumnsAndItemData) {
    ListControl list;
    // The columns of an item are the parts of its text between tabs; List gives the text back with
    // its tab.
    list.SetColumns(2);
    list.AddItem("Pipe\tL1", 3);
    list.AddItem("Pump\tP1", 7);
    EXPECT_EQ(list.List(0), "Pipe\tL1");
    EXPECT_EQ(list.ItemData(0), 3);
    EXPECT_EQ(list.ItemData(1), 7);
    list.SetList(1, "Pump\tP2");
    EXPECT_EQ(list.List(1), "Pump\tP2");
    EXPECT_EQ(list.ListCount(), 2);
    // A position past the end gives an empty text.
    EXPECT_EQ(list.List(5), "");
}
