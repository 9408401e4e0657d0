#pragma once
// Info > Annotation Nodes / Pipes: the dialog that chooses which values the map writes beside
// particular nodes or pipes, and how those elements are chosen (the popup's element, the
// selection set, or clicks on the map until a right click).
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

// The map's node or pipe annotation command: the dialog, then the bit set applied.
void SelectNodeInfo();
void SelectLinkInfo();
// Registers the commands and the map's click handlers of the picking by mouse.
void InstallSelectiveInfo();

}  // namespace pelmo
