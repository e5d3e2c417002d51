// The phone remote control under a busy service: the host in its background worker with 20 phones signed in on
// the loopback address, 30 snapshots a second (texts of 4 KB) for 10 s. Reported: from `sendState` on the main
// window's side to the last phone's receipt (median, p90, worst), and from a phone's command to its arrival on
// the main window's side (median, p90), in milliseconds.
#include "bench/core_main.h"
#include "core/network/remote_host.h"
#include "core/services/network/network_bridge.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>
#include <QWebSocket>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

using namespace sorel;

// Works on its own copy, so the caller's order survives the sort. The rank is share times the
// count, rounded down: 300 values at 0.9 give index 270, and a share of 1 is held to the last
// element. An empty list gives 0.
double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

// Keeps this thread's event loop turning while it waits; the phones' sockets and the pacing timer
// deliver only through it. The condition is tested once more at the end, so one met during the
// last pass still counts.
bool spin(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return done();
}

// The figures to read are the counters: the benchmark's own time covers the whole paced loop,
// waits included.
void BM_snapshotsToTwentyPhones(benchmark::State& state)
{
    // Listening on port 0 makes the system pick a free port; the probe then closes so that the
    // host can bind that number.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    NetworkBridge::Options options;
    options.code = QStringLiteral("135790");
    options.name = QStringLiteral("Sorel");
    options.port = port;
    options.helper = QStringLiteral("/nonexistent/sorel_reseau");
    options.adjustWorker = [](RemoteHostOptions& host) {
        host.listenAddress = QHostAddress::LocalHost;
        host.mdns = {};
    };
    std::unique_ptr<NetworkBridge> bridge;
    bool started = false;
    // The closure needs a name that outlives the task: a coroutine lambda reaches its captures
    // through the closure, also after it resumes.
    auto starting = [&]() -> QCoro::Task<> {
        bridge = co_await NetworkBridge::start(options);
        started = true;
    };
    QCoro::Task<> task = starting();
    spin([&] { return started; }, 5000);
    QElapsedTimer clock;
    clock.start();
    bool ready = false;
    std::vector<double> commandMs;
    // Holds only the latest command's time. Commands leave ten ticks apart, about 330 ms, so each
    // must arrive within that span to be timed against its own sending.
    qint64 commandSent = 0;
    bridge->listen(
        [&](const Json& message) {
            if (message.value("type", "") == "ready")
                ready = true;
            else if (message.value("type", "") == "command")
                commandMs.push_back(double(clock.nsecsElapsed() - commandSent) / 1e6);
        },
        {});
    if (!spin([&] { return ready; }, 5000)) {
        state.SkipWithError("the host did not start");
        return;
    }

    constexpr int phones = 20;
    std::vector<std::unique_ptr<QWebSocket>> sockets;
    std::vector<int> received(phones, 0);
    // Indexed by serial, with room for more than the 300 snapshots sent.
    std::vector<int> receipts(1000, 0); // phones that received each snapshot
    std::vector<qint64> sentAt;
    std::vector<double> latencyMs;
    for (int i = 0; i < phones; ++i) {
        auto socket = std::make_unique<QWebSocket>();
        QObject::connect(socket.get(), &QWebSocket::textMessageReceived, [&, i](const QString& text) {
            ++received[i];
            const qsizetype at = text.indexOf(QStringLiteral("\"serial\":"));
            if (at < 0)
                return;
            // Skips the nine characters of the key and reads up to the next comma: "serial":42,
            // gives 42.
            const int serial = text.mid(at + 9, text.indexOf(u',', at) - at - 9).toInt();
            if (serial < 0 || size_t(serial) >= receipts.size())
                return;
            // Equality records a snapshot once, at the last phone's receipt; one that misses a
            // phone adds no latency.
            if (++receipts[size_t(serial)] == phones)
                latencyMs.push_back(double(clock.nsecsElapsed() - sentAt[size_t(serial)]) / 1e6);
        });
        socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
        sockets.push_back(std::move(socket));
    }
    spin([&] {
        return std::all_of(sockets.begin(), sockets.end(),
                           [](const auto& s) { return s->state() == QAbstractSocket::ConnectedState; });
    }, 10000);
    for (auto& socket : sockets)
        socket->sendTextMessage(QStringLiteral(R"({"type":"auth","code":"135790"})"));
    spin([&] { return std::all_of(received.begin(), received.end(), [](int n) { return n >= 2; }); }, 10000);

    // Sent twice in each snapshot, as the current and the staged text.
    const std::string text(4096, 'a');
    for (auto _ : state) {
        int serial = 0;
        QTimer pace;
        QObject::connect(&pace, &QTimer::timeout, [&] {
            // Stamped before the call, so the cost of sending is included, and pushed once per
            // tick, so the index equals the serial.
            sentAt.push_back(clock.nsecsElapsed());
            bridge->sendState(Json{{"serial", serial},
                                   {"live", true},
                                   {"current", {{"title", "Cantique"}, {"text", text}}},
                                   {"staged", {{"title", "Suivant"}, {"text", text}}}});
            ++serial;
            // A command from one phone every tenth snapshot.
            if (serial % 10 == 0) {
                commandSent = clock.nsecsElapsed();
                // The serial has already been incremented, so commands follow at 10, 20 up to 300:
                // thirty in all, from phone 1 at 10, phone 0 at 200 and phone 10 at 300.
                sockets[size_t(serial / 10 % phones)]->sendTextMessage(QStringLiteral(R"({"type":"command","action":"next"})"));
            }
        });
        pace.start(33);
        spin([&] { return serial >= 300; }, 20000);
        pace.stop();
        // Leaves time for the last snapshots and commands still on their way once the timer has
        // stopped.
        spin([&] { return latencyMs.size() >= 300 && commandMs.size() >= 30; }, 5000);
    }
    state.counters["setState_median_ms"] = percentile(latencyMs, 0.5);
    state.counters["setState_p90_ms"] = percentile(latencyMs, 0.9);
    state.counters["setState_worst_ms"] = latencyMs.empty() ? 0 : *std::max_element(latencyMs.begin(), latencyMs.end());
    state.counters["command_median_ms"] = percentile(commandMs, 0.5);
    state.counters["command_p90_ms"] = percentile(commandMs, 0.9);
    // Counts the snapshots that reached all the phones, not single receipts.
    state.counters["snapshots_received"] = double(latencyMs.size());
    bool stopped = false;
    auto stopping = [&]() -> QCoro::Task<> {
        co_await bridge->stop();
        stopped = true;
    };
    // Awaited while the locals captured by the listener still exist; the bridge is declared before
    // them and so is destroyed after them.
    QCoro::Task<> ending = stopping();
    spin([&] { return stopped; }, 5000);
}
// Must stay at one iteration: serials restart at 0 on each pass, while the send times and receipts
// carry over.
BENCHMARK(BM_snapshotsToTwentyPhones)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
