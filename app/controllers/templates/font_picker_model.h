// The rows of "Choisir une police": the families offered (the installed ones and the reading typeface, the
// current family first when it is not installed), narrowed by a search on the lower-cased name. The model loads
// no font: each row is drawn by FontRowImages (app/services/templates/font_row_images.h), away from the window's
// thread, so a list of 1,500 families neither opens nor scrolls by loading fonts there.
#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>

namespace sorel::app {

class FontPickerModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString current READ current CONSTANT)
    Q_PROPERTY(int count READ rowCount NOTIFY queryChanged)
    Q_PROPERTY(int rowPixelSize READ rowPixelSize CONSTANT)
public:
    // family: the name; selected: the current family.
    enum Role { FamilyRole = Qt::UserRole + 1, SelectedRole };

    FontPickerModel(QStringList families, QString current, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString query() const { return query_; }
    void setQuery(const QString& query);
    QString current() const { return current_; }
    // The row of the current family among those shown, or -1.
    Q_INVOKABLE int currentRow() const { return int(shown_.indexOf(current_)); }
    // The pixel size the rows write the families in.
    static constexpr int rowPixelSize() { return 15; }

Q_SIGNALS:
    void queryChanged();

private:
    QStringList all_;
    QStringList shown_;
    QString current_;
    QString query_;
};

} // namespace sorel::app
