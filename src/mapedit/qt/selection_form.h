#pragma once
// frmSelection: the "List" way of choosing elements. It lists every node, every link, or
// every pump and hydrant (by SelectionPurpose), lets the user mark one or several of them
// (by clicking, by the look-up box and "+/-", or by pasting a list of names into the list or
// the box) and on OK makes the marked elements the node or the link selection set. A name
// typed in the box and not yet marked by hand is taken on OK, or told when no element has it.
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "mapedit/selection_list.h"

class QLineEdit;
class QMenu;
class QAction;
class QPushButton;

namespace pelmo {

class ListControl;

class frmSelection : public QDialog {
public:
    explicit frmSelection(QWidget* parent = nullptr);
    ~frmSelection() override;

    int32_t ListKind = kListNodes;
    QLineEdit* txtLookUpList = nullptr;
    QPushButton* cmdSelect = nullptr;
    ListControl* fplItems = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;
    QMenu* mnuPaste = nullptr;
    QAction* mnuPasteItems = nullptr;

    void OK_Click();
    void Cancel_Click();
    void cmdSelect_Click();
    // Marks the items the clipboard's names stand for; names that stand for no item are
    // told in a message.
    void PasteItems();
    void PasteItems(const std::string& text);
    void LookUpItem(const std::string& text);
    // A paste or drop into the look-up box: several names are marked as the list's Paste
    // marks them (true); one goes into the box as any box's paste does (false).
    bool PasteIntoLookUp(const QString& pasted);
    const std::vector<std::string>& Items() const { return items_; }

protected:
    void reject() override;

private:
    void SetCaptions();
    // OK takes the name typed in the look-up box when no mark was set by hand since: its
    // item is marked, or the name is told as unknown (false, the dialog stays open).
    bool TakeTypedName();
    bool typedPending_ = false;
    std::vector<std::string> items_;
    std::unique_ptr<ItemLookUp> lookUp_;
};

// Shows the list for the purpose modally (SelectionPurpose is set to it). OK leaves the
// chosen elements in SelectedNodes or SelectedLinks (and CurrentNodeIndex or
// CurrentLinkIndex) with DialogCancelled false; Cancel, Escape or closing the window leave
// DialogCancelled true and the sets as they were.
void RunSelectionList(int32_t purpose);

}  // namespace pelmo
