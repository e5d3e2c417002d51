// `.bas` documents made and read back by the server through the program's codec calls, a document that is not one
// refused, and feedback kept with its attachments.
#include "tests/server/api/server_fixture.h"

#include "core/app/app_version.h"
#include "core/json/json.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimeZone>

#include <memory>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

using DocumentsTest = ServerFixture;

// One call encodes several files, and the answers keep their order: the first document must decode
// to the agenda.
TEST_F(DocumentsTest, basDocumentsRoundTripAndForeignBytesAreRefused)
{
    ServerUser anne = registered(u"anne@exemple.fr"_s);
    BasFile agenda;
    agenda.kind = u"agenda"_s;
    agenda.name = u"Culte du dimanche"_s;
    // An explicit UTC time makes the comparison after the round trip independent of the time zone
    // of the machine.
    agenda.exported = QDateTime(QDate(2026, 3, 1), QTime(9, 30), QTimeZone::utc());
    agenda.data = Json{{"items", Json::array({"Psaume 23", "Chant 12"})}};
    // Only the kind is set, which shows that a file without name, date or data can still be
    // encoded.
    BasFile empty;
    empty.kind = u"songbook"_s;
    const QList<QByteArray> documents = await(anne.client->encodeBas({agenda, empty}));
    ASSERT_EQ(documents.size(), 2);
    EXPECT_NE(documents[0], documents[1]);
    const BasFile back = await(anne.client->decodeBas(documents[0]));
    EXPECT_EQ(back.kind, agenda.kind);
    EXPECT_EQ(back.name, agenda.name);
    EXPECT_EQ(back.exported, agenda.exported);
    EXPECT_EQ(back.data, agenda.data);
    // An empty list is a valid request that gives no documents, not an error.
    EXPECT_TRUE(await(anne.client->encodeBas({})).isEmpty());

    // Three ways to be unreadable: the signature of a ZIP archive, a real document cut after 20
    // bytes so that its start is right but its content is incomplete, and no bytes at all. All
    // three must give the same status and message.
    for (const QByteArray& foreign : {QByteArray("PK\x03\x04 pas un document"), documents[0].left(20), QByteArray()}) {
        const ApiException refused = failureOf(anne.client->decodeBas(foreign));
        EXPECT_EQ(refused.status(), 400);
        EXPECT_EQ(refused.detail(), u"Ce document .bas est illisible."_s);
    }
}

TEST_F(DocumentsTest, feedbackIsKeptWithItsAttachments)
{
    ServerUser anne = registered(u"anne@exemple.fr"_s);
    const FeedbackReceipt receipt = await(anne.client->sendFeedback(
        {{u"kind"_s, u"issue"_s}, {u"message"_s, u"La projection clignote."_s}},
        {FeedbackAttachment{u"journal.log"_s, QByteArray("ligne 1\nligne 2"), {}},
         FeedbackAttachment{u"capture.jpg"_s, QByteArray("JPEG"), {}}}));
    // The reference is built from the number of the feedback, padded to six digits. The same
    // number, unpadded, names the folder of its attachments below.
    EXPECT_EQ(receipt.reference, u"LS-000001"_s);
    // Attachments are stored under their rank, counted from 1 in the order sent; the names given
    // by the sender do not appear in the path.
    EXPECT_EQ(readFile(folder.filePath(u"files/feedback/1/1.bin"_s)), QByteArray("ligne 1\nligne 2"));
    EXPECT_EQ(readFile(folder.filePath(u"files/feedback/1/2.bin"_s)), QByteArray("JPEG"));
    const SqlResult kept = server->store().db().query(u"SELECT user_id, fields, attachments FROM feedback"_s);
    ASSERT_EQ(kept.rows.size(), 1u);
    // The client is signed in here, so the row carries the id of its account.
    EXPECT_EQ(server::cellInt(kept.rows[0][0]), await(anne.client->me()).id);
    EXPECT_TRUE(server::cellText(kept.rows[0][1]).contains(u"La projection clignote."_s));
    // The third column holds how many attachments there are, not their content.
    EXPECT_EQ(server::cellInt(kept.rows[0][2]), 2);
}

// The run command tells our server on its data folder from any other that answers on the port.
TEST_F(DocumentsTest, theIdentityRouteNamesTheProgramItsVersionAndItsDataFolderToAnyone)
{
    // A bare network manager sends no session token, so an answer shows that the route needs no
    // sign-in.
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(server->origin()).resolved(QUrl(u"/api/identite/"_s)))));
    // The server runs in this same process: the wait must let events run, or the request would
    // never be answered.
    ASSERT_TRUE(processEventsUntil([&] { return reply->isFinished(); }));
    ASSERT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
    const Json identity = json::parse(reply->readAll());
    // Whole objects are compared, so an additional field fails the test too. The folder is in
    // canonical form, with symbolic links resolved, as the server reports it.
    EXPECT_EQ(identity, (Json{{"program", "la-sorel-server"},
                              {"version", applicationVersion().toStdString()},
                              {"dataFolder", QFileInfo(folder.path()).canonicalFilePath().toStdString()}}));
}

} // namespace
} // namespace sorel::test

