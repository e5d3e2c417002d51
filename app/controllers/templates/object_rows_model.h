// The rows of the editor's objects list, front-most element first: kind glyph, label, binding mark, hidden and
// locked flags and whether the row is selected. The page hands it the rows with the key they were made from; an
// equal key changes nothing, so a move or a recolour on the canvas never touches the list, and the same elements
// in the same order only refresh the rows that changed, keeping their delegates.
#pragma once

#include <QAbstractListModel>
#include <QString>

#include <vector>

namespace sorel::app {

class ObjectRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, LabelRole, GlyphRole, HiddenRole, LockedRole, SelectedRole, BindingRole,
                BindingNameRole };

    struct Row {
        QString id;
        QString label;
        QString glyph;
        bool hidden = false;
        bool locked = false;
        bool selected = false;
        // "linked", "audio" or empty: the mark after the label.
        QString binding;
        // The logical name of a linked text.
        QString bindingName;
        bool operator==(const Row&) const = default;
    };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // False when the key is the kept one and nothing was done.
    bool setRows(const QString& key, std::vector<Row> rows);
    const std::vector<Row>& rows() const { return rows_; }

private:
    QString key_;
    std::vector<Row> rows_;
};

} // namespace sorel::app
