/*
 * Loads and saves the score preferences and the user's place in the score list, each under its own
 * key of the reading-state store. Both objects wait for the store, read their record once, then
 * announce that loading has ended, which also happens when there is no store. Preference setters
 * publish a new value and merge one key, while the list memory is plain fields written together by
 * `persist`. The providers start loading without waiting for it, so either object can be in use
 * before its stored values arrive.
 */
#include "core/controllers/scores/score_preferences.h"

#include "core/app/signal_wait.h"
#include "core/app/uncaught_error.h"
#include "core/json/json.h"
#include "core/services/interface_state/state_store.h"
#include "core/session/shell_providers.h"

#include <QCoro/QCoroSignal>

#include <cmath>

namespace sorel {

namespace {

// The pointer is taken by value so that the coroutine holds the store for as long as it is
// suspended.
QCoro::Task<void> whenLoaded(std::shared_ptr<StateStore> store)
{
    if (store && !store->isLoaded())
        co_await qCoro(store.get(), &StateStore::loaded);
}

// A missing key and a null both mean no value; any other type throws, with the key named in the
// message.
std::optional<QString> optionalTextOf(const Json& state, const char* key)
{
    const auto found = state.find(key);
    if (found == state.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        throw JsonReadError(QStringLiteral("La préférence « %1 » des partitions doit être un texte.").arg(QLatin1String(key)));
    return json::text(found->get<std::string>());
}

// The pointer returned points into `state`, so it is valid only while that object lives unchanged.
const Json* numberIn(const Json& state, const char* key)
{
    const auto found = state.find(key);
    return found != state.end() && found->is_number() ? &*found : nullptr;
}

// Drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2. Values that are not finite or
// reach 2e9 in size give 0, since converting a double outside the range of int is undefined.
int truncatedInt(const Json& number)
{
    const double value = std::trunc(number.get<double>());
    return std::isfinite(value) && std::abs(value) < 2e9 ? int(value) : 0;
}

} // namespace

ScoreSettings ScoreSettings::fromJson(const std::optional<Json>& state)
{
    ScoreSettings settings;
    if (!state || !state->is_object())
        return settings;
    settings.audiverisPath = optionalTextOf(*state, ScoreSettingsController::programKey);
    settings.importDir = optionalTextOf(*state, "import");
    // A text that names no known mode falls back to vertical, whereas a value that is not text
    // throws.
    if (const std::optional<QString> mode = optionalTextOf(*state, "affichage"))
        settings.viewMode = json::enumFromName<ScoreViewMode>(mode->toStdString()).value_or(ScoreViewMode::vertical);
    const auto sharp = state->find("dieses");
    // Read leniently: anything but exactly "e", including a value of another type, gives "i".
    settings.sharpSuffix = sharp != state->end() && *sharp == Json("e") ? QStringLiteral("e") : QStringLiteral("i");
    const auto frame = state->find("cadre");
    // Only a stored false turns the frame off; a missing key, a null or a text leaves it on.
    settings.playingFrame = !(frame != state->end() && *frame == Json(false));
    return settings;
}

ScoreSettingsController::ScoreSettingsController(std::shared_ptr<StateStore> store, QObject* parent)
    : StateNotifier(std::nullopt, parent)
    , store_(std::move(store))
{
}

QCoro::Task<void> ScoreSettingsController::build()
{
    if (!store_) {
        setState(ScoreSettings{});
        markBuilt();
        co_return;
    }
    co_await whenLoaded(store_);
    try {
        setState(ScoreSettings::fromJson(store_->read(QString::fromLatin1(stateKey))));
    } catch (const JsonReadError& error) {
        // No value is published in this case, so `current` keeps giving the defaults, and
        // `markBuilt` below still ends the wait in `settled`.
        qWarning().noquote() << QStringLiteral("Préférences des partitions illisibles : %1").arg(error.message());
    }
    markBuilt();
}

void ScoreSettingsController::markBuilt()
{
    built_ = true;
    // Also wakes those waiting on a load that failed, which publishes no value.
    emit stateChanged();
}

// Ends as soon as a value is published or loading is over, so a setter called during loading also
// releases it. The condition is tested again after each emission because a signal alone proves
// neither.
QCoro::Task<ScoreSettings> ScoreSettingsController::settled()
{
    while (!built_ && !state()) {
        QCoro::Task<void> next = nextEmission(this, &StateNotifierBase::stateChanged);
        co_await std::move(next);
    }
    co_return current();
}

// Works on its own copy of the states, so the caller's are untouched.
Json ScoreSettingsController::withoutComputerChoices(Json states)
{
    if (states.is_object())
        if (auto record = states.find(stateKey); record != states.end() && record->is_object())
            record->erase(programKey);
    return states;
}

// `received` maps state names to records, while `current` is the single record of this computer.
// Without a preferences record in `received`, nothing is added.
Json ScoreSettingsController::withComputerChoices(Json received, const std::optional<Json>& current)
{
    if (!received.is_object())
        return received;
    auto record = received.find(stateKey);
    if (record == received.end() || !record->is_object())
        return received;
    // Erased before looking at `current`, so that the received path is dropped even when this
    // computer has none to put in its place.
    record->erase(programKey);
    if (current && current->is_object())
        if (auto own = current->find(programKey); own != current->end())
            (*record)[programKey] = *own;
    return received;
}

void ScoreSettingsController::merge(const char* key, const Json& value)
{
    if (store_)
        store_->merge(QString::fromLatin1(stateKey), Json{{key, value}});
}

// Clearing the path stores an explicit null, which `fromJson` reads back as no path.
void ScoreSettingsController::setAudiveris(const std::optional<QString>& path)
{
    merge(programKey, path ? json::value(*path) : Json(nullptr));
    ScoreSettings next = current();
    next.audiverisPath = path;
    setState(next);
}

void ScoreSettingsController::setViewMode(ScoreViewMode mode)
{
    ScoreSettings next = current();
    next.viewMode = mode;
    setState(next);
    merge("affichage", json::enumValue(mode));
}

void ScoreSettingsController::setPlayingFrame(bool framed)
{
    ScoreSettings next = current();
    next.playingFrame = framed;
    setState(next);
    merge("cadre", framed);
}

void ScoreSettingsController::setImportDir(const QString& folder)
{
    ScoreSettings next = current();
    next.importDir = folder;
    setState(next);
    merge("import", json::value(folder));
}

ScoreListMemory::ScoreListMemory(std::shared_ptr<StateStore> store)
    : store_(std::move(store))
{
}

void ScoreListMemory::whenLoaded(std::function<void()> action)
{
    if (loaded_)
        action();
    else
        waiting_.push_back(std::move(action));
}

// The flag is set before the actions run, so one that calls `whenLoaded` again is run at once. The
// list is emptied first, so each action runs a single time.
void ScoreListMemory::markLoaded()
{
    loaded_ = true;
    for (const std::function<void()>& action : std::exchange(waiting_, {}))
        action();
}

QCoro::Task<void> ScoreListMemory::load()
{
    const std::shared_ptr<StateStore> store = store_;
    if (!store) {
        markLoaded();
        co_return;
    }
    // Qualified because the member function of the same name would otherwise be found instead.
    co_await sorel::whenLoaded(store);
    const std::optional<Json> state = store->read(QString::fromLatin1(stateKey));
    if (!state) {
        markLoaded();
        co_return;
    }
    if (const auto found = state->find("id"); found != state->end() && found->is_string())
        id = json::text(found->get<std::string>());
    if (const Json* n = numberIn(*state, "index"))
        index = truncatedInt(*n);
    if (const Json* n = numberIn(*state, "page"))
        page = truncatedInt(*n);
    if (const Json* n = numberIn(*state, "pageSize")) {
        // A size of 0 would divide by zero when paging; an absurd one would build one endless page.
        const int size = truncatedInt(*n);
        // The fraction is dropped before the test: 500.7 is kept as 500, while 501 and 0.5 both
        // give 20.
        pageSize = size >= 1 && size <= 500 ? size : 20;
    }
    if (const Json* n = numberIn(*state, "top"))
        top = n->get<double>();
    if (const Json* n = numberIn(*state, "extent"))
        extent = n->get<double>();
    if (const Json* n = numberIn(*state, "offset"))
        offset = n->get<double>();
    markLoaded();
}

// The filters are left out of the record. Without a selected score the "id" key is omitted, and as
// the record is replaced whole, an earlier id does not survive.
void ScoreListMemory::persist() const
{
    if (!store_)
        return;
    Json state = Json::object();
    if (id)
        state["id"] = json::utf8(*id);
    state["index"] = index;
    state["top"] = top;
    state["extent"] = extent;
    state["page"] = page;
    state["pageSize"] = pageSize;
    state["offset"] = offset;
    store_->write(QString::fromLatin1(stateKey), std::move(state));
}

// The controller is returned while its loading may still be running; a caller that needs the
// stored settings awaits `settled` rather than reading `current`.
const Provider<ScoreSettingsController>& scoreSettingsProvider()
{
    static const Provider<ScoreSettingsController> provider(
        QStringLiteral("scoreSettings"),
        [](Ref& ref) {
            auto controller = std::make_shared<ScoreSettingsController>(ref.watch(optionalReadingStateProvider()));
            runDetached(controller->build());
            return controller;
        },
        {optionalReadingStateProvider()});
    return provider;
}

// As with the settings, loading may outlast the creation: before it ends the fields hold their
// defaults, so code that depends on the stored place goes through `whenLoaded`.
const Provider<ScoreListMemory>& scoreListMemoryProvider()
{
    static const Provider<ScoreListMemory> provider(
        QStringLiteral("scoreListMemory"),
        [](Ref& ref) {
            auto memory = std::make_shared<ScoreListMemory>(ref.watch(optionalReadingStateProvider()));
            runDetached(memory->load());
            return memory;
        },
        {optionalReadingStateProvider()});
    return provider;
}

} // namespace sorel
