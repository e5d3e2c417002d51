// The settings row of a profile: round trip, defaults, tolerant reading and the server address rule.
#include "core/services/database/app_databases.h"
#include "core/services/settings/settings_controller.h"
#include "core/services/settings/settings_service.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// SQLite ties a ":memory:" database to its connection, so it disappears with the last pointer to
// it. A test that opens the service twice must pass the same pointer both times. The result() call
// blocks until the database is open.
std::shared_ptr<SqliteConnection> memoryUser()
{
    return AppDatabases::openUser(QStringLiteral(":memory:")).result();
}

// The lambda copies the statement and its parameters, so it doesn't depend on the caller's
// arguments when it runs. Waiting makes the change visible to the next step, and rethrows an
// exception the statement has raised.
void exec(const std::shared_ptr<SqliteConnection>& c, const QString& sql, std::vector<SqlValue> params = {})
{
    c->run([sql, params](SqliteDb& db) { db.exec(sql, params); }).waitForFinished();
}

SqlResult query(const std::shared_ptr<SqliteConnection>& c, const QString& sql)
{
    return c->run([sql](SqliteDb& db) { return db.query(sql); }).result();
}

// Captures the warnings logged while it lives.
struct WarningLog {
    // Static because a Qt message handler is a plain function pointer: its lambda can't capture
    // the object. Two logs alive at once would therefore share this list.
    static inline QStringList lines;
    QtMessageHandler previous;
    WarningLog()
    {
        // Drops what an earlier log left in the shared list, so a count covers this object's
        // lifetime alone.
        lines.clear();
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            // Other message types are swallowed while the log lives, since nothing is passed on to
            // the previous handler.
            if (type == QtWarningMsg)
                lines << text;
        });
    }
    ~WarningLog() { qInstallMessageHandler(previous); }
};

} // namespace

