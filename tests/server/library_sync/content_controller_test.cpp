// The content controller against the local server: the built-in package on the database's first use only, server
// packages with their audio, updates that download nothing, digests that refuse a download, operations run in
// call order, and an import that always reaches the installed list and the dependents.
#include "tests/server/library_sync/library_fixture.h"
#include "tests/support/loopback_timeouts.h"

#include "core/controllers/content/chosen_languages.h"
#include "core/controllers/content/content_controller.h"
#include "core/json/json.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/interface_state/state_store.h"

#include "tests/support/api_test_server.h"

#include <QCryptographicHash>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

// A package of `messages` sermons in "predications" of that language and version.
QByteArray package(const char* category, int version, int messages)
{
    // The language is fixed to "fr" and the category is taken as passed, so package("etudes", 1,
    // 2) is installed under the key etudes/fr.
    Json list = Json::array();
    // Ids run from m-1 to m-`messages`, the same form audioItems() uses, which is how a recording
    // finds its message.
    for (int i = 1; i <= messages; ++i)
        list.push_back(Json{{"id", QStringLiteral("m-%1").arg(i).toStdString()},
                            {"title", QStringLiteral("Message %1").arg(i).toStdString()},
                            {"paragraphs", Json::array({Json{{"number", 1}, {"sentences", {Json{{"id", 1}, {"text", "Une phrase."}}}}}})}});
    return json::dump(Json{{"format", "LaSorel.content/1"}, {"language", "fr"}, {"languageName", "Français"},
                                                      {"category", category}, {"version", version}, {"messages", list}});
}

// audioItems(12) covers m-1 to m-12. A count above the number of messages in the package would
// name messages that do not exist.
Json audioItems(int count)
{
    Json items = Json::array();
    for (int i = 1; i <= count; ++i)
        items.push_back(Json{{"message_id", QStringLiteral("m-%1").arg(i).toStdString()},
                             {"url", "https://audio.exemple/a.mp3"},
                             {"sha256", "ab"},
                             {"size_bytes", 10},
                             {"content_type", "audio/mpeg"}});
    return items;
}

// `languages` is given a raw pointer into `readingState`, so the store is declared first and
// destroyed last. `revision` is handed to the controllers, and the tests read it to see how often
// the dependents were told to reload.
struct ContentOperations : LibrarySync {
    std::shared_ptr<StateStore> readingState;
    std::shared_ptr<ChosenLanguages> languages;
    std::shared_ptr<ContentRevision> revision = std::make_shared<ContentRevision>(0);

    void SetUp() override
    {
        // The base set-up comes first because the lines after it use its databases.
        LibrarySync::SetUp();
        readingState = std::make_shared<StateStore>(databases.user(), 0);
        // The fallback for a missing record is an empty list, so a language that shows up later
        // was written by the controller and not derived from the installed packages.
        languages = std::make_shared<ChosenLanguages>(readingState.get(), []() -> QCoro::Task<QStringList> { co_return QStringList{}; });
    }

    // Each call builds a new controller on the same databases and download folder, which amounts
    // to another start of the program.
    std::unique_ptr<ContentController> controller(std::shared_ptr<ApiClient> client)
    {
        ContentSources sources;
        sources.repository = repository();
        sources.annotations = std::make_shared<AnnotationRepository>(databases.user());
        sources.api = std::move(client);
        sources.languages = languages;
        sources.revision = revision;
        sources.downloadFolder = folder.filePath(u"telechargements"_s);
        auto made = std::make_unique<ContentController>(std::move(sources));
        // Once the state is known, the import of the first use has ended too, so the callers can
        // look at the installed list at once.
        EXPECT_TRUE(processEventsUntil([&] { return made->state().known(); }));
        return made;
    }

    // Asks the server's catalogue afresh at each call, so the result reflects the latest package
    // or audio list set by the test. An unknown category records a failure and gives an empty
    // package, since the function has to return something.
    RemotePackage listed(const QString& category)
    {
        for (const RemotePackage& p : await(api->catalog()))
            if (p.category == category)
                return p;
        ADD_FAILURE() << "no package " << category.toStdString();
        return {};
    }

    // Counts what the server printed about served files, so a download is noticed whatever the
    // controller reports.
    int packageDownloads() const { return int(printed.count(u"Fichier servi : paquet"_s)); }
};

