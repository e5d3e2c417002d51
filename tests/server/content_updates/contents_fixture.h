// The project's server in this process publishing French and English (a second songbook), and the program's
// content controller, chosen languages and content installer over real stores, as the contents step and the
// languages area of the settings use them.
#pragma once

#include "tests/server/library_sync/library_fixture.h"

#include "core/controllers/library/category_controller.h"
#include "core/controllers/content/chosen_languages.h"
#include "core/controllers/content/content_controller.h"
#include "core/controllers/content/content_installer.h"
#include "core/controllers/library/speaker_controller.h"
#include "core/services/bibles/bible_repository.h"
#include "core/services/interface_state/state_store.h"
#include "core/services/songbooks/songbook_store.h"

using namespace Qt::StringLiterals;

namespace sorel::test {

// Builds the program's side on top of what LibrarySync prepares. Its SetUp has to run first,
// because the stores, controllers and sources here are made from its api, server, databases and
// folder. The installer works on the same store and controller objects the tests read, so its
// effects show in them directly. ChosenLanguages gets a raw pointer to the reading state;
// declaring readingState first means it is destroyed last of these members.
struct ContentsFixture : LibrarySync {
    std::shared_ptr<StateStore> readingState;
    std::shared_ptr<ChosenLanguages> languages;
    std::shared_ptr<BibleRepository> bibles;
    std::shared_ptr<SongbookStore> songbooks;
    std::shared_ptr<ContentController> content;
    std::shared_ptr<ContentInstaller> installer;

    void SetUp() override
    {
        LibrarySync::SetUp();
        // The server publishes English too: a second songbook in that language.
        const QByteArray songs = await(api->downloadBytes(await(api->songbooks()).value(0).downloadUrl));
        // The bytes of the first published songbook serve again under the code "songs"; only the
        // published entry differs, not the content.
        server->addLibraryFile(u"songbook"_s, songs, u"songs"_s, u"Songs"_s);
        // The upload call above passes no language, so the row is relabelled straight in the
        // server's database.
        server->store().db().exec(
            u"UPDATE library_files SET language = 'English', language_code = 'en' WHERE code = 'songs'"_s);

        readingState = std::make_shared<StateStore>(databases.user(), 0);
        // Loading completes through the event loop, so wait for it before the chosen languages are
        // built on this store.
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
        // The lambdas below capture these two by value, which keeps them alive as long as the
        // installer holds the lambdas.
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
        // Interface texts and library reloads are stubbed out: an installation here changes the
        // stores but refreshes no text.
        all.refreshTexts = [](QList<RemoteLanguage>) -> QCoro::Task<void> { co_return; };
        all.reloadLibraries = [] {};
        installer = std::make_shared<ContentInstaller>(std::move(all));
    }
};

} // namespace sorel::test
