// Word search on a generated Bible: the query syntax, accents, excerpts, the limit, and the index's life on disk.
#include "bible_fixture.h"

#include "core/services/bibles/bible_repository.h"
#include "core/services/database/sqlite_connection.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using sorel::test::await;

namespace {

// 66 books of 3 chapters of 10 verses; every verse holds "parole", a few hold the words searched for.
QString searchVerseText(int book, int chapter, int verse)
{
    // The number makes each verse's text different: Genèse 1:1 ends in 10101 and Jean 1:1 in
    // 430101. The excerpt tests expect these endings.
    const QString tail = QStringLiteral(" parole %1").arg(book * 10000 + chapter * 100 + verse);
    // Accents, tags and a note marker sit together here, so one verse shows what the index folds
    // and what it leaves out.
    if (book == 1 && chapter == 1 && verse == 1)
        return QStringLiteral("Au commencement, <b>l'Éternel</b> créa les cieux [cf. note-1]") + tail;
    if (book == 19 && chapter == 1 && verse == 1)
        return QStringLiteral("L'eternel est mon berger") + tail;
    // The words stand in the reverse order of "bon berger": the quoted phrase must miss this
    // verse, while the proximity query must find it.
    if (book == 20 && chapter == 2 && verse == 3)
        return QStringLiteral("Le berger bon et la brebis") + tail;
    if (book == 43 && chapter == 1 && verse == 1)
        return QStringLiteral("Je suis le bon berger. Le bon berger donne sa vie pour ses brebis, dit le Seigneur à ses disciples.") + tail;
    // With the tail, "parole" occurs three times here and once in the other verses, which makes
    // this the best match when hits are ranked by relevance.
    if (book == 60 && chapter == 2 && verse == 5)
        return QStringLiteral("Parole, parole") + tail;
    return QStringLiteral("Texte ordinaire") + tail;
}

// Members are built in the order they are declared and destroyed in reverse: `folder` needs `dir`,
// `bibles` needs `folder`, and the repository goes away before the temporary directory is deleted.
// Keep this order.
struct BibleSearchTest : ::testing::Test {
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("bibles"));
    std::unique_ptr<BibleRepository> bibles = std::make_unique<BibleRepository>(folder);

    void SetUp() override
    {
        await(bibles->importBytes(sorel::test::frenchBibleBytes(3, 10, searchVerseText), QStringLiteral("lsg")));
    }
    // Runs a full search, not the suggestion mode, and keeps the hits in the order received, so
    // the expected lists check the order too.
    QStringList references(const QString& text, std::optional<int> testament = std::nullopt)
    {
        QStringList found;
        for (const BibleHit& hit : await(bibles->search(QStringLiteral("lsg"), text, testament)))
            found << hit.reference();
        return found;
    }
    // A new session on the same folder, as after a restart.
    void reopen() { bibles = std::make_unique<BibleRepository>(folder); }
    QString indexFile() const { return folder + QStringLiteral("/.index/lsg.db"); }
};

} // namespace

