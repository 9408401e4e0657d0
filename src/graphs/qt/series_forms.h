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

class SelectionTypeForm : public QDialog {
public:
    explicit SelectionTypeForm(QWidget* parent = nullptr);
    bool ListChosen() const;
    void OK_Click();
    void Cancel_Click();

    QGroupBox* Frame1 = nullptr;
    std::array<QRadioButton*, 2> Option1{};  // 0 Mouse, 1 List
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;

protected:
    void reject() override;
};

class LinkSerieForm : public QDialog {
public:
    explicit LinkSerieForm(QWidget* parent = nullptr);
    bool ListChosen() const;
    // The quantity option chosen, -1 for none.
    int32_t Quantity() const;
    void OK_Click();
    void Cancel_Click();

    QGroupBox* Frame2 = nullptr;
    std::array<QRadioButton*, 3> Option2{};  // flow, velocity or power, gradient
    QGroupBox* Frame1 = nullptr;
    std::array<QRadioButton*, 2> Option1{};
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;

protected:
    void reject() override;
};

class NodeSerieForm : public QDialog {
public:
    explicit NodeSerieForm(QWidget* parent = nullptr);
    bool ListChosen() const;
    int32_t Quantity() const;
    void OK_Click();
    void Cancel_Click();

    QGroupBox* fraParameter = nullptr;
    // Head above ground level, head above sea level, demand entered, calculated
    // consumption, percentage supplied, water quality.
    std::array<QRadioButton*, 6> Option2{};
    QGroupBox* fraSelectionType = nullptr;
    std::array<QRadioButton*, 2> Option1{};
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;

protected:
    void reject() override;
};

}  // namespace pelmo
