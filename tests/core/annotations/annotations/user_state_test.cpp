/*
 * Runs the annotation repository against a real user database in a temporary directory: stored
 * values, the account row, reading positions, the two histories, and the import and export of
 * positions. Calls return futures that the tests wait on, so the writes land in the order written
 * here. The repository takes its time from a clock owned by the fixture, which makes every order
 * by date predictable. Direct SQL plants rows or reads columns that the repository's own calls do
 * not hand back.
 */
#include "core/services/annotations/annotation_repository.h"
#include "core/services/database/app_databases.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

class UserStateTest : public testing::Test {
protected:
    UserStateTest()
    {
        auto opened = AppDatabases::openUser(dir_.path());
        opened.waitForFinished();
        db_ = opened.result();
        // Each reading of the clock moves it on by one second and keeps the result in now_. No two
        // stamps are equal, and now_ is the last stamp handed out.
        repo_ = std::make_shared<AnnotationRepository>(db_, [this] { return now_ = now_.addSecs(1); });
    }
    // Returns the row of one message as position, indice and date, in that order, so [1] in the
    // tests is the indice. An empty vector means there is no row, which the rollback test relies
    // on.
    std::vector<SqlValue> position(const QString& message)
    {
        const auto rows = db_->query(QStringLiteral(R"(SELECT "PositionAudio", "indice", "DateModif" FROM "Position_Lecture"
  WHERE "IDMessage" = ?)"),
                                     {message})
                              .result()
                              .rows;
        return rows.empty() ? std::vector<SqlValue>{} : rows.front();
    }

    QTemporaryDir dir_;
    std::shared_ptr<SqliteConnection> db_;
    std::shared_ptr<AnnotationRepository> repo_;
    // Declared last but set before the constructor body runs, so the clock has its start value by
    // the time the repository can ask for it.
    QDateTime now_ = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
};

TEST_F(UserStateTest, KeyValuesDeviceIdAndAccount)
{
    repo_->setValue(u"etat:lecteur"_s, u"{}"_s).waitForFinished();
    repo_->setValue(u"etat:bible"_s, u"1"_s).waitForFinished();
    // The second write to the same key replaces the first, so only "2" is found below.
    repo_->setValue(u"etat:bible"_s, u"2"_s).waitForFinished();
    repo_->setValue(u"listes_cantiques"_s, u"[]"_s).waitForFinished();
    // Without an argument the call returns the keys that begin with "etat:", which leaves out
    // listes_cantiques.
    EXPECT_EQ(repo_->valuesWithPrefix().result(),
              (QMap<QString, QString>{{u"etat:bible"_s, u"2"_s}, {u"etat:lecteur"_s, u"{}"_s}}));
    EXPECT_EQ(repo_->getValue(u"absente"_s).result(), std::nullopt);

    // The first call makes the id and stores it under device_id; later calls return the stored
    // one, so it must not change between them.
    const QString id = repo_->deviceId().result();
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(repo_->deviceId().result(), id);
    EXPECT_EQ(repo_->getValue(u"device_id"_s).result(), id);

    UserAccount account;
    account.displayName = u"Marie"_s;
    account.email = u"marie@example.org"_s;
    repo_->saveProfile(account).waitForFinished();
    // Saving twice must leave a single row with IDUser 1, not add a second one.
    repo_->saveProfile(account).waitForFinished();
    EXPECT_EQ(db_->query(QStringLiteral(R"(SELECT "IDUser", "Pseudo", "Email" FROM "User")")).result().rows,
              (std::vector<std::vector<SqlValue>>{{qint64(1), u"Marie"_s, u"marie@example.org"_s}}));
    // Saving no account empties the table.
    repo_->saveProfile(std::nullopt).waitForFinished();
    EXPECT_TRUE(db_->query(QStringLiteral(R"(SELECT * FROM "User")")).result().rows.empty());
}

