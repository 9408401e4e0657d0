/*
 * Lists the names of tanks, links or nodes for a view without copying them. Show only sets a first
 * element and a count; data turns a row into an element through ElementOf and reads its name at
 * that moment. The count is a snapshot, so Show has to be called again once the network has
 * changed.
 */
#include "editors/qt/element_name_list.h"

#include <QComboBox>
#include <QListView>
#include <algorithm>

#include "model/conversions.h"
#include "model/model_state.h"
#include "platform/qt/qtext.h"

namespace pelmo {

void ElementNameList::Show(Kind kind) {
    beginResetModel();
    kind_ = kind;
    switch (kind) {
        case Kind::kTanks:
            // Tanks follow the junctions in the node numbering: with 90 junctions and 3 tanks,
            // rows 0 to 2 are nodes 91 to 93.
            first_ = JunctionCount + 1;
            count_ = TankCount;
            break;
        case Kind::kLinks:
            first_ = 1;
            count_ = LinkCount;
            break;
        case Kind::kNodes:
            first_ = 1;
            count_ = NodeCount;
            break;
        case Kind::kNone:
            first_ = 1;
            count_ = 0;
            break;
    }
    count_ = std::max(0, count_);
    endResetModel();
}

int ElementNameList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(count_);
}

int32_t ElementNameList::ElementOf(int row) const {
    if (row < 0 || row >= count_) return 0;
    const int32_t e = first_ + row;
    const bool link = kind_ == Kind::kLinks;
    // The network may have shrunk since Show; the live count decides, so a stale row gives 0 and
    // data shows nothing.
    if (e > (link ? LinkCount : NodeCount)) return 0;
    return (link ? LinkNames.InRange(e) : NodeNames.InRange(e)) ? e : 0;
}

QVariant ElementNameList::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const int32_t e = ElementOf(index.row());
    if (e == 0) return {};
    return ToQ(CleanString(kind_ == Kind::kLinks ? LinkNames(e) : NodeNames(e), false));
}

ElementNameList* UseElementNameList(QComboBox& box) {
    auto* list = new ElementNameList(&box);
    box.setModel(list);
    // A width measured over every name would read them all.
    box.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box.setMinimumContentsLength(16);
    if (auto* view = qobject_cast<QListView*>(box.view())) view->setUniformItemSizes(true);
    return list;
}

}  // namespace pelmo
