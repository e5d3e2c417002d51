// The content-library update check against the project's server on loopback (on a thread of its own, as the
// local server is a process of its own): a catalogue of 300 packages in 30 languages (and the server's own two), 40 of them installed here,
// 200 Bibles and 500 songbooks. Reported: the median and the worst check, and the longest turn of the event loop
// during the checks (what the interface would have stalled), in milliseconds.
#include "bench/bench_support.h"
#include "bench/core_main.h"
#include "core/controllers/content/chosen_languages.h"
#include "core/controllers/content/update_controller.h"
#include "core/json/json.h"
#include "core/services/api/api_client.h"
#include "core/services/bibles/bible_repository.h"
#include "core/services/database/app_databases.h"
#include "core/services/interface_state/state_store.h"
#include "core/services/reader/content_repository.h"
#include "core/services/songbooks/songbook_store.h"
#include "server/api_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

namespace {

using namespace sorel;

// The values are taken by copy, so sorting them leaves the caller's list in its order. With an
// even count the upper of the two middle values is given: for ten checks, index 5, the sixth
// smallest. An empty list gives 0.
double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The server's packages and the installed ones both come from here, so the two sides differ only
// in version and number of messages. Ids count from 1 within the category: "c3" with 4 messages
// holds "c3-1" to "c3-4".
QByteArray package(const QString& category, const QString& language, int version, int messages)
{
    Json list = Json::array();
    for (int i = 1; i <= messages; ++i)
        list.push_back(Json{{"id", QStringLiteral("%1-%2").arg(category).arg(i).toStdString()},
                            {"title", "Message " + std::to_string(i)},
                            {"paragraphs", Json::array({Json{{"number", 1}, {"sentences", {Json{{"id", 1}, {"text", "Une phrase."}}}}}})}});
    return json::dump(Json{{"format", "LaSorel.content/1"}, {"language", language.toStdString()},
                           {"languageName", ("Langue " + language).toStdString()}, {"category", category.toStdString()},
                           {"version", version}, {"messages", list}});
}

// A file that cannot be opened gives the same empty bytes as an empty file.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void BM_checkAgainstALargeCatalogue(benchmark::State& state)
{
    // Holds the server's data and the program's; declared first, it is destroyed last, after the
    // objects that use its files.
    QTemporaryDir folder;
    QThread serverThread;
    serverThread.start();
    std::unique_ptr<server::ApiServer> server;
    // Written on the server's thread and read here only after the blocking call has returned; it
    // stays empty when the server does not start.
    QString origin;
    // The server is built, filled and started on its own thread.
    auto context = std::make_unique<QObject>();
    // A queued call runs on the thread of its context object, so this move is what sends the
    // lambda to the server's thread.
    context->moveToThread(&serverThread);
    QMetaObject::invokeMethod(
        context.get(),
        [&] {
            server::ServerOptions options;
            options.dataFolder = folder.filePath(QStringLiteral("serveur"));
            options.port = 0;
            server = std::make_unique<server::ApiServer>(options);
            const QString files = options.dataFolder + QStringLiteral("/files/library/");
            // The folder is new and nothing here writes these two files, so they can be read only
            // once the server's constructor has run.
            const QByteArray bible = fileBytes(files + QStringLiteral("bible/bible-exemple.json"));
            const QByteArray songs = fileBytes(files + QStringLiteral("songbook/chants-exemple.json"));
            for (int l = 0; l < 30; ++l)
                for (int c = 0; c < 10; ++c)
                    server->addContentPackage(package(QStringLiteral("c%1").arg(c), QStringLiteral("l%1").arg(l, 2, 10, QLatin1Char('0')), 2, 4),
                                              QStringLiteral("Catégorie %1").arg(c));
            for (int b = 0; b < 199; ++b)
                server->addLibraryFile(QStringLiteral("bible"), bible, QStringLiteral("bible-%1").arg(b), QStringLiteral("Bible %1").arg(b));
            for (int s = 0; s < 499; ++s)
                server->addLibraryFile(QStringLiteral("songbook"), songs, QStringLiteral("chants-%1").arg(s), QStringLiteral("Chants %1").arg(s));
            if (server->start())
                origin = server->origin();
        },
        Qt::BlockingQueuedConnection);
    if (origin.isEmpty()) {
        state.SkipWithError("the server did not start");
        return;
    }

    const QString app = folder.filePath(QStringLiteral("programme"));
    QDir().mkpath(app);
    AppDatabases databases = benchAwait(AppDatabases::open(app, app));
    auto repository = std::make_shared<ContentRepository>(databases.content());
    QStringList languages;
    // Tens choose the language and units the category: i = 27 installs "c7" in "l02". All 40 are
    // at version 1 with three messages, against version 2 with four on the server.
    for (int i = 0; i < 40; ++i) {
        const QString language = QStringLiteral("l%1").arg(i / 10, 2, 10, QLatin1Char('0'));
        benchAwait(repository->importBytes(package(QStringLiteral("c%1").arg(i % 10), language, 1, 3)));
        languages << language;
    }
    // Nothing is installed in these 26 languages, so their 260 packages count as new; with the 40
    // older ones and the two French ones they make 302.
    for (int l = 4; l < 30; ++l)
        languages << QStringLiteral("l%1").arg(l, 2, 10, QLatin1Char('0'));
    languages << QStringLiteral("fr");
    StateStore readingState(databases.user(), 0);
    auto chosen = std::make_shared<ChosenLanguages>(&readingState, []() -> QCoro::Task<QStringList> { co_return {}; });
    // The coroutine reaches its captures through the lambda object, a temporary that lives until
    // the end of this statement, so the task has to be awaited within it.
    benchAwait([&]() -> QCoro::Task<bool> {
        co_await chosen->replace(languages);
        co_return true;
    }());

    UpdateSources sources;
    sources.api = std::make_shared<ApiClient>(origin, std::make_shared<SessionTokenStore>());
    sources.repository = repository;
    sources.languages = chosen;
    sources.bibles = std::make_shared<BibleRepository>(app + QStringLiteral("/bibles"));
    sources.songbooks = std::make_shared<SongbookStore>(app + QStringLiteral("/songbooks"));
    auto updates = std::make_shared<UpdateController>(std::move(sources), false, std::make_shared<QString>());

    std::vector<double> checks;
    double longestTurn = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Only the checks pass `longestTurn`, so the set-up's turns are left out; the same
        // variable serves every iteration.
        benchAwait(
            [&]() -> QCoro::Task<bool> {
                auto checking = updates->check(false);
                co_await checking;
                co_return true;
            }(),
            &longestTurn);
        checks.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Every package is newer on the server or new here, the server's two French ones too; its own Bible and
        // songbook make 200 and 500.
        if (updates->state().items.size() != 302 + 200 + 500) {
            // The break leaves only the loop: the counters are still set and the server is still
            // stopped below.
            state.SkipWithError("the check did not find every update");
            break;
        }
    }
    state.counters["check_median_ms"] = medianOf(checks);
    // An empty list has no largest element to dereference, hence the 0.
    state.counters["check_worst_ms"] = checks.empty() ? 0 : *std::max_element(checks.begin(), checks.end());
    state.counters["longest_turn_ms"] = longestTurn;

    // The server is destroyed on the thread that built it. This must come before quit(), since the
    // blocking call needs that thread's event loop to be running.
    QMetaObject::invokeMethod(context.get(), [&] { server.reset(); }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    // The thread must have ended before its QThread object is destroyed on return.
    serverThread.wait();
}

} // namespace

// With a fixed count the library does not call the function repeatedly to find one, which would
// rebuild the whole catalogue each time.
BENCHMARK(BM_checkAgainstALargeCatalogue)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
