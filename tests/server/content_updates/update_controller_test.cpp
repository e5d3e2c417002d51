// The content-update check: its labels and signatures, what it offers and leaves out, its timer on virtual time,
// and a whole update run against the project's server in this process (packages, Bibles, songbooks, audio).
#include "tests/server/content_updates/contents_fixture.h"

#include "core/controllers/audio/audio_download_controller.h"
#include "core/controllers/bibles/bible_controller.h"
#include "core/controllers/content/chosen_languages.h"
#include "core/controllers/content/content_controller.h"
#include "core/controllers/setup/setup_controller.h"
#include "core/controllers/songbooks/songbook_controller.h"
#include "core/controllers/content/update_controller.h"
#include "core/json/json.h"
#include "core/services/api/api_exception.h"
#include "core/services/audio/audio_cache.h"
#include "core/services/bibles/bible_repository.h"
#include "core/services/interface_state/state_store.h"
#include "core/services/songbooks/songbook_store.h"
#include "tests/support/virtual_timer.h"

#include <QPromise>

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

// Builds a published package without a server. Any language other than "fr" is named English, and
// leaving out the audio stamp gives a package without recordings, whose signature ends in "null".
RemotePackage package(const char* category, const char* language, qint64 version, int messages,
                      std::optional<QString> audio = std::nullopt)
{
    RemotePackage p;
    p.category = QString::fromLatin1(category);
    p.categoryName = u"Prédications"_s;
    p.language = QString::fromLatin1(language);
    p.languageName = p.language == u"fr" ? u"Français"_s : u"English"_s;
    p.version = version;
    p.messageCount = messages;
    p.audioUpdatedAt = std::move(audio);
    return p;
}

// The name is derived from the code, so "lsg" becomes "Recueil lsg" in the expected labels. The
// language name is empty by default; a case that passes an empty code with a name tests matching
// by name.
RemoteLibraryFile libraryFile(const char* code, qint64 version, const char* languageCode = "fr", const char* language = "")
{
    RemoteLibraryFile f;
    f.code = QString::fromLatin1(code);
    f.name = u"Recueil "_s + f.code;
    f.version = version;
    f.languageCode = QString::fromLatin1(languageCode);
    f.language = QString::fromUtf8(language);
    return f;
}

TEST(UpdateLabels, labelsAndSignaturesNameWhatChangedAndItsVersion)
{
    // The values after each package are isNew, newVersion, newAudio and newMessages. A signature
    // joins the key, the version and the audio stamp, so "sermons/fr:4:2026-01-02" changes when
    // either the version or the recordings change. For a new package the label counts all its
    // messages, and for audio alone it leaves the version out.
    const struct {
        const char* what;
        AppUpdate update;
        QString label;
        QString signature;
    } cases[] = {
        {"a new version with new messages",
         PackageUpdate{package("sermons", "fr", 4, 125, u"2026-01-02"_s), false, true, false, 5},
         u"Prédications — Français (version 4, 5 nouveaux messages)"_s, u"sermons/fr:4:2026-01-02"_s},
        {"one new message and audio", PackageUpdate{package("sermons", "fr", 2, 8), false, true, true, 1},
         u"Prédications — Français (version 2, 1 nouveau message, audios)"_s, u"sermons/fr:2:null"_s},
        {"audio alone", PackageUpdate{package("sermons", "en", 3, 8, u"t"_s), false, false, true, 0},
         u"Prédications — English (audios)"_s, u"sermons/en:3:t"_s},
        {"a new package of one message", PackageUpdate{package("sermons", "fr", 1, 1), true, true, false, 0},
         u"Prédications — Français (nouveau : 1 message)"_s, u"sermons/fr:1:null"_s},
        {"a new package of two", PackageUpdate{package("sermons", "fr", 1, 2), true, true, false, 0},
         u"Prédications — Français (nouveau : 2 messages)"_s, u"sermons/fr:1:null"_s},
        {"a Bible update", LibraryFileUpdate{LibraryFileKind::bible, libraryFile("lsg", 3), false},
         u"Bible « Recueil lsg » (version 3)"_s, u"bible:lsg:3"_s},
        {"a new songbook", LibraryFileUpdate{LibraryFileKind::songbook, libraryFile("ce", 1), true},
         u"Cantiques « Recueil ce » (nouveau)"_s, u"songbook:ce:1"_s},
    };
    QList<AppUpdate> all;
    for (const auto& c : cases) {
        EXPECT_EQ(updateLabel(c.update), c.label) << c.what;
        EXPECT_EQ(updateSignature(c.update), c.signature) << c.what;
        all << c.update;
    }
    // Relies on the order of the table: mid(5) keeps the last two cases, the Bible and the
    // songbook, whose signatures are joined with a bar.
    EXPECT_EQ(updateSignatures(all.mid(5)), u"bible:lsg:3|songbook:ce:1"_s);
}

