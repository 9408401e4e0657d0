#pragma once
// frmFind: finding a node or link by its name (Ctrl+F on the map). While a name is typed, a
// list under the box offers the node and link names that begin with it, when there are 1 to
// 11 of them; with more it says how many, so that the user types on, and it says when none
// begins so. OK empties both selection sets, puts the named element into the node or the
// link set and marks it on the map; a name no element has is refused with a message and the
// dialog stays, with what was typed. Cancel (or Escape) changes nothing.
#include <QDialog>

#include "mapedit/find_names.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace pelmo {

class frmFind : public QDialog {
public:
    explicit frmFind(QWidget* parent = nullptr);

    QLineEdit* txtFind = nullptr;
    QListWidget* fplFind = nullptr;
    QLabel* lblMatches = nullptr;  // how many names match, when they are not listed
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    void cmdOK_Click();
    void cmdCancel_Click();
    // The names the typed text offers (for tests and the list).
    const FindNames& NameTable() const { return names_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildNameList();
    void FilterMatchList();
    void PositionMatchList();
    void txtFind_Change();
    void TakeListItem(QListWidgetItem* item);

    FindNames names_;
};

// Shows the find dialog modally on the map window (the map's Ctrl+F). An element found
// outside the shown part of the map is brought into view first, at the same scale.
void ShowFindDialog();

}  // namespace pelmo
