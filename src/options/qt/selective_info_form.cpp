#include "options/qt/selective_info_form.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "map/map_state.h"
#include "map/qt/map_form.h"
#include "mapedit/map_interaction.h"
#include "mapedit/qt/map_edit_qt.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "model/qt/window_utils.h"
#include "options/selective_info.h"
#include "platform/qt/modal_script.h"
#include "platform/qt/qtext.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/qt/mdi_main.h"
#include "shell/shell_state.h"

namespace pelmo {

namespace {

QString S(int32_t id) {
    return ToQ(Str(id));
}

void SetFlag(VArray<int32_t>& flags, int32_t index, int32_t count, int32_t word) {
    if (index < 1 || index > count) return;
    if (flags.Empty()) flags.ReDim(1, count);
    if (flags.UBound() < count) flags.ReDimPreserve(count);
    flags(index) = word;
}

void Redraw() {
    SetStatusText(Str(1440), 0);
    if (Shell().drawMap) Shell().drawMap();
}

// After the dialog: the popup's element, the selection set, or picking by mouse.
void ApplyInfo(bool nodes) {
    if (DialogCancelled) {
        InfoFromPopup = false;
        return;
    }
    if (InfoFromPopup) {
        // OK has already replaced the element's flag word.
        InfoFromPopup = false;
        return Redraw();
    }
    const int32_t mode = nodes ? NodeInfoSelectMode : LinkInfoSelectMode;
    if (mode == 2) {
        const auto& set = nodes ? SelectedNodes : SelectedLinks;
        for (int32_t i = 1; i <= set.Count(); ++i) {
            const std::string& name = set.Key(i);
            if (nodes)
                SetFlag(NodeInfoFlags, FindNodeIndex(name), NodeCount, NodeInfoMask);
            else
                SetFlag(LinkInfoFlags, FindLinkIndex(name), LinkCount, LinkInfoMask);
        }
        FullRedrawNeeded = true;
        return Redraw();
    }
    MapForm* map = TheMapForm();
    if (!map) return;
    SetStatusText(Str(nodes ? 1271 : 1307), 1);
    (nodes ? MapModes().NodeInfoPick : MapModes().LinkInfoPick) = 1;
    if (map->Map) map->Map->setCursor(Qt::UpArrowCursor);
}

// A click while picking by mouse: the nearest element takes the bit set.
void PickInfo(bool nodes, const ClickArgs& a) {
    MapEditController* edit = TheMapEdit();
    if (!edit) return;
    if (nodes) {
        const int32_t node = edit->FindNearestNode(a.x, a.y, true);
        if (node < 1) return;
        CurrentNodeIndex = node;
        SetFlag(NodeInfoFlags, node, NodeCount, NodeInfoMask);
    } else {
        const int32_t link = edit->FindNearestLink(a.x, a.y, 0, true);
        if (link < 1) return;
        CurrentLinkIndex = link;
        SetFlag(LinkInfoFlags, link, LinkCount, LinkInfoMask);
    }
    FullRedrawNeeded = true;
    if (Shell().drawMap) Shell().drawMap();
}

}  // namespace

MapOptionsInfo::MapOptionsInfo(bool nodes, QWidget* parent) : QDialog(parent), nodes_(nodes) {
    setObjectName(nodes ? "MapOptions3" : "MapOptions4");
    setWindowTitle(S(nodes ? 330 : 341));
    const InfoDialogState state = nodes ? NodeInfoDialogState() : LinkInfoDialogState();
    auto* layout = new QVBoxLayout(this);
    auto* frame2 = new QGroupBox(S(nodes ? 283 : 284), this);
    frame2->setObjectName("Frame2");
    auto* grid = new QGridLayout(frame2);
    for (const InfoBox& b : nodes ? NodeInfoBoxes() : LinkInfoBoxes()) {
        const InfoBoxState& s = state.boxes.at(b.index);
        auto* box = new QCheckBox(S(s.captionId), frame2);
        box->setObjectName(QString("Check1_%1").arg(b.index));
        box->setChecked(s.ticked);
        box->setEnabled(s.enabled);
        box->setVisible(s.visible);
        grid->addWidget(box, b.row - 1, b.right ? 1 : 0);
        // A value no longer wanted is erased by a full redraw.
        connect(box, &QCheckBox::toggled, this, [](bool on) {
            if (!on) FullRedrawNeeded = true;
        });
        Check1[b.index] = box;
    }
    layout->addWidget(frame2);
    Frame1 = new QGroupBox(S(256), this);
    Frame1->setObjectName("Frame1");
    auto* options = new QVBoxLayout(Frame1);
    Option1[0] = new QRadioButton(S(254), Frame1);
    Option1[0]->setObjectName("Option1_0");
    Option1[1] = new QRadioButton(S(253), Frame1);
    Option1[1]->setObjectName("Option1_1");
    options->addWidget(Option1[0]);
    options->addWidget(Option1[1]);
    (state.listChosen ? Option1[1] : Option1[0])->setChecked(true);
    // With nothing selected there is no list to take the elements from.
    Option1[1]->setEnabled(state.listChosen);
    Frame1->setVisible(state.selectionFrameVisible);
    layout->addWidget(Frame1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(S(10), QDialogButtonBox::AcceptRole);
    ok->setObjectName("OK");
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(S(3), QDialogButtonBox::RejectRole);
    cancel->setObjectName("Cancel");
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { OK_Click(); });
    connect(cancel, &QPushButton::clicked, this, [this] {
        DialogCancelled = true;
        reject();
    });
}

void MapOptionsInfo::OK_Click() {
    std::map<int32_t, bool> ticked;
    for (const auto& [index, box] : Check1) ticked[index] = box->isChecked();
    const bool mouse = Option1[0]->isChecked();
    if (nodes_)
        NodeInfoOk(ticked, mouse);
    else
        LinkInfoOk(ticked, mouse);
    accept();
}

void SelectNodeInfo() {
    DialogCancelled = true;
    {
        MapOptionsInfo form(true, MainWindow());
        if (ExecModal(&form) != QDialog::Accepted) DialogCancelled = true;
    }
    ApplyInfo(true);
}

void SelectLinkInfo() {
    DialogCancelled = true;
    {
        MapOptionsInfo form(false, MainWindow());
        if (ExecModal(&form) != QDialog::Accepted) DialogCancelled = true;
    }
    ApplyInfo(false);
}

void InstallSelectiveInfo() {
    auto& c = Shell().commands;
    if (!c.count("mnuInfoNode")) c["mnuInfoNode"] = [] { SelectNodeInfo(); };
    if (!c.count("mnuInfoLink")) c["mnuInfoLink"] = [] { SelectLinkInfo(); };
    auto& h = MapEditHooksOf().handlers;
    if (!h.count("MapClickNodeInfo")) h["MapClickNodeInfo"] = [](const ClickArgs& a) { PickInfo(true, a); };
    if (!h.count("MapClickLinkInfo")) h["MapClickLinkInfo"] = [](const ClickArgs& a) { PickInfo(false, a); };
    // The right click that ends the picking: back to rest.
    for (const char* name : {"CloseMapOptions3", "CloseMapOptions4"})
        if (!h.count(name))
            h[name] = [](const ClickArgs&) {
                if (MapForm* map = TheMapForm(); map && map->Map) map->Map->unsetCursor();
                SetStatusText(Str(1440), 0);
            };
}

}  // namespace pelmo