TEST(UpdateOffers, packagesAreOfferedForChosenLanguagesWhenNewerOrWithNewAudio)
{
    const QSet<QString> chosen{u"fr"_s};
    // The installed facts are version, audio stamp and message count. New messages are the
    // difference of the counts, so 120 to 125 gives 5, and a shrinking package, 12 to 10, gives 0
    // and not a negative number. A package without a stamp on the server never counts as new
    // audio, even if one is stored. A new package reports a new version but no new messages.
    const struct {
        const char* what;
        RemotePackage server;
        std::optional<InstalledPackageFacts> installed;
        bool offered;
        // The defaults let a row that is not offered stop after `false`.
        bool newVersion = false;
        bool newAudio = false;
        int newMessages = 0;
    } cases[] = {
        {"an unchosen language, even installed", package("sermons", "en", 9, 10), InstalledPackageFacts{1, {}, 3}, false},
        {"an unchosen language, not installed", package("sermons", "en", 1, 10), std::nullopt, false},
        {"a new package of no message", package("sermons", "fr", 1, 0), std::nullopt, false},
        {"a new package", package("sermons", "fr", 1, 4), std::nullopt, true, true},
        {"no audio stamp, same version", package("sermons", "fr", 3, 10), InstalledPackageFacts{3, u"a"_s, 10}, false},
        {"no audio stamp, higher version", package("sermons", "fr", 4, 10), InstalledPackageFacts{3, u"a"_s, 12}, true, true},
        {"a stamp never stored", package("sermons", "fr", 3, 10, u"a"_s), InstalledPackageFacts{3, {}, 10}, true, false, true},
        {"the stamp stored", package("sermons", "fr", 3, 10, u"a"_s), InstalledPackageFacts{3, u"a"_s, 10}, false},
        {"version 3 to 4, 120 to 125", package("sermons", "fr", 4, 125, u"a"_s), InstalledPackageFacts{3, u"a"_s, 120},
         true, true, false, 5},
        {"a lower server version", package("sermons", "fr", 2, 10), InstalledPackageFacts{3, {}, 10}, false},
    };
    for (const auto& c : cases) {
        // Stays empty when nothing is installed; absence from this hash is what makes a package
        // new.
        QHash<QString, InstalledPackageFacts> installed;
        if (c.installed)
            installed.insert(c.server.key(), *c.installed);
        const QList<AppUpdate> found = packageUpdates({c.server}, installed, chosen);
        ASSERT_EQ(found.size(), c.offered ? 1 : 0) << c.what;
        if (!c.offered)
            continue;
        // Reading the first element is sound only here: the size was asserted above and the cases
        // without an offer have already moved on.
        const auto& update = std::get<PackageUpdate>(found[0]);
        EXPECT_EQ(update.isNew, !c.installed) << c.what;
        EXPECT_EQ(update.newVersion, c.newVersion) << c.what;
        EXPECT_EQ(update.newAudio, c.newAudio) << c.what;
        EXPECT_EQ(update.newMessages, c.newMessages) << c.what;
    }
}

