/*
 * Keeps JSON objects in memory over the "etat:" rows of the key/value table. The constructor asks
 * for the rows, and until `takeStored` has them, `write` and `merge` only queue themselves in
 * `beforeLoad_`. After that a change goes into `current_` at once and starts its key's timer; the
 * timer or `flush` then calls `writeNow`, which saves whatever copy is the latest. Export and
 * import are coroutines that wait for the load first and hold the connection themselves, since the
 * store may be destroyed while they are suspended.
 */
#include "core/services/interface_state/state_store.h"

#include <QDebug>
#include <QPointer>

#include <QCoro/QCoroFuture>

namespace sorel {

namespace {
const QString prefix = QStringLiteral("etat:");
// The 5 is the length of "etat:"; it must change together with `prefix`, whose size is used to cut
// the key out of the row's name.
const QString selectStates = QStringLiteral("SELECT key, value FROM kv WHERE substr(key, 1, 5) = 'etat:'");
const QString replaceState = QStringLiteral("INSERT OR REPLACE INTO kv (key, value) VALUES (?, ?)");
} // namespace

StateStore::StateStore(std::shared_ptr<SqliteConnection> user, int delayMs, QObject* parent, TimerFactory timers)
    : QObject(parent)
    , user_(std::move(user))
    , delayMs_(delayMs)
    , makeTimer_(timers ? std::move(timers) : TimerFactory([] { return std::make_unique<QtDelayTimer>(); }))
    , loadedPromise_(std::make_shared<QPromise<void>>())
{
    loadedPromise_->start();
    loadedFuture_ = loadedPromise_->future();
    // With `this` as context the continuations run on the store's thread and are dropped if the
    // store is destroyed first. A failed read still ends in `takeStored`, with no rows, so that
    // queued changes are applied and waiters go on.
    user_->query(selectStates)
        .then(this, [this](const SqlResult& rows) { takeStored(rows); })
        .onFailed(this, [this](const QException& error) {
            qWarning().noquote() << "États de l'interface illisibles :" << error.what();
            takeStored({});
        });
}

StateStore::~StateStore()
{
    // Changes made before the states arrived still reach the disk: read them now, once, at close.
    if (!loaded_ && !beforeLoad_.empty()) {
        try {
            // `result()` blocks until the rows are there. `takeStored` then replays the queued
            // changes, which start their timers, and the flush below writes them.
            takeStored(user_->query(selectStates).result());
        } catch (const QException& error) {
            qWarning().noquote() << "États de l'interface illisibles :" << error.what();
        }
    }
    flush();
    // Whoever still waits for the states resumes and finds the store gone.
    if (!loaded_)
        loadedPromise_->finish();
}

void StateStore::takeStored(const SqlResult& rows)
{
    for (const auto& row : rows.rows) {
        if (row.size() != 2 || !std::holds_alternative<QString>(row[0]) || !std::holds_alternative<QString>(row[1]))
            continue;
        const QString key = std::get<QString>(row[0]).mid(prefix.size());
        try {
            Json value = json::parse(std::get<QString>(row[1]).toUtf8());
            // A value that is not an object is left out of memory, so `read` gives none for it and
            // `merge` starts from an empty object.
            if (value.is_object() && !current_.contains(key))
                current_.insert(key, std::move(value));
        } catch (const JsonReadError&) {
            qWarning().noquote() << "État illisible :" << key;
        }
    }
    // Set before the replay, or `write` and `merge` would queue themselves again. The list is
    // moved out first so that the loop does not run over the member itself. Waiters are told last
    // and therefore see the stored states with the early changes already applied.
    loaded_ = true;
    for (auto& apply : std::exchange(beforeLoad_, {}))
        apply();
    loadedPromise_->finish();
    Q_EMIT loaded();
}

std::optional<Json> StateStore::read(const QString& key) const
{
    const auto it = current_.constFind(key);
    if (it == current_.cend())
        return std::nullopt;
    return *it;
}

DelayTimer& StateStore::timerOf(const QString& key)
{
    std::unique_ptr<DelayTimer>& timer = timers_[key];
    if (!timer)
        timer = makeTimer_();
    return *timer;
}

void StateStore::write(const QString& key, Json object)
{
    if (!loaded_) {
        beforeLoad_.push_back([this, key, object = std::move(object)]() mutable { write(key, std::move(object)); });
        return;
    }
    current_.insert(key, std::move(object));
    // The timer's callback carries only the key, so `writeNow` saves the copy held when the delay
    // ends, not the one given here.
    timerOf(key).start(delayMs_, [this, key] { writeNow(key); });
}

void StateStore::merge(const QString& key, const Json& members)
{
    if (!loaded_) {
        beforeLoad_.push_back([this, key, members] { merge(key, members); });
        return;
    }
    // With {"sidebarWidth": 300} in memory, merging {"songbookSplit": 180} gives an object with
    // both. Only the top level is overlaid: a nested object is replaced whole.
    Json object = read(key).value_or(Json::object());
    for (auto it = members.begin(); it != members.end(); ++it)
        object[it.key()] = it.value();
    write(key, std::move(object));
}

QFuture<void> StateStore::flush()
{
    QFuture<void> last = QtFuture::makeReadyFuture();
    for (const auto& [key, timer] : timers_)
        if (timer->active())
            last = writeNow(key);
    // The database's worker runs writes in the order they were asked for: the last one ends after the others.
    return last;
}

QFuture<void> StateStore::writeNow(const QString& key)
{
    // A stopped timer means the key is no longer pending, so a flush followed by the end of the
    // delay does not write it twice.
    if (const auto timer = timers_.find(key); timer != timers_.end())
        timer->second->stop();
    const auto it = current_.constFind(key);
    if (it == current_.cend())
        return QtFuture::makeReadyFuture();
    // A failure is logged and turned into a count of 0, so the returned future ends normally
    // either way: it tells that the write is over, not that it succeeded.
    return user_->exec(replaceState, {prefix + key, QString::fromUtf8(json::dump(*it))})
        .onFailed([key](const QException& error) {
            qWarning().noquote() << "Écriture de l'état" << key << "impossible :" << error.what();
            return 0;
        })
        .then([](int) {});
}

QCoro::Task<Json> StateStore::exportAll()
{
    QPointer<StateStore> self(this);
    const std::shared_ptr<SqliteConnection> user = user_;
    // Changes asked for before the states arrived become pending only then: wait, so the flush takes them.
    co_await whenLoaded();
    if (self)
        co_await self->flush();
    // Read from the table rather than from `current_`, so rows that memory left out, such as
    // unreadable ones, are exported too.
    const SqlResult rows = co_await user->query(selectStates);
    Json states = Json::object();
    for (const auto& row : rows.rows) {
        if (row.size() != 2 || !std::holds_alternative<QString>(row[0]))
            continue;
        const std::string name = std::get<QString>(row[0]).mid(prefix.size()).toStdString();
        Json value;
        if (const QString* text = std::get_if<QString>(&row[1])) {
            try {
                value = json::parse(text->toUtf8());
            } catch (const JsonReadError&) {
                // Kept under its name: the export shows that the state exists, unreadable.
            }
        }
        states[name] = std::move(value);
    }
    co_return states;
}

QCoro::Task<void> StateStore::importAll(Json states)
{
    QPointer<StateStore> self(this);
    const std::shared_ptr<SqliteConnection> user = user_;
    co_await whenLoaded();
    if (!states.is_object())
        co_return;
    // All writes are asked for before the first wait. The first one awaited that failed throws its
    // error here, when the later ones have already been requested.
    std::vector<QFuture<int>> writes;
    for (auto it = states.begin(); it != states.end(); ++it) {
        if (!it.value().is_object())
            continue;
        const QString key = QString::fromStdString(it.key());
        // The imported object replaces a pending copy too, or that copy's save would bring the old state back.
        if (self) {
            if (const auto timer = self->timers_.find(key); timer != self->timers_.end())
                timer->second->stop();
            self->current_.insert(key, it.value());
        }
        writes.push_back(user->exec(replaceState, {prefix + key, QString::fromUtf8(json::dump(it.value()))}));
    }
    for (QFuture<int>& writing : writes)
        co_await writing;
}

QCoro::Task<std::optional<Json>> SafeReadingState::tryRead(StateStore* store, QString key)
{
    QPointer<StateStore> guarded(store);
    if (!guarded)
        co_return std::nullopt;
    try {
        if (!guarded->isLoaded())
            co_await guarded->whenLoaded();
        // The wait also ends when the store goes before its states arrive, so the pointer has to
        // be tested again.
        if (!guarded)
            co_return std::nullopt;
        std::optional<Json> state = guarded->read(key);
        co_return state;
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace sorel
