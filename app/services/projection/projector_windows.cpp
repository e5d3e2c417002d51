/*
 * Keeps one window per output or display and sends it messages through the multi-window facility.
 * Each key leads to an Entry whose future yields the window's handle once the window has been
 * created or taken up and has answered a ping; a call waits for that future, then for its turn,
 * and then invokes the method. A call that finds its window gone drops the entry, and the show and
 * NDI start calls then try once more with a new one. The coroutines hold the Shared state by
 * shared pointer, so it outlasts the ProjectorWindows object, while a process-wide set of claimed
 * ids decides which leftover windows may be taken up.
 */
#include "app/services/projection/projector_windows.h"

#include "app/app/multi_window.h"
#include "app/app/output_window_app.h"
#include "app/services/projection/output_frames_first.h"
#include "core/json/variant_json.h"
#include "core/models/projection/projected_content.h"

#include <QDeadlineTimer>
#include <QFuture>
#include <QPromise>
#include <QSet>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>

#include <utility>
#include <vector>

namespace sorel::app {

namespace {

    using namespace std::chrono_literals;

    struct Handle {
        QString id;
        QString argument;
    };

    // A window being created or ready; several callers may wait on the same one.
    struct Entry {
        // Copies of this future share one outcome, so callers waiting on the same window get the
        // same handle or the same exception.
        QFuture<Handle> future;
        // Done once the last call made to the window has gone out.
        QFuture<void> lastCall;
    };
    using EntryPtr = std::shared_ptr<Entry>;

    // A call's turn among the calls to one window, taken when the call is made. A call waiting for the window to be
    // made goes on a turn of the event loop after the window is ready, and a call made in between would find it
    // ready and overtake it (an update reaching the window before the show it follows, which would then put back
    // the show's older frame): each call goes out only once the one made before it has.
    class CallTurn {
    public:
        // Leaves this call's future in the entry as the new last call and keeps the former one to
        // wait on. With calls A, B and C made in that order, B waits for A and C waits for B. The
        // first call gets a default-constructed future, which already counts as finished.
        explicit CallTurn(Entry& entry)
            : before_(std::exchange(entry.lastCall, mine_.future()))
        {
            mine_.start();
        }
        CallTurn(const CallTurn&) = delete;
        CallTurn& operator=(const CallTurn&) = delete;
        // A call that fails before it goes out passes its turn all the same.
        ~CallTurn() { pass(); }

        // Done once the call made before this one has gone out.
        const QFuture<void>& before() const { return before_; }
        // Runs right after the message has gone out and again from the destructor; the check makes
        // the second run do nothing.
        void pass()
        {
            if (!mine_.future().isFinished())
                mine_.finish();
        }

    private:
        // Must stay declared ahead of before_, whose initialiser already uses this promise:
        // members are initialised in order of declaration.
        QPromise<void> mine_;
        QFuture<void> before_;
    };

    // Entries by key in insertion order.
    class Windows {
    public:
        EntryPtr find(const QString& key) const
        {
            for (const auto& [k, entry] : entries_) {
                if (k == key)
                    return entry;
            }
            return nullptr;
        }
        // A known key keeps its place and gets the new entry; an unknown key goes to the end.
        void put(const QString& key, EntryPtr entry)
        {
            for (auto& [k, e] : entries_) {
                if (k == key) {
                    e = std::move(entry);
                    return;
                }
            }
            entries_.emplace_back(key, std::move(entry));
        }
        // Removes the key's entry when it is still `entry`.
        bool drop(const QString& key, const EntryPtr& entry)
        {
            for (auto it = entries_.begin(); it != entries_.end(); ++it) {
                // The key alone is not enough. When two calls fail on one entry, the first may
                // already have put a new entry under the same key, and the second must not remove
                // that one.
                if (it->first == key && it->second == entry) {
                    entries_.erase(it);
                    return true;
                }
            }
            return false;
        }
        const std::vector<std::pair<QString, EntryPtr>>& all() const { return entries_; }

    private:
        std::vector<std::pair<QString, EntryPtr>> entries_;
    };

    // Windows that a live ProjectorWindows holds; any other output window of the facility may be taken up.
    QSet<QString>& claimed()
    {
        // One set for the whole process, so that an object sees the windows held by other objects
        // and not just its own.
        static QSet<QString> ids;
        return ids;
    }

