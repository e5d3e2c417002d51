// The elements of the template editor's canvas as QML draws them: one row per element, keyed by its id and in the
// template's order (back to front), refilled in place, so that an edit of one element refreshes its row alone and
// a move changes only the row's box, never its view.
#pragma once

#include <QAbstractListModel>
#include <QRectF>
#include <QVariantMap>

#include <vector>

namespace sorel::app {

class CanvasElementModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, ViewRole, BoxRole, ViewTopRole, ViewHeightRole, HiddenRole };

    struct Row {
        QString id;
        // The element view's description (see elementViewDescription), without its place.
        QVariantMap view;
        // The box catching the pointer, on the stage in screen pixels, and where the view lies inside it.
        QRectF box;
        double viewTop = 0;
        double viewHeight = 0;
        bool hidden = false;
        bool operator==(const Row&) const = default;
    };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The rows that kept their id before and after the ones that changed stay as they are; only their changed
    // roles are announced.
    void setRows(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return rows_; }

private:
    void update(int row, Row value);

    std::vector<Row> rows_;
};

} // namespace sorel::app
