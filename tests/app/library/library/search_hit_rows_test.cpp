// The search page's rows: a next page adds rows under the ones shown, another search replaces them, an
// unrelated change announces nothing, and an excerpt's content is escaped with only its matches marked.
#include "app/controllers/search/search_hit_rows.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace sorel;
using sorel::app::SearchHitRows;

namespace {

SearchHit hit(int paragraph, const QString& snippet = QStringLiteral("la [foi]"))
{
    return SearchHit{QStringLiteral("fr:47-0412"), QStringLiteral("sermons"), QStringLiteral("A la foi"),
                     QStringLiteral("47-0412"), paragraph, paragraph * 10, snippet};
}

QList<SearchHit> hits(int from, int to)
{
    QList<SearchHit> out;
    for (int paragraph = from; paragraph <= to; ++paragraph)
        out << hit(paragraph);
    return out;
}

QVariant cell(const SearchHitRows& rows, int row, SearchHitRows::Role role)
{
    return rows.data(rows.index(row), role);
}

} // namespace

TEST(SearchHitRows, ANextPageAddsRowsUnderTheShownOnesAndAnotherSearchReplacesThem)
{
    SearchHitRows rows([](const QString& category) { return QStringLiteral("Sermon › ") + category; });
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);

    const QList<SearchHit> first = hits(1, 200);
    rows.setHits(first);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(rows.rowCount(), 200);

    // The state published again with the same hits (the history read after the search): nothing is announced.
    rows.setHits(first);
    rows.setHits(hits(1, 200));
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(inserted.count(), 0);

    rows.setHits(hits(1, 260));
    EXPECT_EQ(reset.count(), 1);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.front().at(1).toInt(), 200);
    EXPECT_EQ(inserted.front().at(2).toInt(), 259);
    EXPECT_EQ(cell(rows, 259, SearchHitRows::ParagraphRole).toInt(), 260);
    EXPECT_EQ(cell(rows, 0, SearchHitRows::PathRole).toString(), QStringLiteral("Sermon › sermons"));

    // Another search whose first rows differ, a shorter one, none: each replaces every row.
    QList<SearchHit> other = hits(1, 300);
    other[0] = hit(999);
    for (const QList<SearchHit>& next : {other, hits(1, 3), QList<SearchHit>()}) {
        const int before = int(reset.count());
        rows.setHits(next);
        EXPECT_EQ(reset.count(), before + 1);
        EXPECT_EQ(rows.rowCount(), next.size());
    }
    EXPECT_EQ(inserted.count(), 1);
}

TEST(SearchHitRows, AnExcerptIsEscapedAndOnlyItsMatchesAreMarked)
{
    SearchHitRows rows({});
    rows.setHighlight(QColor(QStringLiteral("#112233")));
    rows.setHits({hit(4, QStringLiteral("…<img src=x> & [grâce] puis [<b>]")), hit(5, QStringLiteral("sans rien"))});
    EXPECT_EQ(cell(rows, 0, SearchHitRows::SnippetRole).toString(),
              QStringLiteral("…&lt;img src=x&gt; &amp; <span style=\"font-weight:700; background-color:#112233\">grâce</span> "
                             "puis <span style=\"font-weight:700; background-color:#112233\">&lt;b&gt;</span>"));
    EXPECT_EQ(cell(rows, 1, SearchHitRows::SnippetRole).toString(), QStringLiteral("sans rien"));
    EXPECT_EQ(cell(rows, 0, SearchHitRows::PathRole).toString(), QStringLiteral("sermons"));
    EXPECT_EQ(cell(rows, 0, SearchHitRows::TitleRole).toString(), QStringLiteral("A la foi"));

    // A new theme colour restyles the excerpts of the rows shown, and nothing else.
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    rows.setHighlight(QColor(QStringLiteral("#445566")));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.front().at(2).value<QList<int>>(), QList<int>{SearchHitRows::SnippetRole});
    EXPECT_TRUE(cell(rows, 0, SearchHitRows::SnippetRole).toString().contains(QStringLiteral("#445566")));
}