TEST(UpdateOffers, biblesAndSongbooksAreOfferedOnlyWhenNewerOrAbsentAndUnmodified)
{
    const QSet<QString> chosen{u"fr"_s};
    const auto bible = [](const char* code, int version) {
        BibleInfo info;
        info.code = QString::fromLatin1(code);
        info.version = version;
        return info;
    };
    // An empty version stands for a songbook that is installed without any server version to
    // compare with.
    const auto songbook = [](const char* code, std::optional<int> version, bool modified) {
        SongbookMeta meta;
        meta.code = QString::fromLatin1(code);
        meta.serverVersion = version;
        meta.localModified = modified;
        return meta;
    };
    // Version 0 is treated as not comparable: "v0" is not offered although the server has version
    // 5. Of the others, "old" goes from 1 to 2 and "current" is already at 2.
    const QList<BibleInfo> bibles{bible("v0", 0), bible("old", 1), bible("current", 2)};
    // "edited" is held back by its local changes and "unversioned" by its missing version, though
    // the server has version 2 of both. Only "old" can be updated, from 1 to 3.
    const std::vector<SongbookMeta> songbooks{songbook("edited", 1, true), songbook("unversioned", std::nullopt, false),
                                              songbook("old", 1, false)};
    // Among the absent Bibles, "english" is left out because only French is chosen, while "named"
    // has no language code and is accepted because its language name, "Français", matches the
    // chosen "fr".
    const QList<AppUpdate> found = libraryUpdates(
        {libraryFile("v0", 5), libraryFile("old", 2), libraryFile("current", 2), libraryFile("fresh", 1),
         libraryFile("english", 1, "en"), libraryFile("named", 1, "", "Français")},
        {libraryFile("edited", 2), libraryFile("unversioned", 2), libraryFile("old", 3), libraryFile("fresh", 1)}, bibles,
        songbooks, chosen);
    QStringList signatures;
    // Adding " new" to the signature lets a single list comparison check the choice, the versions,
    // the new flag and the order: Bibles first, then songbooks, both in the server's order.
    for (const AppUpdate& update : found)
        signatures << updateSignature(update) + (std::get<LibraryFileUpdate>(update).isNew ? u" new"_s : u""_s);
    EXPECT_EQ(signatures, (QStringList{u"bible:old:2"_s, u"bible:fresh:1 new"_s, u"bible:named:1 new"_s,
                                       u"songbook:old:3"_s, u"songbook:fresh:1 new"_s}));

    // A file of the server without a category goes to the default category of its kind.
    RemoteLibraryFile uncategorised = libraryFile("x", 1);
    EXPECT_EQ(libraryFileCategory(LibraryFileKind::bible, uncategorised), u"bibles"_s);
    EXPECT_EQ(libraryFileCategory(LibraryFileKind::songbook, uncategorised), u"cantiques"_s);
    uncategorised.category = u"autres"_s;
    EXPECT_EQ(libraryFileCategory(LibraryFileKind::songbook, uncategorised), u"autres"_s);
}

// A package of `messages` messages in German; the first two of `version` 4 hold new messages.
QByteArray germanPackage(int version, int messages)
{
    // Identifiers run from d-1 upwards in any version, so a package of 125 messages holds the same
    // 120 as the smaller one plus five more.
    Json list = Json::array();
    for (int i = 1; i <= messages; ++i)
        list.push_back(Json{{"id", "d-" + std::to_string(i)},
                            {"title", "Predigt " + std::to_string(i)},
                            {"paragraphs", Json::array({Json{{"number", 1}, {"sentences", {Json{{"id", 1}, {"text", "Ein Satz."}}}}}})}});
    return json::dump(Json{{"format", "LaSorel.content/1"}, {"language", "de"}, {"languageName", "Deutsch"},
                           {"category", "sermons"}, {"version", version}, {"messages", list}});
}

// Gives the update controller real stores and a clock that moves only when a test advances it.
// Tests build their controllers through controller(), whose sources are mostly functions over this
// fixture, so flags such as downloadAudio, onReload and gate can be changed after the controller
// exists. The fixture must therefore outlive the controllers.
struct Updating : ContentsFixture {
    std::shared_ptr<AudioCache> cache;
    std::shared_ptr<AudioDownloadController> downloads;
    // One controller per category, created on first use, so the update run and the test work with
    // the same instance.
    std::map<QString, std::shared_ptr<BibleController>> bibleControllers;
    std::map<QString, std::shared_ptr<SongbookController>> songbookControllers;
    std::shared_ptr<VirtualTimer::Clock> clock = std::make_shared<VirtualTimer::Clock>();
    // Shared by the controllers a test creates one after the other, as is the clock.
    std::shared_ptr<QString> signatures = std::make_shared<QString>();
    // Read through a function during a run, so a test sets it in its body before updating.
    bool downloadAudio = false;
    int reloads = 0;
    std::function<void()> onReload;
    // While set, the library refresh of a check waits for it.
    std::shared_ptr<QPromise<void>> gate;

