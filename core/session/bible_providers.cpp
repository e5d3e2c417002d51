/*
 * Wires the controllers of the Bible pages, the annotations and the song lists to the profile's
 * databases, settings and server. Builders gather their sources, with null for an optional one
 * whose provider fails; the annotation and song list controllers are returned at once while their
 * first load runs detached. Changes arrive in two ways: a watched provider gives a new controller,
 * while the annotations counter makes the existing annotations controller load again in place.
 */
#include "core/session/bible_providers.h"

#include "core/app/uncaught_error.h"
#include "core/controllers/annotations/annotations_controller.h"
#include "core/controllers/bibles/bible_annotations_controller.h"
#include "core/controllers/bibles/bible_controller.h"
#include "core/services/api/api_providers.h"
#include "core/services/bibles/bible_repository.h"
#include "core/services/interface_state/state_store.h"
#include "core/controllers/library/category_controller.h"
#include "core/services/library/category_repository.h"
#include "core/services/reader/content_repository.h"
#include "core/session/library_providers.h"
#include "core/session/profile_session.h"
#include "core/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"
#include "core/services/songbooks/song_lists_controller.h"

namespace sorel {

const Provider<StateNotifier<QString>>& interfaceLanguageProvider()
{
    static const Provider<StateNotifier<QString>> provider(
        QStringLiteral("interfaceLanguage"),
        [](Ref& ref) {
            const std::shared_ptr<SettingsController> settings = optionalRead(ref, settingsControllerProvider());
            // Without settings the notifier stays at "fr", since nothing is connected here to
            // change it.
            if (!settings)
                return std::make_shared<StateNotifier<QString>>(QStringLiteral("fr"));
            auto language = std::make_shared<StateNotifier<QString>>(settings->state().language);
            // The notifier is the connection's context object, so Qt drops the connection when it
            // is destroyed; a shared pointer to it in the closure would keep it alive as long as
            // the connection. The settings are the sender, so a bare pointer is enough for them
            // too.
            QObject::connect(settings.get(), &SettingsController::changed, language.get(),
                             [language = language.get(), settings = settings.get()] {
                                 language->setState(settings->state().language);
                             });
            return language;
        },
        {settingsControllerProvider()});
    return provider;
}

namespace {

// Keeps the controller alive until its load ends, whoever lets go of it meanwhile.
template <typename Controller>
QCoro::Task<> firstLoad(std::shared_ptr<Controller> controller)
{
    // The parameter is taken by value, so the coroutine's frame owns a share of the controller; a
    // reference could dangle after the first suspension, when the calling builder has returned.
    co_await controller->build();
}

} // namespace

const Provider<CategoryController>& categoriesProvider()
{
    static const Provider<CategoryController> provider(
        QStringLiteral("categories"),
        [](Ref& ref) {
            // The repository is made for this controller alone, over the profile's content
            // database; the server client and the settings may be null here.
            return std::make_shared<CategoryController>(
                std::make_shared<CategoryRepository>(ref.watch(databasesProvider())->content()),
                optionalRead(ref, apiClientProvider()), optionalRead(ref, settingsControllerProvider()));
        },
        {databasesProvider(), settingsControllerProvider()});
    return provider;
}

const ProviderFamily<BibleController>& bibleControllerProvider()
{
    static const ProviderFamily<BibleController> family(
        QStringLiteral("bibleController"),
        [](Ref& ref, const QString& category) {
            BibleSources sources;
            // Built again when the content installer brought Bibles.
            ref.watch(libraryFilesRevisionProvider());
            sources.repository = ref.watch(bibleRepositoryProvider());
            sources.categories = ref.watch(categoriesProvider());
            // The controller gets the language as a plain value; a switch from "fr" to "en"
            // reaches it because the watch builds a new controller.
            sources.language = ref.watch(interfaceLanguageProvider())->state();
            sources.readingState = optionalRead(ref, readingStateStoreProvider());
            sources.api = optionalRead(ref, apiClientProvider());
            return BibleController::create(category, std::move(sources));
        },
        {bibleRepositoryProvider(), databasesProvider()});
    return family;
}

const ProviderFamily<BibleAnnotationsController>& bibleAnnotationsProvider()
{
    static const ProviderFamily<BibleAnnotationsController> family(
        QStringLiteral("bibleAnnotations"),
        [](Ref& ref, const QString& chapterId) {
            auto controller =
                std::make_shared<BibleAnnotationsController>(ref.watch(annotationRepositoryProvider()), chapterId);
            // Not waited for: whoever reads the controller first may see it before the load has
            // ended.
            runDetached(firstLoad(controller));
            return controller;
        },
        {annotationRepositoryProvider()});
    return family;
}

const Provider<AnnotationsController>& annotationsControllerProvider()
{
    static const Provider<AnnotationsController> provider(
        QStringLiteral("annotationsController"),
        [](Ref& ref) {
            // Read and not watched: a watch would replace the controller at each move of the
            // counter, and those following its state would be left with the old one.
            std::shared_ptr<StateNotifier<int>> revision = ref.read(annotationsRevisionProvider());
            auto controller = std::make_shared<AnnotationsController>(ref.watch(annotationRepositoryProvider()),
                                                                      optionalRead(ref, contentRepositoryProvider()),
                                                                      optionalRead(ref, bibleRepositoryProvider()));
            runDetached(firstLoad(controller));
            // Read again in place, so that whoever follows its state (the backups) sees the change too.
            ref.keep(QObject::connect(revision.get(), &StateNotifierBase::stateChanged, controller.get(),
                                      [weak = std::weak_ptr(controller)] {
                                          // The closure holds the controller weakly, as a strong
                                          // pointer would let the connection keep it alive. The
                                          // counter's value is not read; a move from 4 to 5 only
                                          // serves to start the load.
                                          if (auto alive = weak.lock())
                                              runDetached(firstLoad(alive));
                                      }));
            return controller;
        },
        {annotationRepositoryProvider(), databasesProvider()});
    return provider;
}

// The builder takes nothing from the repository; the listed dependency keeps the counter in the
// profile's scope, so another profile starts at 0.
const Provider<StateNotifier<int>>& annotationsRevisionProvider()
{
    static const Provider<StateNotifier<int>> provider(
        QStringLiteral("annotationsRevision"), [](Ref&) { return std::make_shared<StateNotifier<int>>(0); },
        {annotationRepositoryProvider()});
    return provider;
}

const Provider<SongListsController>& songListsProvider()
{
    static const Provider<SongListsController> provider(
        QStringLiteral("songLists"),
        [](Ref& ref) {
            auto controller = std::make_shared<SongListsController>(ref.watch(annotationRepositoryProvider()));
            // The load holds its own share of the controller and goes on even if the provider lets
            // go of it.
            runDetached(firstLoad(controller));
            return controller;
        },
        {annotationRepositoryProvider()});
    return provider;
}

} // namespace sorel
