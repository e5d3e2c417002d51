// Creation and upgrades of the content and user databases, checked on real SQLite files.
#include "core/services/database/app_databases.h"
#include "core/services/database/schemas.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <future>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace sorel;

namespace {

// Uses EXPECT rather than ASSERT because a function with a return value cannot use the ASSERT
// macros. A file that cannot be opened marks the test as failed and returns an empty string, and
// the test keeps running.
QString fixture(const char* name)
{
    QFile f(QStringLiteral(SOREL_TEST_DATA "/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(f.readAll());
}

// Builds a database file from SQL text, outside the code under test.
void makeDatabase(const QString& path, const QString& sql)
{
    // SQLite creates a missing file but not a missing folder, so the parent folder must exist
    // before the open.
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3* db = nullptr;
    // A failed ASSERT here leaves only this helper. The calling test goes on with whatever is on
    // disk.
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    // The message was allocated by SQLite and has to be released by it. After a successful run the
    // pointer is still null, which sqlite3_free accepts.
    sqlite3_free(error);
    sqlite3_close(db);
}

// Blocks until the statement has finished, so a following statement sees its effect. An error
// raised on the connection's thread is thrown again here by result(), which the tests for failing
// statements rely on.
SqlResult query(const std::shared_ptr<SqliteConnection>& c, const QString& sql, std::vector<SqlValue> params = {})
{
    return c->query(sql, std::move(params)).result();
}

// Takes one column of the result as text, in row order. The index is not checked against the row's
// width, so it must name a selected column; a result without rows gives an empty list.
QStringList column(const SqlResult& r, int index = 0)
{
    QStringList out;
    for (const auto& row : r.rows)
        out << sqlValueText(row[size_t(index)]);
    return out;
}

// Reads the version through run(), so the lambda works on the database handle in the connection's
// own thread while the caller waits for the number.
int version(const std::shared_ptr<SqliteConnection>& c)
{
    return c->run([](SqliteDb& db) { return db.userVersion(); }).result();
}

QStringList columnsOf(const std::shared_ptr<SqliteConnection>& c, const QString& table)
{
    return column(query(c, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table}));
}

// The schema as text: one line per object, ordered by name, shadow tables of the full-text index included.
QString schemaDump(const std::shared_ptr<SqliteConnection>& c)
{
    // SQLite's internal objects are left out, and the sort by name makes the text independent of
    // the order in which objects were created. The sql column is compared as stored, so even a
    // change of spacing in a CREATE statement shows up.
    QString out;
    for (const auto& row : query(c, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                                    "WHERE name NOT LIKE 'sqlite_%' ORDER BY name"))
                               .rows)
        out += QStringLiteral("%1|%2|%3|%4\n")
                   .arg(sqlValueText(row[0]), sqlValueText(row[1]), sqlValueText(row[2]), sqlValueText(row[3]));
    return out;
}

// Compares a dump with its stored fixture, character for character. On a difference the actual
// text is written under the same file name in the build folder, where it can be compared with the
// fixture or, for an intended schema change, copied over it.
void expectGolden(const QString& actual, const char* name)
{
    const QString expected = fixture(name);
    if (actual != expected) {
        QFile out(QStringLiteral(SOREL_BINARY_DIR "/") + QLatin1String(name));
        if (out.open(QIODevice::WriteOnly))
            out.write(actual.toUtf8());
    }
    // Converted to std::string so that a failure prints readable text. The check runs even when
    // the dump could not be written.
    EXPECT_EQ(actual.toStdString(), expected.toStdString()) << "actual dump written to the build folder";
}

// GoogleTest builds a new fixture object for each test, so each one starts in its own empty
// temporary folder, which is removed with the object.
class Databases : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // This subfolder does not exist at the start. Tests that call makeDatabase get it created
    // there; the fresh-open test leaves that to the code under test.
    QString data() const { return dir.filePath(QStringLiteral("data")); }
};

} // namespace

