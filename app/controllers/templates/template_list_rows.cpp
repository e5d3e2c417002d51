#include "app/controllers/templates/template_list_rows.h"

#include <algorithm>

namespace sorel::app {

int TemplateListRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant TemplateListRows::data(const QModelIndex& index, int role) const
{
    if (role != RowRole || index.row() < 0 || index.row() >= rowCount())
        return {};
    return rows_[std::size_t(index.row())].row;
}

QHash<int, QByteArray> TemplateListRows::roleNames() const
{
    return {{RowRole, "row"}};
}

void TemplateListRows::set(std::vector<Row> rows)
{
    const bool sameKeys = std::equal(rows.begin(), rows.end(), rows_.begin(), rows_.end(),
                                     [](const Row& a, const Row& b) { return a.key == b.key; });
    if (!sameKeys) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].row == rows_[i].row)
            continue;
        rows_[i].row = std::move(rows[i].row);
        emit dataChanged(index(int(i)), index(int(i)), {RowRole});
    }
}

} // namespace sorel::app
