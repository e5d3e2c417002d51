// The content search on a library of made-up French preaching: for every kind of query the search page meets
// (function words only, common words, phrases, exclusions, prefixes, alternatives, proximity, rare names), the
// pages equal the full bm25 ranking computed the slow way, and the count is every matching paragraph, over the whole
// index and within a category.
#include "tests/core/library/content_library/french_corpus.h"
#include "tests/core/library/content_library/library_fixture.h"
#include "core/models/search/search_query.h"

using namespace sorel;
using namespace sorel::test;
using namespace Qt::StringLiterals;

namespace {

const char* const kQueries[] = {
    "dieu", "de", "la grâce de Dieu", "la parole de Dieu", "de le la et les", "\"la parole\"", "\"de la\"",
    "foi -moisson", "dieu -la -de", "sem*", "pro*", "foi OU espérance", "lampe ~5 huile", "esprit ~3 saint",
    "Melchisédek", "Zorobabel de la", "Josaphat OU Nabuchodonosor", "le sang de Jésus", "la foi et la grâce",
    "nomoturencontre", "dieu OR grâce -paix", "d*", "l*", "\"et il dit\"", "grâce -d*"};

} // namespace

class ContentSearch : public ContentLibrary {
protected:
    static constexpr int kMessages = 12;
    static constexpr int kParagraphs = 250;

    void SetUp() override
    {
        ContentLibrary::SetUp();
        query(uR"(INSERT INTO "Langue" ("Libelle_langue", "Abrev") VALUES ('Français', 'fr'))"_s);
        query(uR"(INSERT INTO "Paquet" ("CodeCategorie", "Abrev", "Version", "DateImport") VALUES ('sermons', 'fr', 1, 0))"_s);
        const qint64 language = count(u"Langue"_s);
        // Messages in turn in two categories: a search within one still weighs words by the whole index.
        const SqlResult categories = query(uR"(SELECT "IDCategorie" FROM "Categorie" ORDER BY "IDCategorie" LIMIT 2)"_s);
        FrenchCorpus corpus;
        std::vector<std::vector<SqlValue>> messages, paragraphs;
        qint64 sentence = 1;
        for (int m = 1; m <= kMessages; ++m) {
            messages.push_back({qint64(m), language, categories.rows.at(m % 2).at(0), u"Message %1"_s.arg(m),
                                u"60-%1"_s.arg(m), u"60-%1"_s.arg(m)});
            for (int p = 1; p <= kParagraphs; ++p) {
                int sentences = 0;
                const QString text = QString::fromUtf8(corpus.paragraph(&sentences));
                paragraphs.push_back({text, qint64(m), qint64(p), sentence});
                sentence += sentences;
            }
        }
        databases_.content()->run([&](SqliteDb& db) {
            db.execScript(u"BEGIN"_s);
            db.execBatch(uR"(INSERT INTO "Contenus" ("IDsermon", "IDLangue", "IDCategorie", "Titre_Sermon", "Identifiant",
  "CodeDate") VALUES (?, ?, ?, ?, ?, ?))"_s, messages);
            db.execBatch(uR"(INSERT INTO "Recherche_Contenu" ("Contenu", "Type", "IDContenu", "Abrev", "NumContenu",
  "PremierePhrase") VALUES (?, 'sermon', ?, 'fr', ?, ?))"_s, paragraphs);
            db.execScript(u"COMMIT"_s);
        }).waitForFinished();
    }

    // The page as the full ranking gives it: every match scored by bm25, ties by index row; within `category`
    // unless it is empty.
    SearchPage slowly(const QString& text, qint64 offset, const QString& category = {}) const
    {
        const QString expression = SearchQuery::parse(text).expression;
        const QString within = uR"( AND (v.categorie = ?2 OR ?2 = ''))"_s;
        SearchPage page;
        page.total = std::get<qint64>(query(uR"(SELECT COUNT(*) FROM "Recherche_Contenu" r
  JOIN "Vue_Contenus" v ON v.type = r."Type" AND v.rid = r."IDContenu" WHERE "Recherche_Contenu" MATCH ?1)"_s + within,
                                            {expression, category})
                                          .rows.at(0).at(0));
        const SqlResult rows = query(uR"(SELECT r."NumContenu", r."PremierePhrase",
  snippet("Recherche_Contenu", 0, '[', ']', '…', 40), v.id, v.titre, v.code_date, v.categorie
FROM "Recherche_Contenu" r JOIN "Vue_Contenus" v ON v.type = r."Type" AND v.rid = r."IDContenu"
WHERE "Recherche_Contenu" MATCH ?1)"_s + within + uR"( ORDER BY bm25("Recherche_Contenu"), r.rowid LIMIT 200 OFFSET ?3)"_s,
                                     {expression, category, offset});
        for (const auto& row : rows.rows)
            page.hits.append(SearchHit{std::get<QString>(row[3]), std::get<QString>(row[6]), std::get<QString>(row[4]),
                                       std::get<QString>(row[5]), int(std::get<qint64>(row[0])), std::get<qint64>(row[1]),
                                       std::get<QString>(row[2])});
        return page;
    }
};

