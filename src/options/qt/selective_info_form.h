#pragma once
// Info > Annotation Nodes / Pipes: the dialog that chooses which values the map writes beside
// particular nodes or pipes, and how those elements are chosen (the popup's element, the
// selection set, or clicks on the map until a right click, which the map then carries out).
#include <QDialog>
#include <cstdint>
#include <map>

class QCheckBox;
class QGroupBox;
class QRadioButton;

namespace pelmo {

class MapOptionsInfo : public QDialog {
public:
    // nodes: the node dialog ("MapOptions3"), else the pipe dialog ("MapOptions4").
    MapOptionsInfo(bool nodes, QWidget* parent = nullptr);
    std::map<int32_t, QCheckBox*> Check1;           // by box number
    QRadioButton* Option1[2] = {nullptr, nullptr};  // 0 Mouse, 1 List
    QGroupBox* Frame1 = nullptr;                    // selection type

private:
    void OK_Click();
    bool nodes_;
};

// Shows the node or pipe dialog modally: after OK the bit set, the selection mode (and, for
// "List" with nothing selected, the element list's choice) and DialogCancelled False.
void ShowMapOptionsInfo(bool nodes);
// Registers the dialogs under the names the map's annotation commands show them by.
void InstallSelectiveInfo();

}  // namespace pelmo
