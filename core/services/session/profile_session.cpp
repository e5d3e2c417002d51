/*
 * Opens a profile's settings, stores and last page, and hands them to the providers that the rest
 * of the program reads. A session is constructed with its databases, then load() starts the steps
 * of loadSteps() together and waits for them, and overrides() supplies the loaded objects for a
 * provider scope. The settings exist only once their step has finished, so load() comes before
 * overrides().
 */
#include "core/services/session/profile_session.h"

#include "core/app/open_file_queue.h"
#include "core/services/projection/output_store.h"
#include "core/services/projection/projection_store.h"
#include "core/services/settings/settings_service.h"

#include <QCoro/QCoroFuture>

namespace sorel {

// This provider has no builder of its own: its value comes from ProfileSession::overrides(), as
// for the settings and the two stores below.
const Provider<AppDatabases>& databasesProvider()
{
    static const auto provider = Provider<AppDatabases>::bound(QStringLiteral("databases"));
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

// Unlike the bound providers above, this one builds its own value, so overrides() does not list
// it.
const Provider<OpenFileQueue>& openFileQueueProvider()
{
    static const Provider<OpenFileQueue> provider(QStringLiteral("openFileQueue"),
                                                  [](Ref&) { return std::make_shared<OpenFileQueue>(); });
    return provider;
}

// An unfinished setup wins over any saved page.
QString initialLocation(const std::optional<QString>& saved, bool setupDone)
{
    if (!setupDone)
        return QStringLiteral("/bienvenue");
    return saved.value_or(QStringLiteral("/"));
}

// Only a JSON true counts as done, not 1 or "true". With an install id, the saved one must match
// too: {"done": true, "install": "A"} is done for "A" but not for "B". An empty install id skips
// that comparison.
bool isSetupDone(const std::optional<Json>& installation, const QString& installId)
{
    if (!installation || !installation->is_object())
        return false;
    const auto done = installation->find("done");
    if (done == installation->end() || !done->is_boolean() || !done->get<bool>())
        return false;
    if (installId.isEmpty())
        return true;
    const auto install = installation->find("install");
    return install != installation->end() && install->is_string() && json::text(install->get<std::string>()) == installId;
}

// The initialisers read the members activeKey_ and paths_, not the moved parameter, so both must
// be declared before the members built from them. The two stores share one projection path.
ProfileSession::ProfileSession(const ProfileRegistry& registry, QString activeKey, AppDatabases databases,
                               QString installId)
    : activeKey_(std::move(activeKey))
    , paths_(registry.paths(activeKey_))
    , databases_(std::move(databases))
    , installId_(std::move(installId))
    , projection_(std::make_shared<ProjectionStore>(paths_.projection()))
    , output_(std::make_shared<OutputStore>(paths_.projection()))
{
}

ProfileSession::~ProfileSession() = default;

QCoro::Task<void> ProfileSession::openSettings()
{
    settings_ = co_await SettingsService::open(databases_.user());
}

namespace {
QCoro::Task<void> nothingToLoad()
{
    co_return;
}

// The types are checked before std::get, which would throw on a NULL or a number. A value that is
// not a JSON object is passed over, so the caller sees it as not saved.
std::optional<Json> objectIn(const SqlResult& rows, const char* key)
{
    for (const auto& row : rows.rows) {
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
    // Without a saved interface state the location stays empty, and initialLocation() then falls
    // back to "/" once the setup is done.
    initialLocation_ = sorel::initialLocation(location, isSetupDone(objectIn(rows, "etat:installation"), installId_));
}

std::vector<ProfileSession::Step> ProfileSession::loadSteps()
{
    // Wraps a plain function as a coroutine, so that an exception from it is kept in the task and
    // reaches load() at the await, like that of a real asynchronous step.
    auto now = [](std::function<void()> job) {
        return [job = std::move(job)]() -> QCoro::Task<void> {
            job();
            co_return;
        };
    };
    return {
        {QStringLiteral("Réglages…"), [this] { return openSettings(); }},
        {QStringLiteral("Réglages de projection…"), now([this] { projection_->preload(); })},
        // Agendas and scores have no store in this build yet.
        {QStringLiteral("Agendas…"), nothingToLoad},
        {QStringLiteral("Écrans, looks et modèles…"), now([this] { output_->preload(); })},
        {QStringLiteral("Partitions…"), nothingToLoad},
        {QStringLiteral("Dernière session…"), [this] { return readLastSession(); }},
    };
}

QCoro::Task<void> ProfileSession::load()
{
    std::vector<QCoro::Task<void>> running;
    // QCoro tasks start when called, so every step is under way before the first is awaited, and
    // no step may count on the result of another. The list of steps dies with this loop: a job
    // that suspends must not use its lambda's captures afterwards, which is why the asynchronous
    // ones only forward to member functions.
    for (Step& step : loadSteps())
        running.push_back(step.job());
    std::exception_ptr first;
    for (auto& task : running) {
        // Every task is awaited even after a failure, since the others still work on this session.
        // If several fail, the first in list order is reported, whichever failed earlier in time.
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

// The scope gets its own AppDatabases copy, but shares the settings and stores with this session.
std::vector<ProviderOverride> ProfileSession::overrides() const
{
    return {
        databasesProvider().overrideWithValue(std::make_shared<AppDatabases>(databases_)),
        settingsServiceProvider().overrideWithValue(settings_),
        projectionStoreProvider().overrideWithValue(projection_),
        outputStoreProvider().overrideWithValue(output_),
    };
}

} // namespace sorel
