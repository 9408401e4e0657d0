#pragma once
// The small dialogs shown before a graph is opened from the Graph menu: the quantity and the
// way of choosing the elements of a node or pipe time series, and only the way of choosing
// for a curve or demand graph. "List" opens the selection list at once from OK (when no
// elements are selected already); OK and Cancel close the dialog with DialogCancelled
// False or True, and the caller reads the options afterwards.
#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>

class QBoxLayout;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace pelmo {

// Why the selection list is opened: 4 nodes for a time series, 5 pipes for a time series,
// 6 one pump or hydrant for a curve, 7 one node for a demand graph.
enum : int32_t { kPurposeNodeSeries = 4, kPurposeLinkSeries = 5, kPurposeCurve = 6, kPurposeDemand = 7 };

struct GraphHooks {
    // The selection list for a purpose: fills SelectedNodes (4), SelectedLinks (5, and the
    // one link for 6) or makes the chosen node current (7), and sets DialogCancelled.
    std::function<void(int32_t purpose)> selectionList;
};
GraphHooks& GraphHooksOf();
// The selection list of the hook; without one, the names are asked in an input box.
void ShowSelectionList(int32_t purpose);

// What the three dialogs share: Mouse or List, OK and Cancel.
class SelectionChoiceForm : public QDialog {
public:
    using QDialog::QDialog;
    bool ListChosen() const;
    virtual void OK_Click() = 0;
    void Cancel_Click();

    std::array<QRadioButton*, 2> Option1{};  // 0 Mouse, 1 List
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;

protected:
    // The Mouse / List frame (Mouse chosen) and, below it, OK and Cancel.
    QGroupBox* AddSelectionRows(QBoxLayout* layout, const char* frameName);
    // Cancel, Escape and the close box alike.
    void reject() override;
    // OK of a time series: with List chosen and nothing selected yet, the selection list for
    // the purpose.
    void AcceptSeries(int32_t purpose, bool selectedAlready);
};

class SelectionTypeForm : public SelectionChoiceForm {
public:
    explicit SelectionTypeForm(QWidget* parent = nullptr);
    void OK_Click() override;

    QGroupBox* Frame1 = nullptr;
};

class LinkSerieForm : public SelectionChoiceForm {
public:
    explicit LinkSerieForm(QWidget* parent = nullptr);
    // The quantity option chosen, -1 for none.
    int32_t Quantity() const;
    void OK_Click() override;

    QGroupBox* Frame2 = nullptr;
    std::array<QRadioButton*, 3> Option2{};  // flow, velocity or power, gradient
    QGroupBox* Frame1 = nullptr;
};

class NodeSerieForm : public SelectionChoiceForm {
public:
    explicit NodeSerieForm(QWidget* parent = nullptr);
    int32_t Quantity() const;
    void OK_Click() override;

    QGroupBox* fraParameter = nullptr;
    // Head above ground level, head above sea level, demand entered, calculated
    // consumption, percentage supplied, water quality.
    std::array<QRadioButton*, 6> Option2{};
    QGroupBox* fraSelectionType = nullptr;
};

}  // namespace pelmo
