/*
 * Wires the shared state of the message library: the stored content, the installer that adds to
 * it, and the controllers that show it. Two counters carry the changes. The content revision,
 * watched by the speakers, the list and the reader controllers, has them rebuilt over the
 * database; the library files revision is raised through the installer for what reads Bibles or
 * songbooks. Builders watch a provider whose change must give a new value, and read others once,
 * above all the counters they raise themselves.
 */
#include "core/session/library_providers.h"

#include "core/app/translations.h"
#include "core/controllers/library/category_controller.h"
#include "core/controllers/content/chosen_languages.h"
#include "core/controllers/content/content_controller.h"
#include "core/controllers/content/content_installer.h"
#include "core/controllers/library/library_controller.h"
#include "core/controllers/library/library_nav_controller.h"
#include "core/controllers/reader/reader_controller.h"
#include "core/app/uncaught_error.h"
#include "core/services/reader/pdf_export.h"
#include "core/controllers/library/speaker_controller.h"
#include "core/services/api/api_providers.h"
#include "core/services/database/app_databases.h"
#include "core/services/library/speaker_repository.h"
#include "core/session/bible_providers.h"
#include "core/session/profile_providers.h"
#include "core/session/profile_session.h"
#include "core/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"


namespace sorel {

const Provider<StateNotifier<int>>& contentRevisionProvider()
{
    static const Provider<StateNotifier<int>> provider(
        QStringLiteral("contentRevision"),
        [](Ref& ref) {
            // Only the dependency matters here: a change of databases makes a new counter that
            // starts at 0.
            ref.watch(databasesProvider());
            return std::make_shared<StateNotifier<int>>(0);
        },
        {databasesProvider()});
    return provider;
}

const Provider<StateNotifier<int>>& libraryFilesRevisionProvider()
{
    // Needs nothing of a profile, so that a songbook or Bible controller made without one still finds it.
    static const Provider<StateNotifier<int>> provider(QStringLiteral("libraryFilesRevision"),
                                                       [](Ref&) { return std::make_shared<StateNotifier<int>>(0); });
    return provider;
}

const Provider<SpeakerController>& speakersProvider()
{
    static const Provider<SpeakerController> provider(
        QStringLiteral("speakers"),
        [](Ref& ref) {
            // The number is not used; the watch makes a new controller, with a new repository,
            // each time the revision moves.
            ref.watch(contentRevisionProvider());
            return std::make_shared<SpeakerController>(
                std::make_shared<SpeakerRepository>(ref.watch(databasesProvider())->content()),
                optionalRead(ref, apiClientProvider()));
        },
        {databasesProvider(), contentRevisionProvider()});
    return provider;
}

const Provider<ChosenLanguages>& chosenLanguagesProvider()
{
    static const Provider<ChosenLanguages> provider(
        QStringLiteral("chosenLanguages"),
        [](Ref& ref) {
            std::shared_ptr<StateStore> store = ref.watch(optionalReadingStateProvider());
            ContentInstallerSources installed;
            installed.repository = ref.watch(contentRepositoryProvider());
            installed.bibles = optionalRead(ref, bibleRepositoryProvider());
            installed.songbooks = optionalRead(ref, songbookStoreProvider());
            // The store is passed as a bare pointer, so it has to outlive the ChosenLanguages that
            // uses it. The function gives the languages of what is already installed, looked up
            // when it is called and not at build time.
            return std::make_shared<ChosenLanguages>(store.get(), [installed]() -> QCoro::Task<QStringList> {
                // A short-lived installer with only the three storages is made here, because
                // contentInstallerProvider itself watches the chosen languages and reading it
                // would make a circle. After the wait the coroutine uses only its own locals, not
                // the closure.
                ContentInstaller reader(installed);
                const InstalledContents contents = co_await reader.installed();
                co_return contents.languages;
            });
        },
        {optionalReadingStateProvider(), contentRepositoryProvider()});
    return provider;
}

const Provider<ContentInstaller>& contentInstallerProvider()
{
    static const Provider<ContentInstaller> provider(
        QStringLiteral("contentInstaller"),
        [](Ref& ref) {
            ContentInstallerSources sources;
            // Read when the installer is made: what they store is what counts, their state is rebuilt anyway.
            std::shared_ptr<CategoryController> categories = optionalRead(ref, categoriesProvider());
            // The getter hands out the controller captured at build time, which may be null, and
            // does not ask the provider again.
            sources.categories = [categories] { return categories; };
            // Read and not watched: the speakers are rebuilt at each content revision, and a watch
            // would replace the installer along with them, possibly during an installation.
            std::shared_ptr<SpeakerController> speakers = ref.read(speakersProvider());
            sources.speakers = [speakers] { return speakers; };
            sources.content = ref.watch(contentControllerProvider());
            sources.api = optionalRead(ref, apiClientProvider());
            sources.repository = ref.watch(contentRepositoryProvider());
            sources.bibles = optionalRead(ref, bibleRepositoryProvider());
            sources.songbooks = optionalRead(ref, songbookStoreProvider());
            sources.languages = ref.watch(chosenLanguagesProvider());
            std::shared_ptr<InterfaceTranslationsController> texts = optionalRead(ref, interfaceTranslationsProvider());
            std::shared_ptr<ApiClient> api = sources.api;
            std::shared_ptr<ChosenLanguages> languages = sources.languages;
            // The list is taken by value, so it lives in the coroutine's frame across the wait and
            // can be moved on afterwards. The captured pointers stay in the closure, which
            // therefore has to exist until the task ends.
            sources.refreshTexts = [texts, api, languages](QList<RemoteLanguage> published) -> QCoro::Task<void> {
                if (!texts || !api)
                    co_return;
                // Asked for at each call, so a choice made since the installer was built counts.
                const QSet<QString> chosen = co_await languages->read();
                co_await texts->refresh(std::move(published), chosen, *api);
            };
            // Read and not watched, as the installer raises this counter itself and a watch would
            // rebuild it at its own signal. A step from 2 to 3 rebuilds the Bible controllers,
            // which do watch it.
            std::shared_ptr<StateNotifier<int>> files = ref.read(libraryFilesRevisionProvider());
            sources.reloadLibraries = [files] { files->setState(files->state() + 1); };
            return std::make_shared<ContentInstaller>(std::move(sources));
        },
        {contentControllerProvider(), contentRepositoryProvider(), chosenLanguagesProvider()});
    return provider;
}

const Provider<LibraryNavController>& libraryNavProvider()
{
    static const Provider<LibraryNavController> provider(
        QStringLiteral("libraryNav"),
        [](Ref& ref) {
            // The bare pointer leaves the store with its provider; the watch builds a new
            // controller when that provider gives another store.
            return std::make_shared<LibraryNavController>(ref.watch(optionalReadingStateProvider()).get());
        },
        {optionalReadingStateProvider()});
    return provider;
}

const Provider<ReadingLanguageController>& readingLanguageProvider()
{
    // Following the profile's databases keeps it in the profile's scope, so a profile switch starts it over.
    static const Provider<ReadingLanguageController> provider(
        QStringLiteral("readingLanguage"), [](Ref&) { return std::make_shared<ReadingLanguageController>(); },
        {databasesProvider()});
    return provider;
}

const Provider<LibraryController>& libraryControllerProvider()
{
    static const Provider<LibraryController> provider(
        QStringLiteral("libraryController"),
        [](Ref& ref) {
            // Watched: each install, update or removal of a package lists the messages anew.
            ref.watch(contentRevisionProvider());
            LibrarySources sources;
            // Read, not watched: the controller follows the choice itself and keeps its list meanwhile.
            sources.nav = ref.read(libraryNavProvider());
            sources.repository = ref.watch(contentRepositoryProvider());
            sources.categories = ref.watch(categoriesProvider());
            // The speakers are themselves rebuilt at a content revision, so the list depends on it
            // both directly and through them.
            sources.speakers = ref.watch(speakersProvider());
            sources.settings = optionalRead(ref, settingsControllerProvider());
            return std::make_shared<LibraryController>(std::move(sources));
        },
        {libraryNavProvider(), contentRevisionProvider(), contentRepositoryProvider(), categoriesProvider(),
         speakersProvider()});
    return provider;
}

namespace {

// Keeps the controller alive until its first load ends, whoever lets go of it meanwhile.
QCoro::Task<> firstReaderLoad(std::shared_ptr<ReaderController> controller)
{
    // The by-value parameter gives the coroutine's frame a share of its own, which a rebuild of
    // the provider during the load does not take away.
    co_await controller->build();
}

} // namespace

// Depends on no profile provider: the export folder is asked for when the service is built, and a
// content revision does not replace the service.
const Provider<PdfExportService>& pdfExportServiceProvider()
{
    static const Provider<PdfExportService> provider(
        QStringLiteral("pdfExportService"),
        [](Ref&) { return std::make_shared<PdfExportService>(userExportsFolder()); });
    return provider;
}

const ProviderFamily<ReaderController>& readerControllerProvider()
{
    static const ProviderFamily<ReaderController> family(
        QStringLiteral("readerController"),
        [](Ref& ref, const QString& messageId) {
            ref.watch(contentRevisionProvider());
            ReaderSources sources;
            sources.content = ref.watch(contentRepositoryProvider());
            sources.annotations = ref.watch(annotationRepositoryProvider());
            sources.settings = optionalRead(ref, settingsControllerProvider());
            sources.pdf = ref.read(pdfExportServiceProvider());
            // The reader raises this counter and so does not watch it, or its own annotation
            // change would rebuild it. A move from 7 to 8 makes the annotations page's controller
            // read its annotations again, while this reader stays as it is.
            std::shared_ptr<StateNotifier<int>> annotations = ref.read(annotationsRevisionProvider());
            sources.annotationsChanged = [annotations] { annotations->setState(annotations->state() + 1); };
            auto controller = std::make_shared<ReaderController>(messageId, std::move(sources));
            runDetached(firstReaderLoad(controller));
            return controller;
        },
        {databasesProvider(), annotationRepositoryProvider(), contentRevisionProvider()});
    return family;
}

const Provider<ReaderRetention>& readerRetentionProvider()
{
    static const Provider<ReaderRetention> provider(
        QStringLiteral("readerRetention"),
        [](Ref&) {
            // The lookup's return type is written out to keep the reference; a deduced one would
            // drop it and return a Provider by value.
            return std::make_shared<ReaderRetention>(
                [](const QString& id) -> const Provider<ReaderController>& { return readerControllerProvider()(id); });
        },
        {databasesProvider()});
    return provider;
}

} // namespace sorel