TEST_F(Databases, FreshOpenCreatesBothSchemasWithSeedRowsAndNoSettingsRow)
{
    const AppDatabases dbs = test::await(AppDatabases::open(data(), data()));
    EXPECT_TRUE(QFile::exists(data() + QStringLiteral("/content.db")));
    EXPECT_TRUE(QFile::exists(data() + QStringLiteral("/user.db")));
    // These numbers are the current schema versions. A new migration changes them here, in the
    // upgrade tests below and usually in the golden files as well.
    EXPECT_EQ(version(dbs.content()), 13);
    EXPECT_EQ(version(dbs.user()), 6);
    expectGolden(schemaDump(dbs.content()), "content_schema.golden");
    expectGolden(schemaDump(dbs.user()), "user_schema.golden");

    // Ordering by the key gives the rows in the order they were numbered. Other tests count on it:
    // the full-text test uses category 1 as "sermons".
    const SqlResult seeds = query(dbs.content(), QStringLiteral(
        R"(SELECT "Code", "NomCategorie", "CodeParent", "TypeContenu", "Icone", "Ordre", "Description", "Filtres"
           FROM "Categorie" ORDER BY "IDCategorie")"));
    QStringList lines;
    for (const auto& row : seeds.rows) {
        QStringList cells;
        for (const auto& v : row)
            cells << sqlValueText(v);
        lines << cells.join(QLatin1Char('|'));
    }
    // The last row is a child of "ouvrages", so its order number starts again at 1 instead of
    // continuing after 4.
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("sermons|Sermon|NULL|sermons|mic|1||year,title,duration,series,place"),
                         QStringLiteral("ouvrages|Ouvrages|NULL|ouvrages|article|2||year,title,series,place"),
                         QStringLiteral("bibles|Bible|NULL|bibles|bible|3||year,title,duration,series,place"),
                         QStringLiteral("cantiques|Recueils de Cantiques|NULL|cantiques|music|4||year,title,duration,series,place"),
                         QStringLiteral("lettres-circulaires|Lettres circulaires|ouvrages|ouvrages|mail|1||year,title,series,place"),
                     }));
    // A new user database has no settings row, whereas the upgraded ones further down keep the
    // single row their fixture brought.
    EXPECT_TRUE(query(dbs.user(), QStringLiteral(R"(SELECT * FROM "Parametre")")).rows.empty());
}

