// Cloud sync against the project's server on loopback. A run that finds nothing to exchange, over 2,000 scores, 10
// Bibles of about 8 MB and 40 songbooks imported from files (compared with the manifest and the record): the median
// and worst of ten runs and the longest turn of the event loop during them. And the first pull of an account whose journal
// holds 50,000 entries, applied to a real user.db: the whole pull is the iteration time.
#include "bench/bench_bible.h"
#include "bench/bench_support.h"
#include "bench/core_main.h"
#include "core/controllers/sync/cloud_sync_controller.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/json/json.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/api/api_client.h"
#include "core/services/api/token_store.h"
#include "core/services/bibles/bible_repository.h"
#include "core/services/database/app_databases.h"
#include "core/services/scores/score_store.h"
#include "core/services/songbooks/songbook_store.h"
#include "core/services/sync/sync_service.h"
#include "server/api_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace sorel;

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The project's server with one account signed in on `client`. The server runs on a thread of its own, as its
// program runs beside the program, so the event loop's turns measured are the program's alone.
struct Account {
    QTemporaryDir folder;
    QThread serverThread;
    QObject serverSide; // lives in the server's thread
    std::unique_ptr<server::ApiServer> server;
    QMutex codeLock;
    QString code;
    std::shared_ptr<SessionTokenStore> tokens = std::make_shared<SessionTokenStore>();
    std::shared_ptr<ApiClient> client;

    ~Account()
    {
        if (!serverThread.isRunning())
            return;
        QMetaObject::invokeMethod(&serverSide, [this] { server.reset(); }, Qt::BlockingQueuedConnection);
        serverThread.quit();
        serverThread.wait();
    }

    bool open()
    {
        server::ServerOptions options;
        options.dataFolder = folder.filePath(QStringLiteral("serveur"));
        options.port = 0;
        serverThread.start();
        serverSide.moveToThread(&serverThread);
        bool started = false;
        QMetaObject::invokeMethod(&serverSide, [&] {
            server = std::make_unique<server::ApiServer>(options);
            QObject::connect(server.get(), &server::ApiServer::logged, server.get(), [this](const QString& line) {
                static const QRegularExpression pattern(QStringLiteral(" : (\\d{6})$"));
                const QRegularExpressionMatch found = pattern.match(line);
                if (found.hasMatch()) {
                    const QMutexLocker locked(&codeLock);
                    code = found.captured(1);
                }
            });
            started = server->start();
        }, Qt::BlockingQueuedConnection);
        if (!started)
            return false;
        client = std::make_shared<ApiClient>(server->origin(), tokens, ApiTimeouts{60'000, 60'000, 60'000, 60'000});
        AccountProfile profile;
        profile.usage = AccountUsage::personal;
        profile.firstName = QStringLiteral("Banc");
        profile.lastName = QStringLiteral("Essai");
        profile.country = QStringLiteral("FR");
        benchAwait(client->registerStart(QStringLiteral("banc@exemple.fr"), profile, std::nullopt));
        const QString sent = [this] {
            const QMutexLocker locked(&codeLock);
            return code;
        }();
        const QString token = benchAwait(client->registerVerify(QStringLiteral("banc@exemple.fr"), sent));
        benchAwait([&]() -> QCoro::Task<bool> {
            co_await client->registerComplete(token, QStringLiteral("mot de passe"), QStringLiteral("mot de passe"));
            co_return true;
        }());
        return true;
    }
};

std::shared_ptr<SqliteConnection> openUser(const QString& folder)
{
    QDir().mkpath(folder);
    auto opened = AppDatabases::openUser(folder);
    opened.waitForFinished();
    return opened.result();
}

QByteArray songbookBytes(int book)
{
    Json songs = Json::array();
    for (int s = 1; s <= 300; ++s)
        songs.push_back(Json{{"ID", s}, {"Text", "Chant " + std::to_string(s)},
                             {"Verses", Json::array({Json{{"ID", 1}, {"Text", "Louange au Seigneur, couplet du recueil " +
                                                                                     std::to_string(book)}}})}});
    return json::dump(Json{{"Songs", songs}, {"Text", "Recueil " + std::to_string(book)}});
}

