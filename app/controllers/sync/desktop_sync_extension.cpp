/*
 * Links the desktop's controllers to cloud sync. listen watches the agendas, screens, projection
 * and announcements and calls the given schedule with a delay when one changes; synchronize passes
 * the run to syncSections with the configuration controller and the media root.
 * installDesktopSyncExtension registers the factory that collects these sources from a Ref.
 * Screens and announcements are compared by a serialized key and projection by its settings, so
 * that state changes outside the watched data ask for no run.
 */
#include "app/controllers/sync/desktop_sync_extension.h"

#include "core/controllers/agendas/agenda_controller.h"
#include "core/controllers/announcements/announcements_controller.h"
#include "core/controllers/sync/cloud_sections.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/json/json.h"
#include "core/services/media/media_library.h"
#include "core/session/profile_providers.h"
#include "core/session/projection_providers.h"
#include "core/session/sync_providers.h"

namespace sorel {

namespace {

template <typename T>
std::shared_ptr<T> optionalPart(Ref& ref, const Provider<T>& provider)
{
    // A provider that throws SorelError counts as an absent part; other exceptions still pass to
    // the caller.
    try {
        return ref.read(provider);
    } catch (const SorelError&) {
        return nullptr;
    }
}

// The key covers the setup and the templates in their order, so a reordered template list also
// counts as a change.
QByteArray screensKey(const ScreensController& screens)
{
    Json pair = Json::array();
    pair.push_back(screens.state().setup.toJson());
    Json templates = Json::array();
    for (const SlideTemplate& slide : screens.state().templates)
        templates.push_back(slide.toJson());
    pair.push_back(templates);
    return json::dump(pair);
}

QByteArray announcementsKey(const AnnouncementsController& announcements)
{
    Json pair = Json::array();
    Json items = Json::array();
    for (const SlideTemplate& item : announcements.state().items)
        items.push_back(item.toJson());
    pair.push_back(items);
    // Folders have their own array, so a change of folders alone also changes the key.
    Json folders = Json::array();
    for (const QString& folder : announcements.state().folders)
        folders.push_back(json::utf8(folder));
    pair.push_back(folders);
    return json::dump(pair);
}

// Calls `schedule` when the key of the notifier's new state differs from the last one seen.
template <typename Notifier, typename Signal, typename Key>
QMetaObject::Connection onChangeOf(const std::shared_ptr<Notifier>& notifier, Signal changed, Key key,
                                   const CloudSyncExtension::Schedule& schedule)
{
    // Seeded with the current state, so the first signal asks for a run only if something differs
    // from now. The shared pointer lets the lambda update the value, as its own captures are
    // const.
    auto last = std::make_shared<QByteArray>(key(*notifier));
    // The notifier is also the context object, so the connection ends with it; the raw capture
    // avoids a shared_ptr held by the notifier's own connection, which would keep it alive.
    return QObject::connect(notifier.get(), changed, notifier.get(),
                            [notifier = notifier.get(), key, last, schedule] {
                                QByteArray now = key(*notifier);
                                if (now == *last)
                                    return;
                                *last = std::move(now);
                                schedule(DesktopSyncExtension::changeDelayMs);
                            });
}

} // namespace

DesktopSyncExtension::DesktopSyncExtension(DesktopSyncSources sources)
    : sources_(std::move(sources))
{
}

DesktopSyncExtension::~DesktopSyncExtension()
{
    // The connections are tied to the controllers, not to this object, and would go on calling
    // schedule after it is gone.
    for (const QMetaObject::Connection& connection : connections_)
        QObject::disconnect(connection);
}

void DesktopSyncExtension::listen(Schedule schedule)
{
    // Agendas are not compared: each stateChanged asks for a run.
    if (sources_.agendas)
        connections_.push_back(QObject::connect(sources_.agendas.get(), &StateNotifierBase::stateChanged,
                                                sources_.agendas.get(), [schedule] { schedule(changeDelayMs); }));
    if (sources_.screens)
        connections_.push_back(onChangeOf(sources_.screens, &ScreensController::stateChanged, &screensKey, schedule));
    if (sources_.projection) {
        auto settings = std::make_shared<StoredSettingsWatch>(sources_.projection->state().settings);
        connections_.push_back(QObject::connect(sources_.projection.get(), &StateNotifierBase::stateChanged,
                                                sources_.projection.get(),
                                                [projection = sources_.projection.get(), settings, schedule] {
                                                    if (settings->changed(projection->state().settings))
                                                        schedule(changeDelayMs);
                                                }));
    }
    if (sources_.announcements)
        connections_.push_back(onChangeOf(sources_.announcements, &StateNotifierBase::stateChanged, &announcementsKey, schedule));
}

QCoro::Task<void> DesktopSyncExtension::synchronize(CloudSyncRun run)
{
    auto syncing = syncSections(sources_.configuration, sources_.mediaRoot, std::move(run));
    co_await syncing;
}

void installDesktopSyncExtension()
{
    installCloudSyncExtension([](Ref& ref) -> std::shared_ptr<CloudSyncExtension> {
        DesktopSyncSources sources;
        // Read without optionalPart, so a failure here reaches the caller, while the parts below
        // may be missing.
        sources.configuration = ref.read(configurationControllerProvider());
        if (const std::shared_ptr<MediaLibrary> media = optionalPart(ref, mediaLibraryProvider()))
            sources.mediaRoot = media->folder();
        sources.agendas = optionalPart(ref, agendaControllerProvider());
        sources.screens = optionalPart(ref, screensControllerProvider());
        sources.projection = optionalPart(ref, projectionControllerProvider());
        sources.announcements = optionalPart(ref, announcementsControllerProvider());
        return std::make_shared<DesktopSyncExtension>(std::move(sources));
    });
}

} // namespace sorel
