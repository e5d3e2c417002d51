// The program's start and its memory at rest:
// - firstStart: the real program (bin/LaSorel, a child process) launched on an empty data folder, from its launch to
//   the main window revealed with its frame ("Démarrage terminé"), then left alone 20 s at "/bienvenue", where a
//   first start opens: the time is the start's, "start_cpu_ms" the processor time the program used up to then,
//   "rss_mb" the resident memory at rest (from /proc/<pid>/smaps_rollup), "pss_mb" its proportional share;
//   the largest mappings of the last run are printed at the end;
// - everyRailPage: the main window in this process on a data folder of its own, resident memory 20 s after its start
//   at "/bienvenue" ("start_mb"), then after every page of the rail (its sections, its menu and the settings) was
//   shown once and the window came back to "/bienvenue" and rested 20 s ("after_mb").
// Each repetition is one start; the aggregates give the median and p90 (the worst shows in max).
// Run it by hand on a virtual display:
//   LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb QT_QUICK_CONTROLS_STYLE=Basic
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_idle_memory
// (one command line).
#include "app/app/la_sorel_app.h"
#include "bench/bench_support.h"
#include "bench/main_window_bench.h"
#include "bench/program_start.h"
#include "bench/wait_for.h"
#include "bench/window_main.h"
#include "core/app/router.h"
#include "tests/support/server_address.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include <unistd.h>

using namespace sorel;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRestMs = 20000;

// The event loop run for `ms`, so that deferred deletions and timers run as in the program.
void rest(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The processor time /proc/<pid>/stat gives the process, user and system, in milliseconds.
double cpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The fields after the command's closing parenthesis: state is the first, utime and stime the 12th and 13th.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// The resident memory of /proc/<pid>/smaps by what is mapped (a file, "[heap]", "[stack]", or "[anonyme]"), in
// megabytes, largest first.
std::vector<std::pair<QString, double>> mappingsOf(qint64 pid)
{
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    QHash<QString, double> sizes;
    QString current;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        // A mapping's head: "start-end perms offset dev inode [path]"; its fields follow as "Name: value kB".
        if (!line.contains(':') || line.indexOf(' ') < line.indexOf(':')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            current = fields.size() > 5 ? QString::fromUtf8(fields.mid(5).join(' ')) : QStringLiteral("[anonyme]");
        } else if (line.startsWith("Rss:")) {
            sizes[current] += line.mid(4).trimmed().split(' ').front().toDouble() / 1024;
        }
    }
    std::vector<std::pair<QString, double>> sorted;
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it)
        sorted.emplace_back(it.key(), it.value());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return sorted;
}

std::vector<std::pair<QString, double>> lastMappings;

void printMappings()
{
    if (lastMappings.empty())
        return;
    std::printf("Largest mappings of the program at rest (MB resident):\n");
    for (std::size_t i = 0; i < std::min<std::size_t>(15, lastMappings.size()); ++i)
        std::printf("  %7.1f  %s\n", lastMappings[i].second, qPrintable(lastMappings[i].first));
}

void firstStart(benchmark::State& state)
{
    test::ClosedPort closed;
    for (auto _ : state) {
        QTemporaryDir data;
        QProcess process;
        const std::optional<double> seconds = bench::startProgram(process, data.path(), closed);
        if (!seconds) {
            state.SkipWithError("la fenêtre principale n'est pas apparue");
            break;
        }
        state.SetIterationTime(*seconds);
        // The processor time of all its threads up to the reveal: what a loaded machine does not lengthen.
        state.counters["start_cpu_ms"] = cpuMs(process.processId());
        QElapsedTimer resting;
        resting.start();
        while (resting.elapsed() < kRestMs) {
            process.waitForReadyRead(int(kRestMs - resting.elapsed()));
            process.readAll();
        }
        const QString rollup = QStringLiteral("/proc/%1/smaps_rollup").arg(process.processId());
        state.counters["rss_mb"] = procFieldMb(rollup, "Rss:");
        // Library pages counted by their share among the processes that map them at that moment (software
        // OpenGL's are most of them): lower while other programs of the same libraries run beside it.
        state.counters["pss_mb"] = procFieldMb(rollup, "Pss:");
        lastMappings = mappingsOf(process.processId());
        process.terminate();
        process.waitForFinished(10000);
    }
}

class RailWindow : public bench::MainWindowBench {
public:
    bool open() { return data_.isValid() ? startMainWindow() : failed("no data folder"); }

    Router* router() const { return application_->shell()->router(); }

    // Every location of the rail: its sections, its menu and the settings button.
    QStringList railLocations() const
    {
        QStringList locations;
        for (const QVariant& entry : application_->shell()->railSections())
            locations << entry.toMap().value(QStringLiteral("location")).toString();
        for (const QVariant& entry : application_->shell()->railMenu())
            locations << entry.toMap().value(QStringLiteral("location")).toString();
        locations << application_->shell()->railSettings().value(QStringLiteral("location")).toString();
        locations.removeAll(QString());
        locations.removeDuplicates();
        return locations;
    }

    // `location` asked for (the router may lead elsewhere, "/" to the set-up while it is not done), then the
    // frames drawn until the window has asked for none for 300 ms (10 s at most).
    bool visit(const QString& location)
    {
        router()->go(location);
        const int seen = syncs_;
        window_->update();
        return bench::waitFor(
            [&] { return swaps_ > seen && Clock::now() - lastSwap_.load() > std::chrono::milliseconds(300); }, 10000);
    }
};

void everyRailPage(benchmark::State& state)
{
    for (auto _ : state) {
        RailWindow window;
        if (!window.open()) {
            state.SkipWithError("the main window did not come up");
            break;
        }
        const QString home = window.router()->location();
        rest(kRestMs);
        state.counters["start_mb"] = residentMb();
        const QStringList locations = window.railLocations();
        for (const QString& location : locations)
            if (!window.visit(location) || window.router()->location() != location)
                std::printf("%s: %s shown\n", qPrintable(location), qPrintable(window.router()->location()));
        window.visit(home);
        rest(kRestMs);
        state.counters["after_mb"] = residentMb();
        state.counters["pages"] = double(locations.size());
        std::printf("at %s; pages visited: %s\n", qPrintable(home), qPrintable(locations.join(u' ')));
    }
}

const bool registered = [] {
    benchmark::RegisterBenchmark("firstStart", firstStart)->UseManualTime()->Unit(benchmark::kMillisecond)
        ->Iterations(1)->Repetitions(5)->ComputeStatistics("p90", benchP90)->ComputeStatistics("max", benchMax)->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("everyRailPage", everyRailPage)->Unit(benchmark::kMillisecond)->Iterations(1);
    return true;
}();

} // namespace

int main(int argc, char** argv)
{
    return bench::runWindowBenchmarks(argc, argv, {.start = {}, .beforeExit = printMappings});
}