// Works in memory, so no file is involved. The literal ids 1 in the inserts hold because the
// language is the first row of its table and category 1 is the first seed row.
TEST_F(Databases, FullTextTableAndViewsServeQueries)
{
    const AppDatabases dbs = test::await(AppDatabases::open(QStringLiteral(":memory:"), QStringLiteral(":memory:")));
    query(dbs.content(), QStringLiteral(R"(INSERT INTO "Langue" ("Libelle_langue", "Abrev") VALUES ('Français', 'fr'))"));
    query(dbs.content(), QStringLiteral(R"(INSERT INTO "Contenus" ("IDLangue", "IDCategorie", "Titre_Sermon",
        "Identifiant", "Orateur_Sermon") VALUES (1, 1, 'La foi', '63-0317', 'Un orateur'))"));
    query(dbs.content(), QStringLiteral(R"(INSERT INTO "Recherche_Contenu" ("Contenu", "Type", "IDContenu", "Abrev")
        VALUES (?, 'sermon', 1, 'fr'))"), {QStringLiteral("Élevé à l'église, élevé")});
    // Diacritics are folded: "eleve" finds "Élevé".
    EXPECT_EQ(column(query(dbs.content(), QStringLiteral(
                  R"(SELECT "IDContenu" FROM "Recherche_Contenu" WHERE "Recherche_Contenu" MATCH ?)"),
                  {QStringLiteral("eleve")})), QStringList{QStringLiteral("1")});
    // The weight counts occurrences, not rows: the single indexed sentence holds "Élevé" and
    // "élevé", both folded to "eleve", which gives 2.
    const SqlResult words = query(dbs.content(), QStringLiteral(
        R"(SELECT "MOT", "POIDS" FROM "MOTDERECHERCHE" WHERE "MOT" = 'eleve')"));
    ASSERT_EQ(words.rows.size(), 1u);
    EXPECT_EQ(sqlValueText(words.rows[0][1]), QStringLiteral("2"));
    const SqlResult view = query(dbs.content(), QStringLiteral(
        R"(SELECT id, personne, categorie, edition FROM "Vue_Contenus")"));
    ASSERT_EQ(view.rows.size(), 1u);
    // The view composes the id from the language code and the message's identifier: "fr" and
    // "63-0317" give "fr:63-0317". The user database refers to messages in this same form.
    EXPECT_EQ(sqlValueText(view.rows[0][0]), QStringLiteral("fr:63-0317"));
    EXPECT_EQ(sqlValueText(view.rows[0][1]), QStringLiteral("Un orateur"));
    EXPECT_EQ(sqlValueText(view.rows[0][2]), QStringLiteral("sermons"));
}

// Upgrades a populated version 9 file. Its index holds rows 1 and 2 for sermon 1 and row 3 for
// book 1, hence the expected ranges 1-2 and 3-3.
TEST_F(Databases, ContentAtVersion9GainsLateColumnsViewAndIndexesKeepingData)
{
    makeDatabase(data() + QStringLiteral("/content.db"), fixture("content_v9.sql"));
    auto content = AppDatabases::openContent(data()).result();
    EXPECT_EQ(version(content), 13);
    EXPECT_TRUE(columnsOf(content, QStringLiteral("Ouvrage")).contains(QStringLiteral("Edition")));
    // The index rows already there get their ranges, so that removing their message finds them.
    EXPECT_EQ(column(query(content, QStringLiteral(
                  R"(SELECT "Type" || ':' || "IDContenu" || ':' || "Debut" || '-' || "Fin" FROM "Recherche_Plages" ORDER BY 1)"))),
              (QStringList{QStringLiteral("ouvrage:1:3-3"), QStringLiteral("sermon:1:1-2")}));
    // The index is made again with its prefixes, its rows under their former row ids; the vocabulary lists the
    // words alone, not the prefixes kept beside them.
    EXPECT_EQ(column(query(content, QStringLiteral(
                  R"(SELECT rowid FROM "Recherche_Contenu" WHERE "Recherche_Contenu" MATCH 'f*' ORDER BY rowid)"))),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // The prefix lengths are visible only in the stored CREATE statement. value(0) gives an empty
    // string if the table is absent, so the check fails without an out-of-range access.
    EXPECT_TRUE(column(query(content, QStringLiteral(R"(SELECT sql FROM sqlite_master WHERE name = 'Recherche_Contenu')")))
                    .value(0)
                    .contains(QStringLiteral("prefix = '1 2'")));
    EXPECT_EQ(column(query(content, QStringLiteral(R"(SELECT COUNT(*) FROM "Recherche_Vocabulaire")"))),
              QStringList{QStringLiteral("7")});
    EXPECT_TRUE(columnsOf(content, QStringLiteral("Vue_Contenus")).contains(QStringLiteral("edition")));
    // sqlite_master lists tables, indexes and views together, so one list of names serves for the
    // table and the indexes checked below.
    const QStringList objects = column(query(content, QStringLiteral("SELECT name FROM sqlite_master")));
    for (const char* name : {"Traduction_Interface", "idx_Sermon_Audio_sermon", "idx_Video_Expo",
                             "idx_Contenus_categorie", "idx_Ouvrage_categorie"})
        EXPECT_TRUE(objects.contains(QLatin1String(name))) << name;
    // One sermon and one book come back through the view, which shows that rows from before the
    // upgrade are still reachable.
    EXPECT_EQ(column(query(content, QStringLiteral(R"(SELECT titre FROM "Vue_Contenus" ORDER BY type DESC)"))),
              (QStringList{QStringLiteral("La foi"), QStringLiteral("Un livre")}));
}

// Below version 7 nothing is carried over: the old tables go and the file ends up with the current
// schema and its five seed categories. "sentences_fts_data" is a shadow table of the old full-text
// index, which disappears when the virtual table itself is dropped.
TEST_F(Databases, ContentOlderThan7IsRebuiltEmptyIncludingFullTextTables)
{
    makeDatabase(data() + QStringLiteral("/content.db"), fixture("content_v6.sql"));
    auto content = AppDatabases::openContent(data()).result();
    EXPECT_EQ(version(content), 13);
    const QStringList objects = column(query(content, QStringLiteral("SELECT name FROM sqlite_master")));
    for (const char* gone : {"messages", "lines", "sentences_fts", "sentences_fts_data", "all_messages"})
        EXPECT_FALSE(objects.contains(QLatin1String(gone))) << gone;
    EXPECT_EQ(column(query(content, QStringLiteral(R"(SELECT COUNT(*) FROM "Categorie")"))),
              QStringList{QStringLiteral("5")});
}

TEST_F(Databases, FailedContentUpgradeLeavesVersionAndDataUnchanged)
{
    const QString path = data() + QStringLiteral("/content.db");
    // "Edition" already there: adding it again fails halfway through the upgrade.
    makeDatabase(path, fixture("content_v9.sql") + QStringLiteral(R"(ALTER TABLE "Ouvrage" ADD COLUMN "Edition" TEXT;)"));
    // The failure happens on the connection's thread and reaches the test through result().
    EXPECT_THROW(AppDatabases::openContent(data()).result(), SqliteError);

    // The file is inspected with plain SQLite calls, because opening it through AppDatabases would
    // start the upgrade again.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    // Returns the first column of the first row, or a null string when there is no row. The text
    // is copied into the QString before finalize, since SQLite's pointer is no longer valid
    // afterwards.
    auto scalar = [&](const char* sql) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        QString v = sqlite3_step(s) == SQLITE_ROW ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) : QString();
        sqlite3_finalize(s);
        return v;
    };
    EXPECT_EQ(scalar("PRAGMA user_version"), QStringLiteral("9"));
    // A successful upgrade from version 9 creates this table, so its absence, together with the
    // unchanged version, shows that the transaction left nothing half done.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'Traduction_Interface'"), QStringLiteral("0"));
    EXPECT_EQ(scalar(R"(SELECT "Titre_Sermon" FROM "Contenus")"), QStringLiteral("La foi"));
    sqlite3_close(db);
}