TEST_F(UserStateTest, PositionsAndHistories)
{
    repo_->savePosition(u"m"_s, 1200).waitForFinished();
    EXPECT_EQ(position(u"m"_s)[1], SqlValue(qint64(0))); // first save: the column's default
    repo_->savePosition(u"m"_s, 1500, 7).waitForFinished();
    // No indice is passed here, so the 7 saved before must survive: the row ends as 1800 with
    // indice 7.
    repo_->savePosition(u"m"_s, 1800).waitForFinished();
    EXPECT_EQ(repo_->positionFor(u"m"_s).result(), 1800);
    EXPECT_EQ(position(u"m"_s)[1], SqlValue(qint64(7)));
    EXPECT_EQ(repo_->positionFor(u"autre"_s).result(), std::nullopt);

    // Writes m0 to m54, five more than the history returns. The limit applies to reading, not to
    // storing: m3 is among the five oldest, and its row is still there for the update below.
    for (int i = 0; i < 55; ++i)
        repo_->recordReading(QStringLiteral("m%1").arg(i)).waitForFinished();
    db_->exec(QStringLiteral(R"(UPDATE "Historique_Lecture" SET "DureeLecture" = 30, "indice" = 4 WHERE "IDMessage" = 'm3')"))
        .waitForFinished();
    // Reading m3 again moves it to the front by giving its row a new date. The 30 and 4 planted
    // above must remain, which they would not if the row were replaced by a fresh one.
    repo_->recordReading(u"m3"_s).waitForFinished();
    const auto history = repo_->readingHistory().result();
    ASSERT_EQ(history.size(), 50u);
    // The stored date equals now_ because recordReading() was the last call to take a time from
    // the clock.
    EXPECT_EQ(history.front(), std::make_pair(u"m3"_s, now_));
    EXPECT_EQ(history[1].first, u"m54"_s);
    EXPECT_EQ(db_->query(QStringLiteral(R"(SELECT "DureeLecture", "indice" FROM "Historique_Lecture" WHERE "IDMessage" = 'm3')"))
                  .result()
                  .rows.front(),
              (std::vector<SqlValue>{qint64(30), qint64(4)}));

    // Spaces around the words are trimmed, so both calls hit the same row, and the later count of
    // 5 replaces 3.
    repo_->addSearchHistory(u"  grâce  "_s, 3).waitForFinished();
    repo_->addSearchHistory(u"grâce"_s, 5).waitForFinished();
    EXPECT_EQ(db_->query(QStringLiteral(R"(SELECT "Recherche", "NbResultats" FROM "Historique_Recherche")")).result().rows,
              (std::vector<std::vector<SqlValue>>{{u"grâce"_s, qint64(5)}}));
    // With the earlier search this makes 21 different ones, of which the 15 latest come back,
    // newest first.
    for (int i = 0; i < 20; ++i)
        repo_->addSearchHistory(QStringLiteral("mot%1").arg(i), i).waitForFinished();
    const QStringList searches = repo_->searchHistory().result();
    EXPECT_EQ(searches.size(), 15);
    EXPECT_EQ(searches.first(), u"mot19"_s);
    repo_->clearSearchHistory().waitForFinished();
    EXPECT_TRUE(repo_->searchHistory().result().isEmpty());
}

struct ImportCase {
    const char* name;
    const char* row; // imported over the stored row m = (100, 2, "2026-02-01T00:00:00.000Z")
    // The number of rows the import reports as written.
    int applied;
    // The row expected afterwards, in the column order of position().
    std::vector<SqlValue> stored;
};

// Uses WithParamInterface because the fixture already derives from testing::Test; TestWithParam
// would bring in that base a second time.
class ImportPositionsTest : public UserStateTest, public testing::WithParamInterface<ImportCase> {};

TEST_P(ImportPositionsTest, OnlyNewerRowsAreApplied)
{
    const ImportCase& c = GetParam();
    db_->exec(QStringLiteral(R"(INSERT INTO "Position_Lecture" ("IDMessage", "PositionAudio", "indice", "DateModif")
  VALUES ('m', 100, 2, '2026-02-01T00:00:00.000Z'))"))
        .waitForFinished();
    EXPECT_EQ(repo_->importPositions(Json::array({json::parse(c.row)})).result(), c.applied);
    EXPECT_EQ(position(u"m"_s), c.stored);
}

// The planted row as position() reads it, for the cases where the import must leave it alone.
const std::vector<SqlValue> kUnchanged = {qint64(100), qint64(2), u"2026-02-01T00:00:00.000Z"_s};

// The date alone decides between two rows, and an equal date does not count as newer. A row
// without an id or with a null date is passed over without an error. Missing numbers are no reason
// to skip: they count as 0 and overwrite the stored 100 and 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportPositionsTest,
    testing::Values(
        ImportCase{"newer", R"({"IDMessage":"m","PositionAudio":5,"indice":3,"DateModif":"2026-02-02T00:00:00.000Z"})", 1,
                   {qint64(5), qint64(3), u"2026-02-02T00:00:00.000Z"_s}},
        ImportCase{"equalSkipped", R"({"IDMessage":"m","PositionAudio":5,"indice":3,"DateModif":"2026-02-01T00:00:00.000Z"})",
                   0, kUnchanged},
        ImportCase{"olderSkipped", R"({"IDMessage":"m","PositionAudio":5,"DateModif":"2026-01-01T00:00:00.000Z"})", 0,
                   kUnchanged},
        ImportCase{"noMessageSkipped", R"({"PositionAudio":5,"DateModif":"2027-01-01T00:00:00.000Z"})", 0, kUnchanged},
        ImportCase{"nullDateSkipped", R"({"IDMessage":"m","DateModif":null})", 0, kUnchanged},
        ImportCase{"absentIndexAndPositionAreZero", R"({"IDMessage":"m","DateModif":"2027-01-01T00:00:00.000Z"})", 1,
                   {qint64(0), qint64(0), u"2027-01-01T00:00:00.000Z"_s}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserStateTest, ImportPositionsIsOneTransaction)
{
    repo_->savePosition(u"a"_s, 10).waitForFinished();
    const Json exported = repo_->exportPositions().result();
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(exported.front().at("PositionAudio"), 10);

    // The first row is good and would be stored on its own. The second has a number for its date,
    // which throws, unlike a null date, which is skipped.
    const Json rows = json::parse(R"([{"IDMessage":"b","PositionAudio":1,"DateModif":"2027-01-01T00:00:00Z"},
                                      {"IDMessage":"c","DateModif":42}])");
    EXPECT_THROW(repo_->importPositions(rows).result(), JsonReadError);
    // The good row must be gone too, since the failure undoes the whole import.
    EXPECT_TRUE(position(u"b"_s).empty());
}

} // namespace