TEST_F(ContentOperations, theFirstUseImportsTheBuiltInPackageOnceAndNeverAgain)
{
    {
        // The block ends the first controller before the second one starts, as a restart would.
        std::unique_ptr<ContentController> content = controller(api);
        ASSERT_EQ(content->state().installed.size(), 1);
        EXPECT_EQ(content->state().installed[0], (InstalledPackage{u"sermons"_s, u"fr"_s, 1, u"Français"_s}));
        EXPECT_FALSE(content->state().message);
        EXPECT_EQ(got(AnnotationRepository(databases.user()).categories()).size(), 6u) << "the six highlight categories";
    }
    {
        std::unique_ptr<ContentController> content = controller(api);
        EXPECT_EQ(content->state().installed.size(), 1) << "a second start imports nothing";
        // Still three rows: a second import would have shown here even if the installed list hid
        // it.
        EXPECT_EQ(count(uR"(SELECT COUNT(*) FROM "Contenus")"_s), 3);
        await(content->deletePackage(content->state().installed[0]));
        EXPECT_EQ(content->state().message, u"Bibliothèque supprimée."_s);
        EXPECT_TRUE(content->state().installed.isEmpty());
        // The counter stands at 1 after two starts and one deletion: the deletion moved it, and
        // the built-in import did not.
        EXPECT_EQ(revision->state(), 1);
    }
    // Third start, with nothing installed. The database has been used before, and an empty library
    // must not pass for a first use.
    std::unique_ptr<ContentController> content = controller(api);
    EXPECT_TRUE(content->state().installed.isEmpty()) << "every library removed: the built-in package stays away";
    EXPECT_EQ(count(uR"(SELECT COUNT(*) FROM "Contenus")"_s), 0);
}

TEST_F(ContentOperations, theServerRefusesToServeAPackageNestedTooDeepAndKeepsItsCatalogue)
{
    server->addContentPackage(package("predications", 3, 1), u"Prédications"_s);
    // The brackets balance, so the text is well-formed JSON and only its depth can be the reason
    // for a refusal.
    const QByteArray deep = QByteArray(200'000, '[') + QByteArray(200'000, ']');
    // The deep value sits once at the top level and once inside a message, so that the depth is
    // checked wherever it occurs.
    for (const QByteArray& hostile : {R"({"format":)" + deep + R"(,"language":"fr","category":"predications","messages":[]})",
                                      R"({"format":"LaSorel.content/1","language":"fr","category":"predications",)"
                                      R"("messages":[{"id":"a","seriesId":)" + deep + "}]}"}) {
        try {
            server->addContentPackage(hostile, u"Prédications"_s);
            ADD_FAILURE() << "a package nested 200,000 deep was added";
        } catch (const SorelError& error) {
            EXPECT_TRUE(error.message().contains(u"trop imbriquées"_s)) << error.message().toStdString();
        }
    }
    // Version 3 was published before the refusals and is still the one offered.
    EXPECT_EQ(listed(u"predications"_s).version, 3);
}

TEST_F(ContentOperations, aServerPackageInstallsWithItsAudioAndAnEqualVersionDownloadsNothing)
{
    server->addContentPackage(package("predications", 3, 12), u"Prédications"_s);
    server->setCatalogueList(u"audio:fr"_s, audioItems(12));
    std::unique_ptr<ContentController> content = controller(api);
    // Taken after both the package and the audio list are set, because the offer carries the audio
    // count of that moment.
    const RemotePackage offered = listed(u"predications"_s);
    ASSERT_EQ(offered.audioCount, 12);

    await(content->install(offered));
    EXPECT_EQ(content->state().message, u"Prédications — Français v3 installé, 12 audios disponibles en streaming."_s);
    EXPECT_EQ(content->state().installedVersion(u"predications/fr"_s), 3);
    EXPECT_EQ(count(uR"(SELECT COUNT(*) FROM "Sermon_Audio" WHERE "Source" = 'serveur')"_s), 12);
    EXPECT_EQ(await(languages->list()), QStringList{u"fr"_s});
    EXPECT_EQ(revision->state(), 1);
    // The partial download must not stay behind after a successful installation.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(u"telechargements/paquet.part"_s)));
    // The built-in package was imported too, but it did not come from the server, so only one
    // download is counted.
    EXPECT_EQ(packageDownloads(), 1);

    // The version stays at 3 and only the audio list shrinks from 12 to 5. The update must then
    // replace the rows, not add to them: 5 remain, with no second download.
    server->setCatalogueList(u"audio:fr"_s, audioItems(5));
    await(content->applyUpdate(listed(u"predications"_s)));
    EXPECT_EQ(content->state().message, u"Prédications — Français : 5 audios à jour."_s);
    EXPECT_EQ(packageDownloads(), 1) << "an equal version downloads no package";
    EXPECT_EQ(count(uR"(SELECT COUNT(*) FROM "Sermon_Audio" WHERE "Source" = 'serveur')"_s), 5);

    // A higher version does download: the count goes from 1 to 2.
    server->addContentPackage(package("predications", 4, 2), u"Prédications"_s);
    await(content->applyUpdate(listed(u"predications"_s)));
    EXPECT_EQ(content->state().installedVersion(u"predications/fr"_s), 4);
    EXPECT_EQ(packageDownloads(), 2);
}

TEST_F(ContentOperations, aDigestMismatchLeavesTheDatabaseUnchanged)
{
    server->addContentPackage(package("predications", 3, 2), u"Prédications"_s);
    std::unique_ptr<ContentController> content = controller(api);
    RemotePackage altered = listed(u"predications"_s);
    // Has the 64 characters of a SHA-256 digest in hexadecimal, so it is refused for being
    // different and not for its form. The file on the server is left as it was.
    altered.sha256 = QString(64, u'0');
    const QList<InstalledPackage> before = content->state().installed;
    // Attached after the controller has finished the built-in import, whose writes would otherwise
    // be in the trace.
    WriteTrace trace;
    trace.attach(*databases.content());

    await(content->install(altered));
    // Fatal, because the next check dereferences the message.
    ASSERT_TRUE(content->state().message);
    EXPECT_TRUE(content->state().message->startsWith(u"Paquet de contenu invalide : empreinte SHA-256 différente"_s))
        << content->state().message->toStdString();
    EXPECT_EQ(content->state().installed, before);
    EXPECT_EQ(trace.take(), QStringList{});
    EXPECT_EQ(revision->state(), 0);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(u"telechargements/paquet.part"_s)));
}

