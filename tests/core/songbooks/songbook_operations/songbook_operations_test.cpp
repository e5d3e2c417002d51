// The book operations of the songbook controller over a real store, real song files and the scripted API server
// on 127.0.0.1: creating, importing, installing and restoring from the server, uploading, updating and removing,
// one after another, each ending in one message.
#include "core/controllers/songbooks/songbook_controller.h"
#include "core/io/atomic_file.h"
#include "core/models/api/api_records.h"
#include "core/models/songbooks/video_psalm.h"
#include "core/services/api/api_client.h"
#include "core/services/songbooks/songbook_store.h"

#include "tests/support/api_test_server.h"
#include "tests/support/test_support.h"
#include "tests/support/virtual_timer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;
using test::ApiTestServer;
using test::ScriptedResponse;

namespace {

// Makes the bytes of a VideoPsalm book whose songs are numbered from 1, each with one verse. Guids
// join the book name and the number, as "Alpha1", so they differ between books. Tests tell copies
// apart by their song count: 1 for a local book, 2 for a served one, 5 for the user's own copy.
QByteArray operationsBook(const QString& name, int songs = 1)
{
    Json list = Json::array();
    for (int i = 1; i <= songs; ++i)
        list.push_back(Json{{"ID", i},
                            {"Guid", (name + QString::number(i)).toStdString()},
                            {"Text", ("Chant " + std::to_string(i))},
                            {"Verses", Json::array({Json{{"ID", 1}, {"Text", "Paroles"}}})}});
    return VideoPsalm::encodeBytes(Json{{"Text", name.toStdString()}, {"Songs", std::move(list)}});
}

// Joins one controller to a real store, a scripted server and a clock of its own. A test installs
// books into the store, calls start(), runs one operation to its end, and then compares the
// message and state with what the store and the server's request log show.
class SongbookOperationsTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::await(tokens_->save(u"jeton"_s, u"renouvellement"_s));
        // Renewing the token is refused, so a 401 on a download cannot be cured by a refresh and
        // has to end as a message.
        server_.route("POST", u"/api/auth/token/refresh/"_s,
                      [](const auto&) { return ScriptedResponse::json(401, R"({"detail":"expiré"})"); });
    }

    // Writes a one-song book straight into the store. With the default arguments it counts as
    // unmodified and as never having come from the server.
    void install(const QString& code, const QString& name, bool modified = false, std::optional<int> version = {})
    {
        SongbookStore::InstallOptions options;
        options.localModified = modified;
        options.serverVersion = version;
        test::await(store_->install(code, operationsBook(name), options));
    }

    SongbookController& start()
    {
        // The timer runs on clock_, which no test here moves forward. A write that waits for the
        // timer must therefore be brought about by the operation under test.
        controller_ = std::make_unique<SongbookController>(u"cantiques"_s, store_, nullptr,
                                                           SongbookController::CategorySource(),
                                                           std::make_unique<test::VirtualTimer>(clock_));
        controller_->setApiClient(api_);
        // Loading has to finish before a test reads the state, since the installed books and the
        // open one are known only then.
        test::await(controller_->loaded());
        return *controller_;
    }

    // Refers to the state of the current controller, so it is read anew after each operation and
    // follows a second start().
    const SongbookState& state() const { return controller_->state(); }
    QString message() const { return state().message.value_or(QString()); }
    // Asks the store and not the controller, so it shows what was really recorded on disk.
    std::optional<SongbookMeta> meta(const QString& code) const { return test::await(store_->meta(code)); }

    // A server book served at "/fichiers/<code>.json", with its digest as the server lists it.
    RemoteLibraryFile serve(const QString& code, const QString& name, int version, ApiTestServer& at)
    {
        // Two songs, against the one of install(), let songCount() tell whether the served book
        // replaced the local one.
        const QByteArray bytes = operationsBook(name, 2);
        const QString path = u"/fichiers/"_s + code + u".json"_s;
        // The handler keeps its own copy of the bytes, because it answers after this function has
        // returned.
        at.route("GET", path, [bytes](const auto&) { return ScriptedResponse{200, {}, bytes}; });
        RemoteLibraryFile file;
        file.code = code;
        file.name = name;
        file.version = version;
        file.sha256 = SongbookStore::sha256Of(bytes);
        // The full address carries the origin of the server that holds the file, which decides
        // whether the token is sent along.
        file.downloadUrl = at.origin() + path;
        return file;
    }
    RemoteLibraryFile serve(const QString& code, const QString& name, int version)
    {
        return serve(code, name, version, server_);
    }

    // Song files go to a folder beside the store's, so they are not mistaken for installed books.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir_.filePath(u"import/"_s + name);
        QDir().mkpath(QFileInfo(path).path());
        test::writeFile(path, bytes);
        return path;
    }

    // The order of the members matters: the store needs the directory, and the client needs the
    // server's origin and the tokens. The controller comes last and is destroyed first, while
    // everything it uses still exists.
    QTemporaryDir dir_;
    std::shared_ptr<SongbookStore> store_ = std::make_shared<SongbookStore>(dir_.filePath(u"songbooks"_s));
    ApiTestServer server_;
    std::shared_ptr<SessionTokenStore> tokens_ = std::make_shared<SessionTokenStore>();
    std::shared_ptr<ApiClient> api_ = std::make_shared<ApiClient>(server_.origin(), tokens_);
    std::shared_ptr<test::VirtualTimer::Clock> clock_ = std::make_shared<test::VirtualTimer::Clock>();
    std::unique_ptr<SongbookController> controller_;
};

