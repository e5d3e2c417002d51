// Many churches against the server on loopback: each signs in, pulls, pushes 20 entries, lists the catalogue and
// downloads one package, against the embedded SQLite server, one instance on PostgreSQL, and four instances on
// PostgreSQL behind nginx.
// - `BM_password_digest`: one password digest, the cost a sign-in or a registration waits for on a worker.
// - `BM_route`: each route of that sequence answered in the bench's own process, one after another (the
//   server's own work, without HTTP).
// - `BM_churches`: 64 churches at a time, each sending its next request as soon as the last is answered: the
//   throughput at full load, and four instances' throughput over one instance's.
// - `BM_paced`: requests sent on a schedule of SOREL_BENCH_RATE (500) per second whatever the answers, each
//   latency counted from the moment the request was due, so that queueing shows.
// Requests per second, median and p99 latency, the requests refused or failed, and the pushed entries lost or
// stored twice. Bounded: SOREL_BENCH_CHURCHES churches (2,000) or SOREL_BENCH_SECONDS (120) of each run,
// whichever comes first. On a machine of more than SOREL_BENCH_SERVER_CORES (8) cores, the servers, nginx and
// PostgreSQL run on that many cores and the churches on the others.
#include "bench/bench_support.h"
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
#include <QTimer>
#include <QUrlQuery>

#include <QCoro/QCoroTimer>

#include <benchmark/benchmark.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace sorel;

const QString password = QStringLiteral("mot de passe sûr");
constexpr int concurrency = 64;
constexpr int requestsPerChurch = 5;
// Below the server's 256 open connections (each church has its own): past them it refuses, which would measure
// its protection instead of its answers.
constexpr int maxPacedChurches = 200;

int environmentNumber(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariable(name).toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

// The machine's cores split between the server side and the churches, when it has more than the server side's share.
struct Cores {
    cpu_set_t servers;
    cpu_set_t churches;
    bool split = false;

    static const Cores& plan()
    {
        static const Cores cores = [] {
            Cores made;
            CPU_ZERO(&made.servers);
            CPU_ZERO(&made.churches);
            cpu_set_t all;
            CPU_ZERO(&all);
            sched_getaffinity(0, sizeof all, &all);
            const int serverCores = environmentNumber("SOREL_BENCH_SERVER_CORES", 8);
            int seen = 0;
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
                if (!CPU_ISSET(cpu, &all))
                    continue;
                CPU_SET(cpu, seen++ < serverCores ? &made.servers : &made.churches);
            }
            made.split = CPU_COUNT(&made.churches) > 0;
            return made;
        }();
        return cores;
    }
};

// Pins the bench's own thread; the processes it starts afterwards inherit its cores.
void pinTo(const cpu_set_t& cores)
{
    if (Cores::plan().split)
        sched_setaffinity(0, sizeof cores, &cores);
}

void accountsOf(server::ApiServer& made, int churches)
{
    AccountProfile profile;
    profile.usage = AccountUsage::church;
    profile.churchName = QStringLiteral("Église");
    profile.country = QStringLiteral("FR");
    const QString profileText = QString::fromUtf8(json::dump(profile.toJson()));
    // One digest for all: the accounts are made straight in the store.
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

// The servers of one run, their accounts made beforehand.
struct Deployment {
    QTemporaryDir folder;
    QString database;
    std::vector<std::unique_ptr<test::ServerProcess>> instances;
    test::NginxProxy proxy;
    QString origin;

    bool start(bool postgres, int instanceCount, int churches, QString* error)
    {
        pinTo(Cores::plan().servers);
        const bool started = startOnServerCores(postgres, instanceCount, churches, error);
        pinTo(Cores::plan().churches);
        return started;
    }

    bool startOnServerCores(bool postgres, int instanceCount, int churches, QString* error)
    {
        if (postgres)
            database = test::PostgresCluster::shared().createDatabase();
        {
            server::ServerOptions options;
            options.dataFolder = folder.filePath(QStringLiteral("instance0"));
            options.database = database;
            options.filesFolder = folder.filePath(QStringLiteral("files"));
            server::ApiServer made(options);
            accountsOf(made, churches);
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

    // The processor time the instances have used so far, in seconds (their every thread; PostgreSQL's and
    // nginx's apart).
    double instanceSeconds() const
    {
        double seconds = 0;
        for (const auto& instance : instances) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(instance->pid()));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // After the command's closing parenthesis: the state is field 3, utime and stime fields 14 and 15.
            const QByteArray text = stat.readAll();
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 12)
                seconds += double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
        }
        return seconds;
    }

    // Entries stored, and distinct entry ids among them.
    std::pair<qint64, qint64> journal()
    {
        server::ServerStore store(folder.filePath(QStringLiteral("instance0")), database, folder.filePath(QStringLiteral("files")));
        const SqlResult counted = store.db().query(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT client_entry_id) FROM journal"));
        return {server::cellInt(counted.rows.at(0).at(0)), server::cellInt(counted.rows.at(0).at(1))};
    }
};