TEST_F(BibleSearchTest, AppliesTheQuerySyntaxWithAccentsFolded)
{
    // Quotes ask for an exact phrase, a minus excludes a word, a star matches a prefix, OU gives
    // alternatives and ~1 asks for closeness in either order. Words are not reduced to a stem:
    // "creer" does not find "créa". A query with no word to look for, or with only an exclusion,
    // gives no hits and no error.
    const struct {
        const char* text;
        QStringList references;
    } cases[] = {
        {"eternel", {"Genèse 1:1", "Psaumes 1:1"}},
        {"ÉTERNEL", {"Genèse 1:1", "Psaumes 1:1"}},
        {"berger", {"Psaumes 1:1", "Proverbes 2:3", "Jean 1:1"}},
        {"\"bon berger\"", {"Jean 1:1"}},
        {"berger -bon", {"Psaumes 1:1"}},
        {"berg*", {"Psaumes 1:1", "Proverbes 2:3", "Jean 1:1"}},
        {"brebis OU cieux", {"Genèse 1:1", "Proverbes 2:3", "Jean 1:1"}},
        {"berger ~1 bon", {"Proverbes 2:3", "Jean 1:1"}},
        {"creer", {}},
        {"b", {}},     // markup is not indexed
        {"note", {}},  // nor are note markers
        {"cf", {}},
        {"!!", {}},
        {"-berger", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(references(QString::fromUtf8(c.text)), c.references) << c.text;
    EXPECT_EQ(references(QStringLiteral("berger"), 1), QStringList{"Jean 1:1"});
    EXPECT_EQ(references(QStringLiteral("berger"), 0), (QStringList{"Psaumes 1:1", "Proverbes 2:3"}));
    EXPECT_TRUE(references(QStringLiteral("berger"), 2).isEmpty());
}

TEST_F(BibleSearchTest, GivesHighlightedExcerptsAndStopsAtTheLimit)
{
    const QList<BibleHit> hits = await(bibles->search(QStringLiteral("lsg"), QStringLiteral("eternel"), std::nullopt));
    ASSERT_EQ(hits.size(), 2);
    // The hit keeps the verse as stored, with its tags and marker. Only the excerpt below is
    // cleaned, with the matched word in square brackets.
    EXPECT_EQ(hits[0].verse.text, searchVerseText(1, 1, 1));
    EXPECT_EQ(hits[0].bookName, QStringLiteral("Genèse"));
    EXPECT_EQ(hits[0].snippet, QStringLiteral("Au commencement, l'[Éternel] créa les cieux parole 10101"));

    const QList<BibleHit> long_ = await(bibles->search(QStringLiteral("lsg"), QStringLiteral("vie"), std::nullopt));
    ASSERT_EQ(long_.size(), 1);
    EXPECT_EQ(long_[0].snippet, QStringLiteral("Je suis le bon berger. Le bon berger donne sa [vie] pour ses brebis, dit le Seigneur à ses disciples. parole 430101"));
    // The last two arguments are the maximum number of hits and the suggestion mode, whose
    // excerpts are shorter: "vie" stands too far into the verse for its start to fit, hence the
    // leading ellipsis.
    const QList<BibleHit> short_ =
        await(bibles->search(QStringLiteral("lsg"), QStringLiteral("vie"), std::nullopt, 6, true));
    ASSERT_EQ(short_.size(), 1);
    EXPECT_TRUE(short_[0].snippet.startsWith(QStringLiteral("…"))) << short_[0].snippet.toStdString();

    // 1,980 verses match: a full search gives the first 300 in Bible order (shown as "300+").
    const QList<BibleHit> all = await(bibles->search(QStringLiteral("lsg"), QStringLiteral("parole"), std::nullopt));
    ASSERT_EQ(all.size(), 300);
    EXPECT_EQ(all.front().reference(), QStringLiteral("Genèse 1:1"));
    // 300 hits at 30 per book fill exactly ten books, so the last one is the final verse of the
    // tenth.
    EXPECT_EQ(all.back().reference(), QStringLiteral("2 Samuel 3:10")); // 30 verses per book
    // The strict comparison of book, chapter and verse proves the order and also that no verse is
    // returned twice.
    for (qsizetype i = 1; i < all.size(); ++i)
        EXPECT_LT(std::tie(all[i - 1].verse.book, all[i - 1].verse.chapter, all[i - 1].verse.verse),
                  std::tie(all[i].verse.book, all[i].verse.chapter, all[i].verse.verse));
    // The testament must be filtered before the limit is applied: the first 300 matches all lie in
    // the first ten books, so filtering afterwards would leave nothing.
    EXPECT_EQ(await(bibles->search(QStringLiteral("lsg"), QStringLiteral("parole"), 1)).front().reference(),
              QStringLiteral("Matthieu 1:1"));

    // Suggestions take the last word as a prefix and rank by relevance.
    const QList<BibleHit> typed =
        await(bibles->search(QStringLiteral("lsg"), QStringLiteral("commen"), std::nullopt, 6, true));
    ASSERT_EQ(typed.size(), 1);
    EXPECT_EQ(typed[0].reference(), QStringLiteral("Genèse 1:1"));
    // A word found in every verse: its best verse, far past the first thousand in Bible order, comes first.
    const QList<BibleHit> common = await(bibles->search(QStringLiteral("lsg"), QStringLiteral("parol"), std::nullopt, 6, true));
    ASSERT_EQ(common.size(), 6);
    // 1 Pierre 2:5 is the 1,785th verse: 59 books of 30, then 10 and 5. Ranking only an early
    // slice of the matches would miss it.
    EXPECT_EQ(common.front().reference(), QStringLiteral("1 Pierre 2:5"));
}

TEST_F(BibleSearchTest, RebuildsTheIndexWhenTheTextChanges)
{
    // The index is built by the first search, not by the import, so this search has to run before
    // the file can be expected.
    EXPECT_EQ(references(QStringLiteral("berger")).size(), 3);
    ASSERT_TRUE(QFile::exists(indexFile()));
    reopen();
    // The text is replaced on disk without going through an import, so the new session has to
    // notice by itself that the index no longer matches it.
    sorel::test::writeFile(folder + QStringLiteral("/lsg.json"), sorel::test::frenchBibleBytes(3, 10, [](int b, int c, int v) {
        return b == 2 && c == 3 && v == 4 ? QStringLiteral("Une nouveauté") : QStringLiteral("rien");
    }));
    EXPECT_EQ(references(QStringLiteral("nouveaute")), QStringList{"Exode 3:4"});
    EXPECT_TRUE(references(QStringLiteral("berger")).isEmpty());
}

TEST_F(BibleSearchTest, RebuildsACorruptIndexFile)
{
    EXPECT_EQ(references(QStringLiteral("eternel")).size(), 2);
    reopen();
    // These bytes lack the header of an SQLite file. The search must replace the file and still
    // answer, not pass the error on.
    sorel::test::writeFile(indexFile(), QByteArray(4096, 'x'));
    EXPECT_EQ(references(QStringLiteral("eternel")).size(), 2);
    reopen();
    // A database without the index's tables is rebuilt too.
    QFile::remove(indexFile());
    {
        // The inner block waits for the table to be created and then lets go of the connection,
        // before the repository opens the same file.
        auto foreign = SqliteConnection::open(indexFile(), 0, {}, {}).result();
        foreign->exec(QStringLiteral("CREATE TABLE autre (x)")).waitForFinished();
    }
    EXPECT_EQ(references(QStringLiteral("eternel")).size(), 2);
}

TEST_F(BibleSearchTest, RetriesAFailedIndexOpeningAtTheNextSearch)
{
    // A file where the index folder should be makes the opening fail.
    sorel::test::writeFile(folder + QStringLiteral("/.index"), "pas un dossier");
    EXPECT_THROW(references(QStringLiteral("eternel")), SqliteError);
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/.index")));
    // The same repository is used without reopen(), so a failed opening must not be remembered.
    EXPECT_EQ(references(QStringLiteral("eternel")).size(), 2);
    await(bibles->remove(QStringLiteral("lsg")));
    // Deleting a Bible takes its index with it.
    EXPECT_FALSE(QFile::exists(indexFile()));
}
