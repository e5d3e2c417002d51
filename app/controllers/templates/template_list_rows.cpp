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
    // Where each key is wanted. A current row whose key is not wanted further on goes; a wanted row that is not
    // next comes in before the current one. Runs of either are announced at once.
    QHash<QString, std::size_t> wanted;
    wanted.reserve(qsizetype(rows.size()));
    for (std::size_t i = rows.size(); i-- > 0;)
        wanted.insert(rows[i].key, i);
    std::size_t at = 0;
    std::size_t next = 0;
    const auto goes = [&](std::size_t row) {
        const auto found = wanted.constFind(rows_[row].key);
        return found == wanted.constEnd() || *found < next;
    };
    while (next < rows.size()) {
        std::size_t end = at;
        while (end < rows_.size() && rows_[end].key != rows[next].key && goes(end))
            ++end;
        if (end > at) {
            beginRemoveRows({}, int(at), int(end - 1));
            rows_.erase(rows_.begin() + std::ptrdiff_t(at), rows_.begin() + std::ptrdiff_t(end));
            endRemoveRows();
        }
        if (at < rows_.size() && rows_[at].key == rows[next].key) {
            if (!(rows_[at].row == rows[next].row)) {
                rows_[at].row = std::move(rows[next].row);
                emit dataChanged(index(int(at)), index(int(at)), {RowRole});
            }
            ++at;
            ++next;
            continue;
        }
        // The current row is wanted further on: the rows wanted before it come in here.
        std::size_t last = next + 1;
        while (last < rows.size() && (at >= rows_.size() || rows[last].key != rows_[at].key))
            ++last;
        beginInsertRows({}, int(at), int(at + (last - next) - 1));
        rows_.insert(rows_.begin() + std::ptrdiff_t(at), std::make_move_iterator(rows.begin() + std::ptrdiff_t(next)),
                     std::make_move_iterator(rows.begin() + std::ptrdiff_t(last)));
        endInsertRows();
        at += last - next;
        next = last;
    }
    if (at < rows_.size()) {
        beginRemoveRows({}, int(at), int(rows_.size() - 1));
        rows_.erase(rows_.begin() + std::ptrdiff_t(at), rows_.end());
        endRemoveRows();
    }
}

} // namespace sorel::app