// One title, a verse of two lines with a chord, and a chorus: imported, this is one song with two
// verse blocks.
const QByteArray chordPro = "{title: Grâce}\n\n[G]Grâce infinie\nÔ amour\n\n{soc}\nGloire\n{eoc}\n";

} // namespace

TEST_F(SongbookOperationsTest, CreateTakesTheFirstFreeCodeAndOpensTheBook)
{
    install(u"cantiques"_s, u"Cantiques"_s);
    install(u"cantiques-2"_s, u"Cantiques bis"_s);
    SongbookController& c = start();
    // The name is trimmed and its code is "cantiques"; that one and "cantiques-2" are taken, so
    // the book gets "cantiques-3". The abbreviation is blank once trimmed, and the name takes its
    // place.
    test::await(c.createSongbook(u"  Cantiques "_s, u" "_s));
    EXPECT_EQ(message(), u"Recueil « Cantiques » créé."_s);
    ASSERT_TRUE(state().meta);
    EXPECT_EQ(state().meta->code, u"cantiques-3"_s);
    // A book made here counts as modified and has no server version, which marks it as the
    // operator's own work.
    EXPECT_TRUE(state().meta->localModified);
    EXPECT_FALSE(state().meta->serverVersion);
    EXPECT_FALSE(state().busy);
    const Json stored = VideoPsalm::decodeBytes(test::await(store_->bytes(u"cantiques-3"_s)));
    EXPECT_EQ(stored["Abbreviation"], "Cantiques");
}

TEST_F(SongbookOperationsTest, ImportNamesEveryRefusedFileAndGoesOn)
{
    install(u"alpha"_s, u"Alpha"_s);
    SongbookController& c = start();
    // The third file is valid JSON but has "Books" where a songbook has "Songs", so it is refused
    // by name while the two others are imported.
    const QStringList paths{writeFile(u"un.cho"_s, chordPro), writeFile(u"deux.chopro"_s, chordPro),
                            writeFile(u"bible.json"_s, R"({"Books":[{"ID":1,"Chapters":[]}],"Text":"Bible"})")};
    test::await(c.importSongs(paths));
    EXPECT_EQ(message(), u"2 chants importés dans « Alpha ». Non importé : bible.json : Ce n'est pas un recueil "
                         "VideoPsalm (champ « Songs » absent)."_s);
    const std::shared_ptr<Songbook> written = test::await(store_->load(u"alpha"_s));
    // One song was there and two were added. The first new one has index 1, which is also the one
    // selected afterwards.
    ASSERT_EQ(written->songCount(), 3);
    EXPECT_EQ(written->song(1).title(), u"Grâce"_s);
    EXPECT_EQ(written->song(1).verses().size(), 2u);
    EXPECT_EQ(state().selected, std::optional<int>(1));
    EXPECT_FALSE(meta(u"bible"_s));
}

TEST_F(SongbookOperationsTest, ImportedSongsGoToTheBookOpenWhenTheImportWasAsked)
{
    install(u"alpha"_s, u"Alpha"_s);
    install(u"beta"_s, u"Beta"_s);
    SongbookController& c = start();
    test::await(c.open(u"alpha"_s));
    // The operator opens another book while the files are still being read.
    QCoro::Task<void> importing = c.importSongs({writeFile(u"un.cho"_s, chordPro)});
    // The import has started but has not been awaited, so this opening falls between its start and
    // its end. The target must have been fixed when the import was asked.
    test::await(c.open(u"beta"_s));
    test::await(std::move(importing));
    // The message may already have given way to the opening of "beta"; the books tell where the song went.
    EXPECT_EQ(test::await(store_->load(u"alpha"_s))->songCount(), 2);
    EXPECT_EQ(test::await(store_->load(u"beta"_s))->songCount(), 1);
}

