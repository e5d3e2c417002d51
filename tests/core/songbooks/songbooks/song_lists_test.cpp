/*
 * Checks the song lists controller, which keeps its lists as one JSON text under a single key of
 * the user database, and the merging of two sets of lists. The fixture opens a real database in a
 * temporary folder, and its helpers write and read the raw text directly, so a test can plant a
 * value before build() or see what save() left behind. The merge cases need no database and
 * compare only the names of the resulting lists.
 */
#include "core/services/annotations/annotation_repository.h"
#include "core/services/database/app_databases.h"
#include "core/services/songbooks/song_lists_controller.h"

#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

class SongListsTest : public testing::Test {
protected:
    SongListsTest()
    {
        auto opened = AppDatabases::openUser(dir_.path());
        // The database opens asynchronously, so the constructor blocks here; result() has a
        // connection to give only once the open has ended.
        opened.waitForFinished();
        connection_ = opened.result();
        repository_ = std::make_shared<AnnotationRepository>(connection_);
    }
    void store(const QString& value)
    {
        repository_->setValue(QString::fromLatin1(songListsKey), value).waitForFinished();
    }
    QString stored()
    {
        auto value = repository_->getValue(QString::fromLatin1(songListsKey));
        value.waitForFinished();
        // A missing key and a stored empty text both read as an empty string here.
        return value.result().value_or(QString());
    }

    // Declared first and so destroyed last: the repository and the connection are released before
    // the folder is removed.
    QTemporaryDir dir_;
    std::shared_ptr<SqliteConnection> connection_;
    std::shared_ptr<AnnotationRepository> repository_;
};

SongList songListOf(const char* id, const QDateTime& updated)
{
    SongList list;
    list.id = QString::fromLatin1(id);
    // The name follows the id, "A" giving "Liste A", so a merge result can be read from names
    // alone.
    list.name = QStringLiteral("Liste ") + list.id;
    list.updatedAt = updated;
    return list;
}

QStringList songListNames(const std::vector<SongList>& lists)
{
    QStringList names;
    for (const SongList& list : lists)
        names << list.name;
    return names;
}

} // namespace

TEST_F(SongListsTest, DefectiveStoredValuesGiveNoLists)
{
    // The null entry must stay first: the values share one database and nothing deletes the key
    // between rounds.
    for (const char* value : std::initializer_list<const char*>{nullptr, "pas du JSON", R"({"lists":3})", R"({"lists":[{"id":4}]})", "[1]"}) {
        SCOPED_TRACE(value ? value : "(aucune valeur)");
        if (value)
            store(QString::fromUtf8(value));
        SongListsController lists(repository_);
        // Before build() the state is nullopt, afterwards an empty set of lists, so "not read yet"
        // and "no lists" stay distinct.
        EXPECT_EQ(lists.state(), std::nullopt);
        EXPECT_EQ(test::await(lists.build()), SongLists());
        EXPECT_EQ(lists.state(), SongLists());
    }
}

TEST_F(SongListsTest, ReadAndWrittenBackInTheirForm)
{
    // Defects inside the arrays are dropped one by one: the item 5 and the list "x" disappear,
    // while an item with only a guid and a list with only an id are kept with defaults.
    store(QStringLiteral(R"({"lists":[{"items":[{"songbook":"ce","guid":"g","title":"T","number":7.0,"bookName":"CE"},)"
                         R"({"guid":"h"},5],"id":"a","name":"Dimanche","updatedAt":"2024-03-01T10:00:00Z"},)"
                         R"({"id":"b"},"x"]})"));
    SongListsController lists(repository_);
    const SongLists read = test::await(lists.build());
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].items.size(), 2u);
    EXPECT_EQ(read[0].items[0].number, 7);
    EXPECT_EQ(read[0].items[1].number, std::nullopt);
    EXPECT_EQ(read[1].updatedAt, QDateTime::fromSecsSinceEpoch(0));

    // Writing normalises: the date gains milliseconds and 7.0 becomes 7. An absent number is left
    // out, whereas absent texts are written as empty strings.
    EXPECT_EQ(json::dump(read[0].toJson()),
              R"({"id":"a","name":"Dimanche","updatedAt":"2024-03-01T10:00:00.000Z","items":[{"songbook":"ce","guid":"g","title":"T","number":7,"bookName":"CE"},{"songbook":"","guid":"h","title":"","bookName":""}]})");
    // The epoch of a list without date is written as local time, without designator.
    EXPECT_FALSE(QString::fromStdString(read[1].toJson()["updatedAt"].get<std::string>()).endsWith(QLatin1Char('Z')));

    test::await(lists.save(read));
    EXPECT_EQ(stored(), QString::fromUtf8(json::dump(lists.exportLists())));
    SongListsController again(repository_);
    EXPECT_EQ(test::await(again.build()), read);

    // decode() throws on the kind of value that build() turns into no lists.
    EXPECT_THROW(SongListsController::decode(json::parse(R"({"lists":[{"id":1}]})")), JsonReadError);
    EXPECT_EQ(json::dump(SongListsController(repository_).exportLists()), R"({"lists":[]})");
}

TEST_F(SongListsTest, FailedWriteIsReportedButTheListsStayShown)
{
    SongListsController lists(repository_);
    test::await(lists.build());
    // The trigger aborts inserts into kv but leaves reads alone, so save() fails while stored()
    // still works.
    connection_->exec(QStringLiteral("CREATE TRIGGER full BEFORE INSERT ON kv BEGIN SELECT RAISE(ABORT, 'disque plein'); END"))
        .waitForFinished();
    const SongLists wanted{songListOf("a", QDateTime::currentDateTime())};
    EXPECT_THROW(test::await(lists.save(wanted)), SqliteError);
    EXPECT_EQ(lists.state(), wanted);
    EXPECT_EQ(stored(), QString());
}

TEST(SongListMerge, ListsWinOrLoseWhole)
{
    const QDateTime t1(QDate(2024, 1, 1), QTime(10, 0));
    const QDateTime t2 = t1.addDays(1);
    const QDateTime t3 = t1.addDays(2);
    const SongList undated = SongList::fromJson(Json{{"id", "B"}, {"name", "sans date"}});
    struct Case {
        std::vector<SongList> first;
        std::vector<SongList> second;
        QStringList expected;
    };
    SongList laterB = songListOf("B", t3);
    laterB.name = QStringLiteral("B récent");
    SongList sameB = songListOf("B", t2);
    sameB.name = QStringLiteral("B même date");
    SongList secondA = songListOf("A", t1);
    secondA.name = QStringLiteral("A bis");
    // A newer list replaces the older one in its place, so "B récent" stays second. On equal dates
    // the first set wins, but inside one set the later duplicate wins ("A bis"). A list without
    // date loses from either side.
    const Case cases[] = {
        {{songListOf("A", t1), songListOf("B", t2)}, {laterB, songListOf("C", t1)}, {"Liste A", "B récent", "Liste C"}},
        {{songListOf("A", t1), songListOf("B", t2)}, {sameB}, {"Liste A", "Liste B"}},
        {{songListOf("A", t1), songListOf("B", t2), secondA}, {}, {"A bis", "Liste B"}},
        {{undated}, {songListOf("B", t1)}, {"Liste B"}},
        {{songListOf("B", t3)}, {undated}, {"Liste B"}},
        {{}, {songListOf("C", t1), songListOf("D", t1)}, {"Liste C", "Liste D"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(songListNames(SongList::merge(c.first, c.second)), c.expected);
}