// The bench process's processor time (the churches' side) in seconds.
double processSeconds()
{
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    return double(used.ru_utime.tv_sec + used.ru_stime.tv_sec) + double(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
}

struct Load {
    std::vector<double> latenciesMs;
    int churchesDone = 0;
    int failures = 0;
    qint64 acknowledgedEntries = 0;
    double seconds = 0;
    double churchCpuSeconds = 0;
    double instanceCpuSeconds = 0;
};

// Resumes once the run's clock reaches `dueNs`.
QCoro::Task<> untilDue(const QElapsedTimer& wall, qint64 dueNs)
{
    const qint64 waitNs = dueNs - wall.nsecsElapsed();
    if (waitNs <= 0)
        co_return;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(int((waitNs + 999'999) / 1'000'000));
    co_await timer;
}

// One church's sequence; `due(step)` is when its request `step` is due (-1: at once), from which its latency
// counts, and `wall` the run's clock.
QCoro::Task<> church(const QString& origin, int c, Load& load, const QElapsedTimer& wall,
                     const std::function<qint64(int)>& due)
{
    const ApiTimeouts timeouts{30'000, 30'000, 30'000, 30'000};
    ApiClient client(origin, std::make_shared<SessionTokenStore>(), timeouts);
    int step = 0;
    // `call` makes the request's task: QCoro's tasks start at once, and a request may not leave before it is due.
    const auto timed = [&](auto&& call) -> QCoro::Task<bool> {
        qint64 from = due(step++);
        co_await untilDue(wall, from);
        if (from < 0)
            from = wall.nsecsElapsed();
        try {
            co_await call();
            load.latenciesMs.push_back(double(wall.nsecsElapsed() - from) / 1e6);
            co_return true;
        } catch (const std::exception&) {
            ++load.failures;
            co_return false;
        }
    };
    if (!co_await timed([&] { return client.login(QStringLiteral("eglise%1@exemple.fr").arg(c), password); }))
        co_return;
    co_await timed([&] { return client.pull(QStringLiteral("salle"), 0); });
    QList<JournalEntry> entries;
    for (int e = 0; e < 20; ++e)
        entries.append(JournalEntry{QStringLiteral("c%1-e%2").arg(c).arg(e), QStringLiteral("note"),
                                    QStringLiteral("c%1-g%2").arg(c).arg(e), Json{{"text", "note du dimanche"}},
                                    QDateTime::currentDateTimeUtc()});
    if (co_await timed([&] { return client.push(QStringLiteral("salle"), entries); }))
        load.acknowledgedEntries += entries.size();
    QList<RemotePackage> packages;
    co_await timed([&]() -> QCoro::Task<> { packages = co_await client.catalog(); });
    if (!packages.isEmpty())
        co_await timed([&] { return client.downloadBytes(origin + QUrl(packages[c % packages.size()].downloadUrl).path()); });
    ++load.churchesDone;
}

void finish(Load& load, const QElapsedTimer& wall, double cpuAtStart)
{
    load.seconds = double(wall.nsecsElapsed()) / 1e9;
    load.churchCpuSeconds = processSeconds() - cpuAtStart;
}

// `concurrency` churches at a time, each request sent when the last one is answered.
Load runChurches(const QString& origin, int churches, int seconds)
{
    Load load;
    const double cpu = processSeconds();
    QElapsedTimer wall;
    wall.start();
    int next = 0;
    int workersLeft = concurrency;
    const auto worker = [&]() -> QCoro::Task<> {
        while (next < churches && wall.elapsed() < seconds * 1000LL)
            co_await church(origin, next++, load, wall, [](int) { return qint64(-1); });
        --workersLeft;
    };
    std::vector<QCoro::Task<>> running;
    for (int w = 0; w < concurrency; ++w)
        running.push_back(worker());
    while (workersLeft > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    finish(load, wall, cpu);
    return load;
}

// Requests due `rate` per second: a church begins every `requestsPerChurch / rate` seconds, and its requests are
// due 20 ms apart (a program's sequence); one answered late makes the next one late, which its latency shows.
Load runPaced(const QString& origin, int churches, int seconds, int rate)
{
    Load load;
    const double cpu = processSeconds();
    QElapsedTimer wall;
    wall.start();
    const qint64 churchEveryNs = qint64(requestsPerChurch) * 1'000'000'000 / rate;
    constexpr qint64 stepNs = 20'000'000;
    churches = int(std::min<qint64>(churches, qint64(seconds) * 1'000'000'000 / churchEveryNs));
    int running = 1; // the churches under way, and the one to begin next
    std::vector<QCoro::Task<>> tasks;
    const auto paced = [&](int c) -> QCoro::Task<> {
        const qint64 begins = c * churchEveryNs;
        co_await church(origin, c, load, wall, [begins](int step) { return begins + step * stepNs; });
        --running;
    };
    const auto begin = [&]() -> QCoro::Task<> {
        for (int c = 0; c < churches; ++c) {
            co_await untilDue(wall, c * churchEveryNs);
            // Past this many churches under way, a server that fell behind only has the next ones wait (late,
            // which their latencies show).
            while (running > maxPacedChurches)
                co_await untilDue(wall, wall.nsecsElapsed() + 1'000'000);
            ++running;
            tasks.push_back(paced(c));
        }
        --running;
    };
    QCoro::Task<> beginning = begin();
    while (running > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    finish(load, wall, cpu);
    return load;
}

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(q * double(values.size())))];
}

void report(benchmark::State& state, Deployment& deployment, const Load& load)
{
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
    // Near 100 %, the churches' own thread is what limits the run.
    state.counters["churches_cpu_percent"] = 100 * load.churchCpuSeconds / load.seconds;
    // Near the server side's cores, the instances are bound by the processor, which more of them cannot help.
    state.counters["instance_cores_used"] = load.instanceCpuSeconds / load.seconds;
    state.counters["server_cores"] = CPU_COUNT(&Cores::plan().servers);
}

// Requests per second of one instance on PostgreSQL at full load, for the four instances' ratio.
double oneInstanceThroughput = 0;

// One run against a deployment: at full load, or requests due `rate` per second when `rate` is set.
void measure(benchmark::State& state, bool postgres, int instances, std::optional<int> rate)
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
        const double instanceCpu = deployment.instanceSeconds();
        Load load = rate ? runPaced(deployment.origin, churches, seconds, *rate) : runChurches(deployment.origin, churches, seconds);
        load.instanceCpuSeconds = deployment.instanceSeconds() - instanceCpu;
        report(state, deployment, load);
        if (rate) {
            state.counters["due_per_s"] = *rate;
            continue;
        }
        const double throughput = double(load.latenciesMs.size()) / load.seconds;
        if (postgres && instances == 1)
            oneInstanceThroughput = throughput;
        if (postgres && instances > 1 && oneInstanceThroughput > 0)
            state.counters["times_one_instance"] = throughput / oneInstanceThroughput;
    }
}

void BM_churches(benchmark::State& state, bool postgres, int instances)
{
    measure(state, postgres, instances, std::nullopt);
}

void BM_paced(benchmark::State& state, bool postgres, int instances)
{
    measure(state, postgres, instances, environmentNumber("SOREL_BENCH_RATE", 500));
}

void BM_password_digest(benchmark::State& state)
{
    std::vector<double> ms;
    std::vector<double> cpuMs;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double cpuAtStart = benchThreadCpuMs();
        benchmark::DoNotOptimize(server::hashPassword(password));
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        cpuMs.push_back(benchThreadCpuMs() - cpuAtStart);
        state.SetIterationTime(ms.back() / 1e3);
    }
    state.counters["median_ms"] = benchMedian(ms);
    state.counters["p90_ms"] = benchP90(ms);
    state.counters["worst_ms"] = benchMax(ms);
    state.counters["cpu_median_ms"] = benchMedian(cpuMs);
}

enum class Route { signIn, pull, push, catalogue, download };

server::HttpRequest request(const QByteArray& method, const QString& path, const QByteArray& body = {},
                            const QString& token = {})
{
    server::HttpRequest made;
    made.method = method;
    const QUrl url(path);
    made.path = url.path();
    made.rawPath = url.path(QUrl::FullyEncoded);
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        made.query.append(QPair<QString, QString>(key, value));
    made.headers.insert("content-type", "application/json");
    if (!token.isEmpty())
        made.headers.insert("authorization", "Bearer " + token.toLatin1());
    made.body = body;
    made.peer = QHostAddress::LocalHost;
    return made;
}

// One route answered by a server in the bench's process, one call after another: the server's own work for it.
void BM_route(benchmark::State& state, bool postgres, Route route)
{
    pinTo(Cores::plan().servers);
    QTemporaryDir folder;
    server::ServerOptions options;
    options.dataFolder = folder.filePath(QStringLiteral("data"));
    options.database = postgres ? test::PostgresCluster::shared().createDatabase() : QString();
    server::ApiServer server(options);
    constexpr int accounts = 300;
    accountsOf(server, accounts);
    const auto signIn = [&](int c) {
        return request("POST", QStringLiteral("/api/auth/token/"),
                       json::dump(Json{{"login", json::utf8(QStringLiteral("eglise%1@exemple.fr").arg(c))},
                                       {"password", json::utf8(password)}}));
    };
    const server::HttpResponse signedIn = server.handle(signIn(0));
    const QString token = QString::fromStdString(json::parse(signedIn.body)["access"].get<std::string>());
    const server::HttpResponse listed = server.handle(request("GET", QStringLiteral("/api/catalog/packages/")));
    const QString package = QUrl(QString::fromStdString(json::parse(listed.body).at(0)["download_url"].get<std::string>())).path();
    std::vector<double> ms;
    std::vector<double> cpuMs; // the thread's own processor time, which a loaded machine does not lengthen
    int call = 0;
    for (auto _ : state) {
        server::HttpRequest asked;
        switch (route) {
        case Route::signIn: asked = signIn(1 + call % (accounts - 1)); break;
        case Route::pull: asked = request("GET", QStringLiteral("/api/sync/pull/?device_id=salle&since=0"), {}, token); break;
        case Route::push: {
            Json entries = Json::array();
            for (int e = 0; e < 20; ++e)
                entries.push_back(JournalEntry{QStringLiteral("r%1-e%2").arg(call).arg(e), QStringLiteral("note"),
                                               QStringLiteral("r%1-g%2").arg(call).arg(e), Json{{"text", "note du dimanche"}},
                                               QDateTime::currentDateTimeUtc()}
                                      .toJson());
            asked = request("POST", QStringLiteral("/api/sync/push/"),
                            json::dump(Json{{"device_id", "salle"}, {"entries", entries}}), token);
            break;
        }
        case Route::catalogue: asked = request("GET", QStringLiteral("/api/catalog/packages/")); break;
        case Route::download: asked = request("GET", package); break;
        }
        ++call;
        QElapsedTimer clock;
        clock.start();
        const double cpuAtStart = benchThreadCpuMs();
        const server::HttpResponse answered = server.handle(asked);
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        cpuMs.push_back(benchThreadCpuMs() - cpuAtStart);
        state.SetIterationTime(ms.back() / 1e3);
        if (answered.status != 200) {
            state.SkipWithError(("answered " + std::to_string(answered.status) + ": " + answered.body.toStdString()).c_str());
            break;
        }
    }
    pinTo(Cores::plan().churches);
    if (ms.empty())
        return;
    state.counters["median_ms"] = benchMedian(ms);
    state.counters["p90_ms"] = benchP90(ms);
    state.counters["worst_ms"] = benchMax(ms);
    state.counters["cpu_median_ms"] = benchMedian(cpuMs);
}

BENCHMARK(BM_password_digest)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_route, sqlite_sign_in, false, Route::signIn)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_route, sqlite_pull, false, Route::pull)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_route, sqlite_push, false, Route::push)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_route, sqlite_catalogue, false, Route::catalogue)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_route, sqlite_download, false, Route::download)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_route, postgresql_sign_in, true, Route::signIn)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_route, postgresql_pull, true, Route::pull)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_route, postgresql_push, true, Route::push)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_route, postgresql_catalogue, true, Route::catalogue)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_route, postgresql_download, true, Route::download)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_churches, sqlite_one_instance, false, 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_churches, postgresql_one_instance, true, 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_churches, postgresql_four_behind_nginx, true, 4)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

BENCHMARK_CAPTURE(BM_paced, sqlite_one_instance, false, 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_paced, postgresql_one_instance, true, 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_paced, postgresql_four_behind_nginx, true, 4)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