void BM_unchangedRun(benchmark::State& state)
{
    Account account;
    if (!account.open()) {
        state.SkipWithError("the server did not start");
        return;
    }
    const QString profile = account.folder.filePath(QStringLiteral("poste"));
    const auto user = openUser(profile);
    auto annotations = std::make_shared<AnnotationRepository>(user);
    auto scoreStore = std::make_shared<ScoreStore>(QDir(profile).filePath(QStringLiteral("partitions")));
    auto scores = std::make_shared<ScoresController>(scoreStore);
    for (int i = 0; i < 2000; ++i) {
        NewScore fields;
        fields.title = QStringLiteral("Partition %1").arg(i);
        fields.number = QString::number(i);
        scores->create(fields);
    }
    auto songbooks = std::make_shared<SongbookStore>(QDir(profile).filePath(QStringLiteral("songbooks")));
    for (int b = 0; b < 40; ++b)
        benchAwait(songbooks->install(QStringLiteral("recueil-%1").arg(b), songbookBytes(b)));
    auto bibles = std::make_shared<BibleRepository>(QDir(profile).filePath(QStringLiteral("bibles")));
    qint64 bibleBytes = 0;
    for (int b = 0; b < 10; ++b) {
        QByteArray bytes = benchBible(b, 40);
        bibleBytes += bytes.size();
        benchAwait(bibles->importBytes(std::move(bytes), QStringLiteral("bible-%1").arg(b)));
    }

    CloudSyncSources sources;
    sources.api = account.client;
    sources.annotations = annotations;
    sources.journal = std::make_shared<SyncService>(account.client, annotations, QStringLiteral("Banc"));
    sources.scores = scores;
    sources.songbooks = songbooks;
    sources.bibles = bibles;
    sources.account = [] { return std::optional<QString>(QStringLiteral("banc@exemple.fr")); };
    CloudSyncController sync(std::move(sources));
    const auto runOnce = [&](double* longest) {
        QFuture<void> running = sync.synchronize();
        benchAwait([running]() mutable -> QCoro::Task<bool> {
            co_await running;
            co_return true;
        }(), longest);
    };
    runOnce(nullptr); // the first exchange sends everything
    if (sync.state().erreur) {
        state.SkipWithError(sync.state().erreur->toStdString().c_str());
        return;
    }
    std::vector<double> runs;
    double longestTurn = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        runOnce(&longestTurn);
        runs.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (sync.state().summary != QStringLiteral("Tout est à jour.")) {
            state.SkipWithError("an unchanged profile exchanged something");
            return;
        }
    }
    state.counters["run_median_ms"] = medianOf(runs);
    state.counters["run_worst_ms"] = runs.empty() ? 0 : *std::max_element(runs.begin(), runs.end());
    state.counters["longest_turn_ms"] = longestTurn;
    state.counters["bible_mb"] = double(bibleBytes) / 1e6;
}

void BM_pullFiftyThousand(benchmark::State& state)
{
    Account account;
    if (!account.open()) {
        state.SkipWithError("the server did not start");
        return;
    }
    // The entries of another computer: one note saved as the program saves it, copied under 50,000 guids.
    const auto scratch = openUser(account.folder.filePath(QStringLiteral("modele")));
    AnnotationRepository model(scratch);
    model.saveNote(std::nullopt, QStringLiteral("fr:65-0101"), std::nullopt, QStringLiteral("Une note")).waitForFinished();
    const std::vector<JournalEntry> saved = model.pendingEntries().result();
    benchAwait([&]() -> QCoro::Task<bool> {
        co_await account.client->registerDevice(QStringLiteral("autre"), QStringLiteral("Autre"));
        co_return true;
    }());
    for (int page = 0; page < 100; ++page) {
        QList<JournalEntry> entries;
        for (int i = 0; i < 500; ++i) {
            JournalEntry entry = saved.front();
            const QString guid = QStringLiteral("note-%1-%2").arg(page).arg(i);
            entry.clientEntryId = QStringLiteral("e-") + guid;
            entry.guid = guid;
            entry.payload["guid"] = guid.toStdString();
            entries.append(entry);
        }
        benchAwait(account.client->push(QStringLiteral("autre"), entries));
    }
    int round = 0;
    for (auto _ : state) {
        const auto user = openUser(account.folder.filePath(QStringLiteral("poste-%1").arg(++round)));
        SyncService service(account.client, std::make_shared<AnnotationRepository>(user), QStringLiteral("Banc"));
        // Asleep between events: the pull's work is on the database's and the server's threads.
        const SyncReport report = benchAwait(service.synchronize(QStringLiteral("banc@exemple.fr")), nullptr, true);
        if (report.applied != 50'000) {
            state.SkipWithError("the pull did not apply the 50,000 entries");
            return;
        }
    }
}

} // namespace

BENCHMARK(BM_unchangedRun)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_pullFiftyThousand)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
