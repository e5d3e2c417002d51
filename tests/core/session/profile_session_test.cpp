/*
 * Tests of opening a profile: a ProfileSession is built on a registry and databases in a temporary
 * folder, loaded, then asked for its first location or for the provider overrides that bind its
 * stores. The tests await load() before they use either answer. The scope tests hand the overrides
 * to a ScopeHost under a root scope and read providers from the scope it returns, checking which
 * scope holds each object and when it is built again. Sessions of one test share the fixture's
 * databases and folder, so what one leaves there is found by the next. The tests without the
 * fixture cover the path and location functions, and the providers as a scope without a profile
 * gives them.
 */
#include "core/controllers/bibles/bible_annotations_controller.h"
#include "core/controllers/bibles/bible_controller.h"
#include "core/json/json.h"
#include "core/services/agendas/agenda_store.h"
#include "core/services/audio/audio_cache.h"
#include "core/services/audio/audio_engine.h"
#include "core/services/bibles/bible_repository.h"
#include "core/services/catalogue/catalogue_store.h"
#include "core/services/media/media_library.h"
#include "core/services/projection/output_store.h"
#include "core/services/projection/projection_store.h"
#include "core/session/bible_providers.h"
#include "core/session/profile_session.h"
#include "core/controllers/content/update_controller.h"
#include "core/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"
#include "core/services/songbooks/song_lists_controller.h"
#include "core/services/scores/score_store.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/interface_state/state_store.h"

#include <QStandardPaths>
#include "core/services/reader/content_repository.h"
#include "core/controllers/content/update_controller.h"
#include "core/session/cloud_sync_extension.h"
#include "core/session/shell_providers.h"
#include "core/services/settings/settings_service.h"
#include "core/services/songbooks/songbook_store.h"
#include "tests/core/bibles/bibles/bible_fixture.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroFuture>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// Googletest builds a new fixture object for each test, so no test sees the rows or files of
// another. The databases are those of the default profile, whose key is the empty string.
class Session : public testing::Test {
protected:
    void SetUp() override
    {
        // The registry comes first because the paths it gives tell AppDatabases where the
        // profile's data lies.
        registry_ = ProfileRegistry::load(data_.path());
        databases_ = test::await(AppDatabases::open(data_.filePath(QStringLiteral("data")),
                                                    registry_->paths(QString()).data()));
    }

    // Writes one row of the kv table and waits for the write, so a session loaded afterwards finds
    // it. With INSERT OR REPLACE the same key can be stored again in one test without a conflict.
    void store(const char* key, const char* value)
    {
        databases_->user()
            ->exec(QStringLiteral("INSERT OR REPLACE INTO kv VALUES (?, ?)"),
                   {QString::fromUtf8(key), QString::fromUtf8(value)})
            .waitForFinished();
    }

    // Plays one start of the program: each call builds and loads a new session on the same
    // databases, so only what was written to them or to the folder carries over from one call to
    // the next.
    QString openedLocation(const QString& installId)
    {
        ProfileSession session(*registry_, QString(), *databases_, data_.path(), installId);
        test::await(session.load());
        return session.initialLocation();
    }

    // Members are destroyed in reverse order, so the databases go before the temporary folder they
    // lie in is removed. Keep the folder declared first. The two optionals stay empty until SetUp
    // fills them.
    QTemporaryDir data_;
    std::optional<ProfileRegistry> registry_;
    std::optional<AppDatabases> databases_;
};

} // namespace

// Checks the two decisions on plain values, without a profile: whether the set-up counts as done,
// then where to open.
TEST(InitialLocation, FollowsTheSetUpAndTheSavedLocation)
{
    const Json done = json::parse(R"({"done":true,"install":"abc"})");
    EXPECT_TRUE(isSetupDone(done, QStringLiteral("abc")));
    // An empty install id asks for no match, so a set-up recorded for "abc" is accepted. A
    // different, non-empty id is refused on the next line.
    EXPECT_TRUE(isSetupDone(done, QString()));
    EXPECT_FALSE(isSetupDone(done, QStringLiteral("autre")));
    EXPECT_FALSE(isSetupDone(json::parse(R"({"done":false})"), QString()));
    EXPECT_FALSE(isSetupDone(std::nullopt, QString()));
    EXPECT_EQ(initialLocation(QStringLiteral("/bible"), true), QStringLiteral("/bible"));
    EXPECT_EQ(initialLocation(std::nullopt, true), QStringLiteral("/"));
    // An unfinished set-up wins over a saved location: "/bible" is ignored and the welcome page
    // opens.
    EXPECT_EQ(initialLocation(QStringLiteral("/bible"), false), QStringLiteral("/bienvenue"));
}

