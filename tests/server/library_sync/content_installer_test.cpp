// The content installer against the local server (its demo Bible and songbook in French, content packages
// added by the tests): which items it installs for chosen languages and listed contents, what it skips, how its
// progress runs, downloads whose digest differs from the published one, and the chosen languages it keeps.
#include "tests/server/library_sync/library_fixture.h"

#include "core/controllers/library/category_controller.h"
#include "core/controllers/content/chosen_languages.h"
#include "core/controllers/content/content_controller.h"
#include "core/controllers/content/content_installer.h"
#include "core/controllers/setup/setup_controller.h"
#include "core/controllers/library/speaker_controller.h"
#include "core/json/json.h"
#include "core/services/bibles/bible_repository.h"
#include "core/services/interface_state/state_store.h"
#include "core/services/songbooks/songbook_store.h"

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

// Same category as the built-in package and another language, so it is installed as sermons/de
// beside sermons/fr and replaces nothing.
QByteArray germanPackage()
{
    return json::dump(Json{
        {"format", "LaSorel.content/1"}, {"language", "de"}, {"languageName", "Deutsch"}, {"category", "sermons"}, {"version", 2},
        {"messages", Json::array({Json{{"id", "d-1"}, {"title", "Predigt"},
                                      {"paragraphs", Json::array({Json{{"number", 1}, {"sentences", {Json{{"id", 1}, {"text", "Ein Satz."}}}}}})}}})}});
}

// The real controllers and stores work together here on the fixture's databases. Only the text
// refresh and the library reload are replaced by counters, which tell the tests how often the
// installer called them.
struct Installing : LibrarySync {
    std::shared_ptr<StateStore> readingState;
    std::shared_ptr<ChosenLanguages> languages;
    std::shared_ptr<BibleRepository> bibles;
    std::shared_ptr<SongbookStore> songbooks;
    std::shared_ptr<ContentController> content;
    std::unique_ptr<ContentInstaller> installer;
    int reloads = 0;
    int textRefreshes = 0;
    QList<QPair<QString, double>> progress;

    void SetUp() override
    {
        LibrarySync::SetUp();
        readingState = std::make_shared<StateStore>(databases.user(), 0);
        bibles = std::make_shared<BibleRepository>(folder.filePath(u"programme/bibles"_s));
        songbooks = std::make_shared<SongbookStore>(folder.filePath(u"programme/songbooks"_s));
        // These three sources are enough to read what is installed. The full set further down
        // starts as a copy of them.
        ContentInstallerSources reading;
        reading.repository = repository();
        reading.bibles = bibles;
        reading.songbooks = songbooks;
        // Runs when no choice is recorded: a short-lived installer reads the installed contents
        // and gives their languages. The sources are captured by value, since the local variable
        // is gone by the time this is called.
        languages = std::make_shared<ChosenLanguages>(readingState.get(), [reading]() -> QCoro::Task<QStringList> {
            ContentInstaller reader(reading);
            const InstalledContents contents = co_await reader.installed();
            co_return contents.languages;
        });
        ContentSources sources;
        sources.repository = repository();
        sources.api = api;
        sources.languages = languages;
        sources.downloadFolder = folder.filePath(u"telechargements"_s);
        content = std::make_shared<ContentController>(std::move(sources));
        // The built-in package must be in place before the installer is used, as the expected
        // counts take it as already there.
        ASSERT_TRUE(processEventsUntil([&] { return content->state().known(); }));

        ContentInstallerSources all = reading;
        auto categories = std::make_shared<CategoryController>(std::make_shared<CategoryRepository>(databases.content()), api, nullptr);
        auto speakers = std::make_shared<SpeakerController>(std::make_shared<SpeakerRepository>(databases.content()), api);
        // The installer gets functions that return the controllers. The captured shared pointers
        // keep both alive as long as the installer holds them.
        all.categories = [categories] { return categories; };
        all.speakers = [speakers] { return speakers; };
        all.content = content;
        all.api = api;
        all.languages = languages;
        all.refreshTexts = [this](QList<RemoteLanguage>) -> QCoro::Task<void> {
            ++textRefreshes;
            // Nothing is awaited here; the co_return is what makes the lambda a coroutine.
            co_return;
        };
        all.reloadLibraries = [this] { ++reloads; };
        installer = std::make_unique<ContentInstaller>(std::move(all));
    }

    int install(const InstalledContents& contents, const QSet<QString>& chosen, const QSet<QString>& skipped = {})
    {
        // Cleared at each run, so the reports checked afterwards belong to the latest installation
        // alone.
        progress.clear();
        return await(installer->install([this](const QString& label, double fraction) { progress.append({label, fraction}); },
                                        contents, chosen, skipped));
    }

    QStringList bibleCodes()
    {
        QStringList codes;
        for (const BibleInfo& bible : await(bibles->installed()))
            codes << bible.code;
        return codes;
    }
};