TEST_F(ContentSearch, everyPageEqualsTheFullRankingAndTheCountIsEveryMatch)
{
    int ranked = 0;
    for (const char* text : kQueries) {
        const QString query = QString::fromUtf8(text);
        const SearchPage expected = slowly(query, 0);
        const SearchPage page = await(repository().search(u"fr"_s, query));
        EXPECT_EQ(page.total, expected.total) << text;
        ASSERT_EQ(page.hits.size(), expected.hits.size()) << text;
        for (qsizetype i = 0; i < page.hits.size(); ++i)
            ASSERT_EQ(page.hits[i], expected.hits[i]) << text << " #" << i;
        if (expected.total > 400) {
            ++ranked;
            EXPECT_EQ(await(repository().search(u"fr"_s, query, std::nullopt, 200)), slowly(query, 200)) << text;
        }
    }
    // Most of the table matches well beyond a page, where rows are passed over unscored.
    EXPECT_GE(ranked, 8);
}

TEST_F(ContentSearch, aPageWithinACategoryEqualsTheFullRankingOfThatCategory)
{
    const QString category = std::get<QString>(query(uR"(SELECT "Code" FROM "Categorie" ORDER BY "IDCategorie" LIMIT 1)"_s).rows.at(0).at(0));
    for (const char* text : {"de", "la grâce de Dieu", "\"de la\"", "d*", "pro*", "Melchisédek"}) {
        const QString query = QString::fromUtf8(text);
        for (const qint64 offset : {0, 200}) {
            const SearchPage expected = slowly(query, offset, category);
            EXPECT_EQ(await(repository().search(u"fr"_s, query, QStringList{category}, offset)), expected) << text;
            EXPECT_LT(expected.total, slowly(query, 0).total) << text;
        }
    }
}

TEST_F(ContentSearch, aChangedIndexWeighsItsWordsAnew)
{
    // The words' weights of a search are kept for the next ones; paragraphs added since must change them.
    const QString text = u"grâce OU paix"_s;
    ASSERT_EQ(await(repository().search(u"fr"_s, text)), slowly(text, 0));
    std::vector<std::vector<SqlValue>> added;
    for (int p = 1; p <= 600; ++p)
        added.push_back({u"La paix, la paix."_s, qint64(1), qint64(1000 + p), qint64(1)});
    databases_.content()->run([&](SqliteDb& db) {
        db.execBatch(uR"(INSERT INTO "Recherche_Contenu" ("Contenu", "Type", "IDContenu", "Abrev", "NumContenu",
  "PremierePhrase") VALUES (?, 'sermon', ?, 'fr', ?, ?))"_s, added);
    }).waitForFinished();
    EXPECT_EQ(await(repository().search(u"fr"_s, text)), slowly(text, 0));
}

TEST_F(ContentSearch, aPageBeyondTheLastHitIsEmptyAndKeepsTheCount)
{
    const SearchPage all = slowly(u"Melchisédek"_s, 0);
    ASSERT_GT(all.total, 0);
    ASSERT_LT(all.total, 200);
    const SearchPage beyond = await(repository().search(u"fr"_s, u"Melchisédek"_s, std::nullopt, 200));
    EXPECT_TRUE(beyond.hits.isEmpty());
    EXPECT_EQ(beyond.total, all.total);
}
