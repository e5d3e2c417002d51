/*
 * Holds the profile's settings, reading-state, content and layout providers in function-local
 * statics, made on the first call and handed out by reference from then on. Two chains feed them:
 * the settings service gives the settings controller, whose changes drive the boolean flags, and
 * the opened databases give the user store and the content repository. Failures are absorbed at
 * fixed points: a flag falls back to the default settings, the optional reading state becomes
 * null, and the content controller goes without an API client. The list closing each definition
 * names providers it follows, which ties its object to their scope.
 */
#include "core/session/shell_providers.h"

#include "core/app/later_reads.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/content/content_controller.h"
#include "core/controllers/content/content_installer.h"
#include "core/controllers/content/update_controller.h"
#include "core/controllers/setup/setup_controller.h"
#include "core/json/json.h"
#include "core/models/settings/app_settings.h"
#include "core/services/interface_state/interface_state.h"
#include "core/services/interface_state/state_store.h"
#include "core/services/reader/content_repository.h"
#include "core/session/library_providers.h"
#include "core/session/profile_providers.h"
#include "core/services/api/api_providers.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/controllers/content/chosen_languages.h"
#include <QDir>
#include <QFileInfo>
#include "core/session/profile_session.h"
#include "core/services/settings/settings_controller.h"

namespace sorel {

namespace {

using SettingsRule = std::function<bool(const AppSettings&)>;

// A flag that follows `rule` over the profile's settings; while they cannot be read it is the rule's answer for
// the default record.
std::shared_ptr<StateNotifier<bool>> settingsFlag(Ref& ref, const SettingsRule& rule)
{
    // Declared outside the try so that the catch covers the watch alone: an exception from `rule`
    // or from the connection below is not taken for unreadable settings.
    std::shared_ptr<SettingsController> settings;
    try {
        settings = ref.watch(settingsControllerProvider());
    } catch (const SorelError&) {
        // Nothing is connected to this flag, so it holds the default record's answer for as long
        // as it lives.
        return std::make_shared<StateNotifier<bool>>(rule(AppSettings{}));
    }
    // The starting value is computed here because the connection below acts only on later changes.
    auto flag = std::make_shared<StateNotifier<bool>>(rule(settings->state()));
    // The flag is the connection's context object, so Qt drops the connection when the flag is
    // destroyed, and likewise when the settings controller goes, as the sender. That is what lets
    // the lambda hold raw pointers; a shared pointer to the flag here would keep it alive as long
    // as the settings controller. `rule` is copied because the reference ends with this call.
    QObject::connect(settings.get(), &SettingsController::changed, flag.get(),
                     [flag = flag.get(), settings = settings.get(), rule] { flag->setState(rule(settings->state())); });
    return flag;
}

// A length of the "interface" state, built on the profile's store.
template <typename Controller>
Provider<Controller> storedLengthProvider(QString name)
{
    // `Controller` must accept a null store, which is what it gets when the reading state cannot
    // be opened. The raw pointer carries no ownership: the store belongs to the provider followed
    // here.
    return Provider<Controller>(
        std::move(name),
        [](Ref& ref) { return std::make_shared<Controller>(ref.watch(optionalReadingStateProvider()).get()); },
        {optionalReadingStateProvider()});
}

} // namespace

// A failure of the settings service passes through this provider to whoever watches it;
// `settingsFlag` is where the flags catch it.
const Provider<SettingsController>& settingsControllerProvider()
{
    static const Provider<SettingsController> provider(
        QStringLiteral("settingsController"),
        [](Ref& ref) { return std::make_shared<SettingsController>(ref.watch(settingsServiceProvider())); },
        {settingsServiceProvider()});
    return provider;
}

const Provider<StateNotifier<bool>>& projectionModeProvider()
{
    static const Provider<StateNotifier<bool>> provider(
        QStringLiteral("projectionMode"),
        [](Ref& ref) { return settingsFlag(ref, [](const AppSettings& s) { return s.mode == AppMode::projection; }); },
        {settingsControllerProvider()});
    return provider;
}

const Provider<StateNotifier<bool>>& updateChecksProvider()
{
    static const Provider<StateNotifier<bool>> provider(
        QStringLiteral("updateChecks"),
        [](Ref& ref) { return settingsFlag(ref, [](const AppSettings& s) { return s.checkUpdates; }); },
        {settingsControllerProvider()});
    return provider;
}

const Provider<StateNotifier<bool>>& moduleShownProvider(AppModule module)
{
    // The vector is filled in the order of `allModules` but read by enumerator value, without a
    // bounds check. That list must therefore hold each module once, in enumerator order from zero:
    // the module whose value is 2 has to be the third entry. A module out of place would get
    // another module's flag, and one left out could send the index past the end.
    static const std::vector<Provider<StateNotifier<bool>>> providers = [] {
        std::vector<Provider<StateNotifier<bool>>> family;
        // `each` is captured by value in both lambdas, since they run after this loop has ended.
        for (const AppModule each : allModules)
            family.emplace_back(
                QStringLiteral("moduleShown:") + QString::fromLatin1(json::nameOf(each)),
                [each](Ref& ref) { return settingsFlag(ref, [each](const AppSettings& s) { return s.shows(each); }); },
                std::vector<ProviderHandle>{settingsControllerProvider()});
        return family;
    }();
    return providers[std::size_t(module)];
}

const Provider<StateStore>& readingStateStoreProvider()
{
    static const Provider<StateStore> provider(
        QStringLiteral("readingStateStore"),
        [](Ref& ref) { return std::make_shared<StateStore>(ref.watch(databasesProvider())->user()); },
        {databasesProvider()});
    return provider;
}

const Provider<StateStore>& optionalReadingStateProvider()
{
    static const Provider<StateStore> provider(
        QStringLiteral("optionalReadingState"),
        [](Ref& ref) -> std::shared_ptr<StateStore> {
            // Turns a store that cannot be built into a null result, so watchers test a pointer
            // instead of catching. Only `SorelError` is converted; another exception still reaches
            // them.
            try {
                return ref.watch(readingStateStoreProvider());
            } catch (const SorelError&) {
                return nullptr;
            }
        },
        {readingStateStoreProvider()});
    return provider;
}

const Provider<SetupController>& setupControllerProvider()
{
    static const Provider<SetupController> provider(
        QStringLiteral("setupController"),
        [](Ref& ref) {
            // The install id may be absent; the set-up then receives an empty string.
            const std::shared_ptr<QString> installId = ref.watch(installIdProvider());
            auto setup = std::make_shared<SetupController>(ref.watch(optionalReadingStateProvider()).get(),
                                                           installId ? *installId : QString());
            // The contents step's services are read when it loads or installs: opening a profile builds none.
            std::shared_ptr<LaterReads> later = LaterReads::of(ref);
            // The callbacks share one `later` by shared pointer, so it outlives this builder for
            // as long as the set-up keeps them. Each call asks for its provider again instead of
            // holding on to a service.
            setup->setContent({[later] { return later->read(apiClientProvider()); },
                               [later] { return later->read(chosenLanguagesProvider()); },
                               [later] { return later->read(contentInstallerProvider()); },
                               [later]() -> QCoro::Task<void> {
                                   // `updates` is a local of the coroutine, so the controller
                                   // stays alive while the check is suspended. When there is no
                                   // update controller the task ends at once with nothing checked.
                                   if (std::shared_ptr<UpdateController> updates = later->read(updateControllerProvider())) {
                                       auto checking = updates->checkAfterChange();
                                       co_await checking;
                                   }
                               }});
            return setup;
        },
        {optionalReadingStateProvider(), installIdProvider()});
    return provider;
}

const Provider<ContentController>& contentControllerProvider()
{
    static const Provider<ContentController> provider(
        QStringLiteral("contentController"),
        [](Ref& ref) {
            ContentSources sources;
            // The connection is needed here only for its path, which decides the download folder
            // below.
            const std::shared_ptr<SqliteConnection> content = ref.watch(databasesProvider())->content();
            sources.repository = ref.watch(contentRepositoryProvider());
            sources.annotations = ref.watch(annotationRepositoryProvider());
            // A failure here leaves `sources.api` unset and the build goes on. The watches outside
            // this block are not covered, so an error from one of them fails the whole controller.
            try {
                sources.api = ref.watch(apiClientProvider());
            } catch (const SorelError&) {
                // Without a server address only the built-in package and removals work.
            }
            sources.languages = ref.watch(chosenLanguagesProvider());
            // Read, not watched: the controller itself moves the revision.
            sources.revision = ref.read(contentRevisionProvider());
            // Beside the content database, which every profile shares.
            sources.downloadFolder = content->path() == u":memory:" ? QDir::tempPath()
                                                                     : QFileInfo(content->path()).absolutePath();
            return std::make_shared<ContentController>(std::move(sources));
        },
        {databasesProvider(), contentRepositoryProvider(), chosenLanguagesProvider(), contentRevisionProvider()});
    return provider;
}

const Provider<ContentRepository>& contentRepositoryProvider()
{
    static const Provider<ContentRepository> provider(
        QStringLiteral("contentRepository"),
        [](Ref& ref) { return std::make_shared<ContentRepository>(ref.watch(databasesProvider())->content()); },
        {databasesProvider()});
    return provider;
}

const Provider<InterfaceTranslationsController>& interfaceTranslationsProvider()
{
    static const Provider<InterfaceTranslationsController> provider(
        QStringLiteral("interfaceTranslations"),
        [](Ref& ref) {
            auto controller = std::make_shared<InterfaceTranslationsController>(ref.watch(databasesProvider())->content());
            // The load is started but not awaited: the controller is handed out at once, perhaps
            // before its texts have arrived, so a reader must not count on them being there.
            runDetached(controller->load());
            return controller;
        },
        {databasesProvider()});
    return provider;
}

const Provider<SidebarController>& sidebarControllerProvider()
{
    // Following the profile's databases keeps it in the profile's scope, so a profile switch opens it again.
    static const Provider<SidebarController> provider(
        QStringLiteral("sidebarController"), [](Ref&) { return std::make_shared<SidebarController>(); },
        {databasesProvider()});
    return provider;
}

const Provider<SidebarWidthController>& sidebarWidthProvider()
{
    // The helper returns a new provider at each call; the static keeps a single one, so every
    // caller shares the same width controller.
    static const auto provider = storedLengthProvider<SidebarWidthController>(QStringLiteral("sidebarWidth"));
    return provider;
}

const Provider<SongbookSplitController>& songbookSplitProvider()
{
    static const auto provider = storedLengthProvider<SongbookSplitController>(QStringLiteral("songbookSplit"));
    return provider;
}

const Provider<ReturnWindowController>& returnWindowProvider()
{
    // Following the profile's databases keeps it in the profile's scope, so a profile switch starts it over.
    static const Provider<ReturnWindowController> provider(
        QStringLiteral("returnWindow"), [](Ref&) { return std::make_shared<ReturnWindowController>(); },
        {databasesProvider()});
    return provider;
}

} // namespace sorel