TEST_F(Installing, chosenLanguagesAndListedContentsDecideWhatComes)
{
    server->addContentPackage(germanPackage(), u"Predigten"_s);
    // The cases run in order on the same databases and build on one another. English, chosen in
    // the first, is still listed in the last, and the Bible brought by the third explains why the
    // fourth expects it.
    const struct {
        const char* what;
        InstalledContents contents;
        QSet<QString> chosen;
        QSet<QString> skipped;
        int installed;
        QStringList bibles;
        QStringList chosenAfter;
    } cases[] = {
        {"nothing offered in English", {}, {u"en"_s}, {}, 0, {}, {u"en"_s, u"fr"_s}},
        // The meditations and the songbook; the built-in package is there already in its server version.
        {"a skipped Bible of a chosen language", {}, {u"fr"_s}, {u"bible-exemple"_s}, 2, {}, {u"en"_s, u"fr"_s}},
        {"a skipped Bible listed under bibles", {{}, {}, {u"bible-exemple"_s}, {}}, {}, {u"bible-exemple"_s}, 1,
         {u"bible-exemple"_s}, {u"en"_s, u"fr"_s}},
        {"a listed package of a language not chosen", {{}, {u"sermons/de"_s}, {}, {}}, {}, {}, 1, {u"bible-exemple"_s},
         {u"de"_s, u"en"_s, u"fr"_s}},
    };
    // French brings two items in the second case, as the Bible is skipped. In the third the same
    // Bible is both listed and skipped, and it is installed: a listed content outweighs a skip. In
    // the fourth no language is chosen, yet the listed German package comes and adds "de" to the
    // chosen languages.
    for (const auto& c : cases) {
        const int reloadsBefore = reloads;
        const int textsBefore = textRefreshes;
        EXPECT_EQ(install(c.contents, c.chosen, c.skipped), c.installed) << c.what;
        EXPECT_EQ(bibleCodes(), c.bibles) << c.what;
        EXPECT_EQ(await(languages->list()), c.chosenAfter) << c.what;
        // The texts are refreshed on every run, even one that installs nothing, while the
        // libraries are reloaded only when something was installed.
        EXPECT_EQ(textRefreshes, textsBefore + 1) << c.what;
        EXPECT_EQ(reloads, reloadsBefore + (c.installed > 0 ? 1 : 0)) << c.what;
        // Fatal, because back() on an empty list is undefined.
        ASSERT_FALSE(progress.isEmpty()) << c.what;
        EXPECT_EQ(progress.back(), (QPair<QString, double>{QString(), 1.0})) << c.what;
        // The reports are evenly spaced: three of them give 0, 0.5 and 1. A run with nothing to
        // install has the closing report alone, the loop does not start, and the division by zero
        // cannot occur.
        for (qsizetype i = 0; i + 1 < progress.size(); ++i)
            EXPECT_DOUBLE_EQ(progress[i].second, double(i) / double(progress.size() - 1)) << c.what;
    }
    EXPECT_EQ(content->state().installedVersion(u"sermons/de"_s), 2);
    EXPECT_EQ(content->state().installedVersion(u"meditations/fr"_s), 1);
    // The songbook came with the French choice; a newer one on the server is left to the update check.
    const QByteArray songs = await(api->downloadBytes(await(api->songbooks()).value(0).downloadUrl));
    // The same bytes are published again under the same code. The installer looks at whether the
    // songbook is there, not at its version, so the next run installs nothing and version 1 stays.
    server->addLibraryFile(u"songbook"_s, songs, u"chants-exemple"_s, u"Chants d'exemple"_s);
    EXPECT_EQ(install({}, {u"fr"_s}), 0);
    EXPECT_EQ(await(songbooks->list()).at(0).serverVersion, 1);
}

TEST_F(Installing, aDownloadThatDiffersFromItsPublishedDigestIsRefused)
{
    // The stored files change behind the published digests, as a damaged mirror would serve them.
    test::writeFile(folder.filePath(u"serveur/files/library/bible/bible-exemple.json"_s), "{\"Testaments\": []}");
    // Both replacement texts are well-formed JSON, so nothing but the digest gives them away.
    test::writeFile(folder.filePath(u"serveur/files/library/songbook/chants-exemple.json"_s), "{}");
    try {
        // The installer goes through all its items before it throws, which is why one error can
        // name both refused downloads.
        install({}, {u"fr"_s});
        ADD_FAILURE() << "the refusals end the installation with an error";
    } catch (const SorelError& error) {
        EXPECT_EQ(error.message(), u"Téléchargement altéré, non installé : Bible d'exemple, Chants d'exemple"_s);
    }
    EXPECT_TRUE(bibleCodes().isEmpty());
    EXPECT_TRUE(await(songbooks->list()).empty());
    // Read after the error: a refused item neither stops the rest nor undoes it.
    EXPECT_EQ(content->state().installedVersion(u"meditations/fr"_s), 1) << "the other items went on";
}

TEST_F(Installing, theChosenLanguagesAreWrittenOnlyWhenTheyChange)
{
    // Reads the store at each call, so every check sees the record as it is at that moment.
    const auto stored = [&] { return readingState->read(QLatin1String(setupRecordKey)); };
    EXPECT_EQ(await(languages->list()), QStringList{u"fr"_s}) << "no record: the installed languages";
    EXPECT_FALSE(stored());
    await(languages->add({u"fr"_s}));
    EXPECT_FALSE(stored()) << "every code already chosen: nothing written";
    // "pt" was never chosen, but the removal still writes the list. From then on the record
    // decides, and the languages no longer follow what is installed.
    await(languages->remove(u"pt"_s));
    ASSERT_TRUE(stored()) << "a removal writes, fixing the fallback";
    EXPECT_EQ(chosenLanguagesIn(stored()), QStringList{u"fr"_s});
    await(languages->replace({u"sw"_s, u"fr"_s, u"en"_s}));
    // The codes are stored sorted, whatever order they were given in.
    EXPECT_EQ((*stored())["languages"], Json::array({"en", "fr", "sw"}));
    // The two results must stay apart: nullopt means there is no usable choice, whereas an empty
    // list is a choice of no language.
    EXPECT_EQ(chosenLanguagesIn(Json{{"languages", "fr"}}), std::nullopt) << "not a list";
    EXPECT_EQ(chosenLanguagesIn(Json{{"languages", Json::array()}}), QStringList{}) << "an empty list chooses none";
}

} // namespace
} // namespace sorel::test
