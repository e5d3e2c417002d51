/*
 * Publishes the AI settings and keeps them in step with the keyring store. Loads and writes are
 * each tracked by a future that later calls wait on: a change first waits for a running load, then
 * publishes, then queues its write behind the previous one. The coroutines hold the store
 * themselves and watch the controller through a weak pointer where they need it after a wait.
 */
#include "core/controllers/ai/ai_settings_controller.h"

#include "core/app/uncaught_error.h"
#include "core/services/ai/ai_settings_store.h"
#include "core/services/api/token_store.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QPromise>

namespace sorel {
namespace {

// A future finished when its promise is dropped too, so a failure between the two never leaves a waiter hanging.
struct Turn {
    Turn() { promise->start(); }
    ~Turn() { promise->finish(); }
    // Copies would share the promise, and the first one destroyed would finish it while the
    // other's work still ran.
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    std::shared_ptr<QPromise<void>> promise = std::make_shared<QPromise<void>>();
};

QString unreadableText(const QString& error)
{
    return QStringLiteral("Réglages illisibles : %1").arg(error);
}

// States built outside the coroutines: GCC 12 destroys a braced temporary there twice.
AiSettingsState stateOf(AiSettingsState::Phase phase, AiSettings settings = {}, QString error = {})
{
    AiSettingsState state;
    state.phase = phase;
    state.settings = std::move(settings);
    state.error = std::move(error);
    return state;
}

// The unreachable co_return makes this a coroutine, so the error is kept in the task and thrown to
// whoever awaits it, not at the call.
QCoro::Task<void> refused(AiSettingsError error)
{
    throw error;
    co_return;
}

} // namespace

AiSettingsController::AiSettingsController(std::shared_ptr<AiSettingsStore> store)
    : store_(std::move(store))
{
}

AiSettingsController::~AiSettingsController() = default;

QCoro::Task<void> AiSettingsController::load()
{
    // A call made during a load shares that load instead of starting a second read.
    if (loaded_.isValid() && !loaded_.isFinished()) {
        const QFuture<void> loading = loaded_;
        co_await loading;
        co_return;
    }
    // Declared before the other locals, so it is destroyed last: waiters are released only after
    // the new state is published.
    Turn turn;
    loaded_ = turn.promise->future();
    setState(stateOf(AiSettingsState::Phase::loading));
    const std::shared_ptr<AiSettingsStore> store = store_;
    QPointer<AiSettingsController> self(this);
    AiSettingsState next;
    try {
        AiSettings loaded = co_await store->load();
        next.settings = std::move(loaded);
        next.phase = AiSettingsState::Phase::ready;
    } catch (const AiSettingsError& error) {
        // The settings keep their defaults here, as nothing was assigned before the failure.
        next.phase = AiSettingsState::Phase::failed;
        next.error = error.message();
    }
    if (self)
        self->setState(std::move(next));
}

QCoro::Task<void> AiSettingsController::change(std::function<AiSettings(const AiSettings&)> edit)
{
    QPointer<AiSettingsController> self(this);
    if (loaded_.isValid() && !loaded_.isFinished()) {
        const QFuture<void> loading = loaded_;
        co_await loading;
    }
    if (!self)
        co_return;
    // Tested after the wait, on the outcome of that load. It also refuses while the phase is still
    // `loading` because no load was ever started.
    if (state().phase != AiSettingsState::Phase::ready) {
        const QString text = unreadableText(state().error);
        throw AiSettingsError(text);
    }
    // From here until `lastWrite_` is replaced nothing suspends, so the order of publishing is
    // also the order of writing.
    AiSettings next = edit(state().settings);
    setState(stateOf(AiSettingsState::Phase::ready, next));

    // This write goes after every earlier one, so the last write is always of the newest record.
    Turn turn;
    // Each change waits for the one before it: with A writing, B waits for A, and C, made
    // meanwhile, waits for B. `turn` finishes even when a save throws, so a failed write does not
    // hold up the next.
    const QFuture<void> previous = lastWrite_;
    lastWrite_ = turn.promise->future();
    const std::shared_ptr<AiSettingsStore> store = store_;
    if (previous.isValid() && !previous.isFinished())
        co_await previous;
    QCoro::Task<void> saving = store->save(std::move(next));
    co_await std::move(saving);
}

QCoro::Task<void> AiSettingsController::setProvider(AiProvider provider)
{
    return change([provider](const AiSettings& settings) { return settings.copyWith(provider); });
}

QCoro::Task<void> AiSettingsController::setAccess(AiProvider provider, AiAccess access)
{
    return change([provider, access](const AiSettings& settings) {
        // Copied from the record handed to the edit, so the choices for other providers are kept,
        // including those of a change made just before.
        QMap<AiProvider, AiAccess> chosen = settings.access;
        chosen.insert(provider, access);
        return settings.copyWith(std::nullopt, std::nullopt, std::nullopt, chosen);
    });
}

QCoro::Task<void> AiSettingsController::setKey(AiProvider provider, QString key)
{
    // Trimmed while the lambda is built, before any wait. An empty text is stored as an empty
    // entry; the provider is not removed from the map.
    return change([provider, key = key.trimmed()](const AiSettings& settings) {
        QMap<AiProvider, QString> keys = settings.keys;
        keys.insert(provider, key);
        return settings.copyWith(std::nullopt, std::nullopt, keys);
    });
}

QCoro::Task<void> AiSettingsController::setModel(AiProvider provider, QString model)
{
    const QString trimmed = model.trimmed();
    if (!isValidAiModelName(trimmed))
        return refused(AiSettingsError(QString::fromUtf8(invalidAiModelNameText)));
    return change([provider, trimmed](const AiSettings& settings) {
        QMap<AiProvider, QString> models = settings.models;
        models.insert(provider, trimmed);
        return settings.copyWith(std::nullopt, models);
    });
}

const Provider<AiSettingsStore>& aiSettingsStoreProvider()
{
    static const Provider<AiSettingsStore> provider(QStringLiteral("aiSettingsStore"), [](Ref&) {
        return std::make_shared<AiSettingsStore>(QString::fromLatin1(keyringService));
    });
    return provider;
}

const Provider<AiSettingsController>& aiSettingsProvider()
{
    static const Provider<AiSettingsController> provider(
        QStringLiteral("aiSettings"),
        [](Ref& ref) {
            auto controller = std::make_shared<AiSettingsController>(ref.watch(aiSettingsStoreProvider()));
            // The load is not awaited: the controller is handed out in its `loading` state and its
            // listeners see the result later.
            runDetached(controller->load());
            return controller;
        },
        {aiSettingsStoreProvider()});
    return provider;
}

} // namespace sorel
