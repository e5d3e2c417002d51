// Many churches against the server on loopback: each signs in, pulls, pushes 20 entries, lists the catalogue and
// downloads one package, 64 at a time, against the embedded SQLite server, one instance on PostgreSQL, and four
// instances on PostgreSQL behind nginx. Requests per second, median and p99 latency of a request, the requests
// refused or failed, and the pushed entries lost or stored twice. Bounded: SOREL_BENCH_CHURCHES churches (2,000)
// or SOREL_BENCH_SECONDS (120) of each run, whichever comes first.
#include "bench/core_main.h"
#include "core/json/json.h"
#include "core/services/api/api_client.h"
#include "server/api_server.h"
#include "server/secrets.h"

#include "tests/support/nginx_proxy.h"
#include "tests/support/postgres_cluster.h"
#include "tests/support/server_process.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace sorel;

const QString password = QStringLiteral("mot de passe sûr");
constexpr int concurrency = 64;

int environmentNumber(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariable(name).toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

// The servers of one run, their accounts made beforehand straight in their store (one password hash for all).
struct Deployment {
    QTemporaryDir folder;
    QString database;
    std::vector<std::unique_ptr<test::ServerProcess>> instances;
    test::NginxProxy proxy;
    QString origin;

    bool start(bool postgres, int instanceCount, int churches, QString* error)
    {
        if (postgres)
            database = test::PostgresCluster::shared().createDatabase();
        {
            server::ServerOptions options;
            options.dataFolder = folder.filePath(QStringLiteral("instance0"));
            options.database = database;
            options.filesFolder = folder.filePath(QStringLiteral("files"));
            server::ApiServer made(options);
            AccountProfile profile;
            profile.usage = AccountUsage::church;
            profile.churchName = QStringLiteral("Église");
            profile.country = QStringLiteral("FR");
            const QString profileText = QString::fromUtf8(json::dump(profile.toJson()));
            const QString hash = server::hashPassword(password);
            made.store().transaction([&](server::StoreDb& db) {
                for (int c = 0; c < churches; ++c) {
                    const qint64 id = server::cellInt(
                        db.query(QStringLiteral("INSERT INTO users (email, username, display_name, password_hash, profile, "
                                                "created_at) VALUES (?, ?, ?, ?, ?, 0) RETURNING id"),
                                 {QStringLiteral("eglise%1@exemple.fr").arg(c), QStringLiteral("eglise%1").arg(c),
                                  QStringLiteral("Église %1").arg(c), hash, profileText})
                            .rows.at(0)
                            .at(0));
                    db.exec(QStringLiteral("INSERT INTO devices (user_id, device_id, name, platform) VALUES (?, 'salle', "
                                           "'Salle', 'linux')"),
                            {id});
                }
            });
        }
        QList<quint16> ports;
        for (int i = 0; i < instanceCount; ++i) {
            instances.push_back(std::make_unique<test::ServerProcess>(folder.filePath(QStringLiteral("instance%1").arg(i))));
            QStringList arguments{QStringLiteral("--files"), folder.filePath(QStringLiteral("files")), QStringLiteral("--proxy"),
                                  QStringLiteral("127.0.0.1")};
            if (postgres)
                arguments << QStringLiteral("--database") << database;
            if (!instances.back()->start(arguments)) {
                *error = instances.back()->output();
                return false;
            }
            ports << quint16(QUrl(instances.back()->origin()).port());
        }
        origin = instances.front()->origin();
        if (instanceCount > 1) {
            if (!proxy.start(ports)) {
                *error = proxy.errorText();
                return false;
            }
            origin = proxy.origin();
        }
        return true;
    }

    // Entries stored, and distinct entry ids among them.
    std::pair<qint64, qint64> journal()
    {
        server::ServerStore store(folder.filePath(QStringLiteral("instance0")), database, folder.filePath(QStringLiteral("files")));
        const SqlResult counted = store.db().query(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT client_entry_id) FROM journal"));
        return {server::cellInt(counted.rows.at(0).at(0)), server::cellInt(counted.rows.at(0).at(1))};
    }
};

struct Load {
    std::vector<double> latenciesMs;
    int churchesDone = 0;
    int failures = 0;
    qint64 acknowledgedEntries = 0;
    double seconds = 0;
};

Load runChurches(const QString& origin, int churches, int seconds)
{
    Load load;
    QElapsedTimer wall;
    wall.start();
    int next = 0;
    int workersLeft = concurrency;
    const ApiTimeouts timeouts{30'000, 30'000, 30'000, 30'000};
    const auto timed = [&](auto&& call) -> QCoro::Task<bool> {
        QElapsedTimer clock;
        clock.start();
        try {
            co_await std::move(call);
            load.latenciesMs.push_back(double(clock.nsecsElapsed()) / 1e6);
            co_return true;
        } catch (const std::exception&) {
            ++load.failures;
            co_return false;
        }
    };
    const auto worker = [&]() -> QCoro::Task<> {
        while (next < churches && wall.elapsed() < seconds * 1000LL) {
            const int c = next++;
            ApiClient client(origin, std::make_shared<SessionTokenStore>(), timeouts);
            if (!co_await timed(client.login(QStringLiteral("eglise%1@exemple.fr").arg(c), password)))
                continue;
            co_await timed(client.pull(QStringLiteral("salle"), 0));
            QList<JournalEntry> entries;
            for (int e = 0; e < 20; ++e)
                entries.append(JournalEntry{QStringLiteral("c%1-e%2").arg(c).arg(e), QStringLiteral("note"),
                                            QStringLiteral("c%1-g%2").arg(c).arg(e), Json{{"text", "note du dimanche"}},
                                            QDateTime::currentDateTimeUtc()});
            if (co_await timed(client.push(QStringLiteral("salle"), entries)))
                load.acknowledgedEntries += entries.size();
            QList<RemotePackage> packages;
            co_await timed([&]() -> QCoro::Task<> { packages = co_await client.catalog(); }());
            if (!packages.isEmpty())
                co_await timed(client.downloadBytes(origin + QUrl(packages[c % packages.size()].downloadUrl).path()));
            ++load.churchesDone;
        }
        --workersLeft;
    };
    std::vector<QCoro::Task<>> running;
    for (int w = 0; w < concurrency; ++w)
        running.push_back(worker());
    while (workersLeft > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    load.seconds = double(wall.nsecsElapsed()) / 1e9;
    return load;
}

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(q * double(values.size())))];
}