// The same decisions through the database. With no row the welcome opens; once the set-up is
// stored for "abc", that id gets "/" while another id still gets the welcome; a saved location
// then replaces "/".
TEST_F(Session, FirstStartOpensTheWelcomeAndDoneSetUpTheSavedPlace)
{
    EXPECT_EQ(openedLocation(QString()), QStringLiteral("/bienvenue"));
    store("etat:installation", R"({"done":true,"install":"abc"})");
    EXPECT_EQ(openedLocation(QStringLiteral("abc")), QStringLiteral("/"));
    EXPECT_EQ(openedLocation(QStringLiteral("autre")), QStringLiteral("/bienvenue"));
    // The location shares its JSON object with other interface state, here a sidebar width, which
    // must not disturb reading it.
    store("etat:interface", R"({"location":"/agenda","sidebarWidth":300})");
    EXPECT_EQ(openedLocation(QStringLiteral("abc")), QStringLiteral("/agenda"));
}

TEST_F(Session, AFirstStartGivesTheStandardHighlightCategoriesOnce)
{
    AnnotationRepository annotations(databases_->user());
    // Queries the table again at each call, and result() blocks until the query ends, so the list
    // shows what is stored at that moment.
    const auto names = [&] {
        QStringList out;
        for (const Category& category : annotations.categories().result())
            out << category.name;
        return out;
    };
    EXPECT_TRUE(names().isEmpty());
    // Called for what loading writes; the returned location is of no use here.
    openedLocation(QString());
    const QStringList standard = names();
    EXPECT_EQ(standard.size(), 6);
    // Later starts add nothing, even once the user removed them all.
    for (const Category& category : annotations.categories().result())
        annotations.deleteCategory(category.guid).waitForFinished();
    // The table is empty again, as before the first start, yet nothing may come back. An empty
    // table therefore cannot be the sign of a first start.
    openedLocation(QString());
    EXPECT_TRUE(names().isEmpty());
}

// The value is valid JSON, but a number stands where a string is expected. The error must come out
// of load() instead of being replaced by a default location, unlike the damaged agenda and
// projection files below, which do not stop the load.
TEST_F(Session, AWronglyTypedLocationFailsTheLoad)
{
    store("etat:interface", R"({"location":5})");
    ProfileSession session(*registry_, QString(), *databases_, data_.path(), QString());
    EXPECT_THROW(test::await(session.load()), JsonReadError);
}

// The empty key gives the program's own folder under the documents. Any other key used here adds
// "Profils/" and its last segment: "profils/invite" ends in "Profils/invite", the key's own
// lower-case prefix being dropped.
TEST(BackupRoot, DefaultProfileThenTheLastSegmentOfTheKey)
{
    const QString documents = QStringLiteral("/home/paul/Documents");
    EXPECT_EQ(backupRootFor(documents, QString()), QStringLiteral("/home/paul/Documents/Sorel"));
    EXPECT_EQ(backupRootFor(documents, QStringLiteral("profils/invite")),
              QStringLiteral("/home/paul/Documents/Sorel/Profils/invite"));
    EXPECT_EQ(backupRootFor(documents, QStringLiteral("profils/api-example-7-2")),
              QStringLiteral("/home/paul/Documents/Sorel/Profils/api-example-7-2"));
}

