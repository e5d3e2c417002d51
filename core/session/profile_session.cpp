/*
 * Opens one profile in two stages: the constructor places the stores on the profile's folders,
 * then load() runs the steps that open the settings, preload four stores and work out the opening
 * location. overrides() hands those same stores to the scope and belongs after load(), since the
 * settings pointer is null until its step has run. The steps reach the session through `this`, so
 * it must stay alive until load() has ended. The free functions choose the opening page and the
 * folders for data, exports and backups.
 */
#include "core/session/profile_session.h"
#include "core/app/app_version.h"

#include "core/app/open_file_queue.h"
#include "core/controllers/setup/setup_controller.h"
#include "core/json/json.h"
#include "core/services/agendas/agenda_store.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/audio/audio_cache.h"
#include "core/services/audio/audio_engine.h"
#include "core/services/bibles/bible_repository.h"
#include "core/services/catalogue/catalogue_store.h"
#include "core/services/media/media_library.h"
#include "core/services/scores/score_store.h"
#include "core/session/cloud_sync_extension.h"
#include "core/services/songbooks/songbook_store.h"
#include "core/services/projection/output_store.h"
#include "core/services/projection/projection_store.h"
#include "core/services/settings/settings_service.h"

#include <QDir>

#include <QCoro/QCoroFuture>
#include <QStandardPaths>

