// Annotation sync against the project's server on loopback: 1,000 journal entries pushed by one device in pages
// of 100, then pulled back by another device page by page through the cursor. Reported per page: the median and
// the worst push and pull, in milliseconds (the whole round is the iteration time).
#include "bench/bench_support.h"
#include "bench/core_main.h"
#include "core/services/api/api_client.h"
#include "server/api_server.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace sorel;

// Takes its argument by value so that sorting leaves the caller's list in measured order. An even
// count gives the upper of the two middle values: 100 pushes give index 50, the 51st smallest. An
// empty list gives 0.
double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_syncThousandEntries(benchmark::State& state)
{
    QTemporaryDir folder;
    server::ServerOptions options;
    options.dataFolder = folder.path();
    // Port 0 asks for any free port, so the client can take its address from origin() only once
    // start() has succeeded.
    options.port = 0;
    server::ApiServer server(options);
    QString code;
    // The verification code is picked out of the server's log: a line ending in " : " and six
    // digits sets it, and a later match replaces it. Connected before the start, so no line is
    // missed.
    QObject::connect(&server, &server::ApiServer::logged, [&code](const QString& line) {
        static const QRegularExpression pattern(QStringLiteral(" : (\\d{6})$"));
        const QRegularExpressionMatch found = pattern.match(line);
        if (found.hasMatch())
            code = found.captured(1);
    });
    if (!server.start()) {
        state.SkipWithError("the server did not start");
        return;
    }
    auto tokens = std::make_shared<SessionTokenStore>();
    ApiClient client(server.origin(), tokens);
    AccountProfile profile;
    profile.usage = AccountUsage::personal;
    profile.firstName = QStringLiteral("Banc");
    profile.lastName = QStringLiteral("Essai");
    profile.country = QStringLiteral("FR");
    benchAwait(client.registerStart(QStringLiteral("banc@exemple.fr"), profile, std::nullopt));
    // Must follow the awaited registerStart, during which the log handler fills in the code.
    const QString token = benchAwait(client.registerVerify(QStringLiteral("banc@exemple.fr"), code));
    // The wrapper gives benchAwait a bool to wait for. The closure lives until the full expression
    // ends, so its captured references hold during the wait.
    benchAwait([&]() -> QCoro::Task<bool> {
        co_await client.registerComplete(token, QStringLiteral("mot de passe"), QStringLiteral("mot de passe"));
        co_return true;
    }());

    for (const QString& device : {QStringLiteral("portable"), QStringLiteral("bureau")})
        benchAwait([&]() -> QCoro::Task<bool> {
            co_await client.registerDevice(device, device);
            co_return true;
        }());

    std::vector<double> pushes;
    std::vector<double> pulls;
    int round = 0;
    // Kept across rounds: each round pulls on from where the last one stopped, which the count of
    // 1,000 below relies on.
    qint64 cursor = 0;
    for (auto _ : state) {
        ++round;
        QElapsedTimer page;
        for (int p = 0; p < 10; ++p) {
            QList<JournalEntry> entries;
            for (int i = 0; i < 100; ++i) {
                Json payload = Json::object();
                // The round makes the guid and entry id new each time, while the "g-" id repeats:
                // page 3, item 7 of round 2 is "e-2-3-7" on "g-3-7".
                payload["guid"] = QStringLiteral("h-%1-%2-%3").arg(round).arg(p).arg(i).toStdString();
                payload["color"] = "#f5c542";
                payload["range"] = Json{{"from", i}, {"to", i + 40}};
                entries.append(JournalEntry{QStringLiteral("e-%1-%2-%3").arg(round).arg(p).arg(i), QStringLiteral("highlight"),
                                            QStringLiteral("g-%1-%2").arg(p).arg(i), payload,
                                            QDateTime::currentDateTimeUtc()});
            }
            // Started after the entries are built, so their construction stays out of the push
            // time.
            page.start();
            benchAwait(client.push(QStringLiteral("portable"), entries));
            pushes.push_back(double(page.nsecsElapsed()) / 1e6);
        }
        int received = 0;
        // Pulls at least once, then for as long as the server reports more.
        for (bool more = true; more;) {
            page.start();
            const JournalPage got = benchAwait(client.pull(QStringLiteral("bureau"), cursor));
            pulls.push_back(double(page.nsecsElapsed()) / 1e6);
            received += int(got.entries.size());
            cursor = got.cursor;
            more = got.hasMore;
        }
        if (received != 1000) {
            state.SkipWithError("the pull did not bring the 1,000 entries back");
            return;
        }
    }
    state.counters["push_page_median_ms"] = medianOf(pushes);
    // An empty list has no largest element to dereference, hence the check.
    state.counters["push_page_worst_ms"] = pushes.empty() ? 0 : *std::max_element(pushes.begin(), pushes.end());
    state.counters["pull_page_median_ms"] = medianOf(pulls);
    state.counters["pull_page_worst_ms"] = pulls.empty() ? 0 : *std::max_element(pulls.begin(), pulls.end());
}

} // namespace

BENCHMARK(BM_syncThousandEntries)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