TEST_F(ContentOperations, twoInstallsStartedTogetherBothEndListed)
{
    server->addContentPackage(package("predications", 3, 2), u"Prédications"_s);
    server->addContentPackage(package("etudes", 1, 2), u"Études"_s);
    std::unique_ptr<ContentController> content = controller(api);
    // The task starts at once and is not awaited yet. The second call to listed() runs the event
    // loop while the first installation is under way, so the two overlap.
    QCoro::Task<void> first = content->install(listed(u"predications"_s));
    QCoro::Task<void> second = content->install(listed(u"etudes"_s));
    await(std::move(first));
    await(std::move(second));
    // Both must be present: an installation that published a list read before the other one ended
    // would drop a package here.
    EXPECT_EQ(content->state().installedVersion(u"predications/fr"_s), 3);
    EXPECT_EQ(content->state().installedVersion(u"etudes/fr"_s), 1);
    // The two demonstration meditations of the French catalogue have recordings.
    EXPECT_EQ(content->state().message, u"Études — Français v1 installé, 2 audios disponibles en streaming."_s) << "the later call ends last";
}

TEST_F(ContentOperations, anAudioListFailureAfterAGoodImportStillListsThePackageAndRefreshes)
{
    const QByteArray bytes = package("predications", 3, 2);
    ApiTestServer scripted;
    // The handler serves the very bytes the digest below is computed from, so the download passes
    // its check and only the audio list fails.
    scripted.route("GET", u"/paquet/"_s, [&](const LoggedRequest&) { return ScriptedResponse{200, {}, bytes, 0, false, false, false}; });
    scripted.route("GET", u"/api/catalog/audio/fr/"_s, [](const LoggedRequest&) {
        return ScriptedResponse::json(500, R"({"detail":"Liste indisponible."})");
    });
    auto client = std::make_shared<ApiClient>(scripted.origin(), std::make_shared<SessionTokenStore>(),
                                              test::loopbackTimeouts());
    std::unique_ptr<ContentController> content = controller(client);
    // Filled in by hand because the scripted server has no catalogue route to ask.
    RemotePackage offered;
    offered.category = u"predications"_s;
    offered.categoryName = u"Prédications"_s;
    offered.language = u"fr"_s;
    offered.languageName = u"Français"_s;
    offered.version = 3;
    offered.sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    offered.downloadUrl = scripted.origin() + u"/paquet/"_s;
    offered.audioCount = 2;

    await(content->install(offered));
    // One message reports both outcomes: the package is installed, and the server's own "detail"
    // text says what went wrong afterwards.
    EXPECT_EQ(content->state().message, u"Prédications — Français v3 installé, mais : Liste indisponible."_s);
    EXPECT_EQ(content->state().installedVersion(u"predications/fr"_s), 3) << "the installed list is read again";
    EXPECT_EQ(revision->state(), 1) << "the dependents reload";
}

} // namespace
} // namespace sorel::test
