/*
 * Runs seedProfile between two user databases opened in one temporary directory. The fixture gives
 * the previous database a settings row and three kv states; each test prepares the next database,
 * waits for the copy and reads both tables back. The helpers block on their futures, so the
 * statements take effect in the order written.
 */
#include "core/services/database/app_databases.h"
#include "core/services/profiles/seed_profile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

std::shared_ptr<SqliteConnection> openUser(const QTemporaryDir& dir, const char* name)
{
    auto future = AppDatabases::openUser(dir.filePath(QString::fromLatin1(name)));
    future.waitForFinished();
    return future.result();
}

SqlResult rows(const std::shared_ptr<SqliteConnection>& db, const char* sql)
{
    auto future = db->query(QString::fromUtf8(sql));
    future.waitForFinished();
    return future.result();
}

void exec(const std::shared_ptr<SqliteConnection>& db, const char* sql)
{
    db->exec(QString::fromUtf8(sql)).waitForFinished();
}

class SeedProfile : public testing::Test {
protected:
    void SetUp() override
    {
        previous_ = openUser(dir_, "ancien");
        next_ = openUser(dir_, "nouveau");
        exec(previous_, R"(INSERT INTO "Parametre" DEFAULT VALUES)");
        // A row made by DEFAULT VALUES reads 0 here, so the 1 tells a copied row from a fresh one.
        exec(previous_, R"(UPDATE "Parametre" SET "ModeLecture" = 1)");
        exec(previous_, R"(INSERT INTO kv VALUES ('etat:interface', '{"location":"/bible"}'),
                                               ('etat:installation', '{"done":true}'),
                                               ('etat:lecture', '{"page":3}'))");
    }

    // Declared before the connections: members are destroyed in reverse order, so the fixture
    // drops its connections before the directory is removed.
    QTemporaryDir dir_;
    std::shared_ptr<SqliteConnection> previous_, next_;
};

} // namespace

TEST_F(SeedProfile, NewProfileGetsTheSettingsRowAndTheTwoStatesOnly)
{
    // The key already exists with another value, so the copy must replace it; keeping the old row
    // would leave {}.
    exec(next_, R"(INSERT INTO kv VALUES ('etat:interface', '{}'))");
    seedProfile(previous_, next_).waitForFinished();
    EXPECT_EQ(rows(next_, R"(SELECT "ModeLecture" FROM "Parametre")").rows.size(), 1u);
    EXPECT_EQ(std::get<qint64>(rows(next_, R"(SELECT "ModeLecture" FROM "Parametre")").rows[0][0]), 1);
    // etat:lecture stays behind. The ORDER BY puts installation before interface, which the
    // indexes below rely on.
    const SqlResult states = rows(next_, R"(SELECT key, value FROM kv ORDER BY key)");
    ASSERT_EQ(states.rows.size(), 2u);
    EXPECT_EQ(std::get<QString>(states.rows[0][0]), QStringLiteral("etat:installation"));
    EXPECT_EQ(std::get<QString>(states.rows[1][1]), QStringLiteral(R"({"location":"/bible"})"));
}

TEST_F(SeedProfile, ProfileWithSettingsGetsNothing)
{
    // One settings row in the target stops the whole copy, kv states included.
    exec(next_, R"(INSERT INTO "Parametre" DEFAULT VALUES)");
    seedProfile(previous_, next_).waitForFinished();
    EXPECT_EQ(std::get<qint64>(rows(next_, R"(SELECT "ModeLecture" FROM "Parametre")").rows[0][0]), 0);
    EXPECT_TRUE(rows(next_, "SELECT key FROM kv").rows.empty());
}
