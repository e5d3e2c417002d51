#include "core/services/scores/score_store.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

QString scoreFile(const QTemporaryDir& dir, const char* name)
{
    return dir.filePath(QStringLiteral("partitions/") + QString::fromLatin1(name));
}

} // namespace

TEST(ScoreEntry, ReadingRules)
{
    const struct {
        const char* text;
        bool readable;
        int version;
        bool trashed;
    } cases[] = {
        {R"({"id":"s1","doc":{}})", true, 1, false},
        {R"({"id":"s1","doc":{},"version":2.5,"trashed":true})", true, 3, true},
        {R"({"id":"s1","doc":{},"version":null,"trashed":"true"})", true, 1, false},
        {R"({"id":"s1","doc":{},"version":"3"})", false, 0, false},
        {R"({"id":7,"doc":{}})", false, 0, false},
        {R"({"id":"s1"})", false, 0, false},
        {R"({"id":"s1","doc":[]})", false, 0, false},
        {R"({"id":"s1","doc":{},"created":5})", false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Json object = json::parse(c.text);
        if (!c.readable) {
            EXPECT_THROW(ScoreEntry::fromJson(object), JsonReadError);
            continue;
        }
        const ScoreEntry entry = ScoreEntry::fromJson(object);
        EXPECT_EQ(entry.version, c.version);
        EXPECT_EQ(entry.trashed, c.trashed);
    }
}

TEST(ScoreEntry, DatesKeepTheirZone)
{
    const ScoreEntry entry = ScoreEntry::fromJson(
        json::parse(R"({"id":"s","doc":{},"created":"2025-01-05","updated":"2025-01-05T10:00:00Z"})"));
    EXPECT_EQ(entry.created, QDateTime(QDate(2025, 1, 5), QTime(0, 0)));
    EXPECT_EQ(entry.created.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(entry.updated, QDateTime(QDate(2025, 1, 5), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(entry.updated.timeSpec(), Qt::UTC);
    const QDateTime before = QDateTime::currentDateTime();
    const ScoreEntry undated = ScoreEntry::fromJson(json::parse(R"({"id":"s","doc":{},"updated":"hier"})"));
    EXPECT_GE(undated.updated, before);
}

TEST(ScoreStore, AbsentFolderLeavesTheStoreEmpty)
{
    QTemporaryDir dir;
    ScoreStore store(dir.filePath(QStringLiteral("partitions")));
    test::await(store.preload());
    EXPECT_TRUE(store.loadAll().empty());
    EXPECT_FALSE(QDir(store.folder()).exists());
}

TEST(ScoreStore, LoadsTheReadableFilesUnderTheirOwnIdsAndLeavesTheOthersInPlace)
{
    QTemporaryDir dir;
    test::writeFile(scoreFile(dir, "a.json"), R"({"id":"b","doc":{"titre":"de a"},"updated":"2025-01-01T00:00:00"})");
    test::writeFile(scoreFile(dir, "b.json"), R"({"id":"b","doc":{"titre":"de b"},"updated":"2025-01-02T00:00:00"})");
    test::writeFile(scoreFile(dir, "c.json"), R"({"id":"c","doc":{},"updated":"2025-03-01T00:00:00"})");
    test::writeFile(scoreFile(dir, "d.json.tmp"), R"({"id":"d","doc":{}})");
    test::writeFile(scoreFile(dir, "e.JSON"), R"({"id":"e","doc":{}})");
    test::writeFile(scoreFile(dir, "f.json"), R"({"id":"f","doc":{},"version":"3"})");
    test::writeFile(scoreFile(dir, "g.json"), "pas du JSON");
    QDir().mkpath(scoreFile(dir, "h.json"));

    ScoreStore store(dir.filePath(QStringLiteral("partitions")));
    test::await(store.preload());
    const auto all = store.loadAll();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->id, "c");
    EXPECT_EQ(all[1]->id, "b");
    EXPECT_EQ(all[1]->doc["titre"], "de b"); // the file listed later wins
    EXPECT_FALSE(store.entry(QStringLiteral("d")));
    EXPECT_EQ(test::readFile(scoreFile(dir, "f.json")), QByteArray(R"({"id":"f","doc":{},"version":"3"})"));
    EXPECT_EQ(test::readFile(scoreFile(dir, "g.json")), QByteArray("pas du JSON"));
}

TEST(ScoreStore, ALargeFolderIsReadWhole)
{
    QTemporaryDir dir;
    const std::string padding(3000, 'x');
    for (int i = 0; i < 100; ++i) {
        const Json score{{"id", "s" + std::to_string(i)}, {"doc", {{"titre", padding}}}};
        test::writeFile(scoreFile(dir, ("s" + std::to_string(i) + ".json").c_str()), json::dump(score));
    }
    ScoreStore store(dir.filePath(QStringLiteral("partitions")));
    test::await(store.preload());
    EXPECT_EQ(store.loadAll().size(), 100u);
    ASSERT_TRUE(store.entry(QStringLiteral("s42")));
    EXPECT_EQ(store.entry(QStringLiteral("s42"))->doc["titre"].get<std::string>().size(), padding.size());
}
