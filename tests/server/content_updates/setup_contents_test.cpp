// The set-up's contents step against the project's server in this process: the languages it preselects, ticks
// kept over a reload, the offline form, and an installation with its progress and its failure.
#include "tests/server/library_sync/library_fixture.h"

#include "core/controllers/category_controller.h"
#include "core/controllers/chosen_languages.h"
#include "core/controllers/content_controller.h"
#include "core/controllers/content_installer.h"
#include "core/controllers/setup_controller.h"
#include "core/controllers/speaker_controller.h"
#include "core/services/bibles/bible_repository.h"
#include "core/services/interface_state/state_store.h"
#include "core/services/songbooks/songbook_store.h"

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

struct ContentsStep : LibrarySync {
    std::shared_ptr<StateStore> readingState;
    std::shared_ptr<ChosenLanguages> languages;
    std::shared_ptr<BibleRepository> bibles;
    std::shared_ptr<SongbookStore> songbooks;
    std::shared_ptr<ContentController> content;
    std::shared_ptr<ContentInstaller> installer;
    std::shared_ptr<SetupController> setup;

    void SetUp() override
    {
        LibrarySync::SetUp();
        // The server publishes English too: a second songbook in that language.
        const QByteArray songs = await(api->downloadBytes(await(api->songbooks()).value(0).downloadUrl));
        server->addLibraryFile(u"songbook"_s, songs, u"songs"_s, u"Songs"_s);
        server->store().db().exec(
            u"UPDATE library_files SET language = 'English', language_code = 'en' WHERE code = 'songs'"_s);

        readingState = std::make_shared<StateStore>(databases.user(), 0);
        ASSERT_TRUE(processEventsUntil([&] { return readingState->isLoaded(); }));
        bibles = std::make_shared<BibleRepository>(folder.filePath(u"programme/bibles"_s));
        songbooks = std::make_shared<SongbookStore>(folder.filePath(u"programme/songbooks"_s));
        languages = std::make_shared<ChosenLanguages>(readingState.get(), []() -> QCoro::Task<QStringList> { co_return {}; });
        ContentSources sources;
        sources.repository = repository();
        sources.api = api;
        sources.languages = languages;
        sources.downloadFolder = folder.filePath(u"telechargements"_s);
        content = std::make_shared<ContentController>(std::move(sources));
        ASSERT_TRUE(processEventsUntil([&] { return content->state().known(); }));

        ContentInstallerSources all;
        auto categories = std::make_shared<CategoryController>(std::make_shared<CategoryRepository>(databases.content()), api, nullptr);
        auto speakers = std::make_shared<SpeakerController>(std::make_shared<SpeakerRepository>(databases.content()), api);
        all.categories = [categories] { return categories; };
        all.speakers = [speakers] { return speakers; };
        all.content = content;
        all.api = api;
        all.repository = repository();
        all.bibles = bibles;
        all.songbooks = songbooks;
        all.languages = languages;
        all.refreshTexts = [](QList<RemoteLanguage>) -> QCoro::Task<void> { co_return; };
        all.reloadLibraries = [] {};
        installer = std::make_shared<ContentInstaller>(std::move(all));

        setup = std::make_shared<SetupController>(readingState.get(), QString());
        setup->setContent({[this] { return api; }, [this] { return languages; }, [this] { return installer; }});
    }

    QStringList selected() const
    {
        QStringList codes(setup->state().selected.cbegin(), setup->state().selected.cend());
        codes.sort();
        return codes;
    }
};

TEST_F(ContentsStep, theRecordOrTheProfileLanguageDecidesTheFirstTicksAndAReloadKeepsThem)
{
    const struct {
        const char* what;
        std::optional<QStringList> record;
        QString profile;
        QStringList ticked;
    } cases[] = {
        {"no record: the profile's language", std::nullopt, u"fr"_s, {u"fr"_s}},
        {"no record, a language the server does not publish", std::nullopt, u"de"_s, {}},
        {"the record's languages, whatever the profile's", QStringList{u"fr"_s, u"en"_s}, u"de"_s, {u"en"_s, u"fr"_s}},
    };
    for (const auto& c : cases) {
        readingState->merge(QLatin1String(setupRecordKey), Json{{"languages", nullptr}});
        if (c.record)
            await(languages->replace(*c.record));
        setup = std::make_shared<SetupController>(readingState.get(), QString());
        setup->setContent({[this] { return api; }, [this] { return languages; }, [this] { return installer; }});
        await(setup->loadLanguages(c.profile));
        EXPECT_EQ(selected(), c.ticked) << c.what;
        ASSERT_TRUE(setup->state().languages) << c.what;
        QStringList published;
        for (const RemoteLanguage& language : *setup->state().languages)
            published << language.code;
        EXPECT_EQ(published, (QStringList{u"en"_s, u"fr"_s})) << c.what << ": in the server's order";
        EXPECT_FALSE(setup->state().offline) << c.what;
    }

    setup->toggle(u"fr"_s);
    await(setup->loadLanguages(u"fr"_s));
    EXPECT_EQ(selected(), QStringList{u"en"_s}) << "a reload keeps the ticks";
    EXPECT_EQ(setup->filesOf(u"en"_s).size(), 1);
    EXPECT_EQ(setup->filesOf(u"fr"_s).size(), 2) << "the Bible, then the songbook";
}

TEST_F(ContentsStep, anUnreachableServerGivesTheOfflineForm)
{
    server.reset();
    await(setup->loadLanguages(u"fr"_s));
    EXPECT_TRUE(setup->state().offline);
    ASSERT_TRUE(setup->state().languages);
    EXPECT_TRUE(setup->state().languages->isEmpty());
}

TEST_F(ContentsStep, anInstallationReportsItsProgressAndItsOutcome)
{
    await(setup->loadLanguages(u"fr"_s));
    setup->toggleFile(u"chants-exemple"_s);
    QList<double> progress;
    bool installingSeen = false;
    QObject::connect(setup.get(), &StateNotifierBase::stateChanged, [&] {
        installingSeen = installingSeen || setup->state().installing;
        if (setup->state().progress)
            progress << *setup->state().progress;
    });
    await(setup->installSelected());
    EXPECT_TRUE(installingSeen);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.front(), 0.0);
    EXPECT_EQ(progress.back(), 1.0);
    EXPECT_FALSE(setup->state().installing);
    EXPECT_FALSE(setup->state().progress);
    EXPECT_TRUE(setup->state().label.isEmpty());
    EXPECT_TRUE(setup->state().installed);
    EXPECT_FALSE(setup->state().message);
    EXPECT_EQ(await(languages->list()), QStringList{u"fr"_s});
    EXPECT_EQ(await(bibles->installed()).size(), 1);
    EXPECT_TRUE(await(songbooks->list()).empty()) << "the unticked songbook stays on the server";

    // A ticked box undoes "installed"; a damaged download ends with its message and keeps "installed" as it was.
    setup->toggleFile(u"chants-exemple"_s);
    EXPECT_FALSE(setup->state().installed);
    test::writeFile(folder.filePath(u"serveur/files/library/songbook/chants-exemple.json"_s), "{}");
    await(setup->installSelected());
    EXPECT_EQ(setup->state().message, u"Téléchargement altéré, non installé : Chants d'exemple"_s);
    EXPECT_FALSE(setup->state().installed);
    EXPECT_FALSE(setup->state().installing);
}

} // namespace
} // namespace sorel::test
