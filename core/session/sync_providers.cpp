/*
 * Assembles the sync service, the configuration controller and the cloud sync controller from the
 * profile's stores and controllers. Services the cloud sync cannot do without are watched, so a
 * replacement rebuilds it, while parts that may be missing go through `optionalPart` and arrive as
 * null. Once built, the cloud sync is driven by signals: an account change is passed on with the
 * new address, and changes of settings, scores or song lists schedule a run. In the other
 * direction, its `changed` callback refreshes what the interface shows.
 */
#include "core/session/sync_providers.h"

#include "core/controllers/account/account_controller.h"
#include "core/controllers/annotations/annotations_controller.h"
#include "core/controllers/agendas/agenda_controller.h"
#include "core/controllers/announcements/announcements_controller.h"
#include "core/controllers/sync/cloud_sync_controller.h"
#include "core/controllers/settings/configuration_controller.h"
#include "core/controllers/content/content_installer.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/session/projection_providers.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/app/uncaught_error.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_providers.h"
#include "core/session/bible_providers.h"
#include "core/session/cloud_sync_extension.h"
#include "core/session/library_providers.h"
#include "core/session/profile_providers.h"
#include "core/session/profile_session.h"
#include "core/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"
#include "core/services/songbooks/song_lists_controller.h"
#include "core/services/sync/sync_service.h"

namespace sorel {

namespace {

// A part of the profile that may be missing (a scope without scores, a test scope): left out of the runs.
template <typename T>
std::shared_ptr<T> optionalPart(Ref& ref, const Provider<T>& provider)
{
    // Reads and does not watch, so a later change of the part does not rebuild the caller. Only
    // `SorelError` counts as a missing part; other exceptions still fail the build.
    try {
        return ref.read(provider);
    } catch (const SorelError&) {
        return nullptr;
    }
}

} // namespace

const Provider<SyncService>& syncServiceProvider()
{
    static const Provider<SyncService> provider(
        QStringLiteral("syncService"),
        [](Ref& ref) {
            return std::make_shared<SyncService>(ref.watch(apiClientProvider()), ref.watch(annotationRepositoryProvider()));
        },
        {apiClientProvider(), annotationRepositoryProvider()});
    return provider;
}

const Provider<ConfigurationController>& configurationControllerProvider()
{
    static const Provider<ConfigurationController> provider(
        QStringLiteral("configurationController"),
        [](Ref& ref) {
            // Each part is optional here, so the controller is built even when some or all are
            // null, and it has to check a part before using it.
            ConfigurationSources sources;
            sources.settings = optionalPart(ref, settingsControllerProvider());
            sources.projection = optionalPart(ref, projectionControllerProvider());
            sources.readingState = optionalPart(ref, optionalReadingStateProvider());
            sources.annotations = optionalPart(ref, annotationRepositoryProvider());
            sources.installer = optionalPart(ref, contentInstallerProvider());
            sources.agendas = optionalPart(ref, agendaControllerProvider());
            sources.screens = optionalPart(ref, screensControllerProvider());
            sources.announcements = optionalPart(ref, announcementsControllerProvider());
            sources.bibles = optionalPart(ref, bibleRepositoryProvider());
            return std::make_shared<ConfigurationController>(std::move(sources));
        },
        {annotationRepositoryProvider(), bibleRepositoryProvider(), settingsServiceProvider()});
    return provider;
}

const Provider<CloudSyncController>& cloudSyncControllerProvider()
{
    static const Provider<CloudSyncController> provider(
        QStringLiteral("cloudSyncController"),
        [](Ref& ref) {
            CloudSyncSources sources;
            // These four are required: an error from one of them leaves the profile without a
            // cloud sync controller.
            sources.api = ref.watch(apiClientProvider());
            sources.annotations = ref.watch(annotationRepositoryProvider());
            sources.journal = ref.watch(syncServiceProvider());
            sources.extension = ref.watch(cloudSyncExtensionProvider());
            sources.bibles = optionalPart(ref, bibleRepositoryProvider());
            sources.songbooks = optionalPart(ref, songbookStoreProvider());
            // Controllers are read, not watched: a new state of theirs must not rebuild the sync in the middle of
            // a run; their changes ask for a run instead.
            if (ref.read(scoreStoreProvider()))
                sources.scores = optionalPart(ref, scoresControllerProvider());
            sources.songLists = optionalPart(ref, songListsProvider());
            const std::shared_ptr<AccountController> account = ref.read(accountControllerProvider());
            // Held weakly by the callbacks, so that the sync does not prolong the account
            // controller's life.
            std::weak_ptr<AccountController> weakAccount = account;
            // Gives the signed-in account's email at the moment of the call. A destroyed
            // controller, a state not yet there and a signed-out state all give no value.
            sources.account = [weakAccount]() -> std::optional<QString> {
                const std::shared_ptr<AccountController> living = weakAccount.lock();
                if (!living || !living->state() || !living->state()->account)
                    return std::nullopt;
                return living->state()->account->email;
            };
            std::shared_ptr<StateNotifier<int>> files = ref.read(libraryFilesRevisionProvider());
            // Null when the page's controller cannot be had; the weak pointer is then empty and an
            // annotation change refreshes nothing.
            std::weak_ptr<AnnotationsController> annotationsPage = optionalPart(ref, annotationsControllerProvider());
            // Annotations have their own refresh, a rebuild of the page if it still lives. Any
            // other kind raises the shared files revision by one, say from 4 to 5, which tells its
            // watchers that something changed without saying what.
            sources.changed = [files, annotationsPage](const QString& what) {
                if (what == QLatin1String("annotations")) {
                    if (const std::shared_ptr<AnnotationsController> page = annotationsPage.lock())
                        runDetached(page->build());
                    return;
                }
                files->setState(files->state() + 1);
            };
            // Copied before `sources` is moved from on the next line; `sources.scores` can no
            // longer be relied on after that.
            const std::shared_ptr<ScoresController> scores = sources.scores;
            auto controller = std::make_shared<CloudSyncController>(std::move(sources));
            CloudSyncController* self = controller.get();
            // `self` is the context object of this and the following connections, so Qt drops them
            // when the sync controller is destroyed and the raw pointer is not used afterwards.
            // The lambda captures no shared pointer to the controller, which would keep it alive
            // through its own connection. Signing out is reported as an account without a value.
            ref.keep(QObject::connect(account.get(), &AccountController::stateChanged, self, [self, weakAccount] {
                if (const std::shared_ptr<AccountController> living = weakAccount.lock())
                    self->accountChanged(living->state() && living->state()->account
                                             ? std::optional(living->state()->account->email)
                                             : std::nullopt);
            }));
            // One handler serves the three sources below; a part that is null is simply not
            // connected.
            const auto later = [self] { self->schedule(); };
            if (const std::shared_ptr<SettingsController> settings = optionalPart(ref, settingsControllerProvider()))
                ref.keep(QObject::connect(settings.get(), &SettingsController::changed, self, later));
            if (scores)
                ref.keep(QObject::connect(scores.get(), &StateNotifierBase::stateChanged, self, later));
            // Asked of the provider again because the earlier pointer went away with `sources`.
            if (const std::shared_ptr<SongListsController> lists = optionalPart(ref, songListsProvider()))
                ref.keep(QObject::connect(lists.get(), &StateNotifierBase::stateChanged, self, later));
            return controller;
        },
        {apiClientProvider(), annotationRepositoryProvider(), syncServiceProvider(), cloudSyncExtensionProvider(),
         bibleRepositoryProvider(), songbookStoreProvider(), scoreStoreProvider()});
    return provider;
}

} // namespace sorel