// A separate data folder never takes the exports: they go to the documents folder, or to their own override.
TEST(ExportsFolder, TheDataFolderNeverTakesTheExports)
{
    // Environment variables belong to the whole process, so the values found here are put back at
    // the end for the tests that follow.
    const QByteArray data = qgetenv("LASOREL_DATA"), documents = qgetenv("LASOREL_DOCUMENTS");
    // Asked of Qt and not written out, since the documents folder differs between systems and
    // users.
    const QString system = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const struct {
        const char* data;
        const char* documents;
        QString exports;
    } cases[] = {
        {"", "", system},
        {"/srv/sorel", "", system},
        {"/srv/sorel", "/tmp/essai/Documents", QStringLiteral("/tmp/essai/Documents")},
    };
    for (const auto& c : cases) {
        qputenv("LASOREL_DATA", c.data);
        qputenv("LASOREL_DOCUMENTS", c.documents);
        // The variables change at each turn, so the function has to read them at each call.
        // EXPECT, unlike ASSERT, goes on after a failure, which lets the test reach the lines that
        // restore the environment.
        EXPECT_EQ(userExportsFolder(), c.exports) << c.data << " / " << c.documents;
    }
    qputenv("LASOREL_DATA", data);
    qputenv("LASOREL_DOCUMENTS", documents);
}

// The files are written before load(), which has to find them. The scope is then given the
// session's overrides, so its stores are the loaded ones: one agenda in the list, and the score
// found by the id "p1".
TEST_F(Session, LoadingReadsTheAgendasAndScoresOfTheProfile)
{
    const ProfilePaths paths = registry_->paths(QString());
    test::writeFile(paths.agendas() + QStringLiteral("/agendas.json"), R"({"agendas":[{"id":"culte"}]})");
    test::writeFile(paths.scores() + QStringLiteral("/p1.json"), R"({"id":"p1","doc":{}})");
    ProfileSession session(*registry_, QString(), *databases_, data_.path(), QString());
    test::await(session.load());
    ProviderScope root;
    ScopeHost host(root);
    ProviderScope& scope = host.scopeFor(QStringLiteral("#0"), session.overrides());
    EXPECT_EQ(scope.read(agendaStoreProvider())->loaded().agendas.size(), 1u);
    EXPECT_TRUE(scope.read(scoreStoreProvider())->find(QStringLiteral("p1")));
}

// The JSON is cut short. Loading goes on without it, and the file is kept under its name plus
// ".illisible", so its content is not lost.
TEST_F(Session, UnreadableAgendasDoNotStopTheProfile)
{
    const QString file = registry_->paths(QString()).agendas() + QStringLiteral("/agendas.json");
    test::writeFile(file, "{ tronqué");
    ProfileSession session(*registry_, QString(), *databases_, data_.path(), QString());
    EXPECT_NO_THROW(test::await(session.load()));
    EXPECT_TRUE(QFile::exists(file + QStringLiteral(".illisible")));
}

// The copy must hold the same bytes as the damaged file. A second setting aside would show as a
// file ending in ".illisible-2", so its absence tells that this happened once.
TEST_F(Session, AnUnreadableProjectionFileIsKeptAsideOnceByItsOwnStore)
{
    const QString file = registry_->paths(QString()).projection() + QStringLiteral("/projection.json");
    test::writeFile(file, "{ tronqué");
    ProfileSession session(*registry_, QString(), *databases_, data_.path(), QString());
    EXPECT_NO_THROW(test::await(session.load()));
    EXPECT_EQ(test::readFile(file + QStringLiteral(".illisible")), QByteArray("{ tronqué"));
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".illisible-2")));
}

// The host's extension as the application installs its maker.
class StandInExtension : public CloudSyncExtension {
public:
    // Neither method does any work: the test needs only an object that is not null, to see that
    // the maker's result reaches the scope.
    void listen(Schedule) override {}
    QCoro::Task<void> synchronize(CloudSyncRun) override { co_return; }
};