    void SetUp() override
    {
        ContentsFixture::SetUp();
        // German is chosen although the server publishes nothing in it yet; tests add a German
        // package when they need one.
        await(languages->replace({u"fr"_s, u"de"_s}));
        cache = std::make_shared<AudioCache>(folder.filePath(u"programme/audio"_s));
        downloads = std::make_shared<AudioDownloadController>(cache, api, [] {});
    }

    std::shared_ptr<BibleController> bibleController(const QString& category)
    {
        // A reference into the map: the first request leaves an empty slot that is filled below,
        // and later requests return the controller already held.
        auto& held = bibleControllers[category];
        if (!held)
            held = BibleController::create(category, BibleSources{bibles, nullptr, u"fr"_s, nullptr, api});
        return held;
    }
    std::shared_ptr<SongbookController> songbookController(const QString& category)
    {
        auto& held = songbookControllers[category];
        // The API client is set once, with the creation; later calls for the category find the
        // controller complete.
        if (!held) {
            held = std::make_shared<SongbookController>(category, songbooks, nullptr);
            held->setApiClient(api);
        }
        return held;
    }

    std::shared_ptr<UpdateController> controller(bool automatic, std::shared_ptr<ApiClient> client = {})
    {
        UpdateSources s;
        s.api = client ? client : api;
        s.repository = repository();
        s.languages = languages;
        s.bibles = bibles;
        s.songbooks = songbooks;
        s.audioCache = cache;
        s.content = [this] { return content; };
        // Without a gate the refresh ends at once. With one, the check that called it stays
        // suspended until the test finishes the promise, which lets a test hold a check open
        // across other steps.
        s.refreshLibrary = [this]() -> QCoro::Task<void> {
            // Takes its own reference to the promise, because a test may reset the gate while this
            // coroutine is still waiting on it.
            if (std::shared_ptr<QPromise<void>> waiting = gate) {
                QFuture<void> opened = waiting->future();
                co_await opened;
            }
        };
        s.bibleController = [this](const QString& category) { return bibleController(category); };
        s.songbookController = [this](const QString& category) { return songbookController(category); };
        // Counts first, then calls the hook, which gives a test a foothold at the moment a run has
        // applied its items.
        s.reloadLibraries = [this] {
            ++reloads;
            if (onReload)
                onReload();
        };
        s.audioDownloads = [this] { return downloads; };
        s.downloadAudio = [this] { return downloadAudio; };
        // The timer runs on the fixture's virtual clock, so an automatic check starts only through
        // clock->advance.
        return std::make_shared<UpdateController>(std::move(s), automatic, signatures, std::make_unique<VirtualTimer>(clock));
    }

    // Signatures in the order of the state's items, so a test can compare what is offered as plain
    // text.
    QStringList pending(const UpdateController& updates) const
    {
        QStringList list;
        for (const AppUpdate& item : updates.state().items)
            list << updateSignature(item);
        return list;
    }

    // Installs the server's file of that kind and code in the version the server has now.
    RemoteLibraryFile serverFile(LibraryFileKind kind, const QString& code)
    {
        // Asks the server anew at each call, so after a file is published again the result carries
        // the higher version.
        const QList<RemoteLibraryFile> files = kind == LibraryFileKind::bible ? await(api->bibles()) : await(api->songbooks());
        for (const RemoteLibraryFile& file : files)
            if (file.code == code)
                return file;
        // Records a failure without ending the function, since a fatal assertion cannot be used
        // where a value is returned.
        ADD_FAILURE() << "no server file " << code.toStdString();
        return {};
    }

    QByteArray serverBytes(LibraryFileKind kind, const QString& code)
    {
        return await(api->downloadBytes(serverFile(kind, code).downloadUrl));
    }
};

