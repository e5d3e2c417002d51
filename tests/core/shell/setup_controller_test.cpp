/*
 * Checks when a set-up record counts as done, how finishing and the resume mark change it, and how
 * ticking changes the selection. The record tests run over a real user database in a temporary
 * folder: they plant a record as raw text, build a StateStore and a SetupController over the same
 * connection, then read the kv row back directly, so what they compare is what reached the
 * database. The record has to be planted before the store is built over it. The selection test
 * needs no database and gives the controller a null store and a state made by hand.
 */
#include "core/controllers/setup/setup_controller.h"
#include "core/error.h"
#include "core/services/database/app_databases.h"
#include "core/services/interface_state/state_store.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimeZone>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// A real user database holding the set-up record as its text.
class SetupUserDb {
public:
    SetupUserDb()
    {
        auto opened = AppDatabases::openUser(dir_.path());
        opened.waitForFinished();
        connection_ = opened.result();
    }
    // The text goes in unparsed and replaces any record already under the key. Waiting for the
    // write means a store created afterwards finds it.
    void storeRecord(const char* text)
    {
        connection_->exec(u"INSERT OR REPLACE INTO kv (key, value) VALUES ('etat:installation', ?)"_s,
                          {QString::fromUtf8(text)})
            .waitForFinished();
    }
    // The stored record, parsed; null when there is none.
    Json record()
    {
        auto rows = connection_->query(u"SELECT value FROM kv WHERE key = 'etat:installation'"_s);
        rows.waitForFinished();
        // No row gives a JSON null, which a stored "null" text would give as well.
        if (rows.result().rows.empty())
            return nullptr;
        return json::parse(std::get<QString>(rows.result().rows[0][0]).toUtf8());
    }
    // The stored record with its members in key order, to compare with an expected text.
    std::string sortedRecord() { return nlohmann::json::parse(json::dump(record()).toStdString()).dump(); }
    const std::shared_ptr<SqliteConnection>& get() const { return connection_; }

private:
    // Declared before the connection, so it is destroyed after it: the folder is removed once this
    // class has let go of the database.
    QTemporaryDir dir_;
    std::shared_ptr<SqliteConnection> connection_;
};

QDateTime fixedMoment()
{
    return QDateTime(QDate(2026, 3, 1), QTime(9, 30, 15, 250), QTimeZone(3600));
}

} // namespace

// "done" must be the boolean true; the text "true" doesn't count. With a running install id, the
// record must hold the same one, so a record without "install" fails for "abc". An empty running
// id accepts a finished record whatever its "install" says.
TEST(SetupController, isDoneAnswersForTheRecordAndTheRunningInstallation)
{
    struct Case {
        const char* record; // nullptr: no record
        const char* installId;
        bool done;
    };
    const Case cases[] = {
        {nullptr, "", false},
        {R"({})", "", false},
        {R"({"done":false,"install":"abc"})", "abc", false},
        {R"({"done":"true"})", "", false},
        {R"({"done":true})", "", true},
        {R"({"done":true,"install":"abc"})", "", true},
        {R"({"done":true,"install":"abc"})", "abc", true},
        {R"({"done":true,"install":"abc"})", "autre", false},
        {R"({"done":true})", "abc", false},
        {R"([true])", "", false},
    };
    for (const Case& c : cases) {
        // A missing record becomes nullopt rather than a parsed null, as json::parse needs a text.
        const std::optional<Json> record = c.record ? std::optional<Json>(json::parse(c.record)) : std::nullopt;
        EXPECT_EQ(SetupController::isDone(record, QString::fromUtf8(c.installId)), c.done)
            << (c.record ? c.record : "none") << " / " << c.installId;
    }
}

