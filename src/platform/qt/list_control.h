#pragma once
// The list control of the element lists and choice dialogs: a QTreeWidget shown as a plain
// list (one or more columns) with the operations those windows call. Positions count from 0;
// -1 means none. The current item (ListIndex) and the marked items (Selected) are separate in
// the multiple-selection modes, as the selection dialogs need; in single selection the current
// item is the marked one.
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <string>

namespace pelmo {

class ListControl : public QTreeWidget {
public:
    // 0 one item at a time, 1 each click toggles an item's mark, 2 Shift and Ctrl extend.
    enum : int32_t { kSelectSingle = 0, kSelectSimple = 1, kSelectExtended = 2 };

    explicit ListControl(QWidget* parent = nullptr);

    void Clear();
    // Text of several columns is separated by tabs.
    void AddItem(const std::string& text, int32_t itemData = 0);
    int32_t ListCount() const { return topLevelItemCount(); }
    // The item's text (its columns joined by tabs); "" outside the list.
    std::string List(int32_t index) const;
    void SetList(int32_t index, const std::string& text);
    int32_t ItemData(int32_t index) const;

    // The current item; setting it shows the item and raises Click when it changes.
    int32_t ListIndex() const;
    void SetListIndex(int32_t index);
    // The text of the current item ("" when there is none).
    std::string Text() const;

    // Changing the mode removes every mark.
    void SetMultiSelect(int32_t mode);
    int32_t MultiSelect() const { return multiSelect_; }
    bool Selected(int32_t index) const;
    void SetSelected(int32_t index, bool marked);
    int32_t SelCount() const;

    // The first item from start + 1 on whose text equals (FindExact) or begins with
    // (FindPrefix) the text, compared without regard to case by default; -1 when none.
    int32_t FindExact(const std::string& text, int32_t start = -1, bool matchCase = false) const;
    int32_t FindPrefix(const std::string& text, int32_t start = -1, bool matchCase = false) const;

    // Columns: their number, headings (shown only when one is set) and widths in characters.
    void SetColumns(int32_t count);

    // Events (all optional). KeyDown runs before the key moves the current item.
    std::function<void()> Click;
    std::function<void()> DblClick;
    std::function<void()> SelChange;
    std::function<void(int16_t& keyCode, int16_t shift)> KeyDown;
    std::function<void(int16_t& keyAscii)> KeyPress;
    std::function<void(int16_t button, int16_t shift, double x, double y)> MouseDown;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QTreeWidgetItem* MakeItem(const std::string& text, int32_t itemData) const;
    int32_t multiSelect_ = kSelectSingle;
    bool quiet_ = false;
};

}  // namespace pelmo