TEST_F(Updating, timerChecksFollowTheSettingAndDismissalLastsUntilTheListChanges)
{
    {
        std::shared_ptr<UpdateController> off = controller(false);
        // Two whole periods would be enough for a timer check if the setting were on.
        clock->advance(UpdateController::periodMs * 2);
        EXPECT_FALSE(off->state().checking || off->state().checked) << "no automatic check with the setting off";
        // The argument marks a manual check, which works whatever the automatic setting is.
        await(off->check(true));
        EXPECT_TRUE(off->state().checked);
        EXPECT_TRUE(off->state().showBanner());
    }
    std::shared_ptr<UpdateController> updates = controller(true);
    // Stops one millisecond short of the first check, then takes that last step, so the start is
    // pinned to the exact moment.
    clock->advance(UpdateController::firstCheckMs - 1);
    EXPECT_FALSE(updates->state().checking);
    clock->advance(1);
    EXPECT_TRUE(updates->state().checking);
    ASSERT_TRUE(processEventsUntil([&] { return !updates->state().checking; }));
    // The demo's Bible, songbook and two French packages; German has nothing on the server yet.
    const QStringList first = pending(*updates);
    EXPECT_EQ(first.size(), 4);
    EXPECT_TRUE(first.contains(u"bible:bible-exemple:1"_s) && first.contains(u"songbook:chants-exemple:1"_s));
    EXPECT_FALSE(updates->state().message) << "a timer check that found updates says nothing";

    updates->dismiss();
    EXPECT_FALSE(updates->state().showBanner());
    // The timer's next check finds the same four items, so the dismissal has to hold.
    clock->advance(UpdateController::periodMs);
    ASSERT_TRUE(processEventsUntil([&] { return !updates->state().checking; }));
    EXPECT_TRUE(updates->state().dismissed) << "the same list stays hidden";

    // The new package adds the signature "sermons/de:1:null" to the list; this difference, not the
    // check itself, ends the dismissal.
    server->addContentPackage(germanPackage(1, 2), u"Predigten"_s);
    await(updates->check(true));
    EXPECT_FALSE(updates->state().dismissed) << "a new item shows the banner again";
    EXPECT_TRUE(pending(*updates).contains(u"sermons/de:1:null"_s));
    EXPECT_FALSE(updates->state().message) << "a manual check that found updates says nothing";
}

// The check that starts with the program runs during the set-up, before its install: once the set-up installed
// the contents, the list is what the library holds now, without a manual check.
TEST_F(Updating, theSetUpsInstallIsCheckedAgainSoNothingItInstalledStaysNew)
{
    std::shared_ptr<UpdateController> updates = controller(true);
    // This check completes before the set-up exists, so its four items are out of date as soon as
    // the installation is done.
    clock->advance(UpdateController::firstCheckMs);
    ASSERT_TRUE(processEventsUntil([&] { return updates->state().checked && !updates->state().checking; }));
    ASSERT_EQ(pending(*updates).size(), 4) << "before the set-up, everything of French is new";

    SetupController setup(readingState.get(), QString());
    // The last source runs after the installation and starts the check that refreshes the list.
    setup.setContent({[this] { return api; }, [this] { return languages; }, [this] { return installer; },
                      [updates] { return updates->checkAfterChange(); }});
    await(setup.loadLanguages(u"fr"_s));
    await(setup.installSelected());
    ASSERT_TRUE(setup.state().installed) << setup.state().message.value_or(QString()).toStdString();
    // Read directly after installSelected with no wait for events, so the set-up must not finish
    // before that follow-up check has.
    EXPECT_EQ(pending(*updates), QStringList()) << updates->state().labels().join(u", "_s).toStdString();
    EXPECT_FALSE(updates->state().showBanner());
    EXPECT_FALSE(updates->state().message) << "the check after the set-up is not a manual one";
}

TEST_F(Updating, aFailedManualCheckSaysWhyAndKeepsTheItems)
{
    std::shared_ptr<UpdateController> updates = controller(false);
    // A good check first, so there are items that the failing ones could wrongly clear.
    await(updates->check());
    const QStringList before = pending(*updates);
    ASSERT_FALSE(before.isEmpty());

    // Nothing listens at the server's address any more.
    server.reset();
    QString detail;
    // The wording of a connection error depends on the platform, so the expected detail is taken
    // from the same client failing on a call of its own.
    try {
        await(api->catalog());
    } catch (const ApiException& error) {
        detail = error.detail();
    }
    ASSERT_FALSE(detail.isEmpty());
    // The same failure twice: the flag alone decides whether it is reported. The silent one goes
    // first, while no message is set that could hide a mistake.
    await(updates->check(false));
    EXPECT_FALSE(updates->state().message) << "a timer check fails silently";
    await(updates->check(true));
    EXPECT_EQ(updates->state().message, u"Serveur injoignable : "_s + detail);
    EXPECT_FALSE(updates->state().checking);
    EXPECT_EQ(pending(*updates), before) << "the items of the last good check stay";
}