    // Never waits: a window still being made and one whose making failed both give none.
    std::optional<Handle> readyHandle(const EntryPtr& entry)
    {
        if (!entry || !entry->future.isFinished())
            return std::nullopt;
        try {
            // A future that finished with an exception holds no result, and result() needs one to
            // be there.
            if (entry->future.resultCount() > 0)
                return entry->future.result();
        } catch (...) {
        }
        return std::nullopt;
    }

    // Recurses through arrays and objects. JSON null becomes a variant holding nullptr, whereas a
    // binary value gives an invalid variant.
    QVariant variantFromJson(const Json& value)
    {
        switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            return QVariant::fromValue(nullptr);
        case Json::value_t::boolean:
            return value.get<bool>();
        // Signed and unsigned integers keep their 64 bits; going through a double would round
        // values above 2^53.
        case Json::value_t::number_integer:
            return QVariant::fromValue(value.get<qint64>());
        case Json::value_t::number_unsigned:
            return QVariant::fromValue(value.get<quint64>());
        case Json::value_t::number_float:
            return value.get<double>();
        case Json::value_t::string:
            return QString::fromStdString(value.get<std::string>());
        case Json::value_t::array: {
            QVariantList list;
            list.reserve(qsizetype(value.size()));
            for (const Json& item : value)
                list.append(variantFromJson(item));
            return list;
        }
        case Json::value_t::object: {
            QVariantMap map;
            for (const auto& [key, item] : value.items())
                map.insert(QString::fromStdString(key), variantFromJson(item));
            return map;
        }
        case Json::value_t::binary:
            break;
        }
        return {};
    }

    // A payload goes to the window as one immutable value: built once, read there as it is.
    QVariant sharedPayload(Json arguments)
    {
        return QVariant::fromValue(SharedChannelJson{std::make_shared<const Json>(std::move(arguments))});
    }

    bool isVersion(const QVariant& answer)
    {
        bool ok = false;
        const double number = answer.toDouble(&ok);
        return ok && answer.typeId() != QMetaType::QString && answer.typeId() != QMetaType::Bool
            && number == outputProtocolVersion;
    }

    // An argument that is not a JSON object, or has no text under "type", gives an empty string,
    // which matches no kind of output window.
    QString outputType(const QString& argument)
    {
        const Json parsed = json::parseOrDiscarded(argument.toUtf8());
        if (!parsed.is_object())
            return {};
        const auto type = parsed.find("type");
        return type != parsed.end() && type->is_string() ? QString::fromStdString(type->get<std::string>()) : QString();
    }

    // Invokes a method and ignores its answer and failure.
    QCoro::Task<void> fireAndForget(QString windowId, QString method)
    {
        try {
            auto call = MultiWindow::instance().invokeMethod(windowId, method, QVariant());
            co_await call;
        } catch (...) {
        }
    }

    // Runs a call in the background and waits for it at most `limit`.
    QCoro::Task<void> markWhenDone(QCoro::Task<void> call, std::shared_ptr<int> pending)
    {
        try {
            co_await std::move(call);
        } catch (...) {
        }
        // Stands after the try block so that a failed call counts as done too; otherwise waitUntil
        // would run to its limit, or for ever without one.
        --*pending;
    }

    // Polls the counter every 5 ms instead of awaiting the calls, so it can give up at the limit
    // while they go on. The counter is shared because a call may still count down after the wait
    // has ended.
    QCoro::Task<void> waitUntil(std::shared_ptr<int> pending, std::optional<std::chrono::milliseconds> limit)
    {
        QDeadlineTimer deadline = limit ? QDeadlineTimer(*limit) : QDeadlineTimer(QDeadlineTimer::Forever);
        while (*pending > 0 && !deadline.hasExpired())
            co_await QCoro::sleepFor(5ms);
    }

    // Drops both answer and failure, which gives a task that markWhenDone can take or that can be
    // left to run unawaited.
    QCoro::Task<void> ignoreAnswer(QCoro::Task<Json> call)
    {
        try {
            co_await std::move(call);
        } catch (...) {
        }
    }

} // namespace