TEST_F(SongbookOperationsTest, ImportWithoutAnOpenBookMakesOneNamedAfterTheFirstFile)
{
    SongbookController& c = start();
    // With no open book, the base name of the first file becomes the name of the new one.
    test::await(c.importSongs({writeFile(u"Louanges du soir.cho"_s, chordPro)}));
    ASSERT_TRUE(state().meta);
    EXPECT_EQ(state().meta->name, u"Louanges du soir"_s);
    EXPECT_EQ(message(), u"1 chant importé dans « Louanges du soir »."_s);

    // A whole book installs beside it under a code from its file name; the open book stays open.
    const QString openBefore = state().meta->code;
    // The code comes from the file name and not from the book's own name "Autre". It meets the
    // code already in use and gets "-2" at its end.
    test::await(c.importSongs({writeFile(u"Louanges du soir.json"_s, operationsBook(u"Autre"_s, 3))}));
    EXPECT_EQ(message(), u"1 recueil VideoPsalm importé."_s);
    EXPECT_EQ(state().meta->code, openBefore);
    EXPECT_EQ(state().installed.size(), 2u);
    EXPECT_TRUE(meta(openBefore + u"-2"_s));
}

TEST_F(SongbookOperationsTest, InstallChecksTheDigestBeforeInstallingAnything)
{
    SongbookController& c = start();
    RemoteLibraryFile file = serve(u"chants"_s, u"Chants"_s, 3);
    file.sha256 = file.sha256.toUpper(); // digests compare without regard to case
    test::await(c.installFromServer(file));
    EXPECT_EQ(message(), u"Chants v3 installé."_s);
    ASSERT_TRUE(meta(u"chants"_s));
    EXPECT_EQ(meta(u"chants"_s)->serverVersion, std::optional<int>(3));
    // The digest is stored in lower case, although the list gave it in capitals.
    EXPECT_EQ(meta(u"chants"_s)->serverSha256, std::optional<QString>(file.sha256.toLower()));
    EXPECT_FALSE(meta(u"chants"_s)->localModified);
    EXPECT_EQ(state().meta->code, u"chants"_s);

    RemoteLibraryFile altered = serve(u"autres"_s, u"Autres"_s, 1);
    // The digest has the right length of 64 digits but belongs to other bytes, so the refusal
    // comes from the comparison.
    altered.sha256 = QString(64, u'0');
    test::await(c.installFromServer(altered));
    EXPECT_EQ(message(), u"Le fichier reçu pour « Autres » ne correspond pas à celui du serveur : rien n'a été installé."_s);
    EXPECT_FALSE(meta(u"autres"_s));
    // Looks for the file as well as the record, so that a book written before the check would be
    // noticed.
    EXPECT_FALSE(QFile::exists(store_->pathOf(u"autres"_s)));
}

TEST_F(SongbookOperationsTest, TheTokenGoesOnlyToTheServersOwnOrigin)
{
    SongbookController& c = start();
    // A second server on another port is another origin, even on the same host.
    ApiTestServer foreign;
    test::await(c.installFromServer(serve(u"ailleurs"_s, u"Ailleurs"_s, 1, foreign)));
    EXPECT_EQ(message(), u"Ailleurs v1 installé."_s);
    ASSERT_EQ(foreign.requestsTo(u"/fichiers/ailleurs.json"_s).size(), 1);
    // The request did arrive, so the missing header is a choice of the client and not the result
    // of a failed download.
    EXPECT_TRUE(foreign.requestsTo(u"/fichiers/ailleurs.json"_s)[0].authorization().isEmpty());

    test::await(c.installFromServer(serve(u"ici"_s, u"Ici"_s, 1)));
    ASSERT_EQ(server_.requestsTo(u"/fichiers/ici.json"_s).size(), 1);
    EXPECT_EQ(server_.requestsTo(u"/fichiers/ici.json"_s)[0].authorization(), "Bearer jeton");
}