namespace sorel::test {
namespace {

// Feedback is anonymous: a peer sends at most thirty an hour, and the attachments kept together stay under the
// server's bound; a refused one stores nothing.
TEST_F(DocumentsTest, feedbackIsBoundedPerPeerAndInTotal)
{
    // This replaces the server of the fixture with one that keeps at most 100 bytes of
    // attachments, so that a single file of 200 goes past the bound.
    server::ServerOptions small;
    small.maxFeedbackBytes = 100;
    startServer(small);
    ServerUser anne = user();
    const QList<QPair<QString, QString>> fields{{u"kind"_s, u"issue"_s}, {u"message"_s, u"Bonjour"_s}};
    const ApiException full = failureOf(anne.client->sendFeedback(
        fields, {FeedbackAttachment{u"journal.log"_s, QByteArray(200, 'x'), {}}}));
    EXPECT_EQ(full.status(), 503);
    EXPECT_EQ(full.detail(), u"La place réservée aux avis est pleine : réessayez plus tard."_s);
    EXPECT_TRUE(server->store().db().query(u"SELECT 1 FROM feedback"_s).rows.empty());

    // Thirty times 3 bytes make 90, under the bound of 100, so room is never the reason for a
    // refusal here. That all thirty pass also shows that the refused attempt above did not use up
    // one of them.
    for (int i = 0; i < 30; ++i)
        await(anne.client->sendFeedback(fields, {FeedbackAttachment{u"a.log"_s, QByteArray(3, 'x'), {}}}));
    // Without an attachment this one needs no room, so only the hourly count can refuse it.
    const ApiException often = failureOf(anne.client->sendFeedback(fields, {}));
    EXPECT_EQ(often.status(), 429);
    EXPECT_EQ(server->store().db().query(u"SELECT 1 FROM feedback"_s).rows.size(), 30u);
}

// A database of the version before the room was counted in the store counts the attachments already kept.
TEST_F(DocumentsTest, anUpgradedDatabaseCountsTheFeedbackAlreadyKept)
{
    if (serverTestsOnPostgres())
        GTEST_SKIP() << "the earlier version is made here on the embedded engine";
    server::ServerOptions small;
    small.maxFeedbackBytes = 100;
    startServer(small);
    const QList<QPair<QString, QString>> fields{{u"kind"_s, u"issue"_s}, {u"message"_s, u"Bonjour"_s}};
    const auto attached = [](int bytes) { return QList{FeedbackAttachment{u"a.log"_s, QByteArray(bytes, 'x'), {}}}; };
    await(user().client->sendFeedback(fields, attached(60)));
    // The server must let go of its database before the test opens and alters the file directly.
    server.reset();
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(QDir(folder.path()).filePath(u"server.sqlite"_s).toUtf8().constData(), &handle), SQLITE_OK);
    // The rows of `feedback` stay, but the table that counts their room goes and the version
    // returns to 6. The next start therefore has to upgrade and work out the 60 bytes from what is
    // kept.
    ASSERT_EQ(sqlite3_exec(handle, "DROP TABLE feedback_space; DROP INDEX tokens_expiry; PRAGMA user_version=6;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(handle);
    startServer(small);
    // 60 kept and 41 more make 101, one past the bound. The next call brings exactly 100, which is
    // accepted, and shows that the refused one reserved nothing.
    EXPECT_EQ(failureOf(user().client->sendFeedback(fields, attached(41))).status(), 503);
    await(user().client->sendFeedback(fields, attached(40)));
}

TEST(RateLimiter, forgetsKeysWhoseFailuresLeftTheWindow)
{
    // The limiter allows fewer than 3 failures of a key within a window of 60. Times are passed in
    // by the caller, so the test moves the clock without waiting.
    QTemporaryDir folder;
    server::ServerStore store(folder.path(), serverDatabaseFor(folder.path()));
    server::RateLimiter limiter(store.db(), u"essai"_s, 3, 60);
    // Counted inside one transaction, as a request does.
    store.transaction([&](server::StoreDb&) {
        for (int i = 0; i < 5000; ++i)
            limiter.fail(QString::number(i), 0);
        // At 1000 the failures of time 0 are far outside the window of 60. The prefix keeps these
        // keys apart from the first 5000, so keeping both waves would give 10000.
        for (int i = 0; i < 5000; ++i)
            limiter.fail(u"nouveau-"_s + QString::number(i), 1000);
    });
    // The first wave left the window long ago: the table holds the second one, not both.
    EXPECT_LE(limiter.keys(), 5000);
    // With its failure in the second wave, these two bring the key to 3, the limit. "nouveau-2"
    // has one failure and stays allowed, as keys are counted apart.
    limiter.fail(u"nouveau-1"_s, 1000);
    limiter.fail(u"nouveau-1"_s, 1000);
    EXPECT_FALSE(limiter.allows(u"nouveau-1"_s, 1000));
    EXPECT_TRUE(limiter.allows(u"nouveau-2"_s, 1000));
}

} // namespace
} // namespace sorel::test