// The coroutine members are static and take the shared pointer by value: the ProjectorWindows may
// be destroyed while one is suspended, and the pointer in its frame keeps this state alive.
struct ProjectorWindows::Shared : std::enable_shared_from_this<ProjectorWindows::Shared> {
    QPointer<WindowController> main;
    Timing timing;
    // Projection and NDI windows are keyed by output id, identify windows by display id.
    Windows projection;
    Windows ndi;
    Windows identify;
    std::function<void(const QString&)> onClosed;
    // The outer optional is empty until listen has run; the inner one is empty when there was no
    // main window at that moment.
    std::optional<std::optional<QString>> mainId;
    // None without a main window.
    std::unique_ptr<OutputFramesFirst> framesFirst;
    // Set when the object goes: a window it was still making is then left free and shown nothing.
    bool disposed = false;

    // Identify windows cannot be reached by type; send takes a member pointer instead, so that it
    // can serve them as well.
    Windows& windowsOf(OutputWindowType type) { return type == OutputWindowType::ndi ? ndi : projection; }

    // The main window's frame waits for what the message changes in the output window.
    OutputFramesFirst::Handling handling(const QString& windowId) const
    {
        if (!framesFirst)
            return {};
        // The facility may no longer know the id, in which case a null window is passed on.
        WindowController* window = MultiWindow::instance().window(windowId);
        return framesFirst->handling(window ? window->window() : nullptr);
    }

    // Once: the main window's id, with its handler installed; none without a main window.
    std::optional<QString> listen()
    {
        if (mainId)
            return *mainId;
        // Set before the main window is checked, so the answer is settled by the first call: a
        // main window missing then is not looked for again.
        mainId.emplace();
        if (!main)
            return std::nullopt;
        // The main window keeps the handler, and a strong pointer in it would keep this state
        // alive after its ProjectorWindows is gone.
        std::weak_ptr<Shared> weak = weak_from_this();
        main->setMethodHandler([weak](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
            if (method == QLatin1String("output-closed")) {
                const QString window = arguments.toMap().value(QStringLiteral("window")).toString();
                // The search is not awaited, since it may have to wait for windows still being
                // made and the closing window should get its answer without that delay.
                if (auto self = weak.lock(); self && !window.isEmpty())
                    closed(self, window);
            }
            co_return true;
        });
        *mainId = main->id();
        return *mainId;
    }

    // leftOver compares this text as a whole, so a window is taken up only when both its type and
    // its main window id match.
    QString argumentFor(const QString& type)
    {
        Json arguments = {{"type", type.toStdString()}};
        if (const std::optional<QString> id = listen())
            arguments["main"] = id->toStdString();
        return QString::fromStdString(arguments.dump());
    }

    // A window of the facility with exactly this argument that no live object holds.
    static std::optional<QString> leftOver(const QString& argument)
    {
        for (const WindowInfo& info : MultiWindow::instance().windows()) {
            if (info.argument == argument && !claimed().contains(info.id))
                return info.id;
        }
        return std::nullopt;
    }

    // 7 is ready, null is not ready yet, a failed call is tried again after a pause, anything else is a
    // window of another version.
    static QCoro::Task<bool> ping(std::shared_ptr<Shared> d, QString id)
    {
        for (int attempt = 0; attempt < d->timing.pingTries; ++attempt) {
            QVariant answer;
            bool failed = false;
            try {
                auto call = MultiWindow::instance().invokeMethod(id, QStringLiteral("ping"), QVariant());
                answer = co_await call;
            } catch (...) {
                failed = true;
            }
            if (failed) {
                // A window that has left the facility will not answer any more, so the remaining
                // tries are skipped and the caller learns of it by false, not by an exception.
                if (!MultiWindow::instance().window(id))
                    co_return false;
                co_await QCoro::sleepFor(d->timing.pingPause);
                continue;
            }
            if (isVersion(answer))
                co_return true;
            // Asks again without a pause, but the round still counts as a try. With pingTries at
            // 3, three null answers lead to the error below.
            if (answer.isNull())
                continue;
            throw OutdatedWindowError();
        }
        throw WindowStateError(QStringLiteral("la fenêtre de sortie ne répond pas"));
    }

