/*
 * Makes a tree widget act as a flat list in which each row is a top-level item, its tab-separated
 * text spread over the columns and its number kept in the first column's user data. A change of
 * current item drives Click and a change of marks drives SelChange, except while quiet_ is set.
 * multiSelect_ decides in SetListIndex, SetSelected and mousePressEvent whether the current item
 * and the marks move together. Methods that take a position check it first, so one outside the
 * list reads as empty, 0 or false.
 */
#include "platform/qt/list_control.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "platform/qt/key_press.h"
#include "platform/qt/qtext.h"

namespace pelmo {

ListControl::ListControl(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAllColumnsShowFocus(true);
    // Losing the current item raises no Click, because there is no row to act on.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem*) {
        if (!quiet_ && now && Click) Click();
    });
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!quiet_ && SelChange) SelChange();
    });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) {
        if (DblClick) DblClick();
    });
}

// The new item has no owner yet; AddItem hands it to the tree, which then deletes it.
QTreeWidgetItem* ListControl::MakeItem(const std::string& text, int32_t itemData) const {
    auto* item = new QTreeWidgetItem;
    QStringList cells = ToQ(text).split(QLatin1Char('\t'));
    for (int c = 0; c < cells.size(); ++c) item->setText(c, cells[c]);
    item->setData(0, Qt::UserRole, itemData);
    return item;
}

void ListControl::Clear() {
    // Removing rows can change both the current item and the marks, and neither callback should
    // run on a half-emptied list.
    quiet_ = true;
    clear();
    quiet_ = false;
}

void ListControl::AddItem(const std::string& text, int32_t itemData) {
    quiet_ = true;
    addTopLevelItem(MakeItem(text, itemData));
    quiet_ = false;
}

std::string ListControl::List(int32_t index) const {
    const QTreeWidgetItem* item = index >= 0 && index < ListCount() ? topLevelItem(index) : nullptr;
    if (!item) return {};
    // Blank cells at the end are dropped: in a three-column list a row holding only "a" returns
    // "a" without tabs. A blank between two filled cells keeps its tab, and the first cell always
    // stays.
    QStringList cells;
    for (int c = 0; c < columnCount(); ++c) cells << item->text(c);
    while (cells.size() > 1 && cells.back().isEmpty()) cells.removeLast();
    return FromQ(cells.join(QLatin1Char('\t')));
}

// KEEP-UNUSED: tests change a list row with it.
void ListControl::SetList(int32_t index, const std::string& text) {
    QTreeWidgetItem* item = index >= 0 && index < ListCount() ? topLevelItem(index) : nullptr;
    if (!item) return;
    QStringList cells = ToQ(text).split(QLatin1Char('\t'));
    // Columns without a new cell are emptied so that no old text remains, and cells beyond the
    // last column are ignored. The row's number is untouched.
    for (int c = 0; c < columnCount(); ++c) item->setText(c, c < cells.size() ? cells[c] : QString());
}

int32_t ListControl::ItemData(int32_t index) const {
    const QTreeWidgetItem* item = index >= 0 && index < ListCount() ? topLevelItem(index) : nullptr;
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

int32_t ListControl::ListIndex() const {
    QTreeWidgetItem* item = currentItem();
    return item ? indexOfTopLevelItem(item) : -1;
}

void ListControl::SetListIndex(int32_t index) {
    // A position outside the list leaves no current item, which ListIndex() reports as -1.
    if (index < 0 || index >= ListCount()) {
        setCurrentItem(nullptr);
        return;
    }
    QTreeWidgetItem* item = topLevelItem(index);
    // In the marking modes the current item moves without changing any mark.
    if (multiSelect_ == kSelectSingle)
        setCurrentItem(item);
    else
        setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    scrollToItem(item);
}

std::string ListControl::Text() const {
    return List(ListIndex());
}

// Removing the marks raises no SelChange. The current item stays, so ListIndex() gives the same
// row afterwards.
void ListControl::SetMultiSelect(int32_t mode) {
    multiSelect_ = mode;
    quiet_ = true;
    clearSelection();  // a new mode starts without marks
    quiet_ = false;
    setSelectionMode(mode == kSelectSimple     ? QAbstractItemView::MultiSelection
                     : mode == kSelectExtended ? QAbstractItemView::ExtendedSelection
                                               : QAbstractItemView::SingleSelection);
}

bool ListControl::Selected(int32_t index) const {
    const QTreeWidgetItem* item = index >= 0 && index < ListCount() ? topLevelItem(index) : nullptr;
    return item && item->isSelected();
}

// In single selection, marking a row also makes it current and so can raise Click. Unmarking
// changes only the mark and leaves the current item where it is.
void ListControl::SetSelected(int32_t index, bool marked) {
    if (QTreeWidgetItem* item = index >= 0 && index < ListCount() ? topLevelItem(index) : nullptr) {
        if (multiSelect_ == kSelectSingle && marked)
            setCurrentItem(item);
        else
            item->setSelected(marked);
    }
}

int32_t ListControl::SelCount() const {
    return int32_t(selectedItems().size());
}

int32_t ListControl::FindExact(const std::string& text, int32_t start, bool matchCase) const {
    // The default start of -1 begins at row 0. Passing the last match finds the next one: after a
    // hit at 4 the search goes on from 5, and it does not wrap round.
    for (int32_t i = std::max(start + 1, 0); i < ListCount(); ++i)
        if (ItemTextMatches(List(i), text, false, matchCase)) return i;
    return -1;
}

int32_t ListControl::FindPrefix(const std::string& text, int32_t start, bool matchCase) const {
    // The columns are compared as one joined text, so a prefix can run past a tab into the next
    // column. An empty text matches the first row looked at.
    for (int32_t i = std::max(start + 1, 0); i < ListCount(); ++i)
        if (ItemTextMatches(List(i), text, true, matchCase)) return i;
    return -1;
}

// KEEP-UNUSED: tests set up a list's columns with it.
void ListControl::SetColumns(int32_t count) {
    setColumnCount(std::max(count, 1));
}

void ListControl::keyPressEvent(QKeyEvent* event) {
    // Skipping the base call keeps a swallowed key from moving the current item.
    if (RunKeyHandlers(event, KeyDown, KeyPress)) return;
    QTreeWidget::keyPressEvent(event);
}

void ListControl::mousePressEvent(QMouseEvent* event) {
    // The callback runs before Qt handles the press, so ListIndex() still gives the old row. The
    // coordinates are relative to the viewport.
    if (MouseDown) {
        MouseDown(MouseButtonOf(event->button()), ShiftMaskOf(event->modifiers()), event->position().x(),
                  event->position().y());
    }
    // A right click opens the caller's popup menu; it does not change the marks.
    if (event->button() == Qt::RightButton && multiSelect_ != kSelectSingle) return;
    QTreeWidget::mousePressEvent(event);
}

}  // namespace pelmo
