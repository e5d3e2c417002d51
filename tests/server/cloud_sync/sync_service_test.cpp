// The annotation journal between computers of one account: the outbox pushed in pages of 500, the other computers'
// entries pulled and applied only when newer, a new account or server pulled from the start, a forgotten device
// registered again once, a large pull written in a few commits, a failed pull keeping the pages before it, and a
// server whose cursor stands still stopped with an error.
#include "tests/server/cloud_sync/cloud_fixture.h"
#include "tests/support/loopback_timeouts.h"

#include "core/json/json.h"
#include "core/services/sync/sync_service.h"

#include "tests/support/api_test_server.h"

#include <QDir>
#include <QRegularExpression>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

using AnnotationSync = CloudFixture;

SyncReport synced(Computer& computer, const QString& email)
{
    SyncService service(computer.api, computer.annotations, u"Poste de test"_s);
    return await(service.synchronize(email));
}

QStringList noteTexts(Computer& computer)
{
    auto reading = computer.annotations->allNotes();
    reading.waitForFinished();
    QStringList texts;
    for (const Note& note : reading.result())
        texts << note.text;
    texts.sort();
    return texts;
}

Note savedNote(Computer& computer, std::optional<QString> guid, const QString& text)
{
    auto saving = computer.annotations->saveNote(std::move(guid), u"fr:65-0101"_s, std::nullopt, text);
    saving.waitForFinished();
    return saving.result();
}

// `count` outbox rows of notes: one note saved as the program saves it, and copies of its entry under other
// guids, written at once.
void fillOutbox(Computer& computer, int count)
{
    savedNote(computer, std::nullopt, u"Note"_s);
    auto reading = computer.user->query(u"SELECT payload FROM outbox"_s);
    reading.waitForFinished();
    const Json model = json::parse(std::get<QString>(reading.result().rows.at(0).at(0)).toUtf8());
    std::vector<std::vector<SqlValue>> rows;
    for (int i = 1; i < count; ++i) {
        const QString guid = u"note-%1"_s.arg(i, 4, 10, QChar(u'0'));
        Json payload = model;
        payload["guid"] = guid.toStdString();
        rows.push_back({u"sortie-%1"_s.arg(i), u"note"_s, guid, QString::fromUtf8(json::dump(payload)),
                        u"2026-03-01T10:%1:%2Z"_s.arg(i / 60, 2, 10, QChar(u'0')).arg(i % 60, 2, 10, QChar(u'0'))});
    }
    auto writing = computer.user->run([rows](SqliteDb& db) {
        db.execBatch(u"INSERT INTO outbox (client_entry_id, entity, guid, payload, updated_at) VALUES (?, ?, ?, ?, ?)"_s,
                     rows);
    });
    writing.waitForFinished();
}

TEST_F(AnnotationSync, theOutboxGoesInPagesOf500AndOnlyNewerEntriesAreApplied)
{
    auto a = computer(u"a"_s);
    auto b = computer(u"b"_s);
    registerAccount(*a, u"anne@exemple.fr"_s);
    signIn(*b, u"anne@exemple.fr"_s);

    fillOutbox(*a, 1200);
    printed.clear();
    const SyncReport first = synced(*a, u"anne@exemple.fr"_s);
    EXPECT_EQ(first.sent, 1200);
    EXPECT_EQ(a->outboxSize(), 0);
    QList<int> pages;
    static const QRegularExpression received(u"Journal reçu de .* : (\\d+) entrée"_s);
    for (auto match = received.globalMatch(printed); match.hasNext();)
        pages << match.next().captured(1).toInt();
    EXPECT_EQ(pages, (QList<int>{500, 500, 200}));

    const SyncReport pulled = synced(*b, u"anne@exemple.fr"_s);
    EXPECT_EQ(pulled.sent, 0);
    EXPECT_EQ(pulled.applied, 1200) << "every page of the server is pulled";
    EXPECT_EQ(synced(*b, u"anne@exemple.fr"_s).applied, 0) << "the stored cursor starts after them";

    // A newer edit on B and an older one on A: each computer keeps the newer text.
    const Note shared = savedNote(*a, std::nullopt, u"première"_s);
    synced(*a, u"anne@exemple.fr"_s);
    EXPECT_EQ(synced(*b, u"anne@exemple.fr"_s).applied, 1);
    a->clock = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    b->clock = QDateTime(QDate(2026, 3, 3), QTime(9, 0), Qt::UTC);
    savedNote(*b, shared.guid, u"de B, plus tard"_s);
    savedNote(*a, shared.guid, u"de A, plus tôt"_s);
    synced(*a, u"anne@exemple.fr"_s);
    const SyncReport onB = synced(*b, u"anne@exemple.fr"_s);
    EXPECT_EQ(onB.sent, 1);
    EXPECT_EQ(onB.applied, 0) << "A's older edit leaves B's note";
    EXPECT_EQ(synced(*a, u"anne@exemple.fr"_s).applied, 1);
    EXPECT_TRUE(noteTexts(*a).contains(u"de B, plus tard"_s));
    EXPECT_TRUE(noteTexts(*b).contains(u"de B, plus tard"_s));
    EXPECT_FALSE(noteTexts(*b).contains(u"de A, plus tôt"_s));
}

