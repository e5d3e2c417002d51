// A run of the sheet's rows, [first, first + count): the systems of one page of the page sheet, with the rows'
// changes passed on for those systems alone.
#pragma once

#include <QSortFilterProxyModel>
#include <QtQml/qqmlregistration.h>

namespace sorel::app {

class ScoreSheetRange : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int first READ first WRITE setFirst NOTIFY rangeChanged)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY rangeChanged)
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    int first() const { return first_; }
    void setFirst(int first);
    int count() const { return count_; }
    void setCount(int count);

signals:
    void rangeChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    int first_ = 0;
    int count_ = 0;
};

} // namespace sorel::app