namespace sorel {

const Provider<AppDatabases>& databasesProvider()
{
    static const auto provider = Provider<AppDatabases>::bound(QStringLiteral("databases"));
    return provider;
}

const Provider<AnnotationRepository>& annotationRepositoryProvider()
{
    static const Provider<AnnotationRepository> provider(
        QStringLiteral("annotationRepository"),
        [](Ref& ref) { return std::make_shared<AnnotationRepository>(ref.watch(databasesProvider())->user()); },
        {databasesProvider()});
    return provider;
}

const Provider<SettingsService>& settingsServiceProvider()
{
    static const auto provider = Provider<SettingsService>::bound(QStringLiteral("settingsService"));
    return provider;
}

const Provider<ProjectionStore>& projectionStoreProvider()
{
    static const auto provider = Provider<ProjectionStore>::bound(QStringLiteral("projectionStore"));
    return provider;
}

const Provider<OutputStore>& outputStoreProvider()
{
    static const auto provider = Provider<OutputStore>::bound(QStringLiteral("outputStore"));
    return provider;
}

const Provider<OpenFileQueue>& openFileQueueProvider()
{
    static const Provider<OpenFileQueue> provider(QStringLiteral("openFileQueue"),
                                                  [](Ref&) { return std::make_shared<OpenFileQueue>(); });
    return provider;
}

// The set-up test comes first: a saved "/agendas" with setupDone false still gives "/bienvenue".
// Only a missing location becomes "/"; an empty text is returned as it is.
QString initialLocation(const std::optional<QString>& saved, bool setupDone)
{
    if (!setupDone)
        return QStringLiteral("/bienvenue");
    return saved.value_or(QStringLiteral("/"));
}

bool isSetupDone(const std::optional<Json>& installation, const QString& installId)
{
    return SetupController::isDone(installation, installId);
}

QString userDocumentsFolder()
{
    // An unset variable and an empty one both read as an empty text, so both lead to the system's
    // folder. A chosen folder is returned as given, without checking that it exists.
    const QString chosen = qEnvironmentVariable("LASOREL_DATA");
    return chosen.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : chosen;
}

QString userExportsFolder()
{
    const QString chosen = qEnvironmentVariable("LASOREL_DOCUMENTS");
    return chosen.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : chosen;
}

// Takes the last non-empty segment, so a trailing slash changes nothing: with documents
// "/home/u/Documents", the keys "comptes/a1" and "comptes/a1/" both give
// "/home/u/Documents/Sorel/Profils/a1". Profiles have separate backups only if their last segments
// differ.
QString backupRootFor(const QString& documents, const QString& profileKey)
{
    const QDir sorel(QDir(documents).filePath(QStringLiteral("Sorel")));
    if (profileKey.isEmpty())
        return sorel.path();
    return sorel.filePath(QStringLiteral("Profils/") + profileKey.section(u'/', -1, -1, QString::SectionSkipEmpty));
}

// Members are initialised in the order the class declares them, so activeKey_ is ready when paths_
// and backupRoot_ read it; the parameter has been moved from by then. The audio cache lies under
// the registry's support folder, not in paths_, so the registry's profiles share it.
ProfileSession::ProfileSession(const ProfileRegistry& registry, QString activeKey, AppDatabases databases,
                               QString documents, QString installId)
    : activeKey_(std::move(activeKey))
    , paths_(registry.paths(activeKey_))
    , databases_(std::move(databases))
    , installId_(std::move(installId))
    , backupRoot_(backupRootFor(documents, activeKey_))
    , audioCache_(std::make_shared<AudioCache>(QDir(registry.support()).filePath(QStringLiteral("audio_cache"))))
    , songbooks_(std::make_shared<SongbookStore>(paths_.songbooks()))
    , bibles_(std::make_shared<BibleRepository>(paths_.bibles()))
    , projection_(std::make_shared<ProjectionStore>(paths_.projection()))
    , media_(std::make_shared<MediaLibrary>(paths_.medias(), installedFrameGrabbers()))
    , agendas_(std::make_shared<AgendaStore>(paths_.agendas()))
    , output_(std::make_shared<OutputStore>(paths_.projection()))
    , scores_(std::make_shared<ScoreStore>(paths_.scores()))
    , catalogue_(std::make_shared<CatalogueStore>(paths_.content()))
{
}

ProfileSession::~ProfileSession() = default;

QCoro::Task<void> ProfileSession::openSettings()
{
    settings_ = co_await SettingsService::open(databases_.user());
    // A profile that never had highlight categories starts with the standard ones, so that the verse selection
    // bar offers colours from the first start.
    QFuture<void> categories = AnnotationRepository(databases_.user()).ensureDefaults();
    co_await categories;
}

namespace {
// Gives the first row with this key whose value parses to a JSON object. A missing row, a null
// value and JSON of another kind, such as [1], all end as nullopt.
std::optional<Json> objectIn(const SqlResult& rows, const char* key)
{
    for (const auto& row : rows.rows) {
        // get_if gives null for a cell that is not text, so such rows are passed over and the
        // std::get below cannot throw.
        if (row.size() == 2 && std::get_if<QString>(&row[0]) && *std::get_if<QString>(&row[0]) == QLatin1String(key)
            && std::get_if<QString>(&row[1])) {
            Json value = json::parse(std::get<QString>(row[1]).toUtf8());
            if (value.is_object())
                return value;
        }
    }
    return std::nullopt;
}
} // namespace

QCoro::Task<void> ProfileSession::readLastSession()
{
    // The future is named: GCC 12 mishandles a temporary awaited in the initialiser of a record.
    QFuture<SqlResult> reading = databases_.user()->query(
        QStringLiteral("SELECT key, value FROM kv WHERE key IN ('etat:interface', 'etat:installation')"));
    co_await reading;
    const SqlResult rows = reading.result();
    std::optional<QString> location;
    if (const std::optional<Json> interfaceState = objectIn(rows, "etat:interface")) {
        const auto reader = json::readObject(*interfaceState, QStringLiteral("état de l'interface"));
        location = reader.optionalText("location");
    }
    // Without the prefix the name would find the class's own initialLocation(), which takes no
    // arguments and hides the free function.
    initialLocation_ = sorel::initialLocation(location, isSetupDone(objectIn(rows, "etat:installation"), installId_));
}

std::vector<ProfileSession::Step> ProfileSession::loadSteps()
{
    // Wraps a synchronous job in a coroutine so that it has the same type as the other steps. The
    // coroutine reads `job` from the lambda object, which must therefore outlive it; load() sees
    // to this by keeping the whole Step in the frame of `run`.
    auto now = [](std::function<void()> job) {
        return [job = std::move(job)]() -> QCoro::Task<void> {
            job();
            co_return;
        };
    };
    return {
        {QStringLiteral("Réglages…"), [this] { return openSettings(); }},
        {QStringLiteral("Réglages de projection…"), now([this] { projection_->preload(); })},
        {QStringLiteral("Agendas…"), [this] { return agendas_->preload(); }},
        {QStringLiteral("Écrans, looks et modèles…"), now([this] { output_->preload(); })},
        {QStringLiteral("Partitions…"), [this] { return scores_->preload(); }},
        {QStringLiteral("Dernière session…"), [this] { return readLastSession(); }},
    };
}

// QCoro tasks start as soon as they are called, so the first loop launches the steps and the
// second waits for them. A synchronous step has already finished when its call returns; the others
// can overlap.
QCoro::Task<void> ProfileSession::load(StepListener onStep)
{
    // Takes its arguments by value so that they live in the coroutine's frame: the vector of steps
    // is gone once the launching loop ends.
    auto run = [](Step step, StepListener listener) -> QCoro::Task<void> {
        if (listener)
            listener(step.label, true);
        try {
            co_await step.job();
        } catch (...) {
            // The end is announced before the exception goes on, so a listener that tracks running
            // steps does not keep a failed one.
            if (listener)
                listener(step.label, false);
            throw;
        }
        if (listener)
            listener(step.label, false);
    };
    std::vector<QCoro::Task<void>> running;
    for (Step& step : loadSteps())
        running.push_back(run(std::move(step), onStep));
    std::exception_ptr first;
    // Failures are caught so that the remaining steps are still awaited instead of running on
    // after load() has returned. The one kept is the first in step order, not in time: if
    // "Partitions…" fails before "Agendas…" does, the failure of "Agendas…" is raised.
    for (auto& task : running) {
        try {
            co_await std::move(task);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

std::vector<ProviderOverride> ProfileSession::overrides() const
{
    // Engines with sound come from the application's media player, which is not part of the core: it installs
    // their maker at start (installSoundingAudioEngines).
    auto engines = std::make_shared<AudioEngineFactory>();
    // The scope shares the session's stores, while the databases object and the texts are copied
    // into new ones at each call. An empty install id is bound as null, which readers take as
    // absent. The extension is bound by a factory, so its maker runs when the provider is built,
    // with that scope's Ref.
    return {
        databasesProvider().overrideWithValue(std::make_shared<AppDatabases>(databases_)),
        settingsServiceProvider().overrideWithValue(settings_),
        bibleRepositoryProvider().overrideWithValue(bibles_),
        audioCacheProvider().overrideWithValue(audioCache_),
        songbookStoreProvider().overrideWithValue(songbooks_),
        projectionStoreProvider().overrideWithValue(projection_),
        outputStoreProvider().overrideWithValue(output_),
        mediaLibraryProvider().overrideWithValue(media_),
        agendaStoreProvider().overrideWithValue(agendas_),
        scoreStoreProvider().overrideWithValue(scores_),
        catalogueStoreProvider().overrideWithValue(catalogue_),
        backupRootProvider().overrideWithValue(std::make_shared<QString>(backupRoot_)),
        cloudSyncExtensionProvider().overrideWith([](Ref& ref) { return makeCloudSyncExtension(ref); }),
        installIdProvider().overrideWithValue(installId_.isEmpty() ? nullptr : std::make_shared<QString>(installId_)),
        appVersionProvider().overrideWithValue(std::make_shared<QString>(applicationVersion())),
        audioEngineFactoryProvider().overrideWithValue(std::move(engines)),
    };
}

} // namespace sorel