TEST_F(SongbookOperationsTest, ServerFailuresBecomeMessages)
{
    struct Case {
        int status;
        QString message;
    };
    // All three replies carry the same detail text. It is shown for 500 alone; 401 and 404 are
    // given messages of their own.
    const Case cases[] = {
        {401, u"Connectez-vous d'abord (Paramètres → Compte)."_s},
        {404, u"Ce recueil n'existe pas sur le serveur."_s},
        {500, u"Panne du serveur"_s},
    };
    SongbookController& c = start();
    for (const Case& row : cases) {
        const QString path = u"/fichiers/"_s + QString::number(row.status);
        server_.route("GET", path, [row](const auto&) {
            return ScriptedResponse::json(row.status, R"({"detail":"Panne du serveur"})");
        });
        RemoteLibraryFile file;
        file.code = u"absent"_s;
        file.name = u"Absent"_s;
        // A bare path is enough here: it is resolved against the API server's origin.
        file.downloadUrl = path;
        test::await(c.installFromServer(file));
        EXPECT_EQ(message(), row.message) << row.status;
        // The busy mark must be cleared after a failure too, or the book operations would look as
        // if they were still running.
        EXPECT_FALSE(state().busy);
        EXPECT_FALSE(meta(u"absent"_s));
    }
}

TEST_F(SongbookOperationsTest, AServerCodeThatIsNoSafeFileNameIsRefusedBeforeAnyDownload)
{
    SongbookController& c = start();
    RemoteLibraryFile file = serve(u"ok"_s, u"Piège"_s, 1);
    // The address still leads to a file that could be downloaded, so the empty request log shows
    // that the code was checked first.
    file.code = u"../profil"_s;
    test::await(c.installFromServer(file));
    EXPECT_TRUE(message().startsWith(u"Code de recueil refusé"_s)) << message().toStdString();
    EXPECT_TRUE(server_.requestsTo(u"/fichiers/ok.json"_s).isEmpty());
    // The store lies in "songbooks", so "../profil" would have put the file one level up, in dir_
    // itself.
    EXPECT_FALSE(QFile::exists(dir_.filePath(u"profil.json"_s)));
}

TEST_F(SongbookOperationsTest, AnUpdateBesideAnInstallOfTheSameBookWaitsForIt)
{
    install(u"chants"_s, u"Chants"_s, false, 1);
    SongbookController& c = start();
    const RemoteLibraryFile file = serve(u"chants"_s, u"Chants"_s, 2);
    // An empty value means that the update has not finished, which keeps that case apart from an
    // update that returned false.
    std::optional<bool> updated;
    bool installed = false;
    // A coroutine lambda reads its captures from the lambda object, not from its own frame. This
    // temporary lives until await() returns, and the two named lambdas live in the outer coroutine
    // until both tasks are done.
    test::await([&]() -> QCoro::Task<> {
        auto install = [&]() -> QCoro::Task<> {
            co_await c.installFromServer(file);
            installed = true;
        };
        auto update = [&]() -> QCoro::Task<> { updated = co_await c.updateIfUnmodified(file); };
        // A QCoro task starts running when it is called, so both operations are under way before
        // the first is awaited.
        QCoro::Task<> first = install();
        QCoro::Task<> second = update();
        co_await first;
        co_await second;
    }());
    EXPECT_TRUE(installed);
    // The update found the book already at the server's version.
    EXPECT_EQ(updated, std::optional<bool>(false));
    // A single download for both operations shows that the update waited for the install instead
    // of fetching the book again.
    EXPECT_EQ(server_.requestsTo(u"/fichiers/chants.json"_s).size(), 1);
    EXPECT_EQ(test::await(store_->load(u"chants"_s))->songCount(), 2);
    EXPECT_EQ(meta(u"chants"_s)->serverVersion, std::optional<int>(2));
}

TEST_F(SongbookOperationsTest, UpdateLeavesEditedAndForeignBooksAlone)
{
    install(u"edite"_s, u"Édité"_s, true, 1);
    SongbookController& c = start();
    // The server has version 2 against the local 1, but the local edits rule out the update, and
    // no download is made.
    EXPECT_FALSE(test::await(c.updateIfUnmodified(serve(u"edite"_s, u"Édité"_s, 2))));
    // A book that is not installed is not brought in by an update; that takes installFromServer().
    EXPECT_FALSE(test::await(c.updateIfUnmodified(serve(u"absent"_s, u"Absent"_s, 2))));
    EXPECT_TRUE(server_.requestsTo(u"/fichiers/edite.json"_s).isEmpty());
    EXPECT_FALSE(meta(u"absent"_s));
    EXPECT_EQ(meta(u"edite"_s)->serverVersion, std::optional<int>(1));
}