TEST(SetupController, finishMergesTheCompletionIntoTheStoredRecord)
{
    struct Case {
        const char* before;
        const char* installId;
        const char* after;
    };
    // The expected texts have their keys in alphabetical order because sortedRecord() sorts them.
    // In the last row the running id "neuf" takes the place of "ancien".
    const Case cases[] = {
        // Nothing stored: no "install" key without an install id.
        {nullptr, "", R"({"at":"2026-03-01T08:30:15.250Z","done":true,"resume":null})"},
        // The chosen languages and an earlier install id stay; "resume" becomes an explicit null.
        {R"({"languages":["en","fr"],"install":"ancien","resume":"usage"})", "",
         R"({"at":"2026-03-01T08:30:15.250Z","done":true,"install":"ancien","languages":["en","fr"],"resume":null})"},
        {R"({"languages":["en","fr"],"install":"ancien"})", "neuf",
         R"({"at":"2026-03-01T08:30:15.250Z","done":true,"install":"neuf","languages":["en","fr"],"resume":null})"},
    };
    for (const Case& c : cases) {
        // A new database for each row, so a record finished by one row can't be merged into the
        // next.
        SetupUserDb db;
        if (c.before)
            db.storeRecord(c.before);
        StateStore store(db.get());
        SetupController controller(&store, QString::fromUtf8(c.installId), fixedMoment);
        test::await(controller.finish());
        EXPECT_EQ(db.sortedRecord(), c.after) << (c.before ? c.before : "none");
        // The record just written must satisfy isDone() for the same id. In the second row
        // "ancien" stays stored, and the empty running id accepts it.
        EXPECT_TRUE(SetupController::isDone(db.record(), QString::fromUtf8(c.installId)));
    }
}

// Without a store, finishing is an error, while marking a resume step passes silently and taking
// one gives nothing.
TEST(SetupController, finishWithoutAReadingStateStoreFails)
{
    SetupController controller(nullptr, QString());
    EXPECT_THROW(test::await(controller.finish()), SorelError);
    EXPECT_NO_THROW(test::await(controller.markResume(u"usage"_s)));
    EXPECT_EQ(test::await(controller.takeResume()), std::nullopt);
}

TEST(SetupController, theResumeMarkIsWrittenAtOnceAndConsumedByItsFirstRead)
{
    SetupUserDb db;
    db.storeRecord(R"({"languages":["fr"]})");
    {
        // The inner scope ends this store and controller before the second pair is made, so the
        // mark read later has to come from the database. The record is checked while they are
        // still alive, which shows that the write doesn't wait for their end.
        StateStore store(db.get());
        SetupController controller(&store, QString());
        test::await(controller.markResume(u"usage"_s));
        EXPECT_EQ(db.sortedRecord(), R"({"languages":["fr"],"resume":"usage"})");
    }
    // A new start of the program reads it back once.
    StateStore store(db.get());
    SetupController controller(&store, QString());
    EXPECT_EQ(test::await(controller.takeResume()), u"usage"_s);
    // Taking the mark leaves the key with a null and doesn't touch the languages; the second read
    // then finds nothing.
    EXPECT_EQ(db.sortedRecord(), R"({"languages":["fr"],"resume":null})");
    EXPECT_EQ(test::await(controller.takeResume()), std::nullopt);
}

TEST(SetupController, tickingChangesTheSelectionAndUndoesInstalled)
{
    SetupController controller(nullptr, QString());
    SetupState installed = controller.state();
    RemoteLibraryFile lsg;
    lsg.code = u"LSG"_s;
    lsg.languageCode = u"fr"_s;
    RemoteLibraryFile kjv;
    kjv.code = u"KJV"_s;
    // This file has a language name and no code, yet filesOf("en") must find it below.
    kjv.language = u"English"_s;
    RemoteLibraryFile cantiques;
    cantiques.code = u"CE"_s;
    cantiques.languageCode = u"fr"_s;
    installed.bibles = {lsg, kjv};
    installed.songbooks = {cantiques};
    installed.installed = true;
    controller.setState(installed);

    // Each toggle returns the new state, and a second one on the same key undoes the first.
    // Languages are ticked into "selected", while files work the other way round: toggling one
    // puts it in "skipped".
    EXPECT_EQ(controller.toggle(u"fr"_s).selected, QSet<QString>{u"fr"_s});
    EXPECT_FALSE(controller.state().installed);
    EXPECT_TRUE(controller.toggle(u"fr"_s).selected.isEmpty());
    EXPECT_EQ(controller.toggleFile(u"LSG"_s).skipped, QSet<QString>{u"LSG"_s});
    EXPECT_TRUE(controller.toggleFile(u"LSG"_s).skipped.isEmpty());

    QStringList french;
    // The Bibles come before the songbooks of the same language.
    for (const RemoteLibraryFile& file : controller.filesOf(u"fr"_s))
        french << file.code;
    EXPECT_EQ(french, (QStringList{u"LSG"_s, u"CE"_s}));
    ASSERT_EQ(controller.filesOf(u"en"_s).size(), 1);
    EXPECT_EQ(controller.filesOf(u"en"_s).front().code, u"KJV"_s);
}
