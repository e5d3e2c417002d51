// Two computers of one account syncing through the project's server: the second one's first run restores the
// first one's scores and files and merges the song lists; then edits, deletions, an edit after a deletion and a
// conflict on the lists (merged, the later edit kept) travel both ways, and an unchanged profile sends nothing.
// Items never exchanged and local copies that cannot be read are never removed; keys that are not ours are passed
// over.
#include "tests/server/cloud_sync/cloud_fixture.h"

#include "core/controllers/sync/cloud_sync_controller.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/models/scores/score_entry.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/models/sync/cloud_sync.h"
#include "core/services/bibles/bible_repository.h"
#include "core/services/scores/score_store.h"
#include "core/services/songbooks/song_lists_controller.h"
#include "core/services/songbooks/songbook_store.h"
#include "core/services/sync/sync_service.h"

#include "tests/support/virtual_timer.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

QByteArray songbookBytes(const QString& title, const QString& verse)
{
    return json::dump(Json{{"Songs", Json::array({Json{{"ID", 1}, {"Text", "Chant"},
                                                       {"Verses", Json::array({Json{{"ID", 1}, {"Text", verse.toStdString()}}})}}})},
                           {"Text", title.toStdString()}});
}

// One computer's profile: the stores and controllers a run reads, on virtual timers.
struct Profile {
    std::unique_ptr<Computer> computer;
    QString email;
    std::shared_ptr<ScoreStore> scoreStore;
    std::shared_ptr<ScoresController> scores;
    std::shared_ptr<SongbookStore> songbooks;
    std::shared_ptr<BibleRepository> bibles;
    std::shared_ptr<SongListsController> lists;
    std::shared_ptr<VirtualTimer::Clock> clock = std::make_shared<VirtualTimer::Clock>();
    std::shared_ptr<VirtualTimer::Clock> period = std::make_shared<VirtualTimer::Clock>();
    std::unique_ptr<CloudSyncController> sync;
    QStringList changed;

    Profile(std::unique_ptr<Computer> made, QString account)
        : computer(std::move(made))
        , email(std::move(account))
    {
        const QDir root(computer->folder);
        scoreStore = std::make_shared<ScoreStore>(root.filePath(u"partitions"_s));
        scores = std::make_shared<ScoresController>(scoreStore);
        songbooks = std::make_shared<SongbookStore>(root.filePath(u"songbooks"_s));
        bibles = std::make_shared<BibleRepository>(root.filePath(u"bibles"_s));
        lists = std::make_shared<SongListsController>(computer->annotations);
        await(lists->build());
        CloudSyncSources sources;
        sources.api = computer->api;
        sources.annotations = computer->annotations;
        sources.journal = std::make_shared<SyncService>(computer->api, computer->annotations, u"Poste"_s);
        sources.scores = scores;
        sources.songLists = lists;
        sources.bibles = bibles;
        sources.songbooks = songbooks;
        sources.account = [this]() -> std::optional<QString> { return email.isEmpty() ? std::nullopt : std::optional(email); };
        sources.changed = [this](const QString& what) { changed << what; };
        sync = std::make_unique<CloudSyncController>(std::move(sources), std::make_unique<VirtualTimer>(clock),
                                                     std::make_unique<VirtualTimer>(period));
    }