// SQLite's count of the write transactions committed to a database file (its header's change counter).
quint32 commitsOf(const QString& databaseFile)
{
    const QByteArray header = readFile(databaseFile).left(28);
    return header.size() < 28 ? 0 : qFromBigEndian<quint32>(header.constData() + 24);
}

TEST_F(AnnotationSync, aLargePullIsWrittenInAFewCommitsWithItsCursor)
{
    auto a = computer(u"a"_s);
    auto b = computer(u"b"_s);
    registerAccount(*a, u"anne@exemple.fr"_s);
    signIn(*b, u"anne@exemple.fr"_s);
    fillOutbox(*a, 2200);
    synced(*a, u"anne@exemple.fr"_s);

    // 11 pages of 200: three commits for the device's registration, then one for each 2,000 entries with the
    // cursor (a commit a page and one a cursor made 25).
    const QString file = QDir(b->folder).filePath(u"user.db"_s);
    const quint32 before = commitsOf(file);
    EXPECT_EQ(synced(*b, u"anne@exemple.fr"_s).applied, 2200);
    EXPECT_LE(commitsOf(file) - before, 5u);
    EXPECT_EQ(synced(*b, u"anne@exemple.fr"_s).applied, 0) << "the stored cursor is the last page's";
    EXPECT_EQ(noteTexts(*b).size(), 2200);
}

TEST_F(AnnotationSync, anotherAccountOrServerRegistersAgainAndPullsFromTheStart)
{
    auto bobsOwn = computer(u"bob"_s);
    registerAccount(*bobsOwn, u"bob@exemple.fr"_s);
    savedNote(*bobsOwn, std::nullopt, u"note de Bob"_s);
    synced(*bobsOwn, u"bob@exemple.fr"_s); // Bob's entry comes first in the server's journal

    auto a = computer(u"a"_s);
    auto b = computer(u"b"_s);
    registerAccount(*a, u"anne@exemple.fr"_s);
    signIn(*b, u"anne@exemple.fr"_s);
    savedNote(*a, std::nullopt, u"note d'Anne"_s);
    savedNote(*a, std::nullopt, u"autre note d'Anne"_s);
    synced(*a, u"anne@exemple.fr"_s);
    EXPECT_EQ(synced(*b, u"anne@exemple.fr"_s).applied, 2);
    EXPECT_EQ(b->value(SyncService::registeredKey), server->origin() + u"|anne@exemple.fr"_s);
    const qint64 annesCursor = b->value(SyncService::cursorKey).toLongLong();
    EXPECT_GT(annesCursor, 1);

    // B signs in as Bob: registered for him, and his journal read from 0 (his entry lies before Anne's cursor).
    await(b->api->logout());
    signIn(*b, u"bob@exemple.fr"_s);
    EXPECT_EQ(synced(*b, u"bob@exemple.fr"_s).applied, 1);
    EXPECT_EQ(b->value(SyncService::registeredKey), server->origin() + u"|bob@exemple.fr"_s);
    EXPECT_TRUE(noteTexts(*b).contains(u"note de Bob"_s));

    // Another server: registered there, from 0 again.
    auto other = startServer(folder.filePath(u"autre-serveur"_s));
    auto c = computer(u"c"_s, other->origin());
    registerAccount(*c, u"anne@exemple.fr"_s);
    savedNote(*c, std::nullopt, u"sur l'autre serveur"_s);
    synced(*c, u"anne@exemple.fr"_s);
    Computer& moved = *b;
    moved.api = std::make_shared<ApiClient>(other->origin(), moved.tokens, test::loopbackTimeouts());
    signIn(moved, u"anne@exemple.fr"_s);
    EXPECT_EQ(synced(moved, u"anne@exemple.fr"_s).applied, 1);
    EXPECT_EQ(moved.value(SyncService::registeredKey), other->origin() + u"|anne@exemple.fr"_s);
}

// The server's answers scripted: a device it forgot, a cursor that stands still.
struct ScriptedJournal : CloudFixture {
    ApiTestServer scripted;
    std::unique_ptr<Computer> here;
    int pushesRefused = 0; // the first pushes answered "Appareil inconnu."
    QByteArray pullAnswer = R"({"entries":[],"cursor":9,"has_more":false})";