// Uses a named profile, so that its folders differ from those of the default one and a store bound
// to the wrong profile shows up.
TEST_F(Session, OverridesBindEveryStoreOnItsFolder)
{
    // The maker is installed for the whole process, not for this session. It has to be there
    // before the overrides are used, and is removed below once the extension has been read.
    installCloudSyncExtension([](Ref&) { return std::make_shared<StandInExtension>(); });
    const QString account = QStringLiteral("profils/marie");
    ProfileSession session(*registry_, account, *databases_, data_.path(), QStringLiteral("c0ffee"));
    test::await(session.load());
    const std::vector<ProviderOverride> overrides = session.overrides();
    QStringList names;
    for (const ProviderOverride& o : overrides)
        names.append(o.name);
    // Lists are compared in order, so an override that is added, removed or moved fails here and
    // this list must change with it.
    EXPECT_EQ(names, (QStringList{"databases", "settingsService", "bibleRepository", "audioCache", "songbookStore",
                                  "projectionStore", "outputStore", "mediaLibrary", "agendaStore", "scoreStore",
                                  "catalogueStore", "backupRoot", "cloudSyncExtension", "installId", "appVersion",
                                  "audioEngineFactory"}));

    ProviderScope root;
    ScopeHost host(root);
    ProviderScope& scope = host.scopeFor(account + QStringLiteral("#0"), overrides);
    const ProfilePaths paths = registry_->paths(account);
    // Each row sets what a provider of the scope answers against the path or value expected. The
    // audio cache lies directly in the data folder, not among the profile's paths. The backups
    // start from the data folder because it was passed to the session as the documents folder, and
    // end in the last segment of the profile's key.
    const struct {
        const char* what;
        QString folder;
        QString expected;
    } folders[] = {
        {"bibles", scope.read(bibleRepositoryProvider())->folder(), paths.bibles()},
        {"songbooks", scope.read(songbookStoreProvider())->folder(), paths.songbooks()},
        {"audio cache", scope.read(audioCacheProvider())->folder(), data_.filePath(QStringLiteral("audio_cache"))},
        {"projection", scope.read(projectionStoreProvider())->directory(), paths.projection()},
        {"medias", scope.read(mediaLibraryProvider())->folder(), paths.medias()},
        {"images", scope.read(mediaLibraryProvider())->imagesFolder(), paths.medias() + QStringLiteral("/images")},
        {"agendas", scope.read(agendaStoreProvider())->folder(), paths.agendas()},
        {"partitions", scope.read(scoreStoreProvider())->folder(), paths.scores()},
        {"catalogue", scope.read(catalogueStoreProvider())->folder(), paths.content()},
        {"backups", *scope.read(backupRootProvider()), data_.filePath(QStringLiteral("Sorel/Profils/marie"))},
        {"install id", *scope.read(installIdProvider()), QStringLiteral("c0ffee")},
        {"version", *scope.read(appVersionProvider()), QStringLiteral("1.7.1")},
    };
    for (const auto& f : folders)
        EXPECT_EQ(f.folder, f.expected) << f.what;
    // The session passes on the connection it was given; it does not open another.
    EXPECT_EQ(scope.read(databasesProvider())->user(), databases_->user());
    EXPECT_NE(scope.read(settingsServiceProvider()), nullptr);
    EXPECT_NE(scope.read(cloudSyncExtensionProvider()), nullptr);
    installCloudSyncExtension({});
    EXPECT_TRUE(scope.read(catalogueStoreProvider())->downloads().isEmpty());
    EXPECT_TRUE(scope.read(audioEngineFactoryProvider())->make(true)->isSimulated());
}

// These providers are not among the session's overrides, but they rest on stores that are. They
// must be built in the profile's scope: held by the root, they could outlive the profile and serve
// another one.
TEST_F(Session, DerivedProvidersAreBuiltInTheProfileScopeOnItsDatabases)
{
    ProfileSession session(*registry_, QString(), *databases_, data_.path(), QString());
    test::await(session.load());
    ProviderScope root;
    ScopeHost host(root);
    ProviderScope& scope = host.scopeFor(QStringLiteral("#0"), session.overrides());

    EXPECT_NE(scope.read(annotationRepositoryProvider()), nullptr);
    // The optional provider gives the very same store, not a second one on the same data.
    EXPECT_EQ(scope.read(optionalReadingStateProvider()), scope.read(readingStateStoreProvider()));
    // The repository reads the profile's content database: an unknown message is no message.
    QFuture<std::shared_ptr<const Message>> message
        = scope.read(contentRepositoryProvider())->getMessage(QStringLiteral("fr:inconnu"));
    message.waitForFinished();
    EXPECT_EQ(message.result(), nullptr);
    for (const char* name : {"annotationRepository", "readingStateStore", "optionalReadingState", "contentRepository"})
        EXPECT_TRUE(scope.liveProviders().contains(QString::fromUtf8(name))) << name;
    // Reading through the profile's scope must leave nothing built in the root. The message lists
    // whatever was.
    EXPECT_TRUE(root.liveProviders().isEmpty()) << root.liveProviders().join(u", ").toStdString();

    // Holding the first repository keeps it alive, so the second cannot take its address and the
    // comparison of pointers below is sound. The new key "#1" stands for another opening of the
    // same profile, which gets objects of its own.
    const std::shared_ptr<ContentRepository> first = scope.read(contentRepositoryProvider());
    ProviderScope& next = host.scopeFor(QStringLiteral("#1"), session.overrides());
    EXPECT_NE(next.read(contentRepositoryProvider()), first);
}

