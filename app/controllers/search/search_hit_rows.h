// The hits of the search page as its ListView reads them. A new list that only extends the one shown (the next
// page) inserts its new rows, so the rows already built stay; any other list replaces them all. A row's excerpt
// is marked up when the view asks for it, so only the rows in sight pay for it.
//
// Excerpts reach the view as rich text: every piece of the content is escaped, only the matches' own markup is
// added.
#pragma once

#include "core/services/reader/content_repository.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>

#include <functional>

namespace sorel::app {

class SearchHitRows : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TitleRole = Qt::UserRole + 1, ParagraphRole, DateCodeRole, PathRole, SnippetRole };
    // The category's path as the rows show it.
    using PathOf = std::function<QString(const QString& category)>;

    explicit SearchHitRows(PathOf pathOf, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setHits(const QList<SearchHit>& hits);
    // The background of the matches in the excerpts.
    void setHighlight(const QColor& colour);
    // The category tree changed: the paths are read again.
    void pathsChanged();

    // The excerpt with each "[match]" as bold on `background`, the rest escaped.
    static QString markedSnippet(const QString& snippet, const QColor& background);

private:
    void rowsChanged(int role);

    PathOf pathOf_;
    QList<SearchHit> hits_;
    QColor highlight_ = QColor(QStringLiteral("#ffe8a3"));
};

} // namespace sorel::app