TEST_F(Databases, UserOfFirstFormatMovesEveryTableAndKeepsKv)
{
    makeDatabase(data() + QStringLiteral("/user.db"), fixture("user_v1.sql"));
    auto user = AppDatabases::openUser(data()).result();
    EXPECT_EQ(version(user), 6);
    // Joins the cells of every returned row into one string. An extra or missing row therefore
    // changes the result, so each comparison also checks the row count.
    auto one = [&](const char* sql) {
        const SqlResult r = query(user, QString::fromUtf8(sql));
        QStringList cells;
        for (const auto& row : r.rows)
            for (const auto& v : row)
                cells << sqlValueText(v);
        return cells.join(QLatin1Char('|'));
    };
    // The colour 4294967040 is above 2147483647, the largest signed 32-bit value, so it survives
    // only if the move keeps it as a wider integer.
    EXPECT_EQ(one(R"(SELECT "GUID", "NomCat_surl", "couleurCat_surl", "Ordre" FROM "Categorie_Surligne")"),
              QStringLiteral("c1|Jaune|4294967040|1"));
    // The highlight still points to "c1", the GUID of the category checked just above, so the link
    // between the two tables is kept.
    EXPECT_EQ(one(R"(SELECT "GUID", "IDMessage", "NumPhrases", "GUIDCategorie_Surligne" FROM "LigneSurligne_des_contenus")"),
              QStringLiteral("h1|fr:63-0317|3,4|c1"));
    EXPECT_EQ(one(R"(SELECT "GUID", "Notes", "NumPhrase" FROM "MesNotes")"), QStringLiteral("n1|Belle phrase|3"));
    EXPECT_EQ(one(R"(SELECT "IDMessage", "PositionAudio" FROM "Position_Lecture")"), QStringLiteral("fr:63-0317|120000"));
    EXPECT_EQ(one(R"(SELECT "Recherche", "NbResultats" FROM "Historique_Recherche")"), QStringLiteral("foi|12"));
    EXPECT_EQ(one("SELECT value FROM kv"), QStringLiteral("{\"a\":1}"));
    const QStringList objects = column(query(user, QStringLiteral("SELECT name FROM sqlite_master")));
    for (const char* gone : {"categories", "highlights", "notes", "positions", "search_history"})
        EXPECT_FALSE(objects.contains(QLatin1String(gone))) << gone;
}