// A root scope without overrides shows two behaviours: providers that need a bound store throw a
// ProviderError, while optional ones answer null.
TEST(ProfileProviders, OutsideAProfileBoundStoresFailAndOptionalOnesAreAbsent)
{
    ProviderScope root;
    // Runs a read and returns the error's message. A read that succeeds gives "(servi)", which
    // equals none of the expected messages, so a missing error fails the comparison.
    const auto failure = [&](auto read) {
        try {
            read();
        } catch (const ProviderError& error) {
            return error.message();
        }
        return QStringLiteral("(servi)");
    };
    const QString bound = QStringLiteral("fourni par main()");
    EXPECT_EQ(failure([&] { root.read(databasesProvider()); }), bound);
    EXPECT_EQ(failure([&] { root.read(settingsServiceProvider()); }), bound);
    EXPECT_EQ(failure([&] { root.read(bibleRepositoryProvider()); }), bound);
    EXPECT_EQ(failure([&] { root.read(songbookStoreProvider()); }), bound);
    EXPECT_EQ(failure([&] { root.read(audioCacheProvider()); }), bound);
    EXPECT_EQ(failure([&] { root.read(projectionStoreProvider()); }), bound);
    EXPECT_EQ(failure([&] { root.read(mediaLibraryProvider()); }), bound);
    EXPECT_EQ(failure([&] { root.read(outputStoreProvider()); }), bound);
    // The factory itself can be read here; it is asking it for a real engine that throws, with a
    // message of its own. The simulated engine needs nothing from the application.
    EXPECT_EQ(failure([&] { root.read(audioEngineFactoryProvider())->make(false); }),
              QStringLiteral("Lecteur audio fourni par l'application"));
    EXPECT_TRUE(root.read(audioEngineFactoryProvider())->make(true)->isSimulated());

    // This repository is not bound by an override itself: the failure of what it depends on comes
    // through with the same message.
    EXPECT_EQ(failure([&] { root.read(contentRepositoryProvider()); }), bound);
    EXPECT_EQ(root.read(optionalReadingStateProvider()), nullptr);
    EXPECT_EQ(root.read(agendaStoreProvider()), nullptr);
    EXPECT_EQ(root.read(scoreStoreProvider()), nullptr);
    EXPECT_EQ(root.read(catalogueStoreProvider()), nullptr);
    EXPECT_EQ(root.read(backupRootProvider()), nullptr);
    EXPECT_EQ(root.read(cloudSyncExtensionProvider()), nullptr);
    EXPECT_EQ(root.read(installIdProvider()), nullptr);
    // Not null like the others: the version is an empty string, so it can be dereferenced without
    // a profile.
    EXPECT_EQ(*root.read(appVersionProvider()), QString());
}