TEST_F(Updating, anUpdateRunAppliesEveryItemAndLeavesALocallyModifiedSongbook)
{
    // Installed here: German sermons in version 3, the demo Bible and songbook in version 1, the songbook edited.
    server->addContentPackage(germanPackage(3, 120), u"Predigten"_s);
    // The catalogue also lists the French packages; installing only the German one leaves those
    // for the later check to offer as new.
    for (const RemotePackage& offered : await(api->catalog()))
        if (offered.key() == u"sermons/de")
            await(content->install(offered));
    ASSERT_EQ(content->state().installedVersion(u"sermons/de"_s), 3);
    await(bibleController(u"bibles"_s)->install(serverFile(LibraryFileKind::bible, u"bible-exemple"_s)));
    const QByteArray songs = serverBytes(LibraryFileKind::songbook, u"chants-exemple"_s);
    // Stored as locally modified and at server version 1, which is how an edited copy of a
    // published songbook looks.
    await(songbooks->install(u"chants-exemple"_s, songs, {u"cantiques"_s, true, u"Chants d'exemple"_s, {}, 1}));
    // Kept to prove at the end that the run did not touch the edited songbook.
    const QByteArray editedBytes = await(songbooks->bytes(u"chants-exemple"_s));
    // The server has something newer of each, and a second songbook.
    server->addContentPackage(germanPackage(4, 125), u"Predigten"_s);
    // Publishing a code again raises its version, so the Bible and "chants-exemple" go to 2 while
    // the new code "chants-neufs" starts at 1. The bytes may stay the same: the version is what is
    // compared.
    server->addLibraryFile(u"bible"_s, serverBytes(LibraryFileKind::bible, u"bible-exemple"_s), u"bible-exemple"_s,
                           u"Bible d'exemple"_s);
    server->addLibraryFile(u"songbook"_s, songs, u"chants-exemple"_s, u"Chants d'exemple"_s);
    server->addLibraryFile(u"songbook"_s, songs, u"chants-neufs"_s, u"Chants neufs"_s);
    await(languages->replace({u"de"_s}));

    std::shared_ptr<UpdateController> updates = controller(false);
    await(updates->check(true));
    // With German alone chosen, the Bible is still offered because it is installed and has a newer
    // version. A language that is not chosen keeps absent files out, not updates of installed
    // ones.
    ASSERT_EQ(pending(*updates), (QStringList{u"sermons/de:4:null"_s, u"bible:bible-exemple:2"_s}))
        << "French items are new and not chosen; the edited songbook is never offered";
    EXPECT_EQ(updates->state().labels().value(0), u"Predigten — Deutsch (version 4, 5 nouveaux messages)"_s);

    // Choosing French as well brings in its absent files, among them the second songbook, but
    // still not the edited one.
    await(languages->replace({u"de"_s, u"fr"_s}));
    await(updates->check(true));
    const QStringList offered = pending(*updates);
    EXPECT_TRUE(offered.contains(u"songbook:chants-neufs:1"_s));
    EXPECT_FALSE(offered.contains(u"songbook:chants-exemple:2"_s));

    bool sawBusy = false;
    // Busy is true only during the run, so it is caught from the signals.
    QObject::connect(updates.get(), &StateNotifierBase::stateChanged, [&] { sawBusy = sawBusy || updates->state().busy; });
    await(updates->updateAll());
    EXPECT_TRUE(sawBusy);
    EXPECT_EQ(updates->state().message, u"Mise à jour terminée."_s);
    // The list is empty because the run ends with a check of its own; the edited songbook, though
    // older than the server's, does not come back as an item.
    EXPECT_TRUE(updates->state().items.isEmpty());
    EXPECT_FALSE(updates->state().busy);
    EXPECT_TRUE(updates->state().checked);
    // The libraries are reloaded once for the whole run, not once per item.
    EXPECT_EQ(reloads, 1);

    EXPECT_EQ(content->state().installedVersion(u"sermons/de"_s), 4);
    EXPECT_EQ(await(bibles->installed()).value(0).version, 2);
    std::map<QString, SongbookMeta> books;
    // Indexed by code so the two songbooks can be checked whatever order the store lists them in.
    for (const SongbookMeta& meta : await(songbooks->list()))
        books[meta.code] = meta;
    ASSERT_TRUE(books.count(u"chants-neufs"_s));
    EXPECT_EQ(books[u"chants-neufs"_s].serverVersion, 1);
    EXPECT_FALSE(books[u"chants-neufs"_s].localModified);
    EXPECT_EQ(books[u"chants-exemple"_s].serverVersion, 1) << "the edited songbook is untouched";
    EXPECT_TRUE(books[u"chants-exemple"_s].localModified);
    EXPECT_EQ(await(songbooks->bytes(u"chants-exemple"_s)), editedBytes);
}

