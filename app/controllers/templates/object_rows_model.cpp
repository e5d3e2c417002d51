/*
 * Serves a kept list of rows to a Qt view and takes in new ones with as little disturbance as it
 * can. setRows() compares first the keys, then the row ids, and from that picks between doing
 * nothing, a full reset and updates in place.
 */
#include "app/controllers/templates/object_rows_model.h"

namespace sorel::app {

int ObjectRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ObjectRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const Row& r = rows_[std::size_t(index.row())];
    switch (role) {
    case IdRole: return r.id;
    case LabelRole: return r.label;
    case GlyphRole: return r.glyph;
    case HiddenRole: return r.hidden;
    case LockedRole: return r.locked;
    case SelectedRole: return r.selected;
    case BindingRole: return r.binding;
    case BindingNameRole: return r.bindingName;
    default: return {};
    }
}

QHash<int, QByteArray> ObjectRowsModel::roleNames() const
{
    return {{IdRole, "elementId"}, {LabelRole, "label"}, {GlyphRole, "glyph"}, {HiddenRole, "hidden"},
            {LockedRole, "locked"}, {SelectedRole, "selected"}, {BindingRole, "binding"},
            {BindingNameRole, "bindingName"}};
}

bool ObjectRowsModel::setRows(const QString& key, std::vector<Row> rows)
{
    if (key == key_)
        return false;
    key_ = key;
    // Ids are compared place by place, so a, b turned into b, a counts as different and resets the
    // model.
    bool sameIds = rows.size() == rows_.size();
    for (std::size_t i = 0; sameIds && i < rows.size(); ++i)
        sameIds = rows[i].id == rows_[i].id;
    if (!sameIds) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return true;
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!(rows[i] == rows_[i])) {
            rows_[i] = std::move(rows[i]);
            // No roles are named, which tells the view to read all of them again.
            emit dataChanged(index(int(i)), index(int(i)));
        }
    return true;
}

} // namespace sorel::app
