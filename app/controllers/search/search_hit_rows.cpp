/*
 * Feeds search hits to a Qt view through the list-model interface and works out the smallest
 * change to announce for each new list. `setHits` compares the incoming list with the one held and
 * then stays silent, inserts rows at the end or resets. Paths and marked excerpts are computed in
 * `data` and not stored, so when their inputs change `rowsChanged` only has to tell the view to
 * ask again.
 */
#include "app/controllers/search/search_hit_rows.h"

#include "core/controllers/bibles/bible_page.h"

#include <algorithm>

namespace sorel::app {

SearchHitRows::SearchHitRows(PathOf pathOf, QObject* parent)
    : QAbstractListModel(parent)
    , pathOf_(std::move(pathOf))
{
}

int SearchHitRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(hits_.size());
}

QVariant SearchHitRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= hits_.size())
        return {};
    const SearchHit& hit = hits_.at(index.row());
    switch (role) {
    case TitleRole:
        return hit.title;
    case ParagraphRole:
        return hit.paragraph;
    case DateCodeRole:
        return hit.dateCode;
    case PathRole:
        return pathOf_ ? pathOf_(hit.category) : hit.category;
    case SnippetRole:
        return markedSnippet(hit.snippet, highlight_);
    default:
        return {};
    }
}

QHash<int, QByteArray> SearchHitRows::roleNames() const
{
    return {{TitleRole, "title"}, {ParagraphRole, "paragraph"}, {DateCodeRole, "dateCode"}, {PathRole, "path"},
            {SnippetRole, "snippet"}};
}

void SearchHitRows::setHits(const QList<SearchHit>& hits)
{
    // The lists share one buffer when neither was written to since the copy, so equal pointer and
    // size prove equal content without comparing hits.
    if (hits.constData() == hits_.constData() && hits.size() == hits_.size())
        return;
    const bool extends = !hits_.isEmpty() && hits.size() > hits_.size()
                         && std::equal(hits_.cbegin(), hits_.cend(), hits.cbegin());
    if (extends) {
        // Qt takes the first and last new row, both inclusive: going from 20 hits to 50 announces
        // rows 20 to 49.
        beginInsertRows({}, int(hits_.size()), int(hits.size()) - 1);
        hits_ = hits;
        endInsertRows();
        return;
    }
    if (hits == hits_) {
        // Equal content in another buffer: taking it over lets the next call stop at the pointer
        // test.
        hits_ = hits;
        return;
    }
    beginResetModel();
    hits_ = hits;
    endResetModel();
}

void SearchHitRows::setHighlight(const QColor& colour)
{
    if (colour == highlight_)
        return;
    highlight_ = colour;
    rowsChanged(SnippetRole);
}

void SearchHitRows::pathsChanged()
{
    rowsChanged(PathRole);
}

void SearchHitRows::rowsChanged(int role)
{
    if (!hits_.isEmpty())
        emit dataChanged(index(0), index(int(hits_.size()) - 1), {role});
}

QString SearchHitRows::markedSnippet(const QString& snippet, const QColor& background)
{
    const QString colour = background.name(QColor::HexRgb);
    QString marked;
    // The two-argument `arg` fills both places in one pass, so a "%1" inside the excerpt itself
    // stays as text.
    for (const BibleSnippetPart& part : bibleSnippetParts(snippet))
        marked += part.match ? QStringLiteral("<span style=\"font-weight:700; background-color:%1\">%2</span>")
                                   .arg(colour, part.text.toHtmlEscaped())
                             : part.text.toHtmlEscaped();
    return marked;
}

} // namespace sorel::app