    // One run; its summary, or its error text prefixed with "erreur : ".
    QString run(bool restore = false)
    {
        QFuture<void> running = sync->synchronize(restore);
        EXPECT_TRUE(processEventsUntil([&] { return running.isFinished(); }, 60'000));
        const CloudSyncState& s = sync->state();
        EXPECT_FALSE(s.busy);
        return s.erreur ? u"erreur : "_s + *s.erreur : s.summary.value_or(u"(rien)"_s);
    }

    std::shared_ptr<ScoreEntry> addScore(const QString& title)
    {
        NewScore fields;
        fields.title = title;
        return scores->create(fields);
    }
    QStringList scoreTitles() const
    {
        QStringList titles;
        for (const auto& entry : scores->state().entries)
            titles << entry->doc->title;
        titles.sort();
        return titles;
    }
    QStringList listNames() const
    {
        QStringList names;
        for (const SongList& list : lists->state().value_or(SongLists{}))
            names << list.name;
        return names;
    }
    QStringList songbookCodes() const
    {
        QStringList codes;
        for (const SongbookMeta& meta : await(songbooks->list()))
            codes << meta.code;
        return codes;
    }
    QStringList bibleCodes() const
    {
        QStringList codes;
        for (const BibleInfo& info : await(bibles->installed()))
            codes << info.code;
        return codes;
    }
    SyncRecord record() const { return SyncRecord::read(computer->value(SyncRecord::storageKey)); }
};

SongList songList(const QString& id, const QString& name, int day)
{
    SongList list;
    list.id = id;
    list.name = name;
    list.updatedAt = QDateTime(QDate(2026, 3, day), QTime(9, 0), Qt::UTC);
    return list;
}

using CloudSync = CloudFixture;

TEST_F(CloudSync, twoComputersRestoreAndExchangeTheirItems)
{
    Profile a(computer(u"a"_s), u"anne@exemple.fr"_s);
    registerAccount(*a.computer, a.email);
    const std::shared_ptr<ScoreEntry> hallelujah = a.addScore(u"Alléluia"_s);
    a.addScore(u"Gloire"_s);
    await(a.songbooks->install(u"chants"_s, songbookBytes(u"Chants"_s, u"premier couplet"_s)));
    await(a.bibles->importBytes(R"({"Text":"Ma Bible","Testaments":[]})", u"mabible"_s, u"bibles"_s, u"Ma Bible"_s));
    await(a.lists->save({songList(u"l1"_s, u"Dimanche"_s, 1)}));
    EXPECT_EQ(a.run(), u"5 éléments envoyés, 0 reçu."_s);

    // B's first run restores what A sent and merges its own list in, which it sends back.
    Profile b(computer(u"b"_s), u"anne@exemple.fr"_s);
    signIn(*b.computer, b.email);
    await(b.lists->save({songList(u"l2"_s, u"Mercredi"_s, 2)}));
    EXPECT_EQ(b.run(), u"1 élément envoyé, 5 reçus."_s);
    EXPECT_EQ(b.scoreTitles(), (QStringList{u"Alléluia"_s, u"Gloire"_s}));
    EXPECT_EQ(b.songbookCodes(), QStringList{u"chants"_s});
    EXPECT_EQ(b.bibleCodes(), QStringList{u"mabible"_s});
    EXPECT_EQ(b.listNames(), (QStringList{u"Dimanche"_s, u"Mercredi"_s}));
    EXPECT_TRUE(b.changed.contains(u"bibles"_s) && b.changed.contains(u"songbooks"_s));
    EXPECT_EQ(b.run(), u"Tout est à jour."_s) << "what was fetched is not sent back";

    EXPECT_EQ(a.run(), u"0 élément envoyé, 1 reçu."_s);
    EXPECT_EQ(a.listNames(), (QStringList{u"Dimanche"_s, u"Mercredi"_s}));

    // An edit on A.
    hallelujah->doc->title = u"Alléluia, amen"_s;
    a.scores->saved(hallelujah);
    EXPECT_EQ(a.run(), u"1 élément envoyé, 0 reçu."_s);
    EXPECT_EQ(b.run(), u"0 élément envoyé, 1 reçu."_s);
    EXPECT_EQ(b.scoreTitles(), (QStringList{u"Alléluia, amen"_s, u"Gloire"_s}));

    // A delete on B goes to the server, then off A.
    for (const auto& entry : b.scores->state().entries)
        if (entry->doc->title == u"Gloire"_s)
            await(b.scores->deleteForever(entry->id));
    EXPECT_EQ(b.run(), u"1 élément envoyé, 0 reçu."_s);
    EXPECT_EQ(a.run(), u"0 élément envoyé, 1 reçu."_s);
    EXPECT_EQ(a.scoreTitles(), QStringList{u"Alléluia, amen"_s});

    // An edit on A after B deleted the songbook: A's edit is sent again and B gets it back.
    await(b.songbooks->remove(u"chants"_s));
    EXPECT_EQ(b.run(), u"1 élément envoyé, 0 reçu."_s);
    await(a.songbooks->install(u"chants"_s, songbookBytes(u"Chants"_s, u"couplet revu"_s)));
    EXPECT_EQ(a.run(), u"1 élément envoyé, 0 reçu."_s);
    EXPECT_EQ(b.run(), u"0 élément envoyé, 1 reçu."_s);
    EXPECT_EQ(await(b.songbooks->bytes(u"chants"_s)), songbookBytes(u"Chants"_s, u"couplet revu"_s));

    // A conflict on the lists: A saved first, B renamed a list later. B's refused save merges the two (the later
    // update wins per list) and sends the merge, so B's rename and A's new list live on both computers.
    await(a.lists->save({songList(u"l1"_s, u"Dimanche"_s, 1), songList(u"l2"_s, u"Mercredi"_s, 2),
                         songList(u"l3"_s, u"Vendredi"_s, 3)}));
    await(b.lists->save({songList(u"l1"_s, u"Dimanche matin"_s, 4), songList(u"l2"_s, u"Mercredi"_s, 2)}));
    EXPECT_EQ(a.run(), u"1 élément envoyé, 0 reçu."_s);
    EXPECT_EQ(b.run(), u"1 élément envoyé, 1 reçu."_s);
    const QStringList merged{u"Dimanche matin"_s, u"Mercredi"_s, u"Vendredi"_s};
    EXPECT_EQ(b.listNames(), merged);
    EXPECT_EQ(a.run(), u"0 élément envoyé, 1 reçu."_s);
    EXPECT_EQ(a.listNames(), merged);
    EXPECT_EQ(a.run(), u"Tout est à jour."_s);
    EXPECT_EQ(b.run(), u"Tout est à jour."_s);
}

TEST_F(CloudSync, aSignOutDuringARunAlsoSendsWhatWasSavedAfterTheRunPassedItsStep)
{
    Profile a(computer(u"a"_s), u"anne@exemple.fr"_s);
    registerAccount(*a.computer, a.email);
    a.addScore(u"Alléluia"_s);
    // As the run moves from the scores to the lists, the user saves a score and signs out.
    std::optional<std::optional<QString>> refusal;
    auto signOut = [&]() -> QCoro::Task<> { refusal = co_await a.sync->sendBeforeLogout(); };
    std::optional<QCoro::Task<>> signingOut;
    QObject::connect(a.sync.get(), &StateNotifierBase::stateChanged, [&] {
        if (signingOut || a.sync->state().etape != u"Mes listes"_s)
            return;
        a.addScore(u"Gloire"_s);
        signingOut.emplace(signOut());
    });
    QFuture<void> running = a.sync->synchronize();
    ASSERT_TRUE(processEventsUntil([&] { return refusal.has_value(); }));
    EXPECT_EQ(*refusal, std::nullopt);
    EXPECT_EQ(a.record().scores.size(), 2) << "the score saved during the run is on the server";

    Profile b(computer(u"b"_s), u"anne@exemple.fr"_s);
    signIn(*b.computer, b.email);
    EXPECT_FALSE(b.run().startsWith(u"erreur"_s));
    EXPECT_EQ(b.scoreTitles(), (QStringList{u"Alléluia"_s, u"Gloire"_s}));
}

TEST_F(CloudSync, itemsNeverExchangedAndUnreadableCopiesStayAndForeignKeysArePassedOver)
{
    Profile a(computer(u"a"_s), u"anne@exemple.fr"_s);
    registerAccount(*a.computer, a.email);
    for (const char* code : {"chants", "casse"})
        await(a.songbooks->install(QString::fromLatin1(code), songbookBytes(u"Chants"_s, u"couplet"_s)));
    EXPECT_EQ(a.run(), u"3 éléments envoyés, 0 reçu."_s); // with the (empty) song lists
    await(a.songbooks->remove(u"chants"_s));
    await(a.songbooks->remove(u"casse"_s));
    EXPECT_EQ(a.run(), u"2 éléments envoyés, 0 reçu."_s); // both deleted on the server: tombstones

    // C holds books of those codes that it never exchanged, one of them with an unreadable side-car, and a
    // record with keys of nobody.
    Profile c(computer(u"c"_s), u"anne@exemple.fr"_s);
    signIn(*c.computer, c.email);
    await(c.songbooks->install(u"chants"_s, songbookBytes(u"Mes chants"_s, u"à moi"_s)));
    await(c.songbooks->install(u"casse"_s, songbookBytes(u"Cassé"_s, u"à moi"_s)));
    writeFile(c.songbooks->folder() + u"/casse.meta.json"_s, "{ illisible");
    SyncRecord foreign;
    foreign.scores.insert(u"pas-une-cle"_s, HashMark{u"x"_s, u"y"_s});
    foreign.files.insert(u"bible"_s, HashMark{u"x"_s, u"y"_s});
    foreign.files.insert(u"image/a/b"_s, HashMark{u"x"_s, u"y"_s});
    auto writing = c.computer->annotations->setValue(SyncRecord::storageKey, foreign.toText());
    writing.waitForFinished();
    EXPECT_EQ(c.run(), u"1 élément envoyé, 1 reçu."_s) << "the readable book is sent, the unreadable one left alone";
    EXPECT_TRUE(QFile::exists(c.songbooks->pathOf(u"casse"_s)));
    EXPECT_EQ(c.songbookCodes(), QStringList{u"chants"_s});
    EXPECT_TRUE(c.record().scores.contains(u"pas-une-cle"_s)) << "passed over, not acted on";
}

TEST_F(CloudSync, scoresOfOtherProgramsOnTheAccountArePassedOverWhetherTheyImportOrNot)
{
    Profile a(computer(u"a"_s), u"anne@exemple.fr"_s);
    registerAccount(*a.computer, a.email);
    const QString imported = u"<score-partwise version=\"4.0\"><part-list><score-part id=\"P1\"><part-name>S"
                             "</part-name></score-part></part-list><part id=\"P1\"><measure number=\"1\"><attributes>"
                             "<divisions>1</divisions></attributes><note><pitch><step>C</step><octave>4</octave>"
                             "</pitch><duration>4</duration></note></measure></part></score-partwise>"_s;
    const QString refused = u"<score-partwise><part-list/></score-partwise>"_s;
    for (const QString& xml : {imported, refused})
        EXPECT_TRUE(await(a.computer->api->saveScore(scoreKey(xml), xml, ScoreServerMeta{}, u"Ailleurs"_s,
                                                     QDateTime::currentDateTimeUtc())));
    const QString summary = a.run();
    EXPECT_FALSE(summary.startsWith(u"erreur"_s)) << summary.toStdString();
    EXPECT_TRUE(a.scoreTitles().isEmpty());
}

TEST_F(CloudSync, aRunWithNobodySignedInDoesNothingAndAFailedRunKeepsWhatItExchanged)
{
    Profile a(computer(u"a"_s), QString());
    a.addScore(u"Alléluia"_s);
    QFuture<void> idle = a.sync->synchronize();
    ASSERT_TRUE(processEventsUntil([&] { return idle.isFinished(); }));
    EXPECT_EQ(a.sync->state(), CloudSyncState{});

    a.email = u"anne@exemple.fr"_s;
    registerAccount(*a.computer, a.email);
    a.addScore(u"Gloire"_s);
    EXPECT_EQ(a.run(), u"3 éléments envoyés, 0 reçu."_s); // with the (empty) song lists
    EXPECT_EQ(a.record().scores.size(), 2);
    const CloudSyncState done = a.sync->state();

    server.reset(); // the server stops
    a.addScore(u"Troisième"_s);
    EXPECT_TRUE(a.run().startsWith(u"erreur : "_s));
    EXPECT_EQ(a.sync->state().lastSync, done.lastSync);
    EXPECT_FALSE(a.sync->state().summary);
    EXPECT_EQ(a.record().scores.size(), 2);
    const std::optional<QString> refusal = await(a.sync->sendBeforeLogout());
    EXPECT_EQ(refusal, a.sync->state().erreur) << "the sign-out learns why nothing went";
}

} // namespace
} // namespace sorel::test
