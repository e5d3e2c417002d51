/*
 * Replaces the list of rows with as few model changes as a comparison from both ends allows.
 * setRows() matches ids from the front and from the back, refreshes the matched rows through
 * update(), and removes and inserts what lies between as one block each. Matched rows are never
 * removed, so the views can keep their delegates.
 */
#include "app/services/rendering/canvas_element_model.h"

#include <algorithm>

namespace sorel::app {

int CanvasElementModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant CanvasElementModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const Row& row = rows_[std::size_t(index.row())];
    switch (role) {
    case IdRole: return row.id;
    case ViewRole: return row.view;
    case BoxRole: return row.box;
    case ViewTopRole: return row.viewTop;
    case ViewHeightRole: return row.viewHeight;
    case HiddenRole: return row.hidden;
    default: return {};
    }
}

QHash<int, QByteArray> CanvasElementModel::roleNames() const
{
    return {{IdRole, "elementId"}, {ViewRole, "view"}, {BoxRole, "box"}, {ViewTopRole, "viewTop"},
            {ViewHeightRole, "viewHeight"}, {HiddenRole, "hidden"}};
}

void CanvasElementModel::update(int row, Row value)
{
    // The caller passes a row with the same id; the id is neither compared nor announced here.
    Row& old = rows_[std::size_t(row)];
    QList<int> roles;
    if (old.view != value.view)
        roles << ViewRole;
    if (old.box != value.box)
        roles << BoxRole;
    if (old.viewTop != value.viewTop)
        roles << ViewTopRole;
    if (old.viewHeight != value.viewHeight)
        roles << ViewHeightRole;
    if (old.hidden != value.hidden)
        roles << HiddenRole;
    if (roles.isEmpty())
        return;
    // Stored before the signal, because views read the new values through data() while handling
    // it.
    old = std::move(value);
    emit dataChanged(index(row), index(row), roles);
}

void CanvasElementModel::setRows(std::vector<Row> rows)
{
    // The ids kept at both ends; what lies between went and came.
    const std::size_t before = rows_.size(), after = rows.size();
    std::size_t head = 0;
    // Old A B C D against new A X D gives head 1 and tail 1, so B and C go and X comes.
    while (head < before && head < after && rows_[head].id == rows[head].id)
        ++head;
    std::size_t tail = 0;
    // Taking head off both limits keeps a row from being matched twice: with old A and new A A,
    // head is 1 and tail stays 0.
    while (tail < before - head && tail < after - head && rows_[before - 1 - tail].id == rows[after - 1 - tail].id)
        ++tail;
    for (std::size_t i = 0; i < head; ++i)
        update(int(i), std::move(rows[i]));
    // Runs before the removal, as it uses the old row numbers. Only matched rows have been moved
    // out of the new list, so its middle is still whole for the insertion.
    for (std::size_t i = 0; i < tail; ++i)
        update(int(before - 1 - i), std::move(rows[after - 1 - i]));
    const int gone = int(before - head - tail), come = int(after - head - tail);
    // Skipped when empty, since the model calls need a last row not below the first. Two elements
    // that swap places fall in the middle and are removed and inserted again.
    if (gone > 0) {
        beginRemoveRows({}, int(head), int(head) + gone - 1);
        rows_.erase(rows_.begin() + std::ptrdiff_t(head), rows_.begin() + std::ptrdiff_t(head) + gone);
        endRemoveRows();
    }
    if (come > 0) {
        beginInsertRows({}, int(head), int(head) + come - 1);
        rows_.insert(rows_.begin() + std::ptrdiff_t(head), std::make_move_iterator(rows.begin() + std::ptrdiff_t(head)),
                     std::make_move_iterator(rows.begin() + std::ptrdiff_t(head) + come));
        endInsertRows();
    }
}

} // namespace sorel::app