    void SetUp() override
    {
        CloudFixture::SetUp();
        here = computer(u"ici"_s, scripted.origin());
        await(here->tokens->save(u"acces"_s, u"renouvellement"_s));
        auto writing = here->annotations->setValue(SyncService::registeredKey, scripted.origin() + u"|anne@exemple.fr"_s);
        writing.waitForFinished();
        scripted.route("POST", u"/api/sync/devices/"_s, [](const LoggedRequest&) { return ScriptedResponse::json(201, "{}"); });
        scripted.route("POST", u"/api/sync/push/"_s, [this](const LoggedRequest&) {
            if (pushesRefused-- > 0)
                return ScriptedResponse::json(404, R"({"detail":"Appareil inconnu."})");
            return ScriptedResponse::json(200, R"({"accepted":1})");
        });
        scripted.route("GET", u"/api/sync/pull/"_s, [this](const LoggedRequest&) { return ScriptedResponse::json(200, pullAnswer); });
    }
    void setCursor(const QString& text)
    {
        auto writing = here->annotations->setValue(SyncService::cursorKey, text);
        writing.waitForFinished();
    }
    QStringList sinceAsked() const
    {
        QStringList since;
        for (const LoggedRequest& request : scripted.requestsTo(u"/api/sync/pull/"_s))
            for (const auto& [key, value] : request.query)
                if (key == u"since"_s)
                    since << value;
        return since;
    }
};

TEST_F(ScriptedJournal, aForgottenDeviceIsRegisteredAgainOnceWithItsCursorKept)
{
    savedNote(*here, std::nullopt, u"une note"_s);
    setCursor(u"7"_s);
    pushesRefused = 1;
    const SyncReport report = synced(*here, u"anne@exemple.fr"_s);
    EXPECT_EQ(report.sent, 1);
    EXPECT_EQ(scripted.requestsTo(u"/api/sync/devices/"_s).size(), 1);
    EXPECT_EQ(sinceAsked(), QStringList{u"7"_s}) << "the cursor is not set back";
    EXPECT_EQ(here->value(SyncService::cursorKey), u"9"_s);

    // Forgotten again right after registering: the second refusal is the caller's.
    savedNote(*here, std::nullopt, u"une autre"_s);
    pushesRefused = 2;
    try {
        synced(*here, u"anne@exemple.fr"_s);
        ADD_FAILURE() << "the second refusal passed";
    } catch (const ApiException& error) {
        EXPECT_EQ(error.status(), 404);
    }
    EXPECT_EQ(scripted.requestsTo(u"/api/sync/devices/"_s).size(), 2) << "one registration per call";
    EXPECT_EQ(here->outboxSize(), 1);
}

TEST_F(ScriptedJournal, theCursorIsReadLenientlyAndAStandingCursorFails)
{
    const struct {
        const char* stored;
        const char* asked;
    } cursors[] = {{"", "0"}, {"abc", "0"}, {"12", "12"}};
    for (const auto& c : cursors) {
        setCursor(QString::fromLatin1(c.stored));
        const qsizetype before = sinceAsked().size();
        synced(*here, u"anne@exemple.fr"_s);
        EXPECT_EQ(sinceAsked().mid(before), QStringList{QString::fromLatin1(c.asked)}) << c.stored;
    }

    setCursor(u"5"_s);
    pullAnswer = R"({"entries":[],"cursor":5,"has_more":true})";
    const qsizetype before = sinceAsked().size();
    EXPECT_THROW(synced(*here, u"anne@exemple.fr"_s), SyncError);
    EXPECT_EQ(sinceAsked().size() - before, 1) << "the same page is not asked again";
    EXPECT_EQ(here->value(SyncService::cursorKey), u"5"_s);
}

TEST_F(ScriptedJournal, aPullThatFailsKeepsThePagesBeforeItWithTheirCursor)
{
    setCursor(u"3"_s);
    int pulls = 0;
    scripted.route("GET", u"/api/sync/pull/"_s, [&](const LoggedRequest&) {
        return ++pulls == 1 ? ScriptedResponse::json(200, R"({"entries":[],"cursor":12,"has_more":true})")
                            : ScriptedResponse::json(500, R"({"detail":"Panne."})");
    });
    EXPECT_THROW(synced(*here, u"anne@exemple.fr"_s), ApiException);
    EXPECT_EQ(pulls, 2);
    EXPECT_EQ(here->value(SyncService::cursorKey), u"12"_s);
}

} // namespace
} // namespace sorel::test