TEST_F(SongbookOperationsTest, ARestoredCopyThatDiffersFromTheServerBookCountsAsModified)
{
    SongbookController& c = start();
    RemoteLibraryFile file = serve(u"chants"_s, u"Chants"_s, 2);
    // The entry has no myCopy yet, so this call ends with a message and installs nothing.
    test::await(c.restoreFromAccount(file));
    EXPECT_EQ(message(), u"Aucune copie sur votre compte pour ce recueil."_s);

    const QByteArray mine = operationsBook(u"Mes chants"_s, 5);
    server_.route("GET", u"/api/library/songbooks/chants/mine/"_s,
                  [mine](const auto&) { return ScriptedResponse{200, {}, mine}; });
    // The digest is that of the user's own five songs and differs from the listed book's digest in
    // file.sha256. That difference is what makes the restored book count as modified.
    file.myCopy = RemoteUserCopy{SongbookStore::sha256Of(mine), QDateTime::currentDateTimeUtc(),
                                 u"/api/library/songbooks/chants/mine/"_s};
    test::await(c.restoreFromAccount(file));
    EXPECT_EQ(message(), u"Copie de votre compte récupérée."_s);
    EXPECT_EQ(server_.requestsTo(u"/api/library/songbooks/chants/mine/"_s)[0].authorization(), "Bearer jeton");
    EXPECT_TRUE(meta(u"chants"_s)->localModified);
    // Even a newer server version must not replace the restored copy, so its five songs are still
    // there at the end.
    file.version = 3;
    EXPECT_FALSE(test::await(c.updateIfUnmodified(file)));
    EXPECT_EQ(test::await(store_->load(u"chants"_s))->songCount(), 5);
}

TEST_F(SongbookOperationsTest, UploadSendsTheOpenBookAsWritten)
{
    SongbookController& empty = start();
    test::await(empty.uploadToAccount());
    EXPECT_EQ(message(), u"Aucun recueil ouvert."_s);
    // With no open book the upload ends before any request is sent.
    EXPECT_TRUE(server_.log().isEmpty());

    install(u"alpha"_s, u"Alpha"_s);
    // A new controller is needed, because the book was installed after the first one had loaded.
    SongbookController& c = start();
    // The new title is held in memory and its write is still waiting when the upload begins.
    c.setTitle(0, u"Titre changé"_s);
    server_.route("PUT", u"/api/library/songbooks/alpha/mine/"_s, [](const auto&) {
        return ScriptedResponse::json(200, R"({"sha256":"ab","updated_at":"2024-05-01T14:03:09Z","download_url":"/m"})");
    });
    test::await(c.uploadToAccount());
    // The server answers in UTC and the message shows local time, so the expected date is
    // converted in the same way and holds in any time zone.
    const QString date = QDateTime(QDate(2024, 5, 1), QTime(14, 3, 9), Qt::UTC).toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
    EXPECT_EQ(message(), u"Votre copie de « Alpha » est enregistrée sur votre compte ("_s + date
                             + u"). Les autres utilisateurs ne la voient pas."_s);
    const auto sent = server_.requestsTo(u"/api/library/songbooks/alpha/mine/"_s);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].body.contains("Titre chang")); // the waiting edit was written first
}

TEST_F(SongbookOperationsTest, RemovingTheOpenBookRightAfterAnEditDeletesItForGood)
{
    install(u"alpha"_s, u"Alpha"_s);
    install(u"beta"_s, u"Beta"_s);
    SongbookController& c = start();
    // Leaves a write of "alpha" waiting, which could bring the file back if it ran after the
    // removal.
    c.setTitle(0, u"Édité"_s);
    test::await(c.remove(u"alpha"_s));
    EXPECT_EQ(message(), u"Recueil supprimé de ce poste."_s);
    // The other installed book is opened in place of the removed one.
    EXPECT_EQ(state().meta->code, u"beta"_s);
    // Destroying the controller and then waiting for all file writes gives a late write the time
    // to land. Checking for the file earlier could miss one that reappears.
    controller_.reset();
    FileWriteChain::waitForAll();
    EXPECT_FALSE(QFile::exists(store_->pathOf(u"alpha"_s)));
    EXPECT_FALSE(meta(u"alpha"_s));
}