    static QCoro::Task<Handle> create(std::shared_ptr<Shared> d, QString type)
    {
        const QString argument = d->argumentFor(type);
        // A window left by the object of an earlier profile is taken up rather than starting a new engine.
        // A window that failed to become ready stays claimed, so that nobody takes it up again.
        while (const std::optional<QString> old = leftOver(argument)) {
            // Claimed before the ping, because the coroutine is suspended there and another create
            // could otherwise pick the same window.
            claimed().insert(*old);
            auto pinging = ping(d, *old);
            // False means that the window vanished meanwhile, and the loop looks for another. An
            // exception from the ping leaves the loop and fails the whole creation.
            const bool ready = co_await pinging;
            if (ready)
                co_return Handle{*old, argument};
        }
        WindowController* window = MultiWindow::instance().createWindow(argument);
        const QString id = window->id();
        // Claimed ahead of the ping for the same reason as above: until then the new window looks
        // like a leftover to others.
        claimed().insert(id);
        auto pinging = ping(d, id);
        const bool ready = co_await pinging;
        if (!ready)
            throw WindowStateError(QStringLiteral("la fenêtre de sortie a disparu"));
        co_return Handle{id, argument};
    }

    // Carries the outcome of create, handle or exception, into the promise, from which those
    // waiting on the entry get it.
    static QCoro::Task<void> fulfil(std::shared_ptr<Shared> d, QString type, bool releaseFirst,
                                    std::shared_ptr<QPromise<Handle>> promise)
    {
        try {
            if (releaseFirst) {
                auto releasing = releaseOrphans(d);
                co_await releasing;
            }
            auto creating = create(d, type);
            Handle handle = co_await creating;
            // The object went away while the window was being made. Giving back the claim lets the
            // next object take the window up, and the exception tells waiting calls to stop.
            if (d->disposed) {
                claimed().remove(handle.id);
                throw WindowStateError(QStringLiteral("la fenêtre de sortie a disparu"));
            }
            promise->addResult(std::move(handle));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        // Needed after a result and after an exception alike, since waiting calls resume only once
        // the future is finished.
        promise->finish();
    }

    // Returns while the window may still be in the making, as fulfil goes on by itself. The caller
    // must put the entry in its list before any co_await, or a second call for the same key would
    // start a second window.
    static EntryPtr start(std::shared_ptr<Shared> d, const QString& type, bool releaseFirst = false)
    {
        auto promise = std::make_shared<QPromise<Handle>>();
        auto entry = std::make_shared<Entry>();
        entry->future = promise->future();
        promise->start();
        fulfil(std::move(d), type, releaseFirst, promise);
        return entry;
    }

    // Gives back the claim of a window that became ready. For one still being made nothing happens
    // here, and fulfil gives its claim back if the object has been disposed of.
    static void release(const EntryPtr& entry)
    {
        if (const std::optional<Handle> handle = readyHandle(entry))
            claimed().remove(handle->id);
    }

    // Sends a message to the output's window, first making the window when there is no entry. A
    // window found gone is replaced once, and the message is sent again to the new one.
    static QCoro::Task<Json> call(std::shared_ptr<Shared> d, OutputWindowType which, QString outputId, QString type,
                                  QString method, Json arguments)
    {
        // Built outside the loop, so a second attempt sends the same value without another
        // conversion.
        const QVariant sent = sharedPayload(std::move(arguments));
        for (int attempt = 0;; ++attempt) {
            Windows& windows = d->windowsOf(which);
            EntryPtr entry = windows.find(outputId);
            if (!entry) {
                entry = start(d, type);
                windows.put(outputId, entry);
            }
            // Taken with no co_await since the entry was found, which makes the order of turns the
            // order in which the calls were made.
            CallTurn turn(*entry);
            std::exception_ptr failure;
            try {
                QFuture<Handle> pending = entry->future;
                const Handle handle = co_await pending;
                QFuture<void> before = turn.before();
                co_await before;
                // Taken just before the message goes out and kept in scope until the answer is
                // back.
                const OutputFramesFirst::Handling handling = d->handling(handle.id);
                auto invoking = MultiWindow::instance().invokeMethod(handle.id, method, sent);
                // The turn passes when the message is out, not when it is answered, so a slow
                // answer does not hold up the next call.
                turn.pass();
                const QVariant answer = co_await invoking;
                co_return jsonFromVariant(answer);
            } catch (...) {
                failure = std::current_exception();
            }
            // Any failure drops the entry, so the next call starts afresh. When several calls fail
            // on one entry, only the one that removes it gives back the claim.
            if (d->windowsOf(which).drop(outputId, entry))
                release(entry);
            // Attempt 0 may go round again, attempt 1 may not. The new round uses the entry that
            // another failed call has put there meanwhile, or starts one itself.
            if (attempt == 0 && isGone(failure) && !d->disposed)
                continue;
            std::rethrow_exception(failure);
        }
    }

    // Unlike call, this never makes a window: a missing entry and a window found gone both give
    // false.
    static QCoro::Task<Json> send(std::shared_ptr<Shared> d, Windows Shared::*which, QString key, QString method,
                                  QVariant arguments)
    {
        EntryPtr entry = ((*d).*which).find(key);
        if (!entry)
            co_return Json(false);
        CallTurn turn(*entry);
        std::exception_ptr failure;
        try {
            QFuture<Handle> pending = entry->future;
            const Handle handle = co_await pending;
            QFuture<void> before = turn.before();
            co_await before;
            const OutputFramesFirst::Handling handling = d->handling(handle.id);
            auto invoking = MultiWindow::instance().invokeMethod(handle.id, method, arguments);
            turn.pass();
            const QVariant answer = co_await invoking;
            Json value = jsonFromVariant(answer);
            // A window that answers nothing has still taken the message, which is reported as
            // true.
            co_return value.is_null() ? Json(true) : value;
        } catch (...) {
            failure = std::current_exception();
        }
        // Other failures go to the caller and leave the entry in place, as the window itself is
        // still taken to be usable.
        if (!isGone(failure))
            std::rethrow_exception(failure);
        if (((*d).*which).drop(key, entry))
            release(entry);
        co_return Json(false);
    }

    // Finds the output that a closed window belonged to and reports it. Windows still being made
    // are waited for in order of insertion, and one that failed is passed over.
    static QCoro::Task<void> closed(std::shared_ptr<Shared> d, QString windowId)
    {
        // A copy, because other calls may add or drop entries while this coroutine is suspended.
        const auto entries = d->projection.all();
        for (const auto& [outputId, entry] : entries) {
            std::optional<Handle> handle;
            try {
                QFuture<Handle> pending = entry->future;
                handle = co_await pending;
            } catch (...) {
            }
            if (handle && handle->id == windowId) {
                // Checked only now, since the destructor may have cleared the callback during the
                // wait.
                if (d->onClosed)
                    d->onClosed(outputId);
                co_return;
            }
        }
    }

    // Stops NDI windows that belong to none of this object's entries. Windows still being made are
    // given up to orphanWait each to become ready, so that their ids are known before the others
    // are stopped.
    static QCoro::Task<void> releaseOrphans(std::shared_ptr<Shared> d)
    {
        try {
            QSet<QString> known;
            const auto entries = d->ndi.all();
            for (const auto& [outputId, entry] : entries) {
                QDeadlineTimer deadline(d->timing.orphanWait);
                while (!entry->future.isFinished() && !deadline.hasExpired())
                    co_await QCoro::sleepFor(5ms);
                if (const std::optional<Handle> handle = readyHandle(entry))
                    known.insert(handle->id);
            }
            for (const WindowInfo& info : MultiWindow::instance().windows()) {
                if (known.contains(info.id) || !isNdiWindow(info.argument))
                    continue;
                auto pending = std::make_shared<int>(1);
                // The windows are stopped one after another, each with its own limit: two that do
                // not answer cost twice orphanWait, after which the work goes on.
                markWhenDone(fireAndForget(info.id, QStringLiteral("ndi-stop")), pending);
                auto waiting = waitUntil(pending, d->timing.orphanWait);
                co_await waiting;
            }
        } catch (...) {
        }
    }

    // Takes the displays by value because it goes on after the caller has returned. Windows are
    // made or awaited one display at a time.
    static QCoro::Task<void> identifyAll(std::shared_ptr<Shared> d, std::vector<OutputDisplay> displays)
    {
        for (const OutputDisplay& display : displays) {
            EntryPtr entry = d->identify.find(display.id);
            if (!entry) {
                entry = start(d, QStringLiteral("identify"));
                d->identify.put(display.id, entry);
            }
            std::optional<Handle> handle;
            try {
                QFuture<Handle> pending = entry->future;
                handle = co_await pending;
            } catch (...) {
            }
            if (!handle) {
                // A display whose window failed is skipped and its entry dropped, so the others
                // still show their numbers and the next identify tries it again.
                if (d->identify.drop(display.id, entry))
                    release(entry);
                continue;
            }
            const QVariantMap arguments{{QStringLiteral("bounds"), variantFromJson(displayBounds(display))},
                                        {QStringLiteral("number"), display.number}};
            // Not awaited, so a window slow to answer does not delay the number on the next
            // display.
            ignoreAnswer(send(d, &Shared::identify, display.id, QStringLiteral("identify"), arguments));
        }
    }
};

ProjectorWindows::ProjectorWindows(WindowController* main, Timing timing)
    : d_(std::make_shared<Shared>())
{
    d_->main = main;
    d_->timing = timing;
    if (main && main->window())
        d_->framesFirst = std::make_unique<OutputFramesFirst>(main->window());
    // Output windows left by an earlier object (a former profile) must not keep its content on screen.
    for (const WindowInfo& info : MultiWindow::instance().windows()) {
        // A claimed window belongs to another live object, whose output must not be blanked.
        if (claimed().contains(info.id))
            continue;
        const QString type = outputType(info.argument);
        if (type == QLatin1String("projection"))
            fireAndForget(info.id, QStringLiteral("hide"));
        else if (type == QLatin1String("ndi"))
            fireAndForget(info.id, QStringLiteral("ndi-stop"));
    }
}

ProjectorWindows::ProjectorWindows(WindowController* main)
    : ProjectorWindows(main, Timing{})
{
}

ProjectorWindows::~ProjectorWindows()
{
    // The windows stay for the next object; what they show goes.
    for (const auto& [outputId, entry] : d_->projection.all()) {
        // A window still being made is sent nothing; fulfil finds the object disposed and frees
        // it.
        if (const std::optional<Handle> handle = readyHandle(entry))
            fireAndForget(handle->id, QStringLiteral("hide"));
        Shared::release(entry);
    }
    for (const auto& [outputId, entry] : d_->ndi.all()) {
        if (const std::optional<Handle> handle = readyHandle(entry))
            fireAndForget(handle->id, QStringLiteral("ndi-stop"));
        Shared::release(entry);
    }
    // Identify windows only lose their claim; no message is sent to them.
    for (const auto& [displayId, entry] : d_->identify.all())
        Shared::release(entry);
    d_->onClosed = nullptr;
    // Coroutines holding this state may still run after the destructor. The flag keeps call from
    // making a replacement window and has fulfil give its window back.
    d_->disposed = true;
}

QCoro::Task<Json> ProjectorWindows::show(QString outputId, Json arguments)
{
    return Shared::call(d_, OutputWindowType::projection, std::move(outputId), QStringLiteral("projection"),
                        QStringLiteral("show"), std::move(arguments));
}

QCoro::Task<Json> ProjectorWindows::startNdi(QString outputId, Json ndi, Json payload)
{
    // Copied into the coroutine's frame, because the object and its d_ may be gone after a
    // co_await.
    std::shared_ptr<Shared> d = d_;
    // Other NDI windows are stopped only before this output gets its first one; an output that
    // already has an entry starts without that wait.
    if (!d->ndi.find(outputId)) {
        auto releasing = Shared::releaseOrphans(d);
        co_await releasing;
    }
    Json arguments = Json::object();
    arguments["ndi"] = std::move(ndi);
    // The payload's members go beside "ndi" at the top level, so a payload member with that same
    // name would replace it.
    for (auto& [key, value] : payload.items())
        arguments[key] = std::move(value);
    auto calling = Shared::call(d, OutputWindowType::ndi, std::move(outputId), QStringLiteral("ndi"),
                                QStringLiteral("ndi-start"), std::move(arguments));
    auto awaited = co_await calling;
    co_return awaited;
}

QCoro::Task<Json> ProjectorWindows::send(OutputWindowType type, QString outputId, QString method, Json arguments)
{
    // An empty object is sent as an invalid variant, the same as no arguments at all.
    const QVariant sent = arguments.is_object() && arguments.empty() ? QVariant() : sharedPayload(std::move(arguments));
    return Shared::send(d_, type == OutputWindowType::ndi ? &Shared::ndi : &Shared::projection, std::move(outputId),
                        std::move(method), sent);
}

// The message refers to the caller's own payload, so one value can go to several windows without
// being copied.
QCoro::Task<Json> ProjectorWindows::sendShared(OutputWindowType type, QString outputId, QString method,
                                               std::shared_ptr<const Json> arguments)
{
    return Shared::send(d_, type == OutputWindowType::ndi ? &Shared::ndi : &Shared::projection, std::move(outputId),
                        std::move(method), QVariant::fromValue(SharedChannelJson{std::move(arguments)}));
}

// Makes the window ahead of time, so that a later show finds it ready. With an entry already
// there, it just waits for that one.
QCoro::Task<void> ProjectorWindows::prepare(QString outputId)
{
    std::shared_ptr<Shared> d = d_;
    EntryPtr entry = d->projection.find(outputId);
    if (!entry) {
        entry = Shared::start(d, QStringLiteral("projection"));
        d->projection.put(outputId, entry);
    }
    try {
        QFuture<Handle> pending = entry->future;
        co_await pending;
    } catch (...) {
        // The future keeps its exception, so an entry left in place would fail every later call in
        // the same way.
        if (d->projection.drop(outputId, entry))
            Shared::release(entry);
        throw;
    }
}

QCoro::Task<void> ProjectorWindows::prepareNdi(QString outputId)
{
    std::shared_ptr<Shared> d = d_;
    EntryPtr entry = d->ndi.find(outputId);
    if (!entry) {
        // With the flag set, orphans are stopped before the window is made. That pass copies the
        // list of entries before this one is put there, so it does not wait for the very window it
        // precedes.
        entry = Shared::start(d, QStringLiteral("ndi"), true);
        d->ndi.put(outputId, entry);
    }
    try {
        QFuture<Handle> pending = entry->future;
        co_await pending;
    } catch (...) {
        if (d->ndi.drop(outputId, entry))
            Shared::release(entry);
        throw;
    }
}

QCoro::Task<void> ProjectorWindows::hideAll()
{
    return hideAll(std::chrono::milliseconds::max());
}

QCoro::Task<void> ProjectorWindows::hideAll(std::chrono::milliseconds limit)
{
    std::shared_ptr<Shared> d = d_;
    auto pending = std::make_shared<int>(0);
    const auto hideEach = [&](Windows Shared::*which, const QString& method) {
        // A copy: a send to a window found gone drops its entry at once.
        const auto entries = ((*d).*which).all();
        for (const auto& [outputId, entry] : entries) {
            // Counted before the call starts, because a call that ends at once counts down inside
            // markWhenDone.
            ++*pending;
            markWhenDone(ignoreAnswer(Shared::send(d, which, outputId, method, QVariant())), pending);
        }
    };
    // Both kinds are sent their message before the wait begins, so the limit covers all windows
    // together and not each in turn.
    hideEach(&Shared::projection, QStringLiteral("hide"));
    hideEach(&Shared::ndi, QStringLiteral("ndi-stop"));
    // The largest duration stands for no limit, which waitUntil expects as an empty optional.
    const std::optional<std::chrono::milliseconds> bound =
        limit == std::chrono::milliseconds::max() ? std::nullopt : std::optional(limit);
    auto waiting = waitUntil(pending, bound);
    co_await waiting;
}

void ProjectorWindows::identify(std::vector<OutputDisplay> displays)
{
    Shared::identifyAll(d_, std::move(displays));
}

void ProjectorWindows::setOnClosed(std::function<void(const QString&)> onClosed)
{
    d_->onClosed = std::move(onClosed);
}

QCoro::Task<void> ProjectorWindows::releaseOrphanNdi()
{
    return Shared::releaseOrphans(d_);
}

// Gives none while the window is still being made, as well as when there is no entry.
std::optional<QString> ProjectorWindows::windowOf(OutputWindowType type, const QString& outputId) const
{
    const std::optional<Handle> handle = readyHandle(d_->windowsOf(type).find(outputId));
    return handle ? std::optional<QString>(handle->id) : std::nullopt;
}

bool ProjectorWindows::isNdiWindow(const QString& argument)
{
    return outputType(argument) == QLatin1String("ndi");
}

// Tells a lost window from an error raised by the method itself; only the former lets call retry
// and makes send answer false. The errors that ping and create throw as WindowStateError count as
// lost too.
bool ProjectorWindows::isGone(const std::exception_ptr& failure)
{
    if (!failure)
        return false;
    try {
        // An exception_ptr does not show its type, so it is thrown again here to be sorted by the
        // handlers.
        std::rethrow_exception(failure);
    } catch (const WindowStateError&) {
        return true;
    } catch (const ChannelError& error) {
        return error.code().startsWith(QLatin1String("CHANNEL_")) || error.code() == QLatin1String("missing-handler");
    } catch (...) {
        return false;
    }
}

} // namespace sorel::app