void BM_churches(benchmark::State& state, bool postgres, int instances)
{
    const int churches = environmentNumber("SOREL_BENCH_CHURCHES", 2000);
    const int seconds = environmentNumber("SOREL_BENCH_SECONDS", 120);
    for (auto _ : state) {
        Deployment deployment;
        QString error;
        if (!deployment.start(postgres, instances, churches, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        const Load load = runChurches(deployment.origin, churches, seconds);
        state.SetIterationTime(load.seconds);
        const auto [stored, distinct] = deployment.journal();
        state.counters["churches"] = load.churchesDone;
        state.counters["requests_per_s"] = double(load.latenciesMs.size()) / load.seconds;
        state.counters["median_ms"] = quantile(load.latenciesMs, 0.5);
        state.counters["p99_ms"] = quantile(load.latenciesMs, 0.99);
        state.counters["worst_ms"] = quantile(load.latenciesMs, 1.0);
        state.counters["failed_requests"] = load.failures;
        state.counters["entries_lost"] = double(std::max<qint64>(0, load.acknowledgedEntries - distinct));
        state.counters["entries_twice"] = double(stored - distinct);
    }
}

BENCHMARK_CAPTURE(BM_churches, sqlite_one_instance, false, 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_churches, postgresql_one_instance, true, 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_churches, postgresql_four_behind_nginx, true, 4)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
