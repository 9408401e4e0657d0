#pragma once
// The combo boxes of the windows: a QComboBox with the operations they call. Positions
// count from 0; -1 means none. Unlike a plain QComboBox, adding the first item selects
// nothing, and setting ListIndex by code raises Click as a user's choice does.
#include <QComboBox>
#include <cstdint>
#include <functional>
#include <string>

namespace pelmo {

class ComboControl : public QComboBox {
public:
    // 0 a box to type in with a drop-down list, 2 a drop-down list only.
    enum : int32_t { kDropDownCombo = 0, kDropDownList = 2 };

    explicit ComboControl(QWidget* parent = nullptr, int32_t style = kDropDownList);

    void SetStyle(int32_t style);

    void Clear();
    void AddItem(const std::string& text, int32_t itemData = 0);
    void InsertItem(int32_t index, const std::string& text, int32_t itemData = 0);
    int32_t ListCount() const { return count(); }
    std::string List(int32_t index) const;
    int32_t ItemData(int32_t index) const;

    int32_t ListIndex() const { return currentIndex(); }
    // Raises Click when the position changes; -1 clears the choice (and, for a box to type
    // in, its text).
    void SetListIndex(int32_t index);
    // The shown text. In a drop-down list setting it chooses the item of that text (without
    // regard to case) and returns false when there is none.
    std::string Text() const;
    bool SetText(const std::string& text);

    int32_t FindExact(const std::string& text, bool matchCase = false) const;

    // Events (all optional).
    std::function<void()> Click;   // the chosen item changed
    std::function<void()> Change;  // the text of a box to type in changed
    std::function<void(int16_t& keyAscii)> KeyPress;
    std::function<void(int16_t& keyCode, int16_t shift)> KeyDown;
    std::function<void()> GotFocus;
    std::function<void()> LostFocus;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void HookEditor();
    bool quiet_ = false;
};

}  // namespace pelmo
