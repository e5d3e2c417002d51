/*
 * Finds the release note of one version by racing the server against a timer, then falling back on
 * a JSON list. The race state is shared by the request, the timer and the waiting coroutine, so
 * whichever finishes last still finds it alive. A server failure or an unreadable list ends in a
 * fallback or an empty result, not an exception.
 */
#include "core/services/support/whats_new.h"

#include "core/app/uncaught_error.h"
#include "core/json/json.h"
#include "core/services/api/api_client.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QPromise>

#include <memory>

namespace sorel {

namespace {

// Whichever comes first, the server's answer or the end of the wait, settles the race once.
struct ServerRace {
    QPromise<void> settled;
    bool done = false;
    std::optional<ReleaseNote> note;

    void settle()
    {
        if (done)
            return;
        done = true;
        settled.finish();
    }
};

QCoro::Task<void> askServer(ApiClient* api, QString language, std::shared_ptr<ServerRace> race)
{
    try {
        // A named task: the compiler mishandles temporaries that live across an await.
        QCoro::Task<std::optional<ReleaseNote>> asking = api->latestRelease(language);
        std::optional<ReleaseNote> note = co_await std::move(asking);
        // An answer that comes after the wait has ended is dropped, as the loader may already have
        // chosen the built-in list.
        if (!race->done)
            race->note = std::move(note);
    } catch (...) {
        // A failure falls back on the built-in list, silently.
    }
    // Reached after a failure too, so the loader turns to the built-in list at once instead of
    // sitting out the wait.
    race->settle();
}

} // namespace

QCoro::Task<std::optional<ReleaseNote>> WhatsNew::load(ApiClient* api, QString language, QString version,
                                                       DelayedCallFactory timers, QString listPath)
{
    if (api) {
        auto race = std::make_shared<ServerRace>();
        race->settled.start();
        const QFuture<void> settled = race->settled.future();
        std::unique_ptr<DelayedCall> wait = timers();
        wait->start(serverWaitMs, [race] { race->settle(); });
        runDetached(askServer(api, language, race));
        // The request may already have settled the race before returning here; then there is
        // nothing to wait for.
        if (!race->done)
            co_await settled;
        wait->cancel();
        // A server note for "2.1" is refused while "2.0" runs, and the list is searched for "2.0"
        // instead.
        if (race->note && race->note->version == version && !race->note->highlights.isEmpty()) {
            std::optional<ReleaseNote> note = race->note;
            co_return note;
        }
    }
    co_return builtIn(version, listPath);
}

std::optional<ReleaseNote> WhatsNew::builtIn(const QString& version, const QString& path)
{
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const Json list = json::parse(file.readAll());
        if (!list.is_array())
            return std::nullopt;
        for (const Json& object : list) {
            // An entry that cannot be converted throws and ends the search, so a matching note
            // after it is not found.
            ReleaseNote note = ReleaseNote::fromJson(object);
            if (note.version == version)
                return note;
        }
    } catch (...) {
    }
    return std::nullopt;
}

bool WhatsNew::shouldShow(bool firstRun, const std::optional<QString>& seen, const QString& version)
{
    // An absent `seen` compares unequal to every version, so an installation that is not on its
    // first run shows the note.
    return !firstRun && seen != version;
}

} // namespace sorel
