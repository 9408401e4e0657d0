#pragma once
// The names of one kind of element as a list model: the tanks, the links or all nodes, read
// from the model's name arrays row by row as a view or a completer asks for them. A box over
// a city network offers 100,000 names without copying one until it is shown.
#include <QAbstractListModel>
#include <cstdint>

class QComboBox;

namespace pelmo {

class ElementNameList : public QAbstractListModel {
public:
    enum class Kind { kNone, kTanks, kLinks, kNodes };

    explicit ElementNameList(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // The list shows this kind's names as the network holds them now.
    void Show(Kind kind);
    Kind Shown() const { return kind_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    // The element of a row, 0 when the network no longer has it.
    int32_t ElementOf(int row) const;

    Kind kind_ = Kind::kNone;
    int32_t first_ = 1;  // the element of row 0
    int32_t count_ = 0;
};

// Puts the list under the box: its width no longer follows the longest name, and its
// drop-down lays rows out as they come into view.
ElementNameList* UseElementNameList(QComboBox& box);

}  // namespace pelmo
