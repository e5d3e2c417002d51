// The rows of "Choisir une police": the families offered (the installed ones and the reading typeface, the
// current family first when it is not installed), narrowed by a search on the lower-cased name. Whether a family
// can write its own name is asked only for the rows a view shows, once per family: a list of 1,500 families opens
// without loading 1,500 fonts.
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QRawFont>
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
    // family: the name; selected: the current family; ownGlyphs: false when the family lacks the glyphs of its
    // own name (symbol fonts), whose row names it in the interface font beside `sample`, a few of its own glyphs.
    enum Role { FamilyRole = Qt::UserRole + 1, SelectedRole, OwnGlyphsRole, SampleRole };

    FontPickerModel(QStringList families, QString current, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString query() const { return query_; }
    void setQuery(const QString& query);
    QString current() const { return current_; }
    // The row of the current family among those shown, or -1.
    Q_INVOKABLE int currentRow() const { return int(shown_.indexOf(current_)); }
    // The pixel size the rows write the families in. The glyphs are looked up in the family at that size: the
    // font loaded for the look-up is the one the row's text then finds in Qt's font cache, so a row scrolled into
    // view loads its family once.
    static constexpr int rowPixelSize() { return 15; }

Q_SIGNALS:
    void queryChanged();

private:
    QStringList all_;
    QStringList shown_;
    QString current_;
    QString query_;
    struct Look {
        bool ownGlyphs = true;
        QString sample;
    };
    const Look& lookOf(const QString& family) const;
    // The family has a glyph of its own for every character of its name (fallback fonts not counted).
    static bool writesOwnName(const QString& family, const QRawFont& raw);
    // Up to six characters the family draws itself, letters first, then arrows, shapes and symbols.
    static QString sampleOf(const QRawFont& raw);
    mutable QHash<QString, Look> looks_;
};

} // namespace sorel::app
