// The catalogue controller and its store against the scripted server: lists and pages, the cache, downloads with
// their checks, and previews with their four slots.
#include "core/app/uncaught_error.h"
#include "core/controllers/catalogue/catalogue_controller.h"
#include "core/services/api/api_client.h"
#include "core/services/catalogue/catalogue_store.h"

#include "tests/support/api_test_server.h"
#include "tests/support/loopback_timeouts.h"
#include "tests/support/test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel {
namespace {

using test::ApiTestServer;
using test::LoggedRequest;
using test::ScriptedResponse;

// Drives a real catalogue controller, store and API client against a scripted local server and
// checks the state, files and requests that result. A list request travels from the controller
// through the client to a route, and its answer comes back as items, a count or an error. A
// download goes through the store's incoming folder and a hash check to the installer, then into
// the store's records. The fixture shares one store, client and installer between the controllers
// it makes, so a second controller shows what survives on disk. Held answers freeze a request
// halfway, which lets a test look at the state in between.
const QString itemsPath = u"/api/content/items/"_s;

// Gives the digest as hexadecimal text, the form the item's "sha256" field, the stored record and
// the notice to the server are compared in.
QByteArray sha(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The hash is computed from `file`, so a download passes its check only if the route serves those
// same bytes. The addresses end in the id: item "a" is fetched from /files/a and its preview from
// /previews/a, which is where tests must put their routes.
Json itemJson(const QString& id, const QString& origin, const QByteArray& file = "contenu")
{
    Json item = Json::object();
    item["id"] = json::value(id);
    item["kind"] = "image";
    item["title"] = json::value(u"Image "_s + id);
    item["mime"] = "image/png";
    item["sha256"] = sha(file).toStdString();
    item["download_url"] = json::value(origin + u"/files/"_s + id);
    item["thumbnail_url"] = json::value(origin + u"/previews/"_s + id);
    return item;
}

// `count` is given apart from the items, so a page can announce more than it holds, as a server
// does when further pages follow.
QByteArray pageOf(qint64 count, const QList<Json>& items)
{
    Json page = Json::object();
    page["count"] = count;
    page["results"] = Json::array();
    for (const Json& item : items)
        page["results"].push_back(item);
    return json::dump(page);
}

// Records what it was asked to install and moves the file out of "en_cours".
class RecordingInstaller : public CatalogueInstaller {
public:
    explicit RecordingInstaller(QString into)
        : into_(std::move(into))
    {
    }
    // Both parameters are taken by value and so live in the coroutine itself. The returned path is
    // what the controller must store as the record's local files.
    QCoro::Task<QStringList> install(QString path, RemoteContentItem item) override
    {
        const QString target = into_ + u'/' + item.title;
        QFile::rename(path, target);
        installed << item.id;
        co_return QStringList{target};
    }
    QStringList installed;

private:
    QString into_;
};

class CatalogueControllerTest : public ::testing::Test {
protected:
    CatalogueControllerTest() { QDir().mkpath(installed.path()); }
    // Each call makes a new controller over the same store, client and installer, which is how
    // tests imitate a restart. Without a store, `sources.store` stays null, the case in which
    // downloads do nothing.
    std::unique_ptr<CatalogueController> make(bool withStore = true)
    {
        CatalogueSources sources;
        if (withStore)
            sources.store = store;
        sources.api = api;
        sources.installer = installer;
        // Reads the fixture's flag at each call, so a test can sign in after the controller has
        // been made.
        sources.signedIn = [this] { return signedIn; };
        auto controller = std::make_unique<CatalogueController>(std::move(sources));
        // Loading the store is asynchronous; the event loop runs here until its records are in, so
        // that a test does not start on a half-read store.
        test::processEventsUntil([&] { return store->loaded(); });
        return controller;
    }
    void serveFile(const QString& id, const QByteArray& bytes)
    {
        // The bytes are captured by value because the route answers long after this method has
        // returned.
        server.route("GET", u"/files/"_s + id, [bytes](const LoggedRequest&) { return ScriptedResponse{200, {}, bytes}; });
    }

    // Members are built in the order written, and later ones use earlier ones: the store needs
    // `root`, the client needs the server's origin and `tokens`, the installer needs `installed`.
    // Moving one above what it reads would use an object not yet built.
    ApiTestServer server;
    QTemporaryDir root;
    QTemporaryDir installed;
    std::shared_ptr<CatalogueStore> store = std::make_shared<CatalogueStore>(root.filePath(u"catalogue"_s));
    std::shared_ptr<SessionTokenStore> tokens = std::make_shared<SessionTokenStore>();
    std::shared_ptr<ApiClient> api = std::make_shared<ApiClient>(
        server.origin(), tokens, test::loopbackTimeouts());
    std::shared_ptr<RecordingInstaller> installer = std::make_shared<RecordingInstaller>(installed.path());
    bool signedIn = false;
};

TEST_F(CatalogueControllerTest, ensureAsksOnceAndAFailureLetsTheNextOneRetry)
{
    int asked = 0;
    server.route("GET", itemsPath, [&](const LoggedRequest&) {
        ++asked;
        if (asked == 1)
            return ScriptedResponse::json(500, R"({"detail":"Panne du serveur"})");
        return ScriptedResponse::json(200, pageOf(1, {itemJson(u"a"_s, server.origin())}));
    });
    auto controller = make();
    // Both calls start before either is awaited, so the second meets a request already under way
    // and must share it: one request reaches the server, not two.
    auto first = controller->ensure(ContentKind::image);
    auto second = controller->ensure(ContentKind::image);
    test::await(std::move(first));
    test::await(std::move(second));
    EXPECT_EQ(asked, 1);
    // The text comes from the "detail" field of the error body, not from the status code.
    EXPECT_EQ(controller->state().errorOf(ContentKind::image), u"Panne du serveur"_s);
    EXPECT_FALSE(controller->state().isLoading(ContentKind::image));
    EXPECT_FALSE(controller->state().hasItems(ContentKind::image));

    // A failure does not count as loaded, so this call asks again; the success also clears the
    // earlier error.
    test::await(controller->ensure(ContentKind::image));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(controller->state().itemsOf(ContentKind::image).size(), 1);
    EXPECT_TRUE(controller->state().errorOf(ContentKind::image).isEmpty());
    const LoggedRequest request = server.requestsTo(itemsPath).last();
    EXPECT_TRUE(request.query.contains(QPair<QString, QString>(u"kind"_s, u"image"_s)));
    EXPECT_TRUE(request.query.contains(QPair<QString, QString>(u"offset"_s, u"0"_s)));

    // The first page is cached: a new controller shows it at once, with its own length as count.
    test::await(controller->ensure(ContentKind::image));
    EXPECT_EQ(asked, 2);
    // The request is never answered, so any item the new controller shows can come only from the
    // cache. The list must still be marked as loading, since the fresh page is still awaited.
    server.route("GET", itemsPath, [](const LoggedRequest&) { return ScriptedResponse::held(); });
    auto next = make();
    // Started without waiting: with the answer held, awaiting this call would not finish.
    runDetached(next->ensure(ContentKind::image));
    ASSERT_TRUE(test::processEventsUntil([&] { return next->state().hasItems(ContentKind::image); }));
    EXPECT_EQ(next->state().countOf(ContentKind::image), 1);
    EXPECT_FALSE(next->state().hasMore(ContentKind::image));
    EXPECT_TRUE(next->state().isLoading(ContentKind::image));
}

// An item whose "meta" is nested 100,000 deep overflowed the stack as it was copied: the page is refused with a
// message and the next answer is read as usual.
TEST_F(CatalogueControllerTest, aPageNestedTooDeepIsRefusedWithAMessage)
{
    int asked = 0;
    server.route("GET", itemsPath, [&](const LoggedRequest&) {
        Json item = itemJson(u"a"_s, server.origin());
        if (++asked > 1)
            return ScriptedResponse::json(200, pageOf(1, {item}));
        // A short marker goes into the item and is swapped for the brackets only once the page is
        // text, so the test itself never builds or writes the deep value. The result, 100,000
        // opening and as many closing brackets, is still well-formed JSON, so the depth alone
        // causes the refusal.
        item["meta"] = Json{{"d", "@profond@"}};
        return ScriptedResponse::json(200, pageOf(1, {item}).replace("\"@profond@\"", QByteArray(100'000, '[') + QByteArray(100'000, ']')));
    });
    auto controller = make();
    test::await(controller->ensure(ContentKind::image));
    EXPECT_TRUE(controller->state().errorOf(ContentKind::image).contains(u"trop imbriquées"_s))
        << controller->state().errorOf(ContentKind::image).toStdString();
    EXPECT_FALSE(controller->state().hasItems(ContentKind::image));

    // The refused page is treated like any failed request: the next call asks again, and `asked`
    // is now 2, so the plain item is served.
    test::await(controller->ensure(ContentKind::image));
    EXPECT_EQ(controller->state().itemsOf(ContentKind::image).size(), 1);
    EXPECT_TRUE(controller->state().errorOf(ContentKind::image).isEmpty());
}

TEST_F(CatalogueControllerTest, pagesAddOnlyNewIdsAndAPageOfRepeatsEndsThePaging)
{
    const QString origin = server.origin();
    server.route("GET", itemsPath, [&](const LoggedRequest& request) {
        // Three scripted pages, chosen by offset: 0 gives a and b with a count of 5, 2 gives b and
        // c with a count of 6, and any other offset gives a and c, both already held by then.
        const bool first = request.query.contains(QPair<QString, QString>(u"offset"_s, u"0"_s));
        if (first)
            return ScriptedResponse::json(200, pageOf(5, {itemJson(u"a"_s, origin), itemJson(u"b"_s, origin)}));
        if (request.query.contains(QPair<QString, QString>(u"offset"_s, u"2"_s)))
            return ScriptedResponse::json(200, pageOf(6, {itemJson(u"b"_s, origin), itemJson(u"c"_s, origin)}));
        return ScriptedResponse::json(200, pageOf(6, {itemJson(u"a"_s, origin), itemJson(u"c"_s, origin)}));
    });
    auto controller = make();
    test::await(controller->more(ContentKind::image)); // before `ensure`: nothing
    EXPECT_TRUE(server.requestsTo(itemsPath).isEmpty());
    test::await(controller->ensure(ContentKind::image));
    // Two items are held, so the request goes out with offset 2. Of b and c only c is new, which
    // makes three items; the count follows the latest page, 6, and 3 of 6 means more can be asked.
    test::await(controller->more(ContentKind::image));
    QStringList ids;
    for (const RemoteContentItem& item : controller->state().itemsOf(ContentKind::image))
        ids << item.id;
    EXPECT_EQ(ids, (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(controller->state().countOf(ContentKind::image), 6);
    EXPECT_TRUE(controller->state().hasMore(ContentKind::image));

    // Nothing new while the count says more: what is held becomes the count, so nobody asks again.
    test::await(controller->more(ContentKind::image));
    EXPECT_EQ(controller->state().itemsOf(ContentKind::image).size(), 3);
    EXPECT_FALSE(controller->state().hasMore(ContentKind::image));
    // Taken after paging has ended, so the next call can be shown to send no request at all.
    const int asked = int(server.requestsTo(itemsPath).size());
    test::await(controller->more(ContentKind::image));
    EXPECT_EQ(server.requestsTo(itemsPath).size(), asked);
}

TEST_F(CatalogueControllerTest, aDownloadInstallsRecordsAndTellsTheServerOnlyWhenSignedIn)
{
    const QByteArray bytes = "une image";
    serveFile(u"a"_s, bytes);
    serveFile(u"b"_s, bytes);
    int told = 0;
    // Both items share one counter, so a notice sent for either of them would show in `told`.
    for (const QString& id : {u"a"_s, u"b"_s})
        server.route("POST", u"/api/content/items/%1/downloaded/"_s.arg(id), [&](const LoggedRequest&) {
            ++told;
            return ScriptedResponse::json(200, "{}");
        });
    auto controller = make();
    const RemoteContentItem item = RemoteContentItem::fromJson(itemJson(u"a"_s, server.origin(), bytes));
    // Left running on purpose: the task goes as far as its first wait, so the item is already
    // marked as downloading when the second call comes.
    auto downloading = controller->download(item);
    // A second download of a running one says nothing.
    EXPECT_EQ(test::await(controller->download(item)), QString());
    EXPECT_EQ(controller->state().status(item), ContentStatus::downloading);
    EXPECT_EQ(test::await(std::move(downloading)),
              u"« Image a » téléchargé : c'est votre copie, modifiable à votre guise."_s);
    EXPECT_EQ(controller->state().status(item), ContentStatus::downloaded);
    EXPECT_EQ(installer->installed, QStringList{u"a"_s});
    EXPECT_EQ(test::readFile(installed.filePath(u"Image a"_s)), bytes);
    EXPECT_EQ(told, 0);
    ASSERT_EQ(store->records().size(), 1);
    // The record keeps the path the installer returned, not the temporary one, and the hash of the
    // bytes received.
    EXPECT_EQ(store->records()[0].local, QStringList{installed.filePath(u"Image a"_s)});
    EXPECT_EQ(store->records()[0].sha256, QString::fromLatin1(sha(bytes)));
    // The index is read back as text to show that the record reached the disk. Both spellings are
    // accepted, so the test does not depend on whether the JSON is written with spaces.
    const QByteArray index = test::readFile(store->recordsPath());
    EXPECT_TRUE(index.contains("\"id\": \"a\"") || index.contains("\"id\":\"a\"")) << index.toStdString();

    // Signed in, the server hears of another item; the answer is not waited for. Had the first download told it,
    // that notice would have arrived before this one.
    signedIn = true;
    const RemoteContentItem other = RemoteContentItem::fromJson(itemJson(u"b"_s, server.origin(), bytes));
    EXPECT_FALSE(test::await(controller->download(other)).isEmpty());
    // The download can finish before its notice arrives, so the test runs the event loop until the
    // server has counted it.
    ASSERT_TRUE(test::processEventsUntil([&] { return told == 1; }));
    const QList<LoggedRequest> notices = server.requestsTo(u"/api/content/items/b/downloaded/"_s);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(json::parse(notices[0].body).at("sha256"), sha(bytes).toStdString());
    EXPECT_TRUE(server.requestsTo(u"/api/content/items/a/downloaded/"_s).isEmpty());
}

TEST_F(CatalogueControllerTest, aDamagedDownloadLeavesNothingBehind)
{
    // The item announces the hash of "attendu" while the server sends "autre chose", so the
    // transfer itself succeeds and only the comparison of hashes fails.
    serveFile(u"a"_s, "autre chose");
    auto controller = make();
    const RemoteContentItem item = RemoteContentItem::fromJson(itemJson(u"a"_s, server.origin(), "attendu"));
    EXPECT_EQ(test::await(controller->download(item)),
              u"Téléchargement impossible : Fichier abîmé pendant le téléchargement (empreinte différente)."_s);
    // A refused file must leave no trace: no partial file, no record, not even an index on disk,
    // and no call to the installer. The status goes back to remote, as before the attempt.
    EXPECT_TRUE(QDir(store->incoming()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(store->records().isEmpty());
    EXPECT_FALSE(QFile::exists(store->recordsPath()));
    EXPECT_EQ(controller->state().status(item), ContentStatus::remote);
    EXPECT_TRUE(installer->installed.isEmpty());

    // Without a store, nothing happens at all.
    auto storeless = make(false);
    EXPECT_EQ(test::await(storeless->download(item)), QString());
    // The single request is the one of the damaged download above; the controller without a store
    // added none.
    EXPECT_EQ(server.requestsTo(u"/files/a"_s).size(), 1);
}

TEST_F(CatalogueControllerTest, aDownloadWhoseControllerWentMeanwhileInstallsNothing)
{
    // The profile switched while the file came: the old profile's controller is gone, its download drops it.
    const QByteArray bytes = "une image";
    server.route("GET", u"/files/a"_s, [](const LoggedRequest&) { return ScriptedResponse::held(); });
    auto controller = make();
    const RemoteContentItem item = RemoteContentItem::fromJson(itemJson(u"a"_s, server.origin(), bytes));
    auto downloading = controller->download(item);
    // Waits until the request has reached the server, so the controller is destroyed in the middle
    // of the transfer and not before it began.
    ASSERT_TRUE(test::processEventsUntil([&] { return server.requestsTo(u"/files/a"_s).size() == 1; }));
    // The task is still held by the test and resumes after its controller is gone, so it has to
    // notice this before touching the controller's state.
    controller.reset();
    ASSERT_TRUE(server.answerHeld(server.requestsTo(u"/files/a"_s)[0].order, ScriptedResponse{200, {}, bytes}));
    // An empty message means neither success nor failure is announced. The bytes were complete and
    // matched the hash, so nothing but the missing controller stops the installation.
    EXPECT_EQ(test::await(std::move(downloading)), QString());
    EXPECT_TRUE(installer->installed.isEmpty());
    EXPECT_TRUE(QDir(store->incoming()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(store->records().isEmpty());
}

TEST_F(CatalogueControllerTest, anIdThatIsNoFileNameWritesNothingOutsideTheStore)
{
    const QByteArray bytes = "x";
    server.route("GET", u"/files/x"_s, [bytes](const LoggedRequest&) { return ScriptedResponse{200, {}, bytes}; });
    server.route("GET", u"/previews/x"_s, [](const LoggedRequest&) { return ScriptedResponse{200, {}, "png"}; });
    auto controller = make();
    // The id climbs one folder. The two addresses built from it are replaced with plain ones, so
    // the test concerns file names and not how an address with ".." is resolved.
    Json object = itemJson(u"../x"_s, server.origin(), bytes);
    object["download_url"] = json::value(server.origin() + u"/files/x"_s);
    object["thumbnail_url"] = json::value(server.origin() + u"/previews/x"_s);
    const RemoteContentItem item = RemoteContentItem::fromJson(object);
    EXPECT_FALSE(test::await(controller->download(item)).startsWith(u"Téléchargement impossible"_s));
    QFuture<QString> preview = controller->thumbnail(item);
    ASSERT_TRUE(test::processEventsUntil([&] { return preview.isFinished(); }));
    // An id that cannot be a file name is replaced by a stem of 64 characters, and the preview's
    // name is built from that stem inside the thumbnails folder.
    const QString stem = CatalogueStore::fileStem(u"../x"_s);
    EXPECT_EQ(stem.size(), 64);
    EXPECT_EQ(preview.result(), store->thumbnails() + u'/' + stem + u"-v1.img"_s);
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"catalogue"_s});
    // These are the places the raw id would have led to: en_cours/../x.part is x.part in the
    // store's own folder, and the same step up from the thumbnails gives x-v1.img.
    EXPECT_FALSE(QFile::exists(store->folder() + u"/x.part"_s));
    EXPECT_FALSE(QFile::exists(store->folder() + u"/x-v1.img"_s));
}

TEST_F(CatalogueControllerTest, previewsRunFourAtATimeInOrderAndComeFromDiskAfterwards)
{
    // Filled as requests arrive, so it records both how many were let through and in which order.
    QStringList asked;
    for (int i = 0; i < 10; ++i)
        server.route("GET", u"/previews/p%1"_s.arg(i), [&asked, i](const LoggedRequest&) {
            asked << u"p%1"_s.arg(i);
            return ScriptedResponse::held();
        });
    auto controller = make();
    QList<RemoteContentItem> items;
    QList<QFuture<QString>> previews;
    for (int i = 0; i < 10; ++i) {
        items << RemoteContentItem::fromJson(itemJson(u"p%1"_s.arg(i), server.origin()));
        previews << controller->thumbnail(items.last());
    }
    // Ten previews were requested but only four requests are out; the others wait for a slot,
    // since no route answers by itself.
    ASSERT_TRUE(test::processEventsUntil([&] { return asked.size() == 4; }));
    for (int i = 0; i < 10; ++i) {
        // Each answer lets exactly one more request go, the oldest waiting one.
        int order = 0;
        // A held request is answered by its order number in the server's log, so the number of
        // preview i is looked up first.
        for (const LoggedRequest& request : server.log())
            if (request.path == u"/previews/p%1"_s.arg(i))
                order = request.order;
        ASSERT_TRUE(server.answerHeld(order, ScriptedResponse{200, {}, "img" + QByteArray::number(i)}));
        ASSERT_TRUE(test::processEventsUntil([&] { return previews[i].isFinished(); }));
        // After answer i, 5 + i requests have gone out: 5 after the first, 10 after the sixth (i =
        // 5), and no more since there are ten. The wait accepts a larger number so that the exact
        // comparison below can catch a slot opened too many.
        ASSERT_TRUE(test::processEventsUntil([&] { return asked.size() >= std::min(10, 5 + i); }));
        EXPECT_EQ(asked.size(), std::min(10, 5 + i));
    }
    QStringList expected;
    for (int i = 0; i < 10; ++i)
        expected << u"p%1"_s.arg(i);
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(test::readFile(previews[3].result()), "img3");
    QFuture<QString> again = controller->thumbnail(items[3]); // one request per id
    ASSERT_TRUE(again.isFinished());
    EXPECT_EQ(again.result(), previews[3].result());

    // A new controller finds the files on disk.
    auto next = make();
    // This controller has no preview in memory, so it must find the file the first one wrote; the
    // request count of 1 proves that it did not ask again.
    QFuture<QString> cached = next->thumbnail(items[3]);
    ASSERT_TRUE(test::processEventsUntil([&] { return cached.isFinished(); }));
    EXPECT_EQ(cached.result(), previews[3].result());
    EXPECT_EQ(server.requestsTo(u"/previews/p3"_s).size(), 1);
}

TEST_F(CatalogueControllerTest, aFailedPreviewIsTriedAgainAndNoBearerLeavesForAnotherHost)
{
    // A second server has its own origin, which makes the preview's address foreign to the API
    // client.
    ApiTestServer elsewhere;
    int answered = 0;
    elsewhere.route("GET", u"/previews/a"_s, [&](const LoggedRequest&) {
        return ++answered == 1 ? ScriptedResponse{503, {}, "occupé"} : ScriptedResponse{200, {}, "png"};
    });
    serveFile(u"a"_s, "contenu");
    // With a token saved, the client has a bearer to send; without it, the check for an empty
    // authorization would pass for the wrong reason.
    test::await(tokens->save(u"jeton"_s, u"renouvellement"_s));
    auto controller = make();
    Json object = itemJson(u"a"_s, server.origin());
    object["thumbnail_url"] = json::value(elsewhere.origin() + u"/previews/a"_s);
    const RemoteContentItem item = RemoteContentItem::fromJson(object);

    // The first answer is a 503, which gives an empty path and leaves neither the image nor its
    // ".part" file, so an error body is not later taken for a picture.
    QFuture<QString> failed = controller->thumbnail(item);
    ASSERT_TRUE(test::processEventsUntil([&] { return failed.isFinished(); }));
    EXPECT_EQ(failed.result(), QString());
    EXPECT_FALSE(QFile::exists(store->thumbnailPath(item)));
    EXPECT_FALSE(QFile::exists(store->thumbnailPath(item) + u".part"_s));
    // A success is remembered per id but a failure is not, so the same call sends a new request
    // and gets the second answer.
    QFuture<QString> retried = controller->thumbnail(item);
    ASSERT_TRUE(test::processEventsUntil([&] { return retried.isFinished(); }));
    EXPECT_EQ(test::readFile(retried.result()), "png");
    for (const LoggedRequest& request : elsewhere.log())
        EXPECT_TRUE(request.authorization().isEmpty());

    // The content file on the API's own origin carries it.
    EXPECT_FALSE(test::await(controller->download(item)).startsWith(u"Téléchargement impossible"_s));
    EXPECT_EQ(server.requestsTo(u"/files/a"_s)[0].authorization(), "Bearer jeton");
}

TEST(CatalogueStore, loadDropsPartialFilesAndKeepsADamagedIndexAside)
{
    QTemporaryDir root;
    const QString folder = root.filePath(u"catalogue"_s);
    test::writeFile(folder + u"/en_cours/a.part"_s, "moitié");
    // Four entries become two: b is dropped because "lampe" is no known kind, and the second a
    // replaces the first while keeping its place. Hence a, c, with a now a video whose hash is
    // "2".
    test::writeFile(folder + u"/telechargements.json"_s,
                    R"([{"id":"a","kind":"image","sha256":"1"},{"id":"b","kind":"lampe"},)"
                    R"({"id":"a","kind":"video","sha256":"2"},{"id":"c","kind":"audio"}])");
    CatalogueStore store(folder);
    // The lambda captures nothing and takes the store as a parameter: a coroutine reads captures
    // from the lambda object, which may be gone by the time it resumes.
    test::await([](CatalogueStore& s) -> QCoro::Task<void> {
        QFuture<void> loading = s.load();
        co_await loading;
    }(store));
    EXPECT_FALSE(QDir(folder + u"/en_cours"_s).exists());
    ASSERT_EQ(store.downloads(), (QStringList{u"a"_s, u"c"_s}));
    EXPECT_EQ(store.records()[0].kind, ContentKind::video);
    EXPECT_EQ(store.records()[0].sha256, u"2"_s);

    // Three ways to be damaged as a whole: an object where a list is expected, a title that is a
    // number, and text cut short. Unlike an unknown kind, which costs one entry, each of these
    // sets the whole index aside.
    for (const char* damaged : {R"({"id":"a","kind":"image"})", R"([{"id":"a","kind":"image","title":3}])", "[{"}) {
        QTemporaryDir other;
        const QString index = other.filePath(u"telechargements.json"_s);
        test::writeFile(index, damaged);
        CatalogueStore broken(other.path());
        test::await([](CatalogueStore& s) -> QCoro::Task<void> {
            QFuture<void> loading = s.load();
            co_await loading;
        }(broken));
        EXPECT_TRUE(broken.records().isEmpty()) << damaged;
        EXPECT_EQ(test::readFile(index + u".illisible"_s), QByteArray(damaged));
        // Saving a new record starts a fresh index holding that record alone, and must not
        // overwrite the copy set aside, which still has the old contents.
        test::await(broken.remember(ContentDownloadRecord{u"n"_s, ContentKind::color}));
        EXPECT_EQ(test::readFile(index + u".illisible"_s), QByteArray(damaged));
        EXPECT_EQ(CatalogueStore::decodeRecords(test::readFile(index)).size(), 1);
    }
}

TEST(CatalogueStore, aCachedListWithOneUnreadableItemIsAbsent)
{
    QTemporaryDir root;
    CatalogueStore store(root.path());
    const RemoteContentItem item = RemoteContentItem::fromJson(json::parse(R"({"id":"a","title":"T"})"));
    // The same item is written twice and both come back: the cache stores the list as given and
    // does not remove repeats.
    test::await(store.writeCatalog(ContentKind::color, {item, item}));
    const auto read = test::await(store.readCatalog(ContentKind::color));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->size(), 2);
    // A kind that was never written reads as absent, which a caller can tell apart from a list
    // that is stored but empty.
    EXPECT_FALSE(test::await(store.readCatalog(ContentKind::video)).has_value());
    // One entry without an id spoils the whole list, even though its neighbour is readable. The
    // other texts are an object, a list of numbers and no JSON at all.
    for (const char* text : {R"([{"id":"a"},{"title":"sans id"}])", R"({"id":"a"})", "[1]", "pas du json"}) {
        test::writeFile(root.filePath(u"catalogue/video.json"_s), text);
        EXPECT_FALSE(test::await(store.readCatalog(ContentKind::video)).has_value()) << text;
    }
}

} // namespace
} // namespace sorel
