// The rows of the template list as its ListView reads them, one map a row: folder headers, template tiles and
// the line shown when nothing matches. Rows are keyed; a new list is announced as the rows that went, the rows that
// came and the rows that changed, so the delegates of the rows that stay (and their thumbnails) stay too: a search
// keystroke that narrows the list only removes rows.
#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QVariantMap>

#include <vector>

namespace sorel::app {

class TemplateListRows : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { RowRole = Qt::UserRole + 1 };

    struct Row {
        QString key;
        QVariantMap row;
    };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void set(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return rows_; }

private:
    std::vector<Row> rows_;
};

} // namespace sorel::app