// Two starting points must reach the same settings table. Version 2 gains the seven columns named
// below; version 5 already has four of them and gains three.
TEST_F(Databases, UserSettingsColumnsAddedByVersion)
{
    struct Case {
        const char* fixture;
        int added;
    };
    for (const Case& c : {Case{"user_v2.sql", 7}, Case{"user_v5.sql", 3}}) {
        // Each case needs its own folder because both files are called user.db. The connection is
        // declared after the folder and so is released before the folder is removed.
        QTemporaryDir own;
        makeDatabase(own.filePath(QStringLiteral("user.db")), fixture(c.fixture));
        auto user = AppDatabases::openUser(own.path()).result();
        const QStringList cols = columnsOf(user, QStringLiteral("Parametre"));
        EXPECT_EQ(version(user), 6) << c.fixture;
        for (const char* name : {"ModeLecture", "ModulesInactifs", "EmpecherVeille", "NumerosParagraphes",
                                 "FondLecture", "PoliceLecture", "TexteJustifie"})
            EXPECT_TRUE(cols.contains(QLatin1String(name))) << c.fixture << " " << name;
        // Both cases come to 18 columns: 11 + 0 + 7 from version 2 and 11 + 4 + 3 from version 5.
        // The std::string makes this a comparison of text rather than of pointers.
        EXPECT_EQ(cols.size(), 11 + (c.fixture == std::string("user_v2.sql") ? 0 : 4) + c.added) << c.fixture;
        // SqlValue is compared with its type, so the expected count has to be a qint64.
        EXPECT_EQ(query(user, QStringLiteral(R"(SELECT COUNT(*) FROM "Parametre")")).rows[0][0], SqlValue(qint64(1)));
        EXPECT_EQ(column(query(user, QStringLiteral("SELECT value FROM kv"))), QStringList{QStringLiteral("{\"a\":1}")});
    }
}

// "ModulesInactifs" is added to the fixture beforehand, so the upgrade fails on a duplicate
// column. The version must stay 2 and "ModeLecture", which the upgrade would add, must not be
// there.
TEST_F(Databases, FailedUserUpgradeLeavesVersionUnchanged)
{
    const QString path = data() + QStringLiteral("/user.db");
    makeDatabase(path, fixture("user_v2.sql")
                           + QStringLiteral(R"(ALTER TABLE "Parametre" ADD COLUMN "ModulesInactifs" TEXT;)"));
    EXPECT_THROW(AppDatabases::openUser(data()).result(), SqliteError);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT (SELECT user_version FROM pragma_user_version), "
                           "(SELECT COUNT(*) FROM pragma_table_info('Parametre') WHERE name = 'ModeLecture')", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), 2);
    EXPECT_EQ(sqlite3_column_int(s, 1), 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
}

