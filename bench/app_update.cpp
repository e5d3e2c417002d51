// An application update as a user gets it: a 200 MB release bundle published on the project's server (its own
// process on loopback), downloaded by the updater of an installed copy, its digest and archive entries checked,
// and recorded as pending. Reported: the median and p90 of the whole download and check, the worst, the
// longest stall of the UI thread's event loop (how late a 10 ms timer's tick came; "stall_cpu_ms" the processor time
// the thread itself used between two ticks, at most) and the resident memory's growth over the run, in megabytes.
#include "bench/bench_support.h"
#include "bench/core_main.h"
#include "core/services/support/app_updater.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <zlib.h>

namespace {

using namespace sorel;

const QString serverProgram = QStringLiteral(SOREL_BENCH_BINARY_DIR "/bin/la-sorel-server");

QByteArray tarHeader(const QByteArray& name, qint64 size)
{
    QByteArray h(512, '\0');
    std::memcpy(h.data(), name.constData(), size_t(name.size()));
    std::memcpy(h.data() + 100, "0000755", 7);
    std::memcpy(h.data() + 108, "0001750", 7);
    std::memcpy(h.data() + 116, "0001750", 7);
    const QByteArray octal = QByteArray::number(size, 8).rightJustified(11, '0');
    std::memcpy(h.data() + 124, octal.constData(), 11);
    std::memcpy(h.data() + 136, "14712345670", 11);
    std::memset(h.data() + 148, ' ', 8);
    h[156] = '0';
    std::memcpy(h.data() + 257, "ustar", 6);
    std::memcpy(h.data() + 263, "00", 2);
    unsigned sum = 0;
    for (char c : h)
        sum += static_cast<unsigned char>(c);
    std::memcpy(h.data() + 148, QByteArray::number(sum, 8).rightJustified(6, '0').constData(), 6);
    h[154] = '\0';
    return h;
}

// A bundle of about `megabytes` as the release process makes one: libraries whose bytes gzip can hardly shrink.
void writeBundle(const QString& path, int megabytes)
{
    gzFile file = gzopen(QFile::encodeName(path).constData(), "wb1");
    QByteArray library(8 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (int part = 0; part * 8 < megabytes; ++part) {
        random.fillRange(reinterpret_cast<quint32*>(library.data()), library.size() / 4);
        const QByteArray header = tarHeader("./lib/part" + QByteArray::number(part) + ".so", library.size());
        gzwrite(file, header.constData(), 512);
        gzwrite(file, library.constData(), unsigned(library.size()));
    }
    const QByteArray end(1024, '\0');
    gzwrite(file, end.constData(), unsigned(end.size()));
    gzclose(file);
}

// A task without result, as one `benchAwait` can wait for.
QCoro::Task<bool> finished(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return true;
}

void BM_downloadAndCheckBundle(benchmark::State& state)
{
    QTemporaryDir root;
    const QString bundle = root.filePath("bundle.tar.gz");
    writeBundle(bundle, 200);
    QProcess add;
    add.start(serverProgram, {"--data", root.filePath("server"), "add", "release", bundle, "--version", "1.7.2"});
    if (!add.waitForFinished(120000) || add.exitCode() != 0) {
        state.SkipWithError("the release could not be published");
        return;
    }
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(serverProgram, {"--port", "0", "--data", root.filePath("server")});
    static const QRegularExpression listening(QStringLiteral("à l'écoute sur (http://127\\.0\\.0\\.1:\\d+)"));
    QString printed;
    QString origin;
    QElapsedTimer waiting;
    waiting.start();
    while (origin.isEmpty() && waiting.elapsed() < 30000 && server.state() != QProcess::NotRunning) {
        server.waitForReadyRead(100);
        printed += QString::fromUtf8(server.readAll());
        origin = listening.match(printed).captured(1);
    }
    if (origin.isEmpty()) {
        state.SkipWithError("the server did not start");
        return;
    }

    std::vector<double> seconds;
    double longestTurnMs = 0;
    double busiestTurnMs = 0;
    double growthMb = 0;
    const double before = residentMb();
    for (auto _ : state) {
        const QString data = root.filePath(QStringLiteral("data%1").arg(seconds.size()));
        AppUpdaterSetup setup;
        setup.dataFolder = data;
        setup.runningVersion = QStringLiteral("1.7.1");
        setup.installed = true;
        setup.executablePath = root.filePath("opt/LaSorel");
        setup.serverAddress = origin;
        AppUpdater updater(setup);
        benchAwait(finished(updater.setAuto(false)));
        benchAwait(finished(updater.check(true)));
        // A stall is a tick of a 10 ms timer that comes late: the UI thread did something else all that time.
        QElapsedTimer sinceTick;
        double cpuAtTick = benchThreadCpuMs();
        QTimer ticks;
        ticks.setInterval(10);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longestTurnMs = std::max(longestTurnMs, double(sinceTick.nsecsElapsed()) / 1e6 - 10);
            const double cpu = benchThreadCpuMs();
            busiestTurnMs = std::max(busiestTurnMs, cpu - cpuAtTick);
            cpuAtTick = cpu;
            sinceTick.restart();
        });
        QElapsedTimer timer;
        timer.start();
        sinceTick.start();
        ticks.start();
        const std::optional<PendingUpdate> pending = benchAwait(updater.download(), nullptr, true);
        ticks.stop();
        seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
        growthMb = std::max(growthMb, residentMb() - before);
        if (!pending) {
            state.SkipWithError(updater.error().value_or(QStringLiteral("no update")).toStdString().c_str());
            break;
        }
        state.SetIterationTime(seconds.back());
        QDir(data).removeRecursively();
    }
    if (seconds.empty())
        return;
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    state.counters["median_s"] = sorted[sorted.size() / 2];
    state.counters["p90_s"] = benchP90(seconds);
    state.counters["worst_s"] = sorted.back();
    state.counters["longest_stall_ms"] = longestTurnMs;
    state.counters["stall_cpu_ms"] = busiestTurnMs;
    state.counters["memory_growth_mb"] = growthMb;
    server.terminate();
    server.waitForFinished(10000);
}
// The check alone (digest and listing in one read), on a bundle already on disk.
void BM_checkBundle(benchmark::State& state)
{
    QTemporaryDir root;
    const QString bundle = root.filePath("bundle.tar.gz");
    writeBundle(bundle, 200);
    for (auto _ : state) {
        const BundleInspection inspection = inspectUpdateBundle(bundle);
        benchmark::DoNotOptimize(inspection.sha256);
        if (inspection.unsafeEntry) {
            state.SkipWithError("the bundle was refused");
            break;
        }
    }
}
BENCHMARK(BM_checkBundle)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK(BM_downloadAndCheckBundle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

} // namespace

int main(int argc, char** argv)
{
    return sorel::bench::runCoreBenchmarks(argc, argv);
}