// The providers called with an argument keep one object for each argument: reading "bibles" twice
// gives the same page, and two chapters give two annotation controllers. The Bible is imported
// before the page is first read, so the page can select it.
TEST_F(Session, BiblePagesChaptersAndSongListsLiveInTheProfileScope)
{
    ProfileSession session(*registry_, QString(), *databases_, data_.path(), QString());
    test::await(session.load());
    ProviderScope root;
    ScopeHost host(root);
    ProviderScope& scope = host.scopeFor(QStringLiteral("#0"), session.overrides());
    test::await(scope.read(bibleRepositoryProvider())
                    ->importBytes(test::frenchBibleBytes(1, 2, [](int, int, int) { return QStringLiteral("Parole"); }),
                                  QStringLiteral("lsg")));

    const auto page = scope.read(bibleControllerProvider()(QStringLiteral("bibles")));
    EXPECT_EQ(scope.read(bibleControllerProvider()(QStringLiteral("bibles"))), page);
    test::await(page->settled());
    EXPECT_EQ(page->current().code, QStringLiteral("lsg"));
    // The live name joins the provider's name and its argument with a colon.
    EXPECT_TRUE(scope.liveProviders().contains(QStringLiteral("bibleController:bibles")));
    EXPECT_FALSE(root.liveProviders().contains(QStringLiteral("bibleController:bibles")));

    const QString chapter = bibleChapterId(QStringLiteral("lsg"), 1, 1);
    const auto annotations = scope.read(bibleAnnotationsProvider()(chapter));
    EXPECT_EQ(annotations->chapterId(), chapter);
    // The annotations arrive after the controller is built, so events are processed until the
    // state holds a value. The song lists below are awaited in the same way.
    EXPECT_TRUE(test::processEventsUntil([&] { return annotations->state().value.has_value(); }));
    EXPECT_NE(scope.read(bibleAnnotationsProvider()(bibleChapterId(QStringLiteral("lsg"), 1, 2))), annotations);

    const auto lists = scope.read(songListsProvider());
    EXPECT_TRUE(test::processEventsUntil([&] { return lists->state().has_value(); }));

    // Another interface language builds the page again: the French Bible is no longer listed.
    test::await(QCoro::Task<void>([](ProviderScope& s) -> QCoro::Task<void> {
        // The scope comes in as a parameter and not as a capture: a coroutine keeps its parameters
        // in its own frame, while captures stay in the lambda object, a temporary here.
        co_await s.read(settingsControllerProvider())->setLanguage(QStringLiteral("en"));
    }(scope)));
    const auto english = scope.read(bibleControllerProvider()(QStringLiteral("bibles")));
    // The old page is still held, so a different pointer does mean a new controller.
    EXPECT_NE(english, page);
    test::await(english->settled());
    EXPECT_TRUE(english->current().bibles.isEmpty());
}

// Reading twice gives the same controller, kept in the profile's scope. Changing the audio
// download setting must leave it alone, while changing the update check setting must replace it,
// so its dependency has to be on that one value and not on the settings as a whole.
TEST_F(Session, TheContentUpdateCheckLivesInTheProfileScopeAndFollowsItsOwnSettingOnly)
{
    ProfileSession session(*registry_, QString(), *databases_, data_.path(), QString());
    test::await(session.load());
    ProviderScope root;
    ScopeHost host(root);
    ProviderScope& scope = host.scopeFor(QStringLiteral("#0"), session.overrides());

    const auto first = scope.read(updateControllerProvider());
    EXPECT_EQ(scope.read(updateControllerProvider()), first);
    EXPECT_TRUE(scope.liveProviders().contains(QStringLiteral("updateController")));
    EXPECT_FALSE(root.liveProviders().contains(QStringLiteral("updateController")));

    const auto settings = scope.read(settingsControllerProvider());
    QFuture<void> audio = settings->setAutoDownloadAudio(true);
    // The write has to end before the provider is read again, or the next check could pass merely
    // because nothing had changed yet. ASSERT stops the test if it never ends.
    ASSERT_TRUE(test::processEventsUntil([&] { return audio.isFinished(); }));
    EXPECT_EQ(scope.read(updateControllerProvider()), first) << "another setting leaves the controller as it is";

    QFuture<void> off = settings->setCheckUpdates(false);
    ASSERT_TRUE(test::processEventsUntil([&] { return off.isFinished(); }));
    const auto rebuilt = scope.read(updateControllerProvider());
    EXPECT_NE(rebuilt, first) << "the automatic-check setting builds it again";
    // With the automatic check off, the new controller starts without having checked, and does not
    // take over the state of the one it replaces.
    EXPECT_FALSE(rebuilt->state().checked);
}
