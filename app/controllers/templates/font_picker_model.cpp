#include "app/controllers/templates/font_picker_model.h"

namespace sorel::app {

FontPickerModel::FontPickerModel(QStringList families, QString current, QObject* parent)
    : QAbstractListModel(parent), all_(std::move(families)), shown_(all_), current_(std::move(current))
{
}

int FontPickerModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(shown_.size());
}

QVariant FontPickerModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= shown_.size())
        return {};
    const QString& family = shown_.at(index.row());
    switch (role) {
    case FamilyRole: return family;
    case SelectedRole: return family == current_;
    default: return {};
    }
}

QHash<int, QByteArray> FontPickerModel::roleNames() const
{
    return {{FamilyRole, "family"}, {SelectedRole, "selected"}};
}

void FontPickerModel::setQuery(const QString& query)
{
    if (query == query_)
        return;
    query_ = query;
    const QString q = query.trimmed().toLower();
    QStringList shown;
    if (q.isEmpty())
        shown = all_;
    else
        for (const QString& family : all_)
            if (family.toLower().contains(q))
                shown.append(family);
    if (shown != shown_) {
        beginResetModel();
        shown_ = std::move(shown);
        endResetModel();
    }
    Q_EMIT queryChanged();
}

} // namespace sorel::app