// Nothing is saved here: opening the service is enough to write the row. The second half reads the
// table directly, to check the stored form and not just the values in memory.
TEST(SettingsService, MissingRowIsCreatedWithDefaults)
{
    auto user = memoryUser();
    auto service = test::await(SettingsService::open(user));
    EXPECT_EQ(service->current().themeMode, ThemeMode::dark);
    const SqlResult row = query(user, QStringLiteral(
        R"(SELECT "IDParametre", "ThemePrefere", "TaillePoliceInterface", "Langue", "DecalageSyncMs", "FondLecture",
           "AdresseServeur" FROM "Parametre")"));
    ASSERT_EQ(row.rows.size(), 1u);
    QStringList cells;
    for (const auto& v : row.rows[0])
        cells << sqlValueText(v);
    // Cells follow the order of the SELECT: row id 1, dark theme as 2, text scale 1.0 as 100
    // percent, then the language, a sync offset of -250 ms, the automatic paper and the loopback
    // server.
    EXPECT_EQ(cells.join(QLatin1Char('|')), QStringLiteral("1|2|100|fr|-250|auto|http://127.0.0.1:8000"));
}

TEST(SettingsService, EveryColumnSurvivesARoundTrip)
{
    auto user = memoryUser();
    auto service = test::await(SettingsService::open(user));
    AppSettings s;
    s.themeMode = ThemeMode::light;
    s.language = QStringLiteral("en");
    // The column holds whole percents: 1.37 is stored as 137 and must come back as 1.37. A scale
    // with a third decimal could not survive this.
    s.fontScale = 1.37;
    s.followAudio = false;
    s.syncOffsetMs = 420;
    s.playbackRate = 1.25;
    s.lastMessageId = QStringLiteral("fr:63-0317");
    s.checkUpdates = false;
    s.autoDownloadAudio = true;
    s.mode = AppMode::lecture;
    s.disabledModules = {AppModule::annonces, AppModule::bible};
    s.keepAwake = true;
    s.paragraphNumbers = true;
    s.readingPaper = ReadingPaper::nuit;
    s.readingFont = ReadingFont::courier;
    s.justifiedText = true;
    s.serverAddress = QStringLiteral("http://192.0.2.1:8000");
    s.allowPlainHttp = true;
    service->save(s).waitForFinished();

    // Reads through a newly opened service, because the first one could answer from the settings
    // it was just given.
    const AppSettings r = test::await(SettingsService::open(user))->current();
    EXPECT_EQ(r.themeMode, s.themeMode);
    EXPECT_EQ(r.language, s.language);
    EXPECT_DOUBLE_EQ(r.fontScale, 1.37);
    EXPECT_EQ(r.followAudio, s.followAudio);
    EXPECT_EQ(r.syncOffsetMs, s.syncOffsetMs);
    EXPECT_DOUBLE_EQ(r.playbackRate, s.playbackRate);
    EXPECT_EQ(r.lastMessageId, s.lastMessageId);
    EXPECT_EQ(r.checkUpdates, s.checkUpdates);
    EXPECT_EQ(r.autoDownloadAudio, s.autoDownloadAudio);
    EXPECT_EQ(r.mode, s.mode);
    EXPECT_EQ(r.disabledModules, s.disabledModules);
    EXPECT_EQ(r.keepAwake, s.keepAwake);
    EXPECT_EQ(r.paragraphNumbers, s.paragraphNumbers);
    EXPECT_EQ(r.readingPaper, s.readingPaper);
    EXPECT_EQ(r.readingFont, s.readingFont);
    EXPECT_EQ(r.justifiedText, s.justifiedText);
    EXPECT_EQ(r.serverAddress, s.serverAddress);
    EXPECT_TRUE(r.allowPlainHttp);
    // This host is not loopback, so it is effective only because allowPlainHttp was saved as well.
    // The next test reads a similar address without that permission and gets the loopback default.
    EXPECT_EQ(r.effectiveServerAddress(), QStringLiteral("http://192.0.2.1:8000"));
    // SqlValue keeps the type, so this also proves that the percent is stored as an integer. The
    // modules are stored by name, joined with commas and without spaces.
    EXPECT_EQ(query(user, QStringLiteral(R"(SELECT "ModulesInactifs", "TaillePoliceInterface" FROM "Parametre")")).rows[0],
              (std::vector<SqlValue>{QStringLiteral("annonces,bible"), qint64(137)}));
}

TEST(SettingsService, ColumnValuesAreReadByTheirRules)
{
    auto user = memoryUser();
    // Each value breaks a rule in its own way: a null theme, a module list with spaces and an
    // unknown name, unknown paper and font names, a flag of 2 and a mode of 7. Columns left out
    // take the table's defaults.
    exec(user, QStringLiteral(R"(INSERT INTO "Parametre" ("IDParametre", "ThemePrefere", "ModulesInactifs",
        "FondLecture", "PoliceLecture", "SuivreAudio", "ModeLecture", "AdresseServeur")
        VALUES (1, NULL, ' editeur ,annonces,inconnu', 'rose', 'inconnue', 2, 7, 'http://192.0.2.7:8000'))"));
    const AppSettings s = test::await(SettingsService::open(user))->current();
    EXPECT_EQ(s.themeMode, ThemeMode::system);
    // Names are trimmed, the unknown one is dropped and the stored order is kept, so editeur stays
    // ahead of annonces.
    EXPECT_EQ(s.disabledModules, (std::vector<AppModule>{AppModule::editeur, AppModule::annonces}));
    EXPECT_EQ(s.readingPaper, ReadingPaper::autoPaper);
    EXPECT_EQ(s.readingFont, ReadingFont::literata);
    EXPECT_FALSE(s.followAudio);
    EXPECT_EQ(s.mode, AppMode::projection);
    // A plain-HTTP address beyond loopback is not used unless allowed explicitly; loopback is.
    EXPECT_EQ(s.effectiveServerAddress(), QStringLiteral("http://127.0.0.1:8000"));
    for (const char* loopback : {"http://127.0.0.1:9000", "http://localhost:8000", "http://[::1]:8000"}) {
        // The copy still lacks permission for plain HTTP, so these addresses pass for being
        // loopback. Their port is kept as well.
        AppSettings local = s;
        local.serverAddress = QString::fromLatin1(loopback);
        EXPECT_EQ(local.effectiveServerAddress(), local.serverAddress);
    }
}

TEST(SettingsService, WrongTypeFallsBackPerColumnAndLogsOneLine)
{
    auto user = memoryUser();
    // SQLite keeps text that can't be converted in a numeric column, so this insert succeeds and
    // the bad values are met only on reading.
    exec(user, QStringLiteral(R"(INSERT INTO "Parametre" ("IDParametre", "DecalageSyncMs", "TaillePoliceInterface",
        "Langue", "VitesseLecture") VALUES (1, 'beaucoup', 'grand', 'en', 'vite'))"));
    // Must exist before the service opens, as the row is read and the warning logged during that
    // call.
    WarningLog log;
    const AppSettings s = test::await(SettingsService::open(user))->current();
    EXPECT_EQ(s.syncOffsetMs, -250);
    EXPECT_DOUBLE_EQ(s.fontScale, 1.0);
    EXPECT_DOUBLE_EQ(s.playbackRate, 1.0);
    EXPECT_EQ(s.language, QStringLiteral("en"));
    // Three columns are unreadable, yet they share one line. The assertion stops the test here
    // when the list is empty, before its first element is read.
    ASSERT_EQ(WarningLog::lines.size(), 1);
    EXPECT_TRUE(WarningLog::lines[0].contains(QStringLiteral("DecalageSyncMs")));
    EXPECT_TRUE(WarningLog::lines[0].contains(QStringLiteral("VitesseLecture")));
}

TEST(AppSettings, ShownModulesFollowModeAndDisabledSet)
{
    AppSettings s;
    s.mode = AppMode::lecture;
    for (AppModule m : allModules)
        EXPECT_EQ(s.shows(m), m != AppModule::editeur && m != AppModule::annonces);
    // The disabled set counts in both modes, while editeur and annonces are hidden by reading mode
    // itself. Going back to projection therefore shows editeur again without any change to the
    // set.
    s.disabledModules = {AppModule::bible};
    EXPECT_FALSE(s.shows(AppModule::bible));
    s.mode = AppMode::projection;
    EXPECT_FALSE(s.shows(AppModule::bible));
    EXPECT_TRUE(s.shows(AppModule::editeur));
    EXPECT_EQ(textOf(AppModule::partitions).label, QStringLiteral("Partitions solfa"));
    EXPECT_EQ(textOf(AppMode::lecture).label, QStringLiteral("Mode lecture"));
}

TEST(SettingsController, SettersBoundAndKeepValuesThenSaveAtOnce)
{
    auto user = memoryUser();
    SettingsController controller(test::await(SettingsService::open(user)));
    int published = 0;
    QObject::connect(&controller, &SettingsController::changed, [&] { ++published; });

    // The scale is bounded to 0.8 through 1.8 before it is published and saved: 2.5 becomes 1.8,
    // stored as 180, and 0.5 becomes 0.8.
    controller.setFontScale(2.5).waitForFinished();
    EXPECT_DOUBLE_EQ(controller.state().fontScale, 1.8);
    EXPECT_EQ(query(user, QStringLiteral(R"(SELECT "TaillePoliceInterface" FROM "Parametre")")).rows[0][0],
              SqlValue(qint64(180)));
    controller.setFontScale(0.5).waitForFinished();
    EXPECT_DOUBLE_EQ(controller.state().fontScale, 0.8);

    controller.setLastMessage(QStringLiteral("fr:1")).waitForFinished();
    // A null message leaves the last one in place; it doesn't clear it.
    controller.setLastMessage(std::nullopt).waitForFinished();
    EXPECT_EQ(controller.state().lastMessageId, QStringLiteral("fr:1"));

    controller.setModule(AppModule::agenda, false).waitForFinished();
    // Disabling a module twice must leave a single entry, or enabling it once might not bring it
    // back.
    controller.setModule(AppModule::agenda, false).waitForFinished();
    EXPECT_EQ(controller.state().disabledModules, std::vector<AppModule>{AppModule::agenda});
    controller.setModule(AppModule::agenda, true).waitForFinished();
    EXPECT_TRUE(controller.state().disabledModules.empty());
    // One signal for each of the seven setter calls, including the null message and the repeated
    // disable, which change nothing.
    EXPECT_EQ(published, 7);
}

TEST(SettingsController, FailedSaveKeepsPublishedStateAndReportsTheError)
{
    auto user = memoryUser();
    SettingsController controller(test::await(SettingsService::open(user)));
    // With its table gone the next save must fail. The error reaches the caller through the
    // returned future, but the new mode stays published: there is no rollback, and
    // projectionMode() follows the state in memory.
    exec(user, QStringLiteral(R"(DROP TABLE "Parametre")"));
    EXPECT_THROW(controller.setMode(AppMode::lecture).waitForFinished(), SqliteError);
    EXPECT_EQ(controller.state().mode, AppMode::lecture);
    EXPECT_FALSE(controller.projectionMode());
}