TEST_F(Updating, aFailedDownloadLeavesItsItemAndTheRunSaysSo)
{
    await(languages->replace({u"fr"_s}));
    // The stored Bible changes behind its published digest, as a damaged mirror would serve it.
    test::writeFile(folder.filePath(u"serveur/files/library/bible/bible-exemple.json"_s), "pas une Bible");
    std::shared_ptr<UpdateController> updates = controller(false);
    // The check still offers the Bible, since it reads the published entry and not the file; the
    // damage appears only at the download.
    await(updates->check());
    await(updates->updateAll());
    EXPECT_EQ(updates->state().message, u"Mise à jour incomplète, réessayez."_s);
    // Only the damaged file is left, so its failure did not stop the French packages and the
    // songbook from being installed.
    EXPECT_EQ(pending(*updates), QStringList{u"bible:bible-exemple:1"_s});
    EXPECT_TRUE(await(bibles->installed()).isEmpty());
}

TEST_F(Updating, withAudioOnTheRunDownloadsTheNewRecordings)
{
    await(languages->replace({u"fr"_s}));
    // Set before the run, which reads it through the source function; with it off the run ends
    // with the plain message and no count of recordings.
    downloadAudio = true;
    std::shared_ptr<UpdateController> updates = controller(false);
    await(updates->check());
    await(updates->updateAll());
    EXPECT_EQ(updates->state().message, u"Mise à jour terminée (2 audios téléchargés)."_s);
    // Asked of the repository only after the run, because these messages arrive with the package
    // the run installs.
    const QList<MessageSummary> recorded =
        got(repository()->messagesWithRemoteAudio(u"meditations"_s, u"fr"_s));
    ASSERT_EQ(recorded.size(), 2);
    for (const MessageSummary& message : recorded)
        EXPECT_TRUE(cache->isCached(*message.remoteAudio)) << message.id.toStdString();

    // Nothing left to download: a later run that finds nothing new is not started at all.
    await(updates->updateAll());
    // The message is still that of the first run. A second run, even an empty one, would have
    // replaced it with one without the two recordings.
    EXPECT_EQ(updates->state().message, u"Mise à jour terminée (2 audios téléchargés)."_s);
}

TEST_F(Updating, aTimerCheckDuringARunDoesNotCutItsFinalCheckShort)
{
    await(languages->replace({u"fr"_s}));
    std::shared_ptr<UpdateController> updates = controller(true);
    clock->advance(UpdateController::firstCheckMs);
    ASSERT_TRUE(processEventsUntil([&] { return updates->state().checked && !updates->state().checking; }));
    ASSERT_FALSE(updates->state().items.isEmpty());

    // The timer's check starts as the run starts, before anything is applied, and ends only after the run has
    // applied everything.
    bool started = false;
    // Busy turning true is the earliest sign of the run. The gate must be in place before the
    // clock moves, or the timer's check would pass the refresh and finish early.
    QObject::connect(updates.get(), &StateNotifierBase::stateChanged, [&] {
        if (updates->state().busy && !started) {
            // Set before the clock is advanced, because the check started there changes the state
            // too and would call this function again while the run is busy.
            started = true;
            gate = std::make_shared<QPromise<void>>();
            gate->start();
            clock->advance(UpdateController::periodMs);
        }
    });
    // Reached once the run has applied its items: the held check is let go just as the run moves
    // on to its final one. Clearing the gate as well keeps that final check from waiting on it.
    onReload = [&] {
        if (gate) {
            gate->finish();
            gate.reset();
        }
    };
    await(updates->updateAll());
    EXPECT_TRUE(started);
    EXPECT_EQ(updates->state().message, u"Mise à jour terminée."_s);
    // An empty list shows that the run's own check took place with the new contents; a list left
    // from before the run would still hold the items.
    EXPECT_TRUE(updates->state().items.isEmpty());
    EXPECT_FALSE(updates->state().checking);
}

} // namespace
} // namespace sorel::test