TEST_F(Databases, StatementsRunOffTheCallingThreadAndBindValues)
{
    const AppDatabases dbs = test::await(AppDatabases::open(QStringLiteral(":memory:"), QStringLiteral(":memory:")));
    // The thread pointer is only compared, never dereferenced.
    const auto worker = dbs.user()->run([](SqliteDb&) { return QThread::currentThread(); }).result();
    EXPECT_NE(worker, QThread::currentThread());
    // Spliced into the SQL text, this value would close the string and drop the table. Bound as a
    // parameter it is stored as an ordinary key and read back unchanged.
    const QString hostile = QStringLiteral("x'); DROP TABLE kv; --");
    query(dbs.user(), QStringLiteral("INSERT INTO kv (key, value) VALUES (?, ?)"), {hostile, QStringLiteral("v")});
    EXPECT_EQ(column(query(dbs.user(), QStringLiteral("SELECT key FROM kv"))), QStringList{hostile});
    EXPECT_THROW(query(dbs.user(), QStringLiteral("SELECT * FROM absente")), SqliteError);
}

TEST_F(Databases, DatabaseOfANewerVersionIsOpenedUntouched)
{
    // Written by a later release: an older one must neither run its migrations nor lower the version, or the later
    // release would upgrade the database a second time on its next start.
    const QString path = data() + QStringLiteral("/newer.db");
    makeDatabase(path, QStringLiteral("CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('gardé'); PRAGMA user_version = 7;"));
    int migrations = 0;
    // Passed for both callbacks, so a run of either one is counted. The counter is read only after
    // result() has waited for the opening to finish.
    auto count = [&](SqliteDb&, int, int) { ++migrations; };
    auto connection = SqliteConnection::open(path, 5, count, count).result();
    EXPECT_EQ(migrations, 0);
    EXPECT_EQ(version(connection), 7);
    EXPECT_EQ(column(query(connection, QStringLiteral("SELECT v FROM t"))), QStringList{QStringLiteral("gardé")});
}

TEST_F(Databases, SecondOpenOfAPathWhoseOpeningFailsFailsToo)
{
    // The second open arrives while the first is still migrating; it must not get a connection without a database.
    const QString path = data() + QStringLiteral("/failing.db");
    // Holds the first opening inside its callback until the second has been requested, so the
    // overlap does not depend on timing. share() makes the future copyable, as the callback is
    // handed to both calls.
    std::promise<void> secondAsked;
    auto failing = [asked = secondAsked.get_future().share()](SqliteDb&, int, int) {
        asked.wait();
        throw SqliteError(QStringLiteral("échec voulu"));
    };
    auto first = SqliteConnection::open(path, 1, failing, failing);
    auto second = SqliteConnection::open(path, 1, failing, failing);
    // Must come after the second open and before the first result(): released earlier, the overlap
    // is no longer certain; waited for earlier, the callback would never return.
    secondAsked.set_value();
    EXPECT_THROW(first.result(), SqliteError);
    EXPECT_THROW(second.result(), SqliteError);
}

TEST_F(Databases, AFileThatIsNoDatabaseIsNamedWithTheFrenchCauseFirst)
{
    // The content must not be empty, since SQLite accepts a zero-length file as a new database.
    // These bytes lack the header it looks for.
    test::writeFile(data() + QStringLiteral("/user.db"), QByteArray(8192, 'x'));
    // A try block instead of EXPECT_THROW, because the caught error's text is examined.
    // waitForFinished() throws the stored exception again.
    try {
        AppDatabases::openUser(data()).waitForFinished();
        FAIL() << "opened";
    } catch (const DatabaseOpenError& error) {
        const QString path = QFileInfo(data() + QStringLiteral("/user.db")).absoluteFilePath();
        EXPECT_EQ(error.message(), QStringLiteral("La base de données « %1 » ne peut pas être ouverte : le fichier "
                                                  "n'est pas une base de données (SQLite : file is not a database).")
                                       .arg(path));
        // namedAs() replaces only the path in the message; the French cause and SQLite's own text
        // in brackets stay the same.
        EXPECT_EQ(error.namedAs(QStringLiteral("data/user.db")).message(),
                  QStringLiteral("La base de données « data/user.db » ne peut pas être ouverte : le fichier n'est "
                                 "pas une base de données (SQLite : file is not a database)."));
    }
}
